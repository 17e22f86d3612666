#include "reportui/rapView.h"

#include "core/apperror.h"
#include "controls/longworkshown.h"
#include "core/database.h"
#include "dialogs/errordialog.h"
#include "engine/reports/expopcje.h"
#include "platform/desktop.h"
#include "reportengine/printout.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

using namespace lumo::report;

namespace {

// A toolbar button: the theme's icon, or a short sign where the theme has none;
// the tooltip gives its name.
// A key, when given, is said in the tooltip; Tab reaches the button.
QAction *addCommand(QToolBar *bar, const char *tag, const QString &tip, const char *icon, const QString &sign,
                    const QKeySequence &key = QKeySequence())
{
    const QIcon i = QIcon::fromTheme(QLatin1String(icon));
    QAction *a = bar->addAction(i, i.isNull() ? sign : tip);
    a->setData(QLatin1String(tag));
    a->setObjectName(QStringLiteral("act") + QLatin1String(tag));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    } else {
        a->setToolTip(tip);
    }
    if (QWidget *b = bar->widgetForAction(a)) {
        b->setFocusPolicy(Qt::TabFocus);
        b->setAccessibleName(tip);
    }
    return a;
}

// The numeric value of a box's text (a decimal comma or point); nullopt for other text.
std::optional<double> numberOf(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

// The page viewer: a scroll area that tells the room it has without scroll
// bars and the width a vertical bar takes from it.
class rapViewArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize roomWithoutBars() const { return maximumViewportSize(); }
    int verticalBarWidth() const
    {
        int w = verticalScrollBar()->sizeHint().width();
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
            w += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
        return w;
    }
};

