// Where long texts break and how small they may get: a table of real-world
// tokens (an IBAN and an account number written without blanks, e-mail and
// web addresses with hyphens, two phone numbers, a list of phone numbers
// with their labels, long Polish words, a suffixed document number, a street
// with its numbers, a remark of 255 characters) in boxes from narrow to
// wide, each as a wrapping text and as a value kept whole. Read back from
// the PDF: nothing is set below 6 pt, nothing is lost, and the lines break
// where a Polish reader expects: an account only between its groups of four,
// an address only at its marks with its own "-" beginning the next line, a
// labelled phone number between its label and the number.
#include "common/testregistry.h"
#include "reportengine/designerrows.h"
#include "reportengine/linebreak.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportlayout.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace lumo;
using namespace lumo::report;
using namespace reporttest;

namespace {

// A text that wraps (Section3) and the same text as a value kept whole
// (Section4, its field marked `whole`), one below the other.
const char *const kBoxes = R"({"name": "rapLamanie", "page": {"size": "A4", "margins": [567, 567, 567, 567]},
  "font": {"family": "DejaVu Sans", "size": 8},
  "fields": [{"name": "Tekst", "kind": "text"}, {"name": "Numer", "kind": "text", "whole": true}],
  "sections": [
    {"name": "Section3", "kind": "details", "height": 260, "objects": [
      {"type": "field", "name": "txtTekst", "field": "Tekst", "left": 0, "top": 20, "width": 2000, "height": 220}]},
    {"name": "Section4", "kind": "details", "height": 320, "objects": [
      {"type": "field", "name": "txtNumer", "field": "Numer", "left": 0, "top": 20, "width": 2000, "height": 220}]}]})";

const QString kPhone1 = QStringLiteral("+48 84 682 00 00"), kPhone2 = QStringLiteral("+48 601 234 567");
const QString kPhone3 = QStringLiteral("+48 84 682 00 98");
const QString kStreet = QStringLiteral("ul. Chrząszczyrzewoszycka 1234/567 lok.89");

QStringList cases()
{
    return {QStringLiteral("Zwrot nadpłaty na rachunek PL61109010140000071219812874"),
            QStringLiteral("Przelew na 61109010140000071219812874, tytułem FV/12/2026"),
            QStringLiteral("Kontakt: zofia.fiolek-gesla@przedsiebiorstwo-zdzblo.com.pl"),
            QStringLiteral("ksiegowosc@dzierzawczyni-szczesciarz.com.pl"),
            QStringLiteral("Regulamin: https://www.przedsiebiorstwo-zdzblo.com.pl/regulamin_2026?wersja=3&lang=pl"),
            QStringLiteral("https://portal.dzierzawczyni-szczesciarz.com.pl/?klient=K-0042"),
            kPhone1 + QStringLiteral(", ") + kPhone2,
            QStringLiteral("tel. ") + kPhone1,
            QStringLiteral("kom. ") + kPhone2 + QStringLiteral(", sekretariat ") + kPhone3,
            QStringLiteral("Konstantynopolitańczykowianeczka dziewięćdziesięciodziewięcioletni Chrząszczyrzewoszycka"),
            QStringLiteral("1000/2026/03/WĄWÓZ"),
            QStringLiteral("Sklep Wielobranżowy, ") + kStreet + QStringLiteral(", 00-950 Warszawa"),
            fullText(QStringLiteral("Uwagi: zapłata przelewem (termin: 14 dni); PL61109010140000071219812874"), 255)};
}

// The lines joined back into the text they came from: a line ends at a
// blank of the text (taken out), inside a word, or inside a word with a
// hyphen added. Empty when the lines are not the text; the places where
// the text broke inside a word go to `inside` (with whether a hyphen was
// added).
QString rejoin(const QStringList &lines, const QString &text, QList<std::pair<qsizetype, bool>> *inside)
{
    qsizetype pos = 0;
    for (int k = 0; k < lines.size(); ++k) {
        QString l = lines.at(k);
        // A compound's "-" repeated at the start of the line after its break.
        if (k > 0 && l.startsWith(QLatin1Char('-')) && pos > 0 && text[pos - 1] == QLatin1Char('-')
            && !QStringView(text).sliced(pos).startsWith(l))
            l.remove(0, 1);
        bool hyphen = false;
        if (QStringView(text).sliced(pos).startsWith(l)) {
            pos += l.size();
        } else if (l.endsWith(QLatin1Char('-')) && QStringView(text).sliced(pos).startsWith(l.chopped(1))) {
            pos += l.size() - 1;
            hyphen = true;
        } else {
            return QString();
        }
        if (k + 1 == lines.size())
            break;
        if (pos < text.size() && text[pos] == QLatin1Char(' ')) {
            while (pos < text.size() && text[pos] == QLatin1Char(' '))
                ++pos;
        } else {
            inside->append({pos, hyphen});
        }
    }
    return pos == text.size() ? text : QString();
}

