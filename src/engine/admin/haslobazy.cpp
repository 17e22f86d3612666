#include "engine/admin/haslobazy.h"

#include "core/database.h"
#include "core/dbcopy.h"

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

PropertiesFault g_fault;

bool faultAt(PropertiesStep step) { return g_fault && !g_fault(step); }

FileWorkResult failed(Stage stage, const QString &why)
{
    FileWorkResult r;
    r.stage = stage;
    r.error = why;
    return r;
}

QString sysText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// PRAGMA integrity_check of the file through a connection of its own, which
// takes no side lock: the caller holds the file exclusively meanwhile. The
// lines, or the engine's complaint when the file does not open with key.
QStringList rawIntegrity(const QString &path, const QString &key)
{
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    auto fail = [&db](const QString &why) {
        if (db)
            sqlite3_close_v2(db);
        return QStringList{why};
    };
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    if (!key.isEmpty()) {
        const QByteArray k = key.toUtf8();
        if (sqlite3_key(db, k.constData(), k.size()) != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        lines = QStringList{QString::fromUtf8(sqlite3_errmsg(db))};
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return lines;
}

bool sound(const QStringList &lines) { return lines == QStringList{QStringLiteral("ok")}; }

QString checkText(const QStringList &lines) { return lines.mid(0, 3).join(QStringLiteral("; ")); }

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The password goes to the engine through its own call, never into SQL text.
int rekey(Database &db, const QString &key)
{
    const QByteArray k = key.toUtf8();
    return sqlite3_rekey(db.handle(), k.constData(), k.size());
}

// A plain file gets a password, or an encrypted one loses it, through a new
// file written beside it and renamed over it.
FileWorkResult exportChange(Database &hold, const QString &path, const QString &newPassword)
{
    const QString folder = QFileInfo(path).absolutePath();
    PendingFile fresh;
    QString why;
    if (!fresh.create(folder, QStringLiteral(".lumo-haslo-"), &why))
        return failed(Stage::Work, why);
    try {
        // The new key is bound; an empty key makes a plain file.
        if (newPassword.isEmpty())
            hold.execute(QStringLiteral("ATTACH DATABASE ? AS nowa KEY ''"), {fresh.path()});
        else
            hold.execute(QStringLiteral("ATTACH DATABASE ? AS nowa KEY ?"), {fresh.path(), newPassword});
        try {
            hold.scalar(QStringLiteral("SELECT sqlcipher_export('nowa')"));
            // The structure version of the engine's schema travels too.
            const qint64 version = hold.scalar(QStringLiteral("PRAGMA main.user_version")).toLongLong();
            hold.executeScript(QStringLiteral("PRAGMA nowa.user_version = %1").arg(version));
        } catch (...) {
            // Cleans up and passes the error on.
            try {
                hold.execute(QStringLiteral("DETACH DATABASE nowa"));
            } catch (const Error &) {
            }
            throw;
        }
        hold.execute(QStringLiteral("DETACH DATABASE nowa"));
    } catch (const Error &e) {
        return failed(Stage::Work, e.error().description);
    }
    // The new file is what it should be: encrypted or plain as asked, whole
    // under the new key, and with as many objects as the database.
    if (DatabaseFileIsPlain(fresh.path()) != newPassword.isEmpty())
        return failed(Stage::Work, newPassword.isEmpty() ? QStringLiteral("Nowy plik bazy nadal jest zaszyfrowany.")
                                                         : QStringLiteral("Nowy plik bazy nie jest zaszyfrowany."));
    const QStringList check = rawIntegrity(fresh.path(), newPassword);
    if (!sound(check))
        return failed(Stage::Work, QStringLiteral("Nowy plik bazy nie przeszedł sprawdzenia: ") + checkText(check));
    try {
        OpenOptions o;
        o.password = newPassword;
        o.readOnly = true;
        auto copy = Database::open(fresh.path(), o);
        const QString objects = QStringLiteral("SELECT count(*) FROM sqlite_master");
        if (copy->scalar(objects).toLongLong() != hold.scalar(objects).toLongLong()) {
            copy.reset();
            QFile::remove(fresh.path() + QStringLiteral(".lock"));
            return failed(Stage::Work, QStringLiteral("Nowy plik bazy nie zawiera wszystkich tabel."));
        }
    } catch (const Error &e) {
        QFile::remove(fresh.path() + QStringLiteral(".lock"));
        return failed(Stage::Work, e.error().description);
    }
    QFile::remove(fresh.path() + QStringLiteral(".lock")); // the check's side lock
    // Other users of a shared folder keep the access they had to the file.
    TakeFileAccess(path, fresh.path());
    if (!fresh.sync())
        return failed(Stage::Replace, sysText(errno));
    if (faultAt(PropertiesStep::Replace))
        return failed(Stage::Replace, QStringLiteral("Nie można zastąpić pliku bazy."));
    if (::rename(QFile::encodeName(fresh.path()).constData(), QFile::encodeName(path).constData()) != 0)
        return failed(Stage::Replace, sysText(errno));
    fresh.release();
    syncFolder(folder);
    return {};
}

// An encrypted file gets another password in place.
FileWorkResult rekeyChange(Database &hold, const QString &path, const QString &oldPassword, const QString &newPassword)
{
    if (int rc = rekey(hold, newPassword); rc != SQLITE_OK)
        return failed(
            Stage::Work,
            QStringLiteral("Zmiana klucza bazy nie powiodła się (%1).").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    QStringList check = rawIntegrity(path, newPassword);
    if (faultAt(PropertiesStep::Rekey))
        check = QStringList{QStringLiteral("błąd próbny")};
    if (sound(check))
        return {};
    // The file does not check out under the new key: the old one goes back.
    const int back = rekey(hold, oldPassword);
    FileWorkResult r =
        failed(Stage::Work, QStringLiteral("Baza z nowym hasłem nie przeszła sprawdzenia: ") + checkText(check));
    if (back != SQLITE_OK || !sound(rawIntegrity(path, oldPassword)))
        r.stage = Stage::Replace; // the caller finds out which password opens the file
    return r;
}

} // namespace

bool PropertiesFaultAt(PropertiesStep step) { return faultAt(step); }

PropertiesFault setPropertiesFault(PropertiesFault hook)
{
    PropertiesFault old = std::move(g_fault);
    g_fault = std::move(hook);
    return old;
}

bool DatabaseFileIsPlain(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool DatabaseOpensWith(const QString &path, const QString &password)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QString key = DatabaseFileIsPlain(path) ? QString() : password;
    if (!DatabaseFileIsPlain(path) && key.isEmpty())
        return false;
    return sound(rawIntegrity(path, key));
}

FileWorkResult DatabasePasswordChange(const QString &path, const QString &oldPassword, const QString &newPassword)
{
    FileWorkResult r;
    // The real file is replaced: a symbolic link keeps leading to it.
    QString why;
    const QString real = DatabaseRealFile(path, &why);
    if (real.isEmpty()) {
        r.stage = Stage::Open;
        r.error = why;
        return r;
    }
    RemoveStaleWorkFiles(QFileInfo(real).absolutePath());
    std::unique_ptr<Database> hold;
    try {
        OpenOptions o;
        o.password = oldPassword;
        o.exclusive = true;
        hold = Database::open(path, o);
    } catch (const Error &e) {
        r.stage = Stage::Open;
        r.error = e.error().description;
        r.inUse = e.number() == ErrNo::FileInUse || e.number() == ErrNo::RecordLocked;
        return r;
    }
    const bool plain = DatabaseFileIsPlain(path);
    if (plain && newPassword.isEmpty())
        return r; // nothing to take away
    if (!plain && newPassword == oldPassword)
        return r;
    r = plain || newPassword.isEmpty() ? exportChange(*hold, real, newPassword)
                                       : rekeyChange(*hold, real, oldPassword, newPassword);
    hold.reset();
    return r;
}

} // namespace lumo
