// The whole program as a restaurant meets it: the real binary on a virtual
// display with its own profile, the stand-in backends and a private
// RabbitMQ. Clicks and keys go through the display (xdotool); what is on
// screen is read from the program's item tree through its --probe socket,
// and grabs are checked by pixel probes. Each step builds on the one before.

#include "board_program.h"
#include "board_queue_probes.h"
#include "rabbit_broker.h"
#include "sim_process.h"
#include "test_support.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// In milliseconds, an upper bound for waits that end as soon as their condition holds. Waits for a
// restarted broker or sim use twice this.
constexpr int longWait = 60000;
// The sim's kitchen makes an order ready 30 to 90 s after it came in.
constexpr int kitchenWait = 150000;

} // namespace

// Qt Test runs the slots in the order they are declared, and here that order is the script:
// connect, refused lookup, pairing, a flight, lost broker, config editor, logs, restart. The
// screen, the pairing and the typed code carry over from one slot to the next, so moving or
// removing one changes what the later ones start from.
class TestWholeProgram : public QObject
{
    Q_OBJECT

private:
    using Item = BoardProgram::Item;

    // Members are destroyed in reverse order, so the board goes before the sim, the broker and the
    // display it uses.
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    // Zero until the sim has first started, then the port it got. It is kept so that a later sim
    // can be found at the address the board already uses.
    quint16 m_simPort = 0;
    QTemporaryDir m_profile;
    std::unique_ptr<BoardProgram> m_board;

    // Needs m_broker, whose arguments tell the sim where to publish. The first call passes no port
    // and remembers the one the sim reports; later calls ask for that port again. A new sim is
    // constructed before the assignment drops the old one, so a restart on the same port has to
    // reset m_sim first.
    bool startSim()
    {
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"2"_s }
                + m_broker->simArguments()
                + (m_simPort ? QStringList { u"--port"_s, QString::number(m_simPort) }
                             : QStringList()));
        if (!m_sim->isReady())
            return false;
        m_simPort = m_sim->port();
        return true;
    }

    QList<Item> shownNamed(const QString &name) { return m_board->shownNamed(name); }
    bool isShown(const QString &name) { return m_board->isShown(name); }
    QStringList routes() { return m_board->routes(); }
    bool tap(const QString &name) { return m_board->tap(name); }
    QString logTail() const { return m_board->logTail(); }

    // The picture is written into the temporary profile and also handed to keepGrab() under a
    // "whole-program-" name. Callers that probe pixels or count grabs get the image itself.
    QImage grab(const QString &name)
    {
        const QImage image = m_board->grab(m_profile.filePath(name + u".png"_s));
        keepGrab(image, u"whole-program-"_s + name);
        return image;
    }

    QStringList shownNumbers(const QString &columnName)
    {
        return BoardQueueProbes::shownNumbers(*m_board, columnName);
    }

    bool showsLastPublishedQueue()
    {
        return BoardQueueProbes::showsLastPublishedQueue(*m_board, *m_sim, longWait);
    }

    // Whether an item of that name drawn now has a text with `part` in it.
    bool anyShownText(const QString &name, const QString &part)
    {
        // With no such item drawn the loop does not run and the answer is false, so a negated
        // check also passes while the list is empty.
        for (const Item &item : shownNamed(name)) {
            for (const QString &text : item.texts) {
                if (text.contains(part))
                    return true;
            }
        }
        return false;
    }

    // Whether items of that name are drawn now, each with `part` in a text.
    bool allShownTexts(const QString &name, const QString &part)
    {
        // std::all_of is true for an empty range, so the emptiness check is needed: without it, a
        // list that is blank for a moment while it is being filtered would count as a match.
        const QList<Item> shown = shownNamed(name);
        return !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](const Item &item) {
            return std::any_of(item.texts.cbegin(), item.texts.cend(),
                [&](const QString &text) { return text.contains(part); });
        });
    }

    bool isOnline() { return BoardQueueProbes::isOnline(*m_board); }

