/*
 * Exercises the process-wide database session: connecting, switching and disconnecting, what a
 * failed connect leaves behind, exclusive opens, and the helpers that read and write the dbpar
 * parameter table. initTestCase builds three throwaway database files in a temporary folder, one
 * of them protected by a password. It also installs an error reporter that records each label and
 * error number into m_reports, so tests can assert exactly which errors were raised. init empties
 * that list before each test and cleanup disconnects after it, so every test starts with no
 * session open. cleanupTestCase puts back the reporter that was there before.
 */
#include "common/testregistry.h"
#include "core/session.h"
#include "dbtestutil.h"

#include <QTemporaryDir>
#include <QTest>

using coretest::errorOf;
using lumo::Database;

namespace {

// One captured error: the label handed to the reporter and the error's number.
struct Report {
    QString label;
    long number;
};

// Creates a database file at path with the two tables the session code reads. dbpar holds
// parameters and dbprg holds program rows, with one program row keyed LU. An empty password
// creates it without one.
void makeDb(const QString &path, const QString &password = QString())
{
    lumo::OpenOptions o;
    o.create = true;
    o.password = password;
    auto db = Database::open(path, o);
    // Indpar is declared TEXT(50). parametersRoundTrip expects a longer key to be found under its
    // first 50 characters.
    db->executeScript(QStringLiteral("CREATE TABLE dbpar (Indpar TEXT(50) PRIMARY KEY, wartosc TEXT);"
                                     "CREATE TABLE dbprg (Indprg TEXT PRIMARY KEY, Nazwa TEXT, Wersja TEXT);"
                                     "INSERT INTO dbprg VALUES ('LU', 'Kasa', '2.7');"));
}

} // namespace

class TstSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QList<Report> m_reports;
    // The reporter that was active before initTestCase. cleanupTestCase restores it, so later test
    // classes do not keep reporting into this object.
    lumo::ErrorReporterFn m_previous;
    QString m_a, m_b, m_secret;

    // The session's current database, or null when nothing is connected, as
    // disconnectedDoesNothing checks.
    Database *db() { return lumo::DaoDatabase(); }
    // Runs a single-value query on the session database and reads the result as a number, so it
    // needs an open session.
    qint64 count(const QString &sql) { return db()->scalar(sql).toLongLong(); }

