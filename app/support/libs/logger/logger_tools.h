#pragma once

#include <QStringList>

// Hides messages that must not show up in the log at all: a message that
// contains one of the listed texts (in any letter case) is replaced as a whole.
class LoggerTools
{
public:
    // Starts empty; the first entry found in a message decides.
    static QStringList hideLogsWithThisText;

    static QString modifyLogMessage(const QString &message);
};
