// The demo database: a small firm's year in two cash registers, with its
// dictionaries, contractors, daily cash reports and a few invoices and bills
// of the suite's other programs, some paid from the cash desk and some not.
#include "tools/zendor.h"

#include "core/currency.h"
#include "core/database.h"
#include "core/dbcopy.h"
#include "core/plural.h"
#include "core/schema.h"
#include "engine/registers/numbering.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <map>

namespace zendor {

namespace {

using lumo::Currency;
using lumo::Database;

// A number formatted by a register's template ("Numer/Miesiąc/Rok[4]/KP").
QString FormatNumber(qint64 n, const QDate &d, const QString &tmpl) { return lumo::NumberUtworz(n, d, tmpl); }

// Wraps the amount's raw integer value in a QVariant. Every money column written below goes
// through this or moneyOrNull.
QVariant money(const Currency &c) { return QVariant(c.raw()); }
// Writes a zero amount as a null value instead of 0. writeRegister uses it for a report's SumaMa
// and SumaWn, so a report with no KP or no KW documents stores NULL in that sum.
QVariant moneyOrNull(const Currency &c) { return c.isZero() ? QVariant() : QVariant(c.raw()); }

// One row written to swkon, kept in m_kon so that later documents can pick a contractor of a group
// and copy its key, name and address.
struct Contractor {
    qint64 id = 0;
    QString name;
    QString address; // "00-950 Warszawa, ul. Długa 12"
    // contractors() sets this from the row index: 24 rows in group 0, 14 in group 1, 8 in group 2
    // and 4 in group 3, out of 50.
    int group = 0;   // index into the groups below
};

// Made by plan, planPayment or bankTransfer. writeRegister then sorts the planned documents,
// balances, numbers and reports them, and writes them to kadok.
struct Cash { // one cash document being planned
    QDate date;
    // Taken from m_seq, so it is unique across both registers. It breaks ties between documents of
    // the same date in writeRegister's stable sort.
    int seq = 0;  // order within a day
    QString kind; // "KP" / "KW"
    // Always a positive amount. The kind gives the sign: KP adds it to the balance and KW
    // subtracts it.
    Currency amount;
    // Key of the swopk row, looked up in m_opk by operation name. m_opkWks maps it to the Indwks
    // value written with the document.
    qint64 opk = 0;
    qint64 kon = 0; // 0: none
    // The contractor's name and address joined by CRLF. An empty value is written as NULL.
    QString nazkon;
    QString title;
    // "SPR", "ZAK" or "RUM" for a payment that settles another program's document, and empty
    // otherwise. Written documents with this set go to m_paid, where markPaid totals them by
    // zRodzaj, zRejestr and zNumer.
    QString zRodzaj;
    qint64 zRejestr = 0;
    QString zNumer;
    // plan() resets this to 1 for every planned document.
    qint64 fpl = 1;
    bool random = true; // may be moved or trimmed to keep the cash above zero
    // Filled when numbered.
    QString numer, numrap;
    // The balance before and after this document. The numbering pass of writeRegister sets both,
    // starting from the register's opening balance.
    Currency saldoPocz, saldoKonc;
};

// The settings of one swrka row. Its index in m_regs is the index of its list in m_plans: 0 is the
// main register and 1 the auxiliary one.
struct Register {
    qint64 id = 0;
    QString tmpl;
    // True: document and report numbers restart each month. False: they restart each year.
    bool monthly = true;
    bool daily = true; // one report per day; otherwise one per week, by hand
    // The balance both passes of writeRegister start from.
    Currency opening;
};

// Fills an open, empty database through build(). The generator has a fixed seed, so for the same
// today every run draws the same names, amounts and dates.
class DemoBuilder {
public:
    // The fixed seed makes every draw of between, amount, pick and randomDay repeat from run to
    // run.
    DemoBuilder(Database &db, const QDate &today) : m_db(db), m_today(today), m_rng(2707) {}

    // The order of steps is required. dictionaries() fills m_opk and m_groups, which contractors()
    // and registers() read. contractorOf needs m_kon to be filled. siblingDocuments and
    // everydayCash only plan cash. writeRegister writes the cash and fills m_paid, which markPaid
    // then reads.
    void build()
    {
        // The schema calls run before any insert into the demo tables.
        lumo::SchemaUpgrade(m_db);
        lumo::SchemaRegisterPrograms(m_db);
        lumo::SchemaEnsureAdministrator(m_db);
        company();
        periods();
        dictionaries();
        contractors();
        registers();
        siblingDocuments();
        everydayCash();
        // Goes in m_regs order, so writeRegister can work out the register's index from its
        // address and find its plans in m_plans.
        for (Register &r : m_regs)
            writeRegister(r);
        // Must come last: m_paid is complete only after every register has been written.
        markPaid();
    }

    // Read by MakeDemo for its final message. documents counts kadok rows, including the bank
    // transfers added while balancing. reports counts karap rows.
    int documents = 0, reports = 0;

private:
    // Inclusive at both ends because bounded's upper limit is exclusive: between(1, 3) gives 1, 2
    // or 3.
    int between(int lo, int hi) { return m_rng.bounded(lo, hi + 1); }
    // An amount from lo to hi whole units. Its cents are drawn like this: one draw in four gives
    // any value 0..99, and the other three split evenly between .00 and .50.
    Currency amount(int lo, int hi)
    {
        // Example: if between(0,3) gives 2 and between(0,1) gives 1, the cents are 0, and
        // amount(20, 1800) gives a whole number from 20 to 1800.
        int cents = between(0, 3) == 0 ? between(0, 99) : (between(0, 1) ? 0 : 50);
        return Currency::fromParts(between(lo, hi), cents);
    }
    // A uniformly chosen element. The vector must not be empty.
    template <typename T>
    const T &pick(const QVector<T> &v)
    {
        return v[m_rng.bounded(int(v.size()))];
    }

    // Columns and values pair by position, and each column gets one "?" mark. Table and column
    // names go into the SQL text, while values are bound. Returns the new row's key, which later
    // rows use to refer to it.
    qint64 insert(const QString &table, const QStringList &cols, const QVariantList &vals)
    {
        // The demo obeys the same field checks as every other write.
        lumo::SchemaEnforceRow(table, cols, vals);
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        m_db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     vals);
        return m_db.lastInsertId();
    }

    // 1 January of today's year. Every generated date lies between it and today.
    QDate firstDay() const { return QDate(m_today.year(), 1, 1); }
    // A day from from to to, with both ends included. If to is not after from, the result is from.
    QDate randomDay(const QDate &from, const QDate &to)
    {
        // Example: from Jan 5 to Jan 7 gives a span of 2, so an offset of 0, 1 or 2 days.
        qint64 span = from.daysTo(to);
        return span <= 0 ? from : from.addDays(m_rng.bounded(int(span) + 1));
    }
    // A save time seq × 7 minutes after 08:00. seq 80 (reports) gives 17:20, and seq 59 (the
    // largest kadok value) gives 14:53.
    QDateTime savedAt(const QDate &d, int seq) const { return QDateTime(d, QTime(8, 0).addSecs(seq * 420)); }

