// The printout run from the print dialog on the demo database: a KP printed
// through a real CUPS queue (a private cupsd) with copies, collation and a
// page range, read back against the PDF export; the preview window of a KP.
// The first cases use the small test designers with the program's object
// names (a printout of two pages); the cases of "the program's own" open the
// print dialog from the list windows and run the program's record sources,
// designers and texts end to end.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "common/cupsfixture.h"
#include "common/errorcapture.h"
#include "common/gui/demomain.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordset.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "reportengine/reportdesc.h"
#include "reportengine/printout.h"
#include "reportui/printersetup.h"
#include "reportui/rapPrint.h"
#include "reportui/rapView.h"
#include "reportui/reportprint.h"
#include "controls/kvllist.h"
#include "engine/reports/expopcje.h"
#include "engine/reports/kwotaslownie.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "lists/listwindowbase.h"

using lumo::rapPrint;
using namespace lumo::report;
using lumo::RapZrodlo;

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
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(-1);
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

// The test record source: the given documents of register 1.
void documents(const QStringList &numbers, RapZrodlo &z)
{
    QString in;
    QVariantList values{1};
    for (const QString &n : numbers) {
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        values << n;
    }
    z.sql = QStringLiteral("SELECT Numer, data AS Data, Nazkon, Dotyczy, Ma, Wn FROM kadok "
                           "WHERE indrka = ? AND Numer IN (")
            + in + QStringLiteral(") ORDER BY Val(Numer)");
    z.params = values;
}

// The program's templates with rapDOKKP1 printing the given documents (on a
// page each when pagePer).
QVector<PrintTemplate> kpTemplates(const QStringList &numbers, bool pagePer)
{
    QVector<PrintTemplate> t = PrintTemplates();
    for (PrintTemplate &row : t)
        if (row.name() == QLatin1String("rapDOKKP1")) {
            row.source = [numbers](lumo::Database &, const lumo::PrintJob &, RapZrodlo &z) { documents(numbers, z); };
            if (pagePer)
                row.code = [code = row.code](const TekstyKontekst &k, Report &r) {
                    if (code)
                        code(k, r);
                    r.section(QStringLiteral("Section3")).newPageAfter = true;
                };
        }
    return t;
}

// The text of a PDF file (of pages from..to when given), blanks folded.
QString pdfFileText(const QString &file, int from = 0, int to = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (from > 0)
        args << QStringLiteral("-f") << QString::number(from) << QStringLiteral("-l") << QString::number(to);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The program's own designers while it lives (the class points the designer
// folder at the test designers).
struct ProgramDesigners {
    ProgramDesigners() { setDesignerFolder(QString()); }
    ~ProgramDesigners() { setDesignerFolder(QStringLiteral(LUMO_TEST_DATA "/../reportengine/designers")); }
};

// Opens the list window of the command, puts its current row on the first
// row whose column `column` reads `value` (any row when value is empty) and
// opens the print dialog the way the main window's print command does.
rapPrint *printFromList(const char *command, const char *window, int column, const QString &value, int *rowOut)
{
    lumo::MainWindow()->runCommand(QString::fromLatin1(command));
    QApplication::processEvents();
    lumo::ListWindow *lw = lumo::AsListWindow(lumo::FindWindow(QString::fromLatin1(window)));
    if (!lw || !lw->grid() || !lw->grid()->listModel())
        return nullptr;
    lumo::ListModel *m = lw->grid()->listModel();
    m->fetchAll();
    for (int r = 0; r < m->rowCount(); ++r)
        if (value.isEmpty() || m->cellText(r, column) == value) {
            lw->grid()->setCurrentRow(r);
            *rowOut = r;
            lumo::MainWindow()->runCommand(QStringLiteral("mnuBazaDrukuj"));
            QApplication::processEvents();
            return rapPrint::Loaded();
        }
    return nullptr;
}

// Prints 2 collated copies of page 1 of the request's template on the
// queue: the text of the job CUPS took, or why there is none (no job, the
// copies or the collation lost).
QString printTwoCollatedOfPageOne(rapPrint *d, lumotest::PrivateCups &cups, QString *why)
{
    lumo::PrintJob r = d->Job(QStringLiteral("Drukuj"));
    r.drukarka = cups.queueName();
    r.kopie = 2;
    r.sortuj = true;
    r.odStrony = 1;
    r.doStrony = 1;
    if (!d->RepPrint(r)) {
        *why = QStringLiteral("RepPrint refused");
        return QString();
    }
    const auto job = cups.waitForJob(why);
    if (!job)
        return QString();
    if (job->attribute(QStringLiteral("copies")) != QLatin1String("2")
        || job->attribute(QStringLiteral("Collate")) != QLatin1String("true")) {
        *why = QStringLiteral("copies/Collate: ") + job->attribute(QStringLiteral("copies")) + QLatin1Char('/')
               + job->attribute(QStringLiteral("Collate"));
        return QString();
    }
    return pdfText(job->document);
}

// A picture of the preview at 800x600 in the folder LUMO_SHOTS names (none without it).
void shoot(rapView *view, const QString &file)
{
    const QString folder = qEnvironmentVariable("LUMO_SHOTS");
    if (folder.isEmpty())
        return;
    view->resize(800, 600);
    view->show();
    QApplication::processEvents();
    QDir().mkpath(folder);
    view->grab().save(folder + QLatin1Char('/') + file);
}

void clickPreview(rapPrint *d)
{
    lumotest::ScriptedDesktop desk;
    QTest::mouseClick(d->cmdPodglad, Qt::LeftButton);
}

bool selectTemplate(rapPrint *d, const QString &name)
{
    for (int i = 0; i < d->lstSzablon->ListCount(); ++i)
        if (d->lstSzablon->ItemValue(i).toString() == name) {
            d->lstSzablon->setListIndex(i);
            return d->SelectedTemplate() == name;
        }
    return false;
}

// The first page of a PDF as a picture (PPM bytes at a low resolution).
QByteArray pdfPicture(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.pdf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return QByteArray();
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), file});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

} // namespace

