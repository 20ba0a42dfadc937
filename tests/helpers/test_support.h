#pragma once

#include "qml_warning_guard.h"

#include "support/app/service_registry.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/register_logger.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <optional>

// Gives a test case an empty registry with a fresh logger, and leaves an
// empty registry behind.
class RegistryScope
{
public:
    explicit RegistryScope(bool withLogger = true)
    {
        ServiceRegistry::instance().reset();
        if (withLogger)
            registerLogger({});
    }
    ~RegistryScope() { ServiceRegistry::instance().reset(); }

    RegistryScope(const RegistryScope &) = delete;
    RegistryScope &operator=(const RegistryScope &) = delete;
};

// The messages in the in-memory log, oldest first (without time and level).
inline QStringList loggedMessages()
{
    QStringList messages;
    for (const OutputEvent &event : inject<LimitedConsoleOutput>()->getCash())
        messages << event.origin.message;
    return messages;
}

// The full printed lines in the in-memory log, oldest first.
inline QStringList loggedLines()
{
    QStringList lines;
    for (const OutputEvent &event : inject<LimitedConsoleOutput>()->getCash())
        lines << event.lines;
    return lines;
}

// main() for tests that need a QGuiApplication. Whatever the test stores goes
// to fresh configuration and data folders that are removed afterwards.
#define ORVANTA_GUI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir configHome;                                                                  \
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());                                    \
        qputenv("XDG_DATA_HOME", (configHome.path() + QStringLiteral("/data")).toUtf8());          \
        QGuiApplication application(argc, argv);                                                   \
        QmlWarningGuard qmlWarnings;                                                               \
        TestClass test;                                                                            \
        return qmlWarnings.verdict(QTest::qExec(&test, argc, argv));                               \
    }

// Waits for a coroutine like QCoro::waitFor, but also when it throws: the
// exception is rethrown here instead of leaving the wait hanging.
template<class T> T waitOrThrow(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> value;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void waitOrThrow(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
}
