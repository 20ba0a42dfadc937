/*
 * Builds the line from time, level, message and, if there is one, the error text. formatTime()
 * converts to local time only when the second differs from the cached one; the fraction is added
 * on each call.
 */
#include "support_printer.h"

#include <QStringBuilder>

using namespace Qt::StringLiterals;

namespace {

// Writes `value` as `width` decimal digits, zero-padded, at `position`.
void writeDigits(QString &text, qsizetype position, int width, int value)
{
    // Filled from the right, so 7 in two digits gives "07"; digits beyond the width are dropped.
    for (qsizetype i = position + width - 1; i >= position; --i) {
        text[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

QStringList SupportPrinter::log(const LogEvent &event)
{
    return { formatLine(event) };
}

QString SupportPrinter::formatLine(const LogEvent &event)
{
    const QString time = formatTime(event.time);
    const QLatin1StringView level = logLevelPrefix(event.level);
    if (!event.error)
        return time % u' ' % level % u' ' % event.message;
    return time % u' ' % level % u' ' % event.message % "  ERROR: "_L1 % event.error->text();
}

QString SupportPrinter::formatTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto micros = (sinceEpoch - seconds).count();
    // The cast to seconds rounds towards zero: -1.25 s gives -1 and -250000, corrected here to -2
    // and 750000.
    if (micros < 0) { // times before 1970 round towards the earlier second
        seconds -= std::chrono::seconds(1);
        micros += 1000000;
    }

    const std::time_t second = seconds.count();
    if (second != m_cachedSecond) {
        // Both variants fill the caller's struct rather than a shared one; their arguments are in
        // opposite order.
        std::tm local {};
#ifdef Q_OS_WIN
        localtime_s(&local, &second);
#else
        localtime_r(&second, &local);
#endif
        // yyyy-MM-dd HH:mm:ss
        QString text(19, u'0');
        writeDigits(text, 0, 4, local.tm_year + 1900);
        text[4] = u'-';
        writeDigits(text, 5, 2, local.tm_mon + 1);
        text[7] = u'-';
        writeDigits(text, 8, 2, local.tm_mday);
        text[10] = u' ';
        writeDigits(text, 11, 2, local.tm_hour);
        text[13] = u':';
        writeDigits(text, 14, 2, local.tm_min);
        text[16] = u':';
        writeDigits(text, 17, 2, local.tm_sec);
        m_cachedSecond = second;
        m_cachedSecondText = text;
    }

    const bool millisecondsOnly = micros % 1000 == 0;
    // A copy, so the cached text keeps its 19 characters. A point and three digits make 23, six
    // digits 26: 123000 prints as .123, 123456 in full.
    QString result = m_cachedSecondText;
    result.resize(millisecondsOnly ? 23 : 26);
    result[19] = u'.';
    if (millisecondsOnly)
        writeDigits(result, 20, 3, int(micros / 1000));
    else
        writeDigits(result, 20, 6, int(micros));
    return result;
}
