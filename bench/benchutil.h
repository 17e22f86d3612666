#pragma once
// What the benchmarks share: a fresh database file with the program's schema,
// and a check of SQLite's raw calls used to fill large tables fast.
#include "core/database.h"
#include "core/schema.h"
#include "platform/desktop.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <csignal>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace benchutil {

// Before a timed part: the heap's freed blocks merged and given back, so
// that what the part before freed (a bare sorted read leaves a million
// small blocks) is not paid by the next part's first allocation.
inline void SettleHeap() { malloc_trim(0); }

// A child process of the benchmark (a busy loop, another station) dies with
// it, even when the benchmark is killed: the kernel sends it SIGKILL when
// its parent ends.
inline void DieWithParent(QProcess &p)
{
    const pid_t parent = getpid();
    p.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The benchmark ended before the line above: end now.
        if (getppid() != parent)
            _exit(1);
    });
}

// Busy loops on every core twice over (a machine loaded as a busy office
// computer or CI runner) while the object lives; they die with the
// benchmark.
struct BusyLoad {
    std::vector<QProcess *> loops;
    explicit BusyLoad(bool on)
    {
        if (!on)
            return;
        for (int i = 0; i < 2 * QThread::idealThreadCount(); ++i) {
            auto *p = new QProcess;
            DieWithParent(*p);
            p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loops.push_back(p);
        }
    }
    ~BusyLoad()
    {
        for (QProcess *p : loops) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;
};

// How station B saves: into which register, how often. The default is
// the benchmarks' own (register 1, every 20 ms); a colleague at another
// register saving once a second is {2, 1000}.
struct StationPace {
    int registerKey = 1;
    int everyMs = 20;
    bool isDefault() const { return registerKey == 1 && everyMs == 20; }
};

// The pace a station was started with: "--station <file> <stop> [<register>
// <ms>]" (argv[4], argv[5]).
inline StationPace StationPaceOf(int argc, char **argv)
{
    StationPace pace;
    if (argc >= 6) {
        pace.registerKey = std::atoi(argv[4]);
        pace.everyMs = std::atoi(argv[5]);
    }
    return pace;
}

// Station B's own loop (each benchmark's station(), run as "--station"):
// opens the file, says "saving", then saves through `save` (the save's
// ordinal given, in a transaction of its own) as often as the pace says
// until the stop file appears; prints the first failure ("error: ..."),
// with `printWaits` each save over 100 ms ("wait <start> <ms>"), and last
// "<saves> <failed> <longest ms>" (StationB::finish reads them).
inline int RunStation(const QString &path, const QString &stop, const StationPace &pace,
                      const std::function<void(lumo::Database &, int ordinal)> &save, bool printWaits)
{
    auto db = lumo::Database::open(path);
    qint64 longest = 0;
    int saves = 0, failed = 0;
    std::printf("saving\n");
    std::fflush(stdout);
    while (!QFile::exists(stop)) {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        try {
            lumo::Transaction tr(*db);
            save(*db, saves + failed);
            tr.commit();
            ++saves;
        } catch (const lumo::Error &e) {
            if (!failed)
                std::printf("error: %s\n", e.what());
            ++failed;
        }
        const qint64 waited = t.elapsed();
        if (printWaits && waited > 100)
            std::printf("wait %lld %lld\n", static_cast<long long>(start), static_cast<long long>(waited));
        longest = std::max(longest, waited);
        QThread::msleep(pace.everyMs);
    }
    std::printf("%d %d %lld\n", saves, failed, static_cast<long long>(longest));
    return 0;
}

// Station B's usual save: a KP into the pace's register, numbered by the
// station's process and the save's ordinal ("B1234-7").
inline int RunKpStation(const QString &path, const QString &stop, const StationPace &pace)
{
    const QString prefix = QStringLiteral("B%1-").arg(QCoreApplication::applicationPid());
    return RunStation(
        path, stop, pace,
        [&](lumo::Database &db, int ordinal) {
            db.execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                                      "VALUES (?, ?, '2024-12-31', 12, 2024, 'KP', 1, 10000)"),
                       {pace.registerKey, prefix + QString::number(ordinal)});
        },
        true);
}

