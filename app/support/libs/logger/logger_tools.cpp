/*
 * Swaps a message for a notice naming the first listed text found in it; other messages pass
 * through unchanged.
 */
#include "logger_tools.h"

QStringList LoggerTools::hideLogsWithThisText;

QString LoggerTools::modifyLogMessage(const QString &message)
{
    for (const QString &entry : std::as_const(hideLogsWithThisText)) {
        if (message.contains(entry, Qt::CaseInsensitive))
            return QStringLiteral("HIDED BY LoggerTools.collapseLogsWithThisText key[%1]")
                .arg(entry);
    }
    return message;
}
