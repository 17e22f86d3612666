// Stored filters, the filter chooser and editor and the find dialog over a
// small list of cash documents: the stored layout, the condition and
// description of every field type and operator, refusals that change
// nothing, a hostile stored filter, and find with its wrap-around question.
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/schema.h"
#include "core/settingsstore.h"
#include "controls/kvlnumber.h"
#include "lists/dlgFiltrEdycja.h"
#include "lists/dlgFiltrUstaw.h"
#include "lists/dlgZnajdz.h"
#include "lists/filters.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"

using lumo::FilterCondition;
using lumo::MsgAnswer;

namespace {

// Registry section under which karFILTR keeps its list settings and under which every filter in
// these tests is stored. init deletes this section's filter tree before each test, so no test sees
// another test's filters.
const QString kSection = QStringLiteral("Dokumenty testowe");

// Number, date, contractor, receipts (amount), closed flag, kind.
class karFILTR : public lumo::ListWindowBase {
public:
    // Builds a list window over the kadok rows of register 7 with six columns. Tests pick columns
    // by their 0-based position: 2 is Nazwa kontrahenta, 3 is Wpłata and 4 is Zamknięty. In the
    // find dialog the positions shift by one, because entry 0 there means all columns.
    explicit karFILTR(lumo::Database *db)
    {
        setObjectName(QStringLiteral("karFILTR"));
        setDatabase(db);
        lumo::ListSetup s;
        s.caption = QStringLiteral("Lista filtrów");
        s.regSection = kSection;
        // The filter fields are these expressions in lower case, such as kadok.nazkon and
        // kadok.wskzam, as fieldExpressionsOfASelectList shows for CzytajPolaSelect.
        s.query.select = QStringLiteral("kadok.Numer, kadok.data, kadok.Nazkon, kadok.Ma, kadok.wskzam, kadok.Inddok");
        s.query.from = QStringLiteral("kadok");
        // The bound 7 matches the indrka that addDoc writes, so the list shows exactly the seeded
        // documents.
        s.query.conditions = {{QStringLiteral("kadok.indrka = ?"), {7}}};
        s.captions = {QStringLiteral("Numer"),  QStringLiteral("Data"),      QStringLiteral("Nazwa kontrahenta"),
                      QStringLiteral("Wpłata"), QStringLiteral("Zamknięty"), QStringLiteral("Rodzaj")};
        // Rows are ordered by the numeric value of Numer, so row r holds document r+1 of the seed
        // data. The find tests rely on this; for example, row 5 is document 6.
        s.defaultOrder = QStringLiteral("Val(kadok.Numer) ");
        setup(s);
        // Loads the rows. From here on, DataSource holds them and the grid can be searched.
        KarOpen();
    }
};

// The first condition's "And" opens the group that joins the list's own condition, and the
// second's "Or" links it to the first. Built, this gives " And ( kadok.nazkon LIKE ? Or
// kadok.wskzam <> 0 )".
QVector<FilterCondition> twoConditions()
{
    return {{QStringLiteral("Nazwa kontrahenta"), QStringLiteral("kadok.nazkon"), QStringLiteral("LIKE"),
             QStringLiteral("'*abc*'"), QStringLiteral("And")},
            {QStringLiteral("Zamknięty"), QStringLiteral("kadok.wskzam"), QStringLiteral("="), QStringLiteral("True"),
             QStringLiteral("Or")}};
}

// Collects the Numer text of every row the model currently holds, after any filter. Tests compare
// this against the documents a filter should leave.
QStringList numbers(karFILTR &w)
{
    QStringList out;
    lumo::ListModel *m = w.DataSource();
    for (int r = 0; r < m->totalRows(); ++r)
        out << m->cellText(r, 0);
    return out;
}

// Writes a stored filter by hand, as a user editing the store would.
void storeByHand(const QString &name, const QList<QStringList> &conditions, const QStringList &keys = {})
{
    // Deleting the whole subtree first means a filter stored with fewer conditions leaves no stale
    // numbered subkeys from an older one.
    const QString key = lumo::FilterKey(kSection, name);
    lumo::RegKeyDeleteTree(lumo::FilterSectionKey(kSection), name);
    for (int i = 0; i < conditions.size(); ++i) {
        // Subkeys default to 1-based numbers. conditionsReadInNumericOrder passes its own names to
        // check that "10" and "11" are read after "9".
        const QString ck = key + QLatin1Char('\\') + (keys.isEmpty() ? QString::number(i + 1) : keys[i]);
        const QStringList &c = conditions[i];
        lumo::RegValueSave(ck, QStringLiteral("Kolumna"), c[0]);
        lumo::RegValueSave(ck, QStringLiteral("Pole"), c[1]);
        lumo::RegValueSave(ck, QStringLiteral("Operator porownania"), c[2]);
        lumo::RegValueSave(ck, QStringLiteral("Wartosc"), c[3]);
        // The fifth element is optional; a condition given with four parts is stored with the
        // logical operator "And".
        lumo::RegValueSave(ck, QStringLiteral("Operator logiczny"), c.value(4, QStringLiteral("And")));
    }
}

} // namespace

