#pragma once
// Money: a 64-bit fixed-point number with four decimal places, as the old
// engine's Currency type. Never a double on the way in or out.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>

namespace lumo {

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    // Whole units and hundredths (grosze): fromParts(12, 50) is 12,50; sign from either part.
    static Currency fromParts(qint64 units, int hundredths);
    static Currency fromInt(qint64 units);
    constexpr qint64 raw() const { return m_raw; }

    // Polish text: "1 234,50", "1234,5", "-0,01", "12"; a point is accepted as
    // the decimal sign too; spaces (also non-breaking) group thousands.
    // More than four decimals are rounded half to even. Empty or bad text: nullopt.
    static std::optional<Currency> parse(const QString &text);

    // "1 234,50": grouped with spaces, decimal comma, `decimals` places (0..4),
    // rounded half to even; negative values with a leading minus.
    QString format(int decimals = 2, bool groupThousands = true) const;
    // Plain text for SQL and files: "-1234.5" (point, no grouping, shortest).
    QString toPlainString() const;

    // Rounded to `decimals` places (0..4), half to even.
    Currency rounded(int decimals = 2) const;

    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    Currency abs() const;

    // Arithmetic is exact; overflow throws lumo::Error (number 6, "Przepełnienie").
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    Currency operator*(qint64 n) const;
    // Product of two amounts, rounded half to even to four places.
    Currency multiply(Currency o) const;

    friend constexpr auto operator<=>(Currency a, Currency b) = default;

    static constexpr Currency max() { return fromRaw(std::numeric_limits<qint64>::max()); }
    static constexpr Currency min() { return fromRaw(std::numeric_limits<qint64>::min()); }

private:
    qint64 m_raw = 0;
};

// Money as a column stores it: ten-thousandths in a whole number (an amount
// still in an edit buffer is a Currency already). Null, or no value at all,
// gives nothing; callers that count a missing amount as zero say so with
// value_or(Currency()). Statement::money reads a column by the same rule.
std::optional<Currency> StoredMoney(const QVariant &v);

} // namespace lumo

Q_DECLARE_METATYPE(lumo::Currency)
