/*
 * Every modal window goes through one replaceable runner, by default exec() for a dialog and a
 * local event loop for any other widget. A failed opening read is kept on the window as a dynamic
 * property. Each WindowOpening saves the database action's spent flag and refusal count at its
 * start and links to the one it nests in. WindowMayOpen compares the current values with the
 * innermost one's, marks the window if a hold refused a read meanwhile, and refuses a marked
 * window.
 */
#include "dialogs/modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/apperror.h"
#include "core/database.h"

namespace lumo {

namespace {

void defaultModal(QWidget *w, QWidget *owner)
{
    // The Qt::Dialog flag keeps the reparented widget a separate window over owner, not a child
    // drawn inside it.
    if (owner && w->parentWidget() != owner)
        w->setParent(owner, w->windowFlags() | Qt::Dialog);
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->exec();
        return;
    }
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QPointer<QWidget> guard(w);
    struct HideWatch : QObject {
        QEventLoop *loop;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
                loop->quit();
            // Returning false lets the window still handle its own hide or close.
            return false;
        }
    } watch;
    watch.loop = &loop;
    w->installEventFilter(&watch);
    // The loop also ends if the window is deleted while shown.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
    // The window may have been deleted during the loop.
    if (guard)
        guard->removeEventFilter(&watch);
}

ModalRunner &runner()
{
    static ModalRunner r = defaultModal;
    return r;
}

} // namespace

void ShowModal(QWidget *w, QWidget *owner)
{
    if (!WindowMayOpen(w))
        return;
    runner()(w, owner);
}

namespace {
const char *const kOpeningReadFailed = "lumoOpeningReadFailed";
const WindowOpening *g_opening = nullptr;
} // namespace

WindowOpening::WindowOpening()
    : m_spent(DatabaseAction::spent()), m_refusals(DatabaseAction::refusals()), m_outer(g_opening)
{
    // The innermost opening is the one compared, and the destructor restores the outer one, so
    // openings must end in reverse order.
    g_opening = this;
}

WindowOpening::~WindowOpening() { g_opening = m_outer; }

void MarkOpeningReadFailed(QWidget *window, bool failed)
{
    if (window)
        window->setProperty(kOpeningReadFailed, failed ? QVariant(true) : QVariant());
}

bool OpeningReadFailed(const QWidget *window) { return window && window->property(kOpeningReadFailed).toBool(); }

bool OpeningRead(QWidget *window, const QString &source, const std::function<void()> &read)
{
    try {
        read();
        MarkOpeningReadFailed(window, false); // read again, this time whole
        return true;
    } catch (const Error &e) {
        ErrorReport(source, e);
    }
    MarkOpeningReadFailed(window);
    return false;
}

bool WindowMayOpen(QWidget *window)
{
    // A read of the opening refused by another station's hold, said or
    // passed over by the window: it did not read what it would show.
    if (g_opening && DatabaseAction::active()
        && ((DatabaseAction::spent() && !g_opening->m_spent) || DatabaseAction::refusals() > g_opening->m_refusals))
        MarkOpeningReadFailed(window);
    // Example: an opening began at 2 refusals and the action now counts 3, so the window is marked
    // and refused.
    if (!OpeningReadFailed(window))
        return true;
    // Later, not now: the caller may still hold it for a moment.
    if (window->testAttribute(Qt::WA_DeleteOnClose))
        window->deleteLater();
    return false;
}

bool ShowWindowIfRead(QWidget *window)
{
    if (!WindowMayOpen(window))
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void RunModal(QDialog &dialog) { ShowModal(&dialog, dialog.parentWidget()); }

ModalRunner setModalRunner(ModalRunner r)
{
    ModalRunner old = std::move(runner());
    // An empty runner puts defaultModal back.
    runner() = r ? std::move(r) : ModalRunner(defaultModal);
    return old;
}

} // namespace lumo
