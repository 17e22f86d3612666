#pragma once
// Another station working on the same database file: a child process of the
// test program (class TstOtherStation) that opens the file, begins a write
// transaction, runs a script in it, tells the test it holds the lock, waits
// and only then commits. A save the test starts meanwhile asks its questions
// against the old state and meets the other station's change at its lock.
// Held as Read, the station instead steps a query (the script) to its first
// row and keeps it there (a list left reading: no other station can commit);
// as Exclusive it begins with BEGIN EXCLUSIVE (a commit under way: no other
// station can even read).
#include <QString>
#include <memory>

class QProcess;

namespace lumotest {

class OtherStation {
public:
    enum class Hold { Write, Read, Exclusive };
    // Starts the station and waits until it holds the lock with the script
    // run (false from started() when it never got there).
    OtherStation(const QString &path, const QString &script, int holdMs = 700, const QString &password = QString(),
                 Hold hold = Hold::Write);
    ~OtherStation();
    bool started() const { return m_started; }
    // Waits for the commit; true when the station ended well.
    bool finish();
    QString output() const { return m_output; }

private:
    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
    QString m_output;
};

} // namespace lumotest
