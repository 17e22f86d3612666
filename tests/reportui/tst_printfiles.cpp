// The print roads touch no file but the user's: the print dialog's "Wyślij"
// hands the mail program the one PDF it wrote, whatever the work folder's
// path holds, and says plainly when that PDF cannot be written; the copy of
// the document libcups keeps while a job is handed over (a file in the
// temporary folder) of a print killed midway goes at the next print.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/cupsfixture.h"
#include "common/errorcapture.h"
#include "common/gui/demomain.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvllist.h"
#include "controls/windows.h"
#include "core/programsettings.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "reportengine/reporttestutil.h"
#include "reportui/printersetup.h"
#include "reportui/rapPrint.h"
#include "reportui/repprintui.h"

using namespace lumo;

namespace {

// The print dialog over the cash document list, as its print command opens it.
rapPrint *printFromList()
{
    MainWindow()->runCommand(QStringLiteral("mnuKarKasaDok"));
    QApplication::processEvents();
    ListWindow *lw = AsListWindow(FindWindow(QStringLiteral("karKADOK")));
    if (!lw || !lw->grid() || !lw->grid()->listModel())
        return nullptr;
    lw->grid()->setCurrentRow(0);
    MainWindow()->runCommand(QStringLiteral("mnuBazaDrukuj"));
    QApplication::processEvents();
    return rapPrint::Loaded();
}

// Every file under folder, at any depth (hidden ones too).
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A tmpfs of `size` mounted at folder for the test, gone with the object.
struct SmallDisk {
    QString folder;
    bool mounted = false;
    SmallDisk(const QString &at, const QByteArray &size) : folder(at)
    {
        QDir().mkpath(at);
        mounted = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, ("size=" + size).constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
};

} // namespace

class TstPrintFiles : public QObject {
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
    void init() { QVERIFY(lumotest::StartOnDemo(m_db, QSize(800, 600))); }
    void cleanup()
    {
        if (rapPrint *d = rapPrint::Loaded())
            UnloadWindow(d);
        lumotest::StopMain();
        SetCurrentPrinterName(QString());
    }

