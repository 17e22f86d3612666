// The dictionaries' procedures without windows: refused input with the
// message the user reads, duplicate keys, the refusal to delete an entry
// still used, an entry deleted meanwhile and the next-period proposal (the
// windows: contractors/tst_slownikiokna.cpp).
#include "engine/contractors/slownik.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/database.h"

#include <QTest>

using namespace lumo;

namespace {

// This looks up a dictionary's descriptor by its window name. Q_ASSERT fires only in debug builds,
// so each name used in these tests must be known.
const SlownikOpis &opis(const QString &okno)
{
    const SlownikOpis *d = SlownikOpisOkna(okno);
    Q_ASSERT(d);
    return *d;
}

// Each pair is copied so that test rows can give their values as a QVariantMap column.
SlownikWartosci jakWartosci(const QVariantMap &m)
{
    SlownikWartosci v;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// The table name is appended unquoted, so only descriptor table names are passed in.
qint64 rows(Database &db, const QString &tabela)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toLongLong();
}

} // namespace

class TstSlowniki : public QObject {
    Q_OBJECT
private slots:
    // Bad input: refused with the message, nothing written.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("okno");
        QTest::addColumn<QVariantMap>("wartosci");
        QTest::addColumn<QString>("komunikat");
        QTest::newRow("term not a whole number")
            << "sloSWDNI" << QVariantMap{{"Inddni", "dwa"}, {"nazwa", "Dwa dni"}}
            << "Pole [Dni płatności] musi zawierać liczbę całkowitą dni (na przykład 14). Popraw dane i spróbuj "
               "ponownie.";
        QTest::newRow("month 13") << "sloDBOKO" << QVariantMap{{"miesiac", 13}, {"rok", 2024}, {"nazwa", "Trzynasty"}}
                                  << "Miesiąc musi być liczbą od 1 do 12.";
        QTest::newRow("year 1800") << "sloDBOKO" << QVariantMap{{"miesiac", 1}, {"rok", 1800}, {"nazwa", "Styczeń"}}
                                   << "Rok musi być liczbą od 1900 do 9999.";
        QTest::newRow("group without a name") << "sloSWGKO" << QVariantMap{{"nazwa", ""}}
                                              << "Wymagane jest wprowadzenie danych do pola [NAZWA GRUPY "
                                                 "KONTRAHENTÓW]. Wprowadź dane i spróbuj ponownie.";
        // This is one character over the 20 allowed. The message names the column, the limit and
        // the length given.
        QTest::newRow("group name too long")
            << "sloSWGKO" << QVariantMap{{"nazwa", QString(21, QLatin1Char('x'))}}
            << "Pole 'swgko.nazwa' jest za małe, aby przyjąć wprowadzane dane (najwyżej 20 znaków, podano 21). "
               "Wprowadź mniej danych.";
    }
    void refusedInput()
    {
        QFETCH(QString, okno);
        QFETCH(QVariantMap, wartosci);
        QFETCH(QString, komunikat);
        // Each data row gets a fresh schema database, so a row count of 0 proves the refused save
        // wrote nothing. The true argument marks a new entry; changedEntryGoneMeanwhile passes
        // false for a change.
        lumotest::SchemaDatabase sd;
        const SlownikOpis &d = opis(okno);
        const SlownikWartosci v = jakWartosci(wartosci);
        const SlownikWynik w = SlownikZapisz(*sd.db, d, true, v, RowImage::Unchecked());
        QVERIFY(!w.ok);
        QCOMPARE(w.komunikat, komunikat);
        QCOMPARE(rows(*sd.db, d.tabela), 0);
    }

    // A typed key already stored: the save throws 3022 with the key named.
    void duplicateKey_data()
    {
        QTest::addColumn<QString>("okno");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QVariantMap>("wartosci");
        QTest::addColumn<QString>("komunikat");
        QTest::newRow("payment terms") << "sloSWDNI"
                                       << "INSERT INTO swdni (Inddni, nazwa) VALUES (30, 'Miesiąc')"
                                       << QVariantMap{{"Inddni", "30"}, {"nazwa", "Inny"}}
                                       << "Termin płatności 30 dni już istnieje.";
        // The marker key is the pair Indprg and Indwks. The seed holds symbol "A" for program
        // "LU", which the save appears to fill in itself, since the values give only Indwks.
        QTest::newRow("markers") << "sloSWWKS"
                                 << "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'Stary')"
                                 << QVariantMap{{"Indwks", "A"}, {"nazwa", "Inny"}}
                                 << "Wyróżnik księgowy o symbolu „A” już istnieje.";
        QTest::newRow("periods") << "sloDBOKO"
                                 << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (1, 2005, 'Styczeń')"
                                 << QVariantMap{{"miesiac", 1}, {"rok", 2005}, {"nazwa", "Inny"}}
                                 << "Okres 1.2005 już istnieje.";
    }
    void duplicateKey()
    {
        QFETCH(QString, okno);
        QFETCH(QString, seed);
        QFETCH(QVariantMap, wartosci);
        QFETCH(QString, komunikat);
        // The seed row makes the table start with one entry. Afterwards there is still one entry
        // and no row named 'Inny', so the refused insert left nothing behind.
        lumotest::SchemaDatabase sd(QStringLiteral("test.mdb"), seed);
        const SlownikOpis &d = opis(okno);
        const SlownikWartosci v = jakWartosci(wartosci);
        try {
            SlownikZapisz(*sd.db, d, true, v, RowImage::Unchecked());
            QFAIL("a duplicate key was stored");
        } catch (const Error &e) {
            QCOMPARE(e.error().number, long(ErrNo::DuplicateKey));
            QCOMPARE(e.error().description, komunikat);
        }
        QCOMPARE(rows(*sd.db, d.tabela), 1);
        QCOMPARE(sd.db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nazwa = 'Inny'").arg(d.tabela)).toInt(),
                 0);
    }

    // An entry still used is kept and the message says by what; once nothing
    // uses it, it goes.
    void deleteWhileUsed_data()
    {
        QTest::addColumn<QString>("okno");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QVariantList>("klucz");
        QTest::addColumn<QString>("komunikat");
        // The message counts the users in each referencing table. Here two contractors use group
        // 4.
        QTest::newRow("group") << "sloSWGKO"
                               << "INSERT INTO swgko (Indgko, nazwa) VALUES (4, 'Hurt');"
                                  "INSERT INTO swkon (Indgko, nazwa) VALUES (4, 'Firma A');"
                                  "INSERT INTO swkon (Indgko, nazwa) VALUES (4, 'Firma B');"
                               << QVariantList{4}
                               << "Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (kontrahenci: 2).";
        // The payment form is used by one cash document and one cash register. Both counts are
        // listed in a single message.
        QTest::newRow("payment form")
            << "sloSWFPL"
            << "INSERT INTO swfpl (Indfpl, nazwa) VALUES (2, 'Przelew');"
               "INSERT INTO kadok (indrka, Numer, Indfpl) VALUES (1, '1', 2);"
               "INSERT INTO swrka (nazwa, rodzaj, waluta, StartForma) VALUES ('Kasa', 'S', 'PLN', 2);"
            << QVariantList{2}
            << "Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (dokumenty kasowe: 1, rejestry kasowe: 1).";
        QTest::newRow("period") << "sloDBOKO"
                                << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2004, 'Marzec');"
                                   "INSERT INTO karap (indrka, Numer, miesiac, rok) VALUES (1, '1', 3, 2004);"
                                << QVariantList{3, 2004}
                                << "Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (raporty kasowe: 1).";
    }
    void deleteWhileUsed()
    {
        QFETCH(QString, okno);
        QFETCH(QString, seed);
        QFETCH(QVariantList, klucz);
        QFETCH(QString, komunikat);
        lumotest::SchemaDatabase sd(QStringLiteral("test.mdb"), seed);
        const SlownikOpis &d = opis(okno);
        SlownikWynik w = SlownikUsun(*sd.db, d, klucz, RowImage::Unchecked());
        QVERIFY(!w.ok);
        QCOMPARE(w.komunikat, komunikat);
        // The refused delete leaves the entry readable.
        QVERIFY(SlownikCzytaj(*sd.db, d, klucz).has_value());

        // Every referencing table seeded above is emptied, so the second delete has nothing
        // holding it back.
        sd.db->executeScript(QStringLiteral("DELETE FROM swkon; DELETE FROM kadok; DELETE FROM karap; "
                                            "DELETE FROM swrka;"));
        w = SlownikUsun(*sd.db, d, klucz, RowImage::Unchecked());
        QVERIFY(w.ok);
        QVERIFY(!SlownikCzytaj(*sd.db, d, klucz).has_value());
    }

    // The operations and documents name markers of this program only: another
    // program's marker of the same symbol is free to go.
    void markerOfAnotherProgramIsFree()
    {
        // The two markers share symbol "A" but belong to programs "LU" and "XD". The operation
        // refers only to Indwks "A", yet it blocks the "LU" one only.
        lumotest::SchemaDatabase sd(QStringLiteral("test.mdb"),
                                    QStringLiteral("INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'K');"
                                                   "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('XD', 'A', 'S');"
                                                   "INSERT INTO swopk (nazwa, Indwks) VALUES ('Wpłata', 'A');"));
        const SlownikOpis &d = opis(QStringLiteral("sloSWWKS"));
        QCOMPARE(SlownikUsun(*sd.db, d, {QStringLiteral("LU"), QStringLiteral("A")}, RowImage::Unchecked()).komunikat,
                 QStringLiteral("Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (operacje kasowe: 1)."));
        QVERIFY(SlownikUsun(*sd.db, d, {QStringLiteral("XD"), QStringLiteral("A")}, RowImage::Unchecked()).ok);
        // Only the "LU" marker is left.
        QCOMPARE(rows(*sd.db, QStringLiteral("swwks")), 1);
    }

    // A change of an entry another station deleted meanwhile is not a new entry.
    void changedEntryGoneMeanwhile()
    {
        lumotest::SchemaDatabase sd;
        const SlownikOpis &d = opis(QStringLiteral("sloSWGKO"));
        try {
            // false means a change of an existing entry. Key 9 is not stored, so the save throws
            // WriteConflict instead of inserting, and the table stays empty.
            SlownikZapisz(*sd.db, d, false, {{QStringLiteral("Indgko"), 9}, {QStringLiteral("nazwa"), "Hurt"}},
                          RowImage::Unchecked());
            QFAIL("a change of a missing entry was accepted");
        } catch (const Error &e) {
            QCOMPARE(e.number(), ErrNo::WriteConflict);
            QCOMPARE(e.error().description,
                     QStringLiteral("Nie można zapisać: na innym stanowisku usunięto tę pozycję słownika, odkąd "
                                    "otwarto to okno. Nic nie zostało zapisane. Zamknij okno, aby zobaczyć zmianę."));
        }
        QCOMPARE(rows(*sd.db, d.tabela), 0);
    }

    void nextPeriodProposal()
    {
        lumotest::SchemaDatabase sd;
        // With no periods stored there is nothing to propose.
        QVERIFY(!NastepnyOkresPropozycja(*sd.db).has_value());
        sd.db->executeScript(QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (11, 2004, 'Listopad');"
                                            "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (12, 2004, 'Grudzień');"));
        auto p = NastepnyOkresPropozycja(*sd.db);
        QVERIFY(p.has_value());
        // The proposal follows the latest stored period, 12.2004, and rolls into the next year as
        // month 1 of 2005, with the month name filled in.
        QCOMPARE(p->miesiac, 1);
        QCOMPARE(p->rok, 2005);
        QCOMPARE(p->nazwa, QStringLiteral("Styczeń"));
    }
};

LUMO_TEST(TstSlowniki)
#include "tst_slowniki.moc"
