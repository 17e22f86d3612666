// Contractors without a window: the save with its group demand and
// duplicate questions (answered here as outcomes, no door), the stored
// fields, the payment-term days, representatives only on a saved
// contractor, the addresses the mail and web buttons may use, and the import
// of a Windows-1250 file with good and bad lines. The card, the list and the
// picker over them: contractors/tst_kontrahenciokna.cpp.
#include "common/questionscript.h"
#include "common/kontrahencifixture.h"
#include "common/testregistry.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/session.h"
#include "engine/contractors/importkon.h"
#include "engine/contractors/kontrahent.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace kontrahencitest;
using lumotest::QuestionScript;

namespace {

// The questions as the user reads them.
QString numberQuestion(const QString &numer)
{
    // The save is expected to ask exactly this text when the card's identification number matches
    // a stored contractor. It is compared verbatim, so any change to the engine's wording must be
    // copied here.
    return QStringLiteral("Kontrahent o podanym numerze identyfikacyjnym: ") + numer
           + QStringLiteral(" istnieje w bazie danych. Zapisać kontrahenta?");
}
// This is the second duplicate question, built the same way, for a stored contractor with the same
// name. When both are asked, it always comes after the number question.
QString nameQuestion(const QString &nazwa)
{
    return QStringLiteral("Kontrahent o podanej nazwie: ") + nazwa
           + QStringLiteral(" istnieje w bazie danych. Zapisać kontrahenta?");
}

// Every scripted save goes through here. The lambda receives the answers the script holds and
// passes them to KontrahentZapisz, with user "AD" and the current time, the same values the direct
// calls below use.
KontrahentZapisWynik save(KontrahentKarta &k, const QString &opcja, QuestionScript &q)
{
    return q.run([&](const Answers &a) {
        return KontrahentZapisz(db(), k, opcja, QStringLiteral("AD"), QDateTime::currentDateTime(), a);
    });
}

} // namespace

// All tests share one database file in m_dir, and the import test writes its file there too.
// m_errors collects every error routed to the reporter, and m_oldReporter keeps the previous
// reporter for cleanup.
class TstKontrahenci : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

