#include "platform/qt/keyboard.h"

#include <QGuiApplication>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <vector>

namespace lumo {

namespace {

Display *programDisplay()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// A connection of the watch's own to the program's display: what it selects
// on the program's windows comes to it beside the program's own events, and
// reading it takes nothing from the program's queue. Opened once, kept.
Display *watchDisplay()
{
    static Display *watch = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (Display *program = programDisplay())
            watch = XOpenDisplay(DisplayString(program));
    }
    return watch;
}

int ignoreXError(Display *, XErrorEvent *) { return 0; }

// Runs what the watch asks of the display with an error of it (a window gone
// meanwhile) taken as nothing, and waits for the answer.
template <class F>
void quietly(Display *dpy, F &&f)
{
    XErrorHandler before = XSetErrorHandler(ignoreXError);
    f();
    XSync(dpy, False);
    XSetErrorHandler(before);
}

} // namespace

struct EscapeKeyWatch::Impl {
    Display *dpy = nullptr;
    KeyCode escape = 0;
    std::vector<Window> windows;
    bool pressed = false;
};

bool KeyWatchWorks() { return programDisplay() && watchDisplay(); }

EscapeKeyWatch::EscapeKeyWatch() : d(std::make_unique<Impl>())
{
    if (!programDisplay())
        return;
    d->dpy = watchDisplay();
    if (!d->dpy)
        return;
    d->escape = XKeysymToKeycode(d->dpy, XK_Escape);
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle())
            d->windows.push_back(Window(w->winId()));
    // What an earlier watch left unread is not this one's.
    XSync(d->dpy, True);
    quietly(d->dpy, [this] {
        for (Window w : d->windows)
            XSelectInput(d->dpy, w, KeyPressMask);
    });
}

EscapeKeyWatch::~EscapeKeyWatch()
{
    if (!d->dpy)
        return;
    quietly(d->dpy, [this] {
        for (Window w : d->windows)
            XSelectInput(d->dpy, w, NoEventMask);
    });
    XSync(d->dpy, True);
}

bool EscapeKeyWatch::pressed()
{
    if (!d->dpy || d->windows.empty())
        return false;
    // What the server did before this question has come.
    XSync(d->dpy, False);
    while (XPending(d->dpy) > 0) {
        XEvent e;
        XNextEvent(d->dpy, &e);
        if (e.type == KeyPress && d->escape && e.xkey.keycode == d->escape)
            d->pressed = true;
    }
    return d->pressed;
}

} // namespace lumo
