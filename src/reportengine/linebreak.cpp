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
    AddressHyphen,     // an address before its own "-": "dzierzawczyni" | "-szczesciarz.pl"
    AddressMark,       // an address before "_", "%", "~"
    AfterMarkInNumber, // "24/" | "12"
    AtDigitGroup,      // an account between its groups of four: "PL6110901014" | "0000…"
    AtShortTie,
    HyphenAllowed,
    HyphenSyllable,
    AfterMark, // an address after "@" or before ".", "/", "?", "&", "=", "#"; a compound word
    AtNumberTie,
    AtLabelTie, // a label and its number: "kom." | "+48 601 234 567", the label alone on its line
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

// A mark before which an address breaks, the mark beginning the next line
// (a reader sees the address goes on): ".", "/" and the query's "?", "&",
// "=", "#" first, then "_", "%", "~", its own "-" last (a "-" at a line's end
// reads as a hyphenation mark).
Kind beforeInAddress(QStringView word, qsizetype k)
{
    const QChar b = word[k], a = word[k - 1];
    switch (b.unicode()) {
    case '.': return a == QLatin1Char('.') ? None : AfterMark;
    case '/':
        // Never inside "://" or "//"; after them (below) instead.
        return a == QLatin1Char('/') || a == QLatin1Char(':') || (k + 1 < word.size() && word[k + 1] == b) ? None
                                                                                                           : AfterMark;
    case '?':
    case '&':
    case '=':
    case '#': return AfterMark;
    case '_':
    case '%':
    case '~': return AddressMark;
    case '-': return a == QLatin1Char('-') ? None : AddressHyphen;
    default: break;
    }
    if (a == QLatin1Char('@') || (a == QLatin1Char('/') && k >= 2 && word[k - 2] == a))
        return AfterMark;
    return None;
}

