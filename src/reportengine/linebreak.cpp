#include "reportengine/linebreak.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumo::report {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar::Nbsp; }

// The kinds of break, the better the higher: a line breaks at the best kind
// that fits. A tie lets go in the order street, number, short word: a
// street's words part before a phone number's groups, and both before a
// word breaks inside; a short word stays with the next unless no word of
// the group can take a hyphen.
enum Kind {
    None,
    Anywhere,
    AfterMarkInNumber, // "24/" | "12"
    AtShortTie,
    HyphenAllowed,
    HyphenSyllable,
    AfterMark, // an address, a compound word
    AtNumberTie,
    AtStreetTie,
    AtBlank
};
// A break inside a word: never where it leaves a line shorter than two
// fifths of its width, unless no other break fits.
bool insideWord(Kind k) { return k != AtShortTie && k < AtNumberTie; }

// A mark after which an address, a number or a compound word may break.
bool isMark(QChar c)
{
    switch (c.unicode()) {
    case '/':
    case '.':
    case '@':
    case '-':
    case '_':
    case '?':
    case '&': return true;
    default: return false;
    }
}

// A character no line begins with.
bool neverFirst(QChar c)
{
    switch (c.unicode()) {
    case ':':
    case ',':
    case ';':
    case '.':
    case ')': return true;
    default: return false;
    }
}

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("aeiouyąęó");
    return vowels.contains(c.toLower());
}

bool isDigraph(QChar a, QChar b)
{
    a = a.toLower();
    b = b.toLower();
    if (a == u'd')
        return b == u'z' || b == u'ź' || b == u'ż';
    if (b == u'z')
        return a == u'c' || a == u's' || a == u'r';
    return a == u'c' && b == u'h';
}

// A consonant whose sound an "i" after it softens (ci, ni, si, zi, dzi).
bool softens(QChar c)
{
    c = c.toLower();
    return c == u'c' || c == u'n' || c == u's' || c == u'z';
}

// Whether a word of letters (run) may break with a hyphen before run[k], and
// whether that is a syllable's start (a consonant, or a digraph, before a vowel).
enum class Hyphen { No, Allowed, Syllable };

Hyphen hyphenAt(QStringView run, qsizetype k)
{
    const qsizetype n = run.size();
    if (k < 2 || n - k < 2)
        return Hyphen::No;
    const QChar a = run[k - 1], b = run[k];
    if (isDigraph(a, b))
        return Hyphen::No;
    if (b.toLower() == u'i' && softens(a))
        return Hyphen::No;
    // The softening "i" goes with the vowel after it ("się", "dzie").
    if (a.toLower() == u'i' && softens(run[k - 2]) && isVowel(b))
        return Hyphen::No;
    const auto hasVowel = [](QStringView s) { return std::any_of(s.begin(), s.end(), isVowel); };
    if (!hasVowel(run.first(k)) || !hasVowel(run.sliced(k)))
        return Hyphen::No;
    if (isVowel(b))
        return Hyphen::Allowed;
    qsizetype v = k + 1;
    if (v < n && isDigraph(b, run[v]))
        ++v;
    return v < n && isVowel(run[v]) ? Hyphen::Syllable : Hyphen::Allowed;
}

// Polish typesetting: a line never ends in a one- or two-letter word ("z",
// "w", "na") or a short abbreviation ("Sp.", "ul."), and a paragraph of three
// words or more never leaves its last word of up to five characters ("S.A.",
// "o.o.", a house number "84/12") alone on its last line; a dash (a word
// without letters) stays at the end of its line.
void tieShortWords(const QString &t, std::vector<int> &tie)
{
    struct Word {
        qsizetype start, end;
    };
    std::vector<Word> words;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        while (i < n && isBlank(t[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype s = i;
        while (i < n && !isBlank(t[i]))
            ++i;
        words.push_back({s, i});
    }
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        const Word &w = words[k], &next = words[k + 1];
        if (next.start != w.end + 1) // more than one blank: left as it is
            continue;
        const qsizetype len = w.end - w.start;
        bool letters = false;
        for (qsizetype i = w.start; i < w.end; ++i)
            letters = letters || t[i].isLetterOrNumber();
        const bool shortWord = letters && (len <= 2 || (len <= 3 && t[w.end - 1] == QLatin1Char('.')));
        const bool shortLast = k + 2 == words.size() && next.end - next.start <= 5 && k >= 1;
        if (shortWord || shortLast)
            tie[size_t(w.end)] = TieShort;
        if (!letters && k > 0 && w.start == words[k - 1].end + 1)
            tie[size_t(w.start - 1)] = TieShort;
    }
}

// The blanks inside a phone number or an amount: groups of digits after
// each other ("+48 84 682 00 00", "(84) 682 00 00", "1 234 567,89").
void tieNumbers(const QString &t, std::vector<int> &tie)
{
    static const QRegularExpression number(
        QStringLiteral(R"((?<![^\s(])\+?\(?\d{1,4}\)?(?: \(?\d{1,4}\)?)+(?=$|[\s,;.)]))"));
    auto it = number.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (t[i] == QLatin1Char(' '))
                tie[size_t(i)] = TieNumber;
    }
}

