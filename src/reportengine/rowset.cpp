#include "reportengine/rowset.h"

#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/orderedwalk.h"
#include "core/recordset.h"
#include "core/sqlfunctions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlcipher/sqlite3.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace lumo::report {

namespace detail {

QVariant CellOf(const QVariant &v, FieldKind kind, const QString &name)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (kind) {
    case FieldKind::Amount:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v;
        return QVariant::fromValue(Currency::fromRaw(StoredInteger(v, name)));
    case FieldKind::Date:
        if (v.metaType().id() == QMetaType::QDate)
            return v;
        if (v.metaType().id() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        return QVariant(QDate::fromString(v.toString().left(10), Qt::ISODate));
    case FieldKind::Integer: return QVariant(StoredInteger(v, name));
    case FieldKind::YesNo:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            return QVariant(!(s.isEmpty() || s == QLatin1String("0")
                              || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
        }
        return QVariant(v.toBool());
    case FieldKind::Text: return QVariant(v.toString());
    case FieldKind::Number: break;
    }
    return v;
}

int IndexOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::vector<int> QueryColumns(Statement &st, const QStringList &names, const QString &report)
{
    QStringList have;
    for (int i = 0; i < st.columnCount(); ++i)
        have << st.columnName(i);
    std::vector<int> out;
    for (const QString &n : names) {
        const int c = IndexOf(have, n);
        if (c < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(report, n));
        out.push_back(c);
    }
    return out;
}

} // namespace detail

using detail::IndexOf;

namespace {

// A stored value as the engine gives it: its type, and its number or its
// bytes.
struct Raw {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double f = 0;
    const char *p = nullptr;
    int bytes = 0;
};

Raw rawAt(sqlite3_stmt *st, int i)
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

// The value of a set's column as CellOf makes it, made straight from the
// stored value for the usual stored forms (an amount or a whole number as
// an integer, a date as "yyyy-MM-dd..." text, a text as text).
QVariant cellOf(const Raw &r, FieldKind kind, const QString &name)
{
    const char *p = r.p;
    const int bytes = r.bytes;
    switch (r.type) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        if (kind == FieldKind::Amount)
            return QVariant::fromValue(Currency::fromRaw(r.i));
        if (kind == FieldKind::Integer)
            return QVariant(qint64(r.i));
        return detail::CellOf(QVariant(qint64(r.i)), kind, name);
    case SQLITE_FLOAT: return detail::CellOf(QVariant(r.f), kind, name);
    case SQLITE_TEXT: {
        if (kind == FieldKind::Text)
            return QVariant(QString::fromUtf8(p, bytes));
        if (kind == FieldKind::Date && bytes >= 10) {
            const auto digit = [p](int at) { return p[at] >= '0' && p[at] <= '9'; };
            if (digit(0) && digit(1) && digit(2) && digit(3) && p[4] == '-' && digit(5) && digit(6) && p[7] == '-'
                && digit(8) && digit(9)) {
                const auto number = [p](int at, int len) {
                    int n = 0;
                    for (int k = 0; k < len; ++k)
                        n = n * 10 + (p[at + k] - '0');
                    return n;
                };
                return QVariant(QDate(number(0, 4), number(5, 2), number(8, 2)));
            }
        }
        return detail::CellOf(QVariant(QString::fromUtf8(p, bytes)), kind, name);
    }
    default: break;
    }
    return detail::CellOf(QVariant(QByteArray(p, bytes)), kind, name);
}

// A block of a set's rows as the store keeps them (one row of its table
// holds many of the set's rows, so the store's engine does a row's work once
// per block): each value a byte of its type, then a whole number or a real
// (8 bytes), or a text's or blob's length (4 bytes) and bytes; a Null only
// its type.
void appendValue(std::string &out, int type, qint64 i, double f, const char *p, quint32 bytes)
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
Raw valueAt(const std::string &block, size_t &at)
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
void skipValue(std::string_view block, size_t &at)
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

// The rows of a set from a row on, converted as they are read; the rows let
// go are dropped. Its statement is on the set's own store, never on the
// shared file. The set is kept in blocks (`blockColumns`: for each of the
// set's columns, the reader's column it gives or -1), read a block at a
// time: the statement gives the block holding a row and those after it.
class SetReader final : public RowReader {
public:
    SetReader(const RowSet &set, sqlite3 *store, const QString &sql, const Report &r, const QStringList &names,
              int from)
        : m_set(set), m_names(names), m_base(from)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(store, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            Raise(ErrNo::General,
                  QStringLiteral("Wiersze raportu %1: %2").arg(r.name, QString::fromUtf8(sqlite3_errmsg(store))));
        sqlite3_bind_int64(m_st, 1, from);
        for (const QString &n : names) {
            const int fi = r.fieldIndex(n);
            m_kinds.push_back(fi >= 0 ? r.fields[size_t(fi)].kind : FieldKind::Text);
        }
    }
    // `at` is, for each reader's column, the set's.
    void readBlocks(int setColumns, const std::vector<int> &at)
    {
        m_blockColumns.assign(size_t(setColumns), -1);
        for (int i = 0; i < int(at.size()); ++i) {
            int &c = m_blockColumns[size_t(at[size_t(i)])];
            if (c < 0)
                c = i;
            else
                m_twice.emplace_back(c, i);
        }
    }
    ~SetReader() override
    {
        m_set.settleQuietly();
        sqlite3_finalize(m_st);
    }
    bool has(int row) override { return hasInBlocks(row); }
    bool hasInBlocks(int row)
    {
        while (!m_done && row >= m_base + int(m_rows.size())) {
            if (m_left == 0) {
                if (!stepped(row)) {
                    m_done = true;
                    break;
                }
                // The block is the reader's own: the store may be written
                // before it is read to its end.
                m_blockRow = sqlite3_column_int64(m_st, 0);
                const auto *p = static_cast<const char *>(sqlite3_column_blob(m_st, 1));
                m_block.assign(p ? p : "", size_t(sqlite3_column_bytes(m_st, 1)));
                quint32 rows = 0;
                if (m_block.size() >= sizeof rows)
                    std::memcpy(&rows, m_block.data(), sizeof rows);
                m_left = rows;
                m_at = sizeof rows;
                continue;
            }
            // The rows of the block before the one wanted are passed over.
            const bool wanted = m_blockRow >= m_base + qint64(m_rows.size());
            std::vector<QVariant> cells;
            if (wanted) {
                if (!m_spare.empty()) {
                    cells = std::move(m_spare.back());
                    m_spare.pop_back();
                }
                cells.assign(m_kinds.size(), QVariant());
            }
            for (const int c : m_blockColumns) {
                const Raw v = valueAt(m_block, m_at);
                if (wanted && c >= 0)
                    cells[size_t(c)] = cellOf(v, m_kinds[size_t(c)], m_names[c]);
            }
            if (wanted)
                for (const auto &[from, to] : m_twice)
                    cells[size_t(to)] = cells[size_t(from)];
            ++m_blockRow;
            --m_left;
            if (wanted)
                m_rows.push_back(std::move(cells));
        }
        return row >= 0 && row < m_base + int(m_rows.size());
    }
    const QVariant &at(int row, int column) const override
    {
        if (row < m_base)
            Raise(ErrNo::General, QStringLiteral("Wiersz %1 raportu nie jest już czytany.").arg(row + 1));
        return m_rows[size_t(row - m_base)][size_t(column)];
    }
    void keepFrom(int row) override
    {
        while (m_base < row && !m_rows.empty()) {
            if (m_spare.size() < kSpare)
                m_spare.push_back(std::move(m_rows.front()));
            m_rows.pop_front();
            ++m_base;
        }
        // Rows not read yet are passed over by their place in the set.
        if (m_base < row && !m_done) {
            m_base = row;
            m_set.settle();
            sqlite3_reset(m_st);
            sqlite3_bind_int64(m_st, 1, row);
            m_left = 0;
        }
    }
    int first() const override { return m_base; }
    int column(const QString &name) const override { return IndexOf(m_names, name); }

private:
    // Steps to the next row of the set; at the end of the rows held while
    // the set is still being taken, takes on (a page's worth past `row`)
    // and reads on from there.
    bool stepped(int row)
    {
        for (;;) {
            // The store is this thread's: the rows taken meanwhile are written.
            m_set.settle();
            const int rc = sqlite3_step(m_st);
            if (rc == SQLITE_ROW)
                return true;
            sqlite3_reset(m_st);
            // Only the end of the rows held ends them: a read that fails
            // (the store's disk, its memory) fails the page.
            if (rc != SQLITE_DONE)
                Raise(ErrNo::General, QStringLiteral("Nie można odczytać wierszy raportu: %1")
                                          .arg(QString::fromUtf8(sqlite3_errstr(rc))));
            m_set.check();
            const int next = m_base + int(m_rows.size());
            if (m_set.takenCount() <= next && !m_set.taken())
                m_set.takeRows(std::max(row, next) + kTakeAhead);
            if (m_set.takenCount() <= next)
                return false;
            sqlite3_bind_int64(m_st, 1, next);
        }
    }
    static constexpr int kTakeAhead = 100;
    const RowSet &m_set;
    sqlite3_stmt *m_st = nullptr;
    QStringList m_names;
    std::vector<int> m_blockColumns;
    std::vector<std::pair<int, int>> m_twice; // a column named twice: copied from the first
    std::string m_block;                      // the block being read: m_left rows from m_at on
    size_t m_at = 0;
    quint32 m_left = 0;
    qint64 m_blockRow = 0; // the place of the block's row at m_at
    std::vector<FieldKind> m_kinds;
    std::deque<std::vector<QVariant>> m_rows;
    static constexpr size_t kSpare = 16;
    std::vector<std::vector<QVariant>> m_spare;
    int m_base = 0;
    bool m_done = false;
};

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

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

} // namespace

