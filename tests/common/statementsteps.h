#pragma once
// Counts the engine's work of every statement run on a connection while it
// lives: for each run the SQL and the virtual machine steps it took, which
// grow with the rows a statement reads. A test shows with it that an action
// reads what it changes and not a whole register, without timing anything:
//     lumotest::StatementSteps steps(*db);
//     ... the action ...
//     QVERIFY2(steps.most() < 2000, qPrintable(steps.heaviest()));
#include "core/database.h"

#include <sqlcipher/sqlite3.h>

#include <QString>
#include <QVector>

namespace lumotest {

class StatementSteps {
public:
    explicit StatementSteps(lumo::Database &db) : m_handle(db.handle())
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &StatementSteps::profiled, this);
    }
    ~StatementSteps() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    StatementSteps(const StatementSteps &) = delete;
    StatementSteps &operator=(const StatementSteps &) = delete;

    struct Run {
        QString sql;
        int steps = 0;
    };
    const QVector<Run> &runs() const { return m_runs; }
    // The most steps one run took, and that run as "steps: sql".
    int most() const
    {
        int n = 0;
        for (const Run &r : m_runs)
            n = qMax(n, r.steps);
        return n;
    }
    QString heaviest() const
    {
        const Run *top = nullptr;
        for (const Run &r : m_runs)
            if (!top || r.steps > top->steps)
                top = &r;
        return top ? QString::number(top->steps) + QStringLiteral(": ") + top->sql : QString();
    }

private:
    static int profiled(unsigned type, void *self, void *statement, void *)
    {
        if (type != SQLITE_TRACE_PROFILE)
            return 0;
        auto *st = static_cast<sqlite3_stmt *>(statement);
        // Counted since the statement's last run: each run on its own.
        const int steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        static_cast<StatementSteps *>(self)->m_runs.append({QString::fromUtf8(sqlite3_sql(st)), steps});
        return 0;
    }

    sqlite3 *m_handle;
    QVector<Run> m_runs;
};

} // namespace lumotest
