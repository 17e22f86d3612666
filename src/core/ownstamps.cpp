#include "core/ownstamps.h"

#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QSet>

namespace lumo {

namespace {

// The log keeps at least SchemaLogKept rows, trimmed every 256.
constexpr qint64 kTrimEvery = 256;

QSet<QString> triggersOf(Database &db, const QString &table)
{
    QSet<QString> out;
    Statement st(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                                    "COLLATE NOCASE"));
    st.bind(1, table);
    while (st.step())
        out.insert(st.value(0).toString());
    return out;
}

QSet<QString> asSet(const QStringList &l) { return QSet<QString>(l.begin(), l.end()); }

} // namespace

OwnStamps::OwnStamps(Database &db, const QString &table, qint64 registerKey)
    : m_db(db), m_table(table), m_register(registerKey)
{}

OwnStamps::OwnStamps(Database &db, const QString &table) : m_db(db), m_table(table), m_register(StampNoRegister) {}

void OwnStamps::look()
{
    m_looked = true;
    Database &db = m_db;
    const TableDef *t = SchemaTable(m_table);
    const TableDef *log = SchemaTable(SchemaLogTable());
    if (!t || !log || t->registerField.isEmpty())
        return;
    const QSet<QString> mine = triggersOf(db, m_table);
    if (mine.isEmpty())
        return;
    if (mine == asSet(SchemaTriggerSql(*t))) {
        if (triggersOf(db, SchemaLogTable()) != asSet(SchemaTriggerSql(*log)))
            return;
        m_logged = true;
    } else if (mine != asSet(SchemaTriggerSqlBeforeLog(*t))) {
        return;
    }
    if (!triggersOf(db, SchemaStampTable()).isEmpty())
        return;
    triggersOn(false);
    m_own = true;
}

OwnStamps::~OwnStamps() { triggersOn(true); }

void OwnStamps::triggersOn(bool on)
{
    if (m_off != on)
        return;
    // Changing it expires every prepared statement of the connection: each
    // is prepared again, with or without the triggers, at its next run.
    int now = 0;
    sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, &now);
    m_off = !on;
}

void OwnStamps::changed(qint64 rowid, qint64 registerKey)
{
    if (!m_own)
        return;
    ++m_count;
    ++m_counts[registerKey];
    if (m_logged) {
        m_last.push_back({rowid, registerKey});
        if (qint64(m_last.size()) > SchemaLogKept + kTrimEvery)
            m_last.pop_front();
    }
}

void OwnStamps::finish()
{
    if (!m_own)
        return;
    triggersOn(true);
    m_own = false;
    if (m_count == 0)
        return;
    const QString name = m_table;
    // An update that stays in its register counts it (its counter made by
    // the row's insert; none there, none counted).
    {
        Statement up(m_db, QStringLiteral("UPDATE %1 SET licznik = licznik + ? WHERE tabela = ? AND rejestr = ?")
                               .arg(SchemaStampTable()));
        for (const auto &[registerKey, count] : m_counts) {
            up.reset();
            up.bindAll({count, name, registerKey});
            up.step();
        }
    }
    if (!m_logged)
        return;
    // The log's rows follow its last one; each 256th trims it to its last
    // SchemaLogKept. Written row by row the log would end with the rows after
    // the last trim's mark: only those are written, and the mark applied.
    qint64 last = 0;
    {
        Statement st(m_db, QStringLiteral("SELECT ifnull(max(nr), 0) FROM %1").arg(SchemaLogTable()));
        if (st.step())
            last = st.value(0).toLongLong();
    }
    const qint64 end = last + m_count;
    const qint64 trim = end / kTrimEvery * kTrimEvery;
    const qint64 keptFrom = trim > last ? trim - SchemaLogKept : 0; // rows up to it are trimmed away
    Statement ins(
        m_db, QStringLiteral("INSERT INTO %1 (nr, tabela, rejestr, klucz) VALUES (?, ?, ?, ?)").arg(SchemaLogTable()));
    qint64 nr = end - qint64(m_last.size());
    for (const Key &key : m_last) {
        ++nr;
        if (nr <= keptFrom)
            continue;
        ins.reset();
        ins.bindAll({nr, name, key.registerKey, key.rowid});
        ins.step();
    }
    if (keptFrom > 0)
        m_db.execute(QStringLiteral("DELETE FROM %1 WHERE nr <= ?").arg(SchemaLogTable()), {keptFrom});
}

} // namespace lumo
