// The printout run from the print dialog on the demo database: a KP printed
// through a real CUPS queue (a private cupsd) with copies, collation and a
// page range, read back against the PDF export; the preview window of a KP.
// The designers are the small test designers with the program's object names.
#include <QApplication>
#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/cupsfixture.h"
#include "common/demomain.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordset.h"
#include "core/reportcalls.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "reportengine/reportdesc.h"
#include "reportengine/repprint.h"
#include "reportui/printoutrun.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"
#include "reportui/reportprint.h"

using lumo::rapPrint;
using namespace lumo::report;

namespace {

QString pdfText(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return QString();
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

struct Doc {
    QString numer;
    QVariant ma;
};

// The first two KP documents of register 1 in the demo database.
QList<Doc> demoKp()
{
    QList<Doc> out;
    lumo::Recordset rs(*lumo::DaoDatabase());
    rs.open(QStringLiteral("SELECT Numer, Ma FROM kadok WHERE indrka = 1 AND Inddok = 'KP' "
                           "ORDER BY rok, miesiac, Val(Numer) LIMIT 2"));
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.text(QStringLiteral("Numer")), QVariant::fromValue(rs.currency(QStringLiteral("Ma")))});
    return out;
}

// The test record source: the given documents of register 1, one page each.
RapZrodlo documents(const QStringList &numbers)
{
    QString in;
    QVariantList values{1};
    for (const QString &n : numbers) {
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        values << n;
    }
    return {QStringLiteral("SELECT Numer, data AS Data, Nazkon, Dotyczy, Ma, Wn FROM kadok "
                           "WHERE indrka = ? AND Numer IN (")
                + in + QStringLiteral(") ORDER BY Val(Numer)"),
            values,
            {},
            QString()};
}

std::unique_ptr<Report> pagePerDocument(const QString &name)
{
    auto r = CreateDesigner(name);
    if (r)
        r->section(QStringLiteral("Section3")).newPageAfter = true;
    return r;
}

} // namespace

