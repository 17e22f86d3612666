// Two stations on one database file: station B (another process, a
// lumotest::OtherStation) saves a cash document every few milliseconds while
// this station shows a preview of 100,000 documents (counting, left open on
// page 1 and on the last page), writes it to PDF and exports it to CSV and
// xlsx. Every save of B goes through; between two actions this station holds
// nothing (B paused, the file can be taken at once and B's next save goes
// through); and each printout or file holds exactly the documents of one
// set: the 100,000 and B's first k, with the count and totals of that set.
// Nothing is timed: B's longest save is logged, never a bound.
#include "common/busystatements.h"
#include "common/otherstation.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/wydrukifixture.h"
#include "core/currency.h"
#include "core/database.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reporttestutil.h"
#include "platform/desktop.h"
#include "reportui/rapView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

constexpr int kDocuments = 100000;
// Register 1 holds the fixture's 7 documents and these, numbered on after them.
const char *kFill = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indfpl, Nazkon, Ma, Wn, Dotyczy, Indoso)
SELECT 1, (i + 7) || '/03/2024', '2024-03-' || printf('%02d', 1 + i % 28), 3, 2024,
       CASE WHEN i % 3 = 0 THEN 'KW' ELSE 'KP' END, 1, 1, 'Kontrahent ' || i,
       CASE WHEN i % 3 = 0 THEN NULL ELSE (i % 997) * 10000 + 5000 END,
       CASE WHEN i % 3 = 0 THEN (i % 991) * 10000 ELSE NULL END, 'za towar', 'AD'
FROM n;
)";
// Station B's documents: KP of 1,00 zł numbered from 900001/03/2024 on.
constexpr int kFirstB = 900000;

// Station B: saves a KP of 1,00 zł into register 1 every few milliseconds,
// each in its own transaction, numbered from 900001/03/2024 on; it has
// saved once before this station starts its printout.
class StationB : public lumotest::OtherStation {
public:
    explicit StationB(const QString &path) : OtherStation(path, save(), Continuous)
    {
        QVERIFY2(started() && saveOnce(), qPrintable(output()));
    }

private:
    static lumotest::StationSave save()
    {
        lumotest::StationSave s;
        s.sql = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indfpl, Nazkon, "
                               "Ma, Dotyczy, Uwagi, Indoso) VALUES (1, printf('%d/03/2024', 900000 + ?), "
                               "'2024-03-28', 3, 2024, 'KP', 1, 1, 'Stacja B', 10000, 'wpłata', 'stacja B', 'AD')");
        return s;
    }
};

QString money(qint64 raw) { return Currency::fromRaw(raw).format(2); }

// The door while B saves: a message is answered at once and kept (a
// printout refused because B's commits did not stop says so plainly).
class Recorded final : public lumo::Desktop {
public:
    Recorded() : m_before(lumo::setDesktop(this)) {}
    ~Recorded() override { lumo::setDesktop(m_before); }
    QStringList messages;
    lumo::MsgAnswer message(const lumo::MessageRequest &r) override
    {
        messages << r.text;
        return lumo::MsgAnswer::Ok;
    }
    bool inputBox(const QString &, const QString &, QString &, QWidget *) override { return false; }
    QString openFile(const lumo::FileRequest &) override { return QString(); }
    QString saveFile(const lumo::FileRequest &) override { return QString(); }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return QString(); }
    QString choosePrinter(const QString &, QWidget *) override { return QString(); }
    bool chooseColor(QColor &, QWidget *) override { return false; }
    bool shellOpen(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &, const QString &) override { return false; }
    bool keyState(lumo::KeyState) override { return false; }
    bool sendMail(const QString &, const QString &, const QString &, const QStringList &) override { return false; }

private:
    lumo::Desktop *m_before;
};

// What a printout refused under commits that never stop says.
const QString kRefused = QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych "
                                        "danych, a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za chwilę.");

} // namespace

