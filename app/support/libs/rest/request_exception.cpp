/*
 * Turns a server's error answer into a RequestException. The text for the user and the key are
 * picked from the body separately, so either can come from a fallback while the other does not.
 * Both exception types build their what() text once, on construction, because what() hands out a
 * pointer into it.
 */
#include "request_exception.h"

#include "credential_mask.h"
#include "models/document_error.h"
#include "support/libs/logger/log_fields.h"

using namespace Qt::StringLiterals;

// m_what is declared after the fields toString() reads, so they are already filled when it is
// built; moving it up in the class would break that.
RequestException::RequestException(
    HttpResponse response, QString displayText, std::optional<QString> key)
    : m_response(std::move(response))
    , m_displayText(std::move(displayText))
    , m_key(std::move(key))
    , m_what(toString().toStdString())
{ }

QString RequestException::toString() const
{
    return logLine(
        u"RequestException"_s, LogFields().add("displayText", m_displayText).add("key", m_key));
}

ApiUnknownError::ApiUnknownError(QString message)
    : m_message(std::move(message))
    , m_what(toString().toStdString())
{ }

QString ApiUnknownError::toString() const
{
    return u"Unknown error: "_s + m_message;
}

namespace {

// Blank text counts as absent, which lets the caller fall through: with "error" blank and "detail"
// as "Closed", the user sees "Closed".
std::optional<QString> filledText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    const QString text = toQString(it->get_ref<const std::string &>());
    return text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
}

// A text body that holds JSON is read as that JSON.
Json decodedBody(const Json &body)
{
    if (!body.is_string())
        return body;
    try {
        return parseJsonDocument(body.get_ref<const std::string &>());
    } catch (const DocumentError &) {
        return body;
    }
}

} // namespace

RequestException RequestExceptionMapper::instanceException(const HttpResponse &response) const
{
    const Json body = decodedBody(response.body);
    QString displayText = u"Что-то пошло не так"_s;
    std::optional<QString> key;
    if (body.is_object()) {
        if (const auto error = filledText(body, "error"))
            displayText = *error;
        else if (const auto detail = filledText(body, "detail"))
            displayText = *detail;
    }
    if (body.is_object() && body.contains("error_code")) {
        const Json &code = body.at("error_code");
        key = code.is_string() ? toQString(code.get_ref<const std::string &>())
                               : CredentialMask::bodyText(code);
    } else if (!body.is_null()) {
        // Without an error code the masked body serves as the key; a null body leaves it unset.
        key = CredentialMask::bodyText(body);
    }
    return RequestException(response, displayText, key);
}
