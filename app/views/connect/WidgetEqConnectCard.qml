import QtQuick

// The white card of the connect dialogs, at its base size: 600 wide and
// `cardHeight` high, with its content inside a 30-pixel margin.
Rectangle {
    property real cardHeight: 430
    default property alias content: inner.data

    width: 600
    height: cardHeight
    radius: 25
    color: "white"

    // Taps on the card stay on the card.
    MouseArea {
        anchors.fill: parent
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 30
    }
}
