#include "core/changestamp.h"

#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <QStringList>

namespace lumo {

namespace {

// The scope's tables as the schema names them; empty when a table is none
// of the schema's (nothing keeps its stamps).
QStringList scopeTables(const ChangeScope &scope, bool *unknown)
{
    QStringList tables;
    *unknown = false;
    for (const ChangeScope::Part &p : scope.parts()) {
        const TableDef *t = SchemaTable(p.table);
        if (!t || SchemaTriggerNames(*t).isEmpty()) {
            *unknown = true;
            return {};
        }
        if (!tables.contains(t->name))
            tables << t->name;
    }
    return tables;
}

// The statement that sums the scope's counters: one reading of dbzmi by its
// key for each part (a register's row and the row of no register, or the
// table's rows), added up in one statement, so that it is one state of the
// file.
QString stampSql(const ChangeScope &scope)
{
    QStringList terms;
    for (const ChangeScope::Part &p : scope.parts()) {
        if (p.registerKey)
            terms << QStringLiteral(
                         "(SELECT ifnull(sum(licznik), 0) FROM dbzmi WHERE tabela = ? AND rejestr IN (?, %1))")
                         .arg(StampNoRegister);
        else
            terms << QStringLiteral("(SELECT ifnull(sum(licznik), 0) FROM dbzmi WHERE tabela = ?)");
    }
    return QStringLiteral("SELECT ") + terms.join(QStringLiteral(" + "));
}

QVariantList stampValues(const ChangeScope &scope)
{
    QVariantList values;
    for (const ChangeScope::Part &p : scope.parts()) {
        values << p.table;
        if (p.registerKey)
            values << *p.registerKey;
    }
    return values;
}

} // namespace

ChangeScope &ChangeScope::table(const QString &name)
{
    const QString t = name.trimmed().toLower();
    // The whole table takes in any register of it named before.
    m_parts.erase(std::remove_if(m_parts.begin(), m_parts.end(), [&](const Part &p) { return p.table == t; }),
                  m_parts.end());
    m_parts.append(Part{t, std::nullopt});
    return *this;
}

ChangeScope &ChangeScope::table(const QString &name, qint64 registerKey)
{
    const QString t = name.trimmed().toLower();
    const TableDef *def = SchemaTable(t);
    if (!def || def->registerField.isEmpty())
        return table(name);
    for (const Part &p : m_parts)
        if (p.table == t && (!p.registerKey || *p.registerKey == registerKey))
            return *this;
    m_parts.append(Part{t, registerKey});
    return *this;
}

namespace {

// Whether the file holds the stamps' table and every trigger `names`/`texts`
// give for the scope's tables, each exactly so.
bool triggersAsWritten(Database &db, const QStringList &tables, QStringList (*names)(const TableDef &),
                       QStringList (*texts)(const TableDef &))
{
    QHash<QString, QString> wanted;
    for (const QString &name : tables) {
        const TableDef *t = SchemaTable(name);
        const QStringList n = names(*t);
        const QStringList sql = texts(*t);
        for (int i = 0; i < n.size(); ++i)
            wanted.insert(n[i], sql[i]);
    }
    QString marks;
    QVariantList values{SchemaStampTable()};
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        marks += QStringLiteral(", ?");
        values << it.key();
    }
    Statement st(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE (type = 'table' AND name = ? "
                                    "COLLATE NOCASE) OR (type = 'trigger' AND name IN (")
                         + marks.mid(2) + QStringLiteral("))"));
    st.bindAll(values);
    bool table = false;
    int triggers = 0;
    while (st.step()) {
        if (st.value(0).toString() == QLatin1String("table")) {
            table = true;
        } else if (st.value(2).toString() == wanted.value(st.value(1).toString())) {
            ++triggers;
        }
    }
    return table && triggers == int(wanted.size());
}

} // namespace