RowSetWatch &watch()
{
    static RowSetWatch w;
    return w;
}

RowSetWatch setRowSetWatch(RowSetWatch w)
{
    std::swap(watch(), w);
    return w;
}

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
    struct Batch {
        int first = 0; // the seq of its first row
        int rows = 0;
        std::vector<Cell> cells; // row by row: its columns (in the key's walk, then its order's values)
        std::string bytes;
        void clear()
        {
            rows = 0;
            cells.clear();
            bytes.clear();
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
    // A set read in its key's order: the order's values of each row taken
    // (by seq), kept in memory and sorted here as the engine would sort
    // them; used by the writer while it writes, by the set's own thread
    // (bringing rows up to date) only once the writer is idle. The sort's
    // result: the rows copied, once, into `zbior.p` in their places.
    WalkRowOrder order;
    std::vector<WalkValue> orderValues; // the writer's: one row's
    std::atomic<bool> abandoned{false}; // the set goes: a sort going on stops

    ~Store()
    {
        {
            // A sort still going on is cut short: the set goes.
            std::lock_guard<std::mutex> lock(mx);
            abandoned = true;
            if (sorting)
                sqlite3_interrupt(db);
        }
        stopWriter();
        query.reset();
        sqlite3_finalize(insert);
        if (db)
            sqlite3_close_v2(db);
    }
    int orderItems() const { return walk == Walk::OneRead ? 0 : int(q.order.size()); }
    int keyItems() const { return walk == Walk::OneRead ? 0 : int(q.key.size()); }
    [[noreturn]] void fail(const QString &why) const
    {
        Raise(ErrNo::General, QStringLiteral("Nie można przygotować wierszy raportu: %1").arg(why));
    }
    void check() const
    {
        if (failure)
            throw *failure;
    }
    void exec(const char *text) const
    {
        char *err = nullptr;
        if (sqlite3_exec(db, text, nullptr, nullptr, &err) != SQLITE_OK) {
            const int code = sqlite3_errcode(db);
            const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            storeFailed(code, why);
        }
    }
    // How many rows the set has (read once more, on a failure only).
    qint64 rowsOfQuery() const
    {
        try {
            Statement all(*shared,
                          walk == Walk::OneRead
                              ? QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')')
                              : QStringLiteral("SELECT count(*) FROM ") + q.from
                                    + (q.where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where));
            all.bindAll(params);
            if (all.step())
                return all.value(0).toLongLong();
        } catch (const Error &) {
        }
        return 0;
    }
    // A failure of the store: a full disk is said as such (which folder,
    // how much the set needs there), anything else with the engine's words.
    [[noreturn]] void storeFailed(int code, const QString &why) const
    {
        if (code != SQLITE_FULL)
            fail(why);
        // What the rows copied so far took, each in the store's table (its
        // values, a record's header and cell, its place),
        // for every row of the set, on pages filled as a b-tree fills them.
        const qint64 rows = std::max<qint64>(rowsOfQuery(), held + 1);
        const int cols = int(columns.size());
        const qint64 perRow = (seenRows > 0 ? seenBytes / seenRows : 0) + cols + 16;
        // (A set sorted here is copied twice, each copy taking the room of
        // what it has copied: it needs about the same.)
        const qint64 need = rows * perRow * 5 / 4;
        Raise(ErrorKind::NoRoom, ErrNo::PathFileAccess,
              QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” zabrakło miejsca na jego "
                             "wiersze: potrzebują tam około %2 MB wolnego miejsca. Zwolnij miejsce w tym folderze "
                             "albo wskaż inny folder tymczasowy (zmienna środowiskowa TMPDIR) i spróbuj ponownie.")
                  .arg(QDir::toNativeSeparators(folder), megabytes(need)));
    }
    // A temporary folder the store's file cannot be made in: said in Polish,
    // with the folder.
    [[noreturn]] void folderRefused() const
    {
        const QFileInfo f(folder);
        const QString why = !f.exists()  ? QStringLiteral("ten folder nie istnieje")
                            : !f.isDir() ? QStringLiteral("to nie jest folder")
                                         : QStringLiteral("nie można w nim zapisywać (brak prawa zapisu albo dysk "
                                                          "tylko do odczytu)");
        Raise(ErrorKind::NoRoom, ErrNo::PathFileAccess,
              QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” nie można zapisać jego "
                             "wierszy: %2. Wskaż inny folder tymczasowy (zmienna środowiskowa TMPDIR) i spróbuj "
                             "ponownie.")
                  .arg(QDir::toNativeSeparators(folder), why));
    }
    // Opens the store in the temporary folder.
    void open()
    {
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            fail(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        // Whatever the engine keeps aside (sorting, a statement's journal)
        // stays in memory: only the keyed file goes to the disk.
        exec("PRAGMA temp_store = MEMORY");
        // The program's collating sequences (PL), for a set sorted here.
        RegisterSqlFunctions(db);
        folder = QDir::tempPath();
        QByteArray random(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), 8);
        const QByteArray key = "x'" + random.toHex() + "'";
        const QString file =
            QDir(folder).filePath(QStringLiteral("lumo-zbior-%1.db").arg(QString::fromLatin1(random.left(8).toHex())));
        sqlite3_stmt *attach = nullptr;
        int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS zbior KEY ?2", -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray name = QFile::encodeName(file);
            sqlite3_bind_text(attach, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(attach);
        }
        sqlite3_finalize(attach);
        if (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM
            || sqlite3_errcode(db) == SQLITE_CANTOPEN)
            folderRefused();
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        // Nobody else's, and it goes with the set: one thread (no mutex),
        // no journal, no waiting for the disk, a small cache (the rest goes
        // to the file as the rows come, so the set's last read does not
        // write a large cache at once while a window waits for it). Large
        // pages: the store is written and read in blocks as they lie, and
        // the cipher's work is mostly per page.
        try {
            char *err = nullptr;
            if (sqlite3_exec(db,
                             "PRAGMA zbior.cipher_page_size = 65536; PRAGMA zbior.journal_mode = OFF; "
                             "PRAGMA zbior.synchronous = OFF; PRAGMA zbior.cache_size = -4096; "
                             "CREATE TABLE zbior.probe (x); "
                             "DROP TABLE zbior.probe",
                             nullptr, nullptr, &err)
                != SQLITE_OK) {
                const int code = sqlite3_errcode(db);
                const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
                sqlite3_free(err);
                if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM)
                    folderRefused();
                storeFailed(code, why);
            }
            // A block's first row's place, the block.
            exec("CREATE TABLE zbior.w (seq INTEGER PRIMARY KEY, b)");
            if (sqlite3_prepare_v2(db, "INSERT INTO zbior.w VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(db)));
        } catch (...) {
            // The set's file removed, the error passed on.
            QFile::remove(file);
            throw;
        }
        // Unlinked now: no file of a set outlives it, even a program that
        // ends abruptly.
        QFile::remove(file);
        exec("BEGIN");
    }
    // The shared file's state: its data version (another station's commit)
    // and this connection's own changes.
    std::pair<qint64, qint64> fileState() const
    {
        Statement v(*shared, QStringLiteral("PRAGMA data_version"));
        const qint64 version = v.step() ? v.value(0).toLongLong() : -1;
        return {version, sqlite3_total_changes(shared->handle())};
    }
    // The read of the walk: the query with the order's values and the key
    // as extra columns after its own (o…, then k…), the condition added to
    // its own. Read in the order (a walk in the order, or the one sorted
    // read of a key's walk) or in the key's.
    QString readSql(const QString &condition, bool inOrder) const
    {
        QString text = QStringLiteral("SELECT ") + q.select;
        for (int i = 0; i < int(q.order.size()); ++i)
            text += QStringLiteral(", %1 AS zbior_o%2").arg(q.order[size_t(i)].expr).arg(i);
        for (int i = 0; i < q.key.size(); ++i)
            text += QStringLiteral(", %1 AS zbior_k%2").arg(q.key[i]).arg(i);
        text += QStringLiteral(" FROM ") + (inOrder ? q.from : q.fromByKey);
        QString where = q.where.trimmed();
        if (!condition.isEmpty())
            where = where.isEmpty() ? condition : QStringLiteral("(") + where + QStringLiteral(") AND ") + condition;
        if (!where.isEmpty())
            text += QStringLiteral(" WHERE ") + where;
        text += QStringLiteral(" ORDER BY ");
        if (inOrder)
            return text + q.orderText();
        return text + q.key.join(QStringLiteral(", "));
    }
    // The items a walk goes on after: the order's, or the key's (ascending).
    std::vector<SetOrderItem> walkItems() const
    {
        if (walk == Walk::Order)
            return q.order;
        std::vector<SetOrderItem> items;
        for (const QString &k : q.key)
            items.push_back({k, false, QStringLiteral("BINARY")});
        return items;
    }
    // Copies column c of the query into the batch being filled.
    void copyColumn(sqlite3_stmt *h, int c)
    {
        const Raw r = rawAt(h, c);
        Cell cell;
        cell.type = r.type;
        cell.i = r.i;
        cell.f = r.f;
        if (r.p) {
            seenBytes += r.bytes;
            cell.at = quint32(pending->bytes.size());
            cell.bytes = quint32(r.bytes);
            if (r.bytes > 0)
                pending->bytes.append(r.p, size_t(r.bytes));
        }
        pending->cells.push_back(cell);
    }
    // Copies the row the query stands on; `extra` is the first of its extra
    // columns (the order's values, then the key), -1 for a set read in one
    // read. The row goes to the store with its batch.
    void copyRow(sqlite3_stmt *h, int extra = -1)
    {
        const int n = int(columns.size());
        seenBytes += 4 * n; // a number's few bytes
        ++seenRows;
        if (!pending) {
            std::lock_guard<std::mutex> lock(mx);
            if (!spare.empty()) {
                pending = std::move(spare.front());
                spare.pop_front();
                pending->clear();
            } else {
                pending = std::make_unique<Batch>();
                pending->cells.reserve(size_t(BatchRows) * (size_t(n) + size_t(orderItems())));
            }
        }
        if (pending->rows == 0)
            pending->first = held;
        for (int i = 0; i < n; ++i)
            copyColumn(h, columns[size_t(i)]);
        if (extra >= 0) {
            const int orders = int(q.order.size());
            checkKey(h, extra + orders);
            if (walk == Walk::Key && !placed)
                for (int i = 0; i < orders; ++i)
                    copyColumn(h, extra + i);
        }
        ++pending->rows;
        ++held;
        if (walk != Walk::Key || placed)
            count = held;
        if (pending->rows >= BatchRows)
            flush(!shortRead);
    }
    // Whether a short read should let the file go: the writer is behind by
    // more than the queue holds (the read never waits for it holding the
    // file).
    bool behind() const { return pending && pending->rows >= BatchRows; }
    // A key met twice is no key (the source's fault): the reads going on
    // after a row by its key would pass over a row with the same, so the set
    // fails rather than guess. Every read comes in an order that ends in
    // the key (or in the key's own order), so rows with the same key (Null
    // equal to Null, as the reads' arms take it) come one after the other:
    // each row's key is compared with the row's before; and where a read
    // stops, with the row after it (`remember` false: that row is read again
    // by the next read).
    void checkKey(sqlite3_stmt *h, int at, bool remember = true)
    {
        const int n = keyItems();
        if (lastKey.size() < size_t(n))
            lastKey.resize(size_t(n));
        bool same = hasLastKey;
        for (int i = 0; i < n; ++i) {
            KeyValue &k = lastKey[size_t(i)];
            const Raw r = rawAt(h, at + i);
            const std::string_view v(r.p ? r.p : "", size_t(r.bytes));
            same = same && k.type == r.type && k.i == r.i && k.f == r.f && k.bytes == v;
            if (remember) {
                k.type = r.type;
                k.i = r.i;
                k.f = r.f;
                k.bytes.assign(v);
            }
        }
        hasLastKey = hasLastKey || remember;
        if (same)
            Raise(ErrNo::General,
                  QStringLiteral("Nie można przygotować wydruku %1: dwa jego wiersze mają ten sam klucz (%2), więc "
                                 "nie wiadomo, czy któregoś nie brakuje.")
                      .arg(report, q.key.join(QStringLiteral(", "))));
    }
    // The writer's failure, raised on the set's own thread: a full disk is
    // said as such, anything else with the engine's words.
    [[noreturn]] void writeFailed(int code, const QString &why) { storeFailed(code, why); }
    // Inserts a batch's rows (on the writer's thread); false when the store
    // refused one (its code and words kept for the set's thread).
    bool writeBatch(const Batch &b, int &code, QString &why)
    {
        const auto inserted = [&] {
            const int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc == SQLITE_DONE)
                return true;
            code = rc & 0xff;
            why = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        };
        // The batch is one block; in the key's walk each row's order's values
        // (after its columns) go to the order kept in memory instead.
        const int n = int(names.size());
        const int m = b.rows > 0 ? int(b.cells.size()) / b.rows : 0;
        const quint32 rows = quint32(b.rows);
        block.assign(reinterpret_cast<const char *>(&rows), sizeof rows);
        const Cell *cell = b.cells.data();
        for (int r = 0; r < b.rows; ++r) {
            for (int i = 0; i < n; ++i, ++cell)
                appendValue(block, cell->type, cell->i, cell->f, b.bytes.data() + cell->at, cell->bytes);
            if (m > n) {
                orderValues.resize(size_t(m - n));
                for (int i = 0; i < m - n; ++i, ++cell)
                    orderValues[size_t(i)] = walkValue(*cell, b.bytes);
                order.append(orderValues.data());
            }
        }
        sqlite3_bind_int64(insert, 1, b.first);
        sqlite3_bind_blob(insert, 2, block.data(), int(block.size()), SQLITE_STATIC);
        return inserted();
    }
    void writerLoop()
    {
        std::unique_lock<std::mutex> lock(mx);
        for (;;) {
            cv.wait(lock, [this] { return stopping || !queued.empty() || sortAsked; });
            if (queued.empty() && stopping)
                return;
            if (queued.empty()) {
                // Every batch is written: the rows take their places.
                sortAsked = false;
                sorting = true;
                const bool write = writeCode == SQLITE_OK;
                lock.unlock();
                int code = SQLITE_OK;
                QString why;
                if (write)
                    sortRows(code, why);
                lock.lock();
                sorting = false;
                sorted = true;
                if (code != SQLITE_OK) {
                    writeCode = code;
                    writeWhy = why;
                }
                cv.notify_all();
                continue;
            }
            std::unique_ptr<Batch> b = std::move(queued.front());
            queued.pop_front();
            // After a failure the rest is dropped: the set fails.
            const bool write = writeCode == SQLITE_OK;
            writing = true;
            lock.unlock();
            int code = SQLITE_OK;
            QString why;
            const bool ok = !write || writeBatch(*b, code, why);
            lock.lock();
            writing = false;
            if (!ok) {
                writeCode = code;
                writeWhy = why;
            }
            // Written batches are filled again (their room kept): no more
            // of them than the queue holds, and the two being filled.
            if (spare.size() < QueuedBatches + 2)
                spare.push_back(std::move(b));
            cv.notify_all();
        }
    }
    // The writer's failure, if any, raised here.
    void raiseWritten(std::unique_lock<std::mutex> &lock)
    {
        if (writeCode == SQLITE_OK)
            return;
        const int code = writeCode;
        const QString why = writeWhy;
        lock.unlock();
        writeFailed(code, why);
    }
    // The batch being filled goes to the writer (`wait`: waiting while the
    // queue is full; else, when it is full, the batch stays the one being
    // filled).
    void flush(bool wait = true)
    {
        if (!pending || pending->rows == 0)
            return;
        std::unique_lock<std::mutex> lock(mx);
        const size_t bound = longRead ? LongReadBatches : QueuedBatches;
        if (wait)
            cv.wait(lock, [&] { return queued.size() < bound || writeCode != SQLITE_OK; });
        raiseWritten(lock);
        if (queued.size() >= bound)
            return;
        queued.push_back(std::move(pending));
        if (!writer.joinable())
            writer = std::thread([this] { writerLoop(); });
        cv.notify_all();
    }
    // Every row copied is in the store and the writer is idle: the store's
    // connection is this thread's again. Raises the writer's failure.
    void drain()
    {
        flush();
        std::unique_lock<std::mutex> lock(mx);
        cv.wait(lock, [this] { return queued.empty() && !writing; });
        raiseWritten(lock);
    }
    // After a failure: whatever waits for the writer is dropped, and the
    // writer is let finish its batch.
    void quiet()
    {
        pending.reset();
        std::unique_lock<std::mutex> lock(mx);
        queued.clear();
        cv.wait(lock, [this] { return !writing; });
    }
    void stopWriter()
    {
        {
            std::lock_guard<std::mutex> lock(mx);
            stopping = true;
            queued.clear();
        }
        cv.notify_all();
        if (writer.joinable())
            writer.join();
    }
    // Sorts the rows read in their key's order into the set's order (on the
    // writer's thread, which owns the store until it is done): the order's
    // values kept in memory are sorted as the engine would sort them, then
    // the rows are copied, once, into `zbior.p` in their places (blocks as
    // in `zbior.w`, each keyed by its first row's place), so its readers
    // walk it as it lies. The copy goes by way of buckets of places (each
    // row of `zbior.w`, read as it lies, dealt into the bucket of its place,
    // `zbior.d`; then each bucket, a few MB, put in order in memory): no
    // row is looked up alone and the memory stays bounded whatever the
    // number of rows. What is copied goes at once (a block as soon as its
    // rows are dealt, a bucket as soon as it is read), so the copies take
    // its room and the store's file does not grow much. The shared file is
    // not read. False with the engine's code and words on a failure.
    bool sortRows(int &code, QString &why)
    {
        if (limits.sorting)
            limits.sorting();
        const auto failed = [&] {
            code = sqlite3_errcode(db) & 0xff;
            why = QString::fromUtf8(sqlite3_errmsg(db));
            if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) {
                code = SQLITE_INTERRUPT;
                why = QStringLiteral("interrupted");
            }
            return false;
        };
        // The rows' places and the rows written disagree (never so but by a
        // fault here): the set fails rather than print rows out of place.
        const auto broken = [&] {
            code = SQLITE_CORRUPT;
            why = QStringLiteral("wiersze zbioru nie zgadzają się z jego porządkiem");
            return false;
        };
        std::vector<quint32> placeOf;
        {
            std::vector<quint32> sorted;
            if (!order.sort(sorted, &abandoned))
                return failed();
            order.clear();
            placeOf.resize(sorted.size());
            for (size_t p = 0; p < sorted.size(); ++p)
                placeOf[sorted[p]] = quint32(p);
        }
        const qint64 rows = qint64(placeOf.size());
        // Buckets of about BucketBytes of rows each (as many places each as
        // that holds of rows of the set's size so far).
        const qint64 perRow = std::max<qint64>(1, seenRows > 0 ? seenBytes / seenRows : 1) + 8;
        const qint64 perBucket = std::max<qint64>(BatchRows, BucketBytes / perRow);
        const qint64 buckets = std::max<qint64>(1, (rows + perBucket - 1) / perBucket);
        // What waits to be dealt stays within DealtAtMost whatever the set.
        const size_t dealtBytes =
            std::max<size_t>(4096, std::min<size_t>(DealtBytes, DealtAtMost / static_cast<size_t>(buckets)));
        char *err = nullptr;
        if (sqlite3_exec(db,
                         "CREATE TABLE zbior.d (id INTEGER PRIMARY KEY, b); "
                         "CREATE TABLE zbior.p (seq INTEGER PRIMARY KEY, b)",
                         nullptr, nullptr, &err)
            != SQLITE_OK) {
            sqlite3_free(err);
            return failed();
        }
        sqlite3_stmt *put = nullptr, *get = nullptr, *drop = nullptr;
        const auto finalize = qScopeGuard([&] {
            sqlite3_finalize(put);
            sqlite3_finalize(get);
            sqlite3_finalize(drop);
        });
        const auto dropped = [&](qint64 from, qint64 to) {
            sqlite3_bind_int64(drop, 1, from);
            sqlite3_bind_int64(drop, 2, to);
            const int rc = sqlite3_step(drop);
            sqlite3_reset(drop);
            return rc == SQLITE_DONE;
        };
        // Each row dealt into its bucket: its place (4 bytes), its values.
        std::vector<std::string> dealt(static_cast<size_t>(buckets));
        std::vector<quint32> chunks(static_cast<size_t>(buckets), 0);
        const auto deal = [&](qint64 bucket) {
            std::string &b = dealt[size_t(bucket)];
            sqlite3_bind_int64(put, 1, (bucket << 32) | chunks[size_t(bucket)]++);
            sqlite3_bind_blob(put, 2, b.data(), int(b.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(put);
            sqlite3_reset(put);
            b.clear();
            return rc == SQLITE_DONE;
        };
        if (sqlite3_prepare_v2(db, "INSERT INTO zbior.d VALUES (?1, ?2)", -1, &put, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db, "SELECT seq, b FROM zbior.w WHERE seq >= ?1 ORDER BY seq LIMIT 1", -1, &get,
                                  nullptr)
                   != SQLITE_OK
            || sqlite3_prepare_v2(db, "DELETE FROM zbior.w WHERE seq BETWEEN ?1 AND ?2", -1, &drop, nullptr)
                   != SQLITE_OK)
            return failed();
        int rc = SQLITE_ROW;
        for (qint64 next = 0;;) {
            if (abandoned)
                return failed();
            sqlite3_bind_int64(get, 1, next);
            if ((rc = sqlite3_step(get)) != SQLITE_ROW)
                break;
            const qint64 first = sqlite3_column_int64(get, 0);
            next = first + 1;
            const auto *p = static_cast<const char *>(sqlite3_column_blob(get, 1));
            const size_t size = size_t(sqlite3_column_bytes(get, 1));
            const std::string_view block(p, size);
            quint32 n = 0;
            if (size >= sizeof n)
                std::memcpy(&n, p, sizeof n);
            size_t at = sizeof n;
            for (quint32 r = 0; r < n; ++r) {
                const size_t from = at;
                for (int c = 0; c < int(names.size()); ++c)
                    skipValue(block, at);
                if (size_t(first) + r >= placeOf.size())
                    return broken();
                const quint32 place = placeOf[size_t(first) + r];
                const qint64 bucket = place / perBucket;
                std::string &b = dealt[size_t(bucket)];
                b.append(reinterpret_cast<const char *>(&place), sizeof place);
                b.append(p + from, at - from);
                if (b.size() >= dealtBytes && !deal(bucket))
                    return failed();
            }
            sqlite3_reset(get);
            if (!dropped(first, first))
                return failed();
        }
        sqlite3_reset(get);
        if (rc != SQLITE_DONE)
            return failed();
        sqlite3_finalize(get);
        get = nullptr;
        sqlite3_finalize(drop);
        drop = nullptr;
        for (qint64 bucket = 0; bucket < buckets; ++bucket)
            if (!dealt[size_t(bucket)].empty() && !deal(bucket))
                return failed();
        dealt = {};
        placeOf = {};
        // Each bucket in the order of its places, written in blocks.
        sqlite3_finalize(put);
        put = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO zbior.p VALUES (?1, ?2)", -1, &put, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db, "SELECT b FROM zbior.d WHERE id BETWEEN ?1 AND ?2 ORDER BY id", -1, &get, nullptr)
                   != SQLITE_OK
            || sqlite3_prepare_v2(db, "DELETE FROM zbior.d WHERE id BETWEEN ?1 AND ?2", -1, &drop, nullptr)
                   != SQLITE_OK)
            return failed();
        std::string bytes;
        std::vector<std::pair<quint32, quint32>> at; // per place of the bucket: where its row is, its length
        std::string out;
        for (qint64 bucket = 0; bucket < buckets; ++bucket) {
            if (abandoned)
                return failed();
            const qint64 low = bucket * perBucket, high = std::min(rows, low + perBucket);
            bytes.clear();
            sqlite3_bind_int64(get, 1, bucket << 32);
            sqlite3_bind_int64(get, 2, (bucket << 32) | 0xffffffff);
            while ((rc = sqlite3_step(get)) == SQLITE_ROW)
                bytes.append(static_cast<const char *>(sqlite3_column_blob(get, 0)),
                             size_t(sqlite3_column_bytes(get, 0)));
            sqlite3_reset(get);
            if (rc != SQLITE_DONE || !dropped(bucket << 32, (bucket << 32) | 0xffffffff))
                return failed();
            at.assign(size_t(high - low), {0, 0});
            const std::string_view all(bytes);
            qint64 placed = 0;
            for (size_t i = 0; i < bytes.size(); ++placed) {
                quint32 place = 0;
                std::memcpy(&place, bytes.data() + i, sizeof place);
                i += sizeof place;
                const size_t from = i;
                for (int c = 0; c < int(names.size()); ++c)
                    skipValue(all, i);
                if (place < low || place >= high)
                    return broken();
                at[size_t(place - low)] = {quint32(from), quint32(i - from)};
            }
            if (placed != high - low)
                return broken();
            for (qint64 first = low; first < high; first += BatchRows) {
                const quint32 n = quint32(std::min<qint64>(BatchRows, high - first));
                out.assign(reinterpret_cast<const char *>(&n), sizeof n);
                for (quint32 r = 0; r < n; ++r) {
                    const auto [from, length] = at[size_t(first - low + r)];
                    out.append(bytes, from, length);
                }
                sqlite3_bind_int64(put, 1, first);
                sqlite3_bind_blob(put, 2, out.data(), int(out.size()), SQLITE_STATIC);
                rc = sqlite3_step(put);
                sqlite3_reset(put);
                if (rc != SQLITE_DONE)
                    return failed();
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, &err) != SQLITE_OK) {
            sqlite3_free(err);
            return failed();
        }
        return true;
    }
    // The last row is read: the set is whole, or, read in its key's order,
    // whole once the writer has sorted it (`waitSorted`).
    void finish()
    {
        drain();
        if (walk == Walk::Key && !placed) {
            handed = true;
            std::lock_guard<std::mutex> lock(mx);
            sortAsked = true;
            if (!writer.joinable())
                writer = std::thread([this] { writerLoop(); });
            cv.notify_all();
            return;
        }
        exec("COMMIT");
        whole = true;
        stopWriter();
    }
    bool sortPending() const { return handed && !whole; }
    // Waits for the writer's sort (at most `ms`, -1 as long as it takes);
    // true once the set is whole. Raises the sort's failure.
    bool waitSorted(int ms = -1)
    {
        {
            std::unique_lock<std::mutex> lock(mx);
            const auto done = [this] { return sorted; };
            if (ms < 0)
                cv.wait(lock, done);
            else if (!cv.wait_for(lock, std::chrono::milliseconds(ms), done))
                return false;
            raiseWritten(lock);
        }
        count = held;
        whole = true;
        stopWriter();
        return true;
    }
    [[noreturn]] void refuseChanging() const
    {
        Raise(ErrorKind::Changed, ErrNo::RecordLocked,
              QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych danych, "
                             "a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za chwilę."));
    }
    // Everything taken so far goes: the file changed under the set. A set
    // begun again more than Retakes times is refused.
    void again()
    {
        if (++retakes > Retakes)
            refuseChanging();
        drain();
        exec("DELETE FROM zbior.w");
        order.clear();
        count = 0;
        held = 0;
        hasLastKey = false;
        last.clear();
        begun = false;
        patch.keys.clear();
        patch.orders.clear();
        ++generation;
    }
    // ---- bringing the rows taken up to date from the file's log ----
    // The log is marked with the set's stamp, when the set can be brought
    // up to date: keyed by its first table's rowid alone, walked in short
    // reads, the scope naming that table, the file keeping its stamps and
    // the log.
    void markLog()
    {
        patch.keys.clear();
        patch.orders.clear();
        patch.can = false;
        if (walk == Walk::OneRead || placed || q.key.size() != 1 || !seen)
            return;
        if (!patch.tried) {
            patch.tried = true;
            const FirstSource first = FirstSourceOf(q.from);
            const QString key = q.key.first().trimmed();
            if (first.table.isEmpty() || key.compare(first.name + QStringLiteral(".rowid"), Qt::CaseInsensitive) != 0)
                return;
            // The table read once only: a row of it read elsewhere in the
            // query (joined again, a subquery) may change other rows than
            // its own.
            const QRegularExpression read(QStringLiteral("(\\bFROM|\\bJOIN|,)\\s*\"?%1\\b(?!\"?\\s*\\.)")
                                              .arg(QRegularExpression::escape(first.table)),
                                          QRegularExpression::CaseInsensitiveOption);
            const QString text = q.select + QStringLiteral(" FROM ") + q.from + QStringLiteral(" WHERE ") + q.where;
            int reads = 0;
            for (auto it = read.globalMatch(text); it.hasNext(); it.next())
                ++reads;
            if (reads != 1)
                return;
            ChangeScope rest;
            bool named = false;
            for (const ChangeScope::Part &p : q.scope.parts()) {
                if (p.table == first.table.toLower())
                    named = true;
                else if (p.registerKey)
                    rest.table(p.table, *p.registerKey);
                else
                    rest.table(p.table);
            }
            if (!named)
                return;
            patch.table = first.table.toLower();
            patch.key = key;
            patch.rest = ChangeStampReader(rest);
            patch.log = ChangeLogReader(q.scope, patch.table);
        }
        if (patch.table.isEmpty())
            return;
        patch.restSeen = patch.rest.scope().isEmpty() ? ChangeStamp(0) : patch.rest.read(*shared);
        const std::optional<qint64> at = patch.log.last(*shared);
        if (!at || !patch.restSeen)
            return;
        patch.logSeen = *at;
        patch.can = true;
    }
    // A commit that left the set's rows as they were: the log's entries up
    // to now are none of the set's (so the log need not reach back past them).
    void keepLogMark()
    {
        if (!patch.can)
            return;
        if (const std::optional<qint64> at = patch.log.last(*shared))
            patch.logSeen = *at;
        else
            patch.can = false;
    }
    // The order's values of the row a read stands on (from column `extra`),
    // hashed: whether a row changed since keeps its place.
    quint64 orderHash(sqlite3_stmt *h, int extra) const
    {
        quint64 x = 14695981039346656037ull;
        const auto mix = [&x](const void *p, size_t n) {
            const auto *b = static_cast<const unsigned char *>(p);
            for (size_t i = 0; i < n; ++i)
                x = (x ^ b[i]) * 1099511628211ull;
        };
        for (int i = 0; i < int(q.order.size()); ++i) {
            const Raw r = rawAt(h, extra + i);
            mix(&r.type, sizeof r.type);
            if (r.type == SQLITE_INTEGER)
                mix(&r.i, sizeof r.i);
            else if (r.type == SQLITE_FLOAT)
                mix(&r.f, sizeof r.f);
            else if (r.p) {
                mix(&r.bytes, sizeof r.bytes);
                mix(r.p, size_t(r.bytes));
            }
        }
        return x;
    }
    // The row just copied: its key, and in the order's walk its order's
    // values hashed.
    void noteTaken(sqlite3_stmt *h, int extra)
    {
        patch.keys.push_back(sqlite3_column_int64(h, extra + int(q.order.size())));
        if (walk == Walk::Order)
            patch.orders.push_back(orderHash(h, extra));
    }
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
    static WalkValue walkValue(const Raw &r)
    {
        WalkValue v;
        v.type = r.type;
        v.integer = r.i;
        v.real = r.f;
        v.bytes = r.p;
        v.length = r.bytes;
        return v;
    }
    static WalkValue walkValue(const Cell &c, const std::string &bytes)
    {
        WalkValue v;
        v.type = c.type;
        v.integer = c.i;
        v.real = c.f;
        v.bytes = bytes.data() + c.at;
        v.length = int(c.bytes);
        return v;
    }
    // The order's values of the row a read stands on (from column `extra`).
    std::vector<WalkValue> orderValuesOf(sqlite3_stmt *h, int extra) const
    {
        std::vector<WalkValue> v;
        for (int i = 0; i < orderItems(); ++i)
            v.push_back(walkValue(rawAt(h, extra + i)));
        return v;
    }
    // The block holding row `seq` of a set kept in blocks: its first row's
    // place and its bytes.
    std::pair<qint64, std::string> blockOf(int seq)
    {
        sqlite3_stmt *st = nullptr;
        std::pair<qint64, std::string> out{-1, std::string()};
        if (sqlite3_prepare_v2(db, "SELECT seq, b FROM zbior.w WHERE seq <= ?1 ORDER BY seq DESC LIMIT 1", -1, &st,
                               nullptr)
            == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, seq);
            if (sqlite3_step(st) == SQLITE_ROW) {
                out.first = sqlite3_column_int64(st, 0);
                const auto *p = static_cast<const char *>(sqlite3_column_blob(st, 1));
                out.second.assign(p ? p : "", size_t(sqlite3_column_bytes(st, 1)));
            }
        }
        sqlite3_finalize(st);
        if (out.first < 0)
            fail(QStringLiteral("brak wiersza %1 w zbiorze").arg(seq + 1));
        return out;
    }
    // The columns of the row a read stands on, as a block holds them.
    std::string rowBytes(sqlite3_stmt *h) const
    {
        std::string out;
        for (const int c : columns) {
            const Raw v = rawAt(h, c);
            appendValue(out, v.type, v.i, v.f, v.p, quint32(v.bytes));
        }
        return out;
    }
    // Row `seq` of the rows taken as a block holds it.
    std::string rowBytesAt(int seq)
    {
        const auto [first, block] = blockOf(seq);
        size_t at = sizeof(quint32);
        for (qint64 r = first; r <= seq; ++r) {
            const size_t from = at;
            for (int c = 0; c < int(names.size()); ++c)
                valueAt(block, at);
            if (r == seq)
                return block.substr(from, at - from);
        }
        fail(QStringLiteral("brak wiersza %1 w zbiorze").arg(seq + 1));
    }
    // Row `seq` of the blocks written anew as `row` holds it, or left out
    // (`row` null); a block left empty goes.
    void rewriteInBlock(int seq, const std::string *row)
    {
        const auto [first, block] = blockOf(seq);
        quint32 rows = 0;
        std::memcpy(&rows, block.data(), sizeof rows);
        const quint32 kept = row ? rows : rows - 1;
        std::string out(reinterpret_cast<const char *>(&kept), sizeof kept);
        size_t at = sizeof rows;
        for (quint32 r = 0; r < rows; ++r) {
            const size_t from = at;
            for (int c = 0; c < int(names.size()); ++c)
                valueAt(block, at);
            if (qint64(r) + first != seq)
                out.append(block, from, at - from);
            else if (row)
                out += *row;
        }
        if (kept == 0)
            onStore(QStringLiteral("DELETE FROM zbior.w WHERE seq = ?1"),
                    [&](sqlite3_stmt *st) { sqlite3_bind_int64(st, 1, first); });
        else
            onStore(QStringLiteral("UPDATE zbior.w SET b = ?2 WHERE seq = ?1"), [&](sqlite3_stmt *st) {
                sqlite3_bind_int64(st, 1, first);
                sqlite3_bind_blob(st, 2, out.data(), int(out.size()), SQLITE_STATIC);
            });
    }
    // Row `seq` taken again from the row a read stands on (in the key's
    // walk its order's values too).
    void replaceRow(int seq, sqlite3_stmt *h, int extra)
    {
        const std::string row = rowBytes(h);
        rewriteInBlock(seq, &row);
        if (walk == Walk::Key)
            order.assign(size_t(seq), orderValuesOf(h, extra).data());
    }
    // A row of the key's walk behind its last row, not taken before: added
    // as a block of its own (the set is sorted once whole).
    void addRow(sqlite3_stmt *h, int extra, qint64 key)
    {
        const quint32 one = 1;
        const std::string b = std::string(reinterpret_cast<const char *>(&one), sizeof one) + rowBytes(h);
        onStore(QStringLiteral("INSERT INTO zbior.w VALUES (?1, ?2)"), [&](sqlite3_stmt *st) {
            sqlite3_bind_int64(st, 1, held);
            sqlite3_bind_blob(st, 2, b.data(), int(b.size()), SQLITE_STATIC);
        });
        order.append(orderValuesOf(h, extra).data());
        patch.keys.push_back(key);
        ++held;
    }
    // Row `seq` leaves the rows taken: in the order's walk the rows after
    // it move up; in the key's walk (sorted once whole) the last row takes
    // its seq.
    void removeRow(int seq)
    {
        const int lastSeq = held - 1;
        if (walk == Walk::Key) {
            if (seq != lastSeq) {
                const std::string row = rowBytesAt(lastSeq);
                rewriteInBlock(seq, &row);
                patch.keys[size_t(seq)] = patch.keys.back();
            }
            rewriteInBlock(lastSeq, nullptr);
            order.takeOut(size_t(seq));
            patch.keys.pop_back();
        } else {
            rewriteInBlock(seq, nullptr);
            onStore(QStringLiteral("UPDATE zbior.w SET seq = -seq WHERE seq > ?1"),
                    [&](sqlite3_stmt *st) { sqlite3_bind_int64(st, 1, seq); });
            onStore(QStringLiteral("UPDATE zbior.w SET seq = -seq - 1 WHERE seq < 0"), [](sqlite3_stmt *) {});
            patch.keys.erase(patch.keys.begin() + seq);
            patch.orders.erase(patch.orders.begin() + seq);
        }
        --held;
    }
    // The rows of the set's table that the log says changed since its mark,
    // brought into the rows taken, under the read's anchor (one state of
    // the file with the rows the read goes on to take): a row the walk has
    // not reached yet needs nothing (the walk reads it as it is now); one
    // taken is read again by its key and replaced, or leaves the rows taken
    // when it left the set or moved ahead of the walk; a row now behind the
    // walk's last row that was not taken is added to the key's walk. False
    // (the set begins again) when the log does not reach back to the mark,
    // another table of the scope changed, or a row's place behind the walk
    // in the order is not where it was taken.
    bool patchedFromLog(const ChangeStamp &stamp)
    {
        if (!patch.can || !stamp || patch.keys.size() != size_t(held)
            || (walk == Walk::Order && patch.orders.size() != size_t(held)))
            return false;
        if (!patch.rest.scope().isEmpty() && ScopeMayHaveChanged(patch.restSeen, patch.rest.read(*shared)))
            return false;
        const std::optional<ChangeLogReader::Changed> changed =
            patch.log.changedAfter(*shared, patch.logSeen, PatchedAtMost);
        if (!changed)
            return false;
        drain(); // the store is this thread's
        // Where each changed row stands among the rows taken (-1: not taken).
        QHash<qint64, int> at;
        for (const qint64 k : changed->keys)
            at.insert(k, -1);
        for (size_t i = 0; i < patch.keys.size(); ++i)
            if (const auto it = at.find(patch.keys[i]); it != at.end())
                it.value() = int(i);
        const bool inOrder = walk == Walk::Order;
        QVariantList afterValues;
        const QString after = last.isEmpty() ? QString() : WalkAfterCondition(walkItems(), last, afterValues);
        const QString keyIs = patch.key + QStringLiteral(" = ?");
        std::vector<int> gone;
        int touched = 0;
        for (const qint64 k : changed->keys) {
            const int seq = at.value(k);
            Statement now(*shared, readSql(keyIs, true));
            now.bindAll(QVariantList(params) << k);
            const bool there = now.step();
            // Nothing taken yet: every row is ahead of the walk.
            bool ahead = last.isEmpty();
            if (there && !ahead && !after.isEmpty()) {
                Statement beyond(*shared, readSql(keyIs + QStringLiteral(" AND (") + after + QLatin1Char(')'), true));
                beyond.bindAll(QVariantList(params) << k << afterValues);
                ahead = beyond.step();
                beyond.reset();
            }
            sqlite3_stmt *h = now.handle();
            const int extra = now.columnCount() - int(q.order.size()) - int(q.key.size());
            if (there && ahead) {
                if (seq >= 0) {
                    if (!inOrder)
                        return false; // a key's walk never leaves a key taken behind it
                    gone.push_back(seq);
                }
            } else if (there) {
                if (seq >= 0) {
                    if (inOrder && orderHash(h, extra) != patch.orders[size_t(seq)])
                        return false;
                    replaceRow(seq, h, extra);
                } else {
                    if (inOrder)
                        return false;
                    addRow(h, extra, k);
                }
                ++touched;
            } else if (seq >= 0) {
                gone.push_back(seq);
            }
            now.reset();
            // The row after which the next read goes on may leave: the next
            // read's first row is no longer compared with it.
            if (seq >= 0 && hasLastKey && !lastKey.empty() && lastKey[0].type == SQLITE_INTEGER && lastKey[0].i == k)
                hasLastKey = false;
        }
        std::sort(gone.begin(), gone.end(), std::greater<int>());
        for (const int seq : gone)
            removeRow(seq);
        touched += int(gone.size());
        if (walk != Walk::Key)
            count = held;
        patch.logSeen = changed->last;
        seen = stamp;
        if (touched > 0) {
            patch.rows += touched;
            ++generation;
        }
        return true;
    }
    // The read of a range after the last row ("" from the first row), its
    // text chosen as the engine's plan serves it best: a range the engine
    // would seek in another index (a document's number in the primary key)
    // while its equal terms narrow the order's index further is kept off
    // the indexes.
    QString rangeSql(const WalkRange *range, bool inOrder)
    {
        if (!range)
            return readSql(QString(), inOrder);
        const QString text = readSql(range->condition, inOrder);
        auto it = plainRange.find(text);
        if (it == plainRange.end()) {
            const QString plain = readSql(range->plain, inOrder);
            it = plainRange.insert(text, WalkIndexedTerms(*shared, plain) > WalkIndexedTerms(*shared, text));
        }
        return it.value() ? readSql(range->plain, inOrder) : text;
    }
    // One read of the shared file: rows until `upTo` are held, the read
    // has lasted ReadMs or the query ends; then the file is let go. The
    // reads of one set see one state of the file: when another station
    // (or this connection) committed between two of them, the set is
    // taken again from its first row.
    void read(int upTo)
    {
        if (walk == Walk::OneRead) {
            // One read, held until the last row.
            sqlite3_stmt *h = query->handle();
            while (count < upTo) {
                if (!query->step()) {
                    query.reset();
                    finish();
                    return;
                }
                copyRow(h);
            }
            return;
        }
        // Each read waits for another station on a budget of its own: the
        // waits of many reads never add up against the click that asked.
        DatabaseAction own(BusyVerb::Read, DatabaseAction::Scope::Step);
        // The read is one state of the file: a statement stands on a row of
        // the schema until the read ends, so the file's version read now is
        // that of every row this read takes (a commit waiting for the read
        // comes after it, and is seen by the next read's version).
        flush(); // waiting for the writer, the file not held
        // A set that may be brought up to date from the file's log has the
        // store to itself before the file is held.
        if (begun && patch.can && fileState() != state)
            drain();
        Statement anchor(*shared, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
        anchor.step();
        auto now = fileState();
        // Another station's commit that left the set's rows as they were
        // (their scope's stamp unchanged, nothing written on this
        // connection) is taken as the state the set shows: the rows read
        // so far are those this read would read. One that changed rows of
        // the set's own table only is brought into the rows taken from the
        // file's log of changed rows, under this read's anchor, where it
        // can be; else the set begins again.
        if (begun && now != state) {
            const bool ownWrite = now.second != state.second;
            const ChangeStamp stamp = ownWrite ? ChangeStamp() : stamps.read(*shared);
            if (!ownWrite && !ScopeMayHaveChanged(seen, stamp)) {
                keepLogMark();
            } else if (ownWrite || !patchedFromLog(stamp)) {
                // The store is emptied with the file let go, then the read
                // begins from the first row.
                anchor.reset();
                again();
                anchor.step();
                now = fileState();
            }
        }
        if (!begun) {
            seen = stamps.read(*shared);
            markLog();
        }
        begun = true;
        state = now;
        QElapsedTimer t;
        t.start();
        // The last try: the whole set in this one read, or refused.
        const bool lastTry = retakes >= Retakes;
        shortRead = retakes < LongReadsAfter;
        longRead = !shortRead;
        const qint64 limit = lastTry ? LastReadMs : shortRead ? ReadMs : LongReadMs;
        const int rowsLimit = lastTry && limits.lastRows >= 0 ? limits.lastRows : limits.rows;
        const bool inOrder = walk == Walk::Order;
        const std::vector<SetOrderItem> items = walkItems();
        const int walkFrom = inOrder ? 0 : int(q.order.size()); // among the extra columns
        const std::vector<WalkRange> ranges = last.isEmpty() ? std::vector<WalkRange>() : WalkRangesAfter(items, last);
        int got = 0;
        bool stopped = false;
        for (int a = last.isEmpty() ? -1 : 0; a < int(ranges.size()) && !stopped; ++a) {
            const WalkRange *range = a < 0 ? nullptr : &ranges[size_t(a)];
            Statement st(*shared, rangeSql(range, inOrder));
            QVariantList values = params;
            if (range)
                values += range->values;
            st.bindAll(values);
            if (columns.empty())
                columns = detail::QueryColumns(st, names, report);
            sqlite3_stmt *h = st.handle();
            const int extra = st.columnCount() - int(q.order.size()) - int(q.key.size());
            // A row copied, then the read stops when its time is up: the
            // statement stands on that row, whose values the next read
            // goes on after.
            while (st.step()) {
                copyRow(h, extra);
                if (patch.can)
                    noteTaken(h, extra);
                ++got;
                if ((count >= upTo && !lastTry) || t.elapsed() >= limit || (behind() && shortRead)
                    || (rowsLimit > 0 && got >= rowsLimit)) {
                    if (lastTry)
                        refuseChanging();
                    last.clear();
                    for (size_t i = 0; i < items.size(); ++i)
                        last << ColumnValue(h, extra + walkFrom + int(i));
                    // A row standing level with the last one would be
                    // passed over by the next read, which goes on after it.
                    if (st.step())
                        checkKey(h, extra + int(q.order.size()), false);
                    stopped = true;
                    break;
                }
            }
            if (a < 0)
                break;
        }
        shortRead = false;
        longRead = false;
        ++reads;
        if (!stopped) {
            // The file is let go before the writer is waited for: a long
            // read's rows may still be queued for it.
            anchor.reset();
            finish(); // every read saw the state the first saw
        } else if (limits.between || watch()) {
            anchor.reset(); // the file is let go before anything else runs
            if (limits.between)
                limits.between(reads);
            if (watch())
                watch()(reads);
        }
    }
    // A set to be sorted in the store, tried first in one read sorted by
    // the engine that gives up after SortedReadMs: true when it came whole
    // (then its rows stand in their places); else nothing is kept and the
    // set is taken in short reads. The read goes through the database's
    // statements, so a wait for another station in it ends with it. Reads
    // held to a number of rows (RowSetReads) give it up once it took that
    // many, as its time would.
    bool sortedInOneRead(qint64 ms = SortedReadMs)
    {
        tried = true;
        struct Deadline {
            QElapsedTimer t;
            qint64 ms = 0;
            bool passed = false;
            static int check(void *p)
            {
                auto *d = static_cast<Deadline *>(p);
                d->passed = d->passed || d->t.elapsed() > d->ms;
                return d->passed ? 1 : 0;
            }
        } deadline;
        deadline.ms = ms;
        DatabaseAction own(BusyVerb::Read, DatabaseAction::Scope::Step);
        Statement st(*shared, readSql(QString(), true));
        st.bindAll(params);
        if (columns.empty())
            columns = detail::QueryColumns(st, names, report);
        const int extra = st.columnCount() - int(q.order.size()) - int(q.key.size());
        sqlite3 *h = shared->handle();
        placed = true;
        deadline.t.start();
        sqlite3_progress_handler(h, 1000, &Deadline::check, &deadline);
        bool done = false;
        try {
            int got = 0;
            while (st.step()) {
                copyRow(st.handle(), extra);
                if (limits.rows > 0 && ++got >= limits.rows)
                    break;
            }
            done = limits.rows <= 0 || got < limits.rows;
        } catch (const Error &) {
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
            if (!deadline.passed) {
                placed = false;
                throw;
            }
        } catch (...) {
            // Passed on, the progress handler removed.
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
            placed = false;
            throw;
        }
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        if (done)
            return true;
        // Too long: the short reads begin.
        placed = false;
        drain();
        exec("DELETE FROM zbior.w");
        count = held = 0;
        hasLastKey = false;
        return false;
    }
    // Runs a step of the take; a failure fails the set for good: every
    // later use raises it again.
    // Waits until the writer is idle, raising nothing (a reader letting go
    // of its statement).
    void idle()
    {
        std::unique_lock<std::mutex> lock(mx);
        cv.wait(lock, [this] { return queued.empty() && !writing; });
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
            query.reset();
            quiet();
            throw;
        } catch (const std::exception &e) {
            failure = Error(ErrNo::General, ProductName(), QString::fromLocal8Bit(e.what()));
            query.reset();
            quiet();
            throw *failure;
        }
    }
    // A set read in its key's order and not begun yet (taken later, a
    // piece at a time) first tries the one sorted read, for at most `ms`;
    // true when that read took it whole.
    bool sortedFirst(qint64 ms)
    {
        if (walk != Walk::Key || tried || begun || placed)
            return false;
        if (!sortedInOneRead(ms))
            return false;
        finish();
        return true;
    }
    void take(int upTo)
    {
        guarded([&] {
            if (sortedFirst(SortedReadMs))
                return;
            while (!whole && !sortPending() && count < upTo)
                read(upTo);
            if (sortPending())
                waitSorted();
        });
    }
    // A piece of the take: reads for about `ms` (at least one; `oneRead`:
    // one), or, once the last row is read, waits that long for the store's
    // sort; the caller's thread turns between two pieces.
    bool takeFor(int ms, bool oneRead = false)
    {
        QElapsedTimer t;
        t.start();
        guarded(
            [&] {
                if (sortPending()) {
                    waitSorted(ms);
                    return;
                }
                if (sortedFirst(std::min<qint64>(ms, ReadMs)))
                    return;
                do
                    read(std::numeric_limits<int>::max());
                while (!whole && !sortPending() && !oneRead && t.elapsed() < ms);
                if (sortPending())
                    waitSorted(int(std::max<qint64>(0, ms - t.elapsed())));
            },
            !oneRead);
        return whole;
    }
};

