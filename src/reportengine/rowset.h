#pragma once
// The rows of one printout, taken from its query into a store of their own
// (a private temporary database on the local disk, keyed with a fresh
// random key, so memory stays bounded whatever the number of rows and no
// row reaches the disk in clear), and read back by the pages and exports.
// The store is written by a thread of the set's own, in blocks of rows,
// while the shared file is read.
//
// A query its record source keyed (engine/reports/setquery.h: the key that
// tells its rows apart, the order that holds it) is taken in short reads,
// each letting go of the shared file within a fraction of a second, so that
// another station's save waits only that long; each read goes on after the
// last row taken, by the values of that row, Null among them:
// - in the order, when the engine serves it from an index (page 1 comes from
//   the first read);
// - else in the key's own order, each row's order's values kept in memory
//   and sorted there once the last is read, as the engine sorts, the rows
//   then copied once into the store in their places (first tried in one
//   read the engine sorts, given up after a moment).
// A set is one state of the file: when another station (or this
// connection) committed between two reads, it is taken again from its first
// row, unless the commit changed only rows of the set's own table and the
// file's log of changed rows (core/changestamp.h) lets the rows taken be
// brought up to date under the next read's anchor (a row not reached yet
// needs nothing; one taken is read again by its key; the order's walk
// begins again for a row that would now stand behind its last row
// elsewhere than it was); when the commits do not stop, it is tried once more in one read that
// another station waits under a second for (a piece a turn of the caller's
// event loop when taken by takeStep, the file held between), and refused (the error's kind
// ErrorKind::Changed) when that read cannot take it whole: never printed
// short. A query without a key (a union
// of the sibling programs' invoices, a test's query) is taken in one read.
// A set is whole or it fails: once taking it failed (a full disk, a query
// failing at a row), every later use (count, page, export) raises that
// failure again. A set is shared: the preview, its print and its exports
// print the same set.
#include "engine/reports/setquery.h"
#include "reportengine/reportmodel.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace lumo {
class Statement;
}

