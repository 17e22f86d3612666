#pragma once
#include <QPageSize>
// Laying a report out into pages and drawing them. Layout takes two passes:
// the first counts the pages (so "Strona N z M" can be printed) and keeps only
// where each page starts (the row, the part of a split section already
// printed, the running sums); a page is formatted again when it is drawn, so
// a long listing never holds every page's draw items at once.
//
// Text is measured on one fixed 1440 dpi reference with hinting off (one
// device unit is one twip), so a line wraps at the same word on the screen,
// in a PDF and on paper; a page is drawn in twips onto any QPainter.
#include "core/currency.h"
#include "reportengine/reportmodel.h"

#include <QImage>
#include <QRectF>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace lumo::report {

// A running sum or count of one summary object.
struct Accum {
    Currency money;
    double number = 0;
    qint64 count = 0;
};

// Where the layout stands at the top of a page.
struct PageStart {
    int row = -1;      // -1: the report header; rowCount(): the closing footers
    int step = 0;      // the section instance within that row
    double offset = 0; // twips of that instance printed on earlier pages
    int lastRow = -1;  // the last row printed (the page footer's row)
    std::vector<Accum> sums;
};

// One text a laid-out page shows: a text or field object (or one wrapped
// line of a growing one), or a special field with its page numbers filled in;
// the rectangle in twips from the paper's top-left corner. The text exports
// (plain text, RTF, HTML) are built from these.
struct PageText {
    QRectF rect;
    QString text;
    const ReportObject *object = nullptr;
};

// The pages of a report, laid out as far as they are asked for: page n is
// shown as soon as the pages before it are laid out, and the count goes on
// from there (a preview shows page 1 while the rest is counted). A page
// number's total reads "…" until every page is laid out.
class Pages {
public:
    explicit Pages(Report &report);
    ~Pages();
    // Lays pages out until page n is known; false when the report has fewer.
    bool reach(int page);
    // Whether every page is laid out, and how many are known so far.
    bool complete() const { return m_complete; }
    int known() const { return int(m_starts.size()); }
    // The row the next page to lay out begins at (-1: the report's header,
    // before any row): how far into the rows the count has read. A caller
    // counting while the set is still being taken lays out the next page
    // only while enough rows past it are held, so that the count never
    // takes rows itself.
    int nextRow() const;
    // Lays every page out; the number of pages.
    int count();
    // Draws page n (1-based) in twips from the paper's top-left corner.
    void draw(QPainter &p, int page);
    // The texts page n (1-based) shows, in drawing order (see PageTexts).
    std::vector<PageText> texts(int page);
    // Closes the query the pages were drawn from (it holds the database's
    // read lock while open); the next page drawn opens it again.
    void closeDrawing();
    // Closes every query, the count's too: a count not finished starts
    // again when pages are next asked for.
    void closeQueries();

private:
    struct State;
    Report &m_report;
    std::vector<PageStart> m_starts;
    bool m_complete = false;
    std::unique_ptr<State> d;
};

// A page range and copies; `to` 0 means the last page.
struct PrintRange {
    int from = 1;
    int to = 0;
    int copies = 1;
    bool collate = true;
};

std::vector<PageText> PageTexts(Report &report, int page);

// The width in twips of a text on one line in that font, measured as the
// layout measures it.
double TextWidth(const FontSpec &font, const QString &text);
// The height in twips of a text wrapped into a box that wide, in that
// font, as the layout breaks its lines (a form's code fits a block to its
// place with it).
double TextHeight(const FontSpec &font, const QString &text, double width);

// Draws page n (1-based) onto p, scaled from twips to p's device resolution.
void RenderPage(Report &report, QPainter &p, int page);
// Page n as a picture at the given resolution (white paper).
QImage PageImage(Report &report, int page, double dpi);
// Prints the range onto a paged device (a QPdfWriter, or a QPrinter made by
// the caller): sets the device's paper to the report's, without margins.
// Given a paper of its own (valid), the device gets that paper in the
// report's orientation and each page is drawn on it from the top left
// corner, at its own size when it fits, else made smaller until it does.
// Copies are made here; pass copies 1 to a device that makes them itself.
// Returns the number of pages drawn.
int PrintPages(Report &report, QPagedPaintDevice &device, const PrintRange &range = {},
               const QPageSize &paper = QPageSize());
// Writes the range to a PDF file, the one PDF writer (the export's PDF is
// this): the rows are taken whole first, the file is written beside the
// target and renamed over it when complete; fonts are embedded. A file that
// cannot be written throws lumo::Error PathFileAccess with its reason in
// Polish ("Nie można zapisać pliku …: …"), as every export. Defined with the
// exports (export/reportexport.cpp).
void WritePdf(Report &report, const QString &path, const PrintRange &range = {});

} // namespace lumo::report
