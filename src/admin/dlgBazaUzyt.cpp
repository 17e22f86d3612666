/*
 * Runs the users window: one tab edits database users (symbol, names, active and administrator
 * flags, department, contact), and the other grants program access with a rights level and an
 * own-documents flag. ShowBazaUzyt builds the dialog, calls UstawListy to fill the lists and read
 * the first user and rights, then shows it modally. m_filling is raised around list refreshes so
 * list clicks do not reread the form, and it stops ZapiszUpraw from writing. m_odczyt and
 * m_uprawOdczyt hold the rows as read, and saves and deletes pass them so changes made elsewhere
 * are refused. Every way of closing goes through Zamknij, with m_closing making sure it asks only
 * once.
 */
#include "admin/dlgBazaUzyt.h"

#include "admin/dlgBazaDostep.h"
#include "engine/admin/users.h"
#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "core/apperror.h"
#include "core/login.h"
#include "dialogs/logindialogs.h"
#include "core/scrambler.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {

// What the password boxes show for a user who has a password: the stored
// password is never read back into a window.
const QString &passwordPlaceholder()
{
    // Built once and returned by reference. Because HasloClick saves only a password box that was
    // edited, these asterisks never reach the database unless typed.
    static const QString p(8, QLatin1Char('*'));
    return p;
}

