#pragma once

#include "models/json.h"

#include <QString>

// Reports errors to the error-tracking server. Reporting never blocks and
// never fails its caller; without a project address it does nothing.
class ErrorTracking
{
public:
    virtual ~ErrorTracking() = default;

    // One error: its type name, its text and, when known, where it happened.
    virtual void captureException(
        const QString &type, const QString &message, const QString &stackTrace = {})
        = 0;

    // A complete event (the failure report of a request, say); the client
    // adds what every event carries.
    virtual void captureEvent(Json event) = 0;
};

// Reports through the registered ErrorTracking, if there is one.
void reportError(const QString &type, const QString &message, const QString &stackTrace = {});
void reportEvent(Json event);
