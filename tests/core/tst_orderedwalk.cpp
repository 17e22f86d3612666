// Ordered walks, one table of orders over one fixture: Nulls in both
// directions, values repeated across a read's end, Polish and mixed-case
// names, a column of a declared collating sequence, functions of it. For
// each order: the collating sequence told (or not), short reads going on
// after their last row equal one read, "after this row" holds for exactly
// the rows after it, the walk chosen from the plan (an index, a whole sort,
// a sort of the order's later items), and the private sort equals the
// engine's.
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/orderedwalk.h"

#include <QTest>
#include <sqlcipher/sqlite3.h>
#include <atomic>

using namespace lumo;

namespace {

// `c` sorts without regard to case (its declared collation): an order by a
// function of it (CAST(c AS TEXT), +c) sorts the same way, not by bytes.
const char *fixture = R"(
CREATE TABLE walk (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, c TEXT COLLATE NOCASE);
CREATE INDEX walk_name ON walk (name);
CREATE INDEX walk_n ON walk (n);
INSERT INTO walk (id, name, n, c) VALUES
 (1, 'Łódź', 2, 'b'), (2, 'lody', NULL, 'B'), (3, NULL, 2, 'a'), (4, 'Lody', 1, NULL),
 (5, 'żaba', 2, 'A'), (6, 'Zebra', NULL, 'b'), (7, NULL, 1, 'C'), (8, 'ćma', 2, 'c'),
 (9, 'Ala', 1, 'a'), (10, 'ala', 2, NULL), (11, 'czapla', NULL, 'B'), (12, 'Łoś', 1, 'b'),
 (13, 'Łódź', 2, 'a'), (14, 'zebra', 1, 'A'), (15, NULL, NULL, NULL), (16, 'łoś', 2, 'c');
)";

enum Shape { Index, Sorts, SortsPart };

struct Case {
    const char *order;
    const char *collations; // of its items, "|" between; "?" not known
    Shape shape;
    WalkWay way;
};

// The orders (the key id last, as the walks make them total).
const Case cases[] = {
    {"name", "BINARY|BINARY", Index, WalkWay::Index},
    {"name DESC", "BINARY|BINARY", Index, WalkWay::Index},
    {"n, name", "BINARY|BINARY|BINARY", SortsPart, WalkWay::Index},
    {"n DESC, c", "BINARY|NOCASE|BINARY", SortsPart, WalkWay::Index},
    {"name COLLATE PL", "PL|BINARY", Sorts, WalkWay::PrivateSort},
    {"name COLLATE PL DESC", "PL|BINARY", Sorts, WalkWay::PrivateSort},
    {"n DESC, name COLLATE PL", "BINARY|PL|BINARY", SortsPart, WalkWay::Index},
    {"c DESC", "NOCASE|BINARY", Sorts, WalkWay::PrivateSort},
    {"CAST(n AS INTEGER) DESC", "BINARY|BINARY", Sorts, WalkWay::PrivateSort},
    {"CAST(c AS TEXT)", "?|BINARY", Sorts, WalkWay::Engine},
    {"+c DESC", "?|BINARY", Sorts, WalkWay::Engine},
    {"lower(name)", "?|BINARY", Sorts, WalkWay::Engine},
    {"Nz(name, '') COLLATE PL", "PL|BINARY", Sorts, WalkWay::PrivateSort},
};

