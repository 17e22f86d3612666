// Whole paths through the real main window: paying an invoice from the
// settlements list (the popup's register submenu lists the registers the
// user may see; choosing one opens the cash document editor with the
// invoice preset; saving marks it paid), and "Dokumenty kasowe" opened twice
// showing one list.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app/links.h"
#include "app/mdiMenu.h"
#include "dialogs/modal.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "apptestutil.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKAROZ.h"
#include "cashdocs/karKADOK.h"
#include "engine/cashdocs/rozrachunki.h"
#include "controls/kvlcombo.h"
#include "controls/formhelpers.h"
#include "controls/kvldate.h"
#include "controls/kvlnumber.h"
#include "core/login.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "lists/listwindow.h"

using lumo::MsgAnswer;

namespace {

// Can be null once stop() has deleted the window; stop() checks for that, and the other callers
// run only between start() and stop().
lumo::mdiMenu *main() { return lumo::MainWindow(); }

// The loaded windows of that design name.
int loaded(const QString &name)
{
    // Counts by objectName, so a design loaded twice gives 2 here. The tests rely on that to see
    // duplicate lists.
    int n = 0;
    for (QWidget *w : lumo::LoadedWindows())
        if (w->objectName() == name)
            ++n;
    return n;
}

// Counts MDI subwindows by their widget's objectName; a subwindow whose widget is gone is skipped
// by the null check instead of being dereferenced.
int subWindows(const QString &name)
{
    int n = 0;
    for (QMdiSubWindow *s : main()->mdiArea()->subWindowList())
        if (s->widget() && s->widget()->objectName() == name)
            ++n;
    return n;
}

// Looks the invoice up by number alone, across every sales register. A NULL Zaplacono gives
// "Null"; otherwise the raw integer goes through Currency::fromRaw. For example, the fixture's
// "123,45" stored as raw reads back as "123.45" once paid.
QString paid(const char *numer)
{
    const QVariant v = lumo::DaoDatabase()->scalar(QStringLiteral("SELECT Zaplacono FROM fadok WHERE Numer = ?"),
                                                   {QString::fromLatin1(numer)});
    return v.isNull() ? QStringLiteral("Null") : lumo::Currency::fromRaw(v.toLongLong()).toPlainString();
}

} // namespace