class TstRepPrintUi : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    QVector<PrintTemplate> m_szablony; // the templates a test gives the dialog

    // The print dialog of a KP from the cash document list's caller.
    rapPrint *openKp(const Doc &d)
    {
        rapPrint *dlg = lumo::ReportPrintDialog(lumo::MainWindow(), QStringLiteral("DOKKP"), QString(),
                                                QStringLiteral("Wydruk dokumentu KP ") + d.numer,
                                                {1, QStringLiteral("KP"), d.numer, QDate(2024, 1, 5), d.ma, d.ma,
                                                 QStringLiteral("AD"), QStringLiteral("Gotówka")});
        return dlg;
    }

    // The print dialog of the first cash report of the report list, on rapDOKRK1.
    // The print dialog over a report of register 1 that holds at least two
    // documents (the newest report of the demo may hold one, depending on the
    // day the demo was made).
    static rapPrint *cashReportDialog()
    {
        lumo::Recordset rap(*lumo::DaoDatabase());
        rap.open(QStringLiteral("SELECT r.Numer FROM karap r WHERE r.indrka = 1 AND (SELECT COUNT(*) FROM kadok k "
                                "WHERE k.indrka = r.indrka AND k.Numrap = r.Numer) > 1 ORDER BY r.rowid DESC LIMIT 1"));
        if (rap.eof())
            return nullptr;
        const QString numer = rap.text(QStringLiteral("Numer"));
        rap.close();
        int row = -1;
        rapPrint *d = printFromList("mnuKarKasaRap", "karKARAP", 1, numer, &row);
        return d && selectTemplate(d, QStringLiteral("rapDOKRK1")) ? d : nullptr;
    }

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        // The demo of one day: made on the day it is run, its newest cash
        // report (the list's first row) holds only the documents of the
        // days of its month so far, one on a month's first days.
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors, QDate(2026, 12, 15)), errors.constData());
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
        m_szablony = kpTemplates({kp[0].numer, kp[1].numer}, true);
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        d->szablony = &m_szablony;
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        QString why;
        const QString printed = printTwoCollatedOfPageOne(d, cups, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(d->barDruk->value(), 0);
        QVERIFY2(printed.contains(QStringLiteral("Dowód wpłaty")), qPrintable(printed));
        QVERIFY2(printed.contains(kp[0].numer), qPrintable(printed));

        // The same printout exported: page 1 of it reads as the job.
        lumo::PrintJob r = d->Job(QStringLiteral("Export"));
        r.plik = m_dir.filePath(QStringLiteral("kp.pdf"));
        QVERIFY(d->RepPrint(r));
        QCOMPARE(pdfPages(r.plik), 2);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), r.plik, QStringLiteral("-")});
        p.waitForFinished(-1);
        QCOMPARE(printed, QString::fromUtf8(p.readAllStandardOutput()));
    }

    // Printing with no printer of that name is told to the user in plain
    // words (not as a program error), not a silent nothing.
    void missingPrinterIsReported()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        const QList<Doc> kp = demoKp();
        m_szablony = kpTemplates({kp[0].numer}, false);
        QStringList labels;
        lumotest::HookGuard errors(lumo::setErrorReporter,
                                   [&](const QString &label, const lumo::AppError &) { labels << label; });
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        d->szablony = &m_szablony;
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        lumo::PrintJob r = d->Job(QStringLiteral("Drukuj"));
        r.drukarka = QStringLiteral("NieMaTakiej");
        lumotest::ScriptedDesktop desk;
        desk.expectMessage(QStringLiteral("Drukarki „NieMaTakiej” nie ma w systemie drukowania (mogła zostać "
                                          "usunięta). Wybierz inną drukarkę."),
                           QString(), lumo::MsgAnswer::Ok);
        QVERIFY(!d->RepPrint(r));
        desk.verifyDone();
        QVERIFY(labels.isEmpty());
        QCOMPARE(d->barDruk->value(), 0);
    }

    // "Podgląd" of a KP: the preview window over the dialog with the KP's
    // page; a picture of it at 800x600 when LUMO_SHOTS names a folder.
    void previewOfKp()
    {
        const QList<Doc> kp = demoKp();
        m_szablony = kpTemplates({kp[0].numer}, false);
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        d->szablony = &m_szablony;
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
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
            shoot(view, QStringLiteral("rapView-KP-800x600.png"));
            view->close();
        });
        clickPreview(d);
        QCOMPARE(shown, 1);
        QVERIFY(d->isVisible() && d->isEnabled());
    }

    // The program's own: a KP and a KW picked on the cash document list and
    // written to PDF from its print dialog hold the title, register, number,
    // payer, amount, the amount in words and the issuer.
    void programKpKwToPdf_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QString>("tytul");
        QTest::addColumn<QString>("strona");
        QTest::newRow("KP") << QStringLiteral("KP") << QStringLiteral("Dowód wpłaty") << QStringLiteral("Od kogo:");
        QTest::newRow("KW") << QStringLiteral("KW") << QStringLiteral("Dowód wypłaty") << QStringLiteral("Dla kogo:");
    }
    void programKpKwToPdf()
    {
        QFETCH(QString, rodzaj);
        QFETCH(QString, tytul);
        QFETCH(QString, strona);
        ProgramDesigners designers;
        int row = -1;
        rapPrint *d = printFromList("mnuKarKasaDok", "karKADOK", 1, rodzaj, &row);
        QVERIFY(d);
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        const QString numer = d->ParRap[3].toString();
        lumo::Recordset rs(*lumo::DaoDatabase());
        rs.open(QStringLiteral("SELECT kadok.Nazkon, kadok.Ma, kadok.Wn, kadok.Dotyczy, swrka.Nazwa, swrka.Waluta, "
                               "dboso.Imie, dboso.nazwisko FROM kadok INNER JOIN swrka ON kadok.indrka = "
                               "swrka.Indrka LEFT JOIN dboso ON kadok.indoso = dboso.Indoso "
                               "WHERE kadok.indrka = 1 AND kadok.Inddok = ? AND kadok.Numer = ? AND kadok.data = ?"),
                {rodzaj, numer, d->ParRap[4]});
        QVERIFY2(!rs.eof(), qPrintable(numer));
        const lumo::Currency kwota =
            rs.currency(rodzaj == QLatin1String("KP") ? QStringLiteral("Ma") : QStringLiteral("Wn"));
        QVERIFY(!kwota.isZero());
        // The list's print command hands the amount as an amount, not as its stored units.
        QCOMPARE(d->ParRap[rodzaj == QLatin1String("KP") ? 5 : 6].value<lumo::Currency>(), kwota);
        const QString wystawil =
            rs.text(QStringLiteral("Imie")) + QLatin1Char(' ') + rs.text(QStringLiteral("nazwisko"));
        QVERIFY(!wystawil.trimmed().isEmpty());

        lumo::PrintJob r = d->Job(QStringLiteral("Export"));
        r.plik = m_dir.filePath(rodzaj + QStringLiteral(".pdf"));
        QVERIFY(d->RepPrint(r));
        QCOMPARE(pdfPages(r.plik), 1);
        const QString text = pdfFileText(r.plik).simplified();
        for (const QString &want :
             {tytul, strona, numer, rs.text(QStringLiteral("Nazwa")), rs.text(QStringLiteral("Nazkon")),
              rs.text(QStringLiteral("Dotyczy")), kwota.format(2),
              KwotaSlownie(kwota, rs.text(QStringLiteral("Waluta"))).simplified(), wystawil, QStringLiteral("Wystawił"),
              QStringLiteral("Nr raportu:"),
              // The company's header line, written by the style step.
              QStringLiteral("Przykładowa Firma Handlowa Sp. z o.o.")})
            QVERIFY2(text.contains(want.simplified()),
                     qPrintable(QStringLiteral("no \"") + want + QStringLiteral("\" in\n") + text));
        const QString shots = qEnvironmentVariable("LUMO_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile::remove(shots + QLatin1Char('/') + rodzaj + QStringLiteral(".pdf"));
            QFile::copy(r.plik, shots + QLatin1Char('/') + rodzaj + QStringLiteral(".pdf"));
        }
    }

    // The full business card of a contractor with three representatives
    // (one row of the card's query each) through the print dialog to a PDF,
    // by "Drukuj" to a file and by the export: every representative is on
    // it, read back by poppler. And the listing of cash documents sorted by
    // the contractor's name, descending, where three documents have none
    // (Null): every document printed, its count that of the register.
    void contractorCardAndSortedListingToPdf()
    {
        ProgramDesigners designers;
        lumo::Database &db = *lumo::DaoDatabase();
        int row = -1;
        rapPrint *d = printFromList("mnuSloKontrah", "karSWKON", 0, QString(), &row);
        QVERIFY(d);
        const qint64 kon = d->ParRap[1].toLongLong();
        QVERIFY(kon > 0);
        db.execute(QStringLiteral("DELETE FROM swpko WHERE Indkon = ?"), {kon});
        const QStringList people = {QStringLiteral("Przedstawiciel Pierwszy"), QStringLiteral("Przedstawiciel Drugi"),
                                    QStringLiteral("Przedstawiciel Trzeci")};
        for (const QString &who : people)
            db.execute(QStringLiteral("INSERT INTO swpko (Indkon, Imie, Nazwisko) VALUES (?, ?, ?)"),
                       {kon, who.section(QLatin1Char(' '), 0, 0), who.section(QLatin1Char(' '), 1)});
        QVERIFY(selectTemplate(d, QStringLiteral("rapWIKON2")));
        for (const QString &opcja : {QStringLiteral("Drukuj"), QStringLiteral("Export")}) {
            lumo::PrintJob job = d->Job(opcja);
            job.plik = m_dir.filePath(QStringLiteral("wizytowka-%1.pdf").arg(opcja));
            QVERIFY2(d->RepPrint(job), qPrintable(opcja));
            const QString text = pdfFileText(job.plik).simplified();
            for (const QString &who : people)
                QVERIFY2(text.contains(who.section(QLatin1Char(' '), 1)),
                         qPrintable(opcja + QStringLiteral(": no ") + who + QStringLiteral(" in\n") + text));
            if (const QString shots = qEnvironmentVariable("LUMO_SHOTS"); !shots.isEmpty()) {
                QDir().mkpath(shots);
                QFile::remove(shots + QStringLiteral("/wizytowka.pdf"));
                QFile::copy(job.plik, shots + QStringLiteral("/wizytowka.pdf"));
            }
        }
        lumo::UnloadWindow(d);

        lumo::Database &demo = *lumo::DaoDatabase();
        demo.execute(QStringLiteral("UPDATE kadok SET Nazkon = NULL WHERE rowid IN (SELECT rowid FROM kadok WHERE "
                                    "indrka = 1 ORDER BY rowid LIMIT 3)"));
        const qint64 documents =
            demo.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE indrka = 1")).toLongLong();
        rapPrint *listing =
            lumo::ReportPrintDialog(lumo::MainWindow(), QString(), QStringLiteral("RPDOK"),
                                    QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
        QVERIFY(listing);
        QVERIFY(selectTemplate(listing, QStringLiteral("rapRPDOK1")));
        lumo::PrintJob job = listing->Job(QStringLiteral("Export"));
        for (lumo::RepParam &p : job.parametry.rows) {
            if (p.caption == QLatin1String("Rejestr"))
                p.value = 1;
            else if (p.clause == QLatin1String("WHERE"))
                p.value = QVariant();
            else if (p.clause == QLatin1String("ORDER"))
                p.value = QStringLiteral("8");
            else if (p.clause == QLatin1String("SORT"))
                p.value = QStringLiteral("DESC");
        }
        job.plik = m_dir.filePath(QStringLiteral("lista-malejaco.pdf"));
        QVERIFY(listing->RepPrint(job));
        const QString text = pdfFileText(job.plik);
        const QRegularExpressionMatch n =
            QRegularExpression(QStringLiteral("Liczba dokumentów:\\s+(\\d+)")).match(text);
        QVERIFY2(n.hasMatch(), qPrintable(text.right(1500)));
        QCOMPARE(n.captured(1).toLongLong(), documents);
        lumo::UnloadWindow(listing);
    }

    // The program's own: a cash report picked on the report list printed on
    // rapDOKRK1 shows every document of the report, the balances and the
    // report's turnover.
    void programCashReportToPdf()
    {
        ProgramDesigners designers;
        rapPrint *d = cashReportDialog();
        QVERIFY(d);
        const QString numer = d->ParRap[2].toString();
        lumo::Recordset rap(*lumo::DaoDatabase());
        rap.open(QStringLiteral("SELECT SaldoPocz, SaldoKonc FROM karap WHERE indrka = 1 AND Numer = ?"), {numer});
        QVERIFY(!rap.eof());
        QStringList want{QStringLiteral("Raport kasowy"), numer, rap.currency(QStringLiteral("SaldoPocz")).format(2),
                         rap.currency(QStringLiteral("SaldoKonc")).format(2), QStringLiteral("Obroty raportu:")};
        lumo::Recordset dok(*lumo::DaoDatabase());
        dok.open(QStringLiteral("SELECT Numer, Ma, Wn FROM kadok WHERE indrka = 1 AND Numrap = ?"), {numer});
        lumo::Currency ma, wn;
        int n = 0;
        for (; !dok.eof(); dok.moveNext(), ++n) {
            want << dok.text(QStringLiteral("Numer"));
            ma += dok.currency(QStringLiteral("Ma"));
            wn += dok.currency(QStringLiteral("Wn"));
        }
        QVERIFY(n > 1);
        want << ma.format(2) << wn.format(2);

        lumo::PrintJob r = d->Job(QStringLiteral("Export"));
        r.plik = m_dir.filePath(QStringLiteral("rk.pdf"));
        QVERIFY(d->RepPrint(r));
        const QString text = pdfFileText(r.plik);
        for (const QString &w : want)
            QVERIFY2(text.contains(w), qPrintable(QStringLiteral("no \"") + w + QStringLiteral("\" in\n") + text));
        const QString shots = qEnvironmentVariable("LUMO_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile::remove(shots + QStringLiteral("/RK.pdf"));
            QFile::copy(r.plik, shots + QStringLiteral("/RK.pdf"));
        }
    }

    // The program's own cash report previewed in page-width mode: the page
    // fills the width without a horizontal scroll bar, at 800x600 and in a
    // wider window, whatever the zoom before (pictures of both when
    // LUMO_SHOTS names a folder).
    void cashReportPreviewFitsThePageWidth()
    {
        ProgramDesigners designers;
        rapPrint *d = cashReportDialog();
        QVERIFY(d);
        int shown = 0;
        lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) {
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            auto *viewer = view->findChild<QScrollArea *>(QStringLiteral("CRView"));
            auto *image = view->findChild<QLabel *>(QStringLiteral("lblStrona"));
            QVERIFY(viewer && image);
            view->show();
            // Page 1 comes once its rows are taken, after the window.
            QTRY_VERIFY(!image->pixmap().isNull());
            const struct {
                int width, height, zoomBefore;
                const char *shot;
            } sizes[] = {{800, 600, 100, "rapView-RK-width-800x600.png"},
                         {1280, 900, 400, "rapView-RK-width-1280x900.png"},
                         {1013, 677, rapView::ZoomWholePage, nullptr},
                         {800, 600, 25, nullptr}};
            for (const auto &s : sizes) {
                const QString at = QStringLiteral("%1x%2 from %3").arg(s.width).arg(s.height).arg(s.zoomBefore);
                view->zoom(s.zoomBefore);
                view->resize(s.width, s.height);
                QApplication::processEvents();
                view->command(QStringLiteral("Width"));
                QVERIFY2(!viewer->horizontalScrollBar()->isVisible(), qPrintable(at));
                QApplication::processEvents();
                QVERIFY2(viewer->horizontalScrollBar()->maximum() == 0, qPrintable(at));
                QVERIFY2(!viewer->horizontalScrollBar()->isVisible(), qPrintable(at));
                QVERIFY2(image->width() >= viewer->viewport()->width() - 14, qPrintable(at));
                // a page taller than the window: the vertical bar is there, the page beside it
                QVERIFY2(viewer->verticalScrollBar()->isVisible(), qPrintable(at));
                if (s.shot && !qEnvironmentVariableIsEmpty("LUMO_SHOTS")) {
                    QDir().mkpath(qEnvironmentVariable("LUMO_SHOTS"));
                    view->grab().save(qEnvironmentVariable("LUMO_SHOTS") + QLatin1Char('/') + QLatin1String(s.shot));
                }
            }
            ++shown;
            view->close();
        });
        clickPreview(d);
        QCOMPARE(shown, 1);
    }

    // The program's own KP through the CUPS queue: 2 collated copies of page
    // 1; the job's text is the text of the same KP exported to PDF.
    void programKpThroughCups()
    {
        lumotest::PrivateCups cups;
        LUMO_START_PRIVATE_CUPS(cups);
        ProgramDesigners designers;
        int row = -1;
        rapPrint *d = printFromList("mnuKarKasaDok", "karKADOK", 1, QStringLiteral("KP"), &row);
        QVERIFY(d);
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        QString why;
        const QString printed = printTwoCollatedOfPageOne(d, cups, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(printed.contains(QStringLiteral("Dowód wpłaty")), qPrintable(printed));
        QVERIFY2(printed.contains(d->ParRap[3].toString()), qPrintable(printed));

        lumo::PrintJob r = d->Job(QStringLiteral("Export"));
        r.plik = m_dir.filePath(QStringLiteral("kp-cups.pdf"));
        QVERIFY(d->RepPrint(r));
        QCOMPARE(pdfPages(r.plik), 1);
        QCOMPARE(printed, pdfFileText(r.plik, 1, 1));
    }

    // The program's own KP in the preview window; a picture of it at
    // 800x600 when LUMO_SHOTS names a folder.
    void programKpPreview()
    {
        ProgramDesigners designers;
        int row = -1;
        rapPrint *d = printFromList("mnuKarKasaDok", "karKADOK", 1, QStringLiteral("KP"), &row);
        QVERIFY(d);
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        int shown = 0;
        lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) {
            auto *view = qobject_cast<rapView *>(w);
            QVERIFY(view);
            QCOMPARE(view->pageCount(), 1);
            QCOMPARE(view->report()->object(QStringLiteral("txtSlownie")).text.isEmpty(), false);
            ++shown;
            shoot(view, QStringLiteral("rapView-program-KP-800x600.png"));
            view->close();
        });
        clickPreview(d);
        QCOMPARE(shown, 1);
    }

    // Export without the export dialog: to the job's file without a
    // question, else to the file the user picks (none picked: nothing
    // written, false); with the export dialog's options, their format (CSV
    // here, not a PDF).
    void exportToTheFileAndFormat()
    {
        const QList<Doc> kp = demoKp();
        m_szablony = kpTemplates({kp[0].numer}, false);
        rapPrint *d = openKp(kp[0]);
        QVERIFY(d);
        d->szablony = &m_szablony;
        QVERIFY(selectTemplate(d, QStringLiteral("rapDOKKP1")));
        lumo::PrintJob job = d->Job(QStringLiteral("Export"));
        job.plik = m_dir.filePath(QStringLiteral("Dokument.pdf"));
        {
            lumotest::ScriptedDesktop desk; // no question asked
            QVERIFY(d->RepPrint(job));
        }
        QVERIFY2(pdfFileText(job.plik).contains(kp[0].numer), qPrintable(pdfFileText(job.plik)));

        job.plik.clear();
        const QString chosen = m_dir.filePath(QStringLiteral("wybrany.pdf"));
        {
            lumotest::ScriptedDesktop desk;
            desk.expectSaveFile(chosen);
            QVERIFY(d->RepPrint(job));
            desk.expectSaveFile(QString());
            QVERIFY(!d->RepPrint(job));
            desk.verifyDone();
            // The file is offered under the document's name ("KP 1-01-2026.pdf").
            QCOMPARE(desk.fileRequests.last().fileName,
                     QStringLiteral("KP ") + QString(kp[0].numer).replace(QLatin1Char('/'), QLatin1Char('-'))
                         + QStringLiteral(".pdf"));
        }
        QCOMPARE(pdfPages(chosen), 1);

        const QString csv = m_dir.filePath(QStringLiteral("Dokument.csv"));
        lumo::ExpOpcje o;
        lumo::ExpUstawFormat(o, lumo::ExpFormat::CSV, nullptr, csv);
        o.DestinationType = 1;
        o.DiskFileName = csv;
        job.eksport = o;
        {
            lumotest::ScriptedDesktop desk; // no question asked
            QVERIFY(d->RepPrint(job));
        }
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(!text.startsWith(QStringLiteral("%PDF")) && text.contains(kp[0].numer), qPrintable(text));
    }

    // The envelope printed from its preview is the envelope "Drukuj" prints
    // (the preview's outline frame and moved address stay on the screen):
    // both jobs of the queue render to the same picture; a printer that is
    // gone, printing from the preview, is reported under "RepPrint:Drukuj".
    void envelopeFromThePreviewIsThePrintedOne()
    {
        ProgramDesigners designers;
        int row = -1;
        rapPrint *d = printFromList("mnuSloKontrah", "karSWKON", 0, QString(), &row);
        QVERIFY(d);
        QVERIFY(selectTemplate(d, QStringLiteral("rapKOKON1")));
        QString why;
        QByteArray printed, fromPreview;
        std::function<void(QPrinter &, const PrintRange &)> printAgain;
        QString queue;
        QStringList labels;
        lumotest::HookGuard errors(lumo::setErrorReporter,
                                   [&](const QString &label, const lumo::AppError &) { labels << label; });
        {
            lumotest::PrivateCups cups;
            LUMO_START_PRIVATE_CUPS(cups);
            int shown = 0;
            lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) {
                auto *view = qobject_cast<rapView *>(w);
                QVERIFY(view);
                // The preview shows the frame; its print button prints anew.
                QVERIFY(!view->report()->object(QStringLiteral("Box1")).suppressed);
                QPrinter printer(QPrinter::HighResolution);
                printer.setPrinterName(cups.queueName());
                view->printOut(printer, PrintRange{});
                printAgain = view->printOut;
                ++shown;
                view->close();
            });
            clickPreview(d);
            QCOMPARE(shown, 1);
            const auto job = cups.waitForJob(&why);
            QVERIFY2(job, qPrintable(why));
            fromPreview = job->document;
            queue = cups.queueName();
            // The queue is gone now, and the server the program asks knows
            // no other (whatever printers this machine has): printing from
            // the preview again is told to the user in plain words, not
            // counted as printed.
            QVERIFY2(cups.removeQueue(&why), qPrintable(why));
            QVERIFY(printAgain);
            QPrinter printer(QPrinter::HighResolution);
            printer.setPrinterName(queue);
            lumotest::ScriptedDesktop desk;
            desk.expectMessage(QStringLiteral("Brak zainstalowanej drukarki: nic nie zostało wydrukowane."), QString(),
                               lumo::MsgAnswer::Ok);
            printAgain(printer, PrintRange{});
            desk.verifyDone();
        }
        QVERIFY(labels.isEmpty());
        {
            // One queue a job: each printed through its own private cupsd.
            lumotest::PrivateCups cups;
            LUMO_START_PRIVATE_CUPS(cups);
            lumo::PrintJob druk = d->Job(QStringLiteral("Drukuj"));
            druk.drukarka = cups.queueName();
            QVERIFY(d->RepPrint(druk));
            const auto job = cups.waitForJob(&why);
            QVERIFY2(job, qPrintable(why));
            printed = job->document;
        }
        if (!qEnvironmentVariableIsEmpty("LUMO_SHOTS")) {
            QDir().mkpath(qEnvironmentVariable("LUMO_SHOTS"));
            for (const auto &[name, pdf] :
                 {std::pair{"koperta-drukuj.pdf", printed}, std::pair{"koperta-z-podgladu.pdf", fromPreview}}) {
                QFile f(qEnvironmentVariable("LUMO_SHOTS") + QLatin1Char('/') + QLatin1String(name));
                if (f.open(QIODevice::WriteOnly))
                    f.write(pdf);
            }
        }
        const QByteArray a = pdfPicture(printed), b = pdfPicture(fromPreview);
        QVERIFY(!a.isEmpty());
        QVERIFY2(a == b, "the envelope printed from the preview differs from the one \"Drukuj\" prints");
    }

    // A printout whose amounts pass what a sum can hold (two receipts of
    // 600 000 000 000 000,00 in the listing of register 1) ends on every road
    // in a plain message naming the reason, never in the error window: the
    // preview (which then closes), the printer (nothing reaches the queue)
    // and the exports that sum (no file).
    void amountsTooLargeToSumAreSaid_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("podgląd") << QStringLiteral("Podglad");
        QTest::newRow("drukarka") << QStringLiteral("Drukuj");
        QTest::newRow("PDF") << QStringLiteral("pdf");
        QTest::newRow("skoroszyt") << QStringLiteral("xlsx");
    }
    void amountsTooLargeToSumAreSaid()
    {
        QFETCH(QString, road);
        ProgramDesigners designers;
        lumo::Database &db = *lumo::DaoDatabase();
        // Every receipt of register 1 huge; put back when the case ends.
        QList<std::pair<qint64, QVariant>> before;
        {
            lumo::Statement st(db, QStringLiteral("SELECT rowid, Ma FROM kadok WHERE indrka = 1 AND Inddok = 'KP'"));
            while (st.step())
                before.append({st.value(0).toLongLong(), st.value(1)});
        }
        QVERIFY(before.size() >= 2);
        struct Restore {
            lumo::Database &db;
            const QList<std::pair<qint64, QVariant>> &rows;
            ~Restore()
            {
                for (const auto &[rowid, ma] : rows)
                    db.execute(QStringLiteral("UPDATE kadok SET Ma = ? WHERE rowid = ?"), {ma, rowid});
            }
        } restore{db, before};
        db.execute(QStringLiteral("UPDATE kadok SET Ma = 6000000000000000000 WHERE indrka = 1 AND Inddok = 'KP'"));

        rapPrint *d =
            lumo::ReportPrintDialog(lumo::MainWindow(), QString(), QStringLiteral("RPDOK"),
                                    QStringLiteral("Raport - dokumenty kasowe"), {1, 2, 3, 4, 5, 6, 7, QString()});
        QVERIFY(d);
        QVERIFY(selectTemplate(d, QStringLiteral("rapRPDOK1")));
        lumotest::ErrorCapture errors;
        lumotest::ScriptedDesktop desk;
        desk.expectMessage(QStringLiteral("Nie można przygotować wydruku: kwoty są za duże, by je zsumować (suma "
                                          "przekracza 922 337 203 685 477,58). Wybierz mniej dokumentów, np. krótszy "
                                          "okres."),
                           QString(), lumo::MsgAnswer::Ok);
        const QString file = m_dir.filePath(QStringLiteral("za-duze.") + road);
        if (road == QLatin1String("Podglad")) {
            int shown = 0;
            bool closed = false;
            lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) {
                auto *view = qobject_cast<rapView *>(w);
                QVERIFY(view);
                ++shown;
                view->show();
                QPointer<rapView> alive(view);
                QTRY_VERIFY(!alive || !alive->isVisible());
                closed = true;
            });
            QTest::mouseClick(d->cmdPodglad, Qt::LeftButton);
            QCOMPARE(shown, 1);
            QVERIFY(closed);
        } else if (road == QLatin1String("Drukuj")) {
            lumotest::PrivateCups cups;
            LUMO_START_PRIVATE_CUPS(cups);
            lumo::PrintJob job = d->Job(QStringLiteral("Drukuj"));
            job.drukarka = cups.queueName();
            QVERIFY(!d->RepPrint(job));
            // A job is in the scheduler's spool once the print returns.
            QCOMPARE(cups.jobCount(), 0);
        } else {
            lumo::PrintJob job = d->Job(QStringLiteral("Export"));
            job.plik = file;
            if (road == QLatin1String("xlsx")) {
                lumo::ExpOpcje o;
                lumo::ExpUstawFormat(o, lumo::ExpFormat::Excel80, nullptr, file);
                o.DestinationType = 1;
                o.DiskFileName = file;
                job.eksport = o;
            }
            QVERIFY(!d->RepPrint(job));
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        }
        desk.verifyDone();
        QCOMPARE(errors.labels(), QStringList());
        QCOMPARE(d->barDruk->value(), 0);
    }
};

LUMO_TEST(TstRepPrintUi)
#include "tst_repprintui.moc"
