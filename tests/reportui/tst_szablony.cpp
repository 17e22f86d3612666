// Every template of the catalogue printed to PDF from the demo database, the
// listings from their open list windows: poppler reads back what the
// printout must show (for a KP: number, date, register, payer, title,
// amount). With LUMO_SHOTS set, the first page of each is saved there as a
// picture for the contact sheet.
#include "common/gui/demomain.h"
#include "common/runsettings.h"
#include "common/testregistry.h"
#include "app/workingcontext.h"
#include "controls/windows.h"
#include "core/recordset.h"
#include "core/session.h"
#include "engine/reports/katalog.h"
#include "engine/reports/kwotaslownie.h"
#include "engine/reports/raprecordsource.h"
#include "engine/reports/repparam.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "lists/listwindowbase.h"
#include "lists/listreport.h"
#include "reportengine/printout.h"
#include "reportengine/reportlayout.h"
#include "reportengine/reporttestutil.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

// Looks a list window up by its name and hands back the model behind it. The result is null when
// no window of that name is open or the window is not a list window. Callers dereference it
// directly, so the window has to be opened first, as initTestCase does for all four.
ListModel *listModel(const char *window)
{
    QWidget *w = FindWindow(QString::fromLatin1(window));
    ListWindow *l = w ? AsListWindow(w) : nullptr;
    return l ? l->DataSource() : nullptr;
}

// What the print command of the main window hands over from a list's first row.
QVariantList parRap(const QString &key)
{
    // Every non-empty parameter list starts with the indrka of KasaRejestr(), followed by values
    // from row 0 of the matching list. RPDOK, RPZES and KAROZ match no branch and get an empty
    // list.
    const qint64 rejestr = KasaRejestr().indrka;
    if (key == QLatin1String("DOKKP") || key == QLatin1String("KADOK")) {
        // Some columns go over as shown text (cellText) and others as raw value (value). Row 0
        // must exist, which initTestCase checks.
        ListModel *m = listModel("karKADOK");
        return {rejestr,        m->cellText(0, 1), m->cellText(0, 3), m->value(0, 4),
                m->value(0, 9), m->value(0, 10),   m->value(0, 18),   m->cellText(0, 13)};
    }
    if (key == QLatin1String("DOKRK") || key == QLatin1String("KARAP")) {
        ListModel *m = listModel("karKARAP");
        return {rejestr, m->cellText(0, 1), m->cellText(0, 2), m->value(0, 13)};
    }
    // Only the shown text of the first column of row 0 goes over.
    if (key == QLatin1String("WIKON") || key == QLatin1String("SWKON"))
        return {listModel("karSWKON")->cellText(0, 0)};
    return {};
}

// The list window a set's listings print from (none for the others).
const char *listWindow(const QString &key)
{
    // SWKON and WIKON share one window. DOKKP, DOKRK, RPDOK and RPZES get null, so jobOf gives
    // their job no listing.
    if (key == QLatin1String("KADOK"))
        return "karKADOK";
    if (key == QLatin1String("KARAP"))
        return "karKARAP";
    if (key == QLatin1String("SWKON") || key == QLatin1String("WIKON"))
        return "karSWKON";
    if (key == QLatin1String("KAROZ"))
        return "karKAROZ";
    return nullptr;
}

// The job the print dialog of the set would hand over for the template.
PrintJob jobOf(const QString &key, const QString &name)
{
    PrintJob job;
    job.opcja = QStringLiteral("Drukuj");
    job.szablon = name;
    job.parRap = parRap(key);
    // The catalogue is asked for the key's parameters with the register's indrka, and each one is
    // added to job.parametry through RepParamAdd.
    for (const RepParam &p : RepKatalogParametry(key, QVariant(qint64(KasaRejestr().indrka))))
        RepParamAdd(job.parametry, p);
    job.rejestr = qint64(KasaRejestr().indrka);
    job.rejestrNazwa = KasaRejestr().nazwa;
    job.waluta = KasaRejestr().waluta;
    job.uzytkownik = QStringLiteral("Administrator");
    // Only keys with a list window get job.lista. It is built from the open window, which is what
    // ties a listing to the rows that window shows.
    if (const char *w = listWindow(key))
        job.lista = ListRapLista(FindWindow(QString::fromLatin1(w)));
    return job;
}

} // namespace

