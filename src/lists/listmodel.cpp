#include "lists/listmodel.h"

#include "core/currency.h"
#include "controls/databasewait.h"
#include "core/schema.h"
#include "core/sqlfunctions.h"
#include "core/orderedwalk.h"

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
#include <atomic>
#include <thread>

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

QString ReversedOrder(const QString &orderBy)
{
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &item : SqlItems(orderBy)) {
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

// The key of a query's rows: the rowid of its first source when that is a
// table (under its alias when it has one); empty for a subquery or a
// DISTINCT list.
QString derivedKey(const ListQuery &q)
{
    if (!q.key.trimmed().isEmpty())
        return q.key.trimmed();
    if (q.select.trimmed().startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return QString();
    const FirstSource f = FirstSourceOf(q.from);
    return f.end < 0 ? QString() : f.name + QStringLiteral(".rowid");
}

} // namespace

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ListModel::setRowsWaiting(bool on) const
{
    if (m_rowsWaiting == on)
        return;
    m_rowsWaiting = on;
    ShowRowsWaiting(this, on);
}

void ListModel::rowsWaitOverIfRead() const
{
    if (m_rowsWaiting && m_refused.isEmpty() && !m_keysHeld)
        setRowsWaiting(false);
}

bool ListModel::rowNotRead(int row) const
{
    if (row < 0 || row >= m_rows || m_keyExpr.isEmpty())
        return false;
    const qint64 key = m_keys[size_t(row)];
    if (key == kUnknown)
        return true;
    const int page = row / pageRows;
    return m_refused.contains(page) && !m_pages.contains(page) && !m_drawn.contains(key);
}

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
    m_aheadFrom = -1;
    m_refused.clear();
    m_keysHeld = false;
    rowsWaitOverIfRead();
    m_db = nullptr;
    m_rows = 0;
    m_cols = 0;
    m_names.clear();
    m_kinds.clear();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_held.clear();
    m_held.shrink_to_fit();
    m_unshown.clear();
    m_unshown.shrink_to_fit();
    m_shownAt.invalidate();
    m_whole.clear();
    m_pageSql.clear();
    m_keyExpr.clear();
    m_params.clear();
    m_version = -1;
    m_paintAwaited = false;
    m_writes = -1;
    m_count = -1;
    m_countTried = false;
}

