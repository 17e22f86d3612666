// Every editor that corrects or deletes a stored row, with another station
// changing or deleting the row between the editor's read and its save: the
// save is refused in plain words and writes nothing. Two connections on one
// file stand for the two stations: this station is the session's
// connection, the other writes through its own.
#include "common/testregistry.h"
#include "core/database.h"
#include "core/rowguard.h"
#include "core/session.h"
#include "engine/admin/firma.h"
#include "engine/admin/users.h"
#include "engine/contractors/kontrahent.h"
#include "engine/contractors/slownik.h"
#include "engine/registers/rejestry.h"
#include "common/schemadb.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace lumo;

namespace {

// The texts as the user reads them; %1 is the thing in the accusative.
const QString kZapisZmieniono = QStringLiteral(
    "Nie można zapisać: na innym stanowisku zmieniono %1, odkąd otwarto to okno. Nic nie zostało zapisane. "
    "Zamknij okno i otwórz %1 ponownie, aby zobaczyć zmianę.");
const QString kZapisUsunieto = QStringLiteral("Nie można zapisać: na innym stanowisku usunięto %1, odkąd otwarto to "
                                              "okno. Nic nie zostało zapisane. Zamknij okno, aby zobaczyć zmianę.");
const QString kUsunZmieniono =
    QStringLiteral("Nie można usunąć: na innym stanowisku zmieniono w międzyczasie %1. Nic nie zostało usunięte. "
                   "Sprawdź zmianę i zdecyduj ponownie.");
const QString kUsunUsunieto = QStringLiteral("Nie można usunąć: na innym stanowisku usunięto już %1. Nic nie zostało "
                                             "usunięte.");

// Seed rows for every editor: contractor 1 with representative 1, groups 1 and 2, period 3/2026,
// users AD and JK, JK's level for LU with his two register-access parameters, the company row, and
// register 3 with its start parameter. The keys that edytor() hard-codes (1, 2, {3, 2026}, "JK",
// 3) must match these rows.
const char *kDane = "INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy'), (2, 'Dostawcy');"
                    "INSERT INTO swkon (Indkon, Indgko, symbol, nazwa, Telefon) "
                    "VALUES (1, 1, 'KOW', 'Kowalski', '22 100 00 00');"
                    "INSERT INTO swpko (Indpko, Indkon, Imie, Nazwisko) VALUES (1, 1, 'Anna', 'Nowak');"
                    "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2026, 'Marzec');"
                    "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES "
                    "('AD', 'Administrator', 'Programu', 1, 1), ('JK', 'Kowal', 'Jan', 1, 0);"
                    "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('JK', 'LU', 'P+W');"
                    "INSERT INTO dbpar (Indpar, wartosc) VALUES ('UPRJKswrka', '3p,'), ('WYKJKswrka', '');"
                    "INSERT INTO dbfir (OsobaFizyczna, nazwa, Telefon) VALUES (0, 'Lumo sp. z o.o.', '22 1');"
                    "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumSzablon) "
                    "VALUES (3, 'Kasa główna', 'S', 'PLN', 1, 'Numer/Rok[4]');"
                    "INSERT INTO dbpar (Indpar, wartosc) VALUES ('Rej3StartKon', '0');";

// An editor as the user works it: open reads what it shows (the test then
// lets the other station write), act saves the user's input or deletes and
// returns what the user is told (a refusal's text; empty when done).
struct Edytor {
    // Called once, before the other station writes. It stores what the editor read into state that
    // act captures, so the pair must run in this order.
    std::function<void(Database &)> open;
    // Returns an empty string on success. A refusal either comes back as its text or is thrown as
    // an Error, and told() turns both into text.
    std::function<QString(Database &)> act;
};

// The text a refused save or delete shows: the outcome's text, or the
// write conflict's (any other error fails the test).
QString told(const std::function<QString()> &f)
{
    // Catching here keeps a thrown refusal from ending the test before the data comparisons run.
    try {
        return f();
    } catch (const Error &e) {
        // Any error other than a write conflict becomes "błąd N: description". That text never
        // equals a template, so the comparison fails and shows the number.
        if (e.number() != ErrNo::WriteConflict)
            return QStringLiteral("błąd %1: %2").arg(e.number()).arg(e.error().description);
        // A write conflict carries the user's sentence as its description, and that is what the
        // test compares against the template.
        return e.error().description;
    }
}

// Every row of the tables the editors write, in a fixed order: "nothing
// written" means this stays as the other station left it.
QStringList snapshot(Database &db)
{
    // Each line holds the table name and every column joined with '|', so two snapshots compare as
    // plain string lists.
    QStringList out;
    // kadok is listed because one case has the other station insert a cash document into register
    // 3. That row must survive the refused delete of the register.
    for (const char *t : {"swkon", "swpko", "swgko", "dboko", "dboso", "dbupr", "dbpar", "dbfir", "swrka", "kadok"}) {
        // Ordering by rowid gives the same sequence for the same contents, so only a real change
        // makes two snapshots differ.
        Statement st(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t)));
        while (st.step()) {
            QStringList row{QString::fromLatin1(t)};
            // NULL is written as "<null>" so that a column emptied to '' and a column set to NULL
            // do not look alike.
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.value(i).isNull() ? QStringLiteral("<null>") : st.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The editors of each family, built over shared state the lambdas keep.
Edytor edytor(const QString &name)
{
    // A fixed moment is passed to the saves that take one.
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
    if (name == QStringLiteral("kontrahent: zapis")) {
        // Held by shared_ptr so that both lambdas, once copied into std::function, share one card:
        // the one open filled and act edits and saves.
        auto k = std::make_shared<KontrahentKarta>();
        return {[k](Database &db) { QVERIFY(KontrahentCzytaj(db, 1, *k)); },
                [k, now](Database &db) {
                    k->telefon = QStringLiteral("22 555 66 77");
                    // The conflict case is expected as a thrown write conflict, which told()
                    // catches.
                    const KontrahentZapisWynik w =
                        KontrahentZapisz(db, *k, QStringLiteral("Popraw"), QStringLiteral("AD"), now, Answers());
                    // A refusal returned in the result rather than thrown gets a prefix, so it
                    // cannot pass for the conflict template.
                    return w.zapisano ? QString() : QStringLiteral("nie zapisano: ") + w.message;
                }};
    }
    if (name == QStringLiteral("kontrahent: usunięcie")) {
        auto im = std::make_shared<RowImage>();
        // The row image taken at open is what the delete later holds the stored row against.
        return {[im](Database &db) { *im = KontrahentObraz(db, 1); },
                [im](Database &db) {
                    KontrahentUsun(db, *im);
                    return QString();
                }};
    }
    if (name.startsWith(QStringLiteral("przedstawiciel"))) {
        auto p = std::make_shared<Przedstawiciel>();
        // One family serves both the save and the delete; the ending of the row's editor name
        // picks which one.
        const bool usun = name.endsWith(QStringLiteral("usunięcie"));
        return {[p](Database &db) { QVERIFY(PrzedstawicielCzytaj(db, 1, *p)); },
                [p, usun, now](Database &db) {
                    if (usun) {
                        // The delete passes odczyt, the image PrzedstawicielCzytaj kept when the
                        // row was read.
                        PrzedstawicielUsun(db, p->odczyt);
                        return QString();
                    }
                    p->stanowisko = QStringLiteral("Główna księgowa");
                    // Any failed save that does not throw becomes "?", which matches no template.
                    return PrzedstawicielZapisz(db, 1, *p, QStringLiteral("AD"), now).zapisano ? QString()
                                                                                               : QStringLiteral("?");
                }};
    }
    if (name.startsWith(QStringLiteral("słownik"))) {
        // Groups have a number the database gives, periods a month and year.
        const bool okres = name.contains(QStringLiteral("okres"));
        // Groups and periods share this code path and differ only in the description chosen here
        // and the key below.
        const SlownikOpis *d = SlownikOpisOkna(okres ? QStringLiteral("sloDBOKO") : QStringLiteral("sloSWGKO"));
        // The period key {3, 2026} and the group key 2 name the seeded dboko and swgko rows. Group
        // 1 is never edited.
        const QVariantList key = okres ? QVariantList{3, 2026} : QVariantList{2};
        const bool usun = name.endsWith(QStringLiteral("usunięcie"));
        auto im = std::make_shared<RowImage>();
        auto v = std::make_shared<SlownikWartosci>();
        return {[=](Database &db) {
                    *im = SlownikObraz(db, *d, key);
                    const auto row = SlownikCzytaj(db, *d, key);
                    QVERIFY(row);
                    *v = *row;
                },
                [=](Database &db) {
                    SlownikWynik w;
                    if (usun) {
                        w = SlownikUsun(db, *d, key, *im);
                    } else {
                        v->insert(QStringLiteral("nazwa"), QStringLiteral("Hurtownie"));
                        w = SlownikZapisz(db, *d, false, *v, *im);
                        // After a good save the image is replaced by the saved row. The second
                        // save in withoutOtherStationItWrites then compares against what it wrote,
                        // not what it opened, and so is not refused as its own change.
                        if (w.ok)
                            *im = w.odczyt; // as the window keeps it
                    }
                    return w.ok ? QString() : w.komunikat;
                }};
    }
    if (name.startsWith(QStringLiteral("użytkownik"))) {
        auto u = std::make_shared<UzytkownikDane>();
        const bool usun = name.endsWith(QStringLiteral("usunięcie"));
        return {[u](Database &db) { QVERIFY(UzytkownikCzytaj(db, QStringLiteral("JK"), *u)); },
                [u, usun](Database &db) {
                    // The delete returns the user's message itself, which is empty when done.
                    if (usun)
                        return UzytkownikUsun(db, QStringLiteral("JK"), u->odczyt);
                    u->telefon = QStringLiteral("601 000 000");
                    // The save's message is empty on success, which is what the no-conflict test
                    // expects.
                    return UzytkownikZapisz(db, *u, false).message;
                }};
    }
    if (name.startsWith(QStringLiteral("uprawnienia"))) {
        auto im = std::make_shared<RowImage>();
        const bool usun = name.endsWith(QStringLiteral("usunięcie"));
        return {[im](Database &db) { *im = UzytkownikProgramuObraz(db, QStringLiteral("JK")); },
                [im, usun](Database &db) {
                    // The delete returns nothing and refuses by throwing. The level save refuses
                    // by throwing or by returning false.
                    if (usun)
                        UzytkownikProgramuUsun(db, QStringLiteral("JK"), *im);
                    else if (!UzytkownikProgramuPoziomZapisz(db, QStringLiteral("JK"), QStringLiteral("P"), *im))
                        return QStringLiteral("nie zapisano");
                    return QString();
                }};
    }
    if (name == QStringLiteral("dostęp do rejestrów: zapis")) {
        auto ims = std::make_shared<QVector<RowImage>>();
        auto rows = std::make_shared<QVector<DostepDoRejestru>>();
        // DostepCzytaj fills ims with the images of what it read. The table shows they cover both
        // parameter rows: deleting WYKJKswrka is told as a change, not a deletion.
        return {[=](Database &db) { *rows = DostepCzytaj(db, QStringLiteral("LU"), QStringLiteral("JK"), ims.get()); },
                [=](Database &db) {
                    for (DostepDoRejestru &r : *rows)
                        r.wybor = QStringLiteral("e");
                    return DostepZapisz(db, QStringLiteral("LU"), QStringLiteral("JK"), *rows, *ims);
                }};
    }
    if (name == QStringLiteral("dane firmy: zapis")) {
        auto o = std::make_shared<FirmaObraz>();
        auto d = std::make_shared<FirmaDane>();
        // FirmaOdczyt fills o with the image. An inserted SYGOPLATY parameter also counts as
        // changed company data.
        return {[=](Database &db) { *d = FirmaOdczyt(db, o.get()); },
                [=](Database &db) {
                    d->pola.insert(QStringLiteral("Telefon"), QStringLiteral("22 999 88 77"));
                    *o = FirmaZapisz(db, *d, LogoZmiana::Bez, QByteArray(), *o);
                    return QString();
                }};
    }
    if (name == QStringLiteral("parametry rejestru: zapis")) {
        auto o = std::make_shared<RejestrParametryOdczyt>();
        auto s = std::make_shared<RejestrSaldoPocz>();
        return {[=](Database &db) {
                    *o = RejestrParametryObraz(db, 3);
                    *s = RejestrSaldoPoczOdczyt(db, 3);
                },
                [=](Database &db) {
                    RejestrDane d;
                    d.nazwa = QStringLiteral("Kasa główna");
                    d.rodzaj = QStringLiteral("S");
                    d.waluta = QStringLiteral("PLN");
                    d.NumSzablon = QStringLiteral("Numer/Rok[4]");
                    d.AutoRaport = true;
                    // The register's fields are rebuilt here rather than read, so only the image
                    // and the balance reading tie this save to what open saw.
                    const RejestrWynik w = RejestrParametryZapisz(db, 3, d, 2, std::nullopt, *s, *o);
                    return w.zapisano ? QString() : w.message;
                }};
    }
    if (name == QStringLiteral("rejestr: usunięcie")) {
        auto im = std::make_shared<RowImage>();
        return {
            [im](Database &db) { *im = ReadRowImage(db, QStringLiteral("swrka"), {QStringLiteral("indrka")}, {3}); },
            [im](Database &db) {
                RejestrUsun(db, 3, false, *im, 0);
                return QString();
            }};
    }
    // An unknown name records a failure and returns an empty Edytor. Both tests check open and
    // return early.
    QTest::qFail(qPrintable(QStringLiteral("nieznany edytor ") + name), __FILE__, __LINE__);
    return {};
}

class TstInneStanowisko : public QObject {
    Q_OBJECT
private slots:
    void refusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("other"); // what the other station does meanwhile
        QTest::addColumn<QString>("text");  // the template the user is told
        // The thing put into the template's %1; left empty where the expected text has no
        // placeholder.
        QTest::addColumn<QString>("what");

        const QString kon = QStringLiteral("tego kontrahenta");
        const QString prz = QStringLiteral("tego przedstawiciela");
        const QString slo = QStringLiteral("tę pozycję słownika");
        const QString uzy = QStringLiteral("tego użytkownika");
        const QString upr = QStringLiteral("uprawnienia tego użytkownika");
        // Shared by both contractor editors, so the save and the delete each meet the same change
        // and the same deletion.
        const QString kontrahentZmiana = QStringLiteral("UPDATE swkon SET nazwa = 'Kowalski i S-ka' WHERE Indkon = 1");
        const QString kontrahentUsun = QStringLiteral("DELETE FROM swkon WHERE Indkon = 1");
        struct R {
            const char *editor;
            QString other, text, what;
        };
        // Each row pairs an editor with one write by the other station. Deleting the register
        // behind its parameters is the only case with its own sentence and an empty what.
        const QList<R> rows = {
            {"kontrahent: zapis", kontrahentZmiana, kZapisZmieniono, kon},
            {"kontrahent: zapis", kontrahentUsun, kZapisUsunieto, kon},
            {"kontrahent: usunięcie", kontrahentZmiana, kUsunZmieniono, kon},
            {"kontrahent: usunięcie", kontrahentUsun, kUsunUsunieto, kon},
            {"przedstawiciel: zapis", "UPDATE swpko SET Telefon = '600 1' WHERE Indpko = 1", kZapisZmieniono, prz},
            {"przedstawiciel: zapis", "DELETE FROM swpko WHERE Indpko = 1", kZapisUsunieto, prz},
            {"przedstawiciel: usunięcie", "UPDATE swpko SET Imie = 'Ania' WHERE Indpko = 1", kUsunZmieniono, prz},
            {"przedstawiciel: usunięcie", "DELETE FROM swpko WHERE Indpko = 1", kUsunUsunieto, prz},
            {"słownik grup: zapis", "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2", kZapisZmieniono, slo},
            {"słownik grup: zapis", "DELETE FROM swgko WHERE Indgko = 2", kZapisUsunieto, slo},
            {"słownik grup: usunięcie", "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2", kUsunZmieniono,
             slo},
            {"słownik grup: usunięcie", "DELETE FROM swgko WHERE Indgko = 2", kUsunUsunieto, slo},
            {"słownik okresów: zapis", "UPDATE dboko SET nazwa = 'III' WHERE miesiac = 3", kZapisZmieniono, slo},
            {"słownik okresów: usunięcie", "DELETE FROM dboko WHERE miesiac = 3", kUsunUsunieto, slo},
            {"użytkownik: zapis", "UPDATE dboso SET nazwisko = 'Kowalski' WHERE Indoso = 'JK'", kZapisZmieniono, uzy},
            {"użytkownik: zapis", "DELETE FROM dboso WHERE Indoso = 'JK'", kZapisUsunieto, uzy},
            {"użytkownik: usunięcie", "UPDATE dboso SET Aktywny = 0 WHERE Indoso = 'JK'", kUsunZmieniono, uzy},
            {"użytkownik: usunięcie", "DELETE FROM dboso WHERE Indoso = 'JK'", kUsunUsunieto, uzy},
            {"uprawnienia: zapis", "UPDATE dbupr SET Poziom = 'E+W' WHERE Indoso = 'JK'", kZapisZmieniono, upr},
            {"uprawnienia: zapis", "DELETE FROM dbupr WHERE Indoso = 'JK'", kZapisUsunieto, upr},
            {"uprawnienia: usunięcie", "UPDATE dbupr SET Poziom = 'E+W' WHERE Indoso = 'JK'", kUsunZmieniono, upr},
            {"uprawnienia: usunięcie", "DELETE FROM dbupr WHERE Indoso = 'JK'", kUsunUsunieto, upr},
            {"dostęp do rejestrów: zapis", "UPDATE dbpar SET wartosc = '3e,' WHERE Indpar = 'UPRJKswrka'",
             kZapisZmieniono, QStringLiteral("dostęp tego użytkownika")},
            {"dostęp do rejestrów: zapis", "DELETE FROM dbpar WHERE Indpar = 'WYKJKswrka'", kZapisZmieniono,
             QStringLiteral("dostęp tego użytkownika")},
            {"dane firmy: zapis", "UPDATE dbfir SET nazwa = 'Lumo S.A.'", kZapisZmieniono,
             QStringLiteral("dane firmy")},
            {"dane firmy: zapis", "INSERT INTO dbpar (Indpar, wartosc) VALUES ('SYGOPLATY', 'Opłata pobrana')",
             kZapisZmieniono, QStringLiteral("dane firmy")},
            {"dane firmy: zapis", "DELETE FROM dbfir", kZapisUsunieto, QStringLiteral("dane firmy")},
            {"parametry rejestru: zapis", "UPDATE swrka SET NumEdycja = 1 WHERE indrka = 3", kZapisZmieniono,
             QStringLiteral("parametry rejestru")},
            {"parametry rejestru: zapis", "UPDATE dbpar SET wartosc = '1' WHERE Indpar = 'Rej3StartKon'",
             kZapisZmieniono, QStringLiteral("parametry rejestru")},
            {"parametry rejestru: zapis", "DELETE FROM swrka WHERE indrka = 3",
             QStringLiteral("Rejestr nie istnieje w bazie: mógł zostać usunięty na innym stanowisku."), QString()},
            {"rejestr: usunięcie", "UPDATE swrka SET nazwa = 'Kasa' WHERE indrka = 3", kUsunZmieniono,
             QStringLiteral("ten rejestr")},
            {"rejestr: usunięcie",
             "INSERT INTO kadok (indrka, Numer, rok, miesiac, data, Inddok, Indopk) "
             "VALUES (3, '1/2026', 2026, 3, '2026-03-02', 'KP', 1)",
             kUsunZmieniono, QStringLiteral("ten rejestr")},
            {"rejestr: usunięcie", "DELETE FROM swrka WHERE indrka = 3", kUsunUsunieto, QStringLiteral("ten rejestr")},
        };
        // The row name joins the editor with the first 40 characters of the other station's SQL,
        // which is enough to tell the rows apart.
        for (const R &r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(QString::fromUtf8(r.editor), r.other.left(40))))
                << QString::fromUtf8(r.editor) << r.other << r.text << r.what;
    }
    // Order matters: the editor reads, the other station writes, the baseline is taken, then the
    // editor saves or deletes and must be refused without any change to the baseline.
    void refusedAndNothingWritten()
    {
        QFETCH(QString, editor);
        QFETCH(QString, other);
        QFETCH(QString, text);
        QFETCH(QString, what);
        // The temporary directory and its file are removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Firma.mdb");
        // Builds a file with the full schema and the seed rows.
        lumotest::MakeSchemaDatabase(path, QString::fromUtf8(kDane));
        // The session's connection stands for this station, and DaoDatabase hands it back.
        QVERIFY(BaseConnect(path, QString(), false, false));
        Database &db = *DaoDatabase();
        // A second, independent connection to the same file stands for the other station.
        auto inne = Database::open(path);

        Edytor e = edytor(editor);
        // Reached only for an unknown editor, whose failure is already recorded.
        if (!e.open)
            return;
        e.open(db);
        // The other station's write runs after this station has read, which is the window the
        // editors must guard.
        inne->execute(other);
        // The baseline is read through the other connection after its write, so "nothing written"
        // means nothing beyond what the other station did.
        const QStringList before = snapshot(*inne);
        const QString said = told([&] { return e.act(db); });
        // With an empty what the template is compared as it stands, since arg() would otherwise
        // need a %1.
        QCOMPARE(said, what.isEmpty() ? text : text.arg(what));
        QCOMPARE(snapshot(*inne), before);
        // The transaction is over: the other station writes at once.
        inne->execute(QStringLiteral("UPDATE dbpar SET wartosc = wartosc WHERE 0"));
        // The other connection is closed before this station disconnects. The WHERE 0 statement
        // above matches no row, so it only tries to write and changes nothing.
        inne.reset();
        BaseDisconnect();
    }

