// The list-window framework over a small list of cash documents: the order
// after header clicks, the clipboard text, stopping a copy with Escape, the
// sum row of a filtered list, the command state and the layout kept per
// screen width.
#include <QDialog>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <limits>

#include "common/busystatements.h"
#include "common/gui/listplace.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/databasewait.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/schema.h"
#include "core/settingsstore.h"
#include "engine/registers/documentorder.h"
#include "lists/dlgZnajdz.h"
#include "lists/listcommands.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"
#include "lists/sumrow.h"
#include "lists/widths.h"

using lumo::MsgAnswer;

namespace {

const QString kDefault = QStringLiteral("kadok.rok DESC, kadok.miesiac DESC, Val(kadok.numer) DESC ");

// A cash-document list as small as the tests need: number, date, contractor,
// receipts, payments, closed flag; a quick filter on the contractor's name.
class karTEST : public lumo::ListWindowBase {
public:
    explicit karTEST(lumo::Database *db, const QString &name = QStringLiteral("karTEST"), qint64 reg = 1,
                     const QString &defaultOrder = QStringLiteral("Val(kadok.Numer) "))
    {
        setObjectName(name);
        setDatabase(db);
        lumo::ListSetup s;
        s.caption = QStringLiteral("Lista testowa");
        s.regSection = QStringLiteral("Lista testowa");
        s.query.select = QStringLiteral("kadok.Numer, kadok.data, kadok.Nazkon, kadok.Ma, kadok.Wn, kadok.wskzam");
        s.query.from = QStringLiteral("kadok");
        s.query.conditions = {{QStringLiteral("kadok.indrka = ?"), {reg}}};
        s.query.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), reg);
        s.captions = {QStringLiteral("Numer"),  QStringLiteral("Data"),    QStringLiteral("Nazwa kontrahenta"),
                      QStringLiteral("Wpłata"), QStringLiteral("Wypłata"), QStringLiteral("Zamknięty")};
        s.defaultOrder = defaultOrder;
        s.specialColumn = 0;
        s.sumSelect = QStringLiteral("count(*), NULL, NULL, sum(kadok.Ma), sum(kadok.Wn)");
        s.members |= unsigned(lumo::ListMember::KarSumuj);
        setup(s);
        KarOpen();
    }
    QString nameFilter;

protected:
    void quickConditions(QVector<lumo::ListCondition> &c, QString &opis) override
    {
        if (nameFilter.isEmpty())
            return;
        c.append({QStringLiteral("kadok.Nazkon LIKE ?"), {QStringLiteral("*") + nameFilter + QStringLiteral("*")}});
        opis += QStringLiteral("Kontrahent = ") + nameFilter + QStringLiteral("; ");
    }
};

// The same list with a quick-filter band whose field takes Alt+Left.
class karTESTBand : public karTEST {
public:
    explicit karTESTBand(lumo::Database *db) : karTEST(db)
    {
        txtNazkon = new QLineEdit;
        txtNazkon->setObjectName(QStringLiteral("txtNazkon"));
        addBand(lumo::FilterBand("pboxNazkon", QStringLiteral("Nazwa &kontrahenta"), txtNazkon));
    }
    QLineEdit *txtNazkon = nullptr;

protected:
    QWidget *firstFilterField() const override { return txtNazkon; }
};

// Calls its function when the watched widget is about to paint.
class PaintProbe : public QObject {
public:
    PaintProbe(QWidget *w, std::function<void()> f) : m_f(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            m_f();
        return false;
    }

private:
    std::function<void()> m_f;
};

class FakeHost : public lumo::ListHost {
public:
    FakeHost()
    {
        for (const char *n :
             {"mnuKarZnajdz", "mnuEdycjaZaznaczWiersze", "mnuEdycjaKopiujWiersze", "mnuEdycjaKopiujAdres",
              "mnuBazaDrukuj", "mnuRSDrukuj", "mnuKarSumuj", "mnuRSSumuj", "mnuKarFiltr", "mnuRSFiltr"})
            items.insert(QString::fromLatin1(n), new QAction(QString::fromLatin1(n), &owner));
        for (const char *t : {"Drukuj...", "Sumuj", "Filtr..."})
            buttons.insert(QString::fromUtf8(t), new QAction(QString::fromUtf8(t), &owner));
        buttons[QStringLiteral("Sumuj")]->setCheckable(true);
    }
    QAction *listCommand(const QString &n) override { return items.value(n); }
    QAction *listToolButton(const QString &t) override { return buttons.value(t); }
    QWidget *activeListWindow() override { return active; }
    QProgressBar *listProgressBar() override { return &bar; }
    void setListStatusText(const QString &t) override { status = t; }
    void setFilterIndicator(bool on) override { filterOn = on; }

    QObject owner;
    QHash<QString, QAction *> items, buttons;
    QWidget *active = nullptr;
    QProgressBar bar;
    QString status;
    bool filterOn = false;
};

// A list window over register 9 shown, active under a host of its own,
// reading the sort's values 37 keys a read, one read a turn.
struct ActiveSortList {
    // (defaultOrder: the list's own, the special column's.)
    ActiveSortList(lumo::Database *db, const QString &defaultOrder = QStringLiteral("Val(kadok.Numer) "))
        : old(lumo::setListHost(&host))
    {
        w = std::make_unique<karTEST>(db, QStringLiteral("karTEST"), 9, defaultOrder);
        w->resize(800, 500);
        w->show();
        exposed = QTest::qWaitForWindowExposed(w.get());
        host.active = w.get();
        w->KarActivate();
        m = w->DataSource();
        g = w->grid();
        m->setKeyChunk(37);
        m->setStepBudget(0);
    }
    ~ActiveSortList()
    {
        w.reset();
        lumo::setListHost(old);
    }
    // Register 9's documents as one plain read sorts them by the
    // contractor's name (`direction` "DESC" or none), and the list's keys.
    static QList<qint64> byName(lumo::Database &db, const QString &direction = QString())
    {
        QList<qint64> whole;
        for (lumo::Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 9 ORDER BY Nazkon "
                                                   "COLLATE PL %1, rowid %1")
                                        .arg(direction));
             st.step();)
            whole << st.value(0).toLongLong();
        return whole;
    }
    // `rows` documents of register 9 numbered from 1: every fifth without a
    // contractor's name, the others 23 names with their case and Polish
    // letters, each repeated; `amount` gives each one's "Ma" from i.
    static void addNamedRows(lumo::Database &db, int rows, const QString &amount)
    {
        db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                  "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                                  "wskzam) SELECT 9, i, '2024-01-02', 1, 2024, 'KP', 1, CASE WHEN i % 5 = 0 THEN NULL "
                                  "ELSE substr('ŁlAaĄąZzŻżŹź', 1 + i % 12, 1) || (i % 23) END, %2, 0 FROM n")
                       .arg(rows)
                       .arg(amount));
    }
    static QList<qint64> keysOf(lumo::ListModel *m) { return QList<qint64>(m->keys().begin(), m->keys().end()); }
    FakeHost host;
    lumo::ListHost *old = nullptr;
    std::unique_ptr<karTEST> w;
    lumo::ListModel *m = nullptr;
    lumo::ListGrid *g = nullptr;
    bool exposed = false;
};

// Lets the event loop turn until the sort aside under way (a re-read of a
// list in an order no index serves) has shown its order; with none under
// way it returns at once, no turn taken. Fails only a sort that never ends.
bool SortAsideEnded(lumo::ListModel *m)
{
    const QDeadlineTimer never(std::chrono::minutes(2));
    while (m->sorting() && !never.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !m->sorting();
}

// The index on the contractor's name in the register (the Polish order) a
// list's order by name reads its keys by; dropped when the guard goes.
[[nodiscard]] auto NameIndex(lumo::Database &db)
{
    db.execute(QStringLiteral("CREATE INDEX tst_Nazkon ON kadok (indrka, Nazkon COLLATE PL)"));
    return qScopeGuard([&db] { db.execute(QStringLiteral("DROP INDEX IF EXISTS tst_Nazkon")); });
}

// The list shown at 800x500 as a user has it; false when it never shows.
bool ShownAsUsed(QWidget &w)
{
    w.resize(800, 500);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

// One document as a test fills a register with it: its contractor's name
// and its receipt ("Ma"), an invalid QVariant for Null.
struct NameAndMa {
    QVariant name;
    QVariant ma;
};

// Register `reg` filled with `rows` receipts of 2 January 2024, open,
// numbered 1, 2, ..., document i's name and amount as `row(i)` gives
// them, in one transaction; they go again when the returned guard goes.
[[nodiscard]] auto FillRegister(lumo::Database &db, qint64 reg, int rows, const std::function<NameAndMa(int)> &row)
{
    {
        lumo::Transaction t(db);
        lumo::Statement ins(db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                               "Nazkon, Ma, wskzam) VALUES (?, ?, '2024-01-02', 1, 2024, 'KP', 1, ?, "
                                               "?, 0)"));
        for (int i = 1; i <= rows; ++i) {
            const NameAndMa r = row(i);
            ins.reset();
            ins.bindAll({reg, QString::number(i), r.name, r.ma});
            ins.step();
        }
        t.commit();
    }
    return qScopeGuard([&db, reg] { db.execute(QStringLiteral("DELETE FROM kadok WHERE indrka = ?"), {reg}); });
}

} // namespace

