#pragma once
// What the benchmarks share: a fresh database file with the program's schema,
// and a check of SQLite's raw calls used to fill large tables fast.
#include "core/database.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace benchutil {

// Ends the benchmark with SQLite's message when a raw call failed.
inline void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A new database file at path with every table of the program.
inline std::unique_ptr<lumo::Database> NewSchemaDatabase(const QString &path)
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    return db;
}

} // namespace benchutil
