// Two stations on one file: while this station keeps the cash document list
// open (on a month of 300 and of 100,000 documents, after Ctrl+End, after
// "Zamknij"), another station saves documents into the same file; every save
// goes through, since between two actions the list holds no read of the
// file (shown at once: the file can be taken exclusively right then).
#include "common/busystatements.h"
#include "common/cashdocsfixture.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/karKADOK.h"
#include "controls/workingcontext.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

class TstKadokStacje : public QObject {
    Q_OBJECT
    std::unique_ptr<Kasa> m_kasa;
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    int m_day = 1;

    // Documents first..last of the month, numbered on, as the save stores
    // them, written with plain SQL.
    void fill(int month, int first, int last)
    {
        Transaction t(*m_kasa->db);
        m_kasa->db->execute(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, Nazkon, SaldoPocz, "
                "Ma, SaldoKonc, Indoso, wskzam) SELECT ?, CAST(i AS TEXT), printf('2024-%02d-%02d', ?, 1 + i % 28), "
                "?, 2024, 'KP', 1, 'Zaliczka', 'Jan Nowak', (i - 1) * 100000, 100000, i * 100000, 'AD', 0 FROM n"),
            {first, last, m_kasa->reg, month, month});
        t.commit();
    }

private slots:
    void initTestCase()
    {
        m_kasa = std::make_unique<Kasa>();
        fill(2, 1, 300);
        fill(3, 301, 100300);
    }
    void cleanupTestCase() { m_kasa.reset(); }
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
    }
    void cleanup()
    {
        m_context.reset();
        m_desktop.reset();
    }

    void otherStationSavesWhileTheListIsOpen_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("action");
        for (const auto &[month, rows] : {std::pair{2, 300}, std::pair{3, 100000}})
            for (const char *action : {"otwarta", "Ctrl+End", "Zamknij"})
                QTest::addRow("%d dokumentów, %s", rows, action) << month << rows << QString::fromLatin1(action);
    }
    void otherStationSavesWhileTheListIsOpen()
    {
        QFETCH(int, month);
        QFETCH(int, rows);
        QFETCH(QString, action);
        m_ctx = {m_kasa->reg, month, 2024};
        karKADOK w(nullptr, m_kasa->db.get());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ListModel *m = w.DataSource();
        // The first page at once; the other keys as the event loop turns.
        QVERIFY(m->rowCount() >= qMin(rows, ListModel::pageRows));
        QVERIFY(m->rowCount() == rows || !m->keysComplete());
        if (action == QLatin1String("Ctrl+End")) {
            w.grid()->setFocus();
            QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(m->rowCount(), rows);
            QCOMPARE(w.grid()->currentRow(), rows - 1);
            // Newest first: the month's first document at the end.
            QCOMPARE(m->cellText(rows - 1, 3), QString::number(month == 2 ? 1 : 301));
        } else if (action == QLatin1String("Zamknij")) {
            QTest::mouseClick(w.cmdZamknij, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        QCoreApplication::processEvents();

        // Between two actions this station holds nothing: no statement of
        // its connection is busy, and the file can be taken at once.
        LUMO_VERIFY_NOTHING_BUSY(m_kasa->db.get());
        LUMO_VERIFY_FILE_FREE(m_kasa->path);
        // So another station's saves all go through.
        lumotest::StationSave receipt;
        receipt.date = QDate(2024, 5, m_day++);
        lumotest::OtherStation other(m_kasa->path, receipt, 3);
        QVERIFY2(other.started(), qPrintable(other.output()));
        const lumotest::StationReport run = other.stop();
        QVERIFY2(run.ended && run.saved == 3 && run.refused == 0, qPrintable(run.output));
        LUMO_VERIFY_NOTHING_BUSY(m_kasa->db.get());
    }
};

LUMO_TEST(TstKadokStacje)

#include "tst_kadokstacje.moc"
