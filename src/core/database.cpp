#include "core/database.h"

#include "core/currency.h"
#include "core/longwork.h"
#include "core/sqlfunctions.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QMessageAuthenticationCode>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lumo {

// The prepared statements of one connection kept for their next use, by SQL
// text, the most recently given back first. Each is kept reset (it holds no
// read lock) with its values cleared, and with the schema version it was
// prepared under: one prepared before a change of the schema (by this
// connection or another) is not given out again, since until its next step
// it would still name the former columns.
class StatementCache {
public:
    explicit StatementCache(sqlite3 *db) : m_db(db) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The schema's version as stored now; -1 when it cannot be read.
    int schemaVersion()
    {
        if (!m_version && sqlite3_prepare_v2(m_db, "PRAGMA schema_version", -1, &m_version, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_version);
            m_version = nullptr;
            return -1;
        }
        const int rc = sqlite3_step(m_version);
        m_busy = (rc & 0xff) == SQLITE_BUSY;
        const int v = rc == SQLITE_ROW ? sqlite3_column_int(m_version, 0) : -1;
        sqlite3_reset(m_version);
        clearCounters(m_version);
        if (v >= 0 && v != m_known) {
            // Changed (by another connection too): this one learns the
            // schema now, as its statements would at their next step, so that
            // a statement prepared from here on names the columns as they are.
            sqlite3_exec(m_db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
            m_known = v;
        }
        return v;
    }
    // The last reading of the version gave up waiting for another station.
    bool busy() const { return m_busy; }
    // A kept statement of this text prepared under this version, or none.
    sqlite3_stmt *take(const QByteArray &sql, int version)
    {
        if (version < 0)
            return nullptr;
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->sql != sql)
                continue;
            sqlite3_stmt *st = it->st;
            const bool current = it->version == version;
            m_kept.erase(it);
            if (current)
                return st;
            sqlite3_finalize(st);
            return nullptr;
        }
        return nullptr;
    }
    void give(QByteArray sql, sqlite3_stmt *st, int version)
    {
        if (m_aside) {
            // The connection is another thread's now (a long work's
            // commit): the statement is reset once it is back.
            m_later.push_back(Kept{std::move(sql), st, version});
            return;
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        clearCounters(st);
        if (version < 0) {
            sqlite3_finalize(st);
            return;
        }
        m_kept.insert(m_kept.begin(), Kept{std::move(sql), st, version});
        if (m_kept.size() > kKept) {
            sqlite3_finalize(m_kept.back().st);
            m_kept.pop_back();
        }
    }
    // The connection is used by another thread meanwhile (a long work's
    // commit, Database::commitAside): statements given back wait.
    void setAside(bool aside)
    {
        m_aside = aside;
        if (aside)
            return;
        std::vector<Kept> later = std::move(m_later);
        m_later.clear();
        for (Kept &k : later)
            give(std::move(k.sql), k.st, k.version);
    }
    // Before the connection closes.
    void clear()
    {
        for (Kept &k : m_later)
            sqlite3_finalize(k.st);
        m_later.clear();
        for (Kept &k : m_kept)
            sqlite3_finalize(k.st);
        m_kept.clear();
        sqlite3_finalize(m_version);
        m_version = nullptr;
    }

private:
    // The engine's counters of a statement's work start again from nothing,
    // as for a statement just prepared (they are read per run).
    static void clearCounters(sqlite3_stmt *st)
    {
        for (const int counter : {SQLITE_STMTSTATUS_FULLSCAN_STEP, SQLITE_STMTSTATUS_SORT, SQLITE_STMTSTATUS_AUTOINDEX,
                                  SQLITE_STMTSTATUS_VM_STEP})
            sqlite3_stmt_status(st, counter, 1);
    }
    struct Kept {
        QByteArray sql;
        sqlite3_stmt *st;
        int version;
    };
    static constexpr size_t kKept = 64;
    sqlite3 *m_db;
    sqlite3_stmt *m_version = nullptr;
    int m_known = -1; // the version last read
    bool m_busy = false;
    std::vector<Kept> m_kept;
    std::vector<Kept> m_later; // given back while the connection was aside
    bool m_aside = false;
};

