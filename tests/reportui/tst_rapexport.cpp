// The export dialog and its options dialog on the demo database, over the
// real print dialog: the opening values, the extension rule, the folder and
// overwrite questions, the export through the printout run (the program's
// listing of cash documents written with the dialog's export options), the
// mail, what is remembered, a failed run, the failures the user can mend
// (told plainly) and a name whose extension is another format's.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "core/database.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "dialogs/errordialog.h"
#include "dialogs/modal.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/reporttestutil.h"
#include "reportengine/printout.h"
#include "reportui/rapExport.h"
#include "reportui/rapExppar.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"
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

// While it lives, every reported error goes into Error.log as the error
// window writes it there (the window itself is not shown).
class ErrorLogWriter {
public:
    ErrorLogWriter()
        : m_previous(setErrorReporter([](const QString &label, const AppError &e) {
              const int fsuid = ::setfsuid(0); // the log is written whoever the test plays
              dlgError d;
              d.Fill(label, e);
              d.WriteErrorLog();
              ::setfsuid(fsuid);
          }))
    {}
    ~ErrorLogWriter() { setErrorReporter(m_previous); }
    ErrorLogWriter(const ErrorLogWriter &) = delete;
    ErrorLogWriter &operator=(const ErrorLogWriter &) = delete;

private:
    ErrorReporterFn m_previous;
};