private slots:
    void initTestCase()
    {
        m_a = m_dir.filePath(QStringLiteral("a.mdb"));
        m_b = m_dir.filePath(QStringLiteral("b.mdb"));
        m_secret = m_dir.filePath(QStringLiteral("secret.mdb"));
        makeDb(m_a);
        makeDb(m_b);
        makeDb(m_secret, QStringLiteral("Tajne1"));
        // The lambda captures this, so it must be replaced before the object goes away;
        // cleanupTestCase does that.
        m_previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports.append({label, e.number});
        });
    }
    void cleanupTestCase() { lumo::setErrorReporter(m_previous); }
    void init() { m_reports.clear(); }
    // Disconnecting after each test keeps a file held by one test, possibly exclusively, from
    // blocking the next.
    void cleanup() { lumo::BaseDisconnect(); }

    // Disconnecting twice with nothing open must neither fail nor report anything.
    void disconnectedDoesNothing()
    {
        lumo::BaseDisconnect();
        lumo::BaseDisconnect();
        QVERIFY(!lumo::BaseConnected());
        QVERIFY(!db());
        QVERIFY(m_reports.isEmpty());
    }

    void connectAndSwitch()
    {
        // The last two arguments are read-only and exclusive. Here a.mdb is taken exclusively,
        // which matters for the check below.
        QVERIFY(lumo::BaseConnect(m_a, QString(), false, true));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(db()->path(), m_a);
        // Connecting again replaces the session and closes a.mdb. A result of 0 from errorOf below
        // shows that an exclusive open of a.mdb then goes through.
        QVERIFY(lumo::BaseConnect(m_b, QString(), false, false));
        QCOMPARE(db()->path(), m_b);
        // a.mdb was closed: it can be taken exclusively now.
        QCOMPARE(errorOf([&] {
                     lumo::OpenOptions o;
                     o.exclusive = true;
                     Database::open(m_a, o);
                 }),
                 0L);
        QVERIFY(m_reports.isEmpty());
        lumo::BaseDisconnect();
        QVERIFY(!lumo::BaseConnected());
        QVERIFY(!db());
    }

    // A failed connect still closes the old session, but the password and read-only setting of the
    // last successful connect stay readable.
    void failedConnectClosesPreviousAndKeepsItsSettings()
    {
        QVERIFY(lumo::BaseConnect(m_secret, QStringLiteral("Tajne1"), true, false));
        QVERIFY(lumo::SessionReadOnly());
        QVERIFY(db()->readOnly());
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("Tajne1"));

        // The password differs only in the case of its first letter, so this open fails and
        // exactly one error is reported, under the BaseConnect label.
        QVERIFY(!lumo::BaseConnect(m_secret, QStringLiteral("tajne1"), false, false));
        QVERIFY(!lumo::BaseConnected());
        QVERIFY(!db());
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("Tajne1"));
        QVERIFY(lumo::SessionReadOnly());
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports[0].label, QStringLiteral("BaseConnect"));
        QCOMPARE(m_reports[0].number, 3031L);

        // The first file is closed also when the second open fails.
        QVERIFY(lumo::BaseConnect(m_a, QString(), false, true));
        // A missing file fails with a different error number and again leaves nothing connected.
        // SessionReadOnly is false because the last successful connect was not read-only.
        QVERIFY(!lumo::BaseConnect(m_dir.filePath(QStringLiteral("brak.mdb")), QString(), false, false));
        QCOMPARE(m_reports.last().number, 3024L);
        QVERIFY(!lumo::BaseConnected());
        QVERIFY(!lumo::SessionReadOnly());
        // An exclusive reconnect to a.mdb succeeds, so the failed attempt kept no handle on it.
        QVERIFY(lumo::BaseConnect(m_a, QString(), false, true));
    }

    // A second handle on b.mdb stays open for the whole test. The exclusive session connect must
    // fail with one reported error, while a shared connect still works.
    void exclusiveRefusedWhileInUse()
    {
        lumo::OpenOptions o;
        auto other = Database::open(m_b, o);
        QVERIFY(!lumo::BaseConnect(m_b, QString(), false, true));
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports[0].number, 3045L);
        QVERIFY(lumo::BaseConnect(m_b, QString(), false, false));
    }

    void parametersRoundTrip()
    {
        QVERIFY(lumo::BaseConnect(m_a, QString(), false, false));
        db()->execute(QStringLiteral("DELETE FROM dbpar"));
        // A missing key gives its default and is not written (a read never
        // writes); a saved one reads as stored.
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("BaseReadOnly"), QStringLiteral("0")), QStringLiteral("0"));
        QCOMPARE(lumo::BaseParValue(*db(), QStringLiteral("BaseReadOnly"), QStringLiteral("1")), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dbpar")), 0);

        QVERIFY(lumo::BaseParSave(db(), QStringLiteral("BaseReadOnly"), QStringLiteral("1")));
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("BaseReadOnly"), QString()), QStringLiteral("1"));
        // Keys are matched without regard to case.
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("basereadonly"), QString()), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dbpar")), 1);

        const QString longValue(300, QLatin1Char('w'));
        const QString longKey = QStringLiteral("K") + QString(59, QLatin1Char('x'));
        // The 60-character key is saved twice but leaves one new row. The stored key is its first
        // 50 characters, the second save replaces the first, and a read with the full key still
        // finds it.
        QVERIFY(lumo::BaseParSave(db(), longKey, longValue));
        QVERIFY(lumo::BaseParSave(db(), longKey, QStringLiteral("ząb")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dbpar")), 2);
        QCOMPARE(
            db()->scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ?"), {longKey.left(50)}).toString(),
            QStringLiteral("ząb"));
        QCOMPARE(lumo::BaseParRead(db(), longKey, QStringLiteral("inna")), QStringLiteral("ząb"));
        QVERIFY(lumo::BaseParSave(db(), QStringLiteral("Dlugi"), longValue));
        // A 300-character value reads back as its first 255 characters.
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("Dlugi"), QString()), longValue.left(255));
        QVERIFY(m_reports.isEmpty());

        // A Null value is an error: reported, and the empty text returned.
        db()->execute(QStringLiteral("INSERT INTO dbpar VALUES ('Pusty', NULL)"));
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("Pusty"), QStringLiteral("d")), QString());
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports[0].label, QStringLiteral("BaseParRead"));

        // BasePrgExists looks up dbprg by program code. A null database or a dropped table gives
        // false without reporting, which the unchanged report count at the end checks.
        QVERIFY(lumo::BasePrgExists(db(), QStringLiteral("LU")));
        QVERIFY(!lumo::BasePrgExists(db(), QStringLiteral("XX")));
        QVERIFY(!lumo::BasePrgExists(nullptr, QStringLiteral("LU")));
        db()->execute(QStringLiteral("DROP TABLE dbprg"));
        QVERIFY(!lumo::BasePrgExists(db(), QStringLiteral("LU")));
        QCOMPARE(m_reports.size(), 1);
    }

    // On a read-only session a missing parameter still reads as its default without any report. A
    // save fails, is reported under BaseParSave, and leaves no row.
    void parametersOnReadOnlyDatabase()
    {
        QVERIFY(lumo::BaseConnect(m_b, QString(), true, false));
        QCOMPARE(lumo::BaseParRead(db(), QStringLiteral("Brak"), QStringLiteral("dom")), QStringLiteral("dom"));
        QVERIFY(m_reports.isEmpty());
        QVERIFY(!lumo::BaseParSave(db(), QStringLiteral("Brak"), QStringLiteral("x")));
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports[0].label, QStringLiteral("BaseParSave"));
        QCOMPARE(m_reports[0].number, 3027L);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dbpar WHERE Indpar = 'Brak'")), 0);
    }
};

LUMO_TEST(TstSession)
#include "tst_session.moc"
