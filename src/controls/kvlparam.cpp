/*
 * A two-column grid of report parameters: each row has a read-only caption and, in column 1, an
 * editor widget chosen by the row's control kind. Row descriptions are kept in m_rows beside the
 * table, and Rows() counts m_rows, so AddRow() and Reset() change both together. Every read or
 * write of a value goes through cell(), and then through qobject_cast in a fixed order of widget
 * kinds. Editor signals are turned into Change(row) or ButtonClick(row) using the row's 1-based
 * number. Enter is caught in keyPressEvent() to move editing row by row.
 */
#include "controls/kvlparam.h"

#include <QAbstractButton>

#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace lumo {

KvlParam::KvlParam(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setColumnTitles(QStringLiteral("Parametr"), QStringLiteral("Wartość"));
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void KvlParam::setColumnTitles(const QString &caption, const QString &value)
{
    setHorizontalHeaderLabels({caption, value});
}

int KvlParam::AddItem(const QString &caption, const QString &clause, const QString &control, const QVariant &value,
                      const QString &dataType, int gridOption, const QString &field, const QString &listSource,
                      const QString &buttonText, float number1, float number2)
{
    KvlParamRow r;
    r.caption = caption;
    r.clause = clause;
    r.control = control;
    r.value = value;
    r.dataType = dataType;
    r.gridOption = gridOption;
    r.field = field;
    r.listSource = listSource;
    r.buttonText = buttonText;
    r.number1 = number1;
    r.number2 = number2;
    return AddRow(r);
}

namespace {

// A screen reader names a row's editor (and the editing parts inside it) by
// the row's caption (a drop-down list, which the desktop's screen readers
// name by its value, also describes itself by it); a picker's button says
// what it picks for.
void nameEditor(QWidget *w, const QString &caption)
{
    w->setAccessibleName(caption);
    w->setAccessibleDescription(caption);
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        e->setAccessibleName(caption);
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        b->setAccessibleName(caption + QStringLiteral(": wybierz"));
}

} // namespace

int KvlParam::AddRow(const KvlParamRow &row)
{
    // The description is stored first and the table row is inserted at the old rowCount().
    // Example: with 2 rows, at is 2 and the new row is number 3.
    m_rows.push_back(row);
    const int at = rowCount();
    const int number = at + 1;
    insertRow(at);
    auto *cap = new QTableWidgetItem(row.caption);
    cap->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(at, 0, cap);

    const QString kind = row.control.toUpper();
    // The 1-based number is captured, so each editor's signal reports its own row.
    auto changed = [this, number] { emit Change(number); };
    if (kind == QLatin1String("COMBO")) {
        auto *c = new KvlCombo;
        nameEditor(c, row.caption);
        c->setDatabase(m_db);
        c->setNullstring(row.nullText);
        c->setCanbenull(true);
        c->setBlockClick(true);
        // The cell widget is placed and connected before refresh(), so a refresh that throws
        // leaves a working, empty combo in the row.
        setCellWidget(at, 1, c);
        connect(c, &KvlCombo::activated, this, changed);
        c->setSql(row.listSource);
        // Only SQL sources are read here; a fixed "LIST" source is not refreshed.
        if (!IsFixedList(row.listSource))
            c->refresh(); // may throw: the row stays with an empty list
        c->setValue(row.value);
    } else if (kind == QLatin1String("DATE")) {
        auto *d = new KvlDate;
        nameEditor(d, row.caption);
        d->setValue(row.value);
        setCellWidget(at, 1, d);
        connect(d, &KvlDate::Change, this, changed);
    } else if (kind == QLatin1String("CLICK")) {
        auto *k = new KvlClick;
        nameEditor(k, row.caption);
        k->setButtonText(row.buttonText.isEmpty() ? QStringLiteral("...") : row.buttonText);
        k->setValue(row.value);
        setCellWidget(at, 1, k);
        // The row is made current before ButtonClick, so a handler that reads Row() or Value()
        // sees the clicked row.
        connect(k, &KvlClick::ButtonClick, this, [this, number] {
            setRow(number);
            emit ButtonClick(number);
        });
        connect(k, &KvlClick::Change, this, changed);
        // Typing over a picked entry drops its key: the cell holds what it shows.
        connect(k->edit(), &QLineEdit::textEdited, k, [k] { k->setValue(QVariant()); });
    } else if (kind == QLatin1String("NUMBER")) {
        auto *n = new KvlNumber;
        nameEditor(n, row.caption);
        // With mask "#0" there are no decimals: a typed fraction is refused and Value() gives a
        // qint64.
        n->setMask(QStringLiteral("#0"));
        n->setValue(row.value);
        setCellWidget(at, 1, n);
        connect(n, &KvlNumber::Change, this, changed);
    } else {
        auto *t = new QLineEdit;
        nameEditor(t, row.caption);
        if (row.maxLength > 0)
            t->setMaxLength(row.maxLength);
        t->setText(row.value.toString());
        setCellWidget(at, 1, t);
        connect(t, &QLineEdit::textEdited, this, changed);
    }
    return number;
}

void KvlParam::keyPressEvent(QKeyEvent *e)
{
    // Return, or keypad Enter, counts only with no modifier besides the keypad flag. Shift+Enter
    // and similar keys go to the table.
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                       && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter || Rows() == 0) {
        QTableWidget::keyPressEvent(e);
        return;
    }
    // The key stays in the grid: a dialog's default button never acts on it.
    e->accept();
    const int row = editingRow();
    // Example with 5 rows: if the focus is on the grid and row 3 is current, row 3 is edited; with
    // no current row, row 1 is edited. Focus in row 2's editor moves to row 3, and focus in row 5
    // returns to the grid.
    if (row == 0)
        editRow(Row() >= 1 ? Row() : 1); // on a row: its value is edited
    else if (row < Rows())
        editRow(row + 1); // the editor has read its value: on to the next row
    else {
        setRow(row); // the last row: back on the grid
        setFocus(Qt::OtherFocusReason);
    }
}

