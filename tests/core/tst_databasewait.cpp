// Waiting for another station: two processes on one file. A statement that
// meets another station's lock waits, shows the wait through the wait hook
// and gives up within the wait limit with a plain message; one whose lock is
// let go meanwhile goes through.
#include "common/exclusiveholder.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/testregistry.h"
#include "core/database.h"

#include <QTemporaryDir>
#include <QTest>

using lumo::Database;
using lumo::DatabaseWait;
using lumotest::ExclusiveHolder;
using lumotest::OtherStation;

namespace {

// A file with one table t(id, name) and two rows.
std::unique_ptr<Database> makeDb(const QString &path)
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = Database::open(path, o);
    db->executeScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                     "INSERT INTO t VALUES (1, 'Kowalski');"
                                     "INSERT INTO t VALUES (2, 'Nowak');"));
    return db;
}

// What the hook was told, in order, with the repeats of Continues folded.
QString told(const QList<DatabaseWait> &seen)
{
    QStringList out;
    for (DatabaseWait w : seen) {
        const QString s = w == DatabaseWait::Begins      ? QStringLiteral("Begins")
                          : w == DatabaseWait::Continues ? QStringLiteral("Continues")
                                                         : QStringLiteral("Ends");
        if (out.isEmpty() || out.last() != s)
            out << s;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TstDatabaseWait : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // A read that meets another station's commit (it holds the file
    // exclusively for longer than the limit) gives up within about the
    // limit, not after 31 s, and says so plainly; the wait was shown.
    // One refused action, one message: within one user action (the actions
    // inside it at the same loop level included) another station's hold is
    // said once, however many reads met it; a fault is always said; work
    // that tries once counts nothing; outside an action each is said.
    void oneRefusalOneMessagePerAction()
    {
        QStringList said;
        const lumo::ErrorReporterFn before =
            lumo::setErrorReporter([&](const QString &label, const lumo::AppError &) { said << label; });
        const auto busy = [](const QString &label) {
            lumo::ErrorReport(label, lumo::DatabaseBusyError(QStringLiteral("DAO.Database"), lumo::BusyVerb::Read));
        };
        {
            lumo::DatabaseAction click(lumo::BusyVerb::None);
            {
                lumo::DatabaseAction tryOnce(lumo::BusyVerb::None, lumo::DatabaseAction::Scope::TryOnce);
                busy(QStringLiteral("repaint")); // tries once: counts nothing
            }
            QCOMPARE(lumo::DatabaseAction::refusals(), 0);
            {
                lumo::DatabaseAction read(lumo::BusyVerb::Read);
                busy(QStringLiteral("first"));
                busy(QStringLiteral("second"));
            }
            busy(QStringLiteral("third"));
            lumo::ErrorReport(QStringLiteral("fault"),
                              lumo::AppError{3000, QStringLiteral("Lumo"), QStringLiteral("awaria")});
            QCOMPARE(lumo::DatabaseAction::refusals(), 3);
        }
        busy(QStringLiteral("outside 1"));
        busy(QStringLiteral("outside 2"));
        lumo::setErrorReporter(before);
        QCOMPARE(said, (QStringList{QStringLiteral("repaint"), QStringLiteral("first"), QStringLiteral("fault"),
                                    QStringLiteral("outside 1"), QStringLiteral("outside 2")}));
    }

    void readGivesUpWithAPlainMessage()
    {
        const QString path = m_dir.filePath(QStringLiteral("read.mdb"));
        auto db = makeDb(path);
        QList<DatabaseWait> seen;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) { seen << w; });
        OtherStation other(path, QStringLiteral("UPDATE t SET name = 'Wiśniewski' WHERE id = 1"), 15000, QString(),
                           OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        // The station holds for 15 s: the refusal itself shows that the read
        // gave up before then (no clock here).
        lumo::AppError error;
        try {
            db->scalar(QStringLiteral("SELECT name FROM t WHERE id = 1"));
        } catch (const lumo::Error &e) {
            error = e.error();
        }
        QCOMPARE(error.number, lumo::ErrNo::RecordLocked);
        QCOMPARE(error.source, QStringLiteral("DAO.Database"));
        QCOMPARE(error.description, QStringLiteral("Nie można odczytać danych: bazy danych używa teraz inne "
                                                   "stanowisko. Spróbuj ponownie za chwilę."));
        QVERIFY(lumo::IsDatabaseBusy(error));
        QCOMPARE(told(seen), QStringLiteral("Begins Continues Ends"));
    }

    // A save that meets a station's open read waits while it is shown, and
    // goes through once the read is let go; meanwhile nothing can use the
    // waiting connection (the engine is inside its call).
    void saveGoesThroughOnceTheReadEnds()
    {
        const QString path = m_dir.filePath(QStringLiteral("save.mdb"));
        auto db = makeDb(path);
        QList<DatabaseWait> seen;
        long refused = 0;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) {
            seen << w;
            if (w == DatabaseWait::Continues && !refused) {
                try {
                    db->scalar(QStringLiteral("SELECT count(*) FROM t"));
                    refused = -1;
                } catch (const lumo::Error &e) {
                    refused = e.number();
                }
            }
        });
        OtherStation other(path, QStringLiteral("SELECT name FROM t ORDER BY id"), 2000, QString(),
                           OtherStation::Hold::Read);
        QVERIFY2(other.started(), qPrintable(other.output()));
        {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("INSERT INTO t VALUES (3, 'Zieliński')"));
            t.commit();
        }
        QVERIFY(other.finish());
        QCOMPARE(told(seen), QStringLiteral("Begins Continues Ends"));
        QCOMPARE(refused, lumo::ErrNo::RecordLocked);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
    }

    // One wait per user action. Another station holds the whole file 12 s
    // or 40 s from the click; the action reads first (on a second connection,
    // and passes over its failure, as the program's reads before a save do)
    // and then writes. The action is refused while the station still holds
    // the file (its waits together stay within one limit: the write does not
    // wait again after the read gave up), with the message naming the
    // action's verb, and nothing is written.
    void oneWaitPerAction_data()
    {
        QTest::addColumn<int>("verb");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QString>("text");
        const QString tail = QStringLiteral("bazy danych używa teraz inne stanowisko. Spróbuj ponownie za chwilę.");
        for (int hold : {12000, 40000}) {
            const QByteArray s = QByteArray::number(hold / 1000) + " s";
            QTest::newRow("save, " + s) << int(lumo::BusyVerb::Save) << hold
                                        << QStringLiteral("Nie można zapisać: ") + tail;
            QTest::newRow("delete, " + s)
                << int(lumo::BusyVerb::Delete) << hold << QStringLiteral("Nie można usunąć: ") + tail;
            QTest::newRow("login, " + s) << int(lumo::BusyVerb::Login) << hold
                                         << QStringLiteral("Nie można zalogować: ") + tail;
        }
    }
    void oneWaitPerAction()
    {
        QFETCH(int, verb);
        QFETCH(int, holdMs);
        QFETCH(QString, text);
        const QString path = m_dir.filePath(QStringLiteral("action%1-%2.mdb").arg(verb).arg(holdMs));
        auto db = makeDb(path);
        auto second = Database::open(path);
        QList<DatabaseWait> seen;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) { seen << w; });
        ExclusiveHolder other(path, holdMs);
        QVERIFY(other.holding());
        lumo::AppError error;
        bool readPassedOver = false;
        {
            const lumo::BusyVerb v = lumo::BusyVerb(verb);
            lumo::DatabaseAction action(v);
            lumo::PassOver([&] {
                readPassedOver = true;
                second->scalar(QStringLiteral("SELECT count(*) FROM t"));
                readPassedOver = false;
            });
            try {
                if (lumo::BusyVerb(verb) == lumo::BusyVerb::Login) {
                    db->scalar(QStringLiteral("SELECT name FROM t WHERE id = 1"));
                } else {
                    lumo::Transaction t(*db);
                    db->execute(lumo::BusyVerb(verb) == lumo::BusyVerb::Save
                                    ? QStringLiteral("INSERT INTO t VALUES (3, 'Zieliński')")
                                    : QStringLiteral("DELETE FROM t WHERE id = 2"));
                    t.commit();
                }
            } catch (const lumo::Error &e) {
                error = e.error();
            }
            QVERIFY(lumo::DatabaseAction::spent());
        }
        QVERIFY2(other.holding(), "the action waited until the other station let go");
        other.letGo();
        QVERIFY(readPassedOver);
        QCOMPARE(error.number, lumo::ErrNo::RecordLocked);
        QCOMPARE(error.description, text);
        QVERIFY(lumo::IsDatabaseBusy(error));
        // Shown once per connection that waited, each ended.
        QCOMPARE(seen.count(DatabaseWait::Begins), seen.count(DatabaseWait::Ends));
        // The next action has a budget of its own and finds the file free;
        // nothing of the refused one was written.
        QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(id) FROM t")).toString(), QStringLiteral("1,2"));
    }

    // While another station holds the whole file: work that tries once
    // gives up at once without showing a wait; an action inside another,
    // refused after its wait, leaves nothing of it to the action around it
    // (neither its verb nor its spent budget nor its wait), which reads the
    // file once the other station let go.
    void nestedActionsAndTryingOnce()
    {
        const QString path = m_dir.filePath(QStringLiteral("nested.mdb"));
        auto db = makeDb(path);
        QList<DatabaseWait> seen;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) { seen << w; });
        OtherStation other(path, QStringLiteral("UPDATE t SET name = 'Wiśniewski' WHERE id = 1"),
                           OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        {
            lumo::DatabaseAction tick(lumo::BusyVerb::None, lumo::DatabaseAction::Scope::TryOnce);
            QVERIFY(lumo::DatabaseAction::triesOnce());
            lumo::AppError error;
            try {
                db->scalar(QStringLiteral("PRAGMA data_version"));
            } catch (const lumo::Error &e) {
                error = e.error();
            }
            QVERIFY(lumo::IsDatabaseBusy(error));
            QVERIFY(lumo::DatabaseAction::spent());
            QVERIFY(seen.isEmpty()); // no wait at all
        }
        QVERIFY(!lumo::DatabaseAction::active());
        {
            lumo::DatabaseAction outer(lumo::BusyVerb::Save);
            {
                lumo::DatabaseAction inner(lumo::BusyVerb::Delete);
                QVERIFY(!lumo::DatabaseAction::triesOnce());
                QVERIFY_THROWS_EXCEPTION(lumo::Error, db->scalar(QStringLiteral("SELECT count(*) FROM t")));
                QVERIFY(lumo::DatabaseAction::spent());
                QCOMPARE(int(lumo::DatabaseAction::verb()), int(lumo::BusyVerb::Delete));
            }
            QCOMPARE(seen.count(DatabaseWait::Begins), 1);
            QCOMPARE(seen.count(DatabaseWait::Ends), 1);
            QVERIFY(!lumo::DatabaseAction::spent());
            QCOMPARE(int(lumo::DatabaseAction::verb()), int(lumo::BusyVerb::Save));
            QVERIFY2(other.finish(), qPrintable(other.output()));
            QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM t WHERE id = 1")).toString(),
                     QStringLiteral("Wiśniewski"));
            // Paused (under the action's message), no action is under way.
            lumo::DatabaseActionPause pause;
            QVERIFY(!lumo::DatabaseAction::active());
        }
    }

    // An open that meets a station holding the file past the wait gives up
    // (the first read of a new connection waits while preparing) and ends
    // the wait it showed.
    void openOfAHeldFileEndsItsWait()
    {
        const QString path = m_dir.filePath(QStringLiteral("open.mdb"));
        makeDb(path).reset();
        QList<DatabaseWait> seen;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) { seen << w; });
        OtherStation other(path, QStringLiteral("UPDATE t SET name = 'Wiśniewski' WHERE id = 1"),
                           OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumo::AppError error;
        try {
            Database::open(path);
        } catch (const lumo::Error &e) {
            error = e.error();
        }
        QVERIFY(lumo::IsDatabaseBusy(error));
        QCOMPARE(told(seen), QStringLiteral("Begins Continues Ends"));
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(Database::open(path));
    }
};

LUMO_TEST(TstDatabaseWait)

#include "tst_databasewait.moc"
