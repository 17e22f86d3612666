// Running balances of a register, payment marking of settled documents and
// the automatic daily cash report, on real database files.
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/statementsteps.h"
#include "common/testregistry.h"

#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/schema.h"
#include "engine/registers/balances.h"
#include "engine/registers/dailyreport.h"
#include "engine/registers/documentorder.h"
#include "engine/registers/settlement.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <sqlcipher/sqlite3.h>
#include <algorithm>
#include <QTest>

using namespace lumo;

namespace {

// "150" for 150.0000, "10.12", "Null" for a Null amount.
QString text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return Currency::fromRaw(v.toLongLong()).toPlainString();
}

QVariant money(const QString &s)
{
    if (s == QLatin1String("Null"))
        return QVariant();
    return QVariant::fromValue(*Currency::parse(s));
}

QDate day(int d) { return QDate(2021, 3, d); }

// Whether the connection runs triggers now.
bool triggersOn(Database &db)
{
    int on = -1;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &on);
    return on == 1;
}

// "name: sql" of every trigger of the file, as its structure keeps them.
QStringList triggerSql(Database &db)
{
    QStringList out;
    Statement st(db, QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'trigger' "
                                    "ORDER BY name"));
    while (st.step())
        out << st.value(0).toString();
    return out;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    int registers = 0;
    Fixture()
    {
        OpenOptions o;
        o.create = true;
        db = Database::open(dir.filePath(QStringLiteral("kasa.mdb")), o);
        SchemaCreate(*db);
    }
    qint64 addRegister(const QString &templ = QStringLiteral("Numer"))
    {
        db->execute(
            QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumMiesieczna, NumSzablon, AutoRaport) "
                           "VALUES (?, 'K', 'PLN', 1, 0, ?, 1)"),
            {QStringLiteral("Kasa %1").arg(++registers), templ});
        return db->lastInsertId();
    }
    // A receipt (KP, amount in Ma) or a payment (KW, amount in Wn).
    void addDoc(qint64 reg, const QString &number, const QString &kind, const QString &amount,
                const QDate &date = QDate(2021, 3, 15), const QString &opening = QStringLiteral("Null"),
                const QString &closing = QStringLiteral("Null"))
    {
        const QVariant a = money(amount);
        db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                   "SaldoPocz, SaldoKonc, Wn, Ma) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                    {reg, number, date, date.month(), date.year(), kind, money(opening), money(closing),
                     kind == QLatin1String("KW") ? a : QVariant(), kind == QLatin1String("KP") ? a : QVariant()});
    }
    void link(qint64 reg, const QString &number, const QString &kind, qint64 settledRegister,
              const QString &settledNumber)
    {
        QCOMPARE(db->execute(QStringLiteral("UPDATE kadok SET ZRodzaj = ?, ZRejestr = ?, ZNumer = ? "
                                            "WHERE indrka = ? AND Numer = ?"),
                             {kind, settledRegister, settledNumber, reg, number}),
                 1);
    }
    // The row of the register's document with this number (the first one).
    qint64 row(qint64 reg, const QString &number)
    {
        const QVariant v =
            db->scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND Numer = ? ORDER BY rowid LIMIT 1"),
                       {reg, number});
        return v.isValid() ? v.toLongLong() : 0;
    }
    // "Numer:SaldoPocz>SaldoKonc" of every document, in document order.
    QStringList balances(qint64 reg)
    {
        QStringList out;
        Statement st(*db, QStringLiteral("SELECT Numer, SaldoPocz, SaldoKonc FROM kadok WHERE indrka = ? "
                                         "ORDER BY rok, miesiac, CAST(Numer AS INTEGER)"));
        st.bind(1, reg);
        while (st.step())
            out << st.value(0).toString() + QLatin1Char(':') + text(st.value(1)) + QLatin1Char('>') + text(st.value(2));
        return out;
    }
    QString field(const QString &sql, const QVariantList &params = {}) { return text(db->scalar(sql, params)); }
    // Every row of the cash tables, to show that a failure changed nothing.
    QString snapshot()
    {
        QStringList rows;
        for (const char *table : {"kadok", "karap", "fadok", "zadok", "umrch"}) {
            Statement st(*db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            while (st.step()) {
                QStringList cells;
                for (int i = 0; i < st.columnCount(); ++i)
                    cells << st.value(i).toString();
                rows << QLatin1String(table) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
            }
        }
        return rows.join(QLatin1Char('\n'));
    }
    // The change stamps: every counter, every row of the log.
    QString stamps() { return lumotest::ChangeStamps(*db); }
    // `count` receipts of one register, the first opening with 100.
    void fill(qint64 reg, int count)
    {
        Transaction t(*db);
        for (int i = 1; i <= count; ++i)
            addDoc(reg, QString::number(i), "KP", "1", day(1 + i % 28),
                   i == 1 ? QStringLiteral("100") : QStringLiteral("Null"));
        t.commit();
    }
    // Makes every write of the document fail, as a lock or a broken row would.
    void breakDocument(const QString &number)
    {
        db->executeScript(QStringLiteral("CREATE TRIGGER broken BEFORE UPDATE ON kadok WHEN old.Numer = '%1' "
                                         "BEGIN SELECT RAISE(ABORT, 'zablokowany'); END")
                              .arg(number));
    }
};

} // namespace

class TstBalances : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    QStringList m_reported;
    ErrorReporterFn m_oldReporter;

