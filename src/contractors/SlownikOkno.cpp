/*
 * Builds a dictionary editor from a SlownikOpis description: a list of entries, a grid with one
 * widget per described field, and a row of buttons. SlownikUtworz creates and registers the
 * window, then BaseChange runs ustawienie, which reads the list and the combos and then shows the
 * first entry through wybierzPierwszy and Odczyt. Four pieces of state tie the methods together.
 * The Save button's enabled state is the unsaved-changes flag, the frame title marks a new entry,
 * m_pokazany holds the list key shown, and m_odczyt holds the row image that saving and deleting
 * check against. OknoOkresy and OknoWyrozniki hook in through poNowym, ustawienie and wartosci.
 */
#include "contractors/SlownikOkno.h"

#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "controls/kvlnumber.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/rowguard.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace lumo {

namespace {

// Frame title for a stored entry; nowyWpis compares the title with kNowyWpis, so the title itself
// records whether a new entry is being typed.
const QString kWlasciwosci = QStringLiteral("Właściwości");
const QString kNowyWpis = QStringLiteral("Nowy wpis");

// Raises ErrNo::General when no database is open, so callers inside try blocks report it like any
// other Error.
Database &baza()
{
    Database *db = DaoDatabase();
    if (!db)
        Raise(ErrNo::General, QStringLiteral("Nie ma otwartej bazy danych."));
    return *db;
}

// Invalid and null variants both give an empty QString, so a null column shows as empty text.
QString asText(const QVariant &v) { return (!v.isValid() || v.isNull()) ? QString() : v.toString(); }

// Twips of the design at 15 to a pixel.
constexpr int px(int twips) { return twips / 15; }

} // namespace