// A street with its house and flat number: from "ul." (or "al.", "pl.",
// "os.") to the first word with a digit, and a flat number after it.
void tieStreets(const QString &t, std::vector<int> &tie)
{
    struct Word {
        qsizetype start, end;
        QString lower;
        bool digit;
    };
    std::vector<Word> words;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        while (i < n && isBlank(t[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype s = i;
        bool digit = false;
        for (; i < n && !isBlank(t[i]); ++i)
            digit = digit || t[i].isDigit();
        words.push_back({s, i, t.mid(s, i - s).toLower(), digit});
    }
    static const QStringList streets{QStringLiteral("ul."),   QStringLiteral("al."),    QStringLiteral("pl."),
                                     QStringLiteral("os."),   QStringLiteral("ulica"),  QStringLiteral("aleja"),
                                     QStringLiteral("aleje"), QStringLiteral("osiedle")};
    const auto join = [&](size_t from, size_t to) { // the blanks between words from..to
        for (size_t k = from; k < to; ++k)
            if (words[k + 1].start == words[k].end + 1)
                tie[size_t(words[k].end)] = TieStreet;
    };
    for (size_t k = 0; k < words.size(); ++k) {
        if (!streets.contains(words[k].lower))
            continue;
        size_t e = k + 1;
        while (e < words.size() && e <= k + 6 && !words[e].digit && !words[e].lower.endsWith(QLatin1Char(',')))
            ++e;
        if (e >= words.size() || !words[e].digit)
            continue;
        // "lok. 5", "m. 5", "lok.5"
        if (e + 1 < words.size() && !words[e].lower.endsWith(QLatin1Char(','))
            && (words[e + 1].lower.startsWith(QLatin1String("lok")) || words[e + 1].lower == QLatin1String("m."))) {
            ++e;
            if (!words[e].digit && e + 1 < words.size() && words[e + 1].digit)
                ++e;
        }
        join(k, e);
        k = e;
    }
}

} // namespace

std::vector<int> TiedBlanks(const QString &text, BreakMode mode)
{
    std::vector<int> tie(size_t(text.size()), NoTie);
    if (mode == BreakMode::Value) {
        // Only the blank after a comma or a semicolon parts two values;
        // inside a value a blank before a word of letters ("wew. 12") parts
        // first, the blanks between groups of digits last.
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!isBlank(text[i]) || text[i - 1] == QLatin1Char(',') || text[i - 1] == QLatin1Char(';'))
                continue;
            qsizetype e = i + 1;
            bool digit = false;
            for (; e < text.size() && !isBlank(text[e]); ++e)
                digit = digit || text[e].isDigit();
            tie[size_t(i)] = digit ? TieNumber : TieStreet;
        }
        return tie;
    }
    tieNumbers(text, tie);
    tieStreets(text, tie);
    tieShortWords(text, tie);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QChar::Nbsp)
            tie[size_t(i)] = TieShort;
    return tie;
}

