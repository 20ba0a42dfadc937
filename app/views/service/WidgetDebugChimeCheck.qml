import QtQuick
import Orvanta

// The chime in the service menu: whether the board chimes when an order
// turns ready, and a button that plays the chime once, to hear the
// speakers.
Column {
    id: root

    property real scaleFactor: 1
    readonly property ChimeCheckController controller: chime

    spacing: 16 * scaleFactor

    ChimeCheckController {
        id: chime
    }

    Text {
        objectName: "chimeStatus"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: chime.statusText
        color: "white"
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 40 * root.scaleFactor
        font.weight: Font.DemiBold
    }

    DebugActionButton {
        objectName: "chimeCheckButton"
        width: parent.width
        label: "Проверить звук"
        scaleFactor: root.scaleFactor
        onPressed: chime.press()
    }

    Text {
        objectName: "chimeCheckNotice"
        visible: text !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: chime.checkText
        color: "white"
        font.pixelSize: 28 * root.scaleFactor
    }
}
