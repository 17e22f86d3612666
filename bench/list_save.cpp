// The cash documents list ("Dokumenty kasowe", the window karKADOK itself)
// over one month of many documents (default 1,000,000), opened offscreen,
// every event processed as the running program would:
//
// 1. "Zapisz" with the list open: the editor opened from the list's "Nowy"
//    as the user opens it, filled, and "Zapisz" clicked; the time from the
//    click to the editor closed (hidden; it is destroyed a turn later) and
//    the list repainted with the new document first and current. Twice:
//    with every key of the list read (the user took his time over the form)
//    and at once after the list painted (its keys still being read). Beside
//    it, in the same run: the save alone (the same editor, filled the same
//    way, with no list open: click to hidden; and the engine's save of the
//    same document) plus one bare page (the list's statement, its first 256
//    rows in its order stepped into QVariants; and that page shown in a bare
//    QTableView to its repaint). Medians of seven. With LUMO_BENCH_EVENTS
//    set, every event over 1 ms between the click and the repaint is
//    printed; with LUMO_BENCH_SHOT set to a PNG's name, the list's window
//    after the first save is saved there.
// 2. Station B (a child process) saves a document every 20 ms while this
//    station opens the list, pages down, goes to the end (Ctrl+End) and back,
//    sorts by a column an index serves (the date) and by one none serves (the
//    title), finds a number ("Znajdź") and lets the list read its keys in the
//    background (at most 10 s after the opening, and after the find): B's
//    longest wait and its refused saves, idle and with busy loops on twice
//    the cores, beside B's longest wait with this station idle for as long
//    (the bare form). B's waits over 100 ms are put beside the action that
//    ran then. Three runs each. First, B's wait behind the payment forms'
//    repair the list makes at its first opening in a file's life.
// 3. "colleague": the same actions of this station, each timed, with nobody
//    saving and while a colleague saves once a second into another register
//    (register 2; or as `colleague <register> <ms>` says), idle and with busy
//    loops on twice the cores.
//
// 4. "sorted": the list sorted by "Nazwa kontrahenta" (no index serves it;
//    a file of its own whose documents have 900,000 distinct names),
//    then "Zapisz" of a new document from it, the list's refresh to a row
//    (as after "Zapisz" or "Usuń" when the list cannot follow the save) and
//    the list read again (its refresh key), both sorted aside: from the call
//    to the list repainted with the document current, with the longest turn
//    of the event loop meanwhile (the call's own included); beside the same
//    re-read sorted inside the call and the bare sorted read of the list's
//    keys (one ORDER BY Nazkon COLLATE PL). Three runs, medians.
//
//   bench_list_save [documents] [save|stations|colleague [register ms]|sorted]
//
// The register is kept in $LUMO_BENCH_DATA when it is set (the one
// bench_kadok_paint keeps).
#include "benchutil.h"
#include "paintwatch.h"
#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "controls/documentschange.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/currency.h"
#include "core/questionloop.h"
#include "core/settingsstore.h"
#include "engine/cashdocs/formyplatnosci.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/registers/documentorder.h"
#include "engine/registers/numbering.h"
#include "lists/dlgZnajdz.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using benchutil::Median;
using benchutil::PaintWatch;
using benchutil::waitPaint;

namespace {

// With LUMO_BENCH_EVENTS set: every event that took over 1 ms while `tracing`
// is printed (receiver, type, ms), to see where a measured time goes.
bool tracing = false;
// While `watching`: the longest event delivered from the event loop (the
// outermost one, with all it sends), in ms.
bool watching = false;
int depth = 0;
double longest = 0;
QByteArray longestWhat; // its receiver's class and the event's type
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *o, QEvent *e) override
    {
        if (watching && !tracing) {
            // The longest turn of the event loop: the longest event
            // delivered from it (the outermost one, with all it sends).
            QElapsedTimer t;
            t.start();
            const int type = e->type();
            ++depth;
            const bool r = QApplication::notify(o, e);
            if (--depth == 0 && t.nsecsElapsed() / 1e6 > longest) {
                longest = t.nsecsElapsed() / 1e6;
                longestWhat = QByteArray(o->metaObject()->className()) + ' ' + QByteArray::number(type);
            }
            return r;
        }
        if (!tracing)
            return QApplication::notify(o, e);
        QElapsedTimer t;
        t.start();
        const int type = e->type();
        const QByteArray cls = o->metaObject()->className();
        const bool r = QApplication::notify(o, e);
        if (t.nsecsElapsed() > 1000000)
            std::fprintf(stderr, "    event %d to %s: %.1f ms\n", type, cls.constData(), t.nsecsElapsed() / 1e6);
        return r;
    }
};

