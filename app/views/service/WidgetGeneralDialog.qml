import QtQuick
import Orvanta

// The frame of a staff dialog: a shade over its pane and a white card in
// the middle, 900 to 1200 units wide, whose content scrolls when it does
// not fit. A tap on the shade asks to close only when the dialog is
// cancellable. Sizes are design units times `scaleFactor`.
Item {
    id: root

    property bool cancellable: true
    property real scaleFactor: 1
    default property alias content: column.data
    signal dismissRequested

    readonly property real s: scaleFactor

    Rectangle {
        objectName: "barrier"
        anchors.fill: parent
        color: EqDialogStyles.barrierColor

        MouseArea {
            anchors.fill: parent
            onClicked: if (root.cancellable) root.dismissRequested()
        }
    }

    Rectangle {
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: Math.max(900 * root.s, Math.min(1200 * root.s, root.width - 160 * root.s))
        height: Math.min(column.implicitHeight + 2 * padding, root.height - 84 * root.s)
        radius: 40 * root.s
        color: "white"
        clip: true

        readonly property real padding: 60 * root.s

        // Taps on the card stay on the card.
        MouseArea {
            anchors.fill: parent
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: parent.padding
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: column
                width: parent.width
            }
        }
    }
}