    // One firm row and one parameter row. The parameter row stores "0" under BaseReadOnly.
    void company()
    {
        insert(QStringLiteral("dbfir"),
               {"OsobaFizyczna", "nazwa", "Skrot", "NIP", "Regon", "Kraj", "Wojewodztwo", "Powiat", "Gmina", "Ulica",
                "Nrdomu", "Kod", "Miejscowosc", "Poczta", "Telefon", "Email", "Naglowek1", "Naglowek2", "Naglowek3"},
               {0, QStringLiteral("Przykładowa Firma Handlowa Sp. z o.o."), QStringLiteral("Przykładowa Firma"),
                QStringLiteral("525-000-00-00"), QStringLiteral("000000000"), QStringLiteral("Polska"),
                QStringLiteral("mazowieckie"), QStringLiteral("Warszawa"), QStringLiteral("Warszawa"),
                QStringLiteral("Długa"), QStringLiteral("12"), QStringLiteral("00-950"), QStringLiteral("Warszawa"),
                QStringLiteral("Warszawa"), QStringLiteral("22 000 00 00"), QStringLiteral("biuro@przyklad.pl"),
                QStringLiteral("Przykładowa Firma Handlowa Sp. z o.o."),
                QStringLiteral("00-950 Warszawa, ul. Długa 12"),
                QStringLiteral("tel. 22 000 00 00, NIP 525-000-00-00")});
        insert(QStringLiteral("dbpar"), {"Indpar", "wartosc"}, {QStringLiteral("BaseReadOnly"), QStringLiteral("0")});
    }

    // Twelve month rows for today's year, each named from the table below by its month number.
    void periods()
    {
        static const char *names[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień",    "Maj",      "Czerwiec",
                                      "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};
        for (int m = 1; m <= 12; ++m)
            insert(QStringLiteral("dboko"), {"miesiac", "rok", "nazwa"},
                   {m, m_today.year(), QString::fromUtf8(names[m - 1])});
    }

    void dictionaries()
    {
        struct Fpl {
            const char *n;
            int auto_, bez;
        };
        // Each payment form's two flags are written to AutoRozlicz and BezTerminu.
        for (const Fpl &f :
             {Fpl{"Gotówka", 1, 1}, Fpl{"Przelew", 0, 0}, Fpl{"Karta płatnicza", 1, 1}, Fpl{"Kompensata", 0, 0}})
            insert(QStringLiteral("swfpl"), {"nazwa", "AutoRozlicz", "BezTerminu"},
                   {QString::fromUtf8(f.n), f.auto_, f.bez});
        struct Dni {
            int d;
            const char *n;
        };
        for (const Dni &d : {Dni{0, "Płatne od ręki"}, Dni{7, "7 dni"}, Dni{14, "14 dni"}, Dni{21, "21 dni"},
                             Dni{30, "30 dni"}, Dni{60, "60 dni"}})
            insert(QStringLiteral("swdni"), {"Inddni", "nazwa"}, {d.d, QString::fromUtf8(d.n)});
        struct Wks {
            const char *s, *n;
        };
        // The cash groups are written under lumo::ProgramCode(). Their three-letter codes are the
        // Indwks values the operation rows below refer to.
        for (const Wks &w : {Wks{"PRZ", "Przychody ze sprzedaży"}, Wks{"KOS", "Koszty działalności"},
                             Wks{"ROZ", "Rozrachunki z kontrahentami"}, Wks{"BAN", "Przeniesienia z i do banku"},
                             Wks{"ZAL", "Zaliczki pracowników"}})
            insert(QStringLiteral("swwks"), {"Indprg", "Indwks", "nazwa"},
                   {lumo::ProgramCode(), QString::fromLatin1(w.s), QString::fromUtf8(w.n)});
        struct Opk {
            const char *n, *k, *w;
        };
        // Each operation is written with its kind and cash group. m_opk keeps name → key for
        // lookups by name elsewhere. QHash::value gives 0 for a name that is not listed here.
        for (const Opk &o : {Opk{"Wpłata od odbiorcy", "KP", "ROZ"}, Opk{"Sprzedaż gotówkowa", "KP", "PRZ"},
                             Opk{"Pobranie z banku", "KP", "BAN"}, Opk{"Zwrot zaliczki", "KP", "ZAL"},
                             Opk{"Zapłata dostawcy", "KW", "ROZ"}, Opk{"Zakup gotówkowy", "KW", "KOS"},
                             Opk{"Odprowadzenie do banku", "KW", "BAN"}, Opk{"Zaliczka pracownika", "KW", "ZAL"},
                             Opk{"Wypłata z umowy", "KW", "ROZ"}}) {
            qint64 id = insert(QStringLiteral("swopk"), {"nazwa", "rodzaj", "Indwks"},
                               {QString::fromUtf8(o.n), QString::fromLatin1(o.k), QString::fromLatin1(o.w)});
            m_opk.insert(QString::fromUtf8(o.n), id);
            m_opkWks.insert(id, QString::fromLatin1(o.w));
        }
        // The group keys are stored in this order, so Contractor::group 0..3 indexes them: 0
        // receivers, 1 suppliers, 2 employees, 3 offices.
        for (const char *g : {"Odbiorcy", "Dostawcy", "Pracownicy", "Urzędy i instytucje"})
            m_groups << insert(QStringLiteral("swgko"), {"nazwa"}, {QString::fromUtf8(g)});
    }

    // A random town, street and house number. Each non-null out-pointer is filled with its part,
    // and the joined line is returned.
    QString address(QString *kod = nullptr, QString *town = nullptr, QString *street = nullptr, QString *nr = nullptr)
    {
        static const QVector<QPair<const char *, const char *>> towns = {
            {"00-950", "Warszawa"},  {"30-001", "Kraków"},   {"80-001", "Gdańsk"}, {"60-101", "Poznań"},
            {"50-001", "Wrocław"},   {"90-001", "Łódź"},     {"20-001", "Lublin"}, {"35-001", "Rzeszów"},
            {"15-001", "Białystok"}, {"70-001", "Szczecin"}, {"25-001", "Kielce"}, {"10-001", "Olsztyn"}};
        static const QVector<const char *> streets = {"Długa",      "Polna",       "Lipowa",   "Słoneczna",
                                                      "Kościuszki", "Mickiewicza", "Ogrodowa", "Leśna",
                                                      "Kwiatowa",   "Szkolna",     "Krótka",   "Zielona"};
        auto t = pick(towns);
        QString s = QString::fromUtf8(pick(streets));
        QString n = QString::number(between(1, 120));
        // One draw in three adds a flat number: 12 becomes "12/7".
        if (between(0, 2) == 0)
            n += QStringLiteral("/") + QString::number(between(1, 40));
        if (kod)
            *kod = QString::fromLatin1(t.first);
        if (town)
            *town = QString::fromUtf8(t.second);
        if (street)
            *street = s;
        if (nr)
            *nr = n;
        // Example: "30-001 Kraków, ul. Lipowa 7/12".
        return QStringLiteral("%1 %2, ul. %3 %4").arg(QString::fromLatin1(t.first), QString::fromUtf8(t.second), s, n);
    }

    // n random decimal digits as text. Leading zeros are kept.
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar('0' + between(0, 9));
        return s;
    }

