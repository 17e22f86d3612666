/*
 * Reads contractors (swkon) and their representatives (swpko) into plain value structs, and writes
 * them back without any window. Each read first takes a RowImage of the stored row and keeps it
 * with the values. A later save or delete compares it with the row, so that a change made
 * elsewhere in between raises a write conflict instead of being overwritten. A contractor save
 * runs its checks first: the missing group, then the duplicate number and name for a new one. Each
 * check's question goes back in the result until the caller calls again with Answers. Every write
 * runs in a Transaction that is committed only after the row is stored and its new image is read.
 * The rest parses a key box and a payment-term text, and screens mail and web addresses.
 */
#include "engine/contractors/kontrahent.h"
#include "platform/mailaddress.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "platform/busy.h"

#include <QRegularExpression>
#include <QUrl>

namespace lumo {

namespace KontrahentTexts {
QString brakGrupy()
{
    return QStringLiteral("Brak danych w polu Grupa kontrahenta. Dane te pochodzą ze słownika. "
                          "Chcesz teraz edytować słownik?");
}
// The number is put into the question as typed, with nothing escaped or cut.
QString duplikatNumeru(const QString &numer)
{
    return QStringLiteral("Kontrahent o podanym numerze identyfikacyjnym: ") + numer
           + QStringLiteral(" istnieje w bazie danych. Zapisać kontrahenta?");
}
QString duplikatNazwy(const QString &nazwa)
{
    return QStringLiteral("Kontrahent o podanej nazwie: ") + nazwa
           + QStringLiteral(" istnieje w bazie danych. Zapisać kontrahenta?");
}
QString przedstawicielBezKontrahenta()
{
    return QStringLiteral("Przedstawiciela można dodać tylko do zapisanego kontrahenta. "
                          "Zapisz najpierw kontrahenta.");
}
QString zlyAdresWww() { return QStringLiteral("Otworzyć można tylko stronę o adresie http:// lub https://."); }
QString zlyAdresMail() { return QStringLiteral("Adres poczty elektronicznej jest nieprawidłowy."); }
} // namespace KontrahentTexts

// A trimmed text that parses as a positive integer is the key; anything else gives 0, which the
// save treats as a new contractor: " 42 " gives 42, while "0", "-5", "" and "abc" all give 0.
qint64 KluczKontrahenta(const QString &indkon)
{
    bool ok = false;
    const qint64 k = indkon.trimmed().toLongLong(&ok);
    return ok && k > 0 ? k : 0;
}

double TerDniWartosc(const QString &text)
{
    // Only the number at the start counts, with an optional sign and one decimal part: "14 dni"
    // captures "14", and "2,5 dnia" captures "2,5", which becomes 2.5 once the comma turns into a
    // point. "dni" matches nothing and gives 0, and "-3" gives -3. The pattern is static, so it is
    // compiled once.
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d+(?:[.,]\\d+)?)"));
    const QRegularExpressionMatch m = lead.match(text);
    if (!m.hasMatch())
        return 0;
    QString n = m.captured(1);
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    return n.toDouble();
}

namespace {

// Every optional text column of swkon goes through this one rule via NullIfEmpty.
QVariant textOrNull(const QString &s) { return NullIfEmpty(s); }

// "(brak)", the choice for no kind of identification, and an empty text both store Null; any other
// text is stored as given.
QVariant symIdeValue(const QString &s)
{
    if (s.isEmpty() || s == QLatin1String("(brak)"))
        return QVariant();
    return s;
}

// True when the query returns a value, that is when some contractor holds exactly this value in
// the column. The value is bound as a parameter; only the column name is joined into the SQL.
bool exists(Database &db, const QString &column, const QString &value)
{
    // column is one of two names written here, never caller text.
    return db.scalar(QStringLiteral("SELECT 1 FROM swkon WHERE ") + column + QStringLiteral(" = ? LIMIT 1"), {value})
        .isValid();
}

} // namespace

namespace {
// These name the object in the conflict texts that RequireRowSame and RowChangedText build.
const QString kTegoKontrahenta = QStringLiteral("tego kontrahenta");
const QString kTegoPrzedstawiciela = QStringLiteral("tego przedstawiciela");
} // namespace