constexpr int kNumer = 3, kData = 4, kNazkon = 7, kDotyczy = 14;
const QDate kDay(2024, 12, 31);

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// The list's own statement (karKADOK's select list, sources and order).
QString listSql()
{
    return QStringLiteral(
               "SELECT kadok.Indrka, kadok.Inddok, swopk.Nazwa, kadok.Numer, kadok.Data, kadok.Numrap, kadok.indkon, "
               "kadok.Nazkon, kadok.SaldoPocz, kadok.Ma, kadok.Wn, kadok.SaldoKonc, swrka.Waluta, swfpl.nazwa, "
               "kadok.Dotyczy, kadok.Uwagi, kadok.indwks, kadok.wskzam, kadok.indoso FROM kadok LEFT JOIN swrka ON "
               "kadok.Indrka = swrka.Indrka LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk LEFT JOIN swfpl ON "
               "kadok.Indfpl = swfpl.Indfpl WHERE kadok.indrka = 1 AND kadok.miesiac = 12 AND kadok.rok = 2024 "
               "ORDER BY ")
           + lumo::DocumentOrderDesc(lumo::OrderScope::Register, QStringLiteral("kadok"));
}

// The bare page: the list's statement, its first 256 rows stepped, every
// column into a QVariant; `rows` gets them.
double barePage(lumo::Database &db, QVector<QVector<QVariant>> *into = nullptr, int limit = 256)
{
    QElapsedTimer t;
    t.start();
    const QByteArray sql = (listSql() + QStringLiteral(" LIMIT %1").arg(limit)).toUtf8();
    sqlite3_stmt *st = nullptr;
    benchutil::check(db.handle(), sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr));
    const int cols = sqlite3_column_count(st);
    QVector<QVector<QVariant>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row[c] = qint64(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: row[c] = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: break;
            default:
                row[c] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                           sqlite3_column_bytes(st, c));
            }
        }
        rows << row;
    }
    sqlite3_finalize(st);
    if (rows.size() != limit)
        std::fprintf(stderr, "bare page: %d rows\n", int(rows.size()));
    if (into)
        *into = std::move(rows);
    return ms(t);
}

// A bare view of one page: a QTableView over the rows as read.
class PageModel : public QAbstractTableModel {
public:
    QVector<QVector<QVariant>> rows;
    int rowCount(const QModelIndex & = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 19; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? rows.value(i.row()).value(i.column()) : QVariant();
    }
    void set(QVector<QVector<QVariant>> r)
    {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
};

// The bare page read and shown: the page read again into a bare view of the
// list's window's size, to its repaint.
struct BareView {
    PageModel model;
    QTableView view;
    PaintWatch pw{view.viewport()};
    BareView()
    {
        view.setModel(&model);
        view.resize(1024, 700);
        view.show();
        waitPaint(pw);
    }
    double repaint(lumo::Database &db)
    {
        QElapsedTimer t;
        t.start();
        pw.painted = false;
        QVector<QVector<QVariant>> rows;
        barePage(db, &rows);
        model.set(std::move(rows));
        waitPaint(pw);
        return ms(t);
    }
};

// A bare view of the month's keys (one column, the key), shown: a new
// document at the top is one key put first and the view told of the row
// added there, made current. What a plain view pays for a row added over
// as many rows as the list holds, with nothing read.
class KeysModel : public QAbstractTableModel {
public:
    std::vector<qint64> keys;
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(keys.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(keys[size_t(i.row())]) : QVariant();
    }
    void addFirst(qint64 k)
    {
        beginInsertRows(QModelIndex(), 0, 0);
        keys.insert(keys.begin(), k);
        endInsertRows();
    }
};
double bareRowAdded(lumo::Database &db)
{
    KeysModel model;
    for (lumo::Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 1 ORDER BY rowid DESC"));
         st.step();)
        model.keys.push_back(st.value(0).toLongLong());
    QTableView view;
    view.setModel(&model);
    view.resize(1024, 700);
    PaintWatch pw(view.viewport());
    view.show();
    waitPaint(pw);
    QElapsedTimer t;
    t.start();
    model.addFirst(model.keys.front() + 1);
    view.setCurrentIndex(model.index(0, 0));
    const double took = ms(t);
    pw.painted = false;
    waitPaint(pw);
    return took;
}

// A left click on a button, as the mouse sends it.
void click(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m);
    QApplication::sendEvent(w, &release);
}

// The form filled as the user fills it: a receipt of 250,00 from Anna
// Kowalska on the last day of the month, the number proposed kept.
void fill(lumo::dokKADOK *ed)
{
    ed->cmbDok->setValue(QStringLiteral("KP"));
    ed->cmbOperacja->setValue(1);
    ed->txtData->setDate(kDay);
    ed->txtNazKon->setText(QStringLiteral("Anna Kowalska"));
    ed->txtDotyczy->setEditText(QStringLiteral("Wpłata utargu"));
    ed->txtKwota->setTextValue(QStringLiteral("250"));
    ed->cbDrukuj->setChecked(false);
}

