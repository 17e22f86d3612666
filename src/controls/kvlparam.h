#pragma once
// A grid of named parameters: one row per parameter with its caption and a
// value cell whose kind the row's control gives: "COMBO" (entries from an SQL
// text or "LIST v;t|v;t"), "DATE", "CLICK" (text with a tool button, for a
// picker), "NUMBER", anything else an editable text. Rows are counted from 1;
// Row 0 means no current row. Enter works as in a spreadsheet: on a row it
// starts the editing of its value (the focus goes into the cell), in a cell
// it ends it (the cell reads what was typed) and moves on to the next row;
// it never reaches the window's default button.
#include "controls/rowsource.h"

#include <QTableWidget>

namespace lumo {

struct KvlParamRow {
    QString caption;
    QString clause;  // "WHERE", "ORDER", "SORT", "PARAM" or empty
    QString control; // "COMBO", "DATE", "CLICK", "NUMBER" or text
    QVariant value;
    QString dataType; // "NUMBER", "TEXT", "DATE", ...
    int gridOption = 0;
    QString field;
    QString listSource;
    QString buttonText;
    float number1 = 0;
    float number2 = 0;
    QString key;       // a key kept with the row (not shown)
    QString nullText;  // what a combo shows for no value
    int maxLength = 0; // text cells: at most so many characters (0: no limit)
    QString group;
};

class KvlParam : public QTableWidget {
    Q_OBJECT
    Q_PROPERTY(int Row READ Row WRITE setRow)
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text)
    Q_PROPERTY(QString Slownik READ Slownik WRITE setSlownik)
public:
    explicit KvlParam(QWidget *parent = nullptr);

    void setColumnTitles(const QString &caption, const QString &value);
    // The database of the combo cells; nullptr (default) is the session's.
    void setDatabase(Database *db) { m_db = db; }
    QString Slownik() const { return m_slownik; }
    void setSlownik(const QString &t) { m_slownik = t; }

    // Adds a row from the eleven values the report parameters hand over;
    // returns its number. A combo whose rows cannot be read stays empty and
    // the error is thrown after the row was added.
    int AddItem(const QString &caption, const QString &clause, const QString &control, const QVariant &value,
                const QString &dataType, int gridOption, const QString &field, const QString &listSource,
                const QString &buttonText, float number1, float number2);
    int AddRow(const KvlParamRow &row);
    int Rows() const { return int(m_rows.size()); }
    // No rows.
    void Reset();
    // Re-reads the rows of every combo cell fed by SQL, keeping their values.
    void CmbRefresh();

    int Row() const;
    void setRow(int row);
    // Of the current row: its value (Null when it has none) and shown text.
    QVariant Value() const { return rowValue(Row()); }
    void setValue(const QVariant &v) { setRowValue(Row(), v); }
    QString Text() const { return rowText(Row()); }

    QVariant rowValue(int row) const;
    QString rowText(int row) const;
    void setRowValue(int row, const QVariant &v);
    const KvlParamRow &rowInfo(int row) const { return m_rows.at(row - 1); }
    // The value cell's widget (KvlCombo, KvlDate, KvlClick, KvlNumber or QLineEdit).
    QWidget *cell(int row) const;

signals:
    void ButtonClick(int row);
    void Change(int row);

protected:
    // Enter from the grid or from a cell's editor (which has handled it).
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The row whose value cell holds the focus widget (0: none).
    int editingRow() const;
    // The row made current and its value cell focused.
    void editRow(int row);

    QVector<KvlParamRow> m_rows;
    QString m_slownik;
    Database *m_db = nullptr;
};

} // namespace lumo
