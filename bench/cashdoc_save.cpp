// Saving a cash document into a register of 100,000 documents (or as many as
// the first argument says): a new document at the end, and a correction near
// the start whose new amount
// walks every later balance. Beside each, a bare transaction of plain SQLite
// doing the same writes (the insert; the delete, insert and every later
// balance) in the same run.
#include "benchutil.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "core/currency.h"
#include "core/questionloop.h"
#include "core/database.h"
#include "core/schema.h"
#include "platform/desktop.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumo;
using benchutil::check;
using benchutil::NewSchemaDatabase;

namespace {

// main overwrites this from the first argument before fill runs. fill, the numbers of new
// documents and the printed count all read it.
int kDocs = 100000; // or the first argument

// Any failed statement ends the process through check, printing SQLite's message.
void exec(sqlite3 *db, const char *sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

// 100,000 receipts of 1.00 over 2024, balances chained from 0.
qint64 fill(Database &db)
{
    // The whole fill, from months to documents, commits as a single transaction.
    Transaction t(db);
    for (int m = 1; m <= 12; ++m)
        db.execute(QStringLiteral("INSERT INTO dboko (miesiac, rok) VALUES (?, 2024)"), {m});
    db.execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP')"));
    // The register numbers automatically by the bare "Numer" template, with no month or year part
    // and no automatic reports.
    db.execute(
        QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, NumSzablon, "
                       "AutoRaport) VALUES ('Kasa', 'S', 'PLN', 1, 0, 0, 'Numer', 0)"));
    const qint64 reg = db.lastInsertId();
    Statement ins(db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, "
                                     "Ma, SaldoKonc, Numrap) VALUES (?, ?, ?, ?, 2024, 'KP', 1, ?, ?, ?, '')"));
    // The raw value of 1.00 as Currency stores it; the balances below are multiples of it.
    const qint64 one = Currency::parse(QStringLiteral("1"))->raw();
    for (int i = 1; i <= kDocs; ++i) {
        // Dates spread over the first 331 days of 2024. The last document, i = 100000, lands on
        // day 329 after 1 January, 25 November, which is before the 20 December of every new
        // document.
        const QDate date = QDate(2024, 1, 1).addDays((i - 1) * 330 / kDocs);
        ins.reset();
        // Document i opens at (i-1) and closes at i units of one, and its number is the text of i.
        ins.bindAll({reg, QString::number(i), date, date.month(), qint64(i - 1) * one, one, qint64(i) * one});
        ins.step();
    }
    t.commit();
    return reg;
}

// Builds a KP of 1.00 numbered n and dated 20 December 2024, after every filled document. It
// leaves the opening as an empty Currency and sets the closing to the amount.
DokumentKasowy newDocument(qint64 reg, int n)
{
    DokumentKasowy d;
    d.indrka = reg;
    d.Inddok = QStringLiteral("KP");
    d.Numer = QString::number(n);
    d.data = QDate(2024, 12, 20);
    d.Indopk = 1;
    d.SaldoPocz = Currency();
    d.Kwota = *Currency::parse(QStringLiteral("1"));
    d.SaldoKonc = d.Kwota;
    return d;
}

// The bare new document: one insert in its own transaction.
void bareInsert(sqlite3 *db, qint64 reg, int n, qint64 opening)
{
    // BEGIN IMMEDIATE takes the write lock at once, and its cost falls inside the caller's timing,
    // as does preparing the statement each call.
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                                 "SaldoKonc, Numrap, Indoso, Datazap) VALUES (?, ?, '2024-12-20', 12, 2024, 'KP', 1, "
                                 "?, 10000, ?, '', 'AD', '2024-12-20 10:00:00')",
                                 -1, &st, nullptr));
    const QByteArray num = QByteArray::number(n);
    sqlite3_bind_int64(st, 1, reg);
    sqlite3_bind_text(st, 2, num.constData(), -1, SQLITE_TRANSIENT);
    // opening is the closing balance the preceding save stored, so the bare row continues the
    // chain by 10000.
    sqlite3_bind_int64(st, 3, opening);
    sqlite3_bind_int64(st, 4, opening + 10000);
    check(db, sqlite3_step(st));
    sqlite3_finalize(st);
    exec(db, "COMMIT");
}

