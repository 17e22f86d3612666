/*
 * Picks the Polish plural form from the count's absolute value. For example, -22 gives few, 112
 * gives many because its last two digits fall in 12-14, and 0 gives many.
 */
#include "core/plural.h"

namespace lumo {

QString PluralPl(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 a = n < 0 ? -n : n;
    if (a == 1)
        return one;
    const qint64 last = a % 10;
    const qint64 lastTwo = a % 100;
    if (last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14))
        return few;
    return many;
}

QString CountPl(qint64 n, const QString &one, const QString &few, const QString &many)
{
    return QString::number(n) + QLatin1Char(' ') + PluralPl(n, one, few, many);
}

} // namespace lumo
