#pragma once
// Opening a database file on trial before it enters the handy list: the
// password prompt, the refusals (in exclusive use elsewhere, no system
// tables, program not registered), the structure version with the update by
// the suite's tool zendor, and the login. The file is opened apart from the
// session and closed again before the check returns.
#include <QString>
#include <functional>

namespace lumo {

class Database;

// The structure version this program needs (from the program's version).
int ProgramVersionMajor();
int ProgramVersionMinor();
// True when (major, minor) is older than the program's; a Null part counts
// as not older.
bool StructureOlder(const QVariant &major, const QVariant &minor);

// Checks the file. password, readOnly and userKey are outputs: the password
// the file opened with, the database's "BaseReadOnly" flag and the user who
// logged in. closeWindows goes to the login; missingMessage shows a message
// when the database has no row of this program; strict refuses such a
// database and offers the structure update to an older one.
bool BaseCheck(const QString &path, QString &password, bool &readOnly, QString &userKey, bool closeWindows,
               bool missingMessage, bool strict);

// Brings the structure of the file up to date with the tool zendor
// ("Folder pakiet", else the program's folder): writes "?" into
// "Aktualizacja status" of the tool's key, starts `zendor "A|<path>"` (the
// password on its standard input), and waits with the event loop running
// until the tool writes "Ok" or "Error", ends, or the time limit passes.
// The tool is never stopped: one still at work when the wait ends is left
// to finish (the user is told the update still runs, and the check refuses
// the file until it has ended). True when it answered "Ok".
bool BaseStructUpdate(const QString &dbPath, const QString &fileName, const QString &password);
// True while an update this program started on the file is still running.
bool StructUpdateRunning(const QString &path);
// "Aktualizacja struktury bazy danych: <file> jeszcze trwa. ..."
QString StructUpdateRunningMessage(const QString &fileName);
// The tool's key and value.
QString ZendorKey();
inline QString ZendorStatusValue() { return QStringLiteral("Aktualizacja status"); }
// The path of the tool, empty when neither place has it.
QString ZendorPath();
// How long BaseStructUpdate waits (30 s; tests shorten it). Returns the previous.
int setStructUpdateTimeout(int ms);

// The login steps the check uses. The program's own are installed by
// default; tests put their own in. Returns the previous steps.
struct BaseCheckSteps {
    // Asks the password of the database shown as name; false: cancelled.
    std::function<bool(const QString &name, QString &password)> askPassword;
    // Logs a user in; userKey is the default user on entry, the user on success.
    std::function<bool(Database *db, QString &userKey, bool closeWindows)> login;
    // Makes the user current.
    std::function<void(Database *db, const QString &userKey)> setUser;
};
BaseCheckSteps setBaseCheckSteps(BaseCheckSteps steps);
BaseCheckSteps DefaultBaseCheckSteps();

// Where the check and the handy list show their progress (the first panel
// of the main window's status bar when no sink is set). Returns the previous.
using StatusSink = std::function<void(const QString &)>;
StatusSink setDbStatusSink(StatusSink sink);
void DbStatusText(const QString &text);

} // namespace lumo
