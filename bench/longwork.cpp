// Long work in a register of 1,000,000 documents in one month (or as many
// as the first argument says; the second: rounds, default 3): the
// correction of document 2, whose new amount walks every later balance, and
// the month's closing (then its reopening, not timed), each through the
// engine with the program's long-work display (controls/longworkshown.h)
// behind a window shown offscreen. For each: the time, the window's longest
// turn (the longest stretch between two turns of its event loop, from the
// click to the work's end) and the peak resident memory of the step, on the
// file with the change stamps' triggers and on a copy without them, beside
// the bare form (plain SQLite, one transaction, the same writes; no turn) on
// the same file, with the ratios. The last stretch of each step (from its
// last turn to its end, where the longest turn of a large walk lies) is
// split at the start of its commit (SQLite's commit hook): the work before
// the commit, and the commit itself with what follows it; the commit of long
// work writes the file on a thread of its own while the window turns: the
// turns given meanwhile, and the longest stretch that reaches into it.
// "months" as the third argument: the month dialog's opening and the
// reopening alone (months() below). "colleague" as the third argument (and
// the colleague's pace in ms as the fourth, else 20 and 1000 in turn):
// another station reads and saves while the correction and the closing run,
// ours beside the bare way (colleague() below).
#include "benchutil.h"
#include "cashreports/dlgZamMies.h"
#include "controls/kvllist.h"
#include "controls/longworkshown.h"
#include "controls/windows.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/questionloop.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/zamkniecie.h"
#include "platform/desktop.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace lumo;
using benchutil::check;
using benchutil::exec;

namespace {

int kDocs = 1000000;

// Register 1 with kDocs receipts of 1.00 in December 2024, numbered 1..N,
// balances chained from 0, in no report.
void fill(Database &db)
{
    sqlite3 *h = db.handle();
    exec(h, "BEGIN");
    benchutil::FillMonths(h);
    exec(h, "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP')");
    exec(h, "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, NumSzablon, "
            "AutoRaport) VALUES (1, 'Kasa', 'S', 'PLN', 1, 0, 0, 'Numer', 0)");
    sqlite3_stmt *ins = nullptr;
    check(h, sqlite3_prepare_v2(h,
                                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                                "SaldoKonc, Numrap, wskzam) VALUES (1, ?, ?, 12, 2024, 'KP', 1, ?, 10000, ?, '', 0)",
                                -1, &ins, nullptr));
    char num[16], day[32];
    for (int i = 0; i < kDocs; ++i) {
        std::snprintf(num, sizeof num, "%d", i + 1);
        std::snprintf(day, sizeof day, "2024-12-%02d", 1 + int(qint64(i) * 30 / kDocs));
        sqlite3_bind_text(ins, 1, num, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, day, -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 3, qint64(i) * 10000);
        sqlite3_bind_int64(ins, 4, qint64(i + 1) * 10000);
        check(h, sqlite3_step(ins));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(h, "COMMIT");
}

// The bare correction of document 2: delete, insert with the new amount, then
// every later balance in document order.
void bareCorrection(sqlite3 *db, qint64 amount)
{
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *del = nullptr, *ins = nullptr, *sel = nullptr, *upd = nullptr;
    check(db, sqlite3_prepare_v2(db, "DELETE FROM kadok WHERE indrka = 1 AND Numer = '2'", -1, &del, nullptr));
    check(db, sqlite3_step(del));
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                                 "SaldoKonc, Numrap, Indoso, Datazap, wskzam) VALUES (1, '2', '2024-12-01', 12, 2024, "
                                 "'KP', 1, 10000, ?, ?, '', 'AD', '2024-12-20 10:00:00', 0)",
                                 -1, &ins, nullptr));
    sqlite3_bind_int64(ins, 1, amount);
    sqlite3_bind_int64(ins, 2, 10000 + amount);
    check(db, sqlite3_step(ins));
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT rowid, Wn, Ma FROM kadok WHERE indrka = 1 AND rok = 2024 AND miesiac = 12 "
                                 "AND CAST(Numer AS INTEGER) > 2 ORDER BY CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    check(db,
          sqlite3_prepare_v2(db, "UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?", -1, &upd, nullptr));
    qint64 carry = 10000 + amount;
    int rc;
    while ((rc = sqlite3_step(sel)) == SQLITE_ROW) {
        const qint64 closing = carry - sqlite3_column_int64(sel, 1) + sqlite3_column_int64(sel, 2);
        sqlite3_reset(upd);
        sqlite3_bind_int64(upd, 1, carry);
        sqlite3_bind_int64(upd, 2, closing);
        sqlite3_bind_int64(upd, 3, sqlite3_column_int64(sel, 0));
        check(db, sqlite3_step(upd));
        carry = closing;
    }
    check(db, rc);
    for (sqlite3_stmt *s : {del, ins, sel, upd})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
}

