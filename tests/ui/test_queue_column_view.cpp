// Queue columns in a real window on a virtual X display: a static column of
// 20 orders beside a sliding one of 60, what a guest sees of the panel,
// header, cards and page dots, and that every drawn card stands on the slot
// its body publishes for the board.

#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "tools/queue_column_theme_resolver.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/loyalty/loyalty_config.h"
#include "views/queue/queue_column_body_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Sizes here are in units of a 2205 high board: at 1080 pixels s is about 0.49. On a 1920 pixel
// window each column is about 930.6 wide, with 40 * s, about 19.6 pixels, at the sides and between
// them. Styles and orders start empty and are filled in by showColumns(); the cases find the
// columns by objectName, so the names must match theirs.
const QByteArray scene = R"(
import QtQuick
import Orvanta

Rectangle {
    id: board
    property real s: height / 2205
    property var inWorkStyle
    property var readyStyle
    property var inWorkOrders: []
    property var readyOrders: []
    property int readyMaxColumns: 3
    property var readyLoyalty
    color: "#202020"
    LoyaltyRevealScope.tracker: tracker

    LoyaltyRevealTracker { id: tracker }

    WidgetQueueColumn {
        objectName: "inWork"
        x: 40 * board.s
        y: 40 * board.s
        width: (board.width - 120 * board.s) / 2
        height: board.height - 80 * board.s
        title: "В работе"
        columnStyle: board.inWorkStyle
        orders: board.inWorkOrders
        textColor: "#101010"
        maxColumns: 3
        scaleFactor: board.s
    }
    WidgetQueueColumn {
        objectName: "ready"
        x: board.width / 2 + 20 * board.s
        y: 40 * board.s
        width: (board.width - 120 * board.s) / 2
        height: board.height - 80 * board.s
        title: "Готово"
        columnStyle: board.readyStyle
        orders: board.readyOrders
        textColor: "#399600"
        maxColumns: board.readyMaxColumns
        loyalty: board.readyLoyalty
        scaleFactor: board.s
    }
}
)";

// Ids are built from consecutive numbers: orders(60, 101) runs from id-101 to id-160. The cases
// name single orders by these ids, so another start number moves what they look for. A count of
// zero gives an empty list.
QVariantList orders(int count, int from)
{
    QVariantList list;
    for (int number = from; number < from + count; ++number) {
        QueueOrder order;
        order.id = u"id-%1"_s.arg(number);
        order.number = QString::number(number);
        list << QVariant::fromValue(order);
    }
    return list;
}

