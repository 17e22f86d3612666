// Cash reports made by hand: composing a report over the unassigned documents,
// saving new and corrected reports, deleting them, and their messages, on a
// file with the real schema. The windows over them: cashreports/tst_raportyokna.cpp.
#include "engine/cashreports/raportkasowy.h"
#include "common/hookguard.h"
#include "core/session.h"
#include "common/raportyfixture.h"
#include "common/schemadb.h"
#include "common/questionscript.h"
#include "common/testregistry.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordhelpers.h"

#include <QTest>

using namespace lumo;
using lumo::MsgAnswer;

using namespace raportytest;

// Each slot builds its own Kasa over three unreported documents: 1 paying in 100, 2 paying out 30
// and 3 paying in 50. The stan() string reads as "report: range opening/in/out/closing", then
// after the bar each document's report number, with "-" for none.
class TstRaporty : public QObject {
    Q_OBJECT
private slots:
    // Report "1" over documents 1-2 and report "2" over document 3.
    void dwaRaporty()
    {
        Kasa k;
        // An empty first argument with upper bound "2" composes over the unassigned documents up
        // to 2. That gives opening 0 and closing 0 + 100 - 30 = 70.
        const SkladRaportu s = RaportSklad(k.db, k.reg, QString(), QStringLiteral("2"));
        QCOMPARE(s.pozycje.size(), 2);
        QCOMPARE(s.numerod, QStringLiteral("1"));
        QCOMPARE(s.numerdo, QStringLiteral("2"));
        QCOMPARE(s.pozycje[0].operacja, QStringLiteral("Wpłata"));
        QCOMPARE(s.saldoPocz->toPlainString(), QStringLiteral("0"));
        QCOMPARE(s.saldoKonc().toPlainString(), QStringLiteral("70"));
        // All three numbers are listed because no document is linked yet.
        QCOMPARE(RaportNumeryDokumentow(k.db, k.reg), QStringList({"1", "2", "3"}));

        // The first save under a new number reports the option "Nowy" and links documents 1 and 2
        // to report 1.
        RaportWynik w = k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2")));
        QVERIFY2(w.zapisano, qPrintable(w.message));
        QCOMPARE(w.opcja, QStringLiteral("Nowy"));
        QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70 | 1,1,-"));

        // The next report starts from the first report's closing balance.
        const SkladRaportu s2 = RaportSklad(k.db, k.reg, QString(), QString());
        // The opening balance comes from report 1's closing 70, and the range starts at the first
        // unlinked document, 3.
        QCOMPARE(s2.saldoPocz->toPlainString(), QStringLiteral("70"));
        QCOMPARE(s2.numerod, QStringLiteral("3"));
        // Report 2 covers only document 3: 70 + 50 = 120. The outgoings stay Null because no money
        // is paid out.
        w = k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3")));
        QVERIFY2(w.zapisano, qPrintable(w.message));
        QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70; 2: 3-3 70/50/Null/120 | 1,1,2"));
        // The stored row carries the user key, the span 2024-01-01 to 2024-01-31, year 2024 and
        // month 1.
        QCOMPARE(show(k.db.scalar(QStringLiteral("SELECT Indoso || ' ' || dataod || ' ' || datado || ' ' || rok || ' ' "
                                                 "|| miesiac FROM karap WHERE Numer = '2'"))),
                 QStringLiteral("AD 2024-01-01 2024-01-31 2024 1"));
    }

    // Deleting report "2" releases document 3; a closed report is not deleted.
    void usuniecie()
    {
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3"))).zapisano);
        // An empty string means the delete went through; a refusal returns its message text
        // instead.
        QCOMPARE(UsunRaport(k.db, k.reg, QStringLiteral("2"), RowImage::Unchecked()), QString());
        QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70 | 1,1,-"));
        QVERIFY(k.db.scalar(QStringLiteral("SELECT 1 FROM kadok WHERE Numer = '3' AND Numrap IS NULL")).isValid());
        // Released documents are unassigned again: the next report lists them.
        QCOMPARE(RaportNumeryDokumentow(k.db, k.reg), QStringList({"3"}));

        // This marks every report closed, so deleting report 1 is refused with deleteClosed and
        // its links "1,1,-" stay.
        k.db.execute(QStringLiteral("UPDATE karap SET wskzam = 1"));
        QCOMPARE(UsunRaport(k.db, k.reg, QStringLiteral("1"), RowImage::Unchecked()), RaportTexts::deleteClosed());
        QCOMPARE(k.numrap(), QStringLiteral("1,1,-"));
        // An unknown report number throws Error rather than returning a message.
        QVERIFY_THROWS_EXCEPTION(Error, UsunRaport(k.db, k.reg, QStringLiteral("9"), RowImage::Unchecked()));
    }

