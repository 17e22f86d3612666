// The columns of the data formats and their values: what each row shows on
// the page, headed by the page's own caption of it.
#include "core/currency.h"
#include "reportengine/export/exportfile.h"
#include "reportengine/export/reportexport.h"

#include <algorithm>

namespace lumo::report {

namespace {

// A caption beside its value (about 5 mm at most), or right above it.
constexpr double kBesideGap = 300;
constexpr double kAboveGap = 200;
constexpr double kSameEdge = 100;
constexpr double kTouch = 20;

bool isText(const ReportObject &o)
{
    return o.kind == ObjectKind::Text && !o.suppressed && !o.computed && !o.text.trimmed().isEmpty();
}

// A caption is a column heading as the style step knows them (a text named
// "kol..."); a report without any takes every text.
bool isCaption(const ReportObject &o, bool byName)
{
    return isText(o) && (!byName || o.name.startsWith(QLatin1String("kol")));
}

QString captionText(const ReportObject &o)
{
    QString t = o.text.simplified();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

double overlap(double a0, double a1, double b0, double b1) { return std::min(a1, b1) - std::max(a0, b0); }

// The caption the value's own section shows for it: the one that names it
// (labelFor), else the nearest one ending left of it on its line, else one right above it that starts or ends where
// the value does (a form: "Operacja: Sprzedaż", "Kwota" over the amount).
const ReportObject *captionBeside(const Section &s, const ReportObject &v, bool byName)
{
    // A caption that names its value (labelFor).
    for (const auto &op : s.objects)
        if (isText(*op) && !op->labelFor.isEmpty() && op->labelFor == v.name)
            return op.get();
    const ReportObject *best = nullptr;
    double bestGap = 0;
    for (const auto &op : s.objects) {
        const ReportObject &c = *op;
        if (&c == &v || !isCaption(c, byName) || overlap(c.top, c.bottom(), v.top, v.bottom()) <= 0)
            continue;
        const double gap = v.left - c.right();
        if (gap >= -kTouch && gap <= kBesideGap && (!best || gap < bestGap)) {
            best = &c;
            bestGap = gap;
        }
    }
    if (best)
        return best;
    for (const auto &op : s.objects) {
        const ReportObject &c = *op;
        if (&c == &v || !isCaption(c, byName) || overlap(c.left, c.right(), v.left, v.right()) <= 0)
            continue;
        const double gap = v.top - c.bottom();
        const bool aligned = std::abs(c.left - v.left) <= kSameEdge || std::abs(c.right() - v.right()) <= kSameEdge;
        if (aligned && gap >= -kTouch && gap <= kAboveGap && (!best || gap < bestGap)) {
            best = &c;
            bestGap = gap;
        }
    }
    return best;
}

// The column caption of a listing: of the page headers' texts (else the
// report header's) the lowest one over the value, of those the one
// overlapping it most.
const ReportObject *captionAbove(const std::vector<const ReportObject *> &headings, const ReportObject &v)
{
    const ReportObject *best = nullptr;
    double bestOverlap = 0;
    for (const ReportObject *h : headings) {
        const double o = overlap(h->left, h->right(), v.left, v.right());
        if (o <= 0)
            continue;
        if (!best || h->top > best->top || (h->top == best->top && o > bestOverlap)) {
            best = h;
            bestOverlap = o;
        }
    }
    return best;
}

// The text a part of a column shows on a row, as the page shows it.
QString partText(Report &report, const ReportObject &o, int row)
{
    if (o.computed)
        return o.text.trimmed();
    const int fi = report.fieldIndex(o.field);
    const FieldKind kind = fi >= 0 ? report.fields[size_t(fi)].kind : FieldKind::Text;
    return FormatValue(report.value(row, o.field), o.format, kind).trimmed();
}

// The column caption of a value named by its heading: the listing's caption
// of that text, the one over the value where several are.
const ReportObject *captionNamed(const std::vector<const ReportObject *> &headings, const ReportObject &v)
{
    const QString heading = v.heading.simplified();
    const ReportObject *best = nullptr;
    for (const ReportObject *h : headings)
        if (captionText(*h) == heading
            && (!best
                || overlap(h->left, h->right(), v.left, v.right())
                       > overlap(best->left, best->right(), v.left, v.right())))
            best = h;
    return best;
}

// A listing's values in the order of its column captions: left to right by
// the middle of each caption, captions of one middle (a remark under its
// title) top to bottom. So a caption stacked under a wider one follows the
// one it starts under ("Dok." and "Data" under "Numer": "Dok.", "Numer",
// "Data"), and the file's columns stay where they were when the page only
// stacks its columns. Only the captions count, never where a row's values
// stand: however the page lays a row out, its file has the same columns. A
// section with a value no column caption heads (a form, its captions beside
// its values) keeps its reading order, top to bottom and left to right.
void inCaptionsOrder(std::vector<const ReportObject *> &values, std::vector<const ReportObject *> &caption,
                     const std::vector<const ReportObject *> &headings)
{
    std::vector<const ReportObject *> column(values.size(), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        const bool named = !values[i]->heading.trimmed().isEmpty();
        column[i] = named ? captionNamed(headings, *values[i])
                    : std::find(headings.begin(), headings.end(), caption[i]) != headings.end() ? caption[i]
                                                                                                : nullptr;
        if (!column[i])
            return;
    }
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double ma = column[a]->left + column[a]->width / 2, mb = column[b]->left + column[b]->width / 2;
        return ma != mb ? ma < mb : column[a]->top < column[b]->top;
    });
    std::vector<const ReportObject *> v, c;
    for (size_t i : order) {
        v.push_back(values[i]);
        c.push_back(caption[i]);
    }
    values = std::move(v);
    caption = std::move(c);
}

} // namespace

