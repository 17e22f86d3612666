// Saving cash documents: new receipts and payments, corrections of the
// amount, the date and the settled document, every refusal with its message,
// automatic daily reports, two processes saving into one register, and
// another station changing the rules while a save or delete waits for the
// write lock.
#include "common/errorcapture.h"
#include "common/cashdocsfixture.h"
#include "common/otherstation.h"
#include "common/questionscript.h"
#include "common/scripteddesktop.h"
#include "common/statementsteps.h"
#include "common/testregistry.h"

#include "engine/cashdocs/usundokument.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/raportkasowy.h"
#include "core/apperror.h"
#include "engine/registers/numbering.h"

#include <QTest>
#include <memory>
#include <tuple>
#include <vector>
#include <sqlcipher/sqlite3.h>

using namespace lumo;
using namespace cashdocstest;

namespace {

// Saves and expects the save to go through.
ZapisWynik saved(Kasa &k, const DokumentKasowy &doc)
{
    // No Answers are passed, so this is only for saves that ask no question. A refusal does not
    // fail the test here: it is logged and returned, and the callers compare the status or the
    // rows themselves.
    const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, env());
    if (w.status != ZapisStatus::Zapisano)
        qWarning("refused: %s", qPrintable(w.message));
    return w;
}

// The other station's script: the register's document 2 copied as number 3.
QString laterDocument()
{
    // The copy starts from document 2's closing balance and adds 50000 to it. Raw amounts are
    // stored scaled by 10000, so this shows as +5 in rows(), as
    // deleteOfTheLastAfterALaterOneWasSaved expects ("70 +5 =75").
    return QStringLiteral(
        "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, SaldoPocz, Ma, Wn, "
        "SaldoKonc, Indoso, Datazap) SELECT indrka, '3', '2024-03-06', miesiac, rok, 'KP', Indopk, Dotyczy, "
        "SaldoKonc, 50000, NULL, SaldoKonc + 50000, 'XY', Datazap FROM kadok WHERE Numer = '2'");
}

// Closes March 2024 for the register's documents and its reports in one script, the change another
// station makes in the "closed meanwhile" tests.
const char *const kCloseMarch = "UPDATE kadok SET wskzam = 1 WHERE rok = 2024 AND miesiac = 3; "
                                "UPDATE karap SET wskzam = 1 WHERE rok = 2024 AND miesiac = 3";

} // namespace

// m_q holds the questions a slot expects and the answers to give. It is replaced in init and
// checked in cleanup, so expectations queued with expect() are checked at the end of every slot.
class TstCashdocs : public QObject {
    Q_OBJECT
    lumotest::QuestionScript m_q;

private slots:
    // A fresh script for each slot, so expectations left over by a failed slot do not carry into
    // the next.
    void init() { m_q = lumotest::QuestionScript(); }
    void cleanup() { m_q.verifyDone(); }

    void newReceiptAndPayment()
    {
        Kasa k;
        // The register's first document: the opening balance and the number were typed.
        DokumentKasowy kp = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "50");
        // Set so that the number typed for the first document is the one saved.
        kp.numerEdytowalny = true;
        ZapisWynik w = saved(k, kp);
        QCOMPARE(w.status, ZapisStatus::Zapisano);
        QCOMPARE(w.numer, QStringLiteral("1"));
        QCOMPARE(w.opcja, QStringLiteral("Nowy"));
        // A row reads: number, date, kind, opening balance, signed amount, closing balance and the
        // report number in brackets; here 50 + 100 = 150 with no report.
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KP 50 +100 =150 []")});

