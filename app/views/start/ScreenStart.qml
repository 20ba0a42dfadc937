import QtQuick

// The first screen: black while the board prepares itself.
Rectangle {
    objectName: "ScreenStart"
    color: "black"
}
