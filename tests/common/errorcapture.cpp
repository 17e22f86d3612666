#include "errorcapture.h"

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

} // namespace lumotest
