/*
 * Drives ToolsAppWindow against a host channel that records each request and gives the answer a
 * test has chosen. A Fixture registers the store, the host and the window control in the shared
 * ServiceRegistry; the test then runs the control's coroutines through waitOrThrow. What counts
 * afterwards is the list of requests, the switch in memory and in the store, the log, and the exit
 * codes caught in place of ending the process.
 */
#include "support/tools/host_window_channel.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A host that writes down every call and answers as it is told.
class RecordingHostChannel : public HostWindowChannel
{
public:
    // The first three map to a Reply of the same name. Undeliverable has no Reply and turns into
    // an exception.
    enum class Answer { Success, NotImplemented, Error, Undeliverable };

    QStringList calls;
    Answer answer = Answer::Success;

    // The parameter is taken by value, so the coroutine owns its copy. The call is written down
    // before the answer is chosen, which is why undeliverable calls show up in the list as well.
    QCoro::Task<Reply> invokeMethod(QString method) override
    {
        calls << method;
        switch (answer) {
        case Answer::Success:
            co_return Reply::Success;
        case Answer::NotImplemented:
            co_return Reply::NotImplemented;
        case Answer::Error:
            co_return Reply::Error;
        case Answer::Undeliverable:
            // Thrown inside a coroutine, so the caller meets it when awaiting the task and not at
            // the call itself.
            throw std::runtime_error("the host is gone");
        }
        // Reached only if answer holds a value outside the enum.
        co_return Reply::Error;
    }
};

} // namespace

// Lets the enum be a column type in the test data tables.
Q_DECLARE_METATYPE(RecordingHostChannel::Answer)

class TestToolsAppWindow : public QObject
{
    Q_OBJECT

private:
    // The registry of one test: a logger, a store in a fresh folder, a
    // recording host, and the window control.
    struct Fixture
    {
        // Declared first because the store takes its path from it. Members are destroyed in
        // reverse order, so the folder outlives the scope and the fixture's own pointers.
        QTemporaryDir dir;
        RegistryScope scope;
        std::shared_ptr<ToolsStorage> storage
            = std::make_shared<ToolsStorage>(dir.filePath(u"preferences.ini"_s));
        std::shared_ptr<RecordingHostChannel> host = std::make_shared<RecordingHostChannel>();
        std::shared_ptr<ToolsAppWindow> window = std::make_shared<ToolsAppWindow>();
        QList<int> exitCodes;

        Fixture()
        {
            // An unopened store throws on reads and writes, so it is opened before the window
            // control can get at it.
            storage->init();
            auto &registry = ServiceRegistry::instance();
            registry.registerSingleton<ToolsStorage>(storage);
            // Registered under the interface type, which is the type the window control has to
            // look up.
            registry.registerSingleton<HostWindowChannel>(host);
            registry.registerSingleton<ToolsAppWindow>(window);
            // Replaces the real exit, so the test process lives on and the codes can be counted.
            // The lambda holds the address of this fixture, so the fixture must not be copied or
            // moved.
            window->setProcessExit([this](int code) { exitCodes << code; });
        }
    };

private slots:
    void screenCountChoosesFitOrSpan_data()
    {
        QTest::addColumn<int>("screens");
        QTest::addColumn<QString>("request");
        // No screen at all is handled like one screen; spanning starts at two.
        QTest::newRow("none") << 0 << "fitPreferredDisplay";
        QTest::newRow("one") << 1 << "fitPreferredDisplay";
        QTest::newRow("two") << 2 << "spanAllDisplays";
        QTest::newRow("five") << 5 << "spanAllDisplays";
    }

    void screenCountChoosesFitOrSpan()
    {
        QFETCH(int, screens);
        QFETCH(QString, request);
        Fixture fixture;

        waitOrThrow(fixture.window->syncDisplayMode(screens));

        // Compares the whole list, so an extra request would fail the test as well.
        QCOMPARE(fixture.host->calls, QStringList { request });
        QCOMPARE(fixture.window->rememberedScreenCount(), screens);
    }

