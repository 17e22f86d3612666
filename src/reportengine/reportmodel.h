#pragma once
// The report model: a report is a page (size, orientation, margins in twips),
// a record layout (the fields it reads, by name without regard to case), the
// groups, and sections of every kind, each holding named objects (text,
// field, special field, line, box, picture) placed in twips. Later steps
// (style, program texts) address sections and objects by name; a missing name
// is an error that names it. A report is made fresh for every printout from
// its designer description (reportdesc.h) and owned by whoever shows or prints
// it. Its rows are either copied in (bind a table or a record set) or taken
// once from a query into a set of its own (bind a query, RowSet): every pass
// over the pages, the count, the sums and every export read that set only,
// never the database again.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumo {
class Database;
class Recordset;
struct SetQuery;
} // namespace lumo

namespace lumo::report {

constexpr double TwipsPerInch = 1440.0;
constexpr double TwipsPerPoint = 20.0;
constexpr double TwipsPerMm = 1440.0 / 25.4;

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Details, GroupFooter, ReportFooter, PageFooter };
// Field, text, line and box keep the numbers the style step compares.
enum class ObjectKind { Field = 1, Text = 2, Line = 3, Box = 4, Picture = 5, Special = 6 };
enum class LineStyle { None = 0, Single = 1, Dashed = 3, Dotted = 4 };
enum class Align { Left, Center, Right };
enum class Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };
// Special fields: "1", "3", "Strona 1 z 3", the print date and time.
enum class Special { None, PageNumber, PageCount, PageNofM, PrintDate, PrintTime };
// How a value is shown: Auto follows the kind of the field; AmountOrZero is
// an amount that prints "0,00" where the value is Null.
enum class ValueFormat { Auto, Text, Amount, AmountOrZero, Number, Integer, Date, DateTime, YesNo };
// The kinds of record fields (a designer's record layout).
enum class FieldKind { Text, Integer, Number, Amount, Date, YesNo };
enum class Summary { None, Sum, Count };

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec &) const = default;
};

// One named object of a section. Positions and sizes are twips from the
// section's top-left corner (inside the page margins). A line runs from
// (left, top) to (right(), bottom()).
struct ReportObject {
    QString name;
    ObjectKind kind = ObjectKind::Text;
    double left = 0, top = 0, width = 0, height = 0;
    bool suppressed = false;

    // Text, field and special field objects.
    QString text;  // text objects (and a field's text once set)
    QString field; // field objects: the record field shown or summed
    ValueFormat format = ValueFormat::Auto;
    Summary summary = Summary::None; // a running sum or count over its group (or the report)
    Special special = Special::None;
    FontSpec font;
    QColor textColor = Qt::black;
    Align align = Align::Left;
    // A text that does not fit its box always wraps and grows downwards (it
    // pushes what lies below it); canGrow makes it wrap even within one line.
    // An amount, number or date (by its format or its field's kind) never
    // wraps: when it is wider than its box its font is made smaller.
    bool canGrow = false;
    // A value that is never broken inside (a document or report number, a
    // phone number, an e-mail address): on one line like an amount, in a
    // smaller font where its box is too narrow, down to FloorPoints; past
    // that it wraps at its natural breaks. A field's `whole` does the same
    // for every object showing it.
    bool whole = false;
    // A text that needs more lines than its box holds is first set smaller
    // (down to ShrinkLimit of its size, not below 6 points); only what still
    // does not fit then grows.
    bool shrink = false;
    // A caption of another object of its section (by name): left out when
    // that object prints nothing.
    QString labelFor;
    LineStyle border[4] = {LineStyle::None, LineStyle::None, LineStyle::None, LineStyle::None};
    QColor borderColor = Qt::black;

    // Lines and boxes (and the frame of a picture through border).
    LineStyle lineStyle = LineStyle::Single;
    QColor lineColor = Qt::black;
    double lineWidth = 15; // twips
    QColor fillColor;      // invalid: no fill
    bool dropShadow = false;

    // Pictures: the picture laid out; a logo object shows the report's logo
    // when one is set, else this picture.
    QImage picture;
    bool logo = false;

    // The data exports (a column per value a row shows): the caption a value
    // is headed with where the page shows none beside or above it; and, on a
    // text object whose text its section's format routine writes for every
    // row (an amount worked out by the designer's code), the kind of that
    // value, which makes it a column like a field's.
    QString heading;
    std::optional<FieldKind> computed;

