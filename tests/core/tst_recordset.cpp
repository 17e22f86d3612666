/*
 * Tests lumo::Recordset against a fresh database file that init builds for every slot. The slots
 * cover cursor movement and its bof/eof edges, empty results, field lookup by name, the typed
 * value helpers, adding and editing through an edit buffer, deleting while walking, requery and a
 * read-only file. errorOf runs a call and returns the error number it raised, so each refusal is
 * checked by number. The column helper reads stored rows through a plain lumo::Statement rather
 * than through a Recordset, so the checks see what the file really holds.
 */
#include "common/testregistry.h"
#include "core/recordset.h"
#include "dbtestutil.h"

#include <QTemporaryDir>
#include <QTest>

using coretest::errorOf;
using lumo::Currency;
using lumo::Database;
using lumo::Recordset;

class TstRecordset : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Rebuilt by init for each slot, and released in cleanup and before every rebuild, so the file
    // is closed whenever it is removed.
    std::unique_ptr<Database> m_db;

    // Returns the first column of every row as text, with Null shown as "<null>" so that it
    // differs from an empty string.
    QStringList column(const QString &sql)
    {
        lumo::Statement st(*m_db, sql);
        QStringList out;
        while (st.step())
            out << (st.value(0).isNull() ? QStringLiteral("<null>") : st.value(0).toString());
        return out;
    }