// m_reports collects every unexpected modal dialog and every error report during a test function;
// cleanup() fails the function if any arrived. The old hooks are kept so cleanupTestCase can put
// them back.
class TstPrzeplyw : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    QStringList m_reports;
    lumo::ErrorReporterFn m_previousReporter;
    lumo::ModalRunner m_oldModal;

    // Rebuilds the program's registry branch from nothing, so each test function starts with the
    // same stored user "AD", base "A" pointing at m_db and cash register 3, whatever an earlier
    // run left there.
    void start(const QString &user)
    {
        lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
        lumo::RegPakietKeyCreate();
        lumo::RegPakietKeyOpen();
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
        lumo::RegBaseKeySave(QStringLiteral("A"), m_db);
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("A"));
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), QStringLiteral("3"));
        lumo::RegPakietKeyOpen();
        // The scripted desktop stays alive through Main(), so messages raised while the program
        // starts go to it rather than to real dialogs.
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QVERIFY(lumo::BaseConnected());
        // Main() logs in as the stored "AD"; any other user is switched to only after the base is
        // connected.
        if (user != QLatin1String("AD"))
            lumo::SetCurrentUser(user); // "Zmień użytkownika"
        QCOMPARE(lumo::BaseUser().key, user);
        // Setting the combo alone does not change the working period; OdczytMiesiac reads it into
        // OkresBiezacy, which is then checked to be December.
        main()->monthCombo()->setValue(QStringLiteral("12.2026"));
        lumo::OdczytMiesiac();
        QCOMPARE(lumo::OkresBiezacy().miesiac, 12);
    }
    void stop()
    {
        // FormCloseAll runs before the main window closes, so child windows are closed while their
        // MDI area still exists. stop() is called from cleanup() after every test function, so
        // each function's start() begins with no main window.
        if (lumo::mdiMenu *w = main()) {
            lumo::FormCloseAll();
            w->close();
            delete w;
        }
        lumo::BaseDisconnect();
        lumo::InstanceStopListening();
    }
    // The settlements list through its command, with the invoice current.
    lumo::karKAROZ *settlements()
    {
        main()->runCommand(QStringLiteral("mnuKarRoz"));
        // Returns nullptr both when no karKAROZ is loaded and when it never becomes exposed, so
        // callers need only one QVERIFY.
        auto *list = qobject_cast<lumo::karKAROZ *>(lumo::FindWindow(QStringLiteral("karKAROZ")));
        if (list && !QTest::qWaitForWindowExposed(list))
            return nullptr;
        return list;
    }
    // A right click on the list's row; exec sees the popup menu.
    static void rightClick(lumo::karKAROZ *list, int row, const std::function<void(QMenu *)> &exec)
    {
        // The click goes to column 3, the column that holds the document number in
        // registerSubmenu.
        QWidget *vp = list->grid()->viewport();
        const QPoint p = list->grid()->visualRect(list->grid()->model()->index(row, 3)).center();
        // With the exec hook set, the popup is handed to exec instead of being shown modally.
        // sendEvent is synchronous, so exec has run before the hook is cleared, and later popups
        // are not intercepted.
        lumo::setPopupExec(exec);
        // The event is a release rather than a press; this is the event the list is expected to
        // open its popup on.
        QMouseEvent e(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
        lumo::setPopupExec({});
    }

private slots:
    void initTestCase()
    {
        // The settings store lives in the temporary folder, and Program() is reset to defaults, so
        // no earlier test class leaks settings into these.
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::Program() = lumo::ProgramSettings{};
        m_db = m_dir.filePath(QStringLiteral("A.mdb"));
        apptest::makeDb(m_db, {QStringLiteral("LU"), QStringLiteral("VT")});
        lumo::OpenOptions o;
        auto db = lumo::Database::open(m_db, o);
        // User "UK" gets the LU program at E+W. The parameter WYKUKswrka '2,' is what the "a
        // register hidden from the user" row expects to remove "Kasa walutowa=2" from the submenu.
        // The one invoice and the one purchase below give the settlements list its two rows.
        db->executeScript(QStringLiteral(
            "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('UK', 'Ukryte', '', 1, 0);"
            "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('UK', 'LU', 'E+W');"
            "INSERT INTO dbpar (Indpar, wartosc) VALUES ('WYKUKswrka', '2,');"
            "INSERT INTO dboko (miesiac, rok) VALUES (12, 2026);"
            "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP');"
            "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wypłata', 'KW');"
            "INSERT INTO swgko (nazwa) VALUES ('Odbiorcy');"
            "INSERT INTO swkon (Indgko, Symbol, nazwa, Aktywny) VALUES (1, 'ABC', 'ABC sp. z o.o.', 1);"
            "INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka');"
            "INSERT INTO swrsp (Indrsp, Nazwa, Dokumenty) VALUES (1, 'Sprzedaż', 'FV;');"
            "INSERT INTO swrza (Indrza, Nazwa) VALUES (1, 'Zakupy');"));
        // WartBrutto is bound as the raw value of "123,45", so the editor's preset amount and
        // paid() can be compared with the same parse.
        db->execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, Inddok, Datawyst, Terdni, Indkon, Nazkon, "
                                   "WartBrutto, Indfpl, miesiac, rok) VALUES (1, 'FV 1/2026', 'FV', '2026-12-01', 14, "
                                   "1, 'ABC sp. z o.o.', ?, 1, 12, 2026)"),
                    {lumo::Currency::parse(QStringLiteral("123,45"))->raw()});
        db->execute(QStringLiteral("INSERT INTO fapoz (Indrsp, Numer, Pozycja, wskkor, Nazwa) "
                                   "VALUES (1, 'FV 1/2026', 1, 0, 'Usługa')"));
        db->execute(QStringLiteral("INSERT INTO zadok (Indrza, Numer, Numdok, Inddok, Datawyst, Data, Indkon, Nazkon, "
                                   "Dotyczy, TerPlat, WartBrutto, Indfpl, miesiac, rok) VALUES (1, 'Z1', 'F/9', 'FZ', "
                                   "'2026-12-02', '2026-12-02', 1, 'ABC sp. z o.o.', 'Towar', '2026-12-20', ?, 1, 12, "
                                   "2026)"),
                    {lumo::Currency::parse(QStringLiteral("50"))->raw()});
        // Releases this setup connection before the program opens the same file in start().
        db.reset();
        // No modal dialog is expected: one that comes is named and closed.
        m_oldModal = lumo::setModalRunner([this](QWidget *w, QWidget *) {
            m_reports << QStringLiteral("modal:") + w->objectName();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        });
        m_previousReporter = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports << label + QLatin1Char(' ') + e.description;
        });
    }
    void cleanupTestCase()
    {
        lumo::setErrorReporter(m_previousReporter);
        lumo::setModalRunner(m_oldModal);
        lumo::setPopupExec({});
        // The classes after this one find the run's own settings store, the
        // starting settings and no register or month.
        lumo::WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }
    void init() { m_reports.clear(); }
    void cleanup()
    {
        // stop() comes before the check, so dialogs or errors raised while windows close are
        // reported too.
        stop();
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }

    // The submenu offers the registers the user may see; for an invoice it
    // takes cash in, for a purchase it pays out.
    void registerSubmenu_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QString>("title");
        // Each entry is a submenu action's text and its "Tag" property joined by "=", with entries
        // comma-joined in menu order. The tag is the register key, for example "Kasa główna=1".
        QTest::addColumn<QString>("entries");
        QTest::newRow("administrator, invoice") << "AD"
                                                << "FV 1/2026"
                                                << "Przyjmij gotówkę..."
                                                << "Bez szablonu=3,Kasa główna=1,Kasa walutowa=2";
        QTest::newRow("a register hidden from the user") << "UK"
                                                         << "FV 1/2026"
                                                         << "Przyjmij gotówkę..."
                                                         << "Bez szablonu=3,Kasa główna=1";
        QTest::newRow("purchase") << "UK"
                                  << "Z1"
                                  << "Wypłać z kasy..."
                                  << "Bez szablonu=3,Kasa główna=1";
    }
    void registerSubmenu()
    {
        QFETCH(QString, user);
        QFETCH(QString, numer);
        QFETCH(QString, title);
        QFETCH(QString, entries);
        start(user);
        lumo::karKAROZ *list = settlements();
        QVERIFY(list);
        QCOMPARE(list->DataSource()->rowCount(), 2);
        int row = -1;
        // Only two rows exist (the invoice and the purchase), so the row is searched by the number
        // in column 3 rather than assumed.
        for (int r = 0; r < 2; ++r)
            if (list->DataSource()->value(r, 3).toString() == numer)
                row = r;
        QVERIFY(row >= 0);
        QString seenTitle, seen;
        // The last visible action with a submenu wins. Title and entries are therefore those of
        // the single register submenu shown for this row's kind of document.
        rightClick(list, row, [&](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->menu() && a->isVisible()) {
                    seenTitle = a->text();
                    QStringList e;
                    for (QAction *k : a->menu()->actions())
                        e << k->text() + QLatin1Char('=') + k->property("Tag").toString();
                    seen = e.join(QLatin1Char(','));
                }
        });
        // The right click must also make the clicked row current, so the chosen register acts on
        // that document.
        QCOMPARE(list->grid()->currentRow(), row);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seen, entries);
    }

    // Choosing "Kasa główna" makes it current, opens the cash documents and
    // the editor with the invoice preset; the save marks the invoice paid
    // and the settlements list shows it.
    void payInvoiceFromTheSubmenu()
    {
        start(QStringLiteral("AD"));
        // start() stores register 3, so checking it is not 1 here proves that choosing "Kasa
        // główna" is what switches the working register at 529.
        QVERIFY(main()->registerCombo()->Value().toLongLong() != 1);
        lumo::karKAROZ *list = settlements();
        QVERIFY(list);
        QVERIFY(list->KarSetRow(QStringLiteral("SPR"), 1, QStringLiteral("FV 1/2026")));
        const int row = list->grid()->currentRow();
        lumotest::ScriptedDesktop d;
        rightClick(list, row, [&](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->menu())
                    for (QAction *k : a->menu()->actions())
                        if (k->text() == QStringLiteral("Kasa główna")) {
                            // Triggering inside exec runs the whole chain while the popup is still
                            // in hand: register switch, opening the cash document list and the
                            // preset editor.
                            k->trigger();
                        }
        });
        QCOMPARE(main()->registerCombo()->Value().toLongLong(), 1);
        QCOMPARE(lumo::KasaRejestr().indrka, 1);
        QCOMPARE(loaded(QStringLiteral("karKADOK")), 1);
        auto *editor = qobject_cast<lumo::dokKADOK *>(lumo::FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(editor);
        QCOMPARE(editor->registerKey(), 1);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Dokument kasowy [Nowy]"));
        QCOMPARE(editor->cmbDok->Value().toString(), QStringLiteral("KP"));
        QCOMPARE(editor->cmbZRodzaj->Value().toString(), QStringLiteral("SPR"));
        QCOMPARE(editor->cmbZRejestr->Value().toLongLong(), 1);
        QCOMPARE(editor->cmbZNumer->Value().toString(), QStringLiteral("FV 1/2026"));
        QCOMPARE(editor->txtKwota->amount(), *lumo::Currency::parse(QStringLiteral("123,45")));
        // Before saving, the invoice has no paid amount at all, NULL rather than zero.
        QCOMPARE(paid("FV 1/2026"), QStringLiteral("Null"));

        editor->cmbOperacja->setValue(1);
        editor->txtData->setDate(QDate(2026, 12, 14));
        // Calling ZapiszDokument directly skips the button's path, so no confirmation message is
        // scripted. The date 14.12.2026 lies in the working month set by start().
        QVERIFY(editor->ZapiszDokument());
        QCOMPARE(paid("FV 1/2026"), QStringLiteral("123.45"));
        QCOMPARE(lumo::DaoDatabase()
                     ->scalar(QStringLiteral("SELECT ZRodzaj || ':' || ZRejestr || ':' || ZNumer FROM kadok "
                                             "WHERE indrka = 1"))
                     .toString(),
                 QStringLiteral("SPR:1:FV 1/2026"));
        // The settlements list shows nothing left to pay on that row.
        QVERIFY(list->KarSetRow(QStringLiteral("SPR"), 1, QStringLiteral("FV 1/2026")));
        // Column 15 is compared as display text; "0,00" means the 123,45 is fully covered by the
        // one receipt.
        QCOMPARE(list->DataSource()->cellText(list->grid()->currentRow(), 15), QStringLiteral("0,00"));
        // The cash document list shows the new receipt.
        auto *kadok = qobject_cast<lumo::karKADOK *>(lumo::FindWindow(QStringLiteral("karKADOK")));
        QVERIFY(kadok);
        QCOMPARE(kadok->DataSource()->rowCount(), 1);
        // The editor is unloaded here so cleanup's stop() meets only the lists.
        if (QWidget *e = lumo::FindWindow(QStringLiteral("dokKADOK")))
            lumo::UnloadWindow(e);
    }

    // The command, its toolbar button and a second press: one list window.
    void cashDocumentsOpenOnce()
    {
        start(QStringLiteral("AD"));
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        QWidget *first = lumo::FindWindow(QStringLiteral("karKADOK"));
        QVERIFY(first);
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        // A second command and the toolbar button both have to reuse the first list.
        main()->toolButton(QStringLiteral("Dokumenty kasowe"))->trigger();
        // Processing events lets anything the trigger queued run before the counts are taken.
        QApplication::processEvents();
        QCOMPARE(loaded(QStringLiteral("karKADOK")), 1);
        QCOMPARE(subWindows(QStringLiteral("karKADOK")), 1);
        QCOMPARE(lumo::FindWindow(QStringLiteral("karKADOK")), first);
        // Beyond counting, the first window must stay the one the main window treats as its active
        // list.
        QCOMPARE(main()->activeListWindow(), first);
    }

    // "Zamknij" closes the list's whole window: the command, its toolbar
    // button or "Okno" then open a working list again, never an empty frame.
    void closedListOpensAgain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("Dokumenty kasowe") << "mnuKarKasaDok"
                                          << "karKADOK";
        QTest::newRow("Kontrahenci") << "mnuSloKontrah"
                                     << "karSWKON";
        QTest::newRow("Raporty kasowe") << "mnuKarKasaRap"
                                        << "karKARAP";
        QTest::newRow("Rozrachunki") << "mnuKarRoz"
                                     << "karKAROZ";
    }
    void closedListOpensAgain()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        start(QStringLiteral("AD"));
        const qint64 reg = lumo::CurrentWorkingContext().registerKey();
        // One receipt in the current register makes the cash document list and the settlements
        // list show rows to check.
        lumo::DaoDatabase()->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, "
                                                    "Indopk, wskzam) VALUES (?, '77', '2026-12-01', 12, 2026, 'KP', 1, "
                                                    "0)"),
                                     {reg});
        // The guard deletes the row on every exit, including an early return from a failed
        // QVERIFY, so later functions do not see it.
        const auto removeRows =
            qScopeGuard([] { lumo::DaoDatabase()->execute(QStringLiteral("DELETE FROM kadok WHERE Numer = '77'")); });
        // The second round is the real test: after Zamknij, the same command must open a working
        // list again.
        for (int round = 0; round < 2; ++round) {
            main()->runCommand(command);
            QWidget *w = lumo::FindWindow(window);
            QVERIFY(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QCOMPARE(subWindows(window), 1);
            lumo::ListWindow *l = lumo::AsListWindow(w);
            QVERIFY(l);
            QVERIFY(w->isVisible());
            // The cash reports list is exempt because no report is inserted for it.
            if (window != QLatin1String("karKARAP"))
                QVERIFY(l->DataSource()->rowCount() > 0);
            auto *zamknij = w->findChild<QPushButton *>(QStringLiteral("cmdZamknij"));
            QVERIFY(zamknij);
            zamknij->click();
            QApplication::processEvents();
            // Windows closed through deleteLater are destroyed only when deferred deletes are
            // delivered; without this the counts below would still see them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(subWindows(window), 0);
            QCOMPARE(loaded(window), 0);
        }
    }
};

LUMO_TEST(TstPrzeplyw)
#include "tst_przeplyw.moc"
