#include "controls/databasewait.h"

#include "controls/windows.h"
#include "platform/busy.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace lumo {

namespace {

// Throws the user's input away: put on when a wait begins and kept after it
// ends until the event loop has taken what was queued meanwhile (the loop is
// about to wait for more, or at the latest a moment later), so that a click
// or a key given during the wait starts nothing. Closing, painting and the
// rest go on.
class InputEater : public QObject {
public:
    using QObject::QObject;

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
        case QEvent::Drop: return true;
        default: return false;
        }
    }
};

// How long after a wait input is still thrown away when the event loop never
// came to wait for more (it was driven step by step).
constexpr int kEatAfterMs = 100;

struct Shown {
    int depth = 0;
    std::unique_ptr<BusyCursor> busy;
    QPointer<InputEater> eater;
};

Shown &shown()
{
    static Shown s;
    return s;
}

void stopEating()
{
    Shown &s = shown();
    if (!s.eater || s.depth > 0)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(s.eater);
    s.eater->deleteLater();
    s.eater = nullptr;
}

void startEating()
{
    Shown &s = shown();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (s.eater)
        return; // still eating what came during the last wait
    s.eater = new InputEater(app);
    app->installEventFilter(s.eater);
}

// The wait is over: the input queued meanwhile goes when the loop comes to it.
void eatTheQueue()
{
    Shown &s = shown();
    if (!s.eater)
        return;
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, s.eater, &stopEating, Qt::DirectConnection);
    QTimer::singleShot(kEatAfterMs, s.eater, &stopEating);
}

} // namespace

QString DatabaseWaitText() { return QStringLiteral("Inne stanowisko używa bazy – czekam..."); }

void ShowDatabaseWait(DatabaseWait w)
{
    // No event loop runs here (the engine is inside its call): the pointer
    // and the status line are painted at once, nothing else runs meanwhile.
    Shown &s = shown();
    switch (w) {
    case DatabaseWait::Begins:
        if (s.depth++ == 0) {
            startEating();
            s.busy = std::make_unique<BusyCursor>();
            if (mainFrame())
                mainFrame()->setWaitText(DatabaseWaitText());
        }
        break;
    case DatabaseWait::Continues: break;
    case DatabaseWait::Ends:
        if (s.depth == 0 || --s.depth > 0)
            break;
        if (mainFrame())
            mainFrame()->setWaitText(QString());
        s.busy.reset();
        eatTheQueue();
        break;
    }
}

} // namespace lumo
