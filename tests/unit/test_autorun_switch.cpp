// The service menu's launch-at-logon block: what it says before and after
// the first answer, a change that takes, one that fails, and presses while
// a change runs.

#include "support/libs/async/completion.h"
#include "support/utils/launch_at_startup.h"
#include "test_support.h"
#include "views/service/autorun_switch_controller.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An entry that exists or not; creating it works or not, and waits for the
// test to let it go on.
class FakeLaunch : public LaunchAtStartup
{
public:
    // This is what _exists answers. It changes only when _create has been released or _remove
    // runs, so during a change it still holds the old state.
    bool exists = false;
    bool createWorks = true;
    // Counted before the wait in _create, so a second call shows up even while the first is held.
    int creates = 0;
    // Holds _create until the test completes it. Completed in advance, it lets _create run through
    // without a stop.
    Completion<> release;

protected:
    QCoro::Task<Outcome> _create() override
    {
        ++creates;
        co_await release;
        // A creation that fails leaves no entry, and the outcome carries a reason with it.
        exists = createWorks;
        co_return Outcome { createWorks, createWorks ? QString() : u"denied"_s };
    }
    QCoro::Task<Outcome> _remove() override
    {
        exists = false;
        co_return Outcome { true, {} };
    }
    QCoro::Task<bool> _exists() override { co_return exists; }
};

} // namespace

class TestAutorunSwitch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<FakeLaunch> m_launch;

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_launch = std::make_shared<FakeLaunch>();
        // Registered under the base type, which is how the controller gets the fake instead of the
        // system's real entry. This must come before a controller is built.
        ServiceRegistry::instance().registerSingleton<LaunchAtStartup>(m_launch);
    }
    void cleanup()
    {
        m_launch.reset();
        m_scope.reset();
    }

    void aChangeThatTakesShowsTheNewState()
    {
        AutorunSwitchController block;
        // The first answer arrives through a coroutine, so the texts are read only after isLoaded
        // turns true.
        QTRY_VERIFY(block.isLoaded());
        QCOMPARE(block.statusText(), u"Автозапуск: выключен"_s);
        QCOMPARE(block.buttonLabel(), u"Включить автозапуск"_s);

        block.press();
        // The change is certain to be still running here, because _create cannot pass release
        // before the test completes it.
        QVERIFY(block.isBusy());
        QVERIFY(!block.buttonActive());
        block.press(); // runs nothing while the change runs
        m_launch->release.complete();
        QTRY_VERIFY(!block.isBusy());
        // The second press was ignored, not queued: one creation has run by the time the block is
        // free again.
        QCOMPARE(m_launch->creates, 1);
        QCOMPARE(block.statusText(), u"Автозапуск: включён"_s);
        QCOMPARE(block.statusColor(), QColor(0x4C, 0xAF, 0x50));
        QCOMPARE(block.buttonLabel(), u"Выключить автозапуск"_s);
        QVERIFY(block.failureText().isEmpty());
    }

    void aFailedChangeSaysSoAndKeepsWhatTheSystemReports()
    {
        m_launch->createWorks = false;
        // Released before the press, so the failing creation ends without further help from the
        // test.
        m_launch->release.complete();
        AutorunSwitchController block;
        QTRY_VERIFY(block.isLoaded());
        block.press();
        QTRY_VERIFY(!block.isBusy());
        // The block shows its own sentence and not the reason "denied" from the outcome; the
        // status comes from the entry, which still does not exist.
        QCOMPARE(block.failureText(), u"Не удалось включить автозапуск"_s);
        QCOMPARE(block.statusText(), u"Автозапуск: выключен"_s);
        QCOMPARE(block.statusColor(), QColor(0xF4, 0x43, 0x36));
    }

    void aBlockClosedDuringAChangeIsLeftAlone()
    {
        auto block = std::make_unique<AutorunSwitchController>();
        QTRY_VERIFY(block->isLoaded());
        block->press();
        // The controller is destroyed while _create is held at release. What follows the change
        // must then not touch the block.
        block.reset();
        m_launch->release.complete();
        // The creation still runs to its end without the block, and m_launch keeps the fake alive
        // for it.
        QTRY_VERIFY(m_launch->exists);
    }
};

QTEST_GUILESS_MAIN(TestAutorunSwitch)
#include "test_autorun_switch.moc"
