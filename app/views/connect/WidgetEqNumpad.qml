import QtQuick
import Orvanta

// The keypad of the code: three rows of digits, then erase, 0 and accept.
// The accept key is red while it can be pressed.
Grid {
    id: root

    property bool acceptEnabled: false
    property string eraseLabel: "Стереть"
    property string acceptLabel: "Принять"
    signal digit(string digit)
    signal erase
    signal accept

    columns: 3
    spacing: 8

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "erase", "0", "accept"]

        // qmllint disable unqualified
        // (the keys read the keypad's own properties)
        delegate: Rectangle {
            id: key

            required property string modelData
            readonly property bool isAccept: modelData === "accept"
            readonly property bool active: !isAccept || root.acceptEnabled

            objectName: "key_" + modelData
            width: (root.width - 2 * root.spacing) / 3
            height: 36
            radius: 6
            color: isAccept ? (active ? EqDialogStyles.errorColor : EqDialogStyles.inactiveButtonColor)
                            : "#E4E5EE"

            Text {
                anchors.centerIn: parent
                text: key.modelData === "erase" ? root.eraseLabel.toUpperCase()
                    : key.isAccept ? root.acceptLabel.toUpperCase() : key.modelData
                color: !key.isAccept ? EqDialogStyles.textColor
                    : key.active ? EqDialogStyles.buttonTextColor : EqDialogStyles.inactiveButtonTextColor
                font.family: EqDialogStyles.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }

            MouseArea {
                anchors.fill: parent
                enabled: key.active
                onClicked: {
                    if (key.isAccept)
                        root.accept()
                    else if (key.modelData === "erase")
                        root.erase()
                    else
                        root.digit(key.modelData)
                }
            }
        }
    }
}
