#pragma once

#include <QString>

// Logs "tag message" lines without the caller prefix, for code that names
// its area itself (storage logs under "ToolsStorage", for example).
class TaggedLogger
{
public:
    static void info(const QString &tag, const QString &message);
    static void error(const QString &tag, const QString &message);
};
