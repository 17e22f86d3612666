#include "lists/listgrid.h"

#include "lists/listmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace lumo {

namespace {

// Draws the marked rows as selected; the view itself selects nothing.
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
        QStyledItemDelegate::paint(p, o, index);
    }

private:
    ListGrid *m_grid;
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
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14); // the record selector column
}

void ListGrid::setListModel(ListModel *m)
{
    m_model = m;
    setModel(m);
    connect(m, &QAbstractItemModel::modelReset, this, &ListGrid::clearMarks);
}

bool ListGrid::isMarked(int row) const { return row >= 0 && size_t(row) < m_bits.size() && m_bits[row]; }

void ListGrid::markRow(int row)
{
    if (row < 0 || isMarked(row))
        return;
    if (size_t(row) >= m_bits.size())
        m_bits.resize(size_t(row) + 1024, 0);
    m_bits[row] = 1;
    m_marked.append(row);
    viewport()->update();
    emit marksChanged();
}

void ListGrid::unmarkAt(int index)
{
    if (index < 0 || index >= m_marked.size())
        return;
    const int row = m_marked.takeAt(index);
    if (size_t(row) < m_bits.size())
        m_bits[row] = 0;
    viewport()->update();
    emit marksChanged();
}

void ListGrid::unmarkRow(int row) { unmarkAt(int(m_marked.indexOf(row))); }

void ListGrid::clearMarks()
{
    if (m_marked.isEmpty())
        return;
    m_marked.clear();
    m_bits.clear();
    viewport()->update();
    emit marksChanged();
}

void ListGrid::markAll()
{
    if (!m_model)
        return;
    const int n = m_model->totalRows();
    m_bits.assign(size_t(n), 0);
    m_marked.clear();
    m_marked.reserve(n);
    for (int r = 0; r < n; ++r) {
        m_bits[r] = 1;
        m_marked.append(r);
    }
    viewport()->update();
    emit marksChanged();
}

int ListGrid::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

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
        if (next >= 0 && m_model && next >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
            m_model->fetchMore(QModelIndex());
        if (next >= 0 && model() && next < model()->rowCount()) {
            setCurrentRow(next);
            markRow(next);
            scrollTo(currentIndex());
        }
        return;
    }
    // The last row is wanted at once: every row becomes known (counted, not
    // read), and the view reads the last page from the end.
    if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier) && m_model)
        m_model->fetchAll();
    QTableView::keyPressEvent(e);
}

} // namespace lumo
