/*
 * Takes an event from the logging call to the outputs: the message is shortened, the event is
 * moved to the logger's thread if needed, then filtered, printed and delivered.
 */
#include "logger.h"

#include <QCoreApplication>
#include <QThread>

Logger::Logger(
    std::shared_ptr<LogFilter> filter, Outputs outputs, std::shared_ptr<LogPrinter> printer)
    : m_filter(std::move(filter))
    , m_outputs(std::move(outputs))
    , m_printer(std::move(printer))
{
    // Events are dispatched on the application's thread even when the first
    // lookup that created the logger came from elsewhere.
    if (auto *application = QCoreApplication::instance())
        moveToThread(application->thread());
}

void Logger::log(LogLevel level, const QString &message, std::optional<LoggedError> error)
{
    log(LogEvent { level, message, std::move(error) });
}

void Logger::log(LogEvent event)
{
    // The limit counts UTF-16 units but the note counts UTF-8 bytes: 5000 Cyrillic letters lose
    // 904, reported as 1808 bytes.
    if (event.message.size() > maxMessageLength) {
        const qsizetype leftOut = event.message.sliced(maxMessageLength).toUtf8().size();
        event.message.truncate(maxMessageLength);
        event.message += QStringLiteral("…[+%1 bytes]").arg(leftOut);
    }
    // The queued call owns the event, and runs once the logger's thread processes its event loop.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, event = std::move(event)] { dispatch(event); }, Qt::QueuedConnection);
        return;
    }
    dispatch(event);
}

void Logger::dispatch(const LogEvent &event)
{
    // Filtering comes first, so a rejected event is never formatted.
    if (!m_filter->shouldLog(event))
        return;
    const OutputEvent output { event, m_printer->log(event) };
    for (const auto &destination : m_outputs)
        destination->output(output);
}
