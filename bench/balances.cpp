// The balance walk of a register of 100,000 cash documents, from its start
// with every balance changing, beside a bare loop of plain SQLite reads and
// updates doing the same work in the same run.
#include "benchutil.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/schema.h"
#include "engine/registers/balances.h"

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

// The same walk in bare SQLite: read the register in document order, then
// write both balances of every later row by its rowid.
void bareWalk(Database &lumoDb, qint64 reg)
{
    // The raw handle is used inside the Transaction that main opens around this call, so every
    // read and update below commits as one unit.
    sqlite3 *db = lumoDb.handle();
    // sqlite3_column_int64 reads NULL as 0, so the two flags keep a NULL balance apart from a zero
    // one and make it count as needing a write.
    struct Row {
        sqlite3_int64 rowid, opening, closing, wn, ma;
        bool openingNull, closingNull;
    };
    std::vector<Row> rows;
    sqlite3_stmt *sel = nullptr;
    // Walk order is year, month, then the number's leading integer ("10/3/2013" casts to 10, so it
    // follows "9/3/2013" though text order would put it first), with the text and rowid breaking
    // ties.
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT rowid, Numer, SaldoPocz, SaldoKonc, Wn, Ma FROM kadok WHERE indrka = ? "
                                 "ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    sqlite3_bind_int64(sel, 1, reg);
    int rc;
    while ((rc = sqlite3_step(sel)) == SQLITE_ROW) {
        sqlite3_column_text(sel, 1);
        rows.push_back({sqlite3_column_int64(sel, 0), sqlite3_column_int64(sel, 2), sqlite3_column_int64(sel, 3),
                        sqlite3_column_int64(sel, 4), sqlite3_column_int64(sel, 5),
                        sqlite3_column_type(sel, 2) == SQLITE_NULL, sqlite3_column_type(sel, 3) == SQLITE_NULL});
    }
    check(db, rc);
    sqlite3_finalize(sel);

    sqlite3_stmt *upd = nullptr;
    check(db,
          sqlite3_prepare_v2(db, "UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?", -1, &upd, nullptr));
    // The chain starts from the first row's stored opening balance, NULL taken as 0; in main this
    // is the balance just moved for the round.
    sqlite3_int64 carry = rows.front().openingNull ? 0 : rows.front().opening;
    for (const Row &r : rows) {
        // Payments (Wn) lower the balance and receipts (Ma) raise it: an opening of 1001.00 and a
        // KW of 10.00 gives 991.00.
        const sqlite3_int64 closing = carry - r.wn + r.ma;
        // A row is written only when a stored balance is NULL or differs from the chain. The
        // filled rows have no SaldoKonc and each round moves the opening, so every row is written
        // in every round.
        if (r.openingNull || r.closingNull || r.opening != carry || r.closing != closing) {
            sqlite3_reset(upd);
            sqlite3_bind_int64(upd, 1, carry);
            sqlite3_bind_int64(upd, 2, closing);
            sqlite3_bind_int64(upd, 3, r.rowid);
            check(db, sqlite3_step(upd));
            // Each rowid must match exactly one row; any other count ends the benchmark with exit
            // code 1.
            if (sqlite3_changes(db) != 1)
                std::exit(1);
        }
        // This row's closing balance becomes the next row's opening.
        carry = closing;
    }
    sqlite3_finalize(upd);
}