// A KP into the register numbered as the save numbers it: the next after
// the register's last in December 2024, found along the number's index
// (marked by its remark "B" for the cleanup).
inline void SaveNextKp(lumo::Database &db, int registerKey)
{
    db.execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, Uwagi) "
                              "VALUES (?1, ifnull((SELECT CAST(Numer AS INTEGER) + 1 FROM kadok WHERE indrka = ?1 "
                              "AND rok = 2024 AND miesiac = 12 ORDER BY CAST(Numer AS INTEGER) DESC LIMIT 1), 1), "
                              "'2024-12-31', 12, 2024, 'KP', 1, 10000, 'B')"),
               {registerKey});
}

// Station B: this benchmark's own program run as "--station <file> <stop>"
// (and the pace, when not the default), saving into the file until the stop
// file appears (each benchmark's station() answers that). Made, it has said
// it saves and had 200 ms to go;
// finish() lets 200 ms more pass, stops it and gives what it said: its
// saves, failures and longest wait (its last line, "<saves> <failed>
// <ms>"), and its waits over 100 ms ("wait <start> <ms>"); its error lines
// are printed.
class StationB {
public:
    struct Said {
        int saves = 0, failed = 0;
        double longestMs = 0;
        std::vector<std::pair<qint64, qint64>> waits; // start, ms
    };
    StationB(const QString &path, const QString &dir, StationPace pace = {}) : m_stop(dir + QStringLiteral("/stop"))
    {
        QFile::remove(m_stop);
        DieWithParent(m_b);
        QStringList args{QStringLiteral("--station"), path, m_stop};
        if (!pace.isDefault())
            args << QString::number(pace.registerKey) << QString::number(pace.everyMs);
        m_b.start(QCoreApplication::applicationFilePath(), args);
        while (!m_out.contains("saving") && m_b.waitForReadyRead(20000))
            m_out += m_b.readAllStandardOutput();
        QThread::msleep(200);
    }
    Said finish()
    {
        QThread::msleep(200);
        QFile f(m_stop);
        f.open(QIODevice::WriteOnly);
        f.close();
        m_b.waitForFinished(60000);
        m_out += m_b.readAllStandardOutput();
        Said said;
        for (const QByteArray &line : m_out.split('\n')) {
            if (line.startsWith("error:"))
                std::fprintf(stderr, "  station B: %s\n", line.constData());
            if (line.startsWith("wait ")) {
                const QList<QByteArray> v = line.split(' ');
                said.waits.push_back({v.value(1).toLongLong(), v.value(2).toLongLong()});
            }
        }
        const QList<QByteArray> last = m_out.trimmed().split('\n').last().split(' ');
        if (last.size() == 3) {
            said.saves = last[0].toInt();
            said.failed = last[1].toInt();
            said.longestMs = last[2].toDouble();
        }
        return said;
    }

private:
    QString m_stop;
    QProcess m_b;
    QByteArray m_out;
};

// Answers every question with Yes, as the user correcting a document does.
class YesDesktop final : public lumo::Desktop {
public:
    lumo::MsgAnswer message(const lumo::MessageRequest &r) override
    {
        return lumo::buttonsOffer(r.buttons, lumo::MsgAnswer::Yes) ? lumo::MsgAnswer::Yes : lumo::MsgAnswer::Ok;
    }
    bool inputBox(const QString &, const QString &, QString &, QWidget *) override { return false; }
    QString openFile(const lumo::FileRequest &) override { return {}; }
    QString saveFile(const lumo::FileRequest &) override { return {}; }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return {}; }
    QString choosePrinter(const QString &, QWidget *) override { return {}; }
    bool chooseColor(QColor &, QWidget *) override { return false; }
    bool shellOpen(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &, const QString &) override { return false; }
    bool keyState(lumo::KeyState) override { return false; }
    bool sendMail(const QString &, const QString &, const QString &, const QStringList &) override { return false; }
};

