// The order card without a window: its geometry and fill, the choice of its
// icons, the board's reveal tracker and the card's loyalty reveal.

#include "services/service_url_disk_cache.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "tools/tools_order_number_metrics.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/loyalty_reveal_scope.h"
#include "views/queue/loyalty_reveal_tracker.h"
#include "views/queue/queue_order_card_controller.h"
#include "views/queue/queue_order_card_geometry.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A fixed instant, so no case depends on the wall clock. Cases move forward from it with
// advance(), and what counts is the time elapsed.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
const QColor gold = QColor::fromRgb(0xE0, 0xA0, 0x10);

// Carries a colour but no asset icon. That difference from markerTag() decides whether the card
// reserves room for a badge and runs the second half of the reveal.
OrderTag colourOnlyTag()
{
    OrderTag tag;
    tag.color = gold;
    return tag;
}

// The id is built from the number, "7" giving "order-7". Orders with different numbers are
// therefore separate keys for the tracker, and two calls with the same number mean the same order.
QueueOrder plainOrder(const QString &number = u"7"_s)
{
    QueueOrder order;
    order.id = u"order-"_s + number;
    order.number = number;
    return order;
}

OrderTag markerTag()
{
    OrderTag tag;
    tag.color = gold;
    tag.assetIcon = u"assets/icons/crown.svg"_s;
    return tag;
}

QueueOrder taggedOrder(const QString &number = u"12"_s)
{
    QueueOrder order = plainOrder(number);
    order.tag = markerTag();
    return order;
}

// The same family name goes into the geometry's input and into the expected widths, so both sides
// measure one font. It has to be registered first, which initTestCase() checks.
QString inter()
{
    return QString::fromLatin1(BundledFonts::orderFontFamily);
}

// Expected width of a number at scale s, in pixels, for a number drawn at its full size. For a
// number that may have been shrunk, use numberWidthOf() with the font the geometry chose.
double numberWidth(const QString &number, double s)
{
    return ToolsOrderNumberMetrics::measureNumberWidth(
        inter(), {}, number, QueueOrderCardGeometry::orderTextStyle(inter(), s));
}

// The letter spacing is read back from the style instead of being repeated here, so the expected
// slot follows any change in orderTextStyle().
double digitSlot(double s)
{
    const QFont style = QueueOrderCardGeometry::orderTextStyle(inter(), s);
    return ToolsOrderNumberMetrics::digitSlotWidth(
        inter(), {}, style, ToolsOrderNumberMetrics::letterSpacingOf(style));
}

// Rounded up to a whole pixel, as the geometry's guest text width is expected to be: an advance of
// 40.2 counts as 41.
double textWidth(const QString &text, double s)
{
    return std::ceil(
        QFontMetricsF(QueueOrderCardGeometry::orderTextStyle(inter(), s)).horizontalAdvance(text));
}

// Measures with a font passed in, because a shrunk number no longer has the style that
// orderTextStyle() gives for the scale.
double numberWidthOf(const QString &number, const QFont &style)
{
    return ToolsOrderNumberMetrics::measureNumberWidth(inter(), {}, number, style);
}

// One value drives both reveal inputs: 0 is a card before its reveal, 1 a fully revealed one, and
// 0.5 has frame and marker half way together. The card itself runs them one after the other, which
// the reveal cases check through the controller.
QueueOrderCardGeometry buildGeometry(
    const QueueOrder &order, double s, double maxWidth, double frame, bool inFlight = false)
{
    QueueOrderCardGeometry::Input input;
    input.order = order;
    input.scale = s;
    input.maxWidth = maxWidth;
    input.frame = frame;
    input.marker = frame;
    input.inFlight = inFlight;
    input.fontFamily = inter();
    return QueueOrderCardGeometry::build(input);
}

// What QML does with a card: properties first, then completion.
void mount(QueueOrderCardController &card)
{
    // The cast calls componentComplete() through Qt's interface, as the QML engine does, whatever
    // access the controller gives its override.
    static_cast<QQmlParserStatus &>(card).componentComplete();
}

// The file is flushed and closed when the local QFile goes out of scope, so a caller can have it
// read as soon as this returns. QVERIFY leaves just this helper when the open fails: the test is
// marked failed while the calling case runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Tests the card from its pure layout up to its timed reveal, with no window. Qt Test runs the
// private slots, feeding a slot from its _data partner where there is one, and calls init() and
// cleanup() around each data row, so rows share no tracker or clock. Time moves in two ways:
// m_clock->advance() fires the delay before a reveal, and setCurrentTime() drives the animations
// by hand, so nothing waits in real time. Card cases go through makeCard(), and through settle()
// where the reveal timer has to be running.
class TestOrderCard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    // Shared with the service registry and the tracker, so a single advance() moves the time for
    // both.
    std::shared_ptr<DrivenClock> m_clock;
    // The cards get this as a raw pointer. They are locals of the cases, so they are gone before
    // cleanup() destroys the tracker.
    std::unique_ptr<LoyaltyRevealTracker> m_tracker;

    // Builds a card in the order QML uses: classBegin(), then the properties, then completion. The
    // scale of 0.5 makes expected pixels half the design units, so a pill of 125 units is 62.5
    // pixels high. A null tracker stands for a card with no tracker above it.
    std::unique_ptr<QueueOrderCardController> makeCard(
        const QueueOrder &order, LoyaltyRevealTracker *tracker, bool inFlight = false)
    {
        auto card = std::make_unique<QueueOrderCardController>();
        static_cast<QQmlParserStatus &>(*card).classBegin();
        card->setOrder(order);
        card->setScaleFactor(0.5);
        card->setMaxWidth(600);
        // Flight state and tracker are set before completion, because completion decides whether
        // the card appears fully revealed or waits for its reveal.
        card->setInFlight(inFlight);
        card->setTracker(tracker);
        mount(*card);
        return card;
    }

    // The deferred first look at the tracker runs after the frame; without
    // a window that is the next turn of the event loop.
    void settle() { QCoreApplication::processEvents(); }

