// The register windows: the wizard creating and deleting registers (its
// refusals shown through the door), the parameters dialog's lock of the
// numbering, its opening balance carried through the register's documents
// (what it leaves out told once the save is over), and the settled invoices
// re-marked when a register goes. The procedures under them:
// engine/registers/tst_rejestry.cpp.
#include "common/errorcapture.h"
#include "common/rejestryfixture.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "controls/kvlcombo.h"
#include "controls/kvlnumber.h"
#include "controls/numerszablon.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/session.h"
#include "controls/documentschange.h"
#include "controls/windows.h"
#include "registers/dlgParRejKasa.h"
#include "registers/kreRejKasa.h"
#include "registers/rejestrokna.h"
#include "engine/registers/numbering.h"
#include "engine/registers/rejestry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;
using namespace rejestrytest;

namespace {

// Looks a control up by object name among all of w's descendants. A missing control only logs a
// warning and returns null, so the log names the control before the caller dereferences the null
// pointer.
template <class T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

// Walks the wizard's road "Nowy" to the summary page.
void toSummary(kreRejKasa &k, const QString &name)
{
    // The wizard must start on "Start". The first Dalej leads to the name page, where the name is
    // typed before the loop walks the remaining pages.
    QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Start"));
    k.cmdDalej_Click();
    child<QLineEdit>(&k, "txtNazwa")->setText(name);
    // Each of these five clicks leaves the page just checked, so the last click, from
    // "Poczatkowe", lands on the summary.
    for (const char *page : {"Nowy", "Dokumenty", "NumCiaglosc", "NumSklad", "Poczatkowe"}) {
        QCOMPARE(k.AktualnaPlansza(), QString::fromLatin1(page));
        k.cmdDalej_Click();
    }
    QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Sprawdz"));
    // On the summary page the Dalej button reads "Utwórz", so the caller's next click creates the
    // register.
    QCOMPARE(child<QPushButton>(&k, "cmdDalej")->text(), QStringLiteral("Utwórz"));
}

// The door that notes whether a message was shown while the database held
// a transaction (and with it the write lock).
struct LockWatch : ScriptedDesktop {
    // The flag is sticky: once one message appears inside a transaction it stays true, and a later
    // message shown outside one cannot clear it.
    bool locked = false;
    MsgAnswer message(const MessageRequest &r) override
    {
        // The flag is read before the scripted answer is given, so it reflects the database at the
        // moment the message would appear.
        locked = locked || db().inTransaction();
        return ScriptedDesktop::message(r);
    }
};

// An open list of the register's documents: hears what changed.
struct DocumentsList : QWidget, RegisterDocumentsListener {
    // Each change notice is kept in the order received; tests count the notices to see how many a
    // single save raised.
    QList<RegisterDocumentsChange> heard;
    DocumentsList()
    {
        // Registering this widget as an open window is what brings it the notices collected in
        // heard.
        setObjectName(QStringLiteral("listaDokumentow"));
        RegisterWindow(this);
    }
    void RegisterDocumentsChanged(const RegisterDocumentsChange &c) override { heard << c; }
};

} // namespace

