/*
 * Tests ComboUserExclude, which rewrites a KvlCombo's row source so that the ids in the current
 * user's stored list are left out. initTestCase builds a temporary database with two users and
 * five registers, connects, and logs in as AD. Each test then stores a list in dbpar under the key
 * ComboExcludeKey gives, calls ComboUserExclude, and checks both the rewritten SQL text and the
 * ids the combo lists. All tests share one connection and one dbpar table, so each test sets or
 * deletes its own list before relying on it.
 */
#include "common/testregistry.h"
#include "controls/combohelpers.h"
#include "controls/kvlcombo.h"
#include "core/database.h"
#include "core/login.h"
#include "recordsfixture.h"
#include "core/session.h"

#include <QTemporaryDir>
#include <QTest>

// Registers 3 and 5 of five, restricted per user through dbpar.
class TstComboHelpers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The unrestricted query; tests expect exactly this text back once the stored list is empty.
    const QString m_plain = QStringLiteral("SELECT indrka, nazwa FROM swrka ORDER BY nazwa");

    // The connection opened by BaseConnect in initTestCase; it is usable only between initTestCase
    // and cleanupTestCase.
    lumo::Database &db() { return *lumo::DaoDatabase(); }
    void setList(const QString &value)
    {
        // The key is computed at call time, so it follows whichever user is logged in. Deleting
        // first leaves exactly one row under that key after the insert.
        db().execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = ?"), {lumo::ComboExcludeKey("swrka")});
        db().execute(QStringLiteral("INSERT INTO dbpar (Indpar, wartosc) VALUES (?, ?)"),
                     {lumo::ComboExcludeKey("swrka"), value});
    }
    static QList<qint64> values(const lumo::KvlCombo &c)
    {
        // Gathers the non-null item values and sorts them, so comparisons do not depend on the
        // order the query's ORDER BY gives.
        QList<qint64> v;
        for (int i = 0; i < c.ListCount(); ++i)
            if (!c.ItemValue(i).isNull())
                v << c.ItemValue(i).toLongLong();
        std::sort(v.begin(), v.end());
        return v;
    }