    // Fifty contractors, grouped by row index. Each one is written to swkon and kept in m_kon.
    void contractors()
    {
        static const QVector<const char *> surnames = {
            "Nowak",     "Kowalski", "Wiśniewski", "Wójcik",    "Kowalczyk", "Kamiński", "Lewandowski", "Zieliński",
            "Szymański", "Woźniak",  "Dąbrowski",  "Kozłowski", "Jankowski", "Mazur",    "Krawczyk",    "Piotrowski"};
        static const QVector<const char *> firstNames = {"Jan",    "Anna",       "Piotr",     "Katarzyna",
                                                         "Tomasz", "Małgorzata", "Paweł",     "Agnieszka",
                                                         "Marek",  "Ewa",        "Krzysztof", "Joanna"};
        static const QVector<const char *> trades = {"Hurtownia",
                                                     "Przedsiębiorstwo Handlowe",
                                                     "Zakład Usługowy",
                                                     "Biuro Rachunkowe",
                                                     "Sklep",
                                                     "Piekarnia",
                                                     "Drukarnia",
                                                     "Transport",
                                                     "Serwis Komputerowy",
                                                     "Hurtownia Papiernicza",
                                                     "Stacja Paliw"};
        static const QVector<const char *> forms = {"Sp. z o.o.", "s.c.", "S.A.", "", ""};
        static const QVector<const char *> offices = {"Urząd Skarbowy", "Zakład Ubezpieczeń Społecznych",
                                                      "Urząd Miasta", "Poczta Polska"};
        for (int i = 0; i < 50; ++i) {
            // Group thresholds: rows 0–23 are group 0, 24–37 group 1, 38–45 group 2 and 46–49
            // group 3.
            int group = i < 24 ? 0 : i < 38 ? 1 : i < 46 ? 2 : 3;
            QString name;
            // The default identifier is an NIP of 3-3-2-2 random digits. Group 2 replaces it with
            // an 11-digit PESEL.
            QString symIde = QStringLiteral("NIP"),
                    numIde = digits(3) + '-' + digits(3) + '-' + digits(2) + '-' + digits(2);
            if (group == 2) {
                name = QString::fromUtf8(pick(firstNames)) + ' ' + QString::fromUtf8(pick(surnames));
                symIde = QStringLiteral("PESEL");
                numIde = digits(11);
            } else if (group == 3) {
                // Rows 46..49 give indexes 0..3, so each office name is used exactly once.
                name = QString::fromUtf8(offices[(i - 46) % offices.size()]);
            } else {
                // Example: Sklep "Nowak" s.c. Two of the five forms are empty, so about two names
                // in five get no suffix.
                name =
                    QString::fromUtf8(pick(trades)) + QStringLiteral(" \"") + QString::fromUtf8(pick(surnames)) + '"';
                QString form = QString::fromUtf8(pick(forms));
                if (!form.isEmpty())
                    name += ' ' + form;
            }
            QString kod, town, street, nr;
            QString addr = address(&kod, &town, &street, &nr);
            Contractor c;
            c.name = name;
            c.address = addr;
            c.group = group;
            // Symbols run from K001 to K050. Group 1 gets Indfpl 2 and the others 1, and only
            // group 0 gets 14 in TerDni. Aktywny is 0 only when i % 17 == 16, which is rows 16 and
            // 33.
            c.id = insert(QStringLiteral("swkon"),
                          {"symbol", "Indgko", "nazwa", "Skrot", "SymIde", "NumIde", "Kod", "Miejscowosc", "Ulica",
                           "Nrdomu", "Telefon", "Email", "Indfpl", "TerDni", "TerPlat", "Poziom", "Aktywny", "Indoso",
                           "Datazap"},
                          {QStringLiteral("K%1").arg(i + 1, 3, 10, QLatin1Char('0')), m_groups[group], name,
                           name.left(60), symIde, numIde, kod, town, street, nr,
                           QStringLiteral("%1 %2 %3").arg(between(12, 91)).arg(digits(3), digits(4)),
                           group < 2 ? QVariant(QStringLiteral("biuro%1@przyklad.pl").arg(i + 1)) : QVariant(),
                           group == 1 ? 2 : 1, group == 0 ? 14.0 : 0.0, QStringLiteral("[data]"), 0,
                           i % 17 != 16 ? 1 : 0, QStringLiteral("AD"), savedAt(firstDay(), i)});
            // m_kon keeps the same order as the rows' symbols.
            m_kon << c;
            // Rows of groups 0 and 1 whose index is a multiple of 3 (0, 3, …, 36) get one contact
            // person: 13 in all.
            if (group < 2 && i % 3 == 0)
                insert(QStringLiteral("swpko"),
                       {"Indkon", "Imie", "Nazwisko", "Stanowisko", "Telefon", "Email", "Indoso", "Datazap"},
                       {c.id, QString::fromUtf8(pick(firstNames)), QString::fromUtf8(pick(surnames)),
                        group == 0 ? QStringLiteral("Kierownik zakupów") : QStringLiteral("Przedstawiciel handlowy"),
                        QStringLiteral("600 %1 %2").arg(digits(3), digits(3)),
                        QStringLiteral("kontakt%1@przyklad.pl").arg(i + 1), QStringLiteral("AD"),
                        savedAt(firstDay(), i)});
        }
    }

    // Picks one contractor of the given group uniformly. The group must have a member, which holds
    // for 0..3. The reference points into m_kon, which grows no more after contractors().
    const Contractor &contractorOf(int group)
    {
        QVector<const Contractor *> v;
        for (const Contractor &c : m_kon)
            if (c.group == group)
                v << &c;
        return *v[m_rng.bounded(int(v.size()))];
    }

