#pragma once
// Cash registers themselves: creating, changing and deleting a register row of
// swrka, the opening balance kept in the register's first cash document, the
// contractor group a register's picker starts on, and the example numbers a
// template gives. Plain procedures over a Database; the windows that drive
// them are kreRejKasa (the wizard) and dlgParRejKasa (the parameters).
//
// Refusals are told to the user through the desktop door and change nothing;
// every write runs in one lumo::Transaction.
#include "core/currency.h"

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

// Checks a template before it is stored; a template without "Numer" is
// refused with a message (false).
bool RejestrSzablonSprawdz(const QString &templ);

// Adds the register of the wizard: nazwa, rodzaj, waluta, StartDok,
// StartOper, StartDotLinie, NumAuto, NumMiesieczna and NumSzablon; the other
// fields keep the table's defaults. A name already taken, a template without
// "Numer" or a missing required field is refused with a message and gives 0;
// a failed write throws lumo::Error. Returns the new key.
qint64 RejestrUtworz(Database &db, const RejestrDane &d);

// What the parameters dialog read of a register to be able to change its
// opening balance: the first document (document order) and its balance.
struct RejestrSaldoPocz {
    QString pierwszyNumer; // empty: the register has no document, or
    Currency saldo;        // its first one has no opening balance
};
RejestrSaldoPocz RejestrSaldoPoczOdczyt(Database &db, qint64 registerKey);

// Stores the parameters of an existing register (every field of RejestrDane),
// its contractor group ("0" for none) and, when `saldo` differs from the
// loaded opening balance, the new opening balance of the first document with
// every later balance carried through (PrzeliczDokKasy), all in one
// transaction. A template without "Numer", a missing required field or a
// register that no longer exists is refused with a message and changes
// nothing (false). An opening balance asked for a register without a first
// document gets a message and the rest is stored. Failures throw lumo::Error.
bool RejestrParametryZapisz(Database &db, qint64 registerKey, const RejestrDane &d, qint64 group,
                            const std::optional<Currency> &saldo, const RejestrSaldoPocz &loaded);

// Deletes a register with every cash document and cash report of it and its
// own dbpar values, and re-marks the paid amount of every sibling document
// those cash documents settled, in one transaction. `bankProgram`: the bank
// program is registered (its items count as payments). A failure throws
// lumo::Error and leaves every row as it was.
void RejestrUsun(Database &db, qint64 registerKey, bool bankProgram, const QDate &today = QDate::currentDate());

} // namespace lumo