// m_opis is kept as a reference, so the description passed in must outlive the window.
SlownikOkno::SlownikOkno(const SlownikOpis &opis, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_opis(opis)
{
    setObjectName(opis.okno);
    setWindowTitle(opis.tytul);
    // Closing destroys the window, so every accepted close event ends it.
    setAttribute(Qt::WA_DeleteOnClose);

    m_lista = new KvlList(this);
    m_lista->setObjectName(QStringLiteral("lst") + opis.nazwa);
    m_lista->setAccessibleName(opis.tytul);
    // A little wider than designed: a marker's symbol and 30-character name fit.
    m_lista->setMinimumSize(px(2940) + 110, px(2985));
    m_lista->setSql(opis.listaSql);
    connect(m_lista, &KvlList::Click, this, &SlownikOkno::onLista);

    m_fra = new QGroupBox(kWlasciwosci, this);
    m_fra->setObjectName(QStringLiteral("fraWlas"));
    // 3825 and 2985 twips give 255 by 199 pixels.
    m_fra->setMinimumSize(px(3825), px(2985));
    auto *grid = new QGridLayout(m_fra);
    int row = 0;
    // Each field's control name keys m_pola, and every later loop finds widgets by p.kontrolka;
    // names must be distinct, since QHash::insert replaces an earlier widget of the same name.
    for (const SlownikPole &p : opis.pola) {
        QWidget *w = nullptr;
        switch (p.rodzaj) {
        case SlownikPole::Tekst:
        case SlownikPole::Numer: {
            auto *e = new QLineEdit(m_fra);
            if (p.dlugosc > 0)
                e->setMaxLength(p.dlugosc);
            // Numer fields only display a value and are never typed in.
            e->setReadOnly(p.rodzaj == SlownikPole::Numer);
            // Every edit signal of every kind goes to zmiana, which enables Save and so marks the
            // entry changed.
            connect(e, &QLineEdit::textChanged, this, &SlownikOkno::zmiana);
            w = e;
            break;
        }
        case SlownikPole::Combo: {
            auto *c = new KvlCombo(m_fra);
            // Combos accept no value and then show pustyTekst.
            c->setCanbenull(true);
            c->setNullstring(p.pustyTekst);
            c->setSlownik(p.slownik);
            connect(c, &KvlCombo::Click, this, &SlownikOkno::zmiana);
            w = c;
            break;
        }
        case SlownikPole::Check: {
            auto *c = new QCheckBox(p.etykieta, m_fra);
            connect(c, &QCheckBox::toggled, this, &SlownikOkno::zmiana);
            w = c;
            break;
        }
        case SlownikPole::Liczba: {
            auto *n = new KvlNumber(m_fra);
            n->setMask(QStringLiteral("#0"));
            if (p.dlugosc > 0)
                n->setMaxLength(p.dlugosc);
            connect(n, &KvlNumber::Change, this, &SlownikOkno::zmiana);
            w = n;
            break;
        }
        }
        w->setObjectName(p.kontrolka);
        w->setAccessibleName(p.etykieta);
        m_pola.insert(p.kontrolka, w);
        // A check box carries its own text, so it takes one full-width row and gets no separate
        // label.
        if (p.rodzaj == SlownikPole::Check) {
            grid->addWidget(w, row++, 0, 1, 2);
            continue;
        }
        auto *lab = new QLabel(p.etykieta, m_fra);
        // The label name is "lab" plus the control name after its first three characters:
        // "txtNazwa" gives "labNazwa".
        lab->setObjectName(QStringLiteral("lab") + p.kontrolka.mid(3));
        lab->setBuddy(w);
        grid->addWidget(lab, row++, 0, 1, 2);
        // Without a side note the field sits on its own full-width row under the label; with one,
        // the field takes column 0 and the note column 1 of the same row.
        if (p.obok.isEmpty()) {
            grid->addWidget(w, row++, 0, 1, 2);
        } else {
            grid->addWidget(w, row, 0);
            auto *note = new QLabel(p.obok, m_fra);
            note->setObjectName(QStringLiteral("lab") + p.kontrolka.mid(3) + QStringLiteral("Auto"));
            grid->addWidget(note, row++, 1);
        }
    }
    // The row after the last field takes the stretch, which keeps the fields at the top; column 0
    // stretches, so the side notes keep their width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without autoDefault, Enter in a field does not press a button.
        b->setAutoDefault(false);
        return b;
    };
    m_cmdNowy = button("cmdNowy", QStringLiteral("&Nowy"));
    m_cmdUsun = button("cmdUsun", QStringLiteral("&Usuń"));
    m_cmdZapisz = button("cmdZapisz", QStringLiteral("&Zapisz"));
    m_cmdAnuluj = button("cmdAnuluj", QStringLiteral("Anuluj"));
    m_cmdZamknij = button("cmdZamknij", QStringLiteral("Z&amknij"));
    // Delete and Save start disabled; Odczyt enables delete once an entry is shown.
    m_cmdUsun->setEnabled(false);
    m_cmdZapisz->setEnabled(false);
    // Escape presses Anuluj, which drops the changes or, when there are none, closes the window.
    m_cmdAnuluj->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_cmdNowy, &QPushButton::clicked, this, &SlownikOkno::Nowy);
    connect(m_cmdUsun, &QPushButton::clicked, this, &SlownikOkno::Usun);
    connect(m_cmdZapisz, &QPushButton::clicked, this, [this] { Zapisz(); });
    connect(m_cmdAnuluj, &QPushButton::clicked, this, &SlownikOkno::Anuluj);
    connect(m_cmdZamknij, &QPushButton::clicked, this, &QWidget::close);
    // Ctrl+Enter acts as the Save button, and not while it is disabled.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(k, this);
        connect(s, &QShortcut::activated, this, [this] {
            if (m_cmdZapisz->isEnabled())
                Zapisz();
        });
    }

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_cmdNowy, m_cmdUsun, m_cmdZapisz, m_cmdAnuluj, m_cmdZamknij})
        buttons->addWidget(b);
    auto *top = new QHBoxLayout;
    top->addWidget(m_lista);
    top->addWidget(m_fra);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    // The window takes the layout's size and cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // Only the combos' SQL is set here; ustawienie reads them.
    for (const SlownikPole &p : opis.pola)
        if (p.rodzaj == SlownikPole::Combo)
            qobject_cast<KvlCombo *>(m_pola.value(p.kontrolka))->setSql(p.zrodlo);
}

// Every path that shows stored values disables Save, so its enabled state means typed but unsaved
// changes.
bool SlownikOkno::zmieniony() const { return m_cmdZapisz->isEnabled(); }
bool SlownikOkno::nowyWpis() const { return m_fra->title() == kNowyWpis; }

