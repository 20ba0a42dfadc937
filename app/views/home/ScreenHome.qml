import QtQuick
import Orvanta

// The customer-facing screen: the window cut into its logical screens,
// each pane with its clock footer below, 40 units from the window's left,
// top and right edges and from each other; an active marketing show lies
// over the screens it targets, edge to edge and full height.
Rectangle {
    id: root
    objectName: "ScreenHome"
    color: "black"

    readonly property HomeScreenController controller: home
    readonly property real s: home.scaleFactor

    HomeScreenController {
        id: home
        width: root.width
        height: root.height
    }

    // Each pane in its logical screen's cell, its footer one gap below it.
    Item {
        id: paneRow
        objectName: "paneRow"
        y: home.gap
        width: root.width
        height: root.height - home.gap - footerRow.height - home.gap

        Repeater {
            model: home.panes
            delegate: Item {
                id: slot
                required property string key
                required property int screenNumber
                required property int paneX
                required property int paneWidth
                required property bool dynamic
                required property var bannerItems
                required property var inWorkOrders
                required property var readyOrders
                required property int orderCount
                required property var loyalty
                required property var visual
                required property bool offlineStub
                required property bool paused
                required property int columnPageInterval
                required property int rotationInterval
                required property real scaleFactor

                objectName: key
                x: paneX
                width: paneWidth
                height: parent ? parent.height : 0

                WidgetEqScreenPane {
                    anchors.fill: parent
                    // Nothing to draw under the stub.
                    visible: !slot.offlineStub
                    screenNumber: slot.screenNumber
                    bannerItems: slot.bannerItems
                    dynamic: slot.dynamic
                    inWorkOrders: slot.inWorkOrders
                    readyOrders: slot.readyOrders
                    orderCount: slot.orderCount
                    loyalty: slot.loyalty
                    visual: slot.visual
                    columnPageInterval: slot.columnPageInterval
                    rotationInterval: slot.rotationInterval
                    scaleFactor: slot.scaleFactor
                    paused: slot.paused
                }

                // The queue may be stale while the link is down.
                Loader {
                    anchors.fill: parent
                    active: slot.offlineStub
                    sourceComponent: WidgetEqStub {
                        objectName: "offline-queue-stub"
                    }
                }
            }
        }
    }

    Item {
        id: footerRow
        objectName: "footerRow"
        y: root.height - height
        width: root.width
        height: Math.round(140 * root.s)

        Repeater {
            model: home.panes
            delegate: WidgetClockFooter {
                required property int index
                required property int paneX
                required property int paneWidth
                required scaleFactor
                objectName: "clockFooter"
                x: paneX
                width: paneWidth
                height: parent ? parent.height : 0
                paneIndex: index
            }
        }
    }

    Repeater {
        model: home.marketingSpans
        delegate: WidgetEqScreenPane {
            required property string key
            required property real spanX
            required property real spanWidth
            required screenNumber
            required bannerItems
            required columnPageInterval
            required rotationInterval
            required scaleFactor
            objectName: key
            x: spanX
            width: spanWidth
            height: parent ? parent.height : 0
            marketingSpan: true
            // The panes below show until the show has a page to show.
            visible: controller.pageReady
        }
    }
}
