// Excel: an .xlsx workbook through libxlsxwriter, one sheet; a row per
// record, the group footers' and the report footer's sums as sum rows
// (worksheet formulas, with their results stored, when asked for), the
// captioned values of a group's header and footer (a cash report's opening
// and closing balance) as rows of their own, headings, column widths as in
// the report or one width for all.
#include "core/apperror.h"
#include "core/currency.h"
#include "core/files.h"
#include "reportengine/export/exportfile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace lumo::report::detail {

namespace {

// A sum object of a footer and the column it stands in.
struct SumCell {
    const ReportObject *obj;
    int col; // export column
};

struct Footer {
    QString label;    // the footer's first text ("Razem grupa")
    int labelCol = 0; // the column under it
    std::vector<SumCell> sums;
    std::vector<CaptionedValue> values; // written below the sums
};

double cellNumber(const QVariant &v, FieldKind kind)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return double(v.value<Currency>().raw()) / double(Currency::Scale);
    if (kind == FieldKind::Amount)
        if (auto c = Currency::parse(v.toString()))
            return double(c->raw()) / double(Currency::Scale);
    return v.toDouble();
}

Footer footerOf(Report &report, SectionKind kind, int group, const std::vector<ExportColumn> &cols)
{
    Footer f;
    for (const auto &s : report.sections) {
        if (s->kind != kind || s->suppressed || (kind == SectionKind::GroupFooter && s->group != group))
            continue;
        for (const auto &o : s->objects) {
            if (o->suppressed)
                continue;
            if (o->kind == ObjectKind::Text && f.label.isEmpty() && !o->text.trimmed().isEmpty()) {
                f.label = o->text.trimmed();
                const double mid = o->left + o->width / 2;
                for (size_t c = 0; c < cols.size(); ++c)
                    if (mid >= cols[c].left && mid < cols[c].left + cols[c].width)
                        f.labelCol = int(c);
            }
            if (o->kind == ObjectKind::Field && o->summary != Summary::None)
                for (size_t c = 0; c < cols.size(); ++c)
                    if (cols[c].field.compare(o->field, Qt::CaseInsensitive) == 0) {
                        f.sums.push_back({o.get(), int(c)});
                        break;
                    }
        }
    }
    return f;
}

// Why libxlsxwriter failed, in Polish: the system's reason when a file
// operation set one, else the library's.
QString xlsxReason(lxw_error e, int err)
{
    switch (e) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return QStringLiteral("tekst komórki jest dłuższy niż 32 767 znaków");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("arkusz przyjmuje najwyżej 1 048 576 wierszy i 16 384 kolumny");
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return SystemErrorText(ENOMEM);
    default: break;
    }
    if (err != 0)
        return SystemErrorText(err);
    return QStringLiteral("błąd zapisu skoroszytu (nr %1)").arg(int(e));
}

