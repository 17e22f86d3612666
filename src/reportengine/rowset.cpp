#include "reportengine/rowset.h"
#include "reportengine/rowsetstore.h"

#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/orderedwalk.h"
#include "core/recordset.h"
#include "core/schema.h"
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
#include <optional>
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
using namespace setstore;

namespace {

// The value of a set's column as CellOf makes it, made straight from the
// stored value for the usual stored forms (an amount or a whole number as
// an integer, a date as "yyyy-MM-dd..." text, a text as text).
// A date stored as "yyyy-MM-dd..." text; nullopt for any other form.
std::optional<QDate> isoDate(const Raw &r)
{
    const char *p = r.p;
    if (r.type != SQLITE_TEXT || r.bytes < 10)
        return std::nullopt;
    const auto digit = [p](int at) { return p[at] >= '0' && p[at] <= '9'; };
    if (!(digit(0) && digit(1) && digit(2) && digit(3) && p[4] == '-' && digit(5) && digit(6) && p[7] == '-' && digit(8)
          && digit(9)))
        return std::nullopt;
    const auto number = [p](int at, int len) {
        int n = 0;
        for (int k = 0; k < len; ++k)
            n = n * 10 + (p[at + k] - '0');
        return n;
    };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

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
        if (kind == FieldKind::Date)
            if (const std::optional<QDate> d = isoDate(r))
                return QVariant(*d);
        return detail::CellOf(QVariant(QString::fromUtf8(p, bytes)), kind, name);
    }
    default: break;
    }
    return detail::CellOf(QVariant(QByteArray(p, bytes)), kind, name);
}

// A text column's stored text of plain ASCII written into a cell that holds
// a text already (its room used again, no new string made), an amount or
// a date into one holding an amount or a date: the value cellOf gives;
// false where cellOf must make it.
bool asciiTextInto(QVariant &cell, const Raw &r, FieldKind kind)
{
    // An amount stored as an integer into a cell holding an amount.
    static const int currencyType = QMetaType::fromType<Currency>().id();
    if (kind == FieldKind::Amount && r.type == SQLITE_INTEGER && cell.typeId() == currencyType) {
        *static_cast<Currency *>(cell.data()) = Currency::fromRaw(r.i);
        return true;
    }
    if (kind == FieldKind::Date && cell.typeId() == QMetaType::QDate) {
        const std::optional<QDate> d = isoDate(r);
        if (d)
            *static_cast<QDate *>(cell.data()) = *d;
        return d.has_value();
    }
    if (kind != FieldKind::Text || r.type != SQLITE_TEXT || r.bytes <= 0 || cell.typeId() != QMetaType::QString)
        return false;
    for (int i = 0; i < r.bytes; ++i)
        if (static_cast<unsigned char>(r.p[i]) >= 0x80)
            return false;
    QString &s = *static_cast<QString *>(cell.data());
    s.resize(r.bytes);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (int i = 0; i < r.bytes; ++i)
        out[i] = char16_t(static_cast<unsigned char>(r.p[i]));
    return true;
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
                // Every cell is written below: a row let go lends its cells
                // (and its texts' room) to the next.
                if (cells.size() != m_kinds.size())
                    cells.assign(m_kinds.size(), QVariant());
            }
            for (const int c : m_blockColumns) {
                const Raw v = valueAt(m_block, m_at);
                if (wanted && c >= 0) {
                    QVariant &cell = cells[size_t(c)];
                    if (!asciiTextInto(cell, v, m_kinds[size_t(c)]))
                        cell = cellOf(v, m_kinds[size_t(c)], m_names[c]);
                }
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

} // namespace

RowSetWatch &watch()
{
    static RowSetWatch w;
    return w;
}

QString ChangingOlderStructureText()
{
    return QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w bazie, a wydruk "
                          "musi pokazać jeden stan danych. Struktura tej bazy jest starsza niż wymagana, więc każdy "
                          "zapis w bazie, także w danych spoza wydruku, zaczyna go od nowa. Zaktualizuj strukturę "
                          "bazy programem Zendor (jego polecenie jest w menu Baza): po aktualizacji wydruk przerywają "
                          "tylko zmiany jego własnych danych.");
}

RowSetWatch setRowSetWatch(RowSetWatch w)
{
    std::swap(watch(), w);
    return w;
}

// The shared file's state: its data version (another station's commit)
// and this connection's own changes.
std::pair<qint64, qint64> RowSet::Store::fileState() const
{
    Statement v(*shared, QStringLiteral("PRAGMA data_version"));
    const qint64 version = v.step() ? v.value(0).toLongLong() : -1;
    return {version, shared->totalChanges()};
}

