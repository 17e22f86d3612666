#include "controls/longworkshown.h"

#include "controls/databasewait.h"
#include "controls/escapewatch.h"
#include "controls/windows.h"
#include "core/database.h"
#include "platform/busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QObject>
#include <QThread>

#include <memory>

namespace lumo {

namespace {

// Throws away what must not run between the slices of long work.
class SliceGate : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (IsUserInput(e->type()) || e->type() == QEvent::Timer) {
            TellEscapeWatch(e); // a step watching for Escape (the consistency test) hears it
            return true;
        }
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        return false;
    }
};

struct Shown {
    std::unique_ptr<BusyCursor> busy;
    QString line; // the progress shown, until the work is over
    bool turning = false;
};

Shown &shown()
{
    static Shown s;
    return s;
}

} // namespace

QString LongWorkText(const QString &what, qint64 done, qint64 total)
{
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    if (total >= 0)
        return QStringLiteral("%1: %2 z %3...").arg(what, pl.toString(done), pl.toString(total));
    return QStringLiteral("%1: %2...").arg(what, pl.toString(done));
}

void ShowLongWork(const QString &what, qint64 done, qint64 total)
{
    Shown &s = shown();
    if (done < 0) {
        s.busy.reset();
        s.line.clear();
        if (mainFrame())
            mainFrame()->setWaitText(RowsWaitingShown() ? RowsWaitText() : QString());
        return;
    }
    if (!s.busy)
        s.busy = std::make_unique<BusyCursor>();
    s.line = LongWorkText(what, done, total);
    if (mainFrame())
        mainFrame()->setWaitText(s.line);
    QCoreApplication *app = QCoreApplication::instance();
    if (s.turning || !app || QThread::currentThread() != app->thread())
        return;
    // One turn of the event loop, outside the action under way (its budget
    // and refusals are not what the loop delivers), as work that tries once.
    s.turning = true;
    SliceGate gate;
    app->installEventFilter(&gate);
    {
        const DatabaseActionPause pause;
        TryingOnce([] { QCoreApplication::processEvents(); });
    }
    app->removeEventFilter(&gate);
    s.turning = false;
}

QString LongWorkLineShown() { return shown().line; }

} // namespace lumo
