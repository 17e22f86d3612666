// Document numbering: formatting by template, last and next number of a
// period, closed months, number keys and the template controls.
#include "common/scripteddesktop.h"
#include "common/schemadb.h"
#include "common/testregistry.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/schema.h"
#include "platform/desktop.h"
#include "engine/registers/closedmonth.h"
#include "engine/registers/documentorder.h"
#include "engine/registers/numbering.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

namespace {

// Tests document numbering against a scratch schema database: the Fixture adds registers to swrka
// and numbered rows to kadok or karap, and each slot builds its own Fixture, so no data passes
// between slots. NumberUtworz formats a counter by a template. NumerNastepny and NumerOstatni read
// a register's stored numbers for the period of a date and derive the next or the last number.
// NumerKlucz, MiesiacZamkniety, PustaKartoteka and NumerSzablonOdczyt read number keys, closed
// marks, row counts and numbering settings. init installs a ScriptedDesktop and an error reporter
// that only collects labels, and cleanup restores the previous reporter; the slots check both, so
// numbering hands its messages back to the caller instead of showing them.
struct Fixture : lumotest::SchemaDatabase {
    // Counts the registers this fixture has added, so each gets its own name: "Kasa 1", "Kasa 2",
    // and so on.
    int m_registers = 0;
    Fixture() : SchemaDatabase(QStringLiteral("num.mdb")) {}
    // A null template is stored as SQL NULL, while an empty but non-null QString is stored as
    // text. The returned id is the indrka that the rows below refer to.
    qint64 addRegister(const QString &templ, bool monthly, bool autoNumber = true)
    {
        db->execute(QStringLiteral("INSERT INTO swrka (nazwa, NumAuto, NumMiesieczna, NumSzablon) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("Kasa %1").arg(++m_registers), autoNumber, monthly,
                     templ.isNull() ? QVariant() : QVariant(templ)});
        // The id of the swrka row just inserted, taken before any other insert can change it.
        return db->lastInsertId();
    }
    // A row of the register under a number, in the period of its date.
    void add(qint64 reg, const QString &number, const QDate &d, bool closed = false,
             const QString &table = QStringLiteral("kadok"))
    {
        // The row's period is the date's own month and year; the overload below lets a test store
        // a period that differs from the date.
        add(reg, number, d, d.month(), d.year(), closed, table);
    }
    // The table name is pasted into the SQL text by arg(), so callers here pass only the fixed
    // names kadok and karap. The closed flag goes to wskzam as a bound bool.
    void add(qint64 reg, const QString &number, const QDate &d, int month, int year, bool closed = false,
             const QString &table = QStringLiteral("kadok"))
    {
        db->execute(
            QStringLiteral("INSERT INTO %1 (indrka, Numer, data, miesiac, rok, wskzam) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(table),
            {reg, number, d, month, year, closed});
    }
};

// Takes day, month, year, the reverse of QDate's argument order, so d(15, 3, 2021) is 15 March
// 2021.
QDate d(int day, int month, int year) { return QDate(year, month, day); }

} // namespace

class TstNumbering : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    // Labels passed to the error reporter during one slot; some slots check that it stays empty,
    // and one compares it to an exact list.
    QStringList m_errors;
    // The reporter that setErrorReporter returned in init, kept so that cleanup can put it back.
    ErrorReporterFn m_oldReporter;

private slots:
    void init()
    {
        m_errors.clear();
        // Numbering shows nothing itself: a message through the door fails.
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        // The lambda captures this, so it must not outlive the slot; cleanup replaces it. Only the
        // label is kept and the AppError is dropped.
        m_oldReporter = setErrorReporter([this](const QString &label, const AppError &) { m_errors << label; });
    }
    void cleanup()
    {
        m_desktop.reset();
        setErrorReporter(m_oldReporter);
    }

