// Login, the current user and his rights: the administrator row, silent
// login, the login list, the commands BaseSetUser switches and UserReadOnly.
#include "common/gui/dialogrunner.h"
#include "common/exclusiveholder.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/errorcapture.h"
#include "common/testregistry.h"
#include "core/login.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "core/scrambler.h"
#include "common/loginfixture.h"

#include <QListWidget>
#include <QLineEdit>

using namespace lumo;
using namespace lumotest;

namespace {

// Stands in for the user at modal dialogs: each dialog shown is handed to the
// next planned step; a dialog nobody planned fails the test and is cancelled.
class ModalScript {
public:
    using Step = std::function<void(QDialog &)>;
    // Every modal dialog is routed to run() through the hook held by m_guard for the script's
    // lifetime. m_steps is declared before m_guard, so the step list already exists when the hook
    // goes live.
    ModalScript() : m_guard(setModalRunner, lumotest::dialogRunner([this](QDialog &d) { run(d); })) {}
    // Returns *this so steps chain in the order the dialogs are expected to open.
    ModalScript &then(Step s)
    {
        m_steps << std::move(s);
        return *this;
    }
    // Object names of every dialog handed to run(), planned or not, in order; tests compare its
    // size to count the dialogs a login opened.
    QStringList shown;

private:
    void run(QDialog &d)
    {
        // The name is recorded before the step check, so an unplanned dialog still shows up in
        // shown.
        shown << d.objectName();
        if (m_steps.isEmpty()) {
            // With no step left the test is marked failed and the dialog rejected, so the code
            // under test sees a cancel.
            QTest::qFail(qPrintable("unplanned dialog " + d.objectName()), __FILE__, __LINE__);
            d.reject();
            return;
        }
        // The step is removed before it runs, so a dialog opened from inside a step, such as the
        // password dialog opened by the list's OkClick, gets the following step.
        m_steps.takeFirst()(d);
    }
    QList<Step> m_steps;
    lumotest::HookGuard m_guard;
};

// The login list's rows as "key<tab>surname first".
QStringList rows(dlgUserLista &l)
{
    // Reads each item's visible text in widget order, so comparing the result checks the sort
    // order as well as which users are listed.
    QStringList r;
    for (int i = 0; i < l.lstUzyt->count(); ++i)
        r << l.lstUzyt->item(i)->text();
    return r;
}

// Selects the row whose Qt::UserRole data equals key. With no match the current row is left as it
// was; with duplicate keys the last match stays selected.
void choose(dlgUserLista &l, const QString &key)
{
    for (int i = 0; i < l.lstUzyt->count(); ++i)
        if (l.lstUzyt->item(i)->data(Qt::UserRole).toString() == key)
            l.lstUzyt->setCurrentRow(i);
}

// Produces the scrambled form the login code compares against, built the same way the
// changePassword test expects a stored password to look, so fixtures can hold a known password.
QString stored(const QString &password) { return TextEncode(UserPasswordKey(), password, 20); }

} // namespace

