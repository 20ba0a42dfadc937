import QtQuick
import Orvanta

// A connect card drawn at its base size and shrunk, never grown, to fit
// the space it is given.
Item {
    id: root

    property real baseHeight: 430
    default property alias content: card.content
    readonly property real cardScale: EqDialogStyles.fittedCardScale(width, height, baseHeight)

    WidgetEqConnectCard {
        id: card
        objectName: "connectCard"
        anchors.centerIn: parent
        cardHeight: root.baseHeight
        scale: root.cardScale
    }
}
