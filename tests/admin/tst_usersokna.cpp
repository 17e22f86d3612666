// The users dialog and the register access dialog: the administrator guards,
// program users and their levels, "USERED", the stored access lists, what a
// deleted user leaves behind and passwords that are never shown (the
// procedures alone: engine/admin/tst_users.cpp).
#include "admin/dlgBazaDostep.h"
#include "admin/dlgBazaUzyt.h"
#include "engine/admin/users.h"
#include "common/loginfixture.h"
#include "common/scripteddesktop.h"
#include "common/errorcapture.h"
#include "common/testregistry.h"
#include "common/usersfixture.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "controls/kvlparam.h"
#include "controls/windows.h"
#include "core/database.h"
#include "core/rowguard.h"
#include "core/login.h"
#include "core/scrambler.h"
#include "core/session.h"
#include "dialogs/logindialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace lumotest;
using userstest::UsersFixture;

namespace {

// Stands in for the user at the dialogs the users dialog opens.
class Modal {
public:
    using Step = std::function<void(QWidget *)>;
    // Installs run() as the modal runner for as long as this object lives and keeps the runner it
    // replaced, so the destructor can put it back; two Modals must therefore be destroyed in the
    // reverse order of their creation, or the wrong runner is restored.
    Modal()
    {
        m_previous = setModalRunner([this](QWidget *w, QWidget *) { run(w); });
    }
    ~Modal() { setModalRunner(m_previous); }
    // Queues one scripted answer. Steps are consumed in the order they were added, one per dialog
    // opened, and returning *this lets calls be chained as then(a).then(b).
    Modal &then(Step s)
    {
        m_steps << std::move(s);
        return *this;
    }
    // Object names of every dialog that reached run(), in order, including one that found no step
    // left, so a test can compare it with the dialogs it expected.
    QStringList shown;

private:
    // Records the dialog first. Then it either reports an unplanned dialog as a failure and
    // returns without touching it, or removes the first queued step and runs it on the dialog.
    void run(QWidget *w)
    {
        shown << w->objectName();
        if (m_steps.isEmpty()) {
            // qFail records the failure for the running test function but cannot leave that
            // function from here, so the return below keeps an empty list from being read.
            QTest::qFail(qPrintable("unplanned dialog " + w->objectName()), __FILE__, __LINE__);
            return;
        }
        m_steps.takeFirst()(w);
    }
    QList<Step> m_steps;
    ModalRunner m_previous;
};

// Selects the entry whose value is the symbol; the tests read the detail boxes right after it, so
// the dialog must fill them on this change alone.
void choose(KvlList *list, const QString &symbol) { list->setValue(symbol); }

// A level chosen in the level box as the user chooses it.
void chooseLevel(dlgBazaUzyt &d, const QString &level)
{
    d.cmbUpraw->setValue(level);
    // The level box is set first and then activated is raised with its current index, so whatever
    // the dialog connects to activated runs as it would for a user's pick; the stored level the
    // tests check comes from that.
    emit d.cmbUpraw->activated(d.cmbUpraw->currentIndex());
}

// Typing into a box (marks it edited, as a key press does).
void type(QLineEdit *e, const QString &text)
{
    // QLineEdit::setText resets the modified flag to false, so it is set again afterwards; the
    // tests rely on the flag to tell an edited box from one only filled in by the dialog.
    e->setText(text);
    e->setModified(true);
}

void setAccess(dlgBazaDostep &a, const QHash<QString, QString> &byKey)
{
    // Rows of the access grid are numbered from 1 to Rows() inclusive. Every row is written, so a
    // key missing from byKey, or mapped to an empty text, gets a null value and goes back to
    // having no choice; setAccess(a, {}) clears them all.
    for (int i = 1; i <= a.parDostep->Rows(); ++i) {
        const QString v = byKey.value(a.parDostep->rowInfo(i).key);
        a.parDostep->setRowValue(i, v.isEmpty() ? QVariant() : QVariant(v));
    }
}

QHash<QString, QString> accessShown(dlgBazaDostep &a)
{
    QHash<QString, QString> out;
    // Reads what the dialog holds through rows(), keyed by each row's klucz with its wybor as
    // value, so tests can look a choice up by register key.
    for (const DostepDoRejestru &r : a.rows())
        out.insert(r.klucz, r.wybor);
    return out;
}

} // namespace

class TstUsersOkna : public QObject {
    Q_OBJECT
private slots:
    // From init on, an error report fails the running test through FailOnErrorReport; tests that
    // expect reports create an ErrorCapture. cleanup sets an empty reporter so nothing carries
    // into the next test.
    void init() { setErrorReporter(lumotest::FailOnErrorReport()); }
    void cleanup() { setErrorReporter({}); }

