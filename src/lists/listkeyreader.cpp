// The key reader of a list (ListModel, listmodel.h): the keys after the
// first page, read in short reads as the event loop turns (each going on
// after the last key read, core/orderedwalk.h), within the user's action
// when he needs the whole list, Ctrl+End's last page at once and the gap
// it leaves until the reads join it.
#include "lists/listmodel.h"

#include "core/orderedwalk.h"
#include "controls/databasewait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace lumo {

void ListModel::awaitPaintThenReadKeys()
{
    if (!m_readsAfterPaint) {
        scheduleMoreKeys(0);
        return;
    }
    // The rows shown first, then the other keys: the view's paint starts
    // the readings (painted), or the time it had for it runs out (a view
    // not shown paints nothing).
    m_paintAwaited = true;
    const quint64 generation = m_generation;
    QTimer::singleShot(kPaintWaitMs, this, [this, generation] {
        if (generation == m_generation)
            painted();
    });
}

void ListModel::painted()
{
    if (!m_paintAwaited)
        return;
    m_paintAwaited = false;
    scheduleMoreKeys(0);
}

void ListModel::readMoreKeys(int limit, int budgetMs)
{
    if (m_complete || !m_db || limit <= 0)
        return;
    // The rows after the last one read are, in the list's order: those equal
    // to it in every item before the last and after it in the last, then
    // those equal in every item before the one but last and after it in
    // that one, and so on. Each part is one range of an index serving the
    // order; equal is "IS NULL" for a Null value, and after a value is
    // "> v" ascending (Nulls come first), "< v" and then "IS NULL"
    // descending (Nulls come last); after a Null, ascending, "IS NOT NULL",
    // descending nothing.
    const int n = int(m_order.size());
    // The first item whose value moved since the list's first row (those
    // before it are mostly fixed by the conditions, a month's year and
    // month): a part equal to the last row in that item and more is a
    // handful of rows, found by the index of the equal items; its "after"
    // is kept from choosing an index of its own (unary plus), which would
    // walk a large range of it (a number's own index, for instance).
    int moved = 0;
    while (moved < n && moved < m_first.size() && m_first[moved] == m_last[moved])
        ++moved;
    std::vector<qint64> got;
    QVariantList last = m_last;
    const QString select = [this] {
        QStringList v;
        for (const WalkItem &w : m_order)
            v << w.expr;
        return v.join(QStringLiteral(", "));
    }();
    // A reading under a budget stops between two parts once the budget is
    // spent, and the next reading resumes at the part it stopped before:
    // the parts before it are empty, and the parts after it are the same
    // for the last row read (it is equal to the one they were made from in
    // every item before the part's).
    QElapsedTimer took;
    took.start();
    int statements = 0;
    bool filled = false, stopped = false;
    // Rows after the last one read and up to the list's last row are equal
    // to both in every item in which those two are equal. Among the items
    // that kept the first row's value (those the conditions fix, mostly),
    // the parts "after" in such an item are empty, and would cost a walk
    // over the whole list (the engine takes the conditions' equality on the
    // same column for its index): they are not read. (A row another station
    // adds after the list's last row in such an item is shown by the list's
    // next reading.)
    int same = 0;
    while (same < moved && same < m_lastRow.size()
           && (m_lastRow[same].isNull() ? m_last[same].isNull()
                                        : !m_last[same].isNull() && m_lastRow[same] == m_last[same]))
        ++same;
    const bool resumes = m_resumeItem >= 0 && m_resumeItem < n;
    // The statements step the key alone (as a bare read of the keys). The
    // order's values of the row a statement ends at by its limit (the
    // reading's next start) are read by its key while that statement still
    // stands on it (the same read of the file). A part read to its end
    // leaves its last row's key and the file's data version its statement
    // read at (asked while it stood on its first row: no read of its own);
    // should the reading stop after it, that row's values are read by its
    // key, and are its values as read when no other station committed
    // since (the version, asked in the same read, the same); else the
    // reading goes on to the next part.
    qint64 unvalued = kUnknown, unvaluedVersion = -1;
    const auto valuesOf = [&](qint64 key, qint64 version) {
        ListQuery q = m_source;
        q.conditions.append(ListCondition{m_keyExpr + QStringLiteral(" = ?"), {key}});
        Statement st(*m_db, q.sqlWithSelect(select));
        st.bindAll(q.params());
        if (!st.step() || (version >= 0 && dataVersion() != version))
            return false;
        for (int c = 0; c < n; ++c)
            last[c] = st.value(c);
        return true;
    };
    for (const WalkRange &range : WalkRangesAfter(m_order, m_last)) {
        if (range.item < same)
            break;
        if (resumes && (range.item > m_resumeItem || (range.item == m_resumeItem && range.part < m_resumeAfter)))
            continue; // read before the budget ran out
        if (budgetMs >= 0 && statements > 0 && took.elapsed() >= budgetMs
            && (unvalued == kUnknown || (unvaluedVersion >= 0 && valuesOf(unvalued, unvaluedVersion)))) {
            stopped = true;
            m_resumeItem = range.item;
            m_resumeAfter = range.part;
            break;
        }
        {
            // (With the index that serves the order named, none other can be
            // chosen.)
            const bool plain = range.item > moved && m_keysFrom.isEmpty();
            ListQuery q = m_source;
            q.conditions.append(ListCondition{plain ? range.plain : range.condition, range.values});
            const int asked = limit - int(got.size());
            int rows = 0;
            qint64 partVersion = -1;
            const auto read = [&](const QString &from) {
                q.from = from;
                // (No LIMIT: stepped no further than the rows asked. With
                // one, an order an index serves but for its last items has
                // the engine keep each run of rows equal in the first ones
                // in a table of its own, made anew for every run: a third
                // more than the steps themselves.)
                Statement st(*m_db, q.sqlWithSelect(m_order.back().expr) + QStringLiteral(" ORDER BY ") + m_orderText);
                st.bindAll(q.params());
                sqlite3_stmt *h = st.handle();
                while (rows < asked && st.step()) {
                    if (rows == 0 && budgetMs >= 0)
                        partVersion = dataVersion();
                    got.push_back(sqlite3_column_int64(h, 0));
                    // The statement's last row (as far as asked): the next
                    // reading's start. (Read by the key it just gave, in
                    // the same read: never missing.)
                    if (++rows == asked && !valuesOf(got.back(), -1))
                        throw Error(3021, QStringLiteral("Lumo"), QStringLiteral("Brak bieżącego rekordu."));
                }
            };
            if (m_keysFrom.isEmpty()) {
                read(m_source.from);
            } else {
                try {
                    read(m_keysFrom);
                } catch (const Error &e) {
                    // The index is gone (another station changed the file's
                    // schema): the engine chooses again, from now on.
                    if (IsDatabaseBusy(e.error()) || rows > 0)
                        throw;
                    m_keysFrom.clear();
                    read(m_source.from);
                }
            }
            ++statements;
            if (rows == asked) {
                // The reading is full: the next one goes on after its last row.
                filled = true;
                m_resumeItem = -1;
                break;
            }
            if (rows > 0) {
                unvalued = got.back();
                unvaluedVersion = partVersion;
                if (m_afterKeyPart)
                    m_afterKeyPart(unvalued);
            }
        }
    }
    ++m_chunksRead;
    // Every part read to its end: no row after the last one.
    const bool complete = !filled && !stopped;
    // A document another station moved, since it was read, from before the
    // last key read to after it comes again: the list holds it once (at its
    // first place), the rest of such changes is left to the next reading of
    // the list (the refresh, the window's own re-read).
    std::vector<qint64> fresh;
    fresh.reserve(got.size());
    {
        std::vector<qint64> sorted(got);
        std::sort(sorted.begin(), sorted.end());
        const bool repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        QSet<qint64> taken;
        for (const qint64 key : got) {
            if (std::binary_search(m_held.begin(), m_held.end(), key))
                continue;
            if (repeats) {
                if (taken.contains(key))
                    continue;
                taken.insert(key);
            }
            fresh.push_back(key);
        }
        if (!complete) {
            sorted = fresh;
            std::sort(sorted.begin(), sorted.end());
            // Put in where they belong: the held keys they pass over do
            // not move (keys read in descending order go before the first
            // one, into the room kept there; in ascending, after the last),
            // room made once for the rows counted.
            const size_t counted = m_count > qint64(m_held.size()) ? size_t(m_count) - m_held.size() : 0;
            if (!sorted.empty() && !m_held.empty() && sorted.back() < *m_held.begin()) {
                if (counted > 0)
                    m_held.reserveFront(counted + sorted.size());
                m_held.insert(m_held.begin(), sorted.begin(), sorted.end());
            } else if (!sorted.empty()) {
                if (counted > 0)
                    m_held.reserve(m_held.size() + counted + sorted.size());
                const size_t below =
                    size_t(std::lower_bound(m_held.begin(), m_held.end(), sorted.front()) - m_held.begin());
                const size_t mid = m_held.size();
                m_held.insert(m_held.end(), sorted.begin(), sorted.end());
                std::inplace_merge(m_held.begin() + below, m_held.begin() + mid, m_held.end());
            }
        }
    }
    got = std::move(fresh);
    // (Also when every key read was held already.)
    m_last = last;
    if (m_gapAt >= 0) {
        fillGap(got, complete);
        return;
    }
    if (m_unshown.empty() && m_count > 0 && size_t(m_count) > m_keys.size())
        m_keys.reserve(size_t(m_count) + size_t(limit)); // (grown once, not doubled over and over)
    m_unshown.insert(m_unshown.end(), got.begin(), got.end());
    // The rows read in the background are given to the view now and then,
    // not after each reading: each time it lays the grid out again and
    // repaints it, its header and its scroll bar. What the user's action
    // reads is shown at once.
    if (complete || budgetMs < 0 || !m_shownAt.isValid() || m_shownAt.elapsed() >= m_showRowsMs
        || (m_awaitedKey >= 0 && std::find(got.begin(), got.end(), m_awaitedKey) != got.end()))
        showReadKeys();
    if (complete) {
        m_complete = true;
        m_held.clear();
        m_held.shrink_to_fit();
        emit keysCompleted();
        emit keysArrived();
    }
}

