// A list window over one month of 100,000 and of 1,000,000 cash documents,
// each action beside its bare form in one run:
// - opening: the keys of every row read in the list's order, and the first
//   page; beside a bare read of the first page;
// - making the middle document current (what the list does after a
//   correction), "Znajdź" of a text in the middle document, and the refresh
//   after a save that keeps that document: beside one bare read of the rows
//   passed to it (every column of each row stepped into QVariants);
// - a page anywhere (read by its keys) beside the page read by its position
//   (LIMIT/OFFSET, the former way);
// - Ctrl+End right after opening: the count and the last page, beside the
//   same two bare;
// - the list sorted by a column no index serves, then 40 pages on from the
//   middle: beside one bare sorted read of the rows passed;
// - a click on the contractor's name's caption (no index serves that
//   order): from the click to the new order shown, the turns of the event
//   loop meanwhile (the longest), and the peak memory of the sort, beside a
//   bare sorted read of the keys (one ORDER BY Nazkon COLLATE PL) and its
//   own peak;
// - resident memory after opening and the process's peak.
// `busy` after the size runs it all beside busy loops on twice the cores.
// `colleague [register] [ms]` after the size: the list's keys read in the
// background, a click on "Nazwa kontrahenta" to the new order and "Znajdź"
// to the middle document, each on a quiet file and while station B (a
// child process) saves every `ms` (20) into `register` (2, another than the
// list's), beside the bare read of the keys, the bare sorted read and the
// bare find, each quiet and with B; B's longest wait behind the list beside
// his longest with this station idle for as long (his own save's time), B's
// waits over 100 ms put beside the action that ran then. Three rounds.
// `place [rounds]` after the size: back from the names to "Numer", the
// middle document kept current (its longest turn, the time to it current,
// beside the bare read of the keys up to it and the former way).
// `keys [rounds]` after the size: the keys read in the background alone,
// beside the bare read of them, several rounds, with the median ratio.
// Prints the figures and their ratios. With LUMO_BENCH_DATA set the filled
// files are kept (benchutil.h).
#include "benchutil.h"

#include "core/database.h"
#include "core/settingsstore.h"
#include "engine/registers/documentorder.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"

#include <QApplication>
#include <algorithm>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <QThread>
#include <sqlcipher/sqlite3.h>

namespace {

const char *kSelect = "kadok.indrka, kadok.Inddok, swopk.nazwa, kadok.Numer, kadok.data, kadok.Numrap, kadok.Nazkon, "
                      "kadok.SaldoPocz, kadok.Ma, kadok.Wn, kadok.SaldoKonc, kadok.Dotyczy, kadok.Uwagi, kadok.wskzam";
const char *kFrom = "kadok LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk";
constexpr int kNumer = 3, kNazkon = 6, kDotyczy = 11;

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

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
        s.query.from = QString::fromLatin1(kFrom);
        s.query.conditions = {{QStringLiteral("kadok.indrka = ?"), {1}},
                              {QStringLiteral("kadok.miesiac = ? AND kadok.rok = ?"), {12, 2024}}};
        s.defaultOrder = lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
        s.specialColumn = kNumer;
        // As the cash documents list counts its rows: its register's
        // documents and the operations' names.
        s.query.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), 1).table(QStringLiteral("swopk"));
        setup(s);
        KarOpen();
    }
};

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// "Znajdź" as the bare way does it: a row's values formatted as the list
// shows them, the first that holds the text marked in the middle document.
bool rowHoldsMark(const lumo::ListModel *m, const QVector<QVariant> &r)
{
    for (int c = 0; c < r.size(); ++c)
        if (lumo::FormatCell(r[c], m->kind(c)).toUpper().contains(QLatin1String("SZUKANY")))
            return true;
    return false;
}

