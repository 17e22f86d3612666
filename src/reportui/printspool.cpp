/*
 * Points libcups' spool file at a folder of this run. The constructor first removes folders left
 * by earlier runs, then makes its own and sets TMPDIR to it, remembering the old value. The
 * destructor restores TMPDIR.
 */
#include "reportui/printspool.h"

#include <QDir>
#include <QFile>

namespace lumo {

namespace {
const QString kPrefix = QStringLiteral(".lumo-druk-");
} // namespace

PrintSpool::PrintSpool()
{
    const QString temp = QDir::tempPath();
    RemoveStaleFolders(temp, kPrefix);
    // When the folder cannot be made, TMPDIR is left alone and m_set stays false, so the
    // destructor changes nothing.
    if (!m_folder.create(temp, kPrefix))
        return;
    // libcups reads TMPDIR each time it makes its file.
    m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    m_oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    m_set = true;
}

PrintSpool::~PrintSpool()
{
    if (!m_set)
        return;
    // An unset TMPDIR is unset again rather than set to an empty value.
    if (m_hadTmp)
        qputenv("TMPDIR", m_oldTmp);
    else
        qunsetenv("TMPDIR");
}

} // namespace lumo
