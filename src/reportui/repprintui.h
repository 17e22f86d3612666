#pragma once
// The printout run of the print dialog: the dialog's job prepared by the
// report engine (reportengine/printout.h) with the progress on its bar, and
// then what the job asks for, done here where windows may be shown: the
// refusal told, the preview window, printing through the system's printers,
// the export file. Every failure is reported under "RepPrint:" and the
// job's option.
#include "engine/reports/printjob.h"
#include "reportengine/reportlayout.h"

#include <QString>

namespace lumo {

class rapPrint;

// Runs the job for the dialog (its designer kept in objReport); true when
// the output step was reached and finished.
bool RunPrintJob(rapPrint &dlg, const PrintJob &job);

// Prints the range on the printer of that name (empty: the program's
// current printer, else the system's default): copies and collation are
// handed to the printer when it makes copies itself. A missing printer is an
// error with a Polish message.
void PrintReportOn(report::Report &report, const QString &printerName, const report::PrintRange &range);

} // namespace lumo
