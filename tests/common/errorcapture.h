#pragma once
// Captures every error reported through ErrorReport while it lives, instead
// of showing the dialog; the previous reporter comes back when it goes.
#include <QList>
#include <QStringList>

#include "core/apperror.h"

namespace lumotest {

class ErrorCapture {
public:
    struct Report {
        QString label;
        lumo::AppError error;
    };
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    QList<Report> reports;
    QStringList labels() const;
    void clear() { reports.clear(); }

private:
    lumo::ErrorReporterFn m_previous;
};

// A reporter that fails the running test on any reported error, naming its
// label and text: install it in init() with lumo::setErrorReporter, put the
// real one back in cleanup() with setErrorReporter({}).
lumo::ErrorReporterFn FailOnErrorReport();

} // namespace lumotest
