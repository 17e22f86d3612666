#pragma once
// The database of extremes the reference printouts print from: a copy of the
// demo database with a cash register of its own, every text at its column's
// full length (the sizes read from the schema, so a wider column widens the
// text), the largest amount a document of a register can hold and the
// smallest one, a contractor typed by hand, November with 2 documents and
// December with 200 numbered by the template "Numer/Miesiąc/Rok[4]"
// ("151/12/2025"), their cash reports, a second register with the widest
// numbering the register wizard offers, "Numer/Rok[4]/Rok[4]/WWWWW", by the
// year with 120 documents in December numbered past 1,000
// ("1000/2025/2025/WWWWW") and its report, settlements with
// the same extremes, a company header of three lines of 133, 191 and 255
// characters (a legal name "… Spółka z ograniczoną odpowiedzialnością Spółka
// komandytowo-akcyjna", an address with two phone numbers and an e-mail, the
// registers' numbers with an IBAN and a web address, as a Polish firm writes
// them) and the printouts' identifiers at full length. The texts hold what
// real data holds: titles and remarks with an IBAN written without blanks,
// an e-mail or a web address with hyphens, a contractor with phone numbers
// under their labels ("kom. +48 601 234 567") and an e-mail address of
// hyphenated words at full length, titles with phone numbers under their
// labels and short words tied to an address, a contractor typed by hand with
// a postal code before a compound town, a name of
// 255 characters, long Polish words ("Konstantynopolitańczykowianeczka",
// "Chrząszczyrzewoszycka"), contractors and a register's receipts under
// names whose Polish order is not their bytes' (nazwyPolskie). Everything goes in through the program's own
// saves where the program has one (documents, reports, contractors), so the
// fixture holds only what the program accepts.
#include "core/currency.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/session.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/raportkasowy.h"
#include "engine/contractors/kontrahent.h"
#include "engine/registers/numbering.h"
#include "engine/reports/repstyle.h"
#include "reportengine/printout.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>

