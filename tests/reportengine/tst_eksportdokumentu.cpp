// What a printout's files say about it, on the program's own designers and a
// small cash book: a data export of a KP or KW (CSV, TSV, TTX, DIF, xlsx)
// holds what the document shows, the amount included, headed by the
// captions the page prints ("Od kogo", "Kwota"), never by field names; the
// contractor listings head one "Adres" column with the whole address and the
// e-mail as "E-mail"; every template's files take its columns in the order
// of its column captions, the listings that stack the type and date under
// the number as when they stood side by side. Every file names the document as its printout does
// ("KP 1-03-2024", "Kontrahenci"): the PDF's title, the HTML <title>, the
// RTF title, the sheet of the workbook, DIF's table; never the designers'
// stored title. Each file is read by a reader of its format (Python's csv,
// a DIF grammar, openpyxl, Python's HTML parser, poppler, pandoc).
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/wydrukifixture.h"
#include "core/currency.h"
#include "engine/reports/expopcje.h"
#include "reportengine/export/reportexport.h"
#include "reportengine/printout.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"
#include "reportengine/designerrows.h"
#include "reportengine/reporttestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;

namespace {

// A reader beside the export tests, or Python's own code: its JSON answer ("r").
QJsonValue python(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(-1))
        return {};
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning("%s", err.constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("r"));
}

QJsonValue reader(const char *script, const QStringList &args)
{
    return python(QStringList{reporttest::dataPath(QString::fromLatin1(script))} + args);
}

// The headings and rows of a data export, every value as text.
struct Tabela {
    QStringList naglowki;
    QList<QStringList> wiersze;
    QString value(int row, const QString &heading) const
    {
        const int c = naglowki.indexOf(heading);
        return c >= 0 && row < wiersze.size() ? wiersze.at(row).value(c) : QStringLiteral("<brak kolumny>");
    }
};

QStringList texts(const QJsonArray &a)
{
    QStringList out;
    for (const QJsonValue &v : a)
        out << (v.isDouble() ? QString::number(v.toDouble(), 'f', 2) : v.toString());
    return out;
}

Tabela tabela(const QJsonArray &rows)
{
    Tabela t;
    if (rows.isEmpty())
        return t;
    t.naglowki = texts(rows.at(0).toArray());
    for (int i = 1; i < rows.size(); ++i)
        t.wiersze << texts(rows.at(i).toArray());
    return t;
}

// The data export of a report in one format, read back.
Tabela eksport(Report &r, int format, const QString &path)
{
    ExpOpcje o;
    ExpUstawFormat(o, format, nullptr, path);
    o.ExcelTabHasColumnHeadings = true;
    ExportReport(r, o, format, path);
    switch (format) {
    case ExpFormat::CSV:
    case ExpFormat::CharSeparated:
        return tabela(reader("read_csv.py", {path, QStringLiteral(","), QStringLiteral("\"")}).toArray());
    case ExpFormat::TSV:
    case ExpFormat::TTX:
        return tabela(reader("read_csv.py", {path, QStringLiteral("\t"), QStringLiteral("\"")}).toArray());
    case ExpFormat::DIF: return tabela(reader("read_dif.py", {path}).toArray());
    default: break;
    }
    // xlsx: the cells' values (a number stays a number).
    QJsonArray rows;
    for (const QJsonValue &row : reader("read_xlsx.py", {path}).toObject().value(QStringLiteral("rows")).toArray()) {
        QJsonArray out;
        for (const QJsonValue &cell : row.toArray())
            out << cell.toObject().value(QStringLiteral("v"));
        rows << out;
    }
    return tabela(rows);
}

// An amount as a data export writes it ("12500.00", "12 500,00") read back.
Currency odczytanaKwota(const QString &text) { return Currency::parse(text).value_or(Currency::fromRaw(-1)); }

