// Cash registers: the row of swrka, the opening balance in the first cash
// document, the register's contractor group and the example numbers.
#include "engine/registers/documentorder.h"
#include "engine/registers/rejestry.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/schema.h"
#include "core/session.h"
#include "platform/busy.h"
#include "engine/registers/balances.h"
#include "engine/registers/numbering.h"
#include "engine/registers/settlement.h"

#include <QSet>
#include <tuple>

namespace lumo {

namespace RejestrTexts {
QString szablonBezNumeru()
{
    return QStringLiteral("Postać numeru musi zawierać składnik „Numer”. Zmień postać numeru i "
                          "spróbuj ponownie.");
}
QString nazwaIstnieje(const QString &nazwa)
{
    return QStringLiteral("Rejestr o nazwie: ") + nazwa
           + QStringLiteral(" istnieje w bazie. Zmień nazwę rejestru i spróbuj ponownie.");
}
QString rejestrUsuniety()
{
    return QStringLiteral("Rejestr nie istnieje w bazie: mógł zostać usunięty na innym stanowisku.");
}
QString saldoBezDokumentu()
{
    return QStringLiteral("Zmiana salda początkowego wymaga istnienia przynajmniej jednego "
                          "dokumentu kasowego. Wprowadź saldo początkowe do pierwszego "
                          "numeru kasowego.");
}
} // namespace RejestrTexts

namespace {

// Builds a refusal: only the message is set, so zapisano stays false, klucz 0 and the icon
// Information.
RejestrWynik refusal(const QString &text)
{
    RejestrWynik w;
    w.message = text;
    return w;
}

// The texts of the register longer than their fields hold (the name more than
// the 20 characters the windows take): the table check's own refusal. A
// longer name would print over its neighbours. A text the register's row
// (`stored`, read under the write lock) already holds as it is passes: one
// written longer by another program of the suite or an older release is
// kept as stored through a save of the other parameters.
QString tooLong(const RejestrDane &d, const Recordset *stored = nullptr)
{
    // Without a schema definition of swrka nothing is refused here; the table check RstCheckText
    // still runs before each write.
    const TableDef *t = SchemaTable(QStringLiteral("swrka"));
    if (!t)
        return QString();
    // Only these five texts are measured; StartOper and StartForma are keys and are not
    // length-checked here.
    const std::pair<const char *, QVariant> texts[] = {{"nazwa", d.nazwa},
                                                       {"rodzaj", d.rodzaj},
                                                       {"waluta", d.waluta},
                                                       {"NumSzablon", d.NumSzablon},
                                                       {"StartDok", d.StartDok}};
    for (const auto &[name, value] : texts) {
        const FieldDef *f = t->field(QString::fromLatin1(name));
        if (!f || value.isNull())
            continue;
        // Under a save, a value equal to the stored text passes even when it is too long, so an
        // unchanged overlong name does not block saving the other parameters.
        if (stored && !stored->isNull(f->name) && stored->text(f->name) == value.toString())
            continue;
        // Only FieldProblem::TooLong refuses here; any other problem the check reports is left to
        // RstCheckText, which runs on the filled record.
        const FieldCheck c = SchemaCheckValue(*t, *f, value);
        if (c.problem == FieldProblem::TooLong)
            return FieldCheckMessage(c);
    }
    return QString();
}

} // namespace

QString RejestrRodzajLista() { return QStringLiteral("LIST S;Standardowy|R;Rozliczeniowy"); }

QString RejestrWalutaLista()
{
    // The order and the texts are the ones users know (two Danish entries,
    // a blank before HUF and SIT).
    return QStringLiteral("LIST PLN;PLN - Złoty polski|EUR;EUR - Euro|USD;USD - Dolar USA|ALL;ALL - Lek albanski|"
                          "BGN;BGN - Lew bułgarski|CHF;CHF - Frank szwajcarski|DKK;DKK - Korona duńska|"
                          "GBP;GBP - Funt szterling|CZK;CZK - Korona czeska|DDK;DDK - Korona duńska|"
                          "EEK;EEK - Korona estońska|HRK;HRK - Kuna chorwacka|HUF; HUF - Forint węgierski|"
                          "LTL;LTL - Lit litewski|LVL;LVL - Lat łotewski|NOK;NOK - Korona norweska|"
                          "RSD;RSD - Dinar serbski|RUB;RUB - Rubel rosyjski|SEK;SEK - Korona szwedzka|"
                          "SIT; SIT - Tolar słoweński|SKK;SKK - Korona słowacka|UAH;UAH - Hrywna ukraińska");
}

QString RejestrStartDokLista() { return QStringLiteral("LIST KP;Kasa przyjmie|KW;Kasa wyda"); }

QString RejestrGrupaKlucz(qint64 registerKey)
{
    // Register 5 gives "Rej5StartKon"; RejestrUsun deletes by the same key with COLLATE NOCASE.
    return QStringLiteral("Rej") + QString::number(registerKey) + QStringLiteral("StartKon");
}

QString RejestrSzablonPrzykladu(const QString &component1, const QString &component2, const QString &component3,
                                const QString &text)
{
    // Components "A", "B", "C" with text "KP" give "ABC/KP"; an empty text gives "ABC" with no
    // trailing slash.
    QString t = component1 + component2 + component3;
    if (!text.isEmpty())
        t += QLatin1Char('/') + text;
    return t;
}

QString PrzykladNumeracji(const QString &templ, bool monthly, const QDate &today)
{
    // The monthly flag alone picks the counters of the later pair (1 and 2, or 3 and 4); the later
    // date only feeds the template's month and year.
    const QDate later = today.addDays(28);
    return QStringList{NumberUtworz(1, today, templ), NumberUtworz(2, today, templ),
                       NumberUtworz(monthly ? 1 : 3, later, templ), NumberUtworz(monthly ? 2 : 4, later, templ)}
        .join(QStringLiteral("; "));
}

// Every swrka row is read and folded in C++, so a rename can pass its own key as exceptKey to
// avoid matching itself.
bool RejestrNazwaIstnieje(Database &db, const QString &name, qint64 exceptKey)
{
    // The table compares names without regard to case only for Latin letters;
    // "ŁÓDŹ" and "łódź" are one name to a user too.
    const QString wanted = name.toCaseFolded();
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT indrka, nazwa FROM swrka"));
    for (; !rs.eof(); rs.moveNext())
        if (rs.integer(QStringLiteral("indrka")) != exceptKey
            && rs.text(QStringLiteral("nazwa")).toCaseFolded() == wanted)
            return true;
    return false;
}

// Only the presence of "Numer" is checked here; NumerSzablonOdmowa's length limit is not applied.
QString RejestrSzablonOdmowa(const QString &templ)
{
    return NumerSzablonPoprawny(templ) ? QString() : RejestrTexts::szablonBezNumeru();
}

RejestrWynik RejestrUtworz(Database &db, const RejestrDane &d)
{
    // Measured before the busy cursor and the lock; with no stored row given, every overlong text
    // is refused.
    if (const QString odmowa = tooLong(d); !odmowa.isEmpty())
        return refusal(odmowa);
    BusyCursor wait;
    // This first look is outside the transaction, so a taken name is refused without taking the
    // write lock; it is repeated under the lock below.
    if (RejestrNazwaIstnieje(db, d.nazwa))
        return refusal(RejestrTexts::nazwaIstnieje(d.nazwa));
    if (const QString odmowa = RejestrSzablonOdmowa(d.NumSzablon); !odmowa.isEmpty())
        return refusal(odmowa);
    Transaction t(db);
    // Once more under the write lock: another station may have created a
    // register of that name meanwhile. The refusal is shown after the lock goes.
    if (RejestrNazwaIstnieje(db, d.nazwa))
        return refusal(RejestrTexts::nazwaIstnieje(d.nazwa));
    Recordset rs(db);
    // The always-false filter opens swrka with no rows, only so that addNew has a record with the
    // table's columns.
    rs.openTable(QStringLiteral("swrka"), QStringLiteral("0 = 1"));
    rs.addNew();
    // Empty texts go in as Null; the template is stored as given, since RejestrSzablonOdmowa has
    // already required "Numer" in it.
    rs.setValue(QStringLiteral("nazwa"), NullIfEmpty(d.nazwa));
    rs.setValue(QStringLiteral("rodzaj"), NullIfEmpty(d.rodzaj));
    rs.setValue(QStringLiteral("waluta"), NullIfEmpty(d.waluta));
    rs.setValue(QStringLiteral("StartDok"), NullIfEmpty(d.StartDok));
    rs.setValue(QStringLiteral("StartOper"), NullIfEmpty(d.StartOper));
    rs.setValue(QStringLiteral("StartDotLinie"), d.StartDotLinie);
    rs.setValue(QStringLiteral("NumAuto"), d.NumAuto);
    rs.setValue(QStringLiteral("NumMiesieczna"), d.NumMiesieczna);
    rs.setValue(QStringLiteral("NumSzablon"), d.NumSzablon);
    // The normal cursor is back before the table check, whose refusal goes to the window.
    wait.restore();
    // A refused record is dropped with cancelUpdate, and the return before t.commit() leaves
    // nothing of this call committed.
    if (const QString odmowa = RstCheckText(rs, QStringLiteral("swrka")); !odmowa.isEmpty()) {
        rs.cancelUpdate();
        return refusal(odmowa);
    }
    rs.update();
    RejestrWynik w;
    // The key is read after update, once the database has assigned indrka to the new row.
    w.klucz = rs.integer(QStringLiteral("indrka"));
    rs.close();
    t.commit();
    w.zapisano = true;
    return w;
}

RejestrSaldoPocz RejestrSaldoPoczOdczyt(Database &db, qint64 registerKey)
{
    RejestrSaldoPocz r;
    Recordset rs(db);
    // The first document in DocumentOrder is taken; its rowid identifies that row later even if
    // its Numer is changed.
    rs.open(QStringLiteral("SELECT SaldoPocz, Numer, rowid AS wiersz FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1")
                .arg(DocumentOrder()),
            {registerKey});
    // A first document whose SaldoPocz is Null leaves the result empty, as if there were no
    // document, so a new balance is then refused with saldoBezDokumentu.
    if (!rs.eof() && !rs.isNull(QStringLiteral("SaldoPocz"))) {
        r.pierwszyNumer = rs.text(QStringLiteral("Numer"));
        r.pierwszyWiersz = rs.integer(QStringLiteral("wiersz"));
        r.saldo = rs.currency(QStringLiteral("SaldoPocz"));
    }
    return r;
}

QString ParametryRejestruTekst() { return QStringLiteral("parametry rejestru"); }

RejestrParametryOdczyt RejestrParametryObraz(Database &db, qint64 registerKey)
{
    RejestrParametryOdczyt o;
    // Both images are taken together so that RejestrParametryZapisz can tell whether the register
    // row or its group parameter changed since the dialog read them.
    o.rejestr = ReadRowImage(db, QStringLiteral("swrka"), {QStringLiteral("indrka")}, {registerKey});
    o.grupa = ReadRowImage(db, QStringLiteral("dbpar"), {QStringLiteral("Indpar")}, {RejestrGrupaKlucz(registerKey)});
    return o;
}

RejestrWynik RejestrParametryZapisz(Database &db, qint64 registerKey, const RejestrDane &d, qint64 group,
                                    const std::optional<Currency> &saldo, const RejestrSaldoPocz &loaded,
                                    const RejestrParametryOdczyt &odczyt)
{
    if (const QString odmowa = RejestrSzablonOdmowa(d.NumSzablon); !odmowa.isEmpty())
        return refusal(odmowa);
    BusyCursor wait;
    RejestrWynik w;
    w.klucz = registerKey;
    Transaction t(db);
    // Under the write lock, before anything is written: what the dialog read
    // is still so.
    RowState stan = CheckRowImage(db, odczyt.rejestr);
    // A changed or deleted group parameter counts as Changed, so only the register row itself can
    // produce the rejestrUsuniety refusal.
    if (stan == RowState::Same)
        stan = CheckRowImage(db, odczyt.grupa) == RowState::Same ? RowState::Same : RowState::Changed;
    // Only when a new opening balance is asked is the first document read again; a different first
    // row, number or balance counts as Changed.
    if (stan == RowState::Same && saldo && *saldo != loaded.saldo) {
        const RejestrSaldoPocz now = RejestrSaldoPoczOdczyt(db, registerKey);
        if (now.pierwszyWiersz != loaded.pierwszyWiersz || now.pierwszyNumer != loaded.pierwszyNumer
            || now.saldo != loaded.saldo)
            stan = RowState::Changed;
    }
    if (stan == RowState::Deleted)
        return refusal(RejestrTexts::rejestrUsuniety());
    if (stan != RowState::Same) {
        RejestrWynik r = refusal(RowChangedText(RowAction::Save, stan, ParametryRejestruTekst()));
        r.icon = MsgIcon::Exclamation;
        return r;
    }
    Recordset rs(db);
    // The row is opened again and may still be missing, e.g. when the read images were Unchecked
    // and compared nothing.
    rs.openTable(QStringLiteral("swrka"), QStringLiteral("indrka = ?"), {registerKey});
    if (rs.eof())
        return refusal(RejestrTexts::rejestrUsuniety());
    // Given the stored row, an overlong text already held unchanged passes; any newly lengthened
    // text is refused.
    if (const QString odmowa = tooLong(d, &rs); !odmowa.isEmpty())
        return refusal(odmowa);
    rs.edit();
    rs.setValue(QStringLiteral("nazwa"), NullIfEmpty(d.nazwa));
    rs.setValue(QStringLiteral("rodzaj"), NullIfEmpty(d.rodzaj));
    rs.setValue(QStringLiteral("waluta"), NullIfEmpty(d.waluta));
    rs.setValue(QStringLiteral("AutoRaport"), d.AutoRaport);
    rs.setValue(QStringLiteral("BlokPopraw"), d.BlokPopraw);
    rs.setValue(QStringLiteral("NumAuto"), d.NumAuto);
    rs.setValue(QStringLiteral("NumEdycja"), d.NumEdycja);
    rs.setValue(QStringLiteral("NumSzablon"), d.NumSzablon);
    rs.setValue(QStringLiteral("NumMiesieczna"), d.NumMiesieczna);
    rs.setValue(QStringLiteral("StartDok"), NullIfEmpty(d.StartDok));
    rs.setValue(QStringLiteral("StartOper"), NullIfEmpty(d.StartOper));
    rs.setValue(QStringLiteral("StartForma"), NullIfEmpty(d.StartForma));
    rs.setValue(QStringLiteral("StartDotLinie"), d.StartDotLinie);
    wait.restore();
    if (const QString odmowa = RstCheckText(rs, QStringLiteral("swrka")); !odmowa.isEmpty()) {
        rs.cancelUpdate();
        return refusal(odmowa);
    }
    rs.update();
    rs.close();

    // A failed group save throws before commit, so the swrka changes above are not committed
    // either.
    if (!BaseParSave(&db, RejestrGrupaKlucz(registerKey), QString::number(group)))
        Raise(ErrNo::General, QStringLiteral("Nie zapisano grupy kontrahentów rejestru."));

    // The opening balance lives in the register's first document; every
    // later balance follows it in the same transaction.
    if (saldo && *saldo != loaded.saldo) {
        // With no first document only the balance is left out; the other parameters are still
        // committed and zapisano becomes true, with the message explaining why.
        if (loaded.pierwszyNumer.isEmpty()) {
            w.message = RejestrTexts::saldoBezDokumentu();
        } else {
            // The update matches both the register and the rowid read earlier; any count other
            // than one throws and nothing is committed.
            const int n = db.execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE indrka = ? AND rowid = ?"),
                                     {QVariant::fromValue(*saldo), registerKey, loaded.pierwszyWiersz});
            if (n != 1)
                Raise(ErrNo::General,
                      QStringLiteral("Nie znaleziono pierwszego dokumentu rejestru: %1.").arg(loaded.pierwszyNumer));
            // The later balances are recomputed from the first document within the same
            // transaction, so the window is told to refresh its lists through saldaDokumentow.
            PrzeliczDokKasy(db, registerKey, loaded.pierwszyWiersz, true);
            w.saldaDokumentow = true;
        }
    }
    t.commit();
    w.zapisano = true;
    return w;
}