void ListModel::clear()
{
    abandonSort();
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

// What a reading of the list gives, before the model takes it.
struct ListModel::Reading {
    ListQuery q, run;
    QString key, orderText, plain;
    QVariantList params;
    int cols = 0;
    QStringList names;
    qint64 version = -1;
    qint64 writes = -1; // this connection's rows written as the reading began
    ChangeStampReader stamps;
    ChangeStamp stamp;
    std::vector<WalkItem> items;
    std::vector<qint64> keys;
    // The same keys already held as the list holds them (with their room
    // before the first one): a sort aside's, made on its own thread, so
    // that a million keys are not copied in the turn that shows them.
    ListKeys held;
    QVector<QVariant> whole;
    Page first;
    QVariantList last, firstValues, lastRow;
    bool complete = true;
    bool sortsWhole = false;
    QString keysFrom;
};

// A sort aside under way: the reading it will be, the values read so far,
// and the thread that sorts them once every key is read.
struct ListModel::Sorting {
    quint64 id = 0;
    Database *db = nullptr;
    Reading reading;
    SortedKeyWalk sorter;
    std::thread worker;
    std::atomic<bool> abandoned{false};
    bool sorted = false;
    ListKeys keys;                   // sorted, given their room on the sort's thread
    std::optional<AppError> failure; // the sort's thread failed (set before its end is posted)
    int restarts = 0;
    int reads = 0;
    int heldTries = 0; // in a row, the file found held
    ~Sorting()
    {
        abandoned = true;
        if (worker.joinable())
            worker.join();
    }
};

namespace {

const QEvent::Type kSortReadEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kSortedEvent = QEvent::Type(QEvent::registerEventType());
struct SortEvent : QEvent {
    SortEvent(QEvent::Type t, quint64 i) : QEvent(t), id(i) {}
    quint64 id;
};

} // namespace

void ListModel::setQuery(Database &db, const ListQuery &q, bool aside)
{
    // Everything is read first: a reading that fails leaves the model as it was.
    Reading r;
    r.q = q;
    r.plain = q.sqlWithSelect(q.select);
    {
        // Prepared, never stepped: it tells the columns and holds nothing.
        Statement probe(db, r.plain);
        r.cols = probe.columnCount();
        for (int i = 0; i < r.cols; ++i)
            r.names << probe.columnName(i);
    }
    const int cols = r.cols;
    const QString key = derivedKey(q);
    r.key = key;
    // The list's order with its items by position written out (the keys'
    // readings select the order's values, not the select list), then the
    // key: a total order. Items after the key are left out of the keys'
    // readings (the key alone decides).
    const FirstSource source = FirstSourceOf(q.from);
    const std::vector<WalkItem> written = WalkItems(db, q.orderBy, q.select, source.end < 0 ? QString() : source.table);
    QStringList order = SqlItems(q.orderBy);
    std::vector<WalkItem> &items = r.items;
    bool keyOrdered = false;
    bool descending = false;
    for (const WalkItem &w : written) {
        descending = w.desc;
        if (!keyOrdered)
            items.push_back(w);
        if (!key.isEmpty() && w.expr.compare(key, Qt::CaseInsensitive) == 0)
            keyOrdered = true;
    }
    r.run = q;
    if (!key.isEmpty() && !keyOrdered) {
        // In the direction of the last item, so that an index read backwards serves it.
        order << key + (descending ? QStringLiteral(" DESC") : QString());
        items.push_back({key, descending, QStringLiteral("BINARY")});
    }
    r.run.orderBy = order.join(QStringLiteral(", "));
    QStringList valueList;
    for (const WalkItem &w : items)
        valueList << w.expr;
    r.orderText = WalkOrderText(items);
    const QString &orderText = r.orderText;
    r.params = q.params();
    const QVariantList &params = r.params;

    std::vector<qint64> &keys = r.keys;
    WalkWay way = WalkWay::Index;
    {
        Statement v(db, QStringLiteral("PRAGMA data_version"));
        if (v.step())
            r.version = v.value(0).toLongLong();
    }
    r.writes = writesOf(db);
    // The scope's stamp after the version and before the rows: a commit
    // between the two is then either in the rows or seen as a change.
    // Its scope holds every table the query reads, as the engine tells
    // them (the window's scope names the registers it keeps to).
    r.q.scope = ScopeOfQuery(db, q.sql(), q.scope);
    r.run.scope = r.q.scope;
    r.stamps = ChangeStampReader(r.q.scope);
    r.stamp = r.stamps.read(db);
    if (!key.isEmpty()) {
        const int n = int(items.size());
        // The keys read along the key when the engine would sort them.
        const KeyWalk walk{q.from, q.whereText(), params, key, items};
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
            const WalkPlan plan = WalkPlanOf(db, sql, params, source.end < 0 ? QString() : source.name);
            if (!plan.tempTree && !plan.index.isEmpty())
                r.keysFrom = FirstSourceRead(q.from, QStringLiteral("INDEXED BY ") + plan.index);
            r.sortsWhole = plan.sorts;
            way = ChooseWalk(db, plan, items, KeyWalkSql(walk, m_keyChunk), params);
        }
        if (r.sortsWhole && aside && way == WalkWay::PrivateSort) {
            auto sorting = std::make_unique<Sorting>();
            if (sorting->sorter.prepare(walk, m_keyChunk)) {
                // The first read inside the user's action: a list it reads
                // whole is sorted at once, as before.
                while (sorting->sorter.reads() < 2
                       && !sorting->sorter.readSome(db, m_stepBudgetMs > 0 ? m_stepBudgetMs : -1)) {
                }
            }
            if (sorting->sorter.allRead() && sorting->sorter.reads() > 0) {
                sorting->sorter.sort();
                keys = sorting->sorter.takeKeys();
                m_sortReadings = 1;
                abandonSort();
                ++m_keyReadings;
                install(db, std::move(r));
                return;
            }
            if (sorting->sorter.reads() > 0) {
                // The rows shown stay until the new order is sorted.
                abandonSort();
                sorting->id = ++m_sortIds;
                sorting->db = &db;
                sorting->reading = std::move(r);
                m_sort = std::move(sorting);
                ++m_keyReadings;
                m_sortReadings = 0;
                scheduleSortRead();
                return;
            }
        }
        if (r.sortsWhole) {
            m_sortReadings = 0;
            const std::function<void()> between = [this] {
                ++m_sortReadings;
                if (m_betweenSortReadings)
                    m_betweenSortReadings();
            };
            if (way != WalkWay::PrivateSort || !WalkSortedKeys(db, walk, m_keyChunk, m_stepBudgetMs, between, keys)) {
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
            Page &first = r.first;
            first.cells.reserve(qsizetype(pageRows) * cols);
            while (st.step()) {
                keys.push_back(sqlite3_column_int64(st.handle(), n - 1));
                for (int c = 0; c < cols; ++c)
                    first.cells.append(st.value(n + c));
                if (keys.size() == 1)
                    for (int i = 0; i < n; ++i)
                        r.firstValues << st.value(i);
                if (keys.size() == size_t(pageRows)) {
                    r.last.clear();
                    for (int i = 0; i < n; ++i)
                        r.last << st.value(i);
                }
            }
            first.rows = int(keys.size());
            first.present = QVector<char>(first.rows, 1);
            r.complete = keys.size() < size_t(pageRows);
            if (!r.complete) {
                // The order's values of the list's last row (its order
                // turned round, one row): the readings of the keys never
                // look past it in the items where it equals their last row.
                Statement end(db, q.sqlWithSelect(valueList.join(QStringLiteral(", "))) + QStringLiteral(" ORDER BY ")
                                      + WalkReversedText(items) + QStringLiteral(" LIMIT 1"));
                end.bindAll(params);
                if (end.step())
                    for (int i = 0; i < n; ++i)
                        r.lastRow << end.value(i);
            }
        }
    } else {
        // No key: the rows themselves, once, in the list's order.
        Statement st(db, r.run.sql());
        st.bindAll(params);
        qint64 n = 0;
        while (st.step()) {
            for (int c = 0; c < cols; ++c)
                r.whole.append(st.value(c));
            keys.push_back(n++);
        }
    }
    abandonSort();
    ++m_keyReadings;
    install(db, std::move(r));
}

void ListModel::install(Database &db, Reading &&r)
{
    beginResetModel();
    keepDrawnRows();
    reset();
    m_db = &db;
    m_source = r.q;
    m_query = r.run;
    m_keyExpr = r.key;
    m_params = r.params;
    m_cols = r.cols;
    m_names = r.names;
    if (!r.held.empty())
        m_keys = std::move(r.held);
    else
        m_keys = std::move(r.keys);
    m_whole = std::move(r.whole);
    m_rows = int(m_keys.size());
    m_version = r.version;
    m_stamps = std::move(r.stamps);
    m_stamp = r.stamp;
    // (As the reading began: a sort aside may end after this station's own
    // save, which its values may not show.)
    m_writes = r.writes;
    m_order = r.items;
    m_orderText = r.orderText;
    m_last = r.last;
    m_first = r.firstValues;
    m_lastRow = r.lastRow;
    m_complete = r.complete;
    m_sortsWhole = r.sortsWhole;
    m_keysFrom = r.keysFrom;
    m_resumeItem = -1;
    if (!m_complete) {
        m_held = std::vector<qint64>(m_keys.begin(), m_keys.end());
        std::sort(m_held.begin(), m_held.end());
    }
    if (!m_keyExpr.isEmpty()) {
        // One text for every page: the keys bound (a short page repeats its
        // last key), so that its prepared statement is kept.
        QStringList marks;
        for (int i = 0; i < pageRows; ++i)
            marks << QStringLiteral("?");
        ListCondition in{m_keyExpr + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), {}};
        ListQuery page = r.q;
        page.conditions.append(in);
        m_pageSql = page.sqlWithSelect(m_keyExpr + QStringLiteral(", ") + r.q.select);
        if (!m_sortsWhole && (r.first.rows == pageRows || m_complete))
            keep(0, std::move(r.first));
    }
    try {
        Statement probe(db, r.plain);
        detectKinds(probe.handle());
    } catch (const Error &) {
        m_kinds = QVector<ColumnKind>(m_cols, ColumnKind::Auto);
    }
    endResetModel();
    if (!m_complete)
        awaitPaintThenReadKeys();
}

