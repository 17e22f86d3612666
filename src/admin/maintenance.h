#pragma once
// The maintenance commands of the database: compaction, backup copy, save
// as, repair, rename and restore from a backup copy, each in the common
// frame (the other windows closed after a question, the database closed,
// the file work, the database opened again), with the program's messages.
// The file work itself is in dbfilework.h; the schedule at start is in
// core/dbadmin.h and does its work through InstallDatabaseAdmin().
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

// Fills the schedule's DatabaseMaintenance (compaction and backup copy) and
// the main window's DatabaseCommands with this module's.
void InstallDatabaseAdmin();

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

// Save as, repair and restore of the database at path (the current one).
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
