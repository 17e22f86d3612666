// The data formats: comma- and tab-separated values, character-separated
// text, tab-separated text (TTX) and DIF, one record per line.
#include "core/apperror.h"
#include "reportengine/export/exportfile.h"

#include <algorithm>

namespace lumo::report::detail {

namespace {

QString shown(const QVariant &v, FieldKind kind, ValueFormat format, bool numbersAsReport, bool datesAsReport)
{
    const bool asReport = kind == FieldKind::Date ? datesAsReport : IsNumeric(kind) ? numbersAsReport : true;
    return asReport ? FormatValue(v, format, kind) : PlainValue(v, kind);
}

bool textKind(FieldKind kind) { return kind == FieldKind::Text || kind == FieldKind::YesNo; }

// The cells of a captioned value's row (a balance beside its caption), as
// the page places them: the caption under its column, the value under its
// own; where the columns give the value no place of its own, one text.
struct CaptionCells {
    size_t captionCol = 0, valueCol = 0;
    QString caption;
    QVariant value; // Null: nothing in the value's cell
};
CaptionCells captionCells(const CaptionedRow &c, const RowReader &rows, size_t columns, bool numbers, bool dates)
{
    const CaptionedValue &v = *c.value;
    CaptionCells out;
    out.captionCol = std::min(size_t(std::max(v.captionCol, 0)), columns - 1);
    out.valueCol = size_t(std::max(v.valueCol, 0));
    out.caption = v.caption;
    const QVariant &value = rows.at(c.row, v.field);
    if (value.isValid() && !value.isNull())
        out.value = value;
    if (out.valueCol >= columns || out.valueCol == out.captionCol) {
        if (!out.value.isNull())
            out.caption += QLatin1Char(' ') + shown(out.value, v.kind, v.format, numbers, dates);
        out.value = QVariant();
    }
    return out;
}

// A text that a spreadsheet would read as a formula (=, +, -, @), also after
// leading blanks (a spreadsheet may trim them on reading), or whose leading
// tab or carriage return it would drop: written after an apostrophe, the
// spreadsheets' mark of a text cell. Numbers are never text cells, so a
// negative amount stays a number.
bool formulaLike(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text.front() == QLatin1Char('\t') || text.front() == QLatin1Char('\r'))
        return true;
    for (const QChar c : text)
        if (!c.isSpace())
            return QStringView(u"=+-@").contains(c);
    return false;
}

// Appends a field of a line: texts enclosed in the delimiter (a delimiter
// inside doubled); numbers and dates only when they hold the separator, the
// delimiter or a line break. Without a delimiter a value that holds the
// separator, a line break or a double quote would change the file's shape
// for every reader: it is enclosed in double quotes all the same.
void appendQuoted(QString &line, const QString &value, bool isText, const QString &sep, const QString &delim)
{
    const QString text = isText && formulaLike(value) ? QLatin1Char('\'') + value : value;
    static const QString doubleQuote = QStringLiteral("\"");
    const QString &quote = delim.isEmpty() ? doubleQuote : delim;
    // A text with a delimiter is always enclosed: nothing to look for.
    const bool needs = (isText && !delim.isEmpty()) || (!sep.isEmpty() && text.contains(sep))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(quote);
    if (!needs) {
        line += text;
        return;
    }
    line += quote;
    if (text.contains(quote))
        line += QString(text).replace(quote, quote + quote);
    else
        line += text;
    line += quote;
}

} // namespace

void ExportDelimited(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                     const ExportProgress &progress)
{
    const std::vector<ExportColumn> cols = ExportColumns(report);
    QString sep = opcje.CharFieldDelimiter;
    QString delim = opcje.CharStringDelimiter;
    bool numbers = opcje.NumberFormatAsReport, dates = opcje.DateFormatAsReport;
    if (format == ExpFormat::TSV) {
        sep = QStringLiteral("\t");
    } else if (format == ExpFormat::TTX) {
        sep = QStringLiteral("\t");
        delim = QStringLiteral("\"");
        numbers = dates = true;
    } else if (format == ExpFormat::CharSeparated) {
        numbers = dates = true; // formatted text
    }
    const QString eol = QStringLiteral("\r\n");
    StagedFile file(path);
    // A byte-order mark, so spreadsheets read the Polish letters as UTF-8.
    file.write(QByteArray("\xEF\xBB\xBF"));
    QString line;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i)
            line += sep;
        appendQuoted(line, cols[i].heading, true, sep, delim);
    }
    file.write(line + eol);
    ExportValues values(report, cols);
    const GroupValues groups(report, cols);
    // A group's captioned value as a line of its own.
    auto writeCaptioned = [&](const std::vector<CaptionedRow> &list) {
        for (const CaptionedRow &c : list) {
            const CaptionCells cells = captionCells(c, values.rows(), cols.size(), numbers, dates);
            line.resize(0);
            for (size_t i = 0; i < cols.size(); ++i) {
                if (i)
                    line += sep;
                if (i == cells.captionCol)
                    appendQuoted(line, cells.caption, true, sep, delim);
                else if (i == cells.valueCol && !cells.value.isNull())
                    appendQuoted(line, shown(cells.value, c.value->kind, c.value->format, numbers, dates),
                                 textKind(c.value->kind), sep, delim);
            }
            line += eol;
            file.write(line);
        }
    };
    const int n = report.rowCount();
    line.reserve(256);
    int lastRow = -1;
    for (int r = 0; r < n && values.setRow(r); ++r) {
        if (r % 2000 == 0)
            Progress(progress, r, n);
        writeCaptioned(groups.before(values.rows(), r, lastRow));
        lastRow = r;
        line.resize(0); // keeps its room
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                line += sep;
            const QVariant &v = values.value(i);
            if (v.isNull() || !v.isValid())
                continue;
            appendQuoted(line, shown(v, cols[i].kind, cols[i].format, numbers, dates), textKind(cols[i].kind), sep,
                         delim);
        }
        line += eol;
        file.write(line);
    }
    writeCaptioned(groups.atEnd(lastRow));
    Progress(progress, n, n);
    file.commit();
}