// ---- the sort aside ----

void ListModel::abandonSort()
{
    // (Its thread, told so, stops within a few comparisons and is joined.)
    m_sort.reset();
}

int ListModel::sortAsideReads() const { return m_sort ? m_sort->reads : m_lastSortReads; }
int ListModel::sortRestarts() const { return m_sort ? m_sort->restarts : m_lastSortRestarts; }

void ListModel::scheduleSortRead()
{
    // Below the paints' own priority: the repaint the user's input asked
    // for comes before the next read.
    QCoreApplication::postEvent(this, new SortEvent(kSortReadEvent, m_sort->id), Qt::LowEventPriority - 1);
}

bool ListModel::sortRead(Sorting &s, int budgetMs)
{
    Reading &r = s.reading;
    if (s.sorter.reads() > 1 && s.restarts < kSortRestarts) {
        // A commit into the rows the list shows since the reads began: they
        // begin again; one elsewhere in the file is taken as the state the
        // list shows.
        Statement v(*s.db, QStringLiteral("PRAGMA data_version"));
        const qint64 version = v.step() ? v.value(0).toLongLong() : -1;
        v.reset();
        if (version != r.version) {
            const ChangeStamp now = r.stamps.read(*s.db);
            r.version = version;
            if (ScopeMayHaveChanged(r.stamp, now)) {
                r.stamp = now;
                s.sorter.restart();
                ++s.restarts;
            }
        }
    }
    const bool all = s.sorter.readSome(*s.db, budgetMs);
    ++s.reads;
    return all;
}

