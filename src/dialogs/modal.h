#pragma once
// Every modal window and dialog is shown through ShowModal (RunModal for a
// dialog over its own parent), so that a test can stand in for the user: it
// installs a runner that works the window's handlers and returns, instead of
// a blocking exec().
#include <functional>

class QDialog;
class QString;
class QWidget;

namespace lumo {

// Shows w modally over owner and returns when it is hidden or closed.
using ModalRunner = std::function<void(QWidget *w, QWidget *owner)>;
void ShowModal(QWidget *w, QWidget *owner);
// ShowModal of a dialog over its parent.
void RunModal(QDialog &dialog);
// Installs a runner (an empty one restores the real modal loop); returns the previous.
ModalRunner setModalRunner(ModalRunner runner);

// A window opens on what it read, or not at all. A window whose opening read
// failed (another station held the file past the wait, a table that cannot
// be read) is marked; ShowModal, FormShowMdi and ShowWindowIfRead never show
// a marked window: it is deleted when it deletes itself on close, and the
// action ends with the read's one message. Its fields would be presets, and
// a save of them would write them over what is stored.
//
//     if (!OpeningRead(this, caption + ":Odczyt", [&] { d = FirmaOdczyt(*db, &m_odczyt); }))
//         return; // told once; the window is never shown
//
// Runs `read`; on lumo::Error reports it once under `source`, marks `window`
// and returns false.
bool OpeningRead(QWidget *window, const QString &source, const std::function<void()> &read);
// Marks (or, read again whole, unmarks) a window by hand.
void MarkOpeningReadFailed(QWidget *window, bool failed = true);
bool OpeningReadFailed(const QWidget *window);
// True (and shows it, raised) unless the window's opening read failed; a
// failed one that deletes itself on close is deleted.
bool ShowWindowIfRead(QWidget *window);
// For the openers: false, with a failed window deleted when it deletes
// itself on close, when the opening read failed.
bool WindowMayOpen(QWidget *window);

// The opening of a window (OpenWindowCommand holds one around every opener):
// a window it shows after another station's hold refused a read of the
// action meanwhile (the action's wait gave up, or a refusal was said) is
// taken as one whose opening read failed, whether or not the window noticed:
// it is marked and not shown. Nested openings each count from their start.
class WindowOpening {
public:
    WindowOpening();
    ~WindowOpening();
    WindowOpening(const WindowOpening &) = delete;
    WindowOpening &operator=(const WindowOpening &) = delete;

private:
    bool m_spent = false;
    int m_refusals = 0;
    const WindowOpening *m_outer = nullptr;
    friend bool WindowMayOpen(QWidget *window);
};

} // namespace lumo
