#pragma once
// The main window's calls into the parts of the program that are built
// beside it: login and rights, the window registry and data combos, the
// handy database list with its check, the register numbering and the user's
// register exclusion. Each call goes through one small function here, so that
// the main window and the working context stay independent of those parts'
// own interfaces.
#include <QComboBox>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "controls/kvlcombo.h"
#include "controls/windows.h"

namespace lumo {

using SelectorCombo = KvlCombo;

// The selection event of a selector combo (user's choice or value set by code).
void OnComboClick(SelectorCombo *combo, QObject *context, const std::function<void()> &fn);
// Fills the combo from an SQL text of two columns (value, shown text) on the
// session database; with slownik, the dictionary it re-reads for. Throws Error.
void ComboBindSql(SelectorCombo *combo, const QString &sql, const QString &slownik);

// ---- windows ------------------------------------------------------------
class mdiMenu;
// Installs the main window where the other parts look for it (nullptr: removes it).
void LinkMainWindow(mdiMenu *w);
// The loaded windows in load order (the main window included).
QList<QWidget *> LoadedWindowList();
QString TagOf(const QWidget *w);
// Adds a window to the loaded windows (list windows and dialogs do it on load).
void RegisterLoadedWindow(QWidget *w);

// ---- the current user ---------------------------------------------------
// Makes the user current and switches the commands by his rights; with no
// database open only the program's own rights are applied.
void SetCurrentUser(const QString &userKey);
QString CurrentUserKey();
QString CurrentUserLevel();
bool CurrentUserReadOnly(const QString &objectKey, qint32 objectId);
// The login list over the open database; false when cancelled.
bool LoginUser(QString &userKey);

// ---- handy database list ------------------------------------------------
struct HandyEntry {
    QString name; // file name with its extension
    QString path;
    QString password; // memory only
    bool readOnly = false;
    QString userKey;
};
// Builds the combo and the list from the stored entries; true when one passed its check.
bool HandyListRead(SelectorCombo *cmbBaza);
// The open-file dialog and the check; true when a file was chosen and selected.
bool HandyListAdd(SelectorCombo *cmbBaza);
// A database file given on the command line: checked, and put on the list
// and selected only when it passes; true when it is now selected.
bool HandyListCommandLine(SelectorCombo *cmbBaza, const QString &path);
// The entry at a combo position (an empty entry when out of range).
HandyEntry HandyEntryAt(int index);
void HandySetUser(int index, const QString &userKey);
// Empties the list (a new main window starts with an empty database combo).
void HandyListReset();

// ---- registers ----------------------------------------------------------
// True when the register has a numbering template (a Null key: false).
bool RegisterHasTemplate(const QVariant &key);
// Leaves out of the combo the registers the current user may not see, and re-reads it.
void ComboUserExcludeRegisters(SelectorCombo *combo);

} // namespace lumo