// "Nowy" clicked on the list, its editor filled as above.
QPointer<lumo::dokKADOK> newFilled(lumo::karKADOK &list)
{
    click(list.cmdNowy);
    QPointer<lumo::dokKADOK> ed = list.edytor();
    if (!ed) {
        std::fprintf(stderr, "no editor from \"Nowy\"\n");
        std::exit(1);
    }
    fill(ed);
    return ed;
}

// The cash documents list over the register, loaded as the main window's
// command loads it, shown at the size of the bare view, to its first paint.
struct ShownList {
    lumo::karKADOK list;
    PaintWatch pw;
    explicit ShownList(lumo::Database &db) : list(nullptr, &db), pw(list.grid()->viewport())
    {
        lumo::RegisterWindow(&list);
        list.resize(1024, 700);
        list.show();
        waitPaint(pw);
    }
};

// Waits until the grid paints a state in which the document `numer` is the
// first row and the current one.
class NewRowWatch : public QObject {
public:
    NewRowWatch(lumo::karKADOK &list, QString numer) : m_list(list), m_numer(std::move(numer))
    {
        list.grid()->viewport()->installEventFilter(this);
    }
    bool shown = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !shown) {
            lumo::ListModel *m = m_list.DataSource();
            shown = m->rowCount() > 0 && m->value(0, kNumer).toString() == m_numer && m_list.biezacyNumer() == m_numer;
        }
        return false;
    }

private:
    lumo::karKADOK &m_list;
    QString m_numer;
};

struct SaveFigure {
    double ms = 0;
    bool keysDone = false; // every key of the list was read at the click
    QString numer;
};

// The list opened, the editor from its "Nowy", the form filled, "Zapisz":
// the click to the editor closed and the list repainted with the new
// document current.
SaveFigure saveWithList(lumo::Database &db, bool keysFirst)
{
    ShownList shown(db);
    lumo::karKADOK &list = shown.list;
    PaintWatch &pw = shown.pw;
    if (keysFirst)
        while (!list.DataSource()->keysComplete())
            QCoreApplication::processEvents();
    QPointer<lumo::dokKADOK> ed = newFilled(list);
    SaveFigure f;
    f.numer = ed->txtNumer->text();
    f.keysDone = list.DataSource()->keysComplete();
    NewRowWatch watch(list, f.numer);
    QElapsedTimer t;
    t.start();
    double closedAt = 0;
    QObject::connect(ed, &QObject::destroyed, [&] { closedAt = ms(t); });
    tracing = qEnvironmentVariableIsSet("LUMO_BENCH_EVENTS");
    click(ed->cmdZapisz);
    const double clickReturned = ms(t);
    // Closed is gone from the screen (it is destroyed a turn or more later).
    while ((ed && ed->isVisible()) || !watch.shown) {
        QCoreApplication::processEvents();
        if (t.elapsed() > 60000) {
            std::fprintf(stderr, "no new row %s painted (editor %s)\n", qPrintable(f.numer),
                         ed ? "still open" : "closed");
            std::exit(1);
        }
    }
    f.ms = ms(t);
    tracing = false;
    // With LUMO_BENCH_SHOT set to a file name: the list's window as painted
    // after the save, for a person to look at.
    const QString shot = qEnvironmentVariable("LUMO_BENCH_SHOT");
    if (!shot.isEmpty() && !QFile::exists(shot))
        list.grab().save(shot);
    while (ed)
        QCoreApplication::processEvents();
    std::fprintf(stderr, "  with the list%s: the click returned at %.1f ms, the editor destroyed at %.1f ms\n",
                 keysFirst ? " (keys read)" : "", clickReturned, closedAt);
    if (keysFirst) {
        // The list's own part: its refresh to the saved row, then its paint.
        QElapsedTimer r;
        r.start();
        list.KarRefreshRow(QStringLiteral("Nowy"), {f.numer});
        const double refresh = ms(r);
        pw.painted = false;
        waitPaint(pw);
        std::fprintf(stderr, "  the list's refresh to the new row alone %.1f ms, then painted at %.1f ms\n", refresh,
                     ms(r));
    }
    return f;
}

// The same editor with no list open: the click to the editor closed.
SaveFigure saveAlone(lumo::Database &db)
{
    QPointer<lumo::dokKADOK> ed = lumo::ShowDokKADOK(QString(), 1, &db);
    fill(ed);
    SaveFigure f;
    f.numer = ed->txtNumer->text();
    QElapsedTimer t;
    t.start();
    click(ed->cmdZapisz);
    while (ed && ed->isVisible())
        QCoreApplication::processEvents();
    f.ms = ms(t);
    while (ed)
        QCoreApplication::processEvents();
    return f;
}

