// Month closing and reopening, the closed-month rule the editors ask, and the
// consistency test of a register with its repair, on files with the real
// schema, without windows (the dialogs: cashreports/tst_zamkniecieokna.cpp).
#include "engine/cashreports/spojnosc.h"
#include "engine/cashreports/zamkniecie.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/zamknieciefixture.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/longwork.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <sqlcipher/sqlite3.h>

#include <cstring>

#include <algorithm>

using namespace lumo;
using namespace zamkniecietest;

namespace {

// What closing or reopening out of order says.
const QString kChronologicznie = QStringLiteral("Okresy muszą być zamykane i otwierane chronologicznie.");

QStringList teksty(const QList<OkresMiesiaca> &l)
{
    QStringList out;
    for (const OkresMiesiaca &o : l)
        out << o.tekst;
    return out;
}

// The lists as the dialog read them before it counted in pieces: one
// statement each, counting the documents of every month.
QStringList dawneTeksty(Database &db, bool zamkniete)
{
    Statement st(db, QStringLiteral("SELECT k.miesiac, k.rok, IFNULL(dboko.nazwa, ''), k.n FROM (SELECT rok, "
                                    "miesiac, count(*) AS n FROM kadok WHERE %1 GROUP BY rok, miesiac) AS k, dboko "
                                    "WHERE dboko.rok = k.rok AND dboko.miesiac = k.miesiac ORDER BY k.rok %2, "
                                    "k.miesiac %2")
                         .arg(zamkniete ? QStringLiteral("wskzam > 0 OR wskzam < 0") : QStringLiteral("wskzam = 0"),
                              zamkniete ? QStringLiteral("DESC") : QStringLiteral("ASC")));
    QStringList out;
    while (st.step())
        out << QStringLiteral("%1.%2 - %3 [%4]")
                   .arg(st.value(0).toLongLong())
                   .arg(st.value(1).toLongLong())
                   .arg(st.value(2).toString())
                   .arg(st.value(3).toLongLong());
    return out;
}

} // namespace

class TstZamkniecie : public QObject {
    Q_OBJECT
private slots:
    void closingMarksEveryRegisterAndReopeningClears()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        QCOMPARE(teksty(OkresyOtwarte(k.db)),
                 QStringList({QStringLiteral("1.2024 - Styczeń [3]"), QStringLiteral("2.2024 - Luty [2]")}));
        QVERIFY(OkresyZamkniete(k.db).isEmpty());

        ZamknijMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 2);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        QCOMPARE(teksty(OkresyZamkniete(k.db)), QStringList{QStringLiteral("1.2024 - Styczeń [3]")});
        // The rule the editors ask: both registers' January is closed, February open.
        QVERIFY(MiesiacZamkniety(k.db, a, 2024, 1));
        QVERIFY(MiesiacZamkniety(k.db, b, 2024, 1));
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 2));
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 3)); // no rows: open

        ZamknijMiesiac(k.db, 2, 2024);
        // Reopening goes strictly from the newest closed month.
        try {
            OtworzMiesiac(k.db, 1, 2024);
            QFAIL("reopening an older month was allowed");
        } catch (const Error &e) {
            QCOMPARE(e.error().description, kChronologicznie);
        }
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
        OtworzMiesiac(k.db, 2, 2024);
        QVERIFY(!MiesiacZamkniety(k.db, b, 2024, 2));
        QVERIFY(MiesiacZamkniety(k.db, b, 2024, 1)); // the older month stays closed
        OtworzMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 0);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 0);
        QVERIFY(!MiesiacZamkniety(k.db, a, 2024, 1));
    }

    // A month of many documents, their rows between another month's, is
    // closed and reopened in slices, telling how far it is between them;
    // a failure told in the middle (the hook throws) leaves every row open.
    void closingInSlicesTellsItsProgressAndFailsWhole()
    {
        Kasa k;
        const qint64 a = k.rejestr(QStringLiteral("A"));
        k.wplaty(a, 2601, [](int i) { return 1 + i % 2; }); // between another month's
        const int sliceBefore = setLongWorkSlice(0);
        QList<qint64> told;
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) { told << done; });
        ZamknijMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 1300);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        // (The commit tells the last progress again as the window turns,
        // as often as the disk takes.)
        told.erase(std::unique(told.begin(), told.end()), told.end());
        QCOMPARE(told, QList<qint64>({1000, -1}));
        OtworzMiesiac(k.db, 1, 2024);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 0);

        told.clear();
        setLongWorkHook([&](const QString &, qint64 done, qint64) {
            told << done;
            if (done > 0)
                throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
        });
        QVERIFY_THROWS_EXCEPTION(Error, ZamknijMiesiac(k.db, 1, 2024));
        QCOMPARE(told, QList<qint64>({1000, -1}));
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 0);
        QVERIFY(!k.db.inTransaction());
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
    }

    // Shown, past the cache's bound for the pages it holds, the closing
    // keeps the pages it writes in the cache inside its slices and writes
    // them into the file between them (aside, as the window turns), long
    // before its commit: with a cache far smaller than
    // the month, the rows come out marked whole, or, failing after pages
    // went into the file, every row open again from the journal; the file
    // whole both times, and the connection's spill threshold as it was. A
    // reader of another connection open across the first turns (the pages
    // cannot go into the file meanwhile) stops nothing: the closing ends
    // whole once it lets go.
    void closingWritesItsPagesBetweenSlicesAllOrNothing()
    {
        Kasa k;
        const qint64 a = k.rejestr(QStringLiteral("A"));
        k.wplaty(a, 4001, [](int i) { return 1 + i % 2; }); // between another month's
        k.db.executeScript(QStringLiteral("PRAGMA cache_size = 20"));
        const auto spill = [&] {
            Statement st(k.db, QStringLiteral("PRAGMA cache_spill"));
            return st.step() ? st.value(0).toLongLong() : -1;
        };
        const qint64 spillBefore = spill();
        const auto whole = [&] {
            Statement st(k.db, QStringLiteral("PRAGMA integrity_check"));
            return st.step() ? st.value(0).toString() : QString();
        };
        const auto written = [&] {
            int now = 0, high = 0;
            sqlite3_db_status(k.db.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &now, &high, 1);
            return now;
        };
        const int sliceBefore = setLongWorkSlice(0);
        const qint64 boundBefore = setLongWorkHeldBytes(1);
        int calls = 0;
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done > 1000)
                throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
            ++calls;
        });
        written();
        QVERIFY_THROWS_EXCEPTION(Error, ZamknijMiesiac(k.db, 1, 2024));
        QVERIFY(written() > 0); // pages went into the file before the failure
        QVERIFY(!k.db.inTransaction());
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 0);
        QCOMPARE(whole(), QStringLiteral("ok"));
        QCOMPARE(spill(), spillBefore);

        // Another connection reads across the first two turns: under the
        // usual bound the closing keeps its pages to itself meanwhile.
        setLongWorkHeldBytes(boundBefore);
        auto other = Database::open(k.sd.path);
        Statement reading(*other, QStringLiteral("SELECT rowid FROM kadok"));
        QVERIFY(reading.step());
        calls = 0;
        setLongWorkHook([&](const QString &, qint64, qint64) {
            if (++calls == 2)
                reading.reset();
        });
        ZamknijMiesiac(k.db, 1, 2024);
        QVERIFY(calls > 2);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 2000);
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        QCOMPARE(whole(), QStringLiteral("ok"));
        QCOMPARE(spill(), spillBefore);
        {
            Statement st(*other, QStringLiteral("SELECT count(*) FROM kadok WHERE wskzam = 1 AND miesiac = 1"));
            QVERIFY(st.step());
            QCOMPARE(st.value(0).toLongLong(), 2000);
        }
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
    }

    // The closing counts the documents it marks in the change stamps itself,
    // once at its end: the counters of every register (a document without
    // one in its own) and the log come out as the triggers would leave them
    // row by row (a file with a trigger of its own on the table keeps them
    // row by row), for a few documents, across a trim of the log and for
    // more than the log keeps; the reports are counted by their triggers
    // after the documents. The connection's triggers are on again after it.
    void closingCountsItsStampsAsTheTriggersWould_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("few") << 5;
        QTest::newRow("across a trim") << 300;
        QTest::newRow("more than the log keeps") << 4500;
    }
    void closingCountsItsStampsAsTheTriggersWould()
    {
        QFETCH(int, documents);
        Kasa own, rowByRow;
        for (Kasa *k : {&own, &rowByRow}) {
            qint64 a, b;
            k->dwaMiesiace(a, b);
            Transaction t(k->db);
            for (int i = 1; i <= documents; ++i)
                k->dok(i % 3 ? a : b, QStringLiteral("KP"), QStringLiteral("m%1").arg(i), 1, nullptr, "1", nullptr);
            k->db.execute(QStringLiteral("INSERT INTO kadok (Numer, miesiac, rok, Inddok) VALUES ('bez', 1, 2024, "
                                         "'KP')"));
            t.commit();
        }
        rowByRow.db.executeScript(QStringLiteral("CREATE TRIGGER own_rule AFTER INSERT ON kadok BEGIN SELECT 1; END"));
        QCOMPARE(lumotest::ChangeStamps(own.db), lumotest::ChangeStamps(rowByRow.db));
        for (Kasa *k : {&own, &rowByRow})
            ZamknijMiesiac(k->db, 1, 2024);
        QCOMPARE(own.zamkniete(QStringLiteral("kadok"), 1), documents + 4);
        const QString closed = lumotest::ChangeStamps(own.db);
        QCOMPARE(closed, lumotest::ChangeStamps(rowByRow.db));
        for (Kasa *k : {&own, &rowByRow})
            OtworzMiesiac(k->db, 1, 2024);
        QCOMPARE(lumotest::ChangeStamps(own.db), lumotest::ChangeStamps(rowByRow.db));
        // An ordinary write after it is counted by the triggers again.
        own.db.execute(QStringLiteral("UPDATE kadok SET wskzam = 0 WHERE Numer = 'bez'"));
        QCOMPARE(own.db.scalar(QStringLiteral("SELECT klucz FROM dbzmw ORDER BY nr DESC LIMIT 1")),
                 own.db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE Numer = 'bez'")));
    }

    void closingOnlyTheOldestOpenMonth()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        try {
            ZamknijMiesiac(k.db, 2, 2024);
            QFAIL("closing a later month was allowed");
        } catch (const Error &e) {
            QCOMPARE(e.error().description, kChronologicznie);
        }
        QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
        QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 0);
    }

    void findingsOfABrokenRegisterAndTheRepair()
    {
        Kasa k;
        const qint64 r = k.zepsuty(QStringLiteral("Kasa"));
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        QCOMPARE(w.opis, kUstaleniaZepsutego);
        QVERIFY(w.bladSaldDokumentow && w.bladSumRaportow && w.bladSaldRaportow && w.bladNumerowRaportow);

        NaprawRejestr(k.db, w);
        QCOMPARE(SprawdzSpojnosc(k.db, r, SpojnoscZakres()).opis, QString());
        const QString d = QStringLiteral("kadok");
        QCOMPARE(k.pole(d, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("70"));
        QCOMPARE(k.pole(d, r, QStringLiteral("10/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("85"));
        QCOMPARE(k.pole(d, r, QStringLiteral("10/01/24"), QStringLiteral("Numrap")), QStringLiteral("Null"));
        const QString p = QStringLiteral("karap");
        QCOMPARE(k.pole(p, r, QStringLiteral("1/01/24"), QStringLiteral("SumaWn")), QStringLiteral("30"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("70"));
        QCOMPARE(k.pole(p, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoPocz")), QStringLiteral("70"));
        QCOMPARE(k.pole(p, r, QStringLiteral("2/01/24"), QStringLiteral("SaldoKonc")), QStringLiteral("80"));
    }

    // Another station's commit as the documents' read begins (it deletes
    // the last report and clears its documents' links, leaving the register
    // sound): the reports and the documents are read as of one state, so
    // the test finds nothing, neither before nor after that commit.
    void findingsAreOfOneState()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        k.dok(r, QStringLiteral("KP"), QStringLiteral("1/01/24"), 1, "0", "100", "100", QStringLiteral("1/01/24"));
        k.dok(r, QStringLiteral("KW"), QStringLiteral("2/01/24"), 1, "100", "30", "70", QStringLiteral("2/01/24"));
        k.raport(r, QStringLiteral("1/01/24"), 1, "0", nullptr, "100", "100");
        k.raport(r, QStringLiteral("2/01/24"), 1, "100", "30", nullptr, "70");
        QCOMPARE(SprawdzSpojnosc(k.db, r, SpojnoscZakres()).opis, QString());

        struct Other {
            sqlite3 *db = nullptr;
            bool done = false;
            QString error;
        } other;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(k.sd.path).constData(), &other.db, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other.db); });
        const auto onStatement = [](unsigned, void *ctx, void *stmt, void *) -> int {
            auto *o = static_cast<Other *>(ctx);
            const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
            if (o->done || !sql || !std::strstr(sql, "FROM kadok") || !std::strstr(sql, "Numrap"))
                return 0;
            o->done = true;
            char *err = nullptr;
            if (sqlite3_exec(o->db,
                             "BEGIN IMMEDIATE; DELETE FROM karap WHERE Numer = '2/01/24'; "
                             "UPDATE kadok SET Numrap = NULL WHERE Numer = '2/01/24'; COMMIT",
                             nullptr, nullptr, &err)
                != SQLITE_OK) {
                o->error = QString::fromUtf8(err ? err : "?");
                sqlite3_exec(o->db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_free(err);
            return 0;
        };
        sqlite3_trace_v2(k.db.handle(), SQLITE_TRACE_STMT, onStatement, &other);
        const auto noTrace = qScopeGuard([&] { sqlite3_trace_v2(k.db.handle(), 0, nullptr, nullptr); });
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        QVERIFY(other.done);
        QCOMPARE(other.error, QString());
        QCOMPARE(w.opis, QString());
        QCOMPARE(k.db.scalar(QStringLiteral("SELECT count(*) FROM karap WHERE indrka = ?"), {r}).toInt(), 1);
    }

    void checksChosenAlone_data()
    {
        QTest::addColumn<bool>("a");
        QTest::addColumn<bool>("b");
        QTest::addColumn<bool>("c");
        QTest::addColumn<QString>("opis");
        const QStringList l = kUstaleniaZepsutego.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        auto lines = [&](int from, int n) {
            return l.mid(from, n).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        };
        QTest::newRow("documents") << true << false << false << lines(0, 2);
        QTest::newRow("reports") << false << true << false << lines(2, 2);
        QTest::newRow("links") << false << false << true << lines(4, 1);
        QTest::newRow("none") << false << false << false << QString();
    }
    void checksChosenAlone()
    {
        QFETCH(bool, a);
        QFETCH(bool, b);
        QFETCH(bool, c);
        QFETCH(QString, opis);
        Kasa k;
        const qint64 r = k.zepsuty(QStringLiteral("Kasa"));
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, {a, b, c});
        QCOMPARE(w.opis, opis);
        // The repair does only what was tested.
        NaprawRejestr(k.db, w);
        QCOMPARE(SprawdzSpojnosc(k.db, r, {a, b, c}).opis, QString());
    }

    void zeroClosingBalanceIsStoredAsZero()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        k.raport(r, QStringLiteral("1"), 1, "0", nullptr, "5", "5"); // no documents
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        QCOMPARE(w.opis, QStringLiteral("RK 1 - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n"));
        NaprawRejestr(k.db, w);
        const QString p = QStringLiteral("karap");
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SumaWn")), QStringLiteral("Null"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SumaMa")), QStringLiteral("Null"));
        QCOMPARE(k.pole(p, r, QStringLiteral("1"), QStringLiteral("SaldoKonc")), QStringLiteral("0"));
    }

    // The texts the user reads, as written.
    // The lists read by looks into the index and counted in pieces say what
    // the one statement each said before, whatever the closed marks: old
    // nonzero marks count as closed, a month in both lists, the months of
    // several years in order, months without their period rows left out;
    // and they are told uncounted first.
    void listsAsTheOneStatementSaidThem()
    {
        Kasa k;
        k.stareZnaczniki();
        const QStringList zamkniete{QStringLiteral("2.2024 - Luty [1]"), QStringLiteral("1.2024 - Styczeń [3]"),
                                    QStringLiteral("12.2023 - Grudzień [2]")};
        const QStringList otwarte{QStringLiteral("1.2024 - Styczeń [1]"), QStringLiteral("3.2024 - Marzec [2]")};
        QCOMPARE(dawneTeksty(k.db, true), zamkniete);
        QCOMPARE(dawneTeksty(k.db, false), otwarte);
        QStringList znane;
        const OkresyMiesiecy o = CzytajOkresy(k.db, [&](const OkresyMiesiecy &m) {
            for (const OkresMiesiaca &x : m.otwarte + m.zamkniete)
                znane << x.tekst;
        });
        QCOMPARE(teksty(o.zamkniete), zamkniete);
        QCOMPARE(teksty(o.otwarte), otwarte);
        QCOMPARE(znane, QStringList({QStringLiteral("1.2024 - Styczeń [...]"), QStringLiteral("3.2024 - Marzec [...]"),
                                     QStringLiteral("2.2024 - Luty [...]"), QStringLiteral("1.2024 - Styczeń [...]"),
                                     QStringLiteral("12.2023 - Grudzień [...]")}));
        QCOMPARE(teksty(OkresyZamkniete(k.db)), zamkniete);
        QCOMPARE(teksty(OkresyOtwarte(k.db)), otwarte);
        // An empty file: both lists empty.
        Kasa pusta;
        const OkresyMiesiecy p = CzytajOkresy(pusta.db);
        QVERIFY(p.otwarte.isEmpty() && p.zamkniete.isEmpty());
    }

    // Reopening takes only the newest closed month the list shows, whatever
    // old nonzero marks its documents carry (-1, 2, 5), across years; a
    // month closed under one mark is not passed over for an older one under
    // another, and a closed month without its period row is not the newest.
    void reopeningOnlyTheNewestClosedMonthWhateverTheMarks()
    {
        Kasa k;
        k.stareZnaczniki();
        struct Proba {
            int miesiac, rok;
            bool wolno;
        };
        const QList<Proba> kolejno{{1, 2024, false}, {4, 2024, false}, {3, 2024, false},  {12, 2023, false},
                                   {2, 2024, true},  {2, 2024, false}, {12, 2023, false}, {1, 2024, true},
                                   {12, 2023, true}, {4, 2024, false}};
        for (const Proba &p : kolejno) {
            const QString co = QStringLiteral("%1.%2").arg(p.miesiac).arg(p.rok);
            const QStringList przed = dawneTeksty(k.db, true);
            if (p.wolno) {
                OtworzMiesiac(k.db, p.miesiac, p.rok);
                const qint64 zostalo = k.db.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE rok = ? AND "
                                                                  "miesiac = ? AND (wskzam > 0 OR wskzam < 0)"),
                                                   {p.rok, p.miesiac})
                                           .toLongLong();
                QVERIFY2(zostalo == 0, qPrintable(co));
                QCOMPARE(dawneTeksty(k.db, true), przed.mid(1));
            } else {
                try {
                    OtworzMiesiac(k.db, p.miesiac, p.rok);
                    QFAIL(qPrintable(QStringLiteral("otwarto ") + co));
                } catch (const Error &e) {
                    QCOMPARE(KindOf(e), ErrorKind::Changed);
                    QCOMPARE(e.error().description, kChronologicznie);
                }
                QCOMPARE(dawneTeksty(k.db, true), przed);
            }
        }
        QVERIFY(OkresyZamkniete(k.db).isEmpty());
        // April's documents (no period row) keep their mark.
        QCOMPARE(
            k.db.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE miesiac = 4 AND wskzam = 5")).toLongLong(), 1);
    }

    // Another station committing between the pieces: the lists are read
    // again and show the state after it; when it commits between every two
    // pieces, the last reading holds the file to its end (the station's
    // saves refused meanwhile), so the lists are of one state all the same.
    void countsAreOfOneStateWhateverCommitsBetweenPieces()
    {
        Kasa k;
        k.stareZnaczniki();
        auto other = Database::open(k.sd.path);
        sqlite3_busy_timeout(other->handle(), 0);
        const int sliceBefore = setLongWorkSlice(0); // the hook told after every piece
        int nr = 100, zapisane = 0, odmowy = 0, tury = 0;
        int ile = 1; // commits to make, one per turn
        const auto zapisz = [&] {
            // A document of January 2024 open, then one of December 2023 closed.
            ++nr;
            const int rc = sqlite3_exec(
                other->handle(),
                qPrintable(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                          "wskzam) VALUES (1, '%1', '2024-01-10', %2, %3, 'KP', 1, %4)")
                               .arg(nr)
                               .arg(nr % 2 ? 1 : 12)
                               .arg(nr % 2 ? 2024 : 2023)
                               .arg(nr % 2 ? 0 : -1)),
                nullptr, nullptr, nullptr);
            (rc == SQLITE_OK ? zapisane : odmowy)++;
        };
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done < 0)
                return;
            ++tury;
            if (ile > 0) {
                --ile;
                zapisz();
            }
        });
        // One commit after the first piece: read again, the state after it.
        OkresyMiesiecy o = CzytajOkresy(k.db);
        QCOMPARE(zapisane, 1);
        QCOMPARE(teksty(o.otwarte), dawneTeksty(k.db, false));
        QCOMPARE(teksty(o.zamkniete), dawneTeksty(k.db, true));
        QCOMPARE(teksty(o.otwarte).first(), QStringLiteral("1.2024 - Styczeń [2]"));
        // A commit at every turn: held at the last reading.
        ile = 1000;
        zapisane = odmowy = tury = 0;
        o = CzytajOkresy(k.db);
        QVERIFY(zapisane >= 2);
        QVERIFY(odmowy >= 1); // held: the station's saves refused at once
        QVERIFY(!k.db.inTransaction());
        ile = 0;
        QCOMPARE(teksty(o.otwarte), dawneTeksty(k.db, false));
        QCOMPARE(teksty(o.zamkniete), dawneTeksty(k.db, true));
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
    }

    void textsAsWritten()
    {
        QCOMPARE(OkresyChronologicznie(), kChronologicznie);
        QCOMPARE(TekstMiesiacZamkniety(), QStringLiteral("Dokument należy do zamkniętego miesiąca. Zapis zabroniony."));
        QCOMPARE(TekstBrakNieprawidlowosci(), QStringLiteral("Nie znaleziono nieprawidłowości."));
    }
};

LUMO_TEST(TstZamkniecie)
#include "tst_zamkniecie.moc"
