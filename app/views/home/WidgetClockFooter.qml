import QtQuick
import Orvanta

// The clock under a pane: the time between two white dots while the
// terminal is online, the time alone while it is not. Tapping the time
// opens the service menu on this pane. Sizes are design units times
// `scaleFactor`; the text is sized by it and not scaled again.
Item {
    id: root

    property int paneIndex
    property real scaleFactor: 1

    readonly property ClockFooterController controller: footer
    readonly property real s: scaleFactor

    implicitHeight: 140 * s

    ClockFooterController {
        id: footer
        paneIndex: root.paneIndex
    }

    Row {
        anchors.centerIn: parent
        height: parent.height
        spacing: 50 * root.s

        Rectangle {
            objectName: "onlineDotLeft"
            anchors.verticalCenter: parent.verticalCenter
            width: 20 * root.s
            height: width
            radius: width / 2
            color: "white"
            visible: footer.online
        }

        Text {
            id: time
            objectName: "time"
            anchors.verticalCenter: parent.verticalCenter
            text: footer.text
            color: "white"
            font.family: "Inter"
            font.weight: Font.DemiBold
            font.pixelSize: 140 * root.s * 0.5714285714285714
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.2125
            verticalAlignment: Text.AlignVCenter

            MouseArea {
                objectName: "timeTapArea"
                anchors.fill: parent
                onClicked: footer.openServiceMenu(time)
            }
        }

        Rectangle {
            objectName: "onlineDotRight"
            anchors.verticalCenter: parent.verticalCenter
            width: 20 * root.s
            height: width
            radius: width / 2
            color: "white"
            visible: footer.online
        }
    }
}
