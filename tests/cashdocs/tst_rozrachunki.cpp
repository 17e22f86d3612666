// Settlements: the settlements list's states and due figures over a fixture
// of the other programs' tables, paying an invoice from the list through a
// new receipt with the link preset, unlinking in a correction, and document
// numbers with a quote.
#include "common/cashdocsfixture.h"
#include "common/rozrachunkifixture.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKAROZ.h"
#include "engine/cashdocs/rozrachunki.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/recordset.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "lists/sumrow.h"
#include "lists/widths.h"
#include "core/reg.h"
#include "core/session.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QHeaderView>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace lumo;
using namespace cashdocstest;

namespace {

// "Rodzaj Numer Termindni DoZaplaty" of every listed row, in the list's order.
QStringList wiersze(karKAROZ &w)
{
    // The model is told to fetch everything before rowCount is read, so the loop covers every row
    // the list holds and not only those already loaded. Columns 0, 3, 11 and 15 are joined by
    // spaces, giving lines like "SPR 2/2024 10 60,00".
    QStringList out;
    ListModel *m = w.DataSource();
    m->fetchAll();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->cellText(r, 0) + QLatin1Char(' ') + m->cellText(r, 3) + QLatin1Char(' ') + m->cellText(r, 11)
                   + QLatin1Char(' ') + m->cellText(r, 15);
    return out;
}

} // namespace

// Each test builds its own Rozrachunki fixture and windows over its database; the scripted desktop
// lives from init to cleanup and answers the message boxes that a test announces beforehand with
// expectMessage.
class TstRozrachunki : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;

