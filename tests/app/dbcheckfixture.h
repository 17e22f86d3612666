#pragma once
// Database files and stand-in programs for the database check tests.
#include "app/basecheck.h"
#include "common/systemdb.h"
#include "core/apperror.h"
#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dbchecktest {

// Small database files with the system tables (common/systemdb.h).
using lumotest::DbShape;
using lumotest::makeDb;
using lumotest::versionOf;

// Writes an executable "zendor" into folder that runs this test program as
// the stand-in tool in the given mode: "ok" (raises the row to 2.7 and
// answers "Ok"), "error" (answers "Error"), "silent" (answers nothing and
// waits to be stopped), "exit" (ends without answering), "slow" (opens the
// file exclusively, writes its pid to folder/"zendor.held", raises the row
// once folder/"zendor.go" exists and answers "Ok"). What it was given
// goes to folder/"zendor.log": its arguments, one a line, then "stdin:" and
// the first line of its input; "silent" writes its pid to folder/"zendor.pid".
void writeFakeZendor(const QString &folder, const QString &mode);

// Holds the exclusive lock of a database file from another process until
// the object goes.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const QString &dbPath);
    ~ExclusiveHolder();
    bool holding() const { return m_holding; }

private:
    struct Impl;
    Impl *d;
    bool m_holding = false;
};

// Records what the check's login steps were asked.
struct StepsRecorder {
    QStringList passwordAnswers; // given in order; running out cancels
    QStringList promptedNames;
    bool loginResult = true;
    QString loginUser = QStringLiteral("AD");
    int logins = 0;
    QStringList usersSet;
    lumo::BaseCheckSteps install();
};

struct ReportRecorder {
    QList<QPair<QString, long>> reports;
    lumo::ErrorReporterFn previous;
    ReportRecorder();
    ~ReportRecorder();
};

} // namespace dbchecktest
