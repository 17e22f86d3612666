// The store of a printout's set (rowsetstore.h): its file in the temporary
// folder, keyed and unlinked at once; its failures said in Polish; its
// blocks read and written anew one row at a time.
#include "reportengine/rowsetstore.h"

#include "core/sqlfunctions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace lumo::report {

using namespace setstore;

namespace {
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }
} // namespace

RowSet::Store::~Store()
{
    {
        // A sort still going on is cut short: the set goes.
        std::lock_guard<std::mutex> lock(mx);
        abandoned = true;
        if (sorting)
            sqlite3_interrupt(db);
    }
    reading.reset();
    stopWriter();
    query.reset();
    sqlite3_finalize(insert);
    if (db)
        sqlite3_close_v2(db);
}

void RowSet::Store::fail(const QString &why) const
{
    Raise(ErrNo::General, QStringLiteral("Nie można przygotować wierszy raportu: %1").arg(why));
}

void RowSet::Store::check() const
{
    if (failure)
        throw *failure;
}

void RowSet::Store::exec(const char *text) const
{
    char *err = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &err) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        storeFailed(code, why);
    }
}

// How many rows the set has (read once more, on a failure only).
qint64 RowSet::Store::rowsOfQuery() const
{
    try {
        Statement all(*shared,
                      walk == Walk::OneRead
                          ? QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')')
                          : QStringLiteral("SELECT count(*) FROM ") + q.from
                                + (q.where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where));
        all.bindAll(params);
        if (all.step())
            return all.value(0).toLongLong();
    } catch (const Error &) {
    }
    return 0;
}

// A failure of the store: a full disk is said as such (which folder,
// how much the set needs there), anything else with the engine's words.
void RowSet::Store::storeFailed(int code, const QString &why) const
{
    // On the writer's thread: kept as they are and said on the set's
    // own thread (which reads the shared file for the set's size).
    if (writingFor == this)
        throw StoreRefusal{code, why};
    if (code != SQLITE_FULL)
        fail(why);
    // What the rows copied so far took, each in the store's table (its
    // values, a record's header and cell, its place),
    // for every row of the set, on pages filled as a b-tree fills them.
    const qint64 rows = std::max<qint64>(rowsOfQuery(), held + 1);
    const int cols = int(columns.size());
    const qint64 perRow = (seenRows > 0 ? seenBytes / seenRows : 0) + cols + 16;
    // (A set sorted here is copied twice, each copy taking the room of
    // what it has copied: it needs about the same.)
    const qint64 need = rows * perRow * 5 / 4;
    Raise(ErrorKind::NoRoom, ErrNo::PathFileAccess,
          QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” zabrakło miejsca na jego "
                         "wiersze: potrzebują tam około %2 MB wolnego miejsca. Zwolnij miejsce w tym folderze "
                         "albo wskaż inny folder tymczasowy (zmienna środowiskowa TMPDIR) i spróbuj ponownie.")
              .arg(QDir::toNativeSeparators(folder), megabytes(need)));
}

// A temporary folder the store's file cannot be made in: said in Polish,
// with the folder.
void RowSet::Store::folderRefused() const
{
    const QFileInfo f(folder);
    const QString why = !f.exists()  ? QStringLiteral("ten folder nie istnieje")
                        : !f.isDir() ? QStringLiteral("to nie jest folder")
                                     : QStringLiteral("nie można w nim zapisywać (brak prawa zapisu albo dysk "
                                                      "tylko do odczytu)");
    Raise(ErrorKind::NoRoom, ErrNo::PathFileAccess,
          QStringLiteral("Nie można przygotować wydruku: w folderze tymczasowym „%1” nie można zapisać jego "
                         "wierszy: %2. Wskaż inny folder tymczasowy (zmienna środowiskowa TMPDIR) i spróbuj "
                         "ponownie.")
              .arg(QDir::toNativeSeparators(folder), why));
}

