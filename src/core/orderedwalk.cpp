#include "core/orderedwalk.h"

#include "core/database.h"
#include "core/sqlfunctions.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlcipher/sqlite3.h>
#include <limits>

namespace lumo {

namespace {

// Whether `expr` is one call "name(…)" whose bracket closes at its end;
// `name` gets the function's name.
bool oneCall(const QString &expr, QString &name)
{
    const int open = int(expr.indexOf(QLatin1Char('(')));
    if (open <= 0 || !expr.endsWith(QLatin1Char(')')))
        return false;
    name = expr.left(open).trimmed();
    static const QRegularExpression word(QStringLiteral("^\\w+$"));
    if (!word.match(name).hasMatch())
        return false;
    int depth = 0;
    QChar quote;
    for (int i = open; i < expr.size(); ++i) {
        const QChar c = expr.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i == expr.size() - 1;
        }
    }
    return false;
}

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

QString parenthesised(const QString &expr) { return QLatin1Char('(') + expr + QLatin1Char(')'); }

} // namespace

QString WalkCollation(Database &db, const QString &expr, const QString &table)
{
    const QString e = expr.trimmed();
    // Named last: the engine sorts by it, whatever it is named on.
    static const QRegularExpression named(QStringLiteral("^.*\\S\\s+COLLATE\\s+(\\w+)$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression collate(QStringLiteral("\\bCOLLATE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (const auto m = named.match(e); m.hasMatch())
        return e.count(collate) == 1 ? m.captured(1).toUpper() : QString();
    // A number: no text to collate.
    static const QRegularExpression rowid(QStringLiteral("^(\\w+\\.)?(rowid|_rowid_|oid)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    static const QRegularExpression toNumber(QStringLiteral("\\sAS\\s+(INTEGER|REAL|NUMERIC)\\s*\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (rowid.match(e).hasMatch() || literal.match(e).hasMatch())
        return QStringLiteral("BINARY");
    QString function;
    if (oneCall(e, function) && function.compare(QLatin1String("CAST"), Qt::CaseInsensitive) == 0
        && toNumber.match(e).hasMatch())
        return QStringLiteral("BINARY");
    // A bare column: its declared collating sequence.
    static const QRegularExpression column(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    static const QRegularExpression bare(QStringLiteral("^\\w+$"));
    const auto m = column.match(e);
    if (!m.hasMatch() && (table.isEmpty() || !bare.match(e).hasMatch()))
        return QString(); // a function, a CAST to text, "+x", an expression: not known
    const char *collation = nullptr;
    const QByteArray source = (m.hasMatch() ? m.captured(1) : table).toUtf8(),
                     name = (m.hasMatch() ? m.captured(2) : e).toUtf8();
    if (sqlite3_table_column_metadata(db.handle(), nullptr, source.constData(), name.constData(), nullptr, &collation,
                                      nullptr, nullptr, nullptr)
            != SQLITE_OK
        || !collation)
        return QString();
    return QString::fromUtf8(collation).toUpper();
}

QStringList SqlItems(const QString &text)
{
    QStringList items;
    int depth = 0;
    QChar quote;
    QString item;
    for (const QChar c : text) {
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

std::vector<WalkItem> WalkItems(Database &db, const QString &orderBy, const QString &select, const QString &table)
{
    static const QRegularExpression position(QStringLiteral("^(\\d+)(\\s.*)?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression direction(QStringLiteral("^(.*?)\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    QString text = orderBy.trimmed();
    if (text.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
        text = text.mid(9);
    const QStringList selectItems = SqlItems(select);
    std::vector<WalkItem> out;
    for (QString item : SqlItems(text)) {
        if (item.isEmpty())
            continue;
        if (const auto m = position.match(item); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            if (n >= 1 && n <= selectItems.size())
                item = withoutAlias(selectItems[n - 1]) + m.captured(2);
        }
        WalkItem w{item.trimmed(), false, QString()};
        if (const auto m = direction.match(w.expr); m.hasMatch()) {
            w.expr = m.captured(1).trimmed();
            w.desc = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        w.collation = WalkCollation(db, w.expr, table);
        out.push_back(w);
    }
    return out;
}

QString WalkOrderText(const std::vector<WalkItem> &items)
{
    QStringList out;
    for (const WalkItem &w : items)
        out << w.expr + (w.desc ? QStringLiteral(" DESC") : QString());
    return out.join(QStringLiteral(", "));
}

QString WalkReversedText(const std::vector<WalkItem> &items)
{
    QStringList out;
    for (const WalkItem &w : items)
        out << w.expr + (w.desc ? QString() : QStringLiteral(" DESC"));
    return out.join(QStringLiteral(", "));
}

bool WalkCollationsKnown(const std::vector<WalkItem> &items)
{
    for (const WalkItem &w : items)
        if (w.collation.isEmpty())
            return false;
    return true;
}

std::vector<WalkRange> WalkRangesAfter(const std::vector<WalkItem> &items, const QVariantList &last)
{
    std::vector<WalkRange> ranges;
    const int n = int(std::min<size_t>(items.size(), size_t(last.size())));
    for (int i = n - 1; i >= 0; --i) {
        QString equal;
        QVariantList values;
        for (int j = 0; j < i; ++j) {
            const QString e = parenthesised(items[size_t(j)].expr);
            if (last[j].isNull()) {
                equal += e + QStringLiteral(" IS NULL AND ");
            } else {
                equal += e + QStringLiteral(" = ? AND ");
                values << last[j];
            }
        }
        const QString x = parenthesised(items[size_t(i)].expr);
        const auto add = [&](int part, const QString &range, bool bound) {
            WalkRange r{i, part, equal + x + range, equal + QLatin1Char('+') + x + range, values};
            if (bound)
                r.values << last[i];
            ranges.push_back(r);
        };
        if (!items[size_t(i)].desc) {
            if (last[i].isNull())
                add(0, QStringLiteral(" IS NOT NULL"), false);
            else
                add(0, QStringLiteral(" > ?"), true);
        } else if (!last[i].isNull()) {
            add(0, QStringLiteral(" < ?"), true);
            add(1, QStringLiteral(" IS NULL"), false);
        }
    }
    return ranges;
}

QString WalkAfterCondition(const std::vector<WalkItem> &items, const QVariantList &last, QVariantList &values)
{
    QStringList terms;
    for (const WalkRange &r : WalkRangesAfter(items, last)) {
        terms << parenthesised(r.condition);
        values += r.values;
    }
    return terms.join(QStringLiteral(" OR "));
}

WalkPlan WalkPlanOf(Database &db, const QString &sql, const QVariantList &params, const QString &source)
{
    static const QRegularExpression uses(
        QStringLiteral("^(?:SEARCH|SCAN)(?: TABLE)? (\\w+)(?: AS (\\w+))? USING (?:COVERING )?INDEX (\\w+)"));
    WalkPlan plan;
    Statement st(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    // (Values left unbound are Null: a plan never depends on them.)
    const int marks = sqlite3_bind_parameter_count(st.handle());
    for (int i = 0; i < marks && i < params.size(); ++i)
        BindValue(st.handle(), i + 1, params[i]);
    while (st.step()) {
        const QString detail = st.value(3).toString();
        if (detail.startsWith(QLatin1String("USE TEMP B-TREE"))) {
            plan.tempTree = true;
            // "FOR ORDER BY": the whole order; "FOR RIGHT PART OF ORDER BY",
            // "FOR LAST TERM OF ORDER BY": an index serves the first items,
            // and the engine sorts only the rows equal in them.
            if (detail.endsWith(QLatin1String("B-TREE FOR ORDER BY")))
                plan.sorts = true;
            else if (detail.endsWith(QLatin1String("ORDER BY")))
                plan.sortsPart = true;
        }
        const QRegularExpressionMatch m = uses.match(detail);
        if (m.hasMatch() && !source.isEmpty() && plan.index.isEmpty()
            && (m.captured(1).compare(source, Qt::CaseInsensitive) == 0
                || m.captured(2).compare(source, Qt::CaseInsensitive) == 0))
            plan.index = m.captured(3);
    }
    return plan;
}

int WalkIndexedTerms(Database &db, const QString &sql)
{
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    return plan.step() ? int(plan.value(3).toString().count(QLatin1Char('?'))) : 0;
}

WalkWay ChooseWalk(Database &db, const WalkPlan &inOrder, const std::vector<WalkItem> &items, const QString &byKey,
                   const QVariantList &params)
{
    if (!inOrder.sorts)
        return WalkWay::Index;
    if (!byKey.isEmpty() && WalkCollationsKnown(items) && !WalkPlanOf(db, byKey, params).sorts)
        return WalkWay::PrivateSort;
    return WalkWay::Engine;
}

FirstSource FirstSourceOf(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QStringList joinWords = {QStringLiteral("LEFT"),   QStringLiteral("INNER"),   QStringLiteral("JOIN"),
                                          QStringLiteral("CROSS"),  QStringLiteral("NATURAL"), QStringLiteral("ON"),
                                          QStringLiteral("WHERE"),  QStringLiteral("OUTER"),   QStringLiteral("NOT"),
                                          QStringLiteral("INDEXED")};
    const QRegularExpressionMatch m = first.match(from);
    if (!m.hasMatch())
        return {};
    const bool aliased = !m.captured(2).isEmpty() && !joinWords.contains(m.captured(2), Qt::CaseInsensitive);
    return {m.captured(1), aliased ? m.captured(2) : m.captured(1), int(m.capturedEnd(aliased ? 2 : 1))};
}

QString FirstSourceRead(const QString &from, const QString &how)
{
    const FirstSource f = FirstSourceOf(from);
    if (f.end < 0)
        return QString();
    return from.left(f.end) + QLatin1Char(' ') + how + from.mid(f.end);
}

QString WalkStoreOrder(const std::vector<WalkItem> &items, const QString &prefix)
{
    QStringList order;
    for (size_t i = 0; i < items.size(); ++i)
        order << QStringLiteral("%1%2 COLLATE %3%4")
                     .arg(prefix)
                     .arg(i)
                     .arg(items[i].collation, items[i].desc ? QStringLiteral(" DESC") : QString());
    return order.join(QStringLiteral(", "));
}

QString KeyWalkSql(const KeyWalk &walk, int chunk)
{
    const FirstSource source = FirstSourceOf(walk.from);
    const std::vector<WalkItem> &items = walk.items;
    const QString &key = walk.key;
    if (source.end < 0 || items.empty() || chunk <= 0
        || key.compare(source.name + QStringLiteral(".rowid"), Qt::CaseInsensitive) != 0
        || items.back().expr.compare(key, Qt::CaseInsensitive) != 0)
        return QString();
    QStringList values;
    for (size_t i = 0; i + 1 < items.size(); ++i)
        values << items[i].expr;
    const QString range = key + QStringLiteral(" > ? AND ") + key + QStringLiteral(" <= ?");
    const QString where = walk.where.trimmed();
    return QStringLiteral("SELECT ") + key
           + (values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", ")))
           + QStringLiteral(" FROM ") + FirstSourceRead(walk.from, QStringLiteral("NOT INDEXED"))
           + QStringLiteral(" WHERE ") + (where.isEmpty() ? QString() : where + QStringLiteral(" AND "))
           + parenthesised(range) + QStringLiteral(" ORDER BY ") + key + QStringLiteral(" LIMIT %1").arg(chunk);
}

bool WalkSortedKeys(Database &db, const KeyWalk &walk, int chunk, int budgetMs, const std::function<void()> &between,
                    std::vector<qint64> &keys)
{
    const QString sql = KeyWalkSql(walk, chunk);
    const std::vector<WalkItem> &items = walk.items;
    if (sql.isEmpty())
        return false;
    const std::vector<WalkItem> values(items.begin(), items.end() - 1); // the order's items before the key
    if (!WalkCollationsKnown(values))
        return false;
    const QString table = FirstSourceOf(walk.from).table;
    // The keys there are (two lookups at the ends of the table's b-tree):
    // reads start before the lowest and end at the highest.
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

    sqlite3 *store = nullptr;
    if (sqlite3_open_v2(":memory:", &store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(store);
        return false;
    }
    auto closeStore = qScopeGuard([&] { sqlite3_close(store); });
    RegisterSqlFunctions(store); // the program's collating sequences (PL)
    const int n = int(values.size());
    QStringList columns{QStringLiteral("k INTEGER")}, marks{QStringLiteral("?")};
    for (int i = 0; i < n; ++i) {
        columns << QStringLiteral("v%1").arg(i); // no affinity: each value as the file gives it
        marks << QStringLiteral("?");
    }
    const QString order = (n > 0 ? WalkStoreOrder(values, QStringLiteral("v")) + QStringLiteral(", ") : QString())
                          + QStringLiteral("k") + (items.back().desc ? QStringLiteral(" DESC") : QString());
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

    // A stretch of keys is widened while reads stay quick, narrowed when one
    // took long: few rows of the file in the list make no empty reads.
    qint64 after = bottom > std::numeric_limits<qint64>::min() ? bottom - 1 : bottom, span = qint64(chunk) * 8;
    bool firstRead = true;
    while (after < top) {
        if (!firstRead && between)
            between();
        firstRead = false;
        const qint64 upTo = after < top - span ? after + span : top;
        QElapsedTimer clock;
        clock.start();
        int rows = 0;
        bool stopped = false;
        {
            Statement st(db, sql);
            QVariantList bound = walk.params;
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
    const QByteArray select = ("SELECT k FROM t ORDER BY " + order).toUtf8();
    if (sqlite3_prepare_v2(store, select.constData(), -1, &sorted, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(sorted) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(sorted, 0));
    sqlite3_finalize(sorted);
    return true;
}

} // namespace lumo
