// The service menu in a real window on a virtual X display: opened by a tap
// on the clock under the second of three logical screens of the home
// screen, it stands on that pane with the identifiers of an unpaired board,
// and its first button returns to the board; its launch-at-logon button
// turns the entry on and off, and the status line above it says so; its
// chime button plays the chime once and says whether it could.

#include "configs/app_config.h"
#include "counting_chime_player.h"
#include "home_store.h"
#include "open_view.h"
#include "setup_di.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/tagged_logger.h"
#include "support/tools/tools_storage.h"
#include "support/utils/xdg_launch_at_startup.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/foundation/driven_clock.h"
#include "views/home/logical_screen_overlay_stack.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// 5760 is three times 1920, so three equal panes side by side would each be 1920 by 1080. The
// virtual display and the window opened by showHome() both take this size and have to stay in
// step.
const QSize displaySize(5760, 1080);

// Whether some pixel of `area` is `colour`: the cores of a text's glyphs are.
bool drawnIn(const QImage &grab, const QRectF &area, const QColor &colour)
{
    // toAlignedRect() grows the area outward to whole pixels, and the intersection keeps every
    // pixel() call inside the image. An area wholly outside leaves an empty rectangle, the loops
    // do not run and the answer is false. Scene coordinates are used as pixel coordinates, which
    // needs a device pixel ratio of 1.
    const QRect pixels = area.toAlignedRect().intersected(grab.rect());
    // bottom() and right() of a QRect are the last row and column inside it, hence <= and not <.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (near(grab.pixel(x, y), colour, 8))
                return true;
    return false;
}

} // namespace

// Qt Test runs init() before and cleanup() after each case, and around each data row too, so every
// run gets its own registry scope, folder and window. A case sets up its configuration or log
// first, then calls showHome(), then taps a clock to reach the menu.
class TestServiceMenuView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    // Also holds the autostart folder, so an entry written by one case is deleted with the
    // directory and the next case starts without it.
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    // Null until showHome() has opened the window; root() and click() dereference it unchecked, so
    // they may be used only after showHome() succeeded.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    void click(QQuickItem *item)
    {
        // The click goes to the window at the item's centre, not to the item itself, so whatever
        // lies on top there receives it. The position is taken at the moment of the call: an item
        // still moving may be missed.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRectOf(item).center().toPoint());
    }

    // The launch-at-logon entry of the case's own autostart folder.
    QString autostartEntry() const
    {
        // The folder name must match the one init() hands to XdgLaunchAtStartup, or the autorun
        // case would look for the entry in the wrong place.
        return m_cacheDir->filePath(u"autostart/"_s)
            + QString::fromLatin1(XdgLaunchAtStartup::fileName);
    }

    // The board's root view with the home screen on its navigator.
    bool showHome()
    {
        // Failures come back as false rather than through QVERIFY, which returns without a value
        // and so does not fit a function returning bool. The caller wraps the call in QVERIFY and
        // stops there.
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s), displaySize,
            { { u"firstScreen"_s, u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s } });
        if (!m_view)
            return false;
        m_view->requestActivate();
        // Activation is asynchronous under X, so the request alone is not enough; the cases that
        // type need the window active before they send keys.
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return false;
        return itemNamed(root(), u"ScreenHome"_s);
    }

