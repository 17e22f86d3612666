// The preview of "Raport - dokumenty kasowe" (rapRPDOK1, sorted by number,
// an order the file's index serves, and by the contractor's name, one no
// index serves) over a register of 100,000 and 1,000,000 documents of one
// month:
//
// - the page count: the report's pages counted from its set (taken whole
//   first), beside a bare count that reads the same rows from the same set
//   and lays out each row's height by hand with the same fonts (the title's
//   width from the font's advances, wrapped by words where it is wider than
//   its column), the page's headers and footers as constant heights;
// - the window, as the print dialog's "Podgląd" opens it (run it under X,
//   e.g. xvfb-run, with QT_QPA_PLATFORM=xcb, for a real window; offscreen
//   otherwise): from the click to the window announced (shown, with its
//   accessible name and page 1 in its description: the DialogStart event
//   where the platform has accessibility, else the window's Show), to page
//   1 painted, and to the pages counted; the longest turn of the event loop
//   meanwhile; beside a bare window showing one page drawn by hand from
//   the query's first rows, and a bare preview's count: that window, then
//   every row of the query read and its pages counted by hand as the bare
//   count does;
// - station B (a child process) saving a document every 20 ms into the
//   printout's register 1 while the window takes the set and counts, idle
//   and with busy loops on twice the cores: B's longest wait, its saves and
//   failures, and what the preview came to (whole, or refused in plain
//   words); then B saving every 20 ms into register 2 (nothing the printout
//   shows) behind the window and behind the bare preview's count: click ->
//   "z N" beside the bare count, the longest turn (and the count's own,
//   once the set is whole), B's longest wait.
//
//   bench_preview [--part count|window|own|elsewhere]... [--by number|name] [documents...]
//                                     (default every part, both orders, 100000 1000000)
//
// Medians of three (the count: of seven, by the wall clock and by the
// processor time), each window in a fresh process. The registers are kept
// in $LUMO_BENCH_DATA when it is set.
#include "benchutil.h"
#include "listingjob.h"
#include "paintwatch.h"
#include "core/database.h"
#include "engine/reports/katalog.h"
#include "engine/reports/raprecordsource.h"
#include "engine/reports/repparam.h"
#include "reportengine/printout.h"
#include "reportui/rapView.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using benchutil::PaintWatch;
using benchutil::waitPaint;
using namespace lumo::report;

namespace {

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The order of the runs: "" by number, "8" by the contractor's name.
QString g_order;

lumo::PrintJob job(const QString &opcja) { return benchutil::ListingJob(opcja, g_order); }

const PrintTemplate *row() { return FindPrintTemplate(QStringLiteral("rapRPDOK1")); }

// ----------------------------------------------------------------- the count

// The bare count: each row's height from its title's lines (the only
// object of the row that grows), the title measured with the font's own
// advances as the layout's fonts set it (1440 dpi, no hinting, no shaping)
// and wrapped by words where it is wider than its column; rows are never
// split; the page's headers and footer and the closing sums constant.
int bareCount(Report &r, const std::function<bool(QString &)> &nextTitle)
{
    const Section &details = r.section(QStringLiteral("Section3"));
    const ReportObject &title = r.object(QStringLiteral("txtDotyczy"));
    static QImage ref = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dpm = int(std::lround(1440 / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    QFont f(title.font.family);
    f.setPixelSize(int(std::lround(title.font.size * 20)));
    f.setBold(title.font.bold);
    f.setItalic(title.font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferNoShaping);
    f = QFont(f, &ref);
    const QRawFont raw = QRawFont::fromFont(f);
    const double lineHeight = QFontMetricsF(f, &ref).height();
    const double space = raw.advancesForGlyphIndexes(raw.glyphIndexesForString(QStringLiteral(" "))).value(0).x();
    const auto width = [&](QStringView s) {
        double w = 0;
        for (const QPointF &a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(s.toString())))
            w += a.x();
        return w;
    };
    double headers = 0, footer = 0, closing = 0;
    for (const auto &s : r.sections) {
        if (s->suppressed)
            continue;
        if (s->kind == SectionKind::PageHeader)
            headers += s->height;
        else if (s->kind == SectionKind::PageFooter)
            footer += s->height;
        else if (s->kind == SectionKind::ReportFooter)
            closing += s->height;
    }
    const QMarginsF m = r.effectiveMargins();
    const double body = r.pageSizeTwips().height() - m.top() - m.bottom() - footer - headers;
    int pages = 1;
    double y = 0;
    QString text;
    while (nextTitle(text)) {
        int lines = 1;
        if (width(text) > title.width) {
            double x = 0;
            for (QStringView word : QStringView(text).split(QLatin1Char(' '))) {
                const double w = width(word);
                if (x > 0 && x + space + w > title.width) {
                    ++lines;
                    x = w;
                } else {
                    x += (x > 0 ? space : 0) + w;
                }
            }
        }
        double h = details.height;
        if (lines * lineHeight > title.height)
            h = std::max(h, title.top + lines * lineHeight + (details.height - title.bottom()));
        if (y + h > body && y > 0) {
            ++pages;
            y = 0;
        }
        y += h;
    }
    // The closing sums take the last row with them to a page of their own.
    if (y + closing > body)
        ++pages;
    return pages;
}

// The bare count of the report's own set.
int bareCount(Report &r)
{
    std::unique_ptr<RowReader> rows = r.rowSet()->read(r, {QStringLiteral("Dotyczy")}, 0);
    int i = 0;
    return bareCount(r, [&](QString &text) {
        if (!rows->has(i))
            return false;
        text = rows->at(i, 0).toString();
        rows->keepFrom(i++);
        return true;
    });
}

// ---------------------------------------------------------------- the window

struct Figures {
    double announcedMs = 0, firstMs = 0, countedMs = 0, freezeMs = 0, peakMb = 0, pages = 0;
    double countTurnMs = 0; // the longest turn once the set was whole (the count's own)
    double wholeMs = 0;     // click -> the set whole (the count goes on after it)
    bool announcedBeforeCount = false;
    QString refused;
};

// The window's first announcement to a screen reader: DialogStart with
// page 1 in its description where the platform has accessibility, else
// the window shown (the window is given to the screen reader as it maps).
struct Announcement : QObject {
    QElapsedTimer *clock = nullptr;
    double at = -1;
    QString description;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && at < 0 && !QAccessible::isActive()) {
            at = ms(*clock);
            description = static_cast<QWidget *>(o)->accessibleDescription();
        }
        return false;
    }
};
Announcement *g_announcement = nullptr;

