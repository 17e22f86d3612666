// The cash documents list ("Dokumenty", the window karKADOK itself) over a
// register of many documents, opened offscreen: the time from constructing
// the window to its grid's first paint, with every event processed as the
// running program would; then Ctrl+End to the last row painted, with the
// process's peak resident memory. Beside it a bare QTableView over a minimal
// model of plain sqlite3 calls: the month's first rows stepped at once; on
// Ctrl+End the month's rows counted and the rows the view shows read a page
// at a time, the last pages by the order turned round. Each in a fresh
// process, medians of five. With LUMO_BENCH_DATA set, the filled database is
// kept in that folder for the next run.
//
//   bench_kadok_paint [documents] [month|spread]
#include "benchutil.h"
#include "paintwatch.h"
#include "cashdocs/karKADOK.h"
#include "controls/workingcontext.h"
#include "core/settingsstore.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using benchutil::PaintWatch;
using benchutil::waitPaint;

namespace {

const char *kBareSelect = "SELECT Inddok, Numer, data, Numrap, Nazkon, Dotyczy, SaldoPocz, Ma, Wn, SaldoKonc FROM "
                          "kadok WHERE indrka = 1 AND rok = 2024 AND miesiac = 12 ";
const char *kBareOrder = "ORDER BY rok DESC, miesiac DESC, CAST(Numer AS INTEGER) DESC, Numer DESC";
const char *kBareBack = "ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer";

// The month's first 256 rows stepped at once; after countAll every row of
// the month, read 256 at a time where the view looks (from the end with the
// order turned round when that is nearer).
class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(sqlite3 *db) : m_db(db)
    {
        m_pages.insert(0, read(QByteArray(kBareSelect) + kBareOrder + " LIMIT 256", false));
        m_rows = int(m_pages[0].size());
    }
    void countAll()
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM kadok WHERE indrka = 1 AND rok = 2024 AND miesiac = 12", -1, &st,
                           nullptr);
        sqlite3_step(st);
        const int all = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (all > m_rows) {
            beginInsertRows({}, m_rows, all - 1);
            m_rows = all;
            endInsertRows();
        }
    }
    int rowCount(const QModelIndex & = {}) const override { return m_rows; }
    int columnCount(const QModelIndex & = {}) const override { return 10; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const int page = i.row() / 256;
        auto it = m_pages.find(page);
        if (it == m_pages.end()) {
            const int first = page * 256, end = std::min(first + 256, m_rows);
            const bool back = m_rows - end < first;
            QVector<QVector<QVariant>> rows =
                back ? read(QByteArray(kBareSelect) + kBareBack + " LIMIT " + QByteArray::number(end - first)
                                + " OFFSET " + QByteArray::number(m_rows - end),
                            true)
                     : read(QByteArray(kBareSelect) + kBareOrder + " LIMIT 256 OFFSET " + QByteArray::number(first),
                            false);
            it = m_pages.insert(page, rows);
        }
        return it.value().value(i.row() % 256).value(i.column());
    }

private:
    QVector<QVector<QVariant>> read(const QByteArray &sql, bool reversed) const
    {
        QVector<QVector<QVariant>> rows;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVector<QVariant> row;
            for (int c = 0; c < 10; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            rows << row;
        }
        sqlite3_finalize(st);
        if (reversed)
            std::reverse(rows.begin(), rows.end());
        return rows;
    }
    sqlite3 *m_db;
    int m_rows = 0;
    mutable QHash<int, QVector<QVector<QVariant>>> m_pages;
};

// The bare view's Ctrl+End: the rows counted, then the view's own move.
class BareView : public QTableView {
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier))
            static_cast<BareModel *>(model())->countAll();
        QTableView::keyPressEvent(e);
    }
};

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

struct Figures {
    double firstMs = 0, endMs = 0, rssFirstMb = 0, peakMb = 0;
};

// Ctrl+End on the view, as the keyboard sends it; the time to the next paint.
double ctrlEnd(QAbstractItemView *view, PaintWatch &pw)
{
    QElapsedTimer t;
    t.start();
    pw.painted = false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &release);
    waitPaint(pw);
    return t.nsecsElapsed() / 1e6;
}

// The number in the last row painted (column `numberColumn`).
QString lastPainted(QAbstractItemView *view, int numberColumn)
{
    const QModelIndex last = view->indexAt(QPoint(2, view->viewport()->height() - 3));
    return last.siblingAtColumn(numberColumn).data().toString() + QStringLiteral(" (row ")
           + QString::number(last.row() + 1) + QStringLiteral(" of ") + QString::number(view->model()->rowCount())
           + QLatin1Char(')');
}

