// An order of the point of sale's queue as a card: what the plug-in's
// configuration shows of it, with icons from a stand-in cache and no
// registry.

#include "document_support.h"
#include "services/eq_static_config_parser.h"
#include "services/queue_order_mapping.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sources and tags of every kind: with an icon, without one, inactive.
const char pluginDocument[] = R"json({"electronicQueue": {"generalStatic": {
    "loyalty": {"tags": {
        "gold": {"iconUrl": " https://media.test/crown.svg ", "borderColor": "#FFD700"},
        "silver": {"borderColor": "#C0C0C0"},
        "old": {"iconUrl": "https://media.test/old.svg", "active": false}}},
    "orderSources": {
        "website": {"iconUrl": "https://media.test/web.svg"},
        "mobileApp": {"iconUrl": "https://media.test/not-downloaded.svg"},
        "yandex": {"iconUrl": ""}}}}})json";

// A newer configuration with other tags.
const char newerDocument[] = R"json({"electronicQueue": {"generalStatic": {"loyalty": {"tags": {
        "new": {"borderColor": "#112233"}}}}}})json";

const QString cachedWeb = u"/cache/web.svg"_s;
const QString cachedCrown = u"/cache/crown.svg"_s;

// Stands in for the icon cache by matching whole addresses exactly. The document pads the crown
// address with spaces, so the gold row passes only if the address is trimmed before it gets here.
// An address not listed, such as not-downloaded.svg, gives nullopt: configured, but not in the
// cache yet.
std::optional<QString> cachedIcon(const QString &address)
{
    if (address == u"https://media.test/web.svg"_s)
        return cachedWeb;
    if (address == u"https://media.test/crown.svg"_s)
        return cachedCrown;
    return std::nullopt;
}

QueueOrderItem item(std::optional<QString> source = {}, std::optional<QString> tag = {})
{
    QueueOrderItem item;
    item.id = u"o1"_s;
    // The spaces are deliberate: the tests expect "42", so they also cover the trimming of the
    // number.
    item.number = u" 42 "_s;
    item.guestName = u"Анна"_s;
    item.orderSource = std::move(source);
    item.loyaltyTag = std::move(tag);
    return item;
}

} // namespace

// Qt Test finds the private slots through the meta-object; a slot whose name ends in _data fills
// the rows for the slot without that ending.
class TestQueueOrderMapping : public QObject
{
    Q_OBJECT

    EqPluginStaticConfig m_config;
    // The mapping writes here the border colours it has met, and reads them back when a later
    // configuration lacks the tag. It lives in the test object because it has to outlast a single
    // mapping.
    InsertionOrderedMap<QColor> m_colors;

    // Each call gives a fresh mapping, but all of them point at the same two members. A change to
    // m_config or m_colors is therefore seen by mappings made earlier, and a colour stored through
    // one is available to the next.
    QueueOrderMapping mapping()
    {
        QueueOrderMapping mapping;
        mapping.config = &m_config;
        mapping.cachedIcon = cachedIcon;
        mapping.tagBorderColors = &m_colors;
        return mapping;
    }

private slots:
    // Runs before every test function and every data row. Clearing the colours matters as much as
    // parsing again: a gold remembered from one row could otherwise colour a tag in another.
    void init()
    {
        m_config = EqStaticConfigParser::parsePlugin(doc(pluginDocument));
        m_colors = {};
    }

    void theOrderItself()
    {
        QueueOrderMapping shown = mapping();
        const QueueOrder order = shown.map(item(), QueueOrderStatus::ready);
        QCOMPARE(order.id, u"o1"_s);
        QCOMPARE(order.number, u"42"_s);
        QCOMPARE(order.status, QueueOrderStatus::ready);
        QCOMPARE(order.guestName, std::optional(u"Анна"_s));
        QVERIFY(!order.tag);
        QVERIFY(!order.showSourceIcon);

        // With the name switched off the field is empty altogether, although the item still
        // carries a guest name.
        QueueOrderMapping hidden = mapping();
        hidden.showGuestName = false;
        QVERIFY(!hidden.map(item(), QueueOrderStatus::inWork).guestName);
    }

