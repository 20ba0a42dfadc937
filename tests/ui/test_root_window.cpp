/*
 * Starts the application in a real window and checks how its screens replace, cover and uncover
 * one another. Before each test init() runs App::start on a fresh registry and a 1280 by 720 view,
 * then waits until the window is active. The tests change the routes through ToolsNavigator, key
 * presses or a QML expression, and read the outcome from the route names and from the navigator's
 * current item and depth. The start screen gives way to the connect screen on its own, so tests
 * wait for that single route before they act.
 */
#include "app.h"
#include "configs/app_config.h"
#include "services/service_auth.h"
#include "support/tools/tools_navigator.h"
#include "test_support.h"
#include "views/home/logical_screen_overlay.h"
#include "views/home/logical_screen_overlay_stack.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRootWindow : public QObject
{
    Q_OBJECT

private:
    const QUrl homeScreen { u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s };
    const QUrl connectScreen { u"qrc:/qt/qml/Orvanta/views/connect/ScreenConnect.qml"_s };

    // Names run from the bottom of the stack to the top, so the last one is the screen in view.
    QStringList routes() const { return ToolsNavigator::routeNames(m_view->rootObject()); }

    QQuickItem *navigator() const
    {
        return m_view->rootObject()->findChild<QQuickItem *>(u"navigator"_s);
    }

    // Gives nullptr as long as no navigator is found.
    QQuickItem *currentScreen() const
    {
        return navigator() ? navigator()->property("currentItem").value<QQuickItem *>() : nullptr;
    }

    // The key events are delivered at once; the extra event pass lets queued work run, so a screen
    // closed by mistake shows up in the checks that follow.
    void pressBack(int key)
    {
        QTest::keyClick(m_view.get(), Qt::Key(key));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>(false);
        m_view = std::make_unique<QQuickView>();
        m_view->resize(1280, 720);
        // Blocks until the start coroutine has finished, so no test meets a half-started
        // application.
        QCoro::waitFor(App::start(std::make_shared<AppConfig>(), *m_view));
        m_view->show();
        m_view->requestActivate();
        // Key presses reach the focused item only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    void cleanup()
    {
        // The screens go before the services they use.
        m_view.reset();
        m_scope.reset();
    }

    // A board never paired: the start screen, black, gives way to the
    // connect screen without asking for a token.
    void anUnpairedBoardStartsOnTheConnectScreen()
    {
        QCOMPARE(m_view->status(), QQuickView::Ready);
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        QCOMPARE(currentScreen()->size(), QSizeF(1280, 720));
        QVERIFY(!inject<ServiceAuth>()->isContainsToken());
        // A grab taken during the fade would hold blended colours, and the exact comparisons below
        // would fail.
        QTRY_COMPARE(currentScreen()->opacity(), 1.0);
        const QImage frame = m_view->grabWindow();
        for (const QPoint point : { QPoint(0, 0), QPoint(1279, 719), QPoint(1279, 0) })
            QCOMPARE(frame.pixelColor(point), QColor(Qt::black));
        QCOMPARE(frame.pixelColor(640, 360), QColor(Qt::white)); // the card
    }

    // Each row runs as a test of its own with a newly started application, so the two keys cannot
    // influence each other.
    void backRequestsNeverLeaveTheFirstScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("back") << int(Qt::Key_Back);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }

    void backRequestsNeverLeaveTheFirstScreen()
    {
        QFETCH(int, key);
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        QQuickItem *start = currentScreen();
        pressBack(key);
        // The second press shows that the first did not change how the screen answers.
        pressBack(key);

        QVERIFY(m_view->isVisible());
        QCOMPARE(currentScreen(), start);
        QCOMPARE(navigator()->property("depth").toInt(), 1);
    }

    void backRequestClosesAnInnerScreen()
    {
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        QQuickItem *start = currentScreen();
        // Evaluated with the navigator as scope, so that push resolves to its method. QML errors
        // do not throw here; they have to be read from the expression afterwards.
        QQmlExpression push(qmlContext(navigator()), navigator(),
            u"push(Qt.createQmlObject('import QtQuick; Rectangle { color: \"red\" }', navigator))"_s);
        push.evaluate();
        QVERIFY2(!push.hasError(), qPrintable(push.error().toString()));
        QTRY_COMPARE(navigator()->property("depth").toInt(), 2);

        pressBack(Qt::Key_Back);
        QTRY_COMPARE(navigator()->property("depth").toInt(), 1);
        // The same item is back, not a new copy: a covered screen stays alive under the one pushed
        // over it.
        QCOMPARE(currentScreen(), start);
    }

    void routesAreReplacedPushedAndPopped()
    {
        const auto tools = inject<ToolsNavigator>();
        QQuickItem *root = m_view->rootObject();
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        QVERIFY(!tools->pop(root)); // the only route stays

        // set() drops the whole stack for one route, while showRoute() adds on top: the names go
        // from Connect to Home, then to Home and Connect, and pop() returns to Home.
        QVERIFY(tools->set(root, homeScreen));
        QCOMPARE(routes(), QStringList { u"ScreenHome"_s });
        QVERIFY(tools->showRoute(root, connectScreen));
        QCOMPARE(routes(), (QStringList { u"ScreenHome"_s, u"ScreenConnect"_s }));
        QVERIFY(tools->pop(root));
        QTRY_COMPARE(routes(), QStringList { u"ScreenHome"_s });

        // Without an item there is no root to navigate, and the calls report that with false or
        // null.
        QQuickItem *outside = nullptr;
        QVERIFY(!tools->set(outside, homeScreen));
        QVERIFY(!ToolsNavigator::rootOf(outside));
    }

    // The new screen fades in over the one it replaces, which stays drawn
    // beneath it until then: never a black frame between two screens.
    void aReplacedScreenStaysUntilTheNewOneIsIn()
    {
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        QTRY_COMPARE(currentScreen()->opacity(), 1.0);
        // A guarded pointer, since the replaced screen may be deleted once the fade is over.
        const QPointer<QQuickItem> start = currentScreen();
        QVERIFY(inject<ToolsNavigator>()->set(m_view->rootObject(), homeScreen));
        // Despite its name, connect holds the home screen that was just set.
        QQuickItem *connect = currentScreen();
        QVERIFY(connect != start);
        QVERIFY(start->isVisible());
        // Read before any event loop runs, while the fade has not finished.
        QVERIFY(connect->opacity() < 1);
        QTRY_COMPARE(connect->opacity(), 1.0);
        QTRY_VERIFY(!start || !start->isVisible());
    }

    void replacingTheRoutesClosesTheOverlaysAboveThem()
    {
        auto *overlays = m_view->rootObject()->findChild<LogicalScreenOverlayStack *>(u"overlays"_s);
        QVERIFY(overlays);
        QTRY_COMPARE(routes(), QStringList { u"ScreenConnect"_s });
        // The home screen serves here only as content for an overlay. The returned completion
        // stays open until that overlay closes, which set() below must bring about without a
        // further wait.
        const Completion<QVariant> closed = LogicalScreenOverlay::push(currentScreen(), homeScreen);
        QCOMPARE(overlays->depth(), 1);

        QVERIFY(inject<ToolsNavigator>()->set(m_view->rootObject(), homeScreen));
        QCOMPARE(overlays->depth(), 0);
        QVERIFY(closed.isCompleted());
    }
};

ORVANTA_GUI_TEST_MAIN(TestRootWindow)

#include "test_root_window.moc"
