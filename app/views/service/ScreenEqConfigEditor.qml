import QtQuick
import QtQuick.Controls
import Orvanta

// The configuration editor: the board's component configuration as JSON,
// checked with the board's own parser, re-indented on request and saved
// to the running board and the terminals service. Shown on one logical
// pane; sizes are design units times `scaleFactor`.
Rectangle {
    id: root

    property real scaleFactor: 1
    readonly property real s: scaleFactor
    readonly property EqConfigEditorController controller: editor

    objectName: "screenEqConfigEditor"
    color: "#1a1a1a"

    EqConfigEditorController {
        id: editor
        view: root
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: 24 * root.s
        anchors.rightMargin: 24 * root.s
        anchors.topMargin: 16 * root.s
        anchors.bottomMargin: 16 * root.s
        spacing: 16 * root.s

        Row {
            id: header
            width: parent.width
            spacing: 16 * root.s
            readonly property real buttonWidth: (width - 2 * spacing) / 4

            DebugActionButton {
                id: back
                objectName: "back"
                width: header.buttonWidth
                label: "Назад"
                active: !editor.saving
                scaleFactor: root.s
                onPressed: editor.close(root)
            }

            Text {
                objectName: "title"
                width: 2 * header.buttonWidth
                height: back.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Настройка конфига"
                color: "white"
                font.family: EqDialogStyles.fontFamily
                font.pixelSize: 40 * root.s
                font.weight: Font.DemiBold
            }

            DebugActionButton {
                objectName: "save"
                width: header.buttonWidth
                label: editor.saving ? "Сохранение…" : "Сохранить"
                active: !editor.saving
                scaleFactor: root.s
                onPressed: editor.save()
            }
        }

        Item {
            width: parent.width
            height: Math.max(label.implicitHeight, format.implicitHeight)

            Text {
                id: label
                anchors.left: parent.left
                text: "JSON конфигурации"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: EqDialogStyles.fontFamily
                font.pixelSize: 32 * root.s
                font.weight: Font.DemiBold
            }

            Text {
                id: format
                objectName: "format"
                anchors.right: parent.right
                text: "Форматировать"
                color: "#43af00"
                opacity: editor.saving ? 0.5 : 1
                font.family: EqDialogStyles.fontFamily
                font.pixelSize: 28 * root.s
                font.weight: Font.DemiBold

                MouseArea {
                    anchors.fill: parent
                    enabled: !editor.saving
                    onClicked: editor.format()
                }
            }
        }

        Text {
            objectName: "errorText"
            visible: editor.errorText !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: editor.errorText
            color: "#ff8a80"
            font.pixelSize: 28 * root.s
        }

        ScrollView {
            width: parent.width
            height: parent.height - y

            TextArea {
                id: textArea
                objectName: "configText"
                text: editor.text
                onTextChanged: editor.text = textArea.text
                enabled: !editor.saving
                color: "white"
                font.family: "Consolas, DejaVu Sans Mono, monospace"
                font.pixelSize: 32 * root.s
                wrapMode: TextEdit.NoWrap
                selectByMouse: true
                padding: 16 * root.s
                background: Rectangle {
                    color: "#2a2a2a"
                    radius: 8 * root.s
                }
            }
        }
    }
}
