#include "engine/admin/dbfilework.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/dbcopy.h"
#include "core/files.h"
#include "core/programsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

namespace {

using Stage = FileWorkResult::Stage;

QString sysText(int err) { return SystemErrorText(err); }

FileWorkResult failed(Stage stage, const QString &why)
{
    FileWorkResult r;
    r.stage = stage;
    r.error = why;
    return r;
}

bool plainHeader(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The key a copy of this file is written and read with: none for a plain file.
QString keyOf(const QString &path, const QString &password)
{
    return password.isEmpty() || plainHeader(path) ? QString() : password;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
}

// Holds the database for this work alone: an exclusive open, which also
// undoes a change that a killed program left in the journal.
std::unique_ptr<Database> holdExclusive(const QString &path, const QString &password, FileWorkResult *r)
{
    try {
        OpenOptions o;
        o.password = password;
        o.exclusive = true;
        return Database::open(path, o);
    } catch (const Error &e) {
        r->stage = Stage::Open;
        r->error = e.error().description;
        r->inUse = e.number() == ErrNo::FileInUse || e.number() == ErrNo::RecordLocked;
    }
    return nullptr;
}

QStringList integrityOf(Database &db)
{
    QStringList lines;
    Statement st(db, QStringLiteral("PRAGMA integrity_check"));
    while (st.step())
        lines << st.value(0).toString();
    return lines;
}

bool sound(const QStringList &lines) { return lines == QStringList{QStringLiteral("ok")}; }

// A byte copy of a file this process holds exclusively (so it does not
// change meanwhile), private to the user, written under a temporary name and
// renamed to target only when whole and on the disk.
bool privateFileCopy(const QString &source, const QString &target, QString *error, QString *keptAs = nullptr)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    PendingFile part;
    if (!part.create(QFileInfo(target).absolutePath(), QStringLiteral(".lumo-kopia-"), error))
        return false;
    QFile out(part.path());
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return false;
    }
    out.close();
    if (!part.sync()) {
        *error = sysText(errno);
        return false;
    }
    if (keptAs) {
        // A copy kept for the user never replaces an earlier one: the next
        // free name "<name> (2).<ext>", "<name> (3).<ext>"...
        const QFileInfo t(target);
        for (int n = 1;; ++n) {
            const QString name =
                n == 1 ? target
                       : t.dir().filePath(QStringLiteral("%1 (%2)%3")
                                              .arg(t.completeBaseName(), QString::number(n),
                                                   t.suffix().isEmpty() ? QString() : QLatin1Char('.') + t.suffix()));
            bool exists = false;
            if (PublishNewFile(part.path(), name, &exists, error)) {
                *keptAs = name;
                break;
            }
            if (!exists || n >= 1000)
                return false;
        }
        part.release();
        return true;
    }
    if (::rename(QFile::encodeName(part.path()).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = sysText(errno);
        return false;
    }
    part.release();
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

// The file this work replaces: the database's real file (a symbolic link
// followed), or a refusal when it cannot be replaced as one file.
bool realFileOf(const QString &path, QString *real, FileWorkResult *r)
{
    QString why;
    *real = DatabaseRealFile(path, &why);
    if (real->isEmpty()) {
        r->stage = Stage::Open;
        r->error = why;
        return false;
    }
    RemoveStaleWorkFiles(QFileInfo(*real).absolutePath());
    return true;
}

// A plain copy written anew under the database's key into a file beside the
// database, so that a restore never takes the password away.
bool encryptedCopy(const QString &chosen, const QString &key, PendingFile &into, const QString &folder, QString *error)
{
    if (!into.create(folder, QStringLiteral(".lumo-kopia-"), error))
        return false;
    try {
        OpenOptions o;
        auto plain = Database::open(chosen, o);
        plain->execute(QStringLiteral("ATTACH DATABASE ? AS nowa KEY ?"), {into.path(), key});
        plain->scalar(QStringLiteral("SELECT sqlcipher_export('nowa')"));
        const qint64 version = plain->scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
        plain->executeScript(QStringLiteral("PRAGMA nowa.user_version = %1").arg(version));
        plain->execute(QStringLiteral("DETACH DATABASE nowa"));
    } catch (const Error &e) {
        *error = e.error().description;
        return false;
    }
    return true;
}

// After the database was replaced: the file under its name opens with the
// key and checks out.
bool placedFileSound(const QString &path, const QString &password, QString *error)
{
    try {
        if (sound(DatabaseIntegrity(path, password)))
            return true;
        *error = QStringLiteral("Baza po zamianie nie przeszła sprawdzenia.");
    } catch (const Error &e) {
        *error = e.error().description;
    }
    return false;
}

} // namespace

QString MaintenanceWorkFolder()
{
    QString &folder = Program().folderRoboczy;
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("TEMP");
        if (folder.isEmpty())
            folder = Program().folderPakiet.isEmpty() ? QCoreApplication::applicationDirPath() : Program().folderPakiet;
    }
    return folder;
}

