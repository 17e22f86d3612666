#include "core/currency.h"

#include "core/apperror.h"

namespace lumo {

namespace {

using u128 = unsigned __int128;

// 10^0 .. 10^4
constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

[[noreturn]] void overflow() { throw Error(ErrNo::Overflow, ProductName(), QStringLiteral("Przepełnienie")); }

int clampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals); }

// The magnitude of a raw value; |min()| does not fit in qint64 but fits here.
u128 magnitude(qint64 raw) { return raw < 0 ? u128(-(raw + 1)) + 1 : u128(raw); }

// Divides a magnitude by `div`, rounding half to even.
u128 divideHalfEven(u128 m, u128 div)
{
    u128 q = m / div;
    u128 r = m % div;
    if (2 * r > div || (2 * r == div && (q & 1)))
        ++q;
    return q;
}

// A signed magnitude back into a raw value; nullopt when it does not fit.
std::optional<qint64> fromMagnitude(bool negative, u128 m)
{
    constexpr u128 maxPos = u128(std::numeric_limits<qint64>::max());
    if (negative) {
        if (m > maxPos + 1)
            return std::nullopt;
        if (m == maxPos + 1)
            return std::numeric_limits<qint64>::min();
        return -qint64(m);
    }
    if (m > maxPos)
        return std::nullopt;
    return qint64(m);
}

qint64 fromMagnitudeOrThrow(bool negative, u128 m)
{
    auto v = fromMagnitude(negative, m);
    if (!v)
        overflow();
    return *v;
}

bool isGroupSpace(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

const int kCurrencyMetaType = qRegisterMetaType<Currency>("lumo::Currency");

} // namespace

Currency Currency::fromParts(qint64 units, int hundredths)
{
    const bool negative = units < 0 || hundredths < 0;
    const u128 m = magnitude(units) * Scale + magnitude(hundredths) * 100;
    return fromRaw(fromMagnitudeOrThrow(negative, m));
}

Currency Currency::fromInt(qint64 units)
{
    qint64 r;
    if (__builtin_mul_overflow(units, Scale, &r))
        overflow();
    return fromRaw(r);
}

std::optional<Currency> Currency::parse(const QString &input)
{
    const QString text = input.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    // Whole part: digits, optionally grouped by threes with single spaces.
    u128 whole = 0;
    int wholeDigits = 0; // digits read in all
    int significant = 0; // digits after leading zeros
    int groupDigits = 0; // digits in the current group
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            if (grouped && groupDigits == 3)
                return std::nullopt; // a group after a space has exactly three digits
            const int d = c.unicode() - '0';
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 20)
                return std::nullopt; // far beyond the range
            whole = whole * 10 + d;
            ++wholeDigits;
            ++groupDigits;
        } else if (isGroupSpace(c)) {
            // A space may only follow a group of 1..3 digits (3 once grouping began).
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt; // "1 2", "12 " inside, or a trailing space before the comma

    // Fraction: one decimal sign, then digits only.
    qint64 frac = 0;
    int fracDigits = 0;
    int firstExtra = -1;       // the fifth decimal, if any
    bool extraNonZero = false; // any non-zero decimal after the fifth
    if (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char('.'))) {
        ++i;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (!(c.isDigit() && c.unicode() < 128))
                return std::nullopt;
            const int d = c.unicode() - '0';
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                firstExtra = d;
            else if (d != 0)
                extraNonZero = true;
            ++fracDigits;
        }
    }
    if (i != n || (wholeDigits == 0 && fracDigits == 0))
        return std::nullopt;

    frac *= kPow10[4 - qMin(fracDigits, 4)];
    u128 m = whole * Scale + u128(frac);
    if (firstExtra > 5 || (firstExtra == 5 && (extraNonZero || (m & 1))))
        ++m;
    auto raw = fromMagnitude(negative, m);
    if (!raw)
        return std::nullopt;
    return fromRaw(*raw);
}

QString Currency::format(int decimals, bool groupThousands) const
{
    decimals = clampDecimals(decimals);
    const u128 div = u128(kPow10[4 - decimals]);
    const u128 m = divideHalfEven(magnitude(m_raw), div); // in units of 10^-decimals
    u128 whole = m / u128(kPow10[decimals]);
    qint64 frac = qint64(m % u128(kPow10[decimals]));

    // Whole part, right to left, with a space every three digits.
    char buf[64];
    int pos = sizeof buf;
    int count = 0;
    do {
        if (groupThousands && count > 0 && count % 3 == 0)
            buf[--pos] = ' ';
        buf[--pos] = char('0' + int(whole % 10));
        whole /= 10;
        ++count;
    } while (whole != 0);
    if (m_raw < 0 && m != 0)
        buf[--pos] = '-';

    QString out = QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
    if (decimals > 0) {
        out += QLatin1Char(',');
        out += QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    }
    return out;
}

QString Currency::toPlainString() const
{
    const u128 m = magnitude(m_raw);
    QString out = QString::number(quint64(m / Scale));
    qint64 frac = qint64(m % Scale);
    if (frac != 0) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        out += QLatin1Char('.') + QStringLiteral("%1").arg(frac, digits, 10, QLatin1Char('0'));
    }
    if (m_raw < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

Currency Currency::rounded(int decimals) const
{
    decimals = clampDecimals(decimals);
    const u128 div = u128(kPow10[4 - decimals]);
    const u128 m = divideHalfEven(magnitude(m_raw), div) * div;
    return fromRaw(fromMagnitudeOrThrow(m_raw < 0, m));
}

Currency Currency::abs() const { return m_raw < 0 ? -*this : *this; }

Currency Currency::operator+(Currency o) const
{
    qint64 r;
    if (__builtin_add_overflow(m_raw, o.m_raw, &r))
        overflow();
    return fromRaw(r);
}

Currency Currency::operator-(Currency o) const
{
    qint64 r;
    if (__builtin_sub_overflow(m_raw, o.m_raw, &r))
        overflow();
    return fromRaw(r);
}

Currency Currency::operator-() const
{
    qint64 r;
    if (__builtin_sub_overflow(qint64(0), m_raw, &r))
        overflow();
    return fromRaw(r);
}

Currency Currency::operator*(qint64 n) const
{
    qint64 r;
    if (__builtin_mul_overflow(m_raw, n, &r))
        overflow();
    return fromRaw(r);
}

Currency Currency::multiply(Currency o) const
{
    const bool negative = (m_raw < 0) != (o.m_raw < 0);
    const u128 a = magnitude(m_raw), b = magnitude(o.m_raw);
    // Both below 2^63, so the product fits in 126 bits.
    const u128 m = divideHalfEven(a * b, u128(Scale));
    return fromRaw(fromMagnitudeOrThrow(negative && m != 0, m));
}

std::optional<Currency> StoredMoney(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::fromRaw(v.toLongLong());
}

} // namespace lumo