RowSet::RowSet() : d(std::make_unique<Store>()) {}
RowSet::~RowSet() = default;

int RowSet::count() const
{
    d->take(std::numeric_limits<int>::max());
    return d->count;
}
const QStringList &RowSet::names() const { return d->names; }
int RowSet::column(const QString &name) const { return IndexOf(d->names, name); }
bool RowSet::taken() const { return d->whole && !d->failure; }
bool RowSet::failed() const { return bool(d->failure); }
void RowSet::check() const { d->check(); }
void RowSet::takeRows(int upTo) const { d->take(upTo); }
bool RowSet::takeFor(int ms) const { return d->takeFor(ms); }
bool RowSet::takeStep(int waitMs) const { return d->takeFor(waitMs, true); }
void RowSet::settle() const
{
    d->check();
    if (!d->sortPending())
        d->drain();
}
void RowSet::settleQuietly() const noexcept
{
    if (!d->sortPending())
        d->idle();
}
int RowSet::generation() const { return d->generation; }
int RowSet::retaken() const { return d->retakes; }
int RowSet::patchedRows() const { return d->patch.rows; }
bool RowSet::holdsFile() const { return d->query && sqlite3_stmt_busy(d->query->handle()); }
bool RowSet::placesAsTaken() const { return d->walk != Store::Walk::Key || d->placed; }

