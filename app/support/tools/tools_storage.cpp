/*
 * Keeps text and flags in a QSettings INI file and passes the text of protected keys through
 * encryption and Base64. The ordinary operations reach the file through settings(), which throws
 * until init() has run, while removeQuietly() and flush() accept a closed store. A write changes
 * the QSettings object at once and asks scheduleFlush() for a sync in a later turn of the event
 * loop. Reading a protected key can also write, because readProtected() seals old clear values on
 * the way.
 */
#include "tools_storage.h"

#include "storage_keys.h"
#include "support/libs/logger/tagged_logger.h"
#include "support/utils/data_protection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringBuilder>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void logLine(const QString &line)
{
    TaggedLogger::info(QLatin1StringView(ToolsStorage::logTag), line);
}

QString bracketed(const std::optional<QString> &value)
{
    return value ? *value : u"null"_s;
}

} // namespace

// m_filePath is declared before m_protection and so is already set when the default protection
// takes the INI file's folder as its key directory. Reordering the members would break this.
ToolsStorage::ToolsStorage(QString filePath, std::shared_ptr<DataProtection> protection)
    : m_filePath(std::move(filePath))
    , m_protection(protection ? std::move(protection)
                              : DataProtection::createDefault(QFileInfo(m_filePath).absolutePath()))
{ }

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
ToolsStorage::~ToolsStorage() = default;

QString ToolsStorage::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + u"/preferences.ini"_s;
}

const QSet<QString> &ToolsStorage::protectedKeys()
{
    // The local queue configuration carries the service-menu PIN ("settingsPin").
    static const QSet<QString> keys { StorageKeys::authData, StorageKeys::eqConfig };
    return keys;
}

void ToolsStorage::init()
{
    if (m_settings)
        return;
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    // A pending zero timer may no longer fire once the event loop ends, so quitting flushes as
    // well.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ToolsStorage::flush);
}

void ToolsStorage::putString(const QString &key, const QString &value)
{
    // Fetched first, so a call before init() throws before anything is logged or encrypted.
    QSettings &store = settings("putString");
    logLine(u"putString["_s % key % u"]["_s % shownValue(key, value) % u']');
    if (!protectedKeys().contains(key)) {
        store.setValue(key, value);
    } else if (const auto sealed = protectValue(key, value)) {
        store.setValue(key, *sealed);
    } else {
        // Never fall back to the clear text; an old value must not outlive the new one either.
        store.remove(key);
    }
    scheduleFlush();
}

const QSet<QString> &ToolsStorage::keysProtectedLater()
{
    // Must stay a subset of protectedKeys(): readProtected() is reached only for those, so a key
    // listed here alone would have no effect.
    static const QSet<QString> keys { StorageKeys::eqConfig };
    return keys;
}

std::optional<QString> ToolsStorage::getStringNullable(const QString &key)
{
    const QVariant stored = settings("getString").value(key);
    std::optional<QString> value;
    if (stored.isValid())
        value = protectedKeys().contains(key) ? readProtected(key, stored.toString())
                                              : stored.toString();
    logLine(u"getString["_s % key % u"]["_s % shownValue(key, value) % u']');
    return value;
}

QString ToolsStorage::getString(const QString &key)
{
    // An absent value and one that cannot be decrypted both become an empty string;
    // getStringNullable() tells them from a stored empty text.
    return getStringNullable(key).value_or(QString());
}

void ToolsStorage::putBool(const QString &key, bool value)
{
    QSettings &store = settings("putBool");
    const QString text = value ? u"true"_s : u"false"_s;
    logLine(u"putString["_s % key % u"]["_s % shownValue(key, text) % u']');
    store.setValue(key, value);
    scheduleFlush();
}

