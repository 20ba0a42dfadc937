// The rules of the connect dialog that need no backend: what the keypad and
// the keyboard let into the code, which subscription a payload decides by
// itself, the question naming the restaurant, and how the cards fit.

#include "models/root_payload.h"
#include "views/connect/connect_dialog_controller.h"
#include "views/service/eq_dialog_styles.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Fills only the three fields these tests vary; the rest of the payload keeps its defaults. The
// restaurant id is optional so that a missing id can be told from an empty one.
RootPayload payloadWith(std::optional<QString> restaurantId, const QString &groupId,
    const QString &restaurantName = u"Самарканд"_s)
{
    RootPayload payload;
    payload.payload.terminalInfo.restaurant.id = restaurantId;
    payload.payload.terminalInfo.restaurant.name = restaurantName;
    payload.payload.terminalInfo.terminalGroup.id = groupId;
    return payload;
}

} // namespace

class TestConnectDialog : public QObject
{
    Q_OBJECT

private slots:
    void codeEntry_data()
    {
        QTest::addColumn<QStringList>("steps"); // "d:N" a key, "erase", "type:TEXT" the keyboard
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("acceptEnabled");
        QTest::newRow("nothing") << QStringList {} << QString() << false;
        QTest::newRow("digits") << QStringList { u"d:1"_s, u"d:0"_s } << u"10"_s << true;
        // Typing fills the six places, so the key for 7 is dropped and the code stays as it was.
        QTest::newRow("a seventh key")
            << QStringList { u"type:123456"_s, u"d:7"_s } << u"123456"_s << true;
        QTest::newRow("erase") << QStringList { u"d:4"_s, u"d:2"_s, u"erase"_s } << u"4"_s << true;
        QTest::newRow("erase on nothing") << QStringList { u"erase"_s } << QString() << false;
        QTest::newRow("erase to nothing") << QStringList { u"d:4"_s, u"erase"_s } << QString()
                                          << false;
        QTest::newRow("keyboard: letters and signs dropped")
            << QStringList { u"type:1a2-3 4"_s } << u"1234"_s << true;
        // Overlong input is cut to its first six digits, not refused as a whole.
        QTest::newRow("keyboard: seven digits") << QStringList { u"type:1234567"_s } << u"123456"_s
                                                << true;
        QTest::newRow("keyboard: other scripts' digits dropped")
            << QStringList { u"type:1\u0663\u06F42"_s } << u"12"_s << true;
    }

