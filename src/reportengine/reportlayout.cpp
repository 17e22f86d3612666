#include "reportengine/reportlayout.h"

#include "core/apperror.h"
#include "reportengine/linebreak.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace lumo::report {

namespace {

constexpr double Eps = 0.01;
// The widest gap (twips) between two texts designed side by side on one
// line that read as one (a postal code and its town).
constexpr double LineNeighbourGap = 200;

// The fixed reference every text is measured on: 1440 dots per inch, so a
// font's pixel size is its size in twips and one unit is one twip.
const QImage &referenceDevice()
{
    static const QImage ref = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = int(std::lround(TwipsPerInch / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return ref;
}

struct FontEntry {
    QFont font;
    QRawFont raw; // its glyphs and advances, looked up directly
    QFontMetricsF metrics{QFont()};
    double ascent = 0;
    double lineHeight = 0;
    // The advance of each character below TableChars that has a glyph of
    // its own (-1: none, or a control character), and the widest digit: a
    // count of the pages measures the usual texts without asking the font.
    std::vector<double> advances;
    double widestDigit = 0;
};

// Latin, with the Polish letters and the rest of Latin Extended-A and -B.
constexpr char16_t TableChars = 0x250;

// Fonts by object: one QFont and its metrics per distinct font of the report.
class Fonts {
public:
    const FontEntry &of(const FontSpec &s)
    {
        const QString key = s.family + QLatin1Char('|') + QString::number(s.size) + QLatin1Char('|')
                            + QLatin1Char(s.bold ? 'b' : '-') + QLatin1Char(s.italic ? 'i' : '-')
                            + QLatin1Char(s.underline ? 'u' : '-');
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        FontEntry e;
        e.font = QFont(s.family);
        e.font.setPixelSize(std::max(1, int(std::lround(s.size * TwipsPerPoint))));
        e.font.setBold(s.bold);
        e.font.setItalic(s.italic);
        e.font.setUnderline(s.underline);
        e.font.setHintingPreference(QFont::PreferNoHinting);
        // No shaping: a PDF reader finds every word as it was written ("fi"
        // stays two letters, never one ligature glyph that search misses).
        e.font.setStyleStrategy(QFont::PreferNoShaping);
        e.font = QFont(e.font, &referenceDevice());
        e.metrics = QFontMetricsF(e.font, &referenceDevice());
        e.raw = QRawFont::fromFont(e.font);
        e.ascent = e.metrics.ascent();
        e.lineHeight = e.metrics.height();
        e.advances.assign(TableChars, -1.0);
        if (e.raw.isValid()) {
            QString all;
            for (char16_t c = 0x20; c < TableChars; ++c)
                all += QChar(c);
            const QList<quint32> g = e.raw.glyphIndexesForString(all);
            if (g.size() == all.size()) {
                const QList<QPointF> adv = e.raw.advancesForGlyphIndexes(g);
                for (qsizetype i = 0; i < g.size() && i < adv.size(); ++i)
                    if (g[i] != 0)
                        e.advances[size_t(0x20 + i)] = adv[i].x();
            }
            for (char16_t c = u'0'; c <= u'9'; ++c)
                e.widestDigit = e.advances[c] < 0 ? std::numeric_limits<double>::infinity()
                                                  : std::max(e.widestDigit, e.advances[c]);
        } else {
            e.widestDigit = std::numeric_limits<double>::infinity();
        }
        return m_cache.emplace(key, e).first->second;
    }
    const FontEntry &of(const ReportObject &o)
    {
        auto it = m_byObject.find(&o);
        if (it != m_byObject.end() && it->first == o.font)
            return *it->second;
        const FontEntry *e = &of(o.font);
        m_byObject.insert(&o, {o.font, e});
        return *e;
    }

    // Sets the entry's font and the colour on p unless they are set already.
    void use(QPainter &p, const FontEntry &e, const QColor &c)
    {
        if (m_painted != &e || m_painter != &p) {
            p.setFont(e.font);
            m_painted = &e;
            m_painter = &p;
        }
        if (c != m_color || m_painter != &p) {
            p.setPen(c);
            m_color = c;
        }
    }
    void forgetPainterState()
    {
        m_painted = nullptr;
        m_color = QColor();
    }

private:
    std::unordered_map<QString, FontEntry> m_cache; // entries stay where they are
    QHash<const ReportObject *, std::pair<FontSpec, const FontEntry *>> m_byObject;
    const FontEntry *m_painted = nullptr;
    const QPainter *m_painter = nullptr;
    QColor m_color;
};

// One cache for the process (the report engine runs on the interface
// thread): fonts and metrics are made once, not again for every page.
Fonts &sharedFonts()
{
    static Fonts f;
    return f;
}

// A text on one line as the font sets it: its glyphs and their places on
// the baseline from x 0, and its width. The fonts print without shaping, so
// this is the font's glyph of each character at its advance, exactly what
// the painter would set; measured once, it is drawn from the same glyphs.
struct Glyphs {
    QList<quint32> indexes;
    QList<QPointF> positions;
    double width = 0;
    bool valid() const { return !positions.isEmpty(); }
};

// The glyphs of a text and its width; no glyphs (only the width) when the
// font lacks a character, which the painter then takes from another font.
double setOneLine(const FontEntry &fe, const QString &text, Glyphs *out)
{
    QList<quint32> g = fe.raw.isValid() ? fe.raw.glyphIndexesForString(text) : QList<quint32>();
    bool whole = !g.isEmpty();
    for (quint32 i : g)
        whole = whole && i != 0;
    if (!whole)
        return fe.metrics.horizontalAdvance(text);
    const QList<QPointF> adv = fe.raw.advancesForGlyphIndexes(g);
    double x = 0;
    if (!out) {
        for (const QPointF &a : adv)
            x += a.x();
        return x;
    }
    QList<QPointF> pos;
    pos.reserve(adv.size());
    for (const QPointF &a : adv) {
        pos.append(QPointF(x, 0));
        x += a.x();
    }
    out->indexes = std::move(g);
    out->positions = std::move(pos);
    out->width = x;
    return x;
}

// The width setOneLine gives a text whose every character the font's table
// holds: the same advances added in the same order; nullopt for any other.
std::optional<double> tableWidth(const FontEntry &fe, QStringView text)
{
    double x = 0;
    for (const QChar c : text) {
        if (c.unicode() >= TableChars)
            return std::nullopt;
        const double a = fe.advances[c.unicode()];
        if (a < 0)
            return std::nullopt;
        x += a;
    }
    return x;
}

struct Line {
    QString text;
    double width;
    Glyphs glyphs; // when measured on one line
};

// Breaks text into lines of at most width twips by the rules of Polish
// typesetting (linebreak.h); each line feed starts a paragraph.
std::vector<Line> wrap(const QString &text, const FontEntry &f, double width, BreakMode mode = BreakMode::Text)
{
    std::vector<Line> out;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const double hyphen = setOneLine(f, QStringLiteral("-"), nullptr);
    std::vector<double> prefix;
    for (const QString &para : t.split(QLatin1Char('\n'))) {
        // The widths of the paragraph's pieces: the font sets each character
        // at its advance (no shaping), so a piece is the sum of its characters.
        bool exact = false;
        if (f.raw.isValid()) {
            const QList<quint32> g = f.raw.glyphIndexesForString(para);
            if (g.size() == para.size() && std::none_of(g.begin(), g.end(), [](quint32 i) { return i == 0; })) {
                const QList<QPointF> adv = f.raw.advancesForGlyphIndexes(g);
                prefix.assign(size_t(para.size()) + 1, 0.0);
                for (qsizetype i = 0; i < adv.size(); ++i)
                    prefix[size_t(i) + 1] = prefix[size_t(i)] + adv[i].x();
                exact = true;
            }
        }
        const WidthOf widthOf = [&](qsizetype from, qsizetype to) {
            return exact ? prefix[size_t(to)] - prefix[size_t(from)]
                         : f.metrics.horizontalAdvance(para.mid(from, to - from));
        };
        const std::vector<BrokenLine> lines = BreakParagraph(para, widthOf, width, hyphen, mode);
        if (lines.empty())
            out.push_back({QString(), 0, {}});
        for (const BrokenLine &l : lines) {
            QString piece = para.mid(l.from, l.to - l.from);
            if (l.hyphen)
                piece += QLatin1Char('-');
            if (l.lead)
                piece.prepend(QLatin1Char('-'));
            const double w = setOneLine(f, piece, nullptr);
            out.push_back({std::move(piece), w, {}});
        }
    }
    if (out.empty())
        out.push_back({QString(), 0, {}});
    return out;
}

double alignedX(const ReportObject &o, double textWidth)
{
    switch (o.align) {
    case Align::Center: return o.left + (o.width - textWidth) / 2;
    case Align::Right: return o.left + o.width - textWidth;
    case Align::Left: break;
    }
    return o.left;
}

enum class ItemType { Text, TextLine, Special, Frame, Line, Box, Picture };

struct Item {
    ItemType type;
    const ReportObject *obj;
    QRectF rect; // twips from the section instance's top-left
    QString text;
    Glyphs glyphs{};                 // a text measured on one line in its object's font
    const FontEntry *font = nullptr; // a line set smaller than its object's font
};

struct Formatted {
    double height = 0;
    std::vector<Item> items;
    bool plain = false; // counted only: the height, without its items
};

// One printed item on a page: the item moved to its place, clipped to the
// slice of its section that the page shows.
struct Placed {
    Item item;
    QPointF at;     // the instance's top-left on the page
    double clipTop; // page y of the slice
    double clipBottom;
};

struct Instance {
    int section;
    int row;
    int resetLevel = -1;     // a group header: the sums of this level and below start again
    bool accumulate = false; // the first details section of a row: the row joins the sums
};

struct SumSlot {
    const ReportObject *obj;
    int scope; // the group whose footer or header holds it; -1 the whole report
    int column;
    FieldKind kind;
};

} // namespace

// Lays pages out one after another from a page's start, reading the rows
// forward from a reader and letting go of those behind it.
class Paginator {
public:
    Paginator(Report &r, const PageStart &start, RowReader &rows) : m_r(r), m_st(start), m_rows(rows)
    {
        for (size_t i = 0; i < r.groups.size(); ++i)
            m_groupColumns.push_back(rows.column(r.groups[i].field));
        for (size_t si = 0; si < r.sections.size(); ++si) {
            const Section &s = *r.sections[si];
            for (auto &o : s.objects) {
                if (o->summary == Summary::None)
                    continue;
                int scope = (s.kind == SectionKind::GroupFooter || s.kind == SectionKind::GroupHeader) ? s.group : -1;
                int fi = r.fieldIndex(o->field);
                m_sumIndex.insert(o.get(), int(m_slots.size()));
                m_slots.push_back(
                    {o.get(), scope, rows.column(o->field), fi >= 0 ? r.fields[size_t(fi)].kind : FieldKind::Number});
            }
        }
        if (m_st.sums.size() != m_slots.size())
            m_st.sums.assign(m_slots.size(), Accum());
    }

    const PageStart &state() const { return m_st; }
    bool done() { return current() == nullptr; }

    // Lays out one page from the current state and leaves the state at the
    // next page's start; with out set, the page's items go there.
    void page(int pageNo, std::vector<Placed> *out)
    {
        RowReader *const before = m_r.currentRows;
        m_r.currentRows = &m_rows;
        struct Restore {
            Report &r;
            RowReader *rows;
            ~Restore() { r.currentRows = rows; }
        } restore{m_r, before};
        m_page = pageNo;
        m_out = out;
        const QSizeF paper = m_r.pageSizeTwips();
        const QMarginsF margins = m_r.effectiveMargins();
        const double top = margins.top();
        double footer = 0;
        for (auto &s : m_r.sections)
            if (s->kind == SectionKind::PageFooter && !s->suppressed)
                footer += format(*s, m_st.lastRow).height;
        const double limit = paper.height() - margins.bottom() - footer;
        double y = top;
        bool headerPlaced = false;
        bool bodyEmpty = true;
        double bodyTop = top; // where the page's body begins, below its headers
        int firstRow = -1;    // the first row whose details this page shows
        auto placeHeader = [&](int row) {
            headerPlaced = true;
            for (size_t i = 0; i < m_r.sections.size(); ++i) {
                Section &s = *m_r.sections[i];
                if (s.kind != SectionKind::PageHeader || s.suppressed)
                    continue;
                Formatted f = format(s, row);
                placeSlice(f, y, 0, f.height);
                y += f.height;
            }
            bodyTop = y;
        };
        while (const Instance *in = current()) {
            const Instance inst = *in;
            if (m_st.row >= 0 && !headerPlaced)
                placeHeader(inst.row);
            Section &s = *m_r.sections[size_t(inst.section)];
            const bool starting = m_st.offset < Eps;
            if (starting && s.newPageBefore && !bodyEmpty && !s.suppressed)
                break;
            std::vector<Accum> saved;
            if (starting) {
                saved = m_st.sums;
                effects(inst);
            }
            if (s.suppressed) {
                advance(inst);
                continue;
            }
            Formatted f = format(s, inst.row);
            const double avail = limit - y;
            const double rest = f.height - m_st.offset;
            if (s.betweenOnly && starting) {
                // A separator never begins a page and never ends one
                // without what keeps with it.
                if (bodyEmpty) {
                    advance(inst);
                    continue;
                }
                if (rest + nextHeight() > avail + Eps) {
                    m_st.sums = saved;
                    break;
                }
            }
            // The report's closing sums and signatures never stand on a
            // page of their own: the last row goes with them when they do
            // not fit below it (and all of it fits on the next page).
            if (starting && firstRow >= 0 && firstRow < inst.row && s.kind == SectionKind::Details
                && !hasRow(inst.row + 1) && opensRow()) {
                const double with = rest + closingHeight();
                if (with > avail + Eps && with <= limit - bodyTop + Eps) {
                    m_st.sums = saved;
                    break;
                }
            }
            if (rest <= avail + Eps || (bodyEmpty && avail <= Eps)) {
                if (starting && s.keepWithNext && !bodyEmpty && rest > Eps) {
                    const double next = nextHeight();
                    if (next > Eps && rest + next > avail + Eps) {
                        m_st.sums = saved;
                        break;
                    }
                }
                placeSlice(f, y, m_st.offset, f.height);
                y += rest;
                // A section of no height (an empty report header) is not
                // what a page shows: a section after it may still move on
                // without leaving a blank sheet.
                if (rest > Eps)
                    bodyEmpty = false;
                if (s.kind == SectionKind::Details && firstRow < 0)
                    firstRow = inst.row;
                advance(inst);
                if (s.newPageAfter)
                    break;
                continue;
            }
            if (s.keepTogether && !bodyEmpty) {
                if (starting)
                    m_st.sums = saved;
                break;
            }
            // Cut between its lines: laid out whole to know them.
            if (f.plain)
                f = format(s, inst.row, true);
            double cut = cutAt(f, m_st.offset, m_st.offset + avail);
            if (cut <= m_st.offset + Eps) {
                if (!bodyEmpty) {
                    if (starting)
                        m_st.sums = saved;
                    break;
                }
                cut = m_st.offset + avail;
            }
            placeSlice(f, y, m_st.offset, cut);
            if (s.kind == SectionKind::Details && firstRow < 0)
                firstRow = inst.row;
            m_st.lastRow = std::max(m_st.lastRow, inst.row);
            m_st.offset = cut;
            bodyEmpty = false;
            break;
        }
        if (!headerPlaced)
            placeHeader(m_st.lastRow >= 0 ? m_st.lastRow : (hasRow(0) ? 0 : -1));
        double fy = limit;
        for (auto &sp : m_r.sections) {
            Section &s = *sp;
            if (s.kind != SectionKind::PageFooter || s.suppressed)
                continue;
            Formatted f = format(s, m_st.lastRow);
            placeSlice(f, fy, 0, f.height);
            fy += f.height;
        }
    }

    // The text a textual object shows on a row.
    QString textOf(const ReportObject &o, int row) const
    {
        if (o.kind == ObjectKind::Text || !o.text.isEmpty())
            return o.text;
        if (o.kind != ObjectKind::Field)
            return QString();
        int fi = m_r.fieldIndex(o.field);
        FieldKind kind = fi >= 0 ? m_r.fields[size_t(fi)].kind : FieldKind::Text;
        if (o.summary != Summary::None) {
            const Accum &a = m_st.sums[size_t(m_sumIndex.value(&o))];
            if (o.summary == Summary::Count)
                return QString::number(a.count);
            if (kind == FieldKind::Amount)
                return FormatValue(QVariant::fromValue(a.money), o.format, kind);
            return FormatValue(a.number, o.format == ValueFormat::Auto ? ValueFormat::Number : o.format, kind);
        }
        if (row < 0)
            return QString();
        return FormatValue(m_r.value(row, o.field), o.format, kind);
    }

private:
    const std::vector<Instance> &instances(int row)
    {
        if (row == m_instRow)
            return m_inst;
        m_instRow = row;
        m_inst.clear();
        const int groups = int(m_r.groups.size());
        auto add = [&](SectionKind k, int level, int dataRow, int reset, bool acc) {
            for (size_t i = 0; i < m_r.sections.size(); ++i) {
                const Section &s = *m_r.sections[i];
                if (s.kind == k && (level < 0 || s.group == level)) {
                    m_inst.push_back({int(i), dataRow, reset, acc});
                    acc = false;
                }
            }
        };
        if (row < 0) {
            add(SectionKind::ReportHeader, -1, hasRow(0) ? 0 : -1, -1, false);
        } else if (hasRow(row)) {
            int changed = 0;
            if (row > 0) {
                changed = groups;
                for (int g = 0; g < groups; ++g) {
                    int c = m_groupColumns[size_t(g)];
                    if (c < 0 || m_rows.at(row, c) != m_rows.at(row - 1, c)) {
                        changed = g;
                        break;
                    }
                }
                for (int g = groups - 1; g >= changed; --g)
                    add(SectionKind::GroupFooter, g, row - 1, -1, false);
            }
            // A silent instance (section -1) starts the sums of the new groups again.
            if (changed < groups)
                m_inst.push_back({-1, row, changed, false});
            for (int g = changed; g < groups; ++g)
                add(SectionKind::GroupHeader, g, row, -1, false);
            const size_t before = m_inst.size();
            add(SectionKind::Details, -1, row, -1, true);
            if (m_inst.size() == before)
                m_inst.push_back({-1, row, -1, true});
        } else if (row == 0 || hasRow(row - 1)) { // the row after the last
            if (row > 0)
                for (int g = groups - 1; g >= 0; --g)
                    add(SectionKind::GroupFooter, g, row - 1, -1, false);
            add(SectionKind::ReportFooter, -1, row - 1, -1, false);
        }
        return m_inst;
    }

    const Instance *current()
    {
        for (;;) {
            if (m_st.row > 0 && !hasRow(m_st.row) && !hasRow(m_st.row - 1))
                return nullptr;
            const auto &v = instances(m_st.row);
            while (m_st.step < int(v.size()) && v[size_t(m_st.step)].section < 0) {
                effects(v[size_t(m_st.step)]);
                ++m_st.step;
            }
            if (m_st.step < int(v.size()))
                return &v[size_t(m_st.step)];
            ++m_st.row;
            m_st.step = 0;
        }
    }

    void advance(const Instance &in)
    {
        ++m_st.step;
        m_st.offset = 0;
        m_st.lastRow = std::max(m_st.lastRow, in.row);
        // What lies behind is read no more: the row before the current
        // one (its group changes) and the last row printed (the footer's).
        m_rows.keepFrom(std::min(m_st.row - 1, m_st.lastRow));
    }

    bool hasRow(int row) { return row >= 0 && m_rows.has(row); }

    void effects(const Instance &in)
    {
        if (in.resetLevel >= 0)
            for (size_t i = 0; i < m_slots.size(); ++i)
                if (m_slots[i].scope >= in.resetLevel)
                    m_st.sums[i] = Accum();
        if (!in.accumulate || in.row < 0)
            return;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            const SumSlot &sl = m_slots[i];
            if (sl.column < 0)
                continue;
            const QVariant &v = m_rows.at(in.row, sl.column);
            if (v.isNull() || !v.isValid())
                continue;
            Accum &a = m_st.sums[i];
            ++a.count;
            if (v.metaType() == QMetaType::fromType<Currency>())
                a.money += v.value<Currency>();
            else if (sl.kind == FieldKind::Amount) {
                if (auto c = Currency::parse(v.toString()))
                    a.money += *c;
            } else
                a.number += v.toDouble();
        }
    }

    // Whether the object prints its value on one line: amounts, numbers,
    // dates, yes/no, sums and counts, page numbers. Such a value is never
    // wrapped (it would break at a thousands space); a value wider than its
    // box is drawn in a smaller font instead.
    bool oneLine(const ReportObject &o)
    {
        if (o.kind == ObjectKind::Special || o.whole)
            return true;
        if (o.format != ValueFormat::Auto)
            return o.format != ValueFormat::Text;
        if (o.kind != ObjectKind::Field)
            return false;
        if (o.summary != Summary::None)
            return true;
        auto it = m_oneLine.find(&o);
        if (it != m_oneLine.end() && it->first == o.field)
            return it->second;
        const int fi = m_r.fieldIndex(o.field);
        const bool one = fi >= 0 && (m_r.fields[size_t(fi)].kind != FieldKind::Text || m_r.fields[size_t(fi)].whole);
        m_oneLine.insert(&o, {o.field, one});
        return one;
    }

    // The lines a text shows in its object's width (measured once for a
    // text that does not change, as captions do), and the font they are set
    // in. Nothing is set below the floor (FloorPoints, or the object's own
    // size where that is smaller).
    // A text that wraps keeps its size (a word wider than the box breaks
    // inside, linebreak.h); a shrinking text is made smaller (to its limit)
    // until its lines fit its box's height.
    // A value kept on one line (`one`: an amount, a number, a whole field)
    // is made smaller until it fits its box; where it would go below the
    // floor, or where it is a list of values ("+48 84 682 00 00, +48 601 234
    // 567"), it wraps at its natural breaks: one value a line, each as large
    // as the widest of them allows, a value wider still broken inside.
    std::vector<Line> linesOf(const ReportObject &o, const QString &text, const FontEntry **font, bool one)
    {
        Measure &m = m_measures[&o];
        // Laid out to be drawn, a line keeps its glyphs; only counted, its width.
        const bool drawn = m_out != nullptr;
        if (m.valid && m.text == text && m.width == o.width && m.height == o.height && m.font == o.font
            && m.shrink == o.shrink && m.one == one && (m.drawn || !drawn)) {
            *font = m.fitted;
            return m.lines;
        }
        m.valid = true;
        m.drawn = drawn;
        m.text = text;
        m.width = o.width;
        m.height = o.height;
        m.font = o.font;
        m.shrink = o.shrink;
        m.one = one;
        const FontEntry *fe = &m_fonts.of(o);
        const double floor = std::min(o.font.size, FloorPoints);
        m.lines.clear();
        const bool paragraphs = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
        if (!paragraphs) {
            Glyphs g;
            const double w = setOneLine(*fe, text, drawn ? &g : nullptr);
            if (w <= o.width + Eps || (one && o.width <= Eps))
                m.lines.push_back({text, w, std::move(g)});
            else if (one && !text.contains(QLatin1String(", ")) && !text.contains(QLatin1String("; "))) {
                // One value: smaller, to the floor.
                FontSpec smaller = o.font;
                smaller.size = std::max(floor, o.font.size * o.width / w);
                for (int i = 0; i < 50; ++i) {
                    const FontEntry *s = &m_fonts.of(smaller);
                    Glyphs sg;
                    const double sw = setOneLine(*s, text, drawn ? &sg : nullptr);
                    if (sw <= o.width + Eps) {
                        fe = s;
                        m.lines.push_back({text, sw, std::move(sg)});
                        break;
                    }
                    if (smaller.size <= floor + Eps)
                        break;
                    smaller.size = std::max(floor, smaller.size * 0.97);
                }
            }
        }
        if (m.lines.empty() && one) {
            // The values one a line, as large as the widest value allows;
            // where one does not fit even at the floor, its pieces that must
            // not break (a phone number without its label, "kom."), as large
            // as the widest of them allows; where even one of those breaks,
            // at the object's own size: a value that wraps anyway is never
            // made smaller first.
            static const QRegularExpression parts(QStringLiteral("(?<=[,;]) |\\r?\\n"));
            const QStringList values = text.split(parts, Qt::SkipEmptyParts);
            QStringList pieces;
            for (const QString &v : values)
                pieces << ValuePieces(v.trimmed());
            const auto widest = [&](const FontEntry &f, const QStringList &of) {
                double most = 0;
                for (const QString &v : of)
                    most = std::max(most, setOneLine(f, v.trimmed(), nullptr));
                return most;
            };
            // The largest size from the object's own down to the floor at
            // which every one of `of` fits; none where not even the floor does.
            const auto fitting = [&](const QStringList &of) -> const FontEntry * {
                const double w = widest(*fe, of);
                if (w <= o.width + Eps || o.width <= Eps)
                    return fe;
                FontSpec smaller = o.font;
                smaller.size = std::max(floor, o.font.size * o.width / w);
                for (int i = 0; i < 50; ++i) {
                    const FontEntry *s = &m_fonts.of(smaller);
                    if (widest(*s, of) <= o.width + Eps)
                        return s;
                    if (smaller.size <= floor + Eps)
                        return nullptr;
                    smaller.size = std::max(floor, smaller.size * 0.97);
                }
                return nullptr;
            };
            if (const FontEntry *f = fitting(values))
                fe = f;
            else if (const FontEntry *g = fitting(pieces))
                fe = g;
            m.lines = wrap(text, *fe, o.width, BreakMode::Value);
        } else if (m.lines.empty()) {
            m.lines = wrap(text, *fe, o.width);
            if (o.shrink) {
                FontSpec shrunk = o.font;
                const double least = std::min(o.font.size, std::max(FloorPoints, o.font.size * ShrinkLimit));
                while (double(m.lines.size()) * fe->lineHeight > o.height + Eps && shrunk.size > least + Eps) {
                    shrunk.size = std::max(least, shrunk.size * 0.95);
                    fe = &m_fonts.of(shrunk);
                    m.lines = wrap(text, *fe, o.width);
                }
            }
        }
        m.fitted = fe;
        *font = fe;
        return m.lines;
    }

    // One section instance laid out: every text of a row, every caption.
    // A text that needs more lines than its box holds grows; whatever lies
    // below it moves down by as much (only in its column when the section
    // grows in columns), boxes and lines that reach below it stretch, and the
    // section grows.
    Formatted format(Section &s, int row, bool whole = false)
    {
        if (s.format) {
            FormatContext ctx{m_r, s, row, m_page, m_out != nullptr};
            s.format(ctx);
        }
        Formatted f;
        f.height = s.height;
        // Only counted, a section nothing of which can grow on this row has
        // the height it was designed with (one with stacked values, the
        // height of what it prints): no text of it is set.
        if (!m_out && !whole && plainSection(s, row)) {
            f.plain = true;
            if (stacks(s))
                f.height = stackedRow(s, row).height;
#ifdef LUMO_CHECK_PLAIN
            const Formatted full = format(s, row, true);
            if (std::abs(full.height - f.height) > 1e-9) {
                qFatal("plain section %s row %d: %f vs %f", qPrintable(s.name), row, f.height, full.height);
            }
#endif
            return f;
        }
        struct Part {
            const ReportObject *o;
            QString text;
            std::vector<Line> lines;
            const FontEntry *font = nullptr; // the font the lines are set in
            bool wrapped = false;
            double grow = 0;
        };
        std::vector<Part> parts;
        parts.reserve(s.objects.size());
        bool fields = false, blank = true;
        for (auto &op : s.objects) {
            const ReportObject &o = *op;
            if (o.suppressed)
                continue;
            Part p{&o, {}, {}};
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Field) {
                p.text = textOf(o, row);
                if (o.kind == ObjectKind::Field) {
                    fields = true;
                    if (!p.text.trimmed().isEmpty())
                        blank = false;
                }
            }
            parts.push_back(std::move(p));
        }
        if (s.suppressBlank && fields && blank) {
            f.height = 0;
            return f;
        }
        // A caption goes with the object it names: not printed without it.
        for (Part &p : parts) {
            if (!p.o || p.o->labelFor.isEmpty())
                continue;
            const Part *target = nullptr;
            for (const Part &q : parts)
                if (q.o && q.o->name == p.o->labelFor)
                    target = &q;
            if (!target || (target->o->isTextual() && target->text.trimmed().isEmpty()))
                p.o = nullptr;
        }
        struct Grow {
            double l, r, t, b, s; // the object's column and rows as designed; the shift below it
        };
        std::vector<Grow> grows;
        std::vector<Part *> growing;
        for (Part &p : parts) {
            if (!p.o || (p.o->kind != ObjectKind::Text && p.o->kind != ObjectKind::Field))
                continue;
            const ReportObject &o = *p.o;
            const bool one = oneLine(o);
            p.lines = linesOf(o, p.text, &p.font, one);
            p.wrapped = one ? p.lines.size() > 1 : o.canGrow || p.lines.size() > 1 || p.font != &m_fonts.of(o);
            if (!p.wrapped)
                continue;
            const double need = double(p.lines.size()) * p.font->lineHeight;
            if (need > o.height + Eps) {
                p.grow = need - o.height;
                growing.push_back(&p);
            }
        }
        const bool columns = s.growInColumns;
        const auto overlaps = [columns](const Grow &g, double l, double r) {
            if (!columns)
                return true;
            if (r - l <= Eps)
                return g.l <= l + Eps && g.r >= l - Eps;
            return g.l < r - Eps && g.r > l + Eps;
        };
        // How far a point of the column l..r at height y (as designed) moves down.
        const auto shiftAt = [&](double l, double r, double y) {
            double d = 0;
            for (const Grow &g : grows)
                if (g.b <= y + Eps && overlaps(g, l, r))
                    d = std::max(d, g.s);
            return d;
        };
        // How far the lower end of a box or line from t to b moves: as far as
        // anything that grows within its height, in any column.
        const auto stretchAt = [&](double l, double r, double t, double b) {
            double d = shiftAt(l, r, b);
            for (const Grow &g : grows)
                if (g.t >= t - Eps && g.b <= b + Eps)
                    d = std::max(d, g.s);
            return d;
        };
        if (!growing.empty()) {
            std::sort(growing.begin(), growing.end(),
                      [](const Part *a, const Part *b) { return a->o->bottom() < b->o->bottom(); });
            for (const Part *p : growing) {
                const ReportObject &o = *p->o;
                grows.push_back({o.left, o.right(), o.top, o.bottom(), shiftAt(o.left, o.right(), o.top) + p->grow});
            }
        }
        // A row that takes one line with its stacked values beside its
        // first line has them there.
        const bool stacked = stacks(s);
        const Stacked in = stacked && growing.empty() ? stackedRow(s, row) : Stacked{};
        // How far each object moves down. Texts designed on one line side
        // by side (a postal code and its town), no wider apart than
        // LineNeighbourGap, move together, as far as the one that moves
        // furthest: a line of a row is never torn apart by a text above
        // only part of it.
        std::vector<double> shift(parts.size(), 0);
        if (!grows.empty()) {
            std::vector<size_t> texts;
            for (size_t i = 0; i < parts.size(); ++i)
                if (const ReportObject *o = parts[i].o) {
                    shift[i] = shiftAt(o->left, o->right(), o->top);
                    if (o->kind == ObjectKind::Text || o->kind == ObjectKind::Field)
                        texts.push_back(i);
                }
            if (columns) {
                std::sort(texts.begin(), texts.end(), [&](size_t a, size_t b) {
                    const ReportObject &x = *parts[a].o, &y = *parts[b].o;
                    return std::abs(x.top - y.top) > Eps ? x.top < y.top : x.left < y.left;
                });
                for (size_t a = 0; a < texts.size();) {
                    size_t b = a + 1;
                    while (b < texts.size() && std::abs(parts[texts[b]].o->top - parts[texts[a]].o->top) <= Eps
                           && parts[texts[b]].o->left - parts[texts[b - 1]].o->right() <= LineNeighbourGap)
                        ++b;
                    double most = 0;
                    for (size_t k = a; k < b; ++k)
                        most = std::max(most, shift[texts[k]]);
                    for (size_t k = a; k < b; ++k)
                        shift[texts[k]] = most;
                    a = b;
                }
            }
        }
        double designed = 0, placed = 0; // the lowest object as designed and as placed
        for (size_t pi = 0; pi < parts.size(); ++pi) {
            Part &p = parts[pi];
            if (!p.o)
                continue;
            const ReportObject &o = *p.o;
            const double dy = shift[pi];
            const QPointF at = in.beside && o.inLine ? *o.inLine : QPointF(o.left, o.top);
            const QRectF box(at.x(), at.y() + dy, o.width, o.height);
            designed = std::max(designed, std::max(o.top, o.bottom()));
            // In a row whose columns grow on their own, an empty value
            // pushed down below a grown text (a remark under its title)
            // draws nothing and takes no room of its own; one in a frame
            // draws its frame and keeps its room.
            const bool framed = o.border[0] != LineStyle::None || o.border[1] != LineStyle::None
                                || o.border[2] != LineStyle::None || o.border[3] != LineStyle::None;
            if (!(columns && o.kind == ObjectKind::Field && !framed && p.text.trimmed().isEmpty()))
                placed = std::max(placed, box.bottom() + p.grow);
            switch (o.kind) {
            case ObjectKind::Line:
            case ObjectKind::Box: {
                QRectF r = box;
                if (!grows.empty() && o.height > Eps)
                    r.setBottom(o.bottom() + stretchAt(o.left, o.right(), o.top, o.bottom()));
                placed = std::max(placed, r.bottom());
                f.items.push_back({o.kind == ObjectKind::Line ? ItemType::Line : ItemType::Box, &o, r, {}});
                break;
            }
            case ObjectKind::Picture: f.items.push_back({ItemType::Picture, &o, box, {}}); break;
            case ObjectKind::Special: f.items.push_back({ItemType::Special, &o, box, {}}); break;
            case ObjectKind::Text:
            case ObjectKind::Field: {
                double h = o.height;
                if (p.wrapped) {
                    const FontEntry &fe = *p.font;
                    const bool smaller = &fe != &m_fonts.of(o);
                    double ly = box.top();
                    for (Line &l : p.lines) {
                        f.items.push_back({ItemType::TextLine,
                                           &o,
                                           QRectF(alignedX(o, l.width) + at.x() - o.left, ly, l.width, fe.lineHeight),
                                           std::move(l.text),
                                           {},
                                           smaller ? &fe : nullptr});
                        ly += fe.lineHeight;
                    }
                    h = o.height + p.grow;
                } else {
                    Glyphs g;
                    if (p.lines.size() == 1 && p.lines.front().text == p.text)
                        g = std::move(p.lines.front().glyphs);
                    // A value set smaller to keep on one line.
                    const FontEntry *smaller = p.font && p.font != &m_fonts.of(o) ? p.font : nullptr;
                    f.items.push_back({ItemType::Text, &o, box, std::move(p.text), std::move(g), smaller});
                }
                if (m_out && framed)
                    f.items.push_back({ItemType::Frame, &o, QRectF(box.left(), box.top(), o.width, h), {}});
                break;
            }
            }
        }
        // A grown section keeps the room it had below its lowest object;
        // one with stacked values is as high as what it prints.
        if (stacked)
            f.height = grows.empty() ? in.height : placed + std::max(0.0, s.height - designed);
        else if (!grows.empty())
            f.height = std::max(s.height, placed + std::max(0.0, s.height - designed));
        return f;
    }

