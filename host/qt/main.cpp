// The host program for Linux desktops: one window that shows the root of the
// application module, fitted to the preferred monitor at start and then
// spread, fitted or windowed as the application asks.

#include "app.h"
#include "configs/config_live.h"
#include "kiosk_window_host.h"
#include "support/app/service_registry.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

// Saves what the window shows once the board had a moment to draw, then quits.
void takeScreenshotAndQuit(QQuickView &view, const QString &file)
{
    QTimer::singleShot(1500, &view, [&view, file] {
        const bool saved = view.grabWindow().save(file);
        std::fprintf(stderr, "%s %s\n", saved ? "screenshot saved to" : "cannot save screenshot to",
            qPrintable(file));
        QGuiApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("quelmar"));
    QGuiApplication::setApplicationName(QStringLiteral("orvanta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Queue display board"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("config"), QStringLiteral("Read the settings from <file>."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("screenshot"),
        QStringLiteral("Save the window to <file> shortly after start, then quit."),
        QStringLiteral("file") });
    parser.process(application);

    QQuickView view;
    view.setTitle(QStringLiteral("Orvanta"));
    view.setColor(Qt::black);
    view.resize(1280, 720);

    auto host = std::make_shared<KioskWindowHost>(view);
    ServiceRegistry::instance().registerSingleton<HostWindowChannel>(host);

    auto config = ConfigLive::load(QGuiApplication::arguments());
    QCoro::connect(App::start(std::move(config), view), &view, [&view, &parser, host] {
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
    // Items the views let go in the loop's last turns are deleted while
    // their window still exists (after it, they would reach a dead window).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
