// "Raport - dokumenty kasowe" on a cash book where some contractors were
// typed by hand: for every template of the report and a table of report
// parameters, the count and the totals the report prints equal the cash
// book's for the same choices (counted here by a query of their own), the
// typed names print, and a contractor group leaves out the documents without
// a contractor card. Read from the laid-out pages and, once, from the PDF.
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/wydrukifixture.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reporttestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

const QStringList kSzablony{"rapRPDOK1", "rapRPDOK2", "rapRPDOK3", "rapRPDOK4", "rapRPDOK5"};

// What the report footer prints: the count and the totals of receipts and payments.
struct Razem {
    QString liczba, ma, wn;
    bool operator==(const Razem &) const = default;
};

QString opis(const Razem &r) { return QStringLiteral("%1 | %2 | %3").arg(r.liczba, r.ma, r.wn); }

// The footer's count and sums as the last page shows them.
Razem wydrukowane(Report &r)
{
    Razem out;
    const int last = r.pageCount();
    for (const PageText &t : PageTexts(r, last)) {
        if (!t.object || t.object->summary == Summary::None)
            continue;
        if (t.object->summary == Summary::Count)
            out.liczba = t.text.trimmed();
        else if (t.object->field.compare(QLatin1String("Ma"), Qt::CaseInsensitive) == 0)
            out.ma = t.text.trimmed();
        else if (t.object->field.compare(QLatin1String("Wn"), Qt::CaseInsensitive) == 0)
            out.wn = t.text.trimmed();
    }
    return out;
}

// Every text the pages show, one string.
QString tekstStron(Report &r)
{
    QString out;
    for (int p = 1; p <= r.pageCount(); ++p)
        for (const PageText &t : PageTexts(r, p))
            out += t.text + QLatin1Char('\n');
    return out;
}

} // namespace