// The item's whole box in window coordinates, its parents' transforms applied. The pixel checks
// use it as image coordinates, which holds while one unit is one pixel of the grab.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestQueueColumnView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;
    // Kept for the whole run, since each case loads the scene afresh from the file in it.
    QTemporaryDir m_folder;
    QString m_sceneFile;

    // Returns the root item, owned by m_view, or null when the QML fails to load or the window is
    // not exposed. `prepare` runs before the ready orders are set, so a case can change the column
    // limit or add loyalty before that column gets its first order. In-work ids start at 1 and
    // ready ones at 101, so they stay apart for up to 100 orders in work.
    QQuickItem *showColumns(
        int inWork, int ready, const std::function<void(QQuickItem *)> &prepare = {})
    {
        m_view = std::make_unique<QQuickView>();
        // Must come before setSource(): the scene imports Orvanta, and the engine looks for the
        // module while loading the file.
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        // The root has no size of its own; without this its height, and with it s, would stay 0.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(QSize(1920, 1080));
        m_view->setSource(QUrl::fromLocalFile(m_sceneFile));
        QQuickItem *root = m_view->rootObject();
        if (m_view->status() != QQuickView::Ready || !root)
            return nullptr;
        root->setProperty("inWorkStyle",
            QVariant::fromValue(
                QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus::inWork)));
        root->setProperty("readyStyle",
            QVariant::fromValue(
                QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus::ready)));
        root->setProperty("inWorkOrders", orders(inWork, 1));
        if (prepare)
            prepare(root);
        root->setProperty("readyOrders", orders(ready, 101));
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return root;
    }

    QueueColumnBodyController *bodyOf(QQuickItem *column)
    {
        // Null if the property is missing or holds another type, so the name must match the
        // column's.
        return column->property("bodyController").value<QueueColumnBodyController *>();
    }

    // Every drawn card's box stands on its published slot, in the slot
    // stack's coordinates, and no two cards on screen overlap.
    void expectCardsOnTheirSlots(QQuickItem *column, const QString &delegateName, int expected)
    {
        // Three things must agree: the published slots, the delegates' boxes and the cards as
        // drawn. `expected` counts one page of a sliding column, 30 for 60 orders, but all the
        // orders of a static one.
        auto *body = bodyOf(column);
        QQuickItem *stack = body->slotStack();
        QVERIFY(stack);
        const auto slotMap = body->publishedSlots();
        QCOMPARE(slotMap.size(), expected);
        // Sideways the card area sets the limits, which leaves out the neighbouring page.
        // Vertically it is widened by 1000 pixels and cut back to the column, so a card reaching
        // above or below the card area still counts.
        const QRectF window = sceneRect(itemNamed(column, u"cardArea"_s))
                                  .adjusted(0, -1000, 0, 1000)
                                  .intersected(sceneRect(column));
        QList<QRectF> onScreen;
        for (QQuickItem *slot : itemsNamed(column, delegateName)) {
            const QRectF box
                = slot->mapRectToItem(stack, QRectF(0, 0, slot->width(), slot->height()));
            QQuickItem *card = itemNamed(slot, u"orderCard"_s);
            QVERIFY(card);
            const QRectF drawn = sceneRect(card);
            // Shrunk by a pixel on each side, so a card of the next page that only touches the
            // edge through rounding is not taken as on screen.
            if (!window.intersects(drawn.adjusted(1, 1, -1, -1)))
                continue; // the next page, beyond the clip
            const QString orderId = card->property("order").value<QueueOrder>().id;
            const auto published = slotMap.value(orderId);
            // An order without a slot gives an empty value, so this check has to come before the
            // dereference.
            QVERIFY2(published, qPrintable(orderId));
            QCOMPARE(box, *published);
            // Card and slot share their bottom left corner; the card's top and right edges are not
            // compared.
            QCOMPARE(drawn.bottom(), sceneRect(slot).bottom());
            QCOMPARE(drawn.left(), sceneRect(slot).left());
            onScreen << drawn;
        }
        // Catches what the loop cannot: a published slot with no card drawn leaves the count
        // short, a card drawn twice makes it too large.
        QCOMPARE(onScreen.size(), expected);
        for (qsizetype i = 0; i < onScreen.size(); ++i)
            for (qsizetype j = i + 1; j < onScreen.size(); ++j)
                QVERIFY2(!onScreen.at(i).intersects(onScreen.at(j)), "two cards overlap");
    }

