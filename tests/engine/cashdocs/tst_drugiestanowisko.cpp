// Another station's committed work is never written over: a correction or a
// delete of a cash document or a cash report, a new cash report over the
// same documents and a cash document settling a sales invoice, each with the
// row changed and with the row deleted by a second connection to the file
// between the editor's reading and the save. The refusal writes nothing,
// asks nothing and says what happened; the carried balance is not another
// station's edit.
#include "common/cashdocsfixture.h"
#include "common/questionscript.h"
#include "common/testregistry.h"

#include "engine/cashdocs/usundokument.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/raportkasowy.h"
#include "core/recordset.h"
#include "core/rowguard.h"

#include <QTest>
#include <functional>

using namespace lumo;
using namespace cashdocstest;

namespace {

// What the editors hand over for a report: the register's report of the
// number (empty: a new one) up to the document numerdo, as the editor lists it.
RaportKasowy raport(Database &db, qint64 reg, const QString &numer, const QString &popraw, const QString &numerdo)
{
    RaportKasowy r;
    r.indrka = reg;
    r.Numer = numer;
    r.data = d(6);
    r.Numerdo = numerdo;
    r.dataod = d(4);
    r.datado = d(6);
    r.PoprawNumer = popraw;
    for (const PozycjaRaportu &p : RaportSklad(db, reg, popraw, numerdo).pozycje) {
        r.dokumenty << p.Numer;
        r.wiersze << p.rowid;
    }
    if (!popraw.isEmpty()) {
        Recordset rs(db);
        rs.open(QStringLiteral("SELECT * FROM karap WHERE indrka = ? AND Numer = ?"), {reg, popraw});
        r.odczyt = ObrazRaportuKasowego(rs);
    }
    return r;
}

RaportOtoczenie raportEnv()
{
    RaportOtoczenie e;
    e.userKey = QStringLiteral("AD");
    e.now = QDateTime(d(10), QTime(12, 0));
    return e;
}

// Report 1 over documents 1 and 2, as another editor saved it before.
void reportOne(Kasa &k)
{
    const RaportWynik w = lumotest::QuestionScript::yesToAll([&](const Answers &a) {
        return ZapiszRaport(*k.db, raport(*k.db, k.reg, QStringLiteral("1"), QString(), QStringLiteral("2")),
                            raportEnv(), a);
    });
    QVERIFY2(w.zapisano, qPrintable(w.message));
}

// The outcome of a refused attempt: its message and the questions it asked.
struct Attempt {
    QString message;
    bool done = false; // saved or deleted
    QStringList asked;
};

template <class F>
auto answeringYes(F call, QStringList &asked)
{
    return lumotest::QuestionScript::answering(call, [&](const Question &q) {
        asked << q.request.text;
        return MsgAnswer::Yes;
    });
}

// Station B's editor: reads (when made), then, after the other station's
// work, saves or deletes.
using Editor = std::function<std::function<Attempt()>(Kasa &k)>;

Editor correctionOfDocument(const QString &numer)
{
    return [numer](Kasa &k) {
        DokumentKasowy doc = k.popraw(numer);
        return std::function<Attempt()>([&k, doc]() mutable {
            doc.Dotyczy = QStringLiteral("Tytuł poprawiony na B");
            Attempt a;
            const ZapisWynik w =
                answeringYes([&](const Answers &ans) { return ZapiszDokumentKasowy(*k.db, doc, env(), ans); }, a.asked);
            a.message = w.message;
            a.done = w.status == ZapisStatus::Zapisano;
            return a;
        });
    };
}

Editor deleteOfDocument(const QString &numer)
{
    return [numer](Kasa &k) {
        const RowImage odczyt = ObrazDokumentuKasowego(*k.db, k.reg, numer);
        return std::function<Attempt()>([&k, odczyt, numer] {
            Attempt a;
            UsunOtoczenie e;
            e.userKey = QStringLiteral("AD");
            const UsunWynik w = answeringYes(
                [&](const Answers &ans) { return UsunDokumentKasowy(*k.db, k.reg, numer, e, ans, odczyt); }, a.asked);
            a.message = w.message;
            a.done = w.status == UsunStatus::Usunieto;
            return a;
        });
    };
}

Editor reportSave(const QString &numer, const QString &popraw, const QString &numerdo)
{
    return [=](Kasa &k) {
        if (!popraw.isEmpty())
            reportOne(k);
        RaportKasowy r = raport(*k.db, k.reg, numer, popraw, numerdo);
        return std::function<Attempt()>([&k, r]() mutable {
            r.Uwagi = QStringLiteral("Uwagi wpisane na B");
            Attempt a;
            const RaportWynik w =
                answeringYes([&](const Answers &ans) { return ZapiszRaport(*k.db, r, raportEnv(), ans); }, a.asked);
            a.message = w.message;
            a.done = w.zapisano;
            return a;
        });
    };
}

Editor reportDelete(const QString &numer)
{
    return [numer](Kasa &k) {
        reportOne(k);
        const RowImage odczyt = ObrazRaportuKasowego(*k.db, k.reg, numer);
        return std::function<Attempt()>([&k, odczyt, numer] {
            Attempt a;
            a.message = UsunRaport(*k.db, k.reg, numer, odczyt);
            a.done = a.message.isEmpty();
            return a;
        });
    };
}

// A new receipt settling the invoice chosen in "Rozlicz dokument".
Editor settlingReceipt()
{
    return [](Kasa &k) {
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("4"), d(7), "300");
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = 1;
        doc.ZNumer = QStringLiteral("FV 1/2024");
        doc.rozliczanyOdczyt = ObrazRozliczanego(*k.db, doc.ZRodzaj, 1, doc.ZNumer);
        return std::function<Attempt()>([&k, doc] {
            Attempt a;
            const ZapisWynik w =
                answeringYes([&](const Answers &ans) { return ZapiszDokumentKasowy(*k.db, doc, env(), ans); }, a.asked);
            a.message = w.message;
            a.done = w.status == ZapisStatus::Zapisano;
            return a;
        });
    };
}

