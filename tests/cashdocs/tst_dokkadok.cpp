// The cash document editor: its controls, labels and defaults, the amount
// handling, Ctrl+Enter with a value still being typed, refusals that keep the
// input, corrections and the printout after a save.
#include "common/cashdocsfixture.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "common/hookguard.h"

#include "controls/databasewait.h"
#include "controls/longworkshown.h"
#include "core/longwork.h"
#include "engine/registers/balances.h"
#include "controls/windows.h"
#include "dialogs/errordialog.h"

#include "controls/windowopeners.h"
#include "cashdocs/dokKADOK.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "core/recordset.h"
#include "engine/registers/numbering.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

using namespace lumo;
using namespace cashdocstest;

namespace {

ZapisWynik store(Kasa &k, const DokumentKasowy &doc)
{
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    return ZapiszDokumentKasowy(*k.db, doc, e);
}

// Types text into a field as the user does, leaving the focus there.
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The main window's part in a wait: the line over its status bar.
struct WaitFrame : MainFrame {
    QString waitText;
    QWidget *frameWindow() override { return nullptr; }
    bool holdsChild(QWidget *) override { return false; }
    void addChild(QWidget *) override {}
    void raiseChild(QWidget *) override {}
    void setStatusText(const QString &) override {}
    void setWaitText(const QString &text) override { waitText = text; }
};

// A new KP typed into the editor: the register's first document.
void typeKp(dokKADOK *w)
{
    w->txtData->setDate(d(4));
    w->cmbOperacja->setValue(1);
    w->txtNazKon->setText(QStringLiteral("Anna Kowalska"));
    typeInto(w->txtKwota, QStringLiteral("250,5"));
}

// What the editor's save showed while another station held the file: the
// real wait display (busy pointer, status line) behind a recorder. On the
// first repaint of the wait the impatient user clicks "Zapisz" again and
// presses Escape.
struct WaitWatch {
    WaitFrame frame;
    lumotest::HookGuard frameGuard{setMainFrame, &frame};
    QList<DatabaseWait> seen;
    QString textWhileWaiting;
    int busyAdded = 0; // busy pointers the wait put on
    lumotest::HookGuard hook;
    WaitWatch(dokKADOK *w, lumotest::ScriptedDesktop &door)
        : hook(setDatabaseWaitHook, [this, w, &door](DatabaseWait s) {
              seen << s;
              const int before = door.busyDepth;
              ShowDatabaseWait(s);
              busyAdded += door.busyDepth - before;
              if (s == DatabaseWait::Continues && textWhileWaiting.isNull()) {
                  textWhileWaiting = frame.waitText;
                  QCOMPARE(busyAdded, 1);
                  QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
                  QTest::keyClick(w, Qt::Key_Escape);
              }
          })
    {}
    // Begins, Continues (as often as it repaints), Ends: once.
    bool shownOnce() const
    {
        return seen.size() >= 3 && seen.first() == DatabaseWait::Begins && seen.last() == DatabaseWait::Ends
               && seen.count(DatabaseWait::Begins) == 1 && seen.count(DatabaseWait::Ends) == 1;
    }
};

} // namespace

class TstDokKADOK : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;

