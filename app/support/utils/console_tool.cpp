#include "console_tool.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A tool that has not finished by then is not going to.
constexpr std::chrono::seconds toolTimeout { 60 };
// The most of a tool's output kept for the error text.
constexpr qsizetype errorTextLimit = 4096;

// The text a console tool wrote. On Windows that is the OEM code page (866
// on a Russian system), not the ANSI one fromLocal8Bit would assume.
QString consoleText(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return {};
    const int length
        = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(qMax(length, 0)), L'\0');
    ::MultiByteToWideChar(
        CP_OEMCP, 0, bytes.constData(), int(bytes.size()), text.data(), int(text.size()));
    return QString::fromStdWString(text);
#else
    return QString::fromLocal8Bit(bytes);
#endif
}

} // namespace

QCoro::Task<ConsoleToolRun> runConsoleTool(QString tool, QStringList arguments)
{
    // Waiting for a program that cannot start would only take the time-out.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        co_return ConsoleToolRun { false, tool + u": not found"_s };
    QProcess process;
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *create) { create->flags |= CREATE_NO_WINDOW; });
#endif
    process.setProgram(program);
    process.setArguments(arguments);
    auto running = qCoro(process);
    if (!co_await running.start())
        co_return ConsoleToolRun { false, process.errorString() };
    if (!co_await running.waitForFinished(toolTimeout)) {
        process.kill();
        co_await running.waitForFinished();
        co_return ConsoleToolRun { false, process.errorString() };
    }
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Some tools say what went wrong on their standard output, some not at
    // all. What they say is cut to a log line's worth.
    QString errorText = consoleText(process.readAllStandardError().left(errorTextLimit)).trimmed();
    if (errorText.isEmpty() && !succeeded)
        errorText = consoleText(process.readAllStandardOutput().left(errorTextLimit)).trimmed();
    if (errorText.isEmpty() && !succeeded)
        errorText = process.exitStatus() == QProcess::NormalExit
            ? u"%1 ended with code %2"_s.arg(tool).arg(process.exitCode())
            : u"%1 crashed"_s.arg(tool);
    co_return ConsoleToolRun { succeeded, errorText };
}
