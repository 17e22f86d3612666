// The report engine on a synthetic listing: pages, sections, groups and sums,
// split and kept-together sections, names, binding and output devices, read
// back through poppler.
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordset.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"
#include "reportengine/rowset.h"
#include "common/testregistry.h"

#include <sqlcipher/sqlite3.h>
#include "reportengine/reporttestutil.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/mount.h>

Q_DECLARE_METATYPE(lumo::report::RowSetReads::SortedRead)

using namespace lumo::report;
using namespace reporttest;

namespace {

QString errorText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const lumo::Error &e) {
        return e.error().description;
    }
    return QString();
}

QString allText(const QString &pdf, int pages)
{
    QString t;
    for (int n = 1; n <= pages; ++n)
        t += pdfPageText(pdf, n);
    return t;
}

// The page (1-based) whose text holds `what`; 0 when none does.
int pageOf(const QString &pdf, int pages, const QString &what)
{
    for (int n = 1; n <= pages; ++n)
        if (pdfPageText(pdf, n).contains(what))
            return n;
    return 0;
}

// Counts the rows a query gives as SQLite steps to them (a result column).
int g_rowsStepped = 0;
void countRow(sqlite3_context *c, int, sqlite3_value **)
{
    ++g_rowsStepped;
    sqlite3_result_int(c, g_rowsStepped);
}

// The rows of listingRows in a table `docs`, as the program stores them
// (amounts in ten-thousandths, dates as text), in the order of `id`.
std::unique_ptr<lumo::Database> listingDatabase(const QString &file, const RowTable &t,
                                                const QString &password = QString())
{
    lumo::OpenOptions o;
    o.create = true;
    o.password = password;
    auto db = lumo::Database::open(file, o);
    db->execute(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Data TEXT, Grupa TEXT, "
                               "Nazkon TEXT, Ma INTEGER, Wn INTEGER, Dotyczy TEXT)"));
    db->execute(QStringLiteral("BEGIN"));
    for (int r = 0; r < t.rowCount(); ++r) {
        const auto money = [&](int c) {
            const QVariant v = t.at(r, c);
            return v.isNull() ? QVariant() : QVariant(v.value<lumo::Currency>().raw());
        };
        db->execute(QStringLiteral("INSERT INTO docs (Numer, Data, Grupa, Nazkon, Ma, Wn, Dotyczy) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {t.at(r, 0), t.at(r, 1).toDate().toString(Qt::ISODate), t.at(r, 2), t.at(r, 3), money(4), money(5),
                     t.at(r, 6)});
    }
    db->execute(QStringLiteral("COMMIT"));
    sqlite3_create_function(db->handle(), "krok", 0, SQLITE_UTF8, nullptr, countRow, nullptr, nullptr);
    return db;
}

// Its argument, a millisecond later: a sort key that takes its time.
void slowly(sqlite3_context *c, int, sqlite3_value **v)
{
    QThread::msleep(1);
    sqlite3_result_value(c, v[0]);
}

// Fails the row whose id is g_failAt ("awaria(id)"), as a read failing
// half-way through a query.
int g_failAt = 0;
void failingRow(sqlite3_context *c, int, sqlite3_value **v)
{
    if (sqlite3_value_int(v[0]) == g_failAt)
        sqlite3_result_error(c, "wiersz nie do odczytu", -1);
    else
        sqlite3_result_int(c, 0);
}

// Every regular file this process has open (deleted ones too), read
// through its descriptor: whether any holds `text`; `store` gets the size
// of the printout's set's own file (0: none open).
bool openFilesHold(const QByteArray &text, qint64 &store)
{
    store = 0;
    bool found = false;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (!target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1String("/dev/"))
            || target.startsWith(QLatin1String("/proc/")) || !QFileInfo(fd.filePath()).isFile())
            continue;
        QFile f(fd.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (target.contains(QLatin1String("lumo-zbior")))
            store = f.size();
        QByteArray tail;
        while (!f.atEnd() && !found) {
            const QByteArray chunk = tail + f.read(1 << 20);
            found = chunk.contains(text);
            tail = chunk.right(text.size());
        }
    }
    return found;
}

