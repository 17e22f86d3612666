#pragma once
// The style step: before a printout is previewed, printed or exported, the
// printout run hands the fresh report to RepSetStyle, which sets the paper
// orientation, the margins stored for the printer in use and the template's
// page format, the footer line, the company header lines, the logo (left,
// right or none), the report comments, the filter description and the report
// identifier, and, under the stored style (RapStandard "0"), restyles frames,
// lines and texts by the prefix of their names.
//
// Every designer carries the objects addressed by name: nagRap1..nagRap5
// (nagRap6 optional), rapPakiet, rapFiltr, rapIdent, picLogo, the header
// section Section2 and optionally the box boxNaglowek. Texts are styled by
// the first three letters of their names: nag, kol, txt, num, dat, sum, uwa,
// opi, tyt, pty; rapFiltr and rapIdent by their whole names; every other
// text by RapElePoleInne.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/reports/repstyle.h"
#include "reportengine/reportmodel.h"

namespace lumo::report {

// Applies the style to the report. naglowki: the company header lines with
// line 1 at index 0 (RepHeaderRead); filtrOpis: the filter description;
// opis: the template's description (the report comments); format: the
// template's page format ("A4", "A4<->" landscape, "A5"); ident: the
// template's identifier (may be empty); bezlogo: print without the logo;
// printer: the printer the printout goes to, whose stored margins apply
// (empty: the sources' printer); db: the database the printout is made
// from, whose company logo it prints (none without one).
// Under the standard style RapLogoMiejsce of style becomes "Lewy" (in memory).
// A failure (a designer lacking an object it addresses) is reported through
// ErrorReport as "RepSetStyle" and the remaining steps are skipped; false then.
bool RepSetStyle(Report &report, RepStyle &style, const QStringList &naglowki, const QString &filtrOpis,
                 const QString &opis, const QString &format, const QString &ident, bool bezlogo,
                 const QString &printer = QString(), Database *db = nullptr);

// Restyles every frame, line and text object from the stored style
// (reported as "RapSetElement"; false on a failure).
bool RapSetElement(Report &report, const RepStyle &style, bool bezlogo);
// Moves every header text ("nag...") to the left edge, where a left logo would stand.
bool RapWithoutLogo(Report &report);
// One element style "bold,italic,underline,colour" on one text or field.
void RapSetFont(ReportObject &object, const QString &style);

// A stored colour as a colour: negative values are the system colours of
// the old desktop (window frame and text black, window white).
QColor RepColor(qint32 stored);

// The footer line: "ORB ", the program's title, " - " and the maker's web address.
QString RepFooterText();

// Where the style step gets what lies outside the report; tests replace them.
// printer: the device name of the printer whose margins apply when the
// printout names none (by default none: the margins stored for no printer);
// logo: the company logo of a database (by default the one stored in it,
// read through LogoRead and decoded in memory; a null image without a
// database or a logo). An empty member restores the built-in one.
struct RepStyleSources {
    std::function<QString()> printer;
    std::function<QImage(Database *db)> logo;
};
// The company logo of db as the style step would print it (null without one).
QImage RepLogoImage(Database *db);
// Installs the sources; returns the previous ones.
RepStyleSources setRepStyleSources(RepStyleSources sources);

} // namespace lumo::report
