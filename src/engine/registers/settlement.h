#pragma once
// Payment marking: a cash document may settle a document of a sibling program
// (a sales invoice "SPR" in fadok, a purchase document "ZAK" in zadok, a
// contract bill "RUM" in umrch), named by its link ZRodzaj, ZRejestr, ZNumer.
// After every save or delete of a cash document the settled document's paid
// amount is recomputed from all the links to it, never incremented.
#include "core/currency.h"

#include <QDate>
#include <QVariant>

namespace lumo {

class Database;

enum class ZaplataTryb {
    Zapisz, // after a cash document was stored
    Usun,   // after a cash document was deleted
};

// Rewrites Zaplacono and datazap (today, without time) of the settled
// document named by kind, register and number. The paid amount is the sum of
// the linked receipts (Ma) for "SPR", of the linked payments (Wn) for "ZAK"
// and "RUM", over the cash documents of every register and, when
// `bankProgram` (the bank program "YC" is registered), the bank statement
// items too; in mode Usun `amount` is added to it (every caller passes 0).
// Rounded to two places, half to even. A Null or empty kind settles nothing;
// another kind writes nothing. A settled document that no longer exists is
// left alone (the update matches no row).
//
// Runs inside the caller's transaction; a failure (a register that is no
// whole number, a failed statement) throws lumo::Error so that the caller
// rolls the cash document change back together with the marking.
void ZaplataRozrachunku(Database &db, ZaplataTryb mode, const QVariant &kind, const QVariant &registerKey,
                        const QVariant &number, Currency amount, bool bankProgram,
                        const QDate &today = QDate::currentDate());

} // namespace lumo
