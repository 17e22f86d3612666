#pragma once
// Waiting for a list's re-read to make its current document current again.
#include "lists/listwindowbase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>

namespace lumotest {

// Lets the event loop turn until a re-read's current document, awaited
// from the keys read in the background (its key not read within the
// re-read's own budget, which a busy machine may take up), is current
// again; with none awaited it returns at once, no turn taken. Fails only a
// wait that never ends.
inline bool PlaceRestored(lumo::ListWindowBase &w)
{
    const QDeadlineTimer never(std::chrono::minutes(2));
    while (w.awaitsPlace() && !never.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !w.awaitsPlace();
}

} // namespace lumotest
