// The chime on a real sound output: a queue board in a real window on a
// virtual X display, its chime played by Qt Multimedia into the null sink
// of a private PulseAudio server, from memory (a WAV) or through the media
// player (a file of the deployment's). A card that flies to the ready
// column and lands plays the chime once; a queue shown when the board
// opens plays nothing.

#include "pulse_audio_sink.h"
#include "services/chime/chime_player.h"
#include "services/chime/media_chime_player.h"
#include "services/chime/service_ready_chime.h"
#include "services/chime/sound_effect_chime_player.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "view_registry_scope.h"
#include "views/foundation/clock.h"
#include "views/queue/queue_board_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QSize windowSize(1280, 720);

// The status changes "now" by the system's time, in step with the SystemClock that init()
// registers. Ids follow the number: order(9) is order-9.
QueueOrder order(int number, QueueOrderStatus status = QueueOrderStatus::inWork)
{
    QueueOrder result;
    result.id = u"order-%1"_s.arg(number);
    result.number = QString::number(number);
    result.status = status;
    result.statusChangedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// Both ends are included: inWork(2, 4) gives orders 2, 3 and 4. The list is empty when `from` is
// above `to`.
QList<QueueOrder> inWork(int from, int to)
{
    QList<QueueOrder> result;
    for (int number = from; number <= to; ++number)
        result << order(number);
    return result;
}

} // namespace

class TestReadyChimeView : public QObject
{
    Q_OBJECT

private:
    // Made once and shared by all the cases; the members below are made anew for each.
    std::unique_ptr<PulseAudioSink> m_sink;
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the registry, so a case can watch the player's signals and cleanup() decides
    // when it goes.
    std::shared_ptr<ChimePlayer> m_player;

    // The built-in chime as a file of the deployment's.
    QUrl chimeFile()
    {
        const QString path = m_dir->filePath(u"chime.wav"_s);
        // QFile::copy() does not overwrite, which is no hindrance here because init() makes a new
        // folder for each case.
        QFile::copy(u":/assets/sounds/ready-chime.wav"_s, path);
        return QUrl::fromLocalFile(path);
    }

