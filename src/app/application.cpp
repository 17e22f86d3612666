#include "app/application.h"

#include "controls/inputrules.h"
#include "core/apperror.h"
#include "core/database.h"

#include <QEvent>
#include <QWidget>
#include <exception>

namespace lumo {

namespace {

// The label an escaped error is reported under: the window of the object
// that received the event, else the object's own name.
QString escapedLabel(QObject *receiver)
{
    QString name;
    if (auto *w = qobject_cast<QWidget *>(receiver); w && w->window())
        name = w->window()->objectName();
    if (name.isEmpty() && receiver)
        name = receiver->objectName();
    return (name.isEmpty() ? ProductName() : name) + QStringLiteral(":notify");
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Keys and the wheel act where the user means them, in every window.
    InstallInputRules(this);
}

bool Application::notify(QObject *receiver, QEvent *e)
{
    // No error ever leaves an event handler: one that escapes a slot, a
    // timer or a command is said here (the error window for a fault, the
    // plain message for a refusal, by its kind) and the program goes on.
    // The event's action has ended before the message.
    try {
        return deliver(receiver, e);
    } catch (const Error &err) {
        ErrorReport(escapedLabel(receiver), err);
    } catch (const std::exception &err) {
        ErrorReport(escapedLabel(receiver),
                    AppError{ErrNo::General, ProductName(), QString::fromLocal8Bit(err.what())});
    } catch (...) {
        // Anything else: the one message too, as the program's fault.
        ErrorReport(escapedLabel(receiver), AppError{ErrNo::General, ProductName(), QStringLiteral("Nieznany błąd.")});
    }
    return false;
}

bool Application::deliver(QObject *receiver, QEvent *e)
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
