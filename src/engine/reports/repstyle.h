#pragma once
// The report style of a database: 25 values kept in dbpar, so every user and
// workstation prints with the same look; the company header lines printed at
// the top of every printout; the report identifier of each template; and the
// page margins stored per printer and page format in the settings store.
// Applying a style to a report is the report engine's (reportengine/repsetstyle.h).
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace lumo {

class Database;

// A colour as stored: red + 256 * green + 65536 * blue. 1 means that no
// colour was chosen (the report keeps its own); a negative value is a system
// colour (-2147483642: the colour of window frames).
constexpr qint32 RepColorNone = 1;
constexpr qint32 RepColorWindowFrame = -2147483642;

struct RepStyle {
    // "1": the designers print with their own frames, lines and fonts; "0":
    // the stored style applies. Empty until the record has been read.
    QString RapStandard;
    qint16 RapRamStyl = 1;                           // line style of the header frame boxNaglowek
    qint16 RapRamGrub = 0;                           // its thickness in twips (with line style 1)
    qint16 RapRamCien = 0;                           // its drop shadow (0 none)
    qint32 RapRamKolLini = 0;                        // its line colour
    qint32 RapRamKolTla = 16777215;                  // its fill colour
    QString RapLogoMiejsce = QStringLiteral("Lewy"); // "Lewy", "Prawy" or empty (no logo)
    qint16 RapLogoRamka = 0;                         // line style of the logo's frame
    qint32 RapLogoKolRamki = 0;                      // its colour
    qint16 RapLogoCien = 0;                          // the logo's drop shadow
    qint16 RapLinieStyl = 1;  // every other line and box, and framed sides of texts; 0 hides them
    qint32 RapLinieKolor = 0; // their colour
    // The element styles "bold,italic,underline,colour" in the order of
    // ElementKeys(); empty changes nothing.
    std::array<QString, 13> elements;

    // The 13 element keys: RapEleNaglowek, RapEleIdentRap, RapEleTytulRap,
    // RapElePodtytul, RapEleFiltrRap, RapEleNagKolum, RapElePoleText,
    // RapElePoleNume, RapElePoleData, RapElePoleSuma, RapElePoleUwag,
    // RapElePoleOpis, RapElePoleInne.
    static const QStringList &ElementKeys();
    // Every key in the order they are read and saved.
    static const QStringList &Keys();
    QString element(const QString &key) const; // empty for an unknown key
    void setElement(const QString &key, const QString &style);
    // Every value as the text dbpar holds, by key.
    QString value(const QString &key) const;
    // Sets a value from its stored text: a number field keeps its value when
    // the text is not a whole number in its range. False then.
    bool setValue(const QString &key, const QString &text);
    bool standard() const { return RapStandard != QLatin1String("0"); }
    bool operator==(const RepStyle &) const = default;
};

// Fills style from dbpar in one read; a missing key (or one stored as Null)
// gives its default and stays missing: a read never writes, the keys are
// stored when the user saves the style. Throws Error when the style cannot be
// read (the caller says so once); without a database it gives the defaults.
void RepStyleRead(Database *db, RepStyle &style);
// Writes RapStandard; only when it is 0 (the stored style) the other 24 keys
// too, so switching back to the stored style brings them back. All or none in
// one transaction: false (told by the parameter table) when a key is refused,
// and false with nothing written when the user may not (RepStylOdmowa).
//
// read: the style as the dialog read it. Given, the stored style is read
// again inside the write and compared: when another station changed it
// meanwhile nothing is written, false comes back and `refusal` (when given)
// holds what the user is told.
bool RepStyleSave(Database *db, const RepStyle &style, const RepStyle *read = nullptr, QString *refusal = nullptr);

// The style and the identifiers are kept in the database for every user and
// workstation: changing them needs the right to change the database (not a
// view-only user, not a database open read-only). Empty when the current
// user may; otherwise what he is told. The saves below refuse (nothing
// written, false) without it.
QString RepStylOdmowa();
QString RepIdentOdmowa();

// The style as the standard choice of the style dialog shows it.
RepStyle RepStyleStandard();

// One element style split into its four numbers (bold, italic, underline,
// colour); a part that is not a whole number counts as 0, missing parts too.
struct RepElementStyle {
    int bold = 0, italic = 0, underline = 0;
    qint32 color = 0;
};
RepElementStyle RepElementParse(const QString &style);
QString RepElementText(const RepElementStyle &e);

// The company header lines: lines 1..3 (plain mode) or 1..6 (mode
// "dokument": bank, account and tax number lines), as a list whose index 0
// holds line 1. Never reports: a file without the company or bank table
// gives empty lines; another station holding the file throws (the busy Error).
QStringList RepHeaderRead(Database *db, const QString &mode = QString(), const QVariant &key = QVariant(),
                          bool nipUe = false);

// The identifier printed on every printout of a template (may be empty);
// reading adds a missing key with an empty value. Identifiers hold at most
// RepIdentMaxLength characters.
constexpr int RepIdentMaxLength = 20;
QString RepIdentRead(Database *db, const QString &szablon);
bool RepIdentSave(Database *db, const QString &szablon, const QString &ident);
// Stores every (template name, identifier) pair in one transaction: all or
// none; false (told by the parameter table) when one is refused, and false
// with nothing written when the user may not (RepIdentOdmowa).
// read: the identifiers as the dialog read them (template name, identifier);
// given, they are compared inside the write as the style's are.
bool RepIdentSaveAll(Database *db, const QList<std::pair<QString, QString>> &idents,
                     const QList<std::pair<QString, QString>> *read = nullptr, QString *refusal = nullptr);

// Page margins stored for a printer and a page format ("A4", "A4<->", "A5"):
// "Standard" 1 keeps the template's own margins; otherwise top, bottom and
// left in whole millimetres, the right margin making the two side margins 25 mm.
struct RepMargins {
    bool stored = false; // the store held an entry for the printer and format
    qint16 standard = 1;
    qint16 top = 15;
    qint16 bottom = 15;
    qint16 left = 20;
};
constexpr double RepTwipsPerMm = 56.7;
constexpr int RepSideMarginsMm = 25; // left and right margins together
// Reads the entry; a missing entry or value gives the defaults and nothing is
// written; a value that is not a whole number gives its default too.
RepMargins RepMarginsRead(const QString &printer, const QString &format);
// Stores the entry (through the settings store's printer key).
void RepMarginsSave(const QString &printer, const QString &format, const RepMargins &m);
// The margins in twips (left, top, right, bottom) the values give; false
// with a message when the left margin leaves no room for the template.
bool RepMarginsTwips(const RepMargins &m, QMarginsF &twips, QString *message = nullptr);
// The message of a left margin above 25 mm.
QString RepMarginLeftTooWideText(int left);
// The page formats margins are stored for, with their texts: "A4", "A4<->", "A5".
struct RepPageFormat {
    QString key;
    QString text;
    double widthMm; // the paper, in the format's orientation
    double heightMm;
};
const QList<RepPageFormat> &RepPageFormats();
// The template's printable width for a format in twips: the paper's width
// less the two side margins (10490 for A4 portrait).
int RepTemplateWidthTwips(const QString &format);
// The right margin in whole millimetres the printouts get beside a left
// margin: the two side margins make 25 mm on every format, as the style step
// applies them (negative: no room for the template, refused by
// RepMarginsTwips).
int RepRightMarginMm(int leftMm);
// A format's paper in twips, in its orientation (A5: 148 x 210 mm).
QSizeF RepPaperTwips(const QString &format);

} // namespace lumo
