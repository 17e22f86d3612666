/*
 * Holds the report style shared by all users, the report identifiers, the firm's header lines and
 * per-printer margins and page sizes for printouts. Style values travel as text keyed by parameter
 * name: kKeys fixes their order and defaults, and RepStyle::value and setValue route each key to a
 * text field, a number field through kNumbers, or an element style. RepStyleRead loads all keys in
 * one query. RepStyleSave and RepIdentSaveAll refuse read-only users, compare the stored values
 * with what the dialog read, and write inside a transaction. Margins come from the settings and
 * are converted to twips against the fixed sum of both side margins.
 */
#include "engine/reports/repstyle.h"

#include "core/rowguard.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/busy.h"

namespace lumo {

namespace {

// A whole number as the old runtime reads the start of a text: blanks, a
// sign and digits; false when no digit leads.
bool leadingWhole(const QString &text, qint64 &out)
{
    // The text is trimmed and takes one optional sign, then ASCII digits up to the first other
    // character. " 12abc" gives 12, "-7" gives -7, and "abc" or a lone "+" gives false.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 v = 0;
    const int first = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        v = v * 10 + (t[i].unicode() - '0');
        // Stopping above 2^40 keeps the accumulation far from qint64 overflow; such a text counts
        // as no number.
        if (v > (qint64(1) << 40))
            return false;
        ++i;
    }
    if (i == first)
        return false;
    out = negative ? -v : v;
    return true;
}

template <typename T>
bool setWhole(T &field, const QString &text)
{
    qint64 v = 0;
    // A number outside T's range leaves the field unchanged; for example, "70000" into a qint16
    // returns false.
    if (!leadingWhole(text, v) || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return false;
    field = T(v);
    return true;
}

struct Defaults {
    const char *key;
    const char *def;
};

// The keys in the order of reading and saving, with the defaults a missing
// key is added with.
const Defaults kKeys[] = {
    {"RapStandard", "1"},     {"RapRamStyl", "1"},          {"RapRamGrub", "0"},        {"RapRamCien", "0"},
    {"RapRamKolLini", "0"},   {"RapRamKolTla", "16777215"}, {"RapLogoMiejsce", "Lewy"}, {"RapLogoRamka", "0"},
    {"RapLogoKolRamki", "0"}, {"RapLogoCien", "0"},         {"RapLinieStyl", "1"},      {"RapLinieKolor", "0"},
    {"RapEleNaglowek", ""},   {"RapEleIdentRap", ""},       {"RapEleTytulRap", ""},     {"RapElePodtytul", ""},
    {"RapEleFiltrRap", ""},   {"RapEleNagKolum", ""},       {"RapElePoleText", ""},     {"RapElePoleNume", ""},
    {"RapElePoleData", ""},   {"RapElePoleSuma", ""},       {"RapElePoleUwag", ""},     {"RapElePoleOpis", ""},
    {"RapElePoleInne", ""},
};

} // namespace

const QStringList &RepStyle::ElementKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        // Entries 12 to 24 of kKeys are the 13 keys from RapEleNaglowek to RapElePoleInne; an
        // element's index is its position in this list.
        for (int i = 12; i < 25; ++i)
            k << QString::fromLatin1(kKeys[i].key);
        return k;
    }();
    return keys;
}

const QStringList &RepStyle::Keys()
{
    // All 25 keys in kKeys order, with RapStandard first. RepStyleSave relies on that order when
    // it skips it with mid(1).
    static const QStringList keys = [] {
        QStringList k;
        for (const Defaults &d : kKeys)
            k << QString::fromLatin1(d.key);
        return k;
    }();
    return keys;
}

QString RepStyle::element(const QString &key) const
{
    // The lookup is case-sensitive; an unknown key gives the empty text.
    const int i = ElementKeys().indexOf(key);
    return i < 0 ? QString() : elements[size_t(i)];
}

void RepStyle::setElement(const QString &key, const QString &style)
{
    const int i = ElementKeys().indexOf(key);
    // An unknown key is ignored.
    if (i >= 0)
        elements[size_t(i)] = style;
}

