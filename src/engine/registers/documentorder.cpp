#include "engine/registers/documentorder.h"

#include "core/database.h"

namespace lumo {

QString DocumentOrder() { return QStringLiteral("rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid"); }

QString DocumentOrderSorted() { return QStringLiteral("+rok, +miesiac, CAST(Numer AS INTEGER), Numer, rowid"); }

QString DocumentOrderDesc()
{
    return QStringLiteral("rok DESC, miesiac DESC, CAST(Numer AS INTEGER) DESC, Numer DESC, rowid DESC");
}

// Looked up in the row's month from its number's value down, then in the
// months before: the index on register, month and number finds each place.
qint64 DocumentBefore(Database &db, qint64 reg, qint64 rowid)
{
    Statement me(db, QStringLiteral("SELECT rok, miesiac, CAST(Numer AS INTEGER) FROM kadok WHERE rowid = ?"));
    me.bind(1, rowid);
    if (!me.step())
        return 0;
    {
        Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok = ? AND miesiac = ? AND "
                                        "CAST(Numer AS INTEGER) <= ? ORDER BY CAST(Numer AS INTEGER) DESC, "
                                        "Numer DESC, rowid DESC"));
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
        v = db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok < ? ORDER BY rok DESC, "
                                     "miesiac DESC, CAST(Numer AS INTEGER) DESC, Numer DESC, rowid DESC LIMIT 1"),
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
