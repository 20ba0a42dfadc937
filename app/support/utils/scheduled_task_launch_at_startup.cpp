#include "scheduled_task_launch_at_startup.h"

#include "console_tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QUuid>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

const auto actionCommand = u"cmd"_s;

void writeTriggers(QXmlStreamWriter &xml)
{
    xml.writeStartElement(u"Triggers"_s);
    xml.writeStartElement(u"LogonTrigger"_s);
    xml.writeTextElement(u"Enabled"_s, u"true"_s);
    xml.writeEndElement();
    xml.writeEndElement();
}

void writePrincipals(QXmlStreamWriter &xml)
{
    xml.writeStartElement(u"Principals"_s);
    xml.writeStartElement(u"Principal"_s);
    xml.writeAttribute(u"id"_s, u"Author"_s);
    xml.writeTextElement(u"LogonType"_s, u"InteractiveToken"_s);
    xml.writeTextElement(u"RunLevel"_s, u"HighestAvailable"_s);
    xml.writeEndElement();
    xml.writeEndElement();
}

// The scheduler's defaults would stop the board after 72 hours, on battery
// or when the PC stops being idle, and never start it again after a crash.
void writeSettings(QXmlStreamWriter &xml)
{
    xml.writeStartElement(u"Settings"_s);
    xml.writeTextElement(u"MultipleInstancesPolicy"_s, u"IgnoreNew"_s);
    xml.writeTextElement(u"DisallowStartIfOnBatteries"_s, u"false"_s);
    xml.writeTextElement(u"StopIfGoingOnBatteries"_s, u"false"_s);
    xml.writeTextElement(u"AllowHardTerminate"_s, u"true"_s);
    xml.writeTextElement(u"StartWhenAvailable"_s, u"true"_s);
    xml.writeStartElement(u"IdleSettings"_s);
    xml.writeTextElement(u"StopOnIdleEnd"_s, u"false"_s);
    xml.writeTextElement(u"RestartOnIdle"_s, u"false"_s);
    xml.writeEndElement();
    xml.writeTextElement(u"AllowStartOnDemand"_s, u"true"_s);
    xml.writeTextElement(u"Enabled"_s, u"true"_s);
    xml.writeTextElement(u"RunOnlyIfIdle"_s, u"false"_s);
    xml.writeTextElement(u"ExecutionTimeLimit"_s, u"PT0S"_s);
    xml.writeStartElement(u"RestartOnFailure"_s);
    xml.writeTextElement(u"Interval"_s, u"PT1M"_s);
    xml.writeTextElement(u"Count"_s, u"3"_s);
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeActions(QXmlStreamWriter &xml, const QString &arguments)
{
    xml.writeStartElement(u"Actions"_s);
    xml.writeAttribute(u"Context"_s, u"Author"_s);
    xml.writeStartElement(u"Exec"_s);
    xml.writeTextElement(u"Command"_s, actionCommand);
    xml.writeTextElement(u"Arguments"_s, arguments);
    xml.writeEndElement();
    xml.writeEndElement();
}

} // namespace

ScheduledTaskLaunchAtStartup::ScheduledTaskLaunchAtStartup(
    QString tool, QString workingDirectory, QString executable, QString settingsFile)
    : LaunchAtStartup(std::move(settingsFile))
    , m_tool(std::move(tool))
    , m_workingDirectory(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable)
{ }

QString ScheduledTaskLaunchAtStartup::taskAction() const
{
    return _taskActionWith(_settingsFileToPassOn());
}

QByteArray ScheduledTaskLaunchAtStartup::taskDefinition() const
{
    // Written to a string, the writer leaves the encoding out of the
    // declaration: it is given here, for the UTF-16 the text is encoded in.
    QString text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"_s;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(u"Task"_s);
    xml.writeAttribute(u"version"_s, u"1.2"_s);
    xml.writeDefaultNamespace(u"http://schemas.microsoft.com/windows/2004/02/mit/task"_s);
    writeTriggers(xml);
    writePrincipals(xml);
    writeSettings(xml);
    writeActions(xml, _actionArgumentsWith(_settingsFileToPassOn()));
    xml.writeEndDocument();
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return toUtf16(text);
}

QString ScheduledTaskLaunchAtStartup::commandLineArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        const qsizetype written = c == u'"' ? backslashes * 2 + 1 : backslashes;
        quoted += QString(written, u'\\') + c;
        backslashes = 0;
    }
    return quoted + QString(backslashes * 2, u'\\') + u'"';
}

QString ScheduledTaskLaunchAtStartup::_refusalOf(const QString &path) const
{
    if (const QString refusal = LaunchAtStartup::_refusalOf(path); !refusal.isEmpty())
        return refusal;
    // The command interpreter replaces %NAME% by a variable's value even
    // inside quotes, and a '"' would end them: either could change the command.
    if (path.contains(u'%') || path.contains(u'"'))
        return u"the command interpreter would take its '%' or '\"' for its own"_s;
    if (_taskActionWith(path).size() > longestTaskAction) {
        return u"the task's action would be longer than the %1 characters the command "
               "interpreter takes"_s.arg(longestTaskAction);
    }
    return {};
}

QString ScheduledTaskLaunchAtStartup::_taskActionWith(const QString &settingsFile) const
{
    return actionCommand + u' ' + _actionArgumentsWith(settingsFile);
}

QString ScheduledTaskLaunchAtStartup::_actionArgumentsWith(const QString &settingsFile) const
{
    QString command = u'"' + QDir::toNativeSeparators(m_executable) + u'"';
    if (!settingsFile.isEmpty())
        command += u" --config "_s + commandLineArgument(QDir::toNativeSeparators(settingsFile));
    return u"/c \"cd /d \""_s + QDir::toNativeSeparators(m_workingDirectory) + u"\" && "_s + command
        + u'"';
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_create()
{
    // A plain file, not a QTemporaryFile: that keeps its handle open after
    // close(), and schtasks then cannot open the file. Removed when the
    // task is made, whatever came of it.
    QFile definition(QDir::temp().filePath(
        u"orvanta-task-%1.xml"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    const auto removeDefinition = qScopeGuard([&definition] { definition.remove(); });
    if (!definition.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || definition.write(taskDefinition()) < 0 || !definition.flush()) {
        co_return Outcome { false,
            u"the task definition could not be written: %1"_s.arg(definition.errorString()) };
    }
    definition.close();
    // A named list: g++ 12 cannot take a braced list inside co_await.
    const QStringList arguments { u"/create"_s, u"/tn"_s, QString::fromLatin1(taskName), u"/xml"_s,
        QDir::toNativeSeparators(definition.fileName()), u"/f"_s };
    co_return co_await _runTool(arguments);
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_remove()
{
    // /f suppresses the confirmation question, which nobody could answer in a hidden tool.
    const QStringList arguments { u"/delete"_s, u"/tn"_s, QString::fromLatin1(taskName), u"/f"_s };
    co_return co_await _runTool(arguments);
}

QCoro::Task<bool> ScheduledTaskLaunchAtStartup::_exists()
{
    const QStringList arguments { u"/query"_s, u"/tn"_s, QString::fromLatin1(taskName) };
    const Outcome outcome = co_await _runTool(arguments);
    co_return outcome.done;
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_runTool(QStringList arguments)
{
    const ConsoleToolRun run = co_await runConsoleTool(m_tool, arguments);
    co_return Outcome { run.succeeded, run.errorText };
}
