#pragma once
// Document numbering shared by the numbered tables: a register's numbering
// settings, formatting a number by the register's template, the last number
// of a numbering period, the next free number, the sortable key of a number.
// Whether a month is closed is asked of closedmonth.h; the controls that
// edit a template are in controls/numerszablon.h.
//
// An operation that reports its errors itself reports them under its own
// label; given `errors`, it puts them there instead, for a caller that holds
// a transaction to report once its work is over (core/apperror.h).
//
// Every operation is told the document table, the register table and, where
// dates matter, the date column. These names only choose among the tables
// the module knows (kadok and karap numbered per register of swrka); any other
// name is refused as an error, so no outside text ever reaches SQL.
//
// Numbers are text. Within a period they are ordered by the numeric value of
// their leading digits, which the queries take as CAST(Numer AS INTEGER) so
// that the indexes on that expression serve them; across periods the rows
// follow the document order (engine/registers/documentorder.h).
#include "core/apperror.h"
#include "platform/message.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace lumo {

class Database;

// The numbering settings of a register, read from its row.
struct NumerSzablon {
    bool NumAuto = false;       // numbers are proposed
    bool NumEdycja = false;     // the user may change a proposed number
    bool NumMiesieczna = false; // numbering period: the month (else the year)
    QString NumSzablon;         // the template, e.g. "Numer/Miesiąc/Rok[4]/KP"
};

// The last date returned when a register has no number yet (31.12.2000).
QDate NumerBrakDaty();

// True for the failure results "?", "? - Błędna data" and "? - błąd": such a
// text is never a number and must never be stored as one.
bool NumerBledny(const QString &number);

// True when the template can number documents: it holds "Numer".
bool NumerSzablonPoprawny(const QString &templ);

// Reads the register's settings into s. False for a Null key, a missing row
// (s.NumSzablon becomes "Numer"), an empty template or one without "Numer".
bool NumerSzablonOdczyt(Database &db, const QString &registerTable, const QVariant &registerKey, NumerSzablon &s,
                        QList<DeferredError> *errors = nullptr);

// Formats number n for a date: "Numer/Miesiąc/Rok[4]/KP", 7, 15.03.2021 gives
// "7/03/2021/KP". "? - Błędna data" when the template needs a month or year
// the date lacks.
QString NumberUtworz(qint64 number, const QDate &date, const QString &templ);

// The last number of the date's numbering period, formatted (with the last
// document's own date); 0 formatted when the period is empty, lastNumber 0
// and lastDate NumerBrakDaty(). The empty text when there are no numbering
// settings or no date under monthly numbering (the message for the user
// then goes into *komunikat, which the window shows) or after a reported
// error.
QString NumerOstatni(Database &db, const QString &docTable, const QString &registerTable, const QString &dateColumn,
                     qint64 registerKey, const QDate &date, qint64 &lastNumber, QDate &lastDate,
                     MessageRequest *komunikat = nullptr, QList<DeferredError> *errors = nullptr);

// The next free number of the date's period: the last number + 1, skipping
// every number that any row of the register holds in any period. The empty
// text when the register does not number automatically; "?" on any failure
// (no settings, no date where one is needed, a database error, a number too
// long). No date under monthly numbering puts its message into *komunikat, and so does a
// next number longer than NumerDlugoscMax (never cut: "?" comes back).
QString NumerNastepny(Database &db, const QString &docTable, const QString &registerTable, const QString &dateColumn,
                      qint64 registerKey, const QDate &date, MessageRequest *komunikat = nullptr,
                      QList<DeferredError> *errors = nullptr);

// The longest number the numbered tables hold (kadok.Numer and karap.Numer,
// and the report's range Numerod, Numerdo): 20 characters. A number longer
// than that is never proposed, cut or stored.
inline constexpr int NumerDlugoscMax = 20;
// The highest counter a numbering period is planned for: 99 999 documents a
// month or a year (five digits, as the number's sort key holds it).
inline constexpr qint64 NumerLicznikMax = 99999;

// The longest number the template makes within a numbering period: the
// counter at NumerLicznikMax on the last day of this year.
QString NumerNajdluzszy(const QString &templ);

// Why the template cannot number a register: the text component holds
// "Numer" (it would be read as the counter), or its numbers can outgrow
// NumerDlugoscMax within a period. The empty text when it can.
QString NumerSzablonOdmowa(const QString &templ);

// The messages of numbering.
namespace NumeracjaTexts {
QString brakDaty();
QString brakDefinicji();
QString szablonZaDlugi(const QString &najdluzszy);
QString tekstZNumerem();
QString numerZaDlugi(const QString &numer);
} // namespace NumeracjaTexts

// The register's last number over all periods as stored (its last row in
// document order), with its date; the empty text and NumerBrakDaty() when
// the register has none or on error.
QString NumerOstatniKartoteki(Database &db, const QString &docTable, const QString &registerTable,
                              const QString &dateColumn, qint64 registerKey, QDate &lastDate,
                              QList<DeferredError> *errors = nullptr);

// True when the table holds no row of the register (and for a Null key);
// otherwise False with the number of rows in count. An error gives False.
bool PustaKartoteka(Database &db, const QString &table, const QString &registerTable, const QVariant &registerKey,
                    qint64 &count);

// The 11-character sort key of a stored number: year, month as two digits,
// the number's leading value as five digits ("7/03/2021/KP" of March 2021 is
// "20210300007"). False (key untouched) when not found or on error.
bool NumerKlucz(Database &db, const QString &docTable, const QString &registerTable, const QVariant &registerKey,
                const QString &number, QString &key);

} // namespace lumo
