import QtQuick
import Orvanta

// The customer-facing screen: the window cut into its logical screens,
// each pane with its clock footer below, inside a frame 40 units from the
// left, top and right edges; an active marketing show lies over the panes
// it targets, edge to edge and full height.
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

    Column {
        id: safeArea
        anchors.fill: parent
        anchors.leftMargin: home.gap
        anchors.topMargin: home.gap
        anchors.rightMargin: home.gap
        spacing: home.gap

        Row {
            objectName: "paneRow"
            height: safeArea.height - footerRow.height - safeArea.spacing
            spacing: home.gap

            Repeater {
                model: home.panes
                delegate: Item {
                    id: slot
                    required property string key
                    required property int screenNumber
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

        Row {
            id: footerRow
            objectName: "footerRow"
            height: Math.round(140 * root.s)
            spacing: home.gap

            Repeater {
                model: home.panes
                delegate: WidgetClockFooter {
                    required property int index
                    required property int paneWidth
                    required scaleFactor
                    objectName: "clockFooter"
                    width: paneWidth
                    height: parent ? parent.height : 0
                    paneIndex: index
                }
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
        }
    }
}
