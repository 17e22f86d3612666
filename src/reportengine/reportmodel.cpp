#include "reportengine/reportmodel.h"

#include "engine/reports/raprecordsource.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "core/sqlfunctions.h"
#include "engine/reports/expopcje.h"
#include "reportengine/reportlayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <sqlcipher/sqlite3.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace lumo::report {

// Where a report's rows come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // A reader of the named layout fields from row `from` on.
    virtual std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) = 0;
    virtual int count() = 0;
    virtual const RowTable *table() const { return nullptr; }
};

namespace {

// A stored value as a report holds it for a field of that kind: amounts as
// Currency (stored in ten-thousandths), dates as QDate, yes/no as bool.
QVariant cellOf(const QVariant &v, FieldKind kind, const QString &name)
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

// The value of a set's column as cellOf makes it, read straight from the
// statement for the usual stored forms (an amount or a whole number as an
// integer, a date as "yyyy-MM-dd..." text, a text as text).
QVariant cellAt(sqlite3_stmt *st, int i, FieldKind kind, const QString &name)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        if (kind == FieldKind::Amount)
            return QVariant::fromValue(Currency::fromRaw(sqlite3_column_int64(st, i)));
        if (kind == FieldKind::Integer)
            return QVariant(qint64(sqlite3_column_int64(st, i)));
        break;
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        const int bytes = sqlite3_column_bytes(st, i);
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
        break;
    }
    default: break;
    }
    return cellOf(ColumnValue(st, i), kind, name);
}

int indexOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

class TableReader final : public RowReader {
public:
    explicit TableReader(const RowTable &t) : m_t(t) {}
    bool has(int row) override { return row >= 0 && row < m_t.rowCount(); }
    const QVariant &at(int row, int column) const override { return m_t.at(row, column); }
    void keepFrom(int) override {}
    int first() const override { return 0; }
    int column(const QString &name) const override { return m_t.column(name); }

private:
    const RowTable &m_t;
};

class TableSource final : public RowSource {
public:
    explicit TableSource(RowTable t) : m_t(std::move(t)) {}
    std::unique_ptr<RowReader> read(const Report &, const QStringList &, int) override
    {
        return std::make_unique<TableReader>(m_t);
    }
    int count() override { return m_t.rowCount(); }
    const RowTable *table() const override { return &m_t; }

private:
    RowTable m_t;
};

// The query's columns of the names (case-insensitive); a missing one throws.
std::vector<int> queryColumns(Statement &st, const QStringList &names, const QString &report)
{
    QStringList have;
    for (int i = 0; i < st.columnCount(); ++i)
        have << st.columnName(i);
    std::vector<int> out;
    for (const QString &n : names) {
        const int c = indexOf(have, n);
        if (c < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(report, n));
        out.push_back(c);
    }
    return out;
}

// The rows of a set from a row on, converted as they are read; the rows let
// go are dropped. Its statement is on the set's own store, never on the
// shared file.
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
    ~SetReader() override { sqlite3_finalize(m_st); }
    bool has(int row) override
    {
        while (!m_done && row >= m_base + int(m_rows.size())) {
            if (!stepped(row)) {
                m_done = true;
                break;
            }
            // A row let go lends its room to the next.
            std::vector<QVariant> cells;
            if (!m_spare.empty()) {
                cells = std::move(m_spare.back());
                m_spare.pop_back();
                cells.clear();
            }
            cells.reserve(m_kinds.size());
            for (size_t i = 0; i < m_kinds.size(); ++i)
                cells.push_back(cellAt(m_st, int(i), m_kinds[i], m_names[int(i)]));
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
            sqlite3_reset(m_st);
            sqlite3_bind_int64(m_st, 1, row);
        }
    }
    int first() const override { return m_base; }
    int column(const QString &name) const override { return indexOf(m_names, name); }

private:
    // Steps to the next row of the set; at the end of the rows held while
    // the set is still being taken, takes on (a page's worth past `row`)
    // and reads on from there.
    bool stepped(int row)
    {
        for (;;) {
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
    std::vector<FieldKind> m_kinds;
    std::deque<std::vector<QVariant>> m_rows;
    static constexpr size_t kSpare = 16;
    std::vector<std::vector<QVariant>> m_spare;
    int m_base = 0;
    bool m_done = false;
};

class SetSource final : public RowSource {
public:
    explicit SetSource(std::shared_ptr<const RowSet> set) : m_set(std::move(set)) {}
    std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) override
    {
        return m_set->read(r, names, from);
    }
    int count() override { return m_set->count(); }
    const std::shared_ptr<const RowSet> &set() const { return m_set; }

private:
    std::shared_ptr<const RowSet> m_set;
};

} // namespace

// ---- the set's take ----

