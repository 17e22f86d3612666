/*
 * Keeps a registry-like tree of keys in two SQLite tables: regkey holds each key's folded path,
 * folded parent path and first spelling, and regval holds values under the folded key path and
 * folded value name. Public methods fold their paths through splitPath and foldPath before any
 * lookup. createKey, deleteKey, deleteTree and setValue write inside a WriteGuard, which takes the
 * write lock with BEGIN IMMEDIATE or joins a running batch. batch() tracks nesting in m_batch and
 * a failed joined write in m_batchFailed, committing only when both allow it. Settings() opens the
 * process-wide store lazily, and SettingsStoreProblem explains why it is closed.
 */
#include "core/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

// Folded form of a path: the lookup column, so names match whatever their case.
QString foldPath(const QStringList &parts)
{
    // Example: {"Software","Orbana"} gives "software\orbana". An empty list gives "", which is
    // both the root's folded path and the parent stored for top-level keys.
    QStringList f;
    f.reserve(parts.size());
    for (const QString &p : parts)
        f << p.toCaseFolded();
    return f.join(QLatin1Char('\\'));
}

// Value names fold like path parts, so "Klucz" and "KLUCZ" reach the same regval row.
QString foldName(const QString &name) { return name.toCaseFolded(); }

// One prepared statement, finalised when it goes out of scope.
class Stmt {
public:
    // When prepare fails, m_st stays null and ok() is false; every caller checks ok() before
    // binding or stepping.
    Stmt(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    // Finalising a null statement does nothing in SQLite, so a failed prepare needs no special
    // case here.
    ~Stmt() { sqlite3_finalize(m_st); }
    bool ok() const { return m_rc == SQLITE_OK && m_st; }
    Stmt &bind(int i, const QString &s)
    {
        QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when this method
        // returns.
        sqlite3_bind_text(m_st, i, u.constData(), u.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &bindNull(int i)
    {
        sqlite3_bind_null(m_st, i);
        return *this;
    }
    Stmt &bind(int i, int v)
    {
        sqlite3_bind_int(m_st, i, v);
        return *this;
    }
    int step() { return sqlite3_step(m_st); }
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, col)),
                                 sqlite3_column_bytes(m_st, col));
    }
    bool isNull(int col) const { return sqlite3_column_type(m_st, col) == SQLITE_NULL; }
    int integer(int col) const { return sqlite3_column_int(m_st, col); }

private:
    sqlite3_stmt *m_st = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Nothing links regval to regkey, so deleteKey and deleteTree remove a key's values themselves.
// The primary key (key, fold) allows one value per name per key, whatever the letter case.
const char *kSchema = "CREATE TABLE IF NOT EXISTS regkey("
                      " path TEXT PRIMARY KEY," // folded full path
                      " parent TEXT NOT NULL,"  // folded path of the parent ('' at the top)
                      " name TEXT NOT NULL);"   // the name as first written
                      "CREATE INDEX IF NOT EXISTS regkey_parent ON regkey(parent);"
                      "CREATE TABLE IF NOT EXISTS regval("
                      " key TEXT NOT NULL,"  // folded path of the key
                      " fold TEXT NOT NULL," // folded value name
                      " name TEXT NOT NULL,"
                      " type INTEGER NOT NULL,"
                      " data TEXT,"
                      " PRIMARY KEY(key, fold));";

} // namespace