int KvlParam::editingRow() const
{
    // The window's focus widget matches a row when it is the value cell itself or sits inside it,
    // such as a KvlClick's text part.
    QWidget *f = window()->focusWidget();
    if (!f)
        return 0;
    for (int r = 1; r <= Rows(); ++r)
        if (QWidget *w = cell(r); w && (w == f || w->isAncestorOf(f)))
            return r;
    return 0;
}

void KvlParam::editRow(int row)
{
    setRow(row);
    QWidget *w = cell(row);
    if (!w)
        return;
    // For a KvlClick, its text part gets the focus instead of the outer widget.
    if (auto *k = qobject_cast<KvlClick *>(w))
        w = k->edit();
    w->setFocus(Qt::TabFocusReason); // a text is selected whole, to be typed over
}

void KvlParam::Reset()
{
    // The table rows and m_rows are cleared together so that Rows() keeps matching the table.
    setRowCount(0);
    m_rows.clear();
}

void KvlParam::CmbRefresh()
{
    // Combos fed by fixed lists are skipped, since they have nothing to re-read.
    for (int r = 1; r <= Rows(); ++r)
        if (auto *c = qobject_cast<KvlCombo *>(cell(r)); c && !IsFixedList(c->sql()))
            c->refresh();
}

// With no current cell, currentRow() is -1, so Row() is 0.
int KvlParam::Row() const { return currentRow() + 1; }

void KvlParam::setRow(int row)
{
    // A number outside 1..rowCount clears the current cell, so Row() then reads 0.
    if (row >= 1 && row <= rowCount())
        setCurrentCell(row - 1, 1);
    else
        setCurrentCell(-1, -1);
}

// For row 0 or out of range this gives nullptr, so rowValue() returns Null, rowText() returns
// empty and setRowValue() does nothing.
QWidget *KvlParam::cell(int row) const { return row >= 1 && row <= rowCount() ? cellWidget(row - 1, 1) : nullptr; }

QVariant KvlParam::rowValue(int row) const
{
    QWidget *w = cell(row);
    if (auto *c = qobject_cast<KvlCombo *>(w))
        return c->Value();
    if (auto *d = qobject_cast<KvlDate *>(w))
        return d->Value();
    // A picked key wins. Without one, the typed text is the value, and empty text gives Null.
    if (auto *k = qobject_cast<KvlClick *>(w)) {
        if (k->Value().isValid() && !k->Value().isNull())
            return k->Value();
        return k->Text().isEmpty() ? QVariant() : QVariant(k->Text());
    }
    // KvlNumber derives from QLineEdit, so it is tested first; otherwise its shown text would be
    // returned instead of its value.
    if (auto *n = qobject_cast<KvlNumber *>(w))
        return n->Value();
    if (auto *t = qobject_cast<QLineEdit *>(w))
        return t->text().isEmpty() ? QVariant() : QVariant(t->text());
    return QVariant();
}

QString KvlParam::rowText(int row) const
{
    QWidget *w = cell(row);
    // A combo with no value gives empty text even while it shows its nullText.
    if (auto *c = qobject_cast<KvlCombo *>(w))
        return c->Value().isValid() ? c->Text() : QString();
    if (auto *d = qobject_cast<KvlDate *>(w))
        return d->text();
    if (auto *k = qobject_cast<KvlClick *>(w))
        return k->Text();
    // A KvlNumber also ends here and gives its formatted text.
    if (auto *t = qobject_cast<QLineEdit *>(w))
        return t->text();
    return QString();
}

void KvlParam::setRowValue(int row, const QVariant &v)
{
    QWidget *w = cell(row);
    // As in rowValue(), KvlNumber is tried before QLineEdit, so the value goes through ToAmount()
    // rather than being set as raw text.
    if (auto *c = qobject_cast<KvlCombo *>(w))
        c->setValue(v);
    else if (auto *d = qobject_cast<KvlDate *>(w))
        d->setValue(v);
    else if (auto *k = qobject_cast<KvlClick *>(w))
        k->setValue(v);
    else if (auto *n = qobject_cast<KvlNumber *>(w))
        n->setValue(v);
    else if (auto *t = qobject_cast<QLineEdit *>(w))
        t->setText(v.toString());
}

} // namespace lumo
