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
    bool rowNumber = false;      // the table's own row number (INTEGER PRIMARY KEY): a Long counting the rows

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
    // The column that tells which register a row belongs to, for the change
    // stamps (below); empty: the table is stamped whole.
    QString registerField;

    const FieldDef *field(const QString &name) const; // case-insensitive; nullptr when unknown
    int fieldIndex(const QString &name) const;        // -1 when unknown
};

// The structure version the database tool writes into dbprg ("LU"): 2.8
// keeps the change stamps, 2.9 the log of the rows changed beside them, 2.10
// counts a row a REPLACE takes by its rowid in the register it leaves. The
// program itself works on 2.7 too (without the stamps as this program
// writes them a reader counts every commit as a change of its rows; without
// the log a printout whose rows changed begins again).
constexpr int SchemaVersionMajor = 2;
constexpr int SchemaVersionMinor = 10;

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

// ---- change stamps ---------------------------------------------------------
//
// The file counts the changes of each table per register in the table
// "dbzmi" (tabela, rejestr, licznik; one row per table and register, the
// register StampNoRegister for a row without one and for a table stamped
// whole). Three triggers per table (after insert, update and delete) add
// one to the row of the register of the row changed; an update that moves a
// row to another register adds one to both. They are plain SQL (built-in
// functions only, no conflict clause that a writer's own "OR REPLACE" or "OR
// ABORT" could turn), so the suite's other programs and the sqlite3 shell
// write through them unchanged. A row that a writer's REPLACE deletes is
// counted through the row that replaces it (SQLite runs no delete trigger
// for it): each table kept by register has the register in every unique
// key, so both rows are of one register. A row of another register that
// a REPLACE deletes for a row written under its rowid (a sibling copying
// rows with their rowids) is counted and logged in its own register by two
// more triggers, before the insert or the update that takes its rowid.
// A reader tells by the stamps
// whether a commit of another station may have changed its rows
// (core/changestamp.h).
//
// The same triggers log which row changed: one row of "dbzmw" (nr, tabela,
// rejestr, klucz: the row's rowid) for each row counted, nr growing by one.
// The log keeps itself short (its own trigger drops all but the last
// SchemaLogKept rows every 256 rows). An update that moves a row to another
// register or changes its rowid is counted and logged for the old register
// and rowid by a fourth trigger (its WHEN clause keeps an ordinary update
// to one counter and one log row); a table with a unique key besides its
// row number logs, before an insert or an update of the key's columns, a
// row of the same key that a writer's REPLACE would delete (no trigger runs
// for it). A reader that kept its
// rows can bring them up to date from the log instead of reading them all
// again (reportengine/rowset.h).

// The stamps' table and the register of a row without one.
QString SchemaStampTable();
// The log of the rows changed, and how many of its last rows it keeps at least.
QString SchemaLogTable();
constexpr int SchemaLogKept = 4096;
constexpr qint64 StampNoRegister = -1;
// The names and the CREATE TRIGGER texts of a table's triggers (after
// insert, update, delete, an update that moves the row; before an insert
// and before an update of its columns for a table with a unique key besides
// its row number; before an insert and an update taking another register's
// row's rowid for a table kept by register), in that order; none
// for the stamps' table, the one that keeps it short for the log.
QStringList SchemaTriggerNames(const TableDef &t);
QStringList SchemaTriggerSql(const TableDef &t);
// The three counting triggers as structure 2.8 wrote them (no log): names
// and texts, for the database tool's tests of a file of that structure (a
// reader does not trust them: they leave a row a REPLACE takes by its rowid
// uncounted in its register).
QStringList SchemaTriggerNamesBeforeLog(const TableDef &t);
QStringList SchemaTriggerSqlBeforeLog(const TableDef &t);

// Creates every table, index and trigger of a new (empty) database in one
// transaction (the caller's when one is open). Throws Error; nothing is left
// half-made.
void SchemaCreate(Database &db);

struct SchemaUpgradeReport {
    QStringList addedTables;
    QStringList addedColumns; // "table.field"
    QStringList addedIndexes;
    QStringList stampedTables; // tables whose stamp triggers were added (or renewed)
    QStringList warnings;      // e.g. a unique key the old rows break, made a plain index
    bool changed() const
    {
        return !addedTables.isEmpty() || !addedColumns.isEmpty() || !addedIndexes.isEmpty() || !stampedTables.isEmpty();
    }
};

// Adds the tables, columns, indexes and stamp triggers an older structure
// lacks (a trigger of ours whose text differs is made anew), keeping every
// row, in one transaction (the caller's when one is open). Throws Error.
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