// The read of the walk: the query with the order's values and the key
// as extra columns after its own (o…, then k…), the condition added to
// its own. Read in the order (a walk in the order, or the one sorted
// read of a key's walk) or in the key's.
QString RowSet::Store::readSql(const QString &condition, bool inOrder) const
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
std::vector<SetOrderItem> RowSet::Store::walkItems() const
{
    if (walk == Walk::Order)
        return q.order;
    std::vector<SetOrderItem> items;
    for (const QString &k : q.key)
        items.push_back({k, false, QStringLiteral("BINARY")});
    return items;
}

// Copies column c of the query into the batch being filled; `stored`:
// one of the row's own columns, which goes to the store (what a row
// needs there is counted of these only).
void RowSet::Store::copyColumn(sqlite3_stmt *h, int c, bool stored)
{
    const Raw r = rawAt(h, c);
    Cell cell;
    cell.type = r.type;
    cell.i = r.i;
    cell.f = r.f;
    if (r.p) {
        if (stored)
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
void RowSet::Store::copyRow(sqlite3_stmt *h, int extra)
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
                copyColumn(h, extra + i, false); // kept in memory, never in the store
    }
    ++pending->rows;
    ++held;
    if (walk != Walk::Key || placed)
        count = held;
    if (pending->rows >= BatchRows)
        flush(!letGo && !inPiece);
}

// A key met twice is no key (the source's fault): the reads going on
// after a row by its key would pass over a row with the same, so the set
// fails rather than guess. Every read comes in an order that ends in
// the key (or in the key's own order), so rows with the same key (Null
// equal to Null, as the reads' arms take it) come one after the other:
// each row's key is compared with the row's before; and where a read
// stops, with the row after it (`remember` false: that row is read again
// by the next read).
void RowSet::Store::checkKey(sqlite3_stmt *h, int at, bool remember)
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

void RowSet::Store::refuseChanging() const
{
    // A file whose structure keeps no change stamps for the set's tables
    // (older than the program's: its triggers missing or written otherwise)
    // cannot tell a commit elsewhere from one in the set's rows, so every
    // save anywhere begins the set again. The database tool's structure
    // update writes the triggers, and then only the set's own rows do: the
    // user is told so, once, in the refusal itself.
    bool olderStructure = !seen && !q.scope.isEmpty();
    for (const ChangeScope::Part &p : q.scope.parts())
        olderStructure = olderStructure && SchemaTable(p.table) != nullptr;
    if (olderStructure)
        Raise(ErrorKind::Changed, ErrNo::RecordLocked, ChangingOlderStructureText());
    Raise(ErrorKind::Changed, ErrNo::RecordLocked,
          QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych danych, "
                         "a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za chwilę."));
}

// Everything taken so far goes: the file changed under the set. A set
// begun again more than Retakes times is refused.
void RowSet::Store::again()
{
    if (++retakes > Retakes)
        refuseChanging();
    emptyStore();
    count = 0;
    held = 0;
    hasLastKey = false;
    last.clear();
    begun = false;
    patch.keys.clear();
    patch.orders.clear();
    ++generation;
}

