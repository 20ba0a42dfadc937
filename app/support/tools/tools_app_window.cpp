#include "tools_app_window.h"

#include "host_window_channel.h"
#include "storage_keys.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "tools_storage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

QCoro::Task<> ToolsAppWindow::init()
{
    if (m_initialised)
        co_return;
    // Set before anything is awaited, so an overlapping second init() cannot connect the handler
    // again and log each display event twice.
    m_initialised = true;
    connect(inject<HostWindowChannel>().get(), &HostWindowChannel::callReceived, this,
        &ToolsAppWindow::_onPlatformCall);

    m_windowedMode
        = inject<ToolsStorage>()->getBoolNullable(StorageKeys::windowedMode).value_or(false);
    if (!m_windowedMode)
        co_return;
    emit windowedModeChanged(true);
    co_await _invokeEnterWindowedMode();
    // Once more after the first frame: the host fits its window to the
    // preferred monitor then, and this centres the window again.
    _afterNextFrame([self = QPointer(this)] {
        // By the time the frame arrives the object may be gone or windowed mode already left, so
        // both are checked again.
        if (self && self->m_windowedMode)
            self->_invokeEnterWindowedMode();
    });
}

QCoro::Task<> ToolsAppWindow::syncDisplayMode(int screenCount)
{
    // Remembered even while windowed: with 2 stored here, a later setWindowedMode(false) sends
    // exitWindowedMode and then spanAllDisplays.
    m_screenCount = screenCount;
    if (m_windowedMode)
        co_return; // used when windowed mode ends
    co_await _invokeKioskMode();
}

QCoro::Task<> ToolsAppWindow::setWindowedMode(bool on)
{
    if (m_windowedMode != on) {
        m_windowedMode = on;
        emit windowedModeChanged(on);
    }
    // Stored and sent to the host even when the switch did not change; only the signal is limited
    // to real changes.
    inject<ToolsStorage>()->putBool(StorageKeys::windowedMode, on);
    if (on) {
        co_await _invokeEnterWindowedMode();
        co_return;
    }
    co_await _invokeMethod(u"exitWindowedMode"_s);
    co_await _invokeKioskMode();
}

QCoro::Task<> ToolsAppWindow::toggleWindowedMode()
{
    co_await setWindowedMode(!m_windowedMode);
}

QCoro::Task<> ToolsAppWindow::exitApp()
{
    QPointer self(this);
    co_await _invokeMethod(u"destroy"_s);
    if (self)
        self->_endProcess(0);
    else
        QCoreApplication::exit(0);
}

void ToolsAppWindow::exitProcess(int code)
{
    // Queued: asked for during the start-up, it must come after the event
    // loop has begun, or leaving the loop would do nothing.
    QMetaObject::invokeMethod(
        this, [this, code] { _endProcess(code); }, Qt::QueuedConnection);
}

void ToolsAppWindow::_endProcess(int code)
{
    if (m_processExit)
        m_processExit(code);
    else
        QCoreApplication::exit(code);
}

QCoro::Task<> ToolsAppWindow::_invokeMethod(QString method)
{
    try {
        co_await inject<HostWindowChannel>()->invokeMethod(std::move(method));
    } catch (...) {
        // The host may have no channel, refuse the call or be gone: the
        // board goes on without it.
    }
}

QCoro::Task<> ToolsAppWindow::_invokeEnterWindowedMode()
{
    co_await _invokeMethod(u"enterWindowedMode"_s);
}

QCoro::Task<> ToolsAppWindow::_invokeKioskMode()
{
    co_await _invokeMethod(m_screenCount < 2 ? u"fitPreferredDisplay"_s : u"spanAllDisplays"_s);
}

void ToolsAppWindow::_onPlatformCall(const QString &method, const QVariant &argument)
{
    if (method != u"onDisplayEvent"_s)
        return;
    logI(u"display: "_s + (argument.isValid() ? argument.toString() : QString()));
}

void ToolsAppWindow::_afterNextFrame(std::function<void()> callback)
{
    // The first Quick window found is used; without one the callback is dropped.
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
            // frameSwapped repeats for every frame. The handler shares this connection object so
            // that it can disconnect itself and run the callback once.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(quickWindow, &QQuickWindow::frameSwapped, this,
                [connection, callback = std::move(callback)] {
                    QObject::disconnect(*connection);
                    callback();
                });
            return;
        }
    }
}
