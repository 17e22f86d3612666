#include "reportengine/linebreak.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumo::report {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar::Nbsp; }

// The kinds of break, the better the higher: a line breaks at the best kind
// that fits. A unit that fits its line never breaks inside (no kind at
// all); one that does not breaks at its joints, the strongest first, before
// a word breaks inside; a label parts from its unit only standing alone on
// its line; a short word stays with the next unless no word of the group
// can take a hyphen.
enum Kind {
    None,
    Anywhere,
    AddressScheme,     // an address right after its "https://", where no line holds it with its host
    AddressHyphen,     // an address before its own "-": "dzierzawczyni" | "-szczesciarz.pl"
    AddressMark,       // an address before "?", "&", "=", "#", "_", "%", "~"
    AfterMarkInNumber, // "24/" | "12"
    AtDigitGroup,      // an account between its groups of four: "PL6110901014" | "0000…"
    AtShortTie,
    HyphenAllowed,
    HyphenSyllable,
    AfterMark,   // an address at "@", "/" or "."; a compound word
    UnitWeak,    // a unit that does not fit its line at its weakest joints: "+48" | "600…", "ul." | "Długa"
    UnitMiddle,  // … between its groups: "33 812" | "34 56", "600" | "-100-200"
    UnitStrong,  // … at its best: "… 11 22" | "wew. 105", "Długa" | "12/34 m. 5", "Kędzierzyn-" | "-Koźle"
    AtNumberTie, // a value's number between its groups (values kept whole)
    AtLabelTie,  // a label and its number: "kom." | "+48 601 234 567", the label alone on its line
    AtStreetTie, // a value's blank before a word of letters
    AtBlank
};
// A break inside a word: never where it leaves a line shorter than two
// fifths of its width, unless no other break fits.
bool insideWord(Kind k) { return k != AtShortTie && k < UnitWeak; }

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

// Where an address breaks before word[k]: at its "/", "." or "@" (after
// one, the mark ending the line: "portal.zdzblo." | "pl/regulamin", or
// before "." or "/", the mark beginning the next line: "szczesciarz" |
// ".com.pl"), never right after its "https://" where a line holds it with
// its host (AddressScheme: only where none does), never between two marks;
// where a part between those marks is wider than the line, before the
// query's "?", "&", "=", "#", then before "_", "%", "~", its own "-" last
// (a "-" at a line's end reads as a hyphenation mark).
Kind beforeInAddress(QStringView word, qsizetype k)
{
    const QChar b = word[k], a = word[k - 1];
    const auto mark = [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('@') || c == QLatin1Char('-')
               || c == QLatin1Char(':');
    };
    if ((a == QLatin1Char('/') || a == QLatin1Char('.') || a == QLatin1Char('@')) && !mark(b))
        return word.first(k).endsWith(QLatin1String("://")) ? AddressScheme : AfterMark;
    if (mark(a))
        return None;
    switch (b.unicode()) {
    case '.': return AfterMark;
    case '/': return k + 1 < word.size() && word[k + 1] == b ? None : AfterMark;
    case '?':
    case '&':
    case '=':
    case '#':
    case '_':
    case '%':
    case '~': return AddressMark;
    case '-': return AddressHyphen;
    default: return None;
    }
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

// One word of a paragraph: the characters between blanks.
struct Word {
    qsizetype start, end;
    QString text, lower;
    bool digit; // holds a digit
};

// The words of a paragraph, split at blanks (a non-breaking space too).
std::vector<Word> splitWords(const QString &t)
{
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
        const QString text = t.mid(s, i - s);
        words.push_back({s, i, text, text.toLower(), digit});
    }
    return words;
}

// Whether two words stand next to each other, one blank between them.
bool adjacent(const Word &a, const Word &b) { return b.start == a.end + 1; }

bool endsClause(const QString &w)
{
    return w.endsWith(QLatin1Char(',')) || w.endsWith(QLatin1Char(';')) || w.endsWith(QLatin1Char(':'));
}

// A label of the number after it ("tel.", "Tel.:", "(tel.", "kom.:",
// "tel./fax", "NIP:"), in any case, a colon after it or a parenthesis
// before it or not.
bool isLabel(QString w)
{
    w = w.toLower();
    if (w.startsWith(QLatin1Char('(')))
        w.remove(0, 1);
    if (w.endsWith(QLatin1Char(':')))
        w.chop(1);
    static const QStringList labels{
        QStringLiteral("tel."),        QStringLiteral("tel"),       QStringLiteral("telefon"),
        QStringLiteral("tel./fax"),    QStringLiteral("tel/fax"),   QStringLiteral("tel./faks"),
        QStringLiteral("tel/faks"),    QStringLiteral("fax"),       QStringLiteral("fax."),
        QStringLiteral("faks"),        QStringLiteral("faks."),     QStringLiteral("kom."),
        QStringLiteral("kom"),         QStringLiteral("komórka"),   QStringLiteral("tel.kom."),
        QStringLiteral("tel.kom"),     QStringLiteral("tel.kom.:"), QStringLiteral("wew."),
        QStringLiteral("wew"),         QStringLiteral("wewn."),     QStringLiteral("centrala"),
        QStringLiteral("sekretariat"), QStringLiteral("nip"),       QStringLiteral("regon"),
        QStringLiteral("krs"),         QStringLiteral("pesel"),     QStringLiteral("konto"),
        QStringLiteral("nr"),          QStringLiteral("nr.")};
    return labels.contains(w);
}