QStringList DatabaseIntegrity(const QString &path, const QString &password)
{
    OpenOptions o;
    o.password = password;
    o.readOnly = true;
    auto db = Database::open(path, o);
    return integrityOf(*db);
}

BackupResult BackupDatabaseFile(const QString &path, const QString &password, const QString &folder,
                                const QString &entry, bool daily, const QDate &today)
{
    const QDir dir(folder);
    BackupResult r;
    const auto copy = [&](const QString &name, BackupResult::Failed failure) {
        r.target = dir.filePath(name);
        if (CopyDatabase(path, password, r.target, &r.error))
            return true;
        r.failed = failure;
        return false;
    };
    if (!copy(QStringLiteral("Kopia ") + entry + QStringLiteral(".mdb"), BackupResult::Failed::Copy))
        return r;
    if (daily
        && !copy(QStringLiteral("Kopia ") + entry + QStringLiteral(" z dnia ")
                     + today.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".mdb"),
                 BackupResult::Failed::DailyCopy))
        return r;
    QFile::remove(dir.filePath(QStringLiteral("Temp Kopia ") + entry + QStringLiteral(".mdb")));
    return BackupResult();
}

FileWorkResult CompactDatabaseFile(const QString &path, const QString &password, const QString &before,
                                   const QString &after)
{
    FileWorkResult r;
    QString real;
    if (!realFileOf(path, &real, &r))
        return r;
    removeDatabaseFile(before);
    removeDatabaseFile(after);
    auto hold = holdExclusive(path, password, &r);
    if (!hold)
        return r;
    QString why;
    if (!CopyDatabase(*hold, password, before, &why))
        return failed(Stage::SideCopy, why);
    if (!CopyDatabase(*hold, password, after, &why))
        return failed(Stage::Work, why);
    try {
        OpenOptions o;
        o.password = password;
        o.exclusive = true;
        auto work = Database::open(after, o);
        work->executeScript(QStringLiteral("VACUUM"));
        const QStringList check = integrityOf(*work);
        if (!sound(check))
            return failed(Stage::Work, QStringLiteral("Baza po defragmentacji nie przeszła sprawdzenia: ")
                                           + check.mid(0, 3).join(QStringLiteral("; ")));
    } catch (const Error &e) {
        return failed(Stage::Work, e.error().description);
    }
    // The compacted copy goes in place of the database in one rename,
    // checked once more as it lies beside it.
    if (!CopyDatabaseOver(after, password, real, &why))
        return failed(Stage::Replace, why);
    hold.reset();
    QFile::remove(after + QStringLiteral(".lock"));
    if (!placedFileSound(path, password, &why)) {
        // Not expected after the checks above; the copy of the database as it was goes back.
        QString back;
        if (!CopyDatabaseOver(before, password, real, &back))
            return failed(Stage::Replace, why + QLatin1Char(' ') + back);
        return failed(Stage::Replace, why);
    }
    return r;
}

