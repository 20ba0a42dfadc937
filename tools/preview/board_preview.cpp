#include "board_preview.h"

#include "media_folder.h"
#include "preview_support.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "views/foundation/view_frames.h"
#include "views/queue/queue_board_controller.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace PreviewSupport;

// The one terminal the preview plays.
const QString terminalId = u"preview"_s;

// The board's inputs as the store has them now.
void showStore(QQuickItem *board, ServiceEqContext &store)
{
    const auto plugin = store.pluginStatic();
    const auto loyalty = store.loyaltyConfig();
    const auto pageDuration = store.appStatic().value_or(EqAppStaticConfig {}).columnPageDuration();
    board->setProperty(
        "visual", plugin && plugin->visual ? QVariant::fromValue(*plugin->visual) : QVariant());
    board->setProperty("loyalty", loyalty ? QVariant::fromValue(*loyalty) : QVariant());
    board->setProperty("pageInterval", int(std::chrono::milliseconds(pageDuration).count()));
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

void applyDocuments(const BoardPreviewOptions &options, ServiceEqContext &store)
{
    MediaFolder media(options.mediaDir);
    storePluginConfig(store, terminalId, options.pluginConfig, media);
    if (!options.appConfig.isEmpty())
        applyAppConfig(store, terminalId, options.appConfig, media);
    // As the board does at start, the media are cached before the board shows.
    QCoro::waitFor(store.ensureStartupMediaReady());
    const auto pageDuration = store.appStatic().value_or(EqAppStaticConfig {}).columnPageDuration();
    std::fprintf(stderr, "orvanta-preview: the columns turn their pages every %llds\n",
        qlonglong(pageDuration.count()));
}

} // namespace

int runBoardPreview(const BoardPreviewOptions &options)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        fail(u"cannot make a temporary folder: "_s + profile.errorString());
    registerServices(profile.path());
    const auto store = inject<ServiceEqContext>();
    applyDocuments(options, *store);
    const QList<TimedContext> contexts = timeline(options.context, options.script, terminalId);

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
