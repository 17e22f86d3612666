// Proposing the next number in a register of 100,000 cash documents: the
// average time of one proposal with the numbering indexes, and without the
// indexes on the numbers' values for comparison.
#include "benchutil.h"
#include "core/database.h"
#include "core/schema.h"
#include "engine/registers/numbering.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace lumo;
using benchutil::NewSchemaDatabase;

namespace {

// The indexes on the numbers' values, as the schema names them.
const char *kValueIndexesSql = R"(
CREATE INDEX kadok_NumerOkres ON kadok (indrka, rok, miesiac, CAST(Numer AS INTEGER));
CREATE INDEX kadok_NumerRok ON kadok (indrka, rok, CAST(Numer AS INTEGER));
)";

double averageMicroseconds(Database &db, qint64 reg, const QDate &date, int calls, QString &number)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        number = NumerNastepny(db, QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"), reg, date);
    return double(t.nsecsElapsed()) / calls / 1000.0;
}

void measure(Database &db, qint64 reg, const char *what, int calls)
{
    const QDate date(2021, 12, 15);
    for (bool monthly : {true, false}) {
        db.execute(QStringLiteral("UPDATE swrka SET NumMiesieczna = ? WHERE indrka = ?"), {monthly, reg});
        QString number;
        const double us = averageMicroseconds(db, reg, date, calls, number);
        std::printf("%-28s %-8s numbering: %9.1f us per proposal (%d calls, proposes %s)\n", what,
                    monthly ? "monthly" : "yearly", us, calls, qPrintable(number));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = NewSchemaDatabase(dir.filePath(QStringLiteral("bench.mdb")));
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, NumAuto, NumMiesieczna, NumSzablon) "
                               "VALUES ('Kasa', 1, 1, 'Numer/Miesiąc/Rok[4]')"));
    const qint64 reg = db->lastInsertId();

    // 100,000 documents over nine years, about 926 a month, numbered monthly.
    const int documents = 100000;
    const int months = 9 * 12;
    db->begin();
    {
        Statement ins(*db, QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok) "
                                          "VALUES (?, ?, ?, ?, ?, 'KP')"));
        for (int i = 0; i < documents; ++i) {
            const int m = i * months / documents;
            const int first = m * documents / months;
            const QDate date(2013 + m / 12, m % 12 + 1, 1 + (i - first) % 28);
            ins.reset();
            ins.bindAll({reg, NumberUtworz(i - first + 1, date, QStringLiteral("Numer/Miesiąc/Rok[4]")), date,
                         date.month(), date.year()});
            ins.step();
        }
    }
    db->commit();
    std::printf("register of %d documents\n", documents);

    // No ANALYZE: a user's file has no statistics, so the planner must find
    // the value indexes on its own.
    measure(*db, reg, "with the value indexes", 20000);

    db->executeScript(QStringLiteral("DROP INDEX kadok_NumerOkres; DROP INDEX kadok_NumerRok"));
    measure(*db, reg, "without them (scan)", 50);
    db->executeScript(QString::fromUtf8(kValueIndexesSql));

    // The worst case of the search for a free number: yearly numbering under
    // "Numer" (no year in the number) at the start of a new year, when every
    // number from 1 on is taken in earlier years. Each taken number costs one
    // probe of the (register, number) index.
    db->execute(QStringLiteral("INSERT INTO swrka (nazwa, NumAuto, NumMiesieczna, NumSzablon) "
                               "VALUES ('Kasa 2', 1, 0, 'Numer')"));
    const qint64 yearless = db->lastInsertId();
    db->execute(QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok) "
                               "SELECT ?, CAST(rowid AS TEXT), data, miesiac, rok, Inddok FROM kadok "
                               "WHERE indrka = ? AND rok < 2021"),
                {yearless, reg});
    {
        QString number;
        const double us = averageMicroseconds(*db, yearless, QDate(2021, 1, 2), 5, number);
        std::printf("%-28s first of a new year, all numbers taken before: %9.1f us (proposes %s)\n",
                    "template Numer, yearly", us, qPrintable(number));
    }
    return 0;
}
