import QtQuick
import Orvanta

// The connect dialog: the card of the current step (the code, the
// confirmation, the subscription) over the clock footer of its logical
// screen. Sizes are pixels as written: the card only shrinks to fit.
// ConnectDialogController has the logic.
Item {
    id: root

    // The pane's scale, for the footer (set by the logical-screen overlay).
    property real scaleFactor: 1
    readonly property ConnectDialogController controller: connect

    ConnectDialogController {
        id: connect
        view: root
    }

    Loader {
        id: step
        objectName: "connectStep"
        // The code field of the code step takes the keyboard.
        focus: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        sourceComponent: connect.step === ConnectDialogController.Pin ? pinStep
            : connect.step === ConnectDialogController.Confirm ? confirmStep : subscriptionStep
    }

    WidgetClockFooter {
        id: footer
        objectName: "clockFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        paneIndex: -1
        scaleFactor: root.scaleFactor
    }

    // Qt 6.4's linter flags every id read inside a Component (the "bound"
    // component pragma that makes it safe comes with 6.5): each step gets
    // the controller here and reads it typed from there.
    // qmllint disable unqualified
    Component {
        id: pinStep

        EqConnectPinStep {
            controller: connect
        }
    }

    Component {
        id: confirmStep

        EqConnectConfirmStep {
            controller: connect
        }
    }

    Component {
        id: subscriptionStep

        EqConnectSubscriptionStep {
            controller: connect
        }
    }
    // qmllint enable unqualified
}
