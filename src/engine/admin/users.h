#pragma once
// The users of the database and their rights in this program, without
// windows: the users dialog (dlgBazaUzyt) and the register access dialog
// (dlgBazaDostep) call these, and so do the tests.
//
// Every procedure works on the database it is given, passes symbols and
// values as bound parameters and throws lumo::Error on a database failure;
// a procedure that writes more than one row does it in one Transaction.
#include "core/rowguard.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace lumo {

class Database;

namespace UzytkownikTexts {
QString brakAdministratoraZapis(); // the last active administrator would be lost by a save
QString brakAdministratoraUsun();  // ... by a deletion
QString symbolZajety(const QString &symbol);
QString brakSymbolu();
QString dostepZaDlugi(int length);
QString nieznanyPoziom(const QString &level);
} // namespace UzytkownikTexts

// The rights levels in the order the level box offers them: key, shown text.
const QVector<QPair<QString, QString>> &PoziomyUprawnien();
bool PoziomUprawnienZnany(const QString &level);
// The level every administrator works with, and a new program user's level.
QString PoziomAdministratora();

// One row of dboso as the users dialog edits it (the password apart).
struct UzytkownikDane {
    QString symbol;
    QString nazwisko;
    QString imie;
    bool aktywny = true;
    bool admin = false;
    QString telefon;
    QString email;
    QVariant komorka; // swkom key or Null
    // The stored row as read (the columns the dialog shows, not the
    // password): a correction or delete is refused when another station
    // changed or deleted the user since.
    RowImage odczyt;
};

// What the refusals call the user.
QString TegoUzytkownika();
// The user's row as the dialog shows it, read now.
RowImage UzytkownikObraz(Database &db, const QString &symbol);

// True when dboso carries the department column (more than 8 fields).
bool UzytkownikKomorkaJest(Database &db);
// Reads the user (and his row into user.odczyt); false when there is no row
// of that symbol.
bool UzytkownikCzytaj(Database &db, const QString &symbol, UzytkownikDane &user);
bool UzytkownikMaHaslo(Database &db, const QString &symbol);
// True when some user other than symbol is both active and an administrator.
bool InnyAktywnyAdministrator(Database &db, const QString &symbol);

enum class UzytkownikZapisStatus {
    Zapisano,
    BrakAdministratora, // refused: nobody else would be an active administrator
    SymbolZajety,       // refused: a new user with a symbol already in use
    BrakSymbolu,        // refused: a new user without a symbol
    OdmowaSprawdzenia,  // refused by the table's check: its text in message
};
struct UzytkownikZapisWynik {
    UzytkownikZapisStatus status = UzytkownikZapisStatus::Zapisano;
    QString message; // the text to show for a refusal
    bool zapisano() const { return status == UzytkownikZapisStatus::Zapisano; }
};
// Stores a new user (isNew) or the changes of a stored one. An existing user
// who would not be an active administrator is refused when nobody else is one.
// A stored user whose row is no longer as user.odczyt holds it throws
// ErrNo::WriteConflict with nothing written; the saved row's image then goes
// into user.odczyt.
UzytkownikZapisWynik UzytkownikZapisz(Database &db, UzytkownikDane &user, bool isNew);

// Deletes the user with his rights rows and his per-user parameters ("UPR",
// "WYK" for the register table, "USERED") in one transaction, so that a later
// user of the same symbol inherits nothing. Returns the refusal text, empty
// when the user was deleted. A user changed or deleted since `odczyt` was read
// throws ErrNo::WriteConflict and nothing is deleted.
QString UzytkownikUsun(Database &db, const QString &symbol, const RowImage &odczyt);

// The program users of this program: active administrators and active users
// holding a dbupr row for the program. Rows: symbol, symbol + "(A)" for an
// administrator + tab + surname + blank + first name; ordered by name.
QString UzytkownicyProgramuSql();
// Active users who are not administrators (the candidates of "->").
QString UzytkownicyBazySql();
// Every user, "(A)" marking administrators.
QString UzytkownicyWszyscySql();

// Adds the user as a program user at "E+W"; an existing row keeps its level.
void UzytkownikProgramuDodaj(Database &db, const QString &symbol);
// Removes the user's row for this program; his parameters stay. A rights row
// no longer as `odczyt` holds it (UzytkownikProgramuObraz; RowImage::Unchecked()
// compares nothing, for a caller without a window's read) throws
// ErrNo::WriteConflict and nothing is removed.
void UzytkownikProgramuUsun(Database &db, const QString &symbol, const RowImage &odczyt);
// The level the user works with: "E+W" for an administrator or without a row.
QString UzytkownikProgramuPoziom(Database &db, const QString &symbol);
// The user's rights row of this program (dbupr), read now: the level box
// keeps it, and the level's save refuses when another station changed it.
RowImage UzytkownikProgramuObraz(Database &db, const QString &symbol);
// Stores the level of a program user; false (nothing stored) for an
// administrator, an unknown level or a user without a row. A rights row no
// longer as `odczyt` holds it (RowImage::Unchecked() compares nothing) throws
// ErrNo::WriteConflict.
bool UzytkownikProgramuPoziomZapisz(Database &db, const QString &symbol, const QString &level, const RowImage &odczyt);

// "USERED" + symbol: the user may edit only his own documents.
QString WlasneDokumentyKlucz(const QString &symbol);
bool WlasneDokumentyCzytaj(Database &db, const QString &symbol);
void WlasneDokumentyZapisz(Database &db, const QString &symbol, bool on);

// ---- access to registers --------------------------------------------------

// One register dictionary of a program: title, table and key field.
struct GrupaRejestrow {
    QString tytul;
    QString tabela;
    QString poleKlucza;
};
// The register dictionaries of a program code ("LU": the cash registers).
QVector<GrupaRejestrow> GrupyRejestrow(const QString &programCode);

QString RejestryPrawaKlucz(const QString &symbol, const QString &table);  // "UPR"…
QString RejestryUkryteKlucz(const QString &symbol, const QString &table); // "WYK"…

// One row of the access grid.
struct DostepDoRejestru {
    QString opis;  // group title + " / " + register name
    QString klucz; // the register's id as text
    QString wybor; // "e", "p", "x" or empty (the user's level decides)
    QString grupa; // the register table
};

// The choice of register id in the stored lists: "e" or "p" from the rights
// list (searched first), "x" from the hidden list, else empty.
QString DostepWybor(const QString &id, const QString &rightsList, const QString &hiddenList);
// Reads the rows of every group of the program for the user (a missing list
// key is added empty, as the parameter store does). The stored lists as read
// go into `odczyt` when given (one image per list).
QVector<DostepDoRejestru> DostepCzytaj(Database &db, const QString &programCode, const QString &symbol,
                                       QVector<RowImage> *odczyt = nullptr);
// The two lists of one group's rows: rights "3e,5p," and hidden "7,".
QPair<QString, QString> DostepListy(const QVector<DostepDoRejestru> &rows, const QString &group);
// Stores both lists of every group of the rows (and empty lists for the
// program's groups without rows), all in one transaction. A list longer than
// the parameter store keeps is refused: the text is returned and nothing is
// stored. Empty: stored. Lists changed by another station since `odczyt`
// was read throw ErrNo::WriteConflict and nothing is stored.
QString DostepZapisz(Database &db, const QString &programCode, const QString &symbol,
                     const QVector<DostepDoRejestru> &rows, const QVector<RowImage> &odczyt = {});

// The longest value the parameter store keeps.
constexpr int ParameterValueLength = 255;

} // namespace lumo
