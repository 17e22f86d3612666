// The export options record filled per format, the option pages per format
// and the export dialog's file name rules.
#include "engine/reports/expopcje.h"
#include "common/testregistry.h"

#include <QTest>

using namespace lumo;

// The format-specific fill of the export record (ExpUstawFormat), the option pages per format, the
// extension swap and the safe-name rule are each tested on local values, so no slot depends on
// another's record.
class TstExpOpcje : public QObject {
    Q_OBJECT
private slots:
    // A format overwrites only its own fields: the separators of a CSV
    // export stay in the record through a later PDF export.
    void formatKeepsOtherFields()
    {
        ExpOpcje o;
        ExpParametry p;
        p.separator = QStringLiteral(";");
        p.delimiter = QStringLiteral("'");
        // CSV (code 5) takes its field and string separators from the parameters; the PDF call
        // after it gets nullptr, so PDF fields come from its defaults.
        ExpUstawFormat(o, 5, &p, QString());
        ExpUstawFormat(o, 31, nullptr, QString());
        // FormatType follows the last call, while the CSV separators below survive it.
        QCOMPARE(o.FormatType, qint16(31));
        QCOMPARE(o.CharFieldDelimiter, QStringLiteral(";"));
        QCOMPARE(o.CharStringDelimiter, QStringLiteral("'"));
        // Without parameters, PDF gets all pages, numbered 1 to 100.
        QCOMPARE(o.PDFExportAllPages, true);
        QCOMPARE(o.PDFFromPage, 1);
        QCOMPARE(o.PDFLastPageNumber, 100);
    }

    // The untouched dialog gives what the defaults give (only the PDF range
    // differs, all pages staying chosen).
    void dialogStartsAsDefaults()
    {
        // A default-constructed ExpParametry stands for the dialog as it opens, before any change.
        const ExpParametry untouched;
        for (const ExpFormatInfo &f : ExpFormaty()) {
            ExpOpcje a, b;
            // The nullptr call gives the defaults and the &untouched call gives the dialog's
            // values, with the same file name, so any difference comes from the parameters alone.
            ExpUstawFormat(a, f.code, nullptr, QStringLiteral("/tmp/r.html"));
            ExpUstawFormat(b, f.code, &untouched, QStringLiteral("/tmp/r.html"));
            // For PDF the untouched dialog's range ends at page 1 rather than the default's.
            // Copying the default's last page across lets the same field-by-field comparison serve
            // every format.
            if (f.code == 31) {
                QCOMPARE(b.PDFLastPageNumber, 1);
                b.PDFLastPageNumber = a.PDFLastPageNumber;
            }
            QCOMPARE(a.ExcelConstantColumnWidth, b.ExcelConstantColumnWidth);
            QCOMPARE(a.CharFieldDelimiter, b.CharFieldDelimiter);
            QCOMPARE(a.CharStringDelimiter, b.CharStringDelimiter);
            QCOMPARE(a.ExcelTabHasColumnHeadings, b.ExcelTabHasColumnHeadings);
            QCOMPARE(a.ExcelUseTabularFormat, b.ExcelUseTabularFormat);
            QCOMPARE(a.ExcelUseConstantColumnWidth, b.ExcelUseConstantColumnWidth);
            QCOMPARE(a.HTMLFileName, b.HTMLFileName);
            QCOMPARE(a.PDFLastPageNumber, b.PDFLastPageNumber);
            QCOMPARE(a.RTFLastPageNumber, b.RTFLastPageNumber);
            QCOMPARE(a.RTFExportAllPages, b.RTFExportAllPages);
        }
        ExpOpcje o;
        // Code 7 from the untouched dialog gets a comma as field separator and a double quote
        // around strings.
        ExpUstawFormat(o, 7, &untouched, QString());
        QCOMPARE(o.CharFieldDelimiter, QStringLiteral(","));
        QCOMPARE(o.CharStringDelimiter, QStringLiteral("\""));
    }

    void ranges()
    {
        ExpOpcje o;
        ExpParametry p;
        // The page range is taken from odStrony and doStrony only because wszystkie is false here.
        p.wszystkie = false;
        p.odStrony = 3;
        p.doStrony = 5;
        ExpUstawFormat(o, 31, &p, QString());
        QCOMPARE(o.PDFFromPage, 3);
        QCOMPARE(o.PDFLastPageNumber, 5);
        QCOMPARE(o.PDFExportAllPages, false);
        // RTF defaults differ from PDF's: all pages, but a range of 1 to 1 instead of 1 to 100.
        ExpUstawFormat(o, 35, nullptr, QString());
        QCOMPARE(o.RTFExportAllPages, true);
        QCOMPARE(o.RTFFirstPageNumber, 1);
        QCOMPARE(o.RTFLastPageNumber, 1);
    }

