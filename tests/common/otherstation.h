#pragma once
// Another station working on the same database file: a child process of the
// test program (class TstOtherStation) that opens the file and either holds
// it or saves into it, told what to do by this side.
//
// Holding: it begins a write transaction, runs a script in it, tells the test
// it holds the lock and commits when let go (letGo(), or after holdMs). A
// save the test starts meanwhile asks its questions against the old state and
// meets the other station's change at its lock. Held as Read, the station
// instead steps a query (the script) to its first row and keeps it there (a
// list left reading: no other station can commit); as Exclusive it begins
// with BEGIN EXCLUSIVE (a commit under way: no other station can even read).
//
// Saving: it saves cash documents (through the program's own save, or a
// script of plain SQL) one after the other: a given number and then ends,
// or on and on until stopped, or one each time the test asks. It reports
// each save, and what it did in the end; how long a save waited is logged
// for the reader, never a bound (a loaded machine is slow, not wrong).
//
// Nothing here is timed: every wait is for the station's own answer or its
// end (CTest's limit ends a test that hangs).
#include "core/database.h"

#include <QDate>
#include <QString>
#include <memory>

class QProcess;
class QProcessEnvironment;

namespace lumotest {

// What one save of a saving station writes.
struct StationSave {
    // Through the program's own save: a cash document of this kind and
    // amount into the file's first register, dated `date`, its remark
    // `note` followed by the save's ordinal (1, 2, ...) when note is set.
    QString kind = QStringLiteral("KP");
    QString amount = QStringLiteral("10");
    QDate date;
    QString note;
    // Or, when set, this SQL in a transaction of its own, each "?" bound to
    // the save's ordinal.
    QString sql;
    // Or, when valid, the month of this day closed through the program's
    // closing (the first save; the second reopens it, and so on by turns).
    QDate closing;
};

// What a saving station did.
struct StationReport {
    bool ended = false;   // the station ended well and said what it did
    int saved = 0;        // saves that went through
    int refused = 0;      // saves that failed (a message or an error)
    qint64 longestMs = 0; // the longest one save took: for the log only
    QString output;       // the station's report (its refusals among it)
};

class OtherStation {
public:
    enum class Hold { Write, Read, Exclusive };
    // holdMs for a station that holds until letGo() (or its end).
    static constexpr int UntilLetGo = -1;
    // count for a station that saves on and on until stop().
    static constexpr int Continuous = -1;

    // A holding station: starts it and waits until it holds the lock with
    // the script run (started() false when it never got there).
    OtherStation(const QString &path, const QString &script, int holdMs = 700, const QString &password = QString(),
                 Hold hold = Hold::Write);
    // A saving station: count > 0 saves that many at once and ends,
    // Continuous saves every few milliseconds until stop(), 0 saves only
    // when told (saveOnce()). Waits until it has opened the file.
    OtherStation(const QString &path, const StationSave &save, int count);
    ~OtherStation();
    OtherStation(const OtherStation &) = delete;
    OtherStation &operator=(const OtherStation &) = delete;

    bool started() const { return m_started; }
    QString output() const { return m_output; }

    // A holding station commits (or ends its read) now.
    void letGo();
    // Lets a holding station go and waits for its end; true when it ended well.
    bool finish();

    // A saving station: one save now (true when it went through, else the
    // reason in `why`); pause() returns once no save of it is under way
    // and none starts until resume().
    bool saveOnce(QString *why = nullptr);
    void pause();
    void resume();
    // Ends a saving station (or waits for the end of a counted one) and
    // says what it did.
    StationReport stop();

private:
    void launch(const QProcessEnvironment &env);
    void tell(const char *command);
    // Reads the station's output until a line starting with `line`; that
    // line (empty when the station ended first).
    QString waitFor(const QByteArray &line);

    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
    QString m_output;
    QByteArray m_unread; // output not yet matched by waitFor()
};

// Lets a holding station (holdMs UntilLetGo) go once this station waits for
// it: when the wait is told to the wait hook (`at`, after the hook in place
// before, which still runs). A save that meets the station so asks its
// questions against the old state and meets the change at its lock, however
// slow the machine; waited() shows that it did wait.
class LetGoWhenWaitedFor {
public:
    explicit LetGoWhenWaitedFor(OtherStation &station, lumo::DatabaseWait at = lumo::DatabaseWait::Begins);
    ~LetGoWhenWaitedFor();
    LetGoWhenWaitedFor(const LetGoWhenWaitedFor &) = delete;
    LetGoWhenWaitedFor &operator=(const LetGoWhenWaitedFor &) = delete;
    bool waited() const { return m_waited; }

private:
    lumo::DatabaseWaitHook m_previous;
    bool m_waited = false;
};

// The file is held by no connection at all, this process's included: a
// connection of its own with no busy wait takes the file exclusively at
// once (a read left open anywhere, or a write, stops it). Empty when free,
// else what stopped it. For "this station holds nothing between two
// actions", with every other station quiet.
QString FileHeldBy(const QString &path, const QString &password = QString());

} // namespace lumotest

#define LUMO_VERIFY_FILE_FREE(...)                                                                                     \
    do {                                                                                                               \
        const QString held_ = lumotest::FileHeldBy(__VA_ARGS__);                                                       \
        QVERIFY2(held_.isEmpty(), qPrintable(QStringLiteral("the file is held: ") + held_));                           \
    } while (false)
