// The backup copy of a database that another station is changing or that a
// crash left half-changed: the copy holds only committed work, or the backup
// says it failed and why, and the previous copy stays.
#include "common/testregistry.h"

#include "core/database.h"
#include "core/dbcopy.h"
#include "engine/admin/dbfilework.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <utime.h>

using lumo::Database;

namespace {

const int kRows = 3000;

QString oldText(int i) { return QStringLiteral("stara %1 ").arg(i).leftJustified(200, QLatin1Char('s')); }

lumo::OpenOptions withKey(const QString &password)
{
    lumo::OpenOptions o;
    o.password = password;
    return o;
}

// A file of kRows rows, each with its committed "old" text.
void makeFile(const QString &path, const QString &password)
{
    lumo::OpenOptions o = withKey(password);
    o.create = true;
    auto db = Database::open(path, o);
    lumo::Transaction t(*db);
    db->execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    for (int i = 0; i < kRows; ++i)
        db->execute(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"), {i, oldText(i)});
    t.commit();
}

// Changes every row inside an open transaction with a tiny page cache, so
// the changed pages are already written into the file itself.
void changeEverything(Database &db)
{
    db.execute(QStringLiteral("PRAGMA cache_size = 10"));
    db.execute(QStringLiteral("UPDATE t SET v = 'nowa ' || id || ' ' || v"));
}

// Empty when the copy opens with the key, passes the engine's check and
// holds exactly the committed rows; otherwise what is wrong.
QString copyProblem(const QString &path, const QString &password)
{
    struct DropLock { // the side lock this check's own open leaves
        QString path;
        ~DropLock() { QFile::remove(path + QStringLiteral(".lock")); }
    } dropLock{path};
    try {
        auto db = Database::open(path, withKey(password));
        const QString check = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != QLatin1String("ok"))
            return check;
        const qint64 n = db->scalar(QStringLiteral("SELECT count(*) FROM t")).toLongLong();
        lumo::Statement st(*db, QStringLiteral("SELECT id, v FROM t ORDER BY id"));
        int bad = 0;
        while (st.step())
            bad += st.value(1).toString() != oldText(int(st.value(0).toLongLong()));
        if (n != kRows || bad)
            return QStringLiteral("%1 rows, %2 not committed").arg(n).arg(bad);
    } catch (const lumo::Error &e) {
        return e.error().description;
    }
    return QString();
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

class TstDbCopy : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file(const QString &name) { return m_dir.filePath(name); }

    // The files of the copies' folder that are not the copies themselves.
    QStringList strays(const QString &folder)
    {
        QStringList out;
        for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!n.startsWith(QLatin1String("Kopia ")) || !n.endsWith(QLatin1String(".mdb")))
                out << n;
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keys_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("encrypted") << QStringLiteral("tajne1");
    }