// Returns the closing balance of the register's last document, taking the newest year, month and
// number, as plain text for the printed line.
QString lastClosing(Database &db, qint64 reg)
{
    return Currency::fromRaw(db.scalar(QStringLiteral("SELECT SaldoKonc FROM kadok WHERE indrka = ? ORDER BY rok DESC, "
                                                      "miesiac DESC, CAST(Numer AS INTEGER) DESC LIMIT 1"),
                                       {reg})
                                 .toLongLong())
        .toPlainString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The file lives in a temporary folder that is removed when dir goes out of scope at the end
    // of main.
    auto db = NewSchemaDatabase(dir.filePath(QStringLiteral("bench.mdb")));
    // The measured register is numbered automatically by a monthly template; the second register,
    // without numbering settings, only adds rows that the walk must pass over.
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumSzablon) "
                               "VALUES ('Kasa', 'K', 'PLN', 1, 'Numer/Miesiąc/Rok[4]')"));
    const qint64 reg = db->lastInsertId();
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Inna', 'K', 'PLN')"));
    const qint64 other = db->lastInsertId();

    // 100,000 documents of the register over nine years, numbered monthly,
    // alternating receipts and payments; another register of 20,000 beside it.
    const int documents = 100000;
    // Nine years of 12 months give 108 month slots, shared evenly among each register's documents.
    const int months = 9 * 12;
    {
        Transaction t(*db);
        Statement ins(*db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                          "SaldoPocz, Wn, Ma) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"));
        for (qint64 r : {reg, other}) {
            const int count = r == reg ? documents : documents / 5;
            for (int i = 0; i < count; ++i) {
                // m is the document's month slot, and first is the index of that slot's first
                // document. For i = 50000 of 100000, m = 54 (July 2017) and first = 50000, so it
                // is "1/7/2017" dated the 1st.
                const int m = i * months / count;
                const int first = m * count / months;
                const QDate date(2013 + m / 12, m % 12 + 1, 1 + (i - first) % 28);
                // Even documents are KP receipts with the amount in Ma; odd ones are KW payments
                // with it in Wn.
                const bool receipt = i % 2 == 0;
                // The amount is built from parts 10 + i%500 and i%100, so amounts vary from row to
                // row.
                const Currency amount = Currency::fromParts(10 + i % 500, i % 100);
                ins.reset();
                // Only each register's first document gets an opening balance (1000); every other
                // balance is left NULL for the walk to fill.
                ins.bindAll({r, QStringLiteral("%1/%2/%3").arg(i - first + 1).arg(date.month()).arg(date.year()), date,
                             date.month(), date.year(), receipt ? "KP" : "KW",
                             i == 0 ? QVariant::fromValue(Currency::fromInt(1000)) : QVariant(),
                             receipt ? QVariant() : QVariant::fromValue(amount),
                             receipt ? QVariant::fromValue(amount) : QVariant()});
                ins.step();
            }
        }
        // All 120,000 inserts commit as one transaction, outside any timing.
        t.commit();
    }
    // This is the register's first row in walk order. Its opening balance is the one moved each
    // round, and it is where PrzeliczDokKasy starts.
    const qint64 firstRow = db->scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? ORDER BY rok, "
                                                      "miesiac, CAST(Numer AS INTEGER) LIMIT 1"),
                                       {reg})
                                .toLongLong();
    std::printf("register of %d documents (and %d in another register)\n", documents, documents / 5);

    // Every round first moves the opening balance, so that every row of the
    // walk is rewritten; the two walks take turns so that neither meets a
    // warmer cache than the other.
    const int rounds = 5;
    std::vector<double> ours, bare;
    // The opening rises before each walk (1001, 1002, …, 1010 over the ten walks), so every walk
    // finds every balance stale.
    qint64 opening = 1000;
    qint64 rewritten = 0;
    for (int round = 0; round < rounds; ++round) {
        for (bool useBare : {false, true}) {
            // The moving update runs before the timer starts, so only the walk and its commit are
            // measured.
            db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE rowid = ?"),
                        {QVariant::fromValue(Currency::fromInt(++opening)), firstRow});
            QElapsedTimer t;
            t.start();
            {
                Transaction tr(*db);
                if (useBare)
                    bareWalk(*db, reg);
                else
                    rewritten = PrzeliczDokKasy(*db, reg, firstRow, true);
                tr.commit();
            }
            (useBare ? bare : ours).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    // With 5 sorted rounds, index 2 is the median.
    const double o50 = ours[rounds / 2], b50 = bare[rounds / 2];
    std::printf("PrzeliczDokKasy from the start: %8.1f ms (median of %d, %lld rows rewritten, last balance %s)\n", o50,
                rounds, static_cast<long long>(rewritten), qPrintable(lastClosing(*db, reg)));
    std::printf("bare SQLite loop, same work:    %8.1f ms (median of %d)\n", b50, rounds);
    // A ratio above 1 means PrzeliczDokKasy took longer than the bare loop.
    std::printf("ratio: %.2fx\n", o50 / b50);

    // The common case: a document saved at the end of the register; only the
    // rows after it would change, and none does.
    QElapsedTimer t;
    t.start();
    // This single untimed-for-median call runs after round 5, whose bare walk has already left
    // every balance consistent.
    const qint64 none = PrzeliczDokKasy(*db, reg, firstRow, false);
    std::printf("walk with nothing to change:    %8.1f ms (%lld rows rewritten)\n", double(t.nsecsElapsed()) / 1e6,
                static_cast<long long>(none));
    return 0;
}
