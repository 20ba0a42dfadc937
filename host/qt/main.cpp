// The host program for Linux desktops: one window that shows the root of the
// application module, fitted to the preferred monitor at start and then
// spread, fitted or windowed as the application asks. A watchdog ends the
// process when the UI thread stops answering, so the user's service manager
// starts the board again.

#include "abrupt_exit.h"
#include "app.h"
#include "configs/config_live.h"
#include "kiosk_window_host.h"
#include "screen_probe.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_navigator.h"
#include "views/connect/pairing_by_code.h"
#include "watchdog.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

// More often than once a second, however late a timer fires.
constexpr std::chrono::milliseconds heartbeatInterval { 500 };

[[noreturn]] void exitHung(std::chrono::seconds timeout)
{
    // The board's own log is kept and shipped by the hung thread: the line
    // goes to standard error (the journal, under the service manager).
    kiosk::ExitAbruptly(kiosk::Watchdog::hangExitCode, kiosk::Watchdog::HangLine(timeout));
}

// For the tests of the watchdog: ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS blocks
// the UI thread for good that many seconds after the start.
void blockTheUiThreadWhenAsked()
{
    const int seconds = qEnvironmentVariableIntValue("ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS");
    if (seconds <= 0)
        return;
    QTimer::singleShot(std::chrono::seconds(seconds), [] {
        std::fprintf(stderr, "test: the UI thread blocks from now on\n");
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
}

// Whether the board has left its start screen (for the home screen, or the
// connect screen of a board never paired) and that screen has faded in.
// Animations advance by frames, so on a slow renderer a fade takes longer
// than its nominal time.
bool hasStarted(QQuickView &view)
{
    const QStringList routes = ToolsNavigator::routeNames(view.rootObject());
    if (routes.isEmpty() || routes.constLast() == QStringLiteral("ScreenStart"))
        return false;
    const auto *screen = view.rootObject()->findChild<QQuickItem *>(routes.constLast());
    return screen && screen->opacity() == 1;
}

// Saves what the window shows once the board has started and had a moment
// to draw, then quits. A board still starting after 60 s is saved as it is.
void takeScreenshotAndQuit(QQuickView &view, const QString &file)
{
    auto *poll = new QTimer(&view);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &view, [&view, file, poll, waited] {
        if (!hasStarted(view) && ++*waited < 300)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(1500, &view, [&view, file] {
            const bool saved = view.grabWindow().save(file);
            std::fprintf(stderr, "%s %s\n",
                saved ? "screenshot saved to" : "cannot save screenshot to", qPrintable(file));
            QGuiApplication::exit(saved ? 0 : 1);
        });
    });
    poll->start(200);
}

// `--pair`: a refused code ends the program with code 2 before any screen.
QCoro::Task<bool> pairBeforeScreens(QString code, std::optional<SubscriptionMode> mode)
{
    const PairingByCode::Outcome outcome = co_await PairingByCode::pair(code, mode);
    std::fprintf(stderr, "pairing: %s\n", qPrintable(outcome.message));
    if (!outcome.paired) // queued: a refusal may come before the event loop runs
        QMetaObject::invokeMethod(
            qApp, [] { QGuiApplication::exit(2); }, Qt::QueuedConnection);
    co_return outcome.paired;
}

// `--headless` is known before the application exists, which must be made
// for the offscreen platform then.
bool isHeadless(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0)
            return true;
    }
    return false;
}

// `--pair` and `--subscription` as a step before the screens; false for an
// unknown subscription mode.
bool pairingStep(const QCommandLineParser &parser, App::BeforeScreens &step)
{
    if (!parser.isSet(QStringLiteral("pair")))
        return true;
    std::optional<SubscriptionMode> mode;
    if (parser.isSet(QStringLiteral("subscription"))) {
        const QString name = parser.value(QStringLiteral("subscription"));
        mode = name == QStringLiteral("terminal-group")
            ? std::optional(SubscriptionMode::terminalGroup)
            : subscriptionModeFromName(name);
        if (!mode) {
            std::fprintf(stderr, "unknown subscription mode: %s\n", qPrintable(name));
            return false;
        }
    }
    step = [code = parser.value(QStringLiteral("pair")), mode] {
        return pairBeforeScreens(code, mode);
    };
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool headless = isHeadless(argc, argv);
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("quelmar"));
    QGuiApplication::setApplicationName(QStringLiteral("orvanta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Queue display board"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("config"), QStringLiteral("Read the settings from <file>."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("pair"),
        QStringLiteral("Pair with the point of sale's <code> before the board starts, as the "
                       "connect screen would; exits with code 2 when it is refused."),
        QStringLiteral("code") });
    parser.addOption({ QStringLiteral("subscription"),
        QStringLiteral("With --pair, for a code that names both: follow the whole <mode> "
                       "(restaurant or terminal-group)."),
        QStringLiteral("mode") });
    parser.addOption({ QStringLiteral("screenshot"),
        QStringLiteral("Save the window to <file> shortly after start, then quit."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("probe"),
        QStringLiteral("Answer questions about what the window shows on the local socket "
                       "<path> (for end-to-end tests)."),
        QStringLiteral("path") });
    parser.addOption({ QStringLiteral("headless"),
        QStringLiteral("Run the board's link without a window, one line on standard output "
                       "for each change of the link; exits with code 2 when not paired.") });
    parser.process(application);

    kiosk::Watchdog watchdog(kiosk::Watchdog::TimeoutFromEnvironment(), &exitHung);
    QTimer heartbeat;
    heartbeat.callOnTimeout([&watchdog] { watchdog.Beat(); });
    heartbeat.start(heartbeatInterval);
    watchdog.Start();
    blockTheUiThreadWhenAsked();

    App::BeforeScreens pairFirst;
    if (!pairingStep(parser, pairFirst))
        return 2;
    auto config = ConfigLive::load(QGuiApplication::arguments());
    if (headless) {
        App::startHeadless(std::move(config), pairFirst);
        const int status = QGuiApplication::exec();
        watchdog.Stop();
        return status;
    }

    QQuickView view;
    view.setTitle(QStringLiteral("Orvanta"));
    view.setColor(Qt::black);
    view.resize(1280, 720);

    auto host = std::make_shared<KioskWindowHost>(view);
    if (parser.isSet(QStringLiteral("probe"))) {
        QString error;
        auto *probe = new ScreenProbe(view, &view);
        if (!probe->listen(parser.value(QStringLiteral("probe")), &error)) {
            std::fprintf(stderr, "probe: %s\n", qPrintable(error));
            return 2;
        }
    }
    ServiceRegistry::instance().registerSingleton<HostWindowChannel>(host);

    QCoro::connect(App::start(std::move(config), view, pairFirst), &view, [&view, &parser, host] {
        if (view.source().isEmpty())
            return; // the pairing was refused
        if (view.status() == QQuickView::Error) {
            for (const auto &error : view.errors())
                std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            QGuiApplication::exit(1);
            return;
        }
        host->showFitted();
        if (parser.isSet(QStringLiteral("screenshot")))
            takeScreenshotAndQuit(view, parser.value(QStringLiteral("screenshot")));
    });

    const int status = QGuiApplication::exec();
    watchdog.Stop();
    // Items the views let go in the loop's last turns are deleted while
    // their window still exists (after it, they would reach a dead window).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