    // Without the other station each editor saves (or deletes) as before, and
    // a save leaves it able to save again.
    void withoutOtherStationItWrites_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *e :
             {"kontrahent: zapis", "kontrahent: usunięcie", "przedstawiciel: zapis", "przedstawiciel: usunięcie",
              "słownik grup: zapis", "słownik grup: usunięcie", "słownik okresów: zapis", "użytkownik: zapis",
              "użytkownik: usunięcie", "uprawnienia: zapis", "uprawnienia: usunięcie", "dostęp do rejestrów: zapis",
              "dane firmy: zapis", "parametry rejestru: zapis", "rejestr: usunięcie"})
            QTest::newRow(e) << QString::fromUtf8(e);
    }
    // The same editors with no other station: each must succeed and change the file.
    void withoutOtherStationItWrites()
    {
        QFETCH(QString, editor);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Firma.mdb");
        lumotest::MakeSchemaDatabase(path, QString::fromUtf8(kDane));
        QVERIFY(BaseConnect(path, QString(), false, false));
        Database &db = *DaoDatabase();
        // Taken before open, so the comparison after act sees any write the editor made.
        const QStringList before = snapshot(db);
        Edytor e = edytor(editor);
        if (!e.open)
            return;
        e.open(db);
        // Success is an empty text, with neither a refusal nor an error.
        QCOMPARE(told([&] { return e.act(db); }), QString());
        // A differing snapshot shows the save or delete really wrote.
        QVERIFY(snapshot(db) != before);
        // The editors that stay open after a save keep the row as saved; the
        // others (access, rights, register parameters) read it anew.
        for (const char *again : {"kontrahent: zapis", "przedstawiciel: zapis", "słownik grup: zapis",
                                  "słownik okresów: zapis", "użytkownik: zapis", "dane firmy: zapis"})
            if (editor == QString::fromUtf8(again))
                QCOMPARE(told([&] { return e.act(db); }), QString());
        // Each run connects to its own fresh file, so the connection is dropped here.
        BaseDisconnect();
    }
};

} // namespace

LUMO_TEST(TstInneStanowisko)
#include "tst_innestanowisko.moc"
