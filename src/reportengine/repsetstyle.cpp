/*
 * Applies a stored report style to a freshly created designer. It sets orientation and margins
 * from the page format and printer, the footer and company header texts, and the logo's place and
 * frame. For a non-standard style it also restyles frames, lines and fonts by the prefix of each
 * object's name. A static RepStyleSources supplies the printer name and the logo image, and each
 * empty member falls back to a built-in default. Objects are addressed by name, and an Error from
 * any step ends the step early. The report is relaid out on both the success and the failure path.
 */
#include "reportengine/repsetstyle.h"

#include "core/apperror.h"
#include "core/files.h"
#include "core/reg.h"
#include "platform/message.h"

namespace lumo::report {

namespace {

QString defaultPrinter() { return QString(); }

// The logo stored in the database the printout is made from, decoded from
// its bytes (no file on the way); none without a database.
QImage defaultLogo(Database *db)
{
    // An empty stored picture also gives a null image, which RepSetStyle treats as no logo.
    if (!db)
        return QImage();
    QByteArray picture;
    LogoRead(db, picture);
    return picture.isEmpty() ? QImage() : QImage::fromData(picture);
}

RepStyleSources &sources()
{
    static RepStyleSources s{defaultPrinter, defaultLogo};
    return s;
}

LineStyle lineStyleOf(qint16 code)
{
    switch (code) {
    case 0: return LineStyle::None;
    case 3: return LineStyle::Dashed;
    case 4: return LineStyle::Dotted;
    default: return LineStyle::Single; // 1, and any other line the engine does not draw
    }
}

// The element key of a text or field by its name.
QString elementKey(const QString &name)
{
    static const std::pair<const char *, const char *> prefixes[] = {
        {"nag", "RapEleNaglowek"}, {"kol", "RapEleNagKolum"}, {"txt", "RapElePoleText"}, {"num", "RapElePoleNume"},
        {"dat", "RapElePoleData"}, {"sum", "RapElePoleSuma"}, {"uwa", "RapElePoleUwag"}, {"opi", "RapElePoleOpis"},
        {"tyt", "RapEleTytulRap"}, {"pty", "RapElePodtytul"},
    };
    // Only the first three letters decide, and the match is case-sensitive. "nagRap1" gives
    // RapEleNaglowek, while "rapFiltr" matches no prefix and is checked by its whole name below.
    const QString head = name.left(3);
    for (const auto &[prefix, key] : prefixes)
        if (head == QLatin1String(prefix))
            return QString::fromLatin1(key);
    if (name == QLatin1String("rapFiltr"))
        return QStringLiteral("RapEleFiltrRap");
    if (name == QLatin1String("rapIdent"))
        return QStringLiteral("RapEleIdentRap");
    return QStringLiteral("RapElePoleInne");
}

bool isFieldOrText(const ReportObject &o)
{
    // Special fields (page numbers, print date) are fields of the report too.
    return o.kind == ObjectKind::Field || o.kind == ObjectKind::Text || o.kind == ObjectKind::Special;
}

constexpr double LeftEdge = 120;       // twips: where header texts start without a left logo
constexpr double RightLogoInset = 115; // twips between a right logo and the end of the footer line

} // namespace

RepStyleSources setRepStyleSources(RepStyleSources s)
{
    // Empty members are filled before the swap, so sources().printer() and sources().logo() can be
    // called without a test.
    if (!s.printer)
        s.printer = defaultPrinter;
    if (!s.logo)
        s.logo = defaultLogo;
    return std::exchange(sources(), std::move(s));
}

QImage RepLogoImage(Database *db) { return sources().logo(db); }

QColor RepColor(qint32 stored)
{
    if (stored < 0) {
        // A system colour of the old desktop: 5 the window, the rest (window
        // frame, window text, button text) dark.
        return (stored & 0xFF) == 5 ? QColor(Qt::white) : QColor(Qt::black);
    }
    // A non-negative value keeps red in the low byte, green in the next and blue in the third:
    // 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

QString RepFooterText() { return QStringLiteral("ORB ") + ProgramTitle() + QStringLiteral(" - ") + ProgramWebPage(); }

void RapSetFont(ReportObject &object, const QString &style)
{
    if (style.isEmpty())
        return;
    const RepElementStyle e = RepElementParse(style);
    if (e.color != RepColorNone)
        object.textColor = RepColor(e.color);
    // Each flag is set only when the parsed value is exactly 1, so any other value clears bold,
    // italic or underline.
    object.font.bold = e.bold == 1;
    object.font.italic = e.italic == 1;
    object.font.underline = e.underline == 1;
}

bool RapWithoutLogo(Report &report)
{
    try {
        // Only fields, texts and special fields named "nag..." move; lines, boxes and pictures
        // keep their place.
        for (ReportObject *o : report.objectsWithPrefix(QStringLiteral("nag")))
            if (isFieldOrText(*o))
                o->left = LeftEdge;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("RapWithoutLogo"), e);
        return false;
    }
    return true;
}

bool RapSetElement(Report &report, const RepStyle &style, bool bezlogo)
{
    // Header texts move to the left edge when the logo is on the right, has no place, or is
    // dropped by bezlogo. A left logo leaves them where the designer put them.
    const bool headerLeft = style.RapLogoMiejsce == QLatin1String("Prawy") || style.RapLogoMiejsce.isEmpty() || bezlogo;
    try {
        report.forEachObject([&](Section &, ReportObject &o) {
            if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Box) {
                if (o.name == QLatin1String("boxNaglowek")) {
                    o.lineStyle = lineStyleOf(style.RapRamStyl);
                    o.dropShadow = style.RapRamCien != 0;
                    if (style.RapRamKolLini != RepColorNone)
                        o.lineColor = RepColor(style.RapRamKolLini);
                    // The stored thickness applies only to a single line, so dashed and dotted
                    // frames keep the designer's width.
                    if (o.lineStyle == LineStyle::Single)
                        o.lineWidth = style.RapRamGrub;
                    if (style.RapRamKolTla != RepColorNone)
                        o.fillColor = RepColor(style.RapRamKolTla);
                } else {
                    if (style.RapLinieKolor != RepColorNone)
                        o.lineColor = RepColor(style.RapLinieKolor);
                    // A style of zero or less hides every line and box other than boxNaglowek
                    // instead of restyling it.
                    if (style.RapLinieStyl > 0)
                        o.lineStyle = lineStyleOf(style.RapLinieStyl);
                    else
                        o.suppressed = true;
                }
            } else if (isFieldOrText(o)) {
                const QString key = elementKey(o.name);
                RapSetFont(o, style.element(key));
                if (key == QLatin1String("RapEleNaglowek") && headerLeft)
                    o.left = LeftEdge;
                if (style.RapLinieKolor != RepColorNone)
                    o.borderColor = RepColor(style.RapLinieKolor);
                // Only sides that are already bordered are restyled, so no border is ever added to
                // a text.
                for (LineStyle &side : o.border)
                    if (side != LineStyle::None)
                        side = lineStyleOf(style.RapLinieStyl);
            }
        });
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("RapSetElement"), e);
        return false;
    }
    return true;
}

