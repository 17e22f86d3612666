#pragma once
// The running balance of a cash register: every cash document carries the
// register's balance before it (SaldoPocz) and after it (SaldoKonc). When a
// document is stored or corrected, or the register's opening balance changes,
// PrzeliczDokKasy carries the balance through the documents that follow.
#include <QString>
#include <QtGlobal>

namespace lumo {

class Database;

// Rewrites the balances of register `registerKey` in document order (year,
// month, numeric value of the number's leading digits; ties by the number,
// then by the row). `number` names the document from which the chain is known
// to be right (exact text): the walk starts after it, carrying its SaldoKonc.
// With `fromStart` the whole register is recomputed from the first document's
// SaldoPocz (a Null one counts and is stored as zero); the named document must
// still exist. Each document gets SaldoPocz = the carried balance and SaldoKonc
// = SaldoPocz - Wn + Ma (a Null amount counts as zero); a row whose balances
// already hold those values is left as it is. Returns how many rows were
// rewritten.
//
// Runs in its own savepoint (inside the caller's transaction when there is
// one); any failure (the number not in the register, a failed statement, a
// row that could not be written) throws lumo::Error and leaves every row as it
// was. Callers report a failure under the label "PrzeliczDokKasy".
qint64 PrzeliczDokKasy(Database &db, qint64 registerKey, const QString &number, bool fromStart);

} // namespace lumo
