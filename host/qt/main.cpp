// The host program for Linux desktops: one window that shows the root of the
// application module, fitted to the preferred monitor at start and then
// spread, fitted or windowed as the application asks. A watchdog ends the
// process when the UI thread stops answering, so the user's service manager
// starts the board again.

#include "abrupt_exit.h"
#include "app.h"
#include "board_options.h"
#include "configs/config_live.h"
#include "kiosk_window_host.h"
#include "support/app/service_registry.h"
#include "support/tools/screen_probe.h"
#include "support/tools/tools_navigator.h"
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
    BoardOptions::addTo(parser);
    parser.addOption({ QStringLiteral("headless"),
        QStringLiteral("Run the board's link without a window, one line on standard output "
                       "for each change of the link; exits with code 2 when not paired.") });
    parser.process(application);
    QString optionError;
    const std::optional<BoardOptions> options = BoardOptions::from(parser, &optionError);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(optionError));
        return 2;
    }

    kiosk::Watchdog watchdog(kiosk::Watchdog::TimeoutFromEnvironment(), &exitHung);
    QTimer heartbeat;
    heartbeat.callOnTimeout([&watchdog] { watchdog.Beat(); });
    heartbeat.start(heartbeatInterval);
    watchdog.Start();
    blockTheUiThreadWhenAsked();

    if (headless) {
        App::startHeadless(
            ConfigLive::load(QGuiApplication::arguments()), options->beforeScreens());
        const int status = QGuiApplication::exec();
        watchdog.Stop();
        return status;
    }

    QQuickView view;
    view.setTitle(QStringLiteral("Orvanta"));
    view.setColor(Qt::black);
    view.resize(1280, 720);

    auto host = std::make_shared<KioskWindowHost>(view);
    if (!options->probe.isEmpty()) {
        QString error;
        auto *probe = new ScreenProbe(view, &view);
        if (!probe->listen(options->probe, &error)) {
            std::fprintf(stderr, "probe: %s\n", qPrintable(error));
            return 2;
        }
    }
    ServiceRegistry::instance().registerSingleton<HostWindowChannel>(host);

    auto config = ConfigLive::load(QGuiApplication::arguments());
    QCoro::connect(App::start(std::move(config), view, options->beforeScreens()), &view,
        [&view, screenshot = options->screenshot, host] {
            if (view.source().isEmpty())
                return; // the pairing was refused
            if (view.status() == QQuickView::Error) {
                for (const auto &error : view.errors())
                    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
                QGuiApplication::exit(1);
                return;
            }
            host->showFitted();
            if (!screenshot.isEmpty())
                takeScreenshotAndQuit(view, screenshot);
        });

    const int status = QGuiApplication::exec();
    watchdog.Stop();
    // Items the views let go in the loop's last turns are deleted while
    // their window still exists (after it, they would reach a dead window).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
