// The log viewer in a real window on a virtual X display: its filter chips
// pressed as staff press them (a tap includes or lets go, a long press
// excludes), with what the list and the chips then show.

#include "open_view.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/log.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

class TestScreenLogsView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *item(const QString &name) const { return itemNamed(m_view->rootObject(), name); }

    int listed() const { return item(u"logList"_s)->property("count").toInt(); }

    QPoint centreOf(const QString &name) const
    {
        return sceneRectOf(item(name)).center().toPoint();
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
        m_scope = std::make_unique<RegistryScope>();
        // The log as the board would have written it: requests among the rest.
        logI(u"Request => [GET http://127.0.0.1/api/v1/terminals/t1] headers[] data[null]"_s);
        logI(u"Request <= [GET http://127.0.0.1/api/v1/terminals/t1] code[200] headers[] data[{}]"_s);
        logI(u"ToolsStorage putString[kioskId][********]"_s);
        logI(u"ToolsStorage putBool[autorun][true]"_s);
        logW(u"Rabbit: the broker stopped delivering"_s);
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenLogs.qml"_s),
            QSize(1280, 1024), { { u"scaleFactor"_s, 0.5 } });
        QVERIFY(m_view);
    }

    void cleanup()
    {
        m_view.reset();
        deleteReleasedItems();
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
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, centreOf(u"chip-ToolsStorage"_s));
        QTest::qWait(1200);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, centreOf(u"chip-ToolsStorage"_s));
        QTRY_COMPARE(listed(), all - 2);
        QVERIFY2(near(chipFill(u"chip-ToolsStorage"_s), QColor(u"red"_s), 40),
            qPrintable(describe(chipFill(u"chip-ToolsStorage"_s))));
        keepGrab(m_view->grabWindow(), u"screen-logs-chips"_s);
    }
};

XVFB_TEST_MAIN(TestScreenLogsView, QSize(1280, 1024))

#include "test_screen_logs_view.moc"