rapView::rapView(std::shared_ptr<Report> report, QWidget *parent) : QDialog(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("rapView"));
    setWindowTitle(QStringLiteral("Podgląd wydruku"));
    setAccessibleName(QStringLiteral("Podgląd wydruku"));
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("coolMenu"));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(2, 2, 2, 2);
    bandLayout->setSpacing(4);

    m_left = new QToolBar(band);
    m_left->setObjectName(QStringLiteral("butLeft"));
    addCommand(m_left, "Print", QStringLiteral("Drukuj..."), "document-print", QStringLiteral("Drukuj"),
               QKeySequence(Qt::CTRL | Qt::Key_P));
    m_exportAction =
        addCommand(m_left, "Eksport", QStringLiteral("Zapisz do pliku..."), "document-save", QStringLiteral("Zapisz"));
    m_left->addSeparator();
    addCommand(m_left, "First", QStringLiteral("Pierwsza strona"), "go-first", QStringLiteral("|◀"),
               QKeySequence(Qt::CTRL | Qt::Key_Home));
    addCommand(m_left, "Prev", QStringLiteral("Poprzednia strona"), "go-previous", QStringLiteral("◀"),
               QKeySequence(Qt::Key_PageUp));
    bandLayout->addWidget(m_left);

    m_pageBox = new QLineEdit(QStringLiteral("1"), band);
    m_pageBox->setObjectName(QStringLiteral("txtStrona"));
    m_pageBox->setAccessibleName(QStringLiteral("Numer strony"));
    m_pageBox->setToolTip(QStringLiteral("Numer strony"));
    m_pageBox->setFixedWidth(m_pageBox->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    m_pageBox->setAlignment(Qt::AlignRight);
    bandLayout->addWidget(m_pageBox);
    // How many pages there are, beside the page number ("z 3").
    m_pageCount = new QLabel(band);
    m_pageCount->setObjectName(QStringLiteral("labStron"));
    bandLayout->addWidget(m_pageCount);

    m_right = new QToolBar(band);
    m_right->setObjectName(QStringLiteral("butRight"));
    addCommand(m_right, "Next", QStringLiteral("Następna strona"), "go-next", QStringLiteral("▶"),
               QKeySequence(Qt::Key_PageDown));
    addCommand(m_right, "Last", QStringLiteral("Ostatnia strona"), "go-last", QStringLiteral("▶|"),
               QKeySequence(Qt::CTRL | Qt::Key_End));
    m_right->addSeparator();
    m_pageAction = addCommand(m_right, "Page", QStringLiteral("Podgląd całej strony"), "zoom-fit-best",
                              QStringLiteral("Cała strona"));
    m_widthAction = addCommand(m_right, "Width", QStringLiteral("Podgląd szerokości strony"), "zoom-fit-width",
                               QStringLiteral("Szerokość"));
    auto *modes = new QActionGroup(this);
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {m_pageAction, m_widthAction}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    bandLayout->addWidget(m_right);

    m_zoomBox = new QComboBox(band);
    m_zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setAccessibleName(QStringLiteral("Powiększenie"));
    m_zoomBox->setToolTip(QStringLiteral("Powiększenie w procentach"));
    m_zoomBox->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100"),
                         QStringLiteral("150"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("400")});
    m_zoomBox->setCurrentText(QStringLiteral("100"));
    bandLayout->addWidget(m_zoomBox);

    m_close = new QToolBar(band);
    m_close->setObjectName(QStringLiteral("butZamknij"));
    QAction *close = m_close->addAction(QStringLiteral("Zamknij"));
    close->setObjectName(QStringLiteral("actZamknij"));
    close->setToolTip(QStringLiteral("Zamknij (Esc)"));
    if (QWidget *b = m_close->widgetForAction(close))
        b->setFocusPolicy(Qt::TabFocus);
    m_close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bandLayout->addWidget(m_close);
    bandLayout->addStretch(1);

    m_viewer = new rapViewArea(this);
    m_viewer->setObjectName(QStringLiteral("CRView"));
    m_viewer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_viewer->setBackgroundRole(QPalette::Dark);
    m_pageImage = new QLabel;
    m_pageImage->setObjectName(QStringLiteral("lblStrona"));
    m_pageImage->setAccessibleName(QStringLiteral("Strona raportu"));
    m_viewer->setWidget(m_pageImage);
    m_pageImage->installEventFilter(this);
    // The page has the focus first: the keys page and scroll it, and no
    // button is pressed by a stray Space.
    m_viewer->setFocusPolicy(Qt::StrongFocus);
    m_viewer->setFocus();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(m_viewer, 1);

    for (QToolBar *bar : {m_left, m_right})
        connect(bar, &QToolBar::actionTriggered, this, [this](QAction *a) { command(a->data().toString()); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(m_pageBox, &QLineEdit::returnPressed, this, &rapView::pageBoxEntered);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int) { zoomBoxEntered(); });
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this, &rapView::zoomBoxEntered);

    // 12330 by 7470 twips, centred on the screen, and never larger than the
    // screen leaves room for (with the window's frame): at 800x600 the whole
    // toolbar and the scroll bars stay in sight.
    const double dpi = logicalDpiX();
    QSize size(int(12330 * dpi / TwipsPerInch), int(7470 * dpi / TwipsPerInch));
    QScreen *s = parent ? parent->screen() : screen();
    if (s) {
        const QRect room = s->availableGeometry();
        size = size.boundedTo(room.size() - QSize(FrameAllowance, 2 * FrameAllowance));
        resize(size);
        move(room.center() - rect().center());
    } else {
        resize(size);
    }
    m_counting = new QTimer(this);
    m_counting->setInterval(0);
    connect(m_counting, &QTimer::timeout, this, &rapView::countMore);
    // A set nothing of which is taken yet is taken once the window is on
    // the screen (in every order: one the file's index serves gives page 1
    // from its first read, one sorted in the set's store once it is
    // sorted); the window says meanwhile that the printout is being
    // prepared. Else page 1 is shown at once. The rest of the pages are
    // counted while the window stays responsive, and the page shown again
    // once "z …" is known.
    const auto set = m_report ? m_report->rowSet() : nullptr;
    m_preparing = set && !set->failed() && !set->taken() && set->takenCount() == 0;
    if (m_preparing)
        showPreparing();
    else
        render();
}

