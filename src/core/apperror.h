#pragma once
// Failures travel as lumo::Error (number, source, description) from the point
// of failure to the procedure that traps them; that procedure rolls back what
// it opened and hands the error to ErrorReport with its own label.
#include <QList>
#include <QString>
#include <exception>
#include <functional>

namespace lumo {

// The program's product name: the source of errors raised by our own code.
inline QString ProductName() { return QStringLiteral("Lumo"); }
// This program's two-letter code in the suite's shared tables.
inline QString ProgramCode() { return QStringLiteral("LU"); }

// What kind of failure an error is: the windows choose how to say it by its
// kind, never by its text.
enum class ErrorKind {
    Fault,   // the program's or the engine's: the error window, logged
    Busy,    // another station held the database file longer than the action may wait
    Changed, // another station kept changing the data while it was read (a printout's set)
    NoRoom,  // a folder that cannot take what must be written there (full, or not writable): the
             // message names the folder, what it needs and what to do
    File,    // a file or folder that cannot be written (no right, a missing folder, ...)
};

struct AppError {
    long number = 0;
    QString source; // "DAO.Database", "DAO.Recordset", ProductName(), ...
    QString description;
    ErrorKind kind = ErrorKind::Fault; // see KindOf
    bool isSet() const { return number != 0; }
};

// Error numbers of the database engine, as the old engine numbered them.
namespace ErrNo {
constexpr long Overflow = 6;
constexpr long NoDatabase = 91; // no database is open ("object not set")
constexpr long TypeMismatch = 13;
constexpr long InvalidArgument = 5;
constexpr long NoCurrentRecord = 3021;
constexpr long DuplicateKey = 3022;
constexpr long FileNotFound = 3024;
constexpr long ReadOnly = 3027;
constexpr long WrongPassword = 3031;
constexpr long FileInUse = 3045;
constexpr long CannotOpen = 3051;
constexpr long FieldNotFound = 3265;
constexpr long SyntaxError = 3075;
constexpr long TooFewParameters = 3061;
constexpr long TableNotFound = 3078;
constexpr long RecordLocked = 3260;
constexpr long Corrupt = 3343;
constexpr long FieldRequired = 3314;
constexpr long ZeroLength = 3315;
constexpr long ValidationRule = 3317;
constexpr long FieldTooSmall = 3163;
constexpr long UpdateWithoutAddNew = 3020;
constexpr long General = 3000;
// A file or folder the user named cannot be written for a reason the user can
// mend (no right to write there, a full or read-only disk, a name too long, a
// missing folder): the description says which; windows show it as a plain
// message, not as a fault of the program.
constexpr long PathFileAccess = 75;
} // namespace ErrNo

class Error : public std::exception {
public:
    explicit Error(AppError e) : m_err(std::move(e)), m_what(m_err.description.toUtf8()) {}
    Error(long number, const QString &source, const QString &description) : Error(AppError{number, source, description})
    {}
    const AppError &error() const { return m_err; }
    long number() const { return m_err.number; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    AppError m_err;
    QByteArray m_what;
};

// An error raised by the program's own code (source: the product name).
[[noreturn]] inline void Raise(long number, const QString &description)
{
    throw Error(number, ProductName(), description);
}
// The same, of a kind.
[[noreturn]] inline void Raise(ErrorKind kind, long number, const QString &description)
{
    throw Error(AppError{number, ProductName(), description, kind});
}

// The kind of an error: the one it carries; a file the user named that
// cannot be written (ErrNo::PathFileAccess) is File when it carries none.
ErrorKind KindOf(const AppError &e);
inline ErrorKind KindOf(const Error &e) { return KindOf(e.error()); }
// An error the user mends or waits out (busy, changed meanwhile, no room, a
// file or folder): told as a plain message in the window the user is in,
// never as a fault of the program.
bool IsPlainRefusal(const AppError &e);

// Hands an error to the installed reporter (the error dialog and log).
void ErrorReport(const QString &label, const AppError &e);
inline void ErrorReport(const QString &label, const Error &e) { ErrorReport(label, e.error()); }

// An error found where it must not be shown: inside a save's transaction,
// while the write lock is held. The procedure hands it over in its outcome
// with the label it is reported under; the window reports it once the work
// is over.
struct DeferredError {
    QString label;
    AppError error;
};
// Reports each, in order.
void ErrorReport(const QList<DeferredError> &errors);

// The reporter shown to the user; the program installs the dialog, tests may
// install a recorder. Returns the previous one.
using ErrorReporterFn = std::function<void(const QString &label, const AppError &)>;
ErrorReporterFn setErrorReporter(ErrorReporterFn fn);

// What the user asked for when another station held the database file
// longer than his action may wait (Database's wait limit): the message
// names it.
enum class BusyVerb {
    None,   // not named: a write says Save, a read says Read
    Read,   // "Nie można odczytać danych: …"
    Save,   // "Nie można zapisać: …"
    Delete, // "Nie można usunąć: …"
    Login,  // "Nie można zalogować: …"
};
// Another station held the database file longer than an action of this one
// may wait: number 3260 (RecordLocked, as the old engine numbered a locked
// file), source "DAO.Database", and one of these texts, which say so
// plainly. The error window shows such an error as a plain message rather
// than as a fault of the program.
QString DatabaseBusyText(BusyVerb verb);
QString DatabaseBusyText(bool writing); // Save or Read
// That error (kind Busy), raised by the database layer under its source.
Error DatabaseBusyError(const QString &source, BusyVerb verb);
// Whether an error is of kind Busy.
bool IsDatabaseBusy(const AppError &e);

// Runs f and passes over a lumo::Error it throws: for a step that may fail
// without harm (a refresh after the data is stored, an optional read).
template <class F>
void PassOver(F &&f)
{
    try {
        f();
    } catch (const Error &) {
    }
}

} // namespace lumo
