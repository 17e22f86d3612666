// Two documents under one number in two months of one register, as another
// program of the suite or an older release writes them (the file keeps no
// unique key on register and number). Correcting or deleting any document
// carries the balances from the row before it, whichever of the two shares
// its number: afterwards every balance of the register follows the one
// before it. The register's last document is a row as well, and so is each
// document a report made by hand takes.
#include "common/cashdocsfixture.h"
#include "common/questionscript.h"
#include "common/testregistry.h"

#include "engine/cashdocs/usundokument.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/raportkasowy.h"

#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

struct Dokument {
    int month, day;
    const char *numer, *kind, *amount, *opening, *closing;
};

// Written in this order, so March's "3" is the register's first row: a
// document found by its number alone may well be that one. Balances chained
// right, the first opening with 0.
const Dokument kDokumenty[] = {
    {3, 5, "3", "KP", "50", "115", "165"},  {1, 10, "1", "KP", "100", "0", "100"},
    {1, 11, "2", "KW", "20", "100", "80"},  {1, 12, "3", "KP", "30", "80", "110"},
    {1, 13, "4", "KW", "10", "110", "100"}, {2, 3, "5", "KP", "15", "100", "115"},
    {3, 6, "6", "KW", "5", "165", "160"},
};

void dwaMiesiaceJedenNumer(Kasa &k)
{
    k.db->execute(QStringLiteral("DROP INDEX kadok_PrimaryKey"));
    const auto money = [](const char *text) {
        return QVariant::fromValue(*Currency::parse(QString::fromLatin1(text)));
    };
    for (const Dokument &d : kDokumenty) {
        const bool kp = QLatin1String(d.kind) == QLatin1String("KP");
        k.db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, "
                                     "Nazkon, SaldoPocz, Ma, Wn, SaldoKonc, Indoso, wskzam) VALUES (?, ?, ?, ?, 2024, "
                                     "?, ?, 'Zaliczka', 'Jan Nowak', ?, ?, ?, ?, 'AD', 0)"),
                      {k.reg, QString::fromLatin1(d.numer), QDate(2024, d.month, d.day), d.month,
                       QString::fromLatin1(d.kind), kp ? 1 : 2, money(d.opening), kp ? money(d.amount) : QVariant(),
                       kp ? QVariant() : money(d.amount), money(d.closing)});
    }
}

// The row of the number in the month.
qint64 wiersz(Kasa &k, int month, const QString &numer)
{
    return k.db
        ->scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND miesiac = ? AND Numer = ?"),
                 {k.reg, month, numer})
        .toLongLong();
}

// Every break of the register's balance chain, in document order: a
// document whose opening is not the closing before it (the first: not 0), or
// whose closing is not its opening + Ma - Wn. Then the last closing against
// the sum of every receipt less every payment.
QStringList przerwy(Kasa &k)
{
    QStringList out;
    Statement st(*k.db, QStringLiteral("SELECT miesiac || '/' || Numer, SaldoPocz, SaldoKonc, ifnull(Ma, 0), "
                                       "ifnull(Wn, 0) FROM kadok WHERE indrka = ? ORDER BY rok, miesiac, "
                                       "CAST(Numer AS INTEGER), Numer, rowid"));
    st.bind(1, k.reg);
    qint64 before = 0, sum = 0;
    while (st.step()) {
        const QString which = st.value(0).toString();
        const qint64 open = st.value(1).toLongLong(), close = st.value(2).toLongLong();
        const qint64 ma = st.value(3).toLongLong(), wn = st.value(4).toLongLong();
        if (st.value(1).isNull() || open != before)
            out << which + QStringLiteral(" otwiera ") + moneyText(st.value(1)) + QStringLiteral(" po ")
                       + Currency::fromRaw(before).toPlainString();
        if (st.value(2).isNull() || close != open + ma - wn)
            out << which + QStringLiteral(" zamyka ") + moneyText(st.value(2));
        before = close;
        sum += ma - wn;
    }
    if (before != sum)
        out << QStringLiteral("saldo ") + Currency::fromRaw(before).toPlainString() + QStringLiteral(" zamiast ")
                   + Currency::fromRaw(sum).toPlainString();
    return out;
}

} // namespace

