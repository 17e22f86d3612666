// An amount handed to a printout as a report parameter reads as the program
// reads every amount: a whole number is ten-thousandths, as stored and as
// the lists hand their money cells over, so the amount in words of a cash
// document printed from a list row is the document's amount.
#include "common/testregistry.h"

#include "core/currency.h"
#include "reportengine/programtexts.h"

#include <QTest>

using lumo::Currency;

class TstKwotaZWartosci : public QObject {
    Q_OBJECT

private slots:
    void readsOneMeaning_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Currency") << QVariant::fromValue(Currency::fromParts(1234, 50)) << true << "1234.5";
        QTest::newRow("stored whole number") << QVariant(qint64(12345000)) << true << "1234.5";
        QTest::newRow("int") << QVariant(int(5000)) << true << "0.5";
        QTest::newRow("text") << QVariant(QStringLiteral("1 234,50")) << true << "1234.5";
        QTest::newRow("floating number") << QVariant(1234.5) << true << "1234.5";
        QTest::newRow("Null") << QVariant() << false << "";
        QTest::newRow("no amount") << QVariant(QStringLiteral("dużo")) << false << "";
    }
    void readsOneMeaning()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, amount);
        QFETCH(QString, expected);
        Currency c;
        QCOMPARE(lumo::report::KwotaZWartosci(value, c), amount);
        if (amount)
            QCOMPARE(c.toPlainString(), expected);
    }
};

LUMO_TEST(TstKwotaZWartosci)
#include "tst_kwotazwartosci.moc"
