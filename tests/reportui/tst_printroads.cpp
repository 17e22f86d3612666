// Every road of a printout ends in what really happened, said to the user:
// through the real print dialog on the demo database, a KP of the cash
// document list printed to a private CUPS queue (tests/common/cupsfixture.h),
// previewed and exported, and mailed through the real desktop door with a
// stand-in mail helper (tests/common/mailhelper.h). A range of pages the
// report does not have is refused before any job starts; a printer that went
// away, a scheduler that stopped or a queue stopped in CUPS is never reported
// as a printout made; a mail the mail program did not take is said and never
// counted as sent. Enter in the parameter grid never prints; the preview
// works from the keyboard, saves through the export dialog and prints to a
// file; the paper set up in a print dialog holds for that dialog alone.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPointer>
#include <QProcess>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QScrollArea>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/busystatements.h"
#include "common/cupsfixture.h"
#include "common/errorcapture.h"
#include "common/exclusiveholder.h"
#include "common/gui/demomain.h"
#include "common/gui/dialogrunner.h"
#include "common/gui/scriptedguidesktop.h"
#include "common/hookguard.h"
#include "common/mailhelper.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/kvlparam.h"
#include "controls/windows.h"
#include "core/database.h"
#include "core/login.h"
#include "engine/reports/repstyle.h"
#include "core/programsettings.h"
#include "core/session.h"
#include "core/reg.h"
#include "dialogs/modal.h"
#include "lists/dlgFiltrEdycja.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "platform/qt/qtdesktop.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportengine/reportmodel.h"
#include "reportui/printersetup.h"
#include "reportui/repprintui.h"
#include "reportui/rapIdent.h"
#include "reportui/rapParMargin.h"
#include "reportui/rapParStyl.h"
#include "reportui/rapExport.h"
#include "reportui/rapExppar.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"
#include "reportui/reportprint.h"

using namespace lumo;

namespace {

// Opens the cash document list and the print dialog over its first KP, the
// way the main window's print command does; the template rapDOKKP1 chosen.
rapPrint *printKpFromList()
{
    MainWindow()->runCommand(QStringLiteral("mnuKarKasaDok"));
    QApplication::processEvents();
    ListWindow *lw = AsListWindow(FindWindow(QStringLiteral("karKADOK")));
    if (!lw || !lw->grid() || !lw->grid()->listModel())
        return nullptr;
    ListModel *m = lw->grid()->listModel();
    m->fetchAll();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->cellText(r, 1) == QLatin1String("KP")) {
            lw->grid()->setCurrentRow(r);
            MainWindow()->runCommand(QStringLiteral("mnuBazaDrukuj"));
            QApplication::processEvents();
            rapPrint *d = rapPrint::Loaded();
            if (!d)
                return nullptr;
            for (int i = 0; i < d->lstSzablon->ListCount(); ++i)
                if (d->lstSzablon->ItemValue(i).toString() == QLatin1String("rapDOKKP1"))
                    d->lstSzablon->setListIndex(i);
            return d->SelectedTemplate() == QLatin1String("rapDOKKP1") ? d : nullptr;
        }
    return nullptr;
}

// The program's templates, with `whilePrinting` run once when the KP's
// details are drawn onto the page: the job has started, nothing is sent yet.
// (They are formatted too whenever the pages are counted.)
QVector<report::PrintTemplate> kpTemplatesWith(std::function<void()> whilePrinting)
{
    QVector<report::PrintTemplate> t = report::PrintTemplates();
    for (report::PrintTemplate &row : t)
        if (row.name() == QLatin1String("rapDOKKP1"))
            row.code = [code = row.code, whilePrinting](const report::TekstyKontekst &k, report::Report &r) {
                if (code)
                    code(k, r);
                auto done = std::make_shared<bool>(false);
                report::FormatRoutine own = r.section(QStringLiteral("Section3")).format;
                r.onFormat(QStringLiteral("Section3"), [own, whilePrinting, done](report::FormatContext &c) {
                    if (c.drawing && !*done && whilePrinting) {
                        *done = true;
                        whilePrinting();
                    }
                    if (own)
                        own(c);
                });
            };
    return t;
}

// A picture of a window in the folder LUMO_SHOTS names (none without it).
void shot(QWidget *w, const QString &file)
{
    const QString folder = qEnvironmentVariable("LUMO_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + file);
}

bool choosePrinter(rapPrint *d, const QString &name)
{
    const int at = d->cmbPrinter->findText(name);
    if (at < 0)
        return false;
    d->cmbPrinter->setCurrentIndex(at);
    d->cmbPrinter_Click();
    return d->cmbPrinter->currentText() == name;
}

// The text of a PDF as pdftotext reads it (each page's text in order).
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The paper of a PDF's first page as pdfinfo names it ("A4", "A5").
QString pdfPaper(const QByteArray &document)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    QFile f(pdf);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(document);
    f.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(-1))
        return QString();
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    for (const char *paper : {"A4", "A5"})
        if (out.contains(QStringLiteral("(%1)").arg(QLatin1String(paper))))
            return QLatin1String(paper);
    return out;
}

// The listing of cash documents, opened as the "Raport" menu opens it.
rapPrint *openListing()
{
    return ReportPrintDialog(MainWindow(), QString(), QStringLiteral("RPDOK"),
                             QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
}

// A key pressed where the focus is, as the user presses it.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *f = QApplication::focusWidget();
    QVERIFY2(f, QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none");
    QTest::keyClick(f, Qt::Key(key), mods);
}

// The toolbar button of a preview's command.
QWidget *toolButton(QWidget *view, const char *action)
{
    auto *a = view->findChild<QAction *>(QLatin1String(action));
    if (!a)
        return nullptr;
    for (QToolBar *bar : view->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(a))
            return b;
    return nullptr;
}

QString schedulerDownText(const QString &printer)
{
    return QStringLiteral("System drukowania (CUPS) nie odpowiada: wydruk nie został przekazany do drukarki „%1”. "
                          "Sprawdź, czy usługa drukowania działa, i spróbuj ponownie.")
        .arg(printer);
}

} // namespace

