import QtQuick
import Orvanta

// One logical screen's pane: the queue board, a banner strip beside the
// board, a banner carousel, the idle pages or the stub, as
// EqScreenPaneController decides from the pane's banners and orders. A
// marketing span shows the show's banners edge to edge. Sizes are design
// units times `scaleFactor`. Nothing of it is drawn outside its rectangle.
Item {
    id: root
    clip: true

    property int screenNumber: 1
    property var bannerItems: []
    property bool dynamic
    property bool marketingSpan
    property var inWorkOrders: []
    property var readyOrders: []
    property int orderCount
    property var loyalty
    property var visual
    property int columnPageInterval: 5000
    property int rotationInterval: 10000
    // Covered by a marketing show: nothing moves underneath.
    property bool paused
    property real scaleFactor: 1

    readonly property EqScreenPaneController controller: pane
    readonly property real s: scaleFactor

    EqScreenPaneController {
        id: pane
        screenNumber: root.screenNumber
        bannerItems: root.bannerItems
        dynamic: root.dynamic
        marketingSpan: root.marketingSpan
        orderCount: root.orderCount
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Loader {
        id: content
        objectName: "paneContent"
        anchors.fill: parent
        sourceComponent: {
            switch (pane.kind) {
            case EqScreenPaneController.Stub:
                return stubView
            case EqScreenPaneController.Board:
                return boardView
            case EqScreenPaneController.BannersWithQueue:
                return bannersWithQueueView
            case EqScreenPaneController.BannerSlot:
                return bannerSlotView
            case EqScreenPaneController.IdlePager:
                return idlePagerView
            }
            return null
        }
    }

    // The views read the pane's inputs by its id, which Qt 6.4's qmllint
    // does not follow into a Component.
    // qmllint disable unqualified
    Component {
        id: stubView
        WidgetEqStub {
            objectName: "paneStub"
        }
    }

    Component {
        id: boardView
        WidgetQueueBoard {
            objectName: "queueBoard"
            inWorkOrders: root.inWorkOrders
            readyOrders: root.readyOrders
            visual: root.visual
            loyalty: root.loyalty
            pageInterval: root.columnPageInterval
            scaleFactor: root.scaleFactor
            paused: root.paused
        }
    }

    Component {
        id: bannerSlotView
        WidgetBannerContainer {
            objectName: "bannerSlot"
            creatives: pane.creatives
            formFactor: pane.formFactor
            rotationInterval: root.rotationInterval
            showPaginator: pane.showPaginator
            cornerRadius: root.marketingSpan ? 0 : 50
            scaleFactor: root.scaleFactor
            paused: root.paused
            onPageChanged: (ready, lengthMs) => pane.pageChanged(ready, lengthMs)
        }
    }

    Component {
        id: bannersWithQueueView
        Row {
            objectName: "bannersWithQueue"
            spacing: 40 * root.s

            Item {
                width: 880 * root.s
                height: parent.height

                WidgetBannerContainer {
                    objectName: "bannerStrip"
                    anchors.fill: parent
                    visible: pane.creativeCount > 0
                    creatives: pane.creatives
                    formFactor: pane.formFactor
                    rotationInterval: root.rotationInterval
                    showPaginator: pane.showPaginator
                    scaleFactor: root.scaleFactor
                    paused: root.paused
                }
            }

            WidgetQueueBoard {
                objectName: "queueBoard"
                width: parent.width - 880 * root.s - parent.spacing
                height: parent.height
                inWorkOrders: root.inWorkOrders
                readyOrders: root.readyOrders
                visual: root.visual
                loyalty: root.loyalty
                pageInterval: root.columnPageInterval
                scaleFactor: root.scaleFactor
                paused: root.paused
            }
        }
    }

    Component {
        id: idlePagerView
        WidgetBannerIdlePager {
            objectName: "idlePages"
            idlePages: pane.idlePages
            rotationInterval: root.rotationInterval
            scaleFactor: root.scaleFactor
            paused: root.paused
        }
    }
    // qmllint enable unqualified
}
