// The export dialog and its options dialog on the demo database, over the
// real print dialog: the opening values, the extension rule, the folder and
// overwrite questions, the export through the printout run (the program's
// listing of cash documents written with the dialog's export options), the
// mail, what is remembered, and a failed run.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/busystatements.h"
#include "common/gui/demomain.h"
#include "common/gui/dialogrunner.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "dialogs/modal.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/reporttestutil.h"
#include "reportengine/printout.h"
#include "reportui/rapExport.h"
#include "reportui/rapExppar.h"
#include "reportui/rapPrint.h"
#include "reportui/reportprint.h"

using namespace lumo;

namespace {

// The program's templates, every source refusing with `why`.
QVector<report::PrintTemplate> refusingTemplates(const QString &why)
{
    QVector<report::PrintTemplate> t = report::PrintTemplates();
    for (report::PrintTemplate &row : t)
        row.source = [why](Database &, const PrintJob &, RapZrodlo &z) { z.komunikat = why; };
    return t;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstRapExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    mdiMenu *main() { return MainWindow(); }

    rapPrint *printDialog()
    {
        return ReportPrintDialog(main(), QString(), QStringLiteral("RPDOK"),
                                 QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
    }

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
    }
    void cleanup()
    {
        if (rapPrint *d = rapPrint::Loaded())
            UnloadWindow(d);
        lumotest::StopMain();
    }

    // Without remembered values: PDF, Raport.pdf in "Folder raport", boxes
    // unticked, no addressee; a change of format changes the extension and
    // the options button; the options dialog shows the format's pages.
    void opening()
    {
        rapPrint *p = printDialog();
        QVERIFY(p);
        rapExport d(p);
        QCOMPARE(d.windowTitle(), QStringLiteral("Zapisz, wyślij raport"));
        QCOMPARE(d.Format(), 31);
        QCOMPARE(d.txtPlik->Text(), m_dir.filePath(QStringLiteral("raporty/Raport.pdf")));
        QVERIFY(!d.cbMail->isChecked() && !d.cbBezLogo->isChecked());
        QVERIFY(d.cmbAdresat->Value().isNull());
        QCOMPARE(d.cmbAdresat->currentText(), QStringLiteral("(brak) - wybór z książki adresowej"));
        QVERIFY(d.cmbAdresat->ListCount() > 1); // the demo's addresses
        QCOMPARE(d.cmbFormat->ListCount(), 15);
        d.cmbFormat->setValue(22);
        d.cmbFormat_Click();
        QCOMPARE(d.txtPlik->Text(), m_dir.filePath(QStringLiteral("raporty/Raport.xlsx")));
        QVERIFY(d.cmdParametry->isEnabled());
        d.cmbFormat->setValue(14);
        d.cmbFormat_Click();
        QVERIFY(!d.cmdParametry->isEnabled());
        QCOMPARE(d.txtPlik->Text(), m_dir.filePath(QStringLiteral("raporty/Raport.doc")));

        d.cmbFormat->setValue(25);
        d.cmbFormat_Click();
        lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([](QDialog &w) {
                                       auto *o = qobject_cast<rapExppar *>(&w);
                                       QVERIFY(o);
                                       QVERIFY(o->tabParam->isTabVisible(0) && o->tabParam->isTabVisible(3));
                                       QVERIFY(!o->tabParam->isTabVisible(1) && !o->tabParam->isTabVisible(2));
                                       QVERIFY(!o->txtOdStrony->isEnabled());
                                       o->obZakres->setChecked(true);
                                       QVERIFY(o->txtOdStrony->isEnabled());
                                       o->cmdOK_Click();
                                   }));
        d.cmdParametry_Click();
        QVERIFY(rapExppar::Loaded());
        d.close();
        QVERIFY(!rapExppar::Loaded()); // closing unloads the options
    }

