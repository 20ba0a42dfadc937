import QtQuick
import QtQuick.Controls
import Orvanta

// The last step of the connect dialog: what the board listens to, the
// restaurant or the terminal group, with a progress wheel while it is set.
EqConnectFittedCard {
    id: root

    required property ConnectDialogController controller

    objectName: "subscriptionStep"

    Item {
        anchors.fill: parent

        EqConnectDialogTitle {
            objectName: "dialogTitle"
            width: parent.width
            height: 130
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            // Whole words in the band: a wider stand-in family shrinks.
            fontSizeMode: Text.Fit
            minimumPixelSize: 30
            title: "Режим прослушивания"
        }

        BusyIndicator {
            objectName: "subscriptionProgress"
            visible: root.controller.busy
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 100
            height: 100
            palette.dark: EqDialogStyles.errorColor
        }

        Column {
            visible: !root.controller.busy
            width: parent.width
            anchors.bottom: parent.bottom
            spacing: 20

            WidgetEqButton {
                objectName: "restaurantButton"
                width: parent.width
                label: "По ресторану"
                cornerRadius: 25
                onPressed: root.controller.selectSubscription(ConnectDialogController.Restaurant)
            }

            WidgetEqButton {
                objectName: "terminalGroupButton"
                width: parent.width
                label: "По терминальной группе"
                cornerRadius: 25
                onPressed: root.controller.selectSubscription(ConnectDialogController.TerminalGroup)
            }
        }
    }
}