// Runs the whole opening read again: list, combos and first entry.
void SlownikOkno::BaseChange() { ustawienie(); }

void SlownikOkno::ustawienie()
{
    BusyCursor busy;
    // The window's opening read: the list, its combos and the first entry.
    // One that fails is told once and a new window does not open.
    MarkOpeningReadFailed(this, false);
    try {
        wyczysc();
        // Key fields of a stored entry stay disabled; Nowy enables the dlaNowego ones for a new
        // entry.
        for (const SlownikPole &p : m_opis.pola)
            if (p.klucz)
                ControlEnable(m_pola.value(p.kontrolka), false);
        m_lista->refresh();
        // Combos on a fixed list are not read again from the database.
        for (const SlownikPole &p : m_opis.pola)
            if (p.rodzaj == SlownikPole::Combo && !IsFixedList(p.zrodlo))
                qobject_cast<KvlCombo *>(m_pola.value(p.kontrolka))->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Form_Load"), e);
        MarkOpeningReadFailed(this);
        return; // one message: the first entry is not read on a list that failed
    }
    // Reached only after a successful read, so a failure gives one message and no second one from
    // the entry read.
    wybierzPierwszy();
}

void SlownikOkno::wybierzPierwszy()
{
    // Blocking the click keeps onLista from running, and possibly asking to save, for this
    // programmatic move; Odczyt is called directly instead. An empty list gets index -1, so Odczyt
    // clears the fields.
    m_lista->setBlockClick(true);
    m_lista->setListIndex(m_lista->ListCount() > 0 ? 0 : -1);
    m_lista->setBlockClick(false);
    Odczyt();
}

QVariantList SlownikOkno::kluczListy(const QVariant &listKey) const
{
    // m_program stays empty unless OknoWyrozniki sets it.
    return SlownikKluczListy(m_opis, listKey, m_program);
}

SlownikWartosci SlownikOkno::wartosci() const
{
    // Collects one value per field, keyed by its column, read-only Numer fields included.
    SlownikWartosci v;
    for (const SlownikPole &p : m_opis.pola) {
        QWidget *w = m_pola.value(p.kontrolka);
        switch (p.rodzaj) {
        case SlownikPole::Tekst:
        case SlownikPole::Numer: v.insert(p.kolumna, qobject_cast<QLineEdit *>(w)->text()); break;
        case SlownikPole::Combo: v.insert(p.kolumna, qobject_cast<KvlCombo *>(w)->Value()); break;
        case SlownikPole::Check: v.insert(p.kolumna, qobject_cast<QCheckBox *>(w)->isChecked()); break;
        case SlownikPole::Liczba: v.insert(p.kolumna, qobject_cast<KvlNumber *>(w)->Value()); break;
        }
    }
    return v;
}

void SlownikOkno::wyczysc()
{
    for (const SlownikPole &p : m_opis.pola) {
        QWidget *w = m_pola.value(p.kontrolka);
        // A KvlNumber is kept out of the text branch so that it is set to a null value rather than
        // to empty text.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<KvlNumber *>(w))
            e->clear();
        else if (auto *n = qobject_cast<KvlNumber *>(w))
            n->setValue(QVariant());
        else if (auto *c = qobject_cast<KvlCombo *>(w))
            c->setValue(QVariant());
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            b->setChecked(false);
    }
    // Clearing fires textChanged and toggled, and so zmiana, which enables Save; this undoes that.
    m_cmdZapisz->setEnabled(false);
}

void SlownikOkno::pokazWartosci(const SlownikWartosci &v)
{
    // A column missing from v yields an invalid QVariant: empty text, unchecked, or no value.
    for (const SlownikPole &p : m_opis.pola) {
        QWidget *w = m_pola.value(p.kontrolka);
        const QVariant value = v.value(p.kolumna);
        switch (p.rodzaj) {
        case SlownikPole::Tekst:
        case SlownikPole::Numer: qobject_cast<QLineEdit *>(w)->setText(asText(value)); break;
        case SlownikPole::Combo:
            // An empty string counts as no value, so the combo shows pustyTekst.
            qobject_cast<KvlCombo *>(w)->setValue(value.isNull() || asText(value).isEmpty() ? QVariant() : value);
            break;
        case SlownikPole::Check: qobject_cast<QCheckBox *>(w)->setChecked(value.toBool()); break;
        case SlownikPole::Liczba: qobject_cast<KvlNumber *>(w)->setValue(value); break;
        }
    }
}

