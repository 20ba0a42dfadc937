/*
 * Receives error reports in the Sentry envelope format and keeps them in m_envelopes as JSON. A
 * request passes its checks in a fixed order: client key, project, content encoding, then the
 * structure of the envelope. It is stored only after all of them, so a refused request leaves no
 * entry. parseEnvelope() walks through the body with a single position, which readLine() and the
 * item payloads move forward.
 */
#include "event_service.h"

#include "random_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The client key from "X-Sentry-Auth: Sentry sentry_version=7, sentry_key=…"
// or, as clients may also send it, from the query.
QString clientKey(const SimRequest &request)
{
    QString auth = QString::fromLatin1(request.header("x-sentry-auth")).trimmed();
    if (auth.startsWith("Sentry "_L1, Qt::CaseInsensitive)) {
        // 7 is the length of "Sentry " and 11 below that of "sentry_key=". A header without that
        // field falls through to the query.
        auth = auth.mid(7);
        for (const QString &part : auth.split(u',')) {
            const QString field = part.trimmed();
            if (field.startsWith("sentry_key="_L1))
                return field.mid(11).trimmed();
        }
    }
    return request.queryValue(u"sentry_key"_s);
}

// Takes the line at position without its newline and moves position behind it. With "ab\ncd" it
// yields ab and moves to 3, then cd and moves to 6, one past the size of 5, so the end has to be
// tested with < or >=, not with equality.
bool readLine(const QByteArray &body, qsizetype &position, QByteArray &line)
{
    if (position >= body.size())
        return false;
    qsizetype end = body.indexOf('\n', position);
    if (end < 0)
        end = body.size();
    line = body.mid(position, end - position);
    position = end + 1;
    return true;
}

bool parseObject(const QByteArray &line, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    object = document.object();
    // An array parses without an error too, so isObject() is needed as well.
    return error.error == QJsonParseError::NoError && document.isObject();
}

// Splits an envelope; returns what is wrong, or empty.
QString parseEnvelope(const QByteArray &body, QJsonObject &header, QJsonArray &items)
{
    qsizetype position = 0;
    QByteArray line;
    if (!readLine(body, position, line) || !parseObject(line, header))
        return u"the envelope header is not a JSON object"_s;
    while (position < body.size()) {
        if (!readLine(body, position, line))
            break;
        if (line.trimmed().isEmpty())
            continue;
        QJsonObject itemHeader;
        if (!parseObject(line, itemHeader))
            return u"item header %1 is not a JSON object"_s.arg(items.size());
        QByteArray payload;
        const QJsonValue length = itemHeader.value(u"length"_s);
        // A length counts the bytes of the payload, which may then contain newlines: a length of 4
        // takes "a\nbc" whole. Without a length the payload ends at the next newline.
        if (length.isDouble()) {
            const qsizetype size = qsizetype(length.toInteger());
            if (size < 0 || position + size > body.size())
                return u"item %1 is shorter than its length"_s.arg(items.size());
            payload = body.mid(position, size);
            position += size;
            if (position < body.size() && body.at(position) == '\n')
                ++position;
        } else {
            readLine(body, position, payload);
        }
        items.append(QJsonObject {
            { u"header"_s, itemHeader },
            { u"payload"_s, QString::fromUtf8(payload) },
        });
    }
    return {};
}

// The event id of the envelope header, else of the first item that has one.
QString eventId(const QJsonObject &header, const QJsonArray &items)
{
    if (const QString id = header.value(u"event_id"_s).toString(); !id.isEmpty())
        return id;
    for (const QJsonValue &item : items) {
        QJsonObject payload;
        if (parseObject(item.toObject().value(u"payload"_s).toString().toUtf8(), payload)) {
            if (const QString id = payload.value(u"event_id"_s).toString(); !id.isEmpty())
                return id;
        }
    }
    // No id was found, so one is made up and the answer still carries an id.
    return randomHexId();
}

} // namespace

EventService::EventService(const SimSettings &settings)
    : m_settings(settings)
{ }

void EventService::addRoutes(Router &router)
{
    router.add("POST", u"/api/{projectId}/envelope"_s, Router::Access::Open,
        [this](const SimRequest &request, const QStringList &arguments) {
            return envelope(request, arguments.at(0));
        });
}

SimResponse EventService::envelope(const SimRequest &request, const QString &projectId)
{
    static const QRegularExpression keyForm(u"^[0-9a-fA-F]{32}$"_s);
    const QString key = clientKey(request);
    if (!keyForm.match(key).hasMatch())
        return SimResponse::detail(401, u"missing or malformed client key"_s);
    // Without a configured DSN, any key of 32 hex digits is accepted for any project.
    if (!m_settings.errorTrackingDsn.isEmpty()) {
        const QUrl dsn(m_settings.errorTrackingDsn);
        if (key != dsn.userName())
            return SimResponse::detail(401, u"unknown client key"_s);
        // The project id is the last non-empty part of the DSN's path: 7 for both /7 and /base/7/.
        if (projectId != dsn.path().section(u'/', -1, -1, QString::SectionSkipEmpty))
            return SimResponse::detail(
                403, u"the key does not belong to project %1"_s.arg(projectId));
    }
    const QByteArray encoding = request.header("content-encoding");
    // The body is parsed as it arrived and nothing here unpacks it, so an encoded one has to be
    // refused.
    if (!encoding.isEmpty() && encoding != "identity")
        return SimResponse::detail(
            415, u"content encoding %1 is not supported"_s.arg(QString::fromLatin1(encoding)));

    QJsonObject header;
    QJsonArray items;
    if (const QString problem = parseEnvelope(request.body, header, items); !problem.isEmpty())
        return SimResponse::detail(400, problem);
    const QString id = eventId(header, items);
    m_envelopes.append(QJsonObject {
        { u"projectId"_s, projectId },
        { u"key"_s, key },
        { u"header"_s, header },
        { u"items"_s, items },
    });
    return SimResponse::json(200, QJsonObject { { u"id"_s, id } });
}
