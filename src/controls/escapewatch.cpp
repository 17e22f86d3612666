#include "controls/escapewatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace lumo {

EscapeWatch::EscapeWatch()
{
    if (qApp)
        qApp->installEventFilter(this);
    m_timer.start();
}

EscapeWatch::~EscapeWatch()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EscapeWatch::pressed()
{
    if (m_timer.elapsed() >= 50 && qApp) {
        m_timer.restart();
        QCoreApplication::processEvents();
    }
    return m_pressed;
}

bool EscapeWatch::takePressed()
{
    const bool p = pressed();
    m_pressed = false;
    return p;
}

bool EscapeWatch::eventFilter(QObject *, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
            m_pressed = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::ShortcutOverride: return true;
    default: return false;
    }
}

} // namespace lumo
