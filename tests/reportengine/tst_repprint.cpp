// The printout run and the program's texts without a display: small designers
// that carry the program's object names (tests/reportengine/designers), a
// database with the real schema, the run's three refusals, its progress, its
// outputs (a printer stand-in, PDF files read back through poppler).
#include "common/errorcapture.h"
#include "common/hookguard.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/session.h"
#include "engine/reports/expopcje.h"
#include "engine/reports/rapteksty.h"
#include "reportengine/programtexts.h"
#include "reportengine/reportdesc.h"
#include "reportengine/repprint.h"
#include "reportengine/reporttestutil.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo::report;
using lumo::MsgAnswer;
using lumo::RapZrodlo;
using lumotest::ScriptedDesktop;

namespace {

// Register 1 "Kasa główna" (PLN, reports by hand), 2 "Kasa EUR" (automatic
// reports). Report RK/5 holds documents 2, 3, 9, 10 and 11 of register 1
// (numeric order: 11 is the fifth); document 7 is in no report. Three reports
// of register 1: January 100 + 50 - 20, February 130 - 30 (no receipts),
// March 100 - 40.
const char *fixture = R"(
INSERT INTO dboso (Indoso, nazwisko, Imie) VALUES ('AD', 'Kowalski', 'Jan'), ('BN', 'Nowak', 'Anna');
INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES (1, 'Kasa główna', 'G', 'PLN', 0), (2, 'Kasa EUR', 'G', 'EUR', 1);
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Dotyczy, Ma, Wn, Numrap, Indoso) VALUES
 (1, '10', '2024-03-10', 3, 2024, 'KP', 1, 'Jan Zieliński', 'wpłata', 1000000, NULL, 'RK/5', 'AD'),
 (1, '2', '2024-03-02', 3, 2024, 'KP', 1, 'Firma Łącka', 'za fakturę 12', 12345000, NULL, 'RK/5', 'BN'),
 (1, '11', '2024-03-11', 3, 2024, 'KW', 1, 'Hurtownia', 'zakup', NULL, 5000, 'RK/5', 'AD'),
 (1, '3', '2024-03-03', 3, 2024, 'KW', 1, 'Poczta', 'znaczki', NULL, 250000, 'RK/5', 'AD'),
 (1, '9', '2024-03-09', 3, 2024, 'KP', 1, 'Anna Lis', 'zwrot', 990000, NULL, 'RK/5', 'AD'),
 (1, '7', '2024-03-07', 3, 2024, 'KP', 1, 'Bez raportu', 'zaliczka', 5000, NULL, NULL, 'AD');
INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaMa, SumaWn) VALUES
 (1, 'RK/1', '2024-01-31', 1, 2024, 1000000, 500000, 200000),
 (1, 'RK/2', '2024-02-29', 2, 2024, 1300000, NULL, 300000),
 (1, 'RK/3', '2024-03-31', 3, 2024, 1000000, 0, 400000);
)";

TekstyKontekst kontekst(lumo::Database &db, const QString &kind, const QString &numer)
{
    TekstyKontekst k;
    k.db = &db;
    k.rejestr = 1;
    k.rejestrNazwa = QStringLiteral("Kasa główna");
    k.waluta = QStringLiteral("PLN");
    k.uzytkownik = QStringLiteral("Administrator Systemu");
    k.setPar(1, 1);
    k.setPar(2, kind);
    k.setPar(3, numer);
    k.setPar(5, QVariant::fromValue(lumo::Currency::fromParts(1234, 50)));
    k.setPar(6, QStringLiteral("0,50"));
    k.setPar(7, QStringLiteral("BN"));
    k.setPar(8, QStringLiteral("Gotówka"));
    return k;
}

QString textOf(Report &r, const char *name) { return r.object(QString::fromLatin1(name)).text; }

