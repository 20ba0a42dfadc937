// The log viewer in a real window on a virtual X display: its filter chips
// pressed as staff press them (a tap includes or lets go, a long press
// excludes), with what the list and the chips then show; the whole log
// saved to the downloads folder, and what the pane over the viewer then
// says; an entry opened and sent on, and what the notification over the
// viewer then says; and a search typed in, whose matches must stay readable
// on every kind of row.

#include "open_view.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/screen_logs_controller.h"
#include "support/libs/logger/tagged_logger.h"
#include "support/tools/tools_flushbar.h"
#include "support/utils/file_text_sharing.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "tools/tools_queue_color.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/home/logical_screen_overlay_stack.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How much two colours differ: the largest difference of a channel.
int difference(QRgb first, QRgb second)
{
    return std::max({ std::abs(qRed(first) - qRed(second)),
        std::abs(qGreen(first) - qGreen(second)), std::abs(qBlue(first) - qBlue(second)) });
}

// The WCAG 2 contrast ratio of two colours, 1 to 21.
double contrast(QRgb first, QRgb second)
{
    const double a = ToolsQueueColor::relativeLuminance(QColor::fromRgb(first));
    const double b = ToolsQueueColor::relativeLuminance(QColor::fromRgb(second));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A search match drawn on the first line of a text: its box and the colour
// behind it.
struct Highlight
{
    QRect box;
    QRgb background = 0;
};

// The first stretch of the line's top that is not the black page: text
// keeps a little clear of the top of its line, a highlight's background
// does not.
std::optional<Highlight> highlightIn(const QImage &grab, const QRectF &text, qreal lineHeight)
{
    const int top = qRound(text.top()) + 2;
    int left = qRound(text.left());
    while (left < text.right() && near(grab.pixel(left, top), Qt::black, 30))
        ++left;
    if (left >= text.right())
        return std::nullopt;
    const QRgb background = grab.pixel(left + 1, top);
    int right = left + 1;
    while (right < text.right() && difference(grab.pixel(right, top), background) < 30)
        ++right;
    return Highlight { QRect(QPoint(left, qRound(text.top())),
                           QPoint(right - 1, qRound(text.top() + lineHeight) - 1)),
        background };
}

// The pixel of the box that stands out most from `background`: the core of
// the glyphs drawn on it.
QRgb inkIn(const QImage &grab, const QRect &box, QRgb background)
{
    QRgb ink = background;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (contrast(grab.pixel(x, y), background) > contrast(ink, background))
                ink = grab.pixel(x, y);
    return ink;
}

// What a chip is to list: everything the viewer read.
constexpr int everyEntry = -1;

} // namespace

class TestScreenLogsView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QQuickView> m_view;
    std::optional<QByteArray> m_configHome; // to put back after the case

    QQuickItem *item(const QString &name) const { return itemNamed(m_view->rootObject(), name); }

    int listed() const { return item(u"logList"_s)->property("count").toInt(); }

    ScreenLogsModel *logs() const
    {
        return m_view->rootObject()->property("controller").value<ScreenLogsController *>()->logs();
    }

    QPoint centreOf(const QString &name) const
    {
        return sceneRectOf(item(name)).center().toPoint();
    }

    void openViewer()
    {
        m_view.reset();
        deleteReleasedItems();
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenLogs.qml"_s),
            QSize(1280, 1024), { { u"scaleFactor"_s, 0.5 } });
        QVERIFY(m_view);
        addBoardLayers();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    // What the board's root view has above every screen, here above the
    // viewer: the layer of overlays (where the viewer shows what saving
    // did) and the notifications.
    void addBoardLayers()
    {
        QQmlComponent component(m_view->engine());
        component.setData(R"(import QtQuick
import Orvanta
Item {
    anchors.fill: parent
    LogicalScreenOverlayStack { objectName: "overlays"; anchors.fill: parent }
    WidgetAppOverlays { anchors.fill: parent }
})",
            QUrl());
        auto *layers = qobject_cast<QQuickItem *>(component.beginCreate(m_view->rootContext()));
        QVERIFY2(layers, qPrintable(component.errorString()));
        layers->setParent(m_view->rootObject());
        layers->setParentItem(m_view->rootObject());
        component.completeCreate();
    }

    QQuickItem *entryAt(int index) const
    {
        for (QQuickItem *entry : itemsNamed(m_view->rootObject(), u"logEntry"_s))
            if (entry->property("index").toInt() == index)
                return entry;
        return nullptr;
    }

    void tapOn(QQuickItem *target)
    {
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRectOf(target).center().toPoint());
    }

    void tap(const QString &name)
    {
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(name));
    }

    void hold(const QString &name)
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, centreOf(name));
        QTest::qWait(1200);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, centreOf(name));
    }

    // The text of the top row of the list; empty when nothing is listed.
    QString newestShown() const
    {
        QQuickItem *entry = entryAt(0);
        return entry ? itemNamed(entry, u"logBody"_s)->property("text").toString() : QString();
    }

    // Points the user's downloads folder (its xdg-user-dirs entry) at
    // `folder` for the rest of the case; false when it does not go there.
    [[nodiscard]] bool pointDownloadsAt(const QString &folder)
    {
        const QString config = m_dir->filePath(u"config"_s);
        QFile dirs(config + u"/user-dirs.dirs"_s);
        if (!QDir().mkpath(config) || !dirs.open(QIODevice::WriteOnly))
            return false;
        dirs.write("XDG_DOWNLOAD_DIR=\"" + folder.toUtf8() + "\"\n");
        dirs.close();
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) == folder;
    }

    // The chip's fill as drawn, a little inside its left end.
    QRgb chipFill(const QString &name) const
    {
        const QRectF chip = sceneRectOf(item(name));
        return m_view->grabWindow().pixel(
            QPointF(chip.left() + chip.height() / 2, chip.top() + 4).toPoint());
    }