// A postal code ("43-502", a closing comma aside).
bool isPostalCode(QStringView w)
{
    while (!w.isEmpty() && (w.back() == QLatin1Char(',') || w.back() == QLatin1Char(';')))
        w.chop(1);
    return w.size() == 6 && w[0].isDigit() && w[1].isDigit() && w[2] == QLatin1Char('-') && w[3].isDigit()
           && w[4].isDigit() && w[5].isDigit();
}

// A word of a number as people write one: a group of a phone number or an
// amount ("+48", "(33)", "600-100-200", "567,89", "56)"), an account's group
// ("PL61", "1090"), a date ("16.12.2026"), a house number ("12/34").
bool isNumberWord(const QString &w)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^(?:\(?\+?\(?\d[\d\-/.]*(?:,\d+)?\)?|[A-Z]{2}\d{2,})[,;:.)]*$)"));
    return number.match(w).hasMatch();
}

// A phone's country code: "+48", "(+48)", "0048".
bool isCountryCode(const QString &w)
{
    static const QRegularExpression code(QStringLiteral(R"(^\(?(?:\+\d{1,3}|00\d{2})\)?$)"));
    return code.match(w).hasMatch();
}

bool isFlatMark(const QString &lower)
{
    static const QStringList flats{QStringLiteral("m."),  QStringLiteral("m"),     QStringLiteral("lok."),
                                   QStringLiteral("lok"), QStringLiteral("lokal"), QStringLiteral("mieszk.")};
    return flats.contains(lower);
}

bool isExtension(const QString &lower)
{
    return lower == QLatin1String("wew.") || lower == QLatin1String("wew") || lower == QLatin1String("wewn.");
}

// A name's numeral ("Jana Pawła II", "Bolesława III").
bool isNumeral(const QString &w)
{
    static const QRegularExpression roman(QStringLiteral(R"(^[IVXL]+[,;]?$)"));
    return roman.match(w).hasMatch();
}

// A month's name as a street's name holds it after its day ("3 Maja").
bool isMonth(QString lower)
{
    while (!lower.isEmpty() && (lower.back() == QLatin1Char(',') || lower.back() == QLatin1Char(';')))
        lower.chop(1);
    static const QStringList months{
        QStringLiteral("stycznia"),     QStringLiteral("lutego"),    QStringLiteral("marca"),
        QStringLiteral("kwietnia"),     QStringLiteral("maja"),      QStringLiteral("czerwca"),
        QStringLiteral("lipca"),        QStringLiteral("sierpnia"),  QStringLiteral("września"),
        QStringLiteral("października"), QStringLiteral("listopada"), QStringLiteral("grudnia")};
    return months.contains(lower);
}

// A town's word after its postal code: a capital ("Kędzierzyn-Koźle",
// "Nowy Dwór Mazowiecki"), or a joining word before one ("nad", "k.").
bool isTownWord(const QString &w) { return !w.isEmpty() && w[0].isUpper() && w[0].isLetter(); }
bool isTownJoin(const QString &lower)
{
    return lower == QLatin1String("nad") || lower == QLatin1String("pod") || lower == QLatin1String("k.")
           || lower == QLatin1String("n.") || lower == QLatin1String("koło");
}

// A conjunction or preposition that stays with the word after it ("lub",
// "oraz"), besides every word of one or two letters.
bool isShortWordOfList(const QString &lower)
{
    static const QStringList words{QStringLiteral("lub"), QStringLiteral("ani"), QStringLiteral("czy"),
                                   QStringLiteral("nad"), QStringLiteral("pod"), QStringLiteral("bez"),
                                   QStringLiteral("dla"), QStringLiteral("ale"), QStringLiteral("albo"),
                                   QStringLiteral("oraz")};
    return words.contains(lower);
}