FileWorkResult RepairDatabaseFile(const QString &path, const QString &password, const QString &sideCopy)
{
    FileWorkResult r;
    QString real;
    if (!realFileOf(path, &real, &r))
        return r;
    RemoveStaleWorkFiles(QFileInfo(sideCopy).absolutePath()); // where the side copy is written
    auto hold = holdExclusive(path, password, &r);
    if (!hold)
        return r;
    QStringList check;
    try {
        check = integrityOf(*hold);
    } catch (const Error &e) {
        check = {e.error().description};
    }
    if (sound(check))
        return r; // nothing to repair
    r.found = check;

    QString why;
    if (!privateFileCopy(path, sideCopy, &why)) {
        FileWorkResult f = failed(Stage::SideCopy, why);
        f.found = r.found;
        return f;
    }
    r.sideCopy = sideCopy;

    const QString key = keyOf(path, password);
    PendingFile fresh;
    if (!fresh.create(QFileInfo(real).absolutePath(), QStringLiteral(".lumo-naprawa-"), &why)) {
        FileWorkResult f = failed(Stage::Work, why);
        f.found = r.found;
        return f;
    }
    try {
        OpenOptions o;
        o.password = key;
        o.create = true;
        auto db = Database::open(fresh.path(), o);
        db->execute(QStringLiteral("ATTACH DATABASE ? AS old KEY ?"), {path, key});
        struct Object {
            QString type, name, sql;
        };
        QList<Object> objects;
        {
            Statement st(*db, QStringLiteral("SELECT type, name, sql FROM old.sqlite_master WHERE sql IS NOT NULL "
                                             "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
            while (st.step())
                objects.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
        }
        {
            Transaction t(*db);
            for (const Object &ob : std::as_const(objects))
                if (ob.type == QLatin1String("table"))
                    db->execute(ob.sql);
            for (const Object &ob : std::as_const(objects)) {
                if (ob.type != QLatin1String("table"))
                    continue;
                const QString table = QuoteIdentifier(ob.name);
                ++r.tables;
                qint64 copied = 0;
                {
                    Transaction whole(*db);
                    try {
                        copied = db->execute(QStringLiteral("INSERT INTO main.%1 SELECT * FROM old.%1").arg(table));
                        whole.commit();
                    } catch (const Error &) {
                        copied = -1;
                    }
                }
                if (copied < 0) {
                    // The table cannot be read whole: the rows up to the damage.
                    copied = 0;
                    Transaction part(*db);
                    try {
                        Statement rd(*db, QStringLiteral("SELECT * FROM old.%1").arg(table));
                        QString marks;
                        std::unique_ptr<Statement> wr;
                        while (rd.step()) {
                            if (!wr) {
                                for (int i = 0; i < rd.columnCount(); ++i)
                                    marks += i ? QStringLiteral(",?") : QStringLiteral("?");
                                wr = std::make_unique<Statement>(
                                    *db, QStringLiteral("INSERT INTO main.%1 VALUES(%2)").arg(table, marks));
                            }
                            wr->reset();
                            for (int i = 0; i < rd.columnCount(); ++i)
                                wr->bind(i + 1, rd.value(i));
                            wr->step();
                            ++copied;
                        }
                    } catch (const Error &) {
                    }
                    part.commit();
                    qint64 total = -1;
                    try {
                        total = db->scalar(QStringLiteral("SELECT count(*) FROM old.%1").arg(table)).toLongLong();
                    } catch (const Error &) {
                    }
                    r.lost << (total >= 0
                                   ? QStringLiteral("%1: %2").arg(ob.name).arg(std::max<qint64>(0, total - copied))
                                   : QStringLiteral("%1: ?").arg(ob.name));
                }
                r.rows += copied;
            }
            if (db->tableExists(QStringLiteral("sqlite_sequence"))) {
                try {
                    db->execute(QStringLiteral("DELETE FROM main.sqlite_sequence"));
                    db->execute(QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM old.sqlite_sequence"));
                } catch (const Error &) {
                }
            }
            for (const QString &type : {QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")})
                for (const Object &ob : std::as_const(objects))
                    if (ob.type == type)
                        db->execute(ob.sql); // one statement each: the engine refuses more
            const QVariant version = db->scalar(QStringLiteral("PRAGMA old.user_version"));
            db->executeScript(QStringLiteral("PRAGMA main.user_version = %1").arg(version.toLongLong()));
            t.commit();
        }
        db->executeScript(QStringLiteral("DETACH DATABASE old"));
        const QStringList again = integrityOf(*db);
        if (!sound(again)) {
            FileWorkResult f = failed(Stage::Work, QStringLiteral("Odbudowana baza nie przeszła sprawdzenia: ")
                                                       + again.mid(0, 3).join(QStringLiteral("; ")));
            f.found = r.found;
            f.sideCopy = r.sideCopy;
            return f;
        }
    } catch (const Error &e) {
        FileWorkResult f = failed(Stage::Work, e.error().description);
        f.found = r.found;
        f.sideCopy = r.sideCopy;
        return f;
    }
    TakeFileAccess(real, fresh.path());
    if (!fresh.sync()
        || ::rename(QFile::encodeName(fresh.path()).constData(), QFile::encodeName(real).constData()) != 0) {
        FileWorkResult f = failed(Stage::Replace, sysText(errno));
        f.found = r.found;
        f.sideCopy = r.sideCopy;
        return f;
    }
    QFile::remove(fresh.path() + QStringLiteral(".lock"));
    fresh.release();
    syncFolder(QFileInfo(real).absolutePath());
    hold.reset();
    if (!placedFileSound(path, password, &why)) {
        FileWorkResult f = failed(Stage::Replace, why);
        f.found = r.found;
        f.sideCopy = r.sideCopy;
        return f;
    }
    r.rebuilt = true;
    return r;
}

FileWorkResult RenameDatabaseFile(const QString &path, const QString &password, const QString &newPath,
                                  const QString &sideCopy, const std::function<void()> &settingsMoved)
{
    FileWorkResult r;
    RemoveStaleWorkFiles(QFileInfo(path).absolutePath());
    RemoveStaleWorkFiles(QFileInfo(sideCopy).absolutePath());
    removeDatabaseFile(sideCopy);
    // The old name's side lock lies beside the file it stands for; once the
    // old name is gone nobody needs it.
    const QString oldLockFolder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    auto dropOldLock = [&] {
        if (!oldLockFolder.isEmpty())
            RemoveStaleWorkFiles(oldLockFolder);
    };
    auto hold = holdExclusive(path, password, &r);
    if (!hold)
        return r;
    QString why;
    if (!CopyDatabase(*hold, password, sideCopy, &why))
        return failed(Stage::SideCopy, why);

    const QString folder = QFileInfo(newPath).absolutePath();
    // Where the file system ignores letter case both names are one file:
    // one rename changes the name, and nothing may be removed after it.
    struct stat a {
    }, b{};
    if (::stat(QFile::encodeName(path).constData(), &a) == 0 && ::stat(QFile::encodeName(newPath).constData(), &b) == 0
        && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(newPath).constData()) != 0)
            return failed(Stage::Replace, sysText(errno));
        syncFolder(folder);
        if (settingsMoved)
            settingsMoved();
        hold.reset();
        dropOldLock();
        return r;
    }
    // A second name for the same file, then moved over the new name in one
    // step: at every moment the database lies whole under the old name.
    bool linked = false;
    {
        PendingFile name;
        if (!name.create(folder, QStringLiteral(".lumo-nazwa-"), &why))
            return failed(Stage::Replace, why);
        const QByteArray tmp = QFile::encodeName(name.path());
        name.remove();
        if (::link(QFile::encodeName(path).constData(), tmp.constData()) == 0) {
            if (::rename(tmp.constData(), QFile::encodeName(newPath).constData()) != 0) {
                const int err = errno;
                ::unlink(tmp.constData());
                return failed(Stage::Replace, sysText(err));
            }
            linked = true;
        } else if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
            return failed(Stage::Replace, sysText(errno));
        }
    }
    // Without hard links: a checked copy under the new name.
    if (!linked && !CopyDatabase(*hold, password, newPath, &why))
        return failed(Stage::Replace, why);
    syncFolder(folder);
    if (settingsMoved)
        settingsMoved();
    hold.reset();
    // The old name goes last: the settings already name the new one.
    QFile::remove(path + QStringLiteral("-journal"));
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        r.error = sysText(errno); // the database works under its new name; the old one stays as well
    syncFolder(QFileInfo(path).absolutePath());
    dropOldLock();
    return r;
}

FileWorkResult RestoreDatabaseFile(const QString &path, const QString &password, const QString &chosen,
                                   const QString &safetyCopy)
{
    FileWorkResult r;
    QString real;
    if (!realFileOf(path, &real, &r))
        return r;
    RemoveStaleWorkFiles(QFileInfo(safetyCopy).absolutePath()); // where the safety copy is written
    auto hold = holdExclusive(path, password, &r);
    if (!hold && r.inUse)
        return r; // another station works on it
    // A database that cannot be opened at all (the reason to restore it)
    // is copied as it lies; nobody can use it meanwhile either.
    r = FileWorkResult();
    QString why;
    // The safety copy the question promised stays in the work folder,
    // private to the user, beside the copies of earlier restores.
    if (QFileInfo(real).isFile() && !privateFileCopy(real, safetyCopy, &why, &r.sideCopy))
        return failed(Stage::SideCopy, why);
    // The database keeps its password: a plain copy is written anew under
    // the database's key before it goes in place.
    const bool encrypted = !password.isEmpty() && !(QFileInfo(real).isFile() && plainHeader(real));
    QString source = chosen;
    PendingFile converted;
    if (encrypted && plainHeader(chosen)) {
        if (!encryptedCopy(chosen, password, converted, QFileInfo(real).absolutePath(), &why)) {
            removeDatabaseFile(r.sideCopy); // the database stays as it was
            return failed(Stage::Work, why);
        }
        source = converted.path();
    }
    // The chosen copy is taken by the engine, opened with the database's key
    // and checked beside the database before it goes in place; a damaged
    // copy or one with another password never replaces the database.
    if (!CopyDatabaseOver(source, password, real, &why)) {
        removeDatabaseFile(r.sideCopy); // the database stays as it was
        return failed(Stage::Work, why);
    }
    hold.reset();
    if (!placedFileSound(path, password, &why)) {
        QString back;
        if (!r.sideCopy.isEmpty() && !privateFileCopy(r.sideCopy, real, &back))
            why += QLatin1Char(' ') + back;
        FileWorkResult f = failed(Stage::Replace, why);
        f.sideCopy = r.sideCopy;
        return f;
    }
    return r;
}

} // namespace lumo
