/*
 * Holds back user input while a long step runs and notes Escape presses for it. Each EscapeWatch
 * filters the whole application and links itself over the watch before it (g_running, m_outer), so
 * TellEscapeWatch reaches the innermost one. The watch eats key, mouse button, wheel, close and
 * shortcut events. pressed() lets waiting events through at most every 50 ms. A watch that ends
 * with Escape still held leaves a StopKeyEater filter that eats the repeats and the release, then
 * deletes itself.
 */
#include "controls/escapewatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace lumo {

namespace {

class StopKeyEater : public QObject {
public:
    StopKeyEater(QObject *parent, bool pressSeen) : QObject(parent), m_pressSeen(pressSeen) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Escape)
            return false;
        // Repeats are eaten for every one of the three event types, so nothing after the stop acts
        // on a key still held.
        if (k->isAutoRepeat())
            return true;
        switch (t) {
        case QEvent::ShortcutOverride: return !m_pressSeen; // a new press after the stop's own goes through
        case QEvent::KeyPress:
            // A second press that is no repeat means the release went to another program, so the
            // eater removes itself and lets this press through.
            if (m_pressSeen) {
                done();
                return false;
            }
            m_pressSeen = true;
            return true;
        default: // the release
            done();
            return true;
        }
    }

private:
    void done()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    }
    bool m_pressSeen = false;
};

EscapeWatch *g_running = nullptr; // the innermost watch

} // namespace

void TellEscapeWatch(QEvent *e)
{
    if (g_running && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
        g_running->eventFilter(nullptr, e);
}

void ConsumeEscapeUntilReleased(bool pressSeen)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(new StopKeyEater(app, pressSeen));
}

EscapeWatch::EscapeWatch() : m_outer(g_running)
{
    g_running = this;
    if (qApp)
        qApp->installEventFilter(this);
    m_timer.start();
}

EscapeWatch::~EscapeWatch()
{
    if (g_running == this)
        g_running = m_outer;
    if (qApp)
        qApp->removeEventFilter(this);
    // Still held: what follows the step does not get its repeats.
    if (m_held)
        ConsumeEscapeUntilReleased(true);
}

bool EscapeWatch::pressed()
{
    // Key events met inside processEvents go through eventFilter below; that is the only place
    // m_pressed is set.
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
            m_pressed = m_held = true;
        return true;
    case QEvent::KeyRelease:
        // Auto-repeat releases leave m_held set, so the destructor still installs the eater while
        // the key is down.
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && !static_cast<QKeyEvent *>(e)->isAutoRepeat())
            m_held = false;
        return true;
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
