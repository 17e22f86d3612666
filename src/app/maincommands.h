#pragma once
// What the main window's menu items and toolbar buttons do: the window
// openers, printing the active list, the maintenance commands with every
// window closed, the suite's tools, the edit commands on the focused text
// field, the list commands sent to the active list window, the help and the
// updates made when "Edycja", "Kartoteka" and "Narzędzia" open.
#include <QString>

namespace lumo {

class mdiMenu;

// Gives every command of the main window its handler and connects the
// menu-opening updates. Parts of the program built later replace a handler
// with mdiMenu::setCommandHandler or register their window's opener
// (controls/windowopeners.h).
void InstallMainCommands(mdiMenu *w);

// The state of "Wytnij", "Kopiuj" and "Wklej" from the focused text field and
// the clipboard (run when "Edycja" opens, and when the focus or the clipboard changes).
void UpdateEditCommands(mdiMenu *w);
// "Parametry rejestru..." and "Kreator rejestrów kasowych" by the current
// register and the user's rights (run when "Narzędzia" opens). The rights
// are read by a read that tries once: another station holding the file
// leaves the items as they were, and the menu opens without waiting.
void UpdateToolsMenu(mdiMenu *w);

// A tool of the suite: looked for in "Folder pakiet", then beside the
// program; the path found, or empty.
QString FindSuiteTool(const QString &fileName);

} // namespace lumo
