// Pairing a board the way staff do, in a real window on a virtual X display,
// against the stand-in backends and a private RabbitMQ: the code typed and
// erased on the keypad or the keyboard, the confirmation naming the
// restaurant, either choice of the subscription step, the home screen and
// the connect behind it; an unknown code, a refused connect, a second
// submission, and the reset of the service menu that ends on the connect
// screen again.

#include "api/terminals_rest_client.h"
#include "kiosk_window_host.h"
#include "linked_board.h"
#include "open_view.h"
#include "rabbit_broker.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_eq_local_config.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/connect/connect_dialog_controller.h"
#include "views/home/logical_screen_overlay_stack.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Three panes of 1920 side by side, 3 x 1920 = 5760: the largest window a data row below opens, so
// the virtual display has to be at least this wide.
const QSize displaySize(5760, 1080);
// Milliseconds. An upper bound for waits that hang on the backends or the broker; a wait ends as
// soon as its condition holds, so a large value costs time only on failure.
constexpr int longWait = 60000;
const QString restaurantName = u"Чайхана «Самарканд» на Тверской"_s;

} // namespace

class TestConnectView : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase(), then set up and torn down around every case. Its sim records
    // requests and takes faults keyed by path. Declared before the view, so it is destroyed after
    // it.
    LinkedBoardFixture m_linked;
    // Null between cases. root() and the helpers built on it dereference it unchecked, so they may
    // be used only after showConnect() has returned true.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    // The board's root view at `size`: an unpaired board goes from its start
    // screen to the connect screen, here once that has faded in.
    bool showConnect(QSize size = QSize(1920, 1080))
    {
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s), size);
        if (!m_view)
            return false;
        // An item gets active focus only in an active window, and the keyboard cases wait for the
        // code field to have it.
        m_view->requestActivate();
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return false;
        // Existence alone is not enough: during the fade the screen is already in the tree, but
        // clicks and grabs would meet a half-shown dialog. Gives up after qWaitFor's default of
        // five seconds and returns false.
        return QTest::qWaitFor([&] {
            QQuickItem *screen = itemNamed(root(), u"ScreenConnect"_s);
            return screen && screen->opacity() == 1 && itemNamed(root(), u"codeField"_s);
        });
    }

    // Looked up anew on every call and null once the dialog has left the tree; homeOpened() and
    // the closed-dialog case use that null as their sign that it is gone.
    ConnectDialogController *dialog() const
    {
        QQuickItem *item = itemNamed(root(), u"dialogConnect"_s);
        return item ? item->property("controller").value<ConnectDialogController *>() : nullptr;
    }

    // Clicks `item` where it is drawn: after the next frame, so that what
    // just appeared has been laid out (a person sees it before touching it).
    void click(QQuickItem *item)
    {
        // The check returns from this helper only. The case is marked as failed, but by default
        // its caller goes on with its next line.
        QVERIFY(item);
        // The spy must exist before the frame is asked for, or a quick swap could be missed. The
        // update() is needed because a still scene draws no frames by itself, and the wait would
        // then run into its five seconds.
        QSignalSpy swapped(m_view.get(), &QQuickWindow::frameSwapped);
        m_view->update();
        QVERIFY(swapped.wait(5000));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRectOf(item).center().toPoint());
    }

    // A name that is not in the tree gives null, which click() reports as a failure.
    void clickNamed(const QString &name) { click(itemNamed(root(), name)); }

    // Keys are found as "key_" plus the character, so "12" clicks key_1 and then key_2. An empty
    // string clicks nothing, which the "nothing" row of the erase case uses.
    void typeOnKeypad(const QString &keys)
    {
        for (const QChar key : keys)
            clickNamed(u"key_"_s + key);
    }

    // The events go to the window, which hands them to the focused item: the code field must have
    // active focus first. Only Latin-1 characters survive the conversion.
    void typeOnKeyboard(const QString &keys)
    {
        for (const QChar key : keys)
            QTest::keyClick(m_view.get(), key.toLatin1());
    }

    QStringList routes() const { return ToolsNavigator::routeNames(root()); }

    // Counts over the requests recorded since they were last cleared, so a case that wants an
    // exact number calls clearRequests() first. A matching path adds true, that is 1.
    int payloadLookups()
    {
        int count = 0;
        for (const QJsonValue &request : m_linked.sim->requests())
            count += request[u"path"_s].toString().startsWith(u"/api/v1/payload/"_s);
        return count;
    }

    // The attributes of the board's last connect to the terminals service.
    QMap<QString, QString> lastConnectAttributes()
    {
        // Each later match overwrites the body, so the last connect wins. With no connect recorded
        // the body stays empty, the map too, and a lookup in it yields an empty string.
        QJsonObject body;
        for (const QJsonValue &request : m_linked.sim->requests()) {
            if (request[u"method"_s] == u"PUT"_s
                && request[u"path"_s].toString().endsWith(u"/connect"_s))
                body = QJsonDocument::fromJson(request[u"body"_s].toString().toUtf8()).object();
        }
        QMap<QString, QString> attributes;
        for (const QJsonValue &attribute : body[u"attributes"_s].toArray())
            attributes.insert(attribute[u"key"_s].toString(), attribute[u"value"_s].toString());
        return attributes;
    }

    // The colour of the code's underline as drawn.
    QColor underlineColour() const
    {
        // Reads one pixel, at the middle of the line's width and on its top row. Item coordinates
        // serve as pixel coordinates, which holds at a device pixel ratio of 1.
        const QRectF underline = sceneRectOf(itemNamed(root(), u"codeUnderline"_s));
        return m_view->grabWindow().pixelColor(
            QPoint(int(underline.center().x()), int(underline.top())));
    }

    // The fill of a key as drawn, beside its label.
    QColor fillOf(QQuickItem *key) const
    {
        // Eight pixels in from the left edge at half height: inside the key, yet clear of the
        // label in its middle. A key starting at x = 100 is sampled at x = 108.
        const QRectF rect = sceneRectOf(key);
        return m_view->grabWindow().pixelColor(
            QPoint(int(rect.left()) + 8, int(rect.center().y())));
    }

    // Waits until the home screen has replaced the connect screen.
    bool homeOpened()
    {
        // Both conditions count: with the route changed but the dialog still in the tree, a later
        // search by name could find the old dialog's button or text. The connect itself may still
        // be running when this returns true.
        return QTest::qWaitFor(
            [&] { return routes() == QStringList { u"ScreenHome"_s } && !dialog(); }, longWait);
    }