    // Whether a section has values stacked under others (ReportObject::inLine).
    static bool stacks(const Section &s)
    {
        for (const auto &op : s.objects)
            if (!op->suppressed && op->inLine)
                return true;
        return false;
    }

    // A row of a section with stacked values (ReportObject::inLine) where
    // nothing grows: whether its stacked values stand beside its first line,
    // and its height. They do where the row takes that one line: every
    // object beginning at or below the top of the highest stacked value, or
    // lying where one of them would stand, prints nothing on this row (an
    // empty field without a frame). The row ends with the lowest object it prints (in a
    // section that grows in columns an empty field takes no room, as in
    // `format`), keeping the room the section has below its lowest object.
    struct Stacked {
        bool beside = false;
        double height = 0;
    };
    Stacked stackedRow(const Section &s, int row) const
    {
        const auto framed = [](const ReportObject &o) {
            return o.border[0] != LineStyle::None || o.border[1] != LineStyle::None || o.border[2] != LineStyle::None
                   || o.border[3] != LineStyle::None;
        };
        const auto emptyField = [&](const ReportObject &o) {
            return o.kind == ObjectKind::Field && !framed(o) && textOf(o, row).trimmed().isEmpty();
        };
        // A caption of an empty value is left out (as `format` does).
        const auto shown = [&](const ReportObject &o) {
            if (o.suppressed)
                return false;
            if (o.labelFor.isEmpty())
                return true;
            const ReportObject *target = s.findObject(o.labelFor);
            return target && !(target->isTextual() && textOf(*target, row).trimmed().isEmpty());
        };
        double first = std::numeric_limits<double>::max();
        for (const auto &op : s.objects)
            if (!op->suppressed && op->inLine)
                first = std::min(first, op->top);
        // Whether the box of `o` and a stacked value's place beside share any room.
        const auto covers = [&s](const ReportObject &o) {
            const double l = std::min(o.left, o.right()), r = std::max(o.left, o.right());
            const double t = std::min(o.top, o.bottom()), b = std::max(o.top, o.bottom());
            for (const auto &op : s.objects) {
                const ReportObject &v = *op;
                if (v.suppressed || !v.inLine)
                    continue;
                const QRectF p(*v.inLine, QSizeF(v.width, v.height));
                if (l < p.right() - Eps && r > p.left() + Eps && t < p.bottom() - Eps && b > p.top() + Eps)
                    return true;
            }
            return false;
        };
        Stacked st{true, 0};
        double designed = 0;
        for (const auto &op : s.objects) {
            const ReportObject &o = *op;
            if (!shown(o))
                continue;
            designed = std::max(designed, std::max(o.top, o.bottom()));
            if (st.beside && !o.inLine && (std::min(o.top, o.bottom()) > first - Eps || covers(o)) && !emptyField(o))
                st.beside = false;
        }
        double lowest = 0;
        for (const auto &op : s.objects) {
            const ReportObject &o = *op;
            if (!shown(o))
                continue;
            const double top = st.beside && o.inLine ? o.inLine->y() : o.top;
            if (top + o.height > lowest && !(s.growInColumns && emptyField(o)))
                lowest = top + o.height;
        }
        st.height = lowest + std::max(0.0, s.height - designed);
        return st;
    }