bool RowSet::empty() const
{
    if (d->count > 0 || d->whole || d->failure)
        return takenCount() == 0;
    // A first row in whatever order the engine finds it fastest: no row of
    // the set is taken.
    Store &s = *d;
    const bool keyed = s.walk != Store::Walk::OneRead || !s.q.from.isEmpty();
    QString text;
    if (keyed) {
        // Its select list, sources and conditions (every value it binds),
        // without the order.
        text = QStringLiteral("SELECT 1 FROM (SELECT ") + s.q.select + QStringLiteral(" FROM ") + s.q.from;
        if (!s.q.where.trimmed().isEmpty())
            text += QStringLiteral(" WHERE ") + s.q.where;
        text += QLatin1Char(')');
    } else {
        text = QStringLiteral("SELECT 1 FROM (") + s.sql + QLatin1Char(')');
    }
    Statement st(*s.shared, text + QStringLiteral(" LIMIT 1"));
    st.bindAll(s.params);
    return !st.step();
}
int RowSet::takenCount() const
{
    d->check();
    return d->count;
}
QString RowSet::walk() const
{
    switch (d->walk) {
    case Store::Walk::Order: return QStringLiteral("porządek");
    case Store::Walk::Key: return d->placed ? QStringLiteral("jeden odczyt") : QStringLiteral("klucz");
    case Store::Walk::OneRead: break;
    }
    return QStringLiteral("jeden odczyt");
}