    // Saving an existing user who would not be an active administrator.
    void adminGuardOnSave_data()
    {
        // Columns: the symbol opened, the two boxes as set before saving, whether BH is made a
        // second administrator first, and whether the save must be refused.
        QTest::addColumn<QString>("edited");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("secondAdmin");
        QTest::addColumn<bool>("refused");
        // Worked case: AD is the only administrator and clears Administrator, so after the save
        // nobody would be an active administrator and the save is refused; the third row saves the
        // same edit because BH then stays an administrator.
        QTest::newRow("the only admin clears Administrator") << "AD" << true << false << false << true;
        QTest::newRow("the only admin clears Aktywny") << "AD" << false << true << false << true;
        QTest::newRow("one of two admins clears Administrator") << "AD" << true << false << true << false;
        QTest::newRow("plain user, AD an active admin") << "JK" << true << false << false << false;
        // "jk" stands for JK after AD was made inactive. Saving JK as a plain user leaves no
        // active administrator and is refused, while the last row makes JK an active administrator
        // himself and is saved.
        QTest::newRow("plain user, nobody an active admin") << "jk" << true << false << false << true;
        QTest::newRow("both boxes checked, nobody an active admin") << "jk" << true << true << false << false;
    }
    void adminGuardOnSave()
    {
        QFETCH(QString, edited);
        QFETCH(bool, active);
        QFETCH(bool, admin);
        QFETCH(bool, secondAdmin);
        QFETCH(bool, refused);
        UsersFixture f;
        // BH is promoted before the dialog is built, so the dialog's lists already see two
        // administrators.
        if (secondAdmin)
            f.db->execute(QStringLiteral("UPDATE dboso SET Admin = 1 WHERE Indoso = 'BH'"));
        if (edited == QLatin1String("jk")) { // "jk": JK while nobody is an active administrator
            edited = QStringLiteral("JK");
            f.db->execute(QStringLiteral("UPDATE dboso SET Aktywny = 0 WHERE Indoso = 'AD'"));
        }
        ScriptedDesktop desk;
        // The refusal message is registered before the dialog acts and answered with Ok; only
        // refused rows register it.
        if (refused)
            desk.expectMessage(UzytkownikTexts::brakAdministratoraZapis(), QString(), MsgAnswer::Ok);
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy, edited);
        // Choosing an existing user fills the symbol box and locks it, so a saved edit never
        // changes the symbol.
        QCOMPARE(d.txtIndoso->text(), edited);
        QVERIFY(!d.txtIndoso->isEnabled());
        d.cbAktywny->setChecked(active);
        d.cbAdmin->setChecked(admin);
        // A typed first name makes the change pending, so the save is a real write that either
        // lands ("Nowe" stored) or is refused.
        type(d.txtImie, QStringLiteral("Nowe"));
        // setChecked does not emit clicked, so the click on the Administrator box is raised by
        // hand with the state just set, letting the dialog react as it would to a mouse click.
        emit d.cbAdmin->clicked(admin);
        QVERIFY(d.pending());

