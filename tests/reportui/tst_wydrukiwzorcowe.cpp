// Reference printouts. Every template with a designer is prepared from its
// print job alone, on three fixtures: the demo database made as on a fixed
// day, data as people type it (skrajne::Pisane, see initTestCase) and a
// database of extremes (skrajnefixture.h: texts at their column's full
// length, the largest and smallest amounts, a contractor typed by hand, a
// month of 2 documents and one of 200 numbered "Numer/Miesiąc/Rok[4]", a
// register numbering "Numer/Rok[4]/Rok[4]/WWWWW" past 1,000, a company
// header of three lines of 133, 191 and 255 characters, titles and remarks
// with an IBAN, an e-mail or a web address, two phone numbers, long Polish
// words). Each printout is written to PDF and
// poppler reads the text of its pages (pdftotext -layout); the text is
// compared with the committed file reference/<fixture>/<template>.txt (pages,
// and the printouts of a template one after another, separated by a line
// holding a form feed). A change of layout shows as a readable diff of those
// files: review it, then rewrite every reference with
//
//   cd <build folder> &&
//       LUMO_UPDATE_REFERENCES=1 QT_QPA_PLATFORM=offscreen ./tests/test_reportui -class TstWydrukiWzorcowe
//
// and commit them with the change. A comparison that fails leaves what was
// read in <build folder>/reference-out/<fixture>/<template>.txt
// (diff -ru tests/reportui/reference <build folder>/reference-out).
//
// The checks read the page as a reader does, and an update of the
// references refuses a printout that fails one (only a failure kZnaneBraki
// names, with its reason, is written, as the program prints it today). On
// every fixture: every page shows some text of its own (no blank sheet);
// no line ends with a phone's label ("tel.", "fax", "kom.", "wew."); in
// each text the layout wrapped, as poppler reads the PDF in its lines'
// places, no unit (a phone number, an account, an amount, a postal code
// with its town, a name with its numeral) is broken
// inside where it fits its box, no label in any of its forms ("Tel.",
// "kom.:", "(tel.", "NIP:") ends a line holding anything else, no line holds
// a short word alone ("w", "lub", "ul.") and no compound is hyphenated
// inside a part ("Czecho-" | "wice-Dziedzice"); where they fit their line,
// no street is parted from its name or number ("al. 3" | "Maja 5", "ul. 11
// Listopada" | "12a"), no web address right after its "https://", no "PL"
// from its account ("PL" | "61 1090 …"), and no short word takes a hyphen
// ("al-" | "bo") — the fixture "adresy" (skrajne::Adresy) holds such
// addresses in the header, titles, remarks and contractors;
// no text on any page is drawn below 6 pt, as the PDF draws it (pdftohtml's
// font sizes, not the layout's own numbers); the last page shows a row of
// the printout where the layout placed its details, never the totals alone
// on a sheet of their own; the single words of a row (a number, a date, a
// code) stand on one baseline. On the extremes every value a printout shows
// (each field of each row, the sums, the program's texts) must be read whole
// where the layout placed its object and as a reader reads the page: a
// value kept whole (a document or report number, a NIP, a phone number, an
// e-mail address) as one phrase of one line, a list of them wrapped only
// between its values (its phone numbers whole without their labels where
// the list's values do not fit at the floor), and only a value its box
// cannot hold at the floor (never a number) wrapped at its natural breaks;
// in running text each word with a digit as one word of one line, and a
// word with a digit or an address wider than its line broken only where its
// reader expects it (an account between its groups of four, an address
// after "@" or before its marks, never after its own "-"); each amount as one phrase of one
// line under its column's caption; every word must be found by a search (no
// ligature glyphs), and every document of the chosen range must be counted.
// A printout sorted by a text (the contractors by name, the cash documents
// by their contractor, ascending and descending, the settlements by
// number; on the extremes names whose Polish order is not their bytes')
// shows its names, read from the PDF row by row, a wrapped one whole, in
// the order of the collation PL the query sorts by, an empty name first
// (last descending); "kolejnosc" refuses one that comes before the name
// above it.
// What the program does not do yet is marked by kZnaneBraki with its reason
// ("cut by the layout: …", "left out by the query: …") and checked as an
// expected failure.
//
// Each printout's page count is logged ("pages demo rapKADOK1 2.2025: 3");
// on the demo (with the whole year of the listings for a period, counted
// only), on the long titles (the extremes with every December title long)
// and on data as people type it (skrajne::Pisane) every template keeps a
// page budget (kBudzetStron) and fails past it;
// with LUMO_DESIGNERS=<folder> the designers are read from that folder (the
// former widths from git history, to compare the paper they take), with
// LUMO_LONG_TITLES=1 every December title of the extremes is long (see
// initTestCase).
//
// With LUMO_CONTACT_SHEET=<folder> the first page of each printout (and its
// last, when it has more) is drawn into <folder>/contact-sheet.png
// (scripts/contact-sheet.sh).
#include "common/gui/demomain.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "reportengine/reporttestutil.h"
#include "reportui/skrajnefixture.h"

#include "cashdocs/karKADOK.h"
#include "cashdocs/karKAROZ.h"
#include "cashreports/karKARAP.h"
#include "contractors/karSWKON.h"
#include "controls/kvlcombo.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/recordset.h"
#include "core/sqlfunctions.h"
#include "engine/reports/katalog.h"
#include "engine/reports/rapteksty.h"
#include "lists/listmodel.h"
#include "lists/listreport.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <tuple>

using namespace lumo;
using namespace lumo::report;

namespace {

// The demo is made as on this day; every printout is printed at noon of it.
const QDate kDzien(2025, 3, 20);
const QDateTime kWydruk(kDzien, QTime(12, 0));
// The demo's month the listings print.
constexpr int kMiesiacDemo = 2;

// One printout of a template: its job, what it is called in messages, and
// how many rows (documents, reports, contractors) it must count (-1: not checked).
// A printout sorted by a text names the field of its rows' order as the
// template names it (empty: none), and whether it goes descending.
struct Zadanie {
    QString opis;
    PrintJob job;
    int wierszy = -1;
    QString kolejnosc{};
    bool malejaco = false;
    // Counted against its page budget only, not read against a reference.
    bool tylkoStrony = false;
};

// What today's code does not print as it must: the fixtures and the
// templates (space-separated), the objects of each (or a check of the whole
// printout: "wiersze" the rows counted, "ligatury" words read back as
// letters, "strony" a blank sheet, "czcionka" type below the floor,
// "zamkniecie" the totals without a row, "wiersz" a row's words off its
// line) and why. One check per template and
// object covers all of the template's printouts; when the program prints it
// right its check passes unexpectedly and its row here must go.
struct ZnanyBrak {
    const char *bazy, *szablony, *obiekty, *powod;
};
// Every template prints its values whole, at or above the type floor, and
// counts every document: nothing is known to fail.
const std::array<ZnanyBrak, 0> kZnaneBraki{};

// The pages each template may take, its printouts' pages added up (or of
// the one printout named). On ordinary data ("demo": a month, and the
// whole year of the listings for a period) each is at or below what it
// took before the landscape listings stacked the type and the date under
// the number (measured with LUMO_DESIGNERS, lines broken as now: the year
// rapRPDOK2 16, rapRPDOK3 16, rapRPDOK5 17, rapRPDOK4 13; February
// rapKADOK2, rapKADOK3 and rapRPDOK2, -3, -5 6, rapKADOK4 5, rapKADOK6 7),
// as a row stacks them only where it takes two lines anyway. On the long
// data, "dlugie" (the extremes with every December title long beside a
// usual contractor) and "pisane" (skrajne::Pisane: contractors' names up
// to 255 characters with their addresses and phones, Polish titles): what
// it takes now that the landscape listings stack the type and the date
// under the number and share the width it left between the contractor and
// "Za co", those with remarks print them under the title, and rapDOKRK6
// gives "Za co" some of its contractor's width. Each is at or below what the template took with
// the designers before the number columns were widened (measured with
// LUMO_DESIGNERS, lines broken as now: on "dlugie" rapKADOK2 81, rapKADOK3
// 108, rapKADOK6 161, rapRPDOK2 51, rapRPDOK5 101, rapDOKRK2 83, rapDOKRK4
// 109, rapDOKRK5 164, rapDOKRK6 109; on "pisane" rapKADOK2 55, rapKADOK6
// 86, rapRPDOK2 31, rapDOKRK2 59, rapDOKRK5 93; rapDOKRK1 25 for the
// widest numbering with the lines broken as then). On "pisane" the
// printouts sorted by a name count too (rapRPDOK2-5 2 pages each by the
// contractor, the contractors' lists 1-2 by name), which those figures of
// before do not hold. A change that takes
// more paper fails here; one that takes less lowers the budget.
struct BudzetStron {
    const char *baza, *szablon, *wydruki;
    int strony;
};
// The long-data fixtures the budgets are counted on.
const char *const kBazyBudzetu[] = {"demo", "dlugie", "pisane"};
const BudzetStron kBudzetStron[] = {
    {"demo", "rapDOKKP1", "", 1},
    {"demo", "rapDOKKP2", "", 1},
    {"demo", "rapDOKKP3", "", 1},
    {"demo", "rapKADOK1", "", 3},
    {"demo", "rapKADOK4", "", 4},
    {"demo", "rapKADOK2", "", 6},
    {"demo", "rapKADOK3", "", 6},
    {"demo", "rapKADOK6", "", 6},
    {"demo", "rapRPDOK1", "2.2025", 3},
    {"demo", "rapRPDOK1", "rok 2025", 7},
    {"demo", "rapRPDOK4", "2.2025", 4},
    {"demo", "rapRPDOK4", "rok 2025", 11},
    {"demo", "rapRPDOK4", "wg kontrahenta 2.2025 malejąco", 4},
    {"demo", "rapRPDOK2", "2.2025", 6},
    {"demo", "rapRPDOK2", "rok 2025", 16},
    {"demo", "rapRPDOK2", "wg kontrahenta 2.2025 malejąco", 5},
    {"demo", "rapRPDOK5", "2.2025", 6},
    {"demo", "rapRPDOK5", "rok 2025", 16},
    {"demo", "rapRPDOK5", "wg kontrahenta 2.2025 malejąco", 5},
    {"demo", "rapRPDOK3", "2.2025", 6},
    {"demo", "rapRPDOK3", "rok 2025", 16},
    {"demo", "rapRPDOK3", "wg kontrahenta 2.2025 malejąco", 6},
    {"demo", "rapKAZRK1", "", 2},
    {"demo", "rapDOKRK1", "", 1},
    {"demo", "rapDOKRK3", "", 1},
    {"demo", "rapDOKRK2", "", 1},
    {"demo", "rapDOKRK4", "", 1},
    {"demo", "rapDOKRK5", "", 1},
    {"demo", "rapDOKRK6", "", 1},
    {"demo", "rapKARAP1", "", 1},
    {"demo", "rapWIKON1", "", 1},
    {"demo", "rapWIKON2", "", 1},
    {"demo", "rapKOKON1", "", 1},
    {"demo", "rapSWKON1", "", 6},
    {"demo", "rapSWKON2", "", 8},
    {"demo", "rapSWKON3", "", 8},
    {"demo", "rapSWKON4", "", 8},
    {"demo", "rapKAROZ1", "", 1},
    // On "dlugie" every December title ends with a mail address and a web
    // address too wide for the narrow "Za co" column; a line no longer ends
    // right after "https://", which costs those rows a line: rapKADOK2,
    // rapRPDOK2, rapRPDOK5 and rapDOKRK2 take that line here.
    {"dlugie", "rapDOKKP1", "", 4},
    {"dlugie", "rapDOKKP2", "", 4},
    {"dlugie", "rapDOKKP3", "", 4},
    {"dlugie", "rapKADOK1", "", 48},
    {"dlugie", "rapKADOK4", "", 108},
    {"dlugie", "rapKADOK2", "", 65},
    {"dlugie", "rapKADOK3", "", 65},
    {"dlugie", "rapKADOK6", "", 75},
    {"dlugie", "rapRPDOK1", "", 30},
    {"dlugie", "rapRPDOK4", "", 68},
    {"dlugie", "rapRPDOK2", "", 41},
    {"dlugie", "rapRPDOK5", "", 42},
    {"dlugie", "rapRPDOK3", "", 41},
    {"dlugie", "rapKAZRK1", "", 2},
    {"dlugie", "rapDOKRK1", "", 56},
    {"dlugie", "rapDOKRK1", "z przyrostkiem 12.2025", 21},
    {"dlugie", "rapDOKRK3", "", 16},
    {"dlugie", "rapDOKRK2", "", 67},
    {"dlugie", "rapDOKRK4", "", 67},
    {"dlugie", "rapDOKRK5", "", 78},
    {"dlugie", "rapDOKRK6", "", 83},
    {"dlugie", "rapKARAP1", "", 2},
    {"dlugie", "rapWIKON1", "", 1},
    {"dlugie", "rapWIKON2", "", 1},
    {"dlugie", "rapKOKON1", "", 1},
    {"dlugie", "rapSWKON1", "", 1},
    {"dlugie", "rapSWKON2", "", 1},
    {"dlugie", "rapSWKON3", "", 1},
    {"dlugie", "rapSWKON4", "", 1},
    {"dlugie", "rapKAROZ1", "", 2},
    {"pisane", "rapDOKKP1", "", 4},
    {"pisane", "rapDOKKP2", "", 4},
    {"pisane", "rapDOKKP3", "", 4},
    {"pisane", "rapKADOK1", "", 19},
    {"pisane", "rapKADOK4", "", 51},
    {"pisane", "rapKADOK2", "", 51},
    {"pisane", "rapKADOK3", "", 66},
    {"pisane", "rapKADOK6", "", 69},
    {"pisane", "rapRPDOK1", "", 14},
    {"pisane", "rapRPDOK4", "", 31},
    {"pisane", "rapRPDOK2", "", 29},
    {"pisane", "rapRPDOK5", "", 31},
    {"pisane", "rapRPDOK3", "", 39},
    {"pisane", "rapKAZRK1", "", 2},
    {"pisane", "rapDOKRK1", "", 20},
    {"pisane", "rapDOKRK3", "", 45},
    {"pisane", "rapDOKRK2", "", 55},
    {"pisane", "rapDOKRK4", "", 73},
    {"pisane", "rapDOKRK5", "", 74},
    {"pisane", "rapDOKRK6", "", 67},
    {"pisane", "rapKARAP1", "", 2},
    {"pisane", "rapWIKON1", "", 1},
    {"pisane", "rapWIKON2", "", 1},
    {"pisane", "rapKOKON1", "", 1},
    {"pisane", "rapSWKON1", "", 2},
    {"pisane", "rapSWKON2", "", 3},
    {"pisane", "rapSWKON3", "", 2},
    {"pisane", "rapSWKON4", "", 3},
    {"pisane", "rapKAROZ1", "", 2},
};

bool wymienia(const char *list, const QString &name)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(name);
}
const ZnanyBrak *znanyBrak(const QString &baza, const QString &szablon, const QString &obiekt)
{
    for (const ZnanyBrak &b : kZnaneBraki)
        if (wymienia(b.bazy, baza) && wymienia(b.szablony, szablon) && wymienia(b.obiekty, obiekt))
            return &b;
    return nullptr;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as the reference keeps it: each page's lines without
// their trailing blanks, pages separated by a line holding a form feed.
QString tekstStron(const QString &pdf)
{
    const QString all = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList pages = all.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QStringList out;
    for (const QString &page : pages) {
        QStringList lines = page.split(QLatin1Char('\n'));
        for (QString &l : lines) {
            while (!l.isEmpty() && l.back().isSpace())
                l.chop(1);
        }
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        out << lines.join(QLatin1Char('\n'));
    }
    return out.join(QStringLiteral("\n\f\n"));
}

// Without blanks, line breaks and hyphens: poppler's reading order joins a
// line that ends in a hyphen to the next one and drops the hyphen.
QString bezOdstepow(QString s)
{
    static const QRegularExpression ws(QStringLiteral("[\\s\\x{00AD}-]+"));
    return s.remove(ws);
}

// One value a printout must show: the object that shows it and how many
// times (once per row of a detail, per group of a group's section, once for
// the report's and the pages' sections).
struct Pokaz {
    QString obiekt, value;
    int count = 0;
};

// The values a prepared printout shows: every field of the rows each
// section prints, every running sum of its group or of the report, every text.
QVector<Pokaz> wartosci(Report &r)
{
    std::map<std::pair<QString, QString>, Pokaz> out;
    const int rows = r.rows().rowCount();
    auto kind = [&](const QString &field) {
        const int i = r.fieldIndex(field);
        return i >= 0 ? r.fields[size_t(i)].kind : FieldKind::Text;
    };
    auto add = [&](const ReportObject &o, const QString &value) {
        if (value.trimmed().isEmpty())
            return;
        Pokaz &p = out[{o.name, value}];
        p.obiekt = o.name;
        p.value = value;
        ++p.count;
    };
    // The rows where a group (and every outer one) starts anew.
    auto groupStarts = [&](int level) {
        QVector<int> starts;
        QStringList last;
        for (int row = 0; row < rows; ++row) {
            QStringList k;
            for (int g = 0; g <= level && g < int(r.groups.size()); ++g)
                k << r.value(row, r.groups[size_t(g)].field).toString();
            if (row == 0 || k != last)
                starts << row;
            last = k;
        }
        return starts;
    };
    for (const auto &s : r.sections) {
        if (s->suppressed)
            continue;
        const bool group = s->kind == SectionKind::GroupHeader || s->kind == SectionKind::GroupFooter;
        // The runs of rows a section prints once for (first row, end).
        QVector<std::pair<int, int>> runs;
        if (s->kind == SectionKind::Details) {
            for (int row = 0; row < rows; ++row)
                runs.push_back({row, row + 1});
        } else if (group) {
            const QVector<int> starts = groupStarts(s->group);
            for (int i = 0; i < starts.size(); ++i)
                runs.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : rows});
        } else if (rows > 0) {
            runs.push_back({0, rows});
        }
        for (const auto &o : s->objects) {
            if (o->suppressed || !o->isTextual() || o->kind == ObjectKind::Special)
                continue;
            if (o->kind == ObjectKind::Text || !o->text.isEmpty()) {
                // A caption prints only with its value (a form's first row).
                if (const ReportObject *v = o->labelFor.isEmpty() ? nullptr : s->findObject(o->labelFor))
                    if (v->kind == ObjectKind::Field && v->text.isEmpty()
                        && (rows == 0 || FormatValue(r.value(0, v->field), v->format).trimmed().isEmpty()))
                        continue;
                add(*o, o->text);
                continue;
            }
            for (const auto &[first, end] : runs) {
                if (o->summary == Summary::None) {
                    // A header shows its run's first row, a footer its last.
                    const bool footer = s->kind == SectionKind::GroupFooter || s->kind == SectionKind::ReportFooter
                                        || s->kind == SectionKind::PageFooter;
                    const int row = footer ? end - 1 : first;
                    add(*o, FormatValue(r.value(row, o->field), o->format, kind(o->field)));
                    continue;
                }
                // A running sum of its group (from the group's section) or of the report.
                const int from = group ? first : 0, to = group ? end : rows;
                Currency money;
                qint64 count = 0;
                bool overflow = false;
                for (int row = from; row < to; ++row) {
                    const QVariant v = r.value(row, o->field);
                    if (!v.isValid() || v.isNull())
                        continue;
                    ++count;
                    try {
                        if (v.metaType() == QMetaType::fromType<Currency>())
                            money += v.value<Currency>();
                    } catch (const Error &) {
                        overflow = true;
                    }
                }
                if (o->summary == Summary::Count)
                    add(*o, QString::number(count));
                else if (!overflow && kind(o->field) == FieldKind::Amount)
                    add(*o, FormatValue(QVariant::fromValue(money), o->format, FieldKind::Amount));
            }
        }
    }
    QVector<Pokaz> list;
    for (const auto &[key, p] : out)
        list << p;
    return list;
}

