// A list window over 100,000 cash documents beside a bare table view over a
// minimal model that reads the same query with plain sqlite3_step, in one
// run: time to the first painted page, resident memory, scrolling to the
// end (the list counts its rows and reads the last page from the end; the
// bare view reads every row: bench_kadok_paint compares Ctrl+End with a bare
// view that reads the end as the list does). Then ordering 100,000 names
// with the Polish collation against binary order. Prints the figures and
// their ratios.
#include "core/database.h"
#include "core/schema.h"
#include "core/settingsstore.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"

#include "paintwatch.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPaintEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

using benchutil::PaintWatch;
using benchutil::waitPaint;

namespace {

// Row count for both the kadok fill and the names table; kRows / 2 (50,000) is also the middle row
// that both the list and the bare query start reading from.
constexpr int kRows = 100000;

// The same column list feeds the list window's query.select and the bare SQL, so both views read
// identical columns and only the reading machinery differs.
const char *kSelect = "kadok.indrka, kadok.Inddok, kadok.Indopk, kadok.Numer, kadok.data, kadok.Numrap, kadok.Indkon,"
                      " kadok.Nazkon, kadok.SaldoPocz, kadok.Ma, kadok.Wn, kadok.SaldoKonc, kadok.Indfpl,"
                      " kadok.Dotyczy, kadok.Uwagi, kadok.Indwks, kadok.wskzam, kadok.Indoso";
// Shared ordering for both views; Numer is ordered numerically first and then as text, so values
// that cast to the same integer still get a fixed order; the trailing space lets " LIMIT" be
// appended directly.
const char *kOrder = "kadok.rok DESC, kadok.miesiac DESC, CAST(kadok.Numer AS INTEGER) DESC, kadok.Numer DESC ";

// Returns the process's resident memory in kB from /proc/self/status, or 0 when the file can't be
// opened or has no VmRSS line, so memory figures read 0 off Linux.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Creates the schema and inserts kRows cash documents inside one transaction, keeping a running
// balance across rows.
void fill(lumo::Database &db)
{
    lumo::SchemaCreate(db);
    lumo::Transaction t(db);
    lumo::Statement ins(db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                           "Dotyczy, Indkon, Nazkon, SaldoPocz, Ma,"
                                           " Wn, SaldoKonc, Numrap, Indfpl, Indwks, wskzam, Indoso) VALUES (1, ?, ?, "
                                           "?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 1,"
                                           " 'A', 0, 'AD')"));
    qint64 saldo = 0;
    const QDate start(2015, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        // Two rows in three are KP receipts and every third is a KW payout: i=0 is KW, i=1 and i=2
        // are KP.
        const bool in = i % 3 != 0;
        // The date advances one day per 30 rows (i=59 gives 2015-01-02), and the last bound value,
        // i / 30 + 1, groups the same 30 rows under one Numrap.
        const QDate d = start.addDays(i / 30);
        // Raw currency units; e.g. i=1 (KP) gives 1234500 + 100 = 1234600, and i=3 (KW) gives
        // 99900 + 300 = 100200.
        const qint64 amount = in ? 1234500 + (i % 977) * 100 : 99900 + (i % 313) * 100;
        // SaldoPocz gets the balance before the row and SaldoKonc the balance after it; the amount
        // goes to Ma for receipts and to Wn for payouts, leaving the other one NULL.
        const qint64 before = saldo;
        saldo += in ? amount : -amount;
        // Resetting before binding lets the one prepared INSERT be reused for every row.
        ins.reset();
        ins.bindAll({QString::number(i + 1), d, d.month(), d.year(), in ? QStringLiteral("KP") : QStringLiteral("KW"),
                     QStringLiteral("Zapłata za fakturę FV/%1/2021").arg(i), i % 500 + 1,
                     QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” nr %1").arg(i % 500),
                     QVariant::fromValue(lumo::Currency::fromRaw(before)),
                     in ? QVariant::fromValue(lumo::Currency::fromRaw(amount)) : QVariant(),
                     in ? QVariant() : QVariant::fromValue(lumo::Currency::fromRaw(amount)),
                     QVariant::fromValue(lumo::Currency::fromRaw(saldo)), QString::number(i / 30 + 1)});
        // An INSERT yields no rows, so this steps until the statement finishes.
        while (ins.step()) {
        }
    }
    t.commit();
}

