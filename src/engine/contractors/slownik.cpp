/*
 * Describes six dictionary windows as data: table, kind of key, key columns, list query and
 * fields. A single read, save and delete then serve all of them. The descriptors are built once
 * into a static vector, and the pointers handed out by SlownikOpisOkna and SlownikOpis::pole point
 * into it. The key kind decides how a list key becomes key column values (SlownikKluczListy) and
 * how typed values become a list key (SlownikKluczWpisu); save uses both to hand back the new list
 * key and a fresh row image. Save and delete run in a transaction after RequireRowSame against the
 * image from the read. A delete is refused while other tables still count uses of the entry.
 */
#include "engine/contractors/slownik.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/schema.h"
#include "core/sqlfunctions.h"

namespace lumo {

namespace {

// The control and column names are ASCII literals read as Latin-1. The three flags are positional,
// in the order klucz, dlaNowego, gdyPusto, so a call must keep that order.
SlownikPole pole(const char *kontrolka, const QString &etykieta, const char *kolumna, SlownikPole::Rodzaj rodzaj,
                 int dlugosc, bool klucz, bool dlaNowego, bool gdyPusto, const QString &obok = QString())
{
    SlownikPole p;
    p.kontrolka = QString::fromLatin1(kontrolka);
    p.etykieta = etykieta;
    p.kolumna = QString::fromLatin1(kolumna);
    p.rodzaj = rodzaj;
    p.dlugosc = dlugosc;
    p.klucz = klucz;
    p.dlaNowego = dlaNowego;
    p.gdyPusto = gdyPusto;
    p.obok = obok;
    return p;
}

// The order of this vector is the order SlownikOpisy returns.
QVector<SlownikOpis> buildOpisy()
{
    using P = SlownikPole;
    // The text set as obok next to an automatic key field.
    const QString automat = QStringLiteral("(Nadawany automatycznie)");
    QVector<SlownikOpis> v;

    SlownikOpis g;
    g.okno = QStringLiteral("sloSWGKO");
    g.tytul = QStringLiteral("Grupy kontrahentów");
    g.tabela = QStringLiteral("swgko");
    g.nazwa = QStringLiteral("SWGKO");
    // Auto key: the database assigns it on insert, and save reads it back with lastInsertId.
    g.klucz = SlownikKlucz::Auto;
    g.kolumnyKlucza = {QStringLiteral("Indgko")};
    g.listaSql = QStringLiteral("SELECT indgko, nazwa FROM swgko ORDER BY nazwa COLLATE PL");
    g.pola = {pole("txtIndgko", QStringLiteral("Numer grupy"), "Indgko", P::Numer, 0, true, false, false, automat),
              pole("txtNazwa", QStringLiteral("Nazwa grupy kontrahentów"), "nazwa", P::Tekst, 20, false, true, true)};
    g.fokusNowy = QStringLiteral("txtNazwa");
    v << g;

    SlownikOpis f;
    f.okno = QStringLiteral("sloSWFPL");
    f.tytul = QStringLiteral("Formy płatności");
    f.tabela = QStringLiteral("swfpl");
    f.nazwa = QStringLiteral("SWFPL");
    f.klucz = SlownikKlucz::Auto;
    f.kolumnyKlucza = {QStringLiteral("Indfpl")};
    f.listaSql = QStringLiteral("SELECT indfpl, nazwa FROM swfpl ORDER BY nazwa COLLATE PL");
    f.pola = {
        pole("txtIndfpl", QStringLiteral("Numer"), "Indfpl", P::Numer, 0, true, false, false, automat),
        pole("txtNazwa", QStringLiteral("Nazwa formy płatności"), "nazwa", P::Tekst, 30, false, true, true),
        pole("cbAutoRozlicz", QStringLiteral("Automatycznie rozlicz"), "AutoRozlicz", P::Check, 0, false, true, true),
        pole("cbBezTerminu", QStringLiteral("Nie określaj terminu zapłaty"), "BezTerminu", P::Check, 0, false, true,
             true)};
    f.fokusNowy = QStringLiteral("txtNazwa");
    v << f;

    SlownikOpis d;
    d.okno = QStringLiteral("sloSWDNI");
    d.tytul = QStringLiteral("Terminy płatności");
    d.tabela = QStringLiteral("swdni");
    d.nazwa = QStringLiteral("SWDNI");
    // Liczba key: the typed number of days is the key and is written on insert.
    d.klucz = SlownikKlucz::Liczba;
    d.kolumnyKlucza = {QStringLiteral("Inddni")};
    // Each list row is the key, then a tab, then the name. IFNULL keeps a Null name from making
    // the whole second column Null.
    d.listaSql = QStringLiteral("SELECT inddni, inddni || Chr(9) || IFNULL(nazwa, '') FROM swdni ORDER BY inddni");
    d.pola = {pole("txtInddni", QStringLiteral("Dni płatności"), "Inddni", P::Tekst, 10, true, true, false),
              pole("txtNazwa", QStringLiteral("Nazwa terminu płatności"), "nazwa", P::Tekst, 30, false, true, true)};
    d.fokusNowy = QStringLiteral("txtInddni");
    v << d;

    SlownikOpis o;
    o.okno = QStringLiteral("sloSWOPK");
    o.tytul = QStringLiteral("Operacje kasowe");
    o.tabela = QStringLiteral("swopk");
    o.nazwa = QStringLiteral("SWOPK");
    o.klucz = SlownikKlucz::Auto;
    o.kolumnyKlucza = {QStringLiteral("Indopk")};
    o.listaSql = QStringLiteral("SELECT indopk, nazwa FROM swopk ORDER BY nazwa COLLATE PL");
    o.pola = {
        pole("txtIndopk", QStringLiteral("Numer operacji"), "Indopk", P::Numer, 0, true, false, false, automat),
        pole("txtNazwa", QStringLiteral("Nazwa operacji kasowej"), "nazwa", P::Tekst, 30, false, true, true),
        pole("cmbRodzaj", QStringLiteral("Przypisana do dokumentu"), "rodzaj", P::Combo, 0, false, true, true),
        pole("cmbIndwks", QStringLiteral("Domyślny wyróżnik księgowy"), "Indwks", P::Combo, 0, false, true, true)};
    o.pola[2].zrodlo = QStringLiteral("LIST KP;KP - Kasa przyjmie|KW;KW - Kasa wyda");
    o.pola[3].zrodlo = QStringLiteral(
        "SELECT indwks, indwks || ' - ' || IFNULL(nazwa, '') FROM swwks WHERE Indprg = 'LU' ORDER BY indwks");
    o.pola[3].slownik = QStringLiteral("SWWKS");
    o.pola[3].pustyTekst = QStringLiteral("(brak)");
    o.fokusNowy = QStringLiteral("txtNazwa");
    v << o;

    SlownikOpis w;
    w.okno = QStringLiteral("sloSWWKS");
    w.tytul = QStringLiteral("Wyrózniki księgowe");
    w.tabela = QStringLiteral("swwks");
    w.nazwa = QStringLiteral("SWWKS");
    // A two-column key of program and symbol. The list shows only the current program's markers,
    // through WyroznikiListaSql(ProgramCode()).
    w.klucz = SlownikKlucz::Symbol;
    w.kolumnyKlucza = {QStringLiteral("Indprg"), QStringLiteral("Indwks")};
    w.listaSql = WyroznikiListaSql(ProgramCode());
    w.pola = {pole("txtIndwks", QStringLiteral("Symbol"), "Indwks", P::Tekst, 3, true, true, false),
              pole("txtNazwa", QStringLiteral("Nazwa"), "nazwa", P::Tekst, 30, false, true, true)};
    w.fokusNowy = QStringLiteral("txtIndwks");
    v << w;

    SlownikOpis k;
    k.okno = QStringLiteral("sloDBOKO");
    k.tytul = QStringLiteral("Okresy obliczeniowe");
    k.tabela = QStringLiteral("dboko");
    k.nazwa = QStringLiteral("DBOKO");
    // The key is month and year. The list key joins them as month, a point and the year, and the
    // list runs newest first.
    k.klucz = SlownikKlucz::Okres;
    k.kolumnyKlucza = {QStringLiteral("miesiac"), QStringLiteral("rok")};
    k.listaSql = QStringLiteral("SELECT miesiac || '.' || rok, miesiac || '.' || rok || Chr(9) || IFNULL(nazwa, '') "
                                "FROM dboko ORDER BY rok DESC, miesiac DESC");
    k.pola = {pole("txtMiesiac", QStringLiteral("Miesiąc"), "miesiac", P::Liczba, 2, true, true, false),
              pole("txtRok", QStringLiteral("Rok"), "rok", P::Liczba, 4, true, true, false),
              pole("txtNazwa", QStringLiteral("Nazwa okresu (miesiąca)"), "nazwa", P::Tekst, 20, false, true, true)};
    k.fokusNowy = QStringLiteral("txtMiesiac");
    v << k;
    return v;
}

bool isEmpty(const QVariant &v)
{
    // A number 0 or false is not empty; only invalid, Null or empty text is.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// A whole number from a field's value (text or number); nothing when it is none.
std::optional<qint64> wholeNumber(const QVariant &v)
{
    if (isEmpty(v))
        return std::nullopt;
    bool ok = false;
    // The value goes through text, so 12, "12" and " 12 " all give 12, while "12.5" and "abc" give
    // nothing.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// One "column = ?" per key column, joined with AND; values must be bound in kolumnyKlucza order,
// e.g. "Indprg = ? AND Indwks = ?".
QString whereKey(const SlownikOpis &d)
{
    QStringList parts;
    for (const QString &c : d.kolumnyKlucza)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

// ok stays false, so the caller shows komunikat and nothing was written.
SlownikWynik refused(const QString &text)
{
    SlownikWynik w;
    w.komunikat = text;
    return w;
}

} // namespace

// Returns a pointer into pola, or null when no field has that control name.
const SlownikPole *SlownikOpis::pole(const QString &kontrolka) const
{
    for (const SlownikPole &p : pola)
        if (p.kontrolka == kontrolka)
            return &p;
    return nullptr;
}

QString WyroznikiListaSql(const QString &program)
{
    // The program is quoted into the text rather than bound, because the result is a plain list
    // query string.
    return QStringLiteral("SELECT indwks, indwks || Chr(9) || IFNULL(nazwa, '') FROM swwks WHERE Indprg = ")
           + SqlQuote(program) + QStringLiteral(" ORDER BY indwks");
}

const QVector<SlownikOpis> &SlownikOpisy()
{
    // Built on the first call and kept for the program's life, so references and pointers into it
    // never dangle.
    static const QVector<SlownikOpis> opisy = buildOpisy();
    return opisy;
}

// A linear search by window name; null for a window with no descriptor.
const SlownikOpis *SlownikOpisOkna(const QString &okno)
{
    for (const SlownikOpis &d : SlownikOpisy())
        if (d.okno == okno)
            return &d;
    return nullptr;
}

// Turns a list key into key column values. Auto and Liczba take a whole number ("14" gives {14}).
// Symbol gives {program, or ProgramCode() when that is empty; symbol}. Okres goes through
// OkresParse, and a month left at 0 means no key. An empty list key, or one that cannot be parsed,
// gives an empty list.
QVariantList SlownikKluczListy(const SlownikOpis &d, const QVariant &listKey, const QString &program)
{
    if (isEmpty(listKey))
        return {};
    switch (d.klucz) {
    case SlownikKlucz::Auto:
    case SlownikKlucz::Liczba:
        if (const auto n = wholeNumber(listKey))
            return {*n};
        return {};
    case SlownikKlucz::Symbol: return {program.isEmpty() ? ProgramCode() : program, listKey.toString()};
    case SlownikKlucz::Okres: {
        quint8 month = 0;
        qint16 year = 0;
        OkresParse(listKey, month, year);
        if (month == 0)
            return {};
        return {int(month), int(year)};
    }
    }
    return {};
}

// The reverse of SlownikKluczListy, from the window's values: a whole number, the Indwks text, or
// month and year joined by a point as in the list query. Okres needs both to be whole numbers.
QVariant SlownikKluczWpisu(const SlownikOpis &d, const SlownikWartosci &v)
{
    switch (d.klucz) {
    case SlownikKlucz::Auto:
    case SlownikKlucz::Liczba:
        if (const auto n = wholeNumber(v.value(d.kolumnyKlucza.first())))
            return *n;
        return {};
    case SlownikKlucz::Symbol: return v.value(QStringLiteral("Indwks")).toString();
    case SlownikKlucz::Okres: {
        const auto m = wholeNumber(v.value(QStringLiteral("miesiac")));
        const auto y = wholeNumber(v.value(QStringLiteral("rok")));
        if (!m || !y)
            return {};
        return QStringLiteral("%1.%2").arg(*m).arg(*y);
    }
    }
    return {};
}

std::optional<SlownikWartosci> SlownikCzytaj(Database &db, const SlownikOpis &d, const QVariantList &key)
{
    // A key of the wrong length finds nothing rather than binding too few or too many values.
    if (key.size() != d.kolumnyKlucza.size())
        return std::nullopt;
    // The key columns come first, then each field column not already listed, so a key field is
    // selected only once.
    QStringList cols = d.kolumnyKlucza;
    for (const SlownikPole &p : d.pola)
        if (!cols.contains(p.kolumna))
            cols << p.kolumna;
    Statement st(
        db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), d.tabela, whereKey(d)));
    st.bindAll(key);
    if (!st.step())
        return std::nullopt;
    SlownikWartosci v;
    for (int i = 0; i < cols.size(); ++i)
        v.insert(cols[i], st.value(i));
    return v;
}

RowImage SlownikObraz(Database &db, const SlownikOpis &d, const QVariantList &key)
{
    // A key of the wrong length gives an unset image, which RequireRowSame then meets in place of
    // a row.
    if (key.size() != d.kolumnyKlucza.size())
        return RowImage();
    return ReadRowImage(db, d.tabela, d.kolumnyKlucza, key);
}

QString SlownikTaPozycja() { return QStringLiteral("tę pozycję słownika"); }

SlownikWynik SlownikZapisz(Database &db, const SlownikOpis &d, bool nowy, const SlownikWartosci &v,
                           const RowImage &odczyt)
{
    // The key columns as stored.
    QVariantList key;
    // Builds the key as it will be stored. A new Auto row has none, and a corrected one uses its
    // typed key, or 0 when that is not a whole number.
    switch (d.klucz) {
    case SlownikKlucz::Auto:
        if (!nowy)
            key << wholeNumber(v.value(d.kolumnyKlucza.first())).value_or(0);
        break;
    case SlownikKlucz::Liczba: {
        const QVariant typed = v.value(d.kolumnyKlucza.first());
        // An empty day count is kept as Null and left to the schema check below.
        if (isEmpty(typed)) {
            key << QVariant();
            break;
        }
        const auto n = wholeNumber(typed);
        // Only 0 to 2147483647 is accepted; "-1", "abc" and "14.5" are refused with the message,
        // and "14" becomes 14.
        if (!n || *n < 0 || *n > 2147483647)
            return refused(QStringLiteral("Pole [Dni płatności] musi zawierać liczbę całkowitą dni "
                                          "(na przykład 14). Popraw dane i spróbuj ponownie."));
        key << *n;
        break;
    }
    case SlownikKlucz::Symbol: {
        const QString program = v.value(QStringLiteral("Indprg")).toString();
        // The program comes from the Indprg value when present, else from ProgramCode(); an empty
        // symbol becomes Null.
        key << (program.isEmpty() ? ProgramCode() : program) << NullIfEmpty(v.value(QStringLiteral("Indwks")));
        break;
    }
    case SlownikKlucz::Okres: {
        const auto m = wholeNumber(v.value(QStringLiteral("miesiac")));
        const auto y = wholeNumber(v.value(QStringLiteral("rok")));
        // A month outside 1..12 or a year outside 1900..9999 is refused here. A missing one
        // becomes Null for the schema check to judge.
        if (m && (*m < 1 || *m > 12))
            return refused(QStringLiteral("Miesiąc musi być liczbą od 1 do 12."));
        if (y && (*y < 1900 || *y > 9999))
            return refused(QStringLiteral("Rok musi być liczbą od 1900 do 9999."));
        key << (m ? QVariant(*m) : QVariant()) << (y ? QVariant(*y) : QVariant());
        break;
    }
    }

    // The data columns from the window's fields.
    QStringList dataNames;
    QVariantList dataValues;
    // Data columns skip key fields, Numer fields and key columns. A checkbox stores 1 or 0, and
    // every other field stores Null when empty.
    for (const SlownikPole &p : d.pola) {
        if (p.klucz || p.rodzaj == SlownikPole::Numer || d.kolumnyKlucza.contains(p.kolumna))
            continue;
        dataNames << p.kolumna;
        if (p.rodzaj == SlownikPole::Check)
            dataValues << (v.value(p.kolumna).toBool() ? 1 : 0);
        else
            dataValues << NullIfEmpty(v.value(p.kolumna));
    }

    QStringList names = dataNames;
    QVariantList values = dataValues;
    // A new row with a typed key writes the key columns first, so names and values stay aligned.
    // An Auto row leaves its key to the database.
    if (nowy && d.klucz != SlownikKlucz::Auto) {
        names = d.kolumnyKlucza + dataNames;
        values = key + dataValues;
    }
    // The schema check runs before the transaction opens, so a refusal touches nothing.
    const FieldCheck check = SchemaCheckRow(d.tabela, names, values);
    if (!check.ok())
        return refused(FieldCheckMessage(check));

    Transaction t(db);
    SlownikWynik w;
    if (nowy) {
        // For a typed key, an existing row raises DuplicateKey with the kind's own text. The
        // default branch is the period, so an existing 14 gives "Termin płatności 14 dni już
        // istnieje.".
        if (d.klucz != SlownikKlucz::Auto
            && db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.tabela, whereKey(d)), key)
                       .toLongLong()
                   > 0) {
            QString text;
            switch (d.klucz) {
            case SlownikKlucz::Liczba:
                text = QStringLiteral("Termin płatności %1 dni już istnieje.").arg(key[0].toLongLong());
                break;
            case SlownikKlucz::Symbol:
                text = QStringLiteral("Wyróżnik księgowy o symbolu „%1” już istnieje.").arg(key[1].toString());
                break;
            default:
                text = QStringLiteral("Okres %1.%2 już istnieje.").arg(key[0].toLongLong()).arg(key[1].toLongLong());
                break;
            }
            Raise(ErrNo::DuplicateKey, text);
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(d.tabela, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
        if (d.klucz == SlownikKlucz::Auto) {
            // An Auto row's list key is the id the insert just assigned.
            w.kluczListy = db.lastInsertId();
        } else {
            SlownikWartosci saved = v;
            for (int i = 0; i < d.kolumnyKlucza.size(); ++i)
                saved.insert(d.kolumnyKlucza[i], key[i]);
            w.kluczListy = SlownikKluczWpisu(d, saved);
        }
    } else {
        // A correction checks the image first and never changes the key columns, since SET holds
        // data columns only.
        RequireRowSame(db, odczyt, RowAction::Save, SlownikTaPozycja());
        QStringList sets;
        for (const QString &n : dataNames)
            sets << n + QStringLiteral(" = ?");
        // Values bind as data then key, matching SET followed by WHERE. No row updated means the
        // row vanished after the check, which is raised as the deleted-row conflict.
        if (db.execute(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.tabela, sets.join(QStringLiteral(", ")), whereKey(d)),
                dataValues + key)
            == 0)
            Raise(ErrorKind::Changed, ErrNo::WriteConflict,
                  RowChangedText(RowAction::Save, RowState::Deleted, SlownikTaPozycja()));
        SlownikWartosci saved = v;
        for (int i = 0; i < d.kolumnyKlucza.size() && i < key.size(); ++i)
            saved.insert(d.kolumnyKlucza[i], key[i]);
        w.kluczListy = SlownikKluczWpisu(d, saved);
    }
    // The list key is turned back into key values to read the new image. The program argument
    // matters only for Symbol, where key[0] is the stored program.
    w.odczyt = SlownikObraz(db, d, SlownikKluczListy(d, w.kluczListy, key.value(0).toString()));
    // The image is read before commit, so it is the row as just written.
    t.commit();
    w.ok = true;
    return w;
}

// Counts, per referring table, the rows that still use the entry; only counts above 0 are kept. A
// table with no queries listed here is never reported as used.
QList<SlownikUzycie> SlownikUzyte(Database &db, const SlownikOpis &d, const QVariantList &key)
{
    struct Q {
        const char *sql;
        const char *co;
    };
    QList<Q> queries;
    QVariantList params = key;
    if (d.tabela == QLatin1String("swgko")) {
        queries = {{"SELECT COUNT(*) FROM swkon WHERE Indgko = ?", "kontrahenci"}};
    } else if (d.tabela == QLatin1String("swopk")) {
        queries = {{"SELECT COUNT(*) FROM kadok WHERE Indopk = ?", "dokumenty kasowe"},
                   {"SELECT COUNT(*) FROM swrka WHERE StartOper = ?", "rejestry kasowe"}};
    } else if (d.tabela == QLatin1String("swwks")) {
        // Cash documents and operations name markers of this program only.
        if (key.size() == 2 && key[0].toString().compare(ProgramCode(), Qt::CaseInsensitive) == 0) {
            queries = {{"SELECT COUNT(*) FROM kadok WHERE Indwks = ?", "dokumenty kasowe"},
                       {"SELECT COUNT(*) FROM swopk WHERE Indwks = ?", "operacje kasowe"}};
            params = {key[1]};
        }
    } else if (d.tabela == QLatin1String("swdni")) {
        queries = {{"SELECT COUNT(*) FROM swkon WHERE TerDni = ?", "kontrahenci"}};
    } else if (d.tabela == QLatin1String("swfpl")) {
        queries = {{"SELECT COUNT(*) FROM kadok WHERE Indfpl = ?", "dokumenty kasowe"},
                   {"SELECT COUNT(*) FROM swkon WHERE Indfpl = ?", "kontrahenci"},
                   {"SELECT COUNT(*) FROM swrka WHERE StartForma = ?", "rejestry kasowe"}};
    } else if (d.tabela == QLatin1String("dboko")) {
        queries = {{"SELECT COUNT(*) FROM kadok WHERE miesiac = ? AND rok = ?", "dokumenty kasowe"},
                   {"SELECT COUNT(*) FROM karap WHERE miesiac = ? AND rok = ?", "raporty kasowe"}};
    }
    QList<SlownikUzycie> result;
    // With no key values there is nothing to bind, so nothing is reported.
    if (params.isEmpty())
        return result;
    for (const Q &q : queries) {
        const qint64 n = db.scalar(QString::fromLatin1(q.sql), params).toLongLong();
        if (n > 0)
            result.append({QString::fromUtf8(q.co), n});
    }
    return result;
}

QString SlownikUzyteKomunikat(const QList<SlownikUzycie> &uzycie)
{
    QStringList parts;
    for (const SlownikUzycie &u : uzycie)
        parts << QStringLiteral("%1: %2").arg(u.co).arg(u.ile);
    // E.g. uses of 3 contractors and 5 cash documents give "(kontrahenci: 3, dokumenty kasowe: 5)"
    // in the text.
    return QStringLiteral("Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (")
           + parts.join(QStringLiteral(", ")) + QStringLiteral(").");
}

// The image check, the use counts and the delete share one transaction. A refusal for uses returns
// before commit, and a delete that removes no row raises the deleted-row conflict.
SlownikWynik SlownikUsun(Database &db, const SlownikOpis &d, const QVariantList &key, const RowImage &odczyt)
{
    if (key.size() != d.kolumnyKlucza.size())
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Brak bieżącego rekordu."));
    Transaction t(db);
    RequireRowSame(db, odczyt, RowAction::Delete, SlownikTaPozycja());
    const QList<SlownikUzycie> uzycie = SlownikUzyte(db, d, key);
    if (!uzycie.isEmpty())
        return refused(SlownikUzyteKomunikat(uzycie));
    if (db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.tabela, whereKey(d)), key) == 0)
        Raise(ErrorKind::Changed, ErrNo::WriteConflict,
              RowChangedText(RowAction::Delete, RowState::Deleted, SlownikTaPozycja()));
    t.commit();
    SlownikWynik w;
    w.ok = true;
    return w;
}

QString NazwaMiesiaca(int month)
{
    static const char *const names[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień",    "Maj",      "Czerwiec",
                                        "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};
    // Any value outside 1..12 gives an empty name instead of indexing past the table.
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[month - 1]);
}

// Proposes the period after the newest one in dboko: month 5 gives 6 of the same year, and month
// 12 gives 1 of the next year. With an empty table, or a newest month of 0 or less, there is no
// proposal.
std::optional<OkresPropozycja> NastepnyOkresPropozycja(Database &db)
{
    Statement st(db, QStringLiteral("SELECT miesiac, rok FROM dboko ORDER BY rok DESC, miesiac DESC LIMIT 1"));
    if (!st.step())
        return std::nullopt;
    const int month = st.value(0).toInt();
    const int year = st.value(1).toInt();
    if (month <= 0)
        return std::nullopt;
    OkresPropozycja p;
    if (month < 12) {
        p.miesiac = month + 1;
        p.rok = year;
    } else {
        p.miesiac = 1;
        p.rok = year + 1;
    }
    p.nazwa = NazwaMiesiaca(p.miesiac);
    return p;
}

} // namespace lumo
