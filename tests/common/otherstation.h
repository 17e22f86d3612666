#pragma once
// Another station working on the same database file: a child process of the
// test program (class TstOtherStation) that opens the file, begins a write
// transaction, runs a script in it, tells the test it holds the lock, waits
// and only then commits. A save the test starts meanwhile asks its questions
// against the old state and meets the other station's change at its lock.
#include <QString>
#include <memory>

class QProcess;

namespace lumotest {

class OtherStation {
public:
    // Starts the station and waits until it holds the write lock with the
    // script run (false from started() when it never got there).
    OtherStation(const QString &path, const QString &script, int holdMs = 700, const QString &password = QString());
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
