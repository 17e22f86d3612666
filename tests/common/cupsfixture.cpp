/*
 * Runs a private cupsd in a temporary folder on a free loopback port, so that a test can print
 * through a real queue and read back what reached the printer. start builds the folders and
 * configuration, launches the scheduler, points CUPS_SERVER and any loaded libcups at it, waits
 * until lpstat answers, and then creates the queue whose file: device writes to outputFile.
 * waitForJob polls the spool's control file for the job number it expects next, decoded by
 * readControlFile, until the job completes or fails, then takes the output and empties the file.
 * The other methods reshape the queue through the CUPS command-line tools via run, and stop
 * restores CUPS_SERVER and removes the folder.
 */
#include "cupsfixture.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumotest {

namespace {

// Looks on PATH first, then in /usr/sbin and /sbin, where cupsd and lpadmin can live outside an
// ordinary PATH. Returns an empty string when neither search finds the program.
QString findProgram(const QString &name)
{
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

// A loopback port nobody listens on just now.
int freePort()
{
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back before
    // the socket is closed. Returns 0 on any failure, and start treats 0 as an error.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// cupsd runs its filters as the user lp: the folders must be open to that group.
bool openToLp(const QString &path, mode_t mode)
{
    // Sets the mode first, then makes root the owner and lp the group. When no group lp exists,
    // only the mode is set. Returns false if either call fails.
    const group *lp = ::getgrnam("lp");
    const QByteArray p = QFile::encodeName(path);
    return ::chmod(p.constData(), mode) == 0 && (!lp || ::chown(p.constData(), 0, lp->gr_gid) == 0);
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // True only when the file opened, was truncated and received the whole text. An empty text
    // yields an empty file, which is how start creates outputFile.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Qt's print plugin asks libcups, which reads CUPS_SERVER once per thread and
// keeps it. When libcups is already loaded, make it read the variable again.
void resetCupsServer()
{
    // With RTLD_NOLOAD, dlopen returns a handle only if libcups is already in the process, so
    // nothing new is loaded. cupsSetServer(nullptr) drops the cached server, and dlclose releases
    // only the reference this dlopen added.
    void *lib = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return;
    using SetServer = void (*)(const char *);
    if (auto set = reinterpret_cast<SetServer>(::dlsym(lib, "cupsSetServer")))
        set(nullptr);
    ::dlclose(lib);
}

// A queue that hands the document unchanged to its file: gziptoany copies its
// input (and leaves copies to the printer as the last filter before it). It
// takes A4 (its default) and A5 paper.
// A raw queue would not do: with no filter and a file: device CUPS writes nothing.
const char kPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LUMOTEST.PPD"
*Manufacturer: "Lumo"
*Product: "(Lumo test queue)"
*ModelName: "Lumo test queue"
*ShortNickName: "Lumo test queue"
*NickName: "Lumo test queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "0 0 420 595"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
)ppd";

} // namespace

// The channels are merged so that start's failure message reads cupsd's stdout and stderr
// together.
PrivateCups::PrivateCups() { m_cupsd.setProcessChannelMode(QProcess::MergedChannels); }

PrivateCups::~PrivateCups() { stop(); }

QString PrivateCups::unavailableReason()
{
    // Root is checked before the install, so a non-root run reports the root requirement even
    // where cupsd is missing.
    if (::geteuid() != 0)
        return QStringLiteral("A private cupsd needs root (it runs its filters as the user lp)");
    if (findProgram(QStringLiteral("cupsd")).isEmpty())
        return QStringLiteral("cupsd is not installed (scripts/setup.sh installs the package cups)");
    return {};
}

QString PrivateCups::server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QString PrivateCups::outputFile() const { return folder() + QStringLiteral("/out/jobs.pdf"); }

// Runs a tool found by findProgram and waits with no time limit. Failing to start, crashing or
// exiting non-zero fills error with the command line and its merged output. error must be
// non-null, while output is optional and set only on success.
bool PrivateCups::run(const QString &program, const QStringList &args, QString *error, QString *output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findProgram(program), args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 %2: %3")
                     .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return true;
}

bool PrivateCups::start(QString *error)
{
    // Each start makes a fresh folder; assigning the unique_ptr destroys any earlier
    // QTemporaryDir, which removes its folder.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumo-cups-XXXXXX"));
    const QString d = folder();
    if (!m_dir->isValid() || !openToLp(d, 0755)) {
        *error = QStringLiteral("Cannot prepare the folder for cupsd");
        return false;
    }
    // The subfolders get mode 0775 so that the group lp can also write into them.
    for (const char *sub : {"spool", "cache", "state", "log", "out"}) {
        const QString p = d + QLatin1Char('/') + QLatin1String(sub);
        if (!QDir().mkpath(p) || !openToLp(p, 0775)) {
            *error = QStringLiteral("Cannot prepare %1").arg(p);
            return false;
        }
    }
    m_port = freePort();
    // Every location and every operation is open to anyone on loopback, with no authentication, so
    // lpadmin, cupsenable and the other tools need no credentials.
    const QByteArray conf = QStringLiteral("Listen 127.0.0.1:%1\n"
                                           "LogLevel info\n"
                                           "Browsing No\n"
                                           "DirtyCleanInterval 0\n"
                                           "DefaultAuthType None\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           "    Allow all\n  </Limit>\n</Policy>\n")
                                .arg(m_port)
                                .toUtf8();
    // Everything cupsd writes stays under the temporary folder, while filters and data come from
    // the system install. FileDevice Yes permits the file: URI the queue uses.
    const QByteArray files = QStringLiteral("RequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                            "ServerRoot %1\nErrorLog %1/log/error_log\n"
                                            "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                            "Printcap %1/printcap\n"
                                            "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                            "FileDevice Yes\nSandboxing Relaxed\n")
                                 .arg(d)
                                 .toUtf8();
    // This CUPS writes a file: device only into a file that exists, without
    // truncating it: the file is made here and emptied after each job.
    if (m_port == 0 || !writeFile(d + QStringLiteral("/cupsd.conf"), conf)
        || !writeFile(d + QStringLiteral("/cups-files.conf"), files)
        || !writeFile(d + QStringLiteral("/lumotest.ppd"), kPpd) || !writeFile(outputFile(), {})) {
        *error = QStringLiteral("Cannot write the configuration of cupsd");
        return false;
    }

    // -f keeps cupsd in the foreground, so it stays a child process that QProcess can watch, stop
    // and read.
    m_cupsd.start(findProgram(QStringLiteral("cupsd")),
                  {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                   d + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(-1)) {
        *error = QStringLiteral("cupsd does not start: %1").arg(m_cupsd.errorString());
        return false;
    }
    // The previous CUPS_SERVER is saved, whether it was set or unset, so stop can restore it
    // exactly. m_serverSet tells stop that there is something to restore.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_oldServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", server().toUtf8());
    m_serverSet = true;
    resetCupsServer();

    // Ready when it answers (or given up when it ends; no clock, as a loaded
    // machine only makes it slower).
    QString lastError, answer;
    // The loop ends once lpstat -r succeeds and reports a running scheduler. lastError keeps the
    // latest lpstat failure for the message.
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &lastError, &answer)
           || !answer.startsWith(QLatin1String("scheduler is running"))) {
        if (m_cupsd.state() == QProcess::NotRunning) {
            QFile log(d + QStringLiteral("/log/error_log"));
            log.open(QIODevice::ReadOnly);
            *error = QStringLiteral("cupsd does not answer on %1: %2 %3 %4")
                         .arg(server(), lastError, QString::fromLocal8Bit(m_cupsd.readAll()),
                              QString::fromLocal8Bit(log.readAll()));
            return false;
        }
        QThread::msleep(50);
    }
    // -P attaches the PPD above so gziptoany runs as the filter, and -E enables the queue and
    // makes it accept jobs. The result is run's, with error filled on failure.
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), queueName(), QStringLiteral("-v"), QStringLiteral("file://") + outputFile(),
                QStringLiteral("-P"), d + QStringLiteral("/lumotest.ppd"), QStringLiteral("-E")},
               error);
}