namespace {

// The number fields by key: one table for reading and writing them.
using NumberField = std::variant<qint16 RepStyle::*, qint32 RepStyle::*>;
const std::pair<const char *, NumberField> kNumbers[] = {
    {"RapRamStyl", &RepStyle::RapRamStyl},           {"RapRamGrub", &RepStyle::RapRamGrub},
    {"RapRamCien", &RepStyle::RapRamCien},           {"RapRamKolLini", &RepStyle::RapRamKolLini},
    {"RapRamKolTla", &RepStyle::RapRamKolTla},       {"RapLogoRamka", &RepStyle::RapLogoRamka},
    {"RapLogoKolRamki", &RepStyle::RapLogoKolRamki}, {"RapLogoCien", &RepStyle::RapLogoCien},
    {"RapLinieStyl", &RepStyle::RapLinieStyl},       {"RapLinieKolor", &RepStyle::RapLinieKolor},
};

const NumberField *numberField(const QString &key)
{
    // The returned pointer refers to the static table, so it stays valid for the whole run.
    for (const auto &[name, field] : kNumbers)
        if (key == QLatin1String(name))
            return &field;
    return nullptr;
}

// The text fields by key.
QString RepStyle::*textField(const QString &key)
{
    if (key == QLatin1String("RapStandard"))
        return &RepStyle::RapStandard;
    if (key == QLatin1String("RapLogoMiejsce"))
        return &RepStyle::RapLogoMiejsce;
    return nullptr;
}

} // namespace

QString RepStyle::value(const QString &key) const
{
    // Text fields are tried first, then number fields, then elements; an unknown key ends as the
    // element lookup's empty text.
    if (QString RepStyle::*text = textField(key))
        return this->*text;
    if (const NumberField *number = numberField(key))
        return std::visit([this](auto field) { return QString::number(this->*field); }, *number);
    return element(key);
}

bool RepStyle::setValue(const QString &key, const QString &text)
{
    // A text field takes any text. A number field keeps its old value and returns false when the
    // text does not parse or does not fit. An unknown key returns false.
    if (QString RepStyle::*field = textField(key)) {
        this->*field = text;
        return true;
    }
    if (const NumberField *number = numberField(key))
        return std::visit([&](auto field) { return setWhole(this->*field, text); }, *number);
    const int i = ElementKeys().indexOf(key);
    if (i < 0)
        return false;
    elements[size_t(i)] = text;
    return true;
}

void RepStyleRead(Database *db, RepStyle &style)
{
    // Keys compare without regard to case, as every parameter's.
    QHash<QString, QString> stored;
    if (db) {
        // One placeholder per kKeys entry, so all 25 keys are fetched in one statement.
        QStringList marks;
        QVariantList keys;
        for (const Defaults &d : kKeys) {
            marks << QStringLiteral("?");
            keys << QString::fromLatin1(d.key);
        }
        Statement st(*db, QStringLiteral("SELECT Indpar, wartosc FROM dbpar WHERE Indpar COLLATE NOCASE IN (%1)")
                              .arg(marks.join(QLatin1Char(','))));
        st.bindAll(keys);
        while (st.step())
            if (!st.value(1).isNull())
                stored.insert(st.value(0).toString().toLower(), st.value(1).toString());
    }
    // Every key is set, from the stored text or the default; without a database all defaults
    // apply. A stored number that does not parse leaves that field as it was.
    for (const Defaults &d : kKeys) {
        const QString key = QString::fromLatin1(d.key);
        style.setValue(key, stored.value(key.toLower(), QString::fromLatin1(d.def)));
    }
}

QString RepStylOdmowa()
{
    // Empty unless the user is read-only; the save functions use a non-empty text as their
    // refusal.
    if (!UserReadOnly())
        return QString();
    return QStringLiteral("Styl raportów obowiązuje wszystkich użytkowników bazy danych: zmienić go może tylko "
                          "użytkownik z prawem do zmian w bazie danych. Zmiany nie zostały zapisane.");
}