// The engine's save of the same document (what "Zapisz" hands it).
double engineSave(lumo::Database &db, lumo::ZapisWynik *out = nullptr)
{
    lumo::DokumentKasowy d;
    d.indrka = 1;
    d.Inddok = QStringLiteral("KP");
    d.data = kDay;
    d.Indopk = 1;
    d.Dotyczy = QStringLiteral("Wpłata utargu");
    d.Nazkon = QStringLiteral("Anna Kowalska");
    d.SaldoPocz = lumo::SaldoOstatniegoDokumentu(db, 1).value_or(lumo::Currency());
    d.Kwota = *lumo::Currency::parse(QStringLiteral("250"));
    d.SaldoKonc = *d.SaldoPocz + *d.Kwota;
    d.Indfpl = 1;
    // The number the editor proposes when it opens.
    d.Numer =
        lumo::NumerNastepny(db, QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"), 1, kDay);
    lumo::ZapisOtoczenie env;
    env.userKey = QStringLiteral("AD");
    QElapsedTimer t;
    t.start();
    const lumo::ZapisWynik w = lumo::AskUntilAnswered(
        nullptr, [&](const lumo::Answers &a) { return lumo::ZapiszDokumentKasowy(db, d, env, a); });
    const double took = ms(t);
    if (w.status != lumo::ZapisStatus::Zapisano) {
        std::fprintf(stderr, "the engine's save refused: %s\n", qPrintable(w.message));
        std::exit(1);
    }
    if (out)
        *out = w;
    return took;
}

// The list's own refresh after this station's save, without its paint: the
// list open with every key read, one more document saved by the engine on
// the same connection and told to the list as the editor tells it; from the
// list told to the document current. Beside it, the bare read of the rows
// the refresh passes: from the top to the new document, its first row.
struct FollowFigure {
    double refresh = 0, bare = 0;
    bool reread = false; // the list read its keys again (it could not follow)
};
FollowFigure followFigure(lumo::Database &db, bool keysFirst)
{
    ShownList shown(db);
    lumo::karKADOK &list = shown.list;
    PaintWatch &pw = shown.pw;
    while (keysFirst && !list.DataSource()->keysComplete())
        QCoreApplication::processEvents();
    if (keysFirst)
        QCoreApplication::processEvents();
    const int readings = list.DataSource()->keyReadings();
    lumo::ZapisWynik w;
    const qint64 before = lumo::ListModel::writesOf(db);
    engineSave(db, &w);
    lumo::RegisterDocumentsChange c;
    c.registerKey = 1;
    c.opcja = w.opcja;
    c.numer = w.numer;
    if (w.tylkoDokumentISalda) {
        c.rowid = w.rowid;
        c.replacedRowid = w.zastapionyRowid;
        c.balancesFromFirst = w.saldaOdPierwszego;
        c.writesBefore = before;
        c.writesAfter = lumo::ListModel::writesOf(db);
    }
    FollowFigure f;
    QElapsedTimer t;
    t.start();
    list.RegisterDocumentsChanged(c);
    f.refresh = ms(t);
    f.reread = list.DataSource()->keyReadings() != readings;
    if (list.biezacyNumer() != w.numer) {
        std::fprintf(stderr, "the refresh did not make %s current\n", qPrintable(w.numer));
        std::exit(1);
    }
    pw.painted = false;
    waitPaint(pw);
    f.bare = barePage(db, nullptr, 1);
    return f;
}

// Each figure of the saves is the median of this many runs: a repaint of a
// few milliseconds varies by half of itself from one run to the next.
constexpr int kSaveRuns = 7;

void saves(lumo::Database &db)
{
    std::vector<double> listKeys, listFresh, alone, engine, page, painted, follow, followFresh, followBare, rowAdded;
    int freshKeysDone = 0, rereads = 0;
    barePage(db); // the file's pages warm for both sides
    BareView bareView;
    for (int run = 0; run < kSaveRuns; ++run) {
        const SaveFigure a = saveWithList(db, true);
        listKeys.push_back(a.ms);
        const SaveFigure b = saveWithList(db, false);
        listFresh.push_back(b.ms);
        freshKeysDone += b.keysDone;
        alone.push_back(saveAlone(db).ms);
        engine.push_back(engineSave(db));
        page.push_back(barePage(db));
        painted.push_back(bareView.repaint(db));
        const FollowFigure ff = followFigure(db, true);
        follow.push_back(ff.refresh);
        followBare.push_back(ff.bare);
        const FollowFigure fresh = followFigure(db, false);
        followFresh.push_back(fresh.refresh);
        followBare.push_back(fresh.bare);
        rereads += ff.reread + fresh.reread;
        rowAdded.push_back(bareRowAdded(db));
        std::fprintf(stderr,
                     "run %d: with the list %.1f / %.1f ms (numbers %s, %s), alone %.1f, engine %.1f, page %.1f, "
                     "page painted %.1f\n",
                     run + 1, a.ms, b.ms, qPrintable(a.numer), qPrintable(b.numer), alone.back(), engine.back(),
                     page.back(), painted.back());
    }
    const double base = Median(alone) + Median(page), engineBase = Median(engine) + Median(page),
                 viewBase = Median(alone) + Median(painted);
    std::printf("\"Zapisz\" of a KP, click to the editor closed and the list repainted (medians of %d):\n", kSaveRuns);
    std::printf("  %-52s %9.1f ms\n", "the save alone (the editor, no list: click to hidden)", Median(alone));
    std::printf("  %-52s %9.1f ms\n", "the engine's save of the same document", Median(engine));
    std::printf("  %-52s %9.1f ms\n", "one bare page (256 rows of the list's statement)", Median(page));
    std::printf("  %-52s %9.1f ms\n", "one bare page read into a bare QTableView, repainted", Median(painted));
    for (const auto &[what, v] : {std::pair{"with the list open, every key read", &listKeys},
                                  std::pair{"with the list just painted (keys being read)", &listFresh}})
        std::printf("  %-52s %9.1f ms  %5.2fx (save alone + page), %5.2fx (engine + page), %5.2fx (save alone + "
                    "page painted)\n",
                    what, Median(*v), Median(*v) / base, Median(*v) / engineBase, Median(*v) / viewBase);
    std::printf("  (the list just painted had read every key at the click in %d of %d runs)\n", freshKeysDone,
                kSaveRuns);
    std::printf("The list's refresh after this station's save of a new document, to it current (no paint):\n");
    std::printf("  %-52s %9.3f ms\n", "the bare read of the rows it passes (the first row)", Median(followBare));
    std::printf("  %-52s %9.3f ms  %5.2fx\n", "the list's refresh, every key read", Median(follow),
                Median(follow) / Median(followBare));
    std::printf("  %-52s %9.3f ms  %5.2fx\n", "the list's refresh, the list just painted", Median(followFresh),
                Median(followFresh) / Median(followBare));
    std::printf("  (the list read its keys again in %d of %d refreshes)\n", rereads, 2 * kSaveRuns);
    std::printf("  %-52s %9.3f ms\n", "a bare view of every key, told of a row added first", Median(rowAdded));
    std::printf("  %-52s %9.3f ms  %5.2fx\n", "the list's refresh, every key read, against both", Median(follow),
                Median(follow) / (Median(followBare) + Median(rowAdded)));
}

// ---- Station B --------------------------------------------------------

// Station B: saves a document (into the register, as often as the pace
// says: every 20 ms into register 1 unless told) until the stop file
// appears; a wait over 100 ms is printed as "wait <start> <ms>", then the
// summary.
int station(const QString &path, const QString &stop, benchutil::StationPace pace)
{
    return benchutil::RunKpStation(path, stop, pace);
}

struct Phase {
    const char *what;
    qint64 from, to;
    QString note;
};

struct Wait {
    int saves = 0, failed = 0;
    double longestMs = 0, workMs = 0;
    std::vector<std::pair<qint64, qint64>> long_; // start, ms
};

// This station's actions on the list, each timed, until its keys are read
// (at most `backgroundMs` of the event loop after the opening and again
// after the find).
std::vector<Phase> listActions(lumo::Database &db, int backgroundMs)
{
    std::vector<Phase> phases;
    auto mark = [&](const char *what, qint64 from, QString note = {}) { phases.push_back({what, from, now(), note}); };
    qint64 from = now();
    ShownList shown(db);
    lumo::karKADOK &list = shown.list;
    PaintWatch &pw = shown.pw;
    mark("opened to painted", from);
    lumo::ListGrid *grid = list.grid();
    // The keys read in the background while the user looks at the first page.
    const auto background = [&](const char *what) {
        const qint64 start = now();
        QElapsedTimer t;
        t.start();
        double longest = 0;
        int turns = 0;
        while (!list.DataSource()->keysComplete() && t.elapsed() < backgroundMs) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, ms(turn));
            ++turns;
        }
        mark(what, start,
             QStringLiteral("%1 turns, the longest %2 ms, %3 rows, %4")
                 .arg(turns)
                 .arg(longest, 0, 'f', 1)
                 .arg(list.DataSource()->rowCount())
                 .arg(list.DataSource()->keysComplete() ? QStringLiteral("every key read")
                                                        : QStringLiteral("keys not all read, given up")));
    };
    background("keys in the background");
    from = now();
    for (int i = 0; i < 10; ++i) {
        pw.painted = false;
        key(grid, Qt::Key_PageDown);
        waitPaint(pw);
    }
    mark("10 x PageDown", from);
    from = now();
    pw.painted = false;
    key(grid, Qt::Key_End, Qt::ControlModifier);
    waitPaint(pw);
    mark("Ctrl+End", from,
         QStringLiteral("row %1 of %2").arg(grid->currentRow() + 1).arg(list.DataSource()->rowCount()));
    from = now();
    pw.painted = false;
    key(grid, Qt::Key_Home, Qt::ControlModifier);
    waitPaint(pw);
    mark("Ctrl+Home", from);
    from = now();
    pw.painted = false;
    list.headerClicked(kData, false);
    waitPaint(pw);
    mark("sorted by the date", from);
    from = now();
    pw.painted = false;
    list.headerClicked(kDotyczy, false);
    waitPaint(pw);
    mark("sorted by the title", from);
    // The find searches on from the current row: from the first one.
    pw.painted = false;
    key(grid, Qt::Key_Home, Qt::ControlModifier);
    waitPaint(pw);
    from = now();
    lumo::dlgZnajdz *find = lumo::ShowFindDialog(list);
    const QString sought = QString::number(db.scalar(QStringLiteral("SELECT count(*) FROM kadok")).toLongLong() / 2);
    find->txtSzukaj->setText(sought);
    const bool found = find->cmdSzukaj_Click();
    mark("Znajdź", from,
         QStringLiteral("%1 %2 at row %3")
             .arg(sought, found ? QStringLiteral("found") : QStringLiteral("not found"))
             .arg(grid->currentRow() + 1));
    find->close();
    background("keys after the find");
    return phases;
}

