// The database maintenance commands on real files, plain and with a
// password: compaction, backup copy, restore, rename, repair, the schedule,
// and work killed at random moments that must leave the database whole.
#include "common/errorcapture.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "engine/admin/dbfilework.h"
#include "engine/admin/haslobazy.h"
#include "app/mdiMenu.h"
#include "controls/windows.h"
#include "admin/maintenance.h"
#include "core/baselist.h"
#include "core/database.h"
#include "core/dbadmin.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/settingsstore.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <utime.h>
#include <sys/wait.h>
#include <unistd.h>

using lumo::Database;
using lumo::MsgAnswer;
using lumotest::ScriptedDesktop;

namespace {

// Entry name of the database in the settings and the handy list; the database file itself is this
// name plus ".mdb" in the test's temporary folder.
const QString kEntry = QStringLiteral("Kasa");

// The text is padded with 'x' to 300 characters, and leftJustified never cuts it. So the row count
// drives the file size: "wiersz 0 " is 9 characters plus 291 padding, and 3000 rows carry about
// 900 KB of text, with the same text stored again in the proba_tekst index.
QString rowText(int i) { return QStringLiteral("wiersz %1 ").arg(i).leftJustified(300, QLatin1Char('x')); }

lumo::OpenOptions withKey(const QString &password)
{
    // Only the key is set here, and every other field keeps its default. Callers set create or
    // readOnly on the copy they get back.
    lumo::OpenOptions o;
    o.password = password;
    return o;
}

// A file with the program's schema and a table "proba" of rows with an index.
void makeDb(const QString &path, const QString &password, int rows)
{
    lumo::OpenOptions o = withKey(password);
    o.create = true;
    auto db = Database::open(path, o);
    lumo::SchemaCreate(*db);
    // All inserts run inside one transaction, committed once after the loop.
    lumo::Transaction t(*db);
    db->execute(QStringLiteral("CREATE TABLE proba (id INTEGER PRIMARY KEY, tekst TEXT, kwota INTEGER)"));
    db->execute(QStringLiteral("CREATE INDEX proba_tekst ON proba (tekst)"));
    // kwota is 7·i, so n rows sum to 7·n(n−1)/2. For example, 300 rows give 7·44850 = 313950, the
    // figure the last test expects.
    for (int i = 0; i < rows; ++i)
        db->execute(QStringLiteral("INSERT INTO proba (id, tekst, kwota) VALUES (?, ?, ?)"), {i, rowText(i), i * 7});
    t.commit();
}

// "count:sum" of the rows, read with the key; throws when the file does not open.
QString contents(const QString &path, const QString &password)
{
    lumo::OpenOptions o = withKey(password);
    // Read-only, so checking a side copy or a backup never changes it.
    o.readOnly = true;
    auto db = Database::open(path, o);
    // total() yields a floating value even over integers, so the sum carries ".0". Three rows give
    // "3:21.0" (0 + 7 + 14), and an empty table gives "0:0.0".
    return db->scalar(QStringLiteral("SELECT count(*) || ':' || total(kwota) FROM proba")).toString();
}

// True only when the integrity check returns exactly one line, "ok". Any lumo::Error thrown by the
// check counts as not whole, so tests can assert both outcomes without catching.
bool whole(const QString &path, const QString &password)
{
    try {
        return lumo::DatabaseIntegrity(path, password) == QStringList{QStringLiteral("ok")};
    } catch (const lumo::Error &) {
        return false;
    }
}

// Mode bits, group and file of a name (the file a link leads to).
struct FileId {
    // Masked permission bits only (see fileId), compared in octal by the access test.
    mode_t mode = 0;
    gid_t group = 0;
    // Compared between two names to prove they reach the same file.
    ino_t inode = 0;
};
FileId fileId(const QString &path)
{
    // stat follows symbolic links, so through a link this reports the target. Its result is not
    // checked: a missing file leaves st zeroed and yields all zeros.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
    // bits. A regular file made 0664 therefore reads back as 0664 and prints as "664" in base 8.
    return {mode_t(st.st_mode & 07777), st.st_gid, st.st_ino};
}

// The index's description names another column than its entries hold.
void damageIndex(const QString &path, const QString &password)
{
    // writable_schema lets the UPDATE rewrite the stored CREATE statement without rebuilding the
    // index. Its entries still hold tekst values while the definition says kwota, and the
    // integrity check then reports proba_tekst.
    auto db = Database::open(path, withKey(password));
    db->executeScript(
        QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX proba_tekst ON "
                       "proba (kwota)' WHERE name = 'proba_tekst'; PRAGMA writable_schema = OFF;"));
}

// Files of the folder whose names start with prefix.
QStringList filesLike(const QString &folder, const QString &prefix)
{
    // QDir::Hidden is needed because dot-names such as the ".lumo-" work files are hidden on Unix.
    // An empty prefix gives the pattern "*" and so every file of the folder.
    return QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
}

bool privateToUser(const QString &path)
{
    // True when no group or other read/write bit is set. Execute bits and the owner's bits are
    // ignored, so 0600 and 0700 pass while 0640 fails.
    return (QFileInfo(path).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
           == QFileDevice::Permissions();
}

// The settings key of one entry: the bases key and the entry name joined by a backslash.
QString entryKey(const QString &entry) { return lumo::BasesKey() + QLatin1Char('\\') + entry; }

} // namespace

// Each slot runs on a fresh temporary folder made by init and removed by cleanup. A slot ending in
// _data feeds the rows for the slot of the same name without that suffix.
class TstMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Work folder inside the temporary folder. init points the program's work-folder setting at
    // it, so side copies such as "Kasa przed defrag.mdb" land here.
    QString m_work;
    // Path of "Kasa.mdb", the database file most tests work on.
    QString m_path;

    QString file(const QString &name) const { return m_dir->filePath(name); }

    // The database "Kasa" as the current entry of the handy list, open.
    void makeCurrent(const QString &password, int rows = 200)
    {
        makeDb(m_path, password, rows);
        // Saves the entry in the settings so the commands find its key, "Folder" included.
        lumo::RegBaseKeySave(kEntry, m_path);
        // The handy list is replaced by this single entry, so checks such as BazaLista().size() ==
        // 1 start from a known list.
        lumo::BazaLista() = {{kEntry + QStringLiteral(".mdb"), m_path, password, false, QString()}};
        // The session is open when the test starts a command, as the menu commands find it.
        QVERIFY(lumo::BaseConnect(m_path, password, false, false));
    }