std::vector<ExportColumn> ExportColumns(Report &report)
{
    bool byName = false;
    for (const auto &s : report.sections)
        for (const auto &o : s->objects)
            byName = byName || (isText(*o) && o->name.startsWith(QLatin1String("kol")));
    std::vector<const ReportObject *> headings;
    for (SectionKind kind : {SectionKind::PageHeader, SectionKind::ReportHeader}) {
        for (const auto &s : report.sections)
            if (s->kind == kind && !s->suppressed)
                for (const auto &o : s->objects)
                    if (isCaption(*o, byName))
                        headings.push_back(o.get());
        if (!headings.empty())
            break;
    }
    std::vector<ExportColumn> cols;
    QStringList seen; // a value shown twice (a document with its copy) is one column
    for (const auto &s : report.sections) {
        if (s->kind != SectionKind::Details || s->suppressed)
            continue;
        std::vector<const ReportObject *> values;
        for (const auto &o : s->objects) {
            if (o->suppressed)
                continue;
            const bool field = o->kind == ObjectKind::Field && o->summary == Summary::None && !o->field.isEmpty()
                               && report.column(o->field) >= 0;
            const bool computed = o->kind == ObjectKind::Text && o->computed;
            if (field || computed)
                values.push_back(o.get());
        }
        std::stable_sort(values.begin(), values.end(), [](const ReportObject *a, const ReportObject *b) {
            return a->top != b->top ? a->top < b->top : a->left < b->left;
        });
        // Each value's caption: beside or above it in its section; else the
        // one of the value just left of it on its line ("Przedstawiciel: Jan
        // Nowak, kierownik"); else the page header's column caption.
        std::vector<const ReportObject *> caption(values.size(), nullptr);
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i]->heading.trimmed().isEmpty())
                caption[i] = captionBeside(*s, *values[i], byName);
        std::vector<size_t> leftToRight(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            leftToRight[i] = i;
        std::stable_sort(leftToRight.begin(), leftToRight.end(),
                         [&](size_t a, size_t b) { return values[a]->left < values[b]->left; });
        for (size_t i : leftToRight) {
            const ReportObject &v = *values[i];
            if (caption[i] || !v.heading.trimmed().isEmpty())
                continue;
            const ReportObject *nearest = nullptr;
            size_t at = 0;
            for (size_t j = 0; j < values.size(); ++j) {
                const ReportObject &w = *values[j];
                if (j == i || overlap(w.top, w.bottom(), v.top, v.bottom()) <= 0 || w.right() > v.left + kTouch)
                    continue;
                if (!nearest || w.right() > nearest->right()) {
                    nearest = &w;
                    at = j;
                }
            }
            if (nearest)
                caption[i] = caption[at];
        }
        for (size_t i = 0; i < values.size(); ++i)
            if (!caption[i] && values[i]->heading.trimmed().isEmpty())
                caption[i] = captionAbove(headings, *values[i]);
        inCaptionsOrder(values, caption, headings);

        // Values under one caption (an address over several fields) are one
        // column, shown as the page shows them.
        std::vector<const ReportObject *> captionOf;
        const size_t first = cols.size();
        for (size_t vi = 0; vi < values.size(); ++vi) {
            const ReportObject *o = values[vi];
            QString heading = o->heading.trimmed();
            if (heading.isEmpty())
                heading = caption[vi] ? captionText(*caption[vi]) : o->computed ? o->name : o->field;
            size_t same = cols.size();
            for (size_t i = first; i < cols.size(); ++i)
                if (caption[vi] && captionOf[i - first] == caption[vi])
                    same = i;
            if (same < cols.size()) {
                ExportColumn &c = cols[same];
                c.objects.push_back(o);
                c.field.clear();
                c.column = -1;
                c.kind = FieldKind::Text;
                c.format = ValueFormat::Auto;
                const double right = std::max(c.left + c.width, o->right());
                c.left = std::min(c.left, o->left);
                c.width = right - c.left;
                c.section = s.get();
                continue;
            }
            ExportColumn c;
            c.heading = heading;
            c.objects = {o};
            c.format = o->format;
            c.left = o->left;
            c.width = o->width;
            if (o->computed) {
                c.kind = *o->computed;
                c.section = s.get();
            } else {
                c.field = o->field;
                c.column = report.column(o->field);
                const int fi = report.fieldIndex(o->field);
                if (fi >= 0)
                    c.kind = report.fields[size_t(fi)].kind;
            }
            cols.push_back(std::move(c));
            captionOf.push_back(caption[vi]);
        }
        // The copy of a document repeats the original's values.
        std::vector<ExportColumn> kept(cols.begin(), cols.begin() + std::ptrdiff_t(first));
        for (size_t i = first; i < cols.size(); ++i) {
            const ExportColumn &c = cols[i];
            QString key = c.heading + QLatin1Char('\x1f') + c.field;
            for (const ReportObject *o : c.objects)
                key += QLatin1Char('\x1f') + (o->computed ? QStringLiteral("=") : o->field);
            if (seen.contains(key))
                continue;
            seen << key;
            kept.push_back(c);
        }
        cols = std::move(kept);
    }
    return cols;
}

