#include "schemadb.h"

#include "core/schema.h"

namespace lumotest {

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

} // namespace lumotest
