#include "engine/registers/balances.h"

#include "engine/registers/documentorder.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/ownstamps.h"
#include "engine/registers/reportsums.h"

#include <sqlcipher/sqlite3.h>

#include <optional>
#include <vector>

namespace lumo {

namespace {

using Amount = std::optional<Currency>;

QVariant stored(const Amount &a) { return a ? QVariant::fromValue(*a) : QVariant(); }

// The columns the walk reads of each document, in this order.
const QString kWalkColumns = QStringLiteral("SELECT rowid, Numer, SaldoPocz, SaldoKonc, Wn, Ma FROM kadok ");

} // namespace

QString BalanceWalkText() { return QStringLiteral("Przeliczanie sald dokumentów kasowych"); }
QString BalanceWalkNoStart()
{
    return QStringLiteral("Rejestr kasowy nie zawiera dokumentu, od którego miały być przeliczone salda.");
}

qint64 PrzeliczDokKasy(Database &db, qint64 registerKey, qint64 fromRow, bool fromStart)
{
    // A write per document: inside the caller's transaction, no savepoint
    // (one would keep a copy of every page each write changed).
    Transaction t(db, Transaction::Nesting::Joined);

    // The starting document, by its row, and its place in document order.
    const qint64 namedRow = fromRow;
    QVariant year, month, value;
    Amount carry;
    {
        Statement st(db, QStringLiteral("SELECT rok, miesiac, %1, SaldoKonc FROM kadok WHERE rowid = ? AND indrka = ?")
                             .arg(NumberValue()));
        st.bindAll({fromRow, registerKey});
        if (!st.step())
            Raise(ErrNo::NoCurrentRecord, BalanceWalkNoStart());
        year = st.value(0);
        month = st.value(1);
        value = st.value(2);
        carry = st.money(3);
    }

    // The documents are read in document order straight from the index on
    // register, month and number, each written as it is passed: the walk
    // costs the documents after the named one, not the register. Only the
    // balances change, which no index holds, so the reading goes on undisturbed.
    // The rows are counted in the change stamps once, at the end, not by
    // the triggers row by row (core/ownstamps.h); the window answers
    // between slices of the walk, its progress shown (core/longwork.h).
    OwnStamps stamps(db, QStringLiteral("kadok"), registerKey);
    LongWorkProgress progress(db, BalanceWalkText());
    Statement update(db, QStringLiteral("UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?"));
    qint64 rewritten = 0;
    qint64 passedRows = 0;
    bool first = fromStart;
    auto walk = [&](Statement &st, qint64 after) {
        bool passed = after == 0;
        while (st.step()) {
            progress.step(++passedRows);
            const qint64 rowid = st.value(0).toLongLong();
            if (!passed) {
                passed = rowid == after;
                continue;
            }
            const Amount opening = st.money(2);
            const Amount closingNow = st.money(3);
            // The register's first document keeps its opening balance.
            if (first) {
                carry = opening.value_or(Currency());
                first = false;
            }
            // A starting document without a closing balance hands on its
            // Null; the amounts after it count from zero.
            const Amount open = carry;
            const Currency closing = SaldoKoncowe(open, st.money(4), st.money(5));
            if (opening != open || closingNow != Amount(closing)) {
                stamps.writing();
                update.reset();
                update.bindAll({stored(open), QVariant::fromValue(closing), rowid});
                update.step();
                if (sqlite3_changes(db.handle()) != 1)
                    Raise(ErrNo::NoCurrentRecord,
                          QStringLiteral("Nie zapisano sald dokumentu kasowego \"%1\".").arg(st.value(1).toString()));
                stamps.changed(rowid);
                ++rewritten;
            }
            carry = closing;
        }
    };
    if (fromStart) {
        Statement all(db, kWalkColumns + QStringLiteral("WHERE indrka = ? ORDER BY ") + DocumentOrder());
        all.bind(1, registerKey);
        walk(all, 0);
    } else {
        // The rest of its month, from its number's value on, then the later months.
        Statement rest(db, kWalkColumns
                               + QStringLiteral("WHERE indrka = ? AND rok = ? AND miesiac = ? AND %1 >= ? ORDER BY %2")
                                     .arg(NumberValue(), DocumentOrder(OrderScope::Month)));
        rest.bindAll({registerKey, year, month, value});
        walk(rest, namedRow);
        // (The later months of its year, then the later years: each a plain
        // range of the index, where the engine would seek a pair of year and
        // month by the year alone and pass over the rest of that year.)
        Statement laterMonths(db, kWalkColumns
                                      + QStringLiteral("WHERE indrka = ? AND rok = ? AND miesiac > ? ORDER BY ")
                                      + DocumentOrder(OrderScope::Year));
        laterMonths.bindAll({registerKey, year, month});
        walk(laterMonths, 0);
        Statement laterYears(db,
                             kWalkColumns + QStringLiteral("WHERE indrka = ? AND rok > ? ORDER BY ") + DocumentOrder());
        laterYears.bindAll({registerKey, year});
        walk(laterYears, 0);
    }
    stamps.finish();
    t.commit();
    return rewritten;
}

qint64 PrzeliczSaldaRaportow(Database &db, qint64 registerKey, const QString &fromReport,
                             const std::optional<Currency> &opening)
{
    using Kwota = std::optional<Currency>;
    struct Raport {
        qint64 rowid = 0;
        QString numer;
        Kwota pocz, konc, wn, ma;
        bool zmieniony = false;
    };

    Transaction t(db);
    std::vector<Raport> raporty;
    {
        Statement st(db, QStringLiteral("SELECT rowid, Numer, SaldoPocz, SumaWn, SumaMa, SaldoKonc FROM karap "
                                        "WHERE indrka = ? ORDER BY ")
                             + DocumentOrder());
        st.bind(1, registerKey);
        while (st.step()) {
            Raport r;
            r.rowid = sqlite3_column_int64(st.handle(), 0);
            r.numer = st.value(1).toString();
            r.pocz = st.money(2);
            r.wn = st.money(3);
            r.ma = st.money(4);
            r.konc = st.money(5);
            raporty.push_back(std::move(r));
        }
    }
    size_t start = 0;
    if (!fromReport.isEmpty()) {
        while (start < raporty.size() && raporty[start].numer.compare(fromReport, Qt::CaseInsensitive) != 0)
            ++start;
        if (start == raporty.size()) {
            t.commit();
            return 0;
        }
    }

    // The balance handed to the first report re-chained.
    Kwota poprzedni = opening;
    if (!poprzedni && start > 0) {
        const Raport &p = raporty[start - 1];
        poprzedni = SaldoKoncowe(p.pocz, p.wn, p.ma);
    }
    for (size_t i = start; i < raporty.size(); ++i) {
        Raport &r = raporty[i];
        if (poprzedni && r.pocz && *r.pocz != *poprzedni) {
            r.pocz = poprzedni;
            r.zmieniony = true;
        }
        const Currency k = SaldoKoncowe(r.pocz, r.wn, r.ma);
        if (r.konc.value_or(Currency()) != k) {
            r.konc = k;
            r.zmieniony = true;
        }
        poprzedni = k;
    }

    qint64 n = 0;
    Statement upd(db, QStringLiteral("UPDATE karap SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?"));
    for (const Raport &r : raporty) {
        if (!r.zmieniony)
            continue;
        upd.reset();
        upd.bindAll({r.pocz ? QVariant::fromValue(*r.pocz) : QVariant(),
                     QVariant::fromValue(r.konc.value_or(Currency())), r.rowid});
        upd.step();
        if (sqlite3_changes(db.handle()) != 1)
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie zapisano raportu kasowego \"%1\".").arg(r.numer));
        ++n;
    }
    t.commit();
    return n;
}

} // namespace lumo
