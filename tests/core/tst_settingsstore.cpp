// The settings store: names that ignore case, keys with only subkeys, deleting
// a subtree, value types, and two copies of the program on one file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/runsettings.h"
#include "common/testregistry.h"
#include "core/reg.h"
#include "core/settingsstore.h"

using lumo::SettingsStore;

// init opens a fresh store on the same file before each test and cleanup deletes that file
// afterwards, so tests never see each other's keys.
class TstSettingsStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One path shared by init and cleanup and by the extra SettingsStore objects that some tests
    // open on the same file.
    QString file() const { return m_dir.filePath(QStringLiteral("settings.db")); }

private slots:
    // Makes this file the store that the Reg helpers and Settings() work on for the test.
    void init() { QVERIFY(lumo::OpenSettingsStore(file())); }
    void cleanup() { QFile::remove(file()); }
    // The classes after this one find the run's own settings store again.
    void cleanupTestCase() { QVERIFY(lumotest::RestoreRunSettings()); }

    // Key paths are separated by backslashes and compared without regard to case, Polish letters
    // included. The spelling used the first time is the one kept and listed.
    void namesIgnoreCaseAndKeepSpelling()
    {
        lumo::RegValueSave(QStringLiteral("SOFTWARE\\Korvel Software\\Próba"), QStringLiteral("Zapisz Błędy"),
                           QStringLiteral("1"));
        QCOMPARE(
            lumo::RegKeyValueGet(QStringLiteral("software\\KORVEL SOFTWARE\\PRÓBA"), QStringLiteral("zapisz błędy")),
            std::optional<QString>(QStringLiteral("1")));
        // Writing under another spelling replaces the value, not adds one.
        lumo::RegValueSave(QStringLiteral("Software\\korvel software\\próba"), QStringLiteral("ZAPISZ BŁĘDY"),
                           QStringLiteral("0"));
        // Only one value name is listed, in its first spelling, so the second save overwrote the
        // value instead of adding one.
        QCOMPARE(lumo::Settings().valueNames(QStringLiteral("SOFTWARE\\Korvel Software\\Próba")),
                 std::optional<QStringList>(QStringList{QStringLiteral("Zapisz Błędy")}));
        QCOMPARE(lumo::RegValueRead(QStringLiteral("SOFTWARE\\Korvel Software\\Próba"), QStringLiteral("Zapisz Błędy"),
                                    QStringLiteral("x")),
                 QStringLiteral("0"));
        QStringList names;
        // RegKeyEnum fills names with the subkeys directly under the key, here the single child of
        // software.
        QVERIFY(lumo::RegKeyEnum(QStringLiteral("software"), names));
        QCOMPARE(names, QStringList{QStringLiteral("Korvel Software")});
    }

    // Creating a three-level path makes every level. The intermediate keys exist and list their
    // child even though they hold no values.
    void keyWithOnlySubkeysSurvives()
    {
        lumo::RegKeyCreate(QStringLiteral("A\\B\\C"));
        SettingsStore other; // a fresh connection sees what was written
        QVERIFY(other.open(file()));
        QVERIFY(other.keyExists(QStringLiteral("A")));
        QVERIFY(other.keyExists(QStringLiteral("a\\b")));
        QCOMPARE(other.subkeys(QStringLiteral("A")), std::optional<QStringList>(QStringList{QStringLiteral("B")}));
        QCOMPARE(other.valueNames(QStringLiteral("A\\B")), std::optional<QStringList>(QStringList{}));
        // Seeded with one entry, so the final check can show that the failing enumerations leave
        // the list as it was.
        QStringList untouched{QStringLiteral("x")};
        QVERIFY(!lumo::RegKeyEnum(QStringLiteral("A\\B\\C"), untouched)); // no subkeys
        QVERIFY(!lumo::RegKeyEnum(QStringLiteral("nie ma"), untouched));  // no key
        QCOMPARE(untouched, QStringList{QStringLiteral("x")});
    }

    void deleteTreeRemovesExactlyTheSubtree()
    {
        // F10 and F1x begin with the same characters as F1 but are its siblings, not its children,
        // so they must survive when F1's subtree is deleted.
        const QString f = QStringLiteral("Filtry\\Lista");
        for (const char *k : {"F1", "F1\\1", "F1\\2", "F1\\2\\glebiej", "F10", "F1x", "F2"})
            lumo::RegValueSave(f + QLatin1Char('\\') + QLatin1String(k), QStringLiteral("v"), QString::fromLatin1(k));
        lumo::RegValueSave(f, QStringLiteral("v"), QStringLiteral("rodzic"));

        QVERIFY(!lumo::RegKeyDelete(f, QStringLiteral("F1"))); // still has subkeys
        // RegKeyDeleteTree removes F1 together with everything below it, and the name f1 matches
        // F1 without regard to case.
        QVERIFY(lumo::RegKeyDeleteTree(f, QStringLiteral("f1")));
        QStringList left;
        QVERIFY(lumo::RegKeyEnum(f, left));
        QCOMPARE(left, (QStringList{QStringLiteral("F10"), QStringLiteral("F1x"), QStringLiteral("F2")}));
        for (const char *k : {"F10", "F1x", "F2"})
            QCOMPARE(lumo::RegKeyValueGet(f + QLatin1Char('\\') + QLatin1String(k), QStringLiteral("v")),
                     std::optional<QString>(QString::fromLatin1(k)));
        // The parent's own value is not part of the deleted subtree and stays.
        QCOMPARE(lumo::RegKeyValueGet(f, QStringLiteral("v")), std::optional<QString>(QStringLiteral("rodzic")));
        // A key made again under the old name starts empty.
        lumo::RegKeyCreate(f + QStringLiteral("\\F1\\2"));
        QCOMPARE(lumo::RegKeyValueGet(f + QStringLiteral("\\F1\\2"), QStringLiteral("v")), std::nullopt);
        // The deleted grandchild does not come back with its recreated parent either.
        QVERIFY(!lumo::RegKeyExists(f + QStringLiteral("\\F1\\2\\glebiej")));

        QVERIFY(lumo::RegKeyDeleteTree(QStringLiteral("Nie ma"), QStringLiteral("F1"))); // no parent: true
        QVERIFY(!lumo::RegKeyDeleteTree(f, QStringLiteral("Brak")));                     // no such key
        QVERIFY(lumo::RegKeyDelete(f, QStringLiteral("F2")));
        QVERIFY(!lumo::RegKeyExists(f + QStringLiteral("\\F2")));
    }

    // Values carry a type. For a value that is not plain text, a value saved as nullopt, or a
    // missing name, RegValueRead returns the default and stores it as a Text value.
    void valueTypesAndDefaults()
    {
        const QString k = QStringLiteral("K");
        lumo::RegKeyCreate(k);
        SettingsStore &s = lumo::Settings();
        QVERIFY(s.setValue(k, QStringLiteral("liczba"), QStringLiteral("5"), SettingsStore::Type::Int32));
        // 4294967295 is 2^32 - 1, all 32 bits set. Stored as Int32, it reads back below as -1.
        QVERIFY(s.setValue(k, QStringLiteral("ujemna"), QStringLiteral("4294967295"), SettingsStore::Type::Int32));
        QVERIFY(s.setValue(k, QStringLiteral("binarna"), QStringLiteral("AB"), SettingsStore::Type::Binary));
        QVERIFY(s.setValue(k, QStringLiteral("zero bajtow"), std::nullopt));
        // An empty string is a real value: it is returned as empty text, not replaced by the
        // default.
        lumo::RegValueSave(k, QStringLiteral("pusta"), QString());

        QCOMPARE(lumo::RegValueRead(k, QStringLiteral("liczba"), QStringLiteral("d")), QStringLiteral("5"));
        QCOMPARE(lumo::RegValueRead(k, QStringLiteral("ujemna"), QStringLiteral("d")), QStringLiteral("-1"));
        QCOMPARE(lumo::RegValueRead(k, QStringLiteral("pusta"), QStringLiteral("d")), QString());
        for (const char *missing : {"binarna", "zero bajtow", "brak"}) {
            QCOMPARE(lumo::RegValueRead(k, QString::fromLatin1(missing), QStringLiteral("d")), QStringLiteral("d"));
            auto v = s.rawValue(k, QString::fromLatin1(missing)); // default written back as text
            QVERIFY(v && v->type == SettingsStore::Type::Text && v->data == QStringLiteral("d"));
        }
        // A missing key gives the default and is not created.
        QCOMPARE(lumo::RegValueRead(QStringLiteral("K\\nowy"), QStringLiteral("x"), QStringLiteral("d")),
                 QStringLiteral("d"));
        QVERIFY(!lumo::RegKeyExists(QStringLiteral("K\\nowy")));
        // RegKeyValueSet does not create a missing key. RegValueSave, by contrast, wrote into keys
        // that had never been created in the earlier tests.
        lumo::RegKeyValueSet(QStringLiteral("K\\nowy"), QStringLiteral("x"), QStringLiteral("1"));
        QVERIFY(!lumo::RegKeyExists(QStringLiteral("K\\nowy")));
    }

    // Two separate connections on one file write interleaved values to the same key, one spelling
    // it P and the other p. Each then sees all 40 names and the other's latest write.
    void twoCopiesKeepEachOthersWrites()
    {
        SettingsStore a, b;
        QVERIFY(a.open(file()));
        QVERIFY(b.open(file()));
        QVERIFY(a.createKey(QStringLiteral("P")));
        for (int i = 0; i < 20; ++i) {
            QVERIFY(a.setValue(QStringLiteral("P"), QStringLiteral("a%1").arg(i), QString::number(i)));
            QVERIFY(b.setValue(QStringLiteral("p"), QStringLiteral("b%1").arg(i), QString::number(i)));
        }
        // b overwrites a value that a wrote, and a reads back b's text.
        QVERIFY(b.setValue(QStringLiteral("P"), QStringLiteral("a0"), QStringLiteral("od b")));
        QCOMPARE(a.valueNames(QStringLiteral("P"))->size(), 40);
        QCOMPARE(a.text(QStringLiteral("P"), QStringLiteral("a0")), std::optional<QString>(QStringLiteral("od b")));
        QCOMPARE(b.text(QStringLiteral("P"), QStringLiteral("a19")), std::optional<QString>(QStringLiteral("19")));
    }

    // A store that cannot be used is named as such, with the reason, and
    // nothing is written anywhere else meanwhile.
    void unusableStoreIsReported_data()
    {
        // shape picks what sits where the store should be: a file of junk text, a folder named
        // settings.db, or the home folder itself replaced by a file. reason is the text the
        // problem message must contain.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged file") << QStringLiteral("damaged") << QStringLiteral("plik jest uszkodzony");
        QTest::newRow("folder in its place")
            << QStringLiteral("folder") << QStringLiteral("w miejscu pliku ustawień jest folder");
        QTest::newRow("home is a file") << QStringLiteral("homefile")
                                        << QStringLiteral("nie jest folderem, tylko plikiem");
    }
    void unusableStoreIsReported()
    {
        QFETCH(QString, shape);
        QFETCH(QString, reason);
        QVERIFY(lumo::SettingsStoreProblem().isEmpty()); // the working store of init()
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        // Several kilobytes of plain text that is not a store. It is compared again at the end to
        // show it was left unchanged.
        QByteArray garbage = QByteArray("to nie są ustawienia\n").repeated(300);
        if (shape == QLatin1String("homefile")) {
            QFile f(home);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(home + QStringLiteral("/settings.db")));
        } else {
            QVERIFY(QDir().mkpath(home));
            QFile f(home + QStringLiteral("/settings.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        // The store path comes from UserDataFolder, which this test steers through ORBANA_HOME.
        // The old value is put back before any check runs, because a failed check returns from the
        // test early.
        const QByteArray saved = qgetenv("ORBANA_HOME");
        qputenv("ORBANA_HOME", home.toUtf8());
        const bool opened = lumo::OpenSettingsStore(lumo::UserDataFolder() + QStringLiteral("/settings.db"));
        const QString problem = lumo::SettingsStoreProblem();
        // A save and then a read against the unusable store. The read must still give the default,
        // so the save went nowhere.
        lumo::RegValueSave(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("x"), QStringLiteral("1"));
        const QString read = lumo::RegValueRead(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("x"),
                                                QStringLiteral("domyślna"));
        qputenv("ORBANA_HOME", saved);
        QVERIFY(!opened);
        QVERIFY2(problem.startsWith(QStringLiteral("Nie można odczytać ani zapisać ustawień programu: ")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        QVERIFY(problem.contains(QStringLiteral("settings.db")));
        QCOMPARE(read, QStringLiteral("domyślna"));
        // What was there is left as it was.
        if (shape != QLatin1String("folder")) {
            // The folder case has no bytes to compare. In the other two cases the file on disk
            // must equal what was written.
            QFile f(shape == QLatin1String("homefile") ? home : home + QStringLiteral("/settings.db"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage);
        }
    }
};
LUMO_TEST(TstSettingsStore)
#include "tst_settingsstore.moc"
