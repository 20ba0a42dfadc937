import QtQuick
import Orvanta

// Launch at logon in the service menu: whether the board starts at logon,
// and the button that turns it off or on. A change that fails says so
// below the button until the next press.
Column {
    id: root

    property real scaleFactor: 1
    readonly property AutorunSwitchController controller: autorun

    spacing: 16 * scaleFactor

    AutorunSwitchController {
        id: autorun
    }

    Text {
        objectName: "autorunStatus"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: autorun.statusText
        color: autorun.statusColor
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 40 * root.scaleFactor
        font.weight: Font.DemiBold
    }

    DebugActionButton {
        objectName: "autorunButton"
        width: parent.width
        label: autorun.buttonLabel
        active: autorun.buttonActive
        scaleFactor: root.scaleFactor
        onPressed: autorun.press()
    }

    Text {
        objectName: "autorunNotice"
        visible: text !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: autorun.failureText
        color: "white"
        font.pixelSize: 28 * root.scaleFactor
    }
}
