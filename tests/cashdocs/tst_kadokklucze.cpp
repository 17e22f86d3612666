// A row of the cash document list is a document: while another station (a
// second process on the same file) deletes and adds documents, a list of
// 10,000 walked page by page shows every document once, keeps the current
// and the marked documents across a re-read, and "Popraw" and "Usuń" take the
// document the user chose; the automatic refresh reads a list again only
// when the file changed; a page that meets the other station's long lock says
// so and is read once the lock is gone.
#include "common/cashdocsfixture.h"
#include "common/gui/listplace.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/statementsteps.h"
#include "common/testregistry.h"

#include "cashdocs/karKADOK.h"
#include "controls/databasewait.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "engine/cashdocs/usundokument.h"
#include "lists/listcommands.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QHeaderView>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

class TstKadokKlucze : public QObject {
    Q_OBJECT
    std::unique_ptr<Kasa> m_kasa;
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;
    static constexpr int kNumer = 3;
    static constexpr int kDocs = 10000;

    // Documents 1..kDocs of April 2024, as the save stores them.
    void fill()
    {
        Database &db = *m_kasa->db;
        db.execute(QStringLiteral("DELETE FROM kadok"));
        Transaction t(db);
        db.execute(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, Nazkon, SaldoPocz, "
                "Ma, SaldoKonc, Indoso, wskzam) SELECT ?, CAST(i AS TEXT), printf('2024-04-%02d', 1 + i % 28), "
                "4, 2024, 'KP', 1, 'Zaliczka', 'Jan Nowak', (i - 1) * 100000, 100000, i * 100000, 'AD', 0 FROM n"),
            {kDocs, m_kasa->reg});
        t.commit();
    }
    // The other station's change, committed before this returns.
    void otherStation(const QString &script)
    {
        lumotest::OtherStation s(m_kasa->path, script, 0);
        QVERIFY2(s.started(), qPrintable(s.output()));
        QVERIFY2(s.finish(), qPrintable(s.output()));
    }
    QString deleteNumbers(int from, int to) const
    {
        return QStringLiteral("DELETE FROM kadok WHERE indrka = %1 AND CAST(Numer AS INTEGER) BETWEEN %2 AND %3;")
            .arg(m_kasa->reg)
            .arg(from)
            .arg(to);
    }
    QString insertNumber(int n) const
    {
        return QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, wskzam) "
                              "VALUES (%1, '%2', '2024-04-28', 4, 2024, 'KP', 1, 100000, 0);")
            .arg(m_kasa->reg)
            .arg(n);
    }
    bool stored(int n) const
    {
        return m_kasa->db->scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE Numer = ?"), {QString::number(n)})
                   .toInt()
               == 1;
    }

