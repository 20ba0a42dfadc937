import QtQuick
import Orvanta

// The code step: the title, "Введите код", the code over its underline
// (red while the code is invalid) and the keypad. The code field takes the
// keyboard: digits, Backspace and Enter work as the keys do.
Column {
    id: root

    required property ConnectDialogController controller

    EqConnectDialogTitle {
        objectName: "dialogTitle"
        width: parent.width
        title: "Подключить терминал"
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        // The designed family is a condensed one; a wider stand-in shrinks
        // to keep the one line whole.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 30
    }

    Item {
        width: 1
        height: 12
    }

    EqConnectBodyText {
        width: parent.width
        text: "ВВЕДИТЕ КОД"
    }

    Item {
        width: 1
        height: 20
    }

    Item {
        width: parent.width
        height: 72

        EqConnectBodyText {
            id: codeLabel
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            text: "КОД"
        }

        TextInput {
            id: field
            objectName: "codeField"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            // Centred between the label and an invisible copy of it.
            width: parent.width - 2 * codeLabel.width
            height: 64
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignBottom
            text: root.controller.code
            enabled: !root.controller.busy
            // The keyboard goes while a code is looked up, and comes back.
            readonly property bool busy: root.controller.busy
            onBusyChanged: if (!busy) takeKeyboard()
            maximumLength: root.controller.maxCodeLength
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]*/
            }
            color: root.controller.invalidCode ? EqDialogStyles.invalidColor : EqDialogStyles.textColor
            selectionColor: EqDialogStyles.invalidColor
            font.family: EqDialogStyles.fontFamily
            font.pixelSize: 64
            font.weight: Font.Medium
            font.letterSpacing: 1.28
            cursorDelegate: Rectangle {
                width: 2
                color: EqDialogStyles.invalidColor
                visible: parent.activeFocus
            }
            onTextEdited: root.controller.code = text
            onAccepted: root.controller.submit()

            // Once in the scene and usable.
            function takeKeyboard() {
                Qt.callLater(() => field.forceActiveFocus())
            }
            Component.onCompleted: takeKeyboard()
        }
    }

    Rectangle {
        objectName: "codeUnderline"
        width: parent.width
        height: 1
        color: root.controller.invalidCode ? EqDialogStyles.invalidColor : EqDialogStyles.textColor
    }

    Item {
        width: 1
        height: 12
    }

    WidgetEqNumpad {
        objectName: "numpad"
        width: parent.width
        acceptEnabled: root.controller.acceptEnabled
        onDigit: digit => root.controller.digit(digit)
        onErase: root.controller.erase()
        onAccept: root.controller.submit()
    }
}
