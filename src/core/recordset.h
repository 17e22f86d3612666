#pragma once
// The record-at-a-time API the windows are written in: open a query with bound
// parameters, move through its rows, read fields by name (case-insensitive)
// or index, and on a single table add, edit and delete rows.
#include "core/currency.h"
#include "core/database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QVector>

namespace lumo {

class Recordset {
public:
    enum class EditMode { None, Edit, AddNew };

    explicit Recordset(Database &db);
    ~Recordset();

    // A read-only result of any SELECT.
    void open(const QString &sql, const QVariantList &params = {});
    // An updatable set of rows of one table: SELECT * FROM table [WHERE where] [ORDER BY orderBy].
    void openTable(const QString &table, const QString &where = QString(), const QVariantList &params = {},
                   const QString &orderBy = QString());
    bool isOpen() const;
    void close();
    // Runs the query again with the same parameters; stays on the first row.
    void requery();

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    void move(int absolutePosition); // 0-based
    int absolutePosition() const;    // -1 on EOF/BOF
    int recordCount();               // all rows of the result

    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when unknown
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // The current row's value (the edit buffer while editing). An unknown
    // field throws Error 3265; no current row throws Error 3021.
    QVariant value(const QString &name) const;
    QVariant value(int i) const;
    bool isNull(const QString &name) const;
    QString text(const QString &name) const;      // Null -> ""
    qint64 integer(const QString &name) const;    // Null -> 0
    Currency currency(const QString &name) const; // Null -> 0
    QDate date(const QString &name) const;        // Null -> invalid
    bool boolean(const QString &name) const;      // Null -> false

    // Editing (openTable only).
    void addNew();
    void edit();
    void setValue(const QString &name, const QVariant &v);
    void setValue(const QString &name, Currency c);
    // Writes the edit buffer; after AddNew the new row becomes current.
    void update();
    void cancelUpdate();
    EditMode editMode() const;
    void deleteCurrent();
    QString table() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A stored value read as a whole number as Recordset::integer reads it:
// Null (or no value) is 0, a double rounds half to even, a text must hold a
// whole number ("Niezgodność typów (pole 'name')." otherwise).
qint64 StoredInteger(const QVariant &v, const QString &name);

} // namespace lumo
