#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>

struct AppConfig;
class QQuickView;

// The entry of the application module: registers the settings and the
// services, brings up storage and logging in a fixed order, and then shows
// the user interface, which begins on the start screen.
class App
{
public:
    // The colour of success notifications; error notifications keep their red.
    static constexpr QRgb successToastColor = 0xFF8FC056;
    static inline const QString fontFamily = QStringLiteral("Pragmatica Next VF");

    // Runs once the services are up, before any screen exists; the user
    // interface is not built when it answers false.
    using BeforeScreens = std::function<QCoro::Task<bool>()>;

    // A board with its window, or only its link (one board per process, for
    // a console or a fleet on one machine): the same services either way.
    enum class Shell { window, headless };

    // The whole start-up: init() and then the user interface in `view`.
    static QCoro::Task<> start(
        std::shared_ptr<AppConfig> config, QQuickView &view, BeforeScreens beforeScreens = {});

    // The whole start-up without a window: init() and then the link's own
    // start, reported on standard output (HeadlessBoard).
    static QCoro::Task<> startHeadless(
        std::shared_ptr<AppConfig> config, BeforeScreens beforeScreens = {});

    // Everything that runs before any user interface exists, step by step.
    // A headless board leaves launch at logon alone: its entry would start
    // a board with a window.
    static QCoro::Task<> init(std::shared_ptr<AppConfig> config, Shell shell = Shell::window);

    // Logs "Версия приложения: " with the version and the build number.
    static QCoro::Task<> _logAppVersion();

    // Builds the root of the user interface in `view`.
    static void instanceApp(QQuickView &view);

    // The QML document of the root.
    static QUrl rootUrl();

    // Launch at logon: (re)create the entry, remove it, and whether it exists.
    static QCoro::Task<bool> setupLaunchAtStartup();
    static QCoro::Task<bool> disableLaunchAtStartup();
    static QCoro::Task<bool> isLaunchAtStartupEnabled();

private:
    // init(), error tracking and `beforeScreens`; false when the board goes
    // no further.
    static QCoro::Task<bool> _startServices(
        std::shared_ptr<AppConfig> config, Shell shell, BeforeScreens beforeScreens);
    static void _ensureToolkitBinding();
    static void _setToastColours();
    static QCoro::Task<> _initWindowChannel();
    static void _applySystemOverlayStyle();
    static void _initServices();
    static void _initErrorTracking(const AppConfig &config);
};
