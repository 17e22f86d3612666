/*
 * Reads the documents of the suite's other programs that a cash document settles, choosing the
 * table, register column and value column from the kind "SPR", "ZAK" or "RUM"; any other kind
 * gives an empty list, false or an invalid QVariant. The listing and RozliczanyOtwarty share one
 * unpaid test built on RoundedMoneySql, so a document offered in the list is exactly one counted
 * as open. remaining turns a stored value and its paid amount into the amount still due, for the
 * list texts and for doZaplaty. RozliczanyDokumentCzytaj runs a main query for the amounts,
 * contractor and title, then a second query that appends a description to the title.
 */
#include "engine/cashdocs/rozrachunki.h"

#include "core/database.h"

namespace lumo {

namespace {

// The first ten characters are read as an ISO date, so "2024-03-05 00:00" gives "05.03.2024"; text
// that does not parse is returned as stored.
QString dateText(const QVariant &v)
{
    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
}

// The rounded value less what is paid (nothing paid when Null).
std::optional<Currency> remaining(const QVariant &value, const QVariant &paid)
{
    const std::optional<Currency> v = StoredMoney(value);
    if (!v)
        return std::nullopt;
    // The value is rounded to hundredths before the paid amount is taken off; a paid amount with
    // no value counts as a default Currency.
    return v->rounded(2) - StoredMoney(paid).value_or(Currency());
}

// Both sides are rounded the same way, so a remainder below half a grosz does not keep a document
// open. The IS NULL branch is needed because comparing with Null yields Null and would drop
// documents with nothing paid.
QString unpaidTest(const QString &table, const QString &valueColumn)
{
    const QString paid = table + QStringLiteral(".Zaplacono");
    return QStringLiteral("(") + RoundedMoneySql(paid) + QStringLiteral(" < ")
           + RoundedMoneySql(table + QLatin1Char('.') + valueColumn) + QStringLiteral(" OR ") + paid
           + QStringLiteral(" IS NULL)");
}

} // namespace

QString RoundedMoneySql(const QString &column)
{
    // The CAST makes / and % integer operations. SQLite truncates them toward zero, so the sign
    // term below moves the rounding away from zero.
    const QString x = QStringLiteral("CAST(") + column + QStringLiteral(" AS INTEGER)");
    // 12350 gives 123 and remainder 50 with 123 odd, so it becomes 12400; 12250 stays 12200;
    // -12351 gives -123, |remainder| 51, so it becomes -12400.
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL ELSE (%1 / 100 + CASE WHEN abs(%1 % 100) > 50 OR "
                          "(abs(%1 % 100) = 50 AND abs(%1 / 100) % 2 = 1) THEN (CASE WHEN %1 < 0 THEN -1 ELSE 1 END) "
                          "ELSE 0 END) * 100 END)")
        .arg(x);
}

QVector<RozliczanyWpis> RejestryRozrachunku(Database &db, const QString &rodzaj)
{
    QString sql;
    // ifnull keeps a register whose Dokumenty is Null, which a plain <> would drop; only the exact
    // value 'FPRO;' is excluded. Ties of names are broken by the key.
    if (rodzaj == QLatin1String("SPR"))
        sql = QStringLiteral("SELECT Indrsp, Nazwa FROM swrsp WHERE ifnull(Dokumenty, '') <> 'FPRO;' "
                             "ORDER BY Nazwa COLLATE PL, Indrsp");
    else if (rodzaj == QLatin1String("ZAK"))
        sql = QStringLiteral("SELECT Indrza, Nazwa FROM swrza ORDER BY Nazwa COLLATE PL, Indrza");
    else if (rodzaj == QLatin1String("RUM"))
        sql = QStringLiteral("SELECT Indrum, Nazwa FROM swrum ORDER BY Nazwa COLLATE PL, Indrum");
    QVector<RozliczanyWpis> out;
    if (sql.isEmpty())
        return out;
    Statement st(db, sql);
    while (st.step())
        out.append({st.value(0), st.value(1).toString()});
    return out;
}

QVector<RozliczanyWpis> DokumentyDoRozliczenia(Database &db, const QString &rodzaj, qint64 rejestr,
                                               const QString &inddok, bool poprawa, qint64 indkon,
                                               const QString &zawsze)
{
    QString sql;
    // The register binds the first placeholder; later values are appended in the order their
    // placeholders are added to the text.
    QVariantList params{rejestr};
    const bool kontrahent = indkon >= 1;
    if (rodzaj == QLatin1String("SPR")) {
        sql = QStringLiteral("SELECT fadok.Numer, fadok.Numer, fadok.WartBrutto, fadok.Zaplacono, swkon.Symbol "
                             "FROM fadok, swkon WHERE fadok.Indkon = swkon.Indkon AND fadok.Indrsp = ?");
        // Receipts settle invoices, payments settle refunds.
        sql += inddok == QLatin1String("KW") ? QStringLiteral(" AND fadok.WartBrutto < 0")
                                             : QStringLiteral(" AND fadok.WartBrutto > 0");
        if (!poprawa)
            sql += QStringLiteral(" AND ") + unpaidTest(QStringLiteral("fadok"), QStringLiteral("WartBrutto"));
        // For a correction of a contractor's document, its own settled number stays listed even
        // when it belongs to another contractor; indkon and zawsze are bound in that order.
        if (kontrahent && poprawa && !zawsze.isEmpty()) {
            sql += QStringLiteral(" AND (swkon.Indkon = ? OR fadok.Numer = ?)");
            params << indkon << zawsze;
        } else if (kontrahent) {
            sql += QStringLiteral(" AND swkon.Indkon = ?");
            params << indkon;
        }
        // The list follows year, month and Val of the number, with the number text as the last
        // tie-break.
        sql += QStringLiteral(" ORDER BY fadok.rok, fadok.miesiac, Val(fadok.Numer), fadok.Numer");
    } else if (rodzaj == QLatin1String("ZAK")) {
        sql = QStringLiteral("SELECT zadok.Numer, zadok.Numdok, zadok.WartBrutto, zadok.Zaplacono, swkon.Symbol "
                             "FROM zadok, swkon WHERE zadok.Indkon = swkon.Indkon AND zadok.Indrza = ?");
        if (!poprawa)
            sql += QStringLiteral(" AND ") + unpaidTest(QStringLiteral("zadok"), QStringLiteral("WartBrutto"));
        if (kontrahent && poprawa && !zawsze.isEmpty()) {
            sql += QStringLiteral(" AND (swkon.Indkon = ? OR zadok.Numer = ?)");
            params << indkon << zawsze;
        } else if (kontrahent) {
            sql += QStringLiteral(" AND swkon.Indkon = ?");
            params << indkon;
        }
        sql += QStringLiteral(" ORDER BY zadok.rok, zadok.miesiac, Val(zadok.Numer), zadok.Numer");
    } else if (rodzaj == QLatin1String("RUM")) {
        // Contract bills reach the person through the contract, and ignore indkon and zawsze.
        sql =
            QStringLiteral("SELECT umrch.Numer, umrch.Numer, umrch.WartNetto, umrch.Zaplacono, swbio.Nazwisko "
                           "FROM umrch, umumo, swbio WHERE umrch.Indrum = umumo.Indrum AND umrch.Numumo = umumo.Numer "
                           "AND umumo.Indbio = swbio.Indbio AND umrch.Indrum = ?");
        if (!poprawa)
            sql += QStringLiteral(" AND ") + unpaidTest(QStringLiteral("umrch"), QStringLiteral("WartNetto"));
        sql += QStringLiteral(" ORDER BY umrch.rok, umrch.miesiac, Val(umrch.Numer), umrch.Numer");
    }
    QVector<RozliczanyWpis> out;
    if (sql.isEmpty())
        return out;
    Statement st(db, sql);
    st.bindAll(params);
    while (st.step()) {
        const std::optional<Currency> rest = remaining(st.value(2), st.value(3));
        // The text is the shown number (Numdok for purchases), two spaces, the remainder with two
        // decimals (empty when there is no value), two spaces and the symbol or surname in
        // brackets.
        out.append({st.value(0), st.value(1).toString() + QStringLiteral("  ")
                                     + (rest ? rest->format(2, false) : QString()) + QStringLiteral("  [")
                                     + st.value(4).toString() + QLatin1Char(']')});
    }
    return out;
}

bool RozliczanyOtwarty(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer)
{
    QString table, reg, value;
    if (rodzaj == QLatin1String("SPR"))
        table = QStringLiteral("fadok"), reg = QStringLiteral("Indrsp"), value = QStringLiteral("WartBrutto");
    else if (rodzaj == QLatin1String("ZAK"))
        table = QStringLiteral("zadok"), reg = QStringLiteral("Indrza"), value = QStringLiteral("WartBrutto");
    else if (rodzaj == QLatin1String("RUM"))
        table = QStringLiteral("umrch"), reg = QStringLiteral("Indrum"), value = QStringLiteral("WartNetto");
    else
        return false;
    // Table and column names come only from the fixed branches above; only the register and the
    // number are bound.
    Statement st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND Numer = ? AND %3")
                         .arg(table, reg, unpaidTest(table, value)));
    st.bindAll({rejestr, numer});
    return st.step() && st.value(0).toLongLong() > 0;
}

