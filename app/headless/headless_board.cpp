/*
 * Brings the link up without a window and prints what happens to it. start subscribes to the
 * link's signals, then restores the cached state and tries to connect. A failed attempt arms a
 * timer for the next one, while the reconnected signal sets m_connected and stops the timer,
 * whichever attempt brought the link up.
 */
#include "headless_board.h"

#include "services/link/board_startup.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_app_window.h"

#include <QDateTime>
#include <QPointer>

#include <cstdio>

using namespace Qt::StringLiterals;

HeadlessBoard::HeadlessBoard(QObject *parent)
    : QObject(parent)
{
    // connectLink arms the timer again only after an attempt has failed, so the timer does not
    // start an attempt while another is still waiting.
    m_retry.setSingleShot(true);
    m_retry.setInterval(startRetryInterval);
    m_retry.callOnTimeout(this, [this] { connectLink(); });
}

void HeadlessBoard::start()
{
    // Subscribing comes before the first attempt, so that signals raised during it are reported.
    followTheLink();
    report(u"board terminalId[%1]"_s.arg(inject<ServiceTerminals>()->terminalId()));
    prepare();
}

QCoro::Task<> HeadlessBoard::prepare()
{
    QPointer<HeadlessBoard> self(this);
    co_await BoardStartup::restoreCachedState();
    if (self)
        co_await connectLink();
}

QCoro::Task<> HeadlessBoard::connectLink()
{
    // The board may be deleted during the wait. The guarded pointer is then null, and it has to be
    // tested before m_connected or any other member is read.
    QPointer<HeadlessBoard> self(this);
    const BoardStartup::Outcome outcome = co_await BoardStartup::connect();
    if (!self || m_connected)
        co_return; // the link's own retry came first
    switch (outcome) {
    case BoardStartup::Outcome::notPaired:
        report(u"link: not paired; pair it with --pair CODE"_s);
        inject<ToolsAppWindow>()->exitProcess(notPairedExitCode);
        break;
    case BoardStartup::Outcome::failed:
        report(u"link: start failed; again in %1 s"_s.arg(startRetryInterval.count()));
        m_retry.start();
        break;
    case BoardStartup::Outcome::connected:
        break; // reported by the reconnect manager's signal
    }
}

void HeadlessBoard::followTheLink()
{
    const auto reconnects = inject<ServiceReconnectManager>();
    QObject::connect(reconnects.get(), &ServiceReconnectManager::reconnected, this, [this] {
        m_connected = true;
        m_retry.stop();
        report(u"link: connected"_s);
    });
    QObject::connect(reconnects.get(), &ServiceReconnectManager::retryScheduled, this,
        [](int attempt, std::chrono::seconds, std::chrono::milliseconds delay) {
            report(u"link: reconnect attempt[%1] in %2 s"_s.arg(attempt).arg(
                double(delay.count()) / 1000, 0, 'f', 1));
        });
    QObject::connect(inject<ServiceConnectionHealth>().get(),
        &ServiceConnectionHealth::offlineFallbackChanged, this,
        [](bool on) { report(on ? u"link: offline"_s : u"link: online"_s); });
    QObject::connect(inject<ServiceEqContext>().get(), &ServiceEqContext::queueApplied, this,
        [](const QString &terminalId, int inProgress, int ready) {
            report(u"link: queue applied terminalId[%1] inProgress[%2] ready[%3]"_s.arg(terminalId)
                       .arg(inProgress)
                       .arg(ready));
        });
}

void HeadlessBoard::report(const QString &line)
{
    const QString stamped
        = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + line + u'\n';
    std::fputs(stamped.toUtf8().constData(), stdout);
    // Output to a pipe or file is usually buffered in blocks; flushing makes each line visible at
    // once.
    std::fflush(stdout);
}