// "Znajdź" through the list: the row of the first cell holding the mark, -1 for none.
int listFindsMark(lumo::ListModel *m)
{
    lumo::ListModel::ReadingAhead ahead(m); // as the find dialog reads
    for (int r = 0; r < m->totalRows(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->cellText(r, c).toUpper().contains(QLatin1String("SZUKANY")))
                return r;
    return -1;
}

// The middle document alone holds the mark "Znajdź" looks for.
void markMiddle(lumo::Database &db, const QString &middle)
{
    db.execute(QStringLiteral("UPDATE kadok SET Uwagi = NULL WHERE Uwagi = 'SZUKANY'"));
    db.execute(QStringLiteral("UPDATE kadok SET Uwagi = 'SZUKANY' WHERE Numer = ?"), {middle});
}

// The process's peak resident memory starts again from what it holds now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The bare form: the list's statement stepped, every column of each row
// into a QVariant, until stop says so; returns the rows passed.
int bareRead(lumo::Database &db, const QString &sql, const std::function<bool(const QVector<QVariant> &)> &stop)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    benchutil::check(db.handle(), sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr));
    const int cols = sqlite3_column_count(st);
    QVector<QVariant> row(cols);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row[c] = qint64(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: row[c] = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: row[c] = QVariant(); break;
            default:
                row[c] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                           sqlite3_column_bytes(st, c));
            }
        }
        ++n;
        if (stop(row))
            break;
    }
    sqlite3_finalize(st);
    return n;
}

void line(const char *what, double bare, double ours)
{
    std::printf("  %-46s %10.1f ms %10.1f ms %7.2fx\n", what, bare, ours, ours / bare);
}

// The file of `docs` documents in one month with contractors' names as a
// firm's book has them (filled once, then kept in the bench data folder);
// `filled`, when given, says whether it was filled now.
std::unique_ptr<lumo::Database> namedFile(int docs, const QString &folder, bool *filled = nullptr)
{
    return benchutil::CachedDatabase(
        folder + QStringLiteral("/lista-%1.mdb").arg(docs), QStringLiteral("listkeys-named-%1").arg(docs),
        [docs](lumo::Database &d) {
            benchutil::FillRegister(d, docs, false);
            benchutil::exec(d.handle(), "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wypłata', 'KW')");
            benchutil::FillContractorNames(d);
        },
        filled);
}

// The list's rows: its sources and conditions (" FROM ... WHERE ...").
QString listWhere()
{
    return QStringLiteral(" FROM ") + QString::fromLatin1(kFrom)
           + QStringLiteral(" WHERE kadok.indrka = 1 AND kadok.miesiac = 12 AND kadok.rok = 2024");
}

