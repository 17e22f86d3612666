#include "engine/registers/documentorder.h"

#include "core/database.h"

#include <QStringList>

namespace lumo {

namespace {

QString orderList(OrderScope scope, const QString &table, const char *direction)
{
    const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
    QStringList items;
    if (scope == OrderScope::Register)
        items << prefix + QStringLiteral("rok");
    if (scope != OrderScope::Month)
        items << prefix + QStringLiteral("miesiac");
    items << NumberValue(table) << prefix + QStringLiteral("Numer") << prefix + QStringLiteral("rowid");
    for (QString &item : items)
        item += QLatin1String(direction);
    return items.join(QStringLiteral(", "));
}

} // namespace

QString DocumentOrder(OrderScope scope, const QString &table) { return orderList(scope, table, ""); }

QString DocumentOrderDesc(OrderScope scope, const QString &table) { return orderList(scope, table, " DESC"); }

QString DocumentOrderSorted() { return QStringLiteral("+rok, +miesiac, CAST(Numer AS INTEGER), Numer, rowid"); }

QString NumberValue(const QString &table)
{
    return QStringLiteral("CAST(%1Numer AS INTEGER)").arg(table.isEmpty() ? QString() : table + QLatin1Char('.'));
}

// Looked up in the row's month from its number's value down, then in the
// months before: the index on register, month and number finds each place.
qint64 DocumentBefore(Database &db, qint64 reg, qint64 rowid)
{
    Statement me(db, QStringLiteral("SELECT rok, miesiac, %1 FROM kadok WHERE rowid = ?").arg(NumberValue()));
    me.bind(1, rowid);
    if (!me.step())
        return 0;
    {
        Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok = ? AND miesiac = ? AND "
                                        "%1 <= ? ORDER BY %2")
                             .arg(NumberValue(), DocumentOrderDesc(OrderScope::Month)));
        st.bindAll({reg, me.value(0), me.value(1), me.value(2)});
        bool passed = false;
        while (st.step()) {
            const qint64 r = st.value(0).toLongLong();
            if (passed)
                return r;
            passed = r == rowid;
        }
    }
    // (Earlier months of its year, then earlier years: plain ranges of the
    // index. The latest earlier month is found first, from the end of the
    // index, so that only the top of that month is read: asked as a range of
    // months in one go, the engine sorted the whole latest month.)
    QVariant v = db.scalar(
        QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ?1 AND rok = ?2 AND miesiac = (SELECT max(miesiac) "
                       "FROM kadok WHERE indrka = ?1 AND rok = ?2 AND miesiac < ?3) ORDER BY CAST(Numer AS INTEGER) "
                       "DESC, Numer DESC, rowid DESC LIMIT 1"),
        {reg, me.value(0), me.value(1)});
    if (!v.isValid())
        v = db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok < ? ORDER BY %1 LIMIT 1")
                          .arg(DocumentOrderDesc()),
                      {reg, me.value(0)});
    return v.isValid() ? v.toLongLong() : 0;
}

std::optional<Currency> SaldoOstatniegoDokumentu(Database &db, qint64 reg)
{
    Statement st(
        db,
        QStringLiteral("SELECT SaldoKonc FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrderDesc()));
    st.bind(1, reg);
    if (!st.step())
        return std::nullopt;
    return st.money(0).value_or(Currency());
}

} // namespace lumo
