#pragma once
// The store of a printout's set (RowSet, rowset.h), private to the set's own
// files, one a job: the store's file, its failures and its blocks
// (rowsetstore.cpp); the reads of the shared file and the take
// (rowset.cpp); the writer thread (rowsetwriter.cpp); the sort of a set read
// in its key's order (rowsetsort.cpp); bringing the rows taken up to date
// from the file's log of changed rows (rowsetpatch.cpp).
#include "reportengine/rowset.h"

#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/orderedwalk.h"

#include <QElapsedTimer>
#include <QHash>
#include <sqlcipher/sqlite3.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumo::report {

namespace setstore {

// A stored value as the engine gives it: its type, and its number or its
// bytes.
struct Raw {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double f = 0;
    const char *p = nullptr;
    int bytes = 0;
};

inline Raw rawAt(sqlite3_stmt *st, int i)
{
    Raw r;
    r.type = sqlite3_column_type(st, i);
    switch (r.type) {
    case SQLITE_INTEGER: r.i = sqlite3_column_int64(st, i); break;
    case SQLITE_FLOAT: r.f = sqlite3_column_double(st, i); break;
    case SQLITE_TEXT:
        r.p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        r.bytes = sqlite3_column_bytes(st, i);
        break;
    case SQLITE_BLOB:
        r.p = static_cast<const char *>(sqlite3_column_blob(st, i));
        r.bytes = sqlite3_column_bytes(st, i);
        break;
    default: r.type = SQLITE_NULL;
    }
    return r;
}

// A block of a set's rows as the store keeps them (one row of its table
// holds many of the set's rows, so the store's engine does a row's work once
// per block): each value a byte of its type, then a whole number or a real
// (8 bytes), or a text's or blob's length (4 bytes) and bytes; a Null only
// its type.
inline void appendValue(std::string &out, int type, qint64 i, double f, const char *p, quint32 bytes)
{
    out.push_back(char(type));
    switch (type) {
    case SQLITE_INTEGER: out.append(reinterpret_cast<const char *>(&i), sizeof i); break;
    case SQLITE_FLOAT: out.append(reinterpret_cast<const char *>(&f), sizeof f); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        out.append(reinterpret_cast<const char *>(&bytes), sizeof bytes);
        out.append(p, bytes);
        break;
    default: break;
    }
}

// The value at `at` of a block; `at` goes past it.
inline Raw valueAt(const std::string &block, size_t &at)
{
    Raw r;
    r.type = static_cast<unsigned char>(block[at++]);
    switch (r.type) {
    case SQLITE_INTEGER:
        std::memcpy(&r.i, block.data() + at, sizeof r.i);
        at += sizeof r.i;
        break;
    case SQLITE_FLOAT:
        std::memcpy(&r.f, block.data() + at, sizeof r.f);
        at += sizeof r.f;
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        quint32 bytes = 0;
        std::memcpy(&bytes, block.data() + at, sizeof bytes);
        at += sizeof bytes;
        r.p = block.data() + at;
        r.bytes = int(bytes);
        at += bytes;
        break;
    }
    default: r.type = SQLITE_NULL;
    }
    return r;
}

// The value at `at` of a block passed over; `at` goes past it.
inline void skipValue(std::string_view block, size_t &at)
{
    const int type = static_cast<unsigned char>(block[at++]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        at += 8;
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        quint32 bytes = 0;
        std::memcpy(&bytes, block.data() + at, sizeof bytes);
        at += sizeof bytes + bytes;
    }
}