void ListModel::showReadKeys()
{
    m_shownAt.start();
    if (m_unshown.empty())
        return;
    // A page kept short (the last one, read before its keys came) is read
    // again with them.
    if (m_rows % pageRows != 0)
        m_pages.remove(m_rows / pageRows);
    beginInsertRows(QModelIndex(), m_rows, m_rows + int(m_unshown.size()) - 1);
    m_keys.insert(m_keys.end(), m_unshown.begin(), m_unshown.end());
    m_rows = int(m_keys.size());
    m_unshown.clear();
    endInsertRows();
    emit keysArrived();
}

void ListModel::fillGap(const std::vector<qint64> &got, bool complete)
{
    // The keys read take the rows without a key, in order, until the first
    // key of the last page: there the two join (the rows left without a key
    // go, keys beyond the rows without one are added before the page).
    // Reading to the end without meeting the page joins it as well.
    size_t take = got.size();
    bool joined = complete;
    for (size_t j = 0; j < got.size(); ++j)
        if (m_tail.contains(got[j])) {
            take = j;
            joined = true;
            break;
        }
    const int from = m_gapAt;
    const int fill = int(qMin<size_t>(take, size_t(m_tailAt - m_gapAt)));
    std::copy(got.begin(), got.begin() + fill, m_keys.begin() + m_gapAt);
    m_gapAt += fill;
    const int extra = int(take) - fill;
    bool moved = false;
    if (extra > 0) {
        keepDrawnRows();
        beginInsertRows(QModelIndex(), m_tailAt, m_tailAt + extra - 1);
        m_keys.insert(m_keys.begin() + m_tailAt, got.begin() + fill, got.begin() + qsizetype(take));
        m_tailAt += extra;
        m_gapAt += extra;
        m_rows = int(m_keys.size());
        m_pages.clear();
        endInsertRows();
        moved = true;
    }
    if (joined && m_gapAt < m_tailAt) {
        keepDrawnRows();
        beginRemoveRows(QModelIndex(), m_gapAt, m_tailAt - 1);
        m_keys.erase(m_keys.begin() + m_gapAt, m_keys.begin() + m_tailAt);
        m_rows = int(m_keys.size());
        m_tailAt = m_gapAt;
        m_pages.clear();
        endRemoveRows();
        moved = true;
    }
    if (!moved && fill > 0) {
        // The pages over the rows that got their keys are read again.
        for (int page = from / pageRows; page <= (from + fill - 1) / pageRows; ++page)
            m_pages.remove(page);
        if (m_cols > 0)
            emit dataChanged(index(from, 0), index(from + fill - 1, m_cols - 1));
    }
    if (joined) {
        m_gapAt = -1;
        m_tail.clear();
        m_complete = true;
        m_held.clear();
        m_held.shrink_to_fit();
        emit keysCompleted();
    }
    if (joined || moved || fill > 0)
        emit keysArrived();
}

