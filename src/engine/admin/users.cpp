/*
 * Manages the database's users and their rights in this program: user rows in dboso, this
 * program's rights rows in dbupr, and per-user parameters in dbpar (the own-documents flag and the
 * register access lists). A window first reads a RowImage along with the data it shows
 * (UzytkownikCzytaj, UzytkownikProgramuObraz, DostepCzytaj) and passes it back to the matching
 * save or delete. That call checks the image and its other guards inside a Transaction, so a
 * change made meanwhile by another station raises ErrNo::WriteConflict or a refusal instead of
 * being overwritten. Register access is kept as two comma-terminated lists per register table,
 * built by DostepListy and parsed by DostepWybor.
 */
#include "engine/admin/users.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/session.h"

namespace lumo {

namespace {

// Turns a Null column value into an empty string, so callers test emptiness only.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The shown text of a user row: symbol, "(A)" for an administrator, a tab,
// surname, a blank, first name.
QString userRowSql(bool adminMark)
{
    // With adminMark the CASE expression and its trailing "||" go between the symbol and the tab;
    // without it %1 is empty. Example: symbol "AB", administrator, surname "Nowak", first name
    // Null gives "AB(A)", a tab, "Nowak ". ifnull keeps a Null name from making the whole text
    // Null.
    return QStringLiteral("o.Indoso || %1 char(9) || ifnull(o.nazwisko, '') || ' ' || ifnull(o.Imie, '')")
        .arg(adminMark ? QStringLiteral("CASE WHEN o.Admin <> 0 THEN '(A)' ELSE '' END ||") : QString());
}

void requireSymbol(const QString &symbol)
{
    // Throws ErrNo::General instead of returning, for procedures that have no refusal result to
    // fill.
    if (symbol.isEmpty())
        Raise(ErrNo::General, UzytkownikTexts::brakSymbolu());
}

} // namespace

namespace UzytkownikTexts {
QString brakAdministratoraZapis()
{
    return QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                          "administratora. Dane nie mogą zostać zmienione.");
}
QString brakAdministratoraUsun()
{
    return QStringLiteral("Baza danych musi posiadać przynajmniej jednego użytkownika z uprawnieniami "
                          "administratora. Użytkownik nie może zostać usunięty.");
}
QString symbolZajety(const QString &symbol)
{
    return QStringLiteral("Symbol użytkownika „%1” jest już zajęty przez innego użytkownika bazy. "
                          "Wpisz inny symbol.")
        .arg(symbol);
}
QString brakSymbolu() { return QStringLiteral("Wpisz symbol użytkownika."); }
// Shows both the list's length and the limit ParameterValueLength (255) that it exceeds.
QString dostepZaDlugi(int length)
{
    return QStringLiteral("Ustawień dostępu do rejestrów jest za dużo, aby je zapisać (lista ma %1 znaków, "
                          "można zapisać najwyżej %2). Ustaw „(wg uprawnień)” przy części rejestrów. "
                          "Dostęp nie został zmieniony.")
        .arg(length)
        .arg(ParameterValueLength);
}
QString nieznanyPoziom(const QString &level) { return QStringLiteral("Nieznany poziom uprawnień: %1").arg(level); }
} // namespace UzytkownikTexts

const QVector<QPair<QString, QString>> &PoziomyUprawnien()
{
    // Built once on first call; its order is the order the level box offers.
    static const QVector<QPair<QString, QString>> levels{
        {QStringLiteral("E+W"), QStringLiteral("Edycja + Wydruk")},
        {QStringLiteral("EDW"), QStringLiteral("Edycja dokumentów + Wydruk")},
        {QStringLiteral("P+W"), QStringLiteral("Podgląd + Wydruk")},
        {QStringLiteral("P"), QStringLiteral("Tylko podgląd")},
    };
    return levels;
}

bool PoziomUprawnienZnany(const QString &level)
{
    // Exact, case-sensitive match on the key, so "e+w" counts as unknown.
    for (const auto &l : PoziomyUprawnien())
        if (l.first == level)
            return true;
    return false;
}

QString PoziomAdministratora() { return QStringLiteral("E+W"); }

// Counts the columns of dboso on each call; a ninth column means the Indkom department column is
// present.
bool UzytkownikKomorkaJest(Database &db) { return db.columnNames(QStringLiteral("dboso")).size() > 8; }

QString TegoUzytkownika() { return QStringLiteral("tego użytkownika"); }

