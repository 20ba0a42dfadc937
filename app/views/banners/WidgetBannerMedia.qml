import QtQuick
import QtMultimedia
import Orvanta

// One banner covering its slot: a picture, a GIF or a looping silent video.
// `reported` tells the carousel whether the banner can be seen and how long
// its animation lasts (0: no length).
Item {
    id: root

    property var creative
    property int formFactor
    property bool active
    property bool paused
    signal reported(bool ready, real lengthMs)

    clip: true

    BannerMediaController {
        id: controller
        creative: root.creative
        formFactor: root.formFactor
        active: root.active
        paused: root.paused
        videoOutput: video
        otherVideoOutput: otherVideo
        onReported: (ready, lengthMs) => root.reported(ready, lengthMs)
    }

    readonly property bool isVideo: controller.kind === BannerMediaController.Video
    readonly property bool isGif: controller.kind === BannerMediaController.Gif
    readonly property bool isPicture: controller.kind === BannerMediaController.Picture
    readonly property int horizontalAlignment: controller.alignLeft ? Image.AlignLeft : Image.AlignHCenter

    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: root.isVideo || picture.status === Image.Error || gif.status === Image.Error
            || (root.isGif && gif.status === Image.Ready && gif.frameCount === 0)
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        visible: root.isPicture
        // Loaded while hidden too: a slot is shown once its picture is.
        source: root.isPicture ? controller.pictureSource : ""
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: root.horizontalAlignment
        // A picture decoded ahead of time is there in the first frame.
        asynchronous: !controller.pictureInMemory
        smooth: true
        // A file that decodes to nothing counts as failed.
        onStatusChanged: controller.pictureStatusChanged(
            status === Image.Ready && implicitWidth > 0,
            status === Image.Error || (status === Image.Ready && implicitWidth <= 0))
    }

    AnimatedImage {
        id: gif
        anchors.fill: parent
        visible: root.isGif
        source: root.isGif ? controller.source : ""
        paused: root.paused
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: root.horizontalAlignment
        asynchronous: true
        onStatusChanged: controller.pictureStatusChanged(status === Image.Ready && frameCount > 0,
            status === Image.Error || (status === Image.Ready && frameCount === 0))
    }

    VideoOutput {
        id: video
        anchors.fill: parent
        visible: root.isVideo && controller.playerAttached && controller.shownOutput === 0
        fillMode: VideoOutput.PreserveAspectCrop
    }

    // The next round of the video gets ready here while the last one ends.
    VideoOutput {
        id: otherVideo
        anchors.fill: parent
        visible: root.isVideo && controller.playerAttached && controller.shownOutput === 1
        fillMode: VideoOutput.PreserveAspectCrop
    }
}
