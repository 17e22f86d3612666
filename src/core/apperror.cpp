/*
 * Reports errors through an installable reporter, builds the busy-database messages and errors,
 * and sorts errors by kind.
 */
#include "core/apperror.h"

#include "core/database.h"

#include <QDebug>

namespace lumo {

namespace {
ErrorReporterFn &reporter()
{
    // A function-local static, so it exists, empty, before anything installs a reporter.
    static ErrorReporterFn fn;
    return fn;
}
} // namespace

void ErrorReport(const QString &label, const AppError &e)
{
    // One refused action, one message, whatever number of its reads met
    // another station's hold.
    if (IsDatabaseBusy(e) && !DatabaseAction::firstRefusal())
        return;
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

QString DatabaseBusyText(BusyVerb verb)
{
    QString what;
    switch (verb) {
    case BusyVerb::None:
    // None shares the read wording; Save gives "Nie można zapisać: " followed by the common busy
    // sentence.
    case BusyVerb::Read: what = QStringLiteral("Nie można odczytać danych: "); break;
    case BusyVerb::Save: what = QStringLiteral("Nie można zapisać: "); break;
    case BusyVerb::Delete: what = QStringLiteral("Nie można usunąć: "); break;
    case BusyVerb::Login: what = QStringLiteral("Nie można zalogować: "); break;
    }
    return what + QStringLiteral("bazy danych używa teraz inne stanowisko. Spróbuj ponownie za chwilę.");
}

QString DatabaseBusyText(bool writing) { return DatabaseBusyText(writing ? BusyVerb::Save : BusyVerb::Read); }

Error DatabaseBusyError(const QString &source, BusyVerb verb)
{
    return Error(AppError{ErrNo::RecordLocked, source, DatabaseBusyText(verb), ErrorKind::Busy});
}

bool IsDatabaseBusy(const AppError &e) { return e.kind == ErrorKind::Busy; }

ErrorKind KindOf(const AppError &e)
{
    // A Fault numbered 75 counts as File, so IsPlainRefusal treats it as a plain message; other
    // kinds pass unchanged.
    if (e.kind == ErrorKind::Fault && e.number == ErrNo::PathFileAccess)
        return ErrorKind::File;
    return e.kind;
}

bool IsPlainRefusal(const AppError &e) { return KindOf(e) != ErrorKind::Fault; }

ErrorReporterFn setErrorReporter(ErrorReporterFn fn)
{
    // Moving the old reporter out leaves the slot empty for the new one; an empty fn sends reports
    // back to the debug log.
    ErrorReporterFn old = std::move(reporter());
    reporter() = std::move(fn);
    return old;
}

} // namespace lumo
