/*
 * Prepares what a preview needs before it can show a board: registered services, stored
 * configuration and a list of timed queue contexts. JSON documents enter through readJson, and a
 * file that cannot be opened, is too large or does not parse ends the process through fail, so
 * callers handle no error results. The plug-in configuration and the contexts built here carry the
 * same component key and hash, which ties them together. Services go into the shared
 * ServiceRegistry, mostly as factories.
 */
#include "preview_support.h"

#include "configs/app_config.h"
#include "media_folder.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "setup_board_view_di.h"
#include "support/app/service_registry.h"
#include "support/tools/host_window_channel.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_navigator.h"

#include <QCoro/QCoroTask>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace PreviewSupport {

// Ends the process with exit code 2 after writing to stderr. std::exit does not unwind the stack,
// so destructors of callers' local objects do not run.
void fail(const QString &message)
{
    std::fprintf(stderr, "orvanta-preview: %s\n", qPrintable(message));
    std::exit(2);
}

Json readJson(const QString &file)
{
    QFile json(file);
    if (!json.open(QIODevice::ReadOnly))
        fail(u"cannot read "_s + file + u": "_s + json.errorString());
    // Checked before readAll, so an oversized file is never loaded into memory. A file of exactly
    // 16 MB (16777216 bytes) still passes; one byte more stops the preview.
    if (json.size() > maxDocumentBytes)
        fail(file + u": larger than %1 MB"_s.arg(maxDocumentBytes / (1024 * 1024)));
    try {
        return parseJsonDocument(json.readAll().toStdString());
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
}

void registerServices(const QString &profile)
{
    setupBoardViewDI();
    auto &registry = ServiceRegistry::instance();
    // Local defaults: a preview never chimes.
    registry.registerSingleton<AppConfig>(std::make_shared<AppConfig>());
    // Each cache keeps its own folder: a sync deletes what it does not know.
    const QString icons = profile + u"/icons"_s;
    const QString banners = profile + u"/banners"_s;
    // The path is captured by value at both levels because the factory and the inner callback can
    // run after this function has returned.
    registry.registerLazySingleton<ServiceIconCache>(
        [icons] { return std::make_shared<ServiceIconCache>([icons] { return icons; }); });
    registry.registerLazySingleton<ServiceBannerCache>(
        [banners] { return std::make_shared<ServiceBannerCache>([banners] { return banners; }); });
    // The window stays as the preview opened it.
    registry.registerLazySingleton<HostWindowChannel>(
        [] { return std::make_shared<HostWindowChannel>(); });
    registry.registerLazySingleton<ToolsAppWindow>(
        [] { return std::make_shared<ToolsAppWindow>(); });
    // Documents are shown as stored, for no pairing.
    registry.registerLazySingleton<ServicePayloads>(
        [] { return std::make_shared<ServicePayloads>(); });
    registry.registerLazySingleton<ToolsNavigator>(
        [] { return std::make_shared<ToolsNavigator>(); });
}

void storePluginConfig(
    ServiceEqContext &store, const QString &terminalId, const QString &file, MediaFolder &media)
{
    // With no file, an empty object still goes through the same steps, so the store gets an entry
    // under staticHash either way.
    Json config = file.isEmpty() ? Json::object() : readJson(file);
    try {
        media.pointPluginConfig(config);
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
    store.storePluginStatic(terminalId, componentKey, config, staticHash);
}

void applyAppConfig(
    ServiceEqContext &store, const QString &terminalId, const QString &file, MediaFolder &media)
{
    Json config = readJson(file);
    try {
        media.pointAppConfig(config);
        // Blocks until the coroutine finishes. An exception thrown inside it is rethrown here, so
        // it reaches the catch below and is reported with the file name.
        QCoro::waitFor(store.applyStaticConfig(config, terminalId));
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
}

namespace {

ElectronicQueueDynamicContext contextFrom(
    const Json &json, const QString &file, const QString &terminalId)
{
    try {
        ElectronicQueueDynamicContext context = ElectronicQueueDynamicContext::fromJson(json);
        // Set after parsing, so these three values replace whatever the document holds. The key
        // and hash must stay equal to those storePluginConfig uses.
        context.terminalId = terminalId;
        context.componentKey = componentKey;
        context.staticContextHash = staticHash;
        return context;
    } catch (const std::exception &error) {
        fail(file + u": "_s + QString::fromUtf8(error.what()));
    }
}

} // namespace

QList<TimedContext> timeline(
    const QString &contextFile, const QString &scriptFile, const QString &terminalId)
{
    using std::chrono::milliseconds;
    // Entries keep the order of the files and are not sorted by time: the context file first, then
    // the steps as written. With neither file the list is empty.
    QList<TimedContext> contexts;
    if (!contextFile.isEmpty())
        contexts << TimedContext { milliseconds(0),
            contextFrom(readJson(contextFile), contextFile, terminalId) };
    if (scriptFile.isEmpty())
        return contexts;
    const Json script = readJson(scriptFile);
    if (!script.is_array())
        fail(scriptFile + u": a list of {\"at\": ms, \"context\": {...}} is expected"_s);
    for (const Json &step : script) {
        // The order of the tests matters: step is const, so reading "at" is only valid once it is
        // known to be an object holding that key.
        if (!step.is_object() || !step.contains("at") || !step["at"].is_number()
            || !step.contains("context"))
            fail(scriptFile + u": every step needs \"at\" (ms) and \"context\""_s);
        // Each time is taken as written, not added to the previous one: steps at 1000 and 2500
        // give 1000 ms and 2500 ms. A fraction is cut off, so 1500.9 becomes 1500.
        contexts << TimedContext { milliseconds(step["at"].get<qint64>()),
            contextFrom(step["context"], scriptFile, terminalId) };
    }
    return contexts;
}

} // namespace PreviewSupport