class TstLists : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<lumo::Database> m_db;
    QStringList m_reports;
    lumo::ErrorReporterFn m_oldReporter;

    void addDoc(int ind, const QString &numer, const QString &data, const QVariant &nazkon, qint64 maRaw, qint64 wnRaw,
                bool closed, const QString &kind = QStringLiteral("KP"))
    {
        m_db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon,"
                                     " Ma, Wn, wskzam) VALUES (?, ?, ?, 1, 2024, ?, 1, ?, ?, ?, ?)"),
                      {ind, numer, data, kind, nazkon, maRaw ? QVariant(maRaw) : QVariant(),
                       wnRaw ? QVariant(wnRaw) : QVariant(), closed ? 1 : 0});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::OpenOptions o;
        o.create = true;
        m_db = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), o);
        lumo::SchemaCreate(*m_db);
        addDoc(1, QStringLiteral("1"), QStringLiteral("2024-01-02"), QStringLiteral("Kowalski\r\nJan"), 1234500, 0,
               false);
        addDoc(1, QStringLiteral("2"), QStringLiteral("2024-01-03"), QStringLiteral("Firma\tORDER WHERE"), 0, 99900,
               true, QStringLiteral("KW"));
        addDoc(1, QStringLiteral("3"), QStringLiteral("2024-01-04"), QVariant(), 50000, 0, false);
        addDoc(1, QStringLiteral("4"), QStringLiteral("2024-01-05"), QStringLiteral("Sklep ORDER WHERE"), 2000000, 0,
               false);
        addDoc(1, QStringLiteral("10"), QStringLiteral("2024-01-06"), QStringLiteral("Nowak"), 10000, 0, false);
        addDoc(2, QStringLiteral("1"), QStringLiteral("2024-01-02"), QStringLiteral("Inny rejestr"), 70000, 0, false);
    }
    void init()
    {
        m_reports.clear();
        m_oldReporter = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QLatin1Char(' ') + e.description;
        });
    }
    void cleanup()
    {
        lumo::setErrorReporter(m_oldReporter);
        lumo::setEscapeProbe({});
        lumo::setScreenWidthSource({});
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }

    void orderTexts_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<int>("special");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("expected");
        const QString asc = QStringLiteral("kadok.rok ASC, kadok.miesiac ASC, Val(kadok.numer) ASC ");
        QTest::newRow("plain on an unordered column") << "2 ASC" << 11 << 11 << 11 << -1 << false << "12 ASC";
        QTest::newRow("plain: 2 is not 12") << "12 ASC" << 1 << 1 << 1 << -1 << false << "2 ASC";
        QTest::newRow("plain on the ascending column") << "2 ASC" << 1 << 1 << 1 << -1 << false << "2 DESC";
        QTest::newRow("plain on the descending column") << "2 DESC" << 1 << 1 << 1 << -1 << false << "2 ASC";
        QTest::newRow("plain on a bare position") << "1" << 0 << 0 << 0 << -1 << false << "1 DESC";
        QTest::newRow("plain from the default") << kDefault << 4 << 4 << 4 << 3 << false << "5 ASC";
        QTest::newRow("plain after a multi order") << "2 ASC, 5 DESC" << 0 << 0 << 0 << -1 << false << "1 ASC";
        QTest::newRow("plain: own item ascending") << "2 ASC, 5 DESC" << 1 << 1 << 1 << -1 << false << "2 DESC";
        QTest::newRow("ctrl appends") << "2 ASC" << 4 << 4 << 4 << -1 << true << "2 ASC, 5 ASC";
        QTest::newRow("ctrl switches") << "2 ASC, 5 ASC" << 4 << 4 << 4 << -1 << true << "2 ASC, 5 DESC";
        QTest::newRow("ctrl switches back") << "2 ASC, 5 DESC" << 4 << 4 << 4 << -1 << true << "2 ASC, 5 ASC";
        QTest::newRow("ctrl: 2 leaves 12 alone") << "12 ASC" << 1 << 1 << 1 << -1 << true << "12 ASC, 2 ASC";
        QTest::newRow("ctrl: only the item 2") << "12 ASC, 2 ASC" << 1 << 1 << 1 << -1 << true << "12 ASC, 2 DESC";
        QTest::newRow("special from the default") << kDefault << 3 << 3 << 3 << 3 << false << asc;
        QTest::newRow("special from ascending") << asc << 3 << 3 << 3 << 3 << false << kDefault;
        QTest::newRow("special from a column order") << "2 ASC" << 3 << 3 << 3 << 3 << false << kDefault;
        QTest::newRow("special ctrl appends") << "2 ASC" << 3 << 3 << 3 << 3 << true
                                              << "2 ASC, kadok.rok DESC, kadok.miesiac DESC, Val(kadok.numer) DESC";
        QTest::newRow("special ctrl switches")
            << "2 ASC, kadok.rok DESC, kadok.miesiac DESC, Val(kadok.numer) DESC" << 3 << 3 << 3 << 3 << true
            << "2 ASC, kadok.rok ASC, kadok.miesiac ASC, Val(kadok.numer) ASC";
        QTest::newRow("several columns selected") << "2 ASC" << 4 << 3 << 5 << -1 << false << "2 ASC";
    }
    void orderTexts()
    {
        QFETCH(QString, order);
        QFETCH(int, column);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(int, special);
        QFETCH(bool, ctrl);
        QFETCH(QString, expected);
        lumo::GridOrderBy(order, column, selStart, selEnd, special, kDefault, ctrl);
        QCOMPARE(order, expected);
    }

    void storedOrderMustNameColumns_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::newRow("positions") << "3 DESC, 1"
                                   << "3 DESC, 1";
        QTest::newRow("default items") << "kadok.miesiac ASC, 2"
                                       << "kadok.miesiac ASC, 2";
        QTest::newRow("beyond the columns") << "7 ASC" << kDefault;
        QTest::newRow("anything else") << "1; DELETE FROM kadok" << kDefault;
        QTest::newRow("expression") << "(SELECT 1)" << kDefault;
    }
    void storedOrderMustNameColumns()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QCOMPARE(lumo::SanitizeOrder(stored, 6, kDefault), used);
    }

    void headerClicksOrderTheRows()
    {
        karTEST w(m_db.get());
        lumo::ListModel *m = w.DataSource();
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->cellText(4, 0), QStringLiteral("10")); // the default: numbers by value
        w.headerClicked(3, false);                         // Wpłata ascending (Null first)
        QCOMPARE(w.order(), QStringLiteral("4 ASC"));
        QCOMPARE(m->cellText(0, 0), QStringLiteral("2"));
        QCOMPARE(m->cellText(4, 0), QStringLiteral("4"));
        w.headerClicked(3, false);
        QCOMPARE(w.order(), QStringLiteral("4 DESC"));
        QCOMPARE(m->cellText(0, 0), QStringLiteral("4"));
        w.headerClicked(0, false); // the special column
        QCOMPARE(w.order(), QStringLiteral("Val(kadok.Numer) "));
        QCOMPARE(m->cellText(0, 0), QStringLiteral("1"));

        // A click on a column's caption sorts by it and keeps the document
        // the user stood on current, wherever the sort puts it (not the top
        // row's, which the press on the caption used to make current).
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        lumo::ListGrid *g = w.grid();
        g->setCurrentIndex(m->index(3, 2));
        const QString current = m->cellText(3, 0);
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(3) + 5, h->height() / 2));
        QCOMPARE(w.order(), QStringLiteral("4 ASC"));
        QCOMPARE(g->currentRow(), 4); // the last by the amount
        QCOMPARE(m->cellText(g->currentRow(), 0), current);
    }

    void cellsAsShown()
    {
        karTEST w(m_db.get());
        lumo::ListModel *m = w.DataSource();
        QCOMPARE(m->cellText(0, 1), QStringLiteral("02.01.2024"));
        QCOMPARE(m->cellText(0, 3), QStringLiteral("123,45"));
        QCOMPARE(m->cellText(3, 3), QStringLiteral("200,00"));
        QCOMPARE(m->cellText(1, 4), QStringLiteral("9,99"));
        QCOMPARE(m->cellText(0, 4), QString());
        QCOMPARE(m->cellText(1, 5), QStringLiteral("Tak"));
        QCOMPARE(m->cellText(0, 5), QStringLiteral("Nie"));
    }

    // A cell drawn from the picture kept of it looks exactly as the style
    // draws it, through every change of what it shows: the current cell
    // moved, a row marked and unmarked, a column narrowed (its texts cut
    // short), the rows scrolled, the window's font changed.
    void cellsFromTheirPicturesLookAsTheStyleDrawsThem()
    {
        karTEST w(m_db.get());
        w.resize(700, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        lumo::ListGrid *g = w.grid();
        g->setFocus();
        QCoreApplication::processEvents();
        // The same look: every pixel within 2 of each channel (the edges of
        // the current cell's frame, drawn half covering, round apart by one
        // between a picture and the grid); a stale picture (another text, a
        // mark or frame that moved) differs by far more.
        const auto sameLook = [](const QImage &a, const QImage &b) {
            if (a.size() != b.size())
                return false;
            const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
            for (int r = 0; r < x.height(); ++r) {
                const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
                const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
                for (int c = 0; c < x.width(); ++c)
                    if (qAbs(qRed(p[c]) - qRed(q[c])) > 2 || qAbs(qGreen(p[c]) - qGreen(q[c])) > 2
                        || qAbs(qBlue(p[c]) - qBlue(q[c])) > 2)
                        return false;
            }
            return true;
        };
        const auto compare = [&](const char *what) {
            // Drawn with the pictures kept from before, then by the style
            // alone, then from pictures drawn anew.
            const QImage kept = g->viewport()->grab().toImage();
            g->setCellPictures(false);
            const QImage style = g->viewport()->grab().toImage();
            g->setCellPictures(true);
            g->viewport()->grab();
            const QImage anew = g->viewport()->grab().toImage();
            QVERIFY2(sameLook(kept, style), what);
            QVERIFY2(sameLook(anew, style), what);
        };
        compare("as opened");
        g->setCurrentRow(2);
        g->setCurrentIndex(g->model()->index(2, 3));
        compare("current cell moved");
        g->markRow(1);
        g->markRow(2);
        compare("rows marked");
        g->unmarkRow(1);
        compare("a row unmarked");
        g->setColumnWidth(2, 45);
        compare("a column narrowed");
        g->verticalScrollBar()->setValue(1);
        g->setFirstVisibleRow(1);
        compare("scrolled");
        QFont f = g->font();
        f.setPointSize(f.pointSize() + 2);
        g->setFont(f);
        compare("another font");
    }

    void joinedLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one line") << "Kowalski Jan"
                                  << "Kowalski Jan";
        QTest::newRow("CR LF") << "Kowalski\r\nJan"
                               << "Kowalski, Jan";
        QTest::newRow("LF, blank lines, spaces") << "Firma \n\nul. Polna 1\n"
                                                 << "Firma, ul. Polna 1";
        QTest::newRow("CR") << "A\rB"
                            << "A, B";
        QTest::newRow("empty") << ""
                               << "";
    }
    void joinedLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(lumo::JoinLines(text), shown);
    }

    // A contractor's name of several lines shows its lines joined in the
    // cell; what is copied and found stays as before.
    void joinedColumnShownOnOneLine()
    {
        karTEST w(m_db.get());
        lumo::ListModel *m = w.DataSource();
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("Kowalski\r\nJan"));
        m->setJoinedLineColumns({2});
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("Kowalski, Jan"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("02.01.2024"));
        QCOMPARE(m->cellText(0, 2), QStringLiteral("Kowalski\r\nJan"));
        lumo::KarMarkAll(&w);
        QVERIFY(lumo::KarCopyRows(&w).contains(QStringLiteral("\tKowalski Jan\t")));
    }

    // The list knows every row from one reading of their keys and reads the
    // rows themselves a page at a time, only where they are looked at.
    void rowsReadWhereLookedAt()
    {
        karTEST w(m_db.get());
        lumo::ListModel *m = w.DataSource();
        w.KarRefresh(false);
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->keyExpression(), QStringLiteral("kadok.rowid"));
        QVERIFY(m->query().orderBy.endsWith(QStringLiteral("kadok.rowid")));
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        QCOMPARE(m->cellText(4, 0), QStringLiteral("10"));
        QCOMPARE(m->pagesHeld(), 1);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // The list's first page is on the screen before any other key is read
    // (a reading holds back no paint), when the window opens and when the
    // list is read again; a list not shown reads them all the same.
    void firstPagePaintedBeforeTheOtherKeys_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<bool>("shown");
        QTest::newRow("opening") << true << true;
        QTest::newRow("read again") << false << true;
        QTest::newRow("read again, not shown") << false << false;
    }
    // (The tests' indexes of the contractor's name are in the lists' Polish
    // order, the order a click on a text's caption reads, so that an index
    // serves it; the program itself never stores one: the suite's other
    // programs and the sqlite3 shell must read the file.)
    void firstPagePaintedBeforeTheOtherKeys()
    {
        QFETCH(bool, opening);
        QFETCH(bool, shown);
        constexpr int kRows = 1000;
        auto dropIndex = NameIndex(*m_db);
        const QVariant names[] = {QVariant(), QStringLiteral("Adam"), QStringLiteral("Bank")};
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{names[i % 3], QVariant(qint64(100))};
        });
        // Opening: the order the user left the list in is one an index serves.
        const QString orderName = QStringLiteral("Order Lista testowa");
        const QString stored = lumo::RegParProgRead(orderName, QStringLiteral("Val(kadok.Numer) "));
        auto restoreOrder = qScopeGuard([&] { lumo::RegParProgSave(orderName, stored); });
        if (opening)
            lumo::RegParProgSave(orderName, QStringLiteral("3 ASC"));

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        bool armed = opening;
        int chunksAtPaint = -1, rowsAtPaint = -1;
        PaintProbe probe(w.grid()->viewport(), [&] {
            if (armed && chunksAtPaint < 0) {
                chunksAtPaint = m->keyChunksRead();
                rowsAtPaint = m->rowCount();
            }
        });
        w.resize(800, 500);
        if (shown) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        int chunks = 0;
        if (!opening) {
            w.setOrder(QStringLiteral("3 ASC"));
            w.grid()->setCurrentIndex(QModelIndex()); // no document to look for
            chunks = m->keyChunksRead();
            w.reread();
            armed = true;
            QVERIFY(!m->keysComplete());
        }
        while (!m->keysComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (shown) {
            QCOMPARE(chunksAtPaint, chunks);
            QCOMPARE(rowsAtPaint, int(lumo::ListModel::pageRows));
        } else {
            QCOMPARE(chunksAtPaint, -1);
        }
        QVERIFY(m->keyChunksRead() > chunks);
        QCOMPARE(m->rowCount(), kRows);
        const QSet<qint64> keys(m->keys().begin(), m->keys().end());
        QCOMPARE(keys.size(), kRows);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    void reversedOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("reversed");
        QTest::newRow("a position") << "1"
                                    << "1 DESC";
        QTest::newRow("directions turned") << "2 ASC, 5 desc"
                                           << "2 DESC, 5 ASC";
        QTest::newRow("the default order")
            << "kadok.rok DESC, kadok.miesiac DESC, CAST(kadok.Numer AS INTEGER) DESC, kadok.Numer DESC "
            << "kadok.rok ASC, kadok.miesiac ASC, CAST(kadok.Numer AS INTEGER) ASC, kadok.Numer ASC";
        QTest::newRow("commas in brackets and quotes") << "IIf(kadok.Ma > 0, 1, 2) DESC, Nz(kadok.Nazkon, ', ')"
                                                       << "IIf(kadok.Ma > 0, 1, 2) ASC, Nz(kadok.Nazkon, ', ') DESC";
        QTest::newRow("a collation") << "3 COLLATE PL"
                                     << "3 COLLATE PL DESC";
        QTest::newRow("a name ending like a direction") << "kadok.Opisdesc"
                                                        << "kadok.Opisdesc DESC";
    }
    void reversedOrder()
    {
        QFETCH(QString, order);
        QFETCH(QString, reversed);
        QCOMPARE(lumo::ReversedOrder(order), reversed);
    }

    // The count Ctrl+End takes is the count of the rows: joins that cannot
    // change it are left out, any other is kept.
    void countIsTheRowCount_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("where");
        const QString dictionaries = QStringLiteral("kadok LEFT JOIN swrka ON kadok.Indrka = swrka.Indrka "
                                                    "LEFT JOIN swopk ON swopk.Indopk = kadok.Indopk");
        QTest::newRow("joins by the dictionaries' keys") << dictionaries << "kadok.indrka = 1";
        QTest::newRow("a condition on a joined table") << dictionaries << "swopk.nazwa = 'Wpłata'";
        QTest::newRow("a join that repeats rows") << "kadok LEFT JOIN kadok AS k2 ON kadok.indrka = k2.indrka"
                                                  << "kadok.indrka = 1";
        QTest::newRow("a join by another column") << "kadok LEFT JOIN swopk ON kadok.Indopk = swopk.rodzaj"
                                                  << "kadok.indrka = 1";
        QTest::newRow("an inner join") << "kadok, swrka"
                                       << "kadok.indrka = swrka.indrka";
        QTest::newRow("a subquery") << "(SELECT * FROM kadok UNION ALL SELECT * FROM kadok) AS k"
                                    << "k.indrka = 1";
    }
    void countIsTheRowCount()
    {
        QFETCH(QString, from);
        QFETCH(QString, where);
        lumo::ListQuery q;
        q.select = QStringLiteral("1");
        q.from = from;
        q.conditions = {{where, {}}};
        lumo::Statement count(*m_db, q.countSql());
        QVERIFY(count.step());
        int rows = 0;
        for (lumo::Statement all(*m_db, q.sql()); all.step();)
            ++rows;
        QCOMPARE(count.value(0).toInt(), rows);
        if (QByteArray(QTest::currentDataTag()) == "joins by the dictionaries' keys")
            QCOMPARE(q.countSql(), QStringLiteral("SELECT count(*) FROM kadok WHERE (kadok.indrka = 1)"));
    }

    // Ctrl+End shows the last row of 12,000 without reading the rows before
    // it, and the rows read from either end meet exactly: under an order
    // with many equal amounts every document is shown once, in that order,
    // while only a bounded number of pages is held.
    // A list's keys after its first page are read in short readings, each
    // going on after the last key read by the order's values and the key:
    // with Nulls and repeated values in the ordered columns, in either
    // direction, the rows come as one whole reading would give them; between
    // two readings another connection can begin a write at once; the current
    // document and the marks stay the same documents through a re-read.
    // An order no index serves (the engine would sort all the rows for each
    // reading) has every key read at once, in one reading: the same keys,
    // with the current document and the marks kept as well.
    // An index serving the whole order (read backwards too), or its first
    // items only (each reading sorts only the rows equal in them): short
    // readings; none: every key at once, sorted here.
    void keysReadInShortReadsAfterTheOrdersValues_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<bool>("pairs"); // indexes of two columns besides those of one
        for (const char *o : {"3 ASC", "3 DESC", "4 ASC, 3 DESC", "4 DESC, 3 ASC", "3 DESC, 4 DESC", "1"})
            QTest::newRow(o) << QString::fromLatin1(o) << true << true;
        for (const char *o : {"4 ASC, 3 DESC", "3 DESC, 4 DESC"})
            QTest::newRow(qPrintable(QStringLiteral("the first item indexed: ") + QString::fromLatin1(o)))
                << QString::fromLatin1(o) << true << false;
        for (const char *o : {"3 ASC", "4 DESC, 3 ASC", "3 DESC, 4 DESC"})
            QTest::newRow(qPrintable(QStringLiteral("no index: ") + QString::fromLatin1(o)))
                << QString::fromLatin1(o) << false << false;
    }
    void keysReadInShortReadsAfterTheOrdersValues()
    {
        QFETCH(QString, order);
        QFETCH(bool, indexed);
        QFETCH(bool, pairs);
        constexpr int kRows = 1000;
        if (indexed || QByteArray(QTest::currentDataTag()).startsWith("the first")) {
            m_db->execute(QStringLiteral("CREATE INDEX tst_Nazkon ON kadok (indrka, Nazkon COLLATE PL)"));
            m_db->execute(QStringLiteral("CREATE INDEX tst_Ma ON kadok (indrka, Ma)"));
        }
        if (pairs) {
            m_db->execute(QStringLiteral("CREATE INDEX tst_MaNazkon ON kadok (indrka, Ma DESC, Nazkon COLLATE PL)"));
            m_db->execute(QStringLiteral("CREATE INDEX tst_NazkonMa ON kadok (indrka, Nazkon COLLATE PL, Ma)"));
        }
        auto dropIndexes = qScopeGuard([&] {
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Nazkon"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Ma"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_MaNazkon"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_NazkonMa"));
        });
        // Repeated names, which the file's, the Polish and a byte order
        // each sort apart.
        const QVariant names[] = {QVariant(),
                                  QStringLiteral("Łukasz"),
                                  QStringLiteral("bank"),
                                  QStringLiteral("Łukasz"),
                                  QStringLiteral("Zenon"),
                                  QStringLiteral("Lech")};
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{names[i % 6], i % 5 ? QVariant(qint64(i % 5) * 100) : QVariant()};
        });
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        sqlite3_busy_timeout(other->handle(), 0);

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        // Each background reading stops after one statement and the next
        // resumes at the part of the order it stopped before.
        m->setStepBudget(0);
        // An order no index serves: its keys are read in short readings
        // before they are sorted, and between two of them the file is free.
        int between = 0, freeBetween = 0;
        m->setBetweenSortReadings([&] {
            ++between;
            if (!lumotest::BusyStatements(m_db.get()).isEmpty())
                return;
            if (sqlite3_exec(other->handle(), "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
                ++freeBetween;
        });
        w.setOrder(order);
        w.grid()->setCurrentIndex(QModelIndex()); // no document to look for
        // (Under an order no index serves, each re-read sorts aside: its
        // end is awaited, the event loop turning; else no turn is taken.)
        w.reread();
        QVERIFY(SortAsideEnded(m));
        w.reread(); // again before the event loop turned: its keys still follow
        QVERIFY(SortAsideEnded(m));
        const int readings = m->keyReadings();
        // The first page at once, with its rows; under an order no index
        // serves, every key at once.
        QCOMPARE(m->readsKeysAtOnce(), !indexed);
        if (!indexed) {
            QVERIFY2(m->sortReadings() >= kRows / 37, qPrintable(QString::number(m->sortReadings())));
            QVERIFY(between >= 2 * (kRows / 37));
            QCOMPARE(freeBetween, between);
        }
        if (indexed) {
            QCOMPARE(m->rowCount(), int(lumo::ListModel::pageRows));
            QVERIFY(!m->keysComplete());
            QCOMPARE(m->pagesHeld(), 1);
        } else {
            QVERIFY(m->keysComplete());
            QCOMPARE(m->rowCount(), kRows);
        }
        // The order one whole reading gives.
        QList<qint64> whole;
        {
            lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                          + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 ORDER BY ")
                                          + m->query().orderBy);
            while (st.step())
                whole << st.value(m->columnCount()).toLongLong();
        }
        QCOMPARE(whole.size(), kRows);

        // The rest as the event loop turns, the file free between readings.
        int turns = 0, free = 0;
        while (!m->keysComplete() && turns < 1000) {
            const int before = m->keyChunksRead();
            QCoreApplication::processEvents();
            if (m->keyChunksRead() == before)
                continue;
            ++turns;
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            if (sqlite3_exec(other->handle(), "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
                ++free;
        }
        QVERIFY(m->keysComplete());
        if (indexed)
            QVERIFY2(turns >= (kRows - lumo::ListModel::pageRows) / 37, qPrintable(QString::number(turns)));
        else
            QCOMPARE(turns, 0);
        QCOMPARE(free, turns);
        QCOMPARE(m->keyReadings(), readings);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        // Each row shows its own document.
        for (int r : {0, 255, 256, 600, kRows - 1})
            QCOMPARE(m->cellText(r, 0).toInt(), int(whole[r]) - int(whole[0]) + m->cellText(0, 0).toInt());

        // A document far down current, two marked; read again, the keys
        // come anew in short readings and the same documents stay current
        // and marked.
        lumo::ListGrid *g = w.grid();
        g->setCurrentRow(900);
        const QString current = m->cellText(900, 0);
        g->markRow(950);
        g->markRow(10);
        const QString marked0 = m->cellText(950, 0), marked1 = m->cellText(10, 0);
        m->setKeyChunk(37);
        const int chunksBefore = m->keyChunksRead();
        w.reread();
        QVERIFY(SortAsideEnded(m));
        QVERIFY(lumotest::PlaceRestored(w));
        if (!indexed) {
            QVERIFY(m->keysComplete());
            QCOMPARE(m->keyChunksRead(), chunksBefore);
        }
        QCOMPARE(m->cellText(g->currentRow(), 0), current);
        QCOMPARE(g->currentRow(), 900);
        QCOMPARE(g->markedCount(), 2);
        const QList<int> rows = g->markedRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(m->cellText(rows[0], 0), marked0);
        QCOMPARE(m->cellText(rows[1], 0), marked1);
        QVERIFY(m->keysComplete());
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);

        // After a save near the top the list is read again as far as it
        // shows: no key past the first page.
        g->setCurrentRow(5);
        const QString top = m->cellText(5, 0);
        const int chunks = m->keyChunksRead();
        w.refreshToRow(true, QStringLiteral("Popraw"), [&] {
            return w.selectRow([&](lumo::ListModel &mm, int r) { return mm.cellText(r, 0) == top; },
                               {QStringLiteral("kadok.Numer = ?"), {top}});
        });
        QVERIFY(SortAsideEnded(m));
        QCOMPARE(g->currentRow(), 5);
        QCOMPARE(m->cellText(5, 0), top);
        QCOMPARE(m->keyChunksRead(), chunks);
        QCOMPARE(m->keysComplete(), !indexed);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());

        if (!indexed) {
            // The Polish order named in the list's order, Nulls last going
            // down: sorted here as the engine sorts it in one reading.
            lumo::ListQuery pl;
            pl.select = QStringLiteral("kadok.Numer");
            pl.from = QStringLiteral("kadok");
            pl.conditions = {{QStringLiteral("kadok.indrka = ?"), {9}}};
            pl.orderBy = QStringLiteral("kadok.Nazkon COLLATE PL DESC, kadok.Ma");
            lumo::ListModel direct;
            direct.setKeyChunk(37);
            direct.setQuery(*m_db, pl);
            QVERIFY(direct.readsKeysAtOnce());
            QVERIFY(direct.sortReadings() >= kRows / 37);
            QList<qint64> plWhole;
            for (lumo::Statement st(*m_db,
                                    QStringLiteral("SELECT kadok.rowid FROM kadok WHERE kadok.indrka = 9 "
                                                   "ORDER BY kadok.Nazkon COLLATE PL DESC, kadok.Ma, kadok.rowid"));
                 st.step();)
                plWhole << st.value(0).toLongLong();
            QCOMPARE(QList<qint64>(direct.keys().begin(), direct.keys().end()), plWhole);
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        }
    }

    // A click on a name's caption sorts the names in Polish, as one sorted
    // reading with COLLATE PL gives them: "Ąb" after "Ab", "Ł" after "L",
    // "Ż" after "Ź", case ignored (equal names by their key), Nulls first
    // going up and last going down. No index serves that order: the keys
    // are read in short readings of 3 (equal names across a reading's end)
    // and sorted here, and they equal that one reading.
    void namesSortInPolish()
    {
        const char *names[] = {"Zenon", "żaneta", "Ab",     nullptr, "Łukasz", "ćma",   "Lukasz",
                               "Ąb",    "Cma",    "Źdźbło", "ab",    "Łukasz", nullptr, "Żaneta"};
        auto removeRows = FillRegister(*m_db, 11, int(std::size(names)), [&](int i) {
            return NameAndMa{names[i - 1] ? QVariant(QString::fromUtf8(names[i - 1])) : QVariant(), QVariant()};
        });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 11);
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(3);
        m->setStepBudget(0);
        w.setOrder(QStringLiteral("1"));
        const QStringList up{"",       "",       "Ab",     "ab",    "Ąb",     "Cma",    "ćma",
                             "Lukasz", "Łukasz", "Łukasz", "Zenon", "Źdźbło", "żaneta", "Żaneta"};
        QStringList down = up;
        std::reverse(down.begin(), down.end());
        const std::pair<QString, QStringList> runs[] = {{QStringLiteral("ASC"), up}, {QStringLiteral("DESC"), down}};
        for (const auto &[direction, want] : runs) {
            w.headerClicked(2, false); // the contractor's name: ascending, then descending
            // (Sorted aside: done once the event loop has turned.)
            QVERIFY(m->sorting());
            while (m->sorting())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QVERIFY(m->query().orderBy.startsWith(QStringLiteral("3 COLLATE PL ") + direction + QLatin1Char(',')));
            QVERIFY(m->readsKeysAtOnce());
            QVERIFY(m->sortReadings() >= 14 / 3);
            QStringList shown;
            for (int r = 0; r < m->rowCount(); ++r)
                shown << m->cellText(r, 2);
            QCOMPARE(shown, want);
            QList<qint64> whole;
            for (lumo::Statement st(*m_db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 11 ORDER BY Nazkon "
                                                          "COLLATE PL %1, rowid %1")
                                               .arg(direction));
                 st.step();)
                whole << st.value(0).toLongLong();
            QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        }
        // The order the user chose is stored as he chose it.
        QCOMPARE(w.order(), QStringLiteral("3 DESC"));
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // Back from the contractor's names (sorted aside) to the numbers (an
    // order an index serves): the current document lies deep in the new
    // order, past the keys read with the first page. The window does not
    // read on to it inside the click: the list stands at its top, the keys
    // come in the background, and the document is made current at its old
    // distance from the top when its key comes. Also with a NULL or a
    // repeated name, when another station moves or deletes rows before it
    // or deletes the document itself meanwhile (then its nearest neighbour
    // in the order it was current in), when the list is read again
    // meanwhile; a user who moved meanwhile keeps his place.
    void reReadAwaitsTheCurrentDocument_data()
    {
        QTest::addColumn<int>("numer");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("NULL name") << 2900 << QString();
        QTest::newRow("repeated name") << 2901 << QString();
        QTest::newRow("rows before it moved and deleted") << 2901 << QStringLiteral("moved");
        QTest::newRow("the document deleted") << 2901 << QStringLiteral("deleted");
        QTest::newRow("read again meanwhile") << 2900 << QStringLiteral("reread");
        QTest::newRow("the user moved") << 2901 << QStringLiteral("user");
        QTest::newRow("a dialog opened") << 2901 << QStringLiteral("dialog");
    }
    void reReadAwaitsTheCurrentDocument()
    {
        QFETCH(int, numer);
        QFETCH(QString, meanwhile);
        constexpr int kRows = 3000;
        ActiveSortList::addNamedRows(*m_db, kRows, QStringLiteral("i"));
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9")); });
        const auto keyOf = [&](int n) {
            lumo::Statement st(
                *m_db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 9 AND CAST(Numer AS INTEGER) = ?"));
            st.bindAll({n});
            return st.step() ? st.value(0).toLongLong() : qint64(-1);
        };
        const qint64 key = keyOf(numer);
        QVERIFY(key > 0);
        // The documents' own order, one an index serves: its keys read in
        // short readings in the background.
        const QString numbers = lumo::DocumentOrder(lumo::OrderScope::Register, QStringLiteral("kadok"));
        ActiveSortList list(m_db.get(), numbers);
        QVERIFY(list.exposed);
        karTEST *w = list.w.get();
        lumo::ListModel *m = list.m;
        lumo::ListGrid *g = list.g;
        m->setShowRowsEvery(0);
        w->setPlaceReadMs(0); // (the key awaited at once, whatever the machine's speed)
        w->headerClicked(2, false);
        QVERIFY(SortAsideEnded(m));
        QVERIFY(m->keysComplete());
        const int sortedRow = m->rowOfKey(key);
        QVERIFY(sortedRow > 10);
        g->setCurrentRow(sortedRow);
        g->setFirstVisibleRow(sortedRow - 4);
        QCOMPARE(g->currentRow() - g->firstVisibleRow(), 4);
        const qint64 neighbour = m->keyAt(sortedRow + 1); // (the nearest, should it go)
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        w->headerClicked(0, false);
        QCOMPARE(w->order(), numbers);
        QVERIFY(!m->sorting());
        QVERIFY(!m->readsKeysAtOnce());
        QVERIFY(!m->keysComplete());
        QVERIFY(w->awaitsPlace());
        QCOMPARE(g->currentRow(), 0);
        QCOMPARE(g->firstVisibleRow(), 0);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        if (meanwhile == QLatin1String("moved")) {
            other->execute(QStringLiteral("UPDATE kadok SET Numer = CAST(Numer AS INTEGER) + 5000 WHERE indrka = 9 "
                                          "AND CAST(Numer AS INTEGER) BETWEEN 1000 AND 1099"));
            other->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9 AND CAST(Numer AS INTEGER) BETWEEN "
                                          "1200 AND 1249"));
        } else if (meanwhile == QLatin1String("deleted")) {
            other->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = %1").arg(key));
        }
        int turns = 0;
        bool readAgain = false;
        std::unique_ptr<QDialog> dialog;
        const QDeadlineTimer never(std::chrono::minutes(2));
        while (!m->keysComplete() && !never.hasExpired()) {
            if (turns == 2 && meanwhile == QLatin1String("user")) {
                QTest::keyClick(g, Qt::Key_Down);
                QCOMPARE(g->currentRow(), 1);
            }
            if (turns == 2 && meanwhile == QLatin1String("dialog")) {
                // (An action's dialog on the row shown current.)
                dialog = std::make_unique<QDialog>(w);
                dialog->setModal(true);
                dialog->show();
            }
            if (turns == 2 && meanwhile == QLatin1String("reread")) {
                w->reread();
                readAgain = true;
                QVERIFY(w->awaitsPlace());
                QCOMPARE(g->currentRow(), 0);
            }
            // The window is served between the readings, still at its top.
            if (!m->keysComplete() && w->awaitsPlace() && (turns < 2 || meanwhile != QLatin1String("user"))) {
                QCOMPARE(g->currentRow(), 0);
                LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++turns;
        }
        QVERIFY(m->keysComplete());
        QVERIFY(turns > 2);
        QVERIFY(!w->awaitsPlace());
        QCOMPARE(readAgain, meanwhile == QLatin1String("reread"));
        if (meanwhile == QLatin1String("user") || meanwhile == QLatin1String("dialog")) {
            QCOMPARE(g->currentRow(), meanwhile == QLatin1String("user") ? 1 : 0);
            QCOMPARE(g->firstVisibleRow(), 0);
            return;
        }
        const qint64 want = meanwhile == QLatin1String("deleted") ? neighbour : key;
        QCOMPARE(g->currentKey(), want);
        QCOMPARE(g->currentRow() - g->firstVisibleRow(), 4);
        // Its row is its place in the numbers' order as the file has them.
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 9 ORDER BY "
                                                      "CAST(Numer AS INTEGER), rowid"));
             st.step();)
            whole << st.value(0).toLongLong();
        if (meanwhile != QLatin1String("moved")) // (moved behind the reads: shown by the next re-read)
            QCOMPARE(g->currentRow(), int(whole.indexOf(want)));
        QCOMPARE(m->keyAt(g->currentRow()), want);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // A click on a caption whose order no index serves sorts the list
    // aside: the rows stay as they were and usable while the values are
    // read a few at a time, the event loop turning between two reads (a key
    // pressed and a timer posted meanwhile are served before the sort ends,
    // the file is free between two reads), then the new order comes at
    // once, equal to one sorted reading of the engine (Nulls and repeated
    // names, both ways), the document current by then still current. A
    // second click meanwhile abandons the first sort; another station's
    // commit into another register between every two reads never begins
    // the reads again, one into the list's own register does (once), and
    // the list then holds that document too. Closing the window during a
    // sort leaves nothing behind.
    void sortAsideKeepsTheWindowServed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("own");
        QTest::newRow("nobody else") << QString() << false;
        QTest::newRow("another register between every two reads")
            << QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                              "wskzam) VALUES (8, 'B' || ?, '2024-01-02', 1, 2024, 'KP', 1, 'Obcy', 100, 0)")
            << false;
        QTest::newRow("its own register once")
            << QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                              "wskzam) VALUES (9, 'A' || ?, '2024-01-02', 1, 2024, 'KP', 1, 'Ąb', 100, 0)")
            << true;
    }
    void sortAsideKeepsTheWindowServed()
    {
        QFETCH(QString, change);
        QFETCH(bool, own);
        constexpr int kRows = 1000;
        ActiveSortList::addNamedRows(*m_db, kRows, QStringLiteral("CASE WHEN i % 7 = 0 THEN NULL ELSE i % 13 END"));
        auto removeRows =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka IN (8, 9)")); });
        std::unique_ptr<lumotest::OtherStation> other;
        if (!change.isEmpty()) {
            lumotest::StationSave save;
            save.sql = change;
            other = std::make_unique<lumotest::OtherStation>(m_dir.filePath(QStringLiteral("lista.mdb")), save, 0);
            QVERIFY2(other->started(), qPrintable(other->output()));
        }
        const auto sorted = [&](const QString &direction) { return ActiveSortList::byName(*m_db, direction); };
        const auto keysOf = &ActiveSortList::keysOf;
        ActiveSortList list(m_db.get());
        QVERIFY(list.exposed);
        FakeHost &host = list.host;
        std::unique_ptr<karTEST> &w = list.w;
        lumo::ListModel *m = list.m;
        lumo::ListGrid *g = list.g;
        QVERIFY(m->completeKeys());
        int committed = 0, between = 0;
        m->setBetweenSortReadings([&] {
            ++between;
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            if (other && (!own || between == 3)) {
                QString why;
                QVERIFY2(other->saveOnce(&why), qPrintable(why));
                ++committed;
            }
        });
        g->setCurrentRow(10);
        g->setFocus();
        const QList<qint64> before = keysOf(m);
        const int readings = m->keyReadings();
        w->headerClicked(2, false);
        QVERIFY(m->sorting());
        QCOMPARE(keysOf(m), before);
        QCOMPARE(host.status, lumo::SortingText());
        QCOMPARE(g->horizontalHeader()->sortIndicatorSection(), 2);
        QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        // A key and a timer posted as the sort begins are served while it
        // goes on, between two of its reads.
        int turns = 0, shownTurns = -1, timerTurn = -1, keyTurn = -1;
        QTimer::singleShot(0, this, [&] {
            if (m->sorting())
                timerTurn = turns;
        });
        QCoreApplication::postEvent(g, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QSignalSpy shown(m, &lumo::ListModel::sortShown);
        while (m->sorting()) {
            const int reads = m->sortAsideReads();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (keyTurn < 0 && g->currentRow() == 11 && m->sorting()) {
                keyTurn = turns;
                // An action on the row meanwhile reads its document by its key.
                QCOMPARE(w->readCurrentRow(QStringLiteral("Popraw")), karTEST::RowInFile::There);
                QCOMPARE(g->currentKey(), before[11]);
            }
            if (m->sortAsideReads() != reads)
                ++turns;
            if (!m->sorting())
                shownTurns = turns;
        }
        QCOMPARE(shown.count(), 1);
        QVERIFY2(turns >= kRows / 37, qPrintable(QString::number(turns)));
        QVERIFY(timerTurn >= 0 && timerTurn < turns);
        QVERIFY(keyTurn >= 0 && keyTurn < turns);
        QVERIFY(shownTurns == turns);
        QCOMPARE(m->sortRestarts(), own ? 1 : 0);
        QCOMPARE(m->keyReadings(), readings + 1);
        QCOMPARE(keysOf(m), sorted(QStringLiteral("ASC")));
        QCOMPARE(m->rowCount(), kRows + (own ? 1 : 0));
        // The document current when the sort ended (the key moved it one
        // down) is current in the new order.
        QCOMPARE(m->keyAt(g->currentRow()), before[11]);
        QVERIFY(host.status.isEmpty());
        QVERIFY(!m->fileChanged());
        QVERIFY(!w->rereadIfChanged());
        QCOMPARE(m->keyReadings(), readings + 1);
        if (!own && other)
            QVERIFY2(committed >= kRows / 37 - 1, qPrintable(QString::number(committed)));
        m->setBetweenSortReadings({});

        // Clicked again during the sort: the first abandoned, the second's
        // order shown (once).
        w->headerClicked(2, false);
        QVERIFY(m->sorting());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(m->sorting());
        w->headerClicked(2, false);
        QCOMPARE(w->order(), QStringLiteral("3 ASC"));
        shown.clear();
        while (m->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(keysOf(m), sorted(QStringLiteral("ASC")));
        w->headerClicked(2, false);
        QVERIFY(m->completeKeys()); // what needs the whole list finishes the sort first
        QVERIFY(!m->sorting());
        QCOMPARE(keysOf(m), sorted(QStringLiteral("DESC")));
        QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // Closed during a sort: nothing left to come.
        w->headerClicked(2, false);
        QVERIFY(m->sorting());
        QCoreApplication::processEvents();
        w.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        if (other)
            other->stop();
    }

    // The sort aside's own sort fails (memory refused, injected before it
    // sorts): on its thread, or in the call that needs the whole list and
    // finishes it. The failure is the sort's: said once, the rows stay in
    // the order they had and usable, the program goes on, and the next
    // click sorts.
    void sortAsideFailureIsItsOutcome_data()
    {
        QTest::addColumn<bool>("finished"); // by what needs the whole list
        QTest::newRow("on its thread") << false;
        QTest::newRow("finished by what needs the whole list") << true;
    }
    void sortAsideFailureIsItsOutcome()
    {
        QFETCH(bool, finished);
        constexpr int kRows = 300;
        ActiveSortList::addNamedRows(*m_db, kRows, QStringLiteral("i % 13"));
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9")); });
        ActiveSortList list(m_db.get());
        QVERIFY(list.exposed);
        lumo::ListModel *m = list.m;
        QVERIFY(m->completeKeys());
        const QList<qint64> before = ActiveSortList::keysOf(m);
        QSignalSpy failed(m, &lumo::ListModel::sortFailed);
        QSignalSpy shown(m, &lumo::ListModel::sortShown);
        int thrown = 0;
        m->setBeforeSortAside([&] {
            ++thrown;
            throw std::bad_alloc();
        });
        list.w->headerClicked(2, false);
        QVERIFY(m->sorting());
        if (finished) {
            QVERIFY(!m->completeKeys());
            QVERIFY(!m->sorting());
            QVERIFY(m_reports.isEmpty()); // told after the call, once
        }
        while (m->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(thrown, 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(m_reports.size(), 1);
        QVERIFY2(m_reports.first().contains(QStringLiteral("zabrakło pamięci")), qPrintable(m_reports.first()));
        m_reports.clear();
        QCOMPARE(ActiveSortList::keysOf(m), before);
        QVERIFY(list.host.status.isEmpty());
        QVERIFY(m->completeKeys());
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        // The next click sorts (the other way round: the caption's click
        // turns the order it asked for).
        m->setBeforeSortAside({});
        list.w->headerClicked(2, false);
        while (m->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(shown.count(), 1);
        const bool down = list.w->order().endsWith(QLatin1String("DESC"));
        QCOMPARE(ActiveSortList::keysOf(m), ActiveSortList::byName(*m_db, down ? QStringLiteral("DESC") : QString()));
    }

    // A re-read the user's own action asks for (a document saved from the
    // list, the list read again) in an order no index serves sorts aside
    // too: the old rows shown and usable, the event loop turning between
    // the reads; then the order equals one sorted reading of the engine and
    // the saved document is current, where its row stood on the screen,
    // unless the user went to another row meanwhile (that one stays
    // current). A second re-read meanwhile abandons the first (one order
    // shown), and what needs the whole list finishes the sort at once.
    void ownRereadSortsAside_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("saved, not moved") << QStringLiteral("save");
        QTest::newRow("saved from an editor, the list active after") << QStringLiteral("save editor");
        QTest::newRow("saved, moved meanwhile") << QStringLiteral("save moved");
        QTest::newRow("saved, read again meanwhile") << QStringLiteral("save twice");
        QTest::newRow("read again") << QStringLiteral("reread");
        QTest::newRow("saved, then marked all") << QStringLiteral("save mark all");
    }
    void ownRereadSortsAside()
    {
        QFETCH(QString, action);
        constexpr int kRows = 1000;
        ActiveSortList::addNamedRows(*m_db, kRows, QStringLiteral("i % 13"));
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9")); });
        const auto sorted = [&] { return ActiveSortList::byName(*m_db); };
        const auto keysOf = &ActiveSortList::keysOf;
        ActiveSortList list(m_db.get());
        QVERIFY(list.exposed);
        FakeHost &host = list.host;
        std::unique_ptr<karTEST> &w = list.w;
        lumo::ListModel *m = list.m;
        lumo::ListGrid *g = list.g;
        w->headerClicked(2, false);
        QVERIFY(m->completeKeys());
        QCOMPARE(keysOf(m), sorted());
        g->setCurrentRow(10);
        const int offset = g->currentRow() - g->firstVisibleRow();
        const QList<qint64> before = keysOf(m);

        // The document of row 10 saved again under a name placed elsewhere:
        // its row replaced by a new one.
        const qint64 old = before[10];
        m_db->execute(
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                           "Ma, wskzam) SELECT indrka, Numer || 'n', data, miesiac, rok, Inddok, Indopk, 'Ma9', "
                           "Ma, wskzam FROM kadok WHERE rowid = ?"),
            {old});
        const qint64 saved = m_db->lastInsertId();
        m_db->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {old});
        const auto select = [wp = w.get(), saved] {
            return wp->selectRow([saved](lumo::ListModel &mm, int r) { return mm.keyAt(r) == saved; },
                                 {QStringLiteral("kadok.rowid = ?"), {saved}});
        };
        const int readings = m->keyReadings();
        QSignalSpy shown(m, &lumo::ListModel::sortShown);
        const bool editor = action == QLatin1String("save editor");
        QWidget editorWindow;
        if (editor) {
            // The editor active as it saves: its status line is left alone,
            // and the list tells of its sort once it is active again.
            w->KarDeactivate();
            host.active = &editorWindow;
            host.status = QStringLiteral("Edytor");
        }
        if (action == QLatin1String("reread"))
            w->reread();
        else
            w->refreshToRow(true, QStringLiteral("Popraw"), select);
        QVERIFY(m->sorting());
        QCOMPARE(keysOf(m), before);
        if (editor) {
            QCOMPARE(host.status, QStringLiteral("Edytor"));
            host.active = w.get();
            w->KarActivate();
        }
        QCOMPARE(host.status, lumo::SortingText());
        // An action on a row meanwhile reads its document by its key.
        g->setCurrentRow(12);
        QCOMPARE(w->readCurrentRow(QStringLiteral("Popraw")), karTEST::RowInFile::There);
        QCOMPARE(g->currentKey(), before[12]);
        // Rows of the old order found gone meanwhile (a page read again
        // after another station's delete) leave the sort as it goes: it
        // reads the file as it is now (no reading begun again, below).
        emit m->rowsGone();
        if (action != QLatin1String("save moved"))
            g->setCurrentRow(10);
        if (action == QLatin1String("save twice"))
            w->reread();
        if (action == QLatin1String("save mark all")) {
            QVERIFY(m->completeKeys());
            QVERIFY(!m->sorting());
        }
        int turns = 0;
        while (m->sorting()) {
            const int reads = m->sortAsideReads();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (m->sortAsideReads() != reads)
                ++turns;
        }
        QCOMPARE(shown.count(), 1);
        if (action != QLatin1String("save mark all"))
            QVERIFY2(turns >= kRows / 37 / 2, qPrintable(QString::number(turns)));
        QCOMPARE(m->keyReadings(), readings + (action == QLatin1String("save twice") ? 2 : 1));
        QCOMPARE(keysOf(m), sorted());
        QVERIFY(host.status.isEmpty());
        if (action == QLatin1String("save moved")) {
            QCOMPARE(g->currentKey(), before[12]);
        } else if (action == QLatin1String("reread")) {
            // The document current is gone: its nearest neighbour.
            QVERIFY(g->currentKey() == before[11] || g->currentKey() == before[9]);
        } else {
            QCOMPARE(g->currentKey(), saved);
            QCOMPARE(g->currentRow() - g->firstVisibleRow(), offset);
        }
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // Rows a repaint could not read (another station held the whole file:
    // a repaint tries once) show as not read; once the file is free they
    // are read and drawn by themselves, the user doing nothing: their page
    // is asked for again a moment later, and again while the hold lasts.
    // Nothing is said.
    void rowsNotReadAreReadOnceTheFileIsFree()
    {
        constexpr int kRows = 1000;
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{QStringLiteral("Nazwa %1").arg(i), QVariant(qint64(i) * 100)};
        });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        lumo::ListGrid *g = w.grid();
        QVERIFY(m->completeKeys()); // (the rows below the first page have their keys)
        QSignalSpy refused(m, &lumo::ListModel::readRefused);
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        QCOMPARE(sqlite3_exec(other->handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto letGo = qScopeGuard([&] { sqlite3_exec(other->handle(), "ROLLBACK", nullptr, nullptr, nullptr); });
        constexpr int row = 600; // document 601, on a page not read yet
        const int held = m->pagesHeld();
        g->setFirstVisibleRow(row);
        g->viewport()->repaint();
        QVERIFY(m->rowNotRead(row));
        QCOMPARE(m->data(m->index(row, 0)).toString(), lumo::RowsNotReadText());
        QVERIFY(m->waitsForRows());
        // Asked for again while the file is still held: still not read.
        const int triesHeld = 3;
        for (int i = 0; i < triesHeld; ++i) {
            QSignalSpy drawnAgain(m, &lumo::ListModel::dataChanged);
            QVERIFY(drawnAgain.wait(60000));
            QCoreApplication::processEvents(); // (its repaint)
        }
        QCOMPARE(m->pagesHeld(), held);
        letGo.dismiss();
        QCOMPARE(sqlite3_exec(other->handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

        // The file free: the page is read and drawn without the test
        // drawing anything.
        const QDeadlineTimer never(std::chrono::minutes(2));
        while ((m->pagesHeld() == held || m->hasRefused() || m->waitsForRows()) && !never.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(m->pagesHeld(), held + 1);
        QVERIFY(!m->hasRefused());
        QVERIFY(!m->waitsForRows());
        QVERIFY(!m->rowNotRead(row));
        QCOMPARE(m->data(m->index(row, 0)).toString(), QStringLiteral("601"));
        QCOMPARE(refused.count(), 0);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // A list's scope names the registers it keeps to; a table its query
    // joins that the window left out of it is counted all the same: another
    // station renaming the operation the documents show makes the list read
    // again (the new name shown), while a document saved into another
    // register does not.
    void aJoinedTableTheWindowLeftOutIsCounted()
    {
        m_db->execute(QStringLiteral("INSERT INTO swopk (Indopk, nazwa, rodzaj) VALUES (1, 'Wpłata', 'KP')"));
        auto removeOperation =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM swopk WHERE Indopk = 1")); });
        lumo::ListQuery q;
        q.select = QStringLiteral("kadok.Numer, swopk.nazwa");
        q.from = QStringLiteral("kadok LEFT JOIN swopk ON swopk.Indopk = kadok.Indopk");
        q.conditions = {{QStringLiteral("kadok.indrka = ?"), {1}}};
        q.orderBy = QStringLiteral("Val(kadok.Numer)");
        q.scope = lumo::ChangeScope().table(QStringLiteral("kadok"), 1); // the window's: its register's documents
        lumo::ListModel m;
        m.setQuery(*m_db, q);
        QCOMPARE(m.cellText(0, 1), QStringLiteral("Wpłata"));
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        other->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma) "
                                      "VALUES (2, '77', '2024-01-09', 1, 2024, 'KP', 1, 100)"));
        auto removeDocument =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 2 AND Numer = '77'")); });
        QVERIFY(!m.fileChanged());
        other->execute(QStringLiteral("UPDATE swopk SET nazwa = 'Wpłata gotówki' WHERE Indopk = 1"));
        QVERIFY(m.fileChanged());
        m.reread();
        QCOMPARE(m.cellText(0, 1), QStringLiteral("Wpłata gotówki"));
        QVERIFY(!m.fileChanged());
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // The readings of the keys go by the index that serves the list's
    // order; another station dropping that index between two readings
    // leaves the engine to choose again: the keys still come whole, in
    // the order, and nothing is refused.
    void keysGoOnWhenTheirIndexIsDropped()
    {
        constexpr int kRows = 600;
        auto dropIndex = NameIndex(*m_db);
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{i % 7 ? QVariant(QStringLiteral("Nazwa %1").arg(i % 50)) : QVariant(), QVariant()};
        });
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        m->setStepBudget(0);
        QSignalSpy refused(m, &lumo::ListModel::readRefused);
        w.setOrder(QStringLiteral("3 ASC"));
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        QVERIFY(!m->keysComplete());
        int turns = 0;
        while (!m->keysComplete() && turns < 1000) {
            const int before = m->keyChunksRead();
            QCoreApplication::processEvents();
            if (m->keyChunksRead() == before)
                continue;
            if (++turns == 2)
                other->execute(QStringLiteral("DROP INDEX tst_Nazkon"));
        }
        QVERIFY(m->keysComplete());
        QVERIFY(turns > 2);
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                           + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 ORDER BY ")
                                           + m->query().orderBy);
             st.step();)
            whole << st.value(m->columnCount()).toLongLong();
        QCOMPARE(whole.size(), kRows);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        QCoreApplication::processEvents();
        QCOMPARE(refused.count(), 0);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // Another station commits between every two readings of the keys
    // (moving documents already read to the list's end, adding some at
    // either end, deleting one not yet read): the keys still go on after
    // the last one held to the end, without reading the list again, each
    // document once, the current document and the marks the same; the
    // refresh then shows the other station's changes.
    void keysReadOnThroughAnotherStationsCommits()
    {
        constexpr int kRows = 1000;
        auto dropIndex = NameIndex(*m_db);
        const QVariant names[] = {QVariant(), QStringLiteral("Adam"), QStringLiteral("Bank"), QStringLiteral("Celina")};
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{names[i % 4], QVariant(qint64(100))};
        });
        QSet<qint64> documents;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 9")); st.step();)
            documents << st.value(0).toLongLong();
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        sqlite3_busy_timeout(other->handle(), 0);

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        // (Each reading's keys given to the view at once: the document
        // deleted below is one no reading met.)
        m->setShowRowsEvery(0);
        w.setOrder(QStringLiteral("3 ASC"));
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        const int readings = m->keyReadings();
        QVERIFY(!m->keysComplete());
        lumo::ListGrid *g = w.grid();
        g->setCurrentRow(100);
        g->markRow(50);
        const qint64 current = m->keyAt(100), marked = m->keyAt(50);

        // Between every two readings: a document read already moved to the
        // end, one added at the end, one added at the start (before the keys
        // read: not shown until the list is read again), one deleted that
        // was not read yet (never shown).
        int turns = 0, committed = 0;
        QSet<qint64> moved, addedAtEnd, addedAtStart, deleted;
        while (!m->keysComplete() && turns < 1000) {
            const int before = m->keyChunksRead();
            QCoreApplication::processEvents();
            if (m->keyChunksRead() == before)
                continue;
            ++turns;
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            if (m->keysComplete())
                break;
            const qint64 read = m->keyAt(turns * 7 % m->rowCount());
            QList<qint64> unread;
            for (lumo::Statement st(*other, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 9 AND Nazkon "
                                                           "IS NOT NULL AND Nazkon < 'Z' ORDER BY Nazkon DESC, "
                                                           "rowid DESC LIMIT 1"));
                 st.step();)
                unread << st.value(0).toLongLong();
            const QString sql =
                QStringLiteral("BEGIN IMMEDIATE;"
                               "UPDATE kadok SET Nazkon = 'Zmieniony %1' WHERE rowid = %2;"
                               "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                               "wskzam) VALUES (9, 'k%1', '2024-01-02', 1, 2024, 'KP', 1, 'Zz nowy %1', 1, 0);"
                               "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                               "wskzam) VALUES (9, 'p%1', '2024-01-02', 1, 2024, 'KP', 1, NULL, 1, 0);"
                               "DELETE FROM kadok WHERE rowid = %3;"
                               "COMMIT")
                    .arg(turns, 4, 10, QLatin1Char('0'))
                    .arg(read)
                    .arg(unread.value(0, -1));
            if (sqlite3_exec(other->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                QFAIL(sqlite3_errmsg(other->handle()));
            ++committed;
            moved << read;
            const qint64 last = sqlite3_last_insert_rowid(other->handle());
            addedAtEnd << last - 1;
            addedAtStart << last;
            if (unread.size() == 1 && !m->keys().empty()
                && std::find(m->keys().begin(), m->keys().end(), unread[0]) == m->keys().end())
                deleted << unread[0];
        }
        QVERIFY(m->keysComplete());
        QVERIFY2(committed >= (kRows - lumo::ListModel::pageRows) / 37, qPrintable(QString::number(committed)));
        // Never read again from its start: the keys went on.
        QCOMPARE(m->keyReadings(), readings);
        const QList<qint64> keys(m->keys().begin(), m->keys().end());
        const QSet<qint64> held(keys.begin(), keys.end());
        QCOMPARE(held.size(), keys.size()); // each document once
        QCOMPARE(m->rowCount(), int(keys.size()));
        // Every document there from before, unless deleted unread; those
        // added after the last key read; none added before it.
        QVERIFY(!deleted.isEmpty());
        for (qint64 k : std::as_const(documents))
            QVERIFY2(held.contains(k) != deleted.contains(k), qPrintable(QString::number(k)));
        QVERIFY(held.contains(addedAtEnd));
        QVERIFY(!held.intersects(addedAtStart));
        QCOMPARE(keys.size(), documents.size() - deleted.size() + addedAtEnd.size());
        // The current document and the mark the same documents.
        QCOMPARE(g->currentRow(), 100);
        QCOMPARE(m->keyAt(g->currentRow()), current);
        QCOMPARE(g->markedRows(), QList<int>{50});
        QCOMPARE(m->keyAt(50), marked);

        // The refresh finds the file changed and reads the list again: then
        // it is as one whole reading gives it, the same document current.
        QVERIFY(w.rereadIfChanged());
        QVERIFY(m->completeKeys());
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                           + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 ORDER BY ")
                                           + m->query().orderBy);
             st.step();)
            whole << st.value(m->columnCount()).toLongLong();
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        QCOMPARE(m->keyAt(g->currentRow()), current);
        QVERIFY(!m->fileChanged());
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // The keys read in the background are given to the view now and then,
    // not after each reading; what needs them is given them first, without
    // a reading. A document read but not yet given, moved by another
    // station after the last key read, is still listed once, where it was
    // read.
    void keysReadInTheBackgroundGivenToTheViewNowAndThen()
    {
        constexpr int kRows = 1000;
        auto dropIndex = NameIndex(*m_db);
        const QVariant names[] = {QVariant(), QStringLiteral("Adam"), QStringLiteral("Bank"), QStringLiteral("Celina")};
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{names[i % 4], QVariant(qint64(100))};
        });
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        m->setStepBudget(0);
        m->setShowRowsEvery(24 * 3600 * 1000); // (not within this test: only when needed, and at the end)
        w.setOrder(QStringLiteral("3 ASC"));
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        QVERIFY(!m->keysComplete());
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                           + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 ORDER BY ")
                                           + m->query().orderBy);
             st.step();)
            whole << st.value(m->columnCount()).toLongLong();
        QCOMPARE(whole.size(), kRows);
        QSignalSpy given(m, &QAbstractItemModel::rowsInserted);
        // The first background reading is given at once; the next ones wait.
        const int first = m->keyChunksRead();
        while (m->keyChunksRead() < first + 6 && !m->keysComplete())
            QCoreApplication::processEvents();
        QVERIFY(!m->keysComplete());
        QCOMPARE(given.count(), 1);
        const int shown = m->rowCount();
        QCOMPARE(shown, int(lumo::ListModel::pageRows) + 37);
        // A document read and not yet given moved to the list's end.
        const qint64 moved = whole[shown + 40];
        other->execute(QStringLiteral("UPDATE kadok SET Nazkon = 'Zmieniony' WHERE rowid = ?"), {moved});
        // Reading on inside the user's action gives the keys read first,
        // reading nothing.
        const int chunks = m->keyChunksRead();
        QVERIFY(m->readNextKeys());
        QCOMPARE(m->keyChunksRead(), chunks);
        QCOMPARE(given.count(), 2);
        QVERIFY(m->rowCount() > shown + 40);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole.mid(0, m->rowCount()));
        // The rest, given at the end in one insert.
        while (!m->keysComplete())
            QCoreApplication::processEvents();
        QCOMPARE(given.count(), 3);
        QCOMPARE(m->rowCount(), kRows);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        QCOMPARE(m->rowOfKey(moved), shown + 40);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // A reading in the background that stops after a part of the order read
    // to its end goes on, next time, after that part's last row, by the
    // order's values it had when read: another station moving that row (its
    // name changed to the last of the list) between the part and the
    // reading's end skips no row and lists the row once, where it was read.
    void keysGoOnAfterTheValuesTheLastRowHadWhenRead()
    {
        constexpr int kRows = 1200;
        auto dropIndex = NameIndex(*m_db);
        // Runs of equal names (and Nulls) shorter than a reading: most
        // readings read one run to its end and stop after it.
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{i % 7 == 0 ? QVariant()
                                        : QVariant(QStringLiteral("N%1").arg(i / 10, 3, 10, QLatin1Char('0'))),
                             QVariant(qint64(100))};
        });
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});

        for (const QString &order : {QStringLiteral("3 ASC"), QStringLiteral("3 DESC")}) {
            karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
            QVERIFY(ShownAsUsed(w));
            lumo::ListModel *m = w.DataSource();
            m->setKeyChunk(37);
            m->setStepBudget(0); // (a reading stops after each part)
            w.setOrder(order);
            w.grid()->setCurrentIndex(QModelIndex());
            w.reread();
            QVERIFY(!m->keysComplete());
            QList<qint64> whole;
            for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                               + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 "
                                                                "ORDER BY ")
                                               + m->query().orderBy);
                 st.step();)
                whole << st.value(m->columnCount()).toLongLong();
            QCOMPARE(whole.size(), kRows);
            int moves = 0;
            QSet<qint64> moved;
            m->setAfterKeyPart([&](qint64 key) {
                other->execute(QStringLiteral("UPDATE kadok SET Nazkon = 'Zz %1' WHERE rowid = ?").arg(moves++), {key});
                moved << key;
            });
            while (!m->keysComplete())
                QCoreApplication::processEvents();
            m->setAfterKeyPart({});
            // Every document once; those not moved in their order.
            const QList<qint64> keys(m->keys().begin(), m->keys().end());
            QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), keys.size());
            QCOMPARE(QSet<qint64>(keys.begin(), keys.end()), QSet<qint64>(whole.begin(), whole.end()));
            QVERIFY2(moves > 10, qPrintable(QString::number(moves)));
            QList<qint64> kept = whole;
            kept.removeIf([&](qint64 k) { return moved.contains(k); });
            QList<qint64> keptListed = keys;
            keptListed.removeIf([&](qint64 k) { return moved.contains(k); });
            QCOMPARE(keptListed, kept);
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            m_db->execute(QStringLiteral("UPDATE kadok SET Nazkon = 'N' || substr('000' || (CAST(Numer AS INTEGER) / "
                                         "10), -3) WHERE indrka = 9 AND Nazkon LIKE 'Zz %'"));
        }
    }

    // What a sibling program (plain SQL, another process) commits into the
    // file while a list of one register is open: plain writes, a REPLACE
    // by the documents' key and by a rowid (a row copied with its rowid
    // over a document of the other register), an UPDATE OR REPLACE giving a
    // document another one's rowid, a delete, a move between the registers.
    // The list of the register a row leaves and the list of the register it
    // enters, after the refresh tick, each show the register as the file
    // holds it: every document once, with its values as they are, never the
    // old state beside the new.
    void aSiblingsWritesNeverMixAList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("reg");
        const QStringList changes{
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, wskzam) "
                           "VALUES (8, 'B' || ?, '2024-01-02', 1, 2024, 'KP', 1, 'Obcy', 100, 0)"),
            QStringLiteral("INSERT OR REPLACE INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                           "Ma, wskzam) VALUES (9, '7' || substr(?, 0), '2024-01-02', 1, 2024, 'KP', 1, 'Nowy', 5, 0)"),
            QStringLiteral("INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                           "Nazkon, Ma, wskzam) SELECT max(rowid) - 3 * ?, 8, 'R', '2024-01-02', 1, 2024, 'KP', 1, "
                           "'Obcy', 100, 0 FROM kadok WHERE indrka = 9"),
            QStringLiteral("INSERT OR REPLACE INTO kadok (rowid, indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                           "Nazkon, Ma, wskzam) SELECT max(rowid) + 0 * ?, 9, 'S', '2024-01-02', 1, 2024, 'KP', 1, "
                           "'Swój', 100, 0 FROM kadok WHERE indrka = 8"),
            QStringLiteral("UPDATE OR REPLACE kadok SET rowid = (SELECT min(rowid) + ? FROM kadok WHERE indrka = 9) "
                           "WHERE rowid = (SELECT max(rowid) FROM kadok WHERE indrka = 8)"),
            QStringLiteral("DELETE FROM kadok WHERE rowid = (SELECT min(rowid) + ? FROM kadok WHERE indrka = 9)"),
            QStringLiteral("UPDATE kadok SET indrka = 17 - indrka, Numer = 'M' || Numer WHERE rowid IN ((SELECT "
                           "min(rowid) + ? FROM kadok WHERE indrka = 9), (SELECT min(rowid) FROM kadok WHERE indrka "
                           "= 8))"),
        };
        const char *names[] = {"a plain insert into register 8",
                               "OR REPLACE by register 9's key",
                               "OR REPLACE by rowid, register 9 to 8",
                               "OR REPLACE by rowid, register 8 to 9",
                               "UPDATE OR REPLACE of the rowid, register 8 over 9",
                               "a delete",
                               "moves both ways"};
        for (int reg : {9, 8})
            for (int i = 0; i < changes.size(); ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1, register %2").arg(names[i]).arg(reg)))
                    << changes[i] << reg;
    }
    void aSiblingsWritesNeverMixAList()
    {
        QFETCH(QString, change);
        QFETCH(int, reg);
        ActiveSortList::addNamedRows(*m_db, 300, QStringLiteral("i"));
        m_db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                     "Ma, wskzam) SELECT 8, 'O' || Numer, data, 1, 2024, 'KP', 1, 'Obcy', Ma, 0 "
                                     "FROM kadok WHERE indrka = 9 AND rowid % 10 = 0"));
        auto removeRows =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka IN (8, 9)")); });
        lumotest::StationSave save;
        save.sql = change;
        lumotest::OtherStation other(m_dir.filePath(QStringLiteral("lista.mdb")), save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        karTEST w(m_db.get(), QStringLiteral("karTEST"), reg);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        lumo::ListModel *m = w.DataSource();
        QVERIFY(m->completeKeys());
        // The list as the file holds the register: keys and values.
        const auto shown = [&] {
            QStringList rows;
            for (int r = 0; r < m->rowCount(); ++r) {
                // The key, the number and the contractor's name.
                rows << QStringList{QString::number(m->keyAt(r)), m->value(r, 0).toString(), m->value(r, 2).toString()}
                            .join(QLatin1Char('|'));
            }
            return rows;
        };
        const auto inFile = [&] {
            QStringList rows;
            lumo::Statement st(*m_db, QStringLiteral("SELECT kadok.rowid, ") + m->query().select
                                          + QStringLiteral(" FROM kadok WHERE kadok.indrka = ? ORDER BY ")
                                          + m->query().orderBy);
            st.bindAll({reg});
            while (st.step())
                rows << QStringList{st.value(0).toString(), st.value(1).toString(), st.value(3).toString()}.join(
                    QLatin1Char('|'));
            return rows;
        };
        QCOMPARE(shown(), inFile());
        for (int i = 0; i < 3; ++i) {
            QString why;
            QVERIFY2(other.saveOnce(&why), qPrintable(why));
            w.rereadIfChanged();
            QVERIFY(m->completeKeys());
            for (int k = 0; k < 5; ++k)
                QCoreApplication::processEvents();
            QCOMPARE(shown(), inFile());
        }
        other.stop();
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // Another station (another process) commits between every two readings
    // of the keys (read in short readings along the order's index, or all
    // at once along the key and sorted here): a document into another
    // register or a contractor (a table the list does not show) leave the
    // list as it was read: the refresh that follows each commit reads
    // nothing, and the keys are those of one whole reading, the current
    // document and the mark kept. A document into the list's own register
    // is its change: the refresh reads the list again.
    void aCommitElsewhereLeavesTheList_data()
    {
        QTest::addColumn<bool>("index");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("own");
        const QString elsewhere =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, wskzam) "
                           "VALUES (8, 'B' || ?, '2024-01-02', 1, 2024, 'KP', 1, 'Obcy', 100, 0)");
        const QString contractor = QStringLiteral("UPDATE swkon SET Telefon = ? WHERE Indkon = 1");
        const QString own =
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, wskzam) "
                           "VALUES (9, 'A' || ?, '2024-01-02', 1, 2024, 'KP', 1, 'Swój', 100, 0)");
        for (const bool index : {true, false}) {
            const QString walk = index ? QStringLiteral(", along the order's index") : QStringLiteral(", sorted here");
            QTest::newRow(qPrintable(QStringLiteral("a document of another register") + walk))
                << index << elsewhere << false;
            QTest::newRow(qPrintable(QStringLiteral("a contractor") + walk)) << index << contractor << false;
            QTest::newRow(qPrintable(QStringLiteral("a document of its own register") + walk)) << index << own << true;
        }
    }
    void aCommitElsewhereLeavesTheList()
    {
        QFETCH(bool, index);
        QFETCH(QString, change);
        QFETCH(bool, own);
        constexpr int kRows = 1000;
        if (index)
            m_db->execute(QStringLiteral("CREATE INDEX tst_Nazkon ON kadok (indrka, Nazkon COLLATE PL)"));
        auto dropIndex = qScopeGuard([&] { m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Nazkon")); });
        m_db->execute(QStringLiteral("INSERT OR IGNORE INTO swkon (Indkon, Indgko, nazwa) VALUES (1, 1, 'Kowalski')"));
        // Every fifth without a contractor's name, the others 23 names.
        m_db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                     "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                     "Ma, wskzam) SELECT 9, i, '2024-01-02', 1, 2024, 'KP', 1, CASE WHEN i % 5 = 0 "
                                     "THEN NULL ELSE 'Firma ' || (i % 23) END, 100, 0 FROM n")
                          .arg(kRows));
        auto removeRows =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka IN (8, 9)")); });
        QVERIFY(lumo::ChangeStampsKept(*m_db, lumo::ChangeScope().table(QStringLiteral("kadok"), 9)));
        lumotest::StationSave save;
        save.sql = change;
        lumotest::OtherStation other(m_dir.filePath(QStringLiteral("lista.mdb")), save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        int committed = 0;
        const auto commit = [&] {
            QString why;
            QVERIFY2(other.saveOnce(&why), qPrintable(why));
            ++committed;
        };

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        m->setStepBudget(0);
        if (!index)
            m->setBetweenSortReadings(commit);
        w.setOrder(QStringLiteral("3 ASC"));
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        QVERIFY(SortAsideEnded(m));
        m->setBetweenSortReadings({});
        QCOMPARE(m->readsKeysAtOnce(), !index);
        const int readings = m->keyReadings();
        lumo::ListGrid *g = w.grid();
        g->setCurrentRow(100);
        g->markRow(50);
        const qint64 current = m->keyAt(100), marked = m->keyAt(50);
        // Between every two readings of the keys a commit, and the refresh
        // (as the window's timer runs it) after it.
        for (int turns = 0; !m->keysComplete() && turns < 1000;) {
            const int before = m->keyChunksRead();
            QCoreApplication::processEvents();
            if (m->keyChunksRead() == before)
                continue;
            ++turns;
            commit();
            if (!own)
                QVERIFY(!w.rereadIfChanged());
        }
        QVERIFY(m->keysComplete());
        QVERIFY2(committed >= (index ? (kRows - lumo::ListModel::pageRows) / 37 : kRows / 37 - 1),
                 qPrintable(QString::number(committed)));
        QCOMPARE(m->keyReadings(), readings);
        commit();
        QCOMPARE(w.rereadIfChanged(), own);
        QCOMPARE(m->keyReadings(), readings + (own ? 1 : 0));
        QVERIFY(m->completeKeys());
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                           + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 ORDER BY ")
                                           + m->query().orderBy);
             st.step();)
            whole << st.value(m->columnCount()).toLongLong();
        QCOMPARE(whole.size(), kRows + (own ? committed : 0));
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        QCOMPARE(m->keyAt(g->currentRow()), current);
        if (!own) {
            QCOMPARE(g->currentRow(), 100);
            QCOMPARE(g->markedRows(), QList<int>{50});
            QCOMPARE(m->keyAt(50), marked);
        }
        QVERIFY(!m->fileChanged());
        other.stop();
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // Another station holding the file while the list reads its keys in
    // the background: each reading tries once and, finding the file held,
    // leaves it for a little later (nothing read, nothing held, the rows
    // read so far shown); once the station lets go the readings go on by
    // themselves to the list's end, every document once in its order.
    void aHeldFileIsTriedAgainUntilLetGo()
    {
        constexpr int kRows = 600;
        // (Sorted by the contractor's name along an index: the keys read
        // a short reading at a time.)
        auto dropIndex = NameIndex(*m_db);
        m_db->execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                           "wskzam) SELECT 7, i, '2024-01-02', 1, 2024, 'KP', 1, CASE WHEN i % 5 = 0 THEN "
                           "NULL ELSE 'Firma ' || (i % 23) END, 100, 0 FROM n")
                .arg(kRows));
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 7")); });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 7);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        m->setStepBudget(0);
        w.setOrder(QStringLiteral("3 ASC"));
        w.reread();
        QVERIFY(!m->readsKeysAtOnce());
        QVERIFY(!m->keysComplete());
        lumotest::OtherStation other(m_dir.filePath(QStringLiteral("lista.mdb")),
                                     QStringLiteral("UPDATE kadok SET Ma = Ma WHERE indrka = 7 AND Numer = '1'"),
                                     lumotest::OtherStation::UntilLetGo, QString(),
                                     lumotest::OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        const int held = m->heldTries();
        const int rows = m->rowCount();
        QTRY_VERIFY(m->heldTries() >= held + 3);
        QCOMPARE(m->rowCount(), rows);
        QVERIFY(!m->keysComplete());
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        QVERIFY(other.finish());
        QTRY_VERIFY(m->keysComplete());
        QList<qint64> whole;
        for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                           + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 7 ORDER BY ")
                                           + m->query().orderBy);
             st.step();)
            whole << st.value(m->columnCount()).toLongLong();
        QCOMPARE(whole.size(), kRows);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), whole);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // "Znajdź" reads the pages after the one it searches while the file is
    // free, so that another station's commit does not stop it: with the
    // station holding the file (a commit under way: nobody may read) from
    // the search's first row on, the search goes through the pages read
    // ahead and finds its document without waiting, each try to read
    // further finding the file held gives up at once without a word; a
    // search past the pages read ahead waits for the station within its
    // action, as before, and finds its document. Every hit is the marked
    // document by its key. A walk outside a search (a repaint) reads
    // nothing ahead.
    void findReadsAheadWhileTheFileIsFree()
    {
        constexpr int kPages = 30;
        constexpr int kRows = kPages * lumo::ListModel::pageRows;
        const int nearRow = 5 * lumo::ListModel::pageRows + 17; // among the pages read ahead at the start
        const int farRow = (lumo::ListModel::kReadAheadPages + 3) * lumo::ListModel::pageRows + 9; // past them
        m_db->execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                           "wskzam) SELECT 7, i, '2024-01-02', 1, 2024, 'KP', 1, CASE WHEN i % 5 = 0 THEN "
                           "NULL ELSE 'Firma ' || (i % 23) END, 100, 0 FROM n")
                .arg(kRows));
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 7")); });
        // (Numbered 1.. in the list's order: row r is document r + 1.)
        m_db->execute(QStringLiteral("UPDATE kadok SET Nazkon = 'Szukany blisko' WHERE indrka = 7 AND Numer = ?"),
                      {QString::number(nearRow + 1)});
        m_db->execute(QStringLiteral("UPDATE kadok SET Nazkon = 'Szukany daleko' WHERE indrka = 7 AND Numer = ?"),
                      {QString::number(farRow + 1)});
        const auto keyOf = [&](int number) { // (before the station holds the file)
            lumo::Statement st(*m_db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = 7 AND Numer = ?"));
            st.bindAll({QString::number(number)});
            return st.step() ? st.value(0).toLongLong() : -1;
        };
        const qint64 nearKey = keyOf(nearRow + 1), farKey = keyOf(farRow + 1);
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 7);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        lumo::ListModel *m = w.DataSource();
        lumo::ListGrid *g = w.grid();
        QVERIFY(m->completeKeys());
        QCOMPARE(m->rowCount(), kRows);
        QSignalSpy refused(m, &lumo::ListModel::readRefused);

        // A walk outside a search reads no page ahead.
        m->dropPages();
        const int aheadBefore = m->pagesReadAhead();
        for (int r = 0; r < 3 * lumo::ListModel::pageRows; ++r)
            QVERIFY(m->value(r, 0).isValid());
        QCOMPARE(m->pagesReadAhead(), aheadBefore);

        m->dropPages();
        g->setCurrentRow(0);
        lumo::dlgZnajdz d(w);
        d.cbUkryj->setChecked(true); // the current row stays until the hit
        d.setSliceMs(0);
        std::unique_ptr<lumotest::OtherStation> other;
        std::unique_ptr<lumotest::LetGoWhenWaitedFor> letGo; // a wait for it lets it go: judged below
        const QString path = m_dir.filePath(QStringLiteral("lista.mdb"));
        d.setSliceHook([&] {
            if (other)
                return;
            other = std::make_unique<lumotest::OtherStation>(
                path, QStringLiteral("UPDATE kadok SET Ma = Ma WHERE indrka = 1"), lumotest::OtherStation::UntilLetGo,
                QString(), lumotest::OtherStation::Hold::Exclusive);
            letGo = std::make_unique<lumotest::LetGoWhenWaitedFor>(*other);
        });
        const int heldBefore = m->aheadHeld();
        d.txtSzukaj->setText(QStringLiteral("szukany"));
        QVERIFY(d.cmdSzukaj_Click());
        QVERIFY(other);
        QVERIFY2(other->started(), qPrintable(other->output()));
        QCOMPARE(m->keyAt(g->currentRow()), nearKey);
        QVERIFY(!letGo->waited()); // found among the pages read ahead, the station still holding
        QVERIFY(m->aheadHeld() > heldBefore);
        QCOMPARE(refused.count(), 0);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());

        // On past the pages read ahead: the search waits for the station
        // within its action (and lets it go) and finds the next document.
        QVERIFY(d.cmdSzukaj_Click());
        QVERIFY(letGo->waited());
        QCOMPARE(m->keyAt(g->currentRow()), farKey);
        QCOMPARE(refused.count(), 0);
        letGo.reset();
        QVERIFY(other->finish());
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        LUMO_VERIFY_FILE_FREE(path);
    }

    // After this station's own save the list follows it without reading
    // itself again: the keys kept, the saved document placed by comparing
    // it with the keys held (Nulls, repeated values, either direction), the
    // pages whose rows changed read anew. Whatever the save did (a new
    // document at the top, in the middle, after the keys read; a
    // correction, which writes the document anew, staying, moving, taking
    // the newest document's rowid again, leaving the list; an update in
    // place), the list is then one whole reading, values and all, the
    // document current and its mark kept. When it cannot prove that nothing
    // else changed (another station's commit, a write of this station the
    // list was not told, an order by a column the save changed in other
    // rows) it changes nothing and the list is read again.
    void ownSaveFollowedWithoutReadingAgain_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("allKeys");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("others");
        QTest::addColumn<bool>("follows");
        const char *actions[] = {"new top",        "new middle",    "new end",       "correct top",
                                 "correct middle", "correct null",  "correct end",   "correct stays",
                                 "correct newest", "update middle", "correct leaves"};
        for (const char *o : {"3 ASC", "3 DESC", "4 DESC, 3 ASC"})
            for (bool all : {true, false})
                for (const char *a : actions)
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(QString::fromLatin1(o),
                                                      all ? QStringLiteral("every key") : QStringLiteral("first page"),
                                                      QString::fromLatin1(a))))
                        << QString::fromLatin1(o) << all << QString::fromLatin1(a)
                        << QString::fromLatin1(QByteArray(a).startsWith("new") ? "all" : "before") << true;
        QTest::newRow("another station's commit between") << "3 ASC" << false << "correct middle"
                                                          << "before" << false;
        QTest::newRow("a write the list was not told") << "3 ASC" << true << "new middle"
                                                       << "all" << false;
        QTest::newRow("ordered by a column changed in other rows") << "3 ASC" << false << "new top"
                                                                   << "Nazkon" << false;
    }
    void ownSaveFollowedWithoutReadingAgain()
    {
        QFETCH(QString, order);
        QFETCH(bool, allKeys);
        QFETCH(QString, action);
        QFETCH(QString, others);
        QFETCH(bool, follows);
        constexpr int kRows = 1200;
        m_db->execute(QStringLiteral("CREATE INDEX tst_Nazkon ON kadok (indrka, Nazkon COLLATE PL)"));
        m_db->execute(QStringLiteral("CREATE INDEX tst_Ma ON kadok (indrka, Ma)"));
        // The whole of "4 DESC, 3 ASC" (an index of Ma alone would leave the
        // names to a sort, and the keys to be read at once).
        m_db->execute(QStringLiteral("CREATE INDEX tst_MaNazkon ON kadok (indrka, Ma DESC, Nazkon COLLATE PL)"));
        auto dropIndexes = qScopeGuard([&] {
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Nazkon"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Ma"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_MaNazkon"));
        });
        const QString insert = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                              "Nazkon, Ma, Wn, wskzam) VALUES (?, ?, '2024-01-02', 1, 2024, 'KP', 1, "
                                              "?, ?, 1, 0)");
        {
            // Repeated names and amounts, Nulls among both.
            lumo::Transaction t(*m_db);
            lumo::Statement ins(*m_db, insert);
            const QVariant names[] = {QVariant(), QStringLiteral("Adam"), QStringLiteral("Bank"),
                                      QStringLiteral("Celina")};
            for (int i = 1; i <= kRows; ++i) {
                ins.reset();
                ins.bindAll({9, QString::number(i), names[i % 4], i % 5 == 0 ? QVariant() : QVariant(i % 3 * 100)});
                ins.step();
            }
            t.commit();
        }
        auto removeRows =
            qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka IN (8, 9)")); });
        // Key, name, amounts of one whole reading in the list's order (its
        // items by position in the list's select).
        QString select;
        const auto whole = [&](const QString &orderBy) {
            QList<QVariantList> rows;
            for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + select
                                               + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 "
                                                                "ORDER BY ")
                                               + orderBy);
                 st.step();)
                rows << QVariantList{st.value(6), st.value(2), st.value(3), st.value(4)};
            return rows;
        };

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        w.setOrder(order);
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        if (allKeys)
            QVERIFY(m->completeKeys());
        QCOMPARE(m->keysComplete(), allKeys);
        const QString orderBy = m->query().orderBy;
        select = m->query().select;
        lumo::ListGrid *g = w.grid();
        // Pages kept over the rows held; the current row and two marks.
        for (int r = 0; r < m->rowCount(); r += 50)
            QVERIFY(m->value(r, 4).isValid());
        const int middle = allKeys ? kRows / 2 : 120;
        const qint64 target = m->keyAt(middle), marked = m->keyAt(7);
        g->setCurrentRow(middle);
        g->markRow(middle);
        g->markRow(7);
        const int readings = m->keyReadings();
        const std::vector<qint64> keysBefore(m->keys().begin(), m->keys().end());
        const int probes = m->placeProbes();

        // The save, on the list's own connection, as one transaction.
        lumo::ListModel::OwnSave s;
        s.otherColumns = {others == QLatin1String("Nazkon") ? others : QStringLiteral("Wn")};
        s.othersBefore = others == QLatin1String("before");
        const QVariant name = action.endsWith(QLatin1String("top"))      ? QVariant()
                              : action.endsWith(QLatin1String("null"))   ? QVariant()
                              : action.endsWith(QLatin1String("end"))    ? QVariant(QStringLiteral("Zz"))
                              : action.endsWith(QLatin1String("leaves")) ? QVariant(QStringLiteral("Bank"))
                                                                         : QVariant(QStringLiteral("Bank"));
        const QVariant amount = action.endsWith(QLatin1String("top"))   ? QVariant(999900)
                                : action.endsWith(QLatin1String("end")) ? QVariant()
                                                                        : QVariant(100);
        if (allKeys && !follows) // a write of this station's own the list is not told of
            m_db->execute(QStringLiteral("UPDATE kadok SET Wn = 3 WHERE rowid = ?"), {keysBefore.front()});
        const qint64 saveBegins = lumo::ListModel::writesOf(*m_db);
        {
            lumo::Transaction t(*m_db);
            if (action.startsWith(QLatin1String("new"))) {
                m_db->execute(insert, {9, QStringLiteral("n1"), name, amount});
                s.key = m_db->lastInsertId();
                s.fresh = true;
            } else if (action.startsWith(QLatin1String("update"))) {
                m_db->execute(QStringLiteral("UPDATE kadok SET Nazkon = ?, Ma = ? WHERE rowid = ?"),
                              {name, amount, target});
                s.key = target;
            } else {
                // A correction writes the document anew (the newest: its
                // rowid is given again).
                qint64 replaced = target;
                if (action.endsWith(QLatin1String("newest")))
                    replaced = m_db->scalar(QStringLiteral("SELECT max(rowid) FROM kadok")).toLongLong();
                QVariantList stored;
                for (lumo::Statement st(*m_db, QStringLiteral("SELECT Nazkon, Ma FROM kadok WHERE rowid = ?"));;) {
                    st.bind(1, replaced);
                    QVERIFY(st.step());
                    stored = {st.value(0), st.value(1)};
                    break;
                }
                m_db->execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {replaced});
                const bool stays = action.endsWith(QLatin1String("stays")) || action.endsWith(QLatin1String("newest"));
                m_db->execute(insert, {action.endsWith(QLatin1String("leaves")) ? 8 : 9, QStringLiteral("c1"),
                                       stays ? stored[0] : name, stays ? stored[1] : amount});
                s.key = m_db->lastInsertId();
                s.replaced = replaced;
                s.fresh = true;
                if (action.endsWith(QLatin1String("newest")))
                    QCOMPARE(s.key, replaced);
            }
            // The other rows the save changes: those before the document's
            // later place (its old row, its new one), or any.
            QSet<qint64> changed;
            if (s.othersBefore) {
                const int oldRow =
                    int(std::find(keysBefore.begin(), keysBefore.end(), s.replaced >= 0 ? s.replaced : s.key)
                        - keysBefore.begin());
                for (int r = 0; r < oldRow && r < int(keysBefore.size()); ++r)
                    changed << keysBefore[size_t(r)];
                for (const QVariantList &row : whole(orderBy)) {
                    if (row[0].toLongLong() == s.key)
                        break;
                    changed << row[0].toLongLong();
                }
            } else {
                for (size_t r = 0; r < keysBefore.size(); r += 3)
                    changed << keysBefore[r];
            }
            for (qint64 k : std::as_const(changed))
                m_db->execute(QStringLiteral("UPDATE kadok SET Wn = Wn + 10 WHERE rowid = ?"), {k});
            t.commit();
        }
        s.writesBefore = saveBegins;
        s.writesAfter = lumo::ListModel::writesOf(*m_db);
        if (action == QLatin1String("correct middle") && !follows) {
            // Another station commits between the list's reading and the save's end.
            auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
            other->execute(QStringLiteral("UPDATE kadok SET Wn = 5 WHERE rowid = ?"), {keysBefore.front()});
        }

        const qint64 key = s.key;
        const bool followed = w.followOwnSave(s, QStringLiteral("Popraw"), [&] {
            return w.selectRow([&](lumo::ListModel &mm, int r) { return mm.keyAt(r) == key; },
                               {QStringLiteral("kadok.rowid = ?"), {key}});
        });
        QCOMPARE(followed, follows);
        if (!followed) {
            // Nothing changed: the list is read again, as before.
            QVERIFY(m->keys() == keysBefore);
            QCOMPARE(m->keyReadings(), readings);
            w.refreshToRow(true, QStringLiteral("Popraw"), [&] {
                return w.selectRow([&](lumo::ListModel &mm, int r) { return mm.keyAt(r) == key; },
                                   {QStringLiteral("kadok.rowid = ?"), {key}});
            });
        } else {
            QCOMPARE(m->keyReadings(), readings);
            // A handful of comparisons, never one per row held.
            QVERIFY2(m->placeProbes() - probes <= 16, qPrintable(QString::number(m->placeProbes() - probes)));
        }
        QVERIFY(m->completeKeys());
        const QList<QVariantList> rows = whole(orderBy);
        QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), [&] {
            QList<qint64> k;
            for (const QVariantList &r : rows)
                k << r[0].toLongLong();
            return k;
        }());
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(m->value(r, 2), rows[r][1]);
            QCOMPARE(m->value(r, 3), rows[r][2]);
            QCOMPARE(m->value(r, 4), rows[r][3]);
        }
        const bool leaves = action.endsWith(QLatin1String("leaves"));
        if (!leaves)
            QCOMPARE(m->keyAt(g->currentRow()), key);
        if (follows && !leaves && (s.replaced == target || key == target))
            QVERIFY(g->markedKeys().contains(key)); // the marked document, written anew
        QVERIFY(g->markedKeys().contains(marked));
        if (follows)
            QVERIFY(!g->markedKeys().contains(s.replaced) || s.replaced == key);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    // What the user waits to see comes first: after a save the list
    // followed, the grid paints before the background reading of keys that
    // was pending since before the save (and before any posted after it).
    void repaintComesBeforeTheKeysReading()
    {
        auto dropIndex = NameIndex(*m_db);
        const QString insert = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                              "Nazkon, Ma, wskzam) VALUES (9, ?, '2024-01-02', 1, 2024, 'KP', 1, "
                                              "?, 100, 0)");
        {
            lumo::Transaction t(*m_db);
            lumo::Statement ins(*m_db, insert);
            for (int i = 1; i <= 1000; ++i) {
                ins.reset();
                ins.bindAll({QString::number(i), QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'))});
                ins.step();
            }
            t.commit();
        }
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9")); });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(5);
        w.setOrder(QStringLiteral("3 ASC"));
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread(); // a reading of keys is pending from here
        QVERIFY(!m->keysComplete());

        // Reading chunks at each paint of the grid.
        struct PaintSeen : QObject {
            lumo::ListModel *model = nullptr;
            QList<int> chunksAtPaint;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    chunksAtPaint << model->keyChunksRead();
                return false;
            }
        } seen;
        seen.model = m;
        w.grid()->viewport()->installEventFilter(&seen);
        // The list painted and reading on; every repaint asked for so far
        // done: the reading pending now was posted before any repaint the
        // save will ask for.
        while (seen.chunksAtPaint.isEmpty() || m->keyChunksRead() == 0)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QVERIFY(!m->keysComplete());
        seen.chunksAtPaint.clear();

        lumo::ListModel::OwnSave s;
        s.writesBefore = lumo::ListModel::writesOf(*m_db);
        m_db->execute(insert, {QStringLiteral("n1"), QStringLiteral("A")}); // first in the order
        s.key = m_db->lastInsertId();
        s.fresh = true;
        s.writesAfter = lumo::ListModel::writesOf(*m_db);
        const int chunks = m->keyChunksRead();
        const qint64 key = s.key;
        QVERIFY(w.followOwnSave(s, QStringLiteral("Nowy"), [&] { return false; }));
        QCOMPARE(m->keyAt(w.grid()->currentRow()), key);
        QTRY_VERIFY(!seen.chunksAtPaint.isEmpty());
        QCOMPARE(seen.chunksAtPaint.first(), chunks);
        // The readings then go on where they were and end with one whole reading.
        QTRY_VERIFY(m->keysComplete());
        QCOMPARE(m->rowCount(), 1001);
        QCOMPARE(m->keyAt(0), key);
    }

    // The keys held stay in the list's order whatever is put in or taken
    // out where: one key at the top (where new documents go), near the end
    // or anywhere, many at once, the rows without a key grown at the end,
    // all let go, moved to another holder and back (the one moved from is
    // empty); compared after every step with a plain vector doing the same.
    void keysHeldInOrderWhereverOneGoesInOrOut()
    {
        lumo::ListKeys keys;
        std::vector<qint64> plain;
        QRandomGenerator rnd(20261216);
        qint64 next = 1;
        const auto somewhere = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rnd.bounded(quint32(n + 1))); };
        for (int step = 0; step < 6000; ++step) {
            const int what = int(rnd.bounded(100));
            QString done;
            if (step == 0 || what == 0) {
                std::vector<qint64> page;
                for (int i = int(rnd.bounded(300)); i > 0; --i)
                    page.push_back(next++);
                plain = page;
                keys = std::move(page);
                done = QStringLiteral("given");
            } else if (what < 40) { // one key at the top
                keys.insert(keys.begin(), next);
                plain.insert(plain.begin(), next++);
                done = QStringLiteral("first");
            } else if (what < 55) { // one key anywhere (the end too)
                const size_t at = somewhere(plain.size());
                keys.insert(keys.begin() + at, next);
                plain.insert(plain.begin() + qsizetype(at), next++);
                done = QStringLiteral("one at %1").arg(at);
            } else if (what < 75 && !plain.empty()) { // one key out, the top as often as the rest
                const size_t at = rnd.bounded(2) ? 0 : size_t(rnd.bounded(quint32(plain.size())));
                keys.erase(keys.begin() + at);
                plain.erase(plain.begin() + qsizetype(at));
                done = QStringLiteral("out at %1").arg(at);
            } else if (what < 90) { // keys read on, added at the end or before a tail
                std::vector<qint64> got;
                for (int i = int(rnd.bounded(40)); i > 0; --i)
                    got.push_back(next++);
                const size_t at = rnd.bounded(3) ? plain.size() : somewhere(plain.size());
                keys.insert(keys.begin() + at, got.begin(), got.end());
                plain.insert(plain.begin() + qsizetype(at), got.begin(), got.end());
                done = QStringLiteral("%1 at %2").arg(got.size()).arg(at);
            } else if (what < 95 && !plain.empty()) { // a run of keys out
                const size_t from = size_t(rnd.bounded(quint32(plain.size())));
                const size_t to = from + size_t(rnd.bounded(quint32(plain.size() - from + 1)));
                keys.erase(keys.begin() + from, keys.begin() + to);
                plain.erase(plain.begin() + qsizetype(from), plain.begin() + qsizetype(to));
                done = QStringLiteral("out %1..%2").arg(from).arg(to);
            } else if (what < 97) { // moved away and back
                lumo::ListKeys other(std::move(keys));
                QCOMPARE(keys.size(), size_t(0));
                QVERIFY(keys.begin() == keys.end());
                keys.insert(keys.begin(), next); // a moved-from holder takes keys again
                QCOMPARE(keys.size(), size_t(1));
                ++next;
                keys = std::move(other);
                QCOMPARE(other.size(), size_t(0));
                done = QStringLiteral("moved");
            } else if (what < 98) { // rows without a key up to the last page
                const size_t n = plain.size() + rnd.bounded(50);
                keys.resize(n, -7);
                plain.resize(n, -7);
                done = QStringLiteral("grown to %1").arg(n);
            } else {
                keys.clear();
                keys.shrink_to_fit();
                plain.clear();
                done = QStringLiteral("cleared");
            }
            QVERIFY2(keys.size() == plain.size() && keys == plain,
                     qPrintable(QStringLiteral("step %1 (%2): %3 keys, %4 expected")
                                    .arg(step)
                                    .arg(done)
                                    .arg(keys.size())
                                    .arg(plain.size())));
        }
    }

    // The grid's scroll bar comes when the rows outgrow it and goes when
    // they fit again, whether the list was read anew or followed a save of
    // one more document; with the bar shown, its range follows every row.
    void verticalBarComesAndGoesWithTheRows()
    {
        const QString insert = QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                              "Nazkon, Ma, wskzam) VALUES (9, ?, '2024-01-02', 1, 2024, 'KP', 1, "
                                              "'Nowak', 100, 0)");
        auto dropIndex = NameIndex(*m_db);
        auto removeRows = qScopeGuard([&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9")); });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        QScrollBar *bar = w.grid()->verticalScrollBar();
        const int fit = w.grid()->viewport()->height() / w.grid()->verticalHeader()->defaultSectionSize();
        QVERIFY(fit > 3);
        int numer = 0;
        const auto add = [&](int n) {
            for (int i = 0; i < n; ++i)
                m_db->execute(insert, {QString::number(++numer)});
        };
        add(fit);
        w.setOrder(QStringLiteral("3 ASC"));
        w.reread();
        QTRY_COMPARE(w.DataSource()->rowCount(), fit);
        QCoreApplication::processEvents();
        QVERIFY(!bar->isVisible());

        // One document more, followed without reading the list again.
        lumo::ListModel::OwnSave s;
        s.writesBefore = lumo::ListModel::writesOf(*m_db);
        add(1);
        s.key = m_db->lastInsertId();
        s.fresh = true;
        s.writesAfter = lumo::ListModel::writesOf(*m_db);
        const int readings = w.DataSource()->keyReadings();
        QVERIFY(w.followOwnSave(s, QStringLiteral("Nowy"), [&] { return false; }));
        QCOMPARE(w.DataSource()->keyReadings(), readings);
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE(bar->maximum(), 1);

        // Many more, read anew: the range follows, the bar stays.
        add(200);
        w.reread();
        QTRY_COMPARE(w.DataSource()->rowCount(), fit + 201);
        QTRY_COMPARE(bar->maximum(), 201);
        QVERIFY(bar->isVisible());

        // Back to fewer than fit: the bar goes.
        m_db->execute(QStringLiteral("DELETE FROM kadok WHERE indrka = 9 AND CAST(Numer AS INTEGER) > 2"));
        w.reread();
        QTRY_COMPARE(w.DataSource()->rowCount(), 2);
        QTRY_VERIFY(!bar->isVisible());
    }

    // Ctrl+End just after opening reads the list's last page by its order
    // turned round (Nulls in the ordered columns, either direction), not
    // every key before it: the last document is current at once, the rows
    // between have no key until the background readings reach the last page
    // and join it. With another station deleting and adding documents
    // between the readings, the rows between shrink or grow to what was
    // read, every row a document once; the refresh then shows it all.
    void ctrlEndReadsTheLastPageAtOnce_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("commits");
        for (const char *o : {"3 ASC", "3 DESC", "4 DESC, 3 ASC"}) {
            QTest::newRow(o) << QString::fromLatin1(o) << false;
            QTest::newRow(qPrintable(QStringLiteral("commits: ") + QString::fromLatin1(o)))
                << QString::fromLatin1(o) << true;
        }
    }
    void ctrlEndReadsTheLastPageAtOnce()
    {
        QFETCH(QString, order);
        QFETCH(bool, commits);
        constexpr int kRows = 1500;
        m_db->execute(QStringLiteral("CREATE INDEX tst_Nazkon ON kadok (indrka, Nazkon COLLATE PL)"));
        m_db->execute(QStringLiteral("CREATE INDEX tst_Ma ON kadok (indrka, Ma)"));
        m_db->execute(QStringLiteral(
            "CREATE INDEX tst_MaNazkon ON kadok (indrka, Ma DESC, Nazkon COLLATE PL)")); // all of "4 DESC, 3 ASC"
        auto dropIndexes = qScopeGuard([&] {
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Nazkon"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_Ma"));
            m_db->execute(QStringLiteral("DROP INDEX IF EXISTS tst_MaNazkon"));
        });
        const QVariant names[] = {QVariant(), QStringLiteral("Adam"), QStringLiteral("Bank"), QStringLiteral("Celina")};
        auto removeRows = FillRegister(*m_db, 9, kRows, [&](int i) {
            return NameAndMa{names[i % 4], i % 5 ? QVariant(qint64(i % 5) * 100) : QVariant()};
        });
        auto other = lumo::Database::open(m_dir.filePath(QStringLiteral("lista.mdb")), lumo::OpenOptions{});
        sqlite3_busy_timeout(other->handle(), 0);

        karTEST w(m_db.get(), QStringLiteral("karTEST"), 9);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        m->setKeyChunk(37);
        w.setOrder(order);
        w.grid()->setCurrentIndex(QModelIndex());
        w.reread();
        QVERIFY(!m->readsKeysAtOnce());
        const auto wholeReading = [&] {
            QList<qint64> whole;
            for (lumo::Statement st(*m_db, QStringLiteral("SELECT ") + m->query().select
                                               + QStringLiteral(", kadok.rowid FROM kadok WHERE kadok.indrka = 9 "
                                                                "ORDER BY ")
                                               + m->query().orderBy);
                 st.step();)
                whole << st.value(m->columnCount()).toLongLong();
            return whole;
        };
        const QList<qint64> whole = wholeReading();
        QCOMPARE(whole.size(), kRows);
        QCOMPARE(m->rowCount(), int(lumo::ListModel::pageRows));

        // Ctrl+End: the last row at once, with its document; no key read
        // between.
        lumo::ListGrid *g = w.grid();
        g->setFocus();
        g->setCurrentRow(3);
        const int chunks = m->keyChunksRead();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m->keyChunksRead(), chunks);
        QVERIFY(m->hasGap());
        QCOMPARE(m->rowCount(), kRows);
        QCOMPARE(g->currentRow(), kRows - 1);
        QCOMPARE(m->keyAt(kRows - 1), whole.last());
        for (int r = kRows - int(lumo::ListModel::pageRows); r < kRows; ++r)
            QCOMPARE(m->keyAt(r), whole[r]);
        QCOMPARE(m->keyAt(kRows / 2), qint64(-1));
        QCOMPARE(m->cellText(kRows / 2, 0), QString());
        // Pressed again (after Ctrl+Home) before the keys between came: the
        // last page is there, nothing is read.
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g->currentRow(), 0);
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m->keyChunksRead(), chunks);
        QVERIFY(m->hasGap());
        QCOMPARE(g->currentRow(), kRows - 1);
        QCOMPARE(m->keyAt(kRows - 1), whole.last());
        {
            lumo::Statement st(*m_db, QStringLiteral("SELECT Numer FROM kadok WHERE rowid = ?"));
            st.bindAll({whole.last()});
            QVERIFY(st.step());
            QCOMPARE(m->cellText(kRows - 1, 0), st.value(0).toString());
        }
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        if (!commits) {
            // An action on a row without its key yet reads the keys first:
            // the row is then its document.
            g->setCurrentRow(kRows / 2);
            QCOMPARE(g->currentKey(), qint64(-1));
            QCOMPARE(w.readCurrentRow(QStringLiteral("Popraw")), karTEST::RowInFile::There);
            QVERIFY(m->keysComplete());
            QCOMPARE(g->currentRow(), kRows / 2);
            QCOMPARE(g->currentKey(), whole[kRows / 2]);
            g->setCurrentRow(kRows - 1);
        }

        // The keys between as the event loop turns, another station deleting
        // a document not read yet and adding two (in the middle of the order)
        // between two readings.
        QSet<qint64> deleted, added;
        int turns = 0;
        while (!m->keysComplete() && turns < 2000) {
            const int before = m->keyChunksRead();
            QCoreApplication::processEvents();
            if (m->keyChunksRead() == before)
                continue;
            ++turns;
            LUMO_VERIFY_NOTHING_BUSY(m_db.get());
            if (!commits || m->keysComplete() || turns > 12)
                continue;
            const qint64 gone = whole[1000 + turns];
            QVERIFY(std::find(m->keys().begin(), m->keys().end(), gone) == m->keys().end());
            const QString sql =
                QStringLiteral("BEGIN IMMEDIATE; DELETE FROM kadok WHERE rowid = %1;"
                               "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                               "wskzam) VALUES (9, 'n%2', '2024-01-02', 1, 2024, 'KP', 1, 'Bank', 300, 0);"
                               "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, Ma, "
                               "wskzam) VALUES (9, 'm%2', '2024-01-02', 1, 2024, 'KP', 1, 'Bank', 300, 0);"
                               "COMMIT")
                    .arg(gone)
                    .arg(turns);
            if (sqlite3_exec(other->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                QFAIL(sqlite3_errmsg(other->handle()));
            deleted << gone;
            const qint64 last = sqlite3_last_insert_rowid(other->handle());
            added << last << last - 1;
        }
        QVERIFY(m->keysComplete());
        QVERIFY(!m->hasGap());
        const QList<qint64> keys(m->keys().begin(), m->keys().end());
        QCOMPARE(m->rowCount(), int(keys.size()));
        QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), keys.size());
        QVERIFY(!keys.contains(-1) && !keys.contains(std::numeric_limits<qint64>::min()));
        // The last page joined where the readings met it; the last document
        // still current.
        QCOMPARE(keys.mid(keys.size() - lumo::ListModel::pageRows), whole.mid(kRows - lumo::ListModel::pageRows));
        QCOMPARE(m->keyAt(g->currentRow()), whole.last());
        QCOMPARE(g->currentRow(), m->rowCount() - 1);
        if (!commits) {
            QCOMPARE(keys, whole);
        } else {
            QVERIFY(!deleted.isEmpty());
            QVERIFY(!QSet<qint64>(keys.begin(), keys.end()).intersects(deleted));
            // Every document there from before and not deleted; those added
            // after the readings' place among them.
            for (qint64 k : whole)
                QVERIFY(keys.contains(k) != deleted.contains(k));
            QCOMPARE(keys.size(), kRows - deleted.size() + (QSet<qint64>(keys.begin(), keys.end()) & added).size());
            QVERIFY(w.rereadIfChanged());
            QVERIFY(m->completeKeys());
            const QList<qint64> now = wholeReading();
            QCOMPARE(QList<qint64>(m->keys().begin(), m->keys().end()), now);
            QCOMPARE(m->keyAt(g->currentRow()), whole.last());
        }
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    void endReachedWithoutEveryRow()
    {
        constexpr int kRows = 12000;
        auto removeRows = FillRegister(*m_db, 7, kRows, [&](int i) {
            return NameAndMa{i % 3 ? QVariant(QStringLiteral("Nowak")) : QVariant(), QVariant(qint64(i % 7) * 10000)};
        });
        karTEST w(m_db.get(), QStringLiteral("karTEST"), 7);
        QVERIFY(ShownAsUsed(w));
        lumo::ListModel *m = w.DataSource();
        w.headerClicked(3, false); // Wpłata ascending: 7 amounts, ties everywhere
        QCOMPARE(w.order(), QStringLiteral("4 ASC"));
        QCOMPARE(m->totalRows(), kRows);

        // A row the list does not hold is not searched for row by row; one it
        // holds is found.
        const auto numbered = [](const QString &n) {
            return [n](lumo::ListModel &model, int r) { return model.cellText(r, 0) == n; };
        };
        QVERIFY(!w.selectRow(numbered("0"), {QStringLiteral("kadok.Numer = ?"), {QStringLiteral("0")}}));
        QVERIFY(m->pagesHeld() <= 1);
        QVERIFY(w.selectRow(numbered("14"), {QStringLiteral("kadok.Numer = ?"), {QStringLiteral("14")}}));
        QCOMPARE(m->cellText(w.grid()->currentRow(), 0), QStringLiteral("14"));
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());

        // The first half from the start.
        QList<qint64> amounts;
        QSet<QString> seen;
        for (int r = 0; r < kRows / 2; ++r) {
            amounts << m->value(r, 3).toLongLong();
            seen << m->cellText(r, 0);
            while (r + 1 >= m->rowCount() && m->canFetchMore({}))
                m->fetchMore({});
        }
        w.grid()->setFocus();
        w.grid()->setCurrentRow(10);
        QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(m->rowCount(), kRows);
        QCOMPARE(w.grid()->currentRow(), kRows - 1);
        QCOMPARE(m->value(kRows - 1, 3).toLongLong(), 60000);
        QVERIFY(m->pagesHeld() <= lumo::ListModel::pagesKept);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());

        // The second half from the end, backwards.
        QList<qint64> tail;
        for (int r = kRows - 1; r >= kRows / 2; --r) {
            tail.prepend(m->value(r, 3).toLongLong());
            seen << m->cellText(r, 0);
        }
        amounts += tail;
        QCOMPARE(seen.size(), kRows);
        QVERIFY(std::is_sorted(amounts.begin(), amounts.end()));
        QVERIFY(m->pagesHeld() <= lumo::ListModel::pagesKept);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());

        // Back to the top: the first row again, the sum row and marking as before.
        QTest::keyClick(w.grid(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(w.grid()->currentRow(), 0);
        QCOMPARE(m->value(0, 3).toLongLong(), 0);
        w.KarSumuj(true);
        QCOMPARE(w.sumRow()->cellText(0), QString::number(kRows));
        lumo::KarMarkAll(&w);
        QCOMPARE(w.grid()->markedCount(), kRows);
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
        // Closed, it holds nothing either.
        w.close();
        LUMO_VERIFY_NOTHING_BUSY(m_db.get());
    }

    void clipboardText_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QString>("expected");
        const QString header = QStringLiteral("Numer\tData\tNazwa kontrahenta\tWpłata\tWypłata\tZamknięty\t\r\n");
        // Amounts as stored, without grouping or trailing zeros.
        const QString r0 = QStringLiteral("1\t02.01.2024\tKowalski Jan\t123,45\t\tNie\t\r\n");
        const QString r1 = QStringLiteral("2\t03.01.2024\tFirma ORDER WHERE\t\t9,99\tTak\t\r\n");
        const QString r2 = QStringLiteral("3\t04.01.2024\t\t5\t\tNie\t\r\n");
        const QString r3 = QStringLiteral("4\t05.01.2024\tSklep ORDER WHERE\t200\t\tNie\t\r\n");
        const QString r4 = QStringLiteral("10\t06.01.2024\tNowak\t1\t\tNie\t\r\n");
        QTest::newRow("nothing marked: the header") << QList<int>{} << header;
        QTest::newRow("marked rows in marking order") << QList<int>{2, 0} << header + r2 + r0;
        QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4} << header + r0 + r1 + r2 + r3 + r4;
    }
    void clipboardText()
    {
        QFETCH(QList<int>, marks);
        QFETCH(QString, expected);
        karTEST w(m_db.get());
        if (marks.size() == 5) {
            lumo::KarMarkAll(&w);
            QCOMPARE(w.grid()->markedCount(), 5);
        } else {
            for (int r : marks)
                w.grid()->markRow(r);
        }
        QCOMPARE(lumo::KarCopyRows(&w), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QCOMPARE(w.grid()->markedCount(), 0);
    }

    // A spreadsheet reads the copied amounts as numbers: no digit grouping.
    void copiedAmountsHaveNoGrouping()
    {
        addDoc(1, QStringLiteral("20"), QStringLiteral("2024-01-07"), QStringLiteral("A"), 1005000, 70000, false);
        addDoc(1, QStringLiteral("21"), QStringLiteral("2024-01-08"), QStringLiteral("B"), 12345678900, 0, false);
        auto removeRows = qScopeGuard(
            [&] { m_db->execute(QStringLiteral("DELETE FROM kadok WHERE Numer IN ('20', '21') AND indrka = 1")); });
        karTEST w(m_db.get());
        QCOMPARE(w.DataSource()->cellText(6, 3), QStringLiteral("1 234 567,89")); // the grid groups them
        w.grid()->markRow(5);
        w.grid()->markRow(6);
        const QStringList lines = lumo::KarCopyRows(&w).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1), QStringLiteral("20\t07.01.2024\tA\t100,5\t7\tNie\t"));
        QCOMPARE(lines.value(2), QStringLiteral("21\t08.01.2024\tB\t1234567,89\t\tNie\t"));
    }

    void copyTakesTheRowsOfItsOwnWindow()
    {
        FakeHost host;
        lumo::ListHost *old = lumo::setListHost(&host);
        karTEST a(m_db.get(), QStringLiteral("karTESTA"));
        karTEST b(m_db.get(), QStringLiteral("karTESTB"));
        a.grid()->markRow(4);
        b.grid()->markRow(1);
        b.grid()->markRow(3);
        host.active = &b; // another window became active meanwhile
        const QString text = lumo::KarCopyRows(&a);
        QVERIFY(text.endsWith(QStringLiteral("10\t06.01.2024\tNowak\t1\t\tNie\t\r\n")));
        QCOMPARE(text.count(QStringLiteral("\r\n")), 2);
        QCOMPARE(b.grid()->markedRows(), (QList<int>{1, 3}));
        lumo::setListHost(old);
    }

    void escapeStopsACopy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("lines");
        QTest::newRow("Tak: the rows so far") << int(MsgAnswer::Yes) << 4;
        QTest::newRow("Nie: every row") << int(MsgAnswer::No) << 6;
    }
    void escapeStopsACopy()
    {
        QFETCH(int, answer);
        QFETCH(int, lines);
        karTEST w(m_db.get());
        lumo::KarMarkAll(&w);
        int polled = 0;
        lumo::setEscapeProbe([&polled] { return ++polled == 3; });
        lumotest::ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Przerwać kopiowanie wierszy?"), QStringLiteral("kopiowanie wierszy do schowka"),
                        MsgAnswer(answer));
        const QString text = lumo::KarCopyRows(&w);
        QCOMPARE(text.count(QStringLiteral("\r\n")), lines);
        QVERIFY(text.endsWith(answer == int(MsgAnswer::Yes) ? QStringLiteral("3\t04.01.2024\t\t5\t\tNie\t\r\n")
                                                            : QStringLiteral("Nowak\t1\t\tNie\t\r\n")));
        QCOMPARE(d.messages.value(0).defaultButton, 2);
        QCOMPARE(w.grid()->markedCount(), 0);
    }

    void sumRowOfAFilteredList()
    {
        karTEST w(m_db.get());
        w.KarSumuj(true);
        QVERIFY(w.sumShown());
        lumo::SumRow *s = w.sumRow();
        QCOMPARE(s->cellText(0), QStringLiteral("5"));
        QCOMPARE(s->cellText(3), QStringLiteral("329,45"));
        QCOMPARE(s->cellText(4), QStringLiteral("9,99"));
        QCOMPARE(s->cellText(5), QString());

        // A quick-filter value with the words the old text cutting stumbled on.
        w.nameFilter = QStringLiteral("ORDER WHERE");
        w.KarRefresh(false);
        QCOMPARE(w.DataSource()->rowCount(), 2);
        QCOMPARE(s->cellText(0), QStringLiteral("2"));
        QCOMPARE(s->cellText(3), QStringLiteral("200,00"));
        QCOMPARE(s->cellText(4), QStringLiteral("9,99"));

        // The advanced filter on top of it.
        w.KarRefresh(true, QStringLiteral(" And (kadok.Inddok = 'KP')"), QString(), QStringLiteral("Tylko KP"),
                     QStringLiteral("KP"));
        QCOMPARE(w.DataSource()->rowCount(), 1);
        QCOMPARE(s->cellText(0), QStringLiteral("1"));
        QCOMPARE(s->cellText(4), QString());
        QCOMPARE(w.FiltrOpis(), QStringLiteral("Kontrahent = ORDER WHERE; Tylko KP"));
        w.KarRefresh(false);
        QCOMPARE(w.FiltrOpis(), QStringLiteral("Kontrahent = ORDER WHERE; "));
        QCOMPARE(s->cellText(0), QStringLiteral("2"));

        w.KarSumuj(false);
        QVERIFY(!w.sumShown());
    }

    void commandsFollowTheActiveWindow()
    {
        FakeHost host;
        lumo::ListHost *old = lumo::setListHost(&host);
        karTEST w(m_db.get());
        host.active = &w;
        w.KarSumuj(true);
        lumo::ListWindowActivationChanged(nullptr, &w);
        for (const char *n : {"mnuKarZnajdz", "mnuEdycjaZaznaczWiersze", "mnuEdycjaKopiujWiersze", "mnuKarFiltr",
                              "mnuKarSumuj", "mnuRSSumuj"})
            QVERIFY2(host.items[QString::fromLatin1(n)]->isEnabled(), n);
        QVERIFY(host.items[QStringLiteral("mnuKarSumuj")]->isChecked());
        QVERIFY(host.buttons[QStringLiteral("Sumuj")]->isChecked());
        QVERIFY(host.buttons[QStringLiteral("Filtr...")]->isEnabled());

        w.KarRefresh(true, QStringLiteral(" And (kadok.Ma > 0)"), QString(), QStringLiteral("x"),
                     QStringLiteral("Wpłaty"));
        QCOMPARE(host.status, QStringLiteral("Filtr: Wpłaty"));
        QVERIFY(host.filterOn);
        w.KarRefresh(false);
        QCOMPARE(host.status, QString());
        QVERIFY(!host.filterOn);

        host.active = nullptr;
        lumo::ListWindowActivationChanged(&w, nullptr);
        for (const char *n :
             {"mnuKarZnajdz", "mnuEdycjaZaznaczWiersze", "mnuEdycjaKopiujWiersze", "mnuKarFiltr", "mnuKarSumuj"})
            QVERIFY2(!host.items[QString::fromLatin1(n)]->isEnabled(), n);
        QVERIFY(!host.items[QStringLiteral("mnuKarSumuj")]->isChecked());
        QVERIFY(!host.buttons[QStringLiteral("Sumuj")]->isChecked());
        QVERIFY(!host.buttons[QStringLiteral("Sumuj")]->isEnabled());
        lumo::setListHost(old);
    }

    void widthsKeptPerScreenWidth()
    {
        int screen = 1024;
        lumo::setScreenWidthSource([&screen] { return screen; });
        int designed = 0;
        {
            karTEST w(m_db.get());
            designed = w.grid()->columnWidth(2);
            w.grid()->setColumnWidth(2, designed + 57);
            w.grid()->setColumnHidden(4, true);
            w.KarSaveParam(QStringLiteral("1"));
        }
        const QString key = lumo::ProgramKey() + QStringLiteral("\\Kol Lista testowa\\1024");
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Kol Lista testowa")).value_or(QString()),
                 QStringLiteral("1"));
        QCOMPARE(lumo::RegKeyValueGet(key, QStringLiteral("Kol 4 Width")).value_or(QString()), QStringLiteral("0"));
        {
            karTEST w(m_db.get());
            QCOMPARE(w.grid()->columnWidth(2), designed + 57);
            QVERIFY(w.grid()->isColumnHidden(4));
        }
        screen = 1280;
        {
            karTEST w(m_db.get());
            QCOMPARE(w.grid()->columnWidth(2), designed);
            QVERIFY(!w.grid()->isColumnHidden(4));
        }
        const QString other = lumo::ProgramKey() + QStringLiteral("\\Kol Lista testowa\\1280");
        QCOMPARE(lumo::RegKeyValueGet(other, QStringLiteral("Kol 2 Width")).value_or(QString()), QStringLiteral("-1"));
        QCOMPARE(lumo::RegKeyValueGet(other, QStringLiteral("Row Height")).value_or(QString()), QStringLiteral("0"));

        // The standard layout: the switch goes to "0" and the next window keeps its designed widths.
        screen = 1024;
        {
            karTEST w(m_db.get());
            lumotest::ScriptedDesktop d;
            d.expectMessage(
                QStringLiteral("Standardowa szerokość kolumn tablicy zostanie ustawiona po ponownym otwarciu okna."),
                QString(), MsgAnswer::Ok);
            w.KarSaveParam(QStringLiteral("0"));
        }
        {
            karTEST w(m_db.get());
            QCOMPARE(w.grid()->columnWidth(2), designed);
        }
    }

    void filterBandLabelsItsField()
    {
        karTESTBand w(m_db.get());
        auto *band = w.findChild<QWidget *>(QStringLiteral("pboxNazkon"));
        QVERIFY(band);
        auto *label = band->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->buddy(), w.txtNazkon);
        QCOMPARE(w.txtNazkon->accessibleName(), QStringLiteral("Nazwa kontrahenta"));
        QCOMPARE(w.bands().size(), 1);
    }

    // Alt+Right goes to the grid from anywhere in the window, Alt+Left to the
    // first filter field.
    void altArrowsMoveBetweenFiltersAndGrid()
    {
        karTESTBand w(m_db.get());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.txtNazkon->setFocus();
        QTest::keyClick(w.txtNazkon, Qt::Key_Right, Qt::AltModifier); // passed on to the window
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.grid()));
        QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.txtNazkon));
        QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.grid()));
    }

    void storedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("whole") << "1500" << 1500;
        QTest::newRow("half to even down") << "226.5" << 226;
        QTest::newRow("half to even up") << "227.5" << 228;
        QTest::newRow("trailing text") << "300px" << 300;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("no number") << "abc" << 0;
    }
    void storedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(lumo::StoredNumber(text), value);
    }
};

LUMO_TEST(TstLists)
#include "tst_lists.moc"
