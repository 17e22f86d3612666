#pragma once
// The printer and its page set-up chosen for this run of the program
// ("Ustaw > Drukarkę..." of the main window and of the print dialog): the
// print dialog preselects that printer, and every printout sent to a printer
// is given the paper of the page set-up (each page drawn on it at its own
// size, made smaller when the paper is smaller; the template keeps its own
// orientation, which its page format fixes). The system's default printer
// and the template's own paper until then.
#include <QString>

class QPageLayout;

namespace lumo {

QString CurrentPrinterName();
void SetCurrentPrinterName(const QString &name);

bool HasPrinterPageLayout();
QPageLayout PrinterPageLayout();
void SetPrinterPageLayout(const QPageLayout &layout);

} // namespace lumo
