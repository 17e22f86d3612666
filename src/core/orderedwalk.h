#pragma once
// Ordered walks: reading a query's rows (or keys) in its order, a short read
// at a time, each going on after the last row taken. What a list's keys and a
// printout's set share:
// - the order's items read once (expression, direction, the collating
//   sequence the engine sorts it by, or none when that cannot be told);
// - the rows after a row, as conditions the engine serves from an index
//   (Null first ascending, last descending, as the engine sorts);
// - the choice of the walk: along the index that serves the order, along
//   the first source's rowid sorted privately, or sorted by the engine in
//   one read (a sort, whole or of the order's later items, the plan shows);
// - the private sort: the order's values held compactly in memory and
//   sorted by the same comparisons the engine would make (a list's keys,
//   SortedKeyWalk; a printout's rows, WalkRowOrder).
// lists/listmodel*.cpp and reportengine/rowset.cpp walk by it.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lumo {

class Database;

// One item of an order: its expression (without its direction), its
// direction, and the collating sequence the engine sorts it by: the one it
// names last ("x COLLATE PL"), a bare column's declared one, "BINARY" for a
// number (a rowid, a number written out, a CAST to a number). Anything else
// (a function, CAST(x AS TEXT), "+x": the engine may keep a column's
// collation through them) is empty: not known, and the rows are then never
// sorted outside the engine.
struct WalkItem {
    QString expr;
    bool desc = false;
    QString collation;
};

// The collating sequence of an order item as above; a bare column not named
// with its table is looked for in `table`. `db` holds the sources.
QString WalkCollation(Database &db, const QString &expr, const QString &table = QString());

// The items of a comma-separated SQL list ("a, f(b, c), 'x,y'"): split at
// the commas outside brackets and quotes, each trimmed.
QStringList SqlItems(const QString &text);

// The items of an ORDER BY list ("7 DESC, kadok.Nazkon COLLATE PL"), column
// numbers read as the select items they name (without their aliases), each
// with its collating sequence (WalkCollation).
std::vector<WalkItem> WalkItems(Database &db, const QString &orderBy, const QString &select,
                                const QString &table = QString());

// The items as ORDER BY writes them ("a, b DESC"); turned round ("a DESC, b").
QString WalkOrderText(const std::vector<WalkItem> &items);
QString WalkReversedText(const std::vector<WalkItem> &items);
// Whether every item's collating sequence is known.
bool WalkCollationsKnown(const std::vector<WalkItem> &items);

// ---- after a row ----
// The rows after a row (its values of the items in `last`), in the order
// their rows come, as ranges each served by one range of the order's index:
// range (i, …) holds the rows equal to the row in the items before item i
// ("IS NULL" for a Null) and after it in item i; the deepest item's first.
// After a value ascending come the larger ones; after a Null ascending every
// value ("IS NOT NULL"); after a value descending the smaller ones, then the
// Nulls (two ranges); after a Null descending nothing.
struct WalkRange {
    int item = 0; // the item the range comes after the row in
    int part = 0; // 0, or 1: a descending item's Nulls
    QString condition;
    QString plain; // the same with the range kept off the indexes ("+(x) > ?")
    QVariantList values;
};
std::vector<WalkRange> WalkRangesAfter(const std::vector<WalkItem> &items, const QVariantList &last);
// The same as one condition (the ranges joined by OR); empty when nothing
// comes after the row. Its values are appended to `values`.
QString WalkAfterCondition(const std::vector<WalkItem> &items, const QVariantList &last, QVariantList &values);

// ---- the plan ----
// What the engine's plan of a read does: sorts its rows for the whole
// order, so a short read would sort every row each time; sorts only the
// later items ("… FOR RIGHT PART OF ORDER BY": an index serves the first
// ones, and each read sorts only the rows equal in them, so it is walked in
// short reads like an index, without naming the index); uses any temporary
// b-tree (ORDER BY, GROUP BY, DISTINCT); the index it searches `source` (a
// table's name or alias) by.
struct WalkPlan {
    bool sorts = false;
    bool sortsPart = false;
    bool tempTree = false;
    QString index;
};
WalkPlan WalkPlanOf(Database &db, const QString &sql, const QVariantList &params = {},
                    const QString &source = QString());
// How many terms of its first table's search the plan serves from an index
// ("USING INDEX x (a=? AND b>?)": 2).
int WalkIndexedTerms(Database &db, const QString &sql);

// How a query's rows are walked: along the index that serves the order;
// along the key, sorted privately (the engine sorts the order, every item's
// collating sequence is known and the key can be read along without a
// sort: `byKey`, empty when it cannot); else sorted by the engine in one
// read.
// `inOrder` is the plan of the read in the order.
enum class WalkWay { Index, PrivateSort, Engine };
WalkWay ChooseWalk(Database &db, const WalkPlan &inOrder, const std::vector<WalkItem> &items, const QString &byKey,
                   const QVariantList &params = {});

// ---- the sources ----
// The first source of a FROM: its table, the name the statement knows it by
// (its alias, when it has one) and where its mention ends (where "INDEXED
// BY x" or "NOT INDEXED" goes). `end` -1 when the sources start with no
// table's name (a subquery).
struct FirstSource {
    QString table;
    QString name;
    int end = -1;
};
FirstSource FirstSourceOf(const QString &from);
// The sources with the first one read as `how` says ("NOT INDEXED",
// "INDEXED BY x"); empty when the first source is no table.
QString FirstSourceRead(const QString &from, const QString &how);

