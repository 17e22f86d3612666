#pragma once
// Closing and reopening months of the cash desk: the closed-month mark
// (wskzam) of every cash document and cash report of one month, in every
// register at once. Months are closed strictly from the oldest open one and
// reopened strictly from the newest closed one. Plain procedures over a
// Database, without windows; dlgZamMies is their window.
#include "engine/registers/closedmonth.h"

#include <QList>
#include <QString>

#include <functional>

namespace lumo {

class Database;

// One month as the closing dialog lists it: value "3.2024", text
// "3.2024 - Marzec [12]" (the period's name from dboko and the number of
// cash documents of all registers with that state; "[...]" while they are
// not counted yet).
struct OkresMiesiaca {
    int miesiac = 0;
    int rok = 0;
    QString wartosc;
    QString nazwa;
    qint64 liczba = -1; // -1: not counted yet
    QString tekst;
    bool operator==(const OkresMiesiaca &o) const { return miesiac == o.miesiac && rok == o.rok; }
};
QString TekstOkresu(const OkresMiesiaca &o);

// The months with open documents, oldest first, and with closed documents,
// newest first. A month is listed only when it has cash documents and a row
// in dboko; a month whose documents are partly closed is in both lists.
struct OkresyMiesiecy {
    QList<OkresMiesiaca> otwarte;
    QList<OkresMiesiaca> zamkniete;
};
// Both lists, of one state of the file. The months are found first, by a
// few looks into the index on the closed mark, year and month, and told to
// `miesiaceZnane` uncounted (a window shows them at once); their documents
// are then counted in short reads along that index, as long work (its
// progress told between them, core/longwork.h: OkresyLiczenieTekst), read
// again when another station changed them meanwhile, and after a second
// change in one read held to the end. Throws lumo::Error.
OkresyMiesiecy CzytajOkresy(Database &db, const std::function<void(const OkresyMiesiecy &)> &miesiaceZnane = {});
QList<OkresMiesiaca> OkresyOtwarte(Database &db);
QList<OkresMiesiaca> OkresyZamkniete(Database &db);
QString OkresyLiczenieTekst();

// Closes (reopens) the month: every cash document and cash report of it, in
// every register, in one transaction. The month must be the first of
// OkresyOtwarte (OkresyZamkniete) as it is now: any other month (also one the
// list showed before another station changed it) is refused with an error
// of kind ErrorKind::Changed, whose text is OkresyChronologicznie(), and
// nothing is written. Throws
// lumo::Error; on any failure nothing is changed. The documents are marked in
// slices, the progress told between them through the long work's hook
// (core/longwork.h: ZamykanieTekst, OtwieranieTekst).
void ZamknijMiesiac(Database &db, int miesiac, int rok);
void OtworzMiesiac(Database &db, int miesiac, int rok);
QString ZamykanieTekst();
QString OtwieranieTekst();
QString OkresyChronologicznie();

} // namespace lumo
