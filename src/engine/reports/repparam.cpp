/*
 * Keeps the print dialog's parameter rows and turns them into a filter with bound values. Rows are
 * appended with RepParamAdd. Remembered values are restored from and stored in the settings under
 * the dialog caption, using RepListKeys to check choices and RepParamRememberText to format.
 * RepParamWhere walks a copy of the rows in table order: each WHERE value is converted by its data
 * type into a placeholder condition, a bound value and a description part, while ORDER and SORT
 * rows add only listed keys. Conversion failures are thrown as ParamFault and turned into a
 * refusing result. SqlWherePart and SqlOrderPart cut a list window's SQL at keywords found outside
 * quotes.
 */
#include "engine/reports/repparam.h"

#include "core/reg.h"
#include "core/sqlfunctions.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace lumo {

QVariant RepBrakValue() { return QVariant::fromValue(RepBrak{}); }

// Compares the held type, so only a variant made by RepBrakValue matches, never an empty text,
// zero or Null.
bool IsRepBrak(const QVariant &v) { return v.metaType() == QMetaType::fromType<RepBrak>(); }

bool RepValueMissing(const QVariant &v) { return !v.isValid() || v.isNull() || IsRepBrak(v); }

// For "LIST a;A|b;B" the text after the five-character prefix splits into "a;A" and "b;B", giving
// keys a and b; an entry without ';' is its own key.
QStringList RepListKeys(const QString &listSource)
{
    QStringList keys;
    if (!listSource.startsWith(QLatin1String("LIST ")))
        return keys;
    const QStringList entries = listSource.mid(5).split(QLatin1Char('|'));
    for (const QString &e : entries)
        keys << e.section(QLatin1Char(';'), 0, 0);
    return keys;
}

void RepParamClear(RepParamTable &t) { t.rows.clear(); }

void RepParamReset(RepParamTable &t) { t = RepParamTable{}; }

// Both lists are padded with empty texts up to n. For example, n = 3 on empty lists gives four
// entries, with 0 to 2 empty.
void RepSzablonListSet(RepParamTable &t, int n, const QString &format, const QString &opis)
{
    while (t.szablonFormat.size() <= n)
        t.szablonFormat << QString();
    while (t.szablonOpis.size() <= n)
        t.szablonOpis << QString();
    t.szablonFormat[n] = format;
    t.szablonOpis[n] = opis;
}

// The display is cleared so the grid fills it. Until then, dateOf and the description fall back to
// the value.
void RepParamAdd(RepParamTable &t, const RepParam &definition)
{
    RepParam p = definition;
    p.display.clear();
    t.rows.push_back(p);
}

// True as soon as the table holds one row.
bool RepParamExists(const RepParamTable &t) { return t.last() > 0; }

