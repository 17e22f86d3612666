#include "app/basecheck.h"
#include "common/gui/dialogrunner.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/login.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "dbcheckfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using lumo::MsgAnswer;
using lumotest::ScriptedDesktop;
using namespace dbchecktest;

namespace {

// Title of the refusal boxes; expectMessage compares it exactly, so it must match the program's
// wording character for character.
const QString kOpenTitle = QStringLiteral("Błąd otwarcia bazy");

// Builds the exact question shown for a structure older than 2.7; only the file name, not the full
// path, goes into it, and the text is compared whole, spellings included.
QString structureQuestion(const QString &file, const QString &version)
{
    return QStringLiteral("Baza: ") + file + QStringLiteral(" posiada strukturę danych w wersji: ") + version
           + QStringLiteral(". Wymagana jest struktura bazy w wersji: 2.7. Aktualizacja struktury może trwać od "
                            "kilku sekund do kilkunastu minut. Nie należy jej przerywać. Chcesz aktualizować "
                            "strukture bazy teraz?");
}

// Text shown after the tool answers "Error" or ends without an answer; failedUpdates expects it
// for both of those modes.
QString updateFailed(const QString &file)
{
    return QStringLiteral("Aktualizacja bazy: ") + file
           + QStringLiteral(" nie powiodła się. Aby sprawdzić przyczynę błędu uruchom program Zendor, wybierz "
                            "opcję: Aktualizuj, napraw bazę.");
}

// Text shown when the update has not finished within the limit, and again on later checks while
// the tool still holds the file.
QString stillRunning(const QString &file)
{
    return QStringLiteral("Aktualizacja struktury bazy danych: ") + file
           + QStringLiteral(" jeszcze trwa. Spróbuj otworzyć bazę ponownie za chwilę.");
}

// Signal 0 sends nothing, so kill returns 0 only while the process exists and may be signalled;
// the pid > 0 test keeps a pid file that failed to parse (toLongLong gives 0) from addressing the
// process group instead.
bool processAlive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

} // namespace

