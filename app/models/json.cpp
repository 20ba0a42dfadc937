/*
 * Parses JSON text under a nesting limit and turns the parser's byte offset into a line and
 * column, so that a syntax error can be found in the text.
 */
#include "json.h"

#include "document_error.h"

#include <algorithm>

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; skipping them makes a two-byte letter count as
// one column.
bool continuesACharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where the byte at `position` (from 1) of UTF-8 text stands.
JsonSyntaxError syntaxErrorAt(std::string_view text, std::size_t position, const char *detail)
{
    const std::string_view before = text.substr(0, std::min(position, text.size() + 1) - 1);
    int line = 1;
    int column = 1;
    for (const char byte : before) {
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if (!continuesACharacter(byte)) {
            ++column;
        }
    }
    return JsonSyntaxError(line, column, QString::fromUtf8(detail));
}

} // namespace

JsonSyntaxError::JsonSyntaxError(int line, int column, const QString &detail)
    : DocumentError({},
          QStringLiteral("invalid JSON at line %1, column %2: %3").arg(line).arg(column).arg(detail))
    , m_line(line)
    , m_column(column)
{ }

Json parseJsonDocument(std::string_view text)
{
    try {
        return Json::parse(text, [](int depth, Json::parse_event_t, Json &) {
            if (depth > maxJsonDepth)
                throw DocumentError(
                    {}, QStringLiteral("nested deeper than %1 levels").arg(maxJsonDepth));
            return true;
        });
    } catch (const Json::parse_error &error) {
        // Position 0 is raised to 1 because syntaxErrorAt subtracts one from an unsigned value.
        throw syntaxErrorAt(text, std::max<std::size_t>(error.byte, 1), error.what());
    } catch (const Json::exception &error) {
        // Numbers too large for a double (out_of_range).
        throw DocumentError(
            {}, QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}