// The read of a range after the last row ("" from the first row), its
// text chosen as the engine's plan serves it best: a range the engine
// would seek in another index (a document's number in the primary key)
// while its equal terms narrow the order's index further is kept off
// the indexes.
QString RowSet::Store::rangeSql(const WalkRange *range, bool inOrder)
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
// has lasted its time (ReadMs; longer after a wait for another
// station's commit) or the query ends; then the file is let go. The
// reads of one set see one state of the file: when another station
// (or this connection) committed between two of them, the set is
// taken again from its first row.
//
// Given `pieceMs` (a piece of the take, the caller's event loop
// turning between two), a read that would last longer stays open when
// the piece has read that long: its anchor keeps the file's state and
// its statement stands on the last row copied, and the next piece goes
// on with it. The file is held all along, as by one read, within the
// read's own time; only the caller's turns come between.
void RowSet::Store::read(int upTo, qint64 pieceMs)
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
    QElapsedTimer piece;
    piece.start();
    // This connection wrote between two pieces of a read left open: the
    // read ends where it stands, and the next one sees the write (the
    // set begins again, as after any write of its own).
    if (reading && shared->totalChanges() != reading->changes)
        reading.reset();
    if (reading) {
        // The writer as far behind as the read lets it be: a piece that
        // does not wait leaves the rest for a later turn.
        if (behind()) {
            if (noWait) {
                flush(false);
                if (behind()) {
                    fileHeld = true;
                    return;
                }
            } else {
                flush();
            }
        }
    } else if (!beginRead()) {
        return;
    }
    OpenRead &r = *reading;
    inPiece = pieceMs >= 0;
    const auto pieceEnds = qScopeGuard([this] { inPiece = false; });
    int pieceRows = 0;
    const auto pieceOver = [&] {
        return inPiece
               && (piece.elapsed() >= pieceMs || behind() || (limits.pieceRows > 0 && pieceRows >= limits.pieceRows));
    };
    // The read stops on the row its statement stands on (copied): the
    // next read goes on after that row's values.
    bool stopped = false;
    const auto stopHere = [&] {
        sqlite3_stmt *h = r.st->handle();
        if (r.lastTry)
            refuseChanging();
        last.clear();
        for (size_t i = 0; i < r.items.size(); ++i)
            last << ColumnValue(h, r.extra + r.walkFrom + int(i));
        // A row standing level with the last one would be passed over by
        // the next read, which goes on after it.
        if (r.st->step())
            checkKey(h, r.extra + int(q.order.size()), false);
        stopped = true;
    };
    const auto timeUp = [&] {
        return (count >= upTo && !r.lastTry) || r.t.elapsed() >= r.limit || (behind() && letGo)
               || (r.rowsLimit > 0 && r.got >= r.rowsLimit);
    };
    bool paused = false;
    // Left open by a piece whose caller turned past the read's time.
    if (r.st && r.got > 0 && timeUp())
        stopHere();
    while (!stopped) {
        if (!r.st) {
            if (r.arm >= int(r.ranges.size()))
                break;
            const WalkRange *range = r.arm < 0 ? nullptr : &r.ranges[size_t(r.arm)];
            r.st.emplace(*shared, rangeSql(range, r.inOrder));
            QVariantList values = params;
            if (range)
                values += range->values;
            r.st->bindAll(values);
            if (columns.empty())
                columns = detail::QueryColumns(*r.st, names, report);
            r.extra = r.st->columnCount() - int(q.order.size()) - int(q.key.size());
        }
        sqlite3_stmt *h = r.st->handle();
        // A row copied, then the read stops when its time is up: the
        // statement stands on that row, whose values the next read goes
        // on after.
        while (r.st->step()) {
            copyRow(h, r.extra);
            if (patch.can)
                noteTaken(h, r.extra);
            ++r.got;
            ++pieceRows;
            if (timeUp()) {
                stopHere();
                break;
            }
            if (pieceOver()) {
                paused = true;
                break;
            }
        }
        if (stopped || paused)
            break;
        r.st.reset();
        if (r.arm < 0)
            break;
        ++r.arm;
    }
    if (paused)
        return;
    reading.reset(); // the file is let go before anything else runs
    shortRead = false;
    longRead = false;
    letGo = false;
    ++reads;
    if (!stopped) {
        finish(); // every read saw the state the first saw
    } else {
        if (limits.between)
            limits.between(reads);
        if (watch())
            watch()(reads);
    }
}

// A read left open between two pieces of the take ends where it stands
// (its statement on the last row copied), the file let go: the next read
// goes on after that row, as after any read (a commit meanwhile is seen
// then). Nothing is refused here: the set is taken on when used again.
void RowSet::Store::endOpenRead()
{
    if (!reading)
        return;
    guarded(
        [&] {
            // A read left open stands on a row it copied (a piece pauses
            // only after copying one).
            OpenRead &r = *reading;
            sqlite3_stmt *h = r.st->handle();
            last.clear();
            for (size_t i = 0; i < r.items.size(); ++i)
                last << ColumnValue(h, r.extra + r.walkFrom + int(i));
            // A row standing level with the last one would be passed over
            // by the next read.
            if (r.st->step())
                checkKey(h, r.extra + int(q.order.size()), false);
            reading.reset();
            shortRead = false;
            longRead = false;
            letGo = false;
            ++reads;
        },
        false);
}

