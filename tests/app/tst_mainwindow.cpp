/*
 * Starts the main window from a settings store that resetStore or rememberTwo has just written,
 * and checks which database, cash register and month become current, which commands are enabled,
 * and what the user is told through a ScriptedDesktop. Fake windows made by window() write what
 * they receive into calls(), so a register, month or database change is checked by which windows
 * heard of it and in what order. The reporter installed in initTestCase keeps error labels in
 * m_reports. cleanup deletes the fake windows, then the main window, then disconnects and stops
 * listening for other copies, so each case starts with nothing open. Several cases build a bare
 * mdiMenu without Main to check size, bands, icons, timer and status panels.
 */
#include <QTimer>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "app/basecheck.h"
#include "app/frmAbout.h"
#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "apptestutil.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "lists/widths.h"
#include "controls/windowopeners.h"
#include "controls/windows.h"

using apptest::calls;
using apptest::FakeWindow;
using lumo::MsgAnswer;

namespace {

// Commands that need an open database. With no connection every one is disabled; once one is open,
// all but mnuBazaDrukuj are enabled, because that one also needs an active list window.
const QStringList kDatabaseCommands = {
    "mnuBazaNazwa",  "mnuNarzArchiw", "mnuNarzDefrag",    "mnuNarzNapraw",     "mnuNarzOdtworz", "mnuNarzZapisz",
    "mnuBazaDrukuj", "mnuBazaUzyt",   "mnuBazaZab",       "mnuBazaUstawStyl",  "mnuKartoteka",   "mnuSlownik",
    "mnuParametry",  "mnuRaport",     "mnuNarzZmienUzyt", "mnuNarzKreRejKasa", "mnuNarzImport",  "mnuParRejestr"};
// Commands that stay enabled with no database open. emptyStoreStartsWithoutDatabase checks each
// one.
const QStringList kAlwaysOn = {"mnuBazaOtworz", "mnuNarzKreator", "mnuBazaLista", "mnuZakoncz",
                               "mnuEdycja",     "mnuOkno",        "mnuPomoc",     "mnuBazaUstawDruk"};

// Clears everything earlier cases stored: the handy list, the remembered database, register and
// month. Afterwards the only value is the default user.
void resetStore()
{
    // The whole program tree is deleted, so a value left by an earlier case cannot leak into the
    // next start.
    lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
    lumo::RegPakietKeyCreate();
    // Opening after creating reloads the cached key. rememberTwo opens it again after writing its
    // own values for the same reason.
    lumo::RegPakietKeyOpen();
    // The administrator is the program's default user: he logs in silently.
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
}

QString stored(const QString &name)
{
    return lumo::RegKeyValueGet(lumo::ProgramKey(), name).value_or(QStringLiteral("<none>"));
}

} // namespace

// Each case builds the main window through lumo::Main or as a local mdiMenu. The shared state
// below is reset in init and cleanup, so the order of the cases does not matter.
class TstMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // A and B go on the handy list. B is made with the extra program keys "LU" and "QB", which
    // makes PakietProgramy().JestQB true when it is open. The third file, Demo.mdb, is given on
    // the command line.
    QString m_a, m_b, m_c;
    // Labels of the errors the program reported, cleared in init. Several cases require it to stay
    // empty.
    QStringList m_reports;
    lumo::ErrorReporterFn m_previous;
    // Fake and plain windows the cases register with the program. The test owns them and deletes
    // them in cleanup before the main window.
    QList<QWidget *> m_windows;

    // Null before Main has run and after cleanup has deleted the window.
    lumo::mdiMenu *main() { return lumo::MainWindow(); }

    // Two databases on the handy list, "A" and "B", with remembered choices.
    void rememberTwo(const QString &baza, const QString &rejestr, const QString &miesiac, const QString &rok)
    {
        resetStore();
        lumo::RegBaseKeySave(QStringLiteral("A"), m_a);
        lumo::RegBaseKeySave(QStringLiteral("B"), m_b);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), baza);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), rejestr);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Miesiac"), miesiac);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rok"), rok);
        // Without this the values written above would not be seen by the next Main, which reads
        // from the cache.
        lumo::RegPakietKeyOpen(); // a new process reads the cache afresh
    }
    // The name and tag decide which changes reach the window, as the register and month cases
    // show. throws makes it fail while handling a month change. Ownership goes to m_windows.
    FakeWindow *window(const QString &name, const QString &tag, bool month = true, bool throws = false)
    {
        auto *w = new FakeWindow(name, tag, month, throws);
        m_windows.append(w);
        return w;
    }

