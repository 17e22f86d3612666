// The wait for another station shown without an event loop: while a read
// waits, no timer runs (a message one opens comes after the wait and can be
// answered), a window's own close is not swallowed, and the user's input of
// the wait starts nothing.
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/testregistry.h"
#include "controls/databasewait.h"
#include "core/database.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using lumo::Database;
using lumo::DatabaseWait;

class TstDatabaseWaitShown : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void nothingRunsInsideTheWait()
    {
        const QString path = m_dir.filePath(QStringLiteral("wait.mdb"));
        lumo::OpenOptions o;
        o.create = true;
        auto db = Database::open(path, o);
        db->executeScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                         "INSERT INTO t VALUES (1, 'Kowalski');"));
        QWidget window;
        window.resize(200, 100);
        auto *button = new QPushButton(QStringLiteral("Zapisz"), &window);
        int clicked = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicked; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        bool inWait = false, waited = false, closeTried = false;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) {
            if (w == DatabaseWait::Begins)
                inWait = waited = true;
            lumo::ShowDatabaseWait(w);
            if (w == DatabaseWait::Continues && !closeTried) {
                closeTried = true;
                // The user clicks during the wait; a window closes itself.
                QTest::mouseClick(button, Qt::LeftButton);
                other.close();
            }
            if (w == DatabaseWait::Ends)
                inWait = false;
        });
        // A timer that opens a message: it runs once the wait is over, and
        // the message takes its answer.
        bool timerInWait = false, timerRan = false, answeredByKey = false;
        QTimer::singleShot(0, this, [&] {
            timerRan = true;
            timerInWait = inWait;
            QMessageBox box(QMessageBox::Information, QStringLiteral("Komunikat"), QStringLiteral("Gotowe."),
                            QMessageBox::Ok);
            QTimer::singleShot(300, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
            // A wait that never let it be answered ends here, failing below.
            QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
            answeredByKey = box.exec() != -1;
        });
        lumotest::OtherStation station(path, QStringLiteral("UPDATE t SET name = 'Nowak' WHERE id = 1"), 3000,
                                       QString(), lumotest::OtherStation::Hold::Exclusive);
        QVERIFY2(station.started(), qPrintable(station.output()));
        QString name;
        {
            lumo::DatabaseAction action(lumo::BusyVerb::Read);
            name = db->scalar(QStringLiteral("SELECT name FROM t WHERE id = 1")).toString();
        }
        QVERIFY(station.finish());
        QVERIFY2(waited, "the read did not wait: the other station let go too early");
        QCOMPARE(name, QStringLiteral("Nowak"));
        QVERIFY(!other.isVisible());
        QTRY_VERIFY(timerRan);
        QVERIFY(!timerInWait);
        QVERIFY(answeredByKey);
        QCOMPARE(clicked, 0);
        // Once the wait is over, input goes through again.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTest::mouseClick(button, Qt::LeftButton);
                return clicked > 0;
            }(),
            5000);
    }

    // Escape held down in the wait line (the stop probe) stops the wait: the
    // read is refused plainly at once, while the other station still holds
    // the file, and the action is spent.
    void escapeStopsTheWait()
    {
        const QString path = m_dir.filePath(QStringLiteral("stop.mdb"));
        lumo::OpenOptions o;
        o.create = true;
        auto db = Database::open(path, o);
        db->executeScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY);"));
        lumotest::OtherStation station(path, QStringLiteral("INSERT INTO t VALUES (1)"),
                                       lumotest::OtherStation::UntilLetGo, QString(),
                                       lumotest::OtherStation::Hold::Exclusive);
        QVERIFY2(station.started(), qPrintable(station.output()));
        int asked = 0;
        bool letGo = false;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, lumo::ShowDatabaseWait);
        lumotest::HookGuard probe(lumo::setWaitStopProbe, [&] {
            ++asked;
            return !letGo; // pressed at once
        });
        QString said;
        {
            lumo::DatabaseAction action(lumo::BusyVerb::Read);
            try {
                db->scalar(QStringLiteral("SELECT count(*) FROM t"));
            } catch (const lumo::Error &e) {
                said = e.error().description;
            }
            QVERIFY(lumo::DatabaseAction::spent());
        }
        letGo = true;
        QVERIFY2(station.finish(), qPrintable(station.output()));
        QCOMPARE(asked, 1);
        QCOMPARE(said, lumo::DatabaseBusyText(lumo::BusyVerb::Read));
    }
};

LUMO_TEST(TstDatabaseWaitShown)

#include "tst_databasewaitshown.moc"