class TstBaseCheck : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Reset to a fresh recorder before each test; install hands back the steps that were active so
    // cleanup can restore them.
    StepsRecorder m_steps;
    lumo::BaseCheckSteps m_previousSteps;
    // Package folder as found at start, restored before every test because several tests point it
    // at their own tool folder.
    QString m_savedPakiet;

    QString file(const QString &name) { return m_dir.filePath(name); }

    // BaseCheck's output parameters gathered with its return value, so each test reads all of them
    // from one object.
    struct Out {
        bool ok = false;
        QString password, user;
        bool readOnly = false;
    };
    // missingMessage false makes the refusal of a file without the program's row silent, and
    // strict false lets such a file pass and skips the version test, as databaseWithoutThisProgram
    // and olderStructureRefusedGetsNoLogin show.
    Out check(const QString &path, bool missingMessage = true, bool strict = true)
    {
        Out o;
        // Filled with junk first so a test can see that BaseCheck overwrites it, for example with
        // an empty text for a file without a password.
        o.password = QStringLiteral("junk");
        o.ok = lumo::BaseCheck(path, o.password, o.readOnly, o.user, true, missingMessage, strict);
        return o;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Taken before any test changes Program(), so init and cleanupTestCase can put back the
        // real folder.
        m_savedPakiet = lumo::Program().folderPakiet;
    }
    void init()
    {
        m_steps = StepsRecorder();
        m_previousSteps = m_steps.install();
        lumo::Program().folderPakiet = m_savedPakiet;
        // Cleared so a password accepted in an earlier test cannot satisfy the SessionPassword
        // comparisons of the next one.
        lumo::SetSessionPassword(QString());
    }
    void cleanup()
    {
        lumo::setBaseCheckSteps(m_previousSteps);
        // 30000 ms is the limit restored; failedUpdates and longUpdateIsLeftToFinish shorten it to
        // 300 and 200.
        lumo::setStructUpdateTimeout(30000);
    }
    // The classes after this one find the package folder as it was.
    void cleanupTestCase() { lumo::Program().folderPakiet = m_savedPakiet; }

    // A larger major wins whatever the minor (3.0 and 5.8 are not older), an equal major compares
    // the minor (2.6 is older, 2.7 and 2.9 are not); a null major counts as current, and with a
    // null minor only the major decides, so 2.null is current and 1.null older.
    void versionIsComparedAsPair_data()
    {
        QTest::addColumn<QVariant>("major");
        QTest::addColumn<QVariant>("minor");
        QTest::addColumn<bool>("older");
        QTest::newRow("2.7") << QVariant(2) << QVariant(7) << false;
        QTest::newRow("2.9") << QVariant(2) << QVariant(9) << false;
        QTest::newRow("3.0") << QVariant(3) << QVariant(0) << false;
        QTest::newRow("5.8") << QVariant(5) << QVariant(8) << false;
        QTest::newRow("2.6") << QVariant(2) << QVariant(6) << true;
        QTest::newRow("1.9") << QVariant(1) << QVariant(9) << true;
        QTest::newRow("null.0") << QVariant() << QVariant(0) << false;
        QTest::newRow("2.null") << QVariant(2) << QVariant() << false;
        QTest::newRow("1.null") << QVariant(1) << QVariant() << true;
    }
    // Besides the comparison itself, each current version is written into its own file, named
    // after the data tag, and must open without any message box.
    void versionIsComparedAsPair()
    {
        QFETCH(QVariant, major);
        QFETCH(QVariant, minor);
        QFETCH(bool, older);
        QCOMPARE(lumo::StructureOlder(major, minor), older);
        // A current structure is opened without any question.
        if (!older) {
            const QString path = file(QStringLiteral("ver%1.mdb").arg(QTest::currentDataTag()));
            makeDb(path, {.major = major, .minor = minor});
            ScriptedDesktop d;
            QVERIFY(check(path).ok);
            QCOMPARE(d.messages.size(), 0);
        }
    }

    // The wrong answer is asked again and the right one accepted; the accepted password becomes
    // both the output and the session password, and the user "AD" is the recorder's default login
    // user.
    void protectedFileAsksUntilTheRightPassword()
    {
        const QString path = file(QStringLiteral("tajna.mdb"));
        makeDb(path, {.password = QStringLiteral("Tajne1")});
        ScriptedDesktop d;
        m_steps.passwordAnswers = {QStringLiteral("zle"), QStringLiteral("Tajne1")};
        const Out o = check(path);
        QVERIFY(o.ok);
        QCOMPARE(o.password, QStringLiteral("Tajne1"));
        // One prompt per attempt, each naming the file without its extension.
        QCOMPARE(m_steps.promptedNames, (QStringList{QStringLiteral("tajna"), QStringLiteral("tajna")}));
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("Tajne1"));
        QCOMPARE(o.user, QStringLiteral("AD"));
        QCOMPARE(m_steps.usersSet, QStringList{QStringLiteral("AD")});
    }

    // The recorder runs out after the single wrong answer, so the second prompt is cancelled: the
    // check refuses, empties the output password and never reaches the login.
    void cancelledPromptRefusesAndKeepsTheSessionPassword()
    {
        const QString path = file(QStringLiteral("tajna2.mdb"));
        makeDb(path, {.password = QStringLiteral("Tajne1")});
        lumo::SetSessionPassword(QStringLiteral("poprzednie"));
        ScriptedDesktop d;
        m_steps.passwordAnswers = {QStringLiteral("zle")}; // then the prompt is cancelled
        const Out o = check(path);
        QVERIFY(!o.ok);
        QVERIFY(o.password.isEmpty());
        QCOMPARE(m_steps.promptedNames.size(), 2);
        QCOMPARE(m_steps.logins, 0);
        // A password the file refused never becomes the session's.
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("poprzednie"));
    }

    // Only a lowercase ".mdb" extension is accepted: the capital extension, a missing one and a
    // wildcard pattern are all refused with no message and no error report.
    void pathsRefusedWithoutMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("capital extension") << QStringLiteral("BAZA.MDB");
        QTest::newRow("no extension") << QStringLiteral("baza");
        QTest::newRow("pattern") << QStringLiteral("*.mdb");
    }
    void pathsRefusedWithoutMessage()
    {
        QFETCH(QString, name);
        // The pattern row stays as given and no file is made for it, so the check sees the bare
        // wildcard text.
        const QString path = name.startsWith(QLatin1Char('*')) ? name : file(name);
        if (!name.startsWith(QLatin1Char('*')))
            makeDb(path);
        ReportRecorder r;
        ScriptedDesktop d;
        QVERIFY(!check(path).ok);
        QCOMPARE(d.messages.size(), 0);
        QCOMPARE(r.reports.size(), 0);
        QCOMPARE(m_steps.logins, 0);
    }

    void missingSystemTablesAreRefused_data()
    {
        QTest::addColumn<bool>("dbprg");
        QTest::addColumn<bool>("dboso");
        QTest::newRow("no dbprg") << false << true;
        QTest::newRow("no dboso") << true << false;
    }
    // The file is opened with the typed password and only then found to lack one of the two system
    // tables, so the refusal comes after a successful open.
    void missingSystemTablesAreRefused()
    {
        QFETCH(bool, dbprg);
        QFETCH(bool, dboso);
        // The dbprg flag in the name keeps the two rows in separate files, obca0.mdb and
        // obca1.mdb.
        const QString path = file(QStringLiteral("obca%1.mdb").arg(int(dbprg)));
        makeDb(path, {.password = QStringLiteral("x1"), .dbprg = dbprg, .dboso = dboso});
        ScriptedDesktop d;
        d.expectMessage(
            QStringLiteral("Baza: ") + path
                + QStringLiteral(" nie posiada struktury danych dla programu: Lumo. Baza nie może zostać "
                                 "otwarta. Program może otworzyć tylko bazy utworzone przez program Zendor."),
            kOpenTitle, MsgAnswer::Ok);
        m_steps.passwordAnswers = {QStringLiteral("x1")};
        QVERIFY(!check(path).ok);
        // value(0) gives an empty record when no box was shown, so a missing message fails the
        // comparison instead of crashing.
        QCOMPARE(d.messages.value(0).icon, lumo::MsgIcon::Exclamation);
        QCOMPARE(m_steps.logins, 0);
        // The file did open with the typed password.
        QCOMPARE(lumo::SessionPassword(), QStringLiteral("x1"));
    }

    // A file without the program's row is refused with a message, refused silently when
    // missingMessage is false, and accepted when strict is also false; none of the three runs logs
    // in.
    void databaseWithoutThisProgram()
    {
        const QString path = file(QStringLiteral("faktury.mdb"));
        makeDb(path, {.luRow = false});
        const QString text = QStringLiteral("Baza: ") + path
                             + QStringLiteral(" nie posiada struktury danych programu: Lumo. Baza nie może zostać "
                                              "otwarta. Jeżeli chcesz dodać bazę do podręcznej listy baz użyj "
                                              "polecenia Podręczna lista baz z menu Baza.");
        {
            ScriptedDesktop d;
            d.expectMessage(text, kOpenTitle, MsgAnswer::Ok);
            QVERIFY(!check(path, true, true).ok);
        }
        {
            ScriptedDesktop d; // silent at start
            QVERIFY(!check(path, false, true).ok);
        }
        {
            ScriptedDesktop d; // the editor's check lets it pass, without a login
            QVERIFY(check(path, false, false).ok);
        }
        QCOMPARE(m_steps.logins, 0);
    }

    // A file that does not exist shows no box (none is scripted) and gives exactly one report,
    // from "BaseCheck" with FileNotFound.
    void otherOpenFailuresGoToTheErrorReporter()
    {
        ReportRecorder r;
        ScriptedDesktop d;
        QVERIFY(!check(file(QStringLiteral("brak.mdb"))).ok);
        QCOMPARE(r.reports.size(), 1);
        QCOMPARE(r.reports[0].first, QStringLiteral("BaseCheck"));
        QCOMPARE(r.reports[0].second, lumo::ErrNo::FileNotFound);
    }

    // A file that is no database of the program, or whose first page is
    // damaged, is reported once; the password is asked only while a right
    // one could open the file.
    void notADatabaseIsNotAskedForAPassword_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("prompts");
        QTest::newRow("text file") << "text" << 0;
        QTest::newRow("encrypted, first page damaged") << "damaged" << 1;
    }
    // Three right answers are offered so the number of prompts is set by the check, not by the
    // recorder running out: the text file is never prompted, the damaged encrypted file once.
    void notADatabaseIsNotAskedForAPassword()
    {
        QFETCH(QString, kind);
        QFETCH(int, prompts);
        const QString path = file(QStringLiteral("zepsuta-%1.mdb").arg(kind));
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Zwykły tekst, nie baza.\n");
        } else {
            makeDb(path, {.password = QStringLiteral("Tajne1")});
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(300));
            f.write(QByteArray(64, '\x55')); // inside the first page, past its salt
            f.close();
            // The lock file left by makeDb is removed first so that the final test shows the
            // failed check left none of its own.
            QVERIFY(QFile::remove(path + QStringLiteral(".lock"))); // left by the open that made it
        }
        ReportRecorder r;
        ScriptedDesktop d;
        m_steps.passwordAnswers = {QStringLiteral("Tajne1"), QStringLiteral("Tajne1"), QStringLiteral("Tajne1")};
        const Out o = check(path);
        QVERIFY(!o.ok);
        QCOMPARE(m_steps.promptedNames.size(), prompts);
        QCOMPARE(r.reports.size(), 1);
        QCOMPARE(r.reports[0].first, QStringLiteral("BaseCheck"));
        QCOMPARE(r.reports[0].second, lumo::ErrNo::Corrupt);
        QCOMPARE(m_steps.logins, 0);
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    // The box has no title and names the file without its folder; the check refuses before any
    // login.
    void fileHeldExclusivelyByAnotherProcess()
    {
        const QString path = file(QStringLiteral("zajeta.mdb"));
        makeDb(path);
        ExclusiveHolder holder(path);
        QVERIFY(holder.holding());
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Baza: zajeta.mdb została otwarta w trybie wyłączności przez innego "
                                       "użytkownika. W tej sesji baza nie zostanie dołączona do listy podręcznej. "
                                       "Możesz otworzyć bazę później wybierając z menu Baza polecenie Otwórz."),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!check(path).ok);
        QCOMPARE(m_steps.logins, 0);
    }

    // Refused login refuses the file and sets no user; accepted login opens it and reports
    // read-only, because the archive row is marked "1"; the output password is empty as the file
    // has none.
    void loginRefusedOrReadOnlyArchive()
    {
        const QString path = file(QStringLiteral("archiwum.mdb"));
        makeDb(path, {.readOnly = QStringLiteral("1")});
        ScriptedDesktop d;
        m_steps.loginResult = false;
        QVERIFY(!check(path).ok);
        QVERIFY(m_steps.usersSet.isEmpty());
        m_steps.loginResult = true;
        const Out o = check(path);
        QVERIFY(o.ok);
        QVERIFY(o.readOnly);
        QVERIFY(o.password.isEmpty());
    }

    // Answering No refuses the file, skips the login and leaves the structure at 2.5.
    void olderStructureRefusedGetsNoLogin()
    {
        const QString path = file(QStringLiteral("stara.mdb"));
        makeDb(path, {.major = 2, .minor = 5});
        ScriptedDesktop d;
        d.expectMessage(structureQuestion(QStringLiteral("stara.mdb"), QStringLiteral("2.5")),
                        QStringLiteral("Błąd weryfikacji struktury bazy"), MsgAnswer::No);
        QVERIFY(!check(path).ok);
        QCOMPARE(m_steps.logins, 0);
        QCOMPARE(versionOf(path), QStringLiteral("2.5"));
        // Without the strict flag no version test is made.
        QVERIFY(check(path, false, false).ok);
    }

    // The "ok" tool raises the protected file from 2.0 to 2.7 after the user agrees, and the check
    // then logs in once.
    void olderStructureIsUpdatedByTheTool()
    {
        QTemporaryDir tool;
        writeFakeZendor(tool.path(), QStringLiteral("ok"));
        lumo::Program().folderPakiet = tool.path();
        const QString path = file(QStringLiteral("do aktualizacji.mdb"));
        makeDb(path, {.password = QStringLiteral("Tajne1"), .major = 2, .minor = 0});
        // An answer left by an earlier update must not count.
        lumo::RegValueSave(lumo::ZendorKey(), lumo::ZendorStatusValue(), QStringLiteral("Ok"));
        ScriptedDesktop d;
        d.expectMessage(structureQuestion(QStringLiteral("do aktualizacji.mdb"), QStringLiteral("2.0")),
                        QStringLiteral("Błąd weryfikacji struktury bazy"), MsgAnswer::Yes);
        m_steps.passwordAnswers = {QStringLiteral("Tajne1")};
        const Out o = check(path);
        QFile log(tool.filePath(QStringLiteral("zendor.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        // The log is read before the result is tested so a failure prints every logged line,
        // joined with '|'.
        QVERIFY2(o.ok, qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(versionOf(path, QStringLiteral("Tajne1")), QStringLiteral("2.7"));
        QCOMPARE(m_steps.logins, 1);
        // The tool got the path, and the password only on its input.
        QVERIFY(lines.contains(QStringLiteral("A|") + path));
        QVERIFY(lines.contains(QStringLiteral("stdin:Tajne1")));
        // The password occurs in exactly one logged line, the stdin one, so it never appeared
        // among the tool's arguments.
        QCOMPARE(lines.filter(QStringLiteral("Tajne1")).size(), 1);
    }

    // Uses the program's own password dialog, login and current user, and the zendor tool built
    // beside the tests, which writes its own structure.
    void realToolAndLoginSteps()
    {
        // The program's own steps: the password dialog, the login and the
        // current user; the suite's tool zendor from the build.
        lumo::setBaseCheckSteps(lumo::DefaultBaseCheckSteps());
        lumo::Program().folderPakiet = QStringLiteral(LUMO_BUILD_DIR);
        QVERIFY2(!lumo::ZendorPath().isEmpty(), "zendor is built beside the tests");
        // The current user "AD" is stored for the login; it is cleared right after the check,
        // before any assertion, so a failure cannot leave it set for later tests.
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
        const QString path = file(QStringLiteral("prawdziwa.mdb"));
        makeDb(path, {.password = QStringLiteral("Haslo7"), .major = 2, .minor = 1});
        QStringList shown;
        // Each password dialog is answered in code: its title and description are recorded, the
        // first gets a wrong password and every later one the right one, then OK is clicked.
        lumotest::HookGuard modal(lumo::setModalRunner, lumotest::dialogRunner([&](QDialog &dialog) {
                                      auto *dlg = qobject_cast<lumo::dlgBazaHaslo *>(&dialog);
                                      QVERIFY(dlg);
                                      shown << dlg->windowTitle() + QLatin1Char(':') + dlg->txtOpis->text();
                                      dlg->txtHaslo->setText(shown.size() == 1 ? QStringLiteral("zle")
                                                                               : QStringLiteral("Haslo7"));
                                      dlg->OkClick();
                                  }));
        ScriptedDesktop d;
        d.expectMessage(structureQuestion(QStringLiteral("prawdziwa.mdb"), QStringLiteral("2.1")),
                        QStringLiteral("Błąd weryfikacji struktury bazy"), MsgAnswer::Yes);
        const Out o = check(path);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QString());
        QVERIFY(o.ok);
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("Podaj hasło:prawdziwa"), QStringLiteral("Podaj hasło:prawdziwa")}));
        QCOMPARE(o.password, QStringLiteral("Haslo7"));
        QCOMPARE(o.user, QStringLiteral("AD"));
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("AD"));
        // The real tool writes its own structure (2.10: the change stamps and their log).
        QCOMPARE(versionOf(path, QStringLiteral("Haslo7")), QStringLiteral("2.10"));
    }

    // The error and exit tools answer at once, so their 20000 ms limit is never reached; the
    // silent tool waits it out, hence 300 ms.
    void failedUpdates_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("timeout");
        // Only the silent tool waits the limit out: it is kept short.
        QTest::newRow("tool answers Error") << QStringLiteral("error") << 20000;
        QTest::newRow("tool ends without answer") << QStringLiteral("exit") << 20000;
        QTest::newRow("tool answers nothing in time") << QStringLiteral("silent") << 300;
    }
    // Every failure refuses the file, skips the login and leaves the structure at 1.9; the status
    // line first names the file and is cleared last.
    void failedUpdates()
    {
        QFETCH(QString, mode);
        QFETCH(int, timeout);
        QTemporaryDir tool;
        writeFakeZendor(tool.path(), mode);
        lumo::Program().folderPakiet = tool.path();
        lumo::setStructUpdateTimeout(timeout);
        const QString path = file(QStringLiteral("nieudana-%1.mdb").arg(mode));
        makeDb(path, {.major = 1, .minor = 9});
        QStringList status;
        // The status sink records every status text; it is reset to empty before the assertions so
        // it no longer refers to the local list.
        lumo::setDbStatusSink([&](const QString &t) { status << t; });
        ScriptedDesktop d;
        d.expectMessage(structureQuestion(QFileInfo(path).fileName(), QStringLiteral("1.9")),
                        QStringLiteral("Błąd weryfikacji struktury bazy"), MsgAnswer::Yes);
        const bool silent = mode == QLatin1String("silent");
        d.expectMessage(silent ? stillRunning(QFileInfo(path).fileName()) : updateFailed(QFileInfo(path).fileName()),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!check(path).ok);
        lumo::setDbStatusSink({});
        QCOMPARE(m_steps.logins, 0);
        QCOMPARE(versionOf(path), QStringLiteral("1.9"));
        QCOMPARE(status.value(0), QStringLiteral("Aktualizacja struktury bazy: ") + QFileInfo(path).fileName()
                                      + QStringLiteral("... (proszę nie przerywać działania programu)"));
        QCOMPARE(status.last(), QString());
        // The silent tool is still alive 300 ms after the refusal, showing the check did not stop
        // it; the test kills it and waits until the update no longer counts as running, so later
        // tests start clean.
        if (silent) {
            // The tool that did not answer in time is left at its work.
            QFile pidFile(tool.filePath(QStringLiteral("zendor.pid")));
            QTRY_VERIFY_WITH_TIMEOUT(pidFile.exists(), 20000);
            QVERIFY(pidFile.open(QIODevice::ReadOnly));
            const qint64 pid = pidFile.readAll().toLongLong();
            QTest::qWait(300);
            QVERIFY(processAlive(pid));
            ::kill(pid_t(pid), SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(!lumo::StructUpdateRunning(path), 10000);
        }
    }

    // An update that needs longer than the program waits is not cut short:
    // the user is told it still runs, the file is refused meanwhile, and the
    // tool finishes its work.
    void longUpdateIsLeftToFinish()
    {
        QTemporaryDir tool;
        writeFakeZendor(tool.path(), QStringLiteral("slow"));
        lumo::Program().folderPakiet = tool.path();
        // A 200 ms limit makes the slow tool, which waits for zendor.go, outlast the check.
        lumo::setStructUpdateTimeout(200);
        const QString path = file(QStringLiteral("dluga.mdb"));
        makeDb(path, {.major = 2, .minor = 2});
        ScriptedDesktop d;
        d.expectMessage(structureQuestion(QStringLiteral("dluga.mdb"), QStringLiteral("2.2")),
                        QStringLiteral("Błąd weryfikacji struktury bazy"), MsgAnswer::Yes);
        d.expectMessage(stillRunning(QStringLiteral("dluga.mdb")), QString(), MsgAnswer::Ok);
        QVERIFY(!check(path).ok);
        QCOMPARE(m_steps.logins, 0);

        // While the tool holds the file, the check refuses it and says why.
        QFile held(tool.filePath(QStringLiteral("zendor.held")));
        // zendor.held appears once the tool holds the file exclusively, so the second check meets
        // the locked file.
        QTRY_VERIFY_WITH_TIMEOUT(held.exists(), 20000);
        QVERIFY(held.open(QIODevice::ReadOnly));
        const qint64 pid = held.readAll().toLongLong();
        QVERIFY(processAlive(pid));
        // While the update runs the check shows only the still-running box and no structure
        // question.
        d.expectMessage(stillRunning(QStringLiteral("dluga.mdb")), QString(), MsgAnswer::Ok);
        QVERIFY(!check(path).ok);
        QCOMPARE(m_steps.logins, 0);

        // The tool was not stopped: let go, it finishes and answers.
        {
            // Creating the empty zendor.go file lets the tool raise the structure, answer and end.
            QFile go(tool.filePath(QStringLiteral("zendor.go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
        }
        // The tool's answer in the registry comes first; then the check must notice the update has
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(lumo::RegKeyValueGet(lumo::ZendorKey(), lumo::ZendorStatusValue()),
                                  std::optional<QString>(QStringLiteral("Ok")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!lumo::StructUpdateRunning(path), 10000);
        QCOMPARE(versionOf(path), QStringLiteral("2.7"));
        QVERIFY(!processAlive(pid));
        // Now the file opens without a question.
        QVERIFY(check(path).ok);
        QCOMPARE(m_steps.logins, 1);
        // Three boxes in all: the question and two still-running notices; the last check, on a
        // current structure, added none.
        QCOMPARE(d.messages.size(), 3);
    }

    // With the package folder empty and the tool not found elsewhere, BaseStructUpdate fails and
    // names the folder it searched.
    void missingTool()
    {
        QTemporaryDir empty;
        lumo::Program().folderPakiet = empty.path();
        if (!lumo::ZendorPath().isEmpty())
            QSKIP("the program's folder holds the tool");
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Nie można zlokalizować programu Zendor (Zendor.exe). Plik ten powinien "
                                       "znajdować się w katalogu programów pakietu ORB: ")
                            + empty.path(),
                        QString(), MsgAnswer::Ok);
        QVERIFY(!lumo::BaseStructUpdate(file(QStringLiteral("x.mdb")), QStringLiteral("x.mdb"), QString()));
    }
};

LUMO_TEST(TstBaseCheck)

#include "tst_basecheck.moc"