void SlownikOkno::zmiana()
{
    // Read-only users never get Save enabled, so they are never asked whether to save.
    if (!UserReadOnly())
        m_cmdZapisz->setEnabled(true);
}

void SlownikOkno::Odczyt()
{
    BusyCursor busy;
    try {
        // An invalid key means no entry is selected.
        m_pokazany = m_lista->Selected() ? m_lista->Value() : QVariant();
        // The image is reset first, so a failed read leaves no earlier entry's image behind.
        m_odczyt = RowImage();
        // The row first, then the values shown: a change between the two
        // reads makes the save refuse rather than overwrite it.
        RowImage odczyt = SlownikObraz(baza(), m_opis, kluczListy(m_pokazany));
        const std::optional<SlownikWartosci> row = SlownikCzytaj(baza(), m_opis, kluczListy(m_pokazany));
        // The image is kept only when the row exists.
        if (row)
            m_odczyt = std::move(odczyt);
        if (!row && m_pokazany.isValid()) {
            // The entry chosen is gone (another station deleted it): the
            // list read again, its neighbour shown, and the user told.
            m_pokazany = QVariant();
            m_cmdZapisz->setEnabled(false);
            odczytajPonownie();
            MsgBox(RowGoneText(QStringLiteral("tę pozycję słownika")), MsgButtons::Ok, MsgIcon::Exclamation,
                   windowTitle(), 1, this);
            return;
        }
        // Nothing selected: fields cleared and the gdyPusto fields disabled until an entry is
        // shown.
        if (!row) {
            m_pokazany = QVariant();
            m_cmdUsun->setEnabled(false);
            wyczysc();
            for (const SlownikPole &p : m_opis.pola)
                if (p.gdyPusto)
                    ControlEnable(m_pola.value(p.kontrolka), false);
        } else {
            pokazWartosci(*row);
            for (const SlownikPole &p : m_opis.pola)
                if (p.gdyPusto)
                    ControlEnable(m_pola.value(p.kontrolka), true);
            m_cmdUsun->setEnabled(true);
        }
        // pokazWartosci fired zmiana through the widgets' signals; the values shown are the stored
        // ones, so Save goes off again.
        m_cmdZapisz->setEnabled(false);
        // Resetting the title ends any new-entry mode.
        m_fra->setTitle(kWlasciwosci);
        for (const SlownikPole &p : m_opis.pola)
            if (p.klucz)
                ControlEnable(m_pola.value(p.kontrolka), false);
        if (UserReadOnly()) {
            m_cmdNowy->setEnabled(false);
            m_cmdUsun->setEnabled(false);
        } else {
            m_cmdNowy->setEnabled(true);
        }
    } catch (const Error &e) {
        // Its image stays unread: no save of the entry (CheckRowImage).
        m_cmdZapisz->setEnabled(false);
        ErrorReport(windowTitle() + QStringLiteral(":Odczyt"), e);
        MarkOpeningReadFailed(this);
    }
}

void SlownikOkno::przywrocWybor()
{
    // The list goes back to the entry shown, so that what the list selects and
    // what the frame shows (and Usuń acts on) stay the same entry. The list is
    // still inside the user's change of selection: it goes back after that.
    QTimer::singleShot(0, this, [this] {
        m_lista->setBlockClick(true);
        m_lista->setValue(m_pokazany);
        m_lista->setBlockClick(false);
    });
}

// Example: the user changed entry A and clicks B. Yes saves A and shows B, and a refused save
// moves the list back to A. No drops the changes and shows B. Cancel moves the list back to A.
void SlownikOkno::onLista()
{
    if (!zmieniony()) {
        Odczyt();
        return;
    }
    // Choosing again the entry whose changes are shown changes nothing.
    if (!nowyWpis() && m_pokazany.isValid() && m_lista->Selected() && SameValue(m_lista->Value(), m_pokazany))
        return;
    // The same question appears in closeEvent.
    const MsgAnswer a = MsgBox(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), MsgButtons::YesNoCancel,
                               MsgIcon::Question, windowTitle(), 1, this);
    if (a == MsgAnswer::Yes) {
        if (Zapisz())
            Odczyt();
        else
            przywrocWybor();
    } else if (a == MsgAnswer::No) {
        Odczyt();
    } else {
        przywrocWybor();
    }
}

