#include "lists/listgrid.h"

#include "lists/listmodel.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace lumo {

namespace {

// What a cell shows and how: the text, the look (selected, current, the
// window active), its size and alignment, the colour under it.
struct CellLook {
    QString text;
    QSize size;
    int state = 0, align = 0, features = 0, elide = 0;
    QRgb base = 0;
    qreal ratio = 1;
    bool operator==(const CellLook &o) const
    {
        return text == o.text && size == o.size && state == o.state && align == o.align && features == o.features
               && elide == o.elide && base == o.base && ratio == o.ratio;
    }
};
size_t qHash(const CellLook &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.size.width(), k.size.height(), k.state, k.align, k.base);
}

// Draws the marked rows as selected; the view itself selects nothing. A
// cell is drawn by the style once into a picture of its own, kept by what
// it shows: a repaint after the rows moved (a save, a scroll, the window
// active again) draws most cells from their pictures instead of laying out
// their text again.
class MarkDelegate : public QStyledItemDelegate {
public:
    explicit MarkDelegate(ListGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        if (m_grid->isMarked(index.row()))
            o.state |= QStyle::State_Selected;
        else
            o.state &= ~QStyle::State_Selected;
        initStyleOption(&o, index);
        const QWidget *w = o.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // Only a plain cell over the grid's own background: no icon, box,
        // background or text colour, font or direction of its own (the
        // picture's key holds none of them), no alternate rows, the grid
        // enabled.
        if (!m_grid->cellPictures() || o.rect.isEmpty() || !(o.state & QStyle::State_Enabled)
            || (o.features
                & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                   | QStyleOptionViewItem::Alternate))
            || o.backgroundBrush.style() != Qt::NoBrush || index.data(Qt::ForegroundRole).isValid()
            || index.data(Qt::FontRole).isValid() || o.direction != (w ? w->layoutDirection() : o.direction)) {
            style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
            return;
        }
        // The grid's background under the cell, as the view paints it.
        const QColor base =
            o.palette.color(o.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive, QPalette::Base);
        const qreal ratio = p->device() ? p->device()->devicePixelRatio() : 1;
        CellLook look{o.text,          o.rect.size(),        int(o.state), int(o.displayAlignment),
                      int(o.features), int(o.textElideMode), base.rgba(),  ratio};
        auto it = m_pictures.constFind(look);
        if (it == m_pictures.constEnd()) {
            QPixmap picture(o.rect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(base);
            QPainter pp(&picture);
            QStyleOptionViewItem at(o);
            at.rect = QRect(QPoint(0, 0), o.rect.size());
            style->drawControl(QStyle::CE_ItemViewItem, &at, &pp, w);
            pp.end();
            const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
            if (m_bytes + bytes > kPictureBytes)
                forget();
            m_bytes += bytes;
            it = m_pictures.insert(look, picture);
        }
        p->drawPixmap(o.rect.topLeft(), *it);
    }
    // The pictures drawn in another font, palette or style go.
    void forget() const
    {
        m_pictures.clear();
        m_bytes = 0;
    }

private:
    static constexpr qint64 kPictureBytes = 8 << 20; // a few screens of cells
    ListGrid *m_grid;
    mutable QHash<CellLook, QPixmap> m_pictures;
    mutable qint64 m_bytes = 0;
};

} // namespace

ListGrid::ListGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new MarkDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // A click on a column's caption sorts the list by it: it does not make
    // the top row's cell of that column current first (the sort keeps the
    // document the user stood on).
    disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14); // the record selector column
    // The scroll area lays out its scroll bars again after every change of
    // a scroll bar's range, and that paints both bars and the frame again:
    // over a long list a row added or gone would cost that each time. The
    // vertical bar is laid out only when it comes or goes.
    disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int min, int max) {
        const int needed = max > min ? 1 : 0;
        if (needed != m_verticalBarNeeded) {
            m_verticalBarNeeded = needed;
            QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars", Qt::QueuedConnection);
        }
    });
}

void ListGrid::setCellPictures(bool on)
{
    m_cellPictures = on;
    if (auto *d = dynamic_cast<MarkDelegate *>(itemDelegate()))
        d->forget();
    viewport()->update();
}

void ListGrid::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        if (auto *d = dynamic_cast<MarkDelegate *>(itemDelegate()))
            d->forget();
    QTableView::changeEvent(e);
}

void ListGrid::setListModel(ListModel *m)
{
    m_model = m;
    setModel(m);
    // A list's other keys are read once its first page is on the screen.
    m->setReadsKeysAfterPaint(true);
    connect(m, &QAbstractItemModel::modelReset, this, &ListGrid::keepMarksListed);
    // A mark is let go only once every key of the list has been read.
    connect(m, &ListModel::keysCompleted, this, &ListGrid::keepMarksListed);
}

