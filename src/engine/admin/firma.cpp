/*
 * Reads and saves the company's row of dbfir and the "SYGOPLATY" row of dbpar. FirmaOdczyt takes
 * the row images through FirmaObrazCzytaj before it reads the values. FirmaZapisz turns FirmaDane
 * into one value per field in FirmaPola order and checks them against the schema. Then, in one
 * transaction, it confirms both images still match, updates or inserts both rows, applies the logo
 * change and returns fresh images for the next save.
 */
#include "engine/admin/firma.h"

#include <QDate>

#include "core/apperror.h"
#include "core/database.h"
#include "core/files.h"
#include "core/schema.h"

namespace lumo {

namespace {
// The parameter's key in dbpar; lookups match it without regard to case.
const QString kSygOplaty = QStringLiteral("SYGOPLATY");

// Keys and values of dbpar as the parameter procedures keep them.
constexpr int kParKeyLength = 50;
// A saved value is cut to this length; the key is cut to kParKeyLength only for the lookup.
constexpr int kParValueLength = 255;

// In FirmaZapisz this is reached only after OsobaFizyczna, DokRodzaj, Dataur and Indusk have their
// own branches, so every field that gets here is text.
bool isText(const QString &field)
{
    return field != QLatin1String("OsobaFizyczna") && field != QLatin1String("Dataur")
           && field != QLatin1String("Indusk");
}

// Null stays Null and a QDate passes through; text is tried as ISO, then as dd.MM.yyyy, and
// anything unparsable becomes Null.
QVariant dateOf(const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QDate)
        return v;
    const QString t = v.toString();
    // Only the first ten characters are used, so an ISO timestamp with a time part still gives its
    // date.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? QVariant(d) : QVariant();
}
} // namespace

const QStringList &FirmaPola()
{
    static const QStringList pola = {
        QStringLiteral("OsobaFizyczna"), QStringLiteral("nazwa"),     QStringLiteral("Skrot"),
        QStringLiteral("NIP"),           QStringLiteral("NIPU"),      QStringLiteral("Regon"),
        QStringLiteral("PESEL"),         QStringLiteral("Dataur"),    QStringLiteral("DokRodzaj"),
        QStringLiteral("DokNumer"),      QStringLiteral("Kraj"),      QStringLiteral("Wojewodztwo"),
        QStringLiteral("Powiat"),        QStringLiteral("Gmina"),     QStringLiteral("Ulica"),
        QStringLiteral("Nrdomu"),        QStringLiteral("Nrlokalu"),  QStringLiteral("Kod"),
        QStringLiteral("Miejscowosc"),   QStringLiteral("Poczta"),    QStringLiteral("Indusk"),
        QStringLiteral("Telefon"),       QStringLiteral("Faks"),      QStringLiteral("Www"),
        QStringLiteral("Email"),         QStringLiteral("Naglowek1"), QStringLiteral("Naglowek2"),
        QStringLiteral("Naglowek3")};
    return pola;
}

QString DaneFirmyTekst() { return QStringLiteral("dane firmy"); }

// Both images together are what a later save compares against.
FirmaObraz FirmaObrazCzytaj(Database &db)
{
    FirmaObraz o;
    o.firma = ReadRowImage(db, QStringLiteral("dbfir"), {}, {});
    o.sygOplaty = ReadRowImage(db, QStringLiteral("dbpar"), {QStringLiteral("Indpar")}, {kSygOplaty});
    return o;
}

FirmaDane FirmaOdczyt(Database &db, FirmaObraz *obraz)
{
    // The rows first, then the values shown: a change between the reads makes
    // the save refuse rather than overwrite it.
    if (obraz)
        *obraz = FirmaObrazCzytaj(db);
    FirmaDane d;
    {
        // Only the first row by rowid is read, as FirmaZapisz writes it; column names match
        // FirmaPola without regard to case, and columns outside that list (such as Logo) are
        // skipped.
        Statement st(db, QStringLiteral("SELECT * FROM dbfir ORDER BY rowid LIMIT 1"));
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString name = st.columnName(i);
                const QVariant v = st.value(i);
                for (const QString &pole : FirmaPola()) {
                    if (pole.compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    // Null or zero gives false; any other number gives true.
                    if (pole == QLatin1String("OsobaFizyczna"))
                        d.osobaFizyczna = !v.isNull() && v.toLongLong() != 0;
                    else if (pole == QLatin1String("Dataur"))
                        d.pola.insert(pole, dateOf(v));
                    else
                        d.pola.insert(pole, v);
                }
            }
        }
    }
    // With no parameter row, sygOplaty stays empty.
    Statement par(db, QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ? COLLATE NOCASE"));
    par.bind(1, kSygOplaty);
    if (par.step())
        d.sygOplaty = par.value(0).toString();
    return d;
}