    // Whether nothing of the section grows on this row, shown without
    // setting any of its texts: every text and field on one line in its
    // object's own font (measured from the font's table of advances; an
    // amount or a date by the widest text its value can have), none of them
    // growing where one line is taller than its box, and the section not
    // left out when blank. Where that cannot be shown cheaply the section is
    // laid out as when it is drawn: the count is the same either way.
    bool plainSection(const Section &s, int row)
    {
        if (s.suppressBlank || (row >= 0 && (!m_rows.has(row) || row < m_rows.first())))
            return false;
        static const int currencyType = QMetaType::fromType<Currency>().id();
        // The years 1000 to 9999 as days: a date's bound without its year.
        static const qint64 firstDay = QDate(1000, 1, 1).toJulianDay();
        static const qint64 lastDay = QDate(9999, 12, 31).toJulianDay();
        std::vector<Plain> &plains = plainsOf(s);
        for (size_t oi = 0; oi < s.objects.size(); ++oi) {
            const ReportObject &o = *s.objects[oi];
            if (o.suppressed || (o.kind != ObjectKind::Text && o.kind != ObjectKind::Field))
                continue;
            const Plain &pl = plainOf(plains[oi], o);
            const FontEntry &fe = *pl.font;
            const bool one = pl.one;
            if (!one && o.canGrow && fe.lineHeight > o.height + Eps)
                return false;
            if (one && o.width <= Eps)
                continue;
            if (o.kind == ObjectKind::Field && o.summary == Summary::None && o.text.isEmpty() && row >= 0) {
                if (pl.column < 0)
                    return false;
                const QVariant &v = m_rows.at(row, pl.column);
                // A bound on the value's text: as many digits as it can
                // have, each as wide as the widest, and its marks
                // ("-1 234,50", "31.12.2024"); a mark the font lacks
                // gives no bound.
                const auto adv = [&fe](char16_t c) {
                    const double a = fe.advances[c];
                    return a < 0 ? std::numeric_limits<double>::infinity() : a;
                };
                double bound = -1;
                const int type = v.typeId();
                if (pl.amount && (type == QMetaType::UnknownType || type == currencyType)) {
                    qint64 whole = type == QMetaType::UnknownType ? 0 : v.value<Currency>().raw() / 10000;
                    whole = whole < 0 ? -(whole + 1) + 1 : whole;
                    int digits = 1;
                    for (qint64 w = whole + 1; w >= 10; w /= 10)
                        ++digits;
                    bound = (digits + 2) * fe.widestDigit + (digits - 1) / 3 * adv(u' ') + adv(u',') + adv(u'-');
                } else if (pl.date && (type == QMetaType::UnknownType || type == QMetaType::QDate)) {
                    if (type == QMetaType::UnknownType) {
                        bound = 0;
                    } else {
                        const QDate &d = *static_cast<const QDate *>(v.constData());
                        const qint64 day = d.toJulianDay();
                        if (d.isValid() && day >= firstDay && day <= lastDay)
                            bound = 8 * fe.widestDigit + 2 * adv(u'.');
                    }
                }
                if (bound >= 0) {
                    if (bound <= o.width + Eps)
                        continue;
                    return false;
                }
                // A text as the row holds it.
                if (pl.text && (type == QMetaType::UnknownType || type == QMetaType::QString)) {
                    if (type == QMetaType::UnknownType)
                        continue;
                    const QString &text = *static_cast<const QString *>(v.constData());
                    const std::optional<double> w = tableWidth(fe, text);
                    if (w && *w <= o.width + Eps && !text.contains(QLatin1Char('\n'))
                        && !text.contains(QLatin1Char('\r')))
                        continue;
                    return false;
                }
            }
            const QString text = textOf(o, row);
            if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
                return false;
            const std::optional<double> w = tableWidth(fe, text);
            if (!w || *w > o.width + Eps)
                return false;
        }
        return true;
    }

