import QtQuick

// The transition of a navigator route: the page fades in (or, leaving, out)
// in the toolkit's usual page-transition time. The page it covers stays
// drawn until the fade is over, so no black shows between two screens.
Transition {
    id: route

    property bool leaving: false

    NumberAnimation {
        property: "opacity"
        from: route.leaving ? 1 : 0
        to: route.leaving ? 0 : 1
        duration: 300
    }
}
