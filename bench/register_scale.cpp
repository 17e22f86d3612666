// The interactive actions on one register of many documents, each beside the
// bare SQLite statements that do the same reads and writes, in the same run:
// the list's first page, the editor's title suggestions, the closed-month
// check, a new document saved at the end, a correction refused by the daily
// report rule, the month closing list, and in a register that makes daily
// reports the first save of a month, the first save of a day and the next
// saves of that day, as the program commits them and without waiting for the
// disk. Prints medians and ratios. With LUMO_BENCH_DATA set, the filled
// databases are kept in that folder for the next run.
//
//   bench_register_scale [documents] [month|spread]
//
// month: every document in December 2024 (the shown month); spread: the
// documents over the eight years 2017-2024. The register is filled by one
// prepared insert in one transaction.
#include "benchutil.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "engine/cashdocs/podpowiedzi.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/zamkniecie.h"
#include "engine/registers/closedmonth.h"
#include "engine/registers/numbering.h"
#include "platform/desktop.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace lumo;
using benchutil::check;

namespace {

int gDocs = 100000;
bool gSpread = false;
constexpr qint64 kReg = 1;
constexpr qint64 kOne = 10000; // 1.00

void exec(sqlite3 *db, const char *sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

QDate dateOf(int i) { return benchutil::RegisterDate(i, gDocs, gSpread); }

void fill(Database &db) { benchutil::FillRegister(db, gDocs, gSpread); }

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Runs ours and bare alternately, prints both medians and the ratio.
void compare(const char *what, int runs, const std::function<void()> &ours, const std::function<void()> &bare)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(timeMs(ours));
        b.push_back(timeMs(bare));
    }
    const double ma = benchutil::Median(a), mb = benchutil::Median(b);
    std::printf("%-40s %10.3f ms %10.3f ms %7.2fx\n", what, ma, mb, ma / mb);
    std::fflush(stdout);
}

