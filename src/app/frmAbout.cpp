/*
 * Builds the fixed-size about box, placing every control by twips converted to pixels with the
 * widget's logical DPI. The program icon is drawn on the fly by SuiteProgramIcon, and the version
 * line shows three numbers from ProgramVersion(). The maker's label acts as a link: an event
 * filter catches a left-button release on it and opens the program's web page through the desktop
 * layer.
 */
#include "app/frmAbout.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVersionNumber>

#include "core/programsettings.h"
#include "core/reg.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
// The suite's programs in the order of the icon list (image 1 is "QM").
const char *const kCodes[] = {"QM", "BO", "QB", "LU", "YC", "IQ", "HL", "NF", "WN",
                              "VT", "CJ", "XD", "HV", "OJ", "DX", "JG", "WK"};

// A twip is 1/1440 inch. At 96 DPI, 240 twips become 16 pixels and 1440 become 96.
int twips(const QWidget *w, int t) { return qRound(t * w->logicalDpiX() / 1440.0); }
} // namespace

// Reads the "Producent" value of the program key, with the given name as the fallback.
QString MakerName() { return RegProgKeyRead(QStringLiteral("Producent"), QStringLiteral("Korvel Software")); }

QString AboutVersionText()
{
    // Fields missing from the version string count as 0. For example, "3.12" gives "3.12.0", and
    // any fourth field is dropped.
    const QVersionNumber v = QVersionNumber::fromString(ProgramVersion());
    return QString::number(v.majorVersion()) + QLatin1Char('.') + QString::number(v.minorVersion()) + QLatin1Char('.')
           + QString::number(v.microVersion());
}

QPixmap SuiteProgramIcon(const QString &code)
{
    // The image number is the code's position plus 1, so 0 still means "not found". For example,
    // "LU" is at position 3, which gives image 4.
    int image = 0;
    for (int i = 0; i < int(std::size(kCodes)); ++i)
        if (code == QLatin1String(kCodes[i]))
            image = i + 1;
    if (!image)
        return QPixmap();
    // Every program has its own colour on the same drawing: a cash-box
    // square with the program's code.
    const QColor colour = QColor::fromHsv((image * 47) % 360, 170, 180);
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    p.fillPath(box, colour);
    p.setPen(QPen(colour.darker(150), 2));
    p.drawPath(box);
    p.fillRect(QRectF(12, 12, 40, 6), colour.lighter(140));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(24);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 16, 56, 44), Qt::AlignCenter, code);
    return pm;
}

frmAbout::frmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("O programie"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto place = [this](QWidget *w, const char *name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        // All four values are in twips, so the layout scales with the screen's DPI.
        w->setGeometry(twips(this, left), twips(this, top), twips(this, width), twips(this, height));
    };

    picIcon = new QLabel(this);
    place(picIcon, "picIcon", 240, 240, 975, 915);
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setPixmap(SuiteProgramIcon(QStringLiteral("LU")));
    picIcon->setAccessibleName(QStringLiteral("Ikona programu"));

    labTitle = new QLabel(QStringLiteral("ORB ") + ProgramTitle(), this);
    place(labTitle, "labTitle", 1560, 240, 4095, 255);
    QFont bold = labTitle->font();
    bold.setBold(true);
    labTitle->setFont(bold);

    Label2 = new QLabel(QStringLiteral("program pakietu Orbana"), this);
    place(Label2, "Label2", 1560, 480, 4095, 255);

    lblVersion = new QLabel(QStringLiteral("Wersja: ") + AboutVersionText(), this);
    place(lblVersion, "lblVersion", 1560, 825, 4095, 225);

    labNotice = new QLabel(QStringLiteral("Program do prowadzenia kasy gotówkowej: dokumenty KP i KW, raporty "
                                          "kasowe, rozrachunki i zamknięcia miesięcy."),
                           this);
    place(labNotice, "labNotice", 1560, 1230, 4095, 900);
    labNotice->setWordWrap(true);
    labNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    labKorvel = new QLabel(MakerName(), this);
    place(labKorvel, "labKorvel", 1560, 2280, 4095, 225);
    QFont link(QStringLiteral("Arial"));
    link.setPointSizeF(8.25);
    link.setUnderline(true);
    labKorvel->setFont(link);
    QPalette pal = labKorvel->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    labKorvel->setPalette(pal);
    labKorvel->setCursor(Qt::PointingHandCursor);
    labKorvel->setToolTip(ProgramWebPage());
    labKorvel->installEventFilter(this);

    // An etched separator: a grey line over a white one.
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(line, "Line1", 225, 2700, 5432, 45);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    place(cmdOK, "cmdOK", 4650, 2925, 1005, 345);
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // The height is the 3870-twip form less 400 twips; the width is the full 5895.
    setFixedSize(twips(this, 5895), twips(this, 3870) - twips(this, 400));
    // Centred over the owner's geometry. With no owner, the position is left to the window system.
    if (owner)
        move(owner->geometry().center() - rect().center());
}

void frmAbout::labKorvel_Click()
{
    BusyCursor busy;
    // Without a browser nothing visible happens.
    desktop().shellOpen(ProgramWebPage());
}

bool frmAbout::eventFilter(QObject *o, QEvent *e)
{
    // Reacts to the release of the left button, not the press. It returns true so the label does
    // nothing else with that click.
    if (o == labKorvel && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        labKorvel_Click();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace lumo
