// The users' procedures without windows: the administrator guard under the
// write lock, the refusals as the user reads them, the stored access lists
// and what the stored rights mean to UserReadOnly (the dialogs:
// admin/tst_usersokna.cpp).
#include "engine/admin/users.h"
#include "common/loginfixture.h"
#include "common/otherstation.h"
#include "common/errorcapture.h"
#include "common/testregistry.h"
#include "common/usersfixture.h"
#include "core/database.h"
#include "core/login.h"
#include "core/session.h"

#include <QTest>

using namespace lumo;
using namespace lumotest;
using userstest::UsersFixture;

// Each slot builds its own UsersFixture, so the users, rights and parameters one slot writes are
// gone in the next; the error reporter set in init is the only state shared between slots.
class TstUsers : public QObject {
    Q_OBJECT
private slots:
    // Every slot runs with lumotest::FailOnErrorReport() as the error reporter, and cleanup puts
    // an empty reporter back so the next test class does not inherit it.
    void init() { setErrorReporter(lumotest::FailOnErrorReport()); }
    void cleanup() { setErrorReporter({}); }

    // Another station takes away the other administrator while this one
    // waits for the write lock: the guard is asked again under it, so the
    // database never ends without an administrator.
    void adminGuardUnderTheLock_data()
    {
        // true runs UzytkownikUsun on AD and false saves AD with its administrator mark cleared;
        // both must be refused with their own wording.
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("save without the administrator mark") << false;
    }
    void adminGuardUnderTheLock()
    {
        QFETCH(bool, deleting);
        UsersFixture f;
        // With BH as a second administrator, a check made before the lock still sees two
        // administrators and lets AD's change go ahead, so only the check repeated under the lock
        // can see that BH is gone.
        f.db->execute(QStringLiteral("UPDATE dboso SET Admin = 1 WHERE Indoso = 'BH'"));
        // AD's row as it was read before the other station acts; the delete gets it as the state
        // the user saw.
        const RowImage adRow = UzytkownikObraz(*f.db, QStringLiteral("AD"));
        // The other station is a separate process running the delete of BH; letGo below is tied to
        // it, and letGo.waited() proves this station really waited for its lock.
        OtherStation other(f.path, QStringLiteral("DELETE FROM dboso WHERE Indoso = 'BH'"), OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other);
        if (deleting) {
            QCOMPARE(UzytkownikUsun(*f.db, QStringLiteral("AD"), adRow), UzytkownikTexts::brakAdministratoraUsun());
        } else {
            UzytkownikDane u;
            QVERIFY(UzytkownikCzytaj(*f.db, QStringLiteral("AD"), u));
            u.admin = false;
            // false marks a save of an existing user; refusalsAsWritten passes true for a new one.
            const UzytkownikZapisWynik r = UzytkownikZapisz(*f.db, u, false);
            QCOMPARE(r.status, UzytkownikZapisStatus::BrakAdministratora);
            QCOMPARE(r.message, UzytkownikTexts::brakAdministratoraZapis());
        }
        // Once the other station has finished, BH is gone and exactly one active administrator
        // must be left, which can only be AD.
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(letGo.waited());
        QVERIFY(!f.exists(QStringLiteral("BH")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Admin <> 0 AND Aktywny <> 0")).toInt(), 1);
    }

    // DostepWybor looks up an id in a list of id-plus-letter entries, each ended by a comma, and
    // in a list of hidden ids.
    void accessChoiceFindsWholeIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("choice");
        // "1" must match the entry "1e," and not the start of "11p,", so the lookup compares whole
        // ids.
        QTest::newRow("1 beside 11") << "1"
                                     << "1e,11p,"
                                     << ""
                                     << "e";
        QTest::newRow("11 beside 1") << "11"
                                     << "1e,11p,"
                                     << ""
                                     << "p";
        // "1" is only the tail of "21" and not in "31,", so nothing is found and the choice is the
        // empty text.
        QTest::newRow("1 not in 21") << "1"
                                     << "21e,"
                                     << "31,"
                                     << "";
        // An id that is in both lists takes its letter from the rights list.
        QTest::newRow("rights before hidden") << "4"
                                              << "4p,"
                                              << "4,"
                                              << "p";
        // An id found only in the hidden list gives "x".
        QTest::newRow("hidden") << "4"
                                << ""
                                << "2,4,"
                                << "x";
    }
    void accessChoiceFindsWholeIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, rights);
        QFETCH(QString, hidden);
        QFETCH(QString, choice);
        QCOMPARE(DostepWybor(id, rights, hidden), choice);
    }

    // An administrator works with "E+W" whatever rights row is left over.
    void administratorAlwaysFullRights()
    {
        UsersFixture f;
        RecordingHooks hooks;
        // A leftover rights row with level P for the administrator, which must not lower what he
        // gets.
        f.db->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('AD', 'LU', 'P')"));
        QCOMPARE(UzytkownikProgramuPoziom(*f.db, QStringLiteral("AD")), QStringLiteral("E+W"));
        // BaseSetUser makes AD the session user, so BaseUser(), UserReadOnly and UserCanPrint read
        // what was stored for him.
        QVERIFY(BaseSetUser(f.db, QStringLiteral("AD")));
        QCOMPARE(BaseUser().level, QStringLiteral("E+W"));
        QVERIFY(!UserReadOnly());
        QVERIFY(UserCanPrint());
    }

    // Each refusal as the user reads it; nothing is written.
    void refusalsAsWritten()
    {
        UsersFixture f;
        UzytkownikDane ad;
        QVERIFY(UzytkownikCzytaj(*f.db, QStringLiteral("AD"), ad));
        // Clearing the mark of the only administrator is refused on save, and the delete just
        // below is refused with the matching wording.
        ad.admin = false;
        UzytkownikZapisWynik r = UzytkownikZapisz(*f.db, ad, false);
        QCOMPARE(r.status, UzytkownikZapisStatus::BrakAdministratora);
        QCOMPARE(r.message, QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                                           "administratora. Dane nie mogą zostać zmienione."));
        QCOMPARE(UzytkownikUsun(*f.db, QStringLiteral("AD"), ad.odczyt),
                 QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                                "administratora. Użytkownik nie może zostać usunięty."));
        // The refusals wrote nothing: AD's Admin column is still 1.
        QCOMPARE(f.scalar(QStringLiteral("SELECT Admin FROM dboso WHERE Indoso = 'AD'")).toInt(), 1);

        UzytkownikDane nowy;
        // The lower-case "jk" collides with the existing user "JK", so the symbol check does not
        // tell case apart.
        nowy.symbol = QStringLiteral("jk");
        nowy.nazwisko = QStringLiteral("Nowak");
        r = UzytkownikZapisz(*f.db, nowy, true);
        QCOMPARE(r.status, UzytkownikZapisStatus::SymbolZajety);
        QCOMPARE(r.message, QStringLiteral("Symbol użytkownika „jk” jest już zajęty przez innego użytkownika bazy. "
                                           "Wpisz inny symbol."));
        // A symbol of spaces only counts as missing.
        nowy.symbol = QStringLiteral("  ");
        r = UzytkownikZapisz(*f.db, nowy, true);
        QCOMPARE(r.status, UzytkownikZapisStatus::BrakSymbolu);
        QCOMPARE(r.message, QStringLiteral("Wpisz symbol użytkownika."));
        // Still the fixture's three users, and JK's surname is untouched by the refused saves.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM dboso")).toInt(), 3);
        QCOMPARE(f.scalar(QStringLiteral("SELECT nazwisko FROM dboso WHERE Indoso = 'JK'")).toString(),
                 QStringLiteral("Kowal"));

        // 46 registers of 8 characters each ("100000e,") make 368: more than dbpar keeps.
        BaseParSave(f.db, QStringLiteral("UPRJKswrka"), QStringLiteral("3e,"));
        // Each row's register key is a six-digit number, 100000 to 100045.
        QVector<DostepDoRejestru> rows;
        for (int i = 0; i < 46; ++i)
            rows.append({QStringLiteral("Dokumenty kasowe / Kasa"), QString::number(100000 + i), QStringLiteral("e"),
                         QStringLiteral("swrka")});
        // The message gives the list's length, 368, against the limit of 255.
        QCOMPARE(DostepZapisz(*f.db, QStringLiteral("LU"), QStringLiteral("JK"), rows),
                 QStringLiteral("Ustawień dostępu do rejestrów jest za dużo, aby je zapisać (lista ma 368 znaków, "
                                "można zapisać najwyżej 255). Ustaw „(wg uprawnień)” przy części rejestrów. "
                                "Dostęp nie został zmieniony."));
        // The value stored before the refused call is still there, so a refused DostepZapisz
        // leaves dbpar as it was.
        QCOMPARE(f.par(QStringLiteral("UPRJKswrka")).toString(), QStringLiteral("3e,"));
    }
};

// Registers the class with the project's test registry.
LUMO_TEST(TstUsers)
#include "tst_users.moc"