// ---- the private sort ----
// A query whose keys (its first source's rowid) are to be had in its order.
struct KeyWalk {
    QString from;  // the sources
    QString where; // the conditions, without WHERE; may be empty
    QVariantList params;
    QString key;                 // "name.rowid" of the first source
    std::vector<WalkItem> items; // the order, its last item the key
};
// The read of a stretch of keys along the key (bound after the walk's
// values: the last key read, the last of the stretch); empty when the key is
// not the first source's rowid or not the order's last item.
QString KeyWalkSql(const KeyWalk &walk, int chunk);
// The keys of a KeyWalk in its order, read along the key in short reads
// (each of at most `chunk` rows and `budgetMs` long, over a stretch of keys
// widened while reads stay quick; the file let go between two), the order's
// values beside each, and sorted here by the same comparisons the engine
// makes: Null before numbers, numbers (whole and real, by value) before
// texts, texts before blobs; texts by the item's collating sequence
// (BINARY, NOCASE, RTRIM or the program's PL), the key last. Each distinct
// value is held once (its bytes in one block, a row holds its number), and
// the rows are sorted by the ranks of their values: at 1,000,000 rows of one
// item some 12 bytes a row besides the distinct values.
// The reads use the shared file; the sort (sort()) touches nothing but this
// object's memory, so it may run on a thread of its own.
class SortedKeyWalk {
public:
    SortedKeyWalk();
    ~SortedKeyWalk();
    SortedKeyWalk(const SortedKeyWalk &) = delete;
    SortedKeyWalk &operator=(const SortedKeyWalk &) = delete;
    // False when the keys cannot be sorted here: the key is not the first
    // source's rowid or not the order's last item, or an item's collating
    // sequence is none of those above (or not known).
    bool prepare(const KeyWalk &walk, int chunk);
    // One short read of the file (the first one asks where the keys begin
    // and end), its statement reset at once; true once every key is read.
    // Throws Error.
    bool readSome(Database &db, int budgetMs);
    bool allRead() const { return m_allRead; }
    // The short reads made since prepare (or restart).
    int reads() const { return m_reads; }
    // The rows read so far.
    size_t rows() const { return m_keys.size(); }
    // Everything read so far let go: the next read starts at the first key.
    void restart();
    // Sorts the rows read; false when `abandoned` turned true meanwhile
    // (what was read is then of no use: restart). Uses no statement and
    // nothing shared.
    bool sort(const std::atomic<bool> *abandoned = nullptr);
    // The keys in the order (after sort), taken out.
    std::vector<qint64> takeKeys();

private:
    friend class WalkRowOrder;
    struct Item;
    KeyWalk m_walk;
    QString m_sql;
    int m_chunk = 0;
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<qint64> m_keys; // the rows' keys, as read
    std::vector<quint32> m_ids; // per row, per item: its value's number (after sort: its rank)
    qint64 m_after = 0, m_top = 0, m_span = 0;
    bool m_begun = false, m_allRead = false, m_sorted = false;
    int m_reads = 0;
};

// A value of an order's item as the engine gives it (an SQLITE_… type, and
// its number or its bytes, which are copied).
struct WalkValue {
    int type = 5; // SQLITE_NULL
    qint64 integer = 0;
    double real = 0;
    const char *bytes = nullptr;
    int length = 0;
};

// The order's values of many rows (rows numbered from 0 as they are
// appended), held compactly as SortedKeyWalk holds them (each distinct value
// once; an item of whole numbers only, a key's rowid, as the numbers), and
// sorted by the same comparisons the engine makes. Uses nothing shared: one
// thread at a time.
class WalkRowOrder {
public:
    WalkRowOrder();
    ~WalkRowOrder();
    WalkRowOrder(const WalkRowOrder &) = delete;
    WalkRowOrder &operator=(const WalkRowOrder &) = delete;
    // False when an item's collating sequence is none SortedKeyWalk knows.
    bool prepare(const std::vector<WalkItem> &items);
    size_t rows() const { return m_rows; }
    // A row's values, one per item: appended, put in place of row `row`'s;
    // row `row` taken out (the last row takes its number); every row let go.
    void append(const WalkValue *values);
    void assign(size_t row, const WalkValue *values);
    void takeOut(size_t row);
    void clear();
    // The rows' numbers in the order (rows level in every item by their
    // number); false when `abandoned` turned true meanwhile. Once sorted,
    // the rows are of no further use but to clear().
    bool sort(std::vector<quint32> &order, const std::atomic<bool> *abandoned = nullptr);

private:
    struct Column;
    std::vector<std::unique_ptr<Column>> m_columns;
    size_t m_rows = 0;
};

// Reads and sorts as SortedKeyWalk within the call, `between` run between
// two reads (the file let go). False (nothing in `keys`) when they cannot
// be sorted so. Throws Error for a read of the file that fails.
bool WalkSortedKeys(Database &db, const KeyWalk &walk, int chunk, int budgetMs, const std::function<void()> &between,
                    std::vector<qint64> &keys);

} // namespace lumo
