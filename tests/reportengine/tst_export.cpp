// The exporters on the synthetic listing, every file read back by a real
// reader of its format (Python's csv module, a DIF grammar, openpyxl,
// poppler, pandoc, Python's HTML parser): the rows, amounts and Polish
// letters equal the report's; a stopped or killed export keeps the old file.
#include "core/apperror.h"
#include "core/currency.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/exportfile.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/reportlayout.h"
#include "common/testregistry.h"
#include "reportengine/reporttestutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumo;
using namespace lumo::report;
using namespace reporttest;

namespace {

const QString kLongName = QStringLiteral("Zażółć \"gęślą\" jaźń, ŁÓDŹ; sp. z o.o.");

// The listing of 45 documents in three groups; the first contractor's name
// holds Polish letters, quotes, a comma and a semicolon.
std::unique_ptr<Report> fixture(int rows = 45)
{
    auto r = listing();
    r->bind(listingRows(rows, 20, kLongName));
    return r;
}

Currency totalMa(Report &r)
{
    Currency sum;
    const int col = r.rows().column(QStringLiteral("Ma"));
    for (int i = 0; i < r.rows().rowCount(); ++i)
        sum += r.rows().at(i, col).value<Currency>();
    return sum;
}

// Runs one of the readers beside this file (Debian's python3 with its
// packages) and reads its JSON answer.
QJsonValue python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
    if (!p.waitForFinished(-1))
        return {};
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning("%s", err.constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("r"));
}

QStringList rowOf(const QJsonArray &rows, int i)
{
    QStringList out;
    for (const QJsonValue &v : rows.at(i).toArray())
        out << v.toString();
    return out;
}

QString pandocText(const QString &rtf)
{
    return run(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                          QStringLiteral("plain"), QStringLiteral("--wrap=none"), rtf});
}

ExpOpcje defaultsFor(int code, const QString &file = QString())
{
    ExpOpcje o;
    ExpUstawFormat(o, code, nullptr, file);
    return o;
}

// A listing whose contractors are the given names; the last receipt is
// negative (-10,50 zł).
std::unique_ptr<Report> namesFixture(const QStringList &names)
{
    RowTable t;
    t.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"), QStringLiteral("Nazkon"),
                  QStringLiteral("Ma"), QStringLiteral("Wn"), QStringLiteral("Dotyczy")});
    for (int i = 1; i <= names.size(); ++i)
        t.appendRow({QStringLiteral("KP/%1").arg(i), QDate(2024, 3, 1).addDays(i), QStringLiteral("Grupa A"),
                     names[i - 1],
                     QVariant::fromValue(i == names.size() ? -Currency::fromParts(10, 50) : Currency::fromParts(i, 50)),
                     QVariant(), QStringLiteral("za towar")});
    auto r = listing();
    r->bind(std::move(t));
    return r;
}

// The options of an export the kill test and its helper run.
ExpOpcje killOptions(int code, const QString &file)
{
    ExpParametry p;
    p.htmlStrony = p.htmlNawigator = true;
    ExpOpcje o;
    ExpUstawFormat(o, code, &p, file);
    return o;
}

