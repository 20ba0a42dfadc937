/*
 * Turns JSON descriptions of faults into a queue of rules and hands them out to matching requests.
 * add builds the fault in a local and appends it only after the last check, so a refused
 * description leaves the queue as it was. take walks the same list from the front, copies the
 * first match and uses up one of its count. toJson joins the JSON as it was received with the
 * count that is left.
 */
#include "fault_injector.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble();
}

} // namespace

QString FaultInjector::add(const QJsonObject &json)
{
    Fault fault;
    fault.source = json;

    const QJsonValue path = json.value(u"path"_s);
    if (!path.isString() || path.toString().isEmpty())
        return u"path must be a regular expression"_s;
    fault.path.setPattern(path.toString());
    if (!fault.path.isValid())
        return u"path is not a valid regular expression: %1"_s.arg(fault.path.errorString());

    if (json.contains(u"method"_s)) {
        if (!json.value(u"method"_s).isString())
            return u"method must be a text"_s;
        // take compares methods exactly, so "post" is stored as "POST".
        fault.method = json.value(u"method"_s).toString().toUpper().toLatin1();
    }
    if (json.contains(u"status"_s)) {
        const QJsonValue status = json.value(u"status"_s);
        // toInt gives 0 for a number that does not fit an int, so such a status fails the lower
        // bound.
        if (!isWholeNumber(status) || status.toInt() < 100 || status.toInt() > 599)
            return u"status must be an HTTP status from 100 to 599"_s;
        fault.status = status.toInt();
    }
    if (json.contains(u"body"_s)) {
        if (!json.value(u"body"_s).isString())
            return u"body must be a text (it is sent as it is)"_s;
        // An empty text still sets the optional, so {"path": "/a", "body": ""} is a fault of its
        // own and not a missing body.
        fault.body = json.value(u"body"_s).toString().toUtf8();
    }
    if (json.contains(u"contentType"_s)) {
        if (!json.value(u"contentType"_s).isString())
            return u"contentType must be a text"_s;
        fault.contentType = json.value(u"contentType"_s).toString().toLatin1();
    }
    if (json.contains(u"location"_s)) {
        if (!json.value(u"location"_s).isString())
            return u"location must be a text"_s;
        fault.location = json.value(u"location"_s).toString().toLatin1();
    }
    if (json.contains(u"delayMs"_s)) {
        const QJsonValue delay = json.value(u"delayMs"_s);
        if (!isWholeNumber(delay) || delay.toInt() < 0)
            return u"delayMs must be a whole number of milliseconds"_s;
        fault.delayMs = delay.toInt();
    }
    if (json.contains(u"count"_s)) {
        const QJsonValue count = json.value(u"count"_s);
        if (!isWholeNumber(count) || count.toInt() < 1)
            return u"count must be a whole number from 1"_s;
        fault.remaining = count.toInt();
    }
    if (json.contains(u"closeConnection"_s)) {
        if (!json.value(u"closeConnection"_s).isBool())
            return u"closeConnection must be true or false"_s;
        fault.closeConnection = json.value(u"closeConnection"_s).toBool();
    }
    if (json.contains(u"stallAfterBytes"_s)) {
        const QJsonValue bytes = json.value(u"stallAfterBytes"_s);
        if (!isWholeNumber(bytes) || bytes.toDouble() < 0)
            return u"stallAfterBytes must be a whole number of bytes"_s;
        fault.stallAfterBytes = qint64(bytes.toDouble());
    }
    if (json.contains(u"trickleMs"_s)) {
        const QJsonValue interval = json.value(u"trickleMs"_s);
        if (!isWholeNumber(interval) || interval.toDouble() < 1 || interval.toDouble() > 600000)
            return u"trickleMs must be a whole number of milliseconds from 1 to 600000"_s;
        fault.trickleMs = interval.toInt();
    }
    if (json.contains(u"endless"_s)) {
        if (!json.value(u"endless"_s).isBool())
            return u"endless must be true or false"_s;
        fault.endless = json.value(u"endless"_s).toBool();
    }
    // Without this check a fault could use up requests and change nothing: path with only
    // contentType or location is refused, and so is "delayMs": 0, while "delayMs": 200 passes.
    if (fault.delaysOnly() && fault.delayMs == 0)
        return u"a fault needs one of status, body, delayMs, closeConnection, stallAfterBytes, "
               "trickleMs or endless"_s;

    m_faults.append(fault);
    return {};
}

std::optional<FaultInjector::Fault> FaultInjector::take(const SimRequest &request)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &fault = m_faults[i];
        if (!fault.method.isEmpty() && fault.method != request.method)
            continue;
        // The pattern may match anywhere in the path: "/media" also hits "/x/media/y" unless it is
        // anchored with ^ and $.
        if (!fault.path.match(request.path).hasMatch())
            continue;
        // Copied before the count drops, because removeAt ends the life of the element that fault
        // refers to. With a count of 2 the copy says 2 and the queue keeps 1.
        Fault taken = fault;
        if (--fault.remaining == 0)
            m_faults.removeAt(i);
        ++m_applied;
        return taken;
    }
    return std::nullopt;
}

void FaultInjector::reset()
{
    m_faults.clear();
    m_applied = 0;
}

QJsonArray FaultInjector::toJson() const
{
    QJsonArray result;
    for (const Fault &fault : m_faults) {
        QJsonObject entry = fault.source;
        // The source keeps the count as sent: after one use of a fault with "count": 3 the entry
        // shows count 3 and remaining 2.
        entry.insert(u"remaining"_s, fault.remaining);
        result.append(entry);
    }
    return result;
}