// The minimal model: rows stepped with sqlite3_step into QVariants, 256 at a time.
class BareModel : public QAbstractTableModel {
public:
    // Prepares the query and reads the first 256 rows straight into m_rows; no insert signals are
    // needed because no view is attached yet.
    BareModel(sqlite3 *db, const QByteArray &sql)
    {
        sqlite3_prepare_v2(db, sql.constData(), -1, &m_st, nullptr);
        m_cols = sqlite3_column_count(m_st);
        step(256);
    }
    ~BareModel() override { sqlite3_finalize(m_st); }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_cols; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? m_rows[i.row()][i.column()] : QVariant();
    }
    // Stays true until sqlite3_step stops returning a row, so a view keeps asking for more as it
    // scrolls toward the end.
    bool canFetchMore(const QModelIndex &p) const override { return !p.isValid() && !m_done; }
    void fetchMore(const QModelIndex &) override
    {
        // New rows are gathered apart so beginInsertRows can be given the final range before
        // m_rows grows.
        QVector<QVector<QVariant>> got;
        const int before = int(m_rows.size());
        step(256, &got);
        // The statement can end exactly at a 256-row boundary; then m_done is set and no empty
        // insert is announced.
        if (got.isEmpty())
            return;
        beginInsertRows({}, before, before + int(got.size()) - 1);
        m_rows += got;
        endInsertRows();
    }
    // Loops fetchMore until the statement is exhausted, pulling all 100,000 rows in 256-row
    // batches.
    void fetchAll()
    {
        while (canFetchMore({}))
            fetchMore({});
    }

private:
    void step(int n, QVector<QVector<QVariant>> *into = nullptr)
    {
        // Writes into m_rows when called from the constructor, or into the caller's buffer when
        // called from fetchMore.
        auto &out = into ? *into : m_rows;
        for (int k = 0; k < n; ++k) {
            // Any result other than a row, SQLITE_DONE or an error alike, ends reading for good.
            if (sqlite3_step(m_st) != SQLITE_ROW) {
                m_done = true;
                return;
            }
            QVector<QVariant> row(m_cols);
            for (int c = 0; c < m_cols; ++c) {
                // Converts each value by its stored type rather than the declared column type;
                // NULL leaves an invalid QVariant, and text or blob is read as UTF-8 text.
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER: row[c] = qint64(sqlite3_column_int64(m_st, c)); break;
                case SQLITE_FLOAT: row[c] = sqlite3_column_double(m_st, c); break;
                case SQLITE_NULL: break;
                default:
                    row[c] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)),
                                               sqlite3_column_bytes(m_st, c));
                }
            }
            out.append(row);
        }
    }
    sqlite3_stmt *m_st = nullptr;
    int m_cols = 0;
    bool m_done = false;
    QVector<QVector<QVariant>> m_rows;
};

// The list window under test, set up with the same columns, table, indrka = 1 filter and ordering
// as the bare query, and opened in its constructor.
class karBENCH : public lumo::ListWindowBase {
public:
    explicit karBENCH(lumo::Database *db)
    {
        setObjectName(QStringLiteral("karBENCH"));
        setDatabase(db);
        lumo::ListSetup s;
        s.caption = QStringLiteral("Dokumenty kasowe test");
        s.regSection = s.caption;
        s.query.select = QString::fromLatin1(kSelect);
        s.query.from = QStringLiteral("kadok");
        s.query.conditions = {{QStringLiteral("kadok.indrka = ?"), {1}}};
        s.defaultOrder = QString::fromLatin1(kOrder);
        s.specialColumn = 3;
        setup(s);
        KarOpen();
    }
};

// Times are in milliseconds; the rss fields are kB deltas from just before the view was created.
struct Figures {
    double firstMs = 0, endMs = 0;
    long rssKb = 0, rssEndKb = 0;
    double middleMs = 0, onwardMs = 0; // the list only: a page at the middle, then 40 pages on, one at a time
};

// The timer covers preparing the query, reading the first 256 rows, showing the view and its first
// paint.
Figures measureBare(lumo::Database &db)
{
    Figures f;
    const long before = rssKb();
    QElapsedTimer t;
    t.start();
    const QByteArray sql = QByteArray("SELECT ") + kSelect + " FROM kadok WHERE (kadok.indrka = 1) ORDER BY " + kOrder;
    auto *model = new BareModel(db.handle(), sql);
    QTableView view;
    view.setModel(model);
    view.resize(1024, 700);
    PaintWatch pw(view.viewport());
    view.show();
    waitPaint(pw);
    f.firstMs = t.nsecsElapsed() / 1e6;
    f.rssKb = rssKb() - before;
    t.restart();
    // Clearing the flag makes waitPaint wait for a paint after the scroll rather than return on
    // the earlier one.
    pw.painted = false;
    // Every row is read before scrolling, so scrollToBottom reaches the real last row rather than
    // the end of the rows fetched so far.
    model->fetchAll();
    view.scrollToBottom();
    view.viewport()->update();
    waitPaint(pw);
    f.endMs = t.nsecsElapsed() / 1e6;
    f.rssEndKb = rssKb() - before;
    // The view outlives the model until return, so it is detached before the model is deleted.
    view.setModel(nullptr);
    delete model;
    return f;
}

