/*
 * Parses JSON text and turns both syntax errors and excessive nesting into a DocumentError with an
 * empty path.
 */
#include "json.h"

#include "document_error.h"

Json parseJsonDocument(std::string_view text)
{
    try {
        return Json::parse(text, [](int depth, Json::parse_event_t, Json &) {
            // The check runs during parsing, so a document that is too deep stops before it is
            // fully built.
            if (depth > maxJsonDepth)
                throw DocumentError(
                    {}, QStringLiteral("nested deeper than %1 levels").arg(maxJsonDepth));
            return true;
        });
    } catch (const Json::exception &error) {
        // Syntax errors, and numbers too large for a double (out_of_range).
        throw DocumentError(
            {}, QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}
