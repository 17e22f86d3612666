// The follower of this station's own save (ListModel::followOwnSave,
// listmodel.h): the saved document placed among the keys held without
// reading the list again, when nothing else changed since they were read.
#include "lists/listmodel.h"

#include "core/orderedwalk.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace lumo {
qint64 ListModel::writesOf(Database &db) { return db.totalChanges(); }

bool ListModel::rowAfter(qint64 key, const QVariantList &values) const
{
    // After in the list's order (WalkAfterCondition); the order ends with
    // the key: two rows are never equal.
    ++m_placeProbes;
    QVariantList bound{key};
    const QString after = WalkAfterCondition(m_order, values, bound);
    if (after.isEmpty())
        return false;
    ListQuery q;
    q.from = m_source.from;
    Statement st(*m_db, q.sqlWithSelect(QStringLiteral("1")) + QStringLiteral(" WHERE ") + m_keyExpr
                            + QStringLiteral(" = ? AND (") + after + QLatin1Char(')'));
    st.bindAll(bound);
    return st.step();
}

bool ListModel::followOwnSave(const OwnSave &s, int &row)
{
    row = -1;
    // A list sorted here holds every key, sorted as the engine sorts: the
    // comparisons in SQL place the document among them as among keys read
    // along an index.
    // (A sort aside under way has read some of its values before the save:
    // the list is read again.)
    if (!m_db || m_keyExpr.isEmpty() || !m_whole.isEmpty() || (m_sortsWhole && !m_complete) || m_gapAt >= 0
        || m_order.empty() || m_version < 0 || m_sort)
        return false;
    showReadKeys();
    // This connection wrote nothing but the save since the keys were read.
    if (s.writesBefore < 0 || s.writesBefore != m_writes || writesOf(*m_db) != s.writesAfter)
        return false;
    // The other rows' changed columns neither order nor choose the rows.
    const QString where = m_source.whereText();
    for (const QString &c : s.otherColumns)
        if (m_orderText.contains(c, Qt::CaseInsensitive) || where.contains(c, Qt::CaseInsensitive))
            return false;
    const auto rowOf = [&](qint64 k) {
        if (k < 0)
            return -1;
        if (s.hint >= 0 && s.hint < m_rows && m_keys[size_t(s.hint)] == k)
            return s.hint;
        const auto it = std::find(m_keys.begin(), m_keys.end(), k);
        return it == m_keys.end() ? -1 : int(it - m_keys.begin());
    };
    const int replacedRow = rowOf(s.replaced);
    // A key new to the file is held by no row (the rows held are in it),
    // unless it is the replaced one's again (the engine gives a deleted
    // highest rowid to the next row inserted).
    const int keyRow = s.key == s.replaced ? replacedRow : s.fresh ? -1 : rowOf(s.key);
    if (replacedRow >= 0 && keyRow >= 0 && replacedRow != keyRow)
        return false;
    const int old = replacedRow >= 0 ? replacedRow : keyRow; // the row the document leaves
    const int held = m_rows - (old >= 0 ? 1 : 0);            // the rows held without it
    // The row j of the rows held without the document.
    const auto at = [&](int j) { return m_keys[size_t(old >= 0 && j >= old ? j + 1 : j)]; };
    bool listed = false, beyond = false, lastRow = false;
    int place = -1;
    QVariantList doc;
    try {
        // Another station committed since the keys were read: not only ours.
        if (dataVersion() != m_version)
            return false;
        if (s.key >= 0) {
            QStringList values;
            for (const WalkItem &w : m_order)
                values << w.expr;
            ListQuery q = m_source;
            q.conditions.append(ListCondition{m_keyExpr + QStringLiteral(" = ?"), {s.key}});
            Statement st(*m_db, q.sqlWithSelect(values.join(QStringLiteral(", "))));
            st.bindAll(q.params());
            if (st.step()) {
                listed = true;
                for (int i = 0; i < int(m_order.size()); ++i)
                    doc << st.value(i);
            }
        }
        if (listed) {
            // Whether the document comes before the row j held (j == held:
            // the end of what is held; every row up to the last one read is
            // held, so a document not after it belongs among them).
            const auto before = [&](int j) {
                if (j >= held)
                    return m_complete || !rowAfter(s.key, m_last);
                return rowAfter(at(j), doc);
            };
            if (old >= 0 && (old == 0 || !before(old - 1)) && before(old)) {
                place = old; // still between its neighbours
            } else if (before(0)) {
                place = 0;
            } else {
                int lo = 1, hi = held; // not before lo - 1; before hi, or hi the end
                while (lo < hi) {
                    const int mid = lo + (hi - lo) / 2;
                    if (before(mid))
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                place = lo;
                if (lo == held && !before(held)) {
                    // After the last key read: the readings will meet it.
                    // After the list's last row as read, it is the last row
                    // now (the readings look no further than that row).
                    beyond = true;
                    place = -1;
                    lastRow = !m_lastRow.isEmpty() && rowAfter(s.key, m_lastRow);
                }
            }
        }
    } catch (const Error &) {
        return false;
    }

    // The kept pages whose rows changed or moved: before the later of the
    // document's two places when the other rows changed are those before
    // it, else every page.
    keepDrawnRows();
    const int moved = place >= 0 && old >= 0 ? qMax(old, place) : -1;
    const int through = s.othersBefore && moved >= 0 ? moved : m_rows; // rows up to it read again
    if (through >= m_rows) {
        m_pages.clear();
    } else {
        for (int p = 0; p <= through / pageRows; ++p)
            m_pages.remove(p);
    }
    if (!m_complete) {
        const auto drop = [this](qint64 k) {
            const auto it = std::lower_bound(m_held.begin(), m_held.end(), k);
            if (it != m_held.end() && *it == k)
                m_held.erase(it);
        };
        if (old >= 0)
            drop(m_keys[size_t(old)]);
        if (place >= 0)
            m_held.insert(std::lower_bound(m_held.begin(), m_held.end(), s.key), s.key);
    }
    // A document placed among the rows held: the rows between its two
    // places (to the end when it is new or left the list) told changed, and
    // the row added or removed told at the end. The view then does no work
    // over every row after the place (its header's sections, hundreds of
    // thousands of them): the window makes the document current.
    int changedFrom = -1, changedTo = -1;
    if (place >= 0) {
        if (old >= 0) {
            m_keys.erase(m_keys.begin() + old);
            m_keys.insert(m_keys.begin() + place, s.key);
            changedFrom = qMin(old, place);
            changedTo = qMax(old, place);
        } else {
            beginInsertRows(QModelIndex(), m_rows, m_rows);
            m_keys.insert(m_keys.begin() + place, s.key);
            m_rows = int(m_keys.size());
            endInsertRows();
            changedFrom = place;
            changedTo = m_rows - 1;
        }
    } else {
        if (old >= 0) {
            beginRemoveRows(QModelIndex(), old, old);
            m_keys.erase(m_keys.begin() + old);
            m_rows = int(m_keys.size());
            endRemoveRows();
        }
        if (place >= 0) {
            beginInsertRows(QModelIndex(), place, place);
            m_keys.insert(m_keys.begin() + place, s.key);
            m_rows = int(m_keys.size());
            endInsertRows();
        }
    }
    if (place == 0)
        m_first = doc;
    if (lastRow)
        m_lastRow = doc;
    m_writes = s.writesAfter;
    m_yieldToPaint = m_morePending;
    int last = qMin(m_rows - 1, through >= m_rows ? m_rows - 1 : (through / pageRows + 1) * pageRows - 1);
    if (changedTo > last) {
        // The pages over the rows that moved are read again.
        for (int p = changedFrom / pageRows; p <= changedTo / pageRows; ++p)
            m_pages.remove(p);
        last = changedTo;
    }
    if (last >= 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(last, m_cols - 1));
    row = place >= 0 ? place : beyond ? -1 : -2;
    return true;
}

} // namespace lumo
