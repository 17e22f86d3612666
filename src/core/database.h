#pragma once
// The database file: SQLCipher opened with its password (PRAGMA key), the SQL
// functions of the old engine registered on it, statements with bound
// parameters, transactions, and engine errors turned into lumo::Error with
// the old engine's numbers (source "DAO.Database").
#include "core/apperror.h"
#include "core/currency.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lumo {

class StatementCache;

// Waiting for another station. A connection that meets another station's
// lock on the file (a read open there stops this one's commit, a write there
// stops this one's begin, a commit there stops this one's read) waits for it
// in short sleeps. The waits of one user action (a DatabaseAction, below)
// add up, over every statement and every connection of the thread, to at
// most DatabaseWaitLimitMs, so that the action ends within
// DatabaseActionLimitMs of the click whatever the other station holds and
// however many statements the action runs; outside an action a statement
// has that limit for itself, or a transaction for all its waits together.
// A wait that gives up fails with 3260 and DatabaseBusyText (apperror.h)
// naming the action's verb; from then on every statement of that action
// fails the same way at once, without waiting or running (a read that the
// action passed over does not let its save wait again). A wait that lasts
// DatabaseWaitShownAfterMs is told to the wait hook: Begins, then Continues
// after each sleep (a few tens of milliseconds apart), and Ends once the
// engine call returns, whether it got the lock or gave up. The hook runs
// inside the engine's call: it must show the wait without running an event
// loop (nothing else may run meanwhile), and the waiting connection refuses
// every statement with that same error while it runs.
constexpr int DatabaseWaitLimitMs = 8000;
constexpr int DatabaseActionLimitMs = 10000; // the wait limit and the action's own work
constexpr int DatabaseWaitShownAfterMs = 250;
constexpr int DatabaseStepsWaitLimitMs = 20000; // the steps of one action together (DatabaseAction)
// Sets what the steps of one action may wait together (tests set less);
// returns the previous bound.
int setDatabaseStepsWaitLimit(int ms);
enum class DatabaseWait { Begins, Continues, Ends };
using DatabaseWaitHook = std::function<void(DatabaseWait)>;
// Installs the hook that shows a wait (the main window's busy pointer and
// status line, installed from app/links.cpp); returns the previous one. An
// empty hook shows nothing.
DatabaseWaitHook setDatabaseWaitHook(DatabaseWaitHook hook);

// One user action (a click, a command) over the database, from its start to
// its end: its waits for another station share one budget, and the message
// of a wait that gave up names the verb (Save: "Nie można zapisać…"). Opened
// where the action starts (a click handler), on the stack:
//
//     DatabaseAction action(BusyVerb::Save);
//     ... every statement of the save, on any connection ...
//
// A new action inside another (a window the action opened modally, where the
// user clicks again) has a budget of its own; the one around it goes on
// after it with what it had (its verb, its budget, whether it was spent:
// nothing of the inner one's refusal). Joined, the scope is part of the
// action under way (its budget and, when that names none, this verb), or an
// action of its own when none is under way: for procedures that tests and
// windows call. An action belongs to the thread that opened it.
//
// Work the user did not start (a timer's tick, a broadcast to other windows,
// a repaint) is an action that tries once (Scope::TryOnce): a statement that
// meets another station's lock gives up at once, without waiting or showing
// a wait, and the rest of that work fails at once too; the work is left for
// the next time, without a word (triesOnce() tells a catch that it is such a
// refusal). An action of its own inside it (a click in a window it opened)
// waits as every action does.
//
// One short read of a longer take (a printout's set, read in many short
// reads as the event loop turns or inside one click) is a step
// (Scope::Step): its waits for another station have a budget of their own,
// so that waits spread over many reads never add up against the click that
// asked for the take; a read that cannot get the file within the budget is
// refused as any action is, and the action around it is then spent too. A
// step keeps the action's verb (or its own, outside an action) and its
// trying once; inside a spent action it fails at once. The steps of one
// action together wait at most DatabaseStepsWaitLimitMs (the click's one
// bound for its whole take): a step that would wait past it is refused as
// any action is.
//
// The user may stop the action under way while it waits (Escape in the wait
// line, controls/databasewait.h): cancel() has its wait give up at once, and
// the action is then spent (refused as a wait that gave up).
//
// When an action ends, no wait of it is left shown: a connection whose
// engine call gave up without ending its wait is ended then.
class DatabaseAction {
public:
    enum class Scope { New, Join, TryOnce, Step };
    explicit DatabaseAction(BusyVerb verb, Scope scope = Scope::New);
    ~DatabaseAction();
    DatabaseAction(const DatabaseAction &) = delete;
    DatabaseAction &operator=(const DatabaseAction &) = delete;