private slots:
    void initTestCase()
    {
        BundledFonts::registerAll();
        m_sceneFile = m_folder.filePath(u"QueueColumns.qml"_s);
        // The view loads the scene by URL, so it needs a file. This local QFile closes when the
        // function ends, which puts the text on disk before the first case reads it.
        QFile file(m_sceneFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scene);
    }

    // The registry is filled before a case makes its view, as items may look services up while
    // loading. The clock is the system's, so the cases wait for animations instead of stepping
    // them.
    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
    }

    void cleanup()
    {
        deleteReleasedItems();
        // The view goes before the scope, so its items do not outlive the services they may use.
        m_view.reset();
        m_scope.reset();
    }

    void aStaticAndASlidingColumn()
    {
        QQuickItem *root = showColumns(20, 60);
        QVERIFY(root);
        // The same factor the scene works out from its height.
        const double s = 1080.0 / 2205;
        QQuickItem *inWork = itemNamed(root, u"inWork"_s);
        QQuickItem *ready = itemNamed(root, u"ready"_s);
        QVERIFY(inWork && ready);
        auto *staticBody = bodyOf(inWork);
        auto *slidingBody = bodyOf(ready);
        QVERIFY(!staticBody->sliding());
        // For 20 orders two of the three columns allowed are enough; 60 do not fit and make two
        // pages of 30.
        QCOMPARE(staticBody->lastLayout().totalColumnCount(), 2);
        QVERIFY(slidingBody->sliding());
        QCOMPARE(slidingBody->pageCount(), 2);

        // Cards fade in over 500 ms on the window's frames.
        const auto faded = [root] {
            // Covers both columns. Comparing with exactly 1.0 works because an animation ends on
            // its target value; before that a card may be translucent or too small for the pixel
            // and box checks.
            for (QQuickItem *fade : itemsNamed(root, u"cardFade"_s))
                if (fade->opacity() != 1.0 || fade->scale() != 1.0)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(faded(), 5000);
        QImage image = m_view->grabWindow();
        keepGrab(image, u"queue-columns"_s);

        expectCardsOnTheirSlots(inWork, u"staticCard"_s, 20);
        expectCardsOnTheirSlots(ready, u"pageCard"_s, 30);

        // The panels: header bands in their colours with white titles, the
        // panel colour below, round corners showing the board behind.
        const QRectF inWorkRect = sceneRect(inWork);
        const QRectF readyRect = sceneRect(ready);
        // Near the right end of the band, away from the title: 40 pixels in and 15 * s, about 7,
        // down, which is the pixel (910, 27).
        const QPoint inWorkHeader
            = (inWorkRect.topLeft() + QPointF(inWorkRect.width() - 40, 15 * s)).toPoint();
        QVERIFY2(near(image.pixel(inWorkHeader), QColor(0x8C, 0x8F, 0xA2)),
            qPrintable(describe(image.pixel(inWorkHeader))));
        const QPoint readyHeader
            = (readyRect.topLeft() + QPointF(readyRect.width() - 40, 15 * s)).toPoint();
        QVERIFY(near(image.pixel(readyHeader), QColor(0x43, 0xAF, 0x00)));
        // A square corner would already show the header colour one pixel inside the box.
        QVERIFY2(near(image.pixel(inWorkRect.topLeft().toPoint() + QPoint(1, 1)),
                     QColor(0x20, 0x20, 0x20)),
            "the corner is not round");
        QQuickItem *title = itemNamed(inWork, u"title"_s);
        // The scene passes the title in mixed case; the column shows it in capitals.
        QCOMPARE(title->property("text").toString(), u"В РАБОТЕ"_s);
        const QRectF titleRect = sceneRect(title);
        int white = 0;
        for (int x = int(titleRect.left()); x < int(titleRect.right()); ++x)
            white += near(image.pixel(x, int(titleRect.center().y())), Qt::white, 30);
        QVERIFY2(white > 10, "the title is not drawn");
        QQuickItem *icon = itemNamed(inWork, u"headerIcon"_s);
        QVERIFY(icon && icon->isVisible());
        QCOMPARE(icon->width(), 140 * s);
        // Half a pixel is allowed for rounding. x() is relative to the parent, so this holds only
        // while title and icon have the same one.
        QVERIFY(icon->x() >= title->x() + title->width() + 50 * s - 0.5);
        int iconWhite = 0;
        const QRectF iconRect = sceneRect(icon);
        for (int x = int(iconRect.left()); x < int(iconRect.right()); ++x)
            iconWhite += near(image.pixel(x, int(iconRect.center().y())), Qt::white, 40);
        QVERIFY2(iconWhite > 3, "the header icon is not drawn");
        // Right of the two card columns of the static column: the panel.
        const QPoint panel
            = (inWorkRect.topLeft() + QPointF(inWorkRect.width() - 60 * s, 600 * s)).toPoint();
        QVERIFY2(near(image.pixel(panel), QColor(0xFA, 0xF8, 0xEC)),
            qPrintable(describe(image.pixel(panel))));
        const QPoint readyPanel
            = (readyRect.topLeft() + QPointF(20 * s, readyRect.height() - 20 * s)).toPoint();
        QVERIFY(near(image.pixel(readyPanel), Qt::white));

        // Page dots under the sliding column only.
        QQuickItem *dots = itemNamed(ready, u"columnPaginator"_s);
        QVERIFY(dots && dots->isVisible());
        QCOMPARE(dots->height(), 80 * s);
        // Two pixels below the top edge, to hit the pill's own fill rather than a dot.
        const QPoint pill = sceneRect(dots).topLeft().toPoint() + QPoint(int(dots->width() / 2), 2);
        QVERIFY2(near(image.pixel(pill), QColor(0x5F, 0x61, 0x72)),
            qPrintable(describe(image.pixel(pill))));
        // The static column keeps the item and hides it.
        QVERIFY(!itemNamed(inWork, u"columnPaginator"_s)->isVisible());

        // A page turn: the second page slides in from the right.
        slidingBody->advancePageIfNeeded();
        // The page number alone is not enough: the strip must be at rest too, or the boxes would
        // be measured on the move.
        QTRY_VERIFY_WITH_TIMEOUT(
            slidingBody->currentPage() == 1 && slidingBody->isSlideAtRest(), 5000);
        image = m_view->grabWindow();
        keepGrab(image, u"queue-columns-page-2"_s);
        expectCardsOnTheirSlots(ready, u"pageCard"_s, 30);
        // Ready orders start at 101 and a page takes 30, so the second page begins with id-131.
        QVERIFY(slidingBody->publishedSlots().contains(u"id-131"_s));

        // The board asks for an order of the first page: the strip slides
        // back on the window's frames.
        QCOMPARE(waitOrThrow(slidingBody->ensureOrderVisible(u"id-105"_s)), true);
        // Nothing is waited for here: once the call above has finished, page, strip and slots must
        // already agree.
        QCOMPARE(slidingBody->currentPage(), 0);
        QVERIFY(slidingBody->isSlideAtRest());
        QCOMPARE(slidingBody->publishedSlots().size(), 30);
        QVERIFY(slidingBody->publishedSlots().contains(u"id-105"_s));

        // The card the board flies leaves an empty place on its slot.
        inWork->setProperty("hiddenId", u"id-5"_s);
        QQuickItem *placeholder = itemNamed(inWork, u"placeholder"_s);
        QVERIFY(placeholder);
        const QRectF hole = placeholder->mapRectToScene(
            QRectF(0, 0, placeholder->width(), placeholder->height()));
        // Hiding a card does not take its slot away: the body still publishes one for id-5, and
        // the placeholder fills exactly that.
        QCOMPARE(placeholder->mapRectToItem(staticBody->slotStack(),
                     QRectF(0, 0, placeholder->width(), placeholder->height())),
            *staticBody->publishedSlots().value(u"id-5"_s));
        // grabWindow() renders a frame itself, so the change is in the picture without a wait.
        image = m_view->grabWindow();
        keepGrab(image, u"queue-columns-hidden"_s);
        const QPoint middle = (hole.topLeft() + QPointF(20 * s, hole.height() / 2)).toPoint();
        QVERIFY2(near(image.pixel(middle), QColor(0xFA, 0xF8, 0xEC)),
            qPrintable(describe(image.pixel(middle))));
    }

    void aRemovedCardFadesOutAndTheOthersGlideUp()
    {
        QQuickItem *root = showColumns(12, 0);
        QVERIFY(root);
        QQuickItem *inWork = itemNamed(root, u"inWork"_s);
        auto *body = bodyOf(inWork);
        // Copied before the list changes, as this place is about to pass to order 4.
        const QRectF third = *body->publishedSlots().value(u"id-3"_s);
        QQuickItem *leaving = nullptr;
        for (QQuickItem *slot : itemsNamed(inWork, u"staticCard"_s))
            if (itemNamed(slot, u"orderCard"_s)->property("order").value<QueueOrder>().id
                == u"id-3"_s)
                leaving = slot;
        QVERIFY(leaving);
        // The delegate may be deleted once it has faded out, which turns this pointer null; the
        // plain pointers `leaving` and `fade` are good only while the fade runs.
        const QPointer<QQuickItem> gone(leaving);
        QQuickItem *fade = itemNamed(leaving, u"cardFade"_s);

        QVariantList list = orders(12, 1);
        list.removeAt(2);
        root->setProperty("inWorkOrders", list);
        // Slots are published at once, ahead of the animation: order 4 already owns the third
        // place although its card has yet to arrive.
        QCOMPARE(*body->publishedSlots().value(u"id-4"_s), third);
        // It fades and shrinks on its last slot while order 4 glides up.
        QTRY_VERIFY_WITH_TIMEOUT(fade->opacity() < 1.0, 2000);
        QVERIFY(fade->scale() < 1.0);
        QCOMPARE(leaving->position(), third.topLeft());
        // Destroyed, hidden or taken out of its parent all count as gone. The null test comes
        // first because the others dereference the pointer.
        QTRY_VERIFY_WITH_TIMEOUT(
            gone.isNull() || !gone->isVisible() || gone->parentItem() == nullptr, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(body->staticCards()->rowCount() == 11, 5000);
        // True once each card left stands on its slot's top left corner; a card whose order has no
        // slot keeps it false. Without this wait the last check could catch cards in mid-glide.
        const auto settled = [&] {
            for (QQuickItem *slot : itemsNamed(inWork, u"staticCard"_s)) {
                const QString id
                    = itemNamed(slot, u"orderCard"_s)->property("order").value<QueueOrder>().id;
                const auto published = body->publishedSlots().value(id);
                if (!published || slot->position() != published->topLeft())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        expectCardsOnTheirSlots(inWork, u"staticCard"_s, 11);
    }

    void theReadyColumnWithItsLoyaltyPlaque()
    {
        QQuickItem *root = showColumns(3, 14, [](QQuickItem *board) {
            LoyaltyConfig config;
            config.qrLink = u"https://club.example/join"_s;
            board->setProperty("readyLoyalty", QVariant::fromValue(config));
            board->setProperty("readyMaxColumns", 2);
        });
        QVERIFY(root);
        QQuickItem *ready = itemNamed(root, u"ready"_s);
        auto *body = bodyOf(ready);
        // Pins the layout this case is about, before anything is measured.
        QCOMPARE(int(body->sizing().plaqueCase), int(QueueColumnBodySizing::PlaqueCase::lShape));
        QVERIFY(!body->sliding());
        const auto faded = [root] {
            for (QQuickItem *fade : itemsNamed(root, u"cardFade"_s))
                if (fade->opacity() != 1.0 || fade->scale() != 1.0)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(faded(), 5000);
        const QImage image = m_view->grabWindow();
        keepGrab(image, u"queue-column-plaque"_s);
        expectCardsOnTheirSlots(ready, u"staticCard"_s, 14);

        // The plaque in the bottom-right corner, in its green, clear of
        // every card.
        QQuickItem *plaque = itemNamed(ready, u"plaque"_s);
        QVERIFY(plaque && plaque->isVisible());
        const QRectF plaqueRect = sceneRect(plaque);
        const double s = 1080.0 / 2205;
        // In pixels the plaque ends about 9.8 short of the column's right edge and is about 181
        // high.
        QCOMPARE(plaqueRect.right(), sceneRect(ready).right() - 20 * s);
        QCOMPARE(plaqueRect.height(), 370 * s);
        const QPoint inside
            = (plaqueRect.topLeft() + QPointF(8 * s, plaqueRect.height() / 2)).toPoint();
        QVERIFY2(near(image.pixel(inside), QColor(0x43, 0xAF, 0x00)),
            qPrintable(describe(image.pixel(inside))));
        // Compares boxes, not pixels, so an overlap is found even where one item covers the other.
        for (QQuickItem *card : itemsNamed(ready, u"orderCard"_s))
            QVERIFY(!sceneRect(card).intersects(plaqueRect));
    }
};

XVFB_TEST_MAIN(TestQueueColumnView, QSize(1920, 1080))

#include "test_queue_column_view.moc"