bool SlownikOkno::Zapisz()
{
    BusyCursor busy;
    // Taken before saving, because the selection change below runs Odczyt, which resets the title.
    const bool nowy = nowyWpis();
    // Reset on every save, so closeEvent sees only this save's result.
    m_konflikt = false;
    SlownikWynik w;
    try {
        w = SlownikZapisz(baza(), m_opis, nowy, wartosci(), m_odczyt);
    } catch (const Error &e) {
        if (!IsWriteConflict(e.error())) {
            ErrorReport(windowTitle() + QStringLiteral(":Zapisz"), e);
            return false;
        }
        // Another station changed or deleted the entry: the list read again
        // (what was typed stays), and one message, whose advice shows the
        // change when followed (closing the window would show nothing new).
        m_konflikt = true;
        odczytajPonownie();
        const QString nic = QStringLiteral("Nic nie zostało zapisane.");
        const QString opis = e.error().description;
        // The description is cut after its sentence "Nic nie zostało zapisane." and the re-read
        // sentence is appended; without that sentence the whole description is kept.
        const qsizetype at = opis.indexOf(nic);
        m_konfliktTekst =
            (at < 0 ? opis : opis.left(at + nic.size())) + QStringLiteral(" Lista została odczytana ponownie.");
        // While closing, no message here: closeEvent asks one question with m_konfliktTekst.
        if (m_zamykanie)
            return false;
        QString tekst = m_konfliktTekst;
        // The advice to press Anuluj is added only when the description does not contain
        // "usunięto".
        if (!opis.contains(QStringLiteral("usunięto")))
            tekst += QStringLiteral(" Kliknij „Anuluj”, aby zobaczyć tę pozycję zapisaną na innym stanowisku "
                                    "(wpisane zmiany zostaną odrzucone).");
        MsgBox(tekst, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        return false;
    }
    // The procedure refused the save and gave its own message; nothing was written.
    if (!w.ok) {
        MsgBox(w.komunikat, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        return false;
    }
    // The image of what was just written becomes the one the next save or delete is checked
    // against.
    m_odczyt = w.odczyt;
    m_cmdZapisz->setEnabled(false);
    try {
        // A failed list refresh is reported, but the save still counts as done.
        m_lista->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Zapisz"), e);
    }
    // Other combos built on this dictionary read it again.
    ComboRefreshBySlownik(m_opis.nazwa);
    if (nowy) {
        m_lista->setValue(w.kluczListy); // its selection event shows the saved entry
        // A key the list does not hold leaves nothing selected; Odczyt then clears the frame.
        if (!m_lista->Selected())
            Odczyt();
    }
    // For a new entry, the Odczyt run by the selection has set m_pokazany.
    m_cmdUsun->setEnabled(m_pokazany.isValid() && !UserReadOnly());
    return true;
}

void SlownikOkno::Usun()
{
    BusyCursor busy;
    // An unsaved new entry is only dropped: Odczyt shows the list's selection again.
    if (nowyWpis()) {
        Odczyt();
        return;
    }
    if (!m_pokazany.isValid())
        return;
    // Remembered so the entry that takes the deleted one's place is shown next.
    const int at = m_lista->ListIndex();
    try {
        // The entry as the frame read it: one changed or deleted elsewhere
        // since is not deleted.
        const SlownikWynik w = SlownikUsun(baza(), m_opis, kluczListy(m_pokazany), m_odczyt);
        if (!w.ok) {
            MsgBox(w.komunikat, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
            return;
        }
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Usun"), e);
        // On a write conflict the list is read again, so that a deleted entry disappears and new
        // values are shown.
        if (IsWriteConflict(e.error()))
            odczytajPonownie();
        return;
    }
    try {
        m_lista->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Usun"), e);
    }
    ComboRefreshBySlownik(m_opis.nazwa);
    m_cmdZapisz->setEnabled(false);
    // The entry that took the deleted one's place is shown next.
    m_lista->setBlockClick(true);
    // Example: deleting index 4 of 5 leaves 4 entries; min(4, 3) selects index 3. Deleting the
    // only entry gives -1, and Odczyt clears the frame.
    m_lista->setListIndex(std::min(at, m_lista->ListCount() - 1));
    m_lista->setBlockClick(false);
    Odczyt();
}

void SlownikOkno::odczytajPonownie()
{
    // Index before the refresh, used when the shown entry is gone.
    const int at = m_lista->ListIndex();
    // The list's own choice, moved by the reading, asks nothing.
    m_lista->setBlockClick(true);
    try {
        m_lista->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Odczyt"), e);
    }
    ComboRefreshBySlownik(m_opis.nazwa);
    // Reselects the entry shown, if it still exists.
    m_lista->setValue(m_pokazany);
    // With typed changes the frame keeps them, and a later save is refused again against the old
    // image.
    const bool zostaje = zmieniony();
    // Example: the entry at index 6 is gone and 4 remain; clamp(6, 0, 3) selects index 3, and -1
    // becomes 0.
    if (!zostaje && !m_lista->Selected() && m_lista->ListCount() > 0)
        m_lista->setListIndex(std::clamp(at, 0, m_lista->ListCount() - 1));
    m_lista->setBlockClick(false);
    // Without typed changes the selected entry, or its neighbour, is read into the frame.
    if (!zostaje)
        Odczyt();
}

void SlownikOkno::Nowy()
{
    // Unsaved changes are saved first; a refused save keeps the entry and opens no new one.
    if (zmieniony() && !Zapisz())
        return;
    m_fra->setTitle(kNowyWpis);
    for (const SlownikPole &p : m_opis.pola)
        if (p.dlaNowego)
            ControlEnable(m_pola.value(p.kontrolka), true);
    wyczysc();
    // Runs after clearing, so proposals are not wiped; filling them enables Save through zmiana.
    poNowym();
    // A fokusNowy that names no field gives nullptr, and focus stays where it was.
    if (QWidget *w = m_pola.value(m_opis.fokusNowy))
        w->setFocus();
}

void SlownikOkno::Anuluj()
{
    // The first press drops changes by reading the entry again; a second press closes the window.
    if (zmieniony())
        Odczyt();
    else
        close();
}

void SlownikOkno::closeEvent(QCloseEvent *e)
{
    if (!zmieniony()) {
        e->accept();
        return;
    }
    const MsgAnswer a = MsgBox(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), MsgButtons::YesNoCancel,
                               MsgIcon::Question, windowTitle(), 1, this);
    if (a == MsgAnswer::Yes) {
        // A save refused because the entry changed elsewhere would be
        // refused at every try: the window may close without it, asked in
        // one question that says why.
        m_zamykanie = true;
        const bool zapisano = Zapisz();
        m_zamykanie = false;
        // The window closes when the save succeeded, or after a conflict when the user agrees; any
        // other refused save keeps it open.
        if (zapisano
            || (m_konflikt
                && MsgBox(m_konfliktTekst + QStringLiteral(" Zamknąć okno bez zapisywania zmian?"), MsgButtons::YesNo,
                          MsgIcon::Question, windowTitle(), 2, this)
                       == MsgAnswer::Yes))
            e->accept();
        else
            e->ignore();
    } else if (a == MsgAnswer::No) {
        e->accept();
    } else {
        e->ignore();
        // Brings a minimized window back so the user sees the entry that stays open.
        if (isMinimized())
            showNormal();
    }
}

// ---- accounting periods ---------------------------------------------------

OknoOkresy::OknoOkresy(QWidget *parent) : SlownikOkno(*SlownikOpisOkna(QStringLiteral("sloDBOKO")), parent)
{
    // Limits: month 1 to 12, year 1900 to 9999.
    auto *month = qobject_cast<KvlNumber *>(pole(QStringLiteral("txtMiesiac")));
    auto *year = qobject_cast<KvlNumber *>(pole(QStringLiteral("txtRok")));
    month->setMin(1);
    month->setMax(12);
    year->setMin(1900);
    year->setMax(9999);
    // Leaving the month fills an empty name with the month's name.
    connect(month, &KvlNumber::LostFocus, this, [this, month] {
        auto *name = qobject_cast<QLineEdit *>(pole(QStringLiteral("txtNazwa")));
        // Only an empty name is filled, so a typed name is never overwritten.
        if (name->text().isEmpty() && !month->isNull())
            name->setText(NazwaMiesiaca(month->Value().toInt()));
    });
}

void OknoOkresy::poNowym() { NastepnyOkres(); }

void OknoOkresy::NastepnyOkres()
{
    BusyCursor busy;
    try {
        // The proposal is optional; without one the fields stay empty after Nowy.
        if (const auto p = NastepnyOkresPropozycja(baza())) {
            qobject_cast<KvlNumber *>(pole(QStringLiteral("txtMiesiac")))->setValue(p->miesiac);
            qobject_cast<QLineEdit *>(pole(QStringLiteral("txtNazwa")))->setText(p->nazwa);
            qobject_cast<KvlNumber *>(pole(QStringLiteral("txtRok")))->setValue(p->rok);
        }
    } catch (const Error &) {
        // No proposal: the user types the period.
    }
}

// ---- accounting markers ---------------------------------------------------

OknoWyrozniki::OknoWyrozniki(QWidget *parent) : SlownikOkno(*SlownikOpisOkna(QStringLiteral("sloSWWKS")), parent)
{
    // The list SQL is set in ustawienie, which reads m_program again.
    m_program = ProgramCode();
}

void OknoWyrozniki::ustawienie()
{
    // Read on every set-up, so the list follows the current program code.
    m_program = ProgramCode();
    lista()->setSql(WyroznikiListaSql(m_program));
    SlownikOkno::ustawienie();
}

void OknoWyrozniki::UstawProgram(const QString &indprg, const QString &title)
{
    // Clears the frame before switching, so no field of the former code's marker remains.
    wyczysc();
    m_program = indprg;
    lista()->setSql(WyroznikiListaSql(m_program));
    try {
        lista()->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":UstawProgram"), e);
        MarkOpeningReadFailed(this); // no window on a list it could not read
        return;
    }
    if (!title.isEmpty())
        setWindowTitle(title);
    // The list now holds another code's markers: show its first one, so that
    // nothing of the former code stays on the right.
    wybierzPierwszy();
}

