#include "platform/qt/keyboard.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace lumo {

bool EscapeKeyDown()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    static const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    if (!escape)
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (keys[escape / 8] >> (escape % 8)) & 1;
}

} // namespace lumo
