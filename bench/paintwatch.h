#pragma once
// Waits in a benchmark until a widget has painted once, every event processed
// as the running program would.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace benchutil {

class PaintWatch : public QObject {
public:
    explicit PaintWatch(QObject *viewport) { viewport->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

inline void waitPaint(PaintWatch &w)
{
    while (!w.painted)
        QCoreApplication::processEvents();
}

} // namespace benchutil
