#pragma once
// What the system's printing (CUPS) says of a printer and of the printouts
// sent to it. Qt hands a printout to CUPS without telling whether it was
// taken: a printer removed meanwhile or a scheduler that stopped would pass
// for a printout made. So a printout asks before it starts whether the
// scheduler answers and the printer is there, takes jobs and is not
// stopped, and after it was sent whether its job is in the printer's queue
// and not already stopped there (a stopped printer, a device that failed).
#include <QString>

namespace lumo {

// Empty when the scheduler answers and the printer exists, takes jobs and
// is not stopped; otherwise why not, for the user (a stopped printer with
// its state and the reason CUPS gives). lastJob gets the newest job of this
// user on the printer (0 when none), for CupsJobQueued.
QString CupsPrinterReady(const QString &printer, int *lastJob);

// Empty when a job of this user newer than lastJob, named title, is in the
// printer's queue (waiting, held, printing or done) and CUPS knows nothing
// against it; otherwise why the printout must not count as printed, for the
// user: not in the queue, waiting on a stopped printer, stopped or aborted.
QString CupsJobQueued(const QString &printer, int lastJob, const QString &title);

} // namespace lumo