std::optional<bool> ToolsStorage::getBoolNullable(const QString &key)
{
    const QVariant stored = settings("getBool").value(key);
    std::optional<bool> value;
    // After a restart the INI file yields text, which toBool() converts: "false", "0" and empty
    // text are false, anything else is true.
    if (stored.isValid())
        value = stored.toBool();
    const std::optional<QString> text
        = value ? std::optional<QString>(*value ? u"true"_s : u"false"_s) : std::nullopt;
    logLine(u"getString["_s % key % u"]["_s % shownValue(key, text) % u']');
    return value;
}

void ToolsStorage::remove(const QString &key)
{
    settings("remove").remove(key);
    logLine(u"remove["_s % key % u']');
    scheduleFlush();
}

void ToolsStorage::removeQuietly(const QString &key)
{
    if (!m_settings)
        return;
    m_settings->remove(key);
    scheduleFlush();
}

bool ToolsStorage::flush()
{
    // Cleared whatever the outcome, so the next write schedules a flush again even after a failed
    // one.
    m_flushScheduled = false;
    if (!m_settings)
        return true;
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    TaggedLogger::error(
        QLatin1StringView(logTag), u"cannot write the preference file "_s % m_filePath);
    return false;
}

QSettings &ToolsStorage::settings(const char *operation) const
{
    if (!m_settings)
        throw ToolsStorageError(std::string("ToolsStorage.") + operation + " before init()");
    return *m_settings;
}

void ToolsStorage::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    // Runs once control is back in the event loop, so five writes in one turn cost a single sync.
    QTimer::singleShot(0, this, &ToolsStorage::flush);
}

std::optional<QString> ToolsStorage::protectValue(const QString &key, const QString &value)
{
    const auto sealed = m_protection->protect(value.toUtf8());
    if (!sealed) {
        TaggedLogger::error(QLatin1StringView(logTag),
            u"cannot protect the value of "_s % key % u"; it is not stored"_s);
        return std::nullopt;
    }
    // The sealed bytes are arbitrary binary. Base64 makes them plain ASCII text for the INI file
    // and keeps them distinguishable from JSON in isPlainJson().
    return QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> ToolsStorage::readProtected(const QString &key, const QString &stored)
{
    // Both conditions are needed to accept clear text. JSON found under authData goes to
    // decryption instead, fails at its first brace and reads as absent.
    if (!keysProtectedLater().contains(key) || !isPlainJson(stored))
        return unprotectValue(key, stored);
    // Written in the clear by an older version: taken as it is, and protected from now on.
    if (const auto sealed = protectValue(key, stored)) {
        settings("getString").setValue(key, *sealed);
        scheduleFlush();
        TaggedLogger::info(QLatin1StringView(logTag),
            u"the value of "_s % key % u" was stored in the clear; it is protected now"_s);
    }
    // Returned whether or not sealing worked; after a failure the stored entry is unchanged and
    // the next read tries again.
    return stored;
}

bool ToolsStorage::isPlainJson(const QString &stored)
{
    // A protected value is Base64, which never holds a brace or a bracket.
    const QString trimmed = stored.trimmed();
    return trimmed.startsWith(u'{') || trimmed.startsWith(u'[');
}

std::optional<QString> ToolsStorage::unprotectValue(const QString &key, const QString &stored)
{
    // Strict decoding stops at the first illegal character instead of skipping it, so a damaged
    // entry ends as absent, like one that fails to decrypt.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto plain = decoded ? m_protection->unprotect(*decoded) : std::nullopt;
    if (!plain) {
        TaggedLogger::error(QLatin1StringView(logTag),
            u"the stored value of "_s % key % u" cannot be decrypted and is treated as absent"_s);
        return std::nullopt;
    }
    return QString::fromUtf8(*plain);
}

QString ToolsStorage::shownValue(const QString &key, const std::optional<QString> &value)
{
    // The mask also replaces an absent protected value, so this text does not reveal whether one
    // was stored.
    return protectedKeys().contains(key) ? QString::fromLatin1(logMask) : bracketed(value);
}
