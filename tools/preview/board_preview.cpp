/*
 * Plays a queue board in a window: documents go into a ServiceEqContext, whose values are copied
 * to the QML board's properties at start and again on each change signal. The store is filled and
 * the media are waited for before the view is created; then one timer per timed context is armed,
 * to fire inside the event loop. For a screenshot, a poll watches the count of applied steps, the
 * board's settling state and the time since the last frame, and ends the loop with the exit code.
 */
#include "board_preview.h"

#include "media_folder.h"
#include "preview_support.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "views/foundation/view_frames.h"
#include "views/queue/queue_board_settling.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace PreviewSupport;

// The one terminal the preview plays.
const QString terminalId = u"preview"_s;

// How long the board may take to settle after the last step of a script.
constexpr auto settleLimit = 30s;
// A board that drew nothing for this long runs no animation.
constexpr auto quietTime = 500ms;

// The board's inputs as the store has them now.
void showStore(QQuickItem *board, ServiceEqContext &store)
{
    const auto plugin = store.pluginStatic();
    const auto loyalty = store.loyaltyConfig();
    const auto pageDuration = store.appStatic().value_or(EqAppStaticConfig {}).columnPageDuration();
    // A missing value is written as an empty QVariant, not skipped, so the board does not keep one
    // from an earlier call.
    board->setProperty(
        "visual", plugin && plugin->visual ? QVariant::fromValue(*plugin->visual) : QVariant());
    board->setProperty("loyalty", loyalty ? QVariant::fromValue(*loyalty) : QVariant());
    // The property takes milliseconds: a page duration of 15 s is written as 15000.
    board->setProperty("pageInterval", int(std::chrono::milliseconds(pageDuration).count()));
    board->setProperty("inWorkOrders", QVariant::fromValue(store.aggregatedInWorkOrders()));
    board->setProperty("readyOrders", QVariant::fromValue(store.aggregatedReadyOrders()));
}

void saveAndQuit(QQuickView &view, const QString &file, bool settled)
{
    ViewFrames::afterFrame(&view).whenSettled([&view, file, settled](const Completion<> &) {
        const bool saved = view.grabWindow().save(file);
        if (!saved)
            std::fprintf(stderr, "orvanta-preview: cannot write %s\n", qPrintable(file));
        // A picture saved after the deadline still gives 1, so the caller can tell it from a
        // settled one.
        QCoreApplication::exit(saved && settled ? 0 : 1);
    });
}

// Saves the window once every step of the script is in the store and the
// board has settled and drawn nothing for a while, then quits; a board that
// has not settled by the deadline is saved as it is, with a word why.
void screenshotWhenSettled(QQuickView &view, std::chrono::milliseconds lastStep,
    std::function<bool()> allStepsApplied, const QString &file)
{
    auto *poll = new QTimer(&view);
    // Both clocks are shared with the lambdas, which go on running after this function returns.
    auto started = std::make_shared<QElapsedTimer>();
    auto lastFrame = std::make_shared<QElapsedTimer>();
    started->start();
    lastFrame->start();
    // frameSwapped can come from the render thread; with poll as the context object the restart
    // runs in poll's thread, the one that reads lastFrame.
    QObject::connect(&view, &QQuickWindow::frameSwapped, poll, [lastFrame] { lastFrame->start(); });
    QObject::connect(poll, &QTimer::timeout, &view,
        [&view, lastStep, allStepsApplied, file, poll, started, lastFrame] {
            if (started->elapsed() < lastStep.count())
                return;
            const QString reason = allStepsApplied()
                ? QueueBoardSettling::unsettledBy(view.rootObject())
                : u"a step of the script not taken in yet"_s;
            const bool quiet = lastFrame->elapsed() >= std::chrono::milliseconds(quietTime).count();
            // With a last step at 5000 ms the deadline is 35000 ms after the start.
            const bool late = started->elapsed() >= (lastStep + settleLimit).count();
            // Before the deadline both are needed: no reason left and 500 ms without a frame.
            // After it the window is saved whatever they say.
            if ((!reason.isEmpty() || !quiet) && !late)
                return;
            poll->stop();
            if (late)
                std::fprintf(stderr,
                    "orvanta-preview: the board did not settle within %llds of the last step (%s); "
                    "saving it as it is\n",
                    qlonglong(settleLimit.count()),
                    qPrintable(reason.isEmpty() ? u"it kept drawing"_s : reason));
            saveAndQuit(view, file, !late);
        });
    poll->start(50);
}

// The parameters are taken by value because the coroutine may outlive the timer call that started
// it.
QCoro::Task<> applyStep(std::shared_ptr<ServiceEqContext> store,
    ElectronicQueueDynamicContext context, std::shared_ptr<qsizetype> applied)
{
    co_await store->applyDynamicContext(std::move(context), false);
    // Counted only after the store has finished; if the await throws, the count stays short and
    // the screenshot waits for its deadline.
    ++*applied;
}

void applyDocuments(const BoardPreviewOptions &options, ServiceEqContext &store)
{
    // media and its server end with this function, so the downloads from it have to be finished by
    // the wait below.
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
    // The documents were applied before the connection below exists, so their values have to be
    // copied here once.
    showStore(board, *store);
    // The board is the context object: the connection, and the store reference it holds, go when
    // the board does.
    QObject::connect(store.get(), &ServiceEqContext::changed, board,
        [board, store] { showStore(board, *store); });

    // Stays 0 without contexts; then 0 applied of 0 steps already counts as complete.
    std::chrono::milliseconds lastStep { 0 };
    auto applied = std::make_shared<qsizetype>(0);
    for (const TimedContext &step : contexts) {
        lastStep = std::max(lastStep, step.at);
        QTimer::singleShot(step.at, board,
            [store, context = step.context, applied] { applyStep(store, context, applied); });
    }
    if (!options.screenshot.isEmpty())
        screenshotWhenSettled(
            view, lastStep, [applied, steps = contexts.size()] { return *applied == steps; },
            options.screenshot);
    view.show();
    const int status = QCoreApplication::exec();
    // Items the board let go in the loop's last turns go while the window exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