private slots:
    void initTestCase()
    {
        // Runs once, before the cases. Without the registered family the text would be measured in
        // a substitute font.
        QVERIFY(BundledFonts::registerAll().contains(inter()));
        // The module's types (the scope's attached property among them) are
        // registered when an engine first imports the module.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        // The QML source is given inline with an empty URL. Creating the object is what proves
        // that the import worked, and the component's own error text is printed if it did not.
        component.setData("import QtQml\nimport Orvanta\nQtObject {}", QUrl());
        std::unique_ptr<QObject> imported(component.create());
        QVERIFY2(imported, qPrintable(component.errorString()));
    }

    // The clock is registered before any card exists, and the tracker gets the same object. A
    // tracker on another clock would count its 400 ms apart from the time the case advances.
    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        m_clock = std::make_shared<DrivenClock>(start);
        ServiceRegistry::instance().registerSingleton<Clock>(m_clock);
        m_tracker = std::make_unique<LoyaltyRevealTracker>(m_clock);
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the tracker goes while the registry scope
        // still exists.
        m_tracker.reset();
        m_scope.reset();
    }

    // Each layout is checked at full size and at a fractional scale. At the second one the plain
    // pill is 125 * 0.4898, about 61.22 pixels, so a height rounded to whole pixels would fail.
    void geometry_data()
    {
        QTest::addColumn<QueueOrder>("order");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("frame");
        QTest::addColumn<bool>("inFlight");
        // Expected, in design units unless said otherwise.
        QTest::addColumn<double>("pillHeight");
        QTest::addColumn<double>("leftInset");
        QTest::addColumn<double>("rightInset");
        QTest::addColumn<double>("frameWidth");
        QTest::addColumn<double>("markerReserve");
        QTest::addColumn<double>("topOffset");
        // The guest text's own width is not part of this, since it depends on the font and
        // geometry() adds it. The value is 90 for the source icon and 28 for what a guest name
        // takes beyond its text.
        QTest::addColumn<double>(
            "contentExtra"); // pill width minus insets and number, design units
        QTest::addColumn<QString>("guestText");

        for (const double s : { 1.0, 0.4897959183673469 }) {
            // The scale becomes part of the row name, " at 1.00" or " at 0.49", so the rows of the
            // two rounds can be told apart.
            const QString at = u" at %1"_s.arg(s, 0, 'f', 2);
            QTest::newRow(qPrintable(u"order 7, plain"_s + at))
                << plainOrder() << s << 1000.0 << 0.0 << false << 125.0 << 20.0 << 20.0 << 0.0
                << 0.0 << 0.0 << 0.0 << QString();

            QueueOrder yandex = plainOrder();
            yandex.sourceType = OrderSourceType::deliveryYandex;
            yandex.showSourceIcon = true;
            QTest::newRow(qPrintable(u"yandex source"_s + at))
                << yandex << s << 1000.0 << 0.0 << false << 125.0 << 20.0 << 20.0 << 0.0 << 0.0
                << 0.0 << 90.0 << QString();

            // A name that does not fit is dropped whole, along with its 28 units of extra width.
            // The insets alone take 40 of the 200 units here, so the pill ends up as wide as for
            // the number alone.
            QueueOrder longGuest = plainOrder();
            longGuest.guestName = u"Maximilian-Alexander"_s;
            QTest::newRow(qPrintable(u"guest name that fits nowhere"_s + at))
                << longGuest << s << 200.0 * s << 0.0 << false << 125.0 << 20.0 << 20.0 << 0.0
                << 0.0 << 0.0 << 0.0 << QString();

            QueueOrder guest = plainOrder();
            guest.guestName = u"Anna"_s;
            QTest::newRow(qPrintable(u"guest name"_s + at))
                << guest << s << 1000.0 << 0.0 << false << 125.0 << 20.0 << 20.0 << 0.0 << 0.0
                << 0.0 << 28.0 << u"Anna"_s;

            // A full frame adds 12 units to the pill's height (125 to 137) and 34 to the right
            // inset (20 to 54). The left inset does not change.
            QTest::newRow(qPrintable(u"tagged, frame grown"_s + at))
                << taggedOrder(u"7"_s) << s << 1000.0 << 1.0 << false << 137.0 << 20.0 << 54.0
                << 12.0 << 30.0 << 0.0 << 0.0 << QString();

            // Half way, the growing values lie in the middle: 125 + 6 = 131, 20 + 17 = 37, and a
            // frame of 6. The marker reserve is already the full 30, so it does not grow with the
            // frame.
            QTest::newRow(qPrintable(u"tagged, half way"_s + at))
                << taggedOrder(u"7"_s) << s << 1000.0 << 0.5 << false << 131.0 << 20.0 << 37.0
                << 6.0 << 30.0 << 0.0 << 0.0 << QString();

            // In flight the card itself holds the 30 units above the pill, which makes it 137 + 30
            // = 167 units high. In a column the top offset is 0.
            QTest::newRow(qPrintable(u"tagged, in flight"_s + at))
                << taggedOrder(u"7"_s) << s << 1000.0 << 1.0 << true << 137.0 << 20.0 << 54.0
                << 12.0 << 30.0 << 30.0 << 0.0 << QString();

            // Without an asset icon there is no badge: the frame grows as usual, but no room is
            // reserved at the side, nor at the top although the card is in flight.
            QueueOrder plainTag = plainOrder();
            plainTag.tag = colourOnlyTag();
            QTest::newRow(qPrintable(u"tag without marker"_s + at))
                << plainTag << s << 1000.0 << 1.0 << true << 137.0 << 20.0 << 54.0 << 12.0 << 0.0
                << 0.0 << 0.0 << QString();
        }
    }
    void geometry()
    {
        QFETCH(QueueOrder, order);
        QFETCH(double, scale);
        QFETCH(double, maxWidth);
        QFETCH(double, frame);
        QFETCH(bool, inFlight);
        QFETCH(double, pillHeight);
        QFETCH(double, leftInset);
        QFETCH(double, rightInset);
        QFETCH(double, frameWidth);
        QFETCH(double, markerReserve);
        QFETCH(double, topOffset);
        QFETCH(double, contentExtra);
        QFETCH(QString, guestText);
        const double s = scale;

        const auto g = buildGeometry(order, s, maxWidth, frame, inFlight);

        QCOMPARE(g.pillHeight, pillHeight * s);
        QCOMPARE(g.leftInset, leftInset * s);
        QCOMPARE(g.rightInset, rightInset * s);
        QCOMPARE(g.frameWidth, frameWidth * s);
        QCOMPARE(g.markerReserve, markerReserve * s);
        QCOMPARE(g.topOffset, topOffset * s);
        QCOMPARE(g.cardHeight, (pillHeight + topOffset) * s);
        QCOMPARE(g.rowHeight, 82 * s);
        // The row sits centred in the pill: (125 - 82) / 2 = 21.5 units above and below it on a
        // plain card, 27.5 on a framed one.
        QCOMPARE(g.verticalInset + g.rowHeight + g.verticalInset, g.pillHeight);
        QCOMPARE(g.guestText, guestText);
        // The orders of these rows have the one-digit number "7", so the number is exactly one
        // digit slot wide.
        QCOMPARE(g.numberWidth, digitSlot(s));
        const double guestWidth = guestText.isEmpty() ? 0.0 : textWidth(guestText, s);
        QCOMPARE(g.guestTextWidth, guestWidth);
        // For the revealed tagged card at scale 1 this is 20 + 54 + 0 plus the digit slot. The
        // room caps it, so content never pushes the pill out of its slot.
        QCOMPARE(g.pillWidth,
            std::min(
                g.room, (leftInset + rightInset + contentExtra) * s + g.numberWidth + guestWidth));
        // The marker reserve lies outside the pill, to its right, and counts towards the card's
        // width.
        QCOMPARE(g.cardWidth, std::min(maxWidth, g.pillWidth + g.markerReserve));
        // The inner insets are measured from the inner edge of the frame, so a growing frame does
        // not push the content: 20 - 12 = 8 units at the left and 27.5 - 12 = 15.5 for the row.
        // They stop at 0 if the frame is thicker than the inset.
        QCOMPARE(g.innerLeftInset, std::max(0.0, g.leftInset - g.frameWidth));
        QCOMPARE(g.rowInset, std::max(0.0, g.verticalInset - g.frameWidth));
        if (g.markerReserve > 0) {
            // The badge's right edge on the card's, 30 units above the pill.
            QCOMPARE(g.markerX + g.markerSize, g.cardWidth);
            // In a column the top offset is 0, so the badge starts at -30 units, above the card's
            // own top edge. In flight the offset of 30 brings it to 0, inside the card.
            QCOMPARE(g.markerY, g.topOffset - 30 * s);
            QCOMPARE(g.markerSize, 90 * s);
        }
    }

    // Digits are laid out in slots of one width, so a narrow 1 takes as much as an 8 and cards
    // with numbers of equal length line up.
    void numbersOfEqualLengthAreEquallyWide()
    {
        const double s = 0.75;
        const auto ones = buildGeometry(plainOrder(u"111"_s), s, 2000, 0);
        const auto eights = buildGeometry(plainOrder(u"888"_s), s, 2000, 0);
        QCOMPARE(ones.pillWidth, eights.pillWidth);
        QCOMPARE(ones.numberWidth, numberWidth(u"888"_s, s));
        QCOMPARE(ones.digitSlotWidth, digitSlot(s));
    }

    void aNarrowSlotLimitsTheCard()
    {
        const double s = 1.0;
        QueueOrder order = taggedOrder(u"123456789"_s);
        order.guestName = u"Anna"_s;
        const double maxWidth = 300;
        const auto g = buildGeometry(order, s, maxWidth, 1.0);
        // The badge's 30 units come off the slot first, leaving 270. The insets of 20 and 54 then
        // leave 196 for the content.
        QCOMPARE(g.room, maxWidth - 30);
        QCOMPARE(g.contentRoom, maxWidth - 30 - 20 - 54);
        QCOMPARE(g.guestText, QString()); // no room left beside the number
        QCOMPARE(g.pillWidth, g.room);
        // The pill fills its room of 270 and the reserve adds 30, which gives back the full 300.
        QCOMPARE(g.cardWidth, maxWidth);
    }

    // The two steps have an order: the font shrinks first, down to a least size, and digits are
    // cut only when that is not enough. The long number appears twice to show the border between
    // them: at 600 units it stays whole, at 250 it is cut.
    void aLongNumberShrinksThenShortensToFitItsPill_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<double>("maxWidth"); // design units
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("fits") << u"1000"_s << false << 600.0 << false << false;
        // A tagged card loses 30 units to the badge and 74 to its insets, so 280 leaves 176 for
        // the number. The row at 250 leaves 146 and the one at 150 just 46.
        QTest::newRow("tagged, a little too wide") << u"1000"_s << true << 280.0 << true << false;
        QTest::newRow("far too wide: small, but whole")
            << u"12345678901234567890"_s << false << 600.0 << true << false;
        QTest::newRow("too wide even at the least size")
            << u"12345678901234567890"_s << true << 250.0 << true << true;
        QTest::newRow("hardly any room") << u"1000"_s << true << 150.0 << true << true;
    }
    void aLongNumberShrinksThenShortensToFitItsPill()
    {
        QFETCH(QString, number);
        QFETCH(bool, tagged);
        QFETCH(double, maxWidth);
        QFETCH(bool, shrunk);
        QFETCH(bool, shortened);
        const double s = 0.4897959183673469;
        const QueueOrder order = tagged ? taggedOrder(number) : plainOrder(number);
        // The slot is given in design units and scaled here. The frame is at 1, so tagged rows
        // have their widest right inset.
        const auto g = buildGeometry(order, s, maxWidth * s, 1.0);

        // Drawn inside the pill, left of its right inset.
        QVERIFY(g.contentRow.x() + g.number.right() <= g.pillWidth - g.rightInset + 1e-9);
        // The number's rectangle has to match the text and font really drawn, not the whole number
        // at its full size.
        QCOMPARE(g.number.width(), numberWidthOf(g.numberText, g.numberStyle));
        QCOMPARE(g.numberStyle.pixelSize() < g.style.pixelSize(), shrunk);
        QVERIFY(g.numberStyle.pixelSize() >= QueueOrderCardGeometry::numberLeastPixelSize);
        QCOMPARE(g.numberText != number, shortened);
        // The text may also be empty, when not even a shortened number fits; the checks on the
        // ellipsis do not apply then.
        if (shortened && !g.numberText.isEmpty()) {
            QVERIFY(g.numberText.endsWith(u'…'));
            // Without its last character, the ellipsis, the text must be a true beginning of the
            // number, as "123…" is for "12345".
            QVERIFY(number.startsWith(g.numberText.chopped(1)));
            QCOMPARE(g.numberStyle.pixelSize(), QueueOrderCardGeometry::numberLeastPixelSize);
        }
        // The card keeps the width its whole number asks for, up to its slot.
        QCOMPARE(g.pillWidth, std::min(g.room, g.numberWidth + g.leftInset + g.rightInset));
    }

    // The card colour is a QVariant because it can be unset, a QColor or a text. A border appears
    // when the column is styled or a card colour is given, unless the card is tagged.
    void fillAndBorder_data()
    {
        QTest::addColumn<bool>("styled");
        QTest::addColumn<QVariant>("cardColor");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("bordered");
        const QColor pink = QColor::fromRgba(0xFFFFC0CB);
        QTest::newRow("default theme")
            << false << QVariant() << false << QColor::fromRgba(0xFFE4E5EE) << false;
        QTest::newRow("configured column without card colour")
            << true << QVariant() << false << QColor(Qt::white) << true;
        QTest::newRow("configured card colour") << true << QVariant(pink) << false << pink << true;
        // The text is read with alpha first: ff is opaque and ffc0cb the same pink as above. A
        // card colour brings the border even in a column that is not styled.
        QTest::newRow("card colour given as text")
            << false << QVariant(u"#ffffc0cb"_s) << false << pink << true;
        QTest::newRow("tagged: the frame instead of the border")
            << true << QVariant() << true << QColor(Qt::white) << false;
    }
    void fillAndBorder()
    {
        QFETCH(bool, styled);
        QFETCH(QVariant, cardColor);
        QFETCH(bool, tagged);
        QFETCH(QColor, fill);
        QFETCH(bool, bordered);

        // With no tracker a tagged card is complete from the start. Style and colour are set after
        // that, so the fill and border have to follow later changes too.
        auto card = makeCard(tagged ? taggedOrder() : plainOrder(), nullptr);
        card->setStyled(styled);
        card->setCardColorValue(cardColor);

        QCOMPARE(card->fillColor(), fill);
        QCOMPARE(card->bordered(), bordered);
        QCOMPARE(card->geometry().framed, tagged);
        if (tagged)
            QCOMPARE(card->tagColor(), gold);
    }

    void sourceIcon_data()
    {
        QTest::addColumn<std::optional<OrderSourceType>>("type");
        QTest::addColumn<QString>("iconFile");
        // The enum travels as an int, so the test table needs no metatype for it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tinted");
        using Kind = QueueOrderCardController::IconKind;
        QTest::newRow("none: an empty square") << std::optional<OrderSourceType>() << QString()
                                               << int(Kind::None) << QString() << false;
        QTest::newRow("mobile: phone in black")
            << std::optional(OrderSourceType::mobile) << QString() << int(Kind::Vector)
            << u":/assets/icons/phone.svg"_s << true;
        QTest::newRow("website: globe in black")
            << std::optional(OrderSourceType::website) << QString() << int(Kind::Vector)
            << u":/assets/icons/web.svg"_s << true;
        QTest::newRow("samokat: in its own colours")
            << std::optional(OrderSourceType::deliverySamokat) << QString() << int(Kind::Vector)
            << u":/assets/icons/samokat.svg"_s << false;
        QTest::newRow("yandex: in its own colours")
            << std::optional(OrderSourceType::deliveryYandex) << QString() << int(Kind::Vector)
            << u":/assets/icons/yandex.svg"_s << false;
        // A configured file takes precedence over the icon of the order's type and keeps its own
        // colours, although the phone icon for mobile would be tinted. The file need not exist,
        // since the name before the query settles its kind, while the path keeps the query.
        QTest::newRow("configured SVG file, untinted")
            << std::optional(OrderSourceType::mobile) << u"/cache/icon.svg?v=2"_s
            << int(Kind::Vector) << u"/cache/icon.svg?v=2"_s << false;
        QTest::newRow("configured picture file")
            << std::optional<OrderSourceType>() << u"/cache/icon.png"_s << int(Kind::Picture)
            << u"/cache/icon.png"_s << false;
    }
    void sourceIcon()
    {
        QFETCH(std::optional<OrderSourceType>, type);
        QFETCH(QString, iconFile);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(bool, tinted);
        QueueOrder order = plainOrder();
        order.showSourceIcon = true;
        order.sourceType = type;
        // Assigned only when the row names a file, so the other rows run with the path as a new
        // order has it.
        if (!iconFile.isEmpty())
            order.sourceIconPath = iconFile;

        auto card = makeCard(order, nullptr);

        QCOMPARE(int(card->sourceIconKind()), kind);
        QCOMPARE(card->sourceIconPath(), path);
        QCOMPARE(card->sourceIconTinted(), tinted);
        // The icon's square is 90 * 0.5 = 45 pixels wide in all rows, even in the one with nothing
        // to draw, so numbers stay aligned between cards.
        QCOMPARE(card->geometry().parametersWidth, 90 * 0.5 + numberWidth(u"7"_s, 0.5));
        // A built-in icon must really be in the compiled resources. The configured paths are made
        // up and are not looked for.
        if (!path.isEmpty() && path.startsWith(u":/"_s))
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void markerIcon()
    {
        QTemporaryDir folder;
        // The .bin name says nothing about the format, so this file has to be recognised as SVG by
        // its content.
        const QString svg = folder.filePath(u"icon.bin"_s);
        writeFile(svg, "  <?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        const QString png = folder.filePath(u"icon.png"_s);
        writeFile(png, QByteArray("\x89PNG\r\n\x1a\n", 8));
        using Kind = QueueOrderCardController::IconKind;

        QueueOrder order = taggedOrder();
        auto card = makeCard(order, nullptr);
        // No file: the tag's own asset, else the crown.
        QCOMPARE(card->markerIconKind(), Kind::None);
        QCOMPARE(card->markerFallbackPath(), u":/assets/icons/crown.svg"_s);

        // The name ends in .svg but there is no such file, so the card stays with its fallback.
        // The marker's file must exist before its kind counts, unlike a configured source icon.
        order.tag->iconPath = folder.filePath(u"missing.svg"_s);
        card->setOrder(order);
        QCOMPARE(card->markerIconKind(), Kind::None);

        // The order here is a copy of the one the card holds, so each change reaches the card
        // through setOrder(), which has to work out the icon anew.
        order.tag->iconPath = svg;
        card->setOrder(order);
        QCOMPARE(card->markerIconKind(), Kind::Vector);
        QCOMPARE(card->markerIconPath(), svg);

        order.tag->iconPath = png;
        card->setOrder(order);
        QCOMPARE(card->markerIconKind(), Kind::Picture);
        // A picture is handed out as a file URL, the form in which QML's Image takes its source.
        QCOMPARE(card->markerIconUrl(), QUrl::fromLocalFile(png));
    }

    void aDownloadedIconReplacesTheCrownWhenTheIconCacheNotifies()
    {
        QTemporaryDir folder;
        auto cache = std::make_shared<ServiceIconCache>([&folder] { return folder.path(); });
        // A cache of this case's own, in the folder it fills.
        ServiceRegistry::instance().unregister<ServiceIconCache>();
        // The swap comes before makeCard(), so the card meets no other icon cache than this one.
        ServiceRegistry::instance().registerSingleton<ServiceIconCache>(cache);
        const QString url = u"https://cdn.example/loyalty/icon"_s;
        QueueOrder order = taggedOrder();
        order.tag->iconUrl = url;
        auto card = makeCard(order, nullptr);
        // The spy is attached after completion, so signals sent while the card was being set up
        // are not counted.
        QSignalSpy iconChanged(card.get(), &QueueOrderCardController::markerIconChanged);
        QCOMPARE(card->markerIconKind(), QueueOrderCardController::IconKind::None);
        QCOMPARE(card->markerFallbackPath(), u":/assets/icons/crown.svg"_s);

        // The icon lands in the cache (an earlier run downloaded it as .bin).
        const QString file = folder.filePath(u"icon.bin"_s);
        writeFile(file, "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // The index maps the icon's URL to its file. Both are on disk before sync() runs, so the
        // cache can take the icon from the folder.
        writeFile(folder.filePath(u"index.json"_s),
            QJsonDocument(QJsonObject { { url, file } }).toJson());
        // sync() is a coroutine; waitFor() runs an event loop until it is done, so the card has
        // been notified when the checks below run.
        QCoro::waitFor(cache->sync({ url }));

        QCOMPARE(iconChanged.size(), 1);
        QCOMPARE(card->markerIconKind(), QueueOrderCardController::IconKind::Vector);
        QCOMPARE(card->markerIconPath(), file);
    }

    void theScopeGivesTheNearestTrackerAbove()
    {
        // Children are declared after their parents and so destroyed before them. In the other
        // order a parent would delete a child that lives on the stack.
        QQuickItem board;
        QQuickItem column(&board);
        QQuickItem card(&column);
        QCOMPARE(LoyaltyRevealScope::maybeOf(&card), nullptr);
        // The argument true creates the attached object if the item has none yet. The card needs
        // one of its own to be told about changes above it.
        auto *cardScope = qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(&card, true));
        QVERIFY(cardScope);
        QSignalSpy changed(cardScope, &LoyaltyRevealScope::trackerChanged);

        auto *boardScope = qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(&board, true));
        // The column between has no scope object at this point, so the search must pass through
        // items without one.
        boardScope->setTracker(m_tracker.get());
        QCOMPARE(LoyaltyRevealScope::maybeOf(&card), m_tracker.get());
        QCOMPARE(cardScope->tracker(), m_tracker.get());
        QCOMPARE(changed.size(), 1);

        // A nearer one wins; moved out of the board, the card has none.
        LoyaltyRevealTracker inner(m_clock);
        qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(&column, true))
            ->setTracker(&inner);
        QCOMPARE(cardScope->tracker(), &inner);
        // setParentItem() changes the visual parent and leaves the QObject parent alone, so the
        // scope has to follow the visual tree.
        card.setParentItem(nullptr);
        QCOMPARE(cardScope->tracker(), nullptr);
        card.setParentItem(&column);
        QCOMPARE(cardScope->tracker(), &inner);
        // One signal for each change of the answer: tracker set on the board, nearer one set on
        // the column, card moved out, card moved back.
        QCOMPARE(changed.size(), 4);
    }

    void aGoneTrackerIsNoLongerGiven()
    {
        QQuickItem board;
        QQuickItem card(&board);
        auto tracker = std::make_unique<LoyaltyRevealTracker>(m_clock);
        qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(&board, true))
            ->setTracker(tracker.get());
        auto *cardScope = qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(&card, true));
        QCOMPARE(cardScope->tracker(), tracker.get());
        QSignalSpy changed(cardScope, &LoyaltyRevealScope::trackerChanged);
        // The scope does not own the tracker. When the tracker is destroyed the scope must forget
        // it and notify, or the items below would keep a dangling pointer.
        tracker.reset();
        QCOMPARE(cardScope->tracker(), nullptr);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(LoyaltyRevealScope::maybeOf(&card), nullptr);
    }

    // The name is judged first, without its query and ignoring case: .svg is accepted and the
    // known picture types are refused, both without a look at the content. Other names, such as
    // .bin, are decided by how the file begins.
    void isSvgFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // none: no file
        QTest::addColumn<bool>("svg");
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
        QTest::newRow("by name") << u"icon.svg"_s << QByteArray() << true;
        // Cutting the query leaves "ICON.SVG"; the ".png" at the very end must not count. The next
        // row is the reverse: "icon.png" is left and the ".svg" goes.
        QTest::newRow("by name in capitals, query cut")
            << u"ICON.SVG?size=2&x=.png"_s << QByteArray() << true;
        QTest::newRow("query without svg name") << u"icon.png?as=.svg"_s << QByteArray() << false;
        QTest::newRow(".png whatever it holds") << u"icon.png"_s << svg << false;
        QTest::newRow(".jpeg") << u"icon.jpeg"_s << svg << false;
        QTest::newRow(".webp") << u"icon.webp"_s << svg << false;
        QTest::newRow(".gif") << u"icon.GIF"_s << svg << false;
        QTest::newRow("bin starting with <svg after blanks")
            << u"icon.bin"_s << QByteArray("\n\t  ") + svg << true;
        QTest::newRow("bin: xml prologue, then <svg")
            << u"icon.bin"_s << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + svg
            << true;
        // The prologue takes 21 bytes and the blanks 300, so "<svg" starts at byte 321, beyond the
        // part that is searched.
        QTest::newRow("bin: xml, <svg only after 256 bytes")
            << u"icon.bin"_s << QByteArray("<?xml version=\"1.0\"?>") + QByteArray(300, ' ') + svg
            << false;
        QTest::newRow("bin: xml without svg")
            << u"icon.bin"_s << QByteArray("<?xml version=\"1.0\"?><rss/>") << false;
        QTest::newRow("bin: PNG bytes")
            << u"icon.bin"_s << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
        QTest::newRow("missing file") << u"missing.bin"_s << QByteArray() << false;
    }
    void isSvgFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, svg);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // A null byte array means that no file is written, which is not the same as an empty file.
        if (!content.isNull())
            writeFile(path, content);
        QCOMPARE(QueueOrderCardController::isSvgFile(path), svg);
    }

    // The wait is 400 ms less the time since the appearance, and never below 0: after 150 ms 250
    // remain, after 5000 ms none. A revealed order needs no wait, even if it has just appeared.
    void trackerDelay_data()
    {
        QTest::addColumn<bool>("appeared");
        QTest::addColumn<qint64>("sinceAppearance");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("just appeared") << true << qint64(0) << false << qint64(400);
        QTest::newRow("appeared 150 ms ago") << true << qint64(150) << false << qint64(250);
        QTest::newRow("due now") << true << qint64(400) << false << qint64(0);
        QTest::newRow("long overdue") << true << qint64(5000) << false << qint64(0);
        QTest::newRow("never recorded: from now") << false << qint64(1000) << false << qint64(400);
        QTest::newRow("revealed") << true << qint64(0) << true << qint64(0);
    }
    void trackerDelay()
    {
        QFETCH(bool, appeared);
        QFETCH(qint64, sinceAppearance);
        QFETCH(bool, revealed);
        QFETCH(qint64, delay);
        // In the row that skips this, the call after the advance is the first to record the order,
        // so its 400 ms start there and the 1000 ms already passed do not count.
        if (appeared)
            m_tracker->recordAppearance({ u"a"_s });
        if (revealed)
            m_tracker->markRevealed(u"a"_s);
        m_clock->advance(std::chrono::milliseconds(sinceAppearance));
        // A later appearance does not move the first one.
        m_tracker->recordAppearance({ u"a"_s });
        QCOMPARE(m_tracker->delayBeforeLoyaltyAnim(u"a"_s).count(), delay);
    }

    // The changed signal stands for the two sets, orders whose slot shows loyalty and orders
    // already revealed. Appearance times are no part of it, and a call that adds nothing stays
    // silent.
    void trackerNotifiesWhenItsSetsChange()
    {
        QSignalSpy changed(m_tracker.get(), &LoyaltyRevealTracker::changed);
        m_tracker->recordAppearance({ u"a"_s, u"b"_s, u"c"_s });
        QCOMPARE(changed.size(), 0);

        m_tracker->beginLayoutLoyalty(u"a"_s);
        m_tracker->beginLayoutLoyalty(u"a"_s);
        QCOMPARE(changed.size(), 1);
        QVERIFY(m_tracker->layoutShowsLoyalty(u"a"_s));
        QVERIFY(!m_tracker->hasRevealed(u"a"_s));

        // The slot set already holds a, so just the revealed set grows: the second signal. The
        // repeated call sends none, and b, new to both sets, sends a single one: the third.
        m_tracker->markRevealed(u"a"_s); // a new member of the revealed set
        m_tracker->markRevealed(u"a"_s);
        m_tracker->markRevealed(u"b"_s); // both sets grow
        QCOMPARE(changed.size(), 3);
        // Marking b as revealed has already put it into the slot set, so this adds nothing.
        m_tracker->beginLayoutLoyalty(u"b"_s);
        QCOMPARE(changed.size(), 3);

        // c only appeared: forgetting it changes no set.
        m_tracker->pruneTo({ u"a"_s, u"b"_s });
        QCOMPARE(changed.size(), 3);
        // Without the pruning, c would be long overdue by now with a delay of 0. The full 400
        // shows that its first appearance was forgotten.
        m_clock->advance(1000ms);
        m_tracker->recordAppearance({ u"c"_s });
        QCOMPARE(m_tracker->delayBeforeLoyaltyAnim(u"c"_s).count(), 400);

        // b leaves both sets with one signal, while a, which is kept, loses nothing.
        m_tracker->pruneTo({ u"a"_s });
        QCOMPARE(changed.size(), 4);
        QVERIFY(m_tracker->hasRevealed(u"a"_s));
        QVERIFY(!m_tracker->hasRevealed(u"b"_s));
        QVERIFY(!m_tracker->layoutShowsLoyalty(u"b"_s));
    }

    // Follows the whole sequence: deferred look at the tracker, a wait of 400 ms, frame animation,
    // badge animation, and only then the mark in the tracker.
    void aNewTaggedCardRevealsItsFrameThenItsBadge()
    {
        const QueueOrder order = taggedOrder();
        m_tracker->recordAppearance({ order.id });
        QSignalSpy changed(m_tracker.get(), &LoyaltyRevealTracker::changed);
        auto card = makeCard(order, m_tracker.get());
        // Completion leaves the card plain. The timer starts with the deferred look at the
        // tracker, which settle() lets run.
        QCOMPARE(card->frameValue(), 0.0);
        settle();
        QVERIFY(card->isRevealTimerActive());

        m_clock->advance(399ms);
        QVERIFY(!card->revealStarted());
        QVERIFY(!m_tracker->layoutShowsLoyalty(order.id));
        QCOMPARE(card->geometry().pillHeight, 125 * 0.5);

        // 400 ms after the appearance: the slot grows and the frame with it.
        m_clock->advance(1ms);
        QVERIFY(card->revealStarted());
        QVERIFY(card->isFrameAnimating());
        QVERIFY(m_tracker->layoutShowsLoyalty(order.id));
        QCOMPARE(changed.size(), 1);

        // The animation lasts 300 ms, so 150 is the middle. The pill is then 125 + 12 * 0.5 = 131
        // units, or 65.5 pixels at this scale.
        card->frameAnimation().setCurrentTime(150);
        QCOMPARE(card->frameValue(), 0.5);
        QCOMPARE(card->geometry().pillHeight, 131 * 0.5);
        QCOMPARE(card->geometry().frameWidth, 6 * 0.5);
        QVERIFY(!card->geometry().showsMarker);

        // Reaching the end finishes the frame animation, and that starts the badge's.
        card->frameAnimation().setCurrentTime(300);
        QCOMPARE(card->frameValue(), 1.0);
        QCOMPARE(card->geometry().rightInset, 54 * 0.5);
        QVERIFY(card->isMarkerAnimating());
        // The order counts as revealed once the badge is done too. Until then another card for it
        // would rely on the grown slot to know that the reveal has begun.
        QVERIFY(!m_tracker->hasRevealed(order.id));

        card->markerAnimation().setCurrentTime(150);
        QVERIFY(card->geometry().showsMarker);
        QCOMPARE(card->markerValue(), 0.5);

        card->markerAnimation().setCurrentTime(300);
        QCOMPARE(card->markerValue(), 1.0);
        QVERIFY(m_tracker->hasRevealed(order.id));
        QCOMPARE(changed.size(), 2);
    }

    // With no badge to follow, the end of the frame animation itself marks the order as revealed.
    // The order's appearance was never recorded, so the 400 ms run from the card's first look.
    void aTagWithoutMarkerIsRevealedWhenItsFrameIsDone()
    {
        QueueOrder order = plainOrder();
        order.tag = colourOnlyTag();
        auto card = makeCard(order, m_tracker.get());
        settle();
        m_clock->advance(400ms);
        card->frameAnimation().setCurrentTime(300);
        QVERIFY(!card->isMarkerAnimating());
        QCOMPARE(card->markerValue(), 0.0);
        QVERIFY(m_tracker->hasRevealed(order.id));
    }

    // Each situation is a separate reason to skip the wait and both animations. The slot one
    // matters when a card is rebuilt mid-reveal: starting again from 0 would make the frame shrink
    // and regrow inside a slot that is already large.
    void cardsThatNeedNoRevealCompleteAtOnce_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("already revealed card moved") << u"revealed"_s;
        QTest::newRow("slot already grown (card rebuilt mid-reveal)") << u"layout"_s;
        QTest::newRow("in flight") << u"flight"_s;
        QTest::newRow("no tracker above the card") << u"untracked"_s;
    }
    void cardsThatNeedNoRevealCompleteAtOnce()
    {
        QFETCH(QString, situation);
        const QueueOrder order = taggedOrder();
        if (situation == u"revealed")
            m_tracker->markRevealed(order.id);
        if (situation == u"layout")
            m_tracker->beginLayoutLoyalty(order.id);

        auto card = makeCard(
            order, situation == u"untracked" ? nullptr : m_tracker.get(), situation == u"flight");

        // Checked before settle(), so the final look must be there on completion and not one turn
        // of the event loop later.
        QCOMPARE(card->frameValue(), 1.0);
        QCOMPARE(card->markerValue(), 1.0);
        QVERIFY(card->geometry().showsMarker);
        QCOMPARE(card->geometry().pillHeight, 137 * 0.5);
        QVERIFY(card->revealStarted());
        QVERIFY(!card->isRevealTimerActive());
        QVERIFY(!card->isFrameAnimating());
        // A card that completes at once still reports to its tracker, which puts the order into
        // both sets. The untracked card has nobody to tell.
        if (situation != u"untracked") {
            QVERIFY(m_tracker->hasRevealed(order.id));
            QVERIFY(m_tracker->layoutShowsLoyalty(order.id));
        }
        if (situation == u"flight") {
            QCOMPARE(card->geometry().topOffset, 30 * 0.5);
            QCOMPARE(card->geometry().cardHeight, (137 + 30) * 0.5);
        }
        // Neither the deferred look nor a timer left behind may start an animation on a card that
        // is already complete.
        settle();
        m_clock->advance(2000ms);
        QVERIFY(!card->isFrameAnimating());
    }

    // The board's flyer is made once and given each flying order as it
    // lifts off; the tracker may not know the order (it had not finished
    // its reveal in the column).
    void theFlyerShowsEachOrderItIsGivenRevealed()
    {
        auto card = makeCard(QueueOrder(), m_tracker.get(), true);
        settle();
        // The second order shows that the card takes nothing over from the first: each is complete
        // as soon as it is set, with no turn of the event loop, and is marked as revealed under
        // its own id.
        for (const QString &number : { u"12"_s, u"13"_s }) {
            const QueueOrder order = taggedOrder(number);
            card->setOrder(order);
            QCOMPARE(card->frameValue(), 1.0);
            QCOMPARE(card->markerValue(), 1.0);
            QCOMPARE(card->geometry().pillHeight, 137 * 0.5);
            QVERIFY(card->geometry().showsMarker);
            QVERIFY(!card->isRevealTimerActive());
            QVERIFY(m_tracker->hasRevealed(order.id));
        }
        m_clock->advance(1000ms);
        QVERIFY(!card->isFrameAnimating());
        QCOMPARE(card->markerValue(), 1.0);
    }

    void aRevealMeanwhileFinishedElsewhereCompletesAtOnce()
    {
        const QueueOrder order = taggedOrder();
        auto card = makeCard(order, m_tracker.get());
        settle();
        // The timer is already running at this point, so the card has to ask the tracker again
        // when it fires. Going by its first look, it would play the reveal a second time.
        m_tracker->markRevealed(order.id); // e.g. by the flyer of the same order
        m_clock->advance(400ms);
        QCOMPARE(card->frameValue(), 1.0);
        QCOMPARE(card->markerValue(), 1.0);
        QVERIFY(!card->isFrameAnimating());
    }

    void newInputResetsOrResumesTheReveal()
    {
        QueueOrder order = taggedOrder();
        auto card = makeCard(order, m_tracker.get());
        settle();
        m_clock->advance(400ms);
        // Stops a third of the way through the 300 ms, so the change of order below meets a
        // running animation.
        card->frameAnimation().setCurrentTime(100);
        QVERIFY(card->frameValue() > 0);

        // The tag is removed: back to a plain card.
        QueueOrder untagged = order;
        untagged.tag.reset();
        // Losing the tag must stop the animation as well as reset the values; otherwise its next
        // step would grow a frame on a plain card.
        card->setOrder(untagged);
        QCOMPARE(card->frameValue(), 0.0);
        QCOMPARE(card->markerValue(), 0.0);
        QVERIFY(!card->revealStarted());
        QVERIFY(!card->isFrameAnimating());
        QCOMPARE(card->geometry().pillHeight, 125 * 0.5);

        // Added again: its slot already shows loyalty, so it completes.
        card->setOrder(order);
        QCOMPARE(card->frameValue(), 1.0);
        QVERIFY(m_tracker->hasRevealed(order.id));

        // Another order in the same card: a fresh reveal of its own.
        const QueueOrder other = taggedOrder(u"99"_s);
        // Recorded now, 400 ms into the case, so the new order has its whole delay ahead of it.
        m_tracker->recordAppearance({ other.id });
        card->setOrder(other);
        QCOMPARE(card->frameValue(), 0.0);
        // No settle() is needed here: on a completed card a new order starts its timer directly
        // from setOrder().
        QVERIFY(card->isRevealTimerActive());
        m_clock->advance(400ms);
        QVERIFY(card->isFrameAnimating());
        QVERIFY(m_tracker->layoutShowsLoyalty(other.id));
    }

    // The card is destroyed at the end of the inner block while its timer is running. The delayed
    // call must go with it, or the advance below would run it on a dead object.
    void aCardGoneBeforeItsRevealLeavesTheTrackerAlone()
    {
        const QueueOrder order = taggedOrder();
        {
            auto card = makeCard(order, m_tracker.get());
            settle();
            QVERIFY(card->isRevealTimerActive());
        }
        m_clock->advance(1000ms);
        QVERIFY(!m_tracker->layoutShowsLoyalty(order.id));
        // Nothing of the card is left waiting in the clock, which outlives it.
        QCOMPARE(m_clock->pendingCalls(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so moc's output has to be included below
// it; without that the test would not link.
ORVANTA_GUI_TEST_MAIN(TestOrderCard)

#include "test_order_card.moc"