namespace {

const QString kSource = QStringLiteral("DAO.Database");

[[noreturn]] void fail(long number, const QString &text) { throw Error(number, kSource, text); }

DatabaseWaitHook &waitHook()
{
    static DatabaseWaitHook hook;
    return hook;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString engineText(const char *msg) { return msg ? QString::fromUtf8(msg) : QString(); }

QString withEngine(const QString &polish, const QString &engine)
{
    return engine.isEmpty() ? polish : polish + QStringLiteral(" (") + engine + QLatin1Char(')');
}

const QString kNotADatabase = QStringLiteral("Plik nie jest bazą danych programu albo jest uszkodzony.");

// Encrypted files are made of whole pages of 1024 bytes (the page of the
// engine's encrypted files; larger pages are multiples of it).
constexpr qint64 kCipherPage = 1024;

// The first bytes of every plain database file.
bool hasPlainHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// What the bytes of a file say before any key is tried.
enum class FileKind {
    Plain,       // the plain header: a database without a password (maybe damaged)
    NotDatabase, // text, or not made of whole pages: no database of ours
    Encrypted,   // looks like an encrypted file: random bytes in whole pages
};

FileKind fileKind(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::NotDatabase;
    const QByteArray head = f.read(kCipherPage);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::Plain;
    const qint64 size = f.size();
    if (size < kCipherPage || size % kCipherPage != 0)
        return FileKind::NotDatabase;
    // A page of an encrypted file is random bytes: among 1024 of them there
    // are always control bytes. Text has none but tabs and line ends.
    for (char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return FileKind::Encrypted;
    }
    return FileKind::NotDatabase;
}

bool looksEncrypted(const QString &path) { return fileKind(path) == FileKind::Encrypted; }

// PBKDF2 with HMAC-SHA1, as the engine derives its keys.
QByteArray pbkdf2Sha1(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha1, password);
    for (quint32 block = 1; out.size() < length; ++block) {
        mac.reset();
        mac.addData(salt);
        const char be[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.addData(be, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        out += t;
    }
    return out.left(length);
}

// With a wrong key no page of an encrypted file checks out; with the right
// key every intact page does. The engine reads the first page first and
// says "not a database" whichever it is, so when it refuses a key this looks
// at the second page itself: when its check sum matches under the key, the
// key is right and the first page is damaged. (The engine's encrypted
// format: the first 16 bytes are the salt; key = PBKDF2-SHA1(password, salt,
// 64000); the check key = PBKDF2-SHA1(key, salt ^ 0x3a, 2); every page ends
// in 48 reserved bytes: a 16-byte IV and the 20-byte HMAC-SHA1 of the page's
// ciphertext and IV followed by the page number, 4 bytes little-endian.)
bool keyOpensLaterPage(const QString &path, const QString &password)
{
    constexpr int kSalt = 16, kKey = 32, kIv = 16, kHmac = 20, kReserve = 48;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 2 * kCipherPage)
        return false;
    const QByteArray salt = f.read(kSalt);
    if (!f.seek(kCipherPage))
        return false;
    const QByteArray page = f.read(kCipherPage);
    if (salt.size() != kSalt || page.size() != kCipherPage)
        return false;
    const QByteArray key = pbkdf2Sha1(password.toUtf8(), salt, 64000, kKey);
    QByteArray checkSalt = salt;
    for (auto &c : checkSalt)
        c = char(c ^ 0x3a);
    const QByteArray checkKey = pbkdf2Sha1(key, checkSalt, 2, kKey);
    QMessageAuthenticationCode mac(QCryptographicHash::Sha1, checkKey);
    const int data = kCipherPage - kReserve;
    mac.addData(page.constData(), data + kIv);
    const char pgno[4] = {2, 0, 0, 0};
    mac.addData(pgno, 4);
    return mac.result() == page.mid(data + kIv, kHmac);
}

// Maps an engine result to the old engine's number and Polish text.
AppError mapError(int rc, int extended, const QString &engine, const QString &path, const QString &context)
{
    AppError e;
    e.source = kSource;
    QString polish;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        switch (extended) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            e.number = ErrNo::DuplicateKey;
            polish = QStringLiteral("Zmiany, których zażądano, nie zostały wprowadzone, ponieważ "
                                    "spowodowałyby powstanie zduplikowanych wartości w indeksie, "
                                    "kluczu podstawowym lub relacji.");
            break;
        case SQLITE_CONSTRAINT_NOTNULL:
            e.number = ErrNo::FieldRequired;
            polish = QStringLiteral("Pole nie może zawierać wartości Null, ponieważ jest wymagane.");
            break;
        case SQLITE_CONSTRAINT_CHECK:
            e.number = ErrNo::ValidationRule;
            polish = QStringLiteral("Jedna lub więcej wartości jest zabroniona przez regułę "
                                    "poprawności ustawioną dla pola.");
            break;
        default:
            e.number = ErrNo::General;
            polish = QStringLiteral("Zmiana narusza więzy integralności bazy danych.");
            break;
        }
        break;
    case SQLITE_READONLY:
        e.number = ErrNo::ReadOnly;
        if (extended == SQLITE_READONLY_ROLLBACK)
            // A crash left a change half done; only a writer can undo it.
            polish = QStringLiteral("Przerwana zmiana w bazie danych musi zostać dokończona: otwórz plik do "
                                    "zapisu.");
        else
            polish = QStringLiteral("Nie można zaktualizować. Baza danych lub obiekt jest tylko do odczytu.");
        break;
    case SQLITE_NOTADB:
        // Only a file that may be one of ours, encrypted, asks for a password.
        if (!path.isEmpty() && looksEncrypted(path)) {
            e.number = ErrNo::WrongPassword;
            polish = QStringLiteral("Nieprawidłowe hasło.");
        } else {
            e.number = ErrNo::Corrupt;
            polish = kNotADatabase;
        }
        break;
    case SQLITE_CORRUPT:
        e.number = ErrNo::Corrupt;
        polish = kNotADatabase;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        e.number = ErrNo::RecordLocked;
        polish = QStringLiteral("Nie można zaktualizować; obecnie zablokowane.");
        break;
    case SQLITE_CANTOPEN:
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            e.number = ErrNo::FileNotFound;
            polish = QStringLiteral("Nie można odnaleźć pliku '%1'.").arg(path);
        } else {
            e.number = ErrNo::CannotOpen;
            polish = QStringLiteral("Nie można otworzyć pliku '%1'.").arg(path);
        }
        break;
    case SQLITE_TOOBIG:
        e.number = ErrNo::FieldTooSmall;
        polish = QStringLiteral("Pole jest za małe, aby przyjąć ilość danych, którą próbujesz dodać.");
        break;
    case SQLITE_RANGE:
        e.number = ErrNo::TooFewParameters;
        polish = QStringLiteral("Nieprawidłowa liczba parametrów.");
        break;
    case SQLITE_FULL: {
        // The disk of the file (or of the engine's temporary files) is full:
        // said in the user's words, where and what to do; nothing was written.
        e.number = ErrNo::General;
        e.kind = ErrorKind::NoRoom;
        QString where = QStringLiteral("na dysku");
        if (!path.isEmpty()) {
            const QFileInfo f(path);
            where = QStringLiteral("na dysku pliku bazy danych „%1” (folder „%2”)")
                        .arg(f.fileName(), QDir::toNativeSeparators(f.absolutePath()));
        }
        polish = QStringLiteral("Zabrakło miejsca %1 albo w folderze plików tymczasowych „%2”. Nic nie zostało "
                                "zapisane. Zwolnij miejsce na tym dysku (usuń lub przenieś zbędne pliki) i powtórz "
                                "czynność.")
                     .arg(where, QDir::toNativeSeparators(QDir::tempPath()));
        if (!context.isEmpty())
            polish = context + QStringLiteral(": ") + polish;
        e.description = polish; // the engine's English words add nothing here
        return e;
    }
    case SQLITE_IOERR:
        e.number = ErrNo::General;
        polish = QStringLiteral("Błąd zapisu lub odczytu pliku bazy danych '%1'.").arg(path);
        break;
    default:
        if (engine.startsWith(QLatin1String("no such table"))) {
            e.number = ErrNo::TableNotFound;
            polish = QStringLiteral("Nie można odnaleźć tabeli wejściowej lub kwerendy.");
        } else if (engine.startsWith(QLatin1String("unsupported file format"))) {
            // A plain header with impossible values in it.
            e.number = ErrNo::Corrupt;
            polish = kNotADatabase;
        } else if (engine.startsWith(QLatin1String("no such column"))) {
            e.number = ErrNo::FieldNotFound;
            polish = QStringLiteral("Nie odnaleziono elementu w tej kolekcji.");
        } else if (engine.contains(QLatin1String("syntax error"))
                   || engine.startsWith(QLatin1String("unrecognized token"))
                   || engine.startsWith(QLatin1String("incomplete input"))
                   || engine.startsWith(QLatin1String("no such function"))
                   || engine.startsWith(QLatin1String("wrong number of arguments"))) {
            e.number = ErrNo::SyntaxError;
            polish = QStringLiteral("Błąd składni w wyrażeniu kwerendy.");
        } else {
            e.number = ErrNo::General;
            polish = QStringLiteral("Błąd bazy danych.");
        }
        break;
    }
    if (!context.isEmpty())
        polish = context + QStringLiteral(": ") + polish;
    e.description = withEngine(polish, engine);
    return e;
}

