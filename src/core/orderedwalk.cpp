/*
 * Works out how to page through a query's rows in its ORDER BY order. WalkItems splits the order
 * into expressions, each with a direction and a collating sequence; WalkRangesAfter and
 * WalkAfterCondition build the condition for the rows after the last one shown. WalkPlanOf and
 * ChooseWalk read the engine's query plan to choose between walking an index, letting the engine
 * sort, or a private sort. SortedKeyWalk is that private sort: prepare builds a rowid-range query,
 * readSome is called until it returns true and interns each row's order values, sort ranks the
 * values and orders the rowids, and takeKeys hands the rowids out. WalkRowOrder orders rows held
 * in memory, and both rank their values with SortedKeyWalk::Item, which copies the engine's order
 * of nulls, numbers, texts and blobs.
 */
#include "core/orderedwalk.h"

#include "core/database.h"
#include "core/sqlfunctions.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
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
    // An open bracket below 1 rejects two cases: a missing bracket, and a bracket in first place,
    // where no name could stand. Example: "CAST(x AS INTEGER)" gives the name "CAST" and true;
    // "f(a) + g(b)" gives false, because the bracket that closes f's call is not the last
    // character.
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
        // Brackets inside quoted text are not counted. A quote ends at the same character that
        // opened it.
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
    // Reached when the brackets never balance, as in "f((a)".
    return false;
}

