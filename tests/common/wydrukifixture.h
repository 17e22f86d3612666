#pragma once
// A small cash book for the printout tests: two registers, two contractor
// groups, documents of March 2024 whose contractor has a card, was typed by
// hand (no card, only the typed name) or is missing altogether, numbers with
// slashes, two payment forms and two operations.
#include "core/currency.h"
#include "engine/reports/katalog.h"
#include "engine/reports/printjob.h"
#include "engine/reports/repparam.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace wydrukitest {

// Register 1 "Kasa główna" (PLN): KP 1/03/2024 .. KW 7/03/2024, the first
// three in the cash report "RK 1/2024"; register 2 "Kasa EUR" holds one KP
// of its own with the same number as register 1's first.
inline const char *kSkrypt = R"(
INSERT INTO dbfir (OsobaFizyczna, nazwa, Naglowek1, Naglowek2) VALUES
  (0, 'Firma', 'Firma Próbna Sp. z o.o.', 'ul. Długa 1, 00-001 Warszawa');
INSERT INTO dboso (Indoso, nazwisko, Imie) VALUES ('AD', 'Kowalski', 'Jan');
INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport) VALUES
  (1, 'Kasa główna', 'G', 'PLN', 0), (2, 'Kasa EUR', 'G', 'EUR', 0);
INSERT INTO swopk (Indopk, nazwa) VALUES (1, 'Sprzedaż'), (2, 'Zakup');
INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka'), (2, 'Karta płatnicza');
INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy'), (2, 'Dostawcy');
INSERT INTO swkon (Indkon, Indgko, nazwa, SymIde, NumIde, Kod, Miejscowosc, Ulica, NrDomu, Telefon, Email, Aktywny)
VALUES
  (1, 1, 'Alfa Sp. z o.o.', 'NIP', '525-000-00-01', '90-001', 'Łódź', 'Piotrkowska', '10/2', '42 600 00 01',
   'biuro@alfa.pl', 1),
  (2, 2, 'Beta S.A.', 'NIP', '525-000-00-02', '30-002', 'Kraków', 'Floriańska', '3', '12 400 00 02',
   'kasa@beta.pl', 1);
INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Indfpl, Indkon, Nazkon, Ma, Wn, Dotyczy,
                   Indwks, Uwagi, Indoso) VALUES
  (1, '1/03/2024', '2024-03-01', 3, 2024, 'KP', 1, 1, 1, 'Alfa Sp. z o.o.', 12500000, NULL, 'za fakturę 1', 'S',
   NULL, 'AD'),
  (1, '2/03/2024', '2024-03-02', 3, 2024, 'KP', 1, 2, NULL, 'Jan Nowak z ręki', 3005000, NULL, 'zaliczka', 'S',
   'wpisany ręcznie', 'AD'),
  (1, '3/03/2024', '2024-03-05', 3, 2024, 'KW', 2, 1, 2, 'Beta S.A.', NULL, 4800000, 'za towar', 'Z', NULL, 'AD'),
  (1, '4/03/2024', '2024-03-07', 3, 2024, 'KW', 2, 1, NULL, 'Hurtownia Zielona', NULL, 999900, 'drobne zakupy', 'Z',
   NULL, 'AD'),
  (1, '5/03/2024', '2024-03-10', 3, 2024, 'KP', 1, 1, NULL, NULL, 100000, NULL, 'bez kontrahenta', NULL, NULL, 'AD'),
  (1, '6/03/2024', '2024-03-15', 3, 2024, 'KP', 1, 2, 1, 'Alfa Sp. z o.o.', 20000000, NULL, 'za fakturę 6', 'S',
   NULL, 'AD'),
  (1, '7/03/2024', '2024-03-20', 3, 2024, 'KW', 2, 2, NULL, 'Anna Lis', NULL, 451000, 'zwrot', 'Z', NULL, 'AD'),
  (2, '1/03/2024', '2024-03-01', 3, 2024, 'KP', 1, 1, 1, 'Alfa Sp. z o.o.', 5000000, NULL, 'inna kasa', 'S', NULL,
   'AD');
UPDATE kadok SET Numrap = 'RK 1/2024' WHERE indrka = 1 AND Numer IN ('1/03/2024', '2/03/2024', '3/03/2024');
INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, SaldoPocz, SumaMa, SumaWn, SaldoKonc, Indoso)
VALUES (1, 'RK 1/2024', '2024-03-05', 3, 2024, '1/03/2024', '3/03/2024', 0, 15505000, 4800000, 10705000, 'AD');
)";

// The contractors typed by hand in register 1.
inline QStringList wpisaniRecznie()
{
    return {QStringLiteral("Jan Nowak z ręki"), QStringLiteral("Hurtownia Zielona"), QStringLiteral("Anna Lis")};
}

// A print job of a cash document of register 1 (ParRap as the cash document
// list hands them: register, kind, number, date, receipt, payment, issuer,
// payment form).
inline lumo::PrintJob dokument(const QString &szablon, const QString &rodzaj, const QString &numer, const QDate &data,
                               const lumo::Currency &kwota)
{
    lumo::PrintJob j;
    j.opcja = QStringLiteral("Drukuj");
    j.szablon = szablon;
    j.rejestr = 1;
    j.rejestrNazwa = QStringLiteral("Kasa główna");
    j.waluta = QStringLiteral("PLN");
    const bool kp = rodzaj == QLatin1String("KP");
    j.parRap = {1,
                rodzaj,
                numer,
                data,
                kp ? QVariant::fromValue(kwota) : QVariant(),
                kp ? QVariant() : QVariant::fromValue(kwota),
                QStringLiteral("AD"),
                QStringLiteral("Gotówka")};
    j.styl = lumo::RepStyle();
    j.ident = QString();
    j.bezlogo = true;
    return j;
}

// A print job of the cash document report of register 1 with its parameter
// rows at their defaults.
inline lumo::PrintJob raport(const QString &szablon)
{
    lumo::PrintJob j;
    j.opcja = QStringLiteral("Drukuj");
    j.szablon = szablon;
    j.rejestr = 1;
    j.rejestrNazwa = QStringLiteral("Kasa główna");
    j.waluta = QStringLiteral("PLN");
    for (const lumo::RepParam &p : lumo::RepKatalogParametry(QStringLiteral("RPDOK"), 1))
        lumo::RepParamAdd(j.parametry, p);
    j.styl = lumo::RepStyle();
    j.ident = QString();
    j.bezlogo = true;
    return j;
}

} // namespace wydrukitest
