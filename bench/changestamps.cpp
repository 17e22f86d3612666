// The change stamps' cost, on a register of 100,000 documents (one month):
//
// - what the triggers add to a write: a new document (one insert in its
//   transaction) and a correction near the start (every later balance
//   written again), each on the file with the triggers beside the same
//   file with none;
// - a reader's question after another station's commit (the page cache
//   gone, as after every foreign commit): the scope's stamp
//   (ChangeStampReader::read) beside `PRAGMA data_version` alone and beside
//   a bare read of one row by its key.
//
//   bench_changestamps [documents]      (default 100000)
//
// Medians of 15 (writes) and 200 (reads).
#include "benchutil.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using benchutil::check;
using benchutil::exec;

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

void newDocument(sqlite3 *db, int n)
{
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                                 "SaldoKonc, Numrap) VALUES (1, ?, '2024-12-31', 12, 2024, 'KP', 1, 0, 10000, 10000, "
                                 "'')",
                                 -1, &st, nullptr));
    const QByteArray num = "N" + QByteArray::number(n);
    sqlite3_bind_text(st, 1, num.constData(), -1, SQLITE_TRANSIENT);
    check(db, sqlite3_step(st));
    sqlite3_finalize(st);
    exec(db, "COMMIT");
}

// Every balance after document 2 written again, as the balance walk does.
void correction(sqlite3 *db, qint64 amount)
{
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *sel = nullptr, *upd = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT rowid, Wn, Ma FROM kadok WHERE indrka = 1 AND rok = 2024 AND miesiac = 12 AND "
                                 "CAST(Numer AS INTEGER) > 2 ORDER BY CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    check(db,
          sqlite3_prepare_v2(db, "UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?", -1, &upd, nullptr));
    qint64 carry = amount;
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
    sqlite3_finalize(sel);
    sqlite3_finalize(upd);
    exec(db, "COMMIT");
}

struct Writes {
    std::vector<double> insert, fix;
};

Writes writes(lumo::Database &db, int runs)
{
    Writes w;
    static int next = 0; // numbers unique over every round
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        newDocument(db.handle(), ++next);
        w.insert.push_back(ms(t));
    }
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        correction(db.handle(), 10000 * (i + 2));
        w.fix.push_back(ms(t));
    }
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int docs = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const QString with = dir.filePath(QStringLiteral("stamps.mdb")), without = dir.filePath(QStringLiteral("no.mdb"));
    auto a = benchutil::CachedDatabase(with, QStringLiteral("register-%1-month").arg(docs),
                                       [&](lumo::Database &d) { benchutil::FillRegister(d, docs, false); });
    a.reset();
    QFile::copy(with, without);
    a = lumo::Database::open(with);
    auto b = lumo::Database::open(without);
    for (const lumo::TableDef &t : lumo::Schema())
        for (const QString &name : lumo::SchemaTriggerNames(t))
            b->execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);

    std::printf("%d documents of one month\n", docs);
    const auto line = [](const char *what, const std::vector<double> &x, const std::vector<double> &y,
                         const char *bare) {
        const double p = benchutil::Median(x), q = benchutil::Median(y);
        std::printf("  %-34s %9.3f ms   %-26s %9.3f ms   %.2fx\n", what, p, bare, q, p / q);
    };
    Writes ws, wn;
    for (int round = 0; round < 3; ++round) {
        // Alternated, so that the machine's load falls on both alike.
        const Writes s = writes(*a, 5), n = writes(*b, 5);
        ws.insert.insert(ws.insert.end(), s.insert.begin(), s.insert.end());
        ws.fix.insert(ws.fix.end(), s.fix.begin(), s.fix.end());
        wn.insert.insert(wn.insert.end(), n.insert.begin(), n.insert.end());
        wn.fix.insert(wn.fix.end(), n.fix.begin(), n.fix.end());
    }
    line("new document, with the triggers", ws.insert, wn.insert, "without");
    line("every later balance, with", ws.fix, wn.fix, "without");

    // The reader's question after another station's commit.
    auto other = lumo::Database::open(with);
    lumo::ChangeStampReader reader(lumo::ChangeScope().table("kadok", 1).table("swrka").table("swopk").table("swfpl"));
    std::vector<double> stamp, version, row;
    int n = 0;
    for (int i = 0; i < 200; ++i) {
        // Into another register: the stamp of register 1 stays.
        other->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok) VALUES (2, ?, "
                                      "'2024-12-31', 12, 2024)"),
                       {QStringLiteral("R%1").arg(++n)});
        QElapsedTimer t;
        t.start();
        a->scalar(QStringLiteral("PRAGMA data_version"));
        version.push_back(ms(t));
        other->execute(QStringLiteral("UPDATE kadok SET Uwagi = ? WHERE indrka = 2 AND Numer = 'R1'"), {n});
        t.restart();
        const lumo::ChangeStamp s = reader.read(*a);
        stamp.push_back(ms(t));
        if (!s) {
            std::fprintf(stderr, "no stamps in the file\n");
            return 1;
        }
        other->execute(QStringLiteral("UPDATE kadok SET Uwagi = ? WHERE indrka = 2 AND Numer = 'R1'"), {-n});
        t.restart();
        a->scalar(QStringLiteral("SELECT Ma FROM kadok WHERE indrka = 1 AND Numer = '500'"));
        row.push_back(ms(t));
    }
    std::printf("after another station's commit (medians of 200):\n");
    line("the scope's stamp", stamp, version, "PRAGMA data_version");
    line("the scope's stamp", stamp, row, "one row by its key");
    return 0;
}
