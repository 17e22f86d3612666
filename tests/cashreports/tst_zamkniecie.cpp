// Month closing and reopening, the closed-month rule the editors ask, and the
// consistency test of a register with its repair, on files with the real schema.
#include "cashreports/dlgTestSpojnosci.h"
#include "cashreports/dlgZamMies.h"
#include "engine/cashreports/spojnosc.h"
#include "engine/cashreports/zamkniecie.h"
#include "common/errorcapture.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvllist.h"
#include "controls/workingcontext.h"
#include "core/currency.h"
#include "core/database.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace lumo;

namespace {

// A null pointer gives an empty QVariant, which is how a column is left NULL (see the SaldoKonc IS
// NULL count in escapeStopsALongTest); any other string is parsed as a currency amount such as
// "10" and must parse.
QVariant money(const char *s)
{
    if (!s)
        return QVariant();
    return QVariant::fromValue(*Currency::parse(QString::fromLatin1(s)));
}

// Reads the column's value as a raw integer amount and prints it plainly, so a stored balance
// reads back as "70"; an invalid or NULL value reads as "Null".
QString text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return Currency::fromRaw(v.toLongLong()).toPlainString();
}

struct Kasa {
    lumotest::SchemaDatabase sd;
    Database &db;
    // sd is declared before db, so the schema database already exists when db is bound to *sd.db
    // here; swapping the two fields would bind db to an unconstructed member.
    Kasa() : db(*sd.db)
    {
        // Adds name rows for January to March 2024 only; these names appear in the period texts,
        // while March never gets documents and so stays out of the open-month list.
        for (int m = 1; m <= 3; ++m)
            db.execute(
                QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (?, 2024, ?)"),
                {m, QStringList{QStringLiteral("Styczeń"), QStringLiteral("Luty"), QStringLiteral("Marzec")}[m - 1]});
    }
    // Returns the new row's id, which the other helpers take as the register's indrka.
    qint64 rejestr(const QString &nazwa)
    {
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES (?, 'S', 'PLN')"), {nazwa});
        return db.lastInsertId();
    }
    // A receipt carries its amount in Ma, a payment in Wn.
    void dok(qint64 reg, const QString &rodzaj, const QString &numer, int miesiac, const char *pocz, const char *kwota,
             const char *konc, const QString &numrap = QString())
    {
        // Only "KP" puts the amount in Ma; every other kind, "KW" here, puts it in Wn and leaves
        // Ma NULL.
        const bool kp = rodzaj == QLatin1String("KP");
        // Each document is dated the 10th of its month; an empty numrap leaves Numrap NULL, so it
        // points at no report.
        db.execute(
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                           "Wn, SaldoKonc, Numrap) VALUES (?, ?, ?, ?, 2024, ?, 1, ?, ?, ?, ?, ?)"),
            {reg, numer, QDate(2024, miesiac, 10), miesiac, rodzaj, money(pocz), kp ? money(kwota) : QVariant(),
             kp ? QVariant() : money(kwota), money(konc), numrap.isEmpty() ? QVariant() : QVariant(numrap)});
    }
    void raport(qint64 reg, const QString &numer, int miesiac, const char *pocz, const char *wn, const char *ma,
                const char *konc)
    {
        // Reports are dated the 28th, after all of their month's documents; a null wn or ma leaves
        // that sum NULL.
        db.execute(QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaWn, SumaMa, "
                                  "SaldoKonc) VALUES (?, ?, ?, ?, 2024, ?, ?, ?, ?)"),
                   {reg, numer, QDate(2024, miesiac, 28), miesiac, money(pocz), money(wn), money(ma), money(konc)});
    }
    // Counts flagged rows of one month across every register and year; tabela is put into the SQL
    // text, so only the fixed names "kadok" and "karap" are passed.
    qint64 zamkniete(const QString &tabela, int miesiac)
    {
        return db
            .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE miesiac = ? AND wskzam <> 0").arg(tabela), {miesiac})
            .toLongLong();
    }
    QString pole(const QString &tabela, qint64 reg, const QString &numer, const QString &kolumna)
    {
        const QVariant v = db.scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE indrka = ? AND Numer = ?").arg(kolumna, tabela), {reg, numer});
        // Numrap is report-number text and is returned as is; every other column is read as an
        // amount through text().
        return kolumna == QLatin1String("Numrap") ? (v.isNull() ? QStringLiteral("Null") : v.toString()) : text(v);
    }
    // Two registers with documents in January and February, reports in January.
    void dwaMiesiace(qint64 &a, qint64 &b)
    {
        // The chains are consistent: A runs 0+10=10, 10+10=20 in January, then 20+1=21; B runs
        // 0+5=5, then 5+1=6; each January report closes at its register's last January balance.
        a = rejestr(QStringLiteral("Kasa A"));
        b = rejestr(QStringLiteral("Kasa B"));
        dok(a, QStringLiteral("KP"), QStringLiteral("1"), 1, "0", "10", "10");
        dok(a, QStringLiteral("KP"), QStringLiteral("2"), 1, "10", "10", "20");
        dok(b, QStringLiteral("KP"), QStringLiteral("1"), 1, "0", "5", "5");
        dok(a, QStringLiteral("KP"), QStringLiteral("3"), 2, "20", "1", "21");
        dok(b, QStringLiteral("KP"), QStringLiteral("2"), 2, "5", "1", "6");
        raport(a, QStringLiteral("1"), 1, "0", nullptr, "20", "20");
        raport(b, QStringLiteral("1"), 1, "0", nullptr, "5", "5");
    }

    // A register whose chain, report sums, report balances and report links
    // are all broken once; documents 9 and 10 check the numeric order.
    qint64 zepsuty(const QString &nazwa)
    {
        // Traced in numeric order 1, 2, 9, 10: KW 2 gives 100-30=70 yet stores 60; KP 9 starts at
        // 60 where 70 is due; report 1 lacks the 30 Wn of KW 2; report 2 starts at 50 though
        // report 1 ends at 100; KP 10 points at report 7/01/24, which does not exist.
        const qint64 r = rejestr(nazwa);
        dok(r, QStringLiteral("KP"), QStringLiteral("1/01/24"), 1, "0", "100", "100", QStringLiteral("1/01/24"));
        dok(r, QStringLiteral("KP"), QStringLiteral("10/01/24"), 1, "70", "5", "75", QStringLiteral("7/01/24"));
        dok(r, QStringLiteral("KW"), QStringLiteral("2/01/24"), 1, "100", "30", "60", QStringLiteral("1/01/24"));
        dok(r, QStringLiteral("KP"), QStringLiteral("9/01/24"), 1, "60", "10", "70", QStringLiteral("2/01/24"));
        raport(r, QStringLiteral("1/01/24"), 1, "0", nullptr, "100", "100");
        raport(r, QStringLiteral("2/01/24"), 1, "50", nullptr, "10", "60");
        return r;
    }
};