// The image is keyed by Indkon alone, and KontrahentUsun later deletes by that key.
RowImage KontrahentObraz(Database &db, qint64 indkon)
{
    return ReadRowImage(db, QStringLiteral("swkon"), {QStringLiteral("Indkon")}, {indkon});
}

bool KontrahentCzytaj(Database &db, qint64 indkon, KontrahentKarta &k)
{
    // The image first, then the values shown: a change between the two reads
    // makes the save refuse (never lets it overwrite what was not shown).
    RowImage obraz = KontrahentObraz(db, indkon);
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT * FROM swkon WHERE indkon = ?"), {indkon});
    // No row: this returns before any field is assigned, so the card keeps its previous values and
    // its previous image.
    if (rs.eof())
        return false;
    // Each text field is read through RstToText, so what the card shows is the column's text form.
    auto t = [&rs](const char *f) { return RstToText(rs, QString::fromLatin1(f)).toString(); };
    k.indkon = QString::number(rs.integer(QStringLiteral("Indkon")));
    k.symbol = t("symbol");
    k.aktywny = rs.boolean(QStringLiteral("Aktywny"));
    k.indgko = rs.value(QStringLiteral("Indgko"));
    k.poziom = rs.value(QStringLiteral("Poziom"));
    k.indfpl = rs.value(QStringLiteral("Indfpl"));
    k.symIde = t("SymIde");
    k.numIde = t("NumIde");
    k.nazwa = t("nazwa");
    k.skrot = t("Skrot");
    k.kod = t("Kod");
    k.miejscowosc = t("Miejscowosc");
    k.ulica = t("Ulica");
    k.nrdomu = t("Nrdomu");
    k.bank = t("Bank");
    k.rachLk = t("RachLk");
    k.rachBank = t("RachBank");
    k.rachunek = t("Rachunek");
    const QVariant dni = rs.value(QStringLiteral("TerDni"));
    // A Null term stays empty; otherwise 'g' with 15 digits shows 14.0 as "14" and 2.5 as "2.5".
    // This is text that TerDniWartosc turns back into the same number on the next save.
    k.terDni = dni.isNull() ? QString() : QString::number(dni.toDouble(), 'g', 15);
    k.terPlat = t("TerPlat");
    k.numZew = t("NumZew");
    k.telefon = t("Telefon");
    k.faks = t("Faks");
    k.www = t("Www");
    k.email = t("Email");
    k.uwagi = t("Uwagi");
    // The image goes into k only once the read has succeeded.
    k.odczyt = std::move(obraz);
    return true;
}

