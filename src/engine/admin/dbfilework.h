#pragma once
// The work on database files behind the maintenance commands, without any
// window or question: backup copy, compaction, repair, rename and restore.
// The backup copy takes a consistent copy beside the database (CopyDatabase);
// each of the others holds the database file exclusively for the whole work,
// so no other station changes it meanwhile, and replaces it only by a file
// that is whole and checked (PRAGMA integrity_check, opened with the same
// key), renamed into place in one step. Whatever happens before that step,
// the database file is as it was; a process killed at any moment leaves one
// whole database behind.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace lumo {

// How a piece of file work ended.
struct FileWorkResult {
    enum class Stage {
        Done,     // everything done
        Open,     // the database could not be held (in use elsewhere, missing, wrong password)
        SideCopy, // the copy of the database as it was could not be written
        Work,     // the compaction, rebuild or the chosen copy failed (or did not check out)
        Replace,  // the new file could not be put in place
    };
    Stage stage = Stage::Done;
    bool ok() const { return stage == Stage::Done; }
    QString error;      // why, in Polish
    bool inUse = false; // Open: another program or station holds the file

    // Repair: what the check found and what the rebuild did.
    QStringList found; // the lines of the integrity check ("ok" left out)
    bool rebuilt = false;
    int tables = 0;
    qint64 rows = 0;
    QStringList lost; // "<table>: <n>" for rows that could not be read
    QString sideCopy; // the copy of the database as it was, when one is kept
};

// The work folder: the program option "Folder roboczy"; when empty, the
// environment variable TEMP, else the program's folder; the choice is kept
// in memory for the rest of the process.
QString MaintenanceWorkFolder();

// The lines of PRAGMA integrity_check on the file opened with password
// ({"ok"} for a sound file); throws Error when the file cannot be opened.
QStringList DatabaseIntegrity(const QString &path, const QString &password);

// Backup copy: the database (opened with password) copied into folder as
// "Kopia <entry>.mdb" and, with daily, also as "Kopia <entry> z dnia
// dd-MM-yyyy.mdb" of today: each a consistent copy taken by the engine,
// checked before it replaces the copy of that name, which stays whole when
// anything fails (CopyDatabase). "Temp Kopia <entry>.mdb", which earlier
// versions left while they replaced the copy, goes once both copies stand.
struct BackupResult {
    enum class Failed { None, Copy, DailyCopy };
    Failed failed = Failed::None;
    QString target; // the copy that failed
    QString error;  // why, in Polish
    bool ok() const { return failed == Failed::None; }
};
BackupResult BackupDatabaseFile(const QString &path, const QString &password, const QString &folder,
                                const QString &entry, bool daily, const QDate &today);

// Compaction: the database as it was is copied to before, a copy of it is
// compacted (VACUUM) as after and checked, and only then put in place of the
// database. before and after stay.
FileWorkResult CompactDatabaseFile(const QString &path, const QString &password, const QString &before,
                                   const QString &after);

// Repair: the integrity check; when it finds faults, every table is read
// into a fresh file (with the same key) and the indexes, views and triggers
// are built anew there; the fresh file is checked and put in place. The
// database as it was is kept as sideCopy first.
FileWorkResult RepairDatabaseFile(const QString &path, const QString &password, const QString &sideCopy);

// Rename: the database is copied to sideCopy, then given the name newPath
// (replacing a file there); settingsMoved runs while both names still hold
// the database, and only after it the old name goes.
FileWorkResult RenameDatabaseFile(const QString &path, const QString &password, const QString &newPath,
                                  const QString &sideCopy, const std::function<void()> &settingsMoved);

// Restore: the database as it was is copied to safetyCopy, the chosen copy is
// copied beside the database, opened with password and checked, and put in
// place; the safety copy stays for the user (it is removed only when the
// restore is refused before anything changed).
FileWorkResult RestoreDatabaseFile(const QString &path, const QString &password, const QString &chosen,
                                   const QString &safetyCopy);

} // namespace lumo
