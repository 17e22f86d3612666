#pragma once
// What the system's printing (CUPS) says of a printer and of the printouts
// sent to it. Qt hands a printout to CUPS without telling whether it was
// taken: a printer removed meanwhile or a scheduler that stopped would pass
// for a printout made. So a printout asks before it starts whether the
// scheduler answers and the printer is there and takes jobs, and after it
// was sent whether its job is in the printer's queue.
#include <QString>

namespace lumo {

// Empty when the scheduler answers and the printer exists and takes jobs;
// otherwise why not, for the user. lastJob gets the newest job of this
// user on the printer (0 when none), for CupsJobQueued.
QString CupsPrinterReady(const QString &printer, int *lastJob);

// Empty when a job of this user newer than lastJob, named title, is in the
// printer's queue (waiting, held, printing or done); otherwise why the
// printout must not count as printed, for the user.
QString CupsJobQueued(const QString &printer, int lastJob, const QString &title);

} // namespace lumo