std::vector<BrokenLine> BreakParagraph(const QString &text, const WidthOf &width, double maxWidth, double hyphenWidth,
                                       BreakMode mode)
{
    constexpr double Eps = 0.01;
    const qsizetype n = text.size();
    const std::vector<int> tie = TiedBlanks(text, mode);
    // kind[i]: a break before character i (at a blank: the line ends before it).
    std::vector<Kind> kind(size_t(n) + 1, None);
    std::vector<bool> hyphen(size_t(n) + 1, false);
    for (qsizetype ws = 0; ws < n;) {
        // One word: the characters between blanks.
        while (ws < n && isBlank(text[ws]))
            ++ws;
        qsizetype we = ws;
        while (we < n && !isBlank(text[we]))
            ++we;
        if (ws >= n)
            break;
        const QStringView word = QStringView(text).sliced(ws, we - ws);
        const bool address = word.contains(QLatin1Char('@')) || word.contains(QLatin1String("://"))
                             || word.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
        const bool letters = !address && std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        for (qsizetype i = ws + 1; i < we; ++i) {
            const QChar a = text[i - 1], b = text[i];
            if (neverFirst(b) || b.isLowSurrogate() || b.category() == QChar::Mark_NonSpacing)
                continue;
            if (isMark(a) && !isMark(b)) {
                // A compound word's hyphen keeps two letters on each side ("e-mail" stays).
                const bool compound = a == QLatin1Char('-') && letters;
                if (!compound || (i - 1 - ws >= 2 && we - i >= 2)) {
                    kind[size_t(i)] = letters || address ? AfterMark : AfterMarkInNumber;
                    continue;
                }
            }
            // A mark ("@", ".", "/") ends a line, never begins one.
            if (!isMark(b))
                kind[size_t(i)] = Anywhere;
            if (letters && a.isLetter() && b.isLetter()) {
                qsizetype rs = i - 1, re = i;
                while (rs > ws && text[rs - 1].isLetter())
                    --rs;
                while (re < we && text[re].isLetter())
                    ++re;
                hyphen[size_t(i)] = true;
                switch (hyphenAt(QStringView(text).sliced(rs, re - rs), i - rs)) {
                case Hyphen::Syllable: kind[size_t(i)] = HyphenSyllable; break;
                case Hyphen::Allowed: kind[size_t(i)] = HyphenAllowed; break;
                case Hyphen::No: break;
                }
            }
        }
        ws = we;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!isBlank(text[i]) || (i > 0 && isBlank(text[i - 1])))
            continue;
        qsizetype next = i;
        while (next < n && isBlank(text[next]))
            ++next;
        if (next < n && !neverFirst(text[next])) {
            switch (tie[size_t(i)]) {
            case TieShort: kind[size_t(i)] = AtShortTie; break;
            case TieNumber: kind[size_t(i)] = AtNumberTie; break;
            case TieStreet: kind[size_t(i)] = AtStreetTie; break;
            default: kind[size_t(i)] = AtBlank; break;
            }
        }
    }

    std::vector<BrokenLine> out;
    qsizetype start = 0;
    while (start < n && isBlank(text[start]))
        ++start;
    while (start < n) {
        qsizetype end = n;
        while (end > start && isBlank(text[end - 1]))
            --end;
        if (width(start, end) <= maxWidth + Eps) {
            out.push_back({start, end, false});
            break;
        }
        // The breaks that fit, the best of them: a break inside a word only
        // where the line is not left shorter than two fifths of its width,
        // unless no other fits.
        qsizetype best = -1, bestShort = -1;
        Kind bestKind = None, bestShortKind = None;
        for (qsizetype i = start + 1; i < n; ++i) {
            const Kind k = kind[size_t(i)];
            if (k == None)
                continue;
            qsizetype e = i;
            while (e > start && isBlank(text[e - 1]))
                --e;
            if (e <= start)
                continue;
            const bool withHyphen = hyphen[size_t(i)] && (k == HyphenAllowed || k == HyphenSyllable);
            const double w = width(start, e) + (withHyphen ? hyphenWidth : 0);
            if (w > maxWidth + Eps) {
                if (width(start, e) > maxWidth + Eps)
                    break;
                continue;
            }
            if (!insideWord(k) || w >= 0.4 * maxWidth) {
                if (k >= bestKind) {
                    best = i;
                    bestKind = k;
                }
            } else if (k >= bestShortKind) {
                bestShort = i;
                bestShortKind = k;
            }
        }
        if (best < 0 || (bestShortKind > bestKind && bestKind <= AfterMarkInNumber)) {
            best = bestShort;
            bestKind = bestShortKind;
        }
        if (best < 0) { // not even one character fits: one character a line
            best = start + 1;
            while (best < n && (text[best].isLowSurrogate() || text[best].category() == QChar::Mark_NonSpacing))
                ++best;
            bestKind = Anywhere;
        }
        qsizetype e = best;
        while (e > start && isBlank(text[e - 1]))
            --e;
        const bool withHyphen = hyphen[size_t(best)] && (bestKind == HyphenAllowed || bestKind == HyphenSyllable);
        out.push_back({start, e, withHyphen});
        start = best;
        while (start < n && isBlank(text[start]))
            ++start;
    }
    return out;
}

} // namespace lumo::report