    void codeEntry()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, code);
        QFETCH(bool, acceptEnabled);
        ConnectDialogController dialog;
        // Accepting starts disabled and each signal is one turn, so an odd count must mean
        // enabled. In "erase to nothing" the 4 turns it on and the erase turns it off: two
        // signals, disabled.
        QSignalSpy acceptChanges(&dialog, &ConnectDialogController::acceptEnabledChanged);
        // mid(2) strips "d:" and mid(5) strips "type:". Whatever is neither a key nor "erase" is
        // treated as typed text, so a misspelt step would not be noticed here.
        for (const QString &step : steps) {
            if (step.startsWith(u"d:"_s))
                dialog.digit(step.mid(2));
            else if (step == u"erase"_s)
                dialog.erase();
            else
                dialog.setCode(step.mid(5));
        }
        QCOMPARE(dialog.code(), code);
        QCOMPARE(dialog.isAcceptEnabled(), acceptEnabled);
        QCOMPARE(dialog.step(), ConnectDialogController::Pin);
        // Announced whenever it turned, so the accept key follows it.
        QCOMPARE(acceptChanges.count() % 2 == 1, acceptEnabled);
    }

    // A field that showed more than was accepted is told to show the code again.
    void aRefusedKeyboardEditIsUndoneInTheField()
    {
        ConnectDialogController dialog;
        dialog.setCode(u"12"_s);
        // Created after the first edit, so it counts only what the refused one emits.
        QSignalSpy changes(&dialog, &ConnectDialogController::codeChanged);
        // The filtered text equals the current code, yet codeChanged must still be emitted.
        // Skipping the signal for an unchanged value would leave the x standing in the field.
        dialog.setCode(u"12x"_s);
        QCOMPARE(dialog.code(), u"12"_s);
        QCOMPARE(changes.count(), 1);
    }

    void emptyCodeIsNotSubmitted()
    {
        ConnectDialogController dialog;
        dialog.setCode(QString());
        dialog.submit();
        // Both the dialog's own state and the static flag, which is not tied to one dialog, must
        // stay clear.
        QVERIFY(!dialog.isBusy());
        QVERIFY(!ConnectDialogController::isConnectInProgress());
    }

    void subscriptionModeOfAPayload_data()
    {
        QTest::addColumn<std::optional<QString>>("restaurantId");
        QTest::addColumn<QString>("groupId");
        // An empty mode covers two different cases, both ids present and neither present, so a
        // caller has to look at the ids again to tell them apart.
        QTest::addColumn<std::optional<SubscriptionMode>>("mode");
        QTest::newRow("restaurant only")
            << std::optional(u"r"_s) << QString() << std::optional(SubscriptionMode::restaurant);
        // An empty restaurant id counts as absent, just like the missing one in the next row.
        QTest::newRow("group only") << std::optional(QString()) << u"g"_s
                                    << std::optional(SubscriptionMode::terminalGroup);
        QTest::newRow("missing restaurant id, group")
            << std::optional<QString>() << u"g"_s << std::optional(SubscriptionMode::terminalGroup);
        QTest::newRow("both: ask") << std::optional(u"r"_s) << u"g"_s
                                   << std::optional<SubscriptionMode>();
        QTest::newRow("neither: back") << std::optional<QString>() << QString()
                                       << std::optional<SubscriptionMode>();
    }

    void subscriptionModeOfAPayload()
    {
        QFETCH(std::optional<QString>, restaurantId);
        QFETCH(QString, groupId);
        QFETCH(std::optional<SubscriptionMode>, mode);
        QCOMPARE(ConnectDialogController::resolveSubscriptionMode(payloadWith(restaurantId, groupId)),
            mode);
    }

    void theQuestionNamesTheRestaurant_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        // The escape is a no-break space, which keeps the preposition on the same line as the next
        // word; an ordinary space would fail the comparison.
        QTest::newRow("named") << u"Самарканд"_s
                               << u"Вы хотите подключить терминал в\u00A0ресторане Самарканд?"_s;
        QTest::newRow("no name") << QString()
                                 << u"Вы хотите подключить терминал в\u00A0ресторане ?"_s;
        // The name must come through literally. If it were inserted before a further arg() call,
        // its own %1 would be taken for a placeholder and replaced.
        QTest::newRow("a name with a placeholder")
            << u"Кафе %1"_s << u"Вы хотите подключить терминал в\u00A0ресторане Кафе %1?"_s;
    }

    void theQuestionNamesTheRestaurant()
    {
        QFETCH(QString, name);
        QFETCH(QString, question);
        QCOMPARE(ConnectDialogController::confirmQuestion(payloadWith(u"r"_s, QString(), name)),
            question);
    }

    void cardsOnlyShrinkToFit_data()
    {
        // Infinity and zero both stand for a measure that cannot be used; that side is then left
        // out of the calculation.
        constexpr qreal none = std::numeric_limits<qreal>::infinity();
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("baseHeight");
        QTest::addColumn<qreal>("scale");
        // The height alone would allow 1080 / 440, about 2.45, but the scale is capped at 1.
        QTest::newRow("a large screen: base size") << 1920.0 << 1080.0 << 440.0 << 1.0;
        QTest::newRow("narrow") << 300.0 << 1080.0 << 440.0 << 0.5;
        QTest::newRow("low") << 1920.0 << 215.0 << 430.0 << 0.5;
        // The height gives 220 / 440 = 0.5, and the smaller of the two ratios decides.
        QTest::newRow("both: the tighter side") << 450.0 << 220.0 << 440.0 << 0.5;
        QTest::newRow("no usable width") << none << 220.0 << 440.0 << 0.5;
        // Taking the zero height at face value would shrink the card to nothing; the width alone
        // decides instead.
        QTest::newRow("no usable height") << 300.0 << 0.0 << 440.0 << 0.5;
        // With neither side to go by, the card keeps its base size.
        QTest::newRow("nothing usable") << 0.0 << none << 440.0 << 1.0;
    }

    void cardsOnlyShrinkToFit()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, baseHeight);
        QFETCH(qreal, scale);
        QCOMPARE(EqDialogStyles::fittedCardScale(width, height, baseHeight), scale);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below it.
QTEST_GUILESS_MAIN(TestConnectDialog)

#include "test_connect_dialog.moc"