void RepParamRestore(RepParamTable &t, const QString &dialogCaption)
{
    for (RepParam &p : t.rows) {
        if (!p.remember)
            continue;
        const QString text = RegReportKeyRead(dialogCaption, p.caption);
        if (text.isEmpty())
            continue;
        const QStringList listed = RepListKeys(p.listSource);
        if (!listed.isEmpty() && !listed.contains(text))
            continue; // not one of the row's choices: the default stays
        // The comma is turned into a point before SqlVal, so a stored "12,5" becomes 12.5.
        if (p.dataType == QLatin1String("NUMBER"))
            p.value = SqlVal(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        else
            p.value = text;
    }
}

// Produces the texts RepParamRestore reads back. For example, 12.5 is stored as "12,5" with up to
// 15 significant digits, and dates as dd.MM.yyyy.
QString RepParamRememberText(const QVariant &value)
{
    if (RepValueMissing(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default: return value.toString();
    }
}

void RepParamStore(const RepParamTable &t, const QString &dialogCaption)
{
    // A missing value is stored as the empty text, which RepParamRestore skips, so the default
    // comes back next time.
    for (const RepParam &p : t.rows)
        if (p.remember)
            RepReportKeySave(dialogCaption, p.caption, RepParamRememberText(p.value));
}

QString RepWhereErrorText(const QString &caption)
{
    return QStringLiteral("Wydruk nie zostanie przygotowany: wartość parametru „") + caption
           + QStringLiteral("” jest nieprawidłowa. Popraw parametry wydruku i spróbuj ponownie.");
}

namespace {

// Thrown only by the helpers below and caught in RepParamWhere.
struct ParamFault {};

// A number from the grid (a combo key, a number box) or a remembered text.
QVariant numberOf(const QVariant &v)
{
    // Whole-number types pass as qint64. A double with no fraction becomes whole: 5.0 gives 5,
    // while 5.5 stays 5.5.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == qint64(d))
            return qint64(d);
        return d;
    }
    default: break;
    }
    // Texts are tried as whole numbers first, then with a decimal comma turned to a point. "12"
    // gives 12, "12,5" gives 12.5, and "abc" throws.
    if (v.canConvert<QString>()) {
        bool ok = false;
        const QString t = v.toString().trimmed();
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return n;
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            return d;
    }
    throw ParamFault{};
}

// The ISO date of a DATE row: its value, else the date it shows.
QString dateOf(const RepParam &p)
{
    QDate d;
    if (p.value.metaType().id() == QMetaType::QDate)
        d = p.value.toDate();
    else if (p.value.metaType().id() == QMetaType::QDateTime)
        d = p.value.toDateTime().date();
    else {
        // A text value goes through SqlDateValue, preferring the grid's display over the value; a
        // result that does not parse as a date throws.
        const QString iso = SqlDateValue(p.display.isEmpty() ? p.value.toString() : p.display);
        d = QDate::fromString(iso, Qt::ISODate);
    }
    if (!d.isValid())
        throw ParamFault{};
    return d.toString(Qt::ISODate);
}

bool isIdentifier(const QString &name)
{
    // The table name is spliced into SQL text, so only a letter or underscore followed by letters,
    // digits or underscores passes.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A key the row lists (ORDER and SORT rows go into the text as keys).
QString listedKey(const RepParam &p)
{
    // The value must be one of the row's LIST keys; any other source lists no keys, so it always
    // throws.
    const QString key = p.value.toString();
    if (!RepListKeys(p.listSource).contains(key))
        throw ParamFault{};
    return key;
}

} // namespace

RepWhere RepParamWhere(const RepParamTable &table, const RepNumerKlucz &numerKlucz)
{
    RepWhere r;
    // The rows are worked on as a copy: the caller's table stays as the dialog filled it.
    RepParamTable t = table;
    for (RepParam &p : t.rows) {
        try {
            // The default operator is set before the missing-value check, on the copy only.
            if (p.op.isEmpty())
                p.op = QStringLiteral("=");
            // Rows without a value add nothing, whatever their clause.
            if (RepValueMissing(p.value))
                continue;
            if (p.clause == QLatin1String("WHERE")) {
                QVariant bound;
                if (p.dataType == QLatin1String("NUMBER")) {
                    bound = numberOf(p.value);
                } else if (p.dataType == QLatin1String("TEXT")) {
                    bound = p.value.toString();
                } else if (p.dataType == QLatin1String("DATE")) {
                    bound = dateOf(p);
                } else if (p.dataType == QLatin1String("NUMDOK")) {
                    // A NUMDOK row needs a table name that passes isIdentifier and a callback;
                    // otherwise the whole filter is refused.
                    if (!isIdentifier(p.numDocTable) || !numerKlucz)
                        throw ParamFault{};
                    const QString tb = p.numDocTable;
                    // Builds the table's key as text: for Rok 2024, Miesiac 3 and Numer "17" it
                    // yields "2024" + "03" + "00017", that is "20240300017".
                    p.field = QStringLiteral("(CAST(%1.Rok AS TEXT) || substr('0' || %1.Miesiac, -2) || "
                                             "substr('00000' || CAST(Val(%1.Numer) AS INTEGER), -5))")
                                  .arg(tb);
                    QString key;
                    // When the callback finds no document, the row adds no condition and the
                    // filter goes on.
                    if (!numerKlucz(p.numDocTable, p.numRegisterTable, p.numRegisterKey, p.value.toString(), key))
                        continue;
                    bound = key;
                } else {
                    // Rows of any other data type are skipped.
                    continue;
                }
                // Each condition ends with " And ", and the last one is trimmed after the loop.
                r.where += p.field + QLatin1Char(' ') + p.op + QStringLiteral(" ? And ");
                r.values << bound;
                const QString shown = p.display.isEmpty() ? RepParamRememberText(p.value) : p.display;
                r.description += p.caption + QLatin1Char(' ') + p.op + QLatin1Char(' ') + shown + QStringLiteral("; ");
            } else if (p.clause == QLatin1String("ORDER")) {
                // A later ORDER row replaces an earlier one.
                r.order = QStringLiteral("ORDER BY ") + listedKey(p);
            } else if (p.clause == QLatin1String("SORT")) {
                // SORT appends only after an ORDER row earlier in the table; a SORT row before any
                // ORDER row is dropped.
                if (!r.order.isEmpty())
                    r.order += QLatin1Char(' ') + listedKey(p);
            }
        } catch (...) {
            // Passed on as the refusal naming the parameter (ok false, its message).
            RepWhere failed;
            // A fresh result drops the conditions and values gathered from earlier rows.
            failed.ok = false;
            failed.description = QStringLiteral("błąd parametru: ") + p.caption;
            failed.message = RepWhereErrorText(p.caption);
            return failed;
        }
    }
    // With no condition, the order and description are returned as gathered.
    if (r.where.isEmpty())
        return r;
    // chop(4) removes "And " and leaves a trailing blank; chop(2) removes the last "; ".
    r.where.chop(4);
    r.description.chop(2);
    return r;
}

namespace {

// The first whole word `word` (upper case) outside quoted texts, from `from`.
int findWord(const QString &sql, const QString &word, int from)
{
    // quote holds the open quote character. A doubled quote closes and reopens it, so its content
    // is still skipped.
    QChar quote;
    for (int i = from; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // The comparison is case-sensitive, so "where" in lower case is not found.
        if (sql.mid(i, word.size()) != word)
            continue;
        const auto wordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); };
        // Letters, digits or an underscore on either side reject the match, so "XWHERE" and
        // "WHEREAS" are passed over.
        const bool before = i > 0 && wordChar(sql.at(i - 1));
        const int end = i + int(word.size());
        const bool after = end < sql.size() && wordChar(sql.at(end));
        if (!before && !after)
            return i;
    }
    return -1;
}

} // namespace

QString SqlWherePart(const QString &sql)
{
    // For "SELECT * FROM t WHERE a=1 ORDER BY b", the text between the keywords is " a=1 ", giving
    // "WHERE  a=1 " with its leading blank kept.
    const int where = findWord(sql, QStringLiteral("WHERE"), 0);
    if (where < 0)
        return QString();
    const int start = where + 5;
    const int order = findWord(sql, QStringLiteral("ORDER"), start);
    const QString part = order >= 0 ? sql.mid(start, order - start) : sql.mid(start);
    return part.isEmpty() ? QString() : QStringLiteral("WHERE ") + part;
}

QString SqlOrderPart(const QString &sql)
{
    const int order = findWord(sql, QStringLiteral("ORDER"), 0);
    // Everything from ORDER to the end is returned, including any later clauses.
    return order < 0 ? QString() : sql.mid(order);
}

} // namespace lumo
