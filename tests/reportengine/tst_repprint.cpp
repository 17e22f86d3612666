// Preparing a printout and the program's texts without a display or any
// window: small designers that carry the program's object names
// (tests/reportengine/designers), a database with the real schema, a print
// job built by hand; the refusals with their own reasons, the progress, the
// page range of a job.
#include "common/errorcapture.h"
#include "common/hookguard.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/files.h"
#include "core/session.h"
#include "engine/reports/katalog.h"
#include "engine/reports/rapteksty.h"
#include "reportengine/printout.h"
#include "reportengine/programtexts.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reporttestutil.h"

#include <QBuffer>
#include <QImage>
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

// Parameter rows with their values and shown texts.
lumo::RepParamTable wiersze(std::initializer_list<std::pair<QVariant, QString>> rows)
{
    lumo::RepParamTable t;
    for (const auto &[value, display] : rows) {
        lumo::RepParam p;
        p.value = value;
        p.display = display;
        t.rows.push_back(p);
    }
    return t;
}

// The program's texts of a template as its row writes them.
void teksty(const QString &szablon, const TekstyKontekst &k, Report &r, bool podglad = false)
{
    const PrintTemplate *row = FindPrintTemplate(szablon);
    QVERIFY2(row && row->texts, qPrintable(szablon));
    row->texts(k, r, podglad);
}

QString textOf(Report &r, const char *name) { return r.object(QString::fromLatin1(name)).text; }

void dokument(const QString &numer, RapZrodlo &z)
{
    z.sql =
        QStringLiteral("SELECT Numer, data AS Data, Nazkon, Dotyczy, Ma, Wn FROM kadok WHERE indrka = ? AND Numer = ?");
    z.params = {1, numer};
}

