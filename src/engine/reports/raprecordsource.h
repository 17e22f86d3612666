#pragma once
// What a printout prints: for a template of the catalogue, the query whose
// rows its designer reads (with every value bound, never pasted into the
// text), the company's header lines and the filter line. Each template's row
// (reportengine/printout.h) names its source.
//
// A listing prints what its list window shows: the window hands its current
// query (quick search, stored filter and the order of its header clicks) to
// the print dialog it opens, with the values still bound.
// A single document or cash report is chosen by its register, kind, number
// and date, so a KP and a KW of the same number, or the same number in
// another month, never print together.
#include "engine/reports/printjob.h"
#include "engine/reports/setquery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace lumo {

class Database;

// What a template prints, as the printout reads it.
struct RapZrodlo {
    QString sql;                      // empty: the template has no source (komunikat says why)
    QVariantList params;              // bound in the order of the placeholders
    QStringList naglowek;             // the company header lines 1..3
    std::optional<QString> filtrOpis; // the filter line, for the templates that have one
    QString komunikat;                // why there is no SQL, for the user
    // The same query in its parts, with its order and the key of its rows,
    // as the set reads it (no key: a query its rows cannot be told apart
    // in, taken in one read).
    SetQuery zapytanie;
};

// A record source: the query of one kind of printout for a job. It may
// throw; RapRecordSource turns that into a message.
using RapZrodloFn = std::function<void(Database &db, const PrintJob &job, RapZrodlo &z)>;

// The record source of a job: the company header lines, then the source's
// query. Never throws: a failure leaves sql empty with a message.
RapZrodlo RapRecordSource(Database &db, const PrintJob &job, const RapZrodloFn &source);

// The sources, one per kind of printout:
// one cash document (ParRap1 register, 2 kind, 3 number, 4 date);
void RapZrodloDokument(Database &db, const PrintJob &job, RapZrodlo &z);
// one cash report with its documents (ParRap1 register, 2 number, 3 date);
void RapZrodloRaport(Database &db, const PrintJob &job, RapZrodlo &z);
// what a list window shows: the cash documents, the cash reports, the
// contractors, the settlements (the job's list must be that window's);
void RapZrodloListaDokumentow(Database &db, const PrintJob &job, RapZrodlo &z);
void RapZrodloListaRaportow(Database &db, const PrintJob &job, RapZrodlo &z);
void RapZrodloListaKontrahentow(Database &db, const PrintJob &job, RapZrodlo &z);
void RapZrodloRozrachunki(Database &db, const PrintJob &job, RapZrodlo &z);
// the envelope and the business card of the chosen contractor or of every
// contractor of the list ("Zakres drukowania");
void RapZrodloKoperta(Database &db, const PrintJob &job, RapZrodlo &z);
void RapZrodloWizytowka(Database &db, const PrintJob &job, RapZrodlo &z);
// the cash documents and the cash reports by the report parameters.
void RapZrodloDokumentyKasowe(Database &db, const PrintJob &job, RapZrodlo &z);
void RapZrodloZestawienie(Database &db, const PrintJob &job, RapZrodlo &z);

// The message of a listing whose list window is not the one it prints.
QString RapBrakListyText(const QString &caption);
// The message of a listing by register whose "Rejestr" names a register
// hidden from the user.
QString RapRejestrUkrytyText();
// The message of a listing whose list window shows nothing.
QString RapPustaListaText(const QString &caption);

// A select list whose columns are named as the report layouts read them: a
// column whose name occurs more than once in the list is named with its
// table ("swopk.Nazwa"), the others keep their own name ("Numer").
QString RapSelectNames(const QString &select);

// An order of a list ("7 DESC, 2") with its column numbers written as the
// list's select items, so that it holds under another select list.
QString RapOrderExpressions(const QString &orderBy, const QString &select);

} // namespace lumo
