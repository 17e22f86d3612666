#pragma once
// Saving a cash document (KP or KW) without any window: the editor hands over
// the values of its fields, the save checks them against the register's rules
// and then, in one transaction, writes the kadok row (a correction replaces
// the stored row), carries the running balance on, re-marks the paid amount
// of the settled documents (the old link and the new one) and, for a register
// with automatic daily reports, places the document in the report of its day.
//
// Refusals come back as a result with the message to show; the editor shows
// it and keeps the user's input. The save never asks: a question (no
// operation chosen, the two questions of a correction) comes back as the
// outcome, found with no lock held (the transaction is rolled back first); the
// editor asks it and saves again with the answers.
#include "core/apperror.h"
#include "core/currency.h"
#include "core/rowguard.h"
#include "platform/question.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace lumo {

class Database;
class Recordset;

// The values of the editor, as its fields hold them.
struct DokumentKasowy {
    qint64 indrka = 0; // the register
    QString Inddok;    // "KP" or "KW"
    QString Numer;     // the number box's text
    QDate data;        // invalid: the date box is empty
    QVariant Indopk;   // Null: no operation chosen
    QString Dotyczy;
    qint64 Indkon = 0; // 0: the contractor was typed, not picked
    QString Nazkon;
    std::optional<Currency> SaldoPocz; // empty box: saved as 0
    std::optional<Currency> Kwota;
    std::optional<Currency> SaldoKonc;
    QVariant Indfpl;
    QVariant Indwks;
    QString ZRodzaj; // settlement link; empty: none
    QVariant ZRejestr;
    QString ZNumer;
    QString Uwagi;

    // The editor's mode and state.
    bool poprawa = false;         // the caption says "[Poprawa]"
    QString PoprawNumer;          // the number the corrected document was loaded with
    QString PoprawNumrap;         // its report number
    bool numerEdytowalny = false; // the number box could be edited
    bool zmieniony = true;        // some data control reports a change

    // What the editor read, checked under the save's write lock: the stored
    // document a correction loaded (ObrazDokumentuKasowego), its opening
    // balance (compared only while it is the register's first document,
    // where the opening balance is the user's input and not carried), and
    // the settled document as it was when chosen in "Rozlicz dokument" or
    // when a correction loaded its stored link (ObrazRozliczanego;
    // Unchecked: the link was not chosen in this editor, and the settled
    // document is checked by its open amount alone; for the link the
    // corrected document holds already, only a delete refuses: another
    // payment of that document is not a change of this one). A correction's
    // images never read refuse the save (CheckRowImage).
    RowImage odczyt;
    RowImage odczytOtwarcie;
    RowImage rozliczanyOdczyt = RowImage::Unchecked();
};

// The stored columns of a cash document a correction and a delete compare:
// what the user edits and what defines the document (number, date, period,
// kind, operation, title, contractor, amounts, report, payment form, cost
// centre, settlement, remarks, who saved it and when). The running balance
// (SaldoPocz, SaldoKonc) is left out: every save and delete of an earlier
// document carries it on, so it is not another station's edit of this one;
// the closed mark is left out as well, since the closed month has its own
// refusal.
QStringList KolumnyDokumentuKasowego();
// The document as the editor loaded it: the current row of rs (a SELECT *
// of kadok, with "rowid AS rowid" first: the image then selects that row by
// its rowid, and a correction acts on it alone, whatever else shares its
// number), exactly as read, without reading again.
RowImage ObrazDokumentuKasowego(const Recordset &rs);
// Its opening balance, from the same row.
RowImage ObrazOtwarciaDokumentu(const Recordset &rs);
// The document of the register with this number as it is stored now (a
// delete chosen from a list reads it when the user chooses "Usuń").
RowImage ObrazDokumentuKasowego(Database &db, qint64 registerKey, const QString &numer);
// The settled document of kind "SPR", "ZAK" or "RUM" as stored now: what the
// editor fills in from it (value, paid amount, contractor, number, date).
// Not set for another kind. Throws lumo::Error.
RowImage ObrazRozliczanego(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer);

// The register's rules, read from its row at the time of the save.
struct RejestrZasady {
    bool AutoRaport = false;
    bool BlokPopraw = false;
    bool NumEdycja = false;
    bool NumAuto = false;
};
// Throws lumo::Error when the register does not exist.
RejestrZasady RejestrZasadyOdczyt(Database &db, qint64 registerKey);

// What the save needs of the program around it.
struct ZapisOtoczenie {
    QString userKey;          // Indoso of the saved row
    bool bankProgram = false; // the bank program "YC" is registered
    QDateTime now = QDateTime::currentDateTime();
};

enum class ZapisStatus {
    Zapisano, // stored and committed
    BezZmian, // nothing changed: nothing written, the editor may close
    Odmowa,   // refused (message to show) or cancelled by the user (no message)
    Pytanie,  // the question to ask; then save again with its answer
};