// The beginning of a read: the file's state looked at under the read's
// anchor (the set begun again, or its rows brought up to date, after a
// commit since the last read), and how long the read may last. False when
// nothing is read now: a piece that does not wait found the file held or
// the writer too far behind (`fileHeld`).
bool RowSet::Store::beginRead()
{
    // A piece that does not wait (the preview's turn) leaves the read for
    // a later turn rather than wait here for a writer behind.
    if (noWait && pending && pending->rows > 0) {
        std::lock_guard<std::mutex> lock(mx);
        if (queued.size() >= QueuedBatches && writeCode == SQLITE_OK) {
            fileHeld = true;
            return false;
        }
    }
    flush(); // waiting for the writer, the file not held
    patchQueued = false;
    QElapsedTimer locked;
    locked.start();
    // The read is one state of the file: a statement stands on a row of
    // the schema until the read ends, so the file's version read now is
    // that of every row this read takes (a commit waiting for the read
    // comes after it, and is seen by the next read's version).
    // A piece that does not wait tries the file once: another station
    // holding it (committing) is waited for between two turns, not inside
    // one (also once the set began again below: it begins on the next).
    auto open = std::make_unique<OpenRead>();
    const auto anchorRead = [&] {
        std::optional<DatabaseAction> once;
        if (noWait)
            once.emplace(BusyVerb::Read, DatabaseAction::Scope::TryOnce);
        try {
            if (!open->anchor)
                open->anchor.emplace(*shared, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            open->anchor->step();
        } catch (const Error &e) {
            if (!noWait || !IsDatabaseBusy(e.error()))
                throw;
            open->anchor.reset();
            fileHeld = true;
            return false;
        }
        return true;
    };
    if (!anchorRead())
        return false;
    Statement &anchor = *open->anchor;
    auto now = fileState();
    // How long the read waited for the file: another station's commit
    // that came in after the last read.
    const qint64 waited = begun && now.first != state.first ? locked.elapsed() : 0;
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
            if (!anchorRead())
                return false;
            now = fileState();
        }
    }
    if (!begun) {
        seen = stamps.read(*shared);
        markLog();
    }
    begun = true;
    state = now;
    open->changes = now.second;
    open->t.start();
    // The last try: the whole set in this one read, or refused.
    open->lastTry = retakes >= Retakes;
    shortRead = retakes < LongReadsAfter;
    longRead = !shortRead;
    letGo = shortRead || (patchQueued && !open->lastTry);
    open->limit = open->lastTry ? (limits.lastWhole ? std::numeric_limits<qint64>::max() : LastReadMs)
                  : shortRead   ? std::clamp(CommitShare * waited, ReadMs, CommittedReadMs)
                                : LongReadMs;
    open->rowsLimit = !open->lastTry         ? limits.rows
                      : limits.lastWhole     ? 0
                      : limits.lastRows >= 0 ? limits.lastRows
                                             : limits.rows;
    open->inOrder = walk == Walk::Order;
    open->items = walkItems();
    open->walkFrom = open->inOrder ? 0 : int(q.order.size()); // among the extra columns
    if (!last.isEmpty())
        open->ranges = WalkRangesAfter(open->items, last);
    open->arm = last.isEmpty() ? -1 : 0;
    reading = std::move(open);
    return true;
}

// A set to be sorted in the store, tried first in one read sorted by
// the engine that gives up after SortedReadMs: true when it came whole
// (then its rows stand in their places); else nothing is kept and the
// set is taken in short reads. The read goes through the database's
// statements, so a wait for another station in it ends with it. Reads
// held to a number of rows (RowSetReads) give it up once it took that
// many, as its time would.
bool RowSet::Store::sortedInOneRead(qint64 ms)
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

// A set read in its key's order and not begun yet (taken later, a
// piece at a time) first tries the one sorted read, for at most `ms`;
// true when that read took it whole.
bool RowSet::Store::sortedFirst(qint64 ms)
{
    if (walk != Walk::Key || tried || begun || placed)
        return false;
    switch (limits.sortedRead) {
    case RowSetReads::SortedRead::Timed: break;
    case RowSetReads::SortedRead::Never: tried = true; return false;
    case RowSetReads::SortedRead::Whole: ms = std::numeric_limits<qint64>::max() / 2; break;
    }
    if (!sortedInOneRead(ms))
        return false;
    finish();
    return true;
}

void RowSet::Store::take(int upTo)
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
bool RowSet::Store::takeFor(int ms, bool oneRead)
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
            // A piece reads at most as long as a short read (a longer read
            // stays open for the next piece).
            do
                read(std::numeric_limits<int>::max(), oneRead ? std::max<qint64>(ms, ReadMs) : -1);
            while (!whole && !sortPending() && !oneRead && t.elapsed() < ms);
            if (sortPending())
                waitSorted(int(std::max<qint64>(0, ms - t.elapsed())));
        },
        !oneRead);
    return whole;
}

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
bool RowSet::takeStep(int waitMs, bool *held) const
{
    d->noWait = held != nullptr;
    d->fileHeld = false;
    bool whole = false;
    try {
        whole = d->takeFor(waitMs, true);
    } catch (...) {
        d->noWait = false;
        throw;
    }
    d->noWait = false;
    if (held)
        *held = d->fileHeld;
    return whole;
}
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
bool RowSet::readOpen() const { return bool(d->reading); }
void RowSet::letGo() const { d->endOpenRead(); }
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