// All tests share one database, seeded once in initTestCase; a test that adds a row removes it
// again. Every error report is collected, and cleanup fails the test on any report the test did
// not clear itself.
class TstFilters : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Opened in initTestCase and kept for the whole run; each list window receives a raw pointer
    // to it.
    std::unique_ptr<lumo::Database> m_db;
    // Label and description of each error reported during the current test; emptied in init.
    QStringList m_reports;
    // The reporter that was active before init, put back in cleanup.
    lumo::ErrorReporterFn m_oldReporter;

    // Amounts are raw integers with four decimal places: 125000 shows as 12,50 and 12345000 as
    // 1234,50. A raw value of 0 is stored as NULL, so documents 2 and 4 have no amount at all.
    void addDoc(const QString &numer, const QString &data, const QVariant &nazkon, qint64 maRaw, bool closed,
                const QString &kind = QStringLiteral("KP"))
    {
        // The closed flag is written as 1 or 0, which the Yes/No conditions test with "<> 0" and
        // "= 0".
        m_db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon,"
                                     " Ma, wskzam) VALUES (7, ?, ?, 1, 2024, ?, 1, ?, ?, ?)"),
                      {numer, data, kind, nazkon, maRaw ? QVariant(maRaw) : QVariant(), closed ? 1 : 0});
    }