// Every entry of a folder, hidden ones and folders too, sorted.
QStringList entries(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// The description of the error an export throws (empty when it worked).
QString exportFailure(Report &r, int code, const QString &file)
{
    try {
        ExportReport(r, defaultsFor(code, file), code, file);
    } catch (const Error &e) {
        return e.error().description;
    }
    return QString();
}

// Runs a command and tells whether it ended well.
bool command(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3")));
        QVERIFY2(
            run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl; print(1)")})
                    .trimmed()
                == QLatin1String("1"),
            "python3-openpyxl is missing");
    }

    // The data files' plain amounts and ISO dates, written with their own
    // digits, read as the general formatters write them: rounding half to
    // even at the grosz, the sign of what rounds to zero, the extremes, and
    // years outside four digits.
    void plainAmountsAndDatesAsTheFormatters()
    {
        using detail::PlainValue;
        const qint64 raws[] = {0,
                               1,
                               49,
                               50,
                               150,
                               250,
                               51,
                               -50,
                               -150,
                               -151,
                               -1,
                               12345678,
                               -12345650,
                               99999999,
                               std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min()};
        for (qint64 raw : raws) {
            const Currency c = Currency::fromRaw(raw);
            QCOMPARE(PlainValue(QVariant::fromValue(c), FieldKind::Amount),
                     c.format(2, false).replace(QLatin1Char(','), QLatin1Char('.')));
        }
        const QDate dates[] = {QDate(2024, 3, 5),  QDate(1000, 1, 1),  QDate(9999, 12, 31),
                               QDate(999, 12, 31), QDate(10000, 1, 1), QDate(1, 1, 1)};
        for (const QDate &d : dates)
            QCOMPARE(PlainValue(QVariant(d), FieldKind::Date), d.toString(Qt::ISODate));
    }

    // The columns of the data formats: the details' fields, left to right,
    // headed by the page header's texts above them.
    void columns()
    {
        auto r = fixture();
        QStringList headings, fields;
        for (const ExportColumn &c : ExportColumns(*r)) {
            headings << c.heading;
            fields << c.field;
        }
        QCOMPARE(headings, QStringList({"Numer", "Data", "Kontrahent", "Wpłaty", "Wypłaty"}));
        QCOMPARE(fields, QStringList({"Numer", "data", "Nazkon", "Ma", "Wn"}));
    }

    void delimited_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<bool>("asReport");
        QTest::newRow("CSV defaults") << 5 << ","
                                      << "\"" << false;
        QTest::newRow("CSV ; and '") << 5 << ";"
                                     << "'" << false;
        QTest::newRow("TSV") << 6 << "\t"
                             << "\"" << false;
        QTest::newRow("character-separated") << 7 << "|"
                                             << "\"" << true;
        QTest::newRow("TTX") << 9 << "\t"
                             << "\"" << true;
    }
    void delimited()
    {
        QFETCH(int, code);
        QFETCH(QString, sep);
        QFETCH(QString, delim);
        QFETCH(bool, asReport);
        auto r = fixture();
        ExpParametry p;
        p.separator = sep;
        p.delimiter = delim;
        ExpOpcje o;
        ExpUstawFormat(o, code, &p, QString());
        const QString file = path(QStringLiteral("dane%1.txt").arg(code));
        ExportReport(*r, o, code, file);
        const QJsonArray rows = python(dataPath(QStringLiteral("read_csv.py")), {file, sep, delim}).toArray();
        QCOMPARE(rows.size(), 46);
        QCOMPARE(rowOf(rows, 0), QStringList({"Numer", "Data", "Kontrahent", "Wpłaty", "Wypłaty"}));
        const QStringList first = rowOf(rows, 1);
        QCOMPARE(first.value(0), QStringLiteral("KP/1"));
        QCOMPARE(first.value(2), kLongName);
        QCOMPARE(rowOf(rows, 2).value(2), QStringLiteral("Kontrahent 2 Łódź"));
        QCOMPARE(first.value(1), asReport ? QStringLiteral("02.03.2024") : QStringLiteral("2024-03-02"));
        QCOMPARE(rowOf(rows, 3).value(4), asReport ? QStringLiteral("3,00") : QStringLiteral("3.00"));
        QCOMPARE(first.value(4), QString()); // no payment: empty
        Currency sum;
        for (int i = 1; i < rows.size(); ++i) {
            auto c = Currency::parse(rowOf(rows, i).value(3));
            QVERIFY2(c, qPrintable(rowOf(rows, i).join(sep)));
            sum += *c;
        }
        QCOMPARE(sum.raw(), totalMa(*r).raw());
        // The separator and delimiter as given reach the file.
        const QByteArray raw = readAll(file);
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        QVERIFY(raw.contains((delim + "KP/1" + delim + sep).toUtf8()));
    }

    void dif()
    {
        auto r = fixture();
        const QString file = path(QStringLiteral("dane.dif"));
        ExportReport(*r, defaultsFor(2), 2, file);
        const QJsonArray rows = python(dataPath(QStringLiteral("read_dif.py")), {file}).toArray();
        QCOMPARE(rows.size(), 46);
        QCOMPARE(rowOf(rows, 0).value(3), QStringLiteral("Wpłaty"));
        QCOMPARE(rowOf(rows, 1).value(2), kLongName);
        QCOMPARE(rowOf(rows, 1).value(1), QStringLiteral("2024-03-02"));
        Currency sum;
        for (int i = 1; i < rows.size(); ++i)
            sum += *Currency::parse(rowOf(rows, i).value(3));
        QCOMPARE(sum.raw(), totalMa(*r).raw());
    }

    // Defaults: no headings, a row per record, sums as values; asked for:
    // headings, the groups' heading rows, sums as formulas with their results
    // stored, one width for every column.
    void xlsx_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("defaults") << false;
        QTest::newRow("headings, functions, as report, constant width") << true;
    }
    void xlsx()
    {
        QFETCH(bool, dialog);
        auto r = fixture();
        ExpParametry p;
        p.naglowki = p.funkcje = p.szerStala = true;
        p.wierszTabular = false;
        p.szerKolumn = 15;
        ExpOpcje o;
        ExpUstawFormat(o, 30, dialog ? &p : nullptr, QString());
        const QString file = path(QStringLiteral("arkusz.xlsx"));
        ExportReport(*r, o, 30, file);
        const QJsonObject book = python(dataPath(QStringLiteral("read_xlsx.py")), {file}).toObject();
        const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
        auto cell = [&](int row, int col) { return rows.at(row).toArray().at(col).toObject(); };
        int row = 0;
        if (dialog) {
            QCOMPARE(cell(0, 3).value(QStringLiteral("v")).toString(), QStringLiteral("Wpłaty"));
            QVERIFY(cell(0, 3).value(QStringLiteral("b")).toBool());
            QCOMPARE(cell(1, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Grupa A"));
            row = 2;
        }
        QCOMPARE(cell(row, 0).value(QStringLiteral("v")).toString(), QStringLiteral("KP/1"));
        QCOMPARE(cell(row, 1).value(QStringLiteral("v")).toString(), QStringLiteral("2024-03-02"));
        QCOMPARE(cell(row, 2).value(QStringLiteral("v")).toString(), kLongName);
        QCOMPARE(cell(row, 3).value(QStringLiteral("t")).toString(), QStringLiteral("float"));
        QCOMPARE(cell(row, 3).value(QStringLiteral("v")).toDouble(), 1.5);
        // Group A's sum row after its 20 records: 1,50 + ... + 20,50 = 220,00.
        const int sumRow = row + 20;
        QCOMPARE(cell(sumRow, 2).value(QStringLiteral("v")).toString(), QStringLiteral("Razem grupa"));
        QCOMPARE(cell(sumRow, 3).value(QStringLiteral("v")).toDouble(), 220.0);
        QCOMPARE(cell(sumRow, 3).value(QStringLiteral("f")).toString(),
                 dialog ? QStringLiteral("=SUBTOTAL(9,D3:D22)") : QString());
        // The report's sum row last: every receipt once, the inner sums left out.
        const QJsonArray last = rows.last().toArray();
        const double total = double(totalMa(*r).raw()) / Currency::Scale;
        QCOMPARE(last.at(3).toObject().value(QStringLiteral("v")).toDouble(), total);
        QCOMPARE(last.at(0).toObject().value(QStringLiteral("v")).toInt(), 45); // the count
        if (dialog)
            QCOMPARE(last.at(3).toObject().value(QStringLiteral("f")).toString(),
                     QStringLiteral("=SUBTOTAL(9,D2:D%1)").arg(rows.size() - 1));
        double details = 0;
        int records = 0;
        for (int i = 0; i < rows.size(); ++i)
            if (cell(i, 0).value(QStringLiteral("v")).toString().startsWith(QLatin1String("KP/"))) {
                details += cell(i, 3).value(QStringLiteral("v")).toDouble();
                ++records;
            }
        QCOMPARE(records, 45);
        QCOMPARE(details, total);
        const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
        if (dialog) // the stored width holds the cell padding: 15 shows as 15.71
            QCOMPARE(int(widths.value(QStringLiteral("C")).toDouble()), 15);
        else
            QVERIFY(widths.value(QStringLiteral("C")).toDouble() > widths.value(QStringLiteral("A")).toDouble());
    }

    void pdf()
    {
        auto r = fixture(120);
        const int pages = r->pageCount();
        QVERIFY(pages >= 3);
        const QString file = path(QStringLiteral("raport.pdf"));
        ExportReport(*r, defaultsFor(31), 31, file);
        QCOMPARE(pdfPageCount(file), pages);
        QVERIFY(pdfPageText(file, 1).contains(QStringLiteral("Zażółć \"gęślą\" jaźń")));
        ExpParametry p;
        p.wszystkie = false;
        p.odStrony = 2;
        p.doStrony = 3;
        ExpOpcje o;
        ExpUstawFormat(o, 31, &p, QString());
        ExportReport(*r, o, 31, file);
        QCOMPARE(pdfPageCount(file), 2);
        QVERIFY(pdfPageText(file, 1).contains(QStringLiteral("Strona 2 z %1").arg(pages)));
        // A range outside the report is refused, the file stays.
        p.odStrony = pages + 1;
        p.doStrony = pages + 5;
        ExpUstawFormat(o, 31, &p, QString());
        QVERIFY_THROWS_EXCEPTION(Error, ExportReport(*r, o, 31, file));
        QCOMPARE(pdfPageCount(file), 2);
    }

    // RTF and Word (RTF content) read by pandoc: every row, the Polish
    // letters, the sums; a page range leaves out the other pages.
    void rtf()
    {
        auto r = fixture(120);
        const int pages = r->pageCount();
        for (int code : {35, 14}) {
            const QString file = path(code == 35 ? QStringLiteral("raport.rtf") : QStringLiteral("raport.doc"));
            ExportReport(*r, defaultsFor(code), code, file);
            const QString text = pandocText(file);
            QVERIFY2(text.contains(QStringLiteral("Zestawienie dokumentów kasowych")), qPrintable(text.left(400)));
            QVERIFY(text.contains(kLongName));
            QVERIFY(text.contains(QStringLiteral("Kontrahent 120 Łódź")));
            for (int i = 1; i <= 120; ++i)
                QVERIFY2(text.contains(QStringLiteral("KP/%1\t").arg(i))
                             || text.contains(QStringLiteral("KP/%1 ").arg(i)),
                         qPrintable(QString::number(i)));
            QVERIFY(text.contains(totalMa(*r).format(2)));
            QVERIFY(text.contains(QStringLiteral("Strona %1 z %1").arg(pages)));
        }
        ExpParametry p;
        p.wszystkie = false;
        p.odStrony = p.doStrony = 1;
        ExpOpcje o;
        ExpUstawFormat(o, 35, &p, QString());
        const QString file = path(QStringLiteral("strona1.rtf"));
        ExportReport(*r, o, 35, file);
        const QString text = pandocText(file);
        QVERIFY(text.contains(QStringLiteral("KP/1")));
        QVERIFY(!text.contains(QStringLiteral("KP/120")));
        QVERIFY(!text.contains(QStringLiteral("Strona 2 z")));
    }

    void plainText()
    {
        auto r = fixture(120);
        const int pages = r->pageCount();
        const QString file = path(QStringLiteral("raport.txt"));
        ExportReport(*r, defaultsFor(8), 8, file);
        const QString text = QString::fromUtf8(readAll(file));
        QCOMPARE(text.count(QLatin1Char('\f')), pages - 1);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        const QString line = lines.filter(QStringLiteral("KP/2 ")).value(0);
        QVERIFY2(line.contains(QStringLiteral("Kontrahent 2 Łódź")), qPrintable(line));
        QVERIFY2(line.simplified().endsWith(QStringLiteral("2,50")), qPrintable(line));
        QVERIFY(text.contains(totalMa(*r).format(2)));
    }

    void html_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("HTML 3.2") << 24;
        QTest::newRow("HTML 3.2 extended") << 25;
        QTest::newRow("DHTML") << 32;
    }
    void html()
    {
        QFETCH(int, code);
        auto r = fixture(120);
        const int pages = r->pageCount();
        const QString file = path(QStringLiteral("raport%1.html").arg(code));
        const QStringList written = ExportReport(*r, defaultsFor(code, file), code, file);
        QCOMPARE(written, QStringList{file});
        const QJsonObject doc = python(dataPath(QStringLiteral("read_html.py")), {file}).toObject();
        QStringList texts;
        if (code == 32) {
            for (const QJsonValue &v : doc.value(QStringLiteral("divs")).toArray())
                texts << v.toString();
            QVERIFY(texts.contains(QStringLiteral("KP/7")));
            QVERIFY(texts.contains(QStringLiteral("Kontrahent 7 Łódź")));
            QVERIFY(texts.contains(QStringLiteral("7,50")));
            QVERIFY(texts.contains(kLongName));
            QVERIFY(texts.contains(totalMa(*r).format(2)));
            return;
        }
        // A table row per printed line: the record's row holds its cells in order.
        const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
        int records = 0;
        Currency sum;
        for (const QJsonValue &row : rows) {
            QStringList cells;
            for (const QJsonValue &c : row.toArray())
                if (!c.toString().isEmpty())
                    cells << c.toString();
            if (cells.value(0).startsWith(QLatin1String("KP/"))) {
                ++records;
                sum += *Currency::parse(cells.value(3));
                if (cells.value(0) == QLatin1String("KP/7"))
                    QCOMPARE(cells, QStringList({"KP/7", "08.03.2024", "Kontrahent 7 Łódź", "7,50"}));
                if (cells.value(0) == QLatin1String("KP/1"))
                    QCOMPARE(cells.value(2), kLongName);
            }
        }
        QCOMPARE(records, 120);
        QCOMPARE(sum.raw(), totalMa(*r).raw());
        Q_UNUSED(pages);
    }

    // Separated pages: a file a page, each with the navigator whose links
    // lead to files that exist; DHTML keeps one file.
    void htmlPages()
    {
        auto r = fixture(120);
        const int pages = r->pageCount();
        ExpParametry p;
        p.htmlStrony = p.htmlNawigator = true;
        ExpOpcje o;
        const QString file = path(QStringLiteral("strony/raport.html"));
        QDir().mkpath(path(QStringLiteral("strony")));
        ExpUstawFormat(o, 24, &p, file);
        const QStringList written = ExportReport(*r, o, 24, file);
        QCOMPARE(written.size(), pages);
        QCOMPARE(written.value(1), path(QStringLiteral("strony/raport_2.html")));
        const QJsonObject doc = python(dataPath(QStringLiteral("read_html.py")), {written.value(1)}).toObject();
        const QJsonArray links = doc.value(QStringLiteral("links")).toArray();
        QCOMPARE(links.size(), 4);
        for (const QJsonValue &l : links)
            QVERIFY2(QFile::exists(path(QStringLiteral("strony/")) + l.toString()), qPrintable(l.toString()));
        QCOMPARE(links.at(1).toString(), QStringLiteral("raport.html"));
        ExpUstawFormat(o, 32, &p, file);
        QCOMPARE(ExportReport(*r, o, 32, path(QStringLiteral("d.html"))).size(), 1);
    }

    // A stopped export (and one that fails part-way) leaves the file that
    // was there, and no temporary file beside it.
    void stoppedKeepsOldFile_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {2, 5, 6, 7, 8, 9, 14, 22, 24, 25, 31, 32, 35})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void stoppedKeepsOldFile()
    {
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stary.plik"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stara treść");
        }
        auto r = fixture(120);
        int calls = 0;
        const ExportProgress stop = [&](int, int) { return ++calls < 2; };
        QVERIFY_THROWS_EXCEPTION(Error, ExportReport(*r, defaultsFor(code, file), code, file, stop));
        QCOMPARE(readAll(file), QByteArray("stara treść"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"stary.plik"});
    }

    // An export killed part-way: this program started again exports a long
    // listing slowly and is killed while writing; the old file is whole.
    void killedKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("raport.csv"));
        const QString marker = dir.filePath(QStringLiteral("zaczete"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stary raport");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMO_EXPORT_KILL"), file);
        env.insert(QStringLiteral("LUMO_EXPORT_MARKER"), marker);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-class"), QStringLiteral("ExportKillHelper")});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(marker) == "dalej" || child.state() != QProcess::Running, 60000);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        child.waitForFinished();
        QCOMPARE(readAll(file), QByteArray("stary raport"));
        // The half-written file lies in the killed run's work folder only.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"raport.csv", "zaczete"}));
    }

    // What a killed export leaves (its private work folder with the PDF,
    // workbook or pages written so far) is gone after the next export to the
    // same folder.
    void killedWorkGoesAtNextExport_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("PDF") << 31;
        QTest::newRow("Excel") << 30;
        QTest::newRow("HTML, a file a page") << 24;
    }
    void killedWorkGoesAtNextExport()
    {
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString file = dir.filePath(code == 24 ? QStringLiteral("raport.html") : QStringLiteral("raport.plik"));
        const QString marker = dir.filePath(QStringLiteral("zaczete"));
        auto leftovers = [&] {
            QStringList names = entries(dir.path());
            names.removeAll(QFileInfo(file).fileName());
            names.removeAll(QStringLiteral("zaczete"));
            return names;
        };
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMO_EXPORT_KILL"), file);
        env.insert(QStringLiteral("LUMO_EXPORT_MARKER"), marker);
        env.insert(QStringLiteral("LUMO_EXPORT_FORMAT"), QString::number(code));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-class"), QStringLiteral("ExportKillHelper")});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(marker) == "dalej" || child.state() != QProcess::Running, 60000);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        child.waitForFinished();
        QVERIFY(!leftovers().isEmpty()); // the killed run's work is there
        auto r = fixture(120);
        QStringList expected{QStringLiteral("zaczete")};
        for (const QString &f : ExportReport(*r, killOptions(code, file), code, file))
            expected << QFileInfo(f).fileName();
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
    }

    // A replaced file keeps its mode and group (a shared file stays shared);
    // a new one gets the mode the user's files get (umask).
    void fileAccess_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {5, 24, 30, 31})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void fileAccess()
    {
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("wspolny.plik"));
        {
            QFile f(shared);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stara treść");
        }
        const struct group *staff = ::getgrnam("staff");
        const gid_t gid = staff ? staff->gr_gid : 50;
        if (::chown(QFile::encodeName(shared).constData(), uid_t(-1), gid) != 0)
            QSKIP("the file's group cannot be changed here");
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0664) == 0);
        const mode_t mask = ::umask(007);
        auto r = fixture();
        const QString failed = exportFailure(*r, code, shared);
        const QString fresh = dir.filePath(QStringLiteral("nowy.plik"));
        const QString failedFresh = exportFailure(*r, code, fresh);
        ::umask(mask);
        QCOMPARE(failed, QString());
        QCOMPARE(failedFresh, QString());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(shared).constData(), &st) == 0);
        QVERIFY(readAll(shared) != QByteArray("stara treść"));
        QCOMPARE(st.st_mode & 07777, mode_t(0664));
        QCOMPARE(st.st_gid, gid);
        QVERIFY(::stat(QFile::encodeName(fresh).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0660));
    }

    // Why an export failed is said in Polish: a name longer than the disk
    // takes (names of up to 255 bytes are written), a missing folder.
    void nameAndFolderErrors()
    {
        QTemporaryDir dir;
        auto r = fixture();
        for (int bytes : {249, 252, 255}) {
            const QString file = dir.filePath(QString(bytes - 4, QLatin1Char('x')) + QStringLiteral(".csv"));
            QCOMPARE(exportFailure(*r, 5, file), QString());
            QVERIFY(QFile::exists(file));
        }
        const QString tooLong = QStringLiteral("nazwa pliku jest za długa");
        QVERIFY(exportFailure(*r, 5, dir.filePath(QString(252, QLatin1Char('x')) + QStringLiteral(".csv")))
                    .contains(tooLong));
        // 128 Polish letters are 256 bytes.
        QVERIFY(exportFailure(*r, 31, dir.filePath(QString(128, QChar(u'ł')))).contains(tooLong));
        // The name fits, the pages' names ("_2", "_3"...) would not.
        ExpParametry p;
        p.htmlStrony = true;
        ExpOpcje o;
        const QString html = dir.filePath(QString(249, QLatin1Char('h')) + QStringLiteral(".html"));
        ExpUstawFormat(o, 24, &p, html);
        QString why;
        try {
            ExportReport(*r, o, 24, html);
        } catch (const Error &e) {
            why = e.error().description;
        }
        QVERIFY2(why.contains(tooLong), qPrintable(why));
        QVERIFY(exportFailure(*r, 30, dir.filePath(QStringLiteral("brak/raport.xlsx")))
                    .contains(QStringLiteral("folder nie istnieje")));
        QCOMPARE(entries(dir.path()).filter(QStringLiteral(".lumo")), QStringList());
    }

    // A full disk and a read-only one: the reason in Polish, the old file
    // whole, nothing left beside it.
    void fullAndReadOnlyDisk_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {5, 24, 30, 31})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void fullAndReadOnlyDisk()
    {
        QFETCH(int, code);
        if (::geteuid() != 0)
            QSKIP("a small disk is mounted for this test, which needs root");
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("dysk"));
        QVERIFY(QDir().mkpath(disk));
        if (!command(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                               QStringLiteral("size=256k"), QStringLiteral("tmpfs"), disk}))
            QSKIP("a tmpfs cannot be mounted here");
        struct Unmount {
            QString at;
            // Lazily: libxlsxwriter keeps its file open after a failed close.
            ~Unmount() { command(QStringLiteral("umount"), {QStringLiteral("-l"), at}); }
        } unmount{disk};
        const QString file = QDir(disk).filePath(QStringLiteral("raport.plik"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stara treść");
        }
        auto r = fixture(120);
        auto polishOnly = [](const QString &why) {
            for (const char *english : {"rror", "nknown", "space", "device", "denied", "ermission", "ead-only"})
                if (why.contains(QLatin1String(english)))
                    return false;
            return true;
        };
        QVERIFY(command(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk}));
        QString why = exportFailure(*r, code, file);
        QVERIFY2(why.contains(QStringLiteral("tylko do odczytu")), qPrintable(why));
        QVERIFY2(polishOnly(why), qPrintable(why));
        QVERIFY(command(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), disk}));

        {
            QFile fill(QDir(disk).filePath(QStringLiteral("zajete")));
            QVERIFY(fill.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
        }
        why = exportFailure(*r, code, file);
        QVERIFY2(why.contains(QStringLiteral("brak miejsca na dysku")), qPrintable(why));
        QVERIFY2(polishOnly(why), qPrintable(why));
        QCOMPARE(readAll(file), QByteArray("stara treść"));
        QCOMPARE(entries(disk), (QStringList{"raport.plik", "zajete"}));
    }

    // Texts a spreadsheet would take for formulas (or whose leading tab or
    // CR it would drop) are written as text, after an apostrophe; amounts
    // stay numbers, a negative one too. Without a text delimiter a separator,
    // quote or line break in a name still leaves every line its five fields.
    void formulasAndShape_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("delim");
        QTest::newRow("CSV") << 5 << ","
                             << "\"";
        QTest::newRow("CSV, no delimiter") << 5 << "," << QString();
        QTest::newRow("CSV ; and '") << 5 << ";"
                                     << "'";
        QTest::newRow("TSV, no delimiter") << 6 << "\t" << QString();
        QTest::newRow("character |, no delimiter") << 7 << "|" << QString();
        QTest::newRow("TTX") << 9 << "\t"
                             << "\"";
    }
    void formulasAndShape()
    {
        QFETCH(int, code);
        QFETCH(QString, sep);
        QFETCH(QString, delim);
        // Each name, and whether it is written as a text cell (apostrophe).
        const QList<std::pair<QString, bool>> cases{
            {QStringLiteral("=HYPERLINK(\"http://example.invalid/\";\"Kliknij\")"), true},
            {QStringLiteral("=1+1"), true},
            {QStringLiteral("+48 600 100 200"), true},
            {QStringLiteral("-zwrot"), true},
            {QStringLiteral("@SUM(A1:A9)"), true},
            {QStringLiteral("\tz tabulatorem"), true},
            {QStringLiteral("\rz powrotem karetki"), true},
            // A spreadsheet that trims the blanks would read a formula.
            {QStringLiteral("  =1+1"), true},
            {QStringLiteral(" +48 600"), true},
            {QStringLiteral("   @SUM(A1:A9)"), true},
            {QStringLiteral("\u00a0-zwrot"), true},
            {QStringLiteral("  Spacje na początku"), false},
            {QStringLiteral("Kowalski, Nowak; i s-ka | \"Wspólnicy\""), false},
            {QStringLiteral("wiersz\npierwszy\r\ndrugi"), false},
            {QStringLiteral("Zwykła Łódź"), false},
        };
        QStringList names;
        for (const auto &c : cases)
            names << c.first;
        auto r = namesFixture(names);
        ExpParametry p;
        p.separator = sep;
        p.delimiter = delim;
        ExpOpcje o;
        ExpUstawFormat(o, code, &p, QString());
        const QString file = path(QStringLiteral("formuly%1.txt").arg(code));
        ExportReport(*r, o, code, file);
        const QString quote = code == 9 || delim.isEmpty() ? QStringLiteral("\"") : delim;
        const QJsonArray rows = python(dataPath(QStringLiteral("read_csv.py")), {file, sep, quote}).toArray();
        QCOMPARE(rows.size(), names.size() + 1);
        for (int i = 1; i < rows.size(); ++i) {
            const QStringList row = rowOf(rows, i);
            QCOMPARE(row.size(), 5);
            const auto &[name, asText] = cases[i - 1];
            QCOMPARE(row[2], asText ? QLatin1Char('\'') + name : name);
            const auto amount = Currency::parse(row[3]);
            QVERIFY2(amount, qPrintable(row[3]));
            QCOMPARE(amount->raw(),
                     (i == names.size() ? -Currency::fromParts(10, 50) : Currency::fromParts(i, 50)).raw());
        }
        QVERIFY(rowOf(rows, names.size())[3].startsWith(QLatin1Char('-')));
    }

    // The same files opened by LibreOffice, where it is installed: the names
    // are texts, none a formula, and the amounts (a negative one too) numbers.
    void formulasStayTextInLibreOffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        const QStringList names{QStringLiteral("=1+1"),
                                QStringLiteral("=HYPERLINK(\"http://example.invalid/\";\"Kliknij\")"),
                                QStringLiteral("+48 600 100 200"),
                                QStringLiteral("@SUM(A1:A9)"),
                                QStringLiteral("-zwrot"),
                                QStringLiteral("Kowalski, Nowak")};
        auto r = namesFixture(names);
        QTemporaryDir dir;
        QStringList files;
        for (const QString &delim : {QStringLiteral("\""), QString()}) {
            ExpParametry p;
            p.delimiter = delim;
            ExpOpcje o;
            ExpUstawFormat(o, 5, &p, QString());
            files << dir.filePath(delim.isEmpty() ? QStringLiteral("bez.csv") : QStringLiteral("z.csv"));
            ExportReport(*r, o, 5, files.last());
        }
        QProcess lo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        lo.setProcessEnvironment(env);
        lo.start(soffice,
                 QStringList{QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                             QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--outdir"), dir.path()}
                     + files);
        QVERIFY(lo.waitForFinished(-1));
        for (const QString &csv : std::as_const(files)) {
            const QString xlsx = csv.chopped(3) + QStringLiteral("xlsx");
            QVERIFY2(QFile::exists(xlsx), lo.readAllStandardError().constData());
            const QJsonArray rows = python(dataPath(QStringLiteral("read_xlsx.py")), {xlsx})
                                        .toObject()
                                        .value(QStringLiteral("rows"))
                                        .toArray();
            QCOMPARE(rows.size(), names.size() + 1);
            for (int i = 1; i < rows.size(); ++i) {
                const QJsonArray row = rows[i].toArray();
                const QJsonObject name = row[2].toObject(), amount = row[3].toObject();
                QVERIFY2(name.value(QStringLiteral("f")).isNull(),
                         qPrintable(name.value(QStringLiteral("f")).toString()));
                const QString expected =
                    names[i - 1].front() == QLatin1Char('K') ? names[i - 1] : QLatin1Char('\'') + names[i - 1];
                QCOMPARE(name.value(QStringLiteral("v")).toString(), expected);
                QVERIFY2(amount.value(QStringLiteral("v")).isDouble(),
                         qPrintable(amount.value(QStringLiteral("t")).toString()));
            }
            QCOMPARE(rows.last().toArray()[3].toObject().value(QStringLiteral("v")).toDouble(), -10.5);
        }
    }

    // The navigator of separated HTML pages under a name holding markup,
    // "%1", "#" and "?": every link names its page's file, no tag comes from
    // the name, and each page says its number of the whole.
    void htmlNavigatorEscapesName()
    {
        auto r = fixture(120);
        const int pages = r->pageCount();
        QVERIFY(pages >= 3);
        const QString folder = path(QStringLiteral("nazwy"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/raport\"><script>alert(1)%1 #x?y&amp;.html");
        ExpParametry p;
        p.htmlStrony = p.htmlNawigator = true;
        ExpOpcje o;
        ExpUstawFormat(o, 24, &p, file);
        const QStringList written = ExportReport(*r, o, 24, file);
        QCOMPARE(written.size(), pages);
        for (int i = 0; i < pages; ++i) {
            const QJsonObject doc = python(dataPath(QStringLiteral("read_html.py")), {written[i]}).toObject();
            QVERIFY(!doc.value(QStringLiteral("tags")).toArray().contains(QStringLiteral("script")));
            const QJsonArray links = doc.value(QStringLiteral("links")).toArray();
            QCOMPARE(links.size(), i == 0 || i == pages - 1 ? 3 : 4);
            for (const QJsonValue &l : links) {
                const QString name = QUrl::fromPercentEncoding(l.toString().toUtf8());
                QVERIFY2(written.contains(folder + QLatin1Char('/') + name), qPrintable(l.toString()));
            }
            QCOMPARE(QUrl::fromPercentEncoding(links.last().toString().toUtf8()), QFileInfo(written.last()).fileName());
            const QJsonArray nav = doc.value(QStringLiteral("nav")).toArray();
            QCOMPARE(nav.size(), 1);
            QVERIFY2(nav[0].toString().endsWith(QStringLiteral("Strona %1 z %2").arg(i + 1).arg(pages)),
                     qPrintable(nav[0].toString()));
        }
    }
};