bool ChangeStampsKept(Database &db, const ChangeScope &scope)
{
    bool unknown = false;
    const QStringList tables = scopeTables(scope, &unknown);
    if (unknown || tables.isEmpty())
        return false;
    // Every trigger of the scope's tables, exactly as this program writes
    // it: one missing, or written otherwise (by an older tool, whose
    // triggers left a row a REPLACE took by its rowid uncounted in its
    // register; by hand), may leave a change uncounted.
    return triggersAsWritten(db, tables, &SchemaTriggerNames, &SchemaTriggerSql);
}

namespace {

int listenToReads(void *tables, int action, const char *table, const char *, const char *database, const char *)
{
    if (action == SQLITE_READ && table && *table && (!database || qstrcmp(database, "temp") != 0)) {
        const QString name = QString::fromUtf8(table).toLower();
        auto *list = static_cast<QStringList *>(tables);
        if (!name.startsWith(QLatin1String("sqlite_")) && !list->contains(name))
            list->append(name);
    }
    return SQLITE_OK;
}

// The b-trees of the main file the statement's program opens (the root
// pages of its OpenRead, ReopenIdx and OpenWrite), as EXPLAIN lists them:
// that program is listed, never run. None when it cannot be listed.
std::optional<QSet<qint64>> rootPagesOpened(sqlite3 *h, const QByteArray &text)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray explain = QByteArrayLiteral("EXPLAIN ") + text;
    if (sqlite3_prepare_v2(h, explain.constData(), int(explain.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    QSet<qint64> pages;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // addr, opcode, p1, p2 (the root page), p3 (the file: 0 the main one), ...
        const char *op = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        if (op && (qstrcmp(op, "OpenRead") == 0 || qstrcmp(op, "ReopenIdx") == 0 || qstrcmp(op, "OpenWrite") == 0)
            && sqlite3_column_int(st, 4) == 0)
            pages.insert(sqlite3_column_int64(st, 3));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return pages;
}

} // namespace

std::optional<QStringList> TablesRead(Database &db, const QString &sql)
{
    sqlite3 *h = db.handle();
    if (!h)
        return std::nullopt;
    db.refuseWhileWaiting();
    QStringList tables;
    // (Setting an authorizer marks the kept statements to be prepared
    // again at their next use; a statement under way runs on.)
    sqlite3_set_authorizer(h, &listenToReads, &tables);
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
    sqlite3_set_authorizer(h, nullptr, nullptr);
    // The engine tells no column read of a table a statement only counts
    // or tests for rows (count(*), EXISTS (SELECT 1 ...), SELECT 1 FROM
    // ...): the tables whose b-trees (the table's own or an index's) the
    // statement's program opens are read too.
    const std::optional<QSet<qint64>> pages =
        rc == SQLITE_OK && st ? rootPagesOpened(h, text) : std::optional<QSet<qint64>>();
    db.waitOver();
    sqlite3_finalize(st);
    if (rc != SQLITE_OK || !st || !pages)
        return std::nullopt;
    if (!pages->isEmpty()) {
        // The schema's b-trees by their root pages: a table's own, an
        // index's under its table.
        Statement schema(db, QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_master WHERE rootpage > 0"));
        QStringList opened;
        while (schema.step())
            if (pages->contains(schema.value(0).toLongLong()))
                opened << schema.value(1).toString().toLower();
        schema.reset();
        opened.sort();
        for (const QString &name : opened)
            if (!name.startsWith(QLatin1String("sqlite_")) && !tables.contains(name))
                tables << name;
    }
    return tables;
}

bool ScopeCovers(const ChangeScope &scope, const QStringList &tables)
{
    for (const QString &t : tables) {
        const QString name = t.trimmed().toLower();
        if (std::none_of(scope.parts().begin(), scope.parts().end(),
                         [&](const ChangeScope::Part &p) { return p.table == name; }))
            return false;
    }
    return true;
}

ChangeScope ScopeOfQuery(Database &db, const QString &sql, const ChangeScope &scope)
{
    const std::optional<QStringList> tables = TablesRead(db, sql);
    if (!tables)
        return {};
    ChangeScope covered = scope;
    for (const QString &t : *tables)
        if (!ScopeCovers(covered, {t}))
            covered.table(t);
    return covered;
}

ChangeStampReader::ChangeStampReader(ChangeScope scope)
    : m_scope(std::move(scope)), m_sql(stampSql(m_scope)), m_values(stampValues(m_scope))
{}

ChangeStamp ChangeStampReader::read(Database &db)
{
    if (m_scope.isEmpty())
        return std::nullopt;
    const int version = db.schemaVersion();
    if (version < 0 || version != m_checkedAt) {
        m_kept = ChangeStampsKept(db, m_scope);
        m_checkedAt = version;
    }
    if (!m_kept)
        return std::nullopt;
    Statement st(db, m_sql);
    st.bindAll(m_values);
    if (!st.step())
        return std::nullopt;
    const qint64 stamp = st.value(0).toLongLong();
    st.reset();
    return stamp;
}

ChangeLogReader::ChangeLogReader(const ChangeScope &scope, const QString &table) : m_table(table.trimmed().toLower())
{
    bool whole = false;
    for (const ChangeScope::Part &p : scope.parts()) {
        if (p.table != m_table)
            continue;
        if (!p.registerKey)
            whole = true;
        else
            m_registers << *p.registerKey;
    }
    if (whole)
        m_registers.clear();
    else
        m_registers << StampNoRegister;
}

bool ChangeLogReader::kept(Database &db)
{
    const int version = db.schemaVersion();
    if (version < 0 || version != m_checkedAt) {
        m_kept = !m_table.isEmpty() && db.tableExists(SchemaLogTable());
        m_checkedAt = version;
    }
    return m_kept;
}

std::optional<qint64> ChangeLogReader::last(Database &db)
{
    if (!kept(db))
        return std::nullopt;
    Statement st(db, QStringLiteral("SELECT ifnull(max(nr), 0) FROM dbzmw"));
    const qint64 n = st.step() ? st.value(0).toLongLong() : 0;
    st.reset();
    return n;
}

std::optional<ChangeLogReader::Changed> ChangeLogReader::changedAfter(Database &db, qint64 after, int most)
{
    if (!kept(db))
        return std::nullopt;
    Changed out;
    {
        // The log's entries are numbered without gaps from its first kept
        // one: it reaches back when the entry after the mark is still there
        // (or nothing came after it), and never went back below the mark
        // (emptied by hand and begun anew).
        Statement ends(db, QStringLiteral("SELECT ifnull(min(nr), 0), ifnull(max(nr), 0) FROM dbzmw"));
        if (!ends.step())
            return std::nullopt;
        const qint64 first = ends.value(0).toLongLong();
        out.last = ends.value(1).toLongLong();
        ends.reset();
        if (out.last < after || (out.last > after && first > after + 1))
            return std::nullopt;
        if (out.last == after)
            return out;
    }
    QString sql = QStringLiteral("SELECT klucz FROM dbzmw WHERE nr > ? AND nr <= ? AND tabela = ?");
    QVariantList values{after, out.last, m_table};
    if (!m_registers.isEmpty()) {
        sql += QStringLiteral(" AND rejestr IN (?") + QStringLiteral(", ?").repeated(int(m_registers.size()) - 1)
               + QLatin1Char(')');
        values += m_registers;
    }
    Statement st(db, sql);
    st.bindAll(values);
    QSet<qint64> seen;
    while (st.step()) {
        const qint64 key = st.value(0).toLongLong();
        if (seen.contains(key))
            continue;
        if (out.keys.size() >= most) {
            st.reset();
            return std::nullopt;
        }
        seen.insert(key);
        out.keys << key;
    }
    return out;
}

ChangeStamp ReadChangeStamp(Database &db, const ChangeScope &scope) { return ChangeStampReader(scope).read(db); }

} // namespace lumo