private slots:
    void initTestCase()
    {
        // Before any window opens, so that text is laid out and grabbed with the bundled fonts.
        QVERIFY(!BundledFonts::registerAll().isEmpty());
        LINKED_BOARD_START_BACKENDS(m_linked);
    }

    void init()
    {
        QVERIFY(m_linked.setUp());
        // Stored by an earlier case or run.
        waitOrThrow(inject<ServicePayloads>()->clear());
        // Left in place, the screens saved by the configuration case could show up in a later run
        // of it, which first checks that eq-screen-2 is absent.
        inject<ServiceEqLocalConfig>()->clear();
        // Short enough that the "silent" row of the refused connect, with its delay of 6 s, runs
        // into it. Raising it to 6 s or more would turn that row into a slow success.
        inject<TerminalsRestClient>()->client().setTimeout(3s);
    }

    void cleanup()
    {
        // The view goes first, while the services its items use are still set up; then the items
        // released for later deletion; the fixture last.
        m_view.reset();
        deleteReleasedItems();
        m_linked.tearDown();
        // The flag is static and outlives any dialog, so one left set would carry over into the
        // next case. Checked last, so that a failure here skips none of the teardown.
        QVERIFY(!ConnectDialogController::isConnectInProgress());
    }

    void aCodeTypedOnTheKeypadPairsTheBoard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("pane"); // where the card stands
        QTest::addColumn<QString>("choice"); // the button of the subscription step
        QTest::addColumn<SubscriptionMode>("mode");
        QTest::addColumn<QString>("tag"); // of the grabs
        QTest::newRow("one monitor")
            << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << u"restaurantButton"_s
            << SubscriptionMode::restaurant << u"1920"_s;
        // The window spans three panes and the middle one covers x = 1920 to 3839; the card has to
        // stand there, not across a seam between monitors.
        QTest::newRow("the middle of three")
            << QSize(5760, 1080) << QRect(1920, 0, 1920, 1080) << u"restaurantButton"_s
            << SubscriptionMode::restaurant << u"5760"_s;
        QTest::newRow("one monitor, by terminal group")
            << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << u"terminalGroupButton"_s
            << SubscriptionMode::terminalGroup << u"1920-group"_s;
    }

    // 123456 names a restaurant and a terminal group: the staff choose.
    void aCodeTypedOnTheKeypadPairsTheBoard()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, pane);
        QFETCH(QString, choice);
        QFETCH(SubscriptionMode, mode);
        QFETCH(QString, tag);
        QVERIFY(showConnect(size));

        // The card stands at its base size in the middle of its pane.
        const QRectF card = sceneRectOf(itemNamed(root(), u"connectCard"_s));
        QCOMPARE(card.size(), QSizeF(600, 440));
        QVERIFY2(pane.contains(card.toRect()), qPrintable(QString::number(card.x())));
        // QRect::center() rounds down: the middle pane gives (1920 + 3839) / 2 = 2879, while a
        // card centred exactly has 2880.0. The tolerance of 1 covers that difference.
        QVERIFY(qAbs(card.center().x() - pane.center().x()) <= 1);

        typeOnKeypad(u"1234567"_s); // a seventh digit changes nothing
        QCOMPARE(dialog()->code(), u"123456"_s);
        QCOMPARE(itemNamed(root(), u"codeField"_s)->property("text").toString(), u"123456"_s);
        keepGrab(m_view->grabWindow(), u"connect-code-"_s + tag);

        clickNamed(u"key_accept"_s);
        // The lookup is asynchronous: the step changes once the backend has answered.
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));
        // A no-break space stands between "в" and "ресторане"; an ordinary space here would make
        // the comparison fail.
        QCOMPARE(itemNamed(root(), u"dialogText"_s)->property("text").toString(),
            u"Вы хотите подключить терминал в\u00A0ресторане "_s + restaurantName + u'?');
        // The connect counts as running from the submission on, so already while the staff are
        // still being asked.
        QVERIFY(ConnectDialogController::isConnectInProgress());
        QTRY_VERIFY(itemNamed(root(), u"connectStep"_s)->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"connect-confirm-"_s + tag);

        clickNamed(u"primaryButton"_s);
        QTRY_VERIFY(itemNamed(root(), u"subscriptionStep"_s));
        keepGrab(m_view->grabWindow(), u"connect-subscription-"_s + tag);
        clickNamed(choice);

        QVERIFY(homeOpened());
        const auto payloads = inject<ServicePayloads>();
        // Checked before the payload is dereferenced on the next line.
        QVERIFY(payloads->isPaired());
        const TerminalInfo &pairing = payloads->payload()->payload.terminalInfo;
        QCOMPARE(pairing.restaurant.name, restaurantName);
        QCOMPARE(payloads->subscriptionMode(), mode);
        // The connect runs behind the home screen.
        QVERIFY(QTest::qWaitFor(
            [] {
                // The log line is the signal that the work behind the home screen is over, so its
                // wording must match what the connect code writes. The checks after it can then
                // read the final state without waiting.
                return loggedLines().join(u'\n').contains(
                    u"Connect: sendConnect + startup media done after home open"_s);
            },
            longWait));
        QVERIFY(inject<ServiceTerminals>()->connectData().has_value());
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(!ConnectDialogController::isConnectInProgress());
        QVERIFY(!itemNamed(root(), u"dialogConnectError"_s));
        // The service hears what the board follows, and that the other is off.
        const bool byGroup = mode == SubscriptionMode::terminalGroup;
        const QMap<QString, QString> sent = lastConnectAttributes();
        // In the two restaurant rows the group's attribute is "disabled" and the restaurant's
        // carries its id; in the "by terminal group" row it is the other way round.
        QCOMPARE(sent.value(u"Subscription.ElectronicQueue.TerminalGroup.Id"_s),
            byGroup ? pairing.terminalGroup.id : u"disabled"_s);
        // The restaurant's id is optional. If it were missing, an empty string would be expected
        // here.
        QCOMPARE(sent.value(u"Subscription.ElectronicQueue.Restaurant.Id"_s),
            byGroup ? u"disabled"_s : pairing.restaurant.id.value_or(QString()));
    }

    void theEraseKeyTakesTheLastDigit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("submitted"); // and found unknown
        QTest::addColumn<QString>("left");

        QTest::newRow("three digits") << u"123"_s << false << u"12"_s;
        QTest::newRow("the only digit") << u"7"_s << false << QString();
        QTest::newRow("nothing") << QString() << false << QString();
        // Erasing has two effects here: 999999 becomes 99999, and the error state left by the
        // failed lookup is cleared.
        QTest::newRow("an unknown code") << u"999999"_s << true << u"99999"_s;
    }

    void theEraseKeyTakesTheLastDigit()
    {
        QFETCH(QString, typed);
        QFETCH(bool, submitted);
        QFETCH(QString, left);
        QVERIFY(showConnect());
        typeOnKeypad(typed);
        if (submitted) {
            clickNamed(u"key_accept"_s);
            QTRY_VERIFY(dialog()->isInvalidCode());
            // Waits the lookup out, so that the erase below meets an idle dialog.
            QTRY_VERIFY(!dialog()->isBusy());
            // Each try grabs a new frame, so a colour still on its way to red does not fail the
            // check.
            QTRY_COMPARE(underlineColour(), QColor(0xEB, 0x3D, 0x30));
        }
        QQuickItem *field = itemNamed(root(), u"codeField"_s);
        QCOMPARE(field->property("text").toString(), typed);

        clickNamed(u"key_erase"_s);
        QTRY_COMPARE(field->property("text").toString(), left);
        QCOMPARE(dialog()->code(), left);
        // Nothing is red any more, and the accept key is red only with a code.
        QTRY_COMPARE(underlineColour(), QColor(0x10, 0x10, 0x10));
        QCOMPARE(field->property("color").value<QColor>(), QColor(0x10, 0x10, 0x10));
        // Erasing "123" leaves "12" and the key stays red; erasing "7" leaves nothing and it turns
        // light.
        QTRY_COMPARE(fillOf(itemNamed(root(), u"key_accept"_s)),
            left.isEmpty() ? QColor(0xF8, 0xF8, 0xF8) : QColor(0xFF, 0x1E, 0x1E));
        keepGrab(m_view->grabWindow(), u"connect-erase-"_s + QTest::currentDataTag());
    }

    // 654321's restaurant has no id: its terminal group is what it follows.
    void theKeyboardTypesErasesAndSubmits()
    {
        QVERIFY(showConnect());
        // Without this wait the first keys could arrive before the field has focus and be lost.
        QTRY_VERIFY(itemNamed(root(), u"codeField"_s)->hasActiveFocus());
        // The "a" is dropped, 6 5 4 3 2 1 fill the six places, and the 9 finds none left.
        typeOnKeyboard(u"65a43219"_s); // not a digit, and a seventh digit
        QCOMPARE(dialog()->code(), u"654321"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        QCOMPARE(dialog()->code(), u"65432"_s);
        typeOnKeyboard(u"1"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));

        // "Отмена" keeps the code.
        clickNamed(u"secondaryButton"_s);
        QTRY_VERIFY(itemNamed(root(), u"pinStep"_s));
        QCOMPARE(dialog()->code(), u"654321"_s);
        // Cancelling ends the attempt; were the flag still set, the second submission below would
        // count as one made while another runs.
        QVERIFY(!ConnectDialogController::isConnectInProgress());
        QTRY_VERIFY(itemNamed(root(), u"codeField"_s)->hasActiveFocus());
        // Key_Enter is the key of the numeric pad, Key_Return above that of the main block; both
        // have to submit.
        QTest::keyClick(m_view.get(), Qt::Key_Enter);
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));
        clickNamed(u"primaryButton"_s);

        QVERIFY(homeOpened());
        // No subscription button was clicked in this case: the mode follows from the pairing
        // alone.
        QCOMPARE(inject<ServicePayloads>()->subscriptionMode(), SubscriptionMode::terminalGroup);
        // The connect goes on behind the home screen and must end before cleanup() checks the
        // flag.
        QTRY_VERIFY_WITH_TIMEOUT(!ConnectDialogController::isConnectInProgress(), longWait);
    }

    void anUnknownCodeTurnsTheFieldRed()
    {
        QVERIFY(showConnect());
        typeOnKeypad(u"999999"_s);
        clickNamed(u"key_accept"_s);
        QTRY_VERIFY(dialog()->isInvalidCode());
        QTRY_VERIFY(!dialog()->isBusy());
        // The dialog stays on the code's step, and the attempt is given up without pairing the
        // board.
        QVERIFY(itemNamed(root(), u"pinStep"_s));
        QVERIFY(!ConnectDialogController::isConnectInProgress());
        QVERIFY(!inject<ServicePayloads>()->isPaired());
        QVERIFY(!itemNamed(root(), u"alertTitle"_s)); // nothing else is shown

        // One frame serves both the saved picture and the pixel check, so the picture shows
        // exactly what was judged.
        const QImage frame = m_view->grabWindow();
        keepGrab(frame, u"connect-invalid"_s);
        const QRectF underline = sceneRectOf(itemNamed(root(), u"codeUnderline"_s));
        const QPoint onUnderline(int(underline.center().x()), int(underline.top()));
        QVERIFY2(frame.pixelColor(onUnderline) == QColor(0xEB, 0x3D, 0x30),
            qPrintable(
                frame.pixelColor(onUnderline).name() + u' ' + QString::number(underline.top())));
        QCOMPARE(itemNamed(root(), u"codeField"_s)->property("color").value<QColor>(),
            QColor(0xEB, 0x3D, 0x30));

        // The code can be corrected: an erase takes the red away.
        QTRY_VERIFY(itemNamed(root(), u"codeField"_s)->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        // Checked without a retry: the key event is handled within keyClick(), so the state has to
        // have changed by now.
        QVERIFY(!dialog()->isInvalidCode());
        QCOMPARE(dialog()->code(), u"99999"_s);
    }

    // A failing service says so over the dialog, which stays usable.
    void aFailingLookupShowsItsAlert()
    {
        QVERIFY(showConnect());
        // The path is a pattern anchored at its start, so the lookup gets the 503 whichever code
        // is typed.
        QVERIFY(m_linked.sim->addFault(
            { { u"path"_s, u"^/api/v1/payload/"_s }, { u"status"_s, 503 } }));
        typeOnKeypad(u"123456"_s);
        clickNamed(u"key_accept"_s);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"alertTitle"_s), longWait);
        QQuickItem *title = itemNamed(root(), u"alertTitle"_s);
        QTRY_VERIFY(title->isVisible() && !title->property("text").toString().isEmpty());
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        // Full opacity means the alert has finished fading in, so the grab shows it whole and the
        // click below meets it in place.
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"connect-lookup-alert"_s);
        QVERIFY(!inject<ServicePayloads>()->isPaired());

        QQuickItem *alert = overlays->top();
        // Searched for within the topmost overlay, so that the button clicked is the one of this
        // alert.
        click(itemNamed(alert, u"alertButton"_s));
        QTRY_COMPARE(overlays->depth(), 0);
        QTRY_VERIFY(!dialog()->isBusy());
        QVERIFY(itemNamed(root(), u"pinStep"_s));
    }

    void aSecondSubmissionWhileOneRunsDoesNothing()
    {
        QVERIFY(showConnect());
        // payloadLookups() counts what is recorded, so the record starts empty here.
        QVERIFY(m_linked.sim->clearRequests());
        // Long enough for the three attempts below on a loaded machine.
        QVERIFY(m_linked.sim->addFault(
            { { u"path"_s, u"^/api/v1/payload/"_s }, { u"delayMs"_s, 4000 } }));
        typeOnKeypad(u"123456"_s);
        clickNamed(u"key_accept"_s);
        // Checked at once, without a retry: the dialog must be busy as soon as the click has been
        // handled, or a quick second press could slip in.
        QVERIFY(dialog()->isBusy());
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        clickNamed(u"key_accept"_s);
        // The direct call goes past the keys and the focus, so it shows that the controller itself
        // turns a second submission down.
        dialog()->submit();
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"confirmStep"_s), longWait);
        QCOMPARE(payloadLookups(), 1);
        // Cancelling ends the attempt the confirmation holds open; cleanup() would otherwise find
        // it still running.
        clickNamed(u"secondaryButton"_s);
    }

    // The flow ends quietly and lets the next dialog connect.
    void aDialogClosedDuringTheLookupReleasesTheConnect()
    {
        QVERIFY(showConnect());
        // The delay keeps the lookup unanswered while the home screen replaces the dialog.
        QVERIFY(m_linked.sim->addFault(
            { { u"path"_s, u"^/api/v1/payload/"_s }, { u"delayMs"_s, 1500 } }));
        typeOnKeypad(u"123456"_s);
        clickNamed(u"key_accept"_s);
        QVERIFY(ConnectDialogController::isConnectInProgress());
        QVERIFY(inject<ToolsNavigator>()->set(
            root(), QUrl(u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s)));
        QTRY_VERIFY(!dialog());
        // The running lookup may outlive its dialog, so the flag can clear later than the dialog
        // goes. The late answer must not pair the board, as the next check shows.
        QTRY_VERIFY_WITH_TIMEOUT(!ConnectDialogController::isConnectInProgress(), longWait);
        QVERIFY(!inject<ServicePayloads>()->isPaired());
        QCOMPARE(routes(), QStringList { u"ScreenHome"_s });
    }

    void aRefusedConnectShowsTheErrorDialogOverHome_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        // The pattern is tied to the end of the path, so the code lookup passes and only the
        // connect that follows is hit.
        QTest::newRow("500") << QJsonObject { { u"path"_s, u"/connect$"_s }, { u"status"_s, 500 } };
        // Longer than the client waits (3 s here).
        QTest::newRow("silent") << QJsonObject { { u"path"_s, u"/connect$"_s },
            { u"delayMs"_s, 6000 } };
    }

    void aRefusedConnectShowsTheErrorDialogOverHome()
    {
        QFETCH(QJsonObject, fault);
        QVERIFY(showConnect());
        QVERIFY(m_linked.sim->addFault(fault));
        // This code leads from the confirmation straight to the home screen, with no subscription
        // step to answer.
        typeOnKeypad(u"654321"_s);
        clickNamed(u"key_accept"_s);
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));
        clickNamed(u"primaryButton"_s);
        QVERIFY(homeOpened());

        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"dialogConnectError"_s), longWait);
        QQuickItem *error = itemNamed(root(), u"dialogConnectError"_s);
        // Searched for inside the error dialog, since the connect dialog uses the same object
        // name. A 500 and a timeout have to give the same text.
        QCOMPARE(itemNamed(error, u"dialogText"_s)->property("text").toString(), u"Неверный код"_s);
        QVERIFY(itemNamed(error, u"errorLabel"_s)->isVisible());
        QVERIFY(itemNamed(root(), u"ScreenHome"_s)->isVisible());
        // The pairing stays: the board reconnects by itself later.
        QVERIFY(inject<ServicePayloads>()->isPaired());
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"connect-error-over-home"_s);

        // Meanwhile the footer says offline.
        QVERIFY(inject<ServiceConnectionHealth>()->offlineFallback());
        QTRY_VERIFY(!itemNamed(root(), u"onlineDotLeft"_s)->isVisible());

        click(itemNamed(error, u"primaryButton"_s));
        QTRY_COMPARE(overlays->depth(), 0);
        QVERIFY(!ConnectDialogController::isConnectInProgress());
        QVERIFY(loggedLines().join(u'\n').contains(u"Failed manual connect"_s));

        // The managed reconnect takes over and brings the link up by itself.
        QTRY_VERIFY_WITH_TIMEOUT(inject<ServiceRabbit>()->isListening(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(!inject<ServiceConnectionHealth>()->offlineFallback(), longWait);
        QTRY_VERIFY(itemNamed(root(), u"onlineDotLeft"_s)->isVisible());
    }

    // Opened by a long press on the dialog's title, the menu's window
    // button makes the board an ordinary 1280x800 window with a frame
    // through the host, and its
    // last button asks the host to close the window and ends with code 0.
    void theMenuSwitchesTheWindowAndQuits()
    {
        QVERIFY(showConnect());
        auto &registry = ServiceRegistry::instance();
        // Keeps a reference to the view, so it must be out of the registry before cleanup()
        // destroys the view; the end of the case puts a plain channel back.
        auto host = std::make_shared<KioskWindowHost>(*m_view);
        registry.unregister<HostWindowChannel>();
        registry.registerSingleton<HostWindowChannel>(host);
        std::optional<int> exitCode;
        // Starts from a known state: the button's first label and the effect of the click both
        // depend on the stored value.
        inject<ToolsStorage>()->putBool(StorageKeys::windowedMode, false);
        const auto window = inject<ToolsAppWindow>();
        // Takes the place of the real exit, which would end the whole test program. The lambda
        // writes to a local variable, so it may run only while this case does.
        window->setProcessExit([&exitCode](int code) { exitCode = code; });
        waitOrThrow(window->init());

        QQuickItem *title = itemNamed(root(), u"dialogTitle"_s);
        const QPoint point = sceneRectOf(title).center().toPoint();
        // Pressed and not released until the menu is there: the wait below doubles as the long
        // press, with 3 s as its limit.
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, point);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"screenDebug"_s), 3000);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, point);
        QQuickItem *windowed = itemNamed(root(), u"windowedMode"_s);
        QCOMPARE(windowed->property("label").toString(), u"Открыть в окне"_s);

        click(windowed);
        QCOMPARE(windowed->property("label").toString(), u"Отключить режим окна"_s);
        // Retried because the window system applies a new geometry asynchronously, whereas the
        // label has to change with the click.
        QTRY_COMPARE(m_view->geometry().size(), QSize(1280, 800));
        QVERIFY(!m_view->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!m_view->flags().testFlag(Qt::FramelessWindowHint));
        // The choice must be stored too; a missing value counts as off and fails the check.
        QVERIFY(inject<ToolsStorage>()->getBoolNullable(StorageKeys::windowedMode).value_or(false));

        click(itemNamed(root(), u"quit"_s));
        QTRY_VERIFY(exitCode.has_value());
        QCOMPARE(*exitCode, 0);
        QTRY_VERIFY(!m_view->isVisible());
        // Puts the stored mode and the channel back to what other cases expect.
        inject<ToolsStorage>()->putBool(StorageKeys::windowedMode, false);
        registry.unregister<HostWindowChannel>();
        registry.registerSingleton<HostWindowChannel>(std::make_shared<HostWindowChannel>());
    }

    // Typed in the service menu's editor and saved: the board shows the new
    // screens, and the terminals service got the same configuration.
    void anEditedConfigurationReachesTheBoardAndTheService()
    {
        QVERIFY(showConnect());
        typeOnKeypad(u"654321"_s);
        clickNamed(u"key_accept"_s);
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));
        clickNamed(u"primaryButton"_s);
        QVERIFY(homeOpened());
        QTRY_VERIFY_WITH_TIMEOUT(!ConnectDialogController::isConnectInProgress(), longWait);
        // The state before the edit: without this check, finding eq-screen-2 later would prove
        // nothing.
        QVERIFY(!itemNamed(root(), u"eq-screen-2"_s));

        clickNamed(u"time"_s);
        QTRY_VERIFY(itemNamed(root(), u"configEditor"_s));
        clickNamed(u"configEditor"_s);
        QTRY_VERIFY(itemNamed(root(), u"configText"_s));
        clickNamed(u"configText"_s);
        // Selects the text already in the editor, so that the first typed character replaces it.
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        // Wrapped in a QByteArray because a loop over the bare literal would also type its
        // terminating zero byte.
        for (const char key : QByteArray("{\"screens\":[{\"number\":1},{\"number\":2}]}"))
            QTest::keyClick(m_view.get(), key);
        // Cleared just before saving, so that the uploads counted below belong to this save.
        QVERIFY(m_linked.sim->clearRequests());
        clickNamed(u"save"_s);

        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"eq-screen-2"_s), longWait);
        // Applied first, then uploaded.
        const auto uploads = [this] {
            // Built anew from the recorded requests on each call, so that the retrying comparison
            // below can see an upload arrive.
            QJsonArray found;
            for (const QJsonValue &request : m_linked.sim->requests()) {
                if (request[u"method"_s] == u"PUT"_s
                    && request[u"path"_s].toString().endsWith(u"/configs"_s))
                    found << request;
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), 1, longWait);
        // The body is an array of configurations. The first one's data must hold the two screens
        // typed above, numbers 1 and 2.
        const QJsonArray sent
            = QJsonDocument::fromJson(uploads()[0][u"body"_s].toString().toUtf8()).array();
        QCOMPARE(sent[0][u"data"_s][u"screens"_s].toArray().size(), 2);
    }

    void resetReturnsToTheConnectScreen()
    {
        QVERIFY(showConnect());
        typeOnKeypad(u"654321"_s);
        clickNamed(u"key_accept"_s);
        QTRY_VERIFY(itemNamed(root(), u"confirmStep"_s));
        clickNamed(u"primaryButton"_s);
        QVERIFY(homeOpened());
        // The reset has to start from a fully connected board; otherwise the checks that the link
        // and the connect data are gone could pass without it doing anything.
        QTRY_VERIFY_WITH_TIMEOUT(inject<ServiceRabbit>()->isListening(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(!ConnectDialogController::isConnectInProgress(), longWait);

        clickNamed(u"time"_s);
        QTRY_VERIFY(itemNamed(root(), u"resetConnection"_s));
        // The connect data is dereferenced here, which the two waits above allow: the connect has
        // succeeded by then.
        QVERIFY(itemNamed(root(), u"identifierText"_s)
                    ->property("text")
                    .toString()
                    .startsWith(u"ID компонента очереди: "_s
                        + inject<ServiceTerminals>()->connectData()->id));
        clickNamed(u"resetConnection"_s);

        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        QTRY_COMPARE(overlays->depth(), 0);
        // Not retried: once the connect screen is the only route and the menu has closed, pairing,
        // token, broker link and connect data must already be gone.
        QVERIFY(!inject<ServicePayloads>()->isPaired());
        QVERIFY(!inject<ServiceAuth>()->isContainsToken());
        QVERIFY(!inject<ServiceRabbit>()->isListening());
        QVERIFY(!inject<ServiceTerminals>()->connectData());
        // The stored copy has to go as well as the one in memory.
        QVERIFY(!inject<ToolsStorage>()->getStringNullable(StorageKeys::payload));

        // The menu opened again, from the connect dialog's title, shows the
        // cleared values.
        QTRY_VERIFY(itemNamed(root(), u"dialogTitle"_s));
        QQuickItem *title = itemNamed(root(), u"dialogTitle"_s);
        const QPoint point = sceneRectOf(title).center().toPoint();
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, point);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"screenDebug"_s), 3000);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, point);
        // The whole text is compared. The terminal's own id is still shown after the reset, while
        // the queue component and the plugin read as not connected or not defined.
        QCOMPARE(itemNamed(root(), u"identifierText"_s)->property("text").toString(),
            u"ID компонента очереди: нет подключения\nID терминала: "_s
                + inject<ServiceTerminals>()->terminalId()
                + u"\nID плагина: не определён\nID терминала плагина: не определён\n"
                  "Часы киоска совпадают с сервером"_s);
    }
};

// Supplies the program's entry point and runs the class on a virtual display of the given size.
// The .moc include after it is needed because a Q_OBJECT class is defined in a source file.
XVFB_TEST_MAIN(TestConnectView, displaySize)

#include "test_connect_view.moc"
