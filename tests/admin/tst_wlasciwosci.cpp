// The database properties: the password set, changed and removed on real
// files (and a failure on the way that must leave the old password in
// force), the read-only mode, and the figures the dialog shows.
#include "common/errorcapture.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "admin/dlgBazaWlas.h"
#include "admin/haslozmiana.h"
#include "engine/admin/haslobazy.h"
#include "admin/maintenance.h"
#include "controls/kvlfields.h"
#include "controls/windows.h"
#include "controls/kvlnumber.h"
#include "core/baselist.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/schema.h"
#include "core/session.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using lumo::Database;
using lumo::MsgAnswer;
using lumotest::ScriptedDesktop;

namespace {

// The entry name and file stem: the file is Kasa.mdb, and the registry key ends in Kasa.
const QString kEntry = QStringLiteral("Kasa");
const QString kTitle = QStringLiteral("Zapisanie nowego hasła");
// It begins with a space because it is appended right after a reason that ends with a full stop.
const QString kKept = QStringLiteral(" Baza danych pozostała bez zmian, obowiązuje dotychczasowe hasło.");

// A file with the program's schema, two programs, the administrator and a
// few rows, with the password (empty: a plain file).
void makeDb(const QString &path, const QString &password)
{
    lumo::OpenOptions o;
    o.password = password;
    // create lets the open make a new file, and an empty password leaves that file plain.
    o.create = true;
    auto db = Database::open(path, o);
    lumo::SchemaCreate(*db);
    lumo::Transaction t(*db);
    // The programs table is emptied first so the dialog later lists exactly these two, LU 2.7 and
    // QB 3.12.
    db->execute(QStringLiteral("DELETE FROM dbprg"));
    db->execute(
        QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa, VerMajor, VerMinor) VALUES ('LU', 'Kasa Lumo', 2, 7)"));
    db->execute(
        QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa, VerMajor, VerMinor) VALUES ('QB', 'Faktury', 3, 12)"));
    db->execute(
        QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Aktywny, Admin) VALUES ('AD', 'Administrator', 1, 1)"));
    // proba holds 50 rows, the count every later read must find.
    db->execute(QStringLiteral("CREATE TABLE proba (id INTEGER PRIMARY KEY, tekst TEXT)"));
    for (int i = 0; i < 50; ++i)
        db->execute(QStringLiteral("INSERT INTO proba (id, tekst) VALUES (?, ?)"),
                    {i, QStringLiteral("wiersz %1").arg(i)});
    // Everything above is written in the one transaction committed here.
    t.commit();
}

// The rows of proba read with the password; throws when the file does not open.
qint64 rows(const QString &path, const QString &password)
{
    lumo::OpenOptions o;
    o.password = password;
    // Opened read-only with the given password, so counting never changes the file.
    o.readOnly = true;
    auto db = Database::open(path, o);
    return db->scalar(QStringLiteral("SELECT count(*) FROM proba")).toLongLong();
}

// The error number of an open with the password; 0 when it opens.
int openError(const QString &path, const QString &password)
{
    // Any lumo::Error from the open or the read yields its number; other exceptions pass through.
    try {
        rows(path, password);
        return 0;
    } catch (const lumo::Error &e) {
        return e.number();
    }
}

// The engine's own command line, without any key: does it read the file?
bool commandLineReads(const QString &path)
{
    // Looks for sqlite3, then sqlcipher. With neither on the path, it falls back to an open
    // without a password through the program's own engine.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        return openError(path, QString()) == 0;
    QProcess p;
    // The query goes in as an argument in batch mode. The result is true only when the tool exits
    // with 0 and prints exactly 50, so a file it cannot read gives false.
    p.start(tool, {QStringLiteral("-batch"), path, QStringLiteral("SELECT count(*) FROM proba;")});
    // -1 waits with no time limit.
    p.waitForFinished(-1);
    return p.exitCode() == 0 && p.readAllStandardOutput().trimmed() == "50";
}

QStringList leftovers(const QString &folder)
{
    // Hidden files are included because the names begin with a dot; a password change must leave
    // none of them behind.
    return QDir(folder).entryList({QStringLiteral(".lumo-haslo-*")}, QDir::Files | QDir::Hidden);
}

// The bases key, a backslash and Kasa: the registry key of the entry.
QString entryKey() { return lumo::BasesKey() + QLatin1Char('\\') + kEntry; }

} // namespace

