import QtQuick

// Its children, drawn inside its rectangle with their corners cut round.
// Without a radius they are only clipped to the rectangle, at no cost.
Item {
    id: root
    clip: true

    property real radius
    default property alias content: content.data

    Item {
        id: content
        anchors.fill: parent
    }

    ShaderEffect {
        anchors.fill: parent
        visible: root.radius > 0
        readonly property var size: Qt.size(width, height)
        readonly property real radius: root.radius
        readonly property ShaderEffectSource source: ShaderEffectSource {
            sourceItem: content
            hideSource: root.radius > 0
        }
        fragmentShader: "qrc:/qt/qml/Orvanta/views/foundation/shaders/rounded_clip.frag.qsb"
    }
}