// The bare correction of document 2: delete, insert with the new amount, then
// every later balance in document order.
void bareCorrection(sqlite3 *db, qint64 reg, qint64 amount)
{
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *del = nullptr, *ins = nullptr, *sel = nullptr, *upd = nullptr;
    // Document 2 is found by its number within the register, which the saved correction also
    // rewrote.
    check(db, sqlite3_prepare_v2(db, "DELETE FROM kadok WHERE indrka = ? AND Numer = '2'", -1, &del, nullptr));
    sqlite3_bind_int64(del, 1, reg);
    check(db, sqlite3_step(del));
    // The document goes back dated 1 January with the opening 10000, which is document 1's
    // closing, and a closing of 10000 plus the new amount.
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                                 "SaldoKonc, Numrap, Indoso, Datazap) VALUES (?, '2', '2024-01-01', 1, 2024, 'KP', 1, "
                                 "10000, ?, ?, '', 'AD', '2024-12-20 10:00:00')",
                                 -1, &ins, nullptr));
    sqlite3_bind_int64(ins, 1, reg);
    sqlite3_bind_int64(ins, 2, amount);
    sqlite3_bind_int64(ins, 3, 10000 + amount);
    check(db, sqlite3_step(ins));
    // Every later document counts, including those appended by the first phase (numbers above
    // kDocs), in the same order as the program's walk.
    check(db, sqlite3_prepare_v2(db,
                                 "SELECT rowid, Wn, Ma FROM kadok WHERE indrka = ? AND CAST(Numer AS INTEGER) > 2 "
                                 "ORDER BY rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid",
                                 -1, &sel, nullptr));
    sqlite3_bind_int64(sel, 1, reg);
    check(db,
          sqlite3_prepare_v2(db, "UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?", -1, &upd, nullptr));
    // The chain starts at document 2's new closing. With an amount of 60000 it is 70000, and
    // document 3 (Ma 10000) then closes at 80000.
    qint64 carry = 10000 + amount;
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
    for (sqlite3_stmt *s : {del, ins, sel, upd})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
}

// The process's peak resident memory.
double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB. The peak includes the
    // fill.
    return u.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only a positive number replaces the default; anything else keeps 100000.
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        kDocs = QByteArray(argv[1]).toInt();
    // Each question the save asks is answered Yes through this desktop, which stays set until just
    // before yes goes out of scope.
    benchutil::YesDesktop yes;
    setDesktop(&yes);
    QTemporaryDir dir;
    auto db = NewSchemaDatabase(dir.filePath(QStringLiteral("bench.mdb")));
    const qint64 reg = fill(*db);
    // The user key matches the 'AD' written by the bare inserts, so both write the same columns.
    ZapisOtoczenie env;
    env.userKey = QStringLiteral("AD");

    // New documents at the end, alternating with bare inserts.
    const int runs = 15;
    std::vector<double> saveNew, bareNew;
    // Numbers alternate between the two: the save takes kDocs+1, the bare insert kDocs+2, and so
    // on, 30 new documents in all.
    int next = kDocs + 1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // The timer covers the whole AskUntilAnswered call, including the save's own transaction.
        const ZapisWynik w = AskUntilAnswered(
            nullptr, [&](const Answers &a) { return ZapiszDokumentKasowy(*db, newDocument(reg, next), env, a); });
        saveNew.push_back(t.nsecsElapsed() / 1e6);
        // A refused save prints its message and ends the run with code 1, since later timings
        // would measure nothing.
        if (w.status != ZapisStatus::Zapisano) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(w.message));
            return 1;
        }
        ++next;
        // Reading the closing balance just saved happens outside the timed part and gives the bare
        // insert its opening.
        const qint64 opening = db->scalar(QStringLiteral("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = ?"),
                                          {reg, QString::number(next - 1)})
                                   .toLongLong();
        t.restart();
        bareInsert(db->handle(), reg, next, opening);
        bareNew.push_back(t.nsecsElapsed() / 1e6);
        ++next;
    }

    // Corrections of document 2: every later balance changes each time.
    std::vector<double> saveFix, bareFix;
    for (int i = 0; i < 5; ++i) {
        // The correction replaces document 2 (PoprawNumer), keeping its number and date of 1
        // January.
        DokumentKasowy d = newDocument(reg, 2);
        d.poprawa = true;
        d.PoprawNumer = QStringLiteral("2");
        d.data = QDate(2024, 1, 1);
        d.SaldoPocz = *Currency::parse(QStringLiteral("1"));
        // Saved amounts are 5, 7, 9, 11 and 13, and the bare corrections between them use 6, 8,
        // 10, 12 and 14. Each correction therefore differs from the one before it, and every later
        // balance moves.
        d.Kwota = *Currency::parse(QString::number(5 + 2 * i));
        // The closing balance is 1.00 plus the amount: 6.00 for the first correction.
        d.SaldoKonc = *d.SaldoPocz + *d.Kwota;
        QElapsedTimer t;
        t.start();
        const ZapisWynik w =
            AskUntilAnswered(nullptr, [&](const Answers &a) { return ZapiszDokumentKasowy(*db, d, env, a); });
        saveFix.push_back(t.nsecsElapsed() / 1e6);
        if (w.status != ZapisStatus::Zapisano) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(w.message));
            return 1;
        }
        t.restart();
        bareCorrection(db->handle(), reg, qint64(6 + 2 * i) * 10000);
        bareFix.push_back(t.nsecsElapsed() / 1e6);
    }

    // Median takes the middle of the sorted copy: index 7 of 15 runs, index 2 of 5.
    const double sn = benchutil::Median(saveNew), bn = benchutil::Median(bareNew), sf = benchutil::Median(saveFix),
                 bf = benchutil::Median(bareFix);
    std::printf("register of %d cash documents (medians; the process's peak resident memory %.1f MB)\n", kDocs,
                peakMb());
    std::printf("new document at the end:   save %8.2f ms, bare transaction %8.2f ms, ratio %.2f\n", sn, bn, sn / bn);
    std::printf("correction of document 2:  save %8.2f ms, bare transaction %8.2f ms, ratio %.2f\n", sf, bf, sf / bf);
    // The desktop is cleared while yes still exists.
    setDesktop(nullptr);
    return 0;
}