    // Two registers. The main one has automatic daily reports and monthly numbering. The auxiliary
    // one has neither: its reports are weekly and its numbers restart yearly.
    void registers()
    {
        struct R {
            const char *name;
            int autoRap, monthly;
            const char *tmpl;
            int startGroup;
            Currency opening;
        };
        // Opening balances: 2000 for the main register and 500 for the auxiliary one. startGroup
        // -1 means no start group.
        const R regs[] = {{"Kasa główna", 1, 1, "Numer/Miesiąc/Rok[4]", 0, Currency::fromInt(2000)},
                          {"Kasa pomocnicza", 0, 0, "Numer/Rok[2]/POM", -1, Currency::fromInt(500)}};
        for (const R &r : regs) {
            Register reg;
            reg.tmpl = QString::fromUtf8(r.tmpl);
            reg.monthly = r.monthly;
            reg.daily = r.autoRap;
            reg.opening = r.opening;
            reg.id = insert(QStringLiteral("swrka"),
                            {"nazwa", "rodzaj", "waluta", "AutoRaport", "BlokPopraw", "NumAuto", "NumEdycja",
                             "NumMiesieczna", "NumSzablon", "StartDok", "StartOper", "StartForma", "StartDotLinie"},
                            {QString::fromUtf8(r.name), QStringLiteral("S"), QStringLiteral("PLN"), r.autoRap, 0, 1, 0,
                             r.monthly, reg.tmpl, QStringLiteral("KP"),
                             m_opk.value(QStringLiteral("Sprzedaż gotówkowa")), 1, 10});
            // The register's Rej<id>StartKon parameter holds a group key for the main register and
            // "0" for the auxiliary one.
            insert(QStringLiteral("dbpar"), {"Indpar", "wartosc"},
                   {QStringLiteral("Rej%1StartKon").arg(reg.id),
                    r.startGroup < 0 ? QStringLiteral("0") : QString::number(m_groups[r.startGroup])});
            // The index here matches plan(0, …) for the main register and plan(1, …) for the
            // auxiliary one.
            m_regs << reg;
        }
    }

