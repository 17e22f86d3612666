#pragma once
// The printout run of the print dialog: the dialog's job prepared by the
// report engine (reportengine/printout.h) with the progress on its bar, and
// then what the job asks for, done here where windows may be shown: the
// refusal told, the preview window, printing through the system's printers,
// the export file. A file the user named that cannot be written
// (ErrNo::PathFileAccess) is told as a plain message with its reason; every
// other failure is reported under "RepPrint:" and the job's option.
#include "core/apperror.h"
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
// handed to the printer when it makes copies itself. Returns why nothing was
// printed, for the user (empty: the printer's queue took the job): no
// printer, a printer that is gone or takes no jobs, a scheduler that does
// not answer, a job the queue does not hold after it was sent, a range of
// pages the report does not have. Other failures throw lumo::Error.
QString PrintReportOn(report::Report &report, const QString &printerName, const report::PrintRange &range);

// The plain message of a file the user can mend (ErrNo::PathFileAccess):
// the reason, then what to do.
QString UserFileMessage(const Error &e);

// Why the pages a job asks for cannot be printed or exported from the
// report (empty: they can): "od 5 do 2", or a first page past its end.
QString JobPageRangeRefusal(const PrintJob &job, report::Report &report);

} // namespace lumo
