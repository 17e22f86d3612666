#include "reportui/repprintui.h"

#include "core/apperror.h"
#include "core/session.h"
#include "dialogs/errordialog.h"
#include "dialogs/modal.h"
#include "engine/reports/expopcje.h"
#include "platform/desktop.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportui/cupsqueue.h"
#include "reportui/printersetup.h"
#include "reportui/printspool.h"
#include "reportui/rapExport.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"

#include <QCoreApplication>
#include <QPageLayout>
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
    // Written as the export writes a PDF: whole when complete, and a file
    // that cannot be written told with its reason.
    ExpOpcje pdf;
    pdf.FormatType = ExpFormat::PDF;
    pdf.PDFExportAllPages = true;
    ExportReport(report, pdf, ExpFormat::PDF, path);
    return true;
}

// The preview: its print button prints the job anew in print mode, on the
// printer, copies and pages chosen in the printer dialog, through the print
// dialog's print steps, from the rows the preview shows.
void preview(rapPrint &dlg, const std::shared_ptr<report::Report> &report, const PrintJob &job)
{
    auto *view = new rapView(report, &dlg);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->oknoParent = &dlg;
    QPointer<rapPrint> owner(&dlg);
    // The paper prints the set the preview shows, not the database as it is
    // by the time the button is pressed.
    std::shared_ptr<const report::RowSet> zbior = report->rowSet();
    view->printOut = [owner, job, zbior](QPrinter &printer, const report::PrintRange &range) {
        if (!owner)
            return;
        PrintJob druk = job;
        druk.zbior = zbior;
        druk.opcja = QStringLiteral("Drukuj");
        druk.drukarka = printer.printerName();
        // "Print to file" in the printer dialog: the file chosen there is
        // written, and no printer's queue gets the job.
        if (!printer.outputFileName().isEmpty()) {
            druk.drukarka.clear();
            druk.plik = printer.outputFileName();
        }
        druk.kopie = qMax(1, printer.copyCount());
        druk.sortuj = printer.collateCopies();
        druk.odStrony = printer.printRange() == QPrinter::PageRange ? range.from : 0;
        druk.doStrony = printer.printRange() == QPrinter::PageRange ? range.to : 0;
        owner->PrintJobPasses(druk);
    };
    // "Zapisz do pliku...": the export dialog over the preview, for the
    // printout shown (the job the preview was made from, on its set).
    view->exportOut = [owner, job, zbior, view] {
        if (!owner)
            return;
        PrintJob eksport = job;
        eksport.zbior = zbior;
        ShowRapExport(view, owner, eksport);
    };
    view->zoom(100);
    QCoreApplication::processEvents();
    ShowModal(view, &dlg);
}

} // namespace

QString UserFileMessage(const Error &e)
{
    // A message that says what to do already (the temporary folder that
    // cannot take a printout's rows).
    if (KindOf(e) == ErrorKind::NoRoom)
        return e.error().description;
    return e.error().description
           + QStringLiteral(" Usuń przyczynę albo wybierz inny folder lub inną nazwę pliku i spróbuj ponownie.");
}