class TstTwoStations : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    QTemporaryDir m_dir;
    qint64 m_ma = 0, m_wn = 0; // the totals without B's documents
    int m_count = 0;

    Database &db() { return *m_db->db; }

    // The listing by number, oldest first or (newestFirst) newest first.
    PrintJob printJob(const QString &opcja, bool newestFirst = false)
    {
        PrintJob job = wydrukitest::raport(QStringLiteral("rapRPDOK1"));
        job.opcja = opcja;
        if (newestFirst)
            for (RepParam &p : job.parametry.rows)
                if (p.clause == QLatin1String("SORT"))
                    p.value = QStringLiteral("DESC");
        return job;
    }
    PreparedPrintout prepare(const QString &opcja, bool newestFirst = false)
    {
        const PrintJob job = printJob(opcja, newestFirst);
        return PreparePrintout(&db(), job, FindPrintTemplate(job.szablon));
    }

    // Between two actions this station holds nothing: with B paused, no
    // statement of this station is busy, the file can be taken at once, and
    // a save of B goes through.
    void checkHoldsNothing(StationB &b)
    {
        b.pause();
        LUMO_VERIFY_NOTHING_BUSY(&db());
        LUMO_VERIFY_FILE_FREE(m_db->path);
        QString why;
        QVERIFY2(b.saveOnce(&why), qPrintable(why));
        b.resume();
    }

    // B's saves all went through.
    static void checkStation(StationB &b)
    {
        const lumotest::StationReport r = b.stop();
        QVERIFY2(r.ended, qPrintable(r.output));
        QVERIFY2(r.refused == 0, qPrintable(r.output));
    }

    // A printout of `count` documents holding B's documents `bs` (their
    // numbers less kFirstB) with these totals is one set: the 100,000 and
    // B's first k, with that set's count and totals.
    void checkSet(int count, QList<int> bs, const QString &ma, const QString &wn, const QString &what)
    {
        std::sort(bs.begin(), bs.end());
        const int k = count - m_count;
        QVERIFY2(k >= 0, qPrintable(what + QStringLiteral(": %1 documents").arg(count)));
        QList<int> want;
        for (int i = 1; i <= k; ++i)
            want << i;
        QVERIFY2(
            bs == want,
            qPrintable(what + QStringLiteral(": %1 documents, B's %2 of %3 listed").arg(count).arg(bs.size()).arg(k)));
        QCOMPARE(ma, money(m_ma + qint64(k) * 10000));
        QCOMPARE(wn, money(m_wn));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<lumotest::SchemaDatabase>(
            QStringLiteral("stacje.mdb"), QString::fromUtf8(wydrukitest::kSkrypt) + QLatin1String(kFill));
        QVERIFY(m_db->db);
        setDesignerFolder(QString());
        const auto sum = [&](const char *sql) { return db().scalar(QString::fromLatin1(sql)).toLongLong(); };
        m_count = int(sum("SELECT count(*) FROM kadok WHERE indrka = 1"));
        m_ma = sum("SELECT total(Ma) FROM kadok WHERE indrka = 1");
        m_wn = sum("SELECT total(Wn) FROM kadok WHERE indrka = 1");
        QCOMPARE(m_count, kDocuments + 7);
    }
    void cleanup() { db().execute(QStringLiteral("DELETE FROM kadok WHERE Uwagi = 'stacja B'")); }

    // The preview counts its pages and stays open on page 1, then on the
    // last page, while B saves; its pages show one set throughout, or, B's
    // commits never letting the set be one state, it is refused plainly and
    // closes.
    void previewLeftOpen()
    {
        StationB b(m_db->path);
        if (QTest::currentTestFailed())
            return;
        Recorded door;
        PreparedPrintout p = prepare(QStringLiteral("Podglad"));
        QVERIFY(p);
        QList<int> shown;
        QString ma, wn;
        int count = 0;
        {
            rapView v(p.report);
            v.show();
            // Counted, however long a loaded machine takes.
            while (!v.report()->pages().complete() && v.isVisible() && door.messages.isEmpty())
                QTest::qWait(10);
            if (!door.messages.isEmpty()) {
                qInfo("refused: B's commits did not stop");
                QCOMPARE(door.messages, QStringList{kRefused});
                QTRY_VERIFY(!v.isVisible());
                QVERIFY(v.report()->rowSet()->failed());
                checkStation(b);
                return;
            }
            QVERIFY(v.report()->pages().complete());
            checkHoldsNothing(b); // open on page 1
            if (QTest::currentTestFailed())
                return;
            v.command(QStringLiteral("Last"));
            QCoreApplication::processEvents();
            checkHoldsNothing(b); // open on the last page
            if (QTest::currentTestFailed())
                return;
            v.command(QStringLiteral("First"));
            v.command(QStringLiteral("Next"));
            // The footer of the last page, and B's documents on every page.
            Report &r = *v.report();
            const int pages = r.pageCount();
            // A number wrapped in its column is one text, its lines joined.
            static const QRegularExpression bNumber(QStringLiteral("\\b(9\\d{5})/"));
            for (int page = 1; page <= pages; ++page) {
                QString text;
                const ReportObject *before = nullptr;
                for (const PageText &t : PageTexts(r, page)) {
                    text += (t.object && t.object == before ? QString() : QStringLiteral("\n")) + t.text.trimmed();
                    before = t.object;
                    if (page == pages && t.object && t.object->summary == Summary::Count)
                        count = t.text.trimmed().toInt();
                    if (page == pages && t.object && t.object->summary == Summary::Sum)
                        (t.object->field.compare(QLatin1String("Ma"), Qt::CaseInsensitive) == 0 ? ma : wn) =
                            t.text.trimmed();
                }
                QRegularExpressionMatchIterator it = bNumber.globalMatch(text);
                while (it.hasNext())
                    shown << it.next().captured(1).toInt() - kFirstB;
            }
        }
        checkStation(b);
        checkSet(count, shown, ma, wn, QStringLiteral("preview"));
    }

    // A PDF, a CSV and an xlsx of the 100,000 written while B saves, each
    // read by its own reader. The data files list the newest first: B's
    // documents come first, so a file whose rows were counted before they
    // were read (a save between the two) leaves out its oldest documents.
    void filesWhileSaving_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("pdf") << int(ExpFormat::PDF) << false;
        QTest::newRow("csv") << int(ExpFormat::CSV) << true;
        QTest::newRow("xlsx") << int(ExpFormat::Excel80) << true;
    }
    void filesWhileSaving()
    {
        QFETCH(int, format);
        QFETCH(bool, newestFirst);
        StationB b(m_db->path);
        if (QTest::currentTestFailed())
            return;
        const QString file = m_dir.filePath(QStringLiteral("stacje.") + QLatin1String(QTest::currentDataTag()));
        try {
            PreparedPrintout p = prepare(QStringLiteral("Export"), newestFirst);
            QVERIFY(p);
            if (format == ExpFormat::PDF) {
                WritePdf(*p.report, file);
            } else {
                ExpOpcje o;
                o.CharFieldDelimiter = QStringLiteral(",");
                o.CharStringDelimiter = QStringLiteral("\"");
                o.ExcelTabHasColumnHeadings = true;
                ExportReport(*p.report, o, format, file);
            }
        } catch (const lumo::Error &e) {
            // B's commits never let the set be one state: refused plainly,
            // no file written, never a file short of a document.
            qInfo("refused: B's commits did not stop");
            QCOMPARE(e.error().description, kRefused);
            QCOMPARE(lumo::KindOf(e), lumo::ErrorKind::Changed);
            QVERIFY(!QFile::exists(file));
            checkStation(b);
            return;
        }
        checkHoldsNothing(b);
        if (QTest::currentTestFailed())
            return;
        checkStation(b);

        // The file as its reader sees it: the documents listed, B's among
        // them, the count and the totals.
        QJsonObject got;
        if (format == ExpFormat::PDF) {
            const QString text =
                reporttest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
            QList<int> bs;
            QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\b(9\\d{5})/")).globalMatch(text);
            while (it.hasNext())
                bs << it.next().captured(1).toInt() - kFirstB;
            const int pages = reporttest::pdfPageCount(file);
            // Every page says how many there are.
            QCOMPARE(text.count(QRegularExpression(QStringLiteral("Strona \\d+ z %1\\b").arg(pages))), pages);
            const QRegularExpressionMatch n =
                QRegularExpression(QStringLiteral("Liczba dokumentów:\\s+(\\d+)")).match(text);
            const QRegularExpressionMatch razem =
                QRegularExpression(QStringLiteral("Razem:\\s+([\\d  ]+,\\d\\d)\\s+([\\d  ]+,\\d\\d)")).match(text);
            QVERIFY2(n.hasMatch() && razem.hasMatch(), qPrintable(text.right(2000)));
            checkSet(n.captured(1).toInt(), bs, razem.captured(1).trimmed(), razem.captured(2).trimmed(),
                     QStringLiteral("PDF"));
            return;
        }
        // The data files: one row a document; amounts summed in grosze.
        const char *script = R"(
import csv, json, re, sys
from decimal import Decimal
path, kind = sys.argv[1], sys.argv[2]
if kind == 'csv':
    with open(path, encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
else:
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    rows = [[c for c in r] for r in wb.active.iter_rows(values_only=True)]
head = [str(h or '') for h in rows[0]]
num = next(i for i, h in enumerate(head) if h.startswith('Numer'))
cols = [i for i, h in enumerate(head) if h.startswith('Wpłat') or h.startswith('Wypłat')]
def grosze(v):
    if v is None or v == '':
        return 0
    if isinstance(v, (int, float)):
        return int((Decimal(str(v)) * 100).to_integral_value())
    return int(Decimal(str(v).replace('\xa0', '').replace(' ', '').replace(',', '.')) * 100)
docs = [r for r in rows[1:] if r[num] and re.match(r'^\d+/03/2024$', str(r[num]))]
b = [int(str(r[num]).split('/')[0]) - 900000 for r in docs if str(r[num]).startswith('9') and len(str(r[num]).split('/')[0]) == 6]
nums = [int(str(r[num]).split('/')[0]) for r in docs]
print(json.dumps({'head': head, 'n': len(docs), 'b': b, 'sums': [sum(grosze(r[c]) for r in docs) for c in cols],
                  'newestFirst': len(nums) > 1 and all(x > y for x, y in zip(nums, nums[1:]))}))
)";
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), file,
                  format == ExpFormat::CSV ? QStringLiteral("csv") : QStringLiteral("xlsx")});
        QVERIFY(py.waitForFinished(-1));
        got = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        QVERIFY2(!got.isEmpty(), qPrintable(QString::fromUtf8(py.readAllStandardError())));
        QCOMPARE(got.value(QStringLiteral("newestFirst")).toBool(), newestFirst);
        QList<int> bs;
        for (const auto &v : got.value(QStringLiteral("b")).toArray())
            bs << v.toInt();
        const QJsonArray sums = got.value(QStringLiteral("sums")).toArray();
        QVERIFY2(sums.size() == 2, qPrintable(QJsonDocument(got.value(QStringLiteral("head")).toArray()).toJson()));
        checkSet(got.value(QStringLiteral("n")).toInt(), bs, money(qint64(sums[0].toDouble()) * 100),
                 money(qint64(sums[1].toDouble()) * 100), QString::fromLatin1(QTest::currentDataTag()));
    }
};

LUMO_TEST(TstTwoStations)

#include "tst_twostations.moc"
