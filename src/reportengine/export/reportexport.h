#pragma once
// Exporting a report to a file in one of the export dialog's formats (the
// codes of ExpFormat, engine/reports/expopcje.h). The data formats (CSV, TSV,
// character-separated text, TTX, DIF, Excel) are written from the report's
// bound rows, one line (or sheet row) per record with the columns of its
// details sections; the page formats (PDF, plain text, RTF and Word, HTML and
// DHTML) from the laid-out pages. Every file is written under a temporary
// name beside the target and renamed over it when complete, so a failed,
// stopped or killed export leaves the file that was there.
#include "engine/reports/expopcje.h"
#include "reportengine/reportmodel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace lumo::report {

// Called now and then with the work done and the whole (rows or pages);
// answering false stops the export (it then throws, and no file changes).
using ExportProgress = std::function<bool(int done, int total)>;

// Writes the report in `format` to `path` with the options of `opcje` (the
// separators, the Excel, HTML and page-range settings of that format).
// Returns the files written (several for HTML with separated pages). A
// failure throws lumo::Error with a Polish message.
QStringList ExportReport(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                         const ExportProgress &progress = {});

// One column of the data formats: a field object of a details section, left
// to right; its heading is the page header's text above it (else the field's
// name).
struct ExportColumn {
    QString heading;
    QString field;
    int column = -1; // in the report's rows
    FieldKind kind = FieldKind::Text;
    ValueFormat format = ValueFormat::Auto;
    double left = 0, width = 0; // twips
};
std::vector<ExportColumn> ExportColumns(Report &report);

} // namespace lumo::report