void run(int docs, const QString &folder)
{
    bool filled = false;
    auto db = namedFile(docs, folder, &filled);
    const QString middle = QString::number(docs / 2);
    markMiddle(*db, middle);
    std::printf("\n%d documents in one month%s\n", docs, filled ? " (filled now)" : "");
    std::printf("  %-46s %13s %13s %8s\n", "", "bare", "list", "ratio");

    const QString where = listWhere();
    const QString listSql = QStringLiteral("SELECT ") + QString::fromLatin1(kSelect) + where
                            + QStringLiteral(" ORDER BY ")
                            + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
    const auto toMiddle = [&](const QVector<QVariant> &r) { return r[kNumer].toString() == middle; };
    // Warm the file's pages once, so that both sides find them cached.
    bareRead(*db, listSql, [](const QVector<QVariant> &) { return false; });

    QElapsedTimer t;
    const long peakBefore = statusKb("VmHWM:");
    const long before = statusKb("VmRSS:");
    benchutil::SettleHeap();
    t.start();
    bareRead(*db, listSql, [n = 0](const QVector<QVariant> &) mutable { return ++n >= 256; });
    const double bareFirst = ms(t);
    benchutil::SettleHeap();
    t.restart();
    karBENCH w(db.get());
    w.resize(1024, 700);
    w.show();
    lumo::ListModel *m = w.DataSource();
    m->value(0, 0);
    const double open = ms(t);
    const long opened = statusKb("VmRSS:");
    const long peakOpened = statusKb("VmHWM:");
    line("opening: first page / bare first page", bareFirst, open);
    // Ctrl+End right after opening, from the key to the grid painted: the
    // rows counted (in the background after the first paint) and the last
    // page's keys, the rows added to the view; bare: the same count and the
    // last page read by the order turned round.
    // (The window shown and painted, its first turns after the paint gone
    // by, as before a user's first key.)
    while (m->keyChunksRead() < 1)
        QCoreApplication::processEvents();
    benchutil::SettleHeap();
    t.restart();
    {
        // As the user gives it: the key to the grid, then its paint.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(w.grid(), &press);
        QCoreApplication::processEvents();
        w.grid()->viewport()->repaint();
    }
    const double ctrlEnd = ms(t);
    if (w.grid()->currentRow() != docs - 1 || m->rowCount() != docs)
        std::printf("  (Ctrl+End did not reach the last row: %d of %d)\n", w.grid()->currentRow(), m->rowCount());
    benchutil::SettleHeap();
    t.restart();
    bareRead(*db, QStringLiteral("SELECT count(*)") + where, [](const QVector<QVariant> &) { return false; });
    bareRead(*db,
             QStringLiteral("SELECT kadok.rowid") + where + QStringLiteral(" ORDER BY ")
                 + lumo::ReversedOrder(lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok")))
                 + QStringLiteral(" LIMIT 256"),
             [](const QVector<QVariant> &) { return false; });
    const double bareEnd = ms(t);
    line("Ctrl+End after opening (bare: count + last page)", bareEnd, ctrlEnd);
    // A click on the contractor's name's caption: the list sorted aside,
    // a short read per turn of the event loop, the sort on its own thread.
    // Its own peak, then the bare sorted read's own.
    std::vector<double> sortTurns;
    resetPeak();
    const long sortBase = statusKb("VmRSS:");
    benchutil::SettleHeap();
    t.restart();
    w.headerClicked(kNazkon, false);
    const double clickTurn = ms(t);
    sortTurns.push_back(clickTurn);
    QElapsedTimer turn;
    while (m->sorting()) {
        turn.start();
        QCoreApplication::processEvents();
        sortTurns.push_back(ms(turn));
    }
    const double clickSorted = ms(t);
    const long sortPeak = statusKb("VmHWM:");
    resetPeak();
    const long bareBase = statusKb("VmRSS:");
    benchutil::SettleHeap();
    t.restart();
    bareRead(*db,
             QStringLiteral("SELECT kadok.rowid") + where
                 + QStringLiteral(" ORDER BY kadok.Nazkon COLLATE PL, kadok.rowid"),
             [](const QVector<QVariant> &) { return false; });
    const double bareNames = ms(t);
    const long barePeak = statusKb("VmHWM:");
    std::sort(sortTurns.begin(), sortTurns.end());
    std::printf("  (sorting by the contractor's name: %d short reads, %d turns of the event loop, the click's own "
                "%.1f ms, the longest %.1f ms; %d rows)\n",
                m->sortAsideReads(), int(sortTurns.size()), clickTurn, sortTurns.back(), m->rowCount());
    line("click on Nazwa kontrahenta -> sorted / bare", bareNames, clickSorted);
    std::printf("  %-46s %7.1f MB %7.1f MB %7.2fx\n", "peak memory: bare sorted read / the sort", barePeak / 1024.0,
                sortPeak / 1024.0, double(sortPeak) / double(barePeak));
    std::printf("  %-46s %7.1f MB %7.1f MB\n", "  (resident before each)", bareBase / 1024.0, sortBase / 1024.0);
    // Back to the document order for what follows (its special column).
    w.headerClicked(kNumer, false);

    // The reading of the keys alone (what every re-read costs) beside a bare
    // reading of the same keys: the first page, then every other key in its
    // short readings, one per turn of the event loop (the longest turn
    // printed: the longest the file is read at a time).
    benchutil::SettleHeap();
    t.restart();
    bareRead(*db,
             QStringLiteral("SELECT kadok.rowid") + where + QStringLiteral(" ORDER BY ")
                 + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok")),
             [](const QVector<QVariant> &) { return false; });
    const double bareKeys = ms(t);
    benchutil::SettleHeap();
    t.restart();
    m->reread();
    const double reread = ms(t);
    std::vector<double> turnMs;
    while (!m->keysComplete()) {
        turn.start();
        QCoreApplication::processEvents();
        turnMs.push_back(ms(turn));
    }
    const double keys = ms(t);
    line("every key in short reads / bare read of keys", bareKeys, keys);
    std::sort(turnMs.begin(), turnMs.end());
    const auto nth = [&](double q) { return turnMs.empty() ? 0.0 : turnMs[size_t(q * double(turnMs.size() - 1))]; };
    std::printf("  (%d turns of the event loop after the re-read's own %.1f ms: median %.1f ms, 95%% %.1f ms, "
                "the longest %.1f ms; %d rows)\n",
                int(turnMs.size()), reread, nth(0.5), nth(0.95), nth(1.0), m->rowCount());

    benchutil::SettleHeap();

    t.restart();
    const int passed = bareRead(*db, listSql, toMiddle);
    const double bareMiddle = ms(t);
    const auto isMiddle = [&](lumo::ListModel &mm, int r) { return mm.value(r, kNumer).toString() == middle; };
    const lumo::ListCondition byNumber{QStringLiteral("kadok.Numer = ?"), {middle}};
    w.grid()->setCurrentRow(0);
    benchutil::SettleHeap();
    t.restart();
    w.selectRow(isMiddle, byNumber);
    const double current = ms(t);
    if (m->value(w.grid()->currentRow(), kNumer).toString() != middle)
        std::printf("  (the middle document was not made current)\n");
    std::printf("  (the middle document is row %d; the bare read passes %d rows)\n", w.grid()->currentRow(), passed);
    line("the middle document made current", bareMiddle, current);

    // "Znajdź": every column's shown text of each row from the top, as the
    // find dialog compares them; bare: the same texts of the bare rows.
    benchutil::SettleHeap();
    t.restart();
    bareRead(*db, listSql, [m](const QVector<QVariant> &r) { return rowHoldsMark(m, r); });
    const double bareFind = ms(t);
    benchutil::SettleHeap();
    t.restart();
    const bool found = listFindsMark(m) >= 0;
    const double find = ms(t);
    if (!found)
        std::printf("  (the list did not find the marked document)\n");
    line("Znajdź to the middle document", bareFind, find);

    benchutil::SettleHeap();

    t.restart();
    w.refreshToRow(true, QStringLiteral("Popraw"), [&] { return w.selectRow(isMiddle, byNumber); });
    const double refresh = ms(t);
    line("refresh after a save, to the middle document", bareMiddle, refresh);

    // A page anywhere: by its keys, against by its position.
    const int at = docs * 3 / 4;
    benchutil::SettleHeap();
    t.restart();
    m->value(at, 0);
    const double page = ms(t);
    benchutil::SettleHeap();
    t.restart();
    bareRead(*db, listSql + QStringLiteral(" LIMIT 256 OFFSET %1").arg(at),
             [](const QVector<QVariant> &) { return false; });
    const double offsetPage = ms(t);
    line("a page at 3/4 (bare: LIMIT/OFFSET)", offsetPage, page);

    const long peakWalked = statusKb("VmHWM:");
    // Sorted by the title (no index serves it): one sort for the reading of
    // the keys, then 40 pages on from the middle, a page at a time; then the
    // bare sorted read of the rows passed (after the list's peak is taken:
    // its sort of whole rows weighs more).
    benchutil::SettleHeap();
    t.restart();
    w.headerClicked(kDotyczy, false);
    while (m->sorting()) // (sorted aside)
        QCoreApplication::processEvents();
    const double sortOnce = ms(t);
    for (int p = 0; p <= 40; ++p)
        m->value(docs / 2 + p * lumo::ListModel::pageRows, 0);
    const double sorted = ms(t);
    const long peakSorted = statusKb("VmHWM:");
    benchutil::SettleHeap();
    t.restart();
    const int sortedPassed = docs / 2 + 40 * lumo::ListModel::pageRows;
    bareRead(*db,
             QStringLiteral("SELECT ") + QString::fromLatin1(kSelect) + where
                 + QStringLiteral(" ORDER BY kadok.Dotyczy, kadok.rowid"),
             [n = 0, sortedPassed](const QVector<QVariant> &) mutable { return ++n >= sortedPassed; });
    const double bareSorted = ms(t);
    std::printf("  (the sorted reading of the keys: %.1f ms)\n", sortOnce);
    line("sorted by the title, middle + 40 pages", bareSorted, sorted);
    std::printf("  %-46s %10.1f MB\n", "VmRSS grown by opening the list", (opened - before) / 1024.0);
    std::printf("  %-46s %10.1f MB\n", "VmHWM before the list (the bare reads)", peakBefore / 1024.0);
    std::printf("  %-46s %10.1f MB\n", "VmHWM after opening it", peakOpened / 1024.0);
    std::printf("  %-46s %10.1f MB\n", "VmHWM after finding and refreshing", peakWalked / 1024.0);
    std::printf("  %-46s %10.1f MB\n", "VmHWM after sorting and paging", peakSorted / 1024.0);
    std::printf("  %-46s %10.1f MB\n", "VmHWM after the bare sorted read", statusKb("VmHWM:") / 1024.0);
}

// ---- a colleague saving beside the list --------------------------------

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QString();
}