// The SQL text after the first statement must be empty: a second statement
// would otherwise be silently ignored.
bool onlyBlanksLeft(const char *tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && !isspace(static_cast<unsigned char>(*tail)))
            return false;
    }
    return true;
}

// The file a path names, every link followed and every "." and ".."
// resolved, so that each name of one file gives the same text. A file still
// to be created is named by its folder's real path.
QString realFilePath(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    const QString canonical = QFileInfo(p).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to a file not made yet: the engine creates the link's target.
    for (int hops = 0; hops < 40 && QFileInfo(p).isSymLink(); ++hops)
        p = QFileInfo(p).symLinkTarget();
    const QFileInfo fi(p);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : folder + QLatin1Char('/') + fi.fileName();
}

struct SideLock {
    int fd = -1;
    bool created = false; // this open made the lock file
    QByteArray path;
};

// Takes the side lock of a database file. The lock file lies beside the
// real file ("<real path>.lock"), so every name of the file meets the same
// lock. Gives fd -1 when the lock file cannot be opened at all; throws 3045
// when another holder conflicts.
SideLock takeSideLock(const QString &dbPath, bool exclusive, bool readOnly)
{
    SideLock lock;
    lock.path = QFile::encodeName(realFilePath(dbPath) + QStringLiteral(".lock"));
    const char *lockPath = lock.path.constData();
    // A failed open removes the lock file it made, so a holder may find its
    // lock file gone: it then tries again with the file that is there now.
    for (int attempt = 0;; ++attempt) {
        // 0666 less the umask: other users of a shared folder must be able to
        // take the shared lock too. The file holds no data.
        int fd = ::open(lockPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int createError = fd < 0 ? errno : 0;
        const bool created = fd >= 0;
        if (fd < 0)
            fd = ::open(lockPath, O_RDWR | O_CLOEXEC);
        if (fd < 0 && !exclusive)
            fd = ::open(lockPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int err = createError == EEXIST ? errno : createError;
            if (createError == EEXIST && err == ENOENT && attempt < 10)
                continue; // removed between the two opens
            if (readOnly && !exclusive)
                return lock; // a read-only folder: the file is opened without the side lock
            fail(ErrNo::CannotOpen, QStringLiteral("Nie można otworzyć pliku blokady '%1' (%2).")
                                        .arg(QFile::decodeName(lock.path), QString::fromLocal8Bit(strerror(err))));
        }
        struct flock fl = {};
        fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        // Open-file-description locks: they conflict also between two opens in
        // this process, and close with the descriptor.
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            const int err = errno;
            ::close(fd);
            if (created)
                ::unlink(lockPath); // nobody can hold a file made a moment ago
            if (err == EAGAIN || err == EACCES)
                fail(ErrNo::FileInUse, QStringLiteral("Nie można użyć pliku '%1'. Plik bazy danych jest używany przez "
                                                      "inny program lub stanowisko.")
                                           .arg(dbPath));
            fail(ErrNo::CannotOpen, QStringLiteral("Nie można zablokować pliku '%1' (%2).")
                                        .arg(dbPath, QString::fromLocal8Bit(strerror(err))));
        }
        // The lock counts only on the file that still bears the name.
        struct stat held = {}, named = {};
        if (fstat(fd, &held) == 0 && ::stat(lockPath, &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            lock.fd = fd;
            lock.created = created;
            return lock;
        }
        ::close(fd);
        if (attempt >= 10)
            fail(ErrNo::FileInUse, QStringLiteral("Nie można użyć pliku '%1'. Plik bazy danych jest używany przez "
                                                  "inny program lub stanowisko.")
                                       .arg(dbPath));
    }
}

// After a failed open: gives the lock up, and removes the lock file when this
// open made it and nobody else holds it (the exclusive lock is then granted).
void dropSideLock(SideLock &lock)
{
    if (lock.fd < 0)
        return;
    if (lock.created) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fcntl(lock.fd, F_OFD_SETLK, &fl) == 0)
            ::unlink(lock.path.constData());
    }
    ::close(lock.fd);
    lock.fd = -1;
}

} // namespace

