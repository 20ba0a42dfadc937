import Orvanta

// The confirmation step of the connect dialog: what the code connects to,
// to accept or to go back to the code.
EqConnectFittedCard {
    id: root

    required property ConnectDialogController controller

    objectName: "confirmStep"

    EqConnectDialogBody {
        anchors.fill: parent
        enabled: !root.controller.busy
        title: "Подключение"
        text: root.controller.confirmText
        primaryLabel: "Да, подключить"
        primaryEnabled: !root.controller.busy
        secondaryLabel: "Отмена"
        secondaryEnabled: !root.controller.busy
        onPrimary: root.controller.confirmAccept()
        onSecondary: root.controller.backToPin()
    }
}
