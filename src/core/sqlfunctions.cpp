#include "core/sqlfunctions.h"

#include "core/cp1250.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <sqlcipher/sqlite3.h>

#include <algorithm>

#include <cstring>
#include <vector>

namespace lumo {

namespace {

// ---------------------------------------------------------------- Val

struct ValResult {
    bool whole = true;
    qint64 integer = 0;
    double real = 0;
};

// The old engine's Val: leading blanks skipped, an optional sign, digits and
// one decimal point; reading stops at the first other character.
ValResult parseVal(const char *s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    QByteArray num;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        num += s[i++];
    bool point = false, anyDigit = false, fracNonZero = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (point && c != '0')
                fracNonZero = true;
            num += c;
        } else if (c == '.' && !point) {
            point = true;
            num += c;
        } else {
            break;
        }
    }
    ValResult r;
    if (!anyDigit)
        return r;
    if (point && fracNonZero) {
        r.whole = false;
        r.real = num.toDouble();
        return r;
    }
    if (point)
        num.truncate(num.indexOf('.'));
    bool ok = false;
    r.integer = num.toLongLong(&ok);
    if (!ok) { // beyond 64 bits: a real like the old engine's Double
        r.whole = false;
        r.real = num.toDouble();
    }
    return r;
}

// ---------------------------------------------------------------- dates

