#include "admin/haslobazy.h"

#include "admin/maintenance.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/baselist.h"
#include "core/database.h"
#include "core/dbcopy.h"
#include "core/login.h"
#include "core/session.h"
#include "platform/desktop.h"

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

QString kHasloTitle() { return QStringLiteral("Zapisanie nowego hasła"); }

// True when windows other than the main one and keep are loaded.
bool otherWindowsLoaded(QWidget *keep)
{
    const QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    for (QWidget *w : LoadedWindows())
        if (w != frame && w != keep && w->objectName() != QLatin1String("mdiMenu"))
            return true;
    return false;
}

// With other windows loaded: the question, then they are closed. False:
// the user said No or a window refused to close.
bool closeOtherWindows(QWidget *keep, const QString &question, const QString &title, MsgIcon icon)
{
    if (!otherWindowsLoaded(keep))
        return true;
    if (MsgBox(question, MsgButtons::YesNo, icon, title, 2) != MsgAnswer::Yes)
        return false;
    return FormCloseAll(keep);
}

} // namespace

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

bool HasloZmiana(const QString &newPassword, QWidget *keep)
{
    const QString path = maintenanceHost().currentPath();
    BaseListEntry *entry = BazaListaAt(maintenanceHost().currentIndex());
    if (path.isEmpty() || !entry)
        return false;
    if (!closeOtherWindows(keep,
                           QStringLiteral("Zmiana hasła wymaga zamknięcia bazy i ponownego jej otwarcia w trybie "
                                          "wyłączności. Wszystkie otwarte okna programu zostaną zamknięte. "
                                          "Kontynuować?"),
                           kHasloTitle(), MsgIcon::Question))
        return false;
    // The password the database was last opened with.
    const QString oldPassword = BaseConnected() ? SessionPassword() : entry->password;
    FileWorkResult r;
    {
        BusyCursor busy;
        BaseDisconnect();
        r = DatabasePasswordChange(path, oldPassword, newPassword);
    }
    bool changed = r.ok();
    if (!changed) {
        // The record keeps the password that opens the file.
        const bool oldOpens = DatabaseOpensWith(path, oldPassword);
        if (!oldOpens && DatabaseOpensWith(path, newPassword))
            changed = true;
        else
            entry->password = oldPassword;
        if (!changed) {
            QString text = QStringLiteral("Zmiana hasła bazy nie powiodła się. ");
            if (r.inUse)
                text += QStringLiteral("Baza jest otwarta przez inny program lub stanowisko. ");
            else if (!r.error.isEmpty())
                text += r.error + QLatin1Char(' ');
            text += oldOpens ? QStringLiteral("Baza danych pozostała bez zmian, obowiązuje dotychczasowe hasło.")
                             : QStringLiteral("Baza danych nie otwiera się z dotychczasowym hasłem; sprawdź ją "
                                              "poleceniem Napraw bazę.");
            MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, kHasloTitle());
        }
    }
    if (changed)
        entry->password = newPassword;
    BaseConnect(path, entry->password, entry->readOnly, false);
    return changed;
}

bool ZapiszTrybDostepu(bool wanted, QWidget *keep)
{
    const QString path = maintenanceHost().currentPath();
    BaseListEntry *entry = BazaListaAt(maintenanceHost().currentIndex());
    if (path.isEmpty() || !entry || wanted == entry->readOnly)
        return true;
    if (!closeOtherWindows(keep,
                           QStringLiteral("Zmiana dostępu do bazy wymaga zamknięcia bazy i ponownego jej otwarcia. "
                                          "Wszystkie otwarte okna programu zostaną zamknięte. Kontynuować?"),
                           QStringLiteral("Zmiana trybu dostępu do bazy"), MsgIcon::None))
        return false;
    BusyCursor busy;
    const QString flag = wanted ? QStringLiteral("1") : QStringLiteral("0");
    const QString password = BaseConnected() ? SessionPassword() : entry->password;
    // The mode for every program of the suite is written while the file can
    // still be written; a switch that fails takes it back.
    QString before;
    bool written = false;
    if (Database *db = DaoDatabase(); db && !SessionReadOnly()) {
        before = BaseParRead(db, QStringLiteral("BaseReadOnly"), QStringLiteral("0"));
        written = BaseParSave(db, QStringLiteral("BaseReadOnly"), flag);
    }
    const bool previous = entry->readOnly;
    entry->readOnly = wanted;
    bool ok = !faultAt(PropertiesStep::ModeOpen) && BaseConnect(path, password, entry->readOnly, false);
    if (!ok) {
        entry->readOnly = previous;
        BaseConnect(path, password, entry->readOnly, false);
        if (written && DaoDatabase() && !SessionReadOnly())
            BaseParSave(DaoDatabase(), QStringLiteral("BaseReadOnly"), before);
    } else if (!SessionReadOnly()) {
        BaseParSave(DaoDatabase(), QStringLiteral("BaseReadOnly"), flag);
    }
    if (DaoDatabase())
        BaseSetUser(DaoDatabase(), entry->userKey);
    return ok;
}

} // namespace lumo
