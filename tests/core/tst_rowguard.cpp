/*
 * Tests the row guard. ReadRowImage records chosen columns of the rows that match given key
 * values. CheckRowImage later compares that record with the file and answers Same, Changed,
 * Deleted or NotRead. RequireRowSame raises ErrNo::WriteConflict unless the answer is Same, and
 * the text functions build the messages shown to the user. Each slot builds a SchemaDatabase,
 * reads through its connection, makes the other station's changes through a second Database opened
 * on the same path, and checks inside a Transaction on the first connection.
 */
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/rowguard.h"
#include "dbtestutil.h"

#include <QTest>

using coretest::errorOf;
using namespace lumo;

namespace {

// Two connections to one file stand for two stations: the editor reads with
// the first, the other station writes with the second between read and save.
class TstRowGuard : public QObject {
    Q_OBJECT
private slots:
    void oneRow_data()
    {
        QTest::addColumn<QString>("other"); // what the other station does meanwhile
        QTest::addColumn<int>("state");
        // What is compared is the values, not whether a write happened. Writing the same name
        // again, or changing another row, still leaves Same.
        QTest::newRow("nothing") << QString() << int(RowState::Same);
        QTest::newRow("changed a compared column")
            << "UPDATE swkon SET Telefon = '+48 601 234 567' WHERE Indkon = 1" << int(RowState::Changed);
        QTest::newRow("set a column to Null")
            << "UPDATE swkon SET Ulica = NULL WHERE Indkon = 1" << int(RowState::Changed);
        QTest::newRow("wrote the same value")
            << "UPDATE swkon SET nazwa = 'Kowalski' WHERE Indkon = 1" << int(RowState::Same);
        QTest::newRow("deleted it") << "DELETE FROM swkon WHERE Indkon = 1" << int(RowState::Deleted);
        QTest::newRow("changed another row") << "UPDATE swkon SET nazwa = 'X' WHERE Indkon = 2" << int(RowState::Same);
    }
    void oneRow()
    {
        QFETCH(QString, other);
        QFETCH(int, state);
        lumotest::SchemaDatabase a(
            QStringLiteral("t.mdb"),
            "INSERT INTO swkon (Indkon, Indgko, nazwa, Ulica) VALUES (1, 1, 'Kowalski', 'Polna');"
            "INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (2, 1, 'Nowak');");
        // No column list is given. The data rows show that Telefon and Ulica are among the
        // compared columns, and a change to Null counts as well.
        const RowImage read = ReadRowImage(*a.db, "swkon", {"Indkon"}, {1});
        QVERIFY(read.found());
        if (!other.isEmpty()) {
            // The second connection is opened only when there is SQL to run, and its change is in
            // the file before the check.
            auto b = Database::open(a.path);
            b->execute(other);
        }
        Transaction t(*a.db);
        QCOMPARE(int(CheckRowImage(*a.db, read)), state);
        const long err = errorOf([&] { RequireRowSame(*a.db, read, RowAction::Save, "tego kontrahenta"); });
        // errorOf gives 0 when the call raised nothing, so only a Same row may be saved without
        // error.
        QCOMPARE(err, state == int(RowState::Same) ? 0L : ErrNo::WriteConflict);
    }

    // A set of rows (a user's rights): a row added, removed or changed
    // elsewhere is a change; all gone is a delete.
    void setOfRows()
    {
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"),
                                   "INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (1, 7, 'A');"
                                   "INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (2, 7, 'B');");
        // The key Indgko = 7 matches two rows, and Indkon and nazwa are compared. A third matching
        // row makes the answer Changed, removing it brings back Same, and removing every row gives
        // Deleted.
        const RowImage read = ReadRowImage(*a.db, "swkon", {"Indgko"}, {7}, {"Indkon", "nazwa"});
        QCOMPARE(read.rows.size(), 2);
        auto b = Database::open(a.path);
        QCOMPARE(CheckRowImage(*a.db, read), RowState::Same);
        b->execute("INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (3, 7, 'C')");
        QCOMPARE(CheckRowImage(*a.db, read), RowState::Changed);
        b->execute("DELETE FROM swkon WHERE Indkon = 3");
        QCOMPARE(CheckRowImage(*a.db, read), RowState::Same);
        b->execute("DELETE FROM swkon WHERE Indgko = 7");
        QCOMPARE(CheckRowImage(*a.db, read), RowState::Deleted);
    }