    // OK: two missing folder levels asked once and made; the CSV written
    // with the options' separator; the mail handed over; the values
    // remembered; the next opening takes them.
    void exportAndMail()
    {
        rapPrint *p = printDialog();
        QVERIFY(p);
        lumotest::ScriptedDesktop desk;
        const QString folder = m_dir.filePath(QStringLiteral("nowy/podfolder"));
        const QString file = folder + QStringLiteral("/Zestawienie.csv");
        {
            rapExport d(p);
            d.cmbFormat->setValue(5);
            d.cmbFormat_Click();
            d.txtPlik->setText(file);
            d.cbMail->setChecked(true);
            {
                lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([](QDialog &w) {
                                               auto *o = qobject_cast<rapExppar *>(&w);
                                               QVERIFY(o->tabParam->isTabVisible(1));
                                               o->txtSeparator->setText(QStringLiteral(";"));
                                               o->cmdOK_Click();
                                           }));
                d.cmdParametry_Click();
            }
            desk.expectMessage(QStringLiteral("Folder: ") + folder
                                   + QStringLiteral(" nie istnieje. Utworzyć nowy folder?"),
                               QString(), MsgAnswer::Yes);
            d.cmdOK_Click();
            desk.verifyDone();
            QVERIFY(!d.isVisible());
            LUMO_VERIFY_NOTHING_BUSY();
        }
        const QByteArray csv = readAll(file);
        QVERIFY2(csv.count('\n') > 2 && csv.count(';') > 10 && csv.contains("\"KP\""), csv.left(300).constData());
        QCOMPARE(p->eksport.CharFieldDelimiter, QStringLiteral(";"));
        QCOMPARE(desk.mails.size(), 1);
        QCOMPARE(desk.mails[0].to, QString());
        QCOMPARE(desk.mails[0].subject, QStringLiteral("Raport"));
        QCOMPARE(desk.mails[0].body, QStringLiteral("Poczta z załącznikiem"));
        QCOMPARE(desk.mails[0].attachments, QStringList{file});
        QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QStringLiteral("5"));
        QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Folder")), folder);
        QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Mail")), QStringLiteral("1"));
        rapExport again(p);
        QCOMPARE(again.Format(), 5);
        QCOMPARE(again.txtPlik->Text(), folder + QStringLiteral("/Raport.csv"));
        QVERIFY(again.cbMail->isChecked());

        // An existing file: No leaves it, Yes replaces it with the new export.
        again.txtPlik->setText(file);
        again.cbMail->setChecked(false);
        QFile::remove(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("stary");
        f.close();
        const QString question =
            QStringLiteral("Plik: ") + file + QStringLiteral(" istnieje na dysku. Zastąpić istniejący plik?");
        desk.expectMessage(question, QString(), MsgAnswer::No);
        again.cmdOK_Click();
        QCOMPARE(readAll(file), QByteArray("stary"));
        desk.expectMessage(question, QString(), MsgAnswer::Yes);
        again.cmdOK_Click();
        QVERIFY(readAll(file).contains("\"KP\""));
        QCOMPARE(desk.mails.size(), 1); // no mail this time
    }

    // A failed run: the dialog shows again, not modal, nothing remembered;
    // an empty name is refused.
    void failedRun()
    {
        const QVector<report::PrintTemplate> refusing = refusingTemplates(QStringLiteral("Nie tym razem."));
        rapPrint *p = printDialog();
        p->szablony = &refusing;
        lumotest::ScriptedDesktop desk;
        rapExport d(p);
        d.show();
        d.txtPlik->setText(m_dir.filePath(QStringLiteral("raporty/")));
        desk.expectMessage(QStringLiteral("Wprowadź nazwę pliku."), QString(), MsgAnswer::Ok);
        d.cmdOK_Click();
        d.txtPlik->setText(m_dir.filePath(QStringLiteral("x.pdf")));
        desk.expectMessage(QStringLiteral("Nie tym razem."), QString(), MsgAnswer::Ok);
        d.cmdOK_Click();
        QVERIFY(d.isVisible());
        QVERIFY(!d.isModal());
        QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QString());
        desk.verifyDone();
    }

    // Anuluj, Escape and the close box close the dialog, at its first
    // opening (through the print dialog's "...") and when it is shown again
    // after a failed export; nothing is written and nothing remembered.
    void cancelClosesWritingNothing()
    {
        const QString file = m_dir.filePath(QStringLiteral("Anulowany.pdf"));
        const QVector<report::PrintTemplate> refusing = refusingTemplates(QStringLiteral("Nie tym razem."));
        enum Way { Anuluj, Escape, CloseBox };
        for (Way way : {Anuluj, Escape, CloseBox}) {
            const QByteArray ctx = QByteArray("way ") + QByteArray::number(int(way));
            auto leave = [way](rapExport *d) {
                switch (way) {
                case Anuluj: QTest::mouseClick(d->cmdAnuluj, Qt::LeftButton); break;
                case Escape: QTest::keyClick(d, Qt::Key_Escape); break;
                case CloseBox: d->close(); break;
                }
            };
            rapPrint *p = printDialog();
            QVERIFY(p);
            // First opening: the user leaves at once.
            {
                QPointer<rapExport> seen;
                lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                               auto *d = qobject_cast<rapExport *>(&w);
                                               QVERIFY(d);
                                               seen = d;
                                               d->show();
                                               d->txtPlik->setText(file);
                                               leave(d);
                                               QVERIFY2(!d->isVisible(), ctx.constData());
                                           }));
                p->cmdExport_Click();
                QVERIFY2(seen.isNull() || !seen->isVisible(), ctx.constData());
            }
            // After a failed export the dialog is shown again, not modal:
            // the same ways out close it and it goes away.
            p->szablony = &refusing;
            QPointer<rapExport> again;
            {
                lumotest::ScriptedDesktop desk;
                desk.expectMessage(QStringLiteral("Nie tym razem."), QString(), MsgAnswer::Ok);
                lumotest::HookGuard runner(setModalRunner, lumotest::dialogRunner([&](QDialog &w) {
                                               auto *d = qobject_cast<rapExport *>(&w);
                                               QVERIFY(d);
                                               again = d;
                                               d->show();
                                               d->txtPlik->setText(file);
                                               d->cmdOK_Click();
                                           }));
                p->cmdExport_Click();
                desk.verifyDone();
            }
            QVERIFY2(again && again->isVisible() && !again->isModal(), ctx.constData());
            leave(again);
            QVERIFY2(!again || !again->isVisible(), ctx.constData());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(again.isNull(), ctx.constData());
            QVERIFY2(!QFileInfo::exists(file), ctx.constData());
            QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QString());
            p->szablony = nullptr;
            UnloadWindow(p);
        }
    }

    // File names: a name without its folder (a Windows path too) is refused
    // before it can land in the program's working folder; a folder, or a
    // path that ends in "..", is refused as a folder (no overwrite question,
    // no access message); "nowy/../x.pdf" is the file beside "nowy", written
    // without the folder question and without leaving a folder "nowy".
    void fileNames()
    {
        rapPrint *p = printDialog();
        QVERIFY(p);
        const QString base = m_dir.filePath(QStringLiteral("nazwy"));
        QVERIFY(QDir().mkpath(base));
        QTemporaryDir work;
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(work.path());
        const QString home = QDir::homePath() + QStringLiteral("/Raport.pdf");
        auto noFolder = [&](const QString &name) {
            return QStringLiteral("Nazwa pliku „") + name
                   + QStringLiteral("” nie wskazuje folderu, w którym plik ma zostać zapisany. Wpisz pełną ścieżkę "
                                    "pliku, zaczynającą się od „/” (np. ")
                   + home + QStringLiteral("), albo wybierz plik przyciskiem „Przeglądaj...”.");
        };
        auto isFolder = [&](const QString &folder) {
            return QStringLiteral("„") + folder
                   + QStringLiteral("” jest folderem, a nie plikiem. Wpisz nazwę pliku w "
                                    "tym folderze (np. ")
                   + folder + QStringLiteral("/Raport.pdf).");
        };
        const struct {
            QString field, message;
        } refused[] = {
            {QStringLiteral("x.pdf"), noFolder(QStringLiteral("x.pdf"))},
            {QStringLiteral("C:\\Dokumenty\\x.pdf"), noFolder(QStringLiteral("C:\\Dokumenty\\x.pdf"))},
            {QStringLiteral("nowy/../x.pdf"), noFolder(QStringLiteral("nowy/../x.pdf"))},
            {base, isFolder(base)},
            {base + QStringLiteral("/podfolder/.."), isFolder(base)},
        };
        for (const auto &c : refused) {
            lumotest::ScriptedDesktop desk;
            rapExport d(p);
            d.txtPlik->setText(c.field);
            desk.expectMessage(c.message, QString(), MsgAnswer::Ok);
            d.cmdOK_Click();
            desk.verifyDone();
            QVERIFY2(QDir(work.path()).isEmpty(), qPrintable(c.field)); // nothing in the working folder
        }
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/podfolder")));
        QDir::setCurrent(cwd);

        // Through a folder that does not exist and back: the file beside it.
        lumotest::ScriptedDesktop desk;
        rapExport d(p);
        d.txtPlik->setText(base + QStringLiteral("/nowy/../x.pdf"));
        d.cmdOK_Click();
        desk.verifyDone();
        QCOMPARE(d.txtPlik->Text(), base + QStringLiteral("/x.pdf"));
        QVERIFY(readAll(base + QStringLiteral("/x.pdf")).startsWith("%PDF"));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/nowy")));
    }

    // Both dialogs at 800x600 on the demo database, pictured for a person.
    void screenshot()
    {
        rapPrint *p = printDialog();
        rapExport d(p);
        d.show();
        QVERIFY(d.width() <= 800 && d.height() <= 600);
        rapExppar *o = LoadForm<rapExppar>(&d);
        o->UstawOkno(30);
        o->show();
        QVERIFY(o->width() <= 800 && o->height() <= 600);
        QApplication::processEvents();
        const QString folder = qEnvironmentVariable("LUMO_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        auto shot = [&](QWidget *w, const QString &name) {
            w->move(main()->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
            QApplication::processEvents();
            QPixmap screen = main()->grab();
            QPainter painter(&screen);
            painter.drawPixmap(w->geometry().topLeft() - main()->geometry().topLeft(), w->grab());
            painter.end();
            screen.save(folder + QLatin1Char('/') + name);
        };
        shot(&d, QStringLiteral("rapExport-800x600.png"));
        shot(o, QStringLiteral("rapExppar-excel-800x600.png"));
        o->UstawOkno(24);
        o->adjustSize();
        o->grab().save(folder + QStringLiteral("/rapExppar-html.png"));
        o->UstawOkno(5);
        o->grab().save(folder + QStringLiteral("/rapExppar-format.png"));
    }
};

LUMO_TEST(TstRapExport)
#include "tst_rapexport.moc"
