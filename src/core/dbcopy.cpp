#include "core/dbcopy.h"

#include "core/database.h"
#include "core/files.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <functional>
#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

namespace {

QString sysText(int err) { return SystemErrorText(err); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Flushes a folder's entries (a new or renamed name) to the disk.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

bool hasPlainHeader(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// One engine connection to the copy, opened with the key of the source.
class RawConnection {
public:
    ~RawConnection() { close(); }
    bool open(const QString &path, const QByteArray &key, QString *error)
    {
        const QByteArray p = QFile::encodeName(path);
        int rc = sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK && !key.isEmpty())
            rc = sqlite3_key(m_db, key.constData(), key.size());
        if (rc != SQLITE_OK)
            return fail(error);
        sqlite3_busy_timeout(m_db, 5000);
        return true;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3 *handle() const { return m_db; }
    bool fail(QString *error) const
    {
        setError(error, QStringLiteral("Błąd bazy danych: ") + QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "?"));
        return false;
    }
    // "ok" from the engine's own check of every page and index.
    bool checked(QString *error)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
            return fail(error);
        QStringList found;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return fail(error);
        if (found != QStringList{QStringLiteral("ok")}) {
            setError(error,
                     QStringLiteral("Kopia bazy jest uszkodzona: ") + found.mid(0, 3).join(QStringLiteral("; ")));
            return false;
        }
        return true;
    }

private:
    sqlite3 *m_db = nullptr;
};

const QString kBusy = QStringLiteral("Baza jest w trakcie zmiany na innym stanowisku. Spróbuj ponownie później.");

// Opens the source for writing, so that an interrupted change left in its
// journal is undone first (read-only where it cannot be written), waiting up
// to waitMs while another station holds it in the middle of a change.
std::unique_ptr<Database> openSource(const QString &source, const QString &password, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        OpenOptions o;
        o.password = password;
        try {
            try {
                return Database::open(source, o);
            } catch (const Error &e) {
                if (e.number() == ErrNo::RecordLocked)
                    throw;
                o.readOnly = true;
                return Database::open(source, o);
            }
        } catch (const Error &e) {
            if (e.number() != ErrNo::RecordLocked)
                throw;
            if (waited.elapsed() >= waitMs)
                throw Error(AppError{e.number(), e.error().source, kBusy});
        }
        QThread::msleep(100);
    }
}

} // namespace

PendingFile::~PendingFile() { remove(); }

namespace {

// Work files and folders are made under a birth name, locked, and only then
// given their own prefix: whatever bears a prefix and is not held was left
// by a killed run. A birth name stays only when a run was killed in the few
// instructions between making and locking; it names the machine and the
// process ("<birth><host>.<pid>.XXXXXX"), so it goes as soon as that process
// is gone, or, made on another machine, once two minutes old.
const QString kBirth = QStringLiteral(".lumo-nowy-");
constexpr int kBirthSecs = 120;

QString hostTag()
{
    QString tag;
    for (QChar c : QSysInfo::machineHostName().left(32))
        tag += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('-');
    return tag.isEmpty() ? QStringLiteral("host") : tag;
}

QString birthTemplate(const QString &folder)
{
    return QDir(folder).filePath(kBirth + hostTag() + QLatin1Char('.') + QString::number(::getpid())
                                 + QStringLiteral(".XXXXXX"));
}

// True when the birth name was made by a process of this machine that is gone.
bool birthOfDeadProcess(const QString &name)
{
    const QStringList parts = name.mid(kBirth.size()).split(QLatin1Char('.'));
    if (parts.size() < 3 || parts.mid(0, parts.size() - 2).join(QLatin1Char('.')) != hostTag())
        return false;
    bool ok = false;
    const qint64 pid = parts[parts.size() - 2].toLongLong(&ok);
    return ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString randomName(const QString &prefix)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = prefix;
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

// Renames a locked entry from its birth name to prefix + six random
// characters in folder, never over anything; the new path, or empty with
// errno set.
QByteArray giveWorkName(const QByteArray &from, const QString &folder, const QString &prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray to = QFile::encodeName(QDir(folder).filePath(randomName(prefix)));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return QByteArray();
        // A file system without the no-replace rename: the name is checked first.
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return to;
        return QByteArray();
    }
    errno = EEXIST;
    return QByteArray();
}

bool ownEntry(const struct stat &st) { return st.st_uid == ::geteuid(); }

// Removes this user's birth names of killed runs (files or folders).
void removeStaleBirths(const QString &folder)
{
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-kBirthSecs);
    QDir dir(folder);
    for (const QFileInfo &fi :
         dir.entryInfoList({kBirth + QStringLiteral("*")}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(fi.filePath()).constData(), &st) != 0 || !ownEntry(st)
            || (fi.lastModified() >= limit && !birthOfDeadProcess(fi.fileName())))
            continue;
        if (S_ISDIR(st.st_mode))
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

const char kFolderLock[] = ".blokada";

} // namespace