// autoDefault is off, so none of these buttons becomes the dialog's default button that Enter in a
// field would press.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// maxLength is enforced as the user types, e.g. 2 characters for the symbol box txtIndoso.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// The buddy makes the label's &-mnemonic (e.g. Alt+S for "&Symbol") move focus to that control.
QLabel *caption(QWidget *parent, const char *name, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    return l;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// OpenDatabaseOrRaise's name says it raises rather than return no database, and every caller here
// sits inside a try that catches Error.
Database &database() { return OpenDatabaseOrRaise(); }

// A null variant (nothing selected) becomes an empty string, which callers test with isEmpty.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// Only builds and wires the widgets. Nothing is read from the database here, so UstawListy must
// run before the window is shown, as ShowBazaUzyt does.
dlgBazaUzyt::dlgBazaUzyt(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgBazaUzyt"));
    setWindowTitle(QStringLiteral("Użytkownicy"));
    setModal(true);
    RegisterWindow(this);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));

    // ---- tab "Użytkownicy bazy"
    auto *pageBazy = new QWidget;
    pageBazy->setObjectName(QStringLiteral("tabUzytBazy"));
    lstUzytBazy = new KvlList(pageBazy);
    lstUzytBazy->setObjectName(QStringLiteral("lstUzytBazy"));
    lstUzytBazy->setAccessibleName(QStringLiteral("Użytkownicy bazy"));
    lstUzytBazy->setMinimumWidth(220);

    tabUzyt = new QTabWidget(pageBazy);
    tabUzyt->setObjectName(QStringLiteral("tabUzyt"));
    auto *ogolne = new QWidget;
    ogolne->setObjectName(QStringLiteral("tabOgolne"));
    txtIndoso = edit(ogolne, "txtIndoso", 2);
    labIndoso = caption(ogolne, "labIndoso", QStringLiteral("&Symbol"), txtIndoso);
    cbAktywny = check(ogolne, "cbAktywny", QStringLiteral("Aktywny"));
    txtImie = edit(ogolne, "txtImie", 30);
    labImie = caption(ogolne, "labImie", QStringLiteral("Imię"), txtImie);
    txtNazwisko = edit(ogolne, "txtNazwisko", 20);
    labNazwisko = caption(ogolne, "labNazwisko", QStringLiteral("Nazwisko"), txtNazwisko);
    cmbIndkom = new KvlCombo(ogolne);
    cmbIndkom->setObjectName(QStringLiteral("cmbIndkom"));
    labIndkom = caption(ogolne, "labIndkom", QStringLiteral("Dział firmy"), cmbIndkom);
    cbAdmin = check(ogolne, "cbAdmin", QStringLiteral("Administrator"));
    cmdHaslo = button(ogolne, "cmdHaslo", QStringLiteral("&Hasło"));
    auto *go = new QGridLayout(ogolne);
    go->addWidget(labIndoso, 0, 0);
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(txtIndoso);
    symbolRow->addSpacing(12);
    symbolRow->addWidget(cbAktywny);
    symbolRow->addStretch();
    go->addLayout(symbolRow, 0, 1);
    go->addWidget(labImie, 1, 0);
    go->addWidget(txtImie, 1, 1);
    go->addWidget(labNazwisko, 2, 0);
    go->addWidget(txtNazwisko, 2, 1);
    go->addWidget(labIndkom, 3, 0);
    go->addWidget(cmbIndkom, 3, 1);
    auto *adminRow = new QHBoxLayout;
    adminRow->addWidget(cbAdmin);
    adminRow->addStretch();
    adminRow->addWidget(cmdHaslo);
    go->addLayout(adminRow, 4, 1);
    go->setRowStretch(5, 1);
    // Room for the 2-character symbol: the width of four 'W's plus 12 pixels of frame.
    txtIndoso->setMaximumWidth(txtIndoso->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);

    auto *kontakt = new QWidget;
    kontakt->setObjectName(QStringLiteral("tabKontakt"));
    txtTelefon = edit(kontakt, "txtTelefon", 50);
    labTelefon = caption(kontakt, "labTelefon", QStringLiteral("&Telefon"), txtTelefon);
    txtEmail = edit(kontakt, "txtEmail", 50);
    labEmail = caption(kontakt, "labEmail", QStringLiteral("Adres poczty internetowej (E-Mail)"), txtEmail);
    auto *gk = new QVBoxLayout(kontakt);
    gk->addWidget(labTelefon);
    gk->addWidget(txtTelefon);
    gk->addWidget(labEmail);
    gk->addWidget(txtEmail);
    gk->addStretch();
    tabUzyt->addTab(ogolne, QStringLiteral("&Ogólne"));
    tabUzyt->addTab(kontakt, QStringLiteral("&Kontakt"));

    cmdNowy = button(pageBazy, "cmdNowy", QStringLiteral("&Nowy"));
    cmdUsun = button(pageBazy, "cmdUsun", QStringLiteral("&Usuń"));
    cmdDodaj = button(pageBazy, "cmdDodaj", QStringLiteral("&Zapisz"));
    auto *right = new QVBoxLayout;
    right->addWidget(tabUzyt, 1);
    auto *userButtons = new QHBoxLayout;
    userButtons->addStretch();
    userButtons->addWidget(cmdNowy);
    userButtons->addWidget(cmdUsun);
    userButtons->addWidget(cmdDodaj);
    right->addLayout(userButtons);
    auto *hb = new QHBoxLayout(pageBazy);
    hb->addWidget(lstUzytBazy, 1);
    hb->addLayout(right, 1);

    // ---- tab "Użytkownicy programu"
    auto *pageProg = new QWidget;
    pageProg->setObjectName(QStringLiteral("tabUzytProg"));
    lstUzytBazy2 = new KvlList(pageProg);
    lstUzytBazy2->setObjectName(QStringLiteral("lstUzytBazy2"));
    labUzytBazy2 = caption(pageProg, "labUzytBazy2", QStringLiteral("Użytkownicy bazy"), lstUzytBazy2);
    cmdWpiszUrz = button(pageProg, "cmdWpiszUrz", QStringLiteral("->"));
    cmdWpiszUrz->setAccessibleName(QStringLiteral("Dodaj do użytkowników programu"));
    cmdUsunUrz = button(pageProg, "cmdUsunUrz", QStringLiteral("<-"));
    cmdUsunUrz->setAccessibleName(QStringLiteral("Usuń z użytkowników programu"));
    lstUzytProg = new KvlList(pageProg);
    lstUzytProg->setObjectName(QStringLiteral("lstUzytProg"));
    labUzytProg = caption(pageProg, "labUzytProg", QStringLiteral("Użytkownicy programu"), lstUzytProg);
    cmbUpraw = new KvlCombo(pageProg);
    cmbUpraw->setObjectName(QStringLiteral("cmbUpraw"));
    labUpraw = caption(pageProg, "labUpraw", QStringLiteral("Uprawnienia użytkownika programu"), cmbUpraw);
    cbWlasne = check(pageProg, "cbWlasne", QStringLiteral("Edycja tylko własnych dokumentów"));
    cmdRejestry = button(pageProg, "cmdRejestry", QStringLiteral("Dostęp do rejestrów"));
    auto *gp = new QGridLayout(pageProg);
    gp->addWidget(labUzytBazy2, 0, 0);
    gp->addWidget(labUzytProg, 0, 2);
    gp->addWidget(lstUzytBazy2, 1, 0);
    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(cmdWpiszUrz);
    arrows->addWidget(cmdUsunUrz);
    arrows->addStretch();
    gp->addLayout(arrows, 1, 1);
    gp->addWidget(lstUzytProg, 1, 2);
    gp->addWidget(labUpraw, 2, 2);
    gp->addWidget(cmbUpraw, 3, 2);
    gp->addWidget(cbWlasne, 4, 2);
    auto *rej = new QHBoxLayout;
    rej->addStretch();
    rej->addWidget(cmdRejestry);
    gp->addLayout(rej, 5, 2);
    gp->setColumnStretch(0, 1);
    gp->setColumnStretch(2, 1);

    tabMain->addTab(pageBazy, QStringLiteral("Użytkownicy &bazy"));
    tabMain->addTab(pageProg, QStringLiteral("Użytkownicy &programu"));

    cmdZamknij = button(this, "cmdZamknij", QStringLiteral("OK"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(tabMain, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdZamknij);
    main->addLayout(bottom);
    resize(680, 400);

    // The user form: any edit marks pending changes.
    for (QLineEdit *e : {txtIndoso, txtImie, txtNazwisko, txtTelefon, txtEmail})
        connect(e, &QLineEdit::textEdited, this, [this] { setPending(true); });
    // clicked, textEdited and activated fire only on user action, not on setChecked, setText or
    // setValue, so filling the form in OdczytUzytBazy never marks it pending.
    for (QCheckBox *c : {cbAktywny, cbAdmin})
        connect(c, &QCheckBox::clicked, this, [this] { setPending(true); });
    connect(cmbIndkom, &QComboBox::activated, this, [this] { setPending(true); });

    // While m_filling is set, a refresh or selection made by code does not reread the form and
    // overwrite typed edits.
    connect(lstUzytBazy, &KvlList::Click, this, [this] {
        if (!m_filling)
            OdczytUzytBazy();
    });
    connect(cmdNowy, &QPushButton::clicked, this, &dlgBazaUzyt::NowyClick);
    // A lambda, because DodajUzytBazy returns bool and the button ignores it.
    connect(cmdDodaj, &QPushButton::clicked, this, [this] { DodajUzytBazy(); });
    connect(cmdUsun, &QPushButton::clicked, this, &dlgBazaUzyt::UsunUzytBazy);
    connect(cmdHaslo, &QPushButton::clicked, this, &dlgBazaUzyt::HasloClick);
    connect(cmdWpiszUrz, &QPushButton::clicked, this, &dlgBazaUzyt::WpiszUzytProg);
    connect(lstUzytBazy2, &KvlList::DblClick, this, &dlgBazaUzyt::WpiszUzytProg);
    connect(cmdUsunUrz, &QPushButton::clicked, this, &dlgBazaUzyt::UsunUzytProg);
    connect(lstUzytProg, &KvlList::DblClick, this, &dlgBazaUzyt::UsunUzytProg);
    connect(lstUzytProg, &KvlList::Click, this, &dlgBazaUzyt::OdczytUpraw);
    // UstawWlasne runs first, so a level without edit rights clears and stores the own-documents
    // flag before ZapiszUpraw saves the level.
    connect(cmbUpraw, &QComboBox::activated, this, [this] {
        UstawWlasne();
        ZapiszUpraw();
    });
    connect(cbWlasne, &QCheckBox::clicked, this, &dlgBazaUzyt::WlasneClick);
    connect(cmdRejestry, &QPushButton::clicked, this, &dlgBazaUzyt::RejestryClick);
    // close() goes through closeEvent, which asks Zamknij about pending edits.
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { close(); });

    // The window starts with nothing to save, so "&Zapisz" is disabled.
    setPending(false);
}

