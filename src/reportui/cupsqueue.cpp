#include "reportui/cupsqueue.h"

#include <cups/cups.h>

namespace lumo {

namespace {

QString schedulerDown(const QString &printer)
{
    return QStringLiteral("System drukowania (CUPS) nie odpowiada: wydruk nie został przekazany do drukarki „%1”. "
                          "Sprawdź, czy usługa drukowania działa, i spróbuj ponownie.")
        .arg(printer);
}

// The scheduler answers a connection (a local socket or host and port).
bool schedulerAnswers()
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

// This user's jobs on the printer, every state; false when the scheduler
// does not answer the question.
template <class F>
bool forJobs(const QString &printer, F &&fn)
{
    cups_job_t *jobs = nullptr;
    const QByteArray name = printer.toUtf8();
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
    if (n < 0)
        return false;
    for (int i = 0; i < n; ++i)
        fn(jobs[i]);
    cupsFreeJobs(n, jobs);
    return true;
}

} // namespace

QString CupsPrinterReady(const QString &printer, int *lastJob)
{
    *lastJob = 0;
    if (!schedulerAnswers())
        return schedulerDown(printer);
    const QByteArray name = printer.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) {
        if (!schedulerAnswers())
            return schedulerDown(printer);
        return QStringLiteral("Drukarki „%1” nie ma w systemie drukowania (mogła zostać usunięta). "
                              "Wybierz inną drukarkę.")
            .arg(printer);
    }
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && qstrcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (refuses)
        return QStringLiteral("Drukarka „%1” nie przyjmuje teraz wydruków (została wstrzymana w systemie "
                              "drukowania). Wybierz inną drukarkę lub włącz przyjmowanie wydruków.")
            .arg(printer);
    if (!forJobs(printer, [&](const cups_job_t &j) { *lastJob = qMax(*lastJob, j.id); })) {
        if (!schedulerAnswers())
            return schedulerDown(printer);
        // Without the queue's jobs a printout could not be told from an older one.
        return QStringLiteral("System drukowania nie pokazuje kolejki wydruków drukarki „%1”, więc nie można "
                              "sprawdzić, czy wydruk zostanie przyjęty. Wybierz inną drukarkę.")
            .arg(printer);
    }
    return QString();
}

QString CupsJobQueued(const QString &printer, int lastJob, const QString &title)
{
    bool found = false;
    const QByteArray wanted = title.toUtf8();
    forJobs(printer, [&](const cups_job_t &j) {
        if (j.id > lastJob && (wanted.isEmpty() || (j.title && wanted == j.title)))
            found = true;
    });
    if (found)
        return QString();
    if (!schedulerAnswers())
        return schedulerDown(printer);
    // The queue does not hold it (or the printer went away meanwhile).
    return QStringLiteral("Drukarka „%1” nie przyjęła wydruku: nie ma go w kolejce wydruków. Nic nie zostało "
                          "wydrukowane. Sprawdź drukarkę w systemie drukowania i spróbuj ponownie.")
        .arg(printer);
}

} // namespace lumo
