#include "core/login.h"

#include "core/database.h"
#include "core/mainhooks.h"
#include "core/scrambler.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <optional>
#include <utility>

namespace lumo {

namespace {

CurrentUser &user()
{
    static CurrentUser u;
    return u;
}

QString &remembered()
{
    static QString p;
    return p;
}

LoginListPrompt &loginListPrompt()
{
    static LoginListPrompt p;
    return p;
}

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// A view-only user without key: what runs while no known user is set.
CurrentUser noUser()
{
    CurrentUser u;
    u.level = QStringLiteral("P");
    return u;
}

void applyRights()
{
    MainWindowHooks &h = mainHooks();
    const CurrentUser &u = user();
    h.setUserStatus(u.displayName + QLatin1Char(' '));
    const bool admin = u.admin && !h.databaseComboText().contains(QLatin1String("Replika"));
    for (const QString &c : AdminCommandNames())
        h.setCommandEnabled(c, admin);
    const bool edit = !UserReadOnly();
    for (const QString &c : RecordCommandNames())
        h.setCommandEnabled(c, edit);
    if (UserCanPrint()) {
        h.setCommandEnabled(QStringLiteral("mnuRaport"), true);
    } else {
        h.setListPrintEnabled(false);
        h.setCommandEnabled(QStringLiteral("mnuRaport"), false);
    }
    if (DaoDatabase()) {
        // The registers he may see: a list that cannot be read leaves none
        // offered (the combo fails closed), said once; the user is set.
        try {
            h.reloadUserRegisters();
        } catch (const Error &e) {
            ErrorReport(QStringLiteral("BaseSetUser"), e);
        }
    }
    h.applyProgramRights();
}

} // namespace

const CurrentUser &BaseUser() { return user(); }

QString RememberedLoginPassword() { return remembered(); }
void SetRememberedLoginPassword(const QString &password) { remembered() = password; }

QStringList AdminCommandNames()
{
    return {QStringLiteral("mnuBazaZab"),    QStringLiteral("mnuNarzArchiw"),  QStringLiteral("mnuNarzDefrag"),
            QStringLiteral("mnuNarzNapraw"), QStringLiteral("mnuNarzOdtworz"), QStringLiteral("mnuNarzZapisz"),
            QStringLiteral("mnuBazaUzyt"),   QStringLiteral("mnuBazaLista"),   QStringLiteral("mnuNarzImport")};
}

QStringList RecordCommandNames()
{
    return {QStringLiteral("mnuRSNowy"), QStringLiteral("mnuRSPopraw"), QStringLiteral("mnuRSUsun")};
}

QString LoginUserCondition()
{
    return QStringLiteral("o.Aktywny <> 0 AND (o.Admin <> 0 OR EXISTS (SELECT 1 FROM dbupr u "
                          "WHERE u.Indoso = o.Indoso AND u.Indprg = '%1'))")
        .arg(ProgramCode());
}

void EnsureAdministrator(Database &db)
{
    if (db.scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Admin <> 0")).toLongLong() > 0)
        return;
    const QVariantList ad{QStringLiteral("AD")};
    if (db.scalar(QStringLiteral("SELECT count(*) FROM dboso WHERE Indoso = ?"), ad).toLongLong() > 0)
        db.execute(QStringLiteral("UPDATE dboso SET Aktywny = 1, Admin = 1 WHERE Indoso = ?"), ad);
    else
        db.execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                  "VALUES (?, 'Administrator', 'Programu', 1, 1)"),
                   ad);
}

bool SilentLoginAllowed(Database &db, const QString &userKey)
{
    Statement st(db,
                 QStringLiteral("SELECT o.Admin, o.haslo FROM dboso o WHERE o.Indoso = ? AND ") + LoginUserCondition());
    st.bind(1, userKey);
    if (!st.step())
        return false;
    const bool admin = st.value(0).toLongLong() != 0;
    const QString haslo = text(st.value(1));
    if (haslo.isEmpty())
        return admin;
    return PasswordPlain(UserPasswordDecodeStored(haslo)) == remembered();
}

bool UserPasswordSave(Database &db, const QString &userKey, const QString &password)
{
    if (!PasswordStorable(password))
        Raise(ErrNo::ValidationRule, PasswordNotStorableText());
    return db.execute(QStringLiteral("UPDATE dboso SET haslo = ? WHERE Indoso = ?"),
                      {UserPasswordStoredValue(password), userKey})
           > 0;
}

LoginListPrompt setLoginListPrompt(LoginListPrompt prompt)
{
    return std::exchange(loginListPrompt(), std::move(prompt));
}

bool BaseLogin(Database *db, QString &userKey, bool closeWindows)
{
    BusyCursor wait;
    try {
        {
            // The reads before the list: one wait, said as the login's. The
            // list's own clicks are actions of their own.
            DatabaseAction action(BusyVerb::Login, DatabaseAction::Scope::Join);
            OpenDatabaseOrRaise(db);
            EnsureAdministrator(*db);
            if (!userKey.isEmpty() && SilentLoginAllowed(*db, userKey))
                return true;
        }

        // The list waits for the user: he sees the normal pointer there.
        wait.restore();
        QString chosen = userKey;
        if (!loginListPrompt() || !loginListPrompt()(*db, chosen))
            return false;
        if (closeWindows && !mainHooks().closeAllWindows())
            return false;
        userKey = chosen;
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseLogin"), e);
        return false;
    }
}

