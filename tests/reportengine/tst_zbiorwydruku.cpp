// The set of every record source of the catalogue, taken in short reads,
// equals one plain read of its query row for row: on a file holding a
// contractor with three representatives (one printout row each), order
// values that are Null and order values that repeat, in both directions,
// with reads held to 1, 2 and 3 rows. And a set is one state of the file
// or refused: a row moved behind the reads, a correction that carries the
// running balance through the later documents.
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/schema.h"
#include "engine/registers/documentorder.h"
#include "engine/reports/katalog.h"
#include "engine/reports/raprecordsource.h"
#include "reportengine/reporttestutil.h"
#include "reportengine/rowset.h"

#include <QMap>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo::report;

namespace {

// Register 1; contractor 2 has three representatives (one without a
// surname), contractor 5 one, the others none; two contractors share a name,
// three have no phone. The documents repeat their report's number and their
// contractor's name, and four are in no report (Numrap Null) or have no
// contractor's name; one name typed in small letters ("alfa", which the
// names' NOCASE sorts before "Beta" and bytes after it).
const char *fixture = R"(
INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa główna', 'G', 'PLN', 0);
INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP'), (2, 'Wypłata', 'KW');
INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy'), (2, 'Dostawcy');
INSERT INTO swkon (Indkon, Indgko, symbol, nazwa, Telefon, Aktywny) VALUES
 (1, 1, 'ALFA', 'Alfa', '111', 1), (2, 2, 'BETA', 'Beta', NULL, 1), (3, 1, NULL, 'Alfa', '333', 1),
 (4, 2, 'DELTA', 'Delta', NULL, 0), (5, 1, 'ALFA', 'Zeta', '555', 1), (6, 2, NULL, 'Łoś', NULL, 1);
INSERT INTO swpko (Indkon, Imie, Nazwisko, Stanowisko, Telefon) VALUES
 (2, 'Anna', 'Nowak', 'Prezes', '201'), (2, 'Jan', NULL, 'Księgowy', NULL), (2, 'Ewa', 'Lis', NULL, '203'),
 (5, 'Olga', 'Kot', 'Kasjer', '501');
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indkon, Nazkon, Dotyczy, Ma, Wn, Numrap) VALUES
 (1, '1', '2024-03-01', 3, 2024, 'KP', 1, 1, 'Alfa', 'a', 10000, NULL, 'RK/1'),
 (1, '2', '2024-03-02', 3, 2024, 'KW', 2, 2, 'Beta', 'b', NULL, 20000, 'RK/1'),
 (1, '3', '2024-03-03', 3, 2024, 'KP', 1, NULL, NULL, 'c', 30000, NULL, NULL),
 (1, '4', '2024-03-04', 3, 2024, 'KP', 1, 1, 'Alfa', 'd', 40000, NULL, 'RK/1'),
 (1, '5', '2024-03-05', 3, 2024, 'KW', 2, 3, 'alfa', 'e', NULL, 5000, NULL),
 (1, '6', '2024-03-06', 3, 2024, 'KP', 1, 5, 'Zeta', 'f', 60000, NULL, 'RK/2'),
 (1, '7', '2024-03-07', 3, 2024, 'KP', 1, NULL, NULL, 'g', 70000, NULL, NULL),
 (1, '11', '2024-04-01', 4, 2024, 'KP', 1, 2, 'Beta', 'h', 80000, NULL, 'RK/2'),
 (1, '12', '2024-04-02', 4, 2024, 'KW', 2, 6, 'Łoś', 'i', NULL, 9000, NULL),
 (1, '13', '2024-04-03', 4, 2024, 'KP', 1, 1, 'Alfa', 'j', 10000, NULL, 'RK/2');
INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaMa, SumaWn) VALUES
 (1, 'RK/1', '2024-03-31', 3, 2024, 0, 50000, 20000), (1, 'RK/2', '2024-04-30', 4, 2024, 30000, 150000, NULL);
)";

const char *kDokSelect = "kadok.Indrka, kadok.Inddok, swopk.Nazwa, kadok.Numer, kadok.Data, kadok.Numrap, "
                         "kadok.indkon, kadok.Nazkon, kadok.Ma, kadok.Wn, kadok.rowid AS Wiersz";
const char *kDokFrom = "kadok LEFT JOIN swrka ON kadok.Indrka = swrka.Indrka "
                       "LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk";
const char *kKonSelect = "swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.Symbol, swkon.Nazwa, swkon.Telefon";

lumo::RapLista lista(const char *control, const char *select, const char *from, const char *where, const QString &order,
                     const QVariantList &params = {})
{
    lumo::RapLista l;
    l.dataControl = QString::fromLatin1(control);
    l.select = QString::fromUtf8(select);
    l.from = QString::fromUtf8(from);
    l.where = QString::fromUtf8(where);
    l.params = params;
    l.orderBy = order;
    return l;
}

// A value as the set and the plain read both give it.
QString shown(const QVariant &v) { return v.isNull() ? QStringLiteral("<Null>") : v.toString(); }

// The rows of a query read at once, every column.
QList<QStringList> plainRows(lumo::Database &db, const QString &sql, const QVariantList &params, QStringList &names)
{
    lumo::Statement st(db, sql);
    st.bindAll(params);
    names.clear();
    for (int i = 0; i < st.columnCount(); ++i)
        names << st.columnName(i);
    QList<QStringList> rows;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << shown(st.value(i));
        rows << row;
    }
    return rows;
}

// The rows of a set, every column.
QList<QStringList> setRows(const RowSet &set, const QStringList &names)
{
    Report r;
    r.name = QStringLiteral("zbiór");
    auto rd = set.read(r, names, 0);
    QList<QStringList> rows;
    for (int i = 0; rd->has(i); ++i) {
        QStringList row;
        for (int c = 0; c < names.size(); ++c)
            row << shown(rd->at(i, c));
        rows << row;
        rd->keepFrom(i + 1);
    }
    return rows;
}

// The report parameters of a listing by parameters, the register chosen and
// the order ("ORDER", "SORT") set.
lumo::RepParamTable parametry(const char *katalog, const QString &sortuj = QString(), const QString &porzadek = {})
{
    lumo::RepParamTable t;
    for (const lumo::RepParam &p : lumo::RepKatalogParametry(QString::fromLatin1(katalog), 1))
        lumo::RepParamAdd(t, p);
    for (int i = 1; i <= t.last(); ++i) {
        lumo::RepParam &p = t.at(i);
        if (p.caption == QLatin1String("Rejestr"))
            p.value = 1;
        else if (p.clause == QLatin1String("ORDER"))
            p.value = sortuj.isEmpty() ? p.value : QVariant(sortuj);
        else if (p.clause == QLatin1String("SORT"))
            p.value = porzadek.isEmpty() ? p.value : QVariant(porzadek);
    }
    return t;
}

} // namespace