// A tmpfs mounted at folder for the test (read-only with MS_RDONLY), gone
// with the object.
struct Disk {
    QString folder;
    bool mounted = false;
    Disk(const QString &at, unsigned long flags, const QByteArray &size = "1m") : folder(at)
    {
        QDir().mkpath(at);
        mounted = ::mount("tmpfs", path(), "tmpfs", flags, ("size=" + size).constData()) == 0;
    }
    ~Disk()
    {
        if (mounted)
            ::umount2(path(), MNT_DETACH);
    }
    bool makeReadOnly() { return ::mount("tmpfs", path(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    QByteArray path() const { return QFile::encodeName(folder); }
};

// This thread's files opened as the user "nobody" while it lives (root
// passes every permission bit; the checks that ask the real user still
// see root).
// Acts on files as user "nobody", with a temporary folder he can use (made
// here: the caller's TMPDIR may be closed to him).
struct AsNobody {
    explicit AsNobody(const QString &tmp) : m_before(qgetenv("TMPDIR"))
    {
        QDir().mkpath(tmp);
        ::chmod(QFile::encodeName(tmp).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(tmp));
        ::setfsuid(65534);
    }
    ~AsNobody()
    {
        ::setfsuid(0);
        qputenv("TMPDIR", m_before);
    }
    QByteArray m_before;
};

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

    // A failure the user can mend is told plainly, with what failed and
    // why: a folder the user may not write in, a name too long for the
    // disk, a missing folder that cannot be made, a read-only disk (for a
    // new file and for one to replace), a full disk. The dialog comes back
    // with the name as typed, nothing is left in the folder, and the error
    // window writes nothing into Error.log.
    void userCausesArePlainMessages()
    {
        if (::geteuid() != 0)
            QSKIP("the disks of this test are mounted as root only");
        // A folder of its own that user "nobody" can reach (the caller's
        // TMPDIR may be closed to him): under /tmp, open to everybody.
        QTemporaryDir top(QStringLiteral("/tmp/lumo-rapexport-XXXXXX"));
        QVERIFY(top.isValid());
        const QString base = top.path();
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        const QString obcy = base + QStringLiteral("/obcy"), dlugie = base + QStringLiteral("/dlugie");
        QVERIFY(QDir().mkpath(obcy) && QDir().mkpath(dlugie));
        QVERIFY(::chmod(QFile::encodeName(obcy).constData(), 0755) == 0);
        Disk ro(base + QStringLiteral("/tylkodoodczytu"), MS_RDONLY);
        Disk stary(base + QStringLiteral("/stary"), 0);
        Disk pelny(base + QStringLiteral("/pelny"), 0, "64k");
        if (!ro.mounted || !stary.mounted || !pelny.mounted)
            QSKIP("no tmpfs can be mounted here");
        const QString old = stary.folder + QStringLiteral("/stary.pdf");
        {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("stary");
        }
        QVERIFY(stary.makeReadOnly());
        {
            QFile filler(pelny.folder + QStringLiteral("/zajete"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }

        const QString what = QStringLiteral(" Usuń przyczynę albo wybierz inny folder lub inną nazwę pliku i spróbuj "
                                            "ponownie.");
        auto cannot = [&](const QString &file, const QString &why) {
            return QStringLiteral("Nie można zapisać pliku ") + file + QStringLiteral(": ") + why + QLatin1Char('.')
                   + what;
        };
        const QString longName = dlugie + QLatin1Char('/') + QString(252, QLatin1Char('r')) + QStringLiteral(".pdf");
        const QString missing = ro.folder + QStringLiteral("/nowy");
        const struct {
            const char *cause;
            QString file, question, message;
            bool asNobody;
        } cases[] = {
            {"folder not writable", obcy + QStringLiteral("/Raport.pdf"), QString(),
             cannot(obcy + QStringLiteral("/Raport.pdf"),
                    QStringLiteral("brak uprawnień do zapisu w folderze ") + obcy),
             true},
            {"name too long", longName, QString(),
             cannot(longName, QStringLiteral("nazwa pliku jest za długa: ma 256 bajtów, a ten dysk przyjmuje najwyżej "
                                             "255 (polska litera zajmuje 2 bajty)")),
             false},
            {"missing folder", missing + QStringLiteral("/Raport.pdf"),
             QStringLiteral("Folder: ") + missing + QStringLiteral(" nie istnieje. Utworzyć nowy folder?"),
             QStringLiteral("Nie można utworzyć folderu ") + missing
                 + QStringLiteral(": dysk lub folder jest tylko do odczytu. Wybierz inny folder i spróbuj ponownie."),
             false},
            {"read-only disk", ro.folder + QStringLiteral("/Raport.pdf"), QString(),
             cannot(ro.folder + QStringLiteral("/Raport.pdf"),
                    QStringLiteral("dysk lub folder jest tylko do odczytu w folderze ") + ro.folder),
             false},
            {"read-only disk, a file replaced", old,
             QStringLiteral("Plik: ") + old + QStringLiteral(" istnieje na dysku. Zastąpić istniejący plik?"),
             cannot(old, QStringLiteral("dysk lub folder jest tylko do odczytu w folderze ") + stary.folder), false},
            {"full disk", pelny.folder + QStringLiteral("/Raport.pdf"), QString(),
             cannot(pelny.folder + QStringLiteral("/Raport.pdf"), QStringLiteral("brak miejsca na dysku")), false},
        };
        rapPrint *p = printDialog();
        QVERIFY(p);
        ErrorLogWriter log;
        // Each cause on its own: a failed check ends its case only.
        for (const auto &c : cases)
            [&] {
                const QByteArray logBefore = readAll(ErrorLogPath());
                const QString folder = QFileInfo(c.file).absolutePath();
                const QStringList before =
                    QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                lumotest::ScriptedDesktop desk;
                rapExport d(p);
                d.show();
                d.txtPlik->setText(c.file);
                if (!c.question.isEmpty())
                    desk.expectMessage(c.question, QString(), MsgAnswer::Yes);
                desk.expectMessage(c.message, QString(), MsgAnswer::Ok);
                {
                    std::optional<AsNobody> nobody;
                    if (c.asNobody)
                        nobody.emplace(base + QStringLiteral("/tmp"));
                    d.cmdOK_Click();
                }
                desk.verifyDone();
                QVERIFY2(d.isVisible(), c.cause);
                QCOMPARE(d.txtPlik->Text(), c.file);
                QCOMPARE(readAll(ErrorLogPath()), logBefore);
                QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
                QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QString());
            }();
        QCOMPARE(readAll(old), QByteArray("stary"));
    }

    // With TSV chosen, a name typed with the extension of another format
    // (raport.pdf) asks which is meant: Anuluj writes nothing and leaves the
    // dialog as it was; Tak writes a PDF under the name as typed; Nie writes
    // the TSV under its own extension and no .pdf. A name with the chosen
    // format's extension, or one no format has, asks nothing.
    void nameAndFormatAgree()
    {
        rapPrint *p = printDialog();
        QVERIFY(p);
        const QString folder = m_dir.filePath(QStringLiteral("zgodnosc"));
        QVERIFY(QDir().mkpath(folder));
        const QString pdf = QStringLiteral("Acrobat Portable Document Format (PDF)");
        const QString tsv = QStringLiteral("Dane formatowane znakami tabulacji (TSV)");
        auto question = [&](const QString &name, const QString &renamed) {
            return QStringLiteral("Nazwa pliku „%1” ma rozszerzenie formy „%2”, a wybrana forma pliku to „%3”.\n\n"
                                  "Tak – zapisz raport w formie „%2”.\n"
                                  "Nie – zapisz raport w formie „%3” jako „%4”.\n"
                                  "Anuluj – wróć do okna.")
                .arg(name, pdf, tsv, renamed);
        };
        auto tsvRows = [](const QString &file) {
            const QString out =
                reporttest::run(QStringLiteral("python3"), {reporttest::dataPath(QStringLiteral("read_csv.py")), file,
                                                            QStringLiteral("\t"), QStringLiteral("\"")});
            return out.count(QStringLiteral("\"KP\""));
        };
        auto files = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
        lumotest::ScriptedDesktop desk;
        auto exportAs = [&](const QString &name, MsgAnswer answer, rapExport &d) {
            d.show();
            d.cmbFormat->setValue(6);
            d.cmbFormat_Click();
            d.txtPlik->setText(folder + QLatin1Char('/') + name);
            if (answer != MsgAnswer::Ok) {
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                desk.expectMessage(question(name, name.left(dot) + QStringLiteral(".tsv")), QString(), answer);
            }
            d.cmdOK_Click();
            desk.verifyDone();
        };
        {
            rapExport d(p);
            exportAs(QStringLiteral("raport.pdf"), MsgAnswer::Cancel, d);
            QVERIFY(d.isVisible());
            QCOMPARE(d.Format(), 6);
            QCOMPARE(d.txtPlik->Text(), folder + QStringLiteral("/raport.pdf"));
            QCOMPARE(files(), QStringList());
        }
        {
            rapExport d(p);
            exportAs(QStringLiteral("raport.2024.pdf"), MsgAnswer::Yes, d);
            QVERIFY(!d.isVisible());
            QCOMPARE(files(), QStringList{QStringLiteral("raport.2024.pdf")});
            QVERIFY(
                reporttest::pdfPageText(folder + QStringLiteral("/raport.2024.pdf"), 1).contains(QStringLiteral("KP")));
            QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QStringLiteral("31"));
        }
        {
            rapExport d(p);
            exportAs(QStringLiteral("raport.pdf"), MsgAnswer::No, d);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.txtPlik->Text(), folder + QStringLiteral("/raport.tsv"));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/raport.pdf")));
            QVERIFY(tsvRows(folder + QStringLiteral("/raport.tsv")) > 0);
            QCOMPARE(RegReportKeyRead(QStringLiteral("Eksport"), QStringLiteral("Format")), QStringLiteral("6"));
        }
        for (const QString &name : {QStringLiteral("zgodny.TSV"), QStringLiteral("inny.dat")}) {
            rapExport d(p);
            exportAs(name, MsgAnswer::Ok, d);
            QVERIFY2(!d.isVisible(), qPrintable(name));
            QVERIFY2(tsvRows(folder + QLatin1Char('/') + name) > 0, qPrintable(name));
        }
    }

    // "Zapisz do pliku..." over an open preview writes the documents the
    // preview shows, though another station saved one into the listing
    // after the preview was made: the CSV, read by Python's csv, lists
    // exactly the preview's numbers, in its order.
    void exportFromThePreviewWritesItsSet()
    {
        rapPrint *p = printDialog();
        QVERIFY(p);
        const QString file = m_dir.filePath(QStringLiteral("z-podgladu.csv"));
        QStringList shown;
        bool exported = false;
        lumotest::HookGuard runner(setModalRunner, [&](QWidget *w, QWidget *) {
            if (auto *d = qobject_cast<rapExport *>(w)) {
                d->cmbFormat->setValue(5);
                d->cmbFormat_Click();
                d->txtPlik->setText(file);
                d->cmdOK_Click();
                exported = !d->isVisible();
                return;
            }
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            view->show();
            QTRY_VERIFY_WITH_TIMEOUT(view->report()->pages().complete(), 30000);
            std::unique_ptr<report::RowReader> rows = view->report()->readRows();
            const int numer = rows->column(QStringLiteral("Numer"));
            QVERIFY(numer >= 0);
            for (int r = 0; rows->has(r); ++r)
                shown << rows->at(r, numer).toString();
            rows.reset();
            {
                // Another station saves a document into the listing.
                Database::open(m_db)->execute(
                    QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indfpl, "
                                   "Nazkon, Ma, Dotyczy, Uwagi, Indoso) SELECT 1, '1/ZAPIS', data, miesiac, rok, "
                                   "'KP', Indopk, Indfpl, 'Stacja B', 10000, 'wpłata', 'stacja B', Indoso "
                                   "FROM kadok WHERE indrka = 1 AND Inddok = 'KP' LIMIT 1"));
            }
            view->command(QStringLiteral("Eksport"));
            view->close();
        });
        {
            lumotest::ScriptedDesktop desk;
            QTest::mouseClick(p->cmdPodglad, Qt::LeftButton);
        }
        Database::open(m_db)->execute(QStringLiteral("DELETE FROM kadok WHERE Uwagi = 'stacja B'"));
        QVERIFY(exported);
        QVERIFY(shown.size() > 10);
        const char *script = R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f))
head = [h.strip() for h in rows[0]]
num = next(i for i, h in enumerate(head) if h.startswith('Numer'))
print(json.dumps([r[num] for r in rows[1:] if len(r) > num and '/' in r[num]]))
)";
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        QVERIFY(py.waitForFinished(-1));
        QStringList written;
        for (const auto &v : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
            written << v.toString();
        QVERIFY2(!written.isEmpty(), qPrintable(QString::fromUtf8(py.readAllStandardError())));
        QCOMPARE(written, shown);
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
