#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class DataProtection;
class QSettings;

// Thrown when the store is used before init(): a programming error.
class ToolsStorageError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The per-user preference store of the board: text and flag values by key,
// kept in an INI file. Every operation writes one line to the log under the
// tag "ToolsStorage"; the values of protected keys (the token record) never
// reach a log line and are encrypted for the current user before they are
// written. A protected value that cannot be decrypted reads as absent,
// except that a key protected only since a later version still reads the
// plain JSON an older version wrote there, and protects it at once.
//
// Writes are visible to the next read at once; they reach the disk shortly
// after, without the caller waiting for it.
class ToolsStorage : public QObject
{
    Q_OBJECT

public:
    static constexpr auto logTag = "ToolsStorage";
    static constexpr auto logMask = "********";

    // `filePath` is the INI file; the default is the user's configuration folder.
    explicit ToolsStorage(
        QString filePath = defaultFilePath(), std::shared_ptr<DataProtection> protection = nullptr);
    ~ToolsStorage() override;

    static QString defaultFilePath();

    // The keys whose values are protected at rest and masked in the log.
    static const QSet<QString> &protectedKeys();
    // The protected keys that older versions stored in the clear (as JSON).
    static const QSet<QString> &keysProtectedLater();

    // Opens the store; a second call does nothing.
    void init();
    bool isOpen() const { return m_settings != nullptr; }

    void putString(const QString &key, const QString &value);
    std::optional<QString> getStringNullable(const QString &key);
    QString getString(const QString &key);
    void putBool(const QString &key, bool value);
    std::optional<bool> getBoolNullable(const QString &key);
    void remove(const QString &key);

    // Removes a key without a log line, and does nothing before init(). For
    // the services that clear their own keys during a reset.
    void removeQuietly(const QString &key);

    // Writes pending changes to the disk now; false when that failed.
    bool flush();

    const QString &filePath() const { return m_filePath; }

private:
    QSettings &settings(const char *operation) const;
    void scheduleFlush();
    std::optional<QString> protectValue(const QString &key, const QString &value);
    std::optional<QString> readProtected(const QString &key, const QString &stored);
    static bool isPlainJson(const QString &stored);
    std::optional<QString> unprotectValue(const QString &key, const QString &stored);
    static QString shownValue(const QString &key, const std::optional<QString> &value);

    QString m_filePath;
    std::shared_ptr<DataProtection> m_protection;
    std::unique_ptr<QSettings> m_settings;
    bool m_flushScheduled = false;
};
