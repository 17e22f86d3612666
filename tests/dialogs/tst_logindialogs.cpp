// The password dialogs: the check, the change with its stored form, and the
// new-password and database-password entry.
#include "common/gui/dialogrunner.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/errorcapture.h"
#include "common/testregistry.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "core/scrambler.h"
#include "common/loginfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace lumo;
using namespace lumotest;

namespace {

// Expected whenever a typed password is refused.
const QString kWrong = QStringLiteral("Błędne hasło, brak dostępu.");
// Expected when Zmien is pressed without a valid current password.
const QString kChangeNeedsCurrent = QStringLiteral("Aby zmienić hasło należy podać aktualnie obowiązujące hasło.");

// Answers the new-password entry with the two texts (confirm: OK, else Anuluj).
std::function<void(QDialog &)> newPassword(const QString &typed, const QString &confirmed, bool ok,
                                           QString *caption = nullptr)
{
    // The texts are captured by value so the step can run after the caller's strings are gone.
    // caption is written only when given, and the pointed-to string must outlive the step.
    return [=](QDialog &d) {
        auto &b = static_cast<dlgBazaHaslo &>(d);
        if (caption)
            *caption = b.windowTitle();
        b.txtOpis->setText(typed);
        b.txtHaslo->setText(confirmed);
        ok ? b.OkClick() : b.AnulujClick();
    };
}

// Unlike ModalScript, the same function answers every modal dialog opened while the guard is in
// scope, and nothing is counted. The tests scope each guard to one ZmienClick.
struct RunnerGuard {
    explicit RunnerGuard(std::function<void(QDialog &)> r) : guard(setModalRunner, lumotest::dialogRunner(std::move(r)))
    {}
    lumotest::HookGuard guard;
};

} // namespace

class TstLoginDialogs : public QObject {
    Q_OBJECT
private slots:
    // Same reporter setup as the login tests: any error report fails the test unless a test
    // replaces the reporter.
    void init() { setErrorReporter(lumotest::FailOnErrorReport()); }
    void cleanup() { setErrorReporter({}); }

