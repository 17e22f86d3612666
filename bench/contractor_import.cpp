// The import of contractors from a Windows-1250 text file of 100,000 and of
// 1,000,000 lines (the simulation reading the file, then the import reading
// it again and storing in one transaction) beside the bare way: one plain
// reading of the file line by line with plain sqlite3 inserts in one
// transaction, in the same run. Each runs in a child process of its own, so
// that its peak memory (VmHWM) is its own; a child that only opens the
// database gives the memory every child starts with.
#include "benchutil.h"
#include "core/cp1250.h"
#include "core/database.h"
#include "core/schema.h"
#include "engine/contractors/importkon.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace lumo;
using benchutil::check;
using benchutil::NewSchemaDatabase;

namespace {

// The file of n lines, written in pieces.
void makeFile(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(1);
    QByteArray piece;
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        // "Hurtownia Złota" and "Kraków" in Windows-1250 bytes.
        piece += "\"Hurtownia Z\xb3ota " + k + "\";Z\xb3ota " + k + ";S" + k + ";30-001;Krak\xf3w;D\xb3uga;" + k
                 + ";521" + k + ";12 345 67;;PKO;1234 5678;14;biuro" + k + "@zlota.pl;www.zlota.pl;;EXT" + k + "\r\n";
        if (piece.size() > (1 << 20)) {
            f.write(piece);
            piece.clear();
        }
    }
    f.write(piece);
}

std::unique_ptr<Database> freshDb(const QString &path)
{
    auto db = NewSchemaDatabase(path);
    db->execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt')"));
    return db;
}

// The peak resident memory of this process, in kB.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The bare way: each line read, split at ";", its fields converted and
// inserted with plain sqlite3 calls in one transaction.
int bareImport(Database &lumoDb, const QString &path)
{
    sqlite3 *db = lumoDb.handle();
    std::FILE *f = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!f)
        std::exit(1);
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(
                  db,
                  "INSERT INTO swkon (nazwa, Skrot, symbol, Kod, Miejscowosc, Ulica, Nrdomu, NumIde, Telefon, Faks, "
                  "Bank, Rachunek, TerDni, Email, Www, Uwagi, NumZew, Aktywny, Indgko, Indfpl, SymIde, TerPlat, "
                  "Indoso, Datazap) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, NULL, NULL, "
                  "'[data]', 'AD', '2024-01-01 12:00:00')",
                  -1, &st, nullptr));
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    int rows = 0;
    while ((len = getline(&buf, &cap, f)) > 0) {
        while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r'))
            --len;
        const QList<QByteArray> fields = QByteArray::fromRawData(buf, len).split(';');
        if (fields.size() < 2)
            continue;
        for (int k = 0; k < 17; ++k) {
            const QByteArray u = FromCp1250(fields.value(k)).toUtf8();
            if (k == 12)
                sqlite3_bind_double(st, 13, u.toDouble());
            else
                sqlite3_bind_text(st, k + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 18, 1);
        check(db, sqlite3_step(st));
        sqlite3_reset(st);
        ++rows;
    }
    std::free(buf);
    std::fclose(f);
    sqlite3_finalize(st);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    return rows;
}

// One measured run in this process: prints "rows readMs storeMs peakKb".
int child(const QString &mode, const QString &file, const QString &dbPath)
{
    auto db = freshDb(dbPath);
    QElapsedTimer t;
    t.start();
    qint64 readMs = 0;
    int rows = 0;
    if (mode == QLatin1String("ours")) {
        const ImportOdczyt o = ImportSymulacjaPliku(*db, file, QStringLiteral(";"), true);
        readMs = t.elapsed();
        t.restart();
        ImportParametry p;
        p.indgko = 1;
        p.user = QStringLiteral("AD");
        p.now = QDateTime::currentDateTime();
        const ImportWynik w = ImportKontrahenci(*db, o, p);
        if (w.zmienionyPlik || w.zaimportowane != o.liczba)
            return 1;
        rows = w.zaimportowane;
    } else if (mode == QLatin1String("bare")) {
        rows = bareImport(*db, file);
    }
    const qint64 storeMs = t.elapsed();
    if (db->scalar(QStringLiteral("SELECT count(*) FROM swkon")).toInt() != rows)
        return 1;
    std::printf("%d %lld %lld %ld\n", rows, static_cast<long long>(readMs), static_cast<long long>(storeMs), peakKb());
    return 0;
}

struct Run {
    int rows = 0;
    qint64 readMs = 0, storeMs = 0;
    long peakKb = 0;
};

Run runChild(const QString &mode, const QString &file, const QString &dbPath)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, file, dbPath});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode), p.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    QFile::remove(dbPath);
    return {v.value(0).toInt(), v.value(1).toLongLong(), v.value(2).toLongLong(), v.value(3).toLong()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4]);
    QTemporaryDir dir;
    std::printf("%9s | %-22s | %-22s | %-22s | %s\n", "lines", "ours: read+store ms", "bare: read+insert ms",
                "peak MB ours/bare/base", "ratios");
    for (int n : {100000, 1000000}) {
        const QString file = dir.filePath(QStringLiteral("kontrahenci.csv"));
        makeFile(file, n);
        const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
        const Run base = runChild(QStringLiteral("base"), file, dbPath);
        const Run bare = runChild(QStringLiteral("bare"), file, dbPath);
        const Run ours = runChild(QStringLiteral("ours"), file, dbPath);
        if (ours.rows != n || bare.rows != n) {
            std::fprintf(stderr, "rows: ours %d, bare %d of %d\n", ours.rows, bare.rows, n);
            return 1;
        }
        const double bareMs = double(qMax<qint64>(1, bare.storeMs));
        std::printf("%9d | %7lld + %7lld      | %14lld         | %6.1f / %6.1f / %6.1f | store/bare %.2f, "
                    "read+store/bare %.2f\n",
                    n, static_cast<long long>(ours.readMs), static_cast<long long>(ours.storeMs),
                    static_cast<long long>(bare.storeMs), ours.peakKb / 1024.0, bare.peakKb / 1024.0,
                    base.peakKb / 1024.0, double(ours.storeMs) / bareMs, double(ours.readMs + ours.storeMs) / bareMs);
        QFile::remove(file);
    }
    std::printf("goal: peak memory flat from 100,000 to 1,000,000 lines; the import's storing pass within twice "
                "the bare way\n");
    return 0;
}
