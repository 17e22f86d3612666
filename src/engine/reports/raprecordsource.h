#pragma once
// What a printout prints: for a template of the catalogue, the query whose
// rows its designer reads (with every value bound, never pasted into the
// text), the company's header lines and the filter line; and which designer
// draws a template.
//
// A listing prints what its list window shows: the window hands over its
// current query (quick search, stored filter and the order of its header
// clicks) through the installed list source, with the values still bound.
// A single document or cash report is chosen by its register, kind, number
// and date, so a KP and a KW of the same number, or the same number in
// another month, never print together.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace lumo {

class Database;

// A list window's current query in parts, as its grid shows it.
struct RapLista {
    QString select;      // the select list, without SELECT
    QString from;        // the sources, without FROM
    QString where;       // the conditions with "?" placeholders, without WHERE; may be empty
    QVariantList params; // the placeholders' values, in order
    QString orderBy;     // without ORDER BY; column numbers count in `select`
    QString filtrOpis;   // the readable description of the list's restrictions
    QString sql() const;
};

// Gives the current query of the list window whose data control is named
// ("dataKADOK", "dataKARAP", "dataSWKON", "dataKAROZ"); nothing when that
// window is not open. The main window installs it; returns the previous one.
using RapListy = std::function<std::optional<RapLista>(const QString &dataControl)>;
RapListy setRapListy(RapListy source);

// What the print dialog hands to the record source (and, with more, to the
// program's texts of the printout).
struct RapWejscie {
    QVariantList parRap;  // ParRap1 .. ParRap8 at positions 0 .. 7
    QString rejestrNazwa; // the name of the current cash register
    QVariant par(int n) const { return n >= 1 && n <= parRap.size() ? parRap.at(n - 1) : QVariant(); }
    void setPar(int n, const QVariant &value)
    {
        if (n < 1)
            return;
        if (parRap.size() < n)
            parRap.resize(n);
        parRap[n - 1] = value;
    }
};

// What a template prints, as the printout run reads it.
struct RapZrodlo {
    QString sql;                      // empty: the template has no source (komunikat says why)
    QVariantList params;              // bound in the order of the placeholders
    QStringList naglowek;             // the company header lines 1..3
    std::optional<QString> filtrOpis; // the filter line, for the templates that have one
    QString komunikat;                // why there is no SQL, for the user
};

// The record source of a template; the report parameters of the open print
// dialog (RapParametry) give the RPDOK, RPZES and WIKON filters. Never
// throws: a failure leaves sql empty with a message.
RapZrodlo RapRecordSource(Database &db, const QString &szablon, const RapWejscie &we);

// The designer a template prints on: its own name, rapKADOK1..5 for
// rapRPDOK1..5, rapWIKON1 for rapWIKON2; empty for any other name.
QString RapDesigner(const QString &szablon);
// The text shown when a template has no designer.
QString RapBrakSzablonuText(const QString &szablon);

// A select list whose columns are named as the report layouts read them: a
// column whose name occurs more than once in the list is named with its
// table ("swopk.Nazwa"), the others keep their own name ("Numer").
QString RapSelectNames(const QString &select);

// An order of a list ("7 DESC, 2") with its column numbers written as the
// list's select items, so that it holds under another select list.
QString RapOrderExpressions(const QString &orderBy, const QString &select);

} // namespace lumo
