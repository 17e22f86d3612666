// A window opens on what it read, or not at all. Every window that edits a
// row of the file, and every list and dictionary, opened while another
// station (a second process) holds the whole file: the command says it once
// and no window opens; nothing is written; once the file is free the same
// command opens the window on its rows. A window built regardless (a test
// does what a careless opener would) keeps nothing it can save: its "OK"
// refuses plainly and the file's bytes stay as they were.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "admin/dlgBazaFirma.h"
#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "apptestutil.h"
#include "cashdocs/karKADOK.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/reg.h"
#include "core/rowguard.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "core/login.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"
#include "registers/dlgParRejKasa.h"

using lumo::DatabaseAction;
using lumotest::OtherStation;

namespace {

// The other station takes the whole file (a commit under way: nobody else
// may even read) and changes nothing.
const QString kHoldsOnly = QStringLiteral("UPDATE dbpar SET wartosc = wartosc WHERE 0");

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

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The windows of that design name on the screen now.
QList<QWidget *> shown(const QString &name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QWidget *> out;
    for (QWidget *w : lumo::LoadedWindows())
        if (w->objectName() == name && w->isVisible() && !lumo::OpeningReadFailed(w))
            out << w;
    return out;
}

} // namespace

class TstOknaPodBlokada : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    QList<lumo::AppError> m_errors;
    QStringList m_reports;
    lumo::ErrorReporterFn m_previous;

    lumo::mdiMenu *main() { return lumo::MainWindow(); }
    bool start()
    {
        resetStore(m_path);
        return lumo::Main({}) && lumo::BaseConnected() && lumo::BaseUser().key == QLatin1String("AD");
    }
    // One message, the other station's hold, for the action just ended.
    bool toldOnce(const QString &what)
    {
        const bool one = m_errors.size() == 1 && lumo::IsDatabaseBusy(m_errors.first());
        if (!one)
            qWarning() << what << m_reports;
        m_errors.clear();
        m_reports.clear();
        return one;
    }

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("A.mdb"));
        apptest::makeDb(m_path);
        auto db = lumo::Database::open(m_path);
        db->executeScript(QStringLiteral(
            "INSERT INTO dbfir (nazwa, Naglowek1, NIP, Miejscowosc, Telefon) "
            "VALUES ('Firma Testowa', 'FIRMA TESTOWA', '5250001090', 'Radom', '48 360 00 00');"
            "INSERT INTO swgko (Indgko, Nazwa) VALUES (1, 'Hurt');"
            "INSERT INTO swkon (Indkon, Indgko, symbol, nazwa) VALUES (1, 1, 'K1', 'Kowalski');"
            "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Ma, SaldoPocz, SaldoKonc) "
            "VALUES (1, '1/2024', '2024-03-15', 3, 2024, 'KP', 1, 100000, 0, 100000);"));
        m_previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QStringLiteral(": ") + e.description;
            m_errors << e;
        });
    }
    void cleanupTestCase() { lumo::setErrorReporter(m_previous); }
    void init()
    {
        m_errors.clear();
        m_reports.clear();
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

    // Each command of the menus that opens a window reading the file, run
    // while another process holds the file past the wait.
    void windowsDoNotOpenUnderAHold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("Dane firmy") << "mnuBazaNazwa"
                                    << "dlgBazaFirma";
        QTest::newRow("Parametry rejestru kasowego") << "mnuParRejestr"
                                                     << "dlgParRejKasa";
        QTest::newRow("Użytkownicy i uprawnienia") << "mnuBazaUzyt"
                                                   << "dlgBazaUzyt";
        QTest::newRow("Parametry programu") << "mnuParPakiet"
                                            << "dlgParPakiet";
        QTest::newRow("Styl raportów") << "mnuBazaUstawStyl"
                                       << "rapParStyl";
        QTest::newRow("Grupy kontrahentów") << "mnuSloGrupyKon"
                                            << "sloSWGKO";
        QTest::newRow("Formy płatności") << "mnuSloForma"
                                         << "sloSWFPL";
        QTest::newRow("Terminy płatności") << "mnuSloTerminy"
                                           << "sloSWDNI";
        QTest::newRow("Operacje kasowe") << "mnuSloOperKasa"
                                         << "sloSWOPK";
        QTest::newRow("Wyróżniki księgowe") << "mnuSloWyrozniki"
                                            << "sloSWWKS";
        QTest::newRow("Okresy obliczeniowe") << "mnuSloOkresy"
                                             << "sloDBOKO";
        QTest::newRow("Dokumenty kasowe") << "mnuKarKasaDok"
                                          << "karKADOK";
        QTest::newRow("Raporty kasowe") << "mnuKarKasaRap"
                                        << "karKARAP";
        QTest::newRow("Kontrahenci") << "mnuSloKontrah"
                                     << "karSWKON";
    }
    void windowsDoNotOpenUnderAHold()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QVERIFY(start());
        QStringList modal;
        lumotest::HookGuard runner(lumo::setModalRunner, [&](QWidget *w, QWidget *) { modal << w->objectName(); });
        lumotest::ScriptedDesktop d; // any question unplanned fails
        const QByteArray before = fileBytes(m_path);
        {
            OtherStation other(m_path, kHoldsOnly, OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            {
                DatabaseAction click(lumo::BusyVerb::None);
                main()->runCommand(command);
            }
            QVERIFY(toldOnce(command));
            QVERIFY2(modal.isEmpty(), qPrintable(modal.join(u',')));
            QVERIFY(shown(window).isEmpty());
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        QCOMPARE(fileBytes(m_path), before); // nothing written
        // The file free, the same command opens the window on its rows.
        {
            DatabaseAction click(lumo::BusyVerb::None);
            main()->runCommand(command);
        }
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_reports.join(u'\n')));
        QVERIFY(modal.contains(window) || !shown(window).isEmpty());
        if (window.startsWith(QLatin1String("kar"))) {
            auto *list = dynamic_cast<lumo::ListWindowBase *>(shown(window).value(0));
            QVERIFY(list);
            QVERIFY(list->DataSource()->columnCount() > 0);
        }
        QVERIFY(d.messages.isEmpty());
    }

    // A list that was free when opened, then the editors it opens while the
    // file is held: "Nowy" and "Popraw" say it once and open no editor.
    void editorsOfAListDoNotOpenUnderAHold()
    {
        QVERIFY(start());
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        auto *list = qobject_cast<lumo::karKADOK *>(shown(QStringLiteral("karKADOK")).value(0));
        QVERIFY(list);
        QCOMPARE(list->DataSource()->rowCount(), 1);
        list->grid()->setCurrentRow(0);
        lumotest::ScriptedDesktop d;
        const QByteArray before = fileBytes(m_path);
        OtherStation other(m_path, kHoldsOnly, OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
        QVERIFY2(other.started(), qPrintable(other.output()));
        for (const char *click : {"cmdNowy", "cmdPopraw"}) {
            {
                DatabaseAction action(lumo::BusyVerb::None);
                if (QByteArray(click) == "cmdNowy")
                    list->cmdNowy_Click();
                else
                    list->cmdPopraw_Click();
            }
            QVERIFY(toldOnce(QString::fromLatin1(click)));
            QVERIFY(shown(QStringLiteral("dokKADOK")).isEmpty());
        }
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QCOMPARE(fileBytes(m_path), before);
        QVERIFY(d.messages.isEmpty());
    }

    // Windows built while the file is held, as an opener that did not ask
    // would show them: "OK" after the release refuses plainly ("danych nie
    // odczytano"), keeps the window, and writes nothing: the firm keeps its
    // name, header, NIP, town and phone, the register its parameters.
    void windowsBuiltUnderAHoldCannotSave()
    {
        QVERIFY(start());
        lumotest::ScriptedDesktop d;
        std::unique_ptr<lumo::dlgBazaFirma> firma;
        std::unique_ptr<lumo::dlgParRejKasa> rejestr;
        {
            OtherStation other(m_path, kHoldsOnly, OtherStation::UntilLetGo, QString(), OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            {
                DatabaseAction click(lumo::BusyVerb::None);
                firma = std::make_unique<lumo::dlgBazaFirma>(main());
            }
            QVERIFY(toldOnce(QStringLiteral("dlgBazaFirma")));
            {
                DatabaseAction click(lumo::BusyVerb::None);
                rejestr = std::make_unique<lumo::dlgParRejKasa>(main());
                rejestr->setNumRejestr(1);
                rejestr->RejestrChange();
            }
            QVERIFY(toldOnce(QStringLiteral("dlgParRejKasa")));
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        QVERIFY(lumo::OpeningReadFailed(firma.get()));
        QVERIFY(lumo::OpeningReadFailed(rejestr.get()));
        QVERIFY(!firma->cmdOK()->isEnabled());
        const QByteArray before = fileBytes(m_path);
        const QString refusal = lumo::RowChangedText(lumo::RowAction::Save, lumo::RowState::NotRead, QString());
        // What a user would type into the empty fields, then "OK".
        firma->pole(QStringLiteral("Miejscowosc"))->setText(QStringLiteral("Kielce"));
        {
            DatabaseAction click(lumo::BusyVerb::Save);
            QVERIFY(!firma->Zapisz());
        }
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(m_errors.first().description, refusal);
        QCOMPARE(firma->pole(QStringLiteral("Miejscowosc"))->text(), QStringLiteral("Kielce")); // the input kept
        m_errors.clear();
        m_reports.clear();
        d.expectMessage(refusal, QString(), lumo::MsgAnswer::Ok);
        {
            DatabaseAction click(lumo::BusyVerb::Save);
            QVERIFY(!rejestr->Zapisz());
        }
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_reports.join(u'\n')));
        QCOMPARE(fileBytes(m_path), before);
        auto db = lumo::Database::open(m_path);
        QCOMPARE(db->scalar(QStringLiteral("SELECT nazwa || '|' || Naglowek1 || '|' || NIP || '|' || Miejscowosc || "
                                           "'|' || Telefon FROM dbfir"))
                     .toString(),
                 QStringLiteral("Firma Testowa|FIRMA TESTOWA|5250001090|Radom|48 360 00 00"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = 1")).toString(),
                 QStringLiteral("Kasa główna"));
    }
};

LUMO_TEST(TstOknaPodBlokada)

#include "tst_oknapodblokada.moc"
