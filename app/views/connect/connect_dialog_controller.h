#pragma once

#include "models/root_payload.h"
#include "views/foundation/view_epoch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The logic of the connect dialog (DialogConnect.qml): the code typed on
// the keypad or the keyboard, its lookup, the confirmation naming the
// restaurant, the choice of what to listen to, and the finish that stores
// the pairing, opens the home screen and connects in the background.
//
// One connect runs at a time in the whole program: a flag shared by every
// dialog spans the flow from a submitted code to the finish, or to the way
// back to the code.
class ConnectDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(int maxCodeLength READ codeLengthLimit CONSTANT)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool invalidCode READ isInvalidCode NOTIFY invalidCodeChanged)
    Q_PROPERTY(bool acceptEnabled READ isAcceptEnabled NOTIFY acceptEnabledChanged)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY stepChanged)
    // The dialog's view: where the home screen opens and the error dialog shows.
    Q_PROPERTY(QQuickItem *view MEMBER m_view)

public:
    enum Step { Pin, Confirm, Subscription };
    Q_ENUM(Step)
    // Subscription modes as QML passes them.
    enum Mode { Restaurant, TerminalGroup };
    Q_ENUM(Mode)

    static constexpr int maxCodeLength = 6;
    static inline const QUrl homeScreen { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml") };

    explicit ConnectDialogController(QObject *parent = nullptr);

    QString code() const { return m_code; }
    int codeLengthLimit() const { return maxCodeLength; }
    // A keyboard edit: digits only, at most six; any change clears the red mark.
    void setCode(const QString &text);
    bool isBusy() const { return m_busy; }
    bool isInvalidCode() const { return m_invalidCode; }
    bool isAcceptEnabled() const { return !m_code.trimmed().isEmpty() && !m_busy; }
    Step step() const { return m_step; }
    QString confirmText() const;
    bool isConnected() const { return m_connected; }

    // The keypad.
    Q_INVOKABLE void digit(const QString &digit);
    Q_INVOKABLE void erase();
    // The accept key or Enter.
    Q_INVOKABLE void submit();
    // "Да, подключить".
    Q_INVOKABLE void confirmAccept();
    // "Отмена": back to the code, which stays typed.
    Q_INVOKABLE void backToPin();
    Q_INVOKABLE void selectSubscription(Mode mode);

    // Whether a connect runs anywhere in the program.
    static bool isConnectInProgress();
    // The mode a payload decides by itself; none when it names both a
    // restaurant and a terminal group (ask) or neither (back to the code).
    static std::optional<SubscriptionMode> resolveSubscriptionMode(const RootPayload &payload);
    // Whether it names a restaurant or a terminal group (or both) to follow.
    static bool namesRestaurantOrGroup(const RootPayload &payload);
    static QString confirmQuestion(const RootPayload &payload);

signals:
    void codeChanged();
    void busyChanged();
    void invalidCodeChanged();
    void acceptEnabledChanged();
    void stepChanged();

private:
    QCoro::Task<> lookUp(QString code);
    void finishConnect(const RootPayload &payload, SubscriptionMode mode);
    bool openHome();
    // What the finish still does once the home screen has replaced the
    // dialog: the connect, and the error dialog over the home screen when
    // it fails. The dialog may be gone by then: only `self` reaches it.
    static QCoro::Task<> connectAfterHome(QPointer<QQuickWindow> window,
        QPointer<ConnectDialogController> self, ViewEpoch::Ticket alive);
    void changeCode(const QString &code);
    void setBusy(bool busy);
    void setInvalidCode(bool invalid);
    void setStep(Step step);

    QString m_code;
    bool m_busy = false;
    bool m_invalidCode = false;
    bool m_connected = false;
    Step m_step = Pin;
    std::optional<RootPayload> m_payload;
    QPointer<QQuickItem> m_view;
    ViewEpoch m_alive; // its tickets go stale with the dialog
};