    // An object's font, whether it keeps its value on one line, its field's
    // column in the rows and whether its text is an amount, a date or a
    // text as stored: found once for the object as it is.
    struct Plain {
        const ReportObject *object = nullptr;
        QString field;
        ValueFormat format = ValueFormat::Auto;
        FontSpec fontAsSet;
        bool whole = false;
        Summary summary = Summary::None;
        const FontEntry *font = nullptr;
        bool one = false;
        int column = -1;
        bool amount = false, date = false, text = false;
    };
    // The section's objects' entries, one per object in its order (looked
    // up once a section, not once an object of every row).
    std::vector<Plain> &plainsOf(const Section &s)
    {
        if (m_plainSection != &s) {
            m_plainSection = &s;
            m_plains = &m_plain[&s];
        }
        if (m_plains->size() != s.objects.size())
            m_plains->resize(s.objects.size());
        return *m_plains;
    }
    static bool same(const QString &a, const QString &b)
    {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }
    const Plain &plainOf(Plain &p, const ReportObject &o)
    {
        if (p.font && p.object == &o && same(p.field, o.field) && p.format == o.format && p.whole == o.whole
            && p.summary == o.summary && p.fontAsSet.size == o.font.size && p.fontAsSet.bold == o.font.bold
            && p.fontAsSet.italic == o.font.italic && p.fontAsSet.underline == o.font.underline
            && same(p.fontAsSet.family, o.font.family))
            return p;
        p.object = &o;
        p.field = o.field;
        p.format = o.format;
        p.fontAsSet = o.font;
        p.whole = o.whole;
        p.summary = o.summary;
        p.font = &m_fonts.of(o.font);
        p.one = oneLine(o);
        p.column = m_rows.column(o.field);
        const int fi = m_r.fieldIndex(o.field);
        const FieldKind kind = fi >= 0 ? m_r.fields[size_t(fi)].kind : FieldKind::Text;
        p.amount = o.format == ValueFormat::Amount || o.format == ValueFormat::AmountOrZero
                   || (o.format == ValueFormat::Auto && kind == FieldKind::Amount);
        p.date = o.format == ValueFormat::Date || (o.format == ValueFormat::Auto && kind == FieldKind::Date);
        p.text = o.format == ValueFormat::Text || (o.format == ValueFormat::Auto && kind == FieldKind::Text);
        return p;
    }