Figures window(const QString &kind, const QString &path)
{
    auto db = lumo::Database::open(path, lumo::OpenOptions{});
    Figures f;
    QElapsedTimer t;
    Announcement heard;
    heard.clock = &t;
    g_announcement = &heard;
    QAccessible::installUpdateHandler([](QAccessibleEvent *e) {
        if (e->type() == QAccessible::DialogStart && g_announcement->at < 0) {
            g_announcement->at = ms(*g_announcement->clock);
            if (e->accessibleInterface())
                g_announcement->description = e->accessibleInterface()->text(QAccessible::Description);
        }
    });
    QAccessible::setActive(true);
    t.start();
    if (kind == QLatin1String("bare")) {
        // One page drawn by hand from the query's first rows.
        const lumo::RapZrodlo z = lumo::RapRecordSource(*db, job(QStringLiteral("Podglad")), row()->source);
        QDialog view;
        view.installEventFilter(&heard);
        auto *area = new QScrollArea(&view);
        auto *label = new QLabel;
        {
            lumo::Statement st(*db, z.sql);
            st.bindAll(z.params);
            const double dpi = view.logicalDpiX();
            QImage img(QSize(int(8.27 * dpi), int(11.69 * dpi)), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.scale(dpi / 1440, dpi / 1440);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(200);
            p.setFont(font);
            p.drawText(QPointF(567, 567 + 2000), QStringLiteral("Dokumenty kasowe"));
            double y = 567 + 2600;
            for (int i = 0; i < 45 && st.step(); ++i, y += 290)
                for (int c = 0; c < 6; ++c)
                    p.drawText(QPointF(567 + c * 1700, y), st.value(c).toString());
            p.end();
            label->setPixmap(QPixmap::fromImage(img));
        }
        area->setWidget(label);
        (new QVBoxLayout(&view))->addWidget(area);
        view.setAccessibleName(QStringLiteral("Podgląd wydruku"));
        view.setAccessibleDescription(QStringLiteral("Dokumenty kasowe, strona 1"));
        view.resize(760, 520);
        PaintWatch pw(label);
        view.show();
        waitPaint(pw);
        f.firstMs = ms(t);
        f.announcedMs = heard.at;
        // The bare preview's count: every row of the query read and its
        // pages counted by hand (the report's layout only for its sizes;
        // a preview's printout reads no row before its window).
        {
            PreparedPrintout p = PreparePrintout(db.get(), job(QStringLiteral("Podglad")), row());
            lumo::Statement st(*db, z.sql);
            st.bindAll(z.params);
            int title = -1;
            for (int c = 0; c < st.columnCount(); ++c)
                if (st.columnName(c).compare(QLatin1String("Dotyczy"), Qt::CaseInsensitive) == 0)
                    title = c;
            f.pages = bareCount(*p.report, [&](QString &text) {
                if (!st.step())
                    return false;
                text = st.value(title).toString();
                return true;
            });
        }
        f.countedMs = ms(t);
        f.peakMb = statusKb("VmHWM:") / 1024.0;
        return f;
    }
    // As the print dialog's "Podgląd" does: the printout prepared inside
    // the click, the window made, page 1 laid out, then shown.
    std::shared_ptr<Report> report;
    {
        lumo::DatabaseAction click(lumo::BusyVerb::Read);
        PreparedPrintout p = PreparePrintout(db.get(), job(QStringLiteral("Podglad")), row());
        if (!p) {
            f.refused = p.refusal->text;
            return f;
        }
        report = p.report;
    }
    rapView view(report);
    view.installEventFilter(&heard);
    view.zoom(100);
    QCoreApplication::processEvents();
    // Page 1 painted: a paint of the page's label once it holds the page
    // (before, it says the printout is being prepared).
    struct PagePainted : QObject {
        QLabel *label = nullptr;
        bool painted = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && !label->pixmap().isNull())
                painted = true;
            return false;
        }
    } pw;
    pw.label = view.findChild<QLabel *>(QStringLiteral("lblStrona"));
    pw.label->installEventFilter(&pw);
    view.show();
    f.announcedMs = heard.at;
    f.announcedBeforeCount = heard.at >= 0
                             && (heard.description.contains(QLatin1String("strona 1, liczenie stron"))
                                 || heard.description.contains(QLatin1String("przygotowywanie")));
    // The set taken, page 1 and the count, to their end (or the window
    // closed by a refusal): the longest turn of the event loop is how long
    // the window does not answer.
    QElapsedTimer turn;
    while (!pw.painted && view.isVisible()) {
        turn.start();
        QCoreApplication::processEvents();
        f.freezeMs = std::max(f.freezeMs, ms(turn));
    }
    f.firstMs = ms(t);
    while (!report->pages().complete() && view.isVisible()) {
        const auto set = report->rowSet();
        const bool counting = !set || set->taken();
        if (counting && f.wholeMs == 0)
            f.wholeMs = ms(t);
        turn.start();
        QCoreApplication::processEvents();
        f.freezeMs = std::max(f.freezeMs, ms(turn));
        if (counting)
            f.countTurnMs = std::max(f.countTurnMs, ms(turn));
    }
    if (!report->pages().complete()) {
        const auto set = report->rowSet();
        f.refused = QStringLiteral("closed");
        try {
            set->check();
        } catch (const lumo::Error &e) {
            f.refused = e.error().description;
        }
    }
    f.countedMs = ms(t);
    f.pages = report->pages().known();
    f.peakMb = statusKb("VmHWM:") / 1024.0;
    return f;
}