    // "Wyślij" with a work folder whose path holds ";": the mail program
    // gets one attachment, the PDF written. A work folder on a full disk:
    // the user is told why, plainly, and no mail goes.
    void sendAttachesTheOnePdf()
    {
        rapPrint *d = printFromList();
        QVERIFY(d);
        Program().bezMapi = QStringLiteral("2");
        Program().folderRoboczy = m_dir.filePath(QStringLiteral("robocze;a;b"));
        QVERIFY(QDir().mkpath(Program().folderRoboczy));
        lumotest::ErrorCapture errors;
        {
            lumotest::ScriptedDesktop desk;
            QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
            QCOMPARE(desk.mails.size(), 1);
            const QStringList attached = desk.mails[0].attachments;
            QCOMPARE(attached.size(), 1);
            QVERIFY2(attached[0].startsWith(Program().folderRoboczy + QLatin1Char('/')), qPrintable(attached[0]));
            QVERIFY2(reporttest::pdfPageCount(attached[0]) >= 1, qPrintable(attached[0]));
        }
        QCOMPARE(errors.labels(), QStringList());

        if (::geteuid() != 0)
            QSKIP("a full disk is mounted as root only");
        SmallDisk full(m_dir.filePath(QStringLiteral("pelny")), "64k");
        if (!full.mounted)
            QSKIP("no tmpfs can be mounted here");
        {
            QFile filler(full.folder + QStringLiteral("/zajete"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        Program().folderRoboczy = full.folder;
        lumotest::ScriptedDesktop desk;
        desk.setFailureSink([](const QString &) {}); // what is said is read below
        QTest::mouseClick(d->cmdWyslij, Qt::LeftButton);
        QCOMPARE(desk.mails.size(), 0);
        QCOMPARE(desk.messages.size(), 1);
        const QString said = desk.messages[0].text;
        QVERIFY2(said.startsWith(QStringLiteral("Nie można "))
                     && said.contains(QStringLiteral("brak miejsca na dysku")),
                 qPrintable(said));
        QCOMPARE(errors.labels(), QStringList());
    }

    // A print killed while its document is handed over leaves libcups's
    // copy in the temporary folder; the program's next print removes it.
    void killedPrintLeavesNoSpoolFile()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        QTemporaryDir temp;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMO_PRINT_KILL"), cups.queueName());
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-class"), QStringLiteral("PrintKillHelper")});
        // A failure says what the test saw: the files found with their
        // sizes, the child's state, its exit and what it wrote.
        QByteArray childOutput;
        const auto seen = [&] {
            childOutput += child.readAll();
            QStringList files;
            for (const QString &f : filesUnder(temp.path()))
                files << QStringLiteral("%1 (%2 B)").arg(f).arg(QFileInfo(f).size());
            return QStringLiteral("files: [%1]; child: state %2, exit %3 (%4), error %5 \"%6\"; its output:\n%7")
                .arg(files.join(QStringLiteral(", ")))
                .arg(int(child.state()))
                .arg(child.state() == QProcess::NotRunning ? child.exitCode() : -1)
                .arg(child.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crash"))
                .arg(int(child.error()))
                .arg(child.errorString(), QString::fromLocal8Bit(childOutput));
        };
        QVERIFY2(child.waitForStarted(), qPrintable(seen()));
        // The copy is written while the pages are drawn: killed then. It is
        // the file libcups writes in the print's own folder (".lumo-druk-"
        // in the temporary folder), named by the writing process's id and
        // the time, in hex (five digits and eight); the print library's
        // other short-lived files beside it, and the printout's own store
        // of its rows (made and unlinked at once while the listing is
        // bound), are no copy of the print, and are not taken for one
        // however they come and go. `pid` -1: a copy of any process.
        const auto spoolCopies = [&](qint64 pid) {
            const QRegularExpression name(pid < 0
                                              ? QStringLiteral("^[0-9a-f]{13,}$")
                                              : QStringLiteral("^%1[0-9a-f]{8}$")
                                                    .arg(QString::number(pid, 16).rightJustified(5, QLatin1Char('0'))));
            QStringList copies;
            for (const QString &f : filesUnder(temp.path()))
                if (QFileInfo(f).dir().dirName().startsWith(QLatin1String(".lumo-druk-"))
                    && name.match(QFileInfo(f).fileName()).hasMatch())
                    copies << f;
            return copies;
        };
        const qint64 pid = child.processId();
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (const QString &f : spoolCopies(pid))
                    if (QFileInfo(f).size() > 0)
                        return true;
                return child.state() == QProcess::NotRunning; // (said below)
            }(),
            qPrintable(seen()), 60000);
        QVERIFY2(child.state() == QProcess::Running, qPrintable(seen()));
        child.kill();
        child.waitForFinished();
        QVERIFY2(!spoolCopies(pid).isEmpty(), qPrintable(seen())); // the killed print's copy is there

        rapPrint *d = printFromList();
        QVERIFY2(d, qPrintable(seen()));
        const int at = d->cmbPrinter->findText(cups.queueName());
        QVERIFY2(at >= 0, qPrintable(seen()));
        d->cmbPrinter->setCurrentIndex(at);
        d->cmbPrinter_Click();
        const QByteArray oldTmp = qgetenv("TMPDIR");
        const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        lumotest::ScriptedDesktop desk;
        const bool printed = d->RepPrint(d->Job(QStringLiteral("Drukuj")));
        if (hadTmp)
            qputenv("TMPDIR", oldTmp);
        else
            qunsetenv("TMPDIR");
        QVERIFY2(printed, qPrintable(seen()));
        QString error;
        QVERIFY2(cups.waitForJob(&error), qPrintable(error + QStringLiteral("; ") + seen()));
        // No copy of a print is left, nor a folder of the program (what the
        // print library of the killed program left outside the print's
        // folder is not the print's).
        QVERIFY2(spoolCopies(-1).isEmpty(), qPrintable(seen()));
        QVERIFY2(QDir(temp.path()).entryList({QStringLiteral(".lumo-*")}, QDir::AllEntries | QDir::Hidden).isEmpty(),
                 qPrintable(seen()));
    }
};

// Started with LUMO_PRINT_KILL naming a queue: prints a long listing on it,
// slowly; the test kills it while the document is being handed over.
class PrintKillHelper : public QObject {
    Q_OBJECT
public:
    PrintKillHelper()
    {
        const QString queue = qEnvironmentVariable("LUMO_PRINT_KILL");
        if (queue.isEmpty())
            return;
        auto r = reporttest::listing();
        r->bind(reporttest::listingRows(20000));
        PrintReportOn(*r, queue, report::PrintRange());
        std::_Exit(3); // never reached in the test: the parent kills first
    }
};

LUMO_TEST(TstPrintFiles)
LUMO_HELPER(PrintKillHelper)
#include "tst_printfiles.moc"
