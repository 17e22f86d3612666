#pragma once
// The wait for another station, shown (the database's wait hook,
// core/database.h, installed from app/links.cpp): the busy pointer through
// the door (BusyCursor) and a line over the main window's status bar while a
// save or a read waits for another station to let go of the file. No event
// loop runs inside the wait: the pointer and the line are painted at once
// (MainFrame::setWaitText paints its line itself), no timer, queued call or
// window can run or open meanwhile, and the wait ends within the action's
// limit. User input given during the wait is thrown away when the event loop
// comes to it, so that nothing the user did meanwhile starts anything; a
// window's own close goes on as always.
#include "core/database.h"

#include <QString>
#include <functional>

namespace lumo {

// The status line while the program waits for another station; it offers
// "(Esc przerywa)" only while a stop probe is installed.
QString DatabaseWaitText();
// The hook itself: Begins shows the wait, Ends takes the
// wait away (waits of several connections nest). As the wait goes on
// (Continues) it asks the stop watch, and when the user asked to stop
// (Escape pressed in this program), the action under way gives up its wait
// (DatabaseAction::cancel): it is refused as a wait that gave up, and that
// press is consumed: nothing after the wait sees it, nor the repeats of the
// key held down, up to its release.
void ShowDatabaseWait(DatabaseWait w);
// The user's stop of a wait, watched without an event loop: the probe is
// called as the wait line appears and returns the watch of that wait, asked
// as the wait goes on whether the stop key was pressed in this program since
// (a key pressed earlier or in another program does not count); the watch
// is dropped when the wait is over. Installed by the main program
// (app/links.cpp) only where the platform can tell such a key; without a
// probe the wait cannot be stopped and its line does not offer it. Tests set
// their own. Returns the previous probe.
using WaitStopWatch = std::function<bool()>;
using WaitStopProbe = std::function<WaitStopWatch()>;
WaitStopProbe setWaitStopProbe(WaitStopProbe probe);
// The program's probe: Escape pressed in one of its windows
// (platform/qt/keyboard.h, EscapeKeyWatch); empty where the platform cannot
// tell such a key (KeyWatchWorks).
WaitStopProbe EscapeStopProbe();

// Rows a list could not read (another station holds the file: a repaint
// tries once and asks again a little later) are shown as not read
// (RowsNotReadText in their cells) beside a wait line (RowsWaitText), from the
// refusal until the list has read them: the list (owner) says when it waits
// for its rows and when it no longer does (also as it goes). Input is not
// thrown away meanwhile: nothing waits.
void ShowRowsWaiting(const void *owner, bool waiting);
// Whether some list waits for its rows now.
bool RowsWaitingShown();
// The text of a cell whose row could not be read, and the wait line then.
QString RowsNotReadText();
QString RowsWaitText();

// Whether an event of this type is the user's input (keys, mouse buttons,
// the wheel, touch, a drop): what a wait or a long work's turn throws away.
bool IsUserInput(int type);

// Runs work the user did not start (a timer's tick, a broadcast to the other
// windows) as an action that tries once (DatabaseAction::Scope::TryOnce): it
// never waits for another station, and finding the file held it leaves the
// rest for the next time without a word (that refusal, reported inside, is
// reported to nobody); any other error is reported as always. True when no
// statement of it met the file held.
bool TryingOnce(const std::function<void()> &work);

} // namespace lumo
