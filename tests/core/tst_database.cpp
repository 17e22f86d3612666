#include "common/testregistry.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "dbtestutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using coretest::errorOf;
using lumo::Database;
using lumo::OpenOptions;

namespace {

OpenOptions opts(const QString &password = QString(), bool readOnly = false, bool exclusive = false,
                 bool create = false)
{
    OpenOptions o;
    o.password = password;
    o.readOnly = readOnly;
    o.exclusive = exclusive;
    o.create = create;
    return o;
}

// A database with one table t(id, name) and two rows.
void makeDb(const QString &path, const QString &password = QString())
{
    auto db = Database::open(path, opts(password, false, false, true));
    db->executeScript(QStringLiteral(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, amount INTEGER CHECK (amount >= 0));"
        "INSERT INTO t VALUES (1, 'Kowalski', 10);"
        "INSERT INTO t VALUES (2, 'Żółć', 20);"));
}

// Writes bytes into a file, replacing what was there.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Overwrites part of a file in place.
void overwrite(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A copy of a database taken in the middle of a change: the copy's journal
// is hot, as after a crash of the program that made the change.
void makeHotJournalCopy(const QString &source, const QString &copy, const QString &password)
{
    auto db = Database::open(source, opts(password));
    db->begin();
    db->execute(QStringLiteral("UPDATE t SET name = 'przerwana'"));
    QCOMPARE(sqlite3_db_cacheflush(db->handle()), SQLITE_OK); // the changed pages reach the file
    QVERIFY(QFileInfo(source + QStringLiteral("-journal")).size() > 0);
    QVERIFY(QFile::copy(source, copy));
    QVERIFY(QFile::copy(source + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
    db->rollback();
}

} // namespace

class TstDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void openFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("number");
        QTest::newRow("missing") << "missing.mdb"
                                 << "" << false << false << 3024;
        QTest::newRow("missing, read-only with create") << "missing.mdb"
                                                        << "" << true << true << 3024;
        QTest::newRow("text file") << "garbage.mdb"
                                   << "" << false << false << 3343;
        QTest::newRow("encrypted, no password") << "secret.mdb"
                                                << "" << false << false << 3031;
        QTest::newRow("encrypted, no password, read-only") << "secret.mdb"
                                                           << "" << true << false << 3031;
        QTest::newRow("encrypted, wrong password") << "secret.mdb"
                                                   << "zle" << false << false << 3031;
    }
    void openFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, readOnly);
        QFETCH(bool, create);
        QFETCH(int, number);
        {
            QFile g(path(QStringLiteral("garbage.mdb")));
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write("To nie jest baza danych, tylko zwykły tekst.\n");
        }
        if (!QFile::exists(path(QStringLiteral("secret.mdb"))))
            makeDb(path(QStringLiteral("secret.mdb")), QStringLiteral("dobre"));
        try {
            Database::open(path(file), opts(password, readOnly, false, create));
            QFAIL("the open should fail");
        } catch (const lumo::Error &e) {
            QCOMPARE(e.number(), long(number));
            QCOMPARE(e.error().source, QStringLiteral("DAO.Database"));
            QVERIFY(!e.error().description.isEmpty());
        }
        QVERIFY(!QFile::exists(path(QStringLiteral("missing.mdb"))));
    }

    void passwordEncryptsTheFile()
    {
        const QString p = path(QStringLiteral("enc.mdb"));
        const QString pw = QStringLiteral("ha'sło\"; x"); // quotes must not break the key
        makeDb(p, pw);
        {
            auto db = Database::open(p, opts(pw));
            QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM t WHERE id = 2")).toString(), QStringLiteral("Żółć"));
        }
        // Nothing of it is readable without the key.
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("Kowalski"));
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(p).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const int rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QCOMPARE(rc, SQLITE_NOTADB);
        QCOMPARE(errorOf([&] { Database::open(p, opts(QStringLiteral("ha'sło"))); }), 3031L);
    }

    void plainFileOpensWithAnyPassword()
    {
        const QString p = path(QStringLiteral("plain.mdb"));
        makeDb(p);
        auto db = Database::open(p, opts(QStringLiteral("cokolwiek")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 2);
    }

    void readOnlyRefusesWrites()
    {
        const QString p = path(QStringLiteral("ro.mdb"));
        makeDb(p);
        auto db = Database::open(p, opts(QString(), true));
        QVERIFY(db->readOnly());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 2);
        QCOMPARE(errorOf([&] { db->execute(QStringLiteral("DELETE FROM t")); }), 3027L);
        QCOMPARE(errorOf([&] { db->execute(QStringLiteral("CREATE TABLE u (x)")); }), 3027L);
    }

    void readOnlyFolderOpensWithoutLockFile()
    {
        if (geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("db.mdb"));
        makeDb(p);
        QFile::remove(p + QStringLiteral(".lock"));
        QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        const long ro = errorOf([&] {
            auto db = Database::open(p, opts(QString(), true));
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 2);
        });
        const long rw = errorOf([&] { Database::open(p, opts()); });
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QCOMPARE(ro, 0L);
        QCOMPARE(rw, 3051L);
    }

    void engineErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("number");
        QTest::newRow("duplicate key") << "INSERT INTO t (id, name) VALUES (1, 'x')" << QVariantList() << 3022;
        QTest::newRow("required") << "INSERT INTO t (id, name) VALUES (?, ?)" << QVariantList{5, QVariant()} << 3314;
        QTest::newRow("validation") << "UPDATE t SET amount = -1" << QVariantList() << 3317;
        QTest::newRow("no table") << "SELECT * FROM nosuch" << QVariantList() << 3078;
        QTest::newRow("no column") << "SELECT nosuch FROM t" << QVariantList() << 3265;
        QTest::newRow("syntax") << "SELEC * FROM t" << QVariantList() << 3075;
        QTest::newRow("too few parameters") << "SELECT * FROM t WHERE id = ? AND name = ?" << QVariantList{1} << 3061;
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM t" << QVariantList() << 3075;
    }
    void engineErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, number);
        const QString p = path(QStringLiteral("errors.mdb"));
        if (!QFile::exists(p))
            makeDb(p);
        auto db = Database::open(p);
        QCOMPARE(errorOf([&] { db->execute(sql, params); }), long(number));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 2);
    }

    // A full disk (the file may grow no more: the engine's page limit stands
    // for the disk) is said in Polish with the file, its folder and what to
    // do; the transaction leaves every row as it was.
    void aFullDiskIsSaidInPolish()
    {
        const QString p = path(QStringLiteral("full.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        const qint64 pages = db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        db->scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 1));
        lumo::AppError e;
        try {
            lumo::Transaction t(*db);
            for (int i = 0; i < 1000; ++i)
                db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)"),
                            {100 + i, QString(400, QLatin1Char('x'))});
            t.commit();
        } catch (const lumo::Error &err) {
            e = err.error();
        }
        QVERIFY(e.isSet());
        QCOMPARE(lumo::KindOf(e), lumo::ErrorKind::NoRoom);
        QVERIFY2(e.description.startsWith(QStringLiteral("Zabrakło miejsca na dysku pliku bazy danych „full.mdb” "
                                                         "(folder „%1”)")
                                              .arg(QDir::toNativeSeparators(QFileInfo(p).absolutePath()))),
                 qPrintable(e.description));
        QVERIFY2(e.description.contains(QStringLiteral("Nic nie zostało zapisane. Zwolnij miejsce na tym dysku")),
                 qPrintable(e.description));
        QVERIFY2(!e.description.contains(QStringLiteral("full")) || e.description.contains(QStringLiteral("full.mdb")),
                 qPrintable(e.description));
        QVERIFY(!e.description.contains(QStringLiteral("disk is full")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 2);
    }

    void sideLockInOneProcess()
    {
        const QString p = path(QStringLiteral("lock.mdb"));
        makeDb(p);
        {
            auto a = Database::open(p);
            auto b = Database::open(p, opts(QString(), true)); // shared beside shared
            QCOMPARE(errorOf([&] { Database::open(p, opts(QString(), false, true)); }), 3045L);
        }
        {
            auto x = Database::open(p, opts(QString(), false, true));
            QCOMPARE(errorOf([&] { Database::open(p); }), 3045L);
            QCOMPARE(errorOf([&] { Database::open(p, opts(QString(), true)); }), 3045L);
            QCOMPARE(errorOf([&] { Database::open(p, opts(QString(), false, true)); }), 3045L);
        }
        auto again = Database::open(p, opts(QString(), false, true)); // released on close
        QVERIFY(again->exclusive());
    }

    void sideLockAcrossProcesses()
    {
        const QString p = path(QStringLiteral("fork.mdb"));
        makeDb(p);
        int ready[2], quit[2];
        QVERIFY(pipe(ready) == 0 && pipe(quit) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            char c = 'x';
            int status = 0;
            try {
                auto db = Database::open(p); // shared
                status = write(ready[1], &c, 1) == 1 ? 0 : 2;
                (void)!read(quit[0], &c, 1);
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        char c;
        QCOMPARE(read(ready[0], &c, 1), ssize_t(1));
        const long whileHeld = errorOf([&] { Database::open(p, opts(QString(), false, true)); });
        const long sharedOk = errorOf([&] { Database::open(p); });
        QCOMPARE(write(quit[1], "q", 1), ssize_t(1));
        int status = -1;
        waitpid(pid, &status, 0);
        for (int fd : {ready[0], ready[1], quit[0], quit[1]})
            close(fd);
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(whileHeld, 3045L);
        QCOMPARE(sharedOk, 0L);
        QCOMPARE(errorOf([&] { Database::open(p, opts(QString(), false, true)); }), 0L);
    }

    // The side lock belongs to the file, not to the name it is opened by:
    // a second name of an open file meets the same lock.
    void sideLockFollowsTheFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("link to the file") << "sp/x.mdb"
                                          << "sp/link.mdb";
        QTest::newRow("link to the file, link first") << "sp/link.mdb"
                                                      << "sp/x.mdb";
        QTest::newRow("link to a link") << "sp/x.mdb"
                                        << "sp/link2.mdb";
        QTest::newRow("link in another folder") << "other/far.mdb"
                                                << "sp/x.mdb";
        QTest::newRow("linked folder") << "sp/x.mdb"
                                       << "spl/x.mdb";
        QTest::newRow("dot") << "sp/x.mdb"
                             << "sp/./x.mdb";
        QTest::newRow("dot-dot") << "sp/../sp/x.mdb"
                                 << "sp/x.mdb";
    }
    void sideLockFollowsTheFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sp")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
        makeDb(dir.filePath(QStringLiteral("sp/x.mdb")));
        QVERIFY(QFile::link(QStringLiteral("x.mdb"), dir.filePath(QStringLiteral("sp/link.mdb"))));
        QVERIFY(QFile::link(QStringLiteral("link.mdb"), dir.filePath(QStringLiteral("sp/link2.mdb"))));
        QVERIFY(QFile::link(QStringLiteral("../sp/x.mdb"), dir.filePath(QStringLiteral("other/far.mdb"))));
        QVERIFY(QFile::link(QStringLiteral("sp"), dir.filePath(QStringLiteral("spl"))));
        const QString a = dir.filePath(first), b = dir.filePath(second);
        {
            auto x = Database::open(a, opts(QString(), false, true));
            QCOMPARE(errorOf([&] { Database::open(b, opts(QString(), false, true)); }), 3045L);
            QCOMPARE(errorOf([&] { Database::open(b); }), 3045L);
            QCOMPARE(errorOf([&] { Database::open(b, opts(QString(), true)); }), 3045L);
        }
        {
            auto shared = Database::open(a);
            auto another = Database::open(b, opts(QString(), true)); // shared beside shared
            QCOMPARE(errorOf([&] { Database::open(b, opts(QString(), false, true)); }), 3045L);
        }
        auto again = Database::open(b, opts(QString(), false, true)); // released on close
        QVERIFY(again->exclusive());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sp/link.mdb.lock"))));
    }

    // Each failure gets a message that sends the user the right way: a wrong
    // password only when the file may really be one's own database.
    void openMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        const QString notADb = QStringLiteral("Plik nie jest bazą danych programu albo jest uszkodzony.");
        const QString wrong = QStringLiteral("Nieprawidłowe hasło.");
        const QString hot =
            QStringLiteral("Przerwana zmiana w bazie danych musi zostać dokończona: otwórz plik do zapisu.");
        QTest::newRow("text file") << "text"
                                   << "" << false << 3343 << notADb;
        QTest::newRow("text file, password") << "text"
                                             << "dobre" << false << 3343 << notADb;
        QTest::newRow("text file of whole pages, password") << "page text"
                                                            << "dobre" << false << 3343 << notADb;
        QTest::newRow("text file of whole pages, read-only") << "page text"
                                                             << "" << true << 3343 << notADb;
        QTest::newRow("binary, not whole pages, password") << "binary"
                                                           << "dobre" << false << 3343 << notADb;
        QTest::newRow("binary, not whole pages") << "binary"
                                                 << "" << false << 3343 << notADb;
        QTest::newRow("plain, damaged header, password") << "plain damaged"
                                                         << "dobre" << false << 3343 << notADb;
        QTest::newRow("encrypted, no password") << "encrypted"
                                                << "" << false << 3031 << wrong;
        QTest::newRow("encrypted, wrong password") << "encrypted"
                                                   << "zle" << false << 3031 << wrong;
        QTest::newRow("first page damaged, right password") << "damaged"
                                                            << "dobre" << false << 3343 << notADb;
        QTest::newRow("first page damaged, right password, read-only") << "damaged"
                                                                       << "dobre" << true << 3343 << notADb;
        QTest::newRow("first page damaged, wrong password") << "damaged"
                                                            << "zle" << false << 3031 << wrong;
        QTest::newRow("hot journal, read-only") << "hot"
                                                << "" << true << 3027 << hot;
        QTest::newRow("hot journal, encrypted, read-only") << "hot encrypted"
                                                           << "dobre" << true << 3027 << hot;
    }
    void openMessages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, password);
        QFETCH(bool, readOnly);
        QFETCH(int, number);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("baza.mdb"));
        if (kind == QLatin1String("text")) {
            writeFile(p, "To nie jest baza danych, tylko zwykły tekst.\n");
        } else if (kind == QLatin1String("page text")) {
            QByteArray text;
            while (text.size() < 2048)
                text += "Zestawienie kasowe za marzec, pozycja 17: 1 234,50 zł\r\n";
            writeFile(p, text.left(2048));
        } else if (kind == QLatin1String("binary")) {
            QByteArray bytes(1500, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 131 + 7) % 251);
            writeFile(p, bytes);
        } else if (kind == QLatin1String("plain damaged")) {
            makeDb(p);
            overwrite(p, 16, QByteArray(84, '\xff'));
        } else if (kind == QLatin1String("encrypted") || kind == QLatin1String("damaged")) {
            makeDb(p, QStringLiteral("dobre"));
            QVERIFY(QFileInfo(p).size() >= 2048);
            if (kind == QLatin1String("damaged"))
                overwrite(p, 200, QByteArray(100, '\x55')); // past the salt
        } else if (kind.startsWith(QLatin1String("hot"))) {
            const QString pw = kind.endsWith(QLatin1String("encrypted")) ? QStringLiteral("dobre") : QString();
            const QString source = dir.filePath(QStringLiteral("zrodlo.mdb"));
            makeDb(source, pw);
            makeHotJournalCopy(source, p, pw);
        }
        try {
            Database::open(p, opts(password, readOnly));
            QFAIL("the open should fail");
        } catch (const lumo::Error &e) {
            QVERIFY2(e.number() == number, qPrintable(e.error().description));
            QCOMPARE(e.error().source, QStringLiteral("DAO.Database"));
            QVERIFY2(e.error().description.startsWith(message), qPrintable(e.error().description));
        }
        if (kind.startsWith(QLatin1String("hot"))) {
            // Opened for writing, the interrupted change is undone.
            auto db = Database::open(p, opts(password));
            QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(name) FROM t")).toString(),
                     QStringLiteral("Kowalski,Żółć"));
            QVERIFY(!QFile::exists(p + QStringLiteral("-journal")));
        }
    }

    // An open that fails removes the lock file it made; a lock file that was
    // there before stays.
    void noLockFileLeftAfterFailedOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("create");
        QTest::newRow("text file") << "text"
                                   << "" << false;
        QTest::newRow("text file, password") << "text"
                                             << "tajne" << false;
        QTest::newRow("text file, create") << "text"
                                           << "" << true;
        QTest::newRow("folder") << "folder"
                                << "" << false;
        QTest::newRow("folder, create") << "folder"
                                        << "" << true;
        QTest::newRow("encrypted, wrong password") << "encrypted"
                                                   << "zle" << false;
    }
    void noLockFileLeftAfterFailedOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, password);
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("baza.mdb"));
        if (kind == QLatin1String("text"))
            writeFile(p, "To nie jest baza danych.\n");
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("baza.mdb")));
        else
            makeDb(p, QStringLiteral("dobre"));
        QFile::remove(p + QStringLiteral(".lock"));
        QVERIFY(errorOf([&] { Database::open(p, opts(password, false, false, create)); }) != 0);
        QVERIFY(!QFile::exists(p + QStringLiteral(".lock")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("baza.mdb")});
        // A lock file left by an earlier open is not the failed open's to remove.
        writeFile(p + QStringLiteral(".lock"), QByteArray());
        QVERIFY(errorOf([&] { Database::open(p, opts(password, false, false, create)); }) != 0);
        QVERIFY(QFile::exists(p + QStringLiteral(".lock")));
    }

    void transactions()
    {
        const QString p = path(QStringLiteral("tx.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        db->begin();
        QVERIFY(db->inTransaction());
        db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (3, 'a')"));
        db->execute(QStringLiteral("DELETE FROM t WHERE id = 1"));
        QCOMPARE(errorOf([&] { db->begin(); }), 3000L);
        db->rollback();
        QVERIFY(!db->inTransaction());
        db->rollback(); // no-op
        QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(id) FROM t")).toString(), QStringLiteral("1,2"));
        QCOMPARE(errorOf([&] { db->commit(); }), 3000L);
        db->begin();
        db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (3, 'a')"));
        db->commit();
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 3);
    }

    // The guard: an error thrown through it undoes everything; an inner guard
    // undoes only its own work; a committed outer guard keeps the rest.
    void transactionGuard()
    {
        const QString p = path(QStringLiteral("guard.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        auto ids = [&] { return db->scalar(QStringLiteral("SELECT group_concat(id) FROM t")).toString(); };
        try {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (3, 'a')"));
            db->execute(QStringLiteral("INSERT INTO t (id, name, amount) VALUES (4, 'b', -1)")); // CHECK fails
            t.commit();
            QFAIL("the second insert should fail");
        } catch (const lumo::Error &) {
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(ids(), QStringLiteral("1,2"));
        {
            lumo::Transaction outer(*db);
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (3, 'a')"));
            {
                lumo::Transaction inner(*db);
                QVERIFY(inner.nested());
                db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (4, 'b')"));
            } // not committed: only id 4 goes
            {
                lumo::Transaction inner(*db);
                db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (5, 'c')"));
                inner.commit();
            }
            QVERIFY(db->inTransaction());
            outer.commit();
            QVERIFY(!outer.active());
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(ids(), QStringLiteral("1,2,3,5"));
        {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("DELETE FROM t"));
        }
        QCOMPARE(ids(), QStringLiteral("1,2,3,5"));
    }

    // A joined walk that failed (its guard left without commit) belongs to
    // the part of the transaction it ran in: a savepoint around it that rolls
    // back has undone it and the transaction commits the rest; a savepoint,
    // a guard's transaction or a raw begin()/commit() that would keep it
    // refuses, undoes its own work and leaves the file as it was.
    void joinedWalkFailureBelongsToItsPart()
    {
        const QString p = path(QStringLiteral("joined.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        auto ids = [&] { return db->scalar(QStringLiteral("SELECT group_concat(id) FROM t")).toString(); };
        const auto failedWalk = [&](int id) {
            lumo::Transaction walk(*db, lumo::Transaction::Nesting::Joined);
            QVERIFY(walk.nested());
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (?, 'walk')"), {id});
        }; // left without commit: half a walk
        {
            // Undone by the savepoint around it.
            lumo::Transaction outer(*db);
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (3, 'a')"));
            {
                lumo::Transaction part(*db);
                failedWalk(4);
                part.rollback();
            }
            {
                lumo::Transaction part(*db); // left without commit
                failedWalk(5);
            }
            outer.commit();
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(ids(), QStringLiteral("1,2,3"));
        {
            // A savepoint that would keep it refuses; the rest commits.
            lumo::Transaction outer(*db);
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (6, 'b')"));
            {
                lumo::Transaction part(*db);
                db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (7, 'c')"));
                failedWalk(8);
                QCOMPARE(errorOf([&] { part.commit(); }), 3000L);
                QVERIFY(!part.active());
            }
            QVERIFY(db->inTransaction());
            outer.commit();
        }
        QCOMPARE(ids(), QStringLiteral("1,2,3,6"));
        {
            // In the transaction itself: the guard's commit refuses.
            lumo::Transaction outer(*db);
            db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (9, 'd')"));
            failedWalk(10);
            QCOMPARE(errorOf([&] { outer.commit(); }), 3000L);
            QVERIFY(!db->inTransaction());
        }
        QCOMPARE(ids(), QStringLiteral("1,2,3,6"));
        // A raw begin()/commit() refuses too; one whose failed walk a
        // savepoint guard undid commits, and so does the next transaction.
        db->begin();
        db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (11, 'e')"));
        failedWalk(12);
        QCOMPARE(errorOf([&] { db->commit(); }), 3000L);
        QVERIFY(!db->inTransaction());
        QCOMPARE(ids(), QStringLiteral("1,2,3,6"));
        db->begin();
        db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (11, 'e')"));
        {
            lumo::Transaction part(*db);
            failedWalk(12);
            QCOMPARE(errorOf([&] { part.commit(); }), 3000L);
        }
        db->commit();
        QCOMPARE(ids(), QStringLiteral("1,2,3,6,11"));
        db->begin();
        db->execute(QStringLiteral("INSERT INTO t (id, name) VALUES (15, 'g')"));
        db->commit();
        QCOMPARE(ids(), QStringLiteral("1,2,3,6,11,15"));
    }

    // The commit of a transaction in which long work told its progress runs
    // on a thread of its own while the window turns (the hook told again,
    // the connection refused to what it delivers), and gives its outcome
    // as any commit: a commit the engine refuses (an injected failure in
    // its commit hook) leaves every row as it was. Without the hook, or
    // when the work told nothing, it runs on the calling thread.
    void longWorkCommitLetsTheWindowTurn_data()
    {
        QTest::addColumn<bool>("hook");
        QTest::addColumn<bool>("tells");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("aside");
        QTest::newRow("long work") << true << true << false << true;
        QTest::newRow("long work, the commit refused") << true << true << true << true;
        QTest::newRow("work that told nothing") << true << false << false << false;
        QTest::newRow("no hook (tests, tools)") << false << true << false << false;
        QTest::newRow("no hook, the commit refused") << false << true << true << false;
    }
    void longWorkCommitLetsTheWindowTurn()
    {
        QFETCH(bool, hook);
        QFETCH(bool, tells);
        QFETCH(bool, fails);
        QFETCH(bool, aside);
        const QString p = path(QStringLiteral("aside-%1.mdb").arg(QTest::currentDataTag()).replace(' ', '_'));
        makeDb(p);
        auto db = Database::open(p);
        auto rows = [&] {
            return db->scalar(QStringLiteral("SELECT group_concat(id || ':' || amount) FROM t")).toString();
        };
        struct Commit {
            std::atomic<bool> begun{false};
            std::atomic<int> turns{0}; // the window's turns since it began
            std::thread::id thread;
            bool waitForTurns = false;
            bool fails = false;
        } c;
        c.waitForTurns = aside;
        c.fails = fails;
        sqlite3_commit_hook(
            db->handle(),
            [](void *arg) -> int {
                auto *c = static_cast<Commit *>(arg);
                c->thread = std::this_thread::get_id();
                c->begun = true;
                // Holds the commit until the window has turned twice (a
                // bound only against a hang: the test judges the turns).
                for (int i = 0; c->waitForTurns && c->turns < 2 && i < 10000; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return c->fails ? 1 : 0;
            },
            &c);
        int refused = 0;
        QList<qint64> told; // what the hook heard once the commit began
        // A statement let go of in the turn (its owner gone) goes back to
        // the connection's kept statements once the commit is over.
        std::optional<lumo::Statement> held(std::in_place, *db, QStringLiteral("SELECT count(*) FROM t"));
        const int sliceBefore = lumo::setLongWorkSlice(0);
        lumo::LongWorkHook hookBefore = lumo::setLongWorkHook({});
        if (hook)
            lumo::setLongWorkHook([&](const QString &, qint64 done, qint64) {
                if (!c.begun)
                    return;
                told << done;
                held.reset();
                if (done < 0)
                    return;
                // What the turn delivers meets the connection refused.
                refused += errorOf([&] { db->scalar(QStringLiteral("SELECT count(*) FROM t")); }) == 3260L;
                ++c.turns;
            });
        long error = 0;
        {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("UPDATE t SET amount = amount + 1"));
            {
                lumo::LongWorkProgress progress(*db, QStringLiteral("Praca"), 2);
                if (tells)
                    progress.tell(1);
            }
            db->execute(QStringLiteral("INSERT INTO t (id, name, amount) VALUES (3, 'c', 30)"));
            error = errorOf([&] { t.commit(); });
        }
        lumo::setLongWorkHook(hookBefore);
        lumo::setLongWorkSlice(sliceBefore);
        sqlite3_commit_hook(db->handle(), nullptr, nullptr);
        QVERIFY(!db->inTransaction());
        QCOMPARE(error != 0, fails);
        QCOMPARE(rows(), fails ? QStringLiteral("1:10,2:20") : QStringLiteral("1:11,2:21,3:30"));
        QVERIFY(c.begun);
        QCOMPARE(c.thread != std::this_thread::get_id(), aside);
        if (aside) {
            QVERIFY(c.turns >= 2);
            QCOMPARE(refused, int(c.turns));
            QCOMPARE(told.last(), -1); // the line goes at the end
        } else {
            QVERIFY(told.isEmpty());
        }
        held.reset();
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), fails ? 2 : 3);
        // The connection goes on as before: the next transaction commits here.
        db->begin();
        db->execute(QStringLiteral("DELETE FROM t WHERE id = 1"));
        db->commit();
        QCOMPARE(rows(), fails ? QStringLiteral("2:20") : QStringLiteral("2:21,3:30"));
    }

    // Another station's read holds the file when the long work commits: the
    // commit waits for it on its own thread while the window turns (work
    // that tries once is refused at once, every row as it was); a read that
    // ends in one of those turns lets the same work commit.
    void longWorkCommitBehindAnotherRead()
    {
        const QString p = path(QStringLiteral("aside-busy.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        auto other = Database::open(p);
        auto rows = [&] {
            return db->scalar(QStringLiteral("SELECT group_concat(id || ':' || amount) FROM t")).toString();
        };
        std::optional<lumo::Statement> read;
        bool committing = false;
        int turnsInCommit = 0;
        const int sliceBefore = lumo::setLongWorkSlice(0);
        lumo::LongWorkHook hookBefore = lumo::setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done < 0 || !committing)
                return;
            // The other station's read ends once the window turned twice
            // while the commit waited for it (work that tries once: never).
            if (++turnsInCommit == 2 && !lumo::DatabaseAction::triesOnce())
                read.reset();
        });
        auto work = [&](lumo::DatabaseAction::Scope scope) {
            const lumo::DatabaseAction action(lumo::BusyVerb::Save, scope);
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("UPDATE t SET amount = amount + 1"));
            {
                lumo::LongWorkProgress progress(*db, QStringLiteral("Praca"), 2);
                progress.tell(1);
            }
            turnsInCommit = 0;
            read.emplace(*other, QStringLiteral("SELECT id FROM t"));
            [&] { QVERIFY(read->step()); }(); // its read lock held
            committing = true;
            const long error = errorOf([&] { t.commit(); });
            committing = false;
            return error;
        };
        QCOMPARE(work(lumo::DatabaseAction::Scope::TryOnce), 3260L);
        QVERIFY(!db->inTransaction());
        read.reset();
        QCOMPARE(rows(), QStringLiteral("1:10,2:20"));
        QCOMPARE(work(lumo::DatabaseAction::Scope::New), 0L);
        QVERIFY(turnsInCommit >= 2);
        QVERIFY(!read);
        QCOMPARE(rows(), QStringLiteral("1:11,2:21"));
        lumo::setLongWorkHook(hookBefore);
        lumo::setLongWorkSlice(sliceBefore);
    }

    // Long work in a transaction keeps the pages it changes to itself until
    // its commit, more of them than the engine's cache holds: between its
    // slices another station reads the file at once (no waiting at all) and
    // sees it as it was; after the commit it sees the work. Past the
    // cache's bound the pages go into the file between the slices: the
    // other station is then kept out, and the work commits whole all the
    // same.
    void longWorkKeepsItsPagesToItself_data()
    {
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<bool>("othersRead");
        QTest::newRow("within the bound") << lumo::LongWorkHeldBytes << true;
        QTest::newRow("past the bound") << qint64(1) << false;
    }
    void longWorkKeepsItsPagesToItself()
    {
        QFETCH(qint64, bound);
        QFETCH(bool, othersRead);
        const QString p = path(QStringLiteral("held-%1.mdb").arg(QTest::currentDataTag()).replace(' ', '_'));
        makeDb(p);
        constexpr int kRows = 6000; // a kilobyte each: three times the engine's cache
        auto db = Database::open(p);
        db->executeScript(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                         "%1) INSERT INTO t (id, name, amount) SELECT i, hex(randomblob(500)), 1 "
                                         "FROM n")
                              .arg(kRows));
        const QString sum = QStringLiteral("SELECT sum(amount) FROM t");
        const qint64 before = db->scalar(sum).toLongLong();
        sqlite3 *other = nullptr; // another station, waiting for nothing
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(p).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        auto otherReads = [&]() -> std::optional<qint64> {
            sqlite3_stmt *st = nullptr;
            std::optional<qint64> seen;
            if (sqlite3_prepare_v2(other, "SELECT sum(amount) FROM t", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                seen = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return seen;
        };
        int turns = 0, read = 0, refused = 0;
        bool sawItAsItWas = true;
        bool working = true; // (not the commit's turns)
        const qint64 boundBefore = lumo::setLongWorkHeldBytes(bound);
        const int sliceBefore = lumo::setLongWorkSlice(0);
        lumo::LongWorkHook hookBefore = lumo::setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done <= 0 || !working)
                return;
            ++turns;
            const std::optional<qint64> seen = otherReads();
            read += bool(seen);
            refused += !seen;
            sawItAsItWas = sawItAsItWas && (!seen || *seen == before);
        });
        {
            lumo::Transaction t(*db);
            lumo::LongWorkProgress progress(*db, QStringLiteral("Praca"), kRows);
            lumo::Statement up(*db, QStringLiteral("UPDATE t SET amount = amount + 1 WHERE id = ?"));
            for (int id = 1; id <= kRows; ++id) {
                up.reset();
                up.bindAll({id});
                up.step();
                if (id % 500 == 0)
                    progress.tell(id);
            }
            working = false;
            t.commit();
        }
        lumo::setLongWorkHook(hookBefore);
        lumo::setLongWorkSlice(sliceBefore);
        lumo::setLongWorkHeldBytes(boundBefore);
        QVERIFY(turns >= kRows / 500);
        QVERIFY(sawItAsItWas);
        if (othersRead) {
            QCOMPARE(read, turns);
        } else {
            QVERIFY(refused > 0);
        }
        QCOMPARE(otherReads(), std::optional<qint64>(before + kRows));
        QCOMPARE(db->scalar(sum).toLongLong(), before + kRows);
        sqlite3_close(other);
    }

    // While long work's commit lets the window turn (the commit may then be
    // inside the engine on a thread of its own), a statement made before it is
    // refused as every new one is: bound, reset or read, nothing of it
    // reaches the connection; the count of changed rows is the one before.
    void longWorkTurnRefusesStatementsMadeBefore_data()
    {
        QTest::addColumn<int>("use");
        QTest::newRow("bind") << 0;
        QTest::newRow("bindAll") << 1;
        QTest::newRow("reset") << 2;
        QTest::newRow("value") << 3;
        QTest::newRow("money") << 4;
        QTest::newRow("columnName") << 5;
    }
    void longWorkTurnRefusesStatementsMadeBefore()
    {
        QFETCH(int, use);
        const QString p = path(QStringLiteral("turn-%1.mdb").arg(use));
        makeDb(p);
        auto db = Database::open(p);
        lumo::Statement made(*db, QStringLiteral("SELECT amount FROM t WHERE id = ?"));
        made.bindAll({1});
        QVERIFY(made.step());
        const std::function<void()> uses[] = {
            [&] { made.bind(1, 2); }, [&] { made.bindAll({2}); }, [&] { made.reset(); },
            [&] { made.value(0); },   [&] { made.money(0); },     [&] { made.columnName(0); },
        };
        bool committing = false;
        QList<long> refused;
        qint64 changes = -1, changesInTurn = -1;
        const int sliceBefore = lumo::setLongWorkSlice(0);
        lumo::LongWorkHook hookBefore = lumo::setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done < 0 || !committing || !refused.isEmpty())
                return;
            refused << errorOf(uses[use]);
            changesInTurn = db->totalChanges();
        });
        {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("UPDATE t SET amount = amount + 1"));
            {
                lumo::LongWorkProgress progress(*db, QStringLiteral("Praca"), 2);
                progress.tell(1);
            }
            changes = db->totalChanges();
            committing = true; // the window turns at least once meanwhile
            t.commit();
        }
        lumo::setLongWorkHook(hookBefore);
        lumo::setLongWorkSlice(sliceBefore);
        QCOMPARE(refused, QList<long>{3260L});
        QCOMPARE(changesInTurn, changes);
        // Once the work is over the statement is the caller's again.
        made.reset();
        made.bindAll({2});
        QVERIFY(made.step());
        QCOMPARE(made.value(0).toLongLong(), 21);
    }

    // A read of one state held by the guard: the other station's commit
    // waits until the guard ends (nothing written by the read); inside a
    // transaction it is nothing of its own, its end undoing nothing.
    void readGuardHoldsOneState()
    {
        const QString p = path(QStringLiteral("readguard.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        sqlite3 *other = nullptr; // another station, waiting for nothing
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(p).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QString sum = QStringLiteral("SELECT sum(amount) FROM t");
        {
            lumo::Transaction read(*db, lumo::Transaction::Nesting::Read);
            QVERIFY(db->inTransaction());
            QCOMPARE(db->scalar(sum).toLongLong(), 30);
            QCOMPARE(sqlite3_exec(other, "UPDATE t SET amount = 0", nullptr, nullptr, nullptr), SQLITE_BUSY);
            QCOMPARE(db->scalar(sum).toLongLong(), 30);
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(sqlite3_exec(other, "UPDATE t SET amount = 5", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(db->scalar(sum).toLongLong(), 10);
        {
            lumo::Transaction t(*db);
            db->execute(QStringLiteral("UPDATE t SET amount = 7 WHERE id = 1"));
            {
                lumo::Transaction read(*db, lumo::Transaction::Nesting::Read);
                QVERIFY(read.nested());
                QCOMPARE(db->scalar(sum).toLongLong(), 12);
            } // left without commit: nothing undone
            t.commit();
        }
        QCOMPARE(db->scalar(sum).toLongLong(), 12);
        sqlite3_close(other);
    }

    // A statement run again is not prepared again: the database keeps it
    // between runs, reset, so that it holds no read lock (another connection
    // writes at once, without waiting) and none of its last values.
    void keptStatementHoldsNoLockNorValues()
    {
        const QString p = path(QStringLiteral("kept.mdb"));
        makeDb(p);
        auto db = Database::open(p);
        auto other = Database::open(p);
        sqlite3_busy_timeout(other->handle(), 0);
        const QString sql = QStringLiteral("SELECT name, ? FROM t ORDER BY id");
        sqlite3_stmt *first = nullptr;
        {
            lumo::Statement st(*db, sql);
            st.bind(1, 7);
            QVERIFY(st.step()); // left on its first row
            QCOMPARE(st.value(1).toLongLong(), 7);
            first = st.handle();
        }
        other->execute(QStringLiteral("UPDATE t SET name = 'Nowak' WHERE id = 1"));
        lumo::Statement again(*db, sql);
        QCOMPARE(again.handle(), first);
        QVERIFY(again.step());
        QCOMPARE(again.value(0).toString(), QStringLiteral("Nowak"));
        QVERIFY(again.value(1).isNull());
        // Two of the same text at once are two statements.
        lumo::Statement beside(*db, sql);
        QVERIFY(beside.handle() != again.handle());
    }

    // After the schema changed, by this connection or another, a statement
    // of the same text names the columns as they are now before its first
    // step (a list lays out its columns from them).
    void keptStatementFollowsTheSchema_data()
    {
        QTest::addColumn<bool>("byOther");
        QTest::newRow("this connection") << false;
        QTest::newRow("another connection") << true;
    }
    void keptStatementFollowsTheSchema()
    {
        QFETCH(bool, byOther);
        const QString p = path(QStringLiteral("schema%1.mdb").arg(int(byOther)));
        makeDb(p);
        auto db = Database::open(p);
        auto other = Database::open(p);
        const QString sql = QStringLiteral("SELECT * FROM t ORDER BY id");
        {
            lumo::Statement st(*db, sql);
            QCOMPARE(st.columnCount(), 3);
            QVERIFY(st.step());
        }
        (byOther ? *other : *db).execute(QStringLiteral("ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'uwaga'"));
        lumo::Statement st(*db, sql);
        QCOMPARE(st.columnCount(), 4);
        QCOMPARE(st.columnName(3), QStringLiteral("note"));
        QVERIFY(st.step());
        QCOMPARE(st.value(3).toString(), QStringLiteral("uwaga"));
    }

    void boundValuesAsStored()
    {
        auto db = Database::open(path(QStringLiteral("bind.mdb")), opts(QString(), false, false, true));
        db->executeScript(QStringLiteral("CREATE TABLE v (x)"));
        const QVariantList values{QVariant::fromValue(lumo::Currency::fromRaw(15000)),
                                  QDate(2021, 3, 5),
                                  QDateTime(QDate(2021, 3, 5), QTime(7, 8, 9)),
                                  true,
                                  false,
                                  QVariant(),
                                  QString(""),
                                  QByteArray("\x00\x01", 2),
                                  2.5,
                                  QStringLiteral("Łódź")};
        for (const QVariant &v : values)
            db->execute(QStringLiteral("INSERT INTO v VALUES (?)"), {v});
        lumo::Statement st(*db, QStringLiteral("SELECT typeof(x), x FROM v ORDER BY rowid"));
        QStringList got;
        while (st.step())
            got << st.value(0).toString() + QLatin1Char(':')
                       + (st.value(1).metaType().id() == QMetaType::QByteArray ? st.value(1).toByteArray().toHex()
                                                                               : st.value(1).toString());
        QCOMPARE(got, (QStringList{"integer:15000", "text:2021-03-05", "text:2021-03-05 07:08:09", "integer:1",
                                   "integer:0", "null:", "text:", "blob:0001", "real:2.5", "text:Łódź"}));
    }
};

LUMO_TEST(TstDatabase)
#include "tst_database.moc"
