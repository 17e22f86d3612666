// Deleting a cash document under cash reports made by hand: whatever the
// delete is allowed to remove, the reports after it keep their sums and carry
// the balances on, so that the consistency test finds nothing and every
// report opens with the closing balance of the one before.
#include "common/cashdocsfixture.h"
#include "common/questionscript.h"
#include "common/testregistry.h"

#include "engine/cashdocs/usundokument.h"
#include "engine/cashreports/raportkasowy.h"
#include "engine/cashreports/spojnosc.h"
#include "engine/registers/numbering.h"

#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

QString add(Kasa &k, const char *kind, const QDate &date, const char *kwota, const QString &typed = QString())
{
    const QString numer = typed.isEmpty() ? NumerNastepny(*k.db, QStringLiteral("kadok"), QStringLiteral("swrka"),
                                                          QStringLiteral("data"), k.reg, date)
                                          : typed;
    DokumentKasowy doc = k.nowy(QString::fromLatin1(kind), numer, date, kwota, nullptr);
    doc.numerEdytowalny = !typed.isEmpty();
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, e);
    if (w.status != ZapisStatus::Zapisano)
        qWarning() << "not stored:" << w.message;
    return w.numer;
}

// A report made by hand over the unassigned documents up to `numerdo`.
bool report(Kasa &k, const QString &numer, const QDate &date, const QString &numerdo)
{
    RaportKasowy r;
    r.indrka = k.reg;
    r.Numer = numer;
    r.data = date;
    r.Numerdo = numerdo;
    const RaportWynik w = ZapiszRaport(*k.db, r, RaportOtoczenie{}, Answers());
    if (!w.zapisano)
        qWarning() << "report not stored:" << w.message;
    return w.zapisano;
}

UsunWynik remove(Kasa &k, const QString &numer)
{
    UsunOtoczenie env;
    env.userKey = QStringLiteral("AD");
    return lumotest::QuestionScript::yesToAll(
        [&](const Answers &a) { return UsunDokumentKasowy(*k.db, k.reg, numer, env, a, RowImage::Unchecked()); });
}

// Every report opens with the closing balance of the report before it.
void checkChain(Kasa &k)
{
    Statement st(*k.db, QStringLiteral("SELECT Numer, SaldoPocz, SaldoKonc FROM karap WHERE indrka = ? ORDER BY rok, "
                                       "miesiac, CAST(Numer AS INTEGER), Numer, rowid"));
    st.bind(1, k.reg);
    QVariant closing;
    while (st.step()) {
        if (closing.isValid())
            QCOMPARE(moneyText(st.value(1)), moneyText(closing));
        closing = st.value(2);
    }
}

} // namespace

class TstUsunRaporty : public QObject {
    Q_OBJECT

private slots:
    // A register whose reports were made by hand before automatic daily
    // reports were switched on: the delete may then take a document of a
    // report, and every later report must follow.
    void deleteInManualReportUnderAutomaticReports()
    {
        Kasa k;
        k.db->execute(
            QStringLiteral("UPDATE swrka SET NumMiesieczna = 1, NumSzablon = 'Numer/Miesiąc' WHERE indrka = ?"),
            {k.reg});
        add(k, "KP", d(10, 1), "100");
        add(k, "KW", d(11, 1), "30");
        add(k, "KP", d(3, 2), "50");
        add(k, "KW", d(5, 2), "20");
        QVERIFY(report(k, QStringLiteral("1/01"), d(11, 1), QStringLiteral("2/01")));
        QVERIFY(report(k, QStringLiteral("1/02"), d(5, 2), QStringLiteral("2/02")));
        QCOMPARE(k.reports(), (QStringList{"1/01 2024-01-11 0 +100 -30 =70 1/01-2/01",
                                           "1/02 2024-02-05 70 +50 -20 =100 1/02-2/02"}));
        k.db->execute(QStringLiteral("UPDATE swrka SET AutoRaport = 1 WHERE indrka = ?"), {k.reg});

        // The last document of January, in the first report.
        QCOMPARE(remove(k, QStringLiteral("2/01")).status, UsunStatus::Usunieto);
        QCOMPARE(k.rows(),
                 (QStringList{"1/01 2024-01-10 KP 0 +100 =100 [1/01]", "1/02 2024-02-03 KP 100 +50 =150 [1/02]",
                              "2/02 2024-02-05 KW 150 -20 =130 [1/02]"}));
        // The first report loses the document; the second keeps its sums and
        // range, and opens with the first one's new closing balance.
        QCOMPARE(k.reports(), (QStringList{"1/01 2024-01-11 0 +100 -Null =100 1/01-1/01",
                                           "1/02 2024-02-05 100 +50 -20 =130 1/02-2/02"}));
        const SpojnoscWynik test = SprawdzSpojnosc(*k.db, k.reg, SpojnoscZakres());
        QVERIFY2(!test.ustalenia(), qPrintable(test.opis));
        checkChain(k);

        // The first report's only document: the report goes and hands its
        // opening balance on, as the next document takes the register's.
        QCOMPARE(remove(k, QStringLiteral("1/01")).status, UsunStatus::Usunieto);
        QCOMPARE(k.reports(), QStringList{"1/02 2024-02-05 0 +50 -20 =30 1/02-2/02"});
        QCOMPARE(k.rows(),
                 (QStringList{"1/02 2024-02-03 KP 0 +50 =50 [1/02]", "2/02 2024-02-05 KW 50 -20 =30 [1/02]"}));
        const SpojnoscWynik again = SprawdzSpojnosc(*k.db, k.reg, SpojnoscZakres());
        QVERIFY2(!again.ustalenia(), qPrintable(again.opis));
    }

    // Without automatic reports only a document of no report may go: the
    // later reports' sums and their chain stay as they were.
    void deleteUnreportedBeforeManualReports()
    {
        Kasa k(false, true);
        add(k, "KP", d(10, 1), "100");
        add(k, "KW", d(11, 1), "30");
        add(k, "KP", d(3, 2), "50");
        add(k, "KW", d(5, 2), "20");
        QVERIFY(report(k, QStringLiteral("1"), d(11, 1), QStringLiteral("2")));
        QVERIFY(report(k, QStringLiteral("2"), d(5, 2), QStringLiteral("4")));
        // A document typed in between, after both reports were made.
        QCOMPARE(add(k, "KP", d(20, 1), "7", QStringLiteral("2a")), QStringLiteral("2a"));
        const QStringList before = k.reports();
        QCOMPARE(before, (QStringList{"1 2024-01-11 0 +100 -30 =70 1-2", "2 2024-02-05 70 +50 -20 =100 3-4"}));

        QCOMPARE(remove(k, QStringLiteral("2a")).status, UsunStatus::Usunieto);
        QCOMPARE(k.rows(), (QStringList{"1 2024-01-10 KP 0 +100 =100 [1]", "2 2024-01-11 KW 100 -30 =70 [1]",
                                        "3 2024-02-03 KP 70 +50 =120 [2]", "4 2024-02-05 KW 120 -20 =100 [2]"}));
        QCOMPARE(k.reports(), before);
        const SpojnoscWynik test = SprawdzSpojnosc(*k.db, k.reg, SpojnoscZakres());
        QVERIFY2(!test.ustalenia(), qPrintable(test.opis));
        checkChain(k);
    }
};

LUMO_TEST(TstUsunRaporty)

#include "tst_usunraporty.moc"
