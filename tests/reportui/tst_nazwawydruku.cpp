// The name a printed document carries through a real CUPS queue (a private
// cupsd): the print job's name and the title of the PDF the queue received
// are the printout's own name ("KP 2-03-2024", "Dokumenty kasowe"), safe as
// a file name (the PDF printer names its file after the job), never the
// designers' stored title.
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/cupsfixture.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/wydrukifixture.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportui/repprintui.h"

using namespace lumo;
using namespace lumo::report;

namespace {

// The PDF's title as poppler reads it.
QString pdfTitle(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return QString();
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(-1);
    const auto m = QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

class TstNazwaWydruku : public QObject {
    Q_OBJECT
    lumotest::PrivateCups m_cups;

private slots:
    void initTestCase()
    {
        setDesignerFolder(QString());
        LUMO_START_PRIVATE_CUPS(m_cups);
        QVERIFY(QPrinterInfo::availablePrinterNames().contains(m_cups.queueName()));
    }

    void printJobName_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("nazwa");
        QTest::newRow("KP") << QStringLiteral("rapDOKKP1") << QStringLiteral("KP 2-03-2024");
        QTest::newRow("KP, oryginał i kopia") << QStringLiteral("rapDOKKP2") << QStringLiteral("KP 2-03-2024");
        QTest::newRow("raport - dokumenty kasowe") << QStringLiteral("rapRPDOK1") << QStringLiteral("Dokumenty kasowe");
    }
    void printJobName()
    {
        QFETCH(QString, szablon);
        QFETCH(QString, nazwa);
        lumotest::SchemaDatabase sd(QStringLiteral("nazwa.mdb"), QString::fromUtf8(wydrukitest::kSkrypt));
        QVERIFY(sd.db);
        const PrintJob job = szablon.startsWith(QLatin1String("rapDOKKP"))
                                 ? wydrukitest::dokument(szablon, QStringLiteral("KP"), QStringLiteral("2/03/2024"),
                                                         QDate(2024, 3, 2), *Currency::parse(QStringLiteral("300,50")))
                                 : wydrukitest::raport(szablon);
        PreparedPrintout p = PreparePrintout(sd.db.get(), job, FindPrintTemplate(szablon));
        QVERIFY(p);

        PrintReportOn(*p.report, m_cups.queueName(), PrintRange{});
        QString why;
        const auto printed = m_cups.waitForJob(&why);
        QVERIFY2(printed, qPrintable(why));
        QCOMPARE(printed->attribute(QStringLiteral("job-name")), nazwa);
        QCOMPARE(pdfTitle(printed->document), nazwa);
    }
};

LUMO_TEST(TstNazwaWydruku)
#include "tst_nazwawydruku.moc"
