/*
 * Swaps in a reporter that appends each label and error to reports, keeping the replaced one to
 * restore; FailOnErrorReport builds a reporter that fails the test instead.
 */
#include "errorcapture.h"

#include <QTest>

namespace lumotest {

ErrorCapture::ErrorCapture()
    : m_previous(lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
          reports.append({label, e});
      }))
{}

ErrorCapture::~ErrorCapture() { lumo::setErrorReporter(m_previous); }

QStringList ErrorCapture::labels() const
{
    QStringList out;
    for (const Report &r : reports)
        out << r.label;
    return out;
}

lumo::ErrorReporterFn FailOnErrorReport()
{
    return [](const QString &label, const lumo::AppError &e) {
        // QFAIL returns from this lambda only, so the code that reported the error carries on
        // after the failure is recorded.
        QFAIL(qPrintable("unexpected error report " + label + ": " + e.description));
    };
}

} // namespace lumotest
