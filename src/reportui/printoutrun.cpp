/*
 * Keeps the installed printout run in a static std::function. RunPrintout calls it when it is set;
 * otherwise it shows the built-in message and answers false. A page layout is held beside it the
 * same way, made at first use.
 */
#include "reportui/printoutrun.h"

#include "platform/desktop.h"
#include "reportui/rapPrint.h"

#include <QPageLayout>
#include <utility>

namespace lumo {

namespace {
PrintoutRun &installed()
{
    static PrintoutRun run;
    return run;
}
QPageLayout &pageLayout()
{
    static QPageLayout layout;
    return layout;
}
} // namespace

QString PrintoutMissingText()
{
    return QStringLiteral("Drukowanie, podgląd i eksport wydruków nie są jeszcze dostępne w tej wersji programu.");
}

// Returns the replaced run, so a caller can put it back later.
PrintoutRun setPrintoutRun(PrintoutRun run) { return std::exchange(installed(), std::move(run)); }

bool RunPrintout(rapPrint &dlg, const PrintoutRequest &request, bool &powtorz)
{
    if (installed())
        return installed()(dlg, request, powtorz);
    // Cleared so that the caller does not repeat the pass after the message.
    powtorz = false;
    MsgBox(PrintoutMissingText(), MsgButtons::Ok, MsgIcon::Information, QString(), 1, &dlg);
    return false;
}

bool HasPrinterPageLayout() { return pageLayout().isValid(); }
QPageLayout PrinterPageLayout() { return pageLayout(); }
void SetPrinterPageLayout(const QPageLayout &layout) { pageLayout() = layout; }

} // namespace lumo