private slots:
    void init()
    {
        m_reported.clear();
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_oldReporter = setErrorReporter([this](const QString &label, const AppError &) { m_reported << label; });
    }
    void cleanup()
    {
        // The procedures show nothing and report nothing: their callers do.
        QCOMPARE(m_reported, QStringList());
        m_desktop.reset();
        setErrorReporter(m_oldReporter);
    }

    // ---- running balances --------------------------------------------------

    void walksTheRegister_data()
    {
        QTest::addColumn<QString>("change"); // SQL run on the register of KP 50, KW 20, KP 30 first
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("rewritten");
        const QStringList walked{"1:100>150", "2:150>130", "3:130>160"};
        QTest::newRow("walking again rewrites nothing") << QString() << "1" << true << walked << 0;
        QTest::newRow("second becomes KW 40, walk after the first")
            << "UPDATE kadok SET Wn = 400000 WHERE Numer = '2'"
            << "1" << false << QStringList{"1:100>150", "2:150>110", "3:110>140"} << 2;
        QTest::newRow("second stored as KW 40 by its save, walk after it")
            << "UPDATE kadok SET Wn = 400000, SaldoKonc = 1100000 WHERE Numer = '2'"
            << "2" << false << QStringList{"1:100>150", "2:150>110", "3:110>140"} << 1;
        QTest::newRow("opening balance 200, KW 40, from the start")
            << "UPDATE kadok SET Wn = CASE Numer WHEN '2' THEN 400000 ELSE Wn END, "
               "SaldoPocz = CASE Numer WHEN '1' THEN 2000000 ELSE SaldoPocz END"
            << "2" << true << QStringList{"1:200>250", "2:250>210", "3:210>240"} << 3;
        QTest::newRow("last document: nothing to walk") << QString() << "3" << false << walked << 0;
        QTest::newRow("first opening balance Null counts as zero")
            << "UPDATE kadok SET SaldoPocz = NULL WHERE Numer = '1'"
            << "1" << true << QStringList{"1:0>50", "2:50>30", "3:30>60"} << 3;
        QTest::newRow("no amounts keep the balance")
            << "UPDATE kadok SET Wn = NULL, Ma = NULL WHERE Numer = '2'"
            << "1" << false << QStringList{"1:100>150", "2:150>150", "3:150>180"} << 2;
        QTest::newRow("starting document without a closing balance")
            << "UPDATE kadok SET SaldoKonc = NULL WHERE Numer = '1'"
            << "1" << false << QStringList{"1:100>Null", "2:Null>-20", "3:-20>10"} << 2;
    }
    void walksTheRegister()
    {
        QFETCH(QString, change);
        QFETCH(QString, from);
        QFETCH(bool, fromStart);
        QFETCH(QStringList, expected);
        QFETCH(int, rewritten);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "50", day(1), "100");
        f.addDoc(reg, "2", "KW", "20", day(2));
        f.addDoc(reg, "3", "KP", "30", day(3));
        QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true), 3);
        QCOMPARE(f.balances(reg), (QStringList{"1:100>150", "2:150>130", "3:130>160"}));
        if (!change.isEmpty())
            f.db->execute(change);
        QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, from), fromStart), rewritten);
        QCOMPARE(f.balances(reg), expected);
    }

    void walksInDocumentOrder()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        const qint64 other = f.addRegister();
        // Stored out of order: numbers by their value, months before numbers.
        f.addDoc(reg, "10", "KP", "10", day(10));
        f.addDoc(reg, "1", "KW", "1", QDate(2021, 4, 1));
        f.addDoc(reg, "11", "KW", "5", day(11));
        f.addDoc(reg, "9", "KP", "100", day(9), "0");
        f.addDoc(other, "1", "KP", "7", day(1), "3", "3");
        QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, "9"), true), 4);
        QCOMPARE(f.field("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = '9'", {reg}), "100");
        QCOMPARE(f.field("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = '10'", {reg}), "110");
        QCOMPARE(f.field("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = '11'", {reg}), "105");
        QCOMPARE(f.field("SELECT SaldoPocz FROM kadok WHERE indrka = ? AND Numer = '1'", {reg}), "105");
        QCOMPARE(f.field("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = '1'", {reg}), "104");
        // Another register is not touched.
        QCOMPARE(f.balances(other), QStringList{"1:3>3"});
    }

    // A walk starts at a row of the register: no row, a row deleted, a row
    // of another register fail and change nothing.
    void unknownRowChangesNothing()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        const qint64 other = f.addRegister();
        f.addDoc(reg, "1", "KP", "50", day(1), "100");
        f.addDoc(reg, "2", "KW", "20", day(2));
        f.addDoc(reg, "7", "KW", "5", day(3));
        f.addDoc(other, "1", "KP", "7", day(1), "3");
        const qint64 deleted = f.row(reg, "7");
        f.db->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {deleted});
        const QString before = f.snapshot();
        for (qint64 from : {qint64(0), deleted, f.row(other, "1")}) {
            for (bool fromStart : {false, true}) {
                try {
                    PrzeliczDokKasy(*f.db, reg, from, fromStart);
                    QFAIL("a row not in the register must fail");
                } catch (const Error &e) {
                    QCOMPARE(e.number(), ErrNo::NoCurrentRecord);
                    QCOMPARE(e.error().description, QStringLiteral("Rejestr kasowy nie zawiera dokumentu, od którego "
                                                                   "miały być przeliczone salda."));
                }
            }
        }
        QVERIFY_THROWS_EXCEPTION(Error, PrzeliczDokKasy(*f.db, f.addRegister(), f.row(reg, "1"), true));
        QCOMPARE(f.snapshot(), before);
    }

    void failurePartWayLeavesEveryRow()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "50", day(1), "100");
        f.addDoc(reg, "2", "KW", "20", day(2));
        f.addDoc(reg, "3", "KP", "30", day(3));
        f.breakDocument("3");
        const QString before = f.snapshot();
        QVERIFY_THROWS_EXCEPTION(Error, PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true));
        QCOMPARE(f.snapshot(), before);

        // Inside the caller's transaction: the failure leaves the caller's
        // guard and every row is as it was; a caller that went on anyway
        // could not commit the walk's half (its commit refuses, rolls back).
        {
            Transaction t(*f.db);
            f.addDoc(reg, "4", "KP", "1", day(4));
            QVERIFY_THROWS_EXCEPTION(Error, PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true));
        }
        QCOMPARE(f.snapshot(), before);
        {
            Transaction t(*f.db);
            f.addDoc(reg, "4", "KP", "1", day(4));
            QVERIFY_THROWS_EXCEPTION(Error, PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true));
            QVERIFY_THROWS_EXCEPTION(Error, t.commit());
            QVERIFY(!f.db->inTransaction());
        }
        QCOMPARE(f.snapshot(), before);
        // The next transaction commits as usual.
        {
            Transaction t(*f.db);
            f.addDoc(reg, "4", "KP", "1", day(4));
            t.commit();
        }
        QVERIFY(f.snapshot() != before);
    }

    // The walk of a register inside the caller's transaction (a correction
    // saved) keeps no copy of the pages each document's write changed: the
    // engine's memory grows with the pages it holds, not with the documents
    // written (some 20 KB a document under a savepoint of its own).
    void walkInsideATransactionKeepsNoCopyPerDocument()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        {
            Transaction fill(*f.db);
            for (int i = 1; i <= 6000; ++i)
                f.addDoc(reg, QString::number(i), "KP", "1", day(1 + i % 28),
                         i == 1 ? QStringLiteral("100") : QStringLiteral("Null"));
            fill.commit();
        }
        Transaction save(*f.db);
        f.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = 7 WHERE Numer = '1'"));
        sqlite3_int64 now = 0, peak = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
        QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true), qint64(6000));
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
        save.commit();
        QVERIFY2(peak < 24 * 1024 * 1024, qPrintable(QStringLiteral("the walk held %1 MB").arg(peak / 1048576.0)));
    }

    // ---- the walk's change stamps and progress --------------------------------

    // The walk counts the rows it rewrites in the change stamps itself, once
    // at its end: the counters and the log come out as the triggers would
    // leave them row by row (a file with a trigger of its own on the table
    // keeps them row by row), for a few rows, across a trim of the log and
    // for more than the log keeps, from a log not at a trim's mark. The
    // connection's triggers are on again after it.
    void walkCountsItsStampsAsTheTriggersWould_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("few") << 5;
        QTest::newRow("across a trim") << 300;
        QTest::newRow("more than the log keeps") << 4500;
    }
    void walkCountsItsStampsAsTheTriggersWould()
    {
        QFETCH(int, documents);
        Fixture own, rowByRow;
        qint64 reg = 0;
        for (Fixture *f : {&own, &rowByRow}) {
            reg = f->addRegister();
            const qint64 other = f->addRegister();
            f->fill(reg, documents);
            f->addDoc(other, "1", "KW", "3");
        }
        rowByRow.db->executeScript(QStringLiteral("CREATE TRIGGER own_rule AFTER INSERT ON kadok BEGIN SELECT 1; END"));
        QCOMPARE(own.stamps(), rowByRow.stamps());
        for (Fixture *f : {&own, &rowByRow}) {
            Transaction t(*f->db);
            f->db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = 7 WHERE indrka = ? AND Numer = '1'"), {reg});
            QCOMPARE(PrzeliczDokKasy(*f->db, reg, f->row(reg, "1"), true), qint64(documents));
            t.commit();
        }
        QCOMPARE(own.balances(reg), rowByRow.balances(reg));
        const QString stamps = own.stamps();
        QCOMPARE(stamps, rowByRow.stamps());
        // An ordinary write after it, through the statement the walk used, is
        // counted by the triggers again.
        own.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?"),
                        {money("1"), money("2"), 2});
        QCOMPARE(own.field(QStringLiteral("SELECT licznik FROM dbzmi WHERE tabela = 'kadok' AND rejestr = ?"), {reg}),
                 text(rowByRow.db->scalar(
                     QStringLiteral("SELECT licznik + 1 FROM dbzmi WHERE tabela = 'kadok' AND rejestr = ?"), {reg})));
        QCOMPARE(own.db->scalar(QStringLiteral("SELECT klucz FROM dbzmw ORDER BY nr DESC LIMIT 1")).toLongLong(), 2);
    }

    // The walk tells how far it is between its slices, and nothing that
    // runs meanwhile reads the file on its connection (refused as held); a
    // failure told in the middle of the walk (the hook throws) leaves every
    // row and every stamp of the save as it was.
    void walkTellsItsProgressAndFailsWhole()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.fill(reg, 1000);
        const int sliceBefore = setLongWorkSlice(0);
        QList<qint64> told;
        int refused = 0;
        QString what;
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &w, qint64 done, qint64) {
            told << done;
            what = w;
            try {
                f.db->scalar(QStringLiteral("SELECT count(*) FROM kadok"));
            } catch (const Error &e) {
                refused += IsDatabaseBusy(e.error()) ? 1 : 0;
            }
        });
        {
            Transaction t(*f.db);
            f.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE Numer = '1'"), {money("7")});
            QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true), qint64(1000));
            t.commit();
        }
        QCOMPARE(what, BalanceWalkText());
        // The walk's progress to its end, then its transaction's commit:
        // the last progress again as the window turns (the line stays from
        // the walk's end until the file is written), then the end, once.
        // (Each turn tells its progress as often as the window turns while
        // the pages written so far go into the file.)
        QCOMPARE(told.count(-1), qsizetype(1));
        QCOMPARE(told.last(), qint64(-1)); // over
        QList<qint64> progress = told.mid(0, told.size() - 1);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i] >= progress[i - 1]);
        QVERIFY(progress.count(progress.last()) >= 2); // the walk's last turn, then the commit's
        progress.erase(std::unique(progress.begin(), progress.end()), progress.end());
        QVERIFY2(progress.size() >= 1000 / 64, qPrintable(QString::number(progress.size())));
        QCOMPARE(refused, told.size());
        QCOMPARE(f.field(QStringLiteral("SELECT SaldoKonc FROM kadok WHERE Numer = '1000'")), QStringLiteral("1007"));

        const QString before = f.snapshot() + f.stamps();
        setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done > 500)
                throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
        });
        {
            Transaction t(*f.db);
            f.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE Numer = '1'"), {money("8")});
            QVERIFY_THROWS_EXCEPTION(Error, PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true));
            QVERIFY_THROWS_EXCEPTION(Error, t.commit());
        }
        QCOMPARE(f.snapshot() + f.stamps(), before);
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
    }

    // A walk that fails midway, its change stamps' triggers off at that
    // moment (the window's turn failing between slices, the disk full under
    // a write), leaves the file's triggers as they were and the connection's
    // on: the rows and stamps as before, and the next save of this station
    // is counted and logged, so that another station sees it.
    void failedWalkLeavesTheStampsKept_data()
    {
        QTest::addColumn<QString>("seam");
        QTest::newRow("the window's turn fails") << "turn";
        QTest::newRow("the disk is full") << "disk";
    }
    void failedWalkLeavesTheStampsKept()
    {
        QFETCH(QString, seam);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.fill(reg, 3000); // every balance but the first opening Null: the walk rewrites each
        OpenOptions o;
        auto other = Database::open(f.dir.filePath(QStringLiteral("kasa.mdb")), o);
        const ChangeScope scope = ChangeScope().table(QStringLiteral("kadok"), reg);
        ChangeStampReader reader(scope);
        ChangeLogReader log(scope, QStringLiteral("kadok"));
        const ChangeStamp seen = reader.read(*other);
        const std::optional<qint64> mark = log.last(*other);
        QVERIFY(seen && mark);
        const QStringList triggers = triggerSql(*f.db);
        QVERIFY(triggers.size() >= 4);
        const QString before = f.snapshot() + f.stamps();

        const int sliceBefore = setLongWorkSlice(0);
        qint64 passedOff = 0; // documents passed while the connection's triggers were off
        const LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done > 0 && !triggersOn(*f.db))
                passedOff = done;
            if (seam == QLatin1String("turn") && done > 1500)
                throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
        });
        const auto restore = qScopeGuard([&] {
            setLongWorkHook(hookBefore);
            setLongWorkSlice(sliceBefore);
        });
        if (seam == QLatin1String("disk")) {
            // Room for half the pages the whole walk would add.
            const qint64 pages = f.db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
            qint64 grown = 0;
            {
                Transaction trial(*f.db);
                PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true);
                grown = f.db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong() - pages;
            }
            QVERIFY(grown >= 4);
            QCOMPARE(f.snapshot() + f.stamps(), before);
            f.db->scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + grown / 2));
            passedOff = 0;
        }
        try {
            Transaction t(*f.db);
            PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true);
            t.commit();
            QFAIL("the walk must fail");
        } catch (const Error &e) {
            if (seam == QLatin1String("disk"))
                QCOMPARE(int(e.error().kind), int(ErrorKind::NoRoom));
            else
                QCOMPARE(e.error().description, QStringLiteral("przerwano"));
        }
        f.db->scalar(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        QVERIFY2(passedOff > 64, qPrintable(QString::number(passedOff))); // midway, the triggers off
        QVERIFY(passedOff < 3000);

        QCOMPARE(triggerSql(*f.db), triggers);
        QVERIFY(triggersOn(*f.db));
        QCOMPARE(f.snapshot() + f.stamps(), before);
        QCOMPARE(reader.read(*other), seen);

        // The next save of this station: counted once and logged with its row.
        const qint64 saved = f.row(reg, "2");
        QCOMPARE(f.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?"),
                               {money("100"), money("101"), saved}),
                 1);
        QCOMPARE(reader.read(*other), ChangeStamp(*seen + 1));
        const auto changed = log.changedAfter(*other, *mark, 10);
        QVERIFY(changed);
        QCOMPARE(changed->keys, QVector<qint64>{saved});
    }

    // A walk inside a save that told its progress (the file's pages handed
    // to the system between its slices) leaves the save holding the file as
    // before: until the save commits, another station writes nothing.
    void walkLeavesTheSaveHoldingTheFile()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.fill(reg, 300);
        const int sliceBefore = setLongWorkSlice(0);
        int told = 0;
        const LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done >= 0)
                ++told;
        });
        const auto restore = qScopeGuard([&] {
            setLongWorkHook(hookBefore);
            setLongWorkSlice(sliceBefore);
        });
        Transaction t(*f.db);
        f.db->execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE indrka = ? AND Numer = '1'"),
                      {money("7"), reg});
        QCOMPARE(PrzeliczDokKasy(*f.db, reg, f.row(reg, "1"), true), qint64(300));
        QVERIFY(told > 0);
        {
            // Another station tries to save: it must wait for this save (and
            // give up at its limit), never write inside it.
            lumotest::OtherStation other(f.dir.filePath(QStringLiteral("kasa.mdb")),
                                         QStringLiteral("UPDATE kadok SET Wn = 1 WHERE Numer = '2'"), 0);
            QVERIFY2(!other.started(), "another station wrote into the file while this save was open");
        }
        t.commit();
        QCOMPARE(f.field(QStringLiteral("SELECT SaldoKonc FROM kadok WHERE indrka = ? AND Numer = '300'"), {reg}),
                 QStringLiteral("307"));
        QCOMPARE(f.field(QStringLiteral("SELECT Wn FROM kadok WHERE Numer = '2'")), QStringLiteral("Null"));
    }

    // ---- payment marking ---------------------------------------------------

    void marksAnInvoiceFromAllRegisters()
    {
        Fixture f;
        const qint64 a = f.addRegister();
        const qint64 b = f.addRegister();
        f.db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, WartBrutto) VALUES (4, 'FV 1/2021', 1000000)"));
        const auto paid = [&] { return f.field("SELECT Zaplacono FROM fadok WHERE Numer = 'FV 1/2021'"); };
        const QDate today(2021, 3, 20);

        f.addDoc(a, "1", "KP", "60", day(1));
        f.link(a, "1", "SPR", 4, "FV 1/2021");
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "SPR", 4, "FV 1/2021", Currency(), false, today);
        QCOMPARE(paid(), "60");
        QCOMPARE(f.db->scalar("SELECT datazap FROM fadok").toString(), "2021-03-20 00:00:00");

        f.addDoc(b, "1", "KP", "40", day(2));
        f.link(b, "1", "SPR", 4, "FV 1/2021");
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "SPR", 4, "FV 1/2021", Currency(), false, today);
        QCOMPARE(paid(), "100");

        f.db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = ?"), {b});
        ZaplataRozrachunku(*f.db, ZaplataTryb::Usun, "SPR", 4, "FV 1/2021", Currency(), false, today);
        QCOMPARE(paid(), "60");

        f.db->execute(QStringLiteral("DELETE FROM kadok"));
        ZaplataRozrachunku(*f.db, ZaplataTryb::Usun, "SPR", 4, "FV 1/2021", Currency(), false, today);
        QCOMPARE(paid(), "0");
    }

    void paidAmountByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("bank");
        QTest::addColumn<QString>("fadok");
        QTest::addColumn<QString>("zadok");
        QTest::addColumn<QString>("umrch");
        // Linked to each of the three: a KP of 10.125, a KW of 75 and a bank
        // item of Wn 25 and Ma 0.01.
        QTest::newRow("SPR counts receipts only") << "SPR" << false << "10.12"
                                                  << "Null"
                                                  << "Null";
        QTest::newRow("SPR with the bank") << "SPR" << true << "10.14"
                                           << "Null"
                                           << "Null";
        QTest::newRow("ZAK counts payments") << "ZAK" << false << "Null"
                                             << "75"
                                             << "Null";
        QTest::newRow("ZAK with the bank") << "ZAK" << true << "Null"
                                           << "100"
                                           << "Null";
        QTest::newRow("RUM counts payments") << "RUM" << false << "Null"
                                             << "Null"
                                             << "75";
        QTest::newRow("another kind writes nothing") << "XYZ" << true << "Null"
                                                     << "Null"
                                                     << "Null";
        QTest::newRow("empty kind writes nothing") << "" << true << "Null"
                                                   << "Null"
                                                   << "Null";
    }
    void paidAmountByKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, bank);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer) VALUES (2, 'D1')"));
        f.db->execute(QStringLiteral("INSERT INTO zadok (Indrza, Numer) VALUES (2, 'D1')"));
        f.db->execute(QStringLiteral("INSERT INTO umrch (Indrum, Numer) VALUES (2, 'D1')"));
        f.addDoc(reg, "1", "KP", "0", day(1));
        f.addDoc(reg, "2", "KW", "75", day(1));
        f.db->execute(QStringLiteral("UPDATE kadok SET Ma = 101250 WHERE Numer = '1'"));
        f.db->execute(QStringLiteral("UPDATE kadok SET ZRodzaj = ?, ZRejestr = 2, ZNumer = 'D1'"), {kind});
        f.db->execute(
            QStringLiteral("INSERT INTO bapoz (ZRodzaj, ZRejestr, ZNumer, Wn, Ma) VALUES (?, 2, 'D1', 250000, 100)"),
            {kind});
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, kind, 2, "D1", Currency(), bank);
        QTEST(f.field("SELECT Zaplacono FROM fadok"), "fadok");
        QTEST(f.field("SELECT Zaplacono FROM zadok"), "zadok");
        QTEST(f.field("SELECT Zaplacono FROM umrch"), "umrch");
    }

    void roundsHalfToEven_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("paid");
        QTest::newRow("10.125") << qint64(101250) << "10.12";
        QTest::newRow("10.135") << qint64(101350) << "10.14";
        QTest::newRow("10.1251") << qint64(101251) << "10.13";
    }
    void roundsHalfToEven()
    {
        QFETCH(qint64, raw);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.db->execute(QStringLiteral("INSERT INTO zadok (Indrza, Numer) VALUES (1, 'Z/1')"));
        f.addDoc(reg, "1", "KW", "1", day(1));
        f.db->execute(QStringLiteral("UPDATE kadok SET Wn = ?, ZRodzaj = 'ZAK', ZRejestr = 1, ZNumer = 'Z/1'"), {raw});
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "ZAK", 1, "Z/1", Currency(), false);
        QTEST(f.field("SELECT Zaplacono FROM zadok"), "paid");
    }

    void deleteModeAddsTheAmount()
    {
        Fixture f;
        f.db->execute(QStringLiteral("INSERT INTO umrch (Indrum, Numer) VALUES (1, 'R1')"));
        ZaplataRozrachunku(*f.db, ZaplataTryb::Usun, "RUM", 1, "R1", *Currency::parse("12,5"), false);
        QCOMPARE(f.field("SELECT Zaplacono FROM umrch"), "12.5");
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "RUM", 1, "R1", *Currency::parse("12,5"), false);
        QCOMPARE(f.field("SELECT Zaplacono FROM umrch"), "0");
    }

    void missingOrBadSettledDocument()
    {
        Fixture f;
        // A settled document that no longer exists: nothing to mark.
        ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "SPR", 1, "brak", Currency(), true);
        QCOMPARE(f.db->scalar("SELECT count(*) FROM fadok").toLongLong(), 0);
        // A link without a register cannot be marked.
        QVERIFY_THROWS_EXCEPTION(
            Error, ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "SPR", QVariant(), "X", Currency(), false));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 ZaplataRozrachunku(*f.db, ZaplataTryb::Zapisz, "SPR", "abc", "X", Currency(), false));
    }

    // The document before the first of a month, or of a year, is read from
    // the top of the month before: finding it costs no pass over that month.
    void documentBeforeReadsNoWholeMonth()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        constexpr int kMonth = 3000;
        {
            Transaction t(*f.db);
            for (int i = 0; i < 2 * kMonth; ++i)
                f.addDoc(reg, QString::number(i + 1), "KP", "1",
                         i < kMonth ? QDate(2020, 12, 1 + i * 28 / kMonth)
                                    : QDate(2021, 1, 1 + (i - kMonth) * 28 / kMonth));
            t.commit();
        }
        f.addDoc(reg, "6001", "KP", "1", QDate(2021, 2, 1));
        const auto rowOf = [&](const char *number) {
            return f.db
                ->scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND Numer = ?"),
                         {reg, QString::fromLatin1(number)})
                .toLongLong();
        };
        lumotest::StatementSteps steps(*f.db);
        QCOMPARE(DocumentBefore(*f.db, reg, rowOf("6001")), rowOf("6000"));
        QCOMPARE(DocumentBefore(*f.db, reg, rowOf("3001")), rowOf("3000"));
        QCOMPARE(DocumentBefore(*f.db, reg, rowOf("1")), 0);
        QVERIFY2(steps.most() < kMonth, qPrintable(steps.heaviest()));
    }

    // ---- daily cash report -------------------------------------------------

    void rewritesTheDaysReport()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.db->execute(QStringLiteral("INSERT INTO dboko (miesiac, rok) VALUES (3, 2021)"));
        f.addDoc(reg, "10", "KW", "30", day(5), "600", "570");
        f.addDoc(reg, "9", "KP", "100", day(5), "500", "600");
        f.addDoc(reg, "8", "KP", "1000", day(4), "0", "500");
        const QDateTime now(day(5), QTime(14, 30, 5));
        const RaportDzienny r = AktualizujRaportKasowy(*f.db, reg, "3", day(5), "AB", now);
        QCOMPARE(r.reportNumber, "3");
        QVERIFY(!r.outsidePeriods);
        Statement st(*f.db, QStringLiteral("SELECT Numer, data, miesiac, rok, Numerod, Numerdo, dataod, datado, "
                                           "SaldoPocz, SumaMa, SumaWn, SaldoKonc, Indoso, Datazap FROM karap"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), "3");
        QCOMPARE(st.value(1).toString(), "2021-03-05");
        QCOMPARE(st.value(2).toInt(), 3);
        QCOMPARE(st.value(3).toInt(), 2021);
        QCOMPARE(st.value(4).toString(), "9");
        QCOMPARE(st.value(5).toString(), "10");
        QCOMPARE(st.value(6).toString(), "2021-03-05");
        QCOMPARE(st.value(7).toString(), "2021-03-05");
        QCOMPARE(text(st.value(8)), "500");
        QCOMPARE(text(st.value(9)), "100");
        QCOMPARE(text(st.value(10)), "30");
        QCOMPARE(text(st.value(11)), "570");
        QCOMPARE(st.value(12).toString(), "AB");
        QCOMPARE(st.value(13).toString(), "2021-03-05 14:30:05");
        QVERIFY(!st.step());
    }

    void reportSumsAndOpening_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("kind2");
        QTest::addColumn<QString>("sumWn");
        QTest::addColumn<QString>("sumMa");
        QTest::addColumn<QString>("closing");
        QTest::newRow("receipts only: SumaWn Null") << "500"
                                                    << "KP"
                                                    << "Null"
                                                    << "30"
                                                    << "530";
        QTest::newRow("payments only: SumaMa Null") << "500"
                                                    << "KW"
                                                    << "30"
                                                    << "Null"
                                                    << "470";
        QTest::newRow("Null opening counts as zero") << "Null"
                                                     << "KW"
                                                     << "30"
                                                     << "Null"
                                                     << "-30";
    }
    void reportSumsAndOpening()
    {
        QFETCH(QString, opening);
        QFETCH(QString, kind2);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", kind2, "10", day(6), opening);
        f.addDoc(reg, "2", kind2, "20", day(6));
        QVERIFY(AktualizujRaportKasowy(*f.db, reg, "1", day(6), "AB").outsidePeriods);
        QCOMPARE(f.field("SELECT SaldoPocz FROM karap"), opening == "Null" ? QString("0") : opening);
        QTEST(f.field("SELECT SumaWn FROM karap"), "sumWn");
        QTEST(f.field("SELECT SumaMa FROM karap"), "sumMa");
        QTEST(f.field("SELECT SaldoKonc FROM karap"), "closing");
    }

    // The daily report reads the documents of its day through the index on
    // register and day, whatever the register holds before it: the first
    // save of a day, the next one and the check before a save each take
    // fewer engine steps than the register has documents.
    void dailyReportReadsItsDayOnly()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        constexpr int kEarlier = 3000;
        {
            Transaction t(*f.db);
            for (int i = 0; i < kEarlier; ++i)
                f.addDoc(reg, QString::number(i + 1), "KP", "1", day(1 + i * 10 / kEarlier));
            t.commit();
        }
        f.addDoc(reg, "3001", "KP", "5", day(20));
        {
            lumotest::StatementSteps steps(*f.db);
            QCOMPARE(RaportKasowyOdmowaPrzed(*f.db, reg, day(20), 0), QString());
            QCOMPARE(ZapiszRaportKasowy(*f.db, reg, f.row(reg, "3001"), day(20), "AB").reportNumber, "1");
            QVERIFY2(steps.most() < kEarlier, qPrintable(steps.heaviest()));
        }
        f.addDoc(reg, "3002", "KW", "2", day(20));
        {
            lumotest::StatementSteps steps(*f.db);
            QCOMPARE(RaportKasowyOdmowaPrzed(*f.db, reg, day(20), 0), QString());
            QCOMPARE(ZapiszRaportKasowy(*f.db, reg, f.row(reg, "3002"), day(20), "AB").reportNumber, "1");
            QVERIFY2(steps.most() < kEarlier, qPrintable(steps.heaviest()));
        }
        QCOMPARE(
            f.db->scalar("SELECT Numerod || '-' || Numerdo || ' ' || SumaMa || ' ' || SumaWn FROM karap").toString(),
            "3001-3002 50000 20000");
    }

    void existingReportKeepsDateAndRemarks()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.db->execute(QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, Uwagi, SumaWn, Numerod) "
                                     "VALUES (?, '5', '2021-03-01', 3, 2021, 'uwaga', 990000, 'x')"),
                      {reg});
        f.addDoc(reg, "1", "KP", "10", day(6), "0");
        AktualizujRaportKasowy(*f.db, reg, "5", day(6), "AB");
        QCOMPARE(f.db->scalar("SELECT count(*) FROM karap").toLongLong(), 1);
        QCOMPARE(f.db->scalar("SELECT data || '|' || Uwagi || '|' || Numerod || '|' || dataod FROM karap").toString(),
                 "2021-03-01|uwaga|1|2021-03-06");
        QCOMPARE(f.field("SELECT SumaWn FROM karap"), "Null");
    }

    void dayWithoutDocumentsWritesNothing()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "10", day(6), "0");
        QVERIFY_THROWS_EXCEPTION(Error, AktualizujRaportKasowy(*f.db, reg, "1", day(7), "AB"));
        QCOMPARE(f.db->scalar("SELECT count(*) FROM karap").toLongLong(), 0);
    }

    // ---- placing a document in the daily report ------------------------------

    void placesDocumentsDayByDay()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "100", day(1), "500", "600");
        RaportDzienny r = ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(1), "AB");
        QCOMPARE(r.reportNumber, "1");
        f.addDoc(reg, "2", "KW", "30", day(1), "600", "570");
        QCOMPARE(ZapiszRaportKasowy(*f.db, reg, f.row(reg, "2"), day(1), "AB").reportNumber, "1");
        f.addDoc(reg, "3", "KP", "5", day(2), "570", "575");
        QCOMPARE(ZapiszRaportKasowy(*f.db, reg, f.row(reg, "3"), day(2), "AB").reportNumber, "2");

        QCOMPARE(f.db->scalar("SELECT group_concat(Numer || '=' || Numrap, ' ') FROM kadok").toString(), "1=1 2=1 3=2");
        Statement st(*f.db, QStringLiteral("SELECT Numer, data, Numerod, Numerdo, SaldoPocz, SumaWn, SumaMa, "
                                           "SaldoKonc FROM karap ORDER BY Numer"));
        QStringList rows;
        while (st.step())
            rows << QStringList{st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                                st.value(3).toString(), text(st.value(4)),      text(st.value(5)),
                                text(st.value(6)),      text(st.value(7))}
                        .join(QLatin1Char(' '));
        QCOMPARE(rows, (QStringList{"1 2021-03-01 1 2 500 30 100 570", "2 2021-03-02 3 3 570 Null 5 575"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("docDay");
        QTest::addColumn<QString>("message");
        // The register's last report "2" is of day 10, holding document "1".
        QTest::newRow("before the last report's day")
            << QString() << 9
            << "Ustawione jest automatyczne tworzenie dziennego raportu kasowego. W tym trybie mogą być "
               "modyfikowane tylko dokumenty o dacie zgodnej z datą raportu kasowego oraz należące do "
               "ostatniego raportu kasowego. Zapis zabroniony.";
        QTest::newRow("last report holds another day")
            << "UPDATE kadok SET data = '2021-03-08' WHERE Numer = '1'" << 10
            << "Ustawione jest automatyczne tworzenie dziennego raportu kasowego. Istniejący raport kasowy "
               "zawiera dokumeny z datą inną niz data dokumentu. Usuń lub zmień datę ostatniego raportu "
               "kasowego. Zapis zabroniony.";
        QTest::newRow("an earlier report of a later day")
            << "INSERT INTO karap (indrka, Numer, data, miesiac, rok) SELECT indrka, '1', '2021-03-12', 3, 2021 FROM "
               "swrka"
            << 12
            << "Ustawione jest automatyczne tworzenie dziennego raportu kasowego. W tym trybie mogą być "
               "modyfikowane tylko dokumenty należące do ostatniego raportu kasowego. Zapis zabroniony.";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(int, docDay);
        QFETCH(QString, message);
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "100", day(10), "0", "100");
        ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(10), "AB");
        f.db->execute(QStringLiteral("UPDATE karap SET Numer = '2'"));
        f.db->execute(QStringLiteral("UPDATE kadok SET Numrap = '2'"));
        if (!setup.isEmpty())
            f.db->execute(setup);
        // The same refusal is found before the document is written.
        QCOMPARE(RaportKasowyOdmowaPrzed(*f.db, reg, day(docDay), 0), message);
        f.addDoc(reg, "2", "KW", "10", day(docDay), "100", "90");
        const QString before = f.snapshot();
        try {
            ZapiszRaportKasowy(*f.db, reg, f.row(reg, "2"), day(docDay), "AB");
            QFAIL("the document must be refused");
        } catch (const Error &e) {
            QCOMPARE(e.number(), RaportKasowyOdmowa);
            QCOMPARE(e.error().source, QStringLiteral("Lumo"));
            QCOMPARE(e.error().description, message);
        }
        QCOMPARE(f.snapshot(), before);
    }

    void refusalRollsBackTheSave()
    {
        // The save's transaction: the document row, its balances and its
        // report go together, so a refused document is not stored.
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "100", day(10), "0", "100");
        ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(10), "AB");
        const QString before = f.snapshot();
        try {
            Transaction save(*f.db);
            f.addDoc(reg, "2", "KW", "10", day(9), "100", "90");
            PrzeliczDokKasy(*f.db, reg, f.row(reg, "2"), false);
            ZapiszRaportKasowy(*f.db, reg, f.row(reg, "2"), day(9), "AB");
            save.commit();
            QFAIL("the document must be refused");
        } catch (const Error &e) {
            QCOMPARE(e.number(), RaportKasowyOdmowa);
        }
        QCOMPARE(f.snapshot(), before);
    }

    void movedDocumentLeavesItsReportRewritten()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "100", day(1), "0", "100");
        f.addDoc(reg, "2", "KP", "50", day(1), "100", "150");
        ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(1), "AB");
        ZapiszRaportKasowy(*f.db, reg, f.row(reg, "2"), day(1), "AB");
        QCOMPARE(f.field("SELECT SumaMa FROM karap WHERE Numer = '1'"), "150");
        // Document 2 corrected to the next day.
        f.db->execute(QStringLiteral("UPDATE kadok SET data = '2021-03-02' WHERE Numer = '2'"));
        QCOMPARE(ZapiszRaportKasowy(*f.db, reg, f.row(reg, "2"), day(2), "AB").reportNumber, "2");
        QCOMPARE(f.field("SELECT SumaMa FROM karap WHERE Numer = '1'"), "100");
        QCOMPARE(f.field("SELECT SaldoKonc FROM karap WHERE Numer = '1'"), "100");
        QCOMPARE(f.field("SELECT SumaMa FROM karap WHERE Numer = '2'"), "50");
    }

    void reportFailurePartWayLeavesEveryRow()
    {
        // The document is linked to its report before the report row is
        // written; a report row that cannot be written undoes the link too.
        Fixture f;
        const qint64 reg = f.addRegister();
        f.addDoc(reg, "1", "KP", "100", day(1), "0", "100");
        f.db->executeScript(QStringLiteral("CREATE TRIGGER broken BEFORE INSERT ON karap "
                                           "BEGIN SELECT RAISE(ABORT, 'zablokowany'); END"));
        const QString before = f.snapshot();
        QVERIFY_THROWS_EXCEPTION(Error, ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(1), "AB"));
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(f.db->scalar("SELECT count(*) FROM kadok WHERE Numrap IS NOT NULL").toLongLong(), 0);
    }

    void registerWithoutNumberingCannotStartAReport()
    {
        Fixture f;
        const qint64 reg = f.addRegister();
        f.db->execute(QStringLiteral("UPDATE swrka SET NumAuto = 0"));
        f.addDoc(reg, "1", "KP", "100", day(1), "0", "100");
        const QString before = f.snapshot();
        QVERIFY_THROWS_EXCEPTION(Error, ZapiszRaportKasowy(*f.db, reg, f.row(reg, "1"), day(1), "AB"));
        QCOMPARE(f.snapshot(), before);
    }
};

LUMO_TEST(TstBalances)
#include "tst_balances.moc"
