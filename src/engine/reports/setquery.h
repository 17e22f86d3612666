#pragma once
// A printout's query as its record source defines it: its parts, the order
// its rows print in and the key that tells its rows apart. The printout's
// set (reportengine/rowset.h) is read from it in short reads, each going on
// after the last row taken, without reading its SQL text back: the source
// that writes the query says what keys its rows.
#include "core/changestamp.h"
#include "core/orderedwalk.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace lumo {

class Database;

// One item of the order (core/orderedwalk.h): an expression over the
// query's sources, its direction, and the collating sequence the engine
// sorts it by (empty when it cannot be told: the set is then never sorted
// outside the engine).
using SetOrderItem = WalkItem;

struct SetQuery {
    QString select;      // the select list, without SELECT
    QString from;        // the sources, without FROM
    QString where;       // the conditions with "?" placeholders, without WHERE; may be empty
    QVariantList params; // the placeholders' values, in order
    // The row key: rowids of the sources that together are unique among
    // the rows (a contractor with each of his representatives: the
    // contractor's and the representative's, which is Null for a contractor
    // without any). Empty: the rows have no key, and the set is taken in
    // one read.
    QStringList key;
    // The order the rows print in; it holds every item of the key, so no
    // two rows stand level.
    std::vector<SetOrderItem> order;
    // The same sources with the key's first table read in its own order
    // ("kadok NOT INDEXED LEFT JOIN …"): a set in an order no index serves
    // is read in the key's order and sorted in its own store. Empty: never.
    QString fromByKey;
    // The rows the set shows, as the file's change stamps count them
    // (core/changestamp.h): another station's commit that leaves their
    // stamp as it was does not begin the set anew. Empty: every commit
    // into the file counts as a change of its rows.
    ChangeScope scope;

    // The whole statement: "SELECT … FROM … WHERE … ORDER BY …".
    QString sql() const;
    // The order as ORDER BY writes it (without ORDER BY).
    QString orderText() const;
    bool keyed() const { return !key.isEmpty(); }
};

// The items of an ORDER BY list ("7 DESC, kadok.Nazkon COLLATE PL"), column
// numbers read as the select items they name, each with the collating
// sequence the engine sorts it by (WalkItems: a column's is read from the
// file's schema, so `db` must hold the sources; a column not named with its
// table is looked for in `table`).
inline std::vector<SetOrderItem> SetOrderItems(Database &db, const QString &orderBy, const QString &select,
                                               const QString &table = QString())
{
    return WalkItems(db, orderBy, select, table);
}

// Makes `q` keyed by `key` (rowid expressions of its sources, the first one
// "table.rowid" of the first source written in `from`): the key's items not
// in the order yet are added at its end (the first in the direction of the
// order's last item, so that an index read backwards serves it; the others,
// rows joined to one row of the first source, ascending), and fromByKey
// reads the key's table NOT INDEXED.
void SetKey(SetQuery &q, const QStringList &key);

} // namespace lumo
