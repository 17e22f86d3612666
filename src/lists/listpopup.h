#pragma once
// The context menu of every list window's grid: the main window's hidden
// menu "mnuRSlownik", with the items that fit the kind of list, and for the
// settlements list the submenu of cash registers a settled document is paid
// from or received into.
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace lumo {

class ListGrid;

// The kinds of list: "slownik" (contractor list), "daj" (contractor picker),
// "kardok" (cash documents, cash reports), "pozycje" (settlements).
// button: the released mouse button (2 = right); y: in the grid's viewport.
// sumRow: the window's sum row is shown; newEnabled: its "Nowy" is enabled.
// Every step passes over its own failure.
void KarPopupMenu(const QString &kind, int button, int x, int y, QWidget *window, ListGrid *grid, bool sumRow,
                  bool newEnabled);

// Fills the register submenu "mnuRSKasa" with the registers the current user
// may see, sorted by name ("(brak)", disabled, when there is none). A click
// on an entry calls RSKasa(register key) on the active list window (the
// settlements list karKAROZ, the only one it is offered over).
void WczytajMenuKasa();

// How the menu is popped up; tests replace it to look at the menu and pick
// an item. The default shows it at the pointer and returns after the chosen
// command ran. Returns the previous one (empty restores the default).
using PopupExec = std::function<void(QMenu *)>;
PopupExec setPopupExec(PopupExec exec);

} // namespace lumo
