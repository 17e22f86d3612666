#include "controls/databasewait.h"

#include "controls/windows.h"
#include "platform/busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <memory>

namespace lumo {

namespace {

// Eats the user's input while the wait lasts; painting and the rest go on.
class InputEater : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::Close: return true;
        default: return false;
        }
    }
};

struct Shown {
    int depth = 0;
    std::unique_ptr<BusyCursor> busy;
    std::unique_ptr<InputEater> eater;
};

Shown &shown()
{
    static Shown s;
    return s;
}

void repaint()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

QString DatabaseWaitText() { return QStringLiteral("Inne stanowisko używa bazy – czekam..."); }

void ShowDatabaseWait(DatabaseWait w)
{
    Shown &s = shown();
    switch (w) {
    case DatabaseWait::Begins:
        if (s.depth++ == 0) {
            if (QCoreApplication::instance()) {
                s.eater = std::make_unique<InputEater>();
                QCoreApplication::instance()->installEventFilter(s.eater.get());
            }
            s.busy = std::make_unique<BusyCursor>();
            if (mainFrame())
                mainFrame()->setWaitText(DatabaseWaitText());
        }
        repaint();
        break;
    case DatabaseWait::Continues: repaint(); break;
    case DatabaseWait::Ends:
        if (s.depth == 0 || --s.depth > 0)
            break;
        if (mainFrame())
            mainFrame()->setWaitText(QString());
        s.busy.reset();
        // Input that came during the wait is thrown away before the eater goes.
        repaint();
        if (s.eater && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(s.eater.get());
        s.eater.reset();
        break;
    }
}

} // namespace lumo
