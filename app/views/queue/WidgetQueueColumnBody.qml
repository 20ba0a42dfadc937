import QtQuick
import Orvanta

// The card area of a queue column, with its page dots (and the loyalty
// plaque in the ready column). What goes where comes from
// QueueColumnBodyController; this file only draws it:
//
// - static mode: every card in its box; boxes glide to new places and
//   cards fade in and out (500 ms; at once while the dot row resizes);
// - sliding mode: the current page and the next one side by side in a
//   strip that slides left on a page turn, clipped to one page width but
//   not vertically, so badges above the first row stay visible.
//
// The board reaches the body through `controller` (QueueColumnPort): the
// published slot rectangles are in `slotStack` coordinates.
Item {
    id: root

    property var orders: []
    property color textColor: "#101010"
    property bool styled
    // A configured card fill, or undefined for none.
    property var cardColor
    // The loyalty plaque's configuration, or undefined for none.
    property var loyalty
    property int maxColumns
    // The order the board is flying: an empty place instead of its card.
    property string hiddenId
    property real scaleFactor: 1

    readonly property QueueColumnBodyController controller: controller
    readonly property Item slotStack: slotStack

    // The box of one card of a card list (QueueCardListModel), where the
    // layout puts it; cards later in the draw order go above.
    component CardSlot: Item {
        required property string key
        required property var order
        required property real boxX
        required property real boxY
        required property real boxWidth
        required property real boxHeight
        required property real slotWidth
        required property bool placeholder
        required property int drawOrder

        x: boxX
        y: boxY
        width: boxWidth
        height: boxHeight
        z: drawOrder
    }

    // The two components below read this file's ids, as delegates do. The
    // linter of Qt 6.4 flags any such read; the "bound" component pragma
    // that says it is safe comes with 6.5. It has no type information for
    // the easing curve (QEasingCurve) either.
    // qmllint disable unqualified type

    // A static card's glide to its new place and its fade in and out.
    component CardMotion: Behavior {
        NumberAnimation {
            duration: controller.cardAnimationDuration
            easing.type: Easing.InOutQuad
        }
    }

    // A card in this column's look.
    component ColumnCard: WidgetQueueOrderCard {
        objectName: "orderCard"
        textColor: root.textColor
        styled: root.styled
        cardColor: root.cardColor
        scaleFactor: root.scaleFactor
    }
    // qmllint enable unqualified type

    Item {
        id: cardArea
        objectName: "cardArea"
        x: controller.cardAreaX
        y: controller.cardAreaY
        width: controller.cardAreaWidth
        height: controller.cardAreaHeight

        // In sliding mode a window one page wide and three area heights
        // tall (one above, one below) clips the strip sideways only.
        Item {
            id: pageWindow
            y: controller.sliding ? -cardArea.height : 0
            width: controller.sliding ? controller.pageWidth : cardArea.width
            height: controller.sliding ? 3 * cardArea.height : cardArea.height
            clip: controller.sliding

            Item {
                id: slotStack
                objectName: "slotStack"
                x: controller.sliding ? -controller.slideValue * controller.pageWidth : 0
                y: controller.sliding ? cardArea.height : 0
                width: controller.sliding ? 2 * controller.pageWidth
                    : (controller.stripWidth > 0 ? controller.stripWidth : cardArea.width)
                height: cardArea.height

                Repeater {
                    model: controller.staticCards

                    CardSlot {
                        id: staticSlot
                        required property bool appearing
                        required property bool leaving

                        objectName: placeholder ? "placeholder" : "staticCard"

                        CardMotion on x {}
                        CardMotion on y {}
                        CardMotion on width {}
                        CardMotion on height {}

                        Item {
                            objectName: "cardFade"
                            anchors.fill: parent
                            transformOrigin: Item.Left
                            opacity: staticSlot.appearing || staticSlot.leaving ? 0 : 1
                            scale: staticSlot.appearing || staticSlot.leaving ? 0.95 : 1

                            CardMotion on opacity {}
                            CardMotion on scale {}

                            ColumnCard {
                                visible: !staticSlot.placeholder
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                order: staticSlot.order
                                maxWidth: staticSlot.slotWidth
                            }
                        }
                    }
                }

                Repeater {
                    model: controller.pageCards

                    CardSlot {
                        id: pageSlot
                        required property bool fadeIn

                        objectName: placeholder ? "placeholder" : "pageCard"

                        FadeInOrderCard {
                            objectName: "cardFade"
                            visible: !pageSlot.placeholder
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            duration: controller.fadeInDuration // qmllint disable unqualified
                            animateIn: pageSlot.fadeIn

                            ColumnCard {
                                order: pageSlot.order
                                maxWidth: pageSlot.slotWidth
                            }
                        }
                    }
                }
            }
        }
    }

    WidgetLoyaltyPlaque {
        objectName: "plaque"
        visible: controller.plaqueShown
        x: controller.plaqueX
        y: controller.plaqueY
        width: controller.plaqueWidth
        height: controller.plaqueHeight
        config: controller.loyaltyConfig
        scaleFactor: root.scaleFactor
    }

    // The dot row: in a column with the plaque it opens and collapses
    // (fading, and cut to the part that is open); otherwise it is always
    // there and shows the dots while the cards need pages.
    Item {
        id: dotRow
        objectName: "dotRow"
        x: controller.dotRowX
        y: controller.dotRowY
        width: controller.dotRowWidth
        height: controller.dotRowBoxHeight
        clip: controller.collapsibleDotRow
        opacity: controller.collapsibleDotRow ? controller.dotRowOpening : 1

        Item {
            y: controller.dotRowTop
            width: parent.width
            height: controller.dotRowHeight

            WidgetBannerPaginator {
                objectName: "columnPaginator"
                anchors.centerIn: parent
                visible: controller.dotsShown
                count: controller.dotCount
                current: controller.dotIndex
                scaleFactor: root.scaleFactor
                padding: 10 * root.scaleFactor
            }
        }
    }

    // Declared last, so it goes after the cards drawn from its lists.
    QueueColumnBodyController {
        id: controller
        anchors.fill: parent
        orders: root.orders
        loyalty: root.loyalty
        maxColumns: root.maxColumns
        hiddenId: root.hiddenId
        scaleFactor: root.scaleFactor
        tracker: LoyaltyRevealScope.tracker
        slotStackItem: slotStack
    }
}