private slots:
    void initTestCase()
    {
        // Creates a database with AD as an active admin and JN as an active non-admin, plus five
        // registers.
        const QString path = m_dir.filePath(QStringLiteral("kasa.mdb"));
        QString script = QStringLiteral(
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('AD', 'Kowalski', 'Jan', 1, 1);"
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('JN', 'Nowak', 'Anna', 1, 0);");
        // For i = 3 this appends "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (3,
        // 'Kasa 3', 'G', 'PLN');".
        for (int i = 1; i <= 5; ++i)
            script +=
                QStringLiteral("INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (%1, 'Kasa %1', 'G', 'PLN');")
                    .arg(i);
        recordstest::MakeDatabase(path, script);
        // The connection must exist before BaseSetUser. The user set there decides which dbpar key
        // every later test reads.
        QVERIFY(lumo::BaseConnect(path, QString(), false, false));
        QVERIFY(lumo::BaseSetUser(lumo::DaoDatabase(), QStringLiteral("AD")));
    }
    // Closes the shared connection once every test has run.
    void cleanupTestCase() { lumo::BaseDisconnect(); }

    // A missing list hides nothing and is not written by reading it.
    void missingListHidesNothingWritesNothing()
    {
        // Removes the row outright rather than calling setList, so no list exists at all for this
        // user.
        db().execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = ?"), {lumo::ComboExcludeKey("swrka")});
        lumo::KvlCombo combo;
        combo.setSql(m_plain);
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), m_plain);
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 3, 4, 5}));
        // scalar returns an invalid value when no row matches, which shows the call stored no
        // list.
        QVERIFY(!db().scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = ?"), {lumo::ComboExcludeKey("swrka")})
                     .isValid());
    }

    // A list that cannot be read offers no register (never every one), and
    // the error reaches the caller; read again, the list restricts as stored.
    void unreadableListOffersNothing()
    {
        // Before the table is broken, a first call restricts normally, which shows the stored list
        // itself is readable.
        setList(QStringLiteral("3,"));
        lumo::KvlCombo combo;
        combo.setSql(m_plain);
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 4, 5}));
        // With dbpar renamed, the next call cannot read the list and must throw.
        db().executeScript(QStringLiteral("ALTER TABLE dbpar RENAME TO dbpar_gone"));
        bool thrown = false;
        try {
            lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        } catch (const lumo::Error &) {
            thrown = true;
        }
        // Restored before any check, because a failing QVERIFY returns at once and would otherwise
        // leave dbpar renamed for the tests that follow.
        db().executeScript(QStringLiteral("ALTER TABLE dbpar_gone RENAME TO dbpar"));
        QVERIFY(thrown);
        // After the throw the combo lists no register, not the unrestricted five.
        QCOMPARE(values(combo), QList<qint64>());
        combo.refresh(); // a later re-read of the combo alone still offers nothing
        QCOMPARE(values(combo), QList<qint64>());
        // Once the list can be read again, a successful call replaces the empty state with the
        // stored restriction.
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 4, 5}));
        setList(QString());
    }

    // Each call starts from the unrestricted query: repeating a list gives the
    // same query, a changed list replaces the old restriction.
    void restrictionFollowsTheList()
    {
        lumo::KvlCombo combo;
        combo.setSql(m_plain);
        setList(QStringLiteral("3,5,"));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        const QString restricted =
            QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (3,5) ORDER BY nazwa");
        QCOMPARE(combo.sql(), restricted);
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 4}));
        // A second call with the same list yields identical text, so the restriction is not
        // stacked on itself.
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), restricted);

        // The changed list replaces the earlier NOT IN (3,5) rather than adding to it.
        setList(QStringLiteral("4,"));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (4) ORDER BY nazwa"));
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 3, 5}));

        // An empty stored list removes the restriction and gives m_plain back verbatim.
        setList(QString(""));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), m_plain);
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    // Only whole numbers of the stored list reach the SQL text.
    void storedListIsReadAsNumbers_data()
    {
        QTest::addColumn<QString>("stored");
        // clause is the text expected between "FROM swrka " and "ORDER BY"; an empty clause means
        // no restriction is added at all.
        QTest::addColumn<QString>("clause");
        QTest::newRow("no trailing comma") << "3,5"
                                           << "WHERE indrka NOT IN (3,5) ";
        QTest::newRow("blanks") << " 2 , 4 ,"
                                << "WHERE indrka NOT IN (2,4) ";
        // Split at commas, the items are "3" and "5) OR 1=1 --". Only the first is a whole number,
        // so only 3 reaches the SQL.
        QTest::newRow("injected text") << "3,5) OR 1=1 --,"
                                       << "WHERE indrka NOT IN (3) ";
        // The subquery item is not a number and is dropped, leaving 1.
        QTest::newRow("subquery") << "1,(SELECT indrka FROM swrka),"
                                  << "WHERE indrka NOT IN (1) ";
        // With no numeric item left, no WHERE is added, just as for an empty list.
        QTest::newRow("nothing numeric") << "x,y,"
                                         << "";
        QTest::newRow("only a comma") << ","
                                      << "";
    }
    void storedListIsReadAsNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, clause);
        lumo::KvlCombo combo;
        combo.setSql(m_plain);
        setList(stored);
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(),
                 QStringLiteral("SELECT indrka, nazwa FROM swrka ") + clause + QStringLiteral("ORDER BY nazwa"));
        // The rewritten text did not change the table: swrka still holds its five rows.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM swrka")).toInt(), 5);
    }

    // The list is the current user's: another user's list replaces the restriction.
    void listOfTheCurrentUser()
    {
        // The key ends in the table name and carries the user's id; JN's key is written literally
        // below to pin that form independently of ComboExcludeKey.
        QCOMPARE(lumo::ComboExcludeKey(QStringLiteral("swrka")), QStringLiteral("WYKADswrka"));
        setList(QStringLiteral("3,5,"));
        lumo::KvlCombo combo;
        combo.setSql(m_plain);
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 4}));

        // Switching the user changes the key the next call reads; AD's row stays stored but is no
        // longer consulted.
        QVERIFY(lumo::BaseSetUser(lumo::DaoDatabase(), QStringLiteral("JN")));
        db().execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = 'WYKJNswrka'"));
        db().execute(QStringLiteral("INSERT INTO dbpar (Indpar, wartosc) VALUES ('WYKJNswrka', '1,')"));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (1) ORDER BY nazwa"));
        QCOMPARE(values(combo), (QList<qint64>{2, 3, 4, 5}));
        // Switches back to AD so that setList in this and later tests writes AD's key.
        QVERIFY(lumo::BaseSetUser(lumo::DaoDatabase(), QStringLiteral("AD")));
        setList(QString(""));
    }

    // A row source without ORDER gets the restriction at its end, and loses it again.
    void queryWithoutOrder()
    {
        lumo::KvlCombo combo;
        combo.setSql(QStringLiteral("SELECT indrka, nazwa FROM swrka"));
        setList(QStringLiteral("1,2,"));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        // Without ORDER BY, the restriction is appended at the very end of the query.
        QCOMPARE(combo.sql(), QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (1,2)"));
        QCOMPARE(values(combo), (QList<qint64>{3, 4, 5}));
        // Repeating the call does not append a second NOT IN.
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (1,2)"));
        setList(QString(""));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(values(combo), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    // The query's own filter is kept and the restriction joins it with AND;
    // a WHERE inside a subquery or a quoted text is not the query's.
    void ownWhereIsKept_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // rows holds the sorted ids expected once the restricted query runs.
        QTest::addColumn<QList<qint64>>("rows");
        QTest::newRow("no WHERE") << "SELECT indrka, nazwa FROM swrka"
                                  << "SELECT indrka, nazwa FROM swrka WHERE indrka NOT IN (3,5)"
                                  << QList<qint64>{1, 2, 4};
        // The own filter is wrapped in parentheses before AND, so its operators stay grouped apart
        // from the added restriction.
        QTest::newRow("WHERE") << "SELECT indrka, nazwa FROM swrka WHERE indrka > 1"
                               << "SELECT indrka, nazwa FROM swrka WHERE (indrka > 1) AND indrka NOT IN (3,5)"
                               << QList<qint64>{2, 4};
        QTest::newRow("WHERE and ORDER BY")
            << "SELECT indrka, nazwa FROM swrka WHERE indrka < 5 ORDER BY nazwa"
            << "SELECT indrka, nazwa FROM swrka WHERE (indrka < 5) AND indrka NOT IN (3,5) ORDER BY nazwa"
            << QList<qint64>{1, 2, 4};
        // Keywords are found regardless of case, while the added text stays upper case. Here <>2
        // leaves 1,3,4,5, and removing 3 and 5 gives 1,4.
        QTest::newRow("lower-case where")
            << "select indrka, nazwa from swrka where indrka <> 2 order by nazwa"
            << "select indrka, nazwa from swrka where (indrka <> 2) AND indrka NOT IN (3,5) order by nazwa"
            << QList<qint64>{1, 4};
        QTest::newRow("OR in the own filter")
            << "SELECT indrka, nazwa FROM swrka WHERE indrka = 1 OR indrka >= 3 ORDER BY nazwa"
            << "SELECT indrka, nazwa FROM swrka WHERE (indrka = 1 OR indrka >= 3) AND indrka NOT IN (3,5) ORDER BY "
               "nazwa"
            << QList<qint64>{1, 4};
        // The subquery yields 2 to 5. The restriction becomes the outer query's WHERE, placed
        // before ORDER BY, which leaves 2,4.
        QTest::newRow("WHERE only in a subquery")
            << "SELECT indrka, nazwa FROM (SELECT * FROM swrka WHERE indrka > 1) ORDER BY nazwa"
            << "SELECT indrka, nazwa FROM (SELECT * FROM swrka WHERE indrka > 1) WHERE indrka NOT IN (3,5) ORDER BY "
               "nazwa"
            << QList<qint64>{2, 4};
        // Keywords inside single quotes are not taken as clauses; the quoted text is kept as
        // written inside the parentheses.
        QTest::newRow("WHERE and ORDER in a quoted text")
            << "SELECT indrka, nazwa FROM swrka WHERE nazwa <> 'WHERE x ORDER' ORDER BY nazwa"
            << "SELECT indrka, nazwa FROM swrka WHERE (nazwa <> 'WHERE x ORDER') AND indrka NOT IN (3,5) ORDER BY nazwa"
            << QList<qint64>{1, 2, 4};
        // The restriction goes before GROUP BY, not before ORDER BY. Rows above 1 minus 3 and 5
        // leaves 2,4.
        QTest::newRow("GROUP BY after WHERE")
            << "SELECT indrka, nazwa FROM swrka WHERE indrka > 1 GROUP BY indrka, nazwa ORDER BY nazwa"
            << "SELECT indrka, nazwa FROM swrka WHERE (indrka > 1) AND indrka NOT IN (3,5) GROUP BY indrka, nazwa "
               "ORDER BY nazwa"
            << QList<qint64>{2, 4};
    }
    void ownWhereIsKept()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QList<qint64>, rows);
        lumo::KvlCombo combo;
        combo.setSql(sql);
        setList(QStringLiteral("3,5,"));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
        QCOMPARE(combo.sql(), expected);
        QCOMPARE(values(combo), rows);
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka")); // not added twice
        QCOMPARE(combo.sql(), expected);
        setList(QString(""));
        lumo::ComboUserExclude(combo, QStringLiteral("swrka"), QStringLiteral("indrka")); // the own query again
        // Clearing the list gives back exactly the original text, with the added parentheses
        // removed and lower case kept.
        QCOMPARE(combo.sql(), sql);
    }
};

LUMO_TEST(TstComboHelpers)
#include "tst_combohelpers.moc"
