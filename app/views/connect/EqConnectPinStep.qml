import Orvanta

// The code step of the connect dialog: the code form on its card.
EqConnectFittedCard {
    id: root

    required property ConnectDialogController controller

    objectName: "pinStep"
    baseHeight: 440

    WidgetEqConnectPinForm {
        anchors.fill: parent
        enabled: !root.controller.busy
        controller: root.controller
    }
}