    // A value stacked under another of its row (a listing's type and date
    // under the number): where it stands instead, on the row's first line,
    // in a row that then takes that one line: nothing of the row grows,
    // prints below its first line or where the value would stand. A row
    // that takes two lines anyway keeps it stacked. Unset: always as designed.
    std::optional<QPointF> inLine;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    void setRight(double r) { width = r - left; }
    void setBottom(double b) { height = b - top; }
    // A text object's text; on a field object the text replaces the value.
    void setText(const QString &t) { text = t; }
    bool isTextual() const
    {
        return kind == ObjectKind::Text || kind == ObjectKind::Field || kind == ObjectKind::Special;
    }
};

class Report;
struct Section;

// What a format routine sees each time its section is formatted: the report,
// the section, the row it is formatted for (-1: none) and that row's values.
struct FormatContext {
    Report &report;
    Section &section;
    int row;
    int page; // 1-based (0 for an export's rows)
    QVariant value(const QString &field) const;
    // The section is laid out for a page being drawn, not only counted.
    bool drawing = false;
};
using FormatRoutine = std::function<void(FormatContext &)>;

struct Section {
    QString name;
    SectionKind kind = SectionKind::Details;
    double height = 0; // twips
    bool suppressed = false;
    bool keepTogether = false;  // never split across pages (unless taller than a page)
    bool keepWithNext = false;  // never ends a page without the next section of its row
    bool suppressBlank = false; // left out when every field object in it prints nothing
    // A text that grows pushes down everything below it in the section (a
    // form's rows of captions and values); with growInColumns only what lies
    // below it in its own column (a listing's row whose columns have lines
    // of their own).
    bool growInColumns = false;
    // A separator (a cut line between two halves of a form): printed only
    // between two sections on one page; left out where it would begin a page
    // or where what keeps with it goes on to the next page.
    bool betweenOnly = false;
    bool newPageBefore = false;
    bool newPageAfter = false;
    int group = -1; // group headers and footers: the group's index
    std::vector<std::unique_ptr<ReportObject>> objects;
    FormatRoutine format; // run every time the section is formatted

    ReportObject *findObject(const QString &name) const;
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    bool whole = false; // its values print whole on one line (see ReportObject::whole)
};

// No text is printed smaller than this (in points), unless its object's own
// font is smaller still.
constexpr double FloorPoints = 6;
// How far a shrinking text (ReportObject::shrink) may be made smaller.
constexpr double ShrinkLimit = 0.6;

struct Group {
    QString name;
    QString field; // a new group starts where this field's value changes
};

// The rows a report prints: the values of the layout's fields, copied.
class RowTable {
public:
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_names.size()); }
    int column(const QString &name) const; // case-insensitive; -1 when unknown
    const QVariant &at(int row, int column) const { return m_cells[size_t(row) * m_names.size() + size_t(column)]; }
    void setColumns(const QStringList &names);
    void appendRow(const QVariantList &values);
    void reserve(int rows) { m_cells.reserve(size_t(rows) * m_names.size()); }

private:
    QStringList m_names;
    std::vector<QVariant> m_cells;
    int m_rows = 0;
};

// One reader of a report's rows, forward from the row it was opened at.
class RowReader {
public:
    virtual ~RowReader() = default;
    // Reads on as far as `row`; false when the rows end before it.
    virtual bool has(int row) = 0;
    // A value of a row read and still held (has(row) was true).
    virtual const QVariant &at(int row, int column) const = 0;
    // The rows before `row` are needed no more.
    virtual void keepFrom(int row) = 0;
    // The lowest row still held.
    virtual int first() const = 0;
    virtual int column(const QString &name) const = 0; // case-insensitive; -1 when unknown
};

class RowSet;
struct RowSetReads;
class RowSource;
class Pages;

