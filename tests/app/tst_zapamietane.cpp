// The remembered choices through the real main window start: the register and
// month stored at exit come back at the next start, the working context holds
// them and the cash document list opened then shows that register's month; a
// remembered register that was deleted meanwhile or is hidden from the user
// leaves no register current, without any message.
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "apptestutil.h"
#include "cashdocs/karKADOK.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/login.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "dialogs/modal.h"
#include "lists/listmodel.h"

namespace {

// Null after stop() has deleted the window; start() verifies it is set and stop() checks it before
// use.
lumo::mdiMenu *main() { return lumo::MainWindow(); }

QString stored(const QString &name)
{
    return lumo::RegKeyValueGet(lumo::ProgramKey(), name).value_or(QStringLiteral("<none>"));
}

} // namespace

// Every modal dialog and error report lands in m_reports, and cleanup() requires that list to be
// empty; that is how "without any message" is checked for every row.
class TstZapamietane : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    // Filled by the modal runner and error reporter installed in initTestCase; cleared in init().
    QStringList m_reports;
    // Restored in cleanupTestCase so the hooks do not outlive this test class.
    lumo::ErrorReporterFn m_previousReporter;
    lumo::ModalRunner m_oldModal;

    // A fresh store with the database "A" and the given remembered choices.
    void remember(const QString &rejestr, const QString &miesiac, const QString &rok, const QString &zapisz)
    {
        // The whole tree goes first, so nothing remembered by an earlier data row leaks into the
        // next start.
        lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
        lumo::RegPakietKeyCreate();
        lumo::RegPakietKeyOpen();
        // Start logs in as "AD"; rememberedRegisterNotAvailable switches to "UK" only afterwards.
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
        // Registers database "A" at m_db, which the next line makes the chosen database.
        lumo::RegBaseKeySave(QStringLiteral("A"), m_db);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("A"));
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), rejestr);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Miesiac"), miesiac);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rok"), rok);
        // "1" makes the exit save the choices; "0" leaves the stored values as written here.
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Zapisz przy wyjsciu"), zapisz);
        lumo::RegPakietKeyOpen(); // a new process reads the cache afresh
    }
    // The program as a new process starts it: the cache read afresh, the main window shown.
    void start()
    {
        lumo::RegPakietKeyOpen();
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QVERIFY(lumo::BaseConnected());
        QVERIFY(main());
    }
    void stop()
    {
        // The forms close before the main window, and the window is deleted, so main() is null for
        // the next start.
        if (lumo::mdiMenu *w = main()) {
            lumo::FormCloseAll();
            w->close();
            delete w;
        }
        // The database and the instance listener are released so the next start() finds them free.
        lumo::BaseDisconnect();
        lumo::InstanceStopListening();
    }
    lumo::karKADOK *cashDocuments()
    {
        // The same menu command the user picks; the list is then found by its object name, and the
        // cast gives null if no such window opened.
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        return qobject_cast<lumo::karKADOK *>(lumo::FindWindow(QStringLiteral("karKADOK")));
    }
    static QStringList numbers(lumo::karKADOK *list)
    {
        QStringList out;
        for (int r = 0; r < list->DataSource()->rowCount(); ++r)
            out << list->DataSource()->cellText(r, 3); // the number column
        // Sorted so the comparison does not depend on the list's row order.
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        // The settings store lives in the temporary directory, and Program() is reset, so every
        // start reads only what remember() writes.
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::Program() = lumo::ProgramSettings{};
        m_db = m_dir.filePath(QStringLiteral("A.mdb"));
        // The database is made with program "LU", which user "UK" is given rights to below.
        apptest::makeDb(m_db, {QStringLiteral("LU")});
        lumo::OpenOptions o;
        auto db = lumo::Database::open(m_db, o);
        // Register 4 has a template and sorts first; user "UK" may not see it.
        db->executeScript(QStringLiteral(
            "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, NumEdycja,"
            " NumMiesieczna, NumSzablon) VALUES (4, 'Biuro', 'S', 'PLN', 0, 0, 1, 0, 0, 'Numer/B');"
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('UK', 'Ukryte', '', 1, 0);"
            "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('UK', 'LU', 'E+W');"
            "INSERT INTO dbpar (Indpar, wartosc) VALUES ('WYKUKswrka', '4,');"
            "INSERT INTO dboko (miesiac, rok) VALUES (10, 2026);"
            "INSERT INTO dboko (miesiac, rok) VALUES (11, 2026);"
            "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP');"));
        struct D {
            int reg;
            const char *numer;
            QDate date;
        };
        // Register 2 has two November documents and one October one; registers 1 and 4 have
        // November documents too. A list showing exactly "1" and "2" therefore proves both the
        // register and the month filter, e.g. register 2 in 11.2026 drops "3" (October) and
        // "1/2026" (register 1).
        const D docs[] = {{2, "1", QDate(2026, 11, 3)},
                          {2, "2", QDate(2026, 11, 20)},
                          {2, "3", QDate(2026, 10, 5)},
                          {1, "1/2026", QDate(2026, 11, 4)},
                          {4, "1/B", QDate(2026, 11, 6)}};
        for (const D &d : docs)
            db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, "
                                       "SaldoPocz, SaldoKonc) VALUES (?, ?, ?, ?, ?, 'KP', 1, ?, 0, ?)"),
                        {d.reg, QString::fromLatin1(d.numer), d.date, d.date.month(), d.date.year(),
                         QVariant::fromValue(lumo::Currency::fromInt(10)),
                         QVariant::fromValue(lumo::Currency::fromInt(10))});
        // Closed so the program opens the file itself at start.
        db.reset();
        // Any modal is recorded and, if it is a dialog, rejected, so nothing blocks the test and
        // cleanup() still fails on it.
        m_oldModal = lumo::setModalRunner([this](QWidget *w, QWidget *) {
            m_reports << QStringLiteral("modal:") + w->objectName();
            if (auto *dlg = qobject_cast<QDialog *>(w))
                dlg->reject();
        });
        m_previousReporter = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QLatin1Char(' ') + e.description;
        });
    }
    void cleanupTestCase()
    {
        lumo::setErrorReporter(m_previousReporter);
        lumo::setModalRunner(m_oldModal);
        lumo::WorkingContextClear();
        // Puts back the run settings the tests changed; it fails the case if that does not
        // succeed.
        QVERIFY(lumotest::RestoreRunSettings());
    }
    void init() { m_reports.clear(); }
    void cleanup()
    {
        stop();
        // The reports are joined into the failure text so the unexpected message is shown.
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }

    // The remembered register is current after the start, whichever it is.
    void rememberedRegisterIsCurrent_data()
    {
        QTest::addColumn<QString>("rejestr");
        QTest::addColumn<int>("indrka");
        QTest::addColumn<QString>("nazwa");
        // Each row remembers a different register, so the result cannot come from the register
        // that would be current by default.
        QTest::newRow("first by key") << "1" << 1 << "Kasa główna";
        QTest::newRow("second") << "2" << 2 << "Kasa walutowa";
        QTest::newRow("first by name") << "4" << 4 << "Biuro";
    }
    void rememberedRegisterIsCurrent()
    {
        QFETCH(QString, rejestr);
        QFETCH(int, indrka);
        QFETCH(QString, nazwa);
        // Save at exit off: this case only reads what is stored.
        remember(rejestr, QStringLiteral("11"), QStringLiteral("2026"), QStringLiteral("0"));
        start();
        // The combo and the working context must agree on both key and name.
        QCOMPARE(main()->cmbKasaRejestr()->Value().toLongLong(), qint64(indrka));
        QCOMPARE(main()->cmbKasaRejestr()->Text(), nazwa);
        QCOMPARE(lumo::KasaRejestr().indrka, indrka);
        QCOMPARE(lumo::KasaRejestr().nazwa, nazwa);
        QCOMPARE(lumo::OkresBiezacy().miesiac, 11);
        QCOMPARE(lumo::OkresBiezacy().rok, 2026);
    }

    // What a bookkeeper does: the option ticked, register 2 and 11.2026
    // chosen, the program closed and started again.
    void choicesComeBackAtTheNextStart()
    {
        // Starts from register 1 and 12.2025 with save at exit on, so register 2 and 11.2026 can
        // only come from this session's choices.
        remember(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("2025"), QStringLiteral("1"));
        start();
        main()->cmbKasaRejestr()->setValue(QVariant(qint64(2)));
        main()->cmbOkres()->setValue(QStringLiteral("11.2026"));
        QCOMPARE(lumo::KasaRejestr().indrka, 2);
        QCOMPARE(lumo::OkresBiezacy().miesiac, 11);
        // Closing the window is what writes the choices; they are read before stop() deletes the
        // window.
        main()->close();
        QCOMPARE(stored(QStringLiteral("Rejestr kasowy")), QStringLiteral("2"));
        QCOMPARE(stored(QStringLiteral("Miesiac")), QStringLiteral("11"));
        QCOMPARE(stored(QStringLiteral("Rok")), QStringLiteral("2026"));
        stop();

        lumo::WorkingContextClear(); // a new process starts with nothing
        start();
        QCOMPARE(main()->cmbKasaRejestr()->Text(), QStringLiteral("Kasa walutowa"));
        QCOMPARE(main()->cmbOkres()->Text(), QStringLiteral("11.2026"));
        QCOMPARE(lumo::KasaRejestr().indrka, 2);
        QCOMPARE(lumo::OkresBiezacy().miesiac, 11);
        QCOMPARE(lumo::OkresBiezacy().rok, 2026);
        lumo::karKADOK *list = cashDocuments();
        QVERIFY(list);
        // Register 2 in 11.2026 holds numbers "1" and "2"; "3" is dated October.
        QCOMPARE(numbers(list), QStringList({"1", "2"}));
    }

    // A remembered register that is gone, hidden from the user or has no
    // numbering leaves no register current, silently; the month still comes back.
    void rememberedRegisterNotAvailable_data()
    {
        QTest::addColumn<QString>("rejestr");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shown");
        // In each row the month still comes back: only the register is refused.
        QTest::newRow("deleted") << "9"
                                 << "AD"
                                 << "";
        QTest::newRow("hidden from the user") << "4"
                                              << "UK"
                                              << "";
        QTest::newRow("not a number") << "x"
                                      << "AD"
                                      << "";
        // Register 3 keeps its name in the combo, yet no register becomes current.
        QTest::newRow("no numbering template") << "3"
                                               << "AD"
                                               << "Bez szablonu";
    }
    void rememberedRegisterNotAvailable()
    {
        QFETCH(QString, rejestr);
        QFETCH(QString, user);
        QFETCH(QString, shown);
        remember(rejestr, QStringLiteral("11"), QStringLiteral("2026"), QStringLiteral("1"));
        start();
        // The user changes after start, so the remembered register is checked again against the
        // new user's visibility.
        if (user != QLatin1String("AD"))
            lumo::SetCurrentUser(user); // "Zmień użytkownika"
        QCOMPARE(lumo::BaseUser().key, user);
        QCOMPARE(main()->cmbKasaRejestr()->Text(), shown);
        // Key 0 and an empty name are how the context holds "no register".
        QCOMPARE(lumo::KasaRejestr().indrka, 0);
        QCOMPARE(lumo::KasaRejestr().nazwa, QString());
        QCOMPARE(lumo::OkresBiezacy().miesiac, 11);
        lumo::karKADOK *list = cashDocuments();
        QVERIFY(list);
        // With no register current the cash document list opens empty rather than showing another
        // register's documents.
        QCOMPARE(list->DataSource()->rowCount(), 0);
    }
};

LUMO_TEST(TstZapamietane)
#include "tst_zapamietane.moc"
