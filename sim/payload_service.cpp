/*
 * Answers lookups of pairing codes from a map in memory, behind bearer access, with a 404 for an
 * unknown code. reset() replaces the whole map through add(), so the last of several equal codes
 * wins.
 */
#include "payload_service.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

void PayloadService::addRoutes(Router &router)
{
    router.add("GET", u"/api/v1/payload/{code}"_s, Router::Access::Bearer,
        [this](
            const SimRequest &, const QStringList &arguments) { return payload(arguments.at(0)); });
}

void PayloadService::add(const PairingCode &code)
{
    m_codes.insert(code.code, code);
}

void PayloadService::reset(const QList<PairingCode> &codes)
{
    m_codes.clear();
    for (const PairingCode &code : codes)
        add(code);
}

SimResponse PayloadService::payload(const QString &code) const
{
    const auto found = m_codes.constFind(code);
    if (found == m_codes.cend())
        return SimResponse::detail(404, u"Payload not found"_s);
    // The seconds are sent as stored; nothing here counts them down.
    return SimResponse::json(200,
        QJsonObject {
            { u"seconds_left"_s, found->secondsLeft },
            { u"payload"_s, found->payload },
        });
}
