#include "core/database.h"

#include "core/currency.h"
#include "core/sqlfunctions.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cerrno>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

namespace {

const QString kSource = QStringLiteral("DAO.Database");

[[noreturn]] void fail(long number, const QString &text)
{
    throw Error(number, kSource, text);
}

QString engineText(const char *msg)
{
    return msg ? QString::fromUtf8(msg) : QString();
}

QString withEngine(const QString &polish, const QString &engine)
{
    return engine.isEmpty() ? polish : polish + QStringLiteral(" (") + engine + QLatin1Char(')');
}

// The first bytes of every plain database file.
bool hasPlainHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// An encrypted file has no plain header and whole pages; anything else that
// the engine refuses is simply not a database.
bool looksEncrypted(const QString &path)
{
    QFileInfo fi(path);
    return fi.size() >= 512 && fi.size() % 512 == 0 && !hasPlainHeader(path);
}

// Maps an engine result to the old engine's number and Polish text.
AppError mapError(int rc, int extended, const QString &engine, bool keyed, const QString &path,
                  const QString &context)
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
        polish = QStringLiteral("Nie można zaktualizować. Baza danych lub obiekt jest tylko do odczytu.");
        break;
    case SQLITE_NOTADB:
        if (keyed || looksEncrypted(path)) {
            e.number = ErrNo::WrongPassword;
            polish = QStringLiteral("Nieprawidłowe hasło.");
        } else {
            e.number = ErrNo::Corrupt;
            polish = QStringLiteral("Nierozpoznany format bazy danych '%1'.").arg(path);
        }
        break;
    case SQLITE_CORRUPT:
        e.number = ErrNo::Corrupt;
        polish = QStringLiteral("Nierozpoznany format bazy danych '%1'.").arg(path);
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
    case SQLITE_FULL:
    case SQLITE_IOERR:
        e.number = ErrNo::General;
        polish = QStringLiteral("Błąd zapisu lub odczytu pliku bazy danych '%1'.").arg(path);
        break;
    default:
        if (engine.startsWith(QLatin1String("no such table"))) {
            e.number = ErrNo::TableNotFound;
            polish = QStringLiteral("Nie można odnaleźć tabeli wejściowej lub kwerendy.");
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

// Takes the side lock of a database file. Returns the descriptor, -1 when
// the lock file cannot be opened at all; throws 3045 when another holder
// conflicts.
int takeSideLock(const QString &dbPath, bool exclusive, bool readOnly)
{
    const QByteArray lockPath = QFile::encodeName(dbPath + QStringLiteral(".lock"));
    // 0666 less the umask: other users of a shared folder must be able to
    // take the shared lock too. The file holds no data.
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && !exclusive)
        fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (readOnly && !exclusive)
            return -1;   // a read-only folder: the file is opened without the side lock
        fail(ErrNo::CannotOpen,
             QStringLiteral("Nie można otworzyć pliku blokady '%1' (%2).")
                 .arg(QFile::decodeName(lockPath), QString::fromLocal8Bit(strerror(errno))));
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
        if (err == EAGAIN || err == EACCES)
            fail(ErrNo::FileInUse,
                 QStringLiteral("Nie można użyć pliku '%1'. Plik bazy danych jest używany przez "
                                "inny program lub stanowisko.")
                     .arg(dbPath));
        fail(ErrNo::CannotOpen, QStringLiteral("Nie można zablokować pliku '%1' (%2).")
                                    .arg(dbPath, QString::fromLocal8Bit(strerror(err))));
    }
    return fd;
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

    db->m_lockFd = takeSideLock(path, o.exclusive, o.readOnly);

