#pragma once
// Where a paragraph breaks into lines, by the rules of Polish typesetting.
//
// The breaker works on units before words. A unit is a phone number (its
// country code, groups, dashes and "wew. 12" with it), an account (its
// country's letters with it: "PL 61 1090 …"), a NIP, an amount, a date, a
// postal code with its town ("43-502 Kędzierzyn-Koźle") or a street with
// its prefix, its whole name, its house number and its flat ("ul. Jana
// Pawła II 12/34 m. 5", "al. 3 Maja 5", "ul. 11 Listopada 12a": a number of
// the name is no house number): a line never breaks inside a unit that
// fits the line, and
// one that does not breaks at its own joints (its groups, its dashes, a
// town's hyphen, a street before its house number; the strongest first) and
// nowhere else, never between the letters of an account and its number,
// a name's number and its name ("3" | "Maja"), a flat's mark and its number
// ("m." | "5"). A label ("tel.",
// "Tel.", "kom.:", "(tel.", "tel./fax", "faks", "wew.", "NIP:") goes with the
// unit after it: a line never ends with one holding anything else before it.
// Where the label and its unit do not fit one line, the unit stays whole on
// a line of its own where it fits one, the label alone on the line above it
// (a short word before the label ends the line above that); where the unit
// does not fit its line, the label stays with its first part ("kom. +48
// 600" | "-100-200").
// A short word ("z", "w", "na", "Sp.", "ul.", "lub", "albo") ties to the
// word after it, never into a unit, and never breaks inside; a word of
// letters that fits a line whole begins no line with a hyphen it would not
// need on a line of its own, and takes one only where a short word would
// otherwise stand alone on its line: "34 58 w godz." keeps "34 58" whole. A paragraph of
// three words or more never leaves its last word of up to five characters
// ("S.A.") alone on its last line, and no line holds short words alone
// where the line above has room for them. An address that fits a line
// whole begins at a line's end (after its "@", "/" or ".") only where that
// saves the paragraph a line: "potwierdzenie: ksiegowosc@" |
// "dzierzawczyni-szczesciarz.com.pl, https://portal." | …, where
// "https://" may not end the line. The rule table and its order:
// findUnits and tieWords in linebreak.cpp. A word (or a unit's word) wider
// than the line breaks inside:
// - an account or any run of 8 digits or more ("PL61109010140000071219812874")
//   only between its groups of four as the account is written ("PL61 1090
//   1014 | 0000 0712 1981 2874": from the start after the country's letters,
//   from the end without them), never elsewhere;
// - an e-mail or web address at "@", "/" or "." inside it (after one, the
//   mark ending the line: "portal.zdzblo." | "pl/regulamin", or before "."
//   or "/": "szczesciarz" | ".com.pl"), never right after its "https://"
//   where a line holds it with its host's first part; then
//   before "?", "&", "=", "#", "_", "%" or "~", last before its own "-"
//   ("dzierzawczyni" | "-szczesciarz.com.pl"), so no "-" at a line's end
//   reads as a hyphenation mark;
// - a number written with dashes (an account "61-1090-1014-…", a date) before
//   its own "-", never after it; a postal code ("43-502") never;
// - a compound word after its "-", repeated at the next line's start
//   ("Czechowice-" | "-Dziedzice"), its parts taking a hyphen only where
//   one is wider than the line; another word after "/", ".", "@", "_",
//   "?" or "&" (a document number), with a hyphen between syllables of a word
//   of letters (never inside cz, sz, rz, ch, dz, dź, dż, never between a
//   consonant and the "i" that softens it, at least two letters on each
//   side);
// and only where none of these fits, as much as the line holds. No line
// begins with ":", ",", ";", "." or ")" (an address's "." aside). Nothing is
// lost: the lines joined again (a blank where a line ended at one, the added
// hyphens taken away) are the paragraph.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumo::report {

enum class BreakMode {
    Text, // running text: breaks at blanks
    Value // one value or a list of them: breaks only after ", " or "; "
          // (between phone numbers), inside a value only where it does not
          // fit: before a word of letters ("wew. 12"), then between a label
          // standing alone on its line and its number ("kom." | "+48 601 234
          // 567"), then inside the number
};

// One line: the characters [from, to) of the paragraph (blanks at its end
// left out), followed by a hyphen when `hyphen`, after one when `lead` (a
// compound's "-" repeated at the start of the line after its break).
struct BrokenLine {
    qsizetype from = 0;
    qsizetype to = 0;
    bool hyphen = false;
    bool lead = false;
};

// The width of the paragraph's characters [from, to) on one line.
using WidthOf = std::function<double(qsizetype from, qsizetype to)>;

// Breaks one paragraph (no line feeds) into lines of at most maxWidth; a
// line is wider only where a single character is.
std::vector<BrokenLine> BreakParagraph(const QString &text, const WidthOf &width, double maxWidth, double hyphenWidth,
                                       BreakMode mode = BreakMode::Text);

// The pieces of one value that a line must not break where a line holds
// them: each run of words with a digit (a phone number "+48 601 234 567"),
// each other word on its own (its label "kom.", "wew.").
QStringList ValuePieces(const QString &value);

// How each of the paragraph's blanks holds (see above), one a character:
// inside a unit, a label with its unit, a short word with the next; a value
// (BreakMode::Value) between a number's groups, a label and its number,
// before a word of letters.
enum Tie { NoTie, TieShort, TieNumber, TieLabel, TieStreet, TieUnit };
std::vector<int> TiedBlanks(const QString &text, BreakMode mode = BreakMode::Text);

} // namespace lumo::report
