#pragma once
// The automatic daily cash report: with a register's AutoRaport flag on, every
// document of a day belongs to that day's report (karap). ZapiszRaportKasowy
// places a saved document in the report of its day; AktualizujRaportKasowy
// rebuilds a report row from the register's documents of the day.
#include "core/apperror.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace lumo {

class Database;

// What a placement or a rewrite did. `outsidePeriods`: the date lies in no
// accounting period of dboko; the row was still written with the date's
// calendar year and month, and the window may warn about it.
struct RaportDzienny {
    QString reportNumber;
    bool outsidePeriods = false;
};

// The error number of a refusal of the daily report: its description is the
// message to show (information icon, OK).
inline constexpr long RaportKasowyOdmowa = ErrNo::ValidationRule;

// Rewrites the report `reportNumber` of the register from the register's
// documents dated `date` (chosen by register and date alone): first and last
// number in document order, dataod = datado = the date, the opening balance
// (the first document's SaldoPocz; Null counts as zero), the sums of Wn and Ma
// (Null where zero) and the closing balance = opening + Ma - Wn, with the user's
// key and the time of the change. A report not yet in karap is added with the
// date and its calendar month and year; an existing one keeps its date,
// period and remarks.
//
// Runs in its own savepoint; throws lumo::Error (a day without documents,
// a required field missing, a failed statement) and then leaves every row as
// it was. Callers report failures under "AktualizujRaportKasowy".
RaportDzienny AktualizujRaportKasowy(Database &db, qint64 registerKey, const QString &reportNumber, const QDate &date,
                                     const QString &userKey, const QDateTime &now = QDateTime::currentDateTime());

// Places the stored document (the register's row `documentRow`, its rowid:
// two documents may share a number; dated `date`) in the daily report: a document of the day of the register's last report joins it;
// a later one starts the next report, numbered by the register's template;
// an earlier one is refused. Sets the document's Numrap and rewrites the
// report row. A document moved from another report of the register leaves
// that report rewritten from the documents still on its day.
//
// Refusals throw lumo::Error number RaportKasowyOdmowa with the message to
// show; any other failure throws as well. Either way every row is left as it
// was (its own savepoint), and the save that called it rolls back. Callers
// report failures under "ZapiszRaportKasowy".
RaportDzienny ZapiszRaportKasowy(Database &db, qint64 registerKey, qint64 documentRow, const QDate &date,
                                 const QString &userKey, const QDateTime &now = QDateTime::currentDateTime());

// The refusal ZapiszRaportKasowy would give a document of this date, found
// before the save writes anything (empty: none), so that a refused save
// costs no insert and no balance walk. replacedRow: the stored row a
// correction replaces (0: none).
QString RaportKasowyOdmowaPrzed(Database &db, qint64 registerKey, const QDate &date, qint64 replacedRow);

} // namespace lumo
