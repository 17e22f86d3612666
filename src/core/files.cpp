/*
 * Helpers for paths, folders, the company logo and file errors that several windows share.
 * Failures reach the user in different ways: CreateFolderAll, LogoRead and ZapiszLogo report
 * through ErrorReport and return a plain result, FileAssocCheck shows a message box, and
 * PrivateMailFile throws. The logo is stored with one trailing pad byte; LogoStoredForm adds it,
 * LogoPicture strips it, and ZapiszLogo and LogoRead use those two. FileNameTooLong measures a
 * name against FileNameLimit. PrivateMailFile first sweeps old mail folders and then makes a fresh
 * private one.
 */
#include "core/files.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/dbcopy.h"
#include "core/programsettings.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace lumo {

namespace {
const QString kOpenError = QStringLiteral("Błąd otwarcia pliku");
} // namespace

void PathSplit(const QString &path, QString &folder, QString &fileName)
{
    // Either separator counts, whichever comes last: for "a/b\c.txt" the indexes are 1 and 3, so
    // the folder is "a/b" and the name "c.txt".
    const int i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (i < 0) {
        folder.clear();
        fileName = path;
        return;
    }
    // A separator at index 0, as in "/x", gives an empty folder and the name "x".
    folder = path.left(i);
    fileName = path.mid(i + 1);
}

bool CreateFolderAll(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Relative names resolve against the current folder and are cleaned, so "a/../b" and "b/" name
    // the same target.
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(target).isDir())
        return true;
    // Walk up to the first folder that exists, then create downwards.
    QStringList missing;
    QString p = target;
    // Prepending keeps the missing folders ordered from the outermost down, which is the order
    // they must be created in.
    while (!QFileInfo::exists(p)) {
        missing.prepend(p);
        const QString parent = QFileInfo(p).absolutePath();
        if (parent == p)
            return false; // nothing above exists
        p = parent;
    }
    for (const QString &m : std::as_const(missing)) {
        // A mkdir that fails because another process made the folder meanwhile still counts as
        // success, since the folder is there.
        if (!QDir().mkdir(m) && !QFileInfo(m).isDir()) {
            ErrorReport(QStringLiteral("CreateFolderAll"),
                        AppError{76, ProductName(), QStringLiteral("Nie można utworzyć folderu '%1'.").arg(m)});
            return false;
        }
    }
    // A target that already exists as a file skips both loops and ends here as false.
    return QFileInfo(target).isDir();
}

QByteArray LogoStoredForm(const QByteArray &picture)
{
    // The picture's bytes and one pad byte of 0.
    return picture + QByteArray(1, '\0');
}

QByteArray LogoPicture(const QByteArray &stored)
{
    // Every byte but the last. A value written with more padding (one byte
    // per started 16384) keeps its extra zero bytes at the end, which picture
    // readers ignore.
    if (stored.size() <= 1)
        return QByteArray();
    // A stored value of 5 bytes gives its first 4.
    return stored.left(stored.size() - 1);
}

void LogoRead(Database *db, QByteArray &picture)
{
    try {
        OpenDatabaseOrRaise(db);
        Statement st(*db, QStringLiteral("SELECT logo FROM dbfir"));
        // With no row in dbfir the picture is left untouched.
        if (!st.step())
            return;
        QByteArray stored = LogoPicture(st.value(0).toByteArray());
        if (!stored.isEmpty())
            picture = std::move(stored);
    } catch (const Error &e) {
        // After any error the caller gets no picture rather than the one it passed in.
        picture.clear();
        ErrorReport(QStringLiteral("LogoRead"), e);
    }
}

bool ZapiszLogo(Database *db, const QString &pictureFile, const QString &label)
{
    try {
        OpenDatabaseOrRaise(db);
        if (pictureFile.isEmpty()) {
            db->execute(QStringLiteral("UPDATE dbfir SET Logo = NULL"));
            return true;
        }
        QFile f(pictureFile);
        // Raising sends this failure through the catch below, so it is reported under label like a
        // database error.
        if (!f.open(QIODevice::ReadOnly))
            Raise(53, QStringLiteral("Nie można odczytać pliku '%1' (%2).").arg(pictureFile, f.errorString()));
        const QByteArray picture = f.readAll();
        if (picture.isEmpty())
            return false; // an empty file keeps the previous logo
        // execute returns the number of rows changed; zero means dbfir has no row to hold the
        // logo.
        if (db->execute(QStringLiteral("UPDATE dbfir SET Logo = ?"), {LogoStoredForm(picture)}) == 0)
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Brak danych firmy (tabela dbfir jest pusta)."));
        return true;
    } catch (const Error &e) {
        ErrorReport(label, e);
    }
    return false;
}

