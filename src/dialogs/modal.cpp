#include "dialogs/modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace lumo {

namespace {

void defaultModal(QWidget *w, QWidget *owner)
{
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
            return false;
        }
    } watch;
    watch.loop = &loop;
    w->installEventFilter(&watch);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
    if (guard)
        guard->removeEventFilter(&watch);
}

ModalRunner &runner()
{
    static ModalRunner r = defaultModal;
    return r;
}

} // namespace

void ShowModal(QWidget *w, QWidget *owner) { runner()(w, owner); }

void RunModal(QDialog &dialog) { ShowModal(&dialog, dialog.parentWidget()); }

ModalRunner setModalRunner(ModalRunner r)
{
    ModalRunner old = std::move(runner());
    runner() = r ? std::move(r) : ModalRunner(defaultModal);
    return old;
}

} // namespace lumo