// Names the procedure in error reports, e.g. "Użytkownicy:UstawListy".
QString dlgBazaUzyt::label(const char *procedure) const
{
    return windowTitle() + QLatin1Char(':') + QLatin1String(procedure);
}

// The symbol read into the form. If none was read, it falls back to the list's current value,
// which can be empty.
QString dlgBazaUzyt::shownUser() const { return m_shown.isEmpty() ? text(lstUzytBazy->Value()) : m_shown; }

// Pending and new-user mode are not kept in flags of their own: they are the enabled states of
// "&Zapisz" and of the symbol box.
bool dlgBazaUzyt::pending() const { return cmdDodaj->isEnabled(); }
bool dlgBazaUzyt::newUserMode() const { return txtIndoso->isEnabled(); }
void dlgBazaUzyt::setPending(bool on) { cmdDodaj->setEnabled(on); }

QString dlgBazaUzyt::selectedProgramUser() const { return text(lstUzytProg->Value()); }

// The selected row counts as an administrator when the first tab-separated column of its text
// contains "(A)". For example, "JK (A)\tabc" gives true.
bool dlgBazaUzyt::selectedIsAdministrator() const
{
    return lstUzytProg->Text().section(QLatin1Char('\t'), 0, 0).contains(QLatin1String("(A)"));
}

