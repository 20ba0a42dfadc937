/*
 * Fills a SimSettings by walking one table that pairs each setting's name with its member, first
 * over the INI file and then over the environment, so a variable wins over the file. A setting
 * found in neither keeps the value it came with.
 */
#include "sim_settings.h"

#include <QFileInfo>
#include <QList>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

struct Entry
{
    const char *name;
    QString SimSettings::*member;
};

// A setting missing from this table is not read from either source.
const QList<Entry> &entries()
{
    static const QList<Entry> table {
        { "authRealm", &SimSettings::authRealm },
        { "authClientId", &SimSettings::authClientId },
        { "authUsername", &SimSettings::authUsername },
        { "authPassword", &SimSettings::authPassword },
        { "logPushUser", &SimSettings::logPushUser },
        { "logPushPassword", &SimSettings::logPushPassword },
        { "logTenant", &SimSettings::logTenant },
        { "errorTrackingDsn", &SimSettings::errorTrackingDsn },
    };
    return table;
}

} // namespace

bool SimSettings::load(const QString &file, SimSettings &settings, QString &error)
{
    if (!file.isEmpty()) {
        // QSettings treats a missing file as an empty one without an error, so existence is
        // checked first.
        if (!QFileInfo(file).isFile()) {
            error = u"settings file %1 does not exist"_s.arg(file);
            return false;
        }
        QSettings ini(file, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            error = u"settings file %1 cannot be read"_s.arg(file);
            return false;
        }
        for (const Entry &entry : entries()) {
            const QString name = QLatin1StringView(entry.name);
            if (ini.contains(name))
                settings.*entry.member = ini.value(name).toString().trimmed();
        }
    }
    for (const Entry &entry : entries()) {
        const QByteArray variable = environmentName(QLatin1StringView(entry.name)).toLatin1();
        // A variable that is set but empty still replaces the file's value.
        if (qEnvironmentVariableIsSet(variable.constData()))
            settings.*entry.member = qEnvironmentVariable(variable.constData()).trimmed();
    }
    return true;
}

// Each capital starts a new word: "errorTrackingDsn" becomes "ORVANTA_ERROR_TRACKING_DSN".
QString SimSettings::environmentName(const QString &settingName)
{
    QString result = u"ORVANTA_"_s;
    for (const QChar c : settingName) {
        if (c.isUpper())
            result += u'_';
        result += c.toUpper();
    }
    return result;
}
