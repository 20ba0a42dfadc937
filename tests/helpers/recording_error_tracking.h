/*
 * Appends reported exceptions and events to public lists in call order, for a test to read back.
 */
#pragma once

#include "support/libs/debug/error_tracking.h"

#include <QStringList>

// Error tracking that only remembers what it was given.
class RecordingErrorTracking : public ErrorTracking
{
public:
    void captureException(const QString &type, const QString &message, const QString &) override
    {
        // The sum binds before <<, so "Io" and "lost" make one entry, "Io: lost"; the third
        // argument is dropped.
        exceptions << type + QStringLiteral(": ") + message;
    }
    void captureEvent(Json event) override { events.push_back(std::move(event)); }

    QStringList exceptions;
    std::vector<Json> events;
};