struct WorkbookDeleter {
    void operator()(lxw_workbook *wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

void ExportXlsx(Report &report, const ExpOpcje &opcje, const QString &path, const ExportProgress &progress)
{
    const std::vector<ExportColumn> cols = ExportColumns(report);
    ExportValues values(report, cols);
    RowReader &rows = values.rows(); // read as written, never held whole
    const int n = report.rowCount();
    const int levels = int(report.groups.size());
    std::vector<int> groupColumn;
    std::vector<Footer> groupFooters;
    std::vector<std::vector<CaptionedValue>> groupHeaderValues;
    for (int g = 0; g < levels; ++g) {
        groupColumn.push_back(report.column(report.groups[size_t(g)].field));
        groupFooters.push_back(footerOf(report, SectionKind::GroupFooter, g, cols));
        groupFooters.back().values = captionedValues(report, SectionKind::GroupFooter, g, cols);
        groupHeaderValues.push_back(captionedValues(report, SectionKind::GroupHeader, g, cols));
    }
    const Footer reportFooter = footerOf(report, SectionKind::ReportFooter, -1, cols);

    StagedFile file(path);
    file.finish(); // libxlsxwriter writes the temporary file itself
    const QByteArray tempName = QFile::encodeName(file.tempPath());
    // Its own temporary files go into the export's private folder too.
    QByteArray tmpdir = QFile::encodeName(QFileInfo(file.tempPath()).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookDeleter> wb(workbook_new_opt(tempName.constData(), &options));
    if (!wb)
        FileError(path, xlsxReason(LXW_ERROR_CREATING_XLSX_FILE, errno));
    // The sheet is named as the document (at most 31 characters, none of "[]:*?/\\").
    QString sheetText = report.documentName().left(31);
    for (QChar &ch : sheetText)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char('-');
    const QByteArray sheetName = sheetText.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb.get(), sheetName.isEmpty() ? nullptr : sheetName.constData());
    if (!ws)
        ws = workbook_add_worksheet(wb.get(), nullptr);
    lxw_format *bold = workbook_add_format(wb.get());
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb.get());
    format_set_num_format(money, "#,##0.00");
    lxw_format *moneyBold = workbook_add_format(wb.get());
    format_set_num_format(moneyBold, "#,##0.00");
    format_set_bold(moneyBold);
    lxw_format *date = workbook_add_format(wb.get());
    format_set_num_format(date, "dd.mm.yyyy");

    for (size_t c = 0; c < cols.size(); ++c) {
        // One Excel width unit is about the width of a digit: 105 twips.
        double width =
            opcje.ExcelUseConstantColumnWidth ? double(opcje.ExcelConstantColumnWidth) : cols[c].width / 105.0;
        if (width > 0)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(width, 255.0), nullptr);
    }