RowImage UzytkownikObraz(Database &db, const QString &symbol)
{
    // Indkom joins the image only when the table has it, so the same image is read from both table
    // layouts.
    QStringList columns{QStringLiteral("Indoso"),  QStringLiteral("nazwisko"), QStringLiteral("Imie"),
                        QStringLiteral("Aktywny"), QStringLiteral("Admin"),    QStringLiteral("Telefon"),
                        QStringLiteral("Email")};
    if (UzytkownikKomorkaJest(db))
        columns << QStringLiteral("Indkom");
    return ReadRowImage(db, QStringLiteral("dboso"), {QStringLiteral("Indoso")}, {symbol}, columns);
}

bool UzytkownikCzytaj(Database &db, const QString &symbol, UzytkownikDane &user)
{
    // The image before the values shown: a change between the reads makes
    // the save refuse rather than overwrite it.
    RowImage obraz = UzytkownikObraz(db, symbol);
    Recordset rs(db);
    rs.openTable(QStringLiteral("dboso"), QStringLiteral("Indoso = ?"), {symbol});
    if (rs.eof())
        return false;
    user.symbol = rs.text(QStringLiteral("Indoso"));
    user.nazwisko = rs.text(QStringLiteral("nazwisko"));
    user.imie = rs.text(QStringLiteral("Imie"));
    user.aktywny = rs.boolean(QStringLiteral("Aktywny"));
    user.admin = rs.boolean(QStringLiteral("Admin"));
    user.telefon = rs.text(QStringLiteral("Telefon"));
    user.email = rs.text(QStringLiteral("Email"));
    // komorka stays a null QVariant when the table has no Indkom column.
    user.komorka = rs.hasField(QStringLiteral("Indkom")) ? rs.value(QStringLiteral("Indkom")) : QVariant();
    user.odczyt = std::move(obraz);
    return true;
}

bool UzytkownikMaHaslo(Database &db, const QString &symbol)
{
    // A Null password and an empty one both count as no password.
    return !text(db.scalar(QStringLiteral("SELECT haslo FROM dboso WHERE Indoso = ?"), {symbol})).isEmpty();
}

bool InnyAktywnyAdministrator(Database &db, const QString &symbol)
{
    // The query yields a row only when another active administrator exists; the result's validity
    // is used as the found test.
    return db
        .scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Indoso <> ? AND Admin <> 0 AND Aktywny <> 0 LIMIT 1"),
                {symbol})
        .isValid();
}

UzytkownikZapisWynik UzytkownikZapisz(Database &db, UzytkownikDane &user, bool isNew)
{
    UzytkownikZapisWynik r;
    // The symbol is trimmed before every use, so " AB " is stored and looked up as "AB".
    const QString symbol = user.symbol.trimmed();
    // Refused before the transaction begins, so no lock is taken for a missing symbol.
    if (isNew && symbol.isEmpty()) {
        r.status = UzytkownikZapisStatus::BrakSymbolu;
        r.message = UzytkownikTexts::brakSymbolu();
        return r;
    }

    // The guards read under the write lock: another station may take the
    // symbol or the last other administrator meanwhile.
    Transaction t(db);
    // Throws before anything is written when another station changed the row since it was read.
    if (!isNew)
        RequireRowSame(db, user.odczyt, RowAction::Save, TegoUzytkownika());
    // Applies only to a stored user: a new one cannot take the role from anyone. Example: "AB" is
    // the only active administrator and unticks Admin, so no other row matches and the save
    // returns BrakAdministratora.
    if (!isNew && !(user.aktywny && user.admin) && !InnyAktywnyAdministrator(db, symbol)) {
        r.status = UzytkownikZapisStatus::BrakAdministratora;
        r.message = UzytkownikTexts::brakAdministratoraZapis();
        return r;
    }
    // NOCASE makes "ab" clash with a stored "AB".
    if (isNew && db.scalar(QStringLiteral("SELECT 1 FROM dboso WHERE Indoso = ? COLLATE NOCASE"), {symbol}).isValid()) {
        r.status = UzytkownikZapisStatus::SymbolZajety;
        r.message = UzytkownikTexts::symbolZajety(symbol);
        return r;
    }
    Recordset rs(db);
    rs.openTable(QStringLiteral("dboso"), QStringLiteral("Indoso = ?"), {symbol});
    if (isNew) {
        rs.addNew();
        rs.setValue(QStringLiteral("Indoso"), symbol);
    } else {
        // The image check passed, but the row is gone; this is reported as deleted by another
        // station.
        if (rs.eof())
            Raise(ErrNo::WriteConflict, RowChangedText(RowAction::Save, RowState::Deleted, TegoUzytkownika()));
        rs.edit();
    }
    // Empty texts are stored as Null, not as empty strings.
    rs.setValue(QStringLiteral("nazwisko"), NullIfEmpty(user.nazwisko));
    rs.setValue(QStringLiteral("Imie"), NullIfEmpty(user.imie));
    rs.setValue(QStringLiteral("Aktywny"), user.aktywny);
    rs.setValue(QStringLiteral("Admin"), user.admin);
    rs.setValue(QStringLiteral("Telefon"), NullIfEmpty(user.telefon));
    rs.setValue(QStringLiteral("Email"), NullIfEmpty(user.email));
    // Written only when both the recordset and the table carry the department column.
    if (rs.hasField(QStringLiteral("Indkom")) && UzytkownikKomorkaJest(db))
        rs.setValue(QStringLiteral("Indkom"), NullIfEmpty(user.komorka));
    // The table's own check runs on the pending values; a non-empty text cancels the edit and
    // returns without commit.
    r.message = RstCheckText(rs, QStringLiteral("DBOSO"));
    if (!r.message.isEmpty()) {
        rs.cancelUpdate();
        r.status = UzytkownikZapisStatus::OdmowaSprawdzenia;
        return r;
    }
    rs.update();
    // The image is re-read inside the transaction, so it matches what is committed. It reaches
    // user.odczyt only after commit, so a failed commit leaves the old image in place.
    RowImage obraz = UzytkownikObraz(db, symbol);
    t.commit();
    user.odczyt = std::move(obraz);
    return r;
}

