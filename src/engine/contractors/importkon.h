#pragma once
// The import of contractors from a delimited text file in Windows-1250,
// without a window: reading the file into the rows that will be stored
// (the simulation), and storing them in one transaction. A line the program
// cannot read (bytes that are no Windows-1250 text) is rejected and named;
// a file that is UTF-8 rather than Windows-1250 is refused whole.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace lumo {

class Database;

// The seventeen columns A..Q: caption with its maximum length, and the
// swkon field each fills.
struct ImportKolumna {
    QString naglowek; // "C.Symbol [10]"
    int max = 0;
    QString pole;      // "Symbol"
    int szerokosc = 0; // grid width in twips
};
const QVector<ImportKolumna> &ImportKolumny();

// Windows-1250 text of the bytes; false when a byte is no character there
// (0x81, 0x83, 0x88, 0x90, 0x98) or a control other than the tab occurs.
bool DecodeWindows1250(const QByteArray &bytes, QString &text);

// One field as stored: a leading quote removed, cut to max, a trailing quote removed.
QString ImportPole(const QString &field, int max);

struct ImportWiersz {
    int linia = 0;    // line number in the file, from 1
    QStringList pola; // 17 cleaned fields
};

struct ImportOdczyt {
    QVector<ImportWiersz> wiersze; // the accepted lines
    QList<int> nieczytelne;        // lines that could not be read
    int pominiete = 0;             // lines without the separator (not records)
    int istniejace = 0;            // lines left out as their external number is stored
    bool przerwano = false;
    QString blad; // the file refused whole (nothing read)
};

// Reads the file's bytes. roznice: lines whose external number (column Q)
// a stored contractor already has are left out. krok is called after each
// accepted line with its count; returning false stops the reading.
ImportOdczyt ImportSymulacja(Database &db, const QByteArray &bytes, const QString &separator, bool roznice,
                             const std::function<bool(int)> &krok = {});

struct ImportParametry {
    QVariant indgko; // required
    QVariant indfpl; // Null: none
    QVariant symIde; // "NIP", "Regon", "PESEL" or Null
    bool usunPrzed = false;
    QString user;
    QDateTime now;
};

struct ImportWynik {
    int zaimportowane = 0;
    QList<int> odrzucone;            // line numbers, in file order (unreadable ones included)
    QString opisOdrzuconych() const; // "3, 7, 12" (the first ten, then "...")
};

// Stores the rows read by the simulation in one transaction: a row the
// table refuses (no name) is rejected and counted. A database failure
// throws Error and nothing at all is stored (nor deleted); rekord, when
// given, then holds the row of the simulation (from 1) being stored, 0
// before the first.
ImportWynik ImportKontrahenci(Database &db, const ImportOdczyt &odczyt, const ImportParametry &p,
                              int *rekord = nullptr);

// The message that reports an import.
QString ImportRaport(const ImportWynik &w);

} // namespace lumo