void ListModel::sortReadDue(quint64 id)
{
    if (!m_sort || m_sort->id != id || m_sort->worker.joinable())
        return;
    Sorting &s = *m_sort;
    // (The hook for tests, between two reads, the file let go; the first
    // two were read inside the action, with the event loop's turn between
    // the second and the third.)
    if (s.sorter.reads() > 1 && m_betweenSortReadings) {
        m_betweenSortReadings();
        if (!m_sort || m_sort->id != id)
            return;
    }
    bool all = false;
    bool read = false;
    try {
        // Work the user no longer waits on: it never waits for another
        // station (finding the file held it tries again a little later).
        read = TryingOnce([&] { all = sortRead(s, m_stepBudgetMs > 0 ? m_stepBudgetMs : -1); });
    } catch (...) {
        sortFailedWith(sortFailure(std::current_exception()), false);
        return;
    }
    if (!read) {
        ++m_heldTriesAll;
        QTimer::singleShot(RetryAfter(s.heldTries++), this, [this, id] {
            if (m_sort && m_sort->id == id)
                scheduleSortRead();
        });
        return;
    }
    s.heldTries = 0;
    if (!all) {
        scheduleSortRead();
        return;
    }
    // Every value read: sorted on a thread of its own, which touches only
    // them; its end is posted back here, and whatever it ends in (memory
    // refused included) is an outcome the list tells, never an error left on
    // the thread.
    s.worker = std::thread([this, &s, id, before = m_beforeSortAside] {
        try {
            if (before)
                before();
            s.sorted = s.sorter.sort(&s.abandoned);
            if (s.sorted)
                s.keys = s.sorter.takeKeys();
        } catch (...) {
            s.sorted = false;
            s.failure = sortFailure(std::current_exception());
        }
        try {
            QCoreApplication::postEvent(this, new SortEvent(kSortedEvent, id));
        } catch (...) {
            // (Nothing to tell it with: what needs the whole list finishes
            // the sort and finds its failure.)
        }
    });
}

