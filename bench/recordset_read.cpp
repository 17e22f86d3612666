// Reading 100,000 cash-document rows: a bare engine loop against Recordset.
// Prints both times and their ratio.
#include "core/recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sqlcipher/sqlite3.h>

namespace {

// Number of rows that fill writes and that each reader walks through. It also appears in the
// printed write-time line.
constexpr int kRows = 100000;

// A checksum that each reader builds from every field of every row. Main compares the three
// results to confirm the readers saw identical values.
struct Sums {
    // The sum of Id, Rejestr, both raw currency amounts and the day of the month, over all rows.
    qint64 ints = 0;
    // The total QString length of Rodzaj, Numer and Kontrahent, over all rows.
    qint64 chars = 0;
};

// Creates the table and inserts kRows rows in one transaction, reusing a single prepared insert
// that is reset and rebound for each row.
void fill(lumo::Database &db)
{
    db.executeScript(
        QStringLiteral("CREATE TABLE kadok (Id INTEGER PRIMARY KEY AUTOINCREMENT, Rejestr INTEGER, Rodzaj TEXT,"
                       " Numer TEXT, Data TEXT, Przychod INTEGER, Rozchod INTEGER, Kontrahent TEXT)"));
    db.begin();
    lumo::Statement ins(db, QStringLiteral("INSERT INTO kadok (Rejestr, Rodzaj, Numer, Data, Przychod,"
                                           " Rozchod, Kontrahent) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QDate start(2021, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        // Every third row (i = 0, 3, 6…) is a "KW" outflow with Przychod 0, and the others are
        // "KP" inflows with Rozchod 0. For example, i = 1 gives Rejestr 2, "KP/2/2021", 2021-01-02
        // and a raw Przychod of 1234600.
        const bool in = i % 3 != 0;
        // Resetting before binding lets the same prepared insert run again for the next row.
        ins.reset();
        ins.bindAll({1 + i % 4, in ? QStringLiteral("KP") : QStringLiteral("KW"),
                     QStringLiteral("%1/%2/2021").arg(in ? "KP" : "KW").arg(i + 1), start.addDays(i % 365),
                     QVariant::fromValue(lumo::Currency::fromRaw(in ? 1234500 + i * 100 : 0)),
                     QVariant::fromValue(lumo::Currency::fromRaw(in ? 0 : 99900 + i)),
                     QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” nr %1").arg(i % 500)});
        while (ins.step()) {
        }
    }
    // A single commit after all rows, so main's printed write time covers the whole transaction.
    db.commit();
}

// Shared by all three readers. The index-based readers rely on this column order: 0 is Id, through
// to 7, Kontrahent.
const char *kSql = "SELECT Id, Rejestr, Rodzaj, Numer, Data, Przychod, Rozchod, Kontrahent FROM kadok";

Sums readBare(lumo::Database &db)
{
    Sums s;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), kSql, -1, &st, nullptr);
    // Decodes the column as UTF-8 using its byte count from sqlite3_column_bytes, rather than
    // scanning for a terminating zero.
    auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        const qint64 reg = sqlite3_column_int64(st, 1);
        const QString kind = text(2);
        const QString number = text(3);
        // The date text is parsed as an ISO date, and only its day() enters the checksum.
        const QDate date = QDate::fromString(text(4), Qt::ISODate);
        const lumo::Currency in = lumo::Currency::fromRaw(sqlite3_column_int64(st, 5));
        const lumo::Currency out = lumo::Currency::fromRaw(sqlite3_column_int64(st, 6));
        const QString name = text(7);
        // The same fields and arithmetic as the other two readers, so matching totals mean
        // matching reads.
        s.ints += id + reg + in.raw() + out.raw() + date.day();
        s.chars += kind.size() + number.size() + name.size();
    }
    sqlite3_finalize(st);
    return s;
}

// Every field by index into the same C++ values as the bare loop.
Sums readRecordset(lumo::Database &db)
{
    Sums s;
    // The Recordset is bound to the database, and it runs the query on open. Rows are then visited
    // with eof and moveNext.
    lumo::Recordset rs(db);
    rs.open(QString::fromLatin1(kSql));
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 id = rs.value(0).toLongLong();
        const qint64 reg = rs.value(1).toLongLong();
        const QString kind = rs.value(2).toString();
        const QString number = rs.value(3).toString();
        // Goes through the same string-to-date parse as the bare loop, so both do the same
        // conversion work.
        const QDate date = QDate::fromString(rs.value(4).toString(), Qt::ISODate);
        const lumo::Currency in = lumo::Currency::fromRaw(rs.value(5).toLongLong());
        const lumo::Currency out = lumo::Currency::fromRaw(rs.value(6).toLongLong());
        const QString name = rs.value(7).toString();
        s.ints += id + reg + in.raw() + out.raw() + date.day();
        s.chars += kind.size() + number.size() + name.size();
    }
    return s;
}

