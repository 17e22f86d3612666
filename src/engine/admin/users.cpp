#include "engine/admin/users.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/session.h"

namespace lumo {

namespace {

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The shown text of a user row: symbol, "(A)" for an administrator, a tab,
// surname, a blank, first name.
QString userRowSql(bool adminMark)
{
    return QStringLiteral("o.Indoso || %1 char(9) || ifnull(o.nazwisko, '') || ' ' || ifnull(o.Imie, '')")
        .arg(adminMark ? QStringLiteral("CASE WHEN o.Admin <> 0 THEN '(A)' ELSE '' END ||") : QString());
}

void requireSymbol(const QString &symbol)
{
    if (symbol.isEmpty())
        Raise(ErrNo::General, UserTexts::SymbolMissing());
}

} // namespace

namespace UserTexts {
QString AdminNeededSave()
{
    return QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                          "administratora. Dane nie mogą zostać zmienione.");
}
QString AdminNeededDelete()
{
    return QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                          "administratora. Użytkownik nie może zostać usunięty.");
}
QString SymbolTaken(const QString &symbol)
{
    return QStringLiteral("Symbol użytkownika „%1” jest już zajęty przez innego użytkownika bazy. "
                          "Wpisz inny symbol.")
        .arg(symbol);
}
QString SymbolMissing() { return QStringLiteral("Wpisz symbol użytkownika."); }
QString AccessListTooLong(int length)
{
    return QStringLiteral("Ustawień dostępu do rejestrów jest za dużo, aby je zapisać (lista ma %1 znaków, "
                          "można zapisać najwyżej %2). Ustaw „(wg uprawnień)” przy części rejestrów. "
                          "Dostęp nie został zmieniony.")
        .arg(length)
        .arg(ParameterValueLength);
}
QString UnknownLevel(const QString &level) { return QStringLiteral("Nieznany poziom uprawnień: %1").arg(level); }
} // namespace UserTexts

const QVector<QPair<QString, QString>> &UserLevels()
{
    static const QVector<QPair<QString, QString>> levels{
        {QStringLiteral("E+W"), QStringLiteral("Edycja + Wydruk")},
        {QStringLiteral("EDW"), QStringLiteral("Edycja dokumentów + Wydruk")},
        {QStringLiteral("P+W"), QStringLiteral("Podgląd + Wydruk")},
        {QStringLiteral("P"), QStringLiteral("Tylko podgląd")},
    };
    return levels;
}

bool UserLevelKnown(const QString &level)
{
    for (const auto &l : UserLevels())
        if (l.first == level)
            return true;
    return false;
}

QString AdministratorLevel() { return QStringLiteral("E+W"); }

bool UserDepartmentPresent(Database &db) { return db.columnNames(QStringLiteral("dboso")).size() > 8; }

bool UserRead(Database &db, const QString &symbol, DbUser &user)
{
    Recordset rs(db);
    rs.openTable(QStringLiteral("dboso"), QStringLiteral("Indoso = ?"), {symbol});
    if (rs.eof())
        return false;
    user.symbol = rs.text(QStringLiteral("Indoso"));
    user.surname = rs.text(QStringLiteral("nazwisko"));
    user.firstName = rs.text(QStringLiteral("Imie"));
    user.active = rs.boolean(QStringLiteral("Aktywny"));
    user.admin = rs.boolean(QStringLiteral("Admin"));
    user.phone = rs.text(QStringLiteral("Telefon"));
    user.email = rs.text(QStringLiteral("Email"));
    user.department = rs.hasField(QStringLiteral("Indkom")) ? rs.value(QStringLiteral("Indkom")) : QVariant();
    return true;
}

bool UserHasPassword(Database &db, const QString &symbol)
{
    return !text(db.scalar(QStringLiteral("SELECT haslo FROM dboso WHERE Indoso = ?"), {symbol})).isEmpty();
}

bool OtherActiveAdministrator(Database &db, const QString &symbol)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Indoso <> ? AND Admin <> 0 AND Aktywny <> 0 LIMIT 1"),
                {symbol})
        .isValid();
}

