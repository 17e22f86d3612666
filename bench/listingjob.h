#pragma once
// The print job of "Raport - dokumenty kasowe" by number (rapRPDOK1) over
// register 1, as the print dialog makes it with its parameters as they come
// from the catalogue: the printout the printout benchmarks take.
#include "engine/reports/katalog.h"
#include "engine/reports/printjob.h"
#include "engine/reports/repparam.h"

namespace benchutil {

// `sortuj`: the column the listing is sorted by as the dialog offers it
// ("8": the contractor's name, an order no index serves); empty: by number.
inline lumo::PrintJob ListingJob(const QString &opcja, const QString &sortuj = QString())
{
    lumo::PrintJob j;
    j.opcja = opcja;
    j.szablon = QStringLiteral("rapRPDOK1");
    j.rejestr = 1;
    j.rejestrNazwa = QStringLiteral("Kasa");
    j.waluta = QStringLiteral("PLN");
    for (const lumo::RepParam &p : lumo::RepKatalogParametry(QStringLiteral("RPDOK"), 1))
        lumo::RepParamAdd(j.parametry, p);
    for (int i = 1; i <= j.parametry.last() && !sortuj.isEmpty(); ++i)
        if (j.parametry.at(i).clause == QLatin1String("ORDER"))
            j.parametry.at(i).value = sortuj;
    j.styl = lumo::RepStyle();
    j.ident = QString();
    j.bezlogo = true;
    return j;
}

} // namespace benchutil