QString UserDataFolder()
{
    // A set ORBANA_HOME is used exactly as given; otherwise the folder is "Orbana" under the
    // generic data location, or under ~/.local/share when Qt reports none.
    QString dir = qEnvironmentVariable("ORBANA_HOME");
    if (dir.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/Orbana");
    }
    // Runs on every call; mkpath on a folder that already exists does nothing.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

SettingsStore::~SettingsStore() { close(); }

// The store's own transaction guard (its file is a plain SQLite file outside
// lumo::Database): begun() tells whether BEGIN IMMEDIATE went through;
// commit() makes the write stay; left without it, the write is rolled back.
class SettingsStore::WriteGuard {
public:
    // Inside a batch the guard joins the batch's transaction: its commit is
    // the batch's, and a guard left uncommitted fails the whole batch.
    explicit WriteGuard(SettingsStore &s)
        : m_s(s), m_joined(s.m_batch > 0), m_open(m_joined || s.exec("BEGIN IMMEDIATE"))
    {}
    // Reached with m_open still true only when commit() did not succeed. A joined guard marks the
    // whole batch failed instead of rolling back the shared transaction. Otherwise ROLLBACK is
    // issued only while a transaction is actually open (autocommit off).
    ~WriteGuard()
    {
        if (!m_open)
            return;
        if (m_joined)
            m_s.m_batchFailed = true;
        else if (m_s.m_db && !sqlite3_get_autocommit(m_s.m_db))
            sqlite3_exec(m_s.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;
    bool begun() const { return m_open; }
    // A joined guard only closes itself, and the batch commits later. When a real COMMIT fails,
    // m_open stays true, so the destructor rolls back.
    bool commit()
    {
        if (m_open && (m_joined || m_s.exec("COMMIT")))
            m_open = false;
        return !m_open;
    }

private:
    SettingsStore &m_s;
    bool m_joined;
    bool m_open;
};

bool SettingsStore::open(const QString &file)
{
    // Closing first means reopening on another file drops the old handle.
    close();
    m_file = file;
    QDir().mkpath(QFileInfo(file).absolutePath());
    sqlite3 *db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when the open fails; that handle still has to be
        // closed. A null handle means allocation failed.
        m_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    // Another copy of the program may be writing: wait for it rather than fail.
    sqlite3_busy_timeout(m_db, 15000);
    bool created = exec("PRAGMA journal_mode=DELETE");
    if (created) {
        WriteGuard w(*this);
        created = w.begun() && exec(kSchema) && w.commit();
    }
    if (!created) {
        // The message is saved across close() so that SettingsStoreProblem can quote the real
        // cause.
        QString err = m_lastError;
        close();
        m_lastError = err;
        return false;
    }
    m_lastError.clear();
    return true;
}

void SettingsStore::close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

// Always returns false so callers can write "return fail(...)". SQLite's own message is appended
// whenever a handle is open.
bool SettingsStore::fail(const char *what)
{
    m_lastError = QString::fromLatin1(what);
    if (m_db)
        m_lastError += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

bool SettingsStore::exec(const char *sql)
{
    if (!m_db)
        return fail("store not open");
    char *msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(msg ? msg : "error");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Writes take the write lock at once, so a read-then-write never meets
// another copy's write half-way.

bool SettingsStore::batch(const std::function<bool()> &steps)
{
    if (!m_db)
        return fail("store not open");
    // A nested batch runs inside the outer transaction. It also reports false when an earlier
    // joined write of the batch has already failed.
    if (m_batch > 0)
        return steps() && !m_batchFailed;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    m_batch = 1;
    m_batchFailed = false;
    bool ok = false;
    try {
        ok = steps();
    } catch (...) {
        // Rolled back and passed on.
        m_batch = 0;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_batch = 0;
    // Commits only when steps succeeded and no joined guard failed. If COMMIT itself fails,
    // control falls through to the rollback below.
    if (ok && !m_batchFailed && exec("COMMIT"))
        return true;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Example: "A\\B\" splits into {"A","B"}.
QStringList SettingsStore::splitPath(const QString &path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

bool SettingsStore::keyExistsFolded(const QString &folded)
{
    if (folded.isEmpty())
        return true; // the root always exists
    Stmt st(m_db, "SELECT 1 FROM regkey WHERE path=?1");
    if (!st.ok())
        return fail("keyExists");
    st.bind(1, folded);
    // A failed prepare also yields false, with lastError set, so false means either a missing key
    // or an error.
    return st.step() == SQLITE_ROW;
}

bool SettingsStore::createKey(const QString &path)
{
    if (!m_db)
        return fail("store not open");
    const QStringList parts = splitPath(path);
    WriteGuard w(*this);
    if (!w.begun())
        return false;
    // done grows by one name per pass. For "A\B" the rows are (a, "", A) and then (a\b, a, B).
    // INSERT OR IGNORE keeps an existing key and its first spelling.
    QStringList done;
    for (const QString &p : parts) {
        QString parent = foldPath(done);
        done << p;
        Stmt st(m_db, "INSERT OR IGNORE INTO regkey(path, parent, name) VALUES(?1, ?2, ?3)");
        if (!st.ok() || st.bind(1, foldPath(done)).bind(2, parent).bind(3, p).step() != SQLITE_DONE) {
            return fail("createKey");
        }
    }
    // An empty path inserts nothing and commits an empty transaction, so it returns true.
    return w.commit();
}

bool SettingsStore::keyExists(const QString &path)
{
    if (!m_db)
        return fail("store not open");
    return keyExistsFolded(foldPath(splitPath(path)));
}

bool SettingsStore::deleteKey(const QString &parent, const QString &name)
{
    if (!m_db)
        return fail("store not open");
    QStringList parts = splitPath(parent) + splitPath(name);
    // An empty name is refused, so the parent itself or the root cannot be deleted through this
    // call.
    if (splitPath(name).isEmpty())
        return fail("deleteKey: no name");
    const QString key = foldPath(parts);
    WriteGuard w(*this);
    if (!w.begun())
        return false;
    bool ok = false;
    {
        Stmt has(m_db, "SELECT 1 FROM regkey WHERE parent=?1 LIMIT 1");
        // The key is deleted only when no regkey row names it as parent.
        if (has.ok() && has.bind(1, key).step() != SQLITE_ROW) {
            Stmt del(m_db, "DELETE FROM regkey WHERE path=?1");
            Stmt vals(m_db, "DELETE FROM regval WHERE key=?1");
            // One changed row proves the key existed, so a missing key gives false. Its values are
            // removed afterwards in the same transaction.
            ok = del.ok() && vals.ok() && del.bind(1, key).step() == SQLITE_DONE && sqlite3_changes(m_db) == 1
                 && vals.bind(1, key).step() == SQLITE_DONE;
        }
    }
    // On any failure the guard's destructor undoes the deletion.
    if (!ok || !w.commit())
        return fail("deleteKey");
    return true;
}

bool SettingsStore::deleteTree(const QString &parent, const QString &name)
{
    if (!m_db)
        return fail("store not open");
    if (splitPath(name).isEmpty())
        return fail("deleteTree: no name");
    const QString key = foldPath(splitPath(parent) + splitPath(name));
    WriteGuard w(*this);
    if (!w.begun())
        return false;
    bool ok = false;
    {
        // The key itself and every key whose path starts with it and a backslash.
        Stmt del(m_db, "DELETE FROM regkey WHERE path=?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'");
        // No deleted key row counts as a failure, so deleting a missing tree returns false.
        ok = del.ok() && del.bind(1, key).step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
        if (ok) {
            Stmt vals(m_db, "DELETE FROM regval WHERE key=?1 OR substr(key, 1, length(?1) + 1) = ?1 || '\\'");
            ok = vals.ok() && vals.bind(1, key).step() == SQLITE_DONE;
        }
    }
    if (!ok || !w.commit())
        return fail("deleteTree");
    return true;
}

std::optional<QStringList> SettingsStore::namesUnder(const QString &path, const char *sql)
{
    if (!m_db)
        return std::nullopt;
    const QString key = foldPath(splitPath(path));
    // A missing key gives nullopt, which differs from an existing key with no names (an empty
    // list).
    if (!keyExistsFolded(key))
        return std::nullopt;
    Stmt st(m_db, sql);
    if (!st.ok())
        return std::nullopt;
    st.bind(1, key);
    QStringList out;
    while (st.step() == SQLITE_ROW)
        out << st.text(0);
    return out;
}

std::optional<QStringList> SettingsStore::subkeys(const QString &path)
{
    // Siblings share their parent prefix, so ordering by path orders them by folded name.
    return namesUnder(path, "SELECT name FROM regkey WHERE parent=?1 ORDER BY path");
}

std::optional<QStringList> SettingsStore::valueNames(const QString &path)
{
    return namesUnder(path, "SELECT name FROM regval WHERE key=?1 ORDER BY fold");
}

std::optional<SettingsStore::Value> SettingsStore::rawValue(const QString &key, const QString &name)
{
    if (!m_db)
        return std::nullopt;
    Stmt st(m_db, "SELECT type, data FROM regval WHERE key=?1 AND fold=?2");
    if (!st.ok())
        return std::nullopt;
    st.bind(1, foldPath(splitPath(key))).bind(2, foldName(name));
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    Value v;
    v.type = static_cast<Type>(st.integer(0));
    if (!st.isNull(1))
        v.data = st.text(1);
    return v;
}

std::optional<QString> SettingsStore::text(const QString &key, const QString &name)
{
    auto v = rawValue(key, name);
    // Null data, a zero-byte text, is reported as missing.
    if (!v || !v->data)
        return std::nullopt;
    if (v->type == Type::Text)
        return v->data;
    if (v->type == Type::Int32) {
        bool ok = false;
        // Int32 data is decimal text, parsed as 64-bit and then wrapped into 32 bits: "4294967295"
        // becomes "-1".
        qint64 n = v->data->toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QString::number(static_cast<qint32>(static_cast<quint32>(n)));
    }
    return std::nullopt;
}

bool SettingsStore::setValue(const QString &key, const QString &name, const std::optional<QString> &data, Type type)
{
    if (!m_db)
        return fail("store not open");
    const QString folded = foldPath(splitPath(key));
    WriteGuard w(*this);
    if (!w.begun())
        return false;
    bool ok = false;
    // When the key is missing, ok stays false and the guard rolls back.
    if (keyExistsFolded(folded)) {
        // The spelling of an existing value's name is kept, as the registry keeps it.
        Stmt upd(m_db, "UPDATE regval SET type=?3, data=?4 WHERE key=?1 AND fold=?2");
        if (upd.ok()) {
            upd.bind(1, folded).bind(2, foldName(name)).bind(3, static_cast<int>(type));
            data ? upd.bind(4, *data) : upd.bindNull(4);
            ok = upd.step() == SQLITE_DONE;
        }
        // When no row was updated, the value is new and is inserted with the name spelled as
        // given.
        if (ok && sqlite3_changes(m_db) == 0) {
            Stmt ins(m_db, "INSERT INTO regval(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
            ok = ins.ok();
            if (ok) {
                ins.bind(1, folded).bind(2, foldName(name)).bind(3, name).bind(4, static_cast<int>(type));
                data ? ins.bind(5, *data) : ins.bindNull(5);
                ok = ins.step() == SQLITE_DONE;
            }
        }
    }
    if (!ok || !w.commit())
        return fail("setValue");
    return true;
}

bool SettingsStore::deleteValue(const QString &key, const QString &name)
{
    if (!m_db)
        return fail("store not open");
    // Runs without a WriteGuard. Alone, the single statement is its own transaction; inside a
    // batch it joins the batch's open transaction.
    Stmt st(m_db, "DELETE FROM regval WHERE key=?1 AND fold=?2");
    if (!st.ok())
        return fail("deleteValue");
    st.bind(1, foldPath(splitPath(key))).bind(2, foldName(name));
    // False also when no value matched; lastError is then left unchanged.
    return st.step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
}

namespace {
SettingsStore &globalStore()
{
    static SettingsStore s;
    return s;
}
// Allows only one automatic open attempt. After a failure, Settings() keeps returning the closed
// store, whose methods fail with "store not open".
bool g_tried = false;
} // namespace

SettingsStore &Settings()
{
    SettingsStore &s = globalStore();
    if (!s.isOpen() && !g_tried) {
        g_tried = true;
        s.open(UserDataFolder() + QStringLiteral("/settings.db"));
    }
    return s;
}

bool OpenSettingsStore(const QString &file)
{
    // Setting the flag keeps Settings() from later switching back to the default file.
    g_tried = true;
    return globalStore().open(file);
}

QString SettingsStoreProblem()
{
    SettingsStore &s = Settings();
    if (s.isOpen())
        return QString();
    const QString file = s.fileName();
    const QFileInfo fi(file);
    // The nearest part of the path that exists says most about what is wrong.
    QFileInfo up(fi.absolutePath());
    // Climbs until a path exists or the filesystem root is reached, where the path's parent equals
    // itself.
    while (!up.exists() && up.absoluteFilePath() != up.absolutePath())
        up = QFileInfo(up.absolutePath());
    QString why;
    // Cases are checked in order: a folder in the file's place, an ancestor that is a file, an
    // unreadable file, an existing file SQLite rejected, and finally a file that could not be
    // created.
    if (fi.isDir())
        why = QStringLiteral("w miejscu pliku ustawień jest folder");
    else if (!fi.exists() && up.exists() && !up.isDir())
        why =
            QStringLiteral("%1 nie jest folderem, tylko plikiem").arg(QDir::toNativeSeparators(up.absoluteFilePath()));
    else if (fi.exists() && !fi.isReadable())
        why = QStringLiteral("brak prawa odczytu pliku");
    else if (fi.exists())
        why = QStringLiteral("plik jest uszkodzony albo nie jest plikiem ustawień (%1)").arg(s.lastError());
    else
        why = QStringLiteral("nie można utworzyć pliku (%1)").arg(s.lastError());
    return QStringLiteral("Nie można odczytać ani zapisać ustawień programu: %1 - %2. Program użyje ustawień "
                          "domyślnych, a zmiany ustawień nie zostaną zapamiętane.")
        .arg(QDir::toNativeSeparators(file), why);
}

} // namespace lumo
