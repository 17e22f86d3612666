#pragma once
// The database creator and structure updater: brings a file's structure up to
// date (creating the file when missing), makes a demo database, and reports
// the outcome of an update to the program that started it.
#include <QDate>
#include <QString>
#include <QStringList>

namespace zendor {

struct Result {
    bool ok = false;
    QString message;     // Polish, for the user or the console
    QStringList details; // what was added, warnings
};

// Brings the structure of the file up to date, registers the program and the
// suite codes in dbprg and adds the administrator. With mustCreate the file
// must not exist yet.
Result Update(const QString &path, const QString &password, bool mustCreate = false);

// Makes a demo database at path (which must not exist) for the year of today.
Result MakeDemo(const QString &path, const QString &password, const QDate &today);

// Writes "Ok" or "Error" where the main program waits for it; false when the
// settings store cannot be written.
bool WriteUpdateStatus(const QString &value);

// The small window offered when the tool starts without arguments.
int RunWindow();

} // namespace zendor
