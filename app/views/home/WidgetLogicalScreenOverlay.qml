import QtQuick
import Orvanta

// A child view on one logical pane of the window, at that pane's own
// scale, over the screen below, which stays visible beside the pane. The
// other panes take no input, and neither does the screen below (the overlay
// takes every press its child leaves while shown). Opened and
// sized by LogicalScreenOverlayStack; fades in when shown and out when
// closed.
LogicalScreenOverlay {
    id: root

    opacity: shown ? 1 : 0

    Behavior on opacity {
        NumberAnimation {
            duration: 300
        }
    }

    Item {
        objectName: "overlayPane"
        x: root.paneX
        y: root.paneY
        width: root.paneWidth
        height: root.paneHeight

        Loader {
            id: loader
            anchors.fill: parent
            sourceComponent: root.child
            onLoaded: root.adoptChild(loader.item)
        }
    }
}
