import QtQuick
import Orvanta

// A message alert in the dialog frame: "Ошибка" when it reports one, the
// title, the message, and one button; while a countdown runs, the time
// left sits on the button's right end. AlertController has the logic.
WidgetGeneralDialog {
    id: root

    readonly property AlertController controller: alert

    onDismissRequested: alert.dismiss()

    AlertController {
        id: alert
    }

    Text {
        objectName: "errorLabel"
        visible: alert.errorLabel
        width: parent.width
        text: "ОШИБКА"
        color: EqDialogStyles.errorColor
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 20 * root.s
        font.weight: Font.DemiBold
    }

    Item {
        visible: alert.errorLabel
        width: 1
        height: 20 * root.s
    }

    Text {
        objectName: "alertTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: alert.title
        color: EqDialogStyles.textColor
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 60 * root.s
        font.weight: Font.Bold
        font.letterSpacing: -0.6 * root.s
    }

    Item {
        visible: alert.hasMessage
        width: 1
        height: 24 * root.s
    }

    Text {
        objectName: "alertMessage"
        visible: alert.hasMessage
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 760 * root.s)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: alert.message
        color: "black"
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 20 * root.s
        font.weight: Font.DemiBold
        font.letterSpacing: 0.4 * root.s
    }

    Item {
        width: 1
        height: 48 * root.s
    }

    WidgetEqButton {
        id: button
        objectName: "alertButton"
        width: parent.width
        label: alert.buttonLabel
        scaleFactor: root.s
        onPressed: alert.press()

        Rectangle {
            objectName: "countdown"
            visible: alert.countdownText !== ""
            anchors.right: parent.right
            anchors.rightMargin: 12 * root.s
            anchors.verticalCenter: parent.verticalCenter
            width: countdown.implicitWidth + 24 * root.s
            height: countdown.implicitHeight + 12 * root.s
            radius: 20 * root.s
            color: "transparent"
            border.color: Qt.rgba(0xF8 / 255, 0xF8 / 255, 0xF8 / 255, 0.5)

            Text {
                id: countdown
                objectName: "countdownText"
                anchors.centerIn: parent
                text: alert.countdownText
                color: EqDialogStyles.buttonTextColor
                font.family: EqDialogStyles.fontFamily
                font.pixelSize: 20 * root.s
                font.weight: Font.DemiBold
            }
        }
    }
}
