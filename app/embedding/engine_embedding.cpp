// The application module's side of the embedding interface of the Windows
// host (host/embedding/orvanta_engine.h): Qt runs inside the host's process
// and message loop, and the board's view is a child window of the host's
// window, embedded the way Qt documents it (QWindow::fromWinId as the view's
// parent). Built only on Windows.

#include "app.h"
#include "board_options.h"
#include "configs/config_live.h"
#include "embedded_host_window_channel.h"
#include "orvanta_engine.h"
#include "support/app/service_registry.h"
#include "support/tools/screen_probe.h"
#include "support/tools/tools_app_window.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

// The view and the host's window live until the process ends: the board's
// services keep references to the view, and nothing is torn down at exit.
struct OrvantaEngine
{
    OrvantaHostCallbacks host {};
    std::shared_ptr<EmbeddedHostWindowChannel> channel;
    QWindow *hostWindow = nullptr;
    QQuickView *view = nullptr;
};

namespace {

// The program's arguments: the host's own path first, then what the host
// passed on (UTF-8), decoded without loss.
QStringList programArguments(const OrvantaProjectSettings &settings)
{
    std::wstring program(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())))
        == program.size())
        program.resize(program.size() * 2);
    program.resize(length);

    QStringList arguments { QString::fromStdWString(program) };
    for (int i = 0; i < settings.entryArgumentCount; ++i)
        arguments << QString::fromUtf8(settings.entryArguments[i]);
    return arguments;
}

// QGuiApplication keeps references to its argc and argv for its whole life.
// A program with a wide entry point has no narrow arguments of the C
// runtime, so Qt reads argv as it is given, in the ANSI code page.
struct ToolkitArguments
{
    std::vector<QByteArray> texts;
    std::vector<char *> pointers;
    int count = 0;
};

ToolkitArguments &toolkitArguments(const QStringList &arguments)
{
    static ToolkitArguments toolkit;
    for (const QString &argument : arguments)
        toolkit.texts.push_back(argument.toLocal8Bit());
    for (QByteArray &text : toolkit.texts)
        toolkit.pointers.push_back(text.data());
    toolkit.pointers.push_back(nullptr);
    toolkit.count = int(toolkit.texts.size());
    return toolkit;
}

// The data folder: the module with the libraries it needs beside it, Qt's
// plug-ins in "plugins" and its QML modules in "qml" (where the install
// step puts them).
QString dataFolder(const OrvantaProjectSettings &settings)
{
    return QFileInfo(QString::fromWCharArray(settings.modulePath)).absolutePath();
}

void ensureApplication(const OrvantaProjectSettings &settings, const QStringList &arguments)
{
    if (QCoreApplication::instance())
        return;
    QCoreApplication::addLibraryPath(dataFolder(settings) + QStringLiteral("/plugins"));
    ToolkitArguments &toolkit = toolkitArguments(arguments);
    // Lives until the process ends: the host's message loop drives it.
    new QGuiApplication(toolkit.count, toolkit.pointers.data());
    QGuiApplication::setOrganizationName(QStringLiteral("quelmar"));
    QGuiApplication::setApplicationName(QStringLiteral("orvanta"));
}

void registerChannel(const std::shared_ptr<EmbeddedHostWindowChannel> &channel)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<HostWindowChannel>())
        registry.unregister<HostWindowChannel>();
    registry.registerSingleton<HostWindowChannel>(channel);
}

// Tells the host once the scene graph has rendered the first frame. The
// host keeps its window shown (transparent) until then, so the view is
// exposed and renders.
void reportFirstFrame(QQuickView &view, QObject *context, const OrvantaHostCallbacks &host)
{
    // frameSwapped comes from the render thread; the host is told on its own.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = QObject::connect(
        &view, &QQuickWindow::frameSwapped, context,
        [host, firstFrame] {
            QObject::disconnect(*firstFrame);
            host.firstFrame(host.host);
        },
        Qt::QueuedConnection);
}

// The board's options among the arguments the host passed on.
std::optional<BoardOptions> boardOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    BoardOptions::addTo(parser);
    if (!parser.parse(arguments))
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    QString error;
    std::optional<BoardOptions> options = BoardOptions::from(parser, &error);
    if (!options)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return options;
}

// Without an event loop of Qt's own, ending the process means ending the
// host's message loop; then the pairing the options ask for.
QCoro::Task<bool> beforeScreens(App::BeforeScreens pairing)
{
    inject<ToolsAppWindow>()->setProcessExit([](int code) { ::PostQuitMessage(code); });
    if (!pairing)
        co_return true;
    co_return co_await pairing();
}

bool listenForProbes(QQuickView &view, const QString &address)
{
    QString error;
    auto *probe = new ScreenProbe(view, &view);
    if (probe->listen(address, &error))
        return true;
    std::fprintf(stderr, "probe: %s\n", qPrintable(error));
    return false;
}

} // namespace

extern "C" {

ORVANTA_ENGINE_EXPORT OrvantaEngine *OrvantaEngineCreate(void *parentWindow, int width, int height,
    const OrvantaProjectSettings *settings, const OrvantaHostCallbacks *callbacks)
{
    if (!parentWindow || !settings || !callbacks || !callbacks->firstFrame
        || !callbacks->methodCall)
        return nullptr;
    const QStringList arguments = programArguments(*settings);
    ensureApplication(*settings, arguments);
    const std::optional<BoardOptions> options = boardOptions(arguments);
    if (!options)
        return nullptr;

    auto engine = std::make_unique<OrvantaEngine>();
    engine->host = *callbacks;
    engine->channel = std::make_shared<EmbeddedHostWindowChannel>(*callbacks);
    registerChannel(engine->channel);

    engine->hostWindow = QWindow::fromWinId(reinterpret_cast<WId>(parentWindow));
    engine->view = new QQuickView(engine->hostWindow);
    QQuickView &view = *engine->view;
    view.setColor(Qt::black);
    view.setGeometry(0, 0, width, height);
    view.engine()->addImportPath(dataFolder(*settings) + QStringLiteral("/qml"));
    view.create();
    if (!view.winId() || (!options->probe.isEmpty() && !listenForProbes(view, options->probe)))
        return nullptr;
    reportFirstFrame(view, engine->channel.get(), *callbacks);
    engine->channel->startHeartbeat();

    auto config = ConfigLive::load(arguments);
    App::start(std::move(config), view,
        [pairing = options->beforeScreens()] { return beforeScreens(pairing); });
    view.show();
    return engine.release();
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineDestroy(OrvantaEngine *engine)
{
    // The host's window goes next: the view gives up its native window
    // first. The view object, the services and Qt stay until the process ends.
    engine->channel->stopHeartbeat();
    engine->view->destroy();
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