UserSaveResult UserSave(Database &db, const DbUser &user, bool isNew)
{
    UserSaveResult r;
    const QString symbol = user.symbol.trimmed();
    if (isNew && symbol.isEmpty()) {
        r.outcome = UserSaveOutcome::SymbolMissing;
        r.message = UserTexts::SymbolMissing();
        return r;
    }

    // The guards read under the write lock: another station may take the
    // symbol or the last other administrator meanwhile.
    Transaction t(db);
    if (!isNew && !(user.active && user.admin) && !OtherActiveAdministrator(db, symbol)) {
        r.outcome = UserSaveOutcome::AdminGuard;
        r.message = UserTexts::AdminNeededSave();
        return r;
    }
    if (isNew && db.scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Indoso = ? COLLATE NOCASE"), {symbol}).isValid()) {
        r.outcome = UserSaveOutcome::SymbolTaken;
        r.message = UserTexts::SymbolTaken(symbol);
        return r;
    }
    Recordset rs(db);
    rs.openTable(QStringLiteral("dboso"), QStringLiteral("Indoso = ?"), {symbol});
    if (isNew) {
        rs.addNew();
        rs.setValue(QStringLiteral("Indoso"), symbol);
    } else {
        if (rs.eof())
            Raise(ErrNo::General, QStringLiteral("Nie znaleziono użytkownika: %1.").arg(symbol));
        rs.edit();
    }
    rs.setValue(QStringLiteral("nazwisko"), NullIfEmpty(user.surname));
    rs.setValue(QStringLiteral("Imie"), NullIfEmpty(user.firstName));
    rs.setValue(QStringLiteral("Aktywny"), user.active);
    rs.setValue(QStringLiteral("Admin"), user.admin);
    rs.setValue(QStringLiteral("Telefon"), NullIfEmpty(user.phone));
    rs.setValue(QStringLiteral("Email"), NullIfEmpty(user.email));
    if (rs.hasField(QStringLiteral("Indkom")) && UserDepartmentPresent(db))
        rs.setValue(QStringLiteral("Indkom"), NullIfEmpty(user.department));
    if (!RstCheck(db, rs, QStringLiteral("DBOSO"))) {
        rs.cancelUpdate();
        r.outcome = UserSaveOutcome::CheckFailed;
        return r;
    }
    rs.update();
    t.commit();
    return r;
}

QString UserDelete(Database &db, const QString &symbol)
{
    Transaction t(db);
    // Under the write lock: two stations deleting the last two
    // administrators at once must not both succeed.
    if (!OtherActiveAdministrator(db, symbol))
        return UserTexts::AdminNeededDelete();
    db.execute(QStringLiteral("DELETE FROM dboso WHERE Indoso = ?"), {symbol});
    // His rights in this program go with him (a user of the same symbol added
    // later starts afresh); the rows of the suite's other programs are theirs.
    db.execute(QStringLiteral("DELETE FROM dbupr WHERE Indoso = ? AND Indprg = ?"), {symbol, ProgramCode()});
    QStringList keys{OwnDocumentsKey(symbol)};
    for (const RegisterGroup &g : RegisterGroups(ProgramCode()))
        keys << RegisterRightsKey(symbol, g.table) << RegisterHiddenKey(symbol, g.table);
    for (const QString &k : keys)
        db.execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = ? COLLATE NOCASE"), {k});
    t.commit();
    return QString();
}

QString ProgramUsersSql()
{
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o WHERE o.Aktywny <> 0 AND (o.Admin <> 0 OR "
                          "EXISTS (SELECT 1 FROM dbupr u WHERE u.Indoso = o.Indoso AND u.Indprg = '%2')) "
                          "ORDER BY o.nazwisko, o.Imie")
        .arg(userRowSql(true), ProgramCode());
}

QString DatabaseUsersSql()
{
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o WHERE o.Aktywny <> 0 AND o.Admin = 0 "
                          "ORDER BY o.nazwisko, o.Imie")
        .arg(userRowSql(false));
}

QString AllUsersSql()
{
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o ORDER BY o.nazwisko, o.Imie").arg(userRowSql(true));
}

