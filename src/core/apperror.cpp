#include "core/apperror.h"

#include <QDebug>

namespace lumo {

namespace {
ErrorReporterFn &reporter()
{
    static ErrorReporterFn fn;
    return fn;
}
} // namespace

void ErrorReport(const QString &label, const AppError &e)
{
    if (reporter())
        reporter()(label, e);
    else
        qWarning().noquote() << "Błąd" << e.number << e.source << e.description << "[" + label + "]";
}

void ErrorReport(const QList<DeferredError> &errors)
{
    for (const DeferredError &e : errors)
        ErrorReport(e.label, e.error);
}

QString DatabaseBusyText(bool writing)
{
    return (writing ? QStringLiteral("Nie można zapisać: ") : QStringLiteral("Nie można odczytać danych: "))
           + QStringLiteral("bazy danych używa teraz inne stanowisko. Spróbuj ponownie za chwilę.");
}

bool IsDatabaseBusy(const AppError &e)
{
    return e.number == ErrNo::RecordLocked
           && (e.description == DatabaseBusyText(true) || e.description == DatabaseBusyText(false));
}

ErrorReporterFn setErrorReporter(ErrorReporterFn fn)
{
    ErrorReporterFn old = std::move(reporter());
    reporter() = std::move(fn);
    return old;
}

} // namespace lumo
