#include "controls/combohelpers.h"

#include "controls/kvlcombo.h"
#include "core/apperror.h"
#include "core/session.h"

#include <QStringList>
#include <optional>

#include "core/login.h"

namespace lumo {

QString ComboExcludeKey(const QString &table) { return QStringLiteral("WYK") + BaseUser().key + table; }

namespace {

// Where the query's own clauses lie: its top-level WHERE (-1 when none) and
// the first top-level clause that follows the row filter (GROUP, HAVING,
// WINDOW, ORDER, LIMIT; the text's length when none). Words inside brackets
// (a subquery, a function call), quotes or comments are not counted.
struct QueryShape {
    int where = -1;
    int end = 0;
};

QueryShape shapeOf(const QString &sql)
{
    static const QStringList after = {QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("WINDOW"),
                                      QStringLiteral("ORDER"), QStringLiteral("LIMIT")};
    QueryShape shape;
    shape.end = sql.size();
    int depth = 0;
    const int n = sql.size();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int j = sql.indexOf(close, i + 1);
            if (j < 0)
                break;
            i = j; // a doubled quote reads as two quoted pieces, which is the same here
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                break;
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (j < 0)
                break;
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            continue;
        }
        if (depth != 0 || !c.isLetter() || (i > 0 && isWordChar(sql.at(i - 1))))
            continue;
        int e = i;
        while (e < n && isWordChar(sql.at(e)))
            ++e;
        const QString word = sql.mid(i, e - i).toUpper();
        if (word == QLatin1String("WHERE") && shape.where < 0) {
            shape.where = i;
        } else if (after.contains(word)) {
            shape.end = i;
            break;
        }
        i = e - 1;
    }
    return shape;
}

// The combo's query as it was before this restriction was added, and the
// query the restriction made of it (kept on the combo between calls).
const char *const kBaseSql = "lumoExcludeBaseSql";
const char *const kRestrictedSql = "lumoExcludeRestrictedSql";

} // namespace

void ComboUserExclude(KvlCombo &combo, const QString &table, const QString &keyField)
{
    // Start from the query without the restriction an earlier call added; a
    // query set since then is taken as it is.
    QString source = combo.sql();
    if (combo.property(kRestrictedSql).isValid() && combo.property(kRestrictedSql).toString() == source)
        source = combo.property(kBaseSql).toString();

    // A list that cannot be read hides every row (never more offered than
    // the user may see) and goes up to the caller.
    QList<qint64> keys;
    std::optional<Error> failed;
    try {
        keys = ParseKeyList(BaseParValue(OpenDatabaseOrRaise(), ComboExcludeKey(table), QString()));
    } catch (const Error &e) {
        failed = e;
    }
    QString condition;
    if (failed) {
        condition = QStringLiteral("0 = 1");
    } else if (!keys.isEmpty()) {
        QStringList list;
        for (qint64 k : keys)
            list << QString::number(k);
        condition = keyField + QStringLiteral(" NOT IN (") + list.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    QString restricted = source;
    if (!condition.isEmpty()) {
        const QueryShape shape = shapeOf(source);
        const QString tail = shape.end < source.size() ? source.mid(shape.end) : QString();
        if (shape.where >= 0) {
            // The query's own filter stays, bracketed so that its OR cannot
            // swallow the restriction.
            const QString own = source.mid(shape.where + 5, shape.end - shape.where - 5).trimmed();
            restricted = source.left(shape.where + 5) + QStringLiteral(" (") + own + QStringLiteral(") AND ")
                         + condition + (tail.isEmpty() ? QString() : QLatin1Char(' ') + tail);
        } else if (!tail.isEmpty()) {
            restricted = source.left(shape.end) + QStringLiteral("WHERE ") + condition + QLatin1Char(' ') + tail;
        } else {
            restricted = source.trimmed() + QStringLiteral(" WHERE ") + condition;
        }
    }
    combo.setSql(restricted);
    combo.setProperty(kBaseSql, source);
    combo.setProperty(kRestrictedSql, restricted);
    if (failed) {
        combo.Clear();
        throw *failed;
    }
    combo.refresh();
}

} // namespace lumo
