#pragma once
// The order of a register's cash documents, written once: year, month, the
// number's leading digits (CAST(Numer AS INTEGER), as the number indexes
// take them), then the number's text and the row. Every balance walk, report
// and list of the engine reads the documents in this order.
#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/currency.h"

namespace lumo {

class Database;

// "rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid": the ORDER BY list,
// and as a row value "(…)" the place of a document to compare with.
QString DocumentOrder();
// The same list backwards ("rok DESC, …, rowid DESC").
QString DocumentOrderDesc();
// The same order for the few documents another index finds (a day's, a
// report's): "+rok, +miesiac, …" sorts alike, but the unary plus keeps the
// engine from serving the order by walking the whole register along its
// number index instead of finding those rows and sorting them.
QString DocumentOrderSorted();

// The document before the row (a kadok rowid) in document order: its rowid,
// or 0 for the register's first document or a row that is not there.
qint64 DocumentBefore(Database &db, qint64 registerKey, qint64 rowid);

// The closing balance of the register's last document (Null counts as 0);
// none when the register has no documents.
std::optional<Currency> SaldoOstatniegoDokumentu(Database &db, qint64 registerKey);

} // namespace lumo
