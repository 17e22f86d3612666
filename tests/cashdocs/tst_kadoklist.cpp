// The cash document list: exactly the register's documents of the month with
// their columns and formats, the quick filters (typed text matched literally),
// documents whose dictionary rows are gone, and deleting a document: its
// questions and refusals word for word, and the balances of every later
// document right afterwards.
#include "common/cashdocsfixture.h"
#include "common/questionscript.h"
#include "common/hookguard.h"
#include "common/busystatements.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "engine/cashdocs/usundokument.h"
#include "controls/kvlcombo.h"
#include "controls/workingcontext.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/sumrow.h"
#include "engine/registers/numbering.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

ZapisWynik store(Kasa &k, const DokumentKasowy &doc)
{
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    return ZapiszDokumentKasowy(*k.db, doc, e);
}

// Stores a new document under automatic numbering and returns its number.
QString add(Kasa &k, const char *kind, const QDate &date, const char *kwota)
{
    const QString numer =
        NumerNastepny(*k.db, QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"), k.reg, date);
    // The number comes from the register's numbering settings. With monthly numbering and the
    // "Numer/Miesiąc" template it yields "1/01", "2/01", then "1/02", as
    // deleteLastOfMonthWithLaterMonths shows. The function returns the number the save reports. A
    // failed save only logs a warning, so the caller still gets whatever number the result holds.
    const ZapisWynik w = store(k, k.nowy(QString::fromLatin1(kind), numer, date, kwota, nullptr));
    if (w.status != ZapisStatus::Zapisano)
        qWarning() << "not stored:" << w.message;
    return w.numer;
}

// The shown texts of every row of the list.
QStringList shown(karKADOK &w)
{
    // Collects the text of every cell, one string per row with cells joined by '|'. A whole
    // listing can then be compared as one list, newest row first. Multi-line cells keep their
    // "\r\n" inside the string.
    QStringList out;
    ListModel *m = w.DataSource();
    // Fetches all rows first, so rowCount covers every row and not only a first batch.
    m->fetchAll();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->cellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Each test gets a fresh scripted desktop, a working context it sets by hand, and a collector for
// reported errors. All three are installed in init and taken down in cleanup.
class TstKadokList : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    // The tests assign {register, month, year} here before building a list. The list picks up
    // later changes when MonthChange or RejestrChange is called, as the first test shows. Month
    // and year 0 list every month of the register.
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    // Every error reported while a test runs lands here as "label description". Most tests end by
    // checking that it is empty.
    QStringList m_errors;
    // Kept so that cleanup can put the previous reporter back.
    ErrorReporterFn m_oldReporter;

private slots:
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_ctx = FixedWorkingContext();
        // Points the working-context hook at m_ctx, so assigning m_ctx in a test changes what the
        // list sees. The guard is held until cleanup resets it.
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
        m_errors.clear();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        // Any dokKADOK window a test leaves open, such as a correction editor opened from the
        // list, is deleted here. This happens before the reporter, the context and the desktop are
        // taken down.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w))
                delete w;
        setErrorReporter(m_oldReporter);
        m_context.reset();
        m_desktop.reset();
    }

    // ---- the list -----------------------------------------------------------

    void registerAndMonthWithColumnsAndFormats()
    {
        Kasa k;
        // A second register with its own currency, used to show that the list keeps to the current
        // register.
        k.db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumSzablon) "
                                     "VALUES ('Kasa walutowa', 'S', 'EUR', 1, 'Numer')"));
        const qint64 other = k.db->lastInsertId();
        k.db->execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        // The February document is left out of the March list, but its amount of 5 becomes the
        // opening balance of March's first document.
        add(k, "KP", d(20, 2), "5");     // 1: February
        add(k, "KP", d(4, 3), "1234.5"); // 2
        add(k, "KW", d(5, 3), "30");     // 3
        // Document 2 gets payment form 1, contractor number 7, a remark and 'A1'. These show up
        // under "Forma płatności", "Nr kontrahenta", "Uwagi" and "Wyróżnik" in the expected row.
        k.db->execute(QStringLiteral("UPDATE kadok SET Indfpl = 1, indkon = 7, Uwagi = 'pilne', indoso = 'AD', "
                                     "indwks = 'A1' WHERE Numer = '2'"));
        // A document of the other register in the same month is not listed.
        DokumentKasowy obcy = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(6, 3), "99", nullptr);
        obcy.indrka = other;
        QCOMPARE(store(k, obcy).status, ZapisStatus::Zapisano);

        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        QCOMPARE(w.objectName(), QStringLiteral("karKADOK"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Dokumenty kasowe"));
        QCOMPARE(w.property("Tag").toString(), QStringLiteral("kartoteka"));
        QStringList captions;
        for (int c = 0; c < w.DataSource()->columnCount(); ++c)
            captions << w.DataSource()->caption(c);
        QCOMPARE(captions,
                 (QStringList{"Rejestr", "Dokument", "Operacja", "Numer", "Data", "Nr raportu", "Nr kontrahenta",
                              "Nazwa kontrahenta", "Saldo początkowe", "Wpłata", "Wypłata", "Saldo końcowe", "Waluta",
                              "Forma płatności", "Dotyczy", "Uwagi", "Wyróżnik", "Zamknięty", "Wprowadził"}));
        // Balances trace as follows. Document 2 opens at 5,00, takes in 1 234,50 and closes at 1
        // 239,50. Document 3 opens at that and pays out 30,00, closing at 1 209,50. Thousands are
        // grouped with a space and decimals follow a comma.
        const QString r = QString::number(k.reg);
        // Newest first; amounts "# ##0,00", dates dd.MM.yyyy.
        QCOMPARE(
            shown(w),
            (QStringList{r
                             + "|KW|Wypłata|3|05.03.2024|||Jan Nowak\r\n00-001 Warszawa|1 239,50||30,00|1 209,50|PLN||"
                               "Zaliczka|||Nie|AD",
                         r
                             + "|KP|Wpłata|2|04.03.2024||7|Jan Nowak\r\n00-001 Warszawa|5,00|1 234,50||1 239,50|PLN|"
                               "Gotówka|Zaliczka|pilne|A1|Nie|AD"}));
        QCOMPARE(w.FiltrOpis(), QStringLiteral("Okres obliczeniowy = 3.2024; "));

        // The sum row: the count under "Numer", the sums under the amounts.
        w.KarSumuj(true);
        QVERIFY(w.sumShown());
        // Column 3 ("Numer") counts the two March rows. Columns 9 and 10 sum payments in and out,
        // and the February 5,00 is not included.
        QCOMPARE(w.sumRow()->cellText(3), QStringLiteral("2"));
        QCOMPARE(w.sumRow()->cellText(9), QStringLiteral("1 234,50"));
        QCOMPARE(w.sumRow()->cellText(10), QStringLiteral("30,00"));

        // The month broadcast: February alone.
        m_ctx = {k.reg, 2, 2024};
        // After the month broadcast, both the list and the sum row are recomputed: one February
        // document, count 1.
        w.MonthChange();
        QCOMPARE(w.DataSource()->rowCount(), 1);
        QCOMPARE(w.DataSource()->cellText(0, 3), QStringLiteral("1"));
        QCOMPARE(w.sumRow()->cellText(3), QStringLiteral("1"));
        // The register broadcast: the other register's document.
        m_ctx = {other, 3, 2024};
        w.RejestrChange();
        QCOMPARE(w.DataSource()->rowCount(), 1);
        // Column 12 ("Waluta") shows the other register's currency.
        QCOMPARE(w.DataSource()->cellText(0, 12), QStringLiteral("EUR"));
        // No register: nothing listed.
        m_ctx = {0, 3, 2024};
        // Register 0 matches no document, so the list is empty rather than showing every register.
        w.RejestrChange();
        QCOMPARE(w.DataSource()->rowCount(), 0);
        LUMO_VERIFY_NOTHING_BUSY(k.db.get());
        QVERIFY(m_errors.isEmpty());
    }

    // A document whose operation or payment form no longer exists in its dictionary still gets a
    // row, with that cell left empty.
    void missingDictionaryRowsStillListed()
    {
        Kasa k;
        add(k, "KP", d(4, 3), "10");
        add(k, "KW", d(5, 3), "3");
        // Payment form 1 exists; the operation of "2" and the form of "1" are gone.
        k.db->execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        // Form 5 does not exist in swfpl, so document "1" points at nothing.
        k.db->execute(QStringLiteral("UPDATE kadok SET Indfpl = 5 WHERE Numer = '1'"));
        k.db->execute(QStringLiteral("DELETE FROM swopk WHERE Indopk = 2"));
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        QCOMPARE(w.DataSource()->rowCount(), 2);
        // Row 0 is document "2", because the list is newest first.
        QCOMPARE(w.DataSource()->cellText(0, 2), QString());  // "2": no operation
        QCOMPARE(w.DataSource()->cellText(1, 13), QString()); // "1": no payment form
    }

    // Opening the list gives a payment form to any document whose form is missing or unknown, and
    // form 1 ends up named "Gotówka". Document 1 (form 9) and document 3 (NULL) become 1, while
    // document 2 keeps its existing form 2.
    void paymentFormRepair()
    {
        Kasa k;
        add(k, "KP", d(4, 3), "10");
        add(k, "KP", d(5, 3), "10");
        add(k, "KP", d(6, 3), "10");
        k.db->execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (2, 'Przelew')"));
        k.db->execute(QStringLiteral("UPDATE kadok SET Indfpl = 9 WHERE Numer = '1'"));
        k.db->execute(QStringLiteral("UPDATE kadok SET Indfpl = 2 WHERE Numer = '2'"));
        // The documents are repaired a stretch of 20,000 rows at a time: with
        // 20,000 more in February, one far past them (sparse rowids), without
        // a payment form, is reached too.
        k.db->execute(QStringLiteral("UPDATE kadok SET Indfpl = NULL, rowid = 250001 WHERE Numer = '3'"));
        // Generates 20,000 February rows numbered "L1" to "L20000" with no Indfpl, which leaves it
        // NULL. They are not in the March list but are still repaired, as the final count checks.
        k.db->execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, Numrap) "
                           "SELECT ?, 'L' || i, '2024-02-01', 2, 2024, 'KP', 1, 100, '' FROM n"),
            {k.reg});
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT nazwa FROM swfpl WHERE Indfpl = 1")).toString(),
                 QStringLiteral("Gotówka"));
        // Only the three March documents are listed. Newest first, that is 3, 2, 1, which gives
        // the form names Gotówka, Przelew, Gotówka.
        QCOMPARE(shown(w).size(), 3);
        QCOMPARE(w.DataSource()->cellText(0, 13), QStringLiteral("Gotówka"));
        QCOMPARE(w.DataSource()->cellText(1, 13), QStringLiteral("Przelew"));
        QCOMPARE(w.DataSource()->cellText(2, 13), QStringLiteral("Gotówka"));
        // The "L" rows are left out so that only the three numbered documents are compared.
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT group_concat(Numer || '=' || Indfpl, ' ') FROM (SELECT Numer, "
                                             "Indfpl FROM kadok WHERE substr(Numer, 1, 1) <> 'L' ORDER BY Numer)"))
                     .toString(),
                 QStringLiteral("1=1 2=2 3=1"));
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE Indfpl IS NULL")).toLongLong(), 0);
    }

    // Each row gives the texts typed into the contractor and title boxes, an optional document
    // kind, the expected document numbers (newest first), and the expected filter description.
    void quickFilters_data()
    {
        QTest::addColumn<QString>("nazkon");
        QTest::addColumn<QString>("dotyczy");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("opis");
        // "al" matches the start of "Ala*Kot" (3) and "alan" (4) regardless of case, listed as 4
        // then 3.
        QTest::newRow("prefix, any case")
            << "al"
            << ""
            << "" << QStringList{"4", "3"} << "Kontrahent = al; Okres obliczeniowy = 3.2024; ";
        QTest::newRow("quote literal") << "O'B"
                                       << ""
                                       << "" << QStringList{"1"} << "Kontrahent = O'B; Okres obliczeniowy = 3.2024; ";
        // Each of ?, #, [, % and _ finds only the name that contains it as typed. For example,
        // "10%_" finds only "10%_x".
        QTest::newRow("question mark literal")
            << "A?"
            << ""
            << "" << QStringList{"2"} << "Kontrahent = A?; Okres obliczeniowy = 3.2024; ";
        QTest::newRow("hash literal") << "#"
                                      << ""
                                      << "" << QStringList{"5"} << "Kontrahent = #; Okres obliczeniowy = 3.2024; ";
        QTest::newRow("bracket literal") << "[a"
                                         << ""
                                         << "" << QStringList{"6"} << "Kontrahent = [a; Okres obliczeniowy = 3.2024; ";
        QTest::newRow("percent and underscore literal")
            << "10%_"
            << ""
            << "" << QStringList{"7"} << "Kontrahent = 10%_; Okres obliczeniowy = 3.2024; ";
        // A leading * lets the text match inside the name. "Ala*Kot" (3) is found although it does
        // not begin with "kot".
        QTest::newRow("the program's own wildcard")
            << "*kot"
            << ""
            << "" << QStringList{"3"} << "Kontrahent = *kot; Okres obliczeniowy = 3.2024; ";
        // The title and the kind together narrow the list to document 6, the only KW, whose title
        // is "Za'liczka". The description lists Tytułem, then Dokument, then the period.
        QTest::newRow("title and kind") << ""
                                        << "Za'"
                                        << "KW" << QStringList{"6"}
                                        << "Tytułem = Za'; Dokument = KW; Okres obliczeniowy = 3.2024; ";
        // Quotes and a comment marker are matched as plain text, and no name contains them, so
        // nothing is listed.
        QTest::newRow("injection is text")
            << "' OR 1=1 --"
            << ""
            << "" << QStringList{} << "Kontrahent = ' OR 1=1 --; Okres obliczeniowy = 3.2024; ";
    }
    void quickFilters()
    {
        QFETCH(QString, nazkon);
        QFETCH(QString, dotyczy);
        QFETCH(QString, kind);
        QFETCH(QStringList, numbers);
        QFETCH(QString, opis);
        Kasa k;
        // Document i+1 gets names[i] and is dated March 4+i. Number 6 (i == 5) is the only KW and
        // the only one with the title "Za'liczka".
        const char *names[] = {"O'Brien", "A?B", "Ala*Kot", "alan", "#1 Sklep", "[a] firma", "10%_x"};
        for (int i = 0; i < 7; ++i) {
            DokumentKasowy doc = k.nowy(i == 5 ? QStringLiteral("KW") : QStringLiteral("KP"), QString::number(i + 1),
                                        d(4 + i, 3), "1", nullptr);
            doc.Nazkon = QString::fromUtf8(names[i]);
            doc.Dotyczy = i == 5 ? QStringLiteral("Za'liczka") : QStringLiteral("Zakup");
            if (i == 5)
                doc.SaldoPocz = amount("5");
            QCOMPARE(store(k, doc).status, ZapisStatus::Zapisano);
        }
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        // All seven documents are listed before any filter is applied.
        QCOMPARE(w.DataSource()->rowCount(), 7);
        w.txtNazkon->setText(nazkon);
        w.txtDotyczy->setText(dotyczy);
        if (!kind.isEmpty())
            w.cmbDokument->setValue(kind); // its choice re-queries
        // Re-queries with the typed texts. A kind choice has already re-queried on its own.
        w.KarRefresh(false);
        QStringList got;
        for (int r = 0; r < w.DataSource()->rowCount(); ++r)
            got << w.DataSource()->cellText(r, 3);
        QCOMPARE(got, numbers);
        QCOMPARE(w.FiltrOpis(), opis);
        QVERIFY(m_errors.isEmpty());
    }

    void controlsNamedAndLabelled()
    {
        Kasa k;
        karKADOK w(nullptr, k.db.get());
        // Each of these controls must exist under exactly this object name.
        for (const char *n : {"coolKADOK", "gridKADOK", "pboxRodzaj", "pboxNumer", "pboxNazkon", "pboxDotyczy",
                              "pboxButtons", "cmbDokument", "cmbOperacja", "txtNazkon", "txtDotyczy", "cmdWybierz",
                              "cmdNowy", "cmdPopraw", "cmdUsun", "cmdZamknij"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(n)), n);
        for (QWidget *f : {static_cast<QWidget *>(w.cmbDokument), static_cast<QWidget *>(w.cmbOperacja),
                           static_cast<QWidget *>(w.txtNazkon), static_cast<QWidget *>(w.txtDotyczy)})
            QVERIFY(!f->accessibleName().isEmpty());
        // Once shown at 800×600, no push button may be narrower than its size hint. This check
        // fails if a button's text would be cut off.
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QPushButton *b : w.findChildren<QPushButton *>())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
    }

    // ---- deleting -----------------------------------------------------------

    void deleteLastOfMonthWithLaterMonths()
    {
        Kasa k;
        // Monthly numbering with the "Numer/Miesiąc" template restarts the count each month and
        // gives numbers like "1/01".
        k.db->execute(
            QStringLiteral("UPDATE swrka SET NumMiesieczna = 1, NumSzablon = 'Numer/Miesiąc' WHERE indrka = ?"),
            {k.reg});
        k.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = 0"));
        add(k, "KP", d(10, 1), "100");
        add(k, "KW", d(11, 1), "30");
        add(k, "KP", d(3, 2), "50");
        add(k, "KW", d(4, 3), "20");
        // A chain of balances across months: 0+100=100, 100−30=70, 70+50=120, 120−20=100.
        QCOMPARE(k.rows(), (QStringList{"1/01 2024-01-10 KP 0 +100 =100 []", "2/01 2024-01-11 KW 100 -30 =70 []",
                                        "1/02 2024-02-03 KP 70 +50 =120 []", "1/03 2024-03-04 KW 120 -20 =100 []"}));
        m_ctx = {k.reg, 1, 2024};
        karKADOK w(nullptr, k.db.get());
        // Selects the January KW "2/01", the last document of its month but not of the register.
        QVERIFY(w.KarSetRow(QStringLiteral("2/01")));
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2/01")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        QVERIFY(m_errors.isEmpty());
        // The confirmation has the Question icon and default button 1.
        QCOMPARE(m_desktop->messages.at(0).defaultButton, 1);
        QCOMPARE(m_desktop->messages.at(0).icon, MsgIcon::Question);
        // With the KW gone, later balances are recomputed across months. "1/02" opens at 100 and
        // closes at 150, and "1/03" opens at 150 and closes at 130.
        QCOMPARE(k.rows(), (QStringList{"1/01 2024-01-10 KP 0 +100 =100 []", "1/02 2024-02-03 KP 100 +50 =150 []",
                                        "1/03 2024-03-04 KW 150 -20 =130 []"}));
        // The list stays on the neighbour.
        QCOMPARE(w.biezacyNumer(), QStringLiteral("1/01"));
        // Only "1/01" remains in January, and the list's current row moves to it.
        QCOMPARE(w.DataSource()->rowCount(), 1);
    }

    void deleteMiddleUnderNumberEditing()
    {
        // The second fixture argument is the one the delete table feeds from its numEdycja column.
        // Here user number editing is switched on.
        Kasa k(false, true);
        add(k, "KP", d(10, 1), "100");
        add(k, "KW", d(11, 1), "30");
        add(k, "KP", d(3, 2), "50");
        add(k, "KW", d(4, 3), "20");
        // Month and year 0 list all four documents across months.
        m_ctx = {k.reg, 0, 0};
        karKADOK w(nullptr, k.db.get());
        QCOMPARE(w.DataSource()->rowCount(), 4);
        QVERIFY(w.KarSetRow(QStringLiteral("2")));
        // With number editing on, deleting any document first brings a warning (Information icon,
        // default button 2), then the usual confirmation.
        m_desktop->expectMessage(UsunTexts::numberEditing(), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        m_desktop->expectMessage(QStringLiteral("Dokument: KW Nr 2 zostanie usunięty. Usunąć dokument?"),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(m_desktop->messages.at(0).defaultButton, 2);
        QCOMPARE(m_desktop->messages.at(0).icon, MsgIcon::Information);
        // Deleting the middle "2" is allowed here. "3" now opens at 100 (closing 150), and "4"
        // opens at 150 (closing 130).
        QCOMPARE(k.rows(), (QStringList{"1 2024-01-10 KP 0 +100 =100 []", "3 2024-02-03 KP 100 +50 =150 []",
                                        "4 2024-03-04 KW 150 -20 =130 []"}));
        // Newest first: the row after "2" in the list is "1".
        QCOMPARE(w.biezacyNumer(), QStringLiteral("1"));

        // The first document: the next one takes over the register's opening balance.
        k.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = 500 * 10000, SaldoKonc = 600 * 10000 "
                                     "WHERE Numer = '1'"));
        // After the deleted document "1" had been given an opening of 500, the next document, "3",
        // takes over that 500. It closes at 550, and "4" closes at 530.
        QVERIFY(w.KarSetRow(QStringLiteral("1")));
        m_desktop->expectMessage(UsunTexts::numberEditing(), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("1")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        QCOMPARE(k.rows(), (QStringList{"3 2024-02-03 KP 500 +50 =550 []", "4 2024-03-04 KW 550 -20 =530 []"}));
    }

    // Each row covers one delete attempt that ends with nothing deleted: a question answered No or
    // a refusal acknowledged with OK. The row also gives the single expected message, its icon and
    // its default button.
    void deleteQuestionsAndRefusals_data()
    {
        QTest::addColumn<bool>("numEdycja");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("defaultButton");
        const QString closed = QStringLiteral(
            "Dokument należy do zamkniętego miesiąca. Otwórz miesiąc (menu Narzędzia, polecenie Zamknięcie miesiąca) i "
            "spróbuj ponownie.");
        // Document 1 is not the last, yet the closed-month refusal is what appears, so that check
        // comes before the last-document rule.
        QTest::newRow("closed month, before the number rule")
            << false << "UPDATE kadok SET wskzam = 1 WHERE miesiac = 1"
            << "1" << closed << int(MsgAnswer::Ok) << int(MsgIcon::Exclamation) << 1;
        // The offer names the last document (3). Answering No leaves everything as it was, and no
        // editor opens.
        QTest::newRow("not last: correction offered, No")
            << false << ""
            << "2"
            << "Usunięty może zostać tylko ostatni dokument (3). Możesz poprawić dokument z niezamkniętego miesiąca. "
               "Chcesz poprawić dokument teraz?"
            << int(MsgAnswer::No) << int(MsgIcon::Question) << 2;
        QTest::newRow("number editing: No")
            << true << ""
            << "2"
            << "Ustawiona jest opcja edycji numeru przez użytkownika. Program nie może stwierdzić czy usuwany "
               "dokument jest ostatnim dokumentem w rejestrze. Usunięcie nieostatniego dokumentu spowoduje "
               "wystąpienie niezgodności wartości początkowych i końcowych dokumentów następujących po dokumencie "
               "usuwanym. Usunąć dokument?"
            << int(MsgAnswer::No) << int(MsgIcon::Information) << 2;
        // Without automatic reports, a document in a cash report is refused even when it is the
        // last one.
        QTest::newRow("report without automatic reports, even the last")
            << false << "UPDATE kadok SET Numrap = '7/2024' WHERE Numer = '3'"
            << "3"
            << "Dokument należy do raportu kasowego nr 7/2024. Usuń raport kasowy i spróbuj ponownie."
            << int(MsgAnswer::Ok) << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("confirmation: No") << false << ""
                                          << "3"
                                          << "Dokument: KP Nr 3 zostanie usunięty. Usunąć dokument?"
                                          << int(MsgAnswer::No) << int(MsgIcon::Question) << 1;
    }
    void deleteQuestionsAndRefusals()
    {
        QFETCH(bool, numEdycja);
        QFETCH(QString, setup);
        QFETCH(QString, numer);
        QFETCH(QString, question);
        QFETCH(int, answer);
        QFETCH(int, icon);
        QFETCH(int, defaultButton);
        // Three documents in January, February and March, numbered 1 to 3, so "3" is the last.
        Kasa k(false, numEdycja);
        add(k, "KP", d(10, 1), "100");
        add(k, "KW", d(11, 2), "30");
        add(k, "KP", d(3, 3), "50");
        if (!setup.isEmpty())
            k.db->execute(setup);
        m_ctx = {k.reg, 0, 0};
        karKADOK w(nullptr, k.db.get());
        const QString before = k.snapshot();
        QVERIFY(w.KarSetRow(numer));
        m_desktop->expectMessage(question, QStringLiteral("Komunikat"), MsgAnswer(answer));
        w.cmdUsun_Click();
        // Exactly one message, the database unchanged, and no visible editor. Together these prove
        // the attempt stopped at that message.
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(int(m_desktop->messages[0].icon), icon);
        QCOMPARE(m_desktop->messages[0].defaultButton, defaultButton);
        QCOMPARE(k.snapshot(), before);
        QVERIFY(!FindWindow(QStringLiteral("dokKADOK")) || !FindWindow(QStringLiteral("dokKADOK"))->isVisible());
        QVERIFY(m_errors.isEmpty());
    }

    // Answering Yes to the not-last question deletes nothing and opens document 1 in the
    // correction editor, owned by this list.
    void notLastOffersTheCorrection()
    {
        Kasa k;
        add(k, "KP", d(10, 3), "100");
        add(k, "KW", d(11, 3), "30");
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        const QString before = k.snapshot();
        QVERIFY(w.KarSetRow(QStringLiteral("1")));
        m_desktop->expectMessage(UsunTexts::onlyLast(QStringLiteral("2")), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        QCOMPARE(k.snapshot(), before);
        QVERIFY(w.edytor());
        QVERIFY(w.edytor()->isVisible());
        QCOMPARE(w.edytor()->windowTitle(), QStringLiteral("Dokument kasowy [Poprawa]"));
        QCOMPARE(w.edytor()->txtNumer->text(), QStringLiteral("1"));
        QCOMPARE(w.edytor()->KarParent.data(), static_cast<QWidget *>(&w));
        // Cleanup would also delete the editor, but only after k has gone at the end of this
        // function.
        delete w.edytor(); // before its database goes
    }

    void deleteWithAutomaticReports()
    {
        // The first fixture argument switches on automatic cash reports, one per day.
        Kasa k(true);
        add(k, "KP", d(4, 3), "100");
        add(k, "KW", d(4, 3), "30");
        add(k, "KP", d(5, 3), "10");
        // Report 1 covers March 4 (documents 1 to 2): 0+100−30=70. Report 2 covers March 5
        // (document 3 only): 70+10=80, with no payouts shown as Null.
        QCOMPARE(k.reports(), (QStringList{"1 2024-03-04 0 +100 -30 =70 1-2", "2 2024-03-05 70 +10 -Null =80 3-3"}));
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        // The only document of its day: the day's report goes with it.
        QVERIFY(w.KarSetRow(QStringLiteral("3")));
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("3")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        // Document 3 was the only document on March 5, so that day's report is removed.
        QCOMPARE(k.reports(), QStringList{"1 2024-03-04 0 +100 -30 =70 1-2"});
        // One of two: the report is rewritten from the day's other document.
        QVERIFY(w.KarSetRow(QStringLiteral("2")));
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        // Report 1 is recomputed from document 1 alone: 0+100 with no payouts gives 100, covering
        // documents 1-1.
        QCOMPARE(k.reports(), QStringList{"1 2024-03-04 0 +100 -Null =100 1-1"});
        QVERIFY(m_errors.isEmpty());
    }

    void deleteRemarksTheSettledInvoice()
    {
        Kasa k;
        // An invoice of 300 that the two KP documents below settle.
        k.db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, WartBrutto) VALUES (1, 'FV 1/2024', ?)"),
                      {QVariant::fromValue(amount("300"))});
        for (const char *kwota : {"100", "50"}) {
            DokumentKasowy doc =
                k.nowy(QStringLiteral("KP"), QString::number(k.rows().size() + 1), d(4, 3), kwota, nullptr);
            // Links the document to the invoice through its kind, register and number, so that
            // storing it adds to the invoice's Zaplacono.
            doc.ZRodzaj = QStringLiteral("SPR");
            doc.ZRejestr = 1;
            doc.ZNumer = QStringLiteral("FV 1/2024");
            QCOMPARE(store(k, doc).status, ZapisStatus::Zapisano);
        }
        auto paid = [&] { return moneyText(k.db->scalar(QStringLiteral("SELECT Zaplacono FROM fadok"))); };
        // 100 + 50 have been paid so far.
        QCOMPARE(paid(), QStringLiteral("150"));
        UsunOtoczenie env;
        auto usun = [&] {
            // Answers Yes to every question the delete asks, calling the engine directly without
            // the list.
            return lumotest::QuestionScript::yesToAll([&](const Answers &a) {
                return UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("2"), env, a, lumo::RowImage::Unchecked());
            });
        };
        QCOMPARE(usun().status, UsunStatus::Usunieto);
        // Deleting the 50 payment takes it back off the invoice, leaving 100 paid.
        QCOMPARE(paid(), QStringLiteral("100"));
        // A document that is gone: an error, nothing written.
        QVERIFY_THROWS_EXCEPTION(Error, usun());
    }
};

LUMO_TEST(TstKadokList)

#include "tst_kadoklist.moc"