QString RepIdentOdmowa()
{
    if (!UserReadOnly())
        return QString();
    return QStringLiteral("Identyfikatory raportów obowiązują wszystkich użytkowników bazy danych: zmienić je może "
                          "tylko użytkownik z prawem do zmian w bazie danych. Zmiany nie zostały zapisane.");
}

bool RepStyleSave(Database *db, const RepStyle &style, const RepStyle *read, QString *refusal)
{
    if (!RepStylOdmowa().isEmpty())
        return false; // the caller tells the user
    BusyCursor busy;
    if (!db)
        return BaseParSave(db, QStringLiteral("RapStandard"), style.RapStandard); // says there is no database
    // All or none: a failed write throws, the transaction goes back as it
    // unwinds, and the failure is reported with no lock held.
    try {
        Transaction t(*db);
        // The style is every station's: one another station saved since the
        // dialog read it is not written over.
        if (read) {
            // The stored style is read again after the transaction opens. Any difference from the
            // dialog's copy returns before commit, so nothing is written.
            RepStyle stored;
            RepStyleRead(db, stored);
            if (stored != *read) {
                if (refusal)
                    *refusal = RowChangedText(RowAction::Save, RowState::Changed, QStringLiteral("styl raportów"));
                return false;
            }
        }
        BaseParWrite(*db, QStringLiteral("RapStandard"), style.RapStandard);
        qint64 standard = 0;
        // The standard style writes its own key alone: the stored style stays.
        if (leadingWhole(style.RapStandard, standard) && standard == 0)
            for (const QString &key : RepStyle::Keys().mid(1))
                BaseParWrite(*db, key, style.value(key));
        t.commit();
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("RepStyleSave"), e);
    }
    return false;
}

// The numbers and texts match kKeys' defaults, but each element gets an explicit style instead of
// the empty default. Three element keys are marked bold.
RepStyle RepStyleStandard()
{
    RepStyle s;
    s.RapStandard = QStringLiteral("1");
    s.RapRamStyl = 1;
    s.RapRamGrub = 0;
    s.RapRamCien = 0;
    s.RapRamKolLini = 0;
    s.RapRamKolTla = 16777215;
    s.RapLogoMiejsce = QStringLiteral("Lewy");
    s.RapLogoRamka = 0;
    s.RapLogoKolRamki = 0;
    s.RapLogoCien = 0;
    s.RapLinieStyl = 1;
    s.RapLinieKolor = 0;
    for (const QString &key : RepStyle::ElementKeys()) {
        const bool bold = key == QLatin1String("RapEleIdentRap") || key == QLatin1String("RapEleTytulRap")
                          || key == QLatin1String("RapEleNagKolum");
        s.setElement(key, bold ? QStringLiteral("1,0,0,0") : QStringLiteral("0,0,0,0"));
    }
    return s;
}