// The contractor list as its window hands it to the print dialog.
RapLista kontrahenci()
{
    RapLista l;
    l.dataControl = QStringLiteral("dataSWKON");
    l.caption = QStringLiteral("Kontrahenci");
    l.select = QStringLiteral("swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.SymIde, swkon.NumIde, swkon.Symbol, "
                              "swkon.Nazwa, swkon.Kod, swkon.Miejscowosc, swkon.Ulica, swkon.NrDomu, swkon.Telefon, "
                              "swkon.Faks, swkon.Email, swkon.Www, swkon.Uwagi, swkon.Bank, swkon.Rachunek");
    l.from = QStringLiteral("swkon, swgko");
    l.where = QStringLiteral("swkon.indgko = swgko.indgko");
    l.orderBy = QStringLiteral("7");
    return l;
}

// The headings of a report's data files, left to right.
QStringList headings(Report &r)
{
    QStringList out;
    for (const ExportColumn &c : ExportColumns(r))
        out << c.heading;
    return out;
}

// A value of every kind of field, for a designer's rows.
QVariant anyValue(const report::FieldDef &f, int row)
{
    switch (f.kind) {
    case FieldKind::Amount: return QVariant::fromValue(Currency::fromParts(10 + row, 50));
    case FieldKind::Date: return QDate(2024, 3, 1 + row);
    case FieldKind::Integer:
    case FieldKind::Number: return row + 1;
    case FieldKind::YesNo: return true;
    case FieldKind::Text: break;
    }
    return f.name + QString::number(row + 1);
}

// The record's field names a heading never is.
const QStringList kPolaRekordu{"Inddok", "Nazkon", "swopk.nazwa", "swfpl.nazwa", "indwks", "Dotyczy", "numKwota"};

} // namespace

