#pragma once
// The helpers of the register tests, shared by the engine's tests and the
// windows' tests: the database, a register row, a cash document with its balances, and
// the balances of a register in document order, on the connected database.
#include "common/schemadb.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/session.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

namespace rejestrytest {

using namespace lumo;

inline Database &db() { return *DaoDatabase(); }

// A new file at path with the real schema, connected. False when it fails.
inline bool ConnectNewBase(const QString &path)
{
    lumotest::MakeSchemaDatabase(path);
    return BaseConnect(path, QString(), false, false);
}

// The registers, their documents, reports and parameters emptied, and the
// invoices they settle.
inline void ResetTables()
{
    for (const char *t : {"kadok", "karap", "swrka", "fadok", "dbpar"})
        db().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

inline qint64 addRegister(const QString &name, const QString &templ = QStringLiteral("Numer/Rok[4]"))
{
    db().execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumSzablon) "
                                "VALUES (?, 'S', 'PLN', 1, ?)"),
                 {name, templ});
    return db().lastInsertId();
}

// A receipt (KP, amount in Ma) or a payment (KW, amount in Wn) with its balances.
inline void addDoc(qint64 reg, const QString &number, const QString &kind, const QString &amount,
                   const QString &opening, const QString &closing, const QDate &date = QDate(2024, 3, 15))
{
    const Currency a = *Currency::parse(amount);
    db().execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                "Ma, Wn, SaldoPocz, SaldoKonc) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                 {reg, number, date, date.month(), date.year(), kind,
                  kind == QLatin1String("KP") ? QVariant::fromValue(a) : QVariant(),
                  kind == QLatin1String("KW") ? QVariant::fromValue(a) : QVariant(),
                  QVariant::fromValue(*Currency::parse(opening)), QVariant::fromValue(*Currency::parse(closing))});
}

// The balances of a register in document order: "500>550".
inline QStringList balances(qint64 reg)
{
    QStringList out;
    Statement st(db(), QStringLiteral("SELECT SaldoPocz, SaldoKonc FROM kadok WHERE indrka = ? "
                                      "ORDER BY rok, miesiac, CAST(Numer AS INTEGER)"));
    st.bindAll({reg});
    while (st.step())
        out << Currency::fromRaw(st.value(0).toLongLong()).toPlainString() + QLatin1Char('>')
                   + Currency::fromRaw(st.value(1).toLongLong()).toPlainString();
    return out;
}

} // namespace rejestrytest
