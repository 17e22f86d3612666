#pragma once
// The report parameters of the print dialog: one table per dialog (a
// printout gets a copy in its print job), the template lists beside its
// template list, the remembered values under the dialog's caption and the
// filter built from the values.
//
// No value reaches SQL as text: RepParamWhere gives the conditions with "?"
// placeholders and the values to bind in order; only the sort column and
// direction go into the text, and only as one of the keys their row lists.
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace lumo {

// The value of a report parameter the caller left out: neither empty text
// nor zero nor Null. Never equal to any text.
struct RepBrak {
    bool operator==(const RepBrak &) const { return true; }
};
QVariant RepBrakValue();
bool IsRepBrak(const QVariant &v);
// Null, an invalid variant or the missing-argument mark.
bool RepValueMissing(const QVariant &v);

struct RepParam {
    bool remember = false;
    QString caption;  // the grid's label, the remembered value's name
    QString clause;   // "WHERE", "ORDER", "SORT" or "PARAM"
    QString control;  // "COMBO", "DATE", "CLICK"
    QString display;  // the value as the grid shows it
    QVariant value;   // default, then remembered, then the grid's
    QString dataType; // "NUMBER", "TEXT", "DATE", "NUMDOK"
    int gridOption = 0;
    QString field;      // the SQL expression the condition tests
    QString op;         // "=", ">=", "<="; empty means "="
    QString listSource; // SQL text or "LIST v;t|v;t"
    QString buttonText;
    float number1 = 0;
    float number2 = 0;
    QVariant numRegisterKey; // NUMDOK rows: the register of the number
    QString numDocTable;     // NUMDOK rows: kadok, karap
    QString numRegisterTable;
};

// The keys of a "LIST v;t|v;t" source, in order (empty for any other source).
QStringList RepListKeys(const QString &listSource);

// The parameters of a print dialog and its template lists: each dialog owns
// its table, and a printout gets a copy of the rows in its print job.
struct RepParamTable {
    QVector<RepParam> rows;    // position 1 is rows[0]
    QStringList szablonFormat; // RapSzablonFormat: page format per template list entry
    QStringList szablonOpis;   // RapSzablonOpis: description per entry
    int last() const { return int(rows.size()); }
    RepParam &at(int position) { return rows[position - 1]; }
    const RepParam &at(int position) const { return rows[position - 1]; }
};

// Empties the parameter table (the template lists stay: they are written over).
void RepParamClear(RepParamTable &t);
// Empties the parameter table and the template lists (the dialog unloads).
void RepParamReset(RepParamTable &t);
// Sets entry n of the template lists (page format and description), growing them.
void RepSzablonListSet(RepParamTable &t, int n, const QString &format, const QString &opis);
// Appends a definition at position last + 1; its display text starts empty.
void RepParamAdd(RepParamTable &t, const RepParam &definition);
bool RepParamExists(const RepParamTable &t);

// The remembered values under the dialog's caption put over the defaults of
// the rows marked for remembering: a NUMBER text as its numeric value (a
// decimal comma taken as a point; no number gives 0), other types as the
// text. An empty remembered text keeps the default, and so does a value a
// row with a fixed list does not list (a changed or hostile settings store
// never puts another sort column or direction in the query).
void RepParamRestore(RepParamTable &t, const QString &dialogCaption);
// The text a remembered row is stored as: empty for no value, dates as
// dd.MM.yyyy, numbers with a decimal comma, otherwise the text.
QString RepParamRememberText(const QVariant &value);
// Stores the value of every row marked for remembering under the dialog's caption.
void RepParamStore(const RepParamTable &t, const QString &dialogCaption);

// The filter of the parameters.
struct RepWhere {
    bool ok = true;
    QString where;       // "kadok.data >= ? And kadok.inddok = ? " (no "WHERE"); empty: no condition
    QVariantList values; // bound in the order of the placeholders
    QString order;       // "ORDER BY 4 ASC" or empty
    QString description; // "Od daty >= 01.02.2024; Dokument = KP"
    QString message;     // when !ok: why the printout must stop
};

// A NUMDOK row's document key (year, two-digit month, five-digit number) of
// a register's document number; false when there is no such document.
using RepNumerKlucz = std::function<bool(const QString &docTable, const QString &registerTable,
                                         const QVariant &registerKey, const QString &number, QString &key)>;

// Builds the filter from the table in its order. WHERE rows with a value give
// a condition (NUMBER a number, TEXT a text, DATE a date, NUMDOK the document
// key) and a part of the description; ORDER sets the sort column, SORT adds
// the direction after it. A value that does not fit its row (a text where a
// number is due, an impossible date, a sort key the row does not list)
// stops: ok is false, where, values and order are empty, the description is
// "błąd parametru: " and the caption, and message tells the user. Rows
// with an empty operator are taken as "=" (the caller's table is not changed).
RepWhere RepParamWhere(const RepParamTable &t, const RepNumerKlucz &numerKlucz = {});

// The message of a filter that cannot be built.
QString RepWhereErrorText(const QString &caption);

// The WHERE part of a list window's SQL: "WHERE" and what follows it up to
// "ORDER" (both upper case, as whole words outside quoted texts), or to the
// end; empty without "WHERE" or with nothing after it.
QString SqlWherePart(const QString &sql);
// The ORDER part of a list window's SQL: from the first "ORDER" (upper case,
// a whole word outside quoted texts) to the end; empty without one.
QString SqlOrderPart(const QString &sql);

} // namespace lumo

Q_DECLARE_METATYPE(lumo::RepBrak)