// The expected findings, each ending in CRLF: two document lines, then two report lines, then one
// link line; checksChosenAlone_data slices it in that order.
const QString kUstalenia = QStringLiteral("KW 2/01/24 - błąd sald dokumentu (Pocz + Ma - Wn <> Konc)\r\n"
                                          "KP 9/01/24 - błąd salda początkowego\r\n"
                                          "RK 1/01/24 - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n"
                                          "RK 2/01/24 - błąd salda początkowego raportu\r\n"
                                          "KP 10/01/24 - wskazanie do nieistniejącego raportu nr 7/01/24\r\n");

// The exact question and its title must match what ScriptedDesktop is told to expect, or the
// scripted answer is not given.
const QString kPytanie = QStringLiteral(
    "Program naprawi niezgodności występujące w rejestre. Naprawa wiązać się będzie ze zmianami sald początkowych i "
    "końcowych dokumentów oraz raportów kasowych. Operacja ta jest NIEODWRACALNA. Naprawić rejestr dokumentów i "
    "raportów kasowych?");

QStringList teksty(const QList<OkresMiesiaca> &l)
{
    QStringList out;
    for (const OkresMiesiaca &o : l)
        out << o.tekst;
    return out;
}

} // namespace

class TstZamkniecie : public QObject {
    Q_OBJECT
private slots:
    void closingMarksEveryRegisterAndReopeningClears()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        // A month is listed only when it has documents, and the bracket counts them: January has
        // A's 1 and 2 and B's 1, so [3]; February has [2]; March has none and is absent.
        QCOMPARE(teksty(OkresyOtwarte(k.db)),
                 QStringList({QStringLiteral("1.2024 - Styczeń [3]"), QStringLiteral("2.2024 - Luty [2]")}));
        QVERIFY(OkresyZamkniete(k.db).isEmpty());

