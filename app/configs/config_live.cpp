/*
 * Builds the production settings by laying text from two sources over the defaults. A static table
 * ties each setting name to a member and to a parser for its type, and both sources go through
 * that table, so a row added there is at once known to the file, the environment and the list of
 * settings. The file is applied first and the environment second, so the later write wins. A value
 * that a parser refuses leaves the member as it was.
 */
#include "config_live.h"

#include "support/libs/logger/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One row of the table: the name is the key in the file and the source of the environment name.
// The secret mark plays no part in loading and is only passed on by settings().
struct Setting
{
    const char *name;
    bool secret;
    // Stores the parsed value; false when the text does not parse.
    std::function<bool(ConfigLive &, const QString &)> assign;
};

// Takes four spellings for each answer in any letter case, so ON and Yes both mean true. Other
// text, empty text included, gives no value rather than false.
std::optional<bool> parseFlag(const QString &text)
{
    const QString value = text.toLower();
    if (value == "true"_L1 || value == "1"_L1 || value == "yes"_L1 || value == "on"_L1)
        return true;
    if (value == "false"_L1 || value == "0"_L1 || value == "no"_L1 || value == "off"_L1)
        return false;
    return std::nullopt;
}

// Like the factories below, this captures a pointer to a member and returns a closure that writes
// to that member of whichever config it is given. Text cannot fail to parse, so an empty value
// replaces the default too.
auto text(QString ConfigLive::*member)
{
    return [member](ConfigLive &config, const QString &value) {
        config.*member = value;
        return true;
    };
}

// Durations below a second fall back to the default, as everywhere else.
auto seconds(std::chrono::seconds ConfigLive::*member)
{
    return [member](ConfigLive &config, const QString &value) {
        bool ok = false;
        const int count = value.toInt(&ok);
        // Only whole numbers convert: 5 gives five seconds, while 0, -3, 1.5 and 5s are refused
        // before the member is touched.
        if (!ok || count < 1)
            return false;
        config.*member = std::chrono::seconds(count);
        return true;
    };
}

// Both bounds are inclusive: with 1 and 65535, as for the port, 65535 is taken and 0 and 65536 are
// refused. Without an upper bound, a number too large for int still fails in toInt.
auto wholeNumber(int ConfigLive::*member, int least, int most = std::numeric_limits<int>::max())
{
    return [member, least, most](ConfigLive &config, const QString &value) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < least || number > most)
            return false;
        config.*member = number;
        return true;
    };
}

auto fraction(double ConfigLive::*member)
{
    return [member](ConfigLive &config, const QString &value) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || number < 0.0 || number > 1.0)
            return false;
        config.*member = number;
        return true;
    };
}

auto flag(bool ConfigLive::*member)
{
    return [member](ConfigLive &config, const QString &value) {
        const auto parsed = parseFlag(value);
        if (parsed)
            config.*member = *parsed;
        return parsed.has_value();
    };
}

auto timeRange(std::optional<DailyTimeRange> ConfigLive::*member)
{
    return [member](ConfigLive &config, const QString &value) {
        auto range = DailyTimeRange::parse(value);
        // parse gives nothing for empty and for malformed text alike, so the two are told apart
        // here: empty text clears the range, malformed text is refused.
        if (!range && !value.isEmpty())
            return false;
        config.*member = range; // empty: none
        return true;
    };
}

// Built on first use and not changed afterwards, so the pointers that findSetting hands out stay
// valid while the program runs.
const QList<Setting> &settingTable()
{
    using C = ConfigLive;
    static const QList<Setting> table {
        { "authBaseUrl", false, text(&C::authBaseUrl) },
        { "payloadsBaseUrl", false, text(&C::payloadsBaseUrl) },
        { "terminalsBaseUrl", false, text(&C::terminalsBaseUrl) },
        { "authRealm", false, text(&C::authRealm) },
        { "authClientId", false, text(&C::authClientId) },
        { "authUsername", false, text(&C::authUsername) },
        { "authPassword", true, text(&C::authPassword) },
        { "componentKey", false, text(&C::componentKey) },
        { "pingInterval", false, seconds(&C::pingInterval) },
        { "requestDeadline", false, seconds(&C::requestDeadline) },
        { "tokenRenewalDeadline", false, seconds(&C::tokenRenewalDeadline) },
        { "mediaDownloadLimitMegabytes", false, wholeNumber(&C::mediaDownloadLimitMegabytes, 1) },
        { "brokerTls", false, flag(&C::brokerTls) },
        { "brokerTlsPort", false, wholeNumber(&C::brokerTlsPort, 1, 65535) },
        { "brokerCaFile", false, text(&C::brokerCaFile) },
        { "errorTrackingDsn", true, text(&C::errorTrackingDsn) },
        { "errorTrackingEnvironment", false, text(&C::errorTrackingEnvironment) },
        { "errorTrackingSampleRate", false, fraction(&C::errorTrackingSampleRate) },
        { "logPushUrl", false, text(&C::logPushUrl) },
        { "logPushUser", false, text(&C::logPushUser) },
        { "logPushPassword", true, text(&C::logPushPassword) },
        { "logTenant", false, text(&C::logTenant) },
        { "logSenderEnabledDefault", false, flag(&C::logSenderEnabledDefault) },
        { "chimeEnabled", false, flag(&C::chimeEnabled) },
        { "chimeVolume", false, fraction(&C::chimeVolume) },
        { "chimeSoundFile", false, text(&C::chimeSoundFile) },
        { "chimeQuietHours", false, timeRange(&C::chimeQuietHours) },
    };
    return table;
}