// How long one read of the shared file may last before it lets go (the
// next goes on after its last row): short at first; once another station's
// commits made the set begin again twice, long reads (fewer of them, so
// fewer commits fall between two; another station still waits under a
// second). A set begun again Retakes times is tried once more in one read
// that may last LastReadMs (another station, whose save takes its own time
// too, still waits under a second): a set that one read takes is one state
// whatever the commits around it; a larger one is refused, since it cannot
// be one state of the file while the commits go on and another station
// must never wait for a whole take.
constexpr qint64 ReadMs = 40;
// A short read that first waited for another station's commit (which the
// file's lock lets in between two reads) lasts CommitShare times that wait,
// up to CommittedReadMs: while commits keep coming from elsewhere, waiting
// for them takes at most about a fifth of the take, and the other station's
// next save still waits a fraction of a second.
constexpr qint64 CommitShare = 4;
constexpr qint64 CommittedReadMs = 160;
constexpr qint64 LongReadMs = 500;
constexpr qint64 LastReadMs = 600;
constexpr int LongReadsAfter = 2;
constexpr int Retakes = 4;
// At most this many rows changed are brought into the rows taken (each read
// again by its key, its block written anew, the file held meanwhile);
// beyond, the set begins again.
constexpr int PatchedAtMost = 1024;
// How long a set to be sorted in its store is first tried in one read
// sorted by the engine (a month of a large file, sorted through the
// conditions' index, comes whole at once).
constexpr qint64 SortedReadMs = 100;

} // namespace setstore

// The store: a connection of its own, in memory, with a private database
// attached from a file in the temporary folder, keyed with a fresh random
// key (so no row reaches the disk in clear, whatever the file the rows come
// from) and unlinked at once (it goes with the set, or with the program).
// One table of the rows (`w`: blocks of rows, each keyed by its first row's
// seq), in the set's order, or, read in the key's order, as read (the
// order's values kept in memory beside them) and, once sorted, copied into
// `p` by their places.
struct RowSet::Store {
    enum class Walk { OneRead, Order, Key };
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    Database *shared = nullptr;
    QString sql;
    QVariantList params;
    SetQuery q;
    Walk walk = Walk::OneRead;
    bool placed = false; // a set of the key's walk that came whole in one sorted read: in seq order
    QStringList names;
    QString report;
    QString folder;                   // where the store's file is
    std::unique_ptr<Statement> query; // a set taken in one read: its one read, until whole
    std::vector<int> columns;
    QVariantList last;                  // the walk's values of the last row taken
    QHash<QString, bool> plainRange;    // a range's text: whether it is better kept off the indexes
    int count = 0;                      // the rows in their places (a set sorted in the store: none until whole)
    int held = 0;                       // the rows copied
    qint64 seenRows = 0, seenBytes = 0; // every row copied, also of a take begun again: what a row needs
    int generation = 0;
    int retakes = 0;
    int reads = 0;
    bool whole = false;
    bool begun = false;
    std::pair<qint64, qint64> state{-1, -1}; // the shared file's data version and own changes
    // The stamp of the rows the set shows (q.scope), read in the set's
    // first read (and again after each beginning anew) under its anchor:
    // a commit elsewhere in the file leaves it, and the set goes on.
    ChangeStampReader stamps;
    ChangeStamp seen;
    // Bringing the rows taken up to date from the file's log of changed
    // rows (core/changestamp.h) instead of beginning again, when another
    // station's commit changed rows of the set's own table only: the key of
    // each row taken (by seq), and in the order's walk its order's values
    // hashed (whether a row changed since keeps its place).
    struct Patching {
        bool can = false;       // for this beginning of the set
        bool tried = false;     // whether the set can at all, looked at once
        QString table;          // the key's table as the file names it
        QString key;            // the key as the query writes it
        ChangeStampReader rest; // the scope's other tables
        ChangeStamp restSeen;
        ChangeLogReader log;
        qint64 logSeen = 0;
        std::vector<qint64> keys;
        std::vector<quint64> orders;
        int rows = 0; // rows replaced, added or left out so far
    };
    Patching patch;
    // A read of the shared file left open between two pieces of the take
    // (the caller's event loop turning between them): its anchor holds
    // the file's state, its statement stands on the last row it copied.
    struct OpenRead {
        std::optional<Statement> anchor;
        std::optional<Statement> st; // the arm being read
        std::vector<SetOrderItem> items;
        std::vector<WalkRange> ranges;
        int arm = -1; // -1: from the first row (one arm)
        int walkFrom = 0, extra = 0;
        QElapsedTimer t; // since the read began
        qint64 limit = 0;
        int rowsLimit = 0;
        bool lastTry = false;
        bool inOrder = false;
        int got = 0;
        qint64 changes = 0; // this connection's changes when it began
    };
    std::unique_ptr<OpenRead> reading;
    bool inPiece = false; // a piece's read: it pauses rather than wait for the writer
    std::optional<Error> failure;
    RowSetReads limits; // how long a read of the shared file may go on, as the caller asked

