/*
 * Turns the raw bytes of an answer into a Json value, choosing null, parsed JSON or plain text by
 * the content type and the first visible byte.
 */
#include "answer_body.h"

#include "models/document_error.h"

Json decodeAnswerBody(const QByteArray &raw, const QByteArray &contentType, bool mustDecode,
    const HttpRequest &request)
{
    if (raw.isEmpty())
        return nullptr;
    // Variants such as "application/problem+json" count as JSON too.
    const bool claimsJson = contentType.contains("json");
    const QByteArray trimmed = raw.trimmed();
    if (claimsJson || trimmed.startsWith('{') || trimmed.startsWith('[')) {
        try {
            return parseJsonDocument(std::string_view(raw.constData(), size_t(raw.size())));
        } catch (const DocumentError &error) {
            // Text that merely looks like JSON, such as "[draft] note", falls through and is kept
            // as a string.
            if (claimsJson && mustDecode)
                throw HttpError(HttpError::Kind::Decoding, request,
                    QStringLiteral("cannot decode the answer: %1")
                        .arg(QString::fromUtf8(error.what())));
        }
    }
    return toStdString(QString::fromUtf8(raw));
}