    void windowedModeHoldsTheCountUntilItEnds_data()
    {
        QTest::addColumn<int>("screens");
        QTest::addColumn<RecordingHostChannel::Answer>("answer");
        QTest::addColumn<QString>("request");
        QTest::newRow("two screens")
            << 2 << RecordingHostChannel::Answer::Success << "spanAllDisplays";
        QTest::newRow("one screen")
            << 1 << RecordingHostChannel::Answer::Success << "fitPreferredDisplay";
        // In this row and the next, exitWindowedMode gets the bad answer too, and the display
        // request must still follow it.
        QTest::newRow("host refuses")
            << 3 << RecordingHostChannel::Answer::Error << "spanAllDisplays";
        QTest::newRow("host unreachable")
            << 3 << RecordingHostChannel::Answer::Undeliverable << "spanAllDisplays";
    }

    // A configuration applied while windowed sends nothing; ending windowed
    // mode asks for the mode of that configuration, even when leaving
    // windowed mode failed.
    void windowedModeHoldsTheCountUntilItEnds()
    {
        QFETCH(int, screens);
        QFETCH(RecordingHostChannel::Answer, answer);
        QFETCH(QString, request);
        Fixture fixture;
        waitOrThrow(fixture.window->setWindowedMode(true));
        // Drops enterWindowedMode from the list, so that only the requests after this point are
        // compared.
        fixture.host->calls.clear();
        // Set after windowed mode was entered, so entering succeeds in each row and only the later
        // calls get the answer of the row.
        fixture.host->answer = answer;

        waitOrThrow(fixture.window->syncDisplayMode(screens));
        // The count is kept although nothing is sent: with 3 screens the request after leaving
        // must be spanAllDisplays.
        QVERIFY(fixture.host->calls.isEmpty());
        waitOrThrow(fixture.window->setWindowedMode(false));

        QCOMPARE(fixture.host->calls, QStringList({ "exitWindowedMode", request }));
        QVERIFY(!fixture.window->windowedMode());
    }

    void beforeAnyConfigurationWindowedModeEndsInFit()
    {
        Fixture fixture;
        waitOrThrow(fixture.window->setWindowedMode(true));

        // syncDisplayMode was not called, so there is no count to go by and the control falls back
        // to fitting one display.
        waitOrThrow(fixture.window->setWindowedMode(false));

        QCOMPARE(fixture.host->calls,
            QStringList({ "enterWindowedMode", "exitWindowedMode", "fitPreferredDisplay" }));
    }

    void theSwitchIsStoredAndObservable()
    {
        Fixture fixture;
        // Must be attached before the first toggle, or that change would go uncounted.
        QSignalSpy changes(fixture.window.get(), &ToolsAppWindow::windowedModeChanged);

        waitOrThrow(fixture.window->toggleWindowedMode());
        QVERIFY(fixture.window->windowedMode());
        // The stored value is optional, so a missing entry fails this check just as a false one
        // does.
        QCOMPARE(fixture.storage->getBoolNullable(StorageKeys::windowedMode), true);
        // The switch is already on, so this call must not signal a change: three calls in this
        // test, but two signals.
        waitOrThrow(fixture.window->setWindowedMode(true));
        waitOrThrow(fixture.window->toggleWindowedMode());

        QCOMPARE(fixture.storage->getBoolNullable(StorageKeys::windowedMode), false);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
    }

    // The switch follows the button at once, also when the host never answers.
    void theSwitchChangesBeforeTheHostAnswers()
    {
        Fixture fixture;
        fixture.host->answer = RecordingHostChannel::Answer::Undeliverable;

        waitOrThrow(fixture.window->toggleWindowedMode());

        // The switch is on even though the only request to the host ended in an exception.
        QVERIFY(fixture.window->windowedMode());
        QCOMPARE(fixture.host->calls, QStringList { "enterWindowedMode" });
    }

    // A board left windowed comes back windowed: once before the first frame
    // and once more after it, when the host has fitted its window.
    void initRestoresWindowedModeAroundTheFirstFrame()
    {
        Fixture fixture;
        // Stands for an earlier run that ended in windowed mode.
        fixture.storage->putBool(StorageKeys::windowedMode, true);
        // Not shown yet, so no frame has been drawn when the first request is checked.
        QQuickWindow view;
        view.resize(320, 200);

        waitOrThrow(fixture.window->init());
        QVERIFY(fixture.window->windowedMode());
        QCOMPARE(fixture.host->calls, QStringList { "enterWindowedMode" });

        view.show();
        // The first frame comes through the event loop, so the second request is polled for
        // instead of expected at once.
        QTRY_COMPARE(
            fixture.host->calls, QStringList({ "enterWindowedMode", "enterWindowedMode" }));
        // Asks for a further frame. The wait below gives a wrong third request time to appear, and
        // the count must stay at two.
        view.update();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(100);
        QCOMPARE(fixture.host->calls.size(), 2);
    }

