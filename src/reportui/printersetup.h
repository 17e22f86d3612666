#pragma once
// The printer chosen for this run of the program ("Ustaw drukarkę" of the
// main window and the print dialog's printer list), which the print dialog
// preselects, and the page set-up of the print dialog that is open ("Ustaw
// drukarkę..." of its menu): the printouts that dialog sends to a printer
// are given that paper (each page drawn on it at its own size, made smaller
// when the paper is smaller; the template keeps its own orientation, which
// its page format fixes) until the dialog closes, which lets it go. The
// system's default printer and the template's own paper otherwise.
#include <QString>

class QPageLayout;

namespace lumo {

QString CurrentPrinterName();
void SetCurrentPrinterName(const QString &name);

bool HasPrinterPageLayout();
QPageLayout PrinterPageLayout();
void SetPrinterPageLayout(const QPageLayout &layout);

} // namespace lumo