private slots:
    void init() { m_desktop = std::make_unique<lumotest::ScriptedDesktop>(); }
    void cleanup()
    {
        // A window a failed step left open goes with its database (its own
        // top-level children go with it).
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w))
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        m_desktop.reset();
    }

    void controlsNamedAndLabelled()
    {
        Kasa k;
        dokKADOK w(nullptr, k.db.get(), k.reg);
        QCOMPARE(w.objectName(), QStringLiteral("dokKADOK"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Dokument kasowy [Nowy]"));
        for (const char *name :
             {"cmbDok",    "cmbOperacja",  "txtNumer",      "txtData",      "txtNazKon", "cmdWpiszKon", "txtDotyczy",
              "cmbIndfpl", "txtSaldoPocz", "txtKwota",      "txtSaldoKonc", "txtUwagi",  "txtBanknot",  "txtReszta",
              "cmbIndwks", "fraRozlicz",   "cmbZRodzaj",    "cmbZRejestr",  "cmbZNumer", "cmdZapisz",   "cmdZamknij",
              "cbDrukuj",  "labWaluta",    "labKontrahent", "labSaldoPocz", "labKwota",  "labBanknot"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name)), name);
        // Every input has a label that names it, or an accessible name.
        QSet<QWidget *> labelled;
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->buddy())
                labelled.insert(l->buddy());
        for (QWidget *c : {static_cast<QWidget *>(w.cmbDok), static_cast<QWidget *>(w.cmbOperacja),
                           static_cast<QWidget *>(w.txtNumer), static_cast<QWidget *>(w.txtData),
                           static_cast<QWidget *>(w.txtNazKon), static_cast<QWidget *>(w.txtDotyczy),
                           static_cast<QWidget *>(w.cmbIndfpl), static_cast<QWidget *>(w.txtSaldoPocz),
                           static_cast<QWidget *>(w.txtKwota), static_cast<QWidget *>(w.txtSaldoKonc),
                           static_cast<QWidget *>(w.txtUwagi), static_cast<QWidget *>(w.txtBanknot),
                           static_cast<QWidget *>(w.txtReszta), static_cast<QWidget *>(w.cmbIndwks),
                           static_cast<QWidget *>(w.cmbZRodzaj), static_cast<QWidget *>(w.cmbZRejestr),
                           static_cast<QWidget *>(w.cmbZNumer), static_cast<QWidget *>(w.cmdWpiszKon)})
            QVERIFY2(labelled.contains(c) || !c->accessibleName().isEmpty(), qPrintable(c->objectName()));
        QCOMPARE(w.cmdZapisz->text(), QStringLiteral("&Zapisz"));
        QCOMPARE(w.cmdZamknij->text(), QStringLiteral("Z&amknij"));
        QCOMPARE(w.cbDrukuj->text(), QStringLiteral("&Drukuj"));
        QCOMPARE(w.labWaluta->text(), QStringLiteral("PLN"));
        QCOMPARE(w.cmbDok->Text(), QStringLiteral("KP - Kasa przyjmie"));
        QCOMPARE(w.labKontrahent->text(), QStringLiteral("Od kogo (&kontrahent)"));
        QCOMPARE(w.labKwota->text(), QStringLiteral("Wpłata"));
        w.cmbDok->setValue(QStringLiteral("KW"));
        QCOMPARE(w.labKontrahent->text(), QStringLiteral("Dla kogo (&kontrahent)"));
        QCOMPARE(w.labKwota->text(), QStringLiteral("Do wypłaty"));
        QCOMPARE(w.labBanknot->text(), QStringLiteral("Wypłacono kwotę"));
        QCOMPARE(w.cmbOperacja->ListCount(), 1);
        QCOMPARE(w.cmbOperacja->ItemValue(0).toInt(), 2);
        // Without the sibling programs the settlement frame is hidden.
        QVERIFY(w.fraRozlicz->isHidden());
    }

    void fitsSmallScreen()
    {
        Kasa k;
        k.db->execute(QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa) VALUES ('VT', 'Faktury')"));
        dokKADOK w(nullptr, k.db.get(), k.reg);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.fraRozlicz->isVisible());
        QVERIFY2(w.width() <= 800 && w.height() <= 600,
                 qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
        // Every label shows its whole text.
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->isVisible())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));
        // The settlement frame's labels sit right under its title.
        auto *lab = w.findChild<QLabel *>(QStringLiteral("labZRodzaj"));
        QVERIFY(lab);
        QVERIFY2(lab->y() <= 2 * w.fontMetrics().height() + 12, qPrintable(QString::number(lab->y())));
    }

    // The accounting marker shows its whole "code - name" in the field and
    // in the open list.
    void markerShownWhole()
    {
        Kasa k;
        k.db->execute(QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa) VALUES ('VT', 'Faktury')"));
        k.db->execute(QStringLiteral("INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES "
                                     "('LU', 'PRZ', 'Przychody ze sprzedaży'), ('LU', 'KOS', 'Koszty')"));
        dokKADOK w(nullptr, k.db.get(), k.reg);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.width() <= 800);
        w.cmbIndwks->setValue(QStringLiteral("PRZ"));
        const QString text = w.cmbIndwks->currentText();
        QCOMPARE(text, QStringLiteral("PRZ - Przychody ze sprzedaży"));
        QStyleOptionComboBox opt;
        opt.initFrom(w.cmbIndwks);
        opt.editable = w.cmbIndwks->isEditable();
        const QRect field =
            w.cmbIndwks->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w.cmbIndwks);
        const int need = w.cmbIndwks->fontMetrics().horizontalAdvance(text);
        QVERIFY2(field.width() >= need, qPrintable(QStringLiteral("%1 < %2").arg(field.width()).arg(need)));
        QVERIFY(w.cmbIndwks->view()->minimumWidth() >= need);
    }

    void openingBalanceAndNumber()
    {
        Kasa k;
        {
            dokKADOK w(nullptr, k.db.get(), k.reg);
            // The register's first document: balance and number are typed.
            QCOMPARE(w.labSaldoPocz->text(), QStringLiteral("Saldo początkowe"));
            QVERIFY(w.txtSaldoPocz->isEnabled());
            QVERIFY(w.txtNumer->isEnabled());
            QVERIFY(!w.txtSaldoKonc->isEnabled());
            QCOMPARE(w.txtNumer->text(), QStringLiteral("1"));
        }
        store(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "500", "0"));
        dokKADOK w(nullptr, k.db.get(), k.reg);
        QCOMPARE(w.labSaldoPocz->text(), QStringLiteral("Dostępne środki"));
        QVERIFY(!w.txtSaldoPocz->isEnabled());
        QVERIFY(!w.txtNumer->isEnabled());
        QCOMPARE(w.txtSaldoPocz->amount(), amount("500"));
        // 500 and 120: 620 for KP, 380 for KW, as typed.
        typeInto(w.txtKwota, QStringLiteral("120"));
        QCOMPARE(w.txtSaldoKonc->amount(), amount("620"));
        w.cmbDok->setValue(QStringLiteral("KW"));
        QCOMPARE(w.txtSaldoKonc->amount(), amount("380"));
        typeInto(w.txtBanknot, QStringLiteral("200"));
        QCOMPARE(w.txtReszta->amount(), amount("80"));
        w.txtBanknot->selectAll();
        QTest::keyClick(w.txtBanknot, Qt::Key_Backspace);
        QVERIFY(w.txtReszta->isNull());
    }

    // A register whose next number outgrows the number column: "Nowy" says
    // so with what to do and proposes no number (never one cut to fit); the
    // save refuses the "?" repeating that reason and what to do, the focus
    // on the number, and writes nothing.
    void nextNumberTooLongIsSaid()
    {
        Kasa k;
        const QDate today = QDate::currentDate(); // the editor's own date
        const QString templ = QStringLiteral("Numer/Rok[4]/Rok[4]/WWWWW");
        k.db->execute(QStringLiteral("UPDATE swrka SET NumSzablon = ?"), {templ});
        k.db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                     "SaldoPocz, Ma, SaldoKonc, Indoso, wskzam) VALUES (?, ?, ?, ?, ?, 'KP', 1, "
                                     "'Jan Nowak', 0, 100000, 100000, 'AD', 0)"),
                      {k.reg, NumberUtworz(9999, today, templ), today, today.month(), today.year()});
        const QString next = NumberUtworz(10000, today, templ);
        QCOMPARE(next.size(), 21);
        m_desktop->expectMessage(NumeracjaTexts::numerZaDlugi(next), QString(), MsgAnswer::Ok);
        QPointer<dokKADOK> w = ShowDokKADOK(QStringLiteral("KP"), k.reg, k.db.get());
        m_desktop->verifyDone();
        QCOMPARE(w->txtNumer->text(), QStringLiteral("?"));
        w->cmbOperacja->setValue(1);
        typeInto(w->txtKwota, QStringLiteral("5"));
        m_desktop->expectMessage(ZapisTexts::noNumberFromNumbering(NumeracjaTexts::numerZaDlugi(next)), QString(),
                                 MsgAnswer::Ok);
        w->cmdZapisz->click();
        m_desktop->verifyDone();
        QCOMPARE(k.rows().size(), 1);
        QVERIFY(w->isVisible());
        UnloadWindow(w);
    }

    // Ctrl+Enter with the amount and date still being typed saves them.
    void ctrlEnterSavesTypedValues()
    {
        Kasa k;
        store(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "500", "0"));
        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        QPointer<dokKADOK> guard(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->txtData->setDate(d(6));
        w->cmbOperacja->setValue(1);
        w->txtNazKon->setText(QStringLiteral("Anna Kowalska"));
        typeInto(w->txtData, QStringLiteral("07.03.2024"));
        typeInto(w->txtKwota, QStringLiteral("250,5"));
        QTest::keyClick(w->txtKwota, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(guard.isNull()); // saved and closed
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +500 =500 []"),
                                        QStringLiteral("2 2024-03-07 KP 500 +250.5 =750.5 []")}));
    }

    // A refusal is shown through the door and the input stays.
    void refusalKeepsInput()
    {
        Kasa k;
        dokKADOK w(nullptr, k.db.get(), k.reg);
        w.show();
        w.txtData->setDate(d(4));
        w.cmbOperacja->setValue(1);
        w.txtNazKon->setText(QStringLiteral("Anna Kowalska"));
        m_desktop->expectMessage(ZapisTexts::noAmount(), QString(), MsgAnswer::Ok);
        QTest::mouseClick(w.cmdZapisz, Qt::LeftButton);
        QCOMPARE(m_desktop->messages.last().icon, MsgIcon::Information);
        QVERIFY(w.isVisible());
        QCOMPARE(w.txtNazKon->Text(), QStringLiteral("Anna Kowalska"));
        QCOMPARE(k.rows(), QStringList());
        // Ctrl+Enter does nothing for a user who may only view the register.
        w.cmdZapisz->setEnabled(false);
        QTest::keyClick(w.txtNumer, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_desktop->messages.size(), 1);
    }

    // A receipt started with the register's receipt operation and switched
    // to a payment has no operation: "Zapisz" asks the user to choose one
    // of the payment operations the dictionary holds (the focus on the
    // list), not to define operations; chosen, the payment is saved.
    void aPaymentAsksForItsOperation()
    {
        Kasa k;
        k.db->execute(QStringLiteral("UPDATE swrka SET StartDok = 'KP', StartOper = 1"));
        QPointer<dokKADOK> w = new dokKADOK(nullptr, k.db.get(), k.reg);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->cmbOperacja->Value().toInt(), 1);
        w->txtData->setDate(d(4));
        w->cmbDok->setValue(QStringLiteral("KW"));
        QVERIFY(w->cmbOperacja->Value().isNull());
        typeInto(w->txtKwota, QStringLiteral("50"));
        m_desktop->expectMessage(ZapisTexts::chooseOperation(), QString(), MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmbOperacja));
        QCOMPARE(k.rows(), QStringList());
        w->cmbOperacja->setValue(2);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KW 0 -50 =-50 []")});
        delete w.data();
    }

    // An error the numbering met under the save's write lock is reported by
    // the editor once the lock is gone; then the refusal is shown and the
    // input stays.
    void numberingErrorReportedAfterTheSave()
    {
        Kasa k;
        store(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        dokKADOK w(nullptr, k.db.get(), k.reg);
        w.show();
        w.txtData->setDate(d(5));
        w.cmbOperacja->setValue(1);
        typeInto(w.txtKwota, QStringLiteral("10"));
        k.breakNumbering();
        QStringList reported;
        const ErrorReporterFn previous = setErrorReporter([&](const QString &label, const AppError &) {
            reported << label + (k.db->inTransaction() ? QStringLiteral(" [pod blokadą zapisu]") : QString());
        });
        m_desktop->expectMessage(QStringLiteral("\"?\" nie jest numerem dokumentu: nie można nadać numeru. Sprawdź "
                                                "datę dokumentu i sposób numeracji w parametrach rejestru, a potem "
                                                "spróbuj ponownie."),
                                 QString(), MsgAnswer::Ok);
        const bool saved = w.ZapiszDokument();
        setErrorReporter(previous);
        QVERIFY(!saved);
        QCOMPARE(reported, QStringList{QStringLiteral("NumerSzablonOdczyt:swrka")});
        QCOMPARE(w.txtKwota->amount(), amount("10"));
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []")});
    }

    // Another station keeps the file (a list left reading there, or a save
    // of its own) for longer than any save waits: the save waits while the
    // editor shows it (busy pointer, the status line), takes no input
    // meanwhile, gives up within about the wait limit (not 31 s), tells
    // the user plainly, keeps what was typed and writes nothing.
    // Held whole for 12 s (a commit under way there), the read before the
    // save gives up, and the save does not wait again: the whole save has one
    // wait, shorter than the hold.
    void saveThatMustWaitGivesUp_data()
    {
        QTest::addColumn<int>("hold");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("a read open there") << int(lumotest::OtherStation::Hold::Read) << 15000;
        QTest::newRow("a save under way there") << int(lumotest::OtherStation::Hold::Write) << 15000;
        QTest::newRow("the whole file held 12 s") << int(lumotest::OtherStation::Hold::Exclusive) << 12000;
    }
    void saveThatMustWaitGivesUp()
    {
        QFETCH(int, hold);
        QFETCH(int, holdMs);
        Kasa k;
        dokKADOK editor(nullptr, k.db.get(), k.reg);
        dokKADOK *w = &editor;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        typeKp(w);
        WaitWatch watch(w, *m_desktop);
        lumotest::HookGuard reporter(setErrorReporter, &ShowErrorDialog);
        lumotest::OtherStation other(k.path, QStringLiteral("SELECT count(*) FROM swrka"), holdMs, QString(),
                                     lumotest::OtherStation::Hold(hold));
        QVERIFY2(other.started(), qPrintable(other.output()));
        m_desktop->expectMessage(QStringLiteral("Nie można zapisać: bazy danych używa teraz inne stanowisko. "
                                                "Spróbuj ponownie za chwilę."),
                                 QString(), MsgAnswer::Ok);
        // The station holds for 15 s: the refusal itself shows that the save
        // gave up before then rather than waiting for it (no clock here).
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(m_desktop->messages[0].icon, MsgIcon::Exclamation);
        QVERIFY(watch.shownOnce());
        QCOMPARE(watch.textWhileWaiting, QStringLiteral("Inne stanowisko używa bazy – czekam..."));
        QCOMPARE(watch.frame.waitText, QString());
        QCOMPARE(watch.busyAdded, 0);
        // The input stays, nothing is written.
        QVERIFY(w->isVisible());
        QCOMPARE(w->txtNazKon->Text(), QStringLiteral("Anna Kowalska"));
        QCOMPARE(w->txtKwota->amount(), amount("250,5"));
        QCOMPARE(w->txtData->date(), d(4));
        QCOMPARE(k.rows(), QStringList());
    }

    // The station lets go while the save waits (once the wait is shown): the
    // save waits, showing it, and then goes through once (the click during
    // the wait did not save again, Escape did not close the editor first).
    void saveWaitsForAStationThatLetsGo()
    {
        Kasa k;
        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        QPointer<dokKADOK> guard(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        typeKp(w);
        WaitWatch watch(w, *m_desktop);
        lumotest::HookGuard reporter(setErrorReporter, &ShowErrorDialog);
        lumotest::OtherStation other(k.path, QStringLiteral("SELECT count(*) FROM swrka"),
                                     lumotest::OtherStation::UntilLetGo, QString(), lumotest::OtherStation::Hold::Read);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other, DatabaseWait::Continues);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull()); // saved and closed
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(watch.shownOnce());
        QCOMPARE(watch.textWhileWaiting, QStringLiteral("Inne stanowisko używa bazy – czekam..."));
        QCOMPARE(watch.frame.waitText, QString());
        QCOMPARE(watch.busyAdded, 0);
        QVERIFY(letGo.waited());
        QCOMPARE(m_desktop->messages.size(), 0);
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-04 KP 0 +250.5 =250.5 []")});
    }

    // A correction's balance walk says how far it is on the status line and
    // lets the window answer between its slices: a queued call runs there
    // (and finds the file refused, the walk's work half done), while the
    // user's key, click and a close given meanwhile are thrown away. A
    // failure in the middle of the walk leaves every row as it was and the
    // editor open with the user's input; the next "Zapisz" saves.
    void correctionWalkShownAndFailsWhole()
    {
        Kasa k;
        store(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        store(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        for (int i = 3; i <= 200; ++i)
            store(k, k.nowy(QStringLiteral("KP"), QString::number(i), d(6), "1", qPrintable(QString::number(67 + i))));
        const QStringList before = k.rows();
        QCOMPARE(before.last(), QStringLiteral("200 2024-03-06 KP 267 +1 =268 []"));

        WaitFrame frame;
        lumotest::HookGuard frameGuard(setMainFrame, &frame);
        QStringList reported;
        lumotest::HookGuard reporter(setErrorReporter,
                                     [&](const QString &label, const AppError &) { reported << label; });
        const int sliceBefore = setLongWorkSlice(0);
        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        QPointer<dokKADOK> guard(w);
        w->show();
        Recordset rs(*k.db);
        rs.open(QStringLiteral("SELECT * FROM kadok WHERE indrka = ? AND Numer = ?"), {k.reg, QStringLiteral("2")});
        w->PoprawKADOK(rs);
        rs.close();
        typeInto(w->txtKwota, QStringLiteral("40"));

        QStringList lines;
        int turns = 0, queued = 0, refused = 0;
        bool fail = true;
        lumotest::HookGuard hook(setLongWorkHook, [&](const QString &what, qint64 done, qint64 total) {
            if (done >= 0 && turns++ == 0) {
                QCoreApplication::postEvent(w->txtKwota,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
                const QPointF at(5, 5);
                QCoreApplication::postEvent(
                    w->cmdZapisz,
                    new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(
                    w->cmdZapisz,
                    new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
                QCoreApplication::postEvent(w, new QCloseEvent);
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        ++queued;
                        try {
                            k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok"));
                        } catch (const Error &e) {
                            refused += IsDatabaseBusy(e.error()) ? 1 : 0;
                        }
                    },
                    Qt::QueuedConnection);
            }
            ShowLongWork(what, done, total);
            if (done >= 0) {
                lines << frame.waitText;
                if (fail && done > 100)
                    throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
            }
        });

        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(ZapisTexts::recalculate(), QString(), MsgAnswer::Yes);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].endsWith(QStringLiteral(":ZapiszDokument")), qPrintable(reported[0]));
        QVERIFY(!guard.isNull() && w->isVisible());
        QCOMPARE(w->txtKwota->amount(), amount("40"));
        QCOMPARE(k.rows(), before);
        QCOMPARE(queued, 1);
        QCOMPARE(refused, 1);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), LongWorkText(BalanceWalkText(), 64, -1));
        QCOMPARE(frame.waitText, QString()); // the line gone with the work
        QCOMPARE(m_desktop->busyDepth, 0);

        fail = false;
        turns = 0;
        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(ZapisTexts::recalculate(), QString(), MsgAnswer::Yes);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(reported.size(), 1);
        QCOMPARE(k.rows().last(), QStringLiteral("200 2024-03-06 KP 257 +1 =258 []"));
        setLongWorkSlice(sliceBefore);
    }

    void correctionAndPrintout()
    {
        Kasa k;
        store(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        store(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        QList<WindowOpenRequest> printed;
        const WindowOpener before =
            setWindowOpener(QStringLiteral("rapPrint"), [&](const WindowOpenRequest &r) { printed << r; });

        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        QPointer<dokKADOK> guard(w);
        w->show();
        Recordset rs(*k.db);
        rs.open(QStringLiteral("SELECT * FROM kadok WHERE indrka = ? AND Numer = ?"), {k.reg, QStringLiteral("2")});
        w->PoprawKADOK(rs);
        QCOMPARE(w->windowTitle(), QStringLiteral("Dokument kasowy [Poprawa]"));
        QCOMPARE(w->cmbDok->Value().toString(), QStringLiteral("KW"));
        QCOMPARE(w->txtKwota->amount(), amount("30"));
        QCOMPARE(w->txtSaldoPocz->amount(), amount("100"));
        QCOMPARE(w->txtNazKon->Text(), QStringLiteral("Jan Nowak\n00-001 Warszawa"));
        typeInto(w->txtKwota, QStringLiteral("40"));
        w->cbDrukuj->setChecked(true);
        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(k.rows().last(), QStringLiteral("2 2024-03-05 KW 100 -40 =60 []"));
        setWindowOpener(QStringLiteral("rapPrint"), before);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].args.value(QStringLiteral("Dokument")).toString(), QStringLiteral("DOKKP"));
        QCOMPARE(printed[0].args.value(QStringLiteral("Lista")).toString(), QString());
        QCOMPARE(printed[0].caption, QStringLiteral("Wydruk dokumentu KW 2"));
        const QVariantList params = printed[0].args.value(QStringLiteral("Parametry")).toList();
        QCOMPARE(params.size(), 8);
        QCOMPARE(params[2].toString(), QStringLiteral("2"));
        QCOMPARE(params[4].value<Currency>(), amount("40"));
        QCOMPARE(params[6].toString(), QString());
    }
};

LUMO_TEST(TstDokKADOK)

#include "tst_dokkadok.moc"
