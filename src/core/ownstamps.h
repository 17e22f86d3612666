#pragma once
// A long write of many rows of one table (the balance walk in one register,
// a month's closing in every register) counts its change stamps itself,
// once, instead of through the table's triggers row by row
// (core/changestamp.h, core/schema.h): while it lives the connection runs no
// trigger, and finish() adds the rows to each register's counter and logs
// their keys as the triggers would have, leaving `dbzmi`
// and `dbzmw` exactly as a row-by-row write would. Only when the table's
// triggers are exactly those of the program's structure (2.10: the counters,
// the log, whose own trigger must be the schema's too, and the counts of a
// row a REPLACE takes by its rowid) or exactly the counters of structure
// 2.8 (no log: only the counters are added), and the stamps' table has no
// trigger: a file with other triggers (those of 2.9, the log without the
// rowid's counts, among them), or none, keeps its triggers on and nothing
// is counted here (own() is false).
#include <QString>
#include <QtGlobal>

#include <deque>
#include <map>

namespace lumo {

class Database;

class OwnStamps {
public:
    // `table` is the schema's table, `registerKey` the register every row
    // written belongs to and stays in. Nothing is read or changed before the
    // first write.
    OwnStamps(Database &db, const QString &table, qint64 registerKey);
    // Rows of any register, each told with its own (changed(rowid, register)).
    OwnStamps(Database &db, const QString &table);
    // The triggers on again (never throws).
    ~OwnStamps();
    OwnStamps(const OwnStamps &) = delete;
    OwnStamps &operator=(const OwnStamps &) = delete;

    // Before each update of a row: the first one looks at the file's
    // triggers and, when they are the schema's own, turns them off.
    void writing()
    {
        if (!m_looked)
            look();
    }
    bool own() const { return m_own; }
    // One row updated (each update counts, a row written twice twice), in
    // the register given at the start, or in `registerKey` (the row's
    // register, StampNoRegister for a row without one), which it stays in.
    void changed(qint64 rowid) { changed(rowid, m_register); }
    void changed(qint64 rowid, qint64 registerKey);
    // The rows counted and logged, the triggers on again: before any other
    // write of the work. Throws Error.
    void finish();

private:
    void look();
    void triggersOn(bool on);
    Database &m_db;
    QString m_table;
    qint64 m_register = 0;
    bool m_looked = false;
    bool m_own = false;
    bool m_logged = false; // the file keeps the log (the program's structure, 2.10)
    bool m_off = false;    // the connection's triggers are off now
    qint64 m_count = 0;
    std::map<qint64, qint64> m_counts; // rows counted per register
    struct Key {
        qint64 rowid, registerKey;
    };
    std::deque<Key> m_last; // the last keys, as many as the log can keep
};

} // namespace lumo
