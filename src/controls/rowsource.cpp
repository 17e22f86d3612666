/*
 * Reads list-control rows from a fixed "LIST" text or an SQL query, compares entry values across
 * number and text types, and gives a bound control its database, falling back to DaoDatabase()
 * when none was set.
 */
#include "controls/rowsource.h"

#include "core/database.h"
#include "core/session.h"

namespace lumo {

bool IsFixedList(const QString &source) { return source.startsWith(QLatin1String("LIST "), Qt::CaseInsensitive); }

QVector<RowEntry> ParseFixedList(const QString &source)
{
    QVector<RowEntry> rows;
    // Drops the five characters of "LIST "; "LIST a||b" gives a middle entry with an empty value
    // and text.
    const QString body = source.mid(5);
    if (body.isEmpty())
        return rows;
    for (const QString &entry : body.split(QLatin1Char('|'))) {
        // Only the first ";" splits, so "A;x;y" has value "A" and text "x;y"; values stay strings.
        const int semi = entry.indexOf(QLatin1Char(';'));
        if (semi < 0)
            rows.push_back({entry, entry});
        else
            rows.push_back({entry.left(semi), entry.mid(semi + 1)});
    }
    return rows;
}

QVector<RowEntry> ReadRowSource(const QString &source, Database *db)
{
    // A blank source yields no rows without touching the database.
    if (source.trimmed().isEmpty())
        return {};
    if (IsFixedList(source))
        return ParseFixedList(source);
    OpenDatabaseOrRaise(db);
    QVector<RowEntry> rows;
    Statement st(*db, source);
    const int cols = st.columnCount();
    while (st.step()) {
        const QVariant v = st.value(0);
        // With one column, the value's own text is shown.
        rows.push_back({v, cols > 1 ? st.value(1).toString() : v.toString()});
    }
    return rows;
}

static bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long: return true;
    default: return false;
    }
}

static bool asNumber(const QVariant &v, double &out)
{
    if (isNumberType(v)) {
        out = v.toDouble();
        return true;
    }
    bool ok = false;
    out = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    if (isNumberType(a) || isNumberType(b)) {
        // Two Int or LongLong values compare as 64-bit integers, so large keys are not rounded
        // through double.
        if ((a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Int)
            && (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int))
            return a.toLongLong() == b.toLongLong();
        double x = 0, y = 0;
        // Mixed number and text compare numerically: 3 and "3,0" match, since the comma is read as
        // a decimal point; a text that does not parse never matches a number.
        if (asNumber(a, x) && asNumber(b, y))
            return x == y;
        return false;
    }
    return a.toString() == b.toString();
}

int ShiftMask(Qt::KeyboardModifiers m)
{
    // Shift plus Alt gives 1 | 4 = 5.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

Database *KvlBoundControl::database() const { return m_db ? m_db : DaoDatabase(); }

} // namespace lumo
