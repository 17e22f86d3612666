// The table description: what a new database gets, what an update adds to an
// older one (keeping its rows), the keys it enforces and the field checks.
#include "common/testregistry.h"

#include "core/database.h"
#include "core/schema.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

namespace {

// Collects the names of every `sqlite_master` entry of one kind (table, index, …) in lower case,
// so callers can match names from the description without regard to how the file spells them.
QSet<QString> namesOf(Database &db, const QString &type)
{
    QSet<QString> out;
    Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = ?"));
    st.bind(1, type);
    while (st.step())
        out.insert(st.value(0).toString().toLower());
    return out;
}

// Every table, column and index of the description is in the file.
void verifyComplete(Database &db)
{
    // Both name sets are read once, before the loop, and reused for every table of the
    // description.
    const QSet<QString> tables = namesOf(db, QStringLiteral("table"));
    const QSet<QString> indexes = namesOf(db, QStringLiteral("index"));
    // Only what the description lists is checked, so extra tables or columns already in the file
    // do not fail the test.
    for (const TableDef &t : Schema()) {
        QVERIFY2(tables.contains(t.name.toLower()), qPrintable(t.name));
        // Column names are lowered in place, because `contains` on a `QStringList` is
        // case-sensitive by default and the description may spell a field differently.
        QStringList cols = db.columnNames(t.name);
        for (QString &c : cols)
            c = c.toLower();
        for (const FieldDef &f : t.fields)
            QVERIFY2(cols.contains(f.name.toLower()), qPrintable(t.name + "." + f.name));
        for (const IndexDef &ix : t.indexes)
            QVERIFY2(indexes.contains(ix.name.toLower()), qPrintable(ix.name));
        // The change stamps' triggers, exactly as written.
        const QStringList triggers = SchemaTriggerNames(t);
        // Trigger names and their SQL are paired by position, and the text stored in
        // `sqlite_master` must match the generated statement character for character, so any
        // change to trigger generation shows up here.
        for (int i = 0; i < triggers.size(); ++i)
            QCOMPARE(db.scalar("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", {triggers[i]})
                         .toString(),
                     SchemaTriggerSql(t)[i]);
    }
}

} // namespace