SlownikWartosci OknoWyrozniki::wartosci() const
{
    SlownikWartosci v = SlownikOkno::wartosci();
    // The program code is stored with the values, so a saved marker belongs to m_program.
    v.insert(QStringLiteral("Indprg"), m_program);
    return v;
}

// ---- opening ----------------------------------------------------------------

SlownikOkno *SlownikUtworz(const QString &okno, QWidget *owner)
{
    SlownikOkno *w = nullptr;
    // Two design names get their own classes, other known names get the generic window, and an
    // unknown name gives nullptr.
    if (okno == QLatin1String("sloDBOKO"))
        w = new OknoOkresy(owner);
    else if (okno == QLatin1String("sloSWWKS"))
        w = new OknoWyrozniki(owner);
    else if (const SlownikOpis *d = SlownikOpisOkna(okno))
        w = new SlownikOkno(*d, owner);
    if (w) {
        // Registered before BaseChange runs the opening read, whose failure mark WindowMayOpen
        // checks.
        RegisterWindow(w);
        w->BaseChange();
    }
    return w;
}

SlownikOkno *SlownikOtworz(const QString &okno, QWidget *owner)
{
    // An existing window of that name is reused rather than created again.
    auto *w = dynamic_cast<SlownikOkno *>(FindWindow(okno));
    if (!w) {
        w = SlownikUtworz(okno, owner);
        if (!w)
            return nullptr;
        if (!WindowMayOpen(w)) {
            w->deleteLater(); // told once: no window on what it could not read
            return nullptr;
        }
    }
    // A reused markers window is also reset to the current program code each time it is opened.
    if (auto *m = dynamic_cast<OknoWyrozniki *>(w))
        m->UstawProgram(ProgramCode(), QStringLiteral("Wyróżniki księgowe dokumentów kasowych"));
    w->showNormal();
    w->raise();
    w->activateWindow();
    return w;
}

void SlownikPokazModalnie(const QString &okno, QWidget *owner, const QString &program)
{
    // An empty program means the current ProgramCode.
    SlownikShow(
        okno, [okno, owner] { return SlownikUtworz(okno, owner); }, owner, program.isEmpty() ? ProgramCode() : program);
}

} // namespace lumo