Wait whileSaving(lumo::Database &db, const QString &path, const QString &dir, const std::function<void()> &work,
                 benchutil::StationPace pace = {})
{
    benchutil::StationB b(path, dir, pace);
    Wait w;
    QElapsedTimer t;
    t.start();
    work();
    w.workMs = ms(t);
    const benchutil::StationB::Said said = b.finish();
    w.saves = said.saves;
    w.failed = said.failed;
    w.longestMs = said.longestMs;
    w.long_ = said.waits;
    db.execute(QStringLiteral("DELETE FROM kadok WHERE substr(Numer, 1, 1) = 'B'"));
    return w;
}

void stations(lumo::Database &db, const QString &path, const QString &dir)
{
    std::printf("Station B saving every 20 ms while this station works on the list (3 runs each):\n");
    for (const bool loaded : {false, true}) {
        const char *at = loaded ? "load 2x cores" : "idle";
        std::vector<double> listWaits, bareWaits;
        for (int run = 0; run < 3; ++run) {
            benchutil::BusyLoad load(loaded);
            std::vector<Phase> phases;
            const Wait w = whileSaving(db, path, dir, [&] { phases = listActions(db, 10000); });
            std::printf("  %s, run %d: the list's actions %.0f ms; B: %d saves, %d refused, longest wait %.0f ms\n", at,
                        run + 1, w.workMs, w.saves, w.failed, w.longestMs);
            for (const Phase &p : phases) {
                qint64 worst = 0;
                int over = 0;
                for (const auto &[start, waited] : w.long_)
                    if (start + waited >= p.from && start <= p.to) {
                        worst = std::max(worst, waited);
                        ++over;
                    }
                std::printf("    %-24s %7lld ms  B waits over 100 ms: %d, longest %lld ms  %s\n", p.what,
                            static_cast<long long>(p.to - p.from), over, static_cast<long long>(worst),
                            qPrintable(p.note));
            }
            listWaits.push_back(w.longestMs);
            // The bare form: this station idle for as long.
            const Wait idle = whileSaving(db, path, dir, [&] { QThread::msleep(std::max(1000, int(w.workMs))); });
            std::printf("  %s, run %d, this station idle %.0f ms: B: %d saves, %d refused, longest wait %.0f ms\n", at,
                        run + 1, idle.workMs, idle.saves, idle.failed, idle.longestMs);
            bareWaits.push_back(idle.longestMs);
        }
        std::printf("  %s: B's longest wait, median of 3 (worst): behind the list %.0f ms (%.0f), this station idle "
                    "%.0f ms (%.0f)\n",
                    at, Median(listWaits), *std::max_element(listWaits.begin(), listWaits.end()), Median(bareWaits),
                    *std::max_element(bareWaits.begin(), bareWaits.end()));
    }
}