private slots:
    void initTestCase()
    {
        // A missing tool, display or broker skips the program's tests, since it says nothing about
        // the board. A broker that is available but does not become ready is a failure.
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("xdotool is not installed");
        m_display = std::make_unique<XvfbDisplay>(QSize(1920, 1080));
        if (!m_display->isReady())
            QSKIP(qPrintable(m_display->errorString()));
        m_broker = std::make_unique<RabbitBroker>();
        if (!m_broker->isAvailable())
            QSKIP(qPrintable(m_broker->errorString()));
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        // The broker has to be running first because startSim() takes arguments from it.
        QVERIFY2(startSim(), qPrintable(m_sim->errorString()));
        QVERIFY(m_profile.isValid());
        // Only sets up the binary, profile and display; the first test starts the process, once
        // the sim's port is known.
        m_board = std::make_unique<BoardProgram>(
            QStringLiteral(ORVANTA_BIN), m_profile.path(), m_display->name());
    }

    // Ends the board while its display, broker and sim are still there, without leaving it to the
    // order of destruction.
    void cleanupTestCase() { m_board.reset(); }

    void aNewBoardShowsTheConnectScreen()
    {
        QVERIFY(m_board->start(m_simPort));
        QTRY_VERIFY_WITH_TIMEOUT(routes() == QStringList { u"ScreenConnect"_s }, longWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->isFullyShown(u"connectCard"_s), longWait);
        const QImage connect = grab(u"connect"_s);
        QCOMPARE(connect.size(), QSize(1920, 1080));
        // Black around the dialog's card, the card drawn in the middle.
        const Item card = shownNamed(u"connectCard"_s).value(0);
        // value(0) gives a default item when nothing matched, so this catches a card that vanished
        // between the wait and this reading.
        QVERIFY(card.shown);
        QVERIFY(near(connect.pixel(10, 10), Qt::black));
        QVERIFY2(!near(connect.pixel(card.rect.center().toPoint()), Qt::black),
            qPrintable(describe(connect.pixel(card.rect.center().toPoint()))));
    }

    void aLookupRefusedByTheServiceShowsItsAlert()
    {
        // The next test presses accept on the same code without clearing this fault, so it counts
        // on the fault no longer applying after this one lookup.
        QVERIFY(m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"status"_s, 503 },
            { u"body"_s, u"{\"error\": \"Сервис недоступен\"}"_s },
            { u"contentType"_s, u"application/json"_s } }));
        for (const QChar key : u"123456"_s)
            QVERIFY(tap(u"key_"_s + key));
        // The keys go through the display and reach the program some time later, so the field is
        // polled until all six digits are there.
        QTRY_COMPARE(shownNamed(u"codeField"_s).value(0).texts, QStringList { u"123456"_s });
        QVERIFY(tap(u"key_accept"_s));
        QVERIFY2(
            QTest::qWaitFor([this] { return m_board->isFullyShown(u"alertTitle"_s); }, longWait),
            qPrintable(logTail()));
        // The service's "error" text is what the alert's title shows, in capitals. The button's
        // caption is compared without regard to case.
        QCOMPARE(
            shownNamed(u"alertTitle"_s).value(0).texts, QStringList { u"СЕРВИС НЕДОСТУПЕН"_s });
        QVERIFY(shownNamed(u"alertButton"_s)
                    .value(0)
                    .texts.contains(u"Понятно"_s, Qt::CaseInsensitive));
        grab(u"pairing-refused"_s);

        QVERIFY(tap(u"alertButton"_s));
        QTRY_VERIFY(!isShown(u"alertTitle"_s));
        QCOMPARE(routes(), QStringList { u"ScreenConnect"_s });
    }

    void theCodeTypedOnTheKeypadPairsTheBoard()
    {
        // Nothing is typed here: the digits entered before the refusal have to be still in the
        // field after the alert is closed.
        QTRY_COMPARE(shownNamed(u"codeField"_s).value(0).texts, QStringList { u"123456"_s });
        QVERIFY(tap(u"key_accept"_s));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(u"confirmStep"_s), longWait);
        QVERIFY(tap(u"primaryButton"_s));
        QVERIFY(tap(u"restaurantButton"_s));

        QTRY_VERIFY_WITH_TIMEOUT(routes() == QStringList { u"ScreenHome"_s }, longWait);
        QVERIFY2(showsLastPublishedQueue(), qPrintable(logTail()));
        grab(u"home"_s);
    }

    void anOrderTurningReadyFliesToItsColumn()
    {
        // followAFlight() calls the function with a running number for each grab, and the function
        // reports whether a picture came back.
        const BoardQueueProbes::Flight flight = BoardQueueProbes::followAFlight(
            *m_board, kitchenWait, [this](int n) { return !grab(u"flight-%1"_s.arg(n)).isNull(); });
        const QString number = flight.number;
        QVERIFY2(!number.isEmpty(), qPrintable(u"no order became ready\n"_s + logTail()));
        QVERIFY2(flight.grabs > 0, "no grab caught the card flying");
        // Two positions are the least that show movement; a card that jumped straight to its
        // column would give fewer.
        QVERIFY2(flight.positions.size() > 1, "the card in flight did not move");
        // The number may still be in flight when followAFlight() returns, so its arrival is waited
        // for. After that it must have left the other column.
        QTRY_VERIFY_WITH_TIMEOUT(shownNumbers(u"readyColumn"_s).contains(number), longWait);
        QVERIFY(!shownNumbers(u"inWorkColumn"_s).contains(number));
    }

    void aLostBrokerShowsTheStubAndTheBoardHealsItself()
    {
        // Makes sure the board starts out online; otherwise the stub could be there already and
        // stopping the broker would prove nothing.
        QVERIFY(isOnline());
        QVERIFY(m_broker->stop());
        QVERIFY2(QTest::qWaitFor([this] { return isShown(u"offline-queue-stub"_s); }, longWait),
            qPrintable(logTail()));
        QVERIFY(!isShown(u"onlineDotLeft"_s));
        QVERIFY(!isShown(u"onlineDotRight"_s));
        // The stub covers the whole queue pane: its picture in the middle,
        // black where the columns' headers were.
        const QImage offline = grab(u"offline"_s);
        const Item stub = shownNamed(u"offline-queue-stub"_s).value(0);
        QVERIFY(!offline.isNull());
        // Nearly the full 1920 pixels of the display, so the stub spans both columns.
        QVERIFY(stub.rect.width() > 1800);
        QVERIFY(!near(offline.pixel(960, 400), Qt::black));
        QVERIFY2(
            near(offline.pixel(100, 80), Qt::black), qPrintable(describe(offline.pixel(100, 80))));
        QVERIFY(near(offline.pixel(1500, 80), Qt::black));

        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
        // No tap or key is sent between the broker's return and this check: the board has to
        // reconnect by itself.
        QTRY_VERIFY_WITH_TIMEOUT(isOnline(), 2 * longWait);
        QVERIFY2(showsLastPublishedQueue(), qPrintable(logTail()));
        grab(u"back-online"_s);
    }

    void theConfigEditorRefusesABrokenTextAndSavesAGoodOne()
    {
        QVERIFY(tap(u"timeTapArea"_s));
        QVERIFY(tap(u"configEditor"_s));
        QTRY_VERIFY(m_board->isFullyShown(u"configText"_s));
        // Kept for the way back, as undoing below stops when the field holds exactly this text
        // again.
        const QString original = shownNamed(u"configText"_s).value(0).texts.value(0);
        QVERIFY(original.contains(u"\"electronicQueue\""_s));

        QVERIFY(tap(u"configText"_s));
        // Selects everything, so the typed text replaces the configuration in place of being added
        // to it.
        QVERIFY(m_board->press(u"ctrl+a"_s));
        QVERIFY(m_board->type(u"{\"a\": 1,}"_s));
        QTRY_COMPARE(shownNamed(u"configText"_s).value(0).texts.value(0), u"{\"a\": 1,}"_s);
        QVERIFY(tap(u"save"_s));
        QTRY_VERIFY(m_board->isFullyShown(u"alertMessage"_s));
        // In {"a": 1,} the comma is the 8th character and the closing brace the 9th. The brace is
        // where a further member was expected, hence column 9.
        const QString refused = u"Некорректный JSON: строка 1, столбец 9"_s;
        QCOMPARE(shownNamed(u"alertMessage"_s).value(0).texts, QStringList { refused });
        QCOMPARE(shownNamed(u"errorText"_s).value(0).texts, QStringList { refused });
        grab(u"config-refused"_s);
        QVERIFY(tap(u"alertButton"_s));
        QTRY_VERIFY(!isShown(u"alertMessage"_s));

        // Undone back to the board's own configuration, which saves.
        QVERIFY(tap(u"configText"_s));
        // How many undo steps the replacement makes depends on how the field groups typed keys, so
        // undo is pressed until the text is back, at most five times.
        for (int undo = 0;
             undo < 5 && shownNamed(u"configText"_s).value(0).texts.value(0) != original; ++undo)
            QVERIFY(m_board->press(u"ctrl+z"_s));
        QTRY_COMPARE(shownNamed(u"configText"_s).value(0).texts.value(0), original);
        // The message under the editor has to be gone once the text is good again, before anything
        // is saved.
        QVERIFY(!isShown(u"errorText"_s));
        QVERIFY(tap(u"save"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_board->isFullyShown(u"alertMessage"_s), longWait);
        QCOMPARE(shownNamed(u"alertMessage"_s).value(0).texts,
            QStringList { u"Конфиг применён и отправлен в сервис терминалов"_s });
        grab(u"config-saved"_s);
        QVERIFY(tap(u"alertButton"_s));
        QVERIFY(tap(u"back"_s));
        QTRY_VERIFY(isShown(u"screenDebug"_s));
        QVERIFY(tap(u"backToBoard"_s));
        QTRY_VERIFY(!isShown(u"screenDebug"_s));
        QVERIFY(isOnline());
    }

    void theLogViewerFiltersSearchesCopiesAndSavesAnEntry()
    {
        QVERIFY(tap(u"timeTapArea"_s));
        QVERIFY(tap(u"logs"_s));
        QTRY_VERIFY(isShown(u"logBody"_s));
        // At first only requests are listed; the chip lets everything in.
        QVERIFY(!anyShownText(u"logBody"_s, u"[ScreenDebug.open]"_s));
        QVERIFY(tap(u"chip-Request"_s));
        QTRY_VERIFY(anyShownText(u"logBody"_s, u"[ScreenDebug.open]"_s));

        // The storage's lines found, then hidden by a long press on their chip.
        QVERIFY(tap(u"logsSearch"_s));
        QVERIFY(m_board->type(u"ToolsStorage"_s));
        QTRY_VERIFY(allShownTexts(u"logBody"_s, u"ToolsStorage"_s));
        // The search has left only the storage's lines on screen, so hiding that group leaves no
        // line at all, and the check below can wait for an empty list.
        QVERIFY(m_board->longPress(u"chip-ToolsStorage"_s));
        QTRY_VERIFY(!isShown(u"logBody"_s));
        grab(u"logs-storage-hidden"_s);

        // The old search text is still in the field; selecting it first lets the new one replace
        // it.
        QVERIFY(tap(u"logsSearch"_s));
        QVERIFY(m_board->press(u"ctrl+a"_s));
        // (Latin letters only: xdotool types others through a key it remaps
        // for each, which a busy client can read before the remapping.)
        QVERIFY(m_board->type(u"config: upload"_s));
        QTRY_VERIFY(allShownTexts(u"logBody"_s, u"config: upload"_s));
        QVERIFY(tap(u"logBody"_s));
        QVERIFY(tap(u"copyEntry"_s));
        QTRY_COMPARE(
            shownNamed(u"notificationText"_s).value(0).texts, QStringList { u"Скопировано"_s });
        QVERIFY(tap(u"shareEntry"_s));
        const QString saved = u"Запись сохранена: "_s;
        // The same notification item still shows the text about copying at first, so the wait is
        // for the new beginning and not just for a notification.
        QTRY_VERIFY(shownNamed(u"notificationText"_s).value(0).texts.value(0).startsWith(saved));
        // What follows the fixed beginning is the path of the saved file, which is then opened to
        // see that the chosen entry was really written.
        const QString path
            = shownNamed(u"notificationText"_s).value(0).texts.value(0).mid(saved.size());
        grab(u"logs-entry-saved"_s);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(file.readAll().contains("eq local config: upload"));

        // The notification lies over the tools row; a tap puts it away.
        QVERIFY(tap(u"notificationText"_s));
        QTRY_VERIFY(!isShown(u"notificationText"_s));
        QVERIFY(tap(u"logsBack"_s));
        QTRY_VERIFY(!isShown(u"screenLogs"_s));
        QVERIFY(tap(u"backToBoard"_s));
        QTRY_VERIFY(!isShown(u"screenDebug"_s));
    }

    void aRestartWithoutBackendsRetriesUntilTheyReturn()
    {
        // Quit as staff would: the service menu from the clock, then its
        // quit button.
        QVERIFY(tap(u"timeTapArea"_s));
        QVERIFY(tap(u"quit"_s));
        QVERIFY(m_board->process().waitForFinished(longWait));
        // The quit button has to end the program by itself: a crash would fail the first check, an
        // error code the second.
        QCOMPARE(m_board->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_board->process().exitCode(), 0);

        // Stops the sim before the board starts, so the first reconnect finds nobody at that port.
        // The profile stays, and with it the pairing.
        m_sim.reset();
        QVERIFY(m_board->start(m_simPort));
        // Paired: no connect screen; the reconnect fails and the retry alert
        // counts down over the start screen, again after each failed retry.
        QVERIFY2(QTest::qWaitFor([this] { return isShown(u"countdownText"_s); }, longWait),
            qPrintable(logTail()));
        QCOMPARE(routes(), QStringList { u"ScreenStart"_s });
        QVERIFY(routes() != QStringList { u"ScreenConnect"_s });
        // The text is remembered and then waited on until it differs, which shows a running
        // countdown and not a fixed label.
        const QString first = shownNamed(u"countdownText"_s).value(0).texts.value(0);
        QTRY_VERIFY_WITH_TIMEOUT(
            shownNamed(u"countdownText"_s).value(0).texts.value(0) != first, longWait);
        const QImage retrying = grab(u"restart-offline"_s);
        QVERIFY(near(retrying.pixel(10, 10), Qt::black));
        // Four pixels up and left of the title's corner lies just outside its text, on the alert's
        // white background. The corner at 10, 10 is outside the alert and stays black.
        QVERIFY(near(retrying.pixel(shownNamed(u"alertTitle"_s).value(0).rect.topLeft().toPoint()
                         - QPoint(4, 4)),
            Qt::white));

        // startSim() asks for the remembered port again, so the board finds the sim at the address
        // it has been retrying.
        QVERIFY2(startSim(), qPrintable(m_sim->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(routes() == QStringList { u"ScreenHome"_s }, 2 * longWait);
        // The retry alert fades out as the home screen comes (the link's own
        // retry may have connected first).
        QTRY_VERIFY(!isShown(u"countdownText"_s));
        QVERIFY2(showsLastPublishedQueue(), qPrintable(logTail()));
        QVERIFY(isOnline());
        grab(u"restart-recovered"_s);
    }
};

// The windows belong to the board's own process; this one only sends input and reads pictures, so
// it needs no GUI application.
QTEST_GUILESS_MAIN(TestWholeProgram)

#include "test_whole_program.moc"
