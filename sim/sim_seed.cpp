/*
 * Reads the seed's JSON into typed settings and checks it on the way. load() reads the file, puts
 * the base URL into its texts with withBaseUrl() and gives the result to fromJson(), which fills
 * the broker settings, the two configuration objects, the pairing codes and the configurations.
 * Errors gain their place on the way up, so a message leads from the file to the entry. After a
 * failure the seed may be partly filled and is not to be used.
 */
#include "sim_seed.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace {

// A text that the seed may also give as a number (ports).
bool readText(const QJsonObject &object, const QString &key, QString &target, QString &error)
{
    const QJsonValue value = object.value(key);
    // An absent key is no error and leaves target at its default.
    if (value.isUndefined())
        return true;
    if (value.isString()) {
        target = value.toString();
        return true;
    }
    if (value.isDouble()) {
        // The number 5672 becomes "5672", the same as the quoted form.
        target = QString::number(value.toInteger());
        return true;
    }
    error = u"broker.%1 must be a text"_s.arg(key);
    return false;
}

} // namespace

QJsonObject BrokerSettings::toJson() const
{
    return QJsonObject {
        { u"user"_s, user },
        { u"password"_s, password },
        { u"vhost"_s, vhost },
        { u"host"_s, host },
        { u"port"_s, port },
    };
}

bool PairingCode::fromJson(const QJsonObject &json, PairingCode &code, QString &error)
{
    // Starts from a fresh value, so nothing of an earlier code remains in the caller's object.
    code = PairingCode {};
    code.code = json.value(u"code"_s).toString();
    if (code.code.isEmpty()) {
        error = u"code must be a non-empty text"_s;
        return false;
    }
    // Optional: without it secondsLeft keeps its default.
    if (json.contains(u"seconds_left"_s)) {
        const QJsonValue seconds = json.value(u"seconds_left"_s);
        if (!seconds.isDouble() || seconds.toDouble() < 0) {
            error = u"seconds_left of code %1 must be a number of seconds"_s.arg(code.code);
            return false;
        }
        code.secondsLeft = seconds.toInt();
    }
    if (!json.value(u"payload"_s).isObject()) {
        error = u"payload of code %1 must be an object"_s.arg(code.code);
        return false;
    }
    code.payload = json.value(u"payload"_s).toObject();
    return true;
}

bool SimSeed::fromJson(const QJsonObject &json, SimSeed &seed, QString &error)
{
    seed = SimSeed {};
    if (json.contains(u"broker"_s)) {
        if (!json.value(u"broker"_s).isObject()) {
            error = u"broker must be an object"_s;
            return false;
        }
        const QJsonObject broker = json.value(u"broker"_s).toObject();
        if (!readText(broker, u"host"_s, seed.broker.host, error)
            || !readText(broker, u"port"_s, seed.broker.port, error)
            || !readText(broker, u"vhost"_s, seed.broker.vhost, error)
            || !readText(broker, u"user"_s, seed.broker.user, error)
            || !readText(broker, u"password"_s, seed.broker.password, error))
            return false;
    }
    // Both objects are optional and are handled alike through a pointer to the member.
    for (const auto &[key, field] :
        { std::pair { u"appConfigExample"_s, &SimSeed::appConfigExample },
            std::pair { u"boardConfig"_s, &SimSeed::boardConfig } }) {
        if (!json.contains(key))
            continue;
        if (!json.value(key).isObject()) {
            error = u"%1 must be an object"_s.arg(key);
            return false;
        }
        seed.*field = json.value(key).toObject();
    }
    // Checked up front because toArray() gives an empty array for a wrong type, which would hide
    // the mistake below.
    for (const QString &list : { u"payloads"_s, u"configs"_s }) {
        if (json.contains(list) && !json.value(list).isArray()) {
            error = u"%1 must be an array"_s.arg(list);
            return false;
        }
    }
    const QJsonArray payloads = json.value(u"payloads"_s).toArray();
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        PairingCode code;
        // An entry that is no object becomes an empty one and fails on its missing code:
        // "payloads[0]: code must be a non-empty text".
        if (!PairingCode::fromJson(payloads.at(i).toObject(), code, error)) {
            error = u"payloads[%1]: %2"_s.arg(i).arg(error);
            return false;
        }
        seed.payloads.append(code);
    }
    const QJsonArray configs = json.value(u"configs"_s).toArray();
    for (qsizetype i = 0; i < configs.size(); ++i) {
        const QJsonObject entry = configs.at(i).toObject();
        SeedConfig config { entry.value(u"terminal_id"_s).toString(),
            entry.value(u"key"_s).toString(), entry.value(u"data"_s).toObject() };
        // data is tested on the raw entry, since toObject() has already turned a wrong type into
        // an empty object; an empty object itself is accepted.
        if (config.terminalId.isEmpty() || config.key.isEmpty()
            || !entry.value(u"data"_s).isObject()) {
            error = u"configs[%1] needs terminal_id, key and an object data"_s.arg(i);
            return false;
        }
        seed.configs.append(config);
    }
    return true;
}

QJsonValue SimSeed::withBaseUrl(const QJsonValue &value, const QString &baseUrl)
{
    // The placeholder is replaced wherever it occurs in a text, also in the middle; object keys
    // are left alone.
    if (value.isString())
        return QString(value.toString()).replace("${SIM_BASE_URL}"_L1, baseUrl);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = withBaseUrl(array.at(i), baseUrl);
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto entry = object.begin(); entry != object.end(); ++entry)
            entry.value() = withBaseUrl(entry.value(), baseUrl);
        return object;
    }
    // Numbers, booleans and null pass unchanged.
    return value;
}

bool SimSeed::load(const QString &path, const QString &baseUrl, SimSeed &seed, QString &error)
{
    seed = SimSeed {};
    // Running without a seed is allowed and gives the defaults.
    if (path.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"seed file %1 cannot be read: %2"_s.arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = u"seed file %1 is not a JSON object: %2"_s.arg(path, parseError.errorString());
        return false;
    }
    // The base URL goes in first, so the payloads and configs stored in the seed already hold the
    // final addresses.
    if (!fromJson(withBaseUrl(document.object(), baseUrl).toObject(), seed, error)) {
        error = u"seed file %1: %2"_s.arg(path, error);
        return false;
    }
    return true;
}