// Station B: a KP saved into the pace's register as often as it says until
// the stop file appears; a wait over 100 ms is printed as "wait <start>
// <ms>", then the summary (benchutil.h, StationB).
int station(const QString &path, const QString &stop, benchutil::StationPace pace)
{
    return benchutil::RunKpStation(path, stop, pace);
}

struct Action {
    const char *what;
    double bare = 0, list = 0;
    qint64 from = 0, to = 0;
    QString note;
};

// One round of the actions: the bare reads and the list's, each timed.
std::vector<Action> colleagueRound(lumo::Database &db, karBENCH &w, const QString &where, const QString &listSql,
                                   const QString &middle)
{
    lumo::ListModel *m = w.DataSource();
    std::vector<Action> out;
    QElapsedTimer t, turn;
    const auto keysRead = [&] {
        while (!m->keysComplete())
            QCoreApplication::processEvents();
    };
    // The keys in the background.
    {
        Action a;
        a.what = "keys in the background";
        benchutil::SettleHeap();
        t.start();
        bareRead(db,
                 QStringLiteral("SELECT kadok.rowid") + where + QStringLiteral(" ORDER BY ")
                     + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok")),
                 [](const QVector<QVariant> &) { return false; });
        a.bare = ms(t);
        a.from = now();
        const int held = m->heldTries();
        benchutil::SettleHeap();
        t.restart();
        m->reread();
        double longest = 0;
        int turns = 0;
        while (!m->keysComplete()) {
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, ms(turn));
            ++turns;
        }
        a.list = ms(t);
        a.to = now();
        a.note = QStringLiteral("%1 turns, the longest %2 ms, the file found held %3 times")
                     .arg(turns)
                     .arg(longest, 0, 'f', 1)
                     .arg(m->heldTries() - held);
        out.push_back(a);
    }
    // The click on the contractor's name's caption to the new order.
    {
        Action a;
        a.what = "sorted by Nazwa kontrahenta";
        benchutil::SettleHeap();
        t.restart();
        bareRead(db,
                 QStringLiteral("SELECT kadok.rowid") + where
                     + QStringLiteral(" ORDER BY kadok.Nazkon COLLATE PL, kadok.rowid"),
                 [](const QVector<QVariant> &) { return false; });
        a.bare = ms(t);
        a.from = now();
        const int held = m->heldTries();
        benchutil::SettleHeap();
        t.restart();
        w.headerClicked(kNazkon, false);
        double longest = ms(t);
        while (m->sorting()) {
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, ms(turn));
        }
        a.list = ms(t);
        a.to = now();
        a.note = QStringLiteral("%1 short reads, begun again %2 times, the file found held %3 times, the longest "
                                "turn %4 ms")
                     .arg(m->sortAsideReads())
                     .arg(m->sortRestarts())
                     .arg(m->heldTries() - held)
                     .arg(longest, 0, 'f', 1);
        out.push_back(a);
        w.headerClicked(kNumer, false);
        keysRead();
    }
    // "Znajdź": every column's shown text of each row from the top.
    {
        Action a;
        a.what = "Znajdź to the middle document";
        benchutil::SettleHeap();
        t.restart();
        bareRead(db, listSql, [m](const QVector<QVariant> &r) { return rowHoldsMark(m, r); });
        a.bare = ms(t);
        a.from = now();
        const int ahead = m->pagesReadAhead(), aheadHeld = m->aheadHeld();
        benchutil::SettleHeap();
        t.restart();
        const int found = listFindsMark(m);
        a.list = ms(t);
        a.to = now();
        a.note = found >= 0 && m->value(found, kNumer).toString() == middle
                     ? QStringLiteral("found at row %1").arg(found)
                     : QStringLiteral("NOT FOUND");
        a.note += QStringLiteral(", %1 pages read ahead, the file found held %2 times reading ahead")
                      .arg(m->pagesReadAhead() - ahead)
                      .arg(m->aheadHeld() - aheadHeld);
        out.push_back(a);
    }
    return out;
}