// Whether a word (trailing punctuation aside) is an e-mail or web address:
// "@", "://", "www." or a host name with a domain ("zdzblo-fiolek.com.pl/kontakt").
bool isAddress(QStringView word)
{
    if (word.contains(QLatin1Char('@')) || word.contains(QLatin1String("://"))
        || word.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression host(
        QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[a-z]{2,6}([/?#][^\s]*)?[,;.)]?$)"));
    return host.match(word.toString()).hasMatch();
}

// The runs of a word that are an account or a long number ("PL61109010140000071219812874",
// 26 digits, any run of 8 digits or more): for each character of the word,
// whether it lies inside such a run (not its first), and whether a line may
// break before it: at the run's groups of four as the account is written,
// counted from its start after a country's letters ("PL61 1090 …"), from its
// end without them ("61 1090 1014 … 2874").
void digitRuns(QStringView word, std::vector<char> &inside, std::vector<char> &group)
{
    inside.assign(size_t(word.size()) + 1, 0);
    group.assign(size_t(word.size()) + 1, 0);
    for (qsizetype i = 0; i < word.size();) {
        qsizetype s = i;
        const bool country = i + 3 < word.size() && word[i].isUpper() && word[i].unicode() < 128
                             && word[i + 1].isUpper() && word[i + 1].unicode() < 128 && word[i + 2].isDigit()
                             && word[i + 3].isDigit() && (i == 0 || !word[i - 1].isLetterOrNumber());
        qsizetype e = country ? i + 2 : i;
        while (e < word.size() && word[e].isDigit())
            ++e;
        if (e == s || (!country && !word[s].isDigit())) {
            ++i;
            continue;
        }
        if (e - s >= 8) {
            for (qsizetype k = s + 1; k < e; ++k) {
                inside[size_t(k)] = 1;
                group[size_t(k)] = country ? (k - s) % 4 == 0 : (e - k) % 4 == 0;
            }
        }
        i = e;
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
        // A word that ends a clause ("5,", "w;") ties to nothing after it.
        const QChar last = t[w.end - 1];
        const bool clause = last == QLatin1Char(',') || last == QLatin1Char(';') || last == QLatin1Char(':');
        const bool shortWord = letters && !clause && (len <= 2 || (len <= 3 && t[w.end - 1] == QLatin1Char('.')));
        const bool shortLast = k + 2 == words.size() && next.end - next.start <= 5 && k >= 1;
        if (shortWord || shortLast)
            tie[size_t(w.end)] = TieShort;
        if (!letters && k > 0 && w.start == words[k - 1].end + 1)
            tie[size_t(w.start - 1)] = TieShort;
    }
}

// The blanks inside a phone number, an amount or an account written in
// groups: groups of digits after each other ("+48 84 682 00 00", "(84) 682
// 00 00", "1 234 567,89", "PL61 1090 1014 0000 0712 1981 2874").
void tieNumbers(const QString &t, std::vector<int> &tie)
{
    static const QRegularExpression number(
        QStringLiteral(R"((?<![^\s(])(?:[A-Z]{2}\d{2}|\+?\(?\d{1,4}\)?)(?: \(?\d{1,4}\)?)+(?=$|[\s,;.)]))"));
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

// A phone's label ("tel.", "fax", "kom.", "wew."), a colon after it or not.
bool isPhoneLabel(QString w)
{
    if (w.endsWith(QLatin1Char(':')))
        w.chop(1);
    static const QStringList labels{
        QStringLiteral("tel."),     QStringLiteral("tel"),        QStringLiteral("telefon"),
        QStringLiteral("tel./fax"), QStringLiteral("tel/fax"),    QStringLiteral("tel./faks"),
        QStringLiteral("fax"),      QStringLiteral("fax."),       QStringLiteral("faks"),
        QStringLiteral("faks."),    QStringLiteral("kom."),       QStringLiteral("kom"),
        QStringLiteral("komórka"),  QStringLiteral("tel.kom."),   QStringLiteral("tel.kom"),
        QStringLiteral("wew."),     QStringLiteral("wew"),        QStringLiteral("wewn."),
        QStringLiteral("centrala"), QStringLiteral("sekretariat")};
    return labels.contains(w.toLower());
}

// A postal code ("43-502", a closing comma aside).
bool isPostalCode(QStringView w)
{
    while (!w.isEmpty() && (w.back() == QLatin1Char(',') || w.back() == QLatin1Char(';')))
        w.chop(1);
    return w.size() == 6 && w[0].isDigit() && w[1].isDigit() && w[2] == QLatin1Char('-') && w[3].isDigit()
           && w[4].isDigit() && w[5].isDigit();
}

// What goes with the word after it: a phone's label with its number
// ("fax +48 84 682 00 01", "wew. 105"), a postal code with its town
// ("43-502 Czechowice-Dziedzice"), a house number with its flat ("12/34 m. 5")
// and a flat's mark with its number ("lok. 5").
void tieLabels(const QString &t, std::vector<int> &tie)
{
    struct Word {
        qsizetype start, end;
        QString text;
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
        words.push_back({s, i, t.mid(s, i - s), digit});
    }
    static const QStringList flats{QStringLiteral("m."),  QStringLiteral("m"),     QStringLiteral("lok."),
                                   QStringLiteral("lok"), QStringLiteral("lokal"), QStringLiteral("mieszk.")};
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        const Word &w = words[k], &next = words[k + 1];
        if (next.start != w.end + 1)
            continue;
        const QString lower = w.text.toLower();
        int kind = NoTie;
        if (next.digit && (isPhoneLabel(w.text) || flats.contains(lower)))
            kind = TieLabel;
        else if (isPostalCode(w.text) && !next.digit)
            kind = TieShort;
        else if (w.digit && !lower.endsWith(QLatin1Char(',')) && flats.contains(next.text.toLower()))
            kind = TieNumber;
        // A number's last group ("… 11 22") parts from the label after it ("wew. 105").
        if (w.digit && isPhoneLabel(next.text) && k + 2 < words.size() && words[k + 2].digit)
            tie[size_t(w.end)] = NoTie;
        if (kind != NoTie && tie[size_t(w.end)] != TieShort)
            tie[size_t(w.end)] = kind;
    }
}

} // namespace

QStringList ValuePieces(const QString &value)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    bool numberBefore = false;
    for (const QString &w : value.split(blanks, Qt::SkipEmptyParts)) {
        const bool number = std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); });
        if (number && numberBefore)
            out.last() += QLatin1Char(' ') + w;
        else
            out << w;
        numberBefore = number;
    }
    return out;
}

