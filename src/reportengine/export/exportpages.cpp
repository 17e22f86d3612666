// The page formats built from the laid-out pages: plain text, RTF (also the
// Word format) and the three HTML forms. A page's texts are gathered into
// lines (texts whose tops lie within half a line of each other), left to
// right.
#include "core/apperror.h"
#include "core/cp1250.h"
#include "core/files.h"
#include "reportengine/export/exportfile.h"
#include "reportengine/reportlayout.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumo::report::detail {

namespace {

struct Line {
    double top = 0, bottom = 0;
    std::vector<PageText> cells;
};

std::vector<Line> pageLines(Report &report, int page)
{
    std::vector<PageText> texts = PageTexts(report, page);
    texts.erase(
        std::remove_if(texts.begin(), texts.end(), [](const PageText &t) { return t.text.trimmed().isEmpty(); }),
        texts.end());
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PageText &a, const PageText &b) { return a.rect.top() < b.rect.top(); });
    std::vector<Line> lines;
    for (PageText &t : texts) {
        if (!lines.empty()) {
            Line &l = lines.back();
            const double tolerance = std::min(t.rect.height(), l.bottom - l.top) / 2;
            if (t.rect.top() - l.top < tolerance) {
                l.bottom = std::max(l.bottom, t.rect.bottom());
                l.cells.push_back(std::move(t));
                continue;
            }
        }
        Line l;
        l.top = t.rect.top();
        l.bottom = t.rect.bottom();
        l.cells.push_back(std::move(t));
        lines.push_back(std::move(l));
    }
    for (Line &l : lines)
        std::stable_sort(l.cells.begin(), l.cells.end(),
                         [](const PageText &a, const PageText &b) { return a.rect.left() < b.rect.left(); });
    return lines;
}

Align alignOf(const PageText &t) { return t.object ? t.object->align : Align::Left; }

} // namespace

std::pair<int, int> PageRangeOf(Report &report, int from, int to)
{
    const int count = report.pageCount();
    const int first = std::max(1, from);
    const int last = to <= 0 ? count : std::min(to, count);
    if (first > last)
        Raise(ErrNo::InvalidArgument,
              QStringLiteral("Zakres stron od %1 do %2 nie obejmuje żadnej strony raportu (stron: %3).")
                  .arg(from)
                  .arg(to)
                  .arg(count));
    return {first, last};
}

void ExportPlainText(Report &report, const QString &path, const ExportProgress &progress)
{
    // A fixed grid of 96 twips a character (15 to the inch): a text starts
    // in the column under its left edge (right-aligned ones end under their
    // right edge), at least one space after the one before.
    constexpr double charWidth = 96;
    const double margin = report.margins.left();
    const int pages = report.pageCount();
    const QString eol = QStringLiteral("\r\n");
    StagedFile file(path);
    for (int page = 1; page <= pages; ++page) {
        Progress(progress, page - 1, pages);
        QString out;
        if (page > 1)
            out += QLatin1Char('\f');
        double lastBottom = -1;
        for (const Line &l : pageLines(report, page)) {
            if (lastBottom >= 0 && l.top - lastBottom > (l.bottom - l.top))
                out += eol;
            lastBottom = l.bottom;
            QString text;
            for (const PageText &c : l.cells) {
                const QString t = c.text.simplified();
                int col = int(std::lround((c.rect.left() - margin) / charWidth));
                if (alignOf(c) == Align::Right)
                    col = int(std::lround((c.rect.right() - margin) / charWidth)) - int(t.size());
                else if (alignOf(c) == Align::Center)
                    col = int(std::lround((c.rect.center().x() - margin) / charWidth)) - int(t.size()) / 2;
                const int min = text.isEmpty() ? 0 : int(text.size()) + 1;
                col = std::max(col, min);
                text += QString(col - text.size(), QLatin1Char(' ')) + t;
            }
            out += text + eol;
        }
        file.write(out);
    }
    Progress(progress, pages, pages);
    file.commit();
}

