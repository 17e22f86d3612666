// The handy-list editor: what it lists, and what its additions, removals,
// check boxes and schedule changes leave in "Bazy danych".
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "apptestutil.h"
#include "app/bazarejestr.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/settingsstore.h"

using lumo::dlgBazaRejestr;
using Values = QMap<QString, QString>;

namespace {

// Builds an entry's settings path by joining the bases key and the entry name with a backslash, so
// key("Beta") is BasesKey() followed by "\Beta".
QString key(const QString &entry) { return lumo::BasesKey() + QLatin1Char('\\') + entry; }

// Collects every value stored under the entry into a map. A key with no names gives an empty map,
// and a listed name that cannot be read shows as "<brak>", so such a value fails a comparison
// instead of passing as empty.
Values valuesOf(const QString &entry)
{
    Values out;
    for (const QString &n : lumo::Settings().valueNames(key(entry)).value_or(QStringList{}))
        out[n] = lumo::RegKeyValueGet(key(entry), n).value_or(QStringLiteral("<brak>"));
    return out;
}

// What a new entry holds, exactly.
Values creationValues(const QString &path)
{
    // The copy folder is "/archiwum" because init() sets the program's archive folder to that
    // before any entry exists. The replica values are left out, and each test adds them as it
    // expects them.
    return Values{{"Folder", path},
                  {"Aktywna", "1"},
                  {"Defragmentacja", "0"},
                  {"Defragmentacja potwierdz", "0"},
                  {"Defragmentacja co dni", "30"},
                  {"Defragmentacja data", ""},
                  {"Kopia", "0"},
                  {"Kopia potwierdz", "0"},
                  {"Kopia co dni", "3"},
                  {"Kopia data", ""},
                  {"Kopia folder", "/archiwum"}};
}

// The seven replica value names. Reading an entry creates any of them that are missing, so tests
// either add them to the expected map or strip them from the read one.
const QStringList kReplicaNames = {
    "Replika",       "Replika folder",          "Replika aktualizacja", "Replika aktualizacja potwierdz",
    "Replika zapis", "Replika zapis potwierdz", "Replika otworz"};

} // namespace

