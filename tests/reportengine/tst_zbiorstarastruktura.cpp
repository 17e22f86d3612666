// A printout's set on a file of an older structure (its change stamps'
// triggers as structure 2.8 or 2.9 wrote them, which the program does not
// trust): another station's saves into another register begin the set again
// at every read, and the set is refused; the refusal names the remedy, the
// database tool's structure update, once. The same saves on a file of the
// program's structure leave the set, which comes whole.
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/schema.h"
#include "reportengine/rowset.h"

#include <QTest>

using namespace lumo::report;

namespace {

enum class Structure { Current, CountersOnly, LogWithoutRowidCounts };

// Puts the triggers of an older structure in place of the program's:
// counters only (no log, 2.8), or the log without the two triggers that
// count a row a REPLACE takes by its rowid (2.9).
void makeOlder(const QString &path, Structure s)
{
    auto db = lumo::Database::open(path);
    lumo::Transaction t(*db);
    const bool countersOnly = s == Structure::CountersOnly;
    for (const lumo::TableDef &table : lumo::Schema()) {
        for (const QString &name : lumo::SchemaTriggerNames(table))
            if (countersOnly || name.endsWith(QLatin1String("zajmij")) || name.endsWith(QLatin1String("przejmij")))
                db->execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
        if (countersOnly)
            for (const QString &sql : lumo::SchemaTriggerSqlBeforeLog(table))
                db->execute(sql);
    }
    if (countersOnly)
        db->execute(QStringLiteral("DROP TABLE dbzmw"));
    t.commit();
}

} // namespace

class TstZbiorStaraStruktura : public QObject {
    Q_OBJECT

private slots:
    void savesElsewhereOnAnOlderStructureNameTheUpdate_data()
    {
        QTest::addColumn<int>("structure");
        QTest::newRow("the program's structure: the set comes whole") << int(Structure::Current);
        QTest::newRow("2.8, counters only: refused, the update named") << int(Structure::CountersOnly);
        QTest::newRow("2.9, the log without the rowid's counts: refused, the update named")
            << int(Structure::LogWithoutRowidCounts);
    }
    void savesElsewhereOnAnOlderStructureNameTheUpdate()
    {
        QFETCH(int, structure);
        const Structure s = Structure(structure);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stara.mdb"));
        lumotest::MakeSchemaDatabase(
            file, QStringLiteral(
                      "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0),"
                      " (2, 'Bank', 'G', 'PLN', 0);"
                      "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                      "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                      "SELECT 1, printf('%05d', i), '2024-05-02', 5, 2024, 'KP', 1, 'Firma ' || (i % 37), i FROM n;"));
        if (s != Structure::Current)
            makeOlder(file, s);
        auto db = lumo::Database::open(file);
        const lumo::ChangeScope scope =
            lumo::ChangeScope().table(QStringLiteral("kadok"), 1).table(QStringLiteral("swopk"));
        QCOMPARE(lumo::ChangeStampsKept(*db, scope), s == Structure::Current);
        lumo::SetQuery q;
        q.select = QStringLiteral("kadok.Numer, kadok.Nazkon, kadok.Ma, swopk.Nazwa");
        q.from = QStringLiteral("kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk");
        q.where = QStringLiteral("kadok.indrka = ?");
        q.params = {1};
        q.order = lumo::SetOrderItems(*db, QStringLiteral("kadok.Numer, kadok.rowid"), q.select);
        lumo::SetKey(q, {QStringLiteral("kadok.rowid")});
        q.scope = scope;
        // Another station saves a document of the other register between
        // every two reads of the set.
        lumotest::StationSave save;
        save.sql = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                                  "VALUES (2, 'B' || ?, '2024-05-04', 5, 2024, 'KP', 1, 'Obcy', 100)");
        lumotest::OtherStation other(file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int made = 0;
        const RowSetReads reads{40, [&](int) {
                                    QString why;
                                    QVERIFY2(other.saveOnce(&why), qPrintable(why));
                                    ++made;
                                }};
        const QStringList names = {QStringLiteral("Numer"), QStringLiteral("Nazkon"), QStringLiteral("Ma"),
                                   QStringLiteral("Nazwa")};
        std::shared_ptr<RowSet> set;
        QString said;
        try {
            set = RowSet::take(*db, q, names, QStringLiteral("Dokumenty"), -1, reads);
            set->count();
        } catch (const lumo::Error &e) {
            said = e.error().description;
            QCOMPARE(lumo::KindOf(e), lumo::ErrorKind::Changed);
        }
        other.stop();
        if (s == Structure::Current) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(set->count(), 600);
            QCOMPARE(set->generation(), 0);
            QVERIFY(made >= 600 / 40 - 1);
            return;
        }
        QCOMPARE(said, ChangingOlderStructureText());
        QCOMPARE(said.count(QStringLiteral("Zendor")), 1);
        QVERIFY(said.contains(QStringLiteral("Zaktualizuj strukturę bazy")));
        QCOMPARE(made, 4); // begun again at each save, then refused
    }
};

LUMO_TEST(TstZbiorStaraStruktura)

#include "tst_zbiorstarastruktura.moc"
