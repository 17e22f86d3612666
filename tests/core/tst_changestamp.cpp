#include "common/busystatements.h"
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace lumo;

namespace {

// Two registers with a document each, a second document in register 2, an
// operation and a contractor.
const char *const kFile = "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');"
                          "INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (1, 1, 'Kowalski');"
                          "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                          "VALUES (1, '1', '2024-05-02', 5, 2024, 'KP', 1, 10000);"
                          "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                          "VALUES (2, '1', '2024-05-02', 5, 2024, 'KP', 1, 20000);"
                          "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                          "VALUES (2, '2', '2024-05-03', 5, 2024, 'KP', 1, 30000);";

// What the lists of this test show.
ChangeScope registerOne() { return ChangeScope().table("kadok", 1).table("swopk"); }
ChangeScope registerTwo() { return ChangeScope().table("kadok", 2).table("swopk"); }
ChangeScope contractors() { return ChangeScope().table("swkon"); }
ChangeScope allDocuments() { return ChangeScope().table("kadok"); }

const QString kInsertTwo = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                                          "VALUES (2, 'B' || ?, '2024-05-04', 5, 2024, 'KP', 1, 100)");
const QString kInsertOne = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                                          "VALUES (1, 'A' || ?, '2024-05-04', 5, 2024, 'KP', 1, 100)");

// The rows register 1's list shows, as one plain read.
QStringList rowsOfOne(Database &db)
{
    QStringList rows;
    Statement st(db, QStringLiteral("SELECT Numer, Ma FROM kadok WHERE indrka = 1 ORDER BY Numer"));
    while (st.step())
        rows << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString();
    return rows;
}

qint64 dataVersion(Database &db) { return db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(); }

// Runs SQL on a connection of its own with none of the program's functions
// or collations, as another program of the suite writes.
QString plainWrite(const QString &path, const QString &sql)
{
    sqlite3 *h = nullptr;
    QString error;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        char *message = nullptr;
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : sqlite3_errmsg(h));
        sqlite3_free(message);
    }
    sqlite3_close(h);
    return error;
}

} // namespace