class TstOrderedWalk : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    Database &db() { return *m_db->db; }

    std::vector<WalkItem> itemsOf(const QString &order)
    {
        std::vector<WalkItem> items =
            WalkItems(db(), order + QStringLiteral(", id"), QStringLiteral("*"), QStringLiteral("walk"));
        items.back().desc = items.front().desc; // the key in the last direction
        return items;
    }
    QString select(const std::vector<WalkItem> &items)
    {
        QStringList v;
        for (const WalkItem &w : items)
            v << w.expr;
        return v.join(QStringLiteral(", "));
    }
    // The rows (their ids) of a read with its order's values.
    QList<qint64> ids(const QString &sql, const QVariantList &values, std::vector<QVariantList> *rows = nullptr)
    {
        Statement st(db(), sql);
        st.bindAll(values);
        QList<qint64> out;
        while (st.step()) {
            out << st.value(st.columnCount() - 1).toLongLong();
            if (rows) {
                QVariantList r;
                for (int i = 0; i < st.columnCount(); ++i)
                    r << st.value(i);
                rows->push_back(r);
            }
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("walk.mdb"), QString::fromUtf8(fixture));
    }

    void orders_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < int(std::size(cases)); ++i)
            QTest::newRow(cases[i].order) << i;
    }
    void orders()
    {
        QFETCH(int, at);
        const Case &c = cases[at];
        const std::vector<WalkItem> items = itemsOf(QString::fromLatin1(c.order));
        QStringList told;
        for (const WalkItem &w : items)
            told << (w.collation.isEmpty() ? QStringLiteral("?") : w.collation);
        QCOMPARE(told.join(QLatin1Char('|')), QString::fromLatin1(c.collations));

        const QString head = QStringLiteral("SELECT ") + select(items) + QStringLiteral(" FROM walk");
        const QString order = QStringLiteral(" ORDER BY ") + WalkOrderText(items);
        std::vector<QVariantList> rows;
        const QList<qint64> whole = ids(head + order, {}, &rows);
        QCOMPARE(whole.size(), 16);

        // Short reads of 1, 2 and 3 rows, each going on after the last row
        // taken, range by range, equal one read.
        for (const int chunk : {1, 2, 3}) {
            QList<qint64> got;
            QVariantList last;
            for (int reads = 0; reads < 40; ++reads) {
                int taken = 0;
                const std::vector<WalkRange> ranges = WalkRangesAfter(items, last);
                if (!last.isEmpty() && ranges.empty())
                    break;
                for (int r = last.isEmpty() ? -1 : 0; r < int(ranges.size()) && taken < chunk; ++r) {
                    const WalkRange *range = r < 0 ? nullptr : &ranges[size_t(r)];
                    const QString limit = order + QStringLiteral(" LIMIT %1").arg(chunk - taken);
                    const QVariantList values = range ? range->values : QVariantList();
                    std::vector<QVariantList> read;
                    const QList<qint64> part =
                        ids(head + (range ? QStringLiteral(" WHERE ") + range->condition : QString()) + limit, values,
                            &read);
                    // The same rows with the range kept off the indexes.
                    if (range)
                        QCOMPARE(ids(head + QStringLiteral(" WHERE ") + range->plain + limit, values), part);
                    got += part;
                    taken += int(part.size());
                    if (!read.empty())
                        last = read.back().mid(0, int(items.size()));
                }
                if (taken == 0)
                    break;
            }
            QCOMPARE(got, whole);
        }

        // After a row: exactly the rows that follow it.
        for (size_t i = 0; i < rows.size(); ++i) {
            QVariantList values;
            const QString after = WalkAfterCondition(items, rows[i].mid(0, int(items.size())), values);
            const QList<qint64> later =
                after.isEmpty() ? QList<qint64>() : ids(head + QStringLiteral(" WHERE ") + after + order, values);
            QCOMPARE(later, whole.mid(qsizetype(i) + 1));
        }

        // The plan's shape and the walk chosen.
        const WalkPlan plan = WalkPlanOf(db(), head + order, {}, QStringLiteral("walk"));
        // A partial sort sorts only the rows equal in the items an index
        // serves: walked along that index in short reads.
        QCOMPARE(plan.sorts, c.shape == Sorts);
        QCOMPARE(plan.sortsPart, c.shape == SortsPart);
        const KeyWalk walk{QStringLiteral("walk"), QString(), {}, QStringLiteral("walk.rowid"), [&] {
                               std::vector<WalkItem> k = items;
                               k.back().expr = QStringLiteral("walk.rowid");
                               return k;
                           }()};
        QCOMPARE(int(ChooseWalk(db(), plan, items, KeyWalkSql(walk, 4))), int(c.way));
        bool partial = false;
        {
            Statement st(db(), QStringLiteral("EXPLAIN QUERY PLAN ") + head + order);
            while (st.step())
                partial = partial || st.value(3).toString().contains(QLatin1String("RIGHT PART OF ORDER BY"));
        }
        QCOMPARE(partial, c.shape == SortsPart);

        // The private sort: read along the key in reads of 3 keys, sorted
        // as the engine sorts; refused when a collating sequence is unknown.
        std::vector<qint64> keys;
        int between = 0;
        const bool sorted = WalkSortedKeys(
            db(), walk, 3, 0, [&] { ++between; }, keys);
        QCOMPARE(sorted, WalkCollationsKnown(items));
        if (sorted) {
            QCOMPARE(QList<qint64>(keys.begin(), keys.end()), whole);
            QVERIFY(between > 0);
        }
    }

    // The private sort against the engine's ORDER BY over values of every
    // kind in a column without affinity: Nulls, whole and real numbers (equal
    // ones, one past a double's precision, negative), texts in case and with
    // trailing spaces, Polish letters, blobs; every value repeated, read in
    // reads of 3 rows. A sort abandoned before it starts sorts nothing.
    void privateSortAsTheEngine_data()
    {
        QTest::addColumn<QString>("order");
        for (const char *o : {"v", "v DESC", "v COLLATE NOCASE", "v COLLATE NOCASE DESC", "v COLLATE RTRIM",
                              "v COLLATE PL", "v COLLATE PL DESC", "v COLLATE PL, w DESC", "w DESC, v COLLATE NOCASE"})
            QTest::newRow(o) << QString::fromLatin1(o);
    }
    void privateSortAsTheEngine()
    {
        QFETCH(QString, order);
        db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS mixed (id INTEGER PRIMARY KEY, v, w)"));
        db().execute(QStringLiteral("DELETE FROM mixed"));
        db().execute(QStringLiteral(
            "WITH vals(x) AS (VALUES (NULL), (1), (1.0), (-2), (2.5), (9007199254740993), (9007199254740992.0), "
            "(-1e300), ('a'), ('A'), ('a '), ('b'), ('B  '), ('Łoś'), ('łoś'), ('Lody'), ('żaba'), ('Zebra'), ('10'), "
            "(''), (x'00'), (x'0102'), (x'01')), n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
            "INSERT INTO mixed (v, w) SELECT x, i % 2 FROM vals, n ORDER BY random()"));
        const std::vector<WalkItem> items = [&] {
            std::vector<WalkItem> k =
                WalkItems(db(), order + QStringLiteral(", mixed.rowid"), QStringLiteral("*"), QStringLiteral("mixed"));
            k.back().desc = k.front().desc;
            return k;
        }();
        QVERIFY(WalkCollationsKnown(items));
        const KeyWalk walk{QStringLiteral("mixed"), QString(), {}, QStringLiteral("mixed.rowid"), items};
        std::vector<qint64> keys;
        QVERIFY(WalkSortedKeys(db(), walk, 3, 0, {}, keys));
        const QList<qint64> whole =
            ids(QStringLiteral("SELECT mixed.rowid FROM mixed ORDER BY ") + WalkOrderText(items), {});
        QCOMPARE(whole.size(), 23 * 3);
        QCOMPARE(QList<qint64>(keys.begin(), keys.end()), whole);

        SortedKeyWalk sorter;
        QVERIFY(sorter.prepare(walk, 3));
        while (!sorter.readSome(db(), 0)) {
        }
        QCOMPARE(int(sorter.rows()), 23 * 3);
        std::atomic<bool> abandoned{true};
        QVERIFY(!sorter.sort(&abandoned));

        // A printout's rows, read in their key's order, sorted by the same
        // comparisons (the rowid an item of whole numbers, the others of
        // every kind); rows put in place of others and taken out on the way.
        WalkRowOrder rows;
        QVERIFY(rows.prepare(items));
        QString select;
        for (const WalkItem &item : items)
            select += (select.isEmpty() ? QString() : QStringLiteral(", ")) + item.expr;
        Statement st(db(), QStringLiteral("SELECT ") + select + QStringLiteral(" FROM mixed ORDER BY mixed.rowid"));
        const auto values = [&] {
            std::vector<WalkValue> v(items.size());
            for (int i = 0; i < int(items.size()); ++i) {
                sqlite3_stmt *h = st.handle();
                v[size_t(i)].type = sqlite3_column_type(h, i);
                v[size_t(i)].integer = sqlite3_column_int64(h, i);
                v[size_t(i)].real = sqlite3_column_double(h, i);
                v[size_t(i)].bytes = static_cast<const char *>(sqlite3_column_blob(h, i));
                v[size_t(i)].length = sqlite3_column_bytes(h, i);
            }
            return v;
        };
        std::vector<qint64> rowids;
        std::vector<WalkValue> odd(items.size());
        odd[0].type = SQLITE_TEXT;
        odd[0].bytes = "zzz";
        odd[0].length = 3;
        for (size_t i = 1; i < items.size(); ++i)
            odd[i].type = SQLITE_INTEGER;
        while (st.step()) {
            rowids.push_back(st.value(int(items.size()) - 1).toLongLong());
            const std::vector<WalkValue> v = values();
            if (rowids.size() == 5) {
                // Another row first, then this one in its place.
                rows.append(odd.data());
                rows.assign(4, v.data());
            } else if (rowids.size() == 7) {
                // Another row, this one, and the other taken out: the last
                // row takes its number.
                rows.append(odd.data());
                rows.append(v.data());
                rows.takeOut(6);
            } else {
                rows.append(v.data());
            }
        }
        QCOMPARE(rows.rows(), rowids.size());
        std::vector<quint32> sorted;
        QVERIFY(rows.sort(sorted));
        QList<qint64> byRows;
        for (const quint32 r : sorted)
            byRows << rowids[r];
        QCOMPARE(byRows, whole);
    }

    // The collating sequence of an item: named last, a bare column's
    // declared one, a number's; anything else not known.
    void collations_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("collation");
        QTest::newRow("column") << "walk.c"
                                << "NOCASE";
        QTest::newRow("bare column") << "c"
                                     << "NOCASE";
        QTest::newRow("named") << "walk.c COLLATE PL"
                               << "PL";
        QTest::newRow("named on a function") << "lower(c) COLLATE pl"
                                             << "PL";
        QTest::newRow("two named") << "c COLLATE PL || name COLLATE NOCASE"
                                   << "";
        QTest::newRow("rowid") << "walk.rowid"
                               << "BINARY";
        QTest::newRow("number") << "7"
                                << "BINARY";
        QTest::newRow("to a number") << "CAST(walk.c AS INTEGER)"
                                     << "BINARY";
        QTest::newRow("to text") << "CAST(walk.c AS TEXT)"
                                 << "";
        QTest::newRow("to text, then a number") << "CAST(c AS TEXT) || CAST(n AS INTEGER)"
                                                << "";
        QTest::newRow("unary plus") << "+walk.c"
                                    << "";
        QTest::newRow("function") << "Nz(walk.c, '')"
                                  << "";
        QTest::newRow("unknown column") << "walk.nothing"
                                        << "";
    }
    void collations()
    {
        QFETCH(QString, expr);
        QFETCH(QString, collation);
        QCOMPARE(WalkCollation(db(), expr, QStringLiteral("walk")), collation);
    }

    // The first source of a FROM, and the same read another way.
    void firstSource()
    {
        QCOMPARE(FirstSourceOf(QStringLiteral("kadok LEFT JOIN swrka ON 1")).name, QStringLiteral("kadok"));
        QCOMPARE(FirstSourceOf(QStringLiteral("kadok AS k, swrka")).name, QStringLiteral("k"));
        QCOMPARE(FirstSourceOf(QStringLiteral("(SELECT 1)")).end, -1);
        QCOMPARE(FirstSourceRead(QStringLiteral("kadok k LEFT JOIN swrka ON 1"), QStringLiteral("NOT INDEXED")),
                 QStringLiteral("kadok k NOT INDEXED LEFT JOIN swrka ON 1"));
        QCOMPARE(SqlItems(QStringLiteral("a, f(b, c), 'x,y' DESC")),
                 QStringList({QStringLiteral("a"), QStringLiteral("f(b, c)"), QStringLiteral("'x,y' DESC")}));
    }
};

} // namespace

LUMO_TEST(TstOrderedWalk)
#include "tst_orderedwalk.moc"
