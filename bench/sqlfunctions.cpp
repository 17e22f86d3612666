// Figures for the SQL functions on a connection: sorting names with the PL
// collation, a LIKE scan and Val ordering, over an in-memory table.
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

#include "core/sqlfunctions.h"

namespace {
// Prepares, steps through every row and finalizes one statement, then prints the SQL, the row
// count and the elapsed time. The time includes preparation, and rows are only counted, not read.
double run(sqlite3 *db, const char *sql)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%-70s %6d rows %9.2f ms\n", sql, rows, ms);
    return ms;
}
} // namespace

int main()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The functions must be registered before any statement names the PL collation or Val.
    lumo::RegisterSqlFunctions(db);
    sqlite3_exec(db, "CREATE TABLE k(name TEXT, numer TEXT)", nullptr, nullptr, nullptr);
    const QString letters = QStringLiteral("aąbcćdeęfghijklłmnńoóprsśtuwyzźżAĄBCĆŁŚŻ ");
    auto *rng = QRandomGenerator::global();
    // One transaction wraps all 50,000 inserts.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO k VALUES (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < 50000; ++i) {
        QString name;
        // Names are 8 to 27 characters long, since bounded(20) yields 0 to 19, which is added to
        // 8.
        for (int j = 0, n = 8 + int(rng->bounded(20)); j < n; ++j)
            name += letters[int(rng->bounded(letters.size()))];
        const QByteArray u = name.toUtf8();
        const QByteArray num = QByteArray::number(rng->bounded(1000)) + "/2024";
        // SQLITE_TRANSIENT has SQLite copy the bytes, as u and num are destroyed at the end of
        // each iteration.
        sqlite3_bind_text(ins, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, num.constData(), int(num.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    // The plain ORDER BY gives the default ordering as a baseline for the PL collation on the next
    // line.
    run(db, "SELECT name FROM k ORDER BY name");
    run(db, "SELECT name FROM k ORDER BY name COLLATE PL");
    run(db, "SELECT name FROM k WHERE name LIKE '*ł?[a-c]*'");
    run(db, "SELECT numer FROM k ORDER BY Val(numer) DESC");
    sqlite3_close(db);
    return 0;
}
