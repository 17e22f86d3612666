#include "reportui/repprintui.h"

#include "controls/kvllist.h"
#include "controls/kvlfields.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/reportcalls.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/rapteksty.h"
#include "engine/reports/repparam.h"
#include "engine/reports/repstyle.h"
#include "reportengine/repsetstyle.h"
#include "reportui/printoutrun.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"
#include "reportui/reportprint.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>

namespace lumo {

namespace {

class DialogHost final : public report::RepPrintHost {
public:
    explicit DialogHost(rapPrint &dlg) : m_dlg(dlg) {}
    Database *database() override { return DaoDatabase(); }
    QWidget *owner() override { return &m_dlg; }
    void progress(int percent) override
    {
        if (m_dlg.barDruk)
            m_dlg.barDruk->setValue(percent);
    }
    int liczbaKopii() override { return m_dlg.upLiczbaKopi ? m_dlg.upLiczbaKopi->value() : 1; }
    report::TekstyKontekst teksty() override { return DialogTeksty(m_dlg); }
    void preview(std::shared_ptr<report::Report> report) override
    {
        auto *view = new rapView(std::move(report), &m_dlg);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->oknoParent = &m_dlg;
        view->zoom(100);
        QCoreApplication::processEvents();
        ShowModal(view, &m_dlg);
    }
    void print(report::Report &report, const report::PrintRange &range) override
    {
        PrintReportOn(report, QString(), range);
    }

private:
    rapPrint &m_dlg;
};

} // namespace

report::TekstyKontekst DialogTeksty(rapPrint &dlg)
{
    report::TekstyKontekst k;
    k.db = DaoDatabase();
    for (int i = 1; i <= 8; ++i)
        k.parRap << dlg.ParRap[i];
    k.rejestr = RepBiezacyRejestr();
    if (k.db) {
        const RejestrOpis r = RejestrCzytaj(*k.db, k.rejestr);
        k.rejestrNazwa = r.nazwa;
        k.waluta = r.waluta;
        k.autoRaport = r.autoRaport;
    }
    k.uzytkownik = BaseUser().displayName;
    for (const RepParam &p : RapParametry().rows)
        k.parametry.push_back({p.value, p.display});
    return k;
}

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
    printer.setDocName(report.title.isEmpty() ? report.name : report.title);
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

bool RunRepPrint(rapPrint &dlg, const PrintoutRequest &request, bool &powtorz)
{
    report::RepPrintRequest r;
    r.opcja = request.opcja;
    r.szablon = request.szablon;
    r.bezlogo = request.bezlogo;
    r.liczbaKopii = request.liczbaKopii;
    r.sortuj = request.sortuj;
    r.odStrony = request.odStrony;
    r.doStrony = request.doStrony;
    r.plik = request.plik;
    r.opcjeEksportu = request.opcjeEksportu;
    const int at = dlg.lstSzablon ? dlg.lstSzablon->ListIndex() : -1;
    const RepParamTable &t = RapParametry();
    if (at >= 0 && at < t.szablonOpis.size())
        r.opis = t.szablonOpis.at(at);
    if (at >= 0 && at < t.szablonFormat.size())
        r.format = t.szablonFormat.at(at);
    DialogHost host(dlg);
    return report::RepPrint(host, r, powtorz, dlg.objReport);
}

void InstallPrintoutRun()
{
    setPrintoutRun(RunRepPrint);
    // The report style: read once from the database, applied to every printout.
    report::RepStyleHook style = report::setRepStyleHook({});
    if (!style.read && !style.apply) {
        style.read = [] { RepStyleRead(DaoDatabase(), RapStyl()); };
        style.apply = [](report::Report &r, const report::RepStyleArgs &a) {
            report::RepSetStyle(r, RapStyl(), a.naglowki, a.filtrOpis, a.opis, a.format, a.ident, a.bezlogo);
        };
    }
    report::setRepStyleHook(std::move(style));
}

} // namespace lumo
