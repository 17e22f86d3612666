// The balance rule and a cash report's sums from its documents: the rule
// alone on its edge cases, and the daily report, the consistency test and the
// reports made by hand counting the same documents alike.
#include "common/testregistry.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/schema.h"
#include "engine/cashreports/raportkasowy.h"
#include "engine/cashreports/spojnosc.h"
#include "engine/registers/balances.h"
#include "engine/registers/dailyreport.h"
#include "engine/registers/reportsums.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

namespace {

// "Null" for no amount, else the amount as Currency::parse reads it.
std::optional<Currency> amount(const QString &s)
{
    if (s == QLatin1String("Null"))
        return std::nullopt;
    if (s == QLatin1String("max"))
        return Currency::max();
    if (s == QLatin1String("min"))
        return Currency::min();
    return *Currency::parse(s);
}

// The closing balance as plain text, or the error's number and text.
QString closing(const QString &opening, const QString &wn, const QString &ma)
{
    try {
        return SaldoKoncowe(amount(opening), amount(wn), amount(ma)).toPlainString();
    } catch (const Error &e) {
        return QStringLiteral("%1 %2").arg(e.number()).arg(e.error().description);
    }
}

QString stored(const QVariant &v)
{
    return !v.isValid() || v.isNull() ? QStringLiteral("Null") : StoredMoney(v)->toPlainString();
}

} // namespace

class TstReportSums : public QObject {
    Q_OBJECT

private slots:
    void closingBalance_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("wn");
        QTest::addColumn<QString>("ma");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *opening, const char *wn, const char *ma, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(opening) << QString::fromUtf8(wn) << QString::fromUtf8(ma)
                                << QString::fromUtf8(expected);
        };
        row("all Null", "Null", "Null", "Null", "0");
        row("receipt and payment", "100", "30", "12.5", "82.5");
        row("Null opening counts as zero", "Null", "10", "0", "-10");
        row("ten-thousandths kept", "0.0001", "0.0002", "Null", "-0.0001");
        // Counted exactly: a step on the way past the limit is no overflow
        // when the closing balance fits.
        row("receipt first at the top", "max", "1", "1", "922337203685477.5807");
        row("payment first at the bottom", "min", "-1", "-1", "-922337203685477.5808");
        row("past the top", "max", "Null", "0.0001", "6 Przepełnienie");
        row("past the bottom", "min", "0.0001", "Null", "6 Przepełnienie");
        row("both amounts past the top", "Null", "min", "max", "6 Przepełnienie");
    }
    void closingBalance()
    {
        QFETCH(QString, opening);
        QFETCH(QString, wn);
        QFETCH(QString, ma);
        QFETCH(QString, expected);
        QCOMPARE(closing(opening, wn, ma), expected);
    }

    void reportSums()
    {
        SumyRaportu s;
        QCOMPARE(stored(s.wnDoZapisu()), QStringLiteral("Null"));
        QCOMPARE(stored(s.maDoZapisu()), QStringLiteral("Null"));
        QVERIFY(s.zgodne(std::nullopt, Currency()));
        s.dodaj(amount("25.5"), std::nullopt);
        s.dodaj(std::nullopt, amount("100"));
        s.dodaj(amount("0.0001"), amount("-40"));
        QCOMPARE(stored(s.wnDoZapisu()), QStringLiteral("25.5001"));
        QCOMPARE(stored(s.maDoZapisu()), QStringLiteral("60"));
        QCOMPARE(s.saldoKonc(amount("10")).toPlainString(), QStringLiteral("44.4999"));
        QVERIFY(s.zgodne(amount("25.5001"), amount("60")));
        QVERIFY(!s.zgodne(amount("25.5"), amount("60")));
        QVERIFY(!s.zgodne(amount("25.5001"), std::nullopt));
        // A sum past what money holds is refused, never wrapped.
        SumyRaportu top;
        top.dodaj(std::nullopt, Currency::max());
        try {
            top.dodaj(std::nullopt, amount("0.0001"));
            QFAIL("no overflow");
        } catch (const Error &e) {
            QCOMPARE(e.number(), ErrNo::Overflow);
            QCOMPARE(e.error().description, QStringLiteral("Przepełnienie"));
        }
        QCOMPARE(top.ma, Currency::max());
    }

    // The daily report written from a day's documents, the report made by
    // hand over the same documents and the consistency test all count the
    // same sums and balances.
    void everyReportCountsAlike()
    {
        QTemporaryDir dir;
        OpenOptions o;
        o.create = true;
        auto db = Database::open(dir.filePath(QStringLiteral("kasa.mdb")), o);
        SchemaCreate(*db);
        db->execute(QStringLiteral("INSERT INTO dboko (rok, miesiac, nazwa) VALUES (2021, 3, 'Marzec')"));
        db->execute(
            QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumMiesieczna, NumSzablon, AutoRaport) "
                           "VALUES ('Kasa', 'K', 'PLN', 1, 0, 'Numer', 1)"));
        const qint64 reg = db->lastInsertId();
        const QDate day(2021, 3, 15);
        // Opening 200 (Null amounts count as zero): 200 + 50.25 - 20.0001 - 0 = 230.2499.
        const QList<QStringList> docs{
            {"1", "KP", "Null", "50.25"}, {"2", "KW", "20.0001", "Null"}, {"3", "KW", "Null", "Null"}};
        for (const QStringList &d : docs) {
            auto v = [](const QString &s) {
                return s == QLatin1String("Null") ? QVariant() : QVariant::fromValue(*amount(s));
            };
            db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Wn, Ma) "
                                       "VALUES (?, ?, ?, 3, 2021, ?, 1, ?, ?)"),
                        {reg, d[0], day, d[1], v(d[2]), v(d[3])});
        }
        db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE Numer = '1'"),
                    {QVariant::fromValue(*amount("200"))});
        PrzeliczDokKasy(
            *db, reg,
            db->scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND Numer = '1'"), {reg}).toLongLong(),
            true);

        // By hand, before the daily report takes the documents.
        const SkladRaportu s = RaportSklad(*db, reg, QString(), QStringLiteral("3"));
        QCOMPARE(s.sumy.wn.toPlainString(), QStringLiteral("20.0001"));
        QCOMPARE(s.sumy.ma.toPlainString(), QStringLiteral("50.25"));
        QCOMPARE(s.saldoKonc().toPlainString(), QStringLiteral("230.2499"));

        AktualizujRaportKasowy(*db, reg, QStringLiteral("1"), day, QString());
        db->execute(QStringLiteral("UPDATE kadok SET Numrap = '1'"));
        Statement st(*db, QStringLiteral("SELECT SaldoPocz, SumaWn, SumaMa, SaldoKonc FROM karap WHERE indrka = ?"));
        st.bind(1, reg);
        QVERIFY(st.step());
        QCOMPARE(QStringList({stored(st.value(0)), stored(st.value(1)), stored(st.value(2)), stored(st.value(3))}),
                 QStringList({"200", "20.0001", "50.25", "230.2499"}));
        QCOMPARE(SprawdzSpojnosc(*db, reg, SpojnoscZakres(), {}).opis, QString());

        // A report's stored sum off by a ten-thousandth is found.
        db->execute(QStringLiteral("UPDATE karap SET SumaMa = ?"), {QVariant::fromValue(*amount("50.2501"))});
        QCOMPARE(SprawdzSpojnosc(*db, reg, SpojnoscZakres(), {}).opis,
                 QStringLiteral("RK 1 - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n"
                                "RK 1 - błąd sald raportu kasowego\r\n"));
    }
};

LUMO_TEST(TstReportSums)
#include "tst_reportsums.moc"
