import QtQuick
import Orvanta

// One order: a rounded pill with the order-source icon, the order number
// and the guest's name behind a thin separator. An order with a loyalty tag
// gets a coloured frame around the pill and a round badge at its top-right
// corner, revealed by a short animation the first time the board shows it.
// The card is as wide as its content, up to maxWidth. Geometry, fill and
// the reveal come from QueueOrderCardController.
//
// The card draws the rectangles of its geometry. The linter of Qt 6.4 has
// no type information for rectangles (QRectF) and flags every use of one.
// qmllint disable type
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
    // Where everything goes, in pixels; each rectangle is in its parent.
    readonly property queueOrderCardGeometry g: controller.geometry

    implicitWidth: g.cardWidth
    implicitHeight: g.cardHeight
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
        x: root.g.pill.x
        y: root.g.pill.y
        width: root.g.pill.width
        height: root.g.pill.height
        radius: root.g.cornerRadius
        color: root.g.framed ? controller.tagColor : controller.fillColor
        border.width: controller.bordered ? root.g.borderWidth : 0
        border.color: controller.borderColor

        Rectangle {
            objectName: "pillInner"
            visible: root.g.framed
            anchors.fill: parent
            anchors.margins: root.g.frameWidth
            radius: root.g.innerRadius
            color: controller.fillColor
        }

        Item {
            id: contentRow
            objectName: "contentRow"
            x: root.g.contentRow.x
            y: root.g.contentRow.y
            width: root.g.contentRow.width
            height: root.g.contentRow.height

            Item {
                id: parameters
                objectName: "parameters"
                width: root.g.parametersWidth
                height: parent.height

                RoundedClip {
                    id: sourceIcon
                    objectName: "sourceIcon"
                    visible: controller.showsSourceIcon
                    x: root.g.sourceIcon.x
                    y: root.g.sourceIcon.y
                    width: root.g.sourceIcon.width
                    height: root.g.sourceIcon.height
                    radius: root.g.sourceIconRadius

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
                    x: root.g.number.x
                    y: root.g.number.y
                    spacing: Math.max(0, root.g.numberLetterSpacing)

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
                            width: isDigit ? root.g.digitSlotWidth : glyph.implicitWidth
                            height: root.g.number.height

                            Text {
                                id: glyph
                                y: -root.g.textRaise
                                width: character.isDigit ? parent.width : implicitWidth
                                height: parent.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.NoWrap
                                color: root.textColor
                                font.family: root.g.numberStyle.family
                                font.pixelSize: root.g.numberStyle.pixelSize
                                font.weight: Font.DemiBold
                                lineHeight: root.g.lineHeight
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
                visible: root.g.guestText !== ""
                x: root.g.guest.x
                y: root.g.guest.y
                width: root.g.guest.width
                height: root.g.guest.height

                Rectangle {
                    objectName: "separator"
                    x: root.g.separator.x
                    y: root.g.separator.y
                    width: root.g.separator.width
                    height: root.g.separator.height
                    radius: root.g.separatorRadius
                    color: root.textColor
                    opacity: root.g.separatorOpacity
                }

                Text {
                    objectName: "guestText"
                    x: root.g.guestTextBox.x
                    y: root.g.guestTextBox.y
                    width: root.g.guestTextBox.width
                    height: root.g.guestTextBox.height
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    color: root.textColor
                    font.family: root.g.style.family
                    font.pixelSize: root.g.style.pixelSize
                    font.weight: Font.DemiBold
                    font.letterSpacing: root.g.letterSpacing
                    lineHeight: root.g.lineHeight
                    lineHeightMode: Text.ProportionalHeight
                    text: root.g.guestText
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
        visible: root.g.showsMarker
        x: root.g.marker.x
        y: root.g.marker.y
        width: root.g.marker.width
        height: root.g.marker.height
        scale: Math.min(1, Math.max(0, controller.markerValue))

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: controller.tagColor
        }

        Rectangle {
            x: root.g.markerDisc.x
            y: root.g.markerDisc.y
            width: root.g.markerDisc.width
            height: root.g.markerDisc.height
            radius: width / 2
            color: "white"

            Item {
                objectName: "markerIcon"
                x: root.g.markerIcon.x
                y: root.g.markerIcon.y
                width: root.g.markerIcon.width
                height: root.g.markerIcon.height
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
