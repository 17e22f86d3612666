// A field never loses characters silently: a text that outgrows its box
// grows and pushes what lies below it (across a page when it must), an
// amount prints whole on one line (in a smaller font when its box is too
// narrow), a caption goes with its value, a record keeps with its second
// line, the PDF's words are found by a reader, and a printer's unprintable
// edges stay empty. Read back through poppler.
#include "common/testregistry.h"
#include "reportengine/designerrows.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <array>

using namespace lumo;
using namespace lumo::report;
using namespace reporttest;

namespace {

// A record: a name that may be long, a caption below it, an amount and a
// date beside it, a caption in another column, all in a frame.
const char *const kRecord = R"({"name": "rapRekord", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
  "fields": [{"name": "Nazwa", "kind": "text"}, {"name": "Kwota", "kind": "amount"}, {"name": "Data", "kind": "date"}],
  "sections": [{"name": "Section3", "kind": "details", "height": 900, "objects": [
    {"type": "box", "name": "boxRamka", "left": 0, "top": 0, "width": 7000, "height": 880},
    {"type": "field", "name": "txtNazwa", "field": "Nazwa", "left": 100, "top": 20, "width": 2500, "height": 260},
    {"type": "text", "name": "opiPod", "text": "Pod nazwą", "left": 100, "top": 300, "width": 2500, "height": 260},
    {"type": "field", "name": "numKwota", "field": "Kwota", "left": 2650, "top": 20, "width": 1100, "height": 260,
     "align": "right"},
    {"type": "field", "name": "datData", "field": "Data", "left": 3800, "top": 20, "width": 700, "height": 260},
    {"type": "text", "name": "opiObok", "text": "Obok", "left": 4300, "top": 300, "width": 2000, "height": 260},
    {"type": "line", "name": "linDol", "left": 0, "top": 860, "width": 7000, "height": 0}]}]})";

std::vector<PageText> textsOf(const std::vector<PageText> &texts, const QString &object)
{
    std::vector<PageText> out;
    for (const PageText &t : texts)
        if (t.object && t.object->name == object)
            out.push_back(t);
    return out;
}

QString words(int n, const QString &stem)
{
    QStringList w;
    for (int i = 1; i <= n; ++i)
        w << stem + QString::number(i);
    return w.join(QLatin1Char(' '));
}

// A listing's row with a remark ("Uwagi", in a frame when `framed`) under
// its title ("Dotyczy") in one column and the number beside them, bound to
// three rows: a long title without a remark, the same title with one, and
// a short title without one.
std::unique_ptr<Report> remarkUnderTitle(bool framed)
{
    auto r = LoadDesignerJson(QStringLiteral(
                                  R"({"name": "rapUwagi", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
  "fields": [{"name": "Numer", "kind": "text"}, {"name": "Dotyczy", "kind": "text"}, {"name": "Uwagi", "kind": "text"}],
  "sections": [{"name": "Section3", "kind": "details", "height": 540, "growInColumns": true, "objects": [
    {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "top": 20, "width": 1500, "height": 240},
    {"type": "field", "name": "txtDotyczy", "field": "Dotyczy", "left": 1600, "top": 20, "width": 2500, "height": 240,
     "canGrow": true},
    {"type": "field", "name": "uwaUwagi", "field": "Uwagi", "left": 1600, "top": 270, "width": 2500, "height": 240,
     "canGrow": true%1}]}]})")
                                  .arg(framed ? QStringLiteral(", \"border\": \"single\"") : QString())
                                  .toUtf8(),
                              QStringLiteral("rapUwagi"));
    RowTable rows;
    rows.setColumns({QStringLiteral("Numer"), QStringLiteral("Dotyczy"), QStringLiteral("Uwagi")});
    const QString title = words(20, QStringLiteral("tytuł"));
    rows.appendRow({QStringLiteral("N1"), title, QString()});
    rows.appendRow({QStringLiteral("N2"), title, QStringLiteral("uwaga")});
    rows.appendRow({QStringLiteral("N3"), QStringLiteral("krótki"), QString()});
    r->bind(rows);
    return r;
}

// A listing's row with its type and date stacked under the number, or
// beside it where the row takes one line that way: the contractor beside
// the number, an amount, the title with its remark under it.
const char *const kStacked = R"({"name": "rapStos", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
  "font": {"family": "DejaVu Sans", "size": 9},
  "fields": [{"name": "Numer", "kind": "text"}, {"name": "Inddok", "kind": "text"}, {"name": "Data", "kind": "date"},
    {"name": "Nazkon", "kind": "text"}, {"name": "Ma", "kind": "amount"}, {"name": "Dotyczy", "kind": "text"},
    {"name": "Uwagi", "kind": "text"}],
  "sections": [{"name": "Section3", "kind": "details", "height": 470, "keepTogether": true, "growInColumns": true,
   "objects": [
    {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "top": 20, "width": 1710, "height": 210,
     "whole": true},
    {"type": "field", "name": "txtDok", "field": "Inddok", "left": 0, "top": 230, "width": 470, "height": 210,
     "inLine": {"left": 1790, "top": 20}},
    {"type": "field", "name": "datData", "field": "Data", "left": 490, "top": 230, "width": 1220, "height": 210,
     "inLine": {"left": 2280, "top": 20}},
    {"type": "field", "name": "txtNazkon", "field": "Nazkon", "left": 1790, "top": 20, "width": 3500, "height": 240,
     "canGrow": true},
    {"type": "field", "name": "numMa", "field": "Ma", "left": 5400, "top": 20, "width": 1500, "height": 240,
     "align": "right"},
    {"type": "field", "name": "txtDotyczy", "field": "Dotyczy", "left": 7000, "top": 20, "width": 3700,
     "height": 210, "canGrow": true},
    {"type": "field", "name": "uwaUwagi", "field": "Uwagi", "left": 7000, "top": 230, "width": 3700, "height": 210,
     "canGrow": true}]}]})";

