/*
 * Lets the user close the oldest open month or reopen the newest closed one for all cash
 * registers. OdswiezOkresy reads the open and closed periods through CzytajOkresy, and pokaz fills
 * both lists from them. Pokaz also stores the first entry of each list in m_doZamkniecia and
 * m_doOtwarcia; those two fields, not the list selection, decide what the buttons act on. Wykonaj
 * checks the edit rights on every register with documents or reports in that month, runs
 * ZamknijMiesiac or OtworzMiesiac, rereads the lists and rereads the current working context.
 */
#include "cashreports/dlgZamMies.h"

#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace lumo {

dlgZamMies::dlgZamMies(QWidget *parent, Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("dlgZamMies"));
    setWindowTitle(QStringLiteral("Zamknięcie miesiąca"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *grupaLabel = new QLabel(QStringLiteral("Grupa rejestrów"), this);
    m_rejestry = new KvlCombo(this);
    m_rejestry->setObjectName(QStringLiteral("cmbRejestry"));
    grupaLabel->setBuddy(m_rejestry);
    // The combo's click is blocked while the single entry "K" is set as its value.
    m_rejestry->setBlockClick(true);
    m_rejestry->setSql(QStringLiteral("LIST K;Kasa|"));
    m_rejestry->setValue(QStringLiteral("K"));
    m_rejestry->setBlockClick(false);

    auto *otwLabel = new QLabel(QStringLiteral("Otwarte okresy obliczeniowe"), this);
    m_otwarte = new KvlList(this);
    m_otwarte->setObjectName(QStringLiteral("lstOtwMies"));
    otwLabel->setBuddy(m_otwarte);
    auto *zamLabel = new QLabel(QStringLiteral("Zamknięte okresy obliczeniowe"), this);
    m_zamkniete = new KvlList(this);
    m_zamkniete->setObjectName(QStringLiteral("lstZamMies"));
    zamLabel->setBuddy(m_zamkniete);
    for (KvlList *l : {m_otwarte, m_zamkniete})
        l->setMinimumSize(200, 180);

    m_zamknij = new QPushButton(QStringLiteral("&Zamknij miesiąc"), this);
    m_zamknij->setObjectName(QStringLiteral("cmdZamknij"));
    m_otworz = new QPushButton(QStringLiteral("&Otwórz miesiąc"), this);
    m_otworz->setObjectName(QStringLiteral("cmdOtworz"));
    // Neither button may act on Enter: only "OK" is the default.
    for (QPushButton *b : {m_zamknij, m_otworz}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(150);
    }
    auto *nawiasy = new QLabel(QStringLiteral("W nawiasach [...] wyświetlana jest liczba dokumentów. "
                                              "Okresy nie zawierające dokumentów nie są wyświetlane."),
                               this);
    nawiasy->setObjectName(QStringLiteral("labNawiasy"));
    nawiasy->setWordWrap(true);
    // The narrow width keeps the middle column, with the two buttons and this note, from crowding
    // the lists.
    nawiasy->setMaximumWidth(170);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_ok->setDefault(true);
    auto *dol = new QLabel(QStringLiteral("Zamknięcie okresu obliczeniowego zabezpiecza dokumenty przed przypadkową "
                                          "modyfikacją. Okresy muszą być zamykane i otwierane chronologicznie."),
                           this);
    dol->setObjectName(QStringLiteral("labOpis"));
    dol->setWordWrap(true);

    auto *grupa = new QHBoxLayout;
    grupa->addWidget(grupaLabel);
    grupa->addWidget(m_rejestry, 1);

    auto *srodek = new QVBoxLayout;
    srodek->addStretch();
    srodek->addWidget(m_zamknij);
    srodek->addWidget(m_otworz);
    srodek->addWidget(nawiasy);
    srodek->addStretch();

    auto *listy = new QGridLayout;
    listy->addWidget(otwLabel, 0, 0);
    listy->addWidget(zamLabel, 0, 2);
    listy->addWidget(m_otwarte, 1, 0);
    listy->addLayout(srodek, 1, 1);
    listy->addWidget(m_zamkniete, 1, 2);

    auto *przyciski = new QHBoxLayout;
    przyciski->addWidget(dol, 1);
    przyciski->addWidget(m_ok, 0, Qt::AlignBottom);

    auto *main = new QVBoxLayout(this);
    main->addLayout(grupa);
    main->addLayout(listy, 1);
    main->addLayout(przyciski);

    // Choosing a group rereads the periods.
    connect(m_rejestry, &KvlCombo::Click, this, &dlgZamMies::OdswiezOkresy);
    // The lists are rebuilt only after the action succeeded; the refusal paths in wykonaj refresh
    // by themselves or not at all.
    connect(m_zamknij, &QPushButton::clicked, this, [this] {
        if (Zamknij())
            OdswiezOkresy();
    });
    connect(m_otworz, &QPushButton::clicked, this, [this] {
        if (Otworz())
            OdswiezOkresy();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The lists are filled before the dialog is first shown.
    OdswiezOkresy();
}

Database *dlgZamMies::baza() const { return m_db ? m_db : DaoDatabase(); }

void dlgZamMies::OdswiezOkresy()
{
    // Only the group of all cash registers ("K") exists.
    if (m_rejestry->Value().toString() != QLatin1String("K") || !baza()) {
        // Another group, or no database, shows empty lists, which disables both buttons through
        // pokaz.
        pokaz(OkresyMiesiecy());
        return;
    }
    // The months are shown as soon as they are found, their counts once
    // they are known (at a million documents the window turns meanwhile, as
    // during long work).
    try {
        // The callback shows partial results, months found so far, then pokaz shows the full
        // result with counts; both calls go through the same refill.
        pokaz(CzytajOkresy(*baza(), [this](const OkresyMiesiecy &znane) { pokaz(znane); }));
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":OdswiezOkresy"), e);
    }
}

void dlgZamMies::pokaz(const OkresyMiesiecy &okresy)
{
    const QList<OkresMiesiaca> &otwarte = okresy.otwarte;
    const QList<OkresMiesiaca> &zamkniete = okresy.zamkniete;
    // Clicks are blocked during the refill; the first entry is selected only for display, since
    // the buttons ignore the selection.
    auto wypelnij = [](KvlList *l, const QList<OkresMiesiaca> &lista) {
        l->setBlockClick(true);
        l->Clear();
        for (const OkresMiesiaca &o : lista)
            l->AddEntry(o.wartosc, o.tekst);
        if (l->ListCount() > 0)
            l->setListIndex(0);
        l->setBlockClick(false);
    };
    wypelnij(m_otwarte, otwarte);
    wypelnij(m_zamkniete, zamkniete);

    // The first open entry is the month to close; with none, a default period (0 and 0) disables
    // the button and leaves the plain "&Zamknij" text.
    m_doZamkniecia = otwarte.isEmpty() ? OkresMiesiaca() : otwarte.first();
    m_zamknij->setText(otwarte.isEmpty()
                           ? QStringLiteral("&Zamknij")
                           : QStringLiteral("&Zamknij ") + m_doZamkniecia.wartosc + QStringLiteral(" ->"));
    m_zamknij->setEnabled(!otwarte.isEmpty());
    // Likewise the first closed entry is the month to reopen, and the button shows it after "<-
    // &Otwórz ".
    m_doOtwarcia = zamkniete.isEmpty() ? OkresMiesiaca() : zamkniete.first();
    m_otworz->setText(zamkniete.isEmpty() ? QStringLiteral("&Otwórz")
                                          : QStringLiteral("<- &Otwórz ") + m_doOtwarcia.wartosc);
    m_otworz->setEnabled(!zamkniete.isEmpty());
}

bool dlgZamMies::Zamknij() { return wykonaj(true); }
bool dlgZamMies::Otworz() { return wykonaj(false); }

bool dlgZamMies::wykonaj(bool zamknij)
{
    // Closing or opening a month writes: one wait for its reads and writes.
    DatabaseAction action(BusyVerb::Save);
    const OkresMiesiaca o = zamknij ? m_doZamkniecia : m_doOtwarcia;
    // A zero month means the list was empty, so nothing is done and the lists are not refreshed.
    if (o.miesiac == 0 || !baza())
        return false;
    // Closing or opening a month changes every register with documents in
    // it: the user needs edit rights on each of them. The refusal is shown
    // once the read of the registers has ended.
    std::optional<QString> refused;
    try {
        // Lists registers with cash documents (kadok) or cash reports (karap) in that year and
        // month, sorted by name in Polish collation. Because of that order, the refusal names the
        // first register by name that lacks rights.
        Statement st(*baza(),
                     QStringLiteral("SELECT r.indrka, r.nazwa FROM swrka r WHERE EXISTS (SELECT 1 FROM kadok k "
                                    "WHERE k.indrka = r.indrka AND k.rok = ?1 AND k.miesiac = ?2) OR EXISTS "
                                    "(SELECT 1 FROM karap p WHERE p.indrka = r.indrka AND p.rok = ?1 AND "
                                    "p.miesiac = ?2) ORDER BY r.nazwa COLLATE PL"));
        st.bindAll({o.rok, o.miesiac});
        // Stops at the first register refused; its name goes into the message.
        while (!refused && st.step())
            if (RegisterReadOnlyOrRaise(st.value(0).toLongLong(), BusyVerb::Save))
                refused = st.value(1).toString();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + (zamknij ? QStringLiteral(":Zamknij") : QStringLiteral(":Otworz")), e);
        return false;
    }
    if (refused) {
        // The refusal is shown only after the statement is finished, outside the read.
        MsgBox(RegisterReadOnlyText(*refused), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
        return false;
    }
    {
        BusyCursor busy;
        try {
            if (zamknij)
                ZamknijMiesiac(*baza(), o.miesiac, o.rok);
            else
                OtworzMiesiac(*baza(), o.miesiac, o.rok);
        } catch (const Error &e) {
            busy.restore();
            // A Changed error means the month lists are out of date: its text is shown and the
            // lists are read again; other errors are only reported.
            if (KindOf(e) == ErrorKind::Changed) {
                // Another station changed the months since the lists were read.
                MsgBox(e.error().description, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
                OdswiezOkresy();
            } else {
                ErrorReport(windowTitle() + (zamknij ? QStringLiteral(":Zamknij") : QStringLiteral(":Otworz")), e);
            }
            return false;
        }
        // Refreshes within the busy cursor, right after the write.
        OdswiezOkresy();
    }
    // The current register is read again and the cash windows are told.
    if (m_rejestry->Value().toString() == QLatin1String("K")) {
        try {
            CurrentWorkingContext().reread();
        } catch (const Error &e) {
            ErrorReport(windowTitle() + QStringLiteral(":OdswiezRejestry"), e);
        }
    }
    return true;
}

void ShowZamMies(QWidget *owner)
{
    BusyCursor busy;
    // The dialog is modal and deletes itself on close.
    auto *d = new dlgZamMies(owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    RegisterWindow(d);
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