    // Another process is in the middle of a change whose pages are already in
    // the file: the backup waits for it, then reports failure and keeps the
    // previous copy; once the change is undone the copy is the committed state.
    void backupWhileAnotherProcessWrites_data() { keys_data(); }
    void backupWhileAnotherProcessWrites()
    {
        QFETCH(QString, password);
        const QString db = file(QStringLiteral("w-%1.mdb").arg(QTest::currentDataTag()));
        const QString folder = file(QStringLiteral("kopie-w-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/Kopia Kasa.mdb");
        makeFile(db, password);
        QVERIFY(lumo::BackupDatabaseFile(db, password, folder, QStringLiteral("Kasa"), false, QDate()).ok());
        QCOMPARE(copyProblem(copy, password), QString());
        const QByteArray before = digest(copy);

        int ready[2], quit[2];
        QVERIFY(pipe(ready) == 0 && pipe(quit) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            char c = 'x';
            int status = 0;
            try {
                auto d = Database::open(db, withKey(password));
                lumo::Transaction t(*d);
                changeEverything(*d);
                status = write(ready[1], &c, 1) == 1 ? 0 : 2;
                (void)!read(quit[0], &c, 1);
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        char c;
        QCOMPARE(read(ready[0], &c, 1), ssize_t(1));
        const lumo::BackupResult failed =
            lumo::BackupDatabaseFile(db, password, folder, QStringLiteral("Kasa"), false, QDate());
        QCOMPARE(write(quit[1], "q", 1), ssize_t(1));
        int status = -1;
        waitpid(pid, &status, 0);
        for (int fd : {ready[0], ready[1], quit[0], quit[1]})
            close(fd);
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(failed.failed, lumo::BackupResult::Failed::Copy);
        QCOMPARE(failed.target, copy);
        QCOMPARE(failed.error,
                 QStringLiteral("Baza jest w trakcie zmiany na innym stanowisku. Spróbuj ponownie później."));
        QCOMPARE(digest(copy), before);
        QCOMPARE(strays(folder).join(QLatin1Char(',')), QString());

        QVERIFY(lumo::BackupDatabaseFile(db, password, folder, QStringLiteral("Kasa"), false, QDate()).ok());
        QCOMPARE(copyProblem(copy, password), QString());
    }

    // A crash left the file half-changed with its journal beside it: the
    // copy is the committed state, the interrupted change undone.
    void backupAfterInterruptedChange_data() { keys_data(); }
    void backupAfterInterruptedChange()
    {
        QFETCH(QString, password);
        const QString db = file(QStringLiteral("src-%1.mdb").arg(QTest::currentDataTag()));
        const QString hot = file(QStringLiteral("hot-%1.mdb").arg(QTest::currentDataTag()));
        const QString folder = file(QStringLiteral("kopie-h-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        makeFile(db, password);
        {
            // The file and its journal as a crash in the middle of the change leaves them.
            auto d = Database::open(db, withKey(password));
            lumo::Transaction t(*d);
            changeEverything(*d);
            QVERIFY(QFile::exists(db + QStringLiteral("-journal")));
            QVERIFY(QFile::copy(db, hot));
            QVERIFY(QFile::copy(db + QStringLiteral("-journal"), hot + QStringLiteral("-journal")));
        }
        QVERIFY(lumo::BackupDatabaseFile(hot, password, folder, QStringLiteral("Kasa"), true, QDate(2024, 3, 5)).ok());
        QCOMPARE(copyProblem(folder + QStringLiteral("/Kopia Kasa.mdb"), password), QString());
        QCOMPARE(copyProblem(folder + QStringLiteral("/Kopia Kasa z dnia 05-03-2024.mdb"), password), QString());
        QCOMPARE(strays(folder).join(QLatin1Char(',')), QString());
    }

    // What is not a database is not copied over the previous copy.
    void failedCopyKeepsThePreviousOne()
    {
        const QString db = file(QStringLiteral("tekst.mdb"));
        const QString folder = file(QStringLiteral("kopie-t"));
        QVERIFY(QDir().mkpath(folder));
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QFile old(folder + QStringLiteral("/Kopia Tekst.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stara kopia");
        old.close();
        QString why;
        QVERIFY(!lumo::CopyDatabase(db, QString(), old.fileName(), &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("stara kopia"));
        QCOMPARE(strays(folder).join(QLatin1Char(',')), QString());
    }

    // Publishing never replaces what is there, a dangling link included.
    void publishNeverReplaces()
    {
        const QString target = file(QStringLiteral("cel.mdb"));
        const QString link = file(QStringLiteral("wiszacy.mdb"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("moje dane");
        t.close();
        QVERIFY(QFile::link(file(QStringLiteral("nie-ma")), link));
        for (const QString &name : {target, link}) {
            lumo::PendingFile p;
            QVERIFY(p.create(m_dir.path(), QStringLiteral(".proba-")));
            bool exists = false;
            QVERIFY(!lumo::PublishNewFile(p.path(), name, &exists));
            QVERIFY(exists);
            QVERIFY(QFile::exists(p.path()));
        }
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("moje dane"));
        QVERIFY(!QFile::exists(file(QStringLiteral("nie-ma"))));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".proba-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Leftovers of killed runs go at the next run, however young: a run
    // holds its file from the moment the file bears the prefix. Only a birth
    // name (a run killed between making its file and locking it) waits two
    // minutes, and a file a running copy holds stays.
    void staleFilesAreRemoved()
    {
        const QString folder = file(QStringLiteral("stare"));
        QVERIFY(QDir().mkpath(folder));
        auto touch = [&](const QString &name, bool old) {
            QFile f(folder + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (old) {
                struct utimbuf u = {time(nullptr) - 7200, time(nullptr) - 7200};
                QVERIFY(utime(QFile::encodeName(f.fileName()).constData(), &u) == 0);
            }
        };
        touch(QStringLiteral(".x-stary"), true);
        touch(QStringLiteral(".x-stary-journal"), true);
        touch(QStringLiteral(".x-stary.lock"), true);
        touch(QStringLiteral(".x-sam-journal"), true);
        touch(QStringLiteral(".x-sama.lock"), false);
        touch(QStringLiteral(".x-nowy"), false);
        touch(QStringLiteral(".lumo-nowy-abcdef"), false);
        touch(QStringLiteral(".lumo-nowy-ghijkl"), true);
        touch(QStringLiteral("inny"), true);
        lumo::PendingFile held;
        QVERIFY(held.create(folder, QStringLiteral(".x-")));
        struct utimbuf u = {time(nullptr) - 7200, time(nullptr) - 7200};
        QVERIFY(utime(QFile::encodeName(held.path()).constData(), &u) == 0);
        lumo::RemoveStaleFiles(folder, QStringLiteral(".x-"));
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(left.removeOne(QFileInfo(held.path()).fileName()));
        QCOMPARE(left, (QStringList{QStringLiteral(".lumo-nowy-abcdef"), QStringLiteral("inny")}));
    }

    // A private work folder: 0700, a new name each time, held while it
    // lives; one nobody holds goes at the next cleaning, one that is kept
    // goes only once older than the time given.
    void workFolders()
    {
        const QString parent = file(QStringLiteral("robocze"));
        QVERIFY(QDir().mkpath(parent));
        lumo::WorkFolder a, b;
        QVERIFY(a.create(parent, QStringLiteral(".w-")));
        QVERIFY(b.create(parent, QStringLiteral(".w-")));
        QVERIFY(a.path() != b.path());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(a.path()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QFile f(a.filePath(QStringLiteral("plik")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A killed run's folder: nobody holds it.
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/.w-zabity")));
        QFile k(parent + QStringLiteral("/.w-zabity/.blokada"));
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.close();
        lumo::RemoveStaleFolders(parent, QStringLiteral(".w-"));
        QStringList left = QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 2);
        QVERIFY(QFile::exists(a.filePath(QStringLiteral("plik"))));
        const QString kept = b.path();
        b.keep();
        lumo::RemoveStaleFolders(parent, QStringLiteral(".w-"), 3600);
        QVERIFY(QFileInfo(kept).isDir());
        lumo::RemoveStaleFolders(parent, QStringLiteral(".w-"));
        QVERIFY(!QFileInfo::exists(kept));
        const QString gone = a.path();
        a.remove();
        QVERIFY(!QFileInfo::exists(gone));
    }
};

LUMO_TEST(TstDbCopy)
#include "tst_dbcopy.moc"
