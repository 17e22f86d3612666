/*
 * Runs a second station as a child copy of this test executable, started on the TstOtherStation
 * class, which opens the same database file and either holds a transaction or saves. The parent
 * passes the job through environment variables and talks in lines: orders on the child's standard
 * input ("go", "save", "pause", "resume", "stop"), answers on its output ("station ready", "save
 * <ms> ms saved|refused ...", "paused", "resumed", "station done ..."). waitFor reads those
 * answers, stop tallies them into a StationReport, LetGoWhenWaitedFor lets a held station go when
 * the program first waits, and FileHeldBy probes the file's locks with raw SQLite.
 */
#include "otherstation.h"
#include "testregistry.h"

#include "core/currency.h"
#include "core/database.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/zamkniecie.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <poll.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace lumotest {

namespace {
// The name of the variable that carries the file's path; a child without it skips.
const char *const kJob = "LUMO_OTHER_STATION"; // the file
const char *const kReady = "station ready";
const char *const kDone = "station done";
} // namespace

void OtherStation::launch(const QProcessEnvironment &env)
{
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // MergedChannels puts the child's error output into the stream waitFor scans, so its reasons
    // show in m_output.
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("-class"), QStringLiteral("TstOtherStation")});
    // A child that ends before saying it is ready leaves m_started false.
    m_started = !waitFor(kReady).isEmpty();
}

OtherStation::OtherStation(const QString &path, const QString &script, int holdMs, const QString &password, Hold hold)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kJob), path);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_SQL"), script);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_HOLD"), QString::number(holdMs));
    e.insert(QStringLiteral("LUMO_OTHER_STATION_KEY"), password);
    // The Hold value travels as its integer and is cast back in TstOtherStation::hold.
    e.insert(QStringLiteral("LUMO_OTHER_STATION_MODE"), QString::number(int(hold)));
    launch(e);
}

OtherStation::OtherStation(const QString &path, const StationSave &save, int count)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kJob), path);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_SAVES"), QString::number(count));
    e.insert(QStringLiteral("LUMO_OTHER_STATION_SQL"), save.sql);
    // An invalid closing date becomes an empty string, which the child reads back as invalid, so
    // it saves instead of closing months.
    e.insert(QStringLiteral("LUMO_OTHER_STATION_CLOSE"), save.closing.toString(Qt::ISODate));
    // saveOne reads these back by index: 0 kind, 1 amount, 2 date, 3 note.
    e.insert(QStringLiteral("LUMO_OTHER_STATION_DOC"),
             QStringList{save.kind, save.amount, save.date.toString(Qt::ISODate), save.note}.join(QLatin1Char('|')));
    launch(e);
}

