/*
 * Builds the modeless consistency test of a cash register and runs its test and repair. A test
 * (sprawdz) locks the dialog through zablokuj, which also sets m_trwa, and calls the engine's
 * SprawdzSpojnosc with a callback that moves the progress bar and asks for a stop when Escape is
 * heard. It then keeps the result in m_wynik and enables repair only for complete findings. A
 * repair confirmed in cmdNapraw_Click runs Napraw on m_wynik, tells the open lists, and tests the
 * same register again. While m_trwa is set, reject and a second test or repair do nothing.
 */
#include "cashreports/dlgTestSpojnosci.h"

#include "controls/escapewatch.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/session.h"
#include "controls/documentschange.h"
#include "platform/desktop.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

namespace {

// Empty by default; sprawdz then listens to the keyboard through an EscapeWatch instead.
TestEscapeProbe g_probe;

} // namespace

// Swaps the probe and hands back the old one, so a test can put it back when it ends.
TestEscapeProbe setTestEscapeProbe(TestEscapeProbe probe)
{
    TestEscapeProbe old = std::move(g_probe);
    g_probe = std::move(probe);
    return old;
}

dlgTestSpojnosci::dlgTestSpojnosci(QWidget *parent, Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("dlgTestSpojnosci"));
    setWindowTitle(QStringLiteral("Test spójności rejestru"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_a = new QCheckBox(QStringLiteral("Sprawdź zgodność sald dokumentów kasowych"), this);
    m_a->setObjectName(QStringLiteral("cbsaldakasy"));
    m_b = new QCheckBox(QStringLiteral("Sprawdź zgodność sald raportów kasowych"), this);
    m_b->setObjectName(QStringLiteral("cbsaldaraportow"));
    m_c = new QCheckBox(QStringLiteral("Sprawdź przynależność dokumentów do raportów kasowych"), this);
    m_c->setObjectName(QStringLiteral("cbraporty"));
    for (QCheckBox *c : {m_a, m_b, m_c})
        c->setChecked(true);

    m_opis = new QPlainTextEdit(this);
    m_opis->setObjectName(QStringLiteral("txtOpis"));
    m_opis->setAccessibleName(QStringLiteral("Wynik testu"));
    m_opis->setReadOnly(true);
    m_opis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_opis->setMinimumSize(440, 160);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pBar"));
    m_bar->setAccessibleName(QStringLiteral("Postęp testu"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);

    m_sprawdz = new QPushButton(QStringLiteral("Sprawdź"), this);
    m_sprawdz->setObjectName(QStringLiteral("cmdSprawdz"));
    m_sprawdz->setDefault(true);
    m_napraw = new QPushButton(QStringLiteral("&Napraw"), this);
    m_napraw->setObjectName(QStringLiteral("cmdNapraw"));
    m_napraw->setAutoDefault(false);
    m_napraw->setEnabled(false);
    m_zamknij = new QPushButton(QStringLiteral("Anuluj"), this);
    m_zamknij->setObjectName(QStringLiteral("cmdZamknij"));
    m_zamknij->setAutoDefault(false);

    auto *przyciski = new QHBoxLayout;
    przyciski->addStretch();
    przyciski->addWidget(m_sprawdz);
    przyciski->addWidget(m_napraw);
    przyciski->addWidget(m_zamknij);

    auto *main = new QVBoxLayout(this);
    main->addWidget(m_a);
    main->addWidget(m_b);
    main->addWidget(m_c);
    main->addWidget(m_opis, 1);
    main->addWidget(m_bar);
    main->addLayout(przyciski);

    connect(m_sprawdz, &QPushButton::clicked, this, &dlgTestSpojnosci::SprawdzSpojnosc);
    connect(m_napraw, &QPushButton::clicked, this, &dlgTestSpojnosci::cmdNapraw_Click);
    connect(m_zamknij, &QPushButton::clicked, this, &QDialog::reject);
}

// An explicit database wins; without one, each call asks for the session's, which may be nullptr.
Database *dlgTestSpojnosci::baza() const { return m_db ? m_db : DaoDatabase(); }

// Order matters to the engine's aggregate: document balances, report balances, report membership.
SpojnoscZakres dlgTestSpojnosci::zakres() const { return {m_a->isChecked(), m_b->isChecked(), m_c->isChecked()}; }

void dlgTestSpojnosci::reject()
{
    // Escape during a test stops the test (through the watch), never the window.
    if (!m_trwa)
        QDialog::reject();
}

// Unlocking does not re-enable repair: sprawdz decides that from the result after unlocking.
void dlgTestSpojnosci::zablokuj(bool on)
{
    m_trwa = on;
    for (QWidget *w : std::initializer_list<QWidget *>{m_a, m_b, m_c, m_sprawdz, m_zamknij})
        w->setEnabled(!on);
    if (on)
        m_napraw->setEnabled(false);
}

void dlgTestSpojnosci::SprawdzSpojnosc() { sprawdz(CurrentWorkingContext().registerKey()); }

void dlgTestSpojnosci::sprawdz(qint64 rejestr)
{
    // Stops a second test from starting inside the first one's progress callback, while the window
    // still turns.
    if (m_trwa || !baza())
        return;
    BusyCursor busy;
    // The repair button's state before the test becomes the default for a run without findings; a
    // register with records resets it to off below.
    bool napraw = m_napraw->isEnabled();
    zablokuj(true);
    std::unique_ptr<EscapeWatch> watch;
    // With a probe installed, no keyboard watch is made, so tests decide alone when Escape is
    // heard.
    if (!g_probe)
        watch = std::make_unique<EscapeWatch>();
    SpojnoscWynik w;
    bool blad = false;
    try {
        const SpojnoscZakres z = zakres();
        if (RejestrMaZapisy(*baza(), rejestr)) {
            napraw = false;
            // The first line names the first of the chosen checks, in the order documents,
            // reports, membership.
            m_opis->setPlainText(z.saldaDokumentow ? QStringLiteral("Sprawdzanie sald dokumentów...")
                                 : z.saldaRaportow ? QStringLiteral("Sprawdzanie sald raportów...")
                                                   : QStringLiteral("Sprawdzanie raportów kasowych..."));
        }
        w = lumo::SprawdzSpojnosc(*baza(), rejestr, z, [&](qint64 zrobione, qint64 razem) {
            // QProgressBar takes int, so totals are clamped: a total of 3,000,000,000 gives the
            // range 0 to 2,147,483,647.
            if (m_bar->maximum() != razem)
                m_bar->setRange(0, int(qMin<qint64>(razem, INT_MAX)));
            m_bar->setValue(int(qMin<qint64>(zrobione, INT_MAX)));
            // The window turns in the test's long-work slices; Escape heard then stops it.
            return !(g_probe ? g_probe() : watch->heard());
        });
    } catch (const Error &e) {
        blad = true;
        // The normal cursor comes back before the error box appears.
        busy.restore();
        ErrorReport(QStringLiteral("SprawdzSpojnosc"), e);
    }
    // The watch ends before the controls are unlocked.
    watch.reset();
    zablokuj(false);
    m_bar->setValue(0);
    if (blad) {
        // An empty result after an error keeps Napraw from repairing findings of an earlier test.
        m_wynik = SpojnoscWynik();
        m_napraw->setEnabled(false);
        return;
    }
    m_wynik = w;
    if (w.przerwany) {
        // The findings are incomplete: shown, but not offered for repair.
        m_opis->setPlainText(w.opis + QStringLiteral("Test przerwano."));
        m_napraw->setEnabled(false);
    } else if (!w.ustalenia()) {
        m_opis->setPlainText(TekstBrakNieprawidlowosci());
        m_napraw->setEnabled(napraw);
    } else {
        m_opis->setPlainText(w.opis);
        m_napraw->setEnabled(true);
    }
}

// Repairs what m_wynik holds, whichever register is current now. The text box shows each step, and
// repaint draws it at once because the repair keeps the thread busy. The broadcast goes out
// whether or not the repair threw.
bool dlgTestSpojnosci::Napraw()
{
    if (!baza())
        return false;
    BusyCursor busy;
    bool ok = true;
    try {
        NaprawRejestr(*baza(), m_wynik, [this](const QString &opis) {
            m_opis->setPlainText(opis);
            m_opis->repaint();
        });
    } catch (const Error &e) {
        busy.restore();
        ErrorReport(QStringLiteral("Napraw"), e);
        ok = false;
    }
    m_napraw->setEnabled(false);
    // The repaired register's documents and reports are read anew by the open lists.
    RegisterDocumentsChange c;
    c.registerKey = m_wynik.rejestr;
    c.whole = true;
    BroadcastRegisterDocumentsChanged(c);
    return ok;
}

void dlgTestSpojnosci::cmdNapraw_Click()
{
    // No repair while a test runs.
    if (m_trwa)
        return;
    const MsgAnswer a = MsgBox(QStringLiteral("Program naprawi niezgodności występujące w rejestre. Naprawa wiązać "
                                              "się będzie ze zmianami sald początkowych i końcowych dokumentów oraz "
                                              "raportów kasowych. Operacja ta jest NIEODWRACALNA. Naprawić rejestr "
                                              "dokumentów i raportów kasowych?"),
                               MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Naprawa rejestru"), 2, this);
    if (a != MsgAnswer::Yes)
        return;
    Napraw();
    // The test that follows reads the register that was repaired.
    sprawdz(m_wynik.rejestr);
}

// Only one dialog at a time: a window already registered under this object name is raised instead
// of a second one being built.
void ShowTestSpojnosci(QWidget *owner)
{
    QWidget *w = nullptr;
    if (FormIsLoaded(QStringLiteral("dlgTestSpojnosci"), &w)) {
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
    BusyCursor busy;
    auto *d = new dlgTestSpojnosci(owner);
    // The dialog is deleted when closed, so a later call builds it afresh.
    d->setAttribute(Qt::WA_DeleteOnClose);
    RegisterWindow(d);
    busy.restore();
    d->show();
    d->raise();
    d->activateWindow();
}

} // namespace lumo