namespace skrajne {

using namespace lumo;

// The months of the register: 2 documents in the first, 200 in the second.
constexpr int kRok = 2025;
constexpr int kMiesiacDwa = 11;
constexpr int kMiesiacDwiescie = 12;
constexpr int kDokumentowGrudnia = 200;
// The register whose template ends in a suffix, numbered by the year: its
// documents of December, the first numbered past its 940 of the months before.
// Its template is the widest the register wizard offers: four digits, two
// year components and five of the widest letter as the text.
constexpr int kDokumentowPrzyrostka = 120;
constexpr int kPierwszyPrzyrostka = 941;
const char *const kSzablonGrudnia = "Numer/Miesiąc/Rok[4]";
const char *const kSzablonPrzyrostka = "Numer/Rok[4]/Rok[4]/WWWWW";
// What real data holds: a bank account written without blanks, an e-mail
// address, a web address with a query, two phone numbers, long Polish words.
const char *const kIban = "PL61109010140000071219812874";
const char *const kEmail = "zofia.fiolek-geslanska@zdzblo-fiolek.com.pl";
const char *const kWww = "https://www.zdzblo-fiolek.com.pl/faktury/2025/12?pobierz=pdf&jezyk=pl";
const char *const kTelefony = "+48 84 682 00 00, +48 601 234 567";
const char *const kTelefonyOpisane = "kom. +48 601 234 567, sekretariat +48 84 682 00 98, +48 84 682 00 00";
const char *const kDomenaEmail = "@dzierzawczyni-szczesciarz.com.pl";
const char *const kDlugieSlowa = "Konstantynopolitańczykowianeczka Chrząszczyrzewoszycka";
// Phone numbers under their labels and short words tied to what follows, in
// running text: each label stays with its number, no short word ends a line.
const char *const kTelefonyWTekscie =
    "Zwrot kaucji %1 w kasie: tel. 77 482 11 22 wew. 105, fax +48 33 812 34 57, kom. +48 601 234 567, faks "
    "84 682 00 01 i potwierdzenie na ksiegowosc@dzierzawczyni-szczesciarz.com.pl";
inline QDate dzien(int miesiac, int d) { return QDate(kRok, miesiac, d); }

// The largest amount a document can hold with two decimals (one more grosz
// would pass what a money value holds), and the smallest one above zero.
inline Currency najwiekszaKwota() { return Currency::fromRaw(std::numeric_limits<qint64>::max() / 100 * 100); }
inline Currency najmniejszaKwota() { return Currency::fromParts(0, 1); }

inline int rozmiar(const char *table, const char *field)
{
    const FieldDef *f = SchemaField(QString::fromLatin1(table), QString::fromLatin1(field));
    return f ? f->size : 0;
}

// The number of the next word of a text: every word of the fixture is
// numbered anew, so no two texts share a word.
inline int &kolejneSlowo()
{
    static int n = 0;
    return n;
}

// A text of exactly `size` characters: the tag, then numbered words with
// Polish letters and "fi" (a ligature would hide a word from a search), so
// that every word of every value is found on its own; the rest of the last
// word is filled with "ż". A line break (CR LF) after the first half when asked.
inline QString pelny(const QString &tag, int size, bool lineBreak = false)
{
    static const char *const words[] = {"zażółć", "gęślą", "jaźń", "Zofia", "fiołek", "źdźbło", "Łódź", "ĆMA"};
    QString s = tag.left(size);
    for (int i = ++kolejneSlowo();; i = ++kolejneSlowo()) {
        const QString sep = lineBreak && s.size() >= size / 2 && !s.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                                : QStringLiteral(" ");
        const QString w = QString::fromUtf8(words[(i - 1) % 8]) + QString::number(i);
        if (s.size() + sep.size() + w.size() > size)
            break;
        s += sep + w;
    }
    if (s.size() < size)
        s += (s.size() + 1 < size ? QStringLiteral(" ") : QString()) + QString(size, QChar(0x017C));
    return s.left(size);
}
inline QString pelny(const QString &tag, const char *table, const char *field, bool lineBreak = false)
{
    return pelny(tag, rozmiar(table, field), lineBreak);
}

// A number of a column's full length that begins with its value n, then
// the month and the kind: "00001/12/KP/ZAŻÓŁĆGĘ".
inline QString pelnyNumer(const QString &kind, int n, int month, const char *table, const char *field)
{
    const int size = rozmiar(table, field);
    return (QStringLiteral("%1/%2/%3/").arg(n, 5, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(kind)
            + QStringLiteral("ZAŻÓŁĆGĘŚLĄJAŹŃ").repeated(4))
        .left(size);
}

// What the fixture put in, for the tests to look up.
struct Skrajne {
    qint64 rejestr = 0;
    QString rejestrNazwa;
    qint64 grupa = 0;
    qint64 grupaNazw = 0;                              // the contractors of names in Polish order
    qint64 pelny = 0;                                  // the contractor with every field at full length
    qint64 pusty = 0;                                  // the contractor with nothing but a name and a group
    QStringList raporty;                               // the cash reports: November's, then December's
    QString kpNajwiekszy, kwNajwiekszy, kpNajmniejszy; // document numbers
    int dokumentyListopada = 0, dokumentyGrudnia = 0;
    int recznieListopada = 0, recznieGrudnia = 0; // of them, with a contractor typed by hand
    qint64 rejestrPrzyrostka = 0;                 // the register numbering "…/KP"
    QString raportPrzyrostka;                     // its December report
    qint64 rejestrNazw = 0;                       // the register of November's names in Polish order
    int dokumentyNazw = 0;                        // its documents
};

// Names whose Polish order differs from the order of their bytes, of
// case-blind ASCII or of a collation without Polish letters: a quote „ and
// a digit before the letters, a lower-case initial among capitals, ą after
// a ("Banaś" before "Bąkowski"), Ł after L and before M with its case
// ignored ("łabędź" before "ŁADA"), Ś between S and T, Ź and Ż after Z in
// that order; two long names alike up to their last words, which a line
// of a narrow column wraps down. In no order here: each is saved in turn.
inline QStringList nazwyPolskie()
{
    const QString dluga = QStringLiteral("Kędzierzyn-Koźle Przedsiębiorstwo Wielobranżowe „Chrząszczyrzewoszycka” "
                                         "Konstantynopolitańczykowianeczka Spółka z ograniczoną "
                                         "odpowiedzialnością Spółka ");
    return {dluga + QStringLiteral("komandytowo-akcyjna"),
            dluga + QStringLiteral("jawna"),
            QStringLiteral("Tęcza Pralnia"),
            QStringLiteral("ŁADA Serwis"),
            QStringLiteral("Żabka Sklep"),
            QStringLiteral("alfaSerwis s.c."),
            QStringLiteral("Mazowiecka Drukarnia"),
            QStringLiteral("Bąkowski Transport"),
            QStringLiteral("„Żagiel” Sp. z o.o."),
            QStringLiteral("łabędź Hurtownia"),
            QStringLiteral("Źródło Woda"),
            QStringLiteral("Sowa Księgarnia"),
            QStringLiteral("Śnieżka S.A."),
            QStringLiteral("3M Poland Sp. z o.o."),
            QStringLiteral("Banaś i Syn"),
            QStringLiteral("Lubelska Spółdzielnia")};
}

// The company header: three lines of 133, 191 and 255 characters (the
// column's full length).
inline QStringList naglowekFirmy()
{
    return {
        QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe „Źdźbło” Zofia Fiołek-Gęślańska Spółka z ograniczoną "
                       "odpowiedzialnością Spółka komandytowo-akcyjna"),
        QStringLiteral("ul. Chrząszczyrzewoszycka 1234/567 lok. 89, 84-312 Łęczyce, gmina Łęczyce, powiat "
                       "wejherowski, województwo pomorskie, tel. +48 84 682 00 00, +48 601 234 567, e-mail "
                       "biuro@zdzblo-fiolek.com.pl"),
        QStringLiteral("NIP 588-123-45-67, REGON 220123456, KRS 0000123456, BDO 0001234567, rachunek "
                       "PL61109010140000071219812874, www.zdzblo-fiolek.com.pl/kontakt?oddzial=leczyce&jezyk=pl, "
                       "Sąd Rejonowy Gdańsk-Północ, VIII Wydział Gospodarczy KRS, kapitał zakładowy 150 000,00 zł")};
}

// Builds the extremes into db (a copy of the demo); an empty text, or why not.
inline QString Zbuduj(Database &db, Skrajne &s)
{
    const QDateTime teraz(QDate(kRok, 3, 20), QTime(12, 0));
    kolejneSlowo() = 0;
    const QString uzytkownik = QStringLiteral("AD");
    try {
        // The company's header lines and every printout's identifier.
        const QStringList naglowek = naglowekFirmy();
        db.execute(QStringLiteral("UPDATE dbfir SET Naglowek1 = ?, Naglowek2 = ?, Naglowek3 = ?"),
                   {naglowek.at(0), naglowek.at(1), naglowek.at(2)});
        for (const report::PrintTemplate &t : report::PrintTemplates())
            if (t.designer && !BaseParSave(&db, t.name(), pelny(QStringLiteral("Id"), RepIdentMaxLength)))
                return QStringLiteral("identyfikator ") + t.name();

        // The dictionaries, each name at full length.
        db.execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES (?)"),
                   {pelny(QStringLiteral("Grupa"), "swgko", "nazwa")});
        s.grupa = db.lastInsertId();
        const QString wks = QStringLiteral("ŻÓŁ").left(rozmiar("swwks", "Indwks"));
        db.execute(QStringLiteral("INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', ?, ?)"),
                   {wks, pelny(QStringLiteral("Wyróżnik"), "swwks", "nazwa")});
        db.execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj, Indwks) VALUES (?, 'KP', ?)"),
                   {pelny(QStringLiteral("OperacjaKP"), "swopk", "nazwa"), wks});
        const qint64 opkKP = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO swopk (nazwa, rodzaj, Indwks) VALUES (?, 'KW', ?)"),
                   {pelny(QStringLiteral("OperacjaKW"), "swopk", "nazwa"), wks});
        const qint64 opkKW = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO swfpl (nazwa, AutoRozlicz, BezTerminu) VALUES (?, 1, 1)"),
                   {pelny(QStringLiteral("Forma"), "swfpl", "nazwa")});
        const qint64 fpl = db.lastInsertId();
        s.rejestrNazwa = pelny(QStringLiteral("Kasa"), "swrka", "nazwa");
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, "
                                  "NumEdycja, NumMiesieczna, NumSzablon) VALUES (?, 'S', 'PLN', 0, 0, 0, 0, 1, ?)"),
                   {s.rejestrNazwa, QString::fromUtf8(kSzablonGrudnia)});
        s.rejestr = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, "
                                  "NumEdycja, NumMiesieczna, NumSzablon) VALUES (?, 'S', 'PLN', 0, 0, 0, 0, 0, ?)"),
                   {QStringLiteral("Kasa z przyrostkiem"), QString::fromUtf8(kSzablonPrzyrostka)});
        s.rejestrPrzyrostka = db.lastInsertId();

        // The contractors: one with every field full, one with only what is required.
        KontrahentKarta k;
        k.symbol = pelny(QStringLiteral("Sym"), "swkon", "symbol");
        k.indgko = s.grupa;
        k.indfpl = fpl;
        k.poziom = 0;
        k.symIde = QStringLiteral("NIP");
        k.numIde = QStringLiteral("9").repeated(rozmiar("swkon", "NumIde"));
        k.nazwa = pelny(QStringLiteral("Kontrahent ") + QString::fromUtf8(kDlugieSlowa), "swkon", "nazwa");
        k.skrot = pelny(QStringLiteral("Skrót"), "swkon", "Skrot");
        k.kod = pelny(QStringLiteral("Kod"), "swkon", "Kod");
        k.miejscowosc = pelny(QStringLiteral("Miejscowość"), "swkon", "Miejscowosc");
        k.ulica = pelny(QStringLiteral("Chrząszczyrzewoszycka"), "swkon", "Ulica");
        k.nrdomu = pelny(QStringLiteral("Nr"), "swkon", "Nrdomu");
        k.bank = pelny(QStringLiteral("Bank"), "swkon", "Bank");
        k.rachLk = QStringLiteral("9").repeated(rozmiar("swkon", "RachLk"));
        k.rachBank = QStringLiteral("8").repeated(rozmiar("swkon", "RachBank"));
        k.rachunek = QStringLiteral("7").repeated(rozmiar("swkon", "Rachunek"));
        k.terDni = QStringLiteral("14");
        k.terPlat = QStringLiteral("[data]");
        k.numZew = pelny(QStringLiteral("Zew"), "swkon", "NumZew");
        k.telefon = QString::fromUtf8(kTelefonyOpisane);
        k.faks = QStringLiteral("+48 84 682 00 01");
        const int www = rozmiar("swkon", "Www");
        k.www = (QStringLiteral("www.") + QStringLiteral("fiolek-zazolc-").repeated(www)).left(www - 3)
                + QStringLiteral(".pl");
        const int mail = rozmiar("swkon", "Email");
        const QString domena = QString::fromUtf8(kDomenaEmail);
        k.email = (QStringLiteral("ksiegowosc.") + QStringLiteral("zofia-fiolek.").repeated(mail))
                      .left(mail - domena.size() - 1)
                  + QStringLiteral("a") + domena;
        k.uwagi = pelny(QStringLiteral("Notatki"), "swkon", "Uwagi");
        KontrahentZapisWynik w = KontrahentZapisz(db, k, QStringLiteral("Nowy"), uzytkownik, teraz, Answers());
        if (!w.zapisano)
            return QStringLiteral("kontrahent: ") + w.message + w.question.request.text;
        s.pelny = k.indkon.toLongLong();
        Przedstawiciel p;
        p.imie = pelny(QStringLiteral("Imię"), "swpko", "Imie");
        p.nazwisko = pelny(QStringLiteral("Nazwisko"), "swpko", "Nazwisko");
        p.stanowisko = pelny(QStringLiteral("Stanowisko"), "swpko", "Stanowisko");
        p.telefon = pelny(QStringLiteral("Tel"), "swpko", "Telefon");
        p.email = k.email.left(rozmiar("swpko", "Email"));
        const PrzedstawicielZapisWynik pw = PrzedstawicielZapisz(db, s.pelny, p, uzytkownik, teraz);
        if (!pw.zapisano)
            return QStringLiteral("przedstawiciel: ") + pw.message;
        KontrahentKarta pusty;
        pusty.indgko = s.grupa;
        pusty.nazwa = QStringLiteral("Ćma");
        w = KontrahentZapisz(db, pusty, QStringLiteral("Nowy"), uzytkownik, teraz, Answers());
        if (!w.zapisano)
            return QStringLiteral("kontrahent bez danych: ") + w.message + w.question.request.text;
        s.pusty = pusty.indkon.toLongLong();
        // A group of contractors whose names show the Polish order.
        db.execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Nazwy polskie')"));
        s.grupaNazw = db.lastInsertId();
        for (const QString &nazwa : nazwyPolskie()) {
            KontrahentKarta n;
            n.indgko = s.grupaNazw;
            n.nazwa = nazwa.left(rozmiar("swkon", "nazwa"));
            w = KontrahentZapisz(db, n, QStringLiteral("Nowy"), uzytkownik, teraz, Answers());
            if (!w.zapisano)
                return nazwa + QStringLiteral(": ") + w.message + w.question.request.text;
        }

        // The documents, each saved as the editor saves it.
        ZapisOtoczenie env;
        env.userKey = uzytkownik;
        env.now = teraz;
        auto zapisz = [&](DokumentKasowy d) -> QString {
            if (d.indrka == 0)
                d.indrka = s.rejestr;
            d.Indopk = d.Inddok == QLatin1String("KP") ? opkKP : opkKW;
            d.Indfpl = fpl;
            d.Indwks = wks;
            const ZapisWynik z = ZapiszDokumentKasowy(db, d, env);
            return z.status == ZapisStatus::Zapisano ? QString() : d.Numer + QStringLiteral(": ") + z.message;
        };
        // A month's cash report of every document not yet in one.
        RaportOtoczenie renv;
        renv.userKey = uzytkownik;
        renv.now = teraz;
        auto raport = [&](int m, qint64 rejestr = 0) -> QString {
            RaportKasowy r;
            r.indrka = rejestr ? rejestr : s.rejestr;
            r.Numer = pelnyNumer(QStringLiteral("RK"), 1, m, "karap", "Numer");
            r.data = dzien(m, m == kMiesiacDwa ? 30 : 31);
            r.dataod = dzien(m, 1);
            r.datado = r.data;
            r.Uwagi = pelny(QStringLiteral("UwagiRaportu%1 %2").arg(m).arg(QString::fromUtf8(kWww)), "karap", "Uwagi");
            const RaportWynik w = ZapiszRaport(db, r, renv, Answers());
            if (!w.zapisano)
                return r.Numer + QStringLiteral(": ") + w.message + w.question.request.text;
            if (rejestr)
                s.raportPrzyrostka = w.numer;
            else
                s.raporty << w.numer;
            return QString();
        };
        // November: the largest receipt from a contractor typed by hand, the
        // largest payment to the full contractor, every text full.
        DokumentKasowy kp;
        kp.Inddok = QStringLiteral("KP");
        kp.Numer = s.kpNajwiekszy = pelnyNumer(QStringLiteral("KP"), 1, kMiesiacDwa, "kadok", "Numer");
        kp.data = dzien(kMiesiacDwa, 3);
        kp.Nazkon = pelny(QStringLiteral("Wpisany"), "kadok", "Nazkon", true);
        kp.Dotyczy =
            pelny(QStringLiteral("Zwrot nadpłaty na rachunek ") + QString::fromUtf8(kIban), "kadok", "Dotyczy");
        kp.Uwagi = pelny(QStringLiteral("Uwagi ") + QString::fromUtf8(kWww), "kadok", "Uwagi");
        kp.Kwota = najwiekszaKwota();
        if (const QString e = zapisz(kp); !e.isEmpty())
            return e;
        DokumentKasowy kw = kp;
        kw.Inddok = QStringLiteral("KW");
        kw.Numer = s.kwNajwiekszy = pelnyNumer(QStringLiteral("KW"), 2, kMiesiacDwa, "kadok", "Numer");
        kw.data = dzien(kMiesiacDwa, 28);
        kw.Indkon = s.pelny;
        kw.Nazkon = k.nazwa.left(rozmiar("kadok", "Nazkon"));
        kw.Dotyczy = pelny(QStringLiteral("Wypłata dla ") + QString::fromUtf8(kEmail), "kadok", "Dotyczy");
        kw.Uwagi = pelny(QStringLiteral("Uwagi2 ") + QString::fromUtf8(kDlugieSlowa), "kadok", "Uwagi");
        if (const QString e = zapisz(kw); !e.isEmpty())
            return e;
        s.dokumentyListopada = 2;
        s.recznieListopada = 1;
        // Reported, so that December's sums start afresh.
        if (const QString e = raport(kMiesiacDwa); !e.isEmpty())
            return e;

        // December: 200 documents, receipts and payments in turn, amounts
        // from one grosz to trillions, every third contractor typed by hand.
        for (int i = 1; i <= kDokumentowGrudnia; ++i) {
            DokumentKasowy d;
            d.Inddok = i % 2 ? QStringLiteral("KP") : QStringLiteral("KW");
            d.data = dzien(kMiesiacDwiescie, 1 + (i - 1) * 31 / kDokumentowGrudnia);
            d.Numer = NumberUtworz(i, d.data, QString::fromUtf8(kSzablonGrudnia));
            if (i % 6 == 3) {
                // A postal code with its town, a house number with its flat.
                d.Nazkon =
                    QStringLiteral("Wpisany ręcznie %1 Żółć\r\nDługa %1/34 m. 5, 43-502 Czechowice-Dziedzice").arg(i);
                ++s.recznieGrudnia;
            } else if (i % 3 == 0) {
                d.Nazkon = QStringLiteral("Wpisany ręcznie %1 Żółć\r\nul. Fiołkowa %1, 00-%2 Łódź")
                               .arg(i)
                               .arg(i, 3, 10, QLatin1Char('0'));
                ++s.recznieGrudnia;
            } else {
                d.Indkon = i % 3 == 1 ? s.pelny : s.pusty;
                d.Nazkon = i % 3 == 1 ? k.nazwa.left(rozmiar("kadok", "Nazkon")) : pusty.nazwa;
            }
            d.Dotyczy = QStringLiteral("Dokument %1 grudnia: zapłata za fakturę FV/%1/2025 Zofia").arg(i);
            if (i % 10 == 0)
                d.Dotyczy = pelny(QStringLiteral("Długi%1").arg(i), "kadok", "Dotyczy");
            else if (i % 10 == 3)
                d.Dotyczy = QStringLiteral("Zwrot nadpłaty %1 na rachunek %2").arg(i).arg(QString::fromUtf8(kIban));
            else if (i % 10 == 7)
                d.Dotyczy = QStringLiteral("Zaliczka %1 zamówiona przez %2").arg(i).arg(QString::fromUtf8(kEmail));
            else if (i % 10 == 9)
                d.Dotyczy = QStringLiteral("Faktura %1 do pobrania: %2").arg(i).arg(QString::fromUtf8(kWww));
            else if (i % 10 == 5)
                d.Dotyczy = QString::fromUtf8(kTelefonyWTekscie).arg(i);
            d.Uwagi = i % 4 == 0 ? QStringLiteral("Uwaga %1 źdźbło").arg(i) : QString();
            if (i % 8 == 2)
                d.Uwagi = QStringLiteral("Uwaga %1: szczegóły na %2").arg(i).arg(QString::fromUtf8(kWww));
            else if (i % 8 == 6)
                d.Uwagi = QStringLiteral("Uwaga %1 dla %2").arg(i).arg(QString::fromUtf8(kDlugieSlowa));
            // Receipts grow to 987 654 321 098,76; payments stay below them.
            d.Kwota = i % 5 == 1 ? najmniejszaKwota()
                      : d.Inddok == QLatin1String("KP")
                          ? Currency::fromParts(qint64(987654321) * i / kDokumentowGrudnia * 1000 + 98, 76)
                          : Currency::fromParts(qint64(12345) * i, 67);
            if (i == 1)
                s.kpNajmniejszy = d.Numer;
            if (const QString e = zapisz(d); !e.isEmpty())
                return e;
        }
        s.dokumentyGrudnia = kDokumentowGrudnia;
        if (const QString e = raport(kMiesiacDwiescie); !e.isEmpty())
            return e;

        // The register with a suffix: December's receipts and payments,
        // numbered as its template makes them ("1000/2025/2025/WWWWW").
        for (int i = 1; i <= kDokumentowPrzyrostka; ++i) {
            DokumentKasowy d;
            d.indrka = s.rejestrPrzyrostka;
            d.Inddok = i % 3 ? QStringLiteral("KP") : QStringLiteral("KW");
            d.data = dzien(kMiesiacDwiescie, 1 + (i - 1) * 31 / kDokumentowPrzyrostka);
            d.Numer = NumberUtworz(kPierwszyPrzyrostka + i - 1, d.data, QString::fromUtf8(kSzablonPrzyrostka));
            d.Indkon = s.pelny;
            d.Nazkon = k.nazwa.left(rozmiar("kadok", "Nazkon"));
            d.Dotyczy = QStringLiteral("Zapłata %1 za fakturę FV/%1/12/2025 Chrząszczyrzewoszyce").arg(i);
            d.Kwota = Currency::fromParts(qint64(1000) * i, 50);
            if (const QString e = zapisz(d); !e.isEmpty())
                return e;
        }
        if (const QString e = raport(kMiesiacDwiescie, s.rejestrPrzyrostka); !e.isEmpty())
            return e;

        // A register of November's receipts from contractors typed by hand
        // under those names, one of them again in capitals (case makes no
        // order) and one without a name: a listing sorted by the contractor.
        db.execute(QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, "
                                  "NumEdycja, NumMiesieczna, NumSzablon) VALUES (?, 'S', 'PLN', 0, 0, 0, 0, 1, ?)"),
                   {QStringLiteral("Kasa wg kontrahentów"), QString::fromUtf8(kSzablonGrudnia)});
        s.rejestrNazw = db.lastInsertId();
        const QStringList nazwy = nazwyPolskie() << QStringLiteral("ŁABĘDŹ HURTOWNIA") << QString();
        for (int i = 1; i <= nazwy.size(); ++i) {
            DokumentKasowy d;
            d.indrka = s.rejestrNazw;
            d.Inddok = QStringLiteral("KP");
            d.data = dzien(kMiesiacDwa, i);
            d.Numer = NumberUtworz(i, d.data, QString::fromUtf8(kSzablonGrudnia));
            d.Nazkon = nazwy.at(i - 1).left(rozmiar("kadok", "Nazkon"));
            d.Dotyczy = QStringLiteral("Wpłata %1").arg(i);
            d.Kwota = Currency::fromParts(100 + i, 0);
            if (const QString e = zapisz(d); !e.isEmpty())
                return e;
        }
        s.dokumentyNazw = int(nazwy.size());

        // Settlements: in November an invoice of the largest amount with a
        // grosz paid and a purchase of the largest amount paid in full; in
        // December small ones.
        const qint64 rsp = db.scalar(QStringLiteral("SELECT min(Indrsp) FROM swrsp")).toLongLong();
        const qint64 rza = db.scalar(QStringLiteral("SELECT min(Indrza) FROM swrza")).toLongLong();
        auto faktura = [&](int n, const QDate &d, Currency brutto, Currency zaplacono) {
            const QString numer = pelnyNumer(QStringLiteral("FV"), n, d.month(), "fadok", "Numer");
            db.execute(QStringLiteral("INSERT INTO fadok (Indrsp, Numer, Inddok, Datawyst, Terdni, Indkon, Nazkon, "
                                      "Adrkon, WartBrutto, Zaplacono, Uwagi, Indoso, Wskzam, Indfpl, miesiac, rok) "
                                      "VALUES (?, ?, 'FV', ?, 14, ?, ?, ?, ?, ?, ?, 'AD', 0, ?, ?, ?)"),
                       {rsp, numer, d, s.pelny, k.nazwa, pelny(QStringLiteral("Adres"), "fadok", "Adrkon"),
                        QVariant::fromValue(brutto), QVariant::fromValue(zaplacono),
                        pelny(QStringLiteral("UwagiFV"), "fadok", "Uwagi"), fpl, d.month(), d.year()});
            db.execute(
                QStringLiteral("INSERT INTO fapoz (Indrsp, Numer, Pozycja, wskkor, Nazwa) VALUES (?, ?, 1, 0, ?)"),
                {rsp, numer, pelny(QStringLiteral("Pozycja%1").arg(n), "fapoz", "Nazwa")});
        };
        auto zakup = [&](int n, const QDate &d, Currency brutto, Currency zaplacono) {
            db.execute(
                QStringLiteral("INSERT INTO zadok (Indrza, Numer, Numdok, Inddok, Datawyst, Data, Indkon, "
                               "Nazkon, Adrkon, Dotyczy, TerPlat, WartBrutto, Zaplacono, Uwagi, Indoso, Wskzam, "
                               "Indfpl, miesiac, rok) VALUES (?, ?, ?, 'FZ', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'AD', "
                               "0, ?, ?, ?)"),
                {rza, pelnyNumer(QStringLiteral("FZ"), n, d.month(), "zadok", "Numer"),
                 pelnyNumer(QStringLiteral("FZ"), n, d.month(), "zadok", "Numdok"), d, d, s.pelny, k.nazwa,
                 pelny(QStringLiteral("Adres"), "zadok", "Adrkon"),
                 pelny(QStringLiteral("Zakup%1").arg(n), "zadok", "Dotyczy"), d.addDays(14),
                 QVariant::fromValue(brutto), QVariant::fromValue(zaplacono),
                 pelny(QStringLiteral("UwagiFZ"), "zadok", "Uwagi"), fpl, d.month(), d.year()});
        };
        faktura(1, dzien(kMiesiacDwa, 4), najwiekszaKwota(), najmniejszaKwota());
        zakup(1, dzien(kMiesiacDwa, 5), najwiekszaKwota(), najwiekszaKwota());
        faktura(2, dzien(kMiesiacDwiescie, 2), najmniejszaKwota(), Currency());
        zakup(2, dzien(kMiesiacDwiescie, 3), najmniejszaKwota(), Currency());
    } catch (const Error &e) {
        return e.error().description;
    }
    return QString();
}

