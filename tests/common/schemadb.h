#pragma once
// A database file with the program's real schema in a temporary folder,
// opened for the test: db is the open connection, path the file.
#include <QTemporaryDir>
#include <memory>

#include "core/database.h"

namespace lumotest {

struct SchemaDatabase {
    // Creates name in a fresh temporary folder, runs the schema and script.
    explicit SchemaDatabase(const QString &name = QStringLiteral("test.mdb"), const QString &script = QString());
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<lumo::Database> db;
};

// Creates a file with the real schema at path (closed again), then runs script.
void MakeSchemaDatabase(const QString &path, const QString &script = QString());

// The change stamps of the file: every counter, then every row of the log
// of changed rows, a line each ("kadok|3|12"), to compare two files' stamps.
QString ChangeStamps(lumo::Database &db);

} // namespace lumotest
