// Bringing the rows a set took up to date from the file's log of changed
// rows (rowsetstore.h): what changed read under a read's anchor, the store
// rewritten by the writer.
#include "reportengine/rowsetstore.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <functional>

namespace lumo::report {

using namespace setstore;

// ---- bringing the rows taken up to date from the file's log ----
// The log is marked with the set's stamp, when the set can be brought
// up to date: keyed by its first table's rowid alone, walked in short
// reads, the scope naming that table, the file keeping its stamps and
// the log.
void RowSet::Store::markLog()
{
    patch.keys.clear();
    patch.orders.clear();
    patch.can = false;
    if (walk == Walk::OneRead || placed || q.key.size() != 1 || !seen)
        return;
    if (!patch.tried) {
        patch.tried = true;
        const FirstSource first = FirstSourceOf(q.from);
        const QString key = q.key.first().trimmed();
        if (first.table.isEmpty() || key.compare(first.name + QStringLiteral(".rowid"), Qt::CaseInsensitive) != 0)
            return;
        // The table read once only: a row of it read elsewhere in the
        // query (joined again, a subquery) may change other rows than
        // its own.
        const QRegularExpression read(QStringLiteral("(\\bFROM|\\bJOIN|,)\\s*\"?%1\\b(?!\"?\\s*\\.)")
                                          .arg(QRegularExpression::escape(first.table)),
                                      QRegularExpression::CaseInsensitiveOption);
        const QString text = q.select + QStringLiteral(" FROM ") + q.from + QStringLiteral(" WHERE ") + q.where;
        int reads = 0;
        for (auto it = read.globalMatch(text); it.hasNext(); it.next())
            ++reads;
        if (reads != 1)
            return;
        ChangeScope rest;
        bool named = false;
        for (const ChangeScope::Part &p : q.scope.parts()) {
            if (p.table == first.table.toLower())
                named = true;
            else if (p.registerKey)
                rest.table(p.table, *p.registerKey);
            else
                rest.table(p.table);
        }
        if (!named)
            return;
        patch.table = first.table.toLower();
        patch.key = key;
        patch.rest = ChangeStampReader(rest);
        patch.log = ChangeLogReader(q.scope, patch.table);
    }
    if (patch.table.isEmpty())
        return;
    patch.restSeen = patch.rest.scope().isEmpty() ? ChangeStamp(0) : patch.rest.read(*shared);
    const std::optional<qint64> at = patch.log.last(*shared);
    if (!at || !patch.restSeen)
        return;
    patch.logSeen = *at;
    patch.can = true;
}

// A commit that left the set's rows as they were: the log's entries up
// to now are none of the set's (so the log need not reach back past them).
void RowSet::Store::keepLogMark()
{
    if (!patch.can)
        return;
    if (const std::optional<qint64> at = patch.log.last(*shared))
        patch.logSeen = *at;
    else
        patch.can = false;
}

// The order's values of the row a read stands on (from column `extra`),
// hashed: whether a row changed since keeps its place.
quint64 RowSet::Store::orderHash(sqlite3_stmt *h, int extra) const
{
    // Eight bytes a step (a row's hash is taken for every row taken): each
    // word mixed in with a multiply and a shift, a text's tail and its
    // length last.
    quint64 x = 14695981039346656037ull;
    const auto word = [&x](quint64 w) {
        x = (x ^ w) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 29;
    };
    for (int i = 0; i < int(q.order.size()); ++i) {
        const Raw r = rawAt(h, extra + i);
        word(quint64(r.type));
        if (r.type == SQLITE_INTEGER) {
            word(quint64(r.i));
        } else if (r.type == SQLITE_FLOAT) {
            quint64 w = 0;
            std::memcpy(&w, &r.f, sizeof w);
            word(w);
        } else if (r.p) {
            const auto *b = static_cast<const char *>(r.p);
            const size_t n = size_t(r.bytes);
            size_t at = 0;
            for (; at + 8 <= n; at += 8) {
                quint64 w = 0;
                std::memcpy(&w, b + at, 8);
                word(w);
            }
            quint64 tail = 0;
            std::memcpy(&tail, b + at, n - at);
            word(tail);
            word(quint64(n));
        }
    }
    return x;
}

// The row just copied: its key, and in the order's walk its order's
// values hashed.
void RowSet::Store::noteTaken(sqlite3_stmt *h, int extra)
{
    patch.keys.push_back(sqlite3_column_int64(h, extra + int(q.order.size())));
    if (walk == Walk::Order)
        patch.orders.push_back(orderHash(h, extra));
}

// The columns of the row a read stands on, as a block holds them.
std::string RowSet::Store::rowBytes(sqlite3_stmt *h) const
{
    std::string out;
    for (const int c : columns) {
        const Raw v = rawAt(h, c);
        appendValue(out, v.type, v.i, v.f, v.p, quint32(v.bytes));
    }
    return out;
}

// The order's values of the row a read stands on (from column `extra`),
// copied into a change (in the key's walk).
void RowSet::Store::copyOrder(Change &c, sqlite3_stmt *h, int extra) const
{
    if (walk != Walk::Key)
        return;
    for (int i = 0; i < orderItems(); ++i) {
        const Raw r = rawAt(h, extra + i);
        Cell cell;
        cell.type = r.type;
        cell.i = r.i;
        cell.f = r.f;
        if (r.p) {
            cell.at = quint32(c.orderBytes.size());
            cell.bytes = quint32(r.bytes);
            c.orderBytes.append(r.p, size_t(r.bytes));
        }
        c.order.push_back(cell);
    }
}

// Brings a patch into the store (on the writer's thread, its batches
// before it written): row by row as the read found them. A row replaced
// is written anew in its block; one added to the key's walk is a block
// of its own; one leaving the rows taken makes, in the order's walk,
// the later rows move up, in the key's walk (sorted once whole) the
// last row take its seq.
bool RowSet::Store::applyChanges(const std::vector<Change> &changes)
{
    if (limits.patching)
        limits.patching();
    std::vector<WalkValue> values;
    const auto orderOf = [&](const Change &c) {
        values.clear();
        for (const Cell &cell : c.order)
            values.push_back(walkValue(cell, c.orderBytes));
        return values.data();
    };
    for (const Change &c : changes) {
        switch (c.kind) {
        case Change::Replace:
            rewriteInBlock(c.seq, &c.row);
            if (walk == Walk::Key)
                order.assign(size_t(c.seq), orderOf(c));
            break;
        case Change::Add: {
            const quint32 one = 1;
            const std::string b = std::string(reinterpret_cast<const char *>(&one), sizeof one) + c.row;
            onStore(QStringLiteral("INSERT INTO zbior.w VALUES (?1, ?2)"), [&](sqlite3_stmt *st) {
                sqlite3_bind_int64(st, 1, c.seq);
                sqlite3_bind_blob(st, 2, b.data(), int(b.size()), SQLITE_STATIC);
            });
            order.append(orderOf(c));
            break;
        }
        case Change::Remove:
            if (walk == Walk::Key) {
                if (c.seq != c.lastSeq) {
                    const std::string row = rowBytesAt(c.lastSeq);
                    rewriteInBlock(c.seq, &row);
                }
                rewriteInBlock(c.lastSeq, nullptr);
                order.takeOut(size_t(c.seq));
            } else {
                rewriteInBlock(c.seq, nullptr);
                onStore(QStringLiteral("UPDATE zbior.w SET seq = -seq WHERE seq > ?1"),
                        [&](sqlite3_stmt *st) { sqlite3_bind_int64(st, 1, c.seq); });
                onStore(QStringLiteral("UPDATE zbior.w SET seq = -seq - 1 WHERE seq < 0"), [](sqlite3_stmt *) {});
            }
            break;
        }
    }
    return true;
}

// The changes go to the writer behind the batches queued, before any
// row read after them; never waiting (the file is held).
void RowSet::Store::queueChanges(std::vector<Change> changes)
{
    auto b = std::make_unique<Batch>();
    b->changes = std::move(changes);
    std::lock_guard<std::mutex> lock(mx);
    queued.push_back(std::move(b));
    if (!writer.joinable())
        writer = std::thread([this] { writerLoop(); });
    cv.notify_all();
}

// The rows of the set's table that the log says changed since its mark,
// brought into the rows taken, under the read's anchor (one state of
// the file with the rows the read goes on to take): a row the walk has
// not reached yet needs nothing (the walk reads it as it is now); one
// taken is read again by its key and replaced, or leaves the rows taken
// when it left the set or moved ahead of the walk; a row now behind the
// walk's last row that was not taken is added to the key's walk. False
// (the set begins again) when the log does not reach back to the mark,
// another table of the scope changed, or a row's place behind the walk
// in the order is not where it was taken.
bool RowSet::Store::patchedFromLog(const ChangeStamp &stamp)
{
    if (!patch.can || !stamp || patch.keys.size() != size_t(held)
        || (walk == Walk::Order && patch.orders.size() != size_t(held)))
        return false;
    if (!patch.rest.scope().isEmpty() && ScopeMayHaveChanged(patch.restSeen, patch.rest.read(*shared)))
        return false;
    const std::optional<ChangeLogReader::Changed> changed =
        patch.log.changedAfter(*shared, patch.logSeen, PatchedAtMost);
    if (!changed)
        return false;
    // Nothing of the store is touched here: what changed is read with
    // the file held; the writer rewrites the store.
    flush(false); // a read begins with its rows queued: nothing to hold back
    if (pending && pending->rows > 0)
        return false;
    // Where each changed row stands among the rows taken (-1: not taken).
    QHash<qint64, int> at;
    for (const qint64 k : changed->keys)
        at.insert(k, -1);
    for (size_t i = 0; i < patch.keys.size(); ++i)
        if (const auto it = at.find(patch.keys[i]); it != at.end())
            it.value() = int(i);
    const bool inOrder = walk == Walk::Order;
    QVariantList afterValues;
    const QString after = last.isEmpty() ? QString() : WalkAfterCondition(walkItems(), last, afterValues);
    const QString keyIs = patch.key + QStringLiteral(" = ?");
    std::vector<Change> changes;
    std::vector<qint64> added; // the keys of the rows added, in turn
    std::vector<int> gone;
    int touched = 0;
    for (const qint64 k : changed->keys) {
        const int seq = at.value(k);
        Statement now(*shared, readSql(keyIs, true));
        now.bindAll(QVariantList(params) << k);
        const bool there = now.step();
        // Nothing taken yet: every row is ahead of the walk.
        bool ahead = last.isEmpty();
        if (there && !ahead && !after.isEmpty()) {
            Statement beyond(*shared, readSql(keyIs + QStringLiteral(" AND (") + after + QLatin1Char(')'), true));
            beyond.bindAll(QVariantList(params) << k << afterValues);
            ahead = beyond.step();
            beyond.reset();
        }
        sqlite3_stmt *h = now.handle();
        const int extra = now.columnCount() - int(q.order.size()) - int(q.key.size());
        if (there && ahead) {
            if (seq >= 0) {
                if (!inOrder)
                    return false; // a key's walk never leaves a key taken behind it
                gone.push_back(seq);
            }
        } else if (there) {
            Change c;
            c.row = rowBytes(h);
            copyOrder(c, h, extra);
            if (seq >= 0) {
                if (inOrder && orderHash(h, extra) != patch.orders[size_t(seq)])
                    return false;
                c.seq = seq;
            } else {
                if (inOrder)
                    return false;
                // Behind the walk's last row, not taken before: added
                // (the key's walk is sorted once whole).
                c.kind = Change::Add;
                added.push_back(k);
            }
            changes.push_back(std::move(c));
            ++touched;
        } else if (seq >= 0) {
            gone.push_back(seq);
        }
        now.reset();
        // The row after which the next read goes on may leave: the next
        // read's first row is no longer compared with it.
        if (seq >= 0 && hasLastKey && !lastKey.empty() && lastKey[0].type == SQLITE_INTEGER && lastKey[0].i == k)
            hasLastKey = false;
    }
    // Nothing went wrong: the rows taken are brought up to date (the
    // store by the writer, in its turn).
    size_t adding = 0;
    for (Change &c : changes)
        if (c.kind == Change::Add) {
            c.seq = held++;
            patch.keys.push_back(added[adding++]);
        }
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    for (const int seq : gone) {
        Change c;
        c.kind = Change::Remove;
        c.seq = seq;
        c.lastSeq = held - 1;
        if (walk == Walk::Key) {
            // The last row takes its seq.
            patch.keys[size_t(seq)] = patch.keys.back();
            patch.keys.pop_back();
        } else {
            patch.keys.erase(patch.keys.begin() + seq);
            patch.orders.erase(patch.orders.begin() + seq);
        }
        --held;
        changes.push_back(std::move(c));
    }
    touched += int(gone.size());
    if (!changes.empty()) {
        queueChanges(std::move(changes));
        patchQueued = true;
    }
    if (walk != Walk::Key)
        count = held;
    patch.logSeen = changed->last;
    seen = stamp;
    if (touched > 0) {
        patch.rows += touched;
        ++generation;
    }
    return true;
}

} // namespace lumo::report
