// The main window's command table driven from the real main window: what each
// item reaches (a window, a dialog, a call or a message) and whether it is
// enabled for an administrator, a view-only user and with no database open;
// the list popup menu per kind of list; the register submenu.
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/frmAbout.h"
#include "app/maincommands.h"
#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "platform/qt/qtdesktop.h"
#include "apptestutil.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/windowopeners.h"
#include "controls/windows.h"
#include "dialogs/modal.h"
#include "lists/listcommands.h"

#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "lists/listgrid.h"
#include "lists/listpopup.h"
#include "lists/listwindowbase.h"

using apptest::calls;
using lumo::MsgAnswer;

namespace {

// Every window a command of the table opens, with the caption it is opened under.
const QStringList kWindows = {"dlgImport",     "dlgBazaRejestr",   "rapParMargin", "rapParStyl",    "dlgBazaWlas",
                              "dlgBazaFirma",  "dlgBazaUzyt",      "dlgZnajdz",    "dlgFiltrUstaw", "karKADOK",
                              "karKARAP",      "karKAROZ",         "karSWKON",     "sloSWGKO",      "sloSWFPL",
                              "sloSWDNI",      "sloSWOPK",         "sloSWWKS",     "sloDBOKO",      "dlgParPakiet",
                              "dlgParRejKasa", "dlgTestSpojnosci", "kreRejKasa",   "dlgZamMies",    "dokKARAP"};

// The print dialog's opener as a record of the call.
void recordReport(const lumo::WindowOpenRequest &r)
{
    // Builds one line of the shape report:Dokument|Lista|caption|Parametry joined by commas|Ukryj
    // as 1 or 0. For example, the contractor print records report:WIKON|SWKON|Wydruk -
    // kontrahenci|2|0, which is a one-element parameter list holding 2 with Ukryj false. An absent
    // key reads as an empty string, and an absent Ukryj reads as 0.
    QStringList p;
    for (const QVariant &v : r.args.value(QStringLiteral("Parametry")).toList())
        p << v.toString();
    calls() << QStringLiteral("report:%1|%2|%3|%4|%5")
                   .arg(r.args.value(QStringLiteral("Dokument")).toString(),
                        r.args.value(QStringLiteral("Lista")).toString(), r.caption, p.join(QLatin1Char(',')),
                        r.args.value(QStringLiteral("Ukryj")).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
}

// A contractor list as small as the tests need: key and name of the registers.
class karFAKE : public lumo::ListWindowBase {
public:
    // The whole ListSetup is filled in and handed to setup before KarOpen is called. The object
    // name given here is the name the lists are shown and looked up under, such as karSWKON,
    // karKADOK or karKAROZ.
    karFAKE(const QString &name, const QString &caption)
    {
        setObjectName(name);
        lumo::ListSetup s;
        s.caption = caption;
        s.regSection = caption;
        // Two columns are selected to match the two captions, and rows are ordered by the first
        // column, the key (defaultOrder "1").
        s.query.select = QStringLiteral("swrka.indrka, swrka.nazwa");
        s.query.from = QStringLiteral("swrka");
        s.captions = {QStringLiteral("Nr"), QStringLiteral("Nazwa")};
        s.defaultOrder = QStringLiteral("1");
        // There is one sum expression per selected column: a row count under the key column and
        // nothing under the name.
        s.sumSelect = QStringLiteral("count(*), NULL");
        // The KarSumuj bit is OR-ed in, so any member bits already set in the ListSetup stay set.
        s.members |= unsigned(lumo::ListMember::KarSumuj);
        setup(s);
        KarOpen();
    }
};

// An action counts as enabled only if it is enabled itself and each QMenu it sits in is reached
// through an enabled menu action, climbing the chain recursively. For example, an enabled item
// inside a submenu whose own action is disabled reports false. The walk stops at the menu bar
// because a QMenuBar is not a QMenu.
bool effectivelyEnabled(QAction *a)
{
    if (!a || !a->isEnabled())
        return false;
    // The check that the menu action is not the action itself keeps the recursion from calling
    // itself again with the same action.
    for (QObject *o : a->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(o))
            // The popup menu is never shown in the menu bar: its own items count.
            if (m->menuAction() != a && m->objectName() != QLatin1String("mnuRSlownik")
                && !effectivelyEnabled(m->menuAction()))
                return false;
    return true;
}

} // namespace

// Each test slot either calls start, which builds the main window for one user state, or works
// without the main window. cleanup then calls stop after every slot. initTestCase replaces the
// window openers, the print opener, the modal runner and the error reporter with recorders that
// append to calls() or m_reports. cleanupTestCase puts the previous ones back.
class TstCommands : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // m_db is the database file made once for the whole class. m_fakeBin is the directory put at
    // the front of PATH. m_oldPath is the PATH that cleanupTestCase restores.
    QString m_db, m_fakeBin, m_oldPath;
    // This holds the label of every error passed to the reporter. commandTable fails a row if
    // anything was reported, and prints the labels joined by commas.
    QStringList m_reports;
    // These keep the error reporter and the modal runner that were installed before this class, so
    // cleanupTestCase can hand them back.
    lumo::ErrorReporterFn m_previousReporter;
    lumo::ModalRunner m_oldModal;

    // This can be null when no frame exists, which is why stop and the closed check test it before
    // use.
    lumo::mdiMenu *main() { return lumo::MainWindow(); }