    // The height of the sections of the current row that follow the current
    // instance and must be on its page: the next one that prints something,
    // and the one after that while they keep with their next (0: none).
    double nextHeight()
    {
        double total = 0;
        const std::vector<Instance> v = instances(m_st.row);
        for (size_t i = size_t(m_st.step) + 1; i < v.size(); ++i) {
            if (v[i].section < 0)
                continue;
            Section &ns = *m_r.sections[size_t(v[i].section)];
            if (ns.suppressed)
                continue;
            const double h = format(ns, v[i].row).height;
            total += h;
            if (h > Eps && !ns.keepWithNext)
                break;
        }
        return total;
    }

    // Whether the current instance is the first section of its row (group
    // footers before it close the row before).
    bool opensRow()
    {
        const std::vector<Instance> &v = instances(m_st.row);
        for (int i = 0; i < m_st.step && i < int(v.size()); ++i) {
            const int si = v[size_t(i)].section;
            if (si >= 0 && m_r.sections[size_t(si)]->kind != SectionKind::GroupFooter)
                return false;
        }
        return true;
    }

    // The height of what follows the current instance to the report's end:
    // the rest of its row (the last) and the closing footers.
    double closingHeight()
    {
        double total = 0;
        const std::vector<Instance> v = instances(m_st.row);
        for (size_t i = size_t(m_st.step) + 1; i < v.size(); ++i)
            if (v[i].section >= 0 && !m_r.sections[size_t(v[i].section)]->suppressed)
                total += format(*m_r.sections[size_t(v[i].section)], v[i].row).height;
        const std::vector<Instance> closing = instances(m_st.row + 1);
        for (const Instance &in : closing)
            if (in.section >= 0 && !m_r.sections[size_t(in.section)]->suppressed)
                total += format(*m_r.sections[size_t(in.section)], in.row).height;
        instances(m_st.row);
        return total;
    }

