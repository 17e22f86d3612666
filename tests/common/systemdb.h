#pragma once
// Small database files with the system tables the database check and the
// file helpers read (dbpar, dbfir, dbprg, dboso), without the whole schema.
#include <QString>
#include <QVariant>

namespace lumotest {

struct DbShape {
    QString password{};
    bool dbprg = true;
    bool dboso = true;
    bool luRow = true;
    QVariant major = 2;
    QVariant minor = 7;
    QString readOnly{}; // "BaseReadOnly" when not empty
};

// Creates a database file with the system tables the check reads.
void makeDb(const QString &path, const DbShape &shape = {});
// VerMajor, VerMinor of the "LU" row as "major.minor".
QString versionOf(const QString &path, const QString &password = QString());

} // namespace lumotest