class TstChangeStamp : public QObject {
    Q_OBJECT
private slots:
    // What each write changes: the scopes whose stamp moves, written by
    // another connection with none of the program's functions (as another
    // program of the suite writes), each on the file above.
    void writesMoveTheirScopesOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("one");      // register 1's documents (and the operations)
        QTest::addColumn<bool>("two");      // register 2's
        QTest::addColumn<bool>("all");      // every document
        QTest::addColumn<bool>("contrahs"); // the contractors
        QTest::newRow("a document into register 2")
            << QString(kInsertTwo).replace(QLatin1String("?"), QLatin1String("1")) << false << true << true << false;
        QTest::newRow("a document into register 1")
            << QString(kInsertOne).replace(QLatin1String("?"), QLatin1String("1")) << true << false << true << false;
        QTest::newRow("a document with no register (a sibling's insert)")
            << "INSERT INTO kadok (Numer, data, miesiac, rok) VALUES ('X', '2024-05-04', 5, 2024)" << true << true
            << true << false;
        QTest::newRow("an amount in register 2")
            << "UPDATE kadok SET Ma = 1 WHERE indrka = 2 AND Numer = '2'" << false << true << true << false;
        QTest::newRow("a document moved from register 1 to 2") << "UPDATE kadok SET indrka = 2, Numer = '9' "
                                                                  "WHERE indrka = 1"
                                                               << true << true << true << false;
        QTest::newRow("a document moved from register 2 to none")
            << "UPDATE kadok SET indrka = NULL WHERE indrka = 2 AND Numer = '2'" << true << true << true << false;
        QTest::newRow("a document of register 2 deleted")
            << "DELETE FROM kadok WHERE indrka = 2 AND Numer = '1'" << false << true << true << false;
        QTest::newRow("an update that matches nothing")
            << "UPDATE kadok SET Ma = 1 WHERE indrka = 7" << false << false << false << false;
        QTest::newRow("an operation renamed")
            << "UPDATE swopk SET nazwa = 'Wpłata gotówki'" << true << true << false << false;
        QTest::newRow("a contractor added")
            << "INSERT INTO swkon (Indgko, nazwa) VALUES (1, 'Nowak')" << false << false << false << true;
        // A writer's conflict clause is taken over by a trigger's own
        // statements: with INSERT OR IGNORE in the triggers, OR ABORT would
        // refuse the writer's row and OR REPLACE would start a counter again.
        QTest::newRow("OR REPLACE over a document of register 2")
            << "INSERT OR REPLACE INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
               "VALUES (2, '2', '2024-05-03', 5, 2024, 'KP', 1, 5)"
            << false << true << true << false;
        QTest::newRow("OR ABORT into register 2")
            << "INSERT OR ABORT INTO kadok (indrka, Numer, data, miesiac, rok) VALUES (2, '3', '2024-05-05', 5, 2024)"
            << false << true << true << false;
        QTest::newRow("OR ROLLBACK moving a document")
            << "UPDATE OR ROLLBACK kadok SET indrka = 1, Numer = '7' WHERE indrka = 2 AND Numer = '1'" << true << true
            << true << false;
        // A sibling copying rows with their rowids: the row a REPLACE
        // deletes for one of another register is counted where it was.
        QTest::newRow("OR REPLACE by rowid: register 1's document taken for register 2")
            << "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (1, 2, '5', '2024-05-05', 5, 2024)"
            << true << true << true << false;
        QTest::newRow("OR REPLACE by rowid: register 2's document taken for register 1")
            << "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (2, 1, '5', '2024-05-05', 5, 2024)"
            << true << true << true << false;
        QTest::newRow("OR REPLACE by rowid within register 2")
            << "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (3, 2, '5', '2024-05-05', 5, 2024)"
            << false << true << true << false;
        QTest::newRow("OR REPLACE by rowid: a document without a register taken for register 2")
            << "INSERT INTO kadok (rowid, Numer, data, miesiac, rok) VALUES (9, 'X', '2024-05-04', 5, 2024);"
               "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (9, 2, '5', '2024-05-05', 5, 2024)"
            << true << true << true << false;
        QTest::newRow("UPDATE OR REPLACE giving register 2's document register 1's rowid")
            << "UPDATE OR REPLACE kadok SET rowid = 1 WHERE rowid = 3" << true << true << true << false;
        QTest::newRow("UPDATE OR REPLACE moving a document into register 2 over its rowid's holder")
            << "UPDATE OR REPLACE kadok SET rowid = 1, indrka = 2, Numer = '8' WHERE rowid = 3" << true << true << true
            << false;
        QTest::newRow("UPDATE OR REPLACE moving register 1's document to register 2 under register 2's rowid")
            << "UPDATE OR REPLACE kadok SET rowid = 2, indrka = 1 WHERE rowid = 3" << true << true << true << false;
    }
    void writesMoveTheirScopesOnly()
    {
        QFETCH(QString, sql);
        QFETCH(bool, one);
        QFETCH(bool, two);
        QFETCH(bool, all);
        QFETCH(bool, contrahs);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        const ChangeScope scopes[] = {registerOne(), registerTwo(), allDocuments(), contractors()};
        const bool moves[] = {one, two, all, contrahs};
        ChangeStamp before[4];
        for (int i = 0; i < 4; ++i) {
            before[i] = ReadChangeStamp(*a.db, scopes[i]);
            QVERIFY(before[i].has_value());
        }
        const qint64 changes = a.db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
        const QString error = plainWrite(a.path, sql);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (int i = 0; i < 4; ++i) {
            const ChangeStamp now = ReadChangeStamp(*a.db, scopes[i]);
            QVERIFY(now.has_value());
            QVERIFY2(ScopeMayHaveChanged(before[i], now) == moves[i], qPrintable(QString::number(i)));
            // Counters only grow: a stamp that moved never comes back.
            QVERIFY(*now >= *before[i]);
        }
        QCOMPARE(a.db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), changes);
    }

    // The log names the rows of register 1's documents (and those without a
    // register) each write changed, written as another program writes:
    // a row moved in or out, a row a writer's REPLACE deleted for another.
    void theLogNamesTheRowsChanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("keys"); // register 1's rowids the log gives
        QTest::newRow("a document into register 2")
            << QString(kInsertTwo).replace(QLatin1String("?"), QLatin1String("1")) << "";
        QTest::newRow("a document into register 1")
            << QString(kInsertOne).replace(QLatin1String("?"), QLatin1String("1")) << "4";
        QTest::newRow("a document with no register")
            << "INSERT INTO kadok (Numer, data, miesiac, rok) VALUES ('X', '2024-05-04', 5, 2024)"
            << "4";
        QTest::newRow("every document's amount") << "UPDATE kadok SET Ma = Ma + 1"
                                                 << "1";
        QTest::newRow("a document moved from register 1 to 2") << "UPDATE kadok SET indrka = 2, Numer = '9' "
                                                                  "WHERE indrka = 1"
                                                               << "1";
        QTest::newRow("a document moved from register 2 to 1")
            << "UPDATE OR ROLLBACK kadok SET indrka = 1, Numer = '7' WHERE indrka = 2 AND Numer = '1'"
            << "2";
        QTest::newRow("a document given another rowid") << "UPDATE kadok SET rowid = 10 WHERE indrka = 1"
                                                        << "10 1";
        QTest::newRow("a document of register 1 deleted") << "DELETE FROM kadok WHERE indrka = 1"
                                                          << "1";
        QTest::newRow("OR REPLACE over a document of register 1")
            << "INSERT OR REPLACE INTO kadok (indrka, Numer, data, miesiac, rok) VALUES (1, '1', '2024-05-05', 5, 2024)"
            << "1 4";
        QTest::newRow("OR REPLACE moving a document of register 2 over register 1's")
            << "UPDATE OR REPLACE kadok SET indrka = 1 WHERE indrka = 2 AND Numer = '1'"
            << "1 2";
        QTest::newRow("OR REPLACE renumbering a document of register 1 over another")
            << QString(kInsertOne).replace(QLatin1String("?"), QLatin1String("1"))
                   + "; UPDATE OR REPLACE kadok SET Numer = '1' WHERE Numer = 'A1'"
            << "4 1";
        QTest::newRow("OR REPLACE renumbering to a free number") << "UPDATE OR REPLACE kadok SET Numer = '5' "
                                                                    "WHERE indrka = 1"
                                                                 << "1";
        QTest::newRow("OR REPLACE by rowid: register 1's document taken for register 2")
            << "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (1, 2, '5', '2024-05-05', 5, 2024)"
            << "1";
        QTest::newRow("OR REPLACE by rowid: register 2's document taken for register 1")
            << "INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok) "
               "VALUES (2, 1, '5', '2024-05-05', 5, 2024)"
            << "2";
        QTest::newRow("UPDATE OR REPLACE giving register 2's document register 1's rowid")
            << "UPDATE OR REPLACE kadok SET rowid = 1 WHERE rowid = 3"
            << "1";
        QTest::newRow("OR IGNORE over a document of register 1 (nothing written)")
            << "INSERT OR IGNORE INTO kadok (indrka, Numer, data, miesiac, rok) VALUES (1, '1', '2024-05-05', 5, 2024)"
            << "1";
        QTest::newRow("an operation renamed") << "UPDATE swopk SET nazwa = 'Wpłata gotówki'"
                                              << "";
    }
    void theLogNamesTheRowsChanged()
    {
        QFETCH(QString, sql);
        QFETCH(QString, keys);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        ChangeLogReader log(registerOne(), QStringLiteral("kadok"));
        const std::optional<qint64> mark = log.last(*a.db);
        QVERIFY(mark.has_value());
        const QString error = plainWrite(a.path, sql);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const std::optional<ChangeLogReader::Changed> changed = log.changedAfter(*a.db, *mark, 100);
        QVERIFY(changed.has_value());
        QStringList got;
        for (const qint64 k : changed->keys)
            got << QString::number(k);
        QCOMPARE(got.join(QLatin1Char(' ')), keys);
        QCOMPARE(changed->last, *log.last(*a.db));
        LUMO_VERIFY_NOTHING_BUSY(a.db.get());
    }

    // The log keeps itself short: a mark it no longer reaches back to, or
    // more rows changed than asked for, give none (the reader begins
    // again); a log emptied by hand and begun anew does not pass for one
    // that reaches back.
    void theLogKeepsItsLastRows()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        ChangeLogReader log(registerOne(), QStringLiteral("kadok"));
        const qint64 mark = *log.last(*a.db);
        QVERIFY2(plainWrite(a.path, QStringLiteral("UPDATE kadok SET Ma = Ma + 1 WHERE indrka = 1; "
                                                   "UPDATE kadok SET Ma = Ma + 1 WHERE indrka = 2"))
                     .isEmpty(),
                 "write");
        QCOMPARE(log.changedAfter(*a.db, mark, 1)->keys, QVector<qint64>{1});
        const qint64 second = *log.last(*a.db);
        QVERIFY2(plainWrite(a.path, QStringLiteral("UPDATE kadok SET Ma = Ma + 1 WHERE indrka = 1; "
                                                   "INSERT INTO kadok (indrka, Numer, data, miesiac, rok) VALUES "
                                                   "(1, '2', '2024-05-05', 5, 2024)"))
                     .isEmpty(),
                 "write");
        QVERIFY(!log.changedAfter(*a.db, second, 1).has_value());
        QCOMPARE(log.changedAfter(*a.db, second, 2)->keys.size(), 2);
        // Many rows of register 2 written: the entries after the mark are
        // gone, though none of them was register 1's.
        const qint64 third = *log.last(*a.db);
        QVERIFY2(plainWrite(a.path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                   "WHERE i < %1) INSERT INTO kadok (indrka, Numer, data, miesiac, "
                                                   "rok) SELECT 2, 'M' || i, '2024-05-05', 5, 2024 FROM n")
                                        .arg(SchemaLogKept + 300))
                     .isEmpty(),
                 "write");
        QVERIFY(!log.changedAfter(*a.db, third, 100).has_value());
        const qint64 kept = a.db->scalar(QStringLiteral("SELECT count(*) FROM dbzmw")).toLongLong();
        QVERIFY2(kept >= SchemaLogKept && kept <= SchemaLogKept + 256, qPrintable(QString::number(kept)));
        QCOMPARE(a.db->scalar(QStringLiteral("SELECT max(nr) - min(nr) + 1 FROM dbzmw")).toLongLong(), kept);
        // Emptied by hand: the numbers begin anew below the mark.
        const qint64 fourth = *log.last(*a.db);
        QVERIFY2(
            plainWrite(a.path, QStringLiteral("DELETE FROM dbzmw; UPDATE kadok SET Ma = 0 WHERE indrka = 1")).isEmpty(),
            "write");
        QVERIFY(!log.changedAfter(*a.db, fourth, 100).has_value());
    }

    // A file of the structure before the log (its triggers counting only)
    // has no log: a reader learns nothing from it and begins again. The
    // upgrade adds the log and makes the triggers anew.
    void anUpgradeAddsTheLog()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        auto other = Database::open(a.path);
        other->execute(QStringLiteral("DROP TRIGGER dbzmi_kadok_przenies"));
        other->execute(QStringLiteral("DROP TABLE dbzmw"));
        ChangeLogReader log(registerOne(), QStringLiteral("kadok"));
        QCOMPARE(log.last(*a.db), std::optional<qint64>());
        QVERIFY(!log.changedAfter(*a.db, 0, 100).has_value());
        QCOMPARE(ReadChangeStamp(*a.db, registerOne()), ChangeStamp());
        const SchemaUpgradeReport r = SchemaUpgrade(*other);
        QVERIFY(r.addedTables.contains(QStringLiteral("dbzmw")));
        QVERIFY(r.stampedTables.contains(QStringLiteral("kadok")));
        QVERIFY(ReadChangeStamp(*a.db, registerOne()).has_value());
        const std::optional<qint64> mark = log.last(*a.db);
        QCOMPARE(mark, std::optional<qint64>(0));
        QVERIFY(plainWrite(a.path, QStringLiteral("UPDATE kadok SET indrka = 1 WHERE indrka = 2 AND Numer = '2'"))
                    .isEmpty());
        QCOMPARE(log.changedAfter(*a.db, *mark, 100)->keys, QVector<qint64>{3});
    }

    // A file brought to an older structure: the three counting triggers a
    // table before the log, or the log without the two triggers that count
    // a row a REPLACE takes by its rowid. Neither is trusted (a commit into
    // another register may have taken one of register 1's rows by its
    // rowid): every commit counts, the log tells nothing; the database
    // tool's update renews the triggers, and then the stamps count the
    // rowid's REPLACE where the row was.
    void triggersOfAnOlderStructureAreNotTrusted_data()
    {
        QTest::addColumn<bool>("beforeLog");
        QTest::newRow("2.8: the counters only") << true;
        QTest::newRow("2.9: no count of a row taken by its rowid") << false;
    }
    void triggersOfAnOlderStructureAreNotTrusted()
    {
        QFETCH(bool, beforeLog);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        {
            auto other = Database::open(a.path);
            Transaction t(*other);
            for (const TableDef &table : Schema()) {
                const QStringList names = SchemaTriggerNames(table);
                for (const QString &name : names)
                    if (beforeLog || name.endsWith(QLatin1String("zajmij")) || name.endsWith(QLatin1String("przejmij")))
                        other->execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
                if (beforeLog)
                    for (const QString &sql : SchemaTriggerSqlBeforeLog(table))
                        other->execute(sql);
            }
            if (beforeLog)
                other->execute(QStringLiteral("DROP TABLE dbzmw"));
            t.commit();
        }
        QCOMPARE(ReadChangeStamp(*a.db, registerOne()), ChangeStamp());
        QVERIFY(!ChangeStampsKept(*a.db, registerTwo()));
        if (beforeLog)
            QCOMPARE(ChangeLogReader(registerOne(), QStringLiteral("kadok")).last(*a.db), std::optional<qint64>());
        {
            auto other = Database::open(a.path);
            const SchemaUpgradeReport r = SchemaUpgrade(*other);
            QVERIFY(r.stampedTables.contains(QStringLiteral("kadok")));
        }
        const ChangeStamp one = ReadChangeStamp(*a.db, registerOne());
        QVERIFY(one.has_value());
        QVERIFY(plainWrite(a.path, QStringLiteral("INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, "
                                                  "rok) VALUES (1, 2, '77', '2024-05-06', 5, 2024)"))
                    .isEmpty());
        QVERIFY(ScopeMayHaveChanged(one, ReadChangeStamp(*a.db, registerOne())));
    }

    // The tables a query reads, as the engine tells them while it prepares
    // it (joined, in a subquery, by rowid only, each once), and a scope made
    // to count them all: one that left out the operations the query joins
    // gets them (a renamed operation moves its stamp), the register it keeps
    // to stays its own. Nothing is left busy; a text the engine refuses
    // gives no tables and a scope that counts every commit.
    void theQueryTellsTheTablesItReads()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        const QString sql = QStringLiteral(
            "SELECT kadok.Numer, swopk.nazwa, (SELECT count(*) FROM swkon WHERE swkon.Indkon = kadok.Indkon) "
            "FROM KADOK LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk WHERE kadok.indrka = ? AND kadok.rowid IN "
            "(SELECT rowid FROM karap) ORDER BY 1");
        const std::optional<QStringList> read = TablesRead(*a.db, sql);
        QVERIFY(read.has_value());
        QStringList sorted = *read;
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"kadok", "karap", "swkon", "swopk"}));
        const ChangeScope handWritten = ChangeScope().table("kadok", 1);
        QVERIFY(!ScopeCovers(handWritten, *read));
        const ChangeScope scope = ScopeOfQuery(*a.db, sql, handWritten);
        QVERIFY(ScopeCovers(scope, *read));
        QCOMPARE(scope.parts().size(), 4);
        QCOMPARE(scope.parts().first(), (ChangeScope::Part{QStringLiteral("kadok"), 1}));
        const ChangeStamp before = ReadChangeStamp(*a.db, scope);
        QVERIFY(before.has_value());
        QVERIFY(plainWrite(a.path, QString(kInsertTwo).replace(QLatin1String("?"), QLatin1String("1"))).isEmpty());
        QVERIFY(!ScopeMayHaveChanged(before, ReadChangeStamp(*a.db, scope)));
        QVERIFY(plainWrite(a.path, QStringLiteral("UPDATE swopk SET nazwa = 'Wpłata gotówki'")).isEmpty());
        QVERIFY(ScopeMayHaveChanged(before, ReadChangeStamp(*a.db, scope)));
        QVERIFY(!TablesRead(*a.db, QStringLiteral("SELECT x FROM nothing_here")).has_value());
        QVERIFY(ScopeOfQuery(*a.db, QStringLiteral("SELECT x FROM nothing_here"), handWritten).isEmpty());
        LUMO_VERIFY_NOTHING_BUSY(a.db.get());
    }

    // A table a query only counts or tests for rows has no column read
    // that the engine would tell while it prepares the query; it is read
    // all the same, and the scope made from the query counts it: another
    // program's write into it moves the scope's stamp, while register 1's
    // documents stay the register the reader keeps to.
    void tablesOnlyCountedOrTestedAreRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("write");
        const QString contractor = QStringLiteral("INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (2, 1, 'Nowak')");
        QTest::newRow("count(*) beside the documents")
            << QStringLiteral("SELECT kadok.Numer, (SELECT count(*) FROM swkon) FROM kadok WHERE kadok.indrka = 1")
            << QStringLiteral("swkon") << contractor;
        QTest::newRow("count(*) alone") << QStringLiteral("SELECT count(*) FROM swkon") << QStringLiteral("swkon")
                                        << contractor;
        QTest::newRow("EXISTS (SELECT 1 ...)")
            << QStringLiteral("SELECT kadok.Numer FROM kadok WHERE kadok.indrka = 1 AND EXISTS (SELECT 1 FROM swopk)")
            << QStringLiteral("swopk")
            << QStringLiteral("INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (2, 'Wypłata', 'KW')");
        QTest::newRow("SELECT 1 FROM ...")
            << QStringLiteral("SELECT kadok.Numer, (SELECT 1 FROM swkon LIMIT 1) FROM kadok WHERE kadok.indrka = 1")
            << QStringLiteral("swkon") << contractor;
    }
    void tablesOnlyCountedOrTestedAreRead()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, write);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        const std::optional<QStringList> read = TablesRead(*a.db, sql);
        QVERIFY(read.has_value());
        QVERIFY2(read->contains(table), qPrintable(read->join(QLatin1Char(' '))));
        const ChangeScope scope = ScopeOfQuery(*a.db, sql, ChangeScope().table("kadok", 1));
        QVERIFY(ScopeCovers(scope, *read));
        QCOMPARE(scope.parts().first(), (ChangeScope::Part{QStringLiteral("kadok"), 1}));
        const ChangeStamp before = ReadChangeStamp(*a.db, scope);
        QVERIFY(before.has_value());
        QVERIFY(plainWrite(a.path, QString(kInsertTwo).replace(QLatin1String("?"), QLatin1String("1"))).isEmpty());
        QVERIFY(!ScopeMayHaveChanged(before, ReadChangeStamp(*a.db, scope)));
        QVERIFY(plainWrite(a.path, write).isEmpty());
        QVERIFY(ScopeMayHaveChanged(before, ReadChangeStamp(*a.db, scope)));
        LUMO_VERIFY_NOTHING_BUSY(a.db.get());
    }

    // Another process commits between two reads of register 1's rows: into
    // register 2 the file's data version moves but the scope's stamp does
    // not, and the rows read first are the rows as they are; into register 1
    // the stamp moves. The reading holds no statement.
    void anotherStationCommitsElsewhere()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        ChangeStampReader stamps(registerOne());
        const ChangeStamp seen = stamps.read(*a.db);
        QVERIFY(seen.has_value());
        LUMO_VERIFY_NOTHING_BUSY(a.db.get());
        const QStringList rows = rowsOfOne(*a.db);
        const qint64 version = dataVersion(*a.db);
        for (const QString &sql : {kInsertTwo, kInsertOne}) {
            lumotest::StationSave save;
            save.sql = sql;
            lumotest::OtherStation b(a.path, save, 0);
            QVERIFY2(b.started(), qPrintable(b.output()));
            QString why;
            for (int i = 0; i < 3; ++i)
                QVERIFY2(b.saveOnce(&why), qPrintable(why));
            const lumotest::StationReport r = b.stop();
            QVERIFY2(r.ended && r.saved == 3 && r.refused == 0, qPrintable(r.output));
            QVERIFY(dataVersion(*a.db) != version);
            const ChangeStamp now = stamps.read(*a.db);
            LUMO_VERIFY_NOTHING_BUSY(a.db.get());
            if (sql == kInsertTwo) {
                QVERIFY(!ScopeMayHaveChanged(seen, now));
                QCOMPARE(rowsOfOne(*a.db), rows);
            } else {
                QVERIFY(ScopeMayHaveChanged(seen, now));
                QCOMPARE(rowsOfOne(*a.db).size(), rows.size() + 3);
            }
        }
    }

    // The sqlite3 shell of the system (SQLCipher's) writes through the
    // triggers unchanged: insert, update and delete, the counters and the
    // log of the rows changed.
    void theShellWritesThroughTheTriggers()
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (shell.isEmpty())
            QSKIP("no sqlcipher shell here (a plain connection writes in writesMoveTheirScopesOnly)");
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        const ChangeStamp one = ReadChangeStamp(*a.db, registerOne());
        const ChangeStamp two = ReadChangeStamp(*a.db, registerTwo());
        const qint64 mark = *ChangeLogReader(registerTwo(), QStringLiteral("kadok")).last(*a.db);
        QProcess p;
        p.start(shell, {QStringLiteral("-bail"), a.path});
        QVERIFY(p.waitForStarted());
        p.write("INSERT INTO kadok (indrka, Numer, data, miesiac, rok) VALUES (2, '5', '2024-05-06', 5, 2024);\n"
                "UPDATE kadok SET Uwagi = 'z powłoki' WHERE indrka = 2;\n"
                "DELETE FROM kadok WHERE indrka = 2 AND Numer = '1';\n"
                "INSERT OR REPLACE INTO swkon (Indkon, Indgko, nazwa) VALUES (1, 1, 'Kowalska');\n"
                "SELECT tabela, rejestr, licznik FROM dbzmi WHERE tabela IN ('kadok', 'swkon') "
                "ORDER BY tabela, rejestr;\n");
        // The rows logged, in the order they changed.
        p.write(
            QStringLiteral("SELECT tabela, rejestr, klucz FROM dbzmw WHERE nr > %1 ORDER BY nr;\n").arg(mark).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0 && err.isEmpty(), qPrintable(err));
        // Register 2: its two documents, one made, three changed, one
        // deleted; register 1: its one document; the contractors: one made
        // and one made over it (REPLACE runs no delete trigger).
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"kadok|1|1", "kadok|2|7", "swkon|-1|2", "kadok|2|4", "kadok|2|2", "kadok|2|3",
                              "kadok|2|4", "kadok|2|2", "swkon|-1|1"}));
        QVERIFY(!ScopeMayHaveChanged(one, ReadChangeStamp(*a.db, registerOne())));
        QVERIFY(ScopeMayHaveChanged(two, ReadChangeStamp(*a.db, registerTwo())));
    }

    // A file the database tool has not brought up to date keeps no stamps:
    // its stamp is unknown (every commit a change, as before). A trigger
    // missing or written otherwise makes it unknown too; the upgrade makes
    // it known again, and a reader that looked before learns it.
    void aFileWithoutStampsCountsEveryCommit()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), QString::fromUtf8(kFile));
        ChangeStampReader stamps(registerOne());
        QVERIFY(stamps.read(*a.db).has_value());

        auto other = Database::open(a.path);
        other->execute(QStringLiteral("DROP TRIGGER dbzmi_kadok_popraw"));
        QCOMPARE(stamps.read(*a.db), ChangeStamp());
        QVERIFY(ScopeMayHaveChanged(std::nullopt, std::nullopt));
        // A table the scope does not name keeps its stamps.
        QVERIFY(ReadChangeStamp(*a.db, contractors()).has_value());

        other->execute(SchemaTriggerSql(*SchemaTable("kadok"))[1].replace(QLatin1String("licznik + 1"),
                                                                          QLatin1String("licznik + 0")));
        QCOMPARE(stamps.read(*a.db), ChangeStamp());

        other->execute(QStringLiteral("DROP TABLE dbzmi"));
        QCOMPARE(stamps.read(*a.db), ChangeStamp());
        QCOMPARE(ReadChangeStamp(*a.db, contractors()), ChangeStamp());

        const SchemaUpgradeReport r = SchemaUpgrade(*other);
        QVERIFY(r.addedTables.contains("dbzmi"));
        QVERIFY(r.stampedTables.contains("kadok"));
        const ChangeStamp known = stamps.read(*a.db);
        QVERIFY(known.has_value());
        other->execute(QString(kInsertOne).replace(QLatin1String("?"), QLatin1String("2")));
        QVERIFY(ScopeMayHaveChanged(known, stamps.read(*a.db)));
        LUMO_VERIFY_NOTHING_BUSY(a.db.get());

        // An empty scope and a table outside the schema are never known.
        QCOMPARE(ReadChangeStamp(*a.db, ChangeScope()), ChangeStamp());
        QCOMPARE(ReadChangeStamp(*a.db, ChangeScope().table("kadok", 1).table("sqlite_sequence")), ChangeStamp());
    }

    // A scope names each table once: the whole table takes in its
    // registers, a table kept whole ignores a register.
    void scopesNameEachTableOnce()
    {
        QCOMPARE(ChangeScope().table("kadok", 1).table("KADOK").parts(),
                 (QVector<ChangeScope::Part>{{"kadok", std::nullopt}}));
        QCOMPARE(ChangeScope().table("kadok").table("kadok", 1).parts(),
                 (QVector<ChangeScope::Part>{{"kadok", std::nullopt}}));
        QCOMPARE(ChangeScope().table("kadok", 1).table("kadok", 1).table("kadok", 2).parts(),
                 (QVector<ChangeScope::Part>{{"kadok", 1}, {"kadok", 2}}));
        QCOMPARE(ChangeScope().table("swkon", 3).parts(), (QVector<ChangeScope::Part>{{"swkon", std::nullopt}}));
    }
};

LUMO_TEST(TstChangeStamp)
#include "tst_changestamp.moc"