KontrahentZapisWynik KontrahentZapisz(Database &db, KontrahentKarta &k, const QString &opcja, const QString &user,
                                      const QDateTime &now, const Answers &answers)
{
    const DatabaseAction action(BusyVerb::Save, DatabaseAction::Scope::Join);
    KontrahentZapisWynik w;
    w.opcja = opcja;
    // A key box without a positive key always inserts, whatever opcja the caller passed, and
    // w.opcja reports "Nowy".
    const qint64 key = KluczKontrahenta(k.indkon);
    if (key <= 0)
        w.opcja = QStringLiteral("Nowy");
    // The answer to a question, or none yet: then w asks it.
    auto answer = [&](const QString &questionKey, const QString &text, int defaultButton) {
        // When answers has nothing for this key, w.question is filled and nullopt comes back.
        // Compared with Yes, nullopt counts as "not Yes", so an unasked question ends the save
        // with nothing written. The card asks it and calls again with the answer.
        const std::optional<MsgAnswer> a = answers.of(questionKey);
        if (!a)
            w.question = MakeQuestion(questionKey, text, MsgButtons::YesNo, MsgIcon::Question, defaultButton);
        return a;
    };

    // An invalid or Null group stops every save here, even once answered. The answer only sets
    // otworzGrupy, which is true for Yes. On the first call it stays false and the question goes
    // out with default button 1.
    if (!k.indgko.isValid() || k.indgko.isNull()) {
        const std::optional<MsgAnswer> a = answer(QStringLiteral("grupa"), KontrahentTexts::brakGrupy(), 1);
        w.brakGrupy = true;
        w.otworzGrupy = a == MsgAnswer::Yes;
        return w;
    }

    const bool nowy = w.opcja == QLatin1String("Nowy");
    if (nowy) {
        // The key box becomes "0" before the duplicate questions, so a new contractor refused by
        // them, or later by the table's check, comes back with "0".
        k.indkon = QStringLiteral("0");
        // The check runs only for a non-empty number. A No, or a question not yet answered
        // (default button 2), returns before anything is written. The name check below follows the
        // same rule.
        if (!k.numIde.isEmpty() && exists(db, QStringLiteral("numide"), k.numIde)
            && answer(QStringLiteral("numer"), KontrahentTexts::duplikatNumeru(k.numIde), 2) != MsgAnswer::Yes)
            return w;
        if (!k.nazwa.isEmpty() && exists(db, QStringLiteral("nazwa"), k.nazwa)
            && answer(QStringLiteral("nazwa"), KontrahentTexts::duplikatNazwy(k.nazwa), 2) != MsgAnswer::Yes)
            return w;
    }

    // Commit is reached only at the end, so every return or throw before it leaves this
    // transaction uncommitted.
    Transaction t(db);
    BusyCursor busy;
    Recordset rs(db);
    // A new row opens the table with key 0 only to have a recordset for addNew; a correction opens
    // the row with its key.
    rs.openTable(QStringLiteral("swkon"), QStringLiteral("Indkon = ?"), {nowy ? qint64(0) : key});
    if (nowy) {
        rs.addNew();
    } else {
        // The image check comes first and throws when the row changed or is gone since k.odczyt.
        // The eof test then raises the same deleted-row conflict for a row that is missing at the
        // open.
        RequireRowSame(db, k.odczyt, RowAction::Save, kTegoKontrahenta);
        if (rs.eof())
            Raise(ErrorKind::Changed, ErrNo::WriteConflict,
                  RowChangedText(RowAction::Save, RowState::Deleted, kTegoKontrahenta));
        rs.edit();
    }
    rs.setValue(QStringLiteral("symbol"), textOrNull(k.symbol));
    rs.setValue(QStringLiteral("Aktywny"), k.aktywny);
    rs.setValue(QStringLiteral("Indgko"), k.indgko);
    // An invalid level or payment form is stored as Null.
    rs.setValue(QStringLiteral("Poziom"), k.poziom.isValid() ? k.poziom : QVariant());
    rs.setValue(QStringLiteral("Indfpl"), k.indfpl.isValid() ? k.indfpl : QVariant());
    rs.setValue(QStringLiteral("SymIde"), symIdeValue(k.symIde));
    rs.setValue(QStringLiteral("NumIde"), textOrNull(k.numIde));
    rs.setValue(QStringLiteral("nazwa"), textOrNull(k.nazwa));
    rs.setValue(QStringLiteral("Skrot"), textOrNull(k.skrot));
    rs.setValue(QStringLiteral("Kod"), textOrNull(k.kod));
    rs.setValue(QStringLiteral("Miejscowosc"), textOrNull(k.miejscowosc));
    rs.setValue(QStringLiteral("Ulica"), textOrNull(k.ulica));
    rs.setValue(QStringLiteral("Nrdomu"), textOrNull(k.nrdomu));
    rs.setValue(QStringLiteral("Bank"), textOrNull(k.bank));
    rs.setValue(QStringLiteral("RachLk"), textOrNull(k.rachLk));
    rs.setValue(QStringLiteral("RachBank"), textOrNull(k.rachBank));
    rs.setValue(QStringLiteral("Rachunek"), textOrNull(k.rachunek));
    // The term is stored as a number parsed from the text: "14 dni" stores 14, and an empty text
    // stores 0 rather than Null.
    rs.setValue(QStringLiteral("TerDni"), TerDniWartosc(k.terDni));
    // The payment-term text is cut to 30 characters and is not turned to Null, so an empty text is
    // stored as empty.
    rs.setValue(QStringLiteral("TerPlat"), k.terPlat.left(30));
    rs.setValue(QStringLiteral("NumZew"), textOrNull(k.numZew));
    rs.setValue(QStringLiteral("Telefon"), textOrNull(k.telefon));
    rs.setValue(QStringLiteral("Faks"), textOrNull(k.faks));
    rs.setValue(QStringLiteral("Www"), textOrNull(k.www));
    rs.setValue(QStringLiteral("Email"), textOrNull(k.email));
    rs.setValue(QStringLiteral("Uwagi"), textOrNull(k.uwagi));
    rs.setValue(QStringLiteral("Indoso"), textOrNull(user));
    rs.setValue(QStringLiteral("Datazap"), now);
    busy.restore();
    // The table's rules for SWKON are checked before the update. A non-empty message cancels the
    // edit and returns with nothing committed.
    w.message = RstCheckText(rs, QStringLiteral("SWKON"));
    if (!w.message.isEmpty()) {
        rs.cancelUpdate();
        return w;
    }
    rs.update();
    // After update, a new row carries the key the table assigned; it is read here for the image
    // and for k.indkon.
    const qint64 saved = rs.integer(QStringLiteral("Indkon"));
    // The image is read inside the transaction, before commit, so it is exactly the row just
    // written.
    RowImage obraz = KontrahentObraz(db, saved);
    t.commit();
    // k gets the key and the image only after commit, so a failed commit leaves the card as it
    // was.
    k.indkon = QString::number(saved);
    k.odczyt = std::move(obraz);
    w.zapisano = true;
    return w;
}