    // Invoices, purchase documents and contract bills of the other programs;
    // the paid ones get their cash documents in the main register.
    void siblingDocuments()
    {
        // Dates run from 5 January to yesterday. last is never before first, so early in January
        // every randomDay falls on 5 January.
        const QDate first = firstDay().addDays(4);
        const QDate last = m_today.addDays(-1) < first ? first : m_today.addDays(-1);
        static const QVector<const char *> goods = {"Usługa transportowa", "Materiały biurowe",
                                                    "Serwis urządzeń",     "Dostawa towaru wg zamówienia",
                                                    "Usługa doradcza",     "Wynajem sprzętu"};

        // Separate rsp keys for the invoice and pro forma series. The FV and FPRO rows below refer
        // to them.
        qint64 rsp = insert(QStringLiteral("swrsp"), {"Nazwa", "Dokumenty"},
                            {QStringLiteral("Sprzedaż krajowa"), QStringLiteral("FV;")});
        qint64 rspPro = insert(QStringLiteral("swrsp"), {"Nazwa", "Dokumenty"},
                               {QStringLiteral("Pro forma"), QStringLiteral("FPRO;")});
        qint64 rza = insert(QStringLiteral("swrza"), {"Nazwa"}, {QStringLiteral("Zakupy krajowe")});
        qint64 rum = insert(QStringLiteral("swrum"), {"Nazwa"}, {QStringLiteral("Umowy zlecenia")});

        // Sales invoices, numbered per month in date order.
        QVector<QDate> dates;
        // The 24 dates are sorted, so each month's invoice numbers rise with the date.
        for (int i = 0; i < 24; ++i)
            dates << randomDay(first, last);
        std::sort(dates.begin(), dates.end());
        // One counter per month, shared with the this-month loop below, which continues the
        // current month's sequence.
        std::map<int, int> perMonth;
        for (int i = 0; i < dates.size(); ++i) {
            const QDate d = dates[i];
            const Contractor &k = contractorOf(0);
            QString num = FormatNumber(++perMonth[d.month()], d, QStringLiteral("Numer/Miesiąc/Rok[4]"));
            Currency brutto = amount(80, 4000);
            insert(QStringLiteral("fadok"),
                   {"Indrsp", "Numer", "Inddok", "Datawyst", "Terdni", "Indkon", "Nazkon", "Adrkon", "WartBrutto",
                    "Uwagi", "Indoso", "Wskzam", "Indfpl", "miesiac", "rok"},
                   {rsp, num, QStringLiteral("FV"), d, 14, k.id, k.name, k.address, money(brutto), QVariant(),
                    QStringLiteral("AD"), 0, 1, d.month(), d.year()});
            insert(QStringLiteral("fapoz"), {"Indrsp", "Numer", "Pozycja", "wskkor", "Nazwa"},
                   {rsp, num, 1, 0, QString::fromUtf8(pick(goods))});
            // The newest five stay unpaid; of the others most are paid, some in part.
            int r = i >= dates.size() - 5 ? 9 : between(0, 9);
            if (r >= 7)
                continue;
            // Half the gross amount, rounded to two decimals. Example: 100.50 gives 50.25.
            Currency paid = r == 6 ? Currency::fromRaw(brutto.raw() / 2).rounded(2) : brutto;
            // The payment falls up to 10 days after issue, but never after today.
            planPayment(std::min(d.addDays(between(0, 10)), m_today), QStringLiteral("KP"), paid,
                        QStringLiteral("Wpłata od odbiorcy"), k.id, k.name, k.address,
                        QStringLiteral("Zapłata za fakturę ") + num, QStringLiteral("SPR"), rsp, num);
        }
        // This month's invoices in every state: paid, part-paid, overdue and
        // not yet due, so that the settlements list shows each of them.
        const QDate monthStart(m_today.year(), m_today.month(), 1);
        // State 0: issued on the 1st, paid in full, 14 days. State 1: issued on the 1st, half
        // paid, 7 days. State 2: due on the 1st and unpaid. State 3: issued today with 14 days and
        // unpaid.
        for (int state = 0; state < 4; ++state) {
            const QDate d = state == 3 ? m_today : monthStart;
            const int terms = state == 0 ? 14 : state == 1 ? 7 : state == 2 ? 0 : 14;
            const Contractor &k = contractorOf(0);
            QString num = FormatNumber(++perMonth[d.month()], d, QStringLiteral("Numer/Miesiąc/Rok[4]"));
            Currency brutto = amount(300, 3000);
            insert(QStringLiteral("fadok"),
                   {"Indrsp", "Numer", "Inddok", "Datawyst", "Terdni", "Indkon", "Nazkon", "Adrkon", "WartBrutto",
                    "Uwagi", "Indoso", "Wskzam", "Indfpl", "miesiac", "rok"},
                   {rsp, num, QStringLiteral("FV"), d, terms, k.id, k.name, k.address, money(brutto), QVariant(),
                    QStringLiteral("AD"), 0, 1, d.month(), d.year()});
            insert(QStringLiteral("fapoz"), {"Indrsp", "Numer", "Pozycja", "wskkor", "Nazwa"},
                   {rsp, num, 1, 0, QString::fromUtf8(pick(goods))});
            if (state <= 1)
                planPayment(d, QStringLiteral("KP"),
                            state == 0 ? brutto : Currency::fromRaw(brutto.raw() / 2).rounded(2),
                            QStringLiteral("Wpłata od odbiorcy"), k.id, k.name, k.address,
                            QStringLiteral("Zapłata za fakturę ") + num, QStringLiteral("SPR"), rsp, num);
        }
        // Two pro forma invoices, numbered 1 and 2 under their own template. They get Indfpl 2, no
        // position rows and no payment.
        for (int i = 1; i <= 2; ++i) {
            const QDate d = randomDay(first, last);
            const Contractor &k = contractorOf(0);
            QString num = FormatNumber(i, d, QStringLiteral("Numer/Rok[4]/PRO"));
            insert(QStringLiteral("fadok"),
                   {"Indrsp", "Numer", "Inddok", "Datawyst", "Terdni", "Indkon", "Nazkon", "Adrkon", "WartBrutto",
                    "Indoso", "Wskzam", "Indfpl", "miesiac", "rok"},
                   {rspPro, num, QStringLiteral("FPRO"), d, 7, k.id, k.name, k.address, money(amount(200, 3000)),
                    QStringLiteral("AD"), 0, 2, d.month(), d.year()});
        }

        // Purchase documents.
        dates.clear();
        // Twelve purchase documents, sorted by date and numbered 1..12 per year under the same
        // template.
        for (int i = 0; i < 12; ++i)
            dates << randomDay(first, last);
        std::sort(dates.begin(), dates.end());
        for (int i = 0; i < dates.size(); ++i) {
            const QDate d = dates[i];
            const Contractor &k = contractorOf(1);
            QString num = FormatNumber(i + 1, d, QStringLiteral("Numer/Rok[4]"));
            Currency brutto = amount(50, 2500);
            insert(QStringLiteral("zadok"),
                   {"Indrza", "Numer", "Numdok", "Inddok", "Datawyst", "Data", "Indkon", "Nazkon", "Adrkon", "Dotyczy",
                    "TerPlat", "WartBrutto", "Indoso", "Wskzam", "Indfpl", "miesiac", "rok"},
                   {rza, num, QStringLiteral("FV/%1/%2").arg(between(10, 999)).arg(d.year()), QStringLiteral("FZ"), d,
                    d, k.id, k.name, k.address, QString::fromUtf8(pick(goods)), d.addDays(14), money(brutto),
                    QStringLiteral("AD"), 0, 1, d.month(), d.year()});
            // The last four stay unpaid. Of the others, about seven in ten are paid in full (a
            // draw of 7..9 skips the payment).
            if (i >= dates.size() - 4 || between(0, 9) >= 7)
                continue;
            // The payment falls 0..7 days after the document, capped at today.
            planPayment(std::min(d.addDays(between(0, 7)), m_today), QStringLiteral("KW"), brutto,
                        QStringLiteral("Zapłata dostawcy"), k.id, k.name, k.address,
                        QStringLiteral("Zapłata za fakturę zakupu ") + num, QStringLiteral("ZAK"), rza, num);
        }

        // This month's purchases in every state.
        for (int state = 0; state < 4; ++state) {
            const QDate d = state == 3 ? m_today : monthStart;
            // State 2 is due on the 1st. The other states are due 14 days after issue.
            const QDate due = state == 2 ? monthStart : d.addDays(14);
            const Contractor &k = contractorOf(1);
            // Numbering continues after the twelve above: 13..16, whatever their dates.
            QString num = FormatNumber(int(dates.size()) + state + 1, d, QStringLiteral("Numer/Rok[4]"));
            Currency brutto = amount(100, 2000);
            insert(QStringLiteral("zadok"),
                   {"Indrza", "Numer", "Numdok", "Inddok", "Datawyst", "Data", "Indkon", "Nazkon", "Adrkon", "Dotyczy",
                    "TerPlat", "WartBrutto", "Indoso", "Wskzam", "Indfpl", "miesiac", "rok"},
                   {rza, num, QStringLiteral("FV/%1/%2").arg(between(10, 999)).arg(d.year()), QStringLiteral("FZ"), d,
                    d, k.id, k.name, k.address, QString::fromUtf8(pick(goods)), due, money(brutto),
                    QStringLiteral("AD"), 0, 1, d.month(), d.year()});
            if (state <= 1)
                planPayment(d, QStringLiteral("KW"),
                            state == 0 ? brutto : Currency::fromRaw(brutto.raw() / 2).rounded(2),
                            QStringLiteral("Zapłata dostawcy"), k.id, k.name, k.address,
                            QStringLiteral("Zapłata za fakturę zakupu ") + num, QStringLiteral("ZAK"), rza, num);
        }

        // Contract bills: persons, their contracts and monthly bills.
        struct Person {
            qint64 id;
            QString name, address, contract;
        };
        QVector<Person> persons;
        static const QVector<const char *> subjects = {"Prowadzenie szkoleń", "Sprzątanie biura",
                                                       "Obsługa informatyczna", "Projekt graficzny ulotek"};
        // Four persons, each with one contract numbered 1..4 on 1 January. The bills below refer
        // to the contract number.
        for (int i = 0; i < 4; ++i) {
            QString kod, town, street, nr;
            QString addr = address(&kod, &town, &street, &nr);
            static const QVector<const char *> s = {"Adamczyk", "Pawlak", "Michalski", "Sikora"};
            static const QVector<const char *> f = {"Zofia", "Andrzej", "Barbara", "Robert"};
            Person p;
            p.id = insert(QStringLiteral("swbio"), {"Nazwisko", "Imie", "Kod", "Miejscowosc", "ulica", "Nrdomu"},
                          {QString::fromUtf8(s[i]), QString::fromUtf8(f[i]), kod, town, street, nr});
            p.name = QString::fromUtf8(s[i]) + ' ' + QString::fromUtf8(f[i]);
            p.address = addr;
            p.contract = FormatNumber(i + 1, firstDay(), QStringLiteral("Numer/Rok[4]"));
            insert(QStringLiteral("umumo"), {"Indrum", "Numer", "Indbio", "Przedmiot"},
                   {rum, p.contract, p.id, QString::fromUtf8(subjects[i])});
            persons << p;
        }
        dates.clear();
        for (int i = 0; i < 8; ++i)
            dates << randomDay(first, last);
        std::sort(dates.begin(), dates.end());
        for (int i = 0; i < dates.size(); ++i) {
            const QDate d = dates[i];
            // The eight bills cycle through the four persons in date order.
            const Person &p = persons[i % persons.size()];
            QString num = FormatNumber(i + 1, d, QStringLiteral("Numer/Rok[4]/R"));
            Currency netto = amount(300, 2500);
            insert(QStringLiteral("umrch"),
                   {"Indrum", "Numer", "Numumo", "Inddok", "Data", "Dniplat", "WartNetto", "Indoso", "wskzam", "Indfpl",
                    "miesiac", "rok"},
                   {rum, num, p.contract, QStringLiteral("RUZ"), d, 7, money(netto), QStringLiteral("AD"), 0, 1,
                    d.month(), d.year()});
            // Only the first five bills by date get a payout. The last three stay unpaid.
            if (i >= 5)
                continue;
            // For a contract bill the contractor key is the person's key.
            planPayment(std::min(d.addDays(between(1, 7)), m_today), QStringLiteral("KW"), netto,
                        QStringLiteral("Wypłata z umowy"), p.id, p.name, p.address,
                        QStringLiteral("Wypłata za rachunek ") + num, QStringLiteral("RUM"), rum, num);
        }
        // This month's bills in every state.
        for (int state = 0; state < 4; ++state) {
            const QDate d = state == 3 ? m_today : monthStart;
            const Person &p = persons[state];
            // Numbering continues after the eight bills: 9..12.
            QString num = FormatNumber(int(dates.size()) + state + 1, d, QStringLiteral("Numer/Rok[4]/R"));
            Currency netto = amount(300, 2500);
            insert(QStringLiteral("umrch"),
                   {"Indrum", "Numer", "Numumo", "Inddok", "Data", "Dniplat", "WartNetto", "Indoso", "wskzam", "Indfpl",
                    "miesiac", "rok"},
                   {rum, num, p.contract, QStringLiteral("RUZ"), d, state == 2 ? 0 : 7, money(netto),
                    QStringLiteral("AD"), 0, 1, d.month(), d.year()});
            if (state <= 1)
                planPayment(d, QStringLiteral("KW"), state == 0 ? netto : Currency::fromRaw(netto.raw() / 2).rounded(2),
                            QStringLiteral("Wypłata z umowy"), p.id, p.name, p.address,
                            QStringLiteral("Wypłata za rachunek ") + num, QStringLiteral("RUM"), rum, num);
        }
    }