void rapView::showPreparing()
{
    m_pageImage->setText(QStringLiteral("Trwa przygotowywanie wydruku – strona 1 pojawi się, gdy tylko jej dane "
                                        "zostaną odczytane."));
    m_pageImage->setAlignment(Qt::AlignCenter);
    m_pageImage->setMargin(24);
    m_pageImage->adjustSize();
    m_pageCount->setText(QStringLiteral("z …"));
    m_pageCount->setAccessibleName(QStringLiteral("Liczba stron: przygotowywanie wydruku"));
    const QString description = QStringLiteral("%1, przygotowywanie wydruku").arg(m_report->documentName());
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

// Page 1 once its rows are taken (or a page the user asked for meanwhile,
// taken then).
void rapView::preparePageOne()
{
    m_preparing = false;
    m_pageImage->setMargin(0);
    render();
}

// A printout that cannot be whole (its set failed to be taken: a full
// temporary folder, a query failing at a row; or its amounts cannot be
// summed) is said once and the preview closes: there is no whole printout
// to show. Any other failure goes to the error window under its label.
void rapView::failed(const QString &label, const lumo::Error &e)
{
    const QString why = lumo::report::PrintoutDataReason(e);
    const auto set = m_report ? m_report->rowSet() : nullptr;
    if (why.isEmpty() && !(set && set->failed())) {
        lumo::ErrorReport(label, e);
        return;
    }
    if (m_counting)
        m_counting->stop();
    if (m_dataFailure)
        return;
    m_dataFailure = true;
    if (!why.isEmpty())
        lumo::MsgBox(why, lumo::MsgButtons::Ok, lumo::MsgIcon::Exclamation, QString(), 1, this);
    else if (lumo::IsPlainRefusal(e.error())) {
        lumo::LogRefusal(label, e.error());
        lumo::MsgBox(e.error().description, lumo::MsgButtons::Ok, lumo::MsgIcon::Exclamation, QString(), 1, this);
    } else
        lumo::ErrorReport(label, e);
    QTimer::singleShot(0, this, &QWidget::close);
}

// One tick of the event loop's work after page 1, one piece at a time: a
// read of the set's rows (the set lets the shared file go after a short
// read), the page shown drawn again once the pages were laid out anew, or,
// once the set is whole, a slice of the count bounded by pages and by time;
// the window paints and answers between two ticks.
namespace {

int &heldTriesMs()
{
    static int ms = rapView::HeldTriesDefaultMs;
    return ms;
}

} // namespace

int rapView::setHeldTriesMs(int ms) { return std::exchange(heldTriesMs(), ms); }

void rapView::countMore()
{
    if (!m_report || m_dataFailure) {
        m_counting->stop();
        return;
    }
    try {
        if (m_redraw) {
            m_redraw = false;
            render();
            return;
        }
        const auto set = m_report->rowSet();
        // Page 1 as soon as rows are there to lay it out (the reader takes
        // the few more it needs).
        if (m_preparing && (!set || set->taken() || set->takenCount() > 0)) {
            preparePageOne();
            return;
        }
        if (set && !set->taken()) {
            // Every other turn, the pages are counted as far as the rows
            // taken allow: "z N" follows the last row closely.
            if (std::exchange(m_countTurn, false) && countSlice(set.get()))
                return;
            // Another station holding the file (committing) is waited for
            // between turns, a few milliseconds apart; held that long in a
            // row, the next piece waits for it as any read does (within its
            // budget, refused past it).
            bool held = false;
            const bool tryOnly = !m_heldFor.isValid() || m_heldFor.elapsed() < heldTriesMs();
            const bool whole = set->takeStep(SliceMs, tryOnly ? &held : nullptr);
            // Taken again because the file changed (also by a piece that
            // found the file held once the set began again): the pages are
            // laid out anew from the set as it is now, and the page shown
            // drawn again once the set is whole.
            if (set->generation() != m_shownGeneration) {
                layOutAnew(set->generation());
                m_redraw = whole;
            }
            if (held) {
                if (!m_heldFor.isValid())
                    m_heldFor.start();
                ++m_heldTries;
                // The turns the file is held are the count's: the next try
                // comes at once after a slice of it, else a moment later.
                m_counting->setInterval(countSlice(set.get()) ? 0 : HeldRetryMs);
                return;
            }
            m_heldFor.invalidate();
            m_counting->setInterval(0);
            m_countTurn = true;
            showProgress();
            return;
        }
        // A set made whole by a page's reader after it began again (the
        // page shown took the rows it needed): laid out anew from it.
        if (set && set->generation() != m_shownGeneration)
            layOutAnew(set->generation());
        countSlice();
        if (m_report->pages().complete()) {
            m_counting->stop();
            render();
        } else {
            showProgress();
        }
    } catch (const lumo::Error &e) {
        m_counting->stop();
        // No half count stays: the pages laid out so far are dropped (a
        // page asked for later is laid out anew), and "z …" says no number.
        if (m_report && !m_report->pages().complete()) {
            m_report->pages().closeQueries();
            m_countFailed = true;
        }
        failed(QStringLiteral("RepPrint:Podglad"), e);
        render();
    }
}

// The pages laid out anew from the set as it is in `generation`.
void rapView::layOutAnew(int generation)
{
    m_report->relayout();
    ++m_layout;
    m_shownGeneration = generation;
}

// A slice of the count: at most m_slicePages pages, at most SliceMs. While
// the set is still being taken (`taking`), only pages whose rows are held
// already, with room for the largest page so far twice over and a batch
// of the store: the count does not take rows itself (a read of the shared
// file stays the take's, tried once a turn; only a page larger than that
// room would have its reader take the rows it lacks, as a page drawn does). A set read in its key's
// order has no row in its place before it is sorted: nothing is counted
// then. True when a page was laid out.
bool rapView::countSlice(const RowSet *taking)
{
    Pages &pages = m_report->pages();
    if (taking && (m_preparing || m_redraw || !taking->placesAsTaken() || taking->generation() != m_shownGeneration))
        return false;
    const int held = taking ? taking->takenCount() : 0;
    const int generation = taking ? taking->generation() : 0;
    const auto roomFor = [&] { return !taking || pages.nextRow() + 2 * m_pageRows + TakenAhead <= held; };
    const int from = pages.known();
    QElapsedTimer t;
    t.start();
    while (!pages.complete() && pages.known() - from < m_slicePages && t.elapsed() < SliceMs && roomFor()) {
        const int row = pages.nextRow();
        pages.reach(pages.known() + 1);
        m_pageRows = std::max(m_pageRows, pages.nextRow() - row);
    }
    // Should a page have needed rows past those held, its reader took them;
    // the set begun again meanwhile, the pages are laid out anew from it.
    if (taking && taking->generation() != generation) {
        layOutAnew(taking->generation());
        return true;
    }
    // The next slice: as many pages as fit in SliceMs at this pace.
    const int done = pages.known() - from;
    if (done > 0) {
        const double ms = std::max(t.nsecsElapsed() / 1e6, 0.01);
        m_slicePages = std::clamp(int(done * SliceMs / ms), 1, std::clamp(2 * done, 1, int(MaxSlicePages)));
    }
    return done > 0;
}

// How far the take and the count are, beside "z …", as long work says it
// ("liczenie stron: 1 200..."); at most every ProgressEveryMs.
void rapView::showProgress()
{
    if (m_countFailed)
        return;
    if (m_progressShown.isValid() && m_progressShown.elapsed() < ProgressEveryMs)
        return;
    m_progressShown.start();
    // Short beside the page box (the toolbar fits 800 pixels), whole to a
    // screen reader.
    const auto set = m_report->rowSet();
    const bool taking = set && !set->taken();
    const qint64 known = m_report->pages().known();
    const QString shown =
        taking ? QStringLiteral("odczyt danych...") : lumo::LongWorkText(QStringLiteral("liczenie"), known, -1);
    m_pageCount->setText(QStringLiteral("z … (%1)").arg(shown));
    m_pageCount->setAccessibleName(QStringLiteral("Liczba stron: %1")
                                       .arg(taking ? QStringLiteral("odczyt danych wydruku...")
                                                   : lumo::LongWorkText(QStringLiteral("liczenie stron"), known, -1)));
}

rapView::~rapView()
{
    // The report outlives the window (the print dialog keeps it): no query
    // of it stays open, and its set is whole.
    if (m_report) {
        takeRest();
        m_report->pages().closeQueries();
    }
}

void rapView::takeRest()
{
    // Only a set taken in one read holds the file until it is whole; a set
    // taken in short reads holds nothing once its read left open between
    // two turns is ended, and is taken on when used again. A set that
    // failed was said already.
    const auto set = m_report->rowSet();
    if (!set || set->failed())
        return;
    try {
        set->letGo();
        if (!set->holdsFile())
            return;
        m_report->rowCount();
    } catch (const lumo::Error &e) {
        lumo::ErrorReport(QStringLiteral("RepPrint:Podglad"), e);
    }
}

int rapView::pageCount() const { return m_report ? m_report->pageCount() : 0; }

void rapView::showPage(int page)
{
    page = std::max(1, page);
    // A page asked for while the printout is being prepared: taken now.
    if (m_preparing) {
        m_preparing = false;
        m_pageImage->setMargin(0);
    }
    if (m_report) {
        Pages &pages = m_report->pages();
        try {
            if (!pages.reach(page))
                page = std::max(1, pages.known());
        } catch (const lumo::Error &e) {
            failed(QStringLiteral("RepPrint:Podglad"), e);
            return;
        }
    }
    m_page = page;
    render();
}

void rapView::zoom(int level)
{
    if (level != ZoomPageWidth && level != ZoomWholePage)
        level = std::clamp(level, int(ZoomMin), int(ZoomMax));
    m_zoom = level;
    // the viewer tells the new zoom level to the zoom box
    if (level != ZoomPageWidth && level != ZoomWholePage)
        m_zoomBox->setCurrentText(QString::number(level));
    render();
}

double rapView::zoomPercent() const
{
    if (!m_report)
        return 100;
    const QSizeF page = m_report->pageSizeTwips() / TwipsPerInch * logicalDpiX(); // pixels at 100 %
    // The room without any scroll bar, whichever is shown now, less a grey
    // border around the page.
    const QSize room = m_viewer->roomWithoutBars() - QSize(2 * PageBorder, 2 * PageBorder);
    if (m_zoom == ZoomPageWidth) {
        const double whole = room.width() * 100.0 / page.width();
        if (page.height() * whole / 100.0 <= room.height())
            return std::max(1.0, whole);
        // Taller than the window: the page goes beside the vertical scroll bar.
        return std::max(1.0, (room.width() - m_viewer->verticalBarWidth()) * 100.0 / page.width());
    }
    if (m_zoom == ZoomWholePage)
        return std::max(1.0, std::min(room.width() * 100.0 / page.width(), room.height() * 100.0 / page.height()));
    return m_zoom;
}

void rapView::render()
{
    if (!m_report || m_dataFailure)
        return;
    if (m_preparing) {
        showPreparing();
        return;
    }
    // A page fitted to the window never scrolls across: no bar left over
    // from the zoom before.
    m_viewer->setHorizontalScrollBarPolicy(m_zoom == ZoomPageWidth || m_zoom == ZoomWholePage ? Qt::ScrollBarAlwaysOff
                                                                                              : Qt::ScrollBarAsNeeded);
    const double dpi = logicalDpiX() * zoomPercent() / 100.0;
    const Pages &pages = m_report->pages();
    // The page as it is shown already (the zoom set again to what it is,
    // a resize that leaves a fitted page its size) is not drawn again.
    const Drawn drawn{m_page, dpi, m_layout, pages.complete()};
    if (drawn != m_drawn) {
        QImage img;
        try {
            img = PageImage(*m_report, m_page, dpi);
            // No query stays open while the window waits.
            m_report->pages().closeDrawing();
        } catch (const lumo::Error &e) {
            failed(QStringLiteral("RepPrint:Podglad"), e);
            return;
        }
        const QSize size = img.size();
        // The picture handed over, not copied.
        m_pageImage->setPixmap(QPixmap::fromImage(std::move(img)));
        m_pageImage->resize(size);
        m_drawn = drawn;
    }
    m_pageBox->setText(QString::number(m_page));
    // How many pages, once they are counted (the count goes on after page 1;
    // a count that failed gives no number).
    const QString count = pages.complete() ? QString::number(pages.known()) : QStringLiteral("…");
    m_pageCount->setText(QStringLiteral("z %1").arg(count));
    m_pageCount->setAccessibleName(pages.complete() ? QStringLiteral("Liczba stron: %1").arg(count)
                                   : m_countFailed  ? QStringLiteral("Liczba stron: nieznana")
                                                    : QStringLiteral("Liczba stron: liczenie stron"));
    // The window tells a screen reader what it shows from its first page
    // on, not only once the pages are counted.
    const QString description =
        pages.complete() ? QStringLiteral("%1, strona %2 z %3").arg(m_report->documentName()).arg(m_page).arg(count)
                         : QStringLiteral("%1, strona %2, liczenie stron").arg(m_report->documentName()).arg(m_page);
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        if (isVisible()) {
            QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

void rapView::showEvent(QShowEvent *e)
{
    m_exportAction->setEnabled(bool(exportOut));
    QDialog::showEvent(e);
    // Counting starts once page 1 is painted in the window (or a moment
    // after the window is shown, should no paint come).
    if (m_report && !m_report->pages().complete() && !m_counting->isActive())
        QTimer::singleShot(PaintWaitMs, this, &rapView::startCounting);
    // Announced as soon as it is shown (with page 1, or being prepared):
    // the take and the count go on after.
    QAccessibleEvent shown(this, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&shown);
}

void rapView::startCounting()
{
    if (m_report && !m_dataFailure && !m_countFailed && !m_report->pages().complete() && !m_counting->isActive())
        m_counting->start();
}

bool rapView::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_pageImage && e->type() == QEvent::Paint && isVisible())
        QTimer::singleShot(0, this, &rapView::startCounting);
    return QDialog::eventFilter(o, e);
}

void rapView::command(const QString &tag)
{
    // A command of the preview (its print, its export) is an action of its
    // own, not part of the click that opened the preview.
    lumo::DatabaseAction action(lumo::BusyVerb::Read);
    setUpdatesEnabled(false);
    lumo::BusyCursor busy;
    if (tag == QLatin1String("Page")) {
        m_zoomBox->setCurrentText(QString());
        m_pageAction->setChecked(true);
        zoom(ZoomWholePage);
    } else if (tag == QLatin1String("Width")) {
        m_zoomBox->setCurrentText(QString());
        m_widthAction->setChecked(true);
        zoom(ZoomPageWidth);
    } else if (tag == QLatin1String("Prev")) {
        showPage(m_page - 1);
    } else if (tag == QLatin1String("First")) {
        showPage(1);
    } else if (tag == QLatin1String("Next")) {
        showPage(m_page + 1);
    } else if (tag == QLatin1String("Last")) {
        try {
            showPage(pageCount());
        } catch (const lumo::Error &e) {
            failed(QStringLiteral("RepPrint:Podglad"), e);
        }
    } else if (tag == QLatin1String("Print")) {
        setUpdatesEnabled(true);
        busy.restore();
        print();
    } else if (tag == QLatin1String("Eksport") && exportOut) {
        setUpdatesEnabled(true);
        busy.restore();
        exportOut();
    }
    m_pageBox->setText(QString::number(m_page));
    setUpdatesEnabled(true);
}

void rapView::pageBoxEntered()
{
    const auto v = numberOf(m_pageBox->text());
    if (!v || *v <= 0) {
        m_pageBox->setText(QString::number(m_page));
        return;
    }
    lumo::BusyCursor busy;
    // rounded to the nearest whole page, halves to the even one
    const double n = std::nearbyint(std::min(*v, 1e6));
    showPage(int(n));
    m_pageBox->selectAll();
}

void rapView::zoomBoxEntered()
{
    const auto v = numberOf(m_zoomBox->currentText());
    if (!v || *v <= 0)
        return;
    m_pageAction->setChecked(false);
    m_widthAction->setChecked(false);
    // the whole part of the value; a zoom outside 25..400 is brought inside
    zoom(int(std::clamp(std::trunc(*v), double(ZoomMin), double(ZoomMax))));
}

void rapView::print()
{
    if (!m_report)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 1);
    printer.setDocName(m_report->documentName());
    if (!lumo::desktop().setupPrinter(printer, 1, 9999, this))
        return; // cancelled: nothing printed, the preview stays
    PrintRange range;
    if (printer.printRange() == QPrinter::PageRange) {
        range.from = printer.fromPage();
        range.to = printer.toPage();
        // Pages the report does not have: refused before any job starts.
        const QString why = lumo::ZakresStronOdmowa(range.from, range.to, pageCount());
        if (!why.isEmpty()) {
            lumo::MsgBox(why, lumo::MsgButtons::Ok, lumo::MsgIcon::Exclamation, QString(), 1, this);
            return;
        }
    }
    range.collate = printer.collateCopies();
    range.copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    printer.setFullPage(true);
    try {
        lumo::BusyCursor busy;
        if (printOut)
            printOut(printer, range);
        else
            PrintPages(*m_report, printer, range);
        // The printer's edges may have laid the pages out anew: the page
        // shown is drawn again when next shown.
        m_drawn = Drawn{};
    } catch (const lumo::Error &e) {
        // A failed printout is told; the preview stays as it was.
        failed(QStringLiteral("RepPrint:Drukuj"), e);
    }
}

void rapView::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (m_zoom == ZoomPageWidth || m_zoom == ZoomWholePage)
        render();
}

void rapView::giveBack()
{
    if (oknoParent) {
        oknoParent->setEnabled(true);
        oknoParent->activateWindow();
        oknoParent->setFocus();
    }
    oknoParent = nullptr;
}

void rapView::closeEvent(QCloseEvent *e)
{
    hide();
    giveBack();
    QDialog::closeEvent(e);
}

void rapView::done(int r)
{
    m_counting->stop();
    if (m_report) {
        takeRest();
        m_report->pages().closeQueries();
    }
    hide();
    giveBack();
    QDialog::done(r);
}