    // Each row gives a counter, a date, a template and the expected text. Numer, Miesiąc, Rok[4]
    // and Rok[2] are replaced and any other text is copied: 7 on 15 March 2021 with
    // "Numer/Miesiąc/Rok[4]/KP" gives "7/03/2021/KP", with the month padded to two digits, and
    // Rok[2] gives "21".
    void formatsByTemplate_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("expected");
        const QDate march = d(15, 3, 2021);
        QTest::newRow("month, 4-digit year, text") << qint64(7) << march << "Numer/Miesiąc/Rok[4]/KP"
                                                   << "7/03/2021/KP";
        QTest::newRow("month, 2-digit year") << qint64(7) << march << "Numer/Miesiąc/Rok[2]"
                                             << "7/03/21";
        QTest::newRow("number only") << qint64(12) << march << "Numer"
                                     << "12";
        QTest::newRow("year only") << qint64(120) << d(1, 1, 2005) << "Numer/Rok[2]"
                                   << "120/05";
        // A null date only fails when the template uses a date token; "Numer/KP" needs none.
        QTest::newRow("number only needs no date") << qint64(3) << QDate() << "Numer/KP"
                                                   << "3/KP";
        // A date token with no date gives the failure text "? - Błędna data", which NumerBledny
        // counts as a failure.
        QTest::newRow("month without date") << qint64(3) << QDate() << "Numer/Miesiąc"
                                            << "? - Błędna data";
        QTest::newRow("year without date") << qint64(3) << QDate() << "Numer/Rok[4]"
                                           << "? - Błędna data";
        // Lowercase "miesiąc" is not a token and is copied as plain text.
        QTest::newRow("names are case-sensitive") << qint64(3) << march << "Numer/miesiąc"
                                                  << "3/miesiąc";
    }
    void formatsByTemplate()
    {
        QFETCH(qint64, number);
        QFETCH(QDate, date);
        QFETCH(QString, templ);
        QFETCH(QString, expected);
        QCOMPARE(NumberUtworz(number, date, templ), expected);
    }

    // Registers with stored numbers and the next number proposed for a date.
    void proposesNextNumber_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<QStringList>("stored"); // "number@yyyy-MM-dd"
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        const QString monthTempl = QStringLiteral("Numer/Miesiąc/Rok[4]");
        QTest::newRow("empty register") << monthTempl << true << QStringList() << d(15, 3, 2021) << "1/03/2021";
        // The highest 2021 counter is 3, so the next is 4; the 2020 row with 9 is in another
        // period and does not count.
        QTest::newRow("yearly continues from the year's highest")
            << "Numer/Rok[4]" << false
            << QStringList{"1/2021@2021-01-04", "2/2021@2021-02-01", "3/2021@2021-05-30", "9/2020@2020-12-30"}
            << d(15, 6, 2021) << "4/2021";
        QTest::newRow("yearly starts at 1 in a new year")
            << "Numer/Rok[4]" << false << QStringList{"5/2020@2020-12-30"} << d(2, 1, 2021) << "1/2021";
        // The only stored row is in March, so April starts again at 1.
        QTest::newRow("monthly starts at 1 in each month")
            << monthTempl << true << QStringList{"57/03/2021@2021-03-31"} << d(1, 4, 2021) << "1/04/2021";
        // The date is 31 March, so the April row with 3 is ignored and March's highest, 57, gives
        // 58.
        QTest::newRow("monthly continues within the month")
            << monthTempl << true << QStringList{"57/03/2021@2021-03-31", "3/04/2021@2021-04-02"} << d(31, 3, 2021)
            << "58/03/2021";
        // Counters are compared by value. As text "9" would sort above "10" and give 10; by value
        // the highest is 10, so the next is 11.
        QTest::newRow("10 is after 9") << monthTempl << true
                                       << QStringList{"10/03/2021@2021-03-02", "9/03/2021@2021-03-03"} << d(5, 3, 2021)
                                       << "11/03/2021";
        // 2021 has no rows, but the texts "1", "2" and "3" already exist in the register because
        // this template carries no year, so the proposal moves past them to "4".
        QTest::newRow("yearly Numer skips numbers of earlier years")
            << "Numer" << false << QStringList{"1@2020-01-01", "2@2020-02-01", "3@2020-03-01"} << d(1, 1, 2021) << "4";
        // March's highest is 1, but "2/03/2021" already exists in the register under an April
        // date, so the proposal skips that text and gives 3.
        QTest::newRow("skips a number stored in another period")
            << monthTempl << true << QStringList{"1/03/2021@2021-03-01", "2/03/2021@2021-04-01"} << d(10, 3, 2021)
            << "3/03/2021";
    }
    void proposesNextNumber()
    {
        QFETCH(QString, templ);
        QFETCH(bool, monthly);
        QFETCH(QStringList, stored);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        Fixture f;
        const qint64 reg = f.addRegister(templ, monthly);
        // A second register with the same template gets counter 500 on the tested date; if
        // registers were not kept apart, its number would win.
        const qint64 other = f.addRegister(templ, monthly);
        for (const QString &s : stored) {
            // Splits "number@yyyy-MM-dd" into the stored number p[0] and the ISO date p[1].
            const QStringList p = s.split('@');
            f.add(reg, p[0], QDate::fromString(p[1], Qt::ISODate));
        }
        // Another register's numbers never count.
        f.add(other, NumberUtworz(500, date, templ), date);
        // The arguments are the document table, the settings table, the date column, the register
        // id and the date the number is for.
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", reg, date), expected);
    }

    void yearlyNumberWithoutYearContinuesOverAllNumbers()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        // i % 12 spreads the 40 rows over every month of 2020: for example, i = 12 goes to January
        // and i = 1 to February.
        for (int i = 1; i <= 40; ++i)
            f.add(reg, QString::number(i), d(1, 1 + i % 12, 2020));
        // 2021 has no rows, yet texts 1 to 40 all exist, so the proposal is 41. The column is
        // given as "Data", which the call accepts.
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "Data", reg, d(2, 1, 2021)), QString("41"));
    }

    // Reports in karap count only karap rows: the report 4 gives 5, and the kadok document 9 on
    // the same date is ignored.
    void reportsAreNumberedLikeDocuments()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer/Miesiąc/Rok[2]", true);
        f.add(reg, "4/03/21", d(4, 3, 2021), false, "karap");
        f.add(reg, "9/03/21", d(4, 3, 2021)); // a document, not a report
        QCOMPARE(NumerNastepny(*f.db, "karap", "swrka", "Data", reg, d(5, 3, 2021)), QString("5/03/21"));
    }

    void nextNumberFailures()
    {
        Fixture f;
        // NumAuto is false, and such a register gets the empty text; NumerBledny("") below
        // confirms that empty is not a failure.
        const qint64 manual = f.addRegister("Numer", false, false);
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", manual, d(1, 1, 2021)), QString(""));

        // No register: a failure, never a number.
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", 999, d(1, 1, 2021)), QString("?"));

        // Yearly numbering with a year in the template and no date: the
        // formatting failure is a failure, not the number "? - Błędna data".
        const qint64 yearly = f.addRegister("Numer/Rok[4]", false);
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", yearly, QDate()), QString("?"));

        // Monthly numbering without a date: a failure, and the message for
        // the window to show (nothing is shown here).
        const qint64 monthly = f.addRegister("Numer/Miesiąc", true);
        f.add(monthly, "5/03", d(1, 3, 2021));
        // Passing a MessageRequest makes the call fill it with the message; the call at 197 passes
        // none and gets the same "?".
        MessageRequest komunikat;
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", monthly, QDate(), &komunikat), QString("?"));
        QCOMPARE(komunikat.text, QString("Brak daty dokumentu. Przy numeracji miesięcznej wymagane jest wprowadzenie "
                                         "daty wystawienia dokumentu."));
        QCOMPARE(komunikat.icon, MsgIcon::Information);
        QCOMPARE(komunikat.buttons, MsgButtons::Ok);
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", monthly, QDate()), QString("?"));
        // With or without a MessageRequest, nothing reaches the desktop.
        QVERIFY(m_desktop->messages.isEmpty());

        // A template without "Numer" would never find a free number.
        const qint64 broken = f.addRegister("KP", false);
        // Every counter formats to "KP", which is already stored, so no free number exists and the
        // call returns "?".
        f.add(broken, "KP", d(1, 3, 2021));
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", broken, d(2, 3, 2021)), QString("?"));

        // Each of these three failure texts must be recognised by NumerBledny.
        for (const QString &failure : {QString("?"), QString("? - Błędna data"), QString("? - błąd")})
            QVERIFY2(NumerBledny(failure), qPrintable(failure));
        QVERIFY(!NumerBledny("7/03/2021/KP"));
        QVERIFY(!NumerBledny(""));
    }

    // The widest templates at their last numbers: a number the number column
    // (20 characters) holds is proposed; the next one is never cut but said,
    // with what to do, and "?" comes back (the save refuses it, the window
    // shows the message). The reports are numbered by the same road.
    void lastNumberThatFits_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected"); // "?" when it cannot fit
        QTest::addColumn<QString>("tooLong");  // the number said to be too long
        const QDate date = d(15, 3, 2024);
        // Formats with the same 15 March 2024 date that the body uses, so the stored last number
        // is in the tested period.
        const auto num = [&](qint64 n, const QString &t) { return NumberUtworz(n, date, t); };
        const QString widest = QStringLiteral("Numer/Rok[4]/Rok[4]/WWWW");
        const QString older = QStringLiteral("Numer/Rok[4]/Rok[4]/WWWWW"); // refused now, kept where stored
        const QString monthly = QStringLiteral("Numer/Miesiąc/Rok[4]/#&+()");
        // "99999/2024/2024/WWWW" is 5+1+4+1+4+1+4 = 20 characters, exactly the column's limit.
        QTest::newRow("widest, last that fits")
            << widest << false << "kadok" << num(99998, widest) << "99999/2024/2024/WWWW" << QString();
        // The next counter, 100000, would make 21 characters, so "?" comes back and the message
        // names that number.
        QTest::newRow("widest, past the period's planned last")
            << widest << false << "kadok" << num(99999, widest) << "?"
            << "100000/2024/2024/WWWW";
        // With five W, 9999 gives 4+1+4+1+4+1+5 = 20 characters, which fits; 10000 in the next row
        // gives 21, which does not.
        QTest::newRow("stored older template, 9999 fits")
            << older << false << "kadok" << num(9998, older) << "9999/2024/2024/WWWWW" << QString();
        QTest::newRow("stored older template, 10000 does not") << older << false << "kadok" << num(9999, older) << "?"
                                                               << "10000/2024/2024/WWWWW";
        QTest::newRow("report of the older template") << older << false << "karap" << num(9999, older) << "?"
                                                      << "10000/2024/2024/WWWWW";
        // "100000/03/2024/#&+()" is 6+1+2+1+4+1+5 = 20 characters; 1000000 would be 21.
        QTest::newRow("monthly with signs, six digits fit")
            << monthly << true << "kadok" << num(99999, monthly) << "100000/03/2024/#&+()" << QString();
        QTest::newRow("monthly with signs, seven do not") << monthly << true << "kadok" << num(999999, monthly) << "?"
                                                          << "1000000/03/2024/#&+()";
    }
    void lastNumberThatFits()
    {
        QFETCH(QString, templ);
        QFETCH(bool, monthly);
        QFETCH(QString, table);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QFETCH(QString, tooLong);
        Fixture f;
        const qint64 reg = f.addRegister(templ, monthly);
        const QDate date = d(15, 3, 2024);
        f.add(reg, last, date, false, table);
        MessageRequest komunikat;
        const QString next = NumerNastepny(*f.db, table, "swrka", "data", reg, date, &komunikat);
        QCOMPARE(next, expected);
        // The result never exceeds NumerDlugoscMax, and the failure "?" fits as well.
        QVERIFY(next.size() <= NumerDlugoscMax);
        if (tooLong.isEmpty()) {
            QCOMPARE(komunikat.text, QString());
        } else {
            // The message is built from the number that would not fit, so it quotes that exact
            // text.
            QCOMPARE(komunikat.text, NumeracjaTexts::numerZaDlugi(tooLong));
            QCOMPARE(komunikat.icon, MsgIcon::Exclamation);
        }
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    // A template is taken when its numbers fit the column up to the
    // period's planned last counter (99 999), and its text is no "Numer".
    void templateFitsItsColumn_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("refusal");
        // The refusal's example number uses the current year, so the expected text is built with
        // it too.
        const QString year = QString::number(QDate::currentDate().year());
        const auto tooLong = [&](const QString &n) { return NumeracjaTexts::szablonZaDlugi(n); };
        QTest::newRow("the counter alone") << "Numer" << QString();
        QTest::newRow("defaults") << "Numer/Miesiąc/Rok[2]" << QString();
        // 99999 in this template gives 5+1+4+1+4+1+4 = 20 characters, so it is accepted; an empty
        // refusal means accepted.
        QTest::newRow("widest that fits") << "Numer/Rok[4]/Rok[4]/WWWW" << QString();
        QTest::newRow("signs that fit") << "Numer/Rok[4]/Rok[4]/#&+(" << QString();
        // " #&+(" is five characters, a blank and four signs; with month and year the longest
        // number is 19 characters.
        QTest::newRow("month, year, five characters") << "Numer/Miesiąc/Rok[4]/ #&+(" << QString();
        QTest::newRow("two years, five characters")
            << "Numer/Rok[4]/Rok[4]/WWWWW" << tooLong("99999/" + year + "/" + year + "/WWWWW");
        // The same five characters after two four-digit years make 21 characters at 99999, so the
        // template is refused.
        QTest::newRow("two years, a blank and four signs")
            << "Numer/Rok[4]/Rok[4]/ #&+(" << tooLong("99999/" + year + "/" + year + "/ #&+(");
        // The second "Numer" would be replaced by the counter, so it is refused with its own text,
        // not for its length.
        QTest::newRow("text Numer") << "Numer/Rok[4]/Numer" << NumeracjaTexts::tekstZNumerem();
    }
    void templateFitsItsColumn()
    {
        QFETCH(QString, templ);
        QFETCH(QString, refusal);
        QCOMPARE(NumerSzablonOdmowa(templ), refusal);
    }

    void numberingTextsAsWritten()
    {
        // The texts are compared word for word; any change to a message must be made here as well.
        QCOMPARE(NumeracjaTexts::szablonZaDlugi("99999/2026/2026/WWWWW"),
                 QString("Postać numeru jest za długa: numer może mieć najwyżej 20 znaków, a w okresie numeracji "
                         "(do 99 999 dokumentów) numer utworzony według tej postaci miałby ich do 21, na przykład "
                         "\"99999/2026/2026/WWWWW\". Skróć tekst albo usuń jeden ze składników numeru i spróbuj "
                         "ponownie."));
        QCOMPARE(NumeracjaTexts::numerZaDlugi("10000/2026/2026/WWWWW"),
                 QString("Nie można nadać następnego numeru: numer \"10000/2026/2026/WWWWW\" miałby 21 znaków, a "
                         "numer w rejestrze kasowym może mieć najwyżej 20 znaków. Numeracja tego rejestru nie mieści "
                         "się już w tym okresie. Załóż rejestr kasowy z krótszą postacią numeru (menu Narzędzia, "
                         "polecenie Kreator rejestrów kasowych) i wprowadzaj dokumenty w nim."));
        QCOMPARE(NumeracjaTexts::tekstZNumerem(),
                 QString("Tekst w postaci numeru nie może zawierać słowa \"Numer\": program wstawiłby w jego miejsce "
                         "numer dokumentu. Zmień tekst i spróbuj ponownie."));
    }

    // The save asks for the next number inside its own transaction.
    void proposesInsideCallersTransaction()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        // Rows added inside the open transaction must be visible to the calls below.
        f.db->begin();
        f.add(reg, "1", d(1, 4, 2021));
        // The uncommitted row "1" is counted, so 2 is proposed.
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", reg, d(2, 4, 2021)), QString("2"));
        // An unknown table gives "?" and must leave the caller's transaction open, as the next
        // check shows.
        QCOMPARE(NumerNastepny(*f.db, "nieznana", "swrka", "data", reg, d(2, 4, 2021)), QString("?"));
        QVERIFY(f.db->inTransaction());
        f.db->rollback();
        // After the rollback the row is gone, so the register starts again at 1.
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data", reg, d(2, 4, 2021)), QString("1"));
        QCOMPARE(NumerNastepny(*f.db, "nieznana", "swrka", "data", reg, d(2, 4, 2021)), QString("?"));
        QVERIFY(!f.db->inTransaction());
    }

    void lastNumberOfPeriod()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer/Miesiąc/Rok[4]", true);
        // 9 has the later date and 10 the earlier one; the last number is chosen by value, so it
        // is 10, and lastDate comes from that row: 18 March.
        f.add(reg, "9/03/2021", d(20, 3, 2021));
        f.add(reg, "10/03/2021", d(18, 3, 2021));
        qint64 last = -1;
        QDate lastDate;
        // The last number reformatted with the last document's own date.
        QCOMPARE(NumerOstatni(*f.db, "kadok", "swrka", "data", reg, d(31, 3, 2021), last, lastDate),
                 QString("10/03/2021"));
        QCOMPARE(last, qint64(10));
        QCOMPARE(lastDate, d(18, 3, 2021));
        // A period without documents gives the formatted 0.
        QCOMPARE(NumerOstatni(*f.db, "kadok", "swrka", "data", reg, d(1, 4, 2021), last, lastDate),
                 QString("0/04/2021"));
        QCOMPARE(last, qint64(0));
        // An empty period gives counter 0 and the same fixed lastDate that NumerOstatniKartoteki
        // gives for an empty register.
        QCOMPARE(lastDate, d(31, 12, 2000));

        // No numbering settings: the empty text and the message for the
        // window to show (nothing is shown here); a good call tells nothing.
        MessageRequest komunikat;
        // Register 999 has no settings row, so the result is empty and the message is filled in.
        QCOMPARE(NumerOstatni(*f.db, "kadok", "swrka", "data", 999, d(1, 4, 2021), last, lastDate, &komunikat),
                 QString());
        QCOMPARE(komunikat.text, QString("Brak definicji sposobu numeracji. Zdefiniuj sposób numeracji - "
                                         "menu Narzędzia polecenie Parametry rejestru."));
        QCOMPARE(komunikat.icon, MsgIcon::Exclamation);
        QVERIFY(m_desktop->messages.isEmpty());
        // A MessageRequest passed to a successful call stays empty.
        MessageRequest none;
        QCOMPARE(NumerOstatni(*f.db, "kadok", "swrka", "data", reg, d(31, 3, 2021), last, lastDate, &none),
                 QString("10/03/2021"));
        QVERIFY(none.text.isEmpty());
        // Monthly numbering and no date.
        QCOMPARE(NumerOstatni(*f.db, "kadok", "swrka", "data", reg, QDate(), last, lastDate, &komunikat), QString());
        QCOMPARE(komunikat.text, NumeracjaTexts::brakDaty());
        QCOMPARE(komunikat.icon, MsgIcon::Information);
    }

    void lastNumberOfRegister()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer/Miesiąc/Rok[4]/KP", true);
        QDate lastDate;
        // An empty register gives the empty text, not "?".
        QCOMPARE(NumerOstatniKartoteki(*f.db, "kadok", "swrka", "data", reg, lastDate), QString(""));
        QCOMPARE(lastDate, d(31, 12, 2000));

        f.add(reg, "9/03/2021/KP", d(5, 3, 2021));
        f.add(reg, "10/03/2021/KP", d(6, 3, 2021));
        f.add(reg, "30/02/2021/KP", d(28, 2, 2021));
        f.add(reg, "40/12/2020/KP", d(31, 12, 2020));
        // Rows are ordered by rok and miesiac before the counter, so March 2021 beats February
        // 2021 and December 2020; within March, 10 beats 9.
        QCOMPARE(NumerOstatniKartoteki(*f.db, "kadok", "swrka", "data", reg, lastDate), QString("10/03/2021/KP"));
        QCOMPARE(lastDate, d(6, 3, 2021));

        // Two numbers of one value (typed under number editing): the last is
        // the one the document order puts last, whatever the rows' order, as
        // the saves and the balance walk see it.
        f.add(reg, "11/03/2021/KP/B", d(7, 3, 2021));
        // Both rows cast to 11, so the tie is broken by the Numer text: "…/KP/B" sorts above
        // "…/KP/A", even though A has the later date and the later rowid.
        f.add(reg, "11/03/2021/KP/A", d(8, 3, 2021));
        QCOMPARE(NumerOstatniKartoteki(*f.db, "kadok", "swrka", "data", reg, lastDate), QString("11/03/2021/KP/B"));
        QCOMPARE(lastDate, d(7, 3, 2021));
        // The same order written by DocumentOrderDesc picks the same row directly in SQL, so the
        // function and the SQL order agree.
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1")
                                  .arg(DocumentOrderDesc()),
                              {reg})
                     .toString(),
                 QStringLiteral("11/03/2021/KP/B"));
    }

    // The document order as its one home writes it, whole and in parts.
    void documentOrderText()
    {
        // rowid comes last, so rows with equal numbers still have a fixed order.
        QCOMPARE(DocumentOrder(), QStringLiteral("rok, miesiac, CAST(Numer AS INTEGER), Numer, rowid"));
        // Year scope drops rok and Month scope also drops miesiac, for queries already limited to
        // one period.
        QCOMPARE(DocumentOrder(OrderScope::Year), QStringLiteral("miesiac, CAST(Numer AS INTEGER), Numer, rowid"));
        QCOMPARE(DocumentOrder(OrderScope::Month), QStringLiteral("CAST(Numer AS INTEGER), Numer, rowid"));
        // With a table name, every column is qualified and each part is sorted descending.
        QCOMPARE(DocumentOrderDesc(OrderScope::Register, QStringLiteral("kadok")),
                 QStringLiteral("kadok.rok DESC, kadok.miesiac DESC, CAST(kadok.Numer AS INTEGER) DESC, "
                                "kadok.Numer DESC, kadok.rowid DESC"));
    }

    void numberKey_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("key");
        // The key is the year, the two-digit month and the counter padded to five digits: 2021,
        // 03, 00007.
        QTest::newRow("month and text") << "7/03/2021/KP" << d(15, 3, 2021) << "20210300007";
        QTest::newRow("value longer than five digits") << "123456/01/2021" << d(2, 1, 2021) << "20210123456";
        QTest::newRow("December") << "10" << d(2, 12, 2020) << "20201200010";
    }
    void numberKey()
    {
        QFETCH(QString, number);
        QFETCH(QDate, date);
        QFETCH(QString, key);
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        f.add(reg, number, date);
        QString k = "untouched";
        // k starts as "untouched" so that the failing lookups below can be checked for leaving it
        // as it was.
        QVERIFY(NumerKlucz(*f.db, "kadok", "swrka", reg, number, k));
        QCOMPARE(k, key);
        // reg + 1 is an id with no stored row, so the lookup fails.
        QVERIFY(!NumerKlucz(*f.db, "kadok", "swrka", reg + 1, number, k));
        QVERIFY(!NumerKlucz(*f.db, "kadok", "swrka", reg, "8/03/2021/KP", k));
        // Neither failed lookup changed k; it still holds the key from the successful call.
        QCOMPARE(k, key);
    }

    void closedMonth()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        const qint64 other = f.addRegister("Numer", false);
        // Only the other register has a closed March row, so reg's March stays open at 442.
        f.add(other, "1", d(1, 3, 2021), true);
        f.add(reg, "1", d(1, 4, 2021), false);
        f.add(reg, "2", d(1, 5, 2021), false);
        // One closed row in May closes the month for reg, even though another May row is open.
        f.add(reg, "3", d(2, 5, 2021), true);
        // No row of the register: open, whatever other registers hold.
        QVERIFY(!MiesiacZamkniety(*f.db, reg, 2021, 3));
        QVERIFY(MiesiacZamkniety(*f.db, other, 2021, 3));
        QVERIFY(!MiesiacZamkniety(*f.db, reg, 2021, 4));
        QVERIFY(MiesiacZamkniety(*f.db, reg, 2021, 5));
        // The same month of a different year has no rows, so it is open.
        QVERIFY(!MiesiacZamkniety(*f.db, reg, 2020, 5));
        // The old engine's True (-1) is a closed mark too.
        f.add(reg, "4", d(1, 6, 2021), false);
        // add() binds a bool, so the -1 mark has to be written directly with SQL.
        f.db->execute(QStringLiteral("UPDATE kadok SET wskzam = -1 WHERE indrka = ? AND Numer = '4'"), {reg});
        QVERIFY(MiesiacZamkniety(*f.db, reg, 2021, 6));
        // A closed cash report closes the month as well.
        f.add(reg, "1", d(31, 7, 2021), true, QStringLiteral("karap"));
        QVERIFY(MiesiacZamkniety(*f.db, reg, 2021, 7));
        QVERIFY(m_errors.isEmpty());
    }

    // The lists and the document order sort by CAST(Numer AS INTEGER), which
    // an index holds, where the old order was Val(Numer): for every number a
    // template makes the two give the same order (ties by the number's text).
    void numericOrderEqualsValOrder()
    {
        Fixture f;
        const QStringList templates{"Numer",           "Numer/Rok[4]", "Numer/Miesiąc/Rok[4]", "Numer/Miesiąc/Rok[2]",
                                    "KP/Numer/Rok[4]", "KP Numer",     " Numer/Rok[2]",        "0Numer",
                                    "2021-Numer",      "1.Numer",      "Numer.Numer",          "Numer e3",
                                    "Numere3",         "-Numer",       "+Numer/Rok[4]",        "Numer,5/Rok[4]",
                                    "Numer 7/Miesiąc"};
        // 2147483648 is one past the largest 32-bit int, so the cast is checked beyond that range.
        const QList<qint64> numbers{1,   2,   9,    10,    11,    19,     99,      100,
                                    101, 999, 1000, 10000, 99999, 100000, 1000000, 2147483648LL};
        // A register numbers by one template: its numbers, of two years' dates.
        f.db->execute(QStringLiteral("CREATE TEMP TABLE n (Numer TEXT COLLATE NOCASE, t INTEGER)"));
        for (int t = 0; t < templates.size(); ++t)
            for (qint64 n : numbers)
                for (const QDate &day : {d(5, 1, 2021), d(28, 12, 2024)})
                    f.db->execute(QStringLiteral("INSERT INTO n VALUES (?, ?)"),
                                  {NumberUtworz(n, day, templates[t]), t});
        auto order = [&](const QString &by, int t) {
            QStringList out;
            // Both orders add "Numer DESC" as the tie-break, the same way the document order does.
            Statement st(*f.db, QStringLiteral("SELECT Numer FROM n WHERE t = ? ORDER BY %1 DESC, Numer DESC").arg(by));
            st.bind(1, t);
            while (st.step())
                out << st.value(0).toString();
            return out;
        };
        for (int t = 0; t < templates.size(); ++t) {
            const QStringList byVal = order(QStringLiteral("Val(Numer)"), t);
            // 16 counters times two dates gives 32 rows for each template.
            QCOMPARE(byVal.size(), int(numbers.size() * 2));
            QVERIFY2(order(QStringLiteral("CAST(Numer AS INTEGER)"), t) == byVal, qPrintable(templates[t]));
        }
        // Where Val is whole, both give the same value.
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT count(*) FROM n WHERE Val(Numer) = CAST(Val(Numer) AS INTEGER) "
                                             "AND Val(Numer) <> CAST(Numer AS INTEGER)"))
                     .toLongLong(),
                 0);
    }

    void emptyRegister()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        qint64 count = -1;
        // A null register id counts as empty.
        QVERIFY(PustaKartoteka(*f.db, "kadok", "swrka", QVariant(), count));
        QVERIFY(PustaKartoteka(*f.db, "kadok", "swrka", reg, count));
        // For an empty register, count keeps the value the caller gave it.
        QCOMPARE(count, qint64(-1));
        f.add(reg, "1", d(1, 4, 2021));
        f.add(reg, "2", d(1, 4, 2021));
        // Rows of another register are not counted, so reg's count is 2.
        f.add(reg + 1, "1", d(1, 4, 2021));
        QVERIFY(!PustaKartoteka(*f.db, "kadok", "swrka", reg, count));
        QCOMPARE(count, qint64(2));
    }

    void readsSettings()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer/Miesiąc", true);
        // -1 in NumEdycja is read as true, like the other flags.
        f.db->execute("UPDATE swrka SET NumEdycja = -1 WHERE indrka = ?", {reg});
        NumerSzablon s;
        QVERIFY(NumerSzablonOdczyt(*f.db, "swrka", reg, s));
        QCOMPARE(s.NumSzablon, QString("Numer/Miesiąc"));
        QVERIFY(s.NumAuto && s.NumEdycja && s.NumMiesieczna);

        NumerSzablon untouched;
        untouched.NumSzablon = "x";
        // A null register id fails and leaves the struct as it was.
        QVERIFY(!NumerSzablonOdczyt(*f.db, "swrka", QVariant(), untouched));
        QCOMPARE(untouched.NumSzablon, QString("x"));

        NumerSzablon missing;
        missing.NumAuto = true;
        // A missing register fails, yet NumSzablon is reset to "Numer" while the NumAuto that was
        // set stays true.
        QVERIFY(!NumerSzablonOdczyt(*f.db, "swrka", 999, missing));
        QCOMPARE(missing.NumSzablon, QString("Numer"));
        QVERIFY(missing.NumAuto);

        NumerSzablon other;
        // A NULL template and a template without "Numer" are both read as failures.
        QVERIFY(!NumerSzablonOdczyt(*f.db, "swrka", f.addRegister(QString(), false), other));
        QVERIFY(!NumerSzablonOdczyt(*f.db, "swrka", f.addRegister("/Rok[4]", false), other));
        // None of these failed reads reaches the error reporter.
        QVERIFY(m_errors.isEmpty());
    }

    // Table names choose among the known tables; nothing else reaches SQL.
    void refusesUnknownTables()
    {
        Fixture f;
        const qint64 reg = f.addRegister("Numer", false);
        f.add(reg, "1", d(1, 4, 2021));
        // A table argument that carries extra SQL must be refused as a name, not run.
        const QString evil = "kadok WHERE 1=1; DROP TABLE kadok; --";
        QCOMPARE(NumerNastepny(*f.db, evil, "swrka", "data", reg, d(1, 4, 2021)), QString("?"));
        QCOMPARE(NumerNastepny(*f.db, "kadok", "swrka", "data; DROP TABLE kadok", reg, d(1, 4, 2021)), QString("?"));
        QDate lastDate;
        // swkon is not accepted as a document table for this call, so the result is empty and the
        // label below is reported.
        QCOMPARE(NumerOstatniKartoteki(*f.db, "swkon", "swrka", "data", reg, lastDate), QString());
        NumerSzablon s;
        QVERIFY(!NumerSzablonOdczyt(*f.db, "swrka WHERE 1=1 --", reg, s));
        // The next number reports nothing itself; the last number it asks for does.
        QCOMPARE(m_errors,
                 (QStringList{"NumerOstatni:" + evil + ":swrka:data", "NumerOstatni:kadok:swrka:data; DROP TABLE kadok",
                              "NumerOstatniKartoteki:swkon:swrka:data", "NumerSzablonOdczyt:swrka WHERE 1=1 --"}));
        // The refused names ran nothing, so kadok still exists.
        QVERIFY(f.db->tableExists("kadok"));
        // The names are matched without regard to case.
        QCOMPARE(NumerNastepny(*f.db, "KADOK", "SWRKA", "Data", reg, d(1, 4, 2021)), QString("2"));
    }
};

LUMO_TEST(TstNumbering)
#include "tst_numbering.moc"
