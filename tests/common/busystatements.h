#pragma once
// The guard a window test keeps after its actions: several stations share
// the database file, and a statement left busy on this station's connection
// keeps a read of the file open, so that no other station can save. Between
// two actions of the user nothing may be busy:
//     QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
//     LUMO_VERIFY_NOTHING_BUSY(db);        // or () for the session's connection
// fails the test with the SQL of every statement still busy.
#include "core/database.h"
#include "core/session.h"

#include <sqlcipher/sqlite3.h>

#include <QString>
#include <QStringList>
#include <QTest>

namespace lumotest {

// The SQL of each statement of the connection that is busy (stepped and
// neither done nor reset), one a line; empty when none is.
inline QString BusyStatements(sqlite3 *handle)
{
    QStringList busy;
    if (!handle)
        return QString();
    for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (sqlite3_stmt_busy(st))
            busy << QString::fromUtf8(sqlite3_sql(st));
    return busy.join(QLatin1Char('\n'));
}

inline QString BusyStatements(const lumo::Database *db) { return BusyStatements(db ? db->handle() : nullptr); }

// The session's connection (the one the windows read through by default).
inline QString BusyStatements() { return BusyStatements(lumo::DaoDatabase()); }

} // namespace lumotest

#define LUMO_VERIFY_NOTHING_BUSY(...)                                                                                  \
    do {                                                                                                               \
        const QString busy_ = lumotest::BusyStatements(__VA_ARGS__);                                                   \
        QVERIFY2(busy_.isEmpty(), qPrintable(QStringLiteral("a reading of the file stays open: ") + busy_));           \
    } while (false)
