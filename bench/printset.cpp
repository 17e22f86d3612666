// A printout's set of rows on a register of 100,000 and 1,000,000
// documents ("Raport - dokumenty kasowe", rapRPDOK1, sorted by number):
//
// - station B (a child process of this benchmark) saves a document every
//   20 ms while this station prepares the printout and writes it to CSV,
//   idle and with busy loops on twice the cores: B's longest wait and the
//   take's longest read of the shared file beside the printout's duration;
// - taking the set (the printout's one read of the file) beside a bare
//   read of the same query's rows (step and read every column taken);
// - the last page drawn beside page 1 (pages counted, each from a fresh
//   reader);
// - the CSV export beside a bare writer of the same query's rows;
// - the preview's page 1 from the click (prepared, laid out and drawn).
//
//   bench_printset [documents...] [colleagues|byname|patch|elsewhere [idle]] (default 100000 1000000)
//
// "byname" times only the set sorted by the contractor's name (taken, and
// its CSV as the print dialog writes it) beside the bare sorted read and
// the bare sorted writer, with each one's peak memory (the process's
// high-water mark set back before each), and the same by number beside the
// bare read and writer; five runs interleaved.
//
// "colleagues" times only the printout (prepared + CSV) while a colleague
// saves once a second into another register (register 2), and while one
// saves every 5 s and every second into the printout's own register (a KP
// numbered next, as the program numbers it), and every 5 s correcting the
// month's first 1,000 documents (rows the printout took): whole or refused,
// how often the set was begun again and how many rows taken it brought up
// to date instead, and the colleague's longest wait, idle and with busy
// loops on twice the cores.
//
// "elsewhere" times only the take and the CSV while station B saves every
// 20 ms into register 2 (not the printout's), beside the same on a quiet file
// and the bare read and writer, with B's longest wait beside his save alone
// ("elsewhere idle": without the busy loops).
//
// "patch" times only a colleague's save (station B, every 20 ms into
// register 2) behind a preview brought up to date for a document it took
// that another station deleted (the set's row 0), beside B's save with
// nothing else running plus one short read.
//
// Medians of three. The registers are kept in $LUMO_BENCH_DATA when it is set.
#include "benchutil.h"
#include "listingjob.h"
#include "core/currency.h"
#include "engine/reports/expopcje.h"
#include "engine/reports/repparam.h"
#include "engine/reports/katalog.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/rowset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <malloc.h>
#include <fstream>

