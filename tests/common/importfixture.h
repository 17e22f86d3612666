#pragma once
// What the contractor import's tests share: a small Windows-1250 file with one
// line of each kind, the contractor stored before it, the contractors of a
// database as short text, and the writing of a file to import.
#include "core/database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace importtest {

// Windows-1250 bytes: ł B3, ó F3, Ż AF, Ł A3, ą B9; 0x98 is no character.
inline const QByteArray kFile = "Hurtownia Z\xb3ota;Z\xb3ota;;;Krak\xf3w;;;;;;;;;;;;EXT1\r\n" // 1: good
                                ";bez nazwy\r\n"                                              // 2: no name
                                "Zak\xb3"
                                "ad \x98le;A\r\n" // 3: unreadable
                                "\xaf"
                                "abka;\xa3\xb9ka\r\n"             // 4: good
                                "Stary;S;;;;;;;;;;;;;;;EXT9\r\n"; // 5: its external number is stored

// The contractor stored before the import (group 1, external number EXT9).
inline const QString kStary = QStringLiteral("Stary|1||EXT9");

// "nazwa|Indgko|SymIde|NumZew" of every contractor, in key order.
inline QStringList Contractors(lumo::Database &db)
{
    QStringList out;
    lumo::Statement st(db, QStringLiteral("SELECT nazwa, Indgko, SymIde, NumZew FROM swkon ORDER BY indkon"));
    while (st.step())
        out << st.value(0).toString() + QLatin1Char('|') + st.value(1).toString() + QLatin1Char('|')
                   + st.value(2).toString() + QLatin1Char('|') + st.value(3).toString();
    return out;
}

// Writes bytes to the file name in dir (replacing it); its path, or "" when
// it cannot be written.
inline QString WriteFile(const QString &dir, const QByteArray &bytes, const char *name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(bytes);
    return path;
}

} // namespace importtest
