/*
 * Fills the tables of the suite's other programs over the inherited Kasa fixture: program entries,
 * a customer group, two contractors, a payment form, and sales, pro-forma, purchase and contract
 * registers. It then adds five invoices with one item each, one purchase document and one contract
 * bill. The register ids are saved as the rows go in, so the documents after them can point at
 * their register. zaplacono() reads back the paid figure for one document.
 */
#pragma once
// Sales (with a pro-forma register), purchases and contract bills of the
// suite's other programs over a cash register: the settlements' fixture.
#include "common/cashdocsfixture.h"

#include "engine/cashdocs/rozrachunki.h"

namespace cashdocstest {

inline const QDate kDzis(2024, 3, 25);

// Sales (with a pro-forma register), purchases and contract bills of the
// other programs: paid, part-paid, unpaid, overdue, and a number with a quote.
struct Rozrachunki : Kasa {
    // Register ids set by the constructor from lastInsertId(); they stay 0 until then.
    qint64 rsp = 0, rspPro = 0, rza = 0, rum = 0;
    Rozrachunki()
    {
        // The SQL is read as UTF-8 because its literals hold Polish letters; the parameters are
        // optional.
        auto exec = [this](const char *sql, const QVariantList &p = {}) { db->execute(QString::fromUtf8(sql), p); };
        exec("INSERT INTO dbprg (Indprg, Nazwa) VALUES ('VT', 'Sprzedaż i zakupy')");
        exec("INSERT INTO dbprg (Indprg, Nazwa) VALUES ('XD', 'Umowy')");
        exec("INSERT INTO swgko (nazwa) VALUES ('Odbiorcy')");
        exec("INSERT INTO swkon (Indgko, Symbol, nazwa, Kod, Miejscowosc, Ulica, NrDomu, Aktywny) "
             "VALUES (1, 'ABC', 'ABC sp. z o.o.', '00-001', 'Warszawa', 'Prosta', '1', 1)");
        exec("INSERT INTO swkon (Indgko, Symbol, nazwa, Aktywny) VALUES (1, 'XYZ', 'XYZ s.c.', 1)");
        exec("INSERT INTO swfpl (nazwa) VALUES ('gotówka')");
        exec("INSERT INTO swrsp (Nazwa, Dokumenty) VALUES ('Sprzedaż', 'FV;')");
        // Read right after its own insert, before the next insert replaces the last id.
        rsp = db->lastInsertId();
        exec("INSERT INTO swrsp (Nazwa, Dokumenty) VALUES ('Pro forma', 'FPRO;')");
        rspPro = db->lastInsertId();
        exec("INSERT INTO swrza (Nazwa) VALUES ('Zakupy')");
        rza = db->lastInsertId();
        exec("INSERT INTO swrum (Nazwa) VALUES ('Umowy zlecenia')");
        rum = db->lastInsertId();
        // Cases: 1/2024 is 100 with 100 paid, 2/2024 is 100 with 40 paid, and 3/2024 is unpaid and
        // belongs to contractor 2. 4'/2024 carries a quote and is due on 2024-02-01 plus 7 days,
        // that is 2024-02-08.
        faktura(rsp, "1/2024", "2024-03-01", 14, "100", "100", 1);
        faktura(rsp, "2/2024", "2024-03-05", 10, "100", "40", 1);
        faktura(rsp, "3/2024", "2024-03-20", 14, "1230", nullptr, 2);
        faktura(rsp, "4'/2024", "2024-02-01", 7, "50", nullptr, 1);
        faktura(rspPro, "1/PRO", "2024-03-02", 7, "300", nullptr, 1, "FPRO");
        // A purchase of 200 with all 200 paid, for contractor 2.
        exec("INSERT INTO zadok (Indrza, Numer, Numdok, Inddok, Datawyst, Data, Indkon, Nazkon, Dotyczy, TerPlat, "
             "WartBrutto, Zaplacono, Indfpl, miesiac, rok) VALUES (?, 'Z1', 'FV/77/2024', 'FZ', '2024-03-01', "
             "'2024-03-01', 2, 'XYZ s.c.', 'Papier', '2024-03-10', ?, ?, 1, 3, 2024)",
             {rza, amount("200").raw(), amount("200").raw()});
        exec("INSERT INTO swbio (Nazwisko, Imie, Kod, Miejscowosc, ulica, Nrdomu) "
             "VALUES ('Kowalska', 'Anna', '30-001', 'Kraków', 'Długa', '5')");
        exec("INSERT INTO umumo (Indrum, Numer, Indbio, Przedmiot) VALUES (?, 'U1', 1, 'Sprzątanie')", {rum});
        // A contract bill of 500 net on contract U1, due 7 days after 2024-03-23.
        exec("INSERT INTO umrch (Indrum, Numer, Numumo, Inddok, Data, Dniplat, WartNetto, Indfpl, miesiac, rok) "
             "VALUES (?, 'R1', 'U1', 'RUZ', '2024-03-23', 7, ?, 1, 3, 2024)",
             {rum, amount("500").raw()});
    }
    void faktura(qint64 reg, const char *numer, const char *data, int dni, const char *brutto, const char *paid,
                 qint64 kon, const char *inddok = "FV")
    {
        // Parsed only for its month and year; Datawyst gets the text as given.
        const QDate d = QDate::fromString(QString::fromLatin1(data), Qt::ISODate);
        db->execute(QStringLiteral(
                        "INSERT INTO fadok (Indrsp, Numer, Inddok, Datawyst, Terdni, Indkon, Nazkon, Adrkon, "
                        "WartBrutto, Zaplacono, Indfpl, miesiac, rok) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                    {reg, QString::fromUtf8(numer), QString::fromLatin1(inddok), data, dni, kon,
                     kon == 1 ? QStringLiteral("ABC sp. z o.o.") : QStringLiteral("XYZ s.c."),
                     QStringLiteral("00-001 Warszawa"), amount(brutto).raw(),
                     paid ? QVariant(amount(paid).raw()) : QVariant(), d.month(), d.year()});
        // The item row is keyed by the same register and number as its invoice.
        db->execute(QStringLiteral("INSERT INTO fapoz (Indrsp, Numer, Pozycja, wskkor, Nazwa) VALUES (?, ?, 1, 0, ?)"),
                    {reg, QString::fromUtf8(numer), QStringLiteral("Usługa")});
    }
    QString zaplacono(const char *rodzaj, qint64 reg, const char *numer) const
    {
        // Formats with moneyText what ZaplaconoRozliczanego returns for this kind, register and
        // number.
        return moneyText(ZaplaconoRozliczanego(*db, QString::fromLatin1(rodzaj), reg, QString::fromUtf8(numer)));
    }
};

} // namespace cashdocstest