void colleague(int docs, const QString &folder, benchutil::StationPace pace)
{
    const QString path = folder + QStringLiteral("/lista-%1.mdb").arg(docs);
    auto db = namedFile(docs, folder);
    db->execute(QStringLiteral("INSERT OR IGNORE INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (2, 'Kasa 2', "
                               "'S', 'PLN')"));
    const QString middle = QString::number(docs / 2);
    markMiddle(*db, middle);
    const QString where = listWhere();
    const QString listSql = QStringLiteral("SELECT ") + QString::fromLatin1(kSelect) + where
                            + QStringLiteral(" ORDER BY ")
                            + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
    bareRead(*db, listSql, [](const QVector<QVariant> &) { return false; });
    std::printf("\n%d documents in one month; station B saving every %d ms into register %d\n", docs, pace.everyMs,
                pace.registerKey);
    karBENCH w(db.get());
    w.resize(1024, 700);
    w.show();
    while (!w.DataSource()->keysComplete())
        QCoreApplication::processEvents();
    std::vector<std::vector<double>> ratios(8);
    for (int round = 0; round < 3; ++round) {
        const std::vector<Action> quiet = colleagueRound(*db, w, where, listSql, middle);
        QElapsedTimer t;
        benchutil::SettleHeap();
        t.start();
        std::vector<Action> with;
        benchutil::StationB::Said said;
        {
            benchutil::StationB b(path, folder, pace);
            with = colleagueRound(*db, w, where, listSql, middle);
            said = b.finish();
        }
        const double busyMs = ms(t);
        benchutil::StationB::Said alone;
        {
            benchutil::StationB b(path, folder, pace);
            QThread::msleep(std::max<ulong>(1000, ulong(busyMs / 2)));
            alone = b.finish();
        }
        db->execute(QStringLiteral("DELETE FROM kadok WHERE substr(Numer, 1, 1) = 'B'"));
        std::printf("  round %d (load %s)\n", round + 1, qPrintable(loadAverage()));
        std::printf("    %-30s %9s %9s %9s %9s  %6s %6s %6s\n", "", "bare", "list", "bare+B", "list+B", "list/b",
                    "+B/qt", "+B/b+B");
        for (size_t i = 0; i < quiet.size() && i < with.size(); ++i) {
            const Action &q = quiet[i], &b = with[i];
            qint64 worst = 0;
            for (const auto &[start, waited] : said.waits)
                if (start >= b.from && start <= b.to)
                    worst = std::max(worst, waited);
            std::printf("    %-30s %9.1f %9.1f %9.1f %9.1f  %6.2f %6.2f %6.2f  B's longest wait begun in the list's "
                        "part %lld (over 100 ms)\n",
                        q.what, q.bare, q.list, b.bare, b.list, q.list / q.bare, b.list / q.list, b.list / b.bare,
                        static_cast<long long>(worst));
            std::printf("      quiet: %s\n      with B: %s\n", qPrintable(q.note), qPrintable(b.note));
            ratios[i * 2].push_back(b.list / q.list);
            ratios[i * 2 + 1].push_back(b.list / b.bare);
        }
        std::printf("    B behind the list: %d saves, %d refused, longest wait %.0f ms; B alone: %d saves, longest "
                    "%.0f ms\n",
                    said.saves, said.failed, said.longestMs, alone.saves, alone.longestMs);
    }
    std::printf("  medians of 3: keys +B/quiet %.2fx, +B/bare+B %.2fx; sort +B/quiet %.2fx, +B/bare+B %.2fx; "
                "Znajdź +B/quiet %.2fx, +B/bare+B %.2fx\n",
                benchutil::Median(ratios[0]), benchutil::Median(ratios[1]), benchutil::Median(ratios[2]),
                benchutil::Median(ratios[3]), benchutil::Median(ratios[4]), benchutil::Median(ratios[5]));
}

