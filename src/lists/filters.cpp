/*
 * Converts between the conditions of a named filter, their form in the settings under the filter
 * section, and the WHERE and HAVING fragments with parameters that a list window applies. A
 * condition names a column by its SELECT expression, which FilterColumns pairs with the model's
 * captions and kinds by position; the column kind picks the operators and the value form.
 * parseCondition is the check behind both CheckFilterCondition and buildFilter: it takes operators
 * only in this program's spelling and turns every value into a bound parameter. SaveFilter writes
 * one numbered subkey per condition, ReadFilter reads them back in number order, and
 * ApplyStoredFilter reads, builds and hands the result to the window.
 */
#include "lists/filters.h"

#include "core/currency.h"
#include "core/reg.h"
#include "core/settingsstore.h"
#include "core/sqlfunctions.h"
#include "lists/listwindow.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumo {

// Auto and Text columns, like any kind not listed, are filtered as text.
FilterFieldType FilterTypeOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::YesNo: return FilterFieldType::Boolean;
    case ColumnKind::Date:
    case ColumnKind::DateTime: return FilterFieldType::Date;
    case ColumnKind::Number:
    case ColumnKind::Money: return FilterFieldType::Number;
    case ColumnKind::Text:
    case ColumnKind::Auto: break;
    }
    return FilterFieldType::Text;
}

// Each entry pairs the label shown with the key stored; same() uses the symbol for both. Boolean
// columns get only "=", number columns the six comparisons plus pusta and niepusta.
QVector<FilterOperator> FilterOperators(FilterFieldType type)
{
    auto same = [](const char *k) { return FilterOperator{QString::fromLatin1(k), QString::fromLatin1(k)}; };
    const FilterOperator pusta{QStringLiteral("pusta"), QStringLiteral("Is Null")};
    const FilterOperator niepusta{QStringLiteral("niepusta"), QStringLiteral("Is Not Null")};
    switch (type) {
    case FilterFieldType::Boolean: return {same("=")};
    case FilterFieldType::Date:
        return {same("="),
                same(">"),
                same(">="),
                same("<"),
                same("<="),
                same("<>"),
                pusta,
                niepusta,
                {QStringLiteral("> dzisiaj"), QStringLiteral("> Date()")},
                {QStringLiteral("= dzisiaj"), QStringLiteral("= Date()")},
                {QStringLiteral("< dzisiaj"), QStringLiteral("< Date()")}};
    case FilterFieldType::Text:
        return {same("="),
                {QStringLiteral("podobna do"), QStringLiteral("LIKE")},
                {QStringLiteral("niepodobna do"), QStringLiteral("NOT LIKE")},
                pusta,
                niepusta};
    case FilterFieldType::Number: break;
    }
    return {same("="), same(">"), same(">="), same("<"), same("<="), same("<>"), pusta, niepusta};
}

// The null tests and the three comparisons with today carry no value; the key is matched ignoring
// case.
bool FilterOperatorTakesValue(const QString &key)
{
    static const QStringList none = {QStringLiteral("Is Null"), QStringLiteral("Is Not Null"),
                                     QStringLiteral("> Date()"), QStringLiteral("= Date()"),
                                     QStringLiteral("< Date()")};
    return !none.contains(key, Qt::CaseInsensitive);
}

// Keys without a label come back unchanged, e.g. ">=" stays ">=".
QString OpisOperatora(const QString &key)
{
    static const QList<QPair<QString, QString>> names = {{QStringLiteral("Is Null"), QStringLiteral("pusta")},
                                                         {QStringLiteral("Is Not Null"), QStringLiteral("niepusta")},
                                                         {QStringLiteral("LIKE"), QStringLiteral("podobna do")},
                                                         {QStringLiteral("NOT LIKE"), QStringLiteral("niepodobna do")},
                                                         {QStringLiteral("> Date()"), QStringLiteral("> dzisiaj")},
                                                         {QStringLiteral("= Date()"), QStringLiteral("= dzisiaj")},
                                                         {QStringLiteral("< Date()"), QStringLiteral("< dzisiaj")}};
    for (const auto &n : names)
        if (n.first == key)
            return n.second;
    return key;
}

