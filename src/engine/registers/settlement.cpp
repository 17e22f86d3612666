/*
 * Recomputes how much of a sibling program's document has been paid. The link kind is matched
 * against a fixed table that names the settled table, its register column and which side pays it.
 * The linked Wn and Ma are summed from cash documents and, optionally, from bank statement items,
 * and Zaplacono and datazap are then overwritten inside one transaction. The sums are read afresh
 * on each call, so the stored amount follows the links that exist at that moment.
 */
#include "engine/registers/settlement.h"

#include "core/apperror.h"
#include "core/database.h"

#include <QDateTime>

namespace lumo {

namespace {

struct Totals {
    Currency wn;
    Currency ma;
};

// Sums of the amounts linked to the settled document in one table (kadok or
// bapoz); a Null sum (nothing linked) counts as zero.
Totals linked(Database &db, const char *table, const QString &kind, qint64 reg, const QVariant &number)
{
    Statement st(db, QStringLiteral("SELECT sum(Wn), sum(Ma) FROM %1 "
                                    "WHERE ZRodzaj = ? AND ZRejestr = ? AND ZNumer = ?")
                         .arg(QLatin1String(table)));
    st.bindAll({kind, reg, number});
    Totals t;
    if (st.step()) {
        t.wn = st.money(0).value_or(Currency());
        t.ma = st.money(1).value_or(Currency());
    }
    return t;
}

struct Settled {
    const char *kind;
    const char *table;
    const char *registerColumn;
    bool receipts; // paid by receipts (Ma), else by payments (Wn)
};

const Settled kSettled[] = {
    {"SPR", "fadok", "indrsp", true},
    {"ZAK", "zadok", "indrza", false},
    {"RUM", "umrch", "indrum", false},
};

} // namespace

void ZaplataRozrachunku(Database &db, ZaplataTryb mode, const QVariant &kind, const QVariant &registerKey,
                        const QVariant &number, Currency amount, bool bankProgram, const QDate &today)
{
    if (!kind.isValid() || kind.isNull() || kind.toString().isEmpty())
        return;
    const QString k = kind.toString();
    const Settled *settled = nullptr;
    // This is a linear search over the three entries. An unknown kind leaves settled null, and the
    // function returns before it opens a transaction or reads anything.
    for (const Settled &s : kSettled)
        if (k == QLatin1String(s.kind))
            settled = &s;
    if (!settled)
        return;

    bool whole = false;
    // whole is false for a value that is not a whole number, such as text or a fraction. A Null
    // key is rejected on its own check, whatever toLongLong returns for it.
    const qint64 reg = registerKey.toLongLong(&whole);
    if (registerKey.isNull() || !whole)
        Raise(ErrNo::TypeMismatch, QStringLiteral("Niezgodność typów: rejestr rozliczanego dokumentu."));

    Transaction t(db);
    Totals sum = linked(db, "kadok", k, reg, number);
    if (bankProgram) {
        const Totals bank = linked(db, "bapoz", k, reg, number);
        sum.wn += bank.wn;
        sum.ma += bank.ma;
    }
    // In mode Zapisz the amount is ignored. Example: mode Usun with amount 0, linked Ma of 120.00
    // in kadok and 30.00 in bapoz gives 150.00 paid for an SPR document.
    const Currency base = mode == ZaplataTryb::Zapisz ? Currency() : amount;
    const Currency paid = (base + (settled->receipts ? sum.ma : sum.wn)).rounded(2);

    // The table and column names come only from kSettled, so the caller's values reach the
    // statement as bound parameters. The date is written at midnight.
    db.execute(QStringLiteral("UPDATE %1 SET Zaplacono = ?, datazap = ? WHERE %2 = ? AND Numer = ?")
                   .arg(QLatin1String(settled->table), QLatin1String(settled->registerColumn)),
               {QVariant::fromValue(paid), QDateTime(today, QTime(0, 0)), reg, number});
    t.commit();
}

} // namespace lumo