    // A correction that moves the range releases and links the right documents.
    void poprawka_data()
    {
        // przed is the upper bound of the first save, po the corrected upper bound and nowyNumer
        // the number the correction gives report 1. stan is the expected state afterwards.
        QTest::addColumn<QString>("przed");
        QTest::addColumn<QString>("po");
        QTest::addColumn<QString>("nowyNumer");
        QTest::addColumn<QString>("stan");
        // Moving the bound from 1 to 3 links document 3: in 100 + 50 = 150, out 30, closing 120.
        QTest::newRow("extends") << "1"
                                 << "3"
                                 << "1"
                                 << "1: 1-3 0/150/30/120 | 1,1,1";
        // Moving the bound from 3 to 1 releases documents 2 and 3, leaving 100 in and no
        // outgoings.
        QTest::newRow("shortens") << "3"
                                  << "1"
                                  << "1"
                                  << "1: 1-1 0/100/Null/100 | 1,-,-";
        QTest::newRow("same range") << "2"
                                    << "2"
                                    << "1"
                                    << "1: 1-2 0/100/30/70 | 1,1,-";
        // The range grows and the report gets a new number, so all three documents are relinked to
        // 5.
        QTest::newRow("renamed") << "2"
                                 << "3"
                                 << "5"
                                 << "5: 1-3 0/150/30/120 | 5,5,5";
    }
    void poprawka()
    {
        QFETCH(QString, przed);
        QFETCH(QString, po);
        QFETCH(QString, nowyNumer);
        QFETCH(QString, stan);
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), przed)).zapisano);
        // The editor's correction lists the report's own and the unassigned documents.
        QCOMPARE(RaportNumeryDokumentow(k.db, k.reg, QStringLiteral("1")), QStringList({"1", "2", "3"}));
        lumotest::QuestionScript q;
        // Saving over an existing report asks confirmReplace; the script answers Yes, so the save
        // goes on.
        q.expect(RaportTexts::confirmReplace(QStringLiteral("1")), MsgAnswer::Yes);
        // The third argument names the stored report being corrected.
        const RaportWynik w = k.zapisz(k.raport(nowyNumer, po, QStringLiteral("1")), q);
        QVERIFY2(w.zapisano, qPrintable(w.message));
        QCOMPARE(w.opcja, QStringLiteral("Popraw"));
        QCOMPARE(w.numer, nowyNumer);
        QCOMPARE(k.stan(), stan);
    }

    // The stored opening balance of a corrected report stays.
    void poprawkaSaldoPoczatkowe()
    {
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3"))).zapisano);
        lumotest::QuestionScript q;
        q.expect(RaportTexts::confirmReplace(QStringLiteral("2")), MsgAnswer::Yes);
        // Report 2 is saved again over the same range and still opens at 70, the balance stored
        // with it.
        QVERIFY(k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")), q).zapisano);
        QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70; 2: 3-3 70/50/Null/120 | 1,1,2"));
    }

    // Every refusal with its message word for word; nothing changes.
    void odmowy_data()
    {
        // przypadek picks the setup branch, komunikat the expected refusal message and pytanie the
        // question the save should ask. komunikat is empty where declining a question ends the
        // save silently.
        QTest::addColumn<QString>("przypadek");
        QTest::addColumn<QString>("komunikat");
        QTest::addColumn<QString>("pytanie");
        QTest::newRow("no number") << "no number"
                                   << "Wprowadź numer raportu i spróbuj ponownie."
                                   << "";
        QTest::newRow("no date") << "no date"
                                 << "Wprowadź datę raportu kasowego i spróbuj ponownie."
                                 << "";
        // The row's date is set to 2023-12-31 below, which lies outside every defined period.
        QTest::newRow("outside periods") << "outside periods" << lumo::RecordTexts::periodNotDefined() << "";
        QTest::newRow("no documents")
            << "no documents"
            << "Raport musi zawierać przynajmniej jeden dokument kasowy. Wprowadź dokumenty kasowe: menu Kartoteka, "
               "polecenie Dokumenty kasowe, przycisk Nowy."
            << "";
        QTest::newRow("closed") << "closed"
                                << "Raport kasowy nr 1 należy do zamkniętego miesiąca. Zapis zabroniony."
                                << "";
        QTest::newRow("not last") << "not last"
                                  << "Raport kasowy nr 1 nie jest ostatnim dokumentem. Zapis zabroniony."
                                  << "";
        QTest::newRow("replace declined") << "replace declined"
                                          << ""
                                          << "Raport kasowy nr 2 został zmieniony. Zapisać aktualną wersję raportu?";
        QTest::newRow("earlier declined")
            << "earlier declined"
            << ""
            << "Błędna data dokumentu. Ostatni dokument został wystawiony z datą 31.01.2024. Zapisanie dokumentu może "
               "doprowadzić do utraty spójności rejestru kasowego. Zapisać dokument z datą wcześniejszą od daty "
               "ostatniego dokumentu?";
        QTest::newRow("rename onto another")
            << "rename onto another"
            << "Raport kasowy nr 1 już istnieje w rejestrze kasowym. Poprawiany raport nie może otrzymać numeru innego "
               "raportu. Zapis zabroniony."
            << "Raport kasowy nr 2 został zmieniony. Zapisać aktualną wersję raportu?";
    }
    void odmowy()
    {
        QFETCH(QString, przypadek);
        QFETCH(QString, komunikat);
        QFETCH(QString, pytanie);
        // The fixture is built with true only for the "not last" case.
        Kasa k(przypadek == QLatin1String("not last"));
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3"))).zapisano);
        // Only report 1 is closed, and the "closed" branch below corrects exactly that report.
        if (przypadek == QLatin1String("closed"))
            k.db.execute(QStringLiteral("UPDATE karap SET wskzam = 1 WHERE Numer = '1'"));
        // Linking every document to report 2 leaves none unassigned for the new report 3.
        if (przypadek == QLatin1String("no documents"))
            k.db.execute(QStringLiteral("UPDATE kadok SET Numrap = '2'"));

        // The default attempt is a new report 3 with no upper bound, over whatever is still
        // unassigned.
        RaportKasowy r = k.raport(QStringLiteral("3"), QString());
        if (przypadek == QLatin1String("no number"))
            r.Numer.clear();
        else if (przypadek == QLatin1String("no date"))
            r.data = QDate();
        else if (przypadek == QLatin1String("outside periods"))
            r.data = QDate(2023, 12, 31);
        else if (przypadek == QLatin1String("closed") || przypadek == QLatin1String("not last"))
            r = k.raport(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"));
        else if (przypadek == QLatin1String("replace declined"))
            r = k.raport(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"));
        else if (przypadek == QLatin1String("earlier declined")) {
            // Releasing document 3 and dropping report 2 lets report 3 cover it again. The date of
            // 20 January then falls before the last document's date, which triggers the question.
            k.db.execute(QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE Numer = '3'"));
            k.db.execute(QStringLiteral("DELETE FROM karap WHERE Numer = '2'"));
            r.data = QDate(2024, 1, 20);
        } else if (przypadek == QLatin1String("rename onto another"))
            r = k.raport(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"));
        // The state is taken after setup, so the final compare proves the refused save wrote
        // nothing.
        const QString stanPrzed = k.stan();

        lumotest::QuestionScript q;
        if (!pytanie.isEmpty())
            q.expect(pytanie, przypadek == QLatin1String("rename onto another") ? MsgAnswer::Yes : MsgAnswer::No);
        const RaportWynik w = k.zapisz(r, q);
        // No question may stay unanswered; an expected question the save never asked is left to
        // the script's own check.
        QVERIFY(!w.question.pending());
        QVERIFY(!w.zapisano);
        QCOMPARE(w.message, komunikat);
        QCOMPARE(k.stan(), stanPrzed);
    }

    // A new report under automatic numbering with a disabled number box takes
    // its number at save time; a new report numbered like a stored one replaces it.
    void numerowanie()
    {
        Kasa k;
        // NumEdycja 0 together with numerZablokowany means the typed "7" is not used: the report
        // is numbered "1" at save time.
        k.db.execute(QStringLiteral("UPDATE swrka SET NumEdycja = 0"));
        RaportKasowy r = k.raport(QStringLiteral("7"), QStringLiteral("1"));
        r.numerZablokowany = true;
        RaportWynik w = k.zapisz(r);
        QVERIFY2(w.zapisano, qPrintable(w.message));
        QCOMPARE(w.numer, QStringLiteral("1"));
        QCOMPARE(k.stan(), QStringLiteral("1: 1-1 0/100/Null/100 | 1,-,-"));

        lumotest::QuestionScript q;
        q.expect(RaportTexts::confirmReplace(QStringLiteral("1")), MsgAnswer::Yes);
        // A new report typed as "1" matches the stored one. It asks confirmReplace, turns into
        // "Popraw" and widens the range to 1-2.
        w = k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2")), q);
        QVERIFY2(w.zapisano, qPrintable(w.message));
        QCOMPARE(w.opcja, QStringLiteral("Popraw"));
        QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70 | 1,1,-"));
    }

    // The row agrees with the documents linked at save time, whatever the
    // editor showed: a document unassigned meanwhile by another station joins.
    void wierszZDokumentow()
    {
        Kasa k;
        // Linking document 1 elsewhere makes the editor's composition start at 2.
        k.db.execute(QStringLiteral("UPDATE kadok SET Numrap = 'X' WHERE Numer = '1'"));
        const SkladRaportu shown = RaportSklad(k.db, k.reg, QString(), QStringLiteral("3"));
        QCOMPARE(shown.numerod, QStringLiteral("2"));
        // Document 1 is released before the save. The saved sums 150/30/120 and range 1-3 show
        // that the row is rebuilt from the documents unassigned at save time.
        k.db.execute(QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE Numer = '1'"));
        const RaportWynik w = k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("3")));
        QVERIFY(w.zapisano);
        QCOMPARE(k.stan(), QStringLiteral("1: 1-3 0/150/30/120 | 1,1,1"));
    }
};

LUMO_TEST(TstRaporty)
#include "tst_raporty.moc"
