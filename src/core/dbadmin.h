#pragma once
// What the rest of the program asks of the database administration: the
// automatic compaction and backup copy of a handy-list database at start,
// and the maintenance commands of the Baza menu. The schedule (is it switched
// on, is it due, does the user agree, the date of the last run) lives here;
// the work on the file is done by the installed DatabaseMaintenance, which the
// administration replaces with its own.
#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

namespace lumo {

enum class MaintenanceKind { Defrag, Backup };

// The schedule of one kind of maintenance for one database, read from its
// handy-list entry ("Bazy danych\<file name without .mdb>").
struct MaintenanceSchedule {
    QString entry;        // the entry name
    bool enabled = false; // "Defragmentacja" / "Kopia" is "1" (or forced)
    bool confirm = false; // "... potwierdz" is "1" (or forced)
    QString confirmText;  // "... potwierdz" as stored
    int intervalDays = 0; // the number at the start of "... co dni"; 0 without one
    QString lastText;     // "... data" as stored
    QDateTime last;       // the day of lastText (midnight); now less the interval less a day when unreadable
    bool due = false;     // enabled and (forced, or last + interval earlier than now)
};
MaintenanceSchedule ReadMaintenanceSchedule(MaintenanceKind kind, const QString &dbPath, bool force,
                                            const QDateTime &now);
// How the date of the last run is stored ("yyyy-MM-dd HH:mm:ss", ISO).
QString MaintenanceDateText(const QDateTime &t);
// Reads a stored date: the stored form, ISO, or a short date; invalid otherwise.
QDateTime ParseMaintenanceDate(const QString &text);

// The work on the file. Each returns true on success and shows or reports
// its own failures; none raises an error. The session must be closed.
class DatabaseMaintenance {
public:
    virtual ~DatabaseMaintenance() = default;
    // Compacts the file in place (through a copy in the work folder).
    virtual bool compact(const QString &dbPath, const QString &password, const QString &entry);
    // Copies the file (opened with password) to folder as "Kopia <entry>.mdb"
    // (and, with daily, also "Kopia <entry> z dnia dd-mm-yyyy.mdb"): a
    // consistent copy taken by the engine and checked before it replaces the
    // previous one, which is kept when anything fails.
    virtual bool backup(const QString &dbPath, const QString &password, const QString &folder, const QString &entry,
                        bool daily, const QDate &today);
};
DatabaseMaintenance &databaseMaintenance();
// Installs m (not owned; nullptr restores the built-in one); returns the previous.
DatabaseMaintenance *setDatabaseMaintenance(DatabaseMaintenance *m);

// The automatic or forced compaction: runs only when its schedule is due and,
// with the confirmation on, when the user agrees; stores the date on success.
// Never raises an error; needs the session closed and does not reopen it.
void BaseDefrag(const QString &dbPath, const QString &password, bool &force);
// The automatic or forced backup copy, on the same rules; into folder when
// given (what the properties dialog shows), else into BackupFolder.
void BaseToArchiw(const QString &dbPath, const QString &password, bool &force,
                  const std::optional<QString> &folder = std::nullopt);
// Where the copies of a handy-list entry go: its "Kopia folder", else the
// program's archive folder.
QString BackupFolder(const QString &entry);

// The maintenance commands of the Baza menu, done by the administration.
// Until it installs them they tell the user the command is not available.
class DatabaseCommands {
public:
    virtual ~DatabaseCommands() = default;
    virtual void BaseSaveAs(const QString &dbPath, QWidget *owner);
    virtual void BaseReapir(const QString &dbPath);
    virtual void BaseFromArchiw(const QString &dbPath, QWidget *owner);
    virtual void BaseRename();
};
DatabaseCommands &databaseCommands();
DatabaseCommands *setDatabaseCommands(DatabaseCommands *c);

} // namespace lumo
