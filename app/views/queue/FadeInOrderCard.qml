import QtQuick

// Fades a card in where it appears: from transparent at 95 % of its size to
// opaque at full size, growing from its left edge. Without animateIn the
// card is shown at once. The wrapper is as large as its card.
Item {
    id: root

    required property int duration
    property bool animateIn
    default property Item card

    implicitWidth: card ? card.width : 0
    implicitHeight: card ? card.height : 0
    transformOrigin: Item.Left
    opacity: animateIn ? 0 : 1
    scale: animateIn ? 0.95 : 1

    onCardChanged: {
        if (card)
            card.parent = root;
    }

    // Started once the wrapper exists: its first frame shows the card
    // transparent, and the animation runs from there.
    ParallelAnimation {
        id: appear
        // The linter of Qt 6.4 has no type information for the easing curve
        // (QEasingCurve) and flags every use of it.
        // qmllint disable type unqualified
        NumberAnimation {
            target: root
            property: "opacity"
            to: 1
            duration: root.duration
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: root
            property: "scale"
            to: 1
            duration: root.duration
            easing.type: Easing.InOutQuad
        }
        // qmllint enable type unqualified
    }

    Component.onCompleted: {
        if (animateIn)
            appear.start();
    }
}
