import QtQuick
import Orvanta

// The body text of the connect dialogs.
Text {
    horizontalAlignment: Text.AlignHCenter
    color: "black"
    font.family: EqDialogStyles.fontFamily
    font.pixelSize: 20
    font.weight: Font.DemiBold
    font.letterSpacing: 0.4
}
