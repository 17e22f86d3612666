#pragma once
#include <QString>

namespace lumo {
// Pictures the screen into a PNG file a moment after start and then every few
// seconds while it changes (the whole screen, so dialogs over the main window
// show too; the program's top-level windows when the screen cannot be read).
// For a program running on a display nobody sees: the run script asks for it
// with LUMO_SCREENSHOT=<file>. The file is replaced in one piece.
void WatchScreenshots(const QString &file, int intervalMs = 3000);
// Starts the watcher when LUMO_SCREENSHOT names a file.
void WatchScreenshotsFromEnvironment();
} // namespace lumo
