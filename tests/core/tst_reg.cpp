// The named settings procedures: the first start, the parameter cache written
// back at exit, printer margins and the handy-list entries.
#include <QTemporaryDir>
#include <QTest>

#include "common/runsettings.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/settingsstore.h"

namespace {
// Maps every value name under the key to its text. A listed name that cannot be read shows as
// "<brak>", and a missing key gives an empty map because valueNames then yields no list.
QMap<QString, QString> valuesOf(const QString &key)
{
    QMap<QString, QString> out;
    for (const QString &n : lumo::Settings().valueNames(key).value_or(QStringList{}))
        out[n] = lumo::RegKeyValueGet(key, n).value_or(QStringLiteral("<brak>"));
    return out;
}
} // namespace

class TstReg : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The store file lives in the temporary directory. init removes it, so each slot starts on an
    // empty store.
    QString file() const { return m_dir.filePath(QStringLiteral("settings.db")); }
    // Each error reported during a slot, as "label number"; cleanup requires it to be empty.
    QStringList m_reports;
    // The reporter in place before init, put back in cleanup.
    lumo::ErrorReporterFn m_old;

    // A fresh start of the program on the store.
    void start()
    {
        // Resets the global settings and the parameter cache, so a second call reads only what the
        // store holds, not values left in memory by the first.
        lumo::Program() = lumo::ProgramSettings{};
        lumo::ParProgCache() = lumo::ParProgCacheData{};
        lumo::RegPakietKeyCreate();
        lumo::RegPakietKeyOpen();
    }