Figures measure(const QString &kind, const QString &path)
{
    auto db = lumo::Database::open(path, lumo::OpenOptions{});
    static lumo::FixedWorkingContext grudzien(1, 12, 2024);
    lumo::setWorkingContext(&grudzien);
    Figures f;
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("bare")) {
        BareView view;
        BareModel model(db->handle());
        view.setModel(&model);
        view.resize(1024, 700);
        PaintWatch pw(view.viewport());
        view.show();
        waitPaint(pw);
        f.firstMs = t.nsecsElapsed() / 1e6;
        f.rssFirstMb = statusKb("VmRSS:") / 1024.0;
        view.setCurrentIndex(model.index(0, 0));
        f.endMs = ctrlEnd(&view, pw);
        f.peakMb = statusKb("VmHWM:") / 1024.0;
        std::fprintf(stderr, "bare: last row painted: %s\n", qPrintable(lastPainted(&view, 1)));
        return f;
    }
    lumo::karKADOK w(nullptr, db.get());
    w.resize(1024, 700);
    PaintWatch pw(w.grid()->viewport());
    w.show();
    waitPaint(pw);
    f.firstMs = t.nsecsElapsed() / 1e6;
    f.rssFirstMb = statusKb("VmRSS:") / 1024.0;
    // What was painted: the first row shown (the month's highest number).
    const QModelIndex first = w.grid()->indexAt(QPoint(2, 2));
    std::fprintf(stderr, "first row painted: %s\n",
                 qPrintable(first.siblingAtColumn(2).data().toString() + QLatin1Char(' ')
                            + first.siblingAtColumn(3).data().toString()));
    f.endMs = ctrlEnd(w.grid(), pw);
    f.peakMb = statusKb("VmHWM:") / 1024.0;
    std::fprintf(stderr, "list: last row painted: %s\n", qPrintable(lastPainted(w.grid(), 3)));
    return f;
}

Figures child(const QString &self, const QString &kind, const QString &path)
{
    QProcess p;
    p.start(self, {QStringLiteral("--one"), kind, path});
    p.waitForFinished(-1);
    for (const QByteArray &line : p.readAllStandardError().split('\n'))
        if (line.contains("row painted"))
            std::fprintf(stderr, "%s\n", line.constData());
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    if (v.size() == 4) {
        f.firstMs = v[0].toDouble();
        f.endMs = v[1].toDouble();
        f.rssFirstMb = v[2].toDouble();
        f.peakMb = v[3].toDouble();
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
        std::printf("%f %f %f %f\n", f.firstMs, f.endMs, f.rssFirstMb, f.peakMb);
        return 0;
    }
    const int docs = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const bool spread = argc > 2 && QByteArray(argv[2]) == "spread";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kasa.mdb"));
    benchutil::CachedDatabase(
        path,
        QStringLiteral("register-%1-%2").arg(docs).arg(spread ? QStringLiteral("spread") : QStringLiteral("month")),
        [&](lumo::Database &db) { benchutil::FillRegister(db, docs, spread); });
    child(app.applicationFilePath(), QStringLiteral("list"), path); // writes the window's first settings
    std::vector<double> first[2], end[2], rss[2], peak[2];
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 2; ++k) {
            const Figures f =
                child(app.applicationFilePath(), k ? QStringLiteral("bare") : QStringLiteral("list"), path);
            first[k].push_back(f.firstMs);
            end[k].push_back(f.endMs);
            rss[k].push_back(f.rssFirstMb);
            peak[k].push_back(f.peakMb);
        }
    std::printf("karKADOK over %d documents (%s), medians of 5:\n", docs, spread ? "spread" : "one month");
    std::printf("%-36s %12s %12s %8s\n", "", "list", "bare view", "ratio");
    const auto line = [](const char *what, const char *unit, double a, double b) {
        std::printf("%-36s %9.1f %s %9.1f %s %7.2fx\n", what, a, unit, b, unit, a / b);
    };
    line("constructed to painted", "ms", benchutil::Median(first[0]), benchutil::Median(first[1]));
    line("Ctrl+End to the last row painted", "ms", benchutil::Median(end[0]), benchutil::Median(end[1]));
    line("VmRSS at the first paint", "MB", benchutil::Median(rss[0]), benchutil::Median(rss[1]));
    line("peak VmHWM after Ctrl+End", "MB", benchutil::Median(peak[0]), benchutil::Median(peak[1]));
    return 0;
}
