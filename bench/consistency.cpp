// The consistency test of a register of 100,000 cash documents (all three
// checks, reports one a day) beside one bare ordered scan of the same rows in
// plain SQLite, in the same run. The test reads the documents once and the
// reports once, so its goal is within twice the bare scan.
#include "benchutil.h"
#include "engine/cashreports/spojnosc.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumo;
using benchutil::check;
using benchutil::NewSchemaDatabase;

namespace {

// One ordered read of the register's documents, touching every column the
// test reads; returns a sum so that nothing is optimised away.
long long bareScan(Database &lumoDb, qint64 reg)
{
    sqlite3 *db = lumoDb.handle();
    sqlite3_stmt *sel = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT Inddok, Numer, SaldoPocz, SaldoKonc, Wn, Ma, Numrap FROM kadok "
                                 "WHERE indrka = ? ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    sqlite3_bind_int64(sel, 1, reg);
    long long sum = 0;
    int rc;
    while ((rc = sqlite3_step(sel)) == SQLITE_ROW) {
        sum += sqlite3_column_bytes(sel, 1) + sqlite3_column_bytes(sel, 6);
        sum += sqlite3_column_int64(sel, 2) + sqlite3_column_int64(sel, 3) - sqlite3_column_int64(sel, 4)
               + sqlite3_column_int64(sel, 5);
    }
    check(db, rc);
    sqlite3_finalize(sel);
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = NewSchemaDatabase(dir.filePath(QStringLiteral("bench.mdb")));
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Kasa', 'K', 'PLN')"));
    const qint64 reg = db->lastInsertId();
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Inna', 'K', 'PLN')"));
    const qint64 other = db->lastInsertId();

    // 100,000 documents over four years, numbered monthly, with a right
    // balance chain; each day's documents in one report of that day with its
    // right sums and balances. Another register of 20,000 beside it.
    const int documents = 100000;
    const int days = 4 * 365;
    qint64 reports = 0;
    {
        Transaction t(*db);
        Statement ins(
            *db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                "SaldoPocz, Wn, Ma, SaldoKonc, Numrap) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"));
        Statement rap(*db, QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaWn, "
                                          "SumaMa, SaldoKonc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (qint64 r : {reg, other}) {
            const int count = r == reg ? documents : documents / 5;
            Currency balance = Currency::fromInt(1000);
            int numberInMonth = 0, reportInMonth = 0;
            QDate previous;
            Currency dayOpening = balance, dayWn, dayMa;
            QString reportNumber;
            auto closeDay = [&] {
                rap.reset();
                rap.bindAll({r, reportNumber, previous, previous.month(), previous.year(),
                             QVariant::fromValue(dayOpening), dayWn.isZero() ? QVariant() : QVariant::fromValue(dayWn),
                             dayMa.isZero() ? QVariant() : QVariant::fromValue(dayMa), QVariant::fromValue(balance)});
                rap.step();
                if (r == reg)
                    ++reports;
            };
            for (int i = 0; i < count; ++i) {
                const QDate date = QDate(2021, 1, 1).addDays(qint64(i) * days / count);
                if (date != previous) {
                    if (previous.isValid())
                        closeDay();
                    if (!previous.isValid() || date.month() != previous.month())
                        numberInMonth = reportInMonth = 0;
                    previous = date;
                    reportNumber = QStringLiteral("%1/%2/%3").arg(++reportInMonth).arg(date.month()).arg(date.year());
                    dayOpening = balance;
                    dayWn = dayMa = Currency();
                }
                const bool receipt = i % 2 == 0;
                const Currency amount = Currency::fromParts(10 + i % 500, i % 100);
                const Currency opening = balance;
                balance = receipt ? balance + amount : balance - amount;
                (receipt ? dayMa : dayWn) += amount;
                ins.reset();
                ins.bindAll({r, QStringLiteral("%1/%2/%3").arg(++numberInMonth).arg(date.month()).arg(date.year()),
                             date, date.month(), date.year(), receipt ? "KP" : "KW", QVariant::fromValue(opening),
                             receipt ? QVariant() : QVariant::fromValue(amount),
                             receipt ? QVariant::fromValue(amount) : QVariant(), QVariant::fromValue(balance),
                             reportNumber});
                ins.step();
            }
            closeDay();
        }
        t.commit();
    }
    std::printf("register of %d documents and %lld reports (and %d documents in another register)\n", documents,
                static_cast<long long>(reports), documents / 5);

    // The two take turns so that neither meets a warmer cache than the other.
    const int rounds = 5;
    std::vector<double> ours, bare;
    QString findings;
    long long sink = 0;
    for (int round = 0; round < rounds; ++round) {
        for (bool useBare : {false, true}) {
            QElapsedTimer t;
            t.start();
            if (useBare)
                sink += bareScan(*db, reg);
            else
                findings = SprawdzSpojnosc(*db, reg, SpojnoscZakres(), [](qint64, qint64) { return true; }).opis;
            (useBare ? bare : ours).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    const double o50 = ours[rounds / 2], b50 = bare[rounds / 2];
    std::printf("consistency test, all checks: %8.1f ms (median of %d; %s)\n", o50, rounds,
                findings.isEmpty() ? "no findings" : "FINDINGS");
    std::printf("bare ordered scan, same rows: %8.1f ms (median of %d; %lld)\n", b50, rounds, sink % 1000);
    std::printf("ratio: %.2fx (goal 2x)\n", o50 / b50);
    return findings.isEmpty() ? 0 : 1;
}