private slots:
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        // The scope comes first, so that the services registered below fall within it.
        m_scope = std::make_unique<RegistryScope>();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        // The clock stands still at 09:00, which lies outside the 22:00-07:00 quiet hours used by
        // one of the chime rows.
        HomeStore::registerServices(m_cacheDir->path(),
            std::make_shared<DrivenClock>(QDateTime(QDate(2026, 6, 10), QTime(9, 0))));
        // Launch at logon in a folder of the case's own, never the user's.
        auto &registry = ServiceRegistry::instance();
        // The registration in place is removed before the replacement goes in, and both happen
        // before any view is opened. filePath() only builds a path; the autostart folder is not
        // created here.
        registry.unregister<LaunchAtStartup>();
        registry.registerSingleton<LaunchAtStartup>(
            std::make_shared<XdgLaunchAtStartup>(m_cacheDir->filePath(u"autostart"_s)));
    }

    void cleanup()
    {
        // The window goes first, while the services its items may use are still registered, and
        // the directory last, since the launch-at-logon service holds a path inside it.
        m_view.reset();
        deleteReleasedItems();
        m_scope.reset();
        m_cacheDir.reset();
    }

    void theClockOfAPaneOpensTheMenuOnThatPane()
    {
        // Applied before showHome(), so the home screen comes up with its three panes.
        HomeStore::applyAppConfig(
            uR"({"screens": [{"number": 1}, {"number": 2}, {"number": 3}]})"_s);
        QVERIFY(showHome());
        const QList<QQuickItem *> times = itemsNamed(root(), u"time"_s);
        QCOMPARE(times.size(), 3);
        const QRectF secondPane = sceneRectOf(itemNamed(root(), u"eq-screen-2"_s));

        // The list counts from 0, so times[1] is the clock of the pane numbered 2, whose rectangle
        // was taken above.
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, sceneRectOf(times[1]).center().toPoint());
        QTRY_VERIFY(itemNamed(root(), u"screenDebug"_s));
        QQuickItem *menu = itemNamed(root(), u"screenDebug"_s);
        const QRectF menuRect = sceneRectOf(menu);
        QCOMPARE(menuRect.left(), secondPane.left());
        QCOMPARE(menuRect.width(), secondPane.width());
        // The column: 100 units from the top, centred, 40 units clear of each side.
        const double scale = menu->property("scaleFactor").toDouble();
        const QRectF panel = sceneRectOf(itemNamed(menu, u"identifiers"_s));
        QCOMPARE(panel.top(), menuRect.top() + 100 * scale);
        // With a scale of 1, a pane 1920 wide gives min(1500, 1840) = 1500, while one 1200 wide
        // would give min(1500, 1120) = 1120: the side margins decide only below 1580 units.
        QCOMPARE(panel.width(), std::min(1500 * scale, menuRect.width() - 80 * scale));
        QVERIFY(qAbs(panel.center().x() - menuRect.center().x()) <= 0.5); // anchors round

        // Compared as one string, so the order of the lines counts as well as their words. Nothing
        // in this case sets an identifier, hence the values for not connected and not defined.
        QCOMPARE(itemNamed(menu, u"identifierText"_s)->property("text").toString(),
            u"ID компонента очереди: нет подключения\nID терминала: не определён\n"
            "ID плагина: не определён\nID терминала плагина: не определён\n"
            "Часы киоска совпадают с сервером"_s);
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        // top() is checked first because the stack may have no top yet. Waiting for full opacity
        // keeps a half-faded menu out of the picture.
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"service-menu-pane-2"_s);

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            sceneRectOf(itemNamed(menu, u"backToBoard"_s)).center().toPoint());
        QTRY_COMPARE(overlays->depth(), 0);
        QVERIFY(itemNamed(root(), u"ScreenHome"_s)->isVisible());
    }

    void theAutorunButtonTurnsLaunchAtLogonOnAndOff()
    {
        // What the menu must show in one state, and whether the entry file must exist. The button
        // names the action it offers, so its text is the opposite of the status.
        struct State
        {
            QString status;
            QString button;
            QColor ink;
            bool entry;
        };
        const State off { u"Автозапуск: выключен"_s, u"Включить автозапуск"_s,
            QColor(0xF4, 0x43, 0x36), false };
        const State on { u"Автозапуск: включён"_s, u"Выключить автозапуск"_s,
            QColor(0x4C, 0xAF, 0x50), true };
        QVERIFY(showHome());
        click(itemsNamed(root(), u"time"_s).first());
        QTRY_VERIFY(itemNamed(root(), u"autorunButton"_s));
        QQuickItem *status = itemNamed(root(), u"autorunStatus"_s);
        QQuickItem *button = itemNamed(root(), u"autorunButton"_s);
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);

        // Off at first; each press turns it over, and the line says so in
        // its colour.
        const QList<State> states { off, on, off };
        // press is also the number of clicks made so far: round 0 checks the opening state
        // untouched, round 1 follows the click that turns the entry on, round 2 the one that turns
        // it off.
        for (qsizetype press = 0; press < states.size(); ++press) {
            const State &state = states[press];
            if (press > 0)
                click(button);
            QTRY_COMPARE(status->property("text").toString(), state.status);
            QCOMPARE(button->property("label").toString(), state.button);
            // The next round clicks this button again, so the round waits until it is active.
            QTRY_VERIFY(button->property("active").toBool());
            // Looks at the disk, so a status line that changed without the entry being written or
            // removed fails here.
            QCOMPARE(QFileInfo::exists(autostartEntry()), state.entry);
            const QImage grab = m_view->grabWindow();
            keepGrab(grab, u"service-menu-autorun-"_s + QString::number(press));
            QVERIFY(drawnIn(grab, sceneRectOf(status), state.ink));
            // The other state's colour must be gone too. The inks are far apart, 244 against 76 in
            // red alone, so one does not pass for the other.
            QVERIFY(!drawnIn(grab, sceneRectOf(status), (state.entry ? off : on).ink));
        }
    }

    void theChimeButtonPlaysTheChimeOnce_data()
    {
        // The first three columns are the configuration; status is the line expected before the
        // click and notice the one expected after it.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("quietHours");
        QTest::addColumn<QString>("soundFile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");
        const QString sent = u"Сигнал отправлен на динамики"_s;
        // The check button is expected to send the sound even while the chime itself is turned
        // off.
        QTest::newRow("off") << false << QString() << QString() << u"Звук готовности: выключен"_s
                             << sent;
        QTest::newRow("on") << true << QString() << QString() << u"Звук готовности: включён"_s
                            << sent;
        // The range runs over midnight. It is given with a hyphen and shown with an en dash, so
        // the two strings differ on purpose.
        QTest::newRow("on with quiet hours")
            << true << u"22:00-07:00"_s << QString()
            << u"Звук готовности: включён, тихие часы 22:00–07:00"_s << sent;
        QTest::newRow("a sound file that is not there")
            << true << QString() << u"/absent/chime.wav"_s << u"Звук готовности: включён"_s
            << u"Сигнал не звучит: причина в логах"_s;
    }

    void theChimeButtonPlaysTheChimeOnce()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, quietHours);
        QFETCH(QString, soundFile);
        QFETCH(QString, status);
        QFETCH(QString, notice);
        // The configuration is changed through the pointer before the view opens, so the status
        // line is already right when the menu is first read.
        const auto config = inject<AppConfig>();
        config->chimeEnabled = enabled;
        config->chimeQuietHours = DailyTimeRange::parse(quietHours);
        config->chimeSoundFile = soundFile;
        // The sound output is counted, unless the file is the point.
        const auto player = soundFile.isEmpty() ? countChimes() : nullptr;
        QVERIFY(showHome());
        click(itemsNamed(root(), u"time"_s).first());
        QTRY_VERIFY(itemNamed(root(), u"chimeCheckButton"_s));
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);
        QQuickItem *statusLine = itemNamed(root(), u"chimeStatus"_s);
        QQuickItem *noticeLine = itemNamed(root(), u"chimeCheckNotice"_s);
        QCOMPARE(statusLine->property("text").toString(), status);
        QVERIFY(!noticeLine->isVisible());
        // Opening the menu must not play anything by itself. In the row with a sound file player
        // is null and both counts are skipped.
        if (player)
            QCOMPARE(player->plays, 0);

        click(itemNamed(root(), u"chimeCheckButton"_s));
        QTRY_VERIFY(noticeLine->isVisible());
        QCOMPARE(noticeLine->property("text").toString(), notice);
        if (player)
            QCOMPARE(player->plays, 1);
        const QImage grab = m_view->grabWindow();
        keepGrab(grab, u"service-menu-chime-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(drawnIn(grab, sceneRectOf(noticeLine), Qt::white));
        QVERIFY(drawnIn(grab, sceneRectOf(statusLine), Qt::white));
    }

    void theLogViewerFindsARequestAndShowsItsParts()
    {
        // A full kept log (5,000 entries at most), the last an answer of the sim.
        for (int i = 0; i < 4999; ++i)
            logI(u"Request => [GET http://127.0.0.1:9/api/v1/ping/%1] headers[] data[]"_s.arg(i));
        // 4,999 requests and this answer make 5,000. Only this address holds the word "terminals",
        // so the search below can narrow the list to one entry.
        TaggedLogger::info(u"Request"_s,
            u"<= [GET http://127.0.0.1:9/api/v1/terminals/t1] code[200] "
            "headers[Authorization: Bearer ***] data[{\"id\": \"t1\", \"tags\": [1, 2]}]"_s);
        QVERIFY(showHome());
        const auto click = [this](QQuickItem *item) {
            QTest::mouseClick(
                m_view.get(), Qt::LeftButton, {}, sceneRectOf(item).center().toPoint());
        };
        click(itemsNamed(root(), u"time"_s).first());
        QTRY_VERIFY(itemNamed(root(), u"logs"_s));
        click(itemNamed(root(), u"logs"_s));
        QTRY_VERIFY(itemNamed(root(), u"logList"_s));
        auto *list = itemNamed(root(), u"logList"_s);
        QTRY_VERIFY(list->property("count").toInt() >= 4000);
        // Only the rows in view are made.
        const int made = int(itemsNamed(list, u"logEntry"_s).size());
        // 200 is a loose ceiling, far below the thousands of entries listed; on failure the
        // message prints the number of rows made.
        QVERIFY2(made < 200, qPrintable(QString::number(made)));

        // Keys are sent to the window and reach the item with focus, so the search field is
        // clicked before typing.
        click(itemNamed(root(), u"logsSearch"_s));
        for (const char key : { 't', 'e', 'r', 'm', 'i', 'n', 'a', 'l', 's' })
            QTest::keyClick(m_view.get(), key);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        // Looked up only after the count has settled at 1, since filtering may replace the rows
        // that were there before.
        QQuickItem *entry = itemNamed(list, u"logEntry"_s);
        QTRY_VERIFY(entry && entry->isVisible());
        click(entry);
        QTRY_VERIFY(itemNamed(entry, u"debugRow"_s));
        QStringList rows;
        for (QQuickItem *row : itemsNamed(entry, u"debugRow"_s))
            rows << row->property("text").toString();
        QCOMPARE(rows.first(), u"Code"_s);
        QVERIFY(rows.contains(u"Headers"_s));
        QVERIFY(rows.contains(u"Body"_s));
        // The body is split by key: id stands with its value, and the array of two elements takes
        // one row ending in [ 2 ].
        QVERIFY(rows.contains(u"id: t1"_s));
        QVERIFY(rows.contains(u"tags  [ 2 ]"_s));
        QTRY_VERIFY(itemNamed(root(), u"screenLogs"_s)->isVisible());
        keepGrab(m_view->grabWindow(), u"log-viewer-request"_s);
    }

    void theConfigEditorShowsWhyATextIsRefused()
    {
        QVERIFY(showHome());
        auto *overlays
            = qobject_cast<LogicalScreenOverlayStack *>(itemNamed(root(), u"overlays"_s));
        const auto click = [this](QQuickItem *item) {
            QTest::mouseClick(
                m_view.get(), Qt::LeftButton, {}, sceneRectOf(item).center().toPoint());
        };
        click(itemsNamed(root(), u"time"_s).first());
        QTRY_VERIFY(itemNamed(root(), u"configEditor"_s));
        click(itemNamed(root(), u"configEditor"_s));
        QTRY_VERIFY(itemNamed(root(), u"configText"_s));
        QQuickItem *text = itemNamed(root(), u"configText"_s);
        QVERIFY(text->property("text").toString().contains(u"\"PluginEnabled\": true"_s));
        QTRY_VERIFY(overlays->top()->opacity() == 1);
        // The title stands level with the buttons beside it.
        const QRectF back = sceneRectOf(itemNamed(root(), u"back"_s));
        const QRectF title = sceneRectOf(itemNamed(root(), u"title"_s));
        QCOMPARE(title.center().y(), back.center().y());
        QVERIFY(title.top() >= back.top() && title.bottom() <= back.bottom());

        // Typed by hand: everything replaced by an array.
        click(text);
        // Ctrl+A selects the whole text, so the first key typed replaces it all. The result, [1],
        // is valid JSON but not an object, so the refusal is about the kind of value, not the
        // syntax.
        QTest::keyClick(m_view.get(), Qt::Key_A, Qt::ControlModifier);
        for (const char key : { '[', '1', ']' })
            QTest::keyClick(m_view.get(), key);
        QCOMPARE(text->property("text").toString(), u"[1]"_s);
        click(itemNamed(root(), u"format"_s));
        QQuickItem *error = itemNamed(root(), u"errorText"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), u"Ожидался JSON-объект"_s);
        QTRY_VERIFY(itemNamed(root(), u"alertTitle"_s));
        QCOMPARE(itemNamed(root(), u"alertTitle"_s)->property("text").toString(), u"ОШИБКА JSON"_s);
        // The menu, the editor and the alert, one on top of the other. Closing the alert leaves 2,
        // and going back from the editor leaves 1, the menu.
        QCOMPARE(overlays->depth(), 3);
        QTRY_VERIFY(overlays->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"config-editor-refused"_s);

        click(itemNamed(root(), u"alertButton"_s));
        QCOMPARE(overlays->depth(), 2);
        // An edit takes the reason away.
        QTest::keyClick(m_view.get(), Qt::Key_Backspace);
        QVERIFY(!error->isVisible());
        click(itemNamed(root(), u"back"_s));
        QCOMPARE(overlays->depth(), 1);
    }
};

XVFB_TEST_MAIN(TestServiceMenuView, displaySize)

#include "test_service_menu_view.moc"
