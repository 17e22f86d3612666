#include "engine/registers/documentorder.h"

#include "core/database.h"

namespace lumo {

QString DocumentOrder() { return QStringLiteral("rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid"); }

QString DocumentOrderDesc()
{
    return QStringLiteral("rok DESC, miesiac DESC, CAST(Numer AS INTEGER) DESC, Numer DESC, rowid DESC");
}

qint64 DocumentBefore(Database &db, qint64 reg, qint64 rowid)
{
    Statement me(db, QStringLiteral("SELECT rok, miesiac, CAST(Numer AS INTEGER), Numer FROM kadok WHERE rowid = ?"));
    me.bind(1, rowid);
    if (!me.step())
        return 0;
    // The month bound lets the index on register, year and month find the place.
    const QVariant v =
        db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND (rok, miesiac) <= (?, ?) "
                                 "AND (%1) < (?, ?, ?, ?, ?) ORDER BY %2 LIMIT 1")
                      .arg(DocumentOrder(), DocumentOrderDesc()),
                  {reg, me.value(0), me.value(1), me.value(0), me.value(1), me.value(2), me.value(3), rowid});
    return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
}

std::optional<Currency> LastDocumentBalance(Database &db, qint64 reg)
{
    Statement st(
        db,
        QStringLiteral("SELECT SaldoKonc FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrderDesc()));
    st.bind(1, reg);
    if (!st.step())
        return std::nullopt;
    return st.value(0).isNull() ? Currency() : Currency::fromRaw(st.value(0).toLongLong());
}

} // namespace lumo