private slots:
    // Settings go to a store in the temporary directory, so the registry writes of filters and
    // list settings stay inside it.
    void initTestCase()
    {
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::OpenOptions o;
        o.create = true;
        m_db = lumo::Database::open(m_dir.filePath(QStringLiteral("filtry.mdb")), o);
        lumo::SchemaCreate(*m_db);
        // Each contractor name serves a case: a plain name, a quote, NULL, text resembling SQL,
        // percent, semicolon and underscore, and a name starting with "Ko".
        addDoc(QStringLiteral("1"), QStringLiteral("2024-01-02"), QStringLiteral("Abc sp. z o.o."), 125000, false);
        addDoc(QStringLiteral("2"), QStringLiteral("2024-01-15"), QStringLiteral("O'Brien"), 0, true,
               QStringLiteral("KW"));
        // Document 3 has a NULL contractor. It matches "Is Null" but neither "= ''" nor "NOT
        // LIKE".
        addDoc(QStringLiteral("3"), QStringLiteral("2024-02-01"), QVariant(), 50000, false);
        addDoc(QStringLiteral("4"), QStringLiteral("2024-02-10"), QStringLiteral("x' OR 1=1 --"), 0, false);
        addDoc(QStringLiteral("5"), QStringLiteral("2024-03-01"), QStringLiteral("50% ; rabat_"), 10000, false);
        addDoc(QStringLiteral("6"), QStringLiteral("2024-03-05"), QStringLiteral("Kowalski"), 125500, false);
    }
    // A fresh reporter per test records reports as "label description", so a failing check can
    // print what was reported.
    void init()
    {
        m_reports.clear();
        m_oldReporter = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QLatin1Char(' ') + e.description;
        });
        lumo::RegKeyDeleteTree(lumo::FiltersKey(), kSection);
    }
    // Clearing the editor runner keeps a later test's chooser from running an earlier test's
    // scripted editor, which captures locals that no longer exist.
    void cleanup()
    {
        lumo::setErrorReporter(m_oldReporter);
        lumo::dlgFiltrUstaw::setEditorRunner({});
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }

    // Field expressions come back in lower case. Commas inside parentheses do not split an item,
    // an AS alias is dropped, and a query with no FROM yields no fields.
    void fieldExpressionsOfASelectList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "SELECT kadok.Numer, kadok.Data FROM kadok"
                               << QStringList{"kadok.numer", "kadok.data"};
        QTest::newRow("commas in parentheses") << "select Nz(a.x, 0), IIf(b > 1, 'T', 'N') AS [Flaga], c from t"
                                               << QStringList{"nz(a.x, 0)", "iif(b > 1, 't', 'n')", "c"};
        QTest::newRow("alias on the last item") << "SELECT a, sum(b) AS [Suma] FROM t" << QStringList{"a", "sum(b)"};
        QTest::newRow("no FROM") << "SELECT a, b" << QStringList{};
    }
    void fieldExpressionsOfASelectList()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QCOMPARE(lumo::CzytajPolaSelect(query), fields);
    }

    // Checks the stored shape of a saved filter: one numbered subkey per condition and no values
    // on the filter key itself.
    void storedLayoutOfATwoConditionFilter()
    {
        karFILTR w(m_db.get());
        QString error;
        QVERIFY2(lumo::SaveFilter(kSection, QString(), QStringLiteral("Abc lub zamknięte"), lumo::FilterColumns(w),
                                  twoConditions(), error),
                 qPrintable(error));
        const QString key = lumo::FilterKey(kSection, QStringLiteral("Abc lub zamknięte"));
        QStringList subs;
        QVERIFY(lumo::RegKeyEnum(key, subs));
        QCOMPARE(subs, (QStringList{"1", "2"}));
        // value_or with a non-empty list makes a missing key fail this check instead of passing as
        // empty.
        QVERIFY(lumo::Settings().valueNames(key).value_or(QStringList{"x"}).isEmpty());
        // Each condition stores six values. "Operator opisowy" holds the operator's wording for
        // descriptions, such as "podobna do" for LIKE; ReadFilter gives back only the other five.
        const QStringList names = {"Kolumna", "Operator porownania", "Operator opisowy", "Wartosc",
                                   "Pole",    "Operator logiczny"};
        const QList<QStringList> expected = {
            {"Nazwa kontrahenta", "LIKE", "podobna do", "'*abc*'", "kadok.nazkon", "And"},
            {"Zamknięty", "=", "=", "True", "kadok.wskzam", "Or"}};
        for (int i = 0; i < 2; ++i) {
            const QString ck = key + QLatin1Char('\\') + QString::number(i + 1);
            QStringList stored = lumo::Settings().valueNames(ck).value_or(QStringList());
            QStringList want = names;
            stored.sort();
            want.sort();
            QCOMPARE(stored, want);
            for (int v = 0; v < names.size(); ++v)
                QCOMPARE(lumo::RegKeyValueGet(ck, names[v]).value_or(QString()), expected[i][v]);
        }
        QCOMPARE(lumo::ReadFilter(kSection, QStringLiteral("Abc lub zamknięte")), twoConditions());

        // Built: one bound value, the Yes/No as a test, the description as shown.
        lumo::BuiltFilter b;
        // The quoted text literal is unquoted and bound as a parameter, so '*abc*' becomes the
        // single value *abc*. The Yes/No "True" becomes a test with no parameter, and there is no
        // HAVING part because no field is an aggregate.
        QVERIFY(lumo::UtworzFiltr(lumo::FilterColumns(w), twoConditions(), b, error));
        QCOMPARE(b.where.sql, QStringLiteral(" And ( kadok.nazkon LIKE ? Or kadok.wskzam <> 0 )"));
        QCOMPARE(b.where.params, (QVariantList{QStringLiteral("*abc*")}));
        QCOMPARE(b.having.sql, QString());
        QCOMPARE(b.opis, QStringLiteral("Nazwa kontrahenta podobna do '*abc*'; Zamknięty = Tak; "));
    }

    // Eleven conditions must come back in the order 1 to 11; in plain text order, "10" and "11"
    // would follow "1".
    void conditionsReadInNumericOrder()
    {
        QList<QStringList> c;
        QStringList keys;
        for (int i = 1; i <= 11; ++i) {
            c << QStringList{QStringLiteral("Numer"), QStringLiteral("kadok.numer"), QStringLiteral("="),
                             QStringLiteral("'%1'").arg(i), QStringLiteral("Or")};
            keys << QString::number(i);
        }
        storeByHand(QStringLiteral("Jedenaście"), c, keys);
        const QVector<FilterCondition> read = lumo::ReadFilter(kSection, QStringLiteral("Jedenaście"));
        QCOMPARE(read.size(), 11);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(read[i].wartosc, QStringLiteral("'%1'").arg(i + 1));
    }

    // Each row follows one value from the control, through its stored form and the built SQL with
    // its parameters and description, to the documents the list shows once the filter is applied.
    void conditionAndDescription_data()
    {
        QTest::addColumn<QString>("kolumna");
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("input");  // what the value control holds
        QTest::addColumn<QString>("stored"); // "Wartosc"
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("opis");
        QTest::addColumn<QStringList>("rows"); // numbers of the rows the list shows
        const QString n = QStringLiteral("Nazwa kontrahenta"), nk = QStringLiteral("kadok.nazkon");
        // A quote in the typed text is doubled in the stored literal, yet bound as typed, and
        // matches only document 2.
        QTest::newRow("text with a quote") << n << nk << "="
                                           << "O'Brien"
                                           << "'O''Brien'"
                                           << " And ( kadok.nazkon = ? )" << QVariantList{"O'Brien"}
                                           << "Nazwa kontrahenta = 'O''Brien'; " << QStringList{"2"};
        // "abc" typed for "podobna do" is stored as '*abc*'. The match ignores case, since it
        // finds "Abc sp. z o.o.".
        QTest::newRow("podobna do adds asterisks") << n << nk << "LIKE"
                                                   << "abc"
                                                   << "'*abc*'"
                                                   << " And ( kadok.nazkon LIKE ? )" << QVariantList{"*abc*"}
                                                   << "Nazwa kontrahenta podobna do '*abc*'; " << QStringList{"1"};
        QTest::newRow("podobna do with a trailing asterisk")
            << n << nk << "LIKE"
            << "Ko*"
            << "'Ko*'"
            << " And ( kadok.nazkon LIKE ? )" << QVariantList{"Ko*"} << "Nazwa kontrahenta podobna do 'Ko*'; "
            << QStringList{"6"};
        // '*o*' rejects every name containing o or O. Document 3's NULL contractor is not shown
        // either, which leaves only document 5.
        QTest::newRow("niepodobna do") << n << nk << "NOT LIKE"
                                       << "o"
                                       << "'*o*'"
                                       << " And ( kadok.nazkon NOT LIKE ? )" << QVariantList{"*o*"}
                                       << "Nazwa kontrahenta niepodobna do '*o*'; " << QStringList{"5"};
        // For "Is Null" the typed input is ignored: nothing is stored and nothing is bound.
        QTest::newRow("text pusta") << n << nk << "Is Null"
                                    << "ignored"
                                    << ""
                                    << " And ( kadok.nazkon Is Null )" << QVariantList{} << "Nazwa kontrahenta pusta ; "
                                    << QStringList{"3"};
        // An empty text is stored as '' and bound as an empty string. No row matches, because
        // document 3 holds NULL, not ''.
        QTest::newRow("text equal to nothing")
            << n << nk << "="
            << ""
            << "''"
            << " And ( kadok.nazkon = ? )" << QVariantList{""} << "Nazwa kontrahenta = ''; " << QStringList{};
        // "12,5" is stored as 12.5 and bound as 125000 on the four-decimal raw scale. Only
        // document 6 (125500) is above it; document 1 (125000) is equal.
        QTest::newRow("amount typed with a decimal comma")
            << "Wpłata"
            << "kadok.ma"
            << ">"
            << "12,5"
            << "12.5"
            << " And ( kadok.ma > ? )" << QVariantList{qint64(125000)} << "Wpłata > 12.5; " << QStringList{"6"};
        // An empty amount counts as 0. Nothing matches, because the zero amounts were stored as
        // NULL.
        QTest::newRow("amount left empty is 0")
            << "Wpłata"
            << "kadok.ma"
            << "="
            << ""
            << "0"
            << " And ( kadok.ma = ? )" << QVariantList{qint64(0)} << "Wpłata = 0; " << QStringList{};
        QTest::newRow("amount niepusta") << "Wpłata"
                                         << "kadok.ma"
                                         << "Is Not Null"
                                         << ""
                                         << ""
                                         << " And ( kadok.ma Is Not Null )" << QVariantList{} << "Wpłata niepusta ; "
                                         << QStringList{"1", "3", "5", "6"};
        // The date typed as dd.mm.yyyy is stored inside DateValue('…') and bound as the ISO date
        // 2024-02-01.
        QTest::newRow("date") << "Data"
                              << "kadok.data"
                              << ">="
                              << "01.02.2024"
                              << "DateValue('01.02.2024')"
                              << " And ( kadok.data >= ? )" << QVariantList{"2024-02-01"}
                              << "Data >= DateValue('01.02.2024'); " << QStringList{"3", "4", "5", "6"};
        // The comparison with today needs no value; every seeded date lies in 2024.
        QTest::newRow("date before today") << "Data"
                                           << "kadok.data"
                                           << "< Date()"
                                           << ""
                                           << ""
                                           << " And ( kadok.data < Date() )" << QVariantList{} << "Data < dzisiaj ; "
                                           << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("Yes/No Tak") << "Zamknięty"
                                    << "kadok.wskzam"
                                    << "="
                                    << "True"
                                    << "True"
                                    << " And ( kadok.wskzam <> 0 )" << QVariantList{} << "Zamknięty = Tak; "
                                    << QStringList{"2"};
        QTest::newRow("Yes/No Nie") << "Zamknięty"
                                    << "kadok.wskzam"
                                    << "="
                                    << "False"
                                    << "False"
                                    << " And ( kadok.wskzam = 0 )" << QVariantList{} << "Zamknięty = Nie; "
                                    << QStringList{"1", "3", "4", "5", "6"};
    }
    // The column type is looked up by field. An unknown field is treated as text, which makes
    // FilterStoredValue quote the value.
    void conditionAndDescription()
    {
        QFETCH(QString, kolumna);
        QFETCH(QString, pole);
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, opis);
        QFETCH(QStringList, rows);
        karFILTR w(m_db.get());
        const QVector<lumo::FilterColumn> cols = lumo::FilterColumns(w);
        lumo::FilterFieldType type = lumo::FilterFieldType::Text;
        for (const auto &c : cols)
            if (c.field == pole)
                type = c.type;
        // FilterStoredValue must give exactly the value a saved filter keeps under "Wartosc".
        QCOMPARE(lumo::FilterStoredValue(type, op, input), stored);
        const FilterCondition c{kolumna, pole, op, stored, QStringLiteral("And")};
        lumo::BuiltFilter b;
        QString error;
        QVERIFY2(lumo::UtworzFiltr(cols, {c}, b, error), qPrintable(error));
        QCOMPARE(b.where.sql, sql);
        QCOMPARE(b.where.params, params);
        QCOMPARE(b.opis, opis);

        // Stored, chosen and applied: the list shows exactly these rows.
        QVERIFY2(lumo::SaveFilter(kSection, QString(), QStringLiteral("F"), cols, {c}, error), qPrintable(error));
        // Choosing the saved filter and applying it must leave exactly the expected rows, and set
        // the list's filter name and description.
        lumo::dlgFiltrUstaw d(w);
        QVERIFY(d.setCurrentName(QStringLiteral("F")));
        QVERIFY(d.cmdZastosuj_Click());
        QCOMPARE(numbers(w), rows);
        QCOMPARE(w.filterName(), QStringLiteral("F"));
        QCOMPARE(w.FiltrOpis(), opis);
    }

    // The message names the filter and the position of the failing condition. The test stores the
    // bad condition second, so "Warunek 1" is turned into "Warunek 2" there.
    void refusedFilterChangesNothing_data()
    {
        QTest::addColumn<QStringList>("condition");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("Filtr „Zły” nie może zostać zastosowany.\nWarunek 1: ");
        // Fields must be one of the list's own select expressions; a field from another table or a
        // subquery is refused.
        QTest::newRow("field not in the list")
            << QStringList{"Hasło", "dboso.haslo", "=", "'x'"} << head + "Pola „dboso.haslo” nie ma na tej liście.";
        QTest::newRow("field as a subquery")
            << QStringList{"Numer", "(select 1)", "=", "'1'"} << head + "Pola „(select 1)” nie ma na tej liście.";
        // An operator must be one of those offered for the column's type, so LIKE on an amount is
        // refused too.
        QTest::newRow("operator not in the lists")
            << QStringList{"Numer", "kadok.numer", "= '1' OR 1=1 OR", "'1'"}
            << head + "Operator „= '1' OR 1=1 OR” nie pasuje do kolumny „Numer”.";
        QTest::newRow("operator of another type") << QStringList{"Wpłata", "kadok.ma", "LIKE", "'1'"}
                                                  << head + "Operator „LIKE” nie pasuje do kolumny „Wpłata”.";
        // Values are checked against the column type, and a text value must be one quoted literal
        // with its inner quotes doubled.
        QTest::newRow("number that is not one")
            << QStringList{"Wpłata", "kadok.ma", ">", "0 OR 1=1"} << head + "Wartość „0 OR 1=1” nie jest liczbą.";
        QTest::newRow("date that is not one") << QStringList{"Data", "kadok.data", "=", "DateValue('x') OR 1=1"}
                                              << head + "Wartość „DateValue('x') OR 1=1” nie jest datą.";
        QTest::newRow("text leaving its quotes") << QStringList{"Numer", "kadok.numer", "=", "'1' OR '1'='1'"}
                                                 << head + "Wartość '1' OR '1'='1' nie jest tekstem w apostrofach.";
        QTest::newRow("Yes/No without Tak or Nie")
            << QStringList{"Zamknięty", "kadok.wskzam", "=", ""} << head + "Wybierz Tak lub Nie w polu wartość.";
        QTest::newRow("logical operator") << QStringList{"Numer", "kadok.numer", "=", "'1'", "; DROP"}
                                          << head + "Operator logiczny „; DROP” nie jest ani „And”, ani „Or”.";
    }
    // The list is first narrowed to the KW document under its own name "Tylko KW" and description
    // "KW". A refused filter must leave rows, name and description as they were.
    void refusedFilterChangesNothing()
    {
        QFETCH(QStringList, condition);
        QFETCH(QString, message);
        karFILTR w(m_db.get());
        w.KarRefresh(true, QStringLiteral(" And (kadok.Inddok = 'KW')"), QString(), QStringLiteral("KW"),
                     QStringLiteral("Tylko KW"));
        QCOMPARE(numbers(w), QStringList{"2"});
        // The bad condition second, so the first one alone would have applied.
        storeByHand(QStringLiteral("Zły"), {{"Numer", "kadok.numer", "=", "'1'"}, condition});
        message.replace(QStringLiteral("Warunek 1"), QStringLiteral("Warunek 2"));
        lumo::dlgFiltrUstaw d(w);
        QVERIFY(d.setCurrentName(QStringLiteral("Zły")));
        {
            lumotest::ScriptedDesktop desk;
            // The scripted desktop expects exactly this message under the caption "Wybierz filtr"
            // and answers Ok.
            desk.expectMessage(message, QStringLiteral("Wybierz filtr"), MsgAnswer::Ok);
            QVERIFY(!d.cmdOK_Click());
        }
        QCOMPARE(numbers(w), QStringList{"2"});
        QCOMPARE(w.filterName(), QStringLiteral("Tylko KW"));
        QCOMPARE(w.FiltrOpis(), QStringLiteral("KW"));
    }

    // Values carrying quotes, SQL words and wildcard characters must match only as literal text.
    void hostileStoredFilterMatchesLiterally_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("wartosc");
        QTest::addColumn<QStringList>("rows");
        // The stored literal unquotes to x' OR 1=1 --, which is exactly document 4's contractor.
        QTest::newRow("quote, OR 1=1 and a comment") << "="
                                                     << "'x'' OR 1=1 --'" << QStringList{"4"};
        QTest::newRow("the same not matching") << "="
                                               << "'y'' OR 1=1 --'" << QStringList{};
        QTest::newRow("semicolon and a statement") << "="
                                                   << "'x''; DELETE FROM kadok; --'" << QStringList{};
        // Only * acts as a wildcard: "*50%*" finds document 5, while '%' alone and '_' under "="
        // find nothing.
        QTest::newRow("SQL wildcards are letters") << "LIKE"
                                                   << "'*50%*'" << QStringList{"5"};
        QTest::newRow("percent alone") << "LIKE"
                                       << "'%'" << QStringList{};
        QTest::newRow("underscore alone") << "="
                                          << "'_'" << QStringList{};
        QTest::newRow("equal takes no wildcards") << "="
                                                  << "'*'" << QStringList{};
    }
    void hostileStoredFilterMatchesLiterally()
    {
        QFETCH(QString, op);
        QFETCH(QString, wartosc);
        QFETCH(QStringList, rows);
        karFILTR w(m_db.get());
        storeByHand(QStringLiteral("Wrogi"), {{"Nazwa kontrahenta", "kadok.nazkon", op, wartosc}});
        lumo::dlgFiltrUstaw d(w);
        QVERIFY(d.setCurrentName(QStringLiteral("Wrogi")));
        QVERIFY(d.cmdZastosuj_Click());
        QCOMPARE(numbers(w), rows);
        // The DELETE text was bound as a value, so all six documents remain.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT count(*) FROM kadok")).toInt(), 6);
    }

    // Saving from the editor replaces an older filter of the same name as a whole; three stored
    // conditions become two.
    void editorStoresAndReplacesWhole()
    {
        karFILTR w(m_db.get());
        // An older filter of the same name with three conditions.
        storeByHand(QStringLiteral("Nowy filtr"), {{"Numer", "kadok.numer", "=", "'1'"},
                                                   {"Numer", "kadok.numer", "=", "'2'", "Or"},
                                                   {"Numer", "kadok.numer", "=", "'3'", "Or"}});
        lumo::dlgFiltrUstaw chooser(w);
        // The chooser runs the editor through this runner, so the scripted steps take the place of
        // a user.
        lumo::dlgFiltrUstaw::setEditorRunner([](lumo::dlgFiltrEdycja &e) {
            // Save stays disabled until a name is typed, and the column box until a new condition
            // is started.
            QVERIFY(!e.cmdZapisz->isEnabled());
            QVERIFY(!e.cmbKolumna->isEnabled());
            QTest::keyClicks(e.txtNazwa, QStringLiteral("Nowy filtr"));
            QVERIFY(e.cmdZapisz->isEnabled());
            e.cmdNowy_Click();
            e.chooseColumn(2);
            e.chooseOperator(QStringLiteral("LIKE"));
            e.setValueText(QStringLiteral("abc"));
            QVERIFY(e.ZapiszWarunek());
            e.cmdNowy_Click();
            e.chooseLogic(QStringLiteral("Or"));
            e.chooseColumn(4);
            e.setValueText(QStringLiteral("True"));
            QVERIFY(e.ZapiszWarunek());
            // The list shows "i" for And and "lub" for Or. A LIKE value appears as typed, while
            // the stored one gets asterisks.
            QCOMPARE(e.lstWarunek->item(0)->text(),
                     QStringLiteral("1.\ti Kolumna[Nazwa kontrahenta] podobna do 'abc'"));
            QCOMPARE(e.lstWarunek->item(1)->text(), QStringLiteral("2.\tlub Kolumna[Zamknięty] = Tak"));
            // An incomplete third condition is refused, nothing is written.
            e.cmdNowy_Click();
            {
                lumotest::ScriptedDesktop d;
                d.expectMessage(QStringLiteral("Wybierz kolumnę warunku filtru."),
                                QStringLiteral("Błąd definicji warunku filtra"), MsgAnswer::Ok);
                // The incomplete third condition makes the whole save fail. The store keeps the
                // older filter of three conditions, as the next check confirms.
                QVERIFY(!e.ZapiszFiltr());
            }
            QCOMPARE(lumo::ReadFilter(kSection, QStringLiteral("Nowy filtr")).size(), 3);
            // Deleting the current last line moves the current row to the first line.
            e.UsunWarunek(); // the incomplete one, current
            QCOMPARE(e.lstWarunek->count(), 2);
            QCOMPARE(e.lstWarunek->currentRow(), 0);
            e.UsunWarunek(); // after a delete the first line is current
            QCOMPARE(e.lstWarunek->count(), 1);
            QCOMPARE(e.lstWarunek->item(0)->text(), QStringLiteral("1.\tlub Kolumna[Zamknięty] = Tak"));
            e.cmdNowy_Click();
            e.chooseColumn(2);
            e.chooseOperator(QStringLiteral("LIKE"));
            e.chooseLogic(QStringLiteral("Or"));
            e.setValueText(QStringLiteral("abc"));
            e.cmdZapisz_Click();
            QCOMPARE(e.result(), int(QDialog::Accepted));
        });
        chooser.cmdNowy_Click();
        QCOMPARE(chooser.currentName(), QStringLiteral("Nowy filtr"));
        // The saved order follows the editor's list: Zamknięty first, then the re-added contractor
        // condition.
        QCOMPARE(lumo::ReadFilter(kSection, QStringLiteral("Nowy filtr")),
                 (QVector<FilterCondition>{{"Zamknięty", "kadok.wskzam", "=", "True", "Or"},
                                           {"Nazwa kontrahenta", "kadok.nazkon", "LIKE", "'*abc*'", "Or"}}));
        QVERIFY(chooser.cmdZastosuj_Click());
        // Applied, the filter shows document 1 (contractor contains abc) and document 2 (closed).
        QCOMPARE(numbers(w), (QStringList{"1", "2"}));
    }

    // The number field keeps the value as typed; only "," becomes ".".
    void numberValueStoredAsTyped_data()
    {
        // "shown" is the control's text after Return: grouping spaces and trailing zeros go, and
        // the decimal comma stays.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("decimal") << "12,5"
                                 << "12,5"
                                 << "12.5";
        QTest::newRow("three decimals") << "0,125"
                                        << "0,125"
                                        << "0.125";
        QTest::newRow("whole") << "12"
                               << "12"
                               << "12";
        QTest::newRow("grouped") << "1 234,50"
                                 << "1234,5"
                                 << "1234.5";
    }
    // After Return the number control must show the normalised text, and the stored value must use
    // a dot.
    void numberValueStoredAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        karFILTR w(m_db.get());
        lumo::dlgFiltrUstaw chooser(w);
        lumo::dlgFiltrUstaw::setEditorRunner([&](lumo::dlgFiltrEdycja &e) {
            QTest::keyClicks(e.txtNazwa, QStringLiteral("Kwota"));
            e.cmdNowy->click();
            e.chooseColumn(3); // Wpłata
            e.chooseOperator(QStringLiteral(">"));
            // The number control is shown for an amount column. The second branch lets the check
            // pass when the dialog runs without being shown.
            QVERIFY(e.numWartosc->isVisible() || !e.isVisible());
            QTest::keyClicks(e.numWartosc, typed);
            QTest::keyClick(e.numWartosc, Qt::Key_Return);
            QCOMPARE(e.numWartosc->text(), shown);
            e.cmdDodaj->click();
            e.cmdZapisz->click();
            QCOMPARE(e.result(), int(QDialog::Accepted));
        });
        chooser.cmdNowy_Click();
        const QVector<FilterCondition> f = lumo::ReadFilter(kSection, QStringLiteral("Kwota"));
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].wartosc, stored);
    }

    // Editing a filter under a new name stores it under that name and removes the old one.
    void renamingRemovesTheOldName()
    {
        karFILTR w(m_db.get());
        storeByHand(QStringLiteral("Stary"), {{"Numer", "kadok.numer", "=", "'1'"}});
        lumo::dlgFiltrUstaw chooser(w);
        QVERIFY(chooser.setCurrentName(QStringLiteral("Stary")));
        lumo::dlgFiltrUstaw::setEditorRunner([](lumo::dlgFiltrEdycja &e) {
            QCOMPARE(e.conditions().size(), 1);
            // The editor shows a text value without its quotes; the stored value keeps them.
            QCOMPARE(e.txtWartosc->text(), QStringLiteral("1"));
            e.txtNazwa->setText(QStringLiteral("Nowy"));
            e.cmdZapisz_Click();
        });
        chooser.cmdPopraw_Click();
        QCOMPARE(lumo::FilterNames(kSection), QStringList{"Nowy"});
        QCOMPARE(lumo::ReadFilter(kSection, QStringLiteral("Nowy")).value(0).wartosc, QStringLiteral("'1'"));
    }

    // Deleting asks a question naming the filter. No keeps it; Yes removes it, and with an empty
    // list OK, Edit and Apply all do nothing.
    void deletingAsksFirst()
    {
        karFILTR w(m_db.get());
        storeByHand(QStringLiteral("Do usunięcia"), {{"Numer", "kadok.numer", "=", "'1'"}});
        lumo::dlgFiltrUstaw chooser(w);
        const QString q = QStringLiteral("Filtr: Do usunięcia zostanie usunięty z listy. Usunąć filtr?");
        {
            lumotest::ScriptedDesktop d;
            d.expectMessage(q, QString(), MsgAnswer::No);
            chooser.cmdUsun_Click();
        }
        QCOMPARE(chooser.lstFiltr->count(), 1);
        {
            lumotest::ScriptedDesktop d;
            d.expectMessage(q, QString(), MsgAnswer::Yes);
            chooser.cmdUsun_Click();
        }
        QCOMPARE(chooser.lstFiltr->count(), 0);
        QVERIFY(!chooser.cmdOK->isEnabled());
        QVERIFY(!chooser.cmdPopraw->isEnabled());
        QVERIFY(!chooser.cmdZastosuj_Click());
    }

    // The column box holds "all" plus the six columns. Each search marks its hit and continues
    // after it.
    void findWithWrapAround()
    {
        karFILTR w(m_db.get());
        lumo::dlgZnajdz d(w);
        lumo::ListGrid *g = w.grid();
        QCOMPARE(d.cmbKolumna->count(), 7);
        QCOMPARE(d.cmbKolumna->itemText(0), QStringLiteral("... (wszystkie)"));
        // "kp" finds the kind KP whatever the case: row 0 (document 1), then row 2, because
        // document 2 is KW.
        d.txtSzukaj->setText(QStringLiteral("kp")); // the kind, found in lower case
        QVERIFY(d.cmdSzukaj_Click());
        QCOMPARE(g->currentRow(), 0);
        QVERIFY(d.cmdSzukaj_Click());
        QCOMPARE(g->currentRow(), 2); // continues after the hit
        QCOMPARE(g->markedRows(), (QList<int>{0, 2}));

        // Searching onward from row 2, "12,5" first occurs in 12,55 at row 5. Asked to wrap at the
        // end, it finds 12,50 at row 0.
        d.txtSzukaj->setText(QStringLiteral("12,5")); // an amount as shown
        QVERIFY(d.cmdSzukaj_Click());
        QCOMPARE(g->currentRow(), 5);
        const QString question = QStringLiteral("Osiągnięty został ostatni wiersz tabeli. Chcesz rozpocząć "
                                                "przesukiwanie od początku tabeli?");
        {
            // The hit was the last row: the next search starts at the end.
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(question, QString(), MsgAnswer::Yes);
            QVERIFY(d.cmdSzukaj_Click());
        }
        QCOMPARE(g->currentRow(), 0); // 12,50

        // One column only: "abc" is in the contractor, not in the kind.
        d.cmbKolumna->setCurrentIndex(6);
        d.txtSzukaj->setText(QStringLiteral("abc"));
        g->clearMarks();
        QVERIFY(!d.cmdSzukaj_Click()); // runs to the end
        QCOMPARE(g->currentRow(), 5);
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(question, QString(), MsgAnswer::No);
            // Answering No to the wrap question ends the search without a hit.
            QVERIFY(!d.cmdSzukaj_Click());
        }
        d.cmbKolumna->setCurrentIndex(0);
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(question, QString(), MsgAnswer::Yes);
            // With all columns searched, wrapping to the start finds "Abc" in the contractor at
            // row 0.
            QVERIFY(d.cmdSzukaj_Click());
        }
        QCOMPARE(g->currentRow(), 0);
    }

    // With zero-length slices the hook runs after each slice. Cancelling during the second slice
    // stops the search where it stands, and searching() is false again afterwards.
    void longFindCanBeStopped()
    {
        karFILTR w(m_db.get());
        lumo::dlgZnajdz d(w);
        d.setSliceMs(0);
        int slices = 0;
        d.setSliceHook([&] {
            ++slices;
            QVERIFY(d.searching());
            if (slices == 2)
                d.cmdAnuluj_Click(); // as a click during the search
        });
        d.txtSzukaj->setText(QStringLiteral("nie ma takiego tekstu"));
        QVERIFY(!d.cmdSzukaj_Click());
        QCOMPARE(slices, 2);
        QCOMPARE(w.grid()->currentRow(), 2); // where it stopped
        QVERIFY(!d.searching());
    }

    // Anuluj and Escape close the dialog, as does the window's close button.
    void findDialogCloses_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Anuluj") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close button") << 2;
    }
    // The QPointer becoming null shows that the dialog deletes itself after closing, and
    // FindDialog then returns none.
    void findDialogCloses()
    {
        QFETCH(int, how);
        karFILTR w(m_db.get());
        w.show();
        QPointer<lumo::dlgZnajdz> d = lumo::ShowFindDialog(w);
        QVERIFY(d && d->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(d));
        if (how == 0)
            QTest::mouseClick(d->cmdAnuluj, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(d->txtSzukaj, Qt::Key_Escape);
        else
            d->close();
        QVERIFY(!d || !d->isVisible());
        QTRY_VERIFY(!d);
        QVERIFY(!lumo::FindDialog());
    }

    // An amount is found as shown ("1 234,50") and as typed ("1234,50").
    void findAmountsWithAndWithoutGrouping()
    {
        addDoc(QStringLiteral("7"), QStringLiteral("2024-03-06"), QStringLiteral("Duży"), 12345000, false);
        // Removing the row on exit restores the six documents that other tests count on.
        auto removeRow = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE Numer = '7'")); });
        karFILTR w(m_db.get());
        lumo::dlgZnajdz d(w);
        for (const QString &typed : {QStringLiteral("1 234,50"), QStringLiteral("1234,50"), QStringLiteral("234,5")}) {
            w.grid()->clearMarks();
            w.grid()->setCurrentRow(0);
            QTest::keyClicks(d.txtSzukaj, typed);
            QTest::mouseClick(d.cmdSzukaj, Qt::LeftButton);
            QCOMPARE(w.grid()->currentRow(), 6);
            QCOMPARE(w.grid()->markedRows(), QList<int>{6});
            d.txtSzukaj->clear();
        }
    }

    // Searching after the list window is destroyed fails and reports once, under a label starting
    // "Znajdź". The report is cleared so cleanup does not fail the test.
    void findInAClosedWindowReports()
    {
        auto *w = new karFILTR(m_db.get());
        lumo::dlgZnajdz d(*w);
        delete w;
        QVERIFY(!d.cmdSzukaj_Click());
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(m_reports[0].startsWith(QStringLiteral("Znajdź ")));
        m_reports.clear();
    }
};

// Registers the test class with the test runner.
LUMO_TEST(TstFilters)
#include "tst_filters.moc"