namespace {

// Splits SQL text at its top level (outside quotes and brackets).
struct SqlScan {
    // The place of each top-level word (upper case) in the text.
    static int find(const QString &sql, const QString &word, int from = 0, bool last = false)
    {
        int depth = 0, found = -1;
        QChar quote;
        for (int i = 0; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
            else if (c == QLatin1Char('['))
                quote = QLatin1Char(']');
            else if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (depth == 0 && i >= from && (i == 0 || !sql.at(i - 1).isLetterOrNumber())
                     && sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
                     && (i + word.size() == sql.size() || !sql.at(i + word.size()).isLetterOrNumber())) {
                if (!last)
                    return i;
                found = i;
            }
        }
        return found;
    }
    static QStringList items(const QString &list) { return SqlListItems(list); }
};

// How a query is taken in short reads. Its ORDER BY ends in a row key (a
// table's rowid), so every row has a place of its own in the order.
// - An order that an index serves, every item in one direction: its rows
//   come in that order, and each read goes on after the last row taken
//   (the order's values of that row), which the engine finds through the
//   order's index, so a read costs the rows it gives, never a skip from the
//   top.
// - Any other order (a column no index serves, items in both directions):
//   the rows are read in the order of the row key's own table (each read
//   after the last key taken), each with its order's values beside it, and
//   put in the order in the set's own store once the last is read, so no
//   read of the shared file sorts anything (`sortAfter`).
// A query that is not one plain SELECT with such an order is taken in one
// read.
struct Keyset {
    QString sql; // the query with the extra columns (below), from the start
    // The rows after the last one taken, in order: arm i (0-based) holds the
    // rows whose first i order values equal the last row's and whose next
    // one comes after it ("k1 = ? AND … AND ki > ?"); the deepest arm comes
    // first. Each arm is a plain range of the order's index (a row value
    // "(k1, …) > (…)" is served only by its leading plain columns, which
    // would read a whole month again at every read). The values are bound
    // after the query's own.
    QStringList arms;
    QStringList plainArms; // the same with the range term kept from the indexes ("+k > ?")
    int keys = 0;          // the extra columns a read goes on after, last in each row
    // Sorted in the store: the order's values (every item but the row key)
    // come as extra columns before the row key; `storeOrder` orders the
    // store's copies of them ("o0 COLLATE NOCASE DESC, …, k").
    bool sortAfter = false;
    int orderValues = 0;
    QString storeOrder;
};

// An ORDER BY item: its expression and direction.
struct OrderItem {
    QString expr;
    bool desc = false;
};

// A plain SELECT's parts: the text up to FROM, from FROM to ORDER BY, and
// its order's items (column numbers written as the select items they
// name); nothing when it is not one plain SELECT ordered by a row key.
struct PlainSelect {
    QString head, body;
    std::vector<OrderItem> order;
    QString rowKeyTable; // the row key's table ("" when it is not named)
};

std::optional<PlainSelect> plainSelectOf(const QString &text)
{
    const QString sql = text.trimmed();
    const int select = SqlScan::find(sql, QStringLiteral("SELECT"));
    const int from = SqlScan::find(sql, QStringLiteral("FROM"));
    const int order = SqlScan::find(sql, QStringLiteral("ORDER"), 0, true);
    if (select != 0 || from < 0 || order < from)
        return std::nullopt;
    for (const char *word : {"DISTINCT", "GROUP", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "HAVING", "WITH"})
        if (SqlScan::find(sql, QLatin1String(word)) >= 0)
            return std::nullopt;
    static const QRegularExpression orderBy(QStringLiteral("^ORDER\\s+BY\\s+(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    const auto m = orderBy.match(sql.mid(order));
    if (!m.hasMatch() || m.captured(1).contains(QLatin1Char('?')))
        return std::nullopt;
    static const QRegularExpression direction(QStringLiteral("^(.*?)\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rowKey(QStringLiteral("^(?:(\\w+)\\.)?(rowid|_rowid_|oid)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    PlainSelect p;
    p.head = sql.left(from);
    p.body = sql.mid(from, order - from).trimmed();
    const QString orderText = RapOrderExpressions(m.captured(1), sql.mid(6, from - 6));
    for (const QString &item : SqlScan::items(orderText)) {
        OrderItem o{item, false};
        if (const auto dm = direction.match(item); dm.hasMatch()) {
            o.expr = dm.captured(1).trimmed();
            o.desc = dm.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        if (o.expr.isEmpty() || number.match(o.expr).hasMatch())
            return std::nullopt;
        p.order.push_back(o);
        if (const auto km = rowKey.match(o.expr); km.hasMatch()) {
            p.rowKeyTable = km.captured(1);
            return p;
        }
    }
    return std::nullopt; // no row key: rows of equal values have no order of their own
}

// The query with extra columns, and with a condition added to its own.
QString withColumns(const PlainSelect &p, const QStringList &columns, const QString &condition,
                    const QString &orderText)
{
    const QString head =
        p.head.trimmed() + QStringLiteral(", ") + columns.join(QStringLiteral(", ")) + QLatin1Char(' ');
    const int where = SqlScan::find(p.body, QStringLiteral("WHERE"));
    QString body = p.body;
    if (!condition.isEmpty())
        body = where >= 0 ? p.body.left(where) + QStringLiteral("WHERE (") + p.body.mid(where + 5).trimmed()
                                + QStringLiteral(") AND ") + condition
                          : p.body + QStringLiteral(" WHERE ") + condition;
    return head + body + QStringLiteral(" ORDER BY ") + orderText;
}

// Reads in the order's index: every item in one direction.
std::optional<Keyset> keysetOf(const PlainSelect &p)
{
    for (const OrderItem &o : p.order)
        if (o.desc != p.order.front().desc)
            return std::nullopt;
    const bool desc = p.order.front().desc;
    QStringList keys;
    for (const OrderItem &o : p.order)
        keys << o.expr;
    Keyset k;
    k.keys = int(keys.size());
    QString ordered;
    for (const QString &key : keys)
        ordered +=
            (ordered.isEmpty() ? QString() : QStringLiteral(", ")) + key + (desc ? QStringLiteral(" DESC") : QString());
    k.sql = withColumns(p, keys, QString(), ordered);
    for (int i = k.keys - 1; i >= 0; --i) {
        for (const bool plus : {false, true}) {
            QString after;
            for (int j = 0; j < i; ++j)
                after += keys[j] + QStringLiteral(" = ? AND ");
            after += (plus ? QStringLiteral("+") : QString()) + keys[i]
                     + (desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
            (plus ? k.plainArms : k.arms) << withColumns(p, keys, after, ordered);
        }
    }
    return k;
}

// The collating sequence the engine sorts an order item by: the one it
// names ("x COLLATE PL"), a column's own (as the table declares it), none
// for a number or a function's result; nothing when it cannot be told (the
// set is then taken in one read, sorted by the engine itself).
std::optional<QString> collationOf(Database &db, const OrderItem &o, const QString &rowKeyTable)
{
    static const QRegularExpression named(QStringLiteral("^.*\\sCOLLATE\\s+(\\w+)$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    static const QRegularExpression number(QStringLiteral("^CAST\\s*\\(.*\\sAS\\s+(INTEGER|REAL|NUMERIC)\\s*\\)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression function(QStringLiteral("^\\w+\\s*\\(.*\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = named.match(o.expr); m.hasMatch())
        return m.captured(1);
    if (number.match(o.expr).hasMatch())
        return QStringLiteral("BINARY");
    static const QRegularExpression bare(QStringLiteral("^\\w+$"));
    const auto m = column.match(o.expr);
    if (m.hasMatch() || (bare.match(o.expr).hasMatch() && !rowKeyTable.isEmpty())) {
        // A column not named with its table is looked for in the row key's.
        const char *collation = nullptr;
        const QByteArray table = (m.hasMatch() ? m.captured(1) : rowKeyTable).toUtf8(),
                         name = (m.hasMatch() ? m.captured(2) : o.expr).toUtf8();
        if (sqlite3_table_column_metadata(db.handle(), nullptr, table.constData(), name.constData(), nullptr,
                                          &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || !collation)
            return std::nullopt;
        return QString::fromUtf8(collation);
    }
    // A function of its arguments (Nz(x, ''), lower(x)) has no collating
    // sequence of its own unless one is named inside it.
    if (function.match(o.expr).hasMatch() && !o.expr.contains(QLatin1String("COLLATE"), Qt::CaseInsensitive))
        return QStringLiteral("BINARY");
    return std::nullopt;
}

// Reads in the row key's table's order, sorted in the store.
std::optional<Keyset> sortedAfterOf(Database &db, const PlainSelect &p)
{
    if (p.rowKeyTable.isEmpty())
        return std::nullopt;
    Keyset k;
    k.sortAfter = true;
    k.keys = 1;
    QStringList columns;
    for (size_t i = 0; i + 1 < p.order.size(); ++i) {
        const auto collation = collationOf(db, p.order[i], p.rowKeyTable);
        if (!collation)
            return std::nullopt;
        columns << p.order[i].expr;
        k.storeOrder += QStringLiteral("o%1 COLLATE %2%3, ")
                            .arg(i)
                            .arg(*collation, p.order[i].desc ? QStringLiteral(" DESC") : QString());
    }
    const OrderItem &key = p.order.back();
    k.storeOrder += QStringLiteral("k") + (key.desc ? QStringLiteral(" DESC") : QString());
    k.orderValues = int(columns.size());
    columns << key.expr;
    // The key's table is read in its own order, never through an index of
    // the query's conditions (whose rows would have to be sorted by key).
    static const QRegularExpression keyword(QStringLiteral("^(LEFT|INNER|CROSS|NATURAL|JOIN|WHERE|ON|USING)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression table(
        QStringLiteral("(\\bFROM\\s+|\\bJOIN\\s+|,\\s*)(%1)(\\s+|$)").arg(QRegularExpression::escape(p.rowKeyTable)),
        QRegularExpression::CaseInsensitiveOption);
    PlainSelect byKey = p;
    for (auto it = table.globalMatch(p.body); it.hasNext();) {
        const auto m = it.next();
        const QString rest = p.body.mid(m.capturedEnd(3));
        if (rest.isEmpty() || rest.startsWith(QLatin1Char(',')) || keyword.match(rest).hasMatch()) {
            byKey.body = p.body.left(m.capturedEnd(2)) + QStringLiteral(" NOT INDEXED") + p.body.mid(m.capturedEnd(2));
            break;
        }
    }
    k.sql = withColumns(byKey, columns, QString(), key.expr);
    k.arms << withColumns(byKey, columns, key.expr + QStringLiteral(" > ?"), key.expr);
    k.plainArms = k.arms;
    return k;
}

} // namespace

namespace {

RowSetReads g_reads;

// How long one read of the shared file may last before it lets go (the
// next goes on after its last row): short at first; once another station's
// commits made the set begin again twice, long reads (fewer of them, so
// fewer commits fall between two; another station still waits under a
// second). After Retakes beginnings the set goes on through the commits
// that follow, each row once (a row met again fails the set): a set that
// one long read takes whole is still one state; a larger one is not held
// in one read, since another station must never wait for a whole take.
constexpr qint64 ReadMs = 40;
constexpr qint64 LongReadMs = 500;
constexpr int LongReadsAfter = 2;
constexpr int Retakes = 4;
// How long a set to be sorted in its store is first tried in one read
// sorted by the engine (a month of a large file, sorted through the
// conditions' index, comes whole at once).
constexpr qint64 SortedReadMs = 100;

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

} // namespace

// Whether the engine sorts the whole query before its first row (no index
// serves its order).
static bool sortsWhole(Database &db, const QString &sql)
{
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (plan.step())
        if (plan.value(3).toString().contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")))
            return true;
    return false;
}

// How many terms of its first table's search the engine's plan serves from
// an index ("USING INDEX x (a=? AND b>?)": 2).
static int indexedTerms(Database &db, const QString &sql)
{
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    return plan.step() ? int(plan.value(3).toString().count(QLatin1Char('?'))) : 0;
}

// Each arm as the plan serves it best: an arm whose range the engine would
// seek in another index (a document's number in the primary key) while its
// equal terms narrow the order's index further keeps its range off the
// indexes.
static void chooseArms(Database &db, Keyset &k)
{
    for (int i = 0; i < k.arms.size(); ++i)
        if (indexedTerms(db, k.plainArms[i]) > indexedTerms(db, k.arms[i]))
            k.arms[i] = k.plainArms[i];
}

RowSetReads setRowSetReads(RowSetReads reads)
{
    std::swap(g_reads, reads);
    return reads;
}

// The store: a connection of its own, in memory, with a private database
// attached from a file in the temporary folder, keyed with a fresh random
// key (so no row reaches the disk in clear, whatever the file the rows come
// from) and unlinked at once (it goes with the set, or with the program).
// One table of the rows in the set's order, keyed by their place. The
// shared file is read in short reads (see Keyset); a query without such an
// order is read in one read, whose statement goes back, reset, with its
// last row.
struct RowSet::Store {
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    Database *shared = nullptr;
    QString sql;
    QVariantList params;
    QStringList names;
    QString report;
    QString folder; // where the store's file is
    std::optional<Keyset> keyset;
    std::unique_ptr<Statement> query; // a set without a keyset: its one read, until whole
    std::vector<int> columns;
    QVariantList lastKey; // a keyset's: the order's values of the last row taken
    int count = 0;        // the rows in their places (a set sorted in the store: none until whole)
    int held = 0;         // the rows copied
    int generation = 0;
    int retakes = 0;
    int reads = 0;
    bool whole = false;
    bool begun = false;
    std::pair<qint64, qint64> state{-1, -1}; // the shared file's data version and own changes
    std::optional<Error> failure;
    ~Store()
    {
        query.reset();
        sqlite3_finalize(insert);
        if (db)
            sqlite3_close_v2(db);
    }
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
    // A failure of the store: a full disk is said as such (which folder,
    // how much the set needs there), anything else with the engine's words.
    [[noreturn]] void storeFailed(int code, const QString &why) const
    {
        if (code != SQLITE_FULL)
            fail(why);
        const auto pragma = [this](const char *text) {
            qint64 n = 0;
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, text, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return n;
        };
        const qint64 used = pragma("PRAGMA zbior.page_count") * pragma("PRAGMA zbior.page_size");
        // How many rows the set has: what each row took so far, for all.
        qint64 need = 0;
        try {
            Statement all(*shared, QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')'));
            all.bindAll(params);
            if (all.step() && held > 0)
                need = used / held * all.value(0).toLongLong();
        } catch (const Error &) {
        }
        need = std::max(need, used + (1 << 20));
        Raise(ErrNo::PathFileAccess,
              QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” zabrakło miejsca na jego "
                             "wiersze: potrzebują tam około %2 MB wolnego miejsca. Zwolnij miejsce w tym folderze "
                             "albo wskaż inny folder tymczasowy (zmienna środowiskowa TMPDIR) i spróbuj ponownie.")
                  .arg(QDir::toNativeSeparators(folder), megabytes(need)));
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
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        // Nobody else's, and it goes with the set: one thread (no mutex),
        // no journal, no waiting for the disk, a small cache (the rest goes
        // to the file as the rows come, so the set's last read does not
        // write a large cache at once while a window waits for it).
        try {
            exec("PRAGMA zbior.journal_mode = OFF; PRAGMA zbior.synchronous = OFF; PRAGMA zbior.cache_size = -4096");
            QString create = QStringLiteral("CREATE TABLE zbior.w (seq INTEGER PRIMARY KEY");
            QString insertText = QStringLiteral("INSERT INTO zbior.w VALUES (?");
            for (int i = 0; i < names.size(); ++i) {
                create += QStringLiteral(", c%1").arg(i);
                insertText += QStringLiteral(", ?");
            }
            // A set read in short reads holds each row's key once; one
            // sorted in the store holds the order's values beside it.
            if (keyset) {
                create += QStringLiteral(", k UNIQUE");
                insertText += QStringLiteral(", ?");
                for (int i = 0; i < keyset->orderValues; ++i) {
                    create += QStringLiteral(", o%1").arg(i);
                    insertText += QStringLiteral(", ?");
                }
            }
            exec((create + QLatin1Char(')')).toUtf8().constData());
            const QByteArray text = (insertText + QLatin1Char(')')).toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &insert, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(db)));
        } catch (...) {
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
    // Binds column c of the query as the insert's parameter i (1-based).
    // Texts are bound where the query holds them (no copy): they stay valid
    // until the query steps on, after the insert.
    void bindColumn(sqlite3_stmt *h, int c, int i) const
    {
        switch (sqlite3_column_type(h, c)) {
        case SQLITE_INTEGER: sqlite3_bind_int64(insert, i, sqlite3_column_int64(h, c)); break;
        case SQLITE_FLOAT: sqlite3_bind_double(insert, i, sqlite3_column_double(h, c)); break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(h, c));
            sqlite3_bind_text(insert, i, text, sqlite3_column_bytes(h, c), SQLITE_STATIC);
            break;
        }
        case SQLITE_BLOB: {
            const int bytes = sqlite3_column_bytes(h, c);
            if (bytes > 0)
                sqlite3_bind_blob(insert, i, sqlite3_column_blob(h, c), bytes, SQLITE_STATIC);
            else
                sqlite3_bind_zeroblob(insert, i, 0);
            break;
        }
        default: sqlite3_bind_null(insert, i);
        }
    }
    // Copies the row the query stands on (with its row key: keyColumn >= 0,
    // and the order's values just before it).
    void copyRow(sqlite3_stmt *h, int keyColumn = -1)
    {
        const int n = int(columns.size());
        if (keyColumn >= 0) {
            sqlite3_bind_int64(insert, n + 2, sqlite3_column_int64(h, keyColumn));
            for (int i = 0; i < keyset->orderValues; ++i)
                bindColumn(h, keyColumn - keyset->orderValues + i, n + 3 + i);
        }
        sqlite3_bind_int64(insert, 1, held);
        for (int i = 0; i < n; ++i)
            bindColumn(h, columns[size_t(i)], i + 2);
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (rc == SQLITE_CONSTRAINT && keyColumn >= 0)
            throw Again(); // a row moved behind the reads made: met twice
        if (rc != SQLITE_DONE)
            storeFailed(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        ++held;
        if (!keyset || !keyset->sortAfter)
            count = held;
    }
    void finish()
    {
        // Rows read in their key's order take their places in the set's
        // order now: the store sorts them, the shared file is not read.
        if (keyset && keyset->sortAfter) {
            exec("CREATE TABLE zbior.p (place INTEGER PRIMARY KEY, seq INTEGER)");
            exec(("INSERT INTO zbior.p (seq) SELECT seq FROM zbior.w ORDER BY " + keyset->storeOrder)
                     .toUtf8()
                     .constData());
            count = held;
        }
        exec("COMMIT");
        whole = true;
    }
    struct Again {};
    // Everything taken so far goes: the file changed under the set.
    void again()
    {
        if (++retakes > Retakes)
            Raise(ErrNo::RecordLocked,
                  QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych danych, "
                                 "a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za chwilę."));
        exec("DELETE FROM zbior.w");
        count = 0;
        held = 0;
        lastKey.clear();
        ++generation;
    }
    // One read of the shared file: rows until `upTo` are held, the read
    // has lasted ReadMs or the query ends; then the file is let go. The
    // reads of one set see one state of the file: when another station
    // (or this connection) committed between two of them, the set is
    // taken again from its first row.
    void read(int upTo)
    {
        if (!keyset) {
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
        const auto before = fileState();
        if (begun && before != state && retakes < Retakes)
            again();
        begun = true;
        state = before;
        bool ended = false;
        try {
            QElapsedTimer t;
            t.start();
            const qint64 limit = retakes < LongReadsAfter ? ReadMs : LongReadMs;
            int got = 0;
            const QVariantList from = lastKey;
            // From the start, or arm by arm after the last row taken.
            for (int arm = from.isEmpty() ? -1 : 0; arm < int(keyset->arms.size()); ++arm) {
                Statement st(*shared, arm < 0 ? keyset->sql : keyset->arms[arm]);
                QVariantList values = params;
                values += from.mid(0, keyset->keys - arm);
                st.bindAll(values);
                if (columns.empty())
                    columns = queryColumns(st, names, report);
                sqlite3_stmt *h = st.handle();
                const int keyFrom = st.columnCount() - keyset->keys;
                // A row copied, then the read stops when its time is up:
                // the statement stands on that row, whose order values the
                // next read goes on after.
                bool stopped = false;
                while (st.step()) {
                    copyRow(h, st.columnCount() - 1);
                    ++got;
                    if (count >= upTo || t.elapsed() >= limit || (g_reads.rows > 0 && got >= g_reads.rows)) {
                        lastKey.clear();
                        for (int i = 0; i < keyset->keys; ++i)
                            lastKey << ColumnValue(h, keyFrom + i);
                        stopped = true;
                        break;
                    }
                }
                if (stopped)
                    break;
                if (arm < 0 || arm + 1 == int(keyset->arms.size()))
                    ended = true;
                if (arm < 0)
                    break;
            }
        } catch (const Again &) {
            again();
            return;
        }
        ++reads;
        if (ended) {
            // The last read saw the state the others saw.
            if (fileState() != state && retakes < Retakes) {
                again();
                return;
            }
            finish();
        } else if (g_reads.between) {
            g_reads.between(reads);
        }
    }
    // A set to be sorted in the store, tried first in one read sorted by
    // the engine that gives up after SortedReadMs: true when it came whole
    // (then its rows stand in their places); else nothing is kept and the
    // set is taken in short reads.
    bool sortedInOneRead()
    {
        struct Deadline {
            QElapsedTimer t;
            static int check(void *p) { return static_cast<Deadline *>(p)->t.elapsed() > SortedReadMs ? 1 : 0; }
        } deadline;
        Statement st(*shared, sql);
        st.bindAll(params);
        if (columns.empty())
            columns = queryColumns(st, names, report);
        sqlite3 *h = shared->handle();
        deadline.t.start();
        sqlite3_progress_handler(h, 1000, &Deadline::check, &deadline);
        int rc = SQLITE_ROW;
        try {
            while ((rc = sqlite3_step(st.handle())) == SQLITE_ROW)
                copyRow(st.handle());
        } catch (...) {
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
            throw;
        }
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        sqlite3_reset(st.handle());
        if (rc == SQLITE_DONE) {
            count = held;
            return true;
        }
        // Too long (or failed: the short reads say why): the reads begin.
        exec("DELETE FROM zbior.w");
        count = held = 0;
        return false;
    }
    // Runs a step of the take; a failure fails the set for good: every
    // later use raises it again.
    template <class F>
    void guarded(F f)
    {
        check();
        if (whole)
            return;
        try {
            f();
        } catch (const Error &e) {
            failure = e;
            query.reset();
            throw;
        } catch (const std::exception &e) {
            failure = Error(ErrNo::General, ProductName(), QString::fromLocal8Bit(e.what()));
            query.reset();
            throw *failure;
        }
    }
    void take(int upTo)
    {
        guarded([&] {
            while (!whole && count < upTo)
                read(upTo);
        });
    }
    bool takeFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        guarded([&] {
            do
                read(std::numeric_limits<int>::max());
            while (!whole && t.elapsed() < ms);
        });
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
int RowSet::column(const QString &name) const { return indexOf(d->names, name); }
bool RowSet::taken() const { return d->whole && !d->failure; }
bool RowSet::failed() const { return bool(d->failure); }
void RowSet::check() const { d->check(); }
void RowSet::takeRows(int upTo) const { d->take(upTo); }
bool RowSet::takeFor(int ms) const { return d->takeFor(ms); }
int RowSet::generation() const { return d->generation; }
bool RowSet::holdsFile() const { return bool(d->query); }
int RowSet::takenCount() const
{
    d->check();
    return d->count;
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
    // In the order's index when one serves it; else in the row key's own
    // order, sorted in the store; else (no plain order, or one the key's
    // table cannot be read in) in one read.
    if (const auto plain = plainSelectOf(sql)) {
        s.keyset = keysetOf(*plain);
        if (s.keyset && sortsWhole(db, s.keyset->sql))
            s.keyset.reset(); // every read would sort the whole query again
        if (s.keyset)
            chooseArms(db, *s.keyset);
        else if ((s.keyset = sortedAfterOf(db, *plain)) && sortsWhole(db, s.keyset->sql))
            s.keyset.reset();
    }
    s.open();
    if (!s.keyset) {
        s.query = std::make_unique<Statement>(db, sql);
        try {
            s.query->bindAll(params);
            s.columns = queryColumns(*s.query, names, report);
        } catch (...) {
            s.query.reset();
            throw;
        }
    }
    // (Reads held to a number of rows, as tests ask, are never tried so.)
    if (s.keyset && s.keyset->sortAfter && g_reads.rows == 0) {
        bool whole = false;
        s.guarded([&] { whole = s.sortedInOneRead(); });
        if (whole) {
            s.keyset.reset(); // in the engine's order: nothing to sort
            s.guarded([&] { s.finish(); });
            return set;
        }
    }
    s.take(first < 0 ? std::numeric_limits<int>::max() : std::max(1, first));
    return set;
}

std::unique_ptr<RowReader> RowSet::read(const Report &r, const QStringList &names, int from) const
{
    d->check();
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < names.size(); ++i) {
        const int c = column(names[i]);
        if (c < 0)
            Raise(ErrNo::FieldNotFound,
                  QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(r.name, names[i]));
        sql += (i ? QStringLiteral(", w.c%1") : QStringLiteral("w.c%1")).arg(c);
    }
    if (names.isEmpty())
        sql += QStringLiteral("NULL");
    // A set sorted in the store: the places of its rows (from 1).
    if (d->keyset && d->keyset->sortAfter)
        sql += QStringLiteral(" FROM zbior.p JOIN zbior.w ON w.seq = p.seq WHERE p.place > ?1 ORDER BY p.place");
    else
        sql += QStringLiteral(" FROM zbior.w WHERE seq >= ?1 ORDER BY seq");
    return std::make_unique<SetReader>(*this, d->db, sql, r, names, std::max(0, from));
}

QVariant FormatContext::value(const QString &field) const { return report.value(row, field); }

ReportObject *Section::findObject(const QString &n) const
{
    for (auto &o : objects)
        if (o->name == n)
            return o.get();
    return nullptr;
}

int RowTable::column(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowTable::setColumns(const QStringList &names)
{
    m_names = names;
    m_cells.clear();
    m_rows = 0;
}

void RowTable::appendRow(const QVariantList &values)
{
    for (int i = 0; i < m_names.size(); ++i)
        m_cells.push_back(i < values.size() ? values[i] : QVariant());
    ++m_rows;
}

Report::Report() = default;
Report::~Report() = default;

Section *Report::findSection(const QString &n) const
{
    for (auto &s : sections)
        if (s->name == n)
            return s.get();
    return nullptr;
}

ReportObject *Report::findObject(const QString &n) const
{
    for (auto &s : sections)
        if (ReportObject *o = s->findObject(n))
            return o;
    return nullptr;
}

Section &Report::section(const QString &n)
{
    if (Section *s = findSection(n))
        return *s;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma sekcji o nazwie %2.").arg(name, n));
}

ReportObject &Report::object(const QString &n)
{
    if (ReportObject *o = findObject(n))
        return *o;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma obiektu o nazwie %2.").arg(name, n));
}

void Report::forEachObject(const std::function<void(Section &, ReportObject &)> &f)
{
    for (auto &s : sections)
        for (auto &o : s->objects)
            f(*s, *o);
}

std::vector<ReportObject *> Report::objectsWithPrefix(const QString &prefix) const
{
    std::vector<ReportObject *> out;
    for (auto &s : sections)
        for (auto &o : s->objects)
            if (o->name.startsWith(prefix, Qt::CaseSensitive))
                out.push_back(o.get());
    return out;
}

QString Report::documentName() const { return m_documentName.isEmpty() ? name : m_documentName; }

void Report::setDocumentName(const QString &documentName)
{
    m_documentName = documentName.simplified().isEmpty() ? QString() : ExpBezpiecznaNazwa(documentName.simplified());
}

void Report::onFormat(const QString &sectionName, FormatRoutine routine)
{
    section(sectionName).format = std::move(routine);
}

int Report::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant Report::value(int row, const QString &field) const
{
    if (row < 0)
        return QVariant();
    RowReader *rd = currentRows;
    std::unique_ptr<RowReader> own;
    if (!rd) {
        // Outside a layout (a name taken from the first row): that row of
        // every field, read for it.
        if (!m_source)
            return QVariant();
        QStringList names;
        if (auto *set = dynamic_cast<SetSource *>(m_source.get()))
            names = set->set()->names();
        else
            for (const FieldDef &f : fields)
                names << f.name;
        if (indexOf(names, field) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
        own = m_source->read(*this, names, row);
        rd = own.get();
    }
    if (!rd->has(row))
        return QVariant();
    const int c = rd->column(field);
    if (c < 0)
        Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
    return rd->at(row, c);
}

QStringList Report::printedFields() const
{
    QSet<QString> used;
    for (auto &s : sections)
        for (auto &o : s->objects)
            if (o->kind == ObjectKind::Field && !o->field.isEmpty())
                used.insert(o->field.toLower());
    for (const Group &g : groups)
        used.insert(g.field.toLower());
    for (const QString &f : codeFields)
        used.insert(f.toLower());
    QStringList out;
    for (const FieldDef &f : fields)
        if (used.contains(f.name.toLower()))
            out << f.name;
    return out;
}

void Report::bind(Recordset &rs)
{
    QStringList names;
    for (const FieldDef &f : fields) {
        if (!rs.hasField(f.name))
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
        names << f.name;
    }
    RowTable t;
    t.setColumns(names);
    QVariantList row;
    row.reserve(names.size());
    if (!rs.bof() || !rs.eof())
        rs.moveFirst();
    while (!rs.eof()) {
        row.clear();
        for (const FieldDef &f : fields)
            row << cellOf(rs.value(f.name), f.kind, f.name);
        t.appendRow(row);
        rs.moveNext();
    }
    bind(std::move(t));
}

void Report::bind(RowTable rows)
{
    for (const FieldDef &f : fields)
        if (rows.column(f.name) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
    m_source = std::make_shared<TableSource>(std::move(rows));
    m_all.reset();
    relayout();
}

void Report::bind(Database &db, const QString &sql, const QVariantList &params, int first)
{
    {
        // Every field of the record layout is in the query (checked before
        // anything is read).
        Statement st(db, sql);
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        queryColumns(st, names, name);
    }
    bind(std::shared_ptr<const RowSet>(RowSet::take(db, sql, params, printedFields(), name, first)));
}

void Report::bind(std::shared_ptr<const RowSet> rows)
{
    for (const QString &f : printedFields())
        if (rows->column(f) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f));
    m_source = std::make_shared<SetSource>(std::move(rows));
    m_all.reset();
    relayout();
}

std::shared_ptr<const RowSet> Report::rowSet() const
{
    auto *set = dynamic_cast<SetSource *>(m_source.get());
    return set ? set->set() : nullptr;
}

const RowTable &Report::rows()
{
    static const RowTable none;
    if (!m_source)
        return none;
    if (const RowTable *t = m_source->table())
        return *t;
    if (!m_all) {
        const QStringList names = rowSet()->names();
        auto t = std::make_unique<RowTable>();
        t->setColumns(names);
        std::unique_ptr<RowReader> rd = m_source->read(*this, names, 0);
        QVariantList row;
        for (int r = 0; rd->has(r); ++r) {
            row.clear();
            for (int c = 0; c < names.size(); ++c)
                row << rd->at(r, c);
            t->appendRow(row);
            rd->keepFrom(r + 1);
        }
        m_all = std::move(t);
    }
    return *m_all;
}

int Report::rowCount() { return m_source ? m_source->count() : 0; }

int Report::column(const QString &field) const
{
    if (!m_source)
        return -1;
    if (const RowTable *t = m_source->table())
        return t->column(field);
    const std::shared_ptr<const RowSet> set = rowSet();
    return set && set->column(field) >= 0 ? indexOf(printedFields(), field) : -1;
}

std::unique_ptr<RowReader> Report::readRows(int from)
{
    if (!m_source)
        return std::make_unique<TableReader>(rows());
    return m_source->read(*this, printedFields(), std::max(0, from));
}

QSizeF Report::pageSizeTwips() const
{
    QSizeF s = pageSize.size(QPageSize::Inch) * TwipsPerInch;
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QMarginsF Report::effectiveMargins() const
{
    return QMarginsF(std::max({margins.left(), unprintable.left(), minimumMargins.left()}),
                     std::max({margins.top(), unprintable.top(), minimumMargins.top()}),
                     std::max({margins.right(), unprintable.right(), minimumMargins.right()}),
                     std::max({margins.bottom(), unprintable.bottom(), minimumMargins.bottom()}));
}

QPageLayout Report::pageLayout() const
{
    QPageLayout l(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

Pages &Report::pages()
{
    if (!m_pages)
        m_pages = std::make_unique<Pages>(*this);
    return *m_pages;
}

int Report::pageCount() { return pages().count(); }

void Report::relayout() { m_pages.reset(); }

static QString numberText(double d)
{
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatValue(const QVariant &v, ValueFormat format, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return format == ValueFormat::AmountOrZero ? Currency().format(2) : QString();
    if (format == ValueFormat::AmountOrZero)
        format = ValueFormat::Amount;
    if (format == ValueFormat::Auto) {
        switch (kind) {
        case FieldKind::Amount: format = ValueFormat::Amount; break;
        case FieldKind::Date: format = ValueFormat::Date; break;
        case FieldKind::Integer: format = ValueFormat::Integer; break;
        case FieldKind::Number: format = ValueFormat::Number; break;
        case FieldKind::YesNo: format = ValueFormat::YesNo; break;
        case FieldKind::Text: format = ValueFormat::Text; break;
        }
    }
    switch (format) {
    case ValueFormat::Amount: {
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(2);
        auto c = Currency::parse(v.toString());
        return c ? c->format(2) : v.toString();
    }
    case ValueFormat::Date: {
        QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
    }
    case ValueFormat::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case ValueFormat::Integer: return QString::number(v.toLongLong());
    case ValueFormat::Number:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(4, false);
        return numberText(v.toDouble());
    case ValueFormat::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ValueFormat::Text:
    case ValueFormat::AmountOrZero:
    case ValueFormat::Auto: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().format(2);
    return v.toString();
}

} // namespace lumo::report
