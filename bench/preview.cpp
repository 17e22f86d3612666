// The preview of the cash documents listing ("rapKADOK1" over the query the
// list window karKADOK hands to the print dialog) over a register of
// 10,000, 100,000 and 1,000,000 documents of one month: the time from the
// click to the first page painted in the window shown, with the event loop
// running (run it under X, e.g. xvfb-run, with QT_QPA_PLATFORM=xcb, for a
// real window; offscreen otherwise), the longest turn of the event loop
// while the window takes the rest of the set and counts the pages, and the
// process's peak memory. Beside it a bare
// preview over the same window: the same query stepped for one page's rows,
// drawn with QPainter on a page image in a label. Each in a fresh process,
// medians of three (the longest turn: the median of the three runs and, in
// brackets, the worst).
//
//   bench_preview [documents...]      (default 10000 100000 1000000)
//
// The registers are made once and kept in $LUMO_BENCH_DATA (a temporary
// folder when it is not set): 1,000,000 documents take a while to write.
#include "benchutil.h"
#include "paintwatch.h"
#include "cashdocs/karKADOK.h"
#include "controls/workingcontext.h"
#include "core/settingsstore.h"
#include "engine/reports/raprecordsource.h"
#include "lists/listreport.h"
#include "reportengine/printout.h"
#include "reportui/rapView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using benchutil::PaintWatch;
using benchutil::waitPaint;

namespace {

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

lumo::PrintJob listingJob(QWidget *list)
{
    lumo::PrintJob job;
    job.opcja = QStringLiteral("Podglad");
    job.szablon = QStringLiteral("rapKADOK1");
    job.lista = lumo::ListRapLista(list);
    job.styl = lumo::RepStyle();
    job.styl->RapStandard = QStringLiteral("1");
    job.ident = QString();
    job.rejestr = 1;
    job.rejestrNazwa = QStringLiteral("Kasa");
    job.waluta = QStringLiteral("PLN");
    return job;
}

// One page of the listing drawn by hand: the first rows of the same query,
// the number, date, title and amounts, 52 rows under a header.
QImage barePage(lumo::Database &db, const lumo::RapZrodlo &z, double dpi)
{
    sqlite3 *h = db.handle();
    sqlite3_stmt *st = nullptr;
    benchutil::check(h, sqlite3_prepare_v2(h, z.sql.toUtf8().constData(), -1, &st, nullptr));
    for (int i = 0; i < z.params.size(); ++i)
        lumo::BindValue(st, i + 1, z.params[i]);
    const int cols = sqlite3_column_count(st);
    QList<int> want;
    for (const char *name : {"Numer", "data", "Dotyczy", "Ma", "Wn"})
        for (int c = 0; c < cols; ++c)
            if (qstricmp(sqlite3_column_name(st, c), name) == 0) {
                want << c;
                break;
            }
    QImage img(QSize(int(8.27 * dpi), int(11.69 * dpi)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpi / 1440, dpi / 1440);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(180);
    p.setFont(f);
    p.drawText(QPointF(567, 567 + 200), QStringLiteral("Dokumenty kasowe"));
    double y = 567 + 700;
    for (int row = 0; row < 52 && sqlite3_step(st) == SQLITE_ROW; ++row) {
        double x = 567;
        for (int c : want) {
            p.drawText(QPointF(x, y), QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            x += 2000;
        }
        y += 260;
    }
    p.drawText(QPointF(567, 16838 - 567), QStringLiteral("Strona 1 z ?"));
    p.end();
    sqlite3_finalize(st);
    return img;
}

struct Figures {
    double firstMs = 0, peakMb = 0, pages = 0, freezeMs = 0;
};

Figures measure(const QString &kind, const QString &path)
{
    auto db = lumo::Database::open(path, lumo::OpenOptions{});
    static lumo::FixedWorkingContext grudzien(1, 12, 2024);
    lumo::setWorkingContext(&grudzien);
    // The list window is open, as it is when its print dialog is.
    lumo::karKADOK w(nullptr, db.get());
    w.resize(1024, 700);
    const lumo::PrintJob job = listingJob(&w);
    Figures f;
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("bare")) {
        const lumo::RapZrodlo z = lumo::RapRecordSource(*db, job, lumo::report::FindPrintTemplate(job.szablon)->source);
        QDialog view;
        auto *area = new QScrollArea(&view);
        auto *label = new QLabel;
        label->setPixmap(QPixmap::fromImage(barePage(*db, z, view.logicalDpiX())));
        area->setWidget(label);
        (new QVBoxLayout(&view))->addWidget(area);
        view.resize(1000, 700);
        PaintWatch pw(label);
        view.show();
        waitPaint(pw);
        f.firstMs = t.nsecsElapsed() / 1e6;
        f.peakMb = statusKb("VmHWM:") / 1024.0;
        return f;
    }
    const lumo::report::PreparedPrintout p =
        lumo::report::PreparePrintout(db.get(), job, lumo::report::FindPrintTemplate(job.szablon));
    if (!p) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(p.refusal->text));
        std::exit(1);
    }
    rapView view(p.report);
    view.zoom(100);
    PaintWatch pw(view.findChild<QLabel *>(QStringLiteral("lblStrona")));
    view.show();
    waitPaint(pw);
    f.firstMs = t.nsecsElapsed() / 1e6;
    f.peakMb = statusKb("VmHWM:") / 1024.0;
    // Then the rest of the set and the count the window goes on with, to
    // their end: the longest turn of the event loop is how long the window
    // does not answer.
    QElapsedTimer turn;
    while (!p.report->pages().complete()) {
        turn.start();
        QCoreApplication::processEvents();
        f.freezeMs = std::max(f.freezeMs, turn.nsecsElapsed() / 1e6);
    }
    f.pages = p.report->pages().known();
    f.peakMb = std::max(f.peakMb, statusKb("VmHWM:") / 1024.0);
    std::fprintf(stderr, "counted %d pages in %.0f ms, the longest turn of the event loop %.0f ms\n", int(f.pages),
                 t.nsecsElapsed() / 1e6, f.freezeMs);
    return f;
}