private slots:
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        m_dir = std::make_unique<QTemporaryDir>();
        // Notifications stay up until the clock is moved.
        ServiceRegistry::instance().registerSingleton<Clock>(
            std::make_shared<DrivenClock>(QDateTime(QDate(2026, 6, 10), QTime(9, 0))));
        // The log as the board would have written it: requests among the rest.
        logI(u"Request => [GET http://127.0.0.1/api/v1/terminals/t1] headers[] data[null]"_s);
        logI(u"Request <= [GET http://127.0.0.1/api/v1/terminals/t1] code[200] headers[] data[{}]"_s);
        logI(u"ToolsStorage putString[kioskId][********]"_s);
        logI(u"ToolsStorage putBool[autorun][true]"_s);
        logW(u"Rabbit: the broker stopped delivering"_s);
        openViewer();
    }

    void cleanup()
    {
        m_view.reset();
        deleteReleasedItems();
        if (m_configHome)
            qputenv("XDG_CONFIG_HOME", *std::exchange(m_configHome, std::nullopt));
        m_dir.reset();
        m_scope.reset();
    }

    void chipsNarrowAndWidenTheList()
    {
        // At first only requests are listed, under a green "Request" chip.
        QTRY_COMPARE(listed(), 2);
        QVERIFY2(near(chipFill(u"chip-Request"_s), QColor(u"green"_s), 40),
            qPrintable(describe(chipFill(u"chip-Request"_s))));

        // A tap lets the filter go: everything is listed, the chip is clear.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(u"chip-Request"_s));
        QTRY_VERIFY(listed() >= 5);
        QTRY_VERIFY(near(chipFill(u"chip-Request"_s), Qt::black, 30));
        const int all = listed();

        // A long press excludes: the storage lines go, the chip turns red.
        hold(u"chip-ToolsStorage"_s);
        QTRY_COMPARE(listed(), all - 2);
        QVERIFY2(near(chipFill(u"chip-ToolsStorage"_s), QColor(u"red"_s), 40),
            qPrintable(describe(chipFill(u"chip-ToolsStorage"_s))));
        keepGrab(m_view->grabWindow(), u"screen-logs-chips"_s);
    }

    // A press on a chip sets its filter; the same press again lets it go.
    void aChipNarrowsOrWidensTheListUntilPressedAgain_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("rows"); // everyEntry: all the viewer read
        QTest::addColumn<QString>("newest"); // the top row; empty: none
        QTest::addColumn<QColor>("fill");

        // The "∗" chip's empty name occurs in every entry.
        QTest::newRow("everything tapped")
            << u"chip-"_s << false << everyEntry
            << u"[TestScreenLogsView.init] Rabbit: the broker stopped delivering"_s
            << QColor(u"green"_s);
        QTest::newRow("everything held")
            << u"chip-"_s << true << 0 << QString() << QColor(u"red"_s);
        QTest::newRow("storage tapped")
            << u"chip-ToolsStorage"_s << false << 4
            << u"[TestScreenLogsView.init] ToolsStorage putBool[autorun][true]"_s
            << QColor(u"green"_s);
    }

    void aChipNarrowsOrWidensTheListUntilPressedAgain()
    {
        QFETCH(QString, chip);
        QFETCH(bool, held);
        QFETCH(int, rows);
        QFETCH(QString, newest);
        QFETCH(QColor, fill);
        const auto press = [&] {
            if (held)
                hold(chip);
            else
                tap(chip);
        };
        QTRY_COMPARE(listed(), 2);
        QVERIFY(near(chipFill(chip), Qt::black, 30));
        const QString requestOnTop = newestShown();

        press();
        QTRY_COMPARE(listed(), rows == everyEntry ? logs()->totalCount() : rows);
        QTRY_COMPARE(newestShown(), newest);
        QTRY_VERIFY2(near(chipFill(chip), fill, 40), qPrintable(describe(chipFill(chip))));
        // The requests stay included beside it.
        QVERIFY(near(chipFill(u"chip-Request"_s), QColor(u"green"_s), 40));
        keepGrab(m_view->grabWindow(), u"screen-logs-"_s + QTest::currentDataTag());

        press();
        QTRY_COMPARE(listed(), 2);
        QTRY_VERIFY2(near(chipFill(chip), Qt::black, 30), qPrintable(describe(chipFill(chip))));
        QCOMPARE(newestShown(), requestOnTop);
    }

    void theSaveButtonWritesTheWholeLogAndSaysWhere_data()
    {
        QTest::addColumn<bool>("writable");

        QTest::newRow("a downloads folder to be made") << true;
        QTest::newRow("a file in the folder's place") << false;
    }

    void theSaveButtonWritesTheWholeLogAndSaysWhere()
    {
        QFETCH(bool, writable);
        const QString downloads = m_dir->filePath(u"downloads"_s);
        // Never the user's own folder.
        QVERIFY(pointDownloadsAt(downloads));
        if (!writable) {
            QFile occupant(downloads);
            QVERIFY(occupant.open(QIODevice::WriteOnly));
        }
        QTRY_COMPARE(listed(), 2);

        tap(u"logsSave"_s);
        QTRY_VERIFY(item(u"alertTitle"_s));
        auto *overlays = qobject_cast<LogicalScreenOverlayStack *>(item(u"overlays"_s));
        QTRY_VERIFY(overlays->top() && overlays->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"screen-logs-save-"_s + QTest::currentDataTag());
        const QString title = item(u"alertTitle"_s)->property("text").toString();
        const QString message = item(u"alertMessage"_s)->property("text").toString();
        QVERIFY(item(u"alertMessage"_s)->isVisible());

        if (!writable) {
            QCOMPARE(title, u"ОШИБКА СОХРАНЕНИЯ"_s);
            QCOMPARE(message, u"Не удалось создать папку "_s + QDir::toNativeSeparators(downloads));
            QCOMPARE(loggedMessages().filter(u"Ошибка сохранения логов"_s).size(), 1);
            QVERIFY(QFileInfo(downloads).isFile());
        } else {
            const QString name
                = u"logs-"_s + QString::number(inject<Clock>()->epochMilliseconds()) + u".txt"_s;
            const QString path = QDir::toNativeSeparators(QDir(downloads).filePath(name));
            QCOMPARE(title, u"ЛОГИ СОХРАНЕНЫ"_s);
            QCOMPARE(message, path);
            QCOMPARE(loggedMessages().filter(u"Логи сохранены: "_s + path).size(), 1);
            QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList { name });
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Every entry the viewer read, not only the two it lists.
            const QString saved = QString::fromUtf8(file.readAll());
            QCOMPARE(saved, logs()->allText());
            QVERIFY(saved.contains(u"ToolsStorage putBool[autorun][true]\n"_s));
            QVERIFY(saved.contains(u"Rabbit: the broker stopped delivering\n"_s));
        }

        // "OK" closes the pane over the viewer, which stays as it was.
        tap(u"alertButton"_s);
        QTRY_COMPARE(overlays->depth(), 0);
        QVERIFY(m_view->rootObject()->isVisible());
        QCOMPARE(listed(), 2);
    }

    void sendingAnEntrySavesItAndSaysWhere_data()
    {
        QTest::addColumn<bool>("writable");

        QTest::newRow("a folder to be made") << true;
        QTest::newRow("a file in the folder's place") << false;
    }

    void sendingAnEntrySavesItAndSaysWhere()
    {
        QFETCH(bool, writable);
        const QString folder = m_dir->filePath(u"shared"_s);
        if (!writable) {
            QFile occupant(folder);
            QVERIFY(occupant.open(QIODevice::WriteOnly));
        }
        ServiceRegistry::instance().registerSingleton<TextSharing>(
            std::make_shared<FileTextSharing>(folder));

        // The newest entry opens with a tap and shows its buttons.
        QTRY_COMPARE(listed(), 2);
        QQuickItem *entry = entryAt(0);
        QVERIFY(entry);
        tapOn(itemNamed(entry, u"logBody"_s));
        QQuickItem *send = itemNamed(entry, u"shareEntry"_s);
        QVERIFY(send);
        QTRY_VERIFY(send->isVisible() && send->height() > 0);
        QCOMPARE(send->property("text").toString(), u"Отправить"_s);
        QVERIFY(sceneRectOf(send).left() > sceneRectOf(itemNamed(entry, u"copyEntry"_s)).right());

        tapOn(send);
        QQuickItem *notification = item(u"notification"_s);
        QTRY_VERIFY(notification->isVisible());
        const QString said = item(u"notificationText"_s)->property("text").toString();
        QTRY_VERIFY(near(m_view->grabWindow().pixel(4, 4),
            writable ? ToolsFlushbar::messageColor : ToolsFlushbar::errorColor, 8));
        keepGrab(m_view->grabWindow(), u"screen-logs-send-"_s + QTest::currentDataTag());
        // The entry stays open for another press.
        QVERIFY(send->isVisible());

        if (!writable) {
            QCOMPARE(said, u"Не удалось сохранить запись в "_s + QDir::toNativeSeparators(folder));
            QCOMPARE(loggedMessages().filter(u"Не удалось сохранить запись в "_s).size(), 1);
            QVERIFY(QFileInfo(folder).isFile());
            return;
        }
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(files.first()));
        QCOMPARE(said, u"Запись сохранена: "_s + path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList response = loggedLines().filter(u"Request <= [GET"_s);
        QCOMPARE(response.size(), 1);
        QCOMPARE(QString::fromUtf8(file.readAll()), response.first());
    }

    void searchMatchesStayReadableOnEveryRow_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QColor>("rowColor");

        QTest::newRow("failed request")
            << false << u"Request"_s
            << u"<= [GET http://127.0.0.1/api/v1/payloads] code[404] headers[] data[{}]"_s
            << u"payloads"_s << QColor(Qt::red);
        QTest::newRow("answered request")
            << false << u"Request"_s
            << u"<= [GET http://127.0.0.1/api/v1/payloads] code[200] headers[] data[{}]"_s
            << u"payloads"_s << QColor(0x4f, 0xa3, 0xff);
        QTest::newRow("error line") << true << u"Rabbit"_s << u"the channel was closed"_s
                                    << u"channel"_s << QColor(Qt::white);
    }

    void searchMatchesStayReadableOnEveryRow()
    {
        QFETCH(bool, error);
        QFETCH(QString, tag);
        QFETCH(QString, message);
        QFETCH(QString, search);
        QFETCH(QColor, rowColor);
        if (error)
            TaggedLogger::error(tag, message);
        else
            TaggedLogger::info(tag, message);
        openViewer();

        // Everything listed, then the search typed in: only that line is left.
        tap(u"chip-Request"_s);
        QTRY_VERIFY(listed() >= 6);
        tap(u"logsSearch"_s);
        QTRY_VERIFY(item(u"logsSearch"_s)->hasActiveFocus());
        for (const QChar character : std::as_const(search))
            QTest::keyClick(m_view.get(), character.toLatin1());
        QTRY_COMPARE(listed(), 1);
        QQuickItem *body = item(u"logBody"_s);
        QVERIFY(body);
        QTRY_VERIFY(body->property("text").toString().contains(u"<b "_s));

        const qreal lineHeight = QFontMetricsF(body->property("font").value<QFont>()).height();
        const QImage grab = m_view->grabWindow();
        keepGrab(grab, u"screen-logs-search-"_s + QTest::currentDataTag());
        const auto highlight = highlightIn(grab, sceneRectOf(body), lineHeight);
        QVERIFY2(highlight, "no highlighted text on the line");
        // It stands out from the row's own text and from the page...
        QVERIFY2(difference(highlight->background, rowColor.rgb()) >= 100,
            qPrintable(describe(highlight->background)));
        QVERIFY2(difference(highlight->background, qRgb(0, 0, 0)) >= 100,
            qPrintable(describe(highlight->background)));
        // ...and what it marks can be read on it.
        const QRgb ink = inkIn(grab, highlight->box, highlight->background);
        QVERIFY2(contrast(ink, highlight->background) >= 4.5,
            qPrintable(describe(ink) + u" on "_s + describe(highlight->background)));
    }
};

XVFB_TEST_MAIN(TestScreenLogsView, QSize(1280, 1024))

#include "test_screen_logs_view.moc"
