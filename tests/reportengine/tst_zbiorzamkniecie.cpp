// A printout's set over a month's cash documents while another station
// closes that month: the closing counts its change stamps once, at its end
// (core/ownstamps.h), and the set taken before it must still see every row
// of the month closed, brought up to date from the log of changed rows or
// begun again when the log cannot name them all.
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "reportengine/rowset.h"

#include <QTest>

using namespace lumo::report;

namespace {

QString shown(const QVariant &v) { return v.isNull() ? QStringLiteral("<Null>") : v.toString(); }

// Numer and wskzam of every row of the set, in its order.
QStringList setRows(const RowSet &set)
{
    Report r;
    r.name = QStringLiteral("zbiór");
    auto rd = set.read(r, {QStringLiteral("Numer"), QStringLiteral("wskzam")}, 0);
    QStringList rows;
    for (int i = 0; rd->has(i); ++i) {
        rows << shown(rd->at(i, 0)) + QLatin1Char('|') + shown(rd->at(i, 1));
        rd->keepFrom(i + 1);
    }
    return rows;
}

QStringList plainRows(lumo::Database &db, const lumo::SetQuery &q)
{
    lumo::Statement st(db, q.sql());
    st.bindAll(q.params);
    QStringList rows;
    while (st.step())
        rows << shown(st.value(0)) + QLatin1Char('|') + shown(st.value(1));
    return rows;
}

} // namespace

class TstZbiorZamkniecie : public QObject {
    Q_OBJECT
private slots:
    // January's documents of two registers (each register's between
    // February's), a set of one register's January taken in reads of 40
    // rows; after its first read the other station closes January. Few
    // documents: the set brings its rows up to date from the log; more
    // than the log keeps: it begins again. Either way every row shows closed.
    void aClosingElsewhereReachesTheSet_data()
    {
        QTest::addColumn<int>("documents");
        QTest::addColumn<qint64>("reg");
        QTest::addColumn<bool>("patched");
        QTest::newRow("few, register 1") << 300 << qint64(1) << true;
        QTest::newRow("few, register 2") << 300 << qint64(2) << true;
        QTest::newRow("more than the log keeps") << 5000 << qint64(1) << false;
    }
    void aClosingElsewhereReachesTheSet()
    {
        QFETCH(int, documents);
        QFETCH(qint64, reg);
        QFETCH(bool, patched);
        lumotest::SchemaDatabase sd(
            QStringLiteral("zamkniecie.mdb"),
            QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (1, 2024, 'Styczeń'), (2, 2024, 'Luty');"
                           "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES "
                           "(1, 'Kasa', 'G', 'PLN', 0), (2, 'Bank', 'G', 'PLN', 0);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, wskzam) "
                           "SELECT 1 + (i % 2 = 0), printf('%05d', i), '2024-01-10', 1 + (i % 3 = 0), 2024, 'KP', "
                           "1, i, 0 FROM n;")
                .arg(documents));
        lumo::Database &db = *sd.db;
        QVERIFY(lumo::ChangeStampsKept(db, lumo::ChangeScope().table(QStringLiteral("kadok"))));
        lumo::SetQuery q;
        q.select = QStringLiteral("kadok.Numer, kadok.wskzam");
        q.from = QStringLiteral("kadok");
        q.where = QStringLiteral("kadok.indrka = ? AND kadok.rok = 2024 AND kadok.miesiac = 1");
        q.params = {reg};
        q.order = lumo::SetOrderItems(db, QStringLiteral("kadok.Numer"), q.select);
        lumo::SetKey(q, {QStringLiteral("kadok.rowid")});
        q.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), reg);
        const QStringList before = plainRows(db, q);
        QVERIFY(before.size() > 40);

        lumotest::StationSave closing;
        closing.closing = QDate(2024, 1, 1);
        lumotest::OtherStation other(sd.path, closing, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int closed = 0;
        const RowSetReads reads{40, [&](int read) {
                                    if (read != 1)
                                        return;
                                    QString why;
                                    QVERIFY2(other.saveOnce(&why), qPrintable(why));
                                    ++closed;
                                }};
        const auto set = RowSet::take(db, q, {QStringLiteral("Numer"), QStringLiteral("wskzam")},
                                      QStringLiteral("Dokumenty"), -1, reads);
        const lumotest::StationReport report = other.stop();
        QVERIFY2(report.ended && report.refused == 0, qPrintable(report.output));
        QCOMPARE(closed, 1);
        const QStringList after = plainRows(db, q);
        QCOMPARE(after.size(), before.size());
        for (const QString &row : after)
            QVERIFY2(row.endsWith(QLatin1String("|1")), qPrintable(row));
        QCOMPARE(setRows(*set), after);
        QCOMPARE(set->generation(), 1);
        QCOMPARE(set->patchedRows() > 0, patched);
        QCOMPARE(set->retaken(), patched ? 0 : 1);
    }
};

LUMO_TEST(TstZbiorZamkniecie)
#include "tst_zbiorzamkniecie.moc"