namespace {

lumo::PrintJob job(const QString &opcja) { return benchutil::ListingJob(opcja); }

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The process's peak memory in MB since the last resetPeak().
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
void resetPeak()
{
    malloc_trim(0); // what the last step freed goes back first
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Station B: saves (into the register, as often as the pace says) until
// the stop file appears, then prints its longest wait.
int station(const QString &path, const QString &stop, benchutil::StationPace pace)
{
    return benchutil::RunStation(
        path, stop, pace,
        [&](lumo::Database &db, int ordinal) {
            // Register -1: a correction of the month's first 1,000 documents
            // of register 1 (rows a printout takes first). Else a new KP
            // numbered as the save numbers it: the next after the
            // register's last, found along the number's index (marked by its
            // remark for the cleanup).
            if (pace.registerKey < 0)
                db.execute(QStringLiteral("UPDATE kadok SET Uwagi = 'C' || ? WHERE rowid IN (SELECT rowid FROM kadok "
                                          "WHERE indrka = 1 AND rok = 2024 AND miesiac = 12 ORDER BY CAST(Numer AS "
                                          "INTEGER) LIMIT 1000)"),
                           {ordinal});
            else
                benchutil::SaveNextKp(db, pace.registerKey);
        },
        false);
}

struct Wait {
    double printoutMs = 0, longestMs = 0, holdMs = 0;
    int saves = 0, failed = 0, reads = 0;
    int retaken = 0, patched = 0; // the set begun again; its rows taken brought up to date
    QString failure;              // the printout's own failure (the set could not be one state)
};

using Load = benchutil::BusyLoad;

// The work (by default the printout prepared, then CSV) while station B saves.
Wait whileSaving(lumo::Database &db, const QString &path, const QString &dir, const std::function<void()> &work = {},
                 benchutil::StationPace pace = {})
{
    benchutil::StationB b(path, dir, pace);
    Wait w;
    QElapsedTimer t;
    t.start();
    // The longest read of the shared file: from one read's end to the
    // next's (the read, and the two looks at the file's version around it).
    QElapsedTimer read;
    const lumo::report::RowSetWatch before = lumo::report::setRowSetWatch([&](int) {
        if (read.isValid())
            w.holdMs = std::max(w.holdMs, ms(read));
        ++w.reads;
        read.start();
    });
    try {
        if (work) {
            work();
            throw 0;
        }
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(
            &db, job(QStringLiteral("Export")), lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1")));
        lumo::ExpOpcje o;
        o.CharFieldDelimiter = QStringLiteral(",");
        o.CharStringDelimiter = QStringLiteral("\"");
        lumo::report::ExportReport(*p.report, o, lumo::ExpFormat::CSV, dir + QStringLiteral("/b.csv"));
        if (const auto set = p.report->rowSet()) {
            w.retaken = set->retaken();
            w.patched = set->patchedRows();
        }
    } catch (const lumo::Error &e) {
        w.failure = e.error().description;
    } catch (int) {
    }
    lumo::report::setRowSetWatch(before);
    w.printoutMs = ms(t);
    const benchutil::StationB::Said said = b.finish();
    w.saves = said.saves;
    w.failed = said.failed;
    w.longestMs = said.longestMs;
    db.execute(QStringLiteral("DELETE FROM kadok WHERE Uwagi = 'B'"));
    return w;
}

// A bare read of the query's rows: every row stepped, the taken columns read.
double bareRead(lumo::Database &db, const QString &sql, const QVariantList &params, int columns)
{
    QElapsedTimer t;
    t.start();
    lumo::Statement st(db, sql);
    st.bindAll(params);
    sqlite3_stmt *h = st.handle();
    qint64 sink = 0;
    while (st.step())
        for (int i = 0; i < columns; ++i)
            sink += sqlite3_column_bytes(h, i) + sqlite3_column_type(h, i);
    if (sink == 42)
        std::printf(" ");
    return ms(t);
}

// A bare CSV writer of the query's rows: the printed columns as text.
double bareCsv(lumo::Database &db, const QString &sql, const QVariantList &params, const QString &path)
{
    QElapsedTimer t;
    t.start();
    std::ofstream out(path.toStdString(), std::ios::binary);
    lumo::Statement st(db, sql);
    st.bindAll(params);
    sqlite3_stmt *h = st.handle();
    const int n = sqlite3_column_count(h);
    std::string line;
    while (st.step()) {
        line.clear();
        for (int i = 0; i < n; ++i) {
            if (i)
                line += ',';
            const int type = sqlite3_column_type(h, i);
            if (type == SQLITE_INTEGER && (i == 9 || i == 10)) {
                line += lumo::Currency::fromRaw(sqlite3_column_int64(h, i)).format(2).toStdString();
            } else if (type != SQLITE_NULL) {
                line += '"';
                line += reinterpret_cast<const char *>(sqlite3_column_text(h, i));
                line += '"';
            }
        }
        line += "\r\n";
        out << line;
    }
    return ms(t);
}

// The printout (prepared + CSV) while a colleague saves: once a second into
// register 2, every 5 s into the printout's own register 1; idle and
// loaded, three runs each, beside the same printout with nobody saving.
void colleagueRuns(lumo::Database &db, const QString &path, const QString &dir, int docs)
{
    std::printf("%d documents: the printout (prepared + CSV) while a colleague saves\n", docs);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (2, 'Kasa 2', 'S', "
                              "'PLN')"));
    for (const bool loaded : {false, true}) {
        Load load(loaded);
        const char *at = loaded ? "load 2x cores" : "idle";
        std::vector<double> alone;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(
                &db, job(QStringLiteral("Export")), lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1")));
            lumo::ExpOpcje o;
            o.CharFieldDelimiter = QStringLiteral(",");
            o.CharStringDelimiter = QStringLiteral("\"");
            lumo::report::ExportReport(*p.report, o, lumo::ExpFormat::CSV, dir + QStringLiteral("/a.csv"));
            alone.push_back(ms(t));
        }
        std::printf("  %s: nobody saving %.0f ms (median of 3)\n", at, benchutil::Median(alone));
        for (const auto &[what, pace] :
             {std::pair{"every 1 s into register 2", benchutil::StationPace{2, 1000}},
              std::pair{"every 5 s into register 1", benchutil::StationPace{1, 5000}},
              std::pair{"every 1 s into register 1", benchutil::StationPace{1, 1000}},
              std::pair{"every 5 s correcting register 1's first 1,000 documents", benchutil::StationPace{-1, 5000}}}) {
            for (int run = 0; run < 3; ++run) {
                const Wait w = whileSaving(db, path, dir, {}, pace);
                std::printf("  %s, colleague %s, run %d: %s in %.0f ms (%d reads, longest read %.0f ms; begun again %d "
                            "times, %d rows taken brought up to date); colleague: %d saves, %d failed, longest wait "
                            "%.0f ms%s%s\n",
                            at, what, run + 1, w.failure.isEmpty() ? "whole" : "refused", w.printoutMs, w.reads + 1,
                            w.holdMs, w.retaken, w.patched, w.saves, w.failed, w.longestMs,
                            w.failure.isEmpty() ? "" : ": ", qPrintable(w.failure));
            }
        }
    }
}

// The set sorted by the contractor's name: taken, and its CSV as the print
// dialog writes it, beside the bare sorted read and writer; five runs.
// A colleague's save behind a preview brought up to date for a deleted
// document: the set (by number) taken but for its last 1,000 rows, then
// another connection deletes the set's first document (row 0: every later
// row moves up), then the rest is taken. Station B saves into register 2
// every 20 ms throughout; its longest save beside its longest with nothing
// else running plus one short read (40 ms).
void patchRuns(lumo::Database &db, const QString &path, const QString &dir, int docs)
{
    const auto *row = lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1"));
    const lumo::RapZrodlo z = lumo::RapRecordSource(db, job(QStringLiteral("Drukuj")), row->source);
    const lumo::SetQuery &q = z.zapytanie;
    QStringList fields;
    {
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Drukuj")), row);
        fields = p.report->printedFields();
    }
    const QString firstSql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1")
            .arg(q.key.first(), q.from, q.where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where,
                 q.orderText());
    const benchutil::StationPace pace{2, 20};
    std::vector<double> patched, alone, hold;
    int rows = 0, retaken = 0;
    QString failure;
    for (int run = 0; run < 3; ++run) {
        const Wait w = whileSaving(
            db, path, dir,
            [&] {
                auto set = lumo::report::RowSet::take(db, q, fields, QStringLiteral("rapRPDOK1"), docs - 1000);
                auto other = lumo::Database::open(path);
                lumo::Statement first(*other, firstSql);
                first.bindAll(q.params);
                const QVariant key = first.step() ? first.value(0) : QVariant();
                first.reset();
                other->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {key});
                set->count();
                rows += set->patchedRows();
                retaken += set->retaken();
            },
            pace);
        if (!w.failure.isEmpty())
            failure = w.failure;
        patched.push_back(double(w.longestMs));
        hold.push_back(w.holdMs);
        const Wait a = whileSaving(
            db, path, dir, [] { QThread::msleep(2000); }, pace);
        alone.push_back(double(a.longestMs));
    }
    const double x = benchutil::Median(patched), y = benchutil::Median(alone) + 40;
    std::printf("%d documents, a document the preview took deleted (row 0), station B saving every 20 ms into "
                "register 2:\n",
                docs);
    std::printf("  B's longest save behind the patch %9.1f   its save alone + a read %9.1f   %.2fx\n", x, y, x / y);
    std::printf("  the take's longest read of the file %.1f ms; rows brought up to date %d, begun again %d%s%s\n",
                benchutil::Median(hold), rows, retaken, failure.isEmpty() ? "" : "; failed: ", qPrintable(failure));
}

// The take and the CSV while station B saves every 20 ms into another
// register (register 2) than the printout's, beside the same on a quiet
// file and beside the bare read and the bare writer; B's longest wait
// beside his longest save with nothing else running. Three runs
// interleaved, idle (the machine as it is) and with busy loops on twice the
// cores.
void elsewhereRuns(lumo::Database &db, const QString &path, const QString &dir, int docs, bool idleOnly)
{
    db.execute(QStringLiteral("INSERT OR IGNORE INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (2, 'Kasa 2', 'S', "
                              "'PLN')"));
    const auto *row = lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1"));
    const lumo::RapZrodlo z = lumo::RapRecordSource(db, job(QStringLiteral("Drukuj")), row->source);
    QStringList fields;
    {
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Drukuj")), row);
        fields = p.report->printedFields();
    }
    const benchutil::StationPace pace{2, 20};
    const auto takeIt = [&] {
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Drukuj")), row);
        p.report->rowCount();
    };
    const auto csvIt = [&] {
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Export")), row);
        lumo::ExpOpcje o;
        o.CharFieldDelimiter = QStringLiteral(",");
        o.CharStringDelimiter = QStringLiteral("\"");
        lumo::report::ExportReport(*p.report, o, lumo::ExpFormat::CSV, dir + QStringLiteral("/e.csv"));
    };
    const auto timed = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return ms(t);
    };
    std::printf("%d documents: take and CSV, station B saving every 20 ms into register 2\n", docs);
    for (const bool loaded : {false, true}) {
        if (loaded && idleOnly)
            break;
        Load load(loaded);
        const char *at = loaded ? "load 2x cores" : "idle";
        std::vector<double> take, takeB, bare, csv, csvB, csvBare, waitTake, waitCsv, alone;
        for (int run = 0; run < 3; ++run) {
            take.push_back(timed(takeIt));
            bare.push_back(bareRead(db, z.sql, z.params, int(fields.size())));
            csv.push_back(timed(csvIt));
            csvBare.push_back(bareCsv(db, z.sql, z.params, dir + QStringLiteral("/eb.csv")));
            struct Step {
                std::function<void()> work;
                std::vector<double> *times, *waits;
                const char *what;
            };
            for (const Step &s : {Step{takeIt, &takeB, &waitTake, "take"}, Step{csvIt, &csvB, &waitCsv, "CSV"}}) {
                const auto &[work, times, waits, what] = s;
                const Wait w = whileSaving(db, path, dir, work, pace);
                times->push_back(w.printoutMs);
                waits->push_back(w.longestMs);
                std::printf("  %s, run %d, %s with B saving: %.0f ms (%d reads, longest read %.0f ms)%s%s; B: %d "
                            "saves, %d failed, longest wait %.0f ms\n",
                            at, run + 1, what, w.printoutMs, w.reads + 1, w.holdMs, w.failure.isEmpty() ? "" : ": ",
                            qPrintable(w.failure), w.saves, w.failed, w.longestMs);
            }
            const Wait a = whileSaving(
                db, path, dir, [] { QThread::msleep(2000); }, pace);
            alone.push_back(a.longestMs);
            std::printf("  %s, run %d: take %.0f / with B %.0f / bare read %.0f ms; CSV %.0f / with B %.0f / bare "
                        "writer %.0f ms; B's longest save alone %.0f ms\n",
                        at, run + 1, take.back(), takeB.back(), bare.back(), csv.back(), csvB.back(), csvBare.back(),
                        alone.back());
            std::fflush(stdout);
        }
        const auto med = [](const std::vector<double> &v) { return benchutil::Median(v); };
        std::printf("  %s medians: take with B %.0f / quiet %.0f ms (%.2fx; bare read %.0f, %.2fx); CSV with B %.0f / "
                    "quiet %.0f ms (%.2fx; bare writer %.0f, %.2fx); B's longest wait behind the take %.0f, behind "
                    "the CSV %.0f, his save alone %.0f ms\n",
                    at, med(takeB), med(take), med(takeB) / med(take), med(bare), med(takeB) / med(bare), med(csvB),
                    med(csv), med(csvB) / med(csv), med(csvBare), med(csvB) / med(csvBare), med(waitTake), med(waitCsv),
                    med(alone));
        std::fflush(stdout);
    }
}

