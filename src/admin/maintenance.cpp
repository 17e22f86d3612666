/*
 * Runs the database maintenance commands: compaction and backup copies (on a schedule or on
 * demand), save as, repair, rename and restore from a copy. Most commands on the open database
 * share one frame. AdminCloseWindows closes the other windows after a question, the current record
 * is copied, and BaseDisconnect closes the session. The file work of engine/admin/dbfilework.h
 * then runs under a busy cursor. Finally AdminReopen opens the database again with the record's
 * password and mode, and tells the user when it cannot. The current database comes from a
 * MaintenanceHost and the scheduled work from a DatabaseMaintenance; both can be replaced through
 * their setters.
 */
#include "admin/maintenance.h"

#include "engine/admin/dbfilework.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/questionloop.h"
#include "core/baselist.h"
#include "core/dbadmin.h"
#include "core/dbcopy.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/desktop.h"
#include "platform/question.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include <sys/stat.h>

namespace lumo {

namespace {

const QString kKomunikat = QStringLiteral("Komunikat");
const QString kDefragError = QStringLiteral("Błąd defragmentacji bazy");
const QString kBackupError = QStringLiteral("Błąd kopiowania bazy");
// kUnchanged starts with a space so it can follow a finished sentence directly.
const QString kUnchanged = QStringLiteral(" Baza danych pozostała bez zmian.");
const QString kMdbFilter = QStringLiteral("Baza danych MS Access (*.mdb)");

// The host used while no other is set; it lives for the whole program.
MaintenanceHost &defaultHost()
{
    static MaintenanceHost h;
    return h;
}
// g_host and g_maintenance are not owned here: the setters only store the pointer and return the
// previous one, so an installed object must stay alive until it is unset with nullptr.
MaintenanceHost *g_host = nullptr;
DatabaseMaintenance *g_maintenance = nullptr;

QString fileNameOf(const QString &path)
{
    QString folder, file;
    PathSplit(path, folder, file);
    return file;
}

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

QString inFolder(const QString &folder, const QString &file) { return QDir(folder).filePath(file); }

// True when both names lead to one file (another spelling, a link).
bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// For each command: the question asked before windows are closed, and the text and icon of the
// message shown when the database cannot be opened again.
struct FrameTexts {
    QString question;
    QString reopenFailed;
    MsgIcon icon;
};

FrameTexts frameTexts(AdminCommand c)
{
    const QString close =
        QStringLiteral(" wymagane jest zamknięcie wszystkich okien programu. Zamknąć okna i kontynuować?");
    const QString restart = QStringLiteral(" nie powiodło się. Zamknij i uruchom program ponownie.");
    switch (c) {
    case AdminCommand::Defrag:
        return {QStringLiteral("Przed wykonaniem defragmentacji bazy") + close,
                QStringLiteral("Ponowne otwarcie bazy po defragmentacji") + restart, MsgIcon::None};
    case AdminCommand::Backup:
        return {QStringLiteral("Przed wykonaniem archiwizacji bazy") + close,
                QStringLiteral("Ponowne otwarcie bazy po archiwizacji") + restart, MsgIcon::None};
    case AdminCommand::SaveAs:
        return {QStringLiteral("Przed zapisaniem bazy") + close,
                QStringLiteral("Ponowne otwarcie bazy po zapisaniu") + restart, MsgIcon::Critical};
    case AdminCommand::Repair:
        return {QStringLiteral("Przed wykonaniem naprawy bazy") + close,
                QStringLiteral("Ponowne otwarcie bazy po naprawie") + restart, MsgIcon::Critical};
    case AdminCommand::Rename:
        // Rename has no question; AdminCloseWindows skips asking for this command.
        return {QString(), QStringLiteral("Ponowne otwarcie bazy po zmianie nazwy") + restart, MsgIcon::None};
    case AdminCommand::Restore:
        return {QStringLiteral("Przed odtworzeniem bazy") + close, QStringLiteral("Ponowne otwarcie bazy") + restart,
                MsgIcon::None};
    }
    // A value outside the switch gives empty texts.
    return {};
}

// A copy of the current record, or a default record when the list has none.
BaseListEntry currentEntry()
{
    const BaseListEntry *e = BazaListaAt(maintenanceHost().currentIndex());
    return e ? *e : BaseListEntry{};
}

// Keeps the status text for the length of a piece of work and clears it after.
class StatusGuard {
public:
    explicit StatusGuard(const QString &text) { StatusText(text); }
    ~StatusGuard() { StatusText(QString()); }
};

// The frame around a forced compaction or backup copy.
void forcedCommand(AdminCommand c, QWidget *dialog, const std::optional<QString> &folder = std::nullopt)
{
    const QString path = maintenanceHost().currentPath();
    if (path.isEmpty())
        return;
    // With a dialog, the windows are not closed here and the busy cursor is shown. Without one,
    // AdminCloseWindows asks first, and a No ends the command.
    if (!dialog && !AdminCloseWindows(c))
        return;
    // The record is copied before the session closes; its password is the one handed to the work.
    const BaseListEntry e = currentEntry();
    BaseDisconnect();
    bool force = true;
    {
        std::unique_ptr<BusyCursor> busy(dialog ? new BusyCursor : nullptr);
        if (c == AdminCommand::Defrag)
            BaseDefrag(path, e.password, force);
        else
            BaseToArchiw(path, e.password, force, folder);
    }
    // If the database does not open again after a run from a dialog, FormCloseAll() closes every
    // window, with none kept.
    if (!AdminReopen(c) && dialog)
        FormCloseAll();
}

// The name a database may get: a file name of its folder, nothing more.
QString badNameReason(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Nazwa bazy nie może być pusta.");
    // Refuses path separators, the characters : * ? " < > |, control characters 0 to 31, the names
    // . and .., and leading or trailing whitespace. For example, " Firma" differs from its trimmed
    // form and is refused.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    if (name.contains(bad) || name == QLatin1String(".") || name == QLatin1String("..") || name != name.trimmed())
        return QStringLiteral("Nazwa bazy: ") + name
               + QStringLiteral(" jest nieprawidłowa. Nazwa nie może zawierać znaków / \\ : * ? \" < > | ani zaczynać "
                                "się lub kończyć spacją.");
    return QString();
}

} // namespace

// ---- host -------------------------------------------------------------------

int MaintenanceHost::currentIndex() const { return BazaLista().isEmpty() ? -1 : 0; }

// The path of the current record, or empty without one. With the default host the current record
// is the first one: currentIndex gives 0, or -1 for an empty list.
QString MaintenanceHost::currentPath() const
{
    const BaseListEntry *e = BazaListaAt(currentIndex());
    return e ? e->path : QString();
}

// BaseRename passes this to RenameDatabaseFile as a callback. The registry key is moved only when
// the entry name changes; then the current record gets newPath and the name newEntry plus ".mdb".
void MaintenanceHost::renamed(const QString &oldEntry, const QString &newEntry, const QString &newPath)
{
    if (oldEntry != newEntry)
        RegBaseKeyRename(oldEntry, newEntry, newPath);
    if (BaseListEntry *e = BazaListaAt(currentIndex())) {
        e->path = newPath;
        e->name = newEntry + QStringLiteral(".mdb");
    }
}

MaintenanceHost &maintenanceHost() { return g_host ? *g_host : defaultHost(); }

MaintenanceHost *setMaintenanceHost(MaintenanceHost *h)
{
    MaintenanceHost *old = g_host;
    g_host = h;
    return old;
}

// ---- the work of the schedule ----------------------------------------------------

bool DatabaseMaintenance::compact(const QString &dbPath, const QString &password, const QString &entry)
{
    // StatusGuard's destructor clears the status text on every return.
    StatusGuard status(QStringLiteral("Defragmentacja bazy ") + entry + QStringLiteral("..."));
    BusyCursor busy;
    const QString work = MaintenanceWorkFolder();
    // The side files go to the work folder under the entry's name: entry Firma gives "Firma przed
    // defrag.mdb" and "Firma po defrag.mdb".
    const QString before = inFolder(work, entry + QStringLiteral(" przed defrag.mdb"));
    const QString after = inFolder(work, entry + QStringLiteral(" po defrag.mdb"));
    const FileWorkResult r = CompactDatabaseFile(dbPath, password, before, after);
    // The cursor is restored before any message, so no dialog appears under the busy cursor.
    busy.restore();
    switch (r.stage) {
    case FileWorkResult::Stage::Done: return true;
    // Failures while opening or copying aside are told to the user with a hint about other users
    // and disk space. Failures in the work or the replacement go to ErrorReport with the engine's
    // error text. Every text ends with kUnchanged.
    case FileWorkResult::Stage::Open:
    case FileWorkResult::Stage::SideCopy:
        MsgBox(QStringLiteral("Defragmentacja bazy: ") + entry
                   + QStringLiteral(" nie powiodła się. Błąd kopiowania pliku. Sprawdź czy baza nie jest otwarta "
                                    "przez innego użytkownika lub program. Sprawdź ilość wolnego miejsca na dysku.")
                   + kUnchanged,
               MsgButtons::Ok, MsgIcon::Exclamation, kDefragError);
        return false;
    case FileWorkResult::Stage::Work:
    case FileWorkResult::Stage::Replace:
        ErrorReport(QStringLiteral("BaseDefrag"),
                    AppError{ErrNo::General, ProductName(),
                             QStringLiteral("Defragmentacja bazy: ") + entry + QStringLiteral(" nie powiodła się. ")
                                 + r.error + kUnchanged});
        return false;
    }
    // Reached only for a stage value outside the switch.
    return false;
}

bool DatabaseMaintenance::backup(const QString &dbPath, const QString &password, const QString &folder,
                                 const QString &entry, bool daily, const QDate &today)
{
    StatusGuard status(QStringLiteral("Kopiowanie bazy ") + entry + QStringLiteral("..."));
    BusyCursor busy;
    // Each copy is written beside its name, checked, and only then takes
    // the place of the previous one, which stays whole until then.
    const BackupResult r = BackupDatabaseFile(dbPath, password, folder, entry, daily, today);
    busy.restore();
    switch (r.failed) {
    case BackupResult::Failed::None: return true;
    case BackupResult::Failed::Copy:
        MsgBox(QStringLiteral("Kopiowanie bazy: ") + entry
                   + QStringLiteral(" nie powiodło się. Błąd kopiowania pliku. Sprawdź czy baza nie jest otwarta "
                                    "przez innego użytkownika lub program. Sprawdź ilość wolnego miejsca na dysku."),
               MsgButtons::Ok, MsgIcon::Exclamation, kBackupError);
        return false;
    // A failed daily file gets its own text, with only the disk-space hint.
    case BackupResult::Failed::DailyCopy:
        MsgBox(QStringLiteral("Kopiowanie pliku dziennego bazy: ") + entry
                   + QStringLiteral(" nie powiodło się. Błąd kopiowania pliku. Sprawdź ilość wolnego miejsca na "
                                    "dysku."),
               MsgButtons::Ok, MsgIcon::Exclamation, kBackupError);
        return false;
    }
    return false;
}

DatabaseMaintenance &databaseMaintenance()
{
    static DatabaseMaintenance own;
    // The object set by setDatabaseMaintenance is used when present; otherwise a static object of
    // this file is used.
    return g_maintenance ? *g_maintenance : own;
}

DatabaseMaintenance *setDatabaseMaintenance(DatabaseMaintenance *m)
{
    DatabaseMaintenance *old = g_maintenance;
    g_maintenance = m;
    return old;
}

namespace {

// One scheduled maintenance: when due, asks (with the confirmation on), does
// the work, stores the date of the run and tells the success. The work
// gives the success text, or an empty text when it failed or did nothing.
void runScheduled(MaintenanceKind kind, const QString &dbPath, bool force, const QString &label,
                  const std::function<QString(const MaintenanceSchedule &)> &work)
{
    try {
        // The time is taken once, so the due check judges the schedule against a single moment.
        const QDateTime now = QDateTime::currentDateTime();
        const MaintenanceStart m =
            AskUntilAnswered(nullptr, [&](const Answers &a) { return MaintenanceDue(kind, dbPath, force, now, a); });
        if (!m.run)
            return;
        const QString success = work(m.schedule);
        // An empty text means failure or nothing done, and the stored date stays as it was;
        // MaintenanceDone is reached only after successful work.
        if (success.isEmpty())
            return;
        // The date stored is the end of the work, not the moment taken before it.
        MaintenanceDone(kind, m.schedule.entry, QDateTime::currentDateTime());
        if (MaintenanceSuccessShown(kind, m.schedule))
            MsgBox(success, MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Sukces"));
    } catch (const Error &e) {
        ErrorReport(label, e);
    }
}

} // namespace

void BaseDefrag(const QString &dbPath, const QString &password, bool &force)
{
    runScheduled(
        MaintenanceKind::Defrag, dbPath, force, QStringLiteral("BaseDefrag"), [&](const MaintenanceSchedule &s) {
            if (!databaseMaintenance().compact(dbPath, password, s.entry))
                return QString();
            return QStringLiteral("Defragmentacja bazy: ") + s.entry + QStringLiteral(" została wykonana pomyślnie.");
        });
}

void BaseToArchiw(const QString &dbPath, const QString &password, bool &force, const std::optional<QString> &chosen)
{
    runScheduled(
        MaintenanceKind::Backup, dbPath, force, QStringLiteral("BaseToArchiw"), [&](const MaintenanceSchedule &s) {
            // A folder passed in is trimmed and used in place of the stored one; a folder of
            // spaces trims to empty and gets the message below.
            const QString folder = chosen ? chosen->trimmed() : BackupFolder(s.entry);
            if (folder.isEmpty()) {
                MsgBox(QStringLiteral("Ustaw folder kopiowania. Menu Baza, polecenie Właściwości, zakładka "
                                      "Kopia bazy."),
                       MsgButtons::Ok, MsgIcon::Exclamation, kBackupError);
                return QString();
            }
            // The daily copy is on only when the registry value "Kopia dzienna" under the entry's
            // key is exactly "1"; a missing value reads as empty and means off.
            const bool daily =
                RegValueRead(BasesKey() + QLatin1Char('\\') + s.entry, QStringLiteral("Kopia dzienna"), QString())
                == QLatin1String("1");
            if (!databaseMaintenance().backup(dbPath, password, folder, s.entry, daily, QDate::currentDate()))
                return QString();
            return QStringLiteral("Kopia bazy: ") + s.entry
                   + QStringLiteral(" została wykonana poprawnie. Kopia znajduje się w katalogu: ") + folder;
        });
}

// ---- the common frame -------------------------------------------------------------

bool AdminCloseWindows(AdminCommand c, QWidget *keep)
{
    // The same filter as in haslozmiana.cpp: the main frame, keep and windows named mdiMenu do not
    // count as others.
    const QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    bool others = false;
    for (QWidget *w : LoadedWindows())
        if (w != frame && w != keep && w->objectName() != QLatin1String("mdiMenu"))
            others = true;
    if (!others)
        return true;
    // Rename closes the other windows without asking; every other command needs Yes first.
    if (c != AdminCommand::Rename
        && MsgBox(frameTexts(c).question, MsgButtons::YesNo, MsgIcon::Question, kKomunikat, 2) != MsgAnswer::Yes)
        return false;
    return FormCloseAll(keep);
}

bool AdminReopen(AdminCommand c)
{
    const QString path = maintenanceHost().currentPath();
    const BaseListEntry e = currentEntry();
    // An empty path and a failed connect both give the command's reopen message. The record read
    // here is the one in force after the command, for example with the new path after a rename.
    if (!path.isEmpty() && BaseConnect(path, e.password, e.readOnly, false))
        return true;
    const FrameTexts t = frameTexts(c);
    MsgBox(t.reopenFailed, MsgButtons::Ok, t.icon, QStringLiteral("Błąd otwarcia bazy"));
    return false;
}

void BaseDefragCommand(QWidget *dialog) { forcedCommand(AdminCommand::Defrag, dialog); }

void BaseToArchiwCommand(QWidget *dialog, const std::optional<QString> &folder)
{
    forcedCommand(AdminCommand::Backup, dialog, folder);
}

// Every ".mdb" and ".MDB" anywhere in the name is removed, then one ".mdb" is appended. So
// "Kopia.MDB" gives "Kopia.mdb", and "a.mdb.bak" gives "a.bak.mdb". Other letter cases are kept:
// "X.Mdb" gives "X.Mdb.mdb".
QString NormalisedDatabaseName(const QString &chosen)
{
    QString name = chosen;
    name.remove(QStringLiteral(".mdb"));
    name.remove(QStringLiteral(".MDB"));
    return name + QStringLiteral(".mdb");
}

// ---- save as ----------------------------------------------------------------

void BaseSaveAs(const QString &path)
{
    if (path.isEmpty())
        return;
    // The current folder is kept so that it can be set back after the work.
    const QString programFolder = QDir::currentPath();
    try {
        const QString name = BaseEntryName(path);
        FileRequest r;
        r.title = QStringLiteral("Zapisz bazę: ") + name + QStringLiteral(" jako...");
        r.folder = folderOf(path);
        r.fileName = fileNameOf(path);
        r.filter = kMdbFilter;
        const QString chosen = desktop().saveFile(r);
        if (chosen.isEmpty())
            return;
        const QString target = NormalisedDatabaseName(chosen);
        // Saving onto the open database itself is refused, under any spelling or through a link.
        if (sameFile(target, path)) {
            MsgBox(QStringLiteral("Nie można zapisać bazy w miejsce istniejącej bazy: ") + path, MsgButtons::Ok,
                   MsgIcon::Information);
            return;
        }
        // An existing file of that name is replaced only after Yes.
        if (QFileInfo::exists(target)
            && MsgBox(QStringLiteral("Plik o nazwie ") + target
                          + QStringLiteral(" istnieje na dysku. Zastapić istniejący plik?"),
                      MsgButtons::YesNo, MsgIcon::Question)
                   != MsgAnswer::Yes)
            return;
        if (!AdminCloseWindows(AdminCommand::SaveAs))
            return;
        // The record is copied before the session closes; its password opens the source for the
        // copy.
        const BaseListEntry e = currentEntry();
        BaseDisconnect();
        {
            BusyCursor busy;
            // A checked copy, put under the chosen name only when whole: a file
            // there stays as it was when the copy fails.
            QString why;
            if (!CopyDatabase(path, e.password, target, &why)) {
                busy.restore();
                MsgBox(QStringLiteral("Aby wykonać kopię bazy wymagane jest zamknięcie innych aplikacji korzystających "
                                      "z bazy."),
                       MsgButtons::Ok, MsgIcon::Exclamation,
                       QStringLiteral("Błąd kopiowania pliku: ") + target + QStringLiteral(" - ") + why);
            }
        }
        // The database is opened again whether or not the copy succeeded.
        AdminReopen(AdminCommand::SaveAs);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseSaveAs"), e);
    }
    QDir::setCurrent(programFolder);
}

// ---- repair -----------------------------------------------------------------

void BaseReapir(const QString &path)
{
    if (path.isEmpty())
        return;
    // The exact-name check below is case-sensitive: "firma.mdb" does not match a file "Firma.mdb",
    // and the command then ends silently.
    const QString file = fileNameOf(path);
    // Only the file of exactly that name (letter case included).
    if (!QDir(folderOf(path)).entryList(QDir::Files | QDir::Hidden).contains(file))
        return;
    if (MsgBox(QStringLiteral("Wykonana zostanie próba naprawy bazy danych ") + file
                   + QStringLiteral(". Naprawić bazę danych?"),
               MsgButtons::YesNo, MsgIcon::Question)
        != MsgAnswer::Yes)
        return;
    if (!AdminCloseWindows(AdminCommand::Repair))
        return;
    const BaseListEntry e = currentEntry();
    BaseDisconnect();
    {
        StatusGuard status(QStringLiteral("Naprawa bazy ") + file + QStringLiteral("..."));
        BusyCursor busy;
        // The copy taken before repair goes to the work folder as "<entry> przed naprawą.mdb".
        const QString side =
            inFolder(MaintenanceWorkFolder(), BaseEntryName(path) + QStringLiteral(" przed naprawą.mdb"));
        const FileWorkResult r = RepairDatabaseFile(path, e.password, side);
        busy.restore();
        // At most five findings are listed. Seven findings give the first five joined by "; ",
        // followed by "; ...".
        const QString found =
            r.found.mid(0, 5).join(QStringLiteral("; ")) + (r.found.size() > 5 ? QStringLiteral("; ...") : QString());
        // There are three outcomes: a check with no errors; a rebuild that passed its new check,
        // with any lost rows and the side copy named; and a failure, reported through ErrorReport
        // with the findings and the engine's text.
        if (r.ok() && !r.rebuilt) {
            MsgBox(QStringLiteral("Operacja naprawy bazy: ") + file
                       + QStringLiteral(" zakończyła się sukcesem. Sprawdzenie bazy nie wykazało błędów; baza nie "
                                        "wymagała naprawy."),
                   MsgButtons::Ok, MsgIcon::Information, kKomunikat);
        } else if (r.ok()) {
            QString text = QStringLiteral("Operacja naprawy bazy: ") + file
                           + QStringLiteral(" zakończyła się sukcesem. Sprawdzenie bazy wykazało błędy: ") + found
                           + QStringLiteral(". Baza została odbudowana (tabel: %1, wierszy: %2) i ponownie sprawdzona: "
                                            "bez błędów.")
                                 .arg(r.tables)
                                 .arg(r.rows);
            if (!r.lost.isEmpty())
                text += QStringLiteral(" Nie udało się odczytać wierszy (tabela: liczba): ")
                        + r.lost.join(QStringLiteral(", ")) + QLatin1Char('.');
            text += QStringLiteral(" Baza sprzed naprawy znajduje się w pliku: ") + r.sideCopy;
            // The icon turns to Exclamation when some rows could not be read.
            MsgBox(text, MsgButtons::Ok, r.lost.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation, kKomunikat);
        } else {
            QString text = QStringLiteral("Naprawa bazy: ") + file + QStringLiteral(" nie powiodła się. ");
            if (!r.found.isEmpty())
                text += QStringLiteral("Sprawdzenie bazy wykazało błędy: ") + found + QStringLiteral(". ");
            text += r.error + kUnchanged;
            ErrorReport(QStringLiteral("BaseReapir"), AppError{ErrNo::General, ProductName(), text});
        }
    }
    // The database is opened again after every outcome.
    AdminReopen(AdminCommand::Repair);
}

// ---- rename -----------------------------------------------------------------

bool BaseRename(const QString &path, const QString &oldName, const QString &newName)
{
    // The same name returns success without touching the file or the record.
    if (newName == oldName)
        return true;
    const QString bad = badNameReason(newName);
    if (!bad.isEmpty()) {
        MsgBox(bad, MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Błąd zmiany nazwy bazy danych"));
        return false;
    }
    const QString file = fileNameOf(path);
    // The new file keeps the old file's last four characters: /d/Firma.mdb with newName Nowa gives
    // /d/Nowa.mdb.
    const QString newPath = inFolder(folderOf(path), newName + file.right(4));
    const QString side = inFolder(MaintenanceWorkFolder(), oldName + QStringLiteral(" przed zmianą nazwy.mdb"));
    // An existing file under the new name is overwritten only after Yes.
    if (QFileInfo::exists(newPath)
        && MsgBox(QStringLiteral("Baza danych o nazwie: ") + newName
                      + QStringLiteral(" istnieje na dysku. Baza może zawierać dane. Zamiana nazwy bazy spowoduje "
                                       "usunięcie istniejącego pliku bazy. Operacja jest nieodwracalna. Kontynuować?"),
                  MsgButtons::YesNo, MsgIcon::Question, QString(), 2)
               != MsgAnswer::Yes)
        return false;
    const BaseListEntry e = currentEntry();
    // The entry name is taken from the old path before the callback can change the record.
    const QString oldEntry = BaseEntryName(path);
    BaseDisconnect();
    FileWorkResult r;
    {
        BusyCursor busy;
        // The callback updates the registry key and the current record, so AdminReopen below uses
        // whatever path the record holds after the work.
        r = RenameDatabaseFile(path, e.password, newPath, side,
                               [&] { maintenanceHost().renamed(oldEntry, newName, newPath); });
        busy.restore();
        switch (r.stage) {
        case FileWorkResult::Stage::Done: break;
        case FileWorkResult::Stage::Open:
        case FileWorkResult::Stage::SideCopy:
            MsgBox(QStringLiteral("Błąd kopiowania pliku: ") + path
                       + QStringLiteral(". Sprawź czy baza nie jest otwarta przez inny program i/lub użytkownika oraz "
                                        "ilość wolnego miejsca na dysku.")
                       + kUnchanged,
                   MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Błąd zmiany bazy danych"));
            break;
        case FileWorkResult::Stage::Work:
        case FileWorkResult::Stage::Replace:
            MsgBox(QStringLiteral("Błąd zmiany nazwy bazy: ") + oldName
                       + QStringLiteral(". Sprawź czy baza nie jest otwarta przez inny program i/lub użytkownika.")
                       + kUnchanged,
                   MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Błąd zmiany nazwy bazy danych"));
            break;
        }
    }
    // The database is opened again after every outcome; the return value reports the file work,
    // not the reopening.
    AdminReopen(AdminCommand::Rename);
    return r.ok();
}

// ---- restore ----------------------------------------------------------------

void BaseFromArchiw(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString programFolder = QDir::currentPath();
    try {
        const QString name = BaseEntryName(path);
        const QString file = fileNameOf(path);
        FileRequest r;
        r.title = QStringLiteral("Odtwórz z kopi: ") + name;
        r.folder = BackupFolder(name); // where the copies of this database go
        // The dialog proposes "Kopia " followed by the database's file name.
        r.fileName = QStringLiteral("Kopia ") + file;
        r.filter = kMdbFilter;
        const QString picked = desktop().openFile(r);
        if (picked.isEmpty())
            return;
        const QString chosen = NormalisedDatabaseName(picked);
        // A copy that is the open database itself is refused, under any spelling or through a
        // link.
        if (sameFile(chosen, path)) {
            MsgBox(QStringLiteral("Baza archiwalna nie może być aktualną wersją bazy: ") + path, MsgButtons::Ok,
                   MsgIcon::Information);
            return;
        }
        // The work folder is looked at before anything is closed.
        const QString work = Program().folderRoboczy;
        // An empty or missing work folder ends the command before any window is closed.
        if (work.isEmpty() || !QFileInfo(work).isDir()) {
            MsgBox(QStringLiteral("Błędny folder roboczy: ") + work
                       + QStringLiteral(". Ustaw folder roboczy: Menu Narzędzia polecenie Parametry programu, zakładka "
                                        "FOldery."),
                   MsgButtons::Ok, MsgIcon::Exclamation, kKomunikat);
            return;
        }
        if (!AdminCloseWindows(AdminCommand::Restore))
            return;
        // This question comes after the windows are closed. A No leaves them closed while the
        // database stays connected.
        if (MsgBox(QStringLiteral("Aktualna wersja bazy: ") + path + QStringLiteral(" zostanie zastąpiona kopią: ")
                       + chosen
                       + QStringLiteral(". Przed zastąpieniem aktualna wersja bazy zostanie skopiowana do katalogu "
                                        "roboczego: ")
                       + work + QStringLiteral(". Zastąpić aktualną wersję bazy kopią?"),
                   MsgButtons::YesNo, MsgIcon::Question, kKomunikat, 2)
            != MsgAnswer::Yes) {
            QDir::setCurrent(programFolder);
            return;
        }
        const BaseListEntry e = currentEntry();
        BaseDisconnect();
        {
            StatusGuard status(QStringLiteral("Odtwarzanie bazy ") + name + QStringLiteral("..."));
            BusyCursor busy;
            // The current file is first copied to the work folder under its own file name; the
            // Replace message sends the user there.
            const FileWorkResult w = RestoreDatabaseFile(path, e.password, chosen, inFolder(work, file));
            busy.restore();
            // Each failing stage has its own text, and the engine's error becomes the message
            // title.
            switch (w.stage) {
            case FileWorkResult::Stage::Done: break;
            case FileWorkResult::Stage::Open:
            case FileWorkResult::Stage::SideCopy:
                MsgBox(QStringLiteral("Błąd kopiowania pliku bazy: ") + path + QLatin1Char('.') + kUnchanged,
                       MsgButtons::Ok, MsgIcon::None, w.error);
                break;
            case FileWorkResult::Stage::Work:
                MsgBox(
                    QStringLiteral("Błąd kopiowania pliku z archiwum: ") + chosen
                        + QStringLiteral(". Kopia jest uszkodzona albo nie otwiera się hasłem bazy. Baza nie została "
                                         "odtworzona.")
                        + kUnchanged,
                    MsgButtons::Ok, MsgIcon::None, w.error);
                break;
            case FileWorkResult::Stage::Replace:
                MsgBox(QStringLiteral("Baza nie została odtworzona. Ostatnia wersja bazy znajduje się w folderze: ")
                           + work + QLatin1Char('.'),
                       MsgButtons::Ok, MsgIcon::None, w.error);
                break;
            }
        }
        // The database is opened again after every outcome of the restore.
        AdminReopen(AdminCommand::Restore);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseFromArchiw"), e);
    }
    QDir::setCurrent(programFolder);
}

} // namespace lumo