// Steps a raw statement through `rows` rows (all when negative), reading every column.
void bareRead(sqlite3 *h, const char *sql, const std::vector<qint64> &params, int rows = -1)
{
    sqlite3_stmt *st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql, -1, &st, nullptr));
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_int64(st, int(i + 1), params[i]);
    int rc;
    while (rows-- != 0 && (rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            (void)sqlite3_column_text(st, c);
    sqlite3_finalize(st);
}

long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

const char *kListSql = "SELECT kadok.Inddok, swopk.nazwa, kadok.Numer, kadok.data, kadok.Numrap, kadok.Nazkon, "
                       "kadok.Dotyczy, kadok.SaldoPocz, kadok.Ma, kadok.Wn, kadok.SaldoKonc, swfpl.nazwa "
                       "FROM kadok LEFT JOIN swrka ON kadok.Indrka = swrka.Indrka "
                       "LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk LEFT JOIN swfpl ON kadok.Indfpl = swfpl.Indfpl "
                       "WHERE kadok.indrka = ? AND kadok.rok = ? AND kadok.miesiac = ? ";
const char *kListOrder = "ORDER BY kadok.rok DESC, kadok.miesiac DESC, CAST(kadok.Numer AS INTEGER) DESC, "
                         "kadok.Numer DESC";
const char *kOldOrder = "ORDER BY kadok.rok DESC, kadok.miesiac DESC, Val(kadok.numer) DESC";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        gDocs = std::max(1000, std::atoi(argv[1]));
    gSpread = argc > 2 && QByteArray(argv[2]) == "spread";
    benchutil::YesDesktop yes;
    setDesktop(&yes);
    QTemporaryDir dir;
    const QString size = QString::number(gDocs) + (gSpread ? QStringLiteral("-spread") : QStringLiteral("-month"));
    bool filled = true;
    QElapsedTimer made;
    made.start();
    auto db = benchutil::CachedDatabase(dir.filePath(QStringLiteral("bench.mdb")), QStringLiteral("register-") + size,
                                        fill, &filled);
    sqlite3 *h = db->handle();
    std::printf("register of %d cash documents, %s: %s in %.0f ms\n", gDocs,
                gSpread ? "spread over 2017-2024" : "all in 12.2024", filled ? "filled" : "copied",
                made.elapsed() / 1.0);
    std::printf("%-40s %13s %13s %8s\n", "(medians)", "ours", "bare", "ratio");

    // The list's first page of the shown month (50 rows), through the Recordset.
    const QString listSql = QString::fromUtf8(kListSql) + QString::fromUtf8(kListOrder);
    const QByteArray listBare = listSql.toUtf8();
    compare(
        "list: first page of 12.2024", 9,
        [&] {
            Recordset rs(*db);
            rs.open(listSql, {kReg, 2024, 12});
            for (int i = 0; i < 50 && !rs.eof(); ++i, rs.moveNext())
                for (int c = 0; c < 12; ++c)
                    (void)rs.value(c);
        },
        [&] {
            bareRead(h, listBare.constData(), {kReg, 2024, 12}, 50);
        });
    {
        const QByteArray old = QByteArray(kListSql) + kOldOrder;
        const double oldMs = timeMs([&] {
            Statement st(*db, QString::fromUtf8(old));
            st.bindAll({kReg, 2024, 12});
            st.step();
        });
        std::printf("%-40s %10.3f ms (once, for comparison)\n", "list: first row in the former Val order", oldMs);
    }

    // The editor's title suggestions (5 lines).
    compare(
        "editor: title suggestions", 9, [&] { (void)DotyczyPodpowiedzi(*db, kReg, QStringLiteral("KP"), 5); },
        [&] {
            bareRead(h,
                     "SELECT Dotyczy, count(*), max(r) FROM (SELECT Dotyczy, rowid AS r FROM kadok WHERE "
                     "indrka = ?1 AND Inddok = 'KP' ORDER BY rowid DESC LIMIT ?2) GROUP BY Dotyczy "
                     "ORDER BY 2 DESC, 3 DESC LIMIT 5",
                     {kReg, DotyczyOkno});
        });
    std::printf("%-40s %10.3f ms (once, for comparison)\n", "editor: former grouping of the register", timeMs([&] {
                    bareRead(h,
                             "SELECT Dotyczy, count(*) FROM kadok WHERE indrka = ?1 AND inddok = 'KP' GROUP BY "
                             "Dotyczy ORDER BY 2 DESC LIMIT 5",
                             {kReg});
                }));

    // Is the month closed.
    compare(
        "closed-month check", 15, [&] { (void)MiesiacZamkniety(*db, kReg, 2024, 12); },
        [&] {
            bareRead(h,
                     "SELECT 1 FROM kadok WHERE indrka = ?1 AND rok = 2024 AND miesiac = 12 AND wskzam = 1 "
                     "UNION ALL SELECT 1 FROM karap WHERE indrka = ?1 AND rok = 2024 AND miesiac = 12 AND wskzam = 1",
                     {kReg}, 1);
        });

    // A new document at the end; the bare way reads the last closing balance,
    // inserts the row and writes its balances, in one transaction.
    {
        int next = gDocs + 1;
        ZapisOtoczenie env;
        env.userKey = QStringLiteral("AD");
        compare(
            "save: new document at the end", 15,
            [&] {
                DokumentKasowy d;
                d.indrka = kReg;
                d.Inddok = QStringLiteral("KP");
                d.Numer = QString::number(next++);
                d.data = QDate(2024, 12, 31);
                d.Indopk = 1;
                d.SaldoPocz = Currency();
                d.Kwota = Currency::fromRaw(kOne);
                d.SaldoKonc = d.Kwota;
                const ZapisWynik w = ZapiszDokumentKasowy(*db, d, env);
                if (w.status != ZapisStatus::Zapisano) {
                    std::fprintf(stderr, "refused: %s\n", qPrintable(w.message));
                    std::exit(1);
                }
            },
            [&] {
                exec(h, "BEGIN IMMEDIATE");
                sqlite3_stmt *last = nullptr, *ins = nullptr;
                check(h, sqlite3_prepare_v2(h,
                                            "SELECT SaldoKonc FROM kadok WHERE indrka = 1 ORDER BY rok DESC, "
                                            "miesiac DESC, CAST(Numer AS INTEGER) DESC LIMIT 1",
                                            -1, &last, nullptr));
                check(h, sqlite3_step(last));
                const qint64 opening = sqlite3_column_int64(last, 0);
                check(h, sqlite3_prepare_v2(h,
                                            "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                            "SaldoPocz, Ma, SaldoKonc, Numrap, Indoso, Datazap) VALUES (1, ?, "
                                            "'2024-12-31', 12, 2024, 'KP', 1, ?, 10000, ?, '1', 'AD', "
                                            "'2024-12-31 10:00:00')",
                                            -1, &ins, nullptr));
                const QByteArray num = QByteArray::number(next++);
                sqlite3_bind_text(ins, 1, num.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins, 2, opening);
                sqlite3_bind_int64(ins, 3, opening + kOne);
                check(h, sqlite3_step(ins));
                sqlite3_finalize(last);
                sqlite3_finalize(ins);
                exec(h, "COMMIT");
            });
    }

    // A correction of document 2 refused by the daily report rule (the
    // register makes daily reports; its only report is of a later day). The
    // bare way makes the same reads: the register's rules, the period, the
    // month's closed mark, the documents without a report, the stored row,
    // the last and the first document, the last report.
    {
        db->execute(QStringLiteral("UPDATE kadok SET Numrap = '1' WHERE Numrap IS NULL OR Numrap = ''"));
        db->execute(QStringLiteral("UPDATE swrka SET AutoRaport = 1"));
        ZapisOtoczenie env;
        env.userKey = QStringLiteral("AD");
        const QDate day = dateOf(1);
        compare(
            "save: correction refused by the report", 9,
            [&] {
                DokumentKasowy d;
                d.indrka = kReg;
                d.Inddok = QStringLiteral("KP");
                d.Numer = QStringLiteral("2");
                d.poprawa = true;
                d.PoprawNumer = QStringLiteral("2");
                d.PoprawNumrap = QStringLiteral("1");
                d.data = day;
                d.Indopk = 1;
                d.SaldoPocz = Currency::fromRaw(kOne);
                d.Kwota = Currency::fromRaw(5 * kOne);
                d.SaldoKonc = Currency::fromRaw(6 * kOne);
                const ZapisWynik w = ZapiszDokumentKasowy(*db, d, env);
                if (w.status != ZapisStatus::Odmowa) {
                    std::fprintf(stderr, "not refused\n");
                    std::exit(1);
                }
            },
            [&] {
                bareRead(h, "SELECT AutoRaport, BlokPopraw, NumEdycja, NumAuto FROM swrka WHERE indrka = 1", {});
                bareRead(h, "SELECT 1 FROM dboko WHERE rok = ?1 AND miesiac = ?2", {day.year(), day.month()});
                bareRead(h, "SELECT 1 FROM kadok WHERE indrka = 1 AND rok = ?1 AND miesiac = ?2 AND wskzam = 1",
                         {day.year(), day.month()}, 1);
                bareRead(h, "SELECT 1 FROM kadok WHERE indrka = 1 AND Numrap IS NULL", {}, 1);
                bareRead(h, "SELECT 1 FROM kadok WHERE indrka = 1 AND Numrap = ''", {}, 1);
                exec(h, "BEGIN");
                bareRead(h,
                         "SELECT rowid, SaldoPocz, SaldoKonc, wskzam, Numrap, data FROM kadok WHERE "
                         "indrka = 1 AND Numer = '2'",
                         {});
                bareRead(h,
                         "SELECT Numer, data FROM kadok WHERE indrka = 1 ORDER BY rok DESC, miesiac DESC, "
                         "CAST(Numer AS INTEGER) DESC LIMIT 1",
                         {});
                bareRead(h,
                         "SELECT rowid, SaldoPocz FROM kadok WHERE indrka = 1 ORDER BY rok, miesiac, "
                         "CAST(Numer AS INTEGER) LIMIT 1",
                         {});
                bareRead(h,
                         "SELECT Numer, data FROM karap WHERE indrka = 1 ORDER BY rok DESC, miesiac DESC, "
                         "CAST(Numer AS INTEGER) DESC LIMIT 1",
                         {});
                exec(h, "COMMIT");
            });
        db->execute(QStringLiteral("UPDATE swrka SET AutoRaport = 0"));
    }

    // The month closing dialog's list of open months; the bare way counts the
    // open documents of each month over the same index.
    compare(
        "month closing: open months listed", 5, [&] { (void)OkresyOtwarte(*db); },
        [&] { bareRead(h, "SELECT rok, miesiac, count(*) FROM kadok WHERE wskzam = 0 GROUP BY rok, miesiac", {}); });
    compare(
        "month closing: bare scan of the register", 5,
        [&] { bareRead(h, "SELECT rok, miesiac, count(*) FROM kadok WHERE wskzam = 0 GROUP BY rok, miesiac", {}); },
        [&] { bareRead(h, "SELECT sum(miesiac) FROM kadok", {}); });
    // A register that makes daily reports (in a database of its own, filled
    // the same way a month earlier): the first save of December, after the
    // November of the register's documents, rolled back each time; saves
    // that each open a new day (the day's report is numbered and added),
    // then saves into that day (the report rewritten from the day's
    // documents). The bare way: the last balance, the next number of the
    // year, the last report (and the next report number on a new day), the
    // insert, the day's documents through the day's index and the report row
    // written, in one transaction.
    {
        made.restart();
        auto daily = benchutil::CachedDatabase(
            dir.filePath(QStringLiteral("daily.mdb")), QStringLiteral("daily-") + size,
            [](Database &d) { benchutil::FillDailyReportRegister(d, gDocs, gSpread); }, &filled);
        sqlite3 *dh = daily->handle();
        std::printf("register of %d cash documents with daily reports: %s in %.0f ms\n", gDocs,
                    filled ? "filled" : "copied", made.elapsed() / 1.0);
        ZapisOtoczenie env;
        env.userKey = QStringLiteral("AD");
        auto ours = [&](const QDate &day) {
            DokumentKasowy d;
            d.indrka = kReg;
            d.Inddok = QStringLiteral("KP");
            d.Numer = QStringLiteral("1/2024");
            d.data = day;
            d.Indopk = 1;
            d.SaldoPocz = Currency();
            d.Kwota = Currency::fromRaw(kOne);
            d.SaldoKonc = d.Kwota;
            const ZapisWynik w = ZapiszDokumentKasowy(*daily, d, env);
            if (w.status != ZapisStatus::Zapisano || w.raport.isEmpty()) {
                std::fprintf(stderr, "not saved into a report: %s\n", qPrintable(w.message));
                std::exit(1);
            }
        };
        // One row of a raw query: its columns as text (empty when no row).
        auto row = [&](const char *sql, const QList<QByteArray> &params) {
            sqlite3_stmt *st = nullptr;
            check(dh, sqlite3_prepare_v2(dh, sql, -1, &st, nullptr));
            for (int i = 0; i < params.size(); ++i)
                sqlite3_bind_text(st, i + 1, params[i].constData(), -1, SQLITE_TRANSIENT);
            QList<QByteArray> out;
            if (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    out << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            sqlite3_finalize(st);
            return out;
        };
        auto bare = [&](const QDate &day, const char *end = "COMMIT") {
            const QByteArray iso = day.toString(Qt::ISODate).toUtf8(), year = QByteArray::number(day.year()),
                             month = QByteArray::number(day.month());
            exec(dh, "BEGIN IMMEDIATE");
            const qint64 opening = row("SELECT SaldoKonc FROM kadok WHERE indrka = 1 ORDER BY rok DESC, miesiac "
                                       "DESC, CAST(Numer AS INTEGER) DESC LIMIT 1",
                                       {})
                                       .value(0)
                                       .toLongLong();
            const QByteArray number =
                QByteArray::number(row("SELECT CAST(Numer AS INTEGER) FROM kadok WHERE indrka = 1 AND rok = ?1 "
                                       "ORDER BY CAST(Numer AS INTEGER) DESC LIMIT 1",
                                       {year})
                                       .value(0)
                                       .toLongLong()
                                   + 1)
                + '/' + year;
            const QList<QByteArray> last = row("SELECT Numer, data FROM karap WHERE indrka = 1 ORDER BY rok DESC, "
                                               "miesiac DESC, CAST(Numer AS INTEGER) DESC LIMIT 1",
                                               {});
            const bool newDay = last.value(1) != iso;
            const QByteArray report =
                newDay ? QByteArray::number(row("SELECT CAST(Numer AS INTEGER) FROM karap WHERE indrka = 1 AND "
                                                "rok = ?1 ORDER BY CAST(Numer AS INTEGER) DESC LIMIT 1",
                                                {year})
                                                .value(0)
                                                .toLongLong()
                                            + 1)
                             + '/' + year
                       : last.value(0);
            const QByteArray saldo = QByteArray::number(opening), konc = QByteArray::number(opening + kOne);
            row("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, SaldoKonc, "
                "Numrap, Indoso, Datazap) VALUES (1, ?1, ?2, ?3, ?4, 'KP', 1, ?5, 10000, ?6, ?7, 'AD', "
                "'2025-01-01 10:00:00')",
                {number, iso, month, year, saldo, konc, report});
            // The day's documents in document order: first and last number, sums.
            sqlite3_stmt *st = nullptr;
            check(dh, sqlite3_prepare_v2(dh,
                                         "SELECT Numer, SaldoPocz, Wn, Ma FROM kadok WHERE indrka = 1 AND data = ?1 "
                                         "ORDER BY CAST(Numer AS INTEGER), Numer",
                                         -1, &st, nullptr));
            sqlite3_bind_text(st, 1, iso.constData(), -1, SQLITE_TRANSIENT);
            QByteArray first, lastNumber;
            qint64 dayOpening = 0, wn = 0, ma = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                lastNumber = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                if (first.isEmpty()) {
                    first = lastNumber;
                    dayOpening = sqlite3_column_int64(st, 1);
                }
                wn += sqlite3_column_int64(st, 2);
                ma += sqlite3_column_int64(st, 3);
            }
            sqlite3_finalize(st);
            const QList<QByteArray> sums{first,
                                         lastNumber,
                                         QByteArray::number(dayOpening),
                                         QByteArray::number(ma),
                                         QByteArray::number(dayOpening + ma - wn),
                                         report,
                                         iso,
                                         month,
                                         year};
            if (newDay)
                row("INSERT INTO karap (indrka, Numerod, Numerdo, SaldoPocz, SumaMa, SaldoKonc, Numer, data, "
                    "miesiac, rok, dataod, datado, Indoso, Datazap) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?7, "
                    "?7, 'AD', '2025-01-01 10:00:00')",
                    sums);
            else
                row("UPDATE karap SET Numerod = ?1, Numerdo = ?2, SaldoPocz = ?3, SumaMa = ?4, SaldoKonc = ?5, "
                    "dataod = ?7, datado = ?7, Indoso = 'AD', Datazap = '2025-01-01 10:00:00' WHERE indrka = 1 AND "
                    "Numer = ?6",
                    sums);
            exec(dh, end);
        };
        QDate day(2024, 12, 1);
        {
            // The day's documents as they were read before, for comparison:
            // in the full document order, which the engine served from the
            // register's number index.
            const QByteArray sql = "SELECT Numer, SaldoPocz, Wn, Ma FROM kadok WHERE indrka = 1 AND data = '"
                                   + dateOf(gDocs - 1).addMonths(-1).toString(Qt::ISODate).toUtf8()
                                   + "' ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid";
            const double oldMs = timeMs([&] { bareRead(dh, sql.constData(), {}); });
            std::printf("%-40s %10.3f ms (once, for comparison)\n", "daily: a day's documents, former order", oldMs);
        }
        {
            // The document before the first of a month as it was looked up
            // before, for comparison: the months before in one range, which
            // made the engine sort the whole latest month.
            const double oldMs = timeMs([&] {
                bareRead(dh,
                         "SELECT rowid FROM kadok WHERE indrka = 1 AND rok = 2024 AND miesiac < 12 ORDER BY miesiac "
                         "DESC, CAST(Numer AS INTEGER) DESC, Numer DESC, rowid DESC LIMIT 1",
                         {});
            });
            std::printf("%-40s %10.3f ms (once, for comparison)\n", "daily: document before a month, former", oldMs);
        }
        // The first save of December, the month after the register's
        // documents (a new day, a new report, the balance carried from the
        // end of November), each run rolled back so that every run is that
        // first save.
        compare(
            "daily: first save of a month, rolled back", 9,
            [&] {
                exec(dh, "BEGIN IMMEDIATE");
                ours(day);
                exec(dh, "ROLLBACK");
            },
            [&] { bare(day, "ROLLBACK"); });
        // As the program writes (each commit waits for the disk), then
        // without waiting, where only the work of the statements is left.
        for (const bool sync : {true, false}) {
            exec(dh, sync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
            compare(
                sync ? "daily: first save of a day" : "daily: first save of a day, no disk wait", 15,
                [&] {
                    ours(day);
                    day = day.addDays(1);
                },
                [&] {
                    bare(day);
                    day = day.addDays(1);
                });
            const QDate last = day.addDays(-1);
            compare(
                sync ? "daily: next save of the day" : "daily: next save of the day, no disk wait", 15,
                [&] { ours(last); }, [&] { bare(last); });
        }
    }
    std::printf("peak resident memory %.1f MB\n", peakRssKb() / 1024.0);
    setDesktop(nullptr);
    return 0;
}
