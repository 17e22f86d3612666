/*
 * Carries out the password and read-only commands on the database at maintenanceHost's current
 * index, around the file work of engine/admin/haslobazy.h. Both functions work in one order. First
 * the other windows are closed after a question. Then the password in force is taken from the open
 * session, or from the record when no session is open. The database is then closed or opened
 * again, and the record is updated so that the next BaseConnect uses the password and mode the
 * file really has.
 */
#include "admin/haslozmiana.h"

#include "admin/maintenance.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/baselist.h"
#include "core/database.h"
#include "core/login.h"
#include "core/session.h"
#include "engine/admin/haslobazy.h"
#include "platform/desktop.h"

namespace lumo {

namespace {

QString kHasloTitle() { return QStringLiteral("Zapisanie nowego hasła"); }

// True when windows other than the main one and keep are loaded.
bool otherWindowsLoaded(QWidget *keep)
{
    // The main frame window, keep and any window named mdiMenu never count as other windows;
    // without a main frame, only keep and mdiMenu are left out.
    const QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    for (QWidget *w : LoadedWindows())
        if (w != frame && w != keep && w->objectName() != QLatin1String("mdiMenu"))
            return true;
    return false;
}

// With other windows loaded: the question, then they are closed. False:
// the user said No or a window refused to close.
bool closeOtherWindows(QWidget *keep, const QString &question, const QString &title, MsgIcon icon)
{
    if (!otherWindowsLoaded(keep))
        return true;
    if (MsgBox(question, MsgButtons::YesNo, icon, title, 2) != MsgAnswer::Yes)
        return false;
    // FormCloseAll(keep) gives the answer, so a window that refuses to close stops the command
    // before the session is touched.
    return FormCloseAll(keep);
}

} // namespace

bool HasloZmiana(const QString &newPassword, QWidget *keep)
{
    const QString path = maintenanceHost().currentPath();
    BaseListEntry *entry = BazaListaAt(maintenanceHost().currentIndex());
    // Without a current path or record nothing is done and false is returned.
    if (path.isEmpty() || !entry)
        return false;
    if (!closeOtherWindows(keep,
                           QStringLiteral("Zmiana hasła wymaga zamknięcia bazy i ponownego jej otwarcia w trybie "
                                          "wyłączności. Wszystkie otwarte okna programu zostaną zamknięte. "
                                          "Kontynuować?"),
                           kHasloTitle(), MsgIcon::Question))
        return false;
    // The password the database was last opened with.
    const QString oldPassword = BaseConnected() ? SessionPassword() : entry->password;
    FileWorkResult r;
    {
        BusyCursor busy;
        // The session is closed before the file work, so this program's own connection does not
        // hold the file the work needs exclusively.
        BaseDisconnect();
        r = DatabasePasswordChange(path, oldPassword, newPassword);
    }
    bool changed = r.ok();
    if (!changed) {
        // The record keeps the password that opens the file.
        const bool oldOpens = DatabaseOpensWith(path, oldPassword);
        if (!oldOpens && DatabaseOpensWith(path, newPassword))
            changed = true;
        else
            entry->password = oldPassword;
        if (!changed) {
            QString text = QStringLiteral("Zmiana hasła bazy nie powiodła się. ");
            if (r.inUse)
                text += QStringLiteral("Baza jest otwarta przez inny program lub stanowisko. ");
            else if (!r.error.isEmpty())
                text += r.error + QLatin1Char(' ');
            // When neither password opens the file, the message sends the user to the repair
            // command.
            text += oldOpens ? QStringLiteral("Baza danych pozostała bez zmian, obowiązuje dotychczasowe hasło.")
                             : QStringLiteral("Baza danych nie otwiera się z dotychczasowym hasłem; sprawdź ją "
                                              "poleceniem Napraw bazę.");
            MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, kHasloTitle());
        }
    }
    if (changed)
        entry->password = newPassword;
    // The database is opened again in every case, with the password the record now holds and its
    // unchanged read-only flag.
    BaseConnect(path, entry->password, entry->readOnly, false);
    return changed;
}

bool ZapiszTrybDostepu(bool wanted, QWidget *keep)
{
    const QString path = maintenanceHost().currentPath();
    BaseListEntry *entry = BazaListaAt(maintenanceHost().currentIndex());
    // Asking for the mode already in force changes nothing and counts as success.
    if (path.isEmpty() || !entry || wanted == entry->readOnly)
        return true;
    if (!closeOtherWindows(keep,
                           QStringLiteral("Zmiana dostępu do bazy wymaga zamknięcia bazy i ponownego jej otwarcia. "
                                          "Wszystkie otwarte okna programu zostaną zamknięte. Kontynuować?"),
                           QStringLiteral("Zmiana trybu dostępu do bazy"), MsgIcon::None))
        return false;
    BusyCursor busy;
    const QString flag = wanted ? QStringLiteral("1") : QStringLiteral("0");
    const QString password = BaseConnected() ? SessionPassword() : entry->password;
    // The mode for every program of the suite is written while the file can
    // still be written; a switch that fails takes it back.
    QString before;
    bool written = false;
    if (Database *db = DaoDatabase(); db && !SessionReadOnly()) {
        // before keeps the stored value, "0" when none is stored, so that a failed switch can
        // write it back.
        before = BaseParRead(db, QStringLiteral("BaseReadOnly"), QStringLiteral("0"));
        written = BaseParSave(db, QStringLiteral("BaseReadOnly"), flag);
    }
    const bool previous = entry->readOnly;
    entry->readOnly = wanted;
    // When PropertiesFaultAt reports a fault at ModeOpen, the opening counts as failed without
    // BaseConnect being called.
    bool ok = !PropertiesFaultAt(PropertiesStep::ModeOpen) && BaseConnect(path, password, entry->readOnly, false);
    if (!ok) {
        entry->readOnly = previous;
        BaseConnect(path, password, entry->readOnly, false);
        // The old value goes back only if it was written, and only if the database, reopened in
        // its previous mode, can be written.
        if (written && DaoDatabase() && !SessionReadOnly())
            BaseParSave(DaoDatabase(), QStringLiteral("BaseReadOnly"), before);
    } else if (!SessionReadOnly()) {
        // Written again after a successful opening, because a switch from read-only could not
        // write it before. Example: readOnly true and wanted false: written stays false, the
        // reopened session is writable, and "0" is stored here.
        BaseParSave(DaoDatabase(), QStringLiteral("BaseReadOnly"), flag);
    }
    // The record's user is set on whichever database ended up open, after success or after the
    // switch back.
    if (DaoDatabase())
        BaseSetUser(DaoDatabase(), entry->userKey);
    return ok;
}

} // namespace lumo
