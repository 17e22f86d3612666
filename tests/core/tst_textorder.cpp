// Texts sort in Polish wherever the user sorts by one: which columns of a
// result are texts of the file, and an order's items naming them by position
// collated in Polish (everything else as written).
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/textorder.h"

#include <QTest>

using namespace lumo;

class TstTextOrder : public QObject {
    Q_OBJECT

private slots:
    // A table's text column is a text (also one of a joined table); a date,
    // a number, an amount, a key, a text of the table's key (the document's
    // number, its register's key) and an expression over a text are not.
    void textColumnsAreTheTablesTexts()
    {
        lumotest::SchemaDatabase s(QStringLiteral("tekst.mdb"));
        Statement st(*s.db, QStringLiteral("SELECT kadok.Nazkon, kadok.Numer, kadok.Data, kadok.Ma, kadok.indrka, "
                                           "kadok.rowid, Nz(kadok.Nazkon, ''), swopk.nazwa, kadok.wskzam "
                                           "FROM kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk"));
        QCOMPARE(TextColumnsOf(st.handle()),
                 (QVector<bool>{true, false, false, false, false, false, false, true, false}));
    }

    void positionsOfTextsInPolish_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("read");
        // Columns 2 and 4 are texts.
        QTest::newRow("a text") << "2"
                                << "2 COLLATE PL";
        QTest::newRow("its direction kept") << "2 asc, 4 DESC"
                                            << "2 COLLATE PL ASC, 4 COLLATE PL DESC";
        QTest::newRow("a number and a date as they are") << "1 DESC, 3, 4"
                                                         << "1 DESC, 3, 4 COLLATE PL";
        QTest::newRow("a collation of its own") << "2 COLLATE NOCASE, 4 COLLATE PL DESC"
                                                << "2 COLLATE NOCASE, 4 COLLATE PL DESC";
        QTest::newRow("a window's own order") << "kadok.rok DESC, CAST(kadok.Numer AS INTEGER) DESC, kadok.Numer DESC"
                                              << "kadok.rok DESC, CAST(kadok.Numer AS INTEGER) DESC, kadok.Numer DESC";
        QTest::newRow("no such column") << "7, 0"
                                        << "7, 0";
        QTest::newRow("no order") << ""
                                  << "";
    }
    void positionsOfTextsInPolish()
    {
        QFETCH(QString, order);
        QFETCH(QString, read);
        QCOMPARE(PolishTextOrder(order, {false, true, false, true}), read);
    }
};

LUMO_TEST(TstTextOrder)
#include "tst_textorder.moc"
