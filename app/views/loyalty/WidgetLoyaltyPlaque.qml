import QtQuick
import Orvanta

// The plaque inviting guests to the loyalty programme: a rounded panel in
// the plaque colour with the call to action and the two-line title on the
// left and the QR code of the joining link on the right. It fills the box
// its parent gives it (716 × 370 design units by default); the geometry
// follows the box's height (LoyaltyPlaqueLayout), and in a box too narrow
// for both the code keeps its whole square at the cost of the texts. A
// configuration without a link draws nothing.
//
// The texts are drawn in the configured family when the machine has it and
// in the bundled Inter otherwise (LoyaltyConfig.drawnFontFamily). Their
// designed width axis ("wdth" 80 for the label, 50 for the title) is not
// applied: Qt 6.4 has no control over variable font axes.
//
// Lines are laid out at the designed line height (a multiple of the font
// size) with the glyphs placed in them by the font's ascent and descent,
// not by Text's own line height, which only spaces lines apart and would
// leave a single line at the font's natural height.
Item {
    id: root

    property loyaltyConfig config
    property real scaleFactor: 1

    readonly property bool shown: config.qrLink.length > 0
    readonly property real textFactor: layout.textFactor

    implicitWidth: 716 * scaleFactor
    implicitHeight: 370 * scaleFactor

    LoyaltyPlaqueLayout {
        id: layout
        boxWidth: root.width
        boxHeight: root.height
        scaleFactor: root.scaleFactor
    }

    Rectangle {
        id: panel
        objectName: "loyaltyPanel"
        visible: root.shown
        width: root.width
        height: layout.panelHeight
        radius: layout.inset
        color: root.config.plaqueColor

        Item {
            id: textBlock
            objectName: "loyaltyTextBlock"
            x: layout.inset
            y: layout.inset
            width: Math.max(0, qrCode.x - x - layout.gapBeforeCode)
            height: layout.innerHeight

            // The label on one line, shrunk to the block's width if needed.
            Item {
                id: labelLine
                objectName: "loyaltyLabelLine"
                readonly property real size: 50 * root.scaleFactor * root.textFactor
                readonly property font labelFont: Qt.font({
                    family: root.config.drawnFontFamily,
                    pixelSize: Math.max(1, Math.round(size)),
                    weight: 600,
                    letterSpacing: 0.02 * size
                })
                implicitWidth: label.implicitWidth
                implicitHeight: 1.2 * size
                width: implicitWidth
                height: implicitHeight
                transformOrigin: Item.TopLeft
                scale: layout.fitScale(implicitWidth, implicitHeight, textBlock.width, Infinity)

                FontMetrics {
                    id: labelMetrics
                    font: labelLine.labelFont
                }

                Text {
                    id: label
                    objectName: "loyaltyLabel"
                    y: layout.baselineInLine(labelLine.implicitHeight, labelMetrics.ascent,
                        labelMetrics.descent) - baselineOffset
                    text: root.config.label
                    color: root.config.plaqueTextColor
                    font: labelLine.labelFont
                    wrapMode: Text.NoWrap
                }
            }

            // The two title lines, shrunk together into the rest of the block.
            Item {
                id: titleBox
                y: labelLine.height * labelLine.scale + 25 * root.scaleFactor
                width: textBlock.width
                height: Math.max(0, textBlock.height - y)

                Item {
                    id: title
                    objectName: "loyaltyTitle"
                    readonly property real size: 140 * root.scaleFactor * root.textFactor
                    readonly property real lineHeight: 0.8 * size
                    readonly property real lineBaseline: layout.baselineInLine(lineHeight,
                        titleMetrics.ascent, titleMetrics.descent)
                    readonly property font titleFont: Qt.font({
                        family: root.config.drawnFontFamily,
                        pixelSize: Math.max(1, Math.round(size)),
                        weight: 700,
                        letterSpacing: -0.01 * size
                    })
                    implicitWidth: Math.max(titleLine1.implicitWidth, titleLine2.implicitWidth)
                    implicitHeight: 2 * lineHeight
                    width: implicitWidth
                    height: implicitHeight
                    transformOrigin: Item.TopLeft
                    scale: layout.fitScale(implicitWidth, implicitHeight, titleBox.width,
                        titleBox.height)

                    FontMetrics {
                        id: titleMetrics
                        font: title.titleFont
                    }

                    Text {
                        id: titleLine1
                        objectName: "loyaltyTitleLine1"
                        y: title.lineBaseline - baselineOffset
                        text: root.config.titleLine1
                        color: root.config.plaqueTextColor
                        font: title.titleFont
                    }

                    Text {
                        id: titleLine2
                        objectName: "loyaltyTitleLine2"
                        y: title.lineHeight + title.lineBaseline - baselineOffset
                        text: root.config.titleLine2
                        color: root.config.plaqueTextColor
                        font: title.titleFont
                    }
                }
            }
        }

        WidgetBarcode {
            id: qrCode
            objectName: "loyaltyQrCode"
            x: panel.width - layout.inset - width
            y: layout.inset + (layout.innerHeight - height) / 2
            width: layout.codeSide
            height: layout.codeSide
            value: root.config.qrLink
            color: root.config.plaqueTextColor
        }
    }
}