// retry-job keeps a failed job in the queue instead of stopping the printer. waitForJob then
// detects it through its state or an "-error" reason.
bool PrivateCups::failNextJob(QString *error)
{
    // A folder where the file: device writes its file: the backend fails.
    if (!run(
            QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), queueName(), QStringLiteral("-o"), QStringLiteral("printer-error-policy=retry-job")},
            error))
        return false;
    // The file is removed first because mkpath cannot create a folder where a file already exists.
    if ((QFile::exists(outputFile()) && !QFile::remove(outputFile())) || !QDir().mkpath(outputFile())) {
        *error = QStringLiteral("Cannot put a folder at %1").arg(outputFile());
        return false;
    }
    return true;
}

std::optional<PrivateCups::Job> PrivateCups::waitForJob(QString *error, int timeoutMs)
{
    Job job;
    job.id = m_nextJob;
    // The job id is padded to five digits: job 7 is read from spool/c00007.
    const QString control = folder() + QStringLiteral("/spool/c%1").arg(job.id, 5, 10, QLatin1Char('0'));
    // A negative timeoutMs selects kJobLimitMs.
    const int limitMs = timeoutMs >= 0 ? timeoutMs : kJobLimitMs;
    const QDeadlineTimer deadline(limitMs);
    // What the scheduler logged, for a failure's message.
    const auto schedulerLog = [this] {
        QFile log(folder() + QStringLiteral("/log/error_log"));
        if (!log.open(QIODevice::ReadOnly))
            return QStringLiteral("(no error log)");
        const QByteArray all = log.readAll();
        return QStringLiteral("\n--- the scheduler's error log (end) ---\n") + QString::fromLocal8Bit(all.right(4000));
    };
    for (;;) {
        QFile f(control);
        if (f.open(QIODevice::ReadOnly)) {
            job.attributes = readControlFile(f.readAll());
            // A control file without job-state gives 0 from toInt, which matches none of the
            // states tested below, so the wait continues.
            const int state = job.attribute(QStringLiteral("job-state")).toInt();
            if (state == 9)
                break; // completed
            const QStringList reasons = job.attributes.value(QStringLiteral("job-state-reasons"));
            // Any reason ending in "-error" counts as a failure even while the state itself still
            // looks active.
            const bool failedReason =
                std::any_of(reasons.begin(), reasons.end(), [](const QString &r) { return r.endsWith(u"-error"); });
            // Cancelled, aborted, or stopped (a filter that failed: the
            // scheduler would keep it for ever, waiting for a retry).
            if (state == 6 || state == 7 || state == 8 || failedReason) {
                const QString how = state == 7   ? QStringLiteral("cancelled")
                                    : state == 8 ? QStringLiteral("aborted")
                                    : state == 6 ? QStringLiteral("stopped")
                                                 : QStringLiteral("failing");
                *error = QStringLiteral("CUPS job %1 was %2 (%3): %4")
                             .arg(job.id)
                             .arg(how, reasons.join(u' '),
                                  job.attributes.value(QStringLiteral("job-printer-state-message")).join(u' '))
                         + schedulerLog();
                // The job number also advances on a failed job, so the next call waits for the
                // following job. A timeout or a dead scheduler does not advance it, so a later
                // call waits for the same job again.
                ++m_nextJob;
                return std::nullopt;
            }
        }
        // The deadline is checked after reading the control file, so a job that completes just
        // before it expires still counts.
        if (deadline.hasExpired()) {
            *error = QStringLiteral("CUPS job %1 did not complete in %2 ms").arg(job.id).arg(limitMs) + schedulerLog();
            return std::nullopt;
        }
        if (m_cupsd.state() == QProcess::NotRunning) {
            *error = QStringLiteral("cupsd stopped before job %1 completed").arg(job.id) + schedulerLog();
            return std::nullopt;
        }
        QThread::msleep(50);
    }
    ++m_nextJob;
    // ReadWrite lets one handle read the output and then truncate it with resize(0). This leaves
    // the existing file empty for the next job, as the file: device requires.
    QFile out(outputFile());
    if (!out.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("Cannot read %1").arg(outputFile());
        return std::nullopt;
    }
    job.document = out.readAll();
    out.resize(0);
    return job;
}