// A tmpfs of `size` at a folder, gone with the object (root only); read
// only: nothing can be written there, not even by root.
struct SmallDisk {
    QByteArray folder;
    bool mounted = false;
    SmallDisk(const QString &at, const char *size, bool readOnly = false) : folder(QFile::encodeName(at))
    {
        QDir().mkpath(at);
        mounted = ::mount("tmpfs", folder.constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                          (QByteArray("size=") + size).constData())
                  == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets' reads held to `rows` each (0: as time allows) by limits(); between
// every two, whether another connection to the file could begin a write at
// once (no busy wait).
struct FreeBetweenReads {
    std::unique_ptr<lumo::Database> other;
    int rows = 0;
    int reads = 0, free = 0;
    FreeBetweenReads(const QString &file, int rows) : other(lumo::Database::open(file, lumo::OpenOptions{})), rows(rows)
    {
        sqlite3_busy_timeout(other->handle(), 0);
    }
    RowSetReads limits()
    {
        return {rows, [this](int) {
                    ++reads;
                    if (sqlite3_exec(other->handle(), "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr)
                        == SQLITE_OK)
                        ++free;
                }};
    }
};

// The numbers of a report's rows in its set's order, and of a query's
// second column in the engine's order.
QStringList numbersOf(Report &r)
{
    QStringList out;
    const RowTable &set = r.rows();
    for (int i = 0; i < set.rowCount(); ++i)
        out << set.at(i, set.column(QStringLiteral("Numer"))).toString();
    return out;
}
QStringList numbersOf(lumo::Database &db, const QString &sql)
{
    QStringList out;
    lumo::Statement st(db, sql);
    while (st.step())
        out << st.value(1).toString();
    return out;
}

} // namespace

class TstReportEngine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void listingPages()
    {
        auto r = listing();
        r->bind(listingRows(95));
        const QString pdf = path(QStringLiteral("listing.pdf"));
        WritePdf(*r, pdf);
        const int pages = r->pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QCOMPARE(pdfPageCount(pdf), pages);

        QString all;
        for (int n = 1; n <= pages; ++n) {
            const QString t = pdfPageText(pdf, n);
            all += t;
            // page header and footer on every page, "Strona N z M" right on both
            QVERIFY2(t.contains(QStringLiteral("Firma Zażółć gęślą jaźń")), qPrintable(t));
            QVERIFY(t.contains(QStringLiteral("Stopka strony")));
            QCOMPARE(t.count(QStringLiteral("Strona %1 z %2").arg(n).arg(pages)), 2);
            // the report header once, on the first page; the footer once, on the last
            QCOMPARE(t.contains(QStringLiteral("Zestawienie dokumentów kasowych")), n == 1);
            QCOMPARE(t.contains(QStringLiteral("Koniec raportu")), n == pages);
        }
        // every row once, none doubled at a page end
        QCOMPARE(all.count(QRegularExpression(QStringLiteral("KP/\\d+ "))), 95);
        // group sums: receipts i,50 of the group's rows, payments i on every third row
        for (int g = 0; g < 5; ++g) {
            lumo::Currency ma, wn;
            for (int i = g * 20 + 1; i <= std::min(95, g * 20 + 20); ++i) {
                ma += lumo::Currency::fromParts(i, 50);
                if (i % 3 == 0)
                    wn += lumo::Currency::fromInt(i);
            }
            const QRegularExpression line(
                QStringLiteral("Razem grupa\\s+%1\\s+%2\\s")
                    .arg(QRegularExpression::escape(ma.format(2)), QRegularExpression::escape(wn.format(2))));
            QVERIFY2(all.contains(line), qPrintable(line.pattern()));
        }
        QVERIFY2(all.contains(QRegularExpression(QStringLiteral("95\\s+Razem raport\\s+4 607,50\\s+1 488,00"))),
                 qPrintable(all.right(800)));
        QCOMPARE(all.count(QRegularExpression(QStringLiteral("Grupa:\\s+Grupa [A-E]"))), 5);

        // the fonts are embedded
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!lines.isEmpty());
        for (const QString &l : lines)
            QVERIFY2(l.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))),
                     qPrintable(fonts));
    }

    // The count sets no text of a row where nothing of it can grow and lays
    // the others out as they are drawn; a page drawn is laid out whole from
    // the count's start. On rows of every kind (names that wrap, break into
    // paragraphs or are Null, amounts too wide for their column, Null dates
    // and amounts) every row is drawn once, in order, on the pages counted:
    // a height the count took wrongly would draw a row twice or not at all.
    void theCountedPagesDrawEveryRowOnce()
    {
        RowTable t;
        t.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"),
                      QStringLiteral("Nazkon"), QStringLiteral("Ma"), QStringLiteral("Wn"), QStringLiteral("Dotyczy")});
        const int n = 400;
        for (int i = 1; i <= n; ++i) {
            QVariant name = QStringLiteral("Kontrahent %1").arg(i);
            if (i % 7 == 0)
                name = QStringLiteral("Przedsiębiorstwo Handlowo Usługowe Zażółć ").repeated(i % 5 + 1);
            else if (i % 11 == 0)
                name = QVariant();
            else if (i % 13 == 0)
                name = QStringLiteral("Łódź\nul. Długa %1").arg(i);
            const QVariant ma = i % 17 == 0   ? QVariant::fromValue(lumo::Currency::fromParts(123456789012, 34))
                                : i % 23 == 0 ? QVariant()
                                              : QVariant::fromValue(lumo::Currency::fromParts(i, 50));
            const QVariant data = i % 19 == 0 ? QVariant() : QVariant(QDate(2024, 3, 1).addDays(i % 28));
            t.appendRow({QStringLiteral("KP/%1").arg(i), data, QStringLiteral("Grupa ") + QChar(u'A' + (i - 1) / 90),
                         name, ma, QVariant(), QStringLiteral("za towar")});
        }
        auto r = listing();
        r->bind(t);
        const int pages = r->pageCount();
        QVERIFY(pages > 5);
        QStringList drawn;
        for (int page = 1; page <= pages; ++page)
            for (const PageText &pt : PageTexts(*r, page))
                if (pt.object && pt.object->name == QLatin1String("txtNumer"))
                    drawn << pt.text;
        QStringList want;
        for (int i = 1; i <= n; ++i)
            want << QStringLiteral("KP/%1").arg(i);
        QCOMPARE(drawn, want);
    }

    void canGrowTextCrossesPageEnd()
    {
        QStringList words{QStringLiteral("Początek")};
        for (int i = 1; i <= 500; ++i)
            words << QStringLiteral("słowo%1").arg(i);
        words << QStringLiteral("Koniec");
        auto r = listing();
        r->bind(listingRows(5, 20, words.join(QLatin1Char(' '))));
        const QString pdf = path(QStringLiteral("grow.pdf"));
        WritePdf(*r, pdf);
        const int pages = r->pageCount();
        QVERIFY(pages >= 2);
        const QString all = allText(pdf, pages);
        for (int i = 1; i <= 500; ++i)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("słowo%1\\b").arg(i))), 1);
        QCOMPARE(pageOf(pdf, pages, QStringLiteral("Początek")), 1);
        QVERIFY(pageOf(pdf, pages, QStringLiteral("Koniec ")) >= 2);
        QCOMPARE(pageOf(pdf, pages, QStringLiteral("KP/2 ")), pageOf(pdf, pages, QStringLiteral("Koniec ")));
        // the row's other fields print once, beside its first line
        QCOMPARE(all.count(QStringLiteral("KP/1 ")), 1);
    }

    void keepTogetherMovesTheWholeSection()
    {
        for (bool keep : {true, false}) {
            auto r = listing();
            Section &footer = r->section(QStringLiteral("Section6"));
            footer.height = 8000;
            footer.keepTogether = keep;
            r->object(QStringLiteral("txtKoniec")).top = 7600;
            r->bind(listingRows(30));
            const QString pdf = path(QStringLiteral("keep.pdf"));
            WritePdf(*r, pdf);
            const int pages = r->pageCount();
            const int last = pageOf(pdf, pages, QStringLiteral("KP/30 "));
            const int sums = pageOf(pdf, pages, QStringLiteral("Razem raport"));
            const int end = pageOf(pdf, pages, QStringLiteral("Koniec raportu"));
            // The closing sums and the footer, too tall for the rest of the
            // last row's page, take the last row with them: no page holds
            // only the sums.
            QVERIFY(last >= 2);
            QCOMPARE(end, last);
            QCOMPARE(sums, last);
            QVERIFY(pageOf(pdf, pages, QStringLiteral("KP/29 ")) < last);
        }
    }

    void namesAreCheckedAndReported()
    {
        auto r = listing();
        QVERIFY(errorText([&] { r->object(QStringLiteral("nieMa")); }).contains(QStringLiteral("nieMa")));
        QVERIFY(errorText([&] { r->section(QStringLiteral("Section99")); }).contains(QStringLiteral("Section99")));
        QVERIFY(r->findObject(QStringLiteral("nagRap6")) == nullptr);
        lumo::report::RowTable noWn;
        noWn.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"),
                         QStringLiteral("Nazkon"), QStringLiteral("Ma"), QStringLiteral("Dotyczy")});
        QVERIFY(errorText([&] { r->bind(noWn); }).contains(QStringLiteral("Wn")));

        QFile f(dataPath(QStringLiteral("listing.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString json = QString::fromUtf8(f.readAll());
        const struct {
            const char *from, *to, *named;
        } cases[] = {
            {"\"canGrow\": true", "\"canGrow\": true, \"colour\": \"red\"", "colour"},
            {"\"field\": \"Wn\", \"left\"", "\"field\": \"Kwota\", \"left\"", "Kwota"},
            {"\"type\": \"box\"", "\"type\": \"ellipse\"", "ellipse"},
            {"\"group\": \"Grupa1\", \"height\": 320", "\"group\": \"Grupa9\", \"height\": 320", "Grupa9"},
            {"\"title\":", "\"code\": \"rapBrak\", \"title\":", "rapBrak"},
            {"\"name\": \"kolWn\"", "\"name\": \"kolMa\"", "kolMa"},
            {"\"special\": \"pageNofM\", \"align\"", "\"special\": \"stronaNzM\", \"align\"", "stronaNzM"},
        };
        for (const auto &c : cases) {
            QString changed = json;
            QVERIFY2(changed.contains(QLatin1String(c.from)), c.from);
            changed.replace(changed.indexOf(QLatin1String(c.from)), int(strlen(c.from)), QLatin1String(c.to));
            const QString err = errorText([&] { LoadDesignerJson(changed.toUtf8(), QStringLiteral("test")); });
            QVERIFY2(err.contains(QLatin1String(c.named)), qPrintable(c.named + QStringLiteral(": ") + err));
        }
    }

    void bindsARecordsetByNameWithoutCase()
    {
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(path(QStringLiteral("r.db")), o);
        db->execute(QStringLiteral("CREATE TABLE karap (numer TEXT, data TEXT, ma NUMERIC)"));
        db->execute(QStringLiteral("CREATE TABLE kadok (numer TEXT, rap TEXT)"));
        db->execute(QStringLiteral("INSERT INTO karap VALUES ('RK/5', '2024-03-05', 12345000)"));
        db->execute(QStringLiteral("INSERT INTO kadok VALUES ('KP/77', 'RK/5')"));
        auto r = LoadDesignerJson(R"({"name": "rapPola", "fields": [
              {"name": "karap.Numer", "kind": "text"}, {"name": "kadok.Numer", "kind": "text"},
              {"name": "Data", "kind": "date"}, {"name": "SumaMa", "kind": "amount"}],
            "sections": [{"name": "Section1", "kind": "details", "height": 300, "objects": [
              {"type": "field", "name": "txtRap", "field": "karap.numer", "left": 0, "width": 2000, "height": 300},
              {"type": "field", "name": "txtDok", "field": "KADOK.NUMER", "left": 2000, "width": 2000, "height": 300},
              {"type": "field", "name": "datData", "field": "Data", "left": 4000, "width": 2000, "height": 300},
              {"type": "field", "name": "numMa", "field": "SumaMa", "left": 6000, "width": 2000, "height": 300}]}]})",
                                  QStringLiteral("rapPola"));
        lumo::Recordset rs(*db);
        rs.open(QStringLiteral("SELECT k.numer AS \"KARAP.NUMER\", d.numer AS \"kadok.numer\", k.data AS DATA, "
                               "k.ma AS summa_extra, k.ma AS sumama FROM karap k JOIN kadok d ON d.rap = k.numer"));
        r->bind(rs);
        const QString pdf = path(QStringLiteral("bind.pdf"));
        WritePdf(*r, pdf);
        QVERIFY2(
            pdfPageText(pdf, 1).contains(QRegularExpression(QStringLiteral("RK/5\\s+KP/77\\s+05.03.2024\\s+1 234,50"))),
            qPrintable(pdfPageText(pdf, 1)));

        lumo::Recordset missing(*db);
        missing.open(QStringLiteral("SELECT numer AS \"karap.Numer\", data, ma AS SumaMa FROM karap"));
        QVERIFY(errorText([&] { r->bind(missing); }).contains(QStringLiteral("kadok.Numer")));
    }

    // A report bound to a query lays out the very pages of the same rows
    // bound as a table (groups, sums, grown names, "Strona N z M"), and its
    // exports write the same files. "Dotyczy", which it does not print, is
    // never read: made an amount here, its text would fail to convert.
    void aQueryPrintsThePagesOfItsRows()
    {
        const RowTable rows = listingRows(300, 23, QStringLiteral("Przedsiębiorstwo ") + QString(60, u'x'));
        auto db = listingDatabase(path(QStringLiteral("q.db")), rows);
        auto table = listing();
        auto query = listing();
        for (Report *r : {table.get(), query.get()})
            r->fields[size_t(r->fieldIndex(QStringLiteral("Dotyczy")))].kind = FieldKind::Amount;
        table->bind(rows);
        query->bind(*db, QStringLiteral("SELECT * FROM docs ORDER BY id"));
        const int pages = table->pageCount();
        QVERIFY(pages >= 5);
        QCOMPARE(query->pageCount(), pages);
        for (int n = 1; n <= pages; ++n) {
            const std::vector<PageText> a = PageTexts(*table, n), b = PageTexts(*query, n);
            QCOMPARE(b.size(), a.size());
            for (size_t i = 0; i < a.size(); ++i) {
                QCOMPARE(b[i].text, a[i].text);
                QCOMPARE(b[i].rect, a[i].rect);
            }
        }
        for (int n : {1, pages / 2, pages})
            QCOMPARE(PageImage(*query, n, 72), PageImage(*table, n, 72));
        for (int code : {lumo::ExpFormat::CSV, lumo::ExpFormat::DIF, lumo::ExpFormat::Excel80}) {
            const QString a = path(QStringLiteral("t%1").arg(code)), b = path(QStringLiteral("q%1").arg(code));
            ExportReport(
                *table,
                [&] {
                    lumo::ExpOpcje o;
                    lumo::ExpUstawFormat(o, code, nullptr, a);
                    return o;
                }(),
                code, a);
            ExportReport(
                *query,
                [&] {
                    lumo::ExpOpcje o;
                    lumo::ExpUstawFormat(o, code, nullptr, b);
                    return o;
                }(),
                code, b);
            if (code != lumo::ExpFormat::Excel80) // a workbook carries its time of writing
                QCOMPARE(fileBytes(b), fileBytes(a));
            QVERIFY(!fileBytes(b).isEmpty());
        }
    }

    // Page 1 is laid out from the first rows of the query, before the rest
    // is taken (a preview's set taken in part); its page count reads "…"
    // until every page is laid out.
    void pageOneComesBeforeTheCount()
    {
        const RowTable rows = listingRows(2000, 40);
        auto db = listingDatabase(path(QStringLiteral("p1.db")), rows);
        auto r = listing();
        g_rowsStepped = 0;
        r->bind(*db, QStringLiteral("SELECT *, krok() AS krok FROM docs ORDER BY id"), {}, 1);
        Pages &pages = r->pages();
        QVERIFY(pages.reach(1));
        const QImage first = PageImage(*r, 1, 72);
        QVERIFY(!pages.complete());
        QCOMPARE(pages.known(), 1);
        QVERIFY2(g_rowsStepped < 200, qPrintable(QString::number(g_rowsStepped)));
        const auto header = [&] {
            for (const PageText &t : PageTexts(*r, 1))
                if (t.text.startsWith(QLatin1String("Strona")))
                    return t.text;
            return QString();
        };
        QCOMPARE(header(), QStringLiteral("Strona 1 z …"));
        const int count = r->pageCount();
        QVERIFY(pages.complete());
        QCOMPARE(header(), QStringLiteral("Strona 1 z %1").arg(count));
        QVERIFY(PageImage(*r, 1, 72) != first);
        // The query was read once, and the pages drawn read the set only.
        QCOMPARE(g_rowsStepped, 2000);
        for (int n = count; n >= 1; --n)
            PageTexts(*r, n);
        QCOMPARE(g_rowsStepped, 2000);
    }

    // A report's rows are taken in one read, then the file is let go:
    // another connection writes at once at every step (in the middle of
    // the count, between output and the next page), and what it writes
    // shows in the next printout, never in this one. A set taken in part
    // (a preview's first page) holds its read only until it is whole.
    void aSetHoldsNothingOfTheFile()
    {
        auto db = listingDatabase(path(QStringLiteral("lock.db")), listingRows(400));
        const QString sql = QStringLiteral("SELECT * FROM docs ORDER BY id");
        auto other = lumo::Database::open(path(QStringLiteral("lock.db")), lumo::OpenOptions{});
        sqlite3_busy_timeout(other->handle(), 0);
        const auto writes = [&](const char *change) {
            return sqlite3_exec(other->handle(), change, nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        auto table = listing();
        table->bind(listingRows(400));
        const int pages = table->pageCount();

        auto r = listing();
        r->bind(*db, sql);
        QVERIFY(r->pages().reach(2));
        QVERIFY(writes("DELETE FROM docs WHERE id > 200")); // the count stands in the middle of its rows
        WritePdf(*r, path(QStringLiteral("lock.pdf")));
        QVERIFY(writes("UPDATE docs SET Nazkon = 'Zmieniony'"));
        QCOMPARE(r->pageCount(), pages);
        QCOMPARE(pdfPageCount(path(QStringLiteral("lock.pdf"))), pages);
        for (int page : {1, pages}) {
            QStringList got, want;
            for (const PageText &t : PageTexts(*r, page))
                got << t.text;
            for (const PageText &t : PageTexts(*table, page))
                want << t.text;
            QCOMPARE(got, want);
        }
        auto next = listing();
        next->bind(*db, sql);
        QCOMPARE(next->rowCount(), 200);
        QCOMPARE(next->value(0, QStringLiteral("Nazkon")).toString(), QStringLiteral("Zmieniony"));

        auto part = listing();
        part->bind(*db, sql, {}, 1);
        QVERIFY(part->pages().reach(1));
        QVERIFY(!writes("UPDATE docs SET Nazkon = 'Trzeci'")); // page 1 shown, the rest not yet taken
        QCOMPARE(part->rowCount(), 200);
        QVERIFY(writes("UPDATE docs SET Nazkon = 'Trzeci'"));
        QCOMPARE(part->value(199, QStringLiteral("Nazkon")).toString(), QStringLiteral("Zmieniony"));
    }

    // A set is whole or it fails: a take that fails half-way (a query
    // failing at a row, a temporary folder too small for the set) fails
    // every later use of the set alike (the count, a page, an export, the
    // rows), holds nothing of the file, and writes no file.
    void aSetThatFailedFailsEveryUse_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("readRows");
        QTest::addColumn<QByteArray>("disk");
        QTest::addColumn<QString>("says");
        // A set sorted in its store: taken in the key's walk at once, or
        // sorted by the engine in one read (each way chosen, whatever the
        // machine's speed).
        QTest::addColumn<RowSetReads::SortedRead>("sorted");
        const auto timed = RowSetReads::SortedRead::Timed;
        QTest::newRow("a row failing, short reads")
            << "docs.rowid" << 1500 << 100 << QByteArray() << "wiersz nie do odczytu" << timed;
        QTest::newRow("a row failing, reads as long as time allows")
            << "docs.rowid" << 1500 << 0 << QByteArray() << "wiersz nie do odczytu" << timed;
        QTest::newRow("a row failing, one read (no row key)")
            << "id" << 1500 << 0 << QByteArray() << "wiersz nie do odczytu" << timed;
        QTest::newRow("a full temporary folder")
            << "docs.rowid" << 0 << 0 << QByteArray("1m") << "zabrakło miejsca" << timed;
        QTest::newRow("a full temporary folder, sorted in the store")
            << "docs.Nazkon, docs.rowid" << 0 << 0 << QByteArray("1m") << "zabrakło miejsca"
            << RowSetReads::SortedRead::Never;
        QTest::newRow("a full temporary folder, sorted by the engine in one read")
            << "docs.Nazkon, docs.rowid" << 0 << 0 << QByteArray("1m") << "zabrakło miejsca"
            << RowSetReads::SortedRead::Whole;
        QTest::newRow("a full temporary folder, one read")
            << "id" << 0 << 0 << QByteArray("1m") << "zabrakło miejsca" << timed;
        QTest::newRow("a temporary folder that cannot be written")
            << "docs.rowid" << 0 << 0 << QByteArray("-") << "w folderze tymczasowym" << timed;
    }
    // Binds the failing listing over `docs` in `order`: keyed (short
    // reads) when the order ends in the row key, else in one read.
    static void bindDocs(Report &r, lumo::Database &db, const QString &order, int first, int readRows = 0,
                         RowSetReads::SortedRead sorted = RowSetReads::SortedRead::Timed)
    {
        RowSetReads reads{readRows, {}};
        reads.sortedRead = sorted;
        if (order.endsWith(QLatin1String("docs.rowid")))
            r.bind(db, docsQuery(db, order, QStringLiteral("*, awaria(id) AS awaria")), first, reads);
        else
            r.bind(db, QStringLiteral("SELECT *, awaria(id) AS awaria FROM docs ORDER BY ") + order, {}, first);
    }
    void aSetThatFailedFailsEveryUse()
    {
        QFETCH(QString, order);
        QFETCH(int, failAt);
        QFETCH(int, readRows);
        QFETCH(QByteArray, disk);
        QFETCH(QString, says);
        QFETCH(RowSetReads::SortedRead, sorted);
        const QString name = QStringLiteral("fail%1.db").arg(qHash(QByteArray(QTest::currentDataTag())));
        const RowTable rows = listingRows(3000, 40, QString(800, u'd'));
        RowTable big = rows;
        if (!disk.isEmpty()) {
            // Every name long: the set needs some megabytes.
            big.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"),
                            QStringLiteral("Nazkon"), QStringLiteral("Ma"), QStringLiteral("Wn"),
                            QStringLiteral("Dotyczy")});
            for (int i = 0; i < rows.rowCount(); ++i) {
                QVariantList row;
                for (int c = 0; c < rows.columnCount(); ++c)
                    row << (c == 3 ? QVariant(QStringLiteral("%1 ").arg(i) + QString(1500, u'k')) : rows.at(i, c));
                big.appendRow(row);
            }
        }
        auto db = listingDatabase(path(name), big);
        sqlite3_create_function(db->handle(), "awaria", 1, SQLITE_UTF8, nullptr, failingRow, nullptr, nullptr);
        g_failAt = failAt;
        const QByteArray tmpdir = qgetenv("TMPDIR");
        std::unique_ptr<SmallDisk> small;
        // The size of the whole set where there is room: what the message
        // must say (within a factor of two).
        qint64 whole = 0;
        if (!disk.isEmpty()) {
            auto r = listing();
            bindDocs(*r, *db, order, -1, 0, sorted);
            QCOMPARE(r->rowCount(), 3000);
            qint64 store = 0;
            openFilesHold("nic takiego", store);
            whole = store;
        }
        if (!disk.isEmpty()) {
            small = std::make_unique<SmallDisk>(path(QStringLiteral("maly")), disk == "-" ? "1m" : disk.constData(),
                                                disk == "-");
            if (!small->mounted)
                QSKIP("a tmpfs needs root");
            qputenv("TMPDIR", small->folder);
        }
        struct Restore {
            QByteArray tmpdir;
            ~Restore()
            {
                if (tmpdir.isNull())
                    qunsetenv("TMPDIR");
                else
                    qputenv("TMPDIR", tmpdir);
            }
        } restore{tmpdir};

        auto r = listing();
        // A preview's start: page 1 from the first rows, the rest later.
        QString first = errorText([&] {
            bindDocs(*r, *db, order, 1, readRows, sorted);
            QVERIFY(r->pages().reach(1));
        });
        if (first.isEmpty())
            first = errorText([&] { r->rowCount(); });
        QVERIFY2(first.contains(says), qPrintable(first));
        if (disk == "-") {
            // Said in Polish, the folder named, nothing of the engine's words.
            QCOMPARE(first, QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” nie można "
                                           "zapisać jego wierszy: nie można w nim zapisywać (brak prawa zapisu albo "
                                           "dysk tylko do odczytu). Wskaż inny folder tymczasowy (zmienna "
                                           "środowiskowa TMPDIR) i spróbuj ponownie.")
                                .arg(QDir::toNativeSeparators(path(QStringLiteral("maly")))));
            return;
        }
        if (!disk.isEmpty()) {
            QVERIFY2(first.contains(QDir::toNativeSeparators(path(QStringLiteral("maly")))), qPrintable(first));
            QVERIFY2(!first.contains(QLatin1String("disk is full")), qPrintable(first));
            const QRegularExpressionMatch mb = QRegularExpression(QStringLiteral("około (\\d+) MB")).match(first);
            QVERIFY2(mb.hasMatch(), qPrintable(first));
            const double said = mb.captured(1).toDouble() * (1 << 20);
            QVERIFY2(said >= whole / 2.0 && said <= whole * 2.0,
                     qPrintable(
                         QStringLiteral("%1 MB said, the set takes %2 MB").arg(mb.captured(1)).arg(whole / 1048576.0)));
        }
        if (!r->rowSet())
            return; // refused before the first page: nothing bound
        QVERIFY(r->rowSet()->failed());
        const QString csv = path(name + QStringLiteral(".csv"));
        const std::vector<std::pair<const char *, std::function<void()>>> uses = {
            {"count", [&] { r->rowCount(); }},
            {"count again", [&] { r->rowSet()->count(); }},
            {"pages", [&] { r->relayout(), r->pageCount(); }},
            {"page 1", [&] { r->relayout(), PageImage(*r, 1, 72); }},
            {"rows", [&] { r->rows(); }},
            {"a reader", [&] { r->readRows(0)->has(0); }},
            {"export",
             [&] {
                 lumo::ExpOpcje o;
                 lumo::ExpUstawFormat(o, lumo::ExpFormat::CSV, nullptr, csv);
                 ExportReport(*r, o, lumo::ExpFormat::CSV, csv);
             }},
        };
        for (const auto &[use, f] : uses)
            QVERIFY2(errorText(f) == first, use);
        QVERIFY(!QFileInfo::exists(csv));
        // Nothing of the file stays held.
        auto other = lumo::Database::open(path(name), lumo::OpenOptions{});
        sqlite3_busy_timeout(other->handle(), 0);
        QCOMPARE(sqlite3_exec(other->handle(), "BEGIN IMMEDIATE; UPDATE docs SET Grupa = Grupa; COMMIT", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
    }

    // The set of a password-protected database never reaches the disk in
    // clear: no file the process has open (the set's own store, whatever
    // the engine puts aside) holds a printed text, though the set is far
    // larger than the store's cache.
    void aKeyedDatabasesSetHoldsNoPlainText()
    {
        RowTable rows;
        rows.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"),
                         QStringLiteral("Nazkon"), QStringLiteral("Ma"), QStringLiteral("Wn"),
                         QStringLiteral("Dotyczy")});
        for (int i = 1; i <= 40000; ++i)
            rows.appendRow({QStringLiteral("KP/%1").arg(i), QDate(2024, 3, 1), QStringLiteral("Grupa"),
                            QStringLiteral("Tajny kontrahent %1 ").arg(i) + QString(1000, u'z'),
                            QVariant::fromValue(lumo::Currency::fromInt(i)), QVariant(), QStringLiteral("za towar")});
        auto db = listingDatabase(path(QStringLiteral("tajna.db")), rows, QStringLiteral("haslo"));
        qint64 store = 0;
        QVERIFY(!openFilesHold("Tajny kontrahent", store)); // the database itself is keyed
        auto r = listing();
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")));
        QCOMPARE(r->rowCount(), 40000);
        QVERIFY(
            r->value(39999, QStringLiteral("Nazkon")).toString().startsWith(QLatin1String("Tajny kontrahent 40000")));
        QVERIFY(!openFilesHold("Tajny kontrahent", store));
        QVERIFY2(store > 40 << 20, qPrintable(QString::number(store))); // the set is on the disk, keyed
        // And one taken in one read.
        auto one = listing();
        one->bind(*db, QStringLiteral("SELECT * FROM docs ORDER BY id"));
        QCOMPARE(one->rowCount(), 40000);
        QVERIFY(!openFilesHold("Tajny kontrahent", store));
    }

    // A set taken in short reads while another station (another process)
    // commits between two of them is one state of the file: each row once,
    // the count and the sums those of the rows as they are after the
    // commit. A file that changes between every two reads is begun again
    // a few times, then refused: never printed short.
    void aSetIsOneStateOfTheFile_data()
    {
        QTest::addColumn<bool>("everyRead");
        QTest::newRow("a commit between two reads") << false;
        QTest::newRow("commits between every two reads") << true;
    }
    void aSetIsOneStateOfTheFile()
    {
        QFETCH(bool, everyRead);
        const QString file = path(everyRead ? QStringLiteral("state2.db") : QStringLiteral("state1.db"));
        auto db = listingDatabase(file, listingRows(2000, 40));
        // Behind the reads already made, ahead of them and a new row: the
        // sum of Ma and the rows both change.
        const QString change =
            QStringLiteral("import sqlite3, sys\n"
                           "c = sqlite3.connect(sys.argv[1], timeout=0)\n"
                           "c.execute(\"UPDATE docs SET Ma = Ma + 10000 WHERE id <= 20\")\n"
                           "c.execute(\"DELETE FROM docs WHERE id = (SELECT max(id) FROM docs) - 100\")\n"
                           "c.execute(\"INSERT INTO docs (Numer, Data, Grupa, Nazkon, Ma) SELECT 'N' || (max(id) + 1), "
                           "'2024-03-05', 'Grupa Z', 'Nowy', 70000 FROM docs\")\n"
                           "c.commit()\n");
        int commits = 0;
        bool armed = everyRead; // once the preview's page 1 is laid out
        const RowSetReads reads{100, [&](int) {
                                    if (armed) {
                                        armed = everyRead;
                                        QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                                                   {QStringLiteral("-c"), change, file}),
                                                 0);
                                        ++commits;
                                    }
                                }};
        auto r = listing();
        const lumo::SetQuery sql = docsQuery(*db, QStringLiteral("docs.rowid"));
        if (everyRead) {
            // Begun again a few times, then refused, plainly.
            const QString said = errorText([&] { r->bind(*db, sql, -1, reads); });
            QVERIFY(commits >= 4);
            QVERIFY2(said.contains(QStringLiteral("inne stanowisko wciąż zapisuje zmiany")), qPrintable(said));
            return;
        }
        // A preview's start: page 1 laid out from the first rows, then the
        // rest taken while the other process commits.
        r->bind(*db, sql, 1, reads);
        QVERIFY(r->pages().reach(1));
        QCOMPARE(commits, 0);
        armed = true;
        const int pages = r->pageCount();
        QCOMPARE(commits, 1);
        QCOMPARE(r->rowSet()->generation(), 1);
        // The pages are those of the file as it is now (page 1 laid out anew).
        auto now = listing();
        now->bind(*db, sql);
        QCOMPARE(pages, now->pageCount());
        for (int page : {1, pages}) {
            QStringList got, want;
            for (const PageText &t : PageTexts(*r, page))
                got << t.text;
            for (const PageText &t : PageTexts(*now, page))
                want << t.text;
            QCOMPARE(got, want);
        }
        QStringList numbers, want;
        lumo::Currency sum, wantSum;
        const RowTable &set = r->rows();
        for (int i = 0; i < set.rowCount(); ++i) {
            numbers << set.at(i, set.column(QStringLiteral("Numer"))).toString();
            sum += set.at(i, set.column(QStringLiteral("Ma"))).value<lumo::Currency>();
        }
        lumo::Statement st(*db, QStringLiteral("SELECT Numer, Ma FROM docs ORDER BY id"));
        while (st.step()) {
            want << st.value(0).toString();
            wantSum += lumo::Currency::fromRaw(st.value(1).toLongLong());
        }
        QCOMPARE(numbers.size(), 2000);
        QCOMPARE(numbers, want);
        QCOMPARE(sum, wantSum);
        QCOMPARE(r->rowCount(), int(want.size()));
    }

    // A set in any order a plain query names (a column no index serves, a
    // column's own collating sequence, a named one, both directions, a
    // column number) is taken in short reads that leave the file free
    // between them, and holds the rows in the order the engine gives them.
    // An item whose collating sequence cannot be told (a function of a
    // column, which may keep the column's: CAST(docs.Nazwa AS TEXT) sorts
    // without regard to case) is sorted by the engine, in one read.
    void aSetInAnyOrderIsTakenInShortReads_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("oneRead");
        QTest::newRow("a column no index serves, the column's NOCASE")
            << QStringLiteral("docs.Nazwa, docs.rowid") << false;
        QTest::newRow("a named collating sequence, descending")
            << QStringLiteral("docs.Nazkon COLLATE PL DESC, docs.rowid DESC") << false;
        QTest::newRow("both directions") << QStringLiteral("docs.Grupa DESC, docs.Ma, docs.rowid") << false;
        QTest::newRow("a function of a column, named its collation")
            << QStringLiteral("lower(docs.Nazkon) COLLATE BINARY, docs.rowid") << false;
        QTest::newRow("a column number") << QStringLiteral("9 DESC, 5, docs.rowid") << false;
        QTest::newRow("an index's order") << QStringLiteral("docs.Grupa, docs.rowid") << false;
        QTest::newRow("a function of a column") << QStringLiteral("lower(docs.Nazkon), docs.rowid") << true;
        QTest::newRow("a column's NOCASE through CAST")
            << QStringLiteral("CAST(docs.Nazwa AS TEXT), docs.rowid") << true;
        QTest::newRow("a column's NOCASE through unary plus") << QStringLiteral("+docs.Nazwa DESC, docs.rowid") << true;
    }
    void aSetInAnyOrderIsTakenInShortReads()
    {
        QFETCH(QString, order);
        QFETCH(bool, oneRead);
        const QString file = path(QStringLiteral("order%1.db").arg(qHash(order)));
        auto db = listingDatabase(file, listingRows(400));
        db->execute(QStringLiteral("ALTER TABLE docs ADD COLUMN Nazwa TEXT COLLATE NOCASE"));
        db->execute(QStringLiteral("UPDATE docs SET Nazkon = CASE id % 7 WHEN 0 THEN 'żaba' WHEN 1 THEN 'Zenon' "
                                   "WHEN 2 THEN 'ala' WHEN 3 THEN 'Ala' WHEN 4 THEN NULL WHEN 5 THEN 'Łukasz' "
                                   "ELSE 'lukasz' END, Ma = (id % 5) * 100"));
        db->execute(QStringLiteral("UPDATE docs SET Nazwa = Nazkon"));
        db->execute(QStringLiteral("CREATE INDEX docs_grupa ON docs (Grupa)"));
        const QString sql =
            QStringLiteral("SELECT id, Numer, Data, Grupa, Nazkon, Ma, Wn, Dotyczy, Nazwa FROM docs ORDER BY ") + order;
        FreeBetweenReads watch(file, 50);
        auto r = listing();
        r->bind(*db, docsQuery(*db, order, QStringLiteral("id, Numer, Data, Grupa, Nazkon, Ma, Wn, Dotyczy, Nazwa")),
                -1, watch.limits());
        const QStringList got = numbersOf(*r);
        QCOMPARE(got.size(), 400);
        QCOMPARE(got, numbersOf(*db, sql));
        QCOMPARE(r->rowSet()->walk() == QLatin1String("jeden odczyt"), oneRead);
        if (!oneRead)
            QVERIFY2(watch.reads >= 7, qPrintable(QString::number(watch.reads)));
        QCOMPARE(watch.free, watch.reads);
        QCOMPARE(r->rowSet()->generation(), 0);
    }

    // A set to be sorted in its store is first tried in one read the engine
    // sorts; one that takes longer than a moment gives way to short reads,
    // keeping nothing of the read it gave up.
    void aLongSortedReadGivesWayToShortReads()
    {
        const QString file = path(QStringLiteral("slow.db"));
        auto db = listingDatabase(file, listingRows(600));
        sqlite3_create_function(db->handle(), "powoli", 1, SQLITE_UTF8, nullptr, slowly, nullptr, nullptr);
        FreeBetweenReads watch(file, 0);
        for (const QString &order : {QStringLiteral("powoli(docs.Ma % 7) COLLATE BINARY DESC, docs.rowid"),
                                     QStringLiteral("docs.Ma % 7 COLLATE BINARY DESC, docs.rowid")}) {
            watch.reads = watch.free = 0;
            const QString sql = QStringLiteral("SELECT * FROM docs ORDER BY ") + order;
            auto r = listing();
            r->bind(*db, docsQuery(*db, order), -1, watch.limits());
            QCOMPARE(numbersOf(*r), numbersOf(*db, sql));
            QCOMPARE(watch.free, watch.reads);
            // 600 rows a millisecond each: never in one read.
            if (order.startsWith(QLatin1String("powoli")))
                QVERIFY2(watch.reads >= 2, qPrintable(QString::number(watch.reads)));
        }
    }

    void laterStepsAddressObjectsByName()
    {
        RegisterDesignerCode(QStringLiteral("rapTestKod"), [](Report &r) {
            r.onFormat(QStringLiteral("Section2"), [](FormatContext &c) {
                c.section.findObject(QStringLiteral("nagRap2"))
                    ->setText(QStringLiteral("Z kodu, strona %1").arg(c.page));
            });
        });
        QFile f(dataPath(QStringLiteral("listing.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray json = f.readAll();
        json.replace("\"title\":", "\"code\": \"rapTestKod\", \"title\":");
        auto r = LoadDesignerJson(json, QStringLiteral("kod"));
        QCOMPARE(int(r->objectsWithPrefix(QStringLiteral("kol")).size()), 5);
        for (ReportObject *o : r->objectsWithPrefix(QStringLiteral("kol")))
            o->font.italic = true;
        r->object(QStringLiteral("nagRap1")).setText(QStringLiteral("Kasa Główna"));
        r->section(QStringLiteral("Section3")).suppressed = true;
        r->object(QStringLiteral("numWn")).suppressed = true;
        r->bind(listingRows(60));
        const QString pdf = path(QStringLiteral("named.pdf"));
        WritePdf(*r, pdf);
        const int pages = r->pageCount();
        const QString all = allText(pdf, pages);
        QCOMPARE(all.count(QStringLiteral("Kasa Główna")), pages);
        for (int n = 1; n <= pages; ++n)
            QVERIFY(pdfPageText(pdf, n).contains(QStringLiteral("Z kodu, strona %1").arg(n)));
        QVERIFY(!all.contains(QStringLiteral("Grupa:")));
        QVERIFY(all.contains(QStringLiteral("Razem grupa")));
        QVERIFY(!all.contains(QRegularExpression(QStringLiteral("KP/3 .*3,50\\s+3,00"))));

        // a page range of the written PDF
        const QString part = path(QStringLiteral("part.pdf"));
        WritePdf(*r, part, {2, 2});
        QCOMPARE(pdfPageCount(part), 1);
        QVERIFY(pdfPageText(part, 1).contains(QStringLiteral("Strona 2 z %1").arg(pages)));
    }

    void samePageOnImageAndPdf()
    {
        auto r = listing();
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        r->logo = logo;
        r->bind(listingRows(40));
        const QString pdf = path(QStringLiteral("same.pdf"));
        WritePdf(*r, pdf, {1, 1});
        const QImage mine = PageImage(*r, 1, 72);
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, path(QStringLiteral("same"))});
        const QImage theirs(path(QStringLiteral("same.png")));
        QVERIFY(!theirs.isNull());
        QCOMPARE(theirs.size(), mine.size());
        if (qEnvironmentVariableIsSet("LUMO_SHOTS")) {
            mine.save(qEnvironmentVariable("LUMO_SHOTS") + QStringLiteral("/page1-image.png"));
            PageImage(*r, 1, 110).save(qEnvironmentVariable("LUMO_SHOTS") + QStringLiteral("/page1-110dpi.png"));
            theirs.save(qEnvironmentVariable("LUMO_SHOTS") + QStringLiteral("/page1-pdf.png"));
        }
        // the same ink in the same places: every dark pixel of one has a dark
        // pixel of the other within a pixel (rounding of the two renderers)
        auto darkAt = [](const QImage &i, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (i.valid(x + dx, y + dy) && qGray(i.pixel(x + dx, y + dy)) < 128)
                        return true;
            return false;
        };
        int dark = 0, differ = 0;
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x) {
                const bool a = qGray(mine.pixel(x, y)) < 128, b = qGray(theirs.pixel(x, y)) < 128;
                dark += a ? 1 : 0;
                differ += (a && !darkAt(theirs, x, y)) || (b && !darkAt(mine, x, y)) ? 1 : 0;
            }
        QVERIFY(dark > 1000);
        QVERIFY2(differ < dark / 20, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(dark)));
        // the logo stands where its picture object is
        // (below the report header on the first page)
        const QRgb logoPixel = mine.pixel(567 * 72 / 1440 + 5, (567 + 600) * 72 / 1440 + 5);
        QVERIFY(qRed(logoPixel) > 200 && qGreen(logoPixel) < 60);
    }

    void emptyReportPrintsHeadersAndFooters()
    {
        auto r = listing();
        r->bind(listingRows(0));
        QCOMPARE(r->pageCount(), 1);
        const QString pdf = path(QStringLiteral("empty.pdf"));
        WritePdf(*r, pdf);
        const QString t = pdfPageText(pdf, 1);
        QVERIFY(t.contains(QStringLiteral("Zestawienie dokumentów kasowych")));
        QVERIFY(t.contains(QStringLiteral("Koniec raportu")));
        QVERIFY(t.contains(QStringLiteral("Strona 1 z 1")));
        QVERIFY(!t.contains(QStringLiteral("Razem grupa")));
    }
};

LUMO_TEST(TstReportEngine)
#include "tst_reportengine.moc"
