#pragma once
// The running balance of a cash register: every cash document carries the
// register's balance before it (SaldoPocz) and after it (SaldoKonc). When a
// document is stored or corrected, or the register's opening balance changes,
// PrzeliczDokKasy carries the balance through the documents that follow.
#include "core/currency.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumo {

class Database;

// Rewrites the balances of register `registerKey` in document order (year,
// month, numeric value of the number's leading digits; ties by the number,
// then by the row). `fromRow` is the rowid of the document from which the
// chain is known to be right: the walk starts after it, carrying its
// SaldoKonc. A walk starts at a row, never at a number: a file another
// program wrote may hold two documents under one number (in two months, say),
// and each carries the balance at its own place. With `fromStart` the whole
// register is recomputed from the first document's SaldoPocz (a Null one
// counts and is stored as zero); the row must still be a document of the
// register. Each document gets SaldoPocz = the carried balance and SaldoKonc
// = SaldoPocz - Wn + Ma (a Null amount counts as zero); a row whose balances
// already hold those values is left as it is. Returns how many rows were
// rewritten.
//
// Runs in its own transaction, or joined to the caller's when there is one
// (no savepoint: under one, each document's write would keep its own copy of
// the pages it changed, gigabytes for a million documents). Any failure (the
// number not in the register, a failed statement, a row that could not be
// written) throws lumo::Error; on its own it leaves every row as it was,
// inside the caller's transaction that transaction can then only roll back
// (its commit refuses), which leaves every row as it was too. Callers report
// a failure under the label "PrzeliczDokKasy".
//
// The walk tells its progress (documents passed) through the long work's
// hook between its slices (core/longwork.h, BalanceWalkText), and counts
// the rows it rewrites in the change stamps once, at its end, as the
// triggers would have row by row (core/ownstamps.h).
qint64 PrzeliczDokKasy(Database &db, qint64 registerKey, qint64 fromRow, bool fromStart);
// What the walk's progress is told as.
QString BalanceWalkText();
// The failure of a walk whose starting row is not a document of the register
// (deleted meanwhile, or of another register).
QString BalanceWalkNoStart();

// Re-chains the balances of the register's cash reports (karap) in report
// order (year, month, numeric value of the number, the number, the row),
// from the report `fromReport` on (empty: from the first): each report's
// closing balance = opening - SumaWn + SumaMa (Null amounts count as zero), and
// the next report's opening balance = that closing. The first report
// re-chained opens with `opening` when given, else with the computed closing
// balance of the report before it; the register's first report keeps its own.
// A report without an opening balance keeps it Null and counts from zero.
// Only the balances are written, only where they change (a zero closing
// balance stored as 0); sums, ranges and dates stay. A named report that is
// not there re-chains nothing. Returns how many rows were rewritten.
//
// Runs in its own savepoint; a failure throws lumo::Error and leaves every row
// as it was.
qint64 PrzeliczSaldaRaportow(Database &db, qint64 registerKey, const QString &fromReport = QString(),
                             const std::optional<Currency> &opening = std::nullopt);

} // namespace lumo