// Walks IPP attribute encoding after skipping the 8-byte header. Each attribute is a tag byte, a
// 2-byte big-endian name length, the name, a 2-byte value length and the value. A name length of 0
// adds another value to the previous attribute, which is why name persists across iterations.
// Truncated data stops the loop and keeps what was already read.
QMap<QString, QStringList> PrivateCups::readControlFile(const QByteArray &data)
{
    QMap<QString, QStringList> attrs;
    auto u8 = [&](qsizetype i) { return quint8(data.at(i)); };
    // Reads big-endian values: bytes 00 04 give 4, and i32 over 00 00 00 09 gives 9.
    auto u16 = [&](qsizetype i) { return (u8(i) << 8) | u8(i + 1); };
    auto i32 = [&](qsizetype i) { return qint32(quint32(u16(i)) << 16 | quint32(u16(i + 2))); };
    qsizetype i = 8; // version, operation, request id
    QString name;
    while (i < data.size()) {
        const quint8 tag = u8(i++);
        if (tag == 0x03)
            break; // end of attributes
        // Group delimiter tags have no lengths after them, so parsing goes straight on to the next
        // tag.
        if (tag < 0x10)
            continue; // the start of a group
        if (i + 2 > data.size())
            break;
        const int nameLen = u16(i);
        i += 2;
        if (i + nameLen + 2 > data.size())
            break;
        if (nameLen > 0)
            name = QString::fromUtf8(data.mid(i, nameLen));
        i += nameLen;
        const int valueLen = u16(i);
        i += 2;
        if (i + valueLen > data.size())
            break;
        QString value;
        // An integer, boolean or range whose length does not match its type falls through to the
        // hex form below.
        if ((tag == 0x21 || tag == 0x23) && valueLen == 4) // integer, enum
            value = QString::number(i32(i));
        else if (tag == 0x22 && valueLen == 1) // boolean
            value = u8(i) ? QStringLiteral("true") : QStringLiteral("false");
        else if (tag == 0x33 && valueLen == 8) // rangeOfInteger
            value = QStringLiteral("%1-%2").arg(i32(i)).arg(i32(i + 4));
        else if (tag >= 0x35 && tag <= 0x49) // texts, names, keywords, URIs, ...
            value = QString::fromUtf8(data.mid(i, valueLen));
        else
            value = QString::fromLatin1(data.mid(i, valueLen).toHex());
        i += valueLen;
        attrs[name].append(value);
    }
    return attrs;
}