std::unique_ptr<Database> Database::open(const QString &path, const OpenOptions &o)
{
    std::unique_ptr<Database> db(new Database);
    db->m_path = path;
    db->m_readOnly = o.readOnly;
    db->m_exclusive = o.exclusive;
    db->m_keyed = !o.password.isEmpty();

    const bool exists = QFileInfo(path).isFile();
    if (!exists && (!o.create || o.readOnly))
        fail(ErrNo::FileNotFound, QStringLiteral("Nie można odnaleźć pliku '%1'.").arg(path));

    SideLock lock = takeSideLock(path, o.exclusive, o.readOnly);
    try {
        db->openEngineAndCheck(o);
    } catch (...) {
        // Passed on once the file and its lock are let go.
        db.reset(); // the engine lets the file go before its lock does
        dropSideLock(lock);
        throw;
    }
    db->m_lockFd = lock.fd;
    return db;
}

void Database::openEngineAndCheck(const OpenOptions &o)
{
    Database *db = this;
    const QString &path = m_path;
    auto openEngine = [&](bool withKey) {
        if (db->m_db) {
            db->m_statements.reset();
            sqlite3_close_v2(db->m_db);
            db->m_db = nullptr;
        }
        int flags = o.readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | (o.create ? SQLITE_OPEN_CREATE : 0));
        // Without the engine's mutex: a connection is used by one thread at
        // a time. Its one other thread, the commit of long work (or its pages
        // written between slices, past the cache's bound: core/longwork.h),
        // has it alone: while it runs the GUI thread only turns, every use of
        // the connection from there refused (DatabaseYield: each statement's
        // step, binding, reset and reading of its row) or answered from what
        // was taken before (totalChanges, lastInsertId). The engine's mutex
        // would instead hold a paint that reached the connection until the
        // commit had written the file, and cost every call its locking.
        flags |= SQLITE_OPEN_NOMUTEX;
        const QByteArray p = QFile::encodeName(path);
        int rc = sqlite3_open_v2(p.constData(), &db->m_db, flags, nullptr);
        if (rc != SQLITE_OK)
            db->raise(rc);
        if (withKey) {
            const QByteArray key = o.password.toUtf8();
            rc = sqlite3_key(db->m_db, key.constData(), key.size());
            if (rc != SQLITE_OK)
                db->raise(rc);
        }
        db->m_keyed = withKey;
        sqlite3_extended_result_codes(db->m_db, 1);
        // Another station may be writing: the check read waits as every later one does.
        sqlite3_busy_handler(db->m_db, &Database::busyHandler, db);
        // A wrong key shows only on the first read.
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        // Preparing reads the schema: it may have waited and given up.
        db->waitOver();
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            db->waitOver();
            rc = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? SQLITE_OK : sqlite3_finalize(st);
            if (rc == SQLITE_OK)
                sqlite3_finalize(st);
            st = nullptr;
        }
        return rc;
    };

    int rc = openEngine(db->m_keyed);
    if ((rc & 0xff) == SQLITE_NOTADB && db->m_keyed && hasPlainHeader(path)) {
        // A file without a password opens whatever password is given, as the
        // old engine opened it.
        rc = openEngine(false);
    }
    if ((rc & 0xff) == SQLITE_NOTADB && !o.password.isEmpty() && looksEncrypted(path)
        && keyOpensLaterPage(path, o.password)) {
        // The password is right (the second page checks out under it), the
        // first page is damaged: asking for the password again would not help.
        fail(ErrNo::Corrupt, withEngine(kNotADatabase, engineText(sqlite3_errmsg(db->m_db))));
    }
    if (rc != SQLITE_OK)
        db->raise(rc);

    if (!o.readOnly)
        db->executeScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
    RegisterSqlFunctions(db->m_db);
    db->m_statements = std::make_shared<StatementCache>(db->m_db);
}