OtherStation::~OtherStation()
{
    // Killed only while running, so a child that already ended keeps its exit status.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

// Scans the complete lines in m_unread for the first that starts with line, and drops it with all
// lines before it, so a later call never sees them. An unfinished last line waits for more output.
// Returns empty only when the child ended without that line.
QString OtherStation::waitFor(const QByteArray &line)
{
    for (;;) {
        qsizetype from = 0;
        for (qsizetype end; (end = m_unread.indexOf('\n', from)) >= 0; from = end + 1) {
            const QByteArray l = m_unread.mid(from, end - from);
            if (l.startsWith(line)) {
                m_unread.remove(0, end + 1);
                return QString::fromUtf8(l);
            }
        }
        // With m_unread "paused\nsav" and line "save ", "paused\n" is dropped and "sav" is kept
        // until the rest comes.
        m_unread.remove(0, from);
        // No clock: the station answers, or ends (and then says why).
        if (m_process->state() != QProcess::NotRunning)
            m_process->waitForReadyRead(-1);
        const QByteArray more = m_process->readAll();
        // An empty read from an ended child means the line will never come.
        if (more.isEmpty() && m_process->state() == QProcess::NotRunning)
            return QString();
        // m_output keeps all the output for reports and finish(); m_unread keeps only what has not
        // been scanned yet.
        m_output += QString::fromUtf8(more);
        m_unread += more;
    }
}

void OtherStation::tell(const char *command)
{
    // Nothing is written to an ended child, so tell does not block on it.
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->write(QByteArray(command) + '\n');
    m_process->waitForBytesWritten(-1);
}

void OtherStation::letGo() { tell("go"); }

bool OtherStation::finish()
{
    // In the save loop "go" matches no order and is ignored; a station held for a fixed time
    // leaves it unread.
    letGo(); // a station held until let go that was never let go

    // Its end may have been seen already (an event loop ran meanwhile):
    // waitForFinished() says false then, as the station is no longer running.
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(-1);
    const QByteArray rest = m_process->readAll();
    m_output += QString::fromUtf8(rest);
    m_unread += rest;
    // Besides a normal exit with code 0, the child's QTest summary must report no failed function.
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0
           && m_output.contains(QStringLiteral(", 0 failed"));
}

// Orders one save from a station in its order loop and waits for its "save" line; why gets that
// line, or all the output when the child ended first.
bool OtherStation::saveOnce(QString *why)
{
    tell("save");
    const QString line = waitFor("save ");
    if (why)
        *why = line.isEmpty() ? m_output : line;
    return line.contains(QStringLiteral(" saved"));
}

// Returns once the child confirms; the child reads orders only between saves, so a save under way
// finishes first and none starts afterwards.
void OtherStation::pause()
{
    tell("pause");
    waitFor("paused");
}

void OtherStation::resume()
{
    tell("resume");
    waitFor("resumed");
}

StationReport OtherStation::stop()
{
    tell("stop");
    StationReport r;
    const QString done = waitFor(kDone);
    // ended needs both the "station done" line and a clean finish().
    r.ended = finish() && !done.isEmpty();
    r.output = m_output;
    // "save 37 ms refused ..." gives 37 for longestMs and counts one refusal; the longest of all
    // the lines is kept.
    static const QRegularExpression line(QStringLiteral("^save (\\d+) ms (\\w+)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(m_output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r.longestMs = qMax(r.longestMs, m.captured(1).toLongLong());
        (m.captured(2) == QLatin1String("saved") ? r.saved : r.refused)++;
    }
    qInfo("the other station: %d saves, %d refused, the longest took %lld ms", r.saved, r.refused, r.longestMs);
    return r;
}

LetGoWhenWaitedFor::LetGoWhenWaitedFor(OtherStation &station, lumo::DatabaseWait at)
{
    // Passes every wait on to the hook it replaced, then lets the station go on the first wait of
    // kind at only; later waits pass through.
    m_previous = lumo::setDatabaseWaitHook([this, &station, at](lumo::DatabaseWait w) {
        if (m_previous)
            m_previous(w);
        if (w == at && !m_waited) {
            m_waited = true;
            station.letGo();
        }
    });
}

LetGoWhenWaitedFor::~LetGoWhenWaitedFor() { lumo::setDatabaseWaitHook(m_previous); }

// Opens its own connection with no busy wait and tries BEGIN EXCLUSIVE: empty when that succeeds.
// Otherwise it returns the error text, and a BEGIN IMMEDIATE that still succeeds shows that the
// other connection only reads.
QString FileHeldBy(const QString &path, const QString &password)
{
    sqlite3 *h = nullptr;
    QString held;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        held = QStringLiteral("cannot open %1").arg(path);
    } else {
        if (!password.isEmpty()) {
            const QByteArray key = password.toUtf8();
            // The key is set before any statement, as SQLCipher requires for an encrypted file.
            sqlite3_key(h, key.constData(), int(key.size()));
        }
        sqlite3_busy_timeout(h, 0); // no wait: held or not, at once
        // EXCLUSIVE: refused while any connection reads (SHARED) or writes.
        char *error = nullptr;
        if (sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK) {
            held = QString::fromUtf8(error ? error : sqlite3_errmsg(h));
            if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                held += QStringLiteral(" (a read is open)");
            else
                held += QStringLiteral(" (a write is under way)");
        }
        sqlite3_free(error);
        // Ends whichever BEGIN succeeded; its result is not checked.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Also called when the open failed, since SQLite may still hand back a handle then.
    sqlite3_close(h);
    return held;
}

} // namespace lumotest

namespace {

// The station's orders, a line each on its standard input ("go", "save",
// "pause", "resume", "stop"); waits at most waitMs for one (-1: until one
// comes), empty when none came or the input ended ("eof").
QByteArray nextOrder(int waitMs)
{
    // A timeout or a poll error gives an empty result, which the save loop reads as "no order".
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, waitMs) <= 0)
        return {};
    QByteArray line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing past the newline is taken from standard input.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // End of input with nothing read gives "eof", which ends the save loop and lets a station
        // held until let go end its hold.
        if (n <= 0)
            return line.isEmpty() ? QByteArray("eof") : line;
        if (c == '\n')
            return line;
        line += c;
    }
}