// This station's actions with nobody saving, then while a colleague saves
// once a second into register 2 (or at the pace given), side by side.
void colleague(lumo::Database &db, const QString &path, const QString &dir, benchutil::StationPace pace)
{
    std::printf("This station's actions, nobody saving / a colleague saving every %d ms into register %d:\n",
                pace.everyMs, pace.registerKey);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (2, 'Kasa 2', 'S', "
                              "'PLN')"));
    for (const bool loaded : {false, true}) {
        benchutil::BusyLoad load(loaded);
        for (int run = 0; run < 3; ++run) {
            const std::vector<Phase> alone = listActions(db, 10000);
            std::vector<Phase> with;
            const Wait w = whileSaving(
                db, path, dir, [&] { with = listActions(db, 10000); }, pace);
            std::printf("  %s, run %d: the colleague %d saves, %d refused, longest wait %.0f ms\n",
                        loaded ? "load 2x cores" : "idle", run + 1, w.saves, w.failed, w.longestMs);
            for (size_t i = 0; i < alone.size() && i < with.size(); ++i)
                std::printf("    %-24s %7lld ms / %7lld ms  %.2fx\n", alone[i].what,
                            static_cast<long long>(alone[i].to - alone[i].from),
                            static_cast<long long>(with[i].to - with[i].from),
                            double(with[i].to - with[i].from)
                                / double(std::max<qint64>(1, alone[i].to - alone[i].from)));
        }
    }
}