FirmaObraz FirmaZapisz(Database &db, const FirmaDane &d, LogoZmiana logo, const QByteArray &picture,
                       const FirmaObraz &odczyt)
{
    if (logo == LogoZmiana::Wczytaj && picture.isEmpty())
        logo = LogoZmiana::Bez; // an empty file keeps the stored logo

    // Every field appends exactly one value, so the list lines up position by position with the
    // quoted column names used in the UPDATE or INSERT below.
    QVariantList values;
    for (const QString &pole : FirmaPola()) {
        if (pole == QLatin1String("OsobaFizyczna")) {
            values << (d.osobaFizyczna ? 1 : 0);
            continue;
        }
        const QVariant v = d.pola.value(pole);
        // DokRodzaj keeps an empty string instead of becoming Null.
        if (pole == QLatin1String("DokRodzaj"))
            values << (v.isNull() ? QVariant(QString()) : QVariant(v.toString()));
        else if (pole == QLatin1String("Dataur"))
            values << dateOf(v);
        else if (pole == QLatin1String("Indusk"))
            values << (v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toLongLong()));
        else if (isText(pole))
            values << (v.toString().isEmpty() ? QVariant() : QVariant(v.toString()));
    }
    // Checks the values against dbfir's schema before anything is written; a failure throws and
    // nothing changes.
    SchemaEnforceRow(QStringLiteral("dbfir"), FirmaPola(), values);

    Transaction t(db);
    // The check runs inside the transaction, so a change by another station after the read is
    // refused instead of overwritten; the Raise leaves the transaction uncommitted.
    for (const RowImage *im : {&odczyt.firma, &odczyt.sygOplaty}) {
        const RowState st = CheckRowImage(db, *im);
        if (st != RowState::Same)
            Raise(ErrorKind::Changed, ErrNo::WriteConflict, RowChangedText(RowAction::Save, st, DaneFirmyTekst()));
    }
    // Same row choice as the read; an empty table gives Null and the INSERT branch.
    const QVariant rowid = db.scalar(QStringLiteral("SELECT rowid FROM dbfir ORDER BY rowid LIMIT 1"));
    QStringList quoted;
    for (const QString &pole : FirmaPola())
        quoted << QuoteIdentifier(pole);
    if (rowid.isValid() && !rowid.isNull()) {
        QStringList sets;
        for (const QString &q : quoted)
            sets << q + QStringLiteral(" = ?");
        // The rowid goes after the field values as the last bound parameter.
        db.execute(QStringLiteral("UPDATE dbfir SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", "))),
                   QVariantList(values) << rowid);
    } else {
        db.execute(QStringLiteral("INSERT INTO dbfir (%1) VALUES (%2)")
                       .arg(quoted.join(QStringLiteral(", ")),
                            QStringList(quoted.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                   values);
    }

    const QString syg = d.sygOplaty.left(kParValueLength);
    const QVariant parRow = db.scalar(QStringLiteral("SELECT rowid FROM dbpar WHERE Indpar = ? COLLATE NOCASE"),
                                      {kSygOplaty.left(kParKeyLength)});
    if (parRow.isValid() && !parRow.isNull())
        db.execute(QStringLiteral("UPDATE dbpar SET wartosc = ? WHERE rowid = ?"), {syg, parRow});
    else
        db.execute(QStringLiteral("INSERT INTO dbpar (Indpar, wartosc) VALUES (?, ?)"), {kSygOplaty, syg});

    // No WHERE clause: the logo is set on every row of dbfir.
    if (logo == LogoZmiana::Usun)
        db.execute(QStringLiteral("UPDATE dbfir SET Logo = NULL"));
    else if (logo == LogoZmiana::Wczytaj)
        db.execute(QStringLiteral("UPDATE dbfir SET Logo = ?"), {LogoStoredForm(picture)});
    // The images are read before commit, so they show exactly what this transaction wrote.
    FirmaObraz zapisany = FirmaObrazCzytaj(db);
    t.commit();
    return zapisany;
}

} // namespace lumo