// The same values by field name and the typed helpers, as the windows read them.
Sums readRecordsetByName(lumo::Database &db)
{
    Sums s;
    lumo::Recordset rs(db);
    rs.open(QString::fromLatin1(kSql));
    for (; !rs.eof(); rs.moveNext()) {
        // Every field is looked up by name on every row, using the typed helpers in place of
        // value(index).
        const qint64 id = rs.integer(QStringLiteral("Id"));
        const qint64 reg = rs.integer(QStringLiteral("Rejestr"));
        const QString kind = rs.text(QStringLiteral("Rodzaj"));
        const QString number = rs.text(QStringLiteral("Numer"));
        const QDate date = rs.date(QStringLiteral("Data"));
        const lumo::Currency in = rs.currency(QStringLiteral("Przychod"));
        const lumo::Currency out = rs.currency(QStringLiteral("Rozchod"));
        const QString name = rs.text(QStringLiteral("Kontrahent"));
        s.ints += id + reg + in.raw() + out.raw() + date.day();
        s.chars += kind.size() + number.size() + name.size();
    }
    return s;
}

// Returns the process's minor page faults so far, read through getrusage, so callers can take the
// difference around a run.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Runs f five times; returns the first (cold) and the best time in ms. The
// first run's page faults (memory touched for the first time) go to faults.
template <class F>
std::pair<double, double> timed(F f, Sums &sums, long &faults)
{
    // bestMs starts far above any real time, so the first run always sets it.
    double first = 0, bestMs = 1e18;
    for (int run = 0; run < 5; ++run) {
        const long before = minorFaults();
        QElapsedTimer t;
        t.start();
        // Each run overwrites sums, so the values from the last of the five runs are what main
        // compares.
        sums = f();
        const double ms = t.nsecsElapsed() / 1e6;
        if (run == 0) {
            first = ms;
            // Faults are counted only around the first run, which is the one that first touches
            // its memory.
            faults = minorFaults() - before;
        }
        bestMs = std::min(bestMs, ms);
    }
    return {first, bestMs};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The temporary folder and the database file inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    lumo::OpenOptions o;
    o.create = true;
    // create is set so the database file is made inside the new empty folder.
    auto db = lumo::Database::open(dir.filePath(QStringLiteral("bench.mdb")), o);
    QElapsedTimer t;
    t.start();
    fill(*db);
    std::printf("write %d rows in one transaction: %.1f ms\n", kRows, t.nsecsElapsed() / 1e6);

    Sums bare, rec, named;
    long bareFaults = 0, recFaults = 0, namedFaults = 0;
    const auto [bareFirst, bareMs] = timed([&] { return readBare(*db); }, bare, bareFaults);
    const auto [recFirst, recMs] = timed([&] { return readRecordset(*db); }, rec, recFaults);
    const auto [namedFirst, namedMs] = timed([&] { return readRecordsetByName(*db); }, named, namedFaults);
    std::printf("bare sqlite3_step loop:     first %.1f ms, best of 5 %.1f ms\n", bareFirst, bareMs);
    std::printf("Recordset, by index:        first %.1f ms, best of 5 %.1f ms\n", recFirst, recMs);
    std::printf("Recordset, by name, typed:  first %.1f ms, best of 5 %.1f ms\n", namedFirst, namedMs);
    // A ratio above 1 means slower than the bare loop; for example, 12 ms against 8 ms prints
    // 1.50.
    std::printf("ratio to bare (best): by index %.2f, by name %.2f; first runs %.2f, %.2f\n", recMs / bareMs,
                namedMs / bareMs, recFirst / bareFirst, namedFirst / bareFirst);
    // A Recordset keeps the rows it read (it can move back); its first read
    // takes that memory from the system, later ones reuse it.
    std::printf("page faults of the first run: bare %ld, by index %ld, by name %ld\n", bareFaults, recFaults,
                namedFaults);
    // Prints "yes" only when both checksum fields of both Recordset readers equal those of the
    // bare loop.
    const bool same =
        bare.ints == rec.ints && bare.chars == rec.chars && bare.ints == named.ints && bare.chars == named.chars;
    std::printf("same values read: %s\n", same ? "yes" : "NO");
    return 0;
}
