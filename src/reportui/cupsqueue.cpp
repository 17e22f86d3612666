/*
 * Asks the CUPS scheduler about a printer before a printout and about the printout's job after it.
 * CupsPrinterReady checks in turn that the scheduler answers, that the printer is a known
 * destination, that it accepts jobs and is not stopped, and that this user's jobs can be listed;
 * the highest job id found comes back through lastJob. CupsJobQueued then looks only at jobs above
 * that id, so an older job of the same title is not taken for the new one. Whenever a query
 * returns nothing, the scheduler is probed again, which tells a scheduler that went down from a
 * missing printer or job.
 */
#include "reportui/cupsqueue.h"

#include <QStringList>

#include <cups/cups.h>

namespace lumo {

namespace {

// The user's message whenever a probe finds no scheduler; the same text serves every call site,
// only the printer's name changes.
QString schedulerDown(const QString &printer)
{
    return QStringLiteral("System drukowania (CUPS) nie odpowiada: wydruk nie został przekazany do drukarki „%1”. "
                          "Sprawdź, czy usługa drukowania działa, i spróbuj ponownie.")
        .arg(printer);
}

// The scheduler answers a connection (a local socket or host and port).
bool schedulerAnswers()
{
    // Only whether a connection opens matters: it is made in any address family, blocking, with a
    // 5000 ms timeout, and closed straight away.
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
    // The 1 limits the list to the current user's jobs, and CUPS_WHICHJOBS_ALL adds finished ones;
    // a negative count is the failure. With no jobs, fn is never called and the answer is still
    // true.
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

// The printer's state as the scheduler keeps it: stopped or not, with
// the administrator's or the device's message and the reasons' keywords.
struct PrinterState {
    bool stopped = false;
    QString message;
    QStringList reasons;
};

PrinterState printerState(const QString &printer)
{
    PrinterState st;
    char uri[HTTP_MAX_URI];
    const QByteArray name = printer.toUtf8();
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return st;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        st.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        st.message = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
    // Empty keywords and "none" are skipped, so a printer with nothing to report leaves reasons
    // empty.
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const QString r = QString::fromUtf8(ippGetString(a, i, nullptr)); !r.isEmpty() && r != u"none")
                st.reasons << r;
    ippDelete(response);
    return st;
}

// The reason CUPS gives for the printer's state: its message and keywords.
QString reasonOf(const PrinterState &st)
{
    // For example, message "Paper jam" and reasons media-jam-error and media-empty give „Paper
    // jam”; kody CUPS: media-jam-error, media-empty; with no message, the text begins "nie
    // podano".
    QString why = st.message.isEmpty() ? QStringLiteral("nie podano") : QStringLiteral("„%1”").arg(st.message);
    if (!st.reasons.isEmpty())
        why += QStringLiteral("; kody CUPS: %1").arg(st.reasons.join(QStringLiteral(", ")));
    return why;
}

// The state and the reason CUPS gives for a stopped printer.
QString stoppedWhy(const PrinterState &st)
{
    return QStringLiteral("stan: zatrzymana, przyczyna: %1").arg(reasonOf(st));
}

} // namespace

// lastJob is zeroed before the first check, so it is 0 on every early return.
QString CupsPrinterReady(const QString &printer, int *lastJob)
{
    *lastJob = 0;
    if (!schedulerAnswers())
        return schedulerDown(printer);
    const QByteArray name = printer.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    // A missing destination may also mean that the scheduler stopped since the first probe; the
    // second probe decides which message applies.
    if (!dest) {
        if (!schedulerAnswers())
            return schedulerDown(printer);
        return QStringLiteral("Drukarki „%1” nie ma w systemie drukowania (mogła zostać usunięta). "
                              "Wybierz inną drukarkę.")
            .arg(printer);
    }
    // The printer refuses jobs only when the option reads exactly "false"; an absent option counts
    // as accepting. The destination is freed before any return.
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && qstrcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (refuses)
        return QStringLiteral("Drukarka „%1” nie przyjmuje teraz wydruków (została wstrzymana w systemie "
                              "drukowania). Wybierz inną drukarkę lub włącz przyjmowanie wydruków.")
            .arg(printer);
    // A stopped printer would keep the job waiting: nothing is sent.
    if (const PrinterState st = printerState(printer); st.stopped)
        return QStringLiteral("Drukarka „%1” jest zatrzymana w systemie drukowania (%2). Nic nie zostało "
                              "wysłane do drukarki. Wznów drukarkę w systemie drukowania albo wybierz inną "
                              "drukarkę.")
            .arg(printer, stoppedWhy(st));
    // lastJob becomes the largest id among this user's jobs: jobs 9, 15 and 12 give 15.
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

// A job matches when its id is above lastJob and its title equals title's UTF-8 bytes; an empty
// title matches any new job. When several match, the last one listed sets the state.
QString CupsJobQueued(const QString &printer, int lastJob, const QString &title)
{
    bool found = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    const QByteArray wanted = title.toUtf8();
    // A failed listing leaves found false, which leads to the scheduler probe and the not-in-queue
    // message below.
    forJobs(printer, [&](const cups_job_t &j) {
        if (j.id > lastJob && (wanted.isEmpty() || (j.title && wanted == j.title))) {
            found = true;
            state = j.state;
        }
    });
    if (found) {
        // Taken; what CUPS already knows of its printing is said, and the
        // printout is not counted as printed.
        const PrinterState st = printerState(printer);
        // A stopped printer is reported before the job's own state, unless the job has already
        // completed.
        if (st.stopped && state != IPP_JSTATE_COMPLETED)
            return QStringLiteral("Wydruk czeka w kolejce drukarki „%1”, ale drukarka jest zatrzymana w systemie "
                                  "drukowania (%2). Zostanie wydrukowany, gdy drukarka zostanie wznowiona; nie "
                                  "drukuj go ponownie, jeśli nie potrzebujesz drugiej kopii.")
                .arg(printer, stoppedWhy(st));
        if (state == IPP_JSTATE_STOPPED)
            return QStringLiteral("System drukowania zatrzymał wydruk w kolejce drukarki „%1” (stan wydruku: "
                                  "zatrzymany, przyczyna: %2): urządzenie drukarki nie przyjęło wydruku. Sprawdź "
                                  "drukarkę w systemie drukowania; nie drukuj ponownie, jeśli nie potrzebujesz "
                                  "drugiej kopii, gdy wydruk zostanie wznowiony.")
                .arg(printer, reasonOf(st));
        if (state == IPP_JSTATE_ABORTED)
            return QStringLiteral("System drukowania przerwał wydruk na drukarce „%1” (przyczyna: %2). Nic nie "
                                  "zostało wydrukowane. Sprawdź drukarkę i spróbuj ponownie.")
                .arg(printer, reasonOf(st));
        // Pending, held, processing and completed jobs all count as taken.
        return QString();
    }
    // Reached both when the listing failed and when no new job matched.
    if (!schedulerAnswers())
        return schedulerDown(printer);
    // The queue does not hold it (or the printer went away meanwhile).
    return QStringLiteral("Drukarka „%1” nie przyjęła wydruku: nie ma go w kolejce wydruków. Nic nie zostało "
                          "wydrukowane. Sprawdź drukarkę w systemie drukowania i spróbuj ponownie.")
        .arg(printer);
}

} // namespace lumo
