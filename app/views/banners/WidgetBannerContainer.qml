import QtQuick
import Orvanta

// One banner slot that rotates its creatives (a list of BannerCreative),
// with rounded corners and the page indicator. Sizes are design units
// times `scaleFactor`.
Item {
    id: root

    property var creatives
    property int formFactor
    property int rotationInterval: 10000
    property bool showPaginator: true
    property bool active: true
    // Covered: no turns, videos and GIFs stand still.
    property bool paused: false
    property real cornerRadius: 50
    property real scaleFactor: 1
    signal pageChanged(bool ready, real lengthMs)

    readonly property alias controller: controller

    BannerCarouselController {
        id: controller
        creatives: root.creatives
        formFactor: root.formFactor
        rotationInterval: root.rotationInterval
        showPaginator: root.showPaginator
        active: root.active
        paused: root.paused
        pager: pager
        frame: frame
        onPageChanged: (ready, lengthMs) => root.pageChanged(ready, lengthMs)
    }

    RoundedClip {
        anchors.fill: parent
        visible: controller.count > 0
        radius: root.cornerRadius * root.scaleFactor

        // What a hold frame captures: the pages, without the indicator.
        Item {
            id: frame
            anchors.fill: parent

            ListView {
                id: pager
                objectName: "bannerPager"
                // What the delegates read, through ListView.view.
                readonly property BannerCarouselController carousel: controller
                readonly property int formFactor: root.formFactor
                readonly property bool active: root.active
                readonly property bool paused: root.paused
                anchors.fill: parent
                orientation: ListView.Horizontal
                interactive: false
                // The neighbours exist, so a video page can start before it is shown.
                cacheBuffer: Math.max(1, width)
                // Without a width every page would fit and be made at once.
                model: width > 0 ? controller.pages : null
                onWidthChanged: controller.pagerResized()
                delegate: WidgetBannerMedia {
                    id: media
                    required property int index
                    required property var item
                    required property int itemIndex
                    readonly property var pages: ListView.view
                    width: pages.width
                    height: pages.height
                    creative: item
                    formFactor: pages.formFactor
                    active: pages.active
                        && (pages.carousel.count < 2 || index === pages.carousel.activePage)
                    paused: pages.paused
                    onReported: (ready, lengthMs) => pages.carousel.mediaReported(media.itemIndex, ready, lengthMs)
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
            opacity: controller.holding ? 1 : 0
            readonly property bool holding: controller.holding
            onHoldingChanged: if (holding) scheduleUpdate()
        }
    }

    WidgetBannerPaginator {
        visible: controller.paginatorVisible
        count: controller.count
        current: controller.currentIndex
        scaleFactor: root.scaleFactor
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20 * root.scaleFactor
    }
}
