// Waiting for another station, through the program's own application
// (lumo::Application, whose notify every event of these tests goes
// through): a click is one action, a repaint and the refresh tick never wait,
// what an event loop inside an action delivers is no part of it, a file held
// at start-up is said once and opened once free, a change of user whose
// rows cannot be read changes nothing, reads under another station's write
// lock write nothing, a window whose reads were refused does not open, and
// an error escaping a handler is said and the program goes on.
#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>
#include <optional>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "apptestutil.h"
#include "cashdocs/karKADOK.h"
#include "contractors/karSWKON.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "engine/admin/users.h"
#include "engine/reports/repstyle.h"
#include "reportui/rapPrint.h"
#include "reportui/reportprint.h"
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

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The scripted door that lets the other station go once the program's
// message has been counted (and waits for its end before the answer).
class LetGoOnMessage : public lumotest::ScriptedDesktop {
public:
    std::function<void()> onMessage;
    lumo::MsgAnswer message(const lumo::MessageRequest &r) override
    {
        if (onMessage)
            std::exchange(onMessage, nullptr)();
        return ScriptedDesktop::message(r);
    }
};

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
        // A viewing user without printing; a user added and never given his
        // access lists ("Dostęp"), who views and prints.
        db->executeScript(QStringLiteral(
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('JK', 'Kowal', 'Jan', 1, 0);"
            "INSERT INTO dbupr (Indprg, Indoso, Poziom) VALUES ('LU', 'JK', 'P');"
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('NW', 'Nowak', 'Ewa', 1, 0);"
            "INSERT INTO dbupr (Indprg, Indoso, Poziom) VALUES ('LU', 'NW', 'P+W');"));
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
        OtherStation other(m_path, insertDocument(QStringLiteral("KP/S")), OtherStation::UntilLetGo, QString(),
                           OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        LetGoOnMessage d;
        d.expectMessage(lumo::HeldFileText(m_path), QStringLiteral("Otwieranie bazy danych"), MsgAnswer::Retry);
        // The station holds until the message is counted, then ends before
        // the user's "Ponów": however slow the start-up, it met the hold.
        // The main window is on the screen, painted, when the message comes
        // (not a splash over nothing).
        bool finished = false;
        bool exposed = false;
        d.onMessage = [&] {
            exposed = main() && main()->windowHandle() && main()->windowHandle()->isExposed();
            finished = other.finish();
        };
        QVERIFY(start());
        QCOMPARE(d.messages.size(), 1);
        QVERIFY2(finished, qPrintable(other.output()));
        QVERIFY(exposed);
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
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
        // One wait for the action, then its one message.
        int waits = 0;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) {
            if (w == DatabaseWait::Begins)
                ++waits;
        });
        main()->runCommand(QStringLiteral("mnuNarzZmienUzyt"));
        QVERIFY(other);
        QVERIFY(other->finish());
        QCOMPARE(waits, 1);
        QCOMPARE(m_reports, QStringList{QStringLiteral("mdiMenu:mnuNarzZmienUzyt")});
        QCOMPARE(m_errors.first().description, lumo::DatabaseBusyText(lumo::BusyVerb::Login));
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("AD"));
        QVERIFY(!lumo::UserReadOnly());
        QCOMPARE(int(lumo::LoadedWindows().size()), windows);
    }

    // "Zmień użytkownika" while another station already holds the file: one
    // wait, one plain message, no login list, the user before stays.
    void changeOfUserUnderAHoldWaitsOnce()
    {
        QVERIFY(start());
        QVERIFY(documents());
        bool listed = false;
        lumotest::HookGuard prompt(lumo::setLoginListPrompt, [&](lumo::Database &, QString &key) {
            listed = true;
            key = QStringLiteral("JK");
            return true;
        });
        int waits = 0;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) {
            if (w == DatabaseWait::Begins)
                ++waits;
        });
        {
            OtherStation other(m_path, insertDocument(QStringLiteral("KP/W")), OtherStation::UntilLetGo, QString(),
                               OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            main()->runCommand(QStringLiteral("mnuNarzZmienUzyt"));
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        QCOMPARE(waits, 1);
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(!listed);
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("AD"));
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

    // "Zmień użytkownika" to a user whose access lists were never stored,
    // while another station holds a write lock or leaves a read open: his
    // reads read, nothing is written (a missing list is no list, not a row
    // to add), nothing is said, and he is logged in with his own rights.
    void changeOfUserWithoutAccessListsUnderAHold_data()
    {
        QTest::addColumn<int>("hold");
        QTest::addColumn<QString>("script");
        QTest::newRow("zapis") << int(OtherStation::Hold::Write) << insertDocument(QStringLiteral("KP/N"));
        QTest::newRow("odczyt") << int(OtherStation::Hold::Read) << QStringLiteral("SELECT indrka FROM swrka");
    }
    void changeOfUserWithoutAccessListsUnderAHold()
    {
        QFETCH(int, hold);
        QFETCH(QString, script);
        QVERIFY(start());
        QVERIFY(documents());
        const int parameters = lumo::DaoDatabase()->scalar(QStringLiteral("SELECT count(*) FROM dbpar")).toInt();
        std::optional<OtherStation> other;
        QByteArray before;
        lumotest::HookGuard prompt(lumo::setLoginListPrompt, [&](lumo::Database &, QString &key) {
            key = QStringLiteral("NW");
            other.emplace(m_path, script, OtherStation::UntilLetGo, QString(), OtherStation::Hold(hold));
            before = fileBytes(m_path);
            return other->started();
        });
        main()->runCommand(QStringLiteral("mnuNarzZmienUzyt"));
        QVERIFY(other);
        QVERIFY2(other->started(), qPrintable(other->output()));
        QCOMPARE(fileBytes(m_path), before); // nothing written while held
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
        QVERIFY2(other->finish(), qPrintable(other->output()));
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("NW"));
        QCOMPARE(lumo::BaseUser().level, QStringLiteral("P+W"));
        QVERIFY(lumo::UserReadOnly());
        QVERIFY(lumo::RegisterReadOnly(1));
        // No list was added by reading it.
        QCOMPARE(lumo::DaoDatabase()->scalar(QStringLiteral("SELECT count(*) FROM dbpar")).toInt(), parameters);
    }

    // Reads of settings, rights and lists while another station holds the
    // write lock: a missing key gives its default and writes nothing (the
    // file's bytes stay as they were), and nothing is said.
    void readsUnderAWriteLockWriteNothing()
    {
        QVERIFY(start());
        lumo::Database *db = lumo::DaoDatabase();
        db->execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar LIKE 'Rap%' OR Indpar LIKE '%NW%'"));
        const struct {
            const char *what;
            std::function<bool()> read;
        } reads[] = {
            {"parametr bazy",
             [&] { return lumo::BaseParRead(db, QStringLiteral("NieZapisany"), QStringLiteral("x")) == "x"; }},
            {"styl raportów",
             [&] {
                 lumo::RepStyle style;
                 lumo::RepStyleRead(db, style);
                 return style.standard();
             }},
            {"dostęp do rejestrów",
             [&] { return !lumo::DostepCzytaj(*db, QStringLiteral("LU"), QStringLiteral("NW"), nullptr).isEmpty(); }},
            {"logowanie",
             [&] {
                 QString key = QStringLiteral("AD");
                 return lumo::BaseLogin(db, key, false) && lumo::BaseSetUser(db, key);
             }},
            {"okno wydruku",
             [&] {
                 lumo::rapPrint *dlg =
                     lumo::ReportPrintDialog(main(), QStringLiteral("DOKKP"), QStringLiteral("KADOK"),
                                             QStringLiteral("Dokumenty kasowe"), {}, true, std::nullopt);
                 const bool opened = dlg != nullptr;
                 if (dlg)
                     lumo::UnloadWindow(dlg);
                 return opened;
             }},
        };
        OtherStation other(m_path, insertDocument(QStringLiteral("KP/W")), OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        const QByteArray before = fileBytes(m_path);
        for (const auto &r : reads) {
            bool ok = false;
            {
                DatabaseAction click(lumo::BusyVerb::None); // as a click
                ok = r.read();
            }
            QVERIFY2(ok, r.what);
            QVERIFY2(m_reports.isEmpty(),
                     qPrintable(QString::fromUtf8(r.what) + QStringLiteral(": ") + m_reports.join(QLatin1Char(','))));
            QVERIFY2(fileBytes(m_path) == before, r.what);
        }
        QVERIFY2(other.finish(), qPrintable(other.output()));
    }

    // While another station holds the whole file: the contractor picker, the
    // print dialog, the login list and the password box say it once each and
    // do not open; no password is judged from a user not read.
    void windowsWhoseReadsWereRefusedDoNotOpen()
    {
        QVERIFY(start());
        lumo::Database *db = lumo::DaoDatabase();
        int modal = 0;
        lumotest::HookGuard runner(lumo::setModalRunner, [&](QWidget *, QWidget *) { ++modal; });
        lumotest::ScriptedDesktop d; // any question unplanned fails
        // The login list read while the file was free.
        lumo::dlgUserLista list(main());
        list.setBazaListy(db);
        list.Wypelnij();
        QVERIFY(list.lstUzyt->count() > 0);
        OtherStation other(m_path, insertDocument(QStringLiteral("KP/X")), OtherStation::UntilLetGo, QString(),
                           OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        const auto once = [&](const char *what) {
            const bool one = m_errors.size() == 1 && lumo::IsDatabaseBusy(m_errors.first());
            if (!one)
                qWarning() << what << m_reports;
            m_reports.clear();
            m_errors.clear();
            return one;
        };
        {
            DatabaseAction click(lumo::BusyVerb::None);
            lumo::WpiszSWKON(main(), QString(), [](const lumo::KontrahentWybrany &) {});
        }
        QVERIFY(once("picker"));
        for (QWidget *w : lumo::LoadedWindows())
            QVERIFY2(w->objectName() != QLatin1String("dajSWKON"), "the picker opened");
        {
            DatabaseAction click(lumo::BusyVerb::None);
            QVERIFY(!lumo::ReportPrintDialog(main(), QStringLiteral("DOKKP"), QStringLiteral("KADOK"),
                                             QStringLiteral("Dokumenty kasowe"), {}, false, std::nullopt));
        }
        QVERIFY(once("print dialog"));
        QVERIFY(!lumo::rapPrint::Loaded());
        {
            DatabaseAction click(lumo::BusyVerb::None);
            list.OkClick(); // the password box's user cannot be read
        }
        QVERIFY(once("password box"));
        QCOMPARE(modal, 0);
        QVERIFY(list.Tag() != QLatin1String("Ok"));
        lumo::dlgUserLista refused(main());
        refused.setBazaListy(db);
        refused.Wypelnij();
        QVERIFY(once("login list"));
        QCoreApplication::processEvents();
        QCOMPARE(refused.Tag(), QStringLiteral("Anuluj"));
        QVERIFY(d.messages.isEmpty());
        QVERIFY2(other.finish(), qPrintable(other.output()));
    }

    // The hidden registers' list that cannot be read: the user is set (his
    // rights row was read), the register box offers no register and the
    // print dialog does not open, each said once; never every register.
    void hiddenRegistersUnreadableOfferNone()
    {
        QVERIFY(start());
        lumo::Database *db = lumo::DaoDatabase();
        QVERIFY(main()->cmbKasaRejestr()->ListCount() > 0);
        db->executeScript(QStringLiteral("ALTER TABLE dbpar RENAME TO dbpar_gone"));
        auto back = qScopeGuard([&] { db->executeScript(QStringLiteral("ALTER TABLE dbpar_gone RENAME TO dbpar")); });
        {
            DatabaseAction click(lumo::BusyVerb::None);
            QVERIFY(lumo::BaseSetUser(db, QStringLiteral("JK")));
        }
        QCOMPARE(m_reports, QStringList{QStringLiteral("BaseSetUser")});
        QCOMPARE(lumo::BaseUser().key, QStringLiteral("JK"));
        QCOMPARE(main()->cmbKasaRejestr()->ListCount(), 0);
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
        m_reports.clear();
        {
            DatabaseAction click(lumo::BusyVerb::None);
            QVERIFY(!lumo::ReportPrintDialog(main(), QStringLiteral("DOKKP"), QStringLiteral("KADOK"),
                                             QStringLiteral("Dokumenty kasowe"), {}, false, std::nullopt));
        }
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(!lumo::rapPrint::Loaded());
        back.dismiss();
        db->executeScript(QStringLiteral("ALTER TABLE dbpar_gone RENAME TO dbpar"));
        QVERIFY(lumo::BaseSetUser(db, QStringLiteral("AD")));
        QVERIFY(main()->cmbKasaRejestr()->ListCount() > 0);
    }

    // An error that escapes a slot, a timer or a menu command is said (the
    // error window for a fault, the plain message for a refusal, by its
    // kind) and the program goes on.
    void errorLeavingAHandlerIsSaid_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("fault");
        QTest::newRow("slot") << QStringLiteral("slot") << true;
        QTest::newRow("timer") << QStringLiteral("timer") << true;
        QTest::newRow("menu") << QStringLiteral("menu") << false;
        QTest::newRow("menu, a fault") << QStringLiteral("menu") << true;
    }
    void errorLeavingAHandlerIsSaid()
    {
        QFETCH(QString, road);
        QFETCH(bool, fault);
        QVERIFY(start());
        const auto thrower = [fault] {
            if (fault)
                throw std::runtime_error("awaria");
            throw lumo::DatabaseBusyError(QStringLiteral("Lumo"), lumo::BusyVerb::Save);
        };
        if (road == QLatin1String("slot")) {
            QPushButton b(QStringLiteral("Zrób"));
            b.show();
            QVERIFY(QTest::qWaitForWindowExposed(&b));
            QObject::connect(&b, &QPushButton::clicked, thrower);
            QTest::mouseClick(&b, Qt::LeftButton);
        } else if (road == QLatin1String("timer")) {
            QTimer t;
            QObject::connect(&t, &QTimer::timeout, thrower);
            t.start(60000);
            QTimerEvent e(t.timerId());
            QCoreApplication::sendEvent(&t, &e);
        } else {
            QMenu menu(main());
            QAction *a = menu.addAction(QStringLiteral("Próba"));
            QObject::connect(a, &QAction::triggered, thrower);
            menu.popup(main()->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            menu.setActiveAction(a);
            QTest::keyClick(&menu, Qt::Key_Return);
        }
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(lumo::IsPlainRefusal(m_errors.first()), !fault);
        QCOMPARE(m_errors.first().description,
                 fault ? QStringLiteral("awaria") : lumo::DatabaseBusyText(lumo::BusyVerb::Save));
        QVERIFY(!DatabaseAction::active());
        // Alive: the main window answers the next click.
        QVERIFY(main() && lumo::BaseConnected());
        QPushButton next(QStringLiteral("Dalej"));
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        bool clicked = false;
        QObject::connect(&next, &QPushButton::clicked, [&] { clicked = true; });
        QTest::mouseClick(&next, Qt::LeftButton);
        QVERIFY(clicked);
    }
};

LUMO_TEST(TstCzekanie)

#include "tst_czekanie.moc"
