#pragma once
// The order of a register's cash documents (and of its cash reports, which
// are numbered the same way), written once: year, month, the number's
// leading digits (CAST(Numer AS INTEGER), as the number indexes take them),
// then the number's text and the row. Every balance walk, report, list and
// the numbering read the documents in this order; none spells it itself.
#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/currency.h"

namespace lumo {

class Database;

// How much of the order a query needs: every row of the register, the rows
// of one year (from the month on) or the rows of one month (from the
// number's value on). A walk that reads a year or a month at a time reads
// each as a plain range of the number indexes.
enum class OrderScope { Register, Year, Month };

// "rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid": the ORDER BY list
// (from "miesiac" on for a year, from the number's value on for a month),
// and as a row value "(…)" the place of a document to compare with. With
// `table`, every column carries its name ("kadok.rok, …", for a query over
// joined tables).
QString DocumentOrder(OrderScope scope = OrderScope::Register, const QString &table = QString());
// The same list backwards ("rok DESC, …, rowid DESC").
QString DocumentOrderDesc(OrderScope scope = OrderScope::Register, const QString &table = QString());
// The value of a number's leading digits, as the order and the number
// indexes take it: "CAST(Numer AS INTEGER)".
QString NumberValue(const QString &table = QString());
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