void dlgBazaUzyt::UstawListy()
{
    BusyCursor busy;
    // Kept on through the whole fill so list clicks do nothing. The user and the rights are read
    // once, explicitly, after the try.
    m_filling = true;
    // The window's opening read: the lists, the user and the rights shown.
    // One that fails is told once and the window does not open (ShowModal).
    MarkOpeningReadFailed(this, false);
    try {
        Database &db = database();
        // Whether the department row exists decides whether the combo is shown, read and saved.
        // When it is false, saves send a null department.
        m_departmentShown = UzytkownikKomorkaJest(db);
        lstUzytBazy->setSql(UzytkownicyWszyscySql());
        lstUzytBazy->refresh();
        // After a refresh with no selection, the first row is picked so a user is shown if any
        // exists.
        if (!lstUzytBazy->Selected() && lstUzytBazy->ListCount() > 0)
            lstUzytBazy->setListIndex(0);
        lstUzytBazy2->setSlownik(QStringLiteral("DBOSO"));
        lstUzytBazy2->setSql(UzytkownicyBazySql());
        lstUzytBazy2->refresh();
        labIndkom->setVisible(m_departmentShown);
        cmbIndkom->setVisible(m_departmentShown);
        if (m_departmentShown) {
            // Allows a user with no department, shown as "(brak)".
            cmbIndkom->setCanbenull(true);
            cmbIndkom->setNullstring(QStringLiteral("(brak)"));
            cmbIndkom->setSlownik(QStringLiteral("swkom"));
            cmbIndkom->setSql(QStringLiteral("SELECT indkom, nazwa FROM swkom ORDER BY nazwa COLLATE PL"));
            cmbIndkom->refresh();
        }
        // Cleared before adding, so the level list holds exactly the (value, text) pairs of
        // PoziomyUprawnien.
        cmbUpraw->Clear();
        for (const auto &l : PoziomyUprawnien())
            cmbUpraw->AddEntry(l.first, l.second);
        lstUzytProg->setSlownik(QStringLiteral("DBOSO"));
        lstUzytProg->setSql(UzytkownicyProgramuSql());
        lstUzytProg->refresh();
        if (!lstUzytProg->Selected() && lstUzytProg->ListCount() > 0)
            lstUzytProg->setListIndex(0);
    } catch (const Error &e) {
        ErrorReport(label("UstawListy"), e);
        MarkOpeningReadFailed(this);
        // Reset before the early return, since the reads after the try would otherwise reset it.
        m_filling = false;
        return; // one message: nothing more is read
    }
    // Run outside the try: each read catches and reports its own errors.
    OdczytUzytBazy();
    OdczytUpraw();
    m_filling = false;
}