private slots:
    // The database is created once for the whole class, and init() empties the tables before each
    // test.
    void initTestCase() { QVERIFY(ConnectNewBase(m_dir.filePath(QStringLiteral("kontrahenci.mdb")))); }
    void cleanupTestCase() { BaseDisconnect(); }
    void init()
    {
        ResetTables();
        m_errors.clear();
        // Any error reported during a test is collected instead of shown. cleanup() then fails the
        // test, so every refusal checked here must come back as an outcome or an exception, never
        // through the reporter.
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        setErrorReporter(m_oldReporter);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // ---- the save -------------------------------------------------------

    void saveQuestions_data()
    {
        QTest::addColumn<QString>("opcja");
        QTest::addColumn<QString>("numide");
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QStringList>("asked"); // "N" number, "Z" name, each with its answer
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("rows"); // swkon rows after
        // Each row starts from the two contractors added in saveQuestions, so rows 3 means one was
        // inserted and 2 means nothing was written.
        QTest::newRow("new, nothing alike") << "Nowy"
                                            << "999"
                                            << "Inna" << QStringList() << QList<int>() << true << 3;
        QTest::newRow("same number, No") << "Nowy"
                                         << "521"
                                         << "Inna" << QStringList{"N"} << QList<int>{int(MsgAnswer::No)} << false << 2;
        // Answering Yes to the number question leads on to the name question. A No there still
        // cancels the whole save.
        QTest::newRow("same number Yes, same name No")
            << "Nowy"
            << "521"
            << "Alfa O'Hara" << QStringList{"N", "Z"} << QList<int>{int(MsgAnswer::Yes), int(MsgAnswer::No)} << false
            << 2;
        // The lowercase name still triggers the name question against "Alfa O'Hara", so the name
        // match ignores case. The apostrophe also shows the lookup handles quotes in the name.
        QTest::newRow("both Yes") << "Nowy"
                                  << "521"
                                  << "alfa o'hara" << QStringList{"N", "Z"}
                                  << QList<int>{int(MsgAnswer::Yes), int(MsgAnswer::Yes)} << true << 3;
        // "Beta" is stored with an empty number, yet only the name question comes. An empty number
        // therefore never matches another empty number.
        QTest::newRow("empty number is not looked up")
            << "Nowy"
            << ""
            << "Beta" << QStringList{"Z"} << QList<int>{int(MsgAnswer::Yes)} << true << 3;
        // Popraw on a card whose key was never set behaves as a new save: it asks, inserts, and
        // reports opcja "Nowy" (checked in saveQuestions).
        QTest::newRow("Popraw with no key inserts")
            << "Popraw"
            << "521"
            << "Inna" << QStringList{"N"} << QList<int>{int(MsgAnswer::Yes)} << true << 3;
    }
    void saveQuestions()
    {
        QFETCH(QString, opcja);
        QFETCH(QString, numide);
        QFETCH(QString, nazwa);
        QFETCH(QStringList, asked);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        QFETCH(int, rows);
        addKon(QStringLiteral("Alfa O'Hara"), QStringLiteral("521"));
        addKon(QStringLiteral("Beta"), QString());
        QuestionScript q;
        // The script expects questions in the order of the asked column. An "N" entry expects the
        // number text, any other entry expects the name text, each paired with the answer at the
        // same index.
        for (int i = 0; i < asked.size(); ++i)
            q.expect(asked[i] == QLatin1String("N") ? numberQuestion(numide) : nameQuestion(nazwa),
                     MsgAnswer(answers[i]));
        KontrahentKarta k;
        k.indgko = 1;
        k.numIde = numide;
        k.nazwa = nazwa;
        const KontrahentZapisWynik w = save(k, opcja, q);
        q.verifyDone();
        QCOMPARE(w.zapisano, saved);
        // Once the script has answered everything asked, no question is left pending in the
        // outcome.
        QVERIFY(!w.question.pending());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), rows);
        if (saved) {
            QCOMPARE(w.opcja, QStringLiteral("Nowy"));
            // On success the new key is written back into the card as the text of the last
            // inserted id. This is how the card stops being new.
            QCOMPARE(k.indkon, QString::number(db().lastInsertId()));
        } else {
            QCOMPARE(k.indkon, QStringLiteral("0")); // still a new contractor
        }
        QCOMPARE(q.asked.size(), asked.size());
        // Every duplicate question asked uses Yes/No buttons, defaults to No (button 2), shows the
        // question icon and has no title.
        for (const Question &m : std::as_const(q.asked)) {
            QCOMPARE(m.request.defaultButton, 2); // No
            QCOMPARE(m.request.buttons, MsgButtons::YesNo);
            QCOMPARE(m.request.icon, MsgIcon::Question);
            QCOMPARE(m.request.title, QString());
        }
    }

    // Unanswered, a question is the outcome and nothing is written.
    void unansweredQuestionWritesNothing()
    {
        // Calling without answers returns the first question as the outcome instead of asking. The
        // test then checks that no row was added and no transaction was left open.
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        KontrahentKarta k;
        k.indgko = 1;
        k.numIde = QStringLiteral("521");
        k.nazwa = QStringLiteral("Inna");
        const KontrahentZapisWynik w =
            KontrahentZapisz(db(), k, QStringLiteral("Nowy"), QStringLiteral("AD"), QDateTime::currentDateTime(), {});
        QVERIFY(w.question.pending());
        QCOMPARE(w.question.request.text, numberQuestion(QStringLiteral("521")));
        QVERIFY(!w.zapisano);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 1);
        QVERIFY(!db().inTransaction());
    }

    // A correction of a saved contractor may take another contractor's name and number without
    // asking. The empty Answers would leave any question unanswered, and the row is updated in
    // place, so the count stays 2.
    void correctionAsksNothing()
    {
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        const qint64 b = addKon(QStringLiteral("Beta"), QStringLiteral("777"));
        KontrahentKarta k;
        QVERIFY(KontrahentCzytaj(db(), b, k));
        k.nazwa = QStringLiteral("Alfa");
        k.numIde = QStringLiteral("521");
        QVERIFY(KontrahentZapisz(db(), k, QStringLiteral("Popraw"), QStringLiteral("AD"), QDateTime::currentDateTime(),
                                 Answers())
                    .zapisano);
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swkon WHERE indkon = ?"), {b}).toString(),
                 QStringLiteral("Alfa"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 2);
    }

    void noGroupAsksAndWritesNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("No") << int(MsgAnswer::No) << false;
        QTest::newRow("Yes: the group dictionary") << int(MsgAnswer::Yes) << true;
    }
    // The card gets no group (indgko is never set), and the save asks the group question first.
    // Its default is Yes (button 1), unlike the duplicate questions. otworzGrupy mirrors the
    // answer, so the caller knows whether to open the dictionary.
    void noGroupAsksAndWritesNothing()
    {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        QuestionScript q;
        q.expect(QStringLiteral("Brak danych w polu Grupa kontrahenta. Dane te pochodzą ze słownika. "
                                "Chcesz teraz edytować słownik?"),
                 MsgAnswer(answer));
        KontrahentKarta k;
        k.nazwa = QStringLiteral("Bez grupy");
        // The key is set to an empty string so the test can prove a refused save leaves it as it
        // was.
        k.indkon = QString();
        const KontrahentZapisWynik w = save(k, QStringLiteral("Nowy"), q);
        q.verifyDone();
        QVERIFY(!w.zapisano);
        QVERIFY(w.brakGrupy);
        QCOMPARE(w.otworzGrupy, opens);
        QCOMPARE(q.asked.value(0).request.defaultButton, 1); // Yes
        QCOMPARE(k.indkon, QString());                       // the key box is unchanged
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 0);
    }

    // This test checks how card fields map to stored columns. The text "14 dni" is stored as the
    // number 14, TerPlat is cut to 30 characters, "(brak)" becomes NULL, the empty symbol stays
    // NULL, Indoso takes the user and Aktywny is 1.
    void storedFields()
    {
        KontrahentKarta k;
        k.indgko = 2;
        k.nazwa = QStringLiteral("Zakład Łódź");
        k.terDni = QStringLiteral("14 dni");
        k.terPlat = QStringLiteral("od daty otrzymania faktury - przelewem");
        k.symIde = QStringLiteral("(brak)");
        k.poziom = 0;
        QVERIFY(KontrahentZapisz(db(), k, QStringLiteral("Nowy"), QStringLiteral("AD"), QDateTime::currentDateTime(),
                                 Answers())
                    .zapisano);
        Statement st(db(), QStringLiteral("SELECT TerDni, TerPlat, SymIde, symbol, Indoso, nazwa, Aktywny FROM swkon"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toDouble(), 14.0);
        QCOMPARE(st.value(1).toString(), QStringLiteral("od daty otrzymania faktury - p"));
        QVERIFY(st.value(2).isNull());
        QVERIFY(st.value(3).isNull());
        QCOMPARE(st.value(4).toString(), QStringLiteral("AD"));
        QCOMPARE(st.value(5).toString(), QStringLiteral("Zakład Łódź"));
        QCOMPARE(st.value(6).toInt(), 1);
    }

    // TerDniWartosc reads a leading number and ignores the rest. "14 dni" gives 14 and "2.5" gives
    // 2.5, while "dni 14", which starts with a word, gives 0, as does empty text.
    void terDniValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("days");
        QTest::newRow("number") << "14" << 14.0;
        QTest::newRow("number and word") << "14 dni" << 14.0;
        QTest::newRow("decimal point") << "2.5" << 2.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("word") << "dni 14" << 0.0;
    }
    void terDniValues()
    {
        QFETCH(QString, text);
        QFETCH(double, days);
        QCOMPARE(TerDniWartosc(text), days);
    }

    // ---- representatives and addresses ---------------------------------

    // A representative needs a saved contractor: refused with its text,
    // nothing written; on a saved one the key comes back.
    void representativesNeedSavedContractor()
    {
        // The contractor key 0 stands for an unsaved contractor. The refusal comes back as a
        // message in the outcome, not as a reported error.
        Przedstawiciel p;
        p.nazwisko = QStringLiteral("Sierota");
        PrzedstawicielZapisWynik w =
            PrzedstawicielZapisz(db(), 0, p, QStringLiteral("AD"), QDateTime::currentDateTime());
        QVERIFY(!w.zapisano);
        QCOMPARE(w.message, QStringLiteral("Przedstawiciela można dodać tylko do zapisanego kontrahenta. "
                                           "Zapisz najpierw kontrahenta."));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko")), 0);

        const qint64 a = addKon(QStringLiteral("Alfa"), QString());
        w = PrzedstawicielZapisz(db(), a, p, QStringLiteral("AD"), QDateTime::currentDateTime());
        QVERIFY(w.zapisano);
        QVERIFY(w.message.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko WHERE Indkon = ?"), {a}), 1);
        // With exactly one representative stored, count() returns that row's indpko. This shows
        // the new key was written back into p.
        QCOMPARE(p.indpko.toLongLong(), count(QStringLiteral("SELECT indpko FROM swpko")));
        // Both names empty: nothing to save, nothing to tell.
        Przedstawiciel empty;
        w = PrzedstawicielZapisz(db(), a, empty, QStringLiteral("AD"), QDateTime::currentDateTime());
        QVERIFY(!w.zapisano);
        QVERIFY(w.message.isEmpty());
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://alfa.pl/o-nas"
                               << "https://alfa.pl/o-nas";
        QTest::newRow("www") << "www.alfa.pl"
                             << "http://www.alfa.pl";
        QTest::newRow("old backslashes") << "http:\\\\www.alfa.pl"
                                         << "http://www.alfa.pl";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("program") << "/usr/bin/xterm"
                                 << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("option") << "--help"
                                << "";
    }
    void webAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        const AdresWynik w = StronaDoOtwarcia(typed);
        QCOMPARE(w.adres, opened);
        // An empty expected address always comes with the message, and a non-empty one with no
        // message.
        QCOMPARE(w.message, opened.isEmpty()
                                ? QStringLiteral("Otworzyć można tylko stronę o adresie http:// lub https://.")
                                : QString());
    }

    // The address is trimmed before use. Blank input does nothing and says nothing, while anything
    // that is not a single plain address is refused with the message.
    void mailAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("refused");
        QTest::newRow("address") << " anna@alfa.pl "
                                 << "anna@alfa.pl" << false;
        QTest::newRow("empty: nothing happens") << "  "
                                                << "" << false;
        QTest::newRow("option") << "--attach=/etc/passwd"
                                << "" << true;
        QTest::newRow("two addresses") << "a@alfa.pl,b@alfa.pl"
                                       << "" << true;
        QTest::newRow("no at sign") << "alfa.pl"
                                    << "" << true;
        QTest::newRow("link with an attachment") << "mailto:anna@alfa.pl?attach=/etc/passwd&cc=x@beta.pl"
                                                 << "" << true;
    }
    void mailAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, refused);
        const AdresWynik w = MailDoWyslania(typed);
        QCOMPARE(w.adres, sent);
        QCOMPARE(w.message, refused ? QStringLiteral("Adres poczty elektronicznej jest nieprawidłowy.") : QString());
        // This is checked in every row: a blank web address also yields neither an address nor a
        // message, so the two address checks treat blanks alike.
        QVERIFY(StronaDoOtwarcia(QStringLiteral(" ")).adres.isEmpty());
        QVERIFY(StronaDoOtwarcia(QStringLiteral(" ")).message.isEmpty());
    }

    // ---- the import -----------------------------------------------------

    void importFixtureFile()
    {
        // Windows-1250 bytes: ł B3, ó F3, ż BF, ś 9C, Ł A3, ą B9, ę EA, Ż AF.
        QByteArray file;
        file +=
            "\"Hurtownia Z\xb3ota\";\"Z\xb3ota\";SYMBOL12345;30-001;Krak\xf3w;D\xb3uga;5;5213;12 345;;PKO;1234;14 dni;"
            "biuro@zlota.pl;www.zlota.pl;uwagi;EXT1;nadmiarowe\r\n"; // line 1: good
        file += "\r\n";                                              // line 2: empty, skipped
        file += "bez separatora\r\n";                                // line 3: skipped
        file += ";bez nazwy;X\r\n";                                  // line 4: rejected (no name)
        file += "Zak\xb3"
                "ad \x98le;A\r\n"; // line 5: byte 0x98, unreadable
        file += "\xaf"
                "abka \x9cwi\xeaty;\xa3\xb9ka;S2;;;;;;;;;;7\r\n"; // line 6: good, short line
        file += "Bez ko\xf1"
                "ca;B"; // line 7: good, no line end
        const QString path = m_dir.filePath(QStringLiteral("import.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // ImportSymulacja only reads the bytes and returns the rows it would import. The true
        // argument turns on the differences option, which leaves out contractors already stored.
        const ImportOdczyt o = ImportSymulacja(db(), f.readAll(), QStringLiteral(";"), true);
        QVERIFY(o.blad.isEmpty());
        QCOMPARE(o.wiersze.size(), 4);
        QCOMPARE(o.nieczytelne, QList<int>{5});
        QCOMPARE(o.pominiete, 2);

        ImportParametry par;
        par.indgko = 2;
        par.symIde = QStringLiteral("Regon");
        par.user = QStringLiteral("AD");
        par.now = QDateTime::currentDateTime();
        const ImportWynik w = ImportKontrahenci(db(), o, par);
        QCOMPARE(w.zaimportowane, 3);
        QCOMPARE(w.odrzucone, (QList<int>{4, 5}));
        QCOMPARE(ImportRaport(w), QStringLiteral("Zaimportowano: 3 kontrahentów.\nOdrzucono: 2 wiersze "
                                                 "(wiersze pliku: 4, 5)."));

        Statement st(db(), QStringLiteral("SELECT nazwa, Skrot, symbol, Miejscowosc, Ulica, TerDni, TerPlat, NumZew, "
                                          "Indgko, SymIde, Aktywny, Indfpl, Faks, Www FROM swkon ORDER BY indkon"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Hurtownia Złota"));
        QCOMPARE(st.value(1).toString(), QStringLiteral("Złota"));
        QCOMPARE(st.value(2).toString(), QStringLiteral("SYMBOL1234")); // cut to 10
        QCOMPARE(st.value(3).toString(), QStringLiteral("Kraków"));
        QCOMPARE(st.value(4).toString(), QStringLiteral("Długa"));
        QCOMPARE(st.value(5).toDouble(), 14.0); // "14 dni"
        // This value does not appear anywhere in the file, so it is not taken from a file field.
        QCOMPARE(st.value(6).toString(), QStringLiteral("[data]"));
        QCOMPARE(st.value(7).toString(), QStringLiteral("EXT1"));
        QCOMPARE(st.value(8).toLongLong(), 2);
        QCOMPARE(st.value(9).toString(), QStringLiteral("Regon"));
        QCOMPARE(st.value(10).toInt(), 1);
        QVERIFY(st.value(11).isNull());
        QCOMPARE(st.value(12).toString(), QString()); // an empty field: empty text
        QVERIFY(!st.value(12).isNull());
        QCOMPARE(st.value(13).toString(), QStringLiteral("www.zlota.pl"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Żabka święty"));
        QCOMPARE(st.value(1).toString(), QStringLiteral("Łąka"));
        QCOMPARE(st.value(5).toDouble(), 7.0);
        QCOMPARE(st.value(7).toString(), QString()); // Q missing
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Bez końca"));
        QVERIFY(!st.step());

        // With the differences option a second run leaves out EXT1.
        const ImportOdczyt again = ImportSymulacja(db(), file, QStringLiteral(";"), true);
        // The same bytes read again find one stored contractor: the one whose external number,
        // EXT1, was imported above. It is counted in istniejace and dropped, leaving three rows.
        QCOMPARE(again.istniejace, 1);
        QCOMPARE(again.wiersze.size(), 3);
    }

    void importRefusesWhatItCannotRead()
    {
        addKon(QStringLiteral("Stary"), QString());
        // UTF-8 rather than Windows-1250: refused whole, nothing stored.
        const ImportOdczyt utf =
            ImportSymulacja(db(), QStringLiteral("Złota;Z\n").toUtf8(), QStringLiteral(";"), false);
        // UTF-8 input is refused as a whole, with an error naming the encoding, and no rows are
        // returned.
        QVERIFY(utf.blad.contains(QStringLiteral("UTF-8")));
        QVERIFY(utf.wiersze.isEmpty());
        // A database failure in the middle keeps everything as it was, the delete included.
        ImportOdczyt o = ImportSymulacja(db(), QByteArray("Nowy;N\r\nDrugi;D\r\n"), QStringLiteral(";"), false);
        // The trigger below refuses only the second row. The first insert, and the delete that
        // usunPrzed asks for, must both be undone when the import throws.
        QCOMPARE(o.wiersze.size(), 2);
        db().execute(QStringLiteral("CREATE TRIGGER swkon_refuse BEFORE INSERT ON swkon WHEN NEW.nazwa = 'Drugi' "
                                    "BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
        ImportParametry par;
        par.indgko = 1;
        par.usunPrzed = true;
        bool thrown = false;
        try {
            ImportKontrahenci(db(), o, par);
        } catch (const Error &) {
            thrown = true;
        }
        // The trigger is dropped before the checks, because a failing QVERIFY returns at once and
        // would leave the trigger in the shared database.
        db().execute(QStringLiteral("DROP TRIGGER swkon_refuse"));
        QVERIFY(thrown);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swkon")).toString(), QStringLiteral("Stary"));
    }

    void importStops()
    {
        QByteArray file;
        for (int i = 0; i < 10; ++i)
            file += "Kontrahent " + QByteArray::number(i) + ";K\r\n";
        // The callback decides whether reading goes on. Once it answers false, at n of 3, the read
        // stops, keeps three rows and sets przerwano.
        const ImportOdczyt o = ImportSymulacja(db(), file, QStringLiteral(";"), false, [](int n) { return n < 3; });
        QVERIFY(o.przerwano);
        QCOMPARE(o.wiersze.size(), 3);
    }
};

// This registers the class with the test runner.
LUMO_TEST(TstKontrahenci)
#include "tst_kontrahenci.moc"
