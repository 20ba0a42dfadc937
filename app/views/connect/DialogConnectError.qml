import QtQuick
import Orvanta

// Shown over the home screen when the connect after a pairing failed.
// Both buttons and a tap on the shade close it.
Item {
    id: root
    objectName: "dialogConnectError"

    Rectangle {
        objectName: "barrier"
        anchors.fill: parent
        color: EqDialogStyles.barrierColor

        MouseArea {
            anchors.fill: parent
            onClicked: EqConnectDialog.close(root)
        }
    }

    EqConnectFittedCard {
        anchors.fill: parent

        EqConnectDialogBody {
            anchors.fill: parent
            error: true
            title: "Подключение"
            text: "Неверный код"
            primaryLabel: "Понятно"
            secondaryLabel: "Отмена"
            onPrimary: EqConnectDialog.close(root)
            onSecondary: EqConnectDialog.close(root)
        }
    }
}
