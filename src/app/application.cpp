#include "app/application.h"

#include "core/database.h"

#include <QEvent>

namespace lumo {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut: {
        DatabaseAction action(BusyVerb::None);
        return QApplication::notify(receiver, e);
    }
    case QEvent::UpdateRequest:
    case QEvent::Paint: {
        // Also a repaint inside an action (under its message, in a window
        // it opened): a paint never takes the action's budget nor its
        // refusal.
        DatabaseAction action(BusyVerb::None, DatabaseAction::Scope::TryOnce);
        return QApplication::notify(receiver, e);
    }
    default:
        if (DatabaseAction::insideNestedLoop()) {
            // Delivered by an event loop inside an action (under its
            // message, its question, a window it opened): a timer's tick or
            // a queued call there is no part of it.
            DatabaseActionPause outside;
            return QApplication::notify(receiver, e);
        }
        return QApplication::notify(receiver, e);
    }
}

} // namespace lumo