// A select item without its alias ("x AS y" gives "x").
QString withoutAlias(const QString &item)
{
    // Only a trailing alias is removed, whether bare or in double quotes, single quotes, square
    // brackets or backticks: "t.name AS [Name]" gives "t.name".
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
    // Returns the collating sequence the engine orders expr by, in upper case, or an empty string
    // when it cannot be told here; callers treat empty as unknown. Example: "title COLLATE nocase"
    // gives "NOCASE".
    const QString e = expr.trimmed();
    // Named last: the engine sorts by it, whatever it is named on.
    static const QRegularExpression named(QStringLiteral("^.*\\S\\s+COLLATE\\s+(\\w+)$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression collate(QStringLiteral("\\bCOLLATE\\b"), QRegularExpression::CaseInsensitiveOption);
    // With a second COLLATE in the text, as in "a COLLATE x || b COLLATE NOCASE", the answer is
    // left unknown.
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
    // Only a whole CAST to INTEGER, REAL or NUMERIC counts: "CAST(a AS INTEGER)" is BINARY, while
    // "CAST(a AS TEXT)" falls through to unknown.
    QString function;
    if (oneCall(e, function) && function.compare(QLatin1String("CAST"), Qt::CaseInsensitive) == 0
        && toNumber.match(e).hasMatch())
        return QStringLiteral("BINARY");
    // A bare column: its declared collating sequence.
    static const QRegularExpression column(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    static const QRegularExpression bare(QStringLiteral("^\\w+$"));
    const auto m = column.match(e);
    // A bare word needs a table to be looked up in; a qualified "t.c" names its own table.
    if (!m.hasMatch() && (table.isEmpty() || !bare.match(e).hasMatch()))
        return QString(); // a function, a CAST to text, "+x", an expression: not known
    const char *collation = nullptr;
    // For a qualified name, the part before the dot is used as the table name. When that part is
    // an alias, the lookup fails and the result is unknown.
    const QByteArray source = (m.hasMatch() ? m.captured(1) : table).toUtf8(),
                     name = (m.hasMatch() ? m.captured(2) : e).toUtf8();
    // A null database name makes the engine search every attached database for the table. A failed
    // lookup, or no collation given back, makes the result unknown.
    if (sqlite3_table_column_metadata(db.handle(), nullptr, source.constData(), name.constData(), nullptr, &collation,
                                      nullptr, nullptr, nullptr)
            != SQLITE_OK
        || !collation)
        return QString();
    return QString::fromUtf8(collation).toUpper();
}

// Splits the text at commas outside brackets and quotes: "a, f(b, c), 'x,y'" gives "a", "f(b, c)"
// and "'x,y'". An opening square bracket is treated as a quote that "]" closes.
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
            // Items are trimmed. An empty item between two commas is kept as an empty string.
            items << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    // A trailing empty item, as after "a,", is dropped, so an empty text gives an empty list.
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

// Turns an ORDER BY text into items. A position number is replaced by the select item it names, a
// trailing ASC or DESC sets desc, and each expression gets its collating sequence from
// WalkCollation.
std::vector<WalkItem> WalkItems(Database &db, const QString &orderBy, const QString &select, const QString &table)
{
    static const QRegularExpression position(QStringLiteral("^(\\d+)(\\s.*)?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression direction(QStringLiteral("^(.*?)\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    QString text = orderBy.trimmed();
    // Only the exact prefix "ORDER BY " with a single space is cut; 9 is its length.
    if (text.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
        text = text.mid(9);
    const QStringList selectItems = SqlItems(select);
    std::vector<WalkItem> out;
    for (QString item : SqlItems(text)) {
        if (item.isEmpty())
            continue;
        // Example: with select "a, b AS x", the item "2 DESC" becomes "b DESC". A number outside 1
        // to the count of select items is kept as written.
        if (const auto m = position.match(item); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            if (n >= 1 && n <= selectItems.size())
                item = withoutAlias(selectItems[n - 1]) + m.captured(2);
        }
        WalkItem w{item.trimmed(), false, QString()};
        // The lazy match takes everything before a final ASC or DESC word. An item without either
        // word stays ascending.
        if (const auto m = direction.match(w.expr); m.hasMatch()) {
            w.expr = m.captured(1).trimmed();
            w.desc = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        w.collation = WalkCollation(db, w.expr, table);
        out.push_back(w);
    }
    return out;
}

// Rebuilds the order text from the items. Ascending items get no word, so [a, b desc] gives "a, b
// DESC".
QString WalkOrderText(const std::vector<WalkItem> &items)
{
    QStringList out;
    for (const WalkItem &w : items)
        out << w.expr + (w.desc ? QStringLiteral(" DESC") : QString());
    return out.join(QStringLiteral(", "));
}

// Flips each item's direction: [a, b desc] gives "a DESC, b", which is the same order read
// backwards.
QString WalkReversedText(const std::vector<WalkItem> &items)
{
    QStringList out;
    for (const WalkItem &w : items)
        out << w.expr + (w.desc ? QString() : QStringLiteral(" DESC"));
    return out.join(QStringLiteral(", "));
}

// Also true for an empty list.
bool WalkCollationsKnown(const std::vector<WalkItem> &items)
{
    for (const WalkItem &w : items)
        if (w.collation.isEmpty())
            return false;
    return true;
}

// Gives the ranges of rows that come after the row whose item values are in last, one or two per
// item, from the deepest item up to the first. Example, ascending (a, b) with last (1, 2): "(a) =
// ? AND (b) > ?" with [1, 2], then "(a) > ?" with [1].
std::vector<WalkRange> WalkRangesAfter(const std::vector<WalkItem> &items, const QVariantList &last)
{
    std::vector<WalkRange> ranges;
    // Only as many items as there are values are used.
    const int n = int(std::min<size_t>(items.size(), size_t(last.size())));
    for (int i = n - 1; i >= 0; --i) {
        QString equal;
        QVariantList values;
        for (int j = 0; j < i; ++j) {
            const QString e = parenthesised(items[size_t(j)].expr);
            // A null is never equal under "=", so an earlier null value is matched with IS NULL
            // and binds no value.
            if (last[j].isNull()) {
                equal += e + QStringLiteral(" IS NULL AND ");
            } else {
                equal += e + QStringLiteral(" = ? AND ");
                values << last[j];
            }
        }
        const QString x = parenthesised(items[size_t(i)].expr);
        const auto add = [&](int part, const QString &range, bool bound) {
            // The second text is the same condition with a unary "+" before the item, which keeps
            // the engine from serving that term by an index.
            WalkRange r{i, part, equal + x + range, equal + QLatin1Char('+') + x + range, values};
            if (bound)
                r.values << last[i];
            ranges.push_back(r);
        };
        // The engine puts nulls first in ascending order. After a null come all non-null values;
        // after a value come only greater ones.
        if (!items[size_t(i)].desc) {
            if (last[i].isNull())
                add(0, QStringLiteral(" IS NOT NULL"), false);
            else
                add(0, QStringLiteral(" > ?"), true);
        } else if (!last[i].isNull()) {
            // Descending order puts nulls last, so after a value come smaller values (part 0) and
            // then the nulls (part 1). After a null in a descending item, nothing follows at this
            // level and no range is added.
            add(0, QStringLiteral(" < ?"), true);
            add(1, QStringLiteral(" IS NULL"), false);
        }
    }
    return ranges;
}

// ORs all the ranges into one condition and appends their values to values in the order of their
// marks. With no ranges, the result is an empty string.
QString WalkAfterCondition(const std::vector<WalkItem> &items, const QVariantList &last, QVariantList &values)
{
    QStringList terms;
    for (const WalkRange &r : WalkRangesAfter(items, last)) {
        terms << parenthesised(r.condition);
        values += r.values;
    }
    return terms.join(QStringLiteral(" OR "));
}

// Asks the engine for sql's query plan and records four things: whether a temporary b-tree sorts
// the whole order (sorts), whether one sorts only the rows that are level in the first items
// (sortsPart), whether any temporary b-tree is used (tempTree), and which index source is read by.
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
        // Column 3 of an EXPLAIN QUERY PLAN row is its detail text.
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
        // Only the first index found for source is kept, matched by table name or alias without
        // regard to case; an empty source skips this step. Example: "SCAN t USING COVERING INDEX
        // i" gives "i".
        const QRegularExpressionMatch m = uses.match(detail);
        if (m.hasMatch() && !source.isEmpty() && plan.index.isEmpty()
            && (m.captured(1).compare(source, Qt::CaseInsensitive) == 0
                || m.captured(2).compare(source, Qt::CaseInsensitive) == 0))
            plan.index = m.captured(3);
    }
    return plan;
}

// Counts the "?" marks in the first plan row's detail, which the engine writes for the terms an
// index is searched by: "SEARCH t USING INDEX i (a=? AND b>?)" gives 2. A plan with no rows gives
// 0.
int WalkIndexedTerms(Database &db, const QString &sql)
{
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    return plan.step() ? int(plan.value(3).toString().count(QLatin1Char('?'))) : 0;
}

// A plan without a full sort, even one that sorts part of the order, is walked by its index.
// Otherwise the private sort is chosen when three things hold: there is a key query, every
// collation is known, and that query needs no sort. In all other cases the engine sorts.
WalkWay ChooseWalk(Database &db, const WalkPlan &inOrder, const std::vector<WalkItem> &items, const QString &byKey,
                   const QVariantList &params)
{
    if (!inOrder.sorts)
        return WalkWay::Index;
    if (!byKey.isEmpty() && WalkCollationsKnown(items) && !WalkPlanOf(db, byKey, params).sorts)
        return WalkWay::PrivateSort;
    return WalkWay::Engine;
}

// Reads the first table of a FROM text and its alias. A second word that is a join or clause word
// is not an alias: "docs d LEFT JOIN x" gives table docs, name d, end 6, and "docs WHERE ..."
// gives name docs, end 4. end is the position just after the table or alias.
FirstSource FirstSourceOf(const QString &from)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QStringList joinWords = {QStringLiteral("LEFT"),   QStringLiteral("INNER"),   QStringLiteral("JOIN"),
                                          QStringLiteral("CROSS"),  QStringLiteral("NATURAL"), QStringLiteral("ON"),
                                          QStringLiteral("WHERE"),  QStringLiteral("OUTER"),   QStringLiteral("NOT"),
                                          QStringLiteral("INDEXED")};
    const QRegularExpressionMatch m = first.match(from);
    // With no leading word, a default FirstSource is returned; the callers here test for it by an
    // end below zero.
    if (!m.hasMatch())
        return {};
    const bool aliased = !m.captured(2).isEmpty() && !joinWords.contains(m.captured(2), Qt::CaseInsensitive);
    return {m.captured(1), aliased ? m.captured(2) : m.captured(1), int(m.capturedEnd(aliased ? 2 : 1))};
}

// Inserts how after the first source: "docs d WHERE x" with "NOT INDEXED" gives "docs d NOT
// INDEXED WHERE x".
QString FirstSourceRead(const QString &from, const QString &how)
{
    const FirstSource f = FirstSourceOf(from);
    if (f.end < 0)
        return QString();
    return from.left(f.end) + QLatin1Char(' ') + how + from.mid(f.end);
}

// Builds the query that reads one stretch of keys. The key must be the first source's rowid and
// the last item; it is selected first, then the other items' expressions, in rowid order. Example:
// from "docs d", items [d.title, d.rowid], where "d.kind = ?" and chunk 500 give "SELECT d.rowid,
// d.title FROM docs d NOT INDEXED WHERE d.kind = ? AND (d.rowid > ? AND d.rowid <= ?) ORDER BY
// d.rowid LIMIT 500". Any mismatch gives an empty string.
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
    // The walk's own marks come before the two range marks, which is the order readSome binds them
    // in. NOT INDEXED leaves the engine only the rowid range on the table itself.
    return QStringLiteral("SELECT ") + key
           + (values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", ")))
           + QStringLiteral(" FROM ") + FirstSourceRead(walk.from, QStringLiteral("NOT INDEXED"))
           + QStringLiteral(" WHERE ") + (where.isEmpty() ? QString() : where + QStringLiteral(" AND "))
           + parenthesised(range) + QStringLiteral(" ORDER BY ") + key + QStringLiteral(" LIMIT %1").arg(chunk);
}

namespace {

// The engine's order of two values of one item (sqlite3MemCompare): Null,
// numbers, texts by the collating sequence, blobs.
enum : quint8 { kNull = 0, kNumber = 1, kText = 2, kBlob = 3 };
// These are the collating sequences the private sort can copy; collOf maps their names to them.
enum class Coll { Binary, NoCase, RTrim, Polish };

// Compares a whole number with a real. A real beyond the 64-bit range lies above or below every
// whole number; otherwise the truncated real decides, and on a tie the whole number is compared as
// a double. Example: 3 and 3.5 truncate to equal, then 3.0 < 3.5 gives -1.
int intRealCompare(qint64 i, double r)
{
    // As the engine does without a long double.
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const qint64 y = qint64(r);
    if (i < y)
        return -1;
    if (i > y)
        return 1;
    const double s = double(i);
    return s < r ? -1 : (s > r ? 1 : 0);
}

// Compares with memcmp over the shorter length; if that is equal, the shorter one comes first:
// "ab" sorts before "abc" (2 - 3).
int bytesCompare(const char *a, int na, const char *b, int nb)
{
    const int r = std::memcmp(a, b, size_t(std::min(na, nb)));
    return r != 0 ? r : na - nb;
}

// The engine's NOCASE: ASCII letters folded, bytes compared up to the
// shorter length (or a zero byte), then the lengths.
int noCaseCompare(const char *a, int na, const char *b, int nb)
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    int n = std::min(na, nb);
    const auto *x = reinterpret_cast<const unsigned char *>(a), *y = reinterpret_cast<const unsigned char *>(b);
    while (n-- > 0 && *x != 0 && fold(*x) == fold(*y)) {
        ++x;
        ++y;
    }
    // n below zero means the shorter length ran out with all bytes equal; otherwise x and y stop
    // at the first differing or zero byte. Example: "ABC" and "abd" give 'c' - 'd' = -1.
    const int r = n < 0 ? 0 : fold(*x) - fold(*y);
    return r != 0 ? r : na - nb;
}

// Trailing spaces are ignored, so "a  " and "a" compare equal.
int rtrimCompare(const char *a, int na, const char *b, int nb)
{
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    return bytesCompare(a, na, b, nb);
}

// Thrown from inside a comparator to leave std::sort once the abandoned flag is set. The sort
// methods catch it and return false.
struct Abandoned {};

// The collating sequence of an item the private sort knows.
bool collOf(const QString &collation, Coll &coll)
{
    // Case is ignored. Any other name returns false and leaves coll unchanged, which makes the
    // prepare methods refuse the walk.
    const QString c = collation.toUpper();
    if (c == QLatin1String("BINARY"))
        coll = Coll::Binary;
    else if (c == QLatin1String("NOCASE"))
        coll = Coll::NoCase;
    else if (c == QLatin1String("RTRIM"))
        coll = Coll::RTrim;
    else if (c == QLatin1String("PL"))
        coll = Coll::Polish;
    else
        return false;
    return true;
}

} // namespace

