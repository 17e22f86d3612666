/*
 * Detects whether rows a window is working on have changed or disappeared since they were read. A
 * RowImage records a table, the condition that selects the rows, the columns and the rows as read.
 * ReadRowImage fills an image from the database and CurrentRowImage from a recordset's current
 * row. CheckRowImage reads the same rows again and compares them value by value to give Same,
 * Changed, Deleted or NotRead; RequireRowSame turns any other result than Same into an error that
 * IsWriteConflict recognises.
 */
#include "core/rowguard.h"

#include "core/database.h"
#include "core/recordset.h"
#include "core/schema.h"

namespace lumo {

namespace {

const TableDef &knownTable(const QString &table)
{
    // An unknown name raises TableNotFound, so no table name outside the schema reaches the SQL
    // text.
    const TableDef *t = SchemaTable(table);
    if (!t)
        Raise(ErrNo::TableNotFound, QStringLiteral("Nieznana tabela: %1").arg(table));
    return *t;
}

QString knownColumn(const TableDef &t, const QString &column)
{
    // The row's own number in its table: a list knows its rows by it.
    if (column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("rowid");
    const FieldDef *f = t.field(column);
    if (!f)
        Raise(ErrNo::FieldNotFound, QStringLiteral("Nieznane pole %1 tabeli %2").arg(column, t.name));
    return QuoteIdentifier(f->name);
}

QString selectSql(const RowImage &im)
{
    const TableDef &t = knownTable(im.table);
    QStringList cols;
    for (const QString &c : im.columns)
        cols << knownColumn(t, c);
    QStringList where;
    // IS rather than = so a NULL condition value matches a stored NULL.
    for (const QString &c : im.whereColumns)
        where << knownColumn(t, c) + QStringLiteral(" IS ?");
    QStringList order;
    // Ordering by the primary key, or by rowid when the table has none, makes two reads list the
    // same rows in the same order, so CheckRowImage can compare them by position.
    for (const QString &c : t.primaryKey)
        order << knownColumn(t, c);
    if (order.isEmpty())
        order << QStringLiteral("rowid");
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), QuoteIdentifier(t.name));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND "));
    return sql + QStringLiteral(" ORDER BY ") + order.join(QLatin1String(", "));
}

QVector<QVariantList> readRows(Database &db, const RowImage &im)
{
    Statement st(db, selectSql(im));
    st.bindAll(im.whereValues);
    QVector<QVariantList> rows;
    while (st.step()) {
        QVariantList row;
        row.reserve(st.columnCount());
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows << row;
    }
    st.reset();
    return rows;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null equals only null; values of different types differ even where == would call them equal,
    // such as integer 1 and floating 1.0.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

bool sameRow(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(a.at(i), b.at(i)))
            return false;
    return true;
}

bool isRowid(const QString &column) { return column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0; }

// Whether a row written after the image's one (a greater rowid: a row
// written again takes the next one) holds its natural key now.
bool writtenAgain(Database &db, const RowImage &im)
{
    // Without a natural key, or with columns and values that do not pair up, nothing can be
    // matched and the row counts as not written again.
    if (im.naturalColumns.isEmpty() || im.naturalColumns.size() != im.naturalValues.size())
        return false;
    const TableDef &t = knownTable(im.table);
    QStringList where;
    for (const QString &c : im.naturalColumns)
        where << knownColumn(t, c) + QStringLiteral(" IS ?");
    // Example: an image with rowid 40 and natural key Numer = 7. If that row was deleted and saved
    // again as rowid 41 with Numer 7, this query finds it and the result is true.
    Statement st(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND rowid > ? LIMIT 1")
                         .arg(QuoteIdentifier(t.name), where.join(QLatin1String(" AND "))));
    st.bindAll(im.naturalValues + QVariantList{im.rowid()});
    const bool found = st.step();
    st.reset();
    return found;
}

} // namespace

qint64 RowImage::rowid() const
{
    // Nonzero only when rowid alone is the condition; any other condition gives 0, which
    // RowImageByRowid and CheckRowImage treat as having no rowid.
    if (whereColumns.size() != 1 || !isRowid(whereColumns.first()))
        return 0;
    return whereValues.value(0).toLongLong();
}

RowImage RowImageByRowid(RowImage image, qint64 rowid)
{
    // An image already keyed by rowid, or a rowid that is not positive, comes back unchanged.
    if (image.rowid() > 0 || rowid <= 0)
        return image;
    // The old condition becomes the natural key for writtenAgain: Numer = 7 with rowid 41 turns
    // into rowid = 41 with natural key Numer = 7.
    image.naturalColumns = image.whereColumns;
    image.naturalValues = image.whereValues;
    image.whereColumns = QStringList{QStringLiteral("rowid")};
    image.whereValues = QVariantList{rowid};
    return image;
}

