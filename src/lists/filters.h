#pragma once
// Stored filters of the list windows: their layout in the settings store
// (Filtry\<section>\<name>\<1, 2, ...> with six text values each), the
// operators and value forms by the column's kind, and the building of a
// stored filter into the condition a list window applies.
//
// A stored filter is outside input (the user can edit the store by hand), so
// nothing of it reaches SQL as text: the field must be one of the list's own
// field expressions, the operator one of the fixed lists for the column's
// kind, and the value is parsed (text literal, number, date, Tak/Nie) and
// bound as a parameter. A filter that fails any check is refused as a whole.
#include "lists/listmodel.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lumo {

class ListWindow;

enum class FilterFieldType { Boolean, Date, Text, Number };

// The kind of a grid column as the filters see it.
FilterFieldType FilterTypeOf(ColumnKind kind);

struct FilterOperator {
    QString text; // what the user sees ("podobna do")
    QString key;  // what is stored ("LIKE")
};
// The operators offered for a type, in their order.
QVector<FilterOperator> FilterOperators(FilterFieldType type);
bool FilterOperatorTakesValue(const QString &key);
// "Is Null" -> "pusta", "LIKE" -> "podobna do", ...; others are their own description.
QString OpisOperatora(const QString &key);
// A stored value as the condition list shows it ("True" -> "Tak", dates bare, ...).
QString OpisWartosci(const QString &stored);

// The select list of a query split into field expressions (lower case,
// aliases in square brackets cut off, commas inside parentheses kept).
QStringList CzytajPolaSelect(const QString &query);

// The stored "Wartosc" for what the editor's value control holds: a text
// (quotes doubled, asterisks added for the LIKE operators), a number typed
// with a comma or a point (empty: 0), a date dd.mm.yyyy, "True"/"False".
// Empty for the operators without a value.
QString FilterStoredValue(FilterFieldType type, const QString &op, const QString &input);
// The editor's control text for a stored value (the reverse).
QString FilterShownValue(FilterFieldType type, const QString &stored);

struct FilterCondition {
    QString kolumna; // "Kolumna": the column's caption
    QString pole;    // "Pole": the column's field expression
    QString operPor; // "Operator porownania"
    QString wartosc; // "Wartosc": the value in its stored form
    QString operLog; // "Operator logiczny": "And" or "Or"
    bool operator==(const FilterCondition &o) const = default;
};

// One column of a list window as the filters know it.
struct FilterColumn {
    QString caption;
    QString field; // the field expression of the select list
    FilterFieldType type = FilterFieldType::Text;
    ColumnKind kind = ColumnKind::Auto; // amounts are compared in their stored units
};
// The columns of a list window: captions of its grid, expressions of its
// query's select list, types of its model's columns.
QVector<FilterColumn> FilterColumns(ListWindow &w);

// Keys of the store.
QString FilterSectionKey(const QString &section);
QString FilterKey(const QString &section, const QString &name);
// The names of the stored filters of a section, in the store's order.
QStringList FilterNames(const QString &section);
// The conditions of a stored filter in their numeric order ("2" before
// "10"); keys that are not a number are passed over.
QVector<FilterCondition> ReadFilter(const QString &section, const QString &name);

// A built filter: the WHERE and HAVING fragments (" And ( ... )" or empty)
// with the values of their placeholders, and the description.
struct BuiltFilter {
    ListCondition where;
    ListCondition having;
    QString opis;
};

// Builds the conditions against the list's columns. False, with a Polish
// message naming the condition, when a condition is not one of the list's
// fields or operators or its value is not of the column's type.
bool UtworzFiltr(const QVector<FilterColumn> &columns, const QVector<FilterCondition> &conditions, BuiltFilter &out,
                 QString &error);

// Reads the stored filter of the window's section, builds it and hands it to
// the window. False with a message (and the window untouched) when there is
// nothing to apply or the filter is refused; error is empty when there
// simply were no conditions.
bool ApplyStoredFilter(ListWindow &w, const QString &name, QString &error);

// Checks a condition as the editor stores it; empty when it is complete and
// sound, else the message to show.
QString CheckFilterCondition(const QVector<FilterColumn> &columns, const FilterCondition &c);

// Stores a filter: checks the name and every condition first, then in one
// store write puts the conditions under the new name ("1", "2", ...) in place
// of whatever that name held, and removes the old name's key when the name
// changed. False with a Polish message, the store unchanged, on any failure.
bool SaveFilter(const QString &section, const QString &oldName, const QString &newName,
                const QVector<FilterColumn> &columns, const QVector<FilterCondition> &conditions, QString &error);

// A "begins with" pattern for the LIKE of the old wildcards: the typed text
// matched literally (* ? # [ enclosed in brackets), then "*".
QString PrefixPattern(const QString &typed);

} // namespace lumo