class TstPrintRoads : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
    }
    void cleanupTestCase()
    {
        WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }
    void init()
    {
        QVERIFY(lumotest::StartOnDemo(m_db, QSize(800, 600)));
        Program().folderRaport = m_dir.filePath(QStringLiteral("raporty"));
        QDir().mkpath(Program().folderRaport);
    }
    void cleanup()
    {
        if (rapPrint *d = rapPrint::Loaded())
            UnloadWindow(d);
        lumotest::StopMain();
        SetCurrentPrinterName(QString());
        SetPrinterPageLayout(QPageLayout());
    }

    // Pages the report does not have, from the preview's print (pages 2 to
    // 4 of a one-page KP): refused with a message before any job starts, so
    // the queue gets nothing (no blank sheet). From the export options,
    // "od 5 do 2" is refused by the options dialog itself, and a PDF range
    // past the end by the export, which writes no file and shows the
    // dialog again.
    void impossiblePageRangeRefused()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        const QString pastTheEnd = QStringLiteral(
            "Nieprawidłowy zakres stron: raport ma 1 stronę, nie ma w nim strony 2. Popraw zakres stron.");
        {
            lumotest::ScriptedGuiDesktop desk;
            desk.printerSetup = [&](QPrinter &printer, int, int) {
                printer.setPrinterName(cups.queueName());
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(2, 4);
                return true;
            };
            int previews = 0;
            lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *) {
                auto *view = qobject_cast<rapView *>(w);
                QVERIFY(view);
                QCOMPARE(view->pageCount(), 1);
                ++previews;
                desk.expectMessage(pastTheEnd, QString(), MsgAnswer::Ok);
                view->command(QStringLiteral("Print"));
                QCOMPARE(desk.printerSetups, 1);
                desk.verifyDone();
                view->close();
            });
            d->cmdPodglad_Click();
            QCOMPARE(previews, 1);
        }
        QTest::qWait(2000);
        QCOMPARE(cups.jobCount(), 0);

        const QString file = m_dir.filePath(QStringLiteral("raporty/zakres.pdf"));
        lumotest::ScriptedDesktop desk;
        QPointer<rapExport> shownAgain;
        lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                       if (auto *o = qobject_cast<rapExppar *>(&w)) {
                                           o->show();
                                           o->obZakres->setChecked(true);
                                           o->txtOdStrony->setValue(5);
                                           o->txtDostrony->setValue(2);
                                           desk.expectMessage(
                                               QStringLiteral("Nieprawidłowy zakres stron: od strony 5 do strony 2. "
                                                              "Pierwsza strona nie może być dalsza niż ostatnia. "
                                                              "Popraw zakres stron."),
                                               QString(), MsgAnswer::Ok);
                                           o->cmdOK_Click();
                                           QVERIFY(o->isVisible()); // the user corrects it here
                                           o->txtOdStrony->setValue(2);
                                           o->txtDostrony->setValue(4);
                                           o->cmdOK_Click();
                                           QVERIFY(!o->isVisible());
                                           return;
                                       }
                                       auto *e = qobject_cast<rapExport *>(&w);
                                       QVERIFY(e);
                                       e->show();
                                       e->cmbFormat->setValue(31);
                                       e->cmbFormat_Click();
                                       e->cmdParametry_Click();
                                       e->txtPlik->setText(file);
                                       desk.expectMessage(pastTheEnd, QString(), MsgAnswer::Ok);
                                       e->cmdOK_Click();
                                       shownAgain = e;
                                   }));
        d->cmdExport_Click();
        desk.verifyDone();
        QVERIFY(shownAgain && shownAgain->isVisible());
        QVERIFY(!QFileInfo::exists(file));
        shownAgain->close();
    }

    // A printer that went away or a scheduler that stopped, before the
    // printout or while it is made: the run is refused with a Polish
    // message, never reported as printed, and "Drukuj" leaves the dialog
    // open with the user's choices (another printer can be chosen).
    void printerGoneIsNoPrintout_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("whilePrinting");
        QTest::addColumn<QString>("message");
        const QString q = QStringLiteral("LumoTest");
        const QString notTaken = QStringLiteral("Drukarka „LumoTest” nie przyjęła wydruku: nie ma go w kolejce "
                                                "wydruków. Nic nie zostało wydrukowane. Sprawdź drukarkę w systemie "
                                                "drukowania i spróbuj ponownie.");
        QTest::newRow("queue removed while printing") << "remove" << true << notTaken;
        QTest::newRow("scheduler stopped while printing") << "stop" << true << schedulerDownText(q);
        QTest::newRow("queue removed before") << "remove" << false
                                              << QStringLiteral("Drukarki „LumoTest” nie ma w systemie drukowania "
                                                                "(mogła zostać usunięta). Wybierz inną drukarkę.");
        QTest::newRow("scheduler stopped before") << "stop" << false << schedulerDownText(q);
        QTest::newRow("queue stopped before")
            << "disable" << false
            << QStringLiteral("Drukarka „LumoTest” jest zatrzymana w systemie drukowania (stan: zatrzymana, "
                              "przyczyna: „Brak papieru”; kody CUPS: paused). Nic nie zostało wysłane do "
                              "drukarki. Wznów drukarkę w systemie drukowania albo wybierz inną drukarkę.");
        QTest::newRow("queue stopped while printing")
            << "disable" << true
            << QStringLiteral("Wydruk czeka w kolejce drukarki „LumoTest”, ale drukarka jest zatrzymana w systemie "
                              "drukowania (stan: zatrzymana, przyczyna: „Brak papieru”; kody CUPS: paused). "
                              "Zostanie wydrukowany, gdy drukarka zostanie wznowiona; nie drukuj go ponownie, "
                              "jeśli nie potrzebujesz drugiej kopii.");
        QTest::newRow("device fails")
            << "device" << false
            << QStringLiteral("System drukowania zatrzymał wydruk w kolejce drukarki „LumoTest” (stan wydruku: "
                              "zatrzymany, przyczyna: nie podano): urządzenie drukarki nie przyjęło wydruku. "
                              "Sprawdź drukarkę w systemie drukowania; nie drukuj ponownie, jeśli nie potrzebujesz "
                              "drugiej kopii, gdy wydruk zostanie wznowiony.");
        QTest::newRow("queue takes no jobs")
            << "reject" << false
            << QStringLiteral("Drukarka „LumoTest” nie przyjmuje teraz wydruków (została wstrzymana w systemie "
                              "drukowania). Wybierz inną drukarkę lub włącz przyjmowanie wydruków.");
    }
    void printerGoneIsNoPrintout()
    {
        QFETCH(QString, what);
        QFETCH(bool, whilePrinting);
        QFETCH(QString, message);
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        QString error;
        auto act = [&] {
            if (what == QLatin1String("remove"))
                QVERIFY2(cups.removeQueue(&error), qPrintable(error));
            else if (what == QLatin1String("reject"))
                QVERIFY2(cups.rejectJobs(&error), qPrintable(error));
            else if (what == QLatin1String("disable"))
                QVERIFY2(cups.disableQueue(QStringLiteral("Brak papieru"), &error), qPrintable(error));
            else if (what == QLatin1String("device"))
                QVERIFY2(cups.breakDevice(&error), qPrintable(error));
            else
                cups.stopScheduler();
        };
        const QVector<report::PrintTemplate> templates =
            kpTemplatesWith(whilePrinting ? std::function<void()>(act) : std::function<void()>());
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        d->szablony = &templates;
        QVERIFY(choosePrinter(d, cups.queueName()));
        if (!whilePrinting)
            act();
        lumotest::ScriptedDesktop desk;
        desk.expectMessage(message, QString(), MsgAnswer::Ok);
        QPointer<rapPrint> guard(d);
        d->cmdDrukuj_Click();
        desk.verifyDone();
        QCoreApplication::processEvents();
        QVERIFY(guard && d->isVisible() && d->isEnabled());
        QCOMPARE(rapPrint::Loaded(), d);
        QCOMPARE(d->barDruk->value(), 0);
        // Refused before: nothing was sent.
        if (!whilePrinting && what != QLatin1String("device"))
            QCOMPARE(cups.jobCount(), 0);
    }

    // "Ustaw drukarkę..." chooses A5 paper in the print dialog: the KP (an
    // A4 template) goes to the printer on A5, the whole page on the sheet,
    // for every printout of that dialog; the next print dialog prints on the
    // template's own A4 again.
    void pageSetupPaperHoldsForItsDialog()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        int setups = 0;
        {
            lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                           auto *setup = qobject_cast<QPageSetupDialog *>(&w);
                                           QVERIFY(setup);
                                           ++setups;
                                           QCOMPARE(setup->printer()->printerName(), cups.queueName());
                                           setup->printer()->setPageSize(QPageSize(QPageSize::A5));
                                           setup->setResult(QDialog::Accepted);
                                       }));
            d->mnuUstawDruk->trigger();
        }
        QCOMPARE(setups, 1);
        QString error;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(d->RepPrint(d->Job(QStringLiteral("Drukuj"))));
            const auto job = cups.waitForJob(&error);
            QVERIFY2(job, qPrintable(error));
            QCOMPARE(pdfPaper(job->document), QStringLiteral("A5"));
            if (round == 0) {
                QTemporaryDir dir;
                const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
                QFile f(pdf);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(job->document);
                f.close();
                const QString printed = pdfText(pdf);
                QVERIFY2(printed.contains(QStringLiteral("Dowód wpłaty")), qPrintable(printed));
            }
        }
        UnloadWindow(d);
        d = printKpFromList();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        QVERIFY(d->RepPrint(d->Job(QStringLiteral("Drukuj"))));
        const auto job = cups.waitForJob(&error);
        QVERIFY2(job, qPrintable(error));
        QCOMPARE(pdfPaper(job->document), QStringLiteral("A4"));
    }

    // Enter in the parameter grid works as in a spreadsheet and never
    // presses the default "Drukuj": on a row it starts the editing of its
    // value, after a typed date it takes the date and moves on to the next
    // row; the last row's Enter goes back to the grid. Nothing goes to the
    // printer and the dialog stays. Outside the grid ("Liczba kopii") Enter
    // still prints.
    void enterInParameterGridPrintsNothing()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        rapPrint *d = openListing();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        QApplication::setActiveWindow(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->tabPrint->setCurrentIndex(1);
        KvlParam *grid = d->parParam;
        int dateRow = 0;
        for (int r = 1; r <= grid->Rows() && !dateRow; ++r)
            if (grid->rowInfo(r).control.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                dateRow = r;
        QVERIFY(dateRow > 0 && dateRow < grid->Rows());
        auto inRow = [grid](int row) {
            QWidget *f = QApplication::focusWidget();
            return f && grid->cell(row) && (f == grid->cell(row) || grid->cell(row)->isAncestorOf(f));
        };

        // A click on the row's caption: the row is current, the grid has the focus.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(dateRow - 1, 0)).center());
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->Row(), dateRow);
        press(Qt::Key_Return);
        QVERIFY(inRow(dateRow));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("03.02.2026"));
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(grid->rowValue(dateRow), QVariant(QDate(2026, 2, 3)));
        QVERIFY(inRow(dateRow + 1));
        for (int r = dateRow + 1; r <= grid->Rows(); ++r) {
            QVERIFY2(inRow(r), qPrintable(grid->rowInfo(r).caption));
            press(Qt::Key_Return);
        }
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->Row(), grid->Rows());
        QCOMPARE(rapPrint::Loaded(), d);
        QVERIFY(d->isVisible());
        QTest::qWait(1000);
        QCOMPARE(cups.jobCount(), 0);

        d->upLiczbaKopi->setFocus();
        press(Qt::Key_Return);
        QVERIFY(!rapPrint::Loaded());
        QString error;
        QVERIFY2(cups.waitForJob(&error), qPrintable(error));
    }

    // The preview by the keyboard: Page Down and Page Up page, Ctrl+End and
    // Ctrl+Home go to the last and first page, Tab reaches every button of
    // its toolbar, Ctrl+P asks for the printer and Escape closes.
    // "Zapisz do pliku..." opens the export dialog over the preview, and the
    // file it writes holds the printout shown.
    void previewKeysAndSaveToFile()
    {
        rapPrint *d = openListing();
        QVERIFY(d);
        const QString file = m_dir.filePath(QStringLiteral("raporty/podglad.pdf"));
        QFile::remove(file);
        QTemporaryDir dir;
        const QString shownPdf = dir.filePath(QStringLiteral("shown.pdf"));
        lumotest::ScriptedGuiDesktop desk;
        int previews = 0, exports = 0;
        QPointer<rapView> shown;
        lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *owner) {
            if (auto *e = qobject_cast<rapExport *>(w)) {
                ++exports;
                QCOMPARE(owner, shown.data());
                QCOMPARE(e->windowTitle(), QStringLiteral("Zapisz, wyślij raport"));
                e->show();
                e->cmbFormat->setValue(31);
                e->cmbFormat_Click();
                e->txtPlik->setText(file);
                shot(e, QStringLiteral("rapExport-z-podgladu.png"));
                e->cmdOK_Click();
                return;
            }
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            shown = view;
            ++previews;
            view->show();
            QApplication::setActiveWindow(view);
            QVERIFY(QTest::qWaitForWindowActive(view));
            const int pages = view->pageCount();
            QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
            press(Qt::Key_PageDown);
            QCOMPARE(view->currentPage(), 2);
            press(Qt::Key_PageDown);
            QCOMPARE(view->currentPage(), 3);
            press(Qt::Key_PageUp);
            QCOMPARE(view->currentPage(), 2);
            press(Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(view->currentPage(), pages);
            press(Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(view->currentPage(), 1);

            QSet<QWidget *> reached;
            for (int i = 0; i < 30; ++i) {
                press(Qt::Key_Tab);
                reached << QApplication::focusWidget();
            }
            for (const char *name : {"actPrint", "actEksport", "actFirst", "actPrev", "actNext", "actLast", "actPage",
                                     "actWidth", "actZamknij"}) {
                QWidget *b = toolButton(view, name);
                QVERIFY2(b && reached.contains(b), name);
            }

            press(Qt::Key_P, Qt::ControlModifier); // the printer dialog, cancelled
            QCOMPARE(desk.printerSetups, 1);

            report::WritePdf(*view->report(), shownPdf);
            toolButton(view, "actEksport")->setFocus();
            shot(view, QStringLiteral("rapView-klawiatura.png"));
            press(Qt::Key_Space);
            QCOMPARE(exports, 1);
            QVERIFY(view->isVisible());

            QApplication::setActiveWindow(view);
            QVERIFY(QTest::qWaitForWindowActive(view));
            press(Qt::Key_Escape);
            QVERIFY(!view->isVisible());
        });
        d->cmdPodglad_Click();
        QCOMPARE(previews, 1);
        QCOMPARE(exports, 1);
        QVERIFY(QFileInfo::exists(file));
        const QString written = pdfText(file);
        QVERIFY2(written.contains(QStringLiteral("Dokumenty kasowe")), qPrintable(written.left(400)));
        QCOMPARE(written, pdfText(shownPdf));
    }

    // "Drukuj do pliku" into a place that cannot take the file is said as
    // the export says it, in plain Polish, by the one PDF writer: the same
    // message for the same path, no error window, no file.
    void printToFileSaysWhatTheExportSays()
    {
        rapPrint *d = openListing();
        QVERIFY(d);
        const QString notFolder = m_dir.filePath(QStringLiteral("plik-nie-folder"));
        {
            QFile f(notFolder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString bad = notFolder + QStringLiteral("/wydruk.pdf");
        PrintJob eksport = d->Job(QStringLiteral("Export"));
        eksport.plik = m_dir.filePath(QStringLiteral("raporty/eksport.pdf"));
        QVERIFY(d->RepPrint(eksport));
        QVERIFY(d->objReport);
        QString said;
        try {
            ExpOpcje pdf;
            pdf.FormatType = ExpFormat::PDF;
            pdf.PDFExportAllPages = true;
            report::ExportReport(*d->objReport, pdf, ExpFormat::PDF, bad);
        } catch (const Error &e) {
            QCOMPARE(e.number(), ErrNo::PathFileAccess);
            said = UserFileMessage(e);
        }
        QVERIFY2(said.startsWith(QStringLiteral("Nie można zapisać pliku")), qPrintable(said));
        PrintJob druk = d->Job(QStringLiteral("Drukuj"));
        druk.plik = bad;
        lumotest::ErrorCapture errors;
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(said, QString(), MsgAnswer::Ok);
            QVERIFY(!d->RepPrint(druk));
            desk.verifyDone();
        }
        QVERIFY2(errors.reports.isEmpty(), qPrintable(errors.labels().join(QLatin1Char(','))));
        QVERIFY(!QFileInfo::exists(bad));
        UnloadWindow(d);
    }

    // "Drukuj do pliku (PDF)" in the printer dialog of the preview: the file
    // chosen holds the KP, and no queue gets a job.
    void previewPrintToFileWritesIt()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        const QString file = m_dir.filePath(QStringLiteral("raporty/wydruk.pdf"));
        QFile::remove(file);
        lumotest::ScriptedGuiDesktop desk;
        desk.printerSetup = [&](QPrinter &printer, int, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return true;
        };
        int previews = 0;
        lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *) {
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            ++previews;
            view->command(QStringLiteral("Print"));
            QCOMPARE(desk.printerSetups, 1);
            view->close();
        });
        d->cmdPodglad_Click();
        QCOMPARE(previews, 1);
        desk.verifyDone();
        QVERIFY(QFileInfo::exists(file));
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QStringLiteral("Dowód wpłaty")), qPrintable(text));
        QTest::qWait(1500);
        QCOMPARE(cups.jobCount(), 0);
    }

    // A register hidden from the user (his access list says "Brak") is not
    // offered in the "Rejestr" row of the listings by register, and an
    // empty row prints the registers he may see: the printout's rows hold
    // none of the hidden one's documents. A hidden register that comes in
    // anyway (a stale value) is refused with a message.
    void hiddenRegisterNeitherOfferedNorPrinted()
    {
        Database *db = DaoDatabase();
        QList<qint64> keys;
        {
            Statement st(*db, QStringLiteral("SELECT Indrka FROM swrka ORDER BY Indrka"));
            while (st.step())
                keys << st.value(0).toLongLong();
        }
        QVERIFY(keys.size() >= 2);
        const qint64 hidden = 2; // the demo's second register; the working one is 1
        QVERIFY(keys.contains(hidden));
        qint64 hiddenDocs = 0, seenDocs = 0;
        {
            Statement st(*db, QStringLiteral("SELECT sum(Indrka = ?), sum(Indrka <> ?) FROM kadok"));
            st.bindAll({hidden, hidden});
            QVERIFY(st.step());
            hiddenDocs = st.value(0).toLongLong();
            seenDocs = st.value(1).toLongLong();
        }
        QVERIFY(hiddenDocs > 0);
        QVERIFY(seenDocs > 0);
        QVERIFY(BaseParSave(db, QStringLiteral("WYKADswrka"), QString::number(hidden) + QLatin1Char(',')));

        rapPrint *d = openListing();
        QVERIFY(d);
        QCOMPARE(d->parParam->rowInfo(1).caption, QStringLiteral("Rejestr"));
        auto *combo = qobject_cast<KvlCombo *>(d->parParam->cell(1));
        QVERIFY(combo);
        QList<qint64> offered;
        for (int i = 0; i < combo->ListCount(); ++i)
            if (!combo->ItemValue(i).isNull())
                offered << combo->ItemValue(i).toLongLong();
        QVERIFY2(!offered.contains(hidden), qPrintable(QString::number(hidden)));
        QCOMPARE(offered.size(), keys.size() - 1);
        QCOMPARE(d->parParam->rowValue(1).toLongLong(), qint64(1)); // the working register

        // The row left empty: every register he may see, none of the hidden one.
        d->parParam->setRowValue(1, QVariant());
        RepParamGet(d->parametry, *d->parParam);
        PrintJob job = d->Job(QStringLiteral("Export"));
        job.plik = m_dir.filePath(QStringLiteral("raporty/rejestry.pdf"));
        QVERIFY(d->RepPrint(job));
        QVERIFY(d->objReport);
        const report::RowTable &rows = d->objReport->rows();
        const int col = rows.column(QStringLiteral("Indrka"));
        QVERIFY(col >= 0);
        QCOMPARE(qint64(rows.rowCount()), seenDocs);
        for (int r = 0; r < rows.rowCount(); ++r)
            QVERIFY(rows.at(r, col).toLongLong() != hidden);

        // A hidden register named anyway (a value kept from before).
        d->parametry.at(1).value = hidden;
        PrintJob stale = d->Job(QStringLiteral("Export"));
        stale.plik = m_dir.filePath(QStringLiteral("raporty/ukryty.pdf"));
        {
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(QStringLiteral("Nie masz dostępu do rejestru kasowego wybranego w parametrze "
                                              "„Rejestr”. Wybierz inny rejestr albo pozostaw ten parametr pusty "
                                              "(wydruk obejmie rejestry, do których masz dostęp)."),
                               QString(), MsgAnswer::Ok);
            QVERIFY(!d->RepPrint(stale));
            desk.verifyDone();
        }
        QVERIFY(!QFileInfo::exists(stale.plik));
        UnloadWindow(d);

        // The working register hidden: the row starts empty.
        QVERIFY(BaseParSave(db, QStringLiteral("WYKADswrka"), QStringLiteral("1,")));
        d = openListing();
        QVERIFY(d);
        QVERIFY(d->parParam->rowValue(1).isNull());
        QVERIFY(BaseParSave(db, QStringLiteral("WYKADswrka"), QString()));
    }

    // A view-only user ("Tylko podgląd") may look at the report style and
    // the identifiers, which every user of the database prints with, but
    // not change them: OK says why and stores nothing; the dialog stays.
    void viewOnlyUserChangesNoSharedSetting()
    {
        Database *db = DaoDatabase();
        for (const char *sql : {"INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                "VALUES ('PG', 'Podgląd', 'Piotr', 1, 0)",
                                "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('PG', 'LU', 'P')"}) {
            Statement st(*db, QString::fromUtf8(sql));
            st.step();
        }
        QVERIFY(BaseSetUser(db, QStringLiteral("PG")));
        QVERIFY(UserReadOnly());
        RepStyle before;
        RepStyleRead(db, before);
        const QString identBefore = RepIdentRead(db, QStringLiteral("rapRPDOK1"));

        lumotest::ScriptedDesktop desk;
        int styles = 0;
        {
            lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                           auto *st = qobject_cast<rapParStyl *>(&w);
                                           QVERIFY(st);
                                           ++styles;
                                           st->show();
                                           QTest::mouseClick(st->cbStandard, Qt::LeftButton);
                                           desk.expectMessage(
                                               QStringLiteral("Styl raportów obowiązuje wszystkich użytkowników bazy "
                                                              "danych: zmienić go może tylko użytkownik z prawem do "
                                                              "zmian w bazie danych. Zmiany nie zostały zapisane."),
                                               QStringLiteral("Styl raportów"), MsgAnswer::Ok);
                                           QTest::mouseClick(st->cmdZapisz, Qt::LeftButton);
                                           QVERIFY(st->isVisible());
                                           st->reject();
                                       }));
            QAction *menu = MainWindow()->command(QStringLiteral("mnuBazaUstawStyl"));
            QVERIFY(menu);
            menu->trigger();
        }
        desk.verifyDone();
        QCOMPARE(styles, 1);
        RepStyle after;
        RepStyleRead(db, after);
        QVERIFY(after == before);

        rapPrint *d = ReportPrintDialog(MainWindow(), QString(), QStringLiteral("RPDOK"),
                                        QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
        QVERIFY(d);
        int idents = 0;
        {
            lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                           auto *id = qobject_cast<rapIdent *>(&w);
                                           QVERIFY(id);
                                           ++idents;
                                           id->show();
                                           QVERIFY(id->gridIdent->Rows() > 0);
                                           id->gridIdent->setRowValue(1, QStringLiteral("QA-57"));
                                           desk.expectMessage(
                                               QStringLiteral("Identyfikatory raportów obowiązują wszystkich "
                                                              "użytkowników bazy danych: zmienić je może tylko "
                                                              "użytkownik z prawem do zmian w bazie danych. Zmiany "
                                                              "nie zostały zapisane."),
                                               QStringLiteral("Identyfikatory raportów"), MsgAnswer::Ok);
                                           QTest::mouseClick(id->cmdZapisz, Qt::LeftButton);
                                           QVERIFY(id->isVisible());
                                           id->reject();
                                       }));
            d->mnuUstawIdent->trigger();
        }
        desk.verifyDone();
        QCOMPARE(idents, 1);
        QCOMPARE(RepIdentRead(db, QStringLiteral("rapRPDOK1")), identBefore);
    }

    // At 800x600 the preview stays on the screen with its whole toolbar (the
    // print button and "Zamknij" in sight) and its scroll bar, and says how
    // many pages there are.
    void previewFitsSmallScreen()
    {
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        int previews = 0;
        lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *) {
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            ++previews;
            view->show();
            QApplication::processEvents();
            const QRect screen = view->screen()->availableGeometry();
            QVERIFY2(screen.width() <= 800, qPrintable(QString::number(screen.width())));
            QVERIFY2(view->frameGeometry().width() <= screen.width(),
                     qPrintable(QString::number(view->frameGeometry().width())));
            QVERIFY(view->frameGeometry().height() <= screen.height());
            for (const char *name : {"actPrint", "actZamknij", "actLast", "actWidth"}) {
                auto *a = view->findChild<QAction *>(QLatin1String(name));
                QVERIFY2(a, name);
                QWidget *button = nullptr;
                for (QToolBar *bar : view->findChildren<QToolBar *>())
                    if (QWidget *b = bar->widgetForAction(a))
                        button = b;
                QVERIFY2(button && button->isVisible(), name);
                const QRect at(button->mapTo(view, QPoint(0, 0)), button->size());
                QVERIFY2(view->rect().contains(at), name);
            }
            auto *viewer = view->findChild<QScrollArea *>(QStringLiteral("CRView"));
            QVERIFY(viewer);
            QVERIFY(QRect(viewer->mapTo(view, QPoint(0, 0)), viewer->size()).right() <= view->rect().right());
            auto *count = view->findChild<QLabel *>(QStringLiteral("labStron"));
            QVERIFY(count);
            // The page and its count come once the rows are taken, after the window.
            QTRY_COMPARE(count->text(), QStringLiteral("z 1"));
            LUMO_VERIFY_NOTHING_BUSY();
            shot(view, QStringLiteral("rapView-800x600.png"));
            view->close();
        });
        d->cmdPodglad_Click();
        QCOMPARE(previews, 1);
        LUMO_VERIFY_NOTHING_BUSY();
    }

    // At 800x600 the toolbar's "Rejestr" shows the whole name of the
    // register, and the contractor picker of the print dialog's
    // "Kontrahent" row shows the contractors' names.
    void registerAndPickerReadableSmallScreen()
    {
        MainWindow()->resize(800, 600);
        QApplication::processEvents();
        auto *combo = MainWindow()->findChild<QComboBox *>(QStringLiteral("cmbKasaRejestr"));
        QVERIFY(combo);
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        opt.currentText = combo->currentText();
        const QRect text =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        shot(MainWindow(), QStringLiteral("mdiMenu-800x600.png"));
        QVERIFY(!combo->currentText().isEmpty());
        QVERIFY2(combo->fontMetrics().horizontalAdvance(combo->currentText()) <= text.width(),
                 qPrintable(QStringLiteral("%1 in %2 px").arg(combo->currentText()).arg(text.width())));

        rapPrint *d = ReportPrintDialog(MainWindow(), QString(), QStringLiteral("RPDOK"),
                                        QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
        QVERIFY(d);
        int row = 0;
        for (int r = 1; r <= d->parParam->Rows(); ++r)
            if (d->parParam->rowInfo(r).caption == QLatin1String("Kontrahent"))
                row = r;
        QVERIFY(row > 0);
        d->parParam_ButtonClick(row);
        QApplication::processEvents();
        QWidget *picker = FindWindow(QStringLiteral("dajSWKON"));
        QVERIFY(picker && picker->isVisible());
        QVERIFY(picker->frameGeometry().right() < 800 && picker->frameGeometry().bottom() < 600);
        auto *list = AsListWindow(picker);
        QVERIFY(list && list->grid());
        ListGrid *grid = list->grid();
        QHeaderView *header = grid->horizontalHeader();
        int name = -1;
        for (int c = 0; c < header->count(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Nazwa kontrahenta"))
                name = c;
        QVERIFY(name >= 0);
        QVERIFY(!header->isSectionHidden(name));
        const int left = header->sectionViewportPosition(name);
        const int shown = qMin(left + header->sectionSize(name), grid->viewport()->width()) - qMax(left, 0);
        shot(picker, QStringLiteral("dajSWKON-800x600.png"));
        QVERIFY2(shown >= qMin(header->sectionSize(name), grid->viewport()->width() / 2),
                 qPrintable(QStringLiteral("%1 of %2 px in sight").arg(shown).arg(header->sectionSize(name))));
        // The demo's names read whole in their column.
        for (int r = 0; r < qMin(grid->model()->rowCount(), 30); ++r) {
            const QString n = grid->model()->index(r, name).data().toString();
            QVERIFY2(grid->fontMetrics().horizontalAdvance(n) < header->sectionSize(name), qPrintable(n));
        }
        picker->close();
    }

    // The texts the user reads are spelt right where no stored key depends
    // on them, and a screen reader tells the print dialog's two "Ustaw"
    // buttons apart and names every editor of the parameter grid by its row.
    void textsAndScreenReaderNames()
    {
        auto spoken = [](QWidget *w) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
            return i ? i->text(QAccessible::Name) : QString();
        };
        QAction *menu = MainWindow()->command(QStringLiteral("mnuRapDokumenty"));
        QVERIFY(menu);
        QCOMPARE(menu->text(), QStringLiteral("Dokumenty kasowe"));

        rapPrint *d = ReportPrintDialog(MainWindow(), QString(), QStringLiteral("RPDOK"),
                                        QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
        QVERIFY(d);
        const QString ustaw = spoken(d->cmdUstaw), menuUstaw = spoken(d->cmdUstawMenu);
        QVERIFY(!ustaw.isEmpty() && !menuUstaw.isEmpty());
        QVERIFY2(ustaw != menuUstaw, qPrintable(ustaw));
        QVERIFY(d->parParam->Rows() > 5);
        for (int r = 1; r <= d->parParam->Rows(); ++r) {
            const QString caption = d->parParam->rowInfo(r).caption;
            QWidget *cell = d->parParam->cell(r);
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(cell);
            QVERIFY(i);
            // A drop-down list is named by its value on this desktop: its row
            // comes as its description.
            QVERIFY2(i->text(QAccessible::Name) == caption || i->text(QAccessible::Description) == caption,
                     qPrintable(caption));
            for (QLineEdit *e : cell->findChildren<QLineEdit *>())
                QCOMPARE(spoken(e), caption);
        }

        rapExport e(d);
        QStringList formats;
        for (int i = 0; i < e.cmbFormat->ListCount(); ++i)
            formats << e.cmbFormat->itemText(i);
        QVERIFY2(formats.contains(QStringLiteral("Dane rozdzielone przecinkami (CSV)")),
                 qPrintable(formats.join(u'|')));
        rapExppar o;
        QCOMPARE(o.fraSzerKolumn->title(), QStringLiteral("Szerokość kolumn"));
        rapParMargin m;
        QCOMPARE(m.labRozmiarPap->text(), QStringLiteral("Szerokość szablonu raportu"));
        rapParStyl st(d);
        QVERIFY(!st.listElementy->findItems(QStringLiteral("Nagłówki kolumn"), Qt::MatchExactly).isEmpty());
        dlgFiltrEdycja f;
        auto *operatorLabel = f.findChild<QLabel *>(QStringLiteral("labOperpor"));
        QVERIFY(operatorLabel);
        QCOMPARE(operatorLabel->text(), QStringLiteral("Operator porównania"));
    }

    // The print dialog's "Wyślij" and the export dialog's "Wyślij pocztą"
    // through the real door: a mail helper that finds no mail program (3)
    // is told to the user; the export then counts as not sent (the dialog
    // shows again, nothing remembered). A helper that takes it (0) is a mail
    // sent. The helper gets the PDF that was written.
    // Another station holds the whole file (40 s, a long write there): the
    // print dialog's "Podgląd", "Drukuj", "Wyślij" and "..." each wait once,
    // then say so in the plain words of a read the user asked for; the
    // dialog stays open, no preview and no "Zapisz, wyślij raport" opens, no
    // job reaches the printer, no mail goes.
    void heldFileIsSaid_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Podgląd") << QStringLiteral("cmdPodglad");
        QTest::newRow("Drukuj") << QStringLiteral("cmdDrukuj");
        QTest::newRow("Wyślij") << QStringLiteral("cmdWyslij");
        QTest::newRow("Zapisz do pliku, wyślij") << QStringLiteral("cmdExport");
    }
    void heldFileIsSaid()
    {
        QFETCH(QString, button);
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        QVERIFY(choosePrinter(d, cups.queueName()));
        Program().folderRoboczy = m_dir.filePath(QStringLiteral("robocze"));
        QDir().mkpath(Program().folderRoboczy);
        QPointer<rapPrint> dialog(d);
        QStringList reported;
        lumotest::HookGuard reporter(setErrorReporter,
                                     [&](const QString &, const AppError &e) { reported << e.description; });
        int previews = 0;
        lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *) {
            ++previews;
            w->close();
        });
        lumotest::StandInMailHelper helper(0);
        lumotest::ScriptedDesktop desk;
        desk.mailDoor = &QtDesktopDoor();
        {
            lumotest::ExclusiveHolder other(DaoDatabase()->path(), 40000);
            QVERIFY(other.holding());
            QTest::mouseClick(d->findChild<QPushButton *>(button), Qt::LeftButton);
            QVERIFY2(other.holding(), "the click waited until the other station let go");
        }
        QCOMPARE(reported, QStringList{QStringLiteral("Nie można odczytać danych: bazy danych używa teraz inne "
                                                      "stanowisko. Spróbuj ponownie za chwilę.")});
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        QCOMPARE(previews, 0);
        QCOMPARE(helper.calls().size(), 0);
        QTest::qWait(1000);
        QCOMPARE(cups.jobCount(), 0);
    }

    void mailNotTakenIsSaid()
    {
        rapPrint *d = printKpFromList();
        QVERIFY(d);
        Program().folderRoboczy = m_dir.filePath(QStringLiteral("robocze"));
        QDir().mkpath(Program().folderRoboczy);
        const QString noProgram =
            QStringLiteral("Program nie może wysłać poczty elektronicznej: nie udało się uruchomić programu "
                           "pocztowego. Zmień ustawienia programu: menu Narzędzia, polecenie Parametry programu, "
                           "zakładka Aplikacja i spróbuj ponownie.");
        {
            lumotest::StandInMailHelper helper(3);
            QVERIFY(helper.isValid());
            lumotest::ScriptedDesktop desk;
            desk.mailDoor = &QtDesktopDoor();
            Program().bezMapi = QStringLiteral("0");
            desk.expectMessage(noProgram, QStringLiteral("Komunikat"), MsgAnswer::Ok);
            QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
            desk.verifyDone();
            Program().bezMapi = QStringLiteral("1");
            desk.expectMessage(QStringLiteral("Nie udało się otworzyć programu pocztowego."), QString(), MsgAnswer::Ok);
            QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
            desk.verifyDone();
            const QList<QStringList> calls = helper.calls();
            QCOMPARE(calls.size(), 2);
            QVERIFY2(calls[0].contains(QStringLiteral("--attach")), qPrintable(calls[0].join(u' ')));
            const QString pdf = calls[0].at(calls[0].indexOf(QStringLiteral("--attach")) + 1);
            QVERIFY2(QFile(pdf).open(QIODevice::ReadOnly), qPrintable(pdf));
            QVERIFY(calls[1].value(0).startsWith(QStringLiteral("mailto:")));
        }
        {
            lumotest::StandInMailHelper helper(0);
            lumotest::ScriptedDesktop desk;
            desk.mailDoor = &QtDesktopDoor();
            Program().bezMapi = QStringLiteral("0");
            QTest::mouseClick(d->cmdWyslij, Qt::LeftButton); // taken: nothing to say
            QCOMPARE(helper.calls().size(), 1);
        }

        // The export dialog: not taken, then taken.
        Program().bezMapi = QStringLiteral("0");
        const QString file = m_dir.filePath(QStringLiteral("raporty/poczta.pdf"));
        for (int status : {3, 0}) {
            lumotest::StandInMailHelper helper(status);
            lumotest::ScriptedDesktop desk;
            desk.mailDoor = &QtDesktopDoor();
            QPointer<rapExport> shown;
            lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                           auto *e = qobject_cast<rapExport *>(&w);
                                           QVERIFY(e);
                                           shown = e;
                                           e->show();
                                           e->cmbFormat->setValue(31);
                                           e->cmbFormat_Click();
                                           e->txtPlik->setText(file);
                                           e->cbMail->setChecked(true);
                                           if (QFileInfo::exists(file))
                                               desk.expectMessage(QStringLiteral("Plik: ") + file
                                                                      + QStringLiteral(" istnieje na dysku. Zastąpić "
                                                                                       "istniejący plik?"),
                                                                  QString(), MsgAnswer::Yes);
                                           if (status != 0)
                                               desk.expectMessage(
                                                   QStringLiteral("Nie można przekazać wiadomości do programu "
                                                                  "pocztowego. Sprawdź, czy w systemie jest "
                                                                  "zainstalowany program pocztowy. Wiadomość nie "
                                                                  "została wysłana."),
                                                   QString(), MsgAnswer::Ok);
                                           e->cmdOK_Click();
                                       }));
            d->cmdExport_Click();
            desk.verifyDone();
            QCOMPARE(helper.calls().size(), 1);
            QVERIFY(helper.calls()[0].contains(file));
            if (status != 0) {
                QVERIFY(shown && shown->isVisible());
                QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Mail")), QString());
                shown->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY(!shown);
            } else {
                QVERIFY(!shown || !shown->isVisible());
                QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Mail")), QStringLiteral("1"));
            }
        }
    }
};

LUMO_TEST(TstPrintRoads)
#include "tst_printroads.moc"