// Each test starts from a fresh settings store holding two entries, Alfa and Beta, that point at
// the files made once in initTestCase(). m_checkResult decides what the installed file checker
// answers, and m_checked records what it was asked.
class TstBazaRejestr : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_a, m_b, m_tavrin;
    QStringList m_checked; // files the checker was asked about
    bool m_checkResult = true;
    dlgBazaRejestr::FileChecker m_previous;

    // Stops the whole run with qFatal when the named widget is missing, so a renamed control fails
    // at once instead of being used as a null pointer.
    template <typename T>
    static T *child(dlgBazaRejestr &d, const char *name)
    {
        auto *w = d.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    // Renders each row of the entry list as its text plus its check state, for example "Alfa [x]"
    // for a checked row.
    static QStringList items(dlgBazaRejestr &d)
    {
        auto *l = child<lumo::KvlListCheck>(d, "lbBazy");
        QStringList out;
        for (int i = 0; i < l->ListCount(); ++i)
            out << l->ItemText(i) + (l->Checked(i) ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
        return out;
    }
    // Changes the current row the way a click would, which is what makes the dialog store the
    // entry shown before and show the new one.
    static void select(dlgBazaRejestr &d, int row) { child<lumo::KvlListCheck>(d, "lbBazy")->setCurrentRow(row); }

private slots:
    // All three database files live in the temporary directory. Gamma is made with the extra list
    // LU, Tavrin, which later tests read back as its two programs.
    void initTestCase()
    {
        m_a = m_dir.filePath(QStringLiteral("Alfa.mdb"));
        m_b = m_dir.filePath(QStringLiteral("Beta.mdb"));
        m_tavrin = m_dir.filePath(QStringLiteral("Gamma.mdb"));
        apptest::makeDb(m_a);
        apptest::makeDb(m_b);
        apptest::makeDb(m_tavrin, {QStringLiteral("LU"), QStringLiteral("Tavrin")});
        // The replacement checker records each path it is asked about, clears the password and
        // answers m_checkResult. The checker it replaces is kept so cleanupTestCase() can put it
        // back.
        m_previous = dlgBazaRejestr::setFileChecker([this](const QString &path, QString &password) {
            m_checked << path;
            password.clear();
            return m_checkResult;
        });
    }
    void cleanupTestCase()
    {
        dlgBazaRejestr::setFileChecker(m_previous);
        // The classes after this one find the run's own settings store again.
        QVERIFY(lumotest::RestoreRunSettings());
    }
    // Removing settings.db before opening it gives every test an empty store. The archive folder
    // is set before Alfa and Beta are saved, so their creation values carry "/archiwum".
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("settings.db")));
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::Program() = lumo::ProgramSettings{};
        lumo::RegPakietKeyCreate();
        lumo::Program().folderArchiwum = QStringLiteral("/archiwum");
        lumo::RegBaseKeySave(QStringLiteral("Alfa"), m_a);
        lumo::RegBaseKeySave(QStringLiteral("Beta"), m_b);
        m_checked.clear();
        m_checkResult = true;
    }

    // Beta's copy folder is stored empty, yet the field below shows "/archiwum", the program's
    // archive folder. Beta is the last active entry, so it is the one shown.
    void listsEntriesAndShowsTheLastActive()
    {
        lumo::RegValueSave(key("Beta"), "Kopia co dni", "9");
        lumo::RegValueSave(key("Beta"), "Kopia data", "2024-05-06 07:08");
        lumo::RegValueSave(key("Beta"), "Kopia folder", "");
        dlgBazaRejestr d;
        d.Load();
        QCOMPARE(d.objectName(), QStringLiteral("dlgBazaRejestr"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Podręczna lista baz"));
        QCOMPARE(d.EntryNames(), (QStringList{"Alfa", "Beta"}));
        QCOMPARE(items(d), (QStringList{"Alfa [x]", "Beta [x]"}));
        QCOMPARE(d.ShownKey(), key("Beta"));
        QCOMPARE(child<QLineEdit>(d, "txtFolderBazy")->text(), m_b);
        QCOMPARE(child<QLineEdit>(d, "txtKopiadni")->text(), QStringLiteral("9"));
        QCOMPARE(child<QLineEdit>(d, "txtKopiaData")->text(), QStringLiteral("2024-05-06 07:08"));
        QVERIFY(!child<QLineEdit>(d, "txtKopiaData")->isEnabled());
        QCOMPARE(child<lumo::KvlClick>(d, "txtKopiaFolder")->Text(), QStringLiteral("/archiwum"));
        QCOMPARE(child<QListWidget>(d, "lstProgramy")->item(0)->text(), QStringLiteral("LU w. 2.7"));
        QVERIFY(!child<QTabWidget>(d, "tabWlas")->isTabVisible(1)); // no Tavrin here
        // Nothing was written by looking, but the missing values read were
        // created empty, as every reader of the list does.
        QCOMPARE(valuesOf("Alfa").value("Folder"), m_a);
    }

    // A's new interval is stored when B is selected; "Anuluj" then drops only
    // B's unsaved change; "OK" stores the shown one. Every value lands under
    // the entry it was read from, exactly as named.
    void scheduleChangesAreStoredOnSelectionAndOk()
    {
        lumo::RegValueSave(key("Alfa"), "Aktywna", "0"); // Beta is shown first
        {
            dlgBazaRejestr d;
            d.Load();
            QCOMPARE(d.ShownKey(), key("Beta"));
            child<QCheckBox>(d, "cbDefrag")->setChecked(true);
            child<QLineEdit>(d, "txtDefragDni")->setText(QStringLiteral("14"));
            child<QCheckBox>(d, "cbKopia")->setChecked(true);
            child<QLineEdit>(d, "txtKopiadni")->setText(QStringLiteral("abc")); // kept as typed
            child<lumo::KvlClick>(d, "txtKopiaFolder")->setText(QStringLiteral("/kopie"));
            // Selecting Alfa stores Beta's edited fields first, including the non-numeric
            // interval, and only then shows Alfa.
            select(d, 0);
            QCOMPARE(d.ShownKey(), key("Alfa"));
            Values beta = creationValues(m_b);
            beta["Defragmentacja"] = "1";
            beta["Defragmentacja co dni"] = "14";
            beta["Kopia"] = "1";
            beta["Kopia co dni"] = "abc";
            beta["Kopia folder"] = "/kopie";
            // Storing Beta writes its replica check boxes as "0" and its replica folder as empty.
            for (const QString &n : kReplicaNames)
                beta[n] = n == QLatin1String("Replika folder") ? QString() : QStringLiteral("0");
            QCOMPARE(valuesOf("Beta"), beta);
            // Alfa is not active: the note in place of the tabs.
            QVERIFY(child<QTabWidget>(d, "tabWlas")->isHidden());
            QVERIFY(!child<QLabel>(d, "labNieAktywna")->isHidden());

            // This change to Alfa is dropped by cmdZamknij_Click, as the check after the block
            // confirms: Alfa keeps its interval of 3.
            child<QLineEdit>(d, "txtKopiadni")->setText(QStringLiteral("5"));
            d.cmdZamknij_Click();
        }
        QCOMPARE(valuesOf("Alfa").value("Kopia co dni"), QStringLiteral("3"));
        {
            dlgBazaRejestr d;
            d.Load();
            select(d, 0);
            child<QLineEdit>(d, "txtKopiadni")->setText(QStringLiteral("5"));
            // Turning on the replica and its automatic save enables that save's confirm box. The
            // automatic-update confirm box stays disabled because automatic update is still off.
            child<QCheckBox>(d, "cbReplika")->setChecked(true);
            child<QCheckBox>(d, "cbRepAutoZapis")->setChecked(true);
            QVERIFY(child<QCheckBox>(d, "cbRepAutoZapisPot")->isEnabled());
            QVERIFY(!child<QCheckBox>(d, "cbRepAutoAktualPot")->isEnabled());
            d.cmdZapisz_Click();
        }
        const Values alfa = valuesOf("Alfa");
        QCOMPARE(alfa.value("Kopia co dni"), QStringLiteral("5"));
        QCOMPARE(alfa.value("Replika"), QStringLiteral("1"));
        QCOMPARE(alfa.value("Replika zapis"), QStringLiteral("1"));
        QCOMPARE(alfa.value("Aktywna"), QStringLiteral("0")); // not written by the save
    }

    // The check box writes "Aktywna" of its own entry at once.
    void checkBoxWritesActiveAtOnce()
    {
        dlgBazaRejestr d;
        d.Load();
        auto *l = child<lumo::KvlListCheck>(d, "lbBazy");
        // Unchecking row 0 writes Alfa's "Aktywna" without any save and leaves the selection on
        // Beta.
        l->setChecked(0, false);
        QCOMPARE(valuesOf("Alfa").value("Aktywna"), QStringLiteral("0"));
        QCOMPARE(valuesOf("Beta").value("Aktywna"), QStringLiteral("1"));
        QCOMPARE(d.ShownKey(), key("Beta")); // still showing the selected entry
        l->setChecked(0, true);
        QCOMPARE(valuesOf("Alfa").value("Aktywna"), QStringLiteral("1"));
    }

    void addingANewFileCreatesItsEntry()
    {
        // The scripted desktop answers the open-file dialog with Gamma's path.
        lumotest::ScriptedDesktop desk;
        desk.expectOpenFile(m_tavrin);
        dlgBazaRejestr d;
        d.Load();
        d.cmdDodaj_Click();
        QCOMPARE(desk.fileRequests[0].title, QStringLiteral("Wskaż bazę danych programu"));
        // The checker was asked exactly once, with the chosen path.
        QCOMPARE(m_checked, QStringList{m_tavrin});
        // The creation values, and the replica values the reading created empty.
        Values gamma = creationValues(m_tavrin);
        for (const QString &n : kReplicaNames)
            gamma[n] = QString();
        QCOMPARE(valuesOf("Gamma"), gamma);
        QCOMPARE(d.EntryNames(), (QStringList{"Alfa", "Beta", "Gamma"}));
        QCOMPARE(d.ShownKey(), key("Gamma"));
        // Its programs include Tavrin: the replica tab is offered.
        QVERIFY(child<QTabWidget>(d, "tabWlas")->isTabVisible(1));
        // Both of Gamma's programs are listed.
        QCOMPARE(child<QListWidget>(d, "lstProgramy")->count(), 2);
    }

    // Adding a file whose entry exists keeps its schedule, dates and replica;
    // it only points at the file again and is active.
    void addingAnExistingEntryKeepsItsSchedule()
    {
        // "Kopia dzienna" is not one of the creation values. It is set so the test shows that
        // values outside the creation set also survive a re-add.
        lumo::RegValueSave(key("Alfa"), "Aktywna", "0");
        lumo::RegValueSave(key("Alfa"), "Defragmentacja", "1");
        lumo::RegValueSave(key("Alfa"), "Defragmentacja data", "2024-01-01 08:00");
        lumo::RegValueSave(key("Alfa"), "Kopia co dni", "7");
        lumo::RegValueSave(key("Alfa"), "Kopia data", "2024-02-02 09:00");
        lumo::RegValueSave(key("Alfa"), "Kopia dzienna", "1");
        lumo::RegValueSave(key("Alfa"), "Replika", "1");
        // A snapshot taken before the dialog opens. Only "Aktywna" is expected to change.
        Values expected = valuesOf("Alfa");
        expected["Aktywna"] = "1";

        lumotest::ScriptedDesktop desk;
        desk.expectOpenFile(m_a);
        dlgBazaRejestr d;
        d.Load();
        d.cmdDodaj_Click();
        Values after = valuesOf("Alfa");
        for (const QString &n : kReplicaNames) // created empty by the reading where missing
            if (!expected.contains(n))
                after.remove(n);
        QCOMPARE(after, expected);
        QCOMPARE(d.ShownKey(), key("Alfa"));
        QCOMPARE(child<QLineEdit>(d, "txtDefragData")->text(), QStringLiteral("2024-01-01 08:00"));
    }

    // With the checker refusing, the first add picks Gamma and fails the check. The second add is
    // cancelled by the empty path, so neither creates a key.
    void fileFailingTheCheckIsNotAdded()
    {
        m_checkResult = false;
        lumotest::ScriptedDesktop desk;
        desk.expectOpenFile(m_tavrin);
        desk.expectOpenFile(QString()); // cancelled
        dlgBazaRejestr d;
        d.Load();
        d.cmdDodaj_Click();
        d.cmdDodaj_Click();
        QVERIFY(!lumo::RegKeyExists(key("Gamma")));
        QCOMPARE(d.EntryNames(), (QStringList{"Alfa", "Beta"}));
    }

    void removingAnEntryAsksFirst()
    {
        // A subkey under Beta means removal must delete the entry's whole tree, not just its
        // values.
        lumo::RegValueSave(key("Beta") + QStringLiteral("\\Stare"), "x", "y");
        const QString question = QStringLiteral("Wskazanie do bazy: Beta zostanie usunięte z podręcznej listy baz "
                                                "programu. Usunąć wskazanie do bazy danych?");
        lumotest::ScriptedDesktop desk;
        // The first answer, No, must leave Beta in place. The second answer, Yes, removes it.
        desk.expectMessage(question, QString(), lumo::MsgAnswer::No);
        desk.expectMessage(question, QString(), lumo::MsgAnswer::Yes);
        dlgBazaRejestr d;
        d.Load();
        // An unsaved edit to the shown Beta, used to check that the removal discards it.
        child<QLineEdit>(d, "txtKopiadni")->setText(QStringLiteral("99"));
        d.cmdUsun_Click();
        QVERIFY(lumo::RegKeyExists(key("Beta")));
        d.cmdUsun_Click();
        QCOMPARE(desk.messages[1].buttons, lumo::MsgButtons::YesNo);
        QCOMPARE(desk.messages[1].defaultButton, 2);
        QVERIFY(!lumo::RegKeyExists(key("Beta")));
        QCOMPARE(d.EntryNames(), QStringList{"Alfa"});
        QCOMPARE(d.ShownKey(), key("Alfa"));
        // Saving after the removal writes neither Beta nor Beta's typed interval. Alfa, now shown,
        // keeps its own value of 3.
        d.cmdZapisz_Click();
        QVERIFY(!lumo::RegKeyExists(key("Beta"))); // nothing of it written back
        QCOMPARE(valuesOf("Alfa").value("Kopia co dni"), QStringLiteral("3"));
    }

    // After a rename the editor shows the entry under its new name with its
    // dates and settings.
    void renamedEntryKeepsEverything()
    {
        lumo::RegValueSave(key("Alfa"), "Kopia data", "2024-03-03 10:00");
        lumo::RegValueSave(key("Alfa"), "Kopia co dni", "6");
        // After the rename the entry lists after Beta, which is why row 1 is selected below.
        lumo::RegBaseKeyRename(QStringLiteral("Alfa"), QStringLiteral("Delta"), m_dir.filePath("Delta.mdb"));
        dlgBazaRejestr d;
        d.Load();
        QCOMPARE(d.EntryNames(), (QStringList{"Beta", "Delta"}));
        select(d, 1);
        QCOMPARE(child<QLineEdit>(d, "txtKopiaData")->text(), QStringLiteral("2024-03-03 10:00"));
        QCOMPARE(child<QLineEdit>(d, "txtKopiadni")->text(), QStringLiteral("6"));
        QCOMPARE(child<QLineEdit>(d, "txtFolderBazy")->text(), m_dir.filePath("Delta.mdb"));
    }

    // "Replika" anywhere in the path never offers the replica tab.
    void replicaPathHidesTheReplicaTab()
    {
        // The copy has the same programs as Gamma, with two listed. Only the word in its file name
        // hides the replica tab.
        const QString replica = m_dir.filePath(QStringLiteral("Replika Gamma.mdb"));
        QFile::remove(replica);
        QVERIFY(QFile::copy(m_tavrin, replica));
        dlgBazaRejestr d;
        d.Load();
        d.OdczytProgramyBazy(m_tavrin);
        QVERIFY(child<QTabWidget>(d, "tabWlas")->isTabVisible(1));
        d.OdczytProgramyBazy(replica);
        QVERIFY(!child<QTabWidget>(d, "tabWlas")->isTabVisible(1));
        QCOMPARE(child<QListWidget>(d, "lstProgramy")->count(), 2);
        // A file that does not exist leaves the program list empty.
        d.OdczytProgramyBazy(m_dir.filePath(QStringLiteral("brak.mdb")));
        QCOMPARE(child<QListWidget>(d, "lstProgramy")->count(), 0);
    }

    // Both entries are deleted so the dialog opens with nothing to show.
    void noEntriesLeaveEverythingEmpty()
    {
        lumo::RegKeyDeleteTree(lumo::BasesKey(), QStringLiteral("Alfa"));
        lumo::RegKeyDeleteTree(lumo::BasesKey(), QStringLiteral("Beta"));
        dlgBazaRejestr d;
        d.Load();
        QVERIFY(d.EntryNames().isEmpty());
        QVERIFY(d.ShownKey().isEmpty());
        // Saving with nothing shown must not recreate any entry; RegKeyEnum has to report false
        // for the bases key.
        d.cmdZapisz_Click();
        QStringList names;
        QVERIFY(!lumo::RegKeyEnum(lumo::BasesKey(), names));
    }

    // Runs only when LUMO_SHOT names an output file. The second picture forces the replica tab to
    // be visible and current. Its name swaps ".png" for "-replika.png", so a name without ".png"
    // makes it overwrite the first picture.
    void screenshot()
    {
        const QString out = qEnvironmentVariable("LUMO_SHOT");
        if (out.isEmpty())
            QSKIP("set LUMO_SHOT to a file to take the picture");
        lumo::RegValueSave(key("Beta"), "Kopia data", "2024-05-06 07:08");
        dlgBazaRejestr d;
        d.Load();
        d.resize(800, 600);
        d.show();
        // A short wait before grabbing so the shown dialog is laid out and painted.
        QTest::qWait(50);
        d.grab().save(out);
        d.findChild<QTabWidget *>(QStringLiteral("tabWlas"))->setTabVisible(1, true);
        d.findChild<QTabWidget *>(QStringLiteral("tabWlas"))->setCurrentIndex(1);
        QTest::qWait(50);
        d.grab().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-replika.png")));
    }
};
LUMO_TEST(TstBazaRejestr)
#include "tst_bazarejestr.moc"