// The distinct values of one item: each held once, texts and blobs by their
// bytes in one block, found again by an open hash of their numbers.
struct SortedKeyWalk::Item {
    // Holds one distinct value. A number keeps its 64-bit pattern in the union, either the whole
    // number or the double's bits, and real tells the two apart. A text or blob keeps an offset
    // and length into bytes.
    struct Value {
        quint8 type = kNull;
        bool real = false;
        quint32 length = 0;
        union {
            qint64 integer;
            double number;
            quint64 offset;
        };
        Value() : integer(0) {}
    };
    Coll coll = Coll::Binary;
    bool desc = false;
    std::vector<Value> values;
    std::string bytes;
    std::vector<quint32> hashes; // each value's hash (its low bits), kept for growing the table
    std::vector<quint32> table;  // value number + 1; 0: empty
    std::vector<quint32> rank;   // after the sort: each value's rank

    // Mixes the type and the number's bits into the start value, then folds in each byte by xor
    // and multiply. Texts and blobs pass 0 as bits, so only their type and bytes count.
    static quint64 hashOf(quint8 type, quint64 bits, const char *p, size_t n)
    {
        quint64 h = 1469598103934665603ull ^ type ^ (bits * 0x9E3779B97F4A7C15ull);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ quint8(p[i])) * 1099511628211ull;
        return h ^ (h >> 29);
    }
    // real is compared too, so 1 and 1.0 are stored as two values here. compare still finds them
    // equal, and rankValues gives them one rank.
    bool same(const Value &v, quint8 type, bool real, quint64 bits, const char *p, size_t n) const
    {
        if (v.type != type || v.real != real)
            return false;
        if (type == kText || type == kBlob)
            return v.length == n && (n == 0 || std::memcmp(bytes.data() + v.offset, p, n) == 0);
        return type == kNull || quint64(v.integer) == bits;
    }
    // (From the kept hashes: hashing every value's bytes again made one
    // short read of half a million names take some 50 ms longer.)
    void grow()
    {
        // The table size stays a power of two (1024, then doubling), so a mask gives the slot.
        // Linear probing moves on past each full slot.
        std::vector<quint32> bigger(table.empty() ? 1024 : table.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (quint32 id = 0; id < values.size(); ++id) {
            size_t at = size_t(hashes[id]) & mask;
            while (bigger[at] != 0)
                at = (at + 1) & mask;
            bigger[at] = id + 1;
        }
        table.swap(bigger);
    }
    // The number of the value (added when new).
    quint32 intern(sqlite3_value *sv)
    {
        // Only reads sv into a WalkValue, whose bytes still belong to the engine; the other intern
        // copies them into bytes before the next step. The text is fetched before its length, so
        // the length is that of the UTF-8 text.
        const int t = sqlite3_value_type(sv);
        WalkValue v;
        v.type = t;
        if (t == SQLITE_INTEGER) {
            v.integer = sqlite3_value_int64(sv);
        } else if (t == SQLITE_FLOAT) {
            v.real = sqlite3_value_double(sv);
        } else if (t == SQLITE_TEXT) {
            v.bytes = reinterpret_cast<const char *>(sqlite3_value_text(sv));
            v.length = sqlite3_value_bytes(sv);
        } else if (t == SQLITE_BLOB) {
            v.bytes = static_cast<const char *>(sqlite3_value_blob(sv));
            v.length = sqlite3_value_bytes(sv);
        }
        return intern(v);
    }
    quint32 intern(const WalkValue &w)
    {
        quint8 type = kNull;
        bool real = false;
        quint64 bits = 0;
        const char *p = nullptr;
        size_t n = 0;
        if (w.type == SQLITE_INTEGER) {
            type = kNumber;
            bits = quint64(w.integer);
        } else if (w.type == SQLITE_FLOAT) {
            type = kNumber;
            real = true;
            std::memcpy(&bits, &w.real, sizeof w.real);
        } else if (w.type == SQLITE_TEXT || w.type == SQLITE_BLOB) {
            type = w.type == SQLITE_TEXT ? kText : kBlob;
            p = w.bytes;
            n = size_t(std::max(0, w.length));
        }
        // Grows before inserting, so the table is never more than half full and probing always
        // reaches an empty slot.
        if ((values.size() + 1) * 2 > table.size())
            grow();
        const size_t mask = table.size() - 1;
        const quint32 hash = quint32(hashOf(type, type == kText || type == kBlob ? 0 : bits, p, n));
        size_t at = size_t(hash) & mask;
        // The kept hashes are compared first, so value bytes are compared only when the hashes
        // match.
        while (table[at] != 0) {
            const quint32 id = table[at] - 1;
            if (hashes[id] == hash && same(values[id], type, real, bits, p, n))
                return id;
            at = (at + 1) & mask;
        }
        // For a new value, its bytes are appended to the shared block and its slot is set to its
        // number + 1.
        Value v;
        v.type = type;
        v.real = real;
        if (type == kText || type == kBlob) {
            v.offset = bytes.size();
            v.length = quint32(n);
            bytes.append(p ? p : "", n);
        } else {
            v.integer = qint64(bits);
        }
        values.push_back(v);
        hashes.push_back(hash);
        table[at] = quint32(values.size());
        return quint32(values.size() - 1);
    }
    // Orders values as the engine does: by type class first (null, number, text, blob), then
    // within the class. A whole number against a real goes through intRealCompare, with the sign
    // turned when a is the real.
    int compare(const Value &a, const Value &b) const
    {
        if (a.type != b.type)
            return a.type < b.type ? -1 : 1;
        switch (a.type) {
        case kNull: return 0;
        case kNumber:
            if (!a.real && !b.real)
                return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
            if (a.real && b.real)
                return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
            return a.real ? -intRealCompare(b.integer, a.number) : intRealCompare(a.integer, b.number);
        case kText: {
            const char *x = bytes.data() + a.offset, *y = bytes.data() + b.offset;
            const int nx = int(a.length), ny = int(b.length);
            switch (coll) {
            case Coll::Binary: return bytesCompare(x, nx, y, ny);
            case Coll::NoCase: return noCaseCompare(x, nx, y, ny);
            case Coll::RTrim: return rtrimCompare(x, nx, y, ny);
            case Coll::Polish: return PolishCompareUtf8(x, nx, y, ny);
            }
            return 0;
        }
        default: return bytesCompare(bytes.data() + a.offset, int(a.length), bytes.data() + b.offset, int(b.length));
        }
    }
    // Assigning empty containers frees their memory, which calling clear() on them would keep.
    void clear()
    {
        values = {};
        bytes = {};
        hashes = {};
        table = {};
        rank = {};
    }
    // Each value's rank in the item's direction; values the collation
    // holds equal share one.
    void rankValues(const std::atomic<bool> *abandoned)
    {
        // Sorts the value numbers, not the values themselves, and checks the abandoned flag once
        // every 1024 comparisons. Example with NOCASE ascending and values "b", "A", "a": A and a
        // get rank 0 and b gets rank 1; descending turns these into 1, 1 and 0.
        std::vector<quint32> order(values.size());
        for (quint32 i = 0; i < order.size(); ++i)
            order[i] = i;
        unsigned count = 0;
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            if (abandoned && (++count & 1023) == 0 && abandoned->load(std::memory_order_relaxed))
                throw Abandoned();
            return compare(values[a], values[b]) < 0;
        });
        rank.assign(values.size(), 0);
        quint32 r = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && compare(values[order[i - 1]], values[order[i]]) != 0)
                ++r;
            rank[order[i]] = r;
        }
        if (desc)
            for (quint32 &x : rank)
                x = r - x;
    }
};

