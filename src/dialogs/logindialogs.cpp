/*
 * Builds the login chain: a list of the database's users, a password box for one user, and a box
 * for a new password or a database password. InstallLoginDialogs registers a prompt that fills the
 * list before showing it. OK on the list opens dlgUserHaslo, whose Odczyt reads the user's name,
 * stored password and level as soon as txtIndoso gets its text. Zmień there opens dlgBazaHaslo in
 * new-password mode and stores the result through ZapiszHaslo. Each dialog leaves its outcome in a
 * tag or in Zapisz before done(), and callers read it after RunModal returns.
 */
#include "dialogs/logindialogs.h"

#include "core/database.h"
#include "core/login.h"
#include "core/mainhooks.h"
#include "dialogs/modal.h"
#include "core/scrambler.h"
#include "core/session.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

namespace lumo {

namespace {

// With autoDefault off, Enter triggers only the button marked default (OK), not whichever button
// has focus.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Fixed size, modal, and only a title bar and close box; the flags replace any set before.
void fixedDialog(QDialog *d)
{
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setModal(true);
}

// SQL NULL reads as an empty string, so a user without a first name shows just a trailing space
// after the surname.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

int twipsToPixels(const QWidget *w, int twips) { return TwipsToPixelsX(w, twips); }

// A read-only field that holds a name grows to show the whole of it (up to
// most of the screen's width; beyond that its tooltip has it).
void fitToText(QLineEdit *e)
{
    const QString t = e->text();
    // Example: a 200 px name, no text margins and a 2 px frame need 200 + 0 + 4 + 8 = 212 px. The
    // limit is 2/3 of the screen's available width (1280 on a 1920 px screen), or 600 px with no
    // screen.
    const int text = e->fontMetrics().horizontalAdvance(t);
    const QMargins m = e->textMargins();
    int limit = 600;
    if (QScreen *s = e->screen())
        limit = s->availableGeometry().width() * 2 / 3;
    // The frame and the edit's own inner margin on both sides.
    const int needed =
        text + m.left() + m.right() + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) + 8;
    e->setMinimumWidth(qMin(qMax(needed, 0), limit));
    e->setToolTip(t);
    // Starting the cursor at 0 shows the beginning of a name that is wider than the limit.
    e->setCursorPosition(0);
}

} // namespace

// --- dlgUserLista -----------------------------------------------------------