void ProgramUserAdd(Database &db, const QString &symbol)
{
    requireSymbol(symbol);
    Transaction t(db);
    if (!db.scalar(QStringLiteral("SELECT 1 FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol})
             .isValid())
        db.execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES (?, ?, ?)"),
                   {symbol, ProgramCode(), AdministratorLevel()});
    t.commit();
}

void ProgramUserRemove(Database &db, const QString &symbol)
{
    requireSymbol(symbol);
    db.execute(QStringLiteral("DELETE FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol});
}

QString ProgramUserLevel(Database &db, const QString &symbol)
{
    if (db.scalar(QStringLiteral("SELECT Admin FROM dboso WHERE Indoso = ?"), {symbol}).toLongLong() != 0)
        return AdministratorLevel();
    const QVariant level =
        db.scalar(QStringLiteral("SELECT Poziom FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol});
    return level.isValid() && !level.isNull() ? level.toString() : AdministratorLevel();
}

bool ProgramUserLevelSave(Database &db, const QString &symbol, const QString &level)
{
    if (symbol.isEmpty() || !UserLevelKnown(level))
        return false;
    if (db.scalar(QStringLiteral("SELECT Admin FROM dboso WHERE Indoso = ?"), {symbol}).toLongLong() != 0)
        return false;
    return db.execute(QStringLiteral("UPDATE dbupr SET Poziom = ? WHERE Indprg = ? AND Indoso = ?"),
                      {level, ProgramCode(), symbol})
           > 0;
}

QString OwnDocumentsKey(const QString &symbol) { return QStringLiteral("USERED") + symbol; }

bool OwnDocumentsRead(Database &db, const QString &symbol)
{
    return BaseParRead(&db, OwnDocumentsKey(symbol), QString()) == QLatin1String("1");
}

void OwnDocumentsSave(Database &db, const QString &symbol, bool on)
{
    requireSymbol(symbol);
    if (!BaseParSave(&db, OwnDocumentsKey(symbol), on ? QStringLiteral("1") : QStringLiteral("0")))
        Raise(ErrNo::General, QStringLiteral("Nie zapisano parametru %1.").arg(OwnDocumentsKey(symbol)));
}

// ---- access to registers --------------------------------------------------

QVector<RegisterGroup> RegisterGroups(const QString &programCode)
{
    if (programCode == ProgramCode())
        return {{QStringLiteral("Dokumenty kasowe"), QStringLiteral("swrka"), QStringLiteral("indrka")}};
    return {};
}

QString RegisterRightsKey(const QString &symbol, const QString &table)
{
    return QStringLiteral("UPR") + symbol + table;
}

QString RegisterHiddenKey(const QString &symbol, const QString &table)
{
    return QStringLiteral("WYK") + symbol + table;
}

QString RegisterAccessChoice(const QString &id, const QString &rightsList, const QString &hiddenList)
{
    // The leading " ," makes the first entry findable; the comma before the
    // id keeps id 1 from matching 11 or 21.
    const QString rights = QStringLiteral(" ,") + rightsList;
    if (rights.contains(QLatin1Char(',') + id + QStringLiteral("e,")))
        return QStringLiteral("e");
    if (rights.contains(QLatin1Char(',') + id + QStringLiteral("p,")))
        return QStringLiteral("p");
    if ((QStringLiteral(" ,") + hiddenList).contains(QLatin1Char(',') + id + QLatin1Char(',')))
        return QStringLiteral("x");
    return QString();
}

QVector<RegisterAccessRow> RegisterAccessRead(Database &db, const QString &programCode, const QString &symbol)
{
    QVector<RegisterAccessRow> rows;
    for (const RegisterGroup &g : RegisterGroups(programCode)) {
        const QString rights = BaseParRead(&db, RegisterRightsKey(symbol, g.table), QString());
        const QString hidden = BaseParRead(&db, RegisterHiddenKey(symbol, g.table), QString());
        // Table and key names come from the fixed group list above, never from input.
        Statement st(db, QStringLiteral("SELECT %1, nazwa FROM %2 ORDER BY nazwa")
                             .arg(QuoteIdentifier(g.keyField), QuoteIdentifier(g.table)));
        while (st.step()) {
            RegisterAccessRow r;
            r.key = text(st.value(0));
            r.caption = g.title + QStringLiteral(" / ") + text(st.value(1));
            r.value = RegisterAccessChoice(r.key, rights, hidden);
            r.group = g.table;
            rows << r;
        }
    }
    return rows;
}

QPair<QString, QString> RegisterAccessLists(const QVector<RegisterAccessRow> &rows, const QString &group)
{
    QString rights, hidden;
    for (const RegisterAccessRow &r : rows) {
        if (r.group != group || r.value.isEmpty())
            continue;
        if (r.value == QLatin1String("x"))
            hidden += r.key + QLatin1Char(',');
        else
            rights += r.key + r.value + QLatin1Char(',');
    }
    return {rights, hidden};
}

QString RegisterAccessSave(Database &db, const QString &programCode, const QString &symbol,
                           const QVector<RegisterAccessRow> &rows)
{
    requireSymbol(symbol);
    QStringList groups;
    for (const RegisterGroup &g : RegisterGroups(programCode))
        groups << g.table;
    for (const RegisterAccessRow &r : rows)
        if (!r.group.isEmpty() && !groups.contains(r.group))
            groups << r.group;
    QVector<QPair<QString, QString>> lists;
    for (const QString &g : groups) {
        const auto l = RegisterAccessLists(rows, g);
        for (const QString &list : {l.first, l.second})
            if (list.size() > ParameterValueLength)
                return UserTexts::AccessListTooLong(int(list.size()));
        lists << l;
    }
    Transaction t(db);
    for (int i = 0; i < groups.size(); ++i) {
        if (!BaseParSave(&db, RegisterRightsKey(symbol, groups[i]), lists[i].first)
            || !BaseParSave(&db, RegisterHiddenKey(symbol, groups[i]), lists[i].second))
            Raise(ErrNo::General, QStringLiteral("Nie zapisano dostępu do rejestrów."));
    }
    t.commit();
    return QString();
}

} // namespace lumo