Database::~Database()
{
    // A wait that gave up as the file was opened or closed is over.
    waitOver();
    endLongWorkLine();
    // The kept statements go first; close_v2: statements still held by
    // recordsets are finalized later (they find the cache gone).
    m_statements.reset();
    if (m_db)
        sqlite3_close_v2(m_db);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

DatabaseWaitHook setDatabaseWaitHook(DatabaseWaitHook hook) { return std::exchange(waitHook(), std::move(hook)); }

// ------------------------------------------------------------- the action

namespace {

struct ActionNow {
    int depth = 0;
    DatabaseAction::State state;
};

ActionNow &actionNow()
{
    thread_local ActionNow now;
    return now;
}

// The connections of this thread inside a wait (an engine call that met
// another station's lock and has not been ended yet), with the depth of the
// actions under way when the wait began.
struct Waiting {
    Database *db;
    int depth;
};

std::vector<Waiting> &waitingNow()
{
    thread_local std::vector<Waiting> waiting;
    return waiting;
}

} // namespace

static int loopLevelNow() { return QThread::currentThread()->loopLevel(); }

static int &stepsWaitLimit()
{
    static int limit = DatabaseStepsWaitLimitMs;
    return limit;
}

int setDatabaseStepsWaitLimit(int ms) { return std::exchange(stepsWaitLimit(), ms); }

// Ends the waits of this thread's connections that began at or above the
// depth of actions given (an engine call that gave up without ending its).
static void endWaitsFrom(int depth)
{
    for (const Waiting &w : std::vector<Waiting>(waitingNow()))
        if (w.depth >= depth)
            w.db->waitOver();
}

DatabaseAction::DatabaseAction(BusyVerb verb, Scope scope)
{
    ActionNow &now = actionNow();
    if (scope == Scope::Join && now.depth > 0) {
        m_joined = true;
        m_outerVerb = now.state.verb;
        if (now.state.verb == BusyVerb::None)
            now.state.verb = verb;
    } else if (scope == Scope::Step && now.depth > 0) {
        // The action's verb, trying once, refusal and event loop; a budget
        // of its own.
        m_step = true;
        m_outer = now.state;
        now.state.waitedMs = 0;
        // ... within what the action's steps may still wait together.
        now.state.limitMs = std::clamp<qint64>(stepsWaitLimit() - m_outer.stepsWaitedMs, 0, DatabaseWaitLimitMs);
        if (now.state.verb == BusyVerb::None)
            now.state.verb = verb;
    } else {
        m_outer = now.state;
        m_sameEvent = now.depth > 0 && now.state.loopLevel == loopLevelNow();
        now.state = State{verb, 0, false, scope == Scope::TryOnce, loopLevelNow()};
        // A refusal said in the same event is not said again.
        now.state.refusals = m_sameEvent ? m_outer.refusals : 0;
    }
    ++now.depth;
}

DatabaseAction::~DatabaseAction()
{
    ActionNow &now = actionNow();
    if (!m_joined) {
        // No wait of this action outlives it (an engine call that gave up
        // on a road that did not end its wait): its line, pointer and input
        // eater go now, before anything of the action around it runs.
        // (Not a wait that began outside this action: a repaint inside a
        // wait's showing is an action of its own.)
        endWaitsFrom(now.depth);
    }
    --now.depth;
    if (m_joined) {
        now.state.verb = m_outerVerb;
    } else if (m_step) {
        // A step refused spends the action around it.
        const bool spent = now.state.spent;
        const int refusals = now.state.refusals;
        const qint64 waited = now.state.waitedMs;
        const bool cancelled = now.state.cancelled;
        now.state = m_outer;
        now.state.spent = now.state.spent || spent;
        now.state.stepsWaitedMs += waited;
        now.state.cancelled = now.state.cancelled || cancelled;
        now.state.refusals = std::max(now.state.refusals, refusals);
    } else {
        const int refusals = now.state.refusals;
        now.state = m_outer;
        if (m_sameEvent)
            now.state.refusals = std::max(now.state.refusals, refusals);
    }
}

bool DatabaseAction::active() { return actionNow().depth > 0; }

bool DatabaseAction::triesOnce() { return actionNow().depth > 0 && actionNow().state.tryOnce; }

void DatabaseAction::cancel()
{
    if (actionNow().depth > 0)
        actionNow().state.cancelled = true;
}

bool DatabaseAction::cancelled() { return actionNow().depth > 0 && actionNow().state.cancelled; }

bool DatabaseAction::insideNestedLoop()
{
    return actionNow().depth > 0 && loopLevelNow() > actionNow().state.loopLevel;
}

DatabaseActionPause::DatabaseActionPause()
{
    ActionNow &now = actionNow();
    endWaitsFrom(1);
    m_depth = std::exchange(now.depth, 0);
    m_state = std::exchange(now.state, DatabaseAction::State{});
}

DatabaseActionPause::~DatabaseActionPause()
{
    ActionNow &now = actionNow();
    endWaitsFrom(1);
    now.depth = m_depth;
    now.state = m_state;
}

BusyVerb DatabaseAction::verb() { return actionNow().state.verb; }

bool DatabaseAction::spent() { return actionNow().depth > 0 && actionNow().state.spent; }

bool DatabaseAction::firstRefusal()
{
    ActionNow &now = actionNow();
    // Work the user did not start says nothing of its own (TryingOnce).
    if (now.depth == 0 || now.state.tryOnce)
        return true;
    return now.state.refusals++ == 0;
}

int DatabaseAction::refusals() { return actionNow().depth > 0 ? actionNow().state.refusals : 0; }

// ------------------------------------------------------------- the wait

int Database::busyHandler(void *self, int count) { return static_cast<Database *>(self)->busyWait(count); }

qint64 Database::waitedBefore() const { return DatabaseAction::active() ? actionNow().state.waitedMs : m_waitSpentMs; }

void Database::addWaited(qint64 ms)
{
    if (DatabaseAction::active())
        actionNow().state.waitedMs += ms;
    else
        m_waitSpentMs += ms;
}

// Called by the engine while another station holds the lock this connection
// needs: 1 sleeps and tries again, 0 gives up (the call fails with BUSY).
int Database::busyWait(int)
{
    // On the thread of a long work's commit (or of its pages written past
    // the cache's bound): a wait for another station's read, in short
    // sleeps within what the action may still wait, nothing shown (the
    // window turns meanwhile) and nothing of the GUI thread's touched.
    if (m_commitAside) {
        const qint64 now = steadyMs();
        if (m_asideWaitStartMs < 0)
            m_asideWaitStartMs = now;
        m_asideWaitedMs = now - m_asideWaitStartMs;
        const qint64 left = m_asideWaitMs - m_asideWaitedMs;
        if (left <= 0)
            return 0;
        // (1 ms at first, for the reason told below.)
        sqlite3_sleep(int(std::min<qint64>(m_asideWaitedMs < 60 ? 1 : 5, left)));
        return 1;
    }
    if (!m_waiting) {
        // Outside an action a statement outside a transaction waits on its
        // own account; the waits of one transaction add up (begin() starts
        // the account); an action's waits add up on its own account.
        if (!DatabaseAction::active() && !inTransaction())
            m_waitSpentMs = 0;
        m_waiting = true;
        m_waitStartMs = steadyMs();
        waitingNow().push_back(Waiting{this, actionNow().depth});
    }
    const auto waited = [this] { return waitedBefore() + steadyMs() - m_waitStartMs; };
    const auto giveUp = [] {
        if (DatabaseAction::active())
            actionNow().state.spent = true;
        return 0;
    };
    // Work the user did not start tries once: it never waits; the user may
    // stop a wait (cancel).
    const qint64 limit = DatabaseAction::active() ? actionNow().state.limitMs : DatabaseWaitLimitMs;
    if (DatabaseAction::triesOnce() || DatabaseAction::spent() || DatabaseAction::cancelled() || waited() >= limit)
        return giveUp();
    if (steadyMs() - m_waitStartMs >= DatabaseWaitShownAfterMs) {
        tellWait(m_waitShown ? DatabaseWait::Continues : DatabaseWait::Begins);
        m_waitShown = true;
    }
    // A millisecond at a time while another station's short read or commit
    // may end any moment (a short read lasts up to 40 ms): the lock is taken
    // as soon as it is free. A longer sleep there would keep this station's
    // commit (holding the file's pending lock, which lets no new read in)
    // asleep after the read it waited for ended, and every other station's
    // next read waiting with it. Then longer, and 50 ms apart, so that the
    // hook repaints the wait that often.
    const qint64 sofar = steadyMs() - m_waitStartMs;
    const int sleep = sofar < 60 ? 1 : sofar < 150 ? 5 : sofar < 250 ? 25 : 50;
    const qint64 left = limit - waited();
    if (left <= 0 || DatabaseAction::cancelled())
        return giveUp();
    sqlite3_sleep(int(std::min<qint64>(sleep, left)));
    return 1;
}

void Database::tellWait(DatabaseWait w)
{
    const DatabaseWaitHook &hook = waitHook();
    if (!hook)
        return;
    // The engine is inside this connection's call: nothing may use it now.
    m_inWaitHook = true;
    try {
        hook(w);
    } catch (...) {
        // Harmless: the hook only shows the wait (a status line); no error
        // may leave the engine's busy handler, and the wait goes on as told.
    }
    m_inWaitHook = false;
}

void Database::waitOver()
{
    // (Never from inside its own wait's showing: the engine call goes on.)
    if (!m_waiting || m_inWaitHook)
        return;
    m_waiting = false;
    std::vector<Waiting> &waiting = waitingNow();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [this](const Waiting &w) { return w.db == this; }),
                  waiting.end());
    addWaited(steadyMs() - m_waitStartMs);
    if (m_waitShown) {
        m_waitShown = false;
        tellWait(DatabaseWait::Ends);
    }
}