std::optional<CurrentUser> BaseReadUser(Database &db, const QString &userKey)
{
    // One wait, said as the login's.
    const DatabaseAction action(BusyVerb::Login, DatabaseAction::Scope::Join);
    CurrentUser u;
    u.key = userKey;
    const bool hasDepartment =
        db.columnNames(QStringLiteral("dboso")).contains(QStringLiteral("Indkom"), Qt::CaseInsensitive);
    {
        Statement st(db, QStringLiteral("SELECT Imie, nazwisko, Telefon, Email, Admin%1 FROM dboso "
                                        "WHERE Indoso = ?")
                             .arg(hasDepartment ? QStringLiteral(", Indkom") : QString()));
        st.bind(1, userKey);
        if (!st.step())
            return std::nullopt;
        u.firstName = text(st.value(0));
        u.surname = text(st.value(1));
        u.displayName = u.firstName + QLatin1Char(' ') + u.surname;
        u.phone = text(st.value(2));
        u.email = text(st.value(3));
        u.admin = st.value(4).toLongLong() != 0;
        if (hasDepartment && !st.value(5).isNull())
            u.department = qint16(st.value(5).toInt());
    }
    u.level = QStringLiteral("E+W");
    // An administrator always works with full rights, whatever rights row is
    // left over from before he became one. Anybody else has the rights his
    // row gives, and none when it cannot be read (the error goes up: the
    // login is refused, never granted the full rights).
    if (!u.admin) {
        const QVariant level = db.scalar(QStringLiteral("SELECT Poziom FROM dbupr WHERE Indprg = ? AND Indoso = ?"),
                                         {ProgramCode(), userKey});
        if (level.isValid())
            u.level = text(level);
    }
    return u;
}

void BaseApplyUser(const CurrentUser &u)
{
    user() = u;
    applyRights();
}

bool BaseSetUser(Database *db, const QString &userKey)
{
    std::optional<CurrentUser> u;
    std::optional<Error> failed;
    try {
        u = BaseReadUser(OpenDatabaseOrRaise(db), userKey);
    } catch (const Error &e) {
        failed = e;
    }
    if (failed) {
        // The user before stays as he was, with his rights.
        ErrorReport(QStringLiteral("BaseSetUser"), *failed);
        return false;
    }
    if (!u) {
        // An unknown key never runs as the administrator.
        user() = noUser();
        applyRights();
        return false;
    }
    BaseApplyUser(*u);
    return true;
}

bool BaseSetUserOrLogin(Database *db, QString &userKey)
{
    if (BaseSetUser(db, userKey))
        return true;
    QString key;
    if (!BaseLogin(db, key, false))
        return false;
    if (!BaseSetUser(db, key))
        return false;
    userKey = key;
    return true;
}

namespace {

// A user's list in dbpar as stored ("" when there is none); throws Error when
// it cannot be read, so that a right it would take away is never granted.
QString storedList(Database &db, const QString &key)
{
    const QVariant v =
        db.scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ? COLLATE NOCASE"), {key.left(50)});
    return v.isNull() ? QString() : v.toString();
}

// UserReadOnly, throwing Error when the user's access list cannot be read.
bool userReadOnlyOrRaise(const QString &objectKey, qint32 objectId)
{
    Database *db = DaoDatabase();
    const bool databaseReadOnly = mainHooks().databaseEntryReadOnly() || (db && db->readOnly());
    bool answer = user().level.contains(QLatin1Char('P')) || databaseReadOnly;
    if (!objectKey.isEmpty()) {
        const QString list = db ? storedList(*db, QStringLiteral("UPR") + user().key + objectKey) : QString();
        if (!list.isEmpty()) {
            const QString searched = QStringLiteral(" ,") + list;
            const QString id = QString::number(objectId);
            if (searched.contains(QLatin1Char(',') + id + QStringLiteral("e,")))
                answer = databaseReadOnly; // lifts only the user's own level
            else if (searched.contains(QLatin1Char(',') + id + QStringLiteral("p,")))
                answer = true;
        }
        if (objectId == 0)
            answer = true;
    }
    return answer;
}

} // namespace

bool UserReadOnly(const QString &objectKey, qint32 objectId)
{
    try {
        return userReadOnlyOrRaise(objectKey, objectId);
    } catch (...) {
        // Fails closed: rights that cannot be read give view only (never more than granted).
        return true;
    }
}

bool UserCanPrint() { return user().level.contains(QLatin1Char('W')); }

bool RegisterReadOnly(qint64 registerKey) { return UserReadOnly(QStringLiteral("swrka"), qint32(registerKey)); }

bool RegisterReadOnlyOrRaise(qint64 registerKey, BusyVerb verb)
{
    const DatabaseAction action(verb, DatabaseAction::Scope::Join);
    return userReadOnlyOrRaise(QStringLiteral("swrka"), qint32(registerKey));
}

QString RegisterReadOnlyText(const QString &registerName)
{
    return QStringLiteral("Nie masz uprawnień do zmiany rejestru kasowego")
           + (registerName.isEmpty() ? QString() : QStringLiteral(" „") + registerName + QStringLiteral("”"))
           + QStringLiteral(". Operacja zabroniona.");
}

QList<qint64> RegistersEditable()
{
    QList<qint64> keys;
    Database *db = DaoDatabase();
    if (!db)
        return keys;
    Statement st(*db, QStringLiteral("SELECT indrka FROM swrka ORDER BY indrka"));
    while (st.step())
        if (!RegisterReadOnly(st.value(0).toLongLong()))
            keys << st.value(0).toLongLong();
    return keys;
}

QList<qint64> RegistersHidden()
{
    Database *db = DaoDatabase();
    if (!db)
        return {};
    return ParseKeyList(storedList(*db, QStringLiteral("WYK") + user().key + QStringLiteral("swrka")));
}

QList<qint64> ParseKeyList(const QString &stored)
{
    QList<qint64> keys;
    const QStringList items = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        bool ok = false;
        const qint64 k = item.trimmed().toLongLong(&ok);
        if (ok)
            keys << k;
    }
    return keys;
}

} // namespace lumo