    // A payment in the main register that settles a document of another program.
    void planPayment(const QDate &date, const QString &kind, const Currency &a, const QString &operation, qint64 kon,
                     const QString &name, const QString &address, const QString &title, const QString &zRodzaj,
                     qint64 zRejestr, const QString &zNumer)
    {
        // Always planned into register 0, the main register, as a non-random document that carries
        // the settled document's kind, register and number.
        Cash c;
        c.date = date;
        c.kind = kind;
        c.amount = a;
        c.opk = m_opk.value(operation);
        c.kon = kon;
        // Name and address are joined by CRLF, as setContractor does.
        c.nazkon = name + QStringLiteral("\r\n") + address;
        c.title = title;
        c.zRodzaj = zRodzaj;
        c.zRejestr = zRejestr;
        c.zNumer = zNumer;
        c.random = false;
        plan(0, c);
    }

    // Copies the contractor's key and its CRLF-joined name and address into the document.
    static void setContractor(Cash &c, const Contractor &k)
    {
        c.kon = k.id;
        c.nazkon = k.name + QStringLiteral("\r\n") + k.address;
    }

    // The document is copied in by value. It gets the next m_seq, so same-day documents keep their
    // planning order, and fpl is reset to 1.
    void plan(int reg, Cash c)
    {
        c.seq = m_seq++;
        c.fpl = 1;
        m_plans[reg].append(c);
    }

    // Everyday receipts and payments on working days up to today.
    void everydayCash()
    {
        // Main-register documents come from several operations. The auxiliary register gets at
        // most one small document per working day.
        static const QVector<const char *> sales = {"Sprzedaż towarów", "Sprzedaż detaliczna - utarg dzienny",
                                                    "Sprzedaż usług", "Sprzedaż materiałów"};
        static const QVector<const char *> buys = {"Zakup materiałów biurowych", "Zakup paliwa",   "Opłata pocztowa",
                                                   "Zakup środków czystości",    "Drobne naprawy", "Zakup wody i kawy"};
        // Working days are Monday to Friday, counted from 1 January to today inclusive.
        int workdays = 0;
        for (QDate d = firstDay(); d <= m_today; d = d.addDays(1))
            workdays += d.dayOfWeek() <= 5;
        // A few hundred documents however early in the year the demo is made.
        const int factor = std::max(1, 240 / std::max(1, workdays));
        for (QDate d = firstDay(); d <= m_today; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            // 0, 1 or 2 documents per working day, multiplied by the factor.
            for (int i = 0, n = between(0, 2) * factor; i < n; ++i) {
                Cash c;
                c.date = d;
                // r 0..4: cash sale (KP), with a group 0 contractor only for 0..2. r 5: advance
                // refund from an employee (KP). r 6..8: purchase from a supplier (KW). r 9:
                // advance to an employee (KW).
                int r = between(0, 9);
                if (r < 5) {
                    c.kind = QStringLiteral("KP");
                    c.opk = m_opk.value(QStringLiteral("Sprzedaż gotówkowa"));
                    c.amount = amount(20, 1800);
                    c.title = QString::fromUtf8(pick(sales));
                    if (r < 3) {
                        setContractor(c, contractorOf(0));
                    }
                } else if (r == 5) {
                    setContractor(c, contractorOf(2));
                    c.kind = QStringLiteral("KP");
                    c.opk = m_opk.value(QStringLiteral("Zwrot zaliczki"));
                    c.amount = amount(10, 200);
                    c.title = QStringLiteral("Zwrot niewykorzystanej zaliczki");
                } else if (r < 9) {
                    setContractor(c, contractorOf(1));
                    c.kind = QStringLiteral("KW");
                    c.opk = m_opk.value(QStringLiteral("Zakup gotówkowy"));
                    c.amount = amount(15, 900);
                    c.title = QString::fromUtf8(pick(buys));
                } else {
                    setContractor(c, contractorOf(2));
                    c.kind = QStringLiteral("KW");
                    c.opk = m_opk.value(QStringLiteral("Zaliczka pracownika"));
                    c.amount = amount(100, 600);
                    c.title = QStringLiteral("Zaliczka na delegację");
                }
                plan(0, c);
            }
            // 35 chances in 100 on each working day. With a factor of 3 or more, 35×factor exceeds
            // 99 and every working day gets one.
            if (between(0, 99) < 35 * factor) {
                Cash c;
                c.date = d;
                // KP in one draw of three, otherwise KW. The operation and title follow the kind.
                c.kind = between(0, 2) == 0 ? QStringLiteral("KP") : QStringLiteral("KW");
                c.opk = m_opk.value(c.kind == QLatin1String("KP") ? QStringLiteral("Sprzedaż gotówkowa")
                                                                  : QStringLiteral("Zakup gotówkowy"));
                c.amount = amount(5, 250);
                c.title = QString::fromUtf8(c.kind == QLatin1String("KP") ? pick(sales) : pick(buys));
                plan(1, c);
            }
        }
    }