private slots:
    void init()
    {
        // Closes the previous connection first, because the file is about to be removed and
        // created again.
        m_db.reset();
        const QString p = m_dir.filePath(QStringLiteral("rs.mdb"));
        // Starting from an empty file makes the Id values restart at 1, which later checks rely
        // on: the row added in addNewAndEdit gets Id 4.
        QFile::remove(p);
        lumo::OpenOptions o;
        o.create = true;
        m_db = Database::open(p, o);
        // Three rows. KP/1 has every value. KP/2 has Null Data and Kwota. KW/3 has a date with a
        // time part and a negative amount. Uwagi is Null everywhere, and the non-ASCII column
        // Wartość is there to test case-insensitive lookup.
        m_db->executeScript(
            QStringLiteral("CREATE TABLE kadok (Id INTEGER PRIMARY KEY AUTOINCREMENT, Numer TEXT NOT NULL UNIQUE,"
                           " Data TEXT, Kwota INTEGER, Zaplacono INTEGER NOT NULL DEFAULT 0, Wartość TEXT, Uwagi TEXT);"
                           "INSERT INTO kadok (Numer, Data, Kwota, Wartość) VALUES ('KP/1', '2021-03-05', 123450, 'a');"
                           "INSERT INTO kadok (Numer, Data, Kwota) VALUES ('KP/2', NULL, NULL);"
                           "INSERT INTO kadok (Numer, Data, Kwota) VALUES ('KW/3', '2021-03-07 10:00:00', -5000);"));
    }
    void cleanup() { m_db.reset(); }

    void movesThroughRows()
    {
        Recordset rs(*m_db);
        rs.open(QStringLiteral("SELECT Numer FROM kadok ORDER BY Id"));
        QVERIFY(!rs.bof() && !rs.eof());
        QCOMPARE(rs.absolutePosition(), 0);
        QCOMPARE(rs.recordCount(), 3); // counts before the rows were visited
        QStringList seen;
        for (; !rs.eof(); rs.moveNext())
            seen << rs.text(QStringLiteral("Numer"));
        QCOMPARE(seen, (QStringList{"KP/1", "KP/2", "KW/3"}));
        // Once moveNext has passed the last row, the position is -1, and both another moveNext and
        // any read raise 3021.
        QCOMPARE(rs.absolutePosition(), -1);
        QCOMPARE(errorOf([&] { rs.moveNext(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.value(0); }), 3021L);
        // movePrevious from eof goes back to the last row. The lower-case "numer" still finds the
        // Numer field.
        rs.movePrevious();
        QCOMPARE(rs.text(QStringLiteral("numer")), QStringLiteral("KW/3"));
        rs.moveFirst();
        // Stepping before the first row sets only bof. A further movePrevious or a read raises
        // 3021, and moveNext comes back to position 0.
        rs.movePrevious();
        QVERIFY(rs.bof() && !rs.eof());
        QCOMPARE(errorOf([&] { rs.movePrevious(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.text(QStringLiteral("Numer")); }), 3021L);
        rs.moveNext();
        QCOMPARE(rs.absolutePosition(), 0);
        rs.moveLast();
        QCOMPARE(rs.absolutePosition(), 2);
        // From position 2, move(1) lands on KP/2 at position 1, so the argument is treated here as
        // a position counted from the first row. move(3) is past the three rows and raises 3021.
        rs.move(1);
        QCOMPARE(rs.text(QStringLiteral("Numer")), QStringLiteral("KP/2"));
        QCOMPARE(errorOf([&] { rs.move(3); }), 3021L);
    }

    void emptyResult()
    {
        Recordset rs(*m_db);
        rs.open(QStringLiteral("SELECT * FROM kadok WHERE Numer = ?"), {QStringLiteral("brak")});
        // With no matching row, bof and eof are both true. The field count still comes from the
        // statement's seven columns. moveFirst, moveLast, moveNext and a read each raise 3021.
        QVERIFY(rs.bof() && rs.eof());
        QCOMPARE(rs.recordCount(), 0);
        QCOMPARE(rs.fieldCount(), 7);
        QCOMPARE(errorOf([&] { rs.moveFirst(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.moveLast(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.moveNext(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.value(QStringLiteral("Numer")); }), 3021L);
    }

    // An empty text or empty binary value as the very first stored value of a
    // result (no text storage taken yet) reads back empty, not as a crash.
    void emptyValuesFirst_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty text") << "SELECT '' AS v, 'abc' AS w" << QStringList{"", "abc"};
        QTest::newRow("empty binary") << "SELECT X'' AS v, 'abc' AS w" << QStringList{"", "abc"};
        QTest::newRow("empty text of a table")
            << "SELECT Uwagi AS v, Numer AS w FROM kadok WHERE Id = 1" << QStringList{"", "KP/1"};
    }
    void emptyValuesFirst()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        // Gives row 1 a stored empty Uwagi, so the third data row reads an empty text from a table
        // rather than a Null.
        m_db->execute(QStringLiteral("UPDATE kadok SET Uwagi = '' WHERE Id = 1"));
        Recordset rs(*m_db);
        rs.open(sql);
        // An empty value must not read as Null. Only the later values are compared as text.
        QVERIFY(!rs.isNull(QStringLiteral("v")));
        QCOMPARE(rs.value(QStringLiteral("v")).toString(), expected[0]);
        QCOMPARE(rs.text(QStringLiteral("w")), expected[1]);
        rs.requery(); // the storage is let go and taken again
        QCOMPARE(rs.value(QStringLiteral("v")).toString(), expected[0]);
        QCOMPARE(rs.text(QStringLiteral("w")), expected[1]);
    }

    void fieldNames()
    {
        Recordset rs(*m_db);
        // The alias "kadok.Numer" contains a dot and is matched whole. The table columns keep
        // their bare names without the "k." prefix, so a plain "Numer" matches nothing: fieldIndex
        // gives -1 and value raises 3265. Only indexes 0 to 3 exist, so index 4 raises 3265 too.
        rs.open(QStringLiteral("SELECT k.Numer AS \"kadok.Numer\", k.Kwota, k.Wartość, k.Numer || '' AS Nr2 "
                               "FROM kadok k WHERE k.Id = ?"),
                {1});
        QCOMPARE(rs.fieldName(0), QStringLiteral("kadok.Numer"));
        QCOMPARE(rs.text(QStringLiteral("KADOK.numer")), QStringLiteral("KP/1"));
        QCOMPARE(rs.fieldIndex(QStringLiteral("kwota")), 1);
        // Case-insensitive matching also folds the non-ASCII letters: "WARTOŚĆ" finds Wartość.
        QCOMPARE(rs.fieldIndex(QStringLiteral("WARTOŚĆ")), 2);
        QCOMPARE(rs.fieldIndex(QStringLiteral("Numer")), -1);
        QCOMPARE(errorOf([&] { rs.value(QStringLiteral("Numer")); }), 3265L);
        QCOMPARE(errorOf([&] { rs.value(4); }), 3265L);
        QCOMPARE(errorOf([&] { rs.fieldName(4); }), 3265L);
    }

    void valueHelpers()
    {
        Recordset rs(*m_db);
        // Opens the whole table with no filter and no parameters, ordered by Id, so the rows come
        // back in the order they were inserted.
        rs.openTable(QStringLiteral("kadok"), QString(), {}, QStringLiteral("Id"));
        // Kwota reads as a qint64. currency treats the stored integer as the raw amount, so 123450
        // becomes Currency::fromRaw(123450).
        QCOMPARE(rs.value(QStringLiteral("Kwota")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(rs.currency(QStringLiteral("Kwota")), Currency::fromRaw(123450));
        QCOMPARE(rs.date(QStringLiteral("Data")), QDate(2021, 3, 5));
        QCOMPARE(rs.integer(QStringLiteral("Zaplacono")), 0);
        QVERIFY(!rs.isNull(QStringLiteral("Wartość")));
        rs.moveNext(); // the row of Nulls
        QVERIFY(rs.isNull(QStringLiteral("Kwota")));
        // On Null fields each helper gives its empty value: text an empty QString, integer 0,
        // currency a default Currency, date an invalid QDate and boolean false.
        QCOMPARE(rs.text(QStringLiteral("Data")), QString());
        QCOMPARE(rs.integer(QStringLiteral("Kwota")), 0);
        QCOMPARE(rs.currency(QStringLiteral("Kwota")), Currency());
        QVERIFY(!rs.date(QStringLiteral("Data")).isValid());
        QVERIFY(!rs.boolean(QStringLiteral("Uwagi")));
        rs.moveNext();
        // The stored "2021-03-07 10:00:00" reads as a date with the time part dropped.
        QCOMPARE(rs.date(QStringLiteral("Data")), QDate(2021, 3, 7));
        QCOMPARE(rs.currency(QStringLiteral("Kwota")), Currency::fromRaw(-5000));
        // integer on the non-numeric text "KW/3" raises 13 instead of returning 0.
        QCOMPARE(errorOf([&] { rs.integer(QStringLiteral("Numer")); }), 13L);
    }

    void addNewAndEdit()
    {
        Recordset rs(*m_db);
        // After one row is added, recordCount is 3, which shows that the "KP*" pattern kept only
        // the two KP rows.
        rs.openTable(QStringLiteral("kadok"), QStringLiteral("Numer LIKE ?"), {QStringLiteral("KP*")},
                     QStringLiteral("Id"));
        QCOMPARE(rs.fieldCount(), 7); // the row key stays hidden
        QVERIFY(!rs.hasField(QStringLiteral("__rowid__")));
        // Field names in setValue match regardless of case. The QDate is stored as the text
        // "2021-04-01", as the read-back shows.
        rs.addNew();
        QCOMPARE(rs.editMode(), Recordset::EditMode::AddNew);
        rs.setValue(QStringLiteral("numer"), QStringLiteral("KP/4"));
        rs.setValue(QStringLiteral("Kwota"), Currency::fromRaw(99900));
        rs.setValue(QStringLiteral("Data"), QDate(2021, 4, 1));
        rs.update();
        // The new row is current, read back as stored: its key and defaults filled in.
        QCOMPARE(rs.editMode(), Recordset::EditMode::None);
        // After update the row is read back from the file, so the autoincrement Id 4 and the
        // default Zaplacono 0 appear even though neither was set.
        QCOMPARE(rs.integer(QStringLiteral("Id")), 4);
        QCOMPARE(rs.integer(QStringLiteral("Zaplacono")), 0);
        QCOMPARE(rs.value(QStringLiteral("Data")).toString(), QStringLiteral("2021-04-01"));
        // The added row joins the open set: two filtered rows plus the new one.
        QCOMPARE(rs.recordCount(), 3);

        rs.moveFirst();
        rs.edit();
        rs.setValue(QStringLiteral("Kwota"), 1);
        QCOMPARE(rs.integer(QStringLiteral("Kwota")), 1); // the edit buffer
        // Someone changes another field meanwhile: only changed fields are written.
        m_db->execute(QStringLiteral("UPDATE kadok SET Uwagi = 'obca zmiana' WHERE Id = 1"));
        // Only Kwota was changed in the buffer, so only Kwota is written. The other connection's
        // Uwagi survives, and the re-read row shows it.
        rs.update();
        QCOMPARE(rs.text(QStringLiteral("Uwagi")), QStringLiteral("obca zmiana"));
        QCOMPARE(column(QStringLiteral("SELECT Kwota || '/' || Uwagi FROM kadok WHERE Id = 1")),
                 QStringList{"1/obca zmiana"});

        rs.edit();
        rs.setValue(QStringLiteral("Kwota"), 2);
        // cancelUpdate drops the buffered 2. Both the current row and the file keep the 1 written
        // before.
        rs.cancelUpdate();
        QCOMPARE(rs.integer(QStringLiteral("Kwota")), 1);
        QCOMPARE(column(QStringLiteral("SELECT Kwota FROM kadok WHERE Id = 1")), QStringList{"1"});

        // A refused write keeps the edit so the user can put it right.
        rs.edit();
        rs.setValue(QStringLiteral("Numer"), QStringLiteral("KW/3"));
        // The unique Numer clash raises 3022. The buffer and the Edit mode stay, so a corrected
        // Numer can be set and written without calling edit again.
        QCOMPARE(errorOf([&] { rs.update(); }), 3022L);
        QCOMPARE(rs.editMode(), Recordset::EditMode::Edit);
        rs.setValue(QStringLiteral("Numer"), QStringLiteral("KP/1a"));
        rs.update();
        // KP/1 was renamed in place and KP/4 sits last with Id 4, so update changed the existing
        // row rather than adding one.
        QCOMPARE(column(QStringLiteral("SELECT Numer FROM kadok ORDER BY Id")),
                 (QStringList{"KP/1a", "KP/2", "KW/3", "KP/4"}));
    }

    void editingErrors()
    {
        Recordset rs(*m_db);
        rs.openTable(QStringLiteral("kadok"));
        // update and setValue raise 3020 when neither edit nor addNew is active.
        QCOMPARE(errorOf([&] { rs.update(); }), 3020L);
        QCOMPARE(errorOf([&] { rs.setValue(QStringLiteral("Numer"), QStringLiteral("x")); }), 3020L);
        rs.edit();
        // An unknown field raises 3265 at once. A Null for the NOT NULL Numer is accepted by
        // setValue and refused only by update, with 3314.
        QCOMPARE(errorOf([&] { rs.setValue(QStringLiteral("Nieznane"), 1); }), 3265L);
        rs.setValue(QStringLiteral("Numer"), QVariant());
        QCOMPARE(errorOf([&] { rs.update(); }), 3314L);
        rs.cancelUpdate();
        rs.moveLast();
        rs.moveNext();
        // At eof there is no current row, so edit and deleteCurrent raise 3021.
        QCOMPARE(errorOf([&] { rs.edit(); }), 3021L);
        QCOMPARE(errorOf([&] { rs.deleteCurrent(); }), 3021L);

        Recordset query(*m_db);
        query.open(QStringLiteral("SELECT * FROM kadok"));
        // A Recordset opened from free SQL is not editable: edit, addNew and deleteCurrent each
        // raise 3027.
        QCOMPARE(errorOf([&] { query.edit(); }), 3027L);
        QCOMPARE(errorOf([&] { query.addNew(); }), 3027L);
        QCOMPARE(errorOf([&] { query.deleteCurrent(); }), 3027L);

        // openTable accepts only the name of an existing table. An unknown name, a name with a
        // second statement after it and a name with an alias each raise 3078, and the tableExists
        // check shows the DROP never ran.
        for (const QString &bad :
             {QStringLiteral("nosuch"), QStringLiteral("kadok; DROP TABLE kadok"), QStringLiteral("kadok k")})
            QCOMPARE(errorOf([&] { rs.openTable(bad); }), 3078L);
        QVERIFY(m_db->tableExists(QStringLiteral("kadok")));
    }

    // A row removed by another station while it is being edited: the update
    // says so instead of reporting a change that was never written.
    void editOfRowDeletedMeanwhile()
    {
        Recordset rs(*m_db);
        rs.openTable(QStringLiteral("kadok"), QString(), {}, QStringLiteral("Id"));
        rs.edit();
        rs.setValue(QStringLiteral("Uwagi"), QStringLiteral("zmiana"));
        m_db->execute(QStringLiteral("DELETE FROM kadok WHERE Id = 1"));
        // The row was deleted by another connection, so update raises 3167 and keeps Edit mode,
        // leaving cancelUpdate to the caller.
        QCOMPARE(errorOf([&] { rs.update(); }), 3167L);
        QCOMPARE(rs.editMode(), Recordset::EditMode::Edit);
        rs.cancelUpdate();
        QCOMPARE(column(QStringLiteral("SELECT Numer FROM kadok ORDER BY Id")), (QStringList{"KP/2", "KW/3"}));
        // An edit that changes nothing still writes nothing and passes.
        rs.moveNext();
        rs.edit();
        rs.update();
        QCOMPARE(rs.text(QStringLiteral("Numer")), QStringLiteral("KP/2"));
    }

    void deleteWhileWalking()
    {
        Recordset rs(*m_db);
        // deleteCurrent does not skip a row: the next moveNext still reaches the following row, so
        // all three rows are visited, and recordCount drops from 3 to 1.
        rs.openTable(QStringLiteral("kadok"), QString(), {}, QStringLiteral("Id"));
        int visited = 0;
        while (!rs.eof()) {
            ++visited;
            if (rs.text(QStringLiteral("Numer")).startsWith(QLatin1String("KP")))
                rs.deleteCurrent();
            else
                QCOMPARE(rs.text(QStringLiteral("Numer")), QStringLiteral("KW/3"));
            rs.moveNext();
        }
        QCOMPARE(visited, 3);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(column(QStringLiteral("SELECT Numer FROM kadok")), QStringList{"KW/3"});
        // Deleting the last row leaves no current row until the next move.
        rs.moveFirst();
        rs.deleteCurrent();
        QVERIFY(!rs.eof());
        QCOMPARE(errorOf([&] { rs.value(0); }), 3021L);
        rs.moveNext();
        QVERIFY(rs.eof() && rs.bof());
    }

    void requeryAndReadOnlyFile()
    {
        Recordset rs(*m_db);
        // An open result holds what it read. The count stays 3 after the DELETE until requery runs
        // the statement again and gives 1.
        rs.open(QStringLiteral("SELECT count(*) AS n FROM kadok"));
        m_db->execute(QStringLiteral("DELETE FROM kadok WHERE Id > 1"));
        QCOMPARE(rs.integer(QStringLiteral("N")), 3);
        rs.requery();
        QCOMPARE(rs.integer(QStringLiteral("N")), 1);

        lumo::OpenOptions o;
        o.readOnly = true;
        // A second, read-only connection to the same file. addNew and setValue are accepted, and
        // only update raises 3027.
        auto ro = Database::open(m_db->path(), o);
        Recordset w(*ro);
        w.openTable(QStringLiteral("kadok"));
        w.addNew();
        w.setValue(QStringLiteral("Numer"), QStringLiteral("X"));
        QCOMPARE(errorOf([&] { w.update(); }), 3027L);
    }
};

LUMO_TEST(TstRecordset)
#include "tst_recordset.moc"
