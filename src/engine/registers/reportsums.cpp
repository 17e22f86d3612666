/*
 * Computes a cash report's closing balance and its Wn and Ma sums from optional amounts, where a
 * missing amount counts as zero; the balance is worked on raw values in 128-bit integers, so only
 * the final result is range-checked.
 */
#include "engine/registers/reportsums.h"

#include "core/apperror.h"

#include <limits>

namespace lumo {

namespace {

// A zero sum becomes a null QVariant, which the report row stores as Null.
QVariant nullIfZero(Currency c) { return c.isZero() ? QVariant() : QVariant::fromValue(c); }

qint64 rawOf(const std::optional<Currency> &c) { return c ? c->raw() : 0; }

} // namespace

Currency SaldoKoncowe(const std::optional<Currency> &saldoPocz, const std::optional<Currency> &wn,
                      const std::optional<Currency> &ma)
{
    // Example: opening raw 100, Wn raw 300 and Ma raw 50 give 100 - 300 + 50 = -150. Three 64-bit
    // terms cannot overflow the 128-bit sum.
    const __int128 konc = __int128(rawOf(saldoPocz)) - rawOf(wn) + rawOf(ma);
    if (konc < std::numeric_limits<qint64>::min() || konc > std::numeric_limits<qint64>::max())
        Raise(ErrNo::Overflow, QStringLiteral("Przepełnienie"));
    return Currency::fromRaw(qint64(konc));
}

void SumyRaportu::dodaj(const std::optional<Currency> &wnDokumentu, const std::optional<Currency> &maDokumentu)
{
    if (wnDokumentu)
        wn += *wnDokumentu;
    if (maDokumentu)
        ma += *maDokumentu;
}

QVariant SumyRaportu::wnDoZapisu() const { return nullIfZero(wn); }
QVariant SumyRaportu::maDoZapisu() const { return nullIfZero(ma); }

bool SumyRaportu::zgodne(const std::optional<Currency> &sumaWn, const std::optional<Currency> &sumaMa) const
{
    return wn == sumaWn.value_or(Currency()) && ma == sumaMa.value_or(Currency());
}

} // namespace lumo
