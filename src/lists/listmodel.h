#pragma once
// The rows of a list window: a query kept in parts (select list, sources,
// conditions with their bound values, order) and a table model over it that
// reads the rows where the view looks. Column i is field i of the query; each
// column is shown by its kind (amounts with Currency's formatting, dates
// dd.MM.yyyy, Yes/No as "Tak"/"Nie").
//
// The view learns of the rows in batches as it scrolls (canFetchMore /
// fetchMore), or of all of them at once (fetchAll: their count, taken by the
// engine, without reading them), as Ctrl+End wants. The rows themselves are
// read a page at a time and only a bounded number of pages is kept. Each
// reading is short: a page (or the run of pages one action asks for) is read
// from the nearer end by its position (LIMIT/OFFSET, the order turned round
// from the end) and its statement goes back reset at once, so that between
// two actions the list holds no read of the shared file and another station
// can save. The order is made total by every column after the list's own
// order, so that rows read forwards and backwards meet without a row shown
// twice or left out.
#include "core/database.h"

#include <QAbstractTableModel>
#include <QHash>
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
    // The count of its rows, without the joins that cannot change it (a
    // LEFT JOIN of a table by its own key, when no condition names that table).
    QString countSql() const;
};

// An ORDER BY list read backwards: each item's direction turned ("a, b DESC"
// gives "a DESC, b ASC"); commas inside brackets and quotes are no separators.
QString ReversedOrder(const QString &orderBy);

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
    // The query as run: its order made total by every column after the
    // list's own order.
    const ListQuery &query() const { return m_query; }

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

    // The stored value (read now when its page is not kept; invalid for a
    // row the view does not know or when the reading fails).
    QVariant value(int row, int column) const;
    QString cellText(int row, int column) const; // as shown
    // The stored value as plain text, for other programs: amounts without
    // grouping or trailing zeros ("1234567,89", "100,5", "7"); the rest as shown.
    QString plainText(int row, int column) const;
    // Every row of the result made known to the view (their count is taken,
    // the rows are read as they are shown); totalRows gives that count.
    int totalRows();
    void fetchAll();
    // Whether some row of the result also meets the condition (true when
    // that cannot be asked): a search for a row that is not there then
    // reads nothing.
    bool hasRow(const ListCondition &c) const;
    int batchSize() const { return m_batch; }
    void setBatchSize(int n) { m_batch = qMax(1, n); }
    // Rows read a page at a time; at most pagesKept pages are held.
    static constexpr int pageRows = 256;
    static constexpr int pagesKept = 40;
    // Paging on, at most this many pages are read in one reading.
    static constexpr int runPages = 16;
    int pagesHeld() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Page {
        QVector<QVariant> cells; // rows * columns, row by row
        int rows = 0;
        quint64 used = 0;
    };
    // The rows up to target known to the view (without telling it).
    int reach(int target);
    // The page of the row, read when it is not kept (nullptr, or with
    // rethrow the Error, when the reading fails).
    const Page *pageOf(int row, bool rethrow = false) const;
    void readPages(int firstPage, int lastPage) const;
    Page &keep(int index, Page &&page) const;
    void detectKinds(sqlite3_stmt *st);
    void reset();

    Database *m_db = nullptr;
    ListQuery m_query;
    QVariantList m_params;
    QString m_forwardSql, m_backwardSql; // the whole order each way; no backward one without an order
    int m_rows = 0;                      // rows the view knows
    int m_batch = 256;
    int m_cols = 0;
    QStringList m_names;
    mutable int m_total = -1; // rows of the result; -1: not known yet
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    mutable int m_lastRead = -2; // the page a reading ended at, going on in its direction
    mutable int m_run = 1;       // pages of the last reading
    QStringList m_captions;
    QVector<ColumnKind> m_declared;
    QVector<ColumnKind> m_kinds; // detected
    QList<int> m_joined;
};

// The lines of a text joined by ", " (blank lines left out).
QString JoinLines(const QString &text);

} // namespace lumo
