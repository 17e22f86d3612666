#include "core/longwork.h"

#include "core/database.h"

#include <QFile>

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

} // namespace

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
        // Whatever the hook lets run meets the connection refused.
        const DatabaseYield yield(m_db);
        hook()(m_what, done, m_total);
    }
    m_slice.start();
}

} // namespace lumo