class TstZbiorWydruku : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    lumo::Database &db() { return *m_db->db; }

    // Every source of the catalogue with jobs whose orders meet Nulls and
    // repeated values, ascending and descending.
    struct Case {
        QString name;
        lumo::RapZrodloFn source;
        lumo::PrintJob job;
    };
    std::vector<Case> cases()
    {
        std::vector<Case> out;
        const auto add = [&](const QString &name, lumo::RapZrodloFn source, lumo::PrintJob job) {
            out.push_back({name, std::move(source), std::move(job)});
        };
        lumo::PrintJob dok;
        dok.setPar(1, 1);
        dok.setPar(2, QStringLiteral("KP"));
        dok.setPar(3, QStringLiteral("1"));
        dok.setPar(4, QDate(2024, 3, 1));
        add(QStringLiteral("dokument"), lumo::RapZrodloDokument, dok);
        lumo::PrintJob rap;
        rap.setPar(1, 1);
        rap.setPar(2, QStringLiteral("RK/1"));
        add(QStringLiteral("raport z dokumentami"), lumo::RapZrodloRaport, rap);
        for (const QString &order : {QStringLiteral("6 DESC"), QStringLiteral("6"), QStringLiteral("8, 4 DESC"),
                                     QStringLiteral("8 DESC"), QStringLiteral("CAST(kadok.Nazkon AS TEXT) DESC, 4"),
                                     DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok")),
                                     lumo::DocumentOrder(lumo::OrderScope::Register, QStringLiteral("kadok"))}) {
            lumo::PrintJob j;
            j.lista = lista("dataKADOK", kDokSelect, kDokFrom, "kadok.Indrka = ?", order, {1});
            add(QStringLiteral("lista dokumentów ") + order, lumo::RapZrodloListaDokumentow, j);
        }
        for (const QString &order :
             {lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("karap")), QStringLiteral("4 DESC")}) {
            lumo::PrintJob j;
            j.lista = lista("dataKARAP", "karap.Numer, karap.data, karap.SumaMa, karap.SumaWn", "karap, swrka",
                            "karap.Indrka = swrka.Indrka AND karap.Indrka = ?", order, {1});
            add(QStringLiteral("lista raportów ") + order, lumo::RapZrodloListaRaportow, j);
        }
        for (const QString &order : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5 DESC"),
                                     QStringLiteral("6 DESC, 4"), QStringLiteral("4, 6")}) {
            lumo::PrintJob j;
            j.lista = lista("dataSWKON", kKonSelect, "swkon, swgko", "swkon.indgko = swgko.indgko", order);
            add(QStringLiteral("lista kontrahentów ") + order, lumo::RapZrodloListaKontrahentow, j);
            j.parametry = parametry("WIKON");
            j.parametry.at(1).value = QStringLiteral("W");
            add(QStringLiteral("koperty ") + order, lumo::RapZrodloKoperta, j);
            add(QStringLiteral("wizytówki ") + order, lumo::RapZrodloWizytowka, j);
            j.parametry.at(1).value = QStringLiteral("Z");
            j.setPar(1, 2);
            add(QStringLiteral("wizytówka kontrahenta z trzema przedstawicielami ") + order, lumo::RapZrodloWizytowka,
                j);
        }
        for (const auto &[sortuj, porzadek] :
             std::vector<std::pair<QString, QString>>{{QStringLiteral("8"), QStringLiteral("ASC")},
                                                      {QStringLiteral("8"), QStringLiteral("DESC")},
                                                      {QStringLiteral("4"), QStringLiteral("DESC")},
                                                      {QStringLiteral("3"), QStringLiteral("ASC")}}) {
            lumo::PrintJob j;
            j.parametry = parametry("RPDOK", sortuj, porzadek);
            add(QStringLiteral("dokumenty kasowe %1 %2").arg(sortuj, porzadek), lumo::RapZrodloDokumentyKasowe, j);
        }
        lumo::PrintJob zes;
        zes.parametry = parametry("RPZES");
        add(QStringLiteral("zestawienie raportów"), lumo::RapZrodloZestawienie, zes);
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("zbior.mdb"), QString::fromUtf8(fixture));
    }

    void everySourceInShortReadsEqualsOneRead()
    {
        int keyed = 0;
        for (const Case &c : cases()) {
            const lumo::RapZrodlo z = lumo::RapRecordSource(db(), c.job, c.source);
            QVERIFY2(!z.sql.isEmpty(), qPrintable(c.name + QStringLiteral(": ") + z.komunikat));
            QVERIFY2(z.zapytanie.keyed(), qPrintable(c.name));
            QCOMPARE(z.zapytanie.sql(), z.sql);
            QStringList names;
            const QList<QStringList> want = plainRows(db(), z.sql, z.params, names);
            QVERIFY2(!want.isEmpty(), qPrintable(c.name));
            for (int rows : {1, 2, 3}) {
                int reads = 0;
                std::shared_ptr<RowSet> set;
                try {
                    set = RowSet::take(db(), z.zapytanie, names, c.name, -1, {rows, [&](int) { ++reads; }});
                } catch (const lumo::Error &e) {
                    QFAIL(qPrintable(c.name + QStringLiteral(": ") + e.error().description));
                }
                const QList<QStringList> got = setRows(*set, names);
                const QString what = QStringLiteral("%1, %2 rows a read (%3)").arg(c.name).arg(rows).arg(set->walk());
                // (A set sorted in its store is first tried in one read the
                // engine sorts: one of fewer rows than a read takes comes
                // whole from it. An order whose collation cannot be told,
                // CAST(x AS TEXT) keeping x's NOCASE, is sorted by the
                // engine in one read.)
                QVERIFY2(set->walk() != QLatin1String("jeden odczyt") || want.size() < rows
                             || !lumo::WalkCollationsKnown(z.zapytanie.order),
                         qPrintable(what));
                if (got != want) {
                    for (int i = 0; i < std::max(got.size(), want.size()); ++i)
                        qWarning().noquote() << i << (i < got.size() ? got[i].join(QLatin1Char('|')) : QString()) << "/"
                                             << (i < want.size() ? want[i].join(QLatin1Char('|')) : QString());
                }
                QVERIFY2(got == want, qPrintable(what));
                // Short reads they were: a read held to `rows` rows each.
                if (set->walk() != QLatin1String("jeden odczyt"))
                    QVERIFY2(reads >= (int(want.size()) - 1) / rows, qPrintable(what + QString::number(reads)));
                ++keyed;
            }
        }
        QVERIFY(keyed > 60);
    }

    // The cash documents printed by the contractor's name ("Sortuj wg
    // kolumny" Kontrahent) come in Polish order, as one sorted read with
    // COLLATE PL: "Ąb" after "Ab", "Ł" after "L", "Ż" after "Ź", case
    // ignored (equal names by the document's key), Nulls first going up and
    // last going down; taken in reads of 1, 2 and 3 rows (equal names
    // across a read's end) and sorted in the set's own store.
    void namesPrintInPolishOrder()
    {
        QString script = QStringLiteral(
            "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0);\n"
            "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');\n");
        const char *names[] = {"'Zenon'", "'żaneta'", "'Ab'",     "NULL", "'Łukasz'", "'ćma'", "'Lukasz'",
                               "'Ąb'",    "'Cma'",    "'Źdźbło'", "'ab'", "'Łukasz'", "NULL",  "'Żaneta'"};
        int n = 0;
        for (const char *name : names)
            script += QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                     "Ma) VALUES (1, '%1', '2024-03-01', 3, 2024, 'KP', 1, %2, 100);\n")
                          .arg(++n)
                          .arg(QString::fromUtf8(name));
        lumotest::SchemaDatabase polish(QStringLiteral("polskie.mdb"), script);
        const QStringList up{"<Null>", "<Null>", "Ab",     "ab",    "Ąb",     "Cma",    "ćma",
                             "Lukasz", "Łukasz", "Łukasz", "Zenon", "Źdźbło", "żaneta", "Żaneta"};
        QStringList down = up;
        std::reverse(down.begin(), down.end());
        for (const auto &[porzadek, want] : std::vector<std::pair<QString, QStringList>>{
                 {QStringLiteral("ASC"), up}, {QStringLiteral("DESC"), down}}) {
            lumo::PrintJob j;
            j.parametry = parametry("RPDOK", QStringLiteral("8"), porzadek);
            const lumo::RapZrodlo z = lumo::RapRecordSource(*polish.db, j, lumo::RapZrodloDokumentyKasowe);
            const QString order = porzadek == QLatin1String("ASC") ? QStringLiteral("kadok.Nazkon COLLATE PL, ")
                                                                   : QStringLiteral("kadok.Nazkon COLLATE PL DESC, ");
            QVERIFY2(z.sql.contains(QStringLiteral("ORDER BY ") + order), qPrintable(z.sql));
            QStringList names;
            const QList<QStringList> plain = plainRows(*polish.db, z.sql, z.params, names);
            const int nazkon = int(names.indexOf(QStringLiteral("Nazkon")));
            QVERIFY(nazkon >= 0);
            QStringList plainNames;
            for (const QStringList &row : plain)
                plainNames << row[nazkon];
            QCOMPARE(plainNames, want);
            for (int rows : {1, 2, 3}) {
                std::shared_ptr<RowSet> set =
                    RowSet::take(*polish.db, z.zapytanie, names, QStringLiteral("dokumenty"), -1, {rows, {}});
                QVERIFY2(set->walk() != QLatin1String("jeden odczyt"), qPrintable(set->walk()));
                QCOMPARE(setRows(*set, names), plain);
            }
        }
    }

    // A set sorted by the contractor's name larger than one bucket of places
    // (its rows some megabytes: long names), read in short reads, comes in
    // the order of one sorted read, each row whole, from its first row and
    // from one in the middle.
    void aLargeSetSortedHereEqualsOneRead()
    {
        QString script = QStringLiteral(
            "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0);\n"
            "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');\n"
            "WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) SELECT 1, i, "
            "'2024-03-01', 3, 2024, 'KP', 1, CASE WHEN i % 10 = 0 THEN NULL ELSE "
            "substr('ŁaLaŻaZaĄaAa', 1 + (i * 7) % 6, 1) || ((i * 7919) % 300) || ' ' || printf('%.5000c', 'x') || i "
            "END, i FROM n;\n");
        lumotest::SchemaDatabase big(QStringLiteral("duze.mdb"), script);
        lumo::PrintJob j;
        j.parametry = parametry("RPDOK", QStringLiteral("8"), QStringLiteral("ASC"));
        const lumo::RapZrodlo z = lumo::RapRecordSource(*big.db, j, lumo::RapZrodloDokumentyKasowe);
        QStringList names;
        const QList<QStringList> plain = plainRows(*big.db, z.sql, z.params, names);
        QCOMPARE(plain.size(), 2000);
        std::shared_ptr<RowSet> set =
            RowSet::take(*big.db, z.zapytanie, names, QStringLiteral("dokumenty"), -1, {100, {}});
        QCOMPARE(set->walk(), QStringLiteral("klucz"));
        QCOMPARE(setRows(*set, names), plain);
        Report r;
        r.name = QStringLiteral("zbiór");
        const auto middle = set->read(r, names, 1234);
        for (int row = 1234; row < 1240; ++row) {
            QVERIFY(middle->has(row));
            for (int c = 0; c < names.size(); ++c)
                QCOMPARE(shown(middle->at(row, c)), plain[row][c]);
        }
    }

    // A key that is not unique among the rows (the contractors with their
    // representatives keyed by the contractor alone: contractor 2 has three
    // rows) cannot say which rows the reads passed: the set fails in plain
    // words, whichever walk reads it and however many rows a read takes,
    // never printing a row twice or leaving one out. Where the order itself
    // tells the rows apart (by the representative's name) the set may also
    // come whole: then it equals one plain read.
    void aKeyMetTwiceFailsTheSet_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("rows");
        for (const int rows : {0, 1, 2})
            for (const char *order : {"swkon.rowid", "swkon.Telefon DESC", "swpko.Imie"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 rows a read").arg(QLatin1String(order)).arg(rows)))
                    << QString::fromLatin1(order) << rows;
    }
    // A set taken later, a piece at a time (a preview): nothing is read
    // when it is made (whether it has rows is one look at the file), each
    // piece is one read, and a set read in its key's order is sorted on
    // the store's own thread while the caller goes on (its pieces return
    // meanwhile); its rows equal one plain read's. An empty query takes no
    // row and says so.
    void aSetTakenLaterPieceByPiece_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("walk");
        QTest::newRow("an index serves the order")
            << QStringLiteral("docs.Numer, docs.rowid") << QStringLiteral("porządek");
        QTest::newRow("no index serves it") << QStringLiteral("docs.Ma DESC, docs.rowid") << QStringLiteral("klucz");
    }
    void aSetTakenLaterPieceByPiece()
    {
        QFETCH(QString, order);
        QFETCH(QString, walk);
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(m_db->dir.filePath(QStringLiteral("pozniej.db")), o);
        db->executeScript(QStringLiteral(
            "DROP TABLE IF EXISTS docs; CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Ma INTEGER);"
            "CREATE INDEX IF NOT EXISTS docs_numer ON docs (Numer);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO docs (Numer, Ma) SELECT printf('KP/%05d', i), (i % 7) * 10000 FROM n;"));
        lumo::SetQuery q;
        q.select = QStringLiteral("Numer, Ma");
        q.from = QStringLiteral("docs");
        q.order = lumo::SetOrderItems(*db, order, q.select);
        lumo::SetKey(q, {QStringLiteral("docs.rowid")});
        int reads = 0, pieces = 0, piecesWhileSorting = 0;
        std::mutex mx;
        std::condition_variable cv;
        bool sortBegun = false, released = false;
        RowSetReads limits{100, [&](int made) { reads = made; }};
        limits.sorting = [&] {
            std::unique_lock<std::mutex> lock(mx);
            sortBegun = true;
            cv.notify_all();
            // A caller that waited for the whole sort would never release
            // it: it goes on after a while, and the count below says so.
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        };
        const QStringList names = {QStringLiteral("Numer"), QStringLiteral("Ma")};
        auto set = RowSet::take(*db, q, names, QStringLiteral("Dokumenty"), 0, limits);
        QCOMPARE(set->walk(), walk);
        QCOMPARE(set->takenCount(), 0);
        QVERIFY(!set->empty());
        QCOMPARE(set->takenCount(), 0);
        QCOMPARE(reads, 0);
        while (!set->takeStep(0)) {
            ++pieces;
            std::lock_guard<std::mutex> lock(mx);
            if (sortBegun && !released && ++piecesWhileSorting >= 3) {
                released = true;
                cv.notify_all();
            }
        }
        // One read a piece (the last read ends the reads: no routine after it).
        QVERIFY2(reads >= 19 && pieces >= reads,
                 qPrintable(QStringLiteral("%1 reads, %2 pieces").arg(reads).arg(pieces)));
        if (walk == QLatin1String("klucz"))
            QCOMPARE(piecesWhileSorting, 3);
        QStringList plainNames;
        QCOMPARE(setRows(*set, names), plainRows(*db, q.sql(), {}, plainNames));

        // A query without rows: said without a row taken.
        q.where = QStringLiteral("Ma < 0");
        auto none = RowSet::take(*db, q, names, QStringLiteral("Dokumenty"), 0);
        QVERIFY(none->empty());
        QCOMPARE(none->takenCount(), 0);
        QVERIFY(!none->taken());
    }

    void aKeyMetTwiceFailsTheSet()
    {
        QFETCH(QString, order);
        QFETCH(int, rows);
        lumo::SetQuery q;
        q.select = QStringLiteral("swkon.Nazwa, swkon.Telefon, swpko.Imie");
        q.from = QStringLiteral("swkon LEFT JOIN swpko ON swpko.Indkon = swkon.Indkon");
        q.order = lumo::SetOrderItems(db(), order, q.select);
        lumo::SetKey(q, {QStringLiteral("swkon.rowid")});
        const QStringList names = {QStringLiteral("Nazwa"), QStringLiteral("Telefon"), QStringLiteral("Imie")};
        QString said;
        std::shared_ptr<RowSet> set;
        try {
            set = RowSet::take(db(), q, names, QStringLiteral("Kontrahenci"), -1, {rows, {}});
            set->count();
        } catch (const lumo::Error &e) {
            said = e.error().description;
        }
        if (said.isEmpty() && order == QLatin1String("swpko.Imie")) {
            QStringList plainNames;
            QCOMPARE(setRows(*set, names), plainRows(db(), q.sql(), {}, plainNames));
            return;
        }
        QCOMPARE(said, QStringLiteral("Nie można przygotować wydruku Kontrahenci: dwa jego wiersze mają ten sam klucz "
                                      "(swkon.rowid), więc nie wiadomo, czy któregoś nie brakuje."));
    }

    // Another station (another process) commits while the set is taken in
    // reads of 50 rows: it moves a row from ahead of the reads to behind
    // them (renumbered: first in the order), or corrects a document's
    // amount and carries the balance through every later document. While
    // the commits stop after a few reads, the set begins again and is one
    // state of the file: every document once, the count, the sum and the
    // chain of balances those of the file after the last commit. While they
    // never stop, the set is begun again four times, then taken in one last
    // read: whole when that read can take it (the same as one plain read),
    // else refused in plain words, never printed short.
    void aSetIsWholeOrRefusedUnderCommits_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("index");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("commits");  // -1: between every two reads
        QTest::addColumn<int>("lastRows"); // what the last read may take (0: the whole set)
        const QString move = QStringLiteral("UPDATE docs SET Numer = '0' || Numer WHERE id = (SELECT max(id) FROM docs "
                                            "WHERE Numer NOT LIKE '0%') - 30");
        const QString correct = QStringLiteral("UPDATE docs SET Ma = Ma + 10000 WHERE id = 900; "
                                               "UPDATE docs SET SaldoPocz = SaldoPocz + 10000 WHERE id > 900; "
                                               "UPDATE docs SET SaldoKonc = SaldoKonc + 10000 WHERE id >= 900");
        for (const bool index : {true, false}) {
            const QString walk =
                index ? QStringLiteral(", in the order's index") : QStringLiteral(", in the key's order");
            QTest::newRow(qPrintable(QStringLiteral("a row moved behind the reads, three times") + walk))
                << QStringLiteral("docs.Numer, docs.rowid") << index << move << 3 << -1;
            QTest::newRow(qPrintable(QStringLiteral("a row moved behind the reads, descending") + walk))
                << QStringLiteral("docs.Numer DESC, docs.rowid DESC") << index << move << 2 << -1;
            QTest::newRow(qPrintable(QStringLiteral("a correction carrying the balance") + walk))
                << QStringLiteral("docs.Numer, docs.rowid") << index << correct << 2 << -1;
            QTest::newRow(qPrintable(QStringLiteral("commits that never stop") + walk))
                << QStringLiteral("docs.Numer, docs.rowid") << index << move << -1 << -1;
            QTest::newRow(qPrintable(QStringLiteral("commits that never stop, the last read takes the set") + walk))
                << QStringLiteral("docs.Numer, docs.rowid") << index << move << -1 << 0;
            QTest::newRow(
                qPrintable(QStringLiteral("commits that never stop, descending, the last read takes it") + walk))
                << QStringLiteral("docs.Numer DESC, docs.rowid DESC") << index << correct << -1 << 0;
        }
    }
    void aSetIsWholeOrRefusedUnderCommits()
    {
        QFETCH(QString, order);
        QFETCH(bool, index);
        QFETCH(QString, change);
        QFETCH(int, commits);
        QFETCH(int, lastRows);
        const QString file = m_db->dir.filePath(QStringLiteral("commits%1.db").arg(qHash(QTest::currentDataTag())));
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(file, o);
        // 2000 documents, numbered so that the text order is the rows'; the
        // balance carried from each to the next.
        db->executeScript(QStringLiteral(
            "CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Ma INTEGER, SaldoPocz INTEGER, SaldoKonc INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO docs (Numer, Ma) SELECT printf('KP/%05d', i), (i % 7) * 10000 FROM n;"
            "UPDATE docs SET SaldoKonc = (SELECT sum(d.Ma) FROM docs d WHERE d.id <= docs.id);"
            "UPDATE docs SET SaldoPocz = SaldoKonc - Ma;"));
        if (index)
            db->execute(QStringLiteral("CREATE INDEX docs_numer ON docs (Numer)"));
        lumo::SetQuery q;
        q.select = QStringLiteral("Numer, Ma, SaldoPocz, SaldoKonc");
        q.from = QStringLiteral("docs");
        q.order = lumo::SetOrderItems(*db, order, q.select);
        lumo::SetKey(q, {QStringLiteral("docs.rowid")});
        const QString script = QStringLiteral("import sqlite3, sys\n"
                                              "c = sqlite3.connect(sys.argv[1], timeout=30)\n"
                                              "c.executescript(\"BEGIN; ")
                               + change + QStringLiteral("; COMMIT;\")\n");
        int made = 0;
        const RowSetReads reads{
            50,
            [&](int) {
                if (commits >= 0 && made >= commits)
                    return;
                QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}),
                         0);
                ++made;
            },
            lastRows};
        const QStringList names = {QStringLiteral("Numer"), QStringLiteral("Ma"), QStringLiteral("SaldoPocz"),
                                   QStringLiteral("SaldoKonc")};
        std::shared_ptr<RowSet> set;
        QString said;
        try {
            set = RowSet::take(*db, q, names, QStringLiteral("Dokumenty"), -1, reads);
            set->count();
        } catch (const lumo::Error &e) {
            said = e.error().description;
            QCOMPARE(lumo::KindOf(e), lumo::ErrorKind::Changed);
        }
        if (commits < 0 && lastRows != 0) {
            QVERIFY2(said.startsWith(QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje "
                                                    "zmiany w tych danych")),
                     qPrintable(said));
            QCOMPARE(made, 4); // begun again four times, then one read that could not take it all
            return;
        }
        QVERIFY2(said.isEmpty(), qPrintable(said));
        // Commits that never stop: begun again four times, then whole from
        // the last read.
        const int begun = commits < 0 ? 4 : commits;
        QCOMPARE(made, begun);
        QCOMPARE(set->generation(), begun);
        QVERIFY2(set->walk() == (index ? QStringLiteral("porządek") : QStringLiteral("klucz")),
                 qPrintable(set->walk()));
        QStringList plainNames;
        const QList<QStringList> want = plainRows(*db, q.sql(), {}, plainNames);
        const QList<QStringList> got = setRows(*set, names);
        QCOMPARE(got.size(), 2000);
        QCOMPARE(got, want);
        QCOMPARE(set->count(), 2000);
        // The balances chain in the file's own order, the correction in all.
        QMap<QString, QStringList> byNumber;
        qint64 sum = 0;
        for (const QStringList &row : got) {
            byNumber[row[0].mid(row[0].indexOf(QLatin1Char('K')))] = row; // renumbered "0KP/…": its place
            sum += row[1].toLongLong();
        }
        QCOMPARE(QString::number(sum),
                 plainRows(*db, QStringLiteral("SELECT sum(Ma) FROM docs"), {}, plainNames)[0][0]);
        QString previous;
        for (const QStringList &row : byNumber) {
            if (!previous.isEmpty())
                QCOMPARE(row[2], previous);
            previous = row[3];
        }
    }

    // Another station (another process) commits between every two reads of
    // a register's documents, taken in reads of 40 rows, in the order's
    // index, in the key's order and as the cash documents' listing with the
    // register chosen. A document into another register, a contractor (a
    // table the set does not show) never begin the set again, and it
    // equals one plain read. A change of the set's own register is brought
    // into the rows taken from the file's log of changed rows: a new
    // document numbered after the rest (not reached yet: nothing to do), a
    // document taken changed or deleted, a correction carrying through
    // every later document; the set is never begun again and equals one
    // plain read of the file after the last commit. A document that would
    // stand among the rows taken in the order (numbered before the rest:
    // the key's walk places it), more changes in one commit than the log
    // keeps, a contractor for the listing (which joins them) begin it
    // again each time, then it is whole from its last read or refused, as
    // any change of its rows.
    void aCommitElsewhereLeavesTheSet_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("again");   // begun again on each commit
        QTest::addColumn<bool>("taken");   // rows taken are brought up to date
        QTest::addColumn<int>("lastRows"); // what the last read may take (0: the whole set)
        QTest::addColumn<bool>("counted"); // each row's place counted by a read of its own table
        const QString elsewhere =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                           "VALUES (2, 'B' || ?, '2024-05-04', 5, 2024, 'KP', 1, 'Obcy', 100)");
        const QString contractor = QStringLiteral("UPDATE swkon SET Telefon = ? WHERE Indkon = 1");
        const QString next =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                           "VALUES (1, printf('%05d', 600 + ?), '2024-05-04', 5, 2024, 'KP', 1, 'Swój', 100)");
        const QString before =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                           "VALUES (1, '-' || ?, '2024-05-01', 5, 2024, 'KP', 1, 'Swój', 100)");
        const QString changed = QStringLiteral("UPDATE kadok SET Ma = Ma + ?, Nazkon = 'Firma 5' WHERE rowid = 5");
        const QString deleted = QStringLiteral("DELETE FROM kadok WHERE rowid = (SELECT min(rowid) FROM kadok WHERE "
                                               "indrka = 1 AND Numer <> ?)");
        const QString carried = QStringLiteral("UPDATE kadok SET Ma = Ma + ? WHERE indrka = 1 AND rowid >= 10");
        const QString moved = QStringLiteral("UPDATE kadok SET indrka = 3 - indrka WHERE rowid = 7 AND ? > 0");
        const QString many =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT 1, printf('Z%d-%d', ?, i), '2024-05-04', 5, 2024, 'KP', 1, 'Swój', 1 FROM n")
                .arg(lumo::SchemaLogKept + 1);
        // "" : the cash documents' listing by parameters, register 1 chosen.
        for (const QString &order :
             {QStringLiteral("kadok.Numer, kadok.rowid"), QStringLiteral("kadok.Nazkon DESC"), QString()}) {
            const QString walk = order.isEmpty() ? QStringLiteral(", the listing") : QStringLiteral(", by ") + order;
            const bool byKey = order == QLatin1String("kadok.Nazkon DESC");
            const auto row = [&](const char *what, const QString &change, bool again, bool taken, int lastRows = -1,
                                 bool counted = false) {
                QTest::newRow(qPrintable(QString::fromUtf8(what) + walk))
                    << order << change << again << taken << lastRows << counted;
            };
            row("a document of another register", elsewhere, false, false);
            // The listing joins the contractors (its conditions may name them).
            row("a contractor", contractor, order.isEmpty(), false);
            row("a new document of its own register", next, false, false);
            row("a document of its own register taken, changed", changed, false, true);
            row("a document of its own register taken, deleted", deleted, false, true);
            row("a correction carried through its own register", carried, false, true);
            row("a document of its own register before the rest, refused", before, !byKey, false);
            row("a document of its own register before the rest, the last read takes it", before, !byKey, false, 0);
            row("more changes of its own register than the log keeps, refused", many, true, false);
            // Out of the rows taken, then back among them: the key's walk
            // adds it (sorted once whole).
            if (byKey)
                row("a document taken moved out of its own register and back", moved, false, true);
            // A row's place counted by a read of the same table: a document
            // deleted changes the other rows too, so the set begins again.
            if (!order.isEmpty()) {
                row("a document taken deleted, the rows counted, refused", deleted, true, false, -1, true);
                row("a document taken deleted, the rows counted, the last read takes it", deleted, true, false, 0,
                    true);
            }
        }
    }
    void aCommitElsewhereLeavesTheSet()
    {
        QFETCH(QString, order);
        QFETCH(QString, change);
        QFETCH(bool, again);
        QFETCH(bool, taken);
        QFETCH(int, lastRows);
        QFETCH(bool, counted);
        const QString file = m_db->dir.filePath(QStringLiteral("elsewhere%1.db").arg(qHash(QTest::currentDataTag())));
        lumotest::MakeSchemaDatabase(
            file, QStringLiteral(
                      "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0),"
                      " (2, 'Bank', 'G', 'PLN', 0);"
                      "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');"
                      "INSERT INTO swkon (Indkon, Indgko, nazwa) VALUES (1, 1, 'Kowalski');"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                      "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                      "SELECT 1, printf('%05d', i), '2024-05-02', 5, 2024, 'KP', 1, 'Firma ' || (i % 37), i FROM n;"));
        auto db = lumo::Database::open(file, lumo::OpenOptions{});
        QVERIFY(lumo::ChangeStampsKept(*db, lumo::ChangeScope().table(QStringLiteral("kadok"))));
        lumo::SetQuery q;
        if (order.isEmpty()) {
            lumo::PrintJob j;
            j.parametry = parametry("RPDOK");
            const lumo::RapZrodlo z = lumo::RapRecordSource(*db, j, lumo::RapZrodloDokumentyKasowe);
            QVERIFY2(z.komunikat.isEmpty(), qPrintable(z.komunikat));
            q = z.zapytanie;
        } else {
            q.select = QStringLiteral("kadok.Numer, kadok.Nazkon, kadok.Ma, swopk.Nazwa");
            if (counted)
                q.select += QStringLiteral(", (SELECT count(*) FROM kadok k WHERE k.indrka = kadok.indrka AND k.rowid "
                                           "<= kadok.rowid) AS Lp");
            q.from = QStringLiteral("kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk");
            q.where = QStringLiteral("kadok.indrka = ?");
            q.params = {1};
            q.order = lumo::SetOrderItems(*db, order, q.select);
            lumo::SetKey(q, {QStringLiteral("kadok.rowid")});
            q.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), 1).table(QStringLiteral("swopk"));
        }
        lumotest::StationSave save;
        save.sql = change;
        lumotest::OtherStation other(file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int made = 0;
        const RowSetReads reads{40,
                                [&](int) {
                                    QString why;
                                    QVERIFY2(other.saveOnce(&why), qPrintable(why));
                                    ++made;
                                },
                                lastRows};
        QStringList names = {QStringLiteral("Numer"), QStringLiteral("Nazkon"), QStringLiteral("Ma"),
                             order.isEmpty() ? QStringLiteral("Wn") : QStringLiteral("Nazwa")};
        if (counted)
            names << QStringLiteral("Lp");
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
        if (again && lastRows != 0) {
            QVERIFY2(said.startsWith(QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje "
                                                    "zmiany w tych danych")),
                     qPrintable(said));
            QCOMPARE(made, 4);
            return;
        }
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(set->retaken(), again ? 4 : 0);
        // Rows taken brought up to date count as a new state of the set.
        QCOMPARE(set->patchedRows() > 0, taken);
        QCOMPARE(set->generation() > 0, again || taken);
        QVERIFY2(again ? made == 4 : made >= 600 / 40 - 1, qPrintable(QString::number(made)));
        QStringList plainNames;
        QList<QStringList> want;
        for (const QStringList &row : plainRows(*db, q.sql(), q.params, plainNames)) {
            QStringList picked;
            for (const QString &n : names)
                for (int c = 0; c < plainNames.size(); ++c)
                    if (plainNames[c].compare(n, Qt::CaseInsensitive) == 0)
                        picked << row[c];
            want << picked;
        }
        QCOMPARE(setRows(*set, names), want);
        QCOMPARE(set->count(), int(want.size()));
        // Register 1's documents: a new one each commit, or one fewer.
        const bool added =
            change.startsWith(QLatin1String("INSERT INTO kadok")) && change.contains(QLatin1String("(1,"));
        const int kept = change.startsWith(QLatin1String("DELETE"))     ? 600 - made
                         : change.contains(QLatin1String("3 - indrka")) ? 600 - made % 2
                                                                        : 600;
        QCOMPARE(want.size(), added ? 600 + made : kept);
    }

    // What a sibling program (plain SQL on the same file, as the suite's
    // other programs and the sqlite3 shell write) commits between every two
    // reads of a register's documents: plain writes, a REPLACE by the
    // documents' key and by a rowid (a row copied with its rowid over a
    // document of the other register), an UPDATE OR REPLACE giving a
    // document another one's rowid, a delete, a move between the registers.
    // The set of the register a row leaves and the set of the register it
    // enters are each whole, from the state of the file after the last
    // commit (brought up to date or begun again), or refused as changed
    // meanwhile: never a mix of the two states.
    void aSiblingsWritesNeverMixASet_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("reg");
        const QString values = QStringLiteral("'2024-05-04', 5, 2024, 'KP', 1, 'Obcy ' || ?, 100)");
        const QStringList changes{
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                           "VALUES (2, 'B' || ?, ")
                + values,
            QStringLiteral("INSERT OR REPLACE INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                           "Ma) VALUES (1, printf('%05d', 3 * ?), ")
                + values,
            // A document of register 1 taken by its rowid for register 2.
            QStringLiteral("INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                           "Nazkon, Ma) SELECT 7 * ?, 2, 'R' || ?, '2024-05-04', 5, 2024, 'KP', 1, 'Obcy ' || ?, "
                           "100"),
            // One of register 2 taken by its rowid for register 1.
            QStringLiteral("INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                           "Nazkon, Ma) SELECT 600 + ?, 1, 'S' || ?, '2024-05-04', 5, 2024, 'KP', 1, 'Swój ' || ?, "
                           "100"),
            // Register 2's document given the rowid of one of register 1.
            QStringLiteral("UPDATE OR REPLACE kadok SET rowid = 5 * ? + 1 WHERE rowid = 600 + ?"),
            QStringLiteral("DELETE FROM kadok WHERE rowid = 11 * ?"),
            QStringLiteral("UPDATE kadok SET indrka = 3 - indrka, Numer = 'M' || Numer WHERE rowid IN (13 * ?, 600 + "
                           "?)"),
        };
        const char *names[] = {"a plain insert into register 2",
                               "OR REPLACE by register 1's key",
                               "OR REPLACE by rowid, register 1 to 2",
                               "OR REPLACE by rowid, register 2 to 1",
                               "UPDATE OR REPLACE of the rowid, register 2 over 1",
                               "a delete",
                               "moves both ways"};
        for (const QString &order : {QStringLiteral("kadok.Numer, kadok.rowid"), QStringLiteral("kadok.Nazkon DESC")})
            for (int reg : {1, 2})
                for (int i = 0; i < changes.size(); ++i)
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1, register %2, by %3").arg(names[i]).arg(reg).arg(order)))
                        << order << changes[i] << reg;
    }
    void aSiblingsWritesNeverMixASet()
    {
        QFETCH(QString, order);
        QFETCH(QString, change);
        QFETCH(int, reg);
        const QString file = m_db->dir.filePath(QStringLiteral("sibling%1.db").arg(qHash(QTest::currentDataTag())));
        // Register 1's documents take rowids 1 .. 600, register 2's 601 .. 640.
        lumotest::MakeSchemaDatabase(
            file, QStringLiteral(
                      "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0),"
                      " (2, 'Bank', 'G', 'PLN', 0);"
                      "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 640) "
                      "INSERT INTO kadok (rowid, indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                      "SELECT i, CASE WHEN i <= 600 THEN 1 ELSE 2 END, printf('%05d', i), '2024-05-02', 5, 2024, "
                      "'KP', 1, 'Firma ' || (i % 37), i FROM n;"));
        auto db = lumo::Database::open(file, lumo::OpenOptions{});
        QVERIFY(lumo::ChangeStampsKept(*db, lumo::ChangeScope().table(QStringLiteral("kadok"))));
        lumo::SetQuery q;
        q.select = QStringLiteral("kadok.Numer, kadok.Nazkon, kadok.Ma, swopk.Nazwa");
        q.from = QStringLiteral("kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk");
        q.where = QStringLiteral("kadok.indrka = ?");
        q.params = {reg};
        q.order = lumo::SetOrderItems(*db, order, q.select);
        lumo::SetKey(q, {QStringLiteral("kadok.rowid")});
        q.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), reg).table(QStringLiteral("swopk"));
        lumotest::StationSave save;
        save.sql = change;
        lumotest::OtherStation other(file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int made = 0;
        const RowSetReads reads{40, [&](int) {
                                    if (made >= 8)
                                        return;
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
        QVERIFY(made > 0);
        if (!said.isEmpty())
            return; // refused as changed meanwhile: nothing printed
        QStringList plainNames;
        QList<QStringList> want;
        for (const QStringList &row : plainRows(*db, q.sql(), q.params, plainNames)) {
            QStringList picked;
            for (const QString &n : names)
                for (int c = 0; c < plainNames.size(); ++c)
                    if (plainNames[c].compare(n, Qt::CaseInsensitive) == 0)
                        picked << row[c];
            want << picked;
        }
        QCOMPARE(setRows(*set, names), want);
        QCOMPARE(set->count(), int(want.size()));
    }

private:
    // A register of 600 documents (register 1), a station that saves into
    // it when told, and a set of it in `order` keyed by the document.
    struct Register {
        QString file;
        std::unique_ptr<lumo::Database> db;
        lumo::SetQuery q;
        QStringList names = {QStringLiteral("Numer"), QStringLiteral("Nazkon"), QStringLiteral("Ma"),
                             QStringLiteral("Nazwa")};
    };
    Register registerOf600(const QString &order)
    {
        Register r;
        r.file = m_db->dir.filePath(QStringLiteral("patch%1.db").arg(qHash(QTest::currentDataTag())));
        lumotest::MakeSchemaDatabase(
            r.file,
            QStringLiteral(
                "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa', 'G', 'PLN', 0);"
                "INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP');"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma) "
                "SELECT 1, printf('%05d', i), '2024-05-02', 5, 2024, 'KP', 1, 'Firma ' || (i % 37), i FROM n;"));
        r.db = lumo::Database::open(r.file, lumo::OpenOptions{});
        if (!lumo::ChangeStampsKept(*r.db, lumo::ChangeScope().table(QStringLiteral("kadok"))))
            return r;
        r.q.select = QStringLiteral("kadok.Numer, kadok.Nazkon, kadok.Ma, swopk.Nazwa");
        r.q.from = QStringLiteral("kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk");
        r.q.where = QStringLiteral("kadok.indrka = ?");
        r.q.params = {1};
        r.q.order = lumo::SetOrderItems(*r.db, order, r.q.select);
        lumo::SetKey(r.q, {QStringLiteral("kadok.rowid")});
        r.q.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), 1).table(QStringLiteral("swopk"));
        return r;
    }
    // The register's first document still there deleted (each save).
    static QString deleteFirst()
    {
        return QStringLiteral("DELETE FROM kadok WHERE rowid = (SELECT min(rowid) FROM kadok WHERE indrka = 1 AND "
                              "Numer <> ?)");
    }