    void theSourceIcon_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("showOrderSource");
        // The type travels as an int so that -1 can mean "no type", which the enumeration itself
        // has no value for here.
        QTest::addColumn<int>("type"); // -1: none
        QTest::addColumn<QString>("iconPath"); // empty: none
        QTest::addColumn<bool>("shown");
        const int website = int(OrderSourceType::website);
        QTest::newRow("configured icon, cached")
            << u"website"_s << true << website << cachedWeb << true;
        // The configured icon wins over the built-in badge, even when it is not there yet.
        QTest::newRow("configured icon, not downloaded")
            << u"mobileApp"_s << true << int(OrderSourceType::mobile) << QString() << false;
        // An empty iconUrl counts as no icon at all, unlike an address that is merely missing from
        // the cache: the badge is shown at once, with a type and no path.
        QTest::newRow("no icon: the built-in badge")
            << u"yandex"_s << true << int(OrderSourceType::deliveryYandex) << QString() << true;
        QTest::newRow("a source the configuration does not name")
            << u"samokat"_s << true << -1 << QString() << false;
        // Switching sources off drops the type too, not just the icon, even for a source whose
        // icon is in the cache.
        QTest::newRow("sources not shown") << u"website"_s << false << -1 << QString() << false;
    }

    void theSourceIcon()
    {
        QFETCH(QString, source);
        QFETCH(bool, showOrderSource);
        QFETCH(int, type);
        QFETCH(QString, iconPath);
        QFETCH(bool, shown);
        QueueOrderMapping sources = mapping();
        sources.showOrderSource = showOrderSource;
        const QueueOrder order = sources.map(item(source), QueueOrderStatus::inWork);
        QCOMPARE(order.sourceType ? int(*order.sourceType) : -1, type);
        QCOMPARE(order.sourceIconPath.value_or(QString()), iconPath);
        QCOMPARE(order.showSourceIcon, shown);
    }

    void theLoyaltyMarker_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QString>("assetIcon");
        QTest::addColumn<QColor>("color");
        QTest::newRow("a tag with its icon")
            << u"gold"_s << true << cachedCrown << QString() << QColor(u"#FFD700"_s);
        // The padded tag has to match the "silver" key, so this row covers trimming of the tag as
        // well as the fallback to the bundled asset.
        QTest::newRow("a tag without an icon: the crown")
            << u" silver "_s << true << QString() << u"assets/icons/crown.svg"_s
            << QColor(u"#C0C0C0"_s);
        QTest::newRow("an inactive tag") << u"old"_s << false << QString() << QString() << QColor();
        // An unknown tag still gets a marker, but neither a cached icon nor the crown asset; only
        // the black frame remains.
        QTest::newRow("an unknown tag: a black frame")
            << u"platinum"_s << true << QString() << QString() << QColor(Qt::black);
    }

    void theLoyaltyMarker()
    {
        QFETCH(QString, tag);
        QFETCH(bool, marked);
        QFETCH(QString, iconPath);
        QFETCH(QString, assetIcon);
        QFETCH(QColor, color);
        const QueueOrder order = mapping().map(item({}, tag), QueueOrderStatus::inWork);
        QCOMPARE(order.tag.has_value(), marked);
        // An inactive tag leaves order.tag empty, so the checks below, which dereference it, must
        // not be reached.
        if (!marked)
            return;
        QVERIFY(order.tag->hasMarker());
        QCOMPARE(order.tag->iconPath.value_or(QString()), iconPath);
        QCOMPARE(order.tag->assetIcon.value_or(QString()), assetIcon);
        QCOMPARE(order.tag->color, color);
    }

    // A tag a newer configuration no longer names keeps the colour it had.
    void aTagMetBeforeKeepsItsColour()
    {
        QueueOrderMapping before = mapping();
        QCOMPARE(before.map(item({}, u"gold"_s), QueueOrderStatus::inWork).tag->color,
            QColor(u"#FFD700"_s));
        // Mapping the order has stored the colour as a side effect; the second half of the test
        // depends on this entry.
        QCOMPARE(m_colors.value(u"gold"_s), std::optional(QColor(u"#FFD700"_s)));

        const EqPluginStaticConfig newer = EqStaticConfigParser::parsePlugin(doc(newerDocument));
        QueueOrderMapping after = mapping();
        // Only the configuration is replaced. The new mapping still points at m_colors, the one
        // place where gold's colour can now come from.
        after.config = &newer;
        const QueueOrder order = after.map(item({}, u"gold"_s), QueueOrderStatus::inWork);
        QVERIFY(order.tag && order.tag->forceMarker);
        QCOMPARE(order.tag->color, QColor(u"#FFD700"_s));
    }

    void withoutAConfigurationTheOrderIsPlain()
    {
        // Nothing is set here: no configuration, no icon lookup and no colour store. The source
        // disappears, while the tag is kept and falls back to black, because nothing names a
        // colour for gold.
        QueueOrderMapping plain;
        const QueueOrder order = plain.map(item(u"website"_s, u"gold"_s), QueueOrderStatus::ready);
        QCOMPARE(order.number, u"42"_s);
        QVERIFY(!order.sourceType);
        QVERIFY(!order.showSourceIcon);
        QCOMPARE(order.tag->color, QColor(Qt::black));
    }
};

QTEST_GUILESS_MAIN(TestQueueOrderMapping)

#include "test_queue_order_mapping.moc"
