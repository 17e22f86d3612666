#include "controls/windowopeners.h"

#include "core/apperror.h"

#include <QHash>

#include "core/database.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
QHash<QString, WindowOpener> &openers()
{
    static QHash<QString, WindowOpener> o;
    return o;
}
} // namespace

WindowOpener setWindowOpener(const QString &name, WindowOpener opener)
{
    WindowOpener old = openers().value(name);
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
    return old;
}

bool HasWindowOpener(const QString &name) { return openers().contains(name); }

QString WindowMissingText(const QString &name, const QString &caption)
{
    return QStringLiteral("Okno „") + caption + QStringLiteral("” (") + name
           + QStringLiteral(") nie zostało powiązane z programem: to błąd programu.");
}

bool OpenWindowCommand(const WindowOpenRequest &request)
{
    const WindowOpener opener = openers().value(request.name);
    if (!opener) {
        // Every window is linked when the program starts: a missing one is
        // the program's fault, reported as such, never passed over.
        ErrorReport(QStringLiteral("OpenWindowCommand"),
                    Error(int(ErrNo::General), ProductName(), WindowMissingText(request.name, request.caption)));
        return false;
    }
    // Whatever window the opener shows, it shows only on what it read
    // (WindowOpening, dialogs/modal.h).
    // False when a read of the opening was refused (told once, no window
    // shown), so that the command does not go on as if it had opened.
    const bool spent = DatabaseAction::spent();
    const int refusals = DatabaseAction::refusals();
    const WindowOpening opening;
    opener(request);
    return !(DatabaseAction::active()
             && ((DatabaseAction::spent() && !spent) || DatabaseAction::refusals() > refusals));
}

bool OpenWindowCommand(const QString &name, const QString &caption, QWidget *owner, bool modal)
{
    WindowOpenRequest r;
    r.name = name;
    r.caption = caption;
    r.owner = owner;
    r.modal = modal;
    return OpenWindowCommand(r);
}

} // namespace lumo