bool RepSetStyle(Report &report, RepStyle &style, const QStringList &naglowki, const QString &filtrOpis,
                 const QString &opis, const QString &format, const QString &ident, bool bezlogo, const QString &printer,
                 Database *db)
{
    try {
        // The printer itself is the run's (it prints to the one chosen); its
        // name and the page format select the stored margins.
        report.orientation = format.contains(QLatin1String("<->")) ? QPageLayout::Landscape : QPageLayout::Portrait;

        // An explicit printer name wins over the sources' printer. Stored margins apply only when
        // their standard field is zero.
        const RepMargins m = RepMarginsRead(printer.isEmpty() ? sources().printer() : printer, format);
        if (m.standard == 0) {
            QMarginsF twips;
            QString message;
            if (RepMarginsTwips(m, twips, &message))
                report.margins = twips;
            else // the template keeps its own margins; the printout goes on
                ErrorReport(QStringLiteral("RepSetStyle"), Error(ErrNo::Overflow, ProductName(), message));
        }

        report.object(QStringLiteral("rapPakiet")).setText(RepFooterText());

        for (int k = 1; k <= 5 && k <= naglowki.size(); ++k)
            report.object(QStringLiteral("nagRap%1").arg(k)).setText(naglowki.at(k - 1));
        if (naglowki.size() >= 6)
            if (ReportObject *o = report.findObject(QStringLiteral("nagRap6")))
                o->setText(naglowki.at(5));
        // value() gives an empty string past the end, so an empty list also hides Section2.
        if ((naglowki.value(0) + naglowki.value(1) + naglowki.value(2)).isEmpty())
            report.section(QStringLiteral("Section2")).suppressed = true;

        const bool standard = style.standard();
        if (standard) {
            style.RapLogoMiejsce = QStringLiteral("Lewy");
            if (bezlogo)
                RapWithoutLogo(report);
        } else {
            RapSetElement(report, style, bezlogo);
        }

        ReportObject &pic = report.object(QStringLiteral("picLogo"));
        if (style.RapLogoMiejsce.isEmpty() || bezlogo) {
            pic.suppressed = true;
        } else {
            report.logo = sources().logo(db);
            // A logo place was chosen but the database gives none: the headers shift left and the
            // picture is hidden. The frame and right-side placement below still run on the hidden
            // object.
            if (report.logo.isNull()) {
                RapWithoutLogo(report);
                pic.suppressed = true;
            }
            // The logo's frame and shadow are the stored style's; the
            // standard style prints the logo bare.
            if (!standard) {
                if (style.RapLogoKolRamki != RepColorNone)
                    pic.borderColor = RepColor(style.RapLogoKolRamki);
                pic.dropShadow = style.RapLogoCien != 0;
                for (LineStyle &side : pic.border)
                    side = lineStyleOf(style.RapLogoRamka);
            }
            if (style.RapLogoMiejsce == QLatin1String("Prawy")) {
                const ReportObject &pakiet = report.object(QStringLiteral("rapPakiet"));
                // For example, rapPakiet at left 500 and width 10000 with a logo 1500 wide gives
                // the logo a left of 500+10000-1500-115 = 8885.
                pic.left = pakiet.left + pakiet.width - pic.width - RightLogoInset;
            }
        }

        report.comments = opis;
        if (!filtrOpis.isEmpty())
            report.object(QStringLiteral("rapFiltr")).setText(filtrOpis);
        if (!ident.isEmpty())
            report.object(QStringLiteral("rapIdent")).setText(ident);
    } catch (const Error &e) {
        // The steps done before the failing one still reach the layout.
        report.relayout();
        ErrorReport(QStringLiteral("RepSetStyle"), e);
        return false;
    }
    report.relayout();
    return true;
}

} // namespace lumo::report