        // The fifth argument of nowy is the opening balance the editor showed; here it matches the
        // stored closing balance of 150.
        QCOMPARE(saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "150")).numer,
                 QStringLiteral("2"));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 50 +100 =150 []"),
                                        QStringLiteral("2 2024-03-05 KW 150 -30 =120 []")}));

        // The editor read its opening balance before another station saved:
        // the stored chain still holds.
        w = saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("3"), d(6), "20", "999"));
        // 999 was shown, yet the save takes document 2's closing balance of 120, and 120 - 20 =
        // 100.
        QCOMPARE(w.saldoPocz, amount("120"));
        QCOMPARE(w.saldoKonc, amount("100"));
        QCOMPARE(k.rows().last(), QStringLiteral("3 2024-03-06 KW 120 -20 =100 []"));

        // The number shown when the editor opened was taken meanwhile: the
        // next free one is saved.
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("4"), d(6), "5", "100"));
        w = saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("4"), d(7), "1", "100"));
        // Number 4 was taken by the save just before, so this one becomes 5, dated the 7th.
        QCOMPARE(w.numer, QStringLiteral("5"));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 50 +100 =150 []"),
                                        QStringLiteral("2 2024-03-05 KW 150 -30 =120 []"),
                                        QStringLiteral("3 2024-03-06 KW 120 -20 =100 []"),
                                        QStringLiteral("4 2024-03-06 KP 100 +5 =105 []"),
                                        QStringLiteral("5 2024-03-07 KP 105 +1 =106 []")}));
        // The row carries the editor's fields, the user and the time.
        Statement st(*k.db, QStringLiteral("SELECT Indopk, Dotyczy, Nazkon, Indoso, Datazap, miesiac, rok, Indkon, "
                                           "ZRejestr FROM kadok WHERE Numer = '1'"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toInt(), 1);
        QCOMPARE(st.value(1).toString(), QStringLiteral("Zaliczka"));
        // The contractor's name and address are kept as one text, with CRLF between the lines.
        QCOMPARE(st.value(2).toString(), QStringLiteral("Jan Nowak\r\n00-001 Warszawa"));
        QCOMPARE(st.value(3).toString(), QStringLiteral("AD"));
        // The save time compares to an exact value, so it does not come from the clock of this
        // run.
        QCOMPARE(st.value(4).toString(), QStringLiteral("2024-03-10 12:00:00"));
        // Month and year are stored apart from the date 2024-03-04.
        QCOMPARE(st.value(5).toInt(), 3);
        QCOMPARE(st.value(6).toInt(), 2024);
        // No contractor key and no settled register: the new document settles nothing.
        QVERIFY(st.value(7).isNull());
        QVERIFY(st.value(8).isNull());
    }

    // The texts the user reads, written out here as the program shows them,
    // so a slip in the code's own table does not pass.
    void textsAsWritten_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("save: closed month")
            << ZapisTexts::closedMonth()
            << QStringLiteral("Dokument należy do zamkniętego miesiąca. Zapis zabroniony.");
        QTest::newRow("save: correction of a closed document")
            << ZapisTexts::correctionClosed(QStringLiteral("5"))
            << QStringLiteral("Dokument kasowy nr 5 należy do zamkniętego miesiąca. Zapis zabroniony.");
        QTest::newRow("save: report lock")
            << ZapisTexts::reportLock(QStringLiteral("R/1"))
            << QStringLiteral("Dokument należy do raportu kasowego nr R/1. Zapis zabroniony. Jeżeli chcesz poprawić "
                              "dokument musisz wcześniej usunąć raport kasowy.");
        QTest::newRow("save: no number") << ZapisTexts::noNumber()
                                         << QStringLiteral("Wprowadź numer dokumentu i spróbuj ponownie.");
        QTest::newRow("save: no date") << ZapisTexts::noDate()
                                       << QStringLiteral("Wprowadź datę wystawienia dokumentu i spróbuj ponownie.");
        QTest::newRow("save: no amount") << ZapisTexts::noAmount()
                                         << QStringLiteral("Wprowadź kwotę i spróbuj ponownie.");
        QTest::newRow("save: no operation")
            << ZapisTexts::noOperation()
            << QStringLiteral("Brak operacji dokumentu kasowego. Chcesz zdefiniować teraz operacje kasowe?");
        QTest::newRow("save: unreported documents")
            << ZapisTexts::unreported()
            << QStringLiteral("Ustawiona jest opcja automatycznego tworzenia dziennych raportów kasowych. Aby "
                              "zapisać dokument konieczne jest utworzenie raportu kasowego dla wszystkich dokumentów "
                              "kasowych. Utwórz raport kasowy i spróbuj ponownie. Zapis zabroniony.");
        QTest::newRow("save: duplicate number")
            << ZapisTexts::duplicateNumber(QStringLiteral("5"))
            << QStringLiteral("Numer 5 ma już inny dokument tego rejestru kasowego. Zmień numer dokumentu i spróbuj "
                              "ponownie. Zapis zabroniony.");
        QTest::newRow("save: not the last")
            << ZapisTexts::notLast(QStringLiteral("5"))
            << QStringLiteral("Dokument kasowy nr 5 nie jest ostatnim dokumentem. Zapis zabroniony.");
        QTest::newRow("save: earlier date")
            << ZapisTexts::earlierDate(QDate(2024, 3, 9))
            << QStringLiteral("Błędna data dokumentu. Ostatni dokument został wystawiony z datą 09.03.2024. Zmień "
                              "datę dokumentu i spróbuj ponownie.");
        QTest::newRow("save: confirm the change") << ZapisTexts::confirmChange(QStringLiteral("5"))
                                                  << QStringLiteral("Dokument nr 5 został zmieniony. Zapisać zmiany?");
        QTest::newRow("save: recalculate")
            << ZapisTexts::recalculate()
            << QStringLiteral("Wartość dokumentu kasowego została zmieniona. Ponieważ poprawiany dokument nie jest "
                              "ostatnim dokumentem wymagane jest przeliczenie wartości początkowych i końcowych "
                              "dokumentów następujących po poprawianym dokumencie. Przeliczyć wartości dokumentów?");
        QTest::newRow("save: a kind without its register")
            << ZapisTexts::settledNoRegister()
            << QStringLiteral("Wybrano rodzaj rozliczanego dokumentu, ale nie wybrano jego rejestru. Wybierz rejestr "
                              "i dokument do rozliczenia w ramce \"Rozlicz dokument\" albo ustaw rodzaj \"(brak)\", "
                              "jeśli dokument kasowy niczego nie rozlicza. Nic nie zostało zapisane.");
        QTest::newRow("save: a kind without its document")
            << ZapisTexts::settledNoDocument()
            << QStringLiteral("Nie wybrano dokumentu do rozliczenia. Wybierz dokument z listy \"Numer, do zapłaty, "
                              "[kontrahent]\" w ramce \"Rozlicz dokument\" albo ustaw rodzaj \"(brak)\", jeśli "
                              "dokument kasowy niczego nie rozlicza. Nic nie zostało zapisane.");
        // The three settledUnlinked rows after this one differ only in the Wyczyszczone flags,
        // which name what was cleared in the order amount, contractor, title. With no flags given
        // the text lists all three.
        QTest::newRow("editor: the link goes with the kind")
            << ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::Rodzaj)
            << QStringLiteral("Dokument 3/2024 nie jest już rozliczany: zmieniono rodzaj rozliczanego dokumentu. "
                              "Kwotę, kontrahenta i tytuł wpisane z tego dokumentu (a potem niezmienione) "
                              "wyczyszczono. Wybierz dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
        QTest::newRow("editor: the link goes with the picker")
            << ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::KontrahentWybrany)
            << QStringLiteral("Dokument 3/2024 nie jest już rozliczany: wybrano kontrahenta z kartoteki, więc rejestr "
                              "i dokument do rozliczenia wybiera się ponownie spośród dokumentów tego kontrahenta. "
                              "Kwotę, kontrahenta i tytuł wpisane z tego dokumentu (a potem niezmienione) "
                              "wyczyszczono. Wybierz dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
        // {true, false, true}: the contractor is dropped, so the text reads "Kwotę i tytuł".
        QTest::newRow("editor: the picker's contractor stays")
            << ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::KontrahentWybrany,
                                           ZapisTexts::Wyczyszczone{true, false, true})
            << QStringLiteral("Dokument 3/2024 nie jest już rozliczany: wybrano kontrahenta z kartoteki, więc rejestr "
                              "i dokument do rozliczenia wybiera się ponownie spośród dokumentów tego kontrahenta. "
                              "Kwotę i tytuł wpisane z tego dokumentu (a potem niezmienione) wyczyszczono. Wybierz "
                              "dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
        // {true, false, false}: only the amount is left, and the sentence turns to the singular
        // "wpisaną ... niezmienioną".
        QTest::newRow("editor: (brak), the user's title kept")
            << ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::Brak,
                                           ZapisTexts::Wyczyszczone{true, false, false})
            << QStringLiteral("Dokument 3/2024 nie jest już rozliczany: na liście dokumentów do rozliczenia wybrano "
                              "\"(brak)\". Kwotę wpisaną z tego dokumentu (a potem niezmienioną) wyczyszczono. "
                              "Wybierz dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
        // {false, false, false}: nothing was cleared, so the sentence about clearing is left out.
        QTest::newRow("editor: nothing of the document left")
            << ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::Rejestr,
                                           ZapisTexts::Wyczyszczone{false, false, false})
            << QStringLiteral("Dokument 3/2024 nie jest już rozliczany: zmieniono rejestr rozliczanego dokumentu. "
                              "Wybierz dokument do rozliczenia albo wpisz dane dokumentu kasowego.");
        // The first argument is the cash document's number, the second the document it no longer
        // settles.
        QTest::newRow("save: a correction's link goes")
            << ZapisTexts::settledReleased(QStringLiteral("22/12/2026"), QStringLiteral("2/12/2026"))
            << QStringLiteral("Po zapisaniu dokument kasowy nr 22/12/2026 nie będzie już rozliczał dokumentu "
                              "2/12/2026: kwota zapłacona tego dokumentu wróci do stanu bez tego dokumentu kasowego.");
        QTest::newRow("save: choose an operation")
            << ZapisTexts::chooseOperation()
            << QStringLiteral("Nie wybrano operacji dokumentu kasowego. Wybierz operację z listy \"Operacja\" i "
                              "spróbuj ponownie.");
        QTest::newRow("save: no number from the numbering")
            << ZapisTexts::noNumberFromNumbering(QStringLiteral("Powód."))
            << QStringLiteral("Dokument nie ma numeru (\"?\"), więc nie może zostać zapisany. Powód.");
        QTest::newRow("report: no number from the numbering")
            << RaportTexts::noNumberFromNumbering(QStringLiteral("Powód."))
            << QStringLiteral("Raport nie ma numeru (\"?\"), więc nie może zostać zapisany. Powód.");
        QTest::newRow("delete: closed month")
            << UsunTexts::closedMonth()
            << QStringLiteral("Dokument należy do zamkniętego miesiąca. Otwórz miesiąc (menu Narzędzia, polecenie "
                              "Zamknięcie miesiąca) i spróbuj ponownie.");
        // onlyLast names the register's last document; in deleteOfTheLastAfterALaterOneWasSaved
        // this is 3, not the 2 being deleted.
        QTest::newRow("delete: only the last")
            << UsunTexts::onlyLast(QStringLiteral("7"))
            << QStringLiteral("Usunięty może zostać tylko ostatni dokument (7). Możesz poprawić dokument z "
                              "niezamkniętego miesiąca. Chcesz poprawić dokument teraz?");
        QTest::newRow("delete: in a report")
            << UsunTexts::inReport(QStringLiteral("R/1"))
            << QStringLiteral("Dokument należy do raportu kasowego nr R/1. Usuń raport kasowy i spróbuj ponownie.");
        QTest::newRow("delete: confirm") << UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("3"))
                                         << QStringLiteral("Dokument: KP Nr 3 zostanie usunięty. Usunąć dokument?");
    }
    void textsAsWritten()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void nothingChanged()
    {
        Kasa k;
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100");
        // zmieniony false means the editor changed nothing: the save must end with BezZmian, and
        // no question is queued for it.
        doc.zmieniony = false;
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::BezZmian);
        QCOMPARE(k.rows(), QStringList());
    }

    void correctionOfAmount()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(6), "10", "70"));

        // Cancel to the recalculation question leaves everything as it was.
        const QString before = k.snapshot();
        // popraw loads stored document 1 for correction; it is not the last, so two questions
        // come, confirmChange and then recalculate.
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        Kasa::setAmount(doc, amount("70"));
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
        m_q.expect(ZapisTexts::recalculate(), MsgAnswer::Cancel);
        ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        // Cancel is a refusal with an empty message: nothing is to be shown, and the snapshot is
        // unchanged.
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, QString());
        QCOMPARE(k.snapshot(), before);
        // No to "Zapisać zmiany?" as well.
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::No);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Odmowa);
        QCOMPARE(k.snapshot(), before);

        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
        m_q.expect(ZapisTexts::recalculate(), MsgAnswer::Yes);
        w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Zapisano);
        QCOMPARE(w.opcja, QStringLiteral("Popraw"));
        // The chain is recalculated from document 1: 0 + 70 = 70, 70 - 30 = 40, 40 + 10 = 50.
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +70 =70 []"),
                                        QStringLiteral("2 2024-03-05 KW 70 -30 =40 []"),
                                        QStringLiteral("3 2024-03-06 KP 40 +10 =50 []")}));
        // The last question asked, recalculate, is checked for its buttons, default button and
        // icon.
        const QList<MessageRequest> asked = {m_q.asked.last().request};
        QCOMPARE(asked.last().buttons, MsgButtons::YesNoCancel);
        QCOMPARE(asked.last().defaultButton, 3);
        QCOMPARE(asked.last().icon, MsgIcon::Question);

        // The register's last document: only the first question.
        doc = k.popraw(QStringLiteral("3"));
        // Document 3 is the last, so only confirmChange is expected and no recalculate; 40 + 15 =
        // 55.
        Kasa::setAmount(doc, amount("15"));
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("3")), MsgAnswer::Yes);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Zapisano);
        QCOMPARE(k.rows().last(), QStringLiteral("3 2024-03-06 KP 40 +15 =55 []"));
    }

    void correctionOfDate()
    {
        Kasa k;
        // 500 is the opening balance typed for the register's first document; the next two carry
        // on from it (600, 570).
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "500"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "600"));
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(6), "10", "570"));
        // The first document moves to April, behind the others: the register
        // keeps its opening balance of 500 and the chain follows the new order.
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        // d(2, 4) is 2 April, after the other two documents, which now come first.
        doc.data = d(2, 4);
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Zapisano);
        // The register keeps its opening 500: 500 - 30 = 470, 470 + 10 = 480, 480 + 100 = 580.
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("2 2024-03-05 KW 500 -30 =470 []"),
                                        QStringLiteral("3 2024-03-06 KP 470 +10 =480 []"),
                                        QStringLiteral("1 2024-04-02 KP 480 +100 =580 []")}));
        // And back within March: the walk starts before the place it left.
        doc = k.popraw(QStringLiteral("1"));
        doc.data = d(4);
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Zapisano);
        // Back on the 4th the order and the first balances return: 500 + 100 = 600, 600 - 30 =
        // 570, 570 + 10 = 580.
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 500 +100 =600 []"),
                                        QStringLiteral("2 2024-03-05 KW 600 -30 =570 []"),
                                        QStringLiteral("3 2024-03-06 KP 570 +10 =580 []")}));
    }

    void correctionOfSettledDocument()
    {
        Kasa k;
        // Two invoices in register 1, worth 300 and 200; their Zaplacono starts Null.
        k.db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, WartBrutto) VALUES (1, 'FV 1/2024', ?), "
                                     "(1, 'FV 2/2024', ?)"),
                      {QVariant::fromValue(amount("300")), QVariant::fromValue(amount("200"))});
        // Lists each invoice as number, amount paid and payment time, so the effect of the cash
        // document on both invoices can be compared at once.
        auto paid = [&] {
            QStringList out;
            Statement st(*k.db, QStringLiteral("SELECT Numer, Zaplacono, datazap FROM fadok ORDER BY Numer"));
            while (st.step())
                out << st.value(0).toString() + QLatin1Char(' ') + moneyText(st.value(1)) + QLatin1Char(' ')
                           + st.value(2).toString();
            return out;
        };
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "120");
        // Settlement kind SPR, register 1 and invoice number make the receipt settle FV 1/2024.
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = 1;
        doc.ZNumer = QStringLiteral("FV 1/2024");
        saved(k, doc);
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KP 0 +120 =120 [] SPR:FV 1/2024")});
        // FV 1/2024 has 120 paid and a payment time; FV 2/2024 is untouched, its amount Null and
        // its time empty.
        QCOMPARE(paid(),
                 (QStringList{QStringLiteral("FV 1/2024 120 2024-03-10 00:00:00"), QStringLiteral("FV 2/2024 Null ")}));

        // The correction pays the other invoice: both are marked anew, and
        // the user hears of the first one's payment going back.
        doc = k.popraw(QStringLiteral("1"));
        doc.ZNumer = QStringLiteral("FV 2/2024");
        // The release notice and the confirmation come as one question, joined by a blank line,
        // with the notice first.
        m_q.expect(ZapisTexts::settledReleased(QStringLiteral("1"), QStringLiteral("FV 1/2024"))
                       + QStringLiteral("\n\n") + ZapisTexts::confirmChange(QStringLiteral("1")),
                   MsgAnswer::Yes);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Zapisano);
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KP 0 +120 =120 [] SPR:FV 2/2024")});
        // FV 1/2024 goes back to 0, not Null, and keeps its payment time; FV 2/2024 now has the
        // 120.
        QCOMPARE(paid(), (QStringList{QStringLiteral("FV 1/2024 0 2024-03-10 00:00:00"),
                                      QStringLiteral("FV 2/2024 120 2024-03-10 00:00:00")}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kase");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // Icons are kept as ints in the table and compared as int(w.icon) in refusals.
        const int info = int(MsgIcon::Information), warn = int(MsgIcon::Exclamation);
        QTest::newRow("closed month") << "closed" << ZapisTexts::closedMonth() << warn;
        QTest::newRow("closed month, correction")
            << "closedCorrection" << ZapisTexts::correctionClosed(QStringLiteral("1")) << warn;
        QTest::newRow("report lock") << "reportLock" << ZapisTexts::reportLock(QStringLiteral("1/2024")) << info;
        QTest::newRow("earlier date") << "earlier" << ZapisTexts::earlierDate(d(10)) << info;
        QTest::newRow("duplicate number") << "duplicate" << ZapisTexts::duplicateNumber(QStringLiteral("1")) << warn;
        QTest::newRow("duplicate by renaming") << "rename" << ZapisTexts::duplicateNumber(QStringLiteral("1")) << warn;
        QTest::newRow("correction lock") << "notLast" << ZapisTexts::notLast(QStringLiteral("1")) << warn;
        QTest::newRow("empty amount") << "noAmount" << ZapisTexts::noAmount() << info;
        QTest::newRow("empty number") << "noNumber" << ZapisTexts::noNumber() << info;
        QTest::newRow("empty date") << "noDate" << ZapisTexts::noDate() << info;
        // The document number is this text as typed, and badNumber repeats it in its message.
        QTest::newRow("numbering failure")
            << "badNumber" << ZapisTexts::badNumber(QStringLiteral("? - Błędna data")) << warn;
        // 2 January 2025 lies outside the periods the fixture defines, so this message comes from
        // the period check.
        QTest::newRow("outside periods") << "period"
                                         << QStringLiteral("Data dokumentu nie należy do zdefiniowanych okresów "
                                                           "obliczeniowych bazy. Zmień datę lub zdefiniuj okres "
                                                           "obliczeniowy dla podanej daty. Definicja okresów "
                                                           "obliczeniowych - patrz: menu Słownik polecenie Okresy "
                                                           "obliczeniowe.")
                                         << warn;
        QTest::newRow("unreported documents") << "unreported" << ZapisTexts::unreported() << warn;
        QTest::newRow("required field") << "required"
                                        << QStringLiteral("Pole [RODZAJ DOKUMENTU] nie może być puste. Wprowadź "
                                                          "dane i spróbuj ponownie.")
                                        << info;
    }
    void refusals()
    {
        QFETCH(QString, kase);
        QFETCH(QString, message);
        QFETCH(int, icon);
        // duplicate and rename need numbers the user may edit, so the Kasa is built with that
        // flag.
        const bool numEdycja = kase == QLatin1String("duplicate") || kase == QLatin1String("rename");
        // The three flags are set by case: unreported turns on the first (automatic daily reports,
        // as in automaticDailyReports), duplicate and rename the second, notLast the third.
        Kasa k(kase == QLatin1String("unreported"), numEdycja, kase == QLatin1String("notLast"));
        // Two saved receipts, on the 4th and the 10th; the new payment is dated the 12th with
        // opening 110 = 100 + 10.
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("2"), d(10), "10", "100"));
        DokumentKasowy doc = k.nowy(QStringLiteral("KW"), QStringLiteral("3"), d(12), "5", "110");
        if (kase == QLatin1String("closed")) {
            // Every stored row is closed, and the new document is in March too.
            k.db->execute(QStringLiteral("UPDATE kadok SET wskzam = 1"));
        } else if (kase == QLatin1String("closedCorrection")) {
            // Only the stored row knows its month is closed; the new date is in April.
            k.db->execute(QStringLiteral("UPDATE kadok SET wskzam = 1 WHERE Numer = '1'"));
            doc = k.popraw(QStringLiteral("1"));
            // d(1, 4) is 1 April, so only the stored row's closed mark can refuse this correction.
            doc.data = d(1, 4);
        } else if (kase == QLatin1String("reportLock")) {
            k.db->execute(QStringLiteral("UPDATE kadok SET Numrap = '1/2024' WHERE Numer = '1'"));
            doc = k.popraw(QStringLiteral("1"));
        } else if (kase == QLatin1String("earlier")) {
            // The 9th is before the last document's 10th, so earlierDate names the 10th.
            doc.data = d(9);
        } else if (kase == QLatin1String("duplicate")) {
            // Number 1 is taken by the first receipt.
            doc.Numer = QStringLiteral("1");
            doc.numerEdytowalny = true;
        } else if (kase == QLatin1String("rename")) {
            // Renaming document 2 to 1 meets the same duplicate check as a new document would.
            doc = k.popraw(QStringLiteral("2"));
            doc.Numer = QStringLiteral("1");
        } else if (kase == QLatin1String("notLast")) {
            doc = k.popraw(QStringLiteral("1"));
            // Correcting document 1 while document 2 follows it, with the Kasa built to refuse
            // that.
            Kasa::setAmount(doc, amount("1"));
        } else if (kase == QLatin1String("noAmount")) {
            // Kwota is reset to empty, not set to zero.
            doc.Kwota.reset();
        } else if (kase == QLatin1String("noNumber")) {
            doc.Numer.clear();
        } else if (kase == QLatin1String("noDate")) {
            doc.data = QDate();
        } else if (kase == QLatin1String("badNumber")) {
            doc.Numer = QStringLiteral("? - Błędna data");
        } else if (kase == QLatin1String("period")) {
            doc.data = QDate(2025, 1, 2);
        } else if (kase == QLatin1String("unreported")) {
            // The first two went to reports; a document without one blocks the register.
            k.db->execute(QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE Numer = '2'"));
        } else if (kase == QLatin1String("required")) {
            // An empty document kind is refused with the required-field message naming [RODZAJ
            // DOKUMENTU].
            doc.Inddok = QString();
        }
        // Each refusal must leave the data as it was and no transaction open.
        const QString before = k.snapshot();
        const ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, message);
        QCOMPARE(int(w.icon), icon);
        QCOMPARE(k.snapshot(), before);
        QVERIFY(!k.db->inTransaction());
    }

    void numberTakenByAnotherStation()
    {
        // The unique key backs the check: a row that appears between the
        // check and the write is refused the same way.
        Kasa k(false, true);
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        // The trigger inserts a row numbered 7 just before the save's own insert, after any check
        // the save made first, so only the unique key can stop the save's row, and that must still
        // read as duplicateNumber.
        k.db->executeScript(QStringLiteral("CREATE TRIGGER race BEFORE INSERT ON kadok WHEN new.Numer = '7' BEGIN "
                                           "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) "
                                           "VALUES (new.indrka, '7', new.data, 3, 2024, 'KP', 1); END"));
        k.db->executeScript(QStringLiteral("BEGIN; SELECT 1; COMMIT;"));
        // The opening 100 matches document 1's closing balance.
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("7"), d(5), "1", "100");
        doc.numerEdytowalny = true;
        const QString before = k.snapshot();
        const ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::duplicateNumber(QStringLiteral("7")));
        QCOMPARE(k.snapshot(), before);
    }

    void failureChangesNothing()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "10", "100"));
        // A later document cannot take its balances: the whole save goes back.
        k.db->executeScript(QStringLiteral("CREATE TRIGGER broken BEFORE UPDATE ON kadok WHEN old.Numer = '2' "
                                           "BEGIN SELECT RAISE(ABORT, 'zablokowany'); END"));
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        Kasa::setAmount(doc, amount("50"));
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
        m_q.expect(ZapisTexts::recalculate(), MsgAnswer::Yes);
        const QString before = k.snapshot();
        // The abort comes out as an Error thrown from the save; the snapshot and the lack of an
        // open transaction show the part already written was rolled back.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }));
        QCOMPARE(k.snapshot(), before);
        QVERIFY(!k.db->inTransaction());
    }

    void missingOperation()
    {
        Kasa k;
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100");
        // No operation chosen, while the dictionary still holds a KP operation.
        doc.Indopk = QVariant();
        // The dictionary has an operation of the kind: the user is to choose it.
        ZapisWynik chosen = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(chosen.status, ZapisStatus::Odmowa);
        QCOMPARE(chosen.message, ZapisTexts::chooseOperation());
        // The refusal points the editor at the operation field and does not ask to open the
        // operations.
        QCOMPARE(chosen.focus, ZapisPole::Operacja);
        QVERIFY(!chosen.otworzOperacje);
        QCOMPARE(k.rows(), QStringList());
        // None of the kind (only a payment's): the question to define them.
        k.db->execute(QStringLiteral("DELETE FROM swopk WHERE rodzaj = 'KP'"));
        m_q.expect(ZapisTexts::noOperation(), MsgAnswer::Yes);
        ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        // Yes comes back as otworzOperacje, for the caller to open the operations; the save itself
        // still refuses.
        QVERIFY(w.otworzOperacje);
        QCOMPARE(m_q.asked.last().request.defaultButton, 2);
        // No: nothing is opened, nothing saved.
        m_q.expect(ZapisTexts::noOperation(), MsgAnswer::No);
        w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QVERIFY(!w.otworzOperacje);
        QCOMPARE(k.rows(), QStringList());
    }

    void twoProcesses()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "1000", "0"));
        // Documents saved by each of the two stations.
        const int each = 200;
        // Two other stations, one paying in and one paying out, each saving
        // its documents one after the other through the program's save with
        // the opening balance the editor showed (stale: the save carries the
        // real one).
        std::vector<std::unique_ptr<lumotest::OtherStation>> stations;
        // Station A pays in 2 per document and station B pays out 1, both dated the 4th, with the
        // tag as their note.
        for (const auto &[kind, kwota, tag] : {std::tuple{"KP", "2", "A"}, std::tuple{"KW", "1", "B"}}) {
            lumotest::StationSave save;
            save.kind = QString::fromLatin1(kind);
            save.amount = QString::fromLatin1(kwota);
            save.date = d(4);
            save.note = QString::fromLatin1(tag);
            stations.push_back(std::make_unique<lumotest::OtherStation>(k.path, save, each));
            QVERIFY2(stations.back()->started(), qPrintable(stations.back()->output()));
        }
        for (const auto &station : stations) {
            // Each station must end, with all of its saves through and none refused.
            const lumotest::StationReport r = station->stop();
            QVERIFY2(r.ended && r.saved == each && r.refused == 0, qPrintable(r.output));
        }
        // Every document once, numbers unique and whole, the chain unbroken.
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok")).toInt(), 2 * each + 1);
        // 400 distinct non-empty notes: every station save left its own row.
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(DISTINCT Uwagi) FROM kadok WHERE Uwagi <> ''")).toInt(),
                 2 * each);
        // 401 distinct numbers, the largest being 401 and the first document being 1, leave
        // neither duplicates nor gaps.
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(DISTINCT CAST(Numer AS INTEGER)) FROM kadok")).toInt(),
                 2 * each + 1);
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT max(CAST(Numer AS INTEGER)) FROM kadok")).toInt(), 2 * each + 1);
        Statement st(*k.db, QStringLiteral("SELECT Numer, SaldoPocz, Ma, Wn, SaldoKonc FROM kadok "
                                           "ORDER BY CAST(Numer AS INTEGER)"));
        // Walks the rows by number: each opening must equal the previous closing, and each closing
        // must be opening + Ma - Wn.
        Currency carry;
        bool first = true;
        while (st.step()) {
            const Currency open = Currency::fromRaw(st.value(1).toLongLong());
            if (!first)
                QCOMPARE(open, carry);
            first = false;
            carry = open + Currency::fromRaw(st.value(2).toLongLong()) - Currency::fromRaw(st.value(3).toLongLong());
            QCOMPARE(Currency::fromRaw(st.value(4).toLongLong()), carry);
        }
        // 1000 + 200 * 2 - 200 * 1 = 1200.
        QCOMPARE(carry, amount("1200"));
    }

    // An error of the numbering met under the write lock is not shown there:
    // the cash document's save and the cash report's save go on with the
    // numbering's failure result (here: no number, so they refuse) and hand
    // the error over with their outcome, for the editor to report once the
    // lock is gone.
    void numberingErrorsComeWithTheOutcome()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        // breakNumbering makes the numbering fail; the error arrives labelled
        // NumerSzablonOdczyt:swrka and mentions NumSzablon, as checked below.
        k.breakNumbering();
        const QString before = k.snapshot();
        QStringList reported;
        // Records every label reported while both saves run; the previous reporter is put back
        // before the checks, so a failed check does not leave this one installed.
        const ErrorReporterFn previous =
            setErrorReporter([&](const QString &label, const AppError &) { reported << label; });
        const ZapisWynik w =
            ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"), env());
        RaportKasowy r;
        r.indrka = k.reg;
        r.Numer = QStringLiteral("1");
        r.data = d(5);
        // The report's number is marked locked, as the user typed it.
        r.numerZablokowany = true;
        const RaportWynik rw = ZapiszRaport(*k.db, r, RaportOtoczenie{}, Answers());
        setErrorReporter(previous);
        // Nothing was reported during the saves: the error came only with their results.
        QCOMPARE(reported, QStringList());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, QStringLiteral("\"?\" nie jest numerem dokumentu: nie można nadać numeru. Sprawdź datę "
                                           "dokumentu i sposób numeracji w parametrach rejestru, a potem spróbuj "
                                           "ponownie."));
        // The document's save hands over exactly one error, which the editor is to report after
        // the lock is gone.
        QCOMPARE(w.errors.size(), 1);
        QCOMPARE(w.errors[0].label, QStringLiteral("NumerSzablonOdczyt:swrka"));
        QVERIFY2(w.errors[0].error.description.contains(QLatin1String("NumSzablon")),
                 qPrintable(w.errors[0].error.description));
        QVERIFY(!rw.zapisano);
        // The report refuses with badNumber for "?", the number the failed numbering gave, and
        // carries the same error.
        QCOMPARE(rw.message, RaportTexts::badNumber(QStringLiteral("?")));
        QCOMPARE(rw.errors.size(), 1);
        QCOMPARE(rw.errors[0].label, QStringLiteral("NumerSzablonOdczyt:swrka"));
        QCOMPARE(k.snapshot(), before);
    }

    // "?" is what "Nowy" proposed when the register's next number would
    // outgrow the number column. The document's and the report's save then
    // repeat that reason and what to do (a register with a shorter numbering
    // form), and write nothing.
    void aQuestionMarkRepeatsTheNumberingsReason()
    {
        Kasa k;
        // A numbering form for which NumeracjaTexts::numerZaDlugi gives the reason below for
        // number 10000.
        const QString templ = QStringLiteral("Numer/Rok[4]/Rok[4]/WWWWW");
        k.db->execute(QStringLiteral("UPDATE swrka SET NumSzablon = ?"), {templ});
        // Document 9999 of the register, numbered by the same form, so the next document would be
        // 10000.
        k.db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                     "SaldoPocz, Ma, SaldoKonc, Indoso, wskzam) VALUES (?, ?, ?, 3, 2024, 'KP', 1, "
                                     "'Jan Nowak', 0, 1000000, 1000000, 'AD', 0)"),
                      {k.reg, NumberUtworz(9999, d(4), templ), d(4)});
        // The register's reports have come as far: report 9999 of the year.
        k.db->execute(QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, "
                                     "SaldoPocz, SumaMa, SaldoKonc) VALUES (?, ?, ?, 3, 2024, '', '', 0, 0, 0)"),
                      {k.reg, NumberUtworz(9999, d(1), templ), d(1)});
        // The number that would not fit; its reason is the text both saves must repeat.
        const QString next = NumberUtworz(10000, d(5), templ);
        const QString reason = NumeracjaTexts::numerZaDlugi(next);
        const QString before = k.snapshot();
        const ZapisWynik w =
            ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KP"), QStringLiteral("?"), d(5), "30", "100"), env());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::noNumberFromNumbering(reason));
        // The repeated reason includes the hint about a shorter number form.
        QVERIFY(w.message.contains(QStringLiteral("krótszą postacią numeru")));
        QCOMPARE(w.focus, ZapisPole::Numer);
        RaportKasowy r;
        r.indrka = k.reg;
        r.Numer = QStringLiteral("?");
        r.data = d(5);
        // The report is refused the same way whether its number is locked or not.
        for (const bool locked : {true, false}) {
            r.numerZablokowany = locked;
            const RaportWynik rw = ZapiszRaport(*k.db, r, RaportOtoczenie{}, Answers());
            QVERIFY(!rw.zapisano);
            QCOMPARE(rw.message, RaportTexts::noNumberFromNumbering(reason));
        }
        QCOMPARE(k.snapshot(), before);
    }

    // A settlement kind without its register or its document is refused in
    // words naming the field (never an error of the program), and writes
    // nothing; an unknown register key likewise.
    void aSettlementKindNeedsItsDocument_data()
    {
        QTest::addColumn<QVariant>("rejestr");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // A settlement kind with no register at all.
        QTest::newRow("bez rejestru") << QVariant() << QString() << ZapisTexts::settledNoRegister()
                                      << int(ZapisPole::ZRejestr);
        // A register given as text counts as no register, even with a document number.
        QTest::newRow("rejestr tekstem") << QVariant(QStringLiteral("x")) << QStringLiteral("3/2024")
                                         << ZapisTexts::settledNoRegister() << int(ZapisPole::ZRejestr);
        // A register but no document number is refused as a missing document.
        QTest::newRow("bez dokumentu") << QVariant(1) << QString() << ZapisTexts::settledNoDocument()
                                       << int(ZapisPole::ZNumer);
    }
    void aSettlementKindNeedsItsDocument()
    {
        QFETCH(QVariant, rejestr);
        QFETCH(QString, numer);
        QFETCH(QString, message);
        QFETCH(int, focus);
        Kasa k;
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100");
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = rejestr;
        doc.ZNumer = numer;
        const QString before = k.snapshot();
        const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, env());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, message);
        // The focus names the field to fix: the register or the document number.
        QCOMPARE(int(w.focus), focus);
        QCOMPARE(k.snapshot(), before);
    }

    // A receipt an older release stored with a settlement kind and register
    // but no document: its correction saves when that part stays as stored
    // (the link written back as it was), and is refused in words, the file
    // unchanged, when the user changed the kind or the register and left
    // the document unchosen.
    void anOlderLinkWithoutDocumentStaysAsStored_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QVariant>("rejestr");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("jak zapisano") << "SPR" << QVariant(1) << QString();
        QTest::newRow("inny rodzaj") << "ZAK" << QVariant(1) << ZapisTexts::settledNoDocument();
        QTest::newRow("inny rejestr") << "SPR" << QVariant(2) << ZapisTexts::settledNoDocument();
        QTest::newRow("bez rejestru") << "SPR" << QVariant() << ZapisTexts::settledNoRegister();
    }
    void anOlderLinkWithoutDocumentStaysAsStored()
    {
        QFETCH(QString, rodzaj);
        QFETCH(QVariant, rejestr);
        QFETCH(QString, message);
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100"));
        // Stored as a receipt from before: kind SPR and register 1 with no document number.
        k.db->execute(QStringLiteral("UPDATE kadok SET ZRodzaj = 'SPR', ZRejestr = 1, ZNumer = NULL"));
        // The row ends with "SPR:", the kind with an empty number.
        const QString stored = QStringLiteral("1 2024-03-04 KP 0 +100 =100 [] SPR:");
        QCOMPARE(k.rows(), QStringList{stored});
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        // A note is changed so the correction has something to save.
        doc.Uwagi = QStringLiteral("poprawka");
        doc.ZRodzaj = rodzaj;
        doc.ZRejestr = rejestr;
        const QString before = k.snapshot();
        // Only an unchanged kind and register save; the other rows must be refused with their
        // message.
        if (message.isEmpty()) {
            m_q.expect(ZapisTexts::confirmChange(QStringLiteral("1")), MsgAnswer::Yes);
            QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                     ZapisStatus::Zapisano);
            QCOMPARE(k.rows(), QStringList{stored});
            // The link is written back as it was, register 1 and ZNumer still Null, and the note
            // is saved.
            QCOMPARE(k.db->scalar(QStringLiteral("SELECT ZRejestr || '|' || ifnull(ZNumer, 'Null') || '|' || Uwagi "
                                                 "FROM kadok"))
                         .toString(),
                     QStringLiteral("1|Null|poprawka"));
            return;
        }
        // The refusal comes before any question, so no Answers are passed.
        const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, env());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, message);
        QCOMPARE(k.snapshot(), before);
    }

    // A receipt that would take the register's receipts past what a money
    // value holds is refused at the save: otherwise every later report over
    // them failed with "Przepełnienie" and they could never be reported.
    void amountsPastTheLimitAreRefused()
    {
        Kasa k;
        // A receipt of 500000000000000 followed by a payment of the same, leaving a balance of 0.
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "500000000000000", "0"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(4), "500000000000000", "500000000000000"));
        const QString before = k.snapshot();
        // The balance is 0, yet a second receipt of the same size is refused: the receipts alone
        // would add up to 1000000000000000.
        const ZapisWynik w = ZapiszDokumentKasowy(
            *k.db, k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(5), "500000000000000", "0"), env());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::tooLarge());
        QCOMPARE(w.focus, ZapisPole::Kwota);
        QCOMPARE(k.snapshot(), before);
        // What was saved can be reported.
        RaportKasowy r;
        r.indrka = k.reg;
        r.Numer = QStringLiteral("1");
        r.data = d(5);
        r.Numerdo = QStringLiteral("2");
        const RaportWynik rw = ZapiszRaport(*k.db, r, RaportOtoczenie{}, Answers());
        QVERIFY2(rw.zapisano, qPrintable(rw.message));
        // Report 1 covers documents 1 to 2: 0 + 500000000000000 - 500000000000000 = 0.
        QCOMPARE(k.reports(), QStringList{QStringLiteral("1 2024-03-05 0 +500000000000000 -500000000000000 =0 1-2")});
    }

    // Several stations on one file: a save or delete asks its rules before it
    // takes the write lock, and another station (a process of its own)
    // changes the answer while this one waits for the lock. The rule is asked
    // again under the lock and refuses with its own message.
    // A new document into a month another station closed meanwhile: refused,
    // so the month does not end half closed.
    void saveIntoAMonthClosedMeanwhile()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        const QStringList before = k.rows();
        // The other station runs kCloseMarch and waits until this station waits for the lock.
        lumotest::OtherStation other(k.path, QString::fromLatin1(kCloseMarch), lumotest::OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other);
        const ZapisWynik w =
            ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "10", "100"), env());
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(letGo.waited());
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::closedMonth());
        QCOMPARE(k.rows(), before);
        // No row is left open: document 1 was closed by the other station, and the refused
        // document was never written.
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE wskzam = 0")).toInt(), 0);
    }

    // A numbering that fails while a delete checks its rules is the delete's
    // error, thrown after the transaction went back; nothing is shown from
    // inside the procedure and the document stays.
    void deleteWithFailingNumberingThrows()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        // Records anything shown through the error reporter while the delete runs.
        lumotest::ErrorCapture shown;
        // The register's numbering template cannot be read.
        sqlite3_set_authorizer(
            k.db->handle(),
            [](void *, int action, const char *table, const char *column, const char *, const char *) {
                // SQLITE_DENY for a read of swrka.NumSzablon makes SQLite refuse to prepare any
                // statement that reads it, so the numbering fails.
                return action == SQLITE_READ && qstricmp(table, "swrka") == 0 && qstricmp(column, "NumSzablon") == 0
                           ? SQLITE_DENY
                           : SQLITE_OK;
            },
            nullptr);
        UsunOtoczenie e;
        e.userKey = QStringLiteral("AD");
        bool thrown = false;
        try {
            // Every question is answered Yes, so the delete goes on until the numbering fails.
            lumotest::QuestionScript::answering(
                [&](const Answers &a) {
                    return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("1"), e, a, RowImage::Unchecked());
                },
                [](const Question &) { return MsgAnswer::Yes; });
        } catch (const Error &) {
            thrown = true;
        }
        // The authorizer is removed before the checks, because rows() reads the database too.
        sqlite3_set_authorizer(k.db->handle(), nullptr, nullptr);
        QVERIFY(thrown);
        // The error must come only as the thrown Error, with nothing reported from inside the
        // procedure.
        QVERIFY2(shown.reports.isEmpty(), qPrintable(shown.labels().join(QLatin1Char(' '))));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []")}));
    }

    // The delete of "the last document" after another station saved a later
    // one: the Part's question about the last document comes instead, and no
    // hole is left in the numbers.
    void deleteOfTheLastAfterALaterOneWasSaved()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        // The other station adds document 3 after document 2 while this station waits for the
        // lock.
        lumotest::OtherStation other(k.path, laterDocument(), lumotest::OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other);
        QStringList asked;
        UsunOtoczenie e;
        e.userKey = QStringLiteral("AD");
        const UsunWynik w = lumotest::QuestionScript::answering(
            [&](const Answers &a) {
                return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("2"), e, a, RowImage::Unchecked());
            },
            [&](const Question &q) {
                asked << q.request.text;
                // No to the question about the last document, so the delete ends refused; Yes to
                // the confirmation.
                return q.request.text.startsWith(QStringLiteral("Usunięty może")) ? MsgAnswer::No : MsgAnswer::Yes;
            });
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(letGo.waited());
        QCOMPARE(w.status, UsunStatus::Odmowa);
        // The confirmation for KW 2 comes first; only under the lock is document 3 found, and
        // onlyLast names it.
        QCOMPARE(asked, (QStringList{UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2")),
                                     UsunTexts::onlyLast(QStringLiteral("3"))}));
        // Document 3 (70 + 5 = 75) stays after 2, and 2 was not deleted, so the numbers keep no
        // hole.
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []"),
                                        QStringLiteral("2 2024-03-05 KW 100 -30 =70 []"),
                                        QStringLiteral("3 2024-03-06 KP 70 +5 =75 []")}));
    }

    // The delete in a month another station closed meanwhile.
    void deleteInAMonthClosedMeanwhile()
    {
        Kasa k;
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        const QStringList before = k.rows();
        lumotest::OtherStation other(k.path, QString::fromLatin1(kCloseMarch), lumotest::OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other);
        QStringList asked;
        // No user key is set; the refusal comes before it would be used.
        UsunOtoczenie e;
        const UsunWynik w = lumotest::QuestionScript::answering(
            [&](const Answers &a) {
                return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("2"), e, a, RowImage::Unchecked());
            },
            [&](const Question &q) {
                asked << q.request.text;
                return MsgAnswer::Yes;
            });
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(letGo.waited());
        QCOMPARE(w.status, UsunStatus::Odmowa);
        // Only the confirmation was asked; the closed month found under the lock refuses with
        // closedMonth.
        QCOMPARE(asked, QStringList{UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2"))});
        QCOMPARE(w.message, UsunTexts::closedMonth());
        QCOMPARE(k.rows().size(), before.size());
    }
    void automaticDailyReports()
    {
        // true turns on automatic daily reports, so each save also writes or rewrites its day's
        // report.
        Kasa k(true);
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        // A report reads: number, date, opening, + receipts, - payments (Null when none), =
        // closing, and the first and last document numbers.
        QCOMPARE(k.reports(), QStringList{QStringLiteral("1 2024-03-04 0 +100 -Null =100 1-1")});
        ZapisWynik w = saved(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(4), "30", "100"));
        // The second document of the same day goes into report 1.
        QCOMPARE(w.raport, QStringLiteral("1"));
        saved(k, k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(5), "5", "70"));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 [1]"),
                                        QStringLiteral("2 2024-03-04 KW 100 -30 =70 [1]"),
                                        QStringLiteral("3 2024-03-05 KP 70 +5 =75 [2]")}));
        // Report 1: 0 + 100 - 30 = 70 over documents 1-2. Report 2: 70 + 5 = 75 over document 3.
        QCOMPARE(k.reports(), (QStringList{QStringLiteral("1 2024-03-04 0 +100 -30 =70 1-2"),
                                           QStringLiteral("2 2024-03-05 70 +5 -Null =75 3-3")}));
        // A correction of the last day's document rewrites its report.
        DokumentKasowy doc = k.popraw(QStringLiteral("3"));
        Kasa::setAmount(doc, amount("25"));
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("3")), MsgAnswer::Yes);
        QCOMPARE(m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); }).status,
                 ZapisStatus::Zapisano);
        // The corrected 25 gives 70 + 25 = 95 in report 2.
        QCOMPARE(k.reports().last(), QStringLiteral("2 2024-03-05 70 +25 -Null =95 3-3"));
        // A day before the last report is refused by the report's own rule,
        // before any question is asked or any row written.
        const QString before = k.snapshot();
        // Document 1 is dated the 4th, a day before the last report's day, so the report's rule
        // refuses it before confirmChange would be asked.
        doc = k.popraw(QStringLiteral("1"));
        Kasa::setAmount(doc, amount("90"));
        w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QVERIFY(w.message.startsWith(QStringLiteral("Ustawione jest automatyczne tworzenie dziennego raportu")));
        QCOMPARE(k.snapshot(), before);
    }

    // Under daily reports a save reads the day it goes to, not the register:
    // with 3,000 documents in the daily reports of January, the first save
    // of a day, the next save of that day and the delete of its last
    // document each take fewer engine steps than the register has documents.
    void dailyReportsReadTheirDayOnly()
    {
        Kasa k(true);
        constexpr int kEarlier = 3000;
        {
            // One transaction for the 3000 document rows and 30 reports.
            Transaction t(*k.db);
            Statement doc(*k.db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, "
                                                "Indopk, SaldoPocz, Ma, SaldoKonc, Numrap) VALUES (?, ?, ?, 1, 2024, "
                                                "'KP', 1, ?, 10000, ?, ?)"));
            Statement rap(*k.db, QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, "
                                                "Numerdo, dataod, datado, SaldoPocz, SumaMa, SaldoKonc) VALUES (?, "
                                                "?, ?, 1, 2024, ?, ?, ?, ?, ?, ?, ?)"));
            // Each January day gets 100 documents numbered (day - 1) * 100 + 1 to day * 100, each
            // a receipt of 1 (raw 10000); document n opens at n - 1 and closes at n, and Numrap is
            // the day.
            for (int day = 1; day <= 30; ++day) {
                const QDate date(2024, 1, day);
                const int first = (day - 1) * 100 + 1, last = day * 100;
                for (int n = first; n <= last; ++n) {
                    doc.reset();
                    doc.bindAll({k.reg, QString::number(n), date, qint64(n - 1) * 10000, qint64(n) * 10000, day});
                    doc.step();
                }
                rap.reset();
                // One report per day over its first and last document; for day 2 that is documents
                // 101 to 200, opening 100 and closing 200.
                rap.bindAll({k.reg, day, date, first, last, date, date, qint64(first - 1) * 10000, 100 * 10000,
                             qint64(last) * 10000});
                rap.step();
            }
            t.commit();
        }
        // 1 February opens a new day after the 30 January reports.
        const QDate day(2024, 2, 1);
        for (const char *number : {"3001", "3002"}) {
            lumotest::StatementSteps steps(*k.db);
            // Opening 3000 is the closing balance of document 3000.
            const ZapisWynik w = saved(k, k.nowy(QStringLiteral("KP"), QString::fromLatin1(number), day, "1", "3000"));
            QCOMPARE(w.raport, QStringLiteral("31"));
            // The most steps taken by any one statement during the save must stay below the 3000
            // documents; heaviest() names it when it does not.
            QVERIFY2(steps.most() < kEarlier, qPrintable(steps.heaviest()));
        }
        // Report 31: 3000 + 2 = 3002 over documents 3001 to 3002.
        QCOMPARE(k.reports().last(), QStringLiteral("31 2024-02-01 3000 +2 -Null =3002 3001-3002"));
        {
            lumotest::StatementSteps steps(*k.db);
            UsunOtoczenie e;
            e.userKey = QStringLiteral("AD");
            // Deleting 3002, the last document, with every question answered Yes.
            const UsunWynik w = lumotest::QuestionScript::yesToAll([&](const Answers &a) {
                return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("3002"), e, a, RowImage::Unchecked());
            });
            QCOMPARE(w.status, UsunStatus::Usunieto);
            QVERIFY2(steps.most() < kEarlier, qPrintable(steps.heaviest()));
        }
        // The day's report is rewritten without 3002: 3000 + 1 = 3001 over document 3001 alone.
        QCOMPARE(k.reports().last(), QStringLiteral("31 2024-02-01 3000 +1 -Null =3001 3001-3001"));
    }
};

// Registers the class with the project's test registry.
LUMO_TEST(TstCashdocs)

#include "tst_cashdocs.moc"
