#pragma once
#include "core/apperror.h"
// Login, the current user and his rights. Every database gets an
// administrator; a user may enter without the login list when he is an
// administrator without a password or his password is the one typed at the
// last login of this process; BaseSetUser loads the user and switches the
// main window's commands by his rights.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace lumo {

class Database;

// This program's code in the suite's tables.

struct CurrentUser {
    QString key;         // Indoso; saved rows carry it
    QString displayName; // first name, a blank, surname
    QString surname;
    QString firstName;
    QString phone;
    QString email;
    bool admin = false;
    qint16 department = 0;
    QString level; // "E+W", "EDW", "P+W", "P"
};

// The process-wide current user (written only by BaseSetUser).
const CurrentUser &BaseUser();

// The password typed at the last successful password check of this process
// (memory only, never stored or logged).
QString RememberedLoginPassword();
void SetRememberedLoginPassword(const QString &password);

// The administrator commands and the record commands BaseSetUser switches.
QStringList AdminCommandNames();
QStringList RecordCommandNames();

// Logs a user in to db: userKey is the default user on entry and the
// logged-in user on success. False when nobody logged in (key unchanged).
bool BaseLogin(Database *db, QString &userKey, bool closeWindows);
// How BaseLogin shows the login list (dlgUserLista): true with userKey set to
// the user who logged in. The dialog layer installs it (InstallLoginDialogs);
// without one the list answers as if cancelled. Returns the previous one.
using LoginListPrompt = std::function<bool(Database &db, QString &userKey)>;
LoginListPrompt setLoginListPrompt(LoginListPrompt prompt);
// Makes the user of userKey the current user and switches the commands.
// A key without a dboso row is refused (false): the current user becomes a
// view-only user without a key and the caller shows the login list.
// A user or rights row that cannot be read (another station holds the file,
// ...) is said (ErrorReport) and refused (false): the user before stays as
// he was.
bool BaseSetUser(Database *db, const QString &userKey);
// Its two steps: the user of the key with his rights as stored (nothing when
// no dboso row has the key; throws Error when the user or his rights cannot
// be read), and making that user the current one.
std::optional<CurrentUser> BaseReadUser(Database &db, const QString &userKey);
void BaseApplyUser(const CurrentUser &u);
// BaseSetUser; when it refuses the key, the login list, then BaseSetUser
// with the user who logged in. False when nobody could be set.
bool BaseSetUserOrLogin(Database *db, QString &userKey);

// True when the current user may only view (the object key empty for the
// general question, else e.g. "swrka" with the register's key); also when
// his access list cannot be read.
bool UserReadOnly(const QString &objectKey = QString(), qint32 objectId = 0);
bool UserCanPrint();
// Anything that changes a cash register (its documents and reports, its
// parameters, deleting it, closing or opening a month holding its documents)
// needs edit rights on it: true when the user has none (UserReadOnly of the
// register, its access list included).
bool RegisterReadOnly(qint64 registerKey);
// The same for a gate that tells the user why it refuses: throws Error when
// the register's access list cannot be read (another station holds the file:
// the busy message naming `verb`, or the action's verb when it names one),
// so that the user hears the real reason, not a missing right. The caller
// catches, reports and refuses: nothing is granted either way.
bool RegisterReadOnlyOrRaise(qint64 registerKey, BusyVerb verb);
// What the user is told when such a change is refused.
QString RegisterReadOnlyText(const QString &registerName = QString());
// The keys of the registers of the database the user may change.
QList<qint64> RegistersEditable();
// The keys of the cash registers hidden from the user (his access list's
// "Brak": dbpar "WYK" + his key + "swrka"): no list offers them and no
// printout shows them. Throws Error when the list cannot be read.
QList<qint64> RegistersHidden();
// The whole numbers of a stored key list "3,5,", in order; other items are dropped.
QList<qint64> ParseKeyList(const QString &stored);

// The steps of BaseLogin, also used by the login dialogs. They throw Error.
// Adds or repairs the administrator "AD" when dboso has none.
void EnsureAdministrator(Database &db);
// True when the user may enter without the login list.
bool SilentLoginAllowed(Database &db, const QString &userKey);
// Stores a user's own password (scrambled, or Null when empty). Refuses a
// password the scrambler cannot keep. False when the user has no row.
bool UserPasswordSave(Database &db, const QString &userKey, const QString &password);
// The SQL condition of a user the login list offers (dboso as o).
QString LoginUserCondition();

} // namespace lumo
