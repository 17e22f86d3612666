/*
 * Describes each printable template as a row keyed by its set (zestaw), finds rows, builds a
 * template's report and prepares a print job from it. PreparePrintout is the main path: it reads
 * the page style, asks the row's source for a query, creates the report from the row's designer,
 * binds the rows, then applies the style, the row's texts and a document name built by
 * PrintoutName. Every step that cannot go on returns a PreparedPrintout holding only a refusal: a
 * message, an icon and an optional title. JobPrintRange turns the job's copies and pages into a
 * print range, forcing one-page templates to page 1.
 */
#include "reportengine/printout.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/session.h"
#include "engine/reports/repstyle.h"
#include "platform/busy.h"
#include "reportengine/programtexts.h"
#include "reportengine/repsetstyle.h"
#include "reportengine/reportdesc.h"

#include <algorithm>

namespace lumo::report {

// The table is a function-local static, built on the first call and never changed, so
// FindPrintTemplate can return pointers into it for the rest of the program. Several rows share
// one designer under different keys: the RPDOK rows print on the KADOK designers, and both
// business-card rows use rapWIKON1 with different text hooks.
const QVector<PrintTemplate> &PrintTemplates()
{
    // The listings of the cash documents by the report parameters print on
    // the list's designers; the full business card on the basic one.
    static const QVector<PrintTemplate> rows = {
        {"DOKKP", "rapDOKKP1", "A4", "Dokument kasowy", "rapDOKKP1", RapZrodloDokument, TekstyDokumentu, KodDokumentu},
        {"DOKKP", "rapDOKKP2", "A4", "Dokument kasowy - Oryginał + Kopia", "rapDOKKP2", RapZrodloDokument,
         TekstyDokumentuZKopia, KodDokumentu},
        {"DOKKP", "rapDOKKP3", "A5", "Dokument kasowy", "rapDOKKP3", RapZrodloDokument, TekstyDokumentu, KodDokumentu},
        {"KADOK", "rapKADOK1", "A4", "Dokument, Numer, Data, Za co, Wpłaty, Wypłaty", "rapKADOK1",
         RapZrodloListaDokumentow, TekstyListyDokumentow},
        {"KADOK", "rapKADOK4", "A4", "Dokument, Kontrahent, Wpłaty, Wypłaty, Za co", "rapKADOK4",
         RapZrodloListaDokumentow, TekstyListyDokumentowZWystawca},
        {"KADOK", "rapKADOK2", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Za co", "rapKADOK2",
         RapZrodloListaDokumentow, TekstyListyDokumentow},
        {"KADOK", "rapKADOK3", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Saldo, Za co", "rapKADOK3",
         RapZrodloListaDokumentow, TekstyListyDokumentow},
        {"KADOK", "rapKADOK6", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Saldo, Za co, uwagi", "rapKADOK6",
         RapZrodloListaDokumentow, TekstyListyDokumentow},
        {"RPDOK", "rapRPDOK1", "A4", "Dokument, Numer, Data, Za co, Wpłaty, Wypłaty", "rapKADOK1",
         RapZrodloDokumentyKasowe, TekstyDokumentowKasowych},
        {"RPDOK", "rapRPDOK4", "A4", "Dokument, Kontrahent, Wpłaty, Wypłaty, Za co", "rapKADOK4",
         RapZrodloDokumentyKasowe, TekstyDokumentowKasowych},
        {"RPDOK", "rapRPDOK2", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Za co", "rapKADOK2",
         RapZrodloDokumentyKasowe, TekstyDokumentowKasowych},
        {"RPDOK", "rapRPDOK5", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Za co, uwagi", "rapKADOK5",
         RapZrodloDokumentyKasowe, TekstyDokumentowKasowych},
        {"RPDOK", "rapRPDOK3", "A4<->", "Dokument, Kontrahent, Wpłaty, Wypłaty, Saldo, Za co", "rapKADOK3",
         RapZrodloDokumentyKasowe, TekstyDokumentowKasowych},
        {"RPZES", "rapKAZRK1", "A4", "Numer, Data, Stan pocz., Wpłaty, Wypłaty, Stan końcowy", "rapKAZRK1",
         RapZrodloZestawienie, TekstyZestawienia},
        {"DOKRK", "rapDOKRK1", "A4", "Raport kasowy (za co, kwota)", "rapDOKRK1", RapZrodloRaport, TekstyRaportu},
        {"DOKRK", "rapDOKRK3", "A4", "Raport kasowy (kontrahent, kwota)", "rapDOKRK3", RapZrodloRaport, TekstyRaportu},
        {"DOKRK", "rapDOKRK2", "A4<->", "Raport kasowy (kontrahent, kwota, za co)", "rapDOKRK2", RapZrodloRaport,
         TekstyRaportu},
        {"DOKRK", "rapDOKRK4", "A4<->", "Raport kasowy (kontrahent, kwota, Saldo, za co)", "rapDOKRK4", RapZrodloRaport,
         TekstyRaportu},
        {"DOKRK", "rapDOKRK5", "A4<->", "Raport kasowy (kontrahent, kwota, Saldo, za co, uwagi)", "rapDOKRK5",
         RapZrodloRaport, TekstyRaportu},
        {"DOKRK", "rapDOKRK6", "A4<->", "Raport kasowy (tytuł, kontrahent, kwota, Saldo, księgowanie)", "rapDOKRK6",
         RapZrodloRaport, TekstyRaportu},
        {"KARAP", "rapKARAP1", "A4", "Numer, Data, Wpłaty, Wypłaty, Stan końcowy", "rapKARAP1", RapZrodloListaRaportow,
         TekstyListyRaportow},
        {"WIKON", "rapWIKON1", "A4", "Wizytówka - Dane podstawowe", "rapWIKON1", RapZrodloWizytowka, TekstyWizytowki},
        {"WIKON", "rapWIKON2", "A4", "Wizytówka - Pełna", "rapWIKON1", RapZrodloWizytowka, TekstyWizytowkiPelnej},
        {"WIKON", "rapKOKON1", "A4<->", "Adres na kopercie", "rapKOKON1", RapZrodloKoperta, TekstyKoperty, KodKoperty},
        {"SWKON", "rapSWKON1", "A4", "NIP, Nazwa, Adres", "rapSWKON1", RapZrodloListaKontrahentow},
        {"SWKON", "rapSWKON2", "A4<->", "NIP, Nazwa, Adres, Telefon, Faks", "rapSWKON2", RapZrodloListaKontrahentow},
        {"SWKON", "rapSWKON3", "A4", "NIP, Nazwa, Adres, Telefon, E-Mail", "rapSWKON3", RapZrodloListaKontrahentow},
        {"SWKON", "rapSWKON4", "A4<->", "NIP, Nazwa, Adres, Telefon, E-Mail, Bank", "rapSWKON4",
         RapZrodloListaKontrahentow},
        {"KAROZ", "rapKAROZ1", "A4<->", "Numer, Data, Kontrahent, Należności, Zobowiązania", "rapKAROZ1",
         RapZrodloRozrachunki},
        // The payment demand is offered but has no designer in this program:
        // choosing it says so. It prints one page.
        {"DOKWE", "rapDOKWE", "A4<->", "Wezwanie do zapłaty", nullptr, {}, {}, {}, true},
    };
    return rows;
}

// A linear search in which the first row with an equal key wins. It returns a pointer into the
// given table, so that table must outlive the pointer. An unknown key gives null.
const PrintTemplate *FindPrintTemplate(const QString &key, const QVector<PrintTemplate> &table)
{
    for (const PrintTemplate &t : table)
        if (key == QLatin1String(t.key))
            return &t;
    return nullptr;
}

// Lists one set's rows in table order. The format is decoded as Latin-1, while the description is
// decoded as UTF-8 because it holds Polish letters. An unknown set gives an empty vector.
QVector<RepSzablon> RepKatalogSzablony(const QString &zestaw)
{
    QVector<RepSzablon> out;
    for (const PrintTemplate &t : PrintTemplates())
        if (zestaw == QLatin1String(t.zestaw))
            out.push_back({t.name(), QString::fromLatin1(t.format), QString::fromUtf8(t.opis)});
    return out;
}

// Gives null both for a row without a designer (the payment demand) and when CreateDesigner gives
// nothing. The row's code hook runs only on a created report, before the caller binds any rows.
std::unique_ptr<Report> RapCreate(const PrintTemplate &t, const TekstyKontekst &k)
{
    if (!t.designer)
        return nullptr;
    std::unique_ptr<Report> r = CreateDesigner(QString::fromLatin1(t.designer));
    if (r && t.code)
        t.code(k, *r);
    return r;
}

QString RepBrakSqlText(const QString &szablon)
{
    return QStringLiteral("Nieokreślona komenda SQL raportu dla szablonu: ") + szablon;
}
// Any other error, or an Overflow raised elsewhere, gives an empty string, so the caller keeps its
// own message.
QString PrintoutDataReason(const Error &e)
{
    // Money arithmetic (Currency, the reports' sums) raises Overflow when a
    // result passes its range; nothing else a printout does raises it.
    if (e.number() != ErrNo::Overflow || e.error().source != ProductName())
        return QString();
    return QStringLiteral("Nie można przygotować wydruku: kwoty są za duże, by je zsumować (suma przekracza "
                          "%1). Wybierz mniej dokumentów, np. krótszy okres.")
        .arg(Currency::max().format(2));
}

QString RepBrakDanychText() { return QStringLiteral("Brak danych  - nie można utworzyć raportu."); }
QString RepBrakDanychTitle() { return QStringLiteral("Błąd tworzenia raportu"); }
QString RepBrakSzablonuText()
{
    return QStringLiteral("Szablon raportu nie został załadowany. Operacja wydruku zostanie przerwana.");
}

namespace {

// Wraps a refusal in an otherwise empty result; the title is empty unless given.
PreparedPrintout refused(const QString &text, MsgIcon icon, const QString &title = QString())
{
    PreparedPrintout out;
    out.refusal = PrintRefusal{text, icon, title};
    return out;
}

} // namespace

// Progress is optional and only ever rises (1, 5, 10, 20, 30, 50 … 100). An Error raised outside
// the bind's catch reaches the caller. The busy cursor lasts for the whole call, refusals
// included.
PreparedPrintout PreparePrintout(Database *db, const PrintJob &job, const PrintTemplate *row,
                                 const std::function<void(int)> &progress)
{
    const auto step = [&](int percent) {
        if (progress)
            progress(percent);
    };
    BusyCursor busy;
    step(1);
    // A style carried by the job replaces the one stored in the database.
    RepStyle styl;
    if (job.styl)
        styl = *job.styl;
    else
        RepStyleRead(db, styl);
    step(5);
    // Without a database or a source no template has a query: the source's
    // own reason when it gave one.
    RapZrodlo zrodlo;
    if (db && row && row->source)
        zrodlo = RapRecordSource(*db, job, row->source);
    // A blank query is the single refusal point for every case: no database, no row, a row without
    // a source, or a source that gave no query.
    if (zrodlo.sql.trimmed().isEmpty())
        return refused(zrodlo.komunikat.isEmpty() ? RepBrakSqlText(job.szablon) : zrodlo.komunikat,
                       MsgIcon::Information);
    step(10);
    OpenDatabaseOrRaise(db);
    const TekstyKontekst k(job, db);
    std::shared_ptr<Report> report(row ? RapCreate(*row, k) : nullptr);
    // The report is null when there is no row or the row has no designer. The query is still run
    // first, so an empty result reports no data rather than a missing template.
    if (!report) {
        // Whether the query gives a row at all: no rows is said first.
        {
            // The statement is scoped to this block, so it ends before the refusal is built; only
            // its first step is read.
            Statement first(*db, zrodlo.sql);
            first.bindAll(zrodlo.params);
            if (!first.step())
                return refused(RepBrakDanychText(), MsgIcon::Information, RepBrakDanychTitle());
        }
        step(20);
        step(30);
        // The repeated steps bring progress to 30 before refusing. bezSzablonu tells the caller
        // that it was the template, not the data, that was missing.
        PreparedPrintout out = refused(RepBrakSzablonuText(), MsgIcon::Exclamation);
        out.bezSzablonu = true;
        return out;
    }
    // The rows are taken once (or the set the job carries is printed again):
    // the count, every page and every export read that set only.
    const QStringList printed = report->printedFields();
    // The job's own set is reused only if it came from the same query and parameters and holds
    // every field the report prints. If a single printed field is missing, the rows are queried
    // again.
    const bool sameSet =
        job.zbior && job.zbior->takenFrom(zrodlo.sql, zrodlo.params)
        && std::all_of(printed.begin(), printed.end(), [&](const QString &f) { return job.zbior->column(f) >= 0; });
    // A preview takes its rows once its window is on the screen (a query
    // without a key its first row now); any other printout takes the whole
    // set here.
    const bool preview = job.opcja == QLatin1String("Podglad");
    if (sameSet) {
        report->bind(job.zbior);
    } else {
        try {
            // A query its source keyed is taken in short reads, one
            // without a key in one read.
            if (zrodlo.zapytanie.keyed() && zrodlo.zapytanie.sql() == zrodlo.sql)
                report->bind(*db, zrodlo.zapytanie, preview ? 0 : -1);
            else
                report->bind(*db, zrodlo.sql, zrodlo.params, preview ? 1 : -1);
        } catch (const Error &) {
            // A query without rows is refused as such, whatever it lacks.
            Statement first(*db, zrodlo.sql);
            first.bindAll(zrodlo.params);
            if (!first.step())
                return refused(RepBrakDanychText(), MsgIcon::Information, RepBrakDanychTitle());
            throw;
        }
    }
    // This check is reached after either bind path, including a reused set that holds no rows.
    if (report->rowSet()->empty())
        return refused(RepBrakDanychText(), MsgIcon::Information, RepBrakDanychTitle());
    step(20);
    // Without an identifier in the job, it comes from the base parameter named by the template,
    // with an empty default.
    const QString ident = job.ident ? *job.ident : BaseParValue(*db, job.szablon, QString());
    step(30);
    step(50);
    step(55);
    step(60);
    // The template's own description and page format unless the job names them.
    const QString opis = job.opis.isEmpty() ? QString::fromUtf8(row->opis) : job.opis;
    const QString format = job.format.isEmpty() ? QString::fromLatin1(row->format) : job.format;
    RepSetStyle(*report, styl, zrodlo.naglowek, zrodlo.filtrOpis.value_or(QString()), opis, format, ident, job.bezlogo,
                job.drukarka, db);
    step(80);
    // The text hook is optional and is told whether this is a preview.
    if (row->texts)
        row->texts(k, *report, job.opcja == QLatin1String("Podglad"));
    // The name is set last so it reads the title texts that the style and the text hook have just
    // placed in the headers.
    report->setDocumentName(PrintoutName(*row, job, *report));
    step(100);
    PreparedPrintout out;
    out.report = std::move(report);
    return out;
}

// Cash documents are named by their kind and number, each taken from the job's parameters 2 and 3,
// or else from the first row. Other sets use the page's title, and cash reports append the report
// number from parameter 2 or the first row's karap.Numer. If every part is empty, trimming turns
// the single blank into an empty name.
QString PrintoutName(const PrintTemplate &row, const PrintJob &job, const Report &report)
{
    const auto text = [](const QVariant &v) { return RepValueMissing(v) ? QString() : v.toString().simplified(); };
    // The first row's value, once it is taken (a preview's set is taken
    // after its window is shown: the job's values name it).
    const auto set = report.rowSet();
    // With no row set at all the report's own values are read. With a set that has taken no rows
    // yet (a preview before its window opens), first() gives empty strings.
    const bool held = !set || set->takenCount() > 0;
    const auto first = [&](const char *field) {
        return held && report.column(QLatin1String(field)) >= 0 ? text(report.value(0, QLatin1String(field)))
                                                                : QString();
    };
    const QString zestaw = QString::fromLatin1(row.zestaw);
    if (zestaw == QLatin1String("DOKKP")) {
        const QString rodzaj = text(job.par(2)).isEmpty() ? first("Inddok") : text(job.par(2));
        const QString numer = text(job.par(3)).isEmpty() ? first("Numer") : text(job.par(3));
        return (rodzaj + QLatin1Char(' ') + numer).trimmed();
    }
    // The title the page prints.
    QString tytul;
    for (const auto &s : report.sections) {
        if (s->suppressed || (s->kind != SectionKind::PageHeader && s->kind != SectionKind::ReportHeader))
            continue;
        // Only the first unsuppressed text object whose name starts with "tyt" counts. Its section
        // must be a page or report header, visited in order; later matches are skipped because
        // tytul is no longer empty.
        for (const auto &o : s->objects)
            if (tytul.isEmpty() && o->kind == ObjectKind::Text && !o->suppressed
                && o->name.startsWith(QLatin1String("tyt")))
                tytul = o->text.simplified();
    }
    if (tytul.isEmpty())
        tytul = job.opis.isEmpty() ? QString::fromUtf8(row.opis) : job.opis;
    if (zestaw == QLatin1String("DOKRK")) {
        const QString numer = text(job.par(2)).isEmpty() ? first("karap.Numer") : text(job.par(2));
        return (tytul + QLatin1Char(' ') + numer).trimmed();
    }
    return tytul;
}

// At least one copy is always printed. For example, odStrony 3 with doStrony 0 gives pages 3 to 3.
// Without a positive first page, from and to keep PrintRange's own values, which means a one-page
// template always gets page 1 to 1.
PrintRange JobPrintRange(const PrintJob &job, const PrintTemplate *row)
{
    PrintRange range;
    range.copies = qMax(1, job.kopie);
    range.collate = job.sortuj;
    int od = job.odStrony, do_ = job.doStrony;
    if (row && row->jednaStrona)
        od = do_ = 1;
    if (od > 0) {
        range.from = od;
        range.to = qMax(od, do_);
    }
    return range;
}

} // namespace lumo::report
