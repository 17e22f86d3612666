#include "core/longwork.h"

#include "core/database.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace lumo {

namespace {

LongWorkHook &hook()
{
    static LongWorkHook h;
    return h;
}

int &sliceMs()
{
    static int ms = LongWorkSliceMs;
    return ms;
}

// The progress long work told last (shown again during its commit).
struct LastTold {
    QString what;
    qint64 done = 0;
    qint64 total = -1;
};

LastTold &lastTold()
{
    static LastTold t;
    return t;
}

} // namespace

bool LongWorkShown() { return bool(hook()); }

void CommitTurning(Database &db, const std::function<void()> &commit)
{
    if (!hook()) {
        commit();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::thread aside;
    try {
        aside = std::thread([&] {
            commit();
            const std::lock_guard<std::mutex> lock(m);
            over = true;
            cv.notify_one();
        });
    } catch (...) {
        commit(); // no thread to be had
        return;
    }
    const LastTold told = lastTold();
    bool telling = true;
    const auto tell = [&](qint64 done) {
        if (!telling)
            return;
        try {
            const DatabaseYield yield(db);
            hook()(told.what, done, told.total);
        } catch (...) {
            telling = false; // the commit goes on: the work is done
        }
    };
    for (;;) {
        tell(told.done);
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return over; }))
            break;
    }
    aside.join();
    tell(-1);
}

int setLongWorkSlice(int ms) { return std::exchange(sliceMs(), ms); }

LongWorkHook setLongWorkHook(LongWorkHook h) { return std::exchange(hook(), std::move(h)); }

LongWorkProgress::LongWorkProgress(Database &db, QString what, qint64 total)
    : m_db(db), m_what(std::move(what)), m_total(total)
{
    m_slice.start();
}

LongWorkProgress::~LongWorkProgress()
{
    if (m_file >= 0)
        ::close(m_file);
    if (m_told == 0 || !hook())
        return;
    try {
        const DatabaseYield yield(m_db);
        hook()(m_what, -1, m_total);
    } catch (...) {
    }
}

void LongWorkProgress::check(qint64 done)
{
    m_sinceCheck = 0;
    if (m_slice.isValid() && m_slice.elapsed() < sliceMs())
        return;
    tell(done);
}

void LongWorkProgress::writeBack()
{
    if (!m_db.inTransaction())
        return;
    if (m_file == -1) {
        const QByteArray path = QFile::encodeName(m_db.path());
        m_file = path.isEmpty() ? -2 : ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_file < 0)
            m_file = -2;
    }
    if (m_file >= 0)
        ::sync_file_range(m_file, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void LongWorkProgress::tell(qint64 done)
{
    m_sinceCheck = 0;
    writeBack();
    if (hook()) {
        ++m_told;
        if (m_db.inTransaction()) {
            // Its transaction's commit lets the window answer too.
            m_db.m_longWorkTold = true;
            lastTold() = {m_what, done, m_total};
        }
        // Whatever the hook lets run meets the connection refused.
        const DatabaseYield yield(m_db);
        hook()(m_what, done, m_total);
    }
    m_slice.start();
}

} // namespace lumo