    // The lowest place at or above `limit` that cuts through no text line
    // or picture (lines, boxes and frames are cut and continue).
    static double cutAt(const Formatted &f, double from, double limit)
    {
        double cut = limit;
        bool moved = true;
        while (moved) {
            moved = false;
            for (const Item &it : f.items) {
                if (it.type == ItemType::Line || it.type == ItemType::Box || it.type == ItemType::Frame)
                    continue;
                if (it.rect.top() < cut - Eps && it.rect.bottom() > cut + Eps && it.rect.top() >= from - Eps) {
                    cut = it.rect.top();
                    moved = true;
                }
            }
        }
        return cut;
    }

    void placeSlice(const Formatted &f, double y, double from, double to)
    {
        if (!m_out)
            return;
        const QPointF at(m_r.effectiveMargins().left(), y - from);
        for (const Item &it : f.items) {
            const bool solid = it.type != ItemType::Line && it.type != ItemType::Box && it.type != ItemType::Frame;
            if (solid) {
                if (it.rect.top() < from - Eps || it.rect.top() >= to - Eps)
                    continue;
            } else if (it.rect.bottom() < from - Eps || it.rect.top() > to + Eps) {
                continue;
            }
            m_out->push_back({it, at, y, y + (to - from)});
        }
    }

    Report &m_r;
    PageStart m_st;
    RowReader &m_rows;
    int m_page = 0;
    std::vector<Placed> *m_out = nullptr;
    std::vector<int> m_groupColumns;
    std::vector<SumSlot> m_slots;
    QHash<const ReportObject *, int> m_sumIndex;
    std::vector<Instance> m_inst;
    int m_instRow = -2;
    struct Measure {
        bool valid = false;
        bool drawn = false;
        QString text;
        double width = 0, height = 0;
        FontSpec font;
        bool shrink = false;
        bool one = false;
        const FontEntry *fitted = nullptr; // the font the lines are set in
        std::vector<Line> lines;
    };
    QHash<const ReportObject *, Measure> m_measures;
    QHash<const ReportObject *, std::pair<QString, bool>> m_oneLine;
    std::unordered_map<const Section *, std::vector<Plain>> m_plain;
    const Section *m_plainSection = nullptr;
    std::vector<Plain> *m_plains = nullptr;

public:
    Fonts &m_fonts = sharedFonts();
};