// `keys [rounds]` after the size: the reading of the keys in the background
// alone, beside the bare read of the keys, alternately (several rounds, the
// bare first in odd rounds and second in even ones), with the median ratio.
void keysOnly(int docs, const QString &folder, int rounds)
{
    auto db = namedFile(docs, folder);
    const QString where = listWhere();
    const QString bareSql = QStringLiteral("SELECT kadok.rowid") + where + QStringLiteral(" ORDER BY ")
                            + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
    bareRead(*db, bareSql, [](const QVector<QVariant> &) { return false; });
    karBENCH w(db.get());
    w.resize(1024, 700);
    w.show();
    lumo::ListModel *m = w.DataSource();
    while (!m->keysComplete())
        QCoreApplication::processEvents();
    std::printf("\n%d documents in one month: the keys in the background beside a bare read of them\n", docs);
    std::vector<double> ratios;
    QElapsedTimer t, turn;
    for (int round = 0; round < rounds; ++round) {
        double bare = 0, list = 0, longest = 0;
        int turns = 0;
        const auto readBare = [&] {
            benchutil::SettleHeap();
            t.start();
            bareRead(*db, bareSql, [](const QVector<QVariant> &) { return false; });
            bare = ms(t);
        };
        if (round % 2 == 0)
            readBare();
        benchutil::SettleHeap();
        t.start();
        m->reread();
        int longestAt = -1;
        while (!m->keysComplete()) {
            turn.start();
            QCoreApplication::processEvents();
            if (ms(turn) > longest) {
                longest = ms(turn);
                longestAt = turns;
            }
            ++turns;
        }
        list = ms(t);
        if (round % 2 == 1)
            readBare();
        ratios.push_back(list / bare);
        std::printf("  round %d (load %s): bare %.1f ms, list %.1f ms, %.2fx; %d turns, the longest %.1f ms "
                    "(turn %d), %d rows\n",
                    round + 1, qPrintable(loadAverage()), bare, list, list / bare, turns, longest, longestAt + 1,
                    m->rowCount());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  median %.2fx (%.2f-%.2fx)\n", benchutil::Median(ratios), ratios.front(), ratios.back());
}

// `place [rounds]` after the size: the list sorted by the contractor's name
// (sorted aside), the middle document current, then the click back on
// "Numer" (an order an index serves), the document kept current: its
// longest turn of the event loop and the time to the document current,
// beside the bare read of the keys up to it (one ORDER BY stepped to its
// rowid); the program's way (the key awaited from the readings in the
// background) beside the former one (read on inside the click), alternately,
// several rounds, with the medians.
void place(int docs, const QString &folder, int rounds)
{
    const QString path = folder + QStringLiteral("/lista-%1.mdb").arg(docs);
    auto db = benchutil::CachedDatabase(
        path, QStringLiteral("listkeys-named-%1").arg(docs),
        [docs](lumo::Database &d) {
            benchutil::FillRegister(d, docs, false);
            benchutil::exec(d.handle(), "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wypłata', 'KW')");
            benchutil::FillContractorNames(d);
        },
        nullptr);
    const QString middle = QString::number(docs / 2);
    qint64 middleKey = -1;
    {
        lumo::Statement st(*db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 1 AND Numer = ?"));
        st.bindAll({middle});
        if (st.step())
            middleKey = st.value(0).toLongLong();
    }
    const QString bareSql = QStringLiteral("SELECT kadok.rowid FROM ") + QString::fromLatin1(kFrom)
                            + QStringLiteral(" WHERE kadok.indrka = 1 AND kadok.miesiac = 12 AND kadok.rok = 2024 "
                                             "ORDER BY ")
                            + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
    karBENCH w(db.get());
    w.resize(1024, 700);
    w.show();
    lumo::ListModel *m = w.DataSource();
    lumo::ListGrid *g = w.grid();
    while (!m->keysComplete())
        QCoreApplication::processEvents();
    std::printf("\n%d documents in one month: back from the names to \"Numer\", the middle document kept current\n",
                docs);
    QElapsedTimer t, turn;
    // The list sorted by the names, the middle document current.
    const auto sortedByName = [&] {
        w.headerClicked(kNazkon, false);
        while (m->sorting())
            QCoreApplication::processEvents();
        const int row = m->rowOfKey(middleKey);
        g->setCurrentRow(row);
        g->setFirstVisibleRow(qMax(0, row - 5));
    };
    struct Way {
        double click = 0, longest = 0, current = 0;
        bool kept = false;
    };
    const auto backToNumbers = [&](int placeReadMs) {
        Way r;
        w.setPlaceReadMs(placeReadMs);
        sortedByName();
        benchutil::SettleHeap();
        t.start();
        w.headerClicked(kNumer, false);
        r.click = r.longest = ms(t);
        // LUMO_BENCH_SHOTS: the window as the click left it and with the
        // document current (the first round's awaited way).
        const QString shots = qEnvironmentVariable("LUMO_BENCH_SHOTS");
        const bool shoot = !shots.isEmpty() && w.awaitsPlace() && !QFile::exists(shots + QStringLiteral("/kept.png"));
        if (shoot)
            w.grab().save(shots + QStringLiteral("/awaiting.png"));
        while (w.awaitsPlace()) {
            turn.start();
            QCoreApplication::processEvents();
            r.longest = std::max(r.longest, ms(turn));
        }
        r.current = ms(t);
        r.kept = g->currentKey() == middleKey && m->value(g->currentRow(), kNumer).toString() == middle;
        if (shoot) {
            QCoreApplication::processEvents(); // (painted)
            w.grab().save(shots + QStringLiteral("/kept.png"));
        }
        while (!m->keysComplete())
            QCoreApplication::processEvents();
        w.setPlaceReadMs(lumo::ListWindowBase::kPlaceReadMs);
        return r;
    };
    const auto readBare = [&] {
        benchutil::SettleHeap();
        t.start();
        lumo::Statement st(*db, bareSql);
        int rows = 0;
        while (st.step() && sqlite3_column_int64(st.handle(), 0) != middleKey)
            ++rows;
        const double took = ms(t);
        return std::make_pair(took, rows);
    };
    std::vector<double> ours, former, longest;
    for (int round = 0; round < rounds; ++round) {
        Way now, old;
        if (round % 2 == 0) {
            now = backToNumbers(lumo::ListWindowBase::kPlaceReadMs);
            old = backToNumbers(-1);
        } else {
            old = backToNumbers(-1);
            now = backToNumbers(lumo::ListWindowBase::kPlaceReadMs);
        }
        const auto [bare, before] = readBare();
        ours.push_back(now.current / bare);
        former.push_back(old.current / bare);
        longest.push_back(now.longest);
        std::printf("  round %d (load %s): bare keys up to it %.1f ms (%d rows before it); awaited: click %.1f ms, the "
                    "longest turn %.1f ms, current after %.1f ms (%.2fx bare)%s; read on in the click (former): %.1f "
                    "ms (%.2fx bare)%s\n",
                    round + 1, qPrintable(loadAverage()), bare, before, now.click, now.longest, now.current,
                    now.current / bare, now.kept ? "" : " NOT KEPT", old.current, old.current / bare,
                    old.kept ? "" : " NOT KEPT");
    }
    std::printf("  medians: the longest turn %.1f ms; to the document current %.2fx bare (former, all in the click: "
                "%.2fx)\n",
                benchutil::Median(longest), benchutil::Median(ours), benchutil::Median(former));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--station") == 0) {
        QCoreApplication app(argc, argv);
        return station(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       benchutil::StationPaceOf(argc, argv));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    lumo::OpenSettingsStore(dir.filePath(QStringLiteral("settings.db")));
    // One size per process when given ("100000" or "1000000"), so that the
    // peak memory is that size's own.
    if (argc >= 3 && QByteArray(argv[2]) == "colleague") {
        benchutil::StationPace pace{2, 20};
        if (argc >= 5)
            pace = {std::atoi(argv[3]), std::atoi(argv[4])};
        colleague(QByteArray(argv[1]).toInt(), dir.path(), pace);
        return 0;
    }
    if (argc >= 3 && QByteArray(argv[2]) == "place") {
        place(QByteArray(argv[1]).toInt(), dir.path(), argc >= 4 ? std::atoi(argv[3]) : 4);
        return 0;
    }
    if (argc >= 3 && QByteArray(argv[2]) == "keys") {
        keysOnly(QByteArray(argv[1]).toInt(), dir.path(), argc >= 4 ? std::atoi(argv[3]) : 6);
        return 0;
    }
    const bool busy = argc == 3 && QByteArray(argv[2]) == "busy";
    benchutil::BusyLoad load(busy);
    if (argc >= 2) {
        run(QByteArray(argv[1]).toInt(), dir.path());
        return 0;
    }
    for (int docs : {100000, 1000000})
        run(docs, dir.path());
    return 0;
}