    // The program's registry tree is deleted and the package key recreated, so every start begins
    // from the same settings whatever an earlier test stored. The stored user is AD, the
    // administrator of registerSubmenu.
    void resetStore()
    {
        lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
        lumo::RegPakietKeyCreate();
        lumo::RegPakietKeyOpen();
        lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
    }
    // "admin": the administrator; "P": a view-only user; "nodb": no database.
    void start(const QString &state)
    {
        // The settings are written between resetStore and Main, so Main reads them at start-up.
        // With nodb nothing names a base, so BaseConnected must come out false.
        resetStore();
        if (state != QLatin1String("nodb")) {
            // The base is registered under the name A with the test database path and chosen as
            // current. Register 1 is set as current, which is why the register parameters row
            // expects NumRejestr=1.
            lumo::RegBaseKeySave(QStringLiteral("A"), m_db);
            lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("A"));
            lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), QStringLiteral("1"));
            lumo::RegPakietKeyOpen();
        }
        // This ScriptedDesktop exists while Main runs and is gone when start returns. Each test
        // that drives commands creates its own.
        lumotest::ScriptedDesktop d;
        QVERIFY(lumo::Main({}));
        QCOMPARE(lumo::BaseConnected(), state != QLatin1String("nodb"));
        // Main has already started the session as AD. Only afterwards is the user switched to PP,
        // whose only right for LU is level P, as initTestCase inserts it.
        if (state == QLatin1String("P"))
            lumo::SetCurrentUser(QStringLiteral("PP"));
        // The help and package folders are set before UstawPlikPomocy, so that call sees them. The
        // help rows therefore expect files under the build directory's Help folder, and the Zendor
        // row expects the zendor tool under the build directory.
        lumo::Program().folderPomoc = QStringLiteral(LUMO_BUILD_DIR "/Help");
        lumo::Program().folderPakiet = QStringLiteral(LUMO_BUILD_DIR);
        lumo::Program().bezMapi.clear();
        lumo::UstawPlikPomocy();
        // The menus are brought up to date as when the user opens them.
        for (const char *m : {"mnuEdycja", "mnuKartoteka", "mnuParametry"})
            emit main()->command(QString::fromLatin1(m))->menu()->aboutToShow();
    }
    // The open forms are closed before the frame is closed and deleted. The null check lets this
    // run in cleanup after slots that never called start, such as manualIsBuilt or aboutBox.
    void stop()
    {
        if (lumo::mdiMenu *w = main()) {
            lumo::FormCloseAll();
            w->close();
            delete w;
        }
        // The base is disconnected after the frame is gone, so the next start, possibly in another
        // user state, calls Main again.
        lumo::BaseDisconnect();
        lumo::InstanceStopListening();
    }