    // A list's row: the document with the rowid the list knows it by,
    // selected by its number (as before) or by that rowid with the number
    // kept as its natural key. Deleted and written again under the same
    // number it is another document, whether the new row took the old rowid
    // (the last row) or values like the old ones; a row left as it was is
    // the same. Two documents under one number (a file without the unique
    // key): by its rowid each is itself, by its number neither is.
    void aRowWrittenAgainUnderItsNumber_data()
    {
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<int>("byNumber");
        QTest::addColumn<int>("byRowid");
        // del removes the document numbered 2 by its rowid. again writes number 2 back with the
        // payer, the amount and the document type filled in from its placeholders.
        const QString del = QStringLiteral("DELETE FROM kadok WHERE rowid = 2");
        const QString again = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                             "Nazkon, Ma) VALUES (1, '2', '2024-03-02', 3, 2024, '%3', 1, '%1', %2)");
        // Dropping the index lets a second row with the same indrka and Numer be inserted.
        const QString noKey = QStringLiteral("DROP INDEX kadok_PrimaryKey");
        const int same = int(RowState::Same), changed = int(RowState::Changed), deleted = int(RowState::Deleted);
        QTest::newRow("nothing") << QStringList{} << same << same;
        // Row 2 was the last row, so the new row reuses rowid 2. Its payer and amount differ, so
        // both ways of selecting see a change.
        QTest::newRow("another payer, the same rowid")
            << QStringList{del, again.arg(QStringLiteral("Inny płatnik")).arg(777).arg("KP")} << changed << changed;
        // A row numbered 3 is written first, so number 2 comes back with the old values but a new
        // rowid. rowid is a compared column, so both ways report Changed.
        QTest::newRow("the same values, another rowid")
            << QStringList{del,
                           QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk) "
                                          "VALUES (1, '3', '2024-03-03', 3, 2024, 'KP', 1)"),
                           again.arg(QStringLiteral("Nowak")).arg(100).arg("KP")}
            << changed << changed;
        QTest::newRow("deleted") << QStringList{del} << deleted << deleted;
        // By number, two rows now match, which counts as Changed. By rowid, row 2 is untouched, so
        // it is Same.
        QTest::newRow("a KW written under its number too")
            << QStringList{noKey, again.arg(QStringLiteral("Zakupy")).arg(5).arg("KW")} << changed << same;
        // Row 1 is renumbered to 2 and then row 2 is removed. By number, another document now
        // matches, which is Changed; by rowid the row is gone, which is Deleted.
        QTest::newRow("deleted, an older document under its number stays")
            << QStringList{noKey, QStringLiteral("UPDATE kadok SET Numer = '2' WHERE rowid = 1"), del} << changed
            << deleted;
    }
    void aRowWrittenAgainUnderItsNumber()
    {
        QFETCH(QStringList, other);
        QFETCH(int, byNumber);
        QFETCH(int, byRowid);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"),
                                   "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                                   "VALUES (1, '1', '2024-03-01', 3, 2024, 'KP', 1, 'Kowalski', 100), "
                                   "(1, '2', '2024-03-02', 3, 2024, 'KP', 1, 'Nowak', 100);");
        // rowid is the first compared column, so the image holds 2. read.rowid() gives 0 because
        // this image selects by its key columns. RowImageByRowid keeps the same rows but selects
        // by rowid 2.
        const RowImage read = ReadRowImage(*a.db, "kadok", {"indrka", "Numer"}, {1, "2"}, {"rowid", "Nazkon", "Ma"});
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows.first().first().toLongLong(), 2);
        QCOMPARE(read.rowid(), 0);
        const RowImage byId = RowImageByRowid(read, 2);
        QCOMPARE(byId.rowid(), 2);
        QCOMPARE(byId.rows, read.rows);
        auto b = Database::open(a.path);
        for (const QString &sql : other)
            b->execute(sql);
        Transaction t(*a.db);
        QCOMPARE(int(CheckRowImage(*a.db, read)), byNumber);
        QCOMPARE(int(CheckRowImage(*a.db, byId)), byRowid);
    }

    // An image never read (its window's opening read failed) fails closed:
    // the save and the delete refuse plainly, whatever the rows hold now;
    // only an image said to compare nothing (Unchecked) is the same.
    void anImageNeverReadRefuses_data()
    {
        QTest::addColumn<bool>("unchecked");
        QTest::addColumn<int>("state");
        QTest::addColumn<long>("error");
        QTest::newRow("never read") << false << int(RowState::NotRead) << long(ErrNo::WriteConflict);
        QTest::newRow("compares nothing on purpose") << true << int(RowState::Same) << 0L;
    }
    void anImageNeverReadRefuses()
    {
        QFETCH(bool, unchecked);
        QFETCH(int, state);
        QFETCH(long, error);
        lumotest::SchemaDatabase a(QStringLiteral("t.mdb"), "INSERT INTO dbfir (nazwa) VALUES ('Firma');");
        // A default-built RowImage was never read. Only RowImage::Unchecked() passes without
        // comparing anything.
        const RowImage image = unchecked ? RowImage::Unchecked() : RowImage();
        Transaction t(*a.db);
        QCOMPARE(int(CheckRowImage(*a.db, image)), state);
        QCOMPARE(errorOf([&] { RequireRowSame(*a.db, image, RowAction::Save, "dane firmy"); }), error);
        QCOMPARE(errorOf([&] { RequireRowSame(*a.db, image, RowAction::Delete, "dane firmy"); }), error);
    }

    void namesAreTheSchemas()
    {
        lumotest::SchemaDatabase a;
        // Table and column names must be names in the schema. A table name with a second statement
        // after it gives TableNotFound, and a key written as an expression gives FieldNotFound.
        // The table still exists afterwards.
        QCOMPARE(errorOf([&] { ReadRowImage(*a.db, "swkon; DROP TABLE swkon", {"Indkon"}, {1}); }),
                 ErrNo::TableNotFound);
        QCOMPARE(errorOf([&] { ReadRowImage(*a.db, "swkon", {"Indkon = 1 OR 1"}, {1}); }), ErrNo::FieldNotFound);
        QVERIFY(a.db->tableExists("swkon"));
    }

    void textsSayWhatToDo()
    {
        // The last argument is placed into the message as given, in both places where the Save
        // text names the data.
        QCOMPARE(RowChangedText(RowAction::Save, RowState::Changed, "ten dokument kasowy"),
                 QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono ten dokument kasowy, odkąd otwarto "
                                "to okno. Nic nie zostało zapisane. Zamknij okno i otwórz ten dokument kasowy "
                                "ponownie, aby zobaczyć zmianę."));
        QVERIFY(RowChangedText(RowAction::Delete, RowState::Deleted, "ten raport kasowy")
                    .startsWith(QStringLiteral("Nie można usunąć: na innym stanowisku usunięto już ten raport")));
        QCOMPARE(RowNotAsShownText(RowState::Changed, "ten dokument kasowy"),
                 QStringLiteral("Na innym stanowisku zmieniono w międzyczasie ten dokument kasowy. Lista została "
                                "odczytana ponownie."));
        QCOMPARE(RowNotAsShownText(RowState::Deleted, "tego kontrahenta"),
                 QStringLiteral("Na innym stanowisku usunięto tego kontrahenta. Lista została odczytana ponownie."));
        QCOMPARE(RowChangedText(RowAction::Save, RowState::NotRead, "dane firmy"),
                 QStringLiteral("Nie można zapisać: danych nie odczytano, gdy otwierano to okno, więc nie wiadomo, "
                                "co zmieniono. Nic nie zostało zapisane. Zamknij okno i otwórz je ponownie, gdy baza "
                                "danych będzie dostępna."));
        QCOMPARE(RowChangedText(RowAction::Delete, RowState::NotRead, "ten dokument kasowy"),
                 QStringLiteral("Nie można usunąć: danych nie odczytano, więc nie wiadomo, co usunąć. Nic nie zostało "
                                "usunięte."));
        QCOMPARE(RowChangedCloseText(),
                 QStringLiteral("Zmian nie można zapisać, bo na innym stanowisku zmieniono lub usunięto te dane. "
                                "Zamknąć okno bez zapisywania zmian?"));
    }
};

} // namespace

LUMO_TEST(TstRowGuard)
#include "tst_rowguard.moc"
