import QtQuick

// A dark view with a green frame, so a screenshot shows where the window is.
Rectangle {
    color: "#101010"
    border.color: "#8fc056"
    border.width: 12
}
