#pragma once
// The program's texts on a printout: what a designer cannot take from its
// rows (titles of a receipt or payment, the amount in words, the issuer, the
// register and its currency, a document's place in its cash report, the
// summary totals, the envelope's geometry, the hidden parts of a business
// card). Texts go into the designer's objects by name; a designer without one
// of them, or a value that cannot be read, skips that one write only.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include "core/currency.h"

namespace lumo {
class Database;
}

namespace lumo::report {

class Report;

struct TekstyKontekst;

// The texts of each kind of printout (the rows of the template table name
// them); `podglad` when the report is built for the screen.
// A cash document (KP or KW), and the same with its copy on one page.
void TekstyDokumentu(const TekstyKontekst &k, Report &r, bool podglad);
void TekstyDokumentuZKopia(const TekstyKontekst &k, Report &r, bool podglad);
// The list of cash documents: the register; with the issuer of the document.
void TekstyListyDokumentow(const TekstyKontekst &k, Report &r, bool podglad);
void TekstyListyDokumentowZWystawca(const TekstyKontekst &k, Report &r, bool podglad);
// The cash documents by the report parameters: the register's currency.
void TekstyDokumentowKasowych(const TekstyKontekst &k, Report &r, bool podglad);
// The summary of cash reports: the register, its currency and the totals.
void TekstyZestawienia(const TekstyKontekst &k, Report &r, bool podglad);
// A cash report: the register, the issuer and the currency.
void TekstyRaportu(const TekstyKontekst &k, Report &r, bool podglad);
// The list of cash reports: the currency.
void TekstyListyRaportow(const TekstyKontekst &k, Report &r, bool podglad);
// The business card: basic (its full sections hidden) and full.
void TekstyWizytowki(const TekstyKontekst &k, Report &r, bool podglad);
void TekstyWizytowkiPelnej(const TekstyKontekst &k, Report &r, bool podglad);
// The envelope: its format's geometry; the frame on the screen only.
void TekstyKoperty(const TekstyKontekst &k, Report &r, bool podglad);

// The designers' own code: the amount of a cash document (the receipt of a
// KP, the payment of a KW) and the envelope's postage mark and address.
void KodDokumentu(const TekstyKontekst &k, Report &r);
void KodKoperty(const TekstyKontekst &k, Report &r);

// The summary of cash reports of the register into txtStanPocz, txtWplaty,
// txtWyplaty, txtStanKonc and ptyZaokres ("Za okres:  01.01.2024  -  31.01.2024").
void RapZestawienieSumy(Database &db, Report &report, const QVariant &registerKey, const QDate &od, const QDate &do_);

// A parameter value as an amount: a Currency, a text ("1 234,50"), a whole
// number read as every stored amount is, in ten-thousandths (StoredMoney:
// 12345000 is 1 234,50); false for anything else.
bool KwotaZWartosci(const QVariant &v, Currency &out);

} // namespace lumo::report
