// The program's designers on paper: amounts whole in columns that hold the
// largest amount a document can carry, a KP/KW's legal texts whole at their
// column's full length, a cash report's balances where a balance is read,
// the copy marked below the cut line, a contractor's lines kept together
// without empty captions, names whole in their columns, the listings' count
// captioned on the sums' line, an envelope inside the printable area. Read
// back through poppler and the laid-out pages.
#include "common/testregistry.h"
#include "engine/reports/kwotaslownie.h"
#include "reportengine/designerrows.h"
#include "reportengine/printout.h"
#include "reportengine/programtexts.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace lumo::report;
using namespace reporttest;

namespace {

const QStringList kDesigners{"rapDOKKP1", "rapDOKKP2", "rapDOKKP3", "rapKADOK1", "rapKADOK2", "rapKADOK3",
                             "rapKADOK4", "rapKADOK5", "rapKADOK6", "rapKAZRK1", "rapDOKRK1", "rapDOKRK2",
                             "rapDOKRK3", "rapDOKRK4", "rapDOKRK5", "rapDOKRK6", "rapKARAP1", "rapKAROZ1",
                             "rapSWKON1", "rapSWKON2", "rapSWKON3", "rapSWKON4", "rapWIKON1", "rapKOKON1"};
const QStringList kTables{"kadok", "karap", "swkon", "swpko", "zadok", "fadok"};

Currency money(const char *text) { return *Currency::parse(QString::fromLatin1(text)); }

// Names as contractors are kept: the name, a line break, the address.
const QStringList kNames{QStringLiteral("Biuro Rachunkowe \"Szymański\" S.A.\r\n70-001 Szczecin, ul. Szkolna 38"),
                         QStringLiteral("Stacja Paliw \"Woźniak\" Sp. z o.o.\r\n30-001 Kraków, ul. Ogrodowa 109"),
                         QStringLiteral("Hurtownia Papiernicza \"Dąbrowski\"\r\n50-001 Wrocław, ul. Leśna 54/12"),
                         QStringLiteral("Zakład Usługowy \"Kamiński\" s.c.\r\n15-001 Białystok, ul. Słoneczna 44/14")};

// A typical value of each field of a designer's record layout: row i of a
// listing, names from kNames.
QVariant typical(const report::FieldDef &f, int i)
{
    switch (f.kind) {
    case FieldKind::Amount: return QVariant::fromValue(Currency::fromParts(100 + i, 50));
    case FieldKind::Date: return QDate(2026, 12, 1 + i % 28);
    case FieldKind::Integer: return i + 1;
    case FieldKind::Number: return i;
    case FieldKind::YesNo: return true;
    case FieldKind::Text: break;
    }
    const QString n = f.name.mid(f.name.indexOf(QLatin1Char('.')) + 1).toLower();
    if (n == QLatin1String("inddok") || n == QLatin1String("dokum"))
        return i % 2 ? QStringLiteral("KW") : QStringLiteral("KP");
    if (n == QLatin1String("nazkon"))
        return kNames[i % kNames.size()];
    if (n == QLatin1String("numer") || n == QLatin1String("numdok") || n == QLatin1String("numrap"))
        return QStringLiteral("%1/12/2026").arg(i + 1);
    if (n == QLatin1String("dotyczy") || n == QLatin1String("zaco"))
        return QStringLiteral("Sprzedaż detaliczna - utarg dzienny");
    return QStringLiteral("%1 %2").arg(f.name).arg(i + 1);
}

// The template row that prints on a designer (rapKADOK5 is reached as rapRPDOK5).
const PrintTemplate &row(const QString &designer)
{
    const PrintTemplate *t =
        FindPrintTemplate(designer == QLatin1String("rapKADOK5") ? QStringLiteral("rapRPDOK5") : designer);
    Q_ASSERT(t);
    return *t;
}

// A fresh designer with its own code, as a printout makes it.
std::unique_ptr<Report> designer(const QString &name, const TekstyKontekst &k = TekstyKontekst())
{
    return RapCreate(row(name), k);
}

// The program's texts of the designer's template, for printing.
void texts(const QString &name, const TekstyKontekst &k, Report &r) { row(name).texts(k, r, false); }

RepParamTable wiersze(std::initializer_list<std::pair<QVariant, QString>> rows)
{
    RepParamTable t;
    for (const auto &[value, display] : rows) {
        RepParam p;
        p.value = value;
        p.display = display;
        t.rows.push_back(p);
    }
    return t;
}

const PageText *textOf(const std::vector<PageText> &texts, const QString &object)
{
    for (const PageText &t : texts)
        if (t.object && t.object->name == object)
            return &t;
    return nullptr;
}

// Where the text itself stands (its box may be wider than the text).
std::pair<double, double> extent(const PageText &t)
{
    const double w = TextWidth(t.object->font, t.text);
    switch (t.object->align) {
    case Align::Right: return {t.rect.right() - w, t.rect.right()};
    case Align::Center: return {t.rect.center().x() - w / 2, t.rect.center().x() + w / 2};
    case Align::Left: break;
    }
    return {t.rect.left(), t.rect.left() + w};
}

bool printsAmount(const Report &r, const ReportObject &o)
{
    if (!o.isTextual() || o.summary == Summary::Count)
        return false;
    if (o.format == ValueFormat::Amount || o.format == ValueFormat::AmountOrZero)
        return true;
    const int fi = r.fieldIndex(o.field);
    return o.kind == ObjectKind::Field && o.format == ValueFormat::Auto && fi >= 0
           && r.fields[size_t(fi)].kind == FieldKind::Amount;
}

} // namespace

