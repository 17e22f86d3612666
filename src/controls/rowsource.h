#pragma once
// Rows of the list controls: a row source is either an SQL text whose first
// column is the value and second the shown text, or a fixed list
// "LIST value;text|value;text". Controls read it from their own database or,
// when none is set, from the session database.
#include <QString>
#include <QVariant>
#include <QVector>

namespace lumo {

class Database;

struct RowEntry {
    QVariant value;
    QString text;
};

bool IsFixedList(const QString &source);
// "LIST KP;Kasa przyjmie|KW;Kasa wyda": values and texts as written (an entry
// without ";" is its own value and text; texts keep their blanks).
QVector<RowEntry> ParseFixedList(const QString &source);
// Reads the rows of a fixed list or of an SQL text (throws lumo::Error).
QVector<RowEntry> ReadRowSource(const QString &source, Database *db);

// Values of entries compare as numbers when both are numbers (a key read as
// an integer matches 3, 3.0 and "3"), else as exact texts; Null matches Null.
bool SameValue(const QVariant &a, const QVariant &b);

// Shift, Ctrl and Alt as the key-down events give them: 1, 2 and 4 added up.
int ShiftMask(Qt::KeyboardModifiers m);

// A control with DataChanged, the mark set by user edits and by value changes
// made by code; the form helpers treat such controls as data controls.
class KvlDataControl {
public:
    virtual ~KvlDataControl() = default;
    bool DataChanged() const { return m_changed; }
    void setDataChanged(bool changed) { m_changed = changed; }

protected:
    bool m_changed = false;
};

// A control whose rows come from a row source, re-read on refresh() and
// matched by the dictionary broadcast through Slownik.
class KvlBoundControl {
public:
    virtual ~KvlBoundControl() = default;
    QString sql() const { return m_sql; }
    QString Slownik() const { return m_slownik; }
    void setSlownik(const QString &table) { m_slownik = table; }
    // The database the rows come from; nullptr (the default) is the session's.
    void setDatabase(Database *db) { m_db = db; }
    Database *database() const;
    // Re-reads the rows; the chosen value stays when it is still listed.
    virtual void refresh() = 0;

protected:
    QVector<RowEntry> readRows() const { return ReadRowSource(m_sql, database()); }
    QString m_sql;
    QString m_slownik;
    Database *m_db = nullptr;
};

} // namespace lumo
