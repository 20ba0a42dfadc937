/*
 * Checks that ISO 8601 text turns into a UTC QDateTime when it names a zone, into a local one when
 * it does not, and into nothing when it is no valid date or time. Each slot runs once for each row
 * of the function with the same name plus _data, and fetches the columns by name. The two
 * accepting tests also format the parsed value, so reading and writing are checked against each
 * other.
 */
#include "models/iso_date_time.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    void instantsWithAZoneAreUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");

        QTest::newRow("Z") << u"2026-12-15T08:30:00Z"_s << u"2026-12-15T08:30:00.000Z"_s;
        QTest::newRow("lower-case z") << u"2026-12-15T08:30:00z"_s << u"2026-12-15T08:30:00.000Z"_s;
        // The offset is subtracted to reach UTC: 08:30 at +03:00 is 05:30.
        QTest::newRow("positive offset")
            << u"2026-12-15T08:30:00+03:00"_s << u"2026-12-15T05:30:00.000Z"_s;
        // Subtracting a negative offset adds it: 08:30 plus 5:30 gives 14:00.
        QTest::newRow("negative offset, no colon")
            << u"2026-12-15T08:30:00-0530"_s << u"2026-12-15T14:00:00.000Z"_s;
        // Conversion may move the date: 01:00 minus two hours is 23:00 of the day before.
        QTest::newRow("hours-only offset")
            << u"2026-12-15T01:00+02"_s << u"2026-12-14T23:00:00.000Z"_s;
        QTest::newRow("fraction kept to milliseconds")
            << u"2026-12-15T08:30:00.123456Z"_s << u"2026-12-15T08:30:00.123Z"_s;
        // A single fraction digit counts tenths, so 5 means 500 ms.
        QTest::newRow("comma fraction")
            << u"2026-12-15 08:30:00,5Z"_s << u"2026-12-15T08:30:00.500Z"_s;
        QTest::newRow("compact form") << u"20261215T083015Z"_s << u"2026-12-15T08:30:15.000Z"_s;
    }

    void instantsWithAZoneAreUtc()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = IsoDateTime::parse(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
        QCOMPARE(IsoDateTime::format(*parsed), utc);
    }

    void valuesWithoutAZoneAreLocal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("local");

        QTest::newRow("date only is midnight")
            << u"2026-12-15"_s << QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        QTest::newRow("minutes") << u"2026-12-15T08:30"_s
                                 << QDateTime(QDate(2026, 12, 15), QTime(8, 30));
        QTest::newRow("blank separator") << u"2026-12-15 08:30:15.250"_s
                                         << QDateTime(QDate(2026, 12, 15), QTime(8, 30, 15, 250));
        QTest::newRow("compact date")
            << u"20261215"_s << QDateTime(QDate(2026, 12, 15), QTime(0, 0));
    }

    void valuesWithoutAZoneAreLocal()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        const auto parsed = IsoDateTime::parse(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        QCOMPARE(*parsed, local);
        // A trailing Z would make the text read back as UTC and shift the value by the local
        // offset.
        QVERIFY(!IsoDateTime::format(*parsed).endsWith(u'Z'));
        QCOMPARE(IsoDateTime::parse(IsoDateTime::format(*parsed)), parsed);
    }

    void textThatIsNoDateIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << u"soon"_s;
        QTest::newRow("empty") << u""_s;
        QTest::newRow("blanks around") << u" 2026-12-15"_s;
        QTest::newRow("month 13") << u"2026-13-01"_s;
        // Well formed, so only a check against the calendar can refuse it.
        QTest::newRow("30 February") << u"2026-02-30"_s;
        QTest::newRow("25 o'clock") << u"2026-12-15T25:00"_s;
        QTest::newRow("minute 60") << u"2026-12-15T10:60"_s;
        QTest::newRow("offset hour 24") << u"2026-12-15T10:00+24:00"_s;
        QTest::newRow("time without date") << u"08:30"_s;
        // The text up to Z is valid by itself, so parsing must match the whole input and not just
        // its beginning.
        QTest::newRow("trailing text") << u"2026-12-15T08:30:00Zulu"_s;
    }

    void textThatIsNoDateIsRefused()
    {
        QFETCH(QString, text);
        QCOMPARE(IsoDateTime::parse(text), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "test_iso_date_time.moc"
