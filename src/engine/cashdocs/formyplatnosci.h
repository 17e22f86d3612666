#pragma once
// The payment forms the cash documents need: "Gotówka" (Indfpl 1) exists and
// every document names a payment form that exists.

namespace lumo {

class Database;

// Adds "Gotówka" as payment form 1 when it is missing and gives it to every
// document without a payment form or with one that no longer exists: the
// documents first, in short transactions of a stretch of rowids each, then
// the form. A failure is passed over and the rest left for the next call
// (form 1 still missing); a read-only database is left alone.
void SprawdzFormyPlatnosci(Database &db);

} // namespace lumo