void Database::refuseWhileWaiting() const
{
    if (m_inWaitHook) {
        // Used from inside its own wait: refused, the wait goes on.
        BusyVerb verb = DatabaseAction::verb();
        throw DatabaseBusyError(kSource, verb == BusyVerb::None ? BusyVerb::Read : verb);
    }
    if (m_yielding > 0) {
        // Used by what an event loop delivers in the middle of long work on
        // this connection: refused, the long work goes on.
        BusyVerb verb = DatabaseAction::verb();
        throw DatabaseBusyError(kSource, verb == BusyVerb::None ? BusyVerb::Read : verb);
    }
    if (DatabaseAction::spent())
        raiseBusy();
}

void Database::refuseWhileYielding() const
{
    if (m_inWaitHook || m_yielding > 0) {
        BusyVerb verb = DatabaseAction::verb();
        throw DatabaseBusyError(kSource, verb == BusyVerb::None ? BusyVerb::Read : verb);
    }
}

void Database::raiseBusy() const
{
    // Another station kept the file past the wait limit: said plainly,
    // without the engine's words, naming what the user asked for. The rest
    // of the action does not wait again.
    if (DatabaseAction::active())
        actionNow().state.spent = true;
    BusyVerb verb = DatabaseAction::verb();
    if (verb == BusyVerb::None)
        verb = m_busyWrites ? BusyVerb::Save : BusyVerb::Read;
    throw DatabaseBusyError(kSource, verb);
}

void Database::raise(int rc, const QString &context) const
{
    if ((rc & 0xff) == SQLITE_BUSY)
        raiseBusy();
    const QString engine = m_db ? engineText(sqlite3_errmsg(m_db)) : engineText(sqlite3_errstr(rc));
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw Error(mapError(rc, extended, engine, m_path, context));
}

int Database::execute(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    while (st.step()) {
    }
    return sqlite3_changes(m_db);
}

void Database::executeScript(const QString &sql)
{
    refuseWhileWaiting();
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    waitOver();
    if (err)
        sqlite3_free(err);
    // Scripts begin, commit and change the structure: writes.
    m_busyWrites = true;
    if (rc != SQLITE_OK)
        raise(rc);
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    if (!st.step())
        return QVariant();
    return st.value(0);
}

qint64 Database::lastInsertId() const { return m_commitAside ? m_lastInsertAside : sqlite3_last_insert_rowid(m_db); }