        // The return value tells a saved row (true) from a refused one (false).
        QCOMPARE(d.DodajUzytBazy(), !refused);
        const QString firstName =
            f.scalar(QStringLiteral("SELECT Imie FROM dboso WHERE Indoso = ?"), {edited}).toString();
        // On refusal the file still holds the old first name and the dialog shows the stored user
        // again: Administrator is checked only for AD, and Aktywny is checked.
        if (refused) {
            QVERIFY(firstName != QLatin1String("Nowe"));
            QCOMPARE(d.txtImie->text(), firstName); // the stored user is shown again
            QCOMPARE(d.cbAdmin->isChecked(), edited == QLatin1String("AD"));
            QVERIFY(d.cbAktywny->isChecked());
        } else {
            QCOMPARE(firstName, QStringLiteral("Nowe"));
        }
        // Either outcome leaves nothing pending: a saved edit is written, and a refused one is
        // dropped with the reload.
        QVERIFY(!d.pending());
    }

    // Deleting while nobody else is an active administrator.
    void adminGuardOnDelete_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("refused");
        // Worked cases: with AD the only active administrator, deleting JK is allowed and deleting
        // AD is refused; once BH is also an administrator AD can go, and once AD is inactive even
        // JK's deletion is refused.
        QTest::newRow("plain user, AD active admin") << "JK"
                                                     << "" << false;
        QTest::newRow("the last active admin") << "AD"
                                               << "" << true;
        QTest::newRow("plain user, no active admin") << "JK"
                                                     << "UPDATE dboso SET Aktywny = 0 WHERE Indoso = 'AD'" << true;
        QTest::newRow("an admin while another is one") << "AD"
                                                       << "UPDATE dboso SET Admin = 1 WHERE Indoso = 'BH'" << false;
    }
    void adminGuardOnDelete()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, setup);
        QFETCH(bool, refused);
        UsersFixture f;
        // The setup statement runs on the fixture's connection before the dialog is built, so the
        // dialog's lists already reflect it.
        if (!setup.isEmpty())
            f.db->execute(setup);
        ScriptedDesktop desk;
        if (refused)
            desk.expectMessage(UzytkownikTexts::brakAdministratoraUsun(), QString(), MsgAnswer::Ok);
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy, deleted);
        d.UsunUzytBazy();
        // The user must still be stored exactly when the delete was refused.
        QCOMPARE(f.exists(deleted), refused);
        if (!refused)
            QVERIFY(d.lstUzytBazy->Selected()); // the next user is shown
    }

    // Another station (a second connection) changes or deletes the user
    // shown: the save and the delete write nothing, say so plainly, and the
    // boxes keep what was typed.
    void userChangedElsewhere_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("remove");
        QTest::newRow("changed")
            << "UPDATE dboso SET nazwisko = 'Kowalski' WHERE Indoso = 'JK'"
            << QStringLiteral("Nie można zapisać: na innym stanowisku zmieniono tego użytkownika, odkąd otwarto to "
                              "okno. Nic nie zostało zapisane. Zamknij okno i otwórz tego użytkownika ponownie, aby "
                              "zobaczyć zmianę.")
            << QStringLiteral("Nie można usunąć: na innym stanowisku zmieniono w międzyczasie tego użytkownika. Nic "
                              "nie zostało usunięte. Sprawdź zmianę i zdecyduj ponownie.");
        // The expected texts differ by what the other station did and by operation, and each one
        // is compared whole.
        QTest::newRow("deleted") << "DELETE FROM dboso WHERE Indoso = 'JK'"
                                 << QStringLiteral("Nie można zapisać: na innym stanowisku usunięto tego użytkownika, "
                                                   "odkąd otwarto to okno. Nic nie zostało zapisane. Zamknij okno, "
                                                   "aby zobaczyć zmianę.")
                                 << QStringLiteral("Nie można usunąć: na innym stanowisku usunięto już tego "
                                                   "użytkownika. Nic nie zostało usunięte.");
    }
    void userChangedElsewhere()
    {
        QFETCH(QString, other);
        QFETCH(QString, save);
        QFETCH(QString, remove);
        UsersFixture f;
        ScriptedDesktop desk;
        ErrorCapture errors;
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy, QStringLiteral("JK"));
        // Only the phone box is typed; the checks below show that this text stays in the dialog
        // and never reaches the file.
        type(d.txtTelefon, QStringLiteral("601 000 000"));
        // A second connection to the same file plays the other station. Its change comes after the
        // user is shown and the phone typed, so the dialog's copy is out of date.
        auto inne = Database::open(f.path);
        inne->execute(other);
        // The snapshot joins every symbol with its surname, so any write by the dialog to those
        // columns would change it.
        const QVariant before = inne->scalar(QStringLiteral("SELECT group_concat(Indoso || nazwisko) FROM dboso"));

        // Save first, delete second: the reports are compared by position, so this order must
        // match the order of the expected texts.
        QVERIFY(!d.DodajUzytBazy());
        d.UsunUzytBazy();
        // One report per refused operation, each with its exact text.
        QCOMPARE(errors.reports.size(), 2);
        QCOMPARE(errors.reports[0].error.description, save);
        QCOMPARE(errors.reports[1].error.description, remove);
        QCOMPARE(d.txtTelefon->text(), QStringLiteral("601 000 000"));
        QCOMPARE(inne->scalar(QStringLiteral("SELECT group_concat(Indoso || nazwisko) FROM dboso")), before);
        // No row carries the typed phone, so the refused save wrote none of its columns.
        QVERIFY(!inne->scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Telefon = '601 000 000'")).isValid());
    }

    // After a refusal because another station renamed or deleted the user,
    // the dialog reads its lists again: the new name is listed, a deleted
    // user is gone. Closing with typed changes asks whether to save; "Tak" is
    // refused again and the dialog asks whether to close without them, so
    // that it never comes round to the same question. A refused delete (with
    // nothing typed) keeps the place: the user with his new name, or the
    // neighbour of the deleted one; nothing is left to save.
    void userReadAgainAfterARefusal_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("shown"); // after the refused delete
        QTest::newRow("renamed") << "UPDATE dboso SET nazwisko = 'Kowalski' WHERE Indoso = 'JK'"
                                 << QStringLiteral("JK");
        QTest::newRow("deleted") << "DELETE FROM dboso WHERE Indoso = 'JK'" << QStringLiteral("BH");
    }
    void userReadAgainAfterARefusal()
    {
        QFETCH(QString, other);
        QFETCH(QString, shown);
        // The row kind is taken from the statement: an UPDATE is the rename, and anything else is
        // the delete.
        const bool renamed = other.startsWith(QLatin1String("UPDATE"));
        // Joins the text of every entry with '|' so that one contains() call finds a surname in
        // any entry.
        auto listed = [](KvlList *l) {
            QStringList out;
            for (int i = 0; i < l->ListCount(); ++i)
                out << l->ItemText(i);
            return out.join(QLatin1Char('|'));
        };
        {
            // Each half gets its own fixture and dialog, so the refused close and the refused
            // delete start from the same stored users.
            UsersFixture f;
            ScriptedDesktop desk;
            ErrorCapture errors;
            dlgBazaUzyt d;
            d.UstawListy();
            choose(d.lstUzytBazy, QStringLiteral("JK"));
            type(d.txtTelefon, QStringLiteral("601 000 000"));
            // setText does not emit textEdited, so it is raised by hand; pending() must be true
            // before closing.
            emit d.txtTelefon->textEdited(d.txtTelefon->text());
            QVERIFY(d.pending());
            auto inne = Database::open(f.path);
            inne->execute(other);
            // Two questions in order. The save question is answered Yes and the save is refused as
            // a write conflict. The row-changed close question is also answered Yes, so Zamknij
            // returns true without the typed phone being stored.
            desk.expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), QStringLiteral("Użytkownicy"),
                               MsgAnswer::Yes);
            desk.expectMessage(RowChangedCloseText(), QStringLiteral("Użytkownicy"), MsgAnswer::Yes);
            QVERIFY(d.Zamknij());
            desk.verifyDone();
            QCOMPARE(errors.reports.size(), 1);
            QVERIFY(IsWriteConflict(errors.reports[0].error));
            // The lists were read again: the renamed row lists Kowalski among 3 users, and the
            // deleted row lists only 2.
            QCOMPARE(listed(d.lstUzytBazy).contains(QLatin1String("Kowalski")), renamed);
            QCOMPARE(d.lstUzytBazy->ListCount(), renamed ? 3 : 2);
            QVERIFY(!inne->scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Telefon = '601 000 000'")).isValid());
        }
        {
            UsersFixture f;
            ScriptedDesktop desk;
            ErrorCapture errors;
            dlgBazaUzyt d;
            d.UstawListy();
            choose(d.lstUzytBazy, QStringLiteral("JK"));
            auto inne = Database::open(f.path);
            inne->execute(other);
            // Nothing was typed here, so only the delete is tried, and it is refused as a
            // conflict.
            d.UsunUzytBazy();
            QCOMPARE(errors.reports.size(), 1);
            QVERIFY(IsWriteConflict(errors.reports[0].error));
            // The place is kept: JK with his new surname after a rename, or BH as the neighbour
            // after JK was deleted elsewhere. The symbol box agrees with the list.
            QCOMPARE(d.lstUzytBazy->Value().toString(), shown);
            QCOMPARE(d.txtIndoso->text(), shown);
            if (renamed)
                QCOMPARE(d.txtNazwisko->text(), QStringLiteral("Kowalski"));
            QVERIFY(!d.pending());
            // Nothing is pending, so closing registers no question.
            QVERIFY(d.Zamknij()); // no question
            desk.verifyDone();
            // The count shows the dialog deleted nothing itself: 3 users after the rename, 2 after
            // the other station's delete.
            QCOMPARE(inne->scalar(QStringLiteral("SELECT count(*) FROM dboso")).toInt(), renamed ? 3 : 2);
        }
    }

    void newUserAndDuplicateSymbol()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        dlgBazaUzyt d;
        d.UstawListy();
        // New-user mode starts with the password button locked and the user active but not an
        // administrator.
        d.NowyClick();
        QVERIFY(d.newUserMode());
        QVERIFY(!d.cmdHaslo->isEnabled());
        QVERIFY(d.cbAktywny->isChecked() && !d.cbAdmin->isChecked());

        // A symbol in use, in other letters' case too, is refused and nothing changes.
        type(d.txtIndoso, QStringLiteral("jk"));
        type(d.txtNazwisko, QStringLiteral("Nowak"));
        // The duplicate message quotes the symbol as typed, "jk", even though the stored symbol is
        // JK.
        desk.expectMessage(UzytkownikTexts::symbolZajety(QStringLiteral("jk")), QString(), MsgAnswer::Ok);
        // The refused save leaves JK's surname as Kowal and keeps the dialog in new-user mode, so
        // the typed boxes can still be corrected.
        QVERIFY(!d.DodajUzytBazy());
        QCOMPARE(f.scalar(QStringLiteral("SELECT nazwisko FROM dboso WHERE Indoso = 'JK'")).toString(),
                 QStringLiteral("Kowal"));
        QVERIFY(d.newUserMode());

        // Only the symbol is retyped, while the dialog is still in new-user mode after the
        // refusal.
        type(d.txtIndoso, QStringLiteral("AN"));
        QVERIFY(d.DodajUzytBazy());
        QVERIFY(f.exists(QStringLiteral("AN")));
        // After the save the dialog leaves new-user mode, selects AN and unlocks the password
        // button; the haslo column stays NULL.
        QVERIFY(!d.newUserMode());
        QCOMPARE(d.lstUzytBazy->Value().toString(), QStringLiteral("AN"));
        QVERIFY(d.cmdHaslo->isEnabled());
        QVERIFY(f.scalar(QStringLiteral("SELECT haslo FROM dboso WHERE Indoso = 'AN'")).isNull());
        // The new user became a candidate for the program at once.
        bool listed = false;
        // Every candidate entry is checked by value, since AN's position in the list is not fixed.
        for (int i = 0; i < d.lstUzytBazy2->ListCount(); ++i)
            listed |= d.lstUzytBazy2->ItemValue(i).toString() == QLatin1String("AN");
        QVERIFY(listed);
    }

    void programUsersAndLevels()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        dlgBazaUzyt d;
        d.UstawListy();
        // Only the administrator works in the program at first.
        QCOMPARE(d.lstUzytProg->ListCount(), 1);
        choose(d.lstUzytProg, QStringLiteral("AD"));
        // AD's level shows E+W, and the level box and remove button stay locked for him.
        QCOMPARE(d.cmbUpraw->Value().toString(), QStringLiteral("E+W"));
        QVERIFY(!d.cmbUpraw->isEnabled());
        QVERIFY(!d.cmdUsunUrz->isEnabled());

        choose(d.lstUzytBazy2, QStringLiteral("JK"));
        // Adding JK stores E+W as his starting level, selects him and unlocks the level box and
        // the remove button.
        d.WpiszUzytProg();
        QCOMPARE(f.level(QStringLiteral("JK")).toString(), QStringLiteral("E+W"));
        QCOMPARE(d.lstUzytProg->Value().toString(), QStringLiteral("JK"));
        QVERIFY(d.cmbUpraw->isEnabled() && d.cmdUsunUrz->isEnabled());

        // A level choice is stored at once, with no save step.
        chooseLevel(d, QStringLiteral("P+W"));
        QCOMPARE(f.level(QStringLiteral("JK")).toString(), QStringLiteral("P+W"));
        // Adding him again keeps his level.
        d.WpiszUzytProg();
        QCOMPARE(f.level(QStringLiteral("JK")).toString(), QStringLiteral("P+W"));
        QCOMPARE(d.cmbUpraw->Value().toString(), QStringLiteral("P+W"));

        // Removing him deletes his level row, and only AD is left in the list.
        d.UsunUzytProg();
        QVERIFY(!f.level(QStringLiteral("JK")).isValid());
        QCOMPARE(d.lstUzytProg->ListCount(), 1);

        // No level is ever stored for an administrator, and "<-" leaves him.
        QVERIFY(!UzytkownikProgramuPoziomZapisz(*f.db, QStringLiteral("AD"), QStringLiteral("P"),
                                                lumo::RowImage::Unchecked()));
        choose(d.lstUzytProg, QStringLiteral("AD"));
        d.UsunUzytProg();
        QCOMPARE(d.lstUzytProg->ListCount(), 1);
    }

    void ownDocumentsFlag()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        // JK is made a program user through the engine before the dialog opens, so the dialog
        // finds him already listed.
        UzytkownikProgramuDodaj(*f.db, QStringLiteral("JK"));
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytProg, QStringLiteral("JK"));
        QCOMPARE(f.par(QStringLiteral("USEREDJK")).toString(), QString()); // added empty when shown
        QVERIFY(d.cbWlasne->isEnabled() && !d.cbWlasne->isChecked());

        // Each click stores the new state at once, 1, 0 and then 1 again, with no save step in
        // between; the key is USERED followed by the symbol.
        d.cbWlasne->click();
        QCOMPARE(f.par(QStringLiteral("USEREDJK")).toString(), QStringLiteral("1"));
        d.cbWlasne->click();
        QCOMPARE(f.par(QStringLiteral("USEREDJK")).toString(), QStringLiteral("0"));
        d.cbWlasne->click();
        QCOMPARE(f.par(QStringLiteral("USEREDJK")).toString(), QStringLiteral("1"));

        // A level without "E" clears the flag, stores "0" and locks the box.
        chooseLevel(d, QStringLiteral("P"));
        QVERIFY(!d.cbWlasne->isChecked() && !d.cbWlasne->isEnabled());
        QCOMPARE(f.par(QStringLiteral("USEREDJK")).toString(), QStringLiteral("0"));
        // EDW contains E, so the box is unlocked again, but it stays unchecked after the level P
        // cleared it.
        chooseLevel(d, QStringLiteral("EDW"));
        QVERIFY(d.cbWlasne->isEnabled() && !d.cbWlasne->isChecked());
    }

    void accessRoundTrip()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        {
            // Scoped so that this dialog is gone before the stored parameters are read back.
            dlgBazaDostep a;
            // The third argument is the symbol and the shown name separated by a tab; the name box
            // shows the part after the tab.
            a.Odczyt(QStringLiteral("LU"), QStringLiteral("JK"), QStringLiteral("JK\tKowal Jan"));
            QCOMPARE(a.txtUser->text(), QStringLiteral("Kowal Jan"));
            // Three registers, and row 1 is a combo showing the no-choice text "(wg uprawnień)"
            // before anything is chosen.
            QCOMPARE(a.parDostep->Rows(), 3);
            auto *cell = qobject_cast<KvlCombo *>(a.parDostep->cell(1));
            QVERIFY(cell);
            QCOMPARE(cell->currentText(), QStringLiteral("(wg uprawnień)"));
            QCOMPARE(a.parDostep->rowInfo(1).caption, QStringLiteral("Dokumenty kasowe / Kasa główna"));
            // Worked example: 3→e and 5→p go into UPRJKswrka as key plus letter, each ended by a
            // comma ("3e,5p,"). 7→x goes into WYKJKswrka as the key alone ("7,").
            setAccess(a, {{"3", "e"}, {"5", "p"}, {"7", "x"}});
            QVERIFY(a.OkClick());
        }
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QStringLiteral("3e,5p,"));
        QCOMPARE(f.par(QStringLiteral("WYKJKswrka")).toString(), QStringLiteral("7,"));

        dlgBazaDostep again;
        again.Odczyt(QStringLiteral("LU"), QStringLiteral("JK"), QStringLiteral("JK\tKowal Jan"));
        // A new dialog reads both stored lists back, and each register shows the choice stored for
        // it.
        const QHash<QString, QString> shown = accessShown(again);
        QCOMPARE(shown.value("3"), QStringLiteral("e"));
        QCOMPARE(shown.value("5"), QStringLiteral("p"));
        QCOMPARE(shown.value("7"), QStringLiteral("x"));

        // Cancel stores nothing; back to "(wg uprawnień)" empties both lists.
        setAccess(again, {});
        // Cancel after clearing every row leaves the stored list untouched.
        again.AnulujClick();
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QStringLiteral("3e,5p,"));
        dlgBazaDostep third;
        third.Odczyt(QStringLiteral("LU"), QStringLiteral("JK"), QStringLiteral("JK\tKowal Jan"));
        setAccess(third, {});
        // A third dialog with every row cleared and OK stores empty texts under both keys.
        QVERIFY(third.OkClick());
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QString());
        QCOMPARE(f.par(QStringLiteral("WYKJKswrka")).toString(), QString());
    }

    // A list longer than the stored width is refused as a whole: cutting it
    // would lose the last digit of a key and hide another register.
    void accessListTooLongRefused()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        // The registers are replaced by 50 with six-digit keys 100000 to 100049, named Kasa 00 to
        // Kasa 49 (two digits, zero-padded).
        f.db->execute(QStringLiteral("DELETE FROM swrka"));
        for (int i = 0; i < 50; ++i)
            f.db->execute(QStringLiteral("INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (?, ?, 'S', 'PLN')"),
                          {100000 + i, QStringLiteral("Kasa %1").arg(i, 2, 10, QLatin1Char('0'))});
        // A short list is stored first, to show that the refused OK leaves it unchanged.
        BaseParSave(f.db, QStringLiteral("UPRJKswrka"), QStringLiteral("100001e,"));
        dlgBazaDostep a;
        a.Odczyt(QStringLiteral("LU"), QStringLiteral("JK"), QStringLiteral("JK\tKowal Jan"));
        QHash<QString, QString> all;
        for (int i = 0; i < 50; ++i)
            all.insert(QString::number(100000 + i), QStringLiteral("e")); // 50 × "100000e," = 400 characters
        setAccess(a, all);
        // The message carries the refused length, 400, under the access dialog's title.
        desk.expectMessage(UzytkownikTexts::dostepZaDlugi(400), QStringLiteral("Dostęp użytkownika do rejestrów"),
                           MsgAnswer::Ok);
        // OK returns false and stores neither list: UPR keeps "100001e," and WYK stays empty.
        QVERIFY(!a.OkClick());
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QStringLiteral("100001e,"));
        QCOMPARE(f.par(QStringLiteral("WYKJKswrka")).toString(), QString());
    }

    // Deleting a user takes his rights with him: a new user of the same
    // symbol starts with none.
    void deletedUserLeavesNothing()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        // The Modal is created before the users dialog, so its runner is in place when
        // RejestryClick runs and is restored only after that dialog is destroyed. Its one step
        // picks e for register 3 and x for 7 and confirms.
        Modal modal;
        modal.then([](QWidget *w) {
            auto *a = qobject_cast<dlgBazaDostep *>(w);
            QVERIFY(a);
            setAccess(*a, {{"3", "e"}, {"7", "x"}});
            QVERIFY(a->OkClick());
        });
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy2, QStringLiteral("JK"));
        d.WpiszUzytProg();
        // The level goes through P+W and ends at E+W, which contains E, so the own-documents box
        // is enabled when it is clicked.
        chooseLevel(d, QStringLiteral("P+W"));
        chooseLevel(d, QStringLiteral("E+W"));
        d.cbWlasne->click();
        // The registers button opens exactly one modal dialog, the access dialog.
        d.RejestryClick();
        QCOMPARE(modal.shown, QStringList{QStringLiteral("dlgBazaDostep")});
        // A right for another program (FK) is written directly, to show that the delete touches
        // only this program's rows.
        f.db->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('JK', 'FK', 'P')"));
        // Only 3e is in the UPR list, because register 7's x went to the WYK list.
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QStringLiteral("3e,"));

        choose(d.lstUzytBazy, QStringLiteral("JK"));
        d.UsunUzytBazy();
        QVERIFY(!f.exists(QStringLiteral("JK")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM dbupr WHERE Indoso = 'JK' AND Indprg = 'LU'")).toInt(),
                 0);
        // Another program's rights are that program's to manage.
        QCOMPARE(f.scalar(QStringLiteral("SELECT Poziom FROM dbupr WHERE Indoso = 'JK' AND Indprg = 'FK'")).toString(),
                 QStringLiteral("P"));
        // Each parameter must be absent, not just empty: the check is !isValid(), stronger than
        // the empty-text comparison used for a freshly shown user.
        for (const char *key : {"UPRJKswrka", "WYKJKswrka", "USEREDJK"})
            QVERIFY2(!f.par(QString::fromLatin1(key)).isValid(), key);
        QCOMPARE(d.lstUzytProg->ListCount(), 1); // the lists followed

        // A new user with the same symbol JK is created next and must start with none of the old
        // rights.
        d.NowyClick();
        type(d.txtIndoso, QStringLiteral("JK"));
        type(d.txtNazwisko, QStringLiteral("Jasny"));
        QVERIFY(d.DodajUzytBazy());
        QCOMPARE(d.lstUzytProg->ListCount(), 1); // not a program user
        QVERIFY(!f.level(QStringLiteral("JK")).isValid());
        QVERIFY(!WlasneDokumentyCzytaj(*f.db, QStringLiteral("JK")));
        // Every register row read for the new JK has an empty choice.
        for (const DostepDoRejestru &r : DostepCzytaj(*f.db, QStringLiteral("LU"), QStringLiteral("JK")))
            QCOMPARE(r.wybor, QString());
    }

    // What a "P+W" user may change per register after the access dialog.
    void viewUserPerRegister_data()
    {
        QTest::addColumn<int>("registerId");
        QTest::addColumn<bool>("readOnly");
        // Worked rows: register 3 with e is editable for a P+W user; 5 with p and 7 with x stay
        // read-only; 9, with no stored choice, is read-only as the level says.
        QTest::newRow("Edycja lifts the view level") << 3 << false;
        QTest::newRow("Podgląd") << 5 << true;
        QTest::newRow("Brak: hidden, the level decides") << 7 << true;
        QTest::newRow("no choice: the level decides") << 9 << true;
    }
    void viewUserPerRegister()
    {
        QFETCH(int, registerId);
        QFETCH(bool, readOnly);
        UsersFixture f;
        RecordingHooks hooks;
        ScriptedDesktop desk;
        // Register 9 is added so that one register has no stored choice at all.
        f.db->execute(
            QStringLiteral("INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES (9, 'Kasa nowa', 'S', 'PLN')"));
        UzytkownikProgramuDodaj(*f.db, QStringLiteral("JK"));
        QVERIFY(UzytkownikProgramuPoziomZapisz(*f.db, QStringLiteral("JK"), QStringLiteral("P+W"),
                                               lumo::RowImage::Unchecked()));
        dlgBazaDostep a;
        a.Odczyt(QStringLiteral("LU"), QStringLiteral("JK"), QStringLiteral("JK\tKowal Jan"));
        setAccess(a, {{"3", "e"}, {"5", "p"}, {"7", "x"}});
        QVERIFY(a.OkClick());

        // After JK is logged in, the program-wide check says read-only (P+W), the per-register
        // check follows the stored choice, and printing stays allowed.
        QVERIFY(BaseSetUser(f.db, QStringLiteral("JK")));
        QCOMPARE(BaseUser().level, QStringLiteral("P+W"));
        QVERIFY(UserReadOnly());
        QCOMPARE(UserReadOnly(QStringLiteral("swrka"), registerId), readOnly);
        QVERIFY(UserCanPrint());
    }

    // The stored password is never shown; it changes only when the boxes are edited.
    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("typed");  // "-": the boxes are left as shown
        QTest::addColumn<QString>("stored"); // "-": no password
        // Worked rows: leaving the boxes as shown keeps tajne1; emptying both stores no password
        // (NULL); typing nowe22 in both stores nowe22.
        QTest::newRow("left as shown") << "-"
                                       << "tajne1";
        QTest::newRow("both emptied") << ""
                                      << "-";
        QTest::newRow("a new one") << "nowe22"
                                   << "nowe22";
    }
    void passwordNeverShown()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        UsersFixture f;
        ScriptedDesktop desk;
        // The password is stored before the dialog opens, so the password dialog has a stored
        // value to hide.
        QVERIFY(UserPasswordSave(*f.db, QStringLiteral("JK"), QStringLiteral("tajne1")));
        Modal modal;
        modal.then([&](QWidget *w) {
            auto *h = qobject_cast<dlgBazaHaslo *>(w);
            QVERIFY(h);
            QCOMPARE(h->windowTitle(), QStringLiteral("Hasło: Kowal Jan"));
            // The boxes hold a filler that is not empty and never contains the stored password,
            // and both boxes hold the same filler.
            QVERIFY(!h->txtOpis->text().isEmpty());
            QVERIFY(!h->txtOpis->text().contains(QLatin1String("tajne")));
            QCOMPARE(h->txtHaslo->text(), h->txtOpis->text());
            // Both boxes are typed with the modified flag set; "-" leaves them exactly as the
            // dialog filled them.
            if (typed != QLatin1String("-")) {
                type(h->txtOpis, typed);
                type(h->txtHaslo, typed);
            }
            h->OkClick();
        });
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy, QStringLiteral("JK"));
        d.HasloClick();
        QCOMPARE(modal.shown.size(), 1);
        // The stored value is decoded back to plain text for the comparison; a cleared password
        // reads as NULL.
        const QVariant haslo = f.scalar(QStringLiteral("SELECT haslo FROM dboso WHERE Indoso = 'JK'"));
        if (stored == QLatin1String("-"))
            QVERIFY(haslo.isNull());
        else
            QCOMPARE(PasswordPlain(UserPasswordDecodeStored(haslo)), stored);
    }

    void closingWithPendingChanges()
    {
        UsersFixture f;
        ScriptedDesktop desk;
        dlgBazaUzyt d;
        d.UstawListy();
        choose(d.lstUzytBazy, QStringLiteral("BH"));
        type(d.txtTelefon, QStringLiteral("123"));
        // The typed phone and the textEdited raised by hand make the change pending.
        emit d.txtTelefon->textEdited(QStringLiteral("123"));
        // Cancel keeps the dialog open: Zamknij returns false and the phone is not yet stored.
        desk.expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), QStringLiteral("Użytkownicy"),
                           MsgAnswer::Cancel);
        QVERIFY(!d.Zamknij());
        // Asked again, Yes stores the phone and Zamknij returns true.
        desk.expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), QStringLiteral("Użytkownicy"),
                           MsgAnswer::Yes);
        QVERIFY(d.Zamknij());
        QCOMPARE(f.scalar(QStringLiteral("SELECT Telefon FROM dboso WHERE Indoso = 'BH'")).toString(),
                 QStringLiteral("123"));
    }
};

LUMO_TEST(TstUsersOkna)
#include "tst_usersokna.moc"
