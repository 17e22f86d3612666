/*
 * Tests the quick list of databases: adding a file through the open-file dialog, reading the
 * registry entries at start, the compaction and backup schedules, the built-in backup, refilling
 * and renaming the combo, the real combo host and the replica commands. FakeHost plays the main
 * window's combo and menus, recording paths, names, selection, clicks, status lines and menu
 * calls; RecordingMaintenance records compaction and backup requests instead of running them. init
 * clears the in-memory list, the list of entry keys and the "Bazy danych" subtree under the suite
 * key, and points the archive and database folders into the temporary folder; cleanup restores the
 * check steps and the maintenance object and disconnects the database.
 */
#include "app/bazalista.h"
#include "app/bazalistcombo.h"
#include "controls/kvlcombo.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "admin/maintenance.h"
#include "core/dbadmin.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "dbcheckfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using lumo::MsgAnswer;
using lumotest::ScriptedDesktop;
using namespace dbchecktest;

namespace {

// The main window's database combo and menus, as plain lists.
class FakeHost : public lumo::BaseListHost {
public:
    // Paths and display names are kept at the same index; current is -1 while nothing is selected.
    QStringList values, texts;
    int current = -1;
    bool blocked = false;
    int clicks = 0;
    int menusEnabled = 0;
    QStringList status;
    bool replicaEnabled = true;

    bool comboExists(const QString &path) const override { return values.contains(path); }
    void comboAddEntry(const QString &path, const QString &text) override
    {
        values << path;
        texts << text;
    }
    void comboClear() override
    {
        values.clear();
        texts.clear();
        current = -1;
    }
    QString comboValue() const override { return values.value(current); }
    // A path not in the list gives index -1; a click is counted only while clicks are not blocked,
    // as a combo would fire its event.
    void comboSetValue(const QString &path) override
    {
        current = values.indexOf(path);
        if (!blocked)
            ++clicks;
    }
    QString comboText() const override { return texts.value(current); }
    // An unknown name keeps the current selection, as the real host does in kvlComboHost.
    void comboSetText(const QString &text) override
    {
        const int i = texts.indexOf(text);
        if (i >= 0)
            current = i;
    }
    int comboIndex() const override { return current; }
    void comboSetBlockClick(bool b) override { blocked = b; }
    void statusText(const QString &t) override { status << t; }
    void enableDatabaseMenus() override { ++menusEnabled; }
    void setReplicaCommandsEnabled(bool on) override { replicaEnabled = on; }
};

// Records the maintenance work asked for, in order.
class RecordingMaintenance : public lumo::DatabaseMaintenance {
public:
    QStringList calls;
    bool compact(const QString &path, const QString &password, const QString &entry) override
    {
        calls << QStringLiteral("compact ") + entry + QLatin1Char(' ') + password + QLatin1Char(' ')
                     + QFileInfo(path).fileName();
        return true;
    }
    // Records the entry, the last part of the target folder and " daily" for a daily copy; the
    // file, its password and the date are not recorded.
    bool backup(const QString &, const QString &, const QString &folder, const QString &entry, bool daily,
                const QDate &) override
    {
        calls << QStringLiteral("backup ") + entry + QLatin1Char(' ') + QDir(folder).dirName()
                     + (daily ? QStringLiteral(" daily") : QString());
        return true;
    }
};

// Registry key of one list entry, below BasesKey, separated by a backslash.
QString key(const QString &entry) { return lumo::BasesKey() + QLatin1Char('\\') + entry; }

// Gives an empty text for an absent value, so comparisons need no optional.
QString value(const QString &entry, const QString &name)
{
    return lumo::RegKeyValueGet(key(entry), name).value_or(QString());
}

// Writes the two values an entry needs to be read at start; active "0" makes BaseListRead skip it
// without any question.
void entry(const QString &name, const QString &path, const QString &active = QStringLiteral("1"))
{
    lumo::RegValueSave(key(name), QStringLiteral("Folder"), path);
    lumo::RegValueSave(key(name), QStringLiteral("Aktywna"), active);
}

} // namespace