// Every slot works on one database file in a temporary folder. Init empties the tables before each
// test, so each test adds its own registers and documents.
class TstRejestryOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this once, before all tests. The file lives in m_dir and is removed with the
    // folder.
    void initTestCase() { QVERIFY(ConnectNewBase(m_dir.filePath(QStringLiteral("rejestry.mdb")))); }
    void cleanupTestCase() { BaseDisconnect(); }
    // Qt Test calls this before each test function and before each data row, so registers left by
    // one test never show up in another.
    void init() { ResetTables(); }

    // The default road creates the register with the usual settings.
    void wizardCreatesWithDefaults()
    {
        ScriptedDesktop d;
        kreRejKasa k;
        // Fixing today's date at 15 March 2024 makes the sample numbers below predictable,
        // starting in month 03 of year 24.
        k.setDzisiaj(QDate(2024, 3, 15));
        k.cmdDalej_Click();
        child<QLineEdit>(&k, "txtNazwa")->setText(QStringLiteral("Kasa 1"));
        // Three clicks pass the name page, the documents page and the continuity page, reaching
        // the page where the number is composed.
        for (int i = 0; i < 3; ++i)
            k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("NumSklad"));
        // With continuous numbering the counter does not restart in April: 3 and 4 carry on from
        // March's 1 and 2. The year shows two digits, as Rok[2] asks.
        QCOMPARE(child<QLabel>(&k, "labPrzykNum")->text(),
                 QStringLiteral("Przykładowe numery:\r\n1/03/24; 2/03/24; 3/04/24; 4/04/24"));
        // Two more clicks pass the opening values page and reach the summary.
        k.cmdDalej_Click();
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Sprawdz"));
        const QString summary = child<QPlainTextEdit>(&k, "txtParam")->toPlainText();
        QVERIFY2(summary.contains(QStringLiteral("Postać numeru: Numer/Numer/Miesiąc/Rok [2]")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("Rodzaj: Standardowy")));
        QVERIFY(summary.contains(QStringLiteral("Waluta: PLN - Złoty polski")));
        // No start document or operation was chosen, so the summary ends with "(brak)" for both.
        QVERIFY(summary.endsWith(QStringLiteral("Początkowy dokument: (brak)\nPoczątkowa operacja: (brak)")));
        // This click, on "Utwórz", writes the register row that is read back below.
        k.cmdDalej_Click();

        Statement st(db(), QStringLiteral("SELECT nazwa, rodzaj, waluta, NumSzablon, NumAuto, NumMiesieczna, "
                                          "StartDotLinie, StartDok, StartOper, AutoRaport, BlokPopraw, NumEdycja "
                                          "FROM swrka"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Kasa 1"));
        QCOMPARE(st.value(1).toString(), QStringLiteral("S"));
        QCOMPARE(st.value(2).toString(), QStringLiteral("PLN"));
        QCOMPARE(st.value(3).toString(), QStringLiteral("Numer/Miesiąc/Rok[2]"));
        QCOMPARE(st.value(4).toInt(), 1);
        QCOMPARE(st.value(5).toInt(), 0);
        QCOMPARE(st.value(6).toInt(), 10);
        // Start document and start operation are stored as NULL, not as empty text.
        QVERIFY(st.value(7).isNull());
        QVERIFY(st.value(8).isNull());
        // The three flags are checked together through their sum.
        QCOMPARE(st.value(9).toInt() + st.value(10).toInt() + st.value(11).toInt(), 0);
        // A second row must not exist: the wizard created exactly one register.
        QVERIFY(!st.step());
        QCOMPARE(child<QPlainTextEdit>(&k, "txtKoniec")->toPlainText(),
                 QStringLiteral("Rejestr o nazwie: Kasa 1 został poprawnie utworzony. Aby zmienić parametry "
                                "rejestru wybierz z menu Narzędzia polecenie Parametry rejestru..."));
        // After creation Dalej is hidden and Anuluj reads "Zamknij", so closing is the only way
        // on.
        QVERIFY(child<QPushButton>(&k, "cmdDalej")->isHidden());
        QCOMPARE(child<QPushButton>(&k, "cmdAnuluj")->text(), QStringLiteral("Zamknij"));
    }

    // A name taken in any letter case is refused at "Utwórz" and the wizard stays.
    void duplicateNameRefused_data()
    {
        // Three letter cases of the stored "Kasa Łódź". The Polish letters check that the
        // case-blind comparison also covers letters outside A to Z.
        QTest::addColumn<QString>("typed");
        QTest::newRow("same") << "Kasa Łódź";
        QTest::newRow("upper") << "KASA ŁÓDŹ";
        QTest::newRow("lower") << "kasa łódź";
    }
    void duplicateNameRefused()
    {
        QFETCH(QString, typed);
        // The taken name is stored before the wizard opens, so the check at "Utwórz" finds it.
        addRegister(QStringLiteral("Kasa Łódź"));
        ScriptedDesktop d;
        kreRejKasa k;
        toSummary(k, typed);
        // The message quotes the name as typed, not as stored, so each row expects its own text.
        d.expectMessage(QStringLiteral("Rejestr o nazwie: ") + typed
                            + QStringLiteral(" istnieje w bazie. Zmień nazwę rejestru i spróbuj ponownie."),
                        QString(), MsgAnswer::Ok);
        k.cmdDalej_Click();
        // After the refusal the wizard stays on the summary, with the create button still armed.
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Sprawdz"));
        QCOMPARE(child<QPushButton>(&k, "cmdDalej")->text(), QStringLiteral("Utwórz"));
        // Only the original register exists: the refused create wrote nothing.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swrka")).toInt(), 1);
        // Going back restores the plain "Dalej >" caption, so the create label belongs to the
        // summary page alone.
        k.cmdWstecz_Click();
        QCOMPARE(child<QPushButton>(&k, "cmdDalej")->text(), QStringLiteral("Dalej >"));
    }

    // The page checks stop Dalej and leave the page as it was.
    void wizardPageChecks()
    {
        ScriptedDesktop d;
        kreRejKasa k;
        // This moves from Start to the name page. The next Dalej, with the name still empty, is
        // refused.
        k.cmdDalej_Click();
        d.expectMessage(QStringLiteral("Wprowadź nazwę rejestru i spróbuj ponownie."), QString(), MsgAnswer::Ok);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Nowy"));
        child<QLineEdit>(&k, "txtNazwa")->setText(QStringLiteral("Kasa 2"));
        // These clicks pass the name page and the documents page to reach the continuity page,
        // where monthly numbering is chosen.
        k.cmdDalej_Click();
        k.cmdDalej_Click();
        child<QRadioButton>(&k, "obNumMiesieczna")->setChecked(true);
        k.cmdDalej_Click();
        auto *s2 = child<QComboBox>(&k, "cmbNumS2");
        auto *s3 = child<QComboBox>(&k, "cmbNumS3");
        // The second component is set to the entry whose data is an empty string, and the third to
        // the four-digit year. This gives monthly numbering with no month in the number, which the
        // page must refuse.
        s2->setCurrentIndex(s2->findData(QString("")));
        s3->setCurrentIndex(s3->findData(QStringLiteral("/Rok[4]")));
        d.expectMessage(QStringLiteral("Jeżeli ustawiłeś numerację miesięczną to jeden ze składników numeru "
                                       "musi zawierać miesiąc. Zmień postać numeru lub ciągłość numeracji "
                                       "i spróbuj ponownie."),
                        QString(), MsgAnswer::Ok);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("NumSklad"));
        // Month without year: the question, Yes keeps the page, No goes on.
        s2->setCurrentIndex(s2->findData(QStringLiteral("/Miesiąc")));
        s3->setCurrentIndex(s3->findData(QString("")));
        const QString noYear = QStringLiteral("Numer nie zawiera roku. Jeżeli chcesz przechowywać w bazie dane z "
                                              "wielu lat wymagane jest, aby w numerze dokumentu zawarty był rok. "
                                              "Chcesz zmienić postać numeru?");
        // Yes keeps the numbering page so the user can change the number form.
        d.expectMessage(noYear, QString(), MsgAnswer::Yes);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("NumSklad"));
        // No accepts a number without a year and moves on to the opening values page.
        d.expectMessage(noYear, QString(), MsgAnswer::No);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Poczatkowe"));
    }

    // The text of a numbering takes up to 5 printable characters of the
    // Polish code page, a blank and signs too, but never "/" (the template's
    // separator), in the wizard and in the parameters: typed key by key, a
    // key it does not take is left out; the box says so in its tooltip.
    // Composed into a template and read back, every text comes back whole.
    void numberingTextTakesWhatFits()
    {
        ScriptedDesktop d;
        kreRejKasa k;
        // The wizard and the parameters dialog are each checked against the same table, since each
        // has its own txtNumPo.
        dlgParRejKasa dlg;
        // Each row pairs what is typed with what the box keeps. "/" is dropped ("A/B" becomes
        // "AB"). A sixth character is dropped ("WWWWWW" keeps five). The Cyrillic letter and the
        // digraph fall outside the code page and are dropped, while the other characters stay in
        // order.
        const struct {
            QString typed, taken;
        } table[] = {
            {QStringLiteral("WĄWÓZ"), QStringLiteral("WĄWÓZ")},  {QStringLiteral("KP-1."), QStringLiteral("KP-1.")},
            {QStringLiteral("#&+()"), QStringLiteral("#&+()")},  {QStringLiteral(" K P "), QStringLiteral(" K P ")},
            {QStringLiteral("§°€!?"), QStringLiteral("§°€!?")},  {QStringLiteral("A/B"), QStringLiteral("AB")},
            {QStringLiteral("WWWWWW"), QStringLiteral("WWWWW")}, {QStringLiteral("Ж@K/Ǆ%P"), QStringLiteral("@K%P")}};
        for (QLineEdit *text : {child<QLineEdit>(&k, "txtNumPo"), child<QLineEdit>(&dlg, "txtNumPo")}) {
            QVERIFY(text);
            // Enabled by hand, because a disabled widget receives no key events, whatever page the
            // wizard shows.
            text->setEnabled(true);
            for (const auto &c : table) {
                text->clear();
                for (const QChar ch : c.typed) {
                    // Each character goes in as a key press and release carrying the character as
                    // text, so it passes the box's input filtering. setText would skip the
                    // validator.
                    QTest::sendKeyEvent(QTest::Press, text, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                    QTest::sendKeyEvent(QTest::Release, text, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                }
                QCOMPARE(text->text(), c.taken);
            }
            // Both boxes must explain their limits in a tooltip.
            QVERIFY(!text->toolTip().isEmpty());
        }
        // Read back from the stored template: the components and the text.
        auto *s1 = child<QComboBox>(&dlg, "cmbNumS1");
        auto *s2 = child<QComboBox>(&dlg, "cmbNumS2");
        auto *s3 = child<QComboBox>(&dlg, "cmbNumS3");
        auto *text = child<QLineEdit>(&dlg, "txtNumPo");
        // Some texts look like template syntax ("Rok[2", "Miesi"), and others hold signs and
        // blanks. They check that reading a template back splits only on "/" and never takes the
        // text for a component.
        for (const QString &t : {QStringLiteral(" "), QStringLiteral("#"), QStringLiteral("&"), QStringLiteral("+"),
                                 QStringLiteral("("), QStringLiteral("(1)"), QStringLiteral(" A B "),
                                 QStringLiteral("#&+()"), QStringLiteral("Rok[2"), QStringLiteral("Miesi")}) {
            // Each text is tried with and without a third component, so it sits either third or
            // fourth in the template.
            for (const QString &c3 : {QString(""), QStringLiteral("/Rok[4]")}) {
                s2->setCurrentIndex(s2->findData(QStringLiteral("/Miesiąc")));
                s3->setCurrentIndex(s3->findData(c3));
                text->setText(t);
                const QString templ = NumerSzablonZloz(s1, s2, s3, text);
                // For example, "/Miesiąc" with no third component and the text "#" compose
                // "Numer/Miesiąc/#".
                QCOMPARE(templ, QStringLiteral("Numer/Miesiąc") + c3 + QLatin1Char('/') + t);
                // Showing an empty template first resets the controls, so the next call must set
                // every control from the template itself.
                NumerSzablonPokaz(QString(), s2, s3, text);
                NumerSzablonPokaz(templ, s2, s3, text);
                QCOMPARE(s2->currentData().toString(), QStringLiteral("/Miesiąc"));
                QCOMPARE(s3->currentData().toString(), c3);
                QCOMPARE(text->text(), t);
            }
        }
        // LUMO_SHOTS=<folder>: the wizard's numbering page as the user sees it.
        if (const QString out = qEnvironmentVariable("LUMO_SHOTS"); !out.isEmpty()) {
            // The wizard walks from Start to its numbering page as in the first test, filled with
            // the longest text the box takes.
            k.cmdDalej_Click();
            child<QLineEdit>(&k, "txtNazwa")->setText(QStringLiteral("Kasa 1"));
            for (int i = 0; i < 3; ++i)
                k.cmdDalej_Click();
            child<QLineEdit>(&k, "txtNumPo")->setText(QStringLiteral("WWWWW"));
            k.show();
            QVERIFY(QTest::qWaitForWindowExposed(&k));
            k.grab().save(out + QStringLiteral("/kreRejKasa-NumSklad.png"));
        }
    }

    // Numbering and kind are locked while the register has documents; Ctrl+X
    // on the tab "Numeracja" unlocks them.
    void lockRule()
    {
        // Kasa A gets one document and Kasa B none, so one dialog shows both lock states.
        const qint64 withDocs = addRegister(QStringLiteral("Kasa A"));
        const qint64 empty = addRegister(QStringLiteral("Kasa B"));
        addDoc(withDocs, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("10"), QStringLiteral("0"),
               QStringLiteral("10"));
        ScriptedDesktop d;
        dlgParRejKasa dlg;
        dlg.show();
        // These are the controls that follow the lock. cmbNumS1 is checked separately because it
        // stays disabled even when unlocked.
        const char *locked[] = {"fraCiaglosc", "fraSposob", "cmbNumS2", "cmbNumS3", "txtNumPo", "cmbRodzaj"};
        const auto enabledStates = [&] {
            QList<bool> on;
            for (const char *n : locked)
                on << child<QWidget>(&dlg, n)->isEnabled();
            return on;
        };
        // Six entries, one per name in locked and in the same order.
        const QList<bool> allOn(6, true), allOff(6, false);
        auto *tabs = child<QTabWidget>(&dlg, "tabRej");
        // The dialog opens on the third tab, not on "Numeracja" at index 1.
        QCOMPARE(tabs->currentIndex(), 2);

        // RejestrChange loads the register chosen by setNumRejestr. Every test calls the pair in
        // this order.
        dlg.setNumRejestr(qint32(withDocs));
        dlg.RejestrChange();
        QCOMPARE(enabledStates(), allOff);
        QVERIFY(!child<QWidget>(&dlg, "cmbNumS1")->isEnabled());
        QTest::keyClick(&dlg, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(enabledStates(), allOff); // not on "Numeracja": nothing
        tabs->setCurrentIndex(1);
        // Shift+Ctrl+X is ignored: the modifiers must be exactly Ctrl.
        QTest::keyClick(&dlg, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(enabledStates(), allOff); // Ctrl alone
        QTest::keyClick(&dlg, Qt::Key_X, Qt::ControlModifier);
        // Plain Ctrl+X on "Numeracja" unlocks all six controls at once.
        QCOMPARE(enabledStates(), allOn);
        QVERIFY(!child<QWidget>(&dlg, "cmbNumS1")->isEnabled());

        // Reloading the same register locks it again, so the unlock lasts only until the register
        // is read anew.
        dlg.setNumRejestr(qint32(withDocs));
        dlg.RejestrChange();
        QCOMPARE(enabledStates(), allOff);
        // A register without documents opens unlocked, with no key needed.
        dlg.setNumRejestr(qint32(empty));
        dlg.RejestrChange();
        QCOMPARE(enabledStates(), allOn);
        QCOMPARE(child<QLineEdit>(&dlg, "txtNazdzial")->text(), QStringLiteral("Kasa B"));
        // Just loaded and not yet changed, the Zastosuj button is disabled.
        QVERIFY(!child<QPushButton>(&dlg, "cmdZastosuj")->isEnabled());
    }

    // The month rule of the parameters dialog.
    void monthlyNeedsMonth_data()
    {
        QTest::addColumn<QString>("c2");
        QTest::addColumn<QString>("c3");
        QTest::addColumn<bool>("saved");
        // In "year only", monthly numbering has no month component, so the save is refused and the
        // row keeps its template and flag. "month and year" passes, and both are stored.
        QTest::newRow("year only") << "/Rok[4]"
                                   << "" << false;
        QTest::newRow("month and year") << "/Miesiąc"
                                        << "/Rok[4]" << true;
    }
    void monthlyNeedsMonth()
    {
        QFETCH(QString, c2);
        QFETCH(QString, c3);
        QFETCH(bool, saved);
        // addRegister stores the template "Numer/Rok[4]" with monthly numbering off. These are the
        // values the refused row expects to find unchanged.
        const qint64 reg = addRegister(QStringLiteral("Kasa M"));
        ScriptedDesktop d;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        child<QRadioButton>(&dlg, "obNumMiesieczna")->setChecked(true);
        auto *s2 = child<QComboBox>(&dlg, "cmbNumS2");
        auto *s3 = child<QComboBox>(&dlg, "cmbNumS3");
        s2->setCurrentIndex(s2->findData(c2));
        s3->setCurrentIndex(s3->findData(c3));
        if (!saved)
            d.expectMessage(QStringLiteral("Jeżeli ustawiona jest miesięczna numeracja dokumentów wymagane jest "
                                           "aby w numerze dokumentu zawarty był numer miesiąca. Zmień sposób "
                                           "numeracji i spróbuj ponownie."),
                            QString(), MsgAnswer::Ok);
        // Zapisz reports whether it saved. A refusal leaves the stored row untouched.
        QCOMPARE(dlg.Zapisz(), saved);
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 saved ? QStringLiteral("Numer/Miesiąc/Rok[4]") : QStringLiteral("Numer/Rok[4]"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumMiesieczna FROM swrka WHERE indrka = ?"), {reg}).toInt(),
                 saved ? 1 : 0);
        // A refusal also switches to tab 1, where the numbering controls are, so the user sees
        // what to change.
        if (!saved)
            QCOMPARE(child<QTabWidget>(&dlg, "tabRej")->currentIndex(), 1);
    }

    // A template whose numbers could outgrow the number column within a
    // period is refused in plain words by the wizard's page and by the
    // parameters; one the register already has is saved again as it is.
    void templateMustFitTheNumberColumn()
    {
        // Numer, two four-digit years and a five-character text make up the template that both the
        // wizard and the dialog must refuse.
        const QString wide = QStringLiteral("Numer/Rok[4]/Rok[4]/WWWWW");
        {
            ScriptedDesktop d;
            kreRejKasa k;
            k.cmdDalej_Click();
            child<QLineEdit>(&k, "txtNazwa")->setText(QStringLiteral("Kasa W"));
            for (int i = 0; i < 3; ++i)
                k.cmdDalej_Click();
            QCOMPARE(k.AktualnaPlansza(), QStringLiteral("NumSklad"));
            auto *s2 = child<QComboBox>(&k, "cmbNumS2");
            auto *s3 = child<QComboBox>(&k, "cmbNumS3");
            s2->setCurrentIndex(s2->findData(QStringLiteral("/Rok[4]")));
            s3->setCurrentIndex(s3->findData(QStringLiteral("/Rok[4]")));
            child<QLineEdit>(&k, "txtNumPo")->setText(QStringLiteral("WWWWW"));
            // The expected text comes from NumerSzablonOdmowa for this same template, so the test
            // follows whatever wording that function gives.
            d.expectMessage(NumerSzablonOdmowa(wide), QString(), MsgAnswer::Ok);
            k.cmdDalej_Click();
            d.verifyDone();
            QCOMPARE(k.AktualnaPlansza(), QStringLiteral("NumSklad"));
            // One character shorter, the template fits and the page moves on.
            child<QLineEdit>(&k, "txtNumPo")->setText(QStringLiteral("WWWW"));
            k.cmdDalej_Click();
            QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Poczatkowe"));
        }
        const qint64 reg = addRegister(QStringLiteral("Kasa P"));
        // Kasa S is written straight to the table with the wide template, bypassing the checks, to
        // stand for a register that already has it.
        const qint64 old = addRegister(QStringLiteral("Kasa S"), wide);
        ScriptedDesktop d;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        auto *s2 = child<QComboBox>(&dlg, "cmbNumS2");
        auto *s3 = child<QComboBox>(&dlg, "cmbNumS3");
        s2->setCurrentIndex(s2->findData(QStringLiteral("/Rok[4]")));
        s3->setCurrentIndex(s3->findData(QStringLiteral("/Rok[4]")));
        child<QLineEdit>(&dlg, "txtNumPo")->setText(QStringLiteral("WWWWW"));
        d.expectMessage(NumerSzablonOdmowa(wide), QString(), MsgAnswer::Ok);
        // The save is refused: nothing is written, and the dialog turns to tab 1.
        QVERIFY(!dlg.Zapisz());
        d.verifyDone();
        QCOMPARE(child<QTabWidget>(&dlg, "tabRej")->currentIndex(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Numer/Rok[4]"));
        child<QLineEdit>(&dlg, "txtNumPo")->setText(QStringLiteral("WWWW"));
        // With four characters the same choice of components is saved whole.
        QVERIFY(dlg.Zapisz());
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Numer/Rok[4]/Rok[4]/WWWW"));
        // The register that has the wide template keeps it through a save.
        dlg.setNumRejestr(qint32(old));
        dlg.RejestrChange();
        child<QLineEdit>(&dlg, "txtNazdzial")->setText(QStringLiteral("Kasa stara"));
        // Only the name changed. The unchanged wide template is written back without a refusal, so
        // the message count stays at the one from the refused save.
        QVERIFY(dlg.Zapisz());
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"), {old}).toString(), wide);
        QCOMPARE(d.messages.size(), qsizetype(1));
    }

    // A name and a numbering text another program stored longer than the
    // boxes take typed are shown whole, and a save of another parameter
    // keeps them as stored. Typed, the name still stops at 20 characters:
    // the box takes no key past what it holds and follows the text down;
    // a long name changed is refused, the input kept.
    void storedLongTextsShownWholeAndKept()
    {
        const QString nazwa = QStringLiteral("Kasa oddziału Łódź Bałuty Pn"); // 28
        const QString szablon = QStringLiteral("Numer/Rok[4]/KASA-1");        // text of 6
        // Written straight to the table, the 28-character name and the 6-character text exceed
        // what a user may type: 20 and 5.
        const qint64 reg = addRegister(nazwa, szablon);
        const qint64 krotki = addRegister(QStringLiteral("Kasa K"));
        ScriptedDesktop d;
        dlgParRejKasa dlg;
        auto *name = child<QLineEdit>(&dlg, "txtNazdzial");
        auto *text = child<QLineEdit>(&dlg, "txtNumPo");
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        QCOMPARE(name->text(), nazwa);
        QCOMPARE(text->text(), QStringLiteral("KASA-1"));
        // A stored text beyond the typing limit still counts as acceptable input, so it does not
        // block a save.
        QVERIFY(text->hasAcceptableInput());
        // Only a flag changes. The save must write back the long name and template unchanged and
        // show no message.
        child<QCheckBox>(&dlg, "cbBlokPopraw")->setChecked(true);
        QVERIFY(dlg.Zapisz());
        QCOMPARE(d.messages.size(), qsizetype(0));
        {
            Statement st(db(), QStringLiteral("SELECT nazwa, NumSzablon, BlokPopraw FROM swrka WHERE indrka = ?"));
            st.bindAll({reg});
            QVERIFY(st.step());
            QCOMPARE(st.value(0).toString(), nazwa);
            QCOMPARE(st.value(1).toString(), szablon);
            QCOMPARE(st.value(2).toInt(), 1);
        }
        QCOMPARE(name->text(), nazwa); // read anew after the save

        // LUMO_SHOTS=<folder>: the dialog with the long name as the user sees it.
        if (const QString out = qEnvironmentVariable("LUMO_SHOTS"); !out.isEmpty()) {
            child<QTabWidget>(&dlg, "tabRej")->setCurrentIndex(1);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.grab().save(out + QStringLiteral("/dlgParRejKasa-dluga-nazwa.png"));
            dlg.hide();
        }

        // Typing: nothing past the 28 held; shortened, nothing past 20.
        QTest::keyClicks(name, QStringLiteral("X"));
        QCOMPARE(name->text(), nazwa);
        // One Backspace at position 5 leaves 27 characters. The limit follows down to 27, so the X
        // typed at the cursor is refused.
        name->setCursorPosition(5);
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->cursorPosition(), 4); // the cursor stays where the user works
        QTest::keyClicks(name, QStringLiteral("X"));
        QCOMPARE(name->text(), nazwa.left(4) + nazwa.mid(5));
        // From the end, ten Backspaces leave 17 characters. The box then takes typed keys up to
        // 20, so "ABCDEFGH" keeps only "ABC".
        name->end(false);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("ABCDEFGH"));
        QCOMPARE(name->text(), nazwa.left(4) + nazwa.mid(5, 13) + QStringLiteral("ABC")); // 20
        // The numbering text, stored with 6 characters, likewise refuses a key beyond what it
        // holds.
        QTest::keyClicks(text, QStringLiteral("X"));
        QCOMPARE(text->text(), QStringLiteral("KASA-1"));

        // A long name changed (pasted over the whole) is refused; input and
        // file kept.
        dlg.RejestrChange();
        QCOMPARE(name->text(), nazwa);
        QString inna = nazwa;
        // Changing the last character keeps the length at 28 but makes a different name, which the
        // save checks against the column's 20.
        inna[27] = u'd';
        name->selectAll();
        // Replacing the whole text, the box takes all 28 characters, so it is the save that must
        // refuse them.
        name->insert(inna);
        d.expectMessage(QStringLiteral("Pole 'swrka.nazwa' jest za małe, aby przyjąć wprowadzane dane (najwyżej 20 "
                                       "znaków, podano 28). Wprowadź mniej danych."),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!dlg.Zapisz());
        d.verifyDone();
        QCOMPARE(name->text(), inna);
        // The stored name is unchanged, and the box keeps the rejected input for correction.
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString(), nazwa);

        // The next register's boxes take typed no more than their own limits.
        dlg.setNumRejestr(qint32(krotki));
        dlg.RejestrChange();
        QCOMPARE(name->text(), QStringLiteral("Kasa K"));
        // Kasa K has a short name, so typing stops at 20: the 6 held plus 14 of the 19 typed.
        QTest::keyClicks(name, QStringLiteral(" 0123456789ABCDEFGH"));
        QCOMPARE(name->text(), QStringLiteral("Kasa K 0123456789ABC"));
        QTest::keyClicks(text, QStringLiteral("ABCDEFG"));
        // The numbering text stops at 5 characters for a register whose stored text is within the
        // limit.
        QCOMPARE(text->text(), QStringLiteral("ABCDE"));
    }

    // 500 -> 600 moves every later balance by 100, in one transaction, and
    // the open lists of the register's documents hear of it.
    void openingBalanceMovesChain()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa S"));
        // The documents are chained by balance, each opening with the previous closing: 500 + 50 =
        // 550, 550 − 30 = 520, 520 + 5 = 525.
        addDoc(reg, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("50"), QStringLiteral("500"),
               QStringLiteral("550"));
        addDoc(reg, QStringLiteral("2/2024"), QStringLiteral("KW"), QStringLiteral("30"), QStringLiteral("550"),
               QStringLiteral("520"));
        // The third document carries its own date in April, and the shift must still reach it.
        addDoc(reg, QStringLiteral("3/2024"), QStringLiteral("KP"), QStringLiteral("5"), QStringLiteral("520"),
               QStringLiteral("525"), QDate(2024, 4, 2));
        ScriptedDesktop d;
        // Created before the save, so it is an open list when the change is announced.
        DocumentsList list;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        auto *saldo = child<KvlNumber>(&dlg, "txtSaldoPocz");
        // The dialog shows 500, where the chain opens.
        QCOMPARE(saldo->amount(), std::optional<Currency>(Currency::fromInt(500)));
        saldo->setTextValue(QStringLiteral("600"));
        QVERIFY(dlg.Zapisz());
        // balances lists opening>closing for each document. Every value moved by 600 − 500 = 100,
        // so 500>550 became 600>650, and so on down the chain.
        QCOMPARE(balances(reg), (QStringList{"600>650", "650>620", "620>625"}));
        // One notice covers the whole chain. It names the register, is not marked whole, and
        // carries an empty opcja.
        QCOMPARE(list.heard.size(), 1);
        QCOMPARE(list.heard[0].registerKey, reg);
        QVERIFY(!list.heard[0].whole);
        QVERIFY(list.heard[0].opcja.isEmpty()); // every row reads anew
        // The dialog now remembers 600: saving again changes nothing.
        QVERIFY(dlg.Zapisz());
        QCOMPARE(balances(reg), (QStringList{"600>650", "650>620", "620>625"}));
        // No second notice, since nothing changed.
        QCOMPARE(list.heard.size(), 1);
    }

    // A chain that cannot be rewritten leaves the register as it was: the
    // first document's balance and the register row included.
    void openingBalanceFailureChangesNothing()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa T"));
        addDoc(reg, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("50"), QStringLiteral("500"),
               QStringLiteral("550"));
        addDoc(reg, QStringLiteral("2/2024"), QStringLiteral("KW"), QStringLiteral("30"), QStringLiteral("550"),
               QStringLiteral("520"));
        // The trigger aborts any update of the second document, so the chain rewrite fails after
        // the first document may already have been rewritten.
        db().executeScript(QStringLiteral("CREATE TRIGGER broken BEFORE UPDATE ON kadok WHEN old.Numer = '2/2024' "
                                          "BEGIN SELECT RAISE(ABORT, 'zablokowany'); END;"));
        ScriptedDesktop d;
        lumotest::ErrorCapture errors;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        child<QLineEdit>(&dlg, "txtNazdzial")->setText(QStringLiteral("Kasa T2"));
        child<KvlNumber>(&dlg, "txtSaldoPocz")->setTextValue(QStringLiteral("600"));
        const bool ok = dlg.Zapisz();
        // The trigger is dropped before the checks, because a failing QVERIFY returns at once and
        // would skip a later drop.
        db().executeScript(QStringLiteral("DROP TRIGGER broken;"));
        QVERIFY(!ok);
        // Exactly one error is captured, under the label shown.
        QCOMPARE(errors.labels(), QStringList{QStringLiteral("Parametry rejestru kasowego:Zapisz")});
        // Both balances and the name change are undone together, so the name and the chain are
        // saved in one transaction.
        QCOMPARE(balances(reg), (QStringList{"500>550", "550>520"}));
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Kasa T"));
    }

    // Without a first document the balance is refused with a message; the
    // rest is stored, and the message waits until the write lock is released.
    void openingBalanceNeedsDocument()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa P"));
        // LockWatch notes whether the message appears while a transaction is open.
        LockWatch d;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        child<QLineEdit>(&dlg, "txtNazdzial")->setText(QStringLiteral("Kasa P2"));
        child<KvlNumber>(&dlg, "txtSaldoPocz")->setTextValue(QStringLiteral("100"));
        d.expectMessage(QStringLiteral("Zmiana salda początkowego wymaga istnienia przynajmniej jednego dokumentu "
                                       "kasowego. Wprowadź saldo początkowe do pierwszego numeru kasowego."),
                        QString(), MsgAnswer::Ok);
        // The save still succeeds: the name is stored and only the balance is refused.
        QVERIFY(dlg.Zapisz());
        // The message came after the write, outside the transaction.
        QVERIFY(!d.locked);
        QCOMPARE(d.messages.size(), 1);
        QCOMPARE(d.messages[0].icon, MsgIcon::Information);
        // The message is shown as information, owned by the dialog.
        QCOMPARE(d.messages[0].owner, static_cast<QWidget *>(&dlg));
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Kasa P2"));
        // The register's parameter reads "0" rather than the fallback "x", so a value exists under
        // its key and it is not the refused 100.
        QCOMPARE(BaseParRead(&db(), RejestrGrupaKlucz(reg), QStringLiteral("x")), QStringLiteral("0"));
    }

    // Another station (a second connection) changes the register while the
    // dialog is open: the save writes nothing, says so, and keeps the input.
    void parametersChangedElsewhere()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa Z"));
        LockWatch d;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        child<QLineEdit>(&dlg, "txtNazdzial")->setText(QStringLiteral("Kasa Z2"));
        // The second connection opens the same file. Raising NumEdycja after the dialog has read
        // the row is what the save must notice.
        auto inne = Database::open(db().path());
        inne->execute(QStringLiteral("UPDATE swrka SET NumEdycja = 1 WHERE indrka = ?"), {reg});
        d.expectMessage(QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono parametry rejestru, odkąd "
                                       "otwarto to okno. Nic nie zostało zapisane. Zamknij okno i otwórz parametry "
                                       "rejestru ponownie, aby zobaczyć zmianę."),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!dlg.Zapisz());
        // The message is an exclamation, and the typed name stays in the box for the user.
        QCOMPARE(d.messages.last().icon, MsgIcon::Exclamation);
        QCOMPARE(child<QLineEdit>(&dlg, "txtNazdzial")->text(), QStringLiteral("Kasa Z2"));
        // Read through the second connection, the stored name is still the old one.
        QCOMPARE(inne->scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Kasa Z"));
    }

    // A register deleted on another station while the dialog was open: the
    // save is refused with the message, shown with no lock held, and the
    // dialog stays with the input.
    void parametersOfDeletedRegister()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa U"));
        // A parameter is stored under the register's key, to show that the refused save leaves it
        // in place.
        QVERIFY(BaseParSave(&db(), RejestrGrupaKlucz(reg), QStringLiteral("7")));
        LockWatch d;
        dlgParRejKasa dlg;
        dlg.setNumRejestr(qint32(reg));
        dlg.RejestrChange();
        child<QLineEdit>(&dlg, "txtNazdzial")->setText(QStringLiteral("Kasa U2"));
        // The row disappears after the dialog has loaded it.
        db().execute(QStringLiteral("DELETE FROM swrka WHERE indrka = ?"), {reg});
        d.expectMessage(QStringLiteral("Rejestr nie istnieje w bazie: mógł zostać usunięty na innym stanowisku."),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!dlg.Zapisz());
        QVERIFY(!d.locked);
        QCOMPARE(child<QLineEdit>(&dlg, "txtNazdzial")->text(), QStringLiteral("Kasa U2"));
        // The refused save did not recreate the row.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swrka")).toInt(), 0);
        // The parameter "7" survives: the save did not go on to write or delete the register's
        // parameters.
        QCOMPARE(BaseParRead(&db(), RejestrGrupaKlucz(reg), QString()), QStringLiteral("7"));
    }

    // Deleting a register through the wizard takes its documents, reports
    // and own parameters, and the invoice they paid is marked again.
    void deleteRemarksInvoice()
    {
        const qint64 a = addRegister(QStringLiteral("Kasa A"));
        const qint64 b = addRegister(QStringLiteral("Kasa B"));
        // An invoice of 100, marked fully paid.
        db().execute(
            QStringLiteral("INSERT INTO fadok (Indrsp, Numer, WartBrutto, Zaplacono) VALUES (4, 'FV 1', ?, ?)"),
            {QVariant::fromValue(Currency::fromInt(100)), QVariant::fromValue(Currency::fromInt(100))});
        addDoc(a, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("60"), QStringLiteral("0"),
               QStringLiteral("60"));
        addDoc(b, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("40"), QStringLiteral("0"),
               QStringLiteral("40"));
        // Both cash documents, 60 in A and 40 in B, are tied to that invoice, so together they pay
        // it.
        db().execute(QStringLiteral("UPDATE kadok SET ZRodzaj = 'SPR', ZRejestr = 4, ZNumer = 'FV 1'"));
        db().execute(
            QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok) VALUES (?, '1', ?, 3, 2024)"),
            {a, QDate(2024, 3, 15)});
        // Each register has its own parameter, and only A's must go.
        QVERIFY(BaseParSave(&db(), RejestrGrupaKlucz(a), QStringLiteral("3")));
        QVERIFY(BaseParSave(&db(), RejestrGrupaKlucz(b), QStringLiteral("5")));

        ScriptedDesktop d;
        kreRejKasa k;
        // The delete road leads to the page where the register is chosen.
        child<QRadioButton>(&k, "opUsun")->setChecked(true);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Usun"));
        // Dalej is refused while no register is chosen.
        d.expectMessage(QStringLiteral("Wybierz rejestr i spróbuj ponownie."), QString(), MsgAnswer::Ok);
        k.cmdDalej_Click();
        child<KvlCombo>(&k, "cmbRejestrUsun")->setValue(a);
        const QString question = QStringLiteral("Rejestr zawiera dokumenty. Usunięcie rejestru spowoduje utratę "
                                                "dokumentów należących do rejestru. Operacja jest nieodwracalna. "
                                                "Usunąć rejestr wraz z dokumentami?.");
        // Because A has documents the wizard asks first. No keeps the page.
        d.expectMessage(question, QString(), MsgAnswer::No);
        k.cmdDalej_Click();
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("Usun"));
        QCOMPARE(d.messages.last().defaultButton, 2);
        d.expectMessage(question, QString(), MsgAnswer::Yes);
        k.cmdDalej_Click();
        // Yes moves on to the delete summary, which counts A's one document.
        QCOMPARE(k.AktualnaPlansza(), QStringLiteral("SprawdzUsun"));
        QVERIFY(child<QPlainTextEdit>(&k, "txtParam")->toPlainText().contains(QStringLiteral("Liczba dokumentów: 1")));
        QCOMPARE(child<QPushButton>(&k, "cmdDalej")->text(), QStringLiteral("Usuń"));
        k.cmdDalej_Click();

        QCOMPARE(child<QPlainTextEdit>(&k, "txtKoniec")->toPlainText(),
                 QStringLiteral("Rejestr o nazwie: Kasa A został poprawnie usunięty. "));
        // The invoice is marked again with what remains paid: 100 − 60 = 40, which is B's
        // document.
        QCOMPARE(db().scalar(QStringLiteral("SELECT Zaplacono FROM fadok")).toLongLong(), Currency::fromInt(40).raw());
        // A's documents, reports and register row are gone.
        for (const char *t : {"kadok", "karap", "swrka"})
            QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE indrka = ?").arg(QLatin1String(t)), {a})
                         .toInt(),
                     0);
        // B's document stays.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kadok WHERE indrka = ?"), {b}).toInt(), 1);
        // A's parameter row is removed, while B's keeps "5".
        QVERIFY(!db().scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = ?"), {RejestrGrupaKlucz(a)}).isValid());
        QCOMPARE(BaseParRead(&db(), RejestrGrupaKlucz(b), QString()), QStringLiteral("5"));
    }

    // The road "Modyfikuj" closes the wizard and opens the chosen register's
    // parameters.
    void modifyOpensParameters()
    {
        addRegister(QStringLiteral("Kasa A"));
        const qint64 b = addRegister(QStringLiteral("Kasa B"));
        ScriptedDesktop d;
        QStringList shown;
        // The runner takes over each modal window. It records the window's name and drives the
        // window instead of a user. The previous runner is kept to restore afterwards.
        const ModalRunner previous = setModalRunner([&](QWidget *w, QWidget *) {
            shown << w->objectName();
            // In the wizard it chooses Modyfikuj, moves on, picks Kasa B and moves on again, which
            // closes the wizard and opens the parameters.
            if (auto *k = qobject_cast<kreRejKasa *>(w)) {
                child<QRadioButton>(k, "opModyfikuj")->setChecked(true);
                k->cmdDalej_Click();
                child<KvlCombo>(k, "cmbRejestrMod")->setValue(b);
                k->cmdDalej_Click();
            } else if (auto *p = qobject_cast<dlgParRejKasa *>(w)) {
                // The parameters open on the register picked in the wizard, with its name loaded,
                // and are closed at once.
                QCOMPARE(p->NumRejestr(), b);
                QCOMPARE(child<QLineEdit>(p, "txtNazdzial")->text(), QStringLiteral("Kasa B"));
                p->cmdZamknij_Click();
            }
        });
        // The whole flow runs here, with both windows handled by the runner.
        KreatorRejestrowPokaz(nullptr);
        // The earlier runner is put back, so later tests show modal windows as before.
        setModalRunner(previous);
        // The wizard comes first and then the dialog, each exactly once.
        QCOMPARE(shown, (QStringList{"kreRejKasa", "dlgParRejKasa"}));
    }
};

LUMO_TEST(TstRejestryOkna)
#include "tst_rejestryokna.moc"
