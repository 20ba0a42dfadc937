/*
 * Accepts log pushes on one POST route and keeps their streams in memory. push() checks
 * credentials, tenant, encoding, content type, JSON and the form of each stream in that order, and
 * answers with the first failure. It stores only after all of these passed, so a refused push
 * changes neither the streams nor the counters. The route is open to the router because push()
 * checks Basic auth itself through hasValidCredentials().
 */
#include "log_service.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

bool isDigits(const QString &text)
{
    // Without this test an empty text would pass the loop below and count as a timestamp.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Empty when the stream has the pushed form, otherwise what is wrong.
QString checkStream(const QJsonValue &value, qsizetype index)
{
    const QString where = u"streams[%1]"_s.arg(index);
    // toObject() yields an empty object for other types, so the lookups can run ahead of the type
    // test.
    const QJsonObject stream = value.toObject();
    if (!value.isObject() || !stream.value(u"stream"_s).isObject())
        return where + u".stream must be an object of labels"_s;
    const QJsonObject labels = stream.value(u"stream"_s).toObject();
    for (auto label = labels.begin(); label != labels.end(); ++label) {
        if (!label.value().isString())
            return where + u".stream.%1 must be a text"_s.arg(label.key());
    }
    if (!stream.value(u"values"_s).isArray())
        return where + u".values must be an array"_s;
    const QJsonArray values = stream.value(u"values"_s).toArray();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QJsonArray entry = values.at(i).toArray();
        // A timestamp must be a JSON text: toString() of a number is empty, so 1700 is refused and
        // "1700" passes. A third element is optional but must be an object.
        if (!values.at(i).isArray() || entry.size() < 2 || entry.size() > 3
            || !isDigits(entry.at(0).toString()) || !entry.at(1).isString()
            || (entry.size() == 3 && !entry.at(2).isObject()))
            return where + u".values[%1] must be [\"<nanoseconds>\", \"<line>\"]"_s.arg(i);
    }
    return {};
}

} // namespace

LogService::LogService(const SimSettings &settings)
    : m_settings(settings)
{ }

void LogService::addRoutes(Router &router)
{
    // The handler captures this, so the service has to stay in place for as long as the router can
    // call it.
    router.add("POST", u"/loki/api/v1/push"_s, Router::Access::Open,
        [this](const SimRequest &request, const QStringList &) { return push(request); });
}

void LogService::reset()
{
    m_streams = {};
    m_pushes = 0;
    m_lines = 0;
}

SimResponse LogService::push(const SimRequest &request)
{
    if (!hasValidCredentials(request))
        return SimResponse::detail(401, u"invalid credentials"_s)
            .withHeader("WWW-Authenticate", "Basic realm=\"logs\"");
    const QByteArray tenant = request.header("x-scope-orgid");
    if (tenant.isEmpty())
        return SimResponse::detail(401, u"no org id"_s);
    if (QString::fromUtf8(tenant) != m_settings.logTenant)
        return SimResponse::detail(401, u"unknown tenant %1"_s.arg(QString::fromUtf8(tenant)));
    const QByteArray encoding = request.header("content-encoding");
    // The body is parsed as it arrived, so a compressed one is turned away before the JSON parser
    // sees it.
    if (!encoding.isEmpty() && encoding != "identity")
        return SimResponse::detail(
            415, u"content encoding %1 is not supported"_s.arg(QString::fromLatin1(encoding)));
    // Only the start is compared, which lets "application/json; charset=utf-8" through.
    if (!request.header("content-type").startsWith("application/json"))
        return SimResponse::detail(415, u"only application/json pushes are taken"_s);

    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    const QJsonValue streams = document.object().value(u"streams"_s);
    if (!document.isObject() || !streams.isArray())
        return SimResponse::detail(400, u"streams must be an array"_s);
    const QJsonArray pushed = streams.toArray();
    // All streams are checked before the first is stored. Storing in this loop would keep half a
    // push when a later stream is bad.
    for (qsizetype i = 0; i < pushed.size(); ++i) {
        if (const QString problem = checkStream(pushed.at(i), i); !problem.isEmpty())
            return SimResponse::detail(400, problem);
    }

    for (const QJsonValue &stream : pushed) {
        m_streams.append(stream);
        // Two streams with 3 and 2 entries add 5 lines but one push. An empty streams array adds
        // no lines and still counts as a push.
        m_lines += int(stream.toObject().value(u"values"_s).toArray().size());
    }
    ++m_pushes;
    return SimResponse::noContent();
}

bool LogService::hasValidCredentials(const SimRequest &request) const
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Basic "))
        return false;
    // The 6 skips "Basic " with its space. The abort option makes stray characters fail the
    // decoding, where the default would skip them.
    const auto decoded = QByteArray::fromBase64Encoding(
        authorization.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QString credentials = QString::fromUtf8(*decoded);
    // Splits at the first colon, so a password may contain more: "ann:a:b" gives the user "ann"
    // and the password "a:b". Without a colon the result is -1 and the login fails.
    const qsizetype colon = credentials.indexOf(u':');
    return colon >= 0 && credentials.left(colon) == m_settings.logPushUser
        && credentials.mid(colon + 1) == m_settings.logPushPassword;
}