class TstDesignerLayout : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Every object that prints an amount holds the largest amount a document
    // carries (the amount in words spells up to 999 999 999,99) in its own
    // font: the value is never drawn smaller than the column's others.
    void amountColumnsHoldTheLargestAmount()
    {
        const QString largest = QStringLiteral("999 999 999,99");
        for (const QString &name : kDesigners) {
            auto r = designer(name);
            r->forEachObject([&](Section &s, ReportObject &o) {
                if (printsAmount(*r, o))
                    QVERIFY2(TextWidth(o.font, largest) <= o.width,
                             qPrintable(QStringLiteral("%1 %2 %3: %4 twips for %5")
                                            .arg(name, s.name, o.name)
                                            .arg(o.width)
                                            .arg(TextWidth(o.font, largest))));
            });
        }
    }

    // The largest amounts and their totals print whole on every designer that
    // prints amounts, never cut at a thousands space.
    void amountsPrintWhole_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : kDesigners)
            QTest::newRow(qPrintable(n)) << n;
    }
    void amountsPrintWhole()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        const Currency amounts[] = {money("999999999,99"), money("98765432,10"), money("17666667,00")};
        const bool document = name.startsWith(QLatin1String("rapDOKKP"));
        bool anyAmount = false;
        for (const auto &f : r->fields)
            anyAmount = anyAmount || f.kind == FieldKind::Amount;
        if (!anyAmount)
            QSKIP("no amounts on this designer");
        r->bind(designerRows(*r, document ? 1 : 3, [&](const report::FieldDef &f, int i) {
            return f.kind == FieldKind::Amount ? QVariant::fromValue(amounts[i]) : typical(f, 0);
        }));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        WritePdf(*r, pdf);
        QString text;
        for (int n = 1; n <= r->pageCount(); ++n)
            text += pdfPageText(pdf, n);
        QStringList want{amounts[0].format()};
        if (!document) {
            want << amounts[1].format() << amounts[2].format();
            bool sums = false;
            r->forEachObject([&](Section &, ReportObject &o) { sums = sums || o.summary == Summary::Sum; });
            if (sums)
                want << (amounts[0] + amounts[1] + amounts[2]).format();
        }
        for (const QString &w : want)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(w)
                                                      + QStringLiteral("(\\s|$)"))),
                     qPrintable(w + QStringLiteral(" in\n") + text));
    }

    // A KP and a KW on the three document designers: the contractor with its
    // address, "Tytułem" and "Uwagi" at their column's full length (255), the
    // amount in words of 777 777 777,77 and the payment form of the receipt
    // line print whole; a single document stays one page (its copy too).
    void documentTextsPrintWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rodzaj");
        for (const char *n : {"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"})
            for (const char *k : {"KP", "KW"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(n), QLatin1String(k))))
                    << QString::fromLatin1(n) << QString::fromLatin1(k);
    }
    void documentTextsPrintWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, rodzaj);
        const bool kp = rodzaj == QLatin1String("KP");
        auto r = designer(name);
        const QString nazkon = fullText(QStringLiteral("Kontrahent"), 120) + QStringLiteral("\r\n")
                               + fullText(QStringLiteral("ul. Adresowa"), 255 - 122);
        const Currency kwota = money("777777777,77");
        QHash<QString, QVariant> values{{QStringLiteral("Inddok"), rodzaj},
                                        {QStringLiteral("Nazkon"), nazkon},
                                        {QStringLiteral("Ma"), kp ? QVariant::fromValue(kwota) : QVariant()},
                                        {QStringLiteral("Wn"), kp ? QVariant() : QVariant::fromValue(kwota)}};
        r->bind(designerRows(*r, 1, [&](const report::FieldDef &f, int) -> QVariant {
            if (values.contains(f.name))
                return values.value(f.name);
            if (f.kind != FieldKind::Text)
                return typical(f, 0);
            return fullText(f.name, columnSize(f.name, kTables));
        }));
        TekstyKontekst k;
        k.rejestrNazwa = QStringLiteral("Kasa główna");
        k.waluta = QStringLiteral("PLN");
        k.setPar(2, rodzaj);
        k.setPar(kp ? 5 : 6, QVariant::fromValue(kwota));
        k.setPar(8, QStringLiteral("Karta płatnicza"));
        texts(name, k, *r);
        const QString pdf = path(name + rodzaj + QStringLiteral(".pdf"));
        WritePdf(*r, pdf);
        QCOMPARE(r->pageCount(), 1);
        const QString all = squeezed(pdfRawText(pdf));
        for (const QString &want :
             {nazkon, fullText(QStringLiteral("Dotyczy"), 255), fullText(QStringLiteral("Uwagi"), 255),
              KwotaSlownie(kwota, QStringLiteral("PLN")), QStringLiteral("Kwotę powyższą otrzymałem: Karta płatnicza"),
              kwota.format(), fullText(QStringLiteral("swopk.nazwa"), 30), fullText(QStringLiteral("swfpl.nazwa"), 30)})
            QVERIFY2(all.count(squeezed(want)) == (name == QLatin1String("rapDOKKP2") ? 2 : 1),
                     qPrintable(want + QStringLiteral("\nin\n") + pdfRawText(pdf)));
        QVERIFY(all.contains(QStringLiteral("77/100PLN")));
        // Every text at its column's full length, set smaller: the original
        // and its copy on one sheet, the mark, the copy's title and its
        // signatures below the cut.
        if (name == QLatin1String("rapDOKKP2")) {
            QCOMPARE(r->pageCount(), 1);
            const auto page = PageTexts(*r, 1);
            for (const char *o : {"opiOryginal", "opiKopia", "tytDokument2", "txtSlownie2", "kolPodpis2"})
                QVERIFY2(textOf(page, QString::fromLatin1(o)), o);
        }
    }

    // A cash report's opening and closing balances are never under the
    // receipts or the payments; where the report has a balance column they
    // stand in it, right-aligned with the documents' balances.
    void cashReportBalancesInTheirPlace_data()
    {
        QTest::addColumn<QString>("name");
        for (int n = 1; n <= 6; ++n)
            QTest::newRow(qPrintable(QStringLiteral("rapDOKRK%1").arg(n))) << QStringLiteral("rapDOKRK%1").arg(n);
    }
    void cashReportBalancesInTheirPlace()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        r->bind(designerRows(*r, 3, [](const report::FieldDef &f, int i) -> QVariant {
            if (f.name == QLatin1String("karap.SaldoPocz"))
                return QVariant::fromValue(money("12345,67"));
            if (f.name == QLatin1String("karap.SaldoKonc"))
                return QVariant::fromValue(money("23456,78"));
            return typical(f, i);
        }));
        const auto texts = PageTexts(*r, 1);
        const PageText *ma = textOf(texts, QStringLiteral("kolMa")), *wn = textOf(texts, QStringLiteral("kolWn"));
        const PageText *saldo = textOf(texts, QStringLiteral("kolSaldo"));
        QVERIFY(ma && wn);
        QCOMPARE(bool(saldo), name >= QLatin1String("rapDOKRK4"));
        for (const char *balance : {"numStanPocz", "numStanKonc"}) {
            const PageText *b = textOf(texts, QString::fromLatin1(balance));
            QVERIFY2(b && !b->text.isEmpty(), balance);
            const auto [from, to] = extent(*b);
            for (const PageText *column : {ma, wn})
                QVERIFY2(to <= column->rect.left() || from >= column->rect.right(),
                         qPrintable(QStringLiteral("%1 %2 under %3").arg(name, b->text, column->text)));
            if (saldo)
                QVERIFY2(qAbs(to - saldo->rect.right()) < 1, qPrintable(QStringLiteral("%1 %2").arg(name, balance)));
        }
    }

    // rapDOKKP2: "Kopia" is on the copy, below the cut line, not on the
    // half that stays the original.
    void copyMarkedBelowTheCut()
    {
        auto r = designer(QStringLiteral("rapDOKKP2"));
        r->object(QStringLiteral("nagRap1")).setText(QStringLiteral("Firma Przykładowa"));
        r->bind(designerRows(*r, 1, typical));
        TekstyKontekst k;
        k.setPar(2, QStringLiteral("KP"));
        texts(QStringLiteral("rapDOKKP2"), k, *r);
        QCOMPARE(r->pageCount(), 1);
        const auto texts = PageTexts(*r, 1);
        std::vector<const PageText *> marks;
        for (const PageText &t : texts)
            if (t.text == QLatin1String("Kopia"))
                marks.push_back(&t);
        QCOMPARE(int(marks.size()), 1);
        const PageText *copyHeader = textOf(texts, QStringLiteral("nagRap21"));
        const PageText *originalEnd = textOf(texts, QStringLiteral("kolPodpis"));
        QVERIFY(copyHeader && originalEnd);
        QCOMPARE(copyHeader->text, QStringLiteral("Firma Przykładowa"));
        QVERIFY(marks[0]->rect.top() >= copyHeader->rect.top());
        QVERIFY(marks[0]->rect.top() > originalEnd->rect.bottom() + 300);
    }

    // rapDOKKP2 stays one sheet while both halves fit it (its long texts
    // set smaller): with every text at its column's full length (the three
    // company header lines at 255 characters, which shrink and wrap within
    // the header's box) it does; from a longer title than a document holds
    // on the copy is a sheet of its own, labelled, with no cut line at its
    // top, and the original says "Oryginał".
    void originalAndCopyOnOneSheet()
    {
        const auto make = [](int title) {
            auto r = designer(QStringLiteral("rapDOKKP2"));
            r->object(QStringLiteral("nagRap1"))
                .setText(fullText(QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe Spółka z ograniczoną "
                                                 "odpowiedzialnością Spółka komandytowo-akcyjna"),
                                  255));
            r->object(QStringLiteral("nagRap2")).setText(fullText(QStringLiteral("ul. Chrząszczyrzewoszycka"), 255));
            r->object(QStringLiteral("nagRap3"))
                .setText(fullText(QStringLiteral("NIP 588-123-45-67, rachunek PL61109010140000071219812874"), 255));
            r->object(QStringLiteral("nagRap4")).setText(QStringLiteral("NIP 588-123-45-67"));
            r->bind(designerRows(*r, 1, [&](const report::FieldDef &f, int i) -> QVariant {
                const QString n = f.name.mid(f.name.indexOf(QLatin1Char('.')) + 1).toLower();
                if (n == QLatin1String("dotyczy"))
                    return fullText(QStringLiteral("Tytułem"), title);
                if (f.kind == FieldKind::Text && n != QLatin1String("inddok") && n != QLatin1String("numer"))
                    return fullText(f.name, columnSize(f.name, kTables));
                if (f.kind == FieldKind::Amount)
                    return QVariant::fromValue(money("999999999,99"));
                return typical(f, i);
            }));
            TekstyKontekst k;
            k.setPar(2, QStringLiteral("KP"));
            k.setPar(5, QVariant::fromValue(money("999999999,99")));
            texts(QStringLiteral("rapDOKKP2"), k, *r);
            return r;
        };
        {
            auto r = make(columnSize(QStringLiteral("Dotyczy"), kTables));
            QCOMPARE(r->pageCount(), 1);
            // The header's lines stay in its box, the document's title below it.
            const auto t = PageTexts(*r, 1);
            const ReportObject &box = r->object(QStringLiteral("boxNaglowek"));
            const PageText *title = textOf(t, QStringLiteral("tytDokument"));
            QVERIFY(title);
            for (const PageText &line : t)
                if (line.object->name.startsWith(QLatin1String("nagRap")) && line.rect.top() < title->rect.top())
                    QVERIFY2(line.rect.bottom() <= r->effectiveMargins().top() + box.bottom() + 1,
                             qPrintable(line.object->name + QLatin1Char(' ') + line.text));
        }
        int from = 0;
        for (int title = 300; title <= 3000 && !from; title += 50)
            if (make(title)->pageCount() > 1)
                from = title;
        QVERIFY(from > 0);
        qInfo("rapDOKKP2 takes two sheets from a title of %d characters on (other texts at full length)", from);
        auto r = make(from);
        QCOMPARE(r->pageCount(), 2);
        const auto first = PageTexts(*r, 1), second = PageTexts(*r, 2);
        QVERIFY(textOf(first, QStringLiteral("opiOryginal")) && !textOf(first, QStringLiteral("opiKopia")));
        QVERIFY(textOf(second, QStringLiteral("opiKopia")) && !textOf(second, QStringLiteral("opiOryginal")));
        // The copy starts at the top of its sheet: its header first, no cut line above it.
        const PageText *header = textOf(second, QStringLiteral("nagRap21"));
        QVERIFY(header);
        for (const PageText &t : second)
            QVERIFY2(t.rect.top() >= header->rect.top() - 1 || t.object->name.startsWith(QLatin1String("rap")),
                     qPrintable(t.object->name));
        QCOMPARE(header->rect.top(), r->effectiveMargins().top());
    }

    // A KP/KW shows no caption without its value (no remarks, no
    // distinguishing mark) but always "Od kogo:" ("Dla kogo:" on a KW): the
    // field the payer is written into by hand when no contractor is given;
    // its currency with a caption; the A5 form's report line keeps a few
    // points above the box below it.
    void documentCaptionsOnlyWithValues_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void documentCaptionsOnlyWithValues()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        r->bind(designerRows(*r, 1, [](const report::FieldDef &f, int i) -> QVariant {
            const QString n = f.name.mid(f.name.indexOf(QLatin1Char('.')) + 1).toLower();
            if (n == QLatin1String("uwagi") || n == QLatin1String("nazkon") || n == QLatin1String("indwks"))
                return QVariant();
            return typical(f, i);
        }));
        TekstyKontekst k;
        k.setPar(2, QStringLiteral("KP"));
        k.waluta = QStringLiteral("PLN");
        texts(name, k, *r);
        const QString pdf = path(name + QStringLiteral("-podpisy.pdf"));
        WritePdf(*r, pdf);
        const QString t = pdfPageText(pdf, 1);
        for (const char *caption : {"Uwagi:", "Wyróżnik:"})
            QVERIFY2(!t.contains(QString::fromUtf8(caption)), qPrintable(caption + ("\n" + t)));
        QCOMPARE(t.count(QStringLiteral("Od kogo:")), name == QLatin1String("rapDOKKP2") ? 2 : 1);
        QVERIFY2(t.contains(QRegularExpression(QStringLiteral("Waluta: +PLN"))), qPrintable(t));
        if (name != QLatin1String("rapDOKKP3"))
            return;
        // The report line: the last word's lowest point a few points above the box's rule.
        r->object(QStringLiteral("txtNumrap")).setText(QStringLiteral("Nr raportu: 12/2026 poz.7"));
        r->relayout();
        WritePdf(*r, pdf);
        // The rule's place on the page, from the caption that stands in the box.
        const std::vector<PageText> page = PageTexts(*r, 1);
        const PageText *inBox = textOf(page, QStringLiteral("kolOperacja"));
        QVERIFY(inBox);
        const double rule =
            (inBox->rect.top() - inBox->object->top + r->object(QStringLiteral("boxStrony")).top) / TwipsPerPoint;
        bool seen = false;
        for (const PdfWord &w : pdfWords(pdf, 1))
            if (w.text == QLatin1String("poz.7")) {
                seen = true;
                QVERIFY2(w.yMax <= rule - 2, qPrintable(QStringLiteral("%1 against %2").arg(w.yMax).arg(rule)));
            }
        QVERIFY(seen);
    }

    // The contractor printouts: a phone number and an e-mail address stand
    // whole on one line where their column holds them at 6 pt; past that they
    // break where a reader expects, nothing lost, nothing below 6 pt.
    // A house number its column holds only on two lines pushes the town
    // below it down, and the postal code beside the town with it: the two
    // stay on one line, each in its place.
    void postalCodeBesideItsTown()
    {
        auto r = designer(QStringLiteral("rapSWKON3"));
        r->bind(designerRows(*r, 1, [&](const report::FieldDef &f, int i) -> QVariant {
            const QString n = f.name.mid(f.name.indexOf(QLatin1Char('.')) + 1).toLower();
            if (n == QLatin1String("nrdomu"))
                return QStringLiteral("112/114 m. 15");
            if (n == QLatin1String("ulica"))
                return QStringLiteral("os. Armii Krajowej");
            if (n == QLatin1String("kod"))
                return QStringLiteral("47-220");
            if (n == QLatin1String("miejscowosc"))
                return QStringLiteral("Kędzierzyn-Koźle");
            return typical(f, i);
        }));
        std::map<QString, QList<double>> tops;
        for (const PageText &t : PageTexts(*r, 1))
            if (t.object)
                tops[t.object->name] << t.rect.top();
        QCOMPARE(tops[QStringLiteral("txtNrDomu")].size(), 2);
        QCOMPARE(tops[QStringLiteral("txtKod")].size(), 1);
        QCOMPARE(tops[QStringLiteral("txtKod")], tops[QStringLiteral("txtMiejscowosc")]);
        QVERIFY(tops[QStringLiteral("txtKod")].first() > tops[QStringLiteral("txtNrDomu")].last());
    }

    void contractorPhoneAndEmailWhole_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"rapSWKON2", "rapSWKON3", "rapSWKON4", "rapWIKON1"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void contractorPhoneAndEmailWhole()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        const QString phone = QStringLiteral("+48 (58) 672-12-34 wew. 1234"),
                      mail = QStringLiteral("zofia.fiolek-gesla@przedsiebiorstwo-zdzblo.com.pl");
        r->bind(designerRows(*r, 3, [&](const report::FieldDef &f, int i) -> QVariant {
            const QString n = f.name.mid(f.name.indexOf(QLatin1Char('.')) + 1).toLower();
            if (n == QLatin1String("telefon"))
                return phone;
            if (n == QLatin1String("email"))
                return mail;
            return typical(f, i);
        }));
        // Each value's lines, in order: whole on one line where it fits at
        // 6 pt, else the phone parts before "wew." and the address at its
        // marks, nothing lost.
        QStringList phoneLines, mailLines;
        const ReportObject *previous = nullptr;
        int phones = 0, mails = 0;
        const auto check = [&] {
            if (!phoneLines.isEmpty()) {
                QCOMPARE(phoneLines.join(QLatin1Char(' ')), phone);
                QVERIFY2(phoneLines.size() == 1 || phoneLines.first() == QLatin1String("+48 (58) 672-12-34"),
                         qPrintable(phoneLines.join(QLatin1Char('|'))));
                ++phones;
            }
            if (!mailLines.isEmpty()) {
                QCOMPARE(mailLines.join(QString()), mail);
                // After "@", "." or "/", or before a mark that begins the
                // next line (never a "-" left at a line's end).
                for (int k = 0; k + 1 < mailLines.size(); ++k)
                    QVERIFY2(QStringLiteral("@./").contains(mailLines.at(k).back())
                                 || QStringLiteral("./-").contains(mailLines.at(k + 1).front()),
                             qPrintable(mailLines.join(QLatin1Char('|'))));
                ++mails;
            }
            phoneLines.clear();
            mailLines.clear();
        };
        for (const PageText &t : PageTexts(*r, 1)) {
            if (t.object != previous)
                check();
            previous = t.object;
            const int fi = r->fieldIndex(t.object->field);
            if (fi < 0 || t.object->kind != ObjectKind::Field)
                continue;
            const QString n = t.object->field.mid(t.object->field.indexOf(QLatin1Char('.')) + 1).toLower();
            if (n == QLatin1String("telefon"))
                phoneLines << t.text;
            else if (n == QLatin1String("email"))
                mailLines << t.text;
        }
        check();
        QVERIFY(phones + mails > 0);
        const QString pdf = path(name + QStringLiteral(".pdf"));
        WritePdf(*r, pdf);
        const QList<double> sizes = pdfTypeSizes(pdf);
        QVERIFY(!sizes.isEmpty() && *std::min_element(sizes.begin(), sizes.end()) >= 6 - 0.34);
    }

    // Contractor lists: a contractor's second line (e-mail; bank and account)
    // is on the page of its first, and a caption prints only with a value.
    void contractorRecordsStayWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("rapSWKON3") << QStringLiteral("rapSWKON3");
        QTest::newRow("rapSWKON4") << QStringLiteral("rapSWKON4");
    }
    void contractorRecordsStayWhole()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        const int n = 150;
        int emails = 0, banks = 0, accounts = 0;
        r->bind(designerRows(*r, n, [&](const report::FieldDef &f, int i) -> QVariant {
            const QString field = f.name.toLower();
            if (field == QLatin1String("swkon.nazwa"))
                return i % 7 == 3
                           ? QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe \"Kontrahent %1\" Sp. z o.o.").arg(i)
                           : QStringLiteral("Kontrahent %1").arg(i);
            if (field == QLatin1String("email")) {
                emails += i % 2 ? 0 : 1;
                return i % 2 ? QString() : QStringLiteral("biuro%1@example.pl").arg(i);
            }
            if (field == QLatin1String("bank")) {
                banks += i % 3 ? 0 : 1;
                return i % 3 ? QVariant() : QVariant(QStringLiteral("Bank Spółdzielczy %1").arg(i));
            }
            if (field == QLatin1String("rachunek")) {
                accounts += i % 4 ? 0 : 1;
                return i % 4 ? QStringLiteral("  ") : QStringLiteral("12 3456 %1").arg(i);
            }
            return typical(f, i);
        }));
        const QString pdf = path(name + QStringLiteral(".pdf"));
        WritePdf(*r, pdf);
        QString all;
        for (int p = 1; p <= r->pageCount(); ++p) {
            const QString t = pdfPageText(pdf, p);
            all += t;
            for (int i = 0; i < n; ++i) {
                const bool second = t.contains(QStringLiteral("biuro%1@").arg(i))
                                    || t.contains(QRegularExpression(QStringLiteral("Spółdzielczy %1\\b").arg(i)))
                                    || t.contains(QRegularExpression(QStringLiteral("12 3456 %1\\b").arg(i)));
                if (second)
                    QVERIFY2(t.contains(QRegularExpression(QStringLiteral("Kontrahent %1\\b").arg(i))),
                             qPrintable(QStringLiteral("contractor %1 split at page %2").arg(i).arg(p)));
            }
        }
        if (name == QLatin1String("rapSWKON3")) {
            QCOMPARE(all.count(QStringLiteral("E-mail:")), emails);
        } else {
            QCOMPARE(all.count(QStringLiteral("Bank:")), banks);
            QCOMPARE(all.count(QStringLiteral("Rachunek:")), accounts);
        }
    }

    // The listings with a contractor column: a usual contractor's name and its
    // address each take one line of the column, and no line of it is a lone
    // "S.A." or house number; the count is captioned and printed in the
    // sums' font on their line.
    void listingColumnsKeepNamesWhole_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"rapKADOK2", "rapKADOK3", "rapKADOK4", "rapKADOK5", "rapKADOK6", "rapDOKRK2", "rapDOKRK3",
                              "rapDOKRK4", "rapDOKRK5", "rapDOKRK6", "rapKAROZ1"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void listingColumnsKeepNamesWhole()
    {
        QFETCH(QString, name);
        auto r = designer(name);
        r->bind(designerRows(*r, int(kNames.size()), typical));
        QStringList lines;
        for (const PageText &t : PageTexts(*r, 1))
            if (t.object->name == QLatin1String("txtNazkon"))
                lines << t.text;
        QStringList want;
        for (const QString &n : kNames)
            want << n.split(QStringLiteral("\r\n"));
        if (name == QLatin1String("rapKAROZ1")) // the settlements' contractor is the name alone
            want = QStringList{want[0], want[2], want[4], want[6]};
        for (const QString &w : want)
            QVERIFY2(lines.contains(w), qPrintable(name + QStringLiteral(": ") + w + QStringLiteral(" in ")
                                                   + lines.join(QLatin1Char('|'))));
    }

    void listingCountOnTheSumsLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        for (const char *n :
             {"rapKADOK1", "rapKADOK2", "rapKADOK3", "rapKADOK4", "rapKADOK5", "rapKADOK6", "rapKAROZ1"})
            QTest::newRow(n) << QString::fromLatin1(n) << QStringLiteral("Liczba dokumentów:");
        QTest::newRow("rapKARAP1") << QStringLiteral("rapKARAP1") << QStringLiteral("Liczba raportów:");
        QTest::newRow("rapKAZRK1") << QStringLiteral("rapKAZRK1") << QStringLiteral("Liczba raportów:");
    }
    void listingCountOnTheSumsLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        auto r = designer(name);
        r->bind(designerRows(*r, 12, typical));
        const auto texts = PageTexts(*r, r->pageCount());
        const PageText *count = textOf(texts, QStringLiteral("sumLiczba"));
        const PageText *razem = textOf(texts, QStringLiteral("opiRazem"));
        QVERIFY(count && razem);
        QCOMPARE(count->text, QStringLiteral("12"));
        QCOMPARE(count->rect.top(), razem->rect.top());
        QCOMPARE(count->object->font.size, razem->object->font.size);
        const PageText *label = nullptr;
        for (const PageText &t : texts)
            if (t.text == caption)
                label = &t;
        QVERIFY2(label, qPrintable(caption));
        QCOMPARE(label->rect.top(), count->rect.top());
        QVERIFY(extent(*label).second < count->rect.left());
        // "Razem:" stands before the sums, not over the count
        QVERIFY(extent(*razem).first > count->rect.left() + TextWidth(count->object->font, count->text));
    }

    // An envelope is printed without margins (the program's texts set them
    // to 0) and, without a logo, with the sender at the left edge: every
    // word stays a quarter inch inside the paper.
    // One envelope is one sheet whatever its sender block and the card
    // hold: a company header of three lines of 255 characters keeps above
    // the address, and the address (a name of 255 characters, or one of
    // many short lines) stays in the window, its name shortened with "…"
    // where even the smallest type does not hold it.
    void envelopeOneSheet()
    {
        auto r = designer(QStringLiteral("rapKOKON1"));
        const QStringList sender{
            fullText(QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe Spółka z ograniczoną odpowiedzialnością"), 255),
            fullText(QStringLiteral("ul. Chrząszczyrzewoszycka 1234/567, tel. +48 84 682 00 00, +48 601 234 567"), 255),
            fullText(QStringLiteral("NIP 588-123-45-67, rachunek PL61109010140000071219812874"), 255)};
        for (int i = 0; i < 3; ++i)
            r->object(QStringLiteral("nagRap%1").arg(i + 1)).setText(sender[i]);
        const QString dluga = fullText(QStringLiteral("Konstantynopolitańczykowianeczka"), 255);
        QString linie = QStringLiteral("Ab");
        while (linie.size() + 4 <= 255)
            linie += QStringLiteral("\r\nAb");
        r->bind(designerRows(*r, 2, [&](const report::FieldDef &f, int i) -> QVariant {
            if (f.name == QLatin1String("swkon.Nazwa"))
                return i == 0 ? dluga : linie;
            return typical(f, i);
        }));
        for (const char *format : {"#10", "DL", "C6", "A4"}) {
            TekstyKontekst k;
            k.parametry = wiersze({{QStringLiteral("W"), QStringLiteral("Wszystkie")},
                                   {QString::fromLatin1(format), QString::fromLatin1(format)}});
            texts(QStringLiteral("rapKOKON1"), k, *r);
            r->relayout();
            QCOMPARE(r->pageCount(), 2); // one sheet a contractor
            const ReportObject &window = r->object(QStringLiteral("adrAdres"));
            for (int page = 1; page <= 2; ++page) {
                const auto t = PageTexts(*r, page);
                const PageText *address = textOf(t, QStringLiteral("adrAdres"));
                QVERIFY(address);
                QString text;
                for (const PageText &line : t) {
                    if (line.object->name.startsWith(QLatin1String("nagRap")))
                        QVERIFY2(line.rect.bottom() <= address->rect.top(), format);
                    if (line.object == &window) {
                        text += line.text + QLatin1Char('\n');
                        QVERIFY2(line.rect.bottom() <= r->effectiveMargins().top() + window.bottom() + 1,
                                 qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(format), line.text)));
                    }
                }
                // The long name whole at a smaller type; the many lines shortened.
                if (page == 1)
                    QVERIFY2(squeezed(text).contains(squeezed(dluga)), qPrintable(text));
                else
                    QVERIFY2(text.contains(QChar(0x2026)) && squeezed(text).startsWith(QStringLiteral("AbAb")),
                             qPrintable(text));
            }
        }
    }

    void envelopeInsidePrintableArea()
    {
        auto r = designer(QStringLiteral("rapKOKON1"));
        const QStringList sender{QStringLiteral("Firma Nadawca Sp. z o.o."), QStringLiteral("ul. Długa 12"),
                                 QStringLiteral("00-950 Warszawa")};
        for (int i = 0; i < 3; ++i)
            r->object(QStringLiteral("nagRap%1").arg(i + 1)).setText(sender[i]);
        for (ReportObject *o : r->objectsWithPrefix(QStringLiteral("nag")))
            o->left = 120; // the style step, the company having no logo
        r->bind(designerRows(*r, 2, [](const report::FieldDef &f, int i) -> QVariant {
            if (f.name == QLatin1String("swkon.Nazwa"))
                return QStringLiteral("Odbiorca %1").arg(i);
            return typical(f, i);
        }));
        TekstyKontekst k;
        k.parametry =
            wiersze({{QStringLiteral("W"), QStringLiteral("Wszystkie")}, {QStringLiteral("DL"), QStringLiteral("DL")}});
        texts(QStringLiteral("rapKOKON1"), k, *r);
        QCOMPARE(r->margins, QMarginsF(0, 0, 0, 0));
        const QString pdf = path(QStringLiteral("koperta.pdf"));
        WritePdf(*r, pdf);
        const QSizeF paper = r->pageSizeTwips() / TwipsPerPoint;
        const double edge = 0.25 * 72 - 0.5;
        const auto words = pdfWords(pdf, 1);
        QVERIFY(pdfPageText(pdf, 1).contains(QStringLiteral("Firma Nadawca")));
        QVERIFY(pdfPageText(pdf, 1).contains(QStringLiteral("Odbiorca 0")));
        for (const PdfWord &w : words)
            QVERIFY2(w.xMin >= edge && w.yMin >= edge && w.xMax <= paper.width() - edge
                         && w.yMax <= paper.height() - edge,
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(w.text).arg(w.xMin).arg(w.yMin)));
    }
};

LUMO_TEST(TstDesignerLayout)
#include "tst_designerlayout.moc"
