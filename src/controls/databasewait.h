#pragma once
// The wait for another station, shown (the database's wait hook,
// core/database.h, installed from app/links.cpp): the busy pointer through
// the door (BusyCursor) and a line over the main window's status bar while a
// save or a read waits for another station to let go of the file. The
// windows are repainted meanwhile; user input that arrives during the wait is
// thrown away, so nothing the user does can start or close anything (the
// save that waits above all) until the wait is over.
#include "core/database.h"

#include <QString>

namespace lumo {

// The status line while the program waits for another station.
QString DatabaseWaitText();
// The hook itself: Begins shows the wait, Continues repaints, Ends takes the
// wait away (waits of several connections nest).
void ShowDatabaseWait(DatabaseWait w);

} // namespace lumo
