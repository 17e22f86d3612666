/*
 * Installs the main window's command handlers and keeps its menu items current.
 * InstallMainCommands binds each menu item name to a handler through setCommandHandler. Handlers
 * open windows with a WindowOpenRequest, run database maintenance, print the active list, or act
 * on the focused text field through TextTarget. The ignoring and telling wrappers decide whether a
 * failure is passed over or reported. Opening the Edit, Kartoteka and Parametry menus, focus
 * changes and clipboard changes refresh items through UpdateEditCommands, GridSumMenuSync and
 * UpdateToolsMenu.
 */
#include "app/maincommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

#include "admin/maintenance.h"
#include "app/frmAbout.h"
#include "app/links.h"
#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "controls/formhelpers.h"
#include "controls/windowopeners.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/dbadmin.h"
#include "core/files.h"
#include "core/login.h"
#include "core/programsettings.h"
#include "lists/listreport.h"
#include "reportui/printersetup.h"
#include "core/supportmail.h"
#include "core/session.h"
#include "lists/listcommands.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

namespace lumo {

namespace {

// A step whose failure is passed over: only the state of menu items, the
// focus or the clipboard's edit commands, which the next step shows anew.
template <class F>
void ignoring(F f)
{
    // Every exception type is caught, not only Error, so the caller always goes on to its next
    // step.
    try {
        f();
    } catch (...) {
        // Harmless: nothing of the file is read for the user or written.
    }
}

// A command the user gave on the active list: its failure is the one message.
template <class F>
void telling(const QString &label, F f)
{
    try {
        f();
    } catch (const Error &e) {
        // Only Error is caught and reported under the label. Any other exception passes on to the
        // caller.
        ErrorReport(label, e);
    }
}

// ---- the focused text field --------------------------------------------------

struct TextTarget {
    // focusedText sets at most one of the three fields, because a widget is an instance of only
    // one of these classes. Each method tests line first, then rich, then plain.
    QLineEdit *line = nullptr;
    QTextEdit *rich = nullptr;
    QPlainTextEdit *plain = nullptr;

