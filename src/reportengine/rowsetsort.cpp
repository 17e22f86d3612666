// The sort of a set read in its key's order (rowsetstore.h), on the
// writer's thread: the order's values sorted in memory, the rows copied once
// into their places by way of buckets.
#include "reportengine/rowsetstore.h"

#include <QScopeGuard>

namespace lumo::report {

using namespace setstore;

// Sorts the rows read in their key's order into the set's order (on the
// writer's thread, which owns the store until it is done): the order's
// values kept in memory are sorted as the engine would sort them, then
// the rows are copied, once, into `zbior.p` in their places (blocks as
// in `zbior.w`, each keyed by its first row's place), so its readers
// walk it as it lies. The copy goes by way of buckets of places (each
// row of `zbior.w`, read as it lies, dealt into the bucket of its place,
// `zbior.d`; then each bucket, a few MB, put in order in memory): no
// row is looked up alone and the memory stays bounded whatever the
// number of rows. What is copied goes at once (a block as soon as its
// rows are dealt, a bucket as soon as it is read), so the copies take
// its room and the store's file does not grow much. The shared file is
// not read. False with the engine's code and words on a failure.
bool RowSet::Store::sortRows(int &code, QString &why)
{
    if (limits.sorting)
        limits.sorting();
    const auto failed = [&] {
        code = sqlite3_errcode(db) & 0xff;
        why = QString::fromUtf8(sqlite3_errmsg(db));
        if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) {
            code = SQLITE_INTERRUPT;
            why = QStringLiteral("interrupted");
        }
        return false;
    };
    // The rows' places and the rows written disagree (never so but by a
    // fault here): the set fails rather than print rows out of place.
    const auto broken = [&] {
        code = SQLITE_CORRUPT;
        why = QStringLiteral("wiersze zbioru nie zgadzają się z jego porządkiem");
        return false;
    };
    std::vector<quint32> placeOf;
    {
        std::vector<quint32> sorted;
        if (!order.sort(sorted, &abandoned))
            return failed();
        order.clear();
        placeOf.resize(sorted.size());
        for (size_t p = 0; p < sorted.size(); ++p)
            placeOf[sorted[p]] = quint32(p);
    }
    const qint64 rows = qint64(placeOf.size());
    // Buckets of about BucketBytes of rows each (as many places each as
    // that holds of rows of the set's size so far).
    const qint64 perRow = std::max<qint64>(1, seenRows > 0 ? seenBytes / seenRows : 1) + 8;
    const qint64 perBucket = std::max<qint64>(BatchRows, BucketBytes / perRow);
    const qint64 buckets = std::max<qint64>(1, (rows + perBucket - 1) / perBucket);
    // What waits to be dealt stays within DealtAtMost whatever the set.
    const size_t dealtBytes =
        std::max<size_t>(4096, std::min<size_t>(DealtBytes, DealtAtMost / static_cast<size_t>(buckets)));
    char *err = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE zbior.d (id INTEGER PRIMARY KEY, b); "
                     "CREATE TABLE zbior.p (seq INTEGER PRIMARY KEY, b)",
                     nullptr, nullptr, &err)
        != SQLITE_OK) {
        sqlite3_free(err);
        return failed();
    }
    sqlite3_stmt *put = nullptr, *get = nullptr, *drop = nullptr;
    const auto finalize = qScopeGuard([&] {
        sqlite3_finalize(put);
        sqlite3_finalize(get);
        sqlite3_finalize(drop);
    });
    const auto dropped = [&](qint64 from, qint64 to) {
        sqlite3_bind_int64(drop, 1, from);
        sqlite3_bind_int64(drop, 2, to);
        const int rc = sqlite3_step(drop);
        sqlite3_reset(drop);
        return rc == SQLITE_DONE;
    };
    // Each row dealt into its bucket: its place (4 bytes), its values.
    std::vector<std::string> dealt(static_cast<size_t>(buckets));
    std::vector<quint32> chunks(static_cast<size_t>(buckets), 0);
    const auto deal = [&](qint64 bucket) {
        std::string &b = dealt[size_t(bucket)];
        sqlite3_bind_int64(put, 1, (bucket << 32) | chunks[size_t(bucket)]++);
        sqlite3_bind_blob(put, 2, b.data(), int(b.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(put);
        sqlite3_reset(put);
        b.clear();
        return rc == SQLITE_DONE;
    };
    if (sqlite3_prepare_v2(db, "INSERT INTO zbior.d VALUES (?1, ?2)", -1, &put, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT seq, b FROM zbior.w WHERE seq >= ?1 ORDER BY seq LIMIT 1", -1, &get, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(db, "DELETE FROM zbior.w WHERE seq BETWEEN ?1 AND ?2", -1, &drop, nullptr) != SQLITE_OK)
        return failed();
    int rc = SQLITE_ROW;
    for (qint64 next = 0;;) {
        if (abandoned)
            return failed();
        sqlite3_bind_int64(get, 1, next);
        if ((rc = sqlite3_step(get)) != SQLITE_ROW)
            break;
        const qint64 first = sqlite3_column_int64(get, 0);
        next = first + 1;
        const auto *p = static_cast<const char *>(sqlite3_column_blob(get, 1));
        const size_t size = size_t(sqlite3_column_bytes(get, 1));
        const std::string_view block(p, size);
        quint32 n = 0;
        if (size >= sizeof n)
            std::memcpy(&n, p, sizeof n);
        size_t at = sizeof n;
        for (quint32 r = 0; r < n; ++r) {
            const size_t from = at;
            for (int c = 0; c < int(names.size()); ++c)
                skipValue(block, at);
            if (size_t(first) + r >= placeOf.size())
                return broken();
            const quint32 place = placeOf[size_t(first) + r];
            const qint64 bucket = place / perBucket;
            std::string &b = dealt[size_t(bucket)];
            b.append(reinterpret_cast<const char *>(&place), sizeof place);
            b.append(p + from, at - from);
            if (b.size() >= dealtBytes && !deal(bucket))
                return failed();
        }
        sqlite3_reset(get);
        if (!dropped(first, first))
            return failed();
    }
    sqlite3_reset(get);
    if (rc != SQLITE_DONE)
        return failed();
    sqlite3_finalize(get);
    get = nullptr;
    sqlite3_finalize(drop);
    drop = nullptr;
    for (qint64 bucket = 0; bucket < buckets; ++bucket)
        if (!dealt[size_t(bucket)].empty() && !deal(bucket))
            return failed();
    dealt = {};
    placeOf = {};
    // Each bucket in the order of its places, written in blocks.
    sqlite3_finalize(put);
    put = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO zbior.p VALUES (?1, ?2)", -1, &put, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "SELECT b FROM zbior.d WHERE id BETWEEN ?1 AND ?2 ORDER BY id", -1, &get, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(db, "DELETE FROM zbior.d WHERE id BETWEEN ?1 AND ?2", -1, &drop, nullptr) != SQLITE_OK)
        return failed();
    std::string bytes;
    std::vector<std::pair<quint32, quint32>> at; // per place of the bucket: where its row is, its length
    std::string out;
    for (qint64 bucket = 0; bucket < buckets; ++bucket) {
        if (abandoned)
            return failed();
        const qint64 low = bucket * perBucket, high = std::min(rows, low + perBucket);
        bytes.clear();
        sqlite3_bind_int64(get, 1, bucket << 32);
        sqlite3_bind_int64(get, 2, (bucket << 32) | 0xffffffff);
        while ((rc = sqlite3_step(get)) == SQLITE_ROW)
            bytes.append(static_cast<const char *>(sqlite3_column_blob(get, 0)), size_t(sqlite3_column_bytes(get, 0)));
        sqlite3_reset(get);
        if (rc != SQLITE_DONE || !dropped(bucket << 32, (bucket << 32) | 0xffffffff))
            return failed();
        at.assign(size_t(high - low), {0, 0});
        const std::string_view all(bytes);
        qint64 placed = 0;
        for (size_t i = 0; i < bytes.size(); ++placed) {
            quint32 place = 0;
            std::memcpy(&place, bytes.data() + i, sizeof place);
            i += sizeof place;
            const size_t from = i;
            for (int c = 0; c < int(names.size()); ++c)
                skipValue(all, i);
            if (place < low || place >= high)
                return broken();
            at[size_t(place - low)] = {quint32(from), quint32(i - from)};
        }
        if (placed != high - low)
            return broken();
        for (qint64 first = low; first < high; first += BatchRows) {
            const quint32 n = quint32(std::min<qint64>(BatchRows, high - first));
            out.assign(reinterpret_cast<const char *>(&n), sizeof n);
            for (quint32 r = 0; r < n; ++r) {
                const auto [from, length] = at[size_t(first - low + r)];
                out.append(bytes, from, length);
            }
            sqlite3_bind_int64(put, 1, first);
            sqlite3_bind_blob(put, 2, out.data(), int(out.size()), SQLITE_STATIC);
            rc = sqlite3_step(put);
            sqlite3_reset(put);
            if (rc != SQLITE_DONE)
                return failed();
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        return failed();
    }
    return true;
}

} // namespace lumo::report