// The bare closing and reopening: one statement per table in one transaction.
void bareMark(sqlite3 *db, int mark)
{
    exec(db, "BEGIN IMMEDIATE");
    const std::string k = "UPDATE kadok SET wskzam = " + std::to_string(mark) + " WHERE rok = 2024 AND miesiac = 12";
    const std::string r = "UPDATE karap SET wskzam = " + std::to_string(mark) + " WHERE rok = 2024 AND miesiac = 12";
    exec(db, k.c_str());
    exec(db, r.c_str());
    exec(db, "COMMIT");
}

// The peak resident memory since the last reset, and the reset.
void resetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}
double peakMb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The status line of the window behind the work.
struct Frame : MainFrame {
    QLabel *line = nullptr;
    QWidget *frameWindow() override { return line; }
    bool holdsChild(QWidget *) override { return false; }
    void addChild(QWidget *) override {}
    void raiseChild(QWidget *) override {}
    void setStatusText(const QString &) override {}
    void setWaitText(const QString &text) override
    {
        line->setText(text);
        line->repaint();
    }
};

// The turns of the event loop the long work gave, timed.
struct Turns {
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestNs = 0;
    std::atomic<qint64> commitNs{-1}; // the last commit's start (told from the thread that commits)
    int count = 0;
    qint64 firstNs = -1;        // the stretch from the start to the first turn
    int commitTurns = 0;        // turns since the commit began
    qint64 longestCommitNs = 0; // the longest stretch that ends after the commit began
    void start()
    {
        clock.start();
        lastNs = 0;
        longestNs = 0;
        commitNs = -1;
        count = 0;
        firstNs = -1;
        commitTurns = 0;
        longestCommitNs = 0;
    }
    // The last stretch before its commit, and from its commit on (ms).
    double beforeCommit() const { return commitNs < lastNs ? -1 : (commitNs - lastNs) / 1e6; }
    double fromCommit() const { return commitNs < lastNs ? -1 : (clock.nsecsElapsed() - commitNs) / 1e6; }
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        longestNs = std::max(longestNs, now - lastNs);
        if (count == 0)
            firstNs = now - lastNs;
        ++count;
        if (commitNs >= 0) {
            ++commitTurns;
            longestCommitNs = std::max(longestCommitNs, now - lastNs);
        }
    }
    void turned() { lastNs = clock.nsecsElapsed(); }
    double end()
    {
        turn();
        return clock.nsecsElapsed() / 1e6;
    }
};

struct Figures {
    std::vector<double> ms, turnMs, peak, before, commit, commitTurns, commitLongest;
    void add(double t, double turn, double p, double b = -1, double c = -1)
    {
        ms.push_back(t);
        turnMs.push_back(turn);
        peak.push_back(p);
        before.push_back(b);
        commit.push_back(c);
    }
    // The commit's turns (the stretch to the step's end counted as one).
    void addCommit(const Turns &t)
    {
        commitTurns.push_back(t.commitTurns);
        commitLongest.push_back(t.longestCommitNs / 1e6);
    }
};