class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name;     // the designer's name
    QString title;    // summary information, never shown or written out
    QString comments; // summary information: the template's description

    // The document's name wherever one is written for it: the print job,
    // the PDF's title, the HTML and RTF title, the workbook's sheet and DIF's
    // table. The preparation names it from the printout ("KP 18-12-2026",
    // "Dokumenty kasowe"); it is safe as a file name (no "/"), and without a
    // name set it is the designer's name.
    QString documentName() const;
    void setDocumentName(const QString &documentName);

    // Page: size, orientation and margins (left, top, right, bottom) in twips.
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{567, 567, 567, 567};
    // The edges of the paper the printer cannot print on (twips, in the
    // report's orientation). Printing sets them from the printer; zero
    // elsewhere. A designer printed without margins (an envelope) gives the
    // edges most printers cannot print on as its minimum margins. The page
    // is laid out inside all three.
    QMarginsF unprintable;
    QMarginsF minimumMargins;
    QMarginsF effectiveMargins() const;
    // The logo that logo picture objects show; empty: none.
    QImage logo;
    // The date and time special fields print (set when the report is made).
    QDateTime printTime = QDateTime::currentDateTime();

    std::vector<FieldDef> fields; // the record layout
    std::vector<Group> groups;
    std::vector<std::unique_ptr<Section>> sections;

    // Look-ups by exact name; a missing name throws lumo::Error naming it.
    Section &section(const QString &name);
    ReportObject &object(const QString &name);
    // The same, giving nullptr for a missing name.
    Section *findSection(const QString &name) const;
    ReportObject *findObject(const QString &name) const;
    // Every object, section by section, in order.
    void forEachObject(const std::function<void(Section &, ReportObject &)> &f);
    // The objects whose name begins with prefix (case-sensitive), in order.
    std::vector<ReportObject *> objectsWithPrefix(const QString &prefix) const;
    // Sets the routine run each time the named section is formatted.
    void onFormat(const QString &sectionName, FormatRoutine routine);

    // Copies the rows of rs (from its first row) for the record layout's
    // fields, matched by name without regard to case; a field the record set
    // lacks throws lumo::Error naming it. Extra columns are ignored.
    void bind(Recordset &rs);
    // Binds rows already read (tests, computed reports); checked the same way.
    void bind(RowTable rows);
    // Binds the rows of a query, taken once into a set of the report's own
    // (RowSet) with only the fields the report prints (see printedFields);
    // the pages read it as they are laid out and hold only the rows of the
    // pages at hand. Checked as above; a failing query throws lumo::Error.
    // `first` >= 0 takes only that many rows now (see RowSet::take).
    void bind(Database &db, const QString &sql, const QVariantList &params = {}, int first = -1);
    // The same for a query its record source keyed (its rows taken in
    // short reads, see rowset.h).
    void bind(Database &db, const SetQuery &query, int first = -1);
    // The same with its reads held to fewer rows (tests, see RowSetReads).
    void bind(Database &db, const SetQuery &query, int first, const RowSetReads &reads);
    // Binds a set already taken (the preview's, for its print): it must
    // hold every field the report prints, else lumo::Error names the first
    // missing.
    void bind(std::shared_ptr<const RowSet> rows);
    // The set bound (null for a table or a record set).
    std::shared_ptr<const RowSet> rowSet() const;
    // Fields the designer's code reads from a row, beside those its objects
    // print (set with its format routines).
    QStringList codeFields;
    // The fields a row is read for: those of field objects and sums, of the
    // groups, and the code's.
    QStringList printedFields() const;
    // Every row at once (read from the set when it is one): for tests and
    // small reports.
    const RowTable &rows();
    // The number of rows.
    int rowCount();
    // A reader of the rows from `from` on, and a field's column in it (-1:
    // not read).
    std::unique_ptr<RowReader> readRows(int from = 0);
    int column(const QString &field) const;
    // The value of a layout field on a row (Null for row -1) while the
    // pages are laid out (the row being laid out), or of a table bound.
    QVariant value(int row, const QString &field) const;
    int fieldIndex(const QString &field) const; // in the record layout; -1 when unknown
    // The reader whose rows value() gives (set by the layout).
    RowReader *currentRows = nullptr;

    // Page size in twips, orientation applied.
    QSizeF pageSizeTwips() const;
    QPageLayout pageLayout() const; // the paper, no margins (the report draws its own)

    // The laid-out pages (laid out as far as asked). Change the model
    // before the first output, or call relayout() after a change.
    Pages &pages();
    int pageCount(); // lays every page out
    void relayout();

private:
    std::shared_ptr<RowSource> m_source;
    std::unique_ptr<RowTable> m_all; // rows(): every row of a query
    std::unique_ptr<Pages> m_pages;
    QString m_documentName;
};

// Text of a value as the program shows it: amounts "1 234,50", dates
// dd.MM.yyyy, yes/no "Tak"/"Nie", numbers with a decimal comma.
QString FormatValue(const QVariant &v, ValueFormat format, FieldKind kind = FieldKind::Text);

} // namespace lumo::report

// The set a query's rows are taken into.
#include "reportengine/rowset.h"
