#pragma once
// A file with the real schema and the periods January to March 2024, for the
// month closing and the consistency test: registers, documents and reports
// written straight into the tables (a receipt carries its amount in Ma, a
// payment in Wn), and a register whose chain is broken in every way the
// consistency test finds.
#include "common/schemadb.h"
#include "core/currency.h"
#include "core/database.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zamkniecietest {

// An amount as stored ("10,50"); Null for nullptr.
inline QVariant kwota(const char *s)
{
    if (!s)
        return QVariant();
    return QVariant::fromValue(*lumo::Currency::parse(QString::fromLatin1(s)));
}

// A stored amount as plain text; "Null" for none.
inline QString kwotaTekst(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return lumo::Currency::fromRaw(v.toLongLong()).toPlainString();
}

struct Kasa {
    lumotest::SchemaDatabase sd;
    lumo::Database &db;
    Kasa() : db(*sd.db)
    {
        for (int m = 1; m <= 3; ++m)
            db.execute(
                QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (?, 2024, ?)"),
                {m, QStringList{QStringLiteral("Styczeń"), QStringLiteral("Luty"), QStringLiteral("Marzec")}[m - 1]});
    }
    qint64 rejestr(const QString &nazwa)
    {
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta) VALUES (?, 'S', 'PLN')"), {nazwa});
        return db.lastInsertId();
    }
    void dok(qint64 reg, const QString &rodzaj, const QString &numer, int miesiac, const char *pocz, const char *ile,
             const char *konc, const QString &numrap = QString())
    {
        const bool kp = rodzaj == QLatin1String("KP");
        db.execute(
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                           "Wn, SaldoKonc, Numrap) VALUES (?, ?, ?, ?, 2024, ?, 1, ?, ?, ?, ?, ?)"),
            {reg, numer, QDate(2024, miesiac, 10), miesiac, rodzaj, kwota(pocz), kp ? kwota(ile) : QVariant(),
             kp ? QVariant() : kwota(ile), kwota(konc), numrap.isEmpty() ? QVariant() : QVariant(numrap)});
    }
    void raport(qint64 reg, const QString &numer, int miesiac, const char *pocz, const char *wn, const char *ma,
                const char *konc)
    {
        db.execute(QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, SaldoPocz, SumaWn, SumaMa, "
                                  "SaldoKonc) VALUES (?, ?, ?, ?, 2024, ?, ?, ?, ?)"),
                   {reg, numer, QDate(2024, miesiac, 28), miesiac, kwota(pocz), kwota(wn), kwota(ma), kwota(konc)});
    }
    qint64 zamkniete(const QString &tabela, int miesiac)
    {
        return db
            .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE miesiac = ? AND wskzam <> 0").arg(tabela), {miesiac})
            .toLongLong();
    }
    QString pole(const QString &tabela, qint64 reg, const QString &numer, const QString &kolumna)
    {
        const QVariant v = db.scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE indrka = ? AND Numer = ?").arg(kolumna, tabela), {reg, numer});
        return kolumna == QLatin1String("Numrap") ? (v.isNull() ? QStringLiteral("Null") : v.toString())
                                                  : kwotaTekst(v);
    }
    // A file whose documents carry the closed marks old files hold (-1, 2, 5
    // besides 0 and 1): December 2023 closed with 5; January 2024 closed with
    // -1 and 2 and one document open; February closed with 2; March open; April
    // (no period row) closed with 5; May and June 2025 (no period rows) one
    // closed, one open.
    void stareZnaczniki()
    {
        db.execute(QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (12, 2023, 'Grudzień')"));
        const qint64 a = rejestr(QStringLiteral("A"));
        const qint64 b = rejestr(QStringLiteral("B"));
        struct D {
            qint64 reg;
            int rok, miesiac, wskzam;
        };
        const QList<D> docs{{a, 2023, 12, 5}, {b, 2023, 12, 5}, {a, 2024, 1, -1}, {b, 2024, 1, 2},
                            {a, 2024, 1, 2},  {b, 2024, 1, 0},  {a, 2024, 2, 2},  {a, 2024, 3, 0},
                            {b, 2024, 3, 0},  {b, 2024, 4, 5},  {a, 2025, 5, 1},  {a, 2025, 6, 0}};
        int nr = 0;
        for (const D &d : docs)
            db.execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, wskzam) "
                                      "VALUES (?, ?, '2024-01-10', ?, ?, 'KP', 1, ?)"),
                       {d.reg, QString::number(++nr), d.miesiac, d.rok, d.wskzam});
    }
    // `n` receipts of 1.00 in register `reg`, numbered 1, 2, ..., without
    // balances, document i in month `miesiac(i)`, in one transaction.
    void wplaty(qint64 reg, int n, const std::function<int(int)> &miesiac)
    {
        lumo::Transaction t(db);
        for (int i = 1; i <= n; ++i)
            dok(reg, QStringLiteral("KP"), QString::number(i), miesiac(i), nullptr, "1", nullptr);
        t.commit();
    }
    // Two registers with documents in January and February, reports in January.
    void dwaMiesiace(qint64 &a, qint64 &b)
    {
        a = rejestr(QStringLiteral("Kasa A"));
        b = rejestr(QStringLiteral("Kasa B"));
        dok(a, QStringLiteral("KP"), QStringLiteral("1"), 1, "0", "10", "10");
        dok(a, QStringLiteral("KP"), QStringLiteral("2"), 1, "10", "10", "20");
        dok(b, QStringLiteral("KP"), QStringLiteral("1"), 1, "0", "5", "5");
        dok(a, QStringLiteral("KP"), QStringLiteral("3"), 2, "20", "1", "21");
        dok(b, QStringLiteral("KP"), QStringLiteral("2"), 2, "5", "1", "6");
        raport(a, QStringLiteral("1"), 1, "0", nullptr, "20", "20");
        raport(b, QStringLiteral("1"), 1, "0", nullptr, "5", "5");
    }

    // A register whose chain, report sums, report balances and report links
    // are all broken once; documents 9 and 10 check the numeric order. Its
    // findings are kUstaleniaZepsutego.
    qint64 zepsuty(const QString &nazwa)
    {
        const qint64 r = rejestr(nazwa);
        dok(r, QStringLiteral("KP"), QStringLiteral("1/01/24"), 1, "0", "100", "100", QStringLiteral("1/01/24"));
        dok(r, QStringLiteral("KP"), QStringLiteral("10/01/24"), 1, "70", "5", "75", QStringLiteral("7/01/24"));
        dok(r, QStringLiteral("KW"), QStringLiteral("2/01/24"), 1, "100", "30", "60", QStringLiteral("1/01/24"));
        dok(r, QStringLiteral("KP"), QStringLiteral("9/01/24"), 1, "60", "10", "70", QStringLiteral("2/01/24"));
        raport(r, QStringLiteral("1/01/24"), 1, "0", nullptr, "100", "100");
        raport(r, QStringLiteral("2/01/24"), 1, "50", nullptr, "10", "60");
        return r;
    }
};

// What the consistency test finds in Kasa::zepsuty, as the user reads it.
inline const QString kUstaleniaZepsutego =
    QStringLiteral("KW 2/01/24 - błąd sald dokumentu (Pocz + Ma - Wn <> Konc)\r\n"
                   "KP 9/01/24 - błąd salda początkowego\r\n"
                   "RK 1/01/24 - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n"
                   "RK 2/01/24 - błąd salda początkowego raportu\r\n"
                   "KP 10/01/24 - wskazanie do nieistniejącego raportu nr 7/01/24\r\n");

} // namespace zamkniecietest
