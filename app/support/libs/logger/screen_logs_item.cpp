/*
 * Takes a printed log line apart for the viewer. fromText() cuts off time and level; a message
 * starting with "Request <=" or "Request =>" in a text that mentions data goes on to
 * readRequest(), which takes the bracketed parts off the front one after another. The helpers
 * throw when a bracket is missing; fromText() catches that, logs it and still returns the item.
 * Headers and body are then tried as JSON, with the raw text kept beside the result.
 */
#include "screen_logs_item.h"

#include "tagged_logger.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The level letter stands right after "yyyy-MM-dd HH:mm:ss.ffffff [".
constexpr int levelPosition = 28;

const QRegularExpression &entryPattern()
{
    // Group 1 is the date and time, group 2 the level letter, group 3 the message. The dot matches
    // line feeds as well, so a message of several lines is captured whole.
    static const QRegularExpression pattern(
        u"^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}(?:\\.\\d+)?)(?: \\[([A-Z])\\])?\\s*(.*)$"_s,
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// The text between the first "[" and the first "]" (or the last one).
QString bracketed(const QString &text, bool toLast = false)
{
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = toLast ? text.lastIndexOf(u']') : text.indexOf(u']');
    if (open < 0 || close < open)
        throw std::runtime_error("no bracketed value");
    return text.mid(open + 1, close - open - 1);
}

// What follows the first "]", trimmed.
QString afterFirstValue(const QString &text)
{
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        throw std::runtime_error("no closing bracket");
    return text.mid(close + 1).trimmed();
}

// An error line's name/value pairs in the order url, code, headers, data.
QString rebuildFromPairs(QString text)
{
    QList<std::pair<QString, QString>> pairs;
    while (true) {
        const qsizetype open = text.indexOf(u'[');
        const qsizetype close = text.indexOf(u']', open + 1);
        if (open < 0 || close < 0)
            break;
        QString name = text.left(open).trimmed();
        const QString value = text.mid(open, close - open + 1);
        // The address has no name in front of its bracket, so it is recognised by its content.
        if (name.isEmpty() && value.contains(u"http"_s))
            name = u"url"_s;
        pairs.append({ name, value });
        text = text.mid(close + 1);
    }
    const auto valueOf = [&pairs](const QString &name) -> std::optional<QString> {
        for (const auto &[key, value] : pairs)
            if (key == name)
                return value;
        return std::nullopt;
    };
    // The address comes first and unnamed, as readRequest() expects: "headers[a: b] [GET http…]
    // code[404] data[{}]" becomes "[GET http…] code[404] headers[a: b] data[{}]".
    QStringList parts;
    if (const auto url = valueOf(u"url"_s))
        parts << *url;
    for (const QString &name : { u"code"_s, u"headers"_s, u"data"_s })
        if (const auto value = valueOf(name))
            parts << name + *value;
    return parts.join(u' ');
}

void readRequest(ScreenLogsItem &item)
{
    const QString &text = item.displayText;
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.indexOf(u']');
    if (open < 3 || close < open)
        throw std::runtime_error("no method and address");
    // Starts three characters early to keep the arrow: "Request <= [GET http…]" gives "<= GET
    // http…".
    item.url = text.mid(open - 3, close - open + 3).remove(u'[');

    QString rest = afterFirstValue(text);
    if (rest.startsWith(u"ERROR "_s)) {
        // A "headers" before the first bracket marks the order used by the request log's error
        // lines, which the reads below could not follow.
        const qsizetype headers = rest.indexOf(u"headers"_s);
        if (headers >= 0 && headers < rest.indexOf(u'['))
            rest = rebuildFromPairs(rest.mid(headers));
        else
            rest = rest.mid(rest.indexOf(u'['));
    }
    // mid(3) drops the arrow and its space. An address repeated at the front has to go, or the
    // startsWith() tests below would all fail.
    const QString repeated = u'[' + item.url.mid(3) + u']';
    if (rest.startsWith(repeated))
        rest = rest.mid(repeated.size()).trimmed();
    if (rest.startsWith(u"code["_s)) {
        item.code = bracketed(rest);
        rest = afterFirstValue(rest);
    }
    if (rest.startsWith(u"headers["_s)) {
        item.headers = bracketed(rest);
        rest = afterFirstValue(rest);
    }
    // A body may hold "]" itself, as in [1, 2], so it runs to the last one.
    if (rest.startsWith(u"data["_s))
        item.data = bracketed(rest, true);
}

} // namespace

ScreenLogsItem ScreenLogsItem::fromText(const QString &text)
{
    ScreenLogsItem item;
    item.rawText = text;
    item.logLevel = text.size() > levelPosition ? text.at(levelPosition) : u'E';
    const QRegularExpressionMatch match = entryPattern().match(text);
    if (match.hasMatch()) {
        item.dateText = match.captured(1).mid(11, 8);
        item.displayText = match.captured(3);
    } else {
        item.displayText = text;
    }
    const bool request = item.displayText.startsWith(u"Request <="_s)
        || item.displayText.startsWith(u"Request =>"_s);
    if (!request || !text.contains(u"data"_s))
        return item;

    // Set before reading: if readRequest() throws, the entry stays a request with the fields
    // filled so far.
    item.kind = Kind::Request;
    try {
        readRequest(item);
    } catch (const std::exception &error) {
        TaggedLogger::error(u"ScreenLogs"_s,
            u"request entry not read: "_s + QString::fromUtf8(error.what()) + u" ["_s
                + item.displayText.left(200) + u']');
    }
    if (!item.data.isEmpty())
        item.dataJson = decodeLenient(item.data);
    if (item.headers)
        item.headersJson = decodeLenient(*item.headers);
    return item;
}

ScreenLogsItem ScreenLogsItem::title(const QString &text)
{
    ScreenLogsItem item;
    item.kind = Kind::Title;
    item.rawText = text;
    item.displayText = text;
    item.logLevel = u'I';
    return item;
}

bool ScreenLogsItem::hasError() const
{
    bool number = false;
    const int status = code ? code->toInt(&number) : 0;
    return number && status >= 400 && status <= 599;
}

QColor ScreenLogsItem::color() const
{
    if (logLevel == u'E')
        return Qt::red;
    if (logLevel == u'W')
        return Qt::yellow;
    return Qt::white;
}

std::optional<Json> ScreenLogsItem::decodeLenient(const QString &text)
{
    QString plain = text;
    plain.replace(QChar(0x2028), u' ').replace(QChar(0x2029), u' ');
    const auto decode = [](const QString &candidate) -> std::optional<Json> {
        try {
            return parseJsonDocument(candidate.toStdString());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    if (auto json = decode(plain))
        return json;
    // Every value becomes a string: "{a: 1, b: x}" turns into {"a": "1", "b": "x"}. Proper JSON is
    // tried first, so its numbers keep their type.
    QString printedMap = plain;
    printedMap.replace(u"{"_s, u"{\""_s)
        .replace(u"}"_s, u"\"}"_s)
        .replace(u": "_s, u"\": \""_s)
        .replace(u", "_s, u"\", \""_s);
    return decode(printedMap);
}
