import QtQuick
import Orvanta

// The title of a connect dialog, upper-cased. A long press on it opens the
// service menu.
Text {
    id: root

    property string title

    text: title.toUpperCase()
    horizontalAlignment: Text.AlignHCenter
    color: EqDialogStyles.textColor
    font.family: EqDialogStyles.fontFamily
    font.pixelSize: 60
    font.weight: Font.Bold
    font.letterSpacing: -0.6
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 55 / 60

    MouseArea {
        objectName: "titlePressArea"
        anchors.fill: parent
        onPressAndHold: EqConnectDialog.openServiceMenu(root)
    }
}
