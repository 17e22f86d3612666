// A register's name as the printouts show it, of every length a file may
// hold (the windows take 20 characters; another program may have stored
// more): the cash document forms and the listings print it whole, and no
// word is drawn over another, read back from the PDF by poppler.
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/wydrukifixture.h"
#include "core/currency.h"
#include "reportengine/designerrows.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

// Two words of a page drawn over each other: their boxes share more than a
// sliver (lines of one paragraph touch, letters beside each other do not
// count).
bool over(const reporttest::PdfWord &a, const reporttest::PdfWord &b)
{
    const double x = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    const double y = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    const double lower = std::min(a.yMax - a.yMin, b.yMax - b.yMin);
    return x > 0.5 && y > lower * 0.3;
}

QStringList wordsOver(const QString &pdf, int page)
{
    const std::vector<reporttest::PdfWord> words = reporttest::pdfWords(pdf, page);
    QStringList out;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j)
            if (over(words[i], words[j]))
                out << QStringLiteral("„%1” over „%2”").arg(words[i].text, words[j].text);
    return out;
}

} // namespace

class TstNazwaRejestru : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("rejestr.mdb"),
                                                          QString::fromUtf8(wydrukitest::kSkrypt));
        QVERIFY(m_db->db);
        setDesignerFolder(QString());
    }

    // The forms, the listings and the cash reports that print the register's
    // name: at the 20 characters the windows take, at 28 and at 100 in wide
    // capitals, and at 255 (what another program may have stored).
    void nameNeverOverAnotherText_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<int>("dlugosc");
        for (const char *szablon :
             {"rapDOKKP1", "rapDOKKP2", "rapDOKKP3", "rapKADOK1", "rapKADOK2", "rapKADOK3", "rapKADOK4", "rapKADOK6",
              "rapDOKRK1", "rapDOKRK2", "rapDOKRK3", "rapDOKRK4", "rapDOKRK5", "rapDOKRK6"})
            for (int n : {20, 28, 100, 255})
                QTest::addRow("%s %d", szablon, n) << QString::fromLatin1(szablon) << n;
    }
    void nameNeverOverAnotherText()
    {
        QFETCH(QString, szablon);
        QFETCH(int, dlugosc);
        const QString nazwa = reporttest::fullText(QStringLiteral("KASA ODDZIAŁU WSCHÓD"), dlugosc).toUpper();
        QCOMPARE(nazwa.size(), dlugosc);
        PrintJob job;
        const bool formularz = szablon.startsWith(QLatin1String("rapDOKKP"));
        if (formularz) {
            job = wydrukitest::dokument(szablon, QStringLiteral("KP"), QStringLiteral("1/03/2024"), QDate(2024, 3, 1),
                                        Currency::fromInt(1250));
        } else if (szablon.startsWith(QLatin1String("rapDOKRK"))) {
            job = wydrukitest::dokument(szablon, QString(), QString(), QDate(), Currency());
            job.parRap = {1, QStringLiteral("RK 1/2024"), QDate(2024, 3, 5), QStringLiteral("AD")};
        } else {
            job = wydrukitest::dokument(szablon, QString(), QString(), QDate(), Currency());
        }
        job.rejestrNazwa = nazwa;
        const PrintTemplate &t = *FindPrintTemplate(szablon);
        std::shared_ptr<Report> r;
        if (szablon.startsWith(QLatin1String("rapKADOK"))) {
            // A listing of the document list: its rows as the list hands them.
            const TekstyKontekst k(job, m_db->db.get());
            r = RapCreate(t, k);
            r->bind(reporttest::designerRows(*r, 3, [](const report::FieldDef &f, int i) -> QVariant {
                switch (f.kind) {
                case FieldKind::Amount: return QVariant::fromValue(Currency::fromParts(100 + i, 50));
                case FieldKind::Date: return QDate(2024, 3, 1 + i);
                case FieldKind::Text: break;
                default: return i + 1;
                }
                return QStringLiteral("%1 %2").arg(f.name).arg(i + 1);
            }));
            t.texts(k, *r, false);
        } else {
            PreparedPrintout p = PreparePrintout(m_db->db.get(), job, &t);
            QVERIFY2(p.report, qPrintable(p.refusal ? p.refusal->text : QString()));
            r = p.report;
        }
        const QString pdf = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(szablon).arg(dlugosc));
        WritePdf(*r, pdf);
        const QString text = reporttest::squeezed(reporttest::pdfRawText(pdf));
        QVERIFY2(text.contains(reporttest::squeezed(nazwa)), qPrintable(text.left(300)));
        if (formularz)
            QVERIFY2(text.contains(QStringLiteral("Nrraportu:RK1/2024poz.1")), qPrintable(text.left(300)));
        for (int page = 1; page <= reporttest::pdfPageCount(pdf); ++page) {
            const QStringList bad = wordsOver(pdf, page);
            QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + bad.join(QStringLiteral("; "))));
        }
    }
};

LUMO_TEST(TstNazwaRejestru)
#include "tst_nazwarejestru.moc"
