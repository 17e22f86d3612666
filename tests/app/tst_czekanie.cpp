// Waiting for another station, through the program's own application
// (lumo::Application, whose notify every event of these tests goes
// through): a click is one action, a repaint and the refresh tick never wait,
// what an event loop inside an action delivers is no part of it, a file held
// at start-up is said once and opened once free, and a change of user whose
// rows cannot be read changes nothing.
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <optional>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "apptestutil.h"
#include "cashdocs/karKADOK.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/reg.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

using lumo::DatabaseAction;
using lumo::DatabaseWait;
using lumo::MsgAnswer;
using lumotest::OtherStation;

namespace {

void resetStore(const QString &path)
{
    lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
    lumo::RegPakietKeyCreate();
    lumo::RegPakietKeyOpen();
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
    lumo::RegBaseKeySave(QStringLiteral("A"), path);
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("A"));
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), QStringLiteral("1"));
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Miesiac"), QStringLiteral("3"));
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rok"), QStringLiteral("2024"));
    lumo::RegPakietKeyOpen();
}

// A cash document of register 1 in March 2024, as another station saves it.
QString insertDocument(const QString &number)
{
    return QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, SaldoPocz, "
                          "SaldoKonc) VALUES (1, '%1', '2024-03-15', 3, 2024, 'KP', 1, 100000, 0, 100000)")
        .arg(number);
}

// Records whether an action was under way, and whether it tried once, when
// it painted.
class PaintProbe : public QWidget {
public:
    std::optional<bool> triedOnce;
    bool inAction = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        triedOnce = DatabaseAction::triesOnce();
        inAction = DatabaseAction::active();
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

class TstCzekanie : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_reports;
    QList<lumo::AppError> m_errors;
    lumo::ErrorReporterFn m_previous;