// The event loop turned until done() holds (every event it delivers
// watched: the longest turn is `longest`).
void turnUntil(const std::function<bool()> &done, const QElapsedTimer &t)
{
    watching = true;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (t.elapsed() > 120000) {
            std::fprintf(stderr, "not done after 120 s\n");
            std::exit(1);
        }
    }
    watching = false;
}

// One action on the list sorted by a column no index serves: from the call
// to the list sorted and repainted with the document `numer` current; the
// longest turn of the event loop meanwhile (the call's own included).
struct Reread {
    double callMs = 0, doneMs = 0, longestMs = 0;
    QByteArray longestWhat;
    bool aside = false;
};
Reread timedReread(lumo::karKADOK &list, PaintWatch &pw, const QString &numer, const std::function<void()> &action)
{
    lumo::ListModel *m = list.DataSource();
    Reread r;
    QElapsedTimer t;
    pw.painted = false;
    t.start();
    action();
    r.callMs = ms(t);
    r.aside = m->sorting();
    longest = r.callMs;
    longestWhat = "the call";
    bool painted = false;
    turnUntil(
        [&] {
            if (pw.painted && !m->sorting() && list.biezacyNumer() == numer)
                painted = true;
            pw.painted = false;
            return painted;
        },
        t);
    r.doneMs = ms(t);
    r.longestMs = longest;
    r.longestWhat = longestWhat;
    return r;
}

