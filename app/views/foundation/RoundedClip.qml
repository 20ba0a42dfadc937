import QtQuick

// Its children, drawn with their corners cut round. Without a radius the
// children are drawn as they are, at no cost.
Item {
    id: root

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
