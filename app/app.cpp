/*
 * Takes the process from its settings to a running board. start() and startHeadless() share
 * _startServices(), which checks the application object, runs init(), registers error tracking and
 * lets the optional callback decide whether to go on. Only after a true answer is the QML root
 * loaded or the HeadlessBoard started. The steps find each other through the ServiceRegistry, so
 * the settings and setupDI() come before the first inject().
 */
#include "app.h"

#include "configs/app_config.h"
#include "headless/headless_board.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_device.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_freed_memory.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking_client.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_device.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_storage.h"
#include "support/utils/launch_at_startup.h"
#include "support/wrappers/wrapper_package_info.h"
#include "tools/bundled_fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

using namespace Qt::StringLiterals;

QCoro::Task<> App::start(
    std::shared_ptr<AppConfig> config, QQuickView &view, BeforeScreens beforeScreens)
{
    const bool goOn = co_await _startServices(std::move(config), Shell::window, beforeScreens);
    if (goOn)
        instanceApp(view);
}

QCoro::Task<> App::startHeadless(std::shared_ptr<AppConfig> config, BeforeScreens beforeScreens)
{
    const bool goOn = co_await _startServices(std::move(config), Shell::headless, beforeScreens);
    if (goOn)
        (new HeadlessBoard(QCoreApplication::instance()))->start();
}

QCoro::Task<bool> App::_startServices(
    std::shared_ptr<AppConfig> config, Shell shell, BeforeScreens beforeScreens)
{
    // Outside the try on purpose: a missing QGuiApplication ends the start with an exception,
    // while a failure inside init() is only logged.
    _ensureToolkitBinding();
    try {
        // Passes a copy of the pointer, because *config is read again below even when init() has
        // failed.
        co_await init(config, shell);
    } catch (...) {
        // Go on all the same: the start decides from what is there.
        logE(u"start-up did not complete"_s, LoggedError::fromCurrentException());
    }
    _initErrorTracking(*config);
    if (!beforeScreens)
        co_return true;
    // beforeScreens is held by value in this coroutine's frame, so whatever the callback captured
    // lives until its task has finished.
    auto before = beforeScreens();
    co_return co_await std::move(before);
}

QCoro::Task<> App::init(std::shared_ptr<AppConfig> config, Shell shell)
{
    _setToastColours();
    // The pointer is given away here; later steps have to take the settings from the registry.
    ServiceRegistry::instance().registerSingleton<AppConfig>(std::move(config));
    // init() can also be called directly, so the check is repeated; on the way through
    // _startServices() it runs twice.
    _ensureToolkitBinding();
    setupDI();
    inject<ToolsStorage>()->init();
    // An exception from here on skips the remaining steps, _initServices() included;
    // _startServices() then logs it and still goes on to error tracking and the callback.
    co_await _initWindowChannel();
    co_await _logAppVersion();
    if (shell == Shell::window)
        co_await setupLaunchAtStartup(); // a failure leaves only its log line
    _applySystemOverlayStyle();
    _initServices();
}

QCoro::Task<> App::_logAppVersion()
{
    try {
        const auto packageInfo = inject<WrapperPackageInfo>();
        co_await packageInfo->init();
        const QString version = packageInfo->getVersion().trimmed();
        const QString buildNumber = packageInfo->getBuildNumber().trimmed();
        logI(u"Версия приложения: "_s
            + (buildNumber.isEmpty() ? version : version + u'.' + buildNumber));
    } catch (...) {
        logE(u"Не удалось прочитать версию приложения"_s, LoggedError::fromCurrentException());
    }
}

void App::instanceApp(QQuickView &view)
{
    QGuiApplication::setFont(QFont(fontFamily));
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    // Comes last because it starts loading the document, which needs the import path and should
    // find the application font already set.
    view.setSource(rootUrl());
}

QUrl App::rootUrl()
{
    return QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s);
}

void App::_ensureToolkitBinding()
{
    // The cast gives null both without an application object and with a plain QCoreApplication, so
    // a headless board needs a QGuiApplication too.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw std::logic_error("App needs a QGuiApplication before it starts");
    BundledFonts::registerAll();
#ifndef Q_OS_WIN
    // Banner videos play through Qt Multimedia's ffmpeg backend (read when
    // the first player is made): the GStreamer one can leave a video stuck
    // before it is loaded, and crashes without its base plug-ins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
}

void App::_setToastColours()
{
    ToolsFlushbar::messageColor = QColor::fromRgba(successToastColor);
}

QCoro::Task<> App::_initWindowChannel()
{
    co_await inject<ToolsAppWindow>()->init();
}

QCoro::Task<bool> App::setupLaunchAtStartup()
{
    co_return co_await inject<LaunchAtStartup>()->enable();
}

QCoro::Task<bool> App::disableLaunchAtStartup()
{
    co_return co_await inject<LaunchAtStartup>()->disable();
}

QCoro::Task<bool> App::isLaunchAtStartupEnabled()
{
    co_return co_await inject<LaunchAtStartup>()->isEnabled();
}

void App::_applySystemOverlayStyle()
{
    inject<ToolsDevice>()->setSystemOverlayStyle(SystemOverlayStyle { Qt::transparent,
        SystemOverlayStyle::Brightness::Dark, SystemOverlayStyle::Brightness::Light });
}

// Runs the services in this fixed order without awaiting anything; an exception in one leaves
// those after it without their init().
void App::_initServices()
{
    inject<ServiceAuth>()->init();
    inject<ServicePayloads>()->init();
    inject<ServiceDevice>()->init();
    inject<ServiceTerminals>()->init();
    inject<ServiceConnectionHealth>()->init();
    inject<ServiceFreedMemory>()->start();
}

void App::_initErrorTracking(const AppConfig &config)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<ErrorTracking>())
        return; // somebody brought their own (a test, say)
    try {
        ErrorTrackingOptions options;
        options.dsn = config.errorTrackingDsn;
        options.environment = config.errorTrackingEnvironment;
        options.sampleRate = config.errorTrackingSampleRate;
        options.tracesSampler = &ErrorTrackingClient::tracesSampleRate;
        // Taken from a static function, so the release does not depend on _logAppVersion() having
        // read the package info.
        options.release = WrapperPackageInfo::buildInfo().version;
        // Registered only once the client has been built: if its constructor throws, ErrorTracking
        // stays unregistered and the board runs on without it.
        registry.registerSingleton<ErrorTracking>(
            std::make_shared<ErrorTrackingClient>(std::move(options)));
    } catch (...) {
        logE(u"error tracking did not start"_s, LoggedError::fromCurrentException());
    }
}