// The list sorted by a column no index serves; "Zapisz" from it, then the
// re-reads the user asks for (the refresh to a row, as after "Zapisz" or
// "Usuń" when the list cannot follow the save; the list read again, as its
// refresh key), each to the document current and painted with the longest
// turn, beside the same re-read sorted inside the call (as before) and the
// bare sorted read of the list's keys.
void sortedSaves(lumo::Database &db)
{
    std::printf("Sorted by \"Nazwa kontrahenta\" (no index serves it):\n");
    std::vector<double> bare, inCall, refresh, refreshTurn, reread, rereadTurn;
    for (int run = 0; run < 3; ++run) {
        ShownList shown(db);
        lumo::karKADOK &list = shown.list;
        PaintWatch &pw = shown.pw;
        lumo::ListModel *m = list.DataSource();
        QElapsedTimer t;
        t.start();
        longest = 0;
        list.headerClicked(kNazkon, false);
        longest = std::max(longest, ms(t));
        turnUntil([&] { return !m->sorting() && m->keysComplete(); }, t);
        const double sortedMs = ms(t), clickLongest = longest;
        // The bare sorted read: the list's keys in its order, one statement.
        t.restart();
        {
            lumo::Statement st(db, QStringLiteral("SELECT kadok.rowid FROM kadok WHERE kadok.indrka = 1 AND "
                                                  "kadok.miesiac = 12 AND kadok.rok = 2024 ORDER BY kadok.Nazkon "
                                                  "COLLATE PL, kadok.rowid"));
            qint64 n = 0;
            while (st.step())
                n += st.value(0).toLongLong() & 1;
            if (n < 0)
                std::printf("?");
        }
        bare.push_back(ms(t));
        // "Zapisz" of a new document from the list.
        QPointer<lumo::dokKADOK> ed = newFilled(list);
        const QString numer = ed->txtNumer->text();
        const Reread save = timedReread(list, pw, numer, [&] { click(ed->cmdZapisz); });
        while (ed)
            QCoreApplication::processEvents();
        // The refresh to the row, then the list read again: sorted aside.
        const Reread toRow =
            timedReread(list, pw, numer, [&] { list.KarRefreshRow(QStringLiteral("Popraw"), {numer}); });
        const Reread again = timedReread(list, pw, numer, [&] { list.reread(); });
        // The same re-read sorted inside the call (as a caption click's
        // refresh without the sort aside).
        const Reread inside = timedReread(list, pw, numer, [&] { list.KarRefresh(true); });
        refresh.push_back(toRow.doneMs);
        refreshTurn.push_back(toRow.longestMs);
        reread.push_back(again.doneMs);
        rereadTurn.push_back(again.longestMs);
        inCall.push_back(inside.doneMs);
        std::printf("  run %d: the caption click sorted %.0f ms (longest turn %.0f ms); bare sorted read %.0f ms\n",
                    run + 1, sortedMs, clickLongest, bare.back());
        const auto line = [](const char *what, const Reread &r) {
            std::printf("    %-38s %-13s call %5.0f ms, document current and painted %5.0f ms, longest turn "
                        "%5.0f ms (%s)\n",
                        what, r.aside ? "(sorted aside)" : "(at once)", r.callMs, r.doneMs, r.longestMs,
                        r.longestWhat.constData());
        };
        line("\"Zapisz\" of a new document", save);
        line("refresh to the row", toRow);
        line("the list read again", again);
        line("the list read again in the call", inside);
        std::fflush(stdout);
        db.execute(QStringLiteral("DELETE FROM kadok WHERE Numer = ?"), {numer});
    }
    const double b = Median(bare);
    std::printf("  medians: bare sorted read %.0f ms; refresh to the row %.0f ms (%.2fx), longest turn %.0f ms; the "
                "list read again %.0f ms (%.2fx), longest turn %.0f ms; read again in the call %.0f ms (%.2fx, one "
                "turn)\n",
                b, Median(refresh), Median(refresh) / b, Median(refreshTurn), Median(reread), Median(reread) / b,
                Median(rereadTurn), Median(inCall), Median(inCall) / b);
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
    TimingApp app(argc, argv);
    const int docs = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const QByteArray part = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kasa.mdb"));
    lumo::OpenSettingsStore(dir.filePath(QStringLiteral("settings.db")));
    benchutil::YesDesktop yes;
    lumo::setDesktop(&yes);
    static lumo::FixedWorkingContext grudzien(1, 12, 2024);
    lumo::setWorkingContext(&grudzien);
    // Sorted by the contractor's name: a file whose documents have some
    // 900,000 distinct names, with Polish letters in both cases, every tenth
    // none (the other parts' file has none).
    auto db = part == "sorted"
                  ? benchutil::CachedDatabase(
                      path, QStringLiteral("register-named-%1-month").arg(docs),
                      [&](lumo::Database &d) {
                          benchutil::FillRegister(d, docs, false);
                          d.execute(QStringLiteral("UPDATE kadok SET Nazkon = CASE WHEN rowid % 10 = 0 THEN NULL "
                                                   "ELSE substr('ĄąBbĆćDdĘęFfŁłMmŃńÓóPpŚśTtŹźŻżAaZz', 1 + "
                                                   "rowid % 34, 1) || 'irma ' || (rowid * 7919 % 260000) END"));
                      })
                  : benchutil::CachedDatabase(path, QStringLiteral("register-%1-month").arg(docs),
                                              [&](lumo::Database &d) { benchutil::FillRegister(d, docs, false); });
    // The register numbers its documents: the editor proposes the next number.
    db->execute(QStringLiteral("UPDATE swrka SET NumAuto = 1 WHERE indrka = 1"));
    std::printf("karKADOK over %d documents of one month\n", docs);
    // The payment forms' repair the list makes at its first opening in a
    // file's life (form 1 given to every document without one), made before
    // the rest is timed, station B saving meanwhile.
    const Wait repair = whileSaving(*db, path, dir.path(), [&] { lumo::SprawdzFormyPlatnosci(*db); });
    std::printf("the payment forms' repair at the first opening: %.0f ms; B: %d saves, %d refused, longest wait %.0f "
                "ms\n",
                repair.workMs, repair.saves, repair.failed, repair.longestMs);
    if (part.isEmpty() || part == "save")
        saves(*db);
    if (part.isEmpty() || part == "stations")
        stations(*db, path, dir.path());
    if (part == "colleague")
        colleague(*db, path, dir.path(),
                  argc > 4 ? benchutil::StationPace{std::atoi(argv[3]), std::atoi(argv[4])}
                           : benchutil::StationPace{2, 1000});
    if (part == "sorted")
        sortedSaves(*db);
    lumo::setDesktop(nullptr);
    return 0;
}
