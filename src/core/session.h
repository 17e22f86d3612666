#pragma once
// The process-wide database session: one open database at a time.
#include "core/database.h"

namespace lumo {

// Opens the file as the session database (closing the current one first,
// whatever happens next). Reports a failure under "BaseConnect" and returns false.
bool BaseConnect(const QString &path, const QString &password, bool readOnly, bool exclusive);
// Opens the file as the session database in place of the one open now,
// which stays open (and the session's) when the new one does not open: said
// under "BaseConnect" (a file held by another station as OpenHeldFile says),
// false.
bool BaseSwitch(const QString &path, const QString &password, bool readOnly);
// Database::open as an action of its own (one wait). While another station
// holds the file past the wait, the user is told so once and offered to try
// again (HeldFileText, "Ponów" / "Anuluj"); nullptr when he gave up. Any
// other failure throws Error.
std::unique_ptr<Database> OpenHeldFile(const QString &path, const OpenOptions &o);
QString HeldFileText(const QString &path);
// Closes the session when connected; a failure is reported under "BaseDisconnect".
void BaseDisconnect();
bool BaseConnected();
// The session database; nullptr when disconnected.
Database *DaoDatabase();
// The database to work on: `db` (a window's own, or the session's when
// omitted) when it is open, else throws the one error of a missing database,
// lumo::Error ErrNo::NoDatabase "Brak otwartej bazy danych." (source Lumo).
Database &OpenDatabaseOrRaise(Database *db);
Database &OpenDatabaseOrRaise();
// The password and read-only flag of the last successful connect (memory only).
QString SessionPassword();
void SetSessionPassword(const QString &password);
bool SessionReadOnly();

// Parameters table dbpar and program table dbprg.
// The same write that throws instead of reporting: for a save of several
// keys in one transaction, which reports once the transaction went back.
void BaseParWrite(Database &db, const QString &key, const QString &value);
bool BaseParSave(Database *db, const QString &key, const QString &value);
// The stored value of a key, or its default when the key is missing: a read
// never writes (a default is stored only when the user saves that setting,
// or by the database tool's upgrade). Throws Error when it cannot be read,
// so that a caller whose answer must not be guessed (a right, a hidden
// register) refuses.
QString BaseParValue(Database &db, const QString &key, const QString &defaultValue);
// The same, a failure reported under "BaseParRead" and read as an empty text.
QString BaseParRead(Database *db, const QString &key, const QString &defaultValue);
bool BasePrgExists(Database *db, const QString &code);

} // namespace lumo