RepElementStyle RepElementParse(const QString &style)
{
    RepElementStyle e;
    // Split at the first three commas: the colour takes the rest.
    QStringList parts;
    QString rest = style;
    // Splitting stops after three commas: "1,0,1,12,34" gives parts "1", "0", "1" and "12,34", and
    // the colour reads 12.
    for (int i = 0; i < 3; ++i) {
        const int comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            break;
        parts << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    parts << rest;
    // A missing part or one without a leading number counts as 0, so "1,0" yields bold 1 and
    // everything else 0.
    auto whole = [&](int i) -> qint64 {
        qint64 v = 0;
        if (i >= parts.size() || !leadingWhole(parts.at(i), v))
            return 0;
        return v;
    };
    e.bold = int(whole(0));
    e.italic = int(whole(1));
    e.underline = int(whole(2));
    const qint64 c = whole(3);
    // A colour outside the qint32 range becomes 0.
    e.color = (c < std::numeric_limits<qint32>::min() || c > std::numeric_limits<qint32>::max()) ? 0 : qint32(c);
    return e;
}

QString RepElementText(const RepElementStyle &e)
{
    // Writes the four numbers comma-separated in the order RepElementParse reads them.
    return QStringLiteral("%1,%2,%3,%4").arg(e.bold).arg(e.italic).arg(e.underline).arg(e.color);
}

QStringList RepHeaderRead(Database *db, const QString &mode, const QVariant &key, bool nipUe)
{
    // "dokument" mode always returns six lines and any other mode three, even without a database;
    // unfilled lines stay empty.
    const bool dokument = mode == QLatin1String("dokument");
    QStringList lines;
    for (int i = 0; i < (dokument ? 6 : 3); ++i)
        lines << QString();
    if (!db)
        return lines;
    try {
        Statement st(*db, QStringLiteral("SELECT Naglowek1, Naglowek2, Naglowek3, NIP, NIPU FROM dbfir"));
        // Only the first row of dbfir is used.
        if (st.step()) {
            for (int i = 0; i < 3; ++i)
                lines[i] = st.value(i).toString();
            if (dokument && !st.value(3).isNull()) {
                const QString nip = st.value(3).toString();
                const QString nipu = st.value(4).toString();
                qint64 number = 0;
                // The prefix depends on the NIP text starting with a positive number. "123-456"
                // gets "NIP: " while a text without leading digits is printed bare. With nipUe the
                // NIPU text is shown, but the prefix decision still comes from NIP.
                if (leadingWhole(nip, number) && number > 0)
                    lines[5] = nipUe ? QStringLiteral("NIP UE: ") + nipu : QStringLiteral("NIP: ") + nip;
                else
                    lines[5] = nipUe ? nipu : nip;
            }
        }
    } catch (const Error &e) {
        // Another station holding the file is passed on (the printout is
        // refused with its one message, never printed without the firm); a
        // file without the company table leaves the lines empty.
        if (IsDatabaseBusy(e.error()))
            throw;
    }
    qint64 bankKey = 0;
    if (dokument && !key.isNull() && leadingWhole(key.toString(), bankKey) && bankKey > 0) {
        try {
            Statement st(*db, QStringLiteral("SELECT Bank, RachLk, RachBank, Rachunek FROM swrch WHERE Indrch = ?"));
            st.bind(1, bankKey);
            if (st.step() && !st.value(0).toString().isEmpty()) {
                lines[3] = QStringLiteral("Bank: ") + st.value(0).toString();
                QString account = QStringLiteral("Nr rach.: ") + st.value(1).toString();
                // RachBank and Rachunek are appended, each after a blank, only when non-empty.
                for (int i : {2, 3})
                    if (!st.value(i).toString().isEmpty())
                        account += QLatin1Char(' ') + st.value(i).toString();
                lines[4] = account;
            }
        } catch (const Error &e) {
            // As above: held is passed on, a file without the bank table prints no bank line.
            if (IsDatabaseBusy(e.error()))
                throw;
        }
    }
    return lines;
}

// An identifier never saved reads as the empty text.
QString RepIdentRead(Database *db, const QString &szablon) { return BaseParRead(db, szablon, QString()); }

bool RepIdentSave(Database *db, const QString &szablon, const QString &ident)
{
    if (!RepIdentOdmowa().isEmpty())
        return false;
    // Texts longer than RepIdentMaxLength are cut to it before saving.
    return BaseParSave(db, szablon, ident.left(RepIdentMaxLength));
}

bool RepIdentSaveAll(Database *db, const QList<std::pair<QString, QString>> &idents,
                     const QList<std::pair<QString, QString>> *read, QString *refusal)
{
    if (!RepIdentOdmowa().isEmpty())
        return false; // the caller tells the user
    if (!db)
        return BaseParSave(db, QString(), QString()); // says there is no database
    // All or none, reported with no lock held (as the style above).
    try {
        Transaction t(*db);
        // Each identifier the dialog read is compared with the stored one. The first difference
        // refuses the save before anything is written and rolls the transaction back.
        if (read)
            for (const auto &[szablon, ident] : *read)
                if (RepIdentRead(db, szablon) != ident) {
                    if (refusal)
                        *refusal = RowChangedText(RowAction::Save, RowState::Changed,
                                                  QStringLiteral("identyfikatory raportów"));
                    return false;
                }
        for (const auto &[szablon, ident] : idents)
            BaseParWrite(*db, szablon, ident.left(RepIdentMaxLength));
        t.commit();
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("RepIdentSaveAll"), e);
    }
    return false;
}

