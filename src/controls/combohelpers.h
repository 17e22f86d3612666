#pragma once
// Per-user restriction of a combo's rows: the record keys the database
// parameters list for the current user and a table are cut out of the
// combo's query.
#include <QString>

#include "core/login.h" // ParseKeyList

namespace lumo {

class KvlCombo;

// The dbpar key of the exclusion list: "WYK" + the current user's key + the table.
QString ComboExcludeKey(const QString &table);

// Takes the combo's SQL row source without the restriction an earlier call
// added (the combo remembers both forms; a query set since then is taken as
// it is), reads the list of keys under ComboExcludeKey(table) (a missing key
// hides nothing; a list that cannot be read empties the combo and throws)
// and, when it names any, adds
// "keyField NOT IN (k1,k2)": after the query's own top-level WHERE as
// "WHERE (own filter) AND ...", else as "WHERE ..." before the query's
// GROUP/HAVING/ORDER/LIMIT (at its end when it has none); then re-reads the
// combo's rows. A WHERE inside brackets, quotes or comments is not the query's.
// Only whole numbers of the stored list reach the SQL text; anything else in
// it is ignored. Errors (of the parameters or of the re-read) reach the caller.
void ComboUserExclude(KvlCombo &combo, const QString &table, const QString &keyField);

} // namespace lumo
