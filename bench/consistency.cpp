// The consistency test of a register of 100,000 and of 1,000,000 cash
// documents (all three checks, reports one a day), until its findings are
// there to be shown, beside the bare reads of the same rows in plain SQLite
// (one ordered scan of the documents, one of the reports), in the same run.
// The test reads the documents once and the reports once, so its goal is
// within twice the bare reads at each size, and growing with the register
// no faster than they do. The test tells its progress through the long
// work's hook between slices of its reading (where the window gets its
// turn): the longest stretch between two such turns, from its start to its
// end, is printed beside (goal: none over 100 ms).
//
//   bench_consistency [documents...]
#include "benchutil.h"
#include "engine/cashreports/spojnosc.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT Numer, SaldoPocz, SumaWn, SumaMa, SaldoKonc FROM karap WHERE indrka = ? "
                                 "ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    sqlite3_bind_int64(sel, 1, reg);
    while ((rc = sqlite3_step(sel)) == SQLITE_ROW)
        sum += sqlite3_column_bytes(sel, 0) + sqlite3_column_int64(sel, 1) + sqlite3_column_int64(sel, 2)
               - sqlite3_column_int64(sel, 3) + sqlite3_column_int64(sel, 4);
    check(db, rc);
    sqlite3_finalize(sel);
    return sum;
}

struct Figures {
    double ours = 0, bare = 0, longestTurn = 0;
    int turns = 0;
    bool findings = false;
};

// The stretches between the turns the long work gives, timed.
struct Turns {
    QElapsedTimer clock;
    qint64 lastNs = 0, longestNs = 0, firstNs = 0;
    int count = 0;
    void start()
    {
        clock.start();
        lastNs = 0;
    }
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        if (lastNs == 0)
            firstNs = std::max(firstNs, now);
        longestNs = std::max(longestNs, now - lastNs);
        lastNs = now;
        ++count;
    }
};

Figures measure(const QString &path, const int documents)
{
    auto db = NewSchemaDatabase(path);
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Kasa', 'K', 'PLN')"));
    const qint64 reg = db->lastInsertId();
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Inna', 'K', 'PLN')"));
    const qint64 other = db->lastInsertId();

    // The documents over four years, numbered monthly, with a right balance
    // chain; each day's documents in one report of that day with its right
    // sums and balances. Another register of a fifth as many beside it.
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
    Turns turns;
    const LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64, qint64) { turns.turn(); });
    QString findings;
    long long sink = 0;
    for (int round = 0; round < rounds; ++round) {
        for (bool useBare : {false, true}) {
            QElapsedTimer t;
            t.start();
            if (useBare) {
                sink += bareScan(*db, reg);
            } else {
                turns.start();
                findings = SprawdzSpojnosc(*db, reg, SpojnoscZakres(), [](qint64, qint64) { return true; }).opis;
                turns.turn(); // the end
            }
            (useBare ? bare : ours).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    setLongWorkHook(hookBefore);
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    Figures f{ours[rounds / 2], bare[rounds / 2], turns.longestNs / 1e6, turns.count / rounds, !findings.isEmpty()};
    std::printf("consistency test, all checks: %8.1f ms (median of %d; %s)\n", f.ours, rounds,
                f.findings ? "FINDINGS" : "no findings");
    std::printf("its longest stretch without a turn: %.1f ms (of %d rounds; %d turns a test; the first %.1f ms)\n",
                f.longestTurn, rounds, f.turns, turns.firstNs / 1e6);
    std::printf("bare ordered reads, same rows: %7.1f ms (median of %d; %lld)\n", f.bare, rounds, sink % 1000);
    std::printf("ratio: %.2fx (goal 2x)\n", f.ours / f.bare);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    QTemporaryDir dir;
    std::vector<Figures> all;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("bench%1.mdb").arg(i));
        all.push_back(measure(path, sizes[i]));
        QFile::remove(path);
        if (all.back().findings)
            return 1;
    }
    if (all.size() > 1)
        std::printf("growth %d -> %d documents: ours %.2fx, bare %.2fx (goal: ours within twice bare at each size)\n",
                    sizes.first(), sizes.last(), all.back().ours / all.front().ours,
                    all.back().bare / all.front().bare);
    return 0;
}
