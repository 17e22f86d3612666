// The import of 100,000 contractors from a Windows-1250 text file (reading
// the file into rows, then storing them in one transaction) beside a bare
// bulk insert of the same rows with plain sqlite3 calls in one transaction,
// in the same run.
#include "benchutil.h"
#include "engine/contractors/importkon.h"
#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace lumo;
using benchutil::check;
using benchutil::NewSchemaDatabase;

namespace {

constexpr int kRows = 100000;

QByteArray makeFile()
{
    QByteArray f;
    f.reserve(kRows * 160);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        // "Hurtownia Złota" and "Kraków" in Windows-1250 bytes.
        f += "\"Hurtownia Z\xb3ota " + n + "\";Z\xb3ota " + n + ";S" + n + ";30-001;Krak\xf3w;D\xb3uga;" + n + ";521"
             + n + ";12 345 67;;PKO;1234 5678;14;biuro" + n + "@zlota.pl;www.zlota.pl;;EXT" + n + "\r\n";
    }
    return f;
}

std::unique_ptr<Database> freshDb(const QTemporaryDir &dir, const char *name)
{
    auto db = NewSchemaDatabase(dir.filePath(QString::fromLatin1(name)));
    db->execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt')"));
    return db;
}

// The same rows written with bare sqlite3 calls in one transaction.
void bareInsert(Database &lumoDb, const ImportOdczyt &o)
{
    sqlite3 *db = lumoDb.handle();
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(
                  db,
                  "INSERT INTO swkon (nazwa, Skrot, symbol, Kod, Miejscowosc, Ulica, Nrdomu, NumIde, Telefon, Faks, "
                  "Bank, Rachunek, TerDni, Email, Www, Uwagi, NumZew, Aktywny, Indgko, Indfpl, SymIde, TerPlat, "
                  "Indoso, Datazap) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, NULL, NULL, "
                  "'[data]', 'AD', '2024-01-01 12:00:00')",
                  -1, &st, nullptr));
    for (const ImportWiersz &r : o.wiersze) {
        for (int k = 0; k < 17; ++k) {
            if (k == 12) {
                sqlite3_bind_double(st, 13, r.pola[k].toDouble());
            } else {
                const QByteArray u = r.pola[k].toUtf8();
                sqlite3_bind_text(st, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_bind_int64(st, 18, 1);
        check(db, sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray file = makeFile();

    auto db1 = freshDb(dir, "lumo.db");
    QElapsedTimer t;
    t.start();
    const ImportOdczyt o = ImportSymulacja(*db1, file, QStringLiteral(";"), true);
    const qint64 readMs = t.elapsed();
    t.restart();
    ImportParametry p;
    p.indgko = 1;
    p.user = QStringLiteral("AD");
    p.now = QDateTime::currentDateTime();
    const ImportWynik w = ImportKontrahenci(*db1, o, p);
    const qint64 importMs = t.elapsed();

    auto db2 = freshDb(dir, "bare.db");
    t.restart();
    bareInsert(*db2, o);
    const qint64 bareMs = t.elapsed();

    std::printf("rows read %d, imported %d, rejected %d\n", int(o.wiersze.size()), w.zaimportowane,
                int(w.odrzucone.size()));
    std::printf("reading the file (simulation): %lld ms\n", static_cast<long long>(readMs));
    std::printf("storing (one transaction):     %lld ms\n", static_cast<long long>(importMs));
    std::printf("bare sqlite3 bulk insert:      %lld ms\n", static_cast<long long>(bareMs));
    std::printf("ratio store / bare: %.2f (goal: within 2)\n", double(importMs) / double(qMax<qint64>(1, bareMs)));
    std::printf("ratio read+store / bare: %.2f\n", double(readMs + importMs) / double(qMax<qint64>(1, bareMs)));
    return 0;
}
