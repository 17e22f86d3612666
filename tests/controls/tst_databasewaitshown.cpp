// The wait for another station shown without an event loop: while a read
// waits, no timer runs (a message one opens comes after the wait and can be
// answered), a window's own close is not swallowed, and the user's input of
// the wait starts nothing.
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/testregistry.h"
#include "controls/databasewait.h"
#include "controls/escapewatch.h"
#include "core/database.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using lumo::Database;
using lumo::DatabaseWait;

namespace {

// A key as Qt delivers it: a press is first offered to the shortcuts.
void sendEscape(QWidget *to, QEvent::Type type, bool repeat)
{
    if (type == QEvent::KeyPress) {
        QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(to, &offer);
    }
    QKeyEvent e(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &e);
}

} // namespace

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

    // Escape pressed in the wait line (the stop watch, made as the wait line
    // appears) stops the wait: the read is refused plainly at once, while
    // the other station still holds the file, and the action is spent. The
    // line offers it only while a probe is installed.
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
        int watches = 0, asked = 0;
        bool letGo = false;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, lumo::ShowDatabaseWait);
        lumotest::HookGuard noProbe(lumo::setWaitStopProbe, lumo::WaitStopProbe());
        QCOMPARE(lumo::DatabaseWaitText(), QStringLiteral("Inne stanowisko używa bazy – czekam..."));
        lumotest::HookGuard probe(lumo::setWaitStopProbe, [&]() -> lumo::WaitStopWatch {
            ++watches;
            return [&] {
                ++asked;
                return !letGo; // pressed at once
            };
        });
        QCOMPARE(lumo::DatabaseWaitText(), QStringLiteral("Inne stanowisko używa bazy – czekam... (Esc przerywa)"));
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
        QCOMPARE(watches, 1);
        QCOMPARE(asked, 1);
        QCOMPARE(said, lumo::DatabaseBusyText(lumo::BusyVerb::Read));
        // The press that stopped it comes after the wait: the message that
        // says so stays to be read.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumo"), said, QMessageBox::Ok);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        sendEscape(&box, QEvent::KeyPress, false);
        sendEscape(&box, QEvent::KeyRelease, false);
        QVERIFY(box.isVisible());
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    // The Escape that stopped a wait, as it comes after the wait in the ways
    // a key comes: its press, the repeats of the key held down (a release and
    // a press marked as repeats) and its release are taken; a box shown
    // after the wait stays. The next press of Escape is the user's again;
    // a press after repeats with no release between (the release went to
    // another program) is a new press and goes through. Another key goes
    // through all along.
    void theStoppingKeyIsConsumed_data()
    {
        // What stopped: a wait ("wait"), or a long step under an Escape
        // watch, which saw the first press itself ("step").
        QTest::addColumn<QString>("stopped");
        // P press, p repeated press, r repeated release, R release, A the key A
        QTest::addColumn<QString>("after");
        QTest::newRow("wait: tapped during it") << QStringLiteral("wait") << QStringLiteral("PR");
        QTest::newRow("wait: held past the repeat, let go") << QStringLiteral("wait") << QStringLiteral("PrprprpR");
        QTest::newRow("wait: other keys meanwhile") << QStringLiteral("wait") << QStringLiteral("PArpAR");
        QTest::newRow("wait: let go in another program, no release")
            << QStringLiteral("wait") << QStringLiteral("Prprp");
        QTest::newRow("step: held past its end, let go") << QStringLiteral("step") << QStringLiteral("PrprpR");
        QTest::newRow("step: let go in another program") << QStringLiteral("step") << QStringLiteral("Prp");
    }
    void theStoppingKeyIsConsumed()
    {
        QFETCH(QString, stopped);
        QFETCH(QString, after);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumo"), QStringLiteral("Odmowa."), QMessageBox::Ok);
        auto *edit = new QLineEdit(&box);
        box.layout()->addWidget(edit);
        const auto key = [&](QChar c) {
            if (c == QLatin1Char('A'))
                QTest::keyClick(edit, Qt::Key_A);
            else
                sendEscape(edit, c.toUpper() == QLatin1Char('P') ? QEvent::KeyPress : QEvent::KeyRelease, c.isLower());
        };
        lumotest::HookGuard probe(lumo::setWaitStopProbe, []() -> lumo::WaitStopWatch { return [] { return true; }; });
        if (stopped == QLatin1String("wait")) {
            lumo::DatabaseAction action(lumo::BusyVerb::Read);
            lumo::ShowDatabaseWait(DatabaseWait::Begins);
            lumo::ShowDatabaseWait(DatabaseWait::Continues);
            QVERIFY(lumo::DatabaseAction::cancelled());
            lumo::ShowDatabaseWait(DatabaseWait::Ends);
        } else {
            lumo::EscapeWatch watch;
            key(after[0]);
            after.remove(0, 1);
            QVERIFY(watch.takePressed());
        }
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        edit->setFocus();
        for (const QChar c : after) {
            key(c);
            QVERIFY2(box.isVisible(), qPrintable(after));
        }
        QCOMPARE(edit->text(), QString(after.count(QLatin1Char('A')), QLatin1Char('a')));
        // The user's next Escape (after the release, or after repeats whose
        // release never came): its press closes the box.
        sendEscape(edit, QEvent::KeyPress, false);
        QVERIFY(!box.isVisible());
        sendEscape(edit, QEvent::KeyRelease, false);
        // Nothing is left eating Escape.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
};

LUMO_TEST(TstDatabaseWaitShown)

#include "tst_databasewaitshown.moc"