// A host that records what the run asks: progress, a preview, a printout
// (written to a PDF as a printer would get it).
class TestHost final : public RepPrintHost {
public:
    explicit TestHost(lumo::Database &db) : m_db(db) {}
    lumo::Database *database() override { return &m_db; }
    void progress(int p) override { steps << p; }
    int liczbaKopii() override { return kopie; }
    TekstyKontekst teksty() override { return kontekst(m_db, kind, numer); }
    void preview(std::shared_ptr<Report> report) override
    {
        shown = report;
        shownPages = report->pageCount();
    }
    void print(Report &report, const PrintRange &range) override
    {
        printed = range;
        ++prints;
        if (!printFile.isEmpty()) {
            QPdfWriter w(printFile);
            PrintPages(report, w, range);
        }
    }
    QList<int> steps;
    int kopie = 1;
    QString kind = QStringLiteral("KP"), numer = QStringLiteral("2");
    std::shared_ptr<Report> shown;
    int shownPages = 0;
    PrintRange printed;
    int prints = 0;
    QString printFile;

private:
    lumo::Database &m_db;
};

RapZrodlo dokument(const QString &numer)
{
    return {
        QStringLiteral("SELECT Numer, data AS Data, Nazkon, Dotyczy, Ma, Wn FROM kadok WHERE indrka = ? AND Numer = ?"),
        {1, numer},
        {QStringLiteral("Firma Testowa")},
        QString()};
}

} // namespace