// A word, or a run of words on one line, as poppler places it on a page
// (points from the paper's top-left corner).
struct Fraza {
    int page = 0; // 1-based
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString text;
};
// The words of every page, line by line, from poppler's boxes.
QVector<QVector<Fraza>> wiersze(const QString &pdf)
{
    QVector<QVector<Fraza>> out;
    const QString xml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression line(QStringLiteral("<page |<line [^>]*>(.*?)</line>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (auto l = line.globalMatch(xml); l.hasNext();) {
        const auto lm = l.next();
        if (lm.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QVector<Fraza> words;
        for (auto w = word.globalMatch(lm.captured(1)); w.hasNext();) {
            const auto m = w.next();
            QString t = m.captured(5);
            t.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            words << Fraza{page,
                           m.captured(1).toDouble(),
                           m.captured(2).toDouble(),
                           m.captured(3).toDouble(),
                           m.captured(4).toDouble(),
                           t};
        }
        out << words;
    }
    return out;
}

// The lines of each text the layout wrapped on a page: per object, its
// lines drawn one below the other.
struct Blok {
    const ReportObject *obiekt = nullptr;
    QStringList linie;
};
QVector<Blok> bloki(const std::vector<PageText> &texts)
{
    QVector<Blok> out;
    std::map<const ReportObject *, std::pair<int, QRectF>> biezacy; // its block, its last line
    for (const PageText &t : texts) {
        if (!t.object)
            continue;
        auto b = biezacy.find(t.object);
        if (b != biezacy.end() && std::abs(t.rect.top() - b->second.second.bottom()) < 2) {
            out[b->second.first].linie << t.text;
            b->second.second = t.rect;
        } else {
            out << Blok{t.object, {t.text}};
            biezacy[t.object] = {int(out.size()) - 1, t.rect};
        }
    }
    return out;
}

// A label of the number after it, in any of its forms ("Tel.", "kom.:", "(tel.", "NIP:").
bool etykieta(QString w)
{
    w = w.toLower();
    if (w.startsWith(QLatin1Char('(')))
        w.remove(0, 1);
    if (w.endsWith(QLatin1Char(':')))
        w.chop(1);
    static const QStringList etykiety{QStringLiteral("tel."), QStringLiteral("tel"),      QStringLiteral("fax"),
                                      QStringLiteral("faks"), QStringLiteral("kom."),     QStringLiteral("wew."),
                                      QStringLiteral("nip"),  QStringLiteral("tel./fax"), QStringLiteral("tel/fax")};
    return etykiety.contains(w);
}

// A word a line never holds alone: one or two letters ("w", "na"), a short
// conjunction ("lub", "oraz"), a street's mark ("ul.").
bool samotneSlowo(const QString &w)
{
    static const QRegularExpression krotkie(
        QStringLiteral("^(\\p{L}{1,2}|lub|oraz|ani|albo|czy|ul\\.|al\\.|pl\\.|os\\.)$"));
    return krotkie.match(w).hasMatch();
}

// The unit a line ends inside (empty: none): groups of a number on both
// sides ("33 812" | "34 58", "+48" | "600-100-200", "600" | "-100-200", "1
// 234" | "567,89"), a postal code parted from its town ("47-220" |
// "Kędzierzyn-Koźle"), a name's numeral parted from its name ("Jana Pawła" |
// "II 12/34"). The unit as it reads whole.
QString rozbitaJednostka(const QStringList &a, const QStringList &b)
{
    static const QRegularExpression liczba(QStringLiteral(R"(^[+(]?\+?\d[\d()\-/.,]*$)")),
        ciag(QStringLiteral(R"(^-?\d[\d()\-/.,]*[,;)]?$)")), kod(QStringLiteral(R"(^\d\d-\d{3}$)")),
        rzymska(QStringLiteral("^[IVX]+$"));
    const QString &last = a.last(), &first = b.first();
    if (liczba.match(last).hasMatch() && !last.endsWith(QLatin1Char(',')) && ciag.match(first).hasMatch()
        && !kod.match(last).hasMatch() && !kod.match(first).hasMatch()) {
        QStringList unit;
        qsizetype i = a.size() - 1;
        for (; i >= 0 && liczba.match(a.at(i)).hasMatch() && !a.at(i).endsWith(QLatin1Char(',')); --i)
            unit.prepend(a.at(i));
        // An account's country written apart goes with it ("PL 61 1090 …").
        static const QRegularExpression kraj(QStringLiteral("^[A-Z]{2}$"));
        if (i >= 0 && kraj.match(a.at(i)).hasMatch())
            unit.prepend(a.at(i));
        QString text =
            unit.join(QLatin1Char(' ')) + (first.startsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" "));
        for (qsizetype i = 0; i < b.size() && ciag.match(b.at(i)).hasMatch(); ++i) {
            text += (i ? QStringLiteral(" ") : QString()) + b.at(i);
            if (b.at(i).endsWith(QLatin1Char(',')) || b.at(i).endsWith(QLatin1Char(';')))
                break;
        }
        return text;
    }
    if (kod.match(last).hasMatch() && !first.isEmpty() && first.front().isUpper())
        return last + QLatin1Char(' ') + first;
    if (rzymska.match(first).hasMatch() && b.size() > 1 && b.at(1).front().isDigit())
        return last + QLatin1Char(' ') + first + QLatin1Char(' ') + b.at(1);
    return QString();
}

// The street a line ends inside (empty: none): its prefix ("ul.", "al.",
// "os.", …), its whole name with a number of the name ("al. 3 Maja", "ul.
// 11 Listopada", "os. Armii Krajowej"), its house number and its flat
// ("12/34 m. 5"), parted anywhere between its prefix and its last word
// ("al. 3" | "Maja 5", "al. 3 Maja" | "5 we wtorek", "12/34 m." | "5"). A
// number of the name is a day before a month's name, or a number right
// after the prefix before a capital. The street as it reads whole.
QString rozbitaUlica(const QStringList &a, const QStringList &b)
{
    static const QStringList prefiksy{QStringLiteral("ul."),   QStringLiteral("al."),     QStringLiteral("pl."),
                                      QStringLiteral("os."),   QStringLiteral("ulica"),   QStringLiteral("aleja"),
                                      QStringLiteral("aleje"), QStringLiteral("osiedle"), QStringLiteral("plac"),
                                      QStringLiteral("rondo"), QStringLiteral("skwer"),   QStringLiteral("bulw.")};
    static const QStringList mieszkania{QStringLiteral("m."),  QStringLiteral("m"),     QStringLiteral("lok."),
                                        QStringLiteral("lok"), QStringLiteral("lokal"), QStringLiteral("mieszk.")};
    static const QRegularExpression dzien(QStringLiteral(R"(^\d{1,3}(?:-go|\.)?$)")), cyfra(QStringLiteral("\\d")),
        miesiac(QStringLiteral("^(stycznia|lutego|marca|kwietnia|maja|czerwca|lipca|sierpnia|września|"
                               "października|listopada|grudnia)[,;]?$"),
                QRegularExpression::CaseInsensitiveOption),
        rzymska(QStringLiteral("^[IVXL]+[,;]?$"));
    const auto konczy = [](const QString &w) {
        return w.endsWith(QLatin1Char(',')) || w.endsWith(QLatin1Char(';')) || w.endsWith(QLatin1Char(':'));
    };
    const QStringList w = a + b;
    const qsizetype granica = a.size(); // the first word of the next line
    for (qsizetype p = std::max<qsizetype>(0, granica - 9); p < granica; ++p) {
        if (!prefiksy.contains(w.at(p).toLower()))
            continue;
        qsizetype i = p + 1, nazwa = p, koniec = -1;
        bool zNumerem = false, imie = true;
        while (i < w.size() && i <= p + 7) {
            const QString &s = w.at(i);
            if (s.contains(cyfra)) {
                const bool numerNazwy = dzien.match(s).hasMatch() && i + 1 < w.size() && w.at(i + 1).front().isUpper()
                                        && (i == p + 1 || miesiac.match(w.at(i + 1)).hasMatch());
                if (numerNazwy) {
                    zNumerem = true;
                    nazwa = i + 1;
                    i += 2;
                    if (konczy(w.at(i - 1)))
                        break;
                    continue;
                }
                koniec = i;
                if (!konczy(s) && i + 2 < w.size() && mieszkania.contains(w.at(i + 1).toLower())
                    && w.at(i + 2).contains(cyfra))
                    koniec = i + 2;
                break;
            }
            imie = imie
                   && (s.front().isUpper() || rzymska.match(s).hasMatch()
                       || (s.endsWith(QLatin1Char('.')) && s.size() <= 5));
            if (imie)
                nazwa = i;
            ++i;
            if (konczy(s))
                break;
        }
        if (koniec < 0 && zNumerem)
            koniec = nazwa;
        if (koniec >= granica)
            return w.mid(p, koniec - p + 1).join(QLatin1Char(' '));
    }
    return QString();
}

// Where a line ends inside an address, an account or a short word as its
// reader never expects (empty: nowhere), and what reads whole there: a
// web address right after its "https://" ("https://" | "www.…"), an
// account's country parted from it ("PL" | "61 1090 …"), a hyphen inside a
// short word ("al-" | "bo").
QString rozdzielone(const QStringList &a, const QStringList &b, QString *co)
{
    static const QRegularExpression kraj(QStringLiteral("^[A-Z]{2}$")),
        konto(QStringLiteral(R"(^\d{2}(\d{24})?[,;.]?$)")), dywiz(QStringLiteral("^\\p{L}+-$")),
        litery(QStringLiteral("^\\p{Ll}+"));
    static const QStringList krotkie{QStringLiteral("lub"), QStringLiteral("oraz"), QStringLiteral("albo"),
                                     QStringLiteral("ani"), QStringLiteral("czy"),  QStringLiteral("ale")};
    const QString &last = a.last(), &first = b.first();
    if (last.endsWith(QLatin1String("://"))) {
        *co = QStringLiteral("adres");
        qsizetype e = 0;
        while (e < first.size() && !QStringLiteral("/.@").contains(first[e]))
            ++e;
        return last + first.left(e + 1);
    }
    if (kraj.match(last).hasMatch() && konto.match(first).hasMatch()) {
        *co = QStringLiteral("konto");
        return last + QLatin1Char(' ') + first;
    }
    if (const auto m = litery.match(first); dywiz.match(last).hasMatch() && m.hasMatch()) {
        const QString slowo = last.chopped(1) + m.captured(0);
        if (slowo.size() <= 4 || krotkie.contains(slowo.toLower())) {
            *co = QStringLiteral("dywiz");
            return slowo;
        }
    }
    return QString();
}

// The smallest type a reader meets on paper, below which a printout is
// not legible.
constexpr double kNajmniejszaCzcionka = 6.0;

// A text as the PDF draws it: its page, its place (points from the
// paper's top-left corner) and its type size.
struct Pismo {
    int page = 0; // 1-based
    QRectF rect;
    double size = 0; // points
    QString text;
};
// The texts of a PDF's pages with the type sizes they are drawn in, as
// poppler reads the page's drawing (the font's size through every
// transformation of the page), not as the layout meant them: pdftohtml's
// font specifications, whole numbers at its largest zoom (three times the
// size: to a third of a point), scaled back by its page's width against the
// paper's. Also the number of pages read.
QVector<Pismo> pisma(const QString &pdf, double paperWidth, int *pages)
{
    const QString xml =
        run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"),
                                          QStringLiteral("-q"), QStringLiteral("-zoom"), QStringLiteral("3"), pdf});
    static const QRegularExpression item(
        QStringLiteral("<page number=\"(\\d+)\"[^>]* width=\"([\\d.]+)\"|<fontspec id=\"(\\d+)\" size=\"(-?[\\d.]+)\"|"
                       "<text top=\"(-?[\\d.]+)\" left=\"(-?[\\d.]+)\" width=\"(-?[\\d.]+)\" height=\"(-?[\\d.]+)\" "
                       "font=\"(\\d+)\"[^>]*>(.*?)</text>"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    std::map<int, double> sizes;
    QVector<Pismo> out;
    double zoom = 1;
    int page = 0;
    for (auto i = item.globalMatch(xml); i.hasNext();) {
        const auto m = i.next();
        if (!m.captured(1).isEmpty()) {
            page = m.captured(1).toInt();
            zoom = m.captured(2).toDouble() / paperWidth;
        } else if (!m.captured(3).isEmpty()) {
            sizes[m.captured(3).toInt()] = m.captured(4).toDouble() / zoom;
        } else if (page > 0) {
            QString text = m.captured(10);
            text.remove(tags);
            if (text.trimmed().isEmpty())
                continue;
            out << Pismo{page,
                         QRectF(m.captured(6).toDouble() / zoom, m.captured(5).toDouble() / zoom,
                                m.captured(7).toDouble() / zoom, m.captured(8).toDouble() / zoom),
                         sizes[m.captured(9).toInt()],
                         text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).trimmed()};
        }
    }
    if (pages)
        *pages = page;
    return out;
}