bool RowSet::takenFrom(const QString &sql, const QVariantList &params) const
{
    return sql == d->sql && params == d->params;
}

std::shared_ptr<RowSet> RowSet::take(Database &db, const QString &sql, const QVariantList &params,
                                     const QStringList &names, const QString &report, int first)
{
    std::shared_ptr<RowSet> set(new RowSet);
    Store &s = *set->d;
    s.shared = &db;
    s.names = names;
    s.sql = sql;
    s.params = params;
    s.report = report;
    s.open();
    s.query = std::make_unique<Statement>(db, sql);
    try {
        s.query->bindAll(params);
        s.columns = detail::QueryColumns(*s.query, names, report);
    } catch (...) {
        s.query.reset(); // passed on, no statement left open
        throw;
    }
    if (first != 0)
        s.take(first < 0 ? std::numeric_limits<int>::max() : first);
    return set;
}

std::shared_ptr<RowSet> RowSet::take(Database &db, const SetQuery &query, const QStringList &names,
                                     const QString &report, int first, const RowSetReads &reads)
{
    if (!query.keyed())
        return take(db, query.sql(), query.params, names, report, first);
    std::shared_ptr<RowSet> set(new RowSet);
    Store &s = *set->d;
    s.limits = reads;
    s.shared = &db;
    s.names = names;
    s.sql = query.sql();
    s.params = query.params;
    s.report = report;
    s.q = query;
    s.stamps = ChangeStampReader(query.scope);
    // In the order when an index serves it; else in the key's own order,
    // sorted in the store, when the engine reads the key's table so and
    // every item's collating sequence is known; else in one read.
    using Walk = Store::Walk;
    switch (ChooseWalk(db, WalkPlanOf(db, s.readSql(QString(), true)), query.order,
                       query.fromByKey.isEmpty() ? QString() : s.readSql(QString(), false))) {
    case WalkWay::Index: s.walk = Walk::Order; break;
    case WalkWay::PrivateSort:
        // Sorted here when every item's collating sequence is one the
        // private sort knows, else by the engine.
        if (s.order.prepare(query.order))
            s.walk = Walk::Key;
        break;
    case WalkWay::Engine: break;
    }
    s.open();
    if (s.walk == Walk::OneRead) {
        s.query = std::make_unique<Statement>(db, s.sql);
        try {
            s.query->bindAll(s.params);
            s.columns = detail::QueryColumns(*s.query, names, report);
        } catch (...) {
            s.query.reset(); // passed on, no statement left open
            throw;
        }
    }
    // A set taken later (first 0: a preview shows its window first) reads
    // nothing now.
    if (first != 0)
        s.take(first < 0 ? std::numeric_limits<int>::max() : first);
    return set;
}

std::unique_ptr<RowReader> RowSet::read(const Report &r, const QStringList &names, int from) const
{
    d->check();
    settle();
    // Rows read in their key's order have their places once all are read.
    if (!placesAsTaken() && !d->whole)
        d->take(std::numeric_limits<int>::max());
    std::vector<int> at;
    for (const QString &n : names) {
        const int c = column(n);
        if (c < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(r.name, n));
        at.push_back(c);
    }
    // The block holding row `from`, and those after it: of the rows as
    // taken, or of a set sorted in the store, in their places.
    const QString table =
        d->walk == Store::Walk::Key && !d->placed ? QStringLiteral("zbior.p") : QStringLiteral("zbior.w");
    auto reader = std::make_unique<SetReader>(
        *this, d->db,
        QStringLiteral("SELECT seq, b FROM %1 WHERE seq >= coalesce((SELECT seq FROM %1 WHERE seq <= ?1 ORDER BY "
                       "seq DESC LIMIT 1), 0) ORDER BY seq")
            .arg(table),
        r, names, std::max(0, from));
    reader->readBlocks(int(d->names.size()), at);
    return reader;
}

} // namespace lumo::report
