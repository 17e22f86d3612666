#pragma once
// Texts in Polish order wherever the user sorts by one: an order item that
// names a text column by its position (a header click, a report's "Sortuj
// wg kolumny") is collated in Polish ("3 DESC" gives "3 COLLATE PL DESC"), so
// "Ąb" comes after "Ab", "Ł" after "L", "Ż" after "Ź", case ignored. The
// collation is named in the query only: the file's tables and indexes keep
// NOCASE, which every tool reads. Numbers, dates and keys (a document's
// number, a symbol) keep their orders;
// so does an order a window writes out itself (the documents' order).
#include <QString>
#include <QVector>

struct sqlite3_stmt;

namespace lumo {

// Which columns of a prepared statement's result are a table's text
// column: declared with the collating sequence NOCASE, as every text of the
// schema is, and not in its table's key (a document's number, a symbol keep
// the order their key's index gives). Dates, numbers and expressions are not.
QVector<bool> TextColumnsOf(sqlite3_stmt *st);

// The order with each item that names a column by its position ("3",
// "3 ASC", "3 DESC") collated in Polish when `texts` marks that column
// (column 1 is texts[0]); every other item is left as written.
QString PolishTextOrder(const QString &order, const QVector<bool> &texts);

} // namespace lumo