bool ListModel::countedRows(qint64 &total) const
{
    if (m_count < 0)
        return false;
    // Counted in the background: still the count while no commit changed
    // the list's rows since (this station's own writes included).
    if (writesOf(*m_db) != m_countWrites
        || (dataVersion() != m_countVersion && ScopeMayHaveChanged(m_countStamp, m_stamps.read(*m_db))))
        return false;
    total = m_count;
    return true;
}

void ListModel::countRows() const
{
    const qint64 version = dataVersion();
    m_countWrites = writesOf(*m_db);
    const ChangeStamp stamp = m_stamps.read(*m_db);
    Statement count(*m_db, m_source.countSql());
    count.bindAll(m_params);
    m_count = count.step() ? count.value(0).toLongLong() : -1;
    m_countVersion = version;
    m_countStamp = stamp;
}

bool ListModel::readLastPage()
{
    // Pressed again before the keys between came: the last page is there.
    if (m_gapAt >= 0)
        return true;
    showReadKeys();
    if (m_complete || !m_db || m_keyExpr.isEmpty() || m_order.empty())
        return completeKeys();
    qint64 total = 0;
    std::vector<qint64> tail;
    try {
        if (!countedRows(total)) {
            countRows();
            total = qMax<qint64>(0, m_count);
        }
        if (total - m_rows > 2 * pageRows) {
            // The last page: the order turned round (Nulls too), one short reading.
            Statement st(*m_db, m_source.sqlWithSelect(m_keyExpr) + QStringLiteral(" ORDER BY ")
                                    + WalkReversedText(m_order) + QStringLiteral(" LIMIT %1").arg(pageRows));
            st.bindAll(m_params);
            while (st.step())
                tail.push_back(sqlite3_column_int64(st.handle(), 0));
            std::reverse(tail.begin(), tail.end());
        }
    } catch (const Error &e) {
        if (!m_refusalPending) {
            m_refusalPending = true;
            const AppError err = e.error();
            QTimer::singleShot(0, this, [this, err] {
                m_refusalPending = false;
                emit readRefused(err);
            });
        }
        return false;
    }
    const bool held = std::any_of(tail.begin(), tail.end(),
                                  [this](qint64 k) { return std::binary_search(m_held.begin(), m_held.end(), k); });
    if (tail.size() < size_t(pageRows) || held || total - qint64(tail.size()) <= m_rows)
        return completeKeys(); // few keys left: read them
    const int tailAt = int(total - qint64(tail.size()));
    // A page kept short (the last one read) gets rows without a key.
    if (m_rows % pageRows != 0)
        m_pages.remove(m_rows / pageRows);
    beginInsertRows(QModelIndex(), m_rows, int(total) - 1);
    m_gapAt = m_rows;
    m_tailAt = tailAt;
    // (One block for all of them: the rows without a key and the page.)
    m_keys.reserve(size_t(total));
    m_keys.resize(size_t(tailAt), kUnknown);
    m_keys.insert(m_keys.end(), tail.begin(), tail.end());
    m_tail = QSet<qint64>(tail.begin(), tail.end());
    m_rows = int(m_keys.size());
    endInsertRows();
    return true;
}

