#pragma once
// Deleting a cash document without any window. The rules come first, each
// with its message (a refusal) or question (the outcome: the window asks it and
// calls again with the answers) before anything is written: a document of a closed month is never deleted; only the last
// document of its numbering period may be (number editing allows any after a
// warning; without it the user is offered the correction instead); a
// document of a cash report only in a register with automatic daily reports.
// Then one transaction removes the row, re-marks the paid amount of the
// document it settled, rewrites the report it belonged to from its other
// documents (or removes it with the last of them), carries the running
// balance through every later document of the register and re-chains the
// balances of every later report, automatic or made by hand (their sums
// stay), so both chains hold.
#include "core/rowguard.h"
#include "platform/question.h"

#include <QDateTime>
#include <QString>

namespace lumo {

class Database;

struct UsunOtoczenie {
    QString userKey;          // Indoso of a rewritten report row
    bool bankProgram = false; // the bank program "YC" is registered
    QDateTime now = QDateTime::currentDateTime();
};

enum class UsunStatus {
    Usunieto, // deleted and committed
    Odmowa,   // refused (message to show) or not confirmed
    Popraw,   // not the last document: the user asked for its correction
    Pytanie,  // the question to ask (title "Komunikat"); then call again with its answer
};

struct UsunWynik {
    UsunStatus status = UsunStatus::Odmowa;
    bool autoRaport = false; // the register keeps automatic daily reports
    QString raport;          // the report the document belonged to
    QString message;         // the refusal to show; empty: nothing to show
    MsgIcon icon = MsgIcon::None;
    Question question;
};

// Deletes the document `numer` of register `registerKey`: the row `odczyt`
// selects by its rowid when it does (two documents may share a number;
// without one, the first row of the number). `odczyt` is the document as the
// list showed it when the user chose "Usuń" (its rowid and the columns shown,
// or ObrazDokumentuKasowego): a document another station changed or deleted
// since, or deleted and wrote again under the same number, is refused with
// RowChangedText (status Odmowa, nothing written), before any question and
// again under the write lock. With RowImage::Unchecked() (a caller without
// the list's read), a
// document that is no longer there, and any database failure, throw
// lumo::Error with nothing written: the caller reports it under its caption
// and ":UsunClick".
UsunWynik UsunDokumentKasowy(Database &db, qint64 registerKey, const QString &numer, const UsunOtoczenie &env,
                             const Answers &answers, const RowImage &odczyt);

// The texts of the delete.
namespace UsunTexts {
QString closedMonth();
QString numberEditing();
QString onlyLast(const QString &lastNumber);
QString inReport(const QString &report);
QString confirm(const QString &kind, const QString &number);
QString gone(const QString &number);
} // namespace UsunTexts

} // namespace lumo
