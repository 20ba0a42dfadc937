#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// What a run of a command-line tool came to.
struct ConsoleToolRun
{
    bool succeeded = false; // it ran to its end and answered 0
    // When it failed: what it wrote on standard error, else on standard
    // output, else its exit code; or why it did not run.
    QString errorText;
};

// Runs `tool` (a name found in PATH, or a path) with `arguments`, passed as a
// list and never through a shell, without a console window, with the
// application's environment; a tool that has not finished within a minute is
// killed.
QCoro::Task<ConsoleToolRun> runConsoleTool(QString tool, QStringList arguments);
