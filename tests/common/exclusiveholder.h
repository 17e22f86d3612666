#pragma once
// Another station in the middle of a long write, inside the test process: a
// second connection, on a thread of its own, holding the file with BEGIN
// EXCLUSIVE (no other station can even read) until holdMs after it got it,
// or until let go. holding() says whether it still holds the file now, so a
// test judges by what happened (the action was refused while the file was
// still held) rather than by a clock.
#include "core/database.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace lumotest {

class ExclusiveHolder {
public:
    ExclusiveHolder(const QString &path, int holdMs, const QString &password = QString())
    {
        m_thread = std::thread([this, path, holdMs, password] {
            std::unique_ptr<lumo::Database> db;
            try {
                lumo::OpenOptions o;
                o.password = password;
                db = lumo::Database::open(path, o);
                db->executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
            } catch (const lumo::Error &) {
                db.reset();
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_holding = db != nullptr;
            m_started = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return m_letGo; });
            if (db)
                db->rollback();
            m_holding = false;
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    ~ExclusiveHolder()
    {
        letGo();
        m_thread.join();
    }
    bool holding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false, m_holding = false, m_letGo = false;
};

} // namespace lumotest