// Where the editor puts the focus after a refusal: the settlement link's
// register or document (ZRejestr, ZNumer) when a kind is chosen without them,
// the operation when the dictionary has operations of the kind but none is chosen.
enum class ZapisPole { Brak, Numer, Data, Kwota, Operacja, ZRejestr, ZNumer };

struct ZapisWynik {
    ZapisStatus status = ZapisStatus::Odmowa;
    QString message; // the refusal to show; empty: nothing to show
    MsgIcon icon = MsgIcon::Information;
    ZapisPole focus = ZapisPole::Brak;
    // After a save:
    QString numer;      // the number stored (taken afresh under automatic numbering)
    QString opcja;      // "Nowy" or "Popraw": how the lists move to the row
    Currency saldoPocz; // the stored balances after the walk
    Currency saldoKonc;
    QString raport; // the daily report the document went to (AutoRaport)
    // What the save wrote, for the lists that follow it: the saved row, the
    // row a correction replaced (0: none; a correction writes the document
    // anew), whether nothing but that row and the balances of the documents
    // after it in document order was written (no settlement, no daily
    // report), and whether those balances were carried on from the
    // register's first document (all of them may have changed).
    qint64 rowid = 0;
    qint64 zastapionyRowid = 0;
    bool tylkoDokumentISalda = false;
    bool saldaOdPierwszego = false;
    Question question;
    // Yes to "Chcesz zdefiniować teraz operacje kasowe?": the editor opens that dictionary.
    bool otworzOperacje = false;
    // Errors of the numbering met under the write lock (the save went on
    // with the numbering's failure result): the editor reports them once
    // the save is over, whatever its outcome.
    QList<DeferredError> errors;
    bool ok() const { return status == ZapisStatus::Zapisano || status == ZapisStatus::BezZmian; }
};

// The save. Runs the checks in order (nothing changed, report lock, number,
// date, period, the settlement link whole or as the corrected document
// stored it, amount, closed month, operation (chosen when the dictionary has
// operations of the kind, else the question to define them), unreported
// documents), then
// one transaction: the stored document by register and number, the
// correction road (closed month, correction lock, under automatic reports a
// new date that would move the document out of its report, the two questions, removal
// of the stored row and re-marking of the document it settled) or the
// new-document road (a fresh number under automatic numbering, the date not
// before the register's last document), the write, the balance walk from the
// document before the saved one, the payment marking of the new link and the
// daily report; commit. A number another document of the register holds is
// refused. The numbering's own errors go into the outcome, not to the error
// window, while the lock is held. A busy database is waited for and the save
// tried again a few times. Any other failure throws lumo::Error after the rollback: the caller
// reports it under its caption and ":ZapiszDokument".
ZapisWynik ZapiszDokumentKasowy(Database &db, const DokumentKasowy &doc, const ZapisOtoczenie &env,
                                const Answers &answers = Answers());

// The texts of the save.
namespace ZapisTexts {
QString reportLock(const QString &report);
QString noNumber();
QString badNumber(const QString &number);
QString noDate();
QString noAmount();
QString closedMonth();
QString noOperation();
// No operation chosen while the dictionary has operations of the document's kind.
QString chooseOperation();
QString unreported();
QString duplicateNumber(const QString &number);
QString correctionClosed(const QString &number);
QString notLast(const QString &number);
QString confirmChange(const QString &number);
// Said with the confirmation when a correction takes its document out of
// the link it was stored with: that document's paid amount goes back.
QString settledReleased(const QString &number, const QString &settled);
QString recalculate();
QString earlierDate(const QDate &lastDate);
QString otherReport();
QString numberEditingNote();
QString tooLarge();
QString settledPaid(const QString &number);
QString settledChanged(RowState state, const QString &number);
// The editor's word when the chosen document to settle is no longer offered.
QString settledDropped(const QString &number);
// A settlement kind without a register, or without a document.
QString settledNoRegister();
QString settledNoDocument();
// What took the chosen document out of the link in the editor.
enum class Odlaczenie { Rodzaj, Rejestr, RodzajDokumentu, KontrahentWybrany, KontrahentUsuniety, Brak };
// What the chosen document had filled in and the editor emptied when it left.
struct Wyczyszczone {
    bool kwota = true, kontrahent = true, tytul = true;
};
// The editor's word when the user's change took the chosen document out of
// the link: what it filled in and was emptied with it.
QString settledUnlinked(const QString &number, Odlaczenie why, Wyczyszczone cleared = Wyczyszczone());
// "?" in the number box: why the numbering gave no number (its own message
// when it has one) and what to do.
QString noNumberFromNumbering(const QString &numberingMessage);
} // namespace ZapisTexts

} // namespace lumo
