/*
 * Decides whether a database file may be opened by this program. It opens the file, asking for a
 * password until the file opens or the user gives up, and checks the system tables and the
 * program's row with its structure version. A strict check offers to update an older structure
 * through an external tool; the login and user steps then follow. The password prompt, login and
 * user setting come from a replaceable BaseCheckSteps, and status text goes to a replaceable sink,
 * so the check can run without windows. The update starts the tool in a session of its own, passes
 * the password on its standard input and waits with the event loop running while polling an answer
 * value in the settings store. A tool still running when the wait ends is recorded, and later
 * checks refuse that file until the tool has ended and been collected.
 */
#include "app/basecheck.h"

#include "app/basecheckdefaults.h"
#include "controls/formhelpers.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace lumo {

namespace {

// Title shared by the messages about opening a database.
const QString kOpenTitle = QStringLiteral("Błąd otwarcia bazy");
// Milliseconds BaseStructUpdate waits for the tool's answer before leaving it to run on;
// setStructUpdateTimeout changes it.
int g_updateTimeout = 30000;

BaseCheckSteps &steps()
{
    // Holds the default steps until setBaseCheckSteps replaces them.
    static BaseCheckSteps s = DefaultBaseCheckSteps();
    return s;
}

StatusSink &statusSink()
{
    // Empty until setDbStatusSink is called; DbStatusText falls back to the status bar while it is
    // empty.
    static StatusSink s;
    return s;
}

int versionPart(int i)
{
    // Splits ProgramVersion on dots; a missing or non-numeric part counts as 0. For example, "3"
    // gives major 3 and minor 0.
    const QStringList parts = ProgramVersion().split(QLatin1Char('.'));
    return i < parts.size() ? parts[i].toInt() : 0;
}

// A null column shows as empty text, so the version message can read "." with no numbers.
QString versionText(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The system tables the check needs; false after telling the user why not.
bool systemTableReadable(Database &db, const QString &table, const QString &lockedEnd)
{
    // Stepping one row is enough to prove the table can be read. Any Error counts as failure: a
    // record lock gives the information message with lockedEnd appended, and every other error
    // gives the no-structure message.
    try {
        Statement st(db, QStringLiteral("SELECT * FROM ") + table);
        st.step();
        return true;
    } catch (const Error &e) {
        if (e.number() == ErrNo::RecordLocked)
            MsgBox(QStringLiteral("Baza: ") + db.path()
                       + QStringLiteral(" lub tabela została otwarta w trybie wyłączności przez innego "
                                        "użytkownika. Program nie może zidentyfikować struktury bazy.")
                       + lockedEnd,
                   MsgButtons::Ok, MsgIcon::Information, kOpenTitle);
        else
            MsgBox(QStringLiteral("Baza: ") + db.path() + QStringLiteral(" nie posiada struktury danych dla programu: ")
                       + ProgramTitle()
                       + QStringLiteral(". Baza nie może zostać otwarta. Program może otworzyć tylko bazy "
                                        "utworzone przez program Zendor."),
                   MsgButtons::Ok, MsgIcon::Exclamation, kOpenTitle);
        return false;
    }
}

// Whether the program's row exists in dbprg, plus its two version columns, either of which may be
// null.
struct ProgramRow {
    bool exists = false;
    QVariant major, minor;
};

ProgramRow readProgramRow(Database &db)
{
    ProgramRow r;
    // The key is matched without regard to case, and only the first row stepped is used.
    Statement st(db, QStringLiteral("SELECT VerMajor, VerMinor FROM dbprg WHERE Indprg = ? COLLATE NOCASE"));
    st.bind(1, QStringLiteral("LU"));
    if (st.step()) {
        r.exists = true;
        r.major = st.value(0);
        r.minor = st.value(1);
    }
    return r;
}

} // namespace

int ProgramVersionMajor() { return versionPart(0); }
int ProgramVersionMinor() { return versionPart(1); }

// With program version 3.1: stored 2.9 is older by major, 3.0 is older by minor, and 3.1 or 4.0 is
// not. A null major counts as not older, and so does 3 with a null minor.
bool StructureOlder(const QVariant &major, const QVariant &minor)
{
    // The version is a pair: 3.0 is newer than 2.7.
    if (major.isNull())
        return false;
    const qint64 ma = major.toLongLong();
    if (ma != ProgramVersionMajor())
        return ma < ProgramVersionMajor();
    return !minor.isNull() && minor.toLongLong() < ProgramVersionMinor();
}

BaseCheckSteps setBaseCheckSteps(BaseCheckSteps s)
{
    BaseCheckSteps old = steps();
    // A set missing any of the three callbacks is replaced by the full defaults, so steps() never
    // holds an empty callback. The previous set is returned.
    steps() = s.askPassword && s.login && s.setUser ? std::move(s) : DefaultBaseCheckSteps();
    return old;
}

StatusSink setDbStatusSink(StatusSink sink)
{
    // The old sink is moved out before the new one goes in, and is returned for restoring.
    StatusSink old = std::move(statusSink());
    statusSink() = std::move(sink);
    return old;
}

void DbStatusText(const QString &text)
{
    // A set sink takes every status text; the status bar gets nothing while it is set.
    if (statusSink())
        statusSink()(text);
    else
        StatusText(text);
}

bool BaseCheck(const QString &path, QString &password, bool &readOnly, QString &userKey, bool closeWindows,
               bool missingMessage, bool strict)
{
    // Both outputs are reset first, so every false return below leaves the password empty and
    // readOnly false.
    password.clear();
    readOnly = false;
    // The match is case-sensitive, so a path containing only ".MDB" is refused, as is the bare
    // "*.mdb"; no message is shown.
    if (!path.contains(QLatin1String(".mdb")) || path == QLatin1String("*.mdb"))
        return false;
    QString folder, fileName;
    PathSplit(path, folder, fileName);
    // Drops the last four characters, meant to be ".mdb": "Firma.mdb" gives "Firma", and a name
    // shorter than four characters gives empty text.
    const QString shortName = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    // An update this program started is still changing the file.
    if (StructUpdateRunning(path)) {
        // Checked before any open, because a tool started by this program may still be rewriting
        // the file.
        MsgBox(StructUpdateRunningMessage(fileName), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }

    // The busy cursor is restored before every message, so the user never answers under the wait
    // cursor.
    BusyCursor busy;
    std::unique_ptr<Database> db;
    QString tried;
    // Ask until the file opens, the prompt is left empty or something else fails.
    for (;;) {
        try {
            OpenOptions o;
            o.password = tried;
            // Held by another station: said once, tried again when the user asks.
            db = OpenHeldFile(path, o);
            // A null database ends the check with false and no further message here.
            if (!db)
                return false;
            break;
        } catch (const Error &e) {
            // A wrong password asks again with the short name; a cancelled or empty answer ends
            // the check. Pending events are handled before the next try.
            if (e.number() == ErrNo::WrongPassword) {
                busy.restore();
                QString typed;
                if (!steps().askPassword(shortName, typed))
                    typed.clear();
                QCoreApplication::processEvents();
                if (typed.isEmpty())
                    return false;
                tried = typed;
                continue;
            }
            // A file held exclusively by another user is not retried; the user is pointed to
            // opening it later.
            if (e.number() == ErrNo::FileInUse) {
                busy.restore();
                MsgBox(QStringLiteral("Baza: ") + fileName
                           + QStringLiteral(" została otwarta w trybie wyłączności przez innego użytkownika. W "
                                            "tej sesji baza nie zostanie dołączona do listy podręcznej. Możesz "
                                            "otworzyć bazę później wybierając z menu Baza polecenie Otwórz."),
                       MsgButtons::Ok, MsgIcon::Exclamation);
                return false;
            }
            busy.restore();
            // Any other open error is reported and ends the check.
            ErrorReport(QStringLiteral("BaseCheck"), e);
            return false;
        }
    }
    // Only a password the file really opened with becomes the session's.
    if (!tried.isEmpty())
        SetSessionPassword(tried);

    // dbprg is checked before dboso, and the first unreadable table ends the check after its own
    // message.
    if (!systemTableReadable(*db, QStringLiteral("dbprg"), QStringLiteral(" Baza nie może zostac otwarta."))
        || !systemTableReadable(*db, QStringLiteral("dboso"),
                                QStringLiteral(" Baza nie zostanie dołączona do listy podręcznej.")))
        return false;

    try {
        ProgramRow row = readProgramRow(*db);
        // The file opened but has no row for this program. With missingMessage the user is told,
        // and the password that worked is still handed back; only a non-strict check returns true.
        if (!row.exists) {
            if (missingMessage) {
                busy.restore();
                MsgBox(QStringLiteral("Baza: ") + db->path()
                           + QStringLiteral(" nie posiada struktury danych programu: ") + ProgramTitle()
                           + QStringLiteral(". Baza nie może zostać otwarta. Jeżeli chcesz dodać bazę do "
                                            "podręcznej listy baz użyj polecenia Podręczna lista baz z menu Baza."),
                       MsgButtons::Ok, MsgIcon::Exclamation, kOpenTitle);
            }
            password = tried;
            return !strict;
        }
        // Only a strict check compares versions; a non-strict one goes on to login with whatever
        // structure the file has.
        if (strict && StructureOlder(row.major, row.minor)) {
            busy.restore();
            const QString question =
                QStringLiteral("Baza: ") + fileName + QStringLiteral(" posiada strukturę danych w wersji: ")
                + versionText(row.major) + QLatin1Char('.') + versionText(row.minor)
                + QStringLiteral(". Wymagana jest struktura bazy w wersji: ") + QString::number(ProgramVersionMajor())
                + QLatin1Char('.') + QString::number(ProgramVersionMinor())
                + QStringLiteral(". Aktualizacja struktury może trwać od kilku sekund do kilkunastu minut. Nie "
                                 "należy jej przerywać. Chcesz aktualizować strukture bazy teraz?");
            if (MsgBox(question, MsgButtons::YesNo, MsgIcon::Exclamation,
                       QStringLiteral("Błąd weryfikacji struktury bazy"), 1)
                != MsgAnswer::Yes)
                return false; // refused: no login, the file stays out
            // The path is taken, and the database closed, before the tool runs on the same file.
            const QString dbName = db->path();
            db.reset();
            if (!BaseStructUpdate(dbName, fileName, tried))
                return false;
            OpenOptions o;
            o.password = tried;
            // Opened again with the password that worked and read afresh. A row that is now
            // missing, or still older, counts as a failed update.
            db = Database::open(path, o);
            row = readProgramRow(*db);
            if (!row.exists || StructureOlder(row.major, row.minor)) {
                MsgBox(QStringLiteral("Struktura bazy: ") + fileName
                           + QStringLiteral("  nie została zaktualizowana. Sprawdź wersję pliku: ") + ProductName()
                           + QStringLiteral(".stb"),
                       MsgButtons::Ok, MsgIcon::Critical);
                return false;
            }
        }
        busy.restore();
        // The stored user key is the login step's starting value; the login may change it, and on
        // success it becomes userKey.
        QString user = RegProgKeyRead(QStringLiteral("Uzytkownik"), QString());
        if (!steps().login(db.get(), user, closeWindows))
            return false;
        userKey = user;
        // The database's read-only flag, read before the user is set (the
        // check's last read): one that cannot be read refuses the check.
        readOnly = BaseParValue(*db, QStringLiteral("BaseReadOnly"), QStringLiteral("0")) == QLatin1String("1");
        steps().setUser(db.get(), user);
        password = tried;
        return true;
    } catch (const Error &e) {
        // Errors from the version reads, the reopening, the login, the flag read or setting the
        // user all end here with a report and false.
        busy.restore();
        ErrorReport(QStringLiteral("BaseCheck"), e);
    }
    return false;
}

// Settings key, under the suite key, where the tool's status value is written and read.
QString ZendorKey() { return SuiteKey() + QStringLiteral("\\Zendor"); }

QString ZendorPath()
{
    // Looks in the program folder first and then beside this executable; the file must be a
    // regular executable file. The result is empty when neither place has one.
    const QString name = QStringLiteral("zendor");
    const QString pakiet = Program().folderPakiet;
    if (!pakiet.isEmpty()) {
        const QFileInfo fi(pakiet + QLatin1Char('/') + name);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    const QFileInfo own(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    return own.isFile() && own.isExecutable() ? own.absoluteFilePath() : QString();
}

int setStructUpdateTimeout(int ms)
{
    // Returns the old limit so a caller can restore it.
    const int old = g_updateTimeout;
    g_updateTimeout = ms;
    return old;
}

namespace {

// Updates started by this program that were still running when the program
// stopped waiting: the file (as the system resolves it) and the tool's pid.
struct RunningUpdate {
    // Built by fileKey, so two spellings of one path match.
    QString file;
    pid_t pid;
};
QList<RunningUpdate> &runningUpdates()
{
    static QList<RunningUpdate> r;
    return r;
}

QString fileKey(const QString &path)
{
    // The canonical path resolves links and dots but is empty for a file that does not exist, so
    // the absolute path is used then.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QFileInfo(path).absoluteFilePath() : real;
}

// Collects the tools that have ended since (no zombies are left behind).
void reapUpdates()
{
    auto &list = runningUpdates();
    // Walks backwards so that removing an entry skips none. An entry goes once waitpid has
    // collected it or the pid is no longer a child (ECHILD); one still running stays.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        int st = 0;
        const pid_t r = ::waitpid(list[i].pid, &st, WNOHANG);
        if (r == list[i].pid || (r < 0 && errno == ECHILD))
            list.removeAt(i);
    }
}

// Looks after a tool left running: a timer collects it once it ends.
void keepRunning(const QString &file, pid_t pid)
{
    runningUpdates().append({fileKey(file), pid});
    // A single timer serves the program's life, parented to the application object and made only
    // when one exists. It polls every 500 ms, stops itself once the list is empty, and each new
    // tool restarts it.
    static QTimer *reaper = nullptr;
    if (!reaper && QCoreApplication::instance()) {
        reaper = new QTimer(QCoreApplication::instance());
        QObject::connect(reaper, &QTimer::timeout, reaper, [] {
            reapUpdates();
            if (runningUpdates().isEmpty())
                reaper->stop();
        });
    }
    if (reaper)
        reaper->start(500);
}

// Starts the tool as a process of its own: it is never stopped by this
// program, not when the wait ends and not when the program ends, since an
// update cut short leaves the file half-changed. input goes to its standard
// input (written before the start, so nothing can block or break on it);
// its output is thrown away. -1 with why when it cannot be started.
pid_t startTool(const QString &tool, const QStringList &args, const QByteArray &input, QString &why)
{
    int in[2];
    // Both ends are close-on-exec, so the child keeps only the copy duplicated onto descriptor 0.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // The input is written in one call; a short or failed write closes both ends and reports the
    // reason.
    if (!input.isEmpty() && ::write(in[1], input.constData(), size_t(input.size())) != input.size()) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(in[0]);
        ::close(in[1]);
        return -1;
    }
    ::close(in[1]);

    // argBytes keeps the encoded strings alive while argv points into them; argv[0] is the tool
    // path itself.
    QList<QByteArray> argBytes;
    argBytes << QFile::encodeName(tool);
    for (const QString &a : args)
        argBytes << QFile::encodeName(a);
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input becomes the pipe's read end, and standard output and error go to /dev/null.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own: a stop key pressed at the program's terminal
    // does not reach the tool either.
    sigset_t none;
    // An empty mask is set so the tool starts with no signals blocked, whatever this thread
    // blocks.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc) below.
    const int rc = ::posix_spawn(&pid, argBytes.first().constData(), &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    if (rc != 0) {
        why = QString::fromLocal8Bit(std::strerror(rc));
        return -1;
    }
    return pid;
}

} // namespace

bool StructUpdateRunning(const QString &path)
{
    // Ended tools are collected first, so a finished update no longer keeps its file closed.
    reapUpdates();
    const QString key = fileKey(path);
    for (const RunningUpdate &u : std::as_const(runningUpdates()))
        if (u.file == key)
            return true;
    return false;
}

QString StructUpdateRunningMessage(const QString &fileName)
{
    return QStringLiteral("Aktualizacja struktury bazy danych: ") + fileName
           + QStringLiteral(" jeszcze trwa. Spróbuj otworzyć bazę ponownie za chwilę.");
}

bool BaseStructUpdate(const QString &dbPath, const QString &fileName, const QString &password)
{
    const QString tool = ZendorPath();
    if (tool.isEmpty()) {
        MsgBox(QStringLiteral("Nie można zlokalizować programu Zendor (Zendor.exe). Plik ten powinien znajdować "
                              "się w katalogu programów pakietu ORB: ")
                   + Program().folderPakiet,
               MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    DbStatusText(QStringLiteral("Aktualizacja struktury bazy: ") + fileName
                 + QStringLiteral("... (proszę nie przerywać działania programu)"));
    BusyCursor busy;
    pid_t pid = 0;
    try {
        // Set to "?" before the start, so only an "Ok" or "Error" written after this point counts
        // as an answer.
        RegValueSave(ZendorKey(), ZendorStatusValue(), QStringLiteral("?"));
        auto status = [] { return RegKeyValueGet(ZendorKey(), ZendorStatusValue()).value_or(QString()); };
        auto answered = [](const QString &s) { return s == QLatin1String("Ok") || s == QLatin1String("Error"); };

        QStringList args;
        QByteArray input;
        // The password goes on the tool's standard input, never on its command line.
        if (!password.isEmpty()) {
            args << QStringLiteral("--password") << QStringLiteral("-");
            input = password.toUtf8() + '\n';
        }
        // The database path travels as a single argument with the prefix "A|".
        args << QStringLiteral("A|") + dbPath;
        QString why;
        const pid_t started = startTool(tool, args, input, why);
        // A failed start is raised and lands in the catch below, whose label then shows pid 0.
        if (started <= 0)
            Raise(ErrNo::General, QStringLiteral("Nie można uruchomić programu %1 (%2).").arg(tool, why));
        pid = started;

        // Wait with the event loop running: read the answer a few times a
        // second, stop early when the tool ends, give up waiting at the time
        // limit. The tool itself is never stopped.
        bool ended = false;
        // Remembers once the tool has been collected, so later calls never wait on an already
        // collected pid.
        auto reap = [&] {
            int st = 0;
            if (!ended && ::waitpid(pid, &st, WNOHANG) == pid)
                ended = true;
            return ended;
        };
        QEventLoop loop;
        QTimer poll;
        // Every 100 ms the loop is left on an answer or on the tool's end; the single-shot limit
        // leaves it otherwise.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answered(status()) || reap())
                loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(100);
        limit.start(g_updateTimeout);
        // Checked once before the loop, so an answer or an exit already present skips the wait.
        if (!answered(status()) && !reap())
            loop.exec();
        poll.stop();
        limit.stop();

        const QString answer = status();
        if (!reap()) {
            // An answered tool is given a moment to end; one still at work is
            // left to finish, and the file stays closed to us until it has.
            for (int i = 0; i < 50 && answered(answer) && !reap(); ++i)
                ::usleep(20000);
            // A tool not collected by now, answered or not, goes to keepRunning, and
            // StructUpdateRunning refuses this file until it ends.
            if (!ended)
                keepRunning(dbPath, pid);
        }
        // Success rests on the answer alone, even when the tool was left running.
        if (answer == QLatin1String("Ok")) {
            DbStatusText(QString());
            return true;
        }
        busy.restore();
        // Still running without an answer, the user is told the update goes on. An "Error" answer,
        // or a tool that ended without answering, gets the failure message.
        if (!ended && !answered(answer)) {
            MsgBox(StructUpdateRunningMessage(fileName), MsgButtons::Ok, MsgIcon::Information);
        } else {
            MsgBox(QStringLiteral("Aktualizacja bazy: ") + fileName
                       + QStringLiteral(" nie powiodła się. Aby sprawdzić przyczynę błędu uruchom program Zendor, "
                                        "wybierz opcję: Aktualizuj, napraw bazę."),
                   MsgButtons::Ok, MsgIcon::Critical);
        }
        DbStatusText(QString());
        return false;
    } catch (const Error &e) {
        DbStatusText(QString());
        busy.restore();
        ErrorReport(QStringLiteral("BaseStructUpdate:") + QString::number(pid), e);
    }
    return false;
}

} // namespace lumo