void dlgBazaUzyt::OdczytUzytBazy()
{
    try {
        UzytkownikDane u;
        const QString symbol = text(lstUzytBazy->Value());
        // Cleared before reading, so a missing user or a failed read leaves no earlier user's
        // image or symbol behind.
        m_odczyt = RowImage();
        m_shown.clear();
        // An empty symbol, or a user not found, leaves the old field text in place but disables
        // delete and password.
        if (!symbol.isEmpty() && UzytkownikCzytaj(database(), symbol, u)) {
            m_odczyt = u.odczyt;
            m_shown = symbol;
            txtIndoso->setText(u.symbol);
            txtNazwisko->setText(u.nazwisko);
            txtImie->setText(u.imie);
            cbAktywny->setChecked(u.aktywny);
            cbAdmin->setChecked(u.admin);
            txtTelefon->setText(u.telefon);
            txtEmail->setText(u.email);
            // The department combo is filled only when it exists in this database.
            if (m_departmentShown)
                cmbIndkom->setValue(u.komorka);
            cmdUsun->setEnabled(true);
            cmdHaslo->setEnabled(true);
        } else {
            cmdUsun->setEnabled(false);
            cmdHaslo->setEnabled(false);
        }
    } catch (const Error &e) {
        // The user's image stays unread: a save of the fields refuses.
        ErrorReport(label("OdczytUzytBazy"), e);
        MarkOpeningReadFailed(this);
    }
    // Any read ends new-user mode and clears pending, so edits made before it are dropped.
    setPending(false);
    ControlEnable(txtIndoso, false);
}

void dlgBazaUzyt::NowyClick()
{
    // Pending edits are saved first. A refused save keeps them in place and no new entry starts.
    if (pending() && !DodajUzytBazy())
        return;
    ControlEnable(txtIndoso, true);
    for (QLineEdit *e : {txtIndoso, txtImie, txtNazwisko, txtTelefon, txtEmail})
        e->clear();
    if (m_departmentShown)
        cmbIndkom->setValue(QVariant());
    // A new user starts active and not an administrator.
    cbAktywny->setChecked(true);
    cbAdmin->setChecked(false);
    cmdUsun->setEnabled(true); // abandons the new entry
    cmdHaslo->setEnabled(false);
    // A freshly cleared form is not pending until the user edits it.
    setPending(false);
    tabUzyt->setCurrentIndex(0);
    txtIndoso->setFocus();
}

