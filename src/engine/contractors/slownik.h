#pragma once
// The small shared dictionaries: contractor groups, cash operations,
// accounting markers, payment terms, payment forms and accounting periods.
// Each dictionary is described once as data (table, key, list query, fields);
// reading, saving and deleting an entry are plain procedures over a database,
// and the dictionary windows (contractors/SlownikOkno.h) call them.
#include "core/rowguard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace lumo {

class Database;

// How an entry's key is made.
enum class SlownikKlucz {
    Auto,   // a number the database assigns (groups, operations, payment forms)
    Liczba, // a number the user types (payment terms in days)
    Symbol, // the window's program code and a typed symbol (accounting markers)
    Okres,  // month and year typed (accounting periods)
};

struct SlownikPole {
    enum Rodzaj {
        Tekst,  // text box
        Numer,  // the automatic number, shown in a locked text box
        Combo,  // KvlCombo
        Check,  // check box, stored 1 or 0
        Liczba, // KvlNumber
    };
    QString kontrolka; // design name: "txtNazwa"
    QString etykieta;  // label shown
    QString kolumna;   // column of the table
    Rodzaj rodzaj = Tekst;
    int dlugosc = 0;        // the most characters typed (0: no limit)
    bool klucz = false;     // disabled whenever an entry is shown
    bool dlaNowego = false; // enabled for a new entry
    bool gdyPusto = false;  // disabled when nothing is shown
    QString obok;           // note beside the field ("(Nadawany automatycznie)")
    // Combos: the row source, the dictionary they re-read for and the text
    // of the empty value.
    QString zrodlo;
    QString slownik;
    QString pustyTekst;
};

struct SlownikOpis {
    QString okno;   // "sloSWGKO"
    QString tytul;  // the window's caption
    QString tabela; // "swgko"
    QString nazwa;  // "SWGKO": the name the broadcast carries
    SlownikKlucz klucz = SlownikKlucz::Auto;
    QStringList kolumnyKlucza; // the key columns in the table
    QString listaSql;          // key, shown text
    QVector<SlownikPole> pola;
    QString fokusNowy; // the field that gets the focus after "Nowy"

    const SlownikPole *pole(const QString &kontrolka) const;
};

// The list query of the markers of one program code (the code is quoted for
// the list's SQL text).
QString WyroznikiListaSql(const QString &program);

// The six dictionaries in menu order.
const QVector<SlownikOpis> &SlownikOpisy();
// The description of a window ("sloSWOPK"); nullptr for an unknown name.
const SlownikOpis *SlownikOpisOkna(const QString &okno);

// The values of one entry by column (key columns included).
using SlownikWartosci = QHash<QString, QVariant>;

// The key columns' values of the entry a list key stands for: the number for
// groups, operations, terms and forms; program code and symbol for markers;
// month and year for a period text "3.2004". Empty when the key is empty.
QVariantList SlownikKluczListy(const SlownikOpis &d, const QVariant &listKey, const QString &program = QString());
// The list key of an entry given by its values ("3.2004" for a period).
QVariant SlownikKluczWpisu(const SlownikOpis &d, const SlownikWartosci &v);

// The stored entry with that key, or nothing. Throws Error.
std::optional<SlownikWartosci> SlownikCzytaj(Database &db, const SlownikOpis &d, const QVariantList &key);
// The entry's stored row (every column) as read now: the window reads it
// before the values it shows and hands it to the save and the delete, which
// refuse when another station changed or deleted the entry since.
RowImage SlownikObraz(Database &db, const SlownikOpis &d, const QVariantList &key);
// What the refusal calls the entry.
QString SlownikTaPozycja();

// The result of a save or delete that the user's input decided: refused with
// a message for the user, or done (listKey: the list key of the saved entry).
struct SlownikWynik {
    bool ok = false;
    QString komunikat;
    QVariant kluczListy;
    RowImage odczyt; // a saved entry's row as written (for the next save)
};

// Saves an entry: a new row with its key columns (the automatic number left
// to the database), or the data columns of the row with the entry's key. Bad
// input (a missing required value, too long a text, a term that is not a whole
// number) is refused with a message and changes nothing. A correction whose
// row is not as `odczyt` holds it (changed or deleted by another station)
// throws ErrNo::WriteConflict; a duplicate key or an engine failure throws
// Error (duplicate: 3022); nothing is written then.
SlownikWynik SlownikZapisz(Database &db, const SlownikOpis &d, bool nowy, const SlownikWartosci &v,
                           const RowImage &odczyt);

// Where an entry is still used: what uses it and how many rows.
struct SlownikUzycie {
    QString co; // "dokumenty kasowe"
    qint64 ile = 0;
};
QList<SlownikUzycie> SlownikUzyte(Database &db, const SlownikOpis &d, const QVariantList &key);
// The message refusing the delete of an entry still used.
QString SlownikUzyteKomunikat(const QList<SlownikUzycie> &uzycie);

// Deletes the entry with that key, unless cash documents, cash reports,
// operations, registers or contractors still use it (refused with a message
// naming how many rows use it). A row already gone, or not as `odczyt`
// holds it, throws ErrNo::WriteConflict and nothing is deleted.
SlownikWynik SlownikUsun(Database &db, const SlownikOpis &d, const QVariantList &key, const RowImage &odczyt);

// ---- accounting periods -------------------------------------------------
// The Polish name of a month 1..12 ("Styczeń"); empty outside.
QString NazwaMiesiaca(int month);
struct OkresPropozycja {
    int miesiac = 0;
    int rok = 0;
    QString nazwa;
};
// The period after the latest one (12.2004 gives 1.2005 "Styczeń"); nothing
// when the table is empty or the latest month is not above 0.
std::optional<OkresPropozycja> NastepnyOkresPropozycja(Database &db);

} // namespace lumo