Figures child(const QString &self, const QString &kind, const QString &path)
{
    QProcess p;
    p.start(self, {QStringLiteral("--one"), kind, path});
    p.waitForFinished(-1);
    const QByteArray err = p.readAllStandardError();
    for (const QByteArray &line : err.split('\n'))
        if (line.startsWith("counted") || line.startsWith("refused"))
            std::fprintf(stderr, "  %s\n", line.constData());
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    if (v.size() == 4) {
        f.firstMs = v[0].toDouble();
        f.peakMb = v[1].toDouble();
        f.pages = v[2].toDouble();
        f.freezeMs = v[3].toDouble();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--one") {
        lumo::OpenSettingsStore(QString::fromLocal8Bit(argv[3]) + QStringLiteral(".settings.db"));
        const Figures f = measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::printf("%f %f %f %f\n", f.firstMs, f.peakMb, f.pages, f.freezeMs);
        return 0;
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1000, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    QTemporaryDir tmp;
    const QString dataDir =
        qEnvironmentVariableIsEmpty("LUMO_BENCH_DATA") ? tmp.path() : qEnvironmentVariable("LUMO_BENCH_DATA");
    QDir().mkpath(dataDir);
    std::printf("%9s %6s %14s %14s %7s %13s %13s %16s\n", "documents", "pages", "ours first ms", "bare first ms",
                "ratio", "ours peak MB", "bare peak MB", "longest turn ms");
    for (int docs : sizes) {
        const QString path = dataDir + QStringLiteral("/kasa-%1.mdb").arg(docs);
        if (!QFile::exists(path)) {
            QElapsedTimer t;
            t.start();
            auto db = benchutil::NewSchemaDatabase(path + QStringLiteral(".part"));
            benchutil::FillRegister(*db, docs, false);
            db.reset();
            QFile::rename(path + QStringLiteral(".part"), path);
            std::fprintf(stderr, "  made %d documents in %.1f s\n", docs, t.nsecsElapsed() / 1e9);
        }
        child(app.applicationFilePath(), QStringLiteral("ours"), path); // the window's first settings
        std::vector<double> first[2], peak[2], turn;
        double pages = 0;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 2; ++k) {
                const Figures f =
                    child(app.applicationFilePath(), k ? QStringLiteral("bare") : QStringLiteral("ours"), path);
                first[k].push_back(f.firstMs);
                peak[k].push_back(f.peakMb);
                if (k == 0) {
                    pages = f.pages;
                    turn.push_back(f.freezeMs);
                }
            }
        std::printf("%9d %6.0f %14.1f %14.1f %6.2fx %13.1f %13.1f %7.0f (%.0f)\n", docs, pages,
                    benchutil::Median(first[0]), benchutil::Median(first[1]),
                    benchutil::Median(first[0]) / benchutil::Median(first[1]), benchutil::Median(peak[0]),
                    benchutil::Median(peak[1]), benchutil::Median(turn), *std::max_element(turn.begin(), turn.end()));
        std::fflush(stdout);
    }
    return 0;
}
