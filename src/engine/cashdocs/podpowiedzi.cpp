#include "engine/cashdocs/podpowiedzi.h"

#include "core/database.h"

namespace lumo {

QStringList DotyczyPodpowiedzi(Database &db, qint64 registerKey, const QString &kind, int lines)
{
    QStringList out;
    if (lines < 1)
        return out;
    // The index on register and kind hands the latest documents first (the
    // row order is the order of entry), so only the window is read.
    Statement st(db, QStringLiteral("SELECT Dotyczy, count(*), max(r) FROM (SELECT Dotyczy, rowid AS r FROM kadok "
                                    "WHERE indrka = ? AND Inddok = ? ORDER BY rowid DESC LIMIT ?) "
                                    "GROUP BY Dotyczy ORDER BY 2 DESC, 3 DESC LIMIT ?"));
    st.bindAll({registerKey, kind, DotyczyOkno, lines});
    while (st.step())
        out << st.value(0).toString();
    return out;
}

} // namespace lumo
