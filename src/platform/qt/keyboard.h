#pragma once
// A key pressed in this program, seen without an event loop (a wait inside an
// engine call may ask it).
#include <memory>

namespace lumo {

// Whether this platform can tell, without an event loop, a key pressed in
// one of this program's windows (X11: yes; the virtual screen of the tests,
// Wayland: no).
bool KeyWatchWorks();

// Watches for Escape pressed in one of this program's windows from the moment
// the watch is made until it is dropped: the window system hands the watch its
// own copy of the key presses delivered to the program's windows, so a key
// pressed in another program, or pressed before the watch began, is not
// seen. A window shown after the watch began is not watched. Sees nothing
// where KeyWatchWorks() is false.
class EscapeKeyWatch {
public:
    EscapeKeyWatch();
    ~EscapeKeyWatch();
    EscapeKeyWatch(const EscapeKeyWatch &) = delete;
    EscapeKeyWatch &operator=(const EscapeKeyWatch &) = delete;
    // Whether Escape was pressed in this program since the watch began.
    bool pressed();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lumo
