import QtQuick
import Orvanta

// Black with a picture in the middle, 40 % of the height: the stub picture
// of the configuration, else the built-in one drawn in white.
Rectangle {
    id: root
    color: "black"

    EqStubController {
        id: stub
    }

    Image {
        id: configured
        objectName: "configuredStub"
        anchors.centerIn: parent
        width: root.width
        height: root.height * 0.4
        fillMode: Image.PreserveAspectFit
        source: stub.configuredPicture
        // Small, and wanted in the very frame the stub appears.
        asynchronous: false
        visible: status === Image.Ready
    }

    TintedIcon {
        objectName: "builtInStub"
        anchors.centerIn: parent
        width: root.width
        height: root.height * 0.4
        source: stub.builtInPicture
        color: "white"
        tinted: true
        visible: configured.status !== Image.Ready
    }
}