    // Width 0 keeps the width of an earlier Excel export (10 after a default
    // one, 0 with none); 10.5 goes to the even 10, 11.5 to 12.
    void excelWidth()
    {
        ExpParametry p;
        p.szerStala = true;
        p.szerKolumn = 0;
        ExpOpcje fresh;
        // A record with no earlier Excel export has nothing to keep, so width 0 stays 0 while the
        // constant-width flag is still set.
        ExpUstawFormat(fresh, 22, &p, QString());
        QCOMPARE(fresh.ExcelConstantColumnWidth, 0);
        QCOMPARE(fresh.ExcelUseConstantColumnWidth, true);
        ExpOpcje o;
        // A default export under code 28 leaves a width of 10, which the width-0 call under code
        // 22 then keeps.
        ExpUstawFormat(o, 28, nullptr, QString());
        ExpUstawFormat(o, 22, &p, QString());
        QCOMPARE(o.ExcelConstantColumnWidth, 10);
        p.szerKolumn = 10.5;
        // Code 30 writes the same width field, and the rounding shows under it.
        ExpUstawFormat(o, 30, &p, QString());
        QCOMPARE(o.ExcelConstantColumnWidth, 10);
        p.szerKolumn = 11.5;
        ExpUstawFormat(o, 30, &p, QString());
        QCOMPARE(o.ExcelConstantColumnWidth, 12);
    }

    void html()
    {
        ExpOpcje o;
        ExpParametry p;
        p.htmlStrony = p.htmlNawigator = true;
        // Code 25 copies the given path into HTMLFileName unchanged, and both page flags follow
        // the parameters.
        ExpUstawFormat(o, 25, &p, QStringLiteral("/dom/raport.html"));
        QCOMPARE(o.HTMLFileName, QStringLiteral("/dom/raport.html"));
        QVERIFY(o.HTMLEnableSeparatedPages && o.HTMLHasPageNavigator);
    }

    void pages_data()
    {
        // pages lists the option pages a format shows and front the one opened first. An unknown
        // code gives no pages and front -1.
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("front");
        QTest::newRow("CSV") << 5 << QList<int>{1} << 1;
        QTest::newRow("TTX") << 9 << QList<int>{1} << 1;
        QTest::newRow("Excel") << 28 << QList<int>{2} << 2;
        QTest::newRow("DHTML") << 32 << QList<int>{0, 3} << 0;
        QTest::newRow("PDF") << 31 << QList<int>{0} << 0;
        QTest::newRow("unknown") << 99 << QList<int>{} << -1;
    }
    void pages()
    {
        QFETCH(int, code);
        QFETCH(QList<int>, pages);
        QFETCH(int, front);
        const ExpStrony s = ExpStronyFormatu(code);
        // The pages container is copied into a QList so it can be compared whatever its own type.
        QCOMPARE(QList<int>(s.pages.begin(), s.pages.end()), pages);
        QCOMPARE(s.front, front);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("result");
        QTest::newRow("default to xlsx") << "/tmp/Raport.pdf" << 22 << "/tmp/Raport.xlsx";
        // The extension is cut at the first dot of the file name, so "a.b.pdf" loses ".b" too and
        // becomes "a.rtf".
        QTest::newRow("first dot kept") << "/tmp/a.b.pdf" << 35 << "/tmp/a.rtf";
        QTest::newRow("word") << "Raport.pdf" << 14 << "Raport.doc";
        QTest::newRow("no dot stays") << "/tmp/Raport" << 5 << "/tmp/Raport";
        // A dot in a folder name is not taken for an extension, and an unknown code leaves the
        // field as typed.
        QTest::newRow("dot in folder only") << "/tmp/x.y/Raport" << 5 << "/tmp/x.y/Raport";
        QTest::newRow("empty name") << "/tmp/" << 5 << "/tmp/";
        QTest::newRow("TTX") << "/tmp/r.csv" << 9 << "/tmp/r.ttx";
        QTest::newRow("unknown code") << "/tmp/r.csv" << 99 << "/tmp/r.csv";
    }
    void fileNames()
    {
        QFETCH(QString, field);
        QFETCH(int, code);
        QFETCH(QString, result);
        QCOMPARE(ExpZmienRozszerzenie(field, code), result);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // An empty name is replaced by "Raport", so the export never gets an empty file name.
        QTest::newRow("empty") << ""
                               << "Raport";
        QTest::newRow("slashes") << "KP/1\\2"
                                 << "KP-1-2";
        // Each of : * ? " < > | becomes a hyphen, like both slashes above, while Polish letters
        // pass through.
        QTest::newRow("other illegal") << "a:b*c?d\"e<f>g|h"
                                       << "a-b-c-d-e-f-g-h";
        QTest::newRow("Polish kept") << "Raport Łódź"
                                     << "Raport Łódź";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(ExpBezpiecznaNazwa(name), safe);
    }
};

LUMO_TEST(TstExpOpcje)
#include "tst_expopcje.moc"
