#pragma once
// The grid of a list window: a table view over a ListModel with its own
// marked rows (kept as the documents' keys, in the order they were marked,
// shown highlighted; a re-read of the list keeps the marked documents it
// still holds). A left
// click with Shift, Ctrl or Alt marks the clicked row; Ctrl+Space or Insert
// marks or unmarks the current row; Shift with Up/Down marks the rows passed.
#include <QTableView>
#include <QSet>

namespace lumo {

class ListModel;

class ListGrid : public QTableView {
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);

    void setListModel(ListModel *m);
    ListModel *listModel() const { return m_model; }

    // The marked rows (where the marked documents stand now), in the order
    // they were marked; and the documents' keys.
    QList<int> markedRows() const;
    const QList<qint64> &markedKeys() const { return m_marked; }
    int markedCount() const { return int(m_marked.size()); }
    bool isMarked(int row) const;
    void markRow(int row);    // adds (a row already marked stays where it is)
    void unmarkAt(int index); // removes the item at that index of the list
    void unmarkRow(int row);
    void clearMarks();
    // A marked document that got another key (written anew by a save)
    // stays marked under it, in its place among the marks; to -1: it left
    // the list, and its mark goes.
    void rekeyMark(qint64 from, qint64 to);
    void markAll(); // every row of the result (reads them all)

    int currentRow() const;
    void setCurrentRow(int row);
    // The key of the current document (-1: none).
    qint64 currentKey() const;
    int firstVisibleRow() const;
    void setFirstVisibleRow(int row);
    int firstVisibleColumn() const;
    void setFirstVisibleColumn(int column);
    int rowAt(int y) const { return QTableView::rowAt(y); }
    // Cells drawn from the pictures kept of them (on by default; off: the
    // style draws every cell at every paint).
    bool cellPictures() const { return m_cellPictures; }
    void setCellPictures(bool on);

signals:
    void marksChanged();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // After a re-read: the marks of documents the list no longer holds go.
    void keepMarksListed();
    ListModel *m_model = nullptr;
    QList<qint64> m_marked;
    QSet<qint64> m_markSet;
    bool m_cellPictures = true;
    int m_verticalBarNeeded = -1; // whether the rows outgrew the grid when its bar was last laid out
};

} // namespace lumo