    // The store is written by a thread of its own while the shared file is
    // read: the reading copies each row's values into a batch (texts into
    // the batch's bytes), a bounded queue of batches goes to the writer,
    // which inserts them through the prepared insert. The store's
    // connection is used by one thread at a time: by the writer while
    // batches are queued or written, by the set's own thread (its sort, its
    // pages, a take begun again) only once the writer is idle (`drain`).
    struct Cell {
        int type = SQLITE_NULL;
        qint64 i = 0;
        double f = 0;
        quint32 at = 0, bytes = 0; // a text's or blob's place in the batch's bytes
    };
    // A row of the rows taken that another station's commit changed, read
    // again under a read's anchor: brought into the store by the writer, in
    // its turn among the batches (after the rows taken before it, before
    // those taken after it), while the shared file is not held for it.
    struct Change {
        enum Kind { Replace, Add, Remove } kind = Replace;
        int seq = 0;     // the row's (Add: the seq it takes)
        int lastSeq = 0; // Remove in the key's walk: the last row, which takes its seq
        std::string row; // Replace, Add: the row as a block holds it
        // In the key's walk (Replace, Add): the order's values.
        std::vector<Cell> order;
        std::string orderBytes;
    };
    struct Batch {
        int first = 0; // the seq of its first row
        int rows = 0;
        std::vector<Cell> cells; // row by row: its columns (in the key's walk, then its order's values)
        std::string bytes;
        std::vector<Change> changes; // a patch of the rows taken instead of rows
        bool emptied = false;        // instead of rows: every row taken goes (the set begins again)
        void clear()
        {
            emptied = false;
            rows = 0;
            cells.clear();
            bytes.clear();
            changes.clear();
        }
    };
    // The key of the row taken last (in this state of the file).
    struct KeyValue {
        int type = SQLITE_NULL;
        qint64 i = 0;
        double f = 0;
        std::string bytes;
    };
    std::vector<KeyValue> lastKey;
    bool hasLastKey = false;
    bool shortRead = false; // a read that lets the file go when the writer is behind
    // This read queued a patch of the rows taken: the writer may be long
    // at it, so the read lets the file go rather than wait for it (but the
    // last, which must take the set whole).
    bool patchQueued = false;
    bool letGo = false; // the read lets the file go when the writer is behind (short, or patched)
    // A piece of the take that does not wait for another station (the
    // preview's turn): the file found held (or the writer's queue full),
    // the read gave up before taking anything (`fileHeld`), to be tried
    // again on the next turn.
    bool noWait = false;
    bool fileHeld = false;
    // A long read (after another station's commits made the set begin
    // again, and the last): its batches queue for the writer beyond the
    // short reads' bound, so that it neither stops nor (but for a writer
    // far behind) waits for the writer while it holds the file.
    bool longRead = false;
    static constexpr int BatchRows = 256;
    static constexpr size_t QueuedBatches = 16;    // at most this many wait for the writer
    static constexpr size_t LongReadBatches = 256; // in a long read (65,536 rows)
    // The sort's copy into the places: rows a bucket of places holds (about
    // this many bytes), how many bytes of a bucket are dealt at a time, and
    // of all buckets together at most.
    static constexpr qint64 BucketBytes = 4 << 20;
    static constexpr size_t DealtBytes = 64 << 10;
    static constexpr size_t DealtAtMost = 16 << 20;
    std::unique_ptr<Batch> pending; // the batch being filled
    std::string block;              // the writer's: a batch made a block
    std::mutex mx;
    std::condition_variable cv;
    std::deque<std::unique_ptr<Batch>> queued, spare;
    std::thread writer;
    bool writing = false;  // the writer holds a batch
    bool stopping = false; // the writer ends once the queue is empty
    // A set read in its key's order is sorted by the writer once its last
    // batch is written (the store is the writer's until then): asked, being
    // sorted, sorted. The set's own thread turns meanwhile and uses the
    // store only once it is sorted.
    bool sortAsked = false;
    bool sorting = false;
    bool sorted = false;
    bool tried = false;  // the one sorted read was tried (a set taken later, a piece at a time)
    bool handed = false; // the set's own thread handed the sort to the writer (its own flag, read without the lock)
    int writeCode = SQLITE_OK;
    QString writeWhy;
    // The writer's failure that is no store's refusal (memory refused, a
    // fault): said as it is, once, as the set's failure.
    std::optional<Error> writeError;
    // Memory refused, said without asking for more.
    const Error noMemory{AppError{ErrNo::General, ProductName(),
                                  QStringLiteral("Nie można przygotować wydruku: zabrakło pamięci na jego wiersze. "
                                                 "Zamknij inne programy albo zawęź wydruk i spróbuj ponownie."),
                                  ErrorKind::Fault}};
    // A set read in its key's order: the order's values of each row taken
    // (by seq), kept in memory and sorted here as the engine would sort
    // them; used by the writer while it writes, by the set's own thread
    // (bringing rows up to date) only once the writer is idle. The sort's
    // result: the rows copied, once, into `zbior.p` in their places.
    WalkRowOrder order;
    std::vector<WalkValue> orderValues; // the writer's: one row's
    std::atomic<bool> abandoned{false}; // the set goes: a sort going on stops
    // The store refusing on the writer's thread: its code and words, kept
    // for the set's own thread.
    struct StoreRefusal {
        int code;
        QString why;
    };
    // The store whose writer the running thread is (none elsewhere).
    static inline thread_local const Store *writingFor = nullptr;

