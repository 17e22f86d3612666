/*
 * Creates a database file at path with the schema in place, then runs the script against it unless
 * the script is empty.
 */
#include "recordsfixture.h"

#include "core/database.h"
#include "core/schema.h"

namespace recordstest {
void MakeDatabase(const QString &path, const QString &script)
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    if (!script.isEmpty())
        db->executeScript(script);
}
} // namespace recordstest
