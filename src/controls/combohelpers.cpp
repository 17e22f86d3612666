#include "controls/combohelpers.h"

#include "controls/kvlcombo.h"
#include "core/session.h"

#include <QStringList>

#include "core/login.h"

namespace lumo {

QString ComboExcludeKey(const QString &table)
{
    return QStringLiteral("WYK") + BaseUser().key + table;
}

QList<qint64> ParseKeyList(const QString &stored)
{
    QList<qint64> keys;
    const QStringList items = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        bool ok = false;
        const qint64 k = item.trimmed().toLongLong(&ok);
        if (ok)
            keys << k;
    }
    return keys;
}

void ComboUserExclude(KvlCombo &combo, const QString &table, const QString &keyField)
{
    static const QString where = QStringLiteral("WHERE");
    static const QString order = QStringLiteral("ORDER");

    // Take away the restriction an earlier call added.
    QString source = combo.sql();
    const int w = source.indexOf(where);
    if (w >= 0) {
        const int o = source.indexOf(order, w);
        source = source.left(w) + (o >= 0 ? source.mid(o) : QString());
        combo.setSql(source);
    }

    const QList<qint64> keys = ParseKeyList(BaseParRead(DaoDatabase(), ComboExcludeKey(table), QString()));
    if (!keys.isEmpty()) {
        QStringList list;
        for (qint64 k : keys)
            list << QString::number(k);
        const QString clause = where + QLatin1Char(' ') + keyField + QStringLiteral(" NOT IN (")
            + list.join(QLatin1Char(',')) + QLatin1Char(')');
        const int o = source.indexOf(order);
        if (o >= 0)
            source = source.left(o) + clause + QLatin1Char(' ') + source.mid(o);
        else
            source = source.trimmed() + QLatin1Char(' ') + clause;
        combo.setSql(source);
    }
    combo.refresh();
}

} // namespace lumo
