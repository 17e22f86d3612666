// The style step on a small designer carrying the named objects every
// designer has: a styled printout against the same report changed by hand,
// the standard style, header lines, logo, identifier and the margins stored
// per printer and page format.
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "common/errorcapture.h"
#include "common/hookguard.h"
#include "common/runsettings.h"
#include "common/testregistry.h"
#include "core/reg.h"
#include "core/settingsstore.h"
#include "engine/reports/repstyle.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"
#include "reportengine/repsetstyle.h"
#include "reportengine/reporttestutil.h"

using namespace lumo;
using namespace lumo::report;

namespace {

// Printer name handed to the style step by every test's hook; the margins saved for it in
// initTestCase and margins() are looked up under this name.
const QString kPrinter = QStringLiteral("Drukarka stylu");

// Packs a colour into one integer with red in the lowest byte. For example, rgb(128, 0, 0) is 128
// and rgb(0, 0, 128) is 8388608. The style fields below take colours in this form, and
// styledAsByHand expects 128 to come out as QColor(128, 0, 0).
qint32 rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Takes an unused database pointer so that it fits the logo slot of RepStyleSources. The tests
// compare pages pixel by pixel, so the picture must be the same on every call: a red 140×80 image
// with a blue rectangle.
QImage logoPicture(Database * = nullptr)
{
    QImage img(140, 80, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QPainter p(&img);
    p.fillRect(20, 20, 100, 40, QColor(30, 30, 200));
    return img;
}

// Each test styles its own fresh copy because the style step changes the report in place. The six
// bound rows are numbered KP/1/2024 to KP/6/2024, dated 4, 8, … 24 March, and give the designer's
// detail section something to draw.
std::unique_ptr<Report> styled()
{
    auto r = LoadDesignerFile(reporttest::dataPath(QStringLiteral("styled.json")));
    RowTable t;
    t.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Ma"), QStringLiteral("Uwagi")});
    for (int i = 1; i <= 6; ++i)
        t.appendRow({QStringLiteral("KP/%1/2024").arg(i), QDate(2024, 3, i * 4),
                     QVariant::fromValue(Currency::fromParts(i * 100, 25)), QStringLiteral("uwaga %1").arg(i)});
    r->bind(std::move(t));
    return r;
}

// Only three header lines, so nagRap4 to nagRap6 get nothing in the tests that pass this list.
const QStringList kHeader = {QStringLiteral("Firma Zażółć Sp. z o.o."), QStringLiteral("ul. Polna 1, 00-950 Warszawa"),
                             QStringLiteral("tel. 22 100 20 30")};

// Frames on in dashes, a header frame with shadow and fill, bold column
// headings, a bold italic red title, the logo on the right with a frame.
RepStyle sample()
{
    RepStyle s;
    s.RapStandard = QStringLiteral("0");
    s.RapRamStyl = 1;
    s.RapRamGrub = 30;
    s.RapRamCien = 1;
    s.RapRamKolLini = rgb(128, 0, 0);
    s.RapRamKolTla = rgb(255, 255, 210);
    s.RapLogoMiejsce = QStringLiteral("Prawy");
    s.RapLogoRamka = 1;
    s.RapLogoKolRamki = rgb(0, 0, 128);
    s.RapLogoCien = 1;
    s.RapLinieStyl = 3;
    s.RapLinieKolor = rgb(0, 0, 255);
    // Element values are four comma-separated numbers: bold, italic, underline and colour. This is
    // traced from styledAsByHand, where "1,1,0,128" becomes a bold italic title in QColor(128, 0,
    // 0), and "0,0,1,32768" becomes an underlined identifier in QColor(0, 128, 0).
    s.setElement(QStringLiteral("RapEleNagKolum"), QStringLiteral("1,0,0,1"));
    s.setElement(QStringLiteral("RapEleTytulRap"), QStringLiteral("1,1,0,128"));
    s.setElement(QStringLiteral("RapEleNaglowek"), QStringLiteral("1,0,0,0"));
    s.setElement(QStringLiteral("RapEleIdentRap"), QStringLiteral("0,0,1,32768"));
    return s;
}

bool sameImage(const QImage &a, const QImage &b)
{
    // Converts both images to one format first, so that two pages drawn alike are equal even if
    // their stored formats differ; the size check comes first.
    return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TstRepSetStyle : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Settings go to a database in the temporary directory, so saved margins and registry keys
        // stay within this run. cleanupTestCase restores the run's own settings.
        QVERIFY(OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        // A4 entry for kPrinter, read back in styledAsByHand and margins(): it yields left 1134,
        // top and bottom 850.5 and right 283.5 twips. That matches 20, 15 and 5 mm at 56.7 twips
        // per millimetre.
        RepMarginsSave(kPrinter, QStringLiteral("A4"), {true, 0, 15, 15, 20});
    }
    void cleanupTestCase() { QVERIFY(lumotest::RestoreRunSettings()); }

    // The styled printout looks exactly as the same report changed by hand,
    // and not as the report left alone.
    void styledAsByHand()
    {
        // The style step asks these sources for the printer name, used to find stored margins, and
        // for the company logo.
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        RepStyle style = sample();
        auto a = styled();
        // Arguments after the header lines: the filter line, the report's comments, the page
        // format, the identifier, and false for printing with the logo.
        QVERIFY(RepSetStyle(*a, style, kHeader, QStringLiteral("Data >= 01.03.2024"), QStringLiteral("Opis"),
                            QStringLiteral("A4"), QStringLiteral("QA-57"), false));

        auto plain = styled();
        auto b = styled();
        for (Report *r : {plain.get(), b.get()}) {
            // Report b reproduces by hand what the style step should do with sample(); plain gets
            // only the texts, margins and logo, so the comparison also shows that frames, lines
            // and fonts changed.
            r->margins = QMarginsF(1134, 850.5, 283.5, 850.5);
            r->object(QStringLiteral("rapPakiet")).setText(RepFooterText());
            for (int k = 0; k < 3; ++k)
                r->object(QStringLiteral("nagRap%1").arg(k + 1)).setText(kHeader.at(k));
            r->object(QStringLiteral("rapFiltr")).setText(QStringLiteral("Data >= 01.03.2024"));
            r->object(QStringLiteral("rapIdent")).setText(QStringLiteral("QA-57"));
            r->logo = logoPicture();
        }
        // Frame style 1 in sample() gives a single line of width 30 with shadow, in the frame's
        // line and fill colours.
        ReportObject &box = b->object(QStringLiteral("boxNaglowek"));
        box.lineStyle = LineStyle::Single;
        box.lineWidth = 30;
        box.dropShadow = true;
        box.lineColor = QColor(128, 0, 0);
        box.fillColor = QColor(255, 255, 210);
        // RapLinieStyl 3 turns these lines and boxes dashed, in the blue of RapLinieKolor.
        for (const char *n : {"linSuma", "boxSuma", "linStopka"}) {
            ReportObject &o = b->object(QString::fromLatin1(n));
            o.lineStyle = LineStyle::Dashed;
            o.lineColor = Qt::blue;
        }
        // Text objects keep their framed sides but draw them dashed in blue. Column headings
        // ("kol") become bold from RapEleNagKolum, and header lines ("nag") become bold and move
        // to left 120.
        b->forEachObject([](Section &, ReportObject &o) {
            if (!o.isTextual())
                return;
            o.borderColor = Qt::blue;
            for (LineStyle &side : o.border)
                if (side != LineStyle::None)
                    side = LineStyle::Dashed;
            if (o.name.startsWith(QLatin1String("kol")))
                o.font.bold = true;
            if (o.name.startsWith(QLatin1String("nag"))) {
                o.font.bold = true;
                o.left = 120;
            }
        });
        ReportObject &title = b->object(QStringLiteral("tytRaport"));
        title.font.bold = title.font.italic = true;
        title.textColor = QColor(128, 0, 0);
        ReportObject &ident = b->object(QStringLiteral("rapIdent"));
        ident.font.underline = true;
        ident.textColor = QColor(0, 128, 0);
        ReportObject &pic = b->object(QStringLiteral("picLogo"));
        // The logo's left edge for the "Prawy" place, as the styled page must match it.
        pic.left = 10700 - 1400 - 115;
        for (LineStyle &side : pic.border)
            side = LineStyle::Single;
        pic.borderColor = QColor(0, 0, 128);
        pic.dropShadow = true;

        QCOMPARE(a->comments, QStringLiteral("Opis"));
        QCOMPARE(a->margins, b->margins);
        // Page 1 drawn at 96 dpi; the styled report must equal the hand-made one and differ from
        // the plain one.
        const QImage styledPage = PageImage(*a, 1, 96);
        QVERIFY(sameImage(styledPage, PageImage(*b, 1, 96)));
        QVERIFY(!sameImage(styledPage, PageImage(*plain, 1, 96)));
        QVERIFY(styledPage.save(m_dir.filePath(QStringLiteral("styled.png"))));
        // When this environment variable names a folder, pictures of the stored and the standard
        // style are saved there at 110 dpi; nothing is checked on them.
        if (qEnvironmentVariableIsSet("LUMO_STYLE_SHOTS")) {
            const QString dir = qEnvironmentVariable("LUMO_STYLE_SHOTS");
            PageImage(*a, 1, 110).save(dir + QStringLiteral("/printout-stored-style.png"));
            auto std = styled();
            RepStyle standard = sample();
            standard.RapStandard = QStringLiteral("1");
            RepSetStyle(*std, standard, kHeader, QStringLiteral("Data >= 01.03.2024"), QStringLiteral("Opis"),
                        QStringLiteral("A4"), QStringLiteral("QA-57"), false);
            PageImage(*std, 1, 110).save(dir + QStringLiteral("/printout-standard-style.png"));
        }
    }

    // The standard style sets texts, logo and margins only: frames, lines
    // and fonts stay the designer's, the logo on the left without a frame.
    void standardKeepsDesign()
    {
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        RepStyle style = sample();
        style.RapStandard = QStringLiteral("1");
        auto r = styled();
        auto design = styled();
        // RepSetStyle writes back into the style it is handed: with RapStandard "1", the "Prawy"
        // place of sample() is read back as "Lewy".
        QVERIFY(RepSetStyle(*r, style, kHeader, QString(), QString(), QStringLiteral("A4"), QString(), false));
        QCOMPARE(style.RapLogoMiejsce, QStringLiteral("Lewy"));
        const ReportObject &pic = r->object(QStringLiteral("picLogo"));
        QVERIFY(!pic.suppressed);
        QCOMPARE(pic.left, 100.0);
        QCOMPARE(pic.border[0], LineStyle::None);
        QVERIFY(!pic.dropShadow);
        // Each object is compared with an untouched copy of the designer on font, position, line
        // style, one border side and text colour.
        r->forEachObject([&](Section &, ReportObject &o) {
            const ReportObject &d = *design->findObject(o.name);
            QCOMPARE(o.font, d.font);
            QCOMPARE(o.left, d.left);
            QCOMPARE(o.lineStyle, d.lineStyle);
            QCOMPARE(o.border[3], d.border[3]);
            QCOMPARE(o.textColor, d.textColor);
        });
        QCOMPARE(r->object(QStringLiteral("nagRap2")).text, kHeader.at(1));
        QCOMPARE(r->object(QStringLiteral("rapIdent")).text, QString()); // no identifier: left as laid out
        // Footer text is written under the standard style too.
        QVERIFY(r->object(QStringLiteral("rapPakiet")).text.startsWith(QLatin1String("ORB ")));
    }

    // Empty lines 1 to 3 hide the header section even with line 6 filled; an
    // identifier is printed; read back from the PDF.
    void headerHiddenIdentifierPrinted()
    {
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        RepStyle style = RepStyleStandard();
        auto r = styled();
        const QStringList lines = {QString(), QString(), QString(), QString(), QString(), QStringLiteral("NIP: 111")};
        QVERIFY(
            RepSetStyle(*r, style, lines, QString(), QString(), QStringLiteral("A4"), QStringLiteral("QA-57"), false));
        QVERIFY(r->section(QStringLiteral("Section2")).suppressed);
        QCOMPARE(r->object(QStringLiteral("nagRap6")).text, QStringLiteral("NIP: 111"));
        const QString pdf = m_dir.filePath(QStringLiteral("ident.pdf"));
        // Written to PDF and page 1 read back as text, so the check covers what is printed, not
        // just object state.
        WritePdf(*r, pdf);
        QString text = reporttest::pdfPageText(pdf, 1);
        QVERIFY2(text.contains(QLatin1String("QA-57")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("NIP: 111")));

        auto shown = styled();
        // With header lines and no identifier, the header is shown and rapIdent prints nothing.
        QVERIFY(RepSetStyle(*shown, style, kHeader, QString(), QString(), QStringLiteral("A4"), QString(), false));
        QVERIFY(!shown->section(QStringLiteral("Section2")).suppressed);
        WritePdf(*shown, pdf);
        text = reporttest::pdfPageText(pdf, 1);
        QVERIFY(text.contains(QLatin1String("ul. Polna 1")));
        QVERIFY(!text.contains(QLatin1String("QA-57")));
    }

    // Without a company logo, or printing without it, picLogo is hidden and
    // the header texts start at the left edge whatever the logo place says.
    void withoutLogo_data()
    {
        QTest::addColumn<bool>("hasLogo");
        QTest::addColumn<bool>("bezlogo");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("place");
        QTest::newRow("no company logo, stored left") << false << false << "0"
                                                      << "Lewy";
        QTest::newRow("no company logo, standard") << false << false << "1"
                                                   << "Lewy";
        QTest::newRow("without-logo flag, standard") << true << true << "1"
                                                     << "Lewy";
        QTest::newRow("without-logo flag, stored") << true << true << "0"
                                                   << "Lewy";
        QTest::newRow("place empty") << true << false << "0"
                                     << "";
    }
    void withoutLogo()
    {
        QFETCH(bool, hasLogo);
        QFETCH(bool, bezlogo);
        QFETCH(QString, standard);
        QFETCH(QString, place);
        // The logo source returns a null image when the row has no company logo.
        lumotest::HookGuard sources(
            setRepStyleSources, RepStyleSources{[] { return kPrinter; },
                                                [hasLogo](Database *) { return hasLogo ? logoPicture() : QImage(); }});
        RepStyle style;
        style.RapStandard = standard;
        style.RapLogoMiejsce = place;
        auto r = styled();
        QVERIFY(RepSetStyle(*r, style, kHeader, QString(), QString(), QStringLiteral("A4"), QString(), bezlogo));
        QVERIFY(r->object(QStringLiteral("picLogo")).suppressed);
        // The header texts start at 120 in every row: no logo, the without-logo flag under either
        // style, or an empty place with a logo present.
        for (int k = 1; k <= 6; ++k)
            QCOMPARE(r->object(QStringLiteral("nagRap%1").arg(k)).left, 120.0);
    }

    // Line style 0: every line and box but the header frame disappears and
    // framed sides of texts lose their lines; a colour of 1 keeps the
    // designer's, 0 is black.
    void linesOff()
    {
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        RepStyle style;
        style.RapStandard = QStringLiteral("0");
        style.RapLinieStyl = 0;
        // RapLinieKolor is RepColorNone and the header frame colour is 0; boxNaglowek stays
        // visible and its line turns black.
        style.RapLinieKolor = RepColorNone;
        style.RapRamKolLini = 0;
        // Text fields get bold, italic and underline with colour 1, which keeps the designer's
        // colour. The filter gets 0,0,0,0, and colour 0 turns it black.
        style.setElement(QStringLiteral("RapElePoleText"), QStringLiteral("1,1,1,1"));
        style.setElement(QStringLiteral("RapEleFiltrRap"), QStringLiteral("0,0,0,0"));
        auto r = styled();
        QVERIFY(RepSetStyle(*r, style, kHeader, QStringLiteral("filtr"), QString(), QStringLiteral("A4"), QString(),
                            false));
        // Line style 0 hides each of these lines and boxes.
        for (const char *n : {"linSuma", "boxSuma", "linStopka"})
            QVERIFY(r->object(QString::fromLatin1(n)).suppressed);
        QVERIFY(!r->object(QStringLiteral("boxNaglowek")).suppressed);
        QCOMPARE(r->object(QStringLiteral("boxNaglowek")).lineColor, QColor(Qt::black));
        const ReportObject &numer = r->object(QStringLiteral("txtNumer"));
        QCOMPARE(numer.border[int(Side::Left)], LineStyle::None);
        QCOMPARE(numer.border[int(Side::Bottom)], LineStyle::None);
        QVERIFY(numer.font.bold && numer.font.italic && numer.font.underline);
        QCOMPARE(r->object(QStringLiteral("rapFiltr")).textColor, QColor(Qt::black)); // was grey
        QCOMPARE(r->object(QStringLiteral("rapFiltr")).text, QStringLiteral("filtr"));
    }

    // Margins stored for the printer and the page format, in twips; landscape
    // looks up its own entry; "Standard" keeps the designer's; a left margin
    // that leaves no room is reported and the designer's margins stay, the
    // rest of the style still applied.
    void margins()
    {
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        const QMarginsF design(567, 567, 567, 567);
        RepStyle style = RepStyleStandard();

        auto r = styled();
        QVERIFY(RepSetStyle(*r, style, kHeader, QString(), QString(), QStringLiteral("A4"), QString(), false));
        // "A4" without a suffix is portrait; the margins come from initTestCase's entry.
        QCOMPARE(r->orientation, QPageLayout::Portrait);
        QCOMPARE(r->margins, QMarginsF(1134, 850.5, 283.5, 850.5));

        // "A4<->" selects landscape. With no stored entry the designer's 567-twip margins stay,
        // and no key is created under the printer.
        auto land = styled(); // no entry for landscape yet: the designer's own, nothing written
        QVERIFY(RepSetStyle(*land, style, kHeader, QString(), QString(), QStringLiteral("A4<->"), QString(), false));
        QCOMPARE(land->orientation, QPageLayout::Landscape);
        QCOMPARE(land->margins, design);
        QVERIFY(!RegKeyExists(PrintersKey() + QLatin1Char('\\') + kPrinter + QStringLiteral("\\A4<->")));

        // Traced: left 5 mm gives 283.5, top 10 mm gives 567, bottom 12 mm gives 680.4, and right
        // comes out as 1134. The landscape page is wider than tall.
        RepMarginsSave(kPrinter, QStringLiteral("A4<->"), {true, 0, 10, 12, 5});
        land = styled();
        QVERIFY(RepSetStyle(*land, style, kHeader, QString(), QString(), QStringLiteral("A4<->"), QString(), false));
        QCOMPARE(land->margins, QMarginsF(283.5, 567, 1134, 680.4));
        QVERIFY(land->pageSizeTwips().width() > land->pageSizeTwips().height());

        // Second field 1 keeps the designer's margins even though millimetre values are stored.
        RepMarginsSave(kPrinter, QStringLiteral("A5"), {true, 1, 10, 12, 5});
        auto a5 = styled();
        QVERIFY(RepSetStyle(*a5, style, kHeader, QString(), QString(), QStringLiteral("A5"), QString(), false));
        QCOMPARE(a5->margins, design);

        // A left margin of 30 is reported once under the label "RepSetStyle". The designer's
        // margins stay, yet the call still returns true and the identifier X1 is written.
        RepMarginsSave(kPrinter, QStringLiteral("A5"), {true, 0, 10, 12, 30});
        lumotest::ErrorCapture errors;
        a5 = styled();
        QVERIFY(
            RepSetStyle(*a5, style, kHeader, QString(), QString(), QStringLiteral("A5"), QStringLiteral("X1"), false));
        QCOMPARE(errors.labels(), QStringList{QStringLiteral("RepSetStyle")});
        QCOMPARE(errors.reports.at(0).error.description, RepMarginLeftTooWideText(30));
        QCOMPARE(a5->margins, design);
        QCOMPARE(a5->object(QStringLiteral("rapIdent")).text, QStringLiteral("X1"));
    }

    // A designer lacking an object the step addresses: reported as
    // "RepSetStyle", the remaining steps skipped. A missing nagRap6 is no failure.
    void missingObject()
    {
        lumotest::HookGuard sources(setRepStyleSources, RepStyleSources{[] { return kPrinter; }, logoPicture});
        RepStyle style = RepStyleStandard();
        auto r = styled();
        auto &header = r->section(QStringLiteral("Section2")).objects;
        // Six lines are given while nagRap6 is removed; the call still succeeds.
        std::erase_if(header, [](const auto &o) { return o->name == QLatin1String("nagRap6"); });
        const QStringList six = kHeader + QStringList{QString(), QString(), QStringLiteral("NIP")};
        QVERIFY(RepSetStyle(*r, style, six, QString(), QString(), QStringLiteral("A4"), QString(), false));

        auto again = styled();
        std::erase_if(again->section(QStringLiteral("Section6")).objects,
                      [](const auto &o) { return o->name == QLatin1String("rapPakiet"); });
        lumotest::ErrorCapture errors;
        QVERIFY(!RepSetStyle(*again, style, kHeader, QString(), QString(), QStringLiteral("A4"), QStringLiteral("QA"),
                             false));
        QCOMPARE(errors.labels(), QStringList{QStringLiteral("RepSetStyle")});
        QVERIFY(errors.reports.at(0).error.description.contains(QLatin1String("rapPakiet")));
        QCOMPARE(again->object(QStringLiteral("nagRap1")).text, QString());
        QCOMPARE(again->object(QStringLiteral("rapIdent")).text, QString());
    }
};

LUMO_TEST(TstRepSetStyle)
#include "tst_repsetstyle.moc"