// The same steps as measureBare on the list window, plus timed page reads from the middle.
Figures measureList(lumo::Database &db)
{
    Figures f;
    const long before = rssKb();
    QElapsedTimer t;
    t.start();
    karBENCH w(&db);
    w.resize(1024, 700);
    PaintWatch pw(w.grid()->viewport());
    w.show();
    waitPaint(pw);
    f.firstMs = t.nsecsElapsed() / 1e6;
    f.rssKb = rssKb() - before;
    t.restart();
    pw.painted = false;
    w.DataSource()->fetchAll();
    w.grid()->scrollToBottom();
    w.grid()->viewport()->update();
    waitPaint(pw);
    f.endMs = t.nsecsElapsed() / 1e6;
    f.rssEndKb = rssKb() - before;
    // Each page is a reading of its own, reset once read: the page at the
    // middle, then the next 40 pages, as scrolling on reads them.
    lumo::ListModel *m = w.DataSource();
    t.restart();
    // Reading row 50,000 forces the page that holds it to be read; only that read is timed.
    m->value(kRows / 2, 0);
    f.middleMs = t.nsecsElapsed() / 1e6;
    t.restart();
    for (int p = 1; p <= 40; ++p)
        m->value(kRows / 2 + p * lumo::ListModel::pageRows, 0);
    f.onwardMs = t.nsecsElapsed() / 1e6;
    return f;
}

// Prepares, steps every row and finalizes, so the time includes preparation; stores the row count
// only when rows is given.
double timeQuery(sqlite3 *db, const char *sql, int *rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    if (rows)
        *rows = n;
    return t.nsecsElapsed() / 1e6;
}

} // namespace

// One measurement in a fresh process, so that neither view finds memory the
// other freed: prints "first-ms end-ms rss-base-kB rss-first-kB rss-end-kB".
int measureOne(const QString &kind, const QString &path)
{
    lumo::OpenOptions o;
    auto db = lumo::Database::open(path, o);
    // The base is taken after the database is opened and before either view, so the printed rss
    // figures are base plus the deltas.
    const long base = rssKb();
    const Figures f = kind == QLatin1String("bare") ? measureBare(*db) : measureList(*db);
    // The seven fields are in the order runChild parses them; a bare run prints zeros for the two
    // page figures.
    std::printf("%f %f %ld %ld %ld %f %f\n", f.firstMs, f.endMs, base, base + f.rssKb, base + f.rssEndKb, f.middleMs,
                f.onwardMs);
    return 0;
}