    lumo::mdiMenu *main() { return lumo::MainWindow(); }
    // The main window started on the file, logged in as the administrator.
    bool start()
    {
        resetStore(m_path);
        if (!lumo::Main({}) || !lumo::BaseConnected() || lumo::BaseUser().key != QLatin1String("AD"))
            return false;
        // No document the other stations of earlier cases saved.
        lumo::DaoDatabase()->execute(QStringLiteral("DELETE FROM kadok"));
        return true;
    }
    lumo::karKADOK *documents()
    {
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        for (QWidget *w : lumo::LoadedWindows())
            if (auto *k = qobject_cast<lumo::karKADOK *>(w))
                return k;
        return nullptr;
    }
    // One tick of the main window's minute timer, through the program's notify.
    void tick()
    {
        auto *timer = main()->findChild<QTimer *>(QStringLiteral("mdiTimer"));
        QVERIFY(timer && timer->isActive());
        QTimerEvent e(timer->timerId());
        QCoreApplication::sendEvent(timer, &e);
    }

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("A.mdb"));
        apptest::makeDb(m_path);
        auto db = lumo::Database::open(m_path);
        // A viewing user without printing.
        db->executeScript(QStringLiteral(
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('JK', 'Kowal', 'Jan', 1, 0);"
            "INSERT INTO dbupr (Indprg, Indoso, Poziom) VALUES ('LU', 'JK', 'P');"));
        m_previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label;
            m_errors << e;
        });
    }
    void cleanupTestCase() { lumo::setErrorReporter(m_previous); }
    void init()
    {
        m_reports.clear();
        m_errors.clear();
    }
    void cleanup()
    {
        if (lumo::mdiMenu *w = main()) {
            lumo::FormCloseAll();
            w->close();
            delete w;
        }
        lumo::BaseDisconnect();
        lumo::InstanceStopListening();
    }

    // A click is one action of the user's; a repaint is work he did not
    // start: it tries once, also when it comes inside an action.
    void clickIsAnActionRepaintTriesOnce()
    {
        QPushButton b(QStringLiteral("Zapisz"));
        b.resize(120, 30);
        PaintProbe probe;
        probe.resize(50, 50);
        b.show();
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        std::optional<bool> inAction, triedOnce;
        QObject::connect(&b, &QPushButton::clicked, [&] {
            inAction = DatabaseAction::active();
            triedOnce = DatabaseAction::triesOnce();
            probe.triedOnce.reset();
            probe.repaint();
        });
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(inAction, std::optional<bool>(true));
        QCOMPARE(triedOnce, std::optional<bool>(false));
        QCOMPARE(probe.triedOnce, std::optional<bool>(true));
        QVERIFY(probe.inAction);
        QVERIFY(!DatabaseAction::active());
    }

    // What an event loop inside an action delivers (a queued call, a timer,
    // under the action's message) is no part of it; after the loop the
    // action goes on with its verb.
    void eventLoopInsideAnActionIsOutsideIt()
    {
        QPushButton b(QStringLiteral("Usuń"));
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        std::optional<bool> activeInLoop;
        lumo::BusyVerb verbAfter = lumo::BusyVerb::None;
        QObject::connect(&b, &QPushButton::clicked, [&] {
            DatabaseAction action(lumo::BusyVerb::Delete);
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                activeInLoop = DatabaseAction::active();
                loop.quit();
            });
            loop.exec();
            verbAfter = DatabaseAction::verb();
        });
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(activeInLoop, std::optional<bool>(false));
        QCOMPARE(int(verbAfter), int(lumo::BusyVerb::Delete));
    }

    // The refresh option's tick while another station holds the whole file
    // (a commit under way): the tick does not wait, says nothing and reads
    // nothing, and the program keeps answering (a queued call runs while the
    // hold lasts). The first tick after the hold shows the other station's
    // document; a tick with nothing changed reads no keys.
    void refreshTickNeverWaits()
    {
        QVERIFY(start());
        lumo::karKADOK *list = documents();
        QVERIFY(list);
        lumo::ListModel *m = list->DataSource();
        QCOMPARE(m->rowCount(), 0);
        main()->TimerSet(1);
        QList<DatabaseWait> told;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) { told << w; });
        const int readings = m->keyReadings();
        {
            OtherStation other(m_path, insertDocument(QStringLiteral("KP/1")), OtherStation::UntilLetGo, QString(),
                               OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            tick();
            bool answered = false;
            QMetaObject::invokeMethod(
                qApp, [&] { answered = true; }, Qt::QueuedConnection);
            QCoreApplication::processEvents();
            QVERIFY(answered);
            QVERIFY(told.isEmpty()); // it never waited
            QCOMPARE(m->keyReadings(), readings);
            QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
            QVERIFY(!DatabaseAction::active());
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        tick();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->keyReadings(), readings + 1);
        tick();
        QCOMPARE(m->keyReadings(), readings + 1);
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
    }

    // A repaint while another station holds the whole file, after the list
    // was read again: the page cannot be read (a repaint tries once, says
    // nothing), and the grid draws the rows it had drawn; once the file is
    // free the rows are read.
    void gridKeepsItsRowsWhileTheFileIsHeld()
    {
        QVERIFY(start());
        lumo::DaoDatabase()->execute(insertDocument(QStringLiteral("KP/7")));
        lumo::karKADOK *list = documents();
        QVERIFY(list);
        list->KarRefresh(false);
        lumo::ListModel *m = list->DataSource();
        QCOMPARE(m->rowCount(), 1);
        const auto rowText = [m] {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->data(m->index(0, c)).toString();
            return cells;
        };
        list->grid()->viewport()->repaint();
        const QStringList drawn = rowText();
        QVERIFY2(drawn.contains(QStringLiteral("KP/7")), qPrintable(drawn.join(u'|')));
        m->reread();
        m->dropPages(); // its pages go
        {
            OtherStation other(m_path, insertDocument(QStringLiteral("KP/8")), OtherStation::UntilLetGo, QString(),
                               OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            list->grid()->viewport()->repaint();
            QVERIFY(m->hasRefused());
            QCOMPARE(rowText(), drawn);
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        m->retryRefused();
        list->grid()->viewport()->repaint();
        QVERIFY(!m->hasRefused());
        QCOMPARE(rowText(), drawn);
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
    }

    // Start-up while another station holds the file longer than the wait:
    // said once, with a choice to try again; tried again, the file opens
    // once the station let go and the user is logged in.
    void startUpOnAHeldFileSaysSoOnce()
    {
        OtherStation other(m_path, insertDocument(QStringLiteral("KP/S")), lumo::DatabaseWaitLimitMs + 4000, QString(),
                           OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::ScriptedDesktop d;
        d.expectMessage(lumo::HeldFileText(m_path), QStringLiteral("Otwieranie bazy danych"), MsgAnswer::Retry);
        QVERIFY(start());
        QCOMPARE(d.messages.size(), 1);
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
        QVERIFY(other.finish());
        QVERIFY(!DatabaseAction::active());
        // Nothing of the wait is left: no wait line, and a click is taken.
        QVERIFY(main()->statusBar()->currentMessage().isEmpty());
        QCoreApplication::processEvents();
        QPushButton b(QStringLiteral("OK"));
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        bool clicked = false;
        QObject::connect(&b, &QPushButton::clicked, [&] { clicked = true; });
        QTest::mouseClick(&b, Qt::LeftButton);
        QVERIFY(clicked);
    }

    // Choosing another database that another station holds past the wait:
    // said once; given up, the database open before stays open with its
    // windows, nothing of it read again.
    void switchToAHeldFileKeepsTheOpenOne()
    {
        QVERIFY(start());
        lumo::karKADOK *list = documents();
        QVERIFY(list);
        const QString other = m_dir.filePath(QStringLiteral("Inna.mdb"));
        QFile::remove(other);
        QVERIFY(QFile::copy(m_path, other));
        main()->cmbBaza()->AddEntry(other, QStringLiteral("Inna"));
        const int windows = int(lumo::LoadedWindows().size());
        const int readings = list->DataSource()->keyReadings();
        {
            OtherStation station(other, insertDocument(QStringLiteral("KP/I")), OtherStation::UntilLetGo, QString(),
                                 OtherStation::Hold::Exclusive);
            QVERIFY2(station.started(), qPrintable(station.output()));
            lumotest::ScriptedDesktop d;
            d.expectMessage(lumo::HeldFileText(other), QStringLiteral("Otwieranie bazy danych"), MsgAnswer::Cancel);
            main()->cmbBaza()->setValue(other);
            QCOMPARE(d.messages.size(), 1);
            QVERIFY2(station.finish(), qPrintable(station.output()));
        }
        QVERIFY(lumo::BaseConnected());
        QCOMPARE(QFileInfo(lumo::DaoDatabase()->path()), QFileInfo(m_path));
        QCOMPARE(main()->cmbBaza()->Text(), QStringLiteral("A"));
        QCOMPARE(int(lumo::LoadedWindows().size()), windows);
        QCOMPARE(list->DataSource()->keyReadings(), readings);
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
    }

    // "Zmień użytkownika" when the file is taken by another station after
    // the user was chosen on the list: refused with the plain message, the
    // user before stays with his rights, and every window stays open.
    void changeOfUserRefusedChangesNothing()
    {
        QVERIFY(start());
        QVERIFY(documents());
        const int windows = int(lumo::LoadedWindows().size());
        std::optional<OtherStation> other;
        lumotest::HookGuard prompt(lumo::setLoginListPrompt, [&](lumo::Database &, QString &key) {
            key = QStringLiteral("JK");
            other.emplace(m_path, insertDocument(QStringLiteral("KP/U")), OtherStation::UntilLetGo, QString(),
                          OtherStation::Hold::Exclusive);
            return other->started();
        });
        main()->runCommand(QStringLiteral("mnuNarzZmienUzyt"));
        QVERIFY(other);
        QVERIFY(other->finish());
        QCOMPARE(m_reports, QStringList{QStringLiteral("mdiMenu:mnuNarzZmienUzyt")});
        QCOMPARE(m_errors.first().description, lumo::DatabaseBusyText(lumo::BusyVerb::Login));
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("AD"));
        QVERIFY(!lumo::UserReadOnly());
        QCOMPARE(int(lumo::LoadedWindows().size()), windows);
    }

    // The rights row that cannot be read: the user is refused, never given
    // the full rights; the user before stays as he was.
    void rightsReadRefusedGrantsNothing()
    {
        QVERIFY(start());
        lumo::Database *db = lumo::DaoDatabase();
        db->executeScript(QStringLiteral("ALTER TABLE dbupr RENAME TO dbupr_gone"));
        const auto back =
            qScopeGuard([&] { db->executeScript(QStringLiteral("ALTER TABLE dbupr_gone RENAME TO dbupr")); });
        QVERIFY(!lumo::BaseSetUser(db, QStringLiteral("JK")));
        QCOMPARE(m_reports, QStringList{QStringLiteral("BaseSetUser")});
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("AD"));
        QCOMPARE(lumo::BaseUser().level, QStringLiteral("E+W"));
        QVERIFY(lumo::BaseUser().admin);
    }
};

LUMO_TEST(TstCzekanie)

#include "tst_czekanie.moc"