qint64 Database::totalChanges() const { return m_commitAside ? m_changesAside : sqlite3_total_changes(m_db); }

bool Database::tableExists(const QString &table)
{
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                                 "AND name = ? COLLATE NOCASE"),
                  {table})
        .isValid();
}

QString QuoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList Database::columnNames(const QString &table)
{
    Statement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
    QStringList names;
    while (st.step())
        names << st.value(1).toString();
    return names;
}

void Database::begin() { beginWith(m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")); }

void Database::beginWith(const QString &sql)
{
    if (inTransaction())
        throw Error(ErrNo::General, kSource, QStringLiteral("Transakcja jest już rozpoczęta."));
    m_waitSpentMs = 0; // the transaction's waits add up from here
    endLongWorkLine(); // (a transaction ended by plain SQL)
    m_longWorkTold = false;
    executeScript(sql);
    m_joinedFailed.assign(1, false);
}

void Database::commit()
{
    if (!inTransaction())
        throw Error(ErrNo::General, kSource,
                    QStringLiteral("Nie można zatwierdzić: transakcja nie została rozpoczęta."));
    if (joinedPartFailed()) {
        // A joined walk failed half-way inside: its rows would stay half
        // written.
        rollback();
        throw Error(ErrNo::General, kSource,
                    QStringLiteral("Nie można zatwierdzić: część zmian transakcji nie została wykonana."));
    }
    // Long work's line kept shown goes once the commit has ended, whatever
    // its outcome.
    const auto lineOver = qScopeGuard([this] { endLongWorkLine(); });
    if (!std::exchange(m_longWorkTold, false) || !commitAside())
        executeScript(QStringLiteral("COMMIT"));
    m_joinedFailed.clear();
}

void Database::endLongWorkLine()
{
    endHeldPages();
    if (std::exchange(m_longWorkLineKept, false))
        LongWorkLineOver(*this);
}

void Database::endHeldPages()
{
    // The engine's own threshold again (spilling once the cache is full)
    // and the cache's size before, its pages let go, once the pages held
    // have been written or undone.
    if (m_pagesHeld && m_db && !inTransaction()) {
        m_pagesHeld = false;
        const QByteArray before =
            "PRAGMA main.cache_spill = 1; PRAGMA main.cache_size = " + QByteArray::number(m_cacheSizeBefore);
        sqlite3_exec(m_db, before.constData(), nullptr, nullptr, nullptr);
    }
}

bool Database::commitAside()
{
    if (!LongWorkShown())
        return false;
    // The whole commit on a thread of its own, the window turning: the
    // file's exclusive lock (a wait for another station's read, within
    // what the action may still wait: none for work that tries once), then
    // the journal, the work's pages (kept in the cache until now, so that
    // other stations read all through the work) and the file written to the
    // disk, the journal deleted. A commit that cannot have the file fails
    // with nothing written, the transaction open for its guard to undo.
    refuseWhileWaiting();
    m_busyWrites = true;
    const qint64 mayWait =
        DatabaseAction::triesOnce() || DatabaseAction::cancelled()
            ? 0
            : std::max<qint64>(0, (DatabaseAction::active() ? actionNow().state.limitMs : DatabaseWaitLimitMs)
                                      - waitedBefore());
    int rc = SQLITE_OK;
    setUsedAside(true, mayWait);
    if (CommitTurning(*this, [this, &rc] { rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }))
        m_longWorkLineKept = false; // (told over there)
    setUsedAside(false);
    if (rc != SQLITE_OK)
        raise(rc);
    return true;
}

void Database::setUsedAside(bool aside, qint64 waitMs)
{
    if (aside) {
        m_changesAside = sqlite3_total_changes(m_db);
        m_lastInsertAside = sqlite3_last_insert_rowid(m_db);
        m_asideWaitMs = waitMs;
        m_asideWaitStartMs = -1;
        m_asideWaitedMs = 0;
    } else if (m_asideWaitedMs > 0) {
        addWaited(std::exchange(m_asideWaitedMs, 0));
    }
    m_commitAside = aside;
    if (m_statements)
        m_statements->setAside(aside);
}

void Database::rollback()
{
    m_longWorkTold = false;
    m_joinedFailed.clear();
    if (m_db && inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    endLongWorkLine();
}

bool Database::joinedPartFailed() const
{
    return std::find(m_joinedFailed.begin(), m_joinedFailed.end(), true) != m_joinedFailed.end();
}

bool Database::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db, Nesting nesting) : m_db(db)
{
    if (nesting == Nesting::Read) {
        if (db.inTransaction())
            m_inside = true;
        else
            db.beginWith(QStringLiteral("BEGIN"));
    } else if (db.inTransaction() && nesting == Nesting::Joined) {
        m_joined = true;
    } else if (db.inTransaction()) {
        m_savepoint = QStringLiteral("lumo_guard_%1").arg(db.m_guardDepth + 1);
        db.executeScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
        if (db.m_joinedFailed.empty())
            db.m_joinedFailed.push_back(false); // a transaction begun by plain SQL
        db.m_joinedFailed.push_back(false);
    } else {
        db.begin();
    }
    ++db.m_guardDepth;
}

Transaction::~Transaction()
{
    if (!m_done)
        rollback();
}

void Transaction::commit()
{
    if (m_done)
        throw Error(ErrNo::General, kSource,
                    QStringLiteral("Nie można zatwierdzić: transakcja została już zakończona."));
    if (m_joined || m_inside) {
        // (Its work stays with the caller's transaction.)
    } else if (!m_savepoint.isEmpty()) {
        if (!m_db.m_joinedFailed.empty() && m_db.m_joinedFailed.back()) {
            // A joined walk failed half-way inside this savepoint: its work
            // is undone, the part around it may still commit.
            rollback();
            throw Error(ErrNo::General, kSource,
                        QStringLiteral("Nie można zatwierdzić: część zmian transakcji nie została wykonana."));
        }
        m_db.executeScript(QStringLiteral("RELEASE ") + m_savepoint);
        if (!m_db.m_joinedFailed.empty())
            m_db.m_joinedFailed.pop_back();
    } else {
        m_db.commit(); // refuses when a joined part failed
    }
    m_done = true;
    --m_db.m_guardDepth;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    --m_db.m_guardDepth;
    if (m_inside)
        return; // a read inside the caller's transaction: nothing to undo
    if (!m_db.handle() || !m_db.inTransaction()) {
        m_db.endLongWorkLine();
        return; // the engine already ended it (a failed COMMIT, a full disk)
    }
    if (m_joined) {
        // Undone with the part of the transaction it ran in.
        if (m_db.m_joinedFailed.empty())
            m_db.m_joinedFailed.push_back(false); // a transaction begun by plain SQL
        m_db.m_joinedFailed.back() = true;
    } else if (m_savepoint.isEmpty()) {
        m_db.rollback();
    } else {
        if (!m_db.m_joinedFailed.empty())
            m_db.m_joinedFailed.pop_back(); // its marks are undone with it
        const QByteArray sp = m_savepoint.toUtf8();
        sqlite3_exec(m_db.handle(), ("ROLLBACK TO " + sp).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db.handle(), ("RELEASE " + sp).constData(), nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------- Statement

int Database::schemaVersion()
{
    refuseWhileWaiting();
    if (!m_statements)
        return -1;
    const int version = m_statements->schemaVersion();
    waitOver();
    if (m_statements->busy()) {
        // The wait is spent: the statement would only wait again.
        m_busyWrites = false;
        raise(SQLITE_BUSY);
    }
    return version;
}

Statement::Statement(Database &db, const QString &sql) : m_db(db), m_sql(sql.toUtf8()), m_cache(db.m_statements)
{
    m_version = db.schemaVersion();
    if (db.m_statements && (m_stmt = db.m_statements->take(m_sql, m_version)))
        return;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), m_sql.constData(), int(m_sql.size()), &m_stmt, &tail);
    db.waitOver();
    if (rc != SQLITE_OK) {
        db.m_busyWrites = false;
        db.raise(rc);
    }
    if (!onlyBlanksLeft(tail)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(ErrNo::SyntaxError, kSource, QStringLiteral("Znaleziono znaki po końcu instrukcji SQL."));
    }
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (const std::shared_ptr<StatementCache> cache = m_cache.lock())
        cache->give(std::move(m_sql), m_stmt, m_version);
    else
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index1, const QVariant &v)
{
    m_db.refuseWhileYielding();
    BindValue(m_stmt, index1, v);
}

void Statement::bindAll(const QVariantList &params)
{
    m_db.refuseWhileYielding();
    const int wanted = sqlite3_bind_parameter_count(m_stmt);
    if (params.size() < wanted)
        throw Error(ErrNo::TooFewParameters, kSource,
                    QStringLiteral("Za mało parametrów. Oczekiwano: %1.").arg(wanted));
    if (params.size() > wanted)
        throw Error(ErrNo::General, kSource, QStringLiteral("Za dużo parametrów. Oczekiwano: %1.").arg(wanted));
    for (int i = 0; i < params.size(); ++i)
        BindValue(m_stmt, i + 1, params[i]);
}

void Statement::reset()
{
    m_db.refuseWhileYielding();
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::step()
{
    m_db.refuseWhileWaiting();
    const int rc = sqlite3_step(m_stmt);
    m_db.waitOver();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.m_busyWrites = !sqlite3_stmt_readonly(m_stmt);
    sqlite3_reset(m_stmt);
    m_db.raise(rc);
}

int Statement::columnCount() const
{
    m_db.refuseWhileYielding();
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    m_db.refuseWhileYielding();
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
{
    m_db.refuseWhileYielding();
    return ColumnValue(m_stmt, i);
}

std::optional<Currency> Statement::money(int i) const
{
    m_db.refuseWhileYielding();
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Currency::fromRaw(sqlite3_column_int64(m_stmt, i));
    default: return StoredMoney(ColumnValue(m_stmt, i));
    }
}

QVariant ColumnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qint64>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, i)));
    }
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, i)));
    }
    default: return QVariant();
    }
}

void BindValue(sqlite3_stmt *st, int index1, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, index1);
    } else if (v.metaType() == QMetaType::fromType<Currency>()) {
        rc = sqlite3_bind_int64(st, index1, v.value<Currency>().raw());
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool: rc = sqlite3_bind_int(st, index1, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: rc = sqlite3_bind_int64(st, index1, v.toLongLong()); break;
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(st, index1, static_cast<sqlite3_int64>(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, index1, v.toDouble()); break;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            rc = d.isValid() ? sqlite3_bind_text(
                     st, index1, d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1, SQLITE_TRANSIENT)
                             : sqlite3_bind_null(st, index1);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            rc = d.isValid() ? sqlite3_bind_text(st, index1,
                                                 d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                                                 -1, SQLITE_TRANSIENT)
                             : sqlite3_bind_null(st, index1);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, index1, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Text; a null QString is the empty text (Null is an empty QVariant).
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, index1, t.constData() ? t.constData() : "", t.size(), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw Error(
            mapError(rc, rc, engineText(sqlite3_errstr(rc)), QString(), QStringLiteral("Parametr %1").arg(index1)));
}

} // namespace lumo
