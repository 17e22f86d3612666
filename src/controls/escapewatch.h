#pragma once
// While a long step runs inside a window's handler: user input is held back
// from the windows (nothing else may start or close meanwhile), an Escape
// press is noted, painting goes on. The step asks now and then.
#include <QElapsedTimer>
#include <QObject>

class QEvent;

namespace lumo {

class EscapeWatch : public QObject {
public:
    EscapeWatch();
    ~EscapeWatch() override;
    // Lets waiting events through (at most every 50 ms) and answers whether
    // Escape was pressed since the watch began; the press stays noted.
    bool pressed();
    // The same, but the press is forgotten once told (the step asks the user
    // and may go on).
    bool takePressed();
    // Whether Escape was pressed, letting nothing through: for a step whose
    // turns of the event loop are long work's own (core/longwork.h), taken
    // with the database refused to whatever runs then, so that nothing runs
    // a statement inside the step's open read.
    bool heard() const { return m_pressed; }

protected:
    bool eventFilter(QObject *, QEvent *e) override;

private:
    friend void TellEscapeWatch(QEvent *e);
    EscapeWatch *m_outer = nullptr; // the watch running before this one
    bool m_pressed = false;
    bool m_held = false; // Escape down: its repeats and release are the watch's

    QElapsedTimer m_timer;
};

// Long work's turn (controls/longworkshown.h), which holds back the user's
// input itself, hands each key event to the watch running (the innermost),
// if any: an Escape pressed during the turn stops the step that watches.
void TellEscapeWatch(QEvent *e);

// The Escape that stopped something (a wait, a long step) is taken from
// whatever comes after it: its press (unless already seen), the repeats of the
// key held down and its release, so that no message or window closes on
// them. A filter over the application, asked before those installed earlier;
// it goes with the release, or when a press that is no repeat shows that the
// release went to another program. Other keys go through.
void ConsumeEscapeUntilReleased(bool pressSeen);

} // namespace lumo