namespace {

QString difString(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

void ExportDif(Report &report, const ExpOpcje &opcje, const QString &path, const ExportProgress &progress)
{
    // DIF: a header of TABLE, VECTORS (columns), TUPLES (rows, the headings
    // included) and DATA; then per row "-1,0 BOT" and one entry per value:
    // "0,<number>" + "V" for numbers, "1,0" + "<quoted text>" for the rest;
    // last "-1,0 EOD". Lines end with CR LF; texts are UTF-8.
    const std::vector<ExportColumn> cols = ExportColumns(report);
    ExportValues values(report, cols);
    const GroupValues groups(report, cols);
    const int n = report.rowCount();
    const QString eol = QStringLiteral("\r\n");
    StagedFile file(path);
    QString out;
    auto entry = [&](const QString &a, const QString &b) { out += a + eol + b + eol; };
    entry(QStringLiteral("TABLE"), QStringLiteral("0,1"));
    out += difString(report.documentName()) + eol;
    entry(QStringLiteral("VECTORS"), QStringLiteral("0,%1").arg(cols.size()));
    out += QStringLiteral("\"\"") + eol;
    // The headings, the rows and the groups' captioned values.
    entry(QStringLiteral("TUPLES"), QStringLiteral("0,%1").arg(n + 1 + groups.count(report)));
    out += QStringLiteral("\"\"") + eol;
    entry(QStringLiteral("DATA"), QStringLiteral("0,0"));
    out += QStringLiteral("\"\"") + eol;
    entry(QStringLiteral("-1,0"), QStringLiteral("BOT"));
    for (const ExportColumn &c : cols)
        entry(QStringLiteral("1,0"), difString(c.heading));
    file.write(out);
    const bool dates = opcje.DateFormatAsReport;
    auto number = [&](const QVariant &v, FieldKind kind) {
        entry(QStringLiteral("0,") + PlainValue(v, kind), QStringLiteral("V"));
    };
    auto writeCaptioned = [&](const std::vector<CaptionedRow> &list) {
        for (const CaptionedRow &c : list) {
            const CaptionCells cells = captionCells(c, values.rows(), cols.size(), false, dates);
            entry(QStringLiteral("-1,0"), QStringLiteral("BOT"));
            for (size_t i = 0; i < cols.size(); ++i) {
                if (i == cells.captionCol)
                    entry(QStringLiteral("1,0"), difString(cells.caption));
                else if (i != cells.valueCol || cells.value.isNull())
                    entry(QStringLiteral("1,0"), QStringLiteral("\"\""));
                else if (IsNumeric(c.value->kind))
                    number(cells.value, c.value->kind);
                else
                    entry(QStringLiteral("1,0"),
                          difString(shown(cells.value, c.value->kind, c.value->format, true, dates)));
            }
        }
    };
    int lastRow = -1;
    for (int r = 0; r < n && values.setRow(r); ++r) {
        if (r % 2000 == 0)
            Progress(progress, r, n);
        out.clear();
        writeCaptioned(groups.before(values.rows(), r, lastRow));
        lastRow = r;
        entry(QStringLiteral("-1,0"), QStringLiteral("BOT"));
        for (size_t i = 0; i < cols.size(); ++i) {
            const ExportColumn &c = cols[i];
            const QVariant &v = values.value(i);
            if (!v.isValid() || v.isNull())
                entry(QStringLiteral("1,0"), QStringLiteral("\"\""));
            else if (IsNumeric(c.kind))
                number(v, c.kind);
            else if (c.kind == FieldKind::Date)
                entry(QStringLiteral("1,0"),
                      difString(opcje.DateFormatAsReport ? FormatValue(v, c.format, c.kind) : PlainValue(v, c.kind)));
            else
                entry(QStringLiteral("1,0"), difString(FormatValue(v, c.format, c.kind)));
        }
        file.write(out);
    }
    out.clear();
    writeCaptioned(groups.atEnd(lastRow));
    file.write(out + QStringLiteral("-1,0") + eol + QStringLiteral("EOD") + eol);
    Progress(progress, n, n);
    file.commit();
}

} // namespace lumo::report::detail