// Collects the form into UzytkownikDane. In new-user mode the symbol is the trimmed box text;
// otherwise it is shownUser, with m_odczyt as the row image. Returns true only when the status is
// Zapisano.
bool dlgBazaUzyt::DodajUzytBazy()
{
    BusyCursor busy;
    const bool isNew = newUserMode();
    // Reset on every attempt and set only by a write-conflict error, so Zamknij sees just the
    // outcome of its own save.
    m_conflict = false;
    UzytkownikDane u;
    u.symbol = isNew ? txtIndoso->text().trimmed() : shownUser();
    u.nazwisko = txtNazwisko->text();
    u.imie = txtImie->text();
    u.aktywny = cbAktywny->isChecked();
    u.admin = cbAdmin->isChecked();
    u.telefon = txtTelefon->text();
    u.email = txtEmail->text();
    u.komorka = m_departmentShown ? cmbIndkom->Value() : QVariant();
    if (!isNew)
        u.odczyt = m_odczyt;
    try {
        const UzytkownikZapisWynik r = UzytkownikZapisz(database(), u, isNew);
        switch (r.status) {
        // u.odczyt after the save becomes the image that the next save or delete compares against.
        case UzytkownikZapisStatus::Zapisano: m_odczyt = u.odczyt; break;
        // The form is reread from the database, so the refused edits are dropped.
        case UzytkownikZapisStatus::BrakAdministratora:
            MsgBox(r.message, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            OdczytUzytBazy();
            return false;
        // The symbol is selected so it can be retyped straight away.
        case UzytkownikZapisStatus::SymbolZajety:
        case UzytkownikZapisStatus::BrakSymbolu:
            MsgBox(r.message, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            txtIndoso->setFocus();
            txtIndoso->selectAll();
            return false;
        case UzytkownikZapisStatus::OdmowaSprawdzenia:
            MsgBox(r.message, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
            txtImie->setFocus();
            return false;
        }
        // The refresh runs under m_filling so it does not reread the form. The DBOSO combos are
        // then refreshed because the user set changed.
        m_filling = true;
        lstUzytBazy->refresh();
        m_filling = false;
        ComboRefreshBySlownik(QStringLiteral("DBOSO"));
        setPending(false);
        if (isNew)
            lstUzytBazy->setValue(u.symbol); // shows him and ends new-user mode
        return true;
    } catch (const Error &e) {
        // Also reset here, in case the refresh inside the try threw while m_filling was set.
        m_filling = false;
        ErrorReport(label("DodajUzytBazy"), e);
        // On a write conflict the lists and the rows are reread. Typed edits are kept; see
        // readAgain.
        if (IsWriteConflict(e.error())) {
            m_conflict = true;
            readAgain();
        }
        return false;
    }
}

// Rereads all three lists while keeping their selections. The user form is reread only when
// nothing was typed, so unsaved edits survive for another save attempt.
void dlgBazaUzyt::readAgain()
{
    const QVariant user = lstUzytBazy->Value();
    // If the user has vanished, the same position is reselected, clamped to the new length: index
    // 5 in a 3-row list becomes 2.
    const int at = lstUzytBazy->ListIndex();
    const QVariant programUser = lstUzytProg->Value();
    // Typed changes: the save pending, or a box edited.
    bool typed = pending();
    for (QLineEdit *e : {txtIndoso, txtImie, txtNazwisko, txtTelefon, txtEmail})
        typed = typed || e->isModified();
    m_filling = true;
    try {
        lstUzytBazy->refresh();
        lstUzytBazy->setValue(user);
        // With typed edits the selection is left as setValue found it, since no reread follows.
        if (!typed && !lstUzytBazy->Selected() && lstUzytBazy->ListCount() > 0)
            lstUzytBazy->setListIndex(std::clamp(at, 0, lstUzytBazy->ListCount() - 1));
        lstUzytBazy2->refresh();
        lstUzytProg->refresh();
        lstUzytProg->setValue(programUser);
        if (!lstUzytProg->Selected() && lstUzytProg->ListCount() > 0)
            lstUzytProg->setListIndex(0);
    } catch (const Error &e) {
        ErrorReport(label("UstawListy"), e);
    }
    m_filling = false;
    ComboRefreshBySlownik(QStringLiteral("DBOSO"));
    // The form is skipped when edits were typed; the rights are always reread.
    if (!typed)
        OdczytUzytBazy();
    OdczytUpraw();
}

void dlgBazaUzyt::UsunUzytBazy()
{
    // In new-user mode "&Usuń" only abandons the entry by rereading the selected user.
    if (newUserMode()) {
        OdczytUzytBazy();
        return;
    }
    const QString symbol = shownUser();
    if (symbol.isEmpty())
        return;
    BusyCursor busy;
    try {
        // The user as the dialog read him: one changed or deleted elsewhere
        // since is not deleted.
        const QString refusal = UzytkownikUsun(database(), symbol, m_odczyt);
        // An empty refusal means the user was deleted; otherwise the text says why not and nothing
        // changed.
        if (!refusal.isEmpty()) {
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            return;
        }
        m_filling = true;
        lstUzytBazy->refresh();
        // The deleted row is gone, so the first row is picked before rereading the form and the
        // rights.
        if (!lstUzytBazy->Selected() && lstUzytBazy->ListCount() > 0)
            lstUzytBazy->setListIndex(0);
        m_filling = false;
        OdczytUzytBazy();
        ComboRefreshBySlownik(QStringLiteral("DBOSO"));
        OdczytUpraw();
    } catch (const Error &e) {
        m_filling = false;
        ErrorReport(label("UsunUzytBazy"), e);
        // A conflict rereads everything so the window shows the current rows.
        if (IsWriteConflict(e.error()))
            readAgain();
    }
}

void dlgBazaUzyt::HasloClick()
{
    // Uses the list's value, not shownUser, and does nothing in new-user mode or with no
    // selection.
    const QString symbol = text(lstUzytBazy->Value());
    if (newUserMode() || symbol.isEmpty())
        return;
    try {
        Database &db = database();
        UzytkownikDane u;
        if (!UzytkownikCzytaj(db, symbol, u))
            return;
        dlgBazaHaslo h(this);
        h.NoweHaslo(true);
        h.setWindowTitle(QStringLiteral("Hasło: ") + u.nazwisko + QLatin1Char(' ') + u.imie);
        // A stored password is never shown: the boxes hold a placeholder,
        // and the password changes only when the boxes are edited.
        if (UzytkownikMaHaslo(db, symbol)) {
            h.txtOpis->setText(passwordPlaceholder());
            h.txtHaslo->setText(passwordPlaceholder());
        }
        ShowModal(&h, this);
        // Nothing is saved when the password dialog is not confirmed or neither box was edited, so
        // an untouched placeholder never replaces the stored password.
        if (!h.Zapisz || (!h.txtOpis->isModified() && !h.txtHaslo->isModified()))
            return;
        const QString password = h.txtHaslo->text();
        // A password that cannot be stored is refused with a message before anything is written.
        if (!PasswordStorable(password)) {
            MsgBox(PasswordNotStorableText(), MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Hasło"), 1, this);
            return;
        }
        // false means no such user. The raised Error is caught below and reported under
        // "ZapiszHaslo".
        if (!UserPasswordSave(db, symbol, password))
            Raise(ErrNo::General, QStringLiteral("Nie znaleziono użytkownika: ") + symbol
                                      + QStringLiteral(". Hasło nie zostało zapisane."));
    } catch (const Error &e) {
        ErrorReport(label("ZapiszHaslo"), e);
    }
}

void dlgBazaUzyt::WpiszUzytProg()
{
    const QString symbol = text(lstUzytBazy2->Value());
    if (symbol.isEmpty())
        return;
    // m_filling makes ZapiszUpraw ignore any level change while the program-user list is
    // refreshed.
    m_filling = true;
    try {
        UzytkownikProgramuDodaj(database(), symbol);
        lstUzytProg->refresh();
        // Selecting the added user makes the level and flag shown belong to him.
        lstUzytProg->setValue(symbol); // shows his level and flag
    } catch (const Error &e) {
        ErrorReport(label("WpiszUzytProg"), e);
    }
    m_filling = false;
}

void dlgBazaUzyt::UsunUzytProg()
{
    const QString symbol = selectedProgramUser();
    // Administrator rows are never removed here; OdczytUpraw also disables the button for them.
    if (symbol.isEmpty() || selectedIsAdministrator())
        return;
    m_filling = true;
    try {
        // m_uprawOdczyt, the rights row as read, lets a row changed elsewhere be refused rather
        // than removed.
        UzytkownikProgramuUsun(database(), symbol, m_uprawOdczyt);
        lstUzytProg->refresh();
        // If nothing is selected after the refresh, the first row is picked. Otherwise the rights
        // are read for the current selection, or, with an empty list, the controls are disabled.
        if (!lstUzytProg->Selected() && lstUzytProg->ListCount() > 0)
            lstUzytProg->setListIndex(0);
        else
            OdczytUpraw();
    } catch (const Error &e) {
        ErrorReport(label("UsunUzytProg"), e);
    }
    m_filling = false;
}

// Sets the rights controls for the selected program user. An administrator's level is fixed at
// PoziomAdministratora and cannot be changed. Others get their rights row image, level and
// own-documents flag read. UstawWlasne then decides whether the flag may be set.
void dlgBazaUzyt::OdczytUpraw()
{
    const QString symbol = selectedProgramUser();
    const bool any = !symbol.isEmpty();
    const bool admin = any && selectedIsAdministrator();
    // With nobody selected there is nobody whose rights could be set.
    cmdRejestry->setEnabled(any);
    cmdUsunUrz->setEnabled(any && !admin);
    ControlEnable(cmbUpraw, any && !admin);
    if (!any) {
        cmbUpraw->setValue(QVariant());
        cbWlasne->setChecked(false);
        cbWlasne->setEnabled(false);
        return;
    }
    try {
        Database &db = database();
        // The rights row before the level shown (a change between the reads
        // makes the level's save refuse rather than overwrite it).
        m_uprawOdczyt = admin ? RowImage() : UzytkownikProgramuObraz(db, symbol);
        cmbUpraw->setValue(admin ? PoziomAdministratora() : UzytkownikProgramuPoziom(db, symbol));
        cbWlasne->setChecked(WlasneDokumentyCzytaj(db, symbol));
    } catch (const Error &e) {
        // Told; the rights shown are not this user's, so none of them can
        // be changed (and nothing is written for them: UstawWlasne would).
        ErrorReport(label("OdczytUpraw"), e);
        MarkOpeningReadFailed(this);
        // An empty image, so no save can compare against rights that were never read.
        m_uprawOdczyt = RowImage();
        cmbUpraw->setBlockClick(true);
        cmbUpraw->setValue(QVariant());
        cmbUpraw->setBlockClick(false);
        ControlEnable(cmbUpraw, false);
        cbWlasne->setEnabled(false);
        return;
    }
    UstawWlasne();
}

void dlgBazaUzyt::UstawWlasne()
{
    // The own-documents flag applies only to levels whose value contains 'E'. For example, a level
    // "RE" enables the box, while a level "R" with the box checked unchecks it and stores false.
    const bool edit = text(cmbUpraw->Value()).contains(QLatin1Char('E'));
    if (!edit && cbWlasne->isChecked()) {
        cbWlasne->setChecked(false);
        storeOwnDocuments();
    }
    // The box also stays disabled when no program user is selected.
    cbWlasne->setEnabled(edit && !selectedProgramUser().isEmpty());
}

void dlgBazaUzyt::WlasneClick() { storeOwnDocuments(); }

// Writes the checkbox as it is now for the selected program user. With nobody selected nothing is
// written.
void dlgBazaUzyt::storeOwnDocuments()
{
    const QString symbol = selectedProgramUser();
    if (symbol.isEmpty())
        return;
    try {
        WlasneDokumentyZapisz(database(), symbol, cbWlasne->isChecked());
    } catch (const Error &e) {
        ErrorReport(label("UstawWlasne"), e);
    }
}

void dlgBazaUzyt::ZapiszUpraw()
{
    // Nothing is written while lists are being filled or for an administrator.
    if (m_filling || selectedIsAdministrator())
        return;
    const QString symbol = selectedProgramUser();
    if (symbol.isEmpty())
        return;
    try {
        // After a successful save the image is reread, so the next level change compares against
        // the row just written.
        if (UzytkownikProgramuPoziomZapisz(database(), symbol, text(cmbUpraw->Value()), m_uprawOdczyt))
            m_uprawOdczyt = UzytkownikProgramuObraz(database(), symbol);
    } catch (const Error &e) {
        ErrorReport(label("ZapiszUpraw"), e);
    }
}

void dlgBazaUzyt::RejestryClick()
{
    const QString symbol = selectedProgramUser();
    if (symbol.isEmpty())
        return;
    // The selected row's text is passed along with the symbol.
    ShowBazaDostep(this, symbol, lstUzytProg->Text());
}

// Returns true when the window may close. "Nie" discards the edits; "Tak" closes only if the save
// succeeds, or after a conflict if the user agrees to close without it. "Anuluj", or any other
// refusal, keeps the window open.
bool dlgBazaUzyt::Zamknij()
{
    if (!pending())
        return true;
    const MsgAnswer a = MsgBox(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), MsgButtons::YesNoCancel,
                               MsgIcon::Question, QStringLiteral("Użytkownicy"), 1, this);
    if (a == MsgAnswer::No)
        return true;
    if (a == MsgAnswer::Yes && DodajUzytBazy())
        return true;
    // A save refused because the user changed elsewhere would be refused at
    // every try: the window may close without it.
    if (a == MsgAnswer::Yes && m_conflict
        && MsgBox(RowChangedCloseText(), MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Użytkownicy"), 2, this)
               == MsgAnswer::Yes)
        return true;
    // Brings the window back to its normal state so the user can see the kept edits.
    showNormal();
    return false;
}

// The Esc and reject path. m_closing stops a later closeEvent from asking a second time.
void dlgBazaUzyt::reject()
{
    if (m_closing || Zamknij()) {
        m_closing = true;
        QDialog::reject();
    }
}

void dlgBazaUzyt::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the window open with the pending edits.
    if (!m_closing && !Zamknij()) {
        e->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(e);
}

// The dialog is built and filled under a busy cursor that ends before the modal run. The
// unique_ptr deletes the dialog once ShowModal returns.
void ShowBazaUzyt(QWidget *owner)
{
    std::unique_ptr<dlgBazaUzyt> d;
    {
        BusyCursor busy;
        d = std::make_unique<dlgBazaUzyt>(owner);
        d->UstawListy();
    }
    ShowModal(d.get(), owner);
}

} // namespace lumo
