// The preview window on a 30-page listing: paging, the page box, every zoom
// mode and a clamped zoom, printing pages 2-3 from it (to a PDF file through
// QPrinter), and the report it owns outliving its maker.
#include "common/busystatements.h"
#include "common/errorcapture.h"
#include "common/gui/scriptedguidesktop.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "core/database.h"
#include "common/testregistry.h"
#include "reportengine/reporttestutil.h"
#include "reportui/rapView.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <sqlcipher/sqlite3.h>

using namespace lumo::report;
using namespace reporttest;

namespace {

// Fails the row whose id is 2500: a query that fails half-way.
void failingRow(sqlite3_context *c, int, sqlite3_value **v)
{
    if (sqlite3_value_int(v[0]) == 2500)
        sqlite3_result_error(c, "wiersz nie do odczytu", -1);
    else
        sqlite3_result_int(c, 0);
}

// The accessibility events of preview windows (their type and the window's
// description then), caught while this object lives.
struct PreviewEvents {
    static QList<std::pair<QAccessible::Event, QString>> &caught()
    {
        static QList<std::pair<QAccessible::Event, QString>> events;
        return events;
    }
    PreviewEvents() : before(QAccessible::installUpdateHandler(&PreviewEvents::catchOne))
    {
        caught().clear();
        QAccessible::setActive(true);
    }
    ~PreviewEvents()
    {
        QAccessible::installUpdateHandler(before);
        QAccessible::setActive(false);
    }
    PreviewEvents(const PreviewEvents &) = delete;
    PreviewEvents &operator=(const PreviewEvents &) = delete;

private:
    static void catchOne(QAccessibleEvent *e)
    {
        if (qobject_cast<rapView *>(e->object()))
            caught().push_back({e->type(), e->accessibleInterface()
                                               ? e->accessibleInterface()->text(QAccessible::Description)
                                               : QString()});
    }
    QAccessible::UpdateHandler before;
};

// Counts the events only the event loop hands out (a timer's tick, a queued
// call, a window's update, what the window system sends) while it lives: a
// count taken in an event's handler stays the same until that handler has
// returned to the loop, so two things done under one count were done in one
// turn, whatever the machine's pace.
class LoopTurns : public QObject {
public:
    LoopTurns() { QCoreApplication::instance()->installEventFilter(this); }
    ~LoopTurns() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->spontaneous() || e->type() == QEvent::Timer || e->type() == QEvent::MetaCall
            || e->type() == QEvent::UpdateRequest)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// The preview's test file `path` (made when missing): a table docs of
// 3,000 documents of March 2024 in groups of 40, numbered "KP/1" on, the
// contractor's name `nazkon` (an SQL expression of the document's i), the
// receipt i * 1.00; then `more` (SQL: the rest a test needs).
std::unique_ptr<lumo::Database> DocsFile(const QString &path,
                                         const QString &nazkon = QStringLiteral("'Kontrahent ' || i"),
                                         const QString &more = QString())
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    db->executeScript(
        QStringLiteral("DROP TABLE IF EXISTS docs; CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Data TEXT, "
                       "Grupa TEXT, Nazkon TEXT, Ma INTEGER, Wn INTEGER, Dotyczy TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO docs (Numer, Data, Grupa, Nazkon, Ma) SELECT 'KP/' || i, '2024-03-01', "
                       "'Grupa ' || (i / 40), %1, i * 10000 FROM n;")
            .arg(nazkon)
        + more);
    return db;
}

} // namespace

class TstRapView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    static std::shared_ptr<Report> thirtyPages()
    {
        std::shared_ptr<Report> r = listing();
        r->bind(listingRows(1500, 40));
        return r;
    }
    static QLineEdit *pageBox(rapView &v) { return v.findChild<QLineEdit *>(QStringLiteral("txtStrona")); }
    static QComboBox *zoomBox(rapView &v) { return v.findChild<QComboBox *>(QStringLiteral("cmbZoom")); }
    static void enter(QWidget *w, const QString &text)
    {
        auto *e = qobject_cast<QLineEdit *>(w);
        if (auto *c = qobject_cast<QComboBox *>(w))
            e = c->lineEdit();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }

