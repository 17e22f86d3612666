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
#include "engine/reports/raprecordsource.h"

namespace lumo {
class Database;
}

namespace lumo::report {

class Report;

// What the texts are made of: the print dialog's parameters and the current
// register's name as the record source gets them (par(1) .. par(8)), the
// working context and the report parameter rows.
struct TekstyKontekst : RapWejscie {
    Database *db = nullptr;
    // The current register (its key, currency, automatic reports).
    QVariant rejestr;
    QString waluta;
    bool autoRaport = false;
    QString uzytkownik; // the logged-in user's full name
    // The report parameter rows from position 1: value and shown text.
    struct Parametr {
        QVariant value;
        QString display;
    };
    QVector<Parametr> parametry;
    QVariant parametr(int position) const
    {
        return position >= 1 && position <= parametry.size() ? parametry[position - 1].value : QVariant();
    }
    QString parametrTekst(int position) const
    {
        return position >= 1 && position <= parametry.size() ? parametry[position - 1].display : QString();
    }
};

// Writes the program's texts for the template `szablon` into the report.
// `opcja` is the run's mode ("Podglad" draws the envelope's frame);
// `powtorz` (ask for another run) is left as it is: no template prints twice.
void RapSetTexts(const TekstyKontekst &k, Report &report, const QString &szablon, const QString &opcja, bool &powtorz);

// The summary of cash reports of the register into txtStanPocz, txtWplaty,
// txtWyplaty, txtStanKonc and ptyZaokres ("Za okres:  01.01.2024  -  31.01.2024").
void RapZestawienieSumy(Database &db, Report &report, const QVariant &registerKey, const QDate &od, const QDate &do_);

// A parameter value as an amount: a Currency, a text ("1 234,50"), a whole
// number read as every stored amount is, in ten-thousandths (StoredMoney:
// 12345000 is 1 234,50); false for anything else.
bool KwotaZWartosci(const QVariant &v, Currency &out);

} // namespace lumo::report
