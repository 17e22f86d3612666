// The cash documents list ("Dokumenty", the window karKADOK itself) over a
// register of many documents, opened offscreen: the time from constructing
// the window to its grid's first paint, with every event processed as the
// running program would, beside a bare QTableView over a minimal model that
// steps the same month's first rows with plain sqlite3_step. Each in a fresh
// process, medians of five.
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
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using benchutil::PaintWatch;
using benchutil::waitPaint;

namespace {

// The first 256 rows of the month, stepped with plain sqlite3 calls.
class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(sqlite3 *db)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT Inddok, Numer, data, Numrap, Nazkon, Dotyczy, SaldoPocz, Ma, Wn, SaldoKonc FROM "
                           "kadok WHERE indrka = 1 AND rok = 2024 AND miesiac = 12 ORDER BY rok DESC, miesiac DESC, "
                           "CAST(Numer AS INTEGER) DESC, Numer DESC",
                           -1, &st, nullptr);
        for (int r = 0; r < 256 && sqlite3_step(st) == SQLITE_ROW; ++r) {
            QVector<QVariant> row;
            for (int c = 0; c < 10; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            m_rows << row;
        }
        sqlite3_finalize(st);
    }
    int rowCount(const QModelIndex & = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 10; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? m_rows[i.row()][i.column()] : QVariant();
    }

private:
    QVector<QVector<QVariant>> m_rows;
};

double measure(const QString &kind, const QString &path)
{
    auto db = lumo::Database::open(path, lumo::OpenOptions{});
    static lumo::FixedWorkingContext grudzien(1, 12, 2024);
    lumo::setWorkingContext(&grudzien);
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("bare")) {
        QTableView view;
        BareModel model(db->handle());
        view.setModel(&model);
        view.resize(1024, 700);
        PaintWatch pw(view.viewport());
        view.show();
        waitPaint(pw);
        return t.nsecsElapsed() / 1e6;
    }
    lumo::karKADOK w(nullptr, db.get());
    w.resize(1024, 700);
    PaintWatch pw(w.grid()->viewport());
    w.show();
    waitPaint(pw);
    const double ms = t.nsecsElapsed() / 1e6;
    // What was painted: the first row shown (the month's highest number).
    const QModelIndex first = w.grid()->indexAt(QPoint(2, 2));
    std::fprintf(stderr, "first row painted: %s\n",
                 qPrintable(first.siblingAtColumn(2).data().toString() + QLatin1Char(' ')
                            + first.siblingAtColumn(3).data().toString()));
    return ms;
}

double child(const QString &self, const QString &kind, const QString &path)
{
    QProcess p;
    p.start(self, {QStringLiteral("--one"), kind, path});
    p.waitForFinished(-1);
    for (const QByteArray &line : p.readAllStandardError().split('\n'))
        if (line.startsWith("first row"))
            std::fprintf(stderr, "%s\n", line.constData());
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--one") {
        lumo::OpenSettingsStore(QString::fromLocal8Bit(argv[3]) + QStringLiteral(".settings.db"));
        std::printf("%f\n", measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
        return 0;
    }
    const int docs = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const bool spread = argc > 2 && QByteArray(argv[2]) == "spread";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kasa.mdb"));
    {
        auto db = benchutil::NewSchemaDatabase(path);
        benchutil::FillRegister(*db, docs, spread);
    }
    std::vector<double> ours, bare;
    child(app.applicationFilePath(), QStringLiteral("list"), path); // writes the window's first settings
    for (int i = 0; i < 5; ++i) {
        ours.push_back(child(app.applicationFilePath(), QStringLiteral("list"), path));
        bare.push_back(child(app.applicationFilePath(), QStringLiteral("bare"), path));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    std::printf("karKADOK over %d documents (%s), constructed to painted (median of 5): %.1f ms; bare view %.1f ms; "
                "ratio %.2fx\n",
                docs, spread ? "spread" : "one month", ours[2], bare[2], ours[2] / bare[2]);
    return 0;
}
