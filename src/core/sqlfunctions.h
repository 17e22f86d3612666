#pragma once
// The old engine's SQL functions and rules, registered on every connection:
// Val, DateValue, Date, Now, Chr, Left, Right, Mid, Len, UCase, LCase, Trim,
// Nz, IIf, CStr, Year, Month, Day; LIKE with the old wildcards (* ? # [...]),
// case-insensitive for Polish letters; the collation PL (Polish order).
#include <QString>

struct sqlite3;

namespace lumo {
void RegisterSqlFunctions(sqlite3 *db);

// The pieces, also usable from C++.
double SqlVal(const QString &text);                        // "12/03/2021" -> 12, "" -> 0
QString SqlDateValue(const QString &text);                 // "15.03.2021" or ISO -> "2021-03-15"; "" when not a date
bool SqlLike(const QString &text, const QString &pattern); // old wildcards, case-insensitive
int PolishCompare(const QString &a, const QString &b);     // <0, 0, >0 in Polish order, case-insensitive
// The same order of two UTF-8 texts (the collation PL): decided on the bytes
// where they differ first in an ASCII letter or digit, else by the collator.
int PolishCompareUtf8(const char *a, int na, const char *b, int nb);
// Trim: blanks removed at both ends, tabs and other white space kept.
QString SqlTrim(const QString &text);
// A text literal for SQL kept as text (stored filters): quotes doubled.
QString SqlQuote(const QString &text);
} // namespace lumo