void print(const char *what, const Figures &f)
{
    std::printf("  %-34s %9.1f ms, longest turn %8.1f ms, peak %7.1f MB", what, benchutil::Median(f.ms),
                benchutil::Median(f.turnMs), benchutil::Median(f.peak));
    if (benchutil::Median(f.before) >= 0)
        std::printf("; last stretch %.1f ms before the commit + %.1f ms the commit on", benchutil::Median(f.before),
                    benchutil::Median(f.commit));
    if (!f.commitTurns.empty())
        std::printf("; from the commit on %.0f turns, the longest stretch into it %.1f ms (largest %.1f)",
                    benchutil::Median(f.commitTurns), benchutil::Median(f.commitLongest),
                    *std::max_element(f.commitLongest.begin(), f.commitLongest.end()));
    std::printf("\n");
}

// The time of one bare statement that steps to its end (ms).
double bareMs(sqlite3 *db, const char *sql)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    check(db, rc);
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e6;
}

// The month dialog at kDocs documents in one month: its opening (the lists
// read and counted, the window turning) with the month closed and open,
// beside the bare count of the open and the closed documents (one statement
// each) and the two statements the dialog counted with before; and the
// reopening, its first stretch (the check of the newest closed month inside
// its transaction, then the first slice of marks) and its longest turn,
// beside the closed list's statement the check ran before.
int months(Database &db, int rounds, Turns &turns, const QString &dir)
{
    sqlite3 *h = db.handle();
    const char *bareOpen = "SELECT count(*) FROM kadok WHERE wskzam = 0";
    const char *bareClosed = "SELECT count(*) FROM kadok WHERE wskzam > 0 OR wskzam < 0";
    const char *oldOpen = "SELECT k.miesiac, k.rok, IFNULL(dboko.nazwa, ''), k.n FROM (SELECT rok, miesiac, count(*) "
                          "AS n FROM kadok WHERE wskzam = 0 GROUP BY rok, miesiac) AS k, dboko WHERE dboko.rok = "
                          "k.rok AND dboko.miesiac = k.miesiac ORDER BY k.rok ASC, k.miesiac ASC";
    const char *oldClosed = "SELECT k.miesiac, k.rok, IFNULL(dboko.nazwa, ''), k.n FROM (SELECT rok, miesiac, count(*) "
                            "AS n FROM kadok WHERE wskzam > 0 OR wskzam < 0 GROUP BY rok, miesiac) AS k, dboko WHERE "
                            "dboko.rok = k.rok AND dboko.miesiac = k.miesiac ORDER BY k.rok DESC, k.miesiac DESC";
    Figures open[2], reopen;
    std::vector<double> bare[2], old[2], oldCheck, first;
    QString shown[2];
    for (int round = 0; round < rounds; ++round) {
        for (int closed = 1; closed >= 0; --closed) {
            bareMark(h, closed);
            (void)bareMs(h, bareOpen); // the same cache for every form
            turns.start();
            {
                dlgZamMies d(nullptr, &db);
                const double ms = turns.end();
                open[closed].add(ms, turns.longestNs / 1e6, peakMb());
                shown[closed] = (closed ? d.lstZamMies() : d.lstOtwMies())->ItemText(0);
            }
            bare[closed].push_back(bareMs(h, bareOpen) + bareMs(h, bareClosed));
            old[closed].push_back(bareMs(h, oldOpen) + bareMs(h, oldClosed));
        }
        bareMark(h, 1);
        oldCheck.push_back(bareMs(h, oldClosed));
        turns.start();
        OtworzMiesiac(db, 12, 2024);
        const double ms = turns.end();
        reopen.add(ms, turns.longestNs / 1e6, peakMb());
        first.push_back(turns.firstNs / 1e6);
    }
    bareMark(h, 0);
    std::printf("the month dialog at %d documents in one month, %d rounds, medians\n", kDocs, rounds);
    for (int closed = 1; closed >= 0; --closed) {
        std::printf("month %s (\"%s\"):\n", closed ? "closed" : "open", qPrintable(shown[closed]));
        print("dialog opened", open[closed]);
        std::printf("  bare counts (open + closed)         %9.1f ms\n", benchutil::Median(bare[closed]));
        std::printf("  the dialog's statements before      %9.1f ms\n", benchutil::Median(old[closed]));
        std::printf("  ratios: opening / bare counts %.2fx, longest turn / bare counts %.2fx, opening / before "
                    "%.2fx\n",
                    benchutil::Median(open[closed].ms) / benchutil::Median(bare[closed]),
                    benchutil::Median(open[closed].turnMs) / benchutil::Median(bare[closed]),
                    benchutil::Median(open[closed].ms) / benchutil::Median(old[closed]));
    }
    print("reopening", reopen);
    std::printf("  reopening's first stretch (its check and first slice) %.1f ms; the closed list's statement the "
                "check ran before %.1f ms (%.2fx)\n",
                benchutil::Median(first), benchutil::Median(oldCheck),
                benchutil::Median(first) / benchutil::Median(oldCheck));
    // Station B saving a document into the month every 20 ms: the counts
    // move under the dialog's reads, which begin again and the last time
    // hold the file to their end.
    {
        Figures withB;
        std::vector<double> waits;
        QString text;
        bareMark(h, 1);
        for (int round = 0; round < rounds; ++round) {
            benchutil::StationB b(db.path(), dir);
            turns.start();
            {
                dlgZamMies d(nullptr, &db);
                const double ms = turns.end();
                withB.add(ms, turns.longestNs / 1e6, peakMb());
                text = d.lstOtwMies()->ItemText(0) + QStringLiteral(" / ") + d.lstZamMies()->ItemText(0);
            }
            const benchutil::StationB::Said said = b.finish();
            waits.push_back(said.longestMs);
            std::printf("  with station B, round %d: %d saves, %d failed, its longest wait %.0f ms\n", round + 1,
                        said.saves, said.failed, said.longestMs);
        }
        bareMark(h, 0);
        std::printf("month closed, station B saving into it every 20 ms (\"%s\"):\n", qPrintable(text));
        print("dialog opened", withB);
        std::printf("  station B's longest wait %.0f ms (median of the rounds)\n", benchutil::Median(waits));
    }
    return 0;
}