// Data as people type it, for the paper the listings take: December's
// documents of the first register with contractors typed by hand, their
// names up to 255 characters with the address and phones on the second
// line, and Polish titles with addresses, phone numbers and hours written
// as people write them ("tel. 33 812 34 56 w godz. 8-16", "kom. +48
// 600-100-200", "47-220 Kędzierzyn-Koźle"), every fourth with a remark.
inline QString Pisane(Database &db, const Skrajne &s)
{
    static const char *const nazwy[] = {
        // 255 characters, the column's full length.
        "Przedsiębiorstwo Produkcyjno-Handlowo-Usługowe „Kowalscy i Wspólnicy” Spółka z ograniczoną "
        "odpowiedzialnością Spółka komandytowa\r\nul. Jana Pawła II 12/34 m. 5, 43-502 Czechowice-Dziedzice, tel. "
        "33 812 34 56 wew. 12, kom. +48 600-100-200, NIP 547-000-11-22",
        "Jan Kowalski\r\nul. Długa 5, 00-950 Warszawa",
        "Spółdzielnia Mieszkaniowa „Zielone Wzgórze” w Bielsku-Białej, Zarząd Nieruchomości Wspólnych nr "
        "3\r\npl. Wolności 3, 43-300 Bielsko-Biała, tel. 33 812 34 56, 33 812 34 57, faks 33 812 34 58, e-mail: "
        "czynsze@zielone-wzgorze.bielsko.pl",
        "Zakład Usług Remontowo-Budowlanych Stanisław Wiśniewski-Grabowski\r\nal. Niepodległości 221/15, 47-220 "
        "Kędzierzyn-Koźle, tel./fax (77) 482 11 22",
        "Gminny Ośrodek Pomocy Społecznej w Łęczycach\r\nul. Chrząszczyrzewoszycka 18a, 84-218 Łęczyce",
    };
    static const char *const tytuly[] = {
        "Zapłata za fakturę FV/2025/12/0042 za przegląd instalacji gazowej w lokalu przy ul. Jana Pawła II 12/34 "
        "m. 5, 43-502 Czechowice-Dziedzice; w sprawie terminu tel. 33 812 34 56 w godz. 8-16 lub kom. +48 "
        "600-100-200",
        "Wpłata czynszu za grudzień 2025 r. za lokal nr 5",
        "Zwrot kaucji za wynajem sali w Kędzierzynie-Koźlu; faks: 33 812 34 58, kom. +48 600-100-200 do 16:00",
        "Zaliczka na zakup materiałów biurowych",
        "Opłata za wywóz nieczystości stałych z posesji przy al. Niepodległości 221/15, umowa nr 12/2025 z dnia "
        "2 stycznia 2025 r., NIP 547-000-11-22",
        "Zapłata za usługę transportową na trasie Bielsko-Biała – Szczecin, zlecenie nr 2025/12/118",
        "Delegacja służbowa do Łęczyc (ul. Chrząszczyrzewoszycka 18a), zwrot kosztów podróży",
    };
    try {
        QList<qint64> dokumenty;
        {
            Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok = ? AND miesiac = ? "
                                            "ORDER BY Data, rowid"));
            st.bindAll({s.rejestr, kRok, kMiesiacDwiescie});
            while (st.step())
                dokumenty << st.value(0).toLongLong();
        }
        for (int i = 0; i < dokumenty.size(); ++i)
            db.execute(QStringLiteral("UPDATE kadok SET Indkon = NULL, Nazkon = ?, Dotyczy = ?, Uwagi = ? WHERE rowid "
                                      "= ?"),
                       {QString::fromUtf8(nazwy[i % 5]), QString::fromUtf8(tytuly[i % 7]),
                        i % 4 == 3 ? QStringLiteral("Wpłata w imieniu najemcy; potwierdzenie na "
                                                    "biuro@zielone-wzgorze.bielsko.pl, tel. 33 812 34 56")
                                   : QString(),
                        dokumenty.at(i)});
    } catch (const Error &e) {
        return e.error().description;
    }
    return QString();
}

