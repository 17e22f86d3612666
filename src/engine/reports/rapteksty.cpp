/*
 * Reads the database rows behind printout texts: a user's full name, a register's record, a
 * document's place in its report, and the summed totals over a register's reports. Each function
 * opens its own Recordset with bound values. Each returns an empty or default result when a key
 * does not convert or no row comes back. RejestrWaluta reuses RejestrCzytaj, and
 * ZestawienieRaportow hands its sums to SaldoKoncowe for the closing balance.
 */
#include "engine/reports/rapteksty.h"

#include "core/database.h"
#include "core/recordset.h"
#include "engine/registers/documentorder.h"
#include "engine/registers/reportsums.h"

namespace lumo {

QString OsobaNazwisko(Database &db, const QVariant &userKey)
{
    // A null or invalid key gives the empty text without a query.
    if (userKey.isNull() || !userKey.isValid())
        return QString();
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT Imie, nazwisko FROM dboso WHERE Indoso = ?"), {userKey.toString()});
    if (rs.eof())
        return QString();
    return rs.text(QStringLiteral("Imie")) + QLatin1Char(' ') + rs.text(QStringLiteral("nazwisko"));
}

RejestrOpis RejestrCzytaj(Database &db, const QVariant &registerKey)
{
    RejestrOpis r;
    bool ok = false;
    // The key must convert to a whole number; a text such as "abc" leaves ok false and returns the
    // default record with found false.
    const qint64 key = registerKey.toLongLong(&ok);
    if (!ok)
        return r;
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT nazwa, waluta, AutoRaport FROM swrka WHERE indrka = ?"), {key});
    if (rs.eof())
        return r;
    r.found = true;
    r.nazwa = rs.text(QStringLiteral("nazwa"));
    r.waluta = rs.text(QStringLiteral("waluta"));
    r.autoRaport = rs.boolean(QStringLiteral("AutoRaport"));
    return r;
}

QString RejestrWaluta(Database &db, const QVariant &registerKey) { return RejestrCzytaj(db, registerKey).waluta; }

QString RaportNumerPoz(Database &db, const QVariant &registerKey, const QString &numer)
{
    bool ok = false;
    const qint64 key = registerKey.toLongLong(&ok);
    if (!ok)
        return QString();
    Recordset rs(db);
    // LIMIT 1 takes the first matching row's report number; an empty Numrap means the document is
    // in no report.
    rs.open(QStringLiteral("SELECT Numrap FROM kadok WHERE indrka = ? AND Numer = ? LIMIT 1"), {key, numer});
    if (rs.eof())
        return QString();
    const QString raport = rs.text(QStringLiteral("Numrap"));
    if (raport.isEmpty())
        return QString();
    QString text = raport;
    // Lists every document of that report in DocumentOrderSorted order and counts from 1 until the
    // document's number matches. For example, the third row matching gives " poz.3". If no row
    // matches, the loop ends and the bare report number stays.
    rs.open(QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ? AND Numrap = ? ORDER BY ") + DocumentOrderSorted(),
            {key, raport});
    for (int poz = 1; !rs.eof(); rs.moveNext(), ++poz) {
        if (rs.text(QStringLiteral("Numer")) == numer) {
            text += QStringLiteral(" poz.") + QString::number(poz);
            break;
        }
    }
    return QStringLiteral("Nr raportu:  ") + text;
}

ZestawienieSumy ZestawienieRaportow(Database &db, const QVariant &registerKey, const QDate &od, const QDate &do_)
{
    ZestawienieSumy s;
    s.od = od;
    s.do_ = do_;
    QString sql = QStringLiteral("SELECT data, SaldoPocz, SumaMa, SumaWn FROM karap WHERE indrka = ?");
    QVariantList values{registerKey.toLongLong()};
    // A date bound is added only when valid and is compared as ISO text, whose character order
    // matches date order.
    if (od.isValid()) {
        sql += QStringLiteral(" AND data >= ?");
        values << od.toString(Qt::ISODate);
    }
    if (do_.isValid()) {
        sql += QStringLiteral(" AND data <= ?");
        values << do_.toString(Qt::ISODate);
    }
    sql += QStringLiteral(" ORDER BY ") + DocumentOrder();
    Recordset rs(db);
    rs.open(sql, values);
    for (; !rs.eof(); rs.moveNext()) {
        // The post-increment makes only the first row, in DocumentOrder, see 0. That row supplies
        // the opening balance, and also the start date when none was given.
        if (s.raporty++ == 0) {
            s.stanPocz = rs.currency(QStringLiteral("SaldoPocz"));
            if (!s.od.isValid())
                s.od = rs.date(QStringLiteral("data"));
        }
        // Without an upper bound, each row overwrites the end date, so the last report's date
        // remains.
        if (!do_.isValid())
            s.do_ = rs.date(QStringLiteral("data"));
        s.wplaty += rs.currency(QStringLiteral("SumaMa"));
        s.wyplaty += rs.currency(QStringLiteral("SumaWn"));
    }
    // With no rows the counts and sums stay zero and the closing balance is computed from zeros.
    s.stanKonc = SaldoKoncowe(s.stanPocz, s.wyplaty, s.wplaty);
    return s;
}

} // namespace lumo