// A row of a test template on the test designer `designer` with `source`.
PrintTemplate wiersz(const char *key, const char *designer, lumo::RapZrodloFn source, bool jednaStrona = false)
{
    const PrintTemplate *kp = FindPrintTemplate(QStringLiteral("rapDOKKP1"));
    PrintTemplate t{"TEST", key, "A4", "Test", designer, std::move(source), kp->texts, kp->code, jednaStrona};
    return t;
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

    // A document's place in its report ("poz." on the KP) is its row in the
    // printed report, also for two numbers of one value ("5/…/KW" saved
    // before "5/…/KP", as a template with the kind in the number makes them).
    void placeInReportIsThePrintedRow()
    {
        db().executeScript(QStringLiteral(R"(
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Dotyczy, Ma, Wn, Numrap, Indoso) VALUES
 (1, '5/04/2024/KW', '2024-04-05', 4, 2024, 'KW', 1, 'Poczta', 'znaczki', NULL, 1000, 'RK/6', 'AD'),
 (1, '12/04/2024/KP', '2024-04-12', 4, 2024, 'KP', 1, 'Anna Lis', 'zwrot', 3000, NULL, 'RK/6', 'AD'),
 (1, '5/04/2024/KP', '2024-04-05', 4, 2024, 'KP', 1, 'Jan Zieliński', 'wpłata', 2000, NULL, 'RK/6', 'AD');
INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaMa, SumaWn) VALUES
 (1, 'RK/6', '2024-04-30', 4, 2024, 600000, 5000, 1000);
)"));
        struct Back {
            lumo::Database &db;
            ~Back()
            {
                db.execute(QStringLiteral("DELETE FROM kadok WHERE Numrap = 'RK/6'"));
                db.execute(QStringLiteral("DELETE FROM karap WHERE Numer = 'RK/6'"));
            }
        } back{db()};
        lumo::PrintJob job;
        job.szablon = QStringLiteral("rapDOKRK1");
        job.parRap = {1, QStringLiteral("RK/6")};
        const RapZrodlo z = lumo::RapRecordSource(db(), job, FindPrintTemplate(job.szablon)->source);
        lumo::Statement st(db(), z.sql);
        st.bindAll(z.params);
        QStringList printed;
        int numer = -1;
        for (int c = 0; c < st.columnCount(); ++c)
            if (st.columnName(c) == QLatin1String("kadok.Numer"))
                numer = c;
        while (st.step())
            printed << st.value(numer).toString();
        QCOMPARE(printed, (QStringList{"5/04/2024/KP", "5/04/2024/KW", "12/04/2024/KP"}));
        for (int i = 0; i < printed.size(); ++i)
            QCOMPARE(lumo::RaportNumerPoz(db(), 1, printed.at(i)),
                     QStringLiteral("Nr raportu:  RK/6 poz.%1").arg(i + 1));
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
        teksty(szablon, kontekst(db(), kind, numer), *r);
        const QStringList suffixes = szablon == QLatin1String("rapDOKKP2") ? QStringList{"", "2"} : QStringList{""};
        for (const QString &s : suffixes) {
            const auto t = [&](const char *n) { return r->object(QString::fromLatin1(n) + s).text; };
            QCOMPARE(t("ptyRejestr"), QStringLiteral("Kasa główna"));
            QTEST(t("tytDokument"), "tytul");
            QTEST(t("kolNabywca"), "nabywca");
            QTEST(t("txtSlownie"), "slownie");
            QCOMPARE(t("rapWystawil"), QStringLiteral("Anna Nowak"));
            QCOMPARE(t("ptyWaluta"), QStringLiteral("Waluta: PLN"));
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
        teksty(QStringLiteral("rapDOKKP1"), k, *r);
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
        teksty(QStringLiteral("rapDOKRK1"), k, *r);
        QCOMPARE(textOf(*r, "rapWystawil"), QStringLiteral("Anna Nowak"));
        QCOMPARE(textOf(*r, "ptyWaluta"), QStringLiteral("PLN"));
        QCOMPARE(textOf(*r, "ptyRejestr"), QStringLiteral("Kasa główna"));
        k.autoRaport = true;
        teksty(QStringLiteral("rapDOKRK1"), k, *r);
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
        k.parametry = wiersze({{1, QStringLiteral("Kasa główna")}, {od, od.toString()}, {do_, do_.toString()}});
        teksty(QStringLiteral("rapKAZRK1"), k, *r, true);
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
        k.parametry = wiersze({{QStringLiteral("Z"), QString()}, {QStringLiteral("DL"), QStringLiteral("DL")}});
        auto v = CreateDesigner(QStringLiteral("rapKOKON1"));
        teksty(QStringLiteral("rapKOKON1"), k, *v, true);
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
        teksty(QStringLiteral("rapKOKON1"), k, *p);
        QVERIFY(p->object(QStringLiteral("Box1")).suppressed);
        QCOMPARE(p->object(QStringLiteral("Box1")).bottom(), 5000.0);
        QCOMPARE(p->object(QStringLiteral("adrAdres")).top, 2500.0);
        QCOMPARE(p->object(QStringLiteral("adrAdres")).font.size, 12.0);

        auto basic = CreateDesigner(QStringLiteral("rapWIKON1"));
        teksty(QStringLiteral("rapWIKON1"), k, *basic);
        QVERIFY(basic->section(QStringLiteral("Section8")).suppressed);
        QVERIFY(basic->section(QStringLiteral("Section10")).suppressed);
        auto full = CreateDesigner(QStringLiteral("rapWIKON1"));
        teksty(QStringLiteral("rapWIKON2"), k, *full);
        QVERIFY(!full->section(QStringLiteral("Section8")).suppressed);
        QVERIFY(!full->section(QStringLiteral("Section10")).suppressed);
    }

    // The three refusals with their texts, icons, titles and progress; a
    // source's own reason instead of the empty-query text; the identifier key
    // added on a template's first run.
    void refusals()
    {
        const QVector<PrintTemplate> table{
            wiersz("rapPusty", "rapDOKKP1", [](lumo::Database &, const lumo::PrintJob &, RapZrodlo &) {}),
            wiersz("rapPowod", "rapDOKKP1",
                   [](lumo::Database &, const lumo::PrintJob &, RapZrodlo &z) {
                       z.komunikat = QStringLiteral("Powód źródła.");
                   }),
            wiersz("rapBezDanych", "rapDOKKP1",
                   [](lumo::Database &, const lumo::PrintJob &, RapZrodlo &z) {
                       z.sql = QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ?");
                       z.params = {99};
                   }),
            wiersz("rapNieMa", nullptr,
                   [](lumo::Database &, const lumo::PrintJob &, RapZrodlo &z) { dokument(QStringLiteral("2"), z); }),
        };
        struct Case {
            const char *key;
            QString text;
            lumo::MsgIcon icon;
            QString title;
            QList<int> steps;
            bool bezSzablonu;
        };
        const Case cases[] = {
            {"rapPusty",
             QStringLiteral("Nieokreślona komenda SQL raportu dla szablonu: rapPusty"),
             lumo::MsgIcon::Information,
             QString(),
             {1, 5},
             false},
            {"rapPowod", QStringLiteral("Powód źródła."), lumo::MsgIcon::Information, QString(), {1, 5}, false},
            {"rapBezDanych",
             QStringLiteral("Brak danych  - nie można utworzyć raportu."),
             lumo::MsgIcon::Information,
             QStringLiteral("Błąd tworzenia raportu"),
             {1, 5, 10},
             false},
            {"rapNieMa",
             QStringLiteral("Szablon raportu nie został załadowany. Operacja wydruku zostanie przerwana."),
             lumo::MsgIcon::Exclamation,
             QString(),
             {1, 5, 10, 20, 30},
             true},
            // A key no table knows has neither source nor designer.
            {"rapNieznany",
             QStringLiteral("Nieokreślona komenda SQL raportu dla szablonu: rapNieznany"),
             lumo::MsgIcon::Information,
             QString(),
             {1, 5},
             false},
        };
        for (const Case &c : cases) {
            lumo::PrintJob job;
            job.opcja = QStringLiteral("Drukuj");
            job.szablon = QString::fromLatin1(c.key);
            QList<int> steps;
            const PreparedPrintout p =
                PreparePrintout(&db(), job, FindPrintTemplate(job.szablon, table), [&](int v) { steps << v; });
            QVERIFY2(!p && p.refusal, c.key);
            QCOMPARE(p.refusal->text, c.text);
            QCOMPARE(p.refusal->icon, c.icon);
            QCOMPARE(p.refusal->title, c.title);
            QCOMPARE(steps, c.steps);
            QCOMPARE(p.bezSzablonu, c.bezSzablonu);
        }
        // Reading the template's identifier wrote nothing: the key is still missing.
        QCOMPARE(lumo::BaseParRead(&db(), QStringLiteral("rapNieMa"), QStringLiteral("x")), QStringLiteral("x"));
        QVERIFY(!db().scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = 'rapNieMa'")).isValid());
    }

    // A printout made from a job alone, with no window or dialog: the
    // program's own rows for a KP and for a listing handed the list's query;
    // the progress, the source seeing the job, the identifier, the filter
    // line, the texts on the report and the company logo of the database
    // the job is prepared on (no session database is open here).
    void printoutFromAJobAlone()
    {
        // The program's own designer, with every object the style step addresses.
        setDesignerFolder(QString());
        struct Back {
            lumo::Database &db;
            ~Back()
            {
                setDesignerFolder(QStringLiteral(LUMO_TEST_DATA "/designers"));
                db.execute(QStringLiteral("DELETE FROM dbfir"));
            }
        } back{db()};
        QImage logo(60, 30, QImage::Format_RGB32);
        logo.fill(QColor(10, 120, 200));
        QByteArray png;
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            QVERIFY(logo.save(&b, "PNG"));
        }
        db().execute(QStringLiteral("INSERT INTO dbfir (nazwa, Logo) VALUES ('Firma', ?)"),
                     {lumo::LogoStoredForm(png)});
        QVERIFY(!lumo::DaoDatabase());
        lumotest::ErrorCapture errors;
        lumo::BaseParSave(&db(), QStringLiteral("rapDOKKP1"), QStringLiteral("ID-KP"));
        const TekstyKontekst k = kontekst(db(), QStringLiteral("KP"), QStringLiteral("2"));
        lumo::PrintJob job = k;
        job.opcja = QStringLiteral("Drukuj");
        job.szablon = QStringLiteral("rapDOKKP1");
        job.opis = QStringLiteral("Dokument kasowy");
        job.format = QStringLiteral("A4");
        job.styl = lumo::RepStyle();
        job.styl->RapStandard = QStringLiteral("1");
        QList<int> steps;
        PreparedPrintout p = PreparePrintout(&db(), job, FindPrintTemplate(job.szablon), [&](int v) { steps << v; });
        QVERIFY(p);
        QCOMPARE(steps, (QList<int>{1, 5, 10, 20, 30, 50, 55, 60, 80, 100}));
        QCOMPARE(p.report->rows().rowCount(), 1);
        QCOMPARE(textOf(*p.report, "tytDokument"), QStringLiteral("Dowód wpłaty"));
        QCOMPARE(textOf(*p.report, "rapIdent"), QStringLiteral("ID-KP"));
        QCOMPARE(textOf(*p.report, "txtSlownie"),
                 QString::fromUtf8("jeden  tysiąc  dwieście  trzydzieści  cztery 50/100 PLN"));
        QCOMPARE(p.report->logo.size(), logo.size());
        QCOMPARE(p.report->logo.pixelColor(5, 5), QColor(10, 120, 200));
        QVERIFY(!p.report->object(QStringLiteral("picLogo")).suppressed);
        QCOMPARE(errors.labels(), QStringList());

        // A listing prints the query the job carries, with its filter line.
        lumo::PrintJob lista = k;
        lista.opcja = QStringLiteral("Podglad");
        lista.szablon = QStringLiteral("rapKADOK1");
        lista.styl = job.styl;
        lumo::RapLista q;
        q.dataControl = QStringLiteral("dataKADOK");
        q.select = QStringLiteral("kadok.Indrka, kadok.Inddok, kadok.Numer, kadok.data, kadok.Dotyczy, kadok.Ma, "
                                  "kadok.Wn");
        q.from = QStringLiteral("kadok");
        q.where = QStringLiteral("kadok.Inddok = ?");
        q.params = {QStringLiteral("KW")};
        q.orderBy = QStringLiteral("3");
        q.filtrOpis = QStringLiteral("Dokument = KW");
        lista.lista = q;
        RapZrodlo z = lumo::RapRecordSource(db(), lista, FindPrintTemplate(lista.szablon)->source);
        QVERIFY2(z.sql.contains(QStringLiteral("kadok.Inddok = ?")), qPrintable(z.sql));
        QCOMPARE(z.params, (QVariantList{QStringLiteral("KW")}));
        QCOMPARE(z.filtrOpis.value_or(QString()), QStringLiteral(" Dokument = KW"));
    }

    // The sources' own reasons, word for word: a listing whose list is not
    // handed over, a list that shows nothing, a text typed into "Kontrahent".
    void refusalReasons()
    {
        lumo::PrintJob job;
        job.opcja = QStringLiteral("Drukuj");
        job.szablon = QStringLiteral("rapKADOK1");
        const auto reason = [&] {
            const PreparedPrintout p = PreparePrintout(&db(), job, FindPrintTemplate(job.szablon));
            return p.refusal ? p.refusal->text : QStringLiteral("(wydruk powstał)");
        };
        QCOMPARE(reason(), QStringLiteral("Wydruk listy drukuje to, co pokazuje okno „Dokumenty kasowe”, a tego okna "
                                          "nie ma. Otwórz okno „Dokumenty kasowe” i wydrukuj jeszcze raz."));
        lumo::RapLista kontrahenci;
        kontrahenci.dataControl = QStringLiteral("dataSWKON");
        kontrahenci.select = QStringLiteral("swkon.Nazwa");
        kontrahenci.from = QStringLiteral("swkon");
        job.lista = kontrahenci; // another window's list
        QCOMPARE(reason(), QStringLiteral("Wydruk listy drukuje to, co pokazuje okno „Dokumenty kasowe”, a tego okna "
                                          "nie ma. Otwórz okno „Dokumenty kasowe” i wydrukuj jeszcze raz."));
        job.lista = lumo::RapLista();
        job.lista->dataControl = QStringLiteral("dataKADOK");
        QCOMPARE(reason(), QStringLiteral("Okno „Dokumenty kasowe” nie pokazuje żadnych danych, więc nie ma czego "
                                          "drukować."));

        job.szablon = QStringLiteral("rapRPDOK1");
        for (const lumo::RepParam &p : lumo::RepKatalogParametry(QStringLiteral("RPDOK"), 1))
            lumo::RepParamAdd(job.parametry, p);
        job.parametry.at(7).value = QStringLiteral("Kowalski");
        job.parametry.at(7).display = QStringLiteral("Kowalski");
        QCOMPARE(job.parametry.at(7).caption, QStringLiteral("Kontrahent"));
        QCOMPARE(reason(), QStringLiteral("Wydruk nie zostanie przygotowany: wartość parametru „Kontrahent” jest "
                                          "nieprawidłowa. Popraw parametry wydruku i spróbuj ponownie."));
    }

    // The page range of a print job: its copies and collation, all pages
    // without a first page whatever the last says, the asked range, the
    // first page alone for a one-page template.
    void printRange()
    {
        const PrintTemplate jedna = wiersz("rapJedna", "rapDOKKP1", {}, true);
        const PrintTemplate zwykla = wiersz("rapZwykla", "rapDOKKP1", {});
        struct Case {
            int kopie, od, do_;
            bool sortuj, jednaStrona;
            int from, to;
        };
        const Case cases[] = {
            {3, 0, 0, true, false, 1, 0}, {2, 2, 4, false, false, 2, 4}, {1, 0, 4, true, false, 1, 0},
            {1, 3, 1, true, false, 3, 3}, {1, 2, 5, true, true, 1, 1},
        };
        for (const Case &c : cases) {
            lumo::PrintJob job;
            job.kopie = c.kopie;
            job.sortuj = c.sortuj;
            job.odStrony = c.od;
            job.doStrony = c.do_;
            const PrintRange r = JobPrintRange(job, c.jednaStrona ? &jedna : &zwykla);
            QCOMPARE(r.copies, c.kopie);
            QCOMPARE(r.collate, c.sortuj);
            QCOMPARE(r.from, c.from);
            QCOMPARE(r.to, c.to);
        }
    }

    // A query the database refuses is an error for the caller to report.
    void refusedQueryThrows()
    {
        const PrintTemplate zly =
            wiersz("rapZly", "rapDOKKP1", [](lumo::Database &, const lumo::PrintJob &, RapZrodlo &z) {
                z.sql = QStringLiteral("SELECT Nie FROM Istnieje");
            });
        lumo::PrintJob job;
        job.szablon = QStringLiteral("rapZly");
        QVERIFY_THROWS_EXCEPTION(lumo::Error, PreparePrintout(&db(), job, &zly));
    }
};

LUMO_TEST(TstRepPrint)
#include "tst_repprint.moc"