    int orderItems() const { return walk == Walk::OneRead ? 0 : int(q.order.size()); }
    int keyItems() const { return walk == Walk::OneRead ? 0 : int(q.key.size()); }
    // Whether a short read should let the file go: the writer is behind by
    // more than the queue holds (the read never waits for it holding the
    // file).
    bool behind() const { return pending && pending->rows >= BatchRows; }
    // The writer's failure, raised on the set's own thread: a full disk is
    // said as such, anything else with the engine's words.
    [[noreturn]] void writeFailed(int code, const QString &why) { storeFailed(code, why); }
    // Runs one job of the writer (a batch, a patch, the sort) on its own
    // thread: whatever it throws (the store refusing, memory refused, any
    // fault) stays here as the set's failure, said on the set's own thread.
    template <class F>
    bool safely(F f, int &code, QString &why, std::optional<Error> &error) noexcept
    {
        try {
            try {
                return f();
            } catch (const StoreRefusal &r) {
                code = r.code;
                why = r.why;
            } catch (const Error &e) {
                error = e;
            } catch (const std::bad_alloc &) {
                error = noMemory;
            } catch (const std::exception &e) {
                error = Error(
                    ErrNo::General, ProductName(),
                    QStringLiteral("Nie można przygotować wierszy raportu: %1").arg(QString::fromLocal8Bit(e.what())));
            } catch (...) {
                error = Error(ErrNo::General, ProductName(),
                              QStringLiteral("Nie można przygotować wierszy raportu: nieznany błąd."));
            }
        } catch (...) {
            // Saying what happened needed memory too.
            error = noMemory;
        }
        if (code == SQLITE_OK && !error)
            code = SQLITE_ERROR;
        return false;
    }
    bool sortPending() const { return handed && !whole; }
    // A statement on the store (the writer idle), its values bound by `bind`.
    template <class B>
    void onStore(const QString &sql, B bind)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
        if (rc == SQLITE_OK) {
            bind(st);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            storeFailed(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // `settle` false: a piece of the take whose batches the writer writes
    // while the caller's thread turns; a reader of the store waits for them
    // (RowSet::settle).
    template <class F>
    void guarded(F f, bool settle = true)
    {
        check();
        if (whole)
            return;
        try {
            f();
            // The rows taken are in the store before anything reads it.
            if (settle)
                drain();
        } catch (const Error &e) {
            failure = e;
            reading.reset();
            query.reset();
            quiet();
            throw;
        } catch (const std::bad_alloc &) {
            failure = noMemory;
            reading.reset();
            query.reset();
            quiet();
            throw *failure;
        } catch (const std::exception &e) {
            failure = Error(ErrNo::General, ProductName(), QString::fromLocal8Bit(e.what()));
            reading.reset();
            query.reset();
            quiet();
            throw *failure;
        }
    }

    // ---- the store's file, its failures and its blocks (rowsetstore.cpp) ----
    ~Store();
    [[noreturn]] void fail(const QString &why) const;
    void check() const;
    void exec(const char *text) const;
    qint64 rowsOfQuery() const;
    [[noreturn]] void storeFailed(int code, const QString &why) const;
    [[noreturn]] void folderRefused() const;
    void open();
    static WalkValue walkValue(const Cell &c, const std::string &bytes);
    std::pair<qint64, std::string> blockOf(int seq);
    std::string rowBytesAt(int seq);
    void rewriteInBlock(int seq, const std::string *row);

    // ---- the reads of the shared file (rowset.cpp) ----
    std::pair<qint64, qint64> fileState() const;
    QString readSql(const QString &condition, bool inOrder) const;
    std::vector<SetOrderItem> walkItems() const;
    void copyColumn(sqlite3_stmt *h, int c, bool stored = true);
    void copyRow(sqlite3_stmt *h, int extra = -1);
    void checkKey(sqlite3_stmt *h, int at, bool remember = true);
    [[noreturn]] void refuseChanging() const;
    void again();
    QString rangeSql(const WalkRange *range, bool inOrder);
    void read(int upTo, qint64 pieceMs = -1);
    bool beginRead();
    void endOpenRead();
    bool sortedInOneRead(qint64 ms = setstore::SortedReadMs);
    bool sortedFirst(qint64 ms);
    void take(int upTo);
    bool takeFor(int ms, bool oneRead = false);

    // ---- the writer thread and its queue of batches (rowsetwriter.cpp) ----
    bool writeBatch(const Batch &b, int &code, QString &why);
    void keepFailure(int code, const QString &why, std::optional<Error> &error);
    void writerLoop();
    void raiseWritten(std::unique_lock<std::mutex> &lock);
    void flush(bool wait = true);
    void emptyStore();
    bool emptyRows();
    void drain();
    void quiet();
    void stopWriter();
    void idle();
    void finish();
    bool waitSorted(int ms = -1);

    // ---- the sort of a set read in its key's order (rowsetsort.cpp) ----
    bool sortRows(int &code, QString &why);

    // ---- bringing the rows taken up to date from the file's log (rowsetpatch.cpp) ----
    void markLog();
    void keepLogMark();
    quint64 orderHash(sqlite3_stmt *h, int extra) const;
    void noteTaken(sqlite3_stmt *h, int extra);
    std::string rowBytes(sqlite3_stmt *h) const;
    void copyOrder(Change &c, sqlite3_stmt *h, int extra) const;
    bool applyChanges(const std::vector<Change> &changes);
    void queueChanges(std::vector<Change> changes);
    bool patchedFromLog(const ChangeStamp &stamp);
};

} // namespace lumo::report