class TstJedenNumerSalda : public QObject {
    Q_OBJECT

private slots:
    // Each document corrected (its amount raised by 30) or deleted: the save
    // says so, the chain holds everywhere, and the other document of the
    // number is still there as it was.
    void everyBalanceFollowsTheRowBefore_data()
    {
        QTest::addColumn<QString>("akcja");
        QTest::addColumn<int>("miesiac");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QStringList>("pytania");
        for (const auto &[month, numer, kind] :
             {std::tuple{1, "3", "KP"}, std::tuple{1, "4", "KW"}, std::tuple{3, "3", "KP"}, std::tuple{3, "6", "KW"}}) {
            const QString n = QString::fromLatin1(numer);
            const bool last = month == 3 && n == QLatin1String("6");
            QStringList correct{ZapisTexts::confirmChange(n)};
            QStringList remove{UsunTexts::confirm(QString::fromLatin1(kind), n)};
            if (!last) {
                correct << ZapisTexts::recalculate();
                remove.prepend(UsunTexts::numberEditing());
            }
            QTest::addRow("correct %d/%s", month, numer) << "popraw" << month << n << correct;
            QTest::addRow("delete %d/%s", month, numer) << "usun" << month << n << remove;
        }
    }
    void everyBalanceFollowsTheRowBefore()
    {
        QFETCH(QString, akcja);
        QFETCH(int, miesiac);
        QFETCH(QString, numer);
        QFETCH(QStringList, pytania);
        Kasa k(false, akcja == QLatin1String("usun"));
        dwaMiesiaceJedenNumer(k);
        QCOMPARE(przerwy(k), QStringList());
        const qint64 row = wiersz(k, miesiac, numer);
        const int drugi = miesiac == 1 ? 3 : 1;
        const qint64 drugiRow = wiersz(k, drugi, QStringLiteral("3"));
        const QVariant drugiPrzed = k.db->scalar(QStringLiteral("SELECT Dotyczy || Inddok || ifnull(Ma, Wn) FROM kadok "
                                                                "WHERE rowid = ?"),
                                                 {drugiRow});

        QStringList asked;
        const auto yes = [&](const Question &q) {
            asked << q.request.text;
            return MsgAnswer::Yes;
        };
        if (akcja == QLatin1String("popraw")) {
            DokumentKasowy doc = k.popraw(numer, row);
            QCOMPARE(doc.data.month(), miesiac);
            Kasa::setAmount(doc, *doc.Kwota + amount("30"));
            const ZapisWynik w = lumotest::QuestionScript::answering(
                [&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }, yes);
            QCOMPARE(w.status, ZapisStatus::Zapisano);
            QVERIFY(wiersz(k, miesiac, numer) > 0);
        } else {
            Recordset rs(*k.db);
            rs.open(QStringLiteral("SELECT rowid, * FROM kadok WHERE rowid = ?"), {row});
            const RowImage odczyt = ObrazDokumentuKasowego(rs);
            rs.close();
            UsunOtoczenie e;
            e.now = env().now;
            const UsunWynik w = lumotest::QuestionScript::answering(
                [&](const Answers &a) { return UsunDokumentKasowy(*k.db, k.reg, numer, e, a, odczyt); }, yes);
            QCOMPARE(w.status, UsunStatus::Usunieto);
            QCOMPARE(wiersz(k, miesiac, numer), qint64(0));
        }
        QCOMPARE(asked, pytania);
        QCOMPARE(przerwy(k), QStringList());
        // The "3" of the other month as it was (its balances aside).
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT Dotyczy || Inddok || ifnull(Ma, Wn) FROM kadok WHERE rowid = ?"),
                              {drugiRow}),
                 drugiPrzed);
    }

    // March's "3" the register's last document, January's "3" before it,
    // "3" the year's last number: the rules about the last document's
    // balances (only the last one corrected; a new closing balance of any
    // other asks whether to carry it on) look at the row, not at its number.
    void theLastDocumentIsARow_data()
    {
        QTest::addColumn<QString>("akcja");
        QTest::addColumn<bool>("blokPopraw");
        QTest::addColumn<int>("miesiac");
        QTest::addColumn<QStringList>("pytania");
        QTest::addColumn<QString>("odmowa"); // empty: done
        const QString three = QStringLiteral("3");
        const QStringList zapisac{ZapisTexts::confirmChange(three)};
        QTest::newRow("only the last corrected, January's")
            << "popraw" << true << 1 << QStringList() << ZapisTexts::notLast(three);
        QTest::newRow("only the last corrected, March's") << "popraw" << true << 3 << zapisac << QString();
        QTest::newRow("January's corrected, carried on")
            << "popraw" << false << 1 << (zapisac + QStringList{ZapisTexts::recalculate()}) << QString();
        QTest::newRow("March's corrected, nothing after it") << "popraw" << false << 3 << zapisac << QString();
        // A delete keeps the numbering without a gap: the number stays with
        // the other document, so either may go.
        QTest::newRow("January's deleted, its number kept by March's")
            << "usun" << false << 1 << QStringList{UsunTexts::confirm(QStringLiteral("KP"), three)} << QString();
        QTest::newRow("March's deleted") << "usun" << false << 3
                                         << QStringList{UsunTexts::confirm(QStringLiteral("KP"), three)} << QString();
    }
    void theLastDocumentIsARow()
    {
        QFETCH(QString, akcja);
        QFETCH(bool, blokPopraw);
        QFETCH(int, miesiac);
        QFETCH(QStringList, pytania);
        QFETCH(QString, odmowa);
        Kasa k(false, false, blokPopraw);
        dwaMiesiaceJedenNumer(k);
        // January's 1-3 and March's 3, chained.
        k.db->execute(QStringLiteral("DELETE FROM kadok WHERE Numer IN ('4', '5', '6')"));
        k.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = 1100000, SaldoKonc = 1600000 WHERE miesiac = 3"));
        QCOMPARE(przerwy(k), QStringList());
        const QString before = k.snapshot();
        const qint64 row = wiersz(k, miesiac, QStringLiteral("3"));
        QStringList asked;
        const auto yes = [&](const Question &q) {
            asked << q.request.text;
            return MsgAnswer::Yes;
        };
        bool done = false;
        QString message;
        if (akcja == QLatin1String("popraw")) {
            DokumentKasowy doc = k.popraw(QStringLiteral("3"), row);
            Kasa::setAmount(doc, *doc.Kwota + amount("30"));
            const ZapisWynik w = lumotest::QuestionScript::answering(
                [&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }, yes);
            done = w.status == ZapisStatus::Zapisano;
            message = w.message;
        } else {
            Recordset rs(*k.db);
            rs.open(QStringLiteral("SELECT rowid, * FROM kadok WHERE rowid = ?"), {row});
            const RowImage odczyt = ObrazDokumentuKasowego(rs);
            rs.close();
            UsunOtoczenie e;
            e.now = env().now;
            const UsunWynik w = lumotest::QuestionScript::answering(
                [&](const Answers &a) { return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("3"), e, a, odczyt); },
                yes);
            done = w.status == UsunStatus::Usunieto;
            message = w.message;
        }
        QCOMPARE(asked, pytania);
        QCOMPARE(done, odmowa.isEmpty());
        if (odmowa.isEmpty()) {
            QCOMPARE(przerwy(k), QStringList());
            QVERIFY(k.snapshot() != before);
        } else {
            QCOMPARE(message, odmowa);
            QCOMPARE(k.snapshot(), before);
        }
    }

    // A report made by hand over every document takes each row once (both
    // "3"s); one of them deleted by another station after the editor
    // listed it is told as gone, though a document of its number remains.
    void aReportByHandTakesEachRow_data()
    {
        QTest::addColumn<int>("usuniety"); // the month whose "3" another station deletes; 0: none
        QTest::addColumn<QString>("odmowa");
        QTest::newRow("every document") << 0 << QString();
        QTest::newRow("January's 3 deleted meanwhile") << 1 << RaportTexts::documentGone(QStringLiteral("3"));
        QTest::newRow("March's 3 deleted meanwhile") << 3 << RaportTexts::documentGone(QStringLiteral("3"));
    }
    void aReportByHandTakesEachRow()
    {
        QFETCH(int, usuniety);
        QFETCH(QString, odmowa);
        Kasa k;
        dwaMiesiaceJedenNumer(k);
        RaportKasowy r;
        r.indrka = k.reg;
        r.Numer = QStringLiteral("1");
        r.data = d(31);
        for (const PozycjaRaportu &p : RaportSklad(*k.db, k.reg, QString(), QString()).pozycje) {
            r.dokumenty << p.Numer;
            r.wiersze << p.rowid;
        }
        QCOMPARE(r.dokumenty, (QStringList{"1", "2", "3", "4", "5", "3", "6"}));
        if (usuniety)
            k.db->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"),
                          {wiersz(k, usuniety, QStringLiteral("3"))});
        const QString before = k.snapshot();
        RaportOtoczenie e;
        e.userKey = QStringLiteral("AD");
        e.now = env().now;
        const RaportWynik w =
            lumotest::QuestionScript::yesToAll([&](const Answers &a) { return ZapiszRaport(*k.db, r, e, a); });
        QCOMPARE(w.message, odmowa);
        if (!odmowa.isEmpty()) {
            QVERIFY(!w.zapisano);
            QCOMPARE(k.snapshot(), before);
            return;
        }
        QVERIFY(w.zapisano);
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE Numrap = '1'")).toLongLong(), 7);
        QCOMPARE(k.reports(), QStringList{QStringLiteral("1 2024-03-31 0 +195 -35 =160 1-6")});
    }
};

LUMO_TEST(TstJedenNumerSalda)

#include "tst_jedennumersalda.moc"