namespace {

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Dashed: return Qt::DashLine;
    case LineStyle::Dotted: return Qt::DotLine;
    case LineStyle::None: return Qt::NoPen;
    case LineStyle::Single: break;
    }
    return Qt::SolidLine;
}

QString specialText(const ReportObject &o, const Report &r, int page, int pages)
{
    switch (o.special) {
    case Special::PageNumber: return QString::number(page);
    // While the pages are still being counted (pages 0) the count is "…".
    case Special::PageCount: return pages > 0 ? QString::number(pages) : QStringLiteral("…");
    case Special::PageNofM:
        return QStringLiteral("Strona %1 z %2").arg(page).arg(pages > 0 ? QString::number(pages) : QStringLiteral("…"));
    case Special::PrintDate: return r.printTime.date().toString(QStringLiteral("dd.MM.yyyy"));
    case Special::PrintTime: return r.printTime.time().toString(QStringLiteral("HH:mm"));
    case Special::None: break;
    }
    return QString();
}

// A text on one line of its box, in its object's font or in the smaller
// one the layout fitted it in (`fitted`). A text measured in neither (a page
// number) that is wider than its box is set smaller on the same baseline,
// never below the floor; texts that wrap come here as their lines. The text
// is set once (or its glyphs come measured from the layout) and drawn from
// those glyphs.
void drawText(QPainter &p, Fonts &fonts, const ReportObject &o, const QRectF &box, const QString &text,
              const Glyphs &measured = {}, const FontEntry *fitted = nullptr)
{
    if (text.isEmpty())
        return;
    const FontEntry &fe = fonts.of(o);
    const FontEntry *use = fitted ? fitted : &fe;
    Glyphs g = measured;
    double w = 0;
    if (g.valid())
        w = g.width;
    else
        w = setOneLine(*use, text, &g);
    if (!fitted && w > box.width() + Eps && box.width() > Eps) {
        const double floor = std::min(o.font.size, FloorPoints);
        FontSpec smaller = o.font;
        smaller.size = std::max(floor, o.font.size * box.width() / w);
        for (int i = 0; i < 50; ++i) {
            use = &fonts.of(smaller);
            g = Glyphs();
            w = setOneLine(*use, text, &g);
            if (w <= box.width() + Eps || smaller.size <= floor + Eps)
                break;
            smaller.size = std::max(floor, smaller.size * 0.97);
        }
    }
    fonts.use(p, *use, o.textColor);
    double x = box.left();
    if (o.align == Align::Center)
        x += (box.width() - w) / 2;
    else if (o.align == Align::Right)
        x += box.width() - w;
    const QPointF origin(x, box.top() + fe.ascent);
    if (!g.valid()) {
        p.drawText(origin, text);
        return;
    }
    QGlyphRun run;
    run.setRawFont(use->raw);
    run.setGlyphIndexes(g.indexes);
    run.setPositions(g.positions);
    run.setUnderline(use->font.underline());
    p.drawGlyphRun(origin, run);
}

void drawFrame(QPainter &p, const ReportObject &o, const QRectF &r)
{
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    // sides: left (bl-tl), top (tl-tr), right (tr-br), bottom (br-bl)
    const int from[4] = {3, 0, 1, 2};
    const int to[4] = {0, 1, 2, 3};
    for (int s = 0; s < 4; ++s) {
        if (o.border[s] == LineStyle::None)
            continue;
        p.setPen(QPen(o.borderColor, 15, penStyle(o.border[s]), Qt::FlatCap));
        p.drawLine(corners[from[s]], corners[to[s]]);
    }
}

void paint(QPainter &p, Fonts &fonts, const Report &r, const Placed &pl, int page, int pages)
{
    const Item &it = pl.item;
    const ReportObject &o = *it.obj;
    const QRectF rect = it.rect.translated(pl.at);
    switch (it.type) {
    case ItemType::Text: drawText(p, fonts, o, rect, it.text, it.glyphs, it.font); break;
    case ItemType::Special: drawText(p, fonts, o, rect, specialText(o, r, page, pages)); break;
    case ItemType::TextLine: {
        const FontEntry &fe = it.font ? *it.font : fonts.of(o);
        fonts.use(p, fe, o.textColor);
        p.drawText(QPointF(rect.left(), rect.top() + fe.ascent), it.text);
        break;
    }
    case ItemType::Frame:
    case ItemType::Line:
    case ItemType::Box: {
        p.save();
        const QSizeF paper = r.pageSizeTwips();
        p.setClipRect(QRectF(0, pl.clipTop, paper.width(), pl.clipBottom - pl.clipTop));
        if (it.type == ItemType::Frame) {
            drawFrame(p, o, rect);
        } else if (it.type == ItemType::Line) {
            if (o.lineStyle != LineStyle::None) {
                p.setPen(QPen(o.lineColor, o.lineWidth, penStyle(o.lineStyle), Qt::FlatCap));
                p.drawLine(rect.topLeft(), rect.bottomRight());
            }
        } else {
            if (o.dropShadow)
                p.fillRect(rect.translated(60, 60), QColor(96, 96, 96));
            if (o.fillColor.isValid())
                p.fillRect(rect, o.fillColor);
            else if (o.dropShadow)
                p.fillRect(rect, Qt::white);
            if (o.lineStyle != LineStyle::None) {
                p.setPen(QPen(o.lineColor, o.lineWidth, penStyle(o.lineStyle), Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(rect);
            }
        }
        p.restore();
        fonts.forgetPainterState();
        break;
    }
    case ItemType::Picture: {
        const QImage &img = (o.logo && !r.logo.isNull()) ? r.logo : o.picture;
        if (o.dropShadow) { // a shadow under a white sheet, as boxes have
            p.fillRect(rect.translated(60, 60), QColor(96, 96, 96));
            p.fillRect(rect, Qt::white);
        }
        if (!img.isNull()) {
            QSizeF s = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(rect.topLeft(), s), img);
        }
        drawFrame(p, o, rect);
        fonts.forgetPainterState();
        break;
    }
    }
}

} // namespace

// The layout's passes: the count goes on from where it stopped (its rows
// read forward), and pages are drawn from a reader that moves forward with
// them (read again from the start only for a page behind it).
struct Pages::State {
    std::unique_ptr<RowReader> countRows;
    std::unique_ptr<Paginator> counter;
    std::unique_ptr<RowReader> drawRows;
    int generation = 0; // of the set the pages were laid out from
};

