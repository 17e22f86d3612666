#pragma once
// Contractors and their representatives without a window: reading a
// contractor into the card's values, saving them with the group demand and
// the duplicate questions, the representatives' save and delete, the
// payment-term number of a text, and the checks that keep mail and web
// addresses from doing anything but mail and web.
//
// Nothing here asks the user or shows a message: a question comes back as
// the outcome (the card asks it through the desktop door and calls again
// with the answers), a refusal as its text, and the mail and web buttons get
// the address to hand to the door or the refusal to show.
#include "core/rowguard.h"
#include "platform/question.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace lumo {

class Database;

// What the card shows, as its controls hold it.
struct KontrahentKarta {
    QString indkon; // the key box: the key, "" for a new one, "0" when hidden
    QString symbol;
    bool aktywny = true;
    QVariant indgko; // Null: no group chosen
    QVariant poziom; // 0..3 or Null
    QVariant indfpl; // Null: none
    QString symIde;  // "NIP", "REGON", "PESEL"; "(brak)" or "" store Null
    QString numIde, nazwa, skrot, kod, miejscowosc, ulica, nrdomu;
    QString bank, rachLk, rachBank, rachunek;
    QString terDni;  // "14", "14 dni"
    QString terPlat; // "[data]"
    QString numZew, telefon, faks, www, email, uwagi;
    // The stored row as read when the card was filled (or last saved): a
    // correction is refused when another station changed or deleted it since.
    RowImage odczyt;
};

// The contractor key in a key box text; 0 when empty, "0" or not a number.
qint64 KluczKontrahenta(const QString &indkon);

// The number of days a payment-term text begins with ("14 dni" -> 14, "2.5"
// -> 2.5, "" or "dni" -> 0). A point or a comma separates decimals.
double TerDniWartosc(const QString &text);

// The contractor with that key into k (the key box included, and the row as
// read into k.odczyt); false when there is no such row (k is then left as it
// was). Throws Error.
bool KontrahentCzytaj(Database &db, qint64 indkon, KontrahentKarta &k);

struct KontrahentZapisWynik {
    bool zapisano = false;
    bool brakGrupy = false;   // refused: no group
    bool otworzGrupy = false; // ... and the user wants the group dictionary
    QString opcja;            // "Nowy" when a row was inserted, else the given one
    QString message;          // refused by the table's check: its text to show (information)
    Question question;        // asked before anything is written; then save again
};

// Saves the card's values: a key box without a positive key inserts
// (whatever opcja says), otherwise the row with that key is corrected. No
// group: the group question (default Yes; its answer comes back in
// otworzGrupy), nothing written. A new contractor whose identification
// number or name is already stored: a question each (default No), No saves
// nothing. Each question comes back as the outcome until `answers` holds its
// answer. A field the table refuses: the check's message, nothing written.
// The row is written in one transaction; the new key goes into k.indkon. For
// a new contractor whose checks began, k.indkon is "0" after a refusal. A
// correction whose row another station changed or deleted since k.odczyt
// was read throws ErrNo::WriteConflict (its text for the user) with nothing
// written; a saved row's new image goes into k.odczyt. A database failure
// (a lock) throws Error with nothing written.
KontrahentZapisWynik KontrahentZapisz(Database &db, KontrahentKarta &k, const QString &opcja, const QString &user,
                                      const QDateTime &now, const Answers &answers);

struct Przedstawiciel {
    QVariant indpko; // invalid: a new one
    QString imie, nazwisko, stanowisko, telefon, email;
    RowImage odczyt; // the stored row as read (a correction or delete checks it)
};

// The representative with that key (the row as read into p.odczyt); false
// when gone. Throws Error.
bool PrzedstawicielCzytaj(Database &db, qint64 indpko, Przedstawiciel &p);

struct PrzedstawicielZapisWynik {
    bool zapisano = false;
    QString message; // a refusal to show (information); empty: none
};

// Saves a representative of a saved contractor (indkon > 0; 0 is refused
// with its text and nothing is written). Both names empty: nothing to save
// (not saved, no text). A refusal by the table's check shows its message.
// The key of a new one goes into p.indpko, the saved row into p.odczyt. A
// correction of a row changed or deleted elsewhere since p.odczyt throws
// ErrNo::WriteConflict with nothing written. Throws Error on a database
// failure.
PrzedstawicielZapisWynik PrzedstawicielZapisz(Database &db, qint64 indkon, Przedstawiciel &p, const QString &user,
                                              const QDateTime &now);
// Deletes the representative read as `odczyt` (ReadRowImage of swpko by
// Indpko); changed or gone since: ErrNo::WriteConflict, nothing deleted.
void PrzedstawicielUsun(Database &db, const RowImage &odczyt);
// The contractor's stored row now, for the delete's question: read it when
// the question is asked, show its name, and hand it to KontrahentUsun.
RowImage KontrahentObraz(Database &db, qint64 indkon);
// Deletes the contractor read as `odczyt`; changed or deleted since (or
// missing when read): ErrNo::WriteConflict with its text, nothing deleted.
void KontrahentUsun(Database &db, const RowImage &odczyt);

// The text a representative is listed by: surname, a blank, first name.
QString PrzedstawicielTekst(const Przedstawiciel &p);

// The address a web page may be opened at: http and https only ("www.x.pl"
// gets "http://"); empty for anything else (file:, javascript:, a program).
QString AdresWwwDoOtwarcia(const QString &text);
// True for a mail address that may be handed to the mail program: one plain
// address (IsPlainMailAddress), never a mailto: link with attachments or
// recipients of its own, an option or a list.
bool AdresMailPoprawny(const QString &text);

// What the mail or the web button does with the typed text: the address to
// hand to the desktop door, or the refusal to show (exclamation); both empty
// for an empty text, when nothing happens.
struct AdresWynik {
    QString adres;
    QString message;
};
AdresWynik MailDoWyslania(const QString &text);
AdresWynik StronaDoOtwarcia(const QString &text);

namespace KontrahentTexts {
QString brakGrupy();
QString duplikatNumeru(const QString &numer);
QString duplikatNazwy(const QString &nazwa);
QString przedstawicielBezKontrahenta();
QString zlyAdresWww();
QString zlyAdresMail();
} // namespace KontrahentTexts

} // namespace lumo
