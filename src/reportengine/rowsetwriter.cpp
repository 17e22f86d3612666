// The writer thread of a printout's set (rowsetstore.h): the batches the
// reads queue, written to the store; the sort and the patches run here too;
// whatever a job of it throws becomes the set's failure.
#include "reportengine/rowsetstore.h"

#include <chrono>

namespace lumo::report {

using namespace setstore;

// Inserts a batch's rows (on the writer's thread); false when the store
// refused one (its code and words kept for the set's thread).
bool RowSet::Store::writeBatch(const Batch &b, int &code, QString &why)
{
    const auto inserted = [&] {
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (rc == SQLITE_DONE)
            return true;
        code = rc & 0xff;
        why = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    };
    // The batch is one block; in the key's walk each row's order's values
    // (after its columns) go to the order kept in memory instead.
    const int n = int(names.size());
    const int m = b.rows > 0 ? int(b.cells.size()) / b.rows : 0;
    const quint32 rows = quint32(b.rows);
    block.assign(reinterpret_cast<const char *>(&rows), sizeof rows);
    const Cell *cell = b.cells.data();
    for (int r = 0; r < b.rows; ++r) {
        for (int i = 0; i < n; ++i, ++cell)
            appendValue(block, cell->type, cell->i, cell->f, b.bytes.data() + cell->at, cell->bytes);
        if (m > n) {
            orderValues.resize(size_t(m - n));
            for (int i = 0; i < m - n; ++i, ++cell)
                orderValues[size_t(i)] = walkValue(*cell, b.bytes);
            order.append(orderValues.data());
        }
    }
    sqlite3_bind_int64(insert, 1, b.first);
    sqlite3_bind_blob(insert, 2, block.data(), int(block.size()), SQLITE_STATIC);
    return inserted();
}

// A job's outcome: its failure kept for the set's own thread (the lock held).
void RowSet::Store::keepFailure(int code, const QString &why, std::optional<Error> &error)
{
    if (error) {
        writeCode = SQLITE_ERROR;
        writeError = std::move(error);
    } else if (code != SQLITE_OK) {
        writeCode = code;
        writeWhy = why;
    }
}

void RowSet::Store::writerLoop()
{
    writingFor = this;
    std::unique_lock<std::mutex> lock(mx);
    for (;;) {
        cv.wait(lock, [this] { return stopping || !queued.empty() || sortAsked; });
        if (queued.empty() && stopping)
            return;
        int code = SQLITE_OK;
        QString why;
        std::optional<Error> error;
        if (queued.empty()) {
            // Every batch is written: the rows take their places.
            sortAsked = false;
            sorting = true;
            const bool write = writeCode == SQLITE_OK;
            lock.unlock();
            if (write)
                safely([&] { return sortRows(code, why); }, code, why, error);
            lock.lock();
            sorting = false;
            sorted = true;
            keepFailure(code, why, error);
            cv.notify_all();
            continue;
        }
        std::unique_ptr<Batch> b = std::move(queued.front());
        queued.pop_front();
        // After a failure the rest is dropped: the set fails.
        const bool write = writeCode == SQLITE_OK;
        writing = true;
        lock.unlock();
        if (write)
            safely(
                [&] {
                    return b->emptied           ? emptyRows()
                           : b->changes.empty() ? writeBatch(*b, code, why)
                                                : applyChanges(b->changes);
                },
                code, why, error);
        lock.lock();
        writing = false;
        keepFailure(code, why, error);
        // Written batches are filled again (their room kept): no more
        // of them than the queue holds, and the two being filled.
        if (spare.size() < QueuedBatches + 2)
            spare.push_back(std::move(b));
        cv.notify_all();
    }
}

// The writer's failure, if any, raised here.
void RowSet::Store::raiseWritten(std::unique_lock<std::mutex> &lock)
{
    if (writeCode == SQLITE_OK)
        return;
    if (writeError) {
        const Error e = *writeError;
        lock.unlock();
        throw e;
    }
    const int code = writeCode;
    const QString why = writeWhy;
    lock.unlock();
    writeFailed(code, why);
}

// The batch being filled goes to the writer (`wait`: waiting while the
// queue is full; else, when it is full, the batch stays the one being
// filled).
void RowSet::Store::flush(bool wait)
{
    if (!pending || pending->rows == 0)
        return;
    std::unique_lock<std::mutex> lock(mx);
    const size_t bound = longRead ? LongReadBatches : QueuedBatches;
    if (wait)
        cv.wait(lock, [&] { return queued.size() < bound || writeCode != SQLITE_OK; });
    raiseWritten(lock);
    if (queued.size() >= bound)
        return;
    queued.push_back(std::move(pending));
    if (!writer.joinable())
        writer = std::thread([this] { writerLoop(); });
    cv.notify_all();
}

// Every row taken goes (the set begins again): the batches not written
// yet are dropped, and the writer empties the store in its turn, after
// the batch it holds, while this thread goes on (the rows it takes next
// are written after). Raises the writer's failure.
void RowSet::Store::emptyStore()
{
    if (pending)
        pending->clear();
    std::unique_lock<std::mutex> lock(mx);
    raiseWritten(lock);
    std::unique_ptr<Batch> b;
    for (std::unique_ptr<Batch> &dropped : queued) {
        if (!b)
            b = std::move(dropped);
        else if (spare.size() < QueuedBatches + 2)
            spare.push_back(std::move(dropped));
    }
    queued.clear();
    if (!b && !spare.empty()) {
        b = std::move(spare.front());
        spare.pop_front();
    }
    if (!b)
        b = std::make_unique<Batch>();
    b->clear();
    b->emptied = true;
    queued.push_back(std::move(b));
    if (!writer.joinable())
        writer = std::thread([this] { writerLoop(); });
    cv.notify_all();
}

// The writer's part of emptyStore: the store's rows and the order kept
// beside them.
bool RowSet::Store::emptyRows()
{
    exec("DELETE FROM zbior.w");
    order.clear();
    return true;
}

// Every row copied is in the store and the writer is idle: the store's
// connection is this thread's again. Raises the writer's failure.
void RowSet::Store::drain()
{
    flush();
    std::unique_lock<std::mutex> lock(mx);
    cv.wait(lock, [this] { return queued.empty() && !writing; });
    raiseWritten(lock);
}

// After a failure: whatever waits for the writer is dropped, and the
// writer is let finish its batch.
void RowSet::Store::quiet()
{
    pending.reset();
    std::unique_lock<std::mutex> lock(mx);
    queued.clear();
    cv.wait(lock, [this] { return !writing; });
}

void RowSet::Store::stopWriter()
{
    {
        std::lock_guard<std::mutex> lock(mx);
        stopping = true;
        queued.clear();
    }
    cv.notify_all();
    if (writer.joinable())
        writer.join();
}

// The last row is read: the set is whole, or, read in its key's order,
// whole once the writer has sorted it (`waitSorted`).
void RowSet::Store::finish()
{
    drain();
    if (walk == Walk::Key && !placed) {
        handed = true;
        std::lock_guard<std::mutex> lock(mx);
        sortAsked = true;
        if (!writer.joinable())
            writer = std::thread([this] { writerLoop(); });
        cv.notify_all();
        return;
    }
    exec("COMMIT");
    whole = true;
    stopWriter();
}

// Waits for the writer's sort (at most `ms`, -1 as long as it takes);
// true once the set is whole. Raises the sort's failure.
bool RowSet::Store::waitSorted(int ms)
{
    {
        std::unique_lock<std::mutex> lock(mx);
        const auto done = [this] { return sorted; };
        if (ms < 0)
            cv.wait(lock, done);
        else if (!cv.wait_for(lock, std::chrono::milliseconds(ms), done))
            return false;
        raiseWritten(lock);
    }
    count = held;
    whole = true;
    stopWriter();
    return true;
}

// Runs a step of the take; a failure fails the set for good: every
// later use raises it again.
// Waits until the writer is idle, raising nothing (a reader letting go
// of its statement).
void RowSet::Store::idle()
{
    std::unique_lock<std::mutex> lock(mx);
    cv.wait(lock, [this] { return queued.empty() && !writing; });
}

} // namespace lumo::report
