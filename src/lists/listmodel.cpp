#include "lists/listmodel.h"

#include "core/currency.h"
#include "controls/databasewait.h"
#include "core/schema.h"
#include "core/sqlfunctions.h"
#include "engine/reports/setquery.h"

#include <QDate>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace lumo {

QString ListQuery::whereText() const
{
    QStringList parts;
    for (const ListCondition &c : conditions)
        if (!c.sql.trimmed().isEmpty())
            parts << QStringLiteral("(") + c.sql.trimmed() + QStringLiteral(")");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList ListQuery::params() const
{
    QVariantList out;
    for (const ListCondition &c : conditions)
        if (!c.sql.trimmed().isEmpty())
            out += c.params;
    return out;
}

QString ListQuery::sqlWithSelect(const QString &selectList) const
{
    QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from;
    const QString where = whereText();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

namespace {

// True when the column alone keys the table: its AutoNumber, or a unique
// index of that one column.
bool keysTable(const QString &table, const QString &column)
{
    const TableDef *t = SchemaTable(table);
    if (!t)
        return false;
    if (t->primaryKey.size() == 1 && t->primaryKey.first().compare(column, Qt::CaseInsensitive) == 0)
        return true;
    for (const IndexDef &ix : t->indexes)
        if (ix.unique && ix.fields.size() == 1 && ix.fields.first().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString ListQuery::countSql() const
{
    // "base LEFT JOIN t ON base.x = t.key ...": such a join keeps every row
    // of the base once and adds none, so the count leaves it out unless a
    // condition names the table. Any other form of sources is counted whole.
    static const QRegularExpression base(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression join(
        QStringLiteral("^\\s+LEFT\\s+(?:OUTER\\s+)?JOIN\\s+(\\w+)\\s+ON\\s+(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString where = whereText();
    QString sources = from;
    const QRegularExpressionMatch b = base.match(from);
    if (b.hasMatch()) {
        QString kept = b.captured(1);
        int at = b.capturedEnd();
        bool plain = true;
        while (plain && at < from.size() && !from.mid(at).trimmed().isEmpty()) {
            const QRegularExpressionMatch j = join.match(from.mid(at));
            if (!j.hasMatch()) {
                plain = false;
                break;
            }
            const QString table = j.captured(1);
            // The joined table's own column of the equality.
            QString key;
            if (j.captured(2).compare(table, Qt::CaseInsensitive) == 0)
                key = j.captured(3);
            else if (j.captured(4).compare(table, Qt::CaseInsensitive) == 0)
                key = j.captured(5);
            const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(table)
                                               + QStringLiteral("\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
            if (key.isEmpty() || !keysTable(table, key) || named.match(where).hasMatch())
                kept += j.captured(0);
            at += int(j.capturedEnd());
        }
        if (plain)
            sources = kept;
    }
    // (A DISTINCT list counts its distinct rows.)
    const QString s = select.trimmed();
    if (s.startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return QStringLiteral("SELECT count(*) FROM (") + sqlWithSelect(s) + QLatin1Char(')');
    QString sql = QStringLiteral("SELECT count(*) FROM ") + sources;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString ListQuery::sql() const
{
    QString sql = sqlWithSelect(select);
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

namespace {

QString dateText(const QString &stored, bool withTime)
{
    // Stored as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    if (stored.size() >= 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-')) {
        QString out = stored.mid(8, 2) + QLatin1Char('.') + stored.mid(5, 2) + QLatin1Char('.') + stored.left(4);
        if (withTime && stored.size() > 11)
            out += QLatin1Char(' ') + stored.mid(11);
        return out;
    }
    return stored;
}

QString numberText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Double) {
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    return v.toString();
}

} // namespace

QVariant TypedCell(const QVariant &v, ColumnKind kind)
{
    if (kind != ColumnKind::Money || v.isNull() || !v.isValid() || v.metaType() == QMetaType::fromType<Currency>())
        return v;
    if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
        return QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
    if (v.metaType().id() == QMetaType::Double)
        return QVariant::fromValue(Currency::fromRaw(qint64(std::llround(v.toDouble()))));
    if (auto c = Currency::parse(v.toString()))
        return QVariant::fromValue(*c);
    return v;
}

QString FormatCell(const QVariant &v, ColumnKind kind)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (kind) {
    case ColumnKind::Money: {
        const QVariant t = TypedCell(v, kind);
        if (t.metaType() == QMetaType::fromType<Currency>())
            return t.value<Currency>().format(2);
        return v.toString();
    }
    case ColumnKind::Date: return dateText(v.toString(), false);
    case ColumnKind::DateTime: return dateText(v.toString(), true);
    case ColumnKind::YesNo:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString();
            bool ok = false;
            const qint64 n = s.toLongLong(&ok);
            return ok ? (n ? QStringLiteral("Tak") : QStringLiteral("Nie")) : s;
        }
        return v.toLongLong() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ColumnKind::Number: return numberText(v);
    case ColumnKind::Text:
    case ColumnKind::Auto: break;
    }
    if (v.metaType().id() == QMetaType::Double)
        return numberText(v);
    return v.toString();
}

namespace {

// The items of an ORDER BY list: split at the commas outside brackets and quotes.
QStringList orderItems(const QString &order)
{
    QStringList items;
    int depth = 0;
    QChar quote;
    QString item;
    for (const QChar c : order) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

} // namespace

QString ReversedOrder(const QString &orderBy)
{
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &item : orderItems(orderBy)) {
        const QRegularExpressionMatch m = direction.match(item);
        if (!m.hasMatch())
            out << item + QStringLiteral(" DESC");
        else
            out << item.left(m.capturedStart())
                       + (m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral(" ASC")
                              : QStringLiteral(" DESC"));
    }
    return out.join(QStringLiteral(", "));
}

namespace {

// A select item without its alias ("x AS y" gives "x").
QString withoutAlias(const QString &item)
{
    static const QRegularExpression alias(
        QStringLiteral("\\s+AS\\s+(\"[^\"]*\"|'[^']*'|\\[[^\\]]*\\]|`[^`]*`|\\w+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = item;
    s.remove(alias);
    return s.trimmed();
}

// The first source of a list's FROM: its table, the name the rest of the
// statement knows it by (its alias, when it has one) and where its mention
// ends (where "INDEXED BY" or "NOT INDEXED" goes). Empty when the list
// starts with no table's name.
struct FirstSource {
    QString table;
    QString name;
    int end = -1;
};
FirstSource firstSource(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QStringList joinWords = {QStringLiteral("LEFT"),  QStringLiteral("INNER"),   QStringLiteral("JOIN"),
                                          QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("ON"),
                                          QStringLiteral("WHERE"), QStringLiteral("OUTER")};
    const QRegularExpressionMatch m = first.match(from);
    if (!m.hasMatch())
        return {};
    const bool aliased = !m.captured(2).isEmpty() && !joinWords.contains(m.captured(2), Qt::CaseInsensitive);
    return {m.captured(1), aliased ? m.captured(2) : m.captured(1), int(m.capturedEnd(aliased ? 2 : 1))};
}

// The key of a query's rows: the rowid of its first source when that is a
// table (under its alias when it has one); empty for a subquery or a
// DISTINCT list.
QString derivedKey(const ListQuery &q)
{
    if (!q.key.trimmed().isEmpty())
        return q.key.trimmed();
    if (q.select.trimmed().startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return QString();
    const FirstSource f = firstSource(q.from);
    return f.end < 0 ? QString() : f.name + QStringLiteral(".rowid");
}

// A list in an order no index serves, its keys sorted here instead of by one
// reading that has the engine sort them all while it holds the file: the
// order's values and the key are read in short readings along the key (the
// rowid of the first source, read without its indexes, each reading going on
// after the last key read, bounded by rows, time and a stretch of keys, the
// file let go between), then sorted in a private store of the engine's own,
// by the collating sequences and the Null places the list's order has. False
// (nothing in `keys`) when the order cannot be sorted so: the key is not the
// first source's rowid, or an item's collating sequence cannot be told.
struct SortItem {
    QString expr;
    bool desc = false;
};
bool readSortedKeys(Database &db, const ListQuery &q, const QString &key, const QVector<SortItem> &items,
                    const QVariantList &params, int chunk, int budgetMs, const std::function<void()> &between,
                    std::vector<qint64> &keys)
{
    const FirstSource source = firstSource(q.from);
    if (source.end < 0 || items.isEmpty())
        return false;
    const QString &table = source.table;
    const QString &name = source.name;
    if (key.compare(name + QStringLiteral(".rowid"), Qt::CaseInsensitive) != 0
        || items.last().expr.compare(key, Qt::CaseInsensitive) != 0)
        return false;
    const int n = int(items.size()) - 1; // the order's items before the key
    QStringList collations, values;
    for (int i = 0; i < n; ++i) {
        const std::vector<SetOrderItem> o = SetOrderItems(db, items[i].expr, QString(), table);
        if (o.size() != 1 || o.front().collation.isEmpty())
            return false;
        collations << o.front().collation;
        values << items[i].expr;
    }
    // The keys there are (two lookups at the ends of the table's b-tree):
    // readings start before the lowest and end at the highest.
    qint64 bottom = 0, top = 0;
    {
        Statement st(db, QStringLiteral("SELECT min(rowid) FROM ") + table);
        if (!st.step() || st.value(0).isNull())
            return true; // an empty table: no keys
        bottom = st.value(0).toLongLong();
    }
    {
        Statement st(db, QStringLiteral("SELECT max(rowid) FROM ") + table);
        if (st.step())
            top = st.value(0).toLongLong();
    }
    ListQuery byKey = q;
    byKey.from = q.from.left(source.end) + QStringLiteral(" NOT INDEXED") + q.from.mid(source.end);
    ListCondition range{key + QStringLiteral(" > ? AND ") + key + QStringLiteral(" <= ?"), {}};
    byKey.conditions.append(range);
    const QString sql = byKey.sqlWithSelect(key + (values.isEmpty() ? QString() : QStringLiteral(", "))
                                            + values.join(QStringLiteral(", ")))
                        + QStringLiteral(" ORDER BY ") + key + QStringLiteral(" LIMIT %1").arg(chunk);

    sqlite3 *store = nullptr;
    if (sqlite3_open_v2(":memory:", &store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(store);
        return false;
    }
    auto closeStore = qScopeGuard([&] { sqlite3_close(store); });
    RegisterSqlFunctions(store); // the program's collating sequences (PL)
    QStringList columns{QStringLiteral("k INTEGER")}, marks{QStringLiteral("?")}, order;
    for (int i = 0; i < n; ++i) {
        columns << QStringLiteral("v%1").arg(i); // no affinity: each value as the file gives it
        marks << QStringLiteral("?");
        order << QStringLiteral("v%1 COLLATE %2%3")
                     .arg(i)
                     .arg(collations[i], items[i].desc ? QStringLiteral(" DESC") : QString());
    }
    order << QStringLiteral("k") + (items.last().desc ? QStringLiteral(" DESC") : QString());
    const QByteArray create = ("CREATE TABLE t (" + columns.join(QStringLiteral(", ")) + ")").toUtf8();
    if (sqlite3_exec(store, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(store, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(store, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *ins = nullptr;
    const QByteArray insert = ("INSERT INTO t VALUES (" + marks.join(QStringLiteral(", ")) + ")").toUtf8();
    if (sqlite3_prepare_v2(store, insert.constData(), -1, &ins, nullptr) != SQLITE_OK)
        return false;
    auto finalizeInsert = qScopeGuard([&] { sqlite3_finalize(ins); });

    // A stretch of keys is widened while readings stay quick, narrowed when
    // one took long: few rows of the file in the list make no empty readings.
    qint64 after = bottom > std::numeric_limits<qint64>::min() ? bottom - 1 : bottom, span = qint64(chunk) * 8;
    bool firstReading = true;
    while (after < top) {
        if (!firstReading && between)
            between();
        firstReading = false;
        const qint64 upTo = after < top - span ? after + span : top;
        QElapsedTimer clock;
        clock.start();
        int rows = 0;
        bool stopped = false;
        {
            Statement st(db, sql);
            QVariantList bound = params;
            bound << after << upTo;
            st.bindAll(bound);
            while (st.step()) {
                sqlite3_stmt *h = st.handle();
                for (int i = 0; i <= n; ++i)
                    sqlite3_bind_value(ins, i + 1, sqlite3_column_value(h, i));
                if (sqlite3_step(ins) != SQLITE_DONE)
                    return false;
                sqlite3_reset(ins);
                after = sqlite3_column_int64(h, 0);
                if (++rows == chunk || (budgetMs > 0 && clock.elapsed() >= budgetMs)) {
                    stopped = true;
                    break;
                }
            }
        } // the file let go
        if (!stopped) {
            after = upTo;
            if (budgetMs <= 0 || clock.elapsed() < budgetMs / 2)
                span = qMin<qint64>(span * 2, qint64(1) << 24);
        } else if (rows < chunk) {
            span = qMax<qint64>(span / 2, chunk);
        }
    }
    if (sqlite3_exec(store, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *sorted = nullptr;
    const QByteArray select = ("SELECT k FROM t ORDER BY " + order.join(QStringLiteral(", "))).toUtf8();
    if (sqlite3_prepare_v2(store, select.constData(), -1, &sorted, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(sorted) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(sorted, 0));
    sqlite3_finalize(sorted);
    return true;
}
} // namespace

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}
ListModel::~ListModel() = default;

void ListModel::reset()
{
    ++m_generation;
    m_order.clear();
    m_orderText.clear();
    m_last.clear();
    m_first.clear();
    m_lastRow.clear();
    m_complete = true;
    m_sortsWhole = false;
    m_gapAt = -1;
    m_tailAt = 0;
    m_tail.clear();
    m_pages.clear();
    m_refused.clear();
    m_db = nullptr;
    m_rows = 0;
    m_cols = 0;
    m_names.clear();
    m_kinds.clear();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_held.clear();
    m_held.shrink_to_fit();
    m_whole.clear();
    m_pageSql.clear();
    m_keyExpr.clear();
    m_params.clear();
    m_version = -1;
    m_paintAwaited = false;
    m_writes = -1;
}

void ListModel::clear()
{
    beginResetModel();
    reset();
    endResetModel();
}

void ListModel::detectKinds(sqlite3_stmt *h)
{
    m_kinds = QVector<ColumnKind>(m_cols, ColumnKind::Auto);
    for (int i = 0; i < m_cols; ++i) {
        const char *table = sqlite3_column_table_name(h, i);
        const char *origin = sqlite3_column_origin_name(h, i);
        if (table && origin) {
            if (const FieldDef *f = SchemaField(QString::fromUtf8(table), QString::fromUtf8(origin))) {
                switch (f->type) {
                case OldType::Currency: m_kinds[i] = ColumnKind::Money; break;
                case OldType::Date: m_kinds[i] = ColumnKind::Date; break;
                case OldType::DateTime: m_kinds[i] = ColumnKind::DateTime; break;
                case OldType::YesNo: m_kinds[i] = ColumnKind::YesNo; break;
                case OldType::Text:
                case OldType::Memo: m_kinds[i] = ColumnKind::Text; break;
                case OldType::Binary: break;
                default: m_kinds[i] = ColumnKind::Number; break;
                }
                continue;
            }
        }
        const QString decl = QString::fromUtf8(sqlite3_column_decltype(h, i)).toUpper();
        if (decl.contains(QLatin1String("CURRENCY")) || decl.contains(QLatin1String("MONEY")))
            m_kinds[i] = ColumnKind::Money;
        else if (decl == QLatin1String("DATE"))
            m_kinds[i] = ColumnKind::Date;
        else if (decl == QLatin1String("DATETIME"))
            m_kinds[i] = ColumnKind::DateTime;
        else if (decl.contains(QLatin1String("BOOL")) || decl == QLatin1String("YESNO"))
            m_kinds[i] = ColumnKind::YesNo;
    }
}

qint64 ListModel::dataVersion() const
{
    if (!m_db)
        return -1;
    Statement st(*m_db, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.value(0).toLongLong() : -1;
}

void ListModel::setQuery(Database &db, const ListQuery &q)
{
    // Everything is read first: a reading that fails leaves the model as it was.
    const QString plain = q.sqlWithSelect(q.select);
    int cols = 0;
    QStringList names;
    {
        // Prepared, never stepped: it tells the columns and holds nothing.
        Statement probe(db, plain);
        cols = probe.columnCount();
        for (int i = 0; i < cols; ++i)
            names << probe.columnName(i);
    }
    const QString key = derivedKey(q);
    // The list's order with its items by position written out (the keys'
    // readings select the order's values, not the select list), then the
    // key: a total order. Items after the key are left out of the keys'
    // readings (the key alone decides).
    const QStringList selectItems = orderItems(q.select);
    static const QRegularExpression position(QStringLiteral("^(\\d+)(.*)$"));
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList order;
    QVector<OrderItem> items;
    bool keyOrdered = false;
    bool descending = false;
    for (const QString &item : orderItems(q.orderBy)) {
        order << item;
        const QRegularExpressionMatch m = position.match(item);
        QString expr = item;
        if (m.hasMatch()) {
            const int n = m.captured(1).toInt();
            if (n >= 1 && n <= selectItems.size())
                expr = withoutAlias(selectItems[n - 1]) + m.captured(2);
        }
        OrderItem oi;
        const QRegularExpressionMatch d = direction.match(expr);
        oi.desc = d.hasMatch() && d.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        oi.expr = (d.hasMatch() ? expr.left(d.capturedStart()) : expr).trimmed();
        descending = oi.desc;
        if (!keyOrdered)
            items << oi;
        if (!key.isEmpty() && oi.expr.compare(key, Qt::CaseInsensitive) == 0)
            keyOrdered = true;
    }
    ListQuery run = q;
    if (!key.isEmpty() && !keyOrdered) {
        // In the direction of the last item, so that an index read backwards serves it.
        order << key + (descending ? QStringLiteral(" DESC") : QString());
        items << OrderItem{key, descending};
    }
    run.orderBy = order.join(QStringLiteral(", "));
    QStringList orderList, valueList;
    for (const OrderItem &oi : std::as_const(items)) {
        orderList << oi.expr + (oi.desc ? QStringLiteral(" DESC") : QString());
        valueList << oi.expr;
    }
    const QString orderText = orderList.join(QStringLiteral(", "));
    const QVariantList params = q.params();

    qint64 version = -1;
    std::vector<qint64> keys;
    QVector<QVariant> whole;
    Page first;
    QVariantList last, firstValues, lastRow;
    bool complete = true;
    bool sortsWhole = false;
    QString keysFrom;
    {
        Statement v(db, QStringLiteral("PRAGMA data_version"));
        if (v.step())
            version = v.value(0).toLongLong();
    }
    if (!key.isEmpty()) {
        const int n = int(items.size());
        QString sql = q.sqlWithSelect(valueList.join(QStringLiteral(", ")) + QStringLiteral(", ") + q.select)
                      + QStringLiteral(" ORDER BY ") + orderText + QStringLiteral(" LIMIT %1").arg(pageRows);
        {
            // An order no index serves has the engine sort the whole list
            // for every reading: its keys are read in one reading, at once.
            // An index that serves the whole order is named to each reading
            // of the keys: each reading is a range of it, and its conditions
            // (equal to the last row read in the first items, after it in
            // the next) would otherwise let the engine take an index of the
            // list's own conditions (a month's) that gives the same order by
            // walking all the list's rows. An index that serves only the
            // first items is not named: the readings' equal items find their
            // rows by other indexes.
            static const QRegularExpression uses(
                QStringLiteral("^(?:SEARCH|SCAN)(?: TABLE)? (\\w+)(?: AS (\\w+))? USING (?:COVERING )?INDEX (\\w+)"));
            const FirstSource source = firstSource(q.from);
            bool sortsPart = false;
            Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            plan.bindAll(params);
            while (plan.step()) {
                const QString detail = plan.value(3).toString();
                if (detail.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")))
                    sortsWhole = true;
                if (detail.contains(QLatin1String("USE TEMP B-TREE")))
                    sortsPart = true;
                const QRegularExpressionMatch m = uses.match(detail);
                if (m.hasMatch() && source.end >= 0 && keysFrom.isEmpty()
                    && (m.captured(1).compare(source.name, Qt::CaseInsensitive) == 0
                        || m.captured(2).compare(source.name, Qt::CaseInsensitive) == 0))
                    keysFrom = q.from.left(source.end) + QStringLiteral(" INDEXED BY ") + m.captured(3)
                               + q.from.mid(source.end);
            }
            if (sortsPart)
                keysFrom.clear();
        }
        if (sortsWhole) {
            m_sortReadings = 0;
            const std::function<void()> between = [this] {
                ++m_sortReadings;
                if (m_betweenSortReadings)
                    m_betweenSortReadings();
            };
            QVector<SortItem> sortItems;
            for (const OrderItem &oi : std::as_const(items))
                sortItems << SortItem{oi.expr, oi.desc};
            if (!readSortedKeys(db, q, key, sortItems, params, m_keyChunk, m_stepBudgetMs, between, keys)) {
                // Sorted by the engine in one reading.
                keys.clear();
                m_sortReadings = 0;
                Statement st(db, q.sqlWithSelect(key) + QStringLiteral(" ORDER BY ") + orderText);
                st.bindAll(params);
                while (st.step())
                    keys.push_back(sqlite3_column_int64(st.handle(), 0));
            } else {
                ++m_sortReadings;
            }
        } else {
            // The first page, rows and keys, in one short reading; the other
            // keys are read later, a short reading at a time.
            Statement st(db, sql);
            st.bindAll(params);
            first.cells.reserve(qsizetype(pageRows) * cols);
            while (st.step()) {
                keys.push_back(sqlite3_column_int64(st.handle(), n - 1));
                for (int c = 0; c < cols; ++c)
                    first.cells.append(st.value(n + c));
                if (keys.size() == 1)
                    for (int i = 0; i < n; ++i)
                        firstValues << st.value(i);
                if (keys.size() == size_t(pageRows)) {
                    last.clear();
                    for (int i = 0; i < n; ++i)
                        last << st.value(i);
                }
            }
            first.rows = int(keys.size());
            first.present = QVector<char>(first.rows, 1);
            complete = keys.size() < size_t(pageRows);
            if (!complete) {
                // The order's values of the list's last row (its order
                // turned round, one row): the readings of the keys never
                // look past it in the items where it equals their last row.
                QStringList back;
                for (const OrderItem &oi : std::as_const(items))
                    back << oi.expr + (oi.desc ? QString() : QStringLiteral(" DESC"));
                Statement end(db, q.sqlWithSelect(valueList.join(QStringLiteral(", "))) + QStringLiteral(" ORDER BY ")
                                      + back.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1"));
                end.bindAll(params);
                if (end.step())
                    for (int i = 0; i < n; ++i)
                        lastRow << end.value(i);
            }
        }
    } else {
        // No key: the rows themselves, once, in the list's order.
        Statement st(db, run.sql());
        st.bindAll(params);
        qint64 n = 0;
        while (st.step()) {
            for (int c = 0; c < cols; ++c)
                whole.append(st.value(c));
            keys.push_back(n++);
        }
    }

    beginResetModel();
    keepDrawnRows();
    reset();
    m_db = &db;
    m_source = q;
    m_query = run;
    m_keyExpr = key;
    m_params = params;
    m_cols = cols;
    m_names = names;
    m_keys = std::move(keys);
    m_whole = std::move(whole);
    m_rows = int(m_keys.size());
    m_version = version;
    m_writes = writesOf(db);
    m_order = items;
    m_orderText = orderText;
    m_last = last;
    m_first = firstValues;
    m_lastRow = lastRow;
    m_complete = complete;
    m_sortsWhole = sortsWhole;
    m_keysFrom = keysFrom;
    m_resumeItem = -1;
    if (!complete) {
        m_held.assign(m_keys.begin(), m_keys.end());
        std::sort(m_held.begin(), m_held.end());
    }
    ++m_keyReadings;
    if (!key.isEmpty()) {
        // One text for every page: the keys bound (a short page repeats its
        // last key), so that its prepared statement is kept.
        QStringList marks;
        for (int i = 0; i < pageRows; ++i)
            marks << QStringLiteral("?");
        ListCondition in{key + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), {}};
        ListQuery page = q;
        page.conditions.append(in);
        m_pageSql = page.sqlWithSelect(key + QStringLiteral(", ") + q.select);
        if (!sortsWhole && (first.rows == pageRows || complete))
            keep(0, std::move(first));
    }
    try {
        Statement probe(db, plain);
        detectKinds(probe.handle());
    } catch (const Error &) {
        m_kinds = QVector<ColumnKind>(m_cols, ColumnKind::Auto);
    }
    endResetModel();
    if (!m_complete)
        awaitPaintThenReadKeys();
}

void ListModel::awaitPaintThenReadKeys()
{
    if (!m_readsAfterPaint) {
        scheduleMoreKeys(0);
        return;
    }
    // The rows shown first, then the other keys: the view's paint starts
    // the readings (painted), or the time it had for it runs out (a view
    // not shown paints nothing).
    m_paintAwaited = true;
    const quint64 generation = m_generation;
    QTimer::singleShot(kPaintWaitMs, this, [this, generation] {
        if (generation == m_generation)
            painted();
    });
}

void ListModel::painted()
{
    if (!m_paintAwaited)
        return;
    m_paintAwaited = false;
    scheduleMoreKeys(0);
}

void ListModel::readMoreKeys(int limit, int budgetMs)
{
    if (m_complete || !m_db || limit <= 0)
        return;
    // The rows after the last one read are, in the list's order: those equal
    // to it in every item before the last and after it in the last, then
    // those equal in every item before the one but last and after it in
    // that one, and so on. Each part is one range of an index serving the
    // order; equal is "IS NULL" for a Null value, and after a value is
    // "> v" ascending (Nulls come first), "< v" and then "IS NULL"
    // descending (Nulls come last); after a Null, ascending, "IS NOT NULL",
    // descending nothing.
    const int n = int(m_order.size());
    // The first item whose value moved since the list's first row (those
    // before it are mostly fixed by the conditions, a month's year and
    // month): a part equal to the last row in that item and more is a
    // handful of rows, found by the index of the equal items; its "after"
    // is kept from choosing an index of its own (unary plus), which would
    // walk a large range of it (a number's own index, for instance).
    int moved = 0;
    while (moved < n && moved < m_first.size() && m_first[moved] == m_last[moved])
        ++moved;
    std::vector<qint64> got;
    QVariantList last = m_last;
    const QString select = [this] {
        QStringList v;
        for (const OrderItem &oi : std::as_const(m_order))
            v << oi.expr;
        return v.join(QStringLiteral(", "));
    }();
    // A reading under a budget stops between two parts once the budget is
    // spent, and the next reading resumes at the part it stopped before:
    // the parts before it are empty, and the parts after it are the same
    // for the last row read (it is equal to the one they were made from in
    // every item before the part's).
    QElapsedTimer took;
    took.start();
    int statements = 0;
    bool filled = false, stopped = false;
    // Rows after the last one read and up to the list's last row are equal
    // to both in every item in which those two are equal. Among the items
    // that kept the first row's value (those the conditions fix, mostly),
    // the parts "after" in such an item are empty, and would cost a walk
    // over the whole list (the engine takes the conditions' equality on the
    // same column for its index): they are not read. (A row another station
    // adds after the list's last row in such an item is shown by the list's
    // next reading.)
    int same = 0;
    while (same < moved && same < m_lastRow.size()
           && (m_lastRow[same].isNull() ? m_last[same].isNull()
                                        : !m_last[same].isNull() && m_lastRow[same] == m_last[same]))
        ++same;
    const bool resumes = m_resumeItem >= 0 && m_resumeItem < n;
    int i = resumes ? m_resumeItem : n - 1;
    int k = resumes ? m_resumeAfter : 0;
    for (; i >= same && !filled && !stopped; --i, k = 0) {
        QStringList equal;
        QVariantList equalValues;
        for (int j = 0; j < i; ++j) {
            if (m_last[j].isNull()) {
                equal << QStringLiteral("(") + m_order[j].expr + QStringLiteral(") IS NULL");
            } else {
                equal << QStringLiteral("(") + m_order[j].expr + QStringLiteral(") = ?");
                equalValues << m_last[j];
            }
        }
        // (With the index that serves the order named, none other can be
        // chosen.)
        const QString e = (i > moved && m_keysFrom.isEmpty() ? QStringLiteral("+(") : QStringLiteral("("))
                          + m_order[i].expr + QLatin1Char(')');
        QVector<ListCondition> afters;
        if (!m_order[i].desc)
            afters << (m_last[i].isNull() ? ListCondition{e + QStringLiteral(" IS NOT NULL"), {}}
                                          : ListCondition{e + QStringLiteral(" > ?"), {m_last[i]}});
        else if (!m_last[i].isNull())
            afters << ListCondition{e + QStringLiteral(" < ?"), {m_last[i]}}
                   << ListCondition{e + QStringLiteral(" IS NULL"), {}};
        for (; k < afters.size(); ++k) {
            if (budgetMs >= 0 && statements > 0 && took.elapsed() >= budgetMs) {
                stopped = true;
                m_resumeItem = i;
                m_resumeAfter = k;
                break;
            }
            ListQuery q = m_source;
            if (!equal.isEmpty())
                q.conditions.append(ListCondition{equal.join(QStringLiteral(" AND ")), equalValues});
            q.conditions.append(afters[k]);
            const int asked = limit - int(got.size());
            int rows = 0;
            const auto read = [&](const QString &from) {
                q.from = from;
                Statement st(*m_db, q.sqlWithSelect(select) + QStringLiteral(" ORDER BY ") + m_orderText
                                        + QStringLiteral(" LIMIT ?"));
                QVariantList values = q.params();
                values << qint64(asked);
                st.bindAll(values);
                while (st.step()) {
                    got.push_back(sqlite3_column_int64(st.handle(), n - 1));
                    for (int c = 0; c < n; ++c)
                        last[c] = st.value(c);
                    ++rows;
                }
            };
            if (m_keysFrom.isEmpty()) {
                read(m_source.from);
            } else {
                try {
                    read(m_keysFrom);
                } catch (const Error &e) {
                    // The index is gone (another station changed the file's
                    // schema): the engine chooses again, from now on.
                    if (IsDatabaseBusy(e.error()) || rows > 0)
                        throw;
                    m_keysFrom.clear();
                    read(m_source.from);
                }
            }
            ++statements;
            if (rows == asked) {
                // The reading is full: the next one goes on after its last row.
                filled = true;
                m_resumeItem = -1;
                break;
            }
        }
    }
    ++m_chunksRead;
    // Every part read to its end: no row after the last one.
    const bool complete = !filled && !stopped;
    // A document another station moved, since it was read, from before the
    // last key read to after it comes again: the list holds it once (at its
    // first place), the rest of such changes is left to the next reading of
    // the list (the refresh, the window's own re-read).
    std::vector<qint64> fresh;
    fresh.reserve(got.size());
    {
        std::vector<qint64> sorted(got);
        std::sort(sorted.begin(), sorted.end());
        const bool repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        QSet<qint64> taken;
        for (const qint64 key : got) {
            if (std::binary_search(m_held.begin(), m_held.end(), key))
                continue;
            if (repeats) {
                if (taken.contains(key))
                    continue;
                taken.insert(key);
            }
            fresh.push_back(key);
        }
        if (!complete) {
            sorted = fresh;
            std::sort(sorted.begin(), sorted.end());
            const qsizetype mid = qsizetype(m_held.size());
            m_held.insert(m_held.end(), sorted.begin(), sorted.end());
            std::inplace_merge(m_held.begin(), m_held.begin() + mid, m_held.end());
        }
    }
    got = std::move(fresh);
    // (Also when every key read was held already.)
    m_last = last;
    if (m_gapAt >= 0) {
        fillGap(got, complete);
        return;
    }
    if (!got.empty()) {
        // A page kept short (the last one, read before its keys came) is
        // read again with them.
        if (m_rows % pageRows != 0)
            m_pages.remove(m_rows / pageRows);
        beginInsertRows(QModelIndex(), m_rows, m_rows + int(got.size()) - 1);
        m_keys.insert(m_keys.end(), got.begin(), got.end());
        m_rows = int(m_keys.size());
        endInsertRows();
    }
    if (complete) {
        m_complete = true;
        m_held.clear();
        m_held.shrink_to_fit();
        emit keysCompleted();
    }
}

void ListModel::fillGap(const std::vector<qint64> &got, bool complete)
{
    // The keys read take the rows without a key, in order, until the first
    // key of the last page: there the two join (the rows left without a key
    // go, keys beyond the rows without one are added before the page).
    // Reading to the end without meeting the page joins it as well.
    size_t take = got.size();
    bool joined = complete;
    for (size_t j = 0; j < got.size(); ++j)
        if (m_tail.contains(got[j])) {
            take = j;
            joined = true;
            break;
        }
    const int from = m_gapAt;
    const int fill = int(qMin<size_t>(take, size_t(m_tailAt - m_gapAt)));
    std::copy(got.begin(), got.begin() + fill, m_keys.begin() + m_gapAt);
    m_gapAt += fill;
    const int extra = int(take) - fill;
    bool moved = false;
    if (extra > 0) {
        keepDrawnRows();
        beginInsertRows(QModelIndex(), m_tailAt, m_tailAt + extra - 1);
        m_keys.insert(m_keys.begin() + m_tailAt, got.begin() + fill, got.begin() + qsizetype(take));
        m_tailAt += extra;
        m_gapAt += extra;
        m_rows = int(m_keys.size());
        m_pages.clear();
        endInsertRows();
        moved = true;
    }
    if (joined && m_gapAt < m_tailAt) {
        keepDrawnRows();
        beginRemoveRows(QModelIndex(), m_gapAt, m_tailAt - 1);
        m_keys.erase(m_keys.begin() + m_gapAt, m_keys.begin() + m_tailAt);
        m_rows = int(m_keys.size());
        m_tailAt = m_gapAt;
        m_pages.clear();
        endRemoveRows();
        moved = true;
    }
    if (!moved && fill > 0) {
        // The pages over the rows that got their keys are read again.
        for (int page = from / pageRows; page <= (from + fill - 1) / pageRows; ++page)
            m_pages.remove(page);
        if (m_cols > 0)
            emit dataChanged(index(from, 0), index(from + fill - 1, m_cols - 1));
    }
    if (joined) {
        m_gapAt = -1;
        m_tail.clear();
        m_complete = true;
        m_held.clear();
        m_held.shrink_to_fit();
        emit keysCompleted();
    }
}

bool ListModel::readLastPage()
{
    if (m_complete || !m_db || m_gapAt >= 0 || m_keyExpr.isEmpty() || m_order.isEmpty())
        return completeKeys();
    qint64 total = 0;
    std::vector<qint64> tail;
    try {
        Statement count(*m_db, m_source.countSql());
        count.bindAll(m_params);
        if (count.step())
            total = count.value(0).toLongLong();
        if (total - m_rows > 2 * pageRows) {
            // The last page: the order turned round (Nulls too), one short reading.
            QStringList back;
            for (const OrderItem &oi : std::as_const(m_order))
                back << oi.expr + (oi.desc ? QString() : QStringLiteral(" DESC"));
            Statement st(*m_db, m_source.sqlWithSelect(m_keyExpr) + QStringLiteral(" ORDER BY ")
                                    + back.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT %1").arg(pageRows));
            st.bindAll(m_params);
            while (st.step())
                tail.push_back(sqlite3_column_int64(st.handle(), 0));
            std::reverse(tail.begin(), tail.end());
        }
    } catch (const Error &e) {
        if (!m_refusalPending) {
            m_refusalPending = true;
            const AppError err = e.error();
            QTimer::singleShot(0, this, [this, err] {
                m_refusalPending = false;
                emit readRefused(err);
            });
        }
        return false;
    }
    const bool held = std::any_of(tail.begin(), tail.end(),
                                  [this](qint64 k) { return std::binary_search(m_held.begin(), m_held.end(), k); });
    if (tail.size() < size_t(pageRows) || held || total - qint64(tail.size()) <= m_rows)
        return completeKeys(); // few keys left: read them
    const int tailAt = int(total - qint64(tail.size()));
    // A page kept short (the last one read) gets rows without a key.
    if (m_rows % pageRows != 0)
        m_pages.remove(m_rows / pageRows);
    beginInsertRows(QModelIndex(), m_rows, int(total) - 1);
    m_gapAt = m_rows;
    m_tailAt = tailAt;
    m_keys.resize(size_t(tailAt), kUnknown);
    m_keys.insert(m_keys.end(), tail.begin(), tail.end());
    m_tail = QSet<qint64>(tail.begin(), tail.end());
    m_rows = int(m_keys.size());
    endInsertRows();
    return true;
}

namespace {

// The next reading of keys, posted behind what the view has to paint (a
// repaint is posted at low priority too, and ahead of it): work the user
// did not start never runs ahead of what he waits to see.
const QEvent::Type kMoreKeysEvent = QEvent::Type(QEvent::registerEventType());
struct MoreKeysEvent : QEvent {
    explicit MoreKeysEvent(quint64 g) : QEvent(kMoreKeysEvent), generation(g) {}
    quint64 generation;
};

} // namespace

void ListModel::scheduleMoreKeys(int delayMs)
{
    if (m_complete || m_morePending)
        return;
    m_morePending = true;
    const quint64 generation = m_generation;
    if (delayMs <= 0) {
        // Below the paints' own priority (Qt::LowEventPriority): the
        // window's first page is drawn before the first reading, and a
        // scroll's paint before the next one.
        QCoreApplication::postEvent(this, new MoreKeysEvent(generation), Qt::LowEventPriority - 1);
        return;
    }
    QTimer::singleShot(delayMs, this, [this, generation] { moreKeysDue(generation); });
}

bool ListModel::event(QEvent *e)
{
    if (e->type() == kMoreKeysEvent) {
        moreKeysDue(static_cast<MoreKeysEvent *>(e)->generation);
        return true;
    }
    return QAbstractTableModel::event(e);
}

void ListModel::moreKeysDue(quint64 generation)
{
    m_morePending = false;
    if (m_complete || !m_db || m_paintAwaited)
        return;
    if (std::exchange(m_yieldToPaint, false)) {
        // Posted before the user's action that changed the rows: behind the
        // repaint that action asked for.
        scheduleMoreKeys(0);
        return;
    }
    if (generation != m_generation) {
        // Read again meanwhile (its own reading was not asked for while
        // this one was pending): the new list's keys.
        scheduleMoreKeys(0);
        return;
    }
    // Work the user did not start: it never waits for another station.
    // A change another station committed meanwhile does not stop it:
    // the keys go on after the last one held (each document once), and
    // the change itself is shown by the list's next reading (the
    // refresh, or a page that finds a document gone).
    const bool read = TryingOnce([&] { readMoreKeys(m_keyChunk, m_stepBudgetMs); });
    if (generation != m_generation)
        return;
    scheduleMoreKeys(read ? 0 : kRetryMs);
}

int ListModel::onwardChunk() const
{
    // Read on inside the user's action, each reading takes two background
    // readings' worth: the file is let go between two, so that another
    // station's save waits for one short reading at most (each reading is
    // one range of the index that serves the order, its cost the rows it
    // reads).
    return 2 * m_keyChunk;
}

bool ListModel::readNextKeys() const
{
    if (m_complete)
        return false;
    if (m_gapAt >= 0)
        return completeKeys(); // the rows without a key are given theirs, all at once
    const size_t before = m_keys.size();
    return completeKeys(1) && m_keys.size() > before;
}

bool ListModel::completeKeys(int readings) const
{
    auto *self = const_cast<ListModel *>(this);
    try {
        for (int i = 0; !m_complete && (readings < 0 || i < readings); ++i)
            self->readMoreKeys(onwardChunk());
    } catch (const Error &e) {
        if (!m_refusalPending) {
            m_refusalPending = true;
            const AppError err = e.error();
            QTimer::singleShot(0, self, [this, err] {
                m_refusalPending = false;
                emit const_cast<ListModel *>(this)->readRefused(err);
            });
        }
        return false;
    }
    return true;
}

void ListModel::reread()
{
    if (m_db)
        setQuery(*m_db, m_source);
}

// The page's rows read by their keys in one short reading and put in the
// list's order; a key no row answers (removed by another station since the
// keys were read) leaves its row empty. Throws Error.
ListModel::Page ListModel::readPage(int index) const
{
    Page page;
    const int first = index * pageRows;
    page.rows = qBound(0, m_rows - first, pageRows);
    page.cells = QVector<QVariant>(qsizetype(page.rows) * m_cols);
    page.present = QVector<char>(page.rows, 0);
    if (!m_whole.isEmpty() || m_keyExpr.isEmpty()) {
        for (int r = 0; r < page.rows; ++r) {
            const qsizetype from = qsizetype(first + r) * m_cols;
            for (int c = 0; c < m_cols; ++c)
                page.cells[qsizetype(r) * m_cols + c] = m_whole.value(from + c);
            page.present[r] = 1;
        }
        return page;
    }
    if (page.rows == 0)
        return page;
    QHash<qint64, int> slot;
    slot.reserve(page.rows);
    QVariantList params = m_params;
    for (int r = 0; r < pageRows; ++r) {
        const qint64 k = m_keys[size_t(first + qMin(r, page.rows - 1))];
        params << k;
        if (r < page.rows)
            slot.insert(k, r);
    }
    // Rows without a key yet are drawn blank (not gone).
    for (int r = 0; r < page.rows; ++r)
        if (m_keys[size_t(first + r)] == kUnknown)
            page.present[r] = 1;
    Statement st(*m_db, m_pageSql);
    st.bindAll(params);
    while (st.step()) {
        const auto it = slot.constFind(sqlite3_column_int64(st.handle(), 0));
        if (it == slot.constEnd())
            continue;
        QVariant *row = page.cells.data() + qsizetype(it.value()) * m_cols;
        for (int c = 0; c < m_cols; ++c)
            row[c] = st.value(c + 1);
        page.present[it.value()] = 1;
    }
    return page;
}

void ListModel::keep(int index, Page &&page) const
{
    auto it = m_pages.find(index);
    if (it == m_pages.end() && m_pages.size() >= pagesKept) {
        auto oldest = m_pages.begin();
        for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
            if (p.value().used < oldest.value().used)
                oldest = p;
        m_pages.erase(oldest);
    }
    it = m_pages.insert(index, std::move(page));
    it.value().used = ++m_clock;
}

const ListModel::Page *ListModel::pageOf(int row) const
{
    const int index = row / pageRows;
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        // A refused page is not asked for again in the same paint: the
        // window tells the user and then asks for it anew.
        if (m_refused.contains(index))
            return nullptr;
        Page page;
        QElapsedTimer took;
        took.start();
        try {
            page = readPage(index);
        } catch (const Error &e) {
            m_refused.insert(index);
            if (e.number() == ErrNo::RecordLocked
                && (DatabaseAction::triesOnce() || took.elapsed() < DatabaseWaitShownAfterMs)) {
                // A repaint that found the file held (it tries once), or
                // one inside another action's wait: nothing to tell. The
                // view draws the rows it had (shownValue) and asks again a
                // little later.
                if (!m_retryPending) {
                    m_retryPending = true;
                    QTimer::singleShot(kRetryMs, const_cast<ListModel *>(this), [this] {
                        m_retryPending = false;
                        const_cast<ListModel *>(this)->retryRefused();
                    });
                }
                return nullptr;
            }
            if (!m_refusalPending) {
                m_refusalPending = true;
                const AppError err = e.error();
                QTimer::singleShot(0, const_cast<ListModel *>(this), [this, err] {
                    m_refusalPending = false;
                    emit const_cast<ListModel *>(this)->readRefused(err);
                });
            }
            return nullptr;
        }
        // (Only when another station changed the file: a row that never
        // answers otherwise would have the list read again on every paint.)
        if (page.present.contains(0) && !m_gonePending && fileChanged()) {
            m_gonePending = true;
            QTimer::singleShot(0, const_cast<ListModel *>(this), [this] {
                m_gonePending = false;
                emit const_cast<ListModel *>(this)->rowsGone();
            });
        }
        keep(index, std::move(page));
        it = m_pages.find(index);
    }
    it.value().used = ++m_clock;
    return &it.value();
}

void ListModel::retryRefused()
{
    if (m_refused.isEmpty())
        return;
    const QSet<int> refused = std::exchange(m_refused, {});
    // Only the refused pages' rows are drawn again.
    for (int page : refused) {
        const int first = page * pageRows;
        const int last = qMin(m_rows, first + pageRows) - 1;
        if (first <= last && m_cols > 0)
            emit dataChanged(index(first, 0), index(last, m_cols - 1));
    }
}

void ListModel::dropPages()
{
    keepDrawnRows();
    m_pages.clear();
}

QVariant ListModel::shownValue(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.isValid() || m_refused.isEmpty() || !m_refused.contains(row / pageRows))
        return v;
    // The page could not be read now (the file is held): the row as it was
    // last drawn, so that the grid keeps what it showed.
    const auto it = m_drawn.constFind(keyAt(row));
    if (it == m_drawn.constEnd() || column < 0 || column >= m_drawnCols)
        return QVariant();
    return m_drawnPages[it->first].cells.value(qsizetype(it->second) * m_drawnCols + column);
}

bool ListModel::heldRow(int row, QVariantList &cells) const
{
    cells.clear();
    if (!m_db || row < 0 || row >= m_rows)
        return false;
    const auto page = m_pages.constFind(row / pageRows);
    const int at = row % pageRows;
    if (page != m_pages.constEnd()) {
        if (at >= page->rows || !page->present[at])
            return false;
        for (int c = 0; c < m_cols; ++c)
            cells << page->cells[qsizetype(at) * m_cols + c];
        return true;
    }
    return false;
}

void ListModel::keepDrawnRows()
{
    if (m_keyExpr.isEmpty() || m_pages.isEmpty())
        return;
    // The rows of the pages last used (those on the screen among them).
    QList<int> order = m_pages.keys();
    std::sort(order.begin(), order.end(), [this](int a, int b) { return m_pages[a].used > m_pages[b].used; });
    QVector<Page> pages;
    QHash<qint64, QPair<int, int>> drawn;
    for (int i = 0; i < order.size() && i < kDrawnPages; ++i) {
        const Page &p = m_pages[order[i]];
        const int first = order[i] * pageRows;
        for (int r = 0; r < p.rows; ++r)
            if (p.present[r] && size_t(first + r) < m_keys.size())
                drawn.insert(m_keys[size_t(first + r)], {int(pages.size()), r});
        pages << p;
    }
    m_drawnPages = std::move(pages);
    m_drawn = std::move(drawn);
    m_drawnCols = m_cols;
}

qint64 ListModel::keyAt(int row) const
{
    const qint64 k = row >= 0 && row < m_rows ? m_keys[size_t(row)] : qint64(-1);
    return k == kUnknown ? qint64(-1) : k;
}

int ListModel::rowOfKey(qint64 key) const
{
    if (key == kUnknown)
        return -1;
    size_t from = 0;
    for (;;) {
        const auto it = std::find(m_keys.begin() + qsizetype(from), m_keys.end(), key);
        if (it != m_keys.end())
            return int(it - m_keys.begin());
        if (m_complete)
            return -1;
        // Not among the keys read yet: the next ones (into the rows without
        // a key, when the last page was read first).
        from = m_gapAt >= 0 ? size_t(m_gapAt) : m_keys.size();
        try {
            const_cast<ListModel *>(this)->readMoreKeys(onwardChunk());
        } catch (const Error &) {
            return -1;
        }
    }
}

QList<qint64> ListModel::keysWhere(const ListCondition &c) const
{
    QList<qint64> out;
    if (!m_db || m_keyExpr.isEmpty())
        return out;
    ListQuery q = m_source;
    q.conditions.append(c);
    Statement st(*m_db, q.sqlWithSelect(m_keyExpr));
    st.bindAll(q.params());
    while (st.step())
        out << sqlite3_column_int64(st.handle(), 0);
    return out;
}

bool ListModel::fileChanged() const
{
    if (!m_db || m_version < 0)
        return false;
    try {
        return dataVersion() != m_version;
    } catch (const Error &) {
        return false;
    }
}

qint64 ListModel::writesOf(Database &db) { return sqlite3_total_changes(db.handle()); }

bool ListModel::rowAfter(qint64 key, const QVariantList &values) const
{
    // After in the list's order: equal in the items before one and after in
    // that one, for some item; equal is "IS NULL" for a Null value, after a
    // value "> v" ascending (Nulls come first), "< v" or Null descending
    // (Nulls come last), after a Null "IS NOT NULL" ascending, nothing
    // descending. The order ends with the key: two rows are never equal.
    ++m_placeProbes;
    QStringList terms;
    QVariantList bound{key};
    QStringList equal;
    QVariantList equalValues;
    for (int i = 0; i < m_order.size() && i < values.size(); ++i) {
        const QString e = QStringLiteral("(") + m_order[i].expr + QLatin1Char(')');
        const QVariant &v = values[i];
        QString after;
        QVariantList afterValues;
        if (!m_order[i].desc) {
            if (v.isNull()) {
                after = e + QStringLiteral(" IS NOT NULL");
            } else {
                after = e + QStringLiteral(" > ?");
                afterValues << v;
            }
        } else if (!v.isNull()) {
            after = QStringLiteral("(") + e + QStringLiteral(" < ? OR ") + e + QStringLiteral(" IS NULL)");
            afterValues << v;
        }
        if (!after.isEmpty()) {
            terms << QStringLiteral("(") + (equal + QStringList{after}).join(QStringLiteral(" AND "))
                         + QLatin1Char(')');
            bound << equalValues << afterValues;
        }
        if (v.isNull()) {
            equal << e + QStringLiteral(" IS NULL");
        } else {
            equal << e + QStringLiteral(" = ?");
            equalValues << v;
        }
    }
    if (terms.isEmpty())
        return false;
    ListQuery q;
    q.from = m_source.from;
    Statement st(*m_db, q.sqlWithSelect(QStringLiteral("1")) + QStringLiteral(" WHERE ") + m_keyExpr
                            + QStringLiteral(" = ? AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    st.bindAll(bound);
    return st.step();
}

bool ListModel::followOwnSave(const OwnSave &s, int &row)
{
    row = -1;
    if (!m_db || m_keyExpr.isEmpty() || !m_whole.isEmpty() || m_sortsWhole || m_gapAt >= 0 || m_order.isEmpty()
        || m_version < 0)
        return false;
    // This connection wrote nothing but the save since the keys were read.
    if (s.writesBefore < 0 || s.writesBefore != m_writes || writesOf(*m_db) != s.writesAfter)
        return false;
    // The other rows' changed columns neither order nor choose the rows.
    const QString where = m_source.whereText();
    for (const QString &c : s.otherColumns)
        if (m_orderText.contains(c, Qt::CaseInsensitive) || where.contains(c, Qt::CaseInsensitive))
            return false;
    const auto rowOf = [&](qint64 k) {
        if (k < 0)
            return -1;
        if (s.hint >= 0 && s.hint < m_rows && m_keys[size_t(s.hint)] == k)
            return s.hint;
        const auto it = std::find(m_keys.begin(), m_keys.end(), k);
        return it == m_keys.end() ? -1 : int(it - m_keys.begin());
    };
    const int replacedRow = rowOf(s.replaced);
    // A key new to the file is held by no row (the rows held are in it),
    // unless it is the replaced one's again (the engine gives a deleted
    // highest rowid to the next row inserted).
    const int keyRow = s.key == s.replaced ? replacedRow : s.fresh ? -1 : rowOf(s.key);
    if (replacedRow >= 0 && keyRow >= 0 && replacedRow != keyRow)
        return false;
    const int old = replacedRow >= 0 ? replacedRow : keyRow; // the row the document leaves
    const int held = m_rows - (old >= 0 ? 1 : 0);            // the rows held without it
    // The row j of the rows held without the document.
    const auto at = [&](int j) { return m_keys[size_t(old >= 0 && j >= old ? j + 1 : j)]; };
    bool listed = false, beyond = false, lastRow = false;
    int place = -1;
    QVariantList doc;
    try {
        // Another station committed since the keys were read: not only ours.
        if (dataVersion() != m_version)
            return false;
        if (s.key >= 0) {
            QStringList values;
            for (const OrderItem &oi : std::as_const(m_order))
                values << oi.expr;
            ListQuery q = m_source;
            q.conditions.append(ListCondition{m_keyExpr + QStringLiteral(" = ?"), {s.key}});
            Statement st(*m_db, q.sqlWithSelect(values.join(QStringLiteral(", "))));
            st.bindAll(q.params());
            if (st.step()) {
                listed = true;
                for (int i = 0; i < m_order.size(); ++i)
                    doc << st.value(i);
            }
        }
        if (listed) {
            // Whether the document comes before the row j held (j == held:
            // the end of what is held; every row up to the last one read is
            // held, so a document not after it belongs among them).
            const auto before = [&](int j) {
                if (j >= held)
                    return m_complete || !rowAfter(s.key, m_last);
                return rowAfter(at(j), doc);
            };
            if (old >= 0 && (old == 0 || !before(old - 1)) && before(old)) {
                place = old; // still between its neighbours
            } else if (before(0)) {
                place = 0;
            } else {
                int lo = 1, hi = held; // not before lo - 1; before hi, or hi the end
                while (lo < hi) {
                    const int mid = lo + (hi - lo) / 2;
                    if (before(mid))
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                place = lo;
                if (lo == held && !before(held)) {
                    // After the last key read: the readings will meet it.
                    // After the list's last row as read, it is the last row
                    // now (the readings look no further than that row).
                    beyond = true;
                    place = -1;
                    lastRow = !m_lastRow.isEmpty() && rowAfter(s.key, m_lastRow);
                }
            }
        }
    } catch (const Error &) {
        return false;
    }

    // The kept pages whose rows changed or moved: before the later of the
    // document's two places when the other rows changed are those before
    // it, else every page.
    keepDrawnRows();
    const int moved = place >= 0 && old >= 0 ? qMax(old, place) : -1;
    const int through = s.othersBefore && moved >= 0 ? moved : m_rows; // rows up to it read again
    if (through >= m_rows) {
        m_pages.clear();
    } else {
        for (int p = 0; p <= through / pageRows; ++p)
            m_pages.remove(p);
    }
    if (!m_complete) {
        const auto drop = [this](qint64 k) {
            const auto it = std::lower_bound(m_held.begin(), m_held.end(), k);
            if (it != m_held.end() && *it == k)
                m_held.erase(it);
        };
        if (old >= 0)
            drop(m_keys[size_t(old)]);
        if (place >= 0)
            m_held.insert(std::lower_bound(m_held.begin(), m_held.end(), s.key), s.key);
    }
    // A document placed among the rows held: the rows between its two
    // places (to the end when it is new or left the list) told changed, and
    // the row added or removed told at the end. The view then does no work
    // over every row after the place (its header's sections, hundreds of
    // thousands of them): the window makes the document current.
    int changedFrom = -1, changedTo = -1;
    if (place >= 0) {
        if (old >= 0) {
            m_keys.erase(m_keys.begin() + old);
            m_keys.insert(m_keys.begin() + place, s.key);
            changedFrom = qMin(old, place);
            changedTo = qMax(old, place);
        } else {
            beginInsertRows(QModelIndex(), m_rows, m_rows);
            m_keys.insert(m_keys.begin() + place, s.key);
            m_rows = int(m_keys.size());
            endInsertRows();
            changedFrom = place;
            changedTo = m_rows - 1;
        }
    } else {
        if (old >= 0) {
            beginRemoveRows(QModelIndex(), old, old);
            m_keys.erase(m_keys.begin() + old);
            m_rows = int(m_keys.size());
            endRemoveRows();
        }
        if (place >= 0) {
            beginInsertRows(QModelIndex(), place, place);
            m_keys.insert(m_keys.begin() + place, s.key);
            m_rows = int(m_keys.size());
            endInsertRows();
        }
    }
    if (place == 0)
        m_first = doc;
    if (lastRow)
        m_lastRow = doc;
    m_writes = s.writesAfter;
    m_yieldToPaint = m_morePending;
    int last = qMin(m_rows - 1, through >= m_rows ? m_rows - 1 : (through / pageRows + 1) * pageRows - 1);
    if (changedTo > last) {
        // The pages over the rows that moved are read again.
        for (int p = changedFrom / pageRows; p <= changedTo / pageRows; ++p)
            m_pages.remove(p);
        last = changedTo;
    }
    if (last >= 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(last, m_cols - 1));
    row = place >= 0 ? place : beyond ? -1 : -2;
    return true;
}

bool ListModel::hasRow(const ListCondition &c) const
{
    if (!m_db)
        return false;
    ListQuery q = m_source;
    q.conditions.append(c);
    try {
        Statement st(*m_db, q.sqlWithSelect(QStringLiteral("1")) + QStringLiteral(" LIMIT 1"));
        st.bindAll(q.params());
        return st.step();
    } catch (const Error &) {
        return true;
    }
}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_cols; }

QString ListModel::caption(int column) const
{
    if (column >= 0 && column < m_captions.size())
        return m_captions[column];
    return m_names.value(column);
}

ColumnKind ListModel::kind(int column) const
{
    if (column >= 0 && column < m_declared.size() && m_declared[column] != ColumnKind::Auto)
        return m_declared[column];
    return column >= 0 && column < m_kinds.size() ? m_kinds[column] : ColumnKind::Auto;
}

QVariant ListModel::value(int row, int column) const
{
    if (!m_db || row < 0 || row >= m_rows || column < 0 || column >= m_cols)
        return QVariant();
    const Page *page = pageOf(row);
    const int at = row % pageRows;
    if (!page || at >= page->rows || !page->present[at])
        return QVariant();
    return page->cells[qsizetype(at) * m_cols + column];
}

QString ListModel::cellText(int row, int column) const { return FormatCell(value(row, column), kind(column)); }

QString ListModel::shownText(int row, int column) const { return FormatCell(shownValue(row, column), kind(column)); }

QString ListModel::plainText(int row, int column) const
{
    if (kind(column) != ColumnKind::Money)
        return cellText(row, column);
    const QVariant v = value(row, column);
    if (v.isNull() || !v.isValid())
        return QString();
    const QVariant c = TypedCell(v, ColumnKind::Money);
    if (c.metaType() != QMetaType::fromType<Currency>())
        return v.toString();
    return c.value<Currency>().toPlainString().replace(QLatin1Char('.'), QLatin1Char(','));
}

QString JoinLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QStringList lines;
    for (const QString &l : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QStringLiteral(", "));
}

QString ListModel::displayText(int row, int column) const
{
    const QString t = shownText(row, column);
    return m_joined.contains(column) ? JoinLines(t) : t;
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind k = kind(index.column());
        if (k == ColumnKind::Money || k == ColumnKind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (o == Qt::Horizontal)
        return caption(section);
    return QVariant();
}

} // namespace lumo