    // Returns the board's controller, or null when the QML fails to load or the window is not
    // exposed. The queue goes in as initial properties, so the board has it from the start and the
    // orders count as already there, not as arriving; later changes go through setQueue().
    QueueBoardController *showBoard(
        const QList<QueueOrder> &working, const QList<QueueOrder> &ready)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(windowSize);
        // Has to precede setSource(), which creates the root object with these values. The scale
        // is 720 / 2205, about 0.33, and the page interval is an hour in milliseconds, so no page
        // turns by itself during a case.
        m_view->setInitialProperties({ { u"inWorkOrders"_s, QVariant::fromValue(working) },
            { u"readyOrders"_s, QVariant::fromValue(ready) },
            { u"scaleFactor"_s, windowSize.height() / 2205.0 },
            { u"pageInterval"_s, 3600 * 1000 } });
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s));
        if (m_view->status() != QQuickView::Ready)
            return nullptr;
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject()->property("controller").value<QueueBoardController *>();
    }

    QStringList readyCardIds()
    {
        QStringList ids;
        auto *column = m_view->rootObject()->findChild<QQuickItem *>(u"readyColumn"_s);
        // A card can exist in the column before it is shown, so hidden and fully transparent ones
        // are left out; the ids therefore tell what has visibly arrived.
        for (QQuickItem *card : itemsNamed(column, u"orderCard"_s))
            if (card->isVisible() && card->opacity() > 0)
                ids << card->property("order").value<QueueOrder>().id;
        return ids;
    }

    void setQueue(const QList<QueueOrder> &working, const QList<QueueOrder> &ready)
    {
        // Two separate writes: between them an order on its way to ready is in neither list.
        // Swapping the lines would put it in both for that moment.
        m_view->rootObject()->setProperty("inWorkOrders", QVariant::fromValue(working));
        m_view->rootObject()->setProperty("readyOrders", QVariant::fromValue(ready));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!BundledFonts::registerAll().isEmpty());
        // Must run before the outputs are listed below, so that Qt finds the private server. A
        // skip in initTestCase() skips all the cases.
        m_sink = std::make_unique<PulseAudioSink>();
        if (!m_sink->isReady())
            QSKIP(qPrintable(u"no sound sink: "_s + m_sink->errorString()));
        // Only the private server's null sink: nothing reaches a speaker.
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        QCOMPARE(outputs.size(), 1);
        QCOMPARE(outputs.first().id(), QByteArray("test_speakers"));
    }

    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
        // The chime on, in place of the views' own, which is off.
        registry.unregister<ServiceReadyChime>();
        registry.registerSingleton<ServiceReadyChime>(
            std::make_shared<ServiceReadyChime>(true, std::nullopt, inject<Clock>()));
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        deleteReleasedItems();
        // From user to used: the view, then the services, then the player, and last the folder
        // that holds the file it may be playing.
        m_view.reset();
        m_scope.reset();
        m_player.reset();
        m_dir.reset();
    }

    // Each row runs the whole case with its own init() and cleanup(), so the two players never
    // share a registry.
    void aLandingPlaysTheChimeOnce_data()
    {
        QTest::addColumn<bool>("fromMemory");
        QTest::newRow("the built-in chime, from memory") << true;
        QTest::newRow("a file, through the media player") << false;
    }

    void aLandingPlaysTheChimeOnce()
    {
        QFETCH(bool, fromMemory);
        if (fromMemory)
            m_player
                = std::make_shared<SoundEffectChimePlayer>(QUrl(ChimePlayer::builtInSound), 0.8);
        else
            m_player = std::make_shared<MediaChimePlayer>(chimeFile(), 0.8);
        // Registered before the board is shown, so the player is there for any chime from the
        // first frame on.
        ServiceRegistry::instance().registerSingleton<ChimePlayer>(m_player);
        QVERIFY(m_player->canPlay());
        // Both spies are attached before the board opens. A chime for order 9, which is ready from
        // the start, would be counted too and break the checks for 0 and 1 below.
        QSignalSpy chimed(inject<ServiceReadyChime>().get(), &ServiceReadyChime::chimed);
        QSignalSpy sounded(m_player.get(), &ChimePlayer::started);
        auto *board = showBoard(inWork(1, 4), { order(9, QueueOrderStatus::ready) });
        QVERIFY(board);
        // The opening queue has to be on screen before it changes, or the move of order 1 could
        // merge with the opening.
        QTRY_COMPARE(readyCardIds(), QStringList { u"order-9"_s });

        // Order 1 leaves the working list and joins the ready one, which makes its card fly; order
        // 9 stays where it is.
        setQueue(
            inWork(2, 4), { order(9, QueueOrderStatus::ready), order(1, QueueOrderStatus::ready) });
        // The start of the flight is waited for first: checking only for its end would pass at
        // once, before the card has taken off.
        QTRY_VERIFY_WITH_TIMEOUT(board->transitions().isFlying(), 2000);
        QCOMPARE(sounded.count(), 0); // not while the card is on its way
        QTRY_VERIFY_WITH_TIMEOUT(!board->transitions().isFlying(), 6000);
        QTRY_COMPARE(readyCardIds().size(), 2);
        // Playback may start a little after the landing, so the sound is waited for. By then the
        // service must have sent its own signal, which is checked without a wait.
        QTRY_COMPARE_WITH_TIMEOUT(sounded.count(), 1, 5000);
        QCOMPARE(chimed.count(), 1);
        // The signal's first argument lists the orders it chimes for: only the one that landed,
        // not order-9.
        QCOMPARE(chimed.first().first().toStringList(), QStringList { u"order-1"_s });
        keepGrab(m_view->grabWindow(), u"chime-landed"_s);

        // Nothing plays it again.
        QTRY_VERIFY(board->isSettled());
        QCOMPARE(sounded.count(), 1);
        QCOMPARE(chimed.count(), 1);
    }
};

XVFB_TEST_MAIN(TestReadyChimeView, QSize(1280, 720))

#include "test_ready_chime_view.moc"
