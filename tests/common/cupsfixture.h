#pragma once
// A CUPS server of the test's own, for tests that print through a real queue.
//
//   lumotest::PrivateCups cups;
//   LUMO_START_PRIVATE_CUPS(cups); // skips without root or cupsd, fails when it cannot start
//   QPrinter printer;
//   printer.setPrinterName(cups.queueName());
//   ... print ...
//   auto job = cups.waitForJob(&error);
//
// It runs cupsd on a free loopback port with a folder of its own (spool,
// state, logs), adds one queue that writes each job's document unchanged to a
// file, and points CUPS_SERVER of this process at it, so that QPrinterInfo and
// QPrinter see that queue alone. The destructor stops cupsd, removes the folder
// and puts CUPS_SERVER back.
//
// Copies: the queue writes the document once, as the program sent it; the
// copies, collation and the other choices stay in the job's attributes, which
// CUPS hands to the printer (and which Job::attributes reads from the spool).
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace lumotest {

class PrivateCups {
public:
    struct Job {
        int id = 0;
        QByteArray document; // what the queue wrote: the file the program sent
        // The job's attributes as CUPS keeps them ("copies" -> {"2"}, booleans
        // as "true"/"false", ranges as "1-1", enums as numbers).
        QMap<QString, QStringList> attributes;
        QString attribute(const QString &name) const { return attributes.value(name).value(0); }
    };

    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Why this machine cannot run a private cupsd (not root, no cupsd); empty
    // when it can. Tests skip on it, see LUMO_START_PRIVATE_CUPS.
    static QString unavailableReason();

    // Starts cupsd, adds the queue and sets CUPS_SERVER; false with the
    // reason in `error` when any step fails.
    bool start(QString *error);

    QString queueName() const { return QStringLiteral("LumoTest"); }
    QString server() const; // "127.0.0.1:<port>"
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

    // Waits for the next job sent to the queue to end (jobs are taken in the
    // order they were sent) and returns it; nullopt with the reason in
    // `error` (the job's state and reasons, and the end of the scheduler's
    // error log) at once when the job is cancelled, aborted or stopped
    // (state 6: a filter failed and the scheduler would hold it for ever), or
    // has a "...-error" reason, or when the scheduler stops. It is not timed:
    // only a generous limit (kJobLimitMs, far past any loaded machine, well
    // within CI's time) ends a wait that would hang; timeoutMs >= 0 gives up
    // after that long instead.
    static constexpr int kJobLimitMs = 10 * 60 * 1000;
    std::optional<Job> waitForJob(QString *error, int timeoutMs = -1);

    // What the program may meet while it prints: the scheduler stopped (the
    // folder stays until the fixture goes), the queue removed while the
    // program still lists it, the queue kept but taking no jobs.
    void stopScheduler();
    bool removeQueue(QString *error);
    // The queue's next job fails in its backend and, under the error
    // policy "retry-job", the scheduler keeps it stopped rather than ending
    // it (as a filter that cannot read its spool file leaves a job).
    bool failNextJob(QString *error);
    bool rejectJobs(QString *error);
    // The queue stopped as `cupsdisable -r reason` stops it (it still takes
    // jobs and keeps them waiting), and started again.
    bool disableQueue(const QString &reason, QString *error);
    bool enableQueue(QString *error);
    // The queue's device pointed at a file that cannot be opened: the next
    // job fails on it and CUPS stops the queue with its reason.
    bool breakDevice(QString *error);
    // How many jobs the scheduler has been given so far: as it lists them
    // (a job it took is listed at once), or its spool's control files when
    // it does not answer.
    int jobCount() const;

    // Reads a CUPS job control file (IPP encoded attributes).
    static QMap<QString, QStringList> readControlFile(const QByteArray &data);

private:
    bool run(const QString &program, const QStringList &args, QString *error, QString *output = nullptr) const;
    QString outputFile() const;
    void stop();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
    int m_port = 0;
    int m_nextJob = 1;
    bool m_serverSet = false; // CUPS_SERVER points here; put back on stop
    bool m_hadServer = false;
    QByteArray m_oldServer;
};

} // namespace lumotest

// Starts `cups` inside a test function: skips the test on a machine that
// cannot run cupsd (not root, not installed), fails it when cupsd will not start.
#define LUMO_START_PRIVATE_CUPS(cups)                                                                                  \
    do {                                                                                                               \
        const QString lumoCupsWhy = lumotest::PrivateCups::unavailableReason();                                        \
        if (!lumoCupsWhy.isEmpty())                                                                                    \
            QSKIP(qPrintable(lumoCupsWhy));                                                                            \
        QString lumoCupsError;                                                                                         \
        QVERIFY2((cups).start(&lumoCupsError), qPrintable(lumoCupsError));                                             \
    } while (false)
