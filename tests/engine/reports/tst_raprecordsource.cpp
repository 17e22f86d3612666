// The record sources of the printouts on a small database: a single cash
// document or cash report is exactly its own (a KP and a KW of one number,
// the same number in another month and in another register never join it),
// the listings take their list's query with its values bound (texts that
// hold "Null" or "WHERE" stay as they are), the reports over the database
// take the report parameters, and a template without a source says why.
#include <QDate>
#include <QTest>

#include "common/runsettings.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/recordset.h"
#include "engine/reports/katalog.h"
#include "engine/reports/raprecordsource.h"
#include "engine/reports/repparam.h"

using namespace lumo;

namespace {

// The file is one of an old version: no unique key on register and number.
const char *kScript = R"(
INSERT INTO dbfir (OsobaFizyczna, nazwa, Naglowek1, Naglowek2) VALUES (0, 'Firma', 'Firma Sp. z o.o.', 'ul. Długa 1');
INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (1, 'Kasa główna', 'G', 'PLN'), (2, 'Kasa EUR', 'G', 'EUR');
INSERT INTO swopk (Indopk, nazwa) VALUES (1, 'Sprzedaż'), (2, 'Zakup');
INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka');
INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy');
INSERT INTO swkon (Indkon, Indgko, nazwa, Miejscowosc, Aktywny) VALUES
  (1, 1, 'Alfa', 'Łódź', 1), (2, 1, 'Beta', 'Kraków', 1), (3, 1, 'Gamma WHERE Null', 'Gdańsk', 1);
INSERT INTO swpko (Indkon, Imie, Nazwisko) VALUES (1, 'Jan', 'Nowak'), (1, 'Ewa', 'Lis');
DROP INDEX kadok_PrimaryKey;
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indfpl, Indkon, Nazkon, Ma, Wn, Dotyczy, Numrap) VALUES
  (1, '5', '2024-03-10', 3, 2024, 'KP', 1, 1, 1, 'Alfa', 1000000, NULL, 'za towar', 'RK/1'),
  (1, '5', '2024-03-11', 3, 2024, 'KW', 2, 1, 2, 'Beta', NULL, 250000, 'za usługę', 'RK/1'),
  (1, '5', '2024-04-02', 4, 2024, 'KP', 1, 1, 1, 'Alfa', 70000, NULL, 'kwiecień', 'RK/2'),
  (2, '5', '2024-03-10', 3, 2024, 'KP', 1, 1, 1, 'Alfa', 30000, NULL, 'inna kasa', 'RK/1'),
  (1, '9', '2024-03-12', 3, 2024, 'KP', 1, 1, 1, 'Alfa', 10000, NULL, 'dziewiąty', NULL),
  (1, '10', '2024-03-13', 3, 2024, 'KP', 1, 1, 2, 'Beta', 20000, NULL, 'dziesiąty', NULL),
  (1, '11', '2024-03-14', 3, 2024, 'KP', 1, 1, NULL, 'Bez kontrahenta', 30000, NULL, 'bez', NULL);
INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, SaldoPocz, SumaMa, SumaWn, SaldoKonc) VALUES
  (1, 'RK/1', '2024-03-31', 3, 2024, '5', '5', 0, 1000000, 250000, 750000),
  (1, 'RK/2', '2024-04-30', 4, 2024, '5', '5', 750000, 70000, NULL, 820000),
  (2, 'RK/1', '2024-03-31', 3, 2024, '5', '5', 0, 30000, NULL, 30000);
)";

const QStringList kDokFields{"Indrka",  "Inddok",    "swopk.nazwa", "Numer",  "Data",      "Numrap", "indkon",
                             "Nazkon",  "SaldoPocz", "Ma",          "Wn",     "SaldoKonc", "Waluta", "swfpl.nazwa",
                             "Dotyczy", "Uwagi",     "indwks",      "wskzam", "indoso"};
const QStringList kRapFields{"karap.Indrka",    "karap.Numer", "karap.Data",   "Dataod",          "Datado",
                             "karap.SaldoPocz", "SumaMa",      "SumaWn",       "karap.SaldoKonc", "Waluta",
                             "Numery",          "karap.Uwagi", "karap.wskzam", "karap.indoso",    "kadok.Indrka",
                             "Inddok",          "Nazwa",       "kadok.Numer",  "kadok.Data",      "Numrap",
                             "kadok.SaldoPocz", "Ma",          "Wn",           "kadok.SaldoKonc", "Dotyczy",
                             "indkon",          "Nazkon",      "kadok.Uwagi",  "indwks",          "kadok.wskzam",
                             "kadok.indoso"};