SortedKeyWalk::SortedKeyWalk() = default;
SortedKeyWalk::~SortedKeyWalk() = default;

// Refuses a walk that KeyWalkSql cannot serve, or one whose item has a collation collOf does not
// know. Otherwise it makes one Item for each item but the last, which is the key, and starts over.
bool SortedKeyWalk::prepare(const KeyWalk &walk, int chunk)
{
    m_sql = KeyWalkSql(walk, chunk);
    if (m_sql.isEmpty())
        return false;
    m_items.clear();
    for (size_t i = 0; i + 1 < walk.items.size(); ++i) {
        auto item = std::make_unique<Item>();
        if (!collOf(walk.items[i].collation, item->coll))
            return false;
        item->desc = walk.items[i].desc;
        m_items.push_back(std::move(item));
    }
    m_walk = walk;
    m_chunk = chunk;
    restart();
    return true;
}

// Frees what earlier reads gathered; shrink_to_fit returns the vectors' memory as well.
void SortedKeyWalk::restart()
{
    for (auto &item : m_items)
        item->clear();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_begun = m_allRead = m_sorted = false;
    m_reads = 0;
}

// Called until it returns true. The first call only finds the table's lowest and highest rowid;
// each later call reads one stretch of keys after m_after and interns each row's item values.
// Returns true once every key up to the highest has been read.
bool SortedKeyWalk::readSome(Database &db, int budgetMs)
{
    if (m_allRead)
        return true;
    ++m_reads;
    if (!m_begun) {
        // The keys there are (two lookups at the ends of the table's
        // b-tree): reads start before the lowest and end at the highest.
        const QString table = FirstSourceOf(m_walk.from).table;
        qint64 bottom = 0;
        {
            Statement st(db, QStringLiteral("SELECT min(rowid) FROM ") + table);
            // A null minimum means the table has no rows, so the walk ends with no keys.
            if (!st.step() || st.value(0).isNull()) {
                m_allRead = true; // an empty table: no keys
                return true;
            }
            bottom = st.value(0).toLongLong();
        }
        {
            Statement st(db, QStringLiteral("SELECT max(rowid) FROM ") + table);
            if (st.step())
                m_top = st.value(0).toLongLong();
        }
        // Reads ask for keys greater than m_after, so m_after starts one below the lowest key. At
        // the smallest 64-bit value it cannot go lower and stays there.
        m_after = bottom > std::numeric_limits<qint64>::min() ? bottom - 1 : bottom;
        // The first stretch spans eight chunks of rowids.
        m_span = qint64(m_chunk) * 8;
        m_begun = true;
        if (m_after >= m_top)
            m_allRead = true;
        return m_allRead;
    }
    // A stretch of keys is widened while reads stay quick, narrowed when one
    // took long: few rows of the file in the list make no empty reads.
    const qint64 upTo = m_after < m_top - m_span ? m_after + m_span : m_top;
    const size_t n = m_items.size();
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    bool stopped = false;
    {
        Statement st(db, m_sql);
        QVariantList bound = m_walk.params;
        bound << m_after << upTo;
        st.bindAll(bound);
        while (st.step()) {
            sqlite3_stmt *h = st.handle();
            m_after = sqlite3_column_int64(h, 0);
            // m_ids holds n value numbers per row, row after row, in the same order as m_keys.
            m_keys.push_back(m_after);
            for (size_t i = 0; i < n; ++i)
                m_ids.push_back(m_items[i]->intern(sqlite3_column_value(h, int(i) + 1)));
            // A read stops after a chunk of rows or once the budget is spent. A budget of 0 or
            // less means no time limit.
            if (++rows == m_chunk || (budgetMs > 0 && clock.elapsed() >= budgetMs)) {
                stopped = true;
                break;
            }
        }
    } // the file let go
    // Example: chunk 500, span 4000, m_after 0: the range 1..4000 is read. If it ended quickly,
    // m_after becomes 4000 and the span 8000, capped at 1 << 24. When the chunk filled instead,
    // m_after is the last key read and the span stays the same.
    if (!stopped) {
        m_after = upTo;
        if (budgetMs <= 0 || clock.elapsed() < budgetMs / 2)
            m_span = qMin<qint64>(m_span * 2, qint64(1) << 24);
    } else if (rows < m_chunk) {
        // Stopped by time before a full chunk was read: the next stretch is half as wide, but
        // never narrower than one chunk.
        m_span = qMax<qint64>(m_span / 2, m_chunk);
    }
    m_allRead = m_after >= m_top;
    return m_allRead;
}