// Turns a stored value into text for display: True and False become Tak and Nie, a DateValue
// wrapper and its quotes go, and one asterisk next to each outer quote is removed, e.g. "'*abc*'"
// becomes "'abc'", quotes kept.
QString OpisWartosci(const QString &stored)
{
    if (stored == QLatin1String("True"))
        return QStringLiteral("Tak");
    if (stored == QLatin1String("False"))
        return QStringLiteral("Nie");
    QString v = stored;
    if (v.startsWith(QLatin1String("DateValue("))) {
        v.remove(QStringLiteral("DateValue("));
        v.remove(QLatin1Char(')'));
        v.remove(QLatin1Char('\''));
        return v;
    }
    if (v.startsWith(QLatin1String("'*")))
        v.remove(1, 1);
    if (v.endsWith(QLatin1String("*'")))
        v.remove(v.size() - 2, 1);
    return v;
}

// Splits the select list at top-level commas, lower-cased: a piece with unbalanced parentheses is
// extended to the next comma. E.g. "SELECT a, sum(b, c) FROM t" gives "a", then "sum(b" grows to
// "sum(b, c)" and the rest is empty. Only the first "FROM", in any case, ends the list.
QStringList CzytajPolaSelect(const QString &query)
{
    QStringList out;
    const int from = query.toUpper().indexOf(QLatin1String("FROM"));
    if (from < 0)
        return out;
    QString rest = query.left(from);
    rest.remove(QStringLiteral("SELECT"), Qt::CaseInsensitive);
    rest = rest.toLower();
    while (rest.contains(QLatin1Char(','))) {
        int end = rest.indexOf(QLatin1Char(','));
        QString expr = rest.left(end).trimmed();
        while (expr.contains(QLatin1Char('(')) && expr.count(QLatin1Char('(')) != expr.count(QLatin1Char(')'))) {
            const int next = rest.indexOf(QLatin1Char(','), end + 1);
            if (next < 0) {
                end = rest.size();
                expr = rest.trimmed();
                break;
            }
            end = next;
            expr = rest.left(end).trimmed();
        }
        out << expr;
        rest = end < rest.size() ? rest.mid(end + 1) : QString();
    }
    // A list without commas still yields its single field; after a split, the empty tail added
    // here is removed below.
    if (!rest.trimmed().isEmpty() || !out.isEmpty())
        out << rest.trimmed();
    // A bracketed field with an alias is cut before " as", so "[kwota] as k" becomes "[kwota]".
    for (QString &e : out)
        if (e.contains(QLatin1Char('[')) && e.contains(QLatin1String(" as")))
            e = e.left(e.indexOf(QLatin1String(" as"))).trimmed();
    out.removeAll(QString());
    return out;
}

// Builds the stored value from the editor's input: Boolean input is kept as typed, value-less
// operators store nothing, a date is wrapped in DateValue('...'), text goes through SqlQuote with
// LIKE and NOT LIKE wrapped in asterisks unless it already ends in one, and a number loses its
// spaces, e.g. "1 234,5" becomes "1234.5" and empty becomes "0".
QString FilterStoredValue(FilterFieldType type, const QString &op, const QString &input)
{
    if (type == FilterFieldType::Boolean)
        return input;
    if (!FilterOperatorTakesValue(op))
        return QString();
    switch (type) {
    case FilterFieldType::Date: return QStringLiteral("DateValue('") + input + QStringLiteral("')");
    case FilterFieldType::Text: {
        const bool like = op.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0
                          || op.compare(QLatin1String("NOT LIKE"), Qt::CaseInsensitive) == 0;
        if (like && !input.endsWith(QLatin1Char('*')))
            return SqlQuote(QStringLiteral("*") + input + QStringLiteral("*"));
        return SqlQuote(input);
    }
    case FilterFieldType::Number: {
        QString n = input;
        n.remove(QLatin1Char(' '));
        n.remove(QChar(0x00A0));
        if (n.isEmpty())
            n = QStringLiteral("0");
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        return n;
    }
    case FilterFieldType::Boolean: break;
    }
    return input;
}