namespace {
QString marginsKey(const QString &printer, const QString &format)
{
    // Settings key path: the printers key, then the printer name, then the format, joined by
    // backslashes.
    return PrintersKey() + QLatin1Char('\\') + printer + QLatin1Char('\\') + format;
}
} // namespace

RepMargins RepMarginsRead(const QString &printer, const QString &format)
{
    RepMargins m;
    const QString key = marginsKey(printer, format);
    m.stored = RegKeyExists(key);
    // Without the key, stored is false and every field keeps RepMargins' defaults.
    if (!m.stored)
        return m;
    // A missing or unparseable value, or one that does not fit qint16, keeps that field's default.
    auto read = [&](const char *name, qint16 &field) {
        const std::optional<QString> v = RegKeyValueGet(key, QString::fromLatin1(name));
        if (v)
            setWhole(field, *v);
    };
    read("Standard", m.standard);
    read("Margines gorny", m.top);
    read("Margines dolny", m.bottom);
    read("Margines lewy", m.left);
    return m;
}

void RepMarginsSave(const QString &printer, const QString &format, const RepMargins &m)
{
    RegPrintKeySave(printer, format, m.standard, m.top, m.bottom, m.left);
}

QString RepMarginLeftTooWideText(int left)
{
    return QStringLiteral("Lewy margines %1 mm nie zostawia miejsca na szablon raportu: lewy i prawy margines "
                          "razem mają %2 mm, więc lewy może mieć najwyżej %2 mm.")
        .arg(left)
        .arg(RepSideMarginsMm);
}

bool RepMarginsTwips(const RepMargins &m, QMarginsF &twips, QString *message)
{
    // The left margin may be 0 up to RepSideMarginsMm; the right margin gets the rest. Top and
    // bottom must not be negative.
    if (m.left > RepSideMarginsMm || m.left < 0 || m.top < 0 || m.bottom < 0) {
        if (message)
            *message = m.left > RepSideMarginsMm ? RepMarginLeftTooWideText(m.left)
                                                 : QStringLiteral("Margines nie może być ujemny.");
        return false;
    }
    // QMarginsF takes left, top, right, bottom. A left margin of L mm gives a right margin of
    // RepSideMarginsMm − L mm.
    twips = QMarginsF(m.left * RepTwipsPerMm, m.top * RepTwipsPerMm, (RepSideMarginsMm - m.left) * RepTwipsPerMm,
                      m.bottom * RepTwipsPerMm);
    return true;
}

const QList<RepPageFormat> &RepPageFormats()
{
    static const QList<RepPageFormat> formats = {
        {QStringLiteral("A4"), QStringLiteral("185 mm - papier A4"), 210, 297},
        {QStringLiteral("A4<->"), QStringLiteral("272 mm - papier A4 poziomo"), 297, 210},
        {QStringLiteral("A5"), QStringLiteral("123 mm - papier A5"), 148, 210},
    };
    return formats;
}

int RepTemplateWidthTwips(const QString &format)
{
    // The template width is the paper width minus both side margins, in twips rounded to a whole
    // number.
    for (const RepPageFormat &f : RepPageFormats())
        if (f.key == format)
            return int(std::lround((f.widthMm - RepSideMarginsMm) * RepTwipsPerMm));
    // An unknown format falls back to a paper width of 210 mm, the A4 entry's width.
    return int(std::lround((210 - RepSideMarginsMm) * RepTwipsPerMm));
}

int RepRightMarginMm(int leftMm) { return RepSideMarginsMm - leftMm; }

QSizeF RepPaperTwips(const QString &format)
{
    for (const RepPageFormat &f : RepPageFormats())
        if (f.key == format)
            return QSizeF(f.widthMm * RepTwipsPerMm, f.heightMm * RepTwipsPerMm);
    // An unknown format falls back to 210 by 297 mm, the A4 entry's size.
    return QSizeF(210 * RepTwipsPerMm, 297 * RepTwipsPerMm);
}

} // namespace lumo