// Orders the gathered keys by the items' ranks and then by the key, each in its own direction.
// Returns false if abandoned is set while it runs.
bool SortedKeyWalk::sort(const std::atomic<bool> *abandoned)
{
    if (m_sorted)
        return true;
    const size_t n = m_items.size();
    try {
        for (auto &item : m_items) {
            // No value is added after reading, so the hash tables are freed before ranking.
            item->table.clear();
            item->table.shrink_to_fit();
            item->rankValues(abandoned);
        }
    } catch (const Abandoned &) {
        return false;
    }
    // The rows by the ranks of their values, then by the key.
    const bool keyDesc = m_walk.items.back().desc;
    const size_t rows = m_keys.size();
    // Each value number in m_ids is replaced by its rank. From here on rows compare by plain
    // integers, and the Items can be freed.
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < n; ++i)
            m_ids[r * n + i] = m_items[i]->rank[m_ids[r * n + i]];
    for (auto &item : m_items)
        item->clear();
    if (abandoned && abandoned->load())
        return false;
    // When the key is the only item, n is 0 and the else branch orders the rows by the key alone.
    if (n == 1) {
        // One item: its rank and the key side by side, sorted as pairs.
        std::vector<std::pair<quint32, qint64>> pairs(rows);
        for (size_t r = 0; r < rows; ++r)
            pairs[r] = {m_ids[r], m_keys[r]};
        m_ids.clear();
        m_ids.shrink_to_fit();
        unsigned count = 0;
        try {
            // Keeping the rank next to its key avoids an indirect lookup in each comparison.
            std::sort(pairs.begin(), pairs.end(), [&](const auto &a, const auto &b) {
                if (abandoned && (++count & 4095) == 0 && abandoned->load(std::memory_order_relaxed))
                    throw Abandoned();
                if (a.first != b.first)
                    return a.first < b.first;
                return keyDesc ? a.second > b.second : a.second < b.second;
            });
        } catch (const Abandoned &) {
            return false;
        }
        for (size_t r = 0; r < rows; ++r)
            m_keys[r] = pairs[r].second;
    } else {
        std::vector<quint32> perm(rows);
        for (quint32 r = 0; r < rows; ++r)
            perm[r] = r;
        unsigned count = 0;
        try {
            // Sorts row numbers; each comparison reads the two rows' n ranks from m_ids.
            std::sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
                if (abandoned && (++count & 4095) == 0 && abandoned->load(std::memory_order_relaxed))
                    throw Abandoned();
                const quint32 *x = m_ids.data() + size_t(a) * n, *y = m_ids.data() + size_t(b) * n;
                for (size_t i = 0; i < n; ++i)
                    if (x[i] != y[i])
                        return x[i] < y[i];
                return keyDesc ? m_keys[a] > m_keys[b] : m_keys[a] < m_keys[b];
            });
        } catch (const Abandoned &) {
            return false;
        }
        // The keys are then laid out in the permuted order.
        std::vector<qint64> sorted(rows);
        for (size_t r = 0; r < rows; ++r)
            sorted[r] = m_keys[perm[r]];
        m_keys.swap(sorted);
        m_ids.clear();
        m_ids.shrink_to_fit();
    }
    m_sorted = true;
    return true;
}