QDate parseDate(const QString &input)
{
    const QString t = input.trimmed();
    static const QRegularExpression shortDate(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression isoDate(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    if (auto m = shortDate.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (auto m = isoDate.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

// ---------------------------------------------------------------- LIKE

// One pattern element of the old engine: a literal, ? (any one), # (a digit),
// a [set] or * (any run).
struct PatternItem {
    enum Kind { Literal, AnyOne, Digit, Set, Star } kind;
    QChar ch;                                      // Literal (folded)
    bool negated = false;                          // Set
    std::vector<std::pair<QChar, QChar>> ranges{}; // Set (folded bounds)
};

QChar fold(QChar c) { return c.toLower(); }

std::vector<PatternItem> compilePattern(const QString &p, QChar escape)
{
    std::vector<PatternItem> items;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (!escape.isNull() && c == escape && i + 1 < n) {
            items.push_back({PatternItem::Literal, fold(p[++i])});
            continue;
        }
        if (c == QLatin1Char('*')) {
            if (items.empty() || items.back().kind != PatternItem::Star)
                items.push_back({PatternItem::Star, {}});
        } else if (c == QLatin1Char('?')) {
            items.push_back({PatternItem::AnyOne, {}});
        } else if (c == QLatin1Char('#')) {
            items.push_back({PatternItem::Digit, {}});
        } else if (c == QLatin1Char('[')) {
            // The set runs to the next ']' (a ']' right after '[' or '[!' belongs to it).
            qsizetype j = i + 1;
            PatternItem set{PatternItem::Set, {}};
            if (j < n && p[j] == QLatin1Char('!')) {
                set.negated = true;
                ++j;
            }
            const qsizetype start = j;
            qsizetype close = -1;
            for (qsizetype k = start; k < n; ++k) {
                if (p[k] == QLatin1Char(']') && k > start) {
                    close = k;
                    break;
                }
            }
            if (close < 0) { // no closing bracket: a plain '['
                items.push_back({PatternItem::Literal, c});
                continue;
            }
            for (qsizetype k = start; k < close; ++k) {
                QChar lo = fold(p[k]), hi = lo;
                if (k + 2 < close && p[k + 1] == QLatin1Char('-')) {
                    hi = fold(p[k + 2]);
                    k += 2;
                }
                set.ranges.emplace_back(lo, hi);
            }
            items.push_back(std::move(set));
            i = close;
        } else {
            items.push_back({PatternItem::Literal, fold(c)});
        }
    }
    return items;
}

bool matchOne(const PatternItem &it, QChar c) // c already folded
{
    switch (it.kind) {
    case PatternItem::Literal: return it.ch == c;
    case PatternItem::AnyOne: return true;
    case PatternItem::Digit: return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case PatternItem::Set: {
        bool in = false;
        for (const auto &[lo, hi] : it.ranges) {
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        }
        return in != it.negated;
    }
    case PatternItem::Star: break;
    }
    return false;
}

using Pattern = std::vector<PatternItem>;

bool likeMatch(const QString &text, const Pattern &items)
{
    QString t = text;
    for (QChar &c : t)
        c = fold(c);
    // Wildcard matching with the last star as the backtracking point.
    qsizetype ti = 0, pi = 0, starPi = -1, starTi = 0;
    const qsizetype tn = t.size(), pn = qsizetype(items.size());
    while (ti < tn) {
        if (pi < pn && items[pi].kind == PatternItem::Star) {
            starPi = pi++;
            starTi = ti;
        } else if (pi < pn && matchOne(items[pi], t[ti])) {
            ++pi;
            ++ti;
        } else if (starPi >= 0) {
            pi = starPi + 1;
            ti = ++starTi;
        } else {
            return false;
        }
    }
    while (pi < pn && items[pi].kind == PatternItem::Star)
        ++pi;
    return pi == pn;
}

// ---------------------------------------------------------------- collation

QCollator &polishCollator()
{
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.compare(QStringLiteral("a"), QStringLiteral("b")); // builds it now
        return c;
    }();
    return collator;
}

// ---------------------------------------------------------------- Chr

// ---------------------------------------------------------------- SQLite glue

QString argText(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// A whole-number argument; false (and an error set) when it is not one.
bool argCount(sqlite3_context *ctx, sqlite3_value *v, qint64 &out, qint64 min)
{
    out = sqlite3_value_int64(v);
    if (out < min) {
        sqlite3_result_error(ctx, "Nieprawidłowe wywołanie procedury lub argument", -1);
        return false;
    }
    return true;
}

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const ValResult r = parseVal(p, sqlite3_value_bytes(argv[0]));
    if (r.whole)
        sqlite3_result_int64(ctx, r.integer);
    else
        sqlite3_result_double(ctx, r.real);
}

void fnDateValue(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString iso = SqlDateValue(argText(argv[0]));
    if (iso.isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, iso);
}

void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const qint64 code = sqlite3_value_int64(argv[0]);
    if (code < 0 || code > 255)
        return sqlite3_result_error(ctx, "Nieprawidłowe wywołanie procedury lub argument", -1);
    const QChar c = Cp1250Char(static_cast<unsigned char>(code));
    resultText(ctx, QString(c));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    qint64 n;
    if (argCount(ctx, argv[1], n, 0))
        resultText(ctx, argText(argv[0]).left(qsizetype(n)));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    qint64 n;
    if (argCount(ctx, argv[1], n, 0))
        resultText(ctx, argText(argv[0]).right(qsizetype(n)));
}

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    qint64 start, len = -1;
    if (!argCount(ctx, argv[1], start, 1))
        return;
    if (argc > 2 && !argCount(ctx, argv[2], len, 0))
        return;
    const QString s = argText(argv[0]);
    if (start > s.size())
        return resultText(ctx, QString());
    resultText(ctx, s.mid(qsizetype(start - 1), len < 0 ? -1 : qsizetype(len)));
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, argText(argv[0]).size());
}

QString upper(const QString &s) { return s.toUpper(); }
QString lower(const QString &s) { return s.toLower(); }

// Trim removes blanks only, as the old engine did (tabs stay).
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// A one-argument text function: NULL in, NULL out.
template <QString (*F)(const QString &)>
void fnTextMap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    resultText(ctx, F(argText(argv[0])));
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!isNull(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

bool truthy(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: return sqlite3_value_int64(v) != 0;
    default: return sqlite3_value_double(v) != 0.0;
    }
}

void fnIIf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, truthy(argv[0]) ? argv[1] : argv[2]);
}

// CStr: text as it is; numbers as the Polish desktop writes them (decimal comma).
void fnCStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return resultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
    case SQLITE_FLOAT: {
        QString s = QString::number(sqlite3_value_double(argv[0]), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        s.replace(QLatin1Char('e'), QLatin1Char('E'));
        return resultText(ctx, s);
    }
    default: return resultText(ctx, argText(argv[0]));
    }
}

template <int Part>
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDate d = parseDate(argText(argv[0]));
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