QString PrintReportOn(report::Report &report, const QString &printerName, const report::PrintRange &range)
{
    QString name = printerName;
    if (name.isEmpty())
        name = CurrentPrinterName();
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return QStringLiteral("Brak zainstalowanej drukarki: nic nie zostało wydrukowane.");
    int lastJob = 0;
    const QString ready = CupsPrinterReady(name, &lastJob);
    if (!ready.isEmpty())
        return ready;
    // Nothing is sent for pages the report does not have (an empty job
    // would come out of the printer as a blank sheet).
    const QString pages = ZakresStronOdmowa(range.from, range.to, report.pageCount());
    if (!pages.isEmpty())
        return pages;
    const QString title = report.documentName();
    // libcups's copy of the document waits in a folder of this print.
    PrintSpool spool;
    bool refused = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(name);
        if (!printer.isValid()) { // gone since it was asked
            int none = 0;
            const QString why = CupsPrinterReady(name, &none);
            return why.isEmpty()
                       ? QStringLiteral("Drukarka „%1” nie jest dostępna. Nic nie zostało wydrukowane.").arg(name)
                       : why;
        }
        printer.setDocName(title);
        printer.setFullPage(true);
        report::PrintRange r = range;
        if (printer.supportsMultipleCopies()) {
            // The printer (CUPS) makes the copies: the document is sent once.
            printer.setCopyCount(qMax(1, range.copies));
            printer.setCollateCopies(range.collate);
            r.copies = 1;
        }
        // The paper chosen in "Ustaw drukarkę..." for this run is the paper
        // the printer is given; the template keeps its orientation and layout.
        try {
            report::PrintPages(report, printer, r,
                               HasPrinterPageLayout() ? PrinterPageLayout().pageSize() : QPageSize());
        } catch (const Error &) {
            // The job could not start: a printer or scheduler gone since
            // the check above is said as such; any other failure is an error.
            int none = 0;
            const QString why = CupsPrinterReady(name, &none);
            if (!why.isEmpty())
                return why;
            throw;
        }
        refused = printer.printerState() == QPrinter::Error;
    }
    // Qt sent the document without telling whether CUPS took it: the queue says.
    const QString queued = CupsJobQueued(name, lastJob, title);
    if (queued.isEmpty() && refused)
        return QStringLiteral("Drukarka „%1” nie przyjęła wydruku. Nic nie zostało wydrukowane.").arg(name);
    return queued;
}

QString JobPageRangeRefusal(const PrintJob &job, report::Report &report)
{
    int from = 0, to = 0;
    if (job.opcja == QLatin1String("Drukuj")) {
        from = job.odStrony;
        to = job.doStrony;
    } else if (job.opcja == QLatin1String("Export") && job.eksport) {
        const ExpOpcje &o = *job.eksport;
        if (o.FormatType == ExpFormat::PDF && !o.PDFExportAllPages) {
            from = o.PDFFromPage;
            to = o.PDFLastPageNumber;
        } else if (o.FormatType == ExpFormat::RTF && !o.RTFExportAllPages) {
            from = o.RTFFirstPageNumber;
            to = o.RTFLastPageNumber;
        } else {
            return QString();
        }
        if (from <= 0)
            return ZakresStronOdmowa(from, to);
    }
    if (from <= 0)
        return QString(); // every page
    return ZakresStronOdmowa(from, to, report.pageCount());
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
        // A range of pages the report does not have is refused before any
        // job starts or any file is touched.
        const report::PrintTemplate *jednaStrona = row && row->jednaStrona ? row : nullptr;
        if (const QString zakres = jednaStrona ? QString() : JobPageRangeRefusal(job, *p.report); !zakres.isEmpty()) {
            progress(dlg, 0);
            busy.restore();
            MsgBox(zakres, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, &dlg);
            return false;
        }
        if (opcja == QLatin1String("Podglad")) {
            progress(dlg, 0);
            busy.restore();
            preview(dlg, p.report, job);
        } else if (opcja == QLatin1String("Drukuj") && !job.plik.isEmpty()) {
            // Printed to a file: that PDF, the pages and copies asked for,
            // written by the export's PDF writer (a folder that cannot take
            // it is said as the export says it).
            progress(dlg, 0);
            busy.restore();
            report::WritePdf(*p.report, job.plik, report::JobPrintRange(job, row));
        } else if (opcja == QLatin1String("Drukuj")) {
            progress(dlg, 0);
            const QString why = PrintReportOn(*p.report, job.drukarka, report::JobPrintRange(job, row));
            if (!why.isEmpty()) {
                // Nothing was printed: said plainly, never counted as printed.
                dlg.printerRefused = true;
                busy.restore();
                MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, &dlg);
                return false;
            }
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
        // By its kind: a file or folder the user mends, another station
        // holding the file or changing the data meanwhile: said plainly,
        // the dialog kept.
        if (IsPlainRefusal(e.error()))
            LogRefusal(QStringLiteral("RepPrint:") + job.opcja, e.error());
        if (KindOf(e) == ErrorKind::File || KindOf(e) == ErrorKind::NoRoom)
            MsgBox(UserFileMessage(e), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, &dlg);
        else if (IsPlainRefusal(e.error()))
            MsgBox(e.error().description, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, &dlg);
        // A cause in the printout's own amounts is said plainly.
        else if (const QString why = report::PrintoutDataReason(e); !why.isEmpty())
            MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, &dlg);
        else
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