namespace {

// The next reading of keys, posted behind what the view has to paint (a
// repaint is posted at low priority too, and ahead of it): work the user
// did not start never runs ahead of what he waits to see.
const QEvent::Type kMoreKeysEvent = QEvent::Type(QEvent::registerEventType());
struct MoreKeysEvent : QEvent {
    explicit MoreKeysEvent(quint64 g) : QEvent(kMoreKeysEvent), generation(g) {}
    quint64 generation;
};

} // namespace

void ListModel::scheduleMoreKeys(int delayMs)
{
    if (m_complete || m_morePending)
        return;
    m_morePending = true;
    const quint64 generation = m_generation;
    if (delayMs <= 0) {
        // Below the paints' own priority (Qt::LowEventPriority): the
        // window's first page is drawn before the first reading, and a
        // scroll's paint before the next one.
        QCoreApplication::postEvent(this, new MoreKeysEvent(generation), Qt::LowEventPriority - 1);
        return;
    }
    QTimer::singleShot(delayMs, this, [this, generation] { moreKeysDue(generation); });
}

bool ListModel::event(QEvent *e)
{
    if (e->type() == kMoreKeysEvent) {
        moreKeysDue(static_cast<MoreKeysEvent *>(e)->generation);
        return true;
    }
    return sortEvent(e) || QAbstractTableModel::event(e);
}