// Polish addresses as people write them, on the extremes: streets named
// with a number ("al. 3 Maja 5", "ul. 11 Listopada 12a", "ul. 29
// Listopada 12/34 m. 5"), web addresses with "https://", accounts written
// "PL 61 1090 …" and "albo" before an account no column holds, in the
// company header, December's titles and remarks, contractors typed by hand
// and the contractors of the listed group.
inline QString Adresy(Database &db, const Skrajne &s)
{
    static const char *const tytuly[] = {
        "Czynsz za lokal przy al. 3 Maja 5 we wtorek, przelew na rachunek PL 61 1090 1014 0000 0712 1981 2874",
        "Zwrot kaucji, ul. 11 Listopada 12a, 43-300 Bielsko-Biała, regulamin "
        "https://portal.zdzblo-fiolek.com.pl/regulamin/2025",
        "Wpłata albo PL61109010140000071219812874 za lokal przy ul. 29 Listopada 12/34 m. 5",
        "Opłata za lokal ul. Jana Pawła II 7 m. 12 i os. Armii Krajowej 3/5, potwierdzenie "
        "https://www.zdzblo-fiolek.com.pl",
        "ul. 1 Maja 17, 47-220 Kędzierzyn-Koźle",
        "Zaliczka na zakup materiałów biurowych w sklepie przy al. 3 Maja",
    };
    static const char *const nazwy[] = {
        "Jan Kowalski\r\nal. 3 Maja 5/7 m. 2, 43-502 Czechowice-Dziedzice",
        "Spółdzielnia Mieszkaniowa „Trzeciego Maja”\r\nul. 11 Listopada 12a, 43-300 Bielsko-Biała, "
        "https://www.sm-trzeciego-maja.bielsko.pl",
        "Anna Nowak\r\nul. 29 Listopada 12/34 m. 5, 31-406 Kraków, rachunek PL 61 1090 1014 0000 0712 1981 2874",
    };
    try {
        db.execute(QStringLiteral("UPDATE dbfir SET Naglowek1 = ?, Naglowek2 = ?, Naglowek3 = ?"),
                   {QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe „Trzeciego Maja” Sp. z o.o."),
                    QStringLiteral("al. 3 Maja 5/12 m. 3, 43-502 Czechowice-Dziedzice, tel. 33 812 34 56, "
                                   "https://www.trzeciego-maja.com.pl/kontakt"),
                    QStringLiteral("NIP 547-000-11-22, rachunek PL 61 1090 1014 0000 0712 1981 2874 albo "
                                   "PL61109010140000071219812874, biuro@trzeciego-maja.com.pl")});
        QList<qint64> dokumenty;
        {
            Statement st(db, QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND rok = ? AND miesiac = ? "
                                            "ORDER BY Data, rowid"));
            st.bindAll({s.rejestr, kRok, kMiesiacDwiescie});
            while (st.step())
                dokumenty << st.value(0).toLongLong();
        }
        for (int i = 0; i < dokumenty.size(); ++i) {
            db.execute(QStringLiteral("UPDATE kadok SET Dotyczy = ?, Uwagi = ? WHERE rowid = ?"),
                       {QString::fromUtf8(tytuly[i % 6]),
                        i % 3 == 2 ? QStringLiteral("Przekazano na ul. 1 Maja 17 albo na rachunek PL 61 1090 1014 0000 "
                                                    "0712 1981 2874, https://www.zdzblo-fiolek.com.pl/faktury/2025/12")
                                   : QString(),
                        dokumenty.at(i)});
            if (i % 4 == 1)
                db.execute(QStringLiteral("UPDATE kadok SET Indkon = NULL, Nazkon = ? WHERE rowid = ?"),
                           {QString::fromUtf8(nazwy[i % 3]), dokumenty.at(i)});
        }
        // The contractors of the listed group: their streets named with a
        // number, house numbers with a flat.
        db.execute(QStringLiteral("UPDATE swkon SET Ulica = ?, Nrdomu = ?, Kod = ?, Miejscowosc = ?, Www = ? WHERE "
                                  "indkon = ?"),
                   {QStringLiteral("ul. 11 Listopada"), QStringLiteral("12/34 m. 5"), QStringLiteral("43-502"),
                    QStringLiteral("Czechowice-Dziedzice"), QStringLiteral("https://www.cma.pl/kontakt"), s.pusty});
        struct Adres {
            const char *nazwa, *ulica, *numer, *kod, *miejscowosc;
        };
        static const Adres adresy[] = {
            {"Zakład Remontowy „Listopad”", "al. 3 Maja", "5/7 m. 2", "43-300", "Bielsko-Biała"},
            {"Jan Kowalski", "ul. 29 Listopada", "12a", "31-406", "Kraków"},
            {"Przychodnia „Pod Lipami”", "os. Armii Krajowej", "112/114 m. 15", "47-220", "Kędzierzyn-Koźle"},
        };
        const QDateTime teraz(QDate(kRok, 3, 20), QTime(12, 0));
        for (const Adres &a : adresy) {
            KontrahentKarta k;
            k.indgko = s.grupa;
            k.nazwa = QString::fromUtf8(a.nazwa);
            k.ulica = QString::fromUtf8(a.ulica);
            k.nrdomu = QString::fromUtf8(a.numer);
            k.kod = QString::fromUtf8(a.kod);
            k.miejscowosc = QString::fromUtf8(a.miejscowosc);
            const KontrahentZapisWynik w =
                KontrahentZapisz(db, k, QStringLiteral("Nowy"), QStringLiteral("AD"), teraz, Answers());
            if (!w.zapisano)
                return k.nazwa + QStringLiteral(": ") + w.message + w.question.request.text;
        }
    } catch (const Error &e) {
        return e.error().description;
    }
    return QString();
}

} // namespace skrajne
