// Two stations on one file: while this station keeps the contractor list of
// 300 open (or after Ctrl+End, or after "Zamknij"), another station saves
// cash documents into the same file; every save goes through, since between
// two actions the list holds no read of the file (shown at once: the file can
// be taken exclusively right then).
#include "common/busystatements.h"
#include "common/cashdocsfixture.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "contractors/karSWKON.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QPushButton>
#include <QTest>

using namespace lumo;

class TstKontrahenciStacje : public QObject {
    Q_OBJECT
    std::unique_ptr<cashdocstest::Kasa> m_kasa;
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    int m_day = 1;

private slots:
    void initTestCase()
    {
        m_kasa = std::make_unique<cashdocstest::Kasa>();
        m_kasa->db->execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt')"));
        m_kasa->db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO swkon (Indgko, nazwa, symbol, Miejscowosc, Aktywny) SELECT 1, printf('Firma %03d', i), "
            "printf('F%03d', i), 'Kraków', 1 FROM n"));
        QVERIFY(BaseConnect(m_kasa->path, QString(), false, false));
    }
    void cleanupTestCase()
    {
        BaseDisconnect();
        m_kasa.reset();
    }
    void init() { m_desktop = std::make_unique<lumotest::ScriptedDesktop>(); }
    void cleanup() { m_desktop.reset(); }

    void otherStationSavesWhileTheListIsOpen_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : {"otwarta", "Ctrl+End", "Zamknij"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void otherStationSavesWhileTheListIsOpen()
    {
        QFETCH(QString, action);
        karSWKON w;
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The keys after the first page follow once it is painted.
        while (!w.DataSource()->keysComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(w.DataSource()->rowCount(), 300);
        if (action == QLatin1String("Ctrl+End")) {
            w.grid()->setFocus();
            QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(w.grid()->currentRow(), 299);
        } else if (action == QLatin1String("Zamknij")) {
            QTest::mouseClick(w.cmdZamknij, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        QCoreApplication::processEvents();

        // Between two actions this station holds nothing: no statement of
        // its connection is busy, and the file can be taken at once.
        LUMO_VERIFY_NOTHING_BUSY();
        LUMO_VERIFY_FILE_FREE(m_kasa->path);
        // So another station's saves all go through.
        lumotest::StationSave receipt;
        receipt.date = QDate(2024, 5, m_day++);
        lumotest::OtherStation other(m_kasa->path, receipt, 3);
        QVERIFY2(other.started(), qPrintable(other.output()));
        const lumotest::StationReport run = other.stop();
        QVERIFY2(run.ended && run.saved == 3 && run.refused == 0, qPrintable(run.output));
        LUMO_VERIFY_NOTHING_BUSY();
    }
};

LUMO_TEST(TstKontrahenciStacje)

#include "tst_kontrahencistacje.moc"