// Runs this executable with --one, waits without a time limit and parses its output; if there are
// not exactly seven fields it returns all zeros and leaves *baseKb unchanged.
Figures runChild(const QString &self, const QString &kind, const QString &path, long *baseKb)
{
    QProcess p;
    p.start(self, {QStringLiteral("--one"), kind, path});
    p.waitForFinished(-1);
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    if (v.size() == 7) {
        f.firstMs = v[0].toDouble();
        f.endMs = v[1].toDouble();
        *baseKb = v[2].toLong();
        f.rssKb = v[3].toLong();
        f.rssEndKb = v[4].toLong();
        f.middleMs = v[5].toDouble();
        f.onwardMs = v[6].toDouble();
    }
    return f;
}

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the run needs no display, unless a platform is already
    // set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Child mode: measure one view in this process and print its figures.
    if (argc == 4 && QByteArray(argv[1]) == "--one") {
        // The settings beside the database: the first run writes the window's
        // defaults, the later ones read them as every later opening does.
        lumo::OpenSettingsStore(QString::fromLocal8Bit(argv[3]) + QStringLiteral(".settings.db"));
        return measureOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // The database and settings live in a temporary directory that is removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    lumo::OpenSettingsStore(dir.filePath(QStringLiteral("settings.db")));
    lumo::OpenOptions o;
    o.create = true;
    const QString path = dir.filePath(QStringLiteral("kasa.mdb"));
    auto db = lumo::Database::open(path, o);
    QElapsedTimer t;
    t.start();
    fill(*db);
    std::printf("filled %d kadok rows in %.0f ms\n", kRows, t.nsecsElapsed() / 1e6);
    // Closing the database here, before any child opens the same file.
    db.reset();

    // Each view three times in its own process, alternating; the best time counts.
    Figures bare, list;
    long bareBase = 0, listBase = 0;
    // Minimums start at 1e9 so the first run's times replace them.
    bare.firstMs = list.firstMs = bare.endMs = list.endMs = list.middleMs = list.onwardMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        for (const QString &kind : {QStringLiteral("bare"), QStringLiteral("list")}) {
            long base = 0;
            const Figures f = runChild(QCoreApplication::applicationFilePath(), kind, path, &base);
            Figures &into = kind == QLatin1String("bare") ? bare : list;
            into.firstMs = qMin(into.firstMs, f.firstMs);
            into.endMs = qMin(into.endMs, f.endMs);
            into.middleMs = qMin(into.middleMs, f.middleMs);
            into.onwardMs = qMin(into.onwardMs, f.onwardMs);
            // Memory is taken from the last run of each kind, not the lowest.
            into.rssKb = f.rssKb;
            into.rssEndKb = f.rssEndKb;
            (kind == QLatin1String("bare") ? bareBase : listBase) = base;
        }
    }
    std::printf("\n%-34s %12s %12s %8s\n", "", "bare view", "list window", "ratio");
    std::printf("%-34s %9.1f ms %9.1f ms %7.2fx\n", "first painted page", bare.firstMs, list.firstMs,
                list.firstMs / bare.firstMs);
    std::printf("%-34s %9.1f MB %9.1f MB\n", "VmRSS before opening", bareBase / 1024.0, listBase / 1024.0);
    std::printf("%-34s %9.1f MB %9.1f MB\n", "VmRSS at the first page", bare.rssKb / 1024.0, list.rssKb / 1024.0);
    std::printf("%-34s %9.1f ms %9.1f ms %7.2fx\n", "scrolling to the end", bare.endMs, list.endMs,
                list.endMs / bare.endMs);
    std::printf("%-34s %9.1f MB %9.1f MB\n", "VmRSS at the end", bare.rssEndKb / 1024.0, list.rssEndKb / 1024.0);
    // The bare figure: stepping the ordered query to the middle and on for
    // 41 pages in one open reading, as a list that kept its reading would.
    db = lumo::Database::open(path, lumo::OpenOptions{});
    {
        // LIMIT 41 pages OFFSET 50,000: one statement that steps from the middle through 41 pages,
        // against which the list's separate page reads are compared.
        const QByteArray sql = QByteArray("SELECT ") + kSelect + " FROM kadok WHERE (kadok.indrka = 1) ORDER BY "
                               + kOrder + " LIMIT " + QByteArray::number(41 * lumo::ListModel::pageRows) + " OFFSET "
                               + QByteArray::number(kRows / 2);
        // The first run only warms the cache; the second is the timed one.
        timeQuery(db->handle(), sql.constData());
        const double bareOn = timeQuery(db->handle(), sql.constData());
        // The bare column stays blank because no single-page bare figure is taken.
        std::printf("%-34s %12s %9.1f ms\n", "a page at the middle", "", list.middleMs);
        std::printf("%-34s %9.1f ms %9.1f ms %7.2fx\n", "it and 40 pages on", bareOn, list.middleMs + list.onwardMs,
                    (list.middleMs + list.onwardMs) / bareOn);
    }
    db.reset();

    db = lumo::Database::open(path, lumo::OpenOptions{});

    // Ordering 100,000 names: binary against the Polish collation.
    db->executeScript(QStringLiteral("CREATE TABLE names (n TEXT)"));
    {
        lumo::Transaction tr(*db);
        lumo::Statement ins(*db, QStringLiteral("INSERT INTO names VALUES (?)"));
        // Ten leading words, most starting with a Polish letter and one in lowercase, so the two
        // orderings differ.
        const QStringList first = {QStringLiteral("Łukasz"), QStringLiteral("Żaneta"), QStringLiteral("Ćwikła"),
                                   QStringLiteral("Śliwa"),  QStringLiteral("Adam"),   QStringLiteral("zenon"),
                                   QStringLiteral("Ósemka"), QStringLiteral("Ewa"),    QStringLiteral("Źdźbło"),
                                   QStringLiteral("Ąbel")};
        for (int i = 0; i < kRows; ++i) {
            ins.reset();
            // (i * 7919) % kRows scatters the suffix numbers (i=1 gives 7919, i=2 gives 15838) and
            // stays within int, since 99,999 × 7919 is about 7.9e8.
            ins.bindAll({first[i % first.size()] + QStringLiteral(" Firma %1 sp. z o.o.").arg((i * 7919) % kRows)});
            while (ins.step()) {
            }
        }
        tr.commit();
    }
    int rows = 0;
    // An untimed warm-up run, so the binary figure is not charged for the first read of the table.
    timeQuery(db->handle(), "SELECT n FROM names ORDER BY n");
    const double bin = timeQuery(db->handle(), "SELECT n FROM names ORDER BY n", &rows);
    const double pl = timeQuery(db->handle(), "SELECT n FROM names ORDER BY n COLLATE PL");
    // The collated order timed a second time, printed as "PL again" beside the first run.
    const double pl2 = timeQuery(db->handle(), "SELECT n FROM names ORDER BY n COLLATE PL");
    std::printf("\nordering %d names: binary %.1f ms, PL %.1f ms (%.2fx), PL again %.1f ms (%.2fx)\n", rows, bin, pl,
                pl / bin, pl2, pl2 / bin);
    return 0;
}
