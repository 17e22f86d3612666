/*
 * Builds the "Marginesy" dialog: printer and page-format lists at the top, millimetre boxes and a
 * "Standard" tick beside a drawn paper, and OK and Cancel below. Printer names and pages come from
 * a replaceable pair of functions held in pages(), which by default reads Qt's printer info.
 * Choosing a printer makes it the session's printer and calls PokazPapier, which loads the
 * format's paper, that printer's unprintable edges and the stored margins. It fills the boxes with
 * m_filling set, so marginChanged ignores those changes. User edits repaint the picture, untick
 * Standard and enable Save, and Save checks the margins with RepMarginsTwips before storing them
 * per printer and format.
 */
#include "reportui/rapParMargin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "reportui/printersetup.h"
#include "dialogs/modal.h"
#include "engine/reports/repstyle.h"
#include "platform/desktop.h"

namespace lumo {

namespace {

// Qt gives sizes in points, while PrinterPage holds twips, and one point is 20 twips.
constexpr double TwipsPerPoint = 20.0;

// An unknown printer name returns a default PrinterPage: its paper is empty and its margins are
// zero, and the picture draws that as a blank sheet with no lines.
PrinterPage qtPage(const QString &name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    PrinterPage p;
    if (info.isNull())
        return p;
    QPrinter printer(info, QPrinter::HighResolution);
    const QPageLayout layout = printer.pageLayout();
    const QSizeF pt = layout.pageSize().size(QPageSize::Point);
    p.paper = QSizeF(pt.width() * TwipsPerPoint, pt.height() * TwipsPerPoint);
    // Rebuilds the layout in portrait from the page size and the printer's minimum margins, so the
    // margins can be read back in points whatever unit the printer uses; for example 5 pt becomes
    // 100 twips.
    const QPageLayout edges(layout.pageSize(), QPageLayout::Portrait, layout.minimumMargins(), layout.units());
    const QMarginsF inPoints = edges.marginsPoints();
    p.unprintable = inPoints * TwipsPerPoint;
    return p;
}

QStringList qtPrinters()
{
    QStringList names;
    for (const QString &n : QPrinterInfo::availablePrinterNames())
        if (const QPrinterInfo info = QPrinterInfo::printerInfo(n); !info.isNull() && info.defaultPageSize().isValid())
            names << n; // a printer whose page cannot be read is left out
    return names;
}

// Built on first use with the Qt readers; setPrinterPages swaps the held pair in place.
PrinterPages &pages()
{
    static PrinterPages p{qtPrinters, qtPage};
    return p;
}

} // namespace

// A function left empty in p is filled with the Qt default, so the held pair is always callable.
// The previous pair is returned so a caller can put it back. Names are read when a dialog is
// built, and a page each time PokazPapier runs.
PrinterPages setPrinterPages(PrinterPages p)
{
    if (!p.names)
        p.names = qtPrinters;
    if (!p.page)
        p.page = qtPage;
    return std::exchange(pages(), std::move(p));
}

// The paper: its shadow, the page, the unprintable edges as lines and the
// template's area cross-hatched, scaled into the widget keeping proportions.
class rapParMarginPaper : public QWidget {
public:
    explicit rapParMarginPaper(rapParMargin *dlg) : QWidget(dlg), m_dlg(dlg)
    {
        setObjectName(QStringLiteral("picPapier"));
        setMinimumSize(200, 260);
    }
    // Four pixels are kept back for the 2 px shadow. For example, a 200×260 widget and a paper of
    // 11906×16838 twips give a fit into 196×256 that is limited by height: about 181×256 at x =
    // floor((196−181)/2) = 7.
    QRectF paperRect() const
    {
        const QSizeF paper = m_dlg->page().paper;
        if (paper.isEmpty())
            return QRectF(QPointF(0, 0), QSizeF(size()) - QSizeF(4, 4));
        QSizeF s = paper.scaled(QSizeF(width() - 4, height() - 4), Qt::KeepAspectRatio);
        return QRectF(QPointF(std::floor((width() - 4 - s.width()) / 2), std::floor((height() - 4 - s.height()) / 2)),
                      s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r = paperRect();
        p.fillRect(r.translated(2, 2), Qt::black);
        p.fillRect(r, palette().color(QPalette::Base));
        const PrinterPage page = m_dlg->page();
        if (page.paper.isEmpty())
            return;
        // sx and sy are twips per pixel, so dividing a twip distance by them gives pixels inside
        // r.
        const double sx = page.paper.width() / r.width();
        const double sy = page.paper.height() / r.height();
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        const QMarginsF u = page.unprintable;
        p.drawLine(QPointF(r.left() + u.left() / sx, r.top()), QPointF(r.left() + u.left() / sx, r.bottom()));
        p.drawLine(QPointF(r.right() - u.right() / sx, r.top()), QPointF(r.right() - u.right() / sx, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + u.top() / sy), QPointF(r.right(), r.top() + u.top() / sy));
        p.drawLine(QPointF(r.left(), r.bottom() - u.bottom() / sy), QPointF(r.right(), r.bottom() - u.bottom() / sy));
        // The boxes hold millimetres, which RepTwipsPerMm turns into twips before scaling. The
        // area's width is the format's template width, not the paper less the right margin.
        const double top = m_dlg->upGorny->value() * RepTwipsPerMm / sy;
        const double bottom = m_dlg->upDolny->value() * RepTwipsPerMm / sy;
        const QRectF area(r.left() + m_dlg->upLewy->value() * RepTwipsPerMm / sx, r.top() + top,
                          RepTemplateWidthTwips(m_dlg->format()) / sx, r.height() - top - bottom);
        p.setPen(QPen(Qt::darkBlue, 1));
        p.setBrush(QBrush(Qt::darkBlue, Qt::DiagCrossPattern));
        p.drawRect(area);
    }

private:
    rapParMargin *m_dlg;
};

rapParMargin::rapParMargin(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("rapParMargin"));
    setWindowTitle(QStringLiteral("Marginesy"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    labDrukarka = new QLabel(QStringLiteral("Drukarka"), this);
    cmbPrinter = new QComboBox(this);
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    labDrukarka->setBuddy(cmbPrinter);
    labRozmiarPap = new QLabel(QStringLiteral("Szerokość szablonu raportu"), this);
    cmbSzerSzab = new QComboBox(this);
    cmbSzerSzab->setObjectName(QStringLiteral("cmbSzerSzab"));
    labRozmiarPap->setBuddy(cmbSzerSzab);
    top->addWidget(labDrukarka, 0, 0);
    top->addWidget(cmbPrinter, 0, 1);
    top->addWidget(labRozmiarPap, 1, 0);
    top->addWidget(cmbSzerSzab, 1, 1);
    top->setColumnStretch(1, 1);
    lay->addLayout(top);

    auto *mid = new QHBoxLayout;
    auto *boxes = new QGridLayout;
    auto margin = [&](const char *name, const QString &caption, int row) {
        auto *up = new KvlUpDown(this);
        up->setObjectName(QString::fromLatin1(name));
        up->setRange(0, 999);
        up->setMaxLength(4);
        auto *l = new QLabel(caption, this);
        l->setBuddy(up);
        boxes->addWidget(l, row, 0);
        boxes->addWidget(up, row, 1);
        boxes->addWidget(new QLabel(QStringLiteral("mm"), this), row, 2);
        return up;
    };
    upGorny = margin("upGorny", QStringLiteral("Górny"), 0);
    upDolny = margin("upDolny", QStringLiteral("Dolny"), 1);
    upLewy = margin("upLewy", QStringLiteral("Lewy"), 2);
    upPrawy = margin("upPrawy", QStringLiteral("Prawy"), 3);
    // The right margin is display only. updateArea derives it from the left one, and it may be
    // negative, hence the wider range.
    upPrawy->setRange(-999, 999);
    upPrawy->setEnabled(false);
    cbStandard = new QCheckBox(QStringLiteral("Standard"), this);
    cbStandard->setObjectName(QStringLiteral("cbStandard"));
    boxes->addWidget(cbStandard, 4, 0, 1, 3);
    boxes->setRowStretch(5, 1);
    mid->addLayout(boxes);
    picPapier = new rapParMarginPaper(this);
    mid->addWidget(picPapier, 1);
    lay->addLayout(mid, 1);

    const OkCancelButtons ok = AddOkCancelButtons(this, lay);
    cmdZapisz = ok.cmdZapisz;
    cmdAnuluj = ok.cmdAnuluj;

    for (const RepPageFormat &f : RepPageFormats())
        cmbSzerSzab->addItem(f.text, f.key);
    // The combo's signals are connected only further down, so these fills run no handler;
    // cmbPrinter_Click is called explicitly instead.
    m_filling = true;
    const QStringList printers = pages().names();
    cmbPrinter->addItems(printers);
    QString current = CurrentPrinterName();
    // The session's printer is used if it is listed, otherwise the system default. If neither is
    // listed, indexOf gives −1 and max picks the first printer.
    if (current.isEmpty() || !printers.contains(current))
        current = QPrinterInfo::defaultPrinterName();
    cmbPrinter->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
    m_filling = false;
    // With no printer nothing can be loaded or saved; cmdZapisz_Click also returns early in that
    // case.
    if (printers.isEmpty()) {
        for (KvlUpDown *up : {upGorny, upDolny, upLewy, upPrawy})
            up->setEnabled(false);
        cbStandard->setEnabled(false);
    } else {
        cmbPrinter_Click();
    }
    // Comes after cmbPrinter_Click, which enables Save, so Save starts disabled until an edit, a
    // printer or format change, or a click on Standard.
    cmdZapisz->setEnabled(false);

    connect(cmbPrinter, &QComboBox::currentIndexChanged, this, [this] { cmbPrinter_Click(); });
    connect(cmbSzerSzab, &QComboBox::currentIndexChanged, this, [this] { PokazPapier(); });
    // upPrawy is not connected because only updateArea sets it.
    for (KvlUpDown *up : {upGorny, upDolny, upLewy})
        connect(up, &QSpinBox::valueChanged, this, [this] { marginChanged(); });
    connect(cbStandard, &QCheckBox::clicked, this, [this] { cbStandard_Click(); });
    connect(cmdZapisz, &QPushButton::clicked, this, [this] { cmdZapisz_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 400);
}

QString rapParMargin::format() const { return cmbSzerSzab->currentData().toString(); }

// The choice becomes the session's printer at once, and Anuluj does not undo it.
void rapParMargin::cmbPrinter_Click()
{
    if (cmbPrinter->count() == 0)
        return;
    BusyCursor busy;
    SetCurrentPrinterName(cmbPrinter->currentText()); // the printer in use from now on
    PokazPapier();
}

void rapParMargin::PokazPapier()
{
    if (cmbPrinter->count() == 0)
        return;
    // The format's own paper (what its printouts are laid out on), with the
    // edges this printer cannot print.
    m_page = pages().page(cmbPrinter->currentText());
    m_page.paper = RepPaperTwips(format());
    // In landscape the edges turn: left 100, top 200, right 300, bottom 400 become left 400, top
    // 100, right 200, bottom 300.
    if (format().contains(QLatin1String("<->"))) { // landscape: the edges turned
        const QMarginsF u = m_page.unprintable;
        m_page.unprintable = QMarginsF(u.bottom(), u.left(), u.top(), u.right());
    }
    // When the stored entry is standard, each box shows 15 mm whatever the stored values are.
    const RepMargins m = RepMarginsRead(cmbPrinter->currentText(), format());
    m_filling = true;
    cbStandard->setChecked(m.standard == 1);
    upGorny->setValue(m.standard == 1 ? 15 : m.top);
    upDolny->setValue(m.standard == 1 ? 15 : m.bottom);
    upLewy->setValue(m.standard == 1 ? 15 : m.left);
    m_filling = false;
    updateArea();
    // Enabled after every load, so the values shown for a newly chosen printer or format can be
    // saved as they are.
    cmdZapisz->setEnabled(true);
}

void rapParMargin::updateArea()
{
    upPrawy->setValue(RepRightMarginMm(upLewy->value()));
    picPapier->update();
}

// Any user edit of a box moves the entry off Standard.
void rapParMargin::marginChanged()
{
    if (m_filling)
        return;
    updateArea();
    cmdZapisz->setEnabled(true);
    cbStandard->setChecked(false);
}

// Runs on every click, ticking or unticking: the three boxes become 15 mm either way.
void rapParMargin::cbStandard_Click()
{
    m_filling = true;
    upGorny->setValue(15);
    upDolny->setValue(15);
    upLewy->setValue(15);
    m_filling = false;
    updateArea();
    cmdZapisz->setEnabled(true);
}

void rapParMargin::cmdZapisz_Click()
{
    if (cmbPrinter->count() == 0)
        return;
    RepMargins m;
    m.standard = cbStandard->isChecked() ? 1 : 0;
    // The boxes are limited to 0–999, which fits in qint16.
    m.top = qint16(upGorny->value());
    m.bottom = qint16(upDolny->value());
    m.left = qint16(upLewy->value());
    // The style step's own rule: what it would refuse is refused here.
    QMarginsF twips;
    QString why;
    // RepMarginsTwips fills why when it refuses; the twips it computes are not used here.
    if (!RepMarginsTwips(m, twips, &why)) {
        MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        upLewy->setFocus();
        return; // nothing stored; the user's values stay
    }
    RepMarginsSave(cmbPrinter->currentText(), format(), m);
    cmdZapisz->setEnabled(false);
    accept();
}

// The busy cursor is restored before the modal wait so the open dialog shows a normal cursor. The
// dialog deletes itself on close.
void ShowRapParMargin(QWidget *owner)
{
    BusyCursor busy;
    auto *d = new rapParMargin(owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
