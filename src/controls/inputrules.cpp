#include "controls/inputrules.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>

namespace lumo {

namespace {

// The combo whose open list the widget belongs to (the list is a popup of
// the combo's own, the combo its parent), else none.
QComboBox *openListCombo(QObject *receiver)
{
    auto *w = qobject_cast<QWidget *>(receiver);
    if (!w)
        return nullptr;
    QWidget *popup = w->window();
    if (!popup || popup->windowType() != Qt::Popup)
        return nullptr;
    auto *combo = qobject_cast<QComboBox *>(popup->parentWidget());
    if (!combo || !combo->view() || !combo->view()->isVisible() || combo->view()->window() != popup)
        return nullptr;
    return combo;
}

// The control that changes its value on the wheel, the widget itself or one
// it is part of (a combo's or a spin box's line), within its window.
QWidget *wheelValueControl(QObject *receiver)
{
    for (auto *w = qobject_cast<QWidget *>(receiver); w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool hasFocusWithin(const QWidget *w)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus) || w->hasFocus());
}

// Hands the wheel to the widgets that hold the control, the nearest first,
// until one takes it (within the control's window).
void passOn(QWidget *control, const QWheelEvent *e)
{
    const QPointF global = e->globalPosition();
    for (QWidget *w = control->isWindow() ? nullptr : control->parentWidget(); w; w = w->parentWidget()) {
        QWheelEvent copy(w->mapFromGlobal(global), global, e->pixelDelta(), e->angleDelta(), e->buttons(),
                         e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
        copy.setTimestamp(e->timestamp());
        copy.ignore();
        QCoreApplication::sendEvent(w, &copy);
        if (copy.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
}

class InputRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
                return false;
            QComboBox *combo = openListCombo(receiver);
            if (!combo)
                return false;
            // The key is the list's: no shortcut of the window takes it, and
            // the press closes the list alone.
            e->accept();
            if (e->type() == QEvent::KeyPress)
                combo->hidePopup();
            return true;
        }
        case QEvent::Polish: {
            // Qt gives a control of the wheel focus the focus as the wheel
            // reaches it, before any filter sees the wheel: such a control
            // takes the focus by click and tab alone, so that the wheel that
            // only passes over it finds it without the focus.
            auto *w = qobject_cast<QWidget *>(receiver);
            if (w && (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) && (w->focusPolicy() & 0x4))
                w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~0x4));
            return false;
        }
        case QEvent::Wheel: {
            QWidget *control = wheelValueControl(receiver);
            if (!control || hasFocusWithin(control))
                return false;
            // The control does not see it: the wheel goes on from the
            // control's parent up to what takes it (a grid, a scrolled
            // window, which scroll), as a wheel nobody takes goes on.
            passOn(control, static_cast<QWheelEvent *>(e));
            e->accept();
            return true;
        }
        default: return false;
        }
    }
};

} // namespace

void InstallInputRules(QObject *application)
{
    if (application)
        application->installEventFilter(new InputRules(application));
}

} // namespace lumo