private slots:
    // Makes the three databases once for all cases. The reporter keeps only labels, since the
    // cases compare which routine reported.
    void initTestCase()
    {
        m_a = m_dir.filePath(QStringLiteral("A.mdb"));
        m_b = m_dir.filePath(QStringLiteral("B.mdb"));
        m_c = m_dir.filePath(QStringLiteral("Demo.mdb"));
        apptest::makeDb(m_a);
        // The extra keys are what turn settlements on when B is current.
        apptest::makeDb(m_b, {QStringLiteral("LU"), QStringLiteral("QB")});
        apptest::makeDb(m_c);
        m_previous =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
    }
    // Puts back the reporter that was there before, and stops instance listening left by the last
    // case.
    void cleanupTestCase()
    {
        lumo::setErrorReporter(m_previous);
        lumo::InstanceStopListening();
    }
    void init()
    {
        m_reports.clear();
        calls().clear();
    }
    // Fake windows go first, then the main window is closed and deleted. The program title is set
    // back because secondCopy can leave it with a copy number.
    void cleanup()
    {
        qDeleteAll(m_windows);
        m_windows.clear();
        if (lumo::mdiMenu *w = main()) {
            w->close();
            delete w;
        }
        lumo::BaseDisconnect();
        lumo::InstanceStopListening();
        lumo::Desktop::setProgramTitle(lumo::ProgramTitle());
    }

    // With an empty store, Main still starts and shows the window, but opens no database.
    void emptyStoreStartsWithoutDatabase()
    {
        resetStore();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QVERIFY(main());
        QVERIFY(!lumo::BaseConnected());
        for (const QString &name : kDatabaseCommands)
            QVERIFY2(!main()->command(name)->isEnabled(), qPrintable(name));
        for (const QString &name : kAlwaysOn)
            QVERIFY2(main()->command(name)->isEnabled(), qPrintable(name));
        // Every toolbar button except separators is disabled with no database open.
        for (QAction *a : main()->toolMenu()->actions())
            QVERIFY(a->isSeparator() || !a->isEnabled());
        QVERIFY(!main()->cmbBaza()->isEnabled());
        QVERIFY(!main()->cmbKasaRejestr()->isEnabled());
        QVERIFY(!main()->cmbOkres()->isEnabled());
        // With no register current, KasaRejestr reads as number 0 with currency "PLN". Compare
        // register 2 of B below, whose empty currency stays empty.
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
        QCOMPARE(lumo::KasaRejestr().waluta, QStringLiteral("PLN"));
        QCOMPARE(main()->windowTitle(), QStringLiteral("Lumo"));
        // An empty size setting maximises the window, as resolutionSet's "empty" row also shows.
        QVERIFY(main()->isMaximized()); // "Rozmiar MDI" empty
        QVERIFY(m_reports.isEmpty());
    }

    // Stored names in the status bar (a filter's, the user's) are shown as
    // they were typed: "<b>" is text there, not markup.
    void statusBarShowsStoredTextAsText()
    {
        resetStore();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        const QString stored = QStringLiteral("<b>Jan</b> <i>Nowak</i>");
        main()->setUserStatus(stored);
        main()->setStatusText(QStringLiteral("Filtr: ") + stored);
        // Panel 1 holds the user, panel 2 the filter text.
        for (int panel : {1, 2}) {
            QLabel *l = main()->statusPanel(panel);
            // right() is used because panel 2 carries the "Filtr: " prefix before the stored text.
            QCOMPARE(l->text().right(stored.size()), stored);
            // Drawn as text, the tags take room of their own.
            QVERIFY2(l->sizeHint().width() > l->fontMetrics().horizontalAdvance(l->text()) - 2,
                     qPrintable(QString::number(l->sizeHint().width())));
        }
    }

    // B, register 2 and 12.2025 remembered. Main must open all three and fill the toolbar combos
    // from them.
    void rememberedDatabaseIsOpenedWithRegisterAndMonth()
    {
        rememberTwo(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("2025"));
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(m_b));
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("B"));
        // The database combo lists the two entries of the handy list, A and B.
        QCOMPARE(main()->cmbBaza()->ListCount(), 2);
        QCOMPARE(lumo::KasaRejestr().indrka, 2);
        QCOMPARE(lumo::KasaRejestr().nazwa, QStringLiteral("Kasa walutowa"));
        QCOMPARE(lumo::KasaRejestr().waluta, QString()); // Null currency is not "PLN"
        QVERIFY(lumo::KasaRejestr().BlokPopraw && lumo::KasaRejestr().NumEdycja);
        QVERIFY(!lumo::KasaRejestr().AutoRaport && !lumo::KasaRejestr().NumAuto);
        QCOMPARE(main()->cmbKasaRejestr()->Text(), QStringLiteral("Kasa walutowa"));
        QCOMPARE(lumo::OkresBiezacy().miesiac, qint16(12));
        QCOMPARE(lumo::OkresBiezacy().rok, qint16(2025));
        QCOMPARE(main()->cmbOkres()->Text(), QStringLiteral("12.2025"));
        QCOMPARE(main()->cmbOkres()->ListCount(), 2);
        QCOMPARE(lumo::CurrentUserKey(), QStringLiteral("AD"));
        // Every database command except the print one is enabled once B is open.
        for (const QString &name : kDatabaseCommands)
            if (name != QLatin1String("mnuBazaDrukuj")) // no list window is active
                QVERIFY2(main()->command(name)->isEnabled(), qPrintable(name));
        QVERIFY(main()->cmbKasaRejestr()->isEnabled());
        // B holds the invoicing program: settlements are on.
        QVERIFY(lumo::PakietProgramy().JestQB);
        QVERIFY(main()->command(QStringLiteral("mnuKarRoz"))->isEnabled());
        QVERIFY(main()->toolButton(QStringLiteral("Rozrachunki"))->isEnabled());
        // The missing start-up contractor group of the register reads as "0"
        // and is not written by reading it.
        QCOMPARE(lumo::KasaRejestr().StartKon, qint16(0));
        // Reading the register must not have created its StartKon row. A missing row reads as 0
        // and stays missing.
        QVERIFY(!lumo::DaoDatabase()
                     ->scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = 'Rej2StartKon'"))
                     .isValid());
        QVERIFY(m_reports.isEmpty());
    }

    // Only the database is remembered, so no register and no month are current, even though A has
    // registers.
    void firstStartWithoutRememberedChoices()
    {
        // The register is not remembered yet: none is current although registers exist.
        rememberTwo(QStringLiteral("A"), QString(), QString(), QString());
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("A"));
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
        QCOMPARE(lumo::KasaRejestr().waluta, QStringLiteral("PLN"));
        QCOMPARE(lumo::OkresBiezacy().miesiac, qint16(0));
        // A was made without the extra keys, so settlements stay off.
        QVERIFY(!lumo::PakietProgramy().JestQB);
        QVERIFY(!main()->command(QStringLiteral("mnuKarRoz"))->isEnabled());
        // A command that needs a register offers the wizard instead.
        d.expectMessage(QStringLiteral("Dla wykonania operacji niezbędne jest zdefiniowanie przynajmniej "
                                       "jednego rejestru kasowego. Chcesz zdefiniować rejestr teraz?"),
                        QString(), MsgAnswer::No);
        // Answered No, the register command opens nothing.
        main()->runCommand(QStringLiteral("mnuParRejestr"));
        // So does "Nowy" of the cash report list.
        main()->runCommand(QStringLiteral("mnuKarKasaRap"));
        // The cash report list opens without a register, and its "Nowy" button is enabled. The
        // register check happens only on click.
        auto *raporty = main()->findChild<QWidget *>(QStringLiteral("karKARAP"));
        QVERIFY(raporty);
        auto *nowy = raporty->findChild<QPushButton *>(QStringLiteral("cmdNowy"));
        QVERIFY(nowy && nowy->isEnabled());
        d.expectMessage(QStringLiteral("Dla wykonania operacji niezbędne jest zdefiniowanie przynajmniej "
                                       "jednego rejestru kasowego. Chcesz zdefiniować rejestr teraz?"),
                        QString(), MsgAnswer::No);
        nowy->click();
        // After No, the new-report window was not created.
        QVERIFY(!main()->findChild<QWidget *>(QStringLiteral("dokKARAP")));
    }

    // A file given on the command line is added to the handy list under its base name, with its
    // absolute path, and opened for this run only.
    void commandLineDatabaseIsAddedAndOpened()
    {
        resetStore();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({m_c}));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(m_c));
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("Demo"));
        QCOMPARE(lumo::RegKeyValueGet(lumo::BasesKey() + QStringLiteral("\\Demo"), QStringLiteral("Folder")),
                 std::optional<QString>(QFileInfo(m_c).absoluteFilePath()));
        // The counts are those of the file apptest::makeDb creates.
        QCOMPARE(main()->cmbKasaRejestr()->ListCount(), 3);
        QCOMPARE(main()->cmbOkres()->ListCount(), 2);
        // The choice is for this run: the store keeps its remembered database.
        QCOMPARE(stored(QStringLiteral("Baza")), QStringLiteral("<none>"));
    }

    // The file is spoilt after its check and before the session opens it: the
    // program starts without a database instead of with its menus on.
    void fileSpoiltBetweenCheckAndConnect()
    {
        // The file is removed first, since another case also writes a file of this name in the
        // same folder.
        const QString path = m_dir.filePath(QStringLiteral("Zepsuta.mdb"));
        QFile::remove(path);
        apptest::makeDb(path);
        resetStore();
        // The default check steps are copied and only setUser is wrapped. The real step runs
        // first, then the file is overwritten with 4096 bytes of 'x', so the check passes and the
        // connect that follows fails.
        lumo::BaseCheckSteps steps = lumo::DefaultBaseCheckSteps();
        const auto setUser = steps.setUser;
        steps.setUser = [&](lumo::Database *db, const QString &user) {
            setUser(db, user);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        };
        // The steps are put back right after Main, before any check, so a failed QVERIFY cannot
        // leave the wrapped steps installed for later cases.
        const lumo::BaseCheckSteps previous = lumo::setBaseCheckSteps(steps);
        lumotest::ScriptedDesktop d;
        const bool started = lumo::Main({path});
        lumo::setBaseCheckSteps(previous);
        // Main still reports a successful start. The failure shows up only as a "BaseConnect"
        // report and disabled commands.
        QVERIFY(started);
        QVERIFY(!lumo::BaseConnected());
        QVERIFY2(m_reports.contains(QStringLiteral("BaseConnect")), qPrintable(m_reports.join(QLatin1Char(','))));
        for (const QString &name : kDatabaseCommands)
            QVERIFY2(!main()->command(name)->isEnabled(), qPrintable(name));
    }

    // A file given on the command line that fails its check stays off the
    // handy list, so later starts know nothing of it.
    void commandLineFileThatFailsIsNotAdded()
    {
        // A plain text file with an .mdb name, 100 copies of one line.
        const QString path = m_dir.filePath(QStringLiteral("notatki.mdb"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("To nie jest baza danych, tylko notatki.\n").repeated(100));
        }
        resetStore();
        // A password the check may ask for is not given.
        lumo::BaseCheckSteps steps = lumo::DefaultBaseCheckSteps();
        // Any password question the check asks is refused.
        steps.askPassword = [](const QString &, QString &) { return false; };
        const lumo::BaseCheckSteps previous = lumo::setBaseCheckSteps(steps);
        const QString refused =
            QStringLiteral("Baza danych podana przy uruchomieniu programu: ") + path
            + QStringLiteral(" nie może zostać otwarta i nie została dodana do podręcznej listy baz.");
        bool started = false;
        QStringList shown;
        {
            // The check may explain the file in its own words first; what
            // matters here is the closing message and the list.
            lumotest::ScriptedDesktop d;
            // The sink takes unplanned messages silently. The texts are copied out before the
            // desktop is destroyed, and are checked after it.
            d.setFailureSink([](const QString &) {});
            started = lumo::Main({path});
            for (const lumo::MessageRequest &m : std::as_const(d.messages))
                shown << m.text;
        }
        lumo::setBaseCheckSteps(previous);
        QVERIFY(started);
        QVERIFY(!lumo::BaseConnected());
        // The last message must be the refusal, and the handy list may be mentioned only once
        // among all messages.
        QVERIFY2(!shown.isEmpty() && shown.last() == refused, qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(shown.filter(QStringLiteral("podręcznej listy baz")).size(), 1);
        QStringList names;
        // The handy list has no entries at all, so the failed file was never written there.
        lumo::RegKeyEnum(lumo::BasesKey(), names);
        QCOMPARE(names, QStringList());
        QCOMPARE(main()->cmbBaza()->ListCount(), 0);
        QCOMPARE(stored(QStringLiteral("Baza")), QStringLiteral("<none>"));
        // Stops this first start so the second Main below starts fresh. init is not rerun, so
        // m_reports keeps the first start's reports.
        cleanup();
        // The next start has nothing to complain about.
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QVERIFY(!lumo::BaseConnected());
        QCOMPARE(d.messages.size(), 0);
    }

    // Only A is remembered. The missing command-line file is reported once, and the start goes on
    // as if no argument was given.
    void commandLineMissingFileIsReported()
    {
        rememberTwo(QStringLiteral("A"), QString(), QString(), QString());
        const QString path = m_dir.filePath(QStringLiteral("nie ma.mdb"));
        lumotest::ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Nie znaleziono pliku bazy danych podanego przy uruchomieniu programu: ") + path
                            + QStringLiteral(". Sprawdź nazwę pliku, dysk lub połączenie sieciowe."),
                        QString(), MsgAnswer::Ok);
        // The message is answered Ok. The ScriptedDesktop fails on any message it was not told to
        // expect.
        QVERIFY(lumo::Main({path}));
        // The remembered database is opened as without the argument.
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("A"));
        QCOMPARE(main()->cmbBaza()->ListCount(), 2);
        QStringList names;
        lumo::RegKeyEnum(lumo::BasesKey(), names);
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    // Settings that cannot be read or written are said once at start; the
    // program goes on with its defaults.
    void unusableSettingsAreSaidAtStart()
    {
        // A folder takes the place of the settings file, so opening the store must fail. Its
        // problem text is read first so it can be the expected message.
        const QString folder = m_dir.filePath(QStringLiteral("ustawienia/settings.db"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!lumo::OpenSettingsStore(folder));
        const QString problem = lumo::SettingsStoreProblem();
        bool started = false;
        {
            lumotest::ScriptedDesktop d;
            d.expectMessage(problem, QString(), MsgAnswer::Ok);
            started = lumo::Main({});
        }
        // The real store is reopened before the checks, so a failed check cannot leave later cases
        // without settings.
        QVERIFY(lumo::OpenSettingsStore(lumo::UserDataFolder() + QStringLiteral("/settings.db")));
        QVERIFY(started);
        // The message names the cause: a folder where the settings file should be.
        QVERIFY(problem.startsWith(QStringLiteral("Nie można odczytać ani zapisać ustawień programu: ")));
        QVERIFY(problem.contains(QStringLiteral("w miejscu pliku ustawień jest folder")));
        QVERIFY(main());
        QVERIFY(!lumo::BaseConnected());
    }

    // A second A.mdb, in another folder, given on the command line. The existing entry keeps its
    // path, and the new file is stored under "A (2)".
    void commandLineDatabaseKeepsAnEntryOfTheSameName()
    {
        // Another A.mdb, in another folder, given on the command line.
        rememberTwo(QStringLiteral("A"), QString(), QString(), QString());
        QDir(m_dir.path()).mkpath(QStringLiteral("inna"));
        const QString other = m_dir.filePath(QStringLiteral("inna/A.mdb"));
        // The file is made only if it is not already there, so a repeated run in the same folder
        // reuses it.
        if (!QFileInfo::exists(other))
            apptest::makeDb(other);
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({other}));
        QCOMPARE(lumo::RegKeyValueGet(lumo::BasesKey() + QStringLiteral("\\A"), QStringLiteral("Folder")),
                 std::optional<QString>(m_a));
        QCOMPARE(lumo::RegKeyValueGet(lumo::BasesKey() + QStringLiteral("\\A (2)"), QStringLiteral("Folder")),
                 std::optional<QString>(QFileInfo(other).absoluteFilePath()));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(other));
        // The combo now lists A, B and "A (2)".
        QCOMPARE(main()->cmbBaza()->ListCount(), 3);
    }

    // Register 2 and 3.2024 remembered. Fake windows of several names and tags record what they
    // hear when the register combo changes.
    void registerChangeReachesTheCashWindows()
    {
        rememberTwo(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2024"));
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        window(QStringLiteral("karKADOK"), QStringLiteral("kartoteka"));
        window(QStringLiteral("karKAROZ"), QStringLiteral("kartoteka"));
        window(QStringLiteral("dlgParRejKasa"), QString());
        window(QStringLiteral("dokKARAP"), QStringLiteral("dokument"));
        window(QStringLiteral("karkadok"), QStringLiteral("kartoteka")); // names count case
        window(QStringLiteral("dokKADOK"), QStringLiteral("dokument"));
        calls().clear();
        // Only the named cash windows hear of the change, in the order they were made. karKAROZ
        // and the lower-case "karkadok" hear nothing. dlgParRejKasa gets its NumRejestr before
        // RejestrChange.
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(1)));
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
        QCOMPARE(lumo::KasaRejestr().waluta, QStringLiteral("PLN"));
        QCOMPARE(calls(),
                 QStringList({"karKADOK.RejestrChange", "dlgParRejKasa.NumRejestr=1", "dlgParRejKasa.RejestrChange",
                              "dokKARAP.RejestrChange", "dokKADOK.RejestrChange"}));

        // A register without a numbering template counts as none; the windows still hear of it.
        calls().clear();
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(3)));
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
        QCOMPARE(lumo::KasaRejestr().nazwa, QString());
        // Register 3 is reported as register 0 with no name. The windows are still told, and
        // dlgParRejKasa's number becomes 0.
        QCOMPARE(calls().first(), QStringLiteral("karKADOK.RejestrChange"));
        QVERIFY(calls().contains(QStringLiteral("dlgParRejKasa.NumRejestr=0")));

        // Set by code under the suppression flag: nothing is told.
        calls().clear();
        // With clicks blocked, the combo's new value is not applied: no window is told, and the
        // current register stays 0.
        main()->cmbKasaRejestr()->setBlockClick(true);
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(2)));
        main()->cmbKasaRejestr()->setBlockClick(false);
        QVERIFY(calls().isEmpty());
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
    }

    // "Baza > Użytkownicy > OK" reads the user again with his registers:
    // the register chosen in the toolbar (the open lists' one) stays chosen,
    // and so does the month, not the ones remembered at the start.
    void theWorkingContextOutlastsTheUsersWindow()
    {
        // The users' window opener is replaced by one that does nothing, which counts as closing
        // with OK. The scope guard puts the real opener back even if a check fails.
        rememberTwo(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2024"));
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(1)));
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
        // The users' window closed with OK at once.
        const lumo::WindowOpener real =
            lumo::setWindowOpener(QStringLiteral("dlgBazaUzyt"), [](const lumo::WindowOpenRequest &) {});
        auto restore = qScopeGuard([&] { lumo::setWindowOpener(QStringLiteral("dlgBazaUzyt"), real); });
        // After the command the toolbar's register 1 and the month 3.2024 are still current, not
        // the remembered register 2.
        main()->runCommand(QStringLiteral("mnuBazaUzyt"));
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
        QCOMPARE(main()->cmbKasaRejestr()->Value().toLongLong(), 1);
        QCOMPARE(lumo::OkresBiezacy().miesiac, qint16(3));
        QCOMPARE(lumo::OkresBiezacy().rok, qint16(2024));
    }

    // From 12.2025 to 3.2024. Only two windows hear of it, and a failure inside one of them
    // reaches neither the reporter nor the user.
    void monthChangeReachesListsAndBalances()
    {
        rememberTwo(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("2025"));
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        // This fake throws while handling the month change. The test requires that this is neither
        // reported nor shown.
        window(QStringLiteral("karKADOK"), QStringLiteral("kartoteka"), true, true); // fails inside
        auto *contractors = new QWidget;                                             // a list without MonthChange
        contractors->setObjectName(QStringLiteral("karSWKON"));
        contractors->setProperty("Tag", QStringLiteral("kartoteka"));
        // A plain widget registered like a loaded window. It goes into m_windows so cleanup
        // deletes it.
        lumo::RegisterLoadedWindow(contractors);
        m_windows.append(contractors);
        window(QStringLiteral("dokKARAP"), QStringLiteral("dokument"));
        window(QStringLiteral("wykSaldo"), QStringLiteral("bilans"));
        // Tag "Kartoteka" differs from "kartoteka" only in case, and this window gets no
        // MonthChange.
        window(QStringLiteral("karKARAP"), QStringLiteral("Kartoteka")); // Tag compared exactly
        calls().clear();
        main()->cmbOkres()->setValue(QStringLiteral("3.2024"));
        QCOMPARE(lumo::OkresBiezacy().miesiac, qint16(3));
        QCOMPARE(lumo::OkresBiezacy().rok, qint16(2024));
        // dokKARAP, tagged "dokument", is not told of a month change either.
        QCOMPARE(calls(), QStringList({"karKADOK.MonthChange", "wykSaldo.MonthChange"}));
        QVERIFY(m_reports.isEmpty());
        QVERIFY(d.messages.isEmpty());
    }

    // The run command: the demo database made by the database tool, given on
    // the command line of a first start. LUMO_SCREENSHOT names a file that
    // receives a picture of the window once a register and month are chosen.
    void demoDatabaseFromTheCommandLine()
    {
        const QString demo = m_dir.filePath(QStringLiteral("demo/Demo.mdb"));
        QDir().mkpath(QFileInfo(demo).path());
        // The database tool is run from the build folder with --demo to write the file.
        // waitForFinished(-1) waits without a time limit.
        QProcess zendor;
        zendor.start(QStringLiteral(LUMO_BUILD_DIR "/zendor"), {QStringLiteral("--demo"), demo});
        QVERIFY(zendor.waitForFinished(-1));
        QCOMPARE(zendor.exitCode(), 0);
        resetStore();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({demo}));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("Demo"));
        QVERIFY(main()->cmbKasaRejestr()->ListCount() >= 1);
        QVERIFY(main()->cmbOkres()->ListCount() >= 1);
        QVERIFY(main()->command(QStringLiteral("mnuKartoteka"))->isEnabled());
        QVERIFY(!lumo::CurrentUserKey().isEmpty());
        QVERIFY(m_reports.isEmpty());
        // Nothing remembered yet: the user picks the register and the month.
        main()->cmbKasaRejestr()->setListIndex(0);
        const QDate today = QDate::currentDate();
        main()->cmbOkres()->setValue(QStringLiteral("%1.%2").arg(today.month()).arg(today.year()));
        if (main()->cmbOkres()->ListIndex() < 0)
            main()->cmbOkres()->setListIndex(0);
        QVERIFY(lumo::KasaRejestr().indrka > 0);
        QVERIFY(lumo::OkresBiezacy().miesiac > 0);
        const QString shot = qEnvironmentVariable("LUMO_SCREENSHOT");
        // The picture is taken only when LUMO_SCREENSHOT is set. The short wait lets the resized
        // window repaint before grab.
        if (!shot.isEmpty()) {
            main()->showNormal();
            main()->resize(1280, 800);
            QTest::qWait(300);
            QVERIFY(main()->grab().save(shot));
        }
    }

    // Only "month.year" gives numbers. An empty value, a leading point or no point gives 0 and 0.
    void okresParse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::newRow("december") << "12.2025" << 12 << 2025;
        QTest::newRow("march") << "3.2024" << 3 << 2024;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("point first") << ".2024" << 0 << 0;
        QTest::newRow("no point") << "032024" << 0 << 0;
    }
    void okresParse()
    {
        QFETCH(QString, value);
        QFETCH(int, month);
        QFETCH(int, year);
        // Both start at -1, so the test also proves the parser writes 0 on failure rather than
        // leaving them untouched.
        qint16 m = -1, y = -1;
        lumo::OkresParseValue(value, m, y);
        QCOMPARE(int(m), month);
        QCOMPARE(int(y), year);
    }

    // 70000 does not fit the qint16 StartKon. Reading the register reports OdczytKasaRejestr and
    // keeps what was read before. Once the value is 7, it reads cleanly.
    void startContractorGroupOutOfRangeIsReported()
    {
        rememberTwo(QStringLiteral("A"), QStringLiteral("1"), QString(), QString());
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        // The setting is written straight into the open database. m_reports is cleared after it,
        // so only the read below is judged.
        lumo::BaseParSave(lumo::DaoDatabase(), QStringLiteral("Rej1StartKon"), QStringLiteral("70000"));
        m_reports.clear();
        lumo::OdczytKasaRejestr();
        QCOMPARE(m_reports, QStringList({QStringLiteral("OdczytKasaRejestr")}));
        QCOMPARE(lumo::KasaRejestr().indrka, 1); // the fields read before the failure stay
        lumo::BaseParSave(lumo::DaoDatabase(), QStringLiteral("Rej1StartKon"), QStringLiteral("7"));
        m_reports.clear();
        lumo::OdczytKasaRejestr();
        QVERIFY(m_reports.isEmpty());
        QCOMPARE(lumo::KasaRejestr().StartKon, qint16(7));
    }

    // A file that does not open leaves the database open before as it was:
    // never closed, its windows not told anything.
    void switchToBrokenFileKeepsTheOpenDatabase()
    {
        // A stays open while a 4096-byte file of 'x' is offered through the combo.
        rememberTwo(QStringLiteral("A"), QStringLiteral("1"), QString(), QString());
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        const QString broken = m_dir.filePath(QStringLiteral("Zepsuta.mdb"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // The broken file is added to the combo only, not to the stored handy list.
        main()->cmbBaza()->AddEntry(broken, QStringLiteral("Zepsuta"));
        window(QStringLiteral("karKADOK"), QStringLiteral("kartoteka"));
        window(QStringLiteral("dlgParRejKasa"), QString());
        window(QStringLiteral("frmAbout"), QString());
        calls().clear();
        // Opening it fails with a "BaseConnect" report. The session stays on A, the combo shows A
        // again, and no registered window is told anything.
        main()->cmbBaza()->setValue(broken);
        QVERIFY2(m_reports.contains(QStringLiteral("BaseConnect")), qPrintable(m_reports.join(QLatin1Char(','))));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(m_a));
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("A"));
        QVERIFY(calls().isEmpty());

        // Choosing the open database again changes nothing.
        calls().clear();
        // Choosing the database already open does not reopen it and tells no window.
        main()->cmbBaza()->setValue(m_a);
        QVERIFY(calls().isEmpty());

        // A working switch: B is opened, its context read, the windows told.
        main()->cmbBaza()->setValue(m_b);
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(m_b));
        QVERIFY(lumo::PakietProgramy().JestQB);
        QCOMPARE(lumo::KasaRejestr().indrka, 1); // back to the remembered register
        // Only the windows that take part in a database change hear BaseChange, in the order they
        // were made. frmAbout is not told.
        QCOMPARE(calls(), QStringList({"karKADOK.BaseChange", "dlgParRejKasa.BaseChange"}));
    }

    // Even when the open file was replaced by garbage behind the program's
    // back, a switch that fails keeps the connection it had.
    void switchWithBothFilesBrokenKeepsTheSession()
    {
        // A copy of A is used so overwriting it below leaves m_a intact for later cases. An older
        // copy from an earlier case is removed first.
        const QString copy = m_dir.filePath(QStringLiteral("Kopia.mdb"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_a, copy));
        resetStore();
        lumo::RegBaseKeySave(QStringLiteral("Kopia"), copy);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), QStringLiteral("1"));
        lumo::RegPakietKeyOpen();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
        const QString broken = m_dir.filePath(QStringLiteral("Zepsuta2.mdb"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'y'));
        }
        // The open file is replaced by garbage behind the program's back.
        QVERIFY(QFile::copy(broken, copy + QStringLiteral(".new")));
        // The garbage replaces the open file by renaming over it, so its path names a broken file
        // while the session is connected.
        QVERIFY(
            ::rename(QFile::encodeName(copy + QStringLiteral(".new")).constData(), QFile::encodeName(copy).constData())
            == 0);
        main()->cmbBaza()->AddEntry(broken, QStringLiteral("Zepsuta2"));
        window(QStringLiteral("karKADOK"), QStringLiteral("kartoteka"));
        calls().clear();
        // Switching to a second broken file fails too. The session keeps the copy's path and
        // register 1, and no window is told.
        main()->cmbBaza()->setValue(broken);
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(copy));
        QVERIFY(calls().isEmpty());
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
    }

    // "Zapisz przy wyjsciu" is either "1" or "0".
    void closingStoresChoices_data()
    {
        QTest::addColumn<QString>("zapisz");
        QTest::newRow("kept at exit") << "1";
        QTest::newRow("not kept") << "0";
    }
    // The database, register and month are all changed, then the window is closed. With "1" the
    // new choices are stored. With "0" the store keeps the ones written before the start.
    void closingStoresChoices()
    {
        QFETCH(QString, zapisz);
        rememberTwo(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("2025"));
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Zapisz przy wyjsciu"), zapisz);
        lumo::RegPakietKeyOpen();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        main()->cmbBaza()->setValue(m_b);
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(1)));
        main()->cmbOkres()->setValue(QStringLiteral("3.2024"));
        // Closing is what stores the choices. cleanup later deletes the closed window.
        main()->close();
        if (zapisz == QLatin1String("1")) {
            QCOMPARE(stored(QStringLiteral("Baza")), QStringLiteral("B"));
            QCOMPARE(stored(QStringLiteral("Rejestr kasowy")), QStringLiteral("1"));
            QCOMPARE(stored(QStringLiteral("Miesiac")), QStringLiteral("3"));
            QCOMPARE(stored(QStringLiteral("Rok")), QStringLiteral("2024"));
        } else {
            QCOMPARE(stored(QStringLiteral("Baza")), QStringLiteral("A"));
            QCOMPARE(stored(QStringLiteral("Rejestr kasowy")), QStringLiteral("2"));
            QCOMPARE(stored(QStringLiteral("Miesiac")), QStringLiteral("12"));
            QCOMPARE(stored(QStringLiteral("Rok")), QStringLiteral("2025"));
        }
    }

    // Sizes the program offers set the window to exactly that many pixels. An empty or unknown
    // size maximises it.
    void resolutionSet_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("1024x768") << "1024x768" << false << QSize(1024, 768);
        QTest::newRow("640x480") << "640x480" << false << QSize(640, 480);
        QTest::newRow("empty") << "" << true << QSize();
        QTest::newRow("unknown") << "1280x1024" << true << QSize();
    }
    void resolutionSet()
    {
        QFETCH(QString, size);
        QFETCH(bool, maximised);
        QFETCH(QSize, pixels);
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        w.ResolutionSet(size);
        QCOMPARE(w.isMaximized(), maximised);
        if (!maximised)
            QCOMPARE(w.size(), pixels);
    }

    // Every band of the cool bar and every status panel shows in full at the
    // window sizes the program offers; the toolbar gives way first.
    void bandsFitSmallWindows_data()
    {
        // At 640x480 the progress band is not required to fit, and neither are the toolbar buttons
        // past the first two.
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("progress");
        QTest::newRow("640x480") << "640x480" << false;
        QTest::newRow("800x600") << "800x600" << true;
        QTest::newRow("1024x768") << "1024x768" << true;
    }
    void bandsFitSmallWindows()
    {
        QFETCH(QString, size);
        QFETCH(bool, progress);
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        w.ResolutionSet(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The short wait lets the toolbar finish laying out its bands after the window is exposed.
        QTest::qWait(50);
        auto *cool = w.findChild<QToolBar *>(QStringLiteral("coolMenu"));
        QVERIFY(cool);
        const QRect inside = cool->rect();
        // A widget counts as shown if it is visible and its whole rectangle, mapped into the cool
        // bar, lies inside the bar.
        auto shown = [&](QWidget *x) {
            return x->isVisibleTo(&w) && inside.contains(QRect(x->mapTo(cool, QPoint(0, 0)), x->size()));
        };
        QStringList bands = {"pboxBaza", "pboxDzial", "pboxMiesiac"};
        if (progress)
            bands << "Probar";
        for (const QString &name : bands) {
            auto *band = w.findChild<QWidget *>(name);
            QVERIFY2(band && shown(band), qPrintable(name));
        }
        // The combos stay wide enough to read a short name.
        QVERIFY(w.cmbKasaRejestr()->width() >= 45);
        QVERIFY(w.cmbOkres()->width() >= w.cmbOkres()->fontMetrics().horizontalAdvance(QStringLiteral("12.2024")));
        QVERIFY(w.cmbBaza()->width() >= 80);
        // The toolbar keeps its first buttons in sight; from 800 pixels on every
        // one of them, nothing waits behind its arrow.
        QStringList tips{QStringLiteral("Dokumenty kasowe"), QStringLiteral("Raporty kasowe")};
        if (progress)
            tips << QStringLiteral("Drukuj...") << QStringLiteral("Rozrachunki") << QStringLiteral("Kontrahenci")
                 << QStringLiteral("Sumuj") << QStringLiteral("Filtr...");
        for (const QString &tip : tips) {
            QWidget *b = w.toolMenu()->widgetForAction(w.toolButton(tip));
            QVERIFY2(b && shown(b), qPrintable(tip));
            // Each required button must lie wholly inside the toolbar, not partly cut off or moved
            // behind the extension arrow.
            QVERIFY2(QRect(QPoint(0, 0), w.toolMenu()->size())
                         .contains(QRect(b->mapTo(w.toolMenu(), QPoint(0, 0)), b->size())),
                     qPrintable(tip));
        }
        QStatusBar *sb = w.statusBar();
        // Status panels 2 to 7 are each visible and wholly inside the status bar.
        for (int i = 2; i <= 7; ++i) {
            QLabel *p = w.statusPanel(i);
            QVERIFY2(p->isVisibleTo(&w) && sb->rect().contains(QRect(p->mapTo(sb, QPoint(0, 0)), p->size())),
                     qPrintable(p->objectName()));
        }
    }

    // The frame and the windows inside it carry the program's own icon, the
    // one the about box draws, never the toolkit's logo.
    void programIconEverywhere()
    {
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        w.resize(800, 600);
        w.show();
        // The icon for program key "LU" is the reference. Every icon is compared as a 64x64 ARGB32
        // image, so equal pictures match whatever the source format.
        const QImage own = lumo::SuiteProgramIcon(QStringLiteral("LU")).toImage();
        auto image = [](const QIcon &i) { return i.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32); };
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(image(w.windowIcon()), own.convertToFormat(QImage::Format_ARGB32));
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("karDOWOLNY"));
        // Adding the child through the frame wraps it in a maximised MDI subwindow, which gets the
        // same icon as the child itself.
        lumo::mainFrame()->addChild(child); // as every list window is added
        QMdiSubWindow *sw = w.mdiArea()->subWindowList().value(0);
        QVERIFY(sw && sw->isMaximized());
        QCOMPARE(image(sw->windowIcon()), own.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(image(child->windowIcon()), own.convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(image(QApplication::windowIcon()), own.convertToFormat(QImage::Format_ARGB32));
        delete sw; // a maximised child goes before its frame, as the program closes it
    }

    // "Uporządkuj ikony" lines up the minimised windows at the bottom and
    // leaves the others where the user put them.
    void arrangeIconsMovesOnlyTheMinimised()
    {
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMdiArea *area = w.mdiArea();
        QList<QMdiSubWindow *> subs;
        // Three subwindows with staggered geometry. Two are then minimised and moved to odd
        // places, so arranging must move them.
        for (int i = 0; i < 3; ++i) {
            auto *c = new QWidget;
            c->setWindowTitle(QStringLiteral("Okno %1").arg(i));
            QMdiSubWindow *s = area->addSubWindow(c);
            s->show();
            s->setGeometry(40 * i + 100, 30 * i + 20, 300, 200);
            subs << s;
        }
        subs[0]->showMinimized();
        subs[2]->showMinimized();
        subs[0]->move(250, 40);
        subs[2]->move(10, 10);
        const QRect normal = subs[1]->geometry();
        QAction *arrange = w.findChild<QAction *>(QStringLiteral("mnuOknoUporzadkuj"));
        QVERIFY(arrange && arrange->isEnabled());
        arrange->trigger();
        QCOMPARE(subs[1]->geometry(), normal);
        QVERIFY(subs[1]->isVisible() && !subs[1]->isMinimized());
        // Both minimised windows end on the viewport's bottom row, the leftmost at x 0, without
        // overlapping. The normal one keeps its geometry.
        const int bottom = area->viewport()->rect().bottom();
        QCOMPARE(subs[0]->geometry().bottom(), bottom);
        QCOMPARE(subs[2]->geometry().bottom(), bottom);
        QCOMPARE(qMin(subs[0]->x(), subs[2]->x()), 0);
        QVERIFY(!subs[0]->geometry().intersects(subs[2]->geometry()));
        qDeleteAll(subs); // the children go before their frame, as the program closes them
    }

    // A dictionary opened from the menu stands inside the work area, not over
    // the menus and the toolbar.
    void ownWindowsOpenInsideTheWorkArea()
    {
        // At 800x600, each dictionary opens as a top-level window owned by the main window. Its
        // whole frame must lie inside the MDI viewport's area on screen.
        rememberTwo(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2024"));
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        main()->ResolutionSet(QStringLiteral("800x600"));
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        for (const char *command : {"mnuSloOkresy", "mnuSloForma"}) {
            const int before = int(QApplication::topLevelWidgets().size());
            main()->runCommand(QString::fromLatin1(command));
            QWidget *opened = nullptr;
            // The window found is a visible top-level widget, not the main window itself, whose
            // parent belongs to the main window and whose name starts with "slo".
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t != main() && t->isVisible() && t->parentWidget() && t->parentWidget()->window() == main()
                    && t->objectName().startsWith(QLatin1String("slo")))
                    opened = t;
            QVERIFY2(opened, command);
            QVERIFY(int(QApplication::topLevelWidgets().size()) >= before);
            QMdiArea *area = main()->mdiArea();
            const QRect work(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            QVERIFY2(work.contains(opened->frameGeometry()), qPrintable(opened->objectName()));
            opened->close();
        }
    }

    // The widths of the bands are stored when the main window closes and
    // come back the next time on the same screen width.
    void bandWidthsKeptPerScreenWidth()
    {
        // The screen width is fixed at 1024, so the bands are stored under the "1024" subkey. That
        // subkey is deleted before and after, so no earlier run affects the widths.
        lumotest::ScriptedDesktop d;
        auto oldWidth = lumo::setScreenWidthSource([] { return 1024; });
        auto restore = qScopeGuard([&] { lumo::setScreenWidthSource(oldWidth); });
        const QString bars = lumo::ProgramKey() + QStringLiteral("\\Bar ") + lumo::ProgramTitle();
        lumo::RegKeyDeleteTree(bars, QStringLiteral("1024"));
        const QString key = bars + QStringLiteral("\\1024");
        int stored = 0;
        {
            lumo::mdiMenu w;
            w.ResolutionSet(QStringLiteral("1024x768"));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            auto *baza = w.findChild<QWidget *>(QStringLiteral("pboxBaza"));
            QVERIFY(baza);
            // The database band's width is stored in twips when the window closes, as "Bar 2
            // Width".
            stored = lumo::PxToTwips(baza, baza->width());
            w.close();
            QCOMPARE(lumo::RegValueRead(key, QStringLiteral("Bar 2 Width"), QStringLiteral("0")).toInt(), stored);
        }
        // The user's narrower database band comes back.
        QVERIFY(stored > 1500);
        lumo::RegValueSave(key, QStringLiteral("Bar 2 Width"), QStringLiteral("1500"));
        lumo::mdiMenu w;
        w.ResolutionSet(QStringLiteral("1024x768"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *baza = w.findChild<QWidget *>(QStringLiteral("pboxBaza"));
        // The band comes back at 1500 twips converted to pixels for this widget.
        QCOMPARE(baza->width(), lumo::TwipsToPx(baza, 1500));
        lumo::RegKeyDeleteTree(bars, QStringLiteral("1024"));
    }

    // "Drukuj" shows a printer, never the floppy disk of saving.
    void printButtonIsNoFloppy()
    {
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        // The print button's icon must differ from both floppy pictures of the style. Where the
        // theme has "document-print", it must be that icon.
        const QImage print = w.toolButton(QStringLiteral("Drukuj..."))->icon().pixmap(20, 20).toImage();
        QVERIFY(!print.isNull());
        for (QStyle::StandardPixmap floppy : {QStyle::SP_DialogSaveButton, QStyle::SP_DriveFDIcon})
            QVERIFY(print != w.style()->standardIcon(floppy).pixmap(20, 20).toImage());
        if (QIcon::hasThemeIcon(QStringLiteral("document-print")))
            QCOMPARE(print, QIcon::fromTheme(QStringLiteral("document-print")).pixmap(20, 20).toImage());
    }

    void timerAndKeyPanels()
    {
        lumotest::ScriptedDesktop d;
        lumo::mdiMenu w;
        QVERIFY(!w.mdiTimer()->isActive());
        // TimerSet(5) starts the timer with a 60000 ms interval. TimerSet(0) stops it.
        w.TimerSet(5);
        QVERIFY(w.mdiTimer()->isActive());
        QCOMPARE(w.mdiTimer()->interval(), 60000);
        w.TimerSet(0);
        QVERIFY(!w.mdiTimer()->isActive());
        // Panel 5 shows "CAPS" and panel 6 follows Num Lock. Each is enabled only while its key is
        // on. QTRY waits for the panels to catch up with the scripted key state.
        QCOMPARE(w.statusPanel(5)->text(), QStringLiteral("CAPS"));
        d.setKeyState(lumo::KeyState::CapsLock, true);
        d.setKeyState(lumo::KeyState::NumLock, false);
        QTRY_VERIFY(w.statusPanel(5)->isEnabled());
        QVERIFY(!w.statusPanel(6)->isEnabled());
    }

    void secondCopy()
    {
        resetStore();
        lumotest::ScriptedDesktop d;
        // "Instancje" at its default: no question even with a copy running.
        QLocalServer running;
        // A server left over from an earlier run is removed so listen can succeed.
        QLocalServer::removeServer(lumo::InstanceServerName());
        QVERIFY(running.listen(lumo::InstanceServerName()));
        // With "Instancje" at its default, InstanceCheck returns false and asks nothing.
        QVERIFY(!lumo::InstanceCheck());
        QVERIFY(d.messages.isEmpty());

        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Instancje"), QStringLiteral("0"));
        const QString question = QStringLiteral("Aplikacja o nazwie Lumo została już uruchomiona. "
                                                "Uruchomić drugą kopię aplikacji?");
        // With "Instancje" at "0", the user is asked. Answered No, InstanceCheck returns true, the
        // default button is 2, and the running copy receives "show" over the socket.
        d.expectMessage(question, QStringLiteral("Program Lumo"), MsgAnswer::No);
        QVERIFY(lumo::InstanceCheck());
        QCOMPARE(d.messages.last().defaultButton, 2);
        QCOMPARE(lumo::Desktop::programTitle(), QStringLiteral("Lumo"));
        QVERIFY(running.waitForNewConnection(2000));
        QLocalSocket *s = running.nextPendingConnection();
        // QTRY waits until the message has arrived or the socket has closed before reading it.
        QTRY_VERIFY(s->bytesAvailable() > 0 || s->state() != QLocalSocket::ConnectedState);
        QVERIFY(s->readAll().contains("show"));

        // Answered Yes, the second copy goes on, and its title gets "(1)" added. The test sets the
        // title back before the next check.
        d.expectMessage(question, QStringLiteral("Program Lumo"), MsgAnswer::Yes);
        QVERIFY(!lumo::InstanceCheck());
        QCOMPARE(lumo::Desktop::programTitle(), QStringLiteral("Lumo(1)"));
        lumo::Desktop::setProgramTitle(QStringLiteral("Lumo"));

        // No copy running: no question, the title stays.
        running.close();
        QVERIFY(!lumo::InstanceCheck());
        QCOMPARE(lumo::Desktop::programTitle(), QStringLiteral("Lumo"));
    }

    void helpFile()
    {
        // With no help folder set, the help file is looked for in "Help" beside the executable. A
        // set folder is used as given. The folder is cleared again so later cases see the default.
        lumo::Program().folderPomoc.clear();
        lumo::UstawPlikPomocy();
        QCOMPARE(lumo::HelpFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/Help/Lumo.html"));
        lumo::Program().folderPomoc = QStringLiteral("/opt/pomoc");
        lumo::UstawPlikPomocy();
        QCOMPARE(lumo::HelpFile(), QStringLiteral("/opt/pomoc/Lumo.html"));
        lumo::Program().folderPomoc.clear();
    }
};

LUMO_TEST(TstMainWindow)
#include "tst_mainwindow.moc"
