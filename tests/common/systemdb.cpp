/*
 * Builds small database files holding only the system tables, shaped by DbShape, and reads the
 * program's version back from one. dbpar and dbfir are always created. The dbprg table with its FA
 * row, the LU row with the shape's version, dboso with the AD administrator, and the BaseReadOnly
 * parameter are each added only when the shape asks for them.
 */
#include "systemdb.h"

#include "core/database.h"

namespace lumotest {

void makeDb(const QString &path, const DbShape &shape)
{
    lumo::OpenOptions o;
    o.create = true;
    o.password = shape.password;
    auto db = lumo::Database::open(path, o);
    db->executeScript(QStringLiteral("CREATE TABLE dbpar (Indpar TEXT PRIMARY KEY, wartosc TEXT);"
                                     "CREATE TABLE dbfir (nazwa TEXT, Logo BLOB);"));
    if (shape.dbprg) {
        db->executeScript(QStringLiteral(
            "CREATE TABLE dbprg (Indprg TEXT PRIMARY KEY, Nazwa TEXT, VerMajor INTEGER, VerMinor INTEGER);"
            "INSERT INTO dbprg (Indprg, Nazwa) VALUES ('FA', 'Faktury');"));
        // The LU row goes into dbprg, so luRow has no effect when dbprg is false.
        if (shape.luRow)
            db->execute(QStringLiteral("INSERT INTO dbprg VALUES ('LU', 'Lumo', ?, ?)"), {shape.major, shape.minor});
    }
    if (shape.dboso)
        db->executeScript(
            QStringLiteral("CREATE TABLE dboso (Indoso TEXT PRIMARY KEY, nazwisko TEXT, Imie TEXT, Aktywny INTEGER, "
                           "Admin INTEGER, Telefon TEXT, Email TEXT, Indkom INTEGER, haslo TEXT);"
                           "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('AD', 'Administrator', "
                           "'Programu', 1, 1);"));
    if (!shape.readOnly.isEmpty())
        db->execute(QStringLiteral("INSERT INTO dbpar VALUES ('BaseReadOnly', ?)"), {shape.readOnly});
}

QString versionOf(const QString &path, const QString &password)
{
    lumo::OpenOptions o;
    o.password = password;
    auto db = lumo::Database::open(path, o);
    lumo::Statement st(*db, QStringLiteral("SELECT VerMajor, VerMinor FROM dbprg WHERE Indprg = 'LU'"));
    // Without an LU row the result is empty; with the default shape it is "2.7".
    if (!st.step())
        return QString();
    return st.value(0).toString() + QLatin1Char('.') + st.value(1).toString();
}

} // namespace lumotest
