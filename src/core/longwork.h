#pragma once
// Long work over the database (the balance walk of a correction or a delete,
// a month's closing) runs in slices and tells how far it is between them:
// the hook installed by the main program (controls/longworkshown.h) shows
// the progress on the status line and lets the window paint and answer
// without the user's input, the work's transaction open. While the hook
// runs the connection refuses every statement (DatabaseYield,
// core/database.h), so nothing delivered meanwhile reads or writes the
// half-done work. Without a hook (the engine's tests, tools) nothing is
// told. The hook may throw (a test's injected failure): the work then fails
// as from any error, its transaction leaving every row as it was.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace lumo {

class Database;

// What the work is ("Przeliczanie sald dokumentów"), how much of it is done
// and of how much (-1: not known); `done` is -1 once the piece of work is
// over (its line goes; nothing may run then: the hook only tidies).
using LongWorkHook = std::function<void(const QString &what, qint64 done, qint64 total)>;
// Installs the hook; returns the one before.
LongWorkHook setLongWorkHook(LongWorkHook hook);

// The time a slice of long work runs before it tells its progress (and the
// window gets its turn): well inside the 100 ms a window may take to answer.
constexpr int LongWorkSliceMs = 40;
// Sets the slice's time (tests: 0, every few units told); returns the one before.
int setLongWorkSlice(int ms);

// What the pages that shown long work changed may take of memory in the
// cache before they go into the file (see LongWorkProgress).
constexpr qint64 LongWorkHeldBytes = qint64(1) << 30;
// Sets that bound (tests: less); returns the one before.
qint64 setLongWorkHeldBytes(qint64 bytes);

// A hook is installed (the window shows long work).
bool LongWorkShown();

// The commit of a transaction in which long work told its progress
// (Database::commit): `commit` runs on a thread of its own while this one
// tells the hook again and again, about every 10 ms, the last progress of
// that work (the window paints and answers without the user's input, the
// connection refused to everything else: DatabaseYield), then that the work
// is over; returns once `commit` has returned. Once begun it is not stopped:
// a hook that throws is not told again. Without a hook, or where no thread
// can be had, `commit` runs here. `commit` throws nothing. True when the
// hook was told that the work is over.
bool CommitTurning(Database &db, const std::function<void()> &commit);

// The hook told that the work whose progress it showed last is over
// (Database: a transaction ended in which long work kept its line shown,
// see LongWorkProgress). Throws nothing.
void LongWorkLineOver(Database &db);

// One piece of long work on `db`: step() as each unit is done; the hook is
// told whenever a slice has run LongWorkSliceMs (setLongWorkSlice) (the clock is read every few
// units only: work shorter than a slice tells nothing), and that the work is
// over when the object goes, if it told anything; work that told its
// progress inside a transaction keeps its line shown until that transaction
// has ended (the save's rest, the file's writing at its commit, or its
// undoing), the transaction's end telling the hook (Database::commit,
// rollback). Shown work in a transaction keeps the pages it changes in the
// cache to its commit (up to LongWorkHeldBytes, setLongWorkHeldBytes; the engine's spill
// threshold raised until the transaction ends), so that other stations
// read the file all through the work, but for its commit (written on a
// thread of its own, CommitTurning). Past three quarters of that bound the
// pages go into the file between the slices, on a thread of its own while
// the window turns, and the system is asked to begin writing them to the
// disk: from there to the commit other stations cannot read the file, and
// the memory stays within the bound.
class LongWorkProgress {
public:
    LongWorkProgress(Database &db, QString what, qint64 total = -1);
    ~LongWorkProgress();
    LongWorkProgress(const LongWorkProgress &) = delete;
    LongWorkProgress &operator=(const LongWorkProgress &) = delete;
    void step(qint64 done)
    {
        if (++m_sinceCheck >= kCheckEvery)
            check(done);
    }
    // A slice of several units done: the clock read now.
    void sliceDone(qint64 done) { check(done); }
    // The hook told now, whatever the time.
    void tell(qint64 done);
    void setTotal(qint64 total) { m_total = total; }
    // How often the hook was told (for the benchmarks' count of turns).
    int told() const { return m_told; }

private:
    static constexpr int kCheckEvery = 64;
    void check(qint64 done);
    // The connection's descriptor of its file (its journal: suffix
    // "-journal"), or -1; `cached` the one found before.
    int fileToWriteBack(const char *suffix, int &cached);
    Database &m_db;
    int m_file = -1;    // the connection's descriptor of the file, for its write-back (-2: none)
    int m_journal = -1; // ... of its journal
    QString m_what;
    qint64 m_total = -1;
    int m_sinceCheck = 0;
    int m_told = 0;
    QElapsedTimer m_slice;
};

} // namespace lumo
