#pragma once
// The printout run in the program: the print dialog's host of the run
// (reportengine/repprint.h) with its progress bar, parameters and working
// context, the preview window, printing through the system's printers and
// export to a PDF file the user chooses.
#include "reportengine/repprint.h"

#include <QString>

namespace lumo {

class rapPrint;
struct PrintoutRequest;

// The run as the print dialog's printout (setPrintoutRun), with the report
// style read from the database and applied to every printout.
void InstallPrintoutRun();
bool RunRepPrint(rapPrint &dlg, const PrintoutRequest &request, bool &powtorz);

// The texts' context from the dialog's parameters, the current register and
// the logged-in user.
report::TekstyKontekst DialogTeksty(rapPrint &dlg);

// Prints the range on the printer of that name (empty: the program's
// current printer, else the system's default): copies and collation are
// handed to the printer when it makes copies itself. A missing printer is an
// error with a Polish message.
void PrintReportOn(report::Report &report, const QString &printerName, const report::PrintRange &range);

} // namespace lumo