// The machine's load as `uptime` gives it (1, 5 and 15 minutes).
std::string load()
{
    std::ifstream f("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    f >> a >> b >> c;
    char out[64];
    std::snprintf(out, sizeof out, "load %.1f %.1f %.1f", a, b, c);
    return out;
}

// The colleague at another station ("--colleague <file> <stop> <ms>"): every
// <ms> he reads (the last rows of register 1, the register being corrected,
// and the next number of his own register 2, as one user action), and every
// <ms> he saves a document into register 2 (one action, in a transaction),
// the saves on a connection and thread of their own so that a save waiting
// does not hold his reads back (his list stays open while he saves); each
// with the program's waits for another station (at most 8 s, then
// refused). Says "saving" once it runs and, once the stop file appears,
// "<reads> <reads refused> <reads over 1 s> <longest read ms> <saves>
// <saves refused> <longest save ms>".
int RunColleague(const QString &path, const QString &stop, int everyMs)
{
    std::atomic<bool> over{false};
    int saves = 0, savesRefused = 0;
    qint64 longestSave = 0;
    std::thread saver([&] {
        auto db = Database::open(path);
        while (!over) {
            QElapsedTimer t;
            t.start();
            try {
                const DatabaseAction action(BusyVerb::Save);
                Transaction tr(*db);
                benchutil::SaveNextKp(*db, 2);
                tr.commit();
                ++saves;
            } catch (const Error &) {
                ++savesRefused;
            }
            longestSave = std::max(longestSave, t.elapsed());
            QThread::msleep(everyMs);
        }
    });
    auto db = Database::open(path);
    int reads = 0, readsRefused = 0, readsSlow = 0;
    qint64 longestRead = 0;
    std::printf("saving\n");
    std::fflush(stdout);
    while (!QFile::exists(stop)) {
        QElapsedTimer t;
        t.start();
        try {
            const DatabaseAction action(BusyVerb::Read);
            Statement rows(*db, QStringLiteral("SELECT rowid, Numer, SaldoKonc FROM kadok WHERE indrka = 1 AND rok = "
                                               "2024 AND miesiac = 12 ORDER BY rowid DESC LIMIT 50"));
            while (rows.step()) {
            }
            Statement next(*db, QStringLiteral("SELECT CAST(Numer AS INTEGER) + 1 FROM kadok WHERE indrka = 2 AND rok "
                                               "= 2024 AND miesiac = 12 ORDER BY CAST(Numer AS INTEGER) DESC LIMIT 1"));
            next.step();
            ++reads;
        } catch (const Error &) {
            ++readsRefused;
        }
        longestRead = std::max(longestRead, t.elapsed());
        readsSlow += t.elapsed() > 1000;
        QThread::msleep(everyMs);
    }
    over = true;
    saver.join();
    std::printf("%d %d %d %lld %d %d %lld\n", reads, readsRefused, readsSlow, static_cast<long long>(longestRead),
                saves, savesRefused, static_cast<long long>(longestSave));
    return 0;
}

// The colleague run beside one step of the benchmark, and what it said.
class Colleague {
public:
    Colleague(const QString &path, const QString &dir, int everyMs) : m_stop(dir + QStringLiteral("/stop-colleague"))
    {
        QFile::remove(m_stop);
        benchutil::DieWithParent(m_p);
        m_p.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--colleague"), path, m_stop, QString::number(everyMs)});
        while (!m_out.contains("saving") && m_p.waitForReadyRead(20000))
            m_out += m_p.readAllStandardOutput();
        QThread::msleep(300); // a few of its reads and saves before the step
    }
    // Stops it a moment after the step; "reads ..." as it said them.
    std::string finish()
    {
        QThread::msleep(300);
        QFile f(m_stop);
        f.open(QIODevice::WriteOnly);
        f.close();
        m_p.waitForFinished(60000);
        m_out += m_p.readAllStandardOutput();
        const QList<QByteArray> v = m_out.trimmed().split('\n').last().split(' ');
        if (v.size() != 7)
            return "the colleague said nothing";
        char out[256];
        std::snprintf(out, sizeof out,
                      "reads %d, refused %d, over 1 s %d, longest %d ms; saves %d, refused %d, longest %d ms",
                      v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt(), v[6].toInt());
        readsRefused += v[1].toInt();
        readsSlow += v[2].toInt();
        savesRefused += v[5].toInt();
        return out;
    }
    int readsRefused = 0, readsSlow = 0, savesRefused = 0;

private:
    QString m_stop;
    QProcess m_p;
    QByteArray m_out;
};

// The turns of the corrector's window over 100 ms in the last step.
int g_longTurns = 0;

// The correction and the closing with a colleague reading and saving every
// `everyMs` (ours; the former way, every page the work changed written into
// the file at each turn; then the bare way on a plain connection of its own
// that waits for the colleague up to 10 s), each line with the time, the
// window's longest turn and its turns over 100 ms, the memory peak, the
// colleague's figures and the machine's load.
int colleague(Database &db, int rounds, Turns &turns, const QString &dir, int everyMs)
{
    sqlite3 *bare = nullptr;
    check(bare, sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &bare, SQLITE_OPEN_READWRITE, nullptr));
    sqlite3_busy_timeout(bare, 10000);
    ZapisOtoczenie env;
    env.userKey = QStringLiteral("AD");
    std::printf("a colleague reading and saving every %d ms, %d rounds\n", everyMs, rounds);
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < 6; ++step) {
            static const char *const names[] = {"correction", "former correction", "bare correction",
                                                "closing",    "former closing",    "bare closing"};
            // The former way: every page written into the file at each turn.
            const qint64 boundBefore = setLongWorkHeldBytes(step % 3 == 1 ? 1 : LongWorkHeldBytes);
            resetPeak();
            Colleague c(db.path(), dir, everyMs);
            turns.start();
            g_longTurns = 0;
            bool done = true;
            if (step < 2) {
                DokumentKasowy d;
                d.indrka = 1;
                d.Inddok = QStringLiteral("KP");
                d.Numer = QStringLiteral("2");
                d.poprawa = true;
                d.PoprawNumer = QStringLiteral("2");
                d.data = QDate(2024, 12, 1);
                d.Indopk = 1;
                d.SaldoPocz = Currency::fromInt(1);
                d.Kwota = *Currency::parse(QString::number(10 + 3 * round + step));
                d.SaldoKonc = *d.SaldoPocz + *d.Kwota;
                d.odczyt = ObrazDokumentuKasowego(db, 1, QStringLiteral("2"));
                const DatabaseAction action(BusyVerb::Save);
                const ZapisWynik w =
                    AskUntilAnswered(nullptr, [&](const Answers &a) { return ZapiszDokumentKasowy(db, d, env, a); });
                if (w.status != ZapisStatus::Zapisano) {
                    std::printf("    refused: %s\n", qPrintable(w.message));
                    done = false;
                }
            } else if (step == 2) {
                bareCorrection(bare, qint64(10 + 3 * round + step) * 10000);
            } else if (step < 5) {
                const DatabaseAction action(BusyVerb::Save);
                try {
                    ZamknijMiesiac(db, 12, 2024);
                } catch (const Error &e) {
                    std::printf("    refused: %s\n", e.what());
                    done = false;
                }
            } else {
                bareMark(bare, 1);
            }
            if (step % 3 < 2 && turns.clock.nsecsElapsed() - turns.lastNs > 100000000)
                ++g_longTurns; // the last stretch, to the step's end
            const double commitMs = turns.commitNs < 0 ? -1 : (turns.clock.nsecsElapsed() - turns.commitNs) / 1e6;
            const double ms = turns.end();
            const double peak = peakMb();
            const std::string said = c.finish();
            setLongWorkHeldBytes(boundBefore);
            if ((step == 3 || step == 4) && done)
                OtworzMiesiac(db, 12, 2024);
            if (step == 5)
                bareMark(bare, 0);
            if (step % 3 < 2)
                std::printf("  %-18s %8.0f ms (its commit %5.0f ms), longest turn %6.1f ms, turns over 100 ms %d, peak "
                            "%6.0f MB; colleague: %s; %s\n",
                            names[step], ms, commitMs, turns.longestNs / 1e6, g_longTurns, peak, said.c_str(),
                            load().c_str());
            else
                std::printf("  %-18s %8.0f ms (no turn), peak %6.0f MB; colleague: %s; %s\n", names[step], ms, peak,
                            said.c_str(), load().c_str());
            std::fflush(stdout);
        }
    }
    sqlite3_close(bare);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--station") {
        QCoreApplication app(argc, argv);
        return benchutil::RunKpStation(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                       benchutil::StationPaceOf(argc, argv));
    }
    if (argc >= 5 && QByteArray(argv[1]) == "--colleague") {
        QCoreApplication app(argc, argv);
        return RunColleague(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QByteArray(argv[4]).toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        kDocs = QByteArray(argv[1]).toInt();
    const int rounds = argc > 2 && QByteArray(argv[2]).toInt() > 0 ? QByteArray(argv[2]).toInt() : 3;
    // "closing" as the third argument: the program's closing (and reopening)
    // alone, so that both files see only the program's own writes.
    const bool closingOnly = argc > 3 && QByteArray(argv[3]) == "closing";
    // "months": the month dialog and the reopening's check alone.
    const bool monthsOnly = argc > 3 && QByteArray(argv[3]) == "months";
    // "colleague": the correction and the closing beside another station.
    const bool withColleague = argc > 3 && QByteArray(argv[3]) == "colleague";
    benchutil::YesDesktop yes;
    setDesktop(&yes);

    QLabel window;
    window.resize(600, 40);
    window.show();
    Frame frame;
    frame.line = &window;
    setMainFrame(&frame);
    Turns turns;
    setLongWorkHook([&](const QString &what, qint64 done, qint64 total) {
        if (done < 0) { // the work over: its line goes, no turn
            ShowLongWork(what, done, total);
            return;
        }
        turns.turn();
        if (turns.clock.nsecsElapsed() - turns.lastNs > 100000000)
            ++g_longTurns;
        ShowLongWork(what, done, total);
        turns.turned();
    });

    QTemporaryDir dir;
    QElapsedTimer filling;
    filling.start();
    const QString stamped = dir.filePath(QStringLiteral("stamps.mdb"));
    const QString bare = dir.filePath(QStringLiteral("nostamps.mdb"));
    {
        auto db = benchutil::CachedDatabase(stamped, QStringLiteral("longwork-%1").arg(kDocs), fill);
    }
    if (!QFile::copy(stamped, bare))
        return 1;
    std::unique_ptr<Database> files[2] = {Database::open(stamped), Database::open(bare)};
    {
        QStringList triggers;
        Statement st(*files[1], QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'"));
        while (st.step())
            triggers << st.value(0).toString();
        st.reset();
        for (const QString &t : triggers)
            files[1]->executeScript(QStringLiteral("DROP TRIGGER \"%1\"").arg(t));
    }
    for (auto &file : files)
        sqlite3_commit_hook(
            file->handle(),
            [](void *t) {
                static_cast<Turns *>(t)->commitNs = static_cast<Turns *>(t)->clock.nsecsElapsed();
                return 0;
            },
            &turns);
    std::printf("register of %d cash documents in one month (filled or copied in %.1f s), %d rounds, medians\n", kDocs,
                filling.elapsed() / 1000.0, rounds);

    if (monthsOnly) {
        const int rc = months(*files[0], rounds, turns, dir.path());
        setLongWorkHook({});
        setMainFrame(nullptr);
        setDesktop(nullptr);
        return rc;
    }

    if (withColleague) {
        const int pace = argc > 4 ? QByteArray(argv[4]).toInt() : 0;
        for (const int ms : {20, 1000})
            if (pace <= 0 || pace == ms)
                colleague(*files[0], rounds, turns, dir.path(), ms);
        setLongWorkHook({});
        setMainFrame(nullptr);
        setDesktop(nullptr);
        return 0;
    }

    ZapisOtoczenie env;
    env.userKey = QStringLiteral("AD");
    Figures fix[2], bareFix[2], close[2], bareClose[2];
    int told = 0;
    for (int round = 0; round < rounds; ++round) {
        // The files take turns at going first, so that neither always meets
        // the cache the other left.
        for (int i = 0; i < 2; ++i) {
            const int f = (i + round) % 2;
            Database &db = *files[f];
            if (closingOnly) {
                turns.start();
                ZamknijMiesiac(db, 12, 2024);
                const double cbefore = turns.beforeCommit(), ccommit = turns.fromCommit();
                const double cms = turns.end();
                close[f].add(cms, turns.longestNs / 1e6, peakMb(), cbefore, ccommit);
                close[f].addCommit(turns);
                OtworzMiesiac(db, 12, 2024);
                continue;
            }
            // Correction of document 2 through the engine's save.
            DokumentKasowy d;
            d.indrka = 1;
            d.Inddok = QStringLiteral("KP");
            d.Numer = QStringLiteral("2");
            d.poprawa = true;
            d.PoprawNumer = QStringLiteral("2");
            d.data = QDate(2024, 12, 1);
            d.Indopk = 1;
            d.SaldoPocz = Currency::fromInt(1);
            d.Kwota = *Currency::parse(QString::number(5 + 2 * round));
            d.SaldoKonc = *d.SaldoPocz + *d.Kwota;
            d.odczyt = ObrazDokumentuKasowego(db, 1, QStringLiteral("2")); // as the editor read it
            resetPeak();
            turns.start();
            const ZapisWynik w =
                AskUntilAnswered(nullptr, [&](const Answers &a) { return ZapiszDokumentKasowy(db, d, env, a); });
            const double before = turns.beforeCommit(), commit = turns.fromCommit();
            const double ms = turns.end();
            if (w.status != ZapisStatus::Zapisano) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(w.message));
                return 1;
            }
            told += turns.count;
            fix[f].add(ms, turns.longestNs / 1e6, peakMb(), before, commit);
            fix[f].addCommit(turns);

            resetPeak();
            turns.start();
            bareCorrection(db.handle(), qint64(6 + 2 * round) * 10000);
            const double bms = turns.end();
            bareFix[f].add(bms, bms, peakMb());

            // The month's closing, then its reopening (not timed).
            resetPeak();
            turns.start();
            ZamknijMiesiac(db, 12, 2024);
            const double cbefore = turns.beforeCommit(), ccommit = turns.fromCommit();
            const double cms = turns.end();
            close[f].add(cms, turns.longestNs / 1e6, peakMb(), cbefore, ccommit);
            close[f].addCommit(turns);
            OtworzMiesiac(db, 12, 2024);

            resetPeak();
            turns.start();
            bareMark(db.handle(), 1);
            const double bcms = turns.end();
            bareClose[f].add(bcms, bcms, peakMb());
            bareMark(db.handle(), 0);
        }
    }
    const char *names[2] = {"with the stamps' triggers", "without them"};
    if (closingOnly) {
        for (int f = 0; f < 2; ++f) {
            std::printf("%s:\n", names[f]);
            print("month closing", close[f]);
        }
        std::printf("with the stamps / without: closing %.2fx\n",
                    benchutil::Median(close[0].ms) / benchutil::Median(close[1].ms));
        setLongWorkHook({});
        setMainFrame(nullptr);
        setDesktop(nullptr);
        return 0;
    }
    for (int f = 0; f < 2; ++f) {
        std::printf("%s:\n", names[f]);
        print("correction of document 2", fix[f]);
        print("bare correction", bareFix[f]);
        print("month closing", close[f]);
        print("bare closing", bareClose[f]);
        std::printf("  ratios to bare: correction %.2fx, closing %.2fx\n",
                    benchutil::Median(fix[f].ms) / benchutil::Median(bareFix[f].ms),
                    benchutil::Median(close[f].ms) / benchutil::Median(bareClose[f].ms));
    }
    std::printf("with the stamps / without: correction %.2fx (bare %.2fx), closing %.2fx (bare %.2fx)\n",
                benchutil::Median(fix[0].ms) / benchutil::Median(fix[1].ms),
                benchutil::Median(bareFix[0].ms) / benchutil::Median(bareFix[1].ms),
                benchutil::Median(close[0].ms) / benchutil::Median(close[1].ms),
                benchutil::Median(bareClose[0].ms) / benchutil::Median(bareClose[1].ms));
    std::printf("turns of the event loop the corrections gave: %d\n", told);
    setLongWorkHook({});
    setMainFrame(nullptr);
    setDesktop(nullptr);
    return 0;
}
