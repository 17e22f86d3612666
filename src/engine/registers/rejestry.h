#pragma once
// Cash registers themselves: creating, changing and deleting a register row of
// swrka, the opening balance kept in the register's first cash document, the
// contractor group a register's picker starts on, and the example numbers a
// template gives. Plain procedures over a Database; the windows that drive
// them are kreRejKasa (the wizard) and dlgParRejKasa (the parameters).
//
// Refusals come back as their text for the window to show and change
// nothing; every write runs in one lumo::Transaction, and nothing is shown
// while it holds the write lock.
#include "core/currency.h"
#include "core/rowguard.h"
#include "platform/message.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace lumo {

class Database;

// The definition of a register as the windows edit it (the row of swrka).
struct RejestrDane {
    QString nazwa;
    QVariant rodzaj; // "S" or "R"; Null when not chosen
    QVariant waluta; // three letters; Null when not chosen
    bool AutoRaport = false;
    bool BlokPopraw = false;
    bool NumAuto = true;
    bool NumEdycja = false;
    bool NumMiesieczna = false;
    QString NumSzablon = QStringLiteral("Numer/Miesiąc/Rok[2]");
    QVariant StartDok;   // "KP", "KW" or Null
    QVariant StartOper;  // swopk key or Null
    QVariant StartForma; // swfpl key or Null
    int StartDotLinie = 10;
};

// The fixed lists of the register windows, as "LIST value;text|...".
QString RejestrRodzajLista();
QString RejestrWalutaLista();
QString RejestrStartDokLista();

// The dbpar key of the contractor group a register's picker starts on.
QString RejestrGrupaKlucz(qint64 registerKey);

// The template the wizard composes from its three components and the text:
// the components joined, then "/" and the text when there is one.
QString RejestrSzablonPrzykladu(const QString &component1, const QString &component2, const QString &component3,
                                const QString &text);

// The four example numbers of a template: 1 and 2 on `today`, then on the day
// 28 days later 1 and 2 (monthly numbering) or 3 and 4 (yearly), joined by "; ".
QString PrzykladNumeracji(const QString &templ, bool monthly, const QDate &today);

// True when a register of that name exists, in any letter case (Polish
// letters included). The key of the register to leave out may be given.
bool RejestrNazwaIstnieje(Database &db, const QString &name, qint64 exceptKey = 0);

// The refusal of a template before it is stored: a template without
// "Numer" gets its text; empty when the template may be stored.
QString RejestrSzablonOdmowa(const QString &templ);

// What a create or a save of a register did.
struct RejestrWynik {
    bool zapisano = false; // stored and committed
    qint64 klucz = 0;      // the register created or saved
    QString message;       // to show after the work: the refusal, or what a save left out
    MsgIcon icon = MsgIcon::Information;
    // The save rewrote the balances of the register's documents (a new
    // opening balance): the window tells the open lists.
    bool saldaDokumentow = false;
};

// Adds the register of the wizard: nazwa, rodzaj, waluta, StartDok,
// StartOper, StartDotLinie, NumAuto, NumMiesieczna and NumSzablon; the other
// fields keep the table's defaults. A name already taken (looked for again
// under the write lock) or a template without "Numer" is refused with its
// text; a missing required field shows the table's check. A failed write
// throws lumo::Error. The new key comes back in klucz.
RejestrWynik RejestrUtworz(Database &db, const RejestrDane &d);

// What the parameters dialog read of a register to be able to change its
// opening balance: the first document (document order) and its balance.
struct RejestrSaldoPocz {
    QString pierwszyNumer;     // empty: the register has no document, or
    Currency saldo;            // its first one has no opening balance
    qint64 pierwszyWiersz = 0; // that document's rowid (its identity)
};
RejestrSaldoPocz RejestrSaldoPoczOdczyt(Database &db, qint64 registerKey);

// What the parameters dialog read of a register besides its opening balance:
// the swrka row and the row of its contractor group parameter (made, empty,
// when missing, as the parameter store does, before it is read).
struct RejestrParametryOdczyt {
    RowImage rejestr;
    RowImage grupa;
    // Compares nothing (RowImage::Unchecked): a caller without a window's read.
    static RejestrParametryOdczyt Unchecked() { return {RowImage::Unchecked(), RowImage::Unchecked()}; }
};
RejestrParametryOdczyt RejestrParametryObraz(Database &db, qint64 registerKey);
// What the refusal calls them.
QString ParametryRejestruTekst();

// Stores the parameters of an existing register (every field of RejestrDane),
// its contractor group ("0" for none) and, when `saldo` differs from the
// loaded opening balance, the new opening balance of the first document with
// every later balance carried through (PrzeliczDokKasy), all in one
// transaction. A template without "Numer" or a register that no longer
// exists is refused with its text and changes nothing; a missing required
// field shows the table's check, and so does a text longer than its field
// (the name more than 20 characters) unless the register's row already
// holds it as it is (written so elsewhere): kept as stored. An opening balance asked for a register
// without a first document is left out: the rest is stored and the result
// carries the text telling why. The register's row, its group parameter or
// (when a new opening balance is asked) the first document's opening balance
// no longer as read (`odczyt`, `loaded`: changed or deleted by another
// station) is refused with RowChangedText (exclamation; a register deleted:
// rejestrUsuniety) and changes nothing.
// Failures throw lumo::Error.
RejestrWynik RejestrParametryZapisz(Database &db, qint64 registerKey, const RejestrDane &d, qint64 group,
                                    const std::optional<Currency> &saldo, const RejestrSaldoPocz &loaded,
                                    const RejestrParametryOdczyt &odczyt);

// The texts of the register procedures.
namespace RejestrTexts {
QString szablonBezNumeru();
QString nazwaIstnieje(const QString &nazwa);
QString rejestrUsuniety();
QString saldoBezDokumentu();
} // namespace RejestrTexts

// Deletes a register with every cash document and cash report of it and its
// own dbpar values, and re-marks the paid amount of every sibling document
// those cash documents settled, in one transaction. `bankProgram`: the bank
// program is registered (its items count as payments). A failure throws
// lumo::Error and leaves every row as it was.
void RejestrUsun(Database &db, qint64 registerKey, bool bankProgram, const QDate &today = QDate::currentDate());
// The same for the register as the wizard showed it before asking: its swrka
// row (ReadRowImage by indrka) and the number of its cash documents. Changed,
// deleted, or documents added or removed by another station since: throws
// ErrNo::WriteConflict and deletes nothing.
void RejestrUsun(Database &db, qint64 registerKey, bool bankProgram, const RowImage &odczyt, qint64 liczbaDokumentow,
                 const QDate &today = QDate::currentDate());

} // namespace lumo
