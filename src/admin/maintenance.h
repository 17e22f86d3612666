#pragma once
// The maintenance commands of the database: compaction, backup copy, save
// as, repair, rename and restore from a backup copy, each in the common
// frame (the other windows closed after a question, the database closed,
// the file work, the database opened again), with the program's messages.
// The file work itself is in dbfilework.h; the schedule (due or not, the
// question, the date of the last run) is in core/dbadmin.h, and the
// automatic run of it at start is here (BaseDefrag, BaseToArchiw).
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

namespace lumo {

struct BaseListEntry;

// What the commands need of the main window: the current database (the
// handy-list record at the database box's position) and, after a rename,
// the registry entry, the record and the box made to follow the new name.
class MaintenanceHost {
public:
    virtual ~MaintenanceHost() = default;
    // The database box's position (-1: none); default: the first record.
    virtual int currentIndex() const;
    // The database box's value, the current database's path.
    virtual QString currentPath() const;
    // After the file got its new path: RegBaseKeyRename (when the name
    // changed), the record at the box's position, the box refilled and set.
    virtual void renamed(const QString &oldEntry, const QString &newEntry, const QString &newPath);
};
MaintenanceHost &maintenanceHost();
// Installs h (not owned; nullptr restores the default); returns the previous.
MaintenanceHost *setMaintenanceHost(MaintenanceHost *h);

// The work on the file of a scheduled or forced compaction and backup copy,
// with its messages. The program's own work unless a test sets another.
// Each returns true on success and shows or reports its own failures; none
// raises an error. The session must be closed.
class DatabaseMaintenance {
public:
    virtual ~DatabaseMaintenance() = default;
    // Compacts the file through the copies "<entry> przed defrag.mdb" and
    // "<entry> po defrag.mdb" in the work folder (CompactDatabaseFile).
    virtual bool compact(const QString &dbPath, const QString &password, const QString &entry);
    // Copies the file (opened with password) into folder as "Kopia
    // <entry>.mdb" and, with daily, also "Kopia <entry> z dnia
    // dd-mm-yyyy.mdb" (BackupDatabaseFile).
    virtual bool backup(const QString &dbPath, const QString &password, const QString &folder, const QString &entry,
                        bool daily, const QDate &today);
};
DatabaseMaintenance &databaseMaintenance();
// Sets m (not owned; nullptr: the program's own work again); returns the previous.
DatabaseMaintenance *setDatabaseMaintenance(DatabaseMaintenance *m);

// The automatic or forced compaction of the database at dbPath: runs only
// when its schedule is due and, with the confirmation on, when the user
// agrees (asked here, MaintenanceDue's question); stores the date on
// success and tells it as the schedule says. Never raises an error; needs
// the session closed and does not reopen it.
void BaseDefrag(const QString &dbPath, const QString &password, bool &force);
// The automatic or forced backup copy, on the same rules; into folder when
// given (what the properties dialog shows), else into BackupFolder.
void BaseToArchiw(const QString &dbPath, const QString &password, bool &force,
                  const std::optional<QString> &folder = std::nullopt);

// The commands of the common frame.
enum class AdminCommand { Defrag, Backup, SaveAs, Repair, Rename, Restore };
// Step 1: with other windows loaded, asks the command's question and closes
// them (keep: the properties dialog, which stays, and is not counted).
// False: the user said No or a window refused to close.
bool AdminCloseWindows(AdminCommand c, QWidget *keep = nullptr);
// Step 4: opens the current database again; on failure tells the user to
// restart. True when it is open.
bool AdminReopen(AdminCommand c);

// "Baza" menu: compaction and backup copy of the current database, forced,
// inside the frame. fromDialog: from the properties dialog (no window
// question; on a failed reopening every window but the main one goes).
void BaseDefragCommand(QWidget *dialog = nullptr);
// folder: the backup folder the dialog shows (else the stored one).
void BaseToArchiwCommand(QWidget *dialog = nullptr, const std::optional<QString> &folder = std::nullopt);

// Save as, repair and restore of the database at path (the current one):
// the "Baza" menu's commands.
void BaseSaveAs(const QString &path);
void BaseReapir(const QString &path);
void BaseFromArchiw(const QString &path);
// Rename of the current database at path from oldName to newName (database
// names without the extension). True when the database has the new name.
bool BaseRename(const QString &path, const QString &oldName, const QString &newName);

// The name the user chose in the file dialog with every ".mdb" or ".MDB"
// taken out and ".mdb" put at its end.
QString NormalisedDatabaseName(const QString &chosen);

} // namespace lumo