QString UzytkownikUsun(Database &db, const QString &symbol, const RowImage &odczyt)
{
    Transaction t(db);
    // An image whose row was missing when read counts as Deleted, so deleting a user who was never
    // there is refused.
    const RowState s = odczyt.found() ? CheckRowImage(db, odczyt) : RowState::Deleted;
    if (s != RowState::Same)
        Raise(ErrNo::WriteConflict, RowChangedText(RowAction::Delete, s, TegoUzytkownika()));
    // Under the write lock: two stations deleting the last two
    // administrators at once must not both succeed.
    if (!InnyAktywnyAdministrator(db, symbol))
        return UzytkownikTexts::brakAdministratoraUsun();
    // The user row, his rights rows and his parameters are all removed in the one transaction
    // committed below.
    db.execute(QStringLiteral("DELETE FROM dboso WHERE Indoso = ?"), {symbol});
    // His rights in this program go with him (a user of the same symbol added
    // later starts afresh); the rows of the suite's other programs are theirs.
    db.execute(QStringLiteral("DELETE FROM dbupr WHERE Indoso = ? AND Indprg = ?"), {symbol, ProgramCode()});
    // Example for symbol "AB" and the group table swrka: "USEREDAB", "UPRABswrka", "WYKABswrka".
    QStringList keys{WlasneDokumentyKlucz(symbol)};
    for (const GrupaRejestrow &g : GrupyRejestrow(ProgramCode()))
        keys << RejestryPrawaKlucz(symbol, g.tabela) << RejestryUkryteKlucz(symbol, g.tabela);
    for (const QString &k : keys)
        db.execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = ? COLLATE NOCASE"), {k});
    t.commit();
    return QString();
}

QString UzytkownicyProgramuSql()
{
    // ProgramCode() is written into the SQL as a literal rather than bound. Administrators need no
    // dbupr row to appear.
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o WHERE o.Aktywny <> 0 AND (o.Admin <> 0 OR "
                          "EXISTS (SELECT 1 FROM dbupr u WHERE u.Indoso = o.Indoso AND u.Indprg = '%2')) "
                          "ORDER BY o.nazwisko, o.Imie")
        .arg(userRowSql(true), ProgramCode());
}

QString UzytkownicyBazySql()
{
    // Administrators are left out because they already take part in every program.
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o WHERE o.Aktywny <> 0 AND o.Admin = 0 "
                          "ORDER BY o.nazwisko, o.Imie")
        .arg(userRowSql(false));
}

QString UzytkownicyWszyscySql()
{
    return QStringLiteral("SELECT o.Indoso, %1 FROM dboso o ORDER BY o.nazwisko, o.Imie").arg(userRowSql(true));
}