void byNameRuns(lumo::Database &db, const QString &dir, int docs)
{
    const auto *row = lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1"));
    const lumo::RapZrodlo z = lumo::RapRecordSource(db, job(QStringLiteral("Drukuj")), row->source);
    lumo::SetQuery sortedQuery = z.zapytanie;
    sortedQuery.order = lumo::SetOrderItems(db, QStringLiteral("kadok.Nazkon"), sortedQuery.select);
    lumo::SetKey(sortedQuery, sortedQuery.key);
    const QString byName = sortedQuery.sql();
    QStringList fields;
    {
        lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Drukuj")), row);
        fields = p.report->printedFields();
    }
    std::vector<double> take, takeBare, csv, csvBare, takePeak, csvPeak, barePeak;
    std::vector<double> number, numberBare, numberCsv, numberCsvBare;
    const lumo::PrintJob byNameJob = benchutil::ListingJob(QStringLiteral("Export"), QStringLiteral("8"));
    const lumo::RapZrodlo zn = lumo::RapRecordSource(db, byNameJob, row->source);
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        resetPeak();
        t.start();
        {
            auto set = lumo::report::RowSet::take(db, sortedQuery, fields);
            set->count();
            take.push_back(ms(t));
            if (run == 0)
                std::printf("%d documents, the set sorted by name: %d rows, %s\n", docs, set->count(),
                            qPrintable(set->walk()));
        }
        takePeak.push_back(peakMb());
        resetPeak();
        takeBare.push_back(bareRead(db, byName, z.params, int(fields.size())));
        barePeak.push_back(peakMb());
        lumo::ExpOpcje o;
        o.CharFieldDelimiter = QStringLiteral(",");
        o.CharStringDelimiter = QStringLiteral("\"");
        resetPeak();
        t.start();
        {
            lumo::report::PreparedPrintout e = lumo::report::PreparePrintout(&db, byNameJob, row);
            lumo::report::ExportReport(*e.report, o, lumo::ExpFormat::CSV, dir + QStringLiteral("/n.csv"));
        }
        csv.push_back(ms(t));
        csvPeak.push_back(peakMb());
        csvBare.push_back(bareCsv(db, zn.sql, zn.params, dir + QStringLiteral("/nb.csv")));
        // By number (an index serves the order), as the print dialog runs it.
        t.start();
        {
            lumo::report::PreparedPrintout p = lumo::report::PreparePrintout(&db, job(QStringLiteral("Drukuj")), row);
            number.push_back(ms(t));
        }
        numberBare.push_back(bareRead(db, z.sql, z.params, int(fields.size())));
        t.start();
        {
            lumo::report::PreparedPrintout e = lumo::report::PreparePrintout(&db, job(QStringLiteral("Export")), row);
            lumo::report::ExportReport(*e.report, o, lumo::ExpFormat::CSV, dir + QStringLiteral("/o.csv"));
        }
        numberCsv.push_back(ms(t));
        numberCsvBare.push_back(bareCsv(db, z.sql, z.params, dir + QStringLiteral("/b.csv")));
        std::printf("  run %d: by name take %.0f / %.0f ms (%.2fx), CSV %.0f / %.0f ms (%.2fx), peak MB take %.0f, "
                    "CSV %.0f, bare sorted read %.0f; by number take %.0f / %.0f ms (%.2fx), CSV %.0f / %.0f ms "
                    "(%.2fx)\n",
                    run + 1, take.back(), takeBare.back(), take.back() / takeBare.back(), csv.back(), csvBare.back(),
                    csv.back() / csvBare.back(), takePeak.back(), csvPeak.back(), barePeak.back(), number.back(),
                    numberBare.back(), number.back() / numberBare.back(), numberCsv.back(), numberCsvBare.back(),
                    numberCsv.back() / numberCsvBare.back());
        std::fflush(stdout);
    }
    const auto med = [](const std::vector<double> &v) { return benchutil::Median(v); };
    std::printf("  medians: take by name %.0f / bare sorted read %.0f ms (%.2fx); CSV by name %.0f / bare sorted "
                "writer %.0f ms (%.2fx); peak MB take %.0f, CSV %.0f, bare sorted read %.0f\n",
                med(take), med(takeBare), med(take) / med(takeBare), med(csv), med(csvBare), med(csv) / med(csvBare),
                med(takePeak), med(csvPeak), med(barePeak));
    std::printf("  medians by number: take %.0f / bare read %.0f ms (%.2fx); CSV %.0f / bare writer %.0f ms (%.2fx)\n",
                med(number), med(numberBare), med(number) / med(numberBare), med(numberCsv), med(numberCsvBare),
                med(numberCsv) / med(numberCsvBare));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--station") == 0) {
        QCoreApplication app(argc, argv);
        return station(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       benchutil::StationPaceOf(argc, argv));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    bool colleagues = false, byNameOnly = false, patchOnly = false, elsewhere = false, idleOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "colleagues") == 0)
            colleagues = true;
        else if (qstrcmp(argv[i], "byname") == 0)
            byNameOnly = true;
        else if (qstrcmp(argv[i], "patch") == 0)
            patchOnly = true;
        else if (qstrcmp(argv[i], "elsewhere") == 0)
            elsewhere = true;
        else if (qstrcmp(argv[i], "idle") == 0)
            idleOnly = true;
        else
            sizes.push_back(QByteArray(argv[i]).toInt());
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    QTemporaryDir dir;
    const auto *row = lumo::report::FindPrintTemplate(QStringLiteral("rapRPDOK1"));
    std::printf("rapRPDOK1 (sorted by number), ms, medians of 3\n");
    for (int docs : sizes) {
        const QString path = dir.filePath(QStringLiteral("r%1.mdb").arg(docs));
        auto db =
            benchutil::CachedDatabase(path, QStringLiteral("printset-named-%1").arg(docs), [&](lumo::Database &d) {
                benchutil::FillRegister(d, docs, false);
                benchutil::FillContractorNames(d);
            });
        if (colleagues) {
            colleagueRuns(*db, path, dir.path(), docs);
            continue;
        }
        if (byNameOnly) {
            byNameRuns(*db, dir.path(), docs);
            continue;
        }
        if (patchOnly) {
            patchRuns(*db, path, dir.path(), docs);
            continue;
        }
        if (elsewhere) {
            elsewhereRuns(*db, path, dir.path(), docs, idleOnly);
            continue;
        }
        std::vector<double> take, bare, page1, pageN, csv, csvBare, preview;
        Wait w;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            lumo::report::PreparedPrintout p =
                lumo::report::PreparePrintout(db.get(), job(QStringLiteral("Drukuj")), row);
            take.push_back(ms(t));
            const lumo::RapZrodlo z = lumo::RapRecordSource(*db, job(QStringLiteral("Drukuj")), row->source);
            bare.push_back(bareRead(*db, z.sql, z.params, p.report->printedFields().size()));
            const int pages = p.report->pageCount();
            p.report->pages().closeDrawing();
            t.start();
            lumo::report::PageImage(*p.report, 1, 96);
            page1.push_back(ms(t));
            p.report->pages().closeDrawing();
            t.start();
            lumo::report::PageImage(*p.report, pages, 96);
            pageN.push_back(ms(t));
            lumo::ExpOpcje o;
            o.CharFieldDelimiter = QStringLiteral(",");
            o.CharStringDelimiter = QStringLiteral("\"");
            // The export from a prepared printout, as the print dialog runs it.
            lumo::report::PreparedPrintout e =
                lumo::report::PreparePrintout(db.get(), job(QStringLiteral("Export")), row);
            t.start();
            lumo::report::ExportReport(*e.report, o, lumo::ExpFormat::CSV, dir.filePath(QStringLiteral("o.csv")));
            csv.push_back(ms(t) + take.back());
            csvBare.push_back(bareCsv(*db, z.sql, z.params, dir.filePath(QStringLiteral("b.csv"))));
            t.start();
            lumo::report::PreparedPrintout v =
                lumo::report::PreparePrintout(db.get(), job(QStringLiteral("Podglad")), row);
            lumo::report::PageImage(*v.report, 1, 96);
            preview.push_back(ms(t));
            v.report->rowCount();
            if (run == 0) {
                std::printf("%d documents, %d pages\n", docs, pages);
                std::fprintf(stderr, "query: %s\nvalues:", qPrintable(z.sql));
                for (const QVariant &v : z.params)
                    std::fprintf(stderr, " %s", qPrintable(v.toString()));
                std::fprintf(stderr, "\n");
            }
        }
        w = whileSaving(*db, path, dir.path());
        Wait loaded;
        {
            Load load(true);
            loaded = whileSaving(*db, path, dir.path());
        }
        const auto line = [](const char *what, const std::vector<double> &a, const std::vector<double> &b,
                             const char *bareWhat) {
            const double x = benchutil::Median(a), y = benchutil::Median(b);
            std::printf("  %-28s %9.1f   %-22s %9.1f   %.2fx\n", what, x, bareWhat, y, x / y);
        };
        // The same rows sorted by the contractor's name, an order no index
        // serves (a list sorted by that column): the set read in the row
        // key's order and sorted in its store, beside the bare sorted read
        // (which holds the file for its whole length).
        const lumo::RapZrodlo z = lumo::RapRecordSource(*db, job(QStringLiteral("Drukuj")), row->source);
        // The source's query in another order, keyed as the source keys it.
        lumo::SetQuery sortedQuery = z.zapytanie;
        sortedQuery.order = lumo::SetOrderItems(*db, QStringLiteral("kadok.Nazkon"), sortedQuery.select);
        lumo::SetKey(sortedQuery, sortedQuery.key);
        const QString byName = sortedQuery.sql();
        std::vector<double> sorted, sortedBare;
        QStringList fields;
        {
            lumo::report::PreparedPrintout p =
                lumo::report::PreparePrintout(db.get(), job(QStringLiteral("Drukuj")), row);
            fields = p.report->printedFields();
        }
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            auto set = lumo::report::RowSet::take(*db, sortedQuery, fields);
            set->count();
            sorted.push_back(ms(t));
            sortedBare.push_back(bareRead(*db, byName, z.params, int(fields.size())));
        }
        // The CSV of the listing sorted by the contractor's name as the print
        // dialog runs it (prepared, then written), beside a bare writer of
        // the same sorted query.
        std::vector<double> csvName, csvNameBare;
        for (int run = 0; run < 3; ++run) {
            const lumo::PrintJob byNameJob = benchutil::ListingJob(QStringLiteral("Export"), QStringLiteral("8"));
            lumo::ExpOpcje o;
            o.CharFieldDelimiter = QStringLiteral(",");
            o.CharStringDelimiter = QStringLiteral("\"");
            QElapsedTimer t;
            t.start();
            lumo::report::PreparedPrintout e = lumo::report::PreparePrintout(db.get(), byNameJob, row);
            lumo::report::ExportReport(*e.report, o, lumo::ExpFormat::CSV, dir.filePath(QStringLiteral("n.csv")));
            csvName.push_back(ms(t));
            if (run == 0)
                std::fprintf(stderr, "by name: %s\n", qPrintable(e.report->rowSet()->walk()));
            const lumo::RapZrodlo zn = lumo::RapRecordSource(*db, byNameJob, row->source);
            csvNameBare.push_back(bareCsv(*db, zn.sql, zn.params, dir.filePath(QStringLiteral("nb.csv"))));
        }
        const auto takeSorted = [&] { lumo::report::RowSet::take(*db, sortedQuery, fields)->count(); };
        Wait ws = whileSaving(*db, path, dir.path(), takeSorted);
        Wait wsLoaded;
        {
            Load load(true);
            wsLoaded = whileSaving(*db, path, dir.path(), takeSorted);
        }
        line("taking the set", take, bare, "bare read of the rows");
        line("set sorted by name", sorted, sortedBare, "bare sorted read (one hold)");
        line("last page", pageN, page1, "page 1");
        line("CSV (set taken + written)", csv, csvBare, "bare CSV writer");
        line("CSV by name", csvName, csvNameBare, "bare CSV writer, sorted");
        std::printf("  %-28s %9.1f\n", "preview page 1 from click", benchutil::Median(preview));
        for (const auto &[at, x] : {std::pair{"idle", &w}, std::pair{"load 2x cores", &loaded}})
            std::printf("  %s: station B while prepared + CSV (%.0f ms, %d reads, longest read %.0f ms): %d saves, "
                        "%d failed, longest wait %.0f ms%s%s\n",
                        at, x->printoutMs, x->reads + 1, x->holdMs, x->saves, x->failed, x->longestMs,
                        x->failure.isEmpty() ? "" : "; the printout: ", qPrintable(x->failure));
        for (const auto &[at, x] : {std::pair{"idle", &ws}, std::pair{"load 2x cores", &wsLoaded}})
            std::printf("  %s: station B while the set sorted by name is taken (%.0f ms, %d reads, longest read %.0f "
                        "ms): %d saves, %d failed, longest wait %.0f ms%s%s\n",
                        at, x->printoutMs, x->reads + 1, x->holdMs, x->saves, x->failed, x->longestMs,
                        x->failure.isEmpty() ? "" : "; the set: ", qPrintable(x->failure));
    }
    return 0;
}