// Each slot is a separate QtTest case, and each case that touches a file opens its own
// `QTemporaryDir`. The directory is removed when the slot returns, so no database is carried from
// one case to the next.
class TstSchema : public QObject {
    Q_OBJECT

private slots:
    // Works on the in-memory description alone, with no database, so it catches a malformed table
    // definition before any create or upgrade runs.
    void descriptionIsWellFormed()
    {
        // Each table named once, each field once, every key and index on real fields.
        QSet<QString> seen;
        for (const TableDef &t : Schema()) {
            // Table names are compared in lower case, so "KADOK" and "kadok" count as the same
            // table.
            QVERIFY2(!seen.contains(t.name.toLower()), qPrintable(t.name));
            seen.insert(t.name.toLower());
            QSet<QString> fields;
            for (const FieldDef &f : t.fields) {
                QVERIFY2(!fields.contains(f.name.toLower()), qPrintable(t.name + "." + f.name));
                fields.insert(f.name.toLower());
                // A text field must declare a size from 1 to 255. A zero or larger size fails
                // here.
                if (f.type == OldType::Text)
                    QVERIFY2(f.size > 0 && f.size <= 255, qPrintable(t.name + "." + f.name));
            }
            for (const IndexDef &ix : t.indexes)
                for (const QString &c : ix.fields) {
                    // An expression entry, CAST(<field> AS INTEGER), must name a field too.
                    const QString name = c.contains(QLatin1Char('('))
                                             ? c.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0)
                                             : c;
                    // `t.field` is used as a truth value here, so it must give a null result for a
                    // name the table lacks.
                    QVERIFY2(t.field(name), qPrintable(ix.name + ": " + c));
                }
            // Every primary key column must also be a declared field of the table.
            for (const QString &c : t.primaryKey)
                QVERIFY2(t.field(c), qPrintable(t.name + " key " + c));
            // A table stamped by register has it in every unique key: a row
            // a writer's REPLACE deletes (no delete trigger runs for it) is
            // then of the register of the row that replaces it.
            if (!t.registerField.isEmpty()) {
                // The register field itself must exist before the unique keys are checked for it.
                QVERIFY2(t.field(t.registerField), qPrintable(t.name + " register " + t.registerField));
                // Only unique indexes must carry the register field. The match is
                // case-insensitive, so "Indrka" would satisfy "indrka".
                for (const IndexDef &ix : t.indexes)
                    if (ix.unique)
                        QVERIFY2(ix.fields.contains(t.registerField, Qt::CaseInsensitive), qPrintable(ix.name));
            }
            // The triggers name none of the program's functions or collations.
            for (const QString &sql : SchemaTriggerSql(t))
                for (const char *own : {"COLLATE", "Nz(", "IIf(", "Val(", "Trim("})
                    QVERIFY2(!sql.contains(QLatin1String(own), Qt::CaseInsensitive), qPrintable(sql));
        }
        // Tables every later part of the program works on.
        for (const char *n : {"swrka", "kadok", "karap", "fadok", "fapoz", "zadok", "umrch", "umumo", "swbio", "bapoz",
                              "swrsp", "swrza", "swrum", "swkon", "swpko", "swgko", "swopk", "swwks", "swdni", "swfpl",
                              "dboko", "dboso", "dbupr", "dbfir", "dbpar", "dbprg", "swusk", "swkom", "swpro"})
            QVERIFY2(SchemaTable(QString::fromLatin1(n)), n);
        // No custom collation may appear in a table definition.
        for (const TableDef &t : Schema())
            QVERIFY(!SchemaCreateTableSql(t).contains(QLatin1String("COLLATE PL"), Qt::CaseInsensitive));
    }

    // Rows cover the table name in any case, an empty table with a "table.field" field, and a
    // prefix that overrides the table argument. In "prefix wins over table", "swkon" is passed but
    // "karap.SumaMa" is judged as a karap field. Unknown tables and fields simply answer false.
    void lookups_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("money");
        QTest::newRow("kadok.Ma") << "kadok"
                                  << "Ma" << true;
        QTest::newRow("KADOK.wn upper table") << "KADOK"
                                              << "wn" << true;
        QTest::newRow("karap.SumaWn") << "karap"
                                      << "SumaWn" << true;
        QTest::newRow("fadok.Zaplacono") << "fadok"
                                         << "Zaplacono" << true;
        QTest::newRow("umrch.WartNetto") << "umrch"
                                         << "WartNetto" << true;
        QTest::newRow("kadok.Numer") << "kadok"
                                     << "Numer" << false;
        QTest::newRow("swkon.TerDni") << "SWKON"
                                      << "TerDni" << false;
        QTest::newRow("result column with table prefix") << ""
                                                         << "kadok.SaldoKonc" << true;
        QTest::newRow("prefix wins over table") << "swkon"
                                                << "karap.SumaMa" << true;
        QTest::newRow("unknown table") << "nothere"
                                       << "Ma" << false;
        QTest::newRow("unknown field") << "kadok"
                                       << "Kwota" << false;
    }
    // Runs `IsCurrencyField` once per data row and compares the answer with the row's expected
    // flag.
    void lookups()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, money);
        QCOMPARE(IsCurrencyField(table, field), money);
    }

    // A freshly created file must hold the whole description, and an upgrade right after must
    // report no change.
    void newDatabaseHasEverything()
    {
        QTemporaryDir dir;
        // The file is created inside the temporary directory, so it disappears when the test ends.
        auto db = Database::open(dir.filePath("n.mdb"), OpenOptions{{}, false, false, true});
        // Creation must come before `verifyComplete` and `SchemaUpgrade`, since both read the
        // file's structure.
        SchemaCreate(*db);
        verifyComplete(*db);
        // A second update of a current structure changes nothing.
        SchemaUpgradeReport r = SchemaUpgrade(*db);
        // On failure, the message lists whatever the upgrade claims to have added.
        QVERIFY2(!r.changed(), qPrintable(r.addedColumns.join(',') + r.addedIndexes.join(',')));
        // Yes/No columns default to No: the program never writes wskzam on insert.
        db->execute("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) "
                    "VALUES (1, '1/01/2026', '2026-01-02', 1, 2026, 'KP', 1)");
        // `wskzam` must read 0 for a row whose insert never mentioned it.
        QCOMPARE(db->scalar("SELECT wskzam FROM kadok").toLongLong(), 0);
        // The insert leaves `StartDotLinie` out, so the following check sees only its default,
        // which must be 10.
        db->execute("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES ('Kasa', 'S', 'PLN')");
        QCOMPARE(db->scalar("SELECT StartDotLinie FROM swrka").toLongLong(), 10);
    }

    // Each row gives two inserts that differ outside the unique key (date, kind, name) and often
    // only in letter case inside it, such as '5/KA' against '5/ka' or 'AB' against 'ab'. The
    // second insert must be refused, so these keys compare case-insensitively.
    void uniqueKeysRefuseDuplicates_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("kadok register+number, other case")
            << "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) VALUES (1, '5/KA', '2026-01-02', "
               "1, 2026, 'KP', 1)"
            << "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) VALUES (1, '5/ka', '2026-01-03', "
               "1, 2026, 'KW', 1)";
        QTest::newRow("karap register+number")
            << "INSERT INTO karap (indrka, Numer, data, miesiac, rok) VALUES (2, '1', '2026-01-02', 1, 2026)"
            << "INSERT INTO karap (indrka, Numer, data, miesiac, rok) VALUES (2, '1', '2026-02-02', 2, 2026)";
        QTest::newRow("dbupr user+program") << "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('AB', 'LU', 'P')"
                                            << "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('ab', 'lu', 'E+W')";
        QTest::newRow("swwks program+symbol") << "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'K1', 'a')"
                                              << "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'K1', 'b')";
        QTest::newRow("dboko month+year") << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2026, 'Marzec')"
                                          << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2026, 'Marzec bis')";
        QTest::newRow("dbpar key") << "INSERT INTO dbpar (Indpar, wartosc) VALUES ('BaseReadOnly', '0')"
                                   << "INSERT INTO dbpar (Indpar, wartosc) VALUES ('basereadonly', '1')";
    }
    // The first insert must succeed. The second must throw an `Error` whose number is
    // `DuplicateKey`.
    void uniqueKeysRefuseDuplicates()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("u.mdb"), OpenOptions{{}, false, false, true});
        SchemaCreate(*db);
        db->execute(first);
        // The flag stays false if no exception is thrown, and the final `QVERIFY` then fails the
        // case.
        bool refused = false;
        try {
            db->execute(second);
        } catch (const Error &e) {
            refused = true;
            // A failure for any other reason, such as a missing column, is reported as the wrong
            // error number rather than passing as a refusal.
            QCOMPARE(e.number(), ErrNo::DuplicateKey);
        }
        QVERIFY(refused);
    }

    // The number '1' goes into registers 1 and 2. Because the register is part of the unique key,
    // both rows must be kept.
    void sameNumberInOtherRegisterIsAllowed()
    {
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("r.mdb"), OpenOptions{{}, false, false, true});
        SchemaCreate(*db);
        for (int reg : {1, 2})
            db->execute("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) "
                        "VALUES (?, '1', '2026-01-02', 1, 2026, 'KP', 1)",
                        {reg});
        // Two rows must remain, one for each register.
        QCOMPARE(db->scalar("SELECT count(*) FROM kadok").toLongLong(), 2);
    }

    // Starts from a hand-built older file rather than `SchemaCreate`, so the upgrade has tables,
    // columns and indexes to add, and rows it must not lose.
    void upgradeAddsWhatIsMissingAndKeepsRows()
    {
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("old.mdb"), OpenOptions{{}, false, false, true});
        // An older structure: no karap, kadok without its link and audit fields,
        // dboso without the department, no indexes, this program at 2.5.
        db->executeScript(
            "CREATE TABLE dbprg (Indprg TEXT, Nazwa TEXT, VerMajor INTEGER, VerMinor INTEGER);"
            "INSERT INTO dbprg VALUES ('LU', 'Lumo', 2, 5);"
            "INSERT INTO dbprg VALUES ('QB', 'Fakturowanie', 4, 1);"
            "CREATE TABLE dboso (Indoso TEXT, nazwisko TEXT, Imie TEXT, Aktywny INTEGER, Admin INTEGER,"
            " Telefon TEXT, Email TEXT, haslo TEXT);"
            "INSERT INTO dboso VALUES ('JK', 'Kowalski', 'Jan', 1, 0, '123', NULL, NULL);"
            "CREATE TABLE kadok (indrka INTEGER, Numer TEXT, data TEXT, miesiac INTEGER, rok INTEGER,"
            " Inddok TEXT, Indopk INTEGER, SaldoPocz INTEGER, Ma INTEGER, Wn INTEGER, SaldoKonc INTEGER);"
            "INSERT INTO kadok VALUES (1, '1/01/2020', '2020-01-05', 1, 2020, 'KP', 1, 0, 1000000, NULL, 1000000);"
            "INSERT INTO kadok VALUES (1, '2/01/2020', '2020-01-06', 1, 2020, 'KW', 2, 1000000, NULL, 250000, "
            "750000);");
        // The report lists what was added, by name. Columns are given as "table.column".
        SchemaUpgradeReport r = SchemaUpgrade(*db);
        QVERIFY(r.addedTables.contains("karap"));
        QVERIFY(r.addedColumns.contains("kadok.ZNumer"));
        QVERIFY(r.addedColumns.contains("dboso.Indkom"));
        // The index is named "<table>_PrimaryKey", so the primary key of an upgraded table is
        // created as an index.
        QVERIFY(r.addedIndexes.contains("kadok_PrimaryKey"));
        QVERIFY(r.addedTables.contains("dbzmi"));
        // `kadok` and `dboso` existed before and get their change stamps. `dbzmi`, which the
        // upgrade adds, must not appear among the stamped tables.
        QVERIFY(r.stampedTables.contains("kadok"));
        QVERIFY(r.stampedTables.contains("dboso"));
        QVERIFY(!r.stampedTables.contains("dbzmi"));
        // No warning is expected, since none of the old rows clash on a unique key.
        QVERIFY(r.warnings.isEmpty());
        // After the upgrade, the old file must pass the same completeness check as a new one.
        verifyComplete(*db);

        // Both original `kadok` rows survive, and their amounts are unchanged (750000 stays
        // 750000).
        QCOMPARE(db->scalar("SELECT count(*) FROM kadok").toLongLong(), 2);
        QCOMPARE(db->scalar("SELECT SaldoKonc FROM kadok WHERE Numer = '2/01/2020'").toLongLong(), 750000);
        // An existing row gets the new `wskzam` column filled with its default, 0.
        QCOMPARE(db->scalar("SELECT wskzam FROM kadok WHERE Numer = '1/01/2020'").toLongLong(), 0);
        QCOMPARE(db->scalar("SELECT nazwisko FROM dboso WHERE Indoso = 'JK'").toString(), QString("Kowalski"));

        // The structure version is raised; other programs' rows are left alone.
        SchemaRegisterPrograms(*db);
        // An administrator 'AD' with Admin = 1 is added beside the existing 'JK', so `dboso` ends
        // with 2 rows.
        SchemaEnsureAdministrator(*db);
        QCOMPARE(db->scalar("SELECT VerMajor || '.' || VerMinor FROM dbprg WHERE Indprg = 'LU'").toString(),
                 QString("2.10"));
        // The 'QB' row keeps 4.1, because registration changes only this program's row.
        QCOMPARE(db->scalar("SELECT VerMajor || '.' || VerMinor FROM dbprg WHERE Indprg = 'QB'").toString(),
                 QString("4.1"));
        // Registration updates the existing 'LU' row in place rather than adding a second one.
        QCOMPARE(db->scalar("SELECT count(*) FROM dbprg WHERE Indprg = 'LU'").toLongLong(), 1);
        QCOMPARE(db->scalar("SELECT Admin FROM dboso WHERE Indoso = 'AD'").toLongLong(), 1);
        QCOMPARE(db->scalar("SELECT count(*) FROM dboso").toLongLong(), 2);
    }

    // Two identical `dboko` rows break the month+year unique key. The upgrade must still succeed
    // and keep both rows, and it reports exactly one warning that names the table.
    void upgradeKeepsRowsThatBreakAUniqueKey()
    {
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("dup.mdb"), OpenOptions{{}, false, false, true});
        db->executeScript("CREATE TABLE dboko (miesiac INTEGER, rok INTEGER, nazwa TEXT);"
                          "INSERT INTO dboko VALUES (1, 2020, 'Styczeń');"
                          "INSERT INTO dboko VALUES (1, 2020, 'Styczeń');");
        SchemaUpgradeReport r = SchemaUpgrade(*db);
        QCOMPARE(r.warnings.size(), 1);
        QVERIFY(r.warnings.first().contains("dboko"));
        QCOMPARE(db->scalar("SELECT count(*) FROM dboko").toLongLong(), 2);
        // The file still passes `verifyComplete` despite the clashing rows, so every index name in
        // the description is present.
        verifyComplete(*db);
    }

    // The version is concatenated as "major.minor" text. 2.5 is raised to 2.10, 3.0 keeps major 3
    // but gets minor 10, and 5.12 is left as it is.
    void versionIsNeverLowered_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("after");
        QTest::newRow("older 2.5") << 2 << 5 << "2.10";
        QTest::newRow("3.0 counts older by its minor") << 3 << 0 << "3.10";
        QTest::newRow("newer 5.12") << 5 << 12 << "5.12";
    }
    // `SchemaCreate` runs first so `dbprg` exists. The 'LU' row is inserted by hand, then
    // registration is checked against the row's expected text.
    void versionIsNeverLowered()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, after);
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("v.mdb"), OpenOptions{{}, false, false, true});
        SchemaCreate(*db);
        db->execute("INSERT INTO dbprg (Indprg, Nazwa, VerMajor, VerMinor) VALUES ('LU', 'Lumo', ?, ?)",
                    {major, minor});
        SchemaRegisterPrograms(*db);
        QCOMPARE(db->scalar("SELECT VerMajor || '.' || VerMinor FROM dbprg WHERE Indprg = 'LU'").toString(), after);
    }

    // An error of 0 means the row passes. An empty field means no field is named, as for an
    // unknown table.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("field");

        QTest::newRow("required Null") << "kadok" << QStringList{"indrka", "Numer"} << QVariantList{1, QVariant()}
                                       << int(ErrNo::FieldRequired) << "Numer";
        QTest::newRow("required empty text")
            << "kadok" << QStringList{"Numer"} << QVariantList{QString("")} << int(ErrNo::ZeroLength) << "Numer";
        // 21 characters go into `nazwa`, and 20 of them (next row) pass, so the limit is 20.
        QTest::newRow("text over its size") << "swrka" << QStringList{"nazwa"} << QVariantList{QString(21, 'x')}
                                            << int(ErrNo::FieldTooSmall) << "nazwa";
        // Twenty 'ą' pass, so the size counts characters, not UTF-8 bytes, which would be 40 here.
        QTest::newRow("text at its size")
            << "swrka" << QStringList{"nazwa"} << QVariantList{QString(20, QChar(0x105))} << 0 << "";
        QTest::newRow("optional Null and empty pass") << "kadok" << QStringList{"Numrap", "ZRodzaj", "Uwagi"}
                                                      << QVariantList{QVariant(), QString(""), QString("")} << 0 << "";
        // `Uwagi` is too long and the other two are Null, yet `Uwagi` is reported, because fields
        // are checked in the order the caller lists them.
        QTest::newRow("first offender in given order")
            << "karap" << QStringList{"Uwagi", "Numer", "data"}
            << QVariantList{QString(256, 'u'), QVariant(), QVariant()} << int(ErrNo::FieldTooSmall) << "Uwagi";
        // The table and field are given in capitals, but the reported field is "nazwa", the
        // description's own spelling.
        QTest::newRow("table name in capitals")
            << "SWKON" << QStringList{"NAZWA"} << QVariantList{QVariant()} << int(ErrNo::FieldRequired) << "nazwa";
        QTest::newRow("dbpar value 256") << "dbpar" << QStringList{"Indpar", "wartosc"}
                                         << QVariantList{QString("k"), QString(256, 'v')} << int(ErrNo::FieldTooSmall)
                                         << "wartosc";
        // A Null AutoNumber key passes, since the database assigns it on insert.
        QTest::newRow("new AutoNumber key is Null") << "swkon" << QStringList{"Indkon", "Indgko", "nazwa"}
                                                    << QVariantList{QVariant(), 1, QString("Firma")} << 0 << "";
        QTest::newRow("unknown field") << "kadok" << QStringList{"Kwota"} << QVariantList{1}
                                       << int(ErrNo::FieldNotFound) << "Kwota";
        QTest::newRow("unknown table") << "kadokx" << QStringList{"Numer"} << QVariantList{1}
                                       << int(ErrNo::TableNotFound) << "";
    }
    // `SchemaCheckRow` reports without throwing. `SchemaEnforceRow` must then throw an `Error`
    // with the same number for the same row.
    void fieldChecks()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        QFETCH(QVariantList, values);
        QFETCH(int, error);
        QFETCH(QString, field);
        FieldCheck c = SchemaCheckRow(table, names, values);
        QCOMPARE(int(c.errorNumber), error);
        // `ok()` must agree with the error number, true exactly when it is 0.
        QCOMPARE(c.ok(), error == 0);
        if (error == 0)
            return;
        // The description must contain "table.field" as the check spells them. `c.table` is used
        // rather than the caller's text, which may be in capitals.
        if (!field.isEmpty()) {
            QCOMPARE(c.field, field);
            // The message names the table and the field.
            QVERIFY2(c.description.contains(c.table + "." + field), qPrintable(c.description));
        }
        // Even without a field, as for an unknown table, the message still names the table as the
        // caller gave it.
        QVERIFY(c.description.contains(table, Qt::CaseInsensitive));
        // The flag stays false if nothing is thrown, and the final `QVERIFY` then fails.
        bool thrown = false;
        try {
            SchemaEnforceRow(table, names, values);
        } catch (const Error &e) {
            thrown = true;
            QCOMPARE(int(e.number()), error);
        }
        QVERIFY(thrown);
    }

    // The first case has validation text, shown in capitals. `Uwagi` has none, so its own name is
    // capitalised.
    void displayNameForRstCheck()
    {
        // RstCheck names a field by its validation text, else by its name, in capitals.
        QCOMPARE(SchemaField("swgko", "nazwa")->displayName(), QString("NAZWA GRUPY KONTRAHENTÓW"));
        // Without validation text, the capitalised field name "UWAGI" is shown.
        QCOMPARE(SchemaField("kadok", "Uwagi")->displayName(), QString("UWAGI"));
        // Lookup ignores case in both table and field, so "KADOK"/"numer" finds the same field as
        // "kadok"/"Numer".
        const FieldDef *numer = SchemaField("KADOK", "numer");
        QVERIFY(numer->required);
        QVERIFY(!numer->allowZeroLength);
        QCOMPARE(numer->size, 20);
        // `Numrap` accepts an empty string, which matches the "optional Null and empty pass" row
        // of the field checks.
        QVERIFY(SchemaField("kadok", "Numrap")->allowZeroLength);
    }
};

LUMO_TEST(TstSchema)
#include "tst_schema.moc"