// like(pattern, text[, escape]): "text LIKE pattern" as the old engine matched.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc > 2) {
        const QString e = argText(argv[2]);
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        escape = e[0];
    }
    // A constant pattern is compiled once per statement (the engine keeps it
    // while the argument stays the same); with ESCAPE it is compiled each time.
    const QString text = argText(argv[1]);
    if (argc == 2) {
        if (auto *cached = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0)))
            return sqlite3_result_int(ctx, likeMatch(text, *cached) ? 1 : 0);
    }
    Pattern compiled = compilePattern(argText(argv[0]), escape);
    sqlite3_result_int(ctx, likeMatch(text, compiled) ? 1 : 0);
    if (argc == 2)
        sqlite3_set_auxdata(ctx, 0, new Pattern(std::move(compiled)),
                            [](void *p) { delete static_cast<Pattern *>(p); });
}

// The place in Polish order (digits, then the alphabet a ą b c ć d e ę f g h
// i j k l ł m n ń o ó p q r s ś t u v w x y z ź ż, without regard to case) of
// the UTF-8 character at s[i..n): its rank and length; rank -1 for any other
// character.
struct Letter {
    int rank = -1;
    int length = 1;
};
Letter polishLetter(const unsigned char *s, int i, int n)
{
    // Letters of the alphabet in order; a Polish letter follows its base.
    static const int base[26] = {10, 12, 13, 15, 16, 18, 19, 20, 21, 22, 23, 24, 26,
                                 27, 29, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42};
    const unsigned char c = s[i];
    if (c >= '0' && c <= '9')
        return {c - '0', 1};
    if (c >= 'a' && c <= 'z')
        return {base[c - 'a'], 1};
    if (c >= 'A' && c <= 'Z')
        return {base[c - 'A'], 1};
    if (i + 1 >= n || (c != 0xC3 && c != 0xC4 && c != 0xC5))
        return {};
    const unsigned code = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
    int rank = -1;
    switch (code) {
    case 0x0104:
    case 0x0105: rank = 11; break; // ą
    case 0x0106:
    case 0x0107: rank = 14; break; // ć
    case 0x0118:
    case 0x0119: rank = 17; break; // ę
    case 0x0141:
    case 0x0142: rank = 25; break; // ł
    case 0x0143:
    case 0x0144: rank = 28; break; // ń
    case 0x00D3:
    case 0x00F3: rank = 30; break; // ó
    case 0x015A:
    case 0x015B: rank = 35; break; // ś
    case 0x0179:
    case 0x017A: rank = 43; break; // ź
    case 0x017B:
    case 0x017C: rank = 44; break; // ż
    default: break;
    }
    return rank < 0 ? Letter{} : Letter{rank, 2};
}

// Where the character holding byte i of s starts.
int charStart(const unsigned char *s, int i)
{
    while (i > 0 && (s[i] & 0xC0) == 0x80)
        --i;
    return i;
}

// The Polish order of two UTF-8 texts decided on their bytes where that is
// certain: equal bytes have equal weights, and the first character where the
// texts differ, when both are digits or letters of the Polish alphabet of
// different rank, with such a character (or nothing) on either side, decides
// the order as the collator would (case alone is no difference; Polish has
// no contractions, and a combining mark next to them is excluded); so does
// an ASCII space, punctuation mark or symbol against a digit or letter. A
// text that ends first is before a rest of such characters. Anything else
// is left to the collator: false.
bool bytesOrder(const unsigned char *a, int na, const unsigned char *b, int nb, int &result)
{
    auto plain = [](const unsigned char *s, int i, int n) { return i >= n || polishLetter(s, i, n).rank >= 0; };
    auto mark = [](unsigned char c) { return c >= 0x20 && c < 0x7F; }; // printable ASCII
    auto plainOrMark = [&](const unsigned char *s, int i, int n) { return i >= n || mark(s[i]) || plain(s, i, n); };
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const int at = charStart(a, i);
        const Letter la = polishLetter(a, at, na), lb = polishLetter(b, at, nb);
        // A space, punctuation mark or symbol of ASCII weighs less than any
        // digit or letter (their order among themselves is the collator's).
        const bool pa = la.rank < 0 && mark(a[at]), pb = lb.rank < 0 && mark(b[at]);
        if ((pa && lb.rank >= 0) || (pb && la.rank >= 0)) {
            if (!plainOrMark(a, at + 1, na) || !plainOrMark(b, at + 1, nb))
                return false;
            result = pa ? -1 : 1;
            return true;
        }
        if (la.rank < 0 || lb.rank < 0)
            return false;
        // (Any ASCII character before is fine: none joins a letter.)
        if (at > 0 && a[at - 1] >= 0x80 && !plain(a, charStart(a, at - 1), na))
            return false;
        if (la.rank == lb.rank) { // the same letter in another case
            i = at + la.length - 1;
            continue;
        }
        if (!plain(a, at + la.length, na) || !plain(b, at + lb.length, nb))
            return false;
        result = la.rank < lb.rank ? -1 : 1;
        return true;
    }
    const unsigned char *rest = na > nb ? a : b;
    const int longer = std::max(na, nb);
    if (na != nb && (rest[n] & 0xC0) == 0x80) // the shorter ends inside a character of the longer
        return false;
    for (int i = n; i < longer;) {
        const Letter l = polishLetter(rest, i, longer);
        if (l.rank < 0 && !mark(rest[i]))
            return false;
        i += l.rank < 0 ? 1 : l.length;
    }
    result = na == nb ? 0 : (na < nb ? -1 : 1);
    return true;
}

