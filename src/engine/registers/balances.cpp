#include "engine/registers/balances.h"

#include "engine/registers/documentorder.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"

#include <sqlcipher/sqlite3.h>

#include <optional>
#include <vector>

namespace lumo {

namespace {

using Amount = std::optional<Currency>;

Amount amount(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return Currency::fromRaw(v.toLongLong());
}

QVariant stored(const Amount &a) { return a ? QVariant::fromValue(*a) : QVariant(); }

struct Document {
    qint64 rowid = 0;
    QString number;
    Amount opening; // SaldoPocz
    Amount closing; // SaldoKonc
    Currency wn;    // payments out (Null as zero)
    Currency ma;    // receipts in (Null as zero)
};

} // namespace

qint64 PrzeliczDokKasy(Database &db, qint64 registerKey, const QString &number, bool fromStart)
{
    Transaction t(db);

    // The whole register in document order, read before anything is written.
    // A walk after a named document reads from that document's month on
    // (the index on register, year and month finds it), not the whole register.
    std::vector<Document> docs;
    QVariant fromYear, fromMonth;
    if (!fromStart) {
        Statement st(db, QStringLiteral("SELECT rok, miesiac FROM kadok WHERE indrka = ? AND Numer = ?"));
        st.bindAll({registerKey, number});
        if (st.step()) {
            fromYear = st.value(0);
            fromMonth = st.value(1);
        }
    }
    {
        const bool part = fromYear.isValid() && !fromYear.isNull() && fromMonth.isValid() && !fromMonth.isNull();
        Statement st(db,
                     QStringLiteral("SELECT rowid, Numer, SaldoPocz, SaldoKonc, Wn, Ma FROM kadok WHERE indrka = ? ")
                         + (part ? QStringLiteral("AND (rok, miesiac) >= (?, ?) ") : QString())
                         + QStringLiteral("ORDER BY ") + DocumentOrder());
        st.bind(1, registerKey);
        if (part) {
            st.bind(2, fromYear);
            st.bind(3, fromMonth);
        }
        while (st.step()) {
            Document d;
            d.rowid = st.value(0).toLongLong();
            d.number = st.value(1).toString();
            d.opening = amount(st.value(2));
            d.closing = amount(st.value(3));
            d.wn = amount(st.value(4)).value_or(Currency());
            d.ma = amount(st.value(5)).value_or(Currency());
            docs.push_back(std::move(d));
        }
    }

    size_t named = 0;
    while (named < docs.size() && docs[named].number != number)
        ++named;
    if (named == docs.size())
        Raise(ErrNo::NoCurrentRecord,
              QStringLiteral("Rejestr kasowy nie zawiera dokumentu o numerze \"%1\".").arg(number));

    size_t from = named + 1;
    Amount carry = docs[named].closing;
    if (fromStart) {
        from = 0;
        carry = docs.front().opening.value_or(Currency());
    }

    Statement update(db, QStringLiteral("UPDATE kadok SET SaldoPocz = ?, SaldoKonc = ? WHERE rowid = ?"));
    qint64 rewritten = 0;
    for (size_t i = from; i < docs.size(); ++i) {
        Document &d = docs[i];
        // A starting document without a closing balance hands on its Null;
        // the amounts after it count from zero.
        const Amount opening = carry;
        const Currency closing = opening.value_or(Currency()) - d.wn + d.ma;
        if (d.opening != opening || d.closing != Amount(closing)) {
            update.reset();
            update.bindAll({stored(opening), QVariant::fromValue(closing), d.rowid});
            update.step();
            if (sqlite3_changes(db.handle()) != 1)
                Raise(ErrNo::NoCurrentRecord,
                      QStringLiteral("Nie zapisano sald dokumentu kasowego \"%1\".").arg(d.number));
            ++rewritten;
        }
        carry = closing;
    }
    t.commit();
    return rewritten;
}

qint64 PrzeliczSaldaRaportow(Database &db, qint64 registerKey, const QString &fromReport,
                             const std::optional<Currency> &opening)
{
    using Kwota = std::optional<Currency>;
    auto kwota = [](sqlite3_stmt *h, int i) -> Kwota {
        if (sqlite3_column_type(h, i) == SQLITE_NULL)
            return std::nullopt;
        return Currency::fromRaw(sqlite3_column_int64(h, i));
    };
    auto zero = [](const Kwota &k) { return k.value_or(Currency()); };
    struct Raport {
        qint64 rowid = 0;
        QString numer;
        Kwota pocz, konc;
        Currency wn, ma;
        bool zmieniony = false;
    };

    Transaction t(db);
    std::vector<Raport> raporty;
    {
        Statement st(db, QStringLiteral("SELECT rowid, Numer, SaldoPocz, SumaWn, SumaMa, SaldoKonc FROM karap "
                                        "WHERE indrka = ? ORDER BY ")
                             + DocumentOrder());
        st.bind(1, registerKey);
        sqlite3_stmt *h = st.handle();
        while (st.step()) {
            Raport r;
            r.rowid = sqlite3_column_int64(h, 0);
            r.numer = st.value(1).toString();
            r.pocz = kwota(h, 2);
            r.wn = zero(kwota(h, 3));
            r.ma = zero(kwota(h, 4));
            r.konc = kwota(h, 5);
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
        poprzedni = zero(p.pocz) - p.wn + p.ma;
    }
    for (size_t i = start; i < raporty.size(); ++i) {
        Raport &r = raporty[i];
        if (poprzedni && r.pocz && *r.pocz != *poprzedni) {
            r.pocz = poprzedni;
            r.zmieniony = true;
        }
        const Currency k = zero(r.pocz) - r.wn + r.ma;
        if (zero(r.konc) != k) {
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
        upd.bindAll({r.pocz ? QVariant::fromValue(*r.pocz) : QVariant(), QVariant::fromValue(zero(r.konc)), r.rowid});
        upd.step();
        if (sqlite3_changes(db.handle()) != 1)
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie zapisano raportu kasowego \"%1\".").arg(r.numer));
        ++n;
    }
    t.commit();
    return n;
}

} // namespace lumo