// Rows of kStacked: a number, "KP" of a day, 100 zł, the contractor, the
// title and the remark given.
RowTable stackedRows(const QList<std::array<QString, 3>> &rows)
{
    RowTable t;
    t.setColumns({QStringLiteral("Numer"), QStringLiteral("Inddok"), QStringLiteral("Data"), QStringLiteral("Nazkon"),
                  QStringLiteral("Ma"), QStringLiteral("Dotyczy"), QStringLiteral("Uwagi")});
    for (int i = 0; i < rows.size(); ++i)
        t.appendRow({QStringLiteral("%1/02/2025").arg(i + 1), QStringLiteral("KP"), QDate(2025, 2, 1 + i % 28),
                     rows.at(i)[0], QVariant::fromValue(Currency::fromInt(100)), rows.at(i)[1], rows.at(i)[2]});
    return t;
}

} // namespace

class TstLayoutRule : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // A long name wraps in its column and pushes the row below it down, the
    // frame stretches, the next record starts below (in a section that grows
    // in columns the caption in another column stays); the amount and the
    // date, too wide for their boxes, print whole on one line; a name of
    // thousands of characters goes on over the next page with no word lost.
    void textsGrowAndValuesPrintWhole()
    {
        auto r = LoadDesignerJson(kRecord, QStringLiteral("rapRekord"));
        RowTable rows;
        rows.setColumns({QStringLiteral("Nazwa"), QStringLiteral("Kwota"), QStringLiteral("Data")});
        const QString longName = words(40, QStringLiteral("nazwa"));
        const QString hugeName = words(1500, QStringLiteral("słowo"));
        rows.appendRow(
            {longName, QVariant::fromValue(*Currency::parse(QStringLiteral("98765432,10"))), QDate(2026, 12, 18)});
        rows.appendRow({QStringLiteral("Krótka"),
                        QVariant::fromValue(*Currency::parse(QStringLiteral("-999999999,99"))), QDate(2026, 12, 19)});
        rows.appendRow({hugeName, QVariant::fromValue(Currency::fromInt(5)), QDate(2026, 12, 20)});
        r->bind(rows);

        const std::vector<PageText> page1 = PageTexts(*r, 1);
        const auto name = textsOf(page1, QStringLiteral("txtNazwa"));
        const auto below = textsOf(page1, QStringLiteral("opiPod"));
        const auto beside = textsOf(page1, QStringLiteral("opiObok"));
        QVERIFY(name.size() > 4 && below.size() >= 2 && beside.size() >= 2);
        QString first;
        size_t i = 0;
        for (; i < name.size() && name[i].rect.top() < below[0].rect.top(); ++i)
            first += name[i].text + QLatin1Char(' ');
        QCOMPARE(first.simplified(), longName);
        QVERIFY(below[0].rect.top() >= name[i - 1].rect.bottom() - 1);
        QCOMPARE(beside[0].rect.top(), below[0].rect.top()); // the row below moves whole
        QVERIFY2(name[i].rect.top() >= below[0].rect.bottom(), "the second record starts below the first");
        // Too wide for their boxes, they print smaller on one line (not below 6 pt).
        for (const char *value : {"98 765 432,10", "-999 999 999,99", "18.12.2026"}) {
            int found = 0;
            for (const PageText &t : page1)
                found += t.text == QLatin1String(value) ? 1 : 0;
            QVERIFY2(found == 1, value);
        }

        // A section that grows in columns moves only what is below the name.
        r->section(QStringLiteral("Section3")).growInColumns = true;
        r->relayout();
        const auto columns = PageTexts(*r, 1);
        QCOMPARE(textsOf(columns, QStringLiteral("opiObok"))[0].rect.top() - name[0].rect.top(), 280.0);
        QCOMPARE(textsOf(columns, QStringLiteral("opiPod"))[0].rect.top(), below[0].rect.top());

        const QString pdf = path(QStringLiteral("rekord.pdf"));
        WritePdf(*r, pdf);
        QVERIFY(r->pageCount() >= 2);
        const QString layout = pdfPageText(pdf, 1);
        for (const char *value : {"98 765 432,10", "-999 999 999,99", "18.12.2026", "19.12.2026"})
            QVERIFY2(layout.contains(QLatin1String(value)), qPrintable(layout));
        const QList<double> sizes = pdfTypeSizes(pdf, 1, 1);
        QVERIFY(!sizes.isEmpty() && *std::min_element(sizes.begin(), sizes.end()) >= 6 - 0.34);
        const QString all = pdfRawText(pdf);
        QVERIFY(squeezed(all).contains(squeezed(longName)));
        for (int w = 1; w <= 1500; ++w)
            QCOMPARE(all.count(QRegularExpression(QStringLiteral("słowo%1\\b").arg(w))), 1);
    }

    // A remark under its title in one column (a listing's "Za co" over
    // "Uwagi"): a long title pushes the remark down, and a row without a
    // remark ends with its title, the next row right below it, not a blank
    // line lower.
    void aRemarkUnderItsTitleTakesRoomOnlyWhenGiven()
    {
        auto r = remarkUnderTitle(false);
        const std::vector<PageText> page = PageTexts(*r, 1);
        const auto numbers = textsOf(page, QStringLiteral("txtNumer"));
        const auto titles = textsOf(page, QStringLiteral("txtDotyczy"));
        std::vector<PageText> remarks;
        for (const PageText &t : textsOf(page, QStringLiteral("uwaUwagi")))
            if (!t.text.trimmed().isEmpty())
                remarks.push_back(t);
        QCOMPARE(numbers.size(), size_t(3));
        QCOMPARE(remarks.size(), size_t(1));
        const auto lastLine = [&](double before) {
            double bottom = 0;
            for (const PageText &t : titles)
                if (t.rect.top() < before)
                    bottom = std::max(bottom, t.rect.bottom());
            return bottom;
        };
        // Row 1: the title grew over several lines; row 2 begins the 30
        // twips the row keeps below its lowest object after its last line.
        const double end1 = lastLine(numbers[1].rect.top());
        QVERIFY(end1 - numbers[0].rect.top() > 3 * 240);
        QCOMPARE(qRound(numbers[1].rect.top() - 20 - end1), 30);
        // Row 2: its remark under the last line of its title, row 3 below the remark.
        QCOMPARE(qRound(remarks[0].rect.top()), qRound(lastLine(numbers[2].rect.top())) + 10);
        QCOMPARE(qRound(numbers[2].rect.top() - 20 - (remarks[0].rect.top() + 240)), 30);
    }

    // A row's type and date stand under its number only where the row
    // takes two lines anyway (a contractor's address, a title that wraps, a
    // remark); else on the number's line in the contractor's room, the row
    // one line high. A row of two lines is as high as two lines of text
    // (470 twips; an empty remark under the title takes no room). Each
    // case's row is followed by a row of one line, so the distance between
    // their numbers is the row's height.
    void aRowStacksItsTypeAndDateOnlyWhereItTakesTwoLines_data()
    {
        QTest::addColumn<QString>("kontrahent");
        QTest::addColumn<QString>("dotyczy");
        QTest::addColumn<QString>("uwagi");
        QTest::addColumn<bool>("obok");    // type and date beside the number
        QTest::addColumn<int>("wysokosc"); // the row's height (0: more than two lines)
        const QString krotki = QStringLiteral("Sprzedaż towarów");
        QTest::newRow("no contractor") << QString() << krotki << QString() << true << 290;
        QTest::newRow("contractor of blanks") << QStringLiteral("  ") << krotki << QString() << true << 290;
        QTest::newRow("no title") << QString() << QString() << QString() << true << 290;
        QTest::newRow("name and address")
            << QStringLiteral("Jan Kowalski\r\nul. Długa 5, 00-950 Warszawa") << krotki << QString() << false << 470;
        QTest::newRow("name of one line: where the type would stand")
            << QStringLiteral("Jan Kowalski") << krotki << QString() << false << 470;
        QTest::newRow("title that wraps") << QString() << words(12, QStringLiteral("tytuł")) << QString() << false << 0;
        QTest::newRow("remark under the title") << QString() << krotki << QStringLiteral("uwaga") << false << 470;
    }
    void aRowStacksItsTypeAndDateOnlyWhereItTakesTwoLines()
    {
        QFETCH(QString, kontrahent);
        QFETCH(QString, dotyczy);
        QFETCH(QString, uwagi);
        QFETCH(bool, obok);
        QFETCH(int, wysokosc);
        auto r = LoadDesignerJson(kStacked, QStringLiteral("rapStos"));
        r->bind(stackedRows({{kontrahent, dotyczy, uwagi}, {QString(), QStringLiteral("Zwrot"), QString()}}));
        const std::vector<PageText> page = PageTexts(*r, 1);
        const auto numbers = textsOf(page, QStringLiteral("txtNumer"));
        const auto types = textsOf(page, QStringLiteral("txtDok"));
        const auto dates = textsOf(page, QStringLiteral("datData"));
        QCOMPARE(numbers.size(), size_t(2));
        QCOMPARE(types.size(), size_t(2));
        QCOMPARE(dates.size(), size_t(2));
        QCOMPARE(types[0].text, QStringLiteral("KP"));
        QCOMPARE(dates[0].text, QStringLiteral("01.02.2025"));
        const double left = numbers[0].rect.left(); // the number's column
        if (obok) {
            QCOMPARE(types[0].rect.top(), numbers[0].rect.top());
            QCOMPARE(dates[0].rect.top(), numbers[0].rect.top());
            QCOMPARE(qRound(types[0].rect.left() - left), 1790);
            QCOMPARE(qRound(dates[0].rect.left() - left), 2280);
        } else {
            QCOMPARE(qRound(types[0].rect.top() - numbers[0].rect.top()), 210);
            QCOMPARE(dates[0].rect.top(), types[0].rect.top());
            QCOMPARE(types[0].rect.left(), left);
            QCOMPARE(qRound(dates[0].rect.left() - left), 490);
        }
        const double height = numbers[1].rect.top() - numbers[0].rect.top();
        if (wysokosc > 0)
            QCOMPARE(qRound(height), wysokosc);
        else
            QVERIFY(height > 3 * 210);
        // The row after it takes one line.
        QCOMPARE(types[1].rect.top(), numbers[1].rect.top());
    }

    // The pages counted (rows of one line measured without being set) hold
    // what is drawn on them: rows of one and of two lines mixed, every row
    // on a page, none drawn past the bottom margin, and no page ending
    // where the next row would still have fit.
    void countedPagesHoldRowsOfOneAndTwoLines()
    {
        auto r = LoadDesignerJson(kStacked, QStringLiteral("rapStos"));
        QList<std::array<QString, 3>> rows;
        const int n = 300;
        for (int i = 0; i < n; ++i)
            rows.append({i % 3 == 0 ? QStringLiteral("Jan Kowalski\r\nul. Długa 5") : QString(),
                         QStringLiteral("Sprzedaż"), QString()});
        r->bind(stackedRows(rows));
        const int pages = r->pageCount();
        const double bottom = r->pageSizeTwips().height() - 567;
        const auto height = [](int row) { return row % 3 == 0 ? 470.0 : 290.0; };
        int seen = 0;
        for (int page = 1; page <= pages; ++page) {
            const auto numbers = textsOf(PageTexts(*r, page), QStringLiteral("txtNumer"));
            QVERIFY2(!numbers.empty(), qPrintable(QStringLiteral("page %1 of %2 holds no row").arg(page).arg(pages)));
            for (const PageText &t : numbers)
                QCOMPARE(t.text, QStringLiteral("%1/02/2025").arg(++seen));
            const double end = numbers.back().rect.top() - 20 + height(seen - 1);
            QVERIFY2(end <= bottom + 0.5,
                     qPrintable(QStringLiteral("page %1 ends at %2 past %3").arg(page).arg(end).arg(bottom)));
            if (page < pages)
                QVERIFY2(bottom - end < height(seen),
                         qPrintable(QStringLiteral("page %1 leaves %2 twips, row %3 needs %4")
                                        .arg(page)
                                        .arg(bottom - end)
                                        .arg(seen + 1)
                                        .arg(height(seen))));
        }
        QCOMPARE(seen, n);
        // 100 rows of two lines and 200 of one: 100 * 470 + 200 * 290 twips.
        QCOMPARE(pages, 7);
    }

    // A remark drawn in a frame keeps its room when empty: its frame is
    // drawn under the title, and the next row begins below the frame, not
    // across it (rows 1 and 2 alike but for the remark's text).
    void aFramedEmptyRemarkKeepsItsRoom()
    {
        auto r = remarkUnderTitle(true);
        const auto numbers = textsOf(PageTexts(*r, 1), QStringLiteral("txtNumer"));
        QCOMPARE(numbers.size(), size_t(3));
        QVERIFY(numbers[1].rect.top() - numbers[0].rect.top() > 3 * 240);
        QCOMPARE(qRound(numbers[1].rect.top() - numbers[0].rect.top()),
                 qRound(numbers[2].rect.top() - numbers[1].rect.top()));
    }

    // A caption is left out with its empty value; a section of empty fields
    // is left out whole; a record's first section never ends a page without
    // the second.
    void captionsAndRecordsStayWithTheirValues()
    {
        auto r = LoadDesignerJson(R"({"name": "rapKontakt", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
          "fields": [{"name": "Nazwa", "kind": "text"}, {"name": "Email", "kind": "text"}, {"name": "Bank", "kind": "text"}],
          "sections": [
            {"name": "Section3", "kind": "details", "height": 600, "keepTogether": true, "keepWithNext": true, "objects": [
              {"type": "field", "name": "txtNazwa", "field": "Nazwa", "left": 0, "top": 20, "width": 5000, "height": 260}]},
            {"name": "Section6", "kind": "details", "height": 280, "suppressBlank": true, "objects": [
              {"type": "text", "name": "kolEmail", "text": "E-mail:", "labelFor": "txtEmail", "left": 0, "width": 900, "height": 240},
              {"type": "field", "name": "txtEmail", "field": "Email", "left": 1000, "width": 3000, "height": 240},
              {"type": "text", "name": "kolBank", "text": "Bank:", "labelFor": "txtBank", "left": 4100, "width": 700, "height": 240},
              {"type": "field", "name": "txtBank", "field": "Bank", "left": 4900, "width": 3000, "height": 240}]}]})",
                                  QStringLiteral("rapKontakt"));
        RowTable rows;
        rows.setColumns({QStringLiteral("Nazwa"), QStringLiteral("Email"), QStringLiteral("Bank")});
        int emails = 0, banks = 0;
        for (int i = 1; i <= 60; ++i) {
            const bool email = i % 2 == 1 || i == 18, bank = i % 3 == 0;
            emails += email ? 1 : 0;
            banks += bank ? 1 : 0;
            rows.appendRow({QStringLiteral("Firma %1").arg(i),
                            email ? QVariant(QStringLiteral("biuro%1@firma.pl").arg(i)) : QVariant(),
                            bank ? QVariant(QStringLiteral("Bank %1").arg(i)) : QVariant(QString())});
        }
        r->bind(rows);
        const QString pdf = path(QStringLiteral("kontakt.pdf"));
        WritePdf(*r, pdf);
        const int pages = r->pageCount();
        QString all;
        for (int n = 1; n <= pages; ++n) {
            const QString t = pdfPageText(pdf, n);
            all += t;
            for (int i = 1; i <= 60; ++i)
                if (t.contains(QStringLiteral("biuro%1@").arg(i)) || t.contains(QStringLiteral("Bank %1\n").arg(i)))
                    QVERIFY2(t.contains(QRegularExpression(QStringLiteral("Firma %1\\b").arg(i))),
                             qPrintable(QStringLiteral("record %1 split at page %2").arg(i).arg(n)));
        }
        QCOMPARE(all.count(QStringLiteral("E-mail:")), emails);
        QCOMPARE(all.count(QStringLiteral("Bank:")), banks);
        // the records without either line follow each other with no gap
        const std::vector<PageText> page1 = PageTexts(*r, 1);
        const auto names = textsOf(page1, QStringLiteral("txtNazwa"));
        QCOMPARE(names[4].rect.top() - names[3].rect.top(), 600.0);         // Firma 4: neither
        QCOMPARE(names[5].rect.top() - names[4].rect.top(), 600.0 + 280.0); // Firma 5: an e-mail
    }

    // Names in narrow columns: no line ends in a lone "z" or "ul.", no last
    // line holds only "S.A." or a house number, and every word is there.
    void namesWrapWithoutOrphans()
    {
        const QStringList names{
            QStringLiteral("Biuro Rachunkowe \"Szymański\" S.A.\r\n70-001 Szczecin, ul. Szkolna 38"),
            QStringLiteral("Stacja Paliw \"Woźniak\" Sp. z o.o.\r\n30-001 Kraków, ul. Ogrodowa 109"),
            QStringLiteral("Hurtownia \"Mazur\" s.c.\r\n90-001 Łódź, ul. Mickiewicza 24/12"),
            QStringLiteral("Zakład Usługowy \"Kamiński\" w Łodzi i Poznaniu\r\n15-001 Białystok, ul. Słoneczna 44/14")};
        const QRegularExpression shortEnd(QStringLiteral("(^|\\s)(\\S{1,2}|\\S{1,2}\\.)$"));
        for (const QString &n : names) {
            auto r = LoadDesignerJson(kRecord, QStringLiteral("rapRekord"));
            ReportObject &name = r->object(QStringLiteral("txtNazwa"));
            RowTable rows;
            rows.setColumns({QStringLiteral("Nazwa"), QStringLiteral("Kwota"), QStringLiteral("Data")});
            rows.appendRow({n, QVariant(), QVariant()});
            r->bind(rows);
            for (int width = 2000; width <= 3600; width += 50) {
                name.width = width;
                r->relayout();
                const auto lines = textsOf(PageTexts(*r, 1), QStringLiteral("txtNazwa"));
                QString all;
                for (size_t i = 0; i < lines.size(); ++i) {
                    const QString l = lines[i].text;
                    all += l + QLatin1Char(' ');
                    const QString why = QStringLiteral("width %1: \"%2\"").arg(width).arg(l);
                    const bool paragraphEnd = i + 1 == lines.size() || n.contains(l + QStringLiteral("\r\n"));
                    QVERIFY2(paragraphEnd || !l.contains(shortEnd), qPrintable(why));
                    for (const char *alone : {"S.A.", "s.c.", "o.o.", "38", "109", "24/12", "44/14"})
                        QVERIFY2(l != QLatin1String(alone), qPrintable(why));
                }
                // Nothing lost (a hyphen added inside a word aside).
                QCOMPARE(squeezed(all).remove(QLatin1Char('-')), squeezed(n).remove(QLatin1Char('-')));
            }
        }
    }

    // A document number, a phone number, an e-mail address (a field that
    // keeps whole) prints on one line of its column, in a smaller font down
    // to 6 pt, past that broken at a "/" or a blank; in a text that wraps, a
    // word with a digit or an address stands whole where it fits its column,
    // else breaks after one of its marks, and a long word breaks with a hyphen.
    void numbersAndWordsNeverBreakInside()
    {
        auto r = LoadDesignerJson(R"({"name": "rapNumery", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
          "fields": [{"name": "Numer", "kind": "text", "whole": true}, {"name": "Dotyczy", "kind": "text"}],
          "sections": [{"name": "Section3", "kind": "details", "height": 300, "growInColumns": true, "objects": [
            {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "top": 20, "width": 1130, "height": 240},
            {"type": "field", "name": "txtDotyczy", "field": "Dotyczy", "left": 1200, "top": 20, "width": 1300, "height": 240}]}]})",
                                  QStringLiteral("rapNumery"));
        struct Row {
            const char *numer, *dotyczy, *whole; // the word that must stand whole on one line
        };
        const Row cases[] = {
            {"151/09/2026", "Zapłata FV/151/09/2026", "FV/151/09/2026"},
            {"18/12/2026/KP", "Chrząszczyrzewoszyce", nullptr},
            {"00001/11/KP/ZAŻÓŁĆGĘ", "zofia.fiolek.gesla@firma-zolw.pl", "zofia.fiolek.gesla@firma-zolw.pl"},
            {"+48 22 123 45 67", "tel. 601-234-567 wew. 12", "601-234-567"},
        };
        RowTable rows;
        rows.setColumns({QStringLiteral("Numer"), QStringLiteral("Dotyczy")});
        for (const Row &c : cases)
            rows.appendRow({QString::fromUtf8(c.numer), QString::fromUtf8(c.dotyczy)});
        r->bind(rows);
        // The lines of each object, row by row (the number's, then the text's).
        std::vector<QStringList> shown;
        const PageText *previous = nullptr;
        std::vector<PageText> texts = PageTexts(*r, 1);
        for (const PageText &t : texts) {
            if (!previous || previous->object != t.object)
                shown.emplace_back();
            shown.back() << t.text;
            previous = &t;
        }
        QCOMPARE(int(shown.size()), 2 * int(std::size(cases)));
        const FontSpec font = r->object(QStringLiteral("txtDotyczy")).font;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Row &c = cases[i];
            // A number too wide at 6 pt breaks after a "/", nothing lost.
            QCOMPARE(squeezed(shown[2 * i].join(QString())), squeezed(QString::fromUtf8(c.numer)));
            for (int k = 0; k + 1 < shown[2 * i].size(); ++k)
                QVERIFY2(shown[2 * i].at(k).endsWith(QLatin1Char('/'))
                             || QString::fromUtf8(c.numer).contains(shown[2 * i].at(k) + QLatin1Char(' ')),
                         qPrintable(shown[2 * i].join(QLatin1Char('|'))));
            const QStringList &own = shown[2 * i + 1];
            for (const QString &l : own)
                QVERIFY2(TextWidth(font, l) <= 1300 + 1, qPrintable(l));
            QString joined;
            for (int k = 0; k < own.size(); ++k) {
                QString l = own.at(k);
                // A line that ends inside a word ends in a hyphen or after a mark.
                if (k + 1 < own.size() && l.endsWith(QLatin1Char('-')) && !QString::fromUtf8(c.dotyczy).contains(l))
                    l.chop(1);
                else if (k + 1 < own.size() && QString::fromUtf8(c.dotyczy).contains(l + QLatin1Char(' ')))
                    l += QLatin1Char(' ');
                joined += l;
            }
            QCOMPARE(joined, QString::fromUtf8(c.dotyczy));
            if (c.whole && TextWidth(font, QString::fromUtf8(c.whole)) <= 1300)
                QVERIFY2(std::any_of(own.begin(), own.end(),
                                     [&](const QString &l) { return l.contains(QString::fromUtf8(c.whole)); }),
                         qPrintable(own.join(QLatin1Char('|'))));
            else if (c.whole) // too wide: broken after one of its marks
                QVERIFY2(std::any_of(own.begin(), own.end() - 1,
                                     [](const QString &l) { return QStringLiteral("/.@-_").contains(l.back()); }),
                         qPrintable(own.join(QLatin1Char('|'))));
            else
                QVERIFY2(own.size() > 1 && own.first().endsWith(QLatin1Char('-')),
                         qPrintable(own.join(QLatin1Char('|'))));
        }
        // The PDF reader finds each number kept on one line as one word.
        const QString pdf = path(QStringLiteral("numery.pdf"));
        WritePdf(*r, pdf);
        QStringList read;
        for (const PdfWord &w : pdfWords(pdf, 1))
            read << w.text;
        for (const char *w : {"151/09/2026", "18/12/2026/KP", "601-234-567"})
            QVERIFY2(read.contains(QString::fromUtf8(w)), qPrintable(read.join(QLatin1Char(' '))));
        const QList<double> sizes = pdfTypeSizes(pdf);
        QVERIFY(!sizes.isEmpty() && *std::min_element(sizes.begin(), sizes.end()) >= 6 - 0.34);
    }

    // No sheet without something of its own: a section too tall for the
    // rest of a page after an empty report header leaves no blank sheet; a
    // text that shrinks keeps its section on one sheet; the closing sums
    // never stand alone on the last page, whatever the number of rows; a
    // separator never opens a page nor ends one without what follows it.
    void noBlankOrNeedlessSheet()
    {
        // A sender block of long lines above an address, one envelope-sized section.
        auto koperta = LoadDesignerJson(R"({"name": "rapKoperta", "page": {"size": "A4", "orientation": "landscape",
          "margins": [360, 360, 360, 360]}, "fields": [],
          "sections": [{"name": "Section1", "kind": "reportHeader", "height": 0},
            {"name": "Section3", "kind": "details", "height": 10400, "keepTogether": true, "objects": [
              {"type": "text", "name": "nagRap1", "left": 1550, "top": 150, "width": 6000, "height": 220, "shrink": true},
              {"type": "text", "name": "nagRap2", "left": 1550, "top": 380, "width": 6000, "height": 220, "shrink": true},
              {"type": "text", "name": "adrAdres", "left": 4560, "top": 2970, "width": 7800, "height": 1800,
               "text": "Zofia Fiołek, ul. Długa 1, 00-001 Łódź", "font": {"size": 13}}]}]})",
                                        QStringLiteral("rapKoperta"));
        const QString line =
            QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe „Źdźbło” Zofia Fiołek-Gęślańska sp. j.");
        koperta->object(QStringLiteral("nagRap1")).setText(line);
        koperta->object(QStringLiteral("nagRap2")).setText(line);
        RowTable one;
        one.setColumns({QStringLiteral("x")});
        one.appendRow({1});
        koperta->bind(one);
        QCOMPARE(koperta->pageCount(), 1);
        // Each line of the sender in its box, set smaller.
        for (const char *name : {"nagRap1", "nagRap2"}) {
            const auto sender = textsOf(PageTexts(*koperta, 1), QLatin1String(name));
            const ReportObject &o = koperta->object(QLatin1String(name));
            QCOMPARE(int(sender.size()), 1);
            QCOMPARE(sender.front().text, line);
            QVERIFY(sender.front().rect.bottom() <= 360 + o.bottom() + 1);
        }
        // A text past its shrinking limit still grows, on the same sheet.
        koperta->object(QStringLiteral("nagRap2")).setText(words(30, QStringLiteral("nadawca")));
        koperta->relayout();
        QCOMPARE(koperta->pageCount(), 1);
        QVERIFY(textsOf(PageTexts(*koperta, 1), QStringLiteral("nagRap2")).size() > 1);

        // A listing whose sums and signatures take a third of a page.
        const char *const listing = R"({"name": "rapLista", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
          "fields": [{"name": "Numer", "kind": "text", "whole": true}, {"name": "Kwota", "kind": "amount"}],
          "sections": [{"name": "Section1", "kind": "pageHeader", "height": 300, "objects": [
              {"type": "text", "name": "kolKwota", "text": "Kwota", "left": 3000, "width": 1600, "height": 260}]},
            {"name": "Section3", "kind": "details", "height": 290, "objects": [
              {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "width": 1400, "height": 240},
              {"type": "field", "name": "numKwota", "field": "Kwota", "left": 3000, "width": 1600, "height": 240}]},
            {"name": "Section4", "kind": "reportFooter", "height": 400, "objects": [
              {"type": "text", "name": "opiRazem", "text": "Razem:", "left": 0, "width": 2000, "height": 260},
              {"type": "field", "name": "sumKwota", "field": "Kwota", "summary": "sum", "left": 3000, "width": 1600, "height": 260}]},
            {"name": "Section5", "kind": "reportFooter", "height": 4000, "keepTogether": true, "objects": [
              {"type": "text", "name": "opiPodpis", "text": "Podpis kasjera", "left": 0, "top": 3600, "width": 3000, "height": 260}]}]})";
        int checked = 0;
        for (int n = 1; n <= 130; ++n) {
            auto r = LoadDesignerJson(listing, QStringLiteral("rapLista"));
            RowTable rows;
            rows.setColumns({QStringLiteral("Numer"), QStringLiteral("Kwota")});
            for (int i = 1; i <= n; ++i)
                rows.appendRow({QStringLiteral("%1/12/2025").arg(i), QVariant::fromValue(Currency::fromInt(i))});
            r->bind(rows);
            const int pages = r->pageCount();
            if (pages > 1)
                ++checked;
            for (int page = 1; page <= pages; ++page)
                QVERIFY2(
                    !textsOf(PageTexts(*r, page), QStringLiteral("txtNumer")).empty(),
                    qPrintable(QStringLiteral("%1 rows: page %2 of %3 without a row").arg(n).arg(page).arg(pages)));
        }
        QVERIFY(checked > 20);

        // Two halves with a cut line between them: together when they fit,
        // else each on its sheet and no cut line.
        auto halves =
            LoadDesignerJson(R"({"name": "rapPolowki", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
          "fields": [{"name": "Tytul", "kind": "text"}],
          "sections": [
            {"name": "Section3", "kind": "details", "height": 6000, "keepTogether": true, "keepWithNext": true, "objects": [
              {"type": "text", "name": "opiOryginal", "text": "Oryginał", "left": 0, "width": 2000, "height": 300},
              {"type": "field", "name": "txtTytul", "field": "Tytul", "left": 0, "top": 400, "width": 8000, "height": 300}]},
            {"name": "Section4", "kind": "details", "height": 500, "betweenOnly": true, "keepWithNext": true, "objects": [
              {"type": "text", "name": "opiCiecie", "text": "tu odciąć", "left": 0, "top": 0, "width": 2000, "height": 240},
              {"type": "line", "name": "linCiecie", "left": 0, "top": 250, "width": 10000, "height": 0}]},
            {"name": "Section6", "kind": "details", "height": 6000, "keepTogether": true, "objects": [
              {"type": "text", "name": "opiKopia", "text": "Kopia", "left": 0, "width": 2000, "height": 300},
              {"type": "field", "name": "txtTytul2", "field": "Tytul", "left": 0, "top": 400, "width": 8000, "height": 300}]}]})",
                             QStringLiteral("rapPolowki"));
        for (const int n : {5, 150}) {
            RowTable rows;
            rows.setColumns({QStringLiteral("Tytul")});
            rows.appendRow({words(n, QStringLiteral("tytuł"))});
            halves->bind(rows);
            const QString pdf = path(QStringLiteral("polowki%1.pdf").arg(n));
            WritePdf(*halves, pdf);
            QCOMPARE(halves->pageCount(), n == 5 ? 1 : 2);
            int cuts = 0;
            for (int page = 1; page <= halves->pageCount(); ++page) {
                QVERIFY(!pdfPageText(pdf, page).trimmed().isEmpty());
                cuts += int(textsOf(PageTexts(*halves, page), QStringLiteral("opiCiecie")).size());
            }
            // The cut line only between the halves on one sheet.
            QCOMPARE(cuts, n == 5 ? 1 : 0);
            if (n == 150) {
                QVERIFY(pdfPageText(pdf, 1).contains(QStringLiteral("Oryginał")));
                QVERIFY(pdfPageText(pdf, 2).contains(QStringLiteral("Kopia")));
            }
        }
    }

    // Words with "fi", "fl", "ffi" are found by a PDF reader as written.
    void pdfWordsAreFoundAsWritten()
    {
        auto r = LoadDesignerJson(R"({"name": "rapSlowa", "fields": [], "sections": [
            {"name": "Section1", "kind": "reportHeader", "height": 1200, "objects": [
              {"type": "text", "name": "txtSlowa", "text": "Zofia fiołek Rafał waffle office płatnicza fl",
               "left": 0, "top": 0, "width": 9000, "height": 300, "font": {"size": 12}},
              {"type": "text", "name": "txtPogrubione", "text": "Zofia fiołek office", "font": {"bold": true},
               "left": 0, "top": 400, "width": 9000, "height": 300},
              {"type": "text", "name": "txtSerif", "text": "Zofia fiołek office",
               "font": {"family": "Liberation Serif", "italic": true}, "left": 0, "top": 800, "width": 9000, "height": 300}]}]})",
                                  QStringLiteral("rapSlowa"));
        r->bind(RowTable());
        const QString pdf = path(QStringLiteral("slowa.pdf"));
        WritePdf(*r, pdf);
        const QString t = pdfPageText(pdf, 1);
        for (const char *w : {"Zofia", "fiołek", "Rafał", "waffle", "office", "płatnicza", "fl"})
            QVERIFY2(t.count(QString::fromUtf8(w)) >= (QByteArray(w) == "Zofia" ? 3 : 1),
                     qPrintable(w + (" in\n" + t)));
        QCOMPARE(t.count(QStringLiteral("Zofia")), 3);
        QCOMPARE(t.count(QStringLiteral("office")), 3);
    }

    // A printer that cannot print near the paper's edges: a report without
    // margins is laid out inside its printable area.
    void printerEdgesStayEmpty()
    {
        auto r = LoadDesignerJson(R"({"name": "rapBrzeg", "page": {"size": "A4", "orientation": "landscape",
            "margins": [0, 0, 0, 0]}, "fields": [], "sections": [
            {"name": "Section1", "kind": "reportHeader", "height": 600, "objects": [
              {"type": "text", "name": "txtRog", "text": "Nadawca w rogu", "left": 0, "top": 0, "width": 3000, "height": 300}]}]})",
                                  QStringLiteral("rapBrzeg"));
        r->bind(RowTable());
        const QString pdf = path(QStringLiteral("brzeg.pdf"));
        {
            QPdfWriter writer(pdf);
            // 12 mm a side the printer cannot print on (as a printer gives them: the paper upright)
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 20),
                                             QPageLayout::Millimeter, QMarginsF(12, 12, 12, 20)));
            QCOMPARE(PrintPages(*r, writer), 1);
        }
        const auto words = pdfWords(pdf, 1);
        QVERIFY(!words.empty());
        const double edge = 12 / 25.4 * 72;
        for (const PdfWord &w : words) {
            QVERIFY2(w.xMin >= edge - 0.5, qPrintable(w.text + QString::number(w.xMin)));
            QVERIFY2(w.yMin >= edge - 0.5, qPrintable(w.text + QString::number(w.yMin)));
        }
        // A PDF file has no such edges: the report keeps its own margins.
        WritePdf(*r, pdf);
        const auto plain = pdfWords(pdf, 1);
        QVERIFY2(!plain.empty() && plain.front().xMin < 10, qPrintable(pdfPageText(pdf, 1)));
    }
};

LUMO_TEST(TstLayoutRule)
#include "tst_layoutrule.moc"
