#pragma once
// The structure of the database, described once: every table with its fields
// in order (old type, size, required, zero-length allowed, validation text,
// default), its primary key, unique keys and indexes. The description creates
// new databases, brings older ones up to date (keeping every row), answers the
// field checks before a write and tells which columns hold money.
#include "core/apperror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

namespace lumo {

class Database;

// The old engine's field types; how each is stored is told by SchemaColumnSql.
enum class OldType { Text, Memo, Byte, Integer, Long, AutoNumber, Currency, Double, YesNo, Date, DateTime, Binary };

// "Text", "Long", "Currency", ... as the old engine named the types.
QString OldTypeName(OldType t);

struct FieldDef {
    QString name;
    OldType type = OldType::Text;
    int size = 0;                // Text: the most characters; 0 for other types
    bool required = false;       // Null refused
    bool allowZeroLength = true; // the empty text accepted (false for every required field)
    QString validationText;      // shown, in capitals, as the field's name in messages
    QVariant defaultValue;       // invalid: no default

    bool isText() const { return type == OldType::Text || type == OldType::Memo; }
    // The name shown in messages: the validation text when set, else the name, in capitals.
    QString displayName() const;
};

struct IndexDef {
    QString name; // unique in the database: "<table>_<name>"
    QStringList fields;
    bool unique = false;
};

struct TableDef {
    QString name;
    QVector<FieldDef> fields;
    QStringList primaryKey;    // an AutoNumber column, or typed columns (a unique index)
    QVector<IndexDef> indexes; // the primary key's index included when it is not an AutoNumber

    const FieldDef *field(const QString &name) const; // case-insensitive; nullptr when unknown
    int fieldIndex(const QString &name) const;        // -1 when unknown
};

// The structure version this program needs and writes into dbprg ("LU").
constexpr int SchemaVersionMajor = 2;
constexpr int SchemaVersionMinor = 7;

// Every table of the database, in creation order.
const QVector<TableDef> &Schema();
// A table by name, case-insensitive; nullptr when the description has no such table.
const TableDef *SchemaTable(const QString &table);
// A field of a table by names, case-insensitive; nullptr when unknown. A field
// written "table.field" (a result column's name) names its own table.
const FieldDef *SchemaField(const QString &table, const QString &field);
// True when the field holds money (Currency, ten-thousandths in an INTEGER column).
bool IsCurrencyField(const QString &table, const QString &field);

// The column definition and the statements that create a table and its indexes.
QString SchemaColumnSql(const FieldDef &f, bool forAddColumn = false);
QString SchemaCreateTableSql(const TableDef &t);
QStringList SchemaIndexSql(const TableDef &t);

// Creates every table and index of a new (empty) database in one transaction
// (the caller's when one is open). Throws Error; nothing is left half-made.
void SchemaCreate(Database &db);

struct SchemaUpgradeReport {
    QStringList addedTables;
    QStringList addedColumns; // "table.field"
    QStringList addedIndexes;
    QStringList warnings; // e.g. a unique key the old rows break, made a plain index
    bool changed() const { return !addedTables.isEmpty() || !addedColumns.isEmpty() || !addedIndexes.isEmpty(); }
};

// Adds the tables, columns and indexes an older structure lacks, keeping
// every row, in one transaction (the caller's when one is open). Throws Error.
SchemaUpgradeReport SchemaUpgrade(Database &db);

// Registers this program in dbprg with the structure version (never lowering
// either part) and the sibling programs of the suite the cash desk looks for;
// adds the administrator "AD" when dboso has no administrator.
void SchemaRegisterPrograms(Database &db);
void SchemaEnsureAdministrator(Database &db);

// ---- field checks ----------------------------------------------------------

enum class FieldProblem { None, UnknownTable, UnknownField, Required, ZeroLength, TooLong };

struct FieldCheck {
    FieldProblem problem = FieldProblem::None;
    QString table;        // as described ("kadok")
    QString field;        // as described ("Numer")
    long errorNumber = 0; // ErrNo::FieldRequired, ZeroLength, FieldTooSmall, TableNotFound, FieldNotFound
    QString description;  // Polish, naming table and field
    bool ok() const { return problem == FieldProblem::None; }
    AppError toError() const; // source "DAO.Recordset"
};

// Checks one value against its field.
FieldCheck SchemaCheckValue(const TableDef &t, const FieldDef &f, const QVariant &value);
// Checks the values of a row given as names and values, in the given order;
// the first offending field is reported. Names are matched case-insensitively.
FieldCheck SchemaCheckRow(const QString &table, const QStringList &names, const QVariantList &values);
// The same, throwing Error when a field offends.
void SchemaEnforceRow(const QString &table, const QStringList &names, const QVariantList &values);

} // namespace lumo