AppError ListModel::sortFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.error();
    } catch (const std::bad_alloc &) {
        return AppError{ErrNo::General, ProductName(),
                        QStringLiteral("Nie można uporządkować listy: zabrakło pamięci. Lista pozostaje w "
                                       "poprzednim porządku; zawęź ją warunkiem albo zamknij inne okna i spróbuj "
                                       "ponownie.")};
    } catch (const std::exception &e) {
        return AppError{ErrNo::General, ProductName(),
                        QStringLiteral("Nie można uporządkować listy: %1").arg(QString::fromLocal8Bit(e.what()))};
    } catch (...) {
        return AppError{ErrNo::General, ProductName(), QStringLiteral("Nie można uporządkować listy.")};
    }
}

void ListModel::sortFailedWith(AppError err, bool later)
{
    abandonSort();
    scheduleMoreKeys(0);
    emit sortFailed();
    if (!later) {
        emit readRefused(err);
    } else if (!m_refusalPending) {
        m_refusalPending = true;
        QTimer::singleShot(0, this, [this, err] {
            m_refusalPending = false;
            emit readRefused(err);
        });
    }
}

bool ListModel::sortEvent(QEvent *e)
{
    if (e->type() == kSortReadEvent) {
        sortReadDue(static_cast<SortEvent *>(e)->id);
        return true;
    }
    if (e->type() == kSortedEvent) {
        sortedDue(static_cast<SortEvent *>(e)->id);
        return true;
    }
    return false;
}

void ListModel::sortedDue(quint64 id)
{
    if (!m_sort || m_sort->id != id)
        return;
    if (m_sort->worker.joinable())
        m_sort->worker.join();
    if (m_sort->failure) {
        sortFailedWith(*m_sort->failure, false);
        return;
    }
    if (!m_sort->sorted)
        return;
    showSorted();
}

void ListModel::showSorted()
{
    std::unique_ptr<Sorting> s = std::move(m_sort);
    m_lastSortReads = s->reads;
    m_lastSortRestarts = s->restarts;
    m_sortReadings = qMax(0, s->sorter.reads() - 1); // (the first one asks where the keys are)
    Reading r = std::move(s->reading);
    if (!s->keys.empty())
        r.held = std::move(s->keys);
    else
        r.keys = s->sorter.takeKeys();
    Database &db = *s->db;
    s.reset();
    emit sortAboutToShow();
    install(db, std::move(r));
    emit sortShown();
}

bool ListModel::finishSort()
{
    if (!m_sort)
        return true;
    Sorting &s = *m_sort;
    if (s.worker.joinable()) {
        s.worker.join();
    } else {
        try {
            while (!sortRead(s, -1)) {
            }
            if (m_beforeSortAside)
                m_beforeSortAside();
            s.sorted = s.sorter.sort(nullptr);
        } catch (...) {
            s.failure = sortFailure(std::current_exception());
        }
    }
    if (s.failure) {
        // (Told once; the posted end of its thread finds no sort.)
        sortFailedWith(*s.failure, true);
        return false;
    }
    showSorted();
    return true;
}

bool ListModel::completeKeys() const
{
    if (m_sort && !const_cast<ListModel *>(this)->finishSort())
        return false;
    return completeKeys(-1);
}

