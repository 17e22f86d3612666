// The report parameters without a window: the filter built from them (bound
// values, never SQL text), the WHERE part of a list's SQL, the catalogue per
// report key, and the remembered values per dialog caption.
#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include "common/runsettings.h"
#include "common/testregistry.h"
#include "core/reg.h"
#include "core/settingsstore.h"
#include "engine/reports/katalog.h"
#include "engine/reports/repparam.h"

using namespace lumo;

namespace {

// The parameter table of these cases (a print dialog owns one).
lumo::RepParamTable &tabela()
{
    // One table shared by every case in this file; init() resets it before each test, so rows
    // added by one case never reach the next.
    static lumo::RepParamTable t;
    return t;
}

// Builds a row, appends it to the shared table and returns it. The display text is set only on the
// table's copy, to stand for what the grid shows, so the returned RepParam has an empty display.
RepParam row(const char *caption, const char *clause, const char *type, const QVariant &value, const char *field = "",
             const char *op = "", const QString &display = QString(), const QString &list = QString())
{
    RepParam p;
    p.caption = QString::fromUtf8(caption);
    p.clause = QString::fromLatin1(clause);
    p.dataType = QString::fromLatin1(type);
    p.value = value;
    p.field = QString::fromLatin1(field);
    p.op = QString::fromLatin1(op);
    p.listSource = list;
    RepParamAdd(tabela(), p);
    // The added row is the table's last, so setting display here changes only that new row.
    tabela().rows.last().display = display; // as read back from the grid
    return p;
}

// After "LIST ", entries are key;label pairs split by "|"; an ORDER value must be one of the keys
// 2, 3, 4, 5 or 8, as the "sort column not listed" case shows.
const QString kColumns = QStringLiteral("LIST 2;Dokument|3;Operacja|4;Numer|5;Data|8;Kontrahent");
// The SORT row accepts only the keys ASC or DESC from this list.
const QString kDirections = QStringLiteral("LIST ASC;Rosnąco|DESC;Malejąco");

} // namespace

