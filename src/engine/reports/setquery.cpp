#include "engine/reports/setquery.h"

#include "core/database.h"
#include "engine/reports/raprecordsource.h"

#include <QRegularExpression>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

// The collating sequence the engine sorts an order item by: the one it
// names ("x COLLATE PL"), a column's declared one, none (BINARY) for a
// number or a function's result; empty when it cannot be told.
QString collationOf(Database &db, const QString &expr, const QString &table)
{
    static const QRegularExpression named(QStringLiteral("^.*\\sCOLLATE\\s+(\\w+)$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    static const QRegularExpression rowid(QStringLiteral("^(\\w+\\.)?(rowid|_rowid_|oid)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("^CAST\\s*\\(.*\\sAS\\s+(INTEGER|REAL|NUMERIC)\\s*\\)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression function(QStringLiteral("^\\w+\\s*\\(.*\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = named.match(expr); m.hasMatch())
        return m.captured(1);
    if (rowid.match(expr).hasMatch() || number.match(expr).hasMatch())
        return QStringLiteral("BINARY");
    static const QRegularExpression bare(QStringLiteral("^\\w+$"));
    const auto m = column.match(expr);
    if (m.hasMatch() || (!table.isEmpty() && bare.match(expr).hasMatch())) {
        const char *collation = nullptr;
        const QByteArray source = (m.hasMatch() ? m.captured(1) : table).toUtf8(),
                         name = (m.hasMatch() ? m.captured(2) : expr).toUtf8();
        if (sqlite3_table_column_metadata(db.handle(), nullptr, source.constData(), name.constData(), nullptr,
                                          &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || !collation)
            return QString();
        return QString::fromUtf8(collation);
    }
    // A function of its arguments (Nz(x, ''), lower(x)) sorts by none
    // unless one is named inside it.
    if (function.match(expr).hasMatch() && !expr.contains(QLatin1String("COLLATE"), Qt::CaseInsensitive))
        return QStringLiteral("BINARY");
    return QString();
}

} // namespace

QString SetQuery::orderText() const
{
    QStringList items;
    for (const SetOrderItem &o : order)
        items << o.expr + (o.desc ? QStringLiteral(" DESC") : QString());
    return items.join(QStringLiteral(", "));
}

QString SetQuery::sql() const
{
    QString text = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from;
    if (!where.trimmed().isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    if (!order.empty())
        text += QStringLiteral(" ORDER BY ") + orderText();
    return text;
}

std::vector<SetOrderItem> SetOrderItems(Database &db, const QString &orderBy, const QString &select,
                                        const QString &table)
{
    static const QRegularExpression direction(QStringLiteral("^(.*?)\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    QString text = orderBy.trimmed();
    if (text.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
        text = text.mid(9);
    std::vector<SetOrderItem> out;
    for (const QString &item : SqlListItems(RapOrderExpressions(text, select))) {
        if (item.isEmpty())
            continue;
        SetOrderItem o{item, false, QString()};
        if (const auto m = direction.match(item); m.hasMatch()) {
            o.expr = m.captured(1).trimmed();
            o.desc = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        o.collation = collationOf(db, o.expr, table);
        out.push_back(o);
    }
    return out;
}

void SetKey(SetQuery &q, const QStringList &key)
{
    q.key = key;
    const bool desc = !q.order.empty() && q.order.back().desc;
    for (int i = 0; i < key.size(); ++i) {
        bool there = false;
        for (const SetOrderItem &o : q.order)
            there = there || o.expr.compare(key[i], Qt::CaseInsensitive) == 0;
        // The rows of one row of the first source (a contractor's
        // representatives) in the order they were entered.
        if (!there)
            q.order.push_back({key[i], i == 0 && desc, QStringLiteral("BINARY")});
    }
    // The key's table is the first source: read in its own order, never
    // through an index of the conditions.
    const QString table = key.isEmpty() ? QString() : key.first().section(QLatin1Char('.'), 0, 0);
    const QString from = q.from.trimmed();
    q.fromByKey.clear();
    if (!table.isEmpty() && from.startsWith(table, Qt::CaseInsensitive)
        && (from.size() == table.size() || from.at(table.size()).isSpace()
            || from.at(table.size()) == QLatin1Char(',')))
        q.fromByKey = from.left(table.size()) + QStringLiteral(" NOT INDEXED") + from.mid(table.size());
}

} // namespace lumo
