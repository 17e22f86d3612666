#pragma once
// The documents of the suite's other programs that a cash document settles:
// sales invoices ("SPR", fadok with its first item in fapoz), purchase
// documents ("ZAK", zadok) and contract bills ("RUM", umrch with the contract
// in umumo and the person in swbio). Every value reaches the queries bound;
// a paid amount that is Null counts as nothing paid.
#include "core/currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace lumo {

class Database;

// An SQL expression of a money column (ten-thousandths) rounded to
// hundredths, half to even, in whole numbers: no floating point.
QString RoundedMoneySql(const QString &column);

// One entry of a list of the settlement frame: the stored value and the text.
struct RozliczanyWpis {
    QVariant wartosc;
    QString tekst;
};

// The registers of the kind: sales registers other than pro-forma ones,
// purchase registers, contract registers; none for another kind.
QVector<RozliczanyWpis> RejestryRozrachunku(Database &db, const QString &rodzaj);

// The documents of the register that a cash document of kind inddok ("KP",
// "KW") may settle, in document order, shown as the number, the amount still
// to pay and the contractor's symbol in brackets (the person's surname for a
// contract bill). A new document lists only unpaid ones; a correction also
// the paid ones. indkon above 0 keeps sales and purchases of that contractor;
// zawsze, a correction's own settled document of the register, stays listed
// whoever its contractor is.
QVector<RozliczanyWpis> DokumentyDoRozliczenia(Database &db, const QString &rodzaj, qint64 rejestr,
                                               const QString &inddok, bool poprawa, qint64 indkon,
                                               const QString &zawsze = QString());

// What a chosen document fills in the cash document.
struct RozliczanyDokument {
    std::optional<Currency> doZaplaty; // the value less what is paid
    qint64 indkon = 0;
    QString nazwa;
    QString adres;
    QString tytul; // "FV Nr 1/2024 z dnia 05.03.2024 - Usługa", at most 255 characters
};
// False when the document is not there. Throws Error.
bool RozliczanyDokumentCzytaj(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer,
                              RozliczanyDokument &out);

// Whether the document still has something to pay (nothing paid, or less
// than its value rounded to the grosz): the test by which the settlement
// choices offer it. False for a document that is not there. Throws Error.
bool RozliczanyOtwarty(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer);

// The paid amount of a settled document: Null when the document has none
// (or is missing). For tests and for the settlements list.
QVariant ZaplaconoRozliczanego(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer);

} // namespace lumo
