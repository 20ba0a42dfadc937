import QtQuick
import QtQuick.Controls
import "start"

// The root of the board: a navigator whose first screen is the start screen,
// inside a back guard that never lets a back request leave the first screen.
Item {
    id: root
    focus: true

    // A back request that no screen took closes the top inner screen, if any.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Back && event.key !== Qt.Key_Escape)
            return
        if (navigator.depth > 1)
            navigator.pop()
        event.accepted = true
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: ScreenStart {}
    }
}
