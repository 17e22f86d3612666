#pragma once
// The busy cursor while a long step runs, shown through the desktop door
// (platform/desktop.h). The engine uses it without reaching the door.

namespace lumo {

class Desktop;

// The busy cursor while the object lives, through the door.
// restore() ends it early (before a question to the user).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor() { restore(); }
    void restore();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    Desktop *m_door;
};

} // namespace lumo
