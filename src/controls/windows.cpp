/*
 * Keeps the loaded windows as guarded pointers in load order, plus the main frame and window tags;
 * RegisterWindow names and adds a window, FindWindow looks it up by that name, and UnloadWindow or
 * destruction removes it.
 */
#include "controls/windows.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>

namespace lumo {

namespace {
QList<QPointer<QWidget>> &registry()
{
    static QList<QPointer<QWidget>> r;
    return r;
}
MainFrame *g_frame = nullptr;

void forget(QWidget *w)
{
    // Also prunes entries whose window is already gone.
    registry().removeIf([w](const QPointer<QWidget> &p) { return p.isNull() || p == w; });
}

} // namespace

MainFrame *mainFrame() { return g_frame; }

MainFrame *setMainFrame(MainFrame *frame)
{
    MainFrame *old = g_frame;
    g_frame = frame;
    return old;
}

QString DesignName(const QMetaObject &mo)
{
    const QString name = QString::fromLatin1(mo.className());
    // For "lumo::karKADOK" the last ':' is at 5, giving "karKADOK"; a name without ':' stays whole
    // (index -1 + 1 = 0).
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

void RegisterWindow(QWidget *w)
{
    if (!w)
        return;
    for (const QPointer<QWidget> &p : registry())
        if (p == w)
            return;
    // Named before it is listed, so FindWindow and LoadForm can find it at once.
    if (w->objectName().isEmpty())
        w->setObjectName(DesignName(*w->metaObject()));
    registry().append(w);
    QObject::connect(w, &QObject::destroyed, [w] { forget(w); });
}

QList<QWidget *> LoadedWindows()
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &p : registry())
        if (p)
            out.append(p.data());
    return out;
}

QWidget *FindWindow(const QString &name)
{
    for (QWidget *w : LoadedWindows())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

QString WindowTag(const QWidget *w) { return w ? w->property("Tag").toString() : QString(); }
void SetWindowTag(QWidget *w, const QString &tag) { w->setProperty("Tag", tag); }

bool UnloadWindow(QWidget *w)
{
    if (!w)
        return true;
    if (!w->close())
        return false;
    // Removed at once, so FindWindow no longer returns a window that is waiting for deleteLater.
    forget(w);
    QWidget *victim = w;
    // A window inside an MDI sub-window goes with its sub-window, which owns it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        victim = sub;
    victim->hide();
    victim->deleteLater();
    return true;
}

} // namespace lumo