void ListGrid::keepMarksListed()
{
    if (m_marked.isEmpty() || (m_model && !m_model->keysComplete()))
        return;
    QSet<qint64> listed;
    if (m_model)
        for (qint64 k : m_model->keys())
            if (m_markSet.contains(k))
                listed.insert(k);
    if (listed.size() == m_marked.size())
        return;
    QList<qint64> kept;
    for (qint64 k : std::as_const(m_marked))
        if (listed.contains(k))
            kept << k;
    m_marked = kept;
    m_markSet = listed;
    viewport()->update();
    emit marksChanged();
}

bool ListGrid::isMarked(int row) const
{
    return m_model && !m_markSet.isEmpty() && m_markSet.contains(m_model->keyAt(row));
}

QList<int> ListGrid::markedRows() const
{
    QList<int> rows;
    if (!m_model || m_marked.isEmpty())
        return rows;
    QHash<qint64, int> at;
    const ListKeys &keys = m_model->allKeys();
    for (size_t r = 0; r < keys.size() && at.size() < m_markSet.size(); ++r)
        if (m_markSet.contains(keys[r]))
            at.insert(keys[r], int(r));
    for (qint64 k : m_marked)
        if (at.contains(k))
            rows << at.value(k);
    return rows;
}

void ListGrid::markRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || isMarked(row))
        return;
    const qint64 k = m_model->keyAt(row);
    m_marked.append(k);
    m_markSet.insert(k);
    viewport()->update();
    emit marksChanged();
}

void ListGrid::unmarkAt(int index)
{
    if (index < 0 || index >= m_marked.size())
        return;
    m_markSet.remove(m_marked.takeAt(index));
    viewport()->update();
    emit marksChanged();
}

void ListGrid::unmarkRow(int row)
{
    if (m_model && row >= 0)
        unmarkAt(int(m_marked.indexOf(m_model->keyAt(row))));
}

void ListGrid::clearMarks()
{
    if (m_marked.isEmpty())
        return;
    m_marked.clear();
    m_markSet.clear();
    viewport()->update();
    emit marksChanged();
}

void ListGrid::rekeyMark(qint64 from, qint64 to)
{
    const int at = from >= 0 ? int(m_marked.indexOf(from)) : -1;
    if (at < 0 || from == to)
        return;
    m_markSet.remove(from);
    if (to >= 0 && !m_markSet.contains(to)) {
        m_marked[at] = to;
        m_markSet.insert(to);
    } else {
        m_marked.removeAt(at);
    }
    viewport()->update();
    emit marksChanged();
}

void ListGrid::markAll()
{
    if (!m_model)
        return;
    const ListKeys &keys = m_model->allKeys();
    m_marked = QList<qint64>(keys.begin(), keys.end());
    m_markSet = QSet<qint64>(keys.begin(), keys.end());
    viewport()->update();
    emit marksChanged();
}

int ListGrid::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

qint64 ListGrid::currentKey() const { return m_model ? m_model->keyAt(currentRow()) : qint64(-1); }

void ListGrid::setCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : qMax(0, firstVisibleColumn());
    setCurrentIndex(model()->index(row, col));
}

int ListGrid::firstVisibleRow() const
{
    const int r = QTableView::rowAt(0);
    return r < 0 ? 0 : r;
}

void ListGrid::setFirstVisibleRow(int row)
{
    if (row >= 0)
        verticalScrollBar()->setValue(row);
}

int ListGrid::firstVisibleColumn() const
{
    const int c = columnAt(0);
    return c < 0 ? 0 : c;
}

void ListGrid::setFirstVisibleColumn(int column)
{
    if (column < 0 || !model() || column >= model()->columnCount())
        return;
    horizontalScrollBar()->setValue(columnViewportPosition(column) + horizontalOffset());
}

void ListGrid::mousePressEvent(QMouseEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->button() == Qt::LeftButton && mods) {
        const int row = rowAt(int(e->position().y()));
        if (row >= 0) {
            setCurrentRow(row);
            markRow(row);
        }
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void ListGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    if (m_model)
        m_model->painted();
}

void ListGrid::keyPressEvent(QKeyEvent *e)
{
    const int row = currentRow();
    if ((e->key() == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) || e->key() == Qt::Key_Insert) {
        if (row >= 0) {
            if (isMarked(row))
                unmarkRow(row);
            else
                markRow(row);
        }
        return;
    }
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && (e->modifiers() & Qt::ShiftModifier)) {
        if (row >= 0)
            markRow(row);
        const int next = row + (e->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && model() && next < model()->rowCount()) {
            setCurrentRow(next);
            markRow(next);
            scrollTo(currentIndex());
        }
        return;
    }
    // Ctrl+End goes to the list's last row: the last page of keys is read
    // first (the keys between follow in the background).
    if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier) && m_model)
        m_model->readLastPage();
    QTableView::keyPressEvent(e);
}

} // namespace lumo
