#pragma once
// The rows of a list window: a query kept in parts (select list, sources,
// conditions with their bound values, order) and a table model over a
// Recordset of it that fetches rows as the view scrolls. Column i is field i
// of the query; each column is shown by its kind (amounts with Currency's
// formatting, dates dd.MM.yyyy, Yes/No as "Tak"/"Nie").
#include "core/database.h"
#include "core/recordset.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>

namespace lumo {

// One condition of a WHERE clause with the values of its placeholders.
struct ListCondition {
    QString sql; // "kadok.Inddok = ?" (no leading AND)
    QVariantList params;
};

struct ListQuery {
    QString select; // the select list, without SELECT
    QString from;   // the sources, without FROM
    QVector<ListCondition> conditions;
    QString orderBy; // without ORDER BY; empty: none

    QString whereText() const; // "a AND b" or ""
    QVariantList params() const;
    QString sql() const; // the whole statement
    // The same sources and conditions under another select list (no order).
    QString sqlWithSelect(const QString &selectList) const;
};

enum class ColumnKind { Auto, Text, Number, Money, Date, DateTime, YesNo };

// The text a value is shown as in a column of that kind; Null gives "".
QString FormatCell(const QVariant &v, ColumnKind kind);

// A stored value as the program's own type: in a Money column the stored
// units (or a text amount) as a Currency; anything else as it is.
QVariant TypedCell(const QVariant &v, ColumnKind kind);

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject *parent = nullptr);
    ~ListModel() override;

    // Runs the query on db; the first rows are read at once, the rest as the
    // view asks for them. Throws Error (the model is then empty).
    void setQuery(Database &db, const ListQuery &q);
    void clear();
    const ListQuery &query() const { return m_query; }
    Recordset *recordset() { return m_rs.get(); }

    // Captions shown in the header (missing ones: the field names).
    void setCaptions(const QStringList &captions) { m_captions = captions; }
    QString caption(int column) const;
    // Kinds chosen by the window; Auto (or missing) columns take the kind the
    // query's source column has in the schema.
    void setColumnKinds(const QVector<ColumnKind> &kinds) { m_declared = kinds; }
    ColumnKind kind(int column) const;

    // Columns whose text of several lines is shown on one line, the lines
    // joined by ", " (the cell only: cellText, copying and finding keep the
    // stored lines).
    void setJoinedLineColumns(const QList<int> &columns) { m_joined = columns; }
    QString displayText(int row, int column) const;

    QVariant value(int row, int column) const;   // the stored value
    QString cellText(int row, int column) const; // as shown
    // The stored value as plain text, for other programs: amounts without
    // grouping or trailing zeros ("1234567,89", "100,5", "7"); the rest as shown.
    QString plainText(int row, int column) const;
    // Every row of the result (reads the rest now).
    int totalRows();
    void fetchAll();
    int batchSize() const { return m_batch; }
    void setBatchSize(int n) { m_batch = qMax(1, n); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void grow(int target);
    void detectKinds(Database &db);

    ListQuery m_query;
    std::unique_ptr<Recordset> m_rs;
    int m_rows = 0;     // rows the view knows
    bool m_done = true; // every row is known
    int m_batch = 256;
    int m_cols = 0;
    QStringList m_captions;
    QVector<ColumnKind> m_declared;
    QVector<ColumnKind> m_kinds; // detected
    QList<int> m_joined;
};

// The lines of a text joined by ", " (blank lines left out).
QString JoinLines(const QString &text);

} // namespace lumo
