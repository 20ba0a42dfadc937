#pragma once

#include "models/document_error.h"
#include "support/libs/rest/http_types.h"

// The answer's body read as a record; an answer that does not match the
// record fails the call as an answer that could not be decoded.
template<class T> T decodeAnswer(const HttpResponse &response)
{
    try {
        return T::fromJson(response.body);
    } catch (const DocumentError &error) {
        throw HttpError(HttpError::Kind::Decoding, response.request,
            QStringLiteral("unexpected answer: %1").arg(QString::fromUtf8(error.what())));
    }
}