    // A bank withdrawal (KP) or deposit (KW). It is not planned: writeRegister appends it straight
    // into the document list at the point where it is needed.
    Cash bankTransfer(const QDate &d, bool fromBank, const Currency &a)
    {
        Cash c;
        c.date = d;
        c.seq = m_seq++;
        c.kind = fromBank ? QStringLiteral("KP") : QStringLiteral("KW");
        c.opk = m_opk.value(fromBank ? QStringLiteral("Pobranie z banku") : QStringLiteral("Odprowadzenie do banku"));
        c.amount = a;
        c.title = fromBank ? QStringLiteral("Pobranie gotówki z rachunku bankowego")
                           : QStringLiteral("Odprowadzenie nadwyżki gotówki do banku");
        c.random = false;
        return c;
    }

    // Numbers, balances and reports of one register, then its rows.
    void writeRegister(Register &reg)
    {
        // The register's index, taken from its address in m_regs. reg must be an element of
        // m_regs, as build() passes it.
        const int ri = int(&reg - m_regs.data());
        // A copy, so the planned list in m_plans stays as planned.
        QVector<Cash> plans = m_plans[ri];
        // Sorted by date, then by planning order. Documents of the same date keep the order they
        // were planned in.
        std::stable_sort(plans.begin(), plans.end(), [](const Cash &a, const Cash &b) {
            return a.date != b.date ? a.date < b.date : a.seq < b.seq;
        });
        // The cash never goes below zero: a payment larger than the cash is
        // preceded by a withdrawal from the bank; a large surplus goes to the bank.
        QVector<Cash> docs;
        Currency balance = reg.opening;
        // Main register: 3000 kept and 15000 as the ceiling. Auxiliary register: 300 and 1500.
        const Currency keep = Currency::fromInt(ri == 0 ? 3000 : 300);
        const Currency ceiling = Currency::fromInt(ri == 0 ? 15000 : 1500);
        for (int i = 0; i < plans.size(); ++i) {
            Cash c = plans[i];
            // The withdrawal is (amount − balance) + keep, so the balance after the KW equals
            // keep. Example: balance 200, KW 1000, keep 3000: withdraw 3800, reach 4000, and end
            // at 3000.
            if (c.kind == QLatin1String("KW") && c.amount > balance) {
                Cash in = bankTransfer(c.date, true, (c.amount - balance) + keep);
                balance += in.amount;
                docs << in;
            }
            balance += c.kind == QLatin1String("KP") ? c.amount : -c.amount;
            docs << c;
            // The surplus is checked only after a day's last document, so balances may exceed the
            // ceiling during the day.
            bool lastOfDay = i + 1 == plans.size() || plans[i + 1].date != c.date;
            // Deposits balance − keep, leaving keep. Example: 16200 > 15000, so 13200 goes to the
            // bank and 3000 stays.
            if (lastOfDay && balance > ceiling) {
                Cash out = bankTransfer(c.date, false, balance - keep);
                balance -= out.amount;
                docs << out;
            }
        }

        // Numbers by the register's template, per month or per year.
        std::map<int, int> counter;
        // Restarts from the opening balance. Transfers are now in docs, so each document gets the
        // same running balance as in the first pass.
        balance = reg.opening;
        for (Cash &c : docs) {
            // The period key is year*100+month for monthly numbering (March gives year*100+3) and
            // the year otherwise. Each key has its own counter.
            int period = reg.monthly ? c.date.year() * 100 + c.date.month() : c.date.year();
            c.numer = FormatNumber(++counter[period], c.date, reg.tmpl);
            c.saldoPocz = balance;
            balance += c.kind == QLatin1String("KP") ? c.amount : -c.amount;
            c.saldoKonc = balance;
        }

        // Reports: one a day in a register with automatic reports; otherwise
        // one a week made by hand, the current week's documents left for the user.
        std::map<int, int> repCounter;
        // docs is in date order, so each day or week forms a contiguous run [i, j) that becomes
        // one report.
        for (int i = 0; i < docs.size();) {
            int j = i;
            // Daily registers group by Julian day. Weekly ones group by ISO week-year*100+week, so
            // a week spanning the new year keeps one key.
            auto groupOf = [&](const QDate &d) {
                if (reg.daily)
                    return d.toJulianDay();
                int y = 0;
                int w = d.weekNumber(&y);
                return qint64(y) * 100 + w;
            };
            while (j < docs.size() && groupOf(docs[j].date) == groupOf(docs[i].date))
                ++j;
            // The auxiliary register's current week gets no report. Its documents are written with
            // a NULL Numrap.
            if (!reg.daily && groupOf(docs[i].date) == groupOf(m_today)) {
                i = j;
                continue;
            }
            // The report is dated by its last document. It is numbered with the register's
            // template and period rule, on a counter separate from the documents'.
            const QDate day = docs[j - 1].date;
            int period = reg.monthly ? day.year() * 100 + day.month() : day.year();
            QString num = FormatNumber(++repCounter[period], day, reg.tmpl);
            // ma sums the KP amounts and wn the KW amounts, so SaldoKonc = SaldoPocz + ma − wn.
            Currency ma, wn;
            for (int k = i; k < j; ++k) {
                docs[k].numrap = num;
                (docs[k].kind == QLatin1String("KP") ? ma : wn) += docs[k].amount;
            }
            // The first and last documents of the run give the number range, the date range and
            // both balances.
            insert(QStringLiteral("karap"),
                   {"indrka", "Numer", "data", "miesiac", "rok", "Numerod", "Numerdo", "dataod", "datado", "SaldoPocz",
                    "SumaMa", "SumaWn", "SaldoKonc", "Uwagi", "Indoso", "Datazap"},
                   {reg.id, num, day, day.month(), day.year(), docs[i].numer, docs[j - 1].numer, docs[i].date, day,
                    money(docs[i].saldoPocz), moneyOrNull(ma), moneyOrNull(wn), money(docs[j - 1].saldoKonc),
                    QVariant(), QStringLiteral("AD"), savedAt(day, 80)});
            ++reports;
            i = j;
        }

        // Save times wrap every 60 documents (seq % 60), so they stay between 08:00 and 14:53.
        int seq = 0;
        for (const Cash &c : docs) {
            const bool kp = c.kind == QLatin1String("KP");
            // Ma holds a KP amount and Wn a KW amount; the other column is NULL. A key of 0 and
            // empty texts are written as NULL.
            insert(QStringLiteral("kadok"),
                   {"indrka", "Numer",   "data",      "miesiac", "rok",    "Inddok",    "Indopk", "Dotyczy",
                    "Indkon", "Nazkon",  "SaldoPocz", "Ma",      "Wn",     "SaldoKonc", "Numrap", "Indfpl",
                    "Indwks", "ZRodzaj", "ZRejestr",  "ZNumer",  "Indoso", "Datazap"},
                   {reg.id,
                    c.numer,
                    c.date,
                    c.date.month(),
                    c.date.year(),
                    c.kind,
                    c.opk,
                    c.title,
                    c.kon ? QVariant(c.kon) : QVariant(),
                    c.nazkon.isEmpty() ? QVariant() : QVariant(c.nazkon),
                    money(c.saldoPocz),
                    kp ? money(c.amount) : QVariant(),
                    kp ? QVariant() : money(c.amount),
                    money(c.saldoKonc),
                    c.numrap.isEmpty() ? QVariant() : QVariant(c.numrap),
                    c.fpl,
                    m_opkWks.value(c.opk),
                    c.zRodzaj.isEmpty() ? QVariant() : QVariant(c.zRodzaj),
                    c.zRodzaj.isEmpty() ? QVariant() : QVariant(c.zRejestr),
                    c.zNumer.isEmpty() ? QVariant() : QVariant(c.zNumer),
                    QStringLiteral("AD"),
                    savedAt(c.date, seq++ % 60)});
            ++documents;
            // Only settling payments are kept for markPaid. Bank transfers and everyday cash have
            // an empty zRodzaj.
            if (!c.zRodzaj.isEmpty())
                m_paid.append(c);
        }
    }