// A unit: words a line never breaks inside while the unit fits the line
// (a phone number, an account, a NIP, an amount, a date, a postal code with
// its town, a street with its name and number). Where it does not fit, it
// breaks at its own joints, the best first: each blank inside it and each
// character inside one of its words before which it may break (a number's
// "-", after a town's compound "-") with its strength.
struct Unit {
    qsizetype from = 0, to = 0;
    std::vector<std::pair<qsizetype, int>> joints; // position, JointShort..JointStrong
    bool street = false;                           // its name's words take a hyphen where it does not fit
};

// A unit's joints, the better the higher; JointShort holds as a short word
// does ("ul." | "Długa" only where no syllable of the name breaks).
enum Joint { JointNone = -1, JointShort = 0, JointWeak = 1, JointMiddle = 2, JointStrong = 3 };

// The joints inside the words of a number ("600-100-200": before each "-";
// never inside a postal code) and of a town ("Kędzierzyn-Koźle": after its
// "-", repeated at the next line's start).
void wordJoints(const QString &t, const Word &w, Unit &u, bool town)
{
    if (isPostalCode(w.text))
        return;
    for (qsizetype i = w.start + 1; i + 1 < w.end; ++i) {
        if (t[i] != QLatin1Char('-'))
            continue;
        if (town && t[i - 1].isLetter() && t[i + 1].isLetter())
            u.joints.push_back({i + 1, JointStrong});
        else if (!town && t[i - 1].isDigit() && t[i + 1].isDigit())
            u.joints.push_back({i, JointMiddle});
    }
}

