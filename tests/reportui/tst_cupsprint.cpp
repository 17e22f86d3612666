// Printing through a real CUPS queue: a private cupsd started by the test
// (tests/common/cupsfixture.h), Qt's CUPS print support, and poppler reading
// what the queue received.
#include <QPageRanges>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "common/cupsfixture.h"
#include "common/testregistry.h"

namespace {

// Two pages, each saying which it is.
void twoPages(QTextDocument &doc)
{
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("KP 12/2024 strona pierwsza"));
    QTextBlockFormat next;
    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(next);
    c.insertText(QStringLiteral("KP 12/2024 strona druga"));
}

// What poppler reads in a PDF: its text and its page count.
struct PdfRead {
    QString text;
    int pages = 0;
};

PdfRead readPdf(const QByteArray &pdf)
{
    PdfRead r;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return r;
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(-1);
    r.text = QString::fromUtf8(p.readAllStandardOutput());
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(-1);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            r.pages = line.mid(6).trimmed().toInt();
    return r;
}

// Page 1 of 1-2, 2 collated copies.
void chooseFirstPageTwice(QPrinter &printer)
{
    printer.setCopyCount(2);
    printer.setCollateCopies(true);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("1-1")));
}

} // namespace

class TstCupsPrint : public QObject {
    Q_OBJECT
private slots:
    // A job the scheduler keeps stopped (its backend failed under the
    // policy "retry-job") ends the wait at once, with the job's state and the
    // scheduler's error log, instead of waiting for ever.
    void stoppedJobEndsTheWaitLoudly()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        QString error;
        QVERIFY2(cups.failNextJob(&error), qPrintable(error));
        QTextDocument doc;
        twoPages(doc);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(cups.queueName());
        doc.print(&printer);
        QVERIFY(!cups.waitForJob(&error));
        QVERIFY2(error.contains(QLatin1String("error log")), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("did not complete")), qPrintable(error));
    }

    // A two-page document printed to the queue with 2 collated copies of
    // page 1: the queue gets page 1 alone, with the same text as the same
    // choice written to a PDF file, and CUPS keeps the copies and the
    // collation in the job for the printer.
    void printsPageRangeWithCopies()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(cups.queueName()),
                 qPrintable(QPrinterInfo::availablePrinterNames().join(QLatin1Char(','))));

        QTextDocument doc;
        twoPages(doc);

        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(cups.queueName());
        QVERIFY(printer.isValid());
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        printer.setDocName(QStringLiteral("KP 12/2024"));
        chooseFirstPageTwice(printer);
        doc.print(&printer);
        QCOMPARE(printer.printerState(), QPrinter::Idle);

        QString error;
        const auto job = cups.waitForJob(&error);
        QVERIFY2(job, qPrintable(error));
        QVERIFY(job->document.startsWith("%PDF"));
        const PdfRead printed = readPdf(job->document);
        QCOMPARE(printed.pages, 1);
        QVERIFY2(printed.text.contains(QStringLiteral("KP 12/2024 strona pierwsza")), qPrintable(printed.text));
        QVERIFY2(!printed.text.contains(QStringLiteral("strona druga")), qPrintable(printed.text));

        // The queue writes the document once; the copies are the job's.
        QCOMPARE(job->attribute(QStringLiteral("copies")), QStringLiteral("2"));
        QCOMPARE(job->attribute(QStringLiteral("Collate")), QStringLiteral("true"));
        // The program picks the pages itself: CUPS is not asked for a range.
        QVERIFY(!job->attributes.contains(QStringLiteral("page-ranges")));
        QCOMPARE(job->attribute(QStringLiteral("job-name")), QStringLiteral("KP 12/2024"));

        // The same choice written to a PDF file reads the same.
        QTemporaryDir dir;
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFileName(dir.filePath(QStringLiteral("kp.pdf")));
        chooseFirstPageTwice(pdf);
        doc.print(&pdf);
        QFile exported(pdf.outputFileName());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const PdfRead file = readPdf(exported.readAll());
        QCOMPARE(printed.text, file.text);
    }
};

LUMO_TEST(TstCupsPrint)
#include "tst_cupsprint.moc"