bool isVowel(QChar c) { return QStringLiteral("aeiouyąęó").contains(c.toLower()); }

// The word of the text around a place, without the marks that end a sentence.
QString wordAt(const QString &text, qsizetype at)
{
    qsizetype s = at, e = at;
    while (s > 0 && text[s - 1] != QLatin1Char(' '))
        --s;
    while (e < text.size() && text[e] != QLatin1Char(' '))
        ++e;
    QString w = text.mid(s, e - s);
    while (!w.isEmpty() && QStringLiteral(",;:)").contains(w.back()))
        w.chop(1);
    return w;
}

bool isAddressWord(const QString &w)
{
    return w.contains(QLatin1Char('@')) || w.contains(QLatin1String("://")) || w.startsWith(QLatin1String("www."));
}

// Whether a line may end inside a word at `at` as a reader of an account or
// an address expects (empty), or why not. Between two digits only at a
// group boundary of a run of 8 digits or more, as the account is written
// ("PL61 1090 …" from the country's letters, "61 1090 … 2874" from the end);
// in an address after "@", "/" or "." (right after its "https://" only
// where the line cannot hold it with the host's first part), before ".",
// "/", "?", "&", "=", "_" or its own "-" (never a "-" at the
// line's end), elsewhere only inside a part between those marks that the
// line cannot hold (`fits`).
QString whyNotThere(const QString &text, qsizetype at, const std::function<bool(const QString &)> &fits)
{
    const QChar a = text[at - 1], b = text[at];
    if (a.isDigit() && b.isDigit()) {
        qsizetype s = at - 1, e = at;
        while (s > 0 && text[s - 1].isDigit())
            --s;
        while (e < text.size() && text[e].isDigit())
            ++e;
        const bool country = s >= 2 && text[s - 1].isUpper() && text[s - 2].isUpper();
        if (country)
            s -= 2;
        if (e - s < 8)
            return QStringLiteral("inside a number");
        if ((country ? (at - s) % 4 : (e - at) % 4) != 0)
            return QStringLiteral("inside a group of an account");
        return QString();
    }
    if (isAddressWord(wordAt(text, at))) {
        qsizetype from = at;
        while (from > 0 && text[from - 1] != QLatin1Char(' '))
            --from;
        const QString before = text.mid(from, at - from);
        if (a == QLatin1Char('-'))
            return QStringLiteral("after the address's own \"-\"");
        if (b == QLatin1Char('@'))
            return QStringLiteral("before the address's \"@\"");
        if (QStringLiteral("@/.").contains(a)) {
            // Right after "https://" only where the line cannot hold it with
            // the host's first part ("https://www.").
            qsizetype e = at;
            while (e < text.size() && text[e] != QLatin1Char(' ') && !QStringLiteral("@/.").contains(text[e]))
                ++e;
            if (before.endsWith(QLatin1String("://")) && fits(text.mid(from, e + 1 - from)))
                return QStringLiteral("right after the address's \"%1\"").arg(before);
            return QString();
        }
        const QString marks = QStringLiteral("@./?&=_-");
        if (marks.contains(b))
            return QString();
        qsizetype s = at, e = at;
        while (s > 0 && text[s - 1] != QLatin1Char(' ') && !marks.contains(text[s - 1]))
            --s;
        while (e < text.size() && text[e] != QLatin1Char(' ') && !marks.contains(text[e]))
            ++e;
        if (fits(text.mid(s, e - s)))
            return QStringLiteral("inside an address, not at its marks");
    }
    return QString();
}

} // namespace

