/*
 * Runs one printout from its template: the style hook's read step once, then the record source's
 * SQL opened on the host's database, the designer created and bound to the rows, the style hook
 * and the program texts applied, and finally a preview, print or export through the host.
 * Function-local statics hold the style hook, whether its read has run, and the two factory seams.
 * Each setter swaps in its value and hands back the previous one, so a caller can put it back.
 * Every refusal or failure clears the host's progress and the busy cursor before its message.
 */
#include "reportengine/repprint.h"

#include "core/apperror.h"
#include "core/recordset.h"
#include "core/session.h"
#include "engine/reports/expopcje.h"
#include "platform/desktop.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/rapcreate.h"

#include <utility>

namespace lumo::report {

namespace {

RepStyleHook &styleHook()
{
    static RepStyleHook h;
    return h;
}
bool &styleRead()
{
    static bool read = false;
    return read;
}
RapRecordSourceFn &sourceFn()
{
    static RapRecordSourceFn f;
    return f;
}
RapCreateFn &createFn()
{
    static RapCreateFn f;
    return f;
}

} // namespace

RepStyleHook setRepStyleHook(RepStyleHook hook)
{
    // The flag is cleared before the swap, so a newly installed hook's read step runs again before
    // the next printout.
    styleRead() = false;
    return std::exchange(styleHook(), std::move(hook));
}
// An empty function puts the program's own source back, because recordSource and create test it
// before calling.
RapRecordSourceFn setRapRecordSource(RapRecordSourceFn fn) { return std::exchange(sourceFn(), std::move(fn)); }
RapCreateFn setRapCreate(RapCreateFn fn) { return std::exchange(createFn(), std::move(fn)); }

namespace {

// Without a database no template has a source.
RapZrodlo recordSource(Database *db, const QString &szablon, const RapWejscie &we)
{
    if (!db)
        return {};
    return sourceFn() ? sourceFn()(*db, szablon, we) : lumo::RapRecordSource(*db, szablon, we);
}

std::unique_ptr<Report> create(const QString &szablon)
{
    return createFn() ? createFn()(szablon) : lumo::RapCreate(szablon);
}

} // namespace

QString RepBrakSqlText(const QString &szablon)
{
    return QStringLiteral("Nieokreślona komenda SQL raportu dla szablonu: ") + szablon;
}
QString RepBrakDanychText() { return QStringLiteral("Brak danych  - nie można utworzyć raportu."); }
QString RepBrakDanychTitle() { return QStringLiteral("Błąd tworzenia raportu"); }
QString RepBrakSzablonuText()
{
    return QStringLiteral("Szablon raportu nie został załadowany. Operacja wydruku zostanie przerwana.");
}

// When request.plik is empty, the user picks a file in the desktop's save dialog, named after the
// template plus ".pdf" by default. A cancelled dialog gives an empty path and returns false, which
// RepPrint passes on as its own result.
bool RepPrintHost::exportReport(Report &report, const RepPrintRequest &request)
{
    // The export dialog has filled the process's export options: their format
    // and file.
    if (request.opcjeEksportu) {
        const ExpOpcje &o = ProcessExpOpcje();
        ExportReport(report, o, o.FormatType, o.DiskFileName);
        return true;
    }
    QString path = request.plik;
    if (path.isEmpty()) {
        FileRequest f;
        f.title = QStringLiteral("Zapisz wydruk do pliku");
        f.fileName = request.szablon + QStringLiteral(".pdf");
        f.filter = QStringLiteral("Dokument PDF (*.pdf)");
        f.owner = owner();
        path = desktop().saveFile(f);
        if (path.isEmpty())
            return false;
    }
    WritePdf(report, path);
    return true;
}

bool RepPrint(RepPrintHost &host, const RepPrintRequest &request, bool &powtorz, std::shared_ptr<Report> &objReport)
{
    const QString &opcja = request.opcja;
    BusyCursor busy;
    host.progress(1);
    try {
        // The flag is set only after read returns, so a read that throws is tried again on the
        // next run.
        if (!styleRead() && styleHook().read) {
            styleHook().read();
            styleRead() = true;
        }
        host.progress(5);
        const TekstyKontekst teksty = host.teksty();
        Database *db = host.database();
        const RapZrodlo zrodlo = recordSource(db, request.szablon, teksty);
        // SQL of only whitespace is refused before the database is opened, and objReport keeps the
        // previous designer.
        if (zrodlo.sql.trimmed().isEmpty()) {
            busy.restore();
            host.progress(0);
            MsgBox(RepBrakSqlText(request.szablon), MsgButtons::Ok, MsgIcon::Information, QString(), 1, host.owner());
            return false;
        }
        host.progress(10);
        OpenDatabaseOrRaise(db);
        Recordset rs(*db);
        rs.open(zrodlo.sql, zrodlo.params);
        if (rs.eof()) {
            busy.restore();
            host.progress(0);
            MsgBox(RepBrakDanychText(), MsgButtons::Ok, MsgIcon::Information, RepBrakDanychTitle(), 1, host.owner());
            return false;
        }
        host.progress(20);
        const QString ident = BaseParRead(db, request.szablon, QString());
        host.progress(30);
        // From here on, a missing designer or any thrown error leaves objReport empty instead of
        // holding the previous report.
        objReport.reset();
        std::shared_ptr<Report> report(create(request.szablon));
        if (!report) {
            busy.restore();
            MsgBox(RepBrakSzablonuText(), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, host.owner());
            return false;
        }
        objReport = report;
        host.progress(50);
        host.progress(55);
        report->bind(rs);
        rs.close();
        host.progress(60);
        if (styleHook().apply)
            styleHook().apply(*report, {zrodlo.naglowek, zrodlo.filtrOpis.value_or(QString()), request.opis,
                                        request.format, ident, request.bezlogo});
        host.progress(80);
        // powtorz goes to RapSetTexts by reference, so whatever it leaves there reaches the
        // caller.
        RapSetTexts(teksty, *report, request.szablon, opcja, powtorz);
        host.progress(100);

        // Any opcja other than these three exact texts falls through to return true with no
        // output.
        if (opcja == QLatin1String("Podglad")) {
            host.progress(0);
            busy.restore();
            host.preview(report);
        } else if (opcja == QLatin1String("Drukuj")) {
            host.progress(0);
            PrintRange range;
            // A request with liczbaKopii 0 takes the host's count, 1 by default.
            range.copies = request.liczbaKopii > 0 ? request.liczbaKopii : host.liczbaKopii();
            range.collate = request.sortuj;
            int od = request.odStrony, do_ = request.doStrony;
            // A payment demand is one page.
            if (request.szablon.contains(QLatin1String("rapWNDOK")))
                od = do_ = 1;
            // A range is set only for a positive start page, and the end is raised to the start
            // when it is lower. For example, od 3 and do_ 0 give pages 3 to 3, while od 0 leaves
            // the range at its defaults.
            if (od > 0) {
                range.from = od;
                range.to = qMax(od, do_);
            }
            host.print(*report, range);
        } else if (opcja == QLatin1String("Export")) {
            host.progress(0);
            busy.restore();
            if (!host.exportReport(*report, request))
                return false;
        }
        return true;
    } catch (const Error &e) {
        host.progress(0);
        objReport.reset();
        busy.restore();
        ErrorReport(QStringLiteral("RepPrint:") + opcja, e);
    } catch (const std::exception &e) {
        host.progress(0);
        objReport.reset();
        busy.restore();
        ErrorReport(QStringLiteral("RepPrint:") + opcja, AppError{5, ProductName(), QString::fromLocal8Bit(e.what())});
    }
    return false;
}

} // namespace lumo::report
