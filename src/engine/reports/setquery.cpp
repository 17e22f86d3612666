#include "engine/reports/setquery.h"

#include "core/database.h"

namespace lumo {

QString SetQuery::orderText() const { return WalkOrderText(order); }

QString SetQuery::sql() const
{
    QString text = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from;
    if (!where.trimmed().isEmpty())
        text += QStringLiteral(" WHERE ") + where;
    if (!order.empty())
        text += QStringLiteral(" ORDER BY ") + orderText();
    return text;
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
    q.fromByKey.clear();
    if (!table.isEmpty() && FirstSourceOf(q.from).name.compare(table, Qt::CaseInsensitive) == 0)
        q.fromByKey = FirstSourceRead(q.from.trimmed(), QStringLiteral("NOT INDEXED"));
}

} // namespace lumo
