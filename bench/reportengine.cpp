// A cash document listing of 1,000, 10,000 and 100,000 rows laid out and
// written to PDF by the report engine, beside a bare loop that draws the same
// texts at the same places with QPainter on a QPdfWriter, in the same run.
#include "benchlisting.h"
#include "benchutil.h"
#include "core/recordset.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns the process's peak resident set size in kB from the VmHWM line of /proc/self/status, or
// 0 when no such line is found. A line "VmHWM:   123456 kB" loses its six-character tag, is
// trimmed to "123456 kB" and split at the space, giving 123456. Being a high-water mark, it never
// drops between the row counts of main.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Times the report engine on the listing from loading the design through binding, page counting
// and writing. Each printed part is the difference of two cumulative readings. The page count goes
// back through pages so that bare can print the same "page of total" footer.
double ours(lumo::Database &db, const QString &pdf, int &pages)
{
    QElapsedTimer t;
    t.start();
    auto r = lumo::report::LoadDesignerJson(benchutil::kListingDesigner, QStringLiteral("bench"));
    // As a printout binds its rows: the query read as the pages are laid out.
    r->bind(db, QStringLiteral("SELECT numer, data, nazkon, ma, wn FROM docs ORDER BY id"));
    const double bound = t.nsecsElapsed() / 1e6;
    pages = r->pageCount();
    const double counted = t.nsecsElapsed() / 1e6;
    lumo::report::WritePdf(*r, pdf);
    const double all = t.nsecsElapsed() / 1e6;
    std::printf("  (ours: bind %.0f ms, count pages %.0f ms, draw and write %.0f ms)\n", bound, counted - bound,
                all - counted);
    return all;
}

// The same texts at the same places, by hand: the rows read from the same
// query, 55 rows a page under the same header, the page footer's number.
// With `noShaping` its font is set as the report engine sets its fonts.
double bare(lumo::Database &db, const QString &pdf, int pagesTotal, bool noShaping)
{
    QElapsedTimer t;
    t.start();
    lumo::Recordset rs(db);
    rs.open(QStringLiteral("SELECT numer, data, nazkon, ma, wn FROM docs ORDER BY id"));
    QPdfWriter w(pdf);
    w.setResolution(1200);
    w.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point, QMarginsF()));
    QPainter p(&w);
    // At 1200 dots per inch, scaling by 1200/1440 makes one drawing unit 1/1440 inch, so every
    // coordinate below is in those units.
    p.scale(1200.0 / 1440, 1200.0 / 1440);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(180);
    if (noShaping)
        f.setStyleStrategy(QFont::PreferNoShaping);
    p.setFont(f);
    const double x[5] = {567, 567 + 1600, 567 + 3000, 567 + 7100, 567 + 9000};
    const QString heads[5] = {QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Kontrahent"),
                              QStringLiteral("Wpłaty"), QStringLiteral("Wypłaty")};
    // body is the lowest y a row may reach, and the footer's baseline sits 180 below it.
    const double body = 16838 - 567 - 300;
    double y = body;
    int page = 0;
    auto footer = [&] {
        p.drawText(QPointF(567, body + 180), QStringLiteral("Strona %1 z %2").arg(page).arg(pagesTotal));
    };
    while (!rs.eof()) {
        // A new page begins when the next 260-unit row would pass body. For the first row y equals
        // body, so the first header is drawn without a footer or newPage, because page is still 0.
        if (y + 260 > body) {
            if (page > 0) {
                footer();
                w.newPage();
            }
            ++page;
            for (int i = 0; i < 5; ++i)
                p.drawText(QPointF(x[i], 567 + 180), heads[i]);
            y = 567 + 400;
        }
        // wn is NULL for most generated rows, and an empty cell is drawn for it instead of a
        // formatted amount.
        const QString cells[5] = {
            rs.text(QStringLiteral("numer")), rs.date(QStringLiteral("data")).toString(QStringLiteral("dd.MM.yyyy")),
            rs.text(QStringLiteral("nazkon")), rs.currency(QStringLiteral("ma")).format(2),
            rs.isNull(QStringLiteral("wn")) ? QString() : rs.currency(QStringLiteral("wn")).format(2)};
        for (int i = 0; i < 5; ++i)
            p.drawText(QPointF(x[i], y + 180), cells[i]);
        y += 260;
        rs.moveNext();
    }
    // The last page's footer is drawn after the loop, since the loop only writes a footer when it
    // starts a following page.
    footer();
    p.end();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication, which QPdfWriter and font handling need, start
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%8s %6s %10s %10s %6s %14s %6s %12s %12s\n", "rows", "pages", "ours ms", "bare ms", "ratio",
                "bare unshaped", "ratio", "ours us/row", "peak RSS MB");
    for (int n : {1000, 10000, 100000}) {
        // Each row count gets its own database file in the temporary directory, while the three
        // PDF names are reused and overwritten on every pass.
        auto db = benchutil::NewSchemaDatabase(dir.filePath(QStringLiteral("b%1.db").arg(n)));
        db->execute(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, numer TEXT, data TEXT, nazkon TEXT, "
                                   "ma INTEGER, wn INTEGER)"));
        // A recursive CTE counts i from 1 to the bound n, so all n rows are inserted by one
        // statement; wn is set only when i is divisible by 3 and is NULL otherwise.
        db->execute(
            QStringLiteral(
                "INSERT INTO docs (numer, data, nazkon, ma, wn) "
                "SELECT 'KP/' || i, date('2024-01-01', '+' || (i % 365) || ' days'), "
                "'Kontrahent ' || i || ' Łódź, ul. Żółta', i * 10000 + 5000, "
                "CASE WHEN i % 3 = 0 THEN i * 10000 END FROM "
                "(WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ?) SELECT i FROM c)"),
            {n});
        int pages = 0;
        const double a = ours(*db, dir.filePath(QStringLiteral("ours.pdf")), pages);
        const double b = bare(*db, dir.filePath(QStringLiteral("bare.pdf")), pages, false);
        const double c = bare(*db, dir.filePath(QStringLiteral("bare2.pdf")), pages, true);
        // Both ratios divide the engine's time by a bare time. us/row is ms times 1000 over n, so
        // 2500 ms for 10,000 rows prints 250.0.
        std::printf("%8d %6d %10.0f %10.0f %6.2f %14.0f %6.2f %12.1f %12.1f\n", n, pages, a, b, a / b, c, a / c,
                    a * 1000 / n, peakKb() / 1024.0);
        // Flushed after each row so the table shows each size as it finishes.
        std::fflush(stdout);
    }
    return 0;
}
