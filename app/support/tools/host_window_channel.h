#pragma once

#include <QCoro/QCoroTask>
#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QVariant>

// The application's end of the display channel to the host program that
// owns the window. The application calls the host by method name, without
// arguments, and the host answers; the host calls the application (display
// events) without waiting for an answer. Messages are copied across; nothing
// is shared with the host.
//
// This base class is the channel of a host that has none: every call is
// answered as not implemented. Hosts with a window to manage register their
// own channel before the application starts.
class HostWindowChannel : public QObject
{
    Q_OBJECT

public:
    enum class Reply { Success, NotImplemented, Error };

    static constexpr auto name = QLatin1StringView("com.quelmar.kiosk.queue/app_window");

    // Completes with the host's answer; a call that cannot be delivered is an error.
    virtual QCoro::Task<Reply> invokeMethod(QString method)
    {
        Q_UNUSED(method);
        co_return Reply::NotImplemented;
    }

signals:
    // A call of the host; `argument` is invalid when the host sent none.
    void callReceived(const QString &method, const QVariant &argument);
};
