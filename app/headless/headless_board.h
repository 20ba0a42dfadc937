#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

// A board without screens: the start-up of the link as the start screen
// runs it, retried every 10 s until it connects, and one console line on
// standard output for each change of the link a deployer checking a site
// wants to see (connected, online or offline, a queue applied, a reconnect
// scheduled). The board's own log goes to standard error.
class HeadlessBoard : public QObject
{
    Q_OBJECT

public:
    // Process exit code of a board that was never paired.
    static constexpr int notPairedExitCode = 2;
    static constexpr std::chrono::seconds startRetryInterval { 10 };

    explicit HeadlessBoard(QObject *parent = nullptr);

    // Runs once the services are up; nothing waits for it.
    void start();

private:
    QCoro::Task<> prepare();
    QCoro::Task<> connectLink();
    void followTheLink();
    static void report(const QString &line);

    QTimer m_retry;
    bool m_connected = false;
};