bool RozliczanyDokumentCzytaj(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer,
                              RozliczanyDokument &out)
{
    QString sql, tail;
    const bool rum = rodzaj == QLatin1String("RUM");
    if (rodzaj == QLatin1String("SPR")) {
        // The title starts with the document's own kind; for RUM it is the literal 'Rachunek'. The
        // tail query takes the invoice's first item, ordered by wskkor, for SPR, the purchase's
        // own Dotyczy for ZAK and the contract's Przedmiot for RUM.
        sql = QStringLiteral("SELECT WartBrutto, Zaplacono, Indkon, Nazkon, Adrkon, Inddok, Numer, Datawyst "
                             "FROM fadok WHERE Indrsp = ? AND Numer = ?");
        tail = QStringLiteral("SELECT Nazwa FROM fapoz WHERE Indrsp = ? AND Numer = ? AND Pozycja = 1 "
                              "ORDER BY wskkor");
    } else if (rodzaj == QLatin1String("ZAK")) {
        sql = QStringLiteral("SELECT WartBrutto, Zaplacono, Indkon, Nazkon, Adrkon, Inddok, Numdok, Data "
                             "FROM zadok WHERE Indrza = ? AND Numer = ?");
        tail = QStringLiteral("SELECT Dotyczy FROM zadok WHERE Indrza = ? AND Numer = ?");
    } else if (rum) {
        sql = QStringLiteral("SELECT umrch.WartNetto, umrch.Zaplacono, swbio.Indbio, "
                             "swbio.Nazwisko || ' ' || ifnull(swbio.Imie, ''), "
                             "ifnull(swbio.Kod, '') || ' ' || ifnull(swbio.Miejscowosc, '') || ' ' || "
                             "ifnull(swbio.ulica, '') || ' ' || ifnull(swbio.Nrdomu, ''), 'Rachunek', umrch.Numer, "
                             "umrch.Data FROM umrch, umumo, swbio WHERE umrch.Indrum = ? AND umrch.Numer = ? "
                             "AND umrch.Indrum = umumo.Indrum AND umrch.Numumo = umumo.Numer "
                             "AND umumo.Indbio = swbio.Indbio");
        tail = QStringLiteral("SELECT umumo.Przedmiot FROM umrch, umumo WHERE umrch.Indrum = ? AND umrch.Numer = ? "
                              "AND umrch.Indrum = umumo.Indrum AND umrch.Numumo = umumo.Numer");
    } else {
        return false;
    }
    {
        Statement st(db, sql);
        st.bindAll({rejestr, numer});
        if (!st.step())
            return false;
        // out is reset only once the row is found, so a missing document leaves the caller's value
        // untouched.
        out = RozliczanyDokument();
        out.doZaplaty = remaining(st.value(0), st.value(1));
        out.indkon = st.value(2).toLongLong();
        out.nazwa = st.value(3).toString();
        out.adres = st.value(4).toString();
        out.tytul = st.value(5).toString() + QStringLiteral(" Nr ") + st.value(6).toString()
                    + QStringLiteral(" z dnia ") + dateText(st.value(7));
    }
    {
        Statement st(db, tail);
        st.bindAll({rejestr, numer});
        // Only the tail's first row is used; without one, the title ends at the date.
        if (st.step())
            out.tytul += QStringLiteral(" - ") + st.value(0).toString();
    }
    // 252 characters plus "..." keeps the title at 255.
    if (out.tytul.size() > 255)
        out.tytul = out.tytul.left(252) + QStringLiteral("...");
    return true;
}

QVariant ZaplaconoRozliczanego(Database &db, const QString &rodzaj, qint64 rejestr, const QString &numer)
{
    QString sql;
    if (rodzaj == QLatin1String("SPR"))
        sql = QStringLiteral("SELECT Zaplacono FROM fadok WHERE Indrsp = ? AND Numer = ?");
    else if (rodzaj == QLatin1String("ZAK"))
        sql = QStringLiteral("SELECT Zaplacono FROM zadok WHERE Indrza = ? AND Numer = ?");
    else if (rodzaj == QLatin1String("RUM"))
        sql = QStringLiteral("SELECT Zaplacono FROM umrch WHERE Indrum = ? AND Numer = ?");
    else
        return QVariant();
    Statement st(db, sql);
    st.bindAll({rejestr, numer});
    // An invalid QVariant means no such document; a found document with nothing paid gives its
    // stored Null.
    return st.step() ? st.value(0) : QVariant();
}

} // namespace lumo
