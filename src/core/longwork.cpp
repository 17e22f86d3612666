#include "core/longwork.h"

#include "core/database.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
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

qint64 &heldBytes()
{
    static qint64 bytes = LongWorkHeldBytes;
    return bytes;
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

// Runs `aside` on a thread of its own while this one tells the hook, about
// every 10 ms, `what, done, total` (the window paints and answers, the
// connection refused to everything else); returns once `aside` has
// returned, with the hook's first exception (it is not told again after
// one). Without a thread to be had `aside` runs here. `aside` throws nothing.
std::exception_ptr TurnWhile(Database &db, const std::function<void()> &aside, LastTold told)
{
    std::mutex m;
    std::condition_variable cv;
    bool over = false;
    std::thread thread;
    try {
        thread = std::thread([&] {
            aside();
            const std::lock_guard<std::mutex> lock(m);
            over = true;
            cv.notify_one();
        });
    } catch (...) {
        aside(); // no thread to be had
        return nullptr;
    }
    std::exception_ptr thrown;
    for (;;) {
        if (!thrown) {
            try {
                const DatabaseYield yield(db);
                hook()(told.what, told.done, told.total);
            } catch (...) {
                thrown = std::current_exception();
            }
        }
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return over; }))
            break;
    }
    thread.join();
    return thrown;
}

} // namespace

bool LongWorkShown() { return bool(hook()); }

bool CommitTurning(Database &db, const std::function<void()> &commit)
{
    if (!hook()) {
        commit();
        return false;
    }
    // The commit goes on whatever the hook threw: the work is done.
    const bool telling = !TurnWhile(db, commit, lastTold());
    if (telling)
        LongWorkLineOver(db);
    return telling;
}

void LongWorkLineOver(Database &db)
{
    if (!hook())
        return;
    try {
        const DatabaseYield yield(db);
        hook()(lastTold().what, -1, lastTold().total);
    } catch (...) {
    }
}

int setLongWorkSlice(int ms) { return std::exchange(sliceMs(), ms); }

qint64 setLongWorkHeldBytes(qint64 bytes) { return std::exchange(heldBytes(), bytes); }

LongWorkHook setLongWorkHook(LongWorkHook h) { return std::exchange(hook(), std::move(h)); }

// The memory the cache uses now (its pages, clean and changed, with what
// the engine keeps beside each).
static qint64 CacheBytes(Database &db)
{
    int now = 0, peak = 0;
    if (sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &now, &peak, 0) != SQLITE_OK)
        return 0;
    return now;
}

