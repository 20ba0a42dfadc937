#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The logic of the service menu (ScreenDebug.qml): the identifiers of the
// pairing and the connection, read afresh on every `refresh`, the window
// mode, and the actions the staff run from it.
class ScreenDebugController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString queueComponentLine READ queueComponentLine NOTIFY identifiersChanged)
    Q_PROPERTY(QString terminalLine READ terminalLine NOTIFY identifiersChanged)
    Q_PROPERTY(QString pluginLine READ pluginLine NOTIFY identifiersChanged)
    Q_PROPERTY(QString pluginTerminalLine READ pluginTerminalLine NOTIFY identifiersChanged)
    // How far the kiosk's clock is from the backends'.
    Q_PROPERTY(QString clockLine READ clockLine NOTIFY identifiersChanged)
    Q_PROPERTY(bool windowedMode READ windowedMode NOTIFY windowedModeChanged)

public:
    explicit ScreenDebugController(QObject *parent = nullptr);

    QString queueComponentLine() const;
    QString terminalLine() const;
    QString pluginLine() const;
    QString pluginTerminalLine() const;
    QString clockLine() const;
    bool windowedMode() const;

    Q_INVOKABLE void refresh() { emit identifiersChanged(); }
    // Back to the screen below the menu.
    Q_INVOKABLE void close(QQuickItem *view);
    Q_INVOKABLE void openLogs(QQuickItem *view);
    Q_INVOKABLE void openConfigEditor(QQuickItem *view);
    // "Сбросить подключение": ends on the connect screen.
    Q_INVOKABLE void resetConnection(QQuickItem *view);
    Q_INVOKABLE void toggleWindowedMode();
    Q_INVOKABLE void exitApp();

signals:
    void identifiersChanged();
    void windowedModeChanged();
};