class TstBazaLista : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    StepsRecorder m_steps;
    lumo::BaseCheckSteps m_previousSteps;
    // Installed for each test in init; the maintenance object it replaced is kept in
    // m_previousWork and restored in cleanup.
    RecordingMaintenance m_work;
    lumo::DatabaseMaintenance *m_previousWork = nullptr;
    // Whole program settings saved at start, since init changes both the archive and the database
    // folder.
    lumo::ProgramSettings m_savedProgram;

    QString file(const QString &name) { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedProgram = lumo::Program();
    }
    // The classes after this one find the program's folders as they were.
    void cleanupTestCase() { lumo::Program() = m_savedProgram; }
    void init()
    {
        m_steps = StepsRecorder();
        m_previousSteps = m_steps.install();
        m_work.calls.clear();
        m_previousWork = lumo::setDatabaseMaintenance(&m_work);
        lumo::BazaLista().clear();
        lumo::BazyKlucze().clear();
        // Deletes the stored list so entries written by one test are not read by the next.
        lumo::RegKeyDeleteTree(lumo::SuiteKey(), QStringLiteral("Bazy danych"));
        lumo::Program().folderArchiwum = file(QStringLiteral("archiwum"));
        lumo::Program().folderBaza = m_dir.path();
        lumo::ParProgCache() = {};
    }
    void cleanup()
    {
        lumo::setBaseCheckSteps(m_previousSteps);
        lumo::setDatabaseMaintenance(m_previousWork);
        lumo::BaseDisconnect();
    }

    // Adding a protected file: the user picks it in the open dialog, agrees to list it, and the
    // check opens it with the one typed password.
    void addWritesTheEntryWithItsCreationValues()
    {
        const QString path = file(QStringLiteral("Firma.mdb"));
        makeDb(path, {.password = QStringLiteral("h1")});
        FakeHost host;
        ScriptedDesktop d;
        d.expectOpenFile(path);
        d.expectMessage(QStringLiteral("Dodać bazę: Firma do podręcznej listy baz?"), QString(), MsgAnswer::Yes);
        m_steps.passwordAnswers = {QStringLiteral("h1")};
        QVERIFY(lumo::BaseListAdd(host));
        QCOMPARE(d.fileRequests.value(0).title, QStringLiteral("Wskaż bazę danych programu Lumo"));
        QCOMPARE(d.fileRequests.value(0).folder, m_dir.path());
        // The question's default button is 1, while the missing-file question in readAtStart uses
        // 2.
        QCOMPARE(d.messages.value(0).defaultButton, 1);

        const QList<QPair<QString, QString>> expected = {
            {QStringLiteral("Folder"), path},
            {QStringLiteral("Aktywna"), QStringLiteral("1")},
            {QStringLiteral("Defragmentacja"), QStringLiteral("0")},
            {QStringLiteral("Defragmentacja potwierdz"), QStringLiteral("0")},
            {QStringLiteral("Defragmentacja co dni"), QStringLiteral("30")},
            {QStringLiteral("Defragmentacja data"), QString()},
            {QStringLiteral("Kopia"), QStringLiteral("0")},
            {QStringLiteral("Kopia potwierdz"), QStringLiteral("0")},
            {QStringLiteral("Kopia co dni"), QStringLiteral("3")},
            {QStringLiteral("Kopia data"), QString()},
            {QStringLiteral("Kopia folder"), file(QStringLiteral("archiwum"))},
        };
        // The count is compared first so an extra value written on creation fails the test, then
        // each of the eleven values is checked by its raw stored text.
        const QStringList names = lumo::Settings().valueNames(key(QStringLiteral("Firma"))).value_or(QStringList());
        QCOMPARE(names.size(), expected.size());
        for (const auto &[name, v] : expected) {
            const auto raw = lumo::Settings().rawValue(key(QStringLiteral("Firma")), name);
            QVERIFY2(raw.has_value(), qPrintable(name));
            QCOMPARE(raw->data.value_or(QString()), v);
        }
        // The combo, the list and the session.
        QCOMPARE(host.values, QStringList{path});
        QCOMPARE(host.texts, QStringList{QStringLiteral("Firma")});
        QCOMPARE(host.current, 0);
        QCOMPARE(host.clicks, 0); // selected with the event blocked
        QCOMPARE(lumo::BazaLista().size(), 1);
        QCOMPARE(lumo::BazaLista()[0].name, QStringLiteral("Firma.mdb"));
        QCOMPARE(lumo::BazaLista()[0].password, QStringLiteral("h1"));
        QCOMPARE(lumo::BazaLista()[0].userKey, QStringLiteral("AD"));
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(lumo::DaoDatabase()->path(), path);
        QCOMPARE(host.menusEnabled, 1);

        // The same file again: no new entry and no question.
        lumo::BaseDisconnect();
        d.expectOpenFile(path);
        m_steps.passwordAnswers = {QStringLiteral("h1")};
        QVERIFY(lumo::BaseListAdd(host));
        QCOMPARE(host.values.size(), 1);
        QCOMPARE(lumo::BazaLista().size(), 1);
    }

    // Adding still succeeds when the later connect fails, but the failure goes to the error
    // reporter from "BaseConnect" and the database menus stay off.
    void addWhoseConnectFailsLeavesTheMenusOff()
    {
        const QString path = file(QStringLiteral("Znika.mdb"));
        makeDb(path);
        // The file goes away between its check and the connect.
        lumo::BaseCheckSteps gone = lumo::setBaseCheckSteps({}); // the recorder's, from init
        auto login = gone.login;
        gone.login = [login, path](lumo::Database *db, QString &user, bool close) {
            QFile::remove(path);
            return login(db, user, close);
        };
        lumo::setBaseCheckSteps(gone);
        FakeHost host;
        ScriptedDesktop d;
        ReportRecorder reports;
        d.expectOpenFile(path);
        d.expectMessage(QStringLiteral("Dodać bazę: Znika do podręcznej listy baz?"), QString(), MsgAnswer::No);
        QVERIFY(lumo::BaseListAdd(host));
        QVERIFY(!lumo::BaseConnected());
        QCOMPARE(reports.reports.value(0).first, QStringLiteral("BaseConnect"));
        QCOMPARE(host.menusEnabled, 0);
    }

    // A cancelled dialog and a foreign file return false; a file kept for this session only, and a
    // replica, are added to the combo and the in-memory list but nothing reaches the registry.
    void addWithoutRegistryOrRefused()
    {
        const QString kept = file(QStringLiteral("Tylko teraz.mdb"));
        const QString replica = file(QStringLiteral("Replika Firma.mdb"));
        const QString foreign = file(QStringLiteral("Obca.mdb"));
        makeDb(kept);
        makeDb(replica);
        makeDb(foreign, {.dbprg = false});
        FakeHost host;
        ScriptedDesktop d;
        d.expectOpenFile(QString()); // cancelled
        QVERIFY(!lumo::BaseListAdd(host));
        d.expectOpenFile(kept);
        d.expectMessage(QStringLiteral("Dodać bazę: Tylko teraz do podręcznej listy baz?"), QString(), MsgAnswer::No);
        QVERIFY(lumo::BaseListAdd(host));
        d.expectOpenFile(replica); // a replica is never offered for the list
        QVERIFY(lumo::BaseListAdd(host));
        d.expectOpenFile(foreign);
        d.expectMessage(
            QStringLiteral("Baza: ") + foreign
                + QStringLiteral(" nie posiada struktury danych dla programu: Lumo. Baza nie może zostać "
                                 "otwarta. Program może otworzyć tylko bazy utworzone przez program Zendor."),
            QStringLiteral("Błąd otwarcia bazy"), MsgAnswer::Ok);
        QVERIFY(!lumo::BaseListAdd(host));
        QCOMPARE(host.texts, (QStringList{QStringLiteral("Tylko teraz"), QStringLiteral("Replika Firma")}));
        // The replica, added last, is the selected entry.
        QCOMPARE(host.current, 1);
        QCOMPARE(lumo::BazaLista().size(), 2);
        QVERIFY(!lumo::RegKeyExists(lumo::BasesKey()));
    }

    // Reads seven entries in the order of BazyKlucze: the second entry for A's path is dropped, B
    // without the program's row is dropped silently, C opens its replica from the replica folder,
    // the inactive one is skipped without a question, and of the two missing files the one
    // answered Yes loses its key while the one answered No keeps it.
    void readAtStart()
    {
        const QString a = file(QStringLiteral("A.mdb"));
        const QString b = file(QStringLiteral("B.mdb"));
        const QString replicaFolder = file(QStringLiteral("repliki"));
        QDir().mkpath(replicaFolder);
        makeDb(a);
        makeDb(b, {.luRow = false}); // left out silently
        makeDb(replicaFolder + QStringLiteral("/Replika C.mdb"));
        entry(QStringLiteral("A"), a);
        entry(QStringLiteral("A drugi raz"), a);
        entry(QStringLiteral("B"), b);
        entry(QStringLiteral("C"), file(QStringLiteral("C.mdb")));
        lumo::RegValueSave(key(QStringLiteral("C")), QStringLiteral("Replika"), QStringLiteral("1"));
        lumo::RegValueSave(key(QStringLiteral("C")), QStringLiteral("Replika otworz"), QStringLiteral("1"));
        lumo::RegValueSave(key(QStringLiteral("C")), QStringLiteral("Replika folder"), replicaFolder);
        entry(QStringLiteral("Nieaktywna"), file(QStringLiteral("brak1.mdb")), QStringLiteral("0"));
        entry(QStringLiteral("Zgubiona"), file(QStringLiteral("brak2.mdb")));
        entry(QStringLiteral("Zostaw"), file(QStringLiteral("brak3.mdb")));
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("A"));
        lumo::BazyKlucze() = {QStringLiteral("A"),     QStringLiteral("A drugi raz"), QStringLiteral("B"),
                              QStringLiteral("C"),     QStringLiteral("Nieaktywna"),  QStringLiteral("Zgubiona"),
                              QStringLiteral("Zostaw")};
        FakeHost host;
        ScriptedDesktop d;
        auto missing = [](const QString &path) {
            return QStringLiteral("Brak dostępu do pliku bazy: ") + path
                   + QStringLiteral(". Sprawdź plik, dysk lub połączenie sieciowe. Usunąć wskazanie do bazy?");
        };
        d.expectMessage(missing(file(QStringLiteral("brak2.mdb"))), QString(), MsgAnswer::Yes);
        d.expectMessage(missing(file(QStringLiteral("brak3.mdb"))), QString(), MsgAnswer::No);
        QVERIFY(lumo::BaseListRead(host));
        QCOMPARE(d.messages.value(0).defaultButton, 2);

        QCOMPARE(host.texts, (QStringList{QStringLiteral("A"), QStringLiteral("Replika C")}));
        QCOMPARE(host.values.value(1), replicaFolder + QStringLiteral("/Replika C.mdb"));
        QCOMPARE(lumo::BazaLista().size(), 2);
        QCOMPARE(lumo::BazaLista()[1].name, QStringLiteral("Replika C.mdb"));
        // The entry named under the program key's "Baza" value is selected after reading.
        QCOMPARE(host.comboText(), QStringLiteral("A")); // the remembered database
        QVERIFY(!lumo::RegKeyExists(key(QStringLiteral("Zgubiona"))));
        QVERIFY(lumo::RegKeyExists(key(QStringLiteral("Zostaw"))));
        QVERIFY(lumo::RegKeyExists(key(QStringLiteral("Nieaktywna"))));
        QCOMPARE(host.status.value(0), QStringLiteral("Odczyt danych z podręcznej listy baz..."));
        QVERIFY(host.status.contains(QStringLiteral("Sprawdzanie bazy A.mdb...")));
        QVERIFY(host.status.contains(QStringLiteral("Sprawdzanie repliki bazy C.mdb...")));
        QCOMPARE(host.status.last(), QString());
        // Maintenance is left to the schedules, which are off here.
        QVERIFY(m_work.calls.isEmpty());
    }

    // When no entry is accepted, reading returns false and the combo stays empty.
    void nothingAccepted()
    {
        entry(QStringLiteral("Nieaktywna"), file(QStringLiteral("x.mdb")), QStringLiteral("0"));
        lumo::BazyKlucze() = {QStringLiteral("Nieaktywna")};
        FakeHost host;
        ScriptedDesktop d;
        QVERIFY(!lumo::BaseListRead(host));
        QVERIFY(host.values.isEmpty());
    }

    // With now at 2024-03-20 12:00 and 3 days, a last run at 2024-03-17 12:00:01 is due although
    // under 72 hours passed, while 2024-03-18 11:00 is not; with "7 dni" a run five days ago is
    // not yet due, "co tydzień" gives a run due one second later, an unreadable date counts as
    // never done, and the older "2024-03-19 12:00:00" form is still read.
    void scheduleDecides_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("due");
        const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
        auto t = [](const QDateTime &d) { return lumo::MaintenanceDateText(d); };
        QTest::newRow("off") << "0"
                             << "3"
                             << "" << false << false;
        QTest::newRow("off but forced") << "0"
                                        << "3" << t(now) << true << true;
        QTest::newRow("never done") << "1"
                                    << "3"
                                    << "" << false << true;
        QTest::newRow("unreadable date") << "1"
                                         << "30"
                                         << "wczoraj" << false << true;
        QTest::newRow("done today") << "1"
                                    << "3" << t(now.addSecs(-3600)) << false << false;
        QTest::newRow("interval just over") << "1"
                                            << "3" << t(now.addDays(-3).addSecs(-1)) << false << true;
        // Only the day of the last run counts (its midnight): three days after
        // any time of the 17th the run is due, after the 18th it is not yet.
        QTest::newRow("interval not over") << "1"
                                           << "3" << t(now.addDays(-2).addSecs(-3600)) << false << false;
        QTest::newRow("day of the run counts") << "1"
                                               << "3" << t(now.addDays(-3).addSecs(1)) << false << true;
        QTest::newRow("interval with text") << "1"
                                            << "7 dni" << t(now.addDays(-5)) << false << false;
        QTest::newRow("no interval") << "1"
                                     << "co tydzień" << t(now.addSecs(-1)) << false << true;
        QTest::newRow("old date format") << "1"
                                         << "3"
                                         << "2024-03-19 12:00:00" << false << false;
    }
    // Both kinds share the rows under their own value prefix; the schedule is found by the file's
    // path, must name the entry "Plan", and asks for confirmation exactly when it was forced.
    void scheduleDecides()
    {
        QFETCH(QString, on);
        QFETCH(QString, interval);
        QFETCH(QString, last);
        QFETCH(bool, force);
        QFETCH(bool, due);
        const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
        for (auto kind : {lumo::MaintenanceKind::Defrag, lumo::MaintenanceKind::Backup}) {
            const QString p =
                kind == lumo::MaintenanceKind::Defrag ? QStringLiteral("Defragmentacja") : QStringLiteral("Kopia");
            lumo::RegBaseKeySave(QStringLiteral("Plan"), file(QStringLiteral("Plan.mdb")));
            lumo::RegValueSave(key(QStringLiteral("Plan")), p, on);
            lumo::RegValueSave(key(QStringLiteral("Plan")), p + QStringLiteral(" co dni"), interval);
            lumo::RegValueSave(key(QStringLiteral("Plan")), p + QStringLiteral(" data"), last);
            const auto s = lumo::ReadMaintenanceSchedule(kind, file(QStringLiteral("Plan.mdb")), force, now);
            QCOMPARE(s.entry, QStringLiteral("Plan"));
            QCOMPARE(s.due, due);
            QCOMPARE(s.confirm, force);
        }
    }

    // With compaction on and confirmed and a daily backup on, the first start asks, compacts with
    // the stored password, reports success, then backs up; both dates are stored in a form
    // ParseMaintenanceDate reads.
    void startRunsCompactionThenBackupWhenDue()
    {
        const QString path = file(QStringLiteral("Plan.mdb"));
        makeDb(path, {.password = QStringLiteral("p9")});
        lumo::RegBaseKeySave(QStringLiteral("Plan"), path);
        const QString k = key(QStringLiteral("Plan"));
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja potwierdz"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia dzienna"), QStringLiteral("1"));
        lumo::RegValueSave(k, QStringLiteral("Kopia folder"), file(QStringLiteral("kopie")));
        lumo::BazyKlucze() = {QStringLiteral("Plan")};
        FakeHost host;
        {
            ScriptedDesktop d;
            m_steps.passwordAnswers = {QStringLiteral("p9")};
            d.expectMessage(QStringLiteral("Wykonana zostanie defragmentacja bazy: Plan. Ostatni raz defragmentacja "
                                           "została wykonana: ?. Wykonać defragmentację teraz?"),
                            QStringLiteral("Defragmentacja bazy"), MsgAnswer::Yes);
            d.expectMessage(QStringLiteral("Defragmentacja bazy: Plan została wykonana pomyślnie."),
                            QStringLiteral("Sukces"), MsgAnswer::Ok);
            QVERIFY(lumo::BaseListRead(host));
            // Default button 2 on the compaction question.
            QCOMPARE(d.messages.value(0).defaultButton, 2);
        }
        QCOMPARE(m_work.calls,
                 (QStringList{QStringLiteral("compact Plan p9 Plan.mdb"), QStringLiteral("backup Plan kopie daily")}));
        QVERIFY(
            lumo::ParseMaintenanceDate(value(QStringLiteral("Plan"), QStringLiteral("Defragmentacja data"))).isValid());
        QVERIFY(lumo::ParseMaintenanceDate(value(QStringLiteral("Plan"), QStringLiteral("Kopia data"))).isValid());

        // Next start: both dates are fresh, nothing is due.
        m_work.calls.clear();
        lumo::BazaLista().clear();
        FakeHost again;
        ScriptedDesktop d;
        m_steps.passwordAnswers = {QStringLiteral("p9")};
        QVERIFY(lumo::BaseListRead(again));
        QVERIFY(m_work.calls.isEmpty());

        // Refused compaction stores no date; a backup without a folder says so.
        lumo::RegValueSave(k, QStringLiteral("Defragmentacja data"), QString());
        lumo::RegValueSave(k, QStringLiteral("Kopia data"), QString());
        lumo::RegValueSave(k, QStringLiteral("Kopia folder"), QString());
        // With the entry's folder and the program's archive folder both empty, the backup has no
        // target and shows the folder message instead of running.
        lumo::Program().folderArchiwum.clear();
        d.expectMessage(QStringLiteral("Wykonana zostanie defragmentacja bazy: Plan. Ostatni raz defragmentacja "
                                       "została wykonana: ?. Wykonać defragmentację teraz?"),
                        QStringLiteral("Defragmentacja bazy"), MsgAnswer::No);
        d.expectMessage(
            QStringLiteral("Ustaw folder kopiowania. Menu Baza, polecenie Właściwości, zakładka Kopia bazy."),
            QStringLiteral("Błąd kopiowania bazy"), MsgAnswer::Ok);
        bool force = false;
        lumo::BaseDefrag(path, QStringLiteral("p9"), force);
        lumo::BaseToArchiw(path, QString(), force);
        QVERIFY(m_work.calls.isEmpty());
        QCOMPARE(value(QStringLiteral("Plan"), QStringLiteral("Defragmentacja data")), QString());
    }

    // Passing nullptr makes databaseMaintenance() give the built-in work, which the test runs on
    // real files.
    void builtInBackupKeepsTheCopies()
    {
        lumo::setDatabaseMaintenance(nullptr);
        const QString path = file(QStringLiteral("Kasa.mdb"));
        makeDb(path);
        const QString folder = file(QStringLiteral("kopie-kasy"));
        QDir().mkpath(folder);
        QFile old(folder + QStringLiteral("/Kopia Kasa.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stara kopia");
        old.close();
        QVERIFY(lumo::databaseMaintenance().backup(path, QString(), folder, QStringLiteral("Kasa"), true,
                                                   QDate(2024, 3, 5)));
        // The folder then holds exactly two files, the daily copy named with the day-month-year
        // date and the plain copy, which is now a readable 2.7 database in place of the old text
        // file.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("Kopia Kasa z dnia 05-03-2024.mdb"), QStringLiteral("Kopia Kasa.mdb")}));
        QCOMPARE(versionOf(folder + QStringLiteral("/Kopia Kasa.mdb")), QStringLiteral("2.7"));
        // A copy of the cash database is private to its owner.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/Kopia Kasa.mdb")).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // Built-in compaction of the unprotected file keeps it readable at structure 2.7.
        QVERIFY(lumo::databaseMaintenance().compact(path, QString(), QStringLiteral("Kasa")));
        QCOMPARE(versionOf(path), QStringLiteral("2.7"));
    }

    // Refilling the combo drops the foreign entry and shows the list's names without ".mdb";
    // renaming changes the shown name and the selected path, and moves the registry entry with its
    // values, such as "Kopia".
    void refillAndRename()
    {
        lumo::BazaLista() = {{QStringLiteral("Pierwsza.mdb"), file(QStringLiteral("Pierwsza.mdb")), {}, false, {}},
                             {QStringLiteral("Stara.mdb"), file(QStringLiteral("Stara.mdb")), {}, false, {}},
                             {QStringLiteral("Replika X.mdb"), file(QStringLiteral("r/Replika X.mdb")), {}, false, {}}};
        lumo::RegBaseKeySave(QStringLiteral("Stara"), file(QStringLiteral("Stara.mdb")));
        lumo::RegValueSave(key(QStringLiteral("Stara")), QStringLiteral("Kopia"), QStringLiteral("1"));
        FakeHost host;
        host.comboAddEntry(QStringLiteral("obca"), QStringLiteral("obca"));
        lumo::BaseListToCombo(host);
        QCOMPARE(host.texts,
                 (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Stara"), QStringLiteral("Replika X")}));
        host.comboSetValue(file(QStringLiteral("Stara.mdb")));
        lumo::BaseListRenamed(host, QStringLiteral("Stara"), QStringLiteral("Nowa"), file(QStringLiteral("Nowa.mdb")));
        QCOMPARE(host.texts,
                 (QStringList{QStringLiteral("Pierwsza"), QStringLiteral("Nowa"), QStringLiteral("Replika X")}));
        QCOMPARE(host.comboValue(), file(QStringLiteral("Nowa.mdb")));
        QCOMPARE(lumo::BazaLista()[1].name, QStringLiteral("Nowa.mdb"));
        QVERIFY(!lumo::RegKeyExists(key(QStringLiteral("Stara"))));
        QCOMPARE(value(QStringLiteral("Nowa"), QStringLiteral("Folder")), file(QStringLiteral("Nowa.mdb")));
        QCOMPARE(value(QStringLiteral("Nowa"), QStringLiteral("Kopia")), QStringLiteral("1"));
    }

    // The real combo host fires no Click while blocked, keeps the selection for an unknown name,
    // and fires exactly one Click when the name "A" is chosen unblocked.
    void kvlComboHost()
    {
        lumo::KvlCombo combo;
        int clicks = 0;
        QObject::connect(&combo, &lumo::KvlCombo::Click, [&] { ++clicks; });
        lumo::KvlComboBaseListHost host(&combo);
        lumo::BazaLista() = {{QStringLiteral("A.mdb"), QStringLiteral("/b/A.mdb"), {}, false, {}},
                             {QStringLiteral("B.mdb"), QStringLiteral("/b/B.mdb"), {}, false, {}}};
        lumo::BaseListToCombo(host);
        QVERIFY(host.comboExists(QStringLiteral("/b/B.mdb")));
        host.comboSetBlockClick(true);
        host.comboSetValue(QStringLiteral("/b/B.mdb"));
        host.comboSetBlockClick(false);
        QCOMPARE(clicks, 0);
        QCOMPARE(host.comboIndex(), 1);
        QCOMPARE(host.comboText(), QStringLiteral("B"));
        host.comboSetText(QStringLiteral("nieznana")); // keeps the selection
        QCOMPARE(host.comboValue(), QStringLiteral("/b/B.mdb"));
        host.comboSetText(QStringLiteral("A"));
        QCOMPARE(host.comboValue(), QStringLiteral("/b/A.mdb"));
        QCOMPARE(clicks, 1);
    }

    // Replica commands are on only when a database is connected and its entry's "Replika" value is
    // "1"; without a connection, or with the value absent, they stay off.
    void replicaCommands()
    {
        const QString path = file(QStringLiteral("R.mdb"));
        makeDb(path);
        lumo::RegBaseKeySave(QStringLiteral("R"), path);
        FakeHost host;
        host.comboAddEntry(path, QStringLiteral("R"));
        host.comboSetValue(path);
        lumo::ReplicaMenuEnable(host);
        QVERIFY(!host.replicaEnabled); // no database connected
        QVERIFY(lumo::BaseConnect(path, QString(), false, false));
        lumo::ReplicaMenuEnable(host);
        QVERIFY(!host.replicaEnabled);
        lumo::RegValueSave(key(QStringLiteral("R")), QStringLiteral("Replika"), QStringLiteral("1"));
        lumo::ReplicaMenuEnable(host);
        QVERIFY(host.replicaEnabled);
    }
};

LUMO_TEST(TstBazaLista)

#include "tst_bazalista.moc"
