#pragma once
// What a list or a printout shows, and whether another station's commit may
// have changed it. `PRAGMA data_version` tells that somebody committed into
// the file; the file's change stamps (the table "dbzmi", kept by triggers:
// core/schema.h) tell whose rows it changed. A reader reads its scope's
// stamp before it reads its rows and keeps it; when the data version moves,
// it reads the stamp again and begins anew only when the stamp moved too:
//
//     ChangeStampReader stamps(ChangeScope().table("kadok", register_).table("swopk"));
//     ChangeStamp seen = stamps.read(db);    // before the rows
//     ... read the rows ...
//     // the data version moved:
//     if (ScopeMayHaveChanged(seen, stamps.read(db)))
//         ... begin again ...
//     else
//         ... keep the rows, take the new data version as the one seen ...
//
// A file the database tool has not brought up to date keeps no stamps: its
// stamp is unknown, and an unknown stamp counts as a change (every commit,
// as before the stamps).
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace lumo {

class Database;

// The tables whose rows a list or a set shows: each whole, or the rows of
// one register (the register's own rows and those without a register).
class ChangeScope {
public:
    ChangeScope() = default;
    // Every row of the table (a table of the schema, as core/schema.h names it).
    ChangeScope &table(const QString &name);
    // The rows of one register of a table that keeps its register
    // (TableDef::registerField); for any other table, every row.
    ChangeScope &table(const QString &name, qint64 registerKey);

    struct Part {
        QString table;                     // lower case
        std::optional<qint64> registerKey; // none: the whole table
        bool operator==(const Part &) const = default;
    };
    const QVector<Part> &parts() const { return m_parts; }
    bool isEmpty() const { return m_parts.isEmpty(); }
    bool operator==(const ChangeScope &) const = default;

private:
    QVector<Part> m_parts;
};

// A scope's stamp: the sum of its counters, which only grow; none when the
// file keeps no stamps for the scope (or the scope is empty).
using ChangeStamp = std::optional<qint64>;

// True unless both stamps are known and equal: what a reader asks after the
// file's data version moved.
inline bool ScopeMayHaveChanged(const ChangeStamp &before, const ChangeStamp &now)
{
    return !before || !now || *before != *now;
}

// Reads one scope's stamp, as often as its reader needs. Whether the file
// keeps the stamps (the stamps' table, and every trigger of the scope's
// tables exactly as this program writes them) is looked up again only when
// the file's structure changed; the stamp itself is one short statement
// (reset at once) reading the scope's rows of dbzmi by its key. Throws
// Error as any read does (another station holding the file past the wait:
// 3260). Not shared between threads: one reader per reading object.
class ChangeStampReader {
public:
    explicit ChangeStampReader(ChangeScope scope = {});
    const ChangeScope &scope() const { return m_scope; }
    ChangeStamp read(Database &db);

private:
    ChangeScope m_scope;
    QString m_sql;
    QVariantList m_values;
    int m_checkedAt = -1; // the structure's version the look-up was made at
    bool m_kept = false;  // the file keeps the stamps of the scope
};

// One reading (looks the triggers up every time): for tests and tools.
ChangeStamp ReadChangeStamp(Database &db, const ChangeScope &scope);

// True when the file keeps the stamps of every table of the scope.
bool ChangeStampsKept(Database &db, const ChangeScope &scope);

} // namespace lumo