// The other station's work, on its own connection to the file.
using Other = std::function<void(Database &other, qint64 reg)>;

Other sql(const char *script)
{
    return [script](Database &other, qint64) { other.executeScript(QString::fromUtf8(script)); };
}

} // namespace

Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(Other)

class TstDrugieStanowisko : public QObject {
    Q_OBJECT

private slots:
    void refusedAndNothingWritten_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<Other>("other");
        QTest::addColumn<QString>("message");
        const QString doc = QStringLiteral("ten dokument kasowy");
        const QString rap = QStringLiteral("ten raport kasowy");
        const QString fv = QStringLiteral("FV 1/2024");

        QTest::newRow("dokument: poprawa, zmieniony")
            << correctionOfDocument(QStringLiteral("3"))
            << sql("UPDATE kadok SET Ma = 1111100, SaldoKonc = SaldoPocz + 1111100, Datazap = '2024-03-10 12:01:00' "
                   "WHERE Numer = '3'")
            << RowChangedText(RowAction::Save, RowState::Changed, doc);
        QTest::newRow("dokument: poprawa, usunięty")
            << correctionOfDocument(QStringLiteral("3")) << sql("DELETE FROM kadok WHERE Numer = '3'")
            << RowChangedText(RowAction::Save, RowState::Deleted, doc);
        // The register's opening balance, held by its first document, set
        // in the register's parameters on the other station.
        QTest::newRow("dokument: poprawa, bilans otwarcia zmieniony")
            << correctionOfDocument(QStringLiteral("1"))
            << sql("UPDATE kadok SET SaldoPocz = 50000, SaldoKonc = 1050000 WHERE Numer = '1'")
            << RowChangedText(RowAction::Save, RowState::Changed, doc);
        QTest::newRow("dokument: usunięcie, zmieniony")
            << deleteOfDocument(QStringLiteral("3"))
            << sql("UPDATE kadok SET Dotyczy = 'Tytuł z A', Datazap = '2024-03-10 12:01:00' WHERE Numer = '3'")
            << RowChangedText(RowAction::Delete, RowState::Changed, doc);
        QTest::newRow("dokument: usunięcie, usunięty")
            << deleteOfDocument(QStringLiteral("3")) << sql("DELETE FROM kadok WHERE Numer = '3'")
            << RowChangedText(RowAction::Delete, RowState::Deleted, doc);
        QTest::newRow("raport: poprawa, zmieniony")
            << reportSave(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"))
            << sql("UPDATE karap SET Uwagi = 'Uwagi z A', Datazap = '2024-03-10 12:01:00' WHERE Numer = '1'")
            << RowChangedText(RowAction::Save, RowState::Changed, rap);
        QTest::newRow("raport: poprawa, usunięty")
            << reportSave(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"))
            << Other([](Database &other, qint64 reg) {
                   QCOMPARE(UsunRaport(other, reg, QStringLiteral("1"), RowImage::Unchecked()), QString());
               })
            << RowChangedText(RowAction::Save, RowState::Deleted, rap);
        QTest::newRow("raport: usunięcie, zmieniony")
            << reportDelete(QStringLiteral("1"))
            << sql("UPDATE karap SET Uwagi = 'Uwagi z A', Datazap = '2024-03-10 12:01:00' WHERE Numer = '1'")
            << RowChangedText(RowAction::Delete, RowState::Changed, rap);
        QTest::newRow("raport: usunięcie, usunięty")
            << reportDelete(QStringLiteral("1")) << Other([](Database &other, qint64 reg) {
                   QCOMPARE(UsunRaport(other, reg, QStringLiteral("1"), RowImage::Unchecked()), QString());
               })
            << RowChangedText(RowAction::Delete, RowState::Deleted, rap);
        // Both stations make report 1 over documents 1 to 3.
        QTest::newRow("raport: ten sam nowy raport")
            << reportSave(QStringLiteral("1"), QString(), QStringLiteral("3"))
            << Other([](Database &other, qint64 reg) {
                   QStringList asked;
                   const RaportWynik w = answeringYes(
                       [&](const Answers &a) {
                           return ZapiszRaport(other,
                                               raport(other, reg, QStringLiteral("1"), QString(), QStringLiteral("3")),
                                               raportEnv(), a);
                       },
                       asked);
                   QVERIFY2(w.zapisano, qPrintable(w.message));
               })
            << RaportTexts::madeElsewhere(QStringLiteral("1"));
        QTest::newRow("raport: nowy, dokument usunięty")
            << reportSave(QStringLiteral("1"), QString(), QStringLiteral("3"))
            << sql("DELETE FROM kadok WHERE Numer = '3'") << RaportTexts::documentGone(QStringLiteral("3"));
        QTest::newRow("rozliczenie: zapłacony")
            << settlingReceipt() << sql("UPDATE fadok SET Zaplacono = 1000000 WHERE Numer = 'FV 1/2024'")
            << ZapisTexts::settledChanged(RowState::Changed, fv);
        QTest::newRow("rozliczenie: usunięty")
            << settlingReceipt() << sql("DELETE FROM fadok") << ZapisTexts::settledChanged(RowState::Deleted, fv);
    }

    void refusedAndNothingWritten()
    {
        QFETCH(Editor, editor);
        QFETCH(Other, other);
        QFETCH(QString, message);
        Kasa k;
        setUp(k);
        const std::function<Attempt()> attempt = editor(k);
        {
            auto a = Database::open(k.path);
            other(*a, k.reg);
        }
        const QString after = k.snapshot();
        const Attempt r = attempt();
        QCOMPARE(r.message, message);
        QVERIFY(!r.done);
        QCOMPARE(r.asked, QStringList());
        QCOMPARE(k.snapshot(), after);
    }

    // The same editors go through when nothing changed meanwhile, and when
    // only the carried balance did: another station's correction of an
    // earlier document moves the balances of the later ones, which is not
    // an edit of them.
    void balanceCarriedByAnotherSaveIsNoConflict()
    {
        Kasa k;
        setUp(k);
        const std::function<Attempt()> attempt = correctionOfDocument(QStringLiteral("3"))(k);
        {
            // Station A: the fixture's helpers over its own connection.
            std::unique_ptr<Database> a = Database::open(k.path);
            std::swap(k.db, a);
            DokumentKasowy doc = k.popraw(QStringLiteral("2"));
            Kasa::setAmount(doc, amount("10"));
            const ZapisWynik w = lumotest::QuestionScript::yesToAll(
                [&](const Answers &ans) { return ZapiszDokumentKasowy(*k.db, doc, env(), ans); });
            std::swap(k.db, a);
            QCOMPARE(w.status, ZapisStatus::Zapisano);
        }
        const Attempt r = attempt();
        QVERIFY2(r.done, qPrintable(r.message));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []"),
                                        QStringLiteral("2 2024-03-05 KW 100 -10 =90 []"),
                                        QStringLiteral("3 2024-03-06 KP 90 +1.11 =91.11 []")}));
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT Dotyczy FROM kadok WHERE Numer = '3'")).toString(),
                 QStringLiteral("Tytuł poprawiony na B"));
    }

private:
    // Receipts 1 and 3, payment 2 and an unpaid sales invoice.
    static void setUp(Kasa &k)
    {
        for (const auto &doc : {k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"),
                                k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"),
                                k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(6), "1.11", "70")})
            QCOMPARE(ZapiszDokumentKasowy(*k.db, doc, env()).status, ZapisStatus::Zapisano);
        k.db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, WartBrutto) VALUES (1, 'FV 1/2024', ?)"),
                      {QVariant::fromValue(amount("300"))});
    }
};

LUMO_TEST(TstDrugieStanowisko)

#include "tst_drugiestanowisko.moc"