private slots:
    void initTestCase() { m_kasa = std::make_unique<Kasa>(); }
    void cleanupTestCase() { m_kasa.reset(); }
    void init()
    {
        fill();
        m_kasa->db->execute(QStringLiteral("UPDATE swrka SET NumEdycja = 0"));
        m_ctx = {m_kasa->reg, 4, 2024};
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
        m_errors.clear();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        setErrorReporter(m_oldReporter);
        m_context.reset();
        m_desktop.reset();
    }

    void documentsKeptWhileAnotherStationWrites()
    {
        karKADOK w(nullptr, m_kasa->db.get());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        ListGrid *g = w.grid();
        QCOMPARE(m->totalRows(), kDocs);
        const auto numer = [m](int r) { return m->value(r, kNumer).toString(); };
        // Newest first: row r holds number 10000 - r.
        g->markRow(60);
        g->markRow(9850);
        g->markRow(5000);
        QCOMPARE(numer(9850), QStringLiteral("150"));

        QMap<QString, int> seen;
        int gone = 0;
        g->setCurrentRow(0);
        seen[numer(0)]++;
        bool changed = false, changedAgain = false;
        while (g->currentRow() < m->rowCount() - 1) {
            const int from = g->currentRow();
            const int to = qMin(from + 97, m->rowCount() - 1);
            for (int r = from + 1; r <= to; ++r) {
                const QString n = numer(r);
                if (n.isEmpty())
                    ++gone; // removed since the list was read
                else
                    seen[n]++;
            }
            g->setCurrentRow(to);
            if (!changed && to >= 4000) {
                // Behind and ahead of the current document: 50 removed
                // above, 100 removed below, 2 added at the top; the
                // refresh finds the file changed and reads the list again.
                changed = true;
                const QString current = numer(to);
                const int offset = to - g->firstVisibleRow();
                otherStation(deleteNumbers(9951, 10000) + deleteNumbers(100, 199) + insertNumber(10001)
                             + insertNumber(10002));
                QVERIFY(w.rereadIfChanged());
                QVERIFY(lumotest::PlaceRestored(w));
                QCOMPARE(m->totalRows(), kDocs - 150 + 2);
                QCOMPARE(numer(g->currentRow()), current);
                QCOMPARE(g->currentRow(), to - 48);
                QCOMPARE(g->currentRow() - g->firstVisibleRow(), offset);
                // The marked documents still listed, in marking order.
                QCOMPARE(g->markedCount(), 2);
                const QList<int> marked = g->markedRows();
                QCOMPARE(marked.size(), 2);
                QCOMPARE(numer(marked[0]), QStringLiteral("9940"));
                QCOMPARE(numer(marked[1]), QStringLiteral("5000"));
            } else if (!changedAgain && to >= 7000) {
                // Removed below without a re-read: those rows come empty
                // and the list asks to be read again.
                changedAgain = true;
                otherStation(deleteNumbers(300, 399));
            }
        }
        QCOMPARE(gone, 100);
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QCOMPARE(seen.size(), kDocs - 200);
        for (int n = 1; n <= kDocs; ++n)
            QVERIFY2(seen.contains(QString::number(n)) == !((n >= 100 && n <= 199) || (n >= 300 && n <= 399)),
                     qPrintable(QString::number(n)));
        // The re-read the empty rows asked for.
        const QString last = numer(g->currentRow());
        QCoreApplication::processEvents();
        QCOMPARE(m->totalRows(), kDocs - 250 + 2);
        QCOMPARE(numer(g->currentRow()), last);

        // Copying takes the marked documents.
        const QStringList lines = KarCopyRows(&w).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1).split(QLatin1Char('\t')).value(kNumer), QStringLiteral("9940"));
        QCOMPARE(lines.value(2).split(QLatin1Char('\t')).value(kNumer), QStringLiteral("5000"));
        QCOMPARE(lines.size(), 4);

        // "Usuń" and "Popraw" take the chosen document, whatever the other
        // station removed above it since the list was read.
        // (A register whose numbers are edited by hand lets any document go.)
        m_kasa->db->execute(QStringLiteral("UPDATE swrka SET NumEdycja = 1"));
        QVERIFY(w.KarSetRow(QStringLiteral("6000")));
        otherStation(deleteNumbers(7000, 7099));
        m_desktop->expectMessage(UsunTexts::numberEditing(), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("6000")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        w.cmdUsun_Click();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QVERIFY(!stored(6000));
        QVERIFY(stored(5999) && stored(6001));
        QCOMPARE(w.biezacyNumer(), QStringLiteral("5999"));
        otherStation(deleteNumbers(8000, 8099));
        w.cmdPopraw_Click();
        QVERIFY(w.edytor());
        QCOMPARE(w.edytor()->txtNumer->text(), QStringLiteral("5999"));
        UnloadWindow(w.edytor());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // The automatic refresh's tick: nothing but the file's change counter is
    // read when no other station wrote; after a save there the list is read
    // again with its current document, marks and place, and an editor open
    // over it keeps the user's input.
    void refreshOptionReadsOnlyAChangedFile()
    {
        karKADOK w(nullptr, m_kasa->db.get());
        RegisterWindow(&w);
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        ListGrid *g = w.grid();
        QVERIFY(w.KarSetRow(QStringLiteral("5000")));
        g->markRow(g->currentRow() + 1);
        const int offset = g->currentRow() - g->firstVisibleRow();
        w.cmdPopraw_Click();
        QVERIFY(w.edytor());
        w.edytor()->txtUwagi->setText(QStringLiteral("wpisane"));
        const int readings = m->keyReadings();
        {
            lumotest::StatementSteps steps(*m_kasa->db);
            RefreshChangedLists();
            for (const auto &run : steps.runs())
                QVERIFY2(run.sql.startsWith(QLatin1String("PRAGMA ")), qPrintable(run.sql));
        }
        QCOMPARE(m->keyReadings(), readings);

        otherStation(insertNumber(10001) + deleteNumbers(9000, 9009));
        RefreshChangedLists();
        QVERIFY(lumotest::PlaceRestored(w));
        QCOMPARE(m->keyReadings(), readings + 1);
        QCOMPARE(m->totalRows(), kDocs + 1 - 10);
        QCOMPARE(w.biezacyNumer(), QStringLiteral("5000"));
        QCOMPARE(g->currentRow() - g->firstVisibleRow(), offset);
        QCOMPARE(g->markedRows(), QList<int>{g->currentRow() + 1});
        QCOMPARE(m->value(g->currentRow() + 1, kNumer).toString(), QStringLiteral("4999"));
        QCOMPARE(w.edytor()->txtUwagi->text(), QStringLiteral("wpisane"));
        QCOMPARE(w.edytor()->txtNumer->text(), QStringLiteral("5000"));
        UnloadWindow(w.edytor());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // A page read while another station holds the file past the wait: the
    // list says so plainly, keeps its rows and reads the page afterwards.
    void pageReadWhileTheFileIsHeld()
    {
        karKADOK w(nullptr, m_kasa->db.get());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        QCOMPARE(m->totalRows(), kDocs);
        {
            lumotest::OtherStation s(m_kasa->path, deleteNumbers(1, 1), DatabaseWaitLimitMs + 1500, QString(),
                                     lumotest::OtherStation::Hold::Exclusive);
            QVERIFY2(s.started(), qPrintable(s.output()));
            QVERIFY(!m->value(9000, kNumer).isValid());
            QCOMPARE(m->rowCount(), kDocs);
            QVERIFY(m->hasRefused());
            QCoreApplication::processEvents();
            QCOMPARE(m_errors.size(), 1);
            QVERIFY2(m_errors.first().contains(DatabaseBusyText(false)), qPrintable(m_errors.first()));
            QVERIFY(!m->hasRefused());
            QVERIFY2(s.finish(), qPrintable(s.output()));
        }
        QCOMPARE(m->value(9000, kNumer).toString(), QStringLiteral("1000"));
        QCOMPARE(m->rowCount(), kDocs);
    }

    // A column's caption clicked while another station holds the file past
    // the wait: the reading is refused (one plain message), the rows keep
    // their order, and so do the header's arrow and the order the next
    // reading takes; clicked again once the file is free, it sorts.
    void aSortRefusedKeepsTheArrowOnTheRowsOrder()
    {
        karKADOK w(nullptr, m_kasa->db.get());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        QHeaderView *h = w.grid()->horizontalHeader();
        const int nazwa = 7; // "Nazwa kontrahenta"
        const bool arrow = h->isSortIndicatorShown();
        const int section = h->sortIndicatorSection();
        const Qt::SortOrder direction = h->sortIndicatorOrder();
        QVERIFY(section != nazwa);
        const QString first = m->value(0, kNumer).toString();
        {
            lumotest::OtherStation s(m_kasa->path, QStringLiteral("UPDATE swrka SET NumEdycja = 0"),
                                     lumotest::OtherStation::UntilLetGo, QString(),
                                     lumotest::OtherStation::Hold::Exclusive);
            QVERIFY2(s.started(), qPrintable(s.output()));
            w.headerClicked(nazwa, false);
            QCOMPARE(m_errors.size(), 1);
            QVERIFY2(m_errors.first().contains(DatabaseBusyText(false)), qPrintable(m_errors.first()));
            QCOMPARE(h->isSortIndicatorShown(), arrow);
            QCOMPARE(h->sortIndicatorSection(), section);
            QCOMPARE(h->sortIndicatorOrder(), direction);
            QVERIFY2(s.finish(), qPrintable(s.output()));
        }
        QCOMPARE(m->value(0, kNumer).toString(), first);
        // The list read again: the order the arrow shows, not the refused one.
        w.reread();
        while (m->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(m->value(0, kNumer).toString(), first);
        QCOMPARE(h->sortIndicatorSection(), section);
        // Clicked again with the file free: sorted by the column.
        w.headerClicked(nazwa, false);
        while (m->sorting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(h->isSortIndicatorShown());
        QCOMPARE(h->sortIndicatorSection(), nazwa);
        QCOMPARE(m_errors.size(), 1);
    }

    // Ctrl+End while another station holds the whole file: the last rows,
    // never read, cannot be read by the repaint; they are shown as not read
    // beside the wait line for as long as the hold lasts (the station lets
    // go once they were seen so), and "Popraw" or "Usuń" on such a row reads
    // it in its own action: the station gone, it acts on the document, and
    // the marker and the line go; under a hold past the action's wait it is
    // refused with one plain message and nothing is done. Never silent.
    void rowsNotReadUnderAHold_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("outlasts");
        QTest::newRow("Popraw after the hold") << QStringLiteral("Popraw") << false;
        QTest::newRow("Usuń after the hold") << QStringLiteral("Usuń") << false;
        QTest::newRow("Popraw under the hold") << QStringLiteral("Popraw") << true;
        QTest::newRow("Usuń under the hold") << QStringLiteral("Usuń") << true;
    }
    void rowsNotReadUnderAHold()
    {
        QFETCH(QString, action);
        QFETCH(bool, outlasts);
        struct Frame : MainFrame {
            QStringList lines;
            QWidget *frameWindow() override { return nullptr; }
            bool holdsChild(QWidget *) override { return false; }
            void addChild(QWidget *) override {}
            void raiseChild(QWidget *) override {}
            void setStatusText(const QString &) override {}
            void setWaitText(const QString &text) override { lines << text; }
        } frame;
        lumotest::HookGuard frameGuard{setMainFrame, static_cast<MainFrame *>(&frame)};
        m_kasa->db->execute(QStringLiteral("UPDATE swrka SET NumEdycja = 1"));
        karKADOK w(nullptr, m_kasa->db.get());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        ListGrid *g = w.grid();
        QCOMPARE(m->totalRows(), kDocs);
        const int last = kDocs - 1; // number 1, the oldest
        const auto shown = [&](int row) { return m->data(m->index(row, kNumer)).toString(); };

        lumotest::OtherStation other(m_kasa->path, insertNumber(20000), lumotest::OtherStation::UntilLetGo, QString(),
                                     lumotest::OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g->currentRow(), last);
        g->viewport()->repaint();
        // What the user sees: the row marked as not read, the wait line.
        QVERIFY(m->rowNotRead(last));
        QCOMPARE(shown(last), RowsNotReadText());
        QCOMPARE(m->data(m->index(last, 0), Qt::AccessibleTextRole).toString(), RowsNotReadText());
        QVERIFY(m->waitsForRows());
        QCoreApplication::processEvents(); // (the line comes after the paint)
        QCOMPARE(frame.lines.value(frame.lines.size() - 1), RowsWaitText());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        if (!outlasts)
            QVERIFY2(other.finish(), qPrintable(other.output()));

        // The action on the row, as a click is.
        if (!outlasts && action == QStringLiteral("Usuń")) {
            m_desktop->expectMessage(UsunTexts::numberEditing(), QStringLiteral("Komunikat"), MsgAnswer::Yes);
            m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("1")),
                                     QStringLiteral("Komunikat"), MsgAnswer::Yes);
        }
        {
            DatabaseAction click(BusyVerb::None);
            if (action == QStringLiteral("Popraw"))
                w.cmdPopraw_Click();
            else
                w.cmdUsun_Click();
        }
        QCoreApplication::processEvents();
        if (outlasts) {
            // Refused plainly, once; nothing done.
            QCOMPARE(m_errors.size(), 1);
            const BusyVerb verb = action == QStringLiteral("Usuń") ? BusyVerb::Delete : BusyVerb::Read;
            QVERIFY2(m_errors.first().contains(DatabaseBusyText(verb)), qPrintable(m_errors.first()));
            QVERIFY(!w.edytor());
            QVERIFY2(other.finish(), qPrintable(other.output()));
            QVERIFY(stored(1));
        } else if (action == QStringLiteral("Popraw")) {
            QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
            QVERIFY(w.edytor());
            QCOMPARE(w.edytor()->txtNumer->text(), QStringLiteral("1"));
            UnloadWindow(w.edytor());
        } else {
            QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
            QVERIFY(!stored(1));
        }
        // The file free: the rows are read again as the list goes on, the
        // marker and the wait line go.
        while (m->waitsForRows())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        g->viewport()->repaint();
        QVERIFY(!m->rowNotRead(g->currentRow()));
        QVERIFY(shown(g->currentRow()) != RowsNotReadText());
        QVERIFY(!RowsWaitingShown());
        QCoreApplication::processEvents();
        QCOMPARE(frame.lines.value(frame.lines.size() - 1), QString());
    }
};

LUMO_TEST(TstKadokKlucze)

#include "tst_kadokklucze.moc"
