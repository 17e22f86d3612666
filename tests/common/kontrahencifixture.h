#pragma once
// The helpers of the contractor tests, shared by the engine's tests and the
// windows' tests: a new database file connected as its administrator, the
// contractor tables emptied with two groups and a payment form put in, and
// a contractor row.
#include "core/database.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/session.h"

#include <QString>
#include <QVariant>

namespace kontrahencitest {

using namespace lumo;

inline Database &db() { return *DaoDatabase(); }

// A new file at path with the schema and the administrator "AD", connected
// as him. False when any step fails.
inline bool ConnectNewBase(const QString &path)
{
    {
        OpenOptions o;
        o.create = true;
        auto d = Database::open(path, o);
        SchemaCreate(*d);
        d->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                  "VALUES ('AD', 'Kowalski', 'Jan', 1, 1)"));
    }
    return BaseConnect(path, QString(), false, false) && BaseSetUser(DaoDatabase(), QStringLiteral("AD"));
}

// Contractors, representatives, groups and payment forms emptied; the
// groups 1 "Hurt" and 2 "Detal" and the payment form 1 put in.
inline void ResetTables()
{
    for (const char *t : {"swkon", "swpko", "swgko", "swfpl"})
        db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    db().execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt'), (2, 'Detal')"));
    db().execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
}

inline qint64 addKon(const QString &nazwa, const QString &numide, qint64 grupa = 1, bool aktywny = true,
                     const QString &symbol = QString())
{
    db().execute(QStringLiteral("INSERT INTO swkon (Indgko, nazwa, NumIde, Aktywny, symbol, Miejscowosc) "
                                "VALUES (?, ?, ?, ?, ?, 'Kraków')"),
                 {grupa, nazwa, numide.isEmpty() ? QVariant() : QVariant(numide), aktywny ? 1 : 0,
                  symbol.isEmpty() ? QVariant() : QVariant(symbol)});
    return db().lastInsertId();
}

inline qint64 count(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p).toLongLong(); }

} // namespace kontrahencitest