// The fields whose every value a reader reads as one (a document or report
// number, a NIP, a phone number, an e-mail address): whole on one line
// whatever a designer marks.
const char *const kPolaCale[] = {"Numer", "Numrap", "Numdok", "NumIde", "Telefon", "Faks", "Email"};

// Whether the object's values must be kept whole: its own mark, its field's,
// or a field a reader reads as one value.
bool calosc(const Report &r, const ReportObject &o)
{
    if (o.whole)
        return true;
    if (o.kind != ObjectKind::Field)
        return false;
    const int i = r.fieldIndex(o.field);
    if (i >= 0 && r.fields[size_t(i)].whole)
        return true;
    const QString name = o.field.section(QLatin1Char('.'), -1);
    return std::any_of(std::begin(kPolaCale), std::end(kPolaCale),
                       [&](const char *f) { return name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0; });
}

// Whether a value kept whole (or one value of a list) must stand on one
// line: a number (one word with a digit) always, its column holds it at the
// floor; another value where its box holds it at the floor (a longer one,
// a 255-character e-mail address, wraps at its natural breaks).
bool jednaLinia(const ReportObject &o, const QString &value)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QString v = value.trimmed();
    if (!v.contains(blank) && std::any_of(v.begin(), v.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    FontSpec floor = o.font;
    floor.size = std::min(o.font.size, FloorPoints);
    return TextWidth(floor, v) <= o.width * 0.98;
}

// Whether a word (its closing marks aside) is an e-mail or web address.
bool adres(QString w)
{
    while (!w.isEmpty() && QStringLiteral(",;:)").contains(w.back()))
        w.chop(1);
    static const QRegularExpression host(
        QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[a-z]{2,6}([/?#]\S*)?$)"));
    return w.contains(QLatin1Char('@')) || w.contains(QLatin1String("://")) || w.startsWith(QLatin1String("www."))
           || host.match(w).hasMatch();
}

// Whether a line may end inside the word at `at` as its reader expects
// (empty), or why not: between two digits only between the groups of four
// of an account or a run of 8 digits or more, as the account is written
// ("PL61 1090 1014 | 0000 …" from the country's letters, "61 1090 … | 2874"
// from the end), never inside a shorter number ("2025", "1000"); in an
// address after "@", "/" or "." inside it (right after its "https://" only
// where the line cannot hold it with the host's first part, `fits`), or
// before ".", "/", "?", "&", "=", "_" or its own "-", which begins the next
// line (a "-" at a line's end reads as a hyphenation mark).
QString zlyPodzial(const QString &word, qsizetype at, const std::function<bool(const QString &)> &fits)
{
    const QChar a = word[at - 1], b = word[at];
    if (a.isDigit() && b.isDigit()) {
        qsizetype s = at - 1, e = at;
        while (s > 0 && word[s - 1].isDigit())
            --s;
        while (e < word.size() && word[e].isDigit())
            ++e;
        const bool country = s >= 2 && word[s - 1].isUpper() && word[s - 2].isUpper();
        if (country)
            s -= 2;
        if (e - s < 8)
            return QStringLiteral("inside a number");
        if ((country ? (at - s) % 4 : (e - at) % 4) != 0)
            return QStringLiteral("inside a group of four of an account");
    }
    if (adres(word)) {
        if (a == QLatin1Char('-'))
            return QStringLiteral("after the address's own „-”");
        if (b == QLatin1Char('@'))
            return QStringLiteral("before the address's „@”");
        if (QStringLiteral("@/.").contains(a)) {
            qsizetype e = at;
            while (e < word.size() && !QStringLiteral("@/.").contains(word[e]))
                ++e;
            if (word.left(at).endsWith(QLatin1String("://")) && fits(word.left(e + 1)))
                return QStringLiteral("right after the address's „%1”").arg(word.left(at));
        } else if (!QStringLiteral("./?&=_-").contains(b)) {
            return QStringLiteral("inside an address, not at its marks");
        }
    }
    return QString();
}

// How a word with a digit, or an address, stands among the words a reader
// reads in an object's places (in order): empty where it stands whole in
// one of them, or where it is found broken over lines only where
// zlyPodzial allows (`fits`: whether a part fits the object's line); else
// the pieces it was found in and why.
QString podzialSlowa(const QString &word, const QStringList &words, const std::function<bool(const QString &)> &fits)
{
    bool found = false;
    QString why;
    for (int i = 0; i < words.size(); ++i) {
        const QString &first = words.at(i);
        if (first.contains(word))
            return QString();
        if (first.isEmpty() || first.size() >= word.size() || !word.startsWith(first))
            continue;
        // The pieces that follow, joined, make the word.
        QString joined = first;
        QList<qsizetype> at{first.size()};
        QStringList pieces{first};
        for (int j = i + 1; j < words.size() && joined.size() < word.size(); ++j) {
            const QString next = joined + words.at(j);
            if (!word.startsWith(next) && !next.startsWith(word))
                break;
            joined = next;
            pieces << words.at(j);
            at << joined.size();
        }
        if (!joined.startsWith(word))
            continue;
        found = true;
        QString wrong;
        for (int k = 0; k + 1 < at.size() && wrong.isEmpty(); ++k)
            wrong = zlyPodzial(word, at.at(k), fits);
        if (wrong.isEmpty())
            return QString();
        why = QStringLiteral("„%1” broken %2").arg(pieces.join(QStringLiteral("” | „")), wrong);
    }
    return found ? why : QStringLiteral("„%1” not found").arg(word);
}

// The phone numbers of one value, without their labels: each run of
// words with a digit ("kom. +48 601 234 567" gives "+48 601 234 567").
QStringList numeryWartosci(const QString &value)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    QStringList out;
    bool before = false;
    for (const QString &w : value.split(blank, Qt::SkipEmptyParts)) {
        const bool digit = std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        if (digit && before)
            out.last() += QLatin1Char(' ') + w;
        else if (digit)
            out << w;
        before = digit;
    }
    return out;
}

bool kwota(const QString &value)
{
    static const QRegularExpression amount(QStringLiteral("^-?\\d{1,3}( \\d{3})*,\\d\\d$"));
    return amount.match(value).hasMatch();
}

// The letters a ligature glyph stands for ("ﬁ" is "fi").
QString bezLigatur(QString s)
{
    static const std::pair<char16_t, const char *> ligatures[] = {{0xFB00, "ff"},  {0xFB01, "fi"},  {0xFB02, "fl"},
                                                                  {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB05, "st"},
                                                                  {0xFB06, "st"}};
    for (const auto &[glyph, letters] : ligatures)
        s.replace(QChar(glyph), QLatin1String(letters));
    return s;
}
bool maLigatury(const QString &s) { return bezLigatur(s) != s; }

// What poppler reads of a printout: whether letters come back as ligature
// glyphs, and every word with its place, line by line, ligatures read as
// their letters.
struct Odczyt {
    bool ligatury = false;
    QVector<QVector<Fraza>> linie;
    QVector<Fraza> slowa;
    explicit Odczyt(const QString &pdf)
    {
        ligatury = maLigatury(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        linie = wiersze(pdf);
        for (QVector<Fraza> &line : linie)
            for (Fraza &w : line) {
                w.text = bezLigatur(w.text);
                slowa << w;
            }
    }
    static bool na(const Fraza &f, const std::pair<int, QRectF> &place)
    {
        return f.page == place.first
               && place.second.adjusted(-3, -3, 3, 3).contains(QPointF((f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2));
    }
    // Where an amount stands whole in one of the places (page, rectangle in
    // points) the layout drew its object's lines in: its groups as words of
    // one line, each closer to the next than half their height, and no group
    // of digits just before them (that would be a larger amount); each as
    // one phrase.
    QVector<Fraza> gdzieKwoty(const QString &value, const QVector<std::pair<int, QRectF>> &places) const
    {
        return gdzieFrazy(value, places, true);
    }
    // The same for any value: its words as one phrase of one line.
    QVector<Fraza> gdzieFrazy(const QString &value, const QVector<std::pair<int, QRectF>> &places,
                              bool amount = false) const
    {
        static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList groups = value.split(blanks, Qt::SkipEmptyParts);
        if (groups.isEmpty())
            return {};
        const auto close = [](const Fraza &a, const Fraza &b) { return b.x0 - a.x1 < (a.y1 - a.y0) / 2; };
        QVector<Fraza> found;
        for (const QVector<Fraza> &line : linie)
            for (int i = 0; i + groups.size() <= line.size(); ++i) {
                bool match = true;
                for (int k = 0; match && k < groups.size(); ++k)
                    match =
                        line.at(i + k).text == groups.at(k) && (k == 0 || close(line.at(i + k - 1), line.at(i + k)));
                if (!match
                    || (amount && i > 0 && close(line.at(i - 1), line.at(i))
                        && digits.match(line.at(i - 1).text).hasMatch()))
                    continue;
                Fraza f = line.at(i);
                f.x1 = line.at(i + int(groups.size()) - 1).x1;
                if (std::any_of(places.begin(), places.end(), [&](const auto &p) { return na(f, p); }))
                    found << f;
            }
        return found;
    }
    // The words read in those places, each as poppler read it (a word a
    // line break cut stands there as two).
    QStringList slowaW(const QVector<std::pair<int, QRectF>> &places) const
    {
        QStringList out;
        for (const Fraza &f : slowa)
            if (std::any_of(places.begin(), places.end(), [&](const auto &p) { return na(f, p); }))
                out << f.text;
        return out;
    }
    // Whether a word of the heading stands above the phrase on its page,
    // over some of its width: the reader finds the amount under its column.
    bool podNaglowkiem(const Fraza &f, const QString &heading) const
    {
        const QStringList words = heading.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return std::any_of(slowa.begin(), slowa.end(), [&](const Fraza &h) {
            return h.page == f.page && h.y1 <= f.y0 + 1 && words.contains(h.text) && h.x0 < f.x1 && h.x1 > f.x0;
        });
    }
    // The words read in those places, place by place, line by line, without
    // blanks and hyphens (a line may end at one).
    QString tekst(const QVector<std::pair<int, QRectF>> &places) const
    {
        QString out;
        for (const auto &place : places) {
            QVector<Fraza> in;
            for (const Fraza &f : slowa)
                if (na(f, place))
                    in << f;
            std::stable_sort(in.begin(), in.end(), [](const Fraza &a, const Fraza &b) {
                return std::abs(a.y0 - b.y0) > 2 ? a.y0 < b.y0 : a.x0 < b.x0;
            });
            for (const Fraza &f : in)
                out += f.text;
        }
        return bezOdstepow(out);
    }
};

// The order of two names as the printout's query sorts them: the
// collation PL (Polish letters in their places, case ignored, a mark or a
// digit before the letters); an empty name (NULL or "", which a reader
// cannot tell apart) before every other, as SQLite puts it ascending.
int porzadekPolski(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return PolishCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

// The words poppler reads in places of a page, line by line as a reader
// reads them: a line ending in a hyphen the breaker added goes on in the
// next line's first word ("Chrząszczyrzewo-" | "szycka"), a compound's
// hyphen repeated there reads once ("Kędzierzyn-" | "-Koźle").
QString czytaj(const Odczyt &odczyt, int page, const QVector<QRectF> &places)
{
    QVector<Fraza> in;
    for (const Fraza &f : odczyt.slowa)
        if (std::any_of(places.begin(), places.end(), [&](const QRectF &p) { return Odczyt::na(f, {page, p}); }))
            in << f;
    std::stable_sort(in.begin(), in.end(), [](const Fraza &a, const Fraza &b) {
        return std::abs(a.y0 - b.y0) > 2 ? a.y0 < b.y0 : a.x0 < b.x0;
    });
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        if (i > 0 && std::abs(in.at(i).y0 - in.at(i - 1).y0) > 2 && out.endsWith(QLatin1Char('-')))
            out.chop(1);
        else if (i > 0)
            out += QLatin1Char(' ');
        out += in.at(i).text;
    }
    return out;
}

// The lines the layout drew on a page as the PDF shows them: each line's
// text replaced by the words poppler reads in its place (a word whose
// middle lies within the line's height and its width), left to right, so
// that the checks of line breaks read what a reader reads.
std::vector<PageText> czytaneLinie(std::vector<PageText> texts, const Odczyt &odczyt, int page)
{
    QVector<Fraza> strona;
    for (const Fraza &f : odczyt.slowa)
        if (f.page == page)
            strona << f;
    for (PageText &t : texts) {
        if (!t.object)
            continue;
        const QRectF place(t.rect.topLeft() / TwipsPerPoint, t.rect.size() / TwipsPerPoint);
        QVector<Fraza> in;
        for (const Fraza &f : strona) {
            const double x = (f.x0 + f.x1) / 2, y = (f.y0 + f.y1) / 2;
            if (y >= place.top() && y < place.bottom() && x >= place.left() - 3 && x <= place.right() + 3)
                in << f;
        }
        std::stable_sort(in.begin(), in.end(), [](const Fraza &a, const Fraza &b) { return a.x0 < b.x0; });
        QStringList words;
        for (const Fraza &f : in)
            words << f.text;
        t.text = words.join(QLatin1Char(' '));
    }
    return texts;
}

// The names of a printout sorted by a text, in the order a reader meets
// them, against the order its query sorts them by (porzadekPolski;
// descending: the other way, an empty name last). Each row of the details
// is found where the layout drew the row's first line (the objects at the
// top of the details; a row none of them shows is no row a reader sees),
// and its name is read from the PDF, as poppler reads it, in the lines the
// layout drew the sorted field's object in for that row: a wrapped name
// whole, a row without them an empty name. A name that comes before the
// one above it is named with its page (the first few); so is a printout
// whose rows are not all read, or that shows fewer than two names.
QStringList zlaKolejnosc(Report &r, const Odczyt &odczyt, const QString &pole, bool malejaco, int *przeczytane)
{
    const auto tenSam = [&](const QString &field) {
        if (field.compare(pole, Qt::CaseInsensitive) == 0)
            return true;
        return (!field.contains(QLatin1Char('.')) || !pole.contains(QLatin1Char('.')))
               && field.section(QLatin1Char('.'), -1).compare(pole.section(QLatin1Char('.'), -1), Qt::CaseInsensitive)
                      == 0;
    };
    // The sorted field's objects in the details, and the objects of the
    // row's first line: the top of its first details section.
    std::set<const ReportObject *> kolumna, szczyt;
    const Section *pierwsza = nullptr;
    for (const auto &sec : r.sections)
        if (sec->kind == SectionKind::Details && !sec->suppressed) {
            if (!pierwsza)
                pierwsza = sec.get();
            for (const auto &o : sec->objects)
                if (!o->suppressed && o->isTextual() && o->kind == ObjectKind::Field && tenSam(o->field))
                    kolumna.insert(o.get());
        }
    if (pierwsza) {
        double najwyzej = std::numeric_limits<double>::max();
        for (const auto &o : pierwsza->objects)
            if (!o->suppressed && o->isTextual())
                najwyzej = std::min(najwyzej, o->top);
        for (const auto &o : pierwsza->objects)
            if (!o->suppressed && o->isTextual() && o->top == najwyzej)
                szczyt.insert(o.get());
    }
    if (kolumna.empty())
        return {QStringLiteral("no column of „%1”, the field it is sorted by, in its rows").arg(pole)};
    // Per row (its page, the top of its first line): the places of its name.
    std::map<std::pair<int, qint64>, QVector<QRectF>> wiersze;
    for (int page = 1; page <= r.pageCount(); ++page) {
        std::map<const ReportObject *, std::pair<QRectF, qint64>> ostatnia; // an object's line before, its row
        for (const PageText &t : PageTexts(r, page)) {
            if (!t.object || (!szczyt.count(t.object) && !kolumna.count(t.object)))
                continue;
            const auto b = ostatnia.find(t.object);
            const bool dalej = b != ostatnia.end() && std::abs(t.rect.top() - b->second.first.bottom()) < 2;
            const qint64 row = dalej ? b->second.second : qRound64(t.rect.top() - t.object->top);
            ostatnia[t.object] = {t.rect, row};
            QVector<QRectF> &places = wiersze[{page, row}];
            if (kolumna.count(t.object))
                places << QRectF(t.rect.topLeft() / TwipsPerPoint, t.rect.size() / TwipsPerPoint);
        }
    }
    // Rows a fraction of a twip apart are one.
    std::vector<std::pair<std::pair<int, qint64>, QVector<QRectF>>> rzedy;
    for (const auto &[row, places] : wiersze)
        if (!rzedy.empty() && rzedy.back().first.first == row.first && row.second - rzedy.back().first.second <= 2)
            rzedy.back().second << places;
        else
            rzedy.push_back({row, places});
    QStringList zle;
    QString powyzej;
    int nazw = 0, n = 0;
    const auto krotko = [](const QString &s) { return s.size() > 40 ? s.left(40) + QStringLiteral("…") : s; };
    for (const auto &[row, places] : rzedy) {
        const QString name = czytaj(odczyt, row.first, places);
        nazw += !name.isEmpty();
        const int c = porzadekPolski(name, powyzej);
        if (n++ > 0 && (malejaco ? c > 0 : c < 0) && zle.size() < 3)
            zle << QStringLiteral("page %1: „%2” below „%3”").arg(row.first).arg(krotko(name), krotko(powyzej));
        powyzej = name;
    }
    if (przeczytane)
        *przeczytane = nazw;
    if (n != r.rows().rowCount())
        zle << QStringLiteral("%1 rows read of %2").arg(n).arg(r.rows().rowCount());
    if (nazw < 2)
        zle << QStringLiteral("%1 names read, nothing to compare").arg(nazw);
    return zle;
}

} // namespace

class TstWydrukiWzorcowe : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    ErrorReporterFn m_oldReporter;
    QStringList m_errors;
    skrajne::Skrajne m_skrajne;
    QString m_polaczona; // the fixture the session is on
    // The printouts of each fixture and template.
    std::map<QString, std::map<QString, QVector<Zadanie>>> m_zadania;
    // The pictures of the contact sheet: label and file.
    QVector<std::pair<QString, QString>> m_arkusz;

    static QString sciezka(const QString &baza) { return baza + QStringLiteral(".mdb"); }

    bool polacz(const QString &baza)
    {
        if (m_polaczona == baza)
            return true;
        BaseDisconnect();
        m_polaczona.clear();
        if (!BaseConnect(m_dir.filePath(sciezka(baza)), QString(), false, false)
            || !BaseSetUser(DaoDatabase(), QStringLiteral("AD")))
            return false;
        m_polaczona = baza;
        return true;
    }

    // The job the print dialog hands over: the template, the register of
    // the working context and the logged-in user.
    PrintJob job(const QString &name, qint64 rejestr) const
    {
        PrintJob j;
        j.opcja = QStringLiteral("Drukuj");
        j.szablon = name;
        j.rejestr = rejestr;
        Database &db = *DaoDatabase();
        j.rejestrNazwa = db.scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {rejestr}).toString();
        j.waluta = db.scalar(QStringLiteral("SELECT waluta FROM swrka WHERE indrka = ?"), {rejestr}).toString();
        j.uzytkownik = OsobaNazwisko(db, QStringLiteral("AD"));
        return j;
    }

    // The report parameters of the set (RPDOK, RPZES, WIKON) as the dialog's
    // grid hands them over: the register by its name, the period's dates.
    // Sorted by the contractor ("Sortuj wg kolumny": Kontrahent) when asked,
    // descending or not.
    enum class Sort { Numer, Kontrahent, KontrahentMalejaco };
    static void parametry(PrintJob &j, const QString &set, qint64 rejestr, const QDate &od, const QDate &do_,
                          Sort sort = Sort::Numer)
    {
        for (RepParam p : RepKatalogParametry(set, QVariant(rejestr))) {
            QString shown;
            if (p.caption == QLatin1String("Rejestr"))
                shown = j.rejestrNazwa;
            else if (p.caption.startsWith(QLatin1String("Od daty")) && od.isValid())
                p.value = od, shown = od.toString(QStringLiteral("dd.MM.yyyy"));
            else if (p.caption.startsWith(QLatin1String("Do daty")) && do_.isValid())
                p.value = do_, shown = do_.toString(QStringLiteral("dd.MM.yyyy"));
            else if (p.caption == QLatin1String("Sortuj wg kolumny") && sort != Sort::Numer)
                p.value = QStringLiteral("8"), shown = QStringLiteral("Kontrahent");
            else if (p.caption == QStringLiteral("Porządek sortowania") && sort == Sort::KontrahentMalejaco)
                p.value = QStringLiteral("DESC"), shown = QStringLiteral("Malejąco");
            RepParamAdd(j.parametry, p);
            j.parametry.at(j.parametry.last()).display = shown;
        }
    }

    // What the list of documents hands to the print dialog for a document:
    // register, kind, number, date, receipt, payment, who entered it, payment form.
    static QVariantList dokument(Database &db, qint64 rejestr, const QString &numer)
    {
        Statement st(db, QStringLiteral("SELECT kadok.Inddok, kadok.Numer, kadok.Data, kadok.Ma, kadok.Wn, "
                                        "kadok.Indoso, swfpl.nazwa FROM kadok LEFT JOIN swfpl ON kadok.Indfpl = "
                                        "swfpl.Indfpl WHERE kadok.indrka = ? AND kadok.Numer = ?"));
        st.bindAll({rejestr, numer});
        if (!st.step())
            return {};
        auto money = [&](int i) {
            const auto m = st.money(i);
            return m ? QVariant::fromValue(*m) : QVariant();
        };
        return {rejestr,  st.value(0), st.value(1), QDate::fromString(st.value(2).toString().left(10), Qt::ISODate),
                money(3), money(4),    st.value(5), st.value(6)};
    }
    // ... and the list of cash reports for a report: register, number, date, who made it.
    static QVariantList raport(Database &db, qint64 rejestr, const QString &numer)
    {
        Statement st(db, QStringLiteral("SELECT Numer, Data, Indoso FROM karap WHERE indrka = ? AND Numer = ?"));
        st.bindAll({rejestr, numer});
        if (!st.step())
            return {};
        return {rejestr, st.value(0), QDate::fromString(st.value(1).toString().left(10), Qt::ISODate), st.value(2)};
    }

    // The query a list window shows for the working context (the register
    // and month), as its print command hands it over.
    std::optional<RapLista> listaDokumentow(qint64 rejestr, int miesiac, int rok)
    {
        m_ctx = FixedWorkingContext(rejestr, miesiac, rok);
        karKADOK w(nullptr, DaoDatabase());
        return ListRapLista(&w);
    }
    std::optional<RapLista> listaRaportow(qint64 rejestr, int miesiac, int rok)
    {
        m_ctx = FixedWorkingContext(rejestr, miesiac, rok);
        karKARAP w(nullptr, DaoDatabase());
        return ListRapLista(&w);
    }
    std::optional<RapLista> listaRozrachunkow(qint64 rejestr, int miesiac, int rok)
    {
        m_ctx = FixedWorkingContext(rejestr, miesiac, rok);
        karKAROZ w(nullptr, DaoDatabase(), kDzien);
        return ListRapLista(&w);
    }
    // The contractors (of one group, when given) and the first of them; in
    // the order given (the list's columns by position: "7" its name, as a
    // click on its caption sorts it), else in the list's own.
    std::optional<RapLista> listaKontrahentow(qint64 grupa, qint64 *pierwszy, const QString &porzadek = QString())
    {
        karSWKON w;
        if (!porzadek.isEmpty())
            w.setOrder(porzadek);
        if (grupa > 0)
            w.cmbGrupa->setValue(grupa);
        if (grupa > 0 || !porzadek.isEmpty())
            w.KarRefresh(false);
        w.DataSource()->fetchAll();
        if (pierwszy && w.DataSource()->rowCount() > 0)
            *pierwszy = w.DataSource()->value(0, 0).toLongLong();
        return ListRapLista(&w);
    }
    qint64 liczba(const QString &sql, const QVariantList &params = {})
    {
        return DaoDatabase()->scalar(sql, params).toLongLong();
    }

    // The printouts of one fixture: the demo's month, register and first
    // document, report and contractor; the extremes' months, documents and
    // contractor.
    void zadania(const QString &baza)
    {
        auto &z = m_zadania[baza];
        const bool demo = baza == QLatin1String("demo");
        Database &db = *DaoDatabase();
        const qint64 rejestr = demo ? liczba(QStringLiteral("SELECT min(indrka) FROM swrka")) : m_skrajne.rejestr;
        const int rok = demo ? kDzien.year() : skrajne::kRok;
        const QVector<int> miesiace =
            demo ? QVector<int>{kMiesiacDemo} : QVector<int>{skrajne::kMiesiacDwa, skrajne::kMiesiacDwiescie};
        auto okres = [&](int m) { return QStringLiteral("%1.%2").arg(m).arg(rok); };
        auto dokumentow = [&](int m, bool tylkoSlownik = false) {
            return int(liczba(QStringLiteral("SELECT count(*) FROM kadok WHERE indrka = ? AND rok = ? AND miesiac = ?")
                                  + (tylkoSlownik ? QStringLiteral(" AND indkon IS NOT NULL") : QString()),
                              {rejestr, rok, m}));
        };

        // The single documents.
        QVector<std::pair<QString, QString>> dokumenty; // description, number
        if (demo)
            dokumenty << std::pair{QStringLiteral("KP"),
                                   db.scalar(QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ? AND rok = ? AND "
                                                            "miesiac = ? AND Inddok = 'KP' ORDER BY CAST(Numer AS "
                                                            "INTEGER) LIMIT 1"),
                                             {rejestr, rok, kMiesiacDemo})
                                       .toString()};
        else
            dokumenty << std::pair{QStringLiteral("KP największa kwota"), m_skrajne.kpNajwiekszy}
                      << std::pair{QStringLiteral("KW największa kwota"), m_skrajne.kwNajwiekszy}
                      << std::pair{QStringLiteral("KP najmniejsza kwota"), m_skrajne.kpNajmniejszy};
        // The cash reports: the demo's first of its month, each month's of the extremes.
        QVector<std::pair<QString, QString>> raporty;
        for (const int m : miesiace)
            raporty << std::pair{okres(m), db.scalar(QStringLiteral("SELECT Numer FROM karap WHERE indrka = ? AND rok "
                                                                    "= ? AND miesiac = ? ORDER BY CAST(Numer AS "
                                                                    "INTEGER) LIMIT 1"),
                                                     {rejestr, rok, m})
                                               .toString()};
        qint64 kontrahent = 0;
        const std::optional<RapLista> kontrahenci = listaKontrahentow(demo ? 0 : m_skrajne.grupa, &kontrahent);
        const int kontrahentow =
            int(demo ? liczba(QStringLiteral("SELECT count(*) FROM swkon"))
                     : liczba(QStringLiteral("SELECT count(*) FROM swkon WHERE indgko = ?"), {m_skrajne.grupa}));
        // The printouts sorted by a name (on the demo and the extremes; the
        // long titles count pages, not orders): the contractors by name (on
        // the extremes the group of names in Polish order), the cash
        // documents by their contractor (descending on the demo; on the
        // extremes the register of those names).
        const bool wgNazw = baza != QLatin1String("dlugie");
        const std::optional<RapLista> kontrahenciWgNazwy =
            wgNazw ? listaKontrahentow(demo ? 0 : m_skrajne.grupaNazw, nullptr, QStringLiteral("7")) : std::nullopt;
        const int kontrahentowWgNazwy =
            int(demo ? kontrahentow
                     : liczba(QStringLiteral("SELECT count(*) FROM swkon WHERE indgko = ?"), {m_skrajne.grupaNazw}));

        for (const PrintTemplate &t : PrintTemplates()) {
            if (!t.designer)
                continue;
            const QString name = t.name();
            const QString set = QString::fromLatin1(t.zestaw);
            QVector<Zadanie> &out = z[name];
            // The register numbering with a suffix ("1001/2025/2025/WWWWW").
            const qint64 przyrostek = m_skrajne.rejestrPrzyrostka;
            const QString przyrostekOpis = QStringLiteral("z przyrostkiem ") + okres(skrajne::kMiesiacDwiescie);
            if (set == QLatin1String("DOKKP")) {
                for (const auto &[opis, numer] : dokumenty) {
                    Zadanie a{opis, job(name, rejestr), 1};
                    a.job.parRap = dokument(db, rejestr, numer);
                    out << a;
                }
                if (!demo) {
                    Zadanie a{QStringLiteral("KP z przyrostkiem"), job(name, przyrostek), 1};
                    a.job.parRap = dokument(db, przyrostek,
                                            NumberUtworz(skrajne::kPierwszyPrzyrostka + 60,
                                                         skrajne::dzien(skrajne::kMiesiacDwiescie, 31),
                                                         QString::fromUtf8(skrajne::kSzablonPrzyrostka)));
                    out << a;
                }
            } else if (set == QLatin1String("KADOK")) {
                for (const int m : miesiace) {
                    Zadanie a{okres(m), job(name, rejestr), dokumentow(m)};
                    a.job.lista = listaDokumentow(rejestr, m, rok);
                    out << a;
                }
                if (!demo) {
                    Zadanie a{przyrostekOpis, job(name, przyrostek), skrajne::kDokumentowPrzyrostka};
                    a.job.lista = listaDokumentow(przyrostek, skrajne::kMiesiacDwiescie, rok);
                    out << a;
                }
            } else if (set == QLatin1String("RPDOK")) {
                for (const int m : miesiace) {
                    Zadanie a{okres(m), job(name, rejestr), dokumentow(m)};
                    const QDate od(rok, m, 1);
                    parametry(a.job, set, rejestr, od, od.addMonths(1).addDays(-1));
                    out << a;
                }
                // The demo's whole year, for the paper ordinary data takes.
                if (demo) {
                    Zadanie a{QStringLiteral("rok %1").arg(rok), job(name, rejestr), -1};
                    a.tylkoStrony = true;
                    parametry(a.job, set, rejestr, QDate(rok, 1, 1), QDate(rok, 12, 31));
                    out << a;
                }
                // Sorted by the contractor, where the template shows it.
                if (wgNazw && QString::fromUtf8(t.opis).contains(QLatin1String("Kontrahent"))) {
                    const qint64 rej = demo ? rejestr : m_skrajne.rejestrNazw;
                    const int m = demo ? kMiesiacDemo : skrajne::kMiesiacDwa;
                    Zadanie a{QStringLiteral("wg kontrahenta ") + okres(m), job(name, rej),
                              int(liczba(QStringLiteral("SELECT count(*) FROM kadok WHERE indrka = ? AND rok = ? AND "
                                                        "miesiac = ?"),
                                         {rej, rok, m})),
                              QStringLiteral("Nazkon"), demo};
                    if (demo)
                        a.opis += QStringLiteral(" malejąco");
                    const QDate od(rok, m, 1);
                    parametry(a.job, set, rej, od, od.addMonths(1).addDays(-1),
                              demo ? Sort::KontrahentMalejaco : Sort::Kontrahent);
                    out << a;
                }
            } else if (set == QLatin1String("RPZES")) {
                if (demo) {
                    Zadanie a{QStringLiteral("od początku roku"), job(name, rejestr),
                              int(liczba(QStringLiteral("SELECT count(*) FROM karap WHERE indrka = ?"), {rejestr}))};
                    parametry(a.job, set, rejestr, QDate(rok, 1, 1), kDzien);
                    out << a;
                } else {
                    // A month at a time: the two months' receipts together
                    // would pass what a money value holds.
                    for (const int m : miesiace) {
                        Zadanie a{okres(m), job(name, rejestr), 1};
                        const QDate od(rok, m, 1);
                        parametry(a.job, set, rejestr, od, od.addMonths(1).addDays(-1));
                        out << a;
                    }
                }
            } else if (set == QLatin1String("DOKRK")) {
                for (const auto &[opis, numer] : raporty) {
                    Zadanie a{opis, job(name, rejestr),
                              int(liczba(QStringLiteral("SELECT count(*) FROM kadok WHERE indrka = ? AND Numrap = ?"),
                                         {rejestr, numer}))};
                    a.job.parRap = raport(db, rejestr, numer);
                    out << a;
                }
                if (!demo) {
                    Zadanie a{przyrostekOpis, job(name, przyrostek), skrajne::kDokumentowPrzyrostka};
                    a.job.parRap = raport(db, przyrostek, m_skrajne.raportPrzyrostka);
                    out << a;
                }
            } else if (set == QLatin1String("KARAP")) {
                for (const int m : miesiace) {
                    Zadanie a{okres(m), job(name, rejestr),
                              int(liczba(QStringLiteral("SELECT count(*) FROM karap WHERE indrka = ? AND rok = ? AND "
                                                        "miesiac = ?"),
                                         {rejestr, rok, m}))};
                    a.job.lista = listaRaportow(rejestr, m, rok);
                    out << a;
                }
            } else if (set == QLatin1String("WIKON")) {
                Zadanie a{QStringLiteral("kontrahent %1").arg(kontrahent), job(name, rejestr)};
                parametry(a.job, set, rejestr, {}, {});
                a.job.parRap = {kontrahent};
                a.job.lista = kontrahenci;
                out << a;
            } else if (set == QLatin1String("SWKON")) {
                Zadanie a{QStringLiteral("kontrahenci"), job(name, rejestr), kontrahentow};
                a.job.lista = kontrahenci;
                out << a;
                if (wgNazw) {
                    Zadanie b{QStringLiteral("kontrahenci wg nazwy"), job(name, rejestr), kontrahentowWgNazwy,
                              QStringLiteral("swkon.Nazwa")};
                    b.job.lista = kontrahenciWgNazwy;
                    out << b;
                }
            } else if (set == QLatin1String("KAROZ")) {
                // The list's own order: the document's number, a text in Polish order.
                for (const int m : miesiace) {
                    Zadanie a{okres(m), job(name, rejestr), -1, QStringLiteral("Numdok")};
                    a.job.lista = listaRozrachunkow(rejestr, m, rok);
                    out << a;
                }
            }
        }
    }

    // The pictures of a printout's first page and of its last one.
    void obrazki(const QString &label, const QString &pdf, int pages)
    {
        const QString folder = qEnvironmentVariable("LUMO_CONTACT_SHEET");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
        const QString base = folder + QLatin1Char('/') + QString(label).replace(unsafe, QStringLiteral("_"));
        QFile::remove(base + QStringLiteral(".pdf"));
        QFile::copy(pdf, base + QStringLiteral(".pdf"));
        QVector<int> which{1};
        if (pages > 1)
            which << pages;
        for (const int page : which) {
            const QString png = base + QStringLiteral("-s%1").arg(page);
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-singlefile"), pdf, png});
            m_arkusz << std::pair{label + QStringLiteral(" s. %1/%2").arg(page).arg(pages),
                                  png + QStringLiteral(".png")};
        }
    }

    // The pages side by side, eight to a row, each with its name.
    void arkusz()
    {
        const QString folder = qEnvironmentVariable("LUMO_CONTACT_SHEET");
        if (folder.isEmpty() || m_arkusz.isEmpty())
            return;
        const int cell = 520, label = 34, cols = 8;
        const int rows = int((m_arkusz.size() + cols - 1) / cols);
        QImage sheet(cols * cell, rows * (cell + label), QImage::Format_RGB32);
        sheet.fill(QColor(90, 90, 90));
        QPainter p(&sheet);
        QFont f = p.font();
        f.setPixelSize(17);
        p.setFont(f);
        for (int i = 0; i < m_arkusz.size(); ++i) {
            const QImage page = QImage(m_arkusz.at(i).second)
                                    .scaled(cell - 12, cell - 12, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QPoint at((i % cols) * cell + 6, (i / cols) * (cell + label) + label);
            p.drawImage(at, page);
            p.setPen(Qt::white);
            p.drawText(QRect(at.x(), at.y() - label, cell - 6, label), Qt::AlignLeft | Qt::AlignVCenter,
                       m_arkusz.at(i).first);
        }
        p.end();
        sheet.save(folder + QStringLiteral("/contact-sheet.png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // LUMO_DESIGNERS=<folder>: the designers of that folder (to count the
        // pages other column widths take; the references then differ).
        if (const QString folder = qEnvironmentVariable("LUMO_DESIGNERS"); !folder.isEmpty())
            setDesignerFolder(folder);
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
        QByteArray err;
        QVERIFY2(lumotest::MakeDemoDatabase(m_dir.filePath(sciezka(QStringLiteral("demo"))), &err, kDzien),
                 err.constData());
        QVERIFY(QFile::copy(m_dir.filePath(sciezka(QStringLiteral("demo"))),
                            m_dir.filePath(sciezka(QStringLiteral("skrajne")))));
        {
            auto db = Database::open(m_dir.filePath(sciezka(QStringLiteral("skrajne"))));
            const QString why = skrajne::Zbuduj(*db, m_skrajne);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // The long data the page budgets are counted on: the extremes with
        // every December title long and real (an invoice and its correction,
        // an account, an e-mail and a web address, about 230 characters)
        // beside a usual contractor. LUMO_LONG_TITLES=1 prints the extremes
        // so too (the references then differ).
        QVERIFY(QFile::copy(m_dir.filePath(sciezka(QStringLiteral("skrajne"))),
                            m_dir.filePath(sciezka(QStringLiteral("dlugie")))));
        for (const char *baza : {"dlugie", "skrajne"}) {
            if (QLatin1String(baza) == QLatin1String("skrajne")
                && qEnvironmentVariableIntValue("LUMO_LONG_TITLES") != 1)
                continue;
            auto db = Database::open(m_dir.filePath(sciezka(QString::fromLatin1(baza))));
            db->execute(
                QStringLiteral("UPDATE kadok SET Indkon = NULL, Nazkon = ?, Dotyczy = ? || rowid WHERE miesiac = ?"),
                {QStringLiteral("Biuro Rachunkowe \"Szymański\" S.A.\r\n70-001 Szczecin, ul. Szkolna 38"),
                 QStringLiteral("Zapłata za fakturę FV/2025/12/0042 i korektę FVK/2025/12/0007 przelewem na "
                                "rachunek PL61109010140000071219812874; potwierdzenie: "
                                "ksiegowosc@dzierzawczyni-szczesciarz.com.pl, "
                                "https://portal.dzierzawczyni-szczesciarz.com.pl/?klient=K-00"),
                 skrajne::kMiesiacDwiescie});
        }
        // Data as people type it (skrajne::Pisane): contractors' names up to
        // 255 characters with their addresses and phones, Polish titles.
        QVERIFY(QFile::copy(m_dir.filePath(sciezka(QStringLiteral("skrajne"))),
                            m_dir.filePath(sciezka(QStringLiteral("pisane")))));
        {
            auto db = Database::open(m_dir.filePath(sciezka(QStringLiteral("pisane"))));
            const QString why = skrajne::Pisane(*db, m_skrajne);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // Polish addresses (skrajne::Adresy): streets named with a number,
        // web addresses, accounts written "PL 61 1090 …" and "albo" before
        // one, in the header, titles, remarks and contractors.
        QVERIFY(QFile::copy(m_dir.filePath(sciezka(QStringLiteral("skrajne"))),
                            m_dir.filePath(sciezka(QStringLiteral("adresy")))));
        {
            auto db = Database::open(m_dir.filePath(sciezka(QStringLiteral("adresy"))));
            const QString why = skrajne::Adresy(*db, m_skrajne);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        for (const char *baza : {"demo", "skrajne", "dlugie", "pisane", "adresy"}) {
            QVERIFY(polacz(QString::fromLatin1(baza)));
            zadania(QString::fromLatin1(baza));
        }
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }
    void cleanupTestCase()
    {
        arkusz();
        BaseDisconnect();
        setErrorReporter(m_oldReporter);
        m_context.reset();
        m_desktop.reset();
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // The paper a template takes on ordinary and on long data: the
    // printouts of the demo and of each long-data fixture (every printout
    // of the template on it, its pages added up, or the one named) never
    // take more pages than the template's budget there, which is what it
    // takes now: on the demo at or below what it took before the type and
    // the date were stacked under the number, on the long data at or below
    // what it took before its number columns were widened.
    void strony_data()
    {
        QTest::addColumn<QString>("baza");
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("wydruki"); // the printouts counted (empty: all)
        QTest::addColumn<int>("budzet");
        // Every template with a designer has its budget on each long-data fixture.
        for (const char *baza : kBazyBudzetu)
            for (const PrintTemplate &t : PrintTemplates()) {
                if (!t.designer)
                    continue;
                bool any = false;
                for (const BudzetStron &b : kBudzetStron)
                    if (QLatin1String(b.baza) == QLatin1String(baza) && t.name() == QLatin1String(b.szablon)) {
                        any = true;
                        const QString wydruki = QString::fromUtf8(b.wydruki);
                        QTest::addRow("%s/%s%s", baza, t.key,
                                      qPrintable(wydruki.isEmpty() ? QString() : QStringLiteral(" / ") + wydruki))
                            << QString::fromLatin1(baza) << t.name() << wydruki << b.strony;
                    }
                if (!any)
                    QTest::addRow("%s/%s", baza, t.key) << QString::fromLatin1(baza) << t.name() << QString() << -1;
            }
    }
    void strony()
    {
        QFETCH(QString, baza);
        QFETCH(QString, szablon);
        QFETCH(QString, wydruki);
        QFETCH(int, budzet);
        QVERIFY(polacz(baza));
        const QVector<Zadanie> &zadania = m_zadania[baza][szablon];
        QVERIFY(!zadania.isEmpty());
        int stron = 0;
        QStringList policzone;
        for (const Zadanie &z : zadania) {
            if (!wydruki.isEmpty() && z.opis != wydruki)
                continue;
            const PreparedPrintout p = PreparePrintout(DaoDatabase(), z.job, FindPrintTemplate(szablon));
            QVERIFY2(p, qPrintable(z.opis + QStringLiteral(": ") + (p.refusal ? p.refusal->text : QString())));
            p.report->printTime = kWydruk;
            const int n = p.report->pageCount();
            qInfo("pages %s %s %s: %d", qPrintable(baza), qPrintable(szablon), qPrintable(z.opis), n);
            if (!qEnvironmentVariableIsEmpty("LUMO_CONTACT_SHEET")) {
                const QString pdf =
                    m_dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(baza, szablon).arg(policzone.size()));
                WritePdf(*p.report, pdf);
                obrazki(baza + QLatin1Char('/') + szablon + QLatin1Char(' ') + z.opis, pdf, n);
            }
            stron += n;
            policzone << QStringLiteral("%1: %2").arg(z.opis).arg(n);
        }
        QVERIFY2(!policzone.isEmpty(), qPrintable(QStringLiteral("no printout „%1”").arg(wydruki)));
        QVERIFY2(
            budzet >= 0,
            qPrintable(QStringLiteral("%1 has no page budget on %2; it takes %3 pages").arg(szablon, baza).arg(stron)));
        QVERIFY2(stron <= budzet, qPrintable(QStringLiteral("%1 takes %2 pages on %3, its budget is %4 (%5)")
                                                 .arg(szablon)
                                                 .arg(stron)
                                                 .arg(baza)
                                                 .arg(budzet)
                                                 .arg(policzone.join(QStringLiteral(", ")))));
    }

    void wydruk_data()
    {
        QTest::addColumn<QString>("baza");
        QTest::addColumn<QString>("szablon");
        for (const char *baza : {"demo", "skrajne", "pisane", "adresy"})
            for (const PrintTemplate &t : PrintTemplates())
                if (t.designer)
                    QTest::addRow("%s/%s", baza, t.key) << QString::fromLatin1(baza) << t.name();
    }
    void wydruk()
    {
        QFETCH(QString, baza);
        QFETCH(QString, szablon);
        QVERIFY(polacz(baza));
        const QVector<Zadanie> &zadania = m_zadania[baza][szablon];
        QVERIFY(!zadania.isEmpty());
        // A check on the extremes: what it is about, and what was not whole
        // (empty: the check holds).
        struct Sprawdzenie {
            QString opis, obiekt, brak;
        };
        QVector<Sprawdzenie> sprawdzenia;
        QStringList teksty;
        QStringList braki; // every value not whole, for the file in the build folder
        for (int n = 0; n < zadania.size(); ++n) {
            const Zadanie &z = zadania.at(n);
            if (z.tylkoStrony)
                continue;
            const PreparedPrintout p = PreparePrintout(DaoDatabase(), z.job, FindPrintTemplate(szablon));
            QVERIFY2(p, qPrintable(z.opis + QStringLiteral(": ") + (p.refusal ? p.refusal->text : QString())));
            Report &r = *p.report;
            r.printTime = kWydruk;
            const QString pdf = m_dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(baza, szablon).arg(n + 1));
            WritePdf(r, pdf);
            qInfo("pages %s %s %s: %d", qPrintable(baza), qPrintable(szablon), qPrintable(z.opis), r.pageCount());
            teksty << tekstStron(pdf);
            obrazki(baza + QLatin1Char('/') + szablon + QLatin1Char(' ') + z.opis, pdf, r.pageCount());
            // Every sheet shows something of its own: no blank page.
            {
                const QStringList strony = teksty.last().split(QStringLiteral("\n\f\n"));
                QStringList puste;
                for (int page = 0; page < r.pageCount(); ++page)
                    if (page >= strony.size() || strony.at(page).trimmed().isEmpty())
                        puste << QString::number(page + 1);
                sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("strony"),
                                           puste.isEmpty()
                                               ? QString()
                                               : QStringLiteral("%1 / %2 / %3: blank page %4 of %5")
                                                     .arg(baza, szablon, z.opis, puste.join(QLatin1Char(',')))
                                                     .arg(r.pageCount())};
            }
            // Every page legible: no text drawn smaller than the floor, as
            // the PDF draws it (a value squeezed into a narrow column shows
            // here), each small text named by the object the layout placed
            // there, with the smallest size it is drawn in.
            {
                int read = 0;
                std::map<QString, std::pair<double, QString>> drobne; // object: smallest size, where
                const QVector<Pismo> all = pisma(pdf, r.pageSizeTwips().width() / TwipsPerPoint, &read);
                std::map<int, std::vector<PageText>> places;
                for (const Pismo &t : all) {
                    if (t.size >= kNajmniejszaCzcionka - 0.1) // read to a third of a point
                        continue;
                    if (!places.count(t.page))
                        places[t.page] = PageTexts(r, t.page);
                    QString obiekt = QStringLiteral("?");
                    for (const PageText &pt : places[t.page])
                        if (pt.object
                            && QRectF(pt.rect.topLeft() / TwipsPerPoint, pt.rect.size() / TwipsPerPoint)
                                   .adjusted(-3, -3, 3, 3)
                                   .contains(t.rect.center()))
                            obiekt = pt.object->name;
                    auto &d = drobne[obiekt];
                    if (d.second.isEmpty() || t.size < d.first)
                        d = {t.size, QStringLiteral("page %1: %2 pt „%3”")
                                         .arg(t.page)
                                         .arg(t.size, 0, 'f', 2)
                                         .arg(t.text.size() > 40 ? t.text.left(40) + QStringLiteral("…") : t.text)};
                }
                QStringList male;
                for (const auto &[obiekt, d] : drobne)
                    male << obiekt + QLatin1Char(' ') + d.second;
                if (read != r.pageCount())
                    male << QStringLiteral("pdftohtml read %1 pages of %2").arg(read).arg(r.pageCount());
                sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("czcionka"),
                                           male.isEmpty() ? QString()
                                                          : QStringLiteral("%1 / %2 / %3: type below %4 pt, ")
                                                                    .arg(baza, szablon, z.opis)
                                                                    .arg(kNajmniejszaCzcionka)
                                                                + male.join(QStringLiteral("; "))};
            }
            // The sums and the closing texts stand with the last row: the
            // last page shows a row's words where the layout placed what
            // prints for each row (details, a group's header), never the
            // totals alone on a sheet of their own.
            const Odczyt odczyt(pdf);
            // A phone's label never ends a line: it goes with its number
            // ("…, fax" | "+48 …" reads the number as the wrong kind); alone
            // on its line it captions the number below. A column's caption
            // ("Faks", "Tel:") is no label of a number.
            {
                static const QStringList etykiety{QStringLiteral("tel."), QStringLiteral("tel"),
                                                  QStringLiteral("fax"),  QStringLiteral("faks"),
                                                  QStringLiteral("kom."), QStringLiteral("wew.")};
                QStringList konce;
                for (const QVector<Fraza> &line : odczyt.linie) {
                    if (line.isEmpty())
                        continue;
                    if (line.size() > 1 && etykiety.contains(line.last().text) && konce.size() < 3) {
                        QStringList words;
                        for (const Fraza &f : line)
                            words << f.text;
                        konce
                            << QStringLiteral("page %1: „%2”").arg(line.last().page).arg(words.join(QLatin1Char(' ')));
                    }
                }
                sprawdzenia << Sprawdzenie{
                    z.opis, QStringLiteral("etykiety"),
                    konce.isEmpty()
                        ? QString()
                        : QStringLiteral("%1 / %2 / %3: a phone's label ends a line, ").arg(baza, szablon, z.opis)
                              + konce.join(QStringLiteral("; "))};
            }
            // Each text the layout wrapped, read line after line as poppler
            // reads the PDF in the places of its lines (czytaneLinie): no unit
            // (a phone number, an account, an amount, a postal code with its
            // town, a street's name with its numeral) broken inside where it
            // fits its box at the object's own size, no label ("Tel.", "kom.:",
            // "(tel.", "NIP:") ending a line that holds anything else, no line
            // of a short word alone, no compound hyphenated inside a part.
            {
                std::map<QString, QStringList> znalezione; // check: where, the first few
                const auto zle = [&](const QString &check, int page, const QStringList &lines, int k) {
                    QStringList &found = znalezione[check];
                    if (found.size() < 3)
                        found << QStringLiteral("page %1: „%2” | „%3”").arg(page).arg(lines.at(k), lines.value(k + 1));
                };
                for (int page = 1; page <= r.pageCount(); ++page)
                    for (const Blok &blok : bloki(czytaneLinie(PageTexts(r, page), odczyt, page))) {
                        const QStringList &l = blok.linie;
                        if (l.size() < 2)
                            continue;
                        for (int k = 0; k < l.size(); ++k) {
                            // A short word alone below a line that had room for it
                            // (not the end of a word hyphenated above it).
                            if (k > 0 && samotneSlowo(l.at(k)) && !l.at(k - 1).endsWith(QLatin1Char('-'))
                                && TextWidth(blok.obiekt->font, l.at(k - 1) + QLatin1Char(' ') + l.at(k))
                                       <= blok.obiekt->width)
                                zle(QStringLiteral("samotne"), page, l, k - 1);
                            if (k + 1 == l.size())
                                continue;
                            const QStringList a = l.at(k).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                                              b = l.at(k + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                            if (a.isEmpty() || b.isEmpty())
                                continue;
                            if (etykieta(a.last()) && !std::all_of(a.begin(), a.end(), [](const QString &w) {
                                    return etykieta(w) || samotneSlowo(w);
                                }))
                                zle(QStringLiteral("etykieta"), page, l, k);
                            const QString unit = rozbitaJednostka(a, b);
                            if (!unit.isEmpty() && TextWidth(blok.obiekt->font, unit) <= blok.obiekt->width)
                                zle(QStringLiteral("jednostka"), page, l, k);
                            // A street with its name and number, an address
                            // with its "https://", an account with its
                            // letters, a short word: whole where they fit.
                            const QString ulica = rozbitaUlica(a, b);
                            if (!ulica.isEmpty() && TextWidth(blok.obiekt->font, ulica) <= blok.obiekt->width)
                                zle(QStringLiteral("ulica"), page, l, k);
                            QString co;
                            const QString razem = rozdzielone(a, b, &co);
                            if (!razem.isEmpty() && TextWidth(blok.obiekt->font, razem) <= blok.obiekt->width)
                                zle(co, page, l, k);
                            static const QRegularExpression czesc(QStringLiteral("\\p{L}-$")),
                                zlozony(QStringLiteral("^\\p{L}+-\\p{L}"));
                            if (czesc.match(a.last()).hasMatch() && zlozony.match(b.first()).hasMatch())
                                zle(QStringLiteral("zlozenie"), page, l, k);
                        }
                    }
                const std::pair<const char *, const char *> opisy[] = {
                    {"jednostka", "a unit broken inside where it fits its line"},
                    {"etykieta", "a label ends a line away from its number"},
                    {"samotne", "a short word alone below a line that had room for it"},
                    {"zlozenie", "a compound hyphenated inside a part"},
                    {"ulica", "a street parted from its name or number where it fits its line"},
                    {"adres", "a web address parted right after its \"https://\""},
                    {"konto", "an account's \"PL\" parted from its number"},
                    {"dywiz", "a short word hyphenated"}};
                for (const auto &[check, opis] : opisy) {
                    const QStringList &found = znalezione[QString::fromLatin1(check)];
                    sprawdzenia << Sprawdzenie{
                        z.opis, QStringLiteral("lamanie"),
                        found.isEmpty()
                            ? QString()
                            : QStringLiteral("%1 / %2 / %3: %4, ").arg(baza, szablon, z.opis, QString::fromLatin1(opis))
                                  + found.join(QStringLiteral("; "))};
                }
            }
            // A printout sorted by a name shows its names in Polish order.
            if (!z.kolejnosc.isEmpty()) {
                int nazw = 0;
                const QStringList zle = zlaKolejnosc(r, odczyt, z.kolejnosc, z.malejaco, &nazw);
                qInfo("%s / %s / %s: %d names read in the order of %s", qPrintable(baza), qPrintable(szablon),
                      qPrintable(z.opis), nazw, qPrintable(z.kolejnosc));
                sprawdzenia << Sprawdzenie{
                    z.opis, QStringLiteral("kolejnosc"),
                    zle.isEmpty() ? QString()
                                  : QStringLiteral("%1 / %2 / %3: out of Polish order, ").arg(baza, szablon, z.opis)
                                        + zle.join(QStringLiteral("; "))};
            }
            if (r.rows().rowCount() > 0) {
                std::set<const ReportObject *> szczegoly;
                for (const auto &sec : r.sections)
                    if ((sec->kind == SectionKind::Details || sec->kind == SectionKind::GroupHeader)
                        && !sec->suppressed)
                        for (const auto &o : sec->objects)
                            szczegoly.insert(o.get());
                const int last = r.pageCount();
                QVector<std::pair<int, QRectF>> wiersz;
                for (const PageText &t : PageTexts(r, last))
                    if (t.object && szczegoly.count(t.object))
                        wiersz << std::pair{last,
                                            QRectF(t.rect.topLeft() / TwipsPerPoint, t.rect.size() / TwipsPerPoint)};
                sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("zamkniecie"),
                                           !odczyt.slowaW(wiersz).isEmpty()
                                               ? QString()
                                               : QStringLiteral("%1 / %2 / %3: the last page (%4) shows no row, only "
                                                                "what closes the printout")
                                                     .arg(baza, szablon, z.opis)
                                                     .arg(last)};
            }
            // A row reads as one line: the single words (a number, a date, a
            // code) a details section places on one line (the same top, the
            // same type; a type and date beside the number where the row
            // takes one line) stand on one baseline as the PDF draws them; a value
            // set apart above its row (a number wrapped instead of kept whole)
            // reads as a line of its own. Only a value kept whole that its
            // box cannot hold on one line even at the floor (a 255-character
            // e-mail address) wraps, its first line in the floor's type at
            // the row's top; a number never does.
            {
                std::map<const ReportObject *, const Section *> sekcja;
                for (const auto &sec : r.sections)
                    if (sec->kind == SectionKind::Details && !sec->suppressed)
                        for (const auto &o : sec->objects)
                            sekcja[o.get()] = sec.get();
                QStringList krzywe;
                for (int page = 1; page <= r.pageCount(); ++page) {
                    // Per row's line: each object's first line there.
                    std::map<std::tuple<const Section *, qint64, qint64, qint64>, std::map<QString, QRectF>> linie;
                    const std::vector<PageText> texts = PageTexts(r, page);
                    // The value each object's first line begins: its lines
                    // one below the other, joined again.
                    std::vector<QString> wartosc(texts.size());
                    {
                        std::map<const ReportObject *, std::pair<size_t, QRectF>> biezacy;
                        for (size_t i = 0; i < texts.size(); ++i) {
                            const PageText &t = texts[i];
                            auto b = t.object ? biezacy.find(t.object) : biezacy.end();
                            if (b != biezacy.end() && std::abs(t.rect.top() - b->second.second.bottom()) < 2) {
                                QString &v = wartosc[b->second.first];
                                static const QRegularExpression przerwa(QStringLiteral("[/.@_?&-]$"));
                                v += (przerwa.match(v).hasMatch() ? QString() : QStringLiteral(" ")) + t.text;
                                b->second.second = t.rect;
                            } else if (t.object) {
                                wartosc[i] = t.text;
                                biezacy[t.object] = {i, t.rect};
                            }
                        }
                    }
                    for (size_t i = 0; i < texts.size(); ++i) {
                        const PageText &t = texts[i];
                        const auto s = t.object ? sekcja.find(t.object) : sekcja.end();
                        if (s == sekcja.end())
                            continue;
                        static const QRegularExpression blank(QStringLiteral("\\s"));
                        if (t.text.trimmed().isEmpty() || t.text.trimmed().contains(blank))
                            continue;
                        const ReportObject &o = *t.object;
                        static const QRegularExpression lista(QStringLiteral("(?<=[,;])\\s+"));
                        if (!wartosc[i].isEmpty() && calosc(r, o)
                            && !jednaLinia(o, wartosc[i].split(lista, Qt::SkipEmptyParts).value(0)))
                            continue;
                        // A value stacked under another stands on the row's
                        // first line where the layout put it beside (inLine).
                        const bool obok =
                            o.inLine && std::abs(t.rect.left() - r.effectiveMargins().left() - o.inLine->x()) < 1;
                        const double top = obok ? o.inLine->y() : o.top;
                        auto &line =
                            linie[{s->second, qRound64(t.rect.top() - top), qRound64(top), qRound64(o.font.size * 10)}];
                        if (!line.count(o.name))
                            line[o.name] = QRectF(t.rect.topLeft() / TwipsPerPoint, t.rect.size() / TwipsPerPoint);
                    }
                    for (const auto &[key, objects] : linie) {
                        if (objects.size() < 2)
                            continue;
                        // The baseline of each object's first line of words.
                        std::vector<std::pair<double, QString>> bottoms;
                        for (const auto &[name, rect] : objects) {
                            const Fraza *first = nullptr;
                            for (const Fraza &f : odczyt.slowa)
                                if (Odczyt::na(f, {page, rect}) && (!first || f.y0 < first->y0))
                                    first = &f;
                            // Its baseline: the word's box reaches below it by the
                            // font's descent (DejaVu: 0.236 of 1.164 em), so a value
                            // set smaller on the same baseline stands on it too.
                            if (first)
                                bottoms.push_back({first->y1 - (first->y1 - first->y0) * 0.236 / 1.164,
                                                   name + QStringLiteral(" „") + first->text + QStringLiteral("”")});
                        }
                        if (bottoms.size() < 2)
                            continue;
                        const auto [lo, hi] = std::minmax_element(bottoms.begin(), bottoms.end());
                        if (hi->first - lo->first > 1.5 && krzywe.size() < 3)
                            krzywe << QStringLiteral("page %1: %2 stands %3 pt above %4")
                                          .arg(page)
                                          .arg(lo->second)
                                          .arg(hi->first - lo->first, 0, 'f', 1)
                                          .arg(hi->second);
                    }
                }
                sprawdzenia << Sprawdzenie{
                    z.opis, QStringLiteral("wiersz"),
                    krzywe.isEmpty()
                        ? QString()
                        : QStringLiteral("%1 / %2 / %3: a row not on one line, ").arg(baza, szablon, z.opis)
                              + krzywe.join(QStringLiteral("; "))};
            }
            if (baza != QLatin1String("skrajne"))
                continue;

            // Every document, report or contractor of the range is counted.
            if (z.wierszy >= 0)
                sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("wiersze"),
                                           r.rows().rowCount() == z.wierszy
                                               ? QString()
                                               : QStringLiteral("%1 / %2: %3 rows printed of %4")
                                                     .arg(szablon, z.opis)
                                                     .arg(r.rows().rowCount())
                                                     .arg(z.wierszy)};
            // Every word found by a search: no letters drawn as one ligature glyph.
            sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("ligatury"),
                                       odczyt.ligatury ? QStringLiteral("%1 / %2: letters read as a ligature glyph, "
                                                                        "a search for „Zofia” does not find them")
                                                             .arg(szablon, z.opis)
                                                       : QString()};
            // Every value shown whole: a text somewhere; an amount as many
            // times as it is shown, each where the layout placed its object
            // (a cut amount stands there in part).
            std::map<QString, QVector<std::pair<int, QRectF>>> miejsca;
            for (int page = 1; page <= r.pageCount(); ++page)
                for (const PageText &t : PageTexts(r, page))
                    if (t.object)
                        miejsca[t.object->name]
                            << std::pair{page, QRectF(t.rect.topLeft() / TwipsPerPoint, t.rect.size() / TwipsPerPoint)};
            std::map<QString, QStringList> cut;
            std::map<QString, int> values;
            // The text each object's lines hold, all rows one after another.
            std::map<QString, QString> teksty;
            for (const auto &[obiekt, places] : miejsca)
                teksty[obiekt] = odczyt.tekst(places);
            // The words each object's lines hold, as poppler reads them.
            std::map<QString, QString> slowaObiektu;
            std::map<QString, QStringList> listaSlow;
            for (const auto &[obiekt, places] : miejsca) {
                listaSlow[obiekt] = odczyt.slowaW(places);
                slowaObiektu[obiekt] = listaSlow[obiekt].join(QLatin1Char('\n'));
            }
            // Each word with a digit and each address of a value stands
            // whole, or broken only where its reader expects it.
            const auto podzialy = [&](const QString &obiekt, const QString &value) {
                static const QRegularExpression blank(QStringLiteral("\\s+"));
                for (const QString &t : value.split(blank, Qt::SkipEmptyParts))
                    if (std::any_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }) || adres(t))
                        if (const QString why = podzialSlowa(t, listaSlow[obiekt],
                                                             [&](const QString &part) {
                                                                 const ReportObject *o = r.findObject(obiekt);
                                                                 return o && TextWidth(o->font, part) <= o->width;
                                                             });
                            !why.isEmpty())
                            return why;
                return QString();
            };
            QStringList zlePodzialy;
            // The caption a listing heads each amount column with, where its
            // page header shows one.
            std::map<QString, QString> naglowki;
            for (const ExportColumn &c : ExportColumns(r)) {
                bool caption = false;
                for (const auto &sec : r.sections)
                    if (sec->kind == SectionKind::PageHeader && !sec->suppressed)
                        for (const auto &o : sec->objects)
                            caption =
                                caption || (o->kind == ObjectKind::Text && !o->suppressed && o->text == c.heading);
                if (caption)
                    for (const ReportObject *o : c.objects)
                        naglowki[o->name] = c.heading;
            }
            QStringList nieWKolumnie;
            int podKolumna = 0; // the amounts found under a caption
            for (const Pokaz &w : wartosci(r)) {
                ++values[w.obiekt];
                bool whole = false;
                if (kwota(w.value)) {
                    const QVector<Fraza> at = odczyt.gdzieKwoty(w.value, miejsca[w.obiekt]);
                    whole = at.size() >= w.count;
                    // Each amount of a listing's row stands under its column's caption.
                    const ReportObject *o = r.findObject(w.obiekt);
                    const auto h = naglowki.find(w.obiekt);
                    if (o && o->summary == Summary::None && h != naglowki.end()) {
                        for (const Fraza &f : at) {
                            if (odczyt.podNaglowkiem(f, h->second))
                                ++podKolumna;
                            else
                                nieWKolumnie << QStringLiteral("%1 / %2 / %3: „%4” not under „%5” on page %6")
                                                    .arg(szablon, z.opis, w.obiekt, w.value, h->second)
                                                    .arg(f.page);
                        }
                    }
                } else if (const ReportObject *o = r.findObject(w.obiekt); o && calosc(r, *o)) {
                    // A value kept whole (a document number, a NIP, a phone
                    // number) stands on one line, as often as it is shown:
                    // each value of a list ("+48 84 682 00 00, +48 601 234
                    // 567") as one phrase, the list wrapped only between
                    // them. One its box cannot hold at the floor (but never
                    // a number) wraps at its natural breaks, nothing lost.
                    // Where one does not fit, its phone numbers stand whole
                    // without their labels ("kom." | "+48 601 234 567") and
                    // an address breaks only at its marks.
                    // One type size sets the whole list: each value stands
                    // on one line where every value of the list fits at the floor.
                    static const QRegularExpression lista(QStringLiteral("(?<=[,;])\\s+"));
                    whole = teksty[w.obiekt].contains(bezOdstepow(bezLigatur(w.value)));
                    const QStringList wartosciListy = bezLigatur(w.value).split(lista, Qt::SkipEmptyParts);
                    const bool kazdaCala = std::all_of(wartosciListy.begin(), wartosciListy.end(),
                                                       [&](const QString &v) { return jednaLinia(*o, v); });
                    for (const QString &v : wartosciListy) {
                        if (whole && kazdaCala)
                            whole = odczyt.gdzieFrazy(v, miejsca[w.obiekt]).size() >= w.count;
                        else if (whole)
                            for (const QString &numer : numeryWartosci(v))
                                if (whole && jednaLinia(*o, numer))
                                    whole = odczyt.gdzieFrazy(numer, miejsca[w.obiekt]).size() >= w.count;
                    }
                    if (const QString why = whole ? podzialy(w.obiekt, bezLigatur(w.value)) : QString();
                        !why.isEmpty()) {
                        whole = false;
                        zlePodzialy << w.obiekt + QStringLiteral(": ") + why;
                    }
                } else {
                    whole = teksty[w.obiekt].contains(bezOdstepow(bezLigatur(w.value)));
                    // In running text a number, a date, any word with a
                    // digit stands whole on one line: the reader finds it as
                    // one word; only a token wider than its line (an IBAN in
                    // a narrow title, an address) goes on on the next line,
                    // broken only where its reader expects it.
                    if (const QString why = whole ? podzialy(w.obiekt, bezLigatur(w.value)) : QString();
                        !why.isEmpty()) {
                        whole = false;
                        zlePodzialy << w.obiekt + QStringLiteral(": ") + why;
                    }
                }
                if (!whole)
                    cut[w.obiekt] << w.value;
            }
            if (podKolumna > 0)
                qInfo("%s / %s: %d amounts under their column's caption", qPrintable(szablon), qPrintable(z.opis),
                      podKolumna);
            sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("podzialy"),
                                       zlePodzialy.isEmpty()
                                           ? QString()
                                           : QStringLiteral("%1 / %2: %3 values broken where a reader does not "
                                                            "expect it, e.g. %4")
                                                 .arg(szablon, z.opis)
                                                 .arg(zlePodzialy.size())
                                                 .arg(zlePodzialy.first())};
            sprawdzenia << Sprawdzenie{z.opis, QStringLiteral("kolumny"),
                                       nieWKolumnie.isEmpty() ? QString()
                                                              : QString::number(nieWKolumnie.size())
                                                                    + QStringLiteral(" amounts not under their "
                                                                                     "column, e.g. ")
                                                                    + nieWKolumnie.first()};
            for (const auto &[obiekt, n] : values) {
                const QStringList &c = cut[obiekt];
                const QString where = QStringLiteral("%1 / %2 / %3").arg(szablon, z.opis, obiekt);
                for (const QString &v : c)
                    braki << where + QStringLiteral(": „") + v + QStringLiteral("”");
                // The first value cut, shortened; all of them in the build folder.
                const QString first = c.isEmpty() ? QString() : c.first();
                sprawdzenia << Sprawdzenie{
                    z.opis, obiekt,
                    c.isEmpty()
                        ? QString()
                        : QStringLiteral("%1: %2 of %3 not whole, e.g. „%4” (%5 characters)")
                              .arg(where)
                              .arg(c.size())
                              .arg(n)
                              .arg(first.size() > 60 ? first.left(28) + QStringLiteral(" … ") + first.right(28) : first)
                              .arg(first.size())};
            }
        }

        // The text against the reference, or the reference rewritten.
        const QString text = teksty.join(QStringLiteral("\n\f\n")) + QLatin1Char('\n');
        const QString rel = baza + QLatin1Char('/') + szablon + QStringLiteral(".txt");
        const QString ref = QStringLiteral(LUMO_TEST_DATA "/reference/") + rel;
        const QString out = QStringLiteral(LUMO_BUILD_DIR "/reference-out/") + rel;
        QFile::remove(out);
        QFile::remove(out + QStringLiteral(".braki"));
        const bool update = qEnvironmentVariableIntValue("LUMO_UPDATE_REFERENCES") == 1;
        auto write = [](const QString &path, const QString &content) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content.toUtf8()) >= 0;
        };
        QStringList niecale; // every check that does not hold, then every value not whole
        for (const Sprawdzenie &c : sprawdzenia)
            if (!c.brak.isEmpty())
                niecale << c.brak;
        if (!niecale.isEmpty())
            write(out + QStringLiteral(".braki"), (niecale + braki).join(QLatin1Char('\n')) + QLatin1Char('\n'));

        // What is not whole, per object over all printouts of the template:
        // known (with its reason) or a new failure.
        std::map<QString, QStringList> wyniki;
        for (const Sprawdzenie &c : sprawdzenia) {
            QStringList &w = wyniki[c.obiekt];
            if (!c.brak.isEmpty())
                w << c.brak;
        }
        QStringList nieznane;
        for (const auto &[obiekt, brak] : wyniki) {
            if (const ZnanyBrak *b = znanyBrak(baza, szablon, obiekt)) {
                QEXPECT_FAIL("", b->powod, Continue);
                QVERIFY2(brak.isEmpty(), qPrintable(brak.join(QLatin1Char('\n'))));
            } else if (!brak.isEmpty()) {
                nieznane << brak;
            }
        }
        // Every object the table names for the template was checked.
        for (const ZnanyBrak &b : kZnaneBraki)
            if (wymienia(b.bazy, baza) && wymienia(b.szablony, szablon))
                for (const QString &o : QString::fromLatin1(b.obiekty).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    QVERIFY2(wyniki.count(o), qPrintable(szablon + QStringLiteral(" has no object ") + o));
        // A printout that fails a check is never taken as the reference.
        QVERIFY2(nieznane.isEmpty(),
                 qPrintable(QStringLiteral("not as a reader must see it%1:\n")
                                .arg(update ? QStringLiteral(" (the reference is not rewritten)") : QString())
                            + nieznane.join(QLatin1Char('\n'))));
        if (update) {
            QVERIFY(write(ref, text));
            return;
        }

        QFile f(ref);
        QVERIFY2(f.open(QIODevice::ReadOnly),
                 qPrintable(ref + QStringLiteral(" is missing: write the references with LUMO_UPDATE_REFERENCES=1")));
        if (QString::fromUtf8(f.readAll()) != text) {
            QVERIFY(write(out, text));
            const QString diff = run(QStringLiteral("diff"), {QStringLiteral("-u"), ref, out});
            QFAIL(qPrintable(
                QStringLiteral("%1 differs from its reference (review, then LUMO_UPDATE_REFERENCES=1):\n").arg(rel)
                + diff.left(6000)));
        }
    }
};

LUMO_TEST(TstWydrukiWzorcowe)
#include "tst_wydrukiwzorcowe.moc"