    // An action is under way on this thread.
    static bool active();
    // Its verb (None outside an action).
    static BusyVerb verb();
    // A wait of the action under way gave up: every later statement fails.
    static bool spent();
    // One refused action, one message: true the first time it is asked in
    // the user's action under way (the actions inside it at the same event
    // loop level are part of it), false after; always true outside an
    // action. ErrorReport asks it before saying another station's hold.
    static bool firstRefusal();
    // The refusals met so far in the user's action under way (said or not);
    // 0 outside an action. A window compares it before and after its reads
    // and does not open when they were refused.
    static int refusals();
    // The action under way tries once (work the user did not start).
    static bool triesOnce();
    // The user stopped the action under way: its wait gives up now.
    static void cancel();
    static bool cancelled();

    // An event loop runs inside the action under way (its message, a
    // question, a window it opened modally): what that loop delivers is no
    // part of the action (see DatabaseActionPause).
    static bool insideNestedLoop();

    struct State {
        BusyVerb verb = BusyVerb::None;
        qint64 waitedMs = 0; // the waits so far, together
        bool spent = false;
        bool tryOnce = false;
        int loopLevel = 0;                    // the event loops running when it began
        int refusals = 0;                     // refusals met (firstRefusal): the first one is said
        qint64 limitMs = DatabaseWaitLimitMs; // what its waits may add up to
        qint64 stepsWaitedMs = 0;             // the waits of its steps, together
        bool cancelled = false;
    };

private:
    State m_outer; // the action around this one, given back at its end
    bool m_joined = false;
    bool m_step = false;
    bool m_sameEvent = false;              // inside an action of the same event (same loop level)
    BusyVerb m_outerVerb = BusyVerb::None; // a joined scope's verb before it
};

// No action is under way while it lives (the one under way, if any, goes on
// after it with what it had): for what an event loop inside an action
// delivers (a timer's tick, a queued call under the action's message), so
// that a refused action's verb, spent budget and wait outlive it nowhere.
// A wait the action left shown ends here.
class DatabaseActionPause {
public:
    DatabaseActionPause();
    ~DatabaseActionPause();
    DatabaseActionPause(const DatabaseActionPause &) = delete;
    DatabaseActionPause &operator=(const DatabaseActionPause &) = delete;

private:
    int m_depth = 0;
    DatabaseAction::State m_state;
};

struct OpenOptions {
    QString password; // empty: a plain file
    bool readOnly = false;
    bool exclusive = false; // nobody else may hold the file
    bool create = false;    // create the file when missing
};

class Database {
public:
    // Opens the file; throws Error (3024 missing, 3031 wrong password or a
    // password needed, 3045 in use elsewhere / exclusive refused, 3343 not a
    // database or damaged, 3027 read-only (also: a read-only open of a file
    // whose interrupted change must first be undone), ...). The side lock
    // "<real path>.lock" follows links, so every name of a file meets the
    // same lock; a failed open removes the lock file it made.
    static std::unique_ptr<Database> open(const QString &path, const OpenOptions &o = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    bool exclusive() const { return m_exclusive; }

    // Runs one statement; returns the number of rows changed. Throws Error.
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs several statements without parameters (DDL scripts). Throws Error.
    void executeScript(const QString &sql);
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertId() const;
    // The rows changed by this connection since it opened
    // (sqlite3_total_changes): what a caller compares to see whether it
    // wrote meanwhile. While a thread of its own writes the long work's
    // commit, the count taken as it began (a commit changes no row), so
    // that nothing reaches the connection from here meanwhile.
    qint64 totalChanges() const;
    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);
    // The structure's version as stored now (`PRAGMA schema_version`, which
    // every statement reads first anyway); -1 when it cannot be read. Throws
    // Error as a statement does (another station holding the file: 3260).
    int schemaVersion();

