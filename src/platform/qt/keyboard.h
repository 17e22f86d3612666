#pragma once
// The keyboard as it is at this moment, asked of the window system without
// an event loop (a wait inside an engine call may ask it).

namespace lumo {

// Whether the Escape key is held down now; false where that cannot be asked
// (no X11 display: a virtual platform, a test).
bool EscapeKeyDown();

} // namespace lumo
