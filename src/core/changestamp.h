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
#include <QStringList>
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

// The tables a statement reads (each once, lower case): those whose columns
// the engine reports while it prepares it, in the order first named (the
// statement prepared apart from the kept ones, with an authorizer that only
// listens, and never stepped), then those whose b-trees (the table's or an
// index's) its program opens, as EXPLAIN lists them, mapped to their tables
// by the schema's root pages: a table only counted or tested for rows
// (count(*), EXISTS (SELECT 1 ...), SELECT 1 FROM ...) has no column read.
// None when it cannot be prepared (another station holding the file's
// structure, a fault in the text). Throws Error as any read does inside a
// wait that gave up.
std::optional<QStringList> TablesRead(Database &db, const QString &sql);

// The scope of what `sql` shows: `scope` as its reader wrote it (the
// registers it keeps to), with every table TablesRead names that `scope`
// does not name added whole, so that no table whose columns it reads goes
// uncounted (a table it reads no column of counts only as `scope` names
// it). An empty scope (every commit counts) when the tables cannot be told.
ChangeScope ScopeOfQuery(Database &db, const QString &sql, const ChangeScope &scope);

// True when `scope` names every table of `tables` (whole or by register).
bool ScopeCovers(const ChangeScope &scope, const QStringList &tables);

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

// Which rows of one table changed, from the file's log of the rows changed
// (the table "dbzmw" beside the stamps, kept by the same triggers: one entry
// per row counted, numbered in order; core/schema.h). A reader that kept
// rows marks the log's last entry together with its stamp, and when the
// stamp moved asks which of its table's rows (of its registers) changed
// since, to bring its rows up to date instead of reading them all again:
//
//     ChangeLogReader log(scope, "kadok");
//     std::optional<qint64> mark = log.last(db);        // with the stamp
//     ...
//     if (auto keys = log.changedAfter(db, *mark, 1000)) // the stamp moved
//         ... read again the rows of those rowids ...
//     else
//         ... begin again ...
//
// The log keeps only its last entries (SchemaLogKept at least): a mark it
// no longer reaches back to gives none, as too many changes do. Throws
// Error as any read does. Not shared between threads.
class ChangeLogReader {
public:
    ChangeLogReader() = default;
    // The rows of `table` that `scope` shows: of the registers it names
    // (and those without one), or all.
    ChangeLogReader(const ChangeScope &scope, const QString &table);
    const QString &table() const { return m_table; }
    // The log's last entry (0 while it is empty); none when the file keeps
    // no log.
    std::optional<qint64> last(Database &db);
    struct Changed {
        QVector<qint64> keys; // the rowids, each once, in the order they changed first
        qint64 last = 0;      // the log's last entry
    };
    // The rows of the table changed after entry `after` (at most `most` of
    // them); none when the log does not reach back to it (or the file keeps
    // none).
    std::optional<Changed> changedAfter(Database &db, qint64 after, int most);

private:
    bool kept(Database &db);
    QString m_table;
    QVariantList m_registers; // empty: every register
    int m_checkedAt = -1;
    bool m_kept = false;
};

} // namespace lumo