class TstLineBreak : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Where a Polish proofreader lets a line end, on a line of so many
    // characters (each character one unit wide, the added hyphen too): the
    // lines as printed, "|" between them.
    void polishRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lines");
        const auto row = [](const char *name, const char *text, int width, const char *lines) {
            QTest::newRow(name) << QString::fromUtf8(text) << width << QString::fromUtf8(lines);
        };
        // A phone's label goes with the number after it.
        row("fax with its number", "+48 33 812 34 56, fax +48 33 812 34 57, kom. +48 601 234 567", 22,
            "+48 33 812 34 56,|fax +48 33 812 34 57,|kom. +48 601 234 567");
        row("extension inside its number", "tel. 77 482 11 22 wew. 105 (sekretariat)", 23,
            "tel.|77 482 11 22 wew. 105|(sekretariat)");
        row("faks in running text", "Zamówienia przyjmuje biuro, faks 84 682 00 01", 32,
            "Zamówienia przyjmuje biuro,|faks 84 682 00 01");
        // Each unit followed by a short word, in a narrow column and a wide
        // one: the unit whole where it fits, its label with it (capital,
        // colon, parenthesis forms), the short word with the word after it
        // and never tied into the unit ("34 58 w godz." keeps "34 58").
        row("phone, colon label, narrow", "faks: 33 812 34 58 w godz. 8-16", 14, "faks:|33 812 34 58|w godz. 8-16");
        row("phone, colon label, wide", "faks: 33 812 34 58 w godz. 8-16", 24, "faks: 33 812 34 58|w godz. 8-16");
        row("phone, capital label, narrow", "Tel. 77 482 11 22 do 16:00", 13, "Tel.|77 482 11 22|do 16:00");
        row("phone, capital label, wide", "Tel. 77 482 11 22 do 16:00", 20, "Tel. 77 482 11 22|do 16:00");
        row("mobile with dashes, narrow", "kom.: +48 600-100-200 lub 33 812 34 56", 16,
            "kom.:|+48 600-100-200|lub 33 812 34 56");
        row("mobile with dashes, wide", "kom.: +48 600-100-200 lub 33 812 34 56", 26,
            "kom.: +48 600-100-200|lub 33 812 34 56");
        row("mobile wider than its line", "kom.: +48 600-100-200 lub 33 812 34 56", 10,
            "kom.: +48|600-100|-200|lub 33 812|34 56");
        // A label with a short word before it where the label and its unit
        // do not fit one line: the unit whole where it fits a line of its
        // own, the label alone above it, the short word at the end of the
        // line above; where the unit does not fit its line, the label with
        // its first part, broken at the unit's joints only.
        row("short word, label, mobile fitting alone", "Zadzwoń lub kom. +48 600-100-200", 16,
            "Zadzwoń lub|kom.|+48 600-100-200");
        row("short word, capital colon label, mobile fitting alone", "Zadzwoń lub Kom.: +48 600-100-200", 16,
            "Zadzwoń lub|Kom.:|+48 600-100-200");
        row("short word, parenthesis label, phone fitting alone", "biuro lub (tel. 33 812 34 56)", 14,
            "biuro lub|(tel.|33 812 34 56)");
        row("short word, label, mobile wider than its line", "Zadzwoń lub kom. +48 600-100-200", 13,
            "Zadzwoń|lub kom. +48|600-100-200");
        row("short word, capital colon label, mobile wider than its line", "Zadzwoń lub Kom.: +48 600-100-200", 14,
            "Zadzwoń|lub Kom.: +48|600-100-200");
        row("label, number with its extension wider than its line", "tel. 601-234-567 wew. 12", 13,
            "tel.|601-234-567|wew. 12");
        row("two labels, mobile wider than its line", "Tel. kom.: +48 600-100-200 lub faks", 14,
            "Tel. kom.: +48|600-100-200|lub faks");
        row("short word, parenthesis label, phone wider than its line", "biuro lub (tel. 33 812 34 56)", 12,
            "biuro|lub (tel. 33|812 34 56)");
        row("phone, parenthesis label, narrow", "(tel. 33 812 34 56) i e-mail", 14, "(tel.|33 812 34 56)|i e-mail");
        row("phone, parenthesis label, wide", "(tel. 33 812 34 56) i e-mail", 22, "(tel. 33 812 34 56)|i e-mail");
        row("extension, then a parenthesis label", "biuro 33 812 34 50 wew. 12, (tel. 33 812 34 56)", 26,
            "biuro|33 812 34 50 wew. 12,|(tel. 33 812 34 56)");
        row("NIP after a short word, narrow", "z NIP: 547-000-11-22 i REGON", 13, "z NIP:|547-000-11-22|i REGON");
        row("NIP after a short word, wide", "z NIP: 547-000-11-22 i REGON", 22, "z NIP: 547-000-11-22|i REGON");
        row("account in groups, narrow", "PL61 1090 1014 0000 0712 1981 2874 w banku", 20,
            "PL61 1090 1014 0000|0712 1981 2874|w banku");
        row("account in groups, wide", "PL61 1090 1014 0000 0712 1981 2874 w banku", 40,
            "PL61 1090 1014 0000 0712 1981 2874|w banku");
        row("postal code and compound town, narrow", "47-220 Kędzierzyn-Koźle i okolice", 18,
            "47-220 Kędzierzyn-|-Koźle i okolice");
        row("postal code and compound town, wide", "47-220 Kędzierzyn-Koźle i okolice", 24,
            "47-220 Kędzierzyn-Koźle|i okolice");
        row("street with a numeral, narrow", "ul. Jana Pawła II 12/34 m. 5 w Opolu", 20,
            "ul. Jana Pawła II|12/34 m. 5 w Opolu");
        row("street with a numeral, wide", "ul. Jana Pawła II 12/34 m. 5 w Opolu", 30,
            "ul. Jana Pawła II 12/34 m. 5|w Opolu");
        // A street named with a number ("3 Maja", "11 Listopada") is one
        // unit with its prefix, its house number and its flat: whole where
        // it fits, at the start or the end of a paragraph, before a short
        // word; where it does not fit, before its house number first, the
        // name's number never parted from its name, the flat's mark never
        // from its number.
        row("street named with a date, before a short word, narrow", "al. 3 Maja 5 we wtorek", 13,
            "al. 3 Maja 5|we wtorek");
        row("street named with a date, before a short word, wide", "Spotkanie przy al. 3 Maja 5 we wtorek", 28,
            "Spotkanie przy al. 3 Maja 5|we wtorek");
        row("street named with a date, paragraph's start", "ul. 11 Listopada 12a, 43-300 Bielsko-Biała", 22,
            "ul. 11 Listopada 12a,|43-300 Bielsko-Biała");
        row("street named with a date, paragraph's end", "Lokal przy ul. 11 Listopada 12a", 22,
            "Lokal przy|ul. 11 Listopada 12a");
        row("street named with a date, wider than its line", "ul. 29 Listopada 12/34 m. 5 w Opolu", 17,
            "ul. 29 Listopada|12/34 m. 5|w Opolu");
        row("street named with a date, no house number", "Sklep przy al. 1 Maja w Opolu", 11,
            "Sklep przy|al. 1 Maja|w Opolu");
        row("street's name with a capital after a house number", "ul. Długa 5 Kraków", 11, "ul. Długa 5|Kraków");
        row("street of two words, flat", "os. Armii Krajowej 7 m. 12", 20, "os. Armii Krajowej|7 m. 12");
        row("house number with its flat, narrow", "12/34 m. 5", 8, "12/34|m. 5");
        row("house number with its flat, wide", "Nr 12/34 m. 5", 14, "Nr 12/34 m. 5");
        // A word that fits a line whole is never hyphenated, a short word
        // never split, before an account too wide for its line.
        row("short word before an account too wide", "Przelew albo PL61109010140000071219812874", 20,
            "Przelew albo PL61|10901014000007121981|2874");
        row("word before an account too wide", "Wpłacono przelewem PL61109010140000071219812874", 20,
            "Wpłacono przelewem|PL611090101400000712|19812874");
        row("short word ending a paragraph after an account", "PL61109010140000071219812874 albo", 20,
            "PL611090101400000712|19812874 albo");
        // An account written with blanks keeps its country's letters.
        row("account with its letters apart, narrow", "Zwrot na rachunek PL 61 1090 1014 0000 0712 1981 2874", 24,
            "Zwrot na rachunek|PL 61 1090 1014 0000|0712 1981 2874");
        row("account with its letters apart, wide", "Zwrot na rachunek PL 61 1090 1014 0000 0712 1981 2874 w banku", 40,
            "Zwrot na rachunek|PL 61 1090 1014 0000 0712 1981 2874|w banku");
        row("account with its letters apart, paragraph's start", "PL 61 1090 1014 0000 0712 1981 2874 albo gotówką", 20,
            "PL 61 1090 1014 0000|0712 1981 2874|albo gotówką");
        // A web or mail address breaks after "/", "." or "@" inside it,
        // never right after its "https://" or "www.".
        row("web address, narrow", "Regulamin na https://portal.zdzblo.pl/regulamin/2026 do pobrania", 22,
            "Regulamin|na https://portal.|zdzblo.pl/regulamin/|2026 do pobrania");
        row("web address with www, narrow", "https://www.zdzblo-fiolek.com.pl/faktury", 20,
            "https://www.|zdzblo-fiolek.com.pl|/faktury");
        row("web address, wide", "Regulamin na https://portal.zdzblo.pl/regulamin/2026 do pobrania", 40,
            "Regulamin na https://portal.zdzblo.pl/|regulamin/2026 do pobrania");
        row("mail address, paragraph's end", "potwierdzenie na ksiegowosc@dzierzawczyni.com.pl", 24,
            "potwierdzenie|na ksiegowosc@|dzierzawczyni.com.pl");
        // An address that fits a line whole begins at the end of a line
        // only where that saves a line below it.
        row("mail address begun to save a line",
            "Zapłata za fakturę FV/2025/12/0042 i korektę FVK/2025/12/0007 przelewem na rachunek "
            "PL61109010140000071219812874; potwierdzenie: ksiegowosc@dzierzawczyni-szczesciarz.com.pl, "
            "https://portal.dzierzawczyni-szczesciarz.com.pl/?klient=K-00123",
            56,
            "Zapłata za fakturę FV/2025/12/0042 i korektę|FVK/2025/12/0007 przelewem na rachunek|"
            "PL61109010140000071219812874; potwierdzenie: ksiegowosc@|"
            "dzierzawczyni-szczesciarz.com.pl, https://portal.|dzierzawczyni-szczesciarz.com.pl/?klient=K-00123");
        row("mail address whole where nothing is saved",
            "Zapłata za fakturę FV/2025/12/0042 i korektę FVK/2025/12/0007 przelewem na rachunek "
            "PL61109010140000071219812874; potwierdzenie: ksiegowosc@dzierzawczyni-szczesciarz.com.pl, "
            "https://portal.dzierzawczyni-szczesciarz.com.pl/?klient=K-00123",
            54,
            "Zapłata za fakturę FV/2025/12/0042 i korektę|FVK/2025/12/0007 przelewem na rachunek|"
            "PL61109010140000071219812874; potwierdzenie:|ksiegowosc@dzierzawczyni-szczesciarz.com.pl,|"
            "https://portal.dzierzawczyni-szczesciarz.com.pl/|?klient=K-00123");
        row("date", "16.12.2026 r. o godz. 12", 14, "16.12.2026 r.|o godz. 12");
        row("amount, narrow", "1 234 567,89 zł w kasie", 12, "1 234|567,89 zł|w kasie");
        row("amount, wide", "1 234 567,89 zł w kasie", 20, "1 234 567,89 zł|w kasie");
        // A short word goes with the start of the word it is tied to, never alone.
        row("short word with an address", "potwierdzenie na ksiegowosc@dzierzawczyni-szczesciarz.com.pl", 36,
            "potwierdzenie na ksiegowosc@|dzierzawczyni-szczesciarz.com.pl");
        row("short words in a sentence", "Zwrot w kasie z tytułu nadpłaty i odsetek", 16,
            "Zwrot w kasie|z tytułu|nadpłaty|i odsetek");
        row("short word before a number", "Nr gęślą146 żżż", 8, "Nr|gęślą146|żżż");
        // A compound's hyphen is repeated at the next line's start.
        row("compound town", "Czechowice-Dziedzice", 12, "Czechowice-|-Dziedzice");
        row("compound name", "Zofia Fiołek-Gęślańska", 14, "Zofia Fiołek-|-Gęślańska");
        row("compound at its own hyphen only", "Mieszka w Czechowice-Dziedzice", 16,
            "Mieszka|w Czechowice-|-Dziedzice");
        // A postal code stays with its town, a house number with its flat.
        row("postal code with its town", "ul. Długa 5, 43-502 Czechowice-Dziedzice", 25,
            "ul. Długa 5,|43-502 Czechowice-|-Dziedzice");
        row("postal code before a compound", "43-502 Czechowice-Dziedzice", 18, "43-502 Czechowice-|-Dziedzice");
        row("flat with its house number", "adres: Długa 12/34 m. 5", 19, "adres: Długa|12/34 m. 5");
        // An account written with dashes breaks before its own dash.
        row("account with dashes", "rachunek 61-1090-1014-0000-0712-1981-2874", 22,
            "rachunek 61-1090-1014|-0000-0712-1981-2874");
        // A word no line holds whole begins on the line before, up to a break
        // its reader expects. Existing rules kept: a street with its numbers,
        // an account at its groups of four.
        row("street with its numbers", "Sklep Wielobranżowy, ul. Długa Zachodnia 12/4 lok. 5", 32,
            "Sklep Wielobranżowy,|ul. Długa Zachodnia 12/4 lok. 5");
        row("address filling the line",
            "potwierdzenie: ksiegowosc@dzierzawczyni-szczesciarz.com.pl, https://portal.pl/?k=1", 30,
            "potwierdzenie: ksiegowosc@|dzierzawczyni-szczesciarz.com.|pl, https://portal.pl/?k=1");
        row("account at its groups", "na rachunek PL61109010140000071219812874", 20,
            "na rachunek PL611090|10140000071219812874");
        // Words split between syllables, never inside rz, cz, sz, ch, dz.
        row("rz, cz, sz at 12", "Chrząszczyrzewoszycka", 12, "Chrząszczy-|rzewoszycka");
        row("rz, cz, sz at 7", "Chrząszczyrzewoszycka", 7, "Chrzą-|szczy-|rzewo-|szycka");
        row("rz at 6", "przyrzeczenie", 6, "przy-|rze-|czenie");
        row("dz, ch", "dziewięćdziesięciolatków chodzących", 14, "dziewięćdzie-|sięciolatków|chodzących");
        row("rz in a compound surname", "Przybyszewski-Rzepecki", 16, "Przybyszewski-|-Rzepecki");
    }
    // In running text of any width no line holding anything before it ends
    // with a phone's label or a short word: a label parts from its number
    // only alone on its line above it, a short word ends a line only where
    // the line below could not hold it with its word. No line holds a
    // short word alone.
    void noLabelEndsALine()
    {
        const QString text = QStringLiteral(
            "Zwrot kaucji 5 w kasie: tel. 77 482 11 22 wew. 105, fax +48 33 812 34 57, kom. +48 601 234 567, faks "
            "84 682 00 01 i potwierdzenie na ksiegowosc@dzierzawczyni-szczesciarz.com.pl");
        const QStringList labels{QStringLiteral("tel."), QStringLiteral("wew."), QStringLiteral("fax"),
                                 QStringLiteral("kom."), QStringLiteral("faks"), QStringLiteral("i"),
                                 QStringLiteral("w"),    QStringLiteral("na")};
        for (int width = 12; width <= 80; ++width) {
            QStringList got;
            for (const BrokenLine &l : BreakParagraph(
                     text, [](qsizetype from, qsizetype to) { return double(to - from); }, width, 1))
                got << (l.lead ? QStringLiteral("-") : QString()) + text.mid(l.from, l.to - l.from)
                           + (l.hyphen ? QStringLiteral("-") : QString());
            for (const QString &l : got)
                QVERIFY2(!QStringList({QStringLiteral("w"), QStringLiteral("i"), QStringLiteral("na")}).contains(l),
                         qPrintable(QStringLiteral("%1: %2").arg(width).arg(got.join(QLatin1Char('|')))));
            for (int k = 0; k + 1 < got.size(); ++k) {
                const QString last = got.at(k).section(QLatin1Char(' '), -1);
                // A short word ends a line only where it would stand alone
                // on the line below ("dzenie na" | "ksiegowosc@").
                const bool alone =
                    last.size() <= 2 && last.size() + 1 + got.at(k + 1).section(QLatin1Char(' '), 0, 0).size() > width;
                QVERIFY2(!labels.contains(last) || !got.at(k).contains(QLatin1Char(' ')) || alone,
                         qPrintable(QStringLiteral("%1: %2").arg(width).arg(got.join(QLatin1Char('|')))));
            }
        }
    }

    void polishRules()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, lines);
        const std::vector<BrokenLine> broken = BreakParagraph(
            text, [](qsizetype from, qsizetype to) { return double(to - from); }, width, 1);
        QStringList got;
        for (const BrokenLine &l : broken)
            got << (l.lead ? QStringLiteral("-") : QString()) + text.mid(l.from, l.to - l.from)
                       + (l.hyphen ? QStringLiteral("-") : QString());
        const std::vector<int> ties = TiedBlanks(text);
        QString tieMarks;
        for (qsizetype i = 0; i < text.size(); ++i)
            tieMarks += ties[size_t(i)] == NoTie ? text[i] : QChar(u'0' + ties[size_t(i)]);
        QVERIFY2(got.join(QLatin1Char('|')) == lines,
                 qPrintable(got.join(QLatin1Char('|')) + QStringLiteral(" (ties: ") + tieMarks + QLatin1Char(')')));
    }

    void tokensInBoxes_data()
    {
        QTest::addColumn<int>("width");
        for (int w : {700, 1100, 1600, 2400, 3600})
            QTest::newRow(qPrintable(QStringLiteral("%1 twips").arg(w))) << w;
    }

    // Every token in every width, as wrapping text and as a value: nothing
    // lost, nothing below the floor, and the breaks where a reader expects.
    void tokensInBoxes()
    {
        QFETCH(int, width);
        auto r = LoadDesignerJson(kBoxes, QStringLiteral("rapLamanie"));
        r->object(QStringLiteral("txtTekst")).width = width;
        r->object(QStringLiteral("txtNumer")).width = width;
        const QStringList texts = cases();
        RowTable rows;
        rows.setColumns({QStringLiteral("Tekst"), QStringLiteral("Numer")});
        for (const QString &t : texts)
            rows.appendRow({t, t});
        r->bind(rows);
        const double phoneWidth = TextWidth(r->object(QStringLiteral("txtTekst")).font, kPhone1);
        const double streetWidth = TextWidth(r->object(QStringLiteral("txtTekst")).font, kStreet);

        // The lines of each object, row by row.
        std::vector<std::pair<QString, QStringList>> shown; // object, lines
        const int pages = r->pageCount();
        for (int p = 1; p <= pages; ++p)
            for (const PageText &t : PageTexts(*r, p)) {
                const QString name = t.object ? t.object->name : QString();
                if (shown.empty() || shown.back().first != name)
                    shown.push_back({name, {}});
                shown.back().second << t.text;
            }
        QCOMPARE(int(shown.size()), 2 * int(texts.size()));
        for (size_t i = 0; i < shown.size(); ++i) {
            const QString &text = texts.at(int(i / 2));
            const QStringList &lines = shown[i].second;
            const bool value = i % 2 == 1;
            const QString why = QStringLiteral("%1 in %2 twips as %3: %4")
                                    .arg(text.left(40))
                                    .arg(width)
                                    .arg(value ? QStringLiteral("a value") : QStringLiteral("text"))
                                    .arg(lines.join(QLatin1Char('|')));
            QList<std::pair<qsizetype, bool>> inside;
            QVERIFY2(rejoin(lines, text, &inside) == text, qPrintable(QStringLiteral("lost: ") + why));
            for (const QString &l : lines)
                QVERIFY2(!QStringLiteral(":,;)").contains(l.front()), qPrintable(why));
            // A line begins with "." only inside an address.
            for (const auto &[at, hyphen] : inside)
                if (text[at] == QLatin1Char('.'))
                    QVERIFY2(isAddressWord(wordAt(text, at)), qPrintable(why));
            for (int k = 1; k < lines.size(); ++k)
                if (lines.at(k).front() == QLatin1Char('.'))
                    QVERIFY2(std::any_of(inside.begin(), inside.end(),
                                         [&](const auto &p) { return text[p.first] == QLatin1Char('.'); }),
                             qPrintable(why));
            for (const auto &[at, hyphen] : inside) {
                const QString wrong = whyNotThere(text, at, [&](const QString &part) {
                    return TextWidth(r->object(QStringLiteral("txtTekst")).font, part) <= width;
                });
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at %1 %2: ").arg(at).arg(wrong) + why));
            }
            for (const auto &[at, hyphen] : inside) {
                const QChar a = text[at - 1], b = text[at];
                const QString pair = QString(a).toLower() + QString(b).toLower();
                if (!a.isLetter() || !b.isLetter())
                    continue;
                // Never inside a digraph, nor before a softening "i".
                for (const char *d : {"cz", "sz", "rz", "ch", "dz", "dź", "dż", "ci", "ni", "si", "zi"})
                    QVERIFY2(pair != QString::fromUtf8(d), qPrintable(QStringLiteral("at %1: ").arg(at) + why));
                if (hyphen) { // two letters and a vowel on each side
                    qsizetype s = at, e = at;
                    while (s > 0 && text[s - 1].isLetter())
                        --s;
                    while (e < text.size() && text[e].isLetter())
                        ++e;
                    QVERIFY2(at - s >= 2 && e - at >= 2, qPrintable(why));
                    const QStringView left = QStringView(text).sliced(s, at - s),
                                      right = QStringView(text).sliced(at, e - at);
                    QVERIFY2(std::any_of(left.begin(), left.end(), isVowel)
                                 && std::any_of(right.begin(), right.end(), isVowel),
                             qPrintable(why));
                }
            }
            // A phone number and a street with its numbers stand on one line where they fit.
            if (text.contains(kPhone1) && phoneWidth <= width)
                QVERIFY2(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains(kPhone1); }),
                         qPrintable(why));
            if (text.contains(kStreet) && streetWidth <= width)
                QVERIFY2(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains(kStreet); }),
                         qPrintable(why));
            // Two phone numbers part after the comma, not inside either, where each fits.
            if (value && text.startsWith(kPhone1) && text.contains(kPhone2) && phoneWidth <= width)
                QVERIFY2(lines.size() == 1 || lines == QStringList({kPhone1 + QLatin1Char(','), kPhone2}),
                         qPrintable(why));
            // A labelled phone number stands whole where it fits: the line
            // breaks between the label and the number. As a value, where
            // every number of the list fits at the floor (one font sets
            // them all); as text, where it fits at the text's size.
            FontSpec floor = r->object(QStringLiteral("txtTekst")).font;
            floor.size = 6;
            const QStringList numbers{kPhone1 + QLatin1Char(','), kPhone2 + QLatin1Char(','), kPhone3};
            const bool allFit = std::all_of(numbers.begin(), numbers.end(), [&](const QString &n) {
                return !text.contains(n) || TextWidth(floor, n) <= width;
            });
            for (const QString &phone : {kPhone2, kPhone3})
                if (text.contains(QStringLiteral(" ") + phone)
                    && (value
                            ? allFit
                            : TextWidth(r->object(QStringLiteral("txtTekst")).font, phone + QLatin1Char(',')) <= width))
                    QVERIFY2(
                        std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(phone); }),
                        qPrintable(phone + QStringLiteral(" not whole: ") + why));
            // A text whose every word fits its box breaks only at blanks.
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!value && std::all_of(words.begin(), words.end(), [&](const QString &w) {
                    return TextWidth(r->object(QStringLiteral("txtTekst")).font, w) <= width;
                }))
                QVERIFY2(inside.isEmpty(), qPrintable(why));
        }

        // What a reader sees: nothing below 6 pt, every character there.
        const QString pdf = m_dir.filePath(QStringLiteral("lamanie%1.pdf").arg(width));
        WritePdf(*r, pdf);
        const QList<double> sizes = pdfTypeSizes(pdf);
        QVERIFY(!sizes.isEmpty());
        const double smallest = *std::min_element(sizes.begin(), sizes.end());
        QVERIFY2(smallest >= 6 - 0.34, qPrintable(QStringLiteral("%1 pt").arg(smallest)));
        // Every character in order (a hyphen added at a break aside).
        const QString read = squeezed(pdfRawText(pdf)).remove(QLatin1Char('-'));
        for (const QString &t : texts)
            QVERIFY2(read.contains(squeezed(t).remove(QLatin1Char('-'))), qPrintable(t));
    }

    // One value shrinks to keep whole down to the floor, no further: a
    // document number in a box a little too narrow is smaller on one line; in
    // a box it cannot fit at 6 pt it breaks after its "/" at its own size
    // (never made smaller and then broken anyway).
    void aValueShrinksToTheFloorOrWrapsAtItsSize()
    {
        auto r = LoadDesignerJson(kBoxes, QStringLiteral("rapLamanie"));
        const QString number = QStringLiteral("1000/2026/03/WĄWÓZ");
        RowTable rows;
        rows.setColumns({QStringLiteral("Tekst"), QStringLiteral("Numer")});
        rows.appendRow({QString(), number});
        r->bind(rows);
        FontSpec font = r->object(QStringLiteral("txtNumer")).font;
        const double natural = TextWidth(font, number);
        font.size = 6;
        const double atFloor = TextWidth(font, number);
        struct Case {
            double width;
            int lines;
            double smallest, largest; // type sizes read from the PDF
        };
        const Case table[] = {
            {natural + 10, 1, 7.6, 8.4}, {(natural + atFloor) / 2, 1, 6.3, 7.7}, {atFloor * 0.7, 2, 7.66, 8.34}};
        for (const Case &c : table) {
            r->object(QStringLiteral("txtNumer")).width = c.width;
            r->relayout();
            QStringList lines;
            for (const PageText &t : PageTexts(*r, 1))
                if (t.object && t.object->name == QLatin1String("txtNumer"))
                    lines << t.text;
            QCOMPARE(lines.size(), c.lines);
            QCOMPARE(lines.join(QString()), number);
            for (int k = 0; k + 1 < lines.size(); ++k)
                QVERIFY2(lines.at(k).endsWith(QLatin1Char('/')), qPrintable(lines.join(QLatin1Char('|'))));
            const QString pdf = m_dir.filePath(QStringLiteral("numer.pdf"));
            WritePdf(*r, pdf);
            const QList<double> sizes = pdfTypeSizes(pdf);
            QVERIFY(!sizes.isEmpty());
            const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
            QVERIFY2(*lo >= c.smallest && *hi <= c.largest,
                     qPrintable(QStringLiteral("%1..%2 pt in %3 twips").arg(*lo).arg(*hi).arg(c.width)));
        }
    }
};

LUMO_TEST(TstLineBreak)
#include "tst_linebreak.moc"