int collatePL(void *, int n1, const void *s1, int n2, const void *s2)
{
    return PolishCompareUtf8(static_cast<const char *>(s1), n1, static_cast<const char *>(s2), n2);
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

} // namespace

QString SqlTrim(const QString &text) { return trimBlanks(text); }

double SqlVal(const QString &text)
{
    const QByteArray u = text.toUtf8();
    const ValResult r = parseVal(u.constData(), u.size());
    return r.whole ? double(r.integer) : r.real;
}

QString SqlDateValue(const QString &text)
{
    const QDate d = parseDate(text);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool SqlLike(const QString &text, const QString &pattern) { return likeMatch(text, compilePattern(pattern, QChar())); }

int PolishCompare(const QString &a, const QString &b) { return polishCollator().compare(a, b); }

int PolishCompareUtf8(const char *a, int na, const char *b, int nb)
{
    int r = 0;
    if (bytesOrder(reinterpret_cast<const unsigned char *>(a), na, reinterpret_cast<const unsigned char *>(b), nb, r))
        return r;
    return polishCollator().compare(QString::fromUtf8(a, na), QString::fromUtf8(b, nb));
}

QString SqlQuote(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void RegisterSqlFunctions(sqlite3 *db)
{
#ifdef SQLITE_DETERMINISTIC
    constexpr int Det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
#else
    constexpr int Det = SQLITE_UTF8;
#endif
    constexpr int Vol = SQLITE_UTF8;
    struct Def {
        const char *name;
        int nArg;
        int flags;
        Fn fn;
    };
    static const Def defs[] = {
        {"Val", 1, Det, fnVal},
        {"DateValue", 1, Det, fnDateValue},
        {"Date", 0, Vol, fnDate},
        {"Now", 0, Vol, fnNow},
        {"Chr", 1, Det, fnChr},
        {"Left", 2, Det, fnLeft},
        {"Right", 2, Det, fnRight},
        {"Mid", 2, Det, fnMid},
        {"Mid", 3, Det, fnMid},
        {"Len", 1, Det, fnLen},
        {"UCase", 1, Det, fnTextMap<upper>},
        {"LCase", 1, Det, fnTextMap<lower>},
        {"Trim", 1, Det, fnTextMap<trimBlanks>},
        {"Nz", 1, Det, fnNz},
        {"Nz", 2, Det, fnNz},
        {"IIf", 3, Det, fnIIf},
        {"CStr", 1, Det, fnCStr},
        {"Year", 1, Det, fnDatePart<0>},
        {"Month", 1, Det, fnDatePart<1>},
        {"Day", 1, Det, fnDatePart<2>},
        {"like", 2, Det, fnLike},
        {"like", 3, Det, fnLike},
    };
    for (const Def &d : defs)
        sqlite3_create_function(db, d.name, d.nArg, d.flags, nullptr, d.fn, nullptr, nullptr);
    sqlite3_create_collation(db, "PL", SQLITE_UTF8, nullptr, collatePL);
}

} // namespace lumo
