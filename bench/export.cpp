// A listing of 100,000 cash documents exported to CSV and to xlsx by the
// report exporters, beside a bare writer of the same rows in the same run: a
// plain C++ stream for CSV, a bare libxlsxwriter loop for xlsx. Prints the
// times and the ratios (goal: within 2x).
#include "benchlisting.h"
#include "core/currency.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/reportdesc.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>

namespace {

// Every figure is over this many rows: the bound table, the two bare writers' loops and the
// printed heading.
constexpr int kRows = 100000;

lumo::report::RowTable rows()
{
    lumo::report::RowTable t;
    t.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Nazkon"), QStringLiteral("Ma"),
                  QStringLiteral("Wn")});
    t.reserve(kRows);
    // Row i gets the number "KP/i" and the date 2024-01-01 plus i % 365 days. There are 500
    // distinct contractor names. Ma is built from i and 50, and Wn is set only on every third row.
    // For i = 3 the row is KP/3, 2024-01-04, "Kontrahent 3 Łódź", with a Wn of 3.
    for (int i = 1; i <= kRows; ++i)
        t.appendRow({QStringLiteral("KP/%1").arg(i), QDate(2024, 1, 1).addDays(i % 365),
                     QStringLiteral("Kontrahent %1 Łódź").arg(i % 500),
                     QVariant::fromValue(lumo::Currency::fromParts(i, 50)),
                     i % 3 == 0 ? QVariant::fromValue(lumo::Currency::fromInt(i)) : QVariant()});
    // The table goes to report->bind in main, and both the exporters and the bare writers read it
    // back through report->rows().
    return t;
}

// The bare CSV writer: the same rows and texts through a std::ofstream.
void bareCsv(const lumo::report::RowTable &t, const QString &path)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "\xEF\xBB\xBF\"Numer\",\"Data\",\"Kontrahent\",\"Wpłaty\",\"Wypłaty\"\r\n";
    for (int r = 0; r < t.rowCount(); ++r) {
        // The amount field is not quoted, so any comma in the formatted amount becomes a dot;
        // otherwise the field would split in two.
        out << '"' << t.at(r, 0).toString().toStdString() << "\","
            << t.at(r, 1).toDate().toString(Qt::ISODate).toStdString() << ",\"" << t.at(r, 2).toString().toStdString()
            << "\","
            << t.at(r, 3)
                   .value<lumo::Currency>()
                   .format(2, false)
                   .replace(QLatin1Char(','), QLatin1Char('.'))
                   .toStdString()
            << ',';
        // The comma before this field is always written, so a row with no Wn still has five fields
        // and ends "...,<Ma>,".
        if (!t.at(r, 4).isNull())
            out << t.at(r, 4)
                       .value<lumo::Currency>()
                       .format(2, false)
                       .replace(QLatin1Char(','), QLatin1Char('.'))
                       .toStdString();
        out << "\r\n";
    }
}

// The bare xlsx writer: the same cells through libxlsxwriter.
void bareXlsx(const lumo::report::RowTable &t, const QString &path)
{
    lxw_workbook_options o{};
    // In constant-memory mode libxlsxwriter flushes each row as it goes, so rows must be written
    // in increasing order, as the loop below does.
    o.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.toUtf8().constData(), &o);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int r = 0; r < t.rowCount(); ++r) {
        // The data starts in row 0; this writer puts no heading row above it.
        worksheet_write_string(ws, lxw_row_t(r), 0, t.at(r, 0).toString().toUtf8().constData(), nullptr);
        const QDate d = t.at(r, 1).toDate();
        // The time of day is zero, so the cell holds the date alone, shown through the
        // "dd.mm.yyyy" format.
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(r), 1, &dt, date);
        worksheet_write_string(ws, lxw_row_t(r), 2, t.at(r, 2).toString().toUtf8().constData(), nullptr);
        // The raw integer is divided by 10,000, so a raw value of 2,500,000 is written as 250.
        worksheet_write_number(ws, lxw_row_t(r), 3, double(t.at(r, 3).value<lumo::Currency>().raw()) / 1e4, money);
        if (!t.at(r, 4).isNull())
            worksheet_write_number(ws, lxw_row_t(r), 4, double(t.at(r, 4).value<lumo::Currency>().raw()) / 1e4, money);
    }
    // The file is finished here, so the time includes it.
    workbook_close(wb);
}

template <class F>
double timed(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Nanoseconds are divided by 1e6 to give milliseconds, the unit printed by main.
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Both paths are rewritten on each pass, and the folder is removed when main returns.
    QTemporaryDir dir;
    auto report = lumo::report::LoadDesignerJson(benchutil::kListingDesigner, QStringLiteral("bench"));
    report->bind(rows());
    const lumo::report::RowTable &t = report->rows();
    std::printf("Export of a %d-row listing (ms; ratio ours / bare)\n", kRows);
    for (int code : {lumo::ExpFormat::CSV, lumo::ExpFormat::Excel80}) {
        lumo::ExpOpcje o;
        lumo::ExpUstawFormat(o, code, nullptr, QString());
        const QString ext = code == lumo::ExpFormat::CSV ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
        const QString oursPath = dir.filePath(QStringLiteral("ours") + ext);
        const QString barePath = dir.filePath(QStringLiteral("bare") + ext);
        // Each twice, the better time counted (the first run warms the caches).
        double oursMs = 1e18, bareMs = 1e18;
        // Each writer runs twice and the lower time is kept. The bare writer goes first in each
        // pass.
        for (int i = 0; i < 2; ++i) {
            bareMs = std::min(bareMs, timed([&] {
                                  if (code == lumo::ExpFormat::CSV)
                                      bareCsv(t, barePath);
                                  else
                                      bareXlsx(t, barePath);
                              }));
            oursMs = std::min(oursMs, timed([&] { lumo::report::ExportReport(*report, o, code, oursPath); }));
        }
        // A ratio above 1 means the report exporter was slower. For example, 300 ms against 150 ms
        // prints 2.00, the stated goal.
        std::printf("  %-5s ours %8.1f  bare %8.1f  ratio %.2f\n", code == lumo::ExpFormat::CSV ? "CSV" : "xlsx",
                    oursMs, bareMs, oursMs / bareMs);
    }
    return 0;
}
