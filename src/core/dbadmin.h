#pragma once
// The schedule of the automatic compaction and backup copy of a handy-list
// database: is it switched on, is it due, the question whether to run it now
// (an outcome: this layer never asks), the date of the last run. The run
// itself, with the work on the file and the messages, is the maintenance
// frame's (admin/maintenance.h: BaseDefrag, BaseToArchiw).
#include "platform/question.h"

#include <QDateTime>
#include <QString>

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
// How the date of the last run is stored ("dd.MM.yyyy HH:mm:ss", as the
// suite's other programs read it).
QString MaintenanceDateText(const QDateTime &t);
// Reads a stored date: the stored form, ISO, or a short date; invalid otherwise.
QDateTime ParseMaintenanceDate(const QString &text);

// Where the copies of a handy-list entry go: its "Kopia folder", else the
// program's archive folder.
QString BackupFolder(const QString &entry);

// The scheduled maintenance before its work: whether it runs now. It runs
// when due and, with the confirmation on, when the user agrees: the
// question ("Wykonana zostanie defragmentacja bazy: …", Yes and No, No the
// default) comes back as the outcome until `answers` holds its answer, which
// the window's frame (admin/maintenance.h) asks. Nothing is asked or shown
// here. Throws lumo::Error when the settings cannot be read.
struct MaintenanceStart {
    MaintenanceSchedule schedule;
    bool run = false;
    Question question;
};
MaintenanceStart MaintenanceDue(MaintenanceKind kind, const QString &dbPath, bool force, const QDateTime &now,
                                const Answers &answers = Answers());
// Stores the date of a run that succeeded in the entry.
void MaintenanceDone(MaintenanceKind kind, const QString &entry, const QDateTime &now);
// Whether the success of a run is told: a backup copy only when asked to
// confirm it; a compaction unless its confirmation flag reads as a zero.
bool MaintenanceSuccessShown(MaintenanceKind kind, const MaintenanceSchedule &s);

} // namespace lumo
