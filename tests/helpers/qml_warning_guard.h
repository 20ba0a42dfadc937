#pragma once

// Fails a window test for any runtime error of its QML: a TypeError in a
// handler, a binding that cannot be assigned, a binding loop. Such errors
// only print a warning and leave the view half working, which a test that
// checks the screen may not notice. Installed for the whole run by the
// window tests' main; the run's exit code tells CTest.

#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdio>

class QmlWarningGuard
{
public:
    QmlWarningGuard()
    {
        self() = this;
        m_previous = qInstallMessageHandler(&QmlWarningGuard::handle);
    }

    ~QmlWarningGuard()
    {
        qInstallMessageHandler(m_previous);
        self() = nullptr;
    }

    QmlWarningGuard(const QmlWarningGuard &) = delete;
    QmlWarningGuard &operator=(const QmlWarningGuard &) = delete;

    // The exit code of the run: `testResult`, or 1 when QML misbehaved.
    int verdict(int testResult) const
    {
        const QMutexLocker lock(&m_mutex);
        if (m_caught.isEmpty())
            return testResult;
        std::fprintf(stderr, "FAIL: %lld QML runtime warning(s) during the run:\n",
            qlonglong(m_caught.size()));
        for (const QString &message : m_caught)
            std::fprintf(stderr, "  %s\n", qPrintable(message));
        return testResult == 0 ? 1 : testResult;
    }

    static bool isQmlRuntimeWarning(const QMessageLogContext &context, const QString &message)
    {
        static const QRegularExpression pattern(QStringLiteral(
            "TypeError|ReferenceError|Cannot call method|Unable to assign|Binding loop detected"
            "|is not a function|Cannot read property|Cannot assign|Invalid property assignment"));
        const QLatin1StringView category(context.category ? context.category : "");
        return category == QLatin1StringView("qml") || category == QLatin1StringView("js")
            || pattern.match(message).hasMatch();
    }

private:
    static QmlWarningGuard *&self()
    {
        static QmlWarningGuard *guard = nullptr;
        return guard;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QmlWarningGuard *guard = self();
        if (guard && (type == QtWarningMsg || type == QtCriticalMsg)
            && isQmlRuntimeWarning(context, message)) {
            const QMutexLocker lock(&guard->m_mutex);
            guard->m_caught << message;
        }
        if (guard && guard->m_previous)
            guard->m_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<QString> m_caught;
};
