#pragma once
// The one seam between the print dialog and the printout run: "Drukuj",
// "Podgląd", export and "Wyślij" all call the installed run. Until the
// printout run is part of the program the built-in one tells the user that
// printing is not yet available and answers false.
#include <QString>
#include <functional>

class QPageLayout;

namespace lumo {

class rapPrint;

struct PrintoutRequest {
    QString opcja;   // "Drukuj", "Podglad" or "Export"
    QString szablon; // the template's (designer's) name
    bool bezlogo = false;
    int liczbaKopii = 0; // 0: the dialog's "Liczba kopii"
    bool sortuj = true;  // collated copies
    int odStrony = 0;    // 0: all pages
    int doStrony = 0;
    QString plik;               // "Export" for mail: the PDF file to write
    QString format;             // "Export" for mail: "PDF"
    bool opcjeEksportu = false; // "Export" from the export dialog (its options)
};

// The run: prints, previews or exports one template for the dialog (its
// parameters read back already); true on success. It may set powtorz to
// ask for one more run of the same pass.
using PrintoutRun = std::function<bool(rapPrint &dlg, const PrintoutRequest &request, bool &powtorz)>;
// Installs a run (an empty one restores the built-in message); returns the previous.
PrintoutRun setPrintoutRun(PrintoutRun run);
bool RunPrintout(rapPrint &dlg, const PrintoutRequest &request, bool &powtorz);

// The built-in run's message.
QString PrintoutMissingText();

// The page set-up chosen through "Ustaw drukarkę..." for this run of the
// program (the printer's own defaults until then).
bool HasPrinterPageLayout();
QPageLayout PrinterPageLayout();
void SetPrinterPageLayout(const QPageLayout &layout);

} // namespace lumo