    // Transactions by hand (nested begin is refused with an error). Code that
    // writes uses the Transaction guard below instead. commit() refuses (rolls
    // everything back and throws) when a joined part of the transaction
    // failed and was not undone by a savepoint around it. The commit of a
    // transaction in which long work told its progress (core/longwork.h)
    // lets the window answer while the file is written: the file's lock is
    // taken here, waiting for another station as every commit does, then
    // the commit itself (the file's and the journal's writing to the disk)
    // runs on a thread of its own while this one turns as between the
    // work's slices, the connection refused meanwhile (DatabaseYield); its
    // outcome is this call's, as of any commit. The commit's wait for
    // another station's read (the file's exclusive lock) is the thread's
    // too, within what the action under way may still wait (none for work
    // that tries once), the window turning meanwhile; a commit that cannot
    // have the file fails as any commit that waited in vain. Without the
    // long work's hook every commit runs here.
    void begin();
    void commit();
    void rollback(); // never throws; no-op without a transaction
    bool inTransaction() const;

    // Turns the current engine error into an Error (used by Statement/Recordset).
    [[noreturn]] void raise(int rc, const QString &context = QString()) const;

    // For code that steps a statement itself (Recordset): refuses while this
    // connection is inside a wait for another station (throws 3260), and
    // ends the wait's showing after the engine call returned.
    // Also refuses every statement of an action whose wait gave up.
    void refuseWhileWaiting() const;
    // For a statement's binding, resetting and reading of its row: refuses
    // (3260) while the connection may not be used from here, inside its
    // own wait's showing or while long work lets the window answer
    // (DatabaseYield), whose commit may then be inside the engine on a
    // thread of its own; an action's spent wait does not refuse them.
    void refuseWhileYielding() const;
    void waitOver();

private:
    Database() = default;
    void beginWith(const QString &sql); // BEGIN IMMEDIATE, or BEGIN for a read (Transaction)
    void openEngineAndCheck(const OpenOptions &o);
    static int busyHandler(void *self, int count);
    int busyWait(int count);
    void tellWait(DatabaseWait w);
    friend class Statement;
    // Prepared statements kept for their next use, by SQL text: preparing
    // weighs more than running most of the program's short statements.
    std::shared_ptr<StatementCache> m_statements;
    sqlite3 *m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    bool m_exclusive = false;
    int m_lockFd = -1;    // the side lock file "<real path of the db>.lock"
    int m_guardDepth = 0; // open Transaction guards (savepoint names)
    // Per level of the transaction (0: the transaction itself, then one per
    // open savepoint guard): a joined guard ended without commit at that
    // level, so the level may not commit; undoing the level undoes the mark.
    std::vector<bool> m_joinedFailed;
    bool joinedPartFailed() const;
    friend class Transaction;
    bool m_keyed = false; // opened with a key
    int m_yielding = 0;   // long work on it lets the window answer now (DatabaseYield)
    friend class DatabaseYield;
    bool m_longWorkTold = false;     // long work told its progress in this transaction
    bool m_longWorkLineKept = false; // ... ended, its line shown until the transaction ends
    void endLongWorkLine();          // that line told over (LongWorkLineOver), if kept
    bool m_pagesHeld = false;        // long work raised the spill threshold and the cache (core/longwork.h)
    qint64 m_cacheSizeBefore = 0;    // ... the cache's size before
    void endHeldPages();             // ... both as before once the transaction has ended
    bool m_commitAside = false;      // a thread of its own uses the connection now (long work's commit or pages)
    friend class LongWorkProgress;
    bool commitAside();
    // The connection given to a thread of its own (`aside`) or back, which
    // may wait for another station up to `waitMs` there (its own short
    // sleeps, nothing shown: the window turns meanwhile); statements given
    // back here wait. Given back, what it waited counts for the action.
    void setUsedAside(bool aside, qint64 waitMs = 0);
    qint64 m_asideWaitMs = 0;       // what the thread of its own may wait
    qint64 m_asideWaitStartMs = -1; // ... its wait began (steady clock), -1: none yet
    qint64 m_asideWaitedMs = 0;     // ... and waited
    qint64 m_changesAside = 0;      // the rows changed when it began (totalChanges)
    qint64 m_lastInsertAside = 0;   // the last row inserted then (lastInsertId)
    // The wait for another station (see DatabaseWaitLimitMs).
    bool m_waiting = false;    // the current engine call has waited
    bool m_waitShown = false;  // ... and the hook was told
    bool m_inWaitHook = false; // the hook runs now
    bool m_busyWrites = false; // the engine call that failed was a write
    qint64 m_waitStartMs = 0;  // when the current wait began (steady clock)
    qint64 m_waitSpentMs = 0;  // waited before in this transaction (outside an action)
    // The waits so far of what the current one counts against: the action
    // under way, else this transaction, else nothing.
    qint64 waitedBefore() const;
    void addWaited(qint64 ms);
    [[noreturn]] void raiseBusy() const;
};

