/*
 * Sets up a session for user-management tests. The constructor writes a schema file with three
 * users and three cash registers into its own temporary folder, connects it as the program's
 * session database and keeps the session's connection in db, and the destructor disconnects. The
 * helpers each read a single value through that connection.
 */
#pragma once
// A database of the program's own structure as the session database, with
// the administrator "AD", the users "JK" (Kowal Jan) and "BH" and the cash
// registers 3, 5 and 7.
#include "common/schemadb.h"
#include "core/database.h"
#include "core/session.h"

#include <QTemporaryDir>
#include <QTest>

namespace userstest {

class UsersFixture {
public:
    UsersFixture()
    {
        path = dir.path() + QStringLiteral("/Firma.mdb");
        lumotest::MakeSchemaDatabase(
            path, QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES "
                                 "('AD', 'Administrator', 'Programu', 1, 1), ('JK', 'Kowal', 'Jan', 1, 0), "
                                 "('BH', 'Hajduk', 'Beata', 1, 0);"
                                 "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta) VALUES "
                                 "(3, 'Kasa główna', 'S', 'PLN'), (5, 'Kasa walutowa', 'S', 'EUR'), "
                                 "(7, 'Kasa sklepu', 'S', 'PLN');"));
        // On failure QVERIFY returns from the constructor and leaves db null, so the helpers must
        // not be used once this check has failed.
        QVERIFY(lumo::BaseConnect(path, QString(), false, false));
        db = lumo::DaoDatabase();
    }
    ~UsersFixture() { lumo::BaseDisconnect(); }

    QVariant scalar(const QString &sql, const QVariantList &p = {}) { return db->scalar(sql, p); }
    QVariant par(const QString &key)
    {
        return db->scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ?"), {key});
    }
    QVariant level(const QString &symbol)
    {
        // Only the level for the LU program is read.
        return db->scalar(QStringLiteral("SELECT Poziom FROM dbupr WHERE Indoso = ? AND Indprg = 'LU'"), {symbol});
    }
    bool exists(const QString &symbol)
    {
        return db->scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Indoso = ?"), {symbol}).isValid();
    }

    QTemporaryDir dir;
    QString path;
    lumo::Database *db = nullptr;
};

} // namespace userstest
