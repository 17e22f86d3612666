/*
 * Marks which result columns of a prepared statement are NOCASE text columns outside their table's
 * key, then rewrites an ORDER BY list so that positional items naming such a column sort with the
 * PL collation. TextColumnsOf reads SQLite's column-origin metadata, and PolishTextOrder uses the
 * vector it returns, so the statement must be prepared before its order is rewritten.
 */
#include "core/textorder.h"

#include "core/orderedwalk.h"
#include "core/schema.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlcipher/sqlite3.h>

namespace lumo {

// Expressions have no origin table or column, so they stay false; a null statement gives an empty
// vector.
QVector<bool> TextColumnsOf(sqlite3_stmt *st)
{
    const int n = st ? sqlite3_column_count(st) : 0;
    QVector<bool> texts(n, false);
    for (int i = 0; i < n; ++i) {
        const char *base = sqlite3_column_database_name(st, i);
        const char *table = sqlite3_column_table_name(st, i);
        const char *column = sqlite3_column_origin_name(st, i);
        const char *collation = nullptr;
        if (table && column
            && sqlite3_table_column_metadata(sqlite3_db_handle(st), base, table, column, nullptr, &collation, nullptr,
                                             nullptr, nullptr)
                   == SQLITE_OK
            && collation && qstricmp(collation, "NOCASE") == 0) {
            // A text of its table's key (a document's number, a symbol)
            // keeps the order its key's index gives it.
            const TableDef *t = SchemaTable(QString::fromUtf8(table));
            // A table unknown to the schema counts its column as text; a known table leaves the
            // column false when its primaryKey lists it.
            texts[i] = !t || !t->primaryKey.contains(QString::fromUtf8(column), Qt::CaseInsensitive);
        }
    }
    return texts;
}

QString PolishTextOrder(const QString &order, const QVector<bool> &texts)
{
    static const QRegularExpression position(QStringLiteral("^(\\d+)(?:\\s+(ASC|DESC))?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList items = SqlItems(order);
    bool changed = false;
    for (QString &item : items) {
        const auto m = position.match(item);
        // "3 desc" gives column 3; "nazwisko" does not match and gives 0, so the item is skipped
        // like "0" or a position beyond texts.size().
        const int column = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (column < 1 || column > texts.size() || !texts[column - 1])
            continue;
        item = m.captured(1) + QStringLiteral(" COLLATE PL")
               + (m.captured(2).isEmpty() ? QString() : QLatin1Char(' ') + m.captured(2).toUpper());
        changed = true;
    }
    // When nothing matched, the caller's string comes back exactly as written; otherwise the items
    // are rejoined with ", ".
    return changed ? items.join(QStringLiteral(", ")) : order;
}

} // namespace lumo