    // True when any field is set. cut, copy and paste fall through to plain, so callers test this
    // first.
    explicit operator bool() const { return line || rich || plain; }
    bool readOnly() const
    {
        // An empty target counts as read-only, so no paste or cut is offered for it.
        return line ? line->isReadOnly() : rich ? rich->isReadOnly() : plain ? plain->isReadOnly() : true;
    }
    bool hasSelection() const
    {
        if (line)
            return line->hasSelectedText();
        if (rich)
            return rich->textCursor().hasSelection();
        // With no field set this is false, so copy stays off.
        return plain && plain->textCursor().hasSelection();
    }
    // Precondition: the target is not empty. Otherwise plain is null here.
    void cut() { line ? line->cut() : rich ? rich->cut() : plain->cut(); }
    void copy() { line ? line->copy() : rich ? rich->copy() : plain->copy(); }
    void paste() { line ? line->paste() : rich ? rich->paste() : plain->paste(); }
};

// A combo box stands for its line edit. A non-editable combo has none, so the target comes back
// empty. An empty target is returned when nothing has the focus.
TextTarget focusedText()
{
    TextTarget t;
    QWidget *w = QApplication::focusWidget();
    if (auto *c = qobject_cast<QComboBox *>(w))
        w = c->lineEdit();
    if (!w)
        return t;
    t.line = qobject_cast<QLineEdit *>(w);
    t.rich = qobject_cast<QTextEdit *>(w);
    t.plain = qobject_cast<QPlainTextEdit *>(w);
    // A line edit of a spin box or date field is found through its parent.
    if (!t && w->parentWidget())
        t.line = w->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    // When the casts and the child search all fail, the target stays empty and every edit command
    // stays off.
    return t;
}

// ---- the active list window ---------------------------------------------------

QWidget *activeChild(mdiMenu *w)
{
    // Null when the MDI area has no active subwindow. Otherwise it is the subwindow's content
    // widget, not the QMdiSubWindow.
    QMdiSubWindow *s = w->mdiArea()->activeSubWindow();
    return s ? s->widget() : nullptr;
}

void focusActiveChild(mdiMenu *w)
{
    // Focus failures are passed over: the command that called this goes on anyway.
    ignoring([w] {
        if (QWidget *c = activeChild(w))
            c->setFocus();
    });
}

// The print dialog of a report, through its window opener: the document and
// list keys, the caption, the parameters and the query of the list it prints.
void printDialog(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                 const QVariantList &params = {}, bool noShow = false,
                 const std::optional<RapLista> &lista = std::nullopt)
{
    // The request always carries Dokument, Lista, Parametry and Ukryj. Zapytanie is added only
    // when a list query is given, so the dialog sees no query key otherwise.
    WindowOpenRequest r;
    r.name = QStringLiteral("rapPrint");
    r.caption = caption;
    r.owner = owner;
    r.args.insert(QStringLiteral("Dokument"), docKey);
    r.args.insert(QStringLiteral("Lista"), listKey);
    r.args.insert(QStringLiteral("Parametry"), params);
    r.args.insert(QStringLiteral("Ukryj"), noShow);
    if (lista)
        r.args.insert(QStringLiteral("Zapytanie"), QVariant::fromValue(*lista));
    OpenWindowCommand(r);
}

// The register chosen before made current again when the combo still
// offers it (quietly: the open lists show it already).
void keepRegister(const QVariant &chosen)
{
    // Nothing happens without a view, or for a Null or non-positive id. Example: with chosen 5 and
    // the combo on 3, the combo moves to 5 when 5 is still listed. With the combo already on 5, or
    // 5 gone, nothing happens.
    WorkingContextView *view = ContextView();
    if (!view || chosen.isNull() || chosen.toLongLong() <= 0)
        return;
    SelectorCombo *c = view->registerCombo();
    if (c->Value().toLongLong() == chosen.toLongLong() || !c->Exists(chosen))
        return;
    // The combo's click handler is blocked while the value is set. OdczytKasaRejestr is then
    // called once, directly.
    c->setBlockClick(true);
    c->setValue(chosen);
    c->setBlockClick(false);
    OdczytKasaRejestr();
}

void printActiveList(mdiMenu *w)
{
    // With no active window nothing is printed and no status text is set.
    QWidget *child = activeChild(w);
    if (!child)
        return;
    const QString caption = child->windowTitle();
    ListWindow *lw = AsListWindow(child);
    // The current row's document read first: one another station deleted is said, not printed.
    if (lw && !lw->currentRowInFile())
        return;
    // For a window that is not a list window, grid and model stay null, so every parameter comes
    // out empty.
    ListGrid *grid = lw ? lw->grid() : nullptr;
    ListModel *model = grid ? grid->listModel() : nullptr;
    const int row = grid ? grid->currentRow() : -1;
    // Shown cell text of the current row. An empty string is returned when there is no model, no
    // current row (-1) or the column is past columnCount.
    auto text = [&](int c) -> QVariant {
        return model && row >= 0 && c < model->columnCount() ? model->cellText(row, c) : QString();
    };
    // Same bounds as text. Out of range it gives an invalid QVariant rather than an empty string.
    auto value = [&](int c) -> QVariant {
        // Amounts go as amounts (a Money column stores its units).
        return model && row >= 0 && c < model->columnCount() ? TypedCell(model->value(row, c), model->kind(c))
                                                             : QVariant();
    };
    // Read once and passed first for the two cash lists.
    const qint32 rejestr = KasaRejestr().indrka;
    // The list's query goes with the dialog: its listings print what it shows.
    const std::optional<RapLista> lista = ListRapLista(child);
    // The report is chosen by the window caption. These captions match the ones the menu handlers
    // below open the lists with, so renaming either side sends the window to the status message.
    if (caption == QLatin1String("Kontrahenci"))
        printDialog(w, QStringLiteral("WIKON"), QStringLiteral("SWKON"), QStringLiteral("Wydruk - kontrahenci"),
                    {text(0)}, false, lista);
    else if (caption == QLatin1String("Dokumenty kasowe"))
        printDialog(w, QStringLiteral("DOKKP"), QStringLiteral("KADOK"), QStringLiteral("Wydruk - ") + caption,
                    {rejestr, text(1), text(3), value(4), value(9), value(10), value(18), value(13)}, false, lista);
    else if (caption == QLatin1String("Raporty kasowe"))
        printDialog(w, QStringLiteral("DOKRK"), QStringLiteral("KARAP"), QStringLiteral("Wydruk - ") + caption,
                    {rejestr, text(1), text(2), value(13)}, false, lista);
    else if (caption == QLatin1String("Rozrachunki"))
        printDialog(w, QStringLiteral("DOKWE"), QStringLiteral("KAROZ"), QStringLiteral("Wydruk - ") + caption,
                    {text(0), text(1), value(3), value(5)}, false, lista);
    else
        w->setStatusText(QStringLiteral("Okno „") + caption + QStringLiteral("” nie ma wydruku."));
}

void sumCommand(mdiMenu *w)
{
    // Flow: flip the item's check to get the requested state, run KarSumuj with painting off, then
    // set the item, the button and mnuKarSumuj from what the window reports. Example: the item is
    // unchecked and the window cannot sum. on becomes true, KarSumuj is not called, and everything
    // ends unchecked.
    BusyCursor busy;
    QAction *rs = w->command(QStringLiteral("mnuRSSumuj"));
    bool on = false;
    ignoring([&] {
        rs->setCheckable(true);
        on = !rs->isChecked();
        rs->setChecked(on);
    });
    focusActiveChild(w);
    // The earlier updates state is kept and restored, so a window already frozen by a caller stays
    // frozen.
    const bool updates = w->updatesEnabled();
    w->setUpdatesEnabled(false);
    ListWindow *lw = AsListWindow(activeChild(w));
    const bool sums = lw && lw->offers(ListMember::KarSumuj);
    if (sums)
        telling(QStringLiteral("mnuRSSumuj"), [&] { lw->KarSumuj(on); });
    // The events queued by the change are handled while painting is still off, before the old
    // state returns.
    QCoreApplication::processEvents();
    w->setUpdatesEnabled(updates);
    ignoring([] { GridSumMenuSync(); });
    // The item and the button show the state of the window; where nothing
    // can be summed nothing stays pressed.
    const bool shown = sums && lw->sumShown();
    // The final state comes from the window, not from on: a failed KarSumuj leaves the buttons
    // showing what is really shown.
    rs->setChecked(shown);
    if (QAction *b = w->toolButton(QStringLiteral("Sumuj")))
        b->setChecked(shown);
    if (QAction *k = w->command(QStringLiteral("mnuKarSumuj")))
        k->setChecked(shown);
}

void findCommand(mdiMenu *w)
{
    // The active list gets the focus before the search dialog opens over it.
    BusyCursor busy;
    focusActiveChild(w);
    OpenWindowCommand(QStringLiteral("dlgZnajdz"), QStringLiteral("Znajdź w tablicy"), w, false);
}

void filterCommand(mdiMenu *w)
{
    // The toolbar button and the status panel run it too: only while the menu item is on.
    QAction *item = w->command(QStringLiteral("mnuKarFiltr"));
    // A missing or disabled item stops the command, whatever path called it.
    if (!item || !item->isEnabled())
        return;
    BusyCursor busy;
    focusActiveChild(w);
    OpenWindowCommand(QStringLiteral("dlgFiltrUstaw"), QStringLiteral("Wybierz filtr"), w, true);
}

// The member runs only when there is an active list window and it offers that member. Otherwise
// the command does nothing, and Errors go out under this label.
void onActiveWindow(void (ListWindow::*member)(), ListMember offered)
{
    telling(QStringLiteral("ActiveListWindow"), [&] {
        if (ListWindow *lw = ActiveListWindow())
            if (lw->offers(offered))
                (lw->*member)();
    });
}

void saveSettingsCommand(mdiMenu *w)
{
    // Yes saves with "1" and No with "0". Cancel, or any other answer, leaves the settings
    // untouched.
    ListWindow *target = KarTargetForm();
    if (!target)
        return;
    const MsgAnswer a =
        MsgBox(QStringLiteral("Ustawienia wyglądu okna, takie jak: szerokość pól wyboru, porządek sortowania oraz "
                              "szerokość kolumn tablicy zostaną zapisane.\n"
                              "[Tak] - zapisanie ustawień użytkownika\n"
                              "[Nie] - przywrócenie ustawień standardowych\n"
                              "[Anuluj] - rezygnacja z zapisu ustawień"),
               MsgButtons::YesNoCancel, MsgIcon::Question, QString(), 1, w);
    if (a == MsgAnswer::Yes)
        target->KarSaveParam(QStringLiteral("1"));
    else if (a == MsgAnswer::No)
        target->KarSaveParam(QStringLiteral("0"));
}

// ---- database maintenance -----------------------------------------------------

void maintenanceCommand(mdiMenu *w, MaintenanceKind kind)
{
    // Both kinds follow the same path: close the other windows, disconnect, run the file
    // operation, reconnect. Only the message texts and the called operation differ.
    const bool defrag = kind == MaintenanceKind::Defrag;
    if (w->cmbBaza()->Value().toString().isEmpty())
        return; // no database is open: nothing to compact or copy
    // The main window is itself in the loaded list, so more than one entry means other windows are
    // open.
    if (LoadedWindowList().size() > 1) {
        const QString question =
            defrag ? QStringLiteral("Przed wykonaniem defragmentacji bazy wymagane jest zamknięcie wszystkich okien "
                                    "programu. Zamknąć okna i kontynuować?")
                   : QStringLiteral("Przed wykonaniem archiwizacji bazy wymagane jest zamknięcie wszystkich okien "
                                    "programu. Zamknąć okna i kontynuować?");
        if (MsgBox(question, MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Komunikat"), 2, w) != MsgAnswer::Yes)
            return;
        // A window that keeps its unsaved changes open stops the command.
        if (!FormCloseAll())
            return;
    }
    // The path and the entry are read after the windows close.
    const QString path = w->cmbBaza()->Value().toString();
    // Out of range gives an empty entry: no password, and not read-only.
    const HandyEntry entry = HandyEntryAt(w->cmbBaza()->ListIndex());
    // The connection is closed before the file is compacted or copied. It is opened again with the
    // same entry's password and read-only flag.
    BaseDisconnect();
    bool force = true;
    if (defrag)
        BaseDefrag(path, entry.password, force);
    else
        BaseToArchiw(path, entry.password, force);
    BaseConnect(path, entry.password, entry.readOnly, false);
    // On a failed reopen the working context is cleared and the database menu is switched off, so
    // no command runs against a closed database.
    if (!BaseConnected()) {
        MsgBox(defrag ? QStringLiteral("Ponowne otwarcie bazy po defragmentacji nie powiodło się. Zamknij i uruchom "
                                       "program ponownie.")
                      : QStringLiteral("Ponowne otwarcie bazy nie powiodło się. Zamknij i uruchom program ponownie."),
               MsgButtons::Ok, MsgIcon::None, QStringLiteral("Błąd otwarcia bazy"), 1, w);
        // Without a database its commands are off, as after a failed start.
        WorkingContextClear();
        w->UstawMenuBaza(false);
    }
}

// ---- tools and help ----------------------------------------------------------

void startTool(mdiMenu *w, const QString &file, const QString &label)
{
    // An empty path means the tool is in neither folder. The message names the suite folder, or
    // the program's own folder when that setting is empty.
    const QString path = FindSuiteTool(file);
    if (path.isEmpty()) {
        QString folder = Program().folderPakiet;
        if (folder.isEmpty())
            folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
        MsgBox(QStringLiteral("Nie można zlokalizować pliku: ") + file
                   + QStringLiteral(", plik ten powinien znajdować się w katalogu programów pakietu ORB: ") + folder,
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, w);
        return;
    }
    // The tool starts with its own folder as working directory. With no label the error is a plain
    // message box; with a label it goes through ErrorReport.
    if (!desktop().startProgram(path, {}, QFileInfo(path).absolutePath())) {
        const Error e(ErrNo::CannotOpen, ProductName(),
                      QStringLiteral("Nie można uruchomić programu: ") + QDir::toNativeSeparators(path));
        if (label.isEmpty())
            MsgBox(e.error().description, MsgButtons::Ok, MsgIcon::Critical, QString(), 1, w);
        else
            ErrorReport(label, e);
    }
}

void helpCommand(const QString &file, const QString &hint)
{
    // FileAssocCheck decides first. When it answers false, nothing is opened.
    const QString folder = HelpFolder();
    if (!FileAssocCheck(file, folder, hint))
        return;
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(file));
    // The desktop answers later whether a program took the file.
    ignoring([&] {
        desktop().openDocument(path, [path, hint] {
            MsgBox(QStringLiteral("Nie można otworzyć pliku: ") + path
                       + QStringLiteral(". Żaden program na tym komputerze go nie otworzył. ") + hint,
                   MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Błąd otwarcia pliku"));
        });
    });
}

// kHelpHint goes with the HTML help files, kManualHint with the PDF manual.
const QString kHelpHint = QStringLiteral(
    "Aby otworzyć pliki pomocy wymagane jest zainstalowanie przeglądarki internetowej oraz programu xdg-open "
    "(pakiet xdg-utils).");
const QString kManualHint = QStringLiteral(
    "Aby otworzyć podręcznik użytkownika wymagane jest zainstalowanie przeglądarki plików PDF oraz programu "
    "xdg-open (pakiet xdg-utils).");

// ---- windows of the other parts -------------------------------------------------

void openWindow(mdiMenu *w, const char *name, const QString &caption, bool modal, QVariantMap args = {})
{
    // Builds a request owned by the main window. The arguments are moved into it.
    WindowOpenRequest r;
    r.name = QString::fromLatin1(name);
    r.caption = caption;
    r.owner = w;
    r.modal = modal;
    r.args = std::move(args);
    OpenWindowCommand(r);
}

} // namespace

// The suite folder setting is tried first, then the program's folder. A hit must be an executable
// file. Example: with the setting empty only the program's folder is searched, and an empty string
// means not found.
QString FindSuiteTool(const QString &fileName)
{
    const QString pakiet = Program().folderPakiet;
    if (!pakiet.isEmpty()) {
        const QFileInfo f(QDir(QDir::fromNativeSeparators(pakiet)).filePath(fileName));
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    const QFileInfo own(QDir(QCoreApplication::applicationDirPath()).filePath(fileName));
    if (own.isFile() && own.isExecutable())
        return own.absoluteFilePath();
    return QString();
}

// Returns without change when any of the three items is missing. Example: a read-only line edit
// with selected text turns copy on and cut and paste off.
void UpdateEditCommands(mdiMenu *w)
{
    QAction *cut = w->command(QStringLiteral("mnuEdycjaWytnij"));
    QAction *copy = w->command(QStringLiteral("mnuEdycjaKopiuj"));
    QAction *paste = w->command(QStringLiteral("mnuEdycjaWklej"));
    if (!cut || !copy || !paste)
        return;
    const TextTarget t = focusedText();
    const QClipboard *cb = QGuiApplication::clipboard();
    // Paste needs a writable field and non-empty clipboard text.
    paste->setEnabled(t && !t.readOnly() && cb && !cb->text().isEmpty());
    copy->setEnabled(t && t.hasSelection());
    cut->setEnabled(t && t.hasSelection() && !t.readOnly());
}

// With no register chosen, only mnuParRejestr is switched off. A level containing D leaves the
// items as they are.
void UpdateToolsMenu(mdiMenu *w)
{
    ignoring([w] {
        if (w->cmbKasaRejestr()->Value().isNull() || !w->cmbKasaRejestr()->Value().isValid()) {
            w->setCommandEnabled(QStringLiteral("mnuParRejestr"), false);
            return;
        }
        if (CurrentUserLevel().contains(QLatin1Char('D')))
            return;
        // The items brought up to date are no part of what the user asked
        // for (he opened the menu to choose a command): the read of his
        // rights tries once, so that the menu opens at once and the command
        // chosen has the click's whole wait for another station to itself.
        // Finding the file held, the items stay as they were: the commands
        // ask for the rights again when they save. Rights that cannot be
        // read for any other reason give view only, as everywhere.
        bool readOnly = true;
        {
            // The try-once scope ends at the closing brace, before the items are set.
            const DatabaseAction once(BusyVerb::Read, DatabaseAction::Scope::TryOnce);
            try {
                readOnly = RegisterReadOnlyOrRaise(KasaRejestr().indrka, BusyVerb::Read);
            } catch (const Error &e) {
                // Held by another station: both items keep their state. Any other Error leaves
                // readOnly true, so both items go off.
                if (IsDatabaseBusy(e.error()))
                    return;
            }
        }
        w->setCommandEnabled(QStringLiteral("mnuParRejestr"), !readOnly);
        w->setCommandEnabled(QStringLiteral("mnuNarzKreRejKasa"), !readOnly);
    });
}

// on binds a menu name to its handler. Every name used below must be a command of w for its
// handler to be reached.
void InstallMainCommands(mdiMenu *w)
{
    auto on = [w](const char *name, std::function<void()> fn) {
        w->setCommandHandler(QString::fromLatin1(name), std::move(fn));
    };
    // The path is read from the combo when a command runs, not when it is installed.
    auto cmbBazaPath = [w] { return w->cmbBaza()->Value().toString(); };

    // Baza
    on("mnuNarzOdtworz", [cmbBazaPath] { BaseFromArchiw(cmbBazaPath()); });
    on("mnuNarzArchiw", [w] { maintenanceCommand(w, MaintenanceKind::Backup); });
    on("mnuNarzZapisz", [cmbBazaPath] { BaseSaveAs(cmbBazaPath()); });
    on("mnuNarzDefrag", [w] { maintenanceCommand(w, MaintenanceKind::Defrag); });
    on("mnuNarzNapraw", [cmbBazaPath] { BaseReapir(cmbBazaPath()); });
    on("mnuNarzKreator", [w] { startTool(w, QStringLiteral("zendor"), QString()); });
    on("mnuNarzImport", [w] { openWindow(w, "dlgImport", QStringLiteral("Import danych słownikowych"), true); });
    on("mnuBazaLista", [w] { openWindow(w, "dlgBazaRejestr", QStringLiteral("Podręczna lista baz"), true); });
    on("mnuBazaDrukuj", [w] { printActiveList(w); });
    on("mnuBazaUstawDruk", [w] {
        ignoring([w] {
            const QString chosen = desktop().choosePrinter(CurrentPrinterName(), w);
            if (!chosen.isEmpty())
                SetCurrentPrinterName(chosen);
        });
    });
    on("mnuBazaUstawMarg", [w] { openWindow(w, "rapParMargin", QStringLiteral("Marginesy"), true); });
    on("mnuBazaUstawStyl", [w] { openWindow(w, "rapParStyl", QStringLiteral("Styl raportów"), true); });
    on("mnuBazaZab", [w] { openWindow(w, "dlgBazaWlas", QStringLiteral("Właściwości bazy"), true); });
    on("mnuBazaNazwa", [w] { openWindow(w, "dlgBazaFirma", QStringLiteral("Dane firmy"), true); });
    on("mnuBazaUzyt", [w] {
        // The register is read before the dialog, because SetCurrentUser re-reads the registers
        // and may change the choice.
        WindowOpenRequest r{QStringLiteral("dlgBazaUzyt"), QStringLiteral("Użytkownicy"), w, true, {}};
        // The register chosen in the toolbar (the open lists' register).
        WorkingContextView *view = ContextView();
        const QVariant chosen = view ? view->registerCombo()->Value() : QVariant();
        // The users may have changed the current user's rights: he is read
        // again, with his registers; the one chosen stays chosen while he
        // may still see it (reading them sets the remembered one).
        if (OpenWindowCommand(r)) {
            // Only when OpenWindowCommand returns true is the user re-read and the earlier
            // register restored.
            SetCurrentUser(CurrentUserKey());
            keepRegister(chosen);
        }
    });

    // Edycja: the focused text field's selection, as every desktop program does.
    on("mnuEdycjaWytnij", [] {
        ignoring([] {
            // Cut and paste need a writable field. Copy below works from read-only fields too.
            if (TextTarget t = focusedText(); t && !t.readOnly())
                t.cut();
        });
    });
    on("mnuEdycjaKopiuj", [] {
        ignoring([] {
            if (TextTarget t = focusedText())
                t.copy();
        });
    });
    on("mnuEdycjaWklej", [] {
        ignoring([] {
            if (TextTarget t = focusedText(); t && !t.readOnly())
                t.paste();
        });
    });
    on("mnuKarZnajdz", [w] { findCommand(w); });
    on("mnuKarFiltr", [w] { filterCommand(w); });
    // Rows are marked only when there is an active list window. Unlike mnuRSZaznacz, an Error here
    // is not caught.
    on("mnuEdycjaZaznaczWiersze", [w] {
        focusActiveChild(w);
        if (ActiveListWindow())
            KarMarkAll();
    });
    on("mnuEdycjaKopiujWiersze", [w] {
        // Errors from copying rows are reported under this item's name.
        telling(QStringLiteral("mnuEdycjaKopiujWiersze"), [w] {
            focusActiveChild(w);
            KarCopyRows();
        });
    });

    // Kartoteka
    on("mnuKarKasaDok", [w] { openWindow(w, "karKADOK", QStringLiteral("Dokumenty kasowe"), false); });
    on("mnuKarKasaRap", [w] { openWindow(w, "karKARAP", QStringLiteral("Raporty kasowe"), false); });
    on("mnuKarRoz", [w] { openWindow(w, "karKAROZ", QStringLiteral("Rozrachunki"), false); });
    on("mnuKarSumuj", [w] { sumCommand(w); });

    // Słownik
    on("mnuSloKontrah", [w] { openWindow(w, "karSWKON", QStringLiteral("Kontrahenci"), false); });
    on("mnuSloGrupyKon", [w] { openWindow(w, "sloSWGKO", QStringLiteral("Grupy kontrahentów"), false); });
    on("mnuSloForma", [w] { openWindow(w, "sloSWFPL", QStringLiteral("Formy płatności"), false); });
    on("mnuSloTerminy", [w] { openWindow(w, "sloSWDNI", QStringLiteral("Terminy płatności"), false); });
    on("mnuSloOperKasa", [w] { openWindow(w, "sloSWOPK", QStringLiteral("Operacje kasowe"), false); });
    on("mnuSloWyrozniki", [w] {
        const QString caption = QStringLiteral("Wyróżniki księgowe dokumentów kasowych");
        // The dialog gets an UstawProgram argument: a two-item list ending in its caption.
        openWindow(w, "sloSWWKS", caption, false,
                   {{QStringLiteral("UstawProgram"), QStringList{QStringLiteral("LU"), caption}}});
    });
    on("mnuSloOkresy", [w] { openWindow(w, "sloDBOKO", QStringLiteral("Okresy obliczeniowe"), false); });

    // Narzędzia
    on("mnuParPakiet", [w] { openWindow(w, "dlgParPakiet", QStringLiteral("Parametry programu"), true); });
    on("mnuParRejestr", [w] {
        // When SprawdzRejestr answers false, no window opens. Otherwise the current register
        // number goes as NumRejestr.
        if (!SprawdzRejestr())
            return;
        BusyCursor busy;
        openWindow(w, "dlgParRejKasa", QStringLiteral("Parametry rejestru kasowego"), false,
                   {{QStringLiteral("NumRejestr"), KasaRejestr().indrka}});
    });
    on("mnuParTest", [w] {
        if (!SprawdzRejestr())
            return;
        BusyCursor busy;
        openWindow(w, "dlgTestSpojnosci", QStringLiteral("Test spójności rejestru"), false);
    });
    on("mnuNarzKreRejKasa", [w] {
        BusyCursor busy;
        openWindow(w, "kreRejKasa", QStringLiteral("Kreator rejestrów kasowych"), true);
    });
    on("mnuNarzZamMies", [w] {
        BusyCursor busy;
        openWindow(w, "dlgZamMies", QStringLiteral("Zamknięcie miesiąca"), true);
    });
    // A label is given, so a failed start goes through ErrorReport. mnuNarzKreator gives none and
    // gets a plain message box.
    on("mnuNarzWersja", [w] { startTool(w, QStringLiteral("pravik"), QStringLiteral("mnuNarzWersja_Click")); });

    // Raport
    on("mnuRapDokumenty",
       [w] { printDialog(w, QString(), QStringLiteral("RPDOK"), QStringLiteral("Raport - dokumenty kasowe")); });
    // Raport commands pass an empty document key. The first two share RPDOK and differ only in
    // caption.
    on("mnuRapOperacje",
       [w] { printDialog(w, QString(), QStringLiteral("RPDOK"), QStringLiteral("Raport - operacje kasowe")); });
    on("mnuRapZestaw", [w] {
        printDialog(w, QString(), QStringLiteral("RPZES"), QStringLiteral("Raport - Zestawienie raportów kasowych"));
    });

    // Pomoc
    on("mnuPomocSpis", [] { helpCommand(QStringLiteral("Lumo.html"), kHelpHint); });
    on("mnuPomocIndeks", [] { helpCommand(QStringLiteral("indeks.html"), kHelpHint); });
    on("mnuPomocPodrecznik", [] { helpCommand(QStringLiteral("Lumo.pdf"), kManualHint); });
    // A failure to open the web page is passed over.
    on("mnuPomocInternet", [] { ignoring([] { desktop().shellOpen(ProgramWebPage()); }); });
    on("mnuPomocPytanie", [] { QuestionSend(); });
    on("mnuPomocOprog", [w] {
        // The dialog lives on the stack until ShowModal returns.
        frmAbout about(w);
        ShowModal(&about, w);
    });

    // The list popup menu
    on("mnuRSNowy", [] { onActiveWindow(&ListWindow::cmdNowy_Click, ListMember::CmdNowy); });
    on("mnuRSPopraw", [] { onActiveWindow(&ListWindow::cmdPopraw_Click, ListMember::CmdPopraw); });
    on("mnuRSUsun", [] { onActiveWindow(&ListWindow::cmdUsun_Click, ListMember::CmdUsun); });
    on("mnuRSRaport", [w] {
        if (!SprawdzRejestr())
            return;
        BusyCursor busy;
        // The new cash report window gets Tag "Nowy" and the main window as KarParent.
        openWindow(w, "dokKARAP", QStringLiteral("Raport kasowy"), false,
                   {{QStringLiteral("Tag"), QStringLiteral("Nowy")},
                    {QStringLiteral("KarParent"), QVariant::fromValue<QObject *>(w)}});
    });
    on("mnuRSDrukuj", [w] { printActiveList(w); });
    on("mnuRSZnajdz", [w] { findCommand(w); });
    on("mnuRSFiltr", [w] { filterCommand(w); });
    on("mnuRSSumuj", [w] { sumCommand(w); });
    on("mnuRSZaznacz", [] {
        telling(QStringLiteral("mnuRSZaznacz"), [] {
            if (ActiveListWindow())
                KarMarkAll();
        });
    });
    on("mnuRSKopiuj", [] { telling(QStringLiteral("mnuRSKopiuj"), [] { KarCopyRows(); }); });
    on("mnuRSZapisz", [w] { saveSettingsCommand(w); });

    // Opening a menu brings its items up to date.
    if (QMenu *m = w->command(QStringLiteral("mnuEdycja"))->menu())
        QObject::connect(m, &QMenu::aboutToShow, w, [w] { ignoring([w] { UpdateEditCommands(w); }); });
    // The sum items are synced only while mnuKarSumuj is enabled.
    if (QMenu *m = w->command(QStringLiteral("mnuKartoteka"))->menu())
        QObject::connect(m, &QMenu::aboutToShow, w, [w] {
            ignoring([w] {
                if (w->command(QStringLiteral("mnuKarSumuj"))->isEnabled())
                    GridSumMenuSync();
            });
        });
    // UpdateToolsMenu catches its own failures, so no wrapper is needed here.
    if (QMenu *m = w->command(QStringLiteral("mnuParametry"))->menu())
        QObject::connect(m, &QMenu::aboutToShow, w, [w] { UpdateToolsMenu(w); });
    // The shortcuts of the edit commands follow the focus and the clipboard too.
    QObject::connect(qApp, &QApplication::focusChanged, w, [w] { UpdateEditCommands(w); });
    // Pasting follows the clipboard, so its item is updated on every clipboard change.
    if (QClipboard *cb = QGuiApplication::clipboard())
        QObject::connect(cb, &QClipboard::dataChanged, w, [w] { UpdateEditCommands(w); });
    // Items are set once at install, so the shortcuts are right before any menu opens or the focus
    // moves.
    UpdateEditCommands(w);
}

} // namespace lumo