namespace {

QString rtfText(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\line ");
        else if (u < 32)
            continue;
        else if (u < 128)
            out += c;
        else {
            // The fallback for readers without Unicode: the Windows-1250 byte
            // (a "?" when there is none), written as a hex escape.
            const int code = Cp1250Code(c);
            out += QStringLiteral("\\u%1\\'%2").arg(qint16(u)).arg(code > 0 ? code : '?', 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace

void ExportRtf(Report &report, int from, int to, const QString &path, const ExportProgress &progress)
{
    // Every line of a page is a paragraph with a tab stop for each text after
    // the first (right tabs for right-aligned texts); pages end with \page.
    const auto [first, last] = PageRangeOf(report, from, to);
    const QSizeF paper = report.pageSizeTwips();
    const QMarginsF m = report.margins;
    StagedFile file(path);
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1"
                                 "{\\fonttbl{\\f0\\fswiss\\fcharset238 DejaVu Sans;}}\r\n");
    out += QStringLiteral("{\\info{\\title %1}}\r\n").arg(rtfText(report.documentName()));
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margt%4\\margr%5\\margb%6")
               .arg(qRound(paper.width()))
               .arg(qRound(paper.height()))
               .arg(qRound(m.left()))
               .arg(qRound(m.top()))
               .arg(qRound(m.right()))
               .arg(qRound(m.bottom()));
    if (report.orientation == QPageLayout::Landscape)
        out += QStringLiteral("\\landscape");
    out += QStringLiteral("\r\n");
    file.write(out);
    for (int page = first; page <= last; ++page) {
        Progress(progress, page - first, last - first + 1);
        out.clear();
        double lastBottom = m.top();
        for (const Line &l : pageLines(report, page)) {
            out += QStringLiteral("\\pard\\plain\\f0");
            const double gap = l.top - lastBottom;
            if (gap > 20)
                out += QStringLiteral("\\sb%1").arg(qRound(gap));
            lastBottom = l.bottom;
            QString tabs, body;
            bool firstCell = true;
            for (const PageText &c : l.cells) {
                const double left = c.rect.left() - m.left();
                const Align a = alignOf(c);
                if (!(firstCell && a == Align::Left && left < 60)) {
                    if (a == Align::Right)
                        tabs += QStringLiteral("\\tqr\\tx%1").arg(qRound(c.rect.right() - m.left()));
                    else if (a == Align::Center)
                        tabs += QStringLiteral("\\tqc\\tx%1").arg(qRound(c.rect.center().x() - m.left()));
                    else
                        tabs += QStringLiteral("\\tx%1").arg(qRound(left));
                    body += QStringLiteral("\\tab ");
                }
                firstCell = false;
                const FontSpec f = c.object ? c.object->font : FontSpec();
                body += QStringLiteral("{\\fs%1").arg(qRound(f.size * 2));
                if (f.bold)
                    body += QStringLiteral("\\b");
                if (f.italic)
                    body += QStringLiteral("\\i");
                body += QLatin1Char(' ') + rtfText(c.text) + QLatin1Char('}');
            }
            out += tabs + QLatin1Char(' ') + body + QStringLiteral("\\par\r\n");
        }
        if (page < last)
            out += QStringLiteral("\\page\r\n");
        file.write(out);
    }
    file.write(QStringLiteral("}\r\n"));
    Progress(progress, last - first + 1, last - first + 1);
    file.commit();
}

namespace {

QString esc(const QString &s)
{
    QString t = s.toHtmlEscaped();
    t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return t;
}

// A font family inside a quoted CSS string of an attribute: nothing that
// could end the string, the declaration or the attribute.
QString cssFamily(const QString &family)
{
    QString out;
    for (QChar c : family)
        if (!QStringLiteral("'\"\\;<>{}&").contains(c) && c.unicode() >= 32)
            out += c;
    return out;
}

QString pageFile(const QString &path, int page)
{
    if (page == 1)
        return path;
    const QFileInfo fi(path);
    const QString suffix = fi.completeSuffix().isEmpty() ? QString() : QLatin1Char('.') + fi.completeSuffix();
    return fi.dir().filePath(fi.baseName() + QStringLiteral("_%1").arg(page) + suffix);
}

} // namespace

QStringList ExportHtml(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                       const ExportProgress &progress)
{
    // 24: each page a plain table (a row per line, a column per left edge of
    // the page's texts); 25: the same with the fonts, weights and colours;
    // 32 (DHTML): every text placed where it stands on the paper. Pages go
    // into one file (ruled apart), or, asked for, one file a page (not DHTML)
    // named like the first with "_2", "_3"...; the navigator adds links to
    // the first, previous, next and last page under every page.
    const int pages = report.pageCount();
    const bool separated = opcje.HTMLEnableSeparatedPages && format != ExpFormat::DHTML;
    const bool navigator = opcje.HTMLHasPageNavigator;
    const QString title = esc(report.documentName());
    auto head = [&] {
        QString h;
        if (format == ExpFormat::DHTML)
            h = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
        else
            h = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n");
        h += QStringLiteral("<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
                            "<TITLE>%1</TITLE>\n</HEAD>\n<BODY BGCOLOR=\"#FFFFFF\">\n")
                 .arg(title);
        return h;
    };
    const QString tail = QStringLiteral("</BODY>\n</HTML>\n");
    // A link to a page: within the one file an anchor; to a page's own file
    // its name percent-encoded (a quote, "<", "#", "?" or ":" in the name
    // cannot end the attribute or change what the link points at) and then
    // escaped for the attribute. Texts are joined, never put through a chain
    // of arg() calls: a "%1" in a name stays as it is.
    auto link = [&](int page) {
        if (!separated)
            return QStringLiteral("#strona") + QString::number(page);
        return QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(pageFile(path, page)).fileName())).toHtmlEscaped();
    };
    auto anchor = [&](int page, const QString &text) {
        return QStringLiteral("<A HREF=\"") + link(page) + QStringLiteral("\">") + text + QStringLiteral("</A>");
    };
    auto nav = [&](int page) {
        QString n = QStringLiteral("<P ALIGN=\"center\" CLASS=\"nawigator\">");
        n += anchor(1, QStringLiteral("Pierwsza")) + QStringLiteral(" | ");
        n += page > 1 ? anchor(page - 1, QStringLiteral("Poprzednia")) : QStringLiteral("Poprzednia");
        n += QStringLiteral(" | ");
        n += page < pages ? anchor(page + 1, QStringLiteral("Następna")) : QStringLiteral("Następna");
        n += QStringLiteral(" | ");
        n += anchor(pages, QStringLiteral("Ostatnia")) + QStringLiteral(" &nbsp; Strona ") + QString::number(page)
             + QStringLiteral(" z ") + QString::number(pages) + QStringLiteral("</P>\n");
        return n;
    };
    auto pageHtml = [&](int page) {
        QString out = QStringLiteral("<A NAME=\"strona%1\"></A>\n").arg(page);
        const std::vector<Line> lines = pageLines(report, page);
        if (format == ExpFormat::DHTML) {
            const QSizeF paper = report.pageSizeTwips();
            out += QStringLiteral("<DIV CLASS=\"strona\" STYLE=\"position:relative;width:%1px;height:%2px;"
                                  "margin:8px auto;border:1px solid #c0c0c0;background:#ffffff\">\n")
                       .arg(qRound(paper.width() / 15))
                       .arg(qRound(paper.height() / 15));
            for (const Line &l : lines)
                for (const PageText &c : l.cells) {
                    const FontSpec f = c.object ? c.object->font : FontSpec();
                    const Align a = alignOf(c);
                    // One pass of arg() over texts only: a "%1" in a text stays as it is.
                    out += QStringLiteral("<DIV STYLE=\"position:absolute;left:%1px;top:%2px;width:%3px;"
                                          "text-align:%4;font-family:'%5';font-size:%6pt;%7%8color:%9;"
                                          "white-space:nowrap\">%10</DIV>\n")
                               .arg(QString::number(qRound(c.rect.left() / 15)),
                                    QString::number(qRound(c.rect.top() / 15)),
                                    QString::number(qRound(c.rect.width() / 15)),
                                    a == Align::Right    ? QStringLiteral("right")
                                    : a == Align::Center ? QStringLiteral("center")
                                                         : QStringLiteral("left"),
                                    cssFamily(f.family), QString::number(f.size),
                                    f.bold ? QStringLiteral("font-weight:bold;") : QString(),
                                    f.italic ? QStringLiteral("font-style:italic;") : QString(),
                                    c.object ? c.object->textColor.name() : QStringLiteral("#000000"), esc(c.text));
                }
            out += QStringLiteral("</DIV>\n");
            return out;
        }
        // The columns: the left edges of the page's texts, 60 twips apart at least.
        std::vector<double> edges;
        for (const Line &l : lines)
            for (const PageText &c : l.cells)
                edges.push_back(c.rect.left());
        std::sort(edges.begin(), edges.end());
        std::vector<double> cols;
        for (double e : edges)
            if (cols.empty() || e - cols.back() >= 60)
                cols.push_back(e);
        auto colOf = [&](double left) {
            size_t i = 0;
            while (i + 1 < cols.size() && cols[i + 1] <= left + 0.5)
                ++i;
            return i;
        };
        out += QStringLiteral("<TABLE BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\" WIDTH=\"100%\">\n");
        for (const Line &l : lines) {
            std::vector<QString> cells(cols.size());
            std::vector<Align> aligns(cols.size(), Align::Left);
            for (const PageText &c : l.cells) {
                const size_t i = colOf(c.rect.left());
                QString t = esc(c.text);
                if (format == ExpFormat::Html32Ext && c.object) {
                    const FontSpec &f = c.object->font;
                    if (f.bold)
                        t = QStringLiteral("<B>") + t + QStringLiteral("</B>");
                    if (f.italic)
                        t = QStringLiteral("<I>") + t + QStringLiteral("</I>");
                    t = QStringLiteral("<FONT FACE=\"%1\" COLOR=\"%2\">")
                            .arg(cssFamily(f.family), c.object->textColor.name())
                        + t + QStringLiteral("</FONT>");
                }
                cells[i] += (cells[i].isEmpty() ? QString() : QStringLiteral(" ")) + t;
                aligns[i] = alignOf(c);
            }
            out += QStringLiteral("<TR>");
            for (size_t i = 0; i < cells.size(); ++i) {
                out += QStringLiteral("<TD NOWRAP");
                if (aligns[i] == Align::Right)
                    out += QStringLiteral(" ALIGN=\"right\"");
                else if (aligns[i] == Align::Center)
                    out += QStringLiteral(" ALIGN=\"center\"");
                out += QLatin1Char('>') + (cells[i].isEmpty() ? QStringLiteral("&nbsp;") : cells[i])
                       + QStringLiteral("</TD>");
            }
            out += QStringLiteral("</TR>\n");
        }
        out += QStringLiteral("</TABLE>\n");
        return out;
    };

    if (separated) {
        const QString tooLong = FileNameTooLong(pageFile(path, pages));
        if (!tooLong.isEmpty())
            FileError(pageFile(path, pages), tooLong);
    }
    std::vector<std::unique_ptr<StagedFile>> files;
    QStringList written;
    for (int page = 1; page <= pages; ++page) {
        Progress(progress, page - 1, pages);
        if (separated || page == 1) {
            files.push_back(std::make_unique<StagedFile>(pageFile(path, page)));
            written << pageFile(path, page);
            files.back()->write(head());
        } else {
            files.back()->write(QStringLiteral("<HR>\n"));
        }
        files.back()->write(pageHtml(page));
        if (navigator)
            files.back()->write(nav(page));
        if (separated || page == pages)
            files.back()->write(tail);
        if (separated)
            files.back()->finish(); // one open file at a time
    }
    Progress(progress, pages, pages);
    // Only when every page is written do the files take their names.
    for (auto &f : files)
        f->commit();
    return written;
}

} // namespace lumo::report::detail