std::vector<int> TiedBlanks(const QString &text, BreakMode mode)
{
    std::vector<int> tie(size_t(text.size()), NoTie);
    if (mode == BreakMode::Value) {
        // Only the blank after a comma or a semicolon parts two values;
        // inside a value a blank before a word of letters ("wew. 12") parts
        // first, then a label from its number ("kom. +48 601 234 567"), the
        // blanks between groups of digits last.
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!isBlank(text[i]) || text[i - 1] == QLatin1Char(',') || text[i - 1] == QLatin1Char(';'))
                continue;
            qsizetype e = i + 1;
            bool digit = false;
            for (; e < text.size() && !isBlank(text[e]); ++e)
                digit = digit || text[e].isDigit();
            // The word before: a label ("kom.", "sekretariat") parts from its number.
            qsizetype b = i;
            bool label = true;
            for (; b > 0 && !isBlank(text[b - 1]); --b)
                label = label && !text[b - 1].isDigit();
            tie[size_t(i)] = !digit ? TieStreet : label ? TieLabel : TieNumber;
        }
        return tie;
    }
    tieNumbers(text, tie);
    tieStreets(text, tie);
    tieShortWords(text, tie);
    tieLabels(text, tie);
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
    std::vector<bool> repeat(size_t(n) + 1, false); // a compound's "-" begins the next line too
    std::vector<char> inRun, runGroup;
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
        const bool address = isAddress(word);
        const bool letters = !address && std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        // A postal code never breaks ("43-502").
        if (isPostalCode(word)) {
            ws = we;
            continue;
        }
        digitRuns(word, inRun, runGroup);
        for (qsizetype i = ws + 1; i < we; ++i) {
            const QChar a = text[i - 1], b = text[i];
            if (b.isLowSurrogate() || b.category() == QChar::Mark_NonSpacing)
                continue;
            if (inRun[size_t(i - ws)]) {
                // An account breaks only between its groups.
                kind[size_t(i)] = runGroup[size_t(i - ws)] ? AtDigitGroup : None;
                continue;
            }
            if (address) {
                // An address breaks at its marks; a part wider than the line
                // between syllables (no hyphen added: it would read as part
                // of the address), else anywhere.
                Kind k = beforeInAddress(word, i - ws);
                if (k == None && !neverFirst(b) && !isMark(b) && !isMark(a)) {
                    k = Anywhere;
                    if (a.isLetter() && b.isLetter()) {
                        qsizetype rs = i - 1, re = i;
                        while (rs > ws && text[rs - 1].isLetter())
                            --rs;
                        while (re < we && text[re].isLetter())
                            ++re;
                        if (hyphenAt(QStringView(text).sliced(rs, re - rs), i - rs) == Hyphen::No)
                            k = None;
                    }
                }
                kind[size_t(i)] = k;
                continue;
            }
            if (neverFirst(b))
                continue;
            // A number written with dashes (an account "61-1090-1014-…", a
            // date, a NIP) breaks before its own "-", which begins the next
            // line: a "-" at a line's end reads as a hyphenation mark.
            if (!letters && b == QLatin1Char('-') && a != QLatin1Char('-') && !isMark(a) && i + 1 < we
                && !isMark(text[i + 1])) {
                kind[size_t(i)] = AfterMarkInNumber;
                continue;
            }
            if (!letters && a == QLatin1Char('-'))
                continue;
            if (isMark(a) && !isMark(b)) {
                // A compound word's hyphen keeps two letters on each side ("e-mail" stays)
                // and is repeated at the next line's start ("Czechowice-" | "-Dziedzice").
                const bool compound = a == QLatin1Char('-') && letters;
                if (!compound || (i - 1 - ws >= 2 && we - i >= 2)) {
                    kind[size_t(i)] = letters || address ? AfterMark : AfterMarkInNumber;
                    repeat[size_t(i)] = compound;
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
            case TieLabel: kind[size_t(i)] = AtLabelTie; break;
            case TieStreet: kind[size_t(i)] = AtStreetTie; break;
            default: kind[size_t(i)] = AtBlank; break;
            }
        }
    }

    // Whether the characters [from, to) are short words alone ("na", "w",
    // "ul."): such a line is taken only where no line holds the start of the
    // word they are tied to ("potwierdzenie" | "na ksiegowosc@…").
    const auto onlyShortWords = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to;) {
            const qsizetype s = i;
            bool letters = false, digit = false;
            for (; i < to && !isBlank(text[i]); ++i) {
                letters = letters || text[i].isLetter();
                digit = digit || text[i].isDigit();
            }
            const qsizetype len = i - s;
            if (digit || !letters || !(len <= 2 || (len <= 3 && text[i - 1] == QLatin1Char('.'))))
                return false;
            while (i < to && isBlank(text[i]))
                ++i;
        }
        return true;
    };

    std::vector<BrokenLine> out;
    qsizetype start = 0;
    bool lead = false; // the line begins with a compound's repeated "-"
    while (start < n && isBlank(text[start]))
        ++start;
    while (start < n) {
        const double leadWidth = lead ? hyphenWidth : 0;
        qsizetype end = n;
        while (end > start && isBlank(text[end - 1]))
            --end;
        if (width(start, end) + leadWidth <= maxWidth + Eps) {
            out.push_back({start, end, false, lead});
            break;
        }
        // The breaks that fit, the best of them: a break inside a word only
        // where the line is not left shorter than two fifths of its width,
        // unless no other fits.
        qsizetype best = -1, bestShort = -1, lonely = -1;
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
            const double w = width(start, e) + leadWidth + (withHyphen ? hyphenWidth : 0);
            if (w > maxWidth + Eps) {
                if (width(start, e) + leadWidth > maxWidth + Eps)
                    break;
                continue;
            }
            if (k == AtShortTie && onlyShortWords(start, e)) {
                lonely = i;
                continue;
            }
            // A label parts from its number only standing alone on its line
            // above it ("kom." | "+48 601 234 567"), never at the end of a
            // line holding something before it ("+48 33 812 34 56, fax" | "+48 …").
            if (k == AtLabelTie && std::any_of(text.begin() + start, text.begin() + e, isBlank))
                continue;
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
        // Short words alone rather than a word cut where its reader expects no break.
        if (lonely >= 0 && (best < 0 || bestKind == Anywhere)) {
            best = lonely;
            bestKind = AtShortTie;
        }
        // A word after the blank chosen that no line holds whole (an address,
        // an account, a long word) breaks inside anyway: it begins on this
        // line, up to a break its reader expects, rather than leave the rest
        // of the line empty ("potwierdzenie: ksiegowosc@" | "dzierzawczyni-…").
        if (best > start && best < n && !insideWord(bestKind) && isBlank(text[best])) {
            qsizetype ws = best;
            while (ws < n && isBlank(text[ws]))
                ++ws;
            qsizetype we = ws;
            while (we < n && !isBlank(text[we]))
                ++we;
            if (we > ws && width(ws, we) > maxWidth + Eps) {
                qsizetype fill = -1;
                Kind fillKind = None;
                for (qsizetype i = ws + 1; i < we; ++i) {
                    const Kind k = kind[size_t(i)];
                    if (k == None || k == Anywhere || neverFirst(text[i]))
                        continue;
                    const bool withHyphen = hyphen[size_t(i)] && (k == HyphenAllowed || k == HyphenSyllable);
                    if (width(start, i) + leadWidth + (withHyphen ? hyphenWidth : 0) > maxWidth + Eps)
                        break;
                    if (k >= fillKind) {
                        fill = i;
                        fillKind = k;
                    }
                }
                if (fill > 0) {
                    best = fill;
                    bestKind = fillKind;
                }
            }
        }
        if (best < 0) { // no break fits: as much as the line holds, at least one character
            const auto next = [&](qsizetype i) {
                ++i;
                while (i < n && (text[i].isLowSurrogate() || text[i].category() == QChar::Mark_NonSpacing))
                    ++i;
                return i;
            };
            best = next(start);
            for (qsizetype i = next(best);
                 i <= n && !isBlank(text[i - 1]) && width(start, i) + leadWidth <= maxWidth + Eps; i = next(i))
                best = i;
            bestKind = Anywhere;
        }
        qsizetype e = best;
        while (e > start && isBlank(text[e - 1]))
            --e;
        const bool withHyphen = hyphen[size_t(best)] && (bestKind == HyphenAllowed || bestKind == HyphenSyllable);
        out.push_back({start, e, withHyphen, lead});
        lead = repeat[size_t(best)] && bestKind == AfterMark;
        start = best;
        while (start < n && isBlank(text[start]))
            ++start;
    }
    return out;
}

} // namespace lumo::report