// Reverses FilterStoredValue for the edit field: "'*kow*'" gives "kow", doubled quotes become
// single ones; numbers and booleans just lose quote characters.
QString FilterShownValue(FilterFieldType type, const QString &stored)
{
    QString v = stored;
    switch (type) {
    case FilterFieldType::Date:
        v.remove(QStringLiteral("DateValue('"));
        v.remove(QLatin1Char(')'));
        v.remove(QLatin1Char('\''));
        return v;
    case FilterFieldType::Text:
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2);
        v.replace(QLatin1String("''"), QLatin1String("'"));
        if (v.startsWith(QLatin1Char('*')))
            v.remove(0, 1);
        if (v.endsWith(QLatin1Char('*')))
            v.chop(1);
        return v;
    case FilterFieldType::Boolean:
    case FilterFieldType::Number: break;
    }
    v.remove(QLatin1Char('\''));
    v.remove(QLatin1Char('"'));
    return v;
}

QVector<FilterColumn> FilterColumns(ListWindow &w)
{
    QVector<FilterColumn> out;
    ListModel *m = w.DataSource();
    if (!m)
        return out;
    const ListQuery &q = m->query();
    const QStringList fields =
        CzytajPolaSelect(QStringLiteral("SELECT ") + q.select + QStringLiteral(" FROM ") + q.from);
    // Fields and columns are paired by position, so with 5 columns and 6 fields only 5 columns
    // come out; a model with no columns keeps every field.
    const int n = m->columnCount() > 0 ? qMin(m->columnCount(), int(fields.size())) : int(fields.size());
    for (int i = 0; i < n; ++i)
        out.append({m->caption(i), fields[i], FilterTypeOf(m->kind(i)), m->kind(i)});
    return out;
}

// Section and name are joined with a backslash, so a backslash inside a name would add a key
// level; SaveFilter refuses such names.
QString FilterSectionKey(const QString &section) { return FiltersKey() + QLatin1Char('\\') + section; }

QString FilterKey(const QString &section, const QString &name)
{
    return FilterSectionKey(section) + QLatin1Char('\\') + name;
}

QStringList FilterNames(const QString &section)
{
    QStringList names;
    RegKeyEnum(FilterSectionKey(section), names);
    return names;
}