// Each slot gets a fresh LoginFixture and RecordingHooks; init and cleanup run around every slot
// and every data row.
class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Clears the remembered password, so a successful login in one test cannot make the next
        // one silent.
        SetRememberedLoginPassword(QString());
        // Any error report fails the test unless a test installs its own reporter, as
        // loginWhileTheFileIsHeld and the dialogs file do.
        setErrorReporter(lumotest::FailOnErrorReport());
    }
    // Leaves an empty reporter, so no handler capturing a finished test's locals stays installed.
    void cleanup() { setErrorReporter({}); }

    void administratorAddedOrRepaired_data()
    {
        // Each row describes what dboso holds before the login. In addUser the fourth argument is
        // the active flag and the fifth the administrator flag; the test rows read them that way.
        QTest::addColumn<QString>("existing"); // "", "inactive AD", "other admin"
        QTest::newRow("no users") << "";
        QTest::newRow("AD not an administrator") << "inactive AD";
        QTest::newRow("another administrator") << "other admin";
    }
    void administratorAddedOrRepaired()
    {
        QFETCH(QString, existing);
        LoginFixture f;
        RecordingHooks hooks;
        if (existing == QLatin1String("inactive AD"))
            f.addUser(QStringLiteral("AD"), QStringLiteral("Stary"), QStringLiteral("Wpis"), false, false);
        if (existing == QLatin1String("other admin"))
            f.addUser(QStringLiteral("KS"), QStringLiteral("Szef"), QStringLiteral("Kasy"), true, true);

        // Twice: the second login keeps the one administrator row.
        for (int round = 0; round < 2; ++round) {
            // With another administrator present, KS logs in; otherwise AD, whether the row is
            // missing or inactive.
            QString key = existing == QLatin1String("other admin") ? QStringLiteral("KS") : QStringLiteral("AD");
            QVERIFY(BaseLogin(f.db, key, false)); // an administrator without password: no dialog
        }
        const qint64 adRows =
            f.db->scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Indoso = 'AD'")).toLongLong();
        // A different administrator suppresses the AD row entirely, even after two logins.
        if (existing == QLatin1String("other admin")) {
            QCOMPARE(adRows, 0);
            return;
        }
        QCOMPARE(adRows, 1);
        // A sum of 2 shows the single AD row ended up both active and administrator, whether it
        // was created or repaired.
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT Aktywny + Admin FROM dboso WHERE Indoso = 'AD'")).toLongLong(), 2);
        // Only when the table started empty is the name checked, against the name BaseLogin gives
        // a new row.
        if (existing.isEmpty())
            QCOMPARE(f.db->scalar(QStringLiteral("SELECT Imie || ' ' || nazwisko FROM dboso")).toString(),
                     QStringLiteral("Programu Administrator"));
    }

    // key is the user BaseLogin is asked for, remembered is the remembered password, and silent
    // means BaseLogin returns true without showing the list.
    void silentLoginOrDialog_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("silent");
        QTest::newRow("administrator without password") << "AD"
                                                        << "" << true;
        QTest::newRow("inactive administrator") << "NA"
                                                << "" << false;
        QTest::newRow("remembered password matches") << "JK"
                                                     << "tajne" << true;
        // "tajn" is a prefix of the stored "tajne"; a prefix must not count as a match.
        QTest::newRow("remembered password differs") << "JK"
                                                     << "tajn" << false;
        QTest::newRow("administrator with password, none remembered") << "AP"
                                                                      << "" << false;
        QTest::newRow("user without password") << "BH"
                                               << "" << false;
        // XP has a matching password but its only rights row is for "FK", so it is refused here.
        QTest::newRow("no rights row for this program") << "XP"
                                                        << "tajne" << false;
        QTest::newRow("unknown user") << "ZZ"
                                      << "" << false;
        QTest::newRow("no default user") << ""
                                         << "" << false;
    }
    void silentLoginOrDialog()
    {
        QFETCH(QString, key);
        QFETCH(QString, remembered);
        QFETCH(bool, silent);
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QStringLiteral("Programu"), true, true);
        f.addUser(QStringLiteral("NA"), QStringLiteral("Nowak"), QStringLiteral("Anna"), false, true);
        f.addUser(QStringLiteral("AP"), QStringLiteral("Adamski"), QStringLiteral("Piotr"), true, true,
                  stored(QStringLiteral("szef")));
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false,
                  stored(QStringLiteral("tajne")));
        f.addUser(QStringLiteral("BH"), QStringLiteral("Bez"), QStringLiteral("Hasla"), true, false);
        f.addUser(QStringLiteral("XP"), QStringLiteral("Inny"), QStringLiteral("Program"), true, false,
                  stored(QStringLiteral("tajne")));
        // JK and BH get rights for this program. XP's row names "FK", which the data row calls
        // another program.
        f.addRights(QStringLiteral("JK"), QStringLiteral("E+W"));
        f.addRights(QStringLiteral("BH"), QStringLiteral("P"));
        f.addRights(QStringLiteral("XP"), QStringLiteral("E+W"), QStringLiteral("FK"));
        SetRememberedLoginPassword(remembered);

        ModalScript modal;
        // Only non-silent rows plan a step; a silent row that still opened the list fails as an
        // unplanned dialog.
        if (!silent)
            modal.then([&](QDialog &d) {
                auto &l = static_cast<dlgUserLista &>(d);
                l.Wypelnij();
                // The user's row; a user not listed (or none): the first row.
                const bool listed = !key.isEmpty() && key != QLatin1String("NA") && key != QLatin1String("XP")
                                    && key != QLatin1String("ZZ");
                QVERIFY(l.lstUzyt->currentItem() && l.lstUzyt->currentItem()->isSelected());
                QCOMPARE(l.lstUzyt->currentItem()->data(Qt::UserRole).toString(), listed ? key : QStringLiteral("AP"));
                // Cancelling makes BaseLogin return false, which the non-silent rows expect.
                l.AnulujClick();
            });
        // A copy is passed because BaseLogin takes the key by reference. A silent login and a
        // cancelled one both leave it unchanged.
        QString k = key;
        QCOMPARE(BaseLogin(f.db, k, false), silent);
        QCOMPARE(k, key);
        QCOMPARE(modal.shown.size(), silent ? 0 : 1);
    }

    void loginThroughList()
    {
        LoginFixture f;
        RecordingHooks hooks;
        ScriptedDesktop desk;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QStringLiteral("Programu"), true, true);
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false,
                  stored(QStringLiteral("tajne")));
        f.addUser(QStringLiteral("NA"), QStringLiteral("Nowak"), QStringLiteral("Anna"), false, false);
        // ZB is active but has no rights row and NA has rights but is inactive; neither should be
        // listed. AD gets two rights rows, one for "FK", and must appear once.
        f.addUser(QStringLiteral("ZB"), QStringLiteral("Adamska"), QStringLiteral("Zofia"), true, false);
        f.addRights(QStringLiteral("JK"), QStringLiteral("P+W"));
        f.addRights(QStringLiteral("NA"), QStringLiteral("E+W"));
        f.addRights(QStringLiteral("AD"), QStringLiteral("E+W"));
        f.addRights(QStringLiteral("AD"), QStringLiteral("E+W"), QStringLiteral("FK"));

        // Answers the single wrong-password message raised by the "tajnee" attempt.
        desk.expectMessage(QStringLiteral("Błędne hasło, brak dostępu."), QString(), MsgAnswer::Ok);
        ModalScript modal;
        modal
            .then([&](QDialog &d) {
                auto &l = static_cast<dlgUserLista &>(d);
                QCOMPARE(l.windowTitle(), QStringLiteral("Logowanie do: Firma"));
                l.Wypelnij();
                // Active users of this program, by surname; the administrator once.
                QCOMPARE(rows(l),
                         QStringList({QStringLiteral("AD\tAdministrator Programu"), QStringLiteral("JK\tKowal Jan")}));
                choose(l, QStringLiteral("JK"));
                // This OkClick opens the password dialog, handled by the second step; the wrong
                // password leaves Tag empty. The next OkClick opens it again for the third step.
                l.OkClick(); // a wrong password: the list stays open
                QCOMPARE(l.Tag(), QString());
                l.OkClick();
                QCOMPARE(l.Tag(), QStringLiteral("Ok"));
                // After acceptance the list exposes the chosen user's name and his rights level
                // for this program.
                QCOMPARE(l.NazwiskoImie(), QStringLiteral("Kowal Jan"));
                QCOMPARE(l.Poziom(), QStringLiteral("P+W"));
            })
            .then([](QDialog &d) {
                auto &h = static_cast<dlgUserHaslo &>(d);
                // The password dialog opens with the chosen key already filled in.
                QCOMPARE(h.txtIndoso->text(), QStringLiteral("JK"));
                h.txtHaslo->setText(QStringLiteral("tajnee"));
                h.OkClick();
                // A refused password clears the box and leaves Tag empty.
                QCOMPARE(h.txtHaslo->text(), QString());
                QCOMPARE(h.Tag(), QString());
            })
            .then([](QDialog &d) {
                auto &h = static_cast<dlgUserHaslo &>(d);
                h.txtHaslo->setText(QStringLiteral("tajne"));
                h.OkClick();
            });

        QString key;
        QVERIFY(BaseLogin(f.db, key, true));
        QCOMPARE(key, QStringLiteral("JK"));
        // With the third argument true, the login is expected to close the open windows exactly
        // once.
        QCOMPARE(hooks.closeAllCalls, 1);
        // A successful login through the list remembers the typed password, which makes the next
        // login with key JK silent.
        QCOMPARE(RememberedLoginPassword(), QStringLiteral("tajne"));

        // The remembered password now lets him in without the list.
        QString again = QStringLiteral("JK");
        QVERIFY(BaseLogin(f.db, again, true));
        // Still three, so the second login showed no dialog.
        QCOMPARE(modal.shown.size(), 3);
    }

    void closeWindowsRefused()
    {
        LoginFixture f;
        RecordingHooks hooks;
        // Refusing to close the windows must fail the login even after a correct password, and the
        // caller's key keeps its old value "AD".
        hooks.closeAllResult = false;
        f.addUser(QStringLiteral("BH"), QStringLiteral("Bez"), QStringLiteral("Hasla"), true, true,
                  stored(QStringLiteral("x")));
        ModalScript modal;
        modal
            .then([](QDialog &d) {
                auto &l = static_cast<dlgUserLista &>(d);
                l.Wypelnij();
                choose(l, QStringLiteral("BH"));
                l.OkClick();
            })
            .then([](QDialog &d) {
                auto &h = static_cast<dlgUserHaslo &>(d);
                h.txtHaslo->setText(QStringLiteral("x"));
                h.OkClick();
            });
        QString key = QStringLiteral("AD");
        QVERIFY(!BaseLogin(f.db, key, true));
        QCOMPARE(key, QStringLiteral("AD"));
    }

    // While the login list waits for the user no busy cursor is on; the
    // password dialog opened from it waits with the normal pointer too.
    void loginListWaitsWithNormalPointer()
    {
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("BH"), QStringLiteral("Bez"), QStringLiteral("Hasla"), true, true,
                  stored(QStringLiteral("x")));
        lumotest::ScriptedDesktop door;
        QList<int> depths;
        ModalScript modal;
        modal
            .then([&](QDialog &d) {
                // busyDepth is sampled as each dialog starts waiting; 0 means no busy cursor is
                // active.
                depths << door.busyDepth;
                auto &l = static_cast<dlgUserLista &>(d);
                l.Wypelnij();
                choose(l, QStringLiteral("BH"));
                l.OkClick();
            })
            .then([&](QDialog &d) {
                depths << door.busyDepth;
                auto &h = static_cast<dlgUserHaslo &>(d);
                h.txtHaslo->setText(QStringLiteral("x"));
                h.OkClick();
            });
        QString key = QStringLiteral("AD");
        QVERIFY(BaseLogin(f.db, key, false));
        QCOMPARE(key, QStringLiteral("BH"));
        QCOMPARE(depths, (QList<int>{0, 0}));
        // After the login returns, every busy cursor it turned on has been turned off.
        QCOMPARE(door.busyDepth, 0);
    }

    void setUserSwitchesCommands_data()
    {
        // readOnly and canPrint are the expected answers of UserReadOnly() and UserCanPrint().
        // Only "P" forbids printing, and both view levels are read-only.
        QTest::addColumn<QString>("level"); // "-": no dbupr row
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("canPrint");
        QTest::newRow("E+W") << "E+W" << false << true;
        QTest::newRow("EDW") << "EDW" << false << true;
        QTest::newRow("P+W") << "P+W" << true << true;
        QTest::newRow("P") << "P" << true << false;
        QTest::newRow("no rights row") << "-" << false << true;
    }
    void setUserSwitchesCommands()
    {
        QFETCH(QString, level);
        QFETCH(bool, readOnly);
        QFETCH(bool, canPrint);
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        // Only JK exists, so the unfiltered update sets his phone and department for the checks
        // below.
        f.db->execute(QStringLiteral("UPDATE dboso SET Telefon = '123', Indkom = 7"));
        if (level != QLatin1String("-"))
            f.addRights(QStringLiteral("JK"), level);

        QVERIFY(BaseSetUser(f.db, QStringLiteral("JK")));
        const CurrentUser &u = BaseUser();
        QCOMPARE(u.key, QStringLiteral("JK"));
        // The display name is first name then surname, the reverse of the list's "Kowal Jan".
        QCOMPARE(u.displayName, QStringLiteral("Jan Kowal"));
        QCOMPARE(u.phone, QStringLiteral("123"));
        QCOMPARE(u.email, QString());
        QCOMPARE(u.department, qint16(7));
        // Without a rights row the level is expected to be "E+W".
        QCOMPARE(u.level, level == QLatin1String("-") ? QStringLiteral("E+W") : level);
        QCOMPARE(UserReadOnly(), readOnly);
        QCOMPARE(UserCanPrint(), canPrint);

        // The status text is expected with a trailing space.
        QCOMPARE(hooks.status, QStringLiteral("Jan Kowal "));
        for (const QString &c : RecordCommandNames())
            QCOMPARE(hooks.enabled.value(c, !readOnly), !readOnly);
        QCOMPARE(hooks.enabled.value(QStringLiteral("mnuRaport")), canPrint);
        QCOMPARE(hooks.listPrint, canPrint ? -1 : 0);
        for (const QString &c : AdminCommandNames())
            QCOMPARE(hooks.enabled.value(c, true), false);
        // Each BaseSetUser is expected to reload the register once and apply the program rights
        // once.
        QCOMPARE(hooks.registerReloads, 1);
        QCOMPARE(hooks.programRights, 1);
    }

    void administratorCommands_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("administrator") << true << "Firma" << true;
        // The same administrator with a combo text beginning "Replika" is expected to get the
        // admin commands disabled.
        QTest::newRow("administrator on a replica") << true << "Replika Firma" << false;
        QTest::newRow("not an administrator") << false << "Firma" << false;
    }
    void administratorCommands()
    {
        QFETCH(bool, admin);
        QFETCH(QString, combo);
        QFETCH(bool, enabled);
        LoginFixture f(false); // an older database without Indkom
        RecordingHooks hooks;
        hooks.comboText = combo;
        f.addUser(QStringLiteral("AB"), QStringLiteral("B"), QStringLiteral("A"), true, admin);
        QVERIFY(BaseSetUser(f.db, QStringLiteral("AB")));
        // Without the Indkom column the department reads as 0.
        QCOMPARE(BaseUser().department, qint16(0));
        QCOMPARE(BaseUser().admin, admin);
        // The count of admin commands is fixed, so adding or removing one must update this test.
        QCOMPARE(AdminCommandNames().size(), 9);
        for (const QString &c : AdminCommandNames())
            QCOMPARE(hooks.enabled.value(c, !enabled), enabled);
    }

    void unknownUserIsNotAdministrator()
    {
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QStringLiteral("Programu"), true, true,
                  stored(QStringLiteral("admin1")));
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        f.addRights(QStringLiteral("JK"), QStringLiteral("E+W"));

        // A failed BaseSetUser leaves no user: empty key, not an administrator, read-only, no
        // printing and admin commands off.
        QVERIFY(!BaseSetUser(f.db, QStringLiteral("ZZ")));
        QVERIFY(!BaseUser().admin);
        QCOMPARE(BaseUser().key, QString());
        QVERIFY(UserReadOnly());
        QVERIFY(!UserCanPrint());
        for (const QString &c : AdminCommandNames())
            QCOMPARE(hooks.enabled.value(c, true), false);

        // The caller shows the login list instead.
        ModalScript modal;
        modal
            .then([](QDialog &d) {
                auto &l = static_cast<dlgUserLista &>(d);
                l.Wypelnij();
                choose(l, QStringLiteral("JK"));
                l.OkClick();
            })
            .then([](QDialog &d) { static_cast<dlgUserHaslo &>(d).OkClick(); });
        QString key = QStringLiteral("ZZ");
        // BaseSetUserOrLogin falls back to the list and writes the chosen key back into key.
        QVERIFY(BaseSetUserOrLogin(f.db, key));
        QCOMPARE(key, QStringLiteral("JK"));
        QCOMPARE(BaseUser().key, QStringLiteral("JK"));
        QVERIFY(!UserReadOnly());
    }

    void userReadOnlyRights_data()
    {
        QTest::addColumn<QString>("level");
        // list is the value stored under UPRJKswrka: comma-terminated entries of an id and a
        // letter, where "e" and "p" override the level for that id. The parameter name contains
        // the user key JK and the name swrka passed to UserReadOnly.
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("databaseReadOnly");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("answer");
        QTest::newRow("view entry 3") << "E+W"
                                      << "13e,3p," << false << 3 << true;
        // In "13e,3p," id 3 gets p (true) and id 13 gets e (false), so each id matches only its
        // own entry.
        QTest::newRow("edit entry 13, not matched by 3") << "E+W"
                                                         << "13e,3p," << false << 13 << false;
        // Id 0 is read-only even for an E+W user.
        QTest::newRow("identifier 0") << "E+W"
                                      << "13e,3p," << false << 0 << true;
        // Id 5 is not listed, so the E+W level answers false.
        QTest::newRow("not listed: the level") << "E+W"
                                               << "13e,3p," << false << 5 << false;
        QTest::newRow("no list, view level") << "P+W"
                                             << "" << false << 5 << true;
        QTest::newRow("edit entry lifts the view level") << "P"
                                                         << "5e," << false << 5 << false;
        QTest::newRow("first entry") << "P"
                                     << "5e,7p," << false << 5 << false;
        // A read-only database answers true whatever the entry or level.
        QTest::newRow("read-only database stays read-only") << "E+W"
                                                            << "5e," << true << 5 << true;
        QTest::newRow("read-only database, no list") << "E+W"
                                                     << "" << true << 5 << true;
    }
    void userReadOnlyRights()
    {
        QFETCH(QString, level);
        QFETCH(QString, list);
        QFETCH(bool, databaseReadOnly);
        QFETCH(int, id);
        QFETCH(bool, answer);
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        f.addRights(QStringLiteral("JK"), level);
        if (!list.isEmpty())
            f.setPar(QStringLiteral("UPRJKswrka"), list);
        QVERIFY(BaseSetUser(f.db, QStringLiteral("JK")));
        // Set after BaseSetUser, so only the per-entry question sees the read-only database.
        hooks.entryReadOnly = databaseReadOnly;
        QCOMPARE(UserReadOnly(QStringLiteral("swrka"), id), answer);
    }

    void readOnlyOpenDatabase()
    {
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        f.addRights(QStringLiteral("JK"), QStringLiteral("E+W"));
        f.setPar(QStringLiteral("UPRJKswrka"), QStringLiteral("5e,"));
        // After connect(true), an E+W user with an edit entry is still expected to be read-only,
        // both overall and for entry 5.
        f.connect(true);
        QVERIFY(BaseSetUser(f.db, QStringLiteral("JK")));
        QVERIFY(UserReadOnly());
        QVERIFY(UserReadOnly(QStringLiteral("swrka"), 5));
        for (const QString &c : RecordCommandNames())
            QCOMPARE(hooks.enabled.value(c), false);
    }

    // Another station holds the whole file for 12 s or 40 s: the login's
    // reads (the administrator row, the silent login) wait once together and
    // give up while the file is still held, saying the login failed; no list
    // is shown and the user stays who he was.
    void loginWhileTheFileIsHeld_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("12 s") << 12000;
        QTest::newRow("40 s") << 40000;
    }
    void loginWhileTheFileIsHeld()
    {
        QFETCH(int, holdMs);
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QString(), true, true);
        QStringList reported;
        // Replaces the failing reporter from init with one that collects "label description"
        // strings; the guard holds it only for this test.
        lumotest::HookGuard reporter(setErrorReporter, [&](const QString &label, const AppError &e) {
            reported << label + QLatin1Char(' ') + e.description;
        });
        ModalScript modal;
        QString key = QStringLiteral("AD");
        bool ok = true;
        {
            // The holder keeps the file for holdMs and lets go when it leaves this scope.
            lumotest::ExclusiveHolder other(f.path, holdMs);
            QVERIFY(other.holding());
            ok = BaseLogin(f.db, key, false);
            // Still held when BaseLogin returns, so the login gave up before the other station let
            // go, even in the 12 s row.
            QVERIFY2(other.holding(), "the login waited until the other station let go");
        }
        QVERIFY(!ok);
        // Exactly one report, labelled BaseLogin, covers both reads.
        QCOMPARE(reported, QStringList{QStringLiteral("BaseLogin Nie można zalogować: bazy danych używa teraz inne "
                                                      "stanowisko. Spróbuj ponownie za chwilę.")});
        QCOMPARE(modal.shown, QStringList());
    }
};

LUMO_TEST(TstLogin)
#include "tst_login.moc"