// Opens the store in the temporary folder.
void RowSet::Store::open()
{
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        fail(QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
    // Whatever the engine keeps aside (sorting, a statement's journal)
    // stays in memory: only the keyed file goes to the disk.
    exec("PRAGMA temp_store = MEMORY");
    // The program's collating sequences (PL), for a set sorted here.
    RegisterSqlFunctions(db);
    folder = QDir::tempPath();
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), 8);
    const QByteArray key = "x'" + random.toHex() + "'";
    const QString file =
        QDir(folder).filePath(QStringLiteral("lumo-zbior-%1.db").arg(QString::fromLatin1(random.left(8).toHex())));
    sqlite3_stmt *attach = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS zbior KEY ?2", -1, &attach, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = QFile::encodeName(file);
        sqlite3_bind_text(attach, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(attach);
    }
    sqlite3_finalize(attach);
    if (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM || sqlite3_errcode(db) == SQLITE_CANTOPEN)
        folderRefused();
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    // Nobody else's, and it goes with the set: one thread (no mutex),
    // no journal, no waiting for the disk, a small cache (the rest goes
    // to the file as the rows come, so the set's last read does not
    // write a large cache at once while a window waits for it). Large
    // pages: the store is written and read in blocks as they lie, and
    // the cipher's work is mostly per page.
    try {
        char *err = nullptr;
        if (sqlite3_exec(db,
                         "PRAGMA zbior.cipher_page_size = 65536; PRAGMA zbior.journal_mode = OFF; "
                         "PRAGMA zbior.synchronous = OFF; PRAGMA zbior.cache_size = -4096; "
                         "CREATE TABLE zbior.probe (x); "
                         "DROP TABLE zbior.probe",
                         nullptr, nullptr, &err)
            != SQLITE_OK) {
            const int code = sqlite3_errcode(db);
            const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM)
                folderRefused();
            storeFailed(code, why);
        }
        // A block's first row's place, the block.
        exec("CREATE TABLE zbior.w (seq INTEGER PRIMARY KEY, b)");
        if (sqlite3_prepare_v2(db, "INSERT INTO zbior.w VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    } catch (...) {
        // The set's file removed, the error passed on.
        QFile::remove(file);
        throw;
    }
    // Unlinked now: no file of a set outlives it, even a program that
    // ends abruptly.
    QFile::remove(file);
    exec("BEGIN");
}

WalkValue RowSet::Store::walkValue(const Cell &c, const std::string &bytes)
{
    WalkValue v;
    v.type = c.type;
    v.integer = c.i;
    v.real = c.f;
    v.bytes = bytes.data() + c.at;
    v.length = int(c.bytes);
    return v;
}

// The block holding row `seq` of a set kept in blocks: its first row's
// place and its bytes.
std::pair<qint64, std::string> RowSet::Store::blockOf(int seq)
{
    sqlite3_stmt *st = nullptr;
    std::pair<qint64, std::string> out{-1, std::string()};
    if (sqlite3_prepare_v2(db, "SELECT seq, b FROM zbior.w WHERE seq <= ?1 ORDER BY seq DESC LIMIT 1", -1, &st, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, seq);
        if (sqlite3_step(st) == SQLITE_ROW) {
            out.first = sqlite3_column_int64(st, 0);
            const auto *p = static_cast<const char *>(sqlite3_column_blob(st, 1));
            out.second.assign(p ? p : "", size_t(sqlite3_column_bytes(st, 1)));
        }
    }
    sqlite3_finalize(st);
    if (out.first < 0)
        fail(QStringLiteral("brak wiersza %1 w zbiorze").arg(seq + 1));
    return out;
}

// Row `seq` of the rows taken as a block holds it.
std::string RowSet::Store::rowBytesAt(int seq)
{
    const auto [first, block] = blockOf(seq);
    size_t at = sizeof(quint32);
    for (qint64 r = first; r <= seq; ++r) {
        const size_t from = at;
        for (int c = 0; c < int(names.size()); ++c)
            valueAt(block, at);
        if (r == seq)
            return block.substr(from, at - from);
    }
    fail(QStringLiteral("brak wiersza %1 w zbiorze").arg(seq + 1));
}

// Row `seq` of the blocks written anew as `row` holds it, or left out
// (`row` null); a block left empty goes.
void RowSet::Store::rewriteInBlock(int seq, const std::string *row)
{
    const auto [first, block] = blockOf(seq);
    quint32 rows = 0;
    std::memcpy(&rows, block.data(), sizeof rows);
    const quint32 kept = row ? rows : rows - 1;
    std::string out(reinterpret_cast<const char *>(&kept), sizeof kept);
    size_t at = sizeof rows;
    for (quint32 r = 0; r < rows; ++r) {
        const size_t from = at;
        for (int c = 0; c < int(names.size()); ++c)
            valueAt(block, at);
        if (qint64(r) + first != seq)
            out.append(block, from, at - from);
        else if (row)
            out += *row;
    }
    if (kept == 0)
        onStore(QStringLiteral("DELETE FROM zbior.w WHERE seq = ?1"),
                [&](sqlite3_stmt *st) { sqlite3_bind_int64(st, 1, first); });
    else
        onStore(QStringLiteral("UPDATE zbior.w SET b = ?2 WHERE seq = ?1"), [&](sqlite3_stmt *st) {
            sqlite3_bind_int64(st, 1, first);
            sqlite3_bind_blob(st, 2, out.data(), int(out.size()), SQLITE_STATIC);
        });
}

} // namespace lumo::report