    void initInKioskModeSendsNothing()
    {
        Fixture fixture;
        // An explicit false, as left behind by a run that ended outside windowed mode.
        fixture.storage->putBool(StorageKeys::windowedMode, false);

        waitOrThrow(fixture.window->init());

        QVERIFY(!fixture.window->windowedMode());
        QVERIFY(fixture.host->calls.isEmpty());
    }

    void displayEventsAreLogged_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("span summary")
            << "onDisplayEvent" << QVariant(u"span monitors=2"_s)
            << QStringList { "[ToolsAppWindow._onPlatformCall] display: span monitors=2" };
        // An invalid QVariant still gives a log line, with nothing after the prefix.
        QTest::newRow("no argument")
            << "onDisplayEvent" << QVariant()
            << QStringList { "[ToolsAppWindow._onPlatformCall] display: " };
        // Calls with another method name must leave no display line.
        QTest::newRow("other method") << "onSomethingElse" << QVariant(u"x"_s) << QStringList();
    }

    void displayEventsAreLogged()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QStringList, logged);
        Fixture fixture;
        waitOrThrow(fixture.window->init());
        // A second init installs nothing twice.
        waitOrThrow(fixture.window->init());

        emit fixture.host->callReceived(method, argument);

        QStringList display;
        // The log also holds lines of other origin, such as those of the store. The closing
        // bracket before the word picks out lines like "[ToolsAppWindow._onPlatformCall] display:
        // ...". A handler connected twice by the two init() calls would show up as a doubled line.
        for (const QString &message : loggedMessages()) {
            if (message.contains(u"] display"_s))
                display << message;
        }
        QCOMPARE(display, logged);
    }

    void exitAppEndsTheProcessWhateverTheHostSays_data()
    {
        QTest::addColumn<RecordingHostChannel::Answer>("answer");
        QTest::newRow("success") << RecordingHostChannel::Answer::Success;
        QTest::newRow("not implemented") << RecordingHostChannel::Answer::NotImplemented;
        QTest::newRow("undeliverable") << RecordingHostChannel::Answer::Undeliverable;
    }

    void exitAppEndsTheProcessWhateverTheHostSays()
    {
        QFETCH(RecordingHostChannel::Answer, answer);
        Fixture fixture;
        fixture.host->answer = answer;

        waitOrThrow(fixture.window->exitApp());

        QCOMPARE(fixture.host->calls, QStringList { "destroy" });
        // Comparing the list checks the code 0 and also that the exit was asked for exactly once.
        QCOMPARE(fixture.exitCodes, QList<int> { 0 });
    }

    // A host without the channel: only the state changes, and nothing is logged.
    void aHostWithoutTheChannelIsSilent()
    {
        Fixture fixture;
        auto &registry = ServiceRegistry::instance();
        // The fixture has registered its recording host, and a second registration of a type
        // throws, so the old one has to go first.
        registry.unregister<HostWindowChannel>();
        // The base class itself, without an override, plays the host that has no channel.
        registry.registerSingleton<HostWindowChannel>(std::make_shared<HostWindowChannel>());
        // Marks where the log stands now, so lines written during setup are left out below.
        const qsizetype linesBefore = loggedMessages().size();

        waitOrThrow(fixture.window->syncDisplayMode(2));
        waitOrThrow(fixture.window->toggleWindowedMode());
        waitOrThrow(fixture.window->toggleWindowedMode());
        waitOrThrow(fixture.window->exitApp());

        QVERIFY(!fixture.window->windowedMode());
        QCOMPARE(fixture.exitCodes, QList<int> { 0 });
        QStringList unexpected;
        for (const QString &message : loggedMessages().mid(linesBefore)) {
            // The store logs each access to the switch under this key, and those lines are
            // expected; anything else counts as noise.
            if (!message.contains(u"ToolsAppWindow.windowedMode"_s))
                unexpected << message;
        }
        // Comparing with an empty list, rather than testing for emptiness, lets a failure show how
        // the lists differ.
        QCOMPARE(unexpected, QStringList());
    }
};

ORVANTA_GUI_TEST_MAIN(TestToolsAppWindow)
#include "test_tools_app_window.moc"