class TstRepParam : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so each case starts from an empty table.
    void init() { RepParamReset(tabela()); }
    void cleanupTestCase()
    {
        RepParamReset(tabela());
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // The worked example: two conditions with two bound values, the order
    // and the description.
    void whereExample()
    {
        // The date is bound in ISO form (2024-02-01) while the description uses the display text
        // 01.02.2024.
        row("Od daty", "WHERE", "DATE", QDate(2024, 2, 1), "kadok.data", ">=", "01.02.2024");
        row("Dokument", "WHERE", "TEXT", QStringLiteral("KP"), "kadok.inddok", "=", "KP");
        // ORDER and SORT rows go into order, not into where or description: value 4 and ASC give
        // "ORDER BY 4 ASC".
        row("Sortuj wg kolumny", "ORDER", "TEXT", QStringLiteral("4"), "", "", "Numer", kColumns);
        row("Porządek sortowania", "SORT", "TEXT", QStringLiteral("ASC"), "", "", "Rosnąco", kDirections);
        const RepWhere w = RepParamWhere(tabela());
        QVERIFY(w.ok);
        // Each condition is field, operator and a placeholder; conditions are joined with " And ",
        // and the text ends with a blank.
        QCOMPARE(w.where, QStringLiteral("kadok.data >= ? And kadok.inddok = ? "));
        QCOMPARE(w.values, (QVariantList{QStringLiteral("2024-02-01"), QStringLiteral("KP")}));
        QCOMPARE(w.order, QStringLiteral("ORDER BY 4 ASC"));
        // The description joins caption, operator and display with "; " between conditions, and
        // none after the last.
        QCOMPARE(w.description, QStringLiteral("Od daty >= 01.02.2024; Dokument = KP"));
    }

    // Table of single rows: what each gives as condition, bound value and description.
    void whereRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QString>("description");
        const QVariant none;
        // The whole text, quotes included, is bound as one value; the SQL text holds only the
        // placeholder.
        QTest::newRow("quote stays a value")
            << "TEXT" << QVariant(QStringLiteral("O'Brien' OR 1=1 --")) << QString() << "="
            << "f = ? " << QVariant("O'Brien' OR 1=1 --") << "P = O'Brien' OR 1=1 --";
        // The bound value is the combo key 3, while the description shows the display text "Kasa".
        QTest::newRow("number from a combo key") << "NUMBER" << QVariant(qint64(3)) << "Kasa"
                                                 << "="
                                                 << "f = ? " << QVariant(qint64(3)) << "P = Kasa";
        // A remembered number read back as double 2.0 is bound as the integer 2, and an empty
        // display falls back to the value's text.
        QTest::newRow("remembered number (double)") << "NUMBER" << QVariant(2.0) << ""
                                                    << "="
                                                    << "f = ? " << QVariant(qint64(2)) << "P = 2";
        QTest::newRow("empty operator is =") << "NUMBER" << QVariant(7) << "7"
                                             << ""
                                             << "f = ? " << QVariant(qint64(7)) << "P = 7";
        // A DATE value given as dd.MM.yyyy text is bound as ISO text.
        QTest::newRow("date shown only") << "DATE" << QVariant(QStringLiteral("05.03.2024")) << "05.03.2024"
                                         << "<="
                                         << "f <= ? " << QVariant("2024-03-05") << "P <= 05.03.2024";
        // A typed but null qint64 leaves out both the condition and the description.
        QTest::newRow("null value: nothing") << "NUMBER" << QVariant(QMetaType::fromType<qint64>()) << ""
                                             << "="
                                             << "" << none << "";
        QTest::newRow("missing argument: nothing") << "TEXT" << RepBrakValue() << ""
                                                   << "="
                                                   << "" << none << "";
        // A type other than the ones handled adds nothing but does not make the result fail.
        QTest::newRow("unknown type: nothing") << "MEMO" << QVariant("x") << "x"
                                               << "="
                                               << "" << none << "";
    }
    void whereRows()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QString, display);
        QFETCH(QString, op);
        QFETCH(QString, where);
        QFETCH(QVariant, bound);
        QFETCH(QString, description);
        row("P", "WHERE", qPrintable(type), value, "f", qPrintable(op), display);
        const RepWhere w = RepParamWhere(tabela());
        QVERIFY(w.ok);
        QCOMPARE(w.where, where);
        // An invalid bound in the data row means no value is expected at all.
        QCOMPARE(w.values, bound.isValid() ? QVariantList{bound} : QVariantList{});
        QCOMPARE(w.description, description);
        // at() is 1-based: the single row added after the reset is at(1).
        QCOMPARE(tabela().at(1).op, op); // the caller's table stays as it was
    }

    // A value that does not fit its row stops the printout; nothing half-built is handed on.
    void whereFaults_data()
    {
        QTest::addColumn<QString>("clause");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("list");
        QTest::newRow("text where a number is due") << "WHERE"
                                                    << "NUMBER" << QVariant("1; DROP TABLE kadok") << QString();
        QTest::newRow("impossible date") << "WHERE"
                                         << "DATE" << QVariant("31.02.2024") << QString();
        QTest::newRow("sort column not listed") << "ORDER"
                                                << "TEXT" << QVariant("(SELECT haslo FROM dboso)") << kColumns;
        QTest::newRow("direction not listed") << "SORT"
                                              << "TEXT" << QVariant("ASC; DELETE FROM kadok") << kDirections;
    }
    void whereFaults()
    {
        QFETCH(QString, clause);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QString, list);
        // The first two rows are valid, so the checks below show a later faulty row also discards
        // the good condition and order built before it.
        row("Rejestr", "WHERE", "NUMBER", qint64(1), "kadok.Indrka", "=", "Kasa");
        row("Sortuj wg kolumny", "ORDER", "TEXT", QStringLiteral("5"), "", "", "Data", kColumns);
        // The display is the value's own text, so only the value itself decides the fault.
        row("Zły", qPrintable(clause), qPrintable(type), value, "kadok.x", "=", value.toString(), list);
        const RepWhere w = RepParamWhere(tabela());
        QVERIFY(!w.ok);
        QVERIFY(w.where.isEmpty());
        QVERIFY(w.values.isEmpty());
        QVERIFY(w.order.isEmpty());
        // On failure the description is replaced by the fixed text plus the caption of the faulty
        // row.
        QCOMPARE(w.description, QStringLiteral("błąd parametru: Zły"));
        QCOMPARE(w.message, RepWhereErrorText(QStringLiteral("Zły")));
        // The message names the faulty caption in „…” quotes.
        QVERIFY(w.message.contains(QStringLiteral("„Zły”")));
    }

    // A SORT row only adds a direction after an ORDER row has set a column. Of two ORDER rows the
    // later value, 8, is used, and the SORT after it applies DESC. A PARAM row adds nothing to
    // where, order or description.
    void whereOrderRules()
    {
        // Empty table: nothing at all.
        RepWhere w = RepParamWhere(tabela());
        QVERIFY(w.ok && w.where.isEmpty() && w.order.isEmpty() && w.description.isEmpty());
        // SORT before any ORDER adds nothing; a later ORDER wins; PARAM never counts.
        row("Porządek sortowania", "SORT", "TEXT", QStringLiteral("DESC"), "", "", "", kDirections);
        row("Sortuj wg kolumny", "ORDER", "TEXT", QStringLiteral("2"), "", "", "", kColumns);
        row("Sortuj wg kolumny", "ORDER", "TEXT", QStringLiteral("8"), "", "", "", kColumns);
        row("Porządek sortowania", "SORT", "TEXT", QStringLiteral("DESC"), "", "", "", kDirections);
        row("Zakres drukowania", "PARAM", "TEXT", QStringLiteral("W"), "", "", "Wszystkie");
        w = RepParamWhere(tabela());
        QVERIFY(w.ok);
        QCOMPARE(w.order, QStringLiteral("ORDER BY 8 DESC"));
        QVERIFY(w.where.isEmpty());
        QVERIFY(w.description.isEmpty());
    }

    // For NUMDOK the lookup callback gets the document table, register table, register key and
    // typed number; on true its out text is bound as the value, on false the row is left out.
    void numdok()
    {
        RepParam p;
        p.caption = QStringLiteral("Od numeru");
        p.clause = QStringLiteral("WHERE");
        p.dataType = QStringLiteral("NUMDOK");
        p.op = QStringLiteral(">=");
        p.value = QStringLiteral("12");
        p.numDocTable = QStringLiteral("kadok");
        p.numRegisterTable = QStringLiteral("swrka");
        p.numRegisterKey = 1;
        RepParamAdd(tabela(), p);
        tabela().at(1).display = QStringLiteral("12");
        QStringList asked;
        auto lookup = [&](const QString &doc, const QString &reg, const QVariant &key, const QString &number,
                          QString &out) {
            asked << doc + QLatin1Char('|') + reg + QLatin1Char('|') + key.toString() + QLatin1Char('|') + number;
            if (number != QLatin1String("12"))
                return false;
            out = QStringLiteral("20240300012");
            return true;
        };
        RepWhere w = RepParamWhere(tabela(), lookup);
        QVERIFY(w.ok);
        QVERIFY(w.where.startsWith(QStringLiteral("(CAST(kadok.Rok AS TEXT)")));
        QVERIFY(w.where.endsWith(QStringLiteral(" >= ? ")));
        QCOMPARE(w.values, QVariantList{QStringLiteral("20240300012")});
        QCOMPARE(w.description, QStringLiteral("Od numeru >= 12"));
        // The lookup is called exactly once, with the row's tables, key and number in that order.
        QCOMPARE(asked, QStringList{QStringLiteral("kadok|swrka|1|12")});
        // A number not found adds nothing, not even its caption.
        tabela().at(1).value = QStringLiteral("99");
        w = RepParamWhere(tabela(), lookup);
        QVERIFY(w.ok && w.where.isEmpty() && w.values.isEmpty() && w.description.isEmpty());
        // A table name that is not a plain name never reaches the text.
        tabela().at(1).numDocTable = QStringLiteral("kadok; DROP TABLE x");
        QVERIFY(!RepParamWhere(tabela(), lookup).ok);
    }

    // SqlWherePart finds the upper-case word WHERE outside quotes and inside no longer name. It
    // returns "WHERE " plus the text after the keyword, which starts with its own blank, so there
    // are two blanks. The text runs up to ORDER BY or the end; nothing after WHERE gives an empty
    // string.
    void wherePart_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("part");
        QTest::newRow("no WHERE") << "SELECT * FROM kadok ORDER BY a"
                                  << "";
        QTest::newRow("WHERE then ORDER BY") << "SELECT * FROM t WHERE x = 1 ORDER BY a"
                                             << "WHERE  x = 1 ";
        QTest::newRow("WHERE to the end") << "SELECT * FROM t WHERE x = 1 AND y = 'b'"
                                          << "WHERE  x = 1 AND y = 'b'";
        QTest::newRow("lower case not found") << "select * from t where x = 1 order by a"
                                              << "";
        QTest::newRow("nothing after WHERE") << "SELECT * FROM t WHERE"
                                             << "";
        QTest::newRow("quoted words skipped") << "SELECT * FROM t WHERE n = 'ORDER' ORDER BY n"
                                              << "WHERE  n = 'ORDER' ";
        QTest::newRow("inside a name skipped") << "SELECT NOWHERE FROM t WHERE BORDERS = 1"
                                               << "WHERE  BORDERS = 1";
    }
    void wherePart()
    {
        QFETCH(QString, sql);
        QFETCH(QString, part);
        QCOMPARE(SqlWherePart(sql), part);
    }

    // params is the row count RepKatalogParametry gives per report key; keys are matched
    // case-sensitively, and an empty or unknown key gives none.
    void catalogue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("params");
        QTest::newRow("DOKKP") << "DOKKP" << QStringList{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"} << 0;
        QTest::newRow("KADOK") << "KADOK"
                               << QStringList{"rapKADOK1", "rapKADOK4", "rapKADOK2", "rapKADOK3", "rapKADOK6"} << 0;
        QTest::newRow("RPDOK") << "RPDOK"
                               << QStringList{"rapRPDOK1", "rapRPDOK4", "rapRPDOK2", "rapRPDOK5", "rapRPDOK3"} << 11;
        QTest::newRow("RPZES") << "RPZES" << QStringList{"rapKAZRK1"} << 3;
        QTest::newRow("DOKRK") << "DOKRK" << QStringList{"rapDOKRK1", "rapDOKRK3", "rapDOKRK2",
                                                         "rapDOKRK4", "rapDOKRK5", "rapDOKRK6"}
                               << 0;
        QTest::newRow("KARAP") << "KARAP" << QStringList{"rapKARAP1"} << 0;
        QTest::newRow("WIKON") << "WIKON" << QStringList{"rapWIKON1", "rapWIKON2", "rapKOKON1"} << 2;
        QTest::newRow("SWKON") << "SWKON" << QStringList{"rapSWKON1", "rapSWKON2", "rapSWKON3", "rapSWKON4"} << 0;
        QTest::newRow("KAROZ") << "KAROZ" << QStringList{"rapKAROZ1"} << 0;
        QTest::newRow("DOKWE") << "DOKWE" << QStringList{"rapDOKWE"} << 0;
        QTest::newRow("lower case") << "dokkp" << QStringList{} << 0;
        QTest::newRow("empty") << "" << QStringList{} << 0;
        QTest::newRow("other program's") << "FADOK" << QStringList{} << 0;
    }
    void catalogue()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        QFETCH(int, params);
        // The names column is kept in the data but not checked here.
        Q_UNUSED(names) // the templates of a set are the template table's (reportengine)
        QCOMPARE(RepKatalogParametry(key, 1).size(), params);
    }

    void catalogueRows()
    {
        const QVector<RepParam> rp = RepKatalogParametry(QStringLiteral("RPDOK"), qint64(5));
        QStringList captions;
        for (const RepParam &p : rp)
            captions << p.caption;
        QCOMPARE(captions, (QStringList{"Rejestr", "Od daty", "Do daty", "Dokument", "Operacja", "Grupa kontrahentów",
                                        "Kontrahent", "Wyróżnik księgowy", "Forma płatności", "Sortuj wg kolumny",
                                        "Porządek sortowania"}));
        QCOMPARE(rp[0].value, QVariant(qint64(5)));
        // Rejestr and Kontrahent (rp[6], 0-based) are not remembered; Od daty is.
        QVERIFY(!rp[0].remember && !rp[6].remember && rp[1].remember);
        QCOMPARE(rp[6].control, QStringLiteral("CLICK"));
        // A row's list can be an SQL query instead of a LIST text.
        QCOMPARE(rp[7].listSource,
                 QStringLiteral("SELECT Indwks, Nazwa FROM swwks WHERE Indprg = 'LU' ORDER BY Nazwa COLLATE PL "));
        // rp[9], the sort column row, lists the same keys as kColumns.
        QCOMPARE(RepListKeys(rp[9].listSource), (QStringList{"2", "3", "4", "5", "8"}));
        const QVector<RepParam> wi = RepKatalogParametry(QStringLiteral("WIKON"), 1);
        QCOMPARE(RepListKeys(wi[1].listSource), (QStringList{"#10", "DL", "C6", "B0", "A4"}));
        QVERIFY(wi[1].listSource.contains(QStringLiteral("9 1/2\u201D|")));
        QVERIFY(wi[1].listSource.contains(QStringLiteral("B0; 132")));
    }

    // Remembered values per caption: stored, restored after a restart,
    // each caption its own; "Rejestr" and "Kontrahent" never remembered.
    void remembered()
    {
        const QString cap1 = QStringLiteral("Raport - dokumenty kasowe");
        const QString cap2 = QStringLiteral("Raport - operacje kasowe");
        auto load = [](const QString &caption) {
            RepParamReset(tabela());
            for (const RepParam &p : RepKatalogParametry(QStringLiteral("RPDOK"), qint64(1)))
                RepParamAdd(tabela(), p);
            RepParamRestore(tabela(), caption);
        };
        load(cap1);
        RepParamTable &t = tabela();
        // at() is 1-based here: 1 Rejestr, 2 Od daty, 4 Dokument, 5 Operacja, 7 Kontrahent, 10
        // sort column, 11 direction.
        t.at(1).value = qint64(3);            // Rejestr: not remembered
        t.at(2).value = QDate(2024, 2, 1);    // Od daty
        t.at(4).value = QStringLiteral("KW"); // Dokument
        t.at(5).value = qint64(12);           // Operacja
        t.at(7).value = qint64(44);           // Kontrahent: not remembered
        t.at(10).value = QStringLiteral("8");
        t.at(11).value = QStringLiteral("DESC");
        RepParamStore(tabela(), cap1);
        // A date value is stored as dd.MM.yyyy text.
        QCOMPARE(RegReportKeyRead(cap1, QStringLiteral("Od daty")), QStringLiteral("01.02.2024"));

        // A restart: the store opened anew, nothing kept in memory.
        QVERIFY(OpenSettingsStore(UserDataFolder() + QStringLiteral("/settings.db")));
        load(cap1);
        // Rejestr is not restored: it keeps the key load passes in (1), not the 3 set before
        // storing.
        QCOMPARE(t.at(1).value, QVariant(qint64(1)));
        QCOMPARE(t.at(2).value.toString(), QStringLiteral("01.02.2024"));
        QCOMPARE(t.at(4).value.toString(), QStringLiteral("KW"));
        // A remembered number comes back as a double: 12 is read as 12.0.
        QCOMPARE(t.at(5).value, QVariant(12.0));
        QVERIFY(t.at(7).value.isNull());
        QCOMPARE(t.at(10).value.toString(), QStringLiteral("8"));
        QCOMPARE(t.at(11).value.toString(), QStringLiteral("DESC"));
        // The same report under the other caption keeps its defaults.
        load(cap2);
        QVERIFY(t.at(2).value.isNull());
        QCOMPARE(t.at(10).value.toString(), QStringLiteral("4"));
        QCOMPARE(t.at(11).value.toString(), QStringLiteral("ASC"));

        // A decimal comma, a text without a number, an emptied value.
        RepReportKeySave(cap2, QStringLiteral("Operacja"), QStringLiteral("12,5"));
        RepReportKeySave(cap2, QStringLiteral("Forma płatności"), QStringLiteral("abc"));
        load(cap2);
        // A decimal comma is read as a number: "12,5" gives 12.5, and "abc" at(9) gives 0.0.
        QCOMPARE(t.at(5).value, QVariant(12.5));
        QCOMPARE(t.at(9).value, QVariant(0.0));
        t.at(5).value = QVariant();
        RepParamStore(tabela(), cap2);
        // Storing an emptied value writes an empty text, and loading it gives a null value.
        QCOMPARE(RegReportKeyRead(cap2, QStringLiteral("Operacja")), QString());
        load(cap2);
        QVERIFY(t.at(5).value.isNull());
    }

    // A hostile or outdated store never changes the sort column or direction.
    void hostileSort()
    {
        const QString cap = QStringLiteral("Raport - hostile");
        RepReportKeySave(cap, QStringLiteral("Sortuj wg kolumny"), QStringLiteral("1; DELETE FROM kadok"));
        RepReportKeySave(cap, QStringLiteral("Porządek sortowania"), QStringLiteral("ASC, (SELECT 1)"));
        RepParamReset(tabela());
        for (const RepParam &p : RepKatalogParametry(QStringLiteral("RPDOK"), qint64(1)))
            RepParamAdd(tabela(), p);
        RepParamRestore(tabela(), cap);
        // Stored sort values that are not keys of their lists are ignored on restore, so the
        // defaults 4 and ASC remain.
        QCOMPARE(tabela().at(10).value.toString(), QStringLiteral("4"));
        QCOMPARE(tabela().at(11).value.toString(), QStringLiteral("ASC"));
        const RepWhere w = RepParamWhere(tabela());
        QVERIFY(w.ok);
        QCOMPARE(w.order, QStringLiteral("ORDER BY 4 ASC"));
        // The only condition is the Rejestr row, field kadok.Indrka, bound to the register key 1
        // given to the catalogue.
        QCOMPARE(w.where, QStringLiteral("kadok.Indrka = ? "));
        QCOMPARE(w.values, QVariantList{qint64(1)});
    }

    void templateLists()
    {
        // Setting index 2 when only index 0 is filled pads the gap with an empty string, so both
        // lists grow to three entries.
        RepSzablonListSet(tabela(), 0, QStringLiteral("A4"), QStringLiteral("Jeden"));
        RepSzablonListSet(tabela(), 2, QStringLiteral("A5"), QStringLiteral("Trzy"));
        QCOMPARE(tabela().szablonFormat, (QStringList{"A4", "", "A5"}));
        // Setting an index again replaces both its format and its description.
        RepSzablonListSet(tabela(), 0, QStringLiteral("A4<->"), QStringLiteral("Nowy"));
        QCOMPARE(tabela().szablonOpis, (QStringList{"Nowy", "", "Trzy"}));
        // RepParamClear leaves the template lists at their size; RepParamReset below empties them
        // and leaves no parameter rows.
        RepParamClear(tabela()); // the lists stay, written over from 0
        QCOMPARE(tabela().szablonOpis.size(), 3);
        RepParamReset(tabela());
        QVERIFY(tabela().szablonOpis.isEmpty());
        QVERIFY(!RepParamExists(tabela()));
    }
};

LUMO_TEST(TstRepParam)
#include "tst_repparam.moc"
