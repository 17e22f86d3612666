#pragma once
// A stored row as an editor read it, and the check, inside the save's write
// transaction, that no other station changed or deleted it since. Stations
// share the file and the suite's programs share the tables, so no column is
// added for it: the editor keeps the stored columns it read and compares them
// again under the write lock. When they differ, the save writes nothing and
// the user is told that another workstation changed (or deleted) the data
// meanwhile.
//
//     RowImage read = ReadRowImage(db, "kadok", {"Id"}, {id});   // when the editor opens
//     ...
//     Transaction t(db);
//     RowState s = CheckRowImage(db, read);                       // first, under the lock
//     if (s != RowState::Same) return refusal(RowChangedText(RowAction::Save, s, "ten dokument kasowy"));
//
// A set of rows (a user's rights, a contractor's representatives, the links of
// a settlement) is read and checked the same way by the columns that select it.
//
// A row's identity is its rowid: a document is read and checked by it
// (RowImageByRowid), never by its number, which the file does not keep
// unique (a sibling program may write a KP and a KW under one number). The
// number (the natural key) only tells a document deleted from one deleted
// and written again under the same number.
#include "core/apperror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace lumo {

class Database;
class Recordset;

enum class RowState {
    Same,    // as read (a row read as missing is still missing)
    Changed, // another station changed it (or, for a set, added or removed a row)
    Deleted, // the row read is gone
    NotRead  // the image was never read (its window's opening read failed): nothing to compare with
};

// The rows of one table that match `where` (column = value, every pair), as
// read: the named columns (every column of the table when none is named) of
// each row, in the order of the table's primary key (or rowid).
struct RowImage {
    QString table;
    QStringList whereColumns;
    QVariantList whereValues;
    QStringList columns;
    QVector<QVariantList> rows; // empty: nothing matched when read
    // The row's natural key (its register and number) when the image selects
    // one row by its rowid: a row gone by its rowid with a newer row under
    // that key was deleted and written again (Changed), else Deleted.
    QStringList naturalColumns;
    QVariantList naturalValues;
    // Set only by Unchecked(): the caller compares nothing on purpose.
    bool unchecked = false;
    bool isSet() const { return !table.isEmpty(); }
    // "Nothing to compare", said on purpose: an engine procedure's caller that
    // read no rows of its own (a command without a window, a test). A
    // default-constructed image is never that: it is an image never read.
    static RowImage Unchecked()
    {
        RowImage im;
        im.unchecked = true;
        return im;
    }
    bool found() const { return !rows.isEmpty(); }
    // The rowid the image selects its one row by; 0 when it selects by other columns.
    qint64 rowid() const;
};

// An image re-keyed to select its one row by `rowid`, with the columns it
// selected by kept as the natural key (its rows and columns as they were).
RowImage RowImageByRowid(RowImage image, qint64 rowid);

// Reads the rows now, in one short read. Table and column names must be the
// schema's (Error 3078 / 3265 otherwise), or "rowid", the row's own number
// in its table; values are bound. Throws Error.
RowImage ReadRowImage(Database &db, const QString &table, const QStringList &whereColumns,
                      const QVariantList &whereValues, const QStringList &columns = {});

// The image of a recordset's current row over the named columns, selected
// by the named key columns, with the values exactly as the recordset read
// them (no read of its own).
RowImage CurrentRowImage(const Recordset &rs, const QString &table, const QStringList &keys,
                         const QStringList &columns);

// Whether the rows are still as read: call it inside the write transaction,
// before anything is written. An image that was never read (isSet() false)
// is NotRead: the save or delete refuses, since nothing tells what the user
// saw (a new row is not checked at all; RowImage::Unchecked() is Same). For an
// image of one row: Deleted when it is gone, Changed when a compared column
// differs; one selected by its rowid that is gone is Changed when a row
// written after it (a greater rowid) holds its natural key. For a set: Deleted when every row read is gone
// and none came, Changed when anything differs. Throws Error.
RowState CheckRowImage(Database &db, const RowImage &image);

enum class RowAction { Save, Delete };

// What the user is told when the check fails: `what` is the thing in the
// accusative as the sentence takes it ("ten dokument kasowy", "ten raport
// kasowy", "tego kontrahenta", "tę pozycję słownika", "dane firmy").
QString RowChangedText(RowAction action, RowState state, const QString &what);

// What the user is told when an action on a list's row finds the row gone
// (`what` as above): the list is then read again.
QString RowGoneText(const QString &what);

// What a list says when an action on its row finds the document not as the
// list showed it: gone (RowGoneText), or changed meanwhile, which is also a
// document deleted and written again under the same number. The list is
// then read again and the action does nothing.
QString RowNotAsShownText(RowState state, const QString &what);

// What a window asks when the user chose to save and close but the save was
// refused because another station changed or deleted the row: the changes
// cannot be saved, so "Tak" closes the window without them, "Nie" keeps it
// open with them.
QString RowChangedCloseText();

// The error number of a save or delete refused because another station
// changed the row (as the old engine numbered a write conflict).
namespace ErrNo {
constexpr long WriteConflict = 3197;
}
// Throws Error(3197, source Lumo, RowChangedText(...), kind
// ErrorKind::Changed) when the rows are not as read; for procedures that
// report failures by Error rather than by an outcome. The error window shows
// it as a plain message.
void RequireRowSame(Database &db, const RowImage &image, RowAction action, const QString &what);
// Whether an error is such a refusal: its kind, ErrorKind::Changed.
bool IsWriteConflict(const AppError &e);

} // namespace lumo