class TstRaportDokumentow : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    Database &db() { return *m_db->db; }

    // The cash book's count and totals of register 1 under `where`.
    Razem ksiega(const QString &where, const QVariantList &values)
    {
        Recordset rs(db());
        rs.open(QStringLiteral("SELECT COUNT(*) AS n, SUM(Ma) AS ma, SUM(Wn) AS wn FROM kadok WHERE indrka = 1")
                    + (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
                values);
        const auto kwota = [&](const char *f) {
            return Currency::fromRaw(rs.value(QString::fromLatin1(f)).toLongLong()).format(2);
        };
        return {rs.value(QStringLiteral("n")).toString(), kwota("ma"), kwota("wn")};
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("raport.mdb"),
                                                          QString::fromUtf8(wydrukitest::kSkrypt));
        QVERIFY(m_db->db);
        setDesignerFolder(QString()); // the program's own designers
    }

    // Parameter rows: 2 "Od daty", 3 "Do daty", 4 "Dokument", 5 "Operacja",
    // 6 "Grupa kontrahentów", 7 "Kontrahent", 8 "Wyróżnik księgowy",
    // 9 "Forma płatności"; the cash book's own condition beside them.
    void totalsEqualTheCashBook_data()
    {
        QTest::addColumn<QVariantList>("rows");   // position, value, ...
        QTest::addColumn<QString>("where");       // over kadok alone
        QTest::addColumn<QVariantList>("values"); // of where
        QTest::addColumn<int>("wpisane");         // documents typed by hand among them
        QTest::newRow("wszystkie") << QVariantList{} << QString() << QVariantList{} << 3;
        QTest::newRow("od 2 do 10 marca")
            << QVariantList{2, QDate(2024, 3, 2), 3, QDate(2024, 3, 10)} << QStringLiteral("data BETWEEN ? AND ?")
            << QVariantList{QDate(2024, 3, 2), QDate(2024, 3, 10)} << 2;
        QTest::newRow("wypłaty") << QVariantList{4, QStringLiteral("KW")} << QStringLiteral("Inddok = 'KW'")
                                 << QVariantList{} << 2;
        QTest::newRow("operacja Zakup od 6 marca")
            << QVariantList{5, 2, 2, QDate(2024, 3, 6)} << QStringLiteral("Indopk = 2 AND data >= ?")
            << QVariantList{QDate(2024, 3, 6)} << 2;
        QTest::newRow("forma Karta płatnicza")
            << QVariantList{9, 2} << QStringLiteral("Indfpl = 2") << QVariantList{} << 2;
        QTest::newRow("wyróżnik Z") << QVariantList{8, QStringLiteral("Z")} << QStringLiteral("Indwks = 'Z'")
                                    << QVariantList{} << 2;
        // A group holds contractors with a card only.
        QTest::newRow("grupa Odbiorcy") << QVariantList{6, 1}
                                        << QStringLiteral("Indkon IN (SELECT Indkon FROM swkon WHERE Indgko = 1)")
                                        << QVariantList{} << 0;
        QTest::newRow("grupa Dostawcy, wypłaty")
            << QVariantList{6, 2, 4, QStringLiteral("KW")}
            << QStringLiteral("Inddok = 'KW' AND Indkon IN (SELECT Indkon FROM swkon WHERE Indgko = 2)")
            << QVariantList{} << 0;
        QTest::newRow("kontrahent Beta") << QVariantList{7, 2} << QStringLiteral("Indkon = 2") << QVariantList{} << 0;
    }
    void totalsEqualTheCashBook()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QString, where);
        QFETCH(QVariantList, values);
        QFETCH(int, wpisane);
        const Razem want = ksiega(where, values);
        QVERIFY(want.liczba.toInt() > 0);
        for (const QString &szablon : kSzablony) {
            PrintJob job = wydrukitest::raport(szablon);
            for (int i = 0; i + 1 < rows.size(); i += 2)
                job.parametry.at(rows.at(i).toInt()).value = rows.at(i + 1);
            PreparedPrintout p = PreparePrintout(&db(), job, FindPrintTemplate(szablon));
            QVERIFY2(p, qPrintable(szablon + QLatin1String(": ") + (p.refusal ? p.refusal->text : QString())));
            QCOMPARE(p.report->rows().rowCount(), want.liczba.toInt());
            const Razem got = wydrukowane(*p.report);
            QVERIFY2(got == want, qPrintable(szablon + QStringLiteral(": ") + opis(got)
                                             + QStringLiteral(" against the cash book's ") + opis(want)));
            // The typed names print where the template shows the contractor.
            if (szablon != QLatin1String("rapRPDOK1")) {
                const QString text = tekstStron(*p.report);
                int found = 0;
                for (const QString &name : wydrukitest::wpisaniRecznie())
                    found += text.contains(name) ? 1 : 0;
                QVERIFY2(found == wpisane, qPrintable(szablon + QLatin1Char('\n') + text));
            }
        }
    }

    // The same read by poppler from the PDF: the typed name, the count and
    // the totals of the cash book, in the contractor's order.
    void pdfOfTheReport()
    {
        PrintJob job = wydrukitest::raport(QStringLiteral("rapRPDOK2"));
        job.parametry.at(10).value = QStringLiteral("8"); // sorted by the contractor
        PreparedPrintout p = PreparePrintout(&db(), job, FindPrintTemplate(job.szablon));
        QVERIFY(p);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("raport.pdf"));
        WritePdf(*p.report, pdf);
        const QString shots = qEnvironmentVariable("LUMO_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile::remove(shots + QStringLiteral("/rapRPDOK2-wpisani.pdf"));
            QFile::copy(pdf, shots + QStringLiteral("/rapRPDOK2-wpisani.pdf"));
        }
        QCOMPARE(reporttest::pdfPageCount(pdf), 1);
        const QString text = reporttest::pdfPageText(pdf, 1);
        const Razem want = ksiega(QString(), {});
        for (const QString &w : wydrukitest::wpisaniRecznie() + QStringList{want.ma, want.wn})
            QVERIFY2(text.contains(w), qPrintable(QStringLiteral("no \"") + w + QStringLiteral("\" in\n") + text));
        QVERIFY2(text.indexOf(QStringLiteral("Anna Lis")) < text.indexOf(QStringLiteral("Beta S.A."))
                     && text.indexOf(QStringLiteral("Hurtownia Zielona")) < text.indexOf(QStringLiteral("Jan Nowak")),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(Razem|Liczba dokumentów):\\s+7\\b"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Razem:\\s+") + QRegularExpression::escape(want.ma)
                                                  + QStringLiteral("\\s+") + QRegularExpression::escape(want.wn))),
                 qPrintable(text));
    }
};

LUMO_TEST(TstRaportDokumentow)
#include "tst_raportdokumentow.moc"
