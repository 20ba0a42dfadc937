#pragma once

#include "support/libs/rest/http_types.h"

// Reports one failed HTTP call to error tracking: an answer with an error
// status becomes an event with the request, the response and tags; a call
// without an answer is reported as the error itself. Credentials are masked
// before anything leaves the process.
class FailedRequestInterceptor
{
public:
    static constexpr qsizetype maxBodySize = 4000;

    void onError(const HttpError &error) const;

    // The event reported for an error answer.
    static Json eventFor(const HttpError &error);
};
