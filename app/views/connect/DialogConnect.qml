import QtQuick
import QtQuick.Controls
import Orvanta

// The connect dialog: the card of the current step (the code, the
// confirmation, the subscription) over the clock footer of its logical
// screen. Sizes are pixels as written: the card only shrinks to fit.
// ConnectDialogController has the logic.
Item {
    id: root

    // The pane's scale, for the footer (set by the logical-screen overlay).
    property real scaleFactor: 1
    readonly property ConnectDialogController controller: connect

    ConnectDialogController {
        id: connect
        view: root
    }

    Loader {
        id: step
        objectName: "connectStep"
        // The code field of the code step takes the keyboard.
        focus: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        sourceComponent: connect.step === ConnectDialogController.Pin ? pinStep
            : connect.step === ConnectDialogController.Confirm ? confirmStep : subscriptionStep
    }

    WidgetClockFooter {
        id: footer
        objectName: "clockFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
        paneIndex: -1
        scaleFactor: root.scaleFactor
    }

    Component {
        id: pinStep

        EqConnectFittedCard {
            objectName: "pinStep"
            baseHeight: 440

            WidgetEqConnectPinForm {
                anchors.fill: parent
                enabled: !connect.busy // qmllint disable unqualified
                controller: connect // qmllint disable unqualified
            }
        }
    }

    Component {
        id: confirmStep

        EqConnectFittedCard {
            objectName: "confirmStep"

            EqConnectDialogBody {
                anchors.fill: parent
                enabled: !connect.busy // qmllint disable unqualified
                title: "Подключение"
                text: connect.confirmText // qmllint disable unqualified
                primaryLabel: "Да, подключить"
                primaryEnabled: !connect.busy // qmllint disable unqualified
                secondaryLabel: "Отмена"
                secondaryEnabled: !connect.busy // qmllint disable unqualified
                onPrimary: connect.confirmAccept() // qmllint disable unqualified
                onSecondary: connect.backToPin() // qmllint disable unqualified
            }
        }
    }

    Component {
        id: subscriptionStep

        EqConnectFittedCard {
            objectName: "subscriptionStep"

            Item {
                anchors.fill: parent

                EqConnectDialogTitle {
                    objectName: "dialogTitle"
                    width: parent.width
                    height: 130
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    // Whole words in the band: a wider stand-in family shrinks.
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 30
                    title: "Режим прослушивания"
                }

                BusyIndicator {
                    objectName: "subscriptionProgress"
                    visible: connect.busy // qmllint disable unqualified
                    running: visible
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    width: 100
                    height: 100
                    palette.dark: EqDialogStyles.errorColor
                }

                Column {
                    visible: !connect.busy // qmllint disable unqualified
                    width: parent.width
                    anchors.bottom: parent.bottom
                    spacing: 20

                    WidgetEqButton {
                        objectName: "restaurantButton"
                        width: parent.width
                        label: "По ресторану"
                        cornerRadius: 25
                        onPressed: connect.selectSubscription(ConnectDialogController.Restaurant) // qmllint disable unqualified
                    }

                    WidgetEqButton {
                        objectName: "terminalGroupButton"
                        width: parent.width
                        label: "По терминальной группе"
                        cornerRadius: 25
                        onPressed: connect.selectSubscription(ConnectDialogController.TerminalGroup) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
