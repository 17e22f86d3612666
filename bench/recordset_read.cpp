// Reading 100,000 cash-document rows: a bare engine loop against Recordset.
// Prints both times and their ratio.
#include "core/recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kRows = 100000;

struct Sums {
    qint64 ints = 0;
    qint64 chars = 0;
};

void fill(lumo::Database &db)
{
    db.executeScript(QStringLiteral(
        "CREATE TABLE kadok (Id INTEGER PRIMARY KEY AUTOINCREMENT, Rejestr INTEGER, Rodzaj TEXT,"
        " Numer TEXT, Data TEXT, Przychod INTEGER, Rozchod INTEGER, Kontrahent TEXT)"));
    db.begin();
    lumo::Statement ins(db, QStringLiteral("INSERT INTO kadok (Rejestr, Rodzaj, Numer, Data, Przychod,"
                                           " Rozchod, Kontrahent) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QDate start(2021, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        const bool in = i % 3 != 0;
        ins.reset();
        ins.bindAll({1 + i % 4, in ? QStringLiteral("KP") : QStringLiteral("KW"),
                     QStringLiteral("%1/%2/2021").arg(in ? "KP" : "KW").arg(i + 1), start.addDays(i % 365),
                     QVariant::fromValue(lumo::Currency::fromRaw(in ? 1234500 + i * 100 : 0)),
                     QVariant::fromValue(lumo::Currency::fromRaw(in ? 0 : 99900 + i)),
                     QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” nr %1").arg(i % 500)});
        while (ins.step()) {
        }
    }
    db.commit();
}

const char *kSql = "SELECT Id, Rejestr, Rodzaj, Numer, Data, Przychod, Rozchod, Kontrahent FROM kadok";

Sums readBare(lumo::Database &db)
{
    Sums s;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), kSql, -1, &st, nullptr);
    auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        const qint64 reg = sqlite3_column_int64(st, 1);
        const QString kind = text(2);
        const QString number = text(3);
        const QDate date = QDate::fromString(text(4), Qt::ISODate);
        const lumo::Currency in = lumo::Currency::fromRaw(sqlite3_column_int64(st, 5));
        const lumo::Currency out = lumo::Currency::fromRaw(sqlite3_column_int64(st, 6));
        const QString name = text(7);
        s.ints += id + reg + in.raw() + out.raw() + date.day();
        s.chars += kind.size() + number.size() + name.size();
    }
    sqlite3_finalize(st);
    return s;
}

Sums readRecordset(lumo::Database &db)
{
    Sums s;
    lumo::Recordset rs(db);
    rs.open(QString::fromLatin1(kSql));
    const int n = rs.fieldCount();
    for (; !rs.eof(); rs.moveNext()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = rs.value(i);
            if (v.metaType().id() == QMetaType::LongLong)
                s.ints += v.toLongLong();
            else
                s.chars += v.toString().size();
        }
        // A few by name, as the windows read them.
        s.ints += rs.currency(QStringLiteral("przychod")).raw() + rs.date(QStringLiteral("Data")).day();
        s.chars += rs.text(QStringLiteral("Numer")).size();
    }
    return s;
}

template <class F>
double best(F f, Sums &sums)
{
    double bestMs = 1e18;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        sums = f();
        bestMs = std::min(bestMs, t.nsecsElapsed() / 1e6);
    }
    return bestMs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(dir.filePath(QStringLiteral("bench.mdb")), o);
    QElapsedTimer t;
    t.start();
    fill(*db);
    std::printf("write %d rows in one transaction: %.1f ms\n", kRows, t.nsecsElapsed() / 1e6);

    Sums bare, rec;
    const double bareMs = best([&] { return readBare(*db); }, bare);
    const double recMs = best([&] { return readRecordset(*db); }, rec);
    std::printf("bare sqlite3_step loop: %.1f ms (best of 5)\n", bareMs);
    std::printf("Recordset:              %.1f ms (best of 5)\n", recMs);
    std::printf("ratio Recordset / bare: %.2f\n", recMs / bareMs);
    std::printf("(checks: %lld %lld / %lld %lld)\n", (long long)bare.ints, (long long)bare.chars,
                (long long)rec.ints, (long long)rec.chars);
    return 0;
}
