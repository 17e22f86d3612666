/*
 * Creates database files with the program's real schema, optionally followed by a script, and
 * renders a file's change stamps as text. The schema always runs before the script, so the script
 * can insert into the schema's tables.
 */
#include "schemadb.h"

#include "core/schema.h"

namespace lumotest {

// path is built from dir, which the struct declares before path, so the folder already exists at
// this point.
SchemaDatabase::SchemaDatabase(const QString &name, const QString &script) : path(dir.filePath(name))
{
    lumo::OpenOptions o;
    o.create = true;
    db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    if (!script.isEmpty())
        db->executeScript(script);
}

void MakeSchemaDatabase(const QString &path, const QString &script)
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    if (!script.isEmpty())
        db->executeScript(script);
}

QString ChangeStamps(lumo::Database &db)
{
    QStringList rows;
    for (const char *sql : {"SELECT tabela, rejestr, licznik FROM dbzmi ORDER BY tabela, rejestr",
                            "SELECT nr, tabela, rejestr, klucz FROM dbzmw ORDER BY nr"}) {
        lumo::Statement st(db, QString::fromLatin1(sql));
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i)
                cells << st.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace lumotest