// Moves the keys out and leaves the walker's list empty. After sort, the keys are in walk order.
std::vector<qint64> SortedKeyWalk::takeKeys() { return std::exchange(m_keys, {}); }

// One item's values of the rows: whole numbers as they are while every value
// is one (a key's rowid), else each row the number of its value, each
// distinct value held once.
struct WalkRowOrder::Column {
    // Used only for interning and ranking; it stays empty while wholeNumbers holds.
    SortedKeyWalk::Item values;
    bool wholeNumbers = true;
    std::vector<qint64> numbers;
    std::vector<quint32> ids;
    // The first value that is not a whole number turns every number kept so far into a value
    // number, and the column stays in that form from then on.
    void toIds()
    {
        ids.reserve(numbers.size());
        for (const qint64 x : numbers) {
            WalkValue v;
            v.type = SQLITE_INTEGER;
            v.integer = x;
            ids.push_back(values.intern(v));
        }
        numbers = {};
        wholeNumbers = false;
    }
    // row must be either the next row, which is appended, or an existing row, which is
    // overwritten.
    void set(size_t row, const WalkValue &v)
    {
        if (wholeNumbers && v.type != SQLITE_INTEGER)
            toIds();
        if (wholeNumbers) {
            if (row == numbers.size())
                numbers.push_back(v.integer);
            else
                numbers[row] = v.integer;
        } else {
            const quint32 id = values.intern(v);
            if (row == ids.size())
                ids.push_back(id);
            else
                ids[row] = id;
        }
    }
    // Moves the last row into row and drops the last, so the former last row takes row's number.
    // Interned values stay in the column.
    void takeOut(size_t row)
    {
        if (wholeNumbers) {
            numbers[row] = numbers.back();
            numbers.pop_back();
        } else {
            ids[row] = ids.back();
            ids.pop_back();
        }
    }
    // The row's place in the item's order as a number compared without sign
    // (after rank()).
    quint64 key(size_t row) const
    {
        if (!wholeNumbers)
            return values.rank[ids[row]];
        // Flipping the top bit makes unsigned order match signed order: -1 becomes 0x7FFF...FFFF
        // and 0 becomes 0x8000...0000; descending inverts all bits. For value numbers the rank
        // already holds the direction, so key needs sort to have ranked the column first.
        const quint64 k = quint64(numbers[row]) ^ (quint64(1) << 63);
        return values.desc ? ~k : k;
    }
};

