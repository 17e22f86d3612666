#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace lumo {

// The keys of a list's rows in the list's order, held in one block like a
// vector, with room kept before the first key: one key put in or taken out
// moves the keys on its shorter side only, so a new document at the top of a
// million rows moves none of them.
class ListKeys {
public:
    using value_type = qint64;
    using iterator = qint64 *;
    using const_iterator = const qint64 *;

    ListKeys() = default;
    ListKeys(const ListKeys &) = default;
    ListKeys &operator=(const ListKeys &) = default;
    // A moved-from ListKeys is empty (its room before the first key goes
    // with the block).
    ListKeys(ListKeys &&o) noexcept : m_buf(std::move(o.m_buf)), m_head(std::exchange(o.m_head, 0)) { o.m_buf.clear(); }
    ListKeys &operator=(ListKeys &&o) noexcept
    {
        m_buf = std::move(o.m_buf);
        m_head = std::exchange(o.m_head, 0);
        o.m_buf.clear();
        return *this;
    }
    ListKeys &operator=(std::vector<qint64> &&keys)
    {
        m_buf = std::move(keys);
        m_head = 0;
        makeRoom();
        return *this;
    }

    size_t size() const { return m_buf.size() - m_head; }
    bool empty() const { return size() == 0; }
    const qint64 &operator[](size_t i) const { return m_buf[m_head + i]; }
    qint64 &operator[](size_t i) { return m_buf[m_head + i]; }
    const_iterator begin() const { return m_buf.data() + m_head; }
    const_iterator end() const { return m_buf.data() + m_buf.size(); }
    iterator begin() { return m_buf.data() + m_head; }
    iterator end() { return m_buf.data() + m_buf.size(); }

    void clear()
    {
        m_buf.clear();
        m_head = 0;
    }
    void shrink_to_fit()
    {
        if (m_head > 0) {
            m_buf.erase(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(m_head));
            m_head = 0;
        }
        m_buf.shrink_to_fit();
    }
    void resize(size_t n, qint64 value) { m_buf.resize(m_head + n, value); }
    void reserve(size_t n) { m_buf.reserve(m_head + n); }
    // Room for n keys before the first one.
    void reserveFront(size_t n)
    {
        if (m_head < n)
            makeRoom(n - m_head);
    }

    // Many keys: put in or taken out like a vector's (the later keys move),
    // but put before the first key into the room kept there (made again,
    // as large as the keys held, when it is short), so that keys coming in
    // descending order move the others only now and then (a million keys
    // read in order some ten times).
    template <class It>
    void insert(const_iterator at, It first, It last)
    {
        const size_t count = size_t(std::distance(first, last));
        if (at == begin() && count > 0 && !empty()) {
            if (m_head < count)
                makeRoom(size() + count);
            m_head -= count;
            std::copy(first, last, begin());
            return;
        }
        m_buf.insert(m_buf.begin() + std::ptrdiff_t(m_head + offset(at)), first, last);
    }
    void erase(const_iterator first, const_iterator last)
    {
        const auto from = m_buf.begin() + std::ptrdiff_t(m_head + offset(first));
        m_buf.erase(from, from + (last - first));
    }

    // One key: the shorter side moves.
    void insert(const_iterator at, qint64 key)
    {
        const size_t i = offset(at);
        if (i >= size() / 2) {
            m_buf.insert(m_buf.begin() + std::ptrdiff_t(m_head + i), key);
            return;
        }
        if (m_head == 0)
            makeRoom();
        --m_head;
        std::move(begin() + 1, begin() + 1 + std::ptrdiff_t(i), begin());
        (*this)[i] = key;
    }
    void erase(const_iterator at)
    {
        const size_t i = offset(at);
        if (i >= size() / 2) {
            m_buf.erase(m_buf.begin() + std::ptrdiff_t(m_head + i));
            return;
        }
        std::move_backward(begin(), begin() + std::ptrdiff_t(i), begin() + std::ptrdiff_t(i) + 1);
        ++m_head;
    }

    bool operator==(const std::vector<qint64> &v) const { return std::equal(begin(), end(), v.begin(), v.end()); }

private:
    // Room before the first key for the next keys put near the top; made
    // when the keys are first given (a page of them), again when it is used.
    void makeRoom(size_t atLeast = 0)
    {
        const size_t room = std::max<size_t>(1024, size() / 8) + atLeast;
        m_buf.insert(m_buf.begin(), room, 0);
        m_head += room;
    }
    size_t offset(const_iterator at) const { return size_t(at - begin()); }

    std::vector<qint64> m_buf;
    size_t m_head = 0; // the room before the first key
};

} // namespace lumo
