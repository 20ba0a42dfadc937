#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ScreenLogsController;

// Saving the log viewer's entries on the kiosk: the whole kept log as a text
// file "logs-<milliseconds since the epoch>.txt" in the user's downloads
// folder (the application's documents folder when there is none).
class ScreenLogsKiosk : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Saved
    {
        QString path; // where it went, or where it was to go
        std::optional<QString> error; // what went wrong, in words for the staff
    };

    // Every entry the viewer read, then the result over `view` (when
    // given); {"title", "text"} of the result.
    Q_INVOKABLE QVariantMap save(ScreenLogsController *viewer, QQuickItem *view = nullptr) const;

    // Closes the viewer `view` shows in.
    Q_INVOKABLE void close(QQuickItem *view) const;

    // `folder` overrides where the file goes (tests); the time is the
    // registry's clock.
    static Saved saveText(const QString &text, const QString &folder = {});
    static QString defaultFolder();
};
