#pragma once
// The import of contractors from a delimited text file in Windows-1250,
// without a window: the simulation reads the file line by line and keeps
// only the first rows for the preview, with the count of all; the import
// reads the file again line by line and stores each row as it goes, in one
// transaction. Neither holds more of the file than a read buffer and the
// preview. A line the program cannot read (bytes that are no Windows-1250
// text, or more than a megabyte) is rejected and named; a file that is UTF-8 rather than Windows-1250
// is refused whole; a file whose bytes changed after the simulation is
// refused at the import with nothing stored.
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

// How many accepted lines the simulation keeps for its preview.
constexpr int ImportPodgladMax = 1000;
// How many line numbers a list of rejected or unreadable lines names.
constexpr int ImportNazwaneMax = 10;

struct ImportOdczyt {
    QVector<ImportWiersz> wiersze; // the first accepted lines (the preview)
    int liczba = 0;                // accepted lines in all
    QList<int> nieczytelne;        // the first lines that could not be read
    int liczbaNieczytelnych = 0;   // lines that could not be read, in all
    int pominiete = 0;             // lines without the separator (not records)
    int istniejace = 0;            // lines left out as their external number is stored
    bool przerwano = false;
    QString blad; // the file refused whole (nothing read)

    // What the import reads again: the file (or the bytes given), read with
    // this separator and option, and the digest and size of all it read.
    QString plik;
    QByteArray bajty;
    QString separator;
    bool roznice = false;
    QByteArray skrot;
    qint64 rozmiar = 0;
};

// Reads the file at path. roznice: lines whose external number (column Q)
// a stored contractor already has are left out. krok is called after each
// accepted line with their count and the bytes read so far; returning false
// stops the reading. podglad: how many accepted lines are kept.
ImportOdczyt ImportSymulacjaPliku(Database &db, const QString &path, const QString &separator, bool roznice,
                                  const std::function<bool(int, qint64)> &krok = {}, int podglad = ImportPodgladMax);
// The same over bytes in memory (kept for the import).
ImportOdczyt ImportSymulacja(Database &db, const QByteArray &bytes, const QString &separator, bool roznice,
                             const std::function<bool(int)> &krok = {}, int podglad = ImportPodgladMax);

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
    QList<int> odrzucone;            // the first line numbers, in file order (unreadable ones included)
    int liczbaOdrzuconych = 0;       // rejected lines in all
    bool zmienionyPlik = false;      // the file is not what the simulation read: nothing stored
    QString opisOdrzuconych() const; // "3, 7, 12" (the first ten, then "...")
};

// "3, 7, 12" of the first line numbers of count lines, then "..." when
// there are more.
QString ImportOpisWierszy(const QList<int> &linie, int count);

// Reads the simulation's file again and stores its rows in one transaction:
// a row the table refuses (no name) is rejected and counted. When the bytes
// read are not those the simulation read, nothing is stored and
// zmienionyPlik is set. A database failure, or a simulation stopped or
// refused, throws Error and nothing at all is stored (nor deleted); rekord,
// when given, then holds the row of the simulation (from 1) being stored, 0
// before the first.
ImportWynik ImportKontrahenci(Database &db, const ImportOdczyt &odczyt, const ImportParametry &p,
                              int *rekord = nullptr);

// The message that reports an import.
QString ImportRaport(const ImportWynik &w);

} // namespace lumo