// Station B: saves (into the register, as often as the pace says) until
// the stop file appears, then prints its saves, failures and longest wait.
// Into register 1 a document of the printout's own register; into another a
// KP numbered next after that register's last.
int station(const QString &path, const QString &stop, benchutil::StationPace pace)
{
    return benchutil::RunStation(
        path, stop, pace,
        [&](lumo::Database &db, int ordinal) {
            if (pace.registerKey == 1)
                db.execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                                          "VALUES (1, ?, '2024-12-31', 12, 2024, 'KP', 1, 10000)"),
                           {QStringLiteral("B%1-%2").arg(QCoreApplication::applicationPid()).arg(ordinal)});
            else
                benchutil::SaveNextKp(db, pace.registerKey);
        },
        false);
}

using Load = benchutil::BusyLoad;

Figures child(const QString &kind, const QString &path)
{
    QProcess p;
    benchutil::DieWithParent(p);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), kind, path, g_order});
    p.waitForFinished(-1);
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split('\n');
    Figures f;
    const QList<QByteArray> n = v.value(0).split(' ');
    if (n.size() == 9) {
        f.announcedMs = n[0].toDouble();
        f.firstMs = n[1].toDouble();
        f.countedMs = n[2].toDouble();
        f.freezeMs = n[3].toDouble();
        f.peakMb = n[4].toDouble();
        f.pages = n[5].toDouble();
        f.announcedBeforeCount = n[6] == "1";
        f.countTurnMs = n[7].toDouble();
        f.wholeMs = n[8].toDouble();
    }
    f.refused = QString::fromUtf8(v.value(1));
    return f;
}