bool PendingFile::create(const QString &folder, const QString &prefix, QString *error)
{
    remove();
    removeStaleBirths(folder);
    QByteArray birth = QFile::encodeName(birthTemplate(folder));
    const int fd = ::mkostemp(birth.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        setError(error, QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze %1 (%2).")
                            .arg(QDir::toNativeSeparators(folder), SystemErrorText(errno)));
        return false;
    }
    // Held for the life of this run; a cleaner takes only files nobody holds.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray named = giveWorkName(birth, folder, prefix);
    if (named.isEmpty()) {
        const int err = errno;
        ::unlink(birth.constData());
        ::close(fd);
        setError(error, QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze %1 (%2).")
                            .arg(QDir::toNativeSeparators(folder), SystemErrorText(err)));
        return false;
    }
    m_fd = fd;
    m_path = QFile::decodeName(named);
    return true;
}

bool PendingFile::sync() const { return m_fd >= 0 && ::fsync(m_fd) == 0; }

void PendingFile::shareAsNewFile() const
{
    if (m_fd < 0)
        return;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
}

void PendingFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void PendingFile::remove()
{
    if (!m_path.isEmpty()) {
        QFile::remove(m_path + QStringLiteral("-journal"));
        QFile::remove(m_path + QStringLiteral(".lock"));
        QFile::remove(m_path);
    }
    release();
}

bool PublishNewFile(const QString &temp, const QString &target, bool *exists, QString *error)
{
    if (exists)
        *exists = false;
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    int err = 0;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
    } else {
        err = errno;
        // Without hard links (some network and removable file systems) the
        // engine of the system refuses to rename over an existing name.
        if (err == EPERM || err == EOPNOTSUPP || err == EXDEV || err == EMLINK) {
            err = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        }
    }
    if (err == EEXIST) {
        if (exists)
            *exists = true;
        setError(error, QStringLiteral("Plik %1 już istnieje.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    if (err != 0) {
        setError(
            error,
            QStringLiteral("Nie można zapisać pliku %1 (%2).").arg(QDir::toNativeSeparators(target), sysText(err)));
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

namespace {

// True when nobody holds the side lock file (open-file-description locks,
// as the database takes them) and this call could take it.
bool sideLockFree(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool free = ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    ::close(fd);
    return free;
}

} // namespace

void RemoveStaleFiles(const QString &folder, const QString &prefix)
{
    removeStaleBirths(folder);
    const QDir dir(folder);
    const QStringList names = dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QString base = name;
        for (const QString &tail : {QStringLiteral("-journal"), QStringLiteral(".lock")})
            if (base.endsWith(tail))
                base.chop(tail.size());
        const QString file = dir.filePath(name);
        if (base != name && names.contains(base))
            continue;       // goes with its own file below
        if (base != name) { // a journal or side lock whose file is gone
            if (name.endsWith(QLatin1String("-journal")) || sideLockFree(file))
                QFile::remove(file);
            continue;
        }
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QFile::remove(file + QStringLiteral("-journal"));
            QFile::remove(file + QStringLiteral(".lock"));
            QFile::remove(file);
        }
        ::close(fd);
    }
}

WorkFolder::~WorkFolder() { remove(); }

bool WorkFolder::create(const QString &parent, const QString &prefix, QString *error, int *sysError)
{
    remove();
    removeStaleBirths(parent);
    QByteArray birth = QFile::encodeName(birthTemplate(parent));
    auto fail = [&](int err) {
        if (sysError)
            *sysError = err;
        setError(error, QStringLiteral("Nie można utworzyć folderu roboczego w folderze %1: %2.")
                            .arg(QDir::toNativeSeparators(parent), SystemErrorText(err)));
        return false;
    };
    if (!::mkdtemp(birth.data())) // mode 0700
        return fail(errno);
    const QByteArray lock = birth + '/' + kFolderLock;
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int err = errno;
        ::rmdir(birth.constData());
        return fail(err);
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray named = giveWorkName(birth, parent, prefix);
    if (named.isEmpty()) {
        const int err = errno;
        ::unlink(lock.constData());
        ::rmdir(birth.constData());
        ::close(fd);
        return fail(err);
    }
    m_fd = fd;
    m_path = QFile::decodeName(named);
    return true;
}

QString WorkFolder::filePath(const QString &name) const { return QDir(m_path).filePath(name); }

void WorkFolder::keep()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

void WorkFolder::remove()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    keep();
}

