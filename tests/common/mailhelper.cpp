/*
 * Writes a shell script named xdg-email into a temporary folder, puts that folder first on PATH
 * for the object's life, and reads back the log the script appends to, with NUL after each
 * argument and byte 036 after each run.
 */
#include "mailhelper.h"

#include <QFile>

namespace lumotest {

StandInMailHelper::StandInMailHelper(int exitStatus)
{
    m_oldPath = qgetenv("PATH");
    // Without a folder or a script, PATH is left as it was and isValid() stays false.
    if (!m_dir.isValid())
        return;
    const QString log = m_dir.filePath(QStringLiteral("calls"));
    QFile script(m_dir.filePath(QStringLiteral("xdg-email")));
    if (!script.open(QIODevice::WriteOnly))
        return;
    // Each argument ends with a NUL, each run with a record separator.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" >> '%1'\nprintf '\\036' >> '%1'\nexit %2\n")
                     .arg(log)
                     .arg(exitStatus)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                          | QFile::ReadOther | QFile::ExeOther);
    // Prepending leaves every other program found as before; the destructor restores the old PATH.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    m_valid = true;
}

StandInMailHelper::~StandInMailHelper() { qputenv("PATH", m_oldPath); }

QList<QStringList> StandInMailHelper::calls() const
{
    QList<QStringList> out;
    QFile f(m_dir.filePath(QStringLiteral("calls")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> runs = f.readAll().split('\036');
    // The last piece follows the final separator (empty, or a run still being written), so it is
    // skipped; "a\0b\0\036" gives one call {a, b}.
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
        QStringList args;
        QList<QByteArray> parts = runs[i].split('\0');
        // The NUL after the last argument leaves one empty piece, dropped here; an empty argument
        // in the middle stays.
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        for (const QByteArray &a : parts)
            args << QString::fromUtf8(a);
        out << args;
    }
    return out;
}

} // namespace lumotest