ExportValues::ExportValues(Report &report, const std::vector<ExportColumn> &columns)
    : m_report(report), m_columns(columns), m_values(columns.size()), m_rows(report.readRows())
{
    for (const ExportColumn &c : columns)
        if (c.section && c.section->format
            && std::any_of(c.objects.begin(), c.objects.end(), [](const ReportObject *o) { return o->computed; })
            && std::find(m_sections.begin(), m_sections.end(), c.section) == m_sections.end())
            m_sections.push_back(c.section);
}

bool ExportValues::setRow(int row)
{
    m_rows->keepFrom(row - 1);
    if (!m_rows->has(row))
        return false;
    m_row = row;
    // The code and the joined values read this reader's row.
    RowReader *const before = m_report.currentRows;
    m_report.currentRows = m_rows.get();
    struct Restore {
        Report &r;
        RowReader *rows;
        ~Restore() { r.currentRows = rows; }
    } restore{m_report, before};
    // The sections' own code writes the computed texts for this row.
    for (Section *s : m_sections) {
        FormatContext ctx{m_report, *s, row, 0};
        s->format(ctx);
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ExportColumn &c = m_columns[i];
        if (c.column >= 0)
            continue;
        QVariant &v = m_values[i];
        if (c.objects.size() == 1) {
            const QString text = partText(m_report, *c.objects.front(), row);
            std::optional<Currency> amount;
            if (c.kind == FieldKind::Amount)
                amount = Currency::parse(text);
            v = amount ? QVariant::fromValue(*amount) : text.isEmpty() ? QVariant() : QVariant(text);
            continue;
        }
        // Several values: their lines top to bottom, each left to right.
        QStringList lines;
        QString line;
        double lineBottom = -1;
        for (const ReportObject *o : c.objects) {
            if (lineBottom >= 0 && o->top >= lineBottom - kTouch) {
                if (!line.isEmpty())
                    lines << line;
                line.clear();
                lineBottom = -1;
            }
            lineBottom = std::max(lineBottom, o->bottom());
            const QString text = partText(m_report, *o, row);
            if (!text.isEmpty())
                line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        }
        if (!line.isEmpty())
            lines << line;
        v = lines.isEmpty() ? QVariant() : QVariant(lines.join(QStringLiteral(", ")));
    }
    return true;
}

const QVariant &ExportValues::value(size_t column) const
{
    const ExportColumn &c = m_columns[column];
    return c.column >= 0 ? m_rows->at(m_row, c.column) : m_values[column];
}