private slots:
    // A colleague deleting a document the set already took: the read that
    // finds it reads what changed with the file held, and lets the file go
    // before the store is rewritten (every later block renumbered, or the
    // last row moved into its place). While the store's rewrite is held
    // up, the file is free and another save goes through; the set then
    // equals one plain read of the file as it ends.
    void aPatchLetsTheFileGoBeforeTheStoreIsRewritten_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("the order's walk") << QStringLiteral("kadok.Numer, kadok.rowid");
        QTest::newRow("the key's walk") << QStringLiteral("kadok.Nazkon DESC");
    }
    void aPatchLetsTheFileGoBeforeTheStoreIsRewritten()
    {
        QFETCH(QString, order);
        Register reg = registerOf600(order);
        QVERIFY(!reg.q.order.empty());
        lumotest::StationSave save;
        save.sql = deleteFirst();
        lumotest::OtherStation other(reg.file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        std::mutex m;
        std::condition_variable cv;
        bool rewriting = false, goOn = false, looked = false, savedMeanwhile = false;
        int saves = 0, patches = 0;
        QString why, heldMeanwhile;
        // Waits for a routine of the other thread; the bound only keeps a
        // fault from hanging the suite.
        const auto waitFor = [&](std::unique_lock<std::mutex> &lock, const bool &what) {
            return cv.wait_for(lock, std::chrono::minutes(2), [&] { return what; });
        };
        RowSetReads reads{40, [&](int) {
                              if (saves == 0) {
                                  saves += other.saveOnce(&why) ? 1 : 0;
                                  return;
                              }
                              if (looked)
                                  return;
                              // The read after the save found it and let the
                              // file go; the store's rewrite waits.
                              looked = true;
                              std::unique_lock<std::mutex> lock(m);
                              if (waitFor(lock, rewriting)) {
                                  lock.unlock();
                                  heldMeanwhile = lumotest::FileHeldBy(reg.file);
                                  savedMeanwhile = other.saveOnce(&why);
                                  saves += savedMeanwhile ? 1 : 0;
                                  lock.lock();
                              }
                              goOn = true;
                              cv.notify_all();
                          }};
        reads.patching = [&] {
            std::unique_lock<std::mutex> lock(m);
            if (++patches > 1)
                return;
            rewriting = true;
            cv.notify_all();
            waitFor(lock, goOn);
        };
        std::shared_ptr<RowSet> set = RowSet::take(*reg.db, reg.q, reg.names, QStringLiteral("Dokumenty"), -1, reads);
        const int count = set->count();
        other.stop();
        QVERIFY(looked);
        QVERIFY2(rewriting, "the store was not rewritten on the store's own thread");
        QVERIFY2(heldMeanwhile.isEmpty(), qPrintable(QStringLiteral("the file is held: ") + heldMeanwhile));
        QVERIFY2(savedMeanwhile, qPrintable(why));
        QCOMPARE(saves, 2);
        QCOMPARE(set->retaken(), 0);
        QCOMPARE(set->patchedRows(), 2);
        QStringList plainNames;
        QList<QStringList> want;
        for (const QStringList &row : plainRows(*reg.db, reg.q.sql(), reg.q.params, plainNames))
            want << QStringList{row[0], row[1], row[2], row[3]};
        QCOMPARE(want.size(), 598);
        QCOMPARE(setRows(*set, reg.names), want);
        QCOMPARE(count, 598);
    }

    // A failure on the store's own thread (memory refused while it sorts
    // the set, or while it brings the rows taken up to date) is the set's
    // failure: said once in plain words, every later use says the same,
    // the file is let go and the program goes on.
    void aWriterThreadsFailureFailsTheSet_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("patched"); // else sorted
        QTest::newRow("the store's sort") << QStringLiteral("kadok.Nazkon DESC") << false;
        QTest::newRow("a patch, the order's walk") << QStringLiteral("kadok.Numer, kadok.rowid") << true;
        QTest::newRow("a patch, the key's walk") << QStringLiteral("kadok.Nazkon DESC") << true;
    }
    void aWriterThreadsFailureFailsTheSet()
    {
        QFETCH(QString, order);
        QFETCH(bool, patched);
        Register reg = registerOf600(order);
        QVERIFY(!reg.q.order.empty());
        lumotest::StationSave save;
        save.sql = deleteFirst();
        lumotest::OtherStation other(reg.file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int saves = 0;
        RowSetReads reads{40, [&](int) {
                              if (patched && saves == 0)
                                  saves += other.saveOnce() ? 1 : 0;
                          }};
        reads.sortedRead = RowSetReads::SortedRead::Never;
        const auto refuse = [] { throw std::bad_alloc(); };
        (patched ? reads.patching : reads.sorting) = refuse;
        std::shared_ptr<RowSet> set;
        const auto said = [&](const std::function<void()> &use) {
            try {
                use();
            } catch (const lumo::Error &e) {
                return e.error().description;
            }
            return QString();
        };
        // Taken later (the preview's way): the set is there to be used again.
        set = RowSet::take(*reg.db, reg.q, reg.names, QStringLiteral("Dokumenty"), 0, reads);
        const QString first = said([&] { set->count(); });
        other.stop();
        QCOMPARE(saves, patched ? 1 : 0);
        QVERIFY2(first.contains(QStringLiteral("zabrakło pamięci")), qPrintable(first));
        QVERIFY2(!first.contains(QLatin1String("bad_alloc")), qPrintable(first));
        QVERIFY(set->failed());
        QCOMPARE(said([&] { set->count(); }), first);
        QCOMPARE(said([&] { setRows(*set, reg.names); }), first);
        LUMO_VERIFY_FILE_FREE(reg.file);
    }

    // A reader going forward lends the cells of the rows it let go to the
    // rows it reads next: each row read so equals the same row read first
    // by a reader of its own, whatever the row before held (an amount, a
    // date, a text of plain letters or Polish ones, empty, Null, a date
    // that is no date) and however many rows a read of the set took.
    void aRowReadOnEqualsTheRowReadAlone()
    {
        QTemporaryDir dir;
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(dir.filePath(QStringLiteral("cells.db")), o);
        db->executeScript(QStringLiteral(
            "CREATE TABLE docs (id INTEGER PRIMARY KEY, Ma INTEGER, Data TEXT, Dotyczy TEXT, Numer TEXT);"
            "INSERT INTO docs (Ma, Data, Dotyczy, Numer) VALUES "
            "(150000, '2024-03-01', 'za towar', 'KP/1'), (NULL, NULL, NULL, NULL), "
            "(-25000, '2024-02-30', 'Łódź', 'KP/22'), (7, 'wczoraj', '', 'KP/3'), "
            "(123456789, '2023-12-31 10:00:00', 'za długi tytuł', '4'), (0, '1999-01-02', 'x', NULL), "
            "(NULL, '2024-03-05', 'za usługę', 'KP/100'), (1, '2024-03-06', 'ab', 'KP/1'), "
            "(2, '2024-03-07', 'abc', ''), (3, NULL, 'ą', 'KW/1');"));
        const QStringList names{QStringLiteral("Ma"), QStringLiteral("Data"), QStringLiteral("Dotyczy"),
                                QStringLiteral("Numer")};
        Report r;
        r.name = QStringLiteral("komórki");
        r.fields = {{names[0], FieldKind::Amount},
                    {names[1], FieldKind::Date},
                    {names[2], FieldKind::Text},
                    {names[3], FieldKind::Text}};
        const auto shownCell = [](const QVariant &v) {
            return QStringLiteral("%1:%2:%3").arg(v.typeName() ? v.typeName() : "-").arg(v.isNull()).arg(shown(v));
        };
        for (int rows : {1, 3, 100}) {
            std::shared_ptr<RowSet> set = RowSet::take(*db, reporttest::docsQuery(*db, QStringLiteral("docs.rowid")),
                                                       names, r.name, -1, {rows, {}});
            QCOMPARE(set->count(), 10);
            auto on = set->read(r, names, 0);
            for (int i = 0; i < 10; ++i) {
                QVERIFY(on->has(i));
                auto alone = set->read(r, names, i);
                QVERIFY(alone->has(i));
                for (int c = 0; c < names.size(); ++c)
                    QVERIFY2(shownCell(on->at(i, c)) == shownCell(alone->at(i, c)),
                             qPrintable(QStringLiteral("row %1, %2, %3 rows a read: %4 / %5")
                                            .arg(i)
                                            .arg(names[c])
                                            .arg(rows)
                                            .arg(shownCell(on->at(i, c)), shownCell(alone->at(i, c)))));
                on->keepFrom(i + 1);
            }
            QVERIFY(!on->has(10));
        }
    }
};

LUMO_TEST(TstZbiorWydruku)
#include "tst_zbiorwydruku.moc"