RowImage ReadRowImage(Database &db, const QString &table, const QStringList &whereColumns,
                      const QVariantList &whereValues, const QStringList &columns)
{
    // Columns and values pair up by position, so their counts must match.
    if (whereColumns.size() != whereValues.size())
        Raise(ErrNo::InvalidArgument, QStringLiteral("ReadRowImage: kolumny i wartości warunku nie pasują"));
    const TableDef &t = knownTable(table);
    RowImage im;
    im.table = t.name;
    im.whereColumns = whereColumns;
    im.whereValues = whereValues;
    // An empty column list means every schema field, in schema order.
    if (columns.isEmpty()) {
        for (const FieldDef &f : t.fields)
            im.columns << f.name;
    } else {
        im.columns = columns;
    }
    im.rows = readRows(db, im);
    return im;
}

// Built from the recordset alone, with no database read and no schema check; its single row is
// what the recordset holds now.
RowImage CurrentRowImage(const Recordset &rs, const QString &table, const QStringList &keys, const QStringList &columns)
{
    RowImage im;
    im.table = table;
    im.whereColumns = keys;
    for (const QString &k : keys)
        im.whereValues << rs.value(k);
    im.columns = columns;
    QVariantList row;
    for (const QString &c : columns)
        row << rs.value(c);
    im.rows << row;
    return im;
}

RowState CheckRowImage(Database &db, const RowImage &image)
{
    // Fails closed: a window whose opening read failed has nothing to compare
    // with, and counting that as "the same" wrote its empty fields over the
    // stored row.
    if (image.unchecked)
        return RowState::Same;
    // An image that was never filled gives NotRead, and RowChangedText turns that into a message
    // that nothing was saved or deleted.
    if (!image.isSet())
        return RowState::NotRead;
    const QVector<QVariantList> now = readRows(db, image);
    // Same only when the row count and every value of every row match; a different count means
    // rows were added or removed under the condition.
    if (now.size() == image.rows.size()) {
        bool same = true;
        for (int i = 0; same && i < now.size(); ++i)
            same = sameRow(now.at(i), image.rows.at(i));
        if (same)
            return RowState::Same;
    }
    if (now.isEmpty())
        return image.rowid() > 0 && image.found() && writtenAgain(db, image) ? RowState::Changed : RowState::Deleted;
    // Rows are still there but differ in number or content.
    return RowState::Changed;
}

QString RowChangedText(RowAction action, RowState state, const QString &what)
{
    if (state == RowState::NotRead)
        return action == RowAction::Save
                   ? QStringLiteral("Nie można zapisać: danych nie odczytano, gdy otwierano to okno, więc nie wiadomo, "
                                    "co zmieniono. Nic nie zostało zapisane. Zamknij okno i otwórz je ponownie, gdy "
                                    "baza danych będzie dostępna.")
                   : QStringLiteral("Nie można usunąć: danych nie odczytano, więc nie wiadomo, co usunąć. Nic nie "
                                    "zostało usunięte.");
    // For Save, Deleted gets its own text, and every other state reaching here gets the changed
    // text that asks to reopen the window.
    if (action == RowAction::Save) {
        if (state == RowState::Deleted)
            return QStringLiteral("Nie można zapisać: na innym stanowisku usunięto %1, odkąd otwarto to okno. "
                                  "Nic nie zostało zapisane. Zamknij okno, aby zobaczyć zmianę.")
                .arg(what);
        return QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono %1, odkąd otwarto to okno. "
                              "Nic nie zostało zapisane. Zamknij okno i otwórz %1 ponownie, aby zobaczyć zmianę.")
            .arg(what);
    }
    // The window the delete came from reads its list again: the message
    // names no command.
    if (state == RowState::Deleted)
        return QStringLiteral("Nie można usunąć: na innym stanowisku usunięto już %1. Nic nie zostało usunięte.")
            .arg(what);
    // "w międzyczasie" fits every gender and number of `what`.
    return QStringLiteral("Nie można usunąć: na innym stanowisku zmieniono w międzyczasie %1. "
                          "Nic nie zostało usunięte. Sprawdź zmianę i zdecyduj ponownie.")
        .arg(what);
}

QString RowGoneText(const QString &what)
{
    return QStringLiteral("Na innym stanowisku usunięto %1. Lista została odczytana ponownie.").arg(what);
}

QString RowNotAsShownText(RowState state, const QString &what)
{
    // Any state other than Deleted, Same included, gets the changed text.
    if (state == RowState::Deleted)
        return RowGoneText(what);
    // "w międzyczasie" fits every gender and number of `what`.
    return QStringLiteral("Na innym stanowisku zmieniono w międzyczasie %1. Lista została odczytana ponownie.")
        .arg(what);
}

QString RowChangedCloseText()
{
    return QStringLiteral("Zmian nie można zapisać, bo na innym stanowisku zmieniono lub usunięto te dane. "
                          "Zamknąć okno bez zapisywania zmian?");
}

void RequireRowSame(Database &db, const RowImage &image, RowAction action, const QString &what)
{
    const RowState s = CheckRowImage(db, image);
    // The Changed kind is what IsWriteConflict tests, so callers can tell a conflict from other
    // failures.
    if (s != RowState::Same)
        Raise(ErrorKind::Changed, ErrNo::WriteConflict, RowChangedText(action, s, what));
}

bool IsWriteConflict(const AppError &e) { return KindOf(e) == ErrorKind::Changed; }

} // namespace lumo