void RejestrUsun(Database &db, qint64 registerKey, bool bankProgram, const QDate &today)
{
    // An unset RowImage and a count of -1 skip every conflict check of the full overload.
    RejestrUsun(db, registerKey, bankProgram, RowImage(), -1, today);
}

void RejestrUsun(Database &db, qint64 registerKey, bool bankProgram, const RowImage &odczyt, qint64 liczbaDokumentow,
                 const QDate &today)
{
    Transaction t(db);
    if (odczyt.isSet()) {
        // An image that found no row is treated as Deleted without reading the table again.
        RowState stan = odczyt.found() ? CheckRowImage(db, odczyt) : RowState::Deleted;
        // A negative liczbaDokumentow skips the count, so only the swrka row image is compared.
        if (stan == RowState::Same && liczbaDokumentow >= 0
            && db.scalar(QStringLiteral("SELECT COUNT(*) FROM kadok WHERE indrka = ?"), {registerKey}).toLongLong()
                   != liczbaDokumentow)
            stan = RowState::Changed;
        if (stan != RowState::Same)
            Raise(ErrorKind::Changed, ErrNo::WriteConflict,
                  RowChangedText(RowAction::Delete, stan, QStringLiteral("ten rejestr")));
    }
    // The sibling documents these cash documents settled, each once.
    QList<std::tuple<QVariant, QVariant, QVariant>> settled;
    QSet<QString> seen;
    {
        Recordset rs(db);
        rs.open(QStringLiteral("SELECT DISTINCT ZRodzaj, ZRejestr, ZNumer FROM kadok WHERE indrka = ? "
                               "AND ZRodzaj IS NOT NULL AND ZRodzaj <> ''"),
                {registerKey});
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant kind = rs.value(QStringLiteral("ZRodzaj"));
            const QVariant reg = rs.value(QStringLiteral("ZRejestr"));
            const QVariant number = rs.value(QStringLiteral("ZNumer"));
            // Kind and number are upper-cased, so links that differ only in letter case count
            // once; the 0x1F separator keeps "A"+"BC" apart from "AB"+"C".
            const QString id = kind.toString().toUpper() + QLatin1Char('\x1f') + reg.toString() + QLatin1Char('\x1f')
                               + number.toString().toUpper();
            if (!seen.contains(id)) {
                seen.insert(id);
                settled.append({kind, reg, number});
            }
        }
    }
    // Cash documents, cash reports, the register row and its group parameter all go in one
    // transaction, so a later failure commits none of them.
    db.execute(QStringLiteral("DELETE FROM kadok WHERE indrka = ?"), {registerKey});
    db.execute(QStringLiteral("DELETE FROM karap WHERE indrka = ?"), {registerKey});
    db.execute(QStringLiteral("DELETE FROM swrka WHERE indrka = ?"), {registerKey});
    db.execute(QStringLiteral("DELETE FROM dbpar WHERE Indpar = ? COLLATE NOCASE"), {RejestrGrupaKlucz(registerKey)});
    for (const auto &[kind, reg, number] : settled)
        ZaplataRozrachunku(db, ZaplataTryb::Usun, kind, reg, number, Currency(), bankProgram, today);
    t.commit();
}

} // namespace lumo
