#pragma once
// Keys and the wheel act where the user means them, in every window: one
// filter over the whole application (installed by the program's application
// object, app/application.cpp).
//  - Escape in the open list of a combo closes that list only: the list takes
//    the key before any Escape of its window (a shortcut, a dialog's
//    rejection, a window's own key handler).
//  - The wheel over a combo, a spin box or a date field that does not have
//    the focus changes nothing: the wheel goes on to what holds it (a grid,
//    a scrolled window), which scrolls. With the focus it works as always.
class QObject;

namespace lumo {

void InstallInputRules(QObject *application);

} // namespace lumo