// Names must match exactly, letter case included. Null means no such setting, which is how load
// recognises unknown keys.
const Setting *findSetting(const QString &name)
{
    for (const Setting &setting : settingTable()) {
        if (name == QLatin1StringView(setting.name))
            return &setting;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<ConfigLive> ConfigLive::load(const QStringList &arguments)
{
    auto config = std::make_shared<ConfigLive>();
    // Keeps the path as it was given, even when sourceFile is cleared below.
    config->commandLineSettingsFile = settingsFileArgument(arguments);
    config->sourceFile = findSettingsFile(arguments);

    // Concerns paths named explicitly, as the folder candidates were already tested. A missing
    // file is dropped without falling back to those candidates.
    if (!config->sourceFile.isEmpty() && !QFileInfo(config->sourceFile).isFile()) {
        logW(u"settings file %1 does not exist; it is ignored"_s.arg(config->sourceFile));
        config->sourceFile.clear();
    }
    if (!config->sourceFile.isEmpty()) {
        QSettings file(config->sourceFile, QSettings::IniFormat);
        if (file.status() != QSettings::NoError)
            logW(u"settings file %1 cannot be read completely"_s.arg(config->sourceFile));
        // A read error does not end the pass: the keys that did load are still applied. Keys under
        // an INI section other than General come back as section/key and so count as unknown.
        for (const QString &key : file.allKeys()) {
            if (findSetting(key))
                config->read(key, file.value(key).toString(), config->sourceFile);
            else
                logW(u"settings file %1: unknown setting %2 is ignored"_s.arg(
                    config->sourceFile, key));
        }
    }

    QStringList fromEnvironment;
    for (const Setting &setting : settingTable()) {
        const QString name = QLatin1StringView(setting.name);
        const QString variable = environmentName(name);
        // The test is for set, not for filled: a variable that is set but empty is still read, and
        // blanks a text setting that the file had given.
        if (qEnvironmentVariableIsSet(variable.toLatin1().constData())) {
            config->read(name, qEnvironmentVariable(variable.toLatin1().constData()), variable);
            fromEnvironment << variable;
        }
    }

    // Lists the variables that were found by name only, including those whose value was refused.
    logI(u"settings: file[%1] environment[%2]"_s.arg(
        config->sourceFile.isEmpty() ? u"null"_s : config->sourceFile,
        fromEnvironment.join(u", ")));
    return config;
}

QString ConfigLive::findSettingsFile(const QStringList &arguments)
{
    // An explicit path is returned without checking that it exists, which lets load warn about it.
    if (const QString path = settingsFileArgument(arguments); !path.isEmpty())
        return path;
    if (const QString path = qEnvironmentVariable("ORVANTA_CONFIG"); !path.isEmpty())
        return path;

    QStringList candidates;
    // The program's folder can only be asked for once an application object exists; before that,
    // this candidate is skipped.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u"/orvanta.ini"_s;
    candidates << QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + u"/orvanta.ini"_s;
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString ConfigLive::settingsFileArgument(const QStringList &arguments)
{
    // Argument 0 is the program itself. The first match wins, and a --config in last place, with
    // no path after it, is passed over.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == "--config"_L1 && i + 1 < arguments.size())
            return arguments.at(i + 1);
        // The prefix is nine characters long, so --config=a.ini gives a.ini.
        if (arguments.at(i).startsWith("--config="_L1))
            return arguments.at(i).mid(9);
    }
    return {};
}

// Each capital gets an underscore of its own, so a run of capitals is split letter by letter: aBC
// would give ORVANTA_A_B_C.
QString ConfigLive::environmentName(const QString &settingName)
{
    QString result = u"ORVANTA_"_s;
    for (const QChar c : settingName) {
        if (c.isUpper())
            result += u'_';
        result += c.toUpper();
    }
    return result;
}

QList<ConfigLive::SettingInfo> ConfigLive::settings()
{
    QList<SettingInfo> result;
    for (const Setting &setting : settingTable())
        result.append({ QLatin1StringView(setting.name), setting.secret });
    return result;
}

// The name must be a row of the table: the file pass checks that first, and the environment pass
// takes its names from the table. The warning leaves the text out, since it may be a secret.
void ConfigLive::read(const QString &name, const QString &text, const QString &origin)
{
    if (!findSetting(name)->assign(*this, text.trimmed()))
        logW(u"%1: %2 has an invalid value and keeps its default"_s.arg(origin, name));
}
