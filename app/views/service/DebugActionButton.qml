import QtQuick
import Orvanta

// A full-width button of the service screens: a white label on dark grey;
// dimmed and without effect while it has nothing to do. Sizes are design
// units times `scaleFactor`.
Rectangle {
    id: root

    property string label
    property bool active: true
    property real scaleFactor: 1
    signal pressed

    implicitHeight: Math.max(100 * scaleFactor, text.implicitHeight + 48 * scaleFactor)
    radius: 12 * scaleFactor
    color: "#333333"
    opacity: active ? 1 : 0.5

    Text {
        id: text
        anchors.centerIn: parent
        width: parent.width - 128 * root.scaleFactor
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.label
        color: root.active ? "white" : Qt.rgba(1, 1, 1, 0.54)
        font.family: EqDialogStyles.fontFamily
        font.pixelSize: 40 * root.scaleFactor
        font.weight: Font.DemiBold
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.active
        onClicked: root.pressed()
    }
}