namespace {

// Value names inside each numbered condition key.
const QString kKolumna = QStringLiteral("Kolumna");
const QString kOperPor = QStringLiteral("Operator porownania");
const QString kOperOpis = QStringLiteral("Operator opisowy");
const QString kWartosc = QStringLiteral("Wartosc");
const QString kPole = QStringLiteral("Pole");
const QString kOperLog = QStringLiteral("Operator logiczny");

// A text literal as the editor stores it: in single quotes, every quote
// inside doubled. nullopt for anything else.
std::optional<QString> parseTextLiteral(const QString &v)
{
    // Needs single quotes at both ends and every quote inside doubled: "'O''Brien'" gives O'Brien,
    // while "'a'b'" is refused for its lone quote.
    if (v.size() < 2 || !v.startsWith(QLatin1Char('\'')) || !v.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    QString out;
    const QString inner = v.mid(1, v.size() - 2);
    for (int i = 0; i < inner.size(); ++i) {
        if (inner[i] == QLatin1Char('\'')) {
            if (i + 1 < inner.size() && inner[i + 1] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                ++i;
                continue;
            }
            return std::nullopt;
        }
        out += inner[i];
    }
    return out;
}

struct ParsedCondition {
    // Index into columns, -1 until the field is found.
    int column = -1;
    QString op;    // the operator as this program spells it
    QString logic; // "And" or "Or"
    QString sql;   // the condition with its placeholder
    QVariantList params;
};

// Checks one condition against the list's columns and turns it into SQL of
// this program's own text; the stored value only ever becomes a parameter.
QString parseCondition(const QVector<FilterColumn> &columns, const FilterCondition &c, ParsedCondition &p)
{
    // The stored field is trimmed and lower-cased to compare with FilterColumn.field, which
    // CzytajPolaSelect lower-cased; the first equal column wins.
    const QString pole = c.pole.trimmed().toLower();
    if (pole.isEmpty())
        return QStringLiteral("Wybierz kolumnę warunku filtru.");
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == pole) {
            p.column = i;
            break;
        }
    if (p.column < 0)
        return QStringLiteral("Pola „%1” nie ma na tej liście.").arg(c.pole);
    const FilterColumn &col = columns[p.column];
    if (c.operPor.trimmed().isEmpty())
        return QStringLiteral("Ustal operator porównania warunku.");
    // Matched ignoring case but kept in the list's own spelling, so "like" is taken as "LIKE"; an
    // operator the column type lacks leaves p.op empty.
    for (const FilterOperator &o : FilterOperators(col.type))
        if (o.key.compare(c.operPor.trimmed(), Qt::CaseInsensitive) == 0)
            p.op = o.key;
    if (p.op.isEmpty())
        return QStringLiteral("Operator „%1” nie pasuje do kolumny „%2”.").arg(c.operPor, col.caption);
    const QString logic = c.operLog.trimmed();
    // An empty logic counts as And.
    if (logic.isEmpty() || logic.compare(QLatin1String("And"), Qt::CaseInsensitive) == 0)
        p.logic = QStringLiteral("And");
    else if (logic.compare(QLatin1String("Or"), Qt::CaseInsensitive) == 0)
        p.logic = QStringLiteral("Or");
    else
        return QStringLiteral("Operator logiczny „%1” nie jest ani „And”, ani „Or”.").arg(c.operLog);

    const QString v = c.wartosc.trimmed();
    if (!FilterOperatorTakesValue(p.op)) {
        // The value of these operators is never used, whatever it holds.
        p.sql = col.field + QLatin1Char(' ') + p.op;
        return QString();
    }
    switch (col.type) {
    case FilterFieldType::Boolean:
        // A yes/no column is compared with zero: True gives "<> 0", False "= 0".
        if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            p.sql = col.field + QStringLiteral(" <> 0");
        else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            p.sql = col.field + QStringLiteral(" = 0");
        else
            return QStringLiteral("Wybierz Tak lub Nie w polu wartość.");
        return QString();
    case FilterFieldType::Date: {
        static const QRegularExpression re(QStringLiteral("^DateValue\\('([^']*)'\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(v);
        // SqlDateValue returning empty means the captured text is not a date; an empty capture
        // gets the more specific message first.
        const QString iso = m.hasMatch() ? SqlDateValue(m.captured(1)) : QString();
        if (m.hasMatch() && m.captured(1).trimmed().isEmpty())
            return QStringLiteral("Wprowadź dane do pola wartość.");
        if (iso.isEmpty())
            return QStringLiteral("Wartość „%1” nie jest datą.").arg(c.wartosc);
        p.params << iso;
        break;
    }
    case FilterFieldType::Number: {
        // Accepts an optional minus, 1 to 15 digits and optionally a dot with 1 to 10 decimals,
        // the form FilterStoredValue writes; commas and spaces are refused.
        static const QRegularExpression re(QStringLiteral("^-?\\d{1,15}(\\.\\d{1,10})?$"));
        if (!re.match(v).hasMatch())
            return QStringLiteral("Wartość „%1” nie jest liczbą.").arg(c.wartosc);
        // Money goes through Currency::parse and is bound as its raw value; other numbers are
        // bound as double when they have a dot, otherwise as a 64-bit integer.
        if (col.kind == ColumnKind::Money) {
            const auto cur = Currency::parse(v);
            if (!cur)
                return QStringLiteral("Wartość „%1” nie jest kwotą.").arg(c.wartosc);
            p.params << cur->raw();
        } else if (v.contains(QLatin1Char('.'))) {
            p.params << v.toDouble();
        } else {
            p.params << v.toLongLong();
        }
        break;
    }
    case FilterFieldType::Text: {
        const auto t = parseTextLiteral(v);
        if (!t)
            return QStringLiteral("Wartość %1 nie jest tekstem w apostrofach.").arg(c.wartosc);
        p.params << *t;
        break;
    }
    }
    p.sql = col.field + QLatin1Char(' ') + p.op + QStringLiteral(" ?");
    return QString();
}

} // namespace

QVector<FilterCondition> ReadFilter(const QString &section, const QString &name)
{
    QVector<FilterCondition> out;
    const QString key = FilterKey(section, name);
    QStringList subs;
    RegKeyEnum(key, subs);
    QList<QPair<qint64, QString>> numbered;
    // Only subkeys of 1 to 9 digits count; they are sorted by number, so "10" follows "9", and the
    // stable sort keeps equal numbers such as "01" and "1" in enumeration order. Missing values
    // read as empty strings, which parseCondition refuses.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    for (const QString &s : subs)
        if (digits.match(s).hasMatch())
            numbered.append({s.toLongLong(), s});
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &n : numbered) {
        const QString ck = key + QLatin1Char('\\') + n.second;
        auto get = [&ck](const QString &v) { return RegKeyValueGet(ck, v).value_or(QString()); };
        out.append({get(kKolumna), get(kPole), get(kOperPor), get(kWartosc), get(kOperLog)});
    }
    return out;
}

namespace {

bool buildFilter(const QVector<FilterColumn> &columns, const QVector<FilterCondition> &conditions, BuiltFilter &out,
                 QString &error)
{
    // The WHERE group keeps the listed order, then the HAVING group does.
    QVector<int> groups[2];
    // A condition whose field contains "sum(" goes to the HAVING group, every other one to WHERE.
    for (int i = 0; i < conditions.size(); ++i)
        groups[conditions[i].pole.contains(QLatin1String("sum(")) ? 1 : 0].append(i);
    BuiltFilter b;
    for (int g = 0; g < 2; ++g) {
        ListCondition &frag = g == 0 ? b.where : b.having;
        const QVector<int> &idx = groups[g];
        for (int k = 0; k < idx.size(); ++k) {
            const FilterCondition &c = conditions[idx[k]];
            ParsedCondition p;
            const QString msg = parseCondition(columns, c, p);
            if (!msg.isEmpty()) {
                // The number is the condition's 1-based place in the full list, not within its
                // group.
                error = QStringLiteral("Warunek %1: %2").arg(idx[k] + 1).arg(msg);
                return false;
            }
            // The description joins caption, shown operator and trimmed stored value, each
            // condition ending in "; ".
            b.opis += c.kolumna + QLatin1Char(' ') + OpisOperatora(p.op) + QLatin1Char(' ') + c.wartosc.trimmed()
                      + QStringLiteral("; ");
            // Each group becomes " And ( c1 L2 c2 ... )", where the first condition's own logic is
            // dropped: a = ? (And) followed by b LIKE ? (Or) gives " And ( a = ? Or b LIKE ? )".
            // Parameters are appended in placeholder order.
            frag.sql +=
                k == 0 ? QStringLiteral(" And ( ") + p.sql : QLatin1Char(' ') + p.logic + QLatin1Char(' ') + p.sql;
            frag.params += p.params;
            if (k == idx.size() - 1)
                frag.sql += QStringLiteral(" )");
        }
    }
    // Yes/no values in the description are shown as Tak and Nie.
    b.opis.replace(QStringLiteral(" True"), QStringLiteral(" Tak"));
    b.opis.replace(QStringLiteral(" False"), QStringLiteral(" Nie"));
    out = b;
    // True only when at least one group got a condition; an empty list returns false with no
    // error.
    return !b.where.sql.isEmpty() || !b.having.sql.isEmpty();
}

} // namespace

bool UtworzFiltr(const QVector<FilterColumn> &columns, const QVector<FilterCondition> &conditions, BuiltFilter &out,
                 QString &error)
{
    error.clear();
    return buildFilter(columns, conditions, out, error);
}

bool ApplyStoredFilter(ListWindow &w, const QString &name, QString &error)
{
    error.clear();
    const QVector<FilterCondition> conditions = ReadFilter(w.RegSection(), name);
    // A name with no stored conditions, or none readable, fails with an empty error.
    if (conditions.isEmpty())
        return false;
    BuiltFilter b;
    QString why;
    if (!buildFilter(FilterColumns(w), conditions, b, why)) {
        if (!why.isEmpty())
            error = QStringLiteral("Filtr „%1” nie może zostać zastosowany.\n%2").arg(name, why);
        return false;
    }
    // The window can refuse the fragments; that gets its own message.
    if (!w.KarRefreshFiltr(b.where, b.having, b.opis, name)) {
        error = QStringLiteral("Filtr „%1” nie może zostać zastosowany na tej liście.").arg(name);
        return false;
    }
    return true;
}

QString CheckFilterCondition(const QVector<FilterColumn> &columns, const FilterCondition &c)
{
    ParsedCondition p;
    return parseCondition(columns, c, p);
}

bool SaveFilter(const QString &section, const QString &oldName, const QString &newName,
                const QVector<FilterColumn> &columns, const QVector<FilterCondition> &conditions, QString &error)
{
    error.clear();
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        error = QStringLiteral("Wprowadź nazwę filtra.");
        return false;
    }
    // The limit counts the trimmed name.
    if (name.size() > 50) {
        error = QStringLiteral("Nazwa filtra może mieć najwyżej 50 znaków.");
        return false;
    }
    if (name.contains(QLatin1Char('\\'))) {
        error = QStringLiteral("Nazwa filtra nie może zawierać znaku „\\”.");
        return false;
    }
    if (conditions.isEmpty()) {
        error = QStringLiteral("Filtr nie ma żadnego warunku. Dodaj warunek przyciskiem „Nowy”.");
        return false;
    }
    // Every condition is checked before anything is written; the first failure reports its 1-based
    // number.
    for (int i = 0; i < conditions.size(); ++i) {
        const QString msg = CheckFilterCondition(columns, conditions[i]);
        if (!msg.isEmpty()) {
            error = QStringLiteral("Warunek %1: %2").arg(i + 1).arg(msg);
            return false;
        }
    }
    SettingsStore &s = Settings();
    const QString sectionKey = FilterSectionKey(section);
    const QString key = FilterKey(section, name);
    // The writes run inside s.batch; any failing step returns false and the message comes from
    // s.lastError().
    const bool ok = s.batch([&] {
        // Whatever the name held is replaced whole.
        if (s.keyExists(key) && !s.deleteTree(sectionKey, name))
            return false;
        if (!s.createKey(key))
            return false;
        for (int i = 0; i < conditions.size(); ++i) {
            const FilterCondition &c = conditions[i];
            // Conditions go to subkeys 1, 2, 3 ... in list order, the order ReadFilter sorts them
            // back into.
            const QString ck = key + QLatin1Char('\\') + QString::number(i + 1);
            if (!s.createKey(ck))
                return false;
            const QList<QPair<QString, QString>> values = {
                {kKolumna, c.kolumna},
                {kOperPor, c.operPor},
                {kOperOpis, OpisOperatora(c.operPor)},
                {kWartosc, c.wartosc},
                {kPole, c.pole.trimmed().toLower()},
                {kOperLog, c.operLog.isEmpty() ? QStringLiteral("And") : c.operLog}};
            for (const auto &v : values)
                if (!s.setValue(ck, v.first, v.second))
                    return false;
        }
        // The old name goes only now that the new filter is written.
        const QString old = oldName.trimmed();
        // The old key is deleted only when it differs from the new name ignoring case, so changing
        // just the letter case of a name deletes nothing.
        if (!old.isEmpty() && old.compare(name, Qt::CaseInsensitive) != 0 && s.keyExists(FilterKey(section, old))
            && !s.deleteTree(sectionKey, old))
            return false;
        return true;
    });
    if (!ok) {
        error = QStringLiteral("Nie udało się zapisać filtra w ustawieniach: %1").arg(s.lastError());
        return false;
    }
    return true;
}

// Builds a LIKE prefix pattern: each of * ? # [ is wrapped in brackets so it matches itself, then
// * is appended, e.g. "a*b" becomes "a[*]b*".
QString PrefixPattern(const QString &typed)
{
    QString p;
    p.reserve(typed.size() + 8);
    for (const QChar c : typed) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            p += QLatin1Char('[') + c + QLatin1Char(']');
        else
            p += c;
    }
    return p + QLatin1Char('*');
}

} // namespace lumo
