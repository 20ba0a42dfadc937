import QtQuick
import Orvanta

// A connect dialog's content: "Ошибка" when it reports one, the title, the
// text, and at the bottom the primary and the secondary button.
Item {
    id: root

    property string title
    property string text
    property string primaryLabel
    property bool primaryEnabled: true
    property string secondaryLabel
    property bool secondaryEnabled: true
    property bool error: false
    signal primary
    signal secondary

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttons.top

        EqConnectBodyText {
            objectName: "errorLabel"
            visible: root.error
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: "ОШИБКА"
            color: EqDialogStyles.errorColor
        }

        Item {
            visible: root.error
            width: 1
            height: 12
        }

        EqConnectDialogTitle {
            objectName: "dialogTitle"
            width: parent.width
            title: root.title
            wrapMode: Text.WordWrap
            clip: true
        }

        Item {
            width: 1
            height: 12
        }

        EqConnectBodyText {
            objectName: "dialogText"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.text
        }
    }

    Column {
        id: buttons
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 20

        WidgetEqButton {
            objectName: "primaryButton"
            width: parent.width
            label: root.primaryLabel
            active: root.primaryEnabled
            cornerRadius: 25
            onPressed: root.primary()
        }

        WidgetEqButtonSecondary {
            objectName: "secondaryButton"
            width: parent.width
            label: root.secondaryLabel
            active: root.secondaryEnabled
            onPressed: root.secondary()
        }
    }
}
