import QtQuick
import Orvanta

// A request's details as a tree: every item's name in a small box, its
// values below; a list's title opens and closes its values. Matches of the
// search are marked. DebugDataModel flattens the tree into rows.
Column {
    id: root

    property var payload: []
    property string search
    property real textScale: 1

    spacing: 4 * textScale

    DebugDataController {
        id: details
        payload: root.payload
        search: root.search
        matchColor: EqDialogStyles.searchMatchColor
        matchTextColor: EqDialogStyles.textColor
    }

    // The rows read this view's ids, which Qt 6.4's qmllint does not follow
    // into a delegate.
    // qmllint disable unqualified
    Repeater {
        model: details.rows
        delegate: Item {
            id: row
            objectName: "debugRow"
            required property int index
            required property int kind
            required property int depth
            required property string text
            required property bool matches
            readonly property real textScale: root.textScale

            width: line.implicitWidth + depth * 24 * textScale
            height: line.implicitHeight + (kind === details.itemKind ? 8 * textScale : 0)

            Rectangle {
                visible: row.kind === details.itemKind
                anchors.fill: line
                anchors.margins: -4 * row.textScale
                color: row.matches ? Qt.rgba(1, 0, 0, 0.3) : "transparent"
                border.color: Qt.rgba(1, 1, 1, 0.3)
            }

            TextEdit {
                id: line
                x: row.depth * 24 * row.textScale
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                text: row.text
                color: row.kind === details.listKind ? Qt.rgba(1, 1, 0, 0.8)
                    : row.kind === details.itemKind ? "white" : Qt.rgba(1, 1, 1, 0.54)
                font.family: "Roboto"
                font.pixelSize: 14 * row.textScale
            }

            MouseArea {
                anchors.fill: line
                enabled: row.kind === details.listKind
                onClicked: details.toggle(row.index)
            }
        }
    }
    // qmllint enable unqualified
}
