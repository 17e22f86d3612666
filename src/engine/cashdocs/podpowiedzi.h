#pragma once
// The editor's suggestions for a cash document's title ("Dotyczy").
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace lumo {

class Database;

// How many of a register's latest documents of a kind the suggestions are
// drawn from: the query reads at most these, whatever the register's size.
inline constexpr int DotyczyOkno = 2000;

// The titles used most often among the register's latest DotyczyOkno
// documents of the kind ("KP"/"KW"), most frequent first (ties: the most
// recently used first), at most `lines` of them.
QStringList DotyczyPodpowiedzi(Database &db, qint64 registerKey, const QString &kind, int lines);

} // namespace lumo
