import QtQuick
import Orvanta

// The pages of a pane without a queue: one wide banner, or two square ones
// 40 units apart, turned like a carousel's pages. Each slot rounds its own
// corners; the page indicator shows from two pages on. The pages beside
// the current one are kept ready, and drawn only inside the pager.
Item {
    id: root
    clip: true

    property var idlePages
    property int rotationInterval: 10000
    property real scaleFactor: 1
    // Covered: no turns, videos and GIFs stand still.
    property bool paused: false

    readonly property alias controller: pages

    BannerIdlePagerController {
        id: pages
        idlePages: root.idlePages
        rotationInterval: root.rotationInterval
        paused: root.paused
        pager: pager
        frame: frame
    }

    Item {
        id: frame
        anchors.fill: parent

        ListView {
            id: pager
            objectName: "idlePager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            interactive: false
            cacheBuffer: Math.max(1, width)
            // Without a width every page would fit and be made at once.
            model: width > 0 ? pages.pages : null
            onWidthChanged: pages.pagerResized()
            // What the delegates read, through ListView.view.
            readonly property BannerIdlePagerController idle: pages
            readonly property real scaleFactor: root.scaleFactor
            readonly property bool paused: root.paused
            delegate: Row {
                id: page
                required property int index
                required property var item
                required property int itemIndex
                readonly property var view: ListView.view
                readonly property bool active: view.idle.count < 2 || index === view.idle.activePage
                width: view.width
                height: view.height
                spacing: 40 * view.scaleFactor

                WidgetBannerContainer {
                    id: leftSlot
                    width: page.item.split ? (page.width - page.spacing) / 2 : page.width
                    height: page.height
                    creatives: page.item.left
                    formFactor: page.item.split ? BannerMediaController.Square : BannerMediaController.Wide
                    rotationInterval: 5000
                    showPaginator: false
                    active: page.active
                    paused: page.view.paused
                    scaleFactor: page.view.scaleFactor
                    onPageChanged: (ready, lengthMs) => page.view.idle.slotReported(page.itemIndex, 0, ready, lengthMs)
                }

                WidgetBannerContainer {
                    visible: page.item.split
                    width: leftSlot.width
                    height: page.height
                    creatives: page.item.split ? page.item.right : []
                    formFactor: BannerMediaController.Square
                    rotationInterval: 5000
                    showPaginator: false
                    active: page.active && page.item.split
                    paused: page.view.paused
                    scaleFactor: page.view.scaleFactor
                    onPageChanged: (ready, lengthMs) => page.view.idle.slotReported(page.itemIndex, 1, ready, lengthMs)
                }
            }
        }
    }

    // The slot frozen as drawn when holding turns on, over a turn to a video.
    ShaderEffectSource {
        objectName: "holdFrame"
        anchors.fill: parent
        sourceItem: frame
        live: false
        // Always there and only faded out, so its texture stays for the next turn
        // instead of a new one per turn.
        opacity: pages.holding ? 1 : 0
        readonly property bool holding: pages.holding
        onHoldingChanged: if (holding) scheduleUpdate()
    }

    WidgetBannerPaginator {
        visible: pages.count > 1
        count: pages.count
        current: pages.currentIndex
        scaleFactor: root.scaleFactor
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20 * root.scaleFactor
    }
}
