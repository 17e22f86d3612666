#include "core/session.h"

#include "core/dbcopy.h"
#include "platform/desktop.h"

#include <QFileInfo>

#include <QDebug>
#include <optional>

namespace lumo {

namespace {

struct Session {
    std::unique_ptr<Database> db;
    bool connected = false;
    QString password; // memory only
    bool readOnly = false;
};

Session &session()
{
    static Session s;
    return s;
}

constexpr int kKeyLength = 50;
constexpr int kValueLength = 255;

[[noreturn]] void noDatabase()
{
    Raise(91, QStringLiteral("Nie ustawiono zmiennej obiektowej lub zmiennej bloku With "
                             "(brak otwartej bazy danych)."));
}

} // namespace

bool BaseConnect(const QString &path, const QString &password, bool readOnly, bool exclusive)
{
    BaseDisconnect();
    Session &s = session();
    // Connecting always leaves the previous file closed, also when the new
    // open fails.
    s.db.reset();
    s.connected = false;
    try {
        OpenOptions o;
        o.password = password;
        o.readOnly = readOnly;
        o.exclusive = exclusive;
        s.db = OpenHeldFile(path, o);
        if (!s.db)
            return false; // held by another station: said, and the user gave up
        // Work files a killed run left beside the database (a full copy of it,
        // perhaps without its password) go at the next opening.
        if (!readOnly) {
            const QString real = DatabaseRealFile(path);
            RemoveStaleWorkFiles(QFileInfo(real.isEmpty() ? path : real).absolutePath());
        }
        s.connected = true;
        s.password = password;
        s.readOnly = readOnly;
        return true;
    } catch (const Error &e) {
        s.db.reset();
        s.connected = false;
        ErrorReport(QStringLiteral("BaseConnect"), e);
    } catch (const std::exception &e) {
        s.db.reset();
        s.connected = false;
        ErrorReport(QStringLiteral("BaseConnect"),
                    AppError{ErrNo::General, ProductName(), QString::fromLocal8Bit(e.what())});
    }
    return false;
}

QString HeldFileText(const QString &path)
{
    return QStringLiteral("Nie można teraz otworzyć bazy danych: ") + QFileInfo(path).fileName()
           + QStringLiteral(". Używa jej inne stanowisko (na przykład kopia, import lub naprawa bazy).\n\n"
                            "Wybierz Ponów, gdy skończy, albo Anuluj, aby zrezygnować.");
}

std::unique_ptr<Database> OpenHeldFile(const QString &path, const OpenOptions &o)
{
    for (;;) {
        std::optional<Error> held;
        {
            DatabaseAction action(BusyVerb::Read);
            try {
                return Database::open(path, o);
            } catch (const Error &e) {
                if (!IsDatabaseBusy(e.error()))
                    throw;
                held = e;
            }
        }
        // The action is over (its wait and its pointer gone) before asking.
        if (MsgBox(HeldFileText(path), MsgButtons::RetryCancel, MsgIcon::Exclamation,
                   QStringLiteral("Otwieranie bazy danych"), 1)
            != MsgAnswer::Retry)
            return nullptr;
    }
}

bool BaseSwitch(const QString &path, const QString &password, bool readOnly)
{
    std::unique_ptr<Database> fresh;
    try {
        OpenOptions o;
        o.password = password;
        o.readOnly = readOnly;
        fresh = OpenHeldFile(path, o);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseConnect"), e);
        return false;
    } catch (const std::exception &e) {
        ErrorReport(QStringLiteral("BaseConnect"),
                    AppError{ErrNo::General, ProductName(), QString::fromLocal8Bit(e.what())});
        return false;
    }
    if (!fresh)
        return false;
    BaseDisconnect();
    Session &s = session();
    s.db = std::move(fresh);
    if (!readOnly) {
        const QString real = DatabaseRealFile(path);
        PassOver([&] { RemoveStaleWorkFiles(QFileInfo(real.isEmpty() ? path : real).absolutePath()); });
    }
    s.connected = true;
    s.password = password;
    s.readOnly = readOnly;
    return true;
}

void BaseDisconnect()
{
    Session &s = session();
    if (!s.connected)
        return;
    try {
        // Recordsets still open on the file keep only their own statements;
        // the engine frees the connection when the last of them goes.
        if (s.db && s.db->inTransaction())
            s.db->rollback();
        s.db.reset();
        s.connected = false;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseDisconnect"), e);
    }
}

bool BaseConnected() { return session().connected; }

Database *DaoDatabase() { return session().connected ? session().db.get() : nullptr; }

Database &OpenDatabaseOrRaise(Database *db)
{
    if (!db)
        Raise(ErrNo::NoDatabase, QStringLiteral("Brak otwartej bazy danych."));
    return *db;
}

Database &OpenDatabaseOrRaise() { return OpenDatabaseOrRaise(DaoDatabase()); }

QString SessionPassword() { return session().password; }

void SetSessionPassword(const QString &password) { session().password = password; }

bool SessionReadOnly() { return session().readOnly; }

// Keys compare as the old engine compared text: without regard to case.
void BaseParWrite(Database &db, const QString &key, const QString &value)
{
    const QString k = key.left(kKeyLength);
    const QString v = value.left(kValueLength);
    const QVariant rowid = db.scalar(QStringLiteral("SELECT rowid FROM dbpar WHERE Indpar = ? COLLATE NOCASE"), {k});
    if (rowid.isValid())
        db.execute(QStringLiteral("UPDATE dbpar SET wartosc = ? WHERE rowid = ?"), {v, rowid});
    else
        db.execute(QStringLiteral("INSERT INTO dbpar (Indpar, wartosc) VALUES (?, ?)"), {k, v});
}

bool BaseParSave(Database *db, const QString &key, const QString &value)
{
    try {
        if (!db)
            noDatabase();
        BaseParWrite(*db, key, value);
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseParSave"), e);
    }
    return false;
}

QString BaseParValue(Database &db, const QString &key, const QString &defaultValue)
{
    // Read under the key as it would have been saved. A missing key gives
    // its default and stays missing: a read never writes (the key is stored
    // when the user saves it).
    const QString k = key.left(kKeyLength);
    Statement st(db, QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ? COLLATE NOCASE"));
    st.bind(1, k);
    if (!st.step())
        return defaultValue;
    const QVariant v = st.value(0);
    if (v.isNull())
        Raise(94, QStringLiteral("Nieprawidłowe użycie wartości Null (parametr '%1').").arg(k));
    return v.toString();
}

QString BaseParRead(Database *db, const QString &key, const QString &defaultValue)
{
    try {
        if (!db)
            noDatabase();
        return BaseParValue(*db, key, defaultValue);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseParRead"), e);
    }
    return QString();
}

bool BasePrgExists(Database *db, const QString &code)
{
    if (!db)
        return false;
    try {
        return db->scalar(QStringLiteral("SELECT 1 FROM dbprg WHERE Indprg = ? COLLATE NOCASE LIMIT 1"), {code})
            .isValid();
    } catch (const Error &) {
        return false;
    }
}

} // namespace lumo
