#pragma once

#include "log_printer.h"

#include <ctime>

// Prints one line per event:
//   2026-12-15 08:30:01.123456 [I] message  ERROR: error text
// The local time carries microseconds; when they end in three zeros only the
// milliseconds are printed. The error part appears only when one is attached.
class SupportPrinter : public LogPrinter
{
public:
    QStringList log(const LogEvent &event) override;

    // The single line for an event; the list form above wraps it.
    QString formatLine(const LogEvent &event);

    // The time stamp part of a line.
    QString formatTime(std::chrono::system_clock::time_point time);

private:
    // Local date and time down to the second, cached because consecutive
    // events almost always fall into the same second.
    std::time_t m_cachedSecond = -1;
    QString m_cachedSecondText;
};
