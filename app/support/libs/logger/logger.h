#pragma once

#include "log_filter.h"
#include "log_output.h"
#include "log_printer.h"

#include <QObject>

#include <memory>
#include <vector>

// The one logger of the process: every event passes the filter, is formatted
// by the printer and handed to each output in list order.
//
// Events are meant to be made on the UI thread. An event made on another
// thread (a worker of a network library, say) is not dropped: it keeps its
// time stamp and is handed over to the logger's thread.
class Logger : public QObject
{
    Q_OBJECT

public:
    using Outputs = std::vector<std::shared_ptr<LogOutput>>;

    // A message longer than this is cut, and says how much was left out:
    // what comes from outside (a broker message, an answer) may be huge.
    static constexpr qsizetype maxMessageLength = 4096;

    Logger(std::shared_ptr<LogFilter> filter, Outputs outputs, std::shared_ptr<LogPrinter> printer);

    void log(LogLevel level, const QString &message, std::optional<LoggedError> error = {});
    void log(LogEvent event);

    const Outputs &outputs() const { return m_outputs; }

private:
    void dispatch(const LogEvent &event);

    std::shared_ptr<LogFilter> m_filter;
    Outputs m_outputs;
    std::shared_ptr<LogPrinter> m_printer;
};