class TstEksportDokumentu : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_db;
    QTemporaryDir m_dir;
    Database &db() { return *m_db->db; }

    std::shared_ptr<Report> przygotuj(const PrintJob &job)
    {
        PreparedPrintout p = PreparePrintout(&db(), job, FindPrintTemplate(job.szablon));
        if (!p)
            qWarning() << job.szablon << (p.refusal ? p.refusal->text : QString());
        return p.report;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(python({QStringLiteral("-c"), QStringLiteral("import openpyxl; print('{\"r\": 1}')")}).toInt() == 1,
                 "python3-openpyxl is missing");
        m_db = std::make_unique<lumotest::SchemaDatabase>(QStringLiteral("eksport.mdb"),
                                                          QString::fromUtf8(wydrukitest::kSkrypt));
        QVERIFY(m_db->db);
        setDesignerFolder(QString()); // the program's own designers
    }

    // A KP and a KW on each cash document template, in each data format: the
    // document's values under the page's captions, the amount with them.
    void cashDocumentDataExports_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("kwota");
        QTest::addColumn<QString>("strona"); // the contractor's caption
        QTest::addColumn<QString>("kontrahent");
        QTest::addColumn<QString>("operacja");
        QTest::addColumn<QString>("forma");
        const struct {
            const char *szablon;
        } szablony[] = {{"rapDOKKP1"}, {"rapDOKKP2"}, {"rapDOKKP3"}};
        for (const auto &s : szablony) {
            QTest::addRow("%s KP", s.szablon)
                << QString::fromLatin1(s.szablon) << QStringLiteral("KP") << QStringLiteral("2/03/2024")
                << QDate(2024, 3, 2) << QStringLiteral("300,50") << QStringLiteral("Od kogo")
                << QStringLiteral("Jan Nowak z ręki") << QStringLiteral("Sprzedaż")
                << QStringLiteral("Karta płatnicza");
            QTest::addRow("%s KW", s.szablon)
                << QString::fromLatin1(s.szablon) << QStringLiteral("KW") << QStringLiteral("3/03/2024")
                << QDate(2024, 3, 5) << QStringLiteral("480,00") << QStringLiteral("Dla kogo")
                << QStringLiteral("Beta S.A.") << QStringLiteral("Zakup") << QStringLiteral("Gotówka");
        }
    }
    void cashDocumentDataExports()
    {
        QFETCH(QString, szablon);
        QFETCH(QString, rodzaj);
        QFETCH(QString, numer);
        QFETCH(QDate, data);
        QFETCH(QString, kwota);
        QFETCH(QString, strona);
        QFETCH(QString, kontrahent);
        QFETCH(QString, operacja);
        QFETCH(QString, forma);
        const Currency amount = *Currency::parse(kwota);
        auto r = przygotuj(wydrukitest::dokument(szablon, rodzaj, numer, data, amount));
        QVERIFY(r);
        const QStringList naglowki{QStringLiteral("Dokument"), QStringLiteral("Numer"),
                                   QStringLiteral("Data"),     strona,
                                   QStringLiteral("Operacja"), QStringLiteral("Forma płatności"),
                                   QStringLiteral("Wyróżnik"), QStringLiteral("Tytułem (za co)"),
                                   QStringLiteral("Kwota"),    QStringLiteral("Uwagi")};
        const struct {
            int format;
            const char *plik;
        } formats[] = {{ExpFormat::CSV, "kp.csv"},
                       {ExpFormat::TSV, "kp.tsv"},
                       {ExpFormat::TTX, "kp.ttx"},
                       {ExpFormat::DIF, "kp.dif"},
                       {ExpFormat::Excel80, "kp.xlsx"}};
        for (const auto &f : formats) {
            const QString at = szablon + QLatin1Char(' ') + QString::fromLatin1(f.plik);
            const Tabela t = eksport(*r, f.format, m_dir.filePath(QString::fromLatin1(f.plik)));
            QVERIFY2(t.naglowki == naglowki, qPrintable(at + QStringLiteral(": ") + t.naglowki.join(QLatin1Char('|'))));
            for (const QString &pole : kPolaRekordu)
                QVERIFY2(!t.naglowki.contains(pole, Qt::CaseInsensitive), qPrintable(at));
            QCOMPARE(t.wiersze.size(), 1);
            QVERIFY2(odczytanaKwota(t.value(0, QStringLiteral("Kwota"))) == amount,
                     qPrintable(at + QStringLiteral(": ") + t.value(0, QStringLiteral("Kwota"))));
            QCOMPARE(t.value(0, QStringLiteral("Dokument")), rodzaj);
            QCOMPARE(t.value(0, QStringLiteral("Numer")), numer);
            QCOMPARE(t.value(0, strona), kontrahent);
            QCOMPARE(t.value(0, QStringLiteral("Operacja")), operacja);
            QCOMPARE(t.value(0, QStringLiteral("Forma płatności")), forma);
        }
    }

    // Every template's data files take the columns in the order of its
    // column captions, left to right, a caption stacked under another
    // (the type and date under the number, the remarks under the title) in
    // the place it starts at: the listings whose page stacks the number,
    // type and date give the columns of the former side-by-side page.
    void columnsInCaptionsOrder_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QStringList>("naglowki");
        // The form's contractor caption is the program's text ("Od kogo"):
        // without it the column is named after its field.
        const QStringList kp{"Dokument", "Numer",           "Data",  "Nazkon", "Operacja", "Forma płatności",
                             "Wyróżnik", "Tytułem (za co)", "Kwota", "Uwagi"};
        const QStringList doc{"Dok.", "Numer", "Data"};
        const QStringList kontrahent = doc + QStringList{"Kontrahent", "Wpłaty", "Wypłaty"};
        const QStringList kontrahentSaldo = kontrahent + QStringList{"Saldo", "Za co"};
        const QStringList zestawienie = kontrahent + QStringList{"Za co"};
        const std::map<QString, QStringList> want{
            {"rapDOKKP1", kp},
            {"rapDOKKP2", kp},
            {"rapDOKKP3", kp},
            {"rapKADOK1", doc + QStringList{"Za co", "Wpłaty", "Wypłaty"}},
            {"rapKADOK2", zestawienie},
            {"rapKADOK3", kontrahentSaldo},
            {"rapKADOK4", zestawienie},
            {"rapKADOK6", kontrahentSaldo + QStringList{"Uwagi"}},
            {"rapRPDOK1", doc + QStringList{"Za co", "Wpłaty", "Wypłaty"}},
            {"rapRPDOK2", zestawienie},
            {"rapRPDOK3", kontrahentSaldo},
            {"rapRPDOK4", zestawienie},
            {"rapRPDOK5", zestawienie + QStringList{"Uwagi"}},
            {"rapKAZRK1", {"Numer", "Data", "Stan pocz.", "Wpłaty", "Wypłaty", "Stan końcowy"}},
            {"rapDOKRK1", doc + QStringList{"Za co", "Wpłaty", "Wypłaty"}},
            {"rapDOKRK2", zestawienie},
            {"rapDOKRK3", kontrahent},
            {"rapDOKRK4", kontrahentSaldo},
            {"rapDOKRK5", kontrahentSaldo + QStringList{"Uwagi"}},
            {"rapDOKRK6", doc + QStringList{"Za co", "Kontrahent", "Wpłaty", "Wypłaty", "Saldo", "Księg."}},
            {"rapKARAP1", {"Numer", "Data", "Dokumenty", "Wpłaty", "Wypłaty", "Stan końcowy"}},
            {"rapKAROZ1",
             {"Dok.", "Numer", "Data", "Termin", "Kontrahent", "Za co", "Należności", "Zobowiązania", "Do zapłaty"}},
            {"rapSWKON1", {"Id.", "NIP", "Nazwa", "Adres"}},
            {"rapSWKON2", {"Id.", "NIP", "Nazwa", "Adres", "Telefon", "Faks"}},
            {"rapSWKON3", {"Id.", "NIP", "Nazwa", "Adres", "Telefon", "E-mail"}},
            {"rapSWKON4", {"Id.", "NIP", "Nazwa", "Adres", "Telefon", "E-mail", "Bank", "Rachunek"}},
            {"rapWIKON1", {"Przedstawiciel"}},
            {"rapWIKON2", {"Przedstawiciel"}},
            {"rapKOKON1", {"Adres"}},
        };
        for (const PrintTemplate &t : PrintTemplates()) {
            if (!t.designer)
                continue;
            const auto w = want.find(t.name());
            QTest::newRow(t.key) << t.name() << (w == want.end() ? QStringList{"<brak w tabeli>"} : w->second);
        }
    }
    void columnsInCaptionsOrder()
    {
        QFETCH(QString, szablon);
        QFETCH(QStringList, naglowki);
        auto r = RapCreate(*FindPrintTemplate(szablon), TekstyKontekst());
        QVERIFY(r);
        r->bind(reporttest::designerRows(*r, 2, anyValue));
        const QString want = naglowki.join(QStringLiteral(" | "));
        QCOMPARE(headings(*r).join(QStringLiteral(" | ")), want);

        // However a row lays out the values its captions name (the type and
        // date beside the number in another order, on one line), the columns
        // stay: only the captions order them.
        Section *details = nullptr;
        for (const auto &s : r->sections)
            if (s->kind == SectionKind::Details)
                if (const ReportObject *o = s->findObject(QStringLiteral("txtDok")); o && !o->heading.isEmpty())
                    details = s.get();
        if (!details)
            return;
        ReportObject &numer = *details->findObject(QStringLiteral("txtNumer"));
        ReportObject &dok = *details->findObject(QStringLiteral("txtDok"));
        ReportObject &data = *details->findObject(QStringLiteral("datData"));
        const double left = std::min({numer.left, dok.left, data.left}), top = std::min(numer.top, dok.top);
        numer.left = left;
        data.left = numer.right() + 20;
        dok.left = data.right() + 20;
        numer.top = dok.top = data.top = top;
        QCOMPARE(headings(*r).join(QStringLiteral(" | ")), want);
    }

    // A listing whose page stacks the number, type and date: its CSV and its
    // workbook, read by Python's csv and openpyxl, hold the columns as the
    // former release wrote them, so a sheet or an import set up on its files
    // reads the type, number and date where it did. The workbook by default
    // has no heading row: its first row is the first document.
    void stackedListingFilesInFormerOrder_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("naglowek");
        QTest::newRow("CSV") << int(ExpFormat::CSV) << true;
        QTest::newRow("xlsx z nagłówkiem") << int(ExpFormat::Excel80) << true;
        QTest::newRow("xlsx bez nagłówka") << int(ExpFormat::Excel80) << false;
        QTest::newRow("TSV") << int(ExpFormat::TSV) << true;
        QTest::newRow("TTX") << int(ExpFormat::TTX) << true;
        QTest::newRow("znaki") << int(ExpFormat::CharSeparated) << true;
        QTest::newRow("DIF") << int(ExpFormat::DIF) << true;
    }
    void stackedListingFilesInFormerOrder()
    {
        QFETCH(int, format);
        QFETCH(bool, naglowek);
        auto r = przygotuj(wydrukitest::raport(QStringLiteral("rapRPDOK2")));
        QVERIFY(r);
        const QStringList former{"Dok.", "Numer", "Data", "Kontrahent", "Wpłaty", "Wypłaty", "Za co"};
        if (format != ExpFormat::CSV && format != ExpFormat::Excel80) {
            // The other data formats: the same columns.
            const Tabela t = eksport(*r, format, m_dir.filePath(QStringLiteral("zestawienie.dane")));
            QCOMPARE(t.naglowki, former);
            QVERIFY(!t.wiersze.isEmpty());
            QCOMPARE(t.wiersze.at(0).mid(0, 2), (QStringList{"KP", "1/03/2024"}));
            return;
        }
        const QString path = m_dir.filePath(format == ExpFormat::CSV ? QStringLiteral("zestawienie.csv")
                                                                     : QStringLiteral("zestawienie.xlsx"));
        ExpOpcje o;
        ExpUstawFormat(o, format, nullptr, path);
        o.ExcelTabHasColumnHeadings = naglowek;
        ExportReport(*r, o, format, path);
        QList<QStringList> rows;
        if (format == ExpFormat::CSV) {
            for (const QJsonValue &row :
                 reader("read_csv.py", {path, QStringLiteral(","), QStringLiteral("\"")}).toArray())
                rows << texts(row.toArray());
        } else {
            for (const QJsonValue &row :
                 reader("read_xlsx.py", {path}).toObject().value(QStringLiteral("rows")).toArray()) {
                QJsonArray cells;
                for (const QJsonValue &cell : row.toArray())
                    cells << cell.toObject().value(QStringLiteral("v"));
                rows << texts(cells);
            }
        }
        QVERIFY(rows.size() > 3);
        if (naglowek)
            QCOMPARE(rows.takeFirst(), former);
        // The first documents of March as the cash book holds them.
        const QStringList first = rows.at(0), third = rows.at(2);
        QCOMPARE(first.mid(0, 3), (QStringList{"KP", "1/03/2024", "2024-03-01"}));
        QVERIFY2(first.at(3).startsWith(QLatin1String("Alfa Sp. z o.o.")), qPrintable(first.join(QLatin1Char('|'))));
        QCOMPARE(odczytanaKwota(first.at(4)), Currency::fromParts(1250, 0));
        QCOMPARE(first.at(5), QString());
        QCOMPARE(first.at(6), QStringLiteral("za fakturę 1"));
        QCOMPARE(third.mid(0, 3), (QStringList{"KW", "3/03/2024", "2024-03-05"}));
        QCOMPARE(odczytanaKwota(third.at(5)), Currency::fromParts(480, 0));
    }

    // A cash report's workbook and data files carry what the page shows
    // beside its rows: the opening balance before the report's documents and
    // the closing balance after them, each beside its caption (a number in
    // the workbook and in DIF).
    void cashReportBalancesInDataExports_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<int>("format");
        const struct {
            int format;
            const char *name;
        } formats[] = {{ExpFormat::CSV, "CSV"}, {ExpFormat::TSV, "TSV"},
                       {ExpFormat::TTX, "TTX"}, {ExpFormat::CharSeparated, "znaki"},
                       {ExpFormat::DIF, "DIF"}, {ExpFormat::Excel80, "xlsx"}};
        for (const char *szablon : {"rapDOKRK1", "rapDOKRK4"})
            for (const auto &f : formats)
                QTest::addRow("%s %s", szablon, f.name) << QString::fromLatin1(szablon) << f.format;
    }
    void cashReportBalancesInDataExports()
    {
        QFETCH(QString, szablon);
        QFETCH(int, format);
        PrintJob job = wydrukitest::dokument(szablon, QString(), QString(), QDate(), Currency());
        job.parRap = {1, QStringLiteral("RK 1/2024"), QDate(2024, 3, 5), QStringLiteral("AD")};
        auto r = przygotuj(job);
        QVERIFY(r);
        const QHash<int, QString> extension{{ExpFormat::CSV, "csv"}, {ExpFormat::TSV, "tsv"},
                                            {ExpFormat::TTX, "ttx"}, {ExpFormat::CharSeparated, "txt"},
                                            {ExpFormat::DIF, "dif"}, {ExpFormat::Excel80, "xlsx"}};
        const Tabela t = eksport(*r, format, m_dir.filePath(szablon + QLatin1Char('.') + extension.value(format)));
        // The value right of a caption on its row, and the row.
        auto beside = [&](const QString &caption, int *at) {
            for (int i = 0; i < t.wiersze.size(); ++i) {
                const QStringList &w = t.wiersze.at(i);
                const int c = w.indexOf(caption);
                if (c < 0)
                    continue;
                *at = i;
                for (int k = c + 1; k < w.size(); ++k)
                    if (!w.at(k).isEmpty())
                        return w.at(k);
                return QStringLiteral("<pusto>");
            }
            *at = -1;
            return QStringLiteral("<brak>");
        };
        int open = -1, close = -1, first = -1, last = -1;
        for (int i = 0; i < t.wiersze.size(); ++i)
            if (t.wiersze.at(i).contains(QStringLiteral("1/03/2024"))
                || t.wiersze.at(i).contains(QStringLiteral("3/03/2024"))) {
                first = first < 0 ? i : first;
                last = i;
            }
        const QString otwarcie = beside(QStringLiteral("Stan z przeniesienia:"), &open);
        const QString zamkniecie = beside(QStringLiteral("Stan kasy na koniec raportu:"), &close);
        QVERIFY2(odczytanaKwota(otwarcie) == Currency(), qPrintable(otwarcie));
        QVERIFY2(odczytanaKwota(zamkniecie) == Currency::fromParts(1070, 50), qPrintable(zamkniecie));
        QVERIFY2(first >= 0 && open < first && close > last,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(open).arg(first).arg(last).arg(close)));
        // The documents stay rows of their own: three, each with its amount.
        QCOMPARE(last - first + 1, 3);
        if (format == ExpFormat::DIF || format == ExpFormat::Excel80) {
            bool number = false;
            otwarcie.toDouble(&number);
            QVERIFY2(number, qPrintable(otwarcie));
        }
    }

    // The contractor listings: one "Adres" column with the address as the
    // page prints it, every column headed by its own caption.
    void contractorListExports_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QStringList>("naglowki");
        QTest::newRow("rapSWKON1") << QStringLiteral("rapSWKON1") << QStringList{"Id.", "NIP", "Nazwa", "Adres"};
        QTest::newRow("rapSWKON2") << QStringLiteral("rapSWKON2")
                                   << QStringList{"Id.", "NIP", "Nazwa", "Adres", "Telefon", "Faks"};
        QTest::newRow("rapSWKON3") << QStringLiteral("rapSWKON3")
                                   << QStringList{"Id.", "NIP", "Nazwa", "Adres", "Telefon", "E-mail"};
        QTest::newRow("rapSWKON4") << QStringLiteral(
            "rapSWKON4") << QStringList{"Id.", "NIP", "Nazwa", "Adres", "Telefon", "E-mail", "Bank", "Rachunek"};
    }
    void contractorListExports()
    {
        QFETCH(QString, szablon);
        QFETCH(QStringList, naglowki);
        PrintJob job;
        job.opcja = QStringLiteral("Export");
        job.szablon = szablon;
        job.lista = kontrahenci();
        job.styl = RepStyle();
        job.ident = QString();
        job.bezlogo = true;
        auto r = przygotuj(job);
        QVERIFY(r);
        for (int format : {int(ExpFormat::CSV), int(ExpFormat::Excel80)}) {
            const QString file =
                m_dir.filePath(format == ExpFormat::CSV ? QStringLiteral("kon.csv") : QStringLiteral("kon.xlsx"));
            const Tabela t = eksport(*r, format, file);
            QVERIFY2(t.naglowki.join(QLatin1Char('|')) == naglowki.join(QLatin1Char('|')),
                     qPrintable(file + QStringLiteral(": ") + t.naglowki.join(QLatin1Char('|'))));
            QCOMPARE(t.wiersze.size(), 2);
            QCOMPARE(t.value(0, QStringLiteral("Nazwa")), QStringLiteral("Alfa Sp. z o.o."));
            QCOMPARE(t.value(0, QStringLiteral("Adres")), QStringLiteral("Piotrkowska 10/2, 90-001 Łódź"));
            QCOMPARE(t.value(1, QStringLiteral("Adres")), QStringLiteral("Floriańska 3, 30-002 Kraków"));
            if (naglowki.contains(QStringLiteral("E-mail")))
                QCOMPARE(t.value(1, QStringLiteral("E-mail")), QStringLiteral("kasa@beta.pl"));
        }
    }

    // The document's name: what the printout is, safe as a file name, in
    // every file that names it.
    void documentName_data()
    {
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("nazwa");
        QTest::newRow("KP") << QStringLiteral("rapDOKKP1") << QStringLiteral("KP 2-03-2024");
        QTest::newRow("KW, oryginał i kopia") << QStringLiteral("rapDOKKP2") << QStringLiteral("KW 3-03-2024");
        QTest::newRow("KP A5") << QStringLiteral("rapDOKKP3") << QStringLiteral("KP 2-03-2024");
        QTest::newRow("raport kasowy") << QStringLiteral("rapDOKRK1") << QStringLiteral("Raport kasowy RK 1-2024");
        QTest::newRow("raport - dokumenty kasowe") << QStringLiteral("rapRPDOK1") << QStringLiteral("Dokumenty kasowe");
        QTest::newRow("zestawienie wpłat i wypłat")
            << QStringLiteral("rapRPDOK2") << QStringLiteral("Zestawienie wpłat i wypłat");
        QTest::newRow("kontrahenci") << QStringLiteral("rapSWKON3") << QStringLiteral("Kontrahenci");
        QTest::newRow("koperta") << QStringLiteral("rapKOKON1") << QStringLiteral("Adres na kopercie");
    }
    void documentName()
    {
        QFETCH(QString, szablon);
        QFETCH(QString, nazwa);
        PrintJob job;
        if (szablon.startsWith(QLatin1String("rapDOKKP"))) {
            const bool kp = !szablon.endsWith(QLatin1Char('2'));
            job = wydrukitest::dokument(szablon, kp ? QStringLiteral("KP") : QStringLiteral("KW"),
                                        kp ? QStringLiteral("2/03/2024") : QStringLiteral("3/03/2024"),
                                        QDate(2024, 3, kp ? 2 : 5), Currency::fromInt(1));
        } else if (szablon == QLatin1String("rapDOKRK1")) {
            job = wydrukitest::dokument(szablon, QString(), QString(), QDate(), Currency());
            job.parRap = {1, QStringLiteral("RK 1/2024"), QDate(2024, 3, 5), QStringLiteral("AD")};
        } else if (szablon.startsWith(QLatin1String("rapRPDOK"))) {
            job = wydrukitest::raport(szablon);
        } else {
            job.szablon = szablon;
            job.lista = kontrahenci();
            job.styl = RepStyle();
            job.ident = QString();
            job.bezlogo = true;
            for (const RepParam &p : RepKatalogParametry(QStringLiteral("WIKON"), 1))
                RepParamAdd(job.parametry, p);
            job.parametry.at(1).value = QStringLiteral("W");
        }
        auto r = przygotuj(job);
        QVERIFY(r);
        QCOMPARE(r->documentName(), nazwa);

        // The PDF's title, as poppler reads it.
        const QString pdf = m_dir.filePath(QStringLiteral("nazwa.pdf"));
        WritePdf(*r, pdf);
        const QString info = reporttest::run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Title:\\s+") + QRegularExpression::escape(nazwa)
                                                      + QStringLiteral("$"),
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        // The HTML <title>.
        const QString html = m_dir.filePath(QStringLiteral("nazwa.html"));
        ExpOpcje o;
        ExpUstawFormat(o, ExpFormat::Html32, nullptr, html);
        ExportReport(*r, o, ExpFormat::Html32, html);
        const QString title =
            python({QStringLiteral("-c"),
                    QStringLiteral("import sys, json\nfrom html.parser import HTMLParser\n"
                                   "class P(HTMLParser):\n"
                                   "    t, inside = '', False\n"
                                   "    def handle_starttag(self, tag, a): self.inside = tag == 'title'\n"
                                   "    def handle_endtag(self, tag): self.inside = False\n"
                                   "    def handle_data(self, d):\n"
                                   "        if self.inside: self.t += d\n"
                                   "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                                   "print(json.dumps({'r': p.t}))"),
                    html})
                .toString();
        QCOMPARE(title, nazwa);
        // The RTF's title, as pandoc reads its document information.
        const QString rtf = m_dir.filePath(QStringLiteral("nazwa.rtf"));
        ExportReport(*r, o, ExpFormat::RTF, rtf);
        const QString meta = reporttest::run(QStringLiteral("pandoc"),
                                             {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                              QStringLiteral("markdown"), QStringLiteral("-s"), rtf});
        QVERIFY2(meta.contains(QStringLiteral("title: ") + nazwa), qPrintable(meta.left(400)));
        // The workbook's sheet, as openpyxl reads it.
        const QString xlsx = m_dir.filePath(QStringLiteral("nazwa.xlsx"));
        ExpUstawFormat(o, ExpFormat::Excel80, nullptr, xlsx);
        ExportReport(*r, o, ExpFormat::Excel80, xlsx);
        const QJsonArray sheets =
            python({QStringLiteral("-c"),
                    QStringLiteral("import sys, json, openpyxl\n"
                                   "print(json.dumps({'r': openpyxl.load_workbook(sys.argv[1]).sheetnames}))"),
                    xlsx})
                .toArray();
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0).toString(), nazwa);
        // DIF's table.
        const QString dif = m_dir.filePath(QStringLiteral("nazwa.dif"));
        ExportReport(*r, o, ExpFormat::DIF, dif);
        QFile f(dif);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")).value(2),
                 QLatin1Char('"') + nazwa + QLatin1Char('"'));
    }
};

LUMO_TEST(TstEksportDokumentu)
#include "tst_eksportdokumentu.moc"