// The slots run in QtTest order. initTestCase builds the demo database inside m_dir and opens the
// four list windows that every later case reads row 0 from. cleanupTestCase builds the sheet and
// stops the application. m_dir also receives the PDFs and goes away with the object.
class TstSzablony : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The first pages side by side, five to a row, each with its name.
    static void contactSheet()
    {
        const QString shots = qEnvironmentVariable("LUMO_SHOTS");
        if (shots.isEmpty())
            return;
        // Only files matching rap*.png are taken, sorted by name, so contact.png itself never ends
        // up on the sheet.
        const QStringList files = QDir(shots).entryList({QStringLiteral("rap*.png")}, QDir::Files, QDir::Name);
        // Rows round up. For example, 12 pictures in 5 columns give (12 + 4) / 5 = 3 rows. Each
        // cell is 720 wide and 750 high, the extra 30 being the caption band.
        const int cell = 720, cols = 5, rows = int((files.size() + cols - 1) / cols);
        QImage sheet(cols * cell, rows * (cell + 30), QImage::Format_RGB32);
        sheet.fill(Qt::lightGray);
        QPainter p(&sheet);
        for (int i = 0; i < files.size(); ++i) {
            // Each page is scaled to fit 710 by 710 with its aspect kept, which leaves a 5-pixel
            // margin inside the cell.
            const QImage page = QImage(shots + QLatin1Char('/') + files.at(i))
                                    .scaled(cell - 10, cell - 10, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // For example, picture 7 lands in column 2 of row 1: x = 2·720 + 5 = 1445 and y = 750
            // + 30 = 780.
            const QPoint at((i % cols) * cell + 5, (i / cols) * (cell + 30) + 30);
            p.drawImage(at, page);
            // The caption sits in the 26-high band just above the picture, and chopped(4) drops
            // ".png" from the name.
            p.drawText(QRect(at.x(), at.y() - 28, cell, 26), Qt::AlignLeft | Qt::AlignVCenter, files.at(i).chopped(4));
        }
        // Painting is ended before the image is saved.
        p.end();
        sheet.save(shots + QStringLiteral("/contact.png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = m_dir.filePath(QStringLiteral("demo.mdb"));
        QByteArray err;
        // On failure err is filled and shown as the failure message.
        QVERIFY2(lumotest::MakeDemoDatabase(db, &err), err.constData());
        QVERIFY(lumotest::StartOnDemo(db, QSize(1024, 768)));
        // Each menu command opens one list window. processEvents after each lets that window come
        // up before the next command and before the checks below.
        for (const char *cmd : {"mnuKarKasaDok", "mnuKarKasaRap", "mnuSloKontrah", "mnuKarRoz"}) {
            MainWindow()->runCommand(QString::fromLatin1(cmd));
            QApplication::processEvents();
        }
        // Each of the four models must exist and hold at least one row, since parRap and the
        // listings read row 0.
        for (const char *w : {"karKADOK", "karKARAP", "karSWKON", "karKAROZ"})
            QVERIFY2(listModel(w) && listModel(w)->rowCount() > 0, w);
    }
    void cleanupTestCase()
    {
        contactSheet();
        lumotest::StopMain();
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // A listing prints the rows of its window: the same rows in the same
    // order under a quick search, a stored filter and a header click.
    void listingIsTheList()
    {
        QWidget *w = FindWindow(QStringLiteral("karKADOK"));
        auto *lw = dynamic_cast<ListWindowBase *>(w);
        QVERIFY(lw);
        auto *dotyczy = w->findChild<QLineEdit *>(QStringLiteral("txtDotyczy"));
        QVERIFY(dotyczy);
        dotyczy->setText(QStringLiteral("Sprzeda"));
        lw->KarRefresh(true);
        // The stored filter adds one condition bound to a Currency of 500, with its description
        // and name. The description is expected later in the printout's filtrOpis.
        QVERIFY(
            lw->KarRefreshFiltr({QStringLiteral(" And (kadok.Ma >= ?)"), {QVariant::fromValue(Currency::fromInt(500))}},
                                {}, QStringLiteral("Wpłata >= 500"), QStringLiteral("duże")));
        lw->headerClicked(7, false); // the contractor's name
        ListModel *m = lw->DataSource();
        // fetchAll makes rowCount cover every row, not only those fetched so far. More than one
        // row is needed for the order check to mean anything.
        m->fetchAll();
        QVERIFY(m->rowCount() > 1);
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->cellText(r, 3);
        for (const char *t : {"rapKADOK1", "rapKADOK3"}) {
            // Both listing templates build their record source from the same job. Reading Numer in
            // SQL order must give exactly the window's column-3 texts, which shows that the
            // search, the filter and the sort all carry over.
            const RapZrodlo z = RapRecordSource(*DaoDatabase(), jobOf(QStringLiteral("KADOK"), QString::fromLatin1(t)),
                                                FindPrintTemplate(QString::fromLatin1(t))->source);
            Recordset rs(*DaoDatabase());
            rs.open(z.sql, z.params);
            QStringList printed;
            for (; !rs.eof(); rs.moveNext())
                printed << rs.text(QStringLiteral("Numer"));
            QCOMPARE(printed, shown);
            // The printout's filter description is the window's own, with a leading space added.
            QCOMPARE(*z.filtrOpis, QStringLiteral(" ") + lw->FiltrOpis());
            QVERIFY(z.filtrOpis->contains(QStringLiteral("Wpłata >= 500")));
        }
        // Clears the quick search and refreshes the window again.
        dotyczy->clear();
        lw->KarRefresh(false);
    }

    void everyTemplate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        // The fields of the first row that the printout must show, and texts of its own.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("texts");
        // There is one data row per template in the catalogue of each of the nine keys, named
        // after the template. The if-chain picks the fields and texts by key. WIKON and SWKON fall
        // to the last two branches, where rapKOKON1 is singled out by name. RPZES and KARAP get no
        // texts of their own.
        const QStringList kp{"Numer", "Data", "Dotyczy"};
        const QStringList kpTexts{"Wystawił", "Zatwierdził", "Otrzymałem", "Dowód w", "Słownie", "Kwota"};
        for (const char *key : {"DOKKP", "KADOK", "RPDOK", "RPZES", "DOKRK", "KARAP", "WIKON", "SWKON", "KAROZ"})
            for (const RepSzablon &s : RepKatalogSzablony(QString::fromLatin1(key))) {
                QStringList f, t;
                // key is compared with a QByteArray, so the contents are compared, not the
                // pointer.
                if (key == QByteArray("DOKKP"))
                    f = kp, t = kpTexts;
                else if (key == QByteArray("KADOK") || key == QByteArray("RPDOK"))
                    f = {"Numer", "Data"}, t = {"Wpłaty", "Wypłaty", "Razem"};
                else if (key == QByteArray("DOKRK"))
                    f = {"karap.Numer", "kadok.Numer", "karap.SaldoKonc"},
                    t = {"Raport kasowy", "Wystawił", "Zatwierdził"};
                else if (key == QByteArray("RPZES") || key == QByteArray("KARAP"))
                    f = {"Numer", "Data", "SaldoKonc"};
                else if (key == QByteArray("KAROZ"))
                    f = {"Numdok", "Data"}, t = {"Należności", "Zobowiązania"};
                else if (s.name == QLatin1String("rapKOKON1"))
                    f = {"Miejscowosc", "Kod"};
                else
                    f = {"NumIde", "Miejscowosc"}, t = {"Kontrahenci"};
                // Templates whose names begin with rapWIKON replace whatever texts the chain gave
                // them.
                if (s.name.startsWith(QLatin1String("rapWIKON")))
                    t = {"Wizytówka kontrahenta"};
                QTest::newRow(qPrintable(s.name)) << QString::fromLatin1(key) << s.name << f << t;
            }
    }
    void everyTemplate()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, texts);
        const PreparedPrintout p = PreparePrintout(DaoDatabase(), jobOf(key, name), FindPrintTemplate(name));
        // A refused printout fails with the refusal text as its message.
        QVERIFY2(p, qPrintable(p.refusal ? p.refusal->text : QString()));
        std::shared_ptr<Report> r = p.report;
        // The header object nagRap1 must carry the demo company's name.
        QCOMPARE(r->object(QStringLiteral("nagRap1")).text, QStringLiteral("Przykładowa Firma Handlowa Sp. z o.o."));
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        WritePdf(*r, pdf);
        // pdftotext writes to standard output ("-"), and -layout keeps the page's layout in the
        // text.
        const QString text =
            reporttest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QStringList want = texts;
        for (const QString &f : fields) {
            // Each field must exist in the report. Its row-0 value is formatted by the field's
            // kind and cut to the first word of the first line, so a formatted "ABC DEF" is looked
            // for as "ABC".
            const int i = r->fieldIndex(f);
            QVERIFY2(i >= 0, qPrintable(f));
            // A long text may wrap: its first word is enough.
            want << FormatValue(r->value(0, f), ValueFormat::Auto, r->fields[size_t(i)].kind)
                        .section(QLatin1Char(' '), 0, 0)
                        .section(QLatin1Char('\n'), 0, 0);
        }
        if (key == QLatin1String("DOKKP")) {
            // For DOKKP, a document whose Inddok is KP must show its Ma amount, and any other type
            // its Wn amount, formatted to 2 decimals. The register name and the first word of
            // Nazkon are wanted as well.
            const bool kp = r->value(0, QStringLiteral("Inddok")).toString() == QLatin1String("KP");
            want << KasaRejestr().nazwa
                 << r->value(0, QStringLiteral("Nazkon")).toString().section(QLatin1Char(' '), 0, 0)
                 << r->value(0, kp ? QStringLiteral("Ma") : QStringLiteral("Wn")).value<Currency>().format(2);
        }
        // Every wanted text must appear somewhere in the PDF text. The failure message carries the
        // whole text for comparison.
        for (const QString &w : want)
            QVERIFY2(text.contains(w),
                     qPrintable(name + QStringLiteral(": no \"") + w + QStringLiteral("\" in\n") + text));
        const QString shots = qEnvironmentVariable("LUMO_SHOTS");
        if (!shots.isEmpty()) {
            // mkpath creates the directory if it is missing. The first page is saved under the
            // template's name, and contactSheet's rap*.png pattern picks up those whose names
            // begin with rap.
            QDir().mkpath(shots);
            PageImage(*r, 1, 90).save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
};

LUMO_TEST(TstSzablony)
#include "tst_szablony.moc"