void say(const QByteArray &line)
{
    // Flushed at once: the parent blocks on these lines, and output to a pipe would otherwise sit
    // in the buffer.
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

// The station itself, run only as the child of an OtherStation.
class TstOtherStation : public QObject {
    Q_OBJECT

    void hold(lumo::Database &db, const QString &script)
    {
        const auto mode = lumotest::OtherStation::Hold(qEnvironmentVariableIntValue("LUMO_OTHER_STATION_MODE"));
        const int holdMs = qEnvironmentVariableIntValue("LUMO_OTHER_STATION_HOLD");
        const auto holding = [holdMs] {
            say(lumotest::kReady);
            // Held until let go: any order line or the end of input ends the hold.
            if (holdMs == lumotest::OtherStation::UntilLetGo) {
                while (nextOrder(-1).isEmpty()) {
                }
            } else {
                QThread::msleep(holdMs);
            }
        };
        if (mode == lumotest::OtherStation::Hold::Read) {
            lumo::Statement st(db, script);
            // st lives until the function returns, so its statement stays open during the hold.
            QVERIFY(st.step()); // left on its first row: the read stays open
            holding();
            return;
        }
        if (mode == lumotest::OtherStation::Hold::Exclusive) {
            // The lock is taken before the script runs, so readers are shut out for the whole
            // hold.
            db.executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
            db.executeScript(script);
            holding();
            db.executeScript(QStringLiteral("COMMIT"));
            return;
        }
        // Otherwise an ordinary transaction, committed after the hold; how far it locks the file
        // depends on the script.
        lumo::Transaction t(db);
        db.executeScript(script);
        holding();
        t.commit();
    }

    // One save: through the program's save, or the script; "" when it went
    // through, else why not.
    static QString saveOne(lumo::Database &db, int ordinal)
    {
        const QString sql = qEnvironmentVariable("LUMO_OTHER_STATION_SQL");
        const QDate closing = QDate::fromString(qEnvironmentVariable("LUMO_OTHER_STATION_CLOSE"), Qt::ISODate);
        try {
            if (closing.isValid()) {
                // Odd ordinals call ZamknijMiesiac and even ones OtworzMiesiac on that month, so
                // saves alternate starting with the first.
                if (ordinal % 2)
                    lumo::ZamknijMiesiac(db, closing.month(), closing.year());
                else
                    lumo::OtworzMiesiac(db, closing.month(), closing.year());
                return QString();
            }
            if (!sql.isEmpty()) {
                lumo::Transaction t(db);
                // Each '?' is bound to the ordinal: the third save with two '?' binds (3, 3).
                db.execute(sql, QVariantList(sql.count(QLatin1Char('?')), ordinal));
                t.commit();
                return QString();
            }
            const QStringList doc = qEnvironmentVariable("LUMO_OTHER_STATION_DOC").split(QLatin1Char('|'));
            lumo::DokumentKasowy d;
            // Takes the smallest indrka in swrka.
            d.indrka = db.scalar(QStringLiteral("SELECT min(indrka) FROM swrka")).toLongLong();
            d.Inddok = doc.value(0);
            d.Numer = QStringLiteral("1"); // as proposed when the editor opened; taken afresh
            d.data = QDate::fromString(doc.value(2), Qt::ISODate);
            // "KP" gets Indopk 1, any other kind 2.
            d.Indopk = d.Inddok == QLatin1String("KP") ? 1 : 2;
            d.Dotyczy = QStringLiteral("Wpłata drugiego stanowiska");
            d.SaldoPocz = lumo::Currency(); // stale on purpose: the save carries the real one
            // The amount passed to OtherStation must be one Currency::parse accepts.
            d.Kwota = *lumo::Currency::parse(doc.value(1));
            d.SaldoKonc = d.Kwota;
            if (!doc.value(3).isEmpty())
                d.Uwagi = doc.value(3) + QString::number(ordinal);
            d.numerEdytowalny = false;
            lumo::ZapisOtoczenie env;
            env.userKey = QStringLiteral("AD");
            const lumo::ZapisWynik w = lumo::ZapiszDokumentKasowy(db, d, env);
            return w.status == lumo::ZapisStatus::Zapisano ? QString() : QStringLiteral("refused: ") + w.message;
        } catch (const lumo::Error &e) {
            return e.error().description;
        }
    }

    void save(lumo::Database &db)
    {
        const int count = qEnvironmentVariableIntValue("LUMO_OTHER_STATION_SAVES");
        int ordinal = 0, refused = 0;
        const auto one = [&] {
            QElapsedTimer t;
            t.start();
            const QString why = saveOne(db, ++ordinal);
            const qint64 ms = t.elapsed(); // for the log, never a bound
            refused += why.isEmpty() ? 0 : 1;
            // The line stop() parses: "save <ms> ms saved" or "save <ms> ms refused <why>".
            say(QStringLiteral("save %1 ms %2 %3")
                    .arg(ms)
                    .arg(why.isEmpty() ? QStringLiteral("saved") : QStringLiteral("refused"), why)
                    .toUtf8());
            return why.isEmpty();
        };
        // Ready comes before the first save, so the parent's constructor returns as the saves
        // begin.
        say(lumotest::kReady);
        if (count > 0) {
            // That many, one after the other; the first refusal ends it.
            for (int i = 0; i < count && one(); ++i) {
            }
        } else {
            // Continuous saves whenever 20 ms pass with no order; otherwise a save comes only on a
            // "save" order.
            bool running = count == lumotest::OtherStation::Continuous;
            for (;;) {
                const QByteArray order = nextOrder(running ? 20 : -1);
                if (order == "stop" || order == "eof")
                    break;
                if (order == "pause") {
                    running = false;
                    say("paused");
                } else if (order == "resume") {
                    running = count == lumotest::OtherStation::Continuous;
                    say("resumed");
                } else if (order == "save" || (order.isEmpty() && running)) {
                    one();
                }
            }
        }
        // "station done saves <saved> refused <refused>", the last line stop() waits for.
        say(QStringLiteral("%1 saves %2 refused %3")
                .arg(QLatin1String(lumotest::kDone))
                .arg(ordinal - refused)
                .arg(refused)
                .toUtf8());
    }

private slots:
    void station()
    {
        // Run directly like any test class, the variable is unset and the function skips.
        const QString path = qEnvironmentVariable(lumotest::kJob);
        if (path.isEmpty())
            QSKIP("runs only as another station started by lumotest::OtherStation");
        lumo::OpenOptions o;
        o.password = qEnvironmentVariable("LUMO_OTHER_STATION_KEY");
        auto db = lumo::Database::open(path, o);
        // Only the save constructor sets this variable, so it picks the mode.
        if (qEnvironmentVariableIsSet("LUMO_OTHER_STATION_SAVES"))
            save(*db);
        else
            hold(*db, qEnvironmentVariable("LUMO_OTHER_STATION_SQL"));
    }
};

LUMO_HELPER(TstOtherStation)

#include "otherstation.moc"
