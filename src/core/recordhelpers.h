#pragma once
// The helpers every editor, dictionary window and dialog uses between records
// and controls: the field check before a write, stored value to display text
// and back, accounting periods, the neighbouring row's value and the filling
// of a plain combo box from a query.
#include <QString>
#include <QVariant>

namespace lumo {

class Database;
class Recordset;
struct FieldCheck;

// The check every record write passes before Update: walks the fields of the
// recordset's current record (the edit buffer after AddNew or Edit) in their
// order against the table's description. The user's words for the first
// field that is required and Null, or holds the empty text where the table
// forbids it (empty when every field passes): the procedure cancels the
// write and returns them for the window to show, with an information icon,
// once the work is over. AutoNumber keys are skipped: the engine gives them
// their value on Update. An unknown table, or a recordset field the table
// does not have, throws lumo::Error.
QString RstCheckText(const Recordset &rs, const QString &table);

// A stored value for a control: Null gives an empty value, text fields their
// text unchanged, Yes/No fields 1 or 0, other values text in the user's
// format (decimal comma, no fixed decimals, dates as dd.MM.yyyy). A read
// error is reported under "RstToText(table.field)" and gives an empty value.
QVariant RstToText(const Recordset &rs, const QString &field);

// Null for the empty text; any other value (Null, blanks, numbers) unchanged.
QVariant NullIfEmpty(const QVariant &value);
// The text of a value whose field type is not known (numbers with a decimal
// comma, dates as dd.MM.yyyy, Yes/No as "Prawda"/"Fałsz"); empty for Null.
QString ValueText(const QVariant &v);

// Splits a period text "3.2024" into month and year. A Null period gives 0
// and 0; a text without a point (or starting with one) leaves both as they
// were. Each part is the numeric value of its leading number, rounded; a part
// that does not fit its output leaves that output as it was.
void OkresParse(const QVariant &period, quint8 &month, qint16 &year);

// Sets year and month from the document date (a date, a date and time, or a
// short date text; one that cannot be read leaves them as they were) and
// tells whether table dboko of db defines that period. Shows nothing: the
// saves refuse with RecordTexts::periodNotDefined() (warning icon). A failing
// look-up throws lumo::Error.
bool OkresCheck(Database &db, const QVariant &documentDate, qint16 &year, quint8 &month);

// The value of a field in the row next to the current one (the next, or the
// previous when the current is the last), leaving the recordset on the row it
// started on; an empty value when the recordset holds that one row only (it
// is then left before its first row).
QVariant RstNeighbourValue(Recordset &rs, const QString &field);

// What the user reads when the schema's field check (SchemaCheckValue,
// SchemaCheckRow) refuses a value: a required field left empty and the empty
// text where the field forbids it name the field's caption (requiredField,
// emptyField below); any other problem gives the check's own description.
QString FieldCheckMessage(const FieldCheck &c);

// The texts of the user's messages.
namespace RecordTexts {
QString requiredField(const QString &displayName);
QString emptyField(const QString &displayName);
QString periodNotDefined();
} // namespace RecordTexts

} // namespace lumo
