#pragma once
// The Qt door: the desktop services on Qt's dialogs. The program's main
// installs it once a QApplication exists.
namespace lumo {

class Desktop;

// The Qt door itself (a test's scripted door may hand it its mails).
Desktop &QtDesktopDoor();

// Makes the Qt door the default door (desktop() answers with it).
void InstallQtDesktop();

// Makes every Insert key press in the application toggle insert mode. Start-up
// calls it once; a press counts once, however far it travels up the widgets.
void watchInsertKey();

} // namespace lumo