// Started with LUMO_EXPORT_KILL set: exports a long listing to that file in
// the format LUMO_EXPORT_FORMAT (CSV without it), touching the marker when
// it starts, writing "dalej" into it at the next step of the export and
// stopping there for good; it is killed before it ends.
class ExportKillHelper : public QObject {
    Q_OBJECT
public:
    ExportKillHelper()
    {
        const QString file = qEnvironmentVariable("LUMO_EXPORT_KILL");
        if (file.isEmpty())
            return;
        auto r = listing();
        r->bind(listingRows(20000));
        const QString marker = qEnvironmentVariable("LUMO_EXPORT_MARKER");
        const int code =
            qEnvironmentVariableIsSet("LUMO_EXPORT_FORMAT") ? qEnvironmentVariableIntValue("LUMO_EXPORT_FORMAT") : 5;
        int calls = 0;
        ExportReport(*r, killOptions(code, file), code, file, [&](int, int) {
            if (++calls == 1) {
                QFile m(marker);
                m.open(QIODevice::WriteOnly);
                return true;
            }
            // Part of the listing written: it says so in the marker and
            // stops here for good (no clock: the test kills it while it
            // writes, however slow the machine).
            QFile m(marker);
            m.open(QIODevice::WriteOnly);
            m.write("dalej");
            m.close();
            for (;;)
                QThread::msleep(1000);
        });
        std::_Exit(3); // never reached in the test: the parent kills first
    }
};

LUMO_TEST(TstExport)
LUMO_HELPER(ExportKillHelper)
#include "tst_export.moc"
