#pragma once

#include "http_types.h"

// The body of an answer as JSON: null when empty, parsed when it is JSON, a
// JSON string otherwise. A body that claims to be JSON but is not throws an
// HttpError of kind Decoding when `mustDecode` (a successful answer: its data
// cannot be used); otherwise it is kept as text.
Json decodeAnswerBody(const QByteArray &raw, const QByteArray &contentType, bool mustDecode,
    const HttpRequest &request);
