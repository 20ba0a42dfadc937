/*
 * Shows the whole home screen from documents, with one terminal per plug-in configuration or queue
 * context. The configurations go into the store and their media are cached before the view exists;
 * the queue contexts follow from timers once the event loop runs. A screenshot is taken a fixed
 * time after the last step is due, without asking whether the screen has settled, and the attempt
 * to save it ends the loop.
 */
#include "home_preview.h"

#include "media_folder.h"
#include "preview_support.h"
#include "services/link/service_connection_health.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "views/foundation/view_frames.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace PreviewSupport;

namespace {

// The banners get time to be cached, measured and shown.
constexpr auto settleTime = 3s;

QString terminalOf(qsizetype index)
{
    // Index 0 gives preview, 1 gives preview-2, 2 gives preview-3.
    return index == 0 ? u"preview"_s : u"preview-"_s + QString::number(index + 1);
}

void applyDocuments(const HomePreviewOptions &options, ServiceEqContext &store, MediaFolder &media)
{
    // The longer list decides: one configuration and three contexts make three terminals, and
    // value(i) gives an empty path for the two without a configuration.
    const qsizetype terminals = qMax(options.pluginConfigs.size(), options.contexts.size());
    for (qsizetype i = 0; i < terminals; ++i)
        storePluginConfig(store, terminalOf(i), options.pluginConfigs.value(i), media);
    if (!options.appConfig.isEmpty())
        applyAppConfig(store, terminalOf(0), options.appConfig, media);
    QCoro::waitFor(store.ensureStartupMediaReady());
}

std::chrono::milliseconds playQueues(const HomePreviewOptions &options,
    const std::shared_ptr<ServiceEqContext> &store, QObject *owner)
{
    QList<TimedContext> steps;
    for (qsizetype i = 0; i < options.contexts.size(); ++i)
        steps << timeline(options.contexts[i], i == 0 ? options.script : QString(), terminalOf(i));
    // Without contexts the loop above does not run, so the script has to be added here or it would
    // not be played.
    if (options.contexts.isEmpty() && !options.script.isEmpty())
        steps << timeline(QString(), options.script, terminalOf(0));
    std::chrono::milliseconds lastStep { 0 };
    for (const TimedContext &step : std::as_const(steps)) {
        lastStep = std::max(lastStep, step.at);
        // The result is not awaited, so the returned time is when the last step is due, not when
        // the store has taken it in.
        QTimer::singleShot(step.at, owner,
            [store, context = step.context] { store->applyDynamicContext(context, false); });
    }
    return lastStep;
}

void screenshotWhenSettled(QQuickView &view, std::chrono::milliseconds after, const QString &file)
{
    QTimer::singleShot(after, &view, [&view, file] {
        ViewFrames::afterFrame(&view).whenSettled([&view, file](const Completion<> &) {
            const bool saved = view.grabWindow().save(file);
            if (!saved)
                std::fprintf(stderr, "orvanta-preview: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace

int runHomePreview(const HomePreviewOptions &options)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        fail(u"cannot make a temporary folder: "_s + profile.errorString());
    registerServices(profile.path());
    const auto store = inject<ServiceEqContext>();
    // Held here and not in applyDocuments, so its server lasts as long as the event loop runs.
    MediaFolder media(options.mediaDir);
    applyDocuments(options, *store, media);
    inject<ServiceConnectionHealth>()->setOfflineFallback(options.offline);

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    view.resize(options.size);
    view.setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s));
    if (view.status() != QQuickView::Ready)
        fail(u"the home screen did not load"_s);
    const std::chrono::milliseconds lastStep = playQueues(options, store, view.rootObject());
    // With a last step at 5000 ms the picture is due at 8000 ms.
    if (!options.screenshot.isEmpty())
        screenshotWhenSettled(view, lastStep + settleTime, options.screenshot);
    view.show();
    const int status = QCoreApplication::exec();
    // Items the screen let go in the loop's last turns go while the window exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