namespace lumo::report {

// How long each read of the shared file may go on, for tests: at most
// `rows` rows a read (0: as many as a read's time allows; the one read
// sorted by the engine, tried first for a set sorted in its store, gives up
// at that many rows, as a slow one gives up after its time), and a routine
// run between two reads (given the number of reads made); the last read
// under another station's commits takes at most `lastRows` (-1: as `rows`,
// 0: as its time allows).
struct RowSetReads {
    int rows = 0;
    std::function<void(int)> between;
    int lastRows = -1;
    // Run on the store's own thread as it begins to sort a set read in its
    // key's order (the set's own thread turns meanwhile).
    std::function<void()> sorting = {};
    // Run on the store's own thread as it begins to bring the rows taken
    // up to date from another station's commit (the shared file not held
    // for it).
    std::function<void()> patching = {};
    // Whether a set to be sorted in its store is first tried in the one
    // read sorted by the engine: for as long as that read's time allows
    // (the program), never (the key's walk at once), or until it is whole
    // (tests that must know which way the set goes, whatever the machine's
    // speed).
    enum class SortedRead { Timed, Never, Whole };
    SortedRead sortedRead = SortedRead::Timed;
    // A piece of the take (takeStep) reads at most `pieceRows` rows of a
    // read before its caller turns (0: as long as a short read lasts), and
    // the last read, with `lastWhole`, goes on until the set is whole
    // however long it lasts (tests that must know how the last read ends,
    // whatever the machine's speed).
    int pieceRows = 0;
    bool lastWhole = false;
};

class RowSet {
public:
    ~RowSet();
    RowSet(const RowSet &) = delete;
    RowSet &operator=(const RowSet &) = delete;
    // Takes the columns `names` (matched without regard to case; a missing
    // one throws lumo::Error naming it and the report) of every row of the
    // query, in short reads (see above). A failing query throws lumo::Error.
    // With `first` >= 0 only that many rows are taken now (a preview shows
    // its first page before the set is whole; 0: nothing is read now, the
    // window comes first); the rest is taken as soon as anything reads
    // past them or asks for the count, or a piece at a time by takeFor
    // (which leaves the sort of a set read in its key's order to the
    // store's own thread).
    // `reads` holds the reads to fewer rows (tests).
    static std::shared_ptr<RowSet> take(Database &db, const SetQuery &query, const QStringList &names,
                                        const QString &report = QString(), int first = -1,
                                        const RowSetReads &reads = RowSetReads());
    // A query without a key: in one read, held until the last row is taken.
    static std::shared_ptr<RowSet> take(Database &db, const QString &sql, const QVariantList &params,
                                        const QStringList &names, const QString &report = QString(), int first = -1);
    // The number of rows (the set is taken whole first). Throws the set's
    // failure.
    int count() const;
    // Whether the set is whole; whether taking it failed (then every use
    // below throws that failure; check() throws it); the rows held so far;
    // takes rows until `upTo` are held (or the set is whole).
    bool taken() const;
    bool failed() const;
    void check() const;
    int takenCount() const;
    void takeRows(int upTo) const;
    // Takes on for about `ms` milliseconds (at least one read, or a wait
    // of that long for the store's sort); true when the set is whole.
    bool takeFor(int ms) const;
    // One piece of the take: one read of the shared file, or, once the last
    // row is read, a wait of at most `waitMs` for the store's sort (the
    // preview's event loop turns between two); true when the set is whole.
    // A read allowed longer than the piece (max(waitMs, a short read's
    // time): after another station's commits, and the last try) stays open
    // and goes on in the next piece, the file held as by one read.
    // Given `held`, the piece does not wait for another station: when
    // another station holds the shared file (or the store's writer is too
    // far behind to take another read's rows), nothing is read, *held is
    // set and the caller turns and tries again (nothing fails; a piece
    // without `held` waits as any read does, within its budget).
    bool takeStep(int waitMs, bool *held = nullptr) const;
    // The store is this thread's again: every row taken is written (a piece
    // of the take leaves its last batches to the store's writer while the
    // caller turns). A reader of the store calls it before each use of its
    // statement; settleQuietly raises nothing (a reader letting go).
    void settle() const;
    void settleQuietly() const noexcept;
    // Whether the rows taken stand in their places as they come (else, read
    // in the key's order, none has its place before the set is whole).
    bool placesAsTaken() const;
    // Whether the query gives no row: the rows held tell, else one look at
    // the file for any row (none of the set's rows taken).
    bool empty() const;
    // How often the set was begun again because the file changed: rows read
    // from it before hold another state than the set now.
    int generation() const;
    // How often the set was begun again from its first row, and how many
    // rows taken were brought up to date from the file's log of changed rows
    // instead (replaced, added or left out; each such commit counts in
    // generation() too).
    int retaken() const;
    int patchedRows() const;
    // Whether a read of the shared file stays open (a set taken in one read,
    // not yet whole).
    bool holdsFile() const;
    // Whether a read of the shared file is left open between two pieces
    // of the take (takeStep): a read longer than a piece goes on in the
    // next, the file held meanwhile. letGo ends it where it stands (the
    // next read goes on after its last row; throws the set's failure).
    bool readOpen() const;
    void letGo() const;
    // How the set is read: "jeden odczyt" (one read), "porządek" (short
    // reads in the order), "klucz" (short reads in the key's order, sorted
    // in the store); for tests and benchmarks.
    QString walk() const;
    const QStringList &names() const;
    // The column of a name (case-insensitive); -1 when not taken.
    int column(const QString &name) const;
    // Whether the set was taken from this query with these values.
    bool takenFrom(const QString &sql, const QVariantList &params) const;
    // A reader of the named columns (all taken) from row `from` on: the
    // row is found by its place in the set, so a row far down costs what
    // the first does.
    std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) const;

private:
    RowSet();
    struct Store;
    std::unique_ptr<Store> d;
};

// The refusal of a set that another station's saves kept beginning again
// on a file whose structure keeps no change stamps for the set's tables
// (older than the program's): any save anywhere in the file begins it
// again there, and the text names the remedy, the database tool's
// structure update, after which only saves of the set's own rows do.
QString ChangingOlderStructureText();

// For benchmarks: a routine run between two reads of the shared file of
// every set (given the number of reads made), the file let go; it changes
// nothing the sets do. Returns the previous one.
using RowSetWatch = std::function<void(int)>;
RowSetWatch setRowSetWatch(RowSetWatch w);

namespace detail {
// A stored value as a report holds it for a field of that kind: amounts as
// Currency (stored in ten-thousandths), dates as QDate, yes/no as bool.
QVariant CellOf(const QVariant &v, FieldKind kind, const QString &name);
// The place of a name in a list, without regard to case; -1 when missing.
int IndexOf(const QStringList &names, const QString &name);
// The query's columns of the names (case-insensitive); a missing one throws.
std::vector<int> QueryColumns(Statement &st, const QStringList &names, const QString &report);
} // namespace detail

} // namespace lumo::report