private slots:
    void cleanupTestCase()
    {
        // The classes after this one find the run's own settings store again.
        QVERIFY(lumotest::RestoreRunSettings());
    }
    void init()
    {
        QFile::remove(file());
        // Opening the fresh file must succeed before the reporter is replaced with one that
        // records reports instead of passing them on.
        QVERIFY(lumo::OpenSettingsStore(file()));
        m_reports.clear();
        m_old = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QLatin1Char(' ') + QString::number(e.number);
        });
    }
    void cleanup()
    {
        lumo::setErrorReporter(m_old);
        // Every slot except unopenableStoreIsReported must end with no reported error. On failure
        // the message lists the reports joined by ';'.
        QVERIFY2(m_reports.isEmpty() || QTest::currentTestFunction() == QLatin1String("unopenableStoreIsReported"),
                 qPrintable(m_reports.join(QLatin1Char(';'))));
    }

    void firstStartWritesEveryDefaultAndNothingMore()
    {
        // A first start on an empty store creates only SOFTWARE at the top and four subkeys under
        // the suite key. It creates no printers key, and it writes no values or subkeys under the
        // suite key or the three list keys.
        start();
        QStringList top;
        QVERIFY(lumo::RegKeyEnum(QString(), top));
        QCOMPARE(top, QStringList{QStringLiteral("SOFTWARE")});
        QStringList suite;
        QVERIFY(lumo::RegKeyEnum(lumo::SuiteKey(), suite));
        QCOMPARE(suite, (QStringList{QStringLiteral("Bazy danych"), QStringLiteral("Filtry"), QStringLiteral("Lumo"),
                                     QStringLiteral("Raporty")}));
        QVERIFY(!lumo::RegKeyExists(lumo::PrintersKey()));
        QVERIFY(valuesOf(lumo::SuiteKey()).isEmpty());
        for (const QString &k : {lumo::BasesKey(), lumo::FiltersKey(), lumo::ReportsKey()})
            QVERIFY(!lumo::RegKeyEnum(k, top) && valuesOf(k).isEmpty());

        // The sixteen default values of the program key, and nothing else. The cache keeps only
        // the first of them, as the last two checks show.
        const QMap<QString, QString> expected = {
            {QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("0")},
            {QStringLiteral("Folder baza"), QString()},
            {QStringLiteral("Folder archiwum"), QString()},
            {QStringLiteral("Folder roboczy"), QString()},
            {QStringLiteral("Folder pomoc"), QString()},
            {QStringLiteral("Folder dokumenty"), QString()},
            {QStringLiteral("Folder raport"), QString()},
            {QStringLiteral("Folder pakiet"), QString()},
            {QStringLiteral("Popraw2Click"), QStringLiteral("1")},
            {QStringLiteral("Nie zamykaj"), QStringLiteral("0")},
            {QStringLiteral("Bez MAPI"), QStringLiteral("0")},
            {QStringLiteral("Auto Refresh"), QStringLiteral("0")},
            {QStringLiteral("Rozmiar czcionki kartoteki"), QStringLiteral("8")},
            {QStringLiteral("Rozmiar czcionki slownika"), QStringLiteral("8")},
            {QStringLiteral("Rozmiar MDI"), QString()},
            {QStringLiteral("Wersja"), QStringLiteral("2.7.11")},
        };
        QCOMPARE(valuesOf(lumo::ProgramKey()), expected);
        QCOMPARE(lumo::ProgramKey(), QStringLiteral("SOFTWARE\\Korvel Software\\Orbana\\Lumo"));
        QCOMPARE(lumo::Program().keyPath, lumo::ProgramKey());
        QCOMPARE(lumo::Program().popraw2Click, QStringLiteral("1"));
        // After a first start the cache holds exactly one entry, the save-at-exit option with
        // value 0, at index 0.
        QCOMPARE(lumo::ParProgCache().names, QStringList{QStringLiteral("Zapisz przy wyjsciu")});
        QCOMPARE(lumo::ParProgCache().values, QStringList{QStringLiteral("0")});
    }

    void laterStartReadsStoredOptionsAndFoldersAreCopied()
    {
        start();
        // The names differ only in case from the stored defaults. The second start reads the new
        // values into Program(), so they landed on the existing values.
        lumo::RegProgKeySave(QStringLiteral("bez mapi"), QStringLiteral("2"));
        lumo::RegProgKeySave(QStringLiteral("Folder Pakiet"), QStringLiteral("/opt/orbana"));
        start();
        QCOMPARE(lumo::Program().bezMapi, QStringLiteral("2"));
        QCOMPARE(lumo::Program().folderPakiet, QStringLiteral("/opt/orbana"));
        // Changed in memory only. RegPakietKeySave copies the seven Folder values to the suite key
        // and writes them to the program key as well.
        lumo::Program().folderArchiwum = QStringLiteral("/kopie");
        lumo::RegPakietKeySave();
        QCOMPARE(valuesOf(lumo::SuiteKey()).size(), 7);
        QCOMPARE(lumo::RegKeyValueGet(lumo::SuiteKey(), QStringLiteral("Folder archiwum")),
                 std::optional<QString>(QStringLiteral("/kopie")));
        QCOMPARE(lumo::RegKeyValueGet(lumo::SuiteKey(), QStringLiteral("Folder pakiet")),
                 std::optional<QString>(QStringLiteral("/opt/orbana")));
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Folder archiwum")),
                 std::optional<QString>(QStringLiteral("/kopie")));
    }

    void cacheIsWrittenBackOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("written");
        // Only exactly "1" turns the write-back on. "0", an empty text and "1" with a trailing
        // space all leave the store as it was.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("1 with space") << "1 " << false;
    }
    void cacheIsWrittenBackOnlyWhenAsked()
    {
        QFETCH(QString, option);
        QFETCH(bool, written);
        start();
        // Written straight to the store. The first RegParProgRead that follows loads "Stara" into
        // the cache.
        lumo::RegProgKeySave(QStringLiteral("Baza"), QStringLiteral("Stara"));
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Baza"), QString()), QStringLiteral("Stara"));
        // The cache answers from what it read first, whatever the store says now.
        lumo::RegProgKeySave(QStringLiteral("Baza"), QStringLiteral("Zmieniona"));
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Baza"), QString()), QStringLiteral("Stara"));

        // RegParProgSave changes only the cache. Rok is a new name, so it is appended as a new
        // entry.
        lumo::RegParProgSave(QStringLiteral("Baza"), QStringLiteral("Nowa"));
        lumo::RegParProgSave(QStringLiteral("Rok"), QStringLiteral("2024"));
        lumo::RegParProgSave(QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("1")); // entry 0
        // The option switched on (or not) while the program runs counts at exit.
        lumo::RegProgKeySave(QStringLiteral("Zapisz przy wyjsciu"), option);
        // With the option "1", Baza becomes Nowa and Rok appears. Otherwise the store keeps
        // Zmieniona and has no Rok at all.
        lumo::RegParProgSaveAll();

        auto value = [](const char *n) { return lumo::RegKeyValueGet(lumo::ProgramKey(), QString::fromLatin1(n)); };
        QCOMPARE(value("Zapisz przy wyjsciu"), std::optional<QString>(option)); // entry 0 never written
        QCOMPARE(value("Baza"), std::optional<QString>(written ? QStringLiteral("Nowa") : QStringLiteral("Zmieniona")));
        QCOMPARE(value("Rok"), written ? std::optional<QString>(QStringLiteral("2024")) : std::nullopt);
    }

    void cacheNamesAreExact()
    {
        start();
        // Cache names are compared exactly, so Baza and baza become two entries, making three
        // together with entry 0.
        lumo::RegParProgSave(QStringLiteral("Baza"), QStringLiteral("A"));
        lumo::RegParProgSave(QStringLiteral("baza"), QStringLiteral("B"));
        QCOMPARE(lumo::ParProgCache().names.size(), 3);
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Baza"), QString()), QStringLiteral("A"));
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("baza"), QString()), QStringLiteral("B"));
        // A read of a new name writes its default into the store.
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Szybkie wyszukiwanie"), QStringLiteral("0")),
                 QStringLiteral("0"));
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Szybkie wyszukiwanie")),
                 std::optional<QString>(QStringLiteral("0")));
    }

    void printerMargins()
    {
        start();
        // The margins start at 9 so the check can see that a read which finds nothing returns
        // false and still fills in 1, 15, 15 and 20.
        qint16 s = 9, t = 9, b = 9, l = 9;
        QVERIFY(!lumo::RegPrintKeyRead(QStringLiteral("HP"), QStringLiteral("A4"), s, t, b, l));
        QCOMPARE((QList<qint16>{s, t, b, l}), (QList<qint16>{1, 15, 15, 20}));
        QVERIFY(!lumo::RegKeyExists(lumo::PrintersKey())); // a read creates nothing
        lumo::RegPrintKeySave(QStringLiteral("HP"), QStringLiteral("A4"), 0, 10, 12, 25);
        // The printer and paper names match regardless of case on reading.
        QVERIFY(lumo::RegPrintKeyRead(QStringLiteral("hp"), QStringLiteral("a4"), s, t, b, l));
        QCOMPARE((QList<qint16>{s, t, b, l}), (QList<qint16>{0, 10, 12, 25}));
        // An unknown report gives an empty string, and the read creates no key for it.
        QCOMPARE(lumo::RegReportKeyRead(QStringLiteral("Nieznany"), QStringLiteral("Szablon")), QString());
        QVERIFY(!lumo::RegKeyExists(lumo::ReportsKey() + QStringLiteral("\\Nieznany")));
    }

    void renamingAHandyListEntry()
    {
        start();
        // RegBaseKeySave fills the new entry with eleven values and takes "Kopia folder" from
        // Program().folderArchiwum.
        lumo::Program().folderArchiwum = QStringLiteral("/arch");
        lumo::RegBaseKeySave(QStringLiteral("Firma"), QStringLiteral("/bazy/firma.mdb"));
        const QString oldKey = lumo::BasesKey() + QStringLiteral("\\Firma");
        QCOMPARE(valuesOf(oldKey).size(), 11);
        QCOMPARE(valuesOf(oldKey).value(QStringLiteral("Kopia folder")), QStringLiteral("/arch"));
        lumo::RegValueSave(oldKey, QStringLiteral("Kopia co dni"), QStringLiteral("7"));
        lumo::RegValueSave(oldKey, QStringLiteral("Kopia data"), QStringLiteral("2024-01-02"));
        lumo::RegValueSave(oldKey, QStringLiteral("Kopia dzienna"), QStringLiteral("1"));
        lumo::RegValueSave(oldKey, QStringLiteral("Defragmentacja data"), QStringLiteral("2024-01-01 10:00"));
        lumo::RegValueSave(oldKey, QStringLiteral("Replika folder"), QStringLiteral("/lokalnie"));
        lumo::RegValueSave(oldKey + QStringLiteral("\\Inne\\Głębiej"), QStringLiteral("x"), QStringLiteral("y"));
        // Stored through the store with the Int32 type, so the rename can be checked for keeping
        // value types and not just the texts.
        lumo::Settings().setValue(oldKey, QStringLiteral("Liczba"), QStringLiteral("5"),
                                  lumo::SettingsStore::Type::Int32);
        const auto before = valuesOf(oldKey);

        // The entry moves whole: every value, the dates and the daily copy
        // included, and every subkey; only its path changes.
        lumo::RegBaseKeyRename(QStringLiteral("Firma"), QStringLiteral("Firma 2"), QStringLiteral("/bazy/f2.mdb"));
        QVERIFY(!lumo::RegKeyExists(oldKey));
        const QString newKey = lumo::BasesKey() + QStringLiteral("\\Firma 2");
        auto v = valuesOf(newKey);
        // The only value that differs after the move is Folder, which takes the path passed to the
        // rename.
        QCOMPARE(v.value(QStringLiteral("Folder")), QStringLiteral("/bazy/f2.mdb"));
        v.remove(QStringLiteral("Folder"));
        auto expected = before;
        expected.remove(QStringLiteral("Folder"));
        QCOMPARE(v, expected);
        QCOMPARE(v.value(QStringLiteral("Kopia data")), QStringLiteral("2024-01-02"));
        QCOMPARE(v.value(QStringLiteral("Kopia dzienna")), QStringLiteral("1"));
        QVERIFY(!v.contains(QStringLiteral("Replika otworz"))); // nothing invented
        // The raw value keeps its Int32 type after the move.
        QCOMPARE(lumo::Settings().rawValue(newKey, QStringLiteral("Liczba"))->type, lumo::SettingsStore::Type::Int32);
        QCOMPARE(lumo::RegKeyValueGet(newKey + QStringLiteral("\\Inne\\Głębiej"), QStringLiteral("x")),
                 std::optional<QString>(QStringLiteral("y")));

        // Names differing only in case are one entry: it is kept.
        lumo::RegBaseKeyRename(QStringLiteral("Firma 2"), QStringLiteral("FIRMA 2"), QStringLiteral("/bazy/x.mdb"));
        // The lower-case path still finds the kept entry with its values, so lookups of key paths
        // ignore case.
        QCOMPARE(valuesOf(lumo::BasesKey() + QStringLiteral("\\firma 2")).value(QStringLiteral("Kopia co dni")),
                 QStringLiteral("7"));
    }

    void unopenableStoreIsReported()
    {
        // A path under /proc cannot hold the file, so opening fails. The start that follows
        // reports exactly one error, from RegPakietKeyCreate with 3051, and reads still fall back
        // to their defaults.
        QVERIFY(!lumo::OpenSettingsStore(QStringLiteral("/proc/brak/settings.db")));
        start();
        QCOMPARE(m_reports, QStringList{QStringLiteral("RegPakietKeyCreate 3051")});
        QCOMPARE(lumo::Program().popraw2Click, QStringLiteral("1")); // defaults all the same
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Baza"), QStringLiteral("d")), QStringLiteral("d"));
    }
};
LUMO_TEST(TstReg)
#include "tst_reg.moc"