private slots:
    // A fresh scripted desktop per test keeps one test's expected or unanswered messages from
    // leaking into the next.
    void init() { m_desktop = std::make_unique<lumotest::ScriptedDesktop>(); }
    void cleanup()
    {
        // Windows are gathered into QPointers before any is deleted, because deleting one window
        // may delete another. A QPointer to an already deleted window reads as null, and deleting
        // null does nothing; deleting while walking topLevelWidgets would also change the list
        // being walked.
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w) || qobject_cast<karKAROZ *>(w))
                open << w;
        for (const QPointer<QWidget> &w : open)
            delete w.data();
        // The desktop goes last, after the windows, so anything shown while they are destroyed
        // still reaches it.
        m_desktop.reset();
    }

    // An empty stan or rodzaj leaves that filter untouched. Each case picks rows out of all: NW
    // keeps those still owing (60,00, 1 230,00, 50,00, 500,00), NP keeps the owing ones with
    // positive days (10 and 46 but not -9 or -5), ZA keeps the 0,00 ones, and ZOB keeps ZAK and
    // RUM.
    void statesAndDueFigures_data()
    {
        QTest::addColumn<QString>("stan");
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QStringList>("rows");
        // Sorted by the document number. A Null paid amount counts as zero.
        const QStringList all{"SPR 1/2024 10 0,00",   "SPR 2/2024 10 60,00", "SPR 3/2024 -9 1 230,00",
                              "SPR 4'/2024 46 50,00", "ZAK Z1 15 0,00",      "RUM R1 -5 500,00"};
        QTest::newRow("wszystkie") << QString() << QString()
                                   << QStringList{all[0], all[1], all[2], all[3], all[4], all[5]};
        QTest::newRow("niezapłacone") << "NW" << QString() << QStringList{all[1], all[2], all[3], all[5]};
        QTest::newRow("przeterminowane") << "NP" << QString() << QStringList{all[1], all[3]};
        QTest::newRow("zapłacone") << "ZA" << QString() << QStringList{all[0], all[4]};
        QTest::newRow("zobowiązania") << QString() << "ZOB" << QStringList{all[4], all[5]};
        QTest::newRow("sprzedaż niezapłacona") << "NW"
                                               << "SPR" << QStringList{all[1], all[2], all[3]};
    }
    void statesAndDueFigures()
    {
        QFETCH(QString, stan);
        QFETCH(QString, rodzaj);
        QFETCH(QStringList, rows);
        // The list gets the fixed kDzis as its today, so the day counts in column 11 stay the same
        // from run to run.
        Rozrachunki k;
        karKAROZ w(nullptr, k.db.get(), kDzis);
        QCOMPARE(w.objectName(), QStringLiteral("karKAROZ"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Rozrachunki"));
        // The kind is set before the state; the last data row shows that the two filters combine.
        if (!rodzaj.isEmpty())
            w.cmbRodzaj->setValue(rodzaj);
        if (!stan.isEmpty())
            w.cmbStan->setValue(stan);
        QCOMPARE(wiersze(w), rows);
    }

    // At 800 pixels every filter and button is on screen (none behind the
    // bar's arrow) and every column shows its whole caption.
    void fitsEightHundredPixels()
    {
        // Each filter and button must be visible, and its rectangle, mapped into window
        // coordinates from its top-left corner, must lie wholly inside the window. Each push
        // button must be at least as wide as its size hint, and each column at least 8 pixels
        // wider than its caption text.
        Rozrachunki k;
        karKAROZ w(nullptr, k.db.get(), kDzis);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QWidget *c : {static_cast<QWidget *>(w.cmbRodzaj), static_cast<QWidget *>(w.cmbStan),
                           static_cast<QWidget *>(w.txtNumer), static_cast<QWidget *>(w.txtNazkon),
                           static_cast<QWidget *>(w.txtDotyczy), static_cast<QWidget *>(w.cmdWybierz),
                           static_cast<QWidget *>(w.cmdZamknij)}) {
            QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            QVERIFY2(w.rect().contains(r), qPrintable(c->objectName()));
        }
        for (QPushButton *b : w.findChildren<QPushButton *>())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
        const QFontMetrics fm = w.grid()->horizontalHeader()->fontMetrics();
        for (int c = 0; c < w.DataSource()->columnCount(); ++c)
            QVERIFY2(w.grid()->columnWidth(c) >= fm.horizontalAdvance(w.DataSource()->caption(c)) + 8,
                     qPrintable(w.DataSource()->caption(c)));
    }

    // A sort chosen by a header click and the band widths outlive the window.
    void closingStoresTheOrderAndBands()
    {
        Rozrachunki k;
        // The stored order is set to "5" so a "3 ASC" read after closing can only come from this
        // run. The band widths for the current screen width are deleted for the same reason: a
        // positive Bar 1 Width must be written on close.
        lumo::RegParProgSave(QStringLiteral("Order Rozrachunki"), QStringLiteral("5"));
        const QString bars = lumo::ProgramKey() + QStringLiteral("\\Bar Rozrachunki");
        const QString px = QString::number(lumo::ScreenWidthPx());
        lumo::RegKeyDeleteTree(bars, px);
        {
            karKAROZ w(nullptr, k.db.get(), kDzis);
            w.resize(800, 500);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QHeaderView *h = w.grid()->horizontalHeader();
            // The click lands in the middle of header section 2, and the order becomes "3 ASC", so
            // the stored order counts columns from one: section 2 becomes column 3.
            const QPoint at(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(w.order(), QStringLiteral("3 ASC"));
            // The window closes inside the block and is destroyed at its end, before the stored
            // values are read back.
            QVERIFY(w.close());
        }
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Order Rozrachunki"), QString()), QStringLiteral("3 ASC"));
        const QString key = bars + QLatin1Char('\\') + px;
        QVERIFY(lumo::RegValueRead(key, QStringLiteral("Bar 1 Width"), QStringLiteral("0")).toInt() > 0);
        // A new window over the same database must pick up the order that the first one saved.
        karKAROZ again(nullptr, k.db.get(), kDzis);
        QCOMPARE(again.order(), QStringLiteral("3 ASC"));
        // The stored order goes back to "5" so later tests start from the same value as this one.
        lumo::RegParProgSave(QStringLiteral("Order Rozrachunki"), QStringLiteral("5"));
    }

    // Alt+Left goes back from the grid to the first filter, the kind of documents.
    void altLeftGoesToTheKindFilter()
    {
        Rozrachunki k;
        karKAROZ w(nullptr, k.db.get(), kDzis);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Alt+Right first moves focus into the grid, so Alt+Left has somewhere to go back from.
        QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.grid()));
        QTest::keyClick(w.grid(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.cmbRodzaj));
    }

    void sumRowAndPeriod()
    {
        Rozrachunki k;
        // The working context is fixed to March 2024 for as long as the guard lives, and that
        // period appears in the filter description.
        FixedWorkingContext marzec(0, 3, 2024);
        lumotest::HookGuard okres(setWorkingContext, &marzec);
        karKAROZ w(nullptr, k.db.get(), kDzis);
        // February's invoice is outside the period.
        QCOMPARE(wiersze(w).size(), 5);
        QVERIFY(w.FiltrOpis().contains(QStringLiteral("Okres obliczeniowy = 3.2024; ")));
        w.KarSumuj(true);
        QCOMPARE(w.sumRow()->cellText(12), QStringLiteral("1 430,00"));
        QCOMPARE(w.sumRow()->cellText(13), QStringLiteral("700,00"));
        // A typed number is a literal prefix, bound as a value.
        w.txtNumer->setText(QStringLiteral("FV/77"));
        w.KarRefresh(true);
        QCOMPARE(wiersze(w), QStringList{"ZAK Z1 15 0,00"});
    }

    void payingAnInvoiceFromTheList()
    {
        Rozrachunki k;
        // The part payment of the invoice is a receipt of the register.
        DokumentKasowy part = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), QDate(2024, 3, 6), "40");
        part.ZRodzaj = QStringLiteral("SPR");
        part.ZRejestr = k.rsp;
        part.ZNumer = QStringLiteral("2/2024");
        ZapisOtoczenie e;
        e.userKey = QStringLiteral("AD");
        QCOMPARE(ZapiszDokumentKasowy(*k.db, part, e).status, ZapisStatus::Zapisano);
        QCOMPARE(k.zaplacono("SPR", k.rsp, "2/2024"), QStringLiteral("40"));
        // The list is created on the heap and registered as a window, because RSKasa opens a
        // dokKADOK that must find it. Both are deleted by hand at the end.
        auto *list = new karKAROZ(nullptr, k.db.get(), kDzis);
        RegisterWindow(list);
        // KarSetRow makes the invoice the current row; that row is remembered so the test can
        // check it after the save.
        QVERIFY(list->KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("2/2024")));
        const int row = list->grid()->currentRow();
        // RSKasa is reached through the meta-object with the register key as a qint32, as a menu
        // entry would call it.
        QVERIFY(QMetaObject::invokeMethod(list, "RSKasa", Q_ARG(qint32, qint32(k.reg))));
        QPointer<dokKADOK> w = qobject_cast<dokKADOK *>(FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(w);
        QCOMPARE(w->cmbDok->Value().toString(), QStringLiteral("KP"));
        QCOMPARE(w->cmbZRodzaj->Value().toString(), QStringLiteral("SPR"));
        QCOMPARE(w->cmbZRejestr->Value().toLongLong(), k.rsp);
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("2/2024"));
        // The number combo's text carries the amount still owing, and the form's amount is preset
        // to that 60, not to the invoice's full 100.
        QCOMPARE(w->cmbZNumer->currentText(), QStringLiteral("2/2024  60,00  [ABC]"));
        QCOMPARE(w->txtKwota->amount(), amount("60"));
        QCOMPARE(w->wybranyIndkon(), 1);
        QCOMPARE(w->txtNazKon->Text(), QStringLiteral("ABC sp. z o.o.\n00-001 Warszawa"));
        QCOMPARE(w->txtDotyczy->currentText(), QStringLiteral("FV Nr 2/2024 z dnia 05.03.2024 - Usługa"));
        QCOMPARE(w->RozDokument, QStringLiteral("2/2024"));
        // A receipt offers sales only; the paid and pro-forma ones are not listed.
        QCOMPARE(w->cmbZRodzaj->ListCount(), 2);
        QCOMPARE(w->cmbZRejestr->ListCount(), 1);
        QStringList numbers;
        for (int i = 0; i < w->cmbZNumer->ListCount(); ++i)
            numbers << w->cmbZNumer->ItemValue(i).toString();
        // 1/2024 owes 0,00, so it is left out of the offered numbers; the first entry is empty.
        QCOMPARE(numbers, (QStringList{QString(), "4'/2024", "2/2024", "3/2024"}));

        w->txtData->setDate(kDzis);
        w->cmbOperacja->setValue(1);
        // The settlements list, a child window of the main frame, comes to the front.
        struct Frame : MainFrame {
            QWidget *list = nullptr, *raised = nullptr;
            QWidget *frameWindow() override { return nullptr; }
            bool holdsChild(QWidget *c) override { return c == list; }
            void addChild(QWidget *) override {}
            void raiseChild(QWidget *c) override { raised = c; }
            void setStatusText(const QString &) override {}
        } frame;
        frame.list = list;
        MainFrame *previousFrame = setMainFrame(&frame);
        const bool saved = w->ZapiszDokument();
        setMainFrame(previousFrame);
        QVERIFY(saved);
        QCOMPARE(frame.raised, static_cast<QWidget *>(list));
        // The 40 paid earlier plus this receipt's 60 makes the invoice fully paid at 100.
        QCOMPARE(k.zaplacono("SPR", k.rsp, "2/2024"), QStringLiteral("100"));
        QCOMPARE(k.rows().last(), QStringLiteral("2 2024-03-25 KP 40 +60 =100 [] SPR:2/2024"));
        // The row shows the new paid amount and keeps its place.
        QCOMPARE(list->grid()->currentRow(), row);
        QCOMPARE(list->DataSource()->cellText(row, 3), QStringLiteral("2/2024"));
        // Column 14 shows the new paid amount and column 15 the amount still owing, which drops to
        // 0,00 in the same row.
        QCOMPARE(list->DataSource()->cellText(row, 14), QStringLiteral("100,00"));
        QCOMPARE(list->DataSource()->cellText(row, 15), QStringLiteral("0,00"));
        delete w.data();
        delete list;
    }

    // The popup's register submenu over the settlements list: the entry of a
    // register pays the current row from that register, on the list the menu
    // was shown over (the active list window).
    void thePopupPaysFromTheChosenRegister()
    {
        Rozrachunki k;
        // The list is built with a null database so that it works over the connection opened here.
        // The inner block ends before BaseDisconnect, so the list and its window are gone before
        // the connection closes.
        QVERIFY(BaseConnect(k.path, QString(), false, false));
        {
            // The stub host exposes the submenu mnuRSKasa under mnuRSlownik, seeded with a
            // "(brak)" placeholder. Only "Kasa główna" is read back afterwards, so the placeholder
            // is replaced by the registers' entries.
            struct Host : ListHost {
                Host()
                {
                    menu.setObjectName(QStringLiteral("mnuRSlownik"));
                    kasa.setObjectName(QStringLiteral("mnuRSKasa"));
                    kasa.addAction(QStringLiteral("(brak)"))->setObjectName(QStringLiteral("mnuRSKasaElement"));
                    menu.addMenu(&kasa);
                }
                QAction *listCommand(const QString &n) override
                {
                    if (n == QLatin1String("mnuRSlownik"))
                        return menu.menuAction();
                    return n == QLatin1String("mnuRSKasa") ? kasa.menuAction() : nullptr;
                }
                QAction *listToolButton(const QString &) override { return nullptr; }
                QWidget *activeListWindow() override { return active; }
                QProgressBar *listProgressBar() override { return nullptr; }
                void setListStatusText(const QString &) override {}
                void setFilterIndicator(bool) override {}
                QMenu menu, kasa;
                QWidget *active = nullptr;
            } host;
            karKAROZ list(nullptr, nullptr, kDzis);
            RegisterWindow(&list);
            host.active = &list;
            lumotest::HookGuard hostGuard(setListHost, &host);
            QVERIFY(list.KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("2/2024")));
            QStringList entries;
            // The menu is never shown. The hook records every entry's text and triggers the one
            // whose Tag property holds the fixture register's key.
            lumotest::HookGuard exec(setPopupExec, [&](QMenu *) {
                for (QAction *a : host.kasa.actions()) {
                    entries << a->text();
                    if (a->property("Tag").toLongLong() == k.reg)
                        a->trigger();
                }
            });
            KarPopupMenu(QStringLiteral("pozycje"), 2, 0, -1, &list, list.grid(), false, false);
            QCOMPARE(entries, QStringList{QStringLiteral("Kasa główna")});
            QPointer<dokKADOK> w = qobject_cast<dokKADOK *>(FindWindow(QStringLiteral("dokKADOK")));
            QVERIFY(w);
            QCOMPARE(w->cmbDok->Value().toString(), QStringLiteral("KP"));
            QCOMPARE(w->cmbZRodzaj->Value().toString(), QStringLiteral("SPR"));
            QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("2/2024"));
            delete w.data();
        }
        BaseDisconnect();
    }

    void aPaidDocumentIsNotChosen()
    {
        // ZAK Z1 owes 0,00, so the payment form opens as KW with the kind set, but with no number
        // and no amount.
        Rozrachunki k;
        // The register chosen in the menu becomes the current one.
        QList<qint64> wybrane;
        FixedWorkingContext kontekst;
        // The hook collects every key handed to wybierz; exactly one call, with the register's
        // key, must come from RSKasa.
        kontekst.wybierz = [&wybrane](qint64 key) { wybrane << key; };
        lumotest::HookGuard g(setWorkingContext, &kontekst);
        karKAROZ list(nullptr, k.db.get(), kDzis);
        RegisterWindow(&list);
        QVERIFY(list.KarSetRow(QStringLiteral("ZAK"), k.rza, QStringLiteral("Z1")));
        list.RSKasa(qint32(k.reg));
        QCOMPARE(wybrane, QList<qint64>{k.reg});
        QPointer<dokKADOK> w = qobject_cast<dokKADOK *>(FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(w);
        QCOMPARE(w->cmbDok->Value().toString(), QStringLiteral("KW"));
        QCOMPARE(w->cmbZRodzaj->Value().toString(), QStringLiteral("ZAK"));
        QVERIFY(w->cmbZNumer->Value().isNull());
        QVERIFY(w->txtKwota->isNull());
        delete w.data();
    }

    void unlinkingInACorrectionRemarksTheInvoice()
    {
        Rozrachunki k;
        // The receipt pays the full 1230 of invoice 3/2024 and is then opened as a correction, by
        // register key and number '1'.
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), kDzis, "1230");
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = k.rsp;
        doc.ZNumer = QStringLiteral("3/2024");
        ZapisOtoczenie e;
        e.userKey = QStringLiteral("AD");
        QCOMPARE(ZapiszDokumentKasowy(*k.db, doc, e).status, ZapisStatus::Zapisano);
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));

        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        QPointer<dokKADOK> guard(w);
        w->show();
        Recordset rs(*k.db);
        rs.open(QStringLiteral("SELECT * FROM kadok WHERE indrka = ? AND Numer = '1'"), {k.reg});
        w->PoprawKADOK(rs);
        // The stored link is shown (a correction lists paid documents too);
        // the stored amount and title stay.
        QCOMPARE(w->cmbZRodzaj->Value().toString(), QStringLiteral("SPR"));
        QCOMPARE(w->cmbZRejestr->Value().toLongLong(), k.rsp);
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QCOMPARE(w->txtDotyczy->currentText(), QStringLiteral("Zaliczka"));
        // The user chooses no document: what the stored link filled in goes
        // with it, and the user is told.
        m_desktop->expectMessage(ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie::Rodzaj),
                                 QString(), MsgAnswer::Ok);
        // Clearing the kind is expected to raise exactly the announced message, which verifyDone
        // checks. It also empties the register list and the amount.
        w->cmbZRodzaj->setValue(QVariant());
        m_desktop->verifyDone();
        QCOMPARE(w->cmbZRejestr->ListCount(), 0);
        QVERIFY(w->txtKwota->isNull());
        // The amount typed by the user is saved, after the word that the
        // invoice is settled no more.
        w->txtKwota->setAmount(amount("1230"));
        m_desktop->expectMessage(ZapisTexts::settledReleased(QStringLiteral("1"), QStringLiteral("3/2024"))
                                     + QStringLiteral("\n\n") + ZapisTexts::confirmChange(QStringLiteral("1")),
                                 QString(), MsgAnswer::Yes);
        QVERIFY(w->ZapiszDokument());
        // The saved row ends in an empty link, and the invoice's paid amount falls from 1230 back
        // to 0.
        QCOMPARE(k.rows().last(), QStringLiteral("1 2024-03-25 KP 0 +1230 =1230 []"));
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("0"));
        delete guard.data();
    }

    void numberWithAQuote()
    {
        Rozrachunki k;
        RozliczanyDokument r;
        // The due 50 matches the "SPR 4'/2024 46 50,00" row, so the quote in the number is matched
        // as an ordinary character.
        QVERIFY(RozliczanyDokumentCzytaj(*k.db, QStringLiteral("SPR"), k.rsp, QStringLiteral("4'/2024"), r));
        QCOMPARE(r.doZaplaty, amount("50"));
        QCOMPARE(r.tytul, QStringLiteral("FV Nr 4'/2024 z dnia 01.02.2024 - Usługa"));
        // A number that would end the text in a query built as text finds nothing and changes nothing.
        const QString before = k.snapshot();
        QVERIFY(!RozliczanyDokumentCzytaj(*k.db, QStringLiteral("SPR"), k.rsp, QStringLiteral("x' OR '1'='1"), r));
        QVERIFY(!RozliczanyDokumentCzytaj(*k.db, QStringLiteral("SPR"), k.rsp,
                                          QStringLiteral("4'/2024'; DELETE FROM fadok; --"), r));
        QCOMPARE(k.snapshot(), before);
        // Paying it: the receipt carries the number whole and marks it paid.
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), kDzis, "50");
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = k.rsp;
        doc.ZNumer = QStringLiteral("4'/2024");
        ZapisOtoczenie e;
        e.userKey = QStringLiteral("AD");
        QCOMPARE(ZapiszDokumentKasowy(*k.db, doc, e).status, ZapisStatus::Zapisano);
        QCOMPARE(k.zaplacono("SPR", k.rsp, "4'/2024"), QStringLiteral("50"));
        karKAROZ list(nullptr, k.db.get(), kDzis);
        // A prefix holding the quote still finds the invoice, which now owes 0,00 after the 50
        // receipt.
        list.txtNumer->setText(QStringLiteral("4'"));
        list.KarRefresh(false);
        QCOMPARE(wiersze(list), QStringList{"SPR 4'/2024 46 0,00"});
    }

    void contractorFromThePickerLocksTheBox()
    {
        Rozrachunki k;
        KontrahentWybor chosen;
        qint64 shownFor = -1;
        // The picker hook shows nothing. It records which contractor the picker was opened for and
        // keeps the callback, and calling that callback stands for the user's choice.
        lumotest::HookGuard picker(setKontrahentPicker, [&](QWidget *, qint64, qint64 indkon, KontrahentWybor cb) {
            shownFor = indkon;
            chosen = std::move(cb);
        });
        dokKADOK w(nullptr, k.db.get(), k.reg);
        w.show();
        QTest::mouseClick(w.cmdWpiszKon, Qt::LeftButton);
        // Zero means the picker was opened with no contractor chosen yet.
        QCOMPARE(shownFor, 0);
        KontrahentDokumentu c;
        c.indkon = 2;
        c.nazwa = QStringLiteral("XYZ s.c.");
        c.kod = QStringLiteral("00-950");
        c.miejscowosc = QStringLiteral("Warszawa");
        chosen(c);
        QCOMPARE(w.wybranyIndkon(), 2);
        QVERIFY(w.kontrahentLocked());
        QCOMPARE(w.txtNazKon->Text(), QStringLiteral("XYZ s.c.\n00-950 Warszawa  "));
        // The sales list holds only that contractor's documents.
        w.cmbZRodzaj->setValue(QStringLiteral("SPR"));
        w.cmbZRejestr->setValue(k.rsp);
        // With contractor 2 chosen, the sales numbers hold just one entry after the first, 3/2024.
        QCOMPARE(w.cmbZNumer->ListCount(), 2);
        QCOMPARE(w.cmbZNumer->ItemValue(1).toString(), QStringLiteral("3/2024"));
        // Backspace clears the contractor and the settlement kind.
        QTest::keyClick(w.txtNazKon, Qt::Key_Backspace);
        QVERIFY(!w.kontrahentLocked());
        QCOMPARE(w.wybranyIndkon(), 0);
        QVERIFY(w.cmbZRodzaj->Value().isNull());
    }
};

LUMO_TEST(TstRozrachunki)

#include "tst_rozrachunki.moc"
