#pragma once
// A database with the real schema, accounting periods of 2024, cash
// operations and one register, and the rows of the cash tables as text so
// that a test compares every row after each step.
#include "common/schemadb.h"

#include "engine/cashdocs/zapiszdokument.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace cashdocstest {

inline QString moneyText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return lumo::Currency::fromRaw(v.toLongLong()).toPlainString();
}

inline lumo::Currency amount(const char *text) { return *lumo::Currency::parse(QString::fromLatin1(text)); }

struct Kasa : lumotest::SchemaDatabase {
    qint64 reg = 0;
    // A register numbering "Numer" per year; flags as given.
    explicit Kasa(bool autoRaport = false, bool numEdycja = false, bool blokPopraw = false,
                  const QString &name = QStringLiteral("kasa.mdb"))
        : lumotest::SchemaDatabase(name)
    {
        for (int m = 1; m <= 12; ++m)
            db->execute(QStringLiteral("INSERT INTO dboko (miesiac, rok) VALUES (?, 2024)"), {m});
        db->execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj, Indwks) VALUES ('Wpłata', 'KP', 'A1')"));
        db->execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wypłata', 'KW')"));
        db->execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, NumEdycja, NumMiesieczna, "
                                   "NumSzablon, AutoRaport, BlokPopraw) VALUES ('Kasa główna', 'S', 'PLN', 1, ?, 0, "
                                   "'Numer', ?, ?)"),
                    {numEdycja ? 1 : 0, autoRaport ? 1 : 0, blokPopraw ? 1 : 0});
        reg = db->lastInsertId();
    }

    // A new document as the editor hands it over.
    lumo::DokumentKasowy nowy(const QString &kind, const QString &number, const QDate &date, const char *kwota,
                              const char *saldoPocz = "0") const
    {
        lumo::DokumentKasowy d;
        d.indrka = reg;
        d.Inddok = kind;
        d.Numer = number;
        d.data = date;
        d.Indopk = kind == QLatin1String("KP") ? 1 : 2;
        d.Dotyczy = QStringLiteral("Zaliczka");
        d.Nazkon = QStringLiteral("Jan Nowak\r\n00-001 Warszawa");
        if (saldoPocz)
            d.SaldoPocz = amount(saldoPocz);
        if (kwota) {
            d.Kwota = amount(kwota);
            const lumo::Currency open = d.SaldoPocz.value_or(lumo::Currency());
            d.SaldoKonc = kind == QLatin1String("KP") ? open + *d.Kwota : open - *d.Kwota;
        }
        d.numerEdytowalny = false;
        return d;
    }

    // The stored document loaded for correction, as PoprawKADOK fills the
    // editor, with what it read: the row of the number, or the row `rowid`
    // (as the list hands it over; two documents may share a number).
    lumo::DokumentKasowy popraw(const QString &number, qint64 rowid = 0) const
    {
        const QString which =
            rowid > 0 ? QStringLiteral("indrka = ? AND rowid = ?") : QStringLiteral("indrka = ? AND Numer = ?");
        const QVariantList key{reg, rowid > 0 ? QVariant(rowid) : QVariant(number)};
        lumo::Statement st(*db, QStringLiteral("SELECT Inddok, data, Indopk, SaldoPocz, Ma, Wn, Numrap, ZRodzaj, "
                                               "ZRejestr, ZNumer, Dotyczy, Nazkon FROM kadok WHERE ")
                                    + which);
        st.bindAll(key);
        if (!st.step())
            return {};
        lumo::DokumentKasowy d;
        d.indrka = reg;
        d.poprawa = true;
        d.Numer = d.PoprawNumer = number;
        d.Inddok = st.value(0).toString();
        d.data = QDate::fromString(st.value(1).toString().left(10), Qt::ISODate);
        d.Indopk = st.value(2);
        d.SaldoPocz = lumo::Currency::fromRaw(st.value(3).toLongLong());
        const QVariant a = d.Inddok == QLatin1String("KP") ? st.value(4) : st.value(5);
        d.Kwota = lumo::Currency::fromRaw(a.toLongLong());
        d.PoprawNumrap = st.value(6).toString();
        d.ZRodzaj = st.value(7).toString();
        d.ZRejestr = st.value(8);
        d.ZNumer = st.value(9).toString();
        d.Dotyczy = st.value(10).toString();
        d.Nazkon = st.value(11).toString();
        setAmount(d, *d.Kwota);
        // The row as the editor reads it, checked by the save.
        lumo::Recordset rs(*db);
        rs.open(rowid > 0 ? QStringLiteral("SELECT rowid, * FROM kadok WHERE ") + which
                          : QStringLiteral("SELECT * FROM kadok WHERE ") + which,
                key);
        d.odczyt = lumo::ObrazDokumentuKasowego(rs);
        d.odczytOtwarcie = lumo::ObrazOtwarciaDokumentu(rs);
        return d;
    }
    // The amount as typed, with the closing balance the editor shows.
    static void setAmount(lumo::DokumentKasowy &d, lumo::Currency kwota)
    {
        d.Kwota = kwota;
        const lumo::Currency open = d.SaldoPocz.value_or(lumo::Currency());
        d.SaldoKonc = d.Inddok == QLatin1String("KP") ? open + kwota : open - kwota;
    }

    // "Numer date kind SaldoPocz +Ma -Wn =SaldoKonc [Numrap]" of every
    // document of the register, in document order.
    QStringList rows(qint64 registerKey = 0) const
    {
        QStringList out;
        lumo::Statement st(*db, QStringLiteral("SELECT Numer, data, Inddok, SaldoPocz, Ma, Wn, SaldoKonc, Numrap, "
                                               "ZRodzaj, ZNumer FROM kadok WHERE indrka = ? ORDER BY rok, miesiac, "
                                               "CAST(Numer AS INTEGER), Numer, rowid"));
        st.bind(1, registerKey ? registerKey : reg);
        while (st.step()) {
            QString r = st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString().left(10) + QLatin1Char(' ')
                        + st.value(2).toString() + QLatin1Char(' ') + moneyText(st.value(3));
            if (!st.value(4).isNull())
                r += QStringLiteral(" +") + moneyText(st.value(4));
            if (!st.value(5).isNull())
                r += QStringLiteral(" -") + moneyText(st.value(5));
            r += QStringLiteral(" =") + moneyText(st.value(6));
            r += QStringLiteral(" [") + st.value(7).toString() + QLatin1Char(']');
            if (!st.value(8).toString().isEmpty())
                r += QLatin1Char(' ') + st.value(8).toString() + QLatin1Char(':') + st.value(9).toString();
            out << r;
        }
        return out;
    }
    // "Numer date SaldoPocz +SumaMa -SumaWn =SaldoKonc Numerod-Numerdo" of the register's reports.
    QStringList reports() const
    {
        QStringList out;
        lumo::Statement st(*db, QStringLiteral("SELECT Numer, data, SaldoPocz, SumaMa, SumaWn, SaldoKonc, Numerod, "
                                               "Numerdo FROM karap WHERE indrka = ? ORDER BY rowid"));
        st.bind(1, reg);
        while (st.step())
            out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString().left(10) + QLatin1Char(' ')
                       + moneyText(st.value(2)) + QStringLiteral(" +") + moneyText(st.value(3)) + QStringLiteral(" -")
                       + moneyText(st.value(4)) + QStringLiteral(" =") + moneyText(st.value(5)) + QLatin1Char(' ')
                       + st.value(6).toString() + QLatin1Char('-') + st.value(7).toString();
        return out;
    }
    // The registers' numbering settings made unreadable, as a damaged file
    // would leave them: swrka keeps every column but the template.
    void breakNumbering() const
    {
        QStringList columns;
        lumo::Statement st(*db, QStringLiteral("PRAGMA table_info(swrka)"));
        while (st.step())
            if (st.value(1).toString().compare(QLatin1String("NumSzablon"), Qt::CaseInsensitive) != 0)
                columns << st.value(1).toString();
        db->executeScript(QStringLiteral("ALTER TABLE swrka RENAME TO swrka_bez_szablonu; "
                                         "CREATE VIEW swrka AS SELECT %1 FROM swrka_bez_szablonu;")
                              .arg(columns.join(QStringLiteral(", "))));
    }
    // Every row of the tables a save may touch, to show a refusal changed nothing.
    QString snapshot() const
    {
        QStringList all;
        for (const char *table : {"kadok", "karap", "fadok", "zadok", "umrch"}) {
            lumo::Statement st(*db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            while (st.step()) {
                QStringList cells;
                for (int i = 0; i < st.columnCount(); ++i)
                    cells << st.value(i).toString();
                all << QLatin1String(table) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
            }
        }
        return all.join(QLatin1Char('\n'));
    }
};

// A day of the fixture's year 2024 (March unless told).
inline QDate d(int day, int month = 3) { return QDate(2024, month, day); }

// The saves' surroundings: user "AD", on 10 March 2024 at noon.
inline lumo::ZapisOtoczenie env()
{
    lumo::ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    e.now = QDateTime(d(10), QTime(12, 0));
    return e;
}

} // namespace cashdocstest
