/*
 * Checks lumo::CountPl, which puts a count in front of one of three given word forms, against a
 * table of counts that pins down which form each count gets.
 */
#include <QTest>

#include "common/testregistry.h"
#include "core/plural.h"

class TstPlural : public QObject {
    Q_OBJECT
private slots:
    // The rows follow one rule. Only exactly 1 takes the first form. Counts whose last digit is 2
    // to 4 take the second form, unless the last two digits are 12 to 14 (so 12 and 112 take the
    // third). Every other count takes the third form, including 0, 11, 21 and 101. The negative -2
    // takes the second form, just as 2 does.
    void forms_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 raportów");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 raport");
        QTest::newRow("2") << qint64(2) << QStringLiteral("2 raporty");
        QTest::newRow("4") << qint64(4) << QStringLiteral("4 raporty");
        QTest::newRow("5") << qint64(5) << QStringLiteral("5 raportów");
        QTest::newRow("11") << qint64(11) << QStringLiteral("11 raportów");
        QTest::newRow("12") << qint64(12) << QStringLiteral("12 raportów");
        QTest::newRow("14") << qint64(14) << QStringLiteral("14 raportów");
        QTest::newRow("21") << qint64(21) << QStringLiteral("21 raportów");
        QTest::newRow("22") << qint64(22) << QStringLiteral("22 raporty");
        QTest::newRow("25") << qint64(25) << QStringLiteral("25 raportów");
        QTest::newRow("101") << qint64(101) << QStringLiteral("101 raportów");
        QTest::newRow("112") << qint64(112) << QStringLiteral("112 raportów");
        QTest::newRow("122") << qint64(122) << QStringLiteral("122 raporty");
        QTest::newRow("233") << qint64(233) << QStringLiteral("233 raporty");
        QTest::newRow("1004") << qint64(1004) << QStringLiteral("1004 raporty");
        QTest::newRow("-2") << qint64(-2) << QStringLiteral("-2 raporty");
    }
    void forms()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        // The three strings after the count are the forms for one, for two to four and for the
        // rest, in that order. The expected text is the count, one space, then the chosen form.
        QCOMPARE(lumo::CountPl(n, QStringLiteral("raport"), QStringLiteral("raporty"), QStringLiteral("raportów")),
                 expected);
    }
};

LUMO_TEST(TstPlural)
#include "tst_plural.moc"
