/*
 * Keeps a one-row table of sums lined up under a list grid. table() builds the table and its two
 * side spacers on first use, and it connects the grid's column resizes and horizontal scrolling to
 * syncColumns and syncScroll. syncColumns and setCells call table() first, while cellText reads
 * nothing until the table exists. GridSumExecute aligns the columns, runs the sum statement and
 * formats its first row by each grid column's kind. It then hands the texts to setCells.
 */
#include "lists/sumrow.h"

#include "core/apperror.h"
#include "core/database.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace lumo {

// The row height is taken from the grid now, so later changes to the grid's default row height do
// not reach the sum row.
SumRow::SumRow(ListGrid *grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_rowHeight(grid->verticalHeader()->defaultSectionSize())
{
    setObjectName(QStringLiteral("pboxSuma"));
    // It stays hidden until GridSumActivate shows it.
    hide();
}

QTableWidget *SumRow::table() const
{
    if (m_sum)
        return m_sum;
    // Made when first shown or filled: most lists open without their sums.
    auto *self = const_cast<SumRow *>(this);
    auto *l = new QHBoxLayout(self);
    l->setContentsMargins(0, 2, 0, 0);
    l->setSpacing(0);
    m_left = new QWidget(self);
    m_sum = new QTableWidget(1, 0, self);
    m_sum->setObjectName(QStringLiteral("gridSuma"));
    m_sum->setAccessibleName(QStringLiteral("Suma"));
    m_sum->horizontalHeader()->hide();
    m_sum->verticalHeader()->hide();
    m_sum->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sum->setFocusPolicy(Qt::NoFocus);
    m_sum->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sum->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sum->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_sum->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // The height is one row plus the top and bottom frame: a 20 px row with a 1 px frame gives 22.
    m_sum->setFixedHeight(m_sum->verticalHeader()->defaultSectionSize() + 2 * m_sum->frameWidth());
    m_right = new QWidget(self);
    l->addWidget(m_left);
    l->addWidget(m_sum, 1);
    l->addWidget(m_right);
    // Children added to a widget that is already shown stay hidden until they are shown
    // explicitly.
    if (isVisible()) {
        m_left->show();
        m_sum->show();
        m_right->show();
    }
    // These connections are made once, because every later call returns early at the top.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, self, [self] { self->syncColumns(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, self, [self] { self->syncScroll(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::rangeChanged, self, [self] { self->syncScroll(); });
    return m_sum;
}

void SumRow::syncColumns()
{
    table();
    // Without a model the sum row gets zero columns.
    const int n = m_grid->model() ? m_grid->model()->columnCount() : 0;
    if (m_sum->columnCount() != n)
        m_sum->setColumnCount(n);
    for (int c = 0; c < n; ++c) {
        const bool hidden = m_grid->isColumnHidden(c);
        m_sum->setColumnHidden(c, hidden);
        if (!hidden)
            m_sum->setColumnWidth(c, m_grid->columnWidth(c));
    }
    // The left spacer covers the grid's row header and frame, so sum column 0 starts under grid
    // column 0.
    m_left->setFixedWidth(m_grid->verticalHeader()->width() + m_grid->frameWidth());
    m_right->setFixedWidth(m_grid->verticalScrollBar()->isVisible()
                               ? m_grid->verticalScrollBar()->width() + m_grid->frameWidth()
                               : m_grid->frameWidth());
    syncScroll();
}

// This needs m_sum to exist, so it is reached only through syncColumns or the connections table()
// makes.
void SumRow::syncScroll()
{
    QScrollBar *s = m_sum->horizontalScrollBar();
    // The range is widened to at least the grid's maximum first, so setValue is not clamped below
    // the grid's offset.
    s->setRange(0, qMax(s->maximum(), m_grid->horizontalScrollBar()->maximum()));
    s->setValue(m_grid->horizontalScrollBar()->value());
}

QString SumRow::cellText(int column) const
{
    // Before table() has run there are no cells, so every column reads as empty.
    if (!m_sum)
        return QString();
    const QTableWidgetItem *i = m_sum->item(0, column);
    return i ? i->text() : QString();
}

void SumRow::setCells(const QStringList &texts)
{
    table();
    // Every sum column gets a fresh item, and columns beyond the given texts get empty text.
    for (int c = 0; c < m_sum->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(c < texts.size() ? texts[c] : QString());
        const ListModel *m = m_grid->listModel();
        const ColumnKind k = m ? m->kind(c) : ColumnKind::Auto;
        // Money and Number columns are right-aligned, and so is any text starting with a digit;
        // "Razem" in an Auto column stays left.
        if (k == ColumnKind::Money || k == ColumnKind::Number
            || (c < texts.size() && !texts[c].isEmpty() && texts[c][0].isDigit()))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_sum->setItem(0, c, item);
    }
}

void GridSumActivate(bool show, ListGrid *grid, SumRow *sum)
{
    if (!grid || !sum)
        return;
    if (show) {
        // Columns are synced before showing, so the row appears already aligned.
        sum->syncColumns();
        sum->show();
    } else {
        sum->hide();
    }
}

void GridSumExecute(Database &db, const QString &sumSelect, const ListQuery &list, ListGrid *grid, SumRow *sum)
{
    if (!grid || !sum)
        return;
    try {
        // Syncing first makes the column count match the model, so setCells writes one item per
        // grid column.
        sum->syncColumns();
        Statement st(db, list.sqlWithSelect(sumSelect));
        st.bindAll(list.params());
        QStringList texts;
        const ListModel *m = grid->listModel();
        // Only the first result row is read; with no row the texts stay empty and setCells blanks
        // every cell.
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i)
                texts << FormatCell(st.value(i), m ? m->kind(i) : ColumnKind::Auto);
        }
        sum->setCells(texts);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("GridSumExecute"), e);
    }
}

} // namespace lumo
