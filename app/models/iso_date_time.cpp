/*
 * Parses ISO 8601 text with one pattern, then checks the date, the time and the zone in turn,
 * since the pattern limits digits and not ranges. Formatting goes the other way.
 */
#include "iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<QDateTime> IsoDateTime::parse(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time and 8 to 11 the zone. The zone sits inside the
    // optional time part, so "2026-12-15Z" does not match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))" // date
                       R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time
                       R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)")); // zone

    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // An unmatched group reads as 0, which turns a date alone into midnight.
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;

    int milliseconds = 0;
    // Pads or cuts to three digits: ".25" gives 250 and ".1239" gives 123.
    if (const QStringView fraction = match.capturedView(7); !fraction.isEmpty())
        milliseconds = fraction.left(3).toString().leftJustified(3, u'0').toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!time.isValid())
        return std::nullopt;

    if (match.capturedView(8).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        return local.isValid() ? std::optional(local) : std::nullopt;
    }

    int offsetSeconds = 0;
    if (!match.capturedView(9).isEmpty()) {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        offsetSeconds = (number(10) * 60 + number(11)) * 60;
        if (match.capturedView(9) == u"-")
            offsetSeconds = -offsetSeconds;
    }
    // Local time minus offset is UTC: 08:30+03:00 becomes 05:30.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString IsoDateTime::format(const QDateTime &dateTime)
{
    const QString text = dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return dateTime.timeSpec() == Qt::LocalTime
        ? text
        : dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}