private slots:
    void init()
    {
        // A new temporary folder for every test, so no file carries over.
        m_dir = std::make_unique<QTemporaryDir>();
        m_work = file(QStringLiteral("robocze"));
        QDir().mkpath(m_work);
        // The work and archive folders are redirected into the temporary folder, so side copies
        // and restore sources never touch real folders.
        lumo::Program().folderRoboczy = m_work;
        lumo::Program().folderArchiwum = file(QStringLiteral("archiwum"));
        QDir().mkpath(lumo::Program().folderArchiwum);
        m_path = file(kEntry + QStringLiteral(".mdb"));
        // Both entry names are cleared before each test. A rename test moves settings to "Nowa",
        // and schedule values saved under "Kasa" would otherwise reach the next test.
        for (const char *e : {"Kasa", "Nowa"})
            lumo::RegKeyDeleteTree(lumo::BasesKey(), QString::fromLatin1(e));
    }

    void cleanup()
    {
        // Disconnect first, so no session holds a file in the folder the next line deletes.
        lumo::BaseDisconnect();
        lumo::BazaLista().clear();
        m_dir.reset();
    }

    // Every data-driven test here runs once on a plain file and once on one opened with a
    // password.
    void compactionShrinksAndKeepsEveryRow_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("password") << QStringLiteral("tajne9");
    }
    void compactionShrinksAndKeepsEveryRow()
    {
        QFETCH(QString, password);
        // 3000 rows of 300-character text, enough for the freed space to dominate the file after
        // the delete.
        makeCurrent(password, 3000);
        // Removes the ids not divisible by 3, leaving 1000 rows (0, 3, …, 2997) whose kwota sum is
        // 21·499500 = 10489500. rows thus reads "1000:10489500.0", and the freed pages stay in the
        // file until compaction.
        lumo::DaoDatabase()->execute(QStringLiteral("DELETE FROM proba WHERE id % 3 <> 0"));
        const QString rows = contents(m_path, password);
        // Size before compaction, the base of the halving check below.
        const qint64 before = QFileInfo(m_path).size();
        {
            ScriptedDesktop d;
            // No compaction date is stored yet, so the question shows "?" where the last date
            // goes.
            d.expectMessage(QStringLiteral("Wykonana zostanie defragmentacja bazy: Kasa. Ostatni raz defragmentacja "
                                           "została wykonana: ?. Wykonać defragmentację teraz?"),
                            QStringLiteral("Defragmentacja bazy"), MsgAnswer::Yes);
            d.expectMessage(QStringLiteral("Defragmentacja bazy: Kasa została wykonana pomyślnie."),
                            QStringLiteral("Sukces"), MsgAnswer::Ok);
            // Runs the whole menu command: question, compaction, report, and reopening of the
            // session.
            lumo::BaseDefragCommand();
        }
        QVERIFY(lumo::BaseConnected()); // opened again
        lumo::BaseDisconnect();
        // Two thirds of the rows went, so the compacted file must be under half the old size. The
        // message shows the actual size on failure.
        QVERIFY2(QFileInfo(m_path).size() < before / 2, qPrintable(QString::number(QFileInfo(m_path).size())));
        QCOMPARE(contents(m_path, password), rows);
        QVERIFY(whole(m_path, password));
        // Opening with an empty key must fail, which proves the compacted file is still encrypted.
        if (!password.isEmpty())
            QVERIFY_THROWS_EXCEPTION(lumo::Error, contents(m_path, QString()));
        // The work files stay, private to the user; the date is stored as the
        // suite's other programs read it.
        const QString kept = m_work + QStringLiteral("/Kasa przed defrag.mdb");
        // The copy taken before compaction holds the same rows.
        QCOMPARE(contents(kept, password), rows);
        QVERIFY(privateToUser(kept));
        QVERIFY(privateToUser(m_work + QStringLiteral("/Kasa po defrag.mdb")));
        const QString date = lumo::RegValueRead(entryKey(kEntry), QStringLiteral("Defragmentacja data"), QString());
        // The stored date must parse in exactly this format; any other form fails the test.
        QVERIFY2(QDateTime::fromString(date, QStringLiteral("dd.MM.yyyy HH:mm:ss")).isValid(), qPrintable(date));
    }

    void compactionOfADatabaseInUseChangesNothing()
    {
        makeCurrent(QString());
        const QString rows = contents(m_path, QString());
        // Another program holds the file; the session of this one is closed by the command.
        auto other = Database::open(m_path, withKey(QString()));
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Wykonana zostanie defragmentacja bazy: Kasa. Ostatni raz defragmentacja "
                                       "została wykonana: ?. Wykonać defragmentację teraz?"),
                        QStringLiteral("Defragmentacja bazy"), MsgAnswer::Yes);
        // The expected report says the copy failed and the database stayed unchanged.
        d.expectMessage(QStringLiteral("Defragmentacja bazy: Kasa nie powiodła się. Błąd kopiowania pliku. Sprawdź czy "
                                       "baza nie jest otwarta przez innego użytkownika lub program. Sprawdź ilość "
                                       "wolnego miejsca na dysku. Baza danych pozostała bez zmian."),
                        QStringLiteral("Błąd defragmentacji bazy"), MsgAnswer::Ok);
        lumo::BaseDefragCommand();
        // The connection is released before the file is read back.
        other.reset();
        QCOMPARE(contents(m_path, QString()), rows);
        // A failed compaction stores no date, so the schedule still counts it as never run.
        QCOMPARE(lumo::RegValueRead(entryKey(kEntry), QStringLiteral("Defragmentacja data"), QString()), QString());
    }

    void backupOpensWithThePasswordAndTheDailyCopyHasTheDay_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("password") << QStringLiteral("tajne9");
    }
    void backupOpensWithThePasswordAndTheDailyCopyHasTheDay()
    {
        QFETCH(QString, password);
        makeCurrent(password);
        const QString folder = file(QStringLiteral("kopie"));
        QDir().mkpath(folder);
        // Backups go to this folder, and the daily flag asks for an extra copy named with the day.
        lumo::RegValueSave(entryKey(kEntry), QStringLiteral("Kopia folder"), folder);
        lumo::RegValueSave(entryKey(kEntry), QStringLiteral("Kopia dzienna"), QStringLiteral("1"));
        const QString rows = contents(m_path, password);
        for (int run = 0; run < 2; ++run) { // twice on one day: one copy of each
            ScriptedDesktop d;
            // The first run shows "?" as the last date. The second must show exactly the date the
            // first run stored.
            d.expectMessage(QStringLiteral("Wykonana zostanie kopia bazy: Kasa. Ostatni raz kopia została wykonana: ")
                                + (run ? lumo::RegValueRead(entryKey(kEntry), QStringLiteral("Kopia data"), QString())
                                       : QStringLiteral("?"))
                                + QStringLiteral(". Wykonać kopię teraz?"),
                            QStringLiteral("Archiwizacja bazy"), MsgAnswer::Yes);
            d.expectMessage(
                QStringLiteral("Kopia bazy: Kasa została wykonana poprawnie. Kopia znajduje się w katalogu: ") + folder,
                QStringLiteral("Sukces"), MsgAnswer::Ok);
            lumo::BaseToArchiwCommand();
            // The session is reopened after each backup.
            QVERIFY(lumo::BaseConnected());
        }
        // The daily copy's name carries today's date in dd-MM-yyyy form.
        const QString day = QStringLiteral("Kopia Kasa z dnia ")
                            + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".mdb");
        // QDir sorts by name. A space (0x20) sorts before '.' (0x2E), so the daily copy comes
        // first. Exactly two files after two runs means the second run added no new name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{day, QStringLiteral("Kopia Kasa.mdb")}));
        for (const QString &name : {day, QStringLiteral("Kopia Kasa.mdb")}) {
            const QString copy = folder + QLatin1Char('/') + name;
            QCOMPARE(contents(copy, password), rows);
            QVERIFY(privateToUser(copy));
            if (!password.isEmpty())
                QVERIFY_THROWS_EXCEPTION(lumo::Error, contents(copy, QStringLiteral("inne")));
        }
    }

    void restoreFromADamagedCopyIsRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("password") << QStringLiteral("tajne9");
    }
    void restoreFromADamagedCopyIsRefused()
    {
        QFETCH(QString, password);
        makeCurrent(password, 2000);
        const QString rows = contents(m_path, password);
        // The copy the restore's open-file dialog answers with, in the archive folder.
        const QString copy = lumo::Program().folderArchiwum + QStringLiteral("/Kopia Kasa.mdb");
        makeDb(copy, password, 2000);
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // 8192 bytes of one repeated value are written from the middle of the file, corrupting
            // pages that a restore must check before using the copy.
            f.seek(f.size() / 2);
            f.write(QByteArray(8192, '\x5a'));
        }
        // The question names the current file, the copy, and the work folder where the current
        // version goes first.
        const QString question = QStringLiteral("Aktualna wersja bazy: ") + m_path
                                 + QStringLiteral(" zostanie zastąpiona kopią: ") + copy
                                 + QStringLiteral(". Przed zastąpieniem aktualna wersja bazy zostanie skopiowana do "
                                                  "katalogu roboczego: ")
                                 + m_work + QStringLiteral(". Zastąpić aktualną wersję bazy kopią?");
        // Collects the dialogs that do not match the script.
        QStringList odd;
        {
            ScriptedDesktop d;
            d.setFailureSink([&](const QString &m) { odd << m; });
            // The open-file dialog answers with the damaged copy.
            d.expectOpenFile(copy);
            d.expectMessage(question, QStringLiteral("Komunikat"), MsgAnswer::Yes);
            lumo::BaseFromArchiw(m_path);
            // The refusal is titled with the reason, which depends on the damage.
            QCOMPARE(d.messages.size(), 2);
            QCOMPARE(d.messages.at(1).text,
                     QStringLiteral("Błąd kopiowania pliku z archiwum: ") + copy
                         + QStringLiteral(". Kopia jest uszkodzona albo nie otwiera się hasłem bazy. Baza nie została "
                                          "odtworzona. Baza danych pozostała bez zmian."));
            QVERIFY(!d.messages.at(1).title.isEmpty());
        }
        QCOMPARE(odd.size(), 1); // only the box with the variable title was unplanned
        // The refused restore leaves the session open on the old file.
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        QCOMPARE(contents(m_path, password), rows);

        // A sound copy replaces it, and the safety copy goes once it checks out.
        QFile::remove(copy);
        // A sound copy with 50 rows, so a successful restore is told apart from the 2000-row
        // original by its count.
        makeDb(copy, password, 50);
        QVERIFY(lumo::BaseConnect(m_path, password, false, false));
        {
            ScriptedDesktop d;
            d.expectOpenFile(copy);
            d.expectMessage(question, QStringLiteral("Komunikat"), MsgAnswer::Yes);
            lumo::BaseFromArchiw(m_path);
        }
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        // After this restore the file holds exactly the copy's rows.
        QCOMPARE(contents(m_path, password), contents(copy, password));
        // The safety copy the question promised stays in the work folder.
        QCOMPARE(contents(m_work + QStringLiteral("/Kasa.mdb"), password), rows);
    }

    void restoreOrSaveAsOfTheFileItselfIsRefused()
    {
        makeCurrent(QString());
        ScriptedDesktop d;
        // The open-file dialog answers with the database's own path.
        d.expectOpenFile(m_path);
        d.expectMessage(QStringLiteral("Baza archiwalna nie może być aktualną wersją bazy: ") + m_path, QString(),
                        MsgAnswer::Ok);
        lumo::BaseFromArchiw(m_path);
        // Another spelling of the same file, the extension in capitals.
        d.expectSaveFile(m_dir->path() + QStringLiteral("/./Kasa.MDB"));
        d.expectMessage(QStringLiteral("Nie można zapisać bazy w miejsce istniejącej bazy: ") + m_path, QString(),
                        MsgAnswer::Ok);
        lumo::BaseSaveAs(m_path);
        // Neither refusal closes the session.
        QVERIFY(lumo::BaseConnected());
    }

    void saveAsAsksBeforeReplacing()
    {
        makeCurrent(QStringLiteral("p1"));
        const QString target = file(QStringLiteral("Inna.mdb"));
        // A 9-byte plain file ("inny plik") occupies the target name.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("inny plik");
        f.close();
        ScriptedDesktop d;
        // The dialog returns a name without an extension. The question names Inna.mdb, so ".mdb"
        // is added before the existence check.
        d.expectSaveFile(file(QStringLiteral("Inna")));
        d.expectMessage(QStringLiteral("Plik o nazwie ") + target
                            + QStringLiteral(" istnieje na dysku. Zastapić istniejący plik?"),
                        QString(), MsgAnswer::No);
        lumo::BaseSaveAs(m_path);
        // Answering No leaves the existing file untouched at its 9 bytes.
        QCOMPARE(QFileInfo(target).size(), qint64(9));
        // "Inna.mdb.MDB" resolves to the same Inna.mdb, as the question shows.
        d.expectSaveFile(file(QStringLiteral("Inna.mdb.MDB")));
        d.expectMessage(QStringLiteral("Plik o nazwie ") + target
                            + QStringLiteral(" istnieje na dysku. Zastapić istniejący plik?"),
                        QString(), MsgAnswer::Yes);
        lumo::BaseSaveAs(m_path);
        QVERIFY(lumo::BaseConnected());
        // The saved copy opens with the source's password and holds the same rows.
        QCOMPARE(contents(target, QStringLiteral("p1")), contents(m_path, QStringLiteral("p1")));
        // Save-as adds no entry to the handy list.
        QCOMPARE(lumo::BazaLista().size(), 1);
    }

    void renameMovesTheFileItsEntryAndItsSettings_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("password") << QStringLiteral("tajne9");
    }
    void renameMovesTheFileItsEntryAndItsSettings()
    {
        QFETCH(QString, password);
        makeCurrent(password);
        const QString k = entryKey(kEntry);
        // Schedule and folder values on the old key that the rename must carry over unchanged.
        lumo::RegValueSave(k, QStringLiteral("Kopia"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia co dni"), QStringLiteral("5"));
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia folder"), QStringLiteral("/kopie/kasy"));
        const QString rows = contents(m_path, password);
        const QString newPath = file(QStringLiteral("Nowa.mdb"));
        {
            ScriptedDesktop d;
            // No dialog is scripted for this call.
            QVERIFY(lumo::BaseRename(m_path, kEntry, QStringLiteral("Nowa")));
        }
        QVERIFY(lumo::BaseConnected());
        // The session is reopened on the renamed file.
        QCOMPARE(lumo::DaoDatabase()->path(), newPath);
        lumo::BaseDisconnect();
        QVERIFY(!QFileInfo::exists(m_path));
        QCOMPARE(contents(newPath, password), rows);
        QCOMPARE(lumo::BazaLista().at(0).path, newPath);
        QCOMPARE(lumo::BazaLista().at(0).name, QStringLiteral("Nowa.mdb"));
        // The old settings key is removed, not left beside the new one.
        QVERIFY(!lumo::RegKeyExists(k));
        const QString nk = entryKey(QStringLiteral("Nowa"));
        // The new key's "Folder" holds the new path, and the other values are copied.
        QCOMPARE(lumo::RegKeyValueGet(nk, QStringLiteral("Folder")).value_or(QString()), newPath);
        QCOMPARE(lumo::RegKeyValueGet(nk, QStringLiteral("Kopia")).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(lumo::RegKeyValueGet(nk, QStringLiteral("Kopia co dni")).value_or(QString()), QStringLiteral("5"));
        QCOMPARE(lumo::RegKeyValueGet(nk, QStringLiteral("Defragmentacja")).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(lumo::RegKeyValueGet(nk, QStringLiteral("Kopia folder")).value_or(QString()),
                 QStringLiteral("/kopie/kasy"));
        // A copy taken before the rename stays in the work folder, readable with the key and
        // private.
        const QString side = m_work + QStringLiteral("/Kasa przed zmianą nazwy.mdb");
        QCOMPARE(contents(side, password), rows);
        QVERIFY(privateToUser(side));
    }

    void renameRefusesANameOutsideTheFolderAndAsksBeforeReplacing()
    {
        makeCurrent(QString());
        {
            ScriptedDesktop d;
            d.expectMessage(
                QStringLiteral("Nazwa bazy: ../Obca jest nieprawidłowa. Nazwa nie może zawierać znaków / \\ "
                               ": * ? \" < > | ani zaczynać się lub kończyć spacją."),
                QStringLiteral("Błąd zmiany nazwy bazy danych"), MsgAnswer::Ok);
            // A name reaching outside the database's folder is refused, and the message quotes it.
            QVERIFY(!lumo::BaseRename(m_path, kEntry, QStringLiteral("../Obca")));
            // Renaming to the current name returns true and shows no dialog.
            QVERIFY(lumo::BaseRename(m_path, kEntry, kEntry)); // the same name: nothing to do
        }
        const QString other = file(QStringLiteral("Nowa.mdb"));
        // A 3-row database already sits under the target name.
        makeDb(other, QString(), 3);
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Baza danych o nazwie: Nowa istnieje na dysku. Baza może zawierać dane. Zamiana "
                                       "nazwy bazy spowoduje usunięcie istniejącego pliku bazy. Operacja jest "
                                       "nieodwracalna. Kontynuować?"),
                        QString(), MsgAnswer::No);
        // Declining the replacement returns false and changes nothing.
        QVERIFY(!lumo::BaseRename(m_path, kEntry, QStringLiteral("Nowa")));
        QVERIFY(lumo::BaseConnected());
        // The existing file still has its 3 rows, and the original name is still on disk.
        QCOMPARE(contents(other, QString()).section(QLatin1Char(':'), 0, 0), QStringLiteral("3"));
        QVERIFY(QFileInfo::exists(m_path));
    }

    void repairRebuildsADamagedIndexAndSaysSo_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("password") << QStringLiteral("tajne9");
    }
    void repairRebuildsADamagedIndexAndSaysSo()
    {
        QFETCH(QString, password);
        makeCurrent(password, 500);
        const QString rows = contents(m_path, password);
        // The index's description now names another column than its entries hold.
        lumo::DaoDatabase()->executeScript(
            QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX proba_tekst ON "
                           "proba (kwota)' WHERE name = 'proba_tekst'; PRAGMA writable_schema = OFF;"));
        lumo::BaseDisconnect();
        // The file must fail the integrity check before the repair.
        QVERIFY(!whole(m_path, password));
        QVERIFY(lumo::BaseConnect(m_path, password, false, false));
        {
            ScriptedDesktop d;
            // Swallows the unplanned report, whose text depends on what the check found.
            d.setFailureSink([](const QString &) {});
            d.expectMessage(
                QStringLiteral("Wykonana zostanie próba naprawy bazy danych Kasa.mdb. Naprawić bazę danych?"),
                QString(), MsgAnswer::Yes);
            // Runs the repair on the connected database after the question.
            lumo::BaseReapir(m_path);
            // Only the question and one report are shown.
            QCOMPARE(d.messages.size(), 2);
            const QString said = d.messages.at(1).text;
            QVERIFY2(
                said.startsWith(QStringLiteral("Operacja naprawy bazy: Kasa.mdb zakończyła się sukcesem. Sprawdzenie "
                                               "bazy wykazało błędy: ")),
                qPrintable(said));
            // The report names the damaged index and states the recheck found no errors.
            QVERIFY2(said.contains(QStringLiteral("proba_tekst")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("i ponownie sprawdzona: bez błędów.")), qPrintable(said));
            // The report ends with the path of the copy taken before the repair.
            QVERIFY(said.endsWith(m_work + QStringLiteral("/Kasa przed naprawą.mdb")));
            QCOMPARE(d.messages.at(1).title, QStringLiteral("Komunikat"));
        }
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        QVERIFY(whole(m_path, password));
        // The repair keeps every row, and the file stays encrypted when it had a password.
        QCOMPARE(contents(m_path, password), rows);
        QVERIFY(privateToUser(m_work + QStringLiteral("/Kasa przed naprawą.mdb")));
        if (!password.isEmpty())
            QVERIFY_THROWS_EXCEPTION(lumo::Error, contents(m_path, QString()));

        // A sound file: nothing to repair, and it says so.
        QVERIFY(lumo::BaseConnect(m_path, password, false, false));
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Wykonana zostanie próba naprawy bazy danych Kasa.mdb. Naprawić bazę danych?"),
                        QString(), MsgAnswer::Yes);
        d.expectMessage(QStringLiteral("Operacja naprawy bazy: Kasa.mdb zakończyła się sukcesem. Sprawdzenie bazy nie "
                                       "wykazało błędów; baza nie wymagała naprawy."),
                        QStringLiteral("Komunikat"), MsgAnswer::Ok);
        // A sound file: the report says nothing needed repair.
        lumo::BaseReapir(m_path);
        // Another letter case of the file name: nothing at all.
        lumo::BaseReapir(file(QStringLiteral("kasa.mdb")));
    }

    void menuCommandsAreWiredAndAskBeforeClosingWindows()
    {
        {
            // Without a database the commands do nothing (no "not available" box).
            ScriptedDesktop d;
            lumo::mdiMenu w;
            // With no database connected, each of the five menu commands must run without showing
            // any dialog.
            for (const char *c : {"mnuNarzDefrag", "mnuNarzArchiw", "mnuNarzZapisz", "mnuNarzNapraw", "mnuNarzOdtworz"})
                w.runCommand(QString::fromLatin1(c));
        }
        makeCurrent(QString());
        auto *list = new QWidget;
        // A bare widget registered under this object name counts as an open program window, which
        // the commands ask to close.
        list->setObjectName(QStringLiteral("karKADOK"));
        lumo::RegisterWindow(list);
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Przed wykonaniem defragmentacji bazy wymagane jest zamknięcie wszystkich okien "
                                       "programu. Zamknąć okna i kontynuować?"),
                        QStringLiteral("Komunikat"), MsgAnswer::No);
        // Answering No to closing the windows stops the compaction.
        lumo::BaseDefragCommand();
        // The question's default button must be index 2.
        QCOMPARE(d.messages.value(0).defaultButton, 2);
        // Declining leaves the window open and the session connected.
        QVERIFY(lumo::FindWindow(QStringLiteral("karKADOK")));
        QVERIFY(lumo::BaseConnected());
        d.expectMessage(QStringLiteral("Przed wykonaniem naprawy bazy wymagane jest zamknięcie wszystkich okien "
                                       "programu. Zamknąć okna i kontynuować?"),
                        QStringLiteral("Komunikat"), MsgAnswer::Yes);
        // Answering Yes closes every registered window before the repair.
        QVERIFY(lumo::AdminCloseWindows(lumo::AdminCommand::Repair));
        QVERIFY(!lumo::FindWindow(QStringLiteral("karKADOK")));
        // A failed reopening tells the user to restart.
        lumo::BaseDisconnect();
        // The file is removed, so reopening after the repair cannot succeed.
        QFile::remove(m_path);
        // Held for the rest of the test around the failing reopen.
        lumotest::ErrorCapture errors;
        d.expectMessage(QStringLiteral("Ponowne otwarcie bazy po naprawie nie powiodło się. Zamknij i uruchom program "
                                       "ponownie."),
                        QStringLiteral("Błąd otwarcia bazy"), MsgAnswer::Ok);
        // The failed reopen returns false and shows the restart message with a critical icon.
        QVERIFY(!lumo::AdminReopen(lumo::AdminCommand::Repair));
        QCOMPARE(d.messages.last().icon, lumo::MsgIcon::Critical);
    }

    void scheduleDecides_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("due");
        const QDateTime now(QDate(2024, 3, 20), QTime(9, 0));
        // Without a last date, the work is due.
        QTest::newRow("never run") << "3"
                                   << "" << true;
        // Three days and ten hours since the last run with an interval of 3: due.
        QTest::newRow("due") << "3"
                             << "2024-03-16 23:00:00" << true;
        // Two days and one hour with an interval of 3: not due.
        QTest::newRow("not due") << "3"
                                 << "2024-03-18 08:00:00" << false;
        // Only ten and a half hours ago, but on the previous calendar day: due. The rule therefore
        // counts calendar days, not 24-hour spans.
        QTest::newRow("last evening, interval 1") << "1"
                                                  << "2024-03-19 22:30:00" << true;
        // Half an hour ago on the same day with an interval of 1: not due.
        QTest::newRow("today, interval 1") << "1"
                                           << "2024-03-20 08:30:00" << false;
        // A date not in "yyyy-MM-dd HH:mm:ss" form counts as never run, so the work is due.
        QTest::newRow("unreadable date") << "30"
                                         << "20/03/2024 8:00 AM" << true;
        // A non-numeric interval makes the work due even one minute after the last run.
        QTest::newRow("interval abc") << "abc"
                                      << "2024-03-20 08:59:00" << true;
        // An interval of 0 behaves the same: due a minute after the last run.
        QTest::newRow("interval 0") << "0"
                                    << "2024-03-20 08:59:00" << true;
    }
    void scheduleDecides()
    {
        QFETCH(QString, interval);
        QFETCH(QString, last);
        QFETCH(bool, due);
        // A fixed moment, so the outcome never depends on the clock.
        const QDateTime now(QDate(2024, 3, 20), QTime(9, 0));
        // Only the settings entry is made; no file is created for this test.
        lumo::RegBaseKeySave(kEntry, m_path);
        const QString k = entryKey(kEntry);
        // Compaction and backup get identical values, so both kinds must reach the same decision.
        for (const QString &p : {QStringLiteral("Defragmentacja"), QStringLiteral("Kopia")}) {
            lumo::RegValueSave(k, p, QStringLiteral("1"));
            lumo::RegValueSave(k, p + QStringLiteral(" co dni"), interval);
            lumo::RegValueSave(k, p + QStringLiteral(" data"), last);
        }
        for (auto kind : {lumo::MaintenanceKind::Defrag, lumo::MaintenanceKind::Backup})
            QCOMPARE(lumo::ReadMaintenanceSchedule(kind, m_path, false, now).due, due);
    }

    void scheduledRunWithAnEmptyConfirmationAsksNothing()
    {
        makeCurrent(QString());
        // The commands below run with no session open.
        lumo::BaseDisconnect();
        const QString k = entryKey(kEntry);
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja"), QStringLiteral("1"));
        // An empty confirmation value: the scheduled run asks no question.
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja potwierdz"), QString());
        lumo::RegValueSave(k, QStringLiteral("Kopia"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia potwierdz"), QString());
        ScriptedDesktop d;
        // The compaction still reports its success; the backup copy does not.
        d.expectMessage(QStringLiteral("Defragmentacja bazy: Kasa została wykonana pomyślnie."),
                        QStringLiteral("Sukces"), MsgAnswer::Ok);
        bool force = false;
        // The only scripted dialog is the compaction's success report; the backup that follows
        // shows none.
        lumo::BaseDefrag(m_path, QString(), force);
        lumo::BaseToArchiw(m_path, QString(), force);
        // The backup still happened: its copy is in the archive folder.
        QVERIFY(QFileInfo::exists(lumo::Program().folderArchiwum + QStringLiteral("/Kopia Kasa.mdb")));
    }

    // A child process does the work and is killed after a random delay;
    // afterwards the database under its name opens and holds every row.
    void killedWorkLeavesOneWholeDatabase_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("password");
        for (const char *w : {"compaction", "rename", "restore"}) {
            QTest::newRow((QByteArray(w) + " plain").constData()) << QString::fromLatin1(w) << QString();
            QTest::newRow((QByteArray(w) + " password").constData()) << QString::fromLatin1(w) << QStringLiteral("k1");
        }
    }
    void killedWorkLeavesOneWholeDatabase()
    {
        QFETCH(QString, work);
        QFETCH(QString, password);
        const QString tmpl = file(QStringLiteral("wzor.mdb"));
        // 6000 rows, then the even ids are deleted, leaving 3000. The freed pages give compaction
        // real work to be killed in.
        makeDb(tmpl, password, 6000);
        {
            auto db = Database::open(tmpl, withKey(password));
            db->execute(QStringLiteral("DELETE FROM proba WHERE id % 2 = 0"));
        }
        const QString copy = file(QStringLiteral("kopia.mdb"));
        // 1000 rows against the template's 3000, so after a killed restore the count tells which
        // database is in place.
        makeDb(copy, password, 1000);
        const QString rows = contents(tmpl, password);
        const QString copyRows = contents(copy, password);
        const QString newPath = file(QStringLiteral("Nowa.mdb"));

        // Every round starts from the template under m_path with only the "Kasa" entry. The copy
        // is never touched, so it stays a valid restore source.
        auto reset = [&] {
            for (const QString &p : {m_path, newPath})
                QFile::remove(p);
            QVERIFY(QFile::copy(tmpl, m_path));
            lumo::RegKeyDeleteTree(lumo::BasesKey(), QStringLiteral("Nowa"));
            lumo::RegKeyDeleteTree(lumo::BasesKey(), kEntry);
            lumo::RegBaseKeySave(kEntry, m_path);
        };
        auto runChild = [&](int delayUs) -> int {
            // The child does the file work while the parent measures, kills and then checks what
            // is left on disk.
            const pid_t pid = fork();
            if (pid == 0) {
                // The child's own connection to the settings, not the parent's.
                const QString settings = lumo::Settings().fileName();
                lumo::Settings().open(settings);
                lumo::FileWorkResult r;
                // The same file work as the menu commands, called directly.
                if (work == QLatin1String("compaction"))
                    r = lumo::CompactDatabaseFile(m_path, password, m_work + QStringLiteral("/Kasa przed defrag.mdb"),
                                                  m_work + QStringLiteral("/Kasa po defrag.mdb"));
                else if (work == QLatin1String("rename"))
                    r = lumo::RenameDatabaseFile(
                        m_path, password, newPath, m_work + QStringLiteral("/Kasa przed zmianą nazwy.mdb"),
                        [&] { lumo::RegBaseKeyRename(kEntry, QStringLiteral("Nowa"), newPath); });
                else
                    r = lumo::RestoreDatabaseFile(m_path, password, copy, m_work + QStringLiteral("/Kasa.mdb"));
                // _exit skips destructors and Qt's shutdown in the child, and reports success as
                // 0.
                _exit(r.ok() ? 0 : 1);
            }
            // A negative delay means no kill: the parent just waits for the end.
            if (delayUs >= 0) {
                usleep(useconds_t(delayUs));
                kill(pid, SIGKILL);
            }
            int status = 0;
            // Reaps the child, so no zombie is left between rounds.
            waitpid(pid, &status, 0);
            return status;
        };

        // One whole run first: it succeeds, and its length sets the delays.
        reset();
        QElapsedTimer t;
        t.start();
        const int status = runChild(-1);
        // Length of the whole work in microseconds, at least 2000 so the random delays always have
        // a range.
        const qint64 lengthUs = std::max<qint64>(2000, t.nsecsElapsed() / 1000);
        // The unkilled run must end normally with success, or the killed rounds prove nothing.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        int finished = 0;
        for (int round = 0; round < 8; ++round) {
            reset();
            // bounded(n) returns 0 to n−1, and n is 110% of the length. A length of 40000 µs gives
            // delays up to 43999, so about one round in eleven lets the work end before the kill.
            const int delay = int(QRandomGenerator::global()->bounded(lengthUs * 11 / 10));
            const int st = runChild(delay);
            // WIFEXITED is true only for runs that ended before the kill arrived.
            finished += WIFEXITED(st) ? 1 : 0;
            const QString where = QStringLiteral("%1 after %2 of %3 us").arg(work).arg(delay).arg(lengthUs);
            if (work == QLatin1String("rename")) {
                // The database is whole under the name its settings give.
                QString named = lumo::RegKeyValueGet(entryKey(QStringLiteral("Nowa")), QStringLiteral("Folder"))
                                    .value_or(QString());
                // If the new entry has no path, or its file is missing, the rename had not reached
                // the settings, and the old entry must still lead to a whole file.
                if (named.isEmpty() || !QFileInfo::exists(named))
                    named = lumo::RegKeyValueGet(entryKey(kEntry), QStringLiteral("Folder")).value_or(QString());
                QVERIFY2(whole(named, password), qPrintable(where));
                QCOMPARE(contents(named, password), rows);
            } else {
                QVERIFY2(whole(m_path, password), qPrintable(where));
                const QString now = contents(m_path, password);
                if (work == QLatin1String("restore"))
                    QVERIFY2(now == rows || now == copyRows, qPrintable(where));
                else
                    QCOMPARE(now, rows);
            }
        }
        qInfo("%s: %d of 8 runs finished before the kill", qPrintable(work), finished);
    }

    // Work killed part-way leaves its work files (partial copies, new
    // files, the old name's side lock) only until the next run of the same
    // work: then none is left, in the database's folder nor the work folder.
    // Half of the runs are killed as soon as the first work file shows, the
    // others after a random delay.
    void killedWorkLeavesNoWorkFilesAfterTheNextRun_data()
    {
        QTest::addColumn<QString>("work");
        for (const char *w : {"repair", "restore", "rename"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void killedWorkLeavesNoWorkFilesAfterTheNextRun()
    {
        QFETCH(QString, work);
        // Every run here uses an encrypted file.
        const QString password = QStringLiteral("k1");
        const QString folder = QFileInfo(m_path).absolutePath();
        const QString tmpl = file(QStringLiteral("wzor.mdb"));
        makeDb(tmpl, password, 3000);
        if (work == QLatin1String("repair"))
            damageIndex(tmpl, password);
        const QString copy = file(QStringLiteral("kopia.mdb"));
        makeDb(copy, password, 500);
        const QString newPath = file(QStringLiteral("Nowa.mdb"));
        // The same side-copy name for every kind of work, in the work folder.
        const QString side = m_work + QStringLiteral("/Kasa przed.mdb");
        auto reset = [&] {
            for (const QString &p : {m_path, newPath})
                QFile::remove(p);
            QVERIFY(QFile::copy(tmpl, m_path));
        };
        // The database's name now (a killed rename may have given it the new one).
        auto current = [&] { return QFileInfo::exists(m_path) ? m_path : newPath; };
        auto runWork = [&] {
            const QString from = current();
            if (work == QLatin1String("repair"))
                return lumo::RepairDatabaseFile(from, password, side);
            if (work == QLatin1String("restore"))
                return lumo::RestoreDatabaseFile(from, password, copy, m_work + QStringLiteral("/Kasa.mdb"));
            // A rename goes from whichever name the file has now to the other, so after a killed
            // rename the next run renames back.
            return lumo::RenameDatabaseFile(from, password, from == m_path ? newPath : m_path, side, {});
        };
        auto workFiles = [&] {
            // Work files are dot-names starting ".lumo-", in the database's folder or the work
            // folder.
            QStringList found =
                filesLike(folder, QStringLiteral(".lumo-")) + filesLike(m_work, QStringLiteral(".lumo-"));
            // Side locks whose database is gone.
            for (const QString &lock :
                 filesLike(folder, QString()).filter(QRegularExpression(QStringLiteral("\\.lock$"))))
                if (!QFileInfo::exists(folder + QLatin1Char('/') + lock.chopped(5)))
                    found << lock;
            return found;
        };
        auto runChild = [&](int delayUs) {
            const pid_t pid = fork();
            if (pid == 0) {
                _exit(runWork().ok() ? 0 : 1);
            }
            if (delayUs < 0) {
                // Killed as soon as a work file shows (or the run ended first).
                while (workFiles().isEmpty() && waitpid(pid, nullptr, WNOHANG) == 0) {
                }
            } else {
                usleep(useconds_t(delayUs));
            }
            // Sent whether or not the work has ended, then the child is reaped.
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        };

        reset();
        QElapsedTimer t;
        t.start();
        // One unkilled run in the parent gives the work's length for the random delays.
        QVERIFY(runWork().ok());
        const qint64 lengthUs = std::max<qint64>(2000, t.nsecsElapsed() / 1000);
        for (int round = 0; round < 8; ++round) {
            reset();
            // Clears anything left from the measured run or an earlier round, looking first in the
            // database's folder, otherwise in the work folder.
            for (const QString &name : workFiles())
                QFile::remove((QFileInfo::exists(folder + QLatin1Char('/') + name) ? folder : m_work) + QLatin1Char('/')
                              + name);
            // Even rounds kill at the first work file, odd rounds after a random delay within the
            // measured length.
            const int delay = round % 2 ? int(QRandomGenerator::global()->bounded(lengthUs)) : -1;
            runChild(delay);
            const QString where = QStringLiteral("%1, round %2 (%3 us)").arg(work).arg(round).arg(delay);
            const lumo::FileWorkResult next = runWork();
            // The next run may fail at a later stage, but it must still open the file the killed
            // run left.
            QVERIFY2(next.ok() || next.stage != lumo::FileWorkResult::Stage::Open, qPrintable(where + next.error));
            // After the next run, no work file or orphaned side lock remains.
            QVERIFY2(workFiles().isEmpty(),
                     qPrintable(where + QStringLiteral(": ") + workFiles().join(QLatin1Char(','))));
            // Whatever the name, the database is whole with its key.
            QVERIFY2(whole(current(), password), qPrintable(where));
        }
    }

    // The file work that replaces the database file: compaction, repair,
    // restore, a first password and its removal. Through a symbolic link it
    // replaces the real file (the link stays and leads to the new one); the
    // new file keeps the old one's mode and group.
    void fileWorkReplacesTheRealFileAndKeepsItsAccess_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("link");
        // Five kinds of work, each on the file directly and through a symbolic link.
        for (const char *w : {"compaction", "repair", "restore", "password", "no password"})
            for (bool link : {false, true})
                QTest::newRow((QByteArray(w) + (link ? " through a link" : "")).constData())
                    << QString::fromLatin1(w) << link;
    }
    void fileWorkReplacesTheRealFileAndKeepsItsAccess()
    {
        QFETCH(QString, work);
        QFETCH(bool, link);
        // Only the password removal starts from an encrypted file; the other works start plain.
        const QString password = work == QLatin1String("no password") ? QStringLiteral("tajne9") : QString();
        // With a link, the real file lives in a subfolder and m_path becomes a symbolic link to
        // it.
        const QString real = link ? file(QStringLiteral("dane/prawdziwa.mdb")) : m_path;
        QDir().mkpath(QFileInfo(real).absolutePath());
        makeDb(real, password, 300);
        if (link)
            QVERIFY(QFile::link(real, m_path));
        if (work == QLatin1String("repair"))
            damageIndex(real, password);
        const QString copy = file(QStringLiteral("kopia.mdb"));
        makeDb(copy, password, 40);
        // Group-writable mode that the replacement must carry to the new file.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0664) == 0);
        // As root, the test moves the file to a fixed group id. Otherwise it keeps the file's
        // current group, which needs no privilege.
        const gid_t group = ::getuid() == 0 ? gid_t(100) : fileId(real).group;
        // An owner of uid_t(-1) leaves the owner unchanged.
        QVERIFY(::chown(QFile::encodeName(real).constData(), uid_t(-1), group) == 0);

        lumo::FileWorkResult r;
        // key follows the password the file should have afterwards. The two password works assign
        // it inside the call's argument.
        QString key = password;
        if (work == QLatin1String("compaction"))
            r = lumo::CompactDatabaseFile(m_path, password, m_work + QStringLiteral("/a.mdb"),
                                          m_work + QStringLiteral("/b.mdb"));
        else if (work == QLatin1String("repair"))
            r = lumo::RepairDatabaseFile(m_path, password, m_work + QStringLiteral("/przed naprawą.mdb"));
        else if (work == QLatin1String("restore"))
            r = lumo::RestoreDatabaseFile(m_path, password, copy, m_work + QStringLiteral("/Kasa.mdb"));
        else if (work == QLatin1String("password"))
            r = lumo::DatabasePasswordChange(m_path, password, key = QStringLiteral("nowe7"));
        else
            r = lumo::DatabasePasswordChange(m_path, password, key = QString());
        QVERIFY2(r.ok(), qPrintable(r.error));

        // The link is still a link, or a plain file is still a plain file.
        QCOMPARE(QFileInfo(m_path).isSymLink(), link);
        // stat follows the link, so equal inodes prove the link leads to the new real file.
        QCOMPARE(fileId(m_path).inode, fileId(real).inode);
        QVERIFY(whole(real, key));
        // The file is unencrypted exactly when the expected key is empty.
        QCOMPARE(lumo::DatabaseFileIsPlain(real), key.isEmpty());
        if (work == QLatin1String("restore"))
            QCOMPARE(contents(real, key), contents(copy, password));
        // The mode and group set before the work survive the replacement.
        QCOMPARE(QString::number(fileId(real).mode, 8), QStringLiteral("664"));
        QCOMPARE(fileId(real).group, group);
    }

    // A database file with a second hard link cannot be replaced as one
    // file: the work is refused and both names keep the one database.
    void fileWorkOnAHardLinkedFileIsRefused_data()
    {
        QTest::addColumn<QString>("work");
        for (const char *w : {"compaction", "repair", "restore", "password"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void fileWorkOnAHardLinkedFileIsRefused()
    {
        QFETCH(QString, work);
        makeDb(m_path, QString(), 100);
        if (work == QLatin1String("repair"))
            damageIndex(m_path, QString());
        const QString second = file(QStringLiteral("druga.mdb"));
        // A second hard link, so both names are one file.
        QVERIFY(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(second).constData()) == 0);
        const QString copy = file(QStringLiteral("kopia.mdb"));
        makeDb(copy, QString(), 40);
        const QString rows = contents(second, QString());
        lumo::FileWorkResult r;
        if (work == QLatin1String("compaction"))
            r = lumo::CompactDatabaseFile(m_path, QString(), m_work + QStringLiteral("/a.mdb"),
                                          m_work + QStringLiteral("/b.mdb"));
        else if (work == QLatin1String("repair"))
            r = lumo::RepairDatabaseFile(m_path, QString(), m_work + QStringLiteral("/przed naprawą.mdb"));
        else if (work == QLatin1String("restore"))
            r = lumo::RestoreDatabaseFile(m_path, QString(), copy, m_work + QStringLiteral("/Kasa.mdb"));
        else
            r = lumo::DatabasePasswordChange(m_path, QString(), QStringLiteral("nowe7"));
        // Every work refuses, with the message about the file having more than one name.
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(QStringLiteral("więcej niż jedną nazwę")), qPrintable(r.error));
        // Both names still reach one file, still plain, with the rows read before the attempt.
        QCOMPARE(fileId(m_path).inode, fileId(second).inode);
        QVERIFY(lumo::DatabaseFileIsPlain(m_path));
        QCOMPARE(contents(second, QString()), rows);
    }

    // A restore keeps the database's password: a plain copy goes in under
    // it, a copy with another password is refused. The safety copy the
    // question promises stays in the work folder, private, and a second
    // restore keeps the first one's.
    void restoreKeepsThePasswordAndTheSafetyCopies()
    {
        const QString password = QStringLiteral("tajne9");
        makeDb(m_path, password, 300);
        const QString first = contents(m_path, password);
        const QString plain = file(QStringLiteral("jawna.mdb"));
        makeDb(plain, QString(), 40);
        const QString safety = m_work + QStringLiteral("/Kasa.mdb");

        // A plain copy restored into an encrypted database.
        lumo::FileWorkResult r = lumo::RestoreDatabaseFile(m_path, password, plain, safety);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The result keeps the database's password, not the copy's lack of one.
        QVERIFY(!lumo::DatabaseFileIsPlain(m_path));
        QCOMPARE(contents(m_path, password), contents(plain, QString()));
        QVERIFY_THROWS_EXCEPTION(lumo::Error, contents(m_path, QString()));
        // The side copy goes to the name the caller asked for, holding the pre-restore rows.
        QCOMPARE(r.sideCopy, safety);
        QCOMPARE(contents(safety, password), first);
        QVERIFY(privateToUser(safety));

        const QString other = file(QStringLiteral("inna.mdb"));
        // A copy with a different password, which the restore must refuse.
        makeDb(other, QStringLiteral("inne1"), 20);
        const QString second = contents(m_path, password);
        r = lumo::RestoreDatabaseFile(m_path, password, other, safety);
        QVERIFY(!r.ok());
        // The refusal comes at the Work stage: the database opened, but the copy did not fit.
        QCOMPARE(r.stage, lumo::FileWorkResult::Stage::Work);
        QCOMPARE(contents(m_path, password), second);

        const QString third = file(QStringLiteral("trzecia.mdb"));
        makeDb(third, password, 10);
        // A third restore, while the first side copy still occupies its name.
        r = lumo::RestoreDatabaseFile(m_path, password, third, safety);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(contents(m_path, password), contents(third, password));
        // The first restore's copy is still there, beside the later one (the
        // refused restore kept none: the database stayed as it was).
        QCOMPARE(contents(safety, password), first);
        // With "Kasa.mdb" taken, the new side copy becomes "Kasa (2).mdb" and holds the rows from
        // before this restore.
        QCOMPARE(r.sideCopy, m_work + QStringLiteral("/Kasa (2).mdb"));
        QCOMPARE(contents(r.sideCopy, password), second);
        QVERIFY(privateToUser(r.sideCopy));
        // No work file is left in the work folder.
        QVERIFY(filesLike(m_work, QStringLiteral(".lumo-")).isEmpty());
    }

    // A password removal killed just before its new file went in place
    // leaves a whole unencrypted copy of the database beside it; work files
    // of every kind that killed runs left are gone at the next opening.
    void workFilesOfKilledRunsAreRemoved()
    {
        const QString password = QStringLiteral("tajne9");
        makeDb(m_path, password, 300);
        const QString marker = file(QStringLiteral("gotowe"));
        // The child starts a password removal and halts inside it. The parent then kills it and
        // inspects the files it left.
        const pid_t pid = fork();
        if (pid == 0) {
            // Ends itself only should this test die first (the test kills it).
            alarm(3600);
            // Called at each step of the work. At Replace it writes the marker and pauses forever,
            // so the child stops with the new file made but not yet in place. Returning true lets
            // every other step go on.
            lumo::setPropertiesFault([&](lumo::PropertiesStep step) {
                if (step == lumo::PropertiesStep::Replace) {
                    QFile(marker).open(QIODevice::WriteOnly);
                    for (;;)
                        ::pause();
                }
                return true;
            });
            lumo::DatabasePasswordChange(m_path, password, QString());
            // Reached only if the work returns without hitting the Replace step.
            _exit(1);
        }
        // No clock: the child stops for good at the marker, or ends first.
        while (!QFileInfo::exists(marker) && waitpid(pid, nullptr, WNOHANG) == 0)
            QThread::msleep(20);
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // The marker proves the kill came at the Replace step.
        QVERIFY(QFileInfo::exists(marker));
        const QString folder = QFileInfo(m_path).absolutePath();
        QStringList left = filesLike(folder, QStringLiteral(".lumo-haslo-"));
        // Exactly one leftover from the password work, and it opens as a plain database.
        QCOMPARE(left.size(), 1);
        QVERIFY(lumo::DatabaseFileIsPlain(folder + QLatin1Char('/') + left.first()));
        // Other kinds, as killed runs leave them.
        for (const char *kind : {".lumo-naprawa-abc123", ".lumo-nazwa-def456", ".lumo-kopia-ghi789"}) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(kind));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file starts with the text that opens SQLite's file header.
            f.write("SQLite format 3");
        }
        // A while later (the age keeps a file that was just made).
        const time_t past = time(nullptr) - 600;
        // Both access and modification times are set to ten minutes ago.
        const utimbuf times{past, past};
        for (const QString &name : filesLike(folder, QStringLiteral(".lumo-")))
            QVERIFY(::utime(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &times) == 0);

        // Opening the database is what clears the aged work files; closing follows at once.
        QVERIFY(lumo::BaseConnect(m_path, password, false, false));
        lumo::BaseDisconnect();
        QCOMPARE(filesLike(folder, QStringLiteral(".lumo-")), QStringList());
        // The database itself is untouched: 300 rows summing to 313950, still under the old
        // password.
        QCOMPARE(contents(m_path, password), QStringLiteral("300:313950.0"));
    }
};

LUMO_TEST(TstMaintenance)
#include "tst_maintenance.moc"