namespace {
int setGeneration(const Report &r)
{
    const auto set = r.rowSet();
    return set ? set->generation() : 0;
}
} // namespace

Pages::Pages(Report &report) : m_report(report), d(std::make_unique<State>()) {}

Pages::~Pages() = default;

bool Pages::reach(int page)
{
    while (!m_complete && int(m_starts.size()) < page) {
        if (m_starts.empty())
            d->generation = setGeneration(m_report);
        if (!d->counter) {
            d->countRows = m_report.readRows(0);
            d->counter = std::make_unique<Paginator>(m_report, PageStart(), *d->countRows);
        }
        m_starts.push_back(d->counter->state());
        d->counter->page(int(m_starts.size()), nullptr);
        if (d->counter->done()) {
            m_complete = true;
            d->counter.reset();
            d->countRows.reset();
        }
    }
    return int(m_starts.size()) >= page;
}

int Pages::nextRow() const
{
    if (d->counter)
        return d->counter->state().row;
    return m_starts.empty() ? -1 : m_starts.back().row;
}

int Pages::count()
{
    // The rows are taken whole before the layout goes through them; pages
    // laid out from a set since begun again (the file changed under it) are
    // laid out anew.
    m_report.rowCount();
    if (!m_starts.empty() && d->generation != setGeneration(m_report)) {
        closeDrawing();
        d->counter.reset();
        d->countRows.reset();
        m_starts.clear();
        m_complete = false;
    }
    reach(std::numeric_limits<int>::max());
    return known();
}

namespace {

// The rows a reader steps over to reach a page rather than reading it anew.
constexpr int kStepAhead = 500;

// The items of a page laid out again from its start.
std::vector<Placed> layoutPage(Report &report, std::unique_ptr<RowReader> &rows, const PageStart &st, int page)
{
    const int need = std::max(0, std::min(st.row - 1, st.lastRow));
    // A page far ahead is read from its first row (found by its place in
    // the set), not stepped to.
    if (!rows || rows->first() > need || need - rows->first() > kStepAhead)
        rows = report.readRows(need);
    else
        rows->keepFrom(need);
    std::vector<Placed> items;
    Paginator g(report, st, *rows);
    g.page(page, &items);
    return items;
}

} // namespace

void Pages::draw(QPainter &p, int page)
{
    if (page < 1 || !reach(page))
        return;
    const std::vector<Placed> items = layoutPage(m_report, d->drawRows, m_starts[size_t(page - 1)], page);
    Fonts &fonts = sharedFonts();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    fonts.forgetPainterState();
    const int total = m_complete ? known() : 0;
    for (const Placed &pl : items)
        paint(p, fonts, m_report, pl, page, total);
    p.restore();
}

void Pages::closeDrawing() { d->drawRows.reset(); }

void Pages::closeQueries()
{
    closeDrawing();
    if (!m_complete) {
        d->counter.reset();
        d->countRows.reset();
        m_starts.clear();
    }
}

std::vector<PageText> Pages::texts(int page)
{
    std::vector<PageText> out;
    if (page < 1 || !reach(page))
        return out;
    const std::vector<Placed> items = layoutPage(m_report, d->drawRows, m_starts[size_t(page - 1)], page);
    const int total = m_complete ? known() : 0;
    for (const Placed &pl : items) {
        const Item &it = pl.item;
        if (it.type != ItemType::Text && it.type != ItemType::TextLine && it.type != ItemType::Special)
            continue;
        const QRectF rect = it.rect.translated(pl.at);
        if (rect.bottom() <= pl.clipTop || rect.top() >= pl.clipBottom)
            continue;
        const QString text = it.type == ItemType::Special ? specialText(*it.obj, m_report, page, total) : it.text;
        out.push_back({rect, text, it.obj});
    }
    return out;
}

std::vector<PageText> PageTexts(Report &report, int page) { return report.pages().texts(page); }

double TextWidth(const FontSpec &font, const QString &text)
{
    return sharedFonts().of(font).metrics.horizontalAdvance(text);
}

double TextHeight(const FontSpec &font, const QString &text, double width)
{
    const FontEntry &f = sharedFonts().of(font);
    return double(wrap(text, f, width).size()) * f.lineHeight;
}

void RenderPage(Report &report, QPainter &p, int page)
{
    Pages &pages = report.pages();
    QPaintDevice *dev = p.device();
    p.save();
    if (dev)
        p.scale(dev->logicalDpiX() / TwipsPerInch, dev->logicalDpiY() / TwipsPerInch);
    pages.draw(p, page);
    p.restore();
}

QImage PageImage(Report &report, int page, double dpi)
{
    const QSizeF paper = report.pageSizeTwips() * (dpi / TwipsPerInch);
    QImage img(QSize(qRound(paper.width()), qRound(paper.height())), QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(dpi / TwipsPerInch, dpi / TwipsPerInch);
    report.pages().draw(p, page);
    p.end();
    return img;
}

namespace {

// The edges of the paper a device cannot print on, in twips, turned to the
// report's orientation as the margins dialog turns them (a printer gives
// them for the paper upright).
QMarginsF deviceEdges(QPageLayout layout, QPageLayout::Orientation orientation)
{
    layout.setUnits(QPageLayout::Point);
    const QMarginsF u = layout.minimumMargins() * TwipsPerPoint;
    if (orientation == QPageLayout::Landscape)
        return QMarginsF(u.bottom(), u.left(), u.top(), u.right());
    return u;
}

QMarginsF wider(const QMarginsF &a, const QMarginsF &b)
{
    return QMarginsF(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                     std::max(a.bottom(), b.bottom()));
}

} // namespace

int PrintPages(Report &report, QPagedPaintDevice &device, const PrintRange &range, const QPageSize &paper)
{
    // The printer's unprintable edges, for its paper as it was and as the
    // report sets it: the page is laid out inside them.
    QMarginsF edges = deviceEdges(device.pageLayout(), report.orientation);
    QPageLayout layout = report.pageLayout();
    double fit = 1;
    if (paper.isValid()) {
        QPageLayout sheet(paper, layout.orientation(), QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        sheet.setMode(QPageLayout::FullPageMode);
        const QSizeF own = layout.fullRectPoints().size();
        const QSizeF room = sheet.fullRectPoints().size();
        if (!own.isEmpty())
            fit = std::min({1.0, room.width() / own.width(), room.height() / own.height()});
        layout = sheet;
    }
    device.setPageLayout(layout);
    edges = wider(edges, deviceEdges(device.pageLayout(), report.orientation));
    if (edges != report.unprintable) {
        report.unprintable = edges;
        report.relayout();
    }
    Pages &pages = report.pages();
    // The report outlives the printout: no query of its pages stays open.
    struct CloseQueries {
        Pages &pages;
        ~CloseQueries() { pages.closeDrawing(); }
    } closeQueries{pages};
    const int first = std::max(1, range.from);
    const int last = range.to <= 0 ? pages.count() : std::min(range.to, pages.count());
    QPainter p;
    if (!p.begin(&device))
        Raise(ErrNo::General, QStringLiteral("Nie można rozpocząć wydruku raportu %1.").arg(report.name));
    const double sx = device.logicalDpiX() / TwipsPerInch * fit;
    const double sy = device.logicalDpiY() / TwipsPerInch * fit;
    std::vector<int> order;
    const int copies = std::max(1, range.copies);
    if (range.collate) {
        for (int c = 0; c < copies; ++c)
            for (int n = first; n <= last; ++n)
                order.push_back(n);
    } else {
        for (int n = first; n <= last; ++n)
            for (int c = 0; c < copies; ++c)
                order.push_back(n);
    }
    bool firstPage = true;
    for (int n : order) {
        if (!firstPage)
            device.newPage();
        firstPage = false;
        p.save();
        p.scale(sx, sy);
        pages.draw(p, n);
        p.restore();
    }
    p.end();
    return int(order.size());
}

} // namespace lumo::report