// The rule table: the units of a paragraph, found in this order, each word
// in the first unit that takes it:
// 1. a street with its name and number: "ul." (al., pl., os., ulica, aleja,
//    osiedle) up to six words of its name (a numeral "II" with them) and the
//    first word with a digit, a flat after it ("12/34 m. 5", "lok.5");
// 2. a postal code with its town ("43-502 Kędzierzyn-Koźle", "Nowy Dwór
//    Mazowiecki");
// 3. a run of number words (a phone number with its country code, groups
//    and dashes, an account in groups of four, an amount, a date, a NIP),
//    ending at a word that closes a clause ("56,"), with what belongs to it:
//    an extension ("wew. 12"), a flat ("12/34 m. 5"), a currency ("zł"), a
//    year's mark ("r.");
// 4. a single word of a number written with dashes ("600-100-200").
// What ties outside units comes after them (TiedBlanks): a label to the
// unit after it, then a short word to the word after it, never into a unit.
// Where a label, the short words before it and its unit do not fit one
// line, they part in this order: the short words end the line above where
// it has room ("Zadzwoń lub" | "kom. +48 600-100-200"); then the label from
// its unit, standing alone on its line above it, where the unit fits a
// line of its own ("kom." | "+48 600-100-200", never "lub kom." | "+48 …");
// then the unit at its own joints, the label with its first part ("kom. +48
// 600" | "-100-200"); only where nothing else fits does a line end with the
// label after short words ("z NIP:" | "547-000-11-22" at a paragraph's start).
std::vector<Unit> findUnits(const QString &t, const std::vector<Word> &words)
{
    std::vector<Unit> units;
    std::vector<char> used(words.size(), 0);
    const auto add = [&](size_t from, size_t to, const std::function<int(size_t)> &blankJoint, bool town = false) {
        Unit u;
        u.from = words[from].start;
        u.to = words[to].end;
        for (size_t k = from; k <= to; ++k) {
            used[k] = 1;
            if (k < to && adjacent(words[k], words[k + 1]) && blankJoint(k) != JointNone)
                u.joints.push_back({words[k].end, blankJoint(k)});
            wordJoints(t, words[k], u, town && k > from);
        }
        units.push_back(std::move(u));
    };
    // A flat after a house number: "m. 5", "lok. 5", "lok.5"; the word of
    // the flat's number, or e itself.
    const auto flat = [&](size_t e) {
        if (e + 1 < words.size() && !endsClause(words[e].text) && adjacent(words[e], words[e + 1])) {
            const QString &m = words[e + 1].lower;
            if (isFlatMark(m) && e + 2 < words.size() && words[e + 2].digit && adjacent(words[e + 1], words[e + 2]))
                return e + 2;
            if (m.startsWith(QLatin1String("lok")) && words[e + 1].digit)
                return e + 1;
        }
        return e;
    };
    static const QStringList streets{QStringLiteral("ul."),   QStringLiteral("al."),     QStringLiteral("pl."),
                                     QStringLiteral("os."),   QStringLiteral("ulica"),   QStringLiteral("aleja"),
                                     QStringLiteral("aleje"), QStringLiteral("osiedle"), QStringLiteral("plac"),
                                     QStringLiteral("rondo"), QStringLiteral("skwer"),   QStringLiteral("bulw.")};
    // A number of a street's name ("3 Maja", "11 Listopada", "1 Dywizji"):
    // a day before a month's name, or a number right after the prefix
    // before a word with a capital.
    const auto nameNumber = [&](size_t k, size_t i) {
        static const QRegularExpression day(QStringLiteral(R"(^\d{1,3}(?:-go|\.)?$)"));
        if (i + 1 >= words.size() || !day.match(words[i].text).hasMatch() || !adjacent(words[i], words[i + 1])
            || !isTownWord(words[i + 1].text))
            return false;
        return i == k + 1 || isMonth(words[i + 1].lower);
    };
    // A word of a street's name where no house number follows it: a
    // capital, a numeral, an abbreviation ("gen.", "św.").
    const auto nameWord = [](const Word &w) {
        return isTownWord(w.text) || isNumeral(w.text) || (w.text.endsWith(QLatin1Char('.')) && w.text.size() <= 5);
    };
    // 1. Streets.
    for (size_t k = 0; k < words.size(); ++k) {
        if (!streets.contains(words[k].lower))
            continue;
        // The name: its words up to the house number, a number of the name
        // with the word after it.
        size_t e = k + 1, named = k; // named: the last word of a name without a house number
        bool numbered = false, inName = true;
        std::vector<char> ofName(words.size(), 0);
        while (e < words.size() && e <= k + 7 && adjacent(words[e - 1], words[e])
               && (e == k + 1 || !endsClause(words[e - 1].text))) {
            if (words[e].digit) {
                if (!nameNumber(k, e))
                    break;
                numbered = true;
                ofName[e] = 1;
                named = e + 1;
                e += 2;
                continue;
            }
            inName = inName && nameWord(words[e]);
            if (inName)
                named = e;
            ++e;
        }
        const bool house = e < words.size() && words[e].digit && adjacent(words[e - 1], words[e])
                           && !endsClause(words[e - 1].text) && !nameNumber(k, e);
        if (!house && !numbered)
            continue;
        const size_t number = house ? e : named + 1;
        e = house ? flat(e) : named;
        add(k, e, [&](size_t b) {
            if (b == k) // "ul." | "Długa"
                return int(JointShort);
            if (ofName[b] || (b > k && isFlatMark(words[b].lower))) // "3" | "Maja", "m." | "5"
                return int(JointNone);
            if (b >= number) // the house number and its flat
                return int(JointWeak);
            if (isNumeral(words[b + 1].text)) // "Jana Pawła" | "II"
                return int(JointWeak);
            if (b + 1 == number) // never a house number alone on the last line
                return e + 1 == words.size() && number == e ? int(JointNone) : int(JointStrong);
            return int(JointMiddle);
        });
        units.back().street = true;
        k = e;
    }
    // 2. A postal code with its town.
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        if (used[k] || !isPostalCode(words[k].text) || endsClause(words[k].text))
            continue;
        size_t e = k;
        while (e + 1 < words.size() && e < k + 4 && !used[e + 1] && adjacent(words[e], words[e + 1])
               && !endsClause(words[e].text)) {
            const Word &w = words[e + 1];
            if (isTownWord(w.text))
                ++e;
            else if (isTownJoin(w.lower) && e + 2 < words.size() && isTownWord(words[e + 2].text)
                     && adjacent(w, words[e + 2]))
                e += 2;
            else
                break;
        }
        if (e == k)
            continue;
        add(
            k, e, [&](size_t) { return int(JointMiddle); }, true);
        k = e;
    }
    // 3. Runs of number words; 4. a number with dashes alone.
    // An account's country written apart from it ("PL 61 1090 …") goes with it.
    const auto country = [&](size_t k) {
        static const QRegularExpression letters(QStringLiteral("^[A-Z]{2}$")),
            account(QStringLiteral(R"(^\d{2}(?:\d{24})?[,;.]?$)")), group(QStringLiteral(R"(^\d{4}[,;.]?$)"));
        if (k + 1 >= words.size() || used[k + 1] || !letters.match(words[k].text).hasMatch()
            || !adjacent(words[k], words[k + 1]) || !account.match(words[k + 1].text).hasMatch())
            return false;
        return words[k + 1].text.size() > 3
               || (k + 2 < words.size() && adjacent(words[k + 1], words[k + 2])
                   && group.match(words[k + 2].text).hasMatch());
    };
    for (size_t k = 0; k < words.size(); ++k) {
        const bool withCountry = !used[k] && country(k);
        if (used[k] || (!withCountry && !isNumberWord(words[k].text)))
            continue;
        size_t e = withCountry ? k + 1 : k;
        while (e + 1 < words.size() && !used[e + 1] && !endsClause(words[e].text) && adjacent(words[e], words[e + 1])
               && isNumberWord(words[e + 1].text))
            ++e;
        size_t ext = words.size(); // the word "wew."
        if (e + 2 < words.size() && !endsClause(words[e].text) && adjacent(words[e], words[e + 1])
            && isExtension(words[e + 1].lower) && !used[e + 2] && isNumberWord(words[e + 2].text)
            && adjacent(words[e + 1], words[e + 2])) {
            ext = e + 1;
            e += 2;
        } else if (e + 1 < words.size() && !endsClause(words[e].text) && adjacent(words[e], words[e + 1])
                   && !used[e + 1]) {
            const QString &next = words[e + 1].lower;
            static const QStringList after{QStringLiteral("zł"),  QStringLiteral("zł,"), QStringLiteral("zł."),
                                           QStringLiteral("pln"), QStringLiteral("gr"),  QStringLiteral("r."),
                                           QStringLiteral("r.,")};
            if (after.contains(next))
                ++e;
            else if (words[e].text.contains(QLatin1Char('/')))
                e = flat(e);
        }
        if (e == k && !words[k].text.contains(QLatin1Char('-')))
            continue;
        add(k, e, [&](size_t b) {
            if ((withCountry && b == k) || isFlatMark(words[b].lower)) // "PL" | "61 …", "m." | "5"
                return int(JointNone);
            if (b + 1 == ext) // "… 11 22" | "wew. 105"
                return int(JointStrong);
            if (b == ext || (b == k && isCountryCode(words[b].text)) || !isNumberWord(words[b + 1].text))
                return int(JointWeak); // "wew." | "105", "+48" | "600…", "12,50" | "zł"
            return int(JointMiddle);
        });
        k = e;
    }
    std::sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) { return a.from < b.from; });
    return units;
}