class TstRepPrintUi : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

    // The print dialog of a KP from the cash document list's caller.
    rapPrint *openKp(const Doc &d)
    {
        rapPrint *dlg = lumo::ReportPrintDialog(lumo::MainWindow(), QStringLiteral("DOKKP"), QString(),
                                                QStringLiteral("Wydruk dokumentu KP ") + d.numer,
                                                {1, QStringLiteral("KP"), d.numer, QDate(2024, 1, 5), d.ma, d.ma,
                                                 QStringLiteral("AD"), QStringLiteral("Gotówka")});
        return dlg;
    }

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
        setDesignerFolder(QStringLiteral(LUMO_TEST_DATA "/../reportengine/designers"));
    }
    void cleanupTestCase()
    {
        setDesignerFolder(QString());
        lumo::WorkingContextClear();
        QVERIFY(lumotest::RestoreRunSettings());
    }
    void init() { QVERIFY(lumotest::StartOnDemo(m_db, QSize(800, 600))); }
    void cleanup()
    {
        if (rapPrint *d = rapPrint::Loaded())
            lumo::UnloadWindow(d);
        lumotest::StopMain();
        lumo::SetCurrentPrinterName(QString());
    }

    // A KP of two pages (two documents) printed from the dialog to a CUPS
    // queue with 2 collated copies of page 1: the queue gets page 1 once,
    // CUPS keeps the copies and the collation, and the printed text equals
    // the export of the same printout to PDF.
    void printsKpThroughCups()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        QVERIFY(QPrinterInfo::availablePrinterNames().contains(cups.queueName()));
        const QList<Doc> kp = demoKp();
        QCOMPARE(kp.size(), 2);
        lumotest::HookGuard source(setRapRecordSource, [&](const QString &) {
            return documents({kp[0].numer, kp[1].numer});
        });
        lumotest::HookGuard create(setRapCreate, pagePerDocument);
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        lumo::SetCurrentPrinterName(cups.queueName());
        lumo::PrintoutRequest r;
        r.opcja = QStringLiteral("Drukuj");
        r.szablon = QStringLiteral("rapDOKKP1");
        r.liczbaKopii = 2;
        r.sortuj = true;
        r.odStrony = 1;
        r.doStrony = 1;
        bool powtorz = false;
        QVERIFY(d->RepPrint(r, powtorz));
        QCOMPARE(d->barDruk->value(), 0);
        QString error;
        const auto job = cups.waitForJob(&error);
        QVERIFY2(job, qPrintable(error));
        QCOMPARE(job->attribute(QStringLiteral("copies")), QStringLiteral("2"));
        QCOMPARE(job->attribute(QStringLiteral("Collate")), QStringLiteral("true"));
        const QString printed = pdfText(job->document);
        QVERIFY2(printed.contains(QStringLiteral("Dowód wpłaty")), qPrintable(printed));
        QVERIFY2(printed.contains(kp[0].numer), qPrintable(printed));

        // The same printout exported: page 1 of it reads as the job.
        r.opcja = QStringLiteral("Export");
        r.plik = m_dir.filePath(QStringLiteral("kp.pdf"));
        QVERIFY(d->RepPrint(r, powtorz));
        QCOMPARE(pdfPages(r.plik), 2);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), r.plik, QStringLiteral("-")});
        p.waitForFinished(30000);
        QCOMPARE(printed, QString::fromUtf8(p.readAllStandardOutput()));
    }

    // Printing with no printer of that name is an error the user is told
    // about, not a silent nothing.
    void missingPrinterIsReported()
    {
        const QList<Doc> kp = demoKp();
        lumotest::HookGuard source(setRapRecordSource, [&](const QString &) { return documents({kp[0].numer}); });
        QStringList labels;
        lumotest::HookGuard errors(lumo::setErrorReporter,
                                   [&](const QString &label, const lumo::AppError &) { labels << label; });
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        lumo::SetCurrentPrinterName(QStringLiteral("NieMaTakiej"));
        lumo::PrintoutRequest r;
        r.opcja = QStringLiteral("Drukuj");
        r.szablon = QStringLiteral("rapDOKKP1");
        bool powtorz = false;
        QVERIFY(!d->RepPrint(r, powtorz));
        QCOMPARE(labels, QStringList{QStringLiteral("RepPrint:Drukuj")});
        QVERIFY(!d->objReport);
        QCOMPARE(d->barDruk->value(), 0);
    }

    // "Podgląd" of a KP: the preview window over the dialog with the KP's
    // page; a picture of it at 800x600 when LUMO_SHOTS names a folder.
    void previewOfKp()
    {
        const QList<Doc> kp = demoKp();
        lumotest::HookGuard source(setRapRecordSource, [&](const QString &) { return documents({kp[0].numer}); });
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        int shown = 0;
        lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *owner) {
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            QCOMPARE(owner, static_cast<QWidget *>(d));
            QCOMPARE(view->pageCount(), 1);
            QCOMPARE(view->zoomLevel(), 100);
            QCOMPARE(view->report(), d->objReport);
            QCOMPARE(view->report()->object(QStringLiteral("tytDokument")).text, QStringLiteral("Dowód wpłaty"));
            ++shown;
            const QString folder = qEnvironmentVariable("LUMO_SHOTS");
            if (!folder.isEmpty()) {
                view->resize(800, 600);
                view->show();
                QApplication::processEvents();
                QDir().mkpath(folder);
                view->grab().save(folder + QStringLiteral("/rapView-KP-800x600.png"));
            }
            view->close();
        });
        lumotest::ScriptedDesktop desk;
        QTest::mouseClick(d->cmdPodglad, Qt::LeftButton);
        QCOMPARE(shown, 1);
        QVERIFY(d->isVisible() && d->isEnabled());
    }
};

LUMO_TEST(TstRepPrintUi)
#include "tst_repprintui.moc"
