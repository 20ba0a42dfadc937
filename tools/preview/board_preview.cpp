#include "board_preview.h"

#include "models/electronic_queue_dynamic_context.h"
#include "models/json.h"
#include "services/layout/service_queue_layout.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "views/foundation/clock.h"
#include "views/foundation/view_frames.h"
#include "views/queue/queue_board_controller.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double designHeight = 2205;
// The one terminal the preview plays, and the hash that keeps the store
// from asking a backend for the plug-in configuration it already has.
const QString terminalId = u"preview"_s;
const QString componentKey = u"electronic-queue-app"_s;
const QString staticHash = u"preview"_s;

struct TimedContext
{
    std::chrono::milliseconds at;
    ElectronicQueueDynamicContext context;
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "orvanta-preview: %s\n", qPrintable(message));
    std::exit(2);
}

Json readJson(const QString &file)
{
    QFile json(file);
    if (!json.open(QIODevice::ReadOnly))
        fail(u"cannot read "_s + file + u": "_s + json.errorString());
    try {
        return parseJsonDocument(json.readAll().toStdString());
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
}

ElectronicQueueDynamicContext contextFrom(const Json &json, const QString &file)
{
    try {
        ElectronicQueueDynamicContext context = ElectronicQueueDynamicContext::fromJson(json);
        context.terminalId = terminalId;
        context.componentKey = componentKey;
        context.staticContextHash = staticHash;
        return context;
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
}

QList<TimedContext> timeline(const BoardPreviewOptions &options)
{
    QList<TimedContext> contexts;
    if (!options.context.isEmpty())
        contexts << TimedContext { 0ms, contextFrom(readJson(options.context), options.context) };
    if (options.script.isEmpty())
        return contexts;
    const Json script = readJson(options.script);
    if (!script.is_array())
        fail(options.script + u": a list of {\"at\": ms, \"context\": {...}} is expected"_s);
    for (const Json &step : script) {
        if (!step.is_object() || !step.contains("at") || !step["at"].is_number()
            || !step.contains("context"))
            fail(options.script + u": every step needs \"at\" (ms) and \"context\""_s);
        contexts << TimedContext { std::chrono::milliseconds(step["at"].get<qint64>()),
            contextFrom(step["context"], options.script) };
    }
    return contexts;
}

// The services a board needs, with its disk caches in a throwaway folder.
void registerServices(const QString &profile)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerLazySingleton<Clock>([] { return std::make_shared<SystemClock>(); });
    registry.registerLazySingleton<ServiceCarouselSync>(
        [] { return std::make_shared<ServiceCarouselSync>(); });
    registry.registerLazySingleton<ServiceQueueLayout>(
        [] { return std::make_shared<ServiceQueueLayout>(); });
    registry.registerLazySingleton<ServiceIconCache>(
        [profile] { return std::make_shared<ServiceIconCache>([profile] { return profile; }); });
    registry.registerLazySingleton<ServiceBannerCache>(
        [profile] { return std::make_shared<ServiceBannerCache>([profile] { return profile; }); });
    registry.registerLazySingleton<ServiceBannerCatalog>(
        [] { return std::make_shared<ServiceBannerCatalog>(); });
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
}

// The board's inputs as the store has them now.
void showStore(QQuickItem *board, ServiceEqContext &store)
{
    const auto plugin = store.pluginStatic();
    const auto loyalty = store.loyaltyConfig();
    board->setProperty(
        "visual", plugin && plugin->visual ? QVariant::fromValue(*plugin->visual) : QVariant());
    board->setProperty("loyalty", loyalty ? QVariant::fromValue(*loyalty) : QVariant());
    board->setProperty("inWorkOrders", QVariant::fromValue(store.aggregatedInWorkOrders()));
    board->setProperty("readyOrders", QVariant::fromValue(store.aggregatedReadyOrders()));
}

// Saves the window once the last context has been shown and no card is in
// flight, then quits.
void screenshotWhenSettled(QQuickView &view, QueueBoardController *board,
    std::chrono::milliseconds lastStep, const QString &file)
{
    auto *poll = new QTimer(&view);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, &view, [&view, board, lastStep, file, poll, started] {
        // The cards' fade-in and a last flight have a second to end.
        if (started->elapsed() < (lastStep + 1500ms).count() || board->transitions().isFlying())
            return;
        poll->stop();
        ViewFrames::afterFrame(&view).whenSettled([&view, file](const Completion<> &) {
            const bool saved = view.grabWindow().save(file);
            if (!saved)
                std::fprintf(stderr, "orvanta-preview: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    poll->start(100);
}

} // namespace

int runBoardPreview(const BoardPreviewOptions &options)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        fail(u"cannot make a temporary folder: "_s + profile.errorString());
    registerServices(profile.path());
    const auto store = inject<ServiceEqContext>();
    if (!options.pluginConfig.isEmpty())
        store->storePluginStatic(
            terminalId, componentKey, readJson(options.pluginConfig), staticHash);
    const QList<TimedContext> contexts = timeline(options);

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    view.resize(options.size);
    view.setInitialProperties({ { u"scaleFactor"_s, options.size.height() / designHeight } });
    view.setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s));
    if (view.status() != QQuickView::Ready)
        fail(u"the board did not load"_s);
    QQuickItem *board = view.rootObject();
    showStore(board, *store);
    QObject::connect(store.get(), &ServiceEqContext::changed, board,
        [board, store] { showStore(board, *store); });

    std::chrono::milliseconds lastStep { 0 };
    for (const TimedContext &step : contexts) {
        lastStep = std::max(lastStep, step.at);
        QTimer::singleShot(step.at, board,
            [store, context = step.context] { store->applyDynamicContext(context, false); });
    }
    if (!options.screenshot.isEmpty())
        screenshotWhenSettled(view, board->property("controller").value<QueueBoardController *>(),
            lastStep, options.screenshot);
    view.show();
    const int status = QCoreApplication::exec();
    // Items the board let go in the loop's last turns go while the window exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