// The ties outside units, in this order: a label to the unit (or the word
// with a digit, or the label) after it ("tel. 33 812 34 56", "Tel. kom.:
// …", "z NIP: 547-000-11-22"); a short word to the word after it (Polish
// typesetting: a line never ends in a one- or two-letter word "z", "w",
// "na", a short abbreviation "Sp.", "ul." or a conjunction "lub", and a
// paragraph of three words or more never leaves its last word of up to five
// characters "S.A." alone on its last line; a dash, a word without letters,
// stays at the end of its line), never on a blank inside a unit and never
// from a word inside one ("34 58 w godz." ties no "58"); a non-breaking
// space always holds.
void tieWords(const QString &t, const std::vector<Word> &words, const std::vector<char> &inUnit, std::vector<int> &tie)
{
    const auto unitWord = [&](size_t k) { return inUnit[size_t(words[k].start)] != 0; };
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        const Word &w = words[k], &next = words[k + 1];
        if (!adjacent(w, next) || tie[size_t(w.end)] == TieUnit)
            continue;
        if (isLabel(w.text) && (next.digit || isLabel(next.text))) {
            tie[size_t(w.end)] = TieLabel;
            continue;
        }
        const qsizetype len = w.end - w.start;
        bool letters = false;
        for (qsizetype i = w.start; i < w.end; ++i)
            letters = letters || t[i].isLetterOrNumber();
        // A word that ends a clause ("5,", "w;") ties to nothing after it.
        const bool shortWord =
            letters && !endsClause(w.text) && !unitWord(k)
            && (len <= 2 || (len <= 3 && t[w.end - 1] == QLatin1Char('.')) || isShortWordOfList(w.lower));
        const bool shortLast = k + 2 == words.size() && next.end - next.start <= 5 && k >= 1 && !unitWord(k + 1);
        if (shortWord || shortLast)
            tie[size_t(w.end)] = TieShort;
        if (!letters && k > 0 && adjacent(words[k - 1], w) && tie[size_t(w.start - 1)] != TieUnit)
            tie[size_t(w.start - 1)] = TieShort;
    }
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == QChar::Nbsp && tie[size_t(i)] != TieUnit)
            tie[size_t(i)] = TieShort;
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

namespace {

// How each blank of a paragraph holds, and its units.
struct Ties {
    std::vector<int> tie;
    std::vector<Unit> units;
};

Ties analyse(const QString &text, BreakMode mode)
{
    Ties out;
    std::vector<int> &tie = out.tie;
    tie.assign(size_t(text.size()), NoTie);
    const std::vector<Word> words = splitWords(text);
    out.units = findUnits(text, words);
    std::vector<char> inUnit(size_t(text.size()) + 1, 0);
    for (const Unit &u : out.units)
        for (qsizetype i = u.from; i < u.to; ++i)
            inUnit[size_t(i)] = 1;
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
        return out;
    }
    for (const Unit &u : out.units)
        for (const auto &[at, strength] : u.joints)
            if (isBlank(text[at]))
                tie[size_t(at)] = TieUnit;
    tieWords(text, words, inUnit, tie);
    return out;
}

} // namespace

