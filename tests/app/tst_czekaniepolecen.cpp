// A command chosen from the main window's menus while another station (a
// second process) holds the whole file waits for it once: opening a menu
// never waits (its items are brought up to date by a read that tries once,
// and a refused read leaves them as they were), and the command's reads, the
// login list's first fill among them, share the one wait of the click, which
// ends in the command's one message. The user's Escape stands in for the
// wait's limit here: it ends a wait at once and refuses the action as a wait
// that gave up, so each case counts the waits begun rather than time.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "apptestutil.h"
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
#include "dialogs/modal.h"

using lumo::DatabaseAction;
using lumo::DatabaseWait;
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

// The other station takes the whole file (a commit under way: nobody else
// may even read) and changes nothing.
const QString kHoldsOnly = QStringLiteral("UPDATE dbpar SET wartosc = wartosc WHERE 0");

// Counts the waits for another station begun, and stops each at once as the
// user's Escape does.
class StoppedWaits {
public:
    StoppedWaits()
        : m_hook(lumo::setDatabaseWaitHook, [this](DatabaseWait w) {
              if (w != DatabaseWait::Begins)
                  return;
              ++begun;
              DatabaseAction::cancel();
          })
    {}
    int begun = 0;

private:
    lumotest::HookGuard m_hook;
};

} // namespace

class TstCzekaniePolecen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_reports;
    QList<lumo::AppError> m_errors;
    lumo::ErrorReporterFn m_previous;

    lumo::mdiMenu *main() { return lumo::MainWindow(); }
    bool start()
    {
        resetStore(m_path);
        if (!lumo::Main({}) || !lumo::BaseConnected() || lumo::BaseUser().key != QLatin1String("AD"))
            return false;
        main()->show();
        return QTest::qWaitForWindowExposed(main());
    }

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("A.mdb"));
        apptest::makeDb(m_path);
        m_previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QStringLiteral(": ") + e.description;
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

    // The menu clicked open on the menu bar, then its command clicked, as
    // the user does it, while the file is held: the menu opens without a
    // wait and keeps its items as they were; the command waits once and
    // says it once; no window opens.
    void aCommandOfAMenuWaitsOnce_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("command");
        QTest::newRow("Narzędzia: Zamknięcie miesiąca") << "mnuParametry"
                                                        << "mnuNarzZamMies";
        QTest::newRow("Narzędzia: Parametry programu") << "mnuParametry"
                                                       << "mnuParPakiet";
        QTest::newRow("Narzędzia: Parametry rejestru") << "mnuParametry"
                                                       << "mnuParRejestr";
        QTest::newRow("Baza: Zmień użytkownika") << "mnuBaza"
                                                 << "mnuNarzZmienUzyt";
        QTest::newRow("Baza: Dane firmy") << "mnuBaza"
                                          << "mnuBazaNazwa";
    }
    void aCommandOfAMenuWaitsOnce()
    {
        QFETCH(QString, menu);
        QFETCH(QString, command);
        QVERIFY(start());
        QStringList modal;
        lumotest::HookGuard runner(lumo::setModalRunner, [&](QWidget *w, QWidget *) { modal << w->objectName(); });
        lumotest::ScriptedDesktop d; // any question unplanned fails
        QAction *item = main()->command(command);
        QVERIFY(item && item->isEnabled());
        OtherStation other(m_path, kHoldsOnly, OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        StoppedWaits waits;
        QAction *m = main()->command(menu);
        QMenuBar *bar = main()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m).center());
        QMenu *popup = m->menu();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(waits.begun, 0); // the menu opened without waiting
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
        QVERIFY(item->isEnabled()); // its items as they were
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        QCOMPARE(waits.begun, 1);
        QVERIFY2(m_errors.size() == 1 && lumo::IsDatabaseBusy(m_errors.first()), qPrintable(m_reports.join(u'\n')));
        QVERIFY2(modal.isEmpty(), qPrintable(modal.join(u',')));
        QVERIFY(!DatabaseAction::active());
        QVERIFY2(other.finish(), qPrintable(other.output()));
    }

    // The login list asked for inside a click (as "Zmień użytkownika" asks
    // for it after the reads before it): its first fill waits on the
    // click's own wait, so a fill refused spends the click (nothing of it
    // waits again); the refusal is said once and the list is not shown.
    void theLoginListsFirstFillIsTheClicks()
    {
        QVERIFY(start());
        int shown = 0;
        lumotest::HookGuard runner(lumo::setModalRunner, [&](QWidget *, QWidget *) { ++shown; });
        const lumo::LoginListPrompt prompt = lumo::setLoginListPrompt({});
        lumo::setLoginListPrompt(prompt);
        QVERIFY(prompt);
        OtherStation other(m_path, kHoldsOnly, OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        StoppedWaits waits;
        {
            DatabaseAction click(lumo::BusyVerb::None);
            QString key;
            QVERIFY(!prompt(*lumo::DaoDatabase(), key));
            QVERIFY(DatabaseAction::spent());
            QVERIFY(key.isEmpty());
        }
        QCOMPARE(waits.begun, 1);
        QCOMPARE(shown, 0);
        QVERIFY2(m_errors.size() == 1 && lumo::IsDatabaseBusy(m_errors.first()), qPrintable(m_reports.join(u'\n')));
        QCOMPARE(m_errors.first().description, lumo::DatabaseBusyText(lumo::BusyVerb::Login));
        QVERIFY2(other.finish(), qPrintable(other.output()));
        // The file free, the list is read and offered.
        {
            DatabaseAction click(lumo::BusyVerb::None);
            QString key;
            QVERIFY(!prompt(*lumo::DaoDatabase(), key)); // the runner closes nothing: cancelled
        }
        QCOMPARE(shown, 1);
        QCOMPARE(m_errors.size(), 1);
    }
};

LUMO_TEST(TstCzekaniePolecen)

#include "tst_czekaniepolecen.moc"
