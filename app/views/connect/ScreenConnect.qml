import QtQuick
import Orvanta

// The connect screen: black, with the connect dialog on one logical
// screen of the window.
Rectangle {
    objectName: "ScreenConnect"
    color: "black"

    WidgetLogicalScreenOverlay {
        anchors.fill: parent
        child: Component {
            DialogConnect {
                objectName: "dialogConnect"
            }
        }
        Component.onCompleted: show()
    }
}
