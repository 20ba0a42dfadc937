import QtQuick
import QtQuick.Controls
import Orvanta

// The log viewer: the kept log newest first, narrowed by filter chips (a
// tap includes, a long press excludes) and a search; an entry opens with a
// tap (a request shows its status, headers and body as a tree) and is
// copied with a long press; an open entry has buttons to copy it and to
// send it on through the system's share function. The kiosk's text is
// larger: the pane's scale times 2.5, between 2 and 3.5 times the design
// size.
Rectangle {
    id: root

    property real scaleFactor: 1
    property var filterNames: ["Request", "ToolsStorage", ""]
    readonly property real textScale: Math.max(2.0, Math.min(3.5, scaleFactor * 2.5))
    readonly property ScreenLogsController controller: viewer

    objectName: "screenLogs"
    color: "black"

    ScreenLogsController {
        id: viewer
        filterNames: root.filterNames
        matchColor: EqDialogStyles.searchMatchColor
        matchTextColor: EqDialogStyles.textColor
    }

    Column {
        id: page
        anchors.fill: parent
        anchors.margins: 12 * root.textScale
        spacing: 12 * root.textScale

        Row {
            id: tools
            width: parent.width
            spacing: 12 * root.textScale

            Text {
                objectName: "logsBack"
                text: "←"
                color: "white"
                font.pixelSize: 24 * root.textScale
                MouseArea {
                    anchors.fill: parent
                    onClicked: ScreenLogsKiosk.close(root)
                }
            }

            Text {
                objectName: "logsSave"
                text: "⇪"
                color: "white"
                font.pixelSize: 24 * root.textScale
                MouseArea {
                    anchors.fill: parent
                    onClicked: ScreenLogsKiosk.save(viewer, root)
                }
            }

            TextField {
                objectName: "logsSearch"
                width: tools.width - x
                placeholderText: "Поиск"
                font.pixelSize: 16 * root.textScale
                onTextChanged: viewer.searchText = text
            }
        }

        Flow {
            id: chips
            width: parent.width
            spacing: 8 * root.textScale

            // The chips read this view's ids, which Qt 6.4's qmllint does
            // not follow into a delegate.
            // qmllint disable unqualified
            Repeater {
                model: root.filterNames
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    readonly property int state: viewer.filtersRevision >= 0
                        ? viewer.filterState(modelData) : 0

                    objectName: "chip-" + modelData
                    width: label.implicitWidth + 24 * root.textScale
                    height: label.implicitHeight + 12 * root.textScale
                    radius: height / 2
                    color: state > 0 ? "green" : state < 0 ? "red" : "transparent"
                    border.color: "white"
                    border.width: 2

                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: chip.modelData === "" ? "∗" : chip.modelData
                        color: "white"
                        font.pixelSize: 14 * root.textScale
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: viewer.tapFilter(chip.modelData)
                        onPressAndHold: viewer.longPressFilter(chip.modelData)
                    }
                }
            }
            // qmllint enable unqualified
        }

        ListView {
            id: list
            objectName: "logList"
            width: parent.width
            height: parent.height - y
            clip: true
            spacing: 12 * root.textScale
            model: viewer.logs
            boundsBehavior: Flickable.StopAtBounds
            // What the delegates read, through ListView.view.
            readonly property real textScale: root.textScale
            readonly property ScreenLogsController logs: viewer
            readonly property string search: viewer.searchText

            delegate: Column {
                id: entry
                required property int index
                required property string dateText
                required property string body
                required property color itemColor
                required property color bodyColor
                required property bool expanded
                required property var payload
                readonly property var view: ListView.view

                objectName: "logEntry"
                width: view.width
                spacing: 6 * view.textScale

                Row {
                    visible: entry.expanded
                    anchors.right: parent.right
                    spacing: 12 * entry.view.textScale

                    Text {
                        objectName: "copyEntry"
                        text: "Копировать"
                        color: "#4fa3ff"
                        font.pixelSize: 14 * entry.view.textScale
                        MouseArea {
                            anchors.fill: parent
                            onClicked: entry.view.logs.copy(entry.index)
                        }
                    }

                    Text {
                        objectName: "shareEntry"
                        text: "Отправить"
                        color: "#4fa3ff"
                        font.pixelSize: 14 * entry.view.textScale
                        MouseArea {
                            anchors.fill: parent
                            onClicked: entry.view.logs.share(entry.index, entry)
                        }
                    }
                }

                Row {
                    width: parent.width
                    spacing: 12 * entry.view.textScale

                    Text {
                        id: time
                        text: entry.dateText
                        color: entry.itemColor
                        font.family: "Roboto"
                        font.pixelSize: 14 * entry.view.textScale
                    }

                    Text {
                        objectName: "logBody"
                        width: parent.width - time.width - parent.spacing
                        text: entry.body
                        textFormat: Text.RichText
                        color: entry.bodyColor
                        wrapMode: Text.Wrap
                        maximumLineCount: entry.expanded ? 1000 : 6
                        elide: Text.ElideRight
                        font.family: "Roboto"
                        font.pixelSize: 14 * entry.view.textScale
                    }
                }

                Rectangle {
                    visible: entry.expanded && entry.payload.length > 0
                    width: parent.width
                    height: visible ? details.implicitHeight + 16 * entry.view.textScale : 0
                    color: "transparent"
                    border.color: Qt.rgba(1, 1, 1, 0.3)

                    WidgetDebugData {
                        id: details
                        x: 8 * entry.view.textScale
                        y: 8 * entry.view.textScale
                        width: parent.width - 16 * entry.view.textScale
                        payload: entry.expanded ? entry.payload : []
                        search: entry.view.search
                        textScale: entry.view.textScale
                    }
                }

                TapHandler {
                    onTapped: entry.view.logs.toggleExpanded(entry.index)
                    onLongPressed: entry.view.logs.copy(entry.index)
                }
            }
        }
    }
}
