import QtQuick
import Orvanta

// One column of the queue board: a rounded panel in the column's colour
// (or its background picture, cropped to cover it), a header band with
// the title and icon, and below it the cards (WidgetQueueColumnBody).
// Sizes are design units times `scaleFactor`.
Item {
    id: root

    property string title
    // The family the board's configuration names, or empty.
    property string fontFamily
    // The column's ResolvedQueueColumnStyle, cached file paths filled in.
    property var columnStyle
    property var orders: []
    property color textColor: "#101010"
    // The loyalty plaque's configuration (ready column only), or undefined.
    property var loyalty
    property int maxColumns
    property string hiddenId
    property real scaleFactor: 1

    readonly property QueueColumnController controller: controller
    // The body, as the board sees it (QueueColumnPort).
    readonly property QueueColumnBodyController bodyController: body.controller
    readonly property Item slotStack: body.slotStack

    readonly property real s: scaleFactor

    QueueColumnController {
        id: controller
        style: root.columnStyle
        title: root.title
        fontFamily: root.fontFamily
    }

    RoundedClip {
        objectName: "panelBackground"
        anchors.fill: parent
        radius: 50 * root.s

        Rectangle {
            anchors.fill: parent
            color: controller.bodyColor
        }
        Image {
            objectName: "backgroundImage"
            anchors.fill: parent
            visible: controller.hasBackground && status === Image.Ready
            source: controller.hasBackground ? controller.backgroundSource : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            smooth: true
        }
    }

    // The header band: its top corners round, its bottom edge straight.
    Item {
        id: header
        objectName: "header"
        width: parent.width
        height: 250 * root.s

        Rectangle {
            anchors.fill: parent
            radius: 50 * root.s
            color: controller.headerColor
        }
        Rectangle {
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
            color: controller.headerColor
        }

        Row {
            x: 60 * root.s
            y: 70 * root.s
            height: parent.height - (70 + 40) * root.s
            width: parent.width - (60 + 60) * root.s
            spacing: 50 * root.s

            readonly property real iconRoom: icon.visible ? icon.width + spacing : 0

            // Qt 6.4 cannot set a variable font's width axis: the designed
            // face, when installed, is drawn at its default width.
            Text {
                id: titleText
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                text: controller.titleText
                color: controller.titleColor
                font.family: controller.titleFontFamily
                font.pixelSize: 190 * root.s
                font.weight: Font.Bold
                font.letterSpacing: 0
                lineHeight: 0.7
                lineHeightMode: Text.ProportionalHeight
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                width: Math.max(0, Math.min(implicitWidth, parent.width - parent.iconRoom))
            }

            Item {
                id: icon
                objectName: "headerIcon"
                anchors.verticalCenter: parent.verticalCenter
                // A column narrower than the icon shows the title alone.
                visible: controller.hasHeaderIcon && width <= parent.width
                width: 140 * root.s
                height: width

                readonly property bool hasFile: controller.iconFile !== ""

                TintedIcon {
                    id: iconVector
                    anchors.fill: parent
                    visible: icon.hasFile && controller.iconFileIsSvg
                    source: visible ? controller.iconFile : ""
                    tinted: true
                    color: controller.iconColor
                }
                Image {
                    id: iconPicture
                    anchors.fill: parent
                    visible: icon.hasFile && !controller.iconFileIsSvg
                    source: visible ? controller.iconFileUrl : ""
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                // The built-in icon: without a file, while an SVG file is
                // not drawn yet, and when the file fails.
                TintedIcon {
                    objectName: "defaultHeaderIcon"
                    anchors.fill: parent
                    visible: !icon.hasFile
                        || (controller.iconFileIsSvg && iconVector.status !== TintedIcon.Ready)
                        || (!controller.iconFileIsSvg && iconPicture.status === Image.Error)
                    source: visible ? controller.defaultIconPath : ""
                    tinted: true
                    color: controller.iconColor
                }
            }
        }
    }

    WidgetQueueColumnBody {
        id: body
        objectName: "columnBody"
        y: header.height + 50 * root.s
        width: parent.width
        height: Math.max(0, parent.height - y)
        orders: root.orders
        textColor: root.textColor
        styled: controller.styled
        cardColor: controller.cardColor
        loyalty: root.loyalty
        maxColumns: root.maxColumns
        hiddenId: root.hiddenId
        scaleFactor: root.scaleFactor
    }
}