namespace {
// Keyed by Indpko alone, which usunJakOdczytano needs for its one-column delete.
RowImage przedstawicielObraz(Database &db, qint64 indpko)
{
    return ReadRowImage(db, QStringLiteral("swpko"), {QStringLiteral("Indpko")}, {indpko});
}
} // namespace

// As with the contractor, the image is taken before the values are read.
bool PrzedstawicielCzytaj(Database &db, qint64 indpko, Przedstawiciel &p)
{
    RowImage obraz = przedstawicielObraz(db, indpko);
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT * FROM swpko WHERE indpko = ?"), {indpko});
    if (rs.eof())
        return false;
    p.indpko = rs.integer(QStringLiteral("Indpko"));
    p.imie = rs.text(QStringLiteral("Imie"));
    p.nazwisko = rs.text(QStringLiteral("Nazwisko"));
    p.stanowisko = rs.text(QStringLiteral("Stanowisko"));
    p.telefon = rs.text(QStringLiteral("Telefon"));
    p.email = rs.text(QStringLiteral("Email"));
    p.odczyt = std::move(obraz);
    return true;
}

PrzedstawicielZapisWynik PrzedstawicielZapisz(Database &db, qint64 indkon, Przedstawiciel &p, const QString &user,
                                              const QDateTime &now)
{
    PrzedstawicielZapisWynik w;
    // With both names empty, the default result means not saved and no message, and no transaction
    // is opened.
    if (p.imie.isEmpty() && p.nazwisko.isEmpty())
        return w;
    if (indkon <= 0) {
        w.message = KontrahentTexts::przedstawicielBezKontrahenta();
        return w;
    }
    // An invalid key, a Null key or a key of 0 or less means a new representative.
    const bool nowy = !p.indpko.isValid() || p.indpko.isNull() || p.indpko.toLongLong() <= 0;
    Transaction t(db);
    Recordset rs(db);
    rs.openTable(QStringLiteral("swpko"), QStringLiteral("Indpko = ?"), {nowy ? qint64(0) : p.indpko.toLongLong()});
    if (nowy) {
        rs.addNew();
        // The owner is set only on insert; a correction never moves a representative to another
        // contractor.
        rs.setValue(QStringLiteral("Indkon"), indkon);
    } else {
        // A changed or deleted row throws before any value is set, just as the contractor save
        // does.
        RequireRowSame(db, p.odczyt, RowAction::Save, kTegoPrzedstawiciela);
        if (rs.eof())
            Raise(ErrorKind::Changed, ErrNo::WriteConflict,
                  RowChangedText(RowAction::Save, RowState::Deleted, kTegoPrzedstawiciela));
        rs.edit();
    }
    rs.setValue(QStringLiteral("Imie"), NullIfEmpty(p.imie));
    rs.setValue(QStringLiteral("Nazwisko"), NullIfEmpty(p.nazwisko));
    rs.setValue(QStringLiteral("Stanowisko"), NullIfEmpty(p.stanowisko));
    rs.setValue(QStringLiteral("Telefon"), NullIfEmpty(p.telefon));
    rs.setValue(QStringLiteral("Email"), NullIfEmpty(p.email));
    rs.setValue(QStringLiteral("Indoso"), NullIfEmpty(user));
    rs.setValue(QStringLiteral("Datazap"), now);
    w.message = RstCheckText(rs, QStringLiteral("SWPKO"));
    if (!w.message.isEmpty()) {
        rs.cancelUpdate();
        return w;
    }
    rs.update();
    // The key, new or not, is taken from the stored row and is then used for the fresh image.
    p.indpko = rs.integer(QStringLiteral("Indpko"));
    RowImage obraz = przedstawicielObraz(db, p.indpko.toLongLong());
    t.commit();
    p.odczyt = std::move(obraz);
    w.zapisano = true;
    return w;
}

