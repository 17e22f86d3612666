#pragma once
// Exporting a report to a file in one of the export dialog's formats (the
// codes of ExpFormat, engine/reports/expopcje.h). The data formats (CSV, TSV,
// character-separated text, TTX, DIF, Excel) are written from the report's
// bound rows, one line (or sheet row) per record with the values its details
// sections show (ExportColumns); the page formats (PDF, plain text, RTF and Word, HTML and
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

// One column of the data formats: a value each row shows on the page, left
// to right and top to bottom through the details sections: a field object,
// or a text object the designer's code writes for every row (an amount).
// Its heading is the page's own caption of it: the designer's `heading`,
// else a caption beside it or right above it in its section ("Operacja:",
// "Kwota"), else the page header's column caption over it, else the field's
// name. Values under one caption (an address over four fields) are one
// column joined as the page shows them; a value shown twice (a document with
// its copy) is one column.
struct ExportColumn {
    QString heading;
    QString field;   // the one field it shows; empty for a computed or joined value
    int column = -1; // in the report's rows; -1: read through ExportValues
    FieldKind kind = FieldKind::Text;
    ValueFormat format = ValueFormat::Auto;
    double left = 0, width = 0;                // twips
    std::vector<const ReportObject *> objects; // what it shows, in the page's order
    Section *section = nullptr;                // whose code writes a computed value
};
std::vector<ExportColumn> ExportColumns(Report &report);

// The values of the columns on one row at a time: a field's value as bound,
// a computed text as its section's code writes it for the row (an amount
// read back as an amount), joined values as text; Null where empty.
class ExportValues {
public:
    ExportValues(Report &report, const std::vector<ExportColumn> &columns);
    // Reads on to the row (the rows before the one before it are let go);
    // false when the rows end before it.
    bool setRow(int row);
    const QVariant &value(size_t column) const;
    // The rows as they are read (the row set and the one before it held).
    RowReader &rows() { return *m_rows; }

private:
    Report &m_report;
    const std::vector<ExportColumn> &m_columns;
    std::vector<Section *> m_sections;
    std::vector<QVariant> m_values;
    std::unique_ptr<RowReader> m_rows;
    int m_row = -1;
};

} // namespace lumo::report
