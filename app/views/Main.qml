import QtQuick
import QtQuick.Controls
import Orvanta

// The root of the board: a navigator whose first screen is the start screen,
// inside a back guard that never lets a back request leave the first screen.
// Logical-screen overlays open in a layer above the navigator, so the
// screen below them stays visible. Above everything: the progress overlay
// the requests share and the notifications. The pointer hides while the
// mouse rests.
Item {
    id: root
    focus: true

    // The board starts on ScreenStart; tools and tests that bring their
    // own screens give another first screen, or none.
    // (An address as text: StackView does not load a url value.)
    property string firstScreen: "qrc:/qt/qml/Orvanta/views/start/ScreenStart.qml"

    // A back request that no screen took closes the top overlay, else the
    // top inner screen, if any.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Back && event.key !== Qt.Key_Escape)
            return
        if (shared.controller.progressShown)
            shared.controller.progressBack()
        else if (!overlays.closeTop() && navigator.depth > 1)
            navigator.pop()
        event.accepted = true
    }

    WidgetAutoHideCursor {
        anchors.fill: parent

        StackView {
            id: navigator
            objectName: "navigator"
            anchors.fill: parent
            initialItem: root.firstScreen.length > 0 ? root.firstScreen : null

            // Every route is a fade route: the new screen fades in over the
            // one it covers, which stays until then.
            pushEnter: FadeRoute {}
            pushExit: Transition {
                PauseAnimation {
                    duration: 300
                }
            }
            replaceEnter: FadeRoute {}
            replaceExit: Transition {
                PauseAnimation {
                    duration: 300
                }
            }
            popEnter: Transition {}
            popExit: FadeRoute {
                leaving: true
            }
        }

        LogicalScreenOverlayStack {
            id: overlays
            objectName: "overlays"
            anchors.fill: parent
        }

        WidgetAppOverlays {
            id: shared
            anchors.fill: parent
        }
    }
}