namespace {
// Deletes the one row an image of one row was read of, when it is still as
// read; otherwise throws the write conflict and deletes nothing.
void usunJakOdczytano(Database &db, const RowImage &odczyt, const QString &co)
{
    // Only an image that was read, and that is keyed by exactly one column, can be deleted this
    // way; anything else raises NoCurrentRecord.
    if (!odczyt.isSet() || odczyt.whereColumns.size() != 1)
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Brak bieżącego rekordu."));
    // The check and the delete share one transaction. A delete that does not remove exactly one
    // row raises the deleted-row conflict, and commit is never reached.
    Transaction t(db);
    // An image whose row was not found when it was read counts as deleted, without a second read.
    const RowState s = odczyt.found() ? CheckRowImage(db, odczyt) : RowState::Deleted;
    if (s != RowState::Same)
        Raise(ErrorKind::Changed, ErrNo::WriteConflict, RowChangedText(RowAction::Delete, s, co));
    // Table and key column are the schema's names ReadRowImage checked.
    if (db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                       .arg(QuoteIdentifier(odczyt.table), QuoteIdentifier(odczyt.whereColumns.first())),
                   {odczyt.whereValues.first()})
        != 1)
        Raise(ErrorKind::Changed, ErrNo::WriteConflict, RowChangedText(RowAction::Delete, RowState::Deleted, co));
    t.commit();
}
} // namespace

// The two deletes differ only in the object named in the conflict text.
void PrzedstawicielUsun(Database &db, const RowImage &odczyt) { usunJakOdczytano(db, odczyt, kTegoPrzedstawiciela); }

void KontrahentUsun(Database &db, const RowImage &odczyt) { usunJakOdczytano(db, odczyt, kTegoKontrahenta); }

// Surname, then first name: nazwisko "X" and imie "Y" give "X Y"; an empty first name leaves a
// trailing blank.
QString PrzedstawicielTekst(const Przedstawiciel &p) { return p.nazwisko + QLatin1Char(' ') + p.imie; }

QString AdresWwwDoOtwarcia(const QString &text)
{
    QString a = text.trimmed();
    if (a.isEmpty())
        return {};
    for (const QChar c : a)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return {};
    if (a.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        a.prepend(QStringLiteral("http://"));
    // The old spelling with backslashes ("http:\\www...") is meant as a web address.
    if (a.startsWith(QLatin1String("http:\\\\"), Qt::CaseInsensitive)
        || a.startsWith(QLatin1String("https:\\\\"), Qt::CaseInsensitive))
        a.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // StrictMode makes the parse fail on characters that tolerant parsing would quietly correct.
    const QUrl url(a, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    // The address handed out is the parsed URL's own text, not the typed one.
    return url.toString();
}

// One rule for mail addresses, shared with IsPlainMailAddress.
bool AdresMailPoprawny(const QString &text) { return IsPlainMailAddress(text); }

// The trimmed text is checked. An empty text gives both fields empty, a valid address comes back
// trimmed, and anything else gives only the refusal text.
AdresWynik MailDoWyslania(const QString &text)
{
    AdresWynik w;
    const QString a = text.trimmed();
    if (a.isEmpty())
        return w;
    if (AdresMailPoprawny(a))
        w.adres = a;
    else
        w.message = KontrahentTexts::zlyAdresMail();
    return w;
}

// Only a text that is blank after trimming means "do nothing"; otherwise either the address or the
// refusal is set, never both.
AdresWynik StronaDoOtwarcia(const QString &text)
{
    AdresWynik w;
    if (text.trimmed().isEmpty())
        return w;
    w.adres = AdresWwwDoOtwarcia(text);
    if (w.adres.isEmpty())
        w.message = KontrahentTexts::zlyAdresWww();
    return w;
}

} // namespace lumo
