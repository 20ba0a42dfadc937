import QtQuick
import Orvanta

// The first screen: black while the board decides where it goes (the
// connect screen, or the home screen once reconnected). ScreenStartController
// has the logic.
Rectangle {
    id: root
    objectName: "ScreenStart"
    color: "black"

    readonly property ScreenStartController controller: start

    ScreenStartController {
        id: start
        view: root
    }

    Component.onCompleted: start.start()
}