ListModel::~ListModel()
{
    m_sort.reset();
    setRowsWaiting(false);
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
        // window tells the user and then asks for it anew. The user's own
        // action (Popraw, Usuń on a row shown as not read) reads it, within
        // its wait.
        if (m_refused.contains(index) && (!DatabaseAction::active() || DatabaseAction::triesOnce()))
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
                // view draws the rows it had (shownValue), the others as
                // not read beside the wait line, and asks again a little
                // later.
                setRowsWaiting(true);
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
        noteGone(page);
        keep(index, std::move(page));
        it = m_pages.find(index);
        if (m_refused.remove(index))
            if (m_cols > 0) {
                // Read within the user's action: its rows drawn anew.
                const int first = index * pageRows;
                const int last = qMin(m_rows, first + pageRows) - 1;
                QTimer::singleShot(0, const_cast<ListModel *>(this), [this, first, last, g = m_generation] {
                    if (g == m_generation && last < m_rows)
                        emit const_cast<ListModel *>(this)->dataChanged(this->index(first, 0),
                                                                        this->index(last, m_cols - 1));
                });
            }
        rowsWaitOverIfRead();
    }
    it.value().used = ++m_clock;
    if (m_readingAhead > 0 && index != m_aheadFrom && !DatabaseAction::triesOnce()) {
        m_aheadFrom = index;
        readAhead(index);
        it = m_pages.find(index); // (the pages read ahead moved the table)
        if (it == m_pages.end())
            return nullptr;
    }
    return &it.value();
}

void ListModel::noteGone(const Page &page) const
{
    // (Only when another station changed the file: a row that never
    // answers otherwise would have the list read again on every paint.)
    if (page.present.contains(0) && !m_gonePending && fileChanged()) {
        m_gonePending = true;
        QTimer::singleShot(0, const_cast<ListModel *>(this), [this] {
            m_gonePending = false;
            emit const_cast<ListModel *>(this)->rowsGone();
        });
    }
}

void ListModel::readAhead(int index) const
{
    const int pages = (m_rows + pageRows - 1) / pageRows;
    const int last = qMin(pages - 1, index + kReadAheadPages);
    DatabaseAction once(BusyVerb::Read, DatabaseAction::Scope::TryOnce);
    for (int i = index + 1; i <= last; ++i) {
        if (m_pages.contains(i) || m_refused.contains(i))
            continue;
        if (m_pages.size() >= pagesKept) {
            // Room made by a page outside the walk's pages (the page it is
            // on and those ahead), the one used longest ago: the pages the
            // walk passed were used after those read ahead of it.
            auto oldest = m_pages.end();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
                if ((p.key() < index || p.key() > last)
                    && (oldest == m_pages.end() || p.value().used < oldest.value().used))
                    oldest = p;
            if (oldest == m_pages.end())
                return;
            m_pages.erase(oldest);
        }
        Page page;
        try {
            page = readPage(i);
        } catch (const Error &e) {
            // Held: left to the walk's own reading, when it gets there. Any
            // other failure is met and told by that reading too.
            if (IsDatabaseBusy(e.error()))
                ++m_aheadHeld;
            return;
        }
        ++m_pagesReadAhead;
        noteGone(page);
        keep(i, std::move(page));
    }
}

void ListModel::retryRefused()
{
    if (m_refused.isEmpty())
        return;
    const QSet<int> refused = std::exchange(m_refused, {});
    // The wait line stays until the repaint asked for here has read them
    // (or, their rows no longer drawn, nothing asks for them).
    if (m_rowsWaiting)
        QTimer::singleShot(kRetryMs, this, [this] { rowsWaitOverIfRead(); });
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
        const qint64 version = dataVersion();
        if (version == m_version)
            return false;
        if (ScopeMayHaveChanged(m_stamp, m_stamps.read(*m_db)))
            return true;
        m_version = version;
        return false;
    } catch (const Error &) {
        return false;
    }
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
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const QString t = displayText(index.row(), index.column());
        return rowNotRead(index.row()) ? RowsNotReadText() : t;
    }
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
