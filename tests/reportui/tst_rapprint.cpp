// The print dialog on the demo database through the real main window: every
// caller opens it with its caption, templates and buttons over the disabled
// main window; Anuluj and Escape give the main window back; the buttons hand
// the dialog's job to the printout and show its refusals with their own
// reasons; the remembered template, set and parameters come back for the
// same caption.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "cashdocs/dokKADOK.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/gui/demomain.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "contractors/karSWKON.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/kvlnumber.h"
#include "controls/kvlparam.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/reg.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/repparam.h"
#include "reportengine/printout.h"
#include "reportui/rapPrint.h"
#include "reportui/reportprint.h"

using lumo::rapPrint;

namespace {

// Collects the value of each template row, from index 0 to ListCount() - 1, in list order. The
// tests compare the result with exact expected lists, so both order and duplicates count. An empty
// list gives an empty QStringList.
QStringList templates(rapPrint *d)
{
    QStringList out;
    for (int i = 0; i < d->lstSzablon->ListCount(); ++i)
        out << d->lstSzablon->ItemValue(i).toString();
    return out;
}

// Which of toolRap's buttons are shown, enabled and pressed: "1+*" is shown,
// enabled and pressed, "2-" shown and disabled, "3h" hidden.
QString toolState(rapPrint *d)
{
    // One part per button, later joined with spaces, e.g. "1+*", "2h" and "3+" give "1+* 2h 3+".
    QStringList parts;
    // toolRapButton is addressed from 1, so the loop runs 1..3 and the number written is the
    // button's own index.
    for (int i = 1; i <= 3; ++i) {
        QToolButton *b = d->toolRapButton(i);
        QString s = QString::number(i);
        // Hidden is tested first, so a hidden button reports only "h" and says nothing of whether
        // it is enabled or checked.
        if (b->isHidden())
            s += QLatin1Char('h');
        else
            s += QLatin1String(b->isEnabled() ? "+" : "-") + QLatin1String(b->isChecked() ? "*" : "");
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each test function calls start() to bring up the demo main window, and cleanup() tears it down
// through stop(). m_reports collects the labels that pass through the error reporter installed in
// initTestCase.
class TstRapPrint : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the demo database inside m_dir; it is built once in initTestCase and shared by every
    // test's start().
    QString m_db;
    // The reporter that was in place before, kept so that cleanupTestCase can put it back.
    lumo::ErrorReporterFn m_oldReporter;
    // Labels handed to the error reporter. init() empties it, so each test sees only its own
    // reports.
    QStringList m_reports;

    lumo::mdiMenu *main() { return lumo::MainWindow(); }

    void start() { QVERIFY(lumotest::StartOnDemo(m_db, QSize(800, 600))); }
    void stop()
    {
        // A dialog left loaded by a test is unloaded before the main window stops, so it does not
        // outlive its owner.
        if (rapPrint *d = rapPrint::Loaded())
            lumo::UnloadWindow(d);
        lumotest::StopMain();
    }

    // Opens a list (when given) and runs the command; the print dialog it opened.
    rapPrint *open(const QString &list, const QString &command)
    {
        // An empty list skips opening a list window; the report commands are run on their own.
        if (!list.isEmpty()) {
            main()->runCommand(list);
            // Lets the list window finish showing before the print command looks for it.
            QApplication::processEvents();
        }
        main()->runCommand(command);
        QApplication::processEvents();
        // Null when the command opened no print dialog; callers check it with QVERIFY.
        return rapPrint::Loaded();
    }

private slots:
    void initTestCase()
    {
        // The database lives in the temporary directory, so it goes away with m_dir.
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        // On failure, MakeDemoDatabase's collected error text becomes the failure message.
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
        // The installed reporter keeps only the label and drops the AppError, so tests compare
        // labels alone.
        m_oldReporter =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
    }
    void cleanupTestCase()
    {
        // Undoes initTestCase's reporter, then clears the working context and the run settings
        // left behind by the tests.
        lumo::setErrorReporter(m_oldReporter);
        lumo::WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }
    // Called by QtTest before each test function, so leftover reports never leak between tests.
    void init() { m_reports.clear(); }
    void cleanup() { stop(); }

    // Every caller: caption, templates, toolRap's buttons and the parameter tab.
    void callers_data()
    {
        // list is the window opened first (empty for none), and command is the print command.
        // names is the exact template order, tools is the toolState string, and params says
        // whether the parameter tab (index 1) is shown.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("tools");
        QTest::addColumn<bool>("params");
        // The list-side callers show buttons 1 and 3 with 1 pressed. The report commands below
        // instead disable 1, press 2 and hide 3.
        QTest::newRow("cash documents") << "mnuKarKasaDok"
                                        << "mnuBazaDrukuj"
                                        << "Wydruk - Dokumenty kasowe"
                                        << QStringList{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"} << "1+* 2h 3+" << false;
        QTest::newRow("cash reports") << "mnuKarKasaRap"
                                      << "mnuBazaDrukuj"
                                      << "Wydruk - Raporty kasowe" << QStringList{"rapDOKRK1", "rapDOKRK3", "rapDOKRK2",
                                                                                  "rapDOKRK4", "rapDOKRK5", "rapDOKRK6"}
                                      << "1+* 2h 3+" << false;
        QTest::newRow("contractors") << "mnuSloKontrah"
                                     << "mnuBazaDrukuj"
                                     << "Wydruk - kontrahenci" << QStringList{"rapWIKON1", "rapWIKON2", "rapKOKON1"}
                                     << "1+* 2h 3+" << true;
        QTest::newRow("settlements") << "mnuKarRoz"
                                     << "mnuBazaDrukuj"
                                     << "Wydruk - Rozrachunki" << QStringList{"rapDOKWE"} << "1+* 2h 3+" << false;
        // The list popup's command must give the same dialog as the menu command on the cash
        // documents list.
        QTest::newRow("list popup") << "mnuKarKasaDok"
                                    << "mnuRSDrukuj"
                                    << "Wydruk - Dokumenty kasowe" << QStringList{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"}
                                    << "1+* 2h 3+" << false;
        QTest::newRow("report: documents")
            << ""
            << "mnuRapDokumenty"
            << "Raport - dokumenty kasowe"
            << QStringList{"rapRPDOK1", "rapRPDOK4", "rapRPDOK2", "rapRPDOK5", "rapRPDOK3"} << "1- 2+* 3h" << true;
        QTest::newRow("report: operations")
            << ""
            << "mnuRapOperacje"
            << "Raport - operacje kasowe"
            << QStringList{"rapRPDOK1", "rapRPDOK4", "rapRPDOK2", "rapRPDOK5", "rapRPDOK3"} << "1- 2+* 3h" << true;
        QTest::newRow("report: summary") << ""
                                         << "mnuRapZestaw"
                                         << "Raport - Zestawienie raportów kasowych" << QStringList{"rapKAZRK1"}
                                         << "1- 2+* 3h" << true;
    }
    void callers()
    {
        QFETCH(QString, list);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QStringList, names);
        QFETCH(QString, tools);
        QFETCH(bool, params);
        // Each row starts its own main window; cleanup() stops it after the row.
        start();
        rapPrint *d = open(list, command);
        QVERIFY2(d, "no print dialog");
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), caption);
        QCOMPARE(templates(d), names);
        QCOMPARE(toolState(d), tools);
        QCOMPARE(d->tabPrint->isTabVisible(1), params);
        // On open, the first template in the list is the selected one.
        QCOMPARE(d->SelectedTemplate(), names.first());
        QVERIFY(d->cmdDrukuj->isEnabled() && d->cmdPodglad->isEnabled() && d->cmdExport->isEnabled());
        QVERIFY(d->cmdWyslij->isEnabled());
        // The dialog disables the main window while it is shown and stays enabled itself.
        QVERIFY(!main()->isEnabled());
        QVERIFY(d->isEnabled());
        // Opening the dialog must not go through the error reporter.
        QVERIFY(m_reports.isEmpty());

        // The list side and back: the same entries again, not twice.
        if (!d->toolRapButton(3)->isHidden()) {
            // Button 3 switches the list to the other set, which must hold different entries.
            // Switching back with button 1 must give exactly the first list again, so refilling
            // must not append to it. Report rows hide button 3 and skip this check.
            d->toolRapButton(3)->click();
            QVERIFY(!templates(d).isEmpty());
            QVERIFY(templates(d) != names);
            d->toolRapButton(1)->click();
            QCOMPARE(templates(d), names);
        }

        // Anuluj gives the main window back.
        QPointer<rapPrint> guard(d);
        QTest::mouseClick(d->cmdAnuluj, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(main()->isEnabled());
        QVERIFY(!rapPrint::Loaded());

        // So does Escape.
        d = open(QString(), command);
        QVERIFY(d);
        guard = d;
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(main()->isEnabled());
    }

    // The cash document editor's print after a save.
    void editorAfterSave()
    {
        start();
        main()->runCommand(QStringLiteral("mnuKarKasaDok"));
        QApplication::processEvents();
        // Opens the cash document editor for a new document on the list just opened; it is then
        // found by its window name.
        main()->runCommand(QStringLiteral("mnuRSNowy"));
        QApplication::processEvents();
        auto *w = qobject_cast<lumo::dokKADOK *>(lumo::FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(w);
        lumotest::ScriptedDesktop desk;
        // Discards the scripted desktop's failure reports, so this test fails only on its own
        // checks.
        desk.setFailureSink([](const QString &) {});
        w->cmbDok->setValue(QStringLiteral("KP"));
        w->cmbOperacja->setListIndex(1);
        w->txtNazKon->setText(QStringLiteral("Jan Próbny"));
        w->txtKwota->setFocus();
        // selectAll makes the typed "12" replace whatever the amount field held.
        w->txtKwota->selectAll();
        QTest::keyClicks(w->txtKwota, QStringLiteral("12"));
        w->cbDrukuj->setChecked(true);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        QApplication::processEvents();
        rapPrint *d = rapPrint::Loaded();
        // If no dialog appeared, the failure message lists the labels that reached the error
        // reporter, joined with ';'.
        QVERIFY2(d, qPrintable(m_reports.join(QLatin1Char(';'))));
        QVERIFY(d->windowTitle().startsWith(QStringLiteral("Wydruk dokumentu KP ")));
        QCOMPARE(templates(d), (QStringList{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"}));
        // In the editor's dialog, button 3 is shown but disabled, unlike the list callers' "3+".
        QCOMPARE(toolState(d), QStringLiteral("1+* 2h 3-"));
        QCOMPARE(d->ParRap[2].toString(), QStringLiteral("KP"));
        // section(' ', 3) takes the caption from its fourth space-separated word to the end. After
        // "Wydruk", "dokumentu" and "KP", that remainder must equal ParRap[3].
        QCOMPARE(d->ParRap[3].toString(), d->windowTitle().section(QLatin1Char(' '), 3));
        QVERIFY(!main()->isEnabled());
        QPointer<rapPrint> guard(d);
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(main()->isEnabled());
    }

    // Drukuj, Podgląd and Wyślij hand the dialog's job to the printout: the
    // template, the parameters read back from the grid, the copies; a
    // template whose source gives nothing is refused with a message and
    // Drukuj closes the dialog unless told to keep it open.
    void buttonsHandTheirJob()
    {
        start();
        QStringList runs;
        // Works on a copy of the template table, so the wrapped sources affect only the dialogs
        // pointed at it.
        QVector<lumo::report::PrintTemplate> table = lumo::report::PrintTemplates();
        for (lumo::report::PrintTemplate &t : table)
            t.source = [&runs, real = t.source](lumo::Database &db, const lumo::PrintJob &job, lumo::RapZrodlo &z) {
                runs << job.opcja + QLatin1Char(' ') + job.szablon + QLatin1Char(' ') + QString::number(job.kopie);
                if (job.szablon.startsWith(QLatin1String("rapRPDOK")))
                    runs << job.parametrTekst(1);
                if (job.opcja == QLatin1String("Export") && real)
                    real(db, job, z);
            };
        {
            lumotest::ScriptedDesktop desk;
            rapPrint *d = open(QStringLiteral("mnuSloKontrah"), QStringLiteral("mnuBazaDrukuj"));
            QVERIFY(d);
            // The dialog reads templates through this pointer; table lives until the end of the
            // test, past every use.
            d->szablony = &table;
            const QString refused = lumo::report::RepBrakSqlText(d->SelectedTemplate());
            desk.expectMessage(refused, QString(), lumo::MsgAnswer::Ok);
            // Podgląd is refused with the message, and the dialog stays open and enabled with its
            // progress bar back at 0.
            QTest::mouseClick(d->cmdPodglad, Qt::LeftButton);
            QVERIFY(d->isVisible() && d->isEnabled());
            QCOMPARE(d->barDruk->value(), 0);
            desk.expectMessage(refused, QString(), lumo::MsgAnswer::Ok);
            QPointer<rapPrint> guard(d);
            // Drukuj is refused with the same message, and the dialog then closes, because this
            // caller passed no option to keep it open.
            d->cmdDrukuj_Click();
            QTRY_VERIFY(guard.isNull());
            QVERIFY(main()->isEnabled());
            desk.verifyDone();
        }
        runs.clear();
        // A report the caller keeps open.
        rapPrint *d = lumo::ReportPrintDialog(main(), QString(), QStringLiteral("RPDOK"),
                                              QStringLiteral("Raport - dokumenty kasowe"),
                                              {1, 2, 3, 4, 5, 6, 7, QStringLiteral("Nie zamykaj okna")});
        QVERIFY(d);
        d->szablony = &table;
        d->upLiczbaKopi->setValue(2);
        // Index 1 is rapRPDOK4, the second entry of the report list checked in callers_data.
        d->lstSzablon->setListIndex(1);
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(lumo::report::RepBrakSqlText(QStringLiteral("rapRPDOK4")), QString(),
                               lumo::MsgAnswer::Ok);
            d->cmdDrukuj_Click();
            desk.verifyDone();
        }
        QVERIFY(d->isVisible());
        QVERIFY(d->isEnabled());
        // Row 1's text as shown in the grid. The wrapper records parametrTekst(1) for rapRPDOK
        // templates, so equality proves the job carries the grid's value back.
        const QString kasa = d->parParam->rowText(1);
        QVERIFY(!kasa.isEmpty());
        // One run is recorded: option, template and copies ("Drukuj rapRPDOK4 2"), then the row 1
        // text.
        QCOMPARE(runs, (QStringList{"Drukuj rapRPDOK4 2", kasa}));
        // Wyślij: the PDF "Raport.pdf" in a new folder of the user's own
        // (0700) inside the work folder, never through what lies there (a
        // link of that name to another file); then the mail with it attached.
        runs.clear();
        // Makes the temporary directory the work folder, where the export must create its own
        // subfolder.
        lumo::Program().folderRoboczy = m_dir.path();
        const QString other = m_dir.filePath(QStringLiteral("cudzy.pdf"));
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cudza treść");
        }
        // A symbolic link named Raport.pdf points at the other file. The export must write the PDF
        // elsewhere and leave that file untouched.
        QVERIFY(QFile::link(other, m_dir.filePath(QStringLiteral("Raport.pdf"))));
        lumotest::ScriptedDesktop desk;
        // Index 0 is rapRPDOK1, whose Export run reaches the real source.
        d->lstSzablon->setListIndex(0);
        QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
        // A second send gives a second mail, so the two folders can be compared.
        QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
        QCOMPARE(runs.first(), QStringLiteral("Export rapRPDOK1 2"));
        QCOMPARE(desk.mails.size(), 2);
        QCOMPARE(desk.mails[0].subject, QStringLiteral("Raport.pdf"));
        QStringList folders;
        for (const auto &mail : desk.mails) {
            QCOMPARE(mail.attachments.size(), 1);
            const QFileInfo sent(mail.attachments[0]);
            QCOMPARE(sent.fileName(), QStringLiteral("Raport.pdf"));
            QVERIFY(sent.isFile() && !sent.isSymLink());
            const QFileInfo folder(sent.absolutePath());
            // The attachment's folder must sit directly inside the work folder.
            QCOMPARE(folder.absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
            // Masking out the owner and user bits must leave nothing, so group and others get no
            // access to the folder.
            QCOMPARE(folder.permissions()
                         & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                             | QFile::ExeUser),
                     QFile::Permissions());
            folders << folder.fileName();
        }
        QVERIFY(folders[0] != folders[1]); // a new folder each time
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file behind the link still holds its original bytes.
        QCOMPARE(f.readAll(), QByteArray("cudza treść"));
        // Clears the work folder so later tests do not write into the temporary directory.
        lumo::Program().folderRoboczy.clear();
    }

    // The printout's own reasons reach the dialog word for word: a listing
    // whose list window did not open the dialog, a list that shows nothing,
    // a text typed into "Kontrahent".
    void refusalReasonsReachTheDialog()
    {
        start();
        {
            lumotest::ScriptedDesktop desk;
            // Built directly, without the list window behind it, so printing the list has nothing
            // to read.
            rapPrint *d = lumo::ReportPrintDialog(main(), QStringLiteral("DOKKP"), QStringLiteral("KADOK"),
                                                  QStringLiteral("Wydruk - Dokumenty kasowe"), {});
            QVERIFY(d);
            // Button 2 selects the list template rapKADOK1.
            d->toolRapButton(2)->click();
            QCOMPARE(d->SelectedTemplate(), QStringLiteral("rapKADOK1"));
            desk.expectMessage(QStringLiteral("Wydruk listy drukuje to, co pokazuje okno „Dokumenty kasowe”, a tego "
                                              "okna nie ma. Otwórz okno „Dokumenty kasowe” i wydrukuj jeszcze raz."),
                               QString(), lumo::MsgAnswer::Ok);
            d->cmdPodglad_Click();
            // Names a data control for the list. No open window shows that data, so the second
            // refusal follows.
            d->lista = lumo::RapLista();
            d->lista->dataControl = QStringLiteral("dataKADOK");
            desk.expectMessage(
                QStringLiteral("Okno „Dokumenty kasowe” nie pokazuje żadnych danych, więc nie ma czego drukować."),
                QString(), lumo::MsgAnswer::Ok);
            d->cmdPodglad_Click();
            desk.verifyDone();
            // processEvents lets the dialog finish closing before the next one opens.
            d->cmdAnuluj_Click();
            QApplication::processEvents();
        }
        lumotest::ScriptedDesktop desk;
        rapPrint *d = open(QString(), QStringLiteral("mnuRapDokumenty"));
        QVERIFY(d);
        // Row 7 holds "Kontrahent". Free text typed there, rather than a picked key, is refused
        // with the parameter's caption in the message.
        d->parParam->setRow(7);
        QCOMPARE(d->parParam->rowInfo(7).caption, QStringLiteral("Kontrahent"));
        d->parParam->setValue(QStringLiteral("Kowalski"));
        desk.expectMessage(QStringLiteral("Wydruk nie zostanie przygotowany: wartość parametru „Kontrahent” jest "
                                          "nieprawidłowa. Popraw parametry wydruku i spróbuj ponownie."),
                           QString(), lumo::MsgAnswer::Ok);
        d->cmdPodglad_Click();
        desk.verifyDone();
    }

    // A bad value in the grid stops nothing here but never reaches a query:
    // the clause builder refuses it (the printout run stops on ok == false).
    void contractorPickerFillsTheRow()
    {
        start();
        rapPrint *d = open(QString(), QStringLiteral("mnuRapDokumenty"));
        QVERIFY(d);
        d->tabPrint->setCurrentIndex(1);
        int row = 0;
        // Rows are numbered from 1 to Rows(), and the last row with that caption wins.
        for (int i = 1; i <= d->parParam->Rows(); ++i)
            if (d->parParam->rowInfo(i).caption == QLatin1String("Kontrahent"))
                row = i;
        QCOMPARE(row, 7);
        // The contractor cell is a KvlClick, whose button opens the picker.
        auto *cell = qobject_cast<lumo::KvlClick *>(d->parParam->cell(row));
        QVERIFY(cell);
        cell->button()->click();
        QApplication::processEvents();
        auto *picker = qobject_cast<lumo::dajSWKON *>(lumo::FindWindow(QStringLiteral("dajSWKON")));
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        // The picker is parented to the print dialog, not to the main window.
        QCOMPARE(picker->oknoParent(), static_cast<QWidget *>(d));
        // Pressing the button again brings the same picker back.
        picker->showMinimized();
        cell->button()->click();
        QCOMPARE(lumo::FindWindow(QStringLiteral("dajSWKON")), static_cast<QWidget *>(picker));
        QVERIFY(!picker->isMinimized());
        const qint64 key = picker->biezacyKlucz();
        // The demo database gives the picker a current contractor with a positive key.
        QVERIFY(key > 0);
        // cmdWpisz writes the key into the row's value and a display text into the row's text.
        picker->cmdWpisz_Click();
        QCOMPARE(d->parParam->rowValue(row).toLongLong(), key);
        QVERIFY(!d->parParam->rowText(row).isEmpty());
        // Copies the grid into parametry; RepParamWhere then builds the clause from those values.
        lumo::RepParamGet(d->parametry, *d->parParam);
        const lumo::RepWhere w = lumo::RepParamWhere(d->parametry);
        QVERIFY(w.ok);
        QVERIFY(w.where.contains(QStringLiteral("kadok.indkon = ?")));
        // The key is bound as a value for the "?" placeholder, not written into the clause text.
        QVERIFY(w.values.contains(QVariant(key)));
        // Another row's button does nothing.
        lumo::RepParamClick(*d, d->MasSzab, QStringLiteral("Dokument"));
    }

    // "Zapamiętaj ustawienia": No stores nothing; Yes stores the template,
    // the set and the parameters, which the next call with the caption shows.
    void rememberedSettings()
    {
        start();
        const QString caption = QStringLiteral("Wydruk - kontrahenci");
        rapPrint *d = open(QStringLiteral("mnuSloKontrah"), QStringLiteral("mnuBazaDrukuj"));
        QVERIFY(d);
        // Button 3 is the list side; index 2 on it is rapSWKON3.
        d->toolRapButton(3)->click();
        d->lstSzablon->setListIndex(2);
        QCOMPARE(d->SelectedTemplate(), QStringLiteral("rapSWKON3"));
        const QString question = QStringLiteral("Wybrany szablon oraz ustawione parametry zostaną zapamiętane jako "
                                                "ustawienia początkowe okna. Zapamiętać ustawienia?");
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(question, QString(), lumo::MsgAnswer::No);
            // The question is answered No, which must leave the Szablon key empty.
            d->mnuUstawPamietaj->trigger();
            QCOMPARE(desk.messages.last().defaultButton, 2);
            QCOMPARE(lumo::RegReportKeyRead(caption, QStringLiteral("Szablon")), QString());
            desk.expectMessage(question, QString(), lumo::MsgAnswer::Yes);
            d->mnuUstawPamietaj->trigger();
        }
        // After Yes, the template and the side are both stored under the caption; "Kartoteka" is
        // the Opcja for button 3.
        QCOMPARE(lumo::RegReportKeyRead(caption, QStringLiteral("Szablon")), QStringLiteral("rapSWKON3"));
        QCOMPARE(lumo::RegReportKeyRead(caption, QStringLiteral("Opcja")), QStringLiteral("Kartoteka"));
        d->cmdAnuluj->click();
        QApplication::processEvents();
        // The contractors list is still open, so reopening restores the remembered side (button 3
        // pressed) and its template.
        d = open(QString(), QStringLiteral("mnuBazaDrukuj"));
        QVERIFY(d);
        QCOMPARE(toolState(d), QStringLiteral("1+ 2h 3+*"));
        QCOMPARE(d->SelectedTemplate(), QStringLiteral("rapSWKON3"));
        // The document side stores an empty "Opcja"; the envelope format is remembered.
        d->toolRapButton(1)->click();
        // Row 2 is the envelope format; its value is stored under the row caption "Format
        // koperty".
        d->parParam->setRow(2);
        d->parParam->setValue(QStringLiteral("DL"));
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(question, QString(), lumo::MsgAnswer::Yes);
            d->mnuUstawPamietaj->trigger();
        }
        // The document side (button 1) stores an empty Opcja.
        QCOMPARE(lumo::RegReportKeyRead(caption, QStringLiteral("Opcja")), QString());
        QCOMPARE(lumo::RegReportKeyRead(caption, QStringLiteral("Format koperty")), QStringLiteral("DL"));
        d->cmdAnuluj->click();
        QApplication::processEvents();
        d = open(QString(), QStringLiteral("mnuBazaDrukuj"));
        QVERIFY(d);
        // The next open shows button 1 pressed again and row 2 still at DL.
        QCOMPARE(toolState(d), QStringLiteral("1+* 2h 3+"));
        QCOMPARE(d->parParam->rowValue(2).toString(), QStringLiteral("DL"));
    }

    // A failure inside the report call leaves no disabled main window and no busy pointer.
    void failureGivesTheWindowBack()
    {
        start();
        lumotest::ScriptedDesktop desk;
        // Stores a remembered template for the report's caption before the command runs.
        lumo::RepReportKeySave(QStringLiteral("Raport - dokumenty kasowe"), QStringLiteral("Szablon"),
                               QStringLiteral("rapRPDOK3"));
        // Every registerKey call throws a lumo::Error, so the report call fails inside its own
        // work.
        struct BrokenContext : lumo::FixedWorkingContext {
            qint64 registerKey() const override
            {
                throw lumo::Error(3078, QStringLiteral("DAO.Database"), QStringLiteral("Brak tabeli."));
            }
        } broken;
        // Installs the throwing context through setWorkingContext while boom is alive.
        lumotest::HookGuard boom(lumo::setWorkingContext, &broken);
        main()->runCommand(QStringLiteral("mnuRapDokumenty"));
        QApplication::processEvents();
        // The failure is reported exactly once, under the label ReportPrint, and no dialog stays
        // loaded.
        QCOMPARE(m_reports, QStringList{QStringLiteral("ReportPrint")});
        QVERIFY(!rapPrint::Loaded());
        QVERIFY(main()->isEnabled());
        // Every busy pointer pushed during the failed call was popped again.
        QCOMPARE(desk.busyDepth, 0);
    }

    // The dialog at 800x600 on the demo database, pictured for a person to look at.
    void screenshot()
    {
        start();
        rapPrint *d = open(QString(), QStringLiteral("mnuRapDokumenty"));
        QVERIFY(d);
        // The dialog must fit inside the 800x600 main window.
        QVERIFY(d->width() <= 800 && d->height() <= 600);
        const QString folder = qEnvironmentVariable("LUMO_SHOTS");
        // Without LUMO_SHOTS, the test only checks the size and saves no pictures.
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Centres the dialog over the main window before grabbing.
        d->move(main()->geometry().center() - QPoint(d->width() / 2, d->height() / 2));
        QApplication::processEvents();
        // The main window at 800x600 with the dialog over it (offscreen has no screen to grab).
        QPixmap screen = main()->grab();
        {
            QPainter p(&screen);
            // Paints the dialog's own grab at its offset from the main window's top-left, since
            // the two are grabbed separately.
            p.drawPixmap(d->geometry().topLeft() - main()->geometry().topLeft(), d->grab());
        }
        screen.save(folder + QStringLiteral("/rapPrint-800x600.png"));
        d->grab().save(folder + QStringLiteral("/rapPrint-szablon.png"));
        // Tab 1 is the parameter grid, saved as a third picture.
        d->tabPrint->setCurrentIndex(1);
        QApplication::processEvents();
        d->grab().save(folder + QStringLiteral("/rapPrint-parametry.png"));
    }
};

LUMO_TEST(TstRapPrint)
#include "tst_rapprint.moc"
