#pragma once
// The handy database list in memory: one record per entry of the main
// window's database combo, in the combo's order. Records are only appended;
// other windows change the fields of the record at the combo's position
// (the password after a password change, the path and name after a rename,
// the user after a user change). Passwords live here in memory only.
#include <QString>
#include <QStringList>
#include <QVector>

namespace lumo {

struct BaseListEntry {
    QString name;     // the file name with its extension ("Replika " + it for a replica)
    QString path;     // full path; the value of the combo entry at the same position
    QString password; // the one the check opened the file with; never stored
    bool readOnly = false;
    QString userKey; // the user logged in at the check
};

// The records in the order of the combo's entries.
QVector<BaseListEntry> &BazaLista();
// The record at a combo position; nullptr when there is none.
BaseListEntry *BazaListaAt(int index);

// The subkey names of "Bazy danych" as the start sequence listed them.
QStringList &BazyKlucze();

// The entry name of a database file: its file name without the last four
// characters (the ".mdb").
QString BaseEntryName(const QString &dbPath);

} // namespace lumo