        // Closing works on the month across all registers: January's 3 documents and 2 reports are
        // flagged, February's rows are not.
        ZamknijMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 2);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        QCOMPARE(teksty(OkresyZamkniete(k.db)), QStringList{QStringLiteral("1.2024 - Styczeń [3]")});
        // The rule the editors ask: both registers' January is closed, February open.
        QVERIFY(MiesiacZamkniety(k.db, a, 2024, 1));
        QVERIFY(MiesiacZamkniety(k.db, b, 2024, 1));
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 2));
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 3)); // no rows: open

        ZamknijMiesiac(k.db, 2, 2024);
        // Reopening goes strictly from the newest closed month.
        try {
            OtworzMiesiac(k.db, 1, 2024);
            QFAIL("reopening an older month was allowed");
        } catch (const Error &e) {
            QCOMPARE(e.error().description, OkresyChronologicznie());
        }
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
        OtworzMiesiac(k.db, 2, 2024);
        QVERIFY(!MiesiacZamkniety(k.db, b, 2024, 2));
        QVERIFY(MiesiacZamkniety(k.db, b, 2024, 1)); // the older month stays closed
        OtworzMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 0);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 0);
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 1));
    }

    void closingOnlyTheOldestOpenMonth()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        try {
            // January is still open, so closing February is refused with the same error and no row
            // of either month is flagged.
            ZamknijMiesiac(k.db, 2, 2024);
            QFAIL("closing a later month was allowed");
        } catch (const Error &e) {
            QCOMPARE(e.error().description, OkresyChronologicznie());
        }
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 0);
    }

    void dialogActsOnTheNamedMonthAndEscapeReopensNothing()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        int odswiezenia = 0;
        // The dialog's refresh goes to this context, so odswiezenia counts how many times a change
        // was announced; the old context is restored only after the dialog's scope ends.
        FixedWorkingContext kontekst;
        kontekst.odswiez = [&] { ++odswiezenia; };
        WorkingContext *const old = setWorkingContext(&kontekst);
        {
            dlgZamMies d(nullptr, &k.db);
            // With nothing closed, the close button names the oldest open month and the reopen
            // button is disabled with a bare label.
            QCOMPARE(d.cmdZamknij()->text(), QStringLiteral("&Zamknij 1.2024 ->"));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("&Otwórz"));
            QVERIFY(!d.cmdOtworz()->isEnabled());
            // The selection plays no part: the button closes January.
            d.lstOtwMies()->setListIndex(1);
            d.cmdZamknij()->click();
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
            QCOMPARE(d.cmdZamknij()->text(), QStringLiteral("&Zamknij 2.2024 ->"));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("<- &Otwórz 1.2024"));
            QCOMPARE(d.lstZamMies()->ItemText(0), QStringLiteral("1.2024 - Styczeń [3]"));
            // One close gives one refresh; the buttons now name February to close and January to
            // reopen.
            QCOMPARE(odswiezenia, 1);

            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Escape rejects the dialog, and the unchanged counts and refresh total show it
            // neither reopened nor refreshed anything.
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
            QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 2);
            QCOMPARE(odswiezenia, 1);
        }
        setWorkingContext(old);
    }

    void findingsOfABrokenRegisterAndTheRepair()
    {
        Kasa k;
        const qint64 r = k.zepsuty(QStringLiteral("Kasa"));
        // A default SpojnoscZakres runs all three checks, so all four findings flags are set.
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        QCOMPARE(w.opis, kUstalenia);
        QVERIFY(w.bladSaldDokumentow && w.bladSumRaportow && w.bladSaldRaportow && w.bladNumerowRaportow);

        NaprawRejestr(k.db, w);
        QCOMPARE(SprawdzSpojnosc(k.db, r, SpojnoscZakres()).opis, QString());
        const QString d = QStringLiteral("kadok");
        // After the repair the chain reads 100, 70, 80, 85; report 1 gets SumaWn 30 and closes at
        // 0+100-30=70, report 2 starts at 70 and ends at 70+10=80, and KP 10 loses its link.
        QCOMPARE(k.pole(d, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("70"));
        QCOMPARE(k.pole(d, r, QStringLiteral("10/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("85"));
        QCOMPARE(k.pole(d, r, QStringLiteral("10/01/24"), QStringLiteral("Numrap")), QStringLiteral("Null"));
        const QString p = QStringLiteral("karap");
        QCOMPARE(k.pole(p, r, QStringLiteral("1/01/24"), QStringLiteral("SumaWn")), QStringLiteral("30"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("70"));
        QCOMPARE(k.pole(p, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoPocz")), QStringLiteral("70"));
        QCOMPARE(k.pole(p, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("80"));
    }

    void checksChosenAlone_data()
    {
        QTest::addColumn<bool>("a");
        QTest::addColumn<bool>("b");
        QTest::addColumn<bool>("c");
        QTest::addColumn<QString>("opis");
        const QStringList l = kUstalenia.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Rejoins n lines from index from with CRLF plus a trailing CRLF, matching the form of
        // kUstalenia.
        auto lines = [&](int from, int n) {
            return l.mid(from, n).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        };
        // The three flags pick documents, reports and links in turn; all false gives no findings.
        QTest::newRow("documents") << true << false << false << lines(0, 2);
        QTest::newRow("reports") << false << true << false << lines(2, 2);
        QTest::newRow("links") << false << false << true << lines(4, 1);
        QTest::newRow("none") << false << false << false << QString();
    }
    void checksChosenAlone()
    {
        QFETCH(bool, a);
        QFETCH(bool, b);
        QFETCH(bool, c);
        QFETCH(QString, opis);
        Kasa k;
        const qint64 r = k.zepsuty(QStringLiteral("Kasa"));
        // The flags fill SpojnoscZakres in the order documents, reports, links, as the data rows
        // bear out.
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, {a, b, c});
        QCOMPARE(w.opis, opis);
        // The repair does only what was tested.
        NaprawRejestr(k.db, w);
        // Repairing from a scoped result clears that scope's findings, so the same scoped check is
        // then empty.
        QCOMPARE(SprawdzSpojnosc(k.db, r, {a, b, c}).opis, QString());
    }

    void zeroClosingBalanceIsStoredAsZero()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        // A report with SumaMa 5 but no documents: the repair clears both sums to NULL and stores
        // the closing balance 0+0-0 as 0, not NULL.
        k.raport(r, QStringLiteral("1"), 1, "0", nullptr, "5", "5"); // no documents
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        QCOMPARE(w.opis, QStringLiteral("RK 1 - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n"));
        NaprawRejestr(k.db, w);
        const QString p = QStringLiteral("karap");
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SumaWn")), QStringLiteral("Null"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SumaMa")), QStringLiteral("Null"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SaldoKonc")), QStringLiteral("0"));
    }

    void dialogRepairsTheRegisterItTested()
    {
        Kasa k;
        const qint64 a = k.zepsuty(QStringLiteral("Kasa A"));
        const qint64 b = k.zepsuty(QStringLiteral("Kasa B"));
        FixedWorkingContext biezacy(a, 0, 0);
        WorkingContext *const old = setWorkingContext(&biezacy);
        {
            lumotest::ScriptedDesktop desk;
            dlgTestSpojnosci d(nullptr, &k.db);
            QVERIFY(!d.cmdNapraw()->isEnabled());
            d.cmdSprawdz()->click();
            QCOMPARE(d.txtOpis()->toPlainText(),
                     QString(kUstalenia).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(d.cmdNapraw()->isEnabled());

            biezacy.rejestr = b; // the user chose another register meanwhile
            desk.expectMessage(kPytanie, QStringLiteral("Naprawa rejestru"), MsgAnswer::Yes);
            QStringList shown; // each step says what it repairs
            // Records each text the box shows while the repair runs; it is disconnected right
            // after so later checks are not recorded.
            auto watch =
                connect(d.txtOpis(), &QPlainTextEdit::textChanged, [&] { shown << d.txtOpis()->toPlainText(); });
            d.cmdNapraw()->click();
            disconnect(watch);
            QCOMPARE(shown.mid(0, 4),
                     (QStringList{QStringLiteral("Naprawa błędnych dokumentów kasowych..."),
                                  QStringLiteral("Naprawa błędnych numerów raportów w dokumentach "
                                                 "kasowych..."),
                                  QStringLiteral("Naprawa przychodów i rozchodów raportów..."),
                                  QStringLiteral("Naprawa sum początkowych i końcowych raportów...")}));
            QCOMPARE(d.txtOpis()->toPlainText(), QStringLiteral("Nie znaleziono nieprawidłowości."));
            QVERIFY(!d.cmdNapraw()->isEnabled());
            // The repair acted on A, the register that was tested, while B still has all of its
            // findings.
            QCOMPARE(SprawdzSpojnosc(k.db, a, SpojnoscZakres()).opis, QString());
            QCOMPARE(SprawdzSpojnosc(k.db, b, SpojnoscZakres()).opis, kUstalenia); // untouched

            // No: nothing is repaired.
            d.cmdSprawdz()->click();
            desk.expectMessage(kPytanie, QStringLiteral("Naprawa rejestru"), MsgAnswer::No);
            d.cmdNapraw()->click();
            QCOMPARE(SprawdzSpojnosc(k.db, b, SpojnoscZakres()).opis, kUstalenia);
        }
        setWorkingContext(old);
    }

    void escapeStopsALongTest()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        {
            // The 3,000 inserts share one transaction; both balances are NULL, so every document
            // is a finding.
            Transaction t(k.db);
            for (int i = 1; i <= 3000; ++i)
                k.dok(r, QStringLiteral("KP"), QString::number(i), 1, nullptr, "1", nullptr);
            t.commit();
        }
        FixedWorkingContext biezacy(r, 0, 0);
        WorkingContext *const oldReg = setWorkingContext(&biezacy);
        int pytania = 0;
        int maksimum = 0;
        dlgTestSpojnosci d(nullptr, &k.db);
        // The probe records the bar's maximum and asks for Escape on its second call; the old
        // probe is restored right after the click, before anything can fail.
        const TestEscapeProbe oldProbe = setTestEscapeProbe([&] {
            maksimum = d.pBar()->maximum();
            return ++pytania == 2; // Escape while the documents are read
        });
        d.cmdSprawdz()->click();
        setTestEscapeProbe(oldProbe);
        setWorkingContext(oldReg);
        // 3,000 documents give a bar maximum of 3002.
        QCOMPARE(maksimum, 3002);
        QVERIFY(d.wynik().przerwany);
        QVERIFY(d.txtOpis()->toPlainText().endsWith(QStringLiteral("Test przerwano.")));
        QVERIFY(!d.cmdNapraw()->isEnabled());
        QVERIFY(d.cmdSprawdz()->isEnabled());
        // A stopped test resets the bar, leaves the check button usable and keeps the repair
        // disabled.
        QCOMPARE(d.pBar()->value(), 0);
        // A stopped test repairs nothing.
        NaprawRejestr(k.db, d.wynik());
        QCOMPARE(k.db.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE SaldoKonc IS NULL")).toLongLong(), 3000);
    }

    void emptyRegisterHasNoFindings()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        FixedWorkingContext biezacy(r, 0, 0);
        WorkingContext *const old = setWorkingContext(&biezacy);
        dlgTestSpojnosci d(nullptr, &k.db);
        // A register with no documents or reports yields the no-findings text and no repair.
        d.cmdSprawdz()->click();
        setWorkingContext(old);
        QCOMPARE(d.txtOpis()->toPlainText(), QStringLiteral("Nie znaleziono nieprawidłowości."));
        QVERIFY(!d.cmdNapraw()->isEnabled());
    }
};

LUMO_TEST(TstZamkniecie)
#include "tst_zamkniecie.moc"