// Unlike stop, this leaves CUPS_SERVER and the folder in place. It terminates the scheduler,
// allows 10 seconds, then kills it and waits up to 5 seconds more.
void PrivateCups::stopScheduler()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

bool PrivateCups::removeQueue(QString *error)
{
    // -x deletes the queue from the scheduler.
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queueName()}, error);
}

// The queue stops accepting new jobs, while jobs already queued can still print.
bool PrivateCups::rejectJobs(QString *error) { return run(QStringLiteral("cupsreject"), {queueName()}, error); }

bool PrivateCups::disableQueue(const QString &reason, QString *error)
{
    // The queue stops printing but still accepts jobs, and reason becomes its state message.
    return run(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), reason, queueName()}, error);
}

bool PrivateCups::enableQueue(QString *error) { return run(QStringLiteral("cupsenable"), {queueName()}, error); }

// Points the device at a file inside a "brak" folder, which start never creates, so the file:
// backend cannot write the job.
bool PrivateCups::breakDevice(QString *error)
{
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), queueName(), QStringLiteral("-v"),
                QStringLiteral("file://") + folder() + QStringLiteral("/brak/jobs.pdf")},
               error);
}

// Counts the lines of lpstat -o that begin with the queue name and "-", the prefix of a job id.
// When the scheduler is not running or lpstat fails, it counts the control files c* in the spool
// instead.
int PrivateCups::jobCount() const
{
    QString error, listed;
    if (m_cupsd.state() != QProcess::NotRunning
        && run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}, &error,
               &listed)) {
        int jobs = 0;
        for (const QString &line : listed.split(QLatin1Char('\n')))
            jobs += line.startsWith(queueName() + QLatin1Char('-')) ? 1 : 0;
        return jobs;
    }
    return int(QDir(folder() + QStringLiteral("/spool")).entryList({QStringLiteral("c*")}, QDir::Files).size());
}

void PrivateCups::stop()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    // CUPS_SERVER is restored only if start set it. libcups is then reset so it stops using the
    // private server.
    if (m_serverSet) {
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_oldServer);
        else
            qunsetenv("CUPS_SERVER");
        resetCupsServer();
        m_serverSet = false;
    }
    // Deleting the folder comes last, once cupsd no longer writes into it. A second call to stop
    // finds nothing running and m_serverSet false, so it only resets m_dir again.
    m_dir.reset();
}

} // namespace lumotest
