// The application module's side of the embedding interface of the Windows
// host (host/embedding/orvanta_engine.h): Qt runs inside the host's process
// and message loop, and the board's view is a child window of the host's
// window. Built only on Windows.

#include "app.h"
#include "configs/config_live.h"
#include "embedded_host_window_channel.h"
#include "orvanta_engine.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_app_window.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <memory>
#include <vector>
#include <windows.h>

struct OrvantaEngine
{
    OrvantaHostCallbacks host {};
    std::shared_ptr<EmbeddedHostWindowChannel> channel;
    std::unique_ptr<QQuickView> view;
};

namespace {

// QGuiApplication keeps references to its arguments for its whole life.
struct ProcessArguments
{
    std::vector<QByteArray> texts;
    std::vector<char *> pointers;
    int count = 0;
};

ProcessArguments &processArguments()
{
    static ProcessArguments arguments;
    return arguments;
}

void ensureApplication(const OrvantaProjectSettings &settings)
{
    if (QCoreApplication::instance())
        return;
    ProcessArguments &arguments = processArguments();
    arguments.texts.push_back(QString::fromWCharArray(settings.modulePath).toUtf8());
    for (int i = 0; i < settings.entryArgumentCount; ++i)
        arguments.texts.emplace_back(settings.entryArguments[i]);
    for (QByteArray &text : arguments.texts)
        arguments.pointers.push_back(text.data());
    arguments.pointers.push_back(nullptr);
    arguments.count = int(arguments.texts.size());

    const QString assets = QDir::fromNativeSeparators(QString::fromWCharArray(settings.assetsPath));
    QCoreApplication::addLibraryPath(assets + QStringLiteral("/plugins"));
    // Lives until the process ends: the host's message loop drives it.
    new QGuiApplication(arguments.count, arguments.pointers.data());
    QGuiApplication::setOrganizationName(QStringLiteral("quelmar"));
    QGuiApplication::setApplicationName(QStringLiteral("orvanta"));
}

} // namespace

extern "C" {

ORVANTA_ENGINE_EXPORT OrvantaEngine *OrvantaEngineCreate(int width, int height,
    const OrvantaProjectSettings *settings, const OrvantaHostCallbacks *callbacks)
{
    if (!settings || !callbacks || !callbacks->firstFrame || !callbacks->methodCall)
        return nullptr;
    ensureApplication(*settings);

    auto engine = std::make_unique<OrvantaEngine>();
    engine->host = *callbacks;
    engine->channel = std::make_shared<EmbeddedHostWindowChannel>(*callbacks);
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<HostWindowChannel>())
        registry.unregister<HostWindowChannel>();
    registry.registerSingleton<HostWindowChannel>(engine->channel);

    engine->view = std::make_unique<QQuickView>();
    QQuickView &view = *engine->view;
    view.setFlags(Qt::FramelessWindowHint);
    view.setColor(Qt::black);
    view.resize(width, height);
    const QString assets
        = QDir::fromNativeSeparators(QString::fromWCharArray(settings->assetsPath));
    view.engine()->addImportPath(assets + QStringLiteral("/qml"));
    view.create();
    if (!view.winId())
        return nullptr;

    // frameSwapped comes from the render thread; the host is told on its own.
    const OrvantaHostCallbacks host = *callbacks;
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = QObject::connect(
        &view, &QQuickWindow::frameSwapped, engine->channel.get(),
        [host, firstFrame] {
            QObject::disconnect(*firstFrame);
            host.firstFrame(host.host);
        },
        Qt::QueuedConnection);

    auto config = ConfigLive::load(QCoreApplication::arguments());
    QCoro::connect(App::start(std::move(config), view), engine->channel.get(), [] {
        // Without an event loop of Qt's own, ending the process means ending
        // the host's message loop.
        inject<ToolsAppWindow>()->setProcessExit([](int code) { ::PostQuitMessage(code); });
    });
    view.show();
    return engine.release();
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineDestroy(OrvantaEngine *engine)
{
    // The services live until the process ends; only the view goes.
    delete engine;
}

ORVANTA_ENGINE_EXPORT void *OrvantaEngineView(OrvantaEngine *engine)
{
    return reinterpret_cast<void *>(engine->view->winId());
}

ORVANTA_ENGINE_EXPORT int OrvantaEngineHandleTopLevelMessage(
    OrvantaEngine *, void *, unsigned, uintptr_t, intptr_t, intptr_t *)
{
    // Qt's windows receive their own messages; the top-level one is the host's.
    return 0;
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineReloadSystemFonts(OrvantaEngine *)
{
    // Qt's font database follows the system's fonts by itself.
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineForceRedraw(OrvantaEngine *engine)
{
    engine->view->update();
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineReply(
    OrvantaEngine *engine, uint64_t callId, OrvantaReply reply)
{
    engine->channel->receiveReply(callId, reply);
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineInvoke(
    OrvantaEngine *engine, const char *channel, const char *method, const char *argument)
{
    engine->channel->receiveCall(channel, method, argument);
}

} // extern "C"