dlgUserLista::dlgUserLista(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgUserLista"));
    fixedDialog(this);
    setWindowTitle(QStringLiteral("Logowanie do bazy"));
    lstUzyt = new QListWidget(this);
    lstUzyt->setObjectName(QStringLiteral("lstUzyt"));
    lstUzyt->setAccessibleName(QStringLiteral("Użytkownicy bazy"));
    cmdOk = button(this, "cmdOk", QStringLiteral("OK"));
    cmdOk->setDefault(true);
    cmdAnuluj = button(this, "cmdAnuluj", QStringLiteral("Anuluj"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdAnuluj);
    auto *v = new QVBoxLayout(this);
    v->addWidget(lstUzyt);
    v->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &dlgUserLista::OkClick);
    connect(cmdAnuluj, &QPushButton::clicked, this, &dlgUserLista::AnulujClick);
    connect(lstUzyt, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
}

void dlgUserLista::setBazaListy(Database *db)
{
    m_db = db;
    QString name = db ? db->path() : QString();
    // "C:\dane\firma.db" gives "firma.db" after the last '\' or '/', and chop(4) drops the last
    // four characters, giving "firma"; a null db leaves the title as "Logowanie do: ".
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    name.chop(4);
    setWindowTitle(QStringLiteral("Logowanie do: ") + name);
}

bool dlgUserLista::event(QEvent *e)
{
    // Every activation refills the list, including the return from a message box or from the
    // password box.
    if (e->type() == QEvent::WindowActivate)
        Wypelnij();
    return QDialog::event(e);
}

void dlgUserLista::Wypelnij()
{
    // The row chosen stays chosen when the list is filled anew (a click on
    // the window activates it before it reaches OK); at first the row of
    // Indoso, else the first row, so that the row shown chosen is the one
    // OK logs in with.
    QString wanted = Indoso;
    // A selected current row overrides Indoso, so a refill keeps the user's choice rather than
    // going back to the starting key.
    if (const QListWidgetItem *current = lstUzyt->currentItem(); current && current->isSelected())
        wanted = current->data(Qt::UserRole).toString();
    // After a failed first read the dialog is already closing; refilling on a later activation
    // would report the failure again.
    if (m_refused)
        return;
    if (!m_db) {
        lstUzyt->clear();
        return;
    }
    struct Row {
        QString key, caption;
    };
    QList<Row> rows;
    std::optional<Error> failed;
    {
        // The first fill is part of the action that asked for the list (one
        // wait for another station, with the reads before it). Filled again
        // on activation (back from a message or the password box): that
        // tries once, and a list held elsewhere keeps its rows.
        DatabaseAction action(BusyVerb::Login, m_filled ? DatabaseAction::Scope::TryOnce : DatabaseAction::Scope::Join);
        try {
            // Every user once, even one with rights rows for several programs.
            Statement st(*m_db, QStringLiteral("SELECT o.Indoso, o.nazwisko, o.Imie FROM dboso o WHERE ")
                                    + LoginUserCondition()
                                    + QStringLiteral(" ORDER BY o.nazwisko COLLATE PL, o.Imie COLLATE PL"));
            // Each row's key is Indoso; the caption is the key, a tab, then the surname and first
            // name.
            while (st.step())
                rows.append({text(st.value(0)), text(st.value(0)) + QLatin1Char('\t') + text(st.value(1))
                                                    + QLatin1Char(' ') + text(st.value(2))});
        } catch (const Error &e) {
            failed = e;
        }
    }
    if (failed) {
        // A busy database on a refill keeps the rows already shown and reports nothing.
        if (m_filled && IsDatabaseBusy(failed->error()))
            return;
        if (!m_filled) {
            // A list that could not be read is not offered: closed as cancelled.
            m_refused = true;
            lstUzyt->clear();
            // Queued, so the cancel runs after this call returns; InstallLoginDialogs calls
            // Wypelnij before the dialog is shown and checks Refused() first.
            QMetaObject::invokeMethod(
                this, [this] { AnulujClick(); }, Qt::QueuedConnection);
        }
        // Reached on the first fill's failure and on a refill's non-busy failure; the label
        // follows the "title:procedure" form used in this file.
        ErrorReport(windowTitle() + QStringLiteral(":Form_Activate"), *failed);
        return;
    }
    // Set only after a successful read, so the scope choice and failure handling above treat an
    // earlier failed read as a first fill.
    m_filled = true;
    lstUzyt->clear();
    for (const Row &r : rows) {
        auto *item = new QListWidgetItem(r.caption, lstUzyt);
        item->setData(Qt::UserRole, r.key);
        if (r.key == wanted)
            lstUzyt->setCurrentItem(item);
    }
    // When the wanted key is not in the list, the first row is chosen instead; an empty list
    // leaves no current item.
    if (!lstUzyt->currentItem() && lstUzyt->count() > 0)
        lstUzyt->setCurrentRow(0);
    if (QListWidgetItem *current = lstUzyt->currentItem()) {
        // Selected explicitly because OkClick ignores a current item that is not selected.
        current->setSelected(true);
        lstUzyt->scrollToItem(current);
    }
}

void dlgUserLista::OkClick()
{
    QListWidgetItem *item = lstUzyt->currentItem();
    // Nothing chosen: OK and double-click do nothing.
    if (!item || !item->isSelected())
        return;
    const QString key = item->data(Qt::UserRole).toString();

    dlgUserHaslo haslo(this);
    {
        BusyCursor wait;
        // m_db must be set before txtIndoso changes, because the textChanged link runs Odczyt,
        // which reads nothing without a database.
        haslo.setBazaHasla(m_db);
        const int left = twipsToPixels(this, 1000);
        haslo.txtIndoso->setText(key);
        haslo.adjustSize();
        // Example: a 400 px list and a 150 px password box give a y offset of 250 / 1.1 ≈ 227 px;
        // x is 1000 twips to the right.
        haslo.move(x() + left, y() + int((height() - haslo.height()) / 1.1));
    }
    // The user could not be read (said): no password box, nothing judged.
    if (haslo.Odmowa())
        return;
    RunModal(haslo);
    // Anything but "Ok" (Anuluj, the close box, or a tag left at "Zmien") ends without logging in
    // and leaves the list open.
    if (haslo.Tag() != QLatin1String("Ok"))
        return;
    m_tag = QStringLiteral("Ok");
    Indoso = key;
    m_nazwiskoImie = haslo.txtNazwisko->text();
    m_poziom = haslo.Poziom;
    // What was typed, or what Zmień put into the field, is what gets remembered.
    SetRememberedLoginPassword(haslo.txtHaslo->text());
    done(QDialog::Accepted);
}

void dlgUserLista::AnulujClick()
{
    m_tag = QStringLiteral("Anuluj");
    done(QDialog::Rejected);
}

// --- dlgUserHaslo -----------------------------------------------------------

dlgUserHaslo::dlgUserHaslo(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgUserHaslo"));
    fixedDialog(this);
    setWindowTitle(QStringLiteral("Podaj hasło"));
    labUzytkownik = makeLabel(this, "labUzytkownik", QStringLiteral("Użytkownik"));
    txtIndoso = edit(this, "txtIndoso");
    txtNazwisko = edit(this, "txtNazwisko");
    // Disabled and bold: they only show the user, while txtIndoso is still set by code.
    for (QLineEdit *e : {txtIndoso, txtNazwisko}) {
        e->setEnabled(false);
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    labHaslo = makeLabel(this, "labHaslo", QStringLiteral("Hasło"));
    txtHaslo = edit(this, "txtHaslo");
    txtHaslo->setEchoMode(QLineEdit::Password);
    labUzytkownik->setBuddy(txtIndoso);
    txtNazwisko->setAccessibleName(QStringLiteral("Nazwisko i imię"));
    labHaslo->setBuddy(txtHaslo);
    cmdZmien = button(this, "cmdZmien", QStringLiteral("Zmień"));
    cmdOK = button(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdAnuluj = button(this, "cmdAnuluj", QStringLiteral("Anuluj"));

    auto *g = new QGridLayout(this);
    g->addWidget(labUzytkownik, 0, 0);
    g->addWidget(txtIndoso, 0, 1);
    g->addWidget(txtNazwisko, 0, 2);
    g->addWidget(labHaslo, 1, 0);
    g->addWidget(txtHaslo, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdZmien);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAnuluj);
    g->addLayout(buttons, 2, 0, 1, 3);

    // Each change to txtIndoso rereads the user, so the fields always belong to the key shown.
    connect(txtIndoso, &QLineEdit::textChanged, this, &dlgUserHaslo::Odczyt);
    connect(cmdOK, &QPushButton::clicked, this, &dlgUserHaslo::OkClick);
    connect(cmdZmien, &QPushButton::clicked, this, &dlgUserHaslo::ZmienClick);
    connect(cmdAnuluj, &QPushButton::clicked, this, &dlgUserHaslo::AnulujClick);
}

QString dlgUserHaslo::label(const char *procedure) const
{
    return windowTitle() + QLatin1Char(':') + QLatin1String(procedure);
}

// The stored password is kept in m_kept; comparisons use its plain form from PasswordPlain.
QString dlgUserHaslo::current() const { return PasswordPlain(m_kept); }

void dlgUserHaslo::Odczyt()
{
    // Clearing first means a missing user or a failed read leaves nothing from the previous key,
    // and m_read stays false, so OK refuses.
    m_read = false;
    m_failed = false;
    m_kept.clear();
    Poziom.clear();
    txtNazwisko->clear();
    if (!m_db)
        return;
    // Held in an optional so that the action can end before the error is reported.
    std::optional<DatabaseAction> action(std::in_place, BusyVerb::Login);
    try {
        Statement st(*m_db, QStringLiteral("SELECT o.nazwisko, o.Imie, o.haslo, "
                                           "(SELECT u.Poziom FROM dbupr u WHERE u.Indoso = o.Indoso "
                                           "AND u.Indprg = '%1') FROM dboso o WHERE o.Indoso = ? AND ")
                                    .arg(ProgramCode())
                                + LoginUserCondition());
        st.bind(1, txtIndoso->text());
        // No row (an unknown key, or one excluded by LoginUserCondition): m_read stays false, and
        // no error is reported.
        if (!st.step())
            return;
        txtNazwisko->setText(text(st.value(0)) + QLatin1Char(' ') + text(st.value(1)));
        fitToText(txtNazwisko);
        adjustSize();
        m_kept = UserPasswordDecodeStored(st.value(2));
        Poziom = text(st.value(3));
        m_read = true;
    } catch (const Error &e) {
        m_failed = true;
        action.reset(); // the action ends before its message
        ErrorReport(label("Odczyt"), e);
    }
}

void dlgUserHaslo::refuse()
{
    txtHaslo->clear();
    txtHaslo->setFocus();
}

void dlgUserHaslo::OkClick()
{
    // Accepted only after a successful read, and then either with no stored password (any text is
    // accepted) or with an exact match.
    const bool accepted = m_read && (m_kept.isEmpty() || txtHaslo->text() == current());
    if (!accepted) {
        MsgBox(QStringLiteral("Błędne hasło, brak dostępu."), MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        refuse();
        return;
    }
    m_tag = QStringLiteral("Ok");
    done(QDialog::Accepted);
}

void dlgUserHaslo::ZmienClick()
{
    // Changing needs the same proof as logging in: a read user and the current password, unless
    // none is stored.
    if (!m_read || (!m_kept.isEmpty() && txtHaslo->text() != current())) {
        MsgBox(QStringLiteral("Aby zmienić hasło należy podać aktualnie obowiązujące hasło."), MsgButtons::Ok,
               MsgIcon::Information, QStringLiteral("Błędne hasło"), 1, this);
        refuse();
        return;
    }
    // The tag stays "Zmien" even if the new-password box is cancelled, until OK or Anuluj replaces
    // it.
    m_tag = QStringLiteral("Zmien");
    dlgBazaHaslo nowe(this);
    nowe.NoweHaslo(true);
    nowe.setWindowTitle(QStringLiteral("Hasło: ") + txtNazwisko->text());
    RunModal(nowe);
    if (!nowe.Zapisz)
        return;
    const QString password = nowe.txtHaslo->text();
    // Checked before anything is written, so a password that cannot be stored leaves the database
    // and m_kept unchanged.
    if (!PasswordStorable(password)) {
        MsgBox(PasswordNotStorableText(), MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Hasło"), 1, this);
        return;
    }
    if (!ZapiszHaslo(txtIndoso->text(), password))
        return;
    txtHaslo->setText(password);
    // m_kept takes the new password with the end marker, so later OK or Zmień compares against it;
    // an empty new password empties m_kept, and any text is then accepted.
    m_kept = password.isEmpty() ? QString() : password + TextEndMarker();
}

bool dlgUserHaslo::ZapiszHaslo(const QString &userKey, const QString &password)
{
    try {
        OpenDatabaseOrRaise(m_db);
        // No row changed (the user is gone): the password was not stored.
        if (!UserPasswordSave(*m_db, userKey, password))
            Raise(ErrNo::General, QStringLiteral("Nie znaleziono użytkownika: ") + userKey
                                      + QStringLiteral(". Hasło nie zostało zapisane."));
        return true;
    } catch (const Error &e) {
        ErrorReport(label("ZapiszHaslo"), e);
        // False only after the report; the caller then keeps the old password in the field and in
        // m_kept.
        return false;
    }
}

void dlgUserHaslo::AnulujClick()
{
    m_tag = QStringLiteral("Anuluj");
    done(QDialog::Rejected);
}

// --- dlgBazaHaslo -----------------------------------------------------------

dlgBazaHaslo::dlgBazaHaslo(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgBazaHaslo"));
    fixedDialog(this);
    setWindowTitle(QStringLiteral("Nowe hasło"));
    labOpis = makeLabel(this, "labOpis", QStringLiteral("Wprowadź"));
    txtOpis = edit(this, "txtOpis");
    labHaslo = makeLabel(this, "labHaslo", QStringLiteral("Potwierdź"));
    txtHaslo = edit(this, "txtHaslo");
    labOpis->setBuddy(txtOpis);
    labHaslo->setBuddy(txtHaslo);
    for (QLineEdit *e : {txtOpis, txtHaslo}) {
        e->setEchoMode(QLineEdit::Password);
        // Up to 14 characters in either field; the other mode lets txtOpis take 255 for the
        // database name.
        e->setMaxLength(14);
    }
    cmdOK = button(this, "cmdOK", QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdAnuluj = button(this, "cmdAnuluj", QStringLiteral("Anuluj"));

    auto *g = new QGridLayout(this);
    g->addWidget(labOpis, 0, 0);
    g->addWidget(txtOpis, 0, 1);
    g->addWidget(labHaslo, 1, 0);
    g->addWidget(txtHaslo, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAnuluj);
    g->addLayout(buttons, 2, 0, 1, 2);

    connect(cmdOK, &QPushButton::clicked, this, &dlgBazaHaslo::OkClick);
    connect(cmdAnuluj, &QPushButton::clicked, this, &dlgBazaHaslo::AnulujClick);

    // Centred on the primary screen at the size it has now; later resizes (the name field growing)
    // keep the top-left corner.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

void dlgBazaHaslo::NoweHaslo(bool nowe)
{
    m_nowe = nowe;
    if (nowe) {
        setWindowTitle(QStringLiteral("Wprowadź hasło bazy"));
        cmdOK->setText(QStringLiteral("Zapisz"));
    } else {
        // In this mode txtOpis is a visible, read-only display of the database name, and only
        // txtHaslo is entered.
        txtOpis->setMaxLength(255);
        txtOpis->setEnabled(false);
        txtOpis->setEchoMode(QLineEdit::Normal);
        setWindowTitle(QStringLiteral("Podaj hasło"));
        labOpis->setText(QStringLiteral("Baza"));
        labHaslo->setText(QStringLiteral("Haslo"));
        // The field names the database: it grows to show the whole name.
        connect(txtOpis, &QLineEdit::textChanged, this, [this] {
            fitToText(txtOpis);
            adjustSize();
        });
    }
}

void dlgBazaHaslo::OkClick()
{
    // In new mode both fields must match; two empty fields pass.
    if (m_nowe && txtHaslo->text() != txtOpis->text()) {
        MsgBox(QStringLiteral("Hasła wprowadzone w polach: 'Wprowadź' i 'Potwierdź' muszą być "
                              "identyczne. Popraw hasło i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Hasło"), 1, this);
        txtHaslo->setFocus();
        txtHaslo->selectAll();
        return;
    }
    // When asking for the database password, an empty one is refused, and the box stays open.
    if (!m_nowe && txtHaslo->text().isEmpty()) {
        MsgBox(QStringLiteral("Wprowadź haslo dostępu do bazy lub naciśnij Anuluj."), MsgButtons::Ok,
               MsgIcon::Information, QStringLiteral("Hasło bazy"), 1, this);
        return;
    }
    Zapisz = true;
    done(QDialog::Accepted);
}

void dlgBazaHaslo::AnulujClick()
{
    // Cleared, so a caller that reads txtHaslo after a cancel gets nothing.
    txtHaslo->clear();
    Zapisz = false;
    done(QDialog::Rejected);
}

void InstallLoginDialogs()
{
    // Returns false on a refused or cancelled list; userKey preselects the row going in and is
    // changed only on a successful login.
    setLoginListPrompt([](Database &db, QString &userKey) {
        dlgUserLista dlg(mainHooks().mainWidget());
        dlg.setBazaListy(&db);
        dlg.Indoso = userKey;
        // Read before it is shown, within the action that asked for it.
        dlg.Wypelnij();
        if (dlg.Refused())
            return false;
        RunModal(dlg);
        if (dlg.Tag() != QLatin1String("Ok"))
            return false;
        userKey = dlg.Indoso;
        return true;
    });
}

} // namespace lumo
