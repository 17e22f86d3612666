#pragma once
// A register with three documents and the helpers of the cash report tests,
// shared by the engine's tests and the windows' tests.
#include "common/questionscript.h"
#include "common/schemadb.h"
#include "core/currency.h"
#include "core/database.h"
#include "engine/cashreports/raportkasowy.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace raportytest {

using namespace lumo;

inline QVariant money(const char *s)
{
    if (!s)
        return QVariant();
    return QVariant::fromValue(*Currency::parse(QString::fromLatin1(s)));
}

inline QString show(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return v.toString();
}

inline QString amount(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    return Currency::fromRaw(v.toLongLong()).toPlainString();
}

// A register with three documents of January 2024:
// 1 KP 100 (0 -> 100), 2 KW 30 (100 -> 70), 3 KP 50 (70 -> 120).
struct Kasa {
    lumotest::SchemaDatabase sd;
    Database &db;
    qint64 reg = 0;
    Kasa(bool blokPopraw = false) : db(*sd.db)
    {
        for (int m = 1; m <= 3; ++m)
            db.execute(QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (?, 2024, 'M')"), {m});
        db.execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP')"));
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, BlokPopraw, NumAuto, NumEdycja, "
                                  "NumSzablon) VALUES ('Kasa', 'S', 'PLN', ?, 1, 1, 'Numer')"),
                   {blokPopraw});
        reg = db.lastInsertId();
        dok("KP", "1", 10, "0", "100", "100");
        dok("KW", "2", 11, "100", "30", "70");
        dok("KP", "3", 12, "70", "50", "120");
    }
    void dok(const QString &rodzaj, const QString &numer, int dzien, const char *pocz, const char *kwota,
             const char *konc)
    {
        const bool kp = rodzaj == QLatin1String("KP");
        db.execute(
            QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                           "Wn, SaldoKonc, Numrap) VALUES (?, ?, ?, 1, 2024, ?, 1, ?, ?, ?, ?, '')"),
            {reg, numer, QDate(2024, 1, dzien), rodzaj, money(pocz), kp ? money(kwota) : QVariant(),
             kp ? QVariant() : money(kwota), money(konc)});
    }
    RaportKasowy raport(const QString &numer, const QString &numerdo, const QString &popraw = QString())
    {
        RaportKasowy r;
        r.indrka = reg;
        r.Numer = numer;
        r.data = QDate(2024, 1, 31);
        r.Numerdo = numerdo;
        r.dataod = QDate(2024, 1, 1);
        r.datado = QDate(2024, 1, 31);
        r.PoprawNumer = popraw;
        // These cases try the report's own rules: the row as an editor read
        // it is not compared (the guard's own cases read it: TstDrugieStanowisko).
        r.odczyt = RowImage::Unchecked();
        return r;
    }
    // The save answering its questions from q (none planned: a question
    // fails the test).
    RaportWynik zapisz(const RaportKasowy &r, lumotest::QuestionScript &q)
    {
        RaportOtoczenie env;
        env.userKey = QStringLiteral("AD");
        env.now = QDateTime(QDate(2024, 2, 1), QTime(12, 0));
        const RaportWynik w = q.run([&](const Answers &a) { return ZapiszRaport(db, r, env, a); });
        q.verifyDone();
        return w;
    }
    RaportWynik zapisz(const RaportKasowy &r)
    {
        lumotest::QuestionScript none;
        return zapisz(r, none);
    }
    // "numer: Numerod-Numerdo pocz/ma/wn/konc" per report, in number order.
    QString raporty()
    {
        QStringList out;
        Statement st(db,
                     QStringLiteral("SELECT Numer, Numerod, Numerdo, SaldoPocz, SumaMa, SumaWn, SaldoKonc FROM karap "
                                    "WHERE indrka = ? ORDER BY CAST(Numer AS INTEGER)"));
        st.bind(1, reg);
        while (st.step())
            out << QStringLiteral("%1: %2-%3 %4/%5/%6/%7")
                       .arg(show(st.value(0)), show(st.value(1)), show(st.value(2)), amount(st.value(3)),
                            amount(st.value(4)), amount(st.value(5)), amount(st.value(6)));
        return out.join(QStringLiteral("; "));
    }
    // The report number of documents 1, 2, 3 ("-" for unassigned).
    QString numrap()
    {
        QStringList out;
        Statement st(db, QStringLiteral("SELECT Numrap FROM kadok WHERE indrka = ? ORDER BY CAST(Numer AS INTEGER)"));
        st.bind(1, reg);
        while (st.step())
            out << (st.value(0).toString().isEmpty() ? QStringLiteral("-") : st.value(0).toString());
        return out.join(QLatin1Char(','));
    }
    QString stan() { return raporty() + QStringLiteral(" | ") + numrap(); }
};

} // namespace raportytest
