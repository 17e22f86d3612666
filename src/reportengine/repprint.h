#pragma once
// The printout run: one template turned into output. The run builds the
// template's SQL and opens it, creates the designer, binds the rows, applies
// the report style, the report identifier and the program's texts, and then
// previews, prints or writes the report to a file. It reports its progress
// (percent) and refuses with a message, never with a blank printout or
// nothing: no SQL text for the template, no rows, no designer.
//
// The run holds no window: what it needs of its caller (the print dialog or a
// test) is a RepPrintHost. The record source and the designer factory are
// the program's own, with seams for stand-ins; the style step is an installed
// hook, so it lives with its own subsystem.
#include "engine/reports/raprecordsource.h"
#include "reportengine/programtexts.h"
#include "reportengine/reportlayout.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class QWidget;

namespace lumo {
class Database;
}

namespace lumo::report {

// What the style step gets beside the report.
struct RepStyleArgs {
    QStringList naglowki; // the company header lines
    QString filtrOpis;    // the description of the filter
    QString opis;         // the template's description (the report comments)
    QString format;       // the template's page format ("A4", "A4<->", "A5")
    QString ident;        // the report identifier (may be empty)
    bool bezlogo = false;
};

// The style step: read is run once before the first printout that needs the
// style record; apply styles one report. Both may be empty.
struct RepStyleHook {
    std::function<void()> read;
    std::function<void(Report &, const RepStyleArgs &)> apply;
};
RepStyleHook setRepStyleHook(RepStyleHook hook);

// The record source and the designer factory the run asks: the program's
// own (RapRecordSource of the engine's reports, RapCreate), unless a stand-in
// is installed (an empty one puts the program's back).
using RapRecordSourceFn = std::function<RapZrodlo(Database &db, const QString &szablon, const RapWejscie &we)>;
using RapCreateFn = std::function<std::unique_ptr<Report>(const QString &szablon)>;
RapRecordSourceFn setRapRecordSource(RapRecordSourceFn fn);
RapCreateFn setRapCreate(RapCreateFn fn);

struct RepPrintRequest {
    QString opcja;   // "Podglad", "Drukuj" or "Export" (exact); another text outputs nothing
    QString szablon; // the template's designer name
    QString opis;    // the template's description and page format (the style step's)
    QString format;
    bool bezlogo = false;
    int liczbaKopii = 0; // 0 or less: the host's copies
    bool sortuj = true;
    int odStrony = 0; // 0 or less: all pages
    int doStrony = 0;
    QString plik; // "Export": the PDF file to write; empty: the user chooses one
    // "Export" from the export dialog: the format and file of the process's
    // export options (ProcessExpOpcje) instead of a PDF.
    bool opcjeEksportu = false;
};

// What the run asks of its caller.
class RepPrintHost {
public:
    virtual ~RepPrintHost() = default;
    virtual Database *database() = 0;
    // The owner of the run's messages and file picker.
    virtual QWidget *owner() { return nullptr; }
    virtual void progress(int percent) { Q_UNUSED(percent); }
    // The copies when the request gives none.
    virtual int liczbaKopii() { return 1; }
    // The dialog's parameters, the working context and the report parameter
    // rows: what the record source and the program's texts read.
    virtual TekstyKontekst teksty() = 0;
    // Shows the report and returns when the preview is closed.
    virtual void preview(std::shared_ptr<Report> report) = 0;
    // Prints the range with copies and collation to the chosen printer.
    virtual void print(Report &report, const PrintRange &range) = 0;
    // Writes the report to the file of the request or one the user chooses
    // (through the desktop door); false when the user cancelled.
    virtual bool exportReport(Report &report, const RepPrintRequest &request);
};

// The run. `objReport` is the designer the caller keeps: replaced by this
// run's (and emptied when no designer is found or the run fails); a refused
// run (no SQL, no rows) leaves the previous one. True when the output step
// was reached and finished. Errors are reported as "RepPrint:" + opcja.
bool RepPrint(RepPrintHost &host, const RepPrintRequest &request, bool &powtorz, std::shared_ptr<Report> &objReport);

// The refusals' texts.
QString RepBrakSqlText(const QString &szablon);
QString RepBrakDanychText();
QString RepBrakDanychTitle();
QString RepBrakSzablonuText();

} // namespace lumo::report
