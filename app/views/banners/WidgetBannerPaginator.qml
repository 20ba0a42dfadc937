import QtQuick

// The page indicator of a carousel: a dot per page up to seven pages, the
// fraction "3 / 12" beyond. Sizes are design units times `scaleFactor`.
Rectangle {
    id: root
    objectName: "paginator"

    property int count
    property int current
    property real scaleFactor: 1

    readonly property int shown: Math.max(0, Math.min(current, count - 1))
    readonly property bool asFraction: count > 7
    // Room around the dots; a queue column's dot row is tighter.
    property real padding: 20 * scaleFactor

    visible: count > 1
    radius: 30 * scaleFactor
    color: "#5F6172"
    width: (asFraction ? fraction.implicitWidth : dots.implicitWidth) + 2 * padding
    height: 60 * scaleFactor + 2 * padding

    Row {
        id: dots
        anchors.centerIn: parent
        visible: !root.asFraction
        spacing: 30 * root.scaleFactor
        readonly property real dotSize: 60 * root.scaleFactor
        readonly property int current: root.shown
        Repeater {
            model: root.asFraction ? 0 : root.count
            // The dots read this file's ids. qmllint of Qt 6.4 flags any id
            // read from a delegate; the "bound" component pragma that says
            // it is safe comes with Qt 6.5.
            // qmllint disable unqualified
            Rectangle {
                objectName: "paginatorDot"
                required property int index
                width: dots.dotSize
                height: width
                radius: width / 2
                color: "white"
                opacity: index === dots.current ? 1 : 0.3
            }
            // qmllint enable unqualified
        }
    }

    Text {
        id: fraction
        objectName: "paginatorFraction"
        anchors.centerIn: parent
        visible: root.asFraction
        text: (root.shown + 1) + " / " + root.count
        color: "white"
        font.family: "Inter"
        font.pixelSize: 60 * root.scaleFactor
        font.weight: 600
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
        height: 60 * root.scaleFactor
        verticalAlignment: Text.AlignVCenter
    }
}