WalkRowOrder::WalkRowOrder() = default;
WalkRowOrder::~WalkRowOrder() = default;

// Makes one column per item with its collation and direction. Returns false when collOf does not
// know a collation.
bool WalkRowOrder::prepare(const std::vector<WalkItem> &items)
{
    m_columns.clear();
    m_rows = 0;
    for (const WalkItem &item : items) {
        auto c = std::make_unique<Column>();
        if (!collOf(item.collation, c->values.coll))
            return false;
        c->values.desc = item.desc;
        m_columns.push_back(std::move(c));
    }
    return true;
}

// Resets every column but keeps its collation and direction, so prepare need not be called again.
void WalkRowOrder::clear()
{
    for (auto &c : m_columns) {
        const Coll coll = c->values.coll;
        const bool desc = c->values.desc;
        *c = Column();
        c->values.coll = coll;
        c->values.desc = desc;
    }
    m_rows = 0;
}

// values must hold one WalkValue per item, in item order.
void WalkRowOrder::append(const WalkValue *values)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i]->set(m_rows, values[i]);
    ++m_rows;
}

void WalkRowOrder::assign(size_t row, const WalkValue *values)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i]->set(row, values[i]);
}

// Applies the same swap as Column::takeOut to every column, so the last row becomes row.
void WalkRowOrder::takeOut(size_t row)
{
    for (auto &c : m_columns)
        c->takeOut(row);
    --m_rows;
}