// Long work on the connection (a balance walk, a month's closing) lets the
// window paint and answer between its slices, its transaction open: while
// this lives, every statement on the connection is refused at once as the
// file held (3260, without spending the action under way: its making and
// step, and a statement made before its binding, reset and reading of its
// row too, Database::refuseWhileYielding), so that nothing
// an event loop delivers meanwhile (a timer's tick, a repaint's read, a
// queued call) reads the half-done work or writes into it. Work the user did
// not start leaves itself for later as it does when another station holds
// the file (core/longwork.h).
class DatabaseYield {
public:
    explicit DatabaseYield(Database &db) : m_db(db) { ++m_db.m_yielding; }
    ~DatabaseYield() { --m_db.m_yielding; }
    DatabaseYield(const DatabaseYield &) = delete;
    DatabaseYield &operator=(const DatabaseYield &) = delete;

private:
    Database &m_db;
};

// The one transaction guard: every multi-statement write runs inside one.
// The outermost guard begins (BEGIN IMMEDIATE, or BEGIN on a read-only file),
// an inner guard is a savepoint. commit() makes the work stay; a guard left
// without commit() rolls its work back when it goes out of scope (an error
// thrown through it included), and never throws from its destructor.
//
//     Transaction t(db);
//     db.execute(...); db.execute(...);
//     t.commit();
//
// A savepoint keeps a copy of every page each of its statements changes
// until it ends (in memory), so a long walk of single-row writes under one
// needs memory for every row it writes (some 20 KB a row). Such a walk asks
// to be `Joined`: inside the caller's transaction it opens no savepoint; left
// without commit() it undoes nothing itself, but the part of the transaction
// it ran in can then no longer commit: the savepoint guard around it (or the
// transaction, by a guard or by Database::commit()) refuses its commit(),
// rolls its own work back and throws, so the half-done work never stays. A
// savepoint guard around it that rolls back has undone the walk, and the
// transaction around that commits as before.
//
// A read of one state over several statements (`Read`) holds the file's
// read lock from its first read to the guard's end: outermost it begins a
// deferred transaction (BEGIN: nothing written, another station's save
// waits only for its end) and its end, committed or not, lets the file go;
// inside a transaction it is nothing of its own (the transaction already
// reads one state).
class Transaction {
public:
    enum class Nesting { Savepoint, Joined, Read };
    explicit Transaction(Database &db, Nesting nesting = Nesting::Savepoint);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();   // throws Error when the engine refuses
    void rollback(); // undoes now; the guard is then finished
    bool active() const { return !m_done; }
    bool nested() const { return m_joined || m_inside || !m_savepoint.isEmpty(); }

private:
    Database &m_db;
    QString m_savepoint;   // empty for the outermost guard
    bool m_joined = false; // inside the caller's transaction without a savepoint
    bool m_inside = false; // a read inside the caller's transaction: nothing of its own
    bool m_done = false;
};

// A prepared statement with positional (?) parameters. A statement whose
// SQL text ran before on the same database, under the same schema, is taken
// from the database's kept statements (reset, its values cleared) instead of
// being prepared again, and goes back to them, reset, when it goes.
// Values bind as: Null/invalid -> NULL, bool -> 0/1, integers -> INTEGER,
// double -> REAL, Currency -> INTEGER ten-thousandths, QDate -> "yyyy-MM-dd",
// QDateTime -> "yyyy-MM-dd HH:mm:ss", QByteArray -> BLOB, else TEXT.
class Statement {
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index1, const QVariant &v); // 1-based
    void bindAll(const QVariantList &params);
    void reset();
    bool step(); // true: a row is ready; throws Error
    int columnCount() const;
    QString columnName(int i) const;
    QVariant
    value(int i) const; // INTEGER -> qint64, REAL -> double, TEXT -> QString, BLOB -> QByteArray, NULL -> QVariant()
    // A money column: StoredMoney of the value, read straight from the
    // column (nothing for Null).
    std::optional<Currency> money(int i) const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_sql;
    std::weak_ptr<StatementCache> m_cache; // gone with the database: the statement is then finalized
    int m_version = -1;                    // the schema's version when it was prepared
};

// Binds a value to a statement as described above.
void BindValue(sqlite3_stmt *st, int index1, const QVariant &v);
// The value of column i of the current row, as Statement::value gives it.
QVariant ColumnValue(sqlite3_stmt *st, int i);
// An identifier for SQL text: in double quotes, inner quotes doubled.
QString QuoteIdentifier(const QString &name);

} // namespace lumo