class TstRepPrint : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    lumo::Database &db() { return *m_db->db; }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("teksty.mdb"), QString::fromUtf8(fixture));
        setDesignerFolder(QStringLiteral(LUMO_TEST_DATA "/designers"));
    }
    void cleanupTestCase() { setDesignerFolder(QString()); }

    // The look-ups: a user's name, a register's currency, a document's place
    // in its report (numeric order), none for a document in no report.
    void lookUps()
    {
        QCOMPARE(lumo::OsobaNazwisko(db(), QStringLiteral("BN")), QStringLiteral("Anna Nowak"));
        QCOMPARE(lumo::OsobaNazwisko(db(), QStringLiteral("XX")), QString());
        QCOMPARE(lumo::OsobaNazwisko(db(), QVariant()), QString());
        QCOMPARE(lumo::RejestrWaluta(db(), 2), QStringLiteral("EUR"));
        QCOMPARE(lumo::RejestrWaluta(db(), 99), QString());
        QCOMPARE(lumo::RaportNumerPoz(db(), 1, QStringLiteral("2")), QStringLiteral("Nr raportu:  RK/5 poz.1"));
        QCOMPARE(lumo::RaportNumerPoz(db(), 1, QStringLiteral("9")), QStringLiteral("Nr raportu:  RK/5 poz.3"));
        QCOMPARE(lumo::RaportNumerPoz(db(), 1, QStringLiteral("11")), QStringLiteral("Nr raportu:  RK/5 poz.5"));
        QCOMPARE(lumo::RaportNumerPoz(db(), 1, QStringLiteral("7")), QString());
        QCOMPARE(lumo::RaportNumerPoz(db(), 2, QStringLiteral("2")), QString());
        // A number is a bound value, never SQL.
        QCOMPARE(lumo::RaportNumerPoz(db(), 1, QStringLiteral("2' OR '1'='1")), QString());
    }

    // A KP and a KW on the one-copy and the two-copy designers: titles,
    // payer caption, amount in words of the right amount, issuer, currency,
    // report line and "received"; the copy equal to the original, its
    // header lines taken from the original's.
    void cashDocumentTexts_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QString>("tytul");
        QTest::addColumn<QString>("nabywca");
        QTest::addColumn<QString>("slownie");
        QTest::addColumn<QString>("numrap");
        QTest::newRow("KP A4") << "rapDOKKP1"
                               << "KP"
                               << "2"
                               << "Dowód wpłaty"
                               << "Od kogo:"
                               << QString::fromUtf8("jeden  tysiąc  dwieście  trzydzieści  cztery 50/100 PLN")
                               << "Nr raportu:  RK/5 poz.1";
        QTest::newRow("KW A4") << "rapDOKKP1"
                               << "KW"
                               << "11"
                               << "Dowód wypłaty"
                               << "Dla kogo:"
                               << "zero 50/100 PLN"
                               << "Nr raportu:  RK/5 poz.5";
        QTest::newRow("KP two copies") << "rapDOKKP2"
                                       << "KP"
                                       << "7"
                                       << "Dowód wpłaty"
                                       << "Od kogo:"
                                       << QString::fromUtf8("jeden  tysiąc  dwieście  trzydzieści  cztery 50/100 PLN")
                                       << "";
    }
    void cashDocumentTexts()
    {
        QFETCH(QString, szablon);
        QFETCH(QString, kind);
        QFETCH(QString, numer);
        auto r = CreateDesigner(szablon);
        r->object(QStringLiteral("nagRap1")).setText(QStringLiteral("Firma Testowa"));
        r->object(QStringLiteral("nagRap3")).setText(QStringLiteral("NIP 123"));
        bool powtorz = false;
        RapSetTexts(kontekst(db(), kind, numer), *r, szablon, QStringLiteral("Drukuj"), powtorz);
        QVERIFY(!powtorz);
        const QStringList suffixes = szablon == QLatin1String("rapDOKKP2") ? QStringList{"", "2"} : QStringList{""};
        for (const QString &s : suffixes) {
            const auto t = [&](const char *n) { return r->object(QString::fromLatin1(n) + s).text; };
            QCOMPARE(t("ptyRejestr"), QStringLiteral("Kasa główna"));
            QTEST(t("tytDokument"), "tytul");
            QTEST(t("kolNabywca"), "nabywca");
            QTEST(t("txtSlownie"), "slownie");
            QCOMPARE(t("rapWystawil"), QStringLiteral("Anna Nowak"));
            QCOMPARE(t("ptyWaluta"), QStringLiteral("PLN"));
            QTEST(t("txtNumrap"), "numrap");
            QCOMPARE(t("kolOtrzymal"), QStringLiteral("Kwotę powyższą otrzymałem: Gotówka"));
        }
        if (suffixes.size() == 2) {
            QCOMPARE(textOf(*r, "nagRap21"), QStringLiteral("Firma Testowa"));
            QCOMPARE(textOf(*r, "nagRap22"), QString());
            QCOMPARE(textOf(*r, "nagRap23"), QStringLiteral("NIP 123"));
        }
    }

    // A designer lacking some objects and a value that is no amount: those
    // writes are skipped, the others made, nothing thrown.
    void missingObjectsSkipOnlyTheirWrite()
    {
        auto r = CreateDesigner(QStringLiteral("rapDOKKP1"));
        for (auto &s : r->sections)
            std::erase_if(s->objects, [](const auto &o) { return o->name == QLatin1String("tytDokument"); });
        TekstyKontekst k = kontekst(db(), QStringLiteral("KP"), QStringLiteral("2"));
        k.setPar(5, QStringLiteral("dużo"));
        k.setPar(8, QVariant());
        bool powtorz = false;
        RapSetTexts(k, *r, QStringLiteral("rapDOKKP1"), QStringLiteral("Drukuj"), powtorz);
        QCOMPARE(textOf(*r, "txtSlownie"), QString());
        QCOMPARE(textOf(*r, "kolNabywca"), QStringLiteral("Od kogo:"));
        QCOMPARE(textOf(*r, "rapWystawil"), QStringLiteral("Anna Nowak"));
        QCOMPARE(textOf(*r, "kolOtrzymal"), QStringLiteral("Kwotę powyższą otrzymałem: "));
    }

    // The cash report's issuer: the logged-in user for a register with
    // automatic reports, else the user who saved the report.
    void cashReportIssuer()
    {
        auto r = CreateDesigner(QStringLiteral("rapDOKRK1"));
        TekstyKontekst k = kontekst(db(), QString(), QString());
        k.setPar(4, QStringLiteral("BN"));
        bool powtorz = false;
        RapSetTexts(k, *r, QStringLiteral("rapDOKRK1"), QStringLiteral("Drukuj"), powtorz);
        QCOMPARE(textOf(*r, "rapWystawil"), QStringLiteral("Anna Nowak"));
        QCOMPARE(textOf(*r, "ptyWaluta"), QStringLiteral("PLN"));
        QCOMPARE(textOf(*r, "ptyRejestr"), QStringLiteral("Kasa główna"));
        k.autoRaport = true;
        RapSetTexts(k, *r, QStringLiteral("rapDOKRK1"), QStringLiteral("Drukuj"), powtorz);
        QCOMPARE(textOf(*r, "rapWystawil"), QStringLiteral("Administrator Systemu"));
    }

    // The summary of cash reports: whole register, a range with payments
    // only, a range without reports.
    void summaryTotals_data()
    {
        QTest::addColumn<QVariant>("od");
        QTest::addColumn<QVariant>("do_");
        QTest::addColumn<QStringList>("expected"); // StanPocz, Wplaty, Wyplaty, StanKonc, Zaokres
        QTest::newRow("no dates") << QVariant() << QVariant()
                                  << QStringList{"100,00", "50,00", "90,00", "60,00",
                                                 "Za okres:  31.01.2024  -  31.03.2024"};
        QTest::newRow("payments only") << QVariant(QDate(2024, 2, 1)) << QVariant(QDate(2024, 3, 31))
                                       << QStringList{"130,00", "0,00", "70,00", "60,00",
                                                      "Za okres:  01.02.2024  -  31.03.2024"};
        QTest::newRow("no reports") << QVariant(QStringLiteral("01.01.2025")) << QVariant(QStringLiteral("31.01.2025"))
                                    << QStringList{"0,00", "0,00", "0,00", "0,00",
                                                   "Za okres:  01.01.2025  -  31.01.2025"};
    }
    void summaryTotals()
    {
        QFETCH(QVariant, od);
        QFETCH(QVariant, do_);
        QFETCH(QStringList, expected);
        auto r = CreateDesigner(QStringLiteral("rapKAZRK1"));
        TekstyKontekst k = kontekst(db(), QString(), QString());
        k.parametry = {{1, QStringLiteral("Kasa główna")}, {od, od.toString()}, {do_, do_.toString()}};
        bool powtorz = false;
        RapSetTexts(k, *r, QStringLiteral("rapKAZRK1"), QStringLiteral("Podglad"), powtorz);
        QCOMPARE((QStringList{textOf(*r, "txtStanPocz"), textOf(*r, "txtWplaty"), textOf(*r, "txtWyplaty"),
                              textOf(*r, "txtStanKonc"), textOf(*r, "ptyZaokres")}),
                 expected);
        QCOMPARE(textOf(*r, "ptyRejestr"), QStringLiteral("Kasa główna"));
        QCOMPARE(textOf(*r, "ptyWaluta"), QStringLiteral("PLN"));
    }

    // The envelope: a DL frame in the preview with the address at half its
    // height and a third of its width; printed, no frame and the designed
    // frame gives the place; the business card's sections.
    void envelopeAndBusinessCard()
    {
        TekstyKontekst k = kontekst(db(), QString(), QString());
        k.parametry = {{QStringLiteral("Z"), QString()}, {QStringLiteral("DL"), QStringLiteral("DL")}};
        bool powtorz = false;
        auto v = CreateDesigner(QStringLiteral("rapKOKON1"));
        RapSetTexts(k, *v, QStringLiteral("rapKOKON1"), QStringLiteral("Podglad"), powtorz);
        const ReportObject &box = v->object(QStringLiteral("Box1"));
        const ReportObject &adres = v->object(QStringLiteral("adrAdres"));
        QVERIFY(!box.suppressed);
        QCOMPARE(box.bottom(), 6235.2);
        QCOMPARE(box.right(), 12470.4);
        QCOMPARE(adres.top, 6235.2 / 2);
        QCOMPARE(adres.left, 12470.4 / 3);
        QCOMPARE(adres.width, 12470.4 * 2 / 3.5);
        QCOMPARE(adres.font.size, 12.0);
        QCOMPARE(adres.textColor, QColor(Qt::black));
        QCOMPARE(v->margins, QMarginsF(0, 0, 0, 0));
        auto p = CreateDesigner(QStringLiteral("rapKOKON1"));
        RapSetTexts(k, *p, QStringLiteral("rapKOKON1"), QStringLiteral("Drukuj"), powtorz);
        QVERIFY(p->object(QStringLiteral("Box1")).suppressed);
        QCOMPARE(p->object(QStringLiteral("Box1")).bottom(), 5000.0);
        QCOMPARE(p->object(QStringLiteral("adrAdres")).top, 2500.0);
        QCOMPARE(p->object(QStringLiteral("adrAdres")).font.size, 12.0);

        auto basic = CreateDesigner(QStringLiteral("rapWIKON1"));
        RapSetTexts(k, *basic, QStringLiteral("rapWIKON1"), QStringLiteral("Drukuj"), powtorz);
        QVERIFY(basic->section(QStringLiteral("Section8")).suppressed);
        QVERIFY(basic->section(QStringLiteral("Section10")).suppressed);
        auto full = CreateDesigner(QStringLiteral("rapWIKON1"));
        RapSetTexts(k, *full, QStringLiteral("rapWIKON2"), QStringLiteral("Drukuj"), powtorz);
        QVERIFY(!full->section(QStringLiteral("Section8")).suppressed);
        QVERIFY(!full->section(QStringLiteral("Section10")).suppressed);
    }

    // The three refusals as messages with their progress; a refused run
    // keeps the previous designer, a run without a designer drops it.
    void refusals()
    {
        lumotest::HookGuard source(
            setRapRecordSource, [](lumo::Database &, const QString &szablon, const lumo::RapWejscie &) {
                if (szablon == QLatin1String("rapPusty"))
                    return RapZrodlo{};
                if (szablon == QLatin1String("rapDOKKP1"))
                    return RapZrodlo{QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ?"), {99}, {}, {}};
                return dokument(QStringLiteral("2"));
            });
        ScriptedDesktop desk;
        TestHost host(db());
        auto previous = std::make_shared<Report>();
        std::shared_ptr<Report> obj = previous;
        bool powtorz = false;
        RepPrintRequest r{QStringLiteral("Drukuj"), QStringLiteral("rapPusty")};

        desk.expectMessage(QStringLiteral("Nieokreślona komenda SQL raportu dla szablonu: rapPusty"), QString(),
                           MsgAnswer::Ok);
        QVERIFY(!RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.steps, (QList<int>{1, 5, 0}));
        QCOMPARE(obj, previous);

        host.steps.clear();
        r.szablon = QStringLiteral("rapDOKKP1");
        desk.expectMessage(QStringLiteral("Brak danych  - nie można utworzyć raportu."),
                           QStringLiteral("Błąd tworzenia raportu"), MsgAnswer::Ok);
        QVERIFY(!RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.steps, (QList<int>{1, 5, 10, 0}));
        QCOMPARE(obj, previous);

        host.steps.clear();
        r.szablon = QStringLiteral("rapNieMa");
        desk.expectMessage(
            QStringLiteral("Szablon raportu nie został załadowany. Operacja wydruku zostanie przerwana."), QString(),
            MsgAnswer::Ok);
        QVERIFY(!RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.steps, (QList<int>{1, 5, 10, 20, 30}));
        QVERIFY(!obj);
        QCOMPARE(host.prints, 0);
        desk.verifyDone();
        QCOMPARE(desk.messages[0].icon, lumo::MsgIcon::Information);
        QCOMPARE(desk.messages[2].icon, lumo::MsgIcon::Exclamation);
        // The identifier key of a template is added on its first run.
        QCOMPARE(lumo::BaseParRead(&db(), QStringLiteral("rapNieMa"), QStringLiteral("x")), QString());
    }

    // The full run: progress, the style hook with the run's values, the
    // texts, then printing with the host's copies or the asked range (one
    // page for a payment demand), preview, another mode builds only, and a
    // query the database refuses is reported and drops the designer.
    void runOutputs()
    {
        lumo::RapWejscie seen;
        lumo::Database *seenDb = nullptr;
        lumotest::HookGuard source(setRapRecordSource,
                                   [&](lumo::Database &d, const QString &szablon, const lumo::RapWejscie &we) {
                                       seen = we;
                                       seenDb = &d;
                                       if (szablon == QLatin1String("rapZly"))
                                           return RapZrodlo{QStringLiteral("SELECT Nie FROM Istnieje"), {}, {}, {}};
                                       RapZrodlo z = dokument(QStringLiteral("2"));
                                       z.filtrOpis = QStringLiteral(" Numer = 2");
                                       return z;
                                   });
        lumotest::HookGuard create(setRapCreate, [](const QString &szablon) {
            return CreateDesigner(szablon.contains(QLatin1String("rapWNDOK")) ? QStringLiteral("rapDOKKP1") : szablon);
        });
        RepStyleArgs styled;
        int reads = 0;
        lumotest::HookGuard style(setRepStyleHook,
                                  RepStyleHook{[&] { ++reads; },
                                               [&](Report &r, const RepStyleArgs &a) {
                                                   styled = a;
                                                   r.object(QStringLiteral("nagRap1")).setText(a.naglowki.value(0));
                                               }});
        lumo::BaseParSave(&db(), QStringLiteral("rapDOKKP1"), QStringLiteral("ID-KP"));
        TestHost host(db());
        host.kopie = 3;
        std::shared_ptr<Report> obj;
        bool powtorz = false;
        RepPrintRequest r;
        r.opcja = QStringLiteral("Drukuj");
        r.szablon = QStringLiteral("rapDOKKP1");
        r.opis = QStringLiteral("Dokument kasowy");
        r.format = QStringLiteral("A4");
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.steps, (QList<int>{1, 5, 10, 20, 30, 50, 55, 60, 80, 100, 0}));
        // The source reads the host's database, parameters and register.
        QCOMPARE(seenDb, &db());
        QCOMPARE(seen.parRap.size(), 8);
        QCOMPARE(seen.par(2), QVariant(QStringLiteral("KP")));
        QCOMPARE(seen.par(3), QVariant(QStringLiteral("2")));
        QCOMPARE(seen.par(8), QVariant(QStringLiteral("Gotówka")));
        QCOMPARE(seen.rejestrNazwa, QStringLiteral("Kasa główna"));
        QCOMPARE(host.printed.copies, 3);
        QVERIFY(host.printed.collate);
        QCOMPARE(host.printed.from, 1);
        QCOMPARE(host.printed.to, 0);
        QCOMPARE(styled.ident, QStringLiteral("ID-KP"));
        QCOMPARE(styled.filtrOpis, QStringLiteral(" Numer = 2"));
        QCOMPARE(styled.opis, QStringLiteral("Dokument kasowy"));
        QCOMPARE(styled.format, QStringLiteral("A4"));
        QVERIFY(obj);
        QCOMPARE(obj->rows().rowCount(), 1);
        QCOMPARE(textOf(*obj, "nagRap1"), QStringLiteral("Firma Testowa"));
        QCOMPARE(textOf(*obj, "tytDokument"), QStringLiteral("Dowód wpłaty"));

        // Asked copies and range; uncollated.
        r.liczbaKopii = 2;
        r.sortuj = false;
        r.odStrony = 2;
        r.doStrony = 4;
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.printed.copies, 2);
        QVERIFY(!host.printed.collate);
        QCOMPARE(host.printed.from, 2);
        QCOMPARE(host.printed.to, 4);
        // A first page of 0 prints all pages whatever the last says.
        r.odStrony = 0;
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.printed.from, 1);
        QCOMPARE(host.printed.to, 0);
        // A payment demand prints its first page only.
        r.szablon = QStringLiteral("rapWNDOK1");
        r.odStrony = 2;
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.printed.from, 1);
        QCOMPARE(host.printed.to, 1);
        QCOMPARE(reads, 1); // the style record is read once

        // Preview: the host shows the laid-out report.
        r.opcja = QStringLiteral("Podglad");
        r.szablon = QStringLiteral("rapDOKKP1");
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.shown, obj);
        QCOMPARE(host.shownPages, 1);
        QCOMPARE(host.steps.last(), 0);

        // Another mode: every step to 100, no output.
        const int prints = host.prints;
        host.steps.clear();
        r.opcja = QStringLiteral("podglad");
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(host.steps.last(), 100);
        QCOMPARE(host.prints, prints);

        // A query the database refuses: reported under the mode, designer dropped.
        lumotest::ErrorCapture errors;
        r.opcja = QStringLiteral("Drukuj");
        r.szablon = QStringLiteral("rapZly");
        QVERIFY(!RepPrint(host, r, powtorz, obj));
        QCOMPARE(errors.labels(), QStringList{QStringLiteral("RepPrint:Drukuj")});
        QCOMPARE(host.steps.last(), 0);
        QVERIFY(!obj);
    }

    // Export: to the file the request names without a question, otherwise
    // to the one the user picks (none picked: nothing written, false). The
    // PDF holds the document's texts.
    void exportWritesPdf()
    {
        lumotest::HookGuard source(setRapRecordSource, [](lumo::Database &, const QString &, const lumo::RapWejscie &) {
            return dokument(QStringLiteral("2"));
        });
        QTemporaryDir dir;
        TestHost host(db());
        std::shared_ptr<Report> obj;
        bool powtorz = false;
        RepPrintRequest r;
        r.opcja = QStringLiteral("Export");
        r.szablon = QStringLiteral("rapDOKKP1");
        r.plik = dir.filePath(QStringLiteral("Dokument.pdf"));
        {
            ScriptedDesktop desk; // no question asked
            QVERIFY(RepPrint(host, r, powtorz, obj));
        }
        const QString text = reporttest::pdfPageText(r.plik, 1).simplified();
        for (const QString &part :
             {QStringLiteral("Dowód wpłaty"), QStringLiteral("Kasa główna"), QStringLiteral("Firma Łącka"),
              QStringLiteral("Anna Nowak"), QStringLiteral("jeden tysiąc dwieście trzydzieści cztery 50/100 PLN"),
              QStringLiteral("Nr raportu: RK/5 poz.1"), QStringLiteral("1 234,50")})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in: ") + text));

        r.plik.clear();
        const QString chosen = dir.filePath(QStringLiteral("wybrany.pdf"));
        ScriptedDesktop desk;
        desk.expectSaveFile(chosen);
        QVERIFY(RepPrint(host, r, powtorz, obj));
        QCOMPARE(reporttest::pdfPageCount(chosen), 1);
        desk.expectSaveFile(QString());
        QVERIFY(!RepPrint(host, r, powtorz, obj));
        desk.verifyDone();
        QCOMPARE(desk.fileRequests.last().fileName, QStringLiteral("rapDOKKP1.pdf"));
    }

    // Export from the export dialog: the format and file of the process's
    // export options, written by the exporters (here CSV), not a PDF.
    void exportWritesTheChosenFormat()
    {
        lumotest::HookGuard source(setRapRecordSource, [](lumo::Database &, const QString &, const lumo::RapWejscie &) {
            return dokument(QStringLiteral("2"));
        });
        QTemporaryDir dir;
        TestHost host(db());
        std::shared_ptr<Report> obj;
        bool powtorz = false;
        const QString path = dir.filePath(QStringLiteral("Dokument.csv"));
        lumo::ExpOpcje &o = lumo::ProcessExpOpcje();
        const lumo::ExpOpcje before = o;
        lumo::ExpUstawFormat(o, lumo::ExpFormat::CSV, nullptr, path);
        o.DestinationType = 1;
        o.DiskFileName = path;
        RepPrintRequest r;
        r.opcja = QStringLiteral("Export");
        r.szablon = QStringLiteral("rapDOKKP1");
        r.opcjeEksportu = true;
        ScriptedDesktop desk; // no question asked
        const bool ok = RepPrint(host, r, powtorz, obj);
        o = before;
        QVERIFY(ok);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(!text.startsWith(QStringLiteral("%PDF")), qPrintable(text.left(40)));
        QVERIFY2(text.contains(QStringLiteral("\"Firma Łącka\",\"za fakturę 12\",1234.50")), qPrintable(text));
    }
};

LUMO_TEST(TstRepPrint)
#include "tst_repprint.moc"
