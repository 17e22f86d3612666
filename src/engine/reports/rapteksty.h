#pragma once
// The look-ups behind the program's texts on a printout: who issued a
// document, the currency of a register, where a document stands in its cash
// report, and the totals of the summary of cash reports. Every value reaches
// the database as a bound parameter; a look-up that finds nothing gives the
// empty text (the printout then shows an empty line).
#include <QDate>
#include <QString>
#include <QVariant>

#include "core/currency.h"

namespace lumo {

class Database;

// First name, a blank and the surname of the user with that key; empty when
// there is no such user.
QString OsobaNazwisko(Database &db, const QVariant &userKey);
// The currency code of the register; empty when there is no such register.
QString RejestrWaluta(Database &db, const QVariant &registerKey);

// The register a printout names: its name, currency and whether it makes its
// cash reports itself. found is false for an unknown key.
struct RejestrOpis {
    bool found = false;
    QString nazwa;
    QString waluta;
    bool autoRaport = false;
};
RejestrOpis RejestrCzytaj(Database &db, const QVariant &registerKey);

// "Nr raportu:  RK/5 poz.3": the report of the register's document with
// that number and the document's place in it (documents ordered by year,
// month and numeric number). The bare report number when the document is
// not found among them; empty when the document is in no report.
QString RaportNumerPoz(Database &db, const QVariant &registerKey, const QString &numer);

// The summary of the register's cash reports between two dates (an invalid
// date: no bound on that side): the first report's opening balance, the
// receipts and payments summed, the closing balance computed from them, and
// the period (a bound not given is the first or last report's date).
struct ZestawienieSumy {
    int raporty = 0; // reports counted
    Currency stanPocz, wplaty, wyplaty, stanKonc;
    QDate od, do_;
};
ZestawienieSumy ZestawienieRaportow(Database &db, const QVariant &registerKey, const QDate &od, const QDate &do_);

} // namespace lumo
