import QtQuick
import Orvanta

// One order: a rounded pill with the order-source icon, the order number
// and the guest's name behind a thin separator. An order with a loyalty tag
// gets a coloured frame around the pill and a round badge at its top-right
// corner, revealed by a short animation the first time the board shows it.
// The card is as wide as its content, up to maxWidth. Geometry, fill and
// the reveal come from QueueOrderCardController.
Item {
    id: root

    property var order
    property color textColor: "#101010"
    property real maxWidth
    // The column's style came from the configuration.
    property bool styled
    // A configured card fill, or undefined for none.
    property var cardColor
    // The card is the board's flyer between the columns.
    property bool inFlight
    property real scaleFactor: 1
    readonly property QueueOrderCardController controller: controller

    readonly property real s: scaleFactor

    implicitWidth: controller.cardWidth
    implicitHeight: controller.cardHeight
    width: implicitWidth
    height: implicitHeight

    QueueOrderCardController {
        id: controller
        order: root.order
        scaleFactor: root.scaleFactor
        maxWidth: root.maxWidth
        inFlight: root.inFlight
        styled: root.styled
        cardColor: root.cardColor
        tracker: LoyaltyRevealScope.tracker
    }

    // The pill: with a tag, an outer box in the tag colour around an inner
    // box with the fill; otherwise one box, with a hairline border in a
    // configured column.
    Rectangle {
        id: pill
        objectName: "pill"
        y: controller.topOffset
        width: controller.pillWidth
        height: controller.pillHeight
        radius: controller.cornerRadius
        color: controller.framed ? controller.tagColor : controller.fillColor
        border.width: controller.bordered ? root.s : 0
        border.color: "#0f000000"

        Rectangle {
            objectName: "pillInner"
            visible: controller.framed
            anchors.fill: parent
            anchors.margins: controller.frameWidth
            radius: Math.max(0, controller.cornerRadius - controller.frameWidth)
            color: controller.fillColor
        }

        Item {
            id: contentRow
            objectName: "contentRow"
            x: controller.frameWidth + controller.innerLeftInset
            y: controller.frameWidth + controller.rowInset
            width: parameters.width + (guest.visible ? guest.width : 0)
            height: controller.rowHeight

            Item {
                id: parameters
                objectName: "parameters"
                width: controller.parametersWidth
                height: controller.rowHeight

                RoundedClip {
                    id: sourceIcon
                    objectName: "sourceIcon"
                    visible: controller.showsSourceIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 70 * root.s
                    height: width
                    radius: 20 * root.s

                    TintedIcon {
                        anchors.fill: parent
                        visible: controller.sourceIconKind === QueueOrderCardController.Vector
                        source: visible ? controller.sourceIconPath : ""
                        tinted: controller.sourceIconTinted
                        color: "black"
                    }
                    Image {
                        anchors.fill: parent
                        visible: controller.sourceIconKind === QueueOrderCardController.Picture
                        source: visible ? controller.sourceIconUrl : ""
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                }

                Row {
                    id: number
                    objectName: "number"
                    x: controller.showsSourceIcon ? 90 * root.s : 0
                    spacing: Math.max(0, controller.letterSpacing)

                    Repeater {
                        model: controller.numberCharacters

                        // A digit is centred in a slot as wide as the widest
                        // digit; any other character takes its own width.
                        // The characters read this file's ids. qmllint of
                        // Qt 6.4 flags any id read from a delegate; the
                        // "bound" component pragma that says it is safe
                        // comes with Qt 6.5.
                        // qmllint disable unqualified
                        Item {
                            id: character
                            required property string modelData
                            readonly property bool isDigit: /^[0-9]$/.test(modelData)

                            objectName: "numberCharacter"
                            width: isDigit ? controller.digitSlotWidth : glyph.implicitWidth
                            height: controller.rowHeight

                            Text {
                                id: glyph
                                y: -root.s
                                width: character.isDigit ? parent.width : implicitWidth
                                height: controller.rowHeight
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.NoWrap
                                color: root.textColor
                                font.family: controller.fontFamily
                                font.pixelSize: controller.fontPixelSize
                                font.weight: Font.DemiBold
                                lineHeight: controller.lineHeight
                                lineHeightMode: Text.ProportionalHeight
                                text: character.modelData
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            Item {
                id: guest
                objectName: "guest"
                visible: controller.guestText !== ""
                x: parameters.width
                width: (10 + 8 + 10) * root.s + controller.guestTextWidth
                height: controller.rowHeight

                Rectangle {
                    objectName: "separator"
                    x: 10 * root.s
                    width: 8 * root.s
                    height: controller.rowHeight
                    radius: 4 * root.s
                    color: root.textColor
                    opacity: 0.5
                }

                Text {
                    objectName: "guestText"
                    x: (10 + 8 + 10) * root.s
                    y: -root.s
                    width: controller.guestTextWidth
                    height: controller.rowHeight
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    color: root.textColor
                    font.family: controller.fontFamily
                    font.pixelSize: controller.fontPixelSize
                    font.weight: Font.DemiBold
                    font.letterSpacing: controller.letterSpacing
                    lineHeight: controller.lineHeight
                    lineHeightMode: Text.ProportionalHeight
                    text: controller.guestText
                }
            }
        }
    }

    // The badge: the tag colour around a white disc with the loyalty icon;
    // it sits above the pill's top-right corner and scales in with the
    // marker value.
    Item {
        id: marker
        objectName: "marker"
        visible: controller.showsMarker
        x: controller.markerX
        y: controller.markerY
        width: controller.markerSize
        height: width
        scale: Math.min(1, Math.max(0, controller.markerValue))

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: controller.tagColor
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 12 * root.s
            radius: width / 2
            color: "white"

            Item {
                objectName: "markerIcon"
                anchors.centerIn: parent
                width: 60 * root.s
                height: width
                opacity: Math.min(1, Math.max(0, controller.markerValue))

                TintedIcon {
                    id: markerVector
                    anchors.fill: parent
                    visible: controller.markerIconKind === QueueOrderCardController.Vector
                    source: visible ? controller.markerIconPath : ""
                    tinted: true
                    color: controller.tagColor
                }
                Image {
                    id: markerPicture
                    anchors.fill: parent
                    visible: controller.markerIconKind === QueueOrderCardController.Picture
                        && status === Image.Ready
                    source: controller.markerIconKind === QueueOrderCardController.Picture
                        ? controller.markerIconUrl : ""
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                TintedIcon {
                    objectName: "markerFallback"
                    anchors.fill: parent
                    visible: controller.markerIconKind === QueueOrderCardController.None
                        || (controller.markerIconKind === QueueOrderCardController.Vector
                            && markerVector.status === TintedIcon.Error)
                        || (controller.markerIconKind === QueueOrderCardController.Picture
                            && markerPicture.status === Image.Error)
                    source: visible ? controller.markerFallbackPath : ""
                    tinted: true
                    color: controller.tagColor
                }
            }
        }
    }
}
