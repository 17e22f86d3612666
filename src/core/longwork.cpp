#include "core/longwork.h"

#include "core/database.h"

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// The descriptor through which the connection itself has the file `want`
// open, found among the process's own (-2: none). The write-back never
// opens a descriptor of its own: closing any descriptor of the file would
// let go every lock this process holds on it, and another station could
// write into the file under our open transaction.
int ConnectionsDescriptor(const struct stat &want)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -2;
    const int own = ::dirfd(dir);
    int found = -2;
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || n == own)
            continue;
        struct stat st {};
        if (::fstat(int(n), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == want.st_dev && st.st_ino == want.st_ino) {
            found = int(n);
            break;
        }
    }
    ::closedir(dir);
    return found;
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
    if (!m_db.inTransaction() || m_file == -2)
        return;
    // The file as the connection names it (a full path, whatever the
    // current folder is now), and the connection's own descriptor of it,
    // looked for once and checked before each use.
    struct stat want {};
    const char *name = m_db.handle() ? sqlite3_db_filename(m_db.handle(), "main") : nullptr;
    if (!name || !*name || ::stat(name, &want) != 0) {
        m_file = -2;
        return;
    }
    struct stat st {};
    if (m_file < 0 || ::fstat(m_file, &st) != 0 || st.st_dev != want.st_dev || st.st_ino != want.st_ino)
        m_file = ConnectionsDescriptor(want);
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
