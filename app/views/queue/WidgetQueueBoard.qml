import QtQuick
import Orvanta

// The queue of one pane: the in-progress column, a 40-unit gap, the ready
// column, and above both the card in flight when an order becomes ready.
// QueueBoardController lets the given queue through to the columns one
// move at a time. Sizes are design units times `scaleFactor`.
Item {
    id: root

    property var inWorkOrders: []
    property var readyOrders: []
    // EqVisual, or undefined for the default look.
    property var visual
    // The loyalty plaque's configuration, or undefined for none.
    property var loyalty
    property int pageInterval: 10000
    property real scaleFactor: 1
    // Covered: the column pages stand still.
    property bool paused: false

    readonly property QueueBoardController controller: board
    readonly property real s: scaleFactor

    LoyaltyRevealScope.tracker: tracker

    LoyaltyRevealTracker {
        id: tracker
    }

    QueueBoardController {
        id: board
        anchors.fill: parent
        inWorkOrders: root.inWorkOrders
        readyOrders: root.readyOrders
        scaleFactor: root.scaleFactor
        visual: root.visual
        pageInterval: root.pageInterval
        paused: root.paused
        revealTracker: tracker
        inWorkColumn: inWork.bodyController
        readyColumn: ready.bodyController
    }

    Row {
        anchors.fill: parent
        spacing: 40 * root.s

        WidgetQueueColumn {
            id: inWork
            objectName: "inWorkColumn"
            width: (root.width - parent.spacing) / 2
            height: root.height
            title: board.inWorkTitle
            fontFamily: board.fontFamily
            columnStyle: board.inWorkStyle
            orders: board.displayedInWork
            textColor: board.inWorkTextColor
            maxColumns: 3
            hiddenId: board.hiddenId
            scaleFactor: root.scaleFactor
        }

        WidgetQueueColumn {
            id: ready
            objectName: "readyColumn"
            width: inWork.width
            height: root.height
            title: board.readyTitle
            fontFamily: board.fontFamily
            columnStyle: board.readyStyle
            orders: board.displayedReady
            textColor: board.readyTextColor
            loyalty: root.loyalty
            maxColumns: 2
            hiddenId: board.hiddenId
            scaleFactor: root.scaleFactor
        }
    }

    // The card in flight, over both columns and not clipped. The linter of
    // Qt 6.4 has no type information for rectangles (QRectF) and flags
    // every use of one.
    // qmllint disable type
    Item {
        id: flyer
        objectName: "flyer"
        visible: board.flyerShown
        x: board.flyerBox.x
        y: board.flyerBox.y
        width: board.flyerBox.width
        height: board.flyerBox.height

        WidgetQueueOrderCard {
            id: card
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            order: board.flyerOrder
            textColor: board.flyerTextColor
            styled: board.flyerStyled
            cardColor: board.flyerCardColor.valid ? board.flyerCardColor : undefined
            maxWidth: board.flyerBox.width
            inFlight: true
            scaleFactor: root.scaleFactor
            transform: Scale {
                origin.x: 0
                origin.y: card.height / 2
                xScale: board.flyerScale
                yScale: board.flyerScale
                // The linter of Qt 6.4 has no type information for easing curves.
                // qmllint disable type unqualified
                Behavior on xScale {
                    NumberAnimation {
                        duration: board.liftDuration
                        easing.type: Easing.InOutQuad
                    }
                }
                Behavior on yScale {
                    NumberAnimation {
                        duration: board.liftDuration
                        easing.type: Easing.InOutQuad
                    }
                }
                // qmllint enable type unqualified
            }
        }
    }
}