void RemoveStaleFolders(const QString &parent, const QString &prefix, int keptSecs)
{
    removeStaleBirths(parent);
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-keptSecs);
    QDir dir(parent);
    for (const QFileInfo &fi : dir.entryInfoList({prefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(fi.filePath());
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownEntry(st))
            continue;
        if (keptSecs > 0 && fi.lastModified() >= limit)
            continue;
        // A folder bears its prefix only once its lock is held; without the
        // lock file, or with nobody holding it, it is a killed run's.
        const int fd = ::open((path + '/' + kFolderLock).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QDir(fi.filePath()).removeRecursively();
        if (fd >= 0)
            ::close(fd);
    }
}

namespace {

// The copy proper from an open source connection (see CopyDatabase).
bool copyFrom(const std::function<std::unique_ptr<Database>()> &openSrc, Database *openedSrc, const QString &source,
              const QString &password, const QString &target, QString *error, int waitMs, bool keepAccess = false)
{
    const QString folder = folderOf(target);
    const QString prefix = QStringLiteral(".lumo-kopia-");
    RemoveStaleFiles(folder, prefix);
    PendingFile part;
    if (!part.create(folder, prefix, error))
        return false;

    // A plain file opens whatever password is given; its copy stays plain,
    // as a copy with another key than the source would be written corrupt.
    const QByteArray key = !password.isEmpty() && !hasPlainHeader(source) ? password.toUtf8() : QByteArray();
    try {
        std::unique_ptr<Database> own;
        Database *src = openedSrc;
        if (!src) {
            // Opening for writing undoes an interrupted change left in a journal.
            own = openSrc();
            src = own.get();
        }
        sqlite3_busy_timeout(src->handle(), waitMs);

        RawConnection dst;
        if (!dst.open(part.path(), key, error))
            return false;
        sqlite3_backup *b = sqlite3_backup_init(dst.handle(), "main", src->handle(), "main");
        if (!b)
            return dst.fail(error);
        // One step: the whole file under one read lock of the source.
        const int rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
                setError(error, kBusy);
            else
                setError(error, QStringLiteral("Błąd bazy danych: ") + QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
        dst.close();
        own.reset();

        // The copy as it lies on the disk, read with the same key.
        RawConnection check;
        if (!check.open(part.path(), key, error) || !check.checked(error))
            return false;
        check.close();
    } catch (const Error &e) {
        setError(error, e.error().description);
        return false;
    }
    if (keepAccess)
        TakeFileAccess(target, part.path());
    if (!part.sync()) {
        setError(error, QStringLiteral("Nie można zapisać pliku %1 (%2).").arg(part.path(), sysText(errno)));
        return false;
    }
    if (::rename(QFile::encodeName(part.path()).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(
            error,
            QStringLiteral("Nie można zapisać pliku %1 (%2).").arg(QDir::toNativeSeparators(target), sysText(errno)));
        return false;
    }
    part.release();
    syncFolder(folder);
    return true;
}

} // namespace

bool CopyDatabase(const QString &source, const QString &password, const QString &target, QString *error, int waitMs)
{
    return copyFrom([&] { return openSource(source, password, waitMs); }, nullptr, source, password, target, error,
                    waitMs);
}

bool CopyDatabase(Database &source, const QString &password, const QString &target, QString *error)
{
    return copyFrom({}, &source, source.path(), password, target, error, 5000);
}

bool CopyDatabaseOver(const QString &source, const QString &password, const QString &target, QString *error)
{
    return copyFrom([&] { return openSource(source, password, 5000); }, nullptr, source, password, target, error, 5000,
                    true);
}

bool CopyDatabaseOver(Database &source, const QString &password, const QString &target, QString *error)
{
    return copyFrom({}, &source, source.path(), password, target, error, 5000, true);
}

QString DatabaseRealFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    const QString real = info.canonicalFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        setError(error, QStringLiteral("Plik bazy danych %1 ma więcej niż jedną nazwę (dowiązanie twarde). Zastąpienie "
                                       "go nowym plikiem rozdzieliłoby bazę na dwie. Pozostaw plikowi jedną nazwę "
                                       "(albo użyj dowiązania symbolicznego) i spróbuj ponownie.")
                            .arg(QDir::toNativeSeparators(path)));
        return QString();
    }
    return real;
}

void TakeFileAccess(const QString &from, const QString &to)
{
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return;
    const QByteArray p = QFile::encodeName(to);
    // The group first: changing it may clear the set-group bit the mode then puts back.
    if (::chown(p.constData(), uid_t(-1), st.st_gid) != 0) {
        // Not a member of that group: the file keeps the user's own.
    }
    ::chmod(p.constData(), st.st_mode & 07777);
}

void RemoveStaleWorkFiles(const QString &folder)
{
    for (const char *prefix : {".lumo-kopia-", ".lumo-haslo-", ".lumo-naprawa-", ".lumo-nazwa-"})
        RemoveStaleFiles(folder, QString::fromLatin1(prefix));
    // A database's side lock holds no data; one whose database is gone (a
    // rename killed after the old name went) is removed when nobody holds it.
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString base = fi.filePath().chopped(5);
        if (fi.size() != 0 || fi.isSymLink() || QFileInfo::exists(base) || QFileInfo(base).isSymLink())
            continue;
        if (sideLockFree(fi.filePath()))
            QFile::remove(fi.filePath());
    }
}

} // namespace lumo
