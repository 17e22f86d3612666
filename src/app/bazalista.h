#pragma once
// The handy database list: the entries of "Bazy danych" read and checked at
// start (with their automatic compaction and backup, the replica fallback and
// the removal of a missing file's entry), a file added with "Otwórz", and the
// database combo refilled from the list. The records are BazaLista()
// (core/baselist.h); the main window gives its combo and menus through
// BaseListHost.
#include "core/baselist.h"

#include <QString>

namespace lumo {

// What the handy list needs of the main window: its database combo cmbBaza
// (entries with a value, the path, and a shown text) and its menus.
class BaseListHost {
public:
    virtual ~BaseListHost() = default;
    virtual bool comboExists(const QString &path) const = 0;
    virtual void comboAddEntry(const QString &path, const QString &text) = 0;
    virtual void comboClear() = 0;
    virtual QString comboValue() const = 0;
    // Selecting raises the combo's selection event unless it is blocked.
    virtual void comboSetValue(const QString &path) = 0;
    virtual QString comboText() const = 0;
    virtual void comboSetText(const QString &text) = 0;
    virtual int comboIndex() const = 0;
    virtual void comboSetBlockClick(bool block) = 0;
    // The first panel of the status bar.
    virtual void statusText(const QString &text) { Q_UNUSED(text); }
    // Switches the database-dependent menus on.
    virtual void enableDatabaseMenus() {}
    // The replica commands (hidden in this program).
    virtual void setReplicaCommandsEnabled(bool on) { Q_UNUSED(on); }
};

// Builds the combo and the list from the active entries of BazyKlucze();
// true when at least one database (or its replica) passed its check.
bool BaseListRead(BaseListHost &host);
// Lets the user choose a database file, checks it and adds it to the combo
// and the list (and, when the user agrees, to "Bazy danych"). True when the
// file is now the combo's selection.
bool BaseListAdd(BaseListHost &host);
// A database file given on the program's command line, after the list was
// read: a missing file gets a message; otherwise the file is checked like a
// file added with "Otwórz" (unless its active entry was checked with the
// list already) and only when it passes is it put on the list (an entry named
// after the file, or its entry switched on), added to the combo and chosen
// for this run. A file that fails gets a message and leaves the list as it
// was. True when the file is now the combo's selection.
bool BaseListCommandLine(BaseListHost &host, const QString &path);
// Empties the combo and refills it from BazaLista().
void BaseListToCombo(BaseListHost &host);
// Switches the replica commands by the entry of the combo's text.
void ReplicaMenuEnable(BaseListHost &host);
// After the open database's file got a new path: the entry renamed in
// "Bazy danych" (only when the name changed), the record at the combo's
// position updated and the combo refilled with the new path selected.
void BaseListRenamed(BaseListHost &host, const QString &oldEntry, const QString &newEntry, const QString &newPath);

} // namespace lumo
