#pragma once
// Cash reports made by hand, without windows: what a report over the
// register's unassigned documents holds (its rows, range, opening and closing
// balance and sums), the save of a new or corrected report and the delete of
// a report. dokKARAP and karKARAP are their windows.
//
// Document order is year, month, the numeric value of the number, then the
// number. An unassigned document is one of the register whose Numrap is Null
// or empty.
#include "core/apperror.h"
#include "core/currency.h"
#include "core/rowguard.h"
#include "engine/registers/reportsums.h"
#include "platform/question.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace lumo {

class Database;
class Recordset;

// One document of a report as the editor lists it.
struct PozycjaRaportu {
    QString Inddok;
    QString Numer;
    QDate data;
    QString operacja;           // name of the cash operation; empty when none
    std::optional<Currency> Ma; // Null: empty cell
    std::optional<Currency> Wn;
    QString Dotyczy;
    QVariant Indkon;
    QString Nazkon;
    QString Uwagi;
    QString Indwks;
    std::optional<Currency> SaldoPocz;
    qint64 rowid = 0; // the document's row: another one may carry its number
};

// The documents of a report and what follows from them.
struct SkladRaportu {
    QList<PozycjaRaportu> pozycje;
    QString numerod, numerdo;          // first and last document
    QDate dataod, datado;              // their dates
    std::optional<Currency> saldoPocz; // empty: no document and no report to start from
    SumyRaportu sumy;                  // exact sums of the documents
    Currency saldoKonc() const { return sumy.saldoKonc(saldoPocz); }
};

// The numbers a report may end with, in document order: the register's
// unassigned documents, and for a correction (correction number not empty)
// also the documents of that report. Throws lumo::Error.
QStringList RaportNumeryDokumentow(Database &db, qint64 rejestr, const QString &poprawNumer = QString());

// The documents of a new report (empty correction number) or of a correction,
// in document order from the first candidate up to the first document whose
// number equals numerdo (all candidates when none does). The opening balance:
// for a correction the stored report's own (its first document's when that is
// Null); for a new report the closing balance of the register's last report,
// else (no report, or a Null closing balance) the first document's opening
// balance. Throws lumo::Error.
SkladRaportu RaportSklad(Database &db, qint64 rejestr, const QString &poprawNumer, const QString &numerdo);

// What the editor hands to the save, as its fields hold it.
struct RaportKasowy {
    qint64 indrka = 0;    // the register the report was composed for
    QString Numer;        // the number box's text
    QDate data;           // invalid: the date box is empty
    QString Numerdo;      // "Do numeru dokumentu"; empty: every unassigned document
    QDate dataod, datado; // "Za okres od/do"; invalid: empty
    QString Uwagi;
    QString PoprawNumer;           // the correction number; empty for a new report
    bool numerZablokowany = false; // the number box was disabled
    // What the editor read, checked first under the save's write lock: the
    // stored report a correction loaded (ObrazRaportuKasowego), and the
    // numbers of the documents it listed (a new report's, or a correction's)
    // with their rows, in the same order (a number without its row is
    // looked up by the number).
    RowImage odczyt;
    QStringList dokumenty;
    QList<qint64> wiersze;
};

// The stored report as the correction loaded it: the current row of rs (a
// SELECT * of karap), exactly as read. Compared: number, date, period, range,
// sums, remarks, who saved it and when; not the balances (a delete of an
// earlier document re-chains them) nor the closed mark (it has its own
// refusal).
RowImage ObrazRaportuKasowego(const Recordset &rs);
// The register's report with this number as it is stored now.
RowImage ObrazRaportuKasowego(Database &db, qint64 rejestr, const QString &numer);

struct RaportOtoczenie {
    QString userKey; // Indoso of the row
    QDateTime now = QDateTime::currentDateTime();
};

enum class RaportPole { Brak, Numer, Data };

struct RaportWynik {
    bool zapisano = false;
    QString message; // a refusal to show (empty: nothing, e.g. a question answered No)
    MsgIcon icon = MsgIcon::Information;
    RaportPole focus = RaportPole::Brak;
    QString numer;      // the number stored
    QString opcja;      // "Nowy" or "Popraw"
    SkladRaportu sklad; // the documents linked and the row's amounts
    Question question;  // asked with no lock held; then save again with its answer
    // Errors of the numbering met under the write lock (the save went on
    // with the numbering's failure result): the editor reports them once the
    // save is over.
    QList<DeferredError> errors;
};

// The save: first the editor's reading (the stored report of a correction
// unchanged, every document it listed still there and in no other report;
// checked before the input and again under the lock: a report another
// station just made over the same documents is refused with madeElsewhere),
// then the checks of the input (number, date, accounting period, at
// least one document), then one transaction: the stored report of the key
// number (the correction number, else the number box's text) is looked up;
// a stored one may be replaced (not in a closed month, only the last one when
// the register locks corrections, after the question), a new one is checked
// against the last report's date (question) and, with a disabled number box
// under automatic numbering, numbered anew. Then the stored row is removed,
// its documents released, the new row written and the documents from the
// first unassigned one up to Numerdo linked to it. The row's range, opening
// balance, sums and closing balance come from the documents linked at that
// moment. A correction cannot take the number of another stored report, and
// a report of a closed month is never written. The save never asks: a
// question (the replacement, default Yes; the earlier date, default No)
// comes back as the outcome with the work so far rolled back, until
// `answers` holds its answer; No is a refusal without a text. Refusals come
// back in the result and change nothing; any other failure throws
// lumo::Error after the rollback.
RaportWynik ZapiszRaport(Database &db, const RaportKasowy &r, const RaportOtoczenie &env, const Answers &answers);

// Deletes the register's report: its documents become unassigned and the row
// is removed, in one transaction. A report of a closed month is refused (the
// message comes back, nothing changes), and so is one another station changed
// or deleted since `odczyt` was read (the list reads it when the user chooses
// "Usuń"); the row removed is the one the image selects by its rowid (two
// reports may share a number: the documents stay with the other one);
// with RowImage::Unchecked() (a caller without the list's read) a report
// that is not there throws. Throws lumo::Error on any failure, leaving every
// row as it was.
QString UsunRaport(Database &db, qint64 rejestr, const QString &numer, const RowImage &odczyt);

// The texts of the cash reports.
namespace RaportTexts {
QString noNumber();
QString badNumber(const QString &numer);
// "?" in the number box: the numbering's own reason and what to do.
QString noNumberFromNumbering(const QString &numberingMessage);
QString noDate();
QString noDocuments();
QString closedMonth(const QString &numer);
QString notLast(const QString &numer);
QString confirmReplace(const QString &numer);
QString earlierDate(const QDate &lastDate);
QString numberTaken(const QString &numer);
QString closedMonthDate();
QString deleteClosed();
QString deleteConfirm(const QString &numer);
QString deleteNumberEditing();
QString deleteMonthMismatch();
QString deleteOnlyLast(const QString &last);
QString madeElsewhere(const QString &numer);
QString documentGone(const QString &numer);
} // namespace RaportTexts

} // namespace lumo
