#include "reportui/repprintui.h"

#include "core/apperror.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/expopcje.h"
#include "platform/desktop.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportui/printersetup.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>

namespace lumo {

namespace {

void progress(rapPrint &dlg, int percent)
{
    if (dlg.barDruk)
        dlg.barDruk->setValue(percent);
}

// The export of a job: the export dialog's options, or a PDF to the job's
// file (one the user chooses when it names none); false when cancelled.
bool exportJob(rapPrint &dlg, report::Report &report, const PrintJob &job)
{
    if (job.eksport) {
        ExportReport(report, *job.eksport, job.eksport->FormatType, job.eksport->DiskFileName);
        return true;
    }
    QString path = job.plik;
    if (path.isEmpty()) {
        FileRequest f;
        f.title = QStringLiteral("Zapisz wydruk do pliku");
        f.fileName = report.documentName() + QStringLiteral(".pdf");
        f.filter = QStringLiteral("Dokument PDF (*.pdf)");
        f.owner = &dlg;
        path = desktop().saveFile(f);
        if (path.isEmpty())
            return false;
    }
    report::WritePdf(report, path);
    return true;
}

// The preview: its print button prints the job anew in print mode, on the
// printer, copies and pages chosen in the printer dialog, through the print
// dialog's print steps.
void preview(rapPrint &dlg, const std::shared_ptr<report::Report> &report, const PrintJob &job)
{
    auto *view = new rapView(report, &dlg);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->oknoParent = &dlg;
    QPointer<rapPrint> owner(&dlg);
    view->printOut = [owner, job](QPrinter &printer, const report::PrintRange &range) {
        if (!owner)
            return;
        PrintJob druk = job;
        druk.opcja = QStringLiteral("Drukuj");
        druk.drukarka = printer.printerName();
        druk.kopie = qMax(1, printer.copyCount());
        druk.sortuj = printer.collateCopies();
        druk.odStrony = printer.printRange() == QPrinter::PageRange ? range.from : 0;
        druk.doStrony = printer.printRange() == QPrinter::PageRange ? range.to : 0;
        owner->PrintJobPasses(druk);
    };
    view->zoom(100);
    QCoreApplication::processEvents();
    ShowModal(view, &dlg);
}

} // namespace

void PrintReportOn(report::Report &report, const QString &printerName, const report::PrintRange &range)
{
    QString name = printerName;
    if (name.isEmpty())
        name = CurrentPrinterName();
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name))
        throw Error(482, ProductName(),
                    name.isEmpty() ? QStringLiteral("Brak zainstalowanej drukarki.")
                                   : QStringLiteral("Drukarka \"%1\" nie jest dostępna.").arg(name));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    printer.setDocName(report.documentName());
    printer.setFullPage(true);
    report::PrintRange r = range;
    if (printer.supportsMultipleCopies()) {
        // The printer (CUPS) makes the copies: the document is sent once.
        printer.setCopyCount(qMax(1, range.copies));
        printer.setCollateCopies(range.collate);
        r.copies = 1;
    }
    report::PrintPages(report, printer, r);
    if (printer.printerState() == QPrinter::Error)
        throw Error(482, ProductName(), QStringLiteral("Drukarka \"%1\" nie przyjęła wydruku.").arg(name));
}

bool RunPrintJob(rapPrint &dlg, const PrintJob &job)
{
    BusyCursor busy;
    try {
        const report::PrintTemplate *row = report::FindPrintTemplate(job.szablon, dlg.Szablony());
        report::PreparedPrintout p =
            report::PreparePrintout(DaoDatabase(), job, row, [&dlg](int percent) { progress(dlg, percent); });
        if (!p) {
            // A refusal: told over the dialog. A refused query leaves the
            // previous designer; a missing designer lets it go too.
            busy.restore();
            if (p.bezSzablonu)
                dlg.objReport.reset();
            else
                progress(dlg, 0);
            const report::PrintRefusal &r = *p.refusal;
            MsgBox(r.text, MsgButtons::Ok, r.icon, r.title, 1, &dlg);
            return false;
        }
        dlg.objReport = p.report;
        const QString &opcja = job.opcja;
        if (opcja == QLatin1String("Podglad")) {
            progress(dlg, 0);
            busy.restore();
            preview(dlg, p.report, job);
        } else if (opcja == QLatin1String("Drukuj")) {
            progress(dlg, 0);
            PrintReportOn(*p.report, job.drukarka, report::JobPrintRange(job, row));
        } else if (opcja == QLatin1String("Export")) {
            progress(dlg, 0);
            busy.restore();
            if (!exportJob(dlg, *p.report, job))
                return false;
        }
        return true;
    } catch (const Error &e) {
        progress(dlg, 0);
        dlg.objReport.reset();
        busy.restore();
        ErrorReport(QStringLiteral("RepPrint:") + job.opcja, e);
    } catch (const std::exception &e) {
        progress(dlg, 0);
        dlg.objReport.reset();
        busy.restore();
        ErrorReport(QStringLiteral("RepPrint:") + job.opcja,
                    AppError{5, ProductName(), QString::fromLocal8Bit(e.what())});
    }
    return false;
}

} // namespace lumo
