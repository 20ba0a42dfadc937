#pragma once

#include <QString>

#include <optional>

// Saving the log viewer's entries on the kiosk: the whole kept log as a text
// file "logs-<milliseconds since the epoch>.txt" in the user's downloads
// folder (the application's documents folder when there is none).
class ScreenLogsKiosk
{
public:
    struct Saved
    {
        QString path; // where it went, or where it was to go
        std::optional<QString> error;
    };

    // `folder` overrides where the file goes (tests); the time is the
    // registry's clock.
    static Saved save(const QString &text, const QString &folder = {});
    static QString defaultFolder();
};