    // The paid amount of every settled document is the total of its cash documents.
    void markPaid()
    {
        // Maps each payment kind to the table and register column of the documents it settles.
        struct Target {
            const char *table, *regCol;
        };
        const std::map<QString, Target> targets = {{QStringLiteral("SPR"), {"fadok", "Indrsp"}},
                                                   {QStringLiteral("ZAK"), {"zadok", "Indrza"}},
                                                   {QStringLiteral("RUM"), {"umrch", "Indrum"}}};
        // Per settled document: the summed amount and the latest payment date.
        std::map<QString, std::pair<Currency, QDate>> totals;
        for (const Cash &c : m_paid) {
            // The key is the kind, register key and number separated by tabs. Split on tabs, it
            // gives back those three parts. Partial payments of one document add up here.
            auto &t = totals[c.zRodzaj + '\t' + QString::number(c.zRejestr) + '\t' + c.zNumer];
            t.first += c.amount;
            t.second = std::max(t.second, c.date);
        }
        for (const auto &[key, t] : totals) {
            QStringList k = key.split('\t');
            // at() throws for a kind not in the map. planPayment is only called with SPR, ZAK or
            // RUM.
            const Target &tg = targets.at(k[0]);
            // One UPDATE per settled document, matched by register key and number. Zaplacono gets
            // the rounded total, and datazap the last payment date.
            m_db.execute(QStringLiteral("UPDATE %1 SET Zaplacono = ?, datazap = ? WHERE %2 = ? AND Numer = ?")
                             .arg(QString::fromLatin1(tg.table), QString::fromLatin1(tg.regCol)),
                         {money(t.first.rounded(2)), t.second, k[1].toLongLong(), k[2]});
        }
    }

    Database &m_db;
    QDate m_today;
    QRandomGenerator m_rng;
    QHash<QString, qint64> m_opk;
    QHash<qint64, QString> m_opkWks;
    QVector<qint64> m_groups;
    QVector<Contractor> m_kon;
    QVector<Register> m_regs;
    QVector<Cash> m_plans[2];
    QVector<Cash> m_paid;
    int m_seq = 0;
};

} // namespace

// Creates the demo database at path and returns ok with a summary. Refusals and failures return a
// message with ok left at its default.
Result MakeDemo(const QString &path, const QString &password, const QDate &today)
{
    Result r;
    // An empty path is refused before any folder or file is touched.
    if (path.isEmpty()) {
        r.message = QStringLiteral("Nie podano ścieżki bazy demonstracyjnej.");
        return r;
    }
    const QFileInfo fi(path);
    // An existing file is refused and never overwritten.
    if (fi.exists()) {
        r.message = QStringLiteral("Plik %1 już istnieje. Baza demonstracyjna nie zostanie utworzona.").arg(path);
        return r;
    }
    // Creates any missing parent folders. mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(fi.absolutePath())) {
        r.message = QStringLiteral("Nie można utworzyć folderu %1.").arg(fi.absolutePath());
        return r;
    }
    // Built in a temporary file beside the target and published whole when
    // complete, never over a file that appeared meanwhile; what killed runs
    // left behind is cleaned away first.
    const QString folder = fi.absolutePath();
    const QString prefix = QStringLiteral(".zendor-demo-");
    lumo::RemoveStaleFiles(folder, prefix);
    lumo::PendingFile tmp;
    if (!tmp.create(folder, prefix)) {
        r.message = QStringLiteral("Nie można utworzyć pliku tymczasowego w folderze %1.").arg(folder);
        return r;
    }
    // The name is kept for removing the lock file and for publishing once the database is closed.
    const QString tmpName = tmp.path();
    int docs = 0, reps = 0;
    try {
        lumo::OpenOptions o;
        o.password = password;
        o.create = true;
        // A new database, opened exclusively, under the given password.
        o.exclusive = true;
        auto db = Database::open(tmpName, o);
        // build() runs inside one transaction. An exception skips commit, so no partial build is
        // committed.
        lumo::Transaction t(*db);
        DemoBuilder b(*db, today);
        b.build();
        t.commit();
        // The counts are copied before the builder and database go out of scope.
        docs = b.documents;
        reps = b.reports;
    } catch (const lumo::Error &e) {
        // The temporary file's lock file is removed on the failure path as well.
        QFile::remove(tmpName + QStringLiteral(".lock"));
        r.message = QStringLiteral("Nie udało się utworzyć bazy demonstracyjnej: %1 (błąd %2)")
                        .arg(e.error().description)
                        .arg(e.number());
        return r;
    }
    // Removed only after the try block ends, once the database handle has closed.
    QFile::remove(tmpName + QStringLiteral(".lock"));
    bool exists = false;
    QString why;
    // The data is synced before publishing. exists tells apart a target that appeared in the
    // meantime from any other failure, and why holds the reason when there is one.
    if (!tmp.sync() || !lumo::PublishNewFile(tmpName, path, &exists, &why)) {
        r.message = exists
                        ? QStringLiteral("Plik %1 już istnieje. Baza demonstracyjna nie zostanie utworzona.").arg(path)
                        : QStringLiteral("Nie udało się utworzyć bazy demonstracyjnej: %1")
                              .arg(why.isEmpty() ? QStringLiteral("błąd zapisu pliku") : why);
        return r;
    }
    // Called only after the file has been published under path.
    tmp.release();
    r.ok = true;
    // CountPl gets three forms of each noun and picks the one that fits the count.
    r.message = QStringLiteral("Baza demonstracyjna %1 została utworzona: %2, %3.")
                    .arg(path,
                         lumo::CountPl(docs, QStringLiteral("dokument kasowy"), QStringLiteral("dokumenty kasowe"),
                                       QStringLiteral("dokumentów kasowych")),
                         lumo::CountPl(reps, QStringLiteral("raport kasowy"), QStringLiteral("raporty kasowe"),
                                       QStringLiteral("raportów kasowych")));
    return r;
}

} // namespace zendor