    auto openEngine = [&](bool withKey) {
        if (db->m_db) {
            sqlite3_close_v2(db->m_db);
            db->m_db = nullptr;
        }
        int flags = o.readOnly ? SQLITE_OPEN_READONLY
                               : (SQLITE_OPEN_READWRITE | (o.create ? SQLITE_OPEN_CREATE : 0));
        flags |= SQLITE_OPEN_NOMUTEX;   // one connection is used by one thread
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
        // A wrong key shows only on the first read.
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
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
    if (rc != SQLITE_OK)
        db->raise(rc);

    sqlite3_busy_timeout(db->m_db, 5000);
    if (!o.readOnly)
        db->executeScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
    RegisterSqlFunctions(db->m_db);
    return db;
}

Database::~Database()
{
    // close_v2: statements still held by recordsets are finalized later.
    if (m_db)
        sqlite3_close_v2(m_db);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void Database::raise(int rc, const QString &context) const
{
    const QString engine = m_db ? engineText(sqlite3_errmsg(m_db)) : engineText(sqlite3_errstr(rc));
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw Error(mapError(rc, extended, engine, m_keyed, m_path, context));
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
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (err)
        sqlite3_free(err);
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

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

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

void Database::begin()
{
    if (inTransaction())
        throw Error(ErrNo::General, kSource, QStringLiteral("Transakcja jest już rozpoczęta."));
    executeScript(m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    if (!inTransaction())
        throw Error(ErrNo::General, kSource,
                    QStringLiteral("Nie można zatwierdzić: transakcja nie została rozpoczęta."));
    executeScript(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (m_db && inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : m_db(db)
{
    if (db.inTransaction()) {
        m_savepoint = QStringLiteral("lumo_guard_%1").arg(db.m_guardDepth + 1);
        db.executeScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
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
    if (m_savepoint.isEmpty())
        m_db.commit();
    else
        m_db.executeScript(QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_db.m_guardDepth;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    --m_db.m_guardDepth;
    if (!m_db.handle() || !m_db.inTransaction())
        return;  // the engine already ended it (a failed COMMIT, a full disk)
    if (m_savepoint.isEmpty()) {
        m_db.rollback();
    } else {
        const QByteArray sp = m_savepoint.toUtf8();
        sqlite3_exec(m_db.handle(), ("ROLLBACK TO " + sp).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db.handle(), ("RELEASE " + sp).constData(), nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database &db, const QString &sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), text.size(), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        db.raise(rc);
    if (!onlyBlanksLeft(tail)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(ErrNo::SyntaxError, kSource,
                    QStringLiteral("Znaleziono znaki po końcu instrukcji SQL."));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index1, const QVariant &v)
{
    BindValue(m_stmt, index1, v);
}

void Statement::bindAll(const QVariantList &params)
{
    const int wanted = sqlite3_bind_parameter_count(m_stmt);
    if (params.size() < wanted)
        throw Error(ErrNo::TooFewParameters, kSource,
                    QStringLiteral("Za mało parametrów. Oczekiwano: %1.").arg(wanted));
    if (params.size() > wanted)
        throw Error(ErrNo::General, kSource,
                    QStringLiteral("Za dużo parametrów. Oczekiwano: %1.").arg(wanted));
    for (int i = 0; i < params.size(); ++i)
        BindValue(m_stmt, i + 1, params[i]);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db.raise(rc);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const
{
    return ColumnValue(m_stmt, i);
}

QVariant ColumnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, i)));
    }
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, i)));
    }
    default:
        return QVariant();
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
        case QMetaType::Bool:
            rc = sqlite3_bind_int(st, index1, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(st, index1, v.toLongLong());
            break;
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(st, index1, static_cast<sqlite3_int64>(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, index1, v.toDouble());
            break;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            rc = d.isValid() ? sqlite3_bind_text(st, index1,
                                                 d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(),
                                                 -1, SQLITE_TRANSIENT)
                             : sqlite3_bind_null(st, index1);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            rc = d.isValid()
                ? sqlite3_bind_text(st, index1,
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
            rc = sqlite3_bind_text(st, index1, t.constData() ? t.constData() : "", t.size(),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw Error(mapError(rc, rc, engineText(sqlite3_errstr(rc)), false, QString(),
                             QStringLiteral("Parametr %1").arg(index1)));
}

} // namespace lumo