// Ends the benchmark with SQLite's message when a raw call failed.
inline void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A new database file at path with every table of the program.
inline std::unique_ptr<lumo::Database> NewSchemaDatabase(const QString &path)
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    return db;
}

inline void exec(sqlite3 *db, const char *sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// A database of the program's schema at path, filled by `fill`. With
// LUMO_BENCH_DATA set, the filled file is kept in that folder under `name`
// and the schema's fingerprint (a changed schema fills afresh) and a later run
// copies it instead of filling; the copy at path is the run's to change.
// `filled` tells whether this run filled it.
inline std::unique_ptr<lumo::Database> CachedDatabase(const QString &path, const QString &name,
                                                      const std::function<void(lumo::Database &)> &fill,
                                                      bool *filled = nullptr)
{
    auto db = NewSchemaDatabase(path);
    const QString folder = qEnvironmentVariable("LUMO_BENCH_DATA");
    if (filled)
        *filled = true;
    if (folder.isEmpty()) {
        fill(*db);
        return db;
    }
    QCryptographicHash schema(QCryptographicHash::Sha1);
    {
        lumo::Statement st(*db, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"));
        while (st.step())
            schema.addData(st.value(0).toString().toUtf8());
    }
    QDir().mkpath(folder);
    const QString kept = QDir(folder).filePath(
        name + QLatin1Char('-') + QString::fromLatin1(schema.result().toHex().left(12)) + QStringLiteral(".mdb"));
    if (!QFile::exists(kept)) {
        fill(*db);
        db.reset();
        const QString part = kept + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(path, part) || !QFile::rename(part, kept)) {
            std::fprintf(stderr, "cannot keep %s\n", qPrintable(kept));
            std::exit(1);
        }
        return lumo::Database::open(path, lumo::OpenOptions{});
    }
    db.reset();
    QFile::remove(path);
    if (!QFile::copy(kept, path)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(kept));
        std::exit(1);
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (filled)
        *filled = false;
    return lumo::Database::open(path, lumo::OpenOptions{});
}

// The date of document i of n: all in December 2024, or spread over 2017-2024.
inline QDate RegisterDate(int i, int n, bool spread)
{
    if (!spread)
        return QDate(2024, 12, 1 + int(qint64(i) * 30 / n));
    return QDate(2017, 1, 1).addDays(int(qint64(i) * 2920 / n));
}

// The middle value of the runs (the upper one of an even count).
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The months 1.2017-12.2025 of the month list, as a filled database has them.
inline void FillMonths(sqlite3 *h)
{
    for (int y = 2017; y <= 2025; ++y)
        for (int m = 1; m <= 12; ++m)
            benchutil::exec(h, QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (%1, %2, '%1.%2')")
                                   .arg(m)
                                   .arg(y)
                                   .toUtf8()
                                   .constData());
}

// Register 1 ("Kasa", numbered "Numer", no automatic reports) with `docs`
// receipts of 1.00, balances chained from 0, every document in
// daily report "1" (the register's only report, dated on the last day).
inline void FillRegister(lumo::Database &db, int docs, bool spread)
{
    sqlite3 *h = db.handle();
    benchutil::exec(h, "BEGIN");
    FillMonths(h);
    benchutil::exec(h, "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP')");
    benchutil::exec(h,
                    "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, NumSzablon, "
                    "AutoRaport) VALUES (1, 'Kasa', 'S', 'PLN', 0, 0, 0, 'Numer', 0)");
    benchutil::exec(h, "INSERT INTO karap (indrka, Numer, data, miesiac, rok) VALUES (1, '1', '2024-12-31', 12, 2024)");
    sqlite3_stmt *ins = nullptr;
    check(h, sqlite3_prepare_v2(h,
                                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, "
                                "SaldoPocz, Ma, SaldoKonc, Numrap, wskzam) VALUES (1, ?, ?, ?, ?, 'KP', 1, ?, ?, ?, ?, "
                                "'1', 0)",
                                -1, &ins, nullptr));
    static const char *const titles[] = {"Wpłata utargu", "Zwrot zaliczki", "Sprzedaż gotówkowa", "Zapłata za fakturę",
                                         "Wpłata do kasy"};
    char num[16], day[16];
    for (int i = 0; i < docs; ++i) {
        const QDate d = RegisterDate(i, docs, spread);
        std::snprintf(num, sizeof num, "%d", i + 1);
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        sqlite3_bind_text(ins, 1, num, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, day, -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 3, d.month());
        sqlite3_bind_int(ins, 4, d.year());
        sqlite3_bind_text(ins, 5, titles[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 6, qint64(i) * 10000);
        sqlite3_bind_int64(ins, 7, 10000);
        sqlite3_bind_int64(ins, 8, qint64(i + 1) * 10000);
        check(h, sqlite3_step(ins));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    benchutil::exec(h, "COMMIT");
}

// Contractors' names as a firm's book has them (FillContractorNames): a few
// hundred thousand distinct, in both cases, with Polish letters, in no order
// of the documents' keys, every tenth document without one.
inline void ContractorName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    static const char *const kinds[] = {"", "Firma ", "PHU ", "Zakład ", "sklep "};
    static const char *const names[] = {
        "Łukasiewicz", "Żółkiewski", "Kowalski",    "Nowak",     "Ćwikła",      "Śliwiński", "Źrebiec",
        "Zieliński",   "Lis",        "Wójcik",      "kamiński",  "Lewandowski", "Dąbrowski", "Szymański",
        "Woźniak",     "Kozłowski",  "Jankowski",   "Mazur",     "Kwiatkowski", "Krawczyk",  "Piotrowski",
        "Grabowski",   "Nowakowski", "Pawłowski",   "Michalski", "Adamczyk",    "Dudek",     "Zając",
        "Wieczorek",   "Jabłoński",  "Król",        "Majewski",  "Olszewski",   "Jaworski",  "Wróbel",
        "Malinowski",  "Pawlak",     "Witkowski",   "Walczak",   "Stępień",     "Górski",    "Rutkowski",
        "Michalak",    "Sikora",     "Ostrowski",   "Baran",     "Duda",        "Szewczyk",  "ŁOŚ",
        "Pietrzak",    "Marciniak",  "Wróblewski",  "Zalewski",  "Jakubowski",  "Jasiński",  "Zawadzki",
        "Sadowski",    "Bąk",        "Chmielewski", "Włodarczyk"};
    static const char *const first[] = {"Jan",  "Anna", "Łucja", "Żaneta", "ćwierć",
                                        "Adam", "Ewa",  "Zenon", "Ścibor", "Olga"};
    const qint64 i = sqlite3_value_int64(argv[0]);
    if (i % 10 == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const quint64 h = quint64(i) * 2654435761u;
    const QByteArray n = QByteArray(kinds[h % 5]) + names[(h / 5) % 60] + ' ' + first[(h / 300) % 10] + ' '
                         + QByteArray::number(qint64((h / 3000) % 97));
    sqlite3_result_text(ctx, n.constData(), int(n.size()), SQLITE_TRANSIENT);
}

// Every document of the file given a contractor's name (ContractorName).
inline void FillContractorNames(lumo::Database &db)
{
    sqlite3_create_function(db.handle(), "bench_name", 1, SQLITE_UTF8, nullptr, ContractorName, nullptr, nullptr);
    exec(db.handle(), "UPDATE kadok SET Nazkon = bench_name(rowid)");
    sqlite3_create_function(db.handle(), "bench_name", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
}

// Register 1 ("Kasa dzienna") that makes daily reports: numbered
// automatically by "Numer/Rok[4]" (yearly; "Numer/Miesiąc/Rok[4]" monthly),
// `docs` receipts of 1.00 dated a month before RegisterDate's dates (all in
// November 2024, or over 12.2016-11.2024), so that the next save opens a
// month; balances chained from 0, every document in the report of its day
// and each day's report (numbered the same way) with its first and last
// number and its sums, as the program keeps them.
inline void FillDailyReportRegister(lumo::Database &db, int docs, bool spread, bool monthly = false)
{
    sqlite3 *h = db.handle();
    benchutil::exec(h, "BEGIN");
    FillMonths(h);
    benchutil::exec(h, "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP')");
    benchutil::exec(h, monthly ? "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, "
                                 "NumSzablon, AutoRaport) VALUES (1, 'Kasa dzienna', 'S', 'PLN', 1, 0, 1, "
                                 "'Numer/Miesiąc/Rok[4]', 1)"
                               : "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, "
                                 "NumSzablon, AutoRaport) VALUES (1, 'Kasa dzienna', 'S', 'PLN', 1, 0, 0, "
                                 "'Numer/Rok[4]', 1)");
    sqlite3_stmt *ins = nullptr, *rap = nullptr;
    check(h, sqlite3_prepare_v2(h,
                                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, "
                                "SaldoPocz, Ma, SaldoKonc, Numrap, wskzam) VALUES (1, ?, ?, ?, ?, 'KP', 1, "
                                "'Wpłata utargu', ?, 10000, ?, ?, 0)",
                                -1, &ins, nullptr));
    check(h, sqlite3_prepare_v2(h,
                                "INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, dataod, "
                                "datado, SaldoPocz, SumaMa, SaldoKonc, wskzam) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?2, "
                                "?2, ?7, ?8, ?9, 0)",
                                -1, &rap, nullptr));
    struct Day {
        QDate date;
        QByteArray report, first, last;
        qint64 opening = 0, ma = 0;
    } day;
    auto closeDay = [&] {
        if (!day.date.isValid())
            return;
        const QByteArray iso = day.date.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(rap, 1, day.report.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rap, 2, iso.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(rap, 3, day.date.month());
        sqlite3_bind_int(rap, 4, day.date.year());
        sqlite3_bind_text(rap, 5, day.first.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(rap, 6, day.last.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(rap, 7, day.opening);
        sqlite3_bind_int64(rap, 8, day.ma);
        sqlite3_bind_int64(rap, 9, day.opening + day.ma);
        check(h, sqlite3_step(rap));
        sqlite3_reset(rap);
    };
    int year = 0, month = 0, number = 0, report = 0;
    char num[24], dayText[16];
    for (int i = 0; i < docs; ++i) {
        const QDate d = RegisterDate(i, docs, spread).addMonths(-1);
        if (d.year() != year || (monthly && d.month() != month)) {
            year = d.year();
            month = d.month();
            number = 0;
            report = 0;
        }
        if (d != day.date) {
            closeDay();
            day = Day{};
            day.date = d;
            day.report = QByteArray::number(++report) + '/'
                         + (monthly ? QByteArray::number(month).rightJustified(2, '0') + '/' : QByteArray())
                         + QByteArray::number(year);
            day.opening = qint64(i) * 10000;
        }
        if (monthly)
            std::snprintf(num, sizeof num, "%d/%02d/%d", ++number, month, year);
        else
            std::snprintf(num, sizeof num, "%d/%d", ++number, year);
        std::snprintf(dayText, sizeof dayText, "%04d-%02d-%02d", d.year(), d.month(), d.day());
        if (day.first.isEmpty())
            day.first = num;
        day.last = num;
        day.ma += 10000;
        sqlite3_bind_text(ins, 1, num, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, dayText, -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 3, d.month());
        sqlite3_bind_int(ins, 4, d.year());
        sqlite3_bind_int64(ins, 5, qint64(i) * 10000);
        sqlite3_bind_int64(ins, 6, qint64(i + 1) * 10000);
        sqlite3_bind_text(ins, 7, day.report.constData(), -1, SQLITE_TRANSIENT);
        check(h, sqlite3_step(ins));
        sqlite3_reset(ins);
    }
    closeDay();
    sqlite3_finalize(ins);
    sqlite3_finalize(rap);
    benchutil::exec(h, "COMMIT");
}

} // namespace benchutil