LongWorkProgress::LongWorkProgress(Database &db, QString what, qint64 total)
    : m_db(db), m_what(std::move(what)), m_total(total)
{
    m_slice.start();
    // Shown work in a transaction keeps every page it changes in the cache
    // until its commit, up to the bound (LongWorkHeldBytes; the engine's
    // threshold of spilling and the cache's size raised to it, in KiB),
    // instead of writing them into the file, which takes the file's
    // exclusive lock: until the commit other stations read the file as it
    // was. (The cache's size too: the changed pages count in it, and in a
    // cache of the usual size they would leave no room for the pages the
    // work reads, each read again from the file.) Both stay raised until
    // the transaction ends (Database::endHeldPages): lowered earlier, the
    // save's rest would spill the held pages at its next read. A
    // connection that spills nothing already is left as it is.
    if (hook() && db.handle() && db.inTransaction() && !db.m_pagesHeld) {
        const auto pragma = [&](const char *sql) -> std::optional<qint64> {
            sqlite3_stmt *st = nullptr;
            std::optional<qint64> v;
            if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return v;
        };
        const std::optional<qint64> spill = pragma("PRAGMA main.cache_spill");
        const std::optional<qint64> size = pragma("PRAGMA main.cache_size");
        const std::optional<qint64> page = pragma("PRAGMA main.page_size");
        if (spill && *spill > 0 && size && page) {
            // (The cache is never made smaller than it is.)
            const qint64 sizeKib = *size < 0 ? -*size : *size * *page / 1024;
            const QByteArray kib = QByteArray::number(std::max<qint64>(1, heldBytes() / 1024));
            const QByteArray held = "PRAGMA main.cache_spill = -" + kib + "; PRAGMA main.cache_size = -"
                                    + QByteArray::number(std::max<qint64>(sizeKib, heldBytes() / 1024));
            db.m_pagesHeld = sqlite3_exec(db.handle(), held.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            db.m_cacheSizeBefore = *size;
        }
    }
}

LongWorkProgress::~LongWorkProgress()
{
    if (m_told == 0 || !hook())
        return;
    // Work inside a transaction that it told in: the line stays until the
    // transaction has ended, written whole (its commit tells the last
    // progress again as the window turns) or undone; the user never sees
    // an empty line while the file is not yet whole.
    if (m_db.m_longWorkTold && m_db.inTransaction()) {
        m_db.m_longWorkLineKept = true;
        return;
    }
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

int LongWorkProgress::fileToWriteBack(const char *suffix, int &cached)
{
    if (!m_db.inTransaction() || cached == -2)
        return -1;
    // The file as the connection names it (a full path, whatever the
    // current folder is now; the journal's name is the file's with
    // "-journal" after it), and the connection's own descriptor of it,
    // looked for once and checked before each use.
    struct stat want {};
    const char *name = m_db.handle() ? sqlite3_db_filename(m_db.handle(), "main") : nullptr;
    if (!name || !*name || ::stat((QByteArray(name) + suffix).constData(), &want) != 0) {
        if (!*suffix) // (a journal not made yet is looked for again)
            cached = -2;
        return -1;
    }
    struct stat st {};
    if (cached < 0 || ::fstat(cached, &st) != 0 || st.st_dev != want.st_dev || st.st_ino != want.st_ino)
        cached = ConnectionsDescriptor(want);
    return cached >= 0 ? cached : -1;
}

void LongWorkProgress::tell(qint64 done)
{
    m_sinceCheck = 0;
    const int file = fileToWriteBack("", m_file);
    if (!hook()) {
        if (file >= 0)
            ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
        m_slice.start();
        return;
    }
    ++m_told;
    if (m_db.inTransaction() && CacheBytes(m_db) < heldBytes() / 4 * 3) {
        // Its transaction's commit lets the window answer too.
        m_db.m_longWorkTold = true;
        lastTold() = {m_what, done, m_total};
        // The work's pages stay in the cache: nothing is written, the file
        // is not held; whatever the hook lets run meets the connection
        // refused. The journal (the pages as they were, written as the work
        // changed them) is handed to the system to write to the disk (not
        // waited for), so that the commit's sync of it finds little left.
        const int journal = fileToWriteBack("-journal", m_journal);
        if (journal >= 0)
            ::sync_file_range(journal, 0, 0, SYNC_FILE_RANGE_WRITE);
        const DatabaseYield yield(m_db);
        hook()(m_what, done, m_total);
    } else if (m_db.inTransaction()) {
        m_db.m_longWorkTold = true;
        lastTold() = {m_what, done, m_total};
        // Past three quarters of the cache's bound the pages written so far
        // go into the file (the journal synced first), so that no spill
        // writes them inside a slice, and the system is asked to begin
        // writing them to the disk, on a thread of its own while the window
        // turns: the waits for the disk are not the window's. From the
        // first such turn to the commit other stations cannot read the
        // file. Another station reading the file at that moment: nothing
        // waits, the pages stay in the cache for later.
        int rc = SQLITE_OK;
        sqlite3 *handle = m_db.handle();
        m_db.setUsedAside(true);
        const std::exception_ptr thrown = TurnWhile(
            m_db,
            [&] {
                rc = sqlite3_db_cacheflush(handle);
                if (file >= 0)
                    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
            },
            lastTold());
        m_db.setUsedAside(false);
        if (thrown)
            std::rethrow_exception(thrown);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            m_db.raise(rc);
    } else {
        // Whatever the hook lets run meets the connection refused.
        const DatabaseYield yield(m_db);
        hook()(m_what, done, m_total);
    }
    m_slice.start();
}

} // namespace lumo
