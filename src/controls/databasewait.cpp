#include "controls/databasewait.h"

#include "controls/escapewatch.h"
#include "controls/longworkshown.h"
#include "controls/windows.h"
#include "platform/busy.h"
#include "platform/qt/keyboard.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

namespace lumo {

namespace {

// Throws the user's input away: put on when a wait begins and kept after it
// ends until the event loop has taken what was queued meanwhile (the loop is
// about to wait for more, or it went round twice: the input queued during the
// wait was delivered, and eaten, in the first round), so that a click or a
// key given during the wait starts nothing. Closing, painting and the rest go
// on.
class InputEater : public QObject {
public:
    using QObject::QObject;
    // The wait is over: counts the event loop's rounds from now.
    void countRounds()
    {
        m_rounds = 0;
        QCoreApplication::postEvent(this, new QEvent(kRound));
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != kRound)
            return QObject::event(e);
        if (++m_rounds < 2)
            QCoreApplication::postEvent(this, new QEvent(kRound));
        else
            stopEating();
        return true;
    }
    bool eventFilter(QObject *, QEvent *e) override { return IsUserInput(e->type()) && eats(); }

public:
    // Takes the eater away (not while a wait is on).
    static void stopEating();

private:
    // Everything during the wait. After it, what the event loop delivers
    // (queued meanwhile); input sent straight to a widget with no event loop
    // running came after the wait (a test's): it goes, and the eater with it.
    static bool eats();
    static inline const QEvent::Type kRound = QEvent::Type(QEvent::registerEventType());
    int m_rounds = 0;
};

struct Shown {
    int depth = 0;
    WaitStopWatch stopWatch; // the user's stop of the wait under way
    bool stopped = false;
    QSet<const void *> rowsWaiting; // lists waiting for rows they could not read
    std::unique_ptr<BusyCursor> busy;
    QPointer<InputEater> eater;
};

Shown &shown()
{
    static Shown s;
    return s;
}

void InputEater::stopEating()
{
    Shown &s = shown();
    if (!s.eater || s.depth > 0)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(s.eater);
    s.eater->deleteLater();
    s.eater = nullptr;
}

bool InputEater::eats()
{
    if (shown().depth > 0)
        return true;
    if (QThread::currentThread()->loopLevel() > 0)
        return true;
    stopEating();
    return false;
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
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, s.eater, &InputEater::stopEating,
                         Qt::DirectConnection);
    s.eater->countRounds();
}

} // namespace

static WaitStopProbe &stopProbe()
{
    static WaitStopProbe probe;
    return probe;
}

QString DatabaseWaitText()
{
    return stopProbe() ? QStringLiteral("Inne stanowisko używa bazy – czekam... (Esc przerywa)")
                       : QStringLiteral("Inne stanowisko używa bazy – czekam...");
}

QString RowsNotReadText() { return QStringLiteral("(nie odczytano)"); }

QString RowsWaitText()
{
    return QStringLiteral("Inne stanowisko używa bazy – wiersze (nie odczytano) czekają na odczyt");
}

namespace {

// The wait line: while a wait is on or a list waits for its rows; after
// them the long work's progress while its work is on.
void showWaitLine()
{
    const Shown &s = shown();
    if (mainFrame())
        mainFrame()->setWaitText(s.depth > 0                ? DatabaseWaitText()
                                 : !s.rowsWaiting.isEmpty() ? RowsWaitText()
                                                            : LongWorkLineShown());
}

} // namespace

void ShowRowsWaiting(const void *owner, bool waiting)
{
    Shown &s = shown();
    const bool before = !s.rowsWaiting.isEmpty();
    if (waiting)
        s.rowsWaiting.insert(owner);
    else
        s.rowsWaiting.remove(owner);
    if (before == !s.rowsWaiting.isEmpty() || s.depth > 0)
        return;
    // Told from inside the list's paint: the line (painted at once) comes
    // after it.
    static bool pending = false;
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        if (shown().depth == 0)
            showWaitLine();
    });
}

bool RowsWaitingShown() { return !shown().rowsWaiting.isEmpty(); }

WaitStopProbe setWaitStopProbe(WaitStopProbe probe) { return std::exchange(stopProbe(), std::move(probe)); }

WaitStopProbe EscapeStopProbe()
{
    if (!KeyWatchWorks())
        return {};
    return []() -> WaitStopWatch {
        auto watch = std::make_shared<EscapeKeyWatch>();
        return [watch] { return watch->pressed(); };
    };
}

void ShowDatabaseWait(DatabaseWait w)
{
    // No event loop runs here (the engine is inside its call): the pointer
    // and the status line are painted at once, nothing else runs meanwhile.
    Shown &s = shown();
    switch (w) {
    case DatabaseWait::Begins:
        if (s.depth++ == 0) {
            startEating();
            s.stopped = false;
            s.stopWatch = stopProbe() ? stopProbe()() : WaitStopWatch();
            s.busy = std::make_unique<BusyCursor>();
            showWaitLine();
        }
        break;
    case DatabaseWait::Continues:
        if (s.stopWatch && !s.stopped && s.stopWatch()) {
            s.stopped = true;
            // Before the input eater: it sees the press however the queue is
            // emptied.
            ConsumeEscapeUntilReleased(false);
        }
        if (s.stopped)
            DatabaseAction::cancel();
        break;
    case DatabaseWait::Ends:
        if (s.depth == 0 || --s.depth > 0)
            break;
        s.stopWatch = {};
        showWaitLine(); // (still shown while a list waits for its rows)
        s.busy.reset();
        eatTheQueue();
        break;
    }
}

bool IsUserInput(int type)
{
    switch (type) {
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

bool TryingOnce(const std::function<void()> &work)
{
    DatabaseAction action(BusyVerb::None, DatabaseAction::Scope::TryOnce);
    // The reporter before is given back however the work ends.
    struct Reporter {
        ErrorReporterFn before;
        ~Reporter() { setErrorReporter(std::move(before)); }
    } reporter;
    reporter.before = setErrorReporter([&reporter](const QString &label, const AppError &e) {
        if (IsDatabaseBusy(e) && DatabaseAction::triesOnce())
            return;
        if (reporter.before)
            reporter.before(label, e);
        else
            qWarning().noquote() << "Błąd" << e.number << e.source << e.description << "[" + label + "]";
    });
    try {
        work();
    } catch (const Error &e) {
        if (!IsDatabaseBusy(e.error()))
            throw;
    }
    return !DatabaseAction::spent();
}

} // namespace lumo
