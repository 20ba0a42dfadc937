import QtQuick
import QtQuick.Controls
import Orvanta

// Over every screen: the shade with a spinner while requests that want it
// run (a back request cancels the oldest one that may be cancelled), a
// notification bar at the top that a tap closes, and the requests' alerts.
Item {
    id: root

    readonly property AppOverlaysController controller: overlays

    AppOverlaysController {
        id: overlays
        alertContext: root
    }

    Rectangle {
        objectName: "progressOverlay"
        anchors.fill: parent
        visible: overlays.progressShown
        color: "#66000000"

        // The screens below get no input while requests run.
        MouseArea {
            anchors.fill: parent
        }

        BusyIndicator {
            objectName: "progressSpinner"
            anchors.centerIn: parent
            running: parent.visible
            // The style draws it in the text colour, black on the shade.
            palette.text: "white"
        }
    }

    Rectangle {
        objectName: "notification"
        visible: overlays.notificationShown
        anchors.top: parent.top
        width: parent.width
        height: message.implicitHeight + 32
        color: overlays.notificationColor

        Text {
            id: message
            objectName: "notificationText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: overlays.notificationText
            color: "white"
            font.family: "Roboto"
            font.pixelSize: 16
            lineHeight: 1.5
        }

        MouseArea {
            anchors.fill: parent
            onClicked: overlays.dismissNotification()
        }
    }
}