std::vector<int> TiedBlanks(const QString &text, BreakMode mode) { return analyse(text, mode).tie; }

std::vector<BrokenLine> BreakParagraph(const QString &text, const WidthOf &width, double maxWidth, double hyphenWidth,
                                       BreakMode mode)
{
    constexpr double Eps = 0.01;
    const qsizetype n = text.size();
    const Ties ties = analyse(text, mode);
    const std::vector<int> &tie = ties.tie;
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
        // A compound ("Czechowice-Dziedzice") breaks at its own hyphen only:
        // a part takes a hyphen only where the line cannot hold it.
        bool compound = false;
        for (qsizetype i = 1; letters && i + 1 < word.size(); ++i)
            compound = compound || (word[i] == QLatin1Char('-') && word[i - 1].isLetter() && word[i + 1].isLetter());
        // A postal code never breaks ("43-502"), nor a short word ("albo",
        // "oraz", any of up to four letters). A unit's joints inside its
        // words come below.
        const bool shortWord = letters && (word.size() <= 4 || isShortWordOfList(word.toString().toLower()));
        if (isPostalCode(word) || shortWord) {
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
                if (compound && width(rs, re) <= maxWidth + Eps)
                    continue;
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
            case TieUnit: break; // below
            default: kind[size_t(i)] = AtBlank; break;
            }
        }
    }
    // A unit that fits its line never breaks inside; one that does not, at
    // its joints only (a word of it wider than the line inside that word).
    for (const Unit &u : ties.units) {
        const bool fits = width(u.from, u.to) <= maxWidth + Eps;
        if (fits || mode == BreakMode::Text) {
            for (qsizetype ws = u.from; ws < u.to;) {
                qsizetype we = ws;
                while (we < u.to && !isBlank(text[we]))
                    ++we;
                const bool wide = !fits && (u.street || width(ws, we) > maxWidth + Eps);
                for (qsizetype i = ws + 1; i <= we && i < u.to; ++i)
                    if (!wide || i == we)
                        kind[size_t(i)] = None;
                ws = we;
                while (ws < u.to && isBlank(text[ws]))
                    ++ws;
            }
        }
        if (fits || mode != BreakMode::Text)
            continue;
        for (const auto &[at, strength] : u.joints) {
            if (at <= u.from || at >= u.to)
                continue;
            kind[size_t(at)] = strength == JointStrong   ? UnitStrong
                               : strength == JointMiddle ? UnitMiddle
                               : strength == JointWeak   ? UnitWeak
                                                         : AtShortTie;
            hyphen[size_t(at)] = false;
            repeat[size_t(at)] = !isBlank(text[at]) && text[at - 1] == QLatin1Char('-');
        }
    }

    // Whether the characters [from, to) are short words alone ("na", "w",
    // "ul.", "lub"): such a line is taken only where no line holds the start
    // of the word they are tied to ("potwierdzenie" | "na ksiegowosc@…");
    // with `labels`, whether they are labels and short words alone ("z
    // NIP:", "Tel. kom.:"), a caption above the number they label.
    const auto onlyShortWords = [&](qsizetype from, qsizetype to, bool labels = false) {
        for (qsizetype i = from; i < to;) {
            const qsizetype s = i;
            bool letters = false, digit = false;
            for (; i < to && !isBlank(text[i]); ++i) {
                letters = letters || text[i].isLetter();
                digit = digit || text[i].isDigit();
            }
            const qsizetype len = i - s;
            const QString w = text.mid(s, len);
            const bool shortWord =
                !digit && letters
                && (len <= 2 || (len <= 3 && text[i - 1] == QLatin1Char('.')) || isShortWordOfList(w.toLower()));
            if (!shortWord && !(labels && isLabel(w)))
                return false;
            while (i < to && isBlank(text[i]))
                ++i;
        }
        return true;
    };

    // Whether the characters [from, to) are labels alone ("kom.", "Tel.
    // kom.:"): a caption above the number they label.
    const auto onlyLabels = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to;) {
            const qsizetype s = i;
            while (i < to && !isBlank(text[i]))
                ++i;
            if (!isLabel(text.mid(s, i - s)))
                return false;
            while (i < to && isBlank(text[i]))
                ++i;
        }
        return true;
    };
    // Whether the unit a label's break at `at` leaves to the next line (past
    // more labels: "Tel." | "kom.: +48 …") fits a line of its own, or its
    // part before its strongest joint does.
    const auto unitFitsAfter = [&](qsizetype at) {
        qsizetype ws = at;
        while (ws < n) {
            while (ws < n && isBlank(text[ws]))
                ++ws;
            qsizetype we = ws;
            while (we < n && !isBlank(text[we]))
                ++we;
            if (we == ws || !isLabel(text.mid(ws, we - ws)))
                break;
            ws = we;
        }
        for (const Unit &u : ties.units) {
            if (u.from != ws)
                continue;
            if (width(u.from, u.to) <= maxWidth + Eps)
                return true;
            // A number with its extension ("601-234-567 wew. 12") fits where
            // the number does: it breaks before "wew." first.
            qsizetype first = u.to;
            for (const auto &[at, strength] : u.joints)
                if (strength == JointStrong && at > u.from)
                    first = std::min(first, at);
            while (first > u.from && isBlank(text[first - 1]))
                --first;
            return first < u.to && width(u.from, first) <= maxWidth + Eps;
        }
        return true;
    };

    // The break that ends the line from `start`: its place and kind, whether
    // the line is short words alone, and the break after the short words the
    // line begins with, which the line above takes where it has room ("lub"
    // before "kom." | "+48 …").
    struct Choice {
        qsizetype at = -1;
        Kind kind = None;
        bool lonely = false;
        qsizetype pull = -1;
    };
    // Whether the word around a break inside it fits a line whole: such a
    // word goes whole to the next line rather than begin on this one with a
    // hyphen.
    const auto wordFits = [&](qsizetype at) {
        qsizetype s = at, e = at;
        while (s > 0 && !isBlank(text[s - 1]))
            --s;
        while (e < n && !isBlank(text[e]))
            ++e;
        return width(s, e) <= maxWidth + Eps;
    };
    const auto choose = [&](qsizetype start, bool lead) {
        const double leadWidth = lead ? hyphenWidth : 0;
        // The breaks that fit, the best of them: a break inside a word only
        // where the line is not left shorter than two fifths of its width,
        // unless no other fits.
        qsizetype best = -1, bestShort = -1, lonely = -1, caption = -1;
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
            // A label parts from its unit only where the unit fits a line of
            // its own, the label standing alone on its line above it ("kom."
            // | "+48 601 234 567"), never at the end of a line holding
            // something before it ("+48 33 812 34 56, fax" | "+48 …", "lub
            // kom." | "+48 …"). Where the unit does not fit its line, the
            // label stays with the unit's first part ("kom. +48 600" |
            // "-100-200"). Only where nothing else fits, the label with the
            // short words before it ("z NIP:" | "547-…") or above a unit wider
            // than the line is the caption.
            if (k == AtLabelTie && mode == BreakMode::Text) {
                if (!onlyShortWords(start, e, true))
                    continue;
                if (!onlyLabels(start, e) || !unitFitsAfter(i)) {
                    caption = i;
                    continue;
                }
            }
            if (k == AtLabelTie && mode == BreakMode::Value
                && std::any_of(text.begin() + start, text.begin() + e, isBlank))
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
        // A caption of short words and labels, or short words alone, rather
        // than a word cut where its reader expects no break.
        if (caption >= 0 && (best < 0 || insideWord(bestKind)))
            return Choice{caption, AtLabelTie, false, lonely};
        if (lonely >= 0 && (best < 0 || bestKind == Anywhere))
            return Choice{lonely, AtShortTie, true, lonely};
        // What follows the blank chosen that no line holds whole (an address,
        // an account, a long word, a unit, with the short words tied to it)
        // breaks inside anyway: it begins on this line, up to a break its reader expects,
        // rather than leave the rest of the line empty ("potwierdzenie:
        // ksiegowosc@" | "dzierzawczyni-…", "rachunek 61-1090-1014" | "-0000-…").
        if (best > start && best < n && !insideWord(bestKind) && isBlank(text[best])) {
            qsizetype ws = best;
            while (ws < n && isBlank(text[ws]))
                ++ws;
            qsizetype we = ws;
            while (we < n) {
                while (we < n && !isBlank(text[we]))
                    ++we;
                if (mode != BreakMode::Text || we >= n || (tie[size_t(we)] != TieUnit && tie[size_t(we)] != TieShort))
                    break;
                ++we;
            }
            if (we > ws && width(ws, we) > maxWidth + Eps) {
                // Only where the line of its own would break it too: a town
                // stays with its postal code ("43-502 Czechowice-" | "-Dziedzice").
                Kind own = None;
                for (qsizetype i = ws + 1; i < we && width(ws, i) <= maxWidth + Eps; ++i) {
                    const Kind k = kind[size_t(i)];
                    if (k >= UnitWeak && k <= UnitStrong)
                        own = std::max(own, k);
                }
                qsizetype fill = -1;
                Kind fillKind = None;
                for (qsizetype i = ws + 1; i < we; ++i) {
                    const Kind k = kind[size_t(i)];
                    if (k == None || k == Anywhere || k == AddressScheme || k == AtLabelTie || k == AtShortTie
                        || k < own || neverFirst(text[i]))
                        continue;
                    const bool withHyphen = hyphen[size_t(i)] && (k == HyphenAllowed || k == HyphenSyllable);
                    if (withHyphen && wordFits(i))
                        continue;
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
        return Choice{best, bestKind, false};
    };
    const auto skipBlanks = [&](qsizetype i) {
        while (i < n && isBlank(text[i]))
            ++i;
        return i;
    };
    const auto fitsFrom = [&](qsizetype start, bool lead) {
        qsizetype end = n;
        while (end > start && isBlank(text[end - 1]))
            --end;
        return width(start, end) + (lead ? hyphenWidth : 0) <= maxWidth + Eps;
    };

    // The break that ends the line from `start`, as chosen for that line alone.
    const auto lineEnd = [&](qsizetype start, bool lead) {
        const double leadWidth = lead ? hyphenWidth : 0;
        Choice c = choose(start, lead);
        // A line of short words alone below ("lub" | "+48 600-100-200") when
        // this line has room for them: they end this line instead.
        if (c.at > start && c.at < n && isBlank(text[c.at]) && !c.lonely) {
            const qsizetype next = skipBlanks(c.at);
            if (next < n && !fitsFrom(next, false)) {
                const Choice below = choose(next, false);
                qsizetype e = below.pull;
                while (e > next && isBlank(text[e - 1]))
                    --e;
                if (below.pull > next && width(start, e) + leadWidth <= maxWidth + Eps)
                    c = Choice{below.pull, AtShortTie, false};
            }
        }
        qsizetype best = c.at;
        Kind bestKind = c.kind;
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
        return std::pair{best, bestKind};
    };
    // Whether the line broken at `best` makes the next begin with a
    // compound's repeated "-".
    const auto leadsAfter = [&](qsizetype best, Kind kind) {
        return repeat[size_t(best)] && (kind == AfterMark || kind == UnitStrong);
    };
    // The lines the rest from `start` takes, each line broken on its own.
    const auto linesFrom = [&](qsizetype start, bool lead) {
        int lines = 0;
        while (start < n) {
            ++lines;
            if (fitsFrom(start, lead))
                break;
            const auto [at, atKind] = lineEnd(start, lead);
            lead = leadsAfter(at, atKind);
            start = skipBlanks(at);
        }
        return lines;
    };
    // An address that fits a line whole may begin at the end of a line
    // after its "@", "/" or "." where that saves a line below: the address
    // after it would otherwise part at a worse place or take a line more
    // ("potwierdzenie: ksiegowosc@" | "dzierzawczyni-szczesciarz.com.pl,
    // https://portal." | …, where "https://" may not end the line).
    const auto intoAddress = [&](qsizetype start, bool lead, qsizetype best, Kind bestKind) -> qsizetype {
        if (best <= start || best >= n || !isBlank(text[best]))
            return -1;
        const qsizetype ws = skipBlanks(best);
        qsizetype we = ws;
        while (we < n && !isBlank(text[we]))
            ++we;
        if (ws >= n || !isAddress(QStringView(text).sliced(ws, we - ws)))
            return -1;
        const double leadWidth = lead ? hyphenWidth : 0;
        qsizetype at = -1;
        for (qsizetype i = ws + 1; i < we && width(start, i) + leadWidth <= maxWidth + Eps; ++i) {
            const QChar a = text[i - 1];
            if (kind[size_t(i)] == AfterMark
                && (a == QLatin1Char('@') || a == QLatin1Char('/') || a == QLatin1Char('.')))
                at = i;
        }
        if (at < 0 || linesFrom(skipBlanks(at), leadsAfter(at, AfterMark)) >= linesFrom(ws, leadsAfter(best, bestKind)))
            return -1;
        return at;
    };

    std::vector<BrokenLine> out;
    bool lead = false; // the line begins with a compound's repeated "-"
    qsizetype start = skipBlanks(0);
    while (start < n) {
        if (fitsFrom(start, lead)) {
            qsizetype end = n;
            while (end > start && isBlank(text[end - 1]))
                --end;
            out.push_back({start, end, false, lead});
            break;
        }
        auto [best, bestKind] = lineEnd(start, lead);
        if (const qsizetype at = intoAddress(start, lead, best, bestKind); at > 0) {
            best = at;
            bestKind = AfterMark;
        }
        qsizetype e = best;
        while (e > start && isBlank(text[e - 1]))
            --e;
        const bool withHyphen = hyphen[size_t(best)] && (bestKind == HyphenAllowed || bestKind == HyphenSyllable);
        out.push_back({start, e, withHyphen, lead});
        lead = leadsAfter(best, bestKind);
        start = skipBlanks(best);
    }
    return out;
}

} // namespace lumo::report
