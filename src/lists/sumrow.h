#pragma once
// The sum row under a list grid: one row of counts and sums whose cells stand
// under the grid's columns (same widths, hidden columns hidden, scrolled with
// the grid). The values come from the window's sum query: its own select list
// over the list query's sources and conditions (kept as parts, never cut out
// of the query text), each value formatted as its grid column shows values.
#include <QWidget>

class QTableWidget;

namespace lumo {

class Database;
class ListGrid;
struct ListQuery;

class SumRow : public QWidget {
    Q_OBJECT
public:
    explicit SumRow(ListGrid *grid, QWidget *parent = nullptr);

    QTableWidget *gridSuma() const { return table(); }
    // The shown text of the cell under grid column i.
    QString cellText(int column) const;
    void setCells(const QStringList &texts);
    // Follows the grid's columns and scrolling.
    void syncColumns();

private:
    void syncScroll();
    QTableWidget *table() const;
    ListGrid *m_grid;
    int m_rowHeight; // the grid's row height as the window was made
    mutable QTableWidget *m_sum = nullptr;
    mutable QWidget *m_left = nullptr;
    mutable QWidget *m_right = nullptr;
};

// Shows or hides the sum row (the window's widget box).
void GridSumActivate(bool show, ListGrid *grid, SumRow *sum);
// Runs the sum select over the list query's sources and conditions and fills
// the sum row. Reports failures under "GridSumExecute" and changes nothing then.
void GridSumExecute(Database &db, const QString &sumSelect, const ListQuery &list, ListGrid *grid, SumRow *sum);

} // namespace lumo