private slots:
    // The window shows page 1 as soon as it is laid out and counts the rest
    // while events go on; the page is shown again with its count then.
    void showsPageOneThenCounts()
    {
        rapView v(thirtyPages());
        v.show();
        Pages &pages = v.report()->pages();
        QVERIFY(!pages.complete());
        const QImage before = v.findChild<QLabel *>(QStringLiteral("lblStrona"))->pixmap().toImage();
        QTRY_VERIFY(pages.complete());
        QCOMPARE(pages.known(), 30);
        QCOMPARE(v.currentPage(), 1);
        QVERIFY(v.findChild<QLabel *>(QStringLiteral("lblStrona"))->pixmap().toImage() != before);
    }

    // Another station saves after page 1 is shown, while the rest is taken:
    // the set is taken again, and once counted the window shows page 1 as
    // the file is now, drawn from the new layout, not the picture before.
    void pageOneShownAgainFromASetTakenAgain()
    {
        const QString file = m_dir.filePath(QStringLiteral("zapis.db"));
        auto db = DocsFile(file);
        std::shared_ptr<Report> r = listing();
        // The other station: a connection of its own, committing once
        // between two reads of the rest.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        struct Close {
            sqlite3 *h;
            ~Close() { sqlite3_close(h); }
        } closeOther{other};
        bool armed = false;
        int commits = 0;
        const RowSetReads reads{100, [&](int) {
                                    if (!armed)
                                        return;
                                    armed = false;
                                    QCOMPARE(sqlite3_exec(other,
                                                          "UPDATE docs SET Nazkon = 'Zapisany przez B' WHERE id <= 20",
                                                          nullptr, nullptr, nullptr),
                                             SQLITE_OK);
                                    ++commits;
                                }};
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1, reads);
        rapView v(r);
        v.show();
        auto *image = v.findChild<QLabel *>(QStringLiteral("lblStrona"));
        const QImage before = image->pixmap().toImage();
        armed = true;
        QTRY_VERIFY(v.report()->pages().complete());
        QCOMPARE(commits, 1);
        QCOMPARE(r->rowSet()->generation(), 1);
        QCOMPARE(v.currentPage(), 1);
        QString text;
        for (const PageText &t : PageTexts(*r, 1))
            text += t.text + QLatin1Char('\n');
        QVERIFY2(text.contains(QLatin1String("Zapisany przez B")), qPrintable(text));
        const QImage now = QPixmap::fromImage(PageImage(*r, 1, v.logicalDpiX())).toImage();
        QVERIFY(image->pixmap().toImage() == now);
        QVERIFY(image->pixmap().toImage() != before);
    }

    // The pages are counted while the set is taken, from the rows taken so
    // far, and come to the count of the whole set as it is at its end;
    // another station's commit (a process of its own) or a write on the
    // preview's own connection mid-way begins the set again and the count
    // with it: no page counted from the rows before stays.
    void countedWhileTaken_data()
    {
        QTest::addColumn<QString>("change"); // "", "station" or "own"
        QTest::newRow("nobody writes") << QString();
        QTest::newRow("another station commits mid-way") << QStringLiteral("station");
        QTest::newRow("a write on the preview's connection mid-way") << QStringLiteral("own");
    }
    void countedWhileTaken()
    {
        QFETCH(QString, change);
        const QString file = m_dir.filePath(QStringLiteral("liczone-%1.db").arg(change));
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(file, o);
        db->executeScript(QStringLiteral(
            "DROP TABLE IF EXISTS docs; CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Data TEXT, Grupa TEXT, "
            "Nazkon TEXT, Ma INTEGER, Wn INTEGER, Dotyczy TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO docs (Numer, Data, Grupa, Nazkon, Ma) SELECT 'KP/' || i, '2024-03-01', 'Grupa ' || (i / 40), "
            "'Kontrahent ' || i, i * 10000 FROM n"));
        // The change: each of the first 300 rows a group of its own, so the
        // pages before it and after it differ in number.
        const QString regroup = QStringLiteral("UPDATE docs SET Grupa = 'Osobna ' || id || '-' || ? WHERE id <= 300");
        const auto wholeCount = [&](std::shared_ptr<Report> &into) {
            into = listing();
            into->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")));
            return into->pages().count();
        };
        std::shared_ptr<Report> before;
        const int pagesBefore = wholeCount(before);
        lumotest::StationSave save;
        save.sql = regroup;
        std::unique_ptr<lumotest::OtherStation> other;
        if (change == QLatin1String("station")) {
            other = std::make_unique<lumotest::OtherStation>(file, save, 0);
            QVERIFY2(other->started(), qPrintable(other->output()));
        }
        std::shared_ptr<Report> r = listing();
        // What the pages counted were at each read's end: before the change,
        // and at the second read after it (the first is the one that finds
        // the change; the window lays the pages out anew after it).
        int countedBefore = 0, countedAfter = -1, changedAt = 0, readsAfter = 0;
        RowSetReads reads;
        reads.rows = 100;
        reads.pieceRows = 100;
        reads.between = [&](int read) {
            const Pages &pages = r->pages();
            if (changedAt > 0 && ++readsAfter == 2)
                countedAfter = pages.known();
            if (changedAt > 0 || change.isEmpty())
                return;
            countedBefore = std::max(countedBefore, pages.known());
            if (read < 20)
                return;
            changedAt = read;
            if (other) {
                QString why;
                QVERIFY2(other->saveOnce(&why), qPrintable(why));
            } else {
                db->execute(regroup, {1});
            }
        };
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1, reads);
        const auto set = r->rowSet();
        // Pages counted while the set was still being taken, and how many
        // rows were held then.
        int countedTaking = 0;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            if (!set->taken())
                countedTaking = std::max(countedTaking, r->pages().known());
        });
        rapView v(r);
        v.show();
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(r->pages().complete() || !v.isVisible(), 60000);
        watch.stop();
        QVERIFY(v.isVisible());
        QVERIFY(set->taken());
        // Counted as the rows came, not only once the set was whole.
        QVERIFY2(countedTaking > 5, qPrintable(QString::number(countedTaking)));
        std::shared_ptr<Report> now;
        const int pagesNow = wholeCount(now);
        if (change.isEmpty()) {
            QCOMPARE(pagesNow, pagesBefore);
            QCOMPARE(set->generation(), 0);
        } else {
            QVERIFY(pagesNow > pagesBefore);
            QCOMPARE(set->generation(), 1);
            // The pages counted from the rows before the change went with
            // them: two reads after it, the count stood at its beginning.
            QVERIFY2(countedBefore > 5, qPrintable(QString::number(countedBefore)));
            QCOMPARE(countedAfter, 0);
        }
        QCOMPARE(r->pages().known(), pagesNow);
        QCOMPARE(v.findChild<QLabel *>(QStringLiteral("labStron"))->text(), QStringLiteral("z %1").arg(pagesNow));
        // Every page as the whole set lays it out (its sums, its group
        // headers, its page numbers "z N").
        for (int page = 1; page <= pagesNow; ++page) {
            const std::vector<PageText> got = PageTexts(*r, page), want = PageTexts(*now, page);
            QCOMPARE(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                QCOMPARE(got[i].text, want[i].text);
        }
        if (other)
            QVERIFY(other->stop().ended);
    }

    // While another station holds the file the take reads nothing, and the
    // turns go to the count instead: pages are laid out from the rows held,
    // never past them (no row is taken meanwhile), and the count comes to
    // the whole set's once the file is let go.
    void heldTurnsCountThePagesHeld()
    {
        const QString file = m_dir.filePath(QStringLiteral("trzymany-liczony.db"));
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(file, o);
        db->executeScript(QStringLiteral(
            "CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Data TEXT, Grupa TEXT, Nazkon TEXT, Ma INTEGER, "
            "Wn INTEGER, Dotyczy TEXT); CREATE TABLE inna (x);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO docs (Numer, Data, Grupa, Nazkon, Ma) SELECT 'KP/' || i, '2024-03-01', 'Grupa ' || (i / 40), "
            "'Kontrahent ' || i, i * 10000 FROM n"));
        std::shared_ptr<Report> r = listing();
        // 1,500 rows taken now, the rest a read a turn.
        RowSetReads reads;
        reads.rows = 100;
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1500, reads);
        const auto set = r->rowSet();
        lumotest::ErrorCapture errors;
        rapView v(r);
        const int taken = set->takenCount();
        QVERIFY(!set->taken());
        {
            lumotest::OtherStation other(file, QStringLiteral("INSERT INTO inna VALUES (1)"),
                                         lumotest::OtherStation::UntilLetGo, QString(),
                                         lumotest::OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            const int triesBefore = rapView::setHeldTriesMs(24 * 3600 * 1000);
            const auto restoreTries = qScopeGuard([&] { rapView::setHeldTriesMs(triesBefore); });
            v.show();
            // The pages the rows held make, less the room left before their
            // end (a page's worth twice and a batch of the store).
            while (r->pages().known() < 10 && v.heldTries() < 500 && v.isVisible() && !set->failed())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QVERIFY(v.isVisible());
            QVERIFY(v.heldTries() > 0);
            QVERIFY2(r->pages().known() >= 10, qPrintable(QString::number(r->pages().known())));
            QCOMPARE(set->takenCount(), taken);
            QVERIFY(!r->pages().complete());
            QVERIFY(r->pages().nextRow() < taken);
            QVERIFY2(errors.reports.isEmpty(), qPrintable(errors.reports.value(0).error.description));
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(r->pages().complete(), 30000);
        QVERIFY(set->taken());
        // The station's commit began the set again (this file keeps no log
        // of changed rows), and the count with it: the pages counted while
        // it held the file went, and the count came to the set taken after.
        QCOMPARE(set->generation(), 1);
        std::shared_ptr<Report> whole = listing();
        whole->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")));
        const int pages = whole->pages().count();
        QCOMPARE(r->pages().known(), pages);
        for (int page = 1; page <= pages; ++page) {
            QStringList a, b;
            for (const PageText &t : PageTexts(*r, page))
                a << t.text;
            for (const PageText &t : PageTexts(*whole, page))
                b << t.text;
            QCOMPARE(a, b);
        }
        QCOMPARE(v.findChild<QLabel *>(QStringLiteral("labStron"))->text(), QStringLiteral("z %1").arg(pages));
    }

    // A set whose take fails after page 1 is shown (a query failing at a
    // row) is said once and the preview closes: no part of a printout
    // passes as whole.
    void aFailedSetIsSaidOnceAndCloses()
    {
        auto db = DocsFile(m_dir.filePath(QStringLiteral("awaria.db")));
        sqlite3_create_function(db->handle(), "awaria", 1, SQLITE_UTF8, nullptr, failingRow, nullptr, nullptr);
        std::shared_ptr<Report> r = listing();
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid"), QStringLiteral("*, awaria(id) AS awaria")), 1);
        lumotest::ErrorCapture errors;
        {
            rapView v(r);
            v.show();
            QTRY_VERIFY(!v.isVisible());
            QCOMPARE(errors.reports.size(), 1);
            QVERIFY2(errors.reports[0].error.description.contains(QLatin1String("wiersz nie do odczytu")),
                     qPrintable(errors.reports[0].error.description));
            QTest::qWait(50);
            v.command(QStringLiteral("Last"));
        }
        QCOMPARE(errors.reports.size(), 1);
        QVERIFY(r->rowSet()->failed());
    }

    // Another station holding the file (a commit under way: nothing can
    // be read) while the preview takes its set: each piece of the take
    // tries the file once and gives up at once, the window turning between
    // tries, nothing said and nothing failed; once the station lets go the
    // set is taken whole and the pages are those of the same query taken at
    // once, with "z N" beside the page box.
    void aHeldFileIsWaitedForBetweenTurns()
    {
        const QString file = m_dir.filePath(QStringLiteral("trzymany.db"));
        auto db = DocsFile(file, QStringLiteral("'Kontrahent ' || i"), QStringLiteral("CREATE TABLE inna (x);"));
        std::shared_ptr<Report> r = listing();
        // Page 1 taken now, the rest a read a turn.
        RowSetReads reads;
        reads.rows = 100;
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1, reads);
        const auto set = r->rowSet();
        QList<lumo::DatabaseWait> told;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](lumo::DatabaseWait w) { told << w; });
        lumotest::ErrorCapture errors;
        rapView v(r); // page 1 laid out, its rows taken
        const int taken = set->takenCount();
        QVERIFY(!set->taken());
        {
            lumotest::OtherStation other(file, QStringLiteral("INSERT INTO inna VALUES (1)"),
                                         lumotest::OtherStation::UntilLetGo, QString(),
                                         lumotest::OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            // The window tries on between turns however slow the machine
            // is (it never comes to wait for the file here): it found the
            // file held several times, read nothing, waited for nothing.
            const int triesBefore = rapView::setHeldTriesMs(24 * 3600 * 1000);
            const auto restoreTries = qScopeGuard([&] { rapView::setHeldTriesMs(triesBefore); });
            v.show();
            while (v.heldTries() < 5 && v.isVisible() && !set->failed() && told.isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QVERIFY(v.isVisible());
            QVERIFY(!set->failed());
            QCOMPARE(set->takenCount(), taken);
            QVERIFY(told.isEmpty());
            QVERIFY2(errors.reports.isEmpty(), qPrintable(errors.reports.value(0).error.description));
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(r->pages().complete(), 30000);
        QVERIFY(set->taken());
        QVERIFY(errors.reports.isEmpty());
        std::shared_ptr<Report> whole = listing();
        whole->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")));
        const int pages = whole->pages().count();
        QVERIFY(pages > 10);
        QCOMPARE(r->pages().known(), pages);
        for (const int page : {1, pages / 2, pages}) {
            QStringList a, b;
            for (const PageText &t : PageTexts(*r, page))
                a << t.text;
            for (const PageText &t : PageTexts(*whole, page))
                b << t.text;
            QCOMPARE(a, b);
        }
        QCOMPARE(v.findChild<QLabel *>(QStringLiteral("labStron"))->text(), QStringLiteral("z %1").arg(pages));
    }

    // Another station commits into the set's rows between every two reads
    // of the rest, never stopping, after page 1 is shown: the set is
    // refused in plain words, said once, the preview closes and no count
    // passes as whole.
    void aSetChangedWithoutEndIsRefused()
    {
        const QString file = m_dir.filePath(QStringLiteral("zmieniany.db"));
        auto db = DocsFile(file);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        struct Close {
            sqlite3 *h;
            ~Close() { sqlite3_close(h); }
        } closeOther{other};
        bool armed = false;
        int commits = 0;
        RowSetReads reads;
        reads.rows = 100;
        reads.lastRows = 100;
        reads.between = [&](int) {
            if (armed
                && sqlite3_exec(other, "UPDATE docs SET Nazkon = Nazkon || '.' WHERE id = 1", nullptr, nullptr, nullptr)
                       == SQLITE_OK)
                ++commits;
        };
        std::shared_ptr<Report> r = listing();
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1, reads);
        const auto set = r->rowSet();
        lumotest::ScriptedGuiDesktop door;
        door.expectMessage(QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych "
                                          "danych, a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za chwilę."),
                           QString(), lumo::MsgAnswer::Ok);
        lumotest::ErrorCapture errors;
        rapView v(r);
        v.show();
        armed = true;
        QTRY_VERIFY_WITH_TIMEOUT(!v.isVisible(), 30000);
        door.verifyDone();
        QVERIFY(errors.reports.isEmpty());
        QVERIFY(commits > 0);
        QVERIFY(set->failed());
        QVERIFY(!r->pages().complete());
        try {
            set->check();
            QFAIL("a refused set passed as whole");
        } catch (const lumo::Error &e) {
            QCOMPARE(lumo::KindOf(e), lumo::ErrorKind::Changed);
        }
        QCOMPARE(v.findChild<QLabel *>(QStringLiteral("labStron"))->text().left(3), QStringLiteral("z …"));
    }

    // Another station (another process) commits into the set's rows after
    // each read of the rest until the set was begun again four times; its
    // last try, the set in one read, is read a piece a turn: the window
    // turns while that read holds the file (no other station could commit
    // between its pieces), and it comes whole, the pages those of the file
    // as it is, or, allowed fewer rows than the set has, it is refused in
    // plain words once and nothing is counted. Closed while the read is
    // open, the window lets the file go, and the set is taken on later
    // whole. The station's saves all go through; afterwards nothing of
    // this station is busy and the file is free.
    void theLastTryIsReadBetweenTurns_data()
    {
        QTest::addColumn<bool>("whole");  // the last read may take the whole set
        QTest::addColumn<bool>("closed"); // the window is closed while the last read is open
        QTest::newRow("the last read takes the set") << true << false;
        QTest::newRow("the last read cannot take it, refused") << false << false;
        QTest::newRow("closed while the last read is open") << true << true;
    }
    void theLastTryIsReadBetweenTurns()
    {
        QFETCH(bool, whole);
        QFETCH(bool, closed);
        const QString file = m_dir.filePath(QStringLiteral("ostatni%1.db").arg(QTest::currentDataTag()[0]));
        auto db = DocsFile(file);
        lumotest::StationSave save;
        save.sql = QStringLiteral("UPDATE docs SET Nazkon = 'Zapis ' || ? WHERE id = 1");
        lumotest::OtherStation other(file, save, 0);
        QVERIFY2(other.started(), qPrintable(other.output()));
        bool armed = false;
        int made = 0;
        RowSetReads reads;
        reads.rows = 100;
        reads.pieceRows = 100;
        reads.lastWhole = whole;
        reads.lastRows = 1000;
        reads.between = [&](int) {
            if (!armed)
                return;
            QString why;
            QVERIFY2(other.saveOnce(&why), qPrintable(why));
            ++made;
        };
        std::shared_ptr<Report> r = listing();
        r->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")), 1, reads);
        const auto set = r->rowSet();
        lumotest::ScriptedGuiDesktop door;
        if (!whole)
            door.expectMessage(QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w "
                                              "tych danych, a wydruk musi pokazać jeden ich stan. Spróbuj ponownie za "
                                              "chwilę."),
                               QString(), lumo::MsgAnswer::Ok);
        lumotest::ErrorCapture errors;
        auto v = std::make_unique<rapView>(r);
        // The turns of the window while the last try's read is open, and
        // whether the file could be taken then.
        int turnsInLastRead = 0;
        QString heldBy;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] {
            if (!v || !set->readOpen() || set->retaken() < 4)
                return;
            if (++turnsInLastRead == 2) {
                heldBy = lumotest::FileHeldBy(file);
                if (closed)
                    v->reject();
            }
        });
        ticker.start();
        v->show();
        armed = true;
        while (v->isVisible() && !r->pages().complete())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ticker.stop();
        armed = false;
        QCOMPARE(made, 4);
        QCOMPARE(set->retaken(), 4);
        QVERIFY2(turnsInLastRead >= 2, qPrintable(QString::number(turnsInLastRead)));
        QVERIFY2(!heldBy.isEmpty(), "the last read let the file go between two turns");
        QVERIFY(!set->readOpen());
        LUMO_VERIFY_NOTHING_BUSY(db.get());
        LUMO_VERIFY_FILE_FREE(file);
        const lumotest::StationReport station = other.stop();
        QVERIFY2(station.ended && station.refused == 0 && station.saved == 4, qPrintable(station.output));
        if (!whole) {
            QVERIFY(!v->isVisible());
            door.verifyDone();
            QVERIFY(errors.reports.isEmpty());
            QVERIFY(set->failed());
            QVERIFY(!r->pages().complete());
            QCOMPARE(v->findChild<QLabel *>(QStringLiteral("labStron"))->text().left(3), QStringLiteral("z …"));
            return;
        }
        QVERIFY2(errors.reports.isEmpty(), qPrintable(errors.reports.value(0).error.description));
        QCOMPARE(v->isVisible(), !closed);
        // Closed: the rest is taken when the report is used again.
        const int pages = r->pages().count();
        QVERIFY(set->taken());
        std::shared_ptr<Report> now = listing();
        now->bind(*db, docsQuery(*db, QStringLiteral("docs.rowid")));
        QCOMPARE(pages, now->pages().count());
        for (const int page : {1, pages / 2, pages}) {
            QStringList a, b;
            for (const PageText &t : PageTexts(*r, page))
                a << t.text;
            for (const PageText &t : PageTexts(*now, page))
                b << t.text;
            QCOMPARE(a, b);
        }
        QVERIFY(PageTexts(*r, 1).size() > 0);
        QString first;
        for (const PageText &t : PageTexts(*r, 1))
            first += t.text + QLatin1Char('\n');
        QVERIFY2(first.contains(QLatin1String("Zapis 4")), qPrintable(first));
    }

    // The count failing part-way (a section's code failing on a row far
    // down) is told once, and no half count stays: no number of pages is
    // shown, the pages counted so far are dropped, the window stays on page
    // 1 and the count does not start again by itself.
    void aFailedCountIsToldAndLeavesNoHalfCount()
    {
        std::shared_ptr<Report> r = thirtyPages();
        int formatted = 0;
        r->onFormat(QStringLiteral("Section4"), [&](FormatContext &c) {
            ++formatted;
            if (c.row == 1200)
                lumo::Raise(lumo::ErrNo::General, QStringLiteral("Kod sekcji nie powiódł się w wierszu 1201."));
        });
        lumotest::ErrorCapture errors;
        rapView v(r);
        v.show();
        QTRY_VERIFY(!errors.reports.isEmpty());
        QCOMPARE(errors.reports.size(), 1);
        QCOMPARE(errors.reports[0].error.description, QStringLiteral("Kod sekcji nie powiódł się w wierszu 1201."));
        Pages &pages = v.report()->pages();
        QVERIFY(!pages.complete());
        QCOMPARE(pages.known(), 0);
        auto *count = v.findChild<QLabel *>(QStringLiteral("labStron"));
        QCOMPARE(count->text(), QStringLiteral("z …"));
        QCOMPARE(count->accessibleName(), QStringLiteral("Liczba stron: nieznana"));
        QVERIFY(v.isVisible());
        QCOMPARE(v.currentPage(), 1);
        // Painted and turned again, the window counts nothing more.
        const int after = formatted;
        v.update();
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        while (turns < 50)
            QCoreApplication::processEvents();
        QCOMPARE(formatted, after);
        QCOMPARE(errors.reports.size(), 1);
        QCOMPARE(pages.known(), 0);
    }

    // A screen reader learns of the window with its first page, before the
    // pages are counted: its name and what it shows, told when it is shown
    // and again when the count is known.
    void announcedWithPageOne()
    {
        const PreviewEvents caught;
        const auto &events = PreviewEvents::caught();
        std::shared_ptr<Report> r = thirtyPages();
        r->setDocumentName(QStringLiteral("Dokumenty kasowe"));
        rapView v(r);
        v.show();
        QVERIFY(!v.report()->pages().complete());
        // What a screen reader reads of the window (its accessible interface).
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&v);
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Podgląd wydruku"));
        QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Dokumenty kasowe, strona 1, liczenie stron"));
        // The events reach a handler only where the platform has
        // accessibility (never offscreen: checked by hand, tests/README.md).
        const bool told = QAccessible::isActive();
        if (!told)
            qInfo("no accessibility on this platform: the events are checked by hand (tests/README.md)");
        if (told)
            QVERIFY(!events.isEmpty() && events.first().first == QAccessible::DialogStart
                    && events.first().second == QStringLiteral("Dokumenty kasowe, strona 1, liczenie stron"));
        // While the count goes on (a slice of it done, the event loop
        // turning between slices), the window stays shown and read with
        // page 1: nothing waits for the count's end.
        Pages &pages = v.report()->pages();
        while (pages.known() <= 1 && !pages.complete())
            QCoreApplication::processEvents();
        QVERIFY2(!pages.complete(), "the first slice of the count counted every page");
        QVERIFY(v.isVisible());
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Podgląd wydruku"));
        QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Dokumenty kasowe, strona 1, liczenie stron"));
        QCOMPARE(v.currentPage(), 1);
        QTRY_VERIFY(v.report()->pages().complete());
        QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Dokumenty kasowe, strona 1 z 30"));
        if (told)
            QCOMPARE(events.last(), std::make_pair(QAccessible::DescriptionChanged,
                                                   QStringLiteral("Dokumenty kasowe, strona 1 z 30")));
    }

    // The window comes first in every order: shown and announced (as
    // being prepared) before the set's first read of the file; then one
    // read a turn of the event loop, page 1 once its rows are there (an
    // order the file's index serves: from the first read; one no index
    // serves: once the set's store has sorted it, the event loop turning
    // while it sorts), and the pages those of the set taken whole at once.
    void windowBeforeTheTake_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("walk");
        QTest::newRow("an order an index serves") << QStringLiteral("docs.rowid") << QStringLiteral("porządek");
        QTest::newRow("by name, no index") << QStringLiteral("Nazkon DESC") << QStringLiteral("klucz");
    }
    void windowBeforeTheTake()
    {
        QFETCH(QString, order);
        QFETCH(QString, walk);
        auto db = DocsFile(m_dir.filePath(QStringLiteral("najpierw.db")),
                           QStringLiteral("'Kontrahent ' || ((i * 7919) % 3001)"));
        const PreviewEvents caught;
        const auto &events = PreviewEvents::caught();

        // The turn of the event loop each read of the set came in (counted
        // by the events the loop handed out), and the turns while the store
        // sorts (a zero timer's ticks: its thread holds the sort until the
        // window has turned three times).
        const LoopTurns turns;
        QList<int> readTurns;
        std::mutex mx;
        std::condition_variable cv;
        bool sortBegun = false, released = false, waitedOut = false;
        int turnsWhileSorting = 0;
        RowSetReads reads{100, [&](int) { readTurns << turns.count(); }};
        reads.sorting = [&] {
            std::unique_lock<std::mutex> lock(mx);
            sortBegun = true;
            // A window that waited for the sort would never release it: the
            // sort goes on after a while and says so.
            waitedOut = !cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        };
        std::shared_ptr<Report> r = listing();
        r->bind(*db, docsQuery(*db, order), 0, reads);
        r->setDocumentName(QStringLiteral("Dokumenty kasowe"));
        const auto set = r->rowSet();
        QCOMPARE(set->walk(), walk);

        rapView v(r);
        // What the set had read when the window was shown.
        struct AtShow : QObject {
            const RowSet *set = nullptr;
            const QList<int> *reads = nullptr;
            int held = -1, made = -1;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Show && held < 0) {
                    held = set->takenCount();
                    made = int(reads->size());
                }
                return false;
            }
        } atShow;
        atShow.set = set.get();
        atShow.reads = &readTurns;
        v.installEventFilter(&atShow);
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] {
            std::lock_guard<std::mutex> lock(mx);
            if (sortBegun && !released && !waitedOut && ++turnsWhileSorting >= 3) {
                released = true;
                cv.notify_all();
            }
        });
        ticker.start();
        v.show();
        const int shownAt = turns.count();
        QCOMPARE(atShow.held, 0);
        QCOMPARE(atShow.made, 0);
        QCOMPARE(set->takenCount(), 0);
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&v);
        QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Dokumenty kasowe, przygotowywanie wydruku"));
        if (QAccessible::isActive())
            QVERIFY(!events.isEmpty() && events.first().first == QAccessible::DialogStart
                    && events.first().second == QStringLiteral("Dokumenty kasowe, przygotowywanie wydruku"));
        QVERIFY(!v.findChild<QLabel *>(QStringLiteral("lblStrona"))->text().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(r->pages().complete(), 30000);
        ticker.stop();
        QVERIFY(set->taken());
        // Every read in a turn of its own, none inside the click.
        QVERIFY2(readTurns.size() >= 20, qPrintable(QString::number(readTurns.size())));
        QVERIFY(readTurns.first() > shownAt);
        for (int i = 1; i < readTurns.size(); ++i)
            QVERIFY2(readTurns[i] > readTurns[i - 1],
                     qPrintable(QStringLiteral("read %1 in turn %2, read %3 too").arg(i).arg(readTurns[i]).arg(i + 1)));
        if (walk == QLatin1String("klucz"))
            QVERIFY(sortBegun && released && !waitedOut);
        QCOMPARE(window->text(QAccessible::Description),
                 QStringLiteral("Dokumenty kasowe, strona 1 z %1").arg(r->pages().known()));

        // The pages of the same query taken whole at once.
        std::shared_ptr<Report> whole = listing();
        whole->bind(*db, docsQuery(*db, order));
        QCOMPARE(whole->pages().count(), r->pages().known());
        QVERIFY(r->pages().known() > 10);
        for (int page = 1; page <= r->pages().known(); ++page) {
            QStringList a, b;
            for (const PageText &t : PageTexts(*r, page))
                a << t.text;
            for (const PageText &t : PageTexts(*whole, page))
                b << t.text;
            QCOMPARE(a, b);
        }
    }

    void pagingAndThePageBox()
    {
        rapView v(thirtyPages());
        v.show();
        QCOMPARE(v.pageCount(), 30);
        QCOMPARE(v.windowTitle(), QStringLiteral("Podgląd wydruku"));
        QCOMPARE(pageBox(v)->text(), QStringLiteral("1"));
        const struct {
            const char *tag;
            int page;
        } steps[] = {{"Next", 2}, {"Next", 3}, {"Last", 30}, {"Next", 30}, {"Prev", 29}, {"First", 1}, {"Prev", 1}};
        for (const auto &s : steps) {
            v.command(QLatin1String(s.tag));
            QCOMPARE(v.currentPage(), s.page);
            QCOMPARE(pageBox(v)->text(), QString::number(s.page));
        }
        const struct {
            const char *typed;
            int page;
        } typed[] = {{"5", 5}, {"0", 5}, {"abc", 5}, {"-3", 5}, {"2,5", 2}, {"3.5", 4}, {"999", 30}, {"12", 12}};
        for (const auto &t : typed) {
            enter(pageBox(v), QLatin1String(t.typed));
            QCOMPARE(v.currentPage(), t.page);
            QCOMPARE(pageBox(v)->text(), QString::number(t.page));
        }
        // the export button only puts the page number back into the box
        pageBox(v)->setText(QStringLiteral("7"));
        v.command(QStringLiteral("Eksport"));
        QCOMPARE(pageBox(v)->text(), QStringLiteral("12"));
    }

    void zoomModes()
    {
        rapView v(thirtyPages());
        v.resize(800, 600);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto *image = v.findChild<QLabel *>(QStringLiteral("lblStrona"));
        auto *viewer = v.findChild<QScrollArea *>(QStringLiteral("CRView"));
        const double a4Width = v.report()->pageSizeTwips().width() / TwipsPerInch * v.logicalDpiX();

        v.command(QStringLiteral("Page"));
        QCOMPARE(v.zoomLevel(), int(rapView::ZoomWholePage));
        QCOMPARE(zoomBox(v)->currentText(), QString());
        QVERIFY(image->height() <= viewer->viewport()->height());
        QVERIFY(image->width() <= viewer->viewport()->width());

        v.command(QStringLiteral("Width"));
        QCOMPARE(v.zoomLevel(), int(rapView::ZoomPageWidth));
        QCOMPARE(zoomBox(v)->currentText(), QString());
        QVERIFY(image->width() <= viewer->viewport()->width());
        QVERIFY(image->width() > viewer->viewport()->width() - 40);

        // a zoom entry releases both mode buttons
        enter(zoomBox(v), QStringLiteral("150"));
        QCOMPARE(v.zoomLevel(), 150);
        QVERIFY(!v.findChild<QAction *>(QStringLiteral("actPage"))->isChecked());
        QVERIFY(!v.findChild<QAction *>(QStringLiteral("actWidth"))->isChecked());
        QVERIFY(qAbs(image->width() - a4Width * 1.5) <= 2);

        const struct {
            const char *typed;
            int zoom;
        } cases[] = {{"1000", 400}, {"10", 25}, {"0", 25}, {"abc", 25}, {"75,9", 75}, {"200", 200}};
        for (const auto &c : cases) {
            enter(zoomBox(v), QLatin1String(c.typed));
            QCOMPARE(v.zoomLevel(), c.zoom);
        }
        QCOMPARE(zoomBox(v)->currentText(), QStringLiteral("200"));
        v.zoom(5000);
        QCOMPARE(v.zoomLevel(), 400);
        QCOMPARE(zoomBox(v)->currentText(), QStringLiteral("400"));
        QVERIFY(qAbs(image->width() - a4Width * 4) <= 2);
    }

    // Page width: the page takes the width beside the vertical scroll bar,
    // and no horizontal scroll bar is left, at once and after the window
    // settles, whatever the zoom before and at 800x600 or wider.
    void pageWidthNeedsNoHorizontalBar()
    {
        rapView v(thirtyPages());
        auto *viewer = v.findChild<QScrollArea *>(QStringLiteral("CRView"));
        auto *image = v.findChild<QLabel *>(QStringLiteral("lblStrona"));
        QScrollBar *across = viewer->horizontalScrollBar();
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const struct {
            int width, height, zoomBefore;
        } cases[] = {{800, 600, 100}, {800, 600, 400}, {1280, 900, 100}, {1280, 900, rapView::ZoomWholePage},
                     {1013, 677, 25}, {640, 480, 100}};
        for (const auto &c : cases) {
            const QByteArray at = QStringLiteral("%1x%2 from %3").arg(c.width).arg(c.height).arg(c.zoomBefore).toUtf8();
            v.resize(c.width, c.height);
            v.zoom(c.zoomBefore);
            QApplication::processEvents();
            v.command(QStringLiteral("Width"));
            QVERIFY2(across->maximum() == 0 && !across->isVisible(), at.constData());
            QApplication::processEvents();
            QVERIFY2(across->maximum() == 0 && !across->isVisible(), at.constData());
            QVERIFY2(viewer->verticalScrollBar()->isVisible(), at.constData());
            // the page takes the room: only the grey border is left beside it
            QVERIFY2(image->width() >= viewer->viewport()->width() - 14, at.constData());
            QVERIFY2(image->width() <= viewer->viewport()->width(), at.constData());
        }
        // a mode chosen by percent scrolls across again where the page is wider
        v.resize(800, 600);
        enter(zoomBox(v), QStringLiteral("200"));
        QApplication::processEvents();
        QVERIFY(across->isVisible() && across->maximum() > 0);
    }

    void printsPagesTwoToThreeFromThePreview()
    {
        lumotest::ScriptedGuiDesktop door;
        const QString pdf = m_dir.filePath(QStringLiteral("preview.pdf"));
        std::weak_ptr<Report> weak;
        QWidget owner;
        owner.setEnabled(false);
        {
            auto report = thirtyPages();
            weak = report;
            auto *v = new rapView(report, nullptr);
            v->oknoParent = &owner;
            report.reset(); // the maker lets go: the preview keeps what it shows
            QVERIFY(!weak.expired());

            door.printerSetup = [](QPrinter &, int, int) { return false; }; // cancelled
            v->command(QStringLiteral("Print"));
            QCOMPARE(door.printerSetups, 1);
            QVERIFY(!QFile::exists(pdf));

            door.printerSetup = [&](QPrinter &p, int minPage, int maxPage) {
                [&] {
                    QCOMPARE(minPage, 1);
                    QCOMPARE(maxPage, 9999);
                    QCOMPARE(p.fromPage(), 1);
                    QCOMPARE(p.toPage(), 1);
                }();
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(pdf);
                p.setPrintRange(QPrinter::PageRange);
                p.setFromTo(2, 3);
                p.setCopyCount(2);
                p.setCollateCopies(true);
                return true;
            };
            v->command(QStringLiteral("Print"));
            QCOMPARE(pdfPageCount(pdf), 4);
            const int n = v->pageCount();
            const int expected[] = {2, 3, 2, 3};
            for (int i = 0; i < 4; ++i)
                QVERIFY(pdfPageText(pdf, i + 1).contains(QStringLiteral("Strona %1 z %2").arg(expected[i]).arg(n)));

            v->close();
            QVERIFY(owner.isEnabled());
            delete v;
        }
        QVERIFY(weak.expired());
    }

    void samePagesOnAPdfPrinterAsInAPdfFile()
    {
        auto r = thirtyPages();
        const QString file = m_dir.filePath(QStringLiteral("file.pdf"));
        const QString printed = m_dir.filePath(QStringLiteral("printer.pdf"));
        WritePdf(*r, file, {1, 3});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setFullPage(true);
        QCOMPARE(PrintPages(*r, printer, {1, 3}), 3);
        QCOMPARE(pdfPageCount(printed), 3);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(pdfPageText(printed, n), pdfPageText(file, n));
    }

    void screenshotAt800x600()
    {
        rapView v(thirtyPages());
        v.resize(800, 600);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.command(QStringLiteral("Next"));
        v.command(QStringLiteral("Width"));
        // nothing of the toolbar is cut off at 800 pixels
        for (const char *name : {"butLeft", "txtStrona", "butRight", "cmbZoom", "butZamknij"}) {
            auto *w = v.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(w->geometry().right() < 800, name);
        }
        if (qEnvironmentVariableIsSet("LUMO_SHOTS"))
            v.grab().save(qEnvironmentVariable("LUMO_SHOTS") + QStringLiteral("/rapView-800x600.png"));
    }
};

LUMO_TEST(TstRapView)
#include "tst_rapview.moc"