private slots:
    void initTestCase()
    {
        // One database serves every slot. The rows inserted below add PP, a user with level P for
        // LU, and UK, a user with E+W rights. The WYKUKswrka parameter holding 2, ties in with
        // registerSubmenu, where UK's list lacks register 2.
        m_db = m_dir.filePath(QStringLiteral("A.mdb"));
        apptest::makeDb(m_db);
        {
            lumo::OpenOptions o;
            auto db = lumo::Database::open(m_db, o);
            db->executeScript(QStringLiteral(
                "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('PP', 'Przeglądający', '', 1, 0);"
                "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('PP', 'LU', 'P');"
                "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('UK', 'Ukryte', '', 1, 0);"
                "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('UK', 'LU', 'E+W');"
                "INSERT INTO dbpar (Indpar, wartosc) VALUES ('WYKUKswrka', '2,');"));
        }
        // A desktop that can open files: the check of the help files finds xdg-open.
        m_fakeBin = m_dir.filePath(QStringLiteral("bin"));
        // A shell script that always exits 0 is written into the bin directory and made executable
        // for the owner. Without the owner execute bit, looking it up on PATH would not find a
        // runnable program.
        QDir().mkpath(m_fakeBin);
        QFile x(m_fakeBin + QStringLiteral("/xdg-open"));
        QVERIFY(x.open(QIODevice::WriteOnly));
        x.write("#!/bin/sh\nexit 0\n");
        x.close();
        x.setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        // The directory goes in front of the old PATH, with a colon as the separator. This script
        // is therefore found before any system xdg-open, and the PATH saved here is the one
        // cleanupTestCase restores.
        m_oldPath = qEnvironmentVariable("PATH");
        qputenv("PATH", (m_fakeBin + QLatin1Char(':') + m_oldPath).toLocal8Bit());

        // The reporter only records the label and ignores the error itself.
        m_previousReporter =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
        // Print requests become report: lines through recordReport instead of opening a print
        // dialog.
        lumo::setWindowOpener(QStringLiteral("rapPrint"), recordReport);
        // Every caption in kWindows gets a recording opener. It writes open:name, adds modal when
        // the request is modal, then adds each argument as key=value. A true string list is joined
        // with a vertical bar, as in UstawProgram=LU|Wyróżniki księgowe dokumentów kasowych.
        // KarParent is written as the object's name, as in KarParent=mdiMenu.
        for (const QString &name : kWindows)
            lumo::setWindowOpener(name, [](const lumo::WindowOpenRequest &r) {
                QString line = QStringLiteral("open:") + r.name + (r.modal ? QStringLiteral(" modal") : QString());
                for (auto it = r.args.cbegin(); it != r.args.cend(); ++it)
                    if (it.value().canConvert<QStringList>() && it.value().userType() == QMetaType::QStringList)
                        line += QLatin1Char(' ') + it.key() + QLatin1Char('=')
                                + it.value().toStringList().join(QLatin1Char('|'));
                    else if (it.key() == QLatin1String("KarParent"))
                        line += QStringLiteral(" KarParent=") + it.value().value<QObject *>()->objectName();
                    else
                        line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
                calls() << line;
            });
        // Modal dialogs are looked at and closed instead of waiting for the user.
        m_oldModal = lumo::setModalRunner([](QWidget *w, QWidget *) {
            QString line = QStringLiteral("modal:") + w->objectName();
            if (auto *about = qobject_cast<lumo::frmAbout *>(w))
                line += QLatin1Char(' ') + about->labTitle->text() + QLatin1Char('|') + about->lblVersion->text();
            calls() << line;
            if (auto *d = qobject_cast<QDialog *>(w); d && !qobject_cast<lumo::frmAbout *>(w))
                d->reject();
        });
    }
    // This is the reverse of initTestCase. The kWindows openers and the print opener are cleared
    // by passing an empty opener, and the saved modal runner, error reporter and PATH are put
    // back.
    void cleanupTestCase()
    {
        for (const QString &name : kWindows)
            lumo::setWindowOpener(name, {});
        lumo::setModalRunner(m_oldModal);
        lumo::setWindowOpener(QStringLiteral("rapPrint"), {});
        lumo::setErrorReporter(m_previousReporter);
        qputenv("PATH", m_oldPath.toLocal8Bit());
        lumo::Program().folderPomoc.clear();
        lumo::Program().folderPakiet.clear();
        // The classes after this one start with no register and no month.
        lumo::WorkingContextClear();
    }
    // Clearing the clipboard before each slot is what keeps Paste disabled in the Edycja rows.
    void init()
    {
        calls().clear();
        m_reports.clear();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { stop(); }

    // Columns: the item's name, its caption, its shortcut, what it reaches
    // ("call:..." the record of calls; "msg:text|title" a message;
    // "started:", "opened:", "mail:" what the desktop was asked; "printer";
    // "file"; "openfile:title", "savefile:title" a file picker of that title,
    // cancelled; "none" nothing) and its enabled state for the administrator,
    // a "P" user and with no database.
    void commandTable_data()
    {
        // Each row gives the item's name, its caption, the letter of its Ctrl shortcut, what
        // running it reaches, and the expected enabled state for the administrator, the viewer P
        // and no database.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reach");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("nodb");
        const QString help = QStringLiteral(LUMO_BUILD_DIR "/Help/");
        // The row name doubles as the test tag. The caption is read as UTF-8 because of its Polish
        // letters, while name and shortcut are plain Latin-1.
        auto row = [](const char *name, const char *caption, const char *key, const QString &reach, bool a, bool p,
                      bool n) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << QString::fromLatin1(key)
                                << reach << a << p << n;
        };
        // Baza
        row("mnuBazaOtworz", "&Otwórz...", "", "file", true, true, true);
        // The maintenance commands of the "Baza" menu ask first: cancelled here.
        row("mnuNarzOdtworz", "&Otwórz kopię...", "", "openfile:Odtwórz z kopi: A", true, false, false);
        row("mnuNarzArchiw", "&Utwórz kopię...", "",
            "msg:Wykonana zostanie kopia bazy: A. Ostatni raz kopia została wykonana: ?. Wykonać kopię "
            "teraz?|Archiwizacja bazy",
            true, false, false);
        row("mnuNarzZapisz", "Zapisz &jako...", "", "savefile:Zapisz bazę: A jako...", true, false, false);
        row("mnuNarzDefrag", "&Defragmentuj...", "",
            "msg:Wykonana zostanie defragmentacja bazy: A. Ostatni raz defragmentacja została wykonana: ?. "
            "Wykonać defragmentację teraz?|Defragmentacja bazy",
            true, false, false);
        row("mnuNarzNapraw", "&Napraw...", "",
            "msg:Wykonana zostanie próba naprawy bazy danych A.mdb. Naprawić bazę danych?|", true, false, false);
        // The path is built from the build directory that start sets as the package folder.
        row("mnuNarzKreator", "&Zendor...", "", "started:" LUMO_BUILD_DIR "/zendor", true, true, true);
        row("mnuNarzImport", "Importuj...", "", "call:open:dlgImport modal", true, false, false);
        row("mnuBazaLista", "Podręczna &lista baz", "", "call:open:dlgBazaRejestr modal", true, false, true);
        // This print command has Ctrl+P but stays disabled in all three states, because no list
        // window is open.
        row("mnuBazaDrukuj", "&Drukuj...", "P", "none", false, false, false);
        row("mnuBazaUstaw", "&Ustaw", "", "none", true, true, true);
        row("mnuBazaUstawDruk", "&Drukarkę...", "", "printer", true, true, true);
        row("mnuBazaUstawMarg", "&Marginesy...", "", "call:open:rapParMargin modal", true, true, true);
        row("mnuBazaUstawStyl", "&Styl raportu...", "", "call:open:rapParStyl modal", true, true, false);
        row("mnuBazaZab", "&Właściwości", "", "call:open:dlgBazaWlas modal", true, false, false);
        row("mnuBazaNazwa", "Dane &firmy", "", "call:open:dlgBazaFirma modal", true, true, false);
        row("mnuBazaUzyt", "&Użytkownicy", "", "call:open:dlgBazaUzyt modal", true, false, false);
        // A key column value such as U is checked as the shortcut Ctrl+U, and an empty value as no
        // shortcut.
        row("mnuNarzZmienUzyt", "Zmień &użytkownika", "U", "call:modal:dlgUserLista", true, true, false);
        // Edycja (no text field focused, an empty clipboard)
        row("mnuEdycjaWytnij", "Wyt&nij", "X", "none", false, false, false);
        row("mnuEdycjaKopiuj", "&Kopiuj", "C", "none", false, false, false);
        row("mnuEdycjaWklej", "Wkl&ej", "V", "none", false, false, false);
        row("mnuKarZnajdz", "&Znajdź", "Z", "call:open:dlgZnajdz", false, false, false);
        row("mnuKarFiltr", "&Filtr", "F", "none", false, false, false);
        row("mnuEdycjaZaznaczWiersze", "&Zaznacz wiersze", "A", "none", false, false, false);
        row("mnuEdycjaKopiujWiersze", "Kopiuj &wiersze", "W", "none", false, false, false);
        // Kartoteka
        row("mnuKarKasaDok", "Dokumenty kasowe", "D", "call:open:karKADOK", true, true, false);
        row("mnuKarKasaRap", "Raporty kasowe", "R", "call:open:karKARAP", true, true, false);
        row("mnuKarRoz", "Rozrachunki", "Q", "call:open:karKAROZ", false, false, false); // no sibling program
        row("mnuKarSumuj", "&Sumuj", "S", "none", false, false, false);
        // Słownik
        row("mnuSloKontrah", "&Kontrahenci", "K", "call:open:karSWKON", true, true, false);
        row("mnuSloGrupyKon", "&Grupy kontrahentów", "", "call:open:sloSWGKO", true, true, false);
        row("mnuSloForma", "&Formy płatności", "", "call:open:sloSWFPL", true, true, false);
        row("mnuSloTerminy", "Terminy płatności", "", "call:open:sloSWDNI", true, true, false);
        row("mnuSloOperKasa", "Operacje ka&sowe", "", "call:open:sloSWOPK", true, true, false);
        row("mnuSloWyrozniki", "&Wyróżniki księgowe", "",
            "call:open:sloSWWKS UstawProgram=LU|Wyróżniki księgowe dokumentów kasowych", true, true, false);
        row("mnuSloOkresy", "&Okresy obliczeniowe", "", "call:open:sloDBOKO", true, true, false);
        // Narzędzia
        row("mnuParPakiet", "&Parametry programu...", "", "call:open:dlgParPakiet modal", true, true, false);
        // The 1 comes from the Rejestr kasowy value that start stores.
        row("mnuParRejestr", "Parametry &rejestru...", "", "call:open:dlgParRejKasa NumRejestr=1", true, false, false);
        row("mnuParTest", "Test spójności rejestru...", "", "call:open:dlgTestSpojnosci", true, true, false);
        row("mnuNarzKreRejKasa", "Kreator rejestrów kasowych", "", "call:open:kreRejKasa modal", true, false, false);
        row("mnuNarzZamMies", "&Zamknięcie miesiąca...", "", "call:open:dlgZamMies modal", true, true, false);
        // No pravik file is expected in the build directory, so the command shows this message
        // with an empty title. Because the text does not end with a question mark, the answer
        // scripted for it is Ok.
        row("mnuNarzWersja", "&Aktualizuj program...", "",
            "msg:Nie można zlokalizować pliku: pravik, plik ten powinien znajdować się w katalogu programów pakietu "
            "ORB: " LUMO_BUILD_DIR "|",
            true, true, false);
        // Raport
        row("mnuRapDokumenty", "Dokumenty kasowe", "", "call:report:|RPDOK|Raport - dokumenty kasowe||0", true, false,
            false);
        row("mnuRapOperacje", "&Operacje kasowe", "", "call:report:|RPDOK|Raport - operacje kasowe||0", true, false,
            false);
        row("mnuRapZestaw", "&Zestawienie raportów kasowych", "",
            "call:report:|RPZES|Raport - Zestawienie raportów kasowych||0", true, false, false);
        // Okno
        row("mnuOknoKaskada", "&Kaskada", "", "none", true, true, true);
        row("mnuOknoPoziomo", "&Podziel poziomo", "", "none", true, true, true);
        row("mnuOknoPionowo", "Podziel pio&nowo", "", "none", true, true, true);
        row("mnuOknoUporzadkuj", "&Uporządkuj ikony", "", "none", true, true, true);
        // Pomoc
        row("mnuPomocSpis", "&Spis treści", "", "opened:" + help + "Lumo.html", true, true, true);
        row("mnuPomocIndeks", "&Indeks", "", "opened:" + help + "indeks.html", true, true, true);
        row("mnuPomocPodrecznik", "&Podręcznik użytkownika (pdf)", "", "opened:" + help + "Lumo.pdf", true, true, true);
        row("mnuPomocInternet", "S&trona internetowa programu", "", "opened:https://www.korvelsoftware.pl/lumo", true,
            true, true);
        row("mnuPomocPytanie", "Mam pytanie... (E-Mail)", "",
            "mail:pomoc@korvelsoftware.pl|Pytanie ORB Lumo wersja 2.7.11", true, true, true);
        row("mnuPomocOprog", "&O programie", "", "call:modal:frmAbout ORB Lumo|Wersja: 2.7.11", true, true, true);
        // The list popup menu (no list window open)
        row("mnuRSNowy", "&Nowy", "", "none", true, false, true);
        row("mnuRSPopraw", "&Popraw", "", "none", true, false, true);
        row("mnuRSUsun", "&Usuń", "", "none", true, false, true);
        row("mnuRSRaport", "Utwórz raport kasowy...", "", "call:open:dokKARAP KarParent=mdiMenu Tag=Nowy", true, true,
            true);
        row("mnuRSDrukuj", "&Drukuj...", "", "none", false, false, false);
        row("mnuRSZnajdz", "&Znajdź...", "", "call:open:dlgZnajdz", true, true, true);
        row("mnuRSFiltr", "&Filtr...", "", "none", false, false, false);
        row("mnuRSSumuj", "&Sumuj", "", "none", false, false, false);
        row("mnuRSZaznacz", "Zaznacz &wiersze", "", "none", true, true, true);
        row("mnuRSKopiuj", "&Kopiuj wiersze", "", "none", true, true, true);
        row("mnuRSZapisz", "Zapisz ustawienia...", "", "none", true, true, true);
        // Toolbar buttons (by tooltip)
        row("Dokumenty kasowe", "", "", "call:open:karKADOK", true, true, false);
        row("Raporty kasowe", "", "", "call:open:karKARAP", true, true, false);
        row("Rozrachunki", "", "", "none", false, false, false); // a disabled button cannot be pressed
        row("Drukuj...", "", "", "none", false, false, false);
        row("Kontrahenci", "", "", "call:open:karSWKON", true, true, false);
        row("Sumuj", "", "", "none", false, false, false);
        row("Filtr...", "", "", "none", false, false, false);
        // Zakończ last: it closes the frame.
        row("mnuZakoncz", "&Zakończ", "", "closed", true, true, true);
    }

    // The three states are run in the order P, nodb, admin. The frame is stopped after the first
    // two, and the admin frame stays up, so the caption, shortcut and reach checks below run as
    // the administrator; cleanup then stops it.
    void commandTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(QString, reach);
        QFETCH(bool, admin);
        QFETCH(bool, viewer);
        QFETCH(bool, nodb);
        // Names starting with mnu come from the command table, and the rest are toolbar buttons
        // found by tooltip.
        const bool button = !name.startsWith(QLatin1String("mnu"));
        auto item = [&] { return button ? main()->toolButton(name) : main()->command(name); };

        const struct {
            const char *state;
            bool expected;
        } states[] = {{"P", viewer}, {"nodb", nodb}, {"admin", admin}};
        for (const auto &s : states) {
            start(QString::fromLatin1(s.state));
            QAction *a = item();
            QVERIFY2(a, qPrintable(name));
            QVERIFY2(effectivelyEnabled(a) == s.expected,
                     qPrintable(name + QStringLiteral(" enabled for ") + QString::fromLatin1(s.state)));
            if (qstrcmp(s.state, "admin") != 0)
                stop();
        }
        QAction *a = item();
        // Toolbar buttons are matched by tooltip, so only menu items have a caption and shortcut
        // to compare.
        if (!button) {
            QCOMPARE(a->text(), caption);
            QCOMPARE(a->shortcut(), key.isEmpty() ? QKeySequence() : QKeySequence(QStringLiteral("Ctrl+") + key));
        }

        // The desktop is scripted from the reach column before the command runs. A msg: entry is
        // split at the vertical bar into text and title, and the title may be empty, as in the
        // Napraw row. A text ending in a question mark is answered No, so Archiw, Defrag and
        // Napraw stop after asking. Any other message text is answered Ok.
        lumotest::ScriptedDesktop d;
        if (reach.startsWith(QLatin1String("msg:"))) {
            const QStringList parts = reach.mid(4).split(QLatin1Char('|'));
            d.expectMessage(parts[0], parts[1], parts[0].endsWith(QLatin1Char('?')) ? MsgAnswer::No : MsgAnswer::Ok);
        } else if (reach == QLatin1String("file") || reach.startsWith(QLatin1String("openfile:"))) {
            d.expectOpenFile(QString());
        } else if (reach.startsWith(QLatin1String("savefile:"))) {
            d.expectSaveFile(QString());
        } else if (reach == QLatin1String("printer")) {
            d.expectPrinter(QString());
        }
        // Clearing here drops whatever start recorded, so only the command's own records are
        // compared.
        calls().clear();
        // The submenu's enabled state, caption and shortcut have been checked by this point, but
        // it is never run.
        if (name == QLatin1String("mnuBazaUstaw"))
            return; // a submenu: its items are rows of their own
        if (button)
            a->trigger();
        else
            main()->runCommand(name);

        // A call: row expects exactly one record, equal to the text after its five-character
        // prefix.
        if (reach.startsWith(QLatin1String("call:")))
            QCOMPARE(calls(), QStringList{reach.mid(5)});
        else
            QCOMPARE(calls(), QStringList());
        // Both openfile: and savefile: are nine characters long, so mid(9) leaves just the
        // expected picker title. Exactly one picker must have been asked for.
        if (reach.startsWith(QLatin1String("openfile:")) || reach.startsWith(QLatin1String("savefile:"))) {
            QCOMPARE(d.fileRequests.size(), 1);
            QCOMPARE(d.fileRequests[0].title, reach.mid(9));
        }
        // The text after the eight characters of started: is the program path. Any other reach
        // must start nothing.
        if (reach.startsWith(QLatin1String("started:"))) {
            QCOMPARE(d.started.size(), 1);
            QCOMPARE(d.started[0].program, reach.mid(8));
        } else {
            QCOMPARE(d.started.size(), 0);
        }
        // After the seven characters of opened:, the rest is the single file or page handed to the
        // desktop.
        if (reach.startsWith(QLatin1String("opened:")))
            QCOMPARE(d.opened, QStringList{reach.mid(7)});
        else
            QCOMPARE(d.opened, QStringList());
        // A mail: row compares recipient and subject, joined by a vertical bar, with the text
        // after the prefix.
        if (reach.startsWith(QLatin1String("mail:"))) {
            QCOMPARE(d.mails.size(), 1);
            QCOMPARE(d.mails[0].to + QLatin1Char('|') + d.mails[0].subject, reach.mid(5));
        } else {
            QCOMPARE(d.mails.size(), 0);
        }
        // Only these kinds require that no message was shown. msg rows check theirs through the
        // script, and the file and printer rows are not checked here.
        if (reach == QLatin1String("none") || reach.startsWith(QLatin1String("call:"))
            || reach.startsWith(QLatin1String("opened:")) || reach.startsWith(QLatin1String("started:")))
            QCOMPARE(d.messages.size(), 0);
        if (reach == QLatin1String("closed"))
            QVERIFY(!main() || !main()->isVisible());
        // Nothing stays pressed where nothing was summed.
        if (main() && main()->isVisible()) {
            QVERIFY(!main()->toolButton(QStringLiteral("Sumuj"))->isChecked());
            QVERIFY(!main()->command(QStringLiteral("mnuRSSumuj"))->isChecked());
        }
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char(','))));
    }

    // A window nobody registered yet answers with one clear message.
    void windowNotLinkedIsAProgramError()
    {
        // The opener is put back before the comparisons, because a failing QCOMPARE returns from
        // the slot and would otherwise leave dlgBazaFirma without an opener for the slots that
        // follow.
        start(QStringLiteral("admin"));
        const lumo::WindowOpener previous = lumo::setWindowOpener(QStringLiteral("dlgBazaFirma"), {});
        lumotest::ScriptedDesktop d;
        m_reports.clear();
        main()->runCommand(QStringLiteral("mnuBazaNazwa"));
        lumo::setWindowOpener(QStringLiteral("dlgBazaFirma"), previous);
        // A missing opener reaches the error reporter once, under the OpenWindowCommand label.
        QCOMPARE(m_reports, QStringList{QStringLiteral("OpenWindowCommand")});
        m_reports.clear();
        QCOMPARE(lumo::WindowMissingText(QStringLiteral("dlgBazaFirma"), QStringLiteral("Dane firmy")),
                 QStringLiteral("Okno „Dane firmy” (dlgBazaFirma) nie zostało powiązane z programem: to błąd "
                                "programu."));
    }

    // Missing help files and tools are named; the updater is not part of the suite here.
    void missingHelpFileAndTool()
    {
        // Both folders point to a brak directory that is never created, so neither the manual nor
        // the zendor tool is found.
        start(QStringLiteral("admin"));
        lumo::Program().folderPomoc = m_dir.filePath(QStringLiteral("brak"));
        lumo::Program().folderPakiet = m_dir.filePath(QStringLiteral("brak"));
        lumotest::ScriptedDesktop d;
        // The two messages are scripted in the order the commands run: first the manual's failed
        // open naming its full path, then the missing tool under the same folder.
        d.expectMessage(QStringLiteral("Sprawdź czy plik: ") + m_dir.filePath(QStringLiteral("brak/Lumo.pdf"))
                            + QStringLiteral(" jest dostępny. Sprawdź foldery programu - menu Narzędzia, "
                                             "polecenie Parametry programu."),
                        QStringLiteral("Błąd otwarcia pliku"), MsgAnswer::Ok);
        d.expectMessage(QStringLiteral("Nie można zlokalizować pliku: zendor, plik ten powinien znajdować się w "
                                       "katalogu programów pakietu ORB: ")
                            + m_dir.filePath(QStringLiteral("brak")),
                        QString(), MsgAnswer::Ok);
        main()->runCommand(QStringLiteral("mnuPomocPodrecznik"));
        main()->runCommand(QStringLiteral("mnuNarzKreator")); // not beside the test program either
        QVERIFY(d.opened.isEmpty() && d.started.isEmpty());
    }

    // Help that no program of the desktop opens says so, naming the file and
    // what to install; the window is not held while the desktop's opener
    // looks (the stand-in xdg-open is still waiting when the command returns).
    void helpNobodyOpensIsSaid_data()
    {
        // Each row gives a help command, the file it opens from the build's Help folder, and the
        // installation hint the message must end with.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hint");
        QTest::newRow("spis") << QStringLiteral("mnuPomocSpis") << QStringLiteral("Lumo.html")
                              << QStringLiteral("Aby otworzyć pliki pomocy wymagane jest zainstalowanie przeglądarki "
                                                "internetowej oraz programu xdg-open (pakiet xdg-utils).");
        QTest::newRow("podręcznik") << QStringLiteral("mnuPomocPodrecznik") << QStringLiteral("Lumo.pdf")
                                    << QStringLiteral("Aby otworzyć podręcznik użytkownika wymagane jest "
                                                      "zainstalowanie przeglądarki plików PDF oraz programu xdg-open "
                                                      "(pakiet xdg-utils).");
    }
    void helpNobodyOpensIsSaid()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, hint);
        // The script stores its first argument in an args file beside itself. It then polls for a
        // go file every 0.05 s and exits 3 once go appears. After 400 polls, about 20 s, it gives
        // up and exits 0.
        start(QStringLiteral("admin"));
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        // Like xdg-open without a viewer: exit status 3, here only once the
        // test lets it go (or after 20 s, as if it had opened the file).
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "d=$(dirname \"$0\")\n"
                     "printf '%s' \"$1\" > \"$d/args\"\n"
                     "i=0\n"
                     "while [ ! -e \"$d/go\" ]; do i=$((i+1)); [ $i -gt 400 ] && exit 0; sleep 0.05; done\n"
                     "exit 3\n");
        script.close();
        // The owner execute bit is added to the permissions the file already has. The directory
        // then goes ahead of the PATH current at this point, which already begins with the
        // directory initTestCase added.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        const QString path = QStringLiteral(LUMO_BUILD_DIR "/Help/") + file;
        {
            lumotest::ScriptedDesktop d;
            // The Qt desktop door is used here, so the xdg-open script on PATH is actually run
            // instead of the call only being recorded.
            d.documentDoor = &lumo::QtDesktopDoor();
            d.expectMessage(QStringLiteral("Nie można otworzyć pliku: ") + path
                                + QStringLiteral(". Żaden program na tym komputerze go nie otworzył. ") + hint,
                            QStringLiteral("Błąd otwarcia pliku"), MsgAnswer::Ok);
            main()->runCommand(command);
            QCOMPARE(d.pending(), 1); // the opener has not answered yet
            // The args file appearing shows the script has started. Creating go then lets it exit
            // with status 3, and the scripted message must follow, bringing pending down to zero.
            QTRY_VERIFY(QFile::exists(bin.filePath(QStringLiteral("args"))));
            QFile go(bin.filePath(QStringLiteral("go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
            go.close();
            QTRY_COMPARE(d.pending(), 0);
            QFile args(bin.filePath(QStringLiteral("args")));
            QVERIFY(args.open(QIODevice::ReadOnly));
            // The script must have been given the full path of the help file.
            QCOMPARE(QString::fromUtf8(args.readAll()), path);
        }
        // PATH goes back to its value from before this slot's directory was added.
        qputenv("PATH", oldPath);
    }

    // The manual was made at build time from the guide.
    void manualIsBuilt()
    {
        // The file must begin with the five bytes of a PDF header and be over 2000 bytes long.
        QFile pdf(QStringLiteral(LUMO_BUILD_DIR "/Help/Lumo.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 2000);
    }

    // Cut, copy and paste act on the focused field's selection.
    void editCommandsOnTheSelection()
    {
        // The test runs in a top-level widget of its own, made active, with a focused line edit.
        // The Edycja menu's aboutToShow is emitted again after each change, because the tests rely
        // on it to refresh the enabled states of Cut, Copy and Paste.
        start(QStringLiteral("admin"));
        QWidget top;
        auto *edit = new QLineEdit(QStringLiteral("Kasa główna"), &top);
        top.show();
        QApplication::setActiveWindow(&top);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        emit main()->command(QStringLiteral("mnuEdycja"))->menu()->aboutToShow();
        // With focus but no selection, and the clipboard emptied in init, all three stay disabled.
        QVERIFY(!main()->command(QStringLiteral("mnuEdycjaWytnij"))->isEnabled());
        QVERIFY(!main()->command(QStringLiteral("mnuEdycjaKopiuj"))->isEnabled());
        QVERIFY(!main()->command(QStringLiteral("mnuEdycjaWklej"))->isEnabled());
        // Kasa plus its space take offsets 0 to 4, so five characters from offset 5 onward select
        // the six letters of główna.
        edit->setSelection(5, 6); // "główna"
        emit main()->command(QStringLiteral("mnuEdycja"))->menu()->aboutToShow();
        QVERIFY(main()->command(QStringLiteral("mnuEdycjaKopiuj"))->isEnabled());
        QVERIFY(main()->command(QStringLiteral("mnuEdycjaWytnij"))->isEnabled());
        main()->runCommand(QStringLiteral("mnuEdycjaWytnij"));
        // Cutting leaves Kasa with its trailing space, and the clipboard holds główna.
        QCOMPARE(edit->text(), QStringLiteral("Kasa "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("główna"));
        emit main()->command(QStringLiteral("mnuEdycja"))->menu()->aboutToShow();
        QVERIFY(main()->command(QStringLiteral("mnuEdycjaWklej"))->isEnabled());
        // Pasting at offset 0 puts the six clipboard letters before the rest, giving głównaKasa
        // with its trailing space.
        edit->setCursorPosition(0);
        main()->runCommand(QStringLiteral("mnuEdycjaWklej"));
        QCOMPARE(edit->text(), QStringLiteral("głównaKasa "));
        // Offset 6 is just past główna, so four characters select Kasa. Copying leaves the text
        // unchanged.
        edit->setSelection(6, 4);
        main()->runCommand(QStringLiteral("mnuEdycjaKopiuj"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Kasa"));
        QCOMPARE(edit->text(), QStringLiteral("głównaKasa "));
        // A read-only field is copied from, never cut.
        edit->setReadOnly(true);
        edit->selectAll();
        emit main()->command(QStringLiteral("mnuEdycja"))->menu()->aboutToShow();
        QVERIFY(!main()->command(QStringLiteral("mnuEdycjaWytnij"))->isEnabled());
        QVERIFY(!main()->command(QStringLiteral("mnuEdycjaWklej"))->isEnabled());
        QVERIFY(main()->command(QStringLiteral("mnuEdycjaKopiuj"))->isEnabled());
    }

    // Over an open list: printing, summing and the list popup menu per kind.
    void listCommandsAndPopup_data()
    {
        // Each row gives the popup kind, the list window it is shown over, and the visible items
        // in order, with a dash for each visible separator and ampersands removed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slownik")
            << "slownik"
            << "karSWKON"
            << "Nowy,Popraw,Usuń,-,Drukuj...,-,Znajdź...,Filtr...,Zaznacz wiersze,Kopiuj wiersze,-,"
               "Zapisz ustawienia...";
        QTest::newRow("daj") << "daj"
                             << "karSWKON"
                             << "Nowy,Popraw,-,Znajdź...,Filtr...,-,Zapisz ustawienia...";
        QTest::newRow("kardok")
            << "kardok"
            << "karKADOK"
            << "Nowy,Popraw,Usuń,-,Utwórz raport kasowy...,-,Drukuj...,-,Znajdź...,Filtr...,-,Sumuj,"
               "-,Zaznacz wiersze,Kopiuj wiersze,-,Zapisz ustawienia...";
        QTest::newRow("pozycje") << "pozycje"
                                 << "karKAROZ"
                                 << "Wypłać z kasy...,-,Drukuj...,-,Znajdź...,Filtr...,-,Sumuj,Zaznacz wiersze,"
                                    "Kopiuj wiersze,-,Zapisz ustawienia...";
    }
    // A window of its own over the frame (the contractor card) takes the
    // activation; once it is gone the list commands follow the list again.
    void listCommandsComeBackAfterAWindowOfItsOwn()
    {
        // The list opens as an MDI child through FormShowMdi, and the dynamic_cast proves the
        // factory's karFAKE is what came back. While that list is the active one, the print button
        // is enabled.
        start(QStringLiteral("admin"));
        const QString name = QStringLiteral("karSWKON");
        auto *list = dynamic_cast<karFAKE *>(
            lumo::FormShowMdi(name, [&] { return new karFAKE(name, QStringLiteral("Kontrahenci")); }));
        QVERIFY(list);
        QTRY_COMPARE(main()->activeListWindow(), static_cast<QWidget *>(list));
        QAction *print = main()->toolButton(QStringLiteral("Drukuj..."));
        QVERIFY(print->isEnabled());
        // The card is a separate top-level window parented to the frame. Once it is active, the
        // deactivation call is made directly, and print must turn off.
        auto *card = new QWidget(main(), Qt::Window);
        card->setObjectName(QStringLiteral("dokTEST"));
        card->resize(200, 100);
        card->show();
        card->activateWindow();
        QTRY_VERIFY(card->isActiveWindow());
        lumo::KarMenuEnable(false, false); // as the frame's child deactivation does
        QVERIFY(!print->isEnabled());
        // Hiding the card and reactivating the frame must re-enable print with no further call
        // from the test, on the toolbar and in the Baza menu alike.
        card->hide();
        main()->activateWindow();
        QTRY_VERIFY(main()->isActiveWindow());
        QTRY_VERIFY(print->isEnabled());
        QVERIFY(main()->command(QStringLiteral("mnuBazaDrukuj"))->isEnabled());
        delete card;
    }

    // The caption is derived from the window name: karSWKON gives Kontrahenci, karKADOK gives
    // Dokumenty kasowe, and anything else, here karKAROZ, gives Rozrachunki.
    void listCommandsAndPopup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, window);
        QFETCH(QString, shown);
        start(QStringLiteral("admin"));
        const QString caption = window == QLatin1String("karSWKON")   ? QStringLiteral("Kontrahenci")
                                : window == QLatin1String("karKADOK") ? QStringLiteral("Dokumenty kasowe")
                                                                      : QStringLiteral("Rozrachunki");
        auto *list = dynamic_cast<karFAKE *>(lumo::FormShowMdi(window, [&] { return new karFAKE(window, caption); }));
        QVERIFY(list);
        QTRY_COMPARE(main()->activeListWindow(), static_cast<QWidget *>(list));
        QVERIFY(main()->command(QStringLiteral("mnuBazaDrukuj"))->isEnabled());
        QVERIFY(main()->toolButton(QStringLiteral("Filtr..."))->isEnabled());

        QStringList seen;
        // The popup is not shown. The function records each visible action's text with ampersands
        // removed, and a dash for each visible separator, so the order can be compared with the
        // row.
        lumo::setPopupExec([&](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->isVisible())
                    seen << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(QLatin1Char('&')));
        });
        // The popup is asked for with 2 as its second argument over row 1 of the grid. Afterwards
        // the popup function is reset to an empty one.
        list->grid()->setCurrentRow(1);
        lumo::KarPopupMenu(kind, 2, 0, -1, list, list->grid(), false, true);
        lumo::setPopupExec({});
        QCOMPARE(seen.join(QLatin1Char(',')), shown);
        // Afterwards every item is back and only element 0 of the submenu remains.
        QVERIFY(main()->command(QStringLiteral("mnuRSUsun"))->isVisible());
        QCOMPARE(main()->command(QStringLiteral("mnuRSKasa"))->menu()->actions().size(), 1);
        // A left-button release opens no menu.
        bool popped = false;
        lumo::setPopupExec([&](QMenu *) { popped = true; });
        lumo::KarPopupMenu(kind, 1, 0, 0, list, list->grid(), false, true);
        lumo::setPopupExec({});
        QVERIFY(!popped);

        lumotest::ScriptedDesktop d;
        calls().clear();
        // The current row is set again before printing. Printing the same row gives each window
        // its own parameter list, as the three expected report lines show.
        list->grid()->setCurrentRow(1); // "Kasa walutowa", key 2 (ordered by key)
        main()->runCommand(QStringLiteral("mnuBazaDrukuj"));
        if (window == QLatin1String("karSWKON"))
            QCOMPARE(calls(), QStringList{QStringLiteral("report:WIKON|SWKON|Wydruk - kontrahenci|2|0")});
        else if (window == QLatin1String("karKADOK"))
            QCOMPARE(calls(), QStringList{QStringLiteral(
                                  "report:DOKKP|KADOK|Wydruk - Dokumenty kasowe|1,Kasa walutowa,,,,,,|0")});
        else
            QCOMPARE(calls(),
                     QStringList{QStringLiteral("report:DOKWE|KAROZ|Wydruk - Rozrachunki|2,Kasa walutowa,,|0")});
        // The sum row: the toolbar button shows the window's state.
        main()->toolButton(QStringLiteral("Sumuj"))->trigger();
        QVERIFY(list->sumShown());
        QVERIFY(main()->toolButton(QStringLiteral("Sumuj"))->isChecked());
        main()->runCommand(QStringLiteral("mnuKarSumuj"));
        QVERIFY(!list->sumShown());
        QVERIFY(!main()->toolButton(QStringLiteral("Sumuj"))->isChecked());
        // "Zapisz ustawienia...": Cancel stores nothing.
        d.expectMessage(QStringLiteral("Ustawienia wyglądu okna, takie jak: szerokość pól wyboru, porządek sortowania "
                                       "oraz szerokość kolumn tablicy zostaną zapisane.\n"
                                       "[Tak] - zapisanie ustawień użytkownika\n"
                                       "[Nie] - przywrócenie ustawień standardowych\n"
                                       "[Anuluj] - rezygnacja z zapisu ustawień"),
                        QString(), MsgAnswer::Cancel);
        // Cancel on the save-settings question must end the command with no message after it.
        main()->runCommand(QStringLiteral("mnuRSZapisz"));
        // Compaction with a list open: No leaves everything as it was.
        d.expectMessage(QStringLiteral("Przed wykonaniem defragmentacji bazy wymagane jest zamknięcie wszystkich "
                                       "okien programu. Zamknąć okna i kontynuować?"),
                        QStringLiteral("Komunikat"), MsgAnswer::No);
        // Answering No to closing the windows leaves the base connected and the list still loaded.
        main()->runCommand(QStringLiteral("mnuNarzDefrag"));
        QVERIFY(lumo::BaseConnected());
        QVERIFY(lumo::FormIsLoaded(window));
    }

    // The register submenu lists the registers the user may see, by name.
    void registerSubmenu_data()
    {
        // Each row names a user and the submenu entries expected for them, as caption=Tag in menu
        // order. The order is by name: Bez szablonu with Tag 3 comes before Kasa główna with Tag
        // 1.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("entries");
        QTest::newRow("administrator") << "AD"
                                       << "Bez szablonu=3,Kasa główna=1,Kasa walutowa=2";
        QTest::newRow("register hidden") << "UK"
                                         << "Bez szablonu=3,Kasa główna=1";
    }
    void registerSubmenu()
    {
        QFETCH(QString, user);
        QFETCH(QString, entries);
        start(QStringLiteral("admin"));
        // The user is switched after start, and the submenu is rebuilt for that user. UK's list
        // lacks Kasa walutowa, Tag 2, the register named in UK's WYKUKswrka parameter.
        lumo::SetCurrentUser(user);
        lumo::WczytajMenuKasa();
        QStringList got;
        for (QAction *a : main()->command(QStringLiteral("mnuRSKasa"))->menu()->actions())
            got << a->text() + QLatin1Char('=') + a->property("Tag").toString();
        QCOMPARE(got.join(QLatin1Char(',')), entries);
    }

    // The box is built directly, with no frame started. The ScriptedDesktop records the page that
    // clicking the link label asks the desktop to open, which must be the program's web page that
    // is also its tooltip.
    void aboutBox()
    {
        lumotest::ScriptedDesktop d;
        lumo::frmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("O programie"));
        QCOMPARE(about.labTitle->text(), QStringLiteral("ORB Lumo"));
        QCOMPARE(about.Label2->text(), QStringLiteral("program pakietu Orbana"));
        QCOMPARE(about.lblVersion->text(), QStringLiteral("Wersja: 2.7.11"));
        QVERIFY(!about.picIcon->pixmap().isNull());
        QCOMPARE(about.labKorvel->toolTip(), lumo::ProgramWebPage());
        QVERIFY(about.cmdOK->isDefault());
        QTest::mouseClick(about.labKorvel, Qt::LeftButton);
        QCOMPARE(d.opened, QStringList{lumo::ProgramWebPage()});
        // LUMO_ABOUT_SHOT=file.png keeps a picture of the box (for the notes).
        if (const QString shot = qEnvironmentVariable("LUMO_ABOUT_SHOT"); !shot.isEmpty()) {
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QVERIFY(about.grab().save(shot));
        }
        // An unknown program code such as XX gives a null icon, and WK gives one that is not null.
        QVERIFY(lumo::SuiteProgramIcon(QStringLiteral("XX")).isNull());
        QVERIFY(!lumo::SuiteProgramIcon(QStringLiteral("WK")).isNull());
    }
};

LUMO_TEST(TstCommands)
#include "tst_commands.moc"
