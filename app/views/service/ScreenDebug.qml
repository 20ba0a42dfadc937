import QtQuick
import QtQuick.Controls
import Orvanta

// The service menu: the identifiers of the pairing and the connection, and
// the staff's actions, in a centred column that scrolls. Shown on one
// logical pane; sizes are design units times `scaleFactor`.
Rectangle {
    id: root

    property real scaleFactor: 1
    readonly property real s: scaleFactor
    readonly property ScreenDebugController controller: menu

    objectName: "screenDebug"
    color: "#1a1a1a"

    ScreenDebugController {
        id: menu
    }

    Flickable {
        objectName: "menuScroll"
        anchors.fill: parent
        contentHeight: column.y + column.implicitHeight + 24 * root.s
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            y: 100 * root.s
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(1500 * root.s, root.width - 2 * 40 * root.s)
            spacing: 24 * root.s

            Rectangle {
                objectName: "identifiers"
                width: parent.width
                height: identifiers.implicitHeight + 40 * root.s
                radius: 8 * root.s
                color: "#333333"

                TextEdit {
                    id: identifiers
                    objectName: "identifierText"
                    x: 24 * root.s
                    y: 20 * root.s
                    width: parent.width - 48 * root.s
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: "white"
                    font.family: EqDialogStyles.fontFamily
                    font.pixelSize: 26 * root.s
                    font.weight: Font.Medium
                    text: menu.queueComponentLine + "\n" + menu.terminalLine + "\n"
                        + menu.pluginLine + "\n" + menu.pluginTerminalLine + "\n" + menu.clockLine
                }
            }

            DebugActionButton {
                objectName: "backToBoard"
                width: parent.width
                label: "На главный экран"
                scaleFactor: root.s
                onPressed: menu.close(root)
            }

            DebugActionButton {
                objectName: "logs"
                width: parent.width
                label: "Логи"
                scaleFactor: root.s
                onPressed: menu.openLogs(root)
            }

            DebugActionButton {
                objectName: "configEditor"
                width: parent.width
                label: "Настройка конфига"
                scaleFactor: root.s
                onPressed: menu.openConfigEditor(root)
            }

            DebugActionButton {
                objectName: "resetConnection"
                width: parent.width
                label: "Сбросить подключение"
                scaleFactor: root.s
                onPressed: menu.resetConnection(root)
            }

            WidgetDebugAutorunSwitch {
                width: parent.width
                scaleFactor: root.s
            }

            WidgetDebugChimeCheck {
                width: parent.width
                scaleFactor: root.s
            }

            DebugActionButton {
                objectName: "windowedMode"
                width: parent.width
                label: menu.windowedMode ? "Отключить режим окна" : "Открыть в окне"
                scaleFactor: root.s
                onPressed: menu.toggleWindowedMode()
            }

            DebugActionButton {
                objectName: "quit"
                width: parent.width
                label: "Выйти из приложения"
                scaleFactor: root.s
                onPressed: menu.exitApp()
            }
        }
    }
}