void UzytkownikProgramuDodaj(Database &db, const QString &symbol)
{
    requireSymbol(symbol);
    Transaction t(db);
    // Inserts only when the program has no row for the user, so an existing row keeps its level; a
    // new one starts at PoziomAdministratora().
    if (!db.scalar(QStringLiteral("SELECT 1 FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol})
             .isValid())
        db.execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES (?, ?, ?)"),
                   {symbol, ProgramCode(), PoziomAdministratora()});
    t.commit();
}

void UzytkownikProgramuUsun(Database &db, const QString &symbol, const RowImage &odczyt)
{
    requireSymbol(symbol);
    Transaction t(db);
    // Differs from UzytkownikUsun: an image that was never set goes to CheckRowImage (which
    // compares nothing for Unchecked), while a set image of a row missing when read counts as
    // Deleted.
    const RowState s = odczyt.isSet() && !odczyt.found() ? RowState::Deleted : CheckRowImage(db, odczyt);
    if (s != RowState::Same)
        Raise(ErrNo::WriteConflict,
              RowChangedText(RowAction::Delete, s, QStringLiteral("uprawnienia tego użytkownika")));
    db.execute(QStringLiteral("DELETE FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol});
    t.commit();
}

QString UzytkownikProgramuPoziom(Database &db, const QString &symbol)
{
    // Administrator status overrides any dbupr level. An unknown symbol gives a value whose
    // toLongLong() is 0, so it falls through to dbupr.
    if (db.scalar(QStringLiteral("SELECT Admin FROM dboso WHERE Indoso = ?"), {symbol}).toLongLong() != 0)
        return PoziomAdministratora();
    const QVariant level =
        db.scalar(QStringLiteral("SELECT Poziom FROM dbupr WHERE Indprg = ? AND Indoso = ?"), {ProgramCode(), symbol});
    // No row, or a Null level, gives "E+W".
    return level.isValid() && !level.isNull() ? level.toString() : PoziomAdministratora();
}

RowImage UzytkownikProgramuObraz(Database &db, const QString &symbol)
{
    return ReadRowImage(db, QStringLiteral("dbupr"), {QStringLiteral("Indoso"), QStringLiteral("Indprg")},
                        {symbol, ProgramCode()});
}

bool UzytkownikProgramuPoziomZapisz(Database &db, const QString &symbol, const QString &level, const RowImage &odczyt)
{
    // Validated before any transaction; nothing is written for an empty symbol or an unknown
    // level.
    if (symbol.isEmpty() || !PoziomUprawnienZnany(level))
        return false;
    Transaction t(db);
    RequireRowSame(db, odczyt, RowAction::Save, QStringLiteral("uprawnienia tego użytkownika"));
    // Returns false without committing, so the level of an administrator is never stored.
    if (db.scalar(QStringLiteral("SELECT Admin FROM dboso WHERE Indoso = ?"), {symbol}).toLongLong() != 0)
        return false;
    // A user without a dbupr row updates 0 rows, so the call reports false.
    const bool stored = db.execute(QStringLiteral("UPDATE dbupr SET Poziom = ? WHERE Indprg = ? AND Indoso = ?"),
                                   {level, ProgramCode(), symbol})
                        > 0;
    t.commit();
    return stored;
}

// Example: symbol "AB" gives "USEREDAB".
QString WlasneDokumentyKlucz(const QString &symbol) { return QStringLiteral("USERED") + symbol; }

bool WlasneDokumentyCzytaj(Database &db, const QString &symbol)
{
    // Only the exact value "1" means on; a missing key reads as the empty default and so as off.
    return BaseParRead(&db, WlasneDokumentyKlucz(symbol), QString()) == QLatin1String("1");
}

void WlasneDokumentyZapisz(Database &db, const QString &symbol, bool on)
{
    requireSymbol(symbol);
    // A failed parameter save becomes an exception naming the key.
    if (!BaseParSave(&db, WlasneDokumentyKlucz(symbol), on ? QStringLiteral("1") : QStringLiteral("0")))
        Raise(ErrNo::General, QStringLiteral("Nie zapisano parametru %1.").arg(WlasneDokumentyKlucz(symbol)));
}

// ---- access to registers --------------------------------------------------

QVector<GrupaRejestrow> GrupyRejestrow(const QString &programCode)
{
    // Only this program's code has a register group; any other code gets none, so reading and
    // saving access does nothing for it.
    if (programCode == ProgramCode())
        return {{QStringLiteral("Dokumenty kasowe"), QStringLiteral("swrka"), QStringLiteral("indrka")}};
    return {};
}

QString RejestryPrawaKlucz(const QString &symbol, const QString &table)
{
    // Example: "AB" and swrka give "UPRABswrka"; the hidden key is the same with "WYK".
    return QStringLiteral("UPR") + symbol + table;
}

QString RejestryUkryteKlucz(const QString &symbol, const QString &table)
{
    return QStringLiteral("WYK") + symbol + table;
}

// Example with rights "3e,5p,", hidden "7,": id "3" finds ",3e," and gives "e"; id "5" gives "p";
// id "7" finds ",7," in " ,7," and gives "x"; id "1" finds nothing and gives empty. An id in both
// lists takes its rights letter.
QString DostepWybor(const QString &id, const QString &rightsList, const QString &hiddenList)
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

QVector<DostepDoRejestru> DostepCzytaj(Database &db, const QString &programCode, const QString &symbol,
                                       QVector<RowImage> *odczyt)
{
    QVector<DostepDoRejestru> rows;
    // The images follow the group order, two per group, rights list first, then hidden list.
    if (odczyt)
        odczyt->clear();
    for (const GrupaRejestrow &g : GrupyRejestrow(programCode)) {
        // The stored lists' rows before the lists shown (a missing key is
        // read as missing: the save finds it still missing or refuses).
        if (odczyt)
            for (const QString &key : {RejestryPrawaKlucz(symbol, g.tabela), RejestryUkryteKlucz(symbol, g.tabela)})
                *odczyt << ReadRowImage(db, QStringLiteral("dbpar"), {QStringLiteral("Indpar")}, {key});
        // A missing key reads as an empty list, so every register of the group gets an empty
        // choice.
        const QString rights = BaseParValue(db, RejestryPrawaKlucz(symbol, g.tabela), QString());
        const QString hidden = BaseParValue(db, RejestryUkryteKlucz(symbol, g.tabela), QString());
        // Table and key names come from the fixed group list above, never from input.
        Statement st(db, QStringLiteral("SELECT %1, nazwa FROM %2 ORDER BY nazwa")
                             .arg(QuoteIdentifier(g.poleKlucza), QuoteIdentifier(g.tabela)));
        // One grid row per register of the table, in name order, each with its choice from the
        // stored lists.
        while (st.step()) {
            DostepDoRejestru r;
            r.klucz = text(st.value(0));
            r.opis = g.tytul + QStringLiteral(" / ") + text(st.value(1));
            r.wybor = DostepWybor(r.klucz, rights, hidden);
            r.grupa = g.tabela;
            rows << r;
        }
    }
    return rows;
}

QPair<QString, QString> DostepListy(const QVector<DostepDoRejestru> &rows, const QString &group)
{
    QString rights, hidden;
    for (const DostepDoRejestru &r : rows) {
        // Rows of other groups and rows left to the user's level are not stored.
        if (r.grupa != group || r.wybor.isEmpty())
            continue;
        // Example: rows 3 "e", 5 "p", 7 "x" give rights "3e,5p," and hidden "7,".
        if (r.wybor == QLatin1String("x"))
            hidden += r.klucz + QLatin1Char(',');
        else
            rights += r.klucz + r.wybor + QLatin1Char(',');
    }
    return {rights, hidden};
}

QString DostepZapisz(Database &db, const QString &programCode, const QString &symbol,
                     const QVector<DostepDoRejestru> &rows, const QVector<RowImage> &odczyt)
{
    requireSymbol(symbol);
    // The program's groups come first and any other group found in the rows follows, so a program
    // group with no rows still gets both lists stored empty.
    QStringList groups;
    for (const GrupaRejestrow &g : GrupyRejestrow(programCode))
        groups << g.tabela;
    for (const DostepDoRejestru &r : rows)
        if (!r.grupa.isEmpty() && !groups.contains(r.grupa))
            groups << r.grupa;
    QVector<QPair<QString, QString>> lists;
    for (const QString &g : groups) {
        const auto l = DostepListy(rows, g);
        // Every list is measured before the transaction; one over 255 characters refuses the whole
        // save with nothing written.
        for (const QString &list : {l.first, l.second})
            if (list.size() > ParameterValueLength)
                return UzytkownikTexts::dostepZaDlugi(int(list.size()));
        lists << l;
    }
    Transaction t(db);
    for (const RowImage &im : odczyt) {
        // A list deleted elsewhere was there when read: changed all the same.
        const RowState st = CheckRowImage(db, im);
        if (st != RowState::Same)
            Raise(ErrNo::WriteConflict,
                  RowChangedText(RowAction::Save, RowState::Changed, QStringLiteral("dostęp tego użytkownika")));
    }
    // lists[i] belongs to groups[i]; a failed save of either list throws, so the commit below is
    // never reached.
    for (int i = 0; i < groups.size(); ++i) {
        if (!BaseParSave(&db, RejestryPrawaKlucz(symbol, groups[i]), lists[i].first)
            || !BaseParSave(&db, RejestryUkryteKlucz(symbol, groups[i]), lists[i].second))
            Raise(ErrNo::General, QStringLiteral("Nie zapisano dostępu do rejestrów."));
    }
    t.commit();
    return QString();
}

} // namespace lumo