const QStringList kKonFields{
    "indkon",      "Aktywny", "swgko.Nazwa", "SymIde",        "NumIde",   "Symbol",        "swkon.Nazwa", "Kod",
    "Miejscowosc", "Ulica",   "NrDomu",      "swkon.Telefon", "Faks",     "swkon.Email",   "Www",         "Bank",
    "Rachunek",    "Uwagi",   "Stanowisko",  "Imie",          "Nazwisko", "swpko.Telefon", "swpko.Email"};

// The contractor list as its window keeps it: a quick search with a bound
// text that holds "WHERE" and "Null", ordered by the name column.
RapLista kontrahenci()
{
    RapLista l;
    l.dataControl = QStringLiteral("dataSWKON");
    l.select = QStringLiteral("swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.SymIde, swkon.NumIde, swkon.Symbol, "
                              "swkon.Nazwa, swkon.Kod, swkon.Miejscowosc, swkon.Ulica, swkon.NrDomu, swkon.Telefon, "
                              "swkon.Faks, swkon.Email, swkon.Www, swkon.Uwagi, swkon.Bank, swkon.Rachunek");
    l.from = QStringLiteral("swkon, swgko");
    l.where = QStringLiteral("(swkon.indgko = swgko.indgko) AND (swkon.Nazwa <> ?)");
    l.params = {QStringLiteral("Gamma WHERE Null")};
    l.orderBy = QStringLiteral("7 DESC");
    l.filtrOpis = QStringLiteral("Nazwa <> Gamma; ");
    return l;
}

// A job with the report call's parameters, the register's name and the
// parameter rows of a set (none for an empty key).
PrintJob job(const QVariantList &parRap = {}, const QString &set = QString())
{
    PrintJob j;
    j.parRap = parRap;
    j.rejestrNazwa = QStringLiteral("Kasa główna");
    for (const RepParam &p : RepKatalogParametry(set, 1))
        RepParamAdd(j.parametry, p);
    return j;
}

} // namespace

