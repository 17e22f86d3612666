#pragma once
// Small helpers for files and folders that several windows share: taking a
// path apart, creating a folder with its parents, the company logo's
// picture, telling the user why a file cannot be opened, the
// folder picker, and two program hooks that do nothing in this program.
#include <QByteArray>
#include <QString>

class QWidget;

namespace lumo {

class Database;

// Splits a path at its last separator ('/' or '\'): the folder before it and
// the file name after it. Without a separator the folder is empty and the
// file name is the whole path; a path ending in a separator has no file name.
void PathSplit(const QString &path, QString &folder, QString &fileName);

// Creates the folder with every missing parent; true when it exists
// afterwards. A folder that cannot be created is reported under "CreateFolderAll".
bool CreateFolderAll(const QString &folder);

// The stored form of a logo: the picture's bytes followed by one pad byte
// of 0, as the company data dialog writes it.
QByteArray LogoStoredForm(const QByteArray &picture);
// The picture's bytes of a stored logo: every byte but the last; empty for a
// value of 0 or 1 bytes.
QByteArray LogoPicture(const QByteArray &stored);
// Reads the logo of dbfir into picture (its bytes as the chosen picture file
// held them). No file is written: the picture goes to whoever shows it as it
// is, so nothing in a shared folder can be planted to catch it. Without a logo
// the picture stays as it was; after an error (reported under "LogoRead") it
// is empty.
void LogoRead(Database *db, QByteArray &picture);
// Stores the picture file as the logo of dbfir; an empty pictureFile stores
// Null, an empty file stores nothing. Failures are reported under label.
// True when the row was written.
bool ZapiszLogo(Database *db, const QString &pictureFile, const QString &label = QStringLiteral(":ZapiszLogo"));

// True when the file can be opened with a program of the desktop; otherwise
// tells the user why (caption "Błąd otwarcia pliku"), the hint naming the
// viewer to install.
bool FileAssocCheck(const QString &fileName, const QString &folder, const QString &hint);

// The folder picker starting at initialPath; the chosen folder (also stored
// into initialPath), or initialPath unchanged when the user cancels.
QString BrowseFolder(QWidget *owner, const QString &title, QString &initialPath);

// Why a file operation failed, in Polish, for a system error number (errno):
// "brak miejsca na dysku", "brak uprawnień do zapisu"...; never the system's
// English text.
QString SystemErrorText(int err);

// The longest file name (in bytes of its UTF-8 form) that folder takes.
int FileNameLimit(const QString &folder);
// Empty when the name of path fits its folder's file system; else why not.
QString FileNameTooLong(const QString &path);

// A new path for a file handed to the mail program: name inside a folder of
// this user's own (mode 0700, a new name) in workFolder, so nothing another
// user placed there (a symbolic link, a file of the same name) is followed
// or overwritten. Such folders stay for the mail program to read and go
// after a day. Throws Error with the reason when the folder cannot be made.
QString PrivateMailFile(const QString &workFolder, const QString &name);

// Hooks other windows call at fixed points; nothing to do in this program.
void PrgPrzedZmiana();
bool PrgReplikaUtworz(const QString &action, bool &flag, const QString &dbPath, const QString &replicaPath,
                      const QString &password);

} // namespace lumo