// A preview window (ours, or the bare preview's count) while station B
// saves as the pace says.
std::pair<Figures, benchutil::StationB::Said> withStation(const QString &path, const QString &dir,
                                                          benchutil::StationPace pace = {},
                                                          const QString &kind = QStringLiteral("ours"))
{
    benchutil::StationB b(path, dir, pace);
    const Figures f = child(kind, path);
    const benchutil::StationB::Said st = b.finish();
    auto db = lumo::Database::open(path);
    db->execute(QStringLiteral("DELETE FROM kadok WHERE substr(Numer, 1, 1) = 'B' OR (Uwagi = 'B' AND indrka <> 1)"));
    return {f, st};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--station") == 0) {
        QCoreApplication app(argc, argv);
        return station(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       benchutil::StationPaceOf(argc, argv));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--one") == 0) {
        g_order = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
        const Figures f = window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("%f %f %f %f %f %f %d %f %f\n%s\n", f.announcedMs, f.firstMs, f.countedMs, f.freezeMs, f.peakMb,
                    f.pages, f.announcedBeforeCount ? 1 : 0, f.countTurnMs, f.wholeMs, qPrintable(f.refused));
        return 0;
    }
    // "--part count|window|own|elsewhere" (repeatable) runs only those
    // parts, "--by number|name" only that order.
    QStringList parts, orders{QString(), QStringLiteral("8")};
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--part") == 0 && i + 1 < argc) {
            parts << QString::fromLocal8Bit(argv[++i]);
        } else if (qstrcmp(argv[i], "--by") == 0 && i + 1 < argc) {
            orders = {qstrcmp(argv[++i], "name") == 0 ? QStringLiteral("8") : QString()};
        } else {
            sizes.push_back(std::max(1000, std::atoi(argv[i])));
        }
    }
    const auto part = [&](const char *name) { return parts.isEmpty() || parts.contains(QLatin1String(name)); };
    if (sizes.empty())
        sizes = {100000, 1000000};
    QTemporaryDir dir;
    std::printf("rapRPDOK1, ms, medians of 3 (worst in brackets)\n");
    for (int docs : sizes)
        for (const QString &order : orders) {
            g_order = order;
            std::printf("%s\n", order.isEmpty() ? "by number (an index serves the order)"
                                                : "by the contractor's name (no index serves the order)");
            const QString path = dir.filePath(QStringLiteral("r%1.mdb").arg(docs));
            if (order.isEmpty() || !QFile::exists(path)) {
                auto db = benchutil::CachedDatabase(path, QStringLiteral("printset-named-%1").arg(docs),
                                                    [&](lumo::Database &d) {
                                                        benchutil::FillRegister(d, docs, false);
                                                        benchutil::FillContractorNames(d);
                                                    });
                if (order.isEmpty() && part("count")) {
                    // The count, from the set taken whole: seven times each way,
                    // one after the other, as the wall clock has it (what the user
                    // waits) and as the thread's processor time (what a machine
                    // loaded by others does not change much).
                    PreparedPrintout p = PreparePrintout(db.get(), job(QStringLiteral("Drukuj")), row());
                    std::vector<double> ours, bare, oursCpu, bareCpu;
                    int pagesOurs = 0, pagesBare = 0;
                    const auto cpuMs = [] {
                        timespec ts{};
                        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
                        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
                    };
                    for (int run = 0; run < 7; ++run) {
                        p.report->relayout();
                        QElapsedTimer t;
                        t.start();
                        double c = cpuMs();
                        pagesOurs = p.report->pages().count();
                        ours.push_back(ms(t));
                        oursCpu.push_back(cpuMs() - c);
                        t.start();
                        c = cpuMs();
                        pagesBare = bareCount(*p.report);
                        bare.push_back(ms(t));
                        bareCpu.push_back(cpuMs() - c);
                    }
                    const double o = benchutil::Median(ours), b = benchutil::Median(bare);
                    const double oc = benchutil::Median(oursCpu), bc = benchutil::Median(bareCpu);
                    std::printf("%d documents\n  %-34s %9.1f   %-28s %9.1f   %.2fx   (pages %d / %d)\n"
                                "  %-34s %9.1f   %-28s %9.1f   %.2fx\n",
                                docs, "page count (set taken)", o, "bare count", b, o / b, pagesOurs, pagesBare,
                                "  the same, processor time", oc, "bare count", bc, oc / bc);
                    std::fflush(stdout);
                }
            }
            if (part("window")) {
                child(QStringLiteral("ours"), path); // the first run warms the caches
                std::vector<Figures> ours, bare;
                for (int run = 0; run < 3; ++run) {
                    ours.push_back(child(QStringLiteral("ours"), path));
                    bare.push_back(child(QStringLiteral("bare"), path));
                }
                const auto med = [](const std::vector<Figures> &v, double Figures::*m) {
                    std::vector<double> x;
                    for (const Figures &f : v)
                        x.push_back(f.*m);
                    return std::pair{benchutil::Median(x), *std::max_element(x.begin(), x.end())};
                };
                const auto show = [&](const char *what, double Figures::*m) {
                    const auto [o, ow] = med(ours, m);
                    const auto [b, bw] = med(bare, m);
                    std::printf("  %-34s %9.1f (%.1f)   %-28s %9.1f (%.1f)   %.2fx\n", what, o, ow, "bare window", b,
                                bw, o / b);
                };
                show("click -> window announced", &Figures::announcedMs);
                show("click -> page 1 painted", &Figures::firstMs);
                show("click -> pages counted (z N)", &Figures::countedMs);
                const auto [counted, countedWorst] = med(ours, &Figures::countedMs);
                const auto [turn, turnWorst] = med(ours, &Figures::freezeMs);
                const auto [countTurn, countTurnWorst] = med(ours, &Figures::countTurnMs);
                int before = 0;
                for (const Figures &f : ours)
                    before += f.announcedBeforeCount ? 1 : 0;
                std::printf("  click -> pages counted %.1f (%.1f), %0.f pages; longest turn %.1f (%.1f), of the count "
                            "(the set whole) %.1f (%.1f); announced before the count in %d of 3 (%s)\n",
                            counted, countedWorst, ours.back().pages, turn, turnWorst, countTurn, countTurnWorst,
                            before,
                            QAccessible::isActive() ? "DialogStart" : "no accessibility here: the window's Show");
                const auto [whole, wholeWorst] = med(ours, &Figures::wholeMs);
                std::printf("  click -> the set whole %.1f (%.1f): the take; the count after it %.1f\n", whole,
                            wholeWorst, counted - whole);
                std::printf("  peak MB %.1f, bare window %.1f\n", med(ours, &Figures::peakMb).first,
                            med(bare, &Figures::peakMb).first);
            }
            for (const bool loaded : {false, true}) {
                if (!part("own"))
                    break;
                Load load(loaded);
                const auto [f, b] = withStation(path, dir.path());
                std::printf("  %s: B saving every 20 ms into register 1 behind the preview: %d saves, %d failed, "
                            "longest wait %.0f ms; the preview %s (page 1 %.0f ms, announced %.0f ms, until %.0f ms, "
                            "longest turn %.0f ms)\n",
                            loaded ? "load 2x cores" : "idle", b.saves, b.failed, b.longestMs,
                            f.refused.isEmpty() ? "whole" : qPrintable(QStringLiteral("refused: ") + f.refused),
                            f.firstMs, f.announcedMs, f.countedMs, f.freezeMs);
                std::fflush(stdout);
            }
            // A colleague at another register saving every 20 ms: the
            // window beside the bare preview's count under the same saves.
            for (const bool loaded : {false, true}) {
                if (!part("elsewhere"))
                    break;
                Load load(loaded);
                const benchutil::StationPace elsewhere{2, 20};
                const auto [f, b] = withStation(path, dir.path(), elsewhere);
                const auto [bf, bb] = withStation(path, dir.path(), elsewhere, QStringLiteral("bare"));
                std::printf("  %s: B saving every 20 ms into register 2: the preview %s, click -> \"z N\" %.0f ms, "
                            "bare preview's count %.0f ms, %.2fx; longest turn %.0f ms (of the count %.0f ms); B %d "
                            "saves, %d failed, "
                            "longest wait %.0f ms (behind the bare count %.0f ms)\n",
                            loaded ? "load 2x cores" : "idle",
                            f.refused.isEmpty() ? "whole" : qPrintable(QStringLiteral("refused: ") + f.refused),
                            f.countedMs, bf.countedMs, f.countedMs / bf.countedMs, f.freezeMs, f.countTurnMs, b.saves,
                            b.failed, b.longestMs, bb.longestMs);
                std::fflush(stdout);
            }
        }
    return 0;
}
