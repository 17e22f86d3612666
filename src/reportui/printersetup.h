#pragma once
// The printer and its page set-up chosen for this run of the program
// ("Ustaw > Drukarkę..." of the main window and of the print dialog): the
// print dialog preselects that printer and the printouts take the page
// set-up; the system's default printer and its own set-up until then.
#include <QString>

class QPageLayout;

namespace lumo {

QString CurrentPrinterName();
void SetCurrentPrinterName(const QString &name);

bool HasPrinterPageLayout();
QPageLayout PrinterPageLayout();
void SetPrinterPageLayout(const QPageLayout &layout);

} // namespace lumo