class TstRapRecordSource : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;

    Database &db() { return *m_db->db; }

    // The rows of a source: every named field of the first row, one list per row.
    QList<QVariantList> rows(const RapZrodlo &z, const QStringList &fields)
    {
        QList<QVariantList> out;
        if (z.sql.isEmpty())
            return out;
        Recordset rs(db());
        rs.open(z.sql, z.params);
        for (const QString &f : fields)
            if (!rs.hasField(f))
                qWarning() << "no field" << f;
        while (!rs.eof()) {
            QVariantList r;
            for (const QString &f : fields)
                r << (rs.hasField(f) ? rs.value(f) : QVariant(QStringLiteral("<brak>")));
            out << r;
            rs.moveNext();
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("zrodla.mdb"), QString::fromUtf8(kScript));
        QVERIFY(m_db->db);
    }
    void cleanupTestCase()
    {
        m_db.reset();
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // An old file may hold one number twice in a register (a KP and a KW, or
    // another month's): the printout of a document is still that document.
    void document_data()
    {
        QTest::addColumn<QVariantList>("par");
        QTest::addColumn<QString>("dotyczy");
        QTest::newRow("KP of March") << QVariantList{1, "KP", "5", QDate(2024, 3, 10)} << QStringLiteral("za towar");
        QTest::newRow("KW of March") << QVariantList{1, "KW", "5", QStringLiteral("2024-03-11")}
                                     << QStringLiteral("za usługę");
        QTest::newRow("KP of April") << QVariantList{1, "KP", "5", QDate(2024, 4, 2)} << QStringLiteral("kwiecień");
        QTest::newRow("other register") << QVariantList{2, "KP", "5", QDate(2024, 3, 10)}
                                        << QStringLiteral("inna kasa");
    }
    void document()
    {
        QFETCH(QVariantList, par);
        QFETCH(QString, dotyczy);
        {
            const RapZrodlo z = RapRecordSource(db(), job(par), RapZrodloDokument);
            const auto r = rows(z, kDokFields);
            QCOMPARE(r.size(), 1);
            QCOMPARE(r[0].at(kDokFields.indexOf("Dotyczy")).toString(), dotyczy);
            QVERIFY(!r[0].contains(QVariant(QStringLiteral("<brak>"))));
            QCOMPARE(z.naglowek, (QStringList{"Firma Sp. z o.o.", "ul. Długa 1", ""}));
            QVERIFY(!z.filtrOpis);
        }
    }

    // A cash report: its own documents in number order, its fields and the
    // documents' apart; another register's report of the same number stays out.
    void cashReport()
    {
        const RapZrodlo z = RapRecordSource(db(), job({1, "RK/1", QDate(2024, 3, 31), "AD"}), RapZrodloRaport);
        const auto r = rows(z, kRapFields);
        QCOMPARE(r.size(), 2);
        for (const QVariantList &row : r) {
            QVERIFY(!row.contains(QVariant(QStringLiteral("<brak>"))));
            QCOMPARE(row.at(kRapFields.indexOf("karap.Numer")).toString(), QStringLiteral("RK/1"));
            QCOMPARE(row.at(kRapFields.indexOf("kadok.Numer")).toString(), QStringLiteral("5"));
            QCOMPARE(row.at(kRapFields.indexOf("kadok.Indrka")).toInt(), 1);
        }
        QCOMPARE(r[0].at(kRapFields.indexOf("Inddok")).toString(), QStringLiteral("KP"));
        QCOMPARE(r[1].at(kRapFields.indexOf("Inddok")).toString(), QStringLiteral("KW"));
        QCOMPARE(r[0].at(kRapFields.indexOf("Numery")).toString(), QStringLiteral("5 - 5"));
        QVERIFY(rows(RapRecordSource(db(), job({1, "RK/9"}), RapZrodloRaport), kRapFields).isEmpty());
    }

    // The document report: every document, also one without a contractor
    // card (its typed name), number 10 after 9, April after March.
    void documentReport()
    {
        PrintJob j = job({}, QStringLiteral("RPDOK"));
        j.parametry.at(2).value = QDate(2024, 3, 12); // "Od daty"
        const RapZrodlo z = RapRecordSource(db(), j, RapZrodloDokumentyKasowe);
        const auto r = rows(z, {QStringLiteral("Numer"), QStringLiteral("Nazkon")});
        QCOMPARE(r, (QList<QVariantList>{{"9", "Alfa"}, {"10", "Beta"}, {"11", "Bez kontrahenta"}, {"5", "Alfa"}}));
        // A contractor group: a document without a card has none.
        j.parametry.at(6).value = 1; // "Grupa kontrahentów"
        QCOMPARE(rows(RapRecordSource(db(), j, RapZrodloDokumentyKasowe), {QStringLiteral("Numer")}),
                 (QList<QVariantList>{{"9"}, {"10"}, {"5"}}));
        QVERIFY(z.filtrOpis && z.filtrOpis->contains(QStringLiteral("Od daty")));
        // A value that does not fit its row stops the printout with a message.
        j.parametry.at(1).value = QStringLiteral("kasa");
        const RapZrodlo bad = RapRecordSource(db(), j, RapZrodloDokumentyKasowe);
        QVERIFY(bad.sql.isEmpty());
        QVERIFY(!bad.komunikat.isEmpty());
    }

    void reportSummary()
    {
        const RapZrodlo z = RapRecordSource(db(), job({}, QStringLiteral("RPZES")), RapZrodloZestawienie);
        QCOMPARE(rows(z, {QStringLiteral("Numer"), QStringLiteral("SumaWn")}),
                 (QList<QVariantList>{{"RK/1", 250000}, {"RK/2", QVariant()}}));
    }

    // The business card and envelope over the contractor list: its bound
    // condition, its order (a column number of the list), the chosen row.
    void contractors()
    {
        PrintJob j = job({1}, QStringLiteral("WIKON"));
        j.lista = kontrahenci();
        j.parametry.at(1).value = QStringLiteral("W");
        RapZrodlo z = RapRecordSource(db(), j, RapZrodloWizytowka);
        auto r = rows(z, kKonFields);
        QCOMPARE(r.size(), 3); // Beta, then Alfa with its two representatives
        QCOMPARE(r[0].at(kKonFields.indexOf("swkon.Nazwa")).toString(), QStringLiteral("Beta"));
        QCOMPARE(r[1].at(kKonFields.indexOf("swkon.Nazwa")).toString(), QStringLiteral("Alfa"));
        QVERIFY(!r[0].contains(QVariant(QStringLiteral("<brak>"))));
        QCOMPARE(*z.filtrOpis, QStringLiteral("Nazwa <> Gamma; "));

        j.parametry.at(1).value = QStringLiteral("Z");
        z = RapRecordSource(db(), j, RapZrodloWizytowka);
        QCOMPARE(rows(z, {QStringLiteral("Imie")}), (QList<QVariantList>{{"Jan"}, {"Ewa"}}));
        j.parRap = {"2"};
        z = RapRecordSource(db(), j, RapZrodloKoperta);
        QCOMPARE(rows(z, {QStringLiteral("swkon.Nazwa"), QStringLiteral("Miejscowosc")}),
                 (QList<QVariantList>{{"Beta", "Kraków"}}));
        QVERIFY(!z.filtrOpis);
        // A key that is not a number never reaches the SQL.
        j.parRap = {"2 OR 1=1"};
        z = RapRecordSource(db(), j, RapZrodloKoperta);
        QVERIFY(z.sql.isEmpty());
        QVERIFY(!z.komunikat.isEmpty());

        z = RapRecordSource(db(), j, RapZrodloListaKontrahentow);
        QCOMPARE(rows(z, {QStringLiteral("swkon.Nazwa")}), (QList<QVariantList>{{"Beta"}, {"Alfa"}}));
        QCOMPARE(*z.filtrOpis, QStringLiteral(" Nazwa <> Gamma; "));
    }

    // No query: a listing without its window's list (or with another
    // window's), a register that is no number; each with its reason.
    void noSource()
    {
        PrintJob j = job();
        RapZrodlo z = RapRecordSource(db(), j, RapZrodloListaDokumentow);
        QVERIFY(z.sql.isEmpty());
        QVERIFY(z.komunikat.contains(QStringLiteral("„Dokumenty kasowe”")));
        j.lista = kontrahenci();
        z = RapRecordSource(db(), j, RapZrodloListaDokumentow);
        QVERIFY(z.sql.isEmpty());
        QVERIFY(z.komunikat.contains(QStringLiteral("„Dokumenty kasowe”")));
        z = RapRecordSource(db(), job({QStringLiteral("x"), "KP", "5"}), RapZrodloDokument);
        QVERIFY(z.sql.isEmpty());
        QVERIFY(!z.komunikat.isEmpty());
    }

    // Each printout's set counts every table its query reads, as the engine
    // tells them while it prepares the query (a list whose scope named none,
    // or left out the operations it joins, included): a commit into any of
    // them is seen. The registers a source keeps to stay its own (a
    // register's documents, not every one).
    void everySourcesScopeCoversWhatItReads_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("tables");     // the tables its query reads, as the engine tells them
        QTest::addColumn<QString>("byRegister"); // those kept to register 1
        QTest::newRow("a document") << 0 << "kadok swfpl swopk swrka"
                                    << "kadok";
        QTest::newRow("a cash report") << 1 << "kadok karap swopk swrka"
                                       << "kadok karap";
        // (The register chosen in the parameters: the job's first.)
        QTest::newRow("the document report") << 2 << "kadok swfpl swkon swopk swrka"
                                             << "kadok";
        QTest::newRow("the report summary") << 3 << "karap swrka"
                                            << "karap";
        QTest::newRow("a business card") << 4 << "swgko swkon swpko"
                                         << "";
        QTest::newRow("an envelope") << 5 << "swgko swkon"
                                     << "";
        QTest::newRow("the contractor list, its scope empty") << 6 << "swgko swkon"
                                                              << "";
        QTest::newRow("the document list, its scope without the operations") << 7 << "kadok swopk"
                                                                             << "kadok";
    }
    void everySourcesScopeCoversWhatItReads()
    {
        QFETCH(int, source);
        QFETCH(QString, tables);
        QFETCH(QString, byRegister);
        PrintJob j;
        void (*fn)(Database &, const PrintJob &, RapZrodlo &) = nullptr;
        switch (source) {
        case 0: j = job({1, "KP", "5", QDate(2024, 3, 10)}), fn = RapZrodloDokument; break;
        case 1: j = job({1, "RK/1", QDate(2024, 3, 31), "AD"}), fn = RapZrodloRaport; break;
        case 2: j = job({}, QStringLiteral("RPDOK")), fn = RapZrodloDokumentyKasowe; break;
        case 3: j = job({}, QStringLiteral("RPZES")), fn = RapZrodloZestawienie; break;
        case 4:
            j = job({1}, QStringLiteral("WIKON"));
            j.lista = kontrahenci();
            j.parametry.at(1).value = QStringLiteral("W");
            fn = RapZrodloWizytowka;
            break;
        case 5:
            j = job({2}, QStringLiteral("WIKON"));
            j.lista = kontrahenci();
            j.parametry.at(1).value = QStringLiteral("Z");
            fn = RapZrodloKoperta;
            break;
        case 6:
            j = job();
            j.lista = kontrahenci();
            fn = RapZrodloListaKontrahentow;
            break;
        default: {
            j = job();
            RapLista l;
            l.dataControl = QStringLiteral("dataKADOK");
            l.select = QStringLiteral("kadok.Numer, swopk.Nazwa, kadok.Ma");
            l.from = QStringLiteral("kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk");
            l.where = QStringLiteral("kadok.indrka = ?");
            l.params = {1};
            l.orderBy = QStringLiteral("1");
            l.scope = ChangeScope().table(QStringLiteral("kadok"), 1);
            j.lista = l;
            fn = RapZrodloListaDokumentow;
        }
        }
        const RapZrodlo z = RapRecordSource(db(), j, fn);
        QVERIFY2(z.komunikat.isEmpty(), qPrintable(z.komunikat));
        QVERIFY(z.zapytanie.keyed());
        const std::optional<QStringList> read = TablesRead(db(), z.zapytanie.sql());
        QVERIFY(read.has_value());
        QStringList sorted = *read;
        sorted.sort();
        QCOMPARE(sorted.join(QLatin1Char(' ')), tables);
        QVERIFY(ScopeCovers(z.zapytanie.scope, *read));
        QStringList kept;
        for (const ChangeScope::Part &p : z.zapytanie.scope.parts()) {
            if (p.registerKey) {
                QCOMPARE(*p.registerKey, 1);
                kept << p.table;
            }
        }
        kept.sort();
        QCOMPARE(kept.join(QLatin1Char(' ')), byRegister);
        // The key's walk reads the same tables.
        if (!z.zapytanie.fromByKey.isEmpty()) {
            SetQuery byKey = z.zapytanie;
            byKey.from = byKey.fromByKey;
            const std::optional<QStringList> walked = TablesRead(db(), byKey.sql());
            QVERIFY(walked.has_value());
            QVERIFY(ScopeCovers(z.zapytanie.scope, *walked));
        }
    }

    void parts()
    {
        QCOMPARE(SqlOrderPart(QStringLiteral("SELECT a FROM t WHERE b = 'ORDER' ORDER BY 2 DESC")),
                 QStringLiteral("ORDER BY 2 DESC"));
        QCOMPARE(SqlOrderPart(QStringLiteral("SELECT a FROM t WHERE x = 1")), QString());
        QCOMPARE(SqlOrderPart(QStringLiteral("SELECT a FROM t order by 1")), QString());
        QCOMPARE(SqlOrderPart(QString()), QString());
        QCOMPARE(RapSelectNames(QStringLiteral("kadok.Numer, swopk.Nazwa, swfpl.nazwa, Nz(a, 0) AS Kwota")),
                 QStringLiteral("kadok.Numer AS \"Numer\", swopk.Nazwa AS \"swopk.Nazwa\", swfpl.nazwa AS "
                                "\"swfpl.nazwa\", Nz(a, 0) AS Kwota"));
        QCOMPARE(RapOrderExpressions(QStringLiteral("2 DESC, 1, Val(x)"),
                                     QStringLiteral("swkon.indkon, Nz(a, ',') || b AS R")),
                 QStringLiteral("Nz(a, ',') || b DESC, swkon.indkon, Val(x)"));
    }
};

LUMO_TEST(TstRapRecordSource)
#include "tst_raprecordsource.moc"