void ListModel::moreKeysDue(quint64 generation)
{
    m_morePending = false;
    if (m_complete || !m_db || m_paintAwaited)
        return;
    // A sort aside under way replaces these keys: they wait (taken up again
    // should it fail).
    if (m_sort)
        return;
    if (std::exchange(m_yieldToPaint, false)) {
        // Posted before the user's action that changed the rows: behind the
        // repaint that action asked for.
        scheduleMoreKeys(0);
        return;
    }
    if (generation != m_generation) {
        // Read again meanwhile (its own reading was not asked for while
        // this one was pending): the new list's keys.
        scheduleMoreKeys(0);
        return;
    }
    if (m_count < 0 && !m_countTried && m_rows >= pageRows) {
        // The first turn after the paint counts the rows (one short
        // statement, in place of a reading of keys): Ctrl+End then has its
        // number at once.
        m_countTried = true;
        try {
            TryingOnce([&] { countRows(); });
        } catch (const Error &) {
            m_count = -1; // (Ctrl+End counts them itself)
        }
        scheduleMoreKeys(0);
        return;
    }
    // Work the user did not start: it never waits for another station.
    // A change another station committed meanwhile does not stop it:
    // the keys go on after the last one held (each document once), and
    // the change itself is shown by the list's next reading (the
    // refresh, or a page that finds a document gone).
    const bool read = TryingOnce([&] { readMoreKeys(m_keyChunk, m_stepBudgetMs); });
    if (generation != m_generation)
        return;
    // Rows without their key yet, while the file is held: shown as not
    // read beside the wait line.
    m_keysHeld = !read && m_gapAt >= 0;
    if (m_keysHeld)
        setRowsWaiting(true);
    else
        rowsWaitOverIfRead();
    if (read) {
        m_heldTries = 0;
    } else {
        ++m_heldTriesAll;
        showReadKeys(); // (the rows read so far, while the file is held)
    }
    scheduleMoreKeys(read ? 0 : RetryAfter(m_heldTries++));
}

int ListModel::onwardChunk() const
{
    // Read on inside the user's action, each reading takes two background
    // readings' worth: the file is let go between two, so that another
    // station's save waits for one short reading at most (each reading is
    // one range of the index that serves the order, its cost the rows it
    // reads).
    return 2 * m_keyChunk;
}

bool ListModel::readNextKeys() const
{
    if (m_complete)
        return false;
    if (m_gapAt >= 0)
        return completeKeys(); // the rows without a key are given theirs, all at once
    if (!m_unshown.empty()) {
        const_cast<ListModel *>(this)->showReadKeys();
        return true;
    }
    const size_t before = m_keys.size();
    return completeKeys(1) && m_keys.size() > before;
}

bool ListModel::completeKeys(int readings) const
{
    auto *self = const_cast<ListModel *>(this);
    self->showReadKeys();
    try {
        for (int i = 0; !m_complete && (readings < 0 || i < readings); ++i)
            self->readMoreKeys(onwardChunk());
    } catch (const Error &e) {
        if (!m_refusalPending) {
            m_refusalPending = true;
            const AppError err = e.error();
            QTimer::singleShot(0, self, [this, err] {
                m_refusalPending = false;
                emit const_cast<ListModel *>(this)->readRefused(err);
            });
        }
        return false;
    }
    return true;
}

int ListModel::rowOfKeyWithin(qint64 key, int budgetMs) const
{
    if (key == kUnknown)
        return -1;
    const_cast<ListModel *>(this)->showReadKeys();
    QElapsedTimer spent;
    spent.start();
    size_t from = 0;
    for (;;) {
        const auto it = std::find(m_keys.begin() + qsizetype(from), m_keys.end(), key);
        if (it != m_keys.end())
            return int(it - m_keys.begin());
        if (m_complete || (budgetMs >= 0 && spent.elapsed() >= budgetMs))
            return -1;
        // Not among the keys read yet: the next ones (into the rows without
        // a key, when the last page was read first).
        from = m_gapAt >= 0 ? size_t(m_gapAt) : m_keys.size();
        try {
            const_cast<ListModel *>(this)->readMoreKeys(onwardChunk());
        } catch (const Error &) {
            return -1;
        }
    }
}

} // namespace lumo