    void passwordCheck_data()
    {
        // An empty stored password becomes Null, and a Null password accepts any typed text.
        QTest::addColumn<QString>("password"); // stored; empty: Null
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no password, nothing typed") << ""
                                                    << "" << true;
        QTest::newRow("no password, anything typed") << ""
                                                     << "cokolwiek" << true;
        QTest::newRow("exact") << "Tajne1"
                               << "Tajne1" << true;
        QTest::newRow("beginning only") << "Tajne1"
                                        << "Tajne" << false;
        QTest::newRow("extra character") << "Tajne1"
                                         << "Tajne12" << false;
        QTest::newRow("case matters") << "Tajne1"
                                      << "tajne1" << false;
        QTest::newRow("empty typed") << "Tajne1"
                                     << "" << false;
        // A 21-character stored password is accepted when typed in full.
        QTest::newRow("21 characters") << "abcdefghijklmnopqrstu"
                                       << "abcdefghijklmnopqrstu" << true;
    }
    void passwordCheck()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        LoginFixture f;
        ScriptedDesktop desk;
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false,
                  UserPasswordStoredValue(password));
        f.addRights(QStringLiteral("JK"), QStringLiteral("EDW"));
        dlgUserHaslo h;
        QCOMPARE(h.windowTitle(), QStringLiteral("Podaj hasło"));
        QCOMPARE(h.txtHaslo->echoMode(), QLineEdit::Password);
        // The database must be set before the key, because setting the key text is what fills the
        // name and Poziom checked right after.
        h.setBazaHasla(f.db);
        h.txtIndoso->setText(QStringLiteral("JK"));
        QCOMPARE(h.txtNazwisko->text(), QStringLiteral("Kowal Jan"));
        QCOMPARE(h.Poziom, QStringLiteral("EDW"));
        if (!accepted)
            desk.expectMessage(kWrong, QString(), MsgAnswer::Ok);
        h.txtHaslo->setText(typed);
        h.OkClick();
        QCOMPARE(h.Tag(), accepted ? QStringLiteral("Ok") : QString());
        // A refusal clears the box; an accepted password stays in it.
        QCOMPARE(h.txtHaslo->text(), accepted ? typed : QString());
    }

    // The user's whole name shows in the dialog, however long it is.
    void longNameShownWhole()
    {
        LoginFixture f;
        ScriptedDesktop desk;
        f.addUser(QStringLiteral("GB"), QStringLiteral("Brzęczyszczykiewicz-Wielkopolska"),
                  QStringLiteral("Małgorzata Przemysława"), true, true);
        dlgUserHaslo h;
        h.setBazaHasla(f.db);
        h.txtIndoso->setText(QStringLiteral("GB"));
        h.show();
        // Geometry is checked only once the window is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&h));
        const QString name = h.txtNazwisko->text();
        QCOMPARE(name, QStringLiteral("Brzęczyszczykiewicz-Wielkopolska Małgorzata Przemysława"));
        // The field must fit the full text plus 4 pixels, and both the field and the cancel button
        // must lie inside the dialog.
        QVERIFY(h.txtNazwisko->width() >= h.txtNazwisko->fontMetrics().horizontalAdvance(name) + 4);
        QVERIFY(h.rect().contains(h.txtNazwisko->geometry()));
        QVERIFY(h.rect().contains(h.cmdAnuluj->geometry()));
    }

    void unknownOrInactiveUserRefused()
    {
        LoginFixture f;
        ScriptedDesktop desk;
        f.addUser(QStringLiteral("NA"), QStringLiteral("Nowak"), QStringLiteral("Anna"), false, true);
        // An inactive user and an unknown key are refused alike, by both OK and Zmien.
        for (const QString &key : {QStringLiteral("NA"), QStringLiteral("ZZ")}) {
            dlgUserHaslo h;
            h.setBazaHasla(f.db);
            h.txtIndoso->setText(key);
            desk.expectMessage(kWrong, QString(), MsgAnswer::Ok);
            h.OkClick();
            QCOMPARE(h.Tag(), QString());
            desk.expectMessage(kChangeNeedsCurrent, QStringLiteral("Błędne hasło"), MsgAnswer::Ok);
            h.ZmienClick();
        }
    }

    void changePassword()
    {
        LoginFixture f;
        ScriptedDesktop desk;
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, true,
                  UserPasswordStoredValue(QStringLiteral("stare")));
        dlgUserHaslo h;
        h.setBazaHasla(f.db);
        h.txtIndoso->setText(QStringLiteral("JK"));
        // The raw stored value, so every refused or cancelled change can be checked to leave it
        // untouched.
        const QVariant before = f.haslo(QStringLiteral("JK"));

        // Without the current password nothing changes.
        desk.expectMessage(kChangeNeedsCurrent, QStringLiteral("Błędne hasło"), MsgAnswer::Ok);
        // "star" is not the current "stare", so the change is refused and the box is cleared.
        h.txtHaslo->setText(QStringLiteral("star"));
        h.ZmienClick();
        QCOMPARE(f.haslo(QStringLiteral("JK")), before);
        QCOMPARE(h.txtHaslo->text(), QString());

        // Cancelled entry: nothing stored.
        {
            RunnerGuard g(newPassword(QStringLiteral("nowe"), QStringLiteral("nowe"), false));
            h.txtHaslo->setText(QStringLiteral("stare"));
            h.ZmienClick();
            QCOMPARE(f.haslo(QStringLiteral("JK")), before);
        }

        // A password with Polish letters is refused, not cut.
        {
            RunnerGuard g(newPassword(QString::fromUtf8("żółw1"), QString::fromUtf8("żółw1"), true));
            desk.expectMessage(PasswordNotStorableText(), QStringLiteral("Hasło"), MsgAnswer::Ok);
            h.txtHaslo->setText(QStringLiteral("stare"));
            h.ZmienClick();
            QCOMPARE(f.haslo(QStringLiteral("JK")), before);
        }

        // The new password is stored scrambled; OK then accepts it.
        QString caption;
        {
            RunnerGuard g(newPassword(QStringLiteral("Nowe2"), QStringLiteral("Nowe2"), true, &caption));
            h.txtHaslo->setText(QStringLiteral("stare"));
            h.ZmienClick();
        }
        // The new-password dialog's title carries the user's surname and first name.
        QCOMPARE(caption, QStringLiteral("Hasło: Kowal Jan"));
        QCOMPARE(h.Tag(), QStringLiteral("Zmien"));
        QCOMPARE(f.haslo(QStringLiteral("JK")).toString(), TextEncode(UserPasswordKey(), QStringLiteral("Nowe2"), 20));
        // A five-character password is stored as 22 characters.
        QCOMPARE(f.haslo(QStringLiteral("JK")).toString().size(), 22);
        // The new password is placed in the box, so OK accepts it without retyping.
        QCOMPARE(h.txtHaslo->text(), QStringLiteral("Nowe2"));
        h.OkClick();
        QCOMPARE(h.Tag(), QStringLiteral("Ok"));

        // An empty new password stores Null; the user then enters with any text.
        {
            RunnerGuard g(newPassword(QString(), QString(), true));
            h.txtHaslo->setText(QStringLiteral("Nowe2"));
            h.ZmienClick();
        }
        // An empty new password stores Null, which the next check accepts with any text, as in
        // passwordCheck.
        QVERIFY(f.haslo(QStringLiteral("JK")).isNull());
        dlgUserHaslo again;
        again.setBazaHasla(f.db);
        again.txtIndoso->setText(QStringLiteral("JK"));
        again.txtHaslo->setText(QStringLiteral("cokolwiek"));
        again.OkClick();
        QCOMPARE(again.Tag(), QStringLiteral("Ok"));
    }

    void changeForAUserGoneMeanwhileIsNotReportedAsDone()
    {
        LoginFixture f;
        ScriptedDesktop desk;
        // No password, so Zmien needs no current password and reaches the save step.
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, true, QVariant());
        dlgUserHaslo h;
        h.setBazaHasla(f.db);
        h.txtIndoso->setText(QStringLiteral("JK"));
        // Another station removes the user while the dialog is open.
        f.db->execute(QStringLiteral("DELETE FROM dboso WHERE Indoso = 'JK'"));
        QString reported;
        // Replaces the failing reporter to record the label of the expected save error.
        setErrorReporter([&](const QString &label, const AppError &) { reported = label; });
        {
            RunnerGuard g(newPassword(QStringLiteral("Nowe2"), QStringLiteral("Nowe2"), true));
            h.ZmienClick();
        }
        // The label is the dialog title joined to ZapiszHaslo, and the failed save clears the box.
        QCOMPARE(reported, QStringLiteral("Podaj hasło:ZapiszHaslo"));
        QCOMPARE(h.txtHaslo->text(), QString());
        // Saving for a key with no row returns false.
        QVERIFY(!h.ZapiszHaslo(QStringLiteral("XX"), QStringLiteral("abc")));
    }

    void newPasswordEntry()
    {
        ScriptedDesktop desk;
        dlgBazaHaslo b;
        QCOMPARE(b.windowTitle(), QStringLiteral("Nowe hasło"));
        // NoweHaslo(true) turns the dialog into new-password entry: both boxes masked and limited
        // to 14 characters.
        b.NoweHaslo(true);
        QCOMPARE(b.windowTitle(), QStringLiteral("Wprowadź hasło bazy"));
        QCOMPARE(b.cmdOK->text(), QStringLiteral("Zapisz"));
        QCOMPARE(b.labOpis->text(), QStringLiteral("Wprowadź"));
        QCOMPARE(b.labHaslo->text(), QStringLiteral("Potwierdź"));
        for (QLineEdit *e : {b.txtOpis, b.txtHaslo}) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            QCOMPARE(e->maxLength(), 14);
        }

        b.txtOpis->setText(QStringLiteral("abc"));
        b.txtHaslo->setText(QStringLiteral("abd"));
        desk.expectMessage(QStringLiteral("Hasła wprowadzone w polach: 'Wprowadź' i 'Potwierdź' muszą być "
                                          "identyczne. Popraw hasło i spróbuj ponownie."),
                           QStringLiteral("Hasło"), MsgAnswer::Ok);
        b.OkClick();
        QVERIFY(!b.Zapisz);
        // A mismatch leaves Zapisz false and selects the confirmation text for retyping.
        QCOMPARE(b.txtHaslo->selectedText(), QStringLiteral("abd"));

        b.txtHaslo->setText(QStringLiteral("abc"));
        b.OkClick();
        QVERIFY(b.Zapisz);

        dlgBazaHaslo empty;
        empty.NoweHaslo(true);
        // Two empty boxes match, so an empty password is accepted; changePassword shows it is
        // stored as Null.
        empty.OkClick(); // two empty boxes: an empty new password
        QVERIFY(empty.Zapisz);
    }

    void databasePasswordQuestion()
    {
        ScriptedDesktop desk;
        dlgBazaHaslo b;
        // NoweHaslo(false) asks for a database password: the first box is disabled, unmasked and
        // allows 255 characters.
        b.NoweHaslo(false);
        QCOMPARE(b.windowTitle(), QStringLiteral("Podaj hasło"));
        QCOMPARE(b.labOpis->text(), QStringLiteral("Baza"));
        QCOMPARE(b.labHaslo->text(), QStringLiteral("Haslo"));
        QVERIFY(!b.txtOpis->isEnabled());
        QCOMPARE(b.txtOpis->echoMode(), QLineEdit::Normal);
        QCOMPARE(b.txtOpis->maxLength(), 255);
        QCOMPARE(b.txtHaslo->echoMode(), QLineEdit::Password);

        desk.expectMessage(QStringLiteral("Wprowadź haslo dostępu do bazy lub naciśnij Anuluj."),
                           QStringLiteral("Hasło bazy"), MsgAnswer::Ok);
        // An empty password is refused with a message rather than accepted.
        b.OkClick();
        QVERIFY(!b.Zapisz);

        b.txtHaslo->setText(QStringLiteral("sekret"));
        // Cancelling leaves Zapisz false and clears the typed password.
        b.AnulujClick();
        QVERIFY(!b.Zapisz);
        QCOMPARE(b.txtHaslo->text(), QString());
    }
};

LUMO_TEST(TstLoginDialogs)
#include "tst_logindialogs.moc"