namespace detail {

namespace {

int columnUnder(double left, double width, const std::vector<ExportColumn> &cols, int fallback)
{
    const double mid = left + width / 2;
    for (size_t c = 0; c < cols.size(); ++c)
        if (mid >= cols[c].left && mid < cols[c].left + cols[c].width)
            return int(c);
    return fallback;
}

} // namespace

// The captioned single values of the group's header or footer sections, top
// to bottom: a field that is no sum, with a text ending left of it on its
// line; the group's own field is its heading row (or a column), not one of them.
std::vector<CaptionedValue> captionedValues(Report &report, SectionKind kind, int group,
                                            const std::vector<ExportColumn> &cols)
{
    std::vector<CaptionedValue> out;
    for (const auto &s : report.sections) {
        if (s->kind != kind || s->suppressed || s->group != group)
            continue;
        std::vector<const ReportObject *> fields;
        for (const auto &o : s->objects)
            if (o->kind == ObjectKind::Field && !o->suppressed && o->summary == Summary::None
                && report.column(o->field) >= 0
                && o->field.compare(report.groups[size_t(group)].field, Qt::CaseInsensitive) != 0)
                fields.push_back(o.get());
        std::sort(fields.begin(), fields.end(),
                  [](const ReportObject *a, const ReportObject *b) { return a->top < b->top; });
        for (const ReportObject *f : fields) {
            const ReportObject *caption = nullptr;
            for (const auto &o : s->objects) {
                if (o->kind != ObjectKind::Text || o->suppressed || o->computed || o->text.trimmed().isEmpty())
                    continue;
                const bool sameLine = std::min(o->bottom(), f->bottom()) - std::max(o->top, f->top) > 0;
                if (sameLine && o->left < f->left && o->right() <= f->left + 20
                    && (!caption || o->right() > caption->right()))
                    caption = o.get();
            }
            if (!caption)
                continue;
            CaptionedValue v;
            v.caption = caption->text.trimmed();
            v.captionCol = columnUnder(caption->left, std::min(caption->width, 1.0), cols, 0);
            v.valueCol = columnUnder(f->left, f->width, cols, int(cols.size()) - 1);
            if (v.valueCol <= v.captionCol)
                v.valueCol = std::min(v.captionCol + 1, std::max(int(cols.size()) - 1, v.captionCol + 1));
            v.field = report.column(f->field);
            const int fi = report.fieldIndex(f->field);
            v.kind = fi >= 0 ? report.fields[size_t(fi)].kind : FieldKind::Text;
            v.format = f->format;
            out.push_back(v);
        }
    }
    return out;
}

GroupValues::GroupValues(Report &report, const std::vector<ExportColumn> &cols)
{
    if (cols.empty())
        return; // no row to place a value in
    for (int g = 0; g < int(report.groups.size()); ++g) {
        m_groupColumn.push_back(report.column(report.groups[size_t(g)].field));
        m_header.push_back(captionedValues(report, SectionKind::GroupHeader, g, cols));
        m_footer.push_back(captionedValues(report, SectionKind::GroupFooter, g, cols));
        m_empty = m_empty && m_header.back().empty() && m_footer.back().empty();
    }
}

int GroupValues::changedLevel(const RowReader &rows, int r, int lastRow) const
{
    const int levels = int(m_groupColumn.size());
    if (lastRow < 0)
        return 0;
    for (int g = 0; g < levels; ++g)
        if (m_groupColumn[size_t(g)] >= 0
            && rows.at(r, m_groupColumn[size_t(g)]) != rows.at(lastRow, m_groupColumn[size_t(g)]))
            return g;
    return levels;
}

std::vector<CaptionedRow> GroupValues::before(const RowReader &rows, int r, int lastRow) const
{
    std::vector<CaptionedRow> out;
    if (m_empty)
        return out;
    const int levels = int(m_groupColumn.size());
    const int changed = changedLevel(rows, r, lastRow);
    if (lastRow >= 0)
        for (int g = levels - 1; g >= changed; --g)
            for (const CaptionedValue &v : m_footer[size_t(g)])
                out.push_back({&v, lastRow});
    for (int g = changed; g < levels; ++g)
        for (const CaptionedValue &v : m_header[size_t(g)])
            out.push_back({&v, r});
    return out;
}

std::vector<CaptionedRow> GroupValues::atEnd(int lastRow) const
{
    std::vector<CaptionedRow> out;
    if (m_empty || lastRow < 0)
        return out;
    for (int g = int(m_groupColumn.size()) - 1; g >= 0; --g)
        for (const CaptionedValue &v : m_footer[size_t(g)])
            out.push_back({&v, lastRow});
    return out;
}

int GroupValues::count(Report &report) const
{
    if (m_empty)
        return 0;
    // The groups' values alone, read once more as far as the rows go.
    std::unique_ptr<RowReader> rows = report.readRows();
    int n = 0, last = -1;
    for (int r = 0; rows->has(r); ++r) {
        n += int(before(*rows, r, last).size());
        rows->keepFrom(r);
        last = r;
    }
    return n + int(atEnd(last).size());
}

} // namespace detail

} // namespace lumo::report
