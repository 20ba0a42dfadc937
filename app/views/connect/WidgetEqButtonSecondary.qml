import QtQuick
import Orvanta

// The outlined second button of the connect dialogs.
Rectangle {
    id: root

    property string label
    property bool active: true
    signal pressed

    implicitHeight: 100
    radius: 25
    color: "transparent"
    border.width: 1
    border.color: EqDialogStyles.textColor

    Text {
        anchors.centerIn: parent
        width: parent.width - 24
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.label.toUpperCase()
        color: EqDialogStyles.textColor
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 30
        font.weight: Font.DemiBold
    }

    MouseArea {
        objectName: "buttonArea"
        anchors.fill: parent
        enabled: root.active
        onClicked: root.pressed()
    }
}