    lxw_row_t row = 0;
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR)
            FileError(path, xlsxReason(e, 0));
    };
    if (opcje.ExcelTabHasColumnHeadings) {
        for (size_t c = 0; c < cols.size(); ++c)
            check(worksheet_write_string(ws, row, lxw_col_t(c), cols[c].heading.toUtf8().constData(), bold));
        ++row;
    }
    const lxw_row_t firstData = row;

    // Running sums per level (group levels, then the report) and column.
    struct Acc {
        Currency money;
        double number = 0;
        qint64 count = 0;
    };
    std::vector<std::vector<Acc>> acc(size_t(levels + 1), std::vector<Acc>(cols.size()));
    std::vector<lxw_row_t> groupStart(size_t(levels), firstData);

    // The captioned values of a group's header or footer, read from the row
    // the page reads them from (the group's first or last).
    auto writeValues = [&](const std::vector<CaptionedValue> &list, int r) {
        for (const CaptionedValue &v : list) {
            const QVariant &value = rows.at(r, v.field);
            check(worksheet_write_string(ws, row, lxw_col_t(v.captionCol), v.caption.toUtf8().constData(), bold));
            if (value.isValid() && !value.isNull()) {
                if (IsNumeric(v.kind))
                    check(worksheet_write_number(ws, row, lxw_col_t(v.valueCol), cellNumber(value, v.kind),
                                                 v.kind == FieldKind::Amount ? moneyBold : bold));
                else
                    check(worksheet_write_string(ws, row, lxw_col_t(v.valueCol),
                                                 FormatValue(value, v.format, v.kind).toUtf8().constData(), bold));
            }
            ++row;
        }
    };
    auto writeFooter = [&](const Footer &f, int level, lxw_row_t from, int last) {
        if (f.sums.empty()) {
            if (last >= 0)
                writeValues(f.values, last);
            return;
        }
        const lxw_row_t to = row > from ? row - 1 : from;
        bool taken = false;
        for (const SumCell &s : f.sums)
            taken = taken || s.col == f.labelCol;
        if (!taken && !f.label.isEmpty())
            check(worksheet_write_string(ws, row, lxw_col_t(f.labelCol), f.label.toUtf8().constData(), bold));
        for (const SumCell &s : f.sums) {
            const Acc &a = acc[size_t(level)][size_t(s.col)];
            const bool count = s.obj->summary == Summary::Count;
            const FieldKind kind = cols[size_t(s.col)].kind;
            const double value = count                       ? double(a.count)
                                 : kind == FieldKind::Amount ? double(a.money.raw()) / double(Currency::Scale)
                                                             : a.number;
            lxw_format *fmt = (!count && kind == FieldKind::Amount) ? moneyBold : bold;
            // Counts stay values: a count formula would also count the labels.
            if (opcje.ExcelUseWorksheetFunctions && !count && row > from) {
                char range[64];
                lxw_rowcol_to_range(range, from, lxw_col_t(s.col), to, lxw_col_t(s.col));
                // SUBTOTAL leaves out the sums of inner groups inside its range.
                const QByteArray formula = QByteArray("=SUBTOTAL(9,") + range + ")";
                check(worksheet_write_formula_num(ws, row, lxw_col_t(s.col), formula.constData(), fmt, value));
            } else {
                check(worksheet_write_number(ws, row, lxw_col_t(s.col), value, fmt));
            }
        }
        ++row;
        if (last >= 0)
            writeValues(f.values, last);
    };

    int lastRow = -1;
    for (int r = 0; r < n && values.setRow(r); ++r) {
        if (r % 2000 == 0)
            Progress(progress, r, n);
        // The outermost group whose value changes: it and every inner group end.
        int changed = levels;
        for (int g = 0; g < levels; ++g) {
            if (lastRow < 0
                || (groupColumn[size_t(g)] >= 0
                    && rows.at(r, groupColumn[size_t(g)]) != rows.at(lastRow, groupColumn[size_t(g)]))) {
                changed = g;
                break;
            }
        }
        if (lastRow >= 0)
            for (int g = levels - 1; g >= changed; --g)
                writeFooter(groupFooters[size_t(g)], g, groupStart[size_t(g)], lastRow);
        for (int g = changed; g < levels; ++g) {
            if (!opcje.ExcelUseTabularFormat && groupColumn[size_t(g)] >= 0) {
                // As in the report: the group's heading row.
                const QString text = FormatValue(rows.at(r, groupColumn[size_t(g)]), ValueFormat::Auto);
                check(worksheet_write_string(ws, row, 0, text.toUtf8().constData(), bold));
                ++row;
            }
            writeValues(groupHeaderValues[size_t(g)], r);
            groupStart[size_t(g)] = row;
            acc[size_t(g)].assign(cols.size(), Acc());
        }
        for (size_t c = 0; c < cols.size(); ++c) {
            const QVariant &v = values.value(c);
            if (!v.isValid() || v.isNull())
                continue;
            const FieldKind kind = cols[c].kind;
            for (int lv = 0; lv <= levels; ++lv) {
                Acc &a = acc[size_t(lv)][c];
                ++a.count;
                if (kind == FieldKind::Amount && v.metaType() == QMetaType::fromType<Currency>())
                    a.money += v.value<Currency>();
                else if (IsNumeric(kind))
                    a.number += v.toDouble();
            }
            if (IsNumeric(kind)) {
                check(worksheet_write_number(ws, row, lxw_col_t(c), cellNumber(v, kind),
                                             kind == FieldKind::Amount ? money : nullptr));
            } else if (kind == FieldKind::Date) {
                QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                if (d.isValid()) {
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    check(worksheet_write_datetime(ws, row, lxw_col_t(c), &dt, date));
                } else {
                    check(worksheet_write_string(ws, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr));
                }
            } else {
                const QString text = FormatValue(v, cols[c].format, kind);
                check(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr));
            }
        }
        ++row;
        lastRow = r;
    }
    if (lastRow >= 0)
        for (int g = levels - 1; g >= 0; --g)
            writeFooter(groupFooters[size_t(g)], g, groupStart[size_t(g)], lastRow);
    writeFooter(reportFooter, levels, firstData, -1);
    Progress(progress, n, n);
    errno = 0;
    const lxw_error closed = workbook_close(wb.release());
    if (closed != LXW_NO_ERROR)
        FileError(path, xlsxReason(closed, errno));
    file.commit();
}

} // namespace lumo::report::detail
