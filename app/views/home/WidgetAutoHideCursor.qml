import QtQuick
import Orvanta

// Wraps the application: the mouse pointer shows only while the mouse
// moves, and for two seconds after. The controller lies above the content
// and carries the pointer for everything below it; it takes no input, so
// presses and moves pass through.
Item {
    id: root

    readonly property AutoHideCursorController controller: cursor

    AutoHideCursorController {
        id: cursor
        objectName: "cursorRegion"
        anchors.fill: parent
        z: 1000000
    }
}
