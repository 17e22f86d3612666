#pragma once
// Copies and new files of databases: a copy of a database that may be open
// elsewhere is taken by the engine from an open connection, checked, and only
// then moved over the previous copy; a new file is built under a temporary
// name and published whole, never over a file that exists; temporary files
// left by runs that were killed are removed once they are stale.
#include <QString>

namespace lumo {

// A private temporary file (mode 0600) in a folder, named prefix + six random
// characters. While the object lives it holds a lock on the file, so no other
// run takes it for stale. The file is made under a birth name and takes its
// name only once locked, so a file under the prefix that nobody holds was
// left by a killed run. Left without release(), it removes the file with the
// engine's journal and the side lock beside it.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates the empty file; false (with the reason in *error) when the
    // folder does not take it.
    bool create(const QString &folder, const QString &prefix, QString *error = nullptr);
    QString path() const { return m_path; }
    bool sync() const;           // flushes the file's contents to the disk
    void shareAsNewFile() const; // gives the file the mode a new file of this user gets
    void release();              // the file was published: keep it
    void remove();               // removes the file now

private:
    QString m_path;
    int m_fd = -1;
};

// Publishes the finished file temp under the name target without ever
// replacing or truncating a file that exists: a hard link then the removal of
// temp, or, where the file system has no hard links, a rename that refuses
// to replace. No other way is tried. False when target exists (*exists is
// then true) or the move fails; temp is then left as it was.
bool PublishNewFile(const QString &temp, const QString &target, bool *exists = nullptr, QString *error = nullptr);

// Removes from folder the files whose names start with prefix (and their
// journals and side locks) that no running program holds: runs hold their
// files from the moment the files bear the prefix, so the others were left
// by killed runs. Birth names of killed runs go once two minutes old.
void RemoveStaleFiles(const QString &folder, const QString &prefix);

// A private work folder (mode 0700) in a parent folder, named prefix + six
// random characters, locked while the object lives (like PendingFile, it
// takes its name only once locked). Left without keep(), it is removed with
// everything in it.
class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // Creates the folder; false (with the reason in *error, the system's
    // error number in *sysError) when the parent does not take it.
    bool create(const QString &parent, const QString &prefix, QString *error = nullptr, int *sysError = nullptr);
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;
    void keep();   // the folder stays (no longer held)
    void remove(); // removes it with its contents now

private:
    QString m_path;
    int m_fd = -1;
};

// Removes from parent this user's work folders named prefix... that no
// running program holds and that were last changed more than keptSecs ago
// (0: as soon as nobody holds them).
void RemoveStaleFolders(const QString &parent, const QString &prefix, int keptSecs = 0);

// Makes a checked copy of the database source, opened with password, at
// target. The engine copies the committed state from an open connection (an
// interrupted change left behind is undone first, a change in progress on
// another station is waited for up to waitMs); the copy is written beside
// target, opened again with the same key and checked, flushed to the disk and
// only then renamed over target. On any failure target keeps what it held,
// nothing else is left behind, false is returned and *error says why.
bool CopyDatabase(const QString &source, const QString &password, const QString &target, QString *error = nullptr,
                  int waitMs = 5000);

// The same copy put in place of the database file target: the new file
// takes target's mode and group (other users of a shared folder keep the
// access they had) instead of being private to the user.
bool CopyDatabaseOver(const QString &source, const QString &password, const QString &target, QString *error = nullptr);

// The file a database's name stands for: a symbolic link is followed to the
// file itself, so that work replacing the database replaces that file and
// every name keeps leading to it. A file with a second hard link cannot be
// replaced without splitting the database in two: empty, with the reason in
// *error. A name with no file yet is returned as it is.
QString DatabaseRealFile(const QString &path, QString *error = nullptr);

// Gives the file to the mode and group of the file from.
void TakeFileAccess(const QString &from, const QString &to);

// Removes the work files of every kind (copies, new files of a password
// change, a repair or a rename) that killed runs left in folder, and side
// lock files that outlived their database (a rename killed after the old
// name went) when nobody holds them.
void RemoveStaleWorkFiles(const QString &folder);

class Database;
// The same copy from a database this process holds open (for example
// exclusively, while the file is replaced): the copy is taken from that
// connection, checked and renamed over target as above.
bool CopyDatabase(Database &source, const QString &password, const QString &target, QString *error = nullptr);
bool CopyDatabaseOver(Database &source, const QString &password, const QString &target, QString *error = nullptr);

} // namespace lumo