class TstWlasciwosci : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The file path inside the per-test temporary folder, set in init.
    QString m_path;
    // A fresh capture for each test; cleanup fails the test if anything was reported.
    std::unique_ptr<lumotest::ErrorCapture> m_errors;

    // "Kasa" as the current entry of the handy list, open.
    void makeCurrent(const QString &password, bool readOnly = false)
    {
        // Writes the file, stores its path under the entry, and makes the handy list hold this
        // single entry (name with .mdb, path, password, mode, AD) before connecting. entry() reads
        // index 0, so it is valid only after this.
        makeDb(m_path, password);
        lumo::RegBaseKeySave(kEntry, m_path);
        lumo::BazaLista() = {{kEntry + QStringLiteral(".mdb"), m_path, password, readOnly, QStringLiteral("AD")}};
        QVERIFY(lumo::BaseConnect(m_path, password, readOnly, false));
    }
    lumo::BaseListEntry &entry() { return lumo::BazaLista()[0]; }

private slots:
    void init()
    {
        // A new temporary folder for each test, released in cleanup.
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(kEntry + QStringLiteral(".mdb"));
        // A Kasa entry left by an earlier run is removed first.
        lumo::RegKeyDeleteTree(lumo::BasesKey(), kEntry);
        m_errors = std::make_unique<lumotest::ErrorCapture>();
    }

    void cleanup()
    {
        // The database is disconnected before the temporary folder goes, so the file is closed
        // before it is removed; the handy list is emptied for the next test.
        lumo::BaseDisconnect();
        lumo::BazaLista().clear();
        // The failure message lists the labels of any captured reports.
        QVERIFY2(m_errors->reports.isEmpty(), qPrintable(m_errors->labels().join(QLatin1Char(','))));
        m_errors.reset();
        m_dir.reset();
    }

    // Through the dialog: the password typed twice encrypts the file; the
    // command line (and an open without it) cannot read it any more.
    void passwordSetThroughTheDialogEncryptsTheFile()
    {
        makeCurrent(QString());
        // Group read and write are set first, to check afterwards that the rewritten file keeps
        // them.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup);
        // The plain file must be readable by the command line beforehand, so the false result
        // later is due to the password.
        QVERIFY(commandLineReads(m_path));
        lumo::dlgBazaWlas d;
        QVERIFY(!d.labHasloBrak->isHidden() && d.labHasloJest->isHidden());
        QCOMPARE(d.cmdHaslo->text(), QStringLiteral("Wprowadź hasło..."));
        int shown = 0;
        // The hook answers the password dialog with the same text, Polish letters included, in
        // both boxes, then OK.
        lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) {
            auto *h = qobject_cast<lumo::dlgBazaHaslo *>(w);
            QVERIFY(h);
            ++shown;
            QCOMPARE(h->windowTitle(), QStringLiteral("Wprowadź hasło bazy"));
            h->txtOpis->setText(QStringLiteral("Zażółć 7"));
            h->txtHaslo->setText(QStringLiteral("Zażółć 7"));
            h->OkClick();
        });
        d.cmdHasloClick();
        QCOMPARE(shown, 1);
        QCOMPARE(entry().password, QStringLiteral("Zażółć 7"));
        QVERIFY(lumo::BaseConnected());
        // The entry, the session and the connection all use the new password at once.
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("Zażółć 7"));
        lumo::BaseDisconnect();
        QVERIFY(!lumo::DatabaseFileIsPlain(m_path));
        QVERIFY(!commandLineReads(m_path));
        // Without a password, and with the same text minus its Polish letters, the open fails with
        // the same error number; only the exact text reads the 50 rows.
        QCOMPARE(openError(m_path, QString()), 3031);
        QCOMPARE(openError(m_path, QStringLiteral("Zazolc 7")), 3031);
        QCOMPARE(rows(m_path, QStringLiteral("Zażółć 7")), 50);
        // The integrity check returns the single line ok.
        QCOMPARE(lumo::DatabaseIntegrity(m_path, QStringLiteral("Zażółć 7")), QStringList{QStringLiteral("ok")});
        // Other users of the folder keep their access; no temporary file is left.
        QCOMPARE(QFileInfo(m_path).permissions() & QFileDevice::WriteGroup, QFileDevice::WriteGroup);
        QVERIFY(leftovers(m_dir->path()).isEmpty());
        // The dialog swaps its labels, and the button now offers removal.
        QVERIFY(!d.labHasloJest->isHidden() && d.labHasloBrak->isHidden());
        QCOMPARE(d.cmdHaslo->text(), QStringLiteral("Usuń hasło..."));
    }

    // Two empty fields confirmed leave the database without a password.
    void emptyPasswordLeavesTheFilePlain()
    {
        makeCurrent(QString());
        lumo::dlgBazaWlas d;
        // Nothing is typed, so OK is pressed on two empty boxes.
        lumotest::HookGuard modal(lumo::setModalRunner,
                                  [](QWidget *w, QWidget *) { qobject_cast<lumo::dlgBazaHaslo *>(w)->OkClick(); });
        d.cmdHasloClick();
        QVERIFY(lumo::DatabaseFileIsPlain(m_path));
        QCOMPARE(entry().password, QString());
    }

    void removingThePasswordMakesTheFilePlain()
    {
        makeCurrent(QStringLiteral("stare hasło"));
        QVERIFY(!lumo::DatabaseFileIsPlain(m_path));
        lumo::dlgBazaWlas d;
        {
            ScriptedDesktop desk;
            // Removal asks first, and Yes lets it go ahead.
            desk.expectMessage(
                QStringLiteral("Zabezpieczenie bazy hasłem zostanie usunięte. Usunąć hasło bazy danych?"), kTitle,
                MsgAnswer::Yes);
            d.cmdHasloClick();
        }
        QCOMPARE(entry().password, QString());
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A plain SQLite file starts with the 16-byte header "SQLite format 3" followed by a zero
        // byte.
        QCOMPARE(f.read(16), QByteArray("SQLite format 3\0", 16));
        f.close();
        QVERIFY(commandLineReads(m_path));
        QCOMPARE(rows(m_path, QString()), 50);
        QVERIFY(!d.labHasloBrak->isHidden());
        // The structure version and the programs came along.
        QCOMPARE(lumo::BasePrgExists(Database::open(m_path).get(), QStringLiteral("QB")), true);
    }

    void removingCanBeDeclined()
    {
        makeCurrent(QStringLiteral("stare"));
        lumo::dlgBazaWlas d;
        ScriptedDesktop desk;
        // No leaves the file and the password as they were.
        desk.expectMessage(QStringLiteral("Zabezpieczenie bazy hasłem zostanie usunięte. Usunąć hasło bazy danych?"),
                           kTitle, MsgAnswer::No);
        d.cmdHasloClick();
        QCOMPARE(entry().password, QStringLiteral("stare"));
        QVERIFY(!lumo::DatabaseFileIsPlain(m_path));
    }

    void changingThePassword()
    {
        makeCurrent(QStringLiteral("stare"));
        // A password with a quote and a comment marker must become the password exactly as given.
        QVERIFY(lumo::HasloZmiana(QStringLiteral("nowe'; --")));
        QCOMPARE(entry().password, QStringLiteral("nowe'; --"));
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        // The old password no longer opens the file.
        QCOMPARE(openError(m_path, QStringLiteral("stare")), 3031);
        QCOMPARE(rows(m_path, QStringLiteral("nowe'; --")), 50);
        QVERIFY(!commandLineReads(m_path));
    }

    // A failure on the way: the old file, the old password, the database
    // open again and the user told.
    void failureKeepsTheOldPassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("why");
        // Worked rows: the first sets a password on a plain file and fails at Replace, the removal
        // fails at Replace too, and the change fails at Rekey with the check message.
        QTest::newRow("first password") << QString() << QStringLiteral("nowe") << int(lumo::PropertiesStep::Replace)
                                        << QStringLiteral("Nie można zastąpić pliku bazy.");
        QTest::newRow("removal") << QStringLiteral("stare") << QString() << int(lumo::PropertiesStep::Replace)
                                 << QStringLiteral("Nie można zastąpić pliku bazy.");
        QTest::newRow("change") << QStringLiteral("stare") << QStringLiteral("nowe") << int(lumo::PropertiesStep::Rekey)
                                << QStringLiteral("Baza z nowym hasłem nie przeszła sprawdzenia: błąd próbny");
    }
    void failureKeepsTheOldPassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(int, step);
        QFETCH(QString, why);
        makeCurrent(oldPassword);
        // The file's bytes are saved before the attempt, to compare after a Replace failure.
        QFile before(m_path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        // The hook returns false only at the step named by the row and true at every other step.
        lumotest::HookGuard fault(lumo::setPropertiesFault, [step](lumo::PropertiesStep s) { return int(s) != step; });
        {
            ScriptedDesktop desk;
            // The message is the fixed opening, then the step's reason, then kKept.
            desk.expectMessage(QStringLiteral("Zmiana hasła bazy nie powiodła się. ") + why + kKept, kTitle,
                               MsgAnswer::Ok);
            QVERIFY(!lumo::HasloZmiana(newPassword));
        }
        QCOMPARE(entry().password, oldPassword);
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(lumo::SessionPassword(), oldPassword);
        lumo::BaseDisconnect();
        // The file keeps its old form: it is plain exactly when there was no old password.
        QCOMPARE(lumo::DatabaseFileIsPlain(m_path), oldPassword.isEmpty());
        QCOMPARE(rows(m_path, oldPassword), 50);
        // The new password must not have taken effect. On a plain file an open with it is expected
        // to succeed (0); on an encrypted file it fails with the same number as a wrong password.
        if (!newPassword.isEmpty())
            QCOMPARE(openError(m_path, newPassword), oldPassword.isEmpty() ? 0 : 3031);
        if (step == int(lumo::PropertiesStep::Replace)) {
            QFile after(m_path);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QVERIFY(after.readAll() == bytes); // not a byte changed
        }
        // No temporary file is left after the failure either.
        QVERIFY(leftovers(m_dir->path()).isEmpty());
    }

    // Another program holds the file: nothing changes.
    void fileInUseIsNotChanged()
    {
        makeCurrent(QStringLiteral("stare"));
        lumo::OpenOptions o;
        o.password = QStringLiteral("stare");
        // A second connection stays open during the change.
        auto other = Database::open(m_path, o);
        {
            ScriptedDesktop desk;
            desk.expectMessage(
                QStringLiteral("Zmiana hasła bazy nie powiodła się. Baza jest otwarta przez inny program "
                               "lub stanowisko.")
                    + kKept,
                kTitle, MsgAnswer::Ok);
            QVERIFY(!lumo::HasloZmiana(QStringLiteral("nowe")));
        }
        // Released before the checks, so the file is read through the test's own open only.
        other.reset();
        QCOMPARE(entry().password, QStringLiteral("stare"));
        QCOMPARE(rows(m_path, QStringLiteral("stare")), 50);
    }

    void readOnlyModeSurvivesReopening()
    {
        makeCurrent(QString());
        // Switching on stores the mode in the entry and in the session.
        QVERIFY(lumo::ZapiszTrybDostepu(true));
        QVERIFY(entry().readOnly);
        QVERIFY(lumo::SessionReadOnly());
        lumo::BaseDisconnect();
        // Opening with readOnly false still finds BaseReadOnly stored as 1 in the file.
        QVERIFY(lumo::BaseConnect(m_path, QString(), false, false));
        QCOMPARE(lumo::BaseParRead(lumo::DaoDatabase(), QStringLiteral("BaseReadOnly"), QString()),
                 QStringLiteral("1"));
        // Reconnects read-only before switching back.
        QVERIFY(lumo::BaseConnect(m_path, QString(), true, false));
        // And back to writing.
        QVERIFY(lumo::ZapiszTrybDostepu(false));
        QVERIFY(!entry().readOnly);
        QVERIFY(!lumo::SessionReadOnly());
        QCOMPARE(lumo::BaseParRead(lumo::DaoDatabase(), QStringLiteral("BaseReadOnly"), QString()),
                 QStringLiteral("0"));
    }

    void failedSwitchLeavesTheModeAsItWas()
    {
        makeCurrent(QString());
        // 0 is stored first, so the test can tell that the failed switch left it alone.
        QVERIFY(lumo::BaseParSave(lumo::DaoDatabase(), QStringLiteral("BaseReadOnly"), QStringLiteral("0")));
        // The hook returns false only at ModeOpen.
        lumotest::HookGuard fault(lumo::setPropertiesFault,
                                  [](lumo::PropertiesStep s) { return s != lumo::PropertiesStep::ModeOpen; });
        QVERIFY(!lumo::ZapiszTrybDostepu(true));
        QVERIFY(!entry().readOnly);
        QVERIFY(lumo::BaseConnected());
        QVERIFY(!lumo::SessionReadOnly());
        QCOMPARE(lumo::BaseParRead(lumo::DaoDatabase(), QStringLiteral("BaseReadOnly"), QString()),
                 QStringLiteral("0"));
    }

    // OK in the dialog: the schedule stored, then the mode; a declined
    // question keeps the dialog open with the schedule already stored.
    void okStoresTheScheduleAndTheMode()
    {
        makeCurrent(QString());
        // The dialog shows this archive folder as the backup folder for an entry that has none.
        lumo::Program().folderArchiwum = m_dir->filePath(QStringLiteral("archiwum"));
        // An entry written by another program: no schedule values, a replica on.
        lumo::RegKeyDeleteTree(lumo::BasesKey(), kEntry);
        lumo::RegValueSave(entryKey(), QStringLiteral("Folder"), m_path);
        lumo::RegValueSave(entryKey(), QStringLiteral("Replika"), QStringLiteral("1"));
        // Building the dialog writes the missing schedule values as empty texts; value_or("?")
        // tells an absent value from an empty one.
        lumo::dlgBazaWlas d;
        // Missing values were written as empty texts.
        QCOMPARE(lumo::RegKeyValueGet(entryKey(), QStringLiteral("Kopia co dni")).value_or(QStringLiteral("?")),
                 QString());
        QVERIFY(!d.cbKopia->isChecked());
        QCOMPARE(d.txtKopiaFolder->Text(), lumo::Program().folderArchiwum);
        d.cbKopia->setChecked(true);
        d.txtKopiadni->setText(QStringLiteral("7"));
        // Clicking the read-only box makes the dialog want the mode change.
        d.cbTylkoOdczyt->click();
        QVERIFY(d.wantedReadOnly());
        QWidget other;
        other.setObjectName(QStringLiteral("karKADOK"));
        // A window named karKADOK is registered as open before OK.
        lumo::RegisterWindow(&other);
        {
            ScriptedDesktop desk;
            desk.expectMessage(QStringLiteral("Zmiana dostępu do bazy wymaga zamknięcia bazy i ponownego jej otwarcia. "
                                              "Wszystkie otwarte okna programu zostaną zamknięte. Kontynuować?"),
                               QStringLiteral("Zmiana trybu dostępu do bazy"), MsgAnswer::No);
            // Declined: the result is Rejected and the mode is unchanged, but the schedule is
            // already stored: Kopia 1, 7 days, the archive folder, and Replika off with an empty
            // folder.
            d.cmbOkClick();
        }
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!entry().readOnly);
        const QString key = entryKey();
        QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Kopia"), QString()), QStringLiteral("1"));
        QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Kopia co dni"), QString()), QStringLiteral("7"));
        QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Kopia folder"), QString()), lumo::Program().folderArchiwum);
        QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Replika"), QString()), QStringLiteral("0"));
        QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Replika folder"), QStringLiteral("?")), QString());
        {
            ScriptedDesktop desk;
            desk.expectMessage(QStringLiteral("Zmiana dostępu do bazy wymaga zamknięcia bazy i ponownego jej otwarcia. "
                                              "Wszystkie otwarte okna programu zostaną zamknięte. Kontynuować?"),
                               QStringLiteral("Zmiana trybu dostępu do bazy"), MsgAnswer::Yes);
            // Accepted: the mode switches and the session becomes read-only.
            d.cmbOkClick();
        }
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(entry().readOnly);
        QVERIFY(lumo::SessionReadOnly());
    }

    // The buttons run the rename and the backup copy at once, in the
    // maintenance frame, and the database is open again after them.
    void renameAndBackupFromTheDialog()
    {
        // The working and archive folders point into the temporary folder, and the archive folder
        // must exist before the copy.
        lumo::Program().folderRoboczy = m_dir->path();
        lumo::Program().folderArchiwum = m_dir->filePath(QStringLiteral("archiwum"));
        QDir().mkpath(lumo::Program().folderArchiwum);
        makeCurrent(QStringLiteral("tajne"));
        lumo::dlgBazaWlas d;
        {
            ScriptedDesktop desk;
            // The rename asks for a name, and Nowa is answered.
            desk.expectInput(QStringLiteral("Podaj nazwę bazy danych"), QStringLiteral("Zmiana nazwy bazy danych"),
                             QStringLiteral("Nowa"));
            d.cmdZmienNazweClick();
        }
        // The file is renamed within its folder to Nowa.mdb, the old path is gone and the database
        // is open again.
        const QString renamed = m_dir->filePath(QStringLiteral("Nowa.mdb"));
        QCOMPARE(d.txtNazwaBazy->text(), QStringLiteral("Nowa"));
        QCOMPARE(entry().path, renamed);
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(lumo::BaseConnected());
        {
            ScriptedDesktop desk;
            // There has been no copy yet, so the last-copy time shows as ?.
            desk.expectMessage(QStringLiteral("Wykonana zostanie kopia bazy: Nowa. Ostatni raz kopia została wykonana: "
                                              "?. Wykonać kopię teraz?"),
                               QStringLiteral("Archiwizacja bazy"), MsgAnswer::Yes);
            desk.expectMessage(QStringLiteral("Kopia bazy: Nowa została wykonana poprawnie. Kopia znajduje się w "
                                              "katalogu: ")
                                   + lumo::Program().folderArchiwum,
                               QStringLiteral("Sukces"), MsgAnswer::Ok);
            d.cmdKopiujClick();
        }
        QVERIFY(lumo::BaseConnected());
        lumo::BaseDisconnect();
        // The copy is named Kopia plus the base name and opens with the same password, tajne.
        QCOMPARE(rows(lumo::Program().folderArchiwum + QStringLiteral("/Kopia Nowa.mdb"), QStringLiteral("tajne")), 50);
        // OK stores the schedule under the new name.
        d.cmbOkClick();
        QCOMPARE(lumo::RegValueRead(lumo::BasesKey() + QStringLiteral("\\Nowa"), QStringLiteral("Replika"), QString()),
                 QStringLiteral("0"));
        lumo::RegKeyDeleteTree(lumo::BasesKey(), QStringLiteral("Nowa"));
    }

    // "Kopiuj bazę..." copies to the folder the tab shows, even before OK
    // stores it; a restore starts its file choice in the backup folder.
    void backupAndRestoreUseTheBackupFolder()
    {
        lumo::Program().folderRoboczy = m_dir->path();
        // There is no program archive folder, so the folder box starts empty.
        lumo::Program().folderArchiwum.clear();
        makeCurrent(QString());
        const QString typed = m_dir->filePath(QStringLiteral("kopie"));
        QDir().mkpath(typed);
        lumo::dlgBazaWlas d;
        QCOMPARE(d.txtKopiaFolder->Text(), QString());
        // Real key clicks go into the folder box, and the copy must use this text even though it
        // is not stored yet.
        QTest::keyClicks(d.txtKopiaFolder->edit(), typed);
        {
            ScriptedDesktop desk;
            desk.expectMessage(QStringLiteral("Wykonana zostanie kopia bazy: Kasa. Ostatni raz kopia została wykonana: "
                                              "?. Wykonać kopię teraz?"),
                               QStringLiteral("Archiwizacja bazy"), MsgAnswer::Yes);
            desk.expectMessage(QStringLiteral("Kopia bazy: Kasa została wykonana poprawnie. Kopia znajduje się w "
                                              "katalogu: ")
                                   + typed,
                               QStringLiteral("Sukces"), MsgAnswer::Ok);
            d.cmdKopiuj->click();
        }
        QVERIFY(QFileInfo::exists(typed + QStringLiteral("/Kopia Kasa.mdb")));
        QVERIFY(lumo::BaseConnected());

        // Stored now so that the restore reads the folder from the entry.
        lumo::RegValueSave(entryKey(), QStringLiteral("Kopia folder"), typed);
        {
            ScriptedDesktop desk;
            // The file choice is cancelled; only its starting folder is checked.
            desk.expectOpenFile(QString()); // the user cancels the choice
            lumo::BaseFromArchiw(m_path);
            QCOMPARE(desk.fileRequests.size(), 1);
            QCOMPARE(desk.fileRequests[0].folder, typed);
        }
        // The entry is removed here, and again in init in case a run failed.
        lumo::RegKeyDeleteTree(lumo::BasesKey(), kEntry);
    }

    // The figures of the first tab for a fixture file.
    void dialogFigures()
    {
        makeCurrent(QString());
        lumo::dlgBazaWlas d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Właściwości: Kasa"));
        QCOMPARE(d.txtNazwaBazy->text(), kEntry);
        QCOMPARE(d.txtSciezkaBazy->text(), m_path);
        QStringList lines;
        // Each program line is its name, "w." and major.minor: Kasa Lumo 2.7 and Faktury 3.12.
        for (int i = 0; i < d.lstProgramy->count(); ++i)
            lines << d.lstProgramy->item(i)->text();
        QCOMPARE(lines, (QStringList{QStringLiteral("Kasa Lumo w. 2.7"), QStringLiteral("Faktury w. 3.12")}));
        // The size box is compared with the value Megabajty gives for the file size.
        QCOMPARE(d.txtRozBazy->Value(), lumo::dlgBazaWlas::Megabajty(QFileInfo(m_path).size()));
        // Free bytes divided by 1048576 give MiB. Up to 64 MiB of difference is allowed, since the
        // free space can move between the dialog's reading and this one.
        const qint64 free = QStorageInfo(m_dir->path()).bytesAvailable();
        const double shown = d.txtRozWolne->amount().value().toPlainString().toDouble();
        QVERIFY2(qAbs(shown - free / 1048576.0) < 64, qPrintable(d.txtRozWolne->text()));
        QVERIFY(!d.txtRozBazy->text().isEmpty());
        // Five tabs, with the fifth hidden.
        QCOMPARE(d.tabBazaWlas->count(), 5);
        QVERIFY(!d.tabBazaWlas->isTabVisible(4));
    }

    // Sizes beyond 2 GiB keep their value.
    void megabytesAre64Bit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("mb");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        // 512×1024 bytes is half of 1048576, so 0.5.
        QTest::newRow("half") << qint64(512 * 1024) << QStringLiteral("0.5");
        // 2 GiB + 1 MiB is 2148532224 bytes, past the largest 32-bit int, 2147483647; in MiB that
        // is 2048 + 1 = 2049.
        QTest::newRow("2 GiB + 1 MiB") << (qint64(2) << 30) + (1 << 20) << QStringLiteral("2049");
        // 5 TiB is 5 × 1048576 = 5242880 MiB, and 2^18 bytes is a quarter of a MiB, giving
        // 5242880.25.
        QTest::newRow("5 TiB + 1/4 MiB") << (qint64(5) << 40) + (1 << 18) << QStringLiteral("5242880.25");
    }
    void megabytesAre64Bit()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, mb);
        // The result is read as lumo::Currency and printed in plain form.
        QCOMPARE(lumo::dlgBazaWlas::Megabajty(bytes).value<lumo::Currency>().toPlainString(), mb);
    }

    // Every tab fits in 800x600 with nothing cut off; with
    // LUMO_WLASCIWOSCI_PNG set the tabs are also written as pictures.
    void fitsTheSmallScreen()
    {
        makeCurrent(QStringLiteral("tajne"));
        lumo::dlgBazaWlas d;
        // adjustSize gives the dialog its preferred size, which must fit in 800×600.
        d.adjustSize();
        QVERIFY2(d.width() <= 800 && d.height() <= 600,
                 qPrintable(QStringLiteral("%1x%2").arg(d.width()).arg(d.height())));
        // With the variable unset, no pictures are written.
        const QString png = qEnvironmentVariable("LUMO_WLASCIWOSCI_PNG");
        // Only the first four tabs are checked, since the fifth is hidden.
        for (int i = 0; i < 4; ++i) {
            d.tabBazaWlas->setCurrentIndex(i);
            // The dialog is shown and events are processed so the layout gives the labels their
            // real widths.
            d.show();
            QCoreApplication::processEvents();
            // Every visible label that does not wrap must be at least as wide as its size hint, or
            // its text would be cut.
            for (QLabel *l : d.tabBazaWlas->widget(i)->findChildren<QLabel *>())
                if (l->isVisible() && !l->wordWrap())
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
            if (!png.isEmpty())
                d.grab().save(png + QStringLiteral("-%1.png").arg(i));
        }
        d.hide();
    }
};

LUMO_TEST(TstWlasciwosci)
#include "tst_wlasciwosci.moc"