// Fills order with row numbers in walk order. When abandoned, it returns false and leaves order
// empty.
bool WalkRowOrder::sort(std::vector<quint32> &order, const std::atomic<bool> *abandoned)
{
    order.clear();
    try {
        for (auto &c : m_columns)
            if (!c->wholeNumbers) {
                // Columns of whole numbers need no ranking. The other columns drop their hash
                // table and rank their values.
                c->values.table = {};
                c->values.rankValues(abandoned);
            }
    } catch (const Abandoned &) {
        return false;
    }
    // The rows by their first item's place, side by side with their number;
    // rows level in it by the later items, then by their number.
    struct Row {
        quint64 first;
        quint32 row;
    };
    std::vector<Row> rows(m_rows);
    const size_t n = m_columns.size();
    for (size_t r = 0; r < m_rows; ++r)
        rows[r] = {n > 0 ? m_columns[0]->key(r) : 0, quint32(r)};
    unsigned count = 0;
    try {
        std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
            if (abandoned && (++count & 4095) == 0 && abandoned->load(std::memory_order_relaxed))
                throw Abandoned();
            if (a.first != b.first)
                return a.first < b.first;
            for (size_t i = 1; i < n; ++i) {
                const quint64 x = m_columns[i]->key(a.row), y = m_columns[i]->key(b.row);
                if (x != y)
                    return x < y;
            }
            // Rows equal in every item keep their row-number order, so the result does not depend
            // on how std::sort arranges ties.
            return a.row < b.row;
        });
    } catch (const Abandoned &) {
        return false;
    }
    order.resize(m_rows);
    for (size_t r = 0; r < m_rows; ++r)
        order[r] = rows[r].row;
    return true;
}

// Runs a whole private sort in one call. It reads until every key has been read, calling between
// after each read except the bounds lookup, then sorts and returns the keys in walk order. Returns
// false only when the walk cannot be prepared.
bool WalkSortedKeys(Database &db, const KeyWalk &walk, int chunk, int budgetMs, const std::function<void()> &between,
                    std::vector<qint64> &keys)
{
    SortedKeyWalk sorter;
    if (!sorter.prepare(walk, chunk))
        return false;
    bool firstRead = true;
    while (!sorter.readSome(db, budgetMs)) {
        // (The first read only asks where the keys begin and end.)
        if (!firstRead && between)
            between();
        firstRead = false;
    }
    sorter.sort();
    keys = sorter.takeKeys();
    return true;
}

} // namespace lumo