bool FileAssocCheck(const QString &fileName, const QString &folder, const QString &hint)
{
    const QString full = QDir(folder).filePath(fileName);
    const QString check = QStringLiteral("Sprawdź czy plik: ") + QDir::toNativeSeparators(full)
                          + QStringLiteral(" jest dostępny. Sprawdź foldery programu - menu Narzędzia, "
                                           "polecenie Parametry programu.");
    // A missing file is reported before the viewer check, so the user is told to fix the path
    // first.
    if (!QFileInfo(full).isFile()) {
        MsgBox(check, MsgButtons::Ok, MsgIcon::Information, kOpenError);
        return false;
    }
    // The desktop opens documents through xdg-open; without it nothing can.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        MsgBox(hint, MsgButtons::Ok, MsgIcon::Information, kOpenError);
        return false;
    }
    return true;
}

QString BrowseFolder(QWidget *owner, const QString &title, QString &initialPath)
{
    const QString chosen = desktop().browseFolder(title, initialPath, owner);
    if (chosen.isEmpty())
        return initialPath;
    initialPath = chosen;
    return chosen;
}

QString SystemErrorText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("brak uprawnień do zapisu");
    case ENOSPC: return QStringLiteral("brak miejsca na dysku");
    case EDQUOT: return QStringLiteral("przekroczony przydział miejsca na dysku");
    case EROFS: return QStringLiteral("dysk lub folder jest tylko do odczytu");
    case ENAMETOOLONG: return QStringLiteral("nazwa pliku jest za długa");
    case ENOENT: return QStringLiteral("folder nie istnieje");
    case ENOTDIR: return QStringLiteral("część ścieżki nie jest folderem");
    case EISDIR: return QStringLiteral("pod tą nazwą jest folder");
    case EEXIST: return QStringLiteral("plik o tej nazwie już istnieje");
    case ELOOP: return QStringLiteral("zbyt wiele dowiązań symbolicznych w ścieżce");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("plik jest używany przez inny program");
    case EFBIG: return QStringLiteral("plik jest za duży");
    case EIO: return QStringLiteral("błąd odczytu lub zapisu dysku");
    case EMFILE:
    case ENFILE: return QStringLiteral("otwartych jest zbyt wiele plików");
    case EXDEV: return QStringLiteral("plik leży na innym dysku");
    case ENOMEM: return QStringLiteral("brak pamięci");
    case ENXIO:
    case ENODEV: return QStringLiteral("urządzenie nie jest dostępne");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT: return QStringLiteral("dysk sieciowy nie jest dostępny");
    case EINVAL: return QStringLiteral("system plików nie przyjmuje tej nazwy lub operacji");
    // A zero error number carries no cause to name.
    case 0: return QStringLiteral("nieznana przyczyna");
    default: break;
    }
    return QStringLiteral("błąd systemu nr %1").arg(err);
}

int FileNameLimit(const QString &folder)
{
    // pathconf returns -1 when the folder cannot be queried or has no fixed limit; 255 is then
    // assumed.
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? int(limit) : 255;
}

QString FileNameTooLong(const QString &path)
{
    const QFileInfo fi(path);
    // Counted in encoded bytes, not characters: a 200-letter name with 60 two-byte letters is 260
    // bytes and fails a limit of 255.
    const qsizetype bytes = QFile::encodeName(fi.fileName()).size();
    const int limit = FileNameLimit(fi.absolutePath());
    if (bytes <= limit)
        return QString();
    return QStringLiteral("nazwa pliku jest za długa: ma %1 bajtów, a ten dysk przyjmuje najwyżej %2 (polska "
                          "litera zajmuje 2 bajty)")
        .arg(QString::number(bytes), QString::number(limit));
}

QString PrivateMailFile(const QString &workFolder, const QString &name)
{
    const QString prefix = QStringLiteral(".lumo-wyslij-");
    // The mail program reads its attachment when the message goes, which
    // may be a while after it was handed over: earlier folders go after a day.
    RemoveStaleFolders(workFolder, prefix, 24 * 3600);
    WorkFolder folder;
    QString why;
    // create both makes the folder and locks it; its reason is appended to the raised message.
    if (!folder.create(workFolder, prefix, &why))
        Raise(ErrNo::CannotOpen, QStringLiteral("Nie można przygotować pliku %1 do wysłania. %2").arg(name, why));
    const QString path = folder.filePath(name);
    // keep() must come before folder goes out of scope, or its destructor would remove the folder
    // and the returned path would lead nowhere; the mail file itself is not created here.
    folder.keep();
    return path;
}

// Both hooks do nothing; PrgReplikaUtworz always answers false.
void PrgPrzedZmiana() {}

bool PrgReplikaUtworz(const QString &, bool &, const QString &, const QString &, const QString &) { return false; }

} // namespace lumo
