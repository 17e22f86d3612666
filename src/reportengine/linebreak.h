#pragma once
// Where a paragraph breaks into lines, by the rules of Polish typesetting.
//
// Lines break at blanks; some blanks hold (a tie): after a one- or
// two-letter word or a short abbreviation ("z", "w", "Sp.", "ul."), before a
// short last word of a paragraph ("S.A.", "84/12"), inside a phone number or
// an amount ("+48 84 682 00 00", "1 234 567,89"), after a phone's label
// ("tel.", "fax", "faks", "kom.", "wew.": the label goes with its number,
// never ends a line holding anything before it),
// between a postal code and its town ("43-502 Czechowice-Dziedzice"), a house
// number and its flat ("12/34 m. 5") and along a street with its house and
// flat number ("ul. Długa Zachodnia 12/4 lok. 5"). A tie lets go only where
// what it holds does not fit one line, and never so that a line holds short
// words alone ("na" | "ksiegowosc@…") where the start of the word after them
// fits beside them. A word (or a tied group) wider than the line breaks
// inside:
// - an account or any run of 8 digits or more ("PL61109010140000071219812874")
//   only between its groups of four as the account is written ("PL61 1090
//   1014 | 0000 0712 1981 2874": from the start after the country's letters,
//   from the end without them), never elsewhere;
// - an e-mail or web address after "@" or "//", or before ".", "/", "?",
//   "&", "=" or "#", then before "_", "%" or "~", last before its own "-": the
//   mark begins the next line ("dzierzawczyni" | "-szczesciarz.com.pl"), so
//   no "-" at a line's end reads as a hyphenation mark;
// - a number written with dashes (an account "61-1090-1014-…", a date) before
//   its own "-", never after it; a postal code ("43-502") never;
// - a compound word after its "-", repeated at the next line's start
//   ("Czechowice-" | "-Dziedzice"); another word after "/", ".", "@", "_",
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

// How each of the paragraph's blanks holds (see above), one a character.
enum Tie { NoTie, TieShort, TieNumber, TieLabel, TieStreet };
std::vector<int> TiedBlanks(const QString &text, BreakMode mode = BreakMode::Text);

} // namespace lumo::report
