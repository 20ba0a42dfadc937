import QtQuick
import Orvanta

// The staff dialogs' primary button: red with a light label while it can
// be pressed, pale with a paler label and no action otherwise. Sizes are
// design units times `scaleFactor`.
Rectangle {
    id: root

    property string label
    property bool active: true
    property real cornerRadius: 12
    property real scaleFactor: 1
    signal pressed

    implicitHeight: 100 * scaleFactor
    radius: cornerRadius * scaleFactor
    color: active ? EqDialogStyles.errorColor : EqDialogStyles.inactiveButtonColor

    Text {
        anchors.centerIn: parent
        width: parent.width - 24 * root.scaleFactor
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.label.toUpperCase()
        color: root.active ? EqDialogStyles.buttonTextColor : EqDialogStyles.inactiveButtonTextColor
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 30 * root.scaleFactor
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6 * root.scaleFactor
    }

    MouseArea {
        objectName: "buttonArea"
        anchors.fill: parent
        enabled: root.active
        onClicked: root.pressed()
    }
}
