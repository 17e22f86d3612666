/*
 * Tests the record helpers against a database that MakeDatabase builds with a few periods, payment
 * terms and one cash document, opened once as the session for all cases. initTestCase connects it
 * and installs an error reporter that appends the label and number of each reported error to
 * m_reports. init empties that list before every case, and cleanupTestCase restores the previous
 * reporter and disconnects. A case can therefore tell an error that was only reported (it shows up
 * in m_reports) from one that was thrown (caught by errorOf) or from a clean pass. Where a
 * ScriptedDesktop is set up, any message shown fails the case.
 */
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "controls/combopopulate.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/session.h"
#include "recordsfixture.h"

#include <QComboBox>
#include <functional>
#include <QTemporaryDir>
#include <QTest>

using lumo::MsgAnswer;
using lumo::MsgIcon;
using lumo::Recordset;
using lumotest::ScriptedDesktop;
namespace Texts = lumo::RecordTexts;

namespace {
// One reported error, holding the label the helper passed and the error number.
struct Report {
    QString label;
    long number;
};
} // namespace

// A database with the program's structure, a few periods, payment terms and
// one cash document, opened as the session.
class TstRecordHelpers : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QList<Report> m_reports;
    // The reporter that was in place before the test, kept so cleanupTestCase can put it back.
    lumo::ErrorReporterFn m_previous;

    // Dereferences the session database, which relies on BaseConnect having succeeded in
    // initTestCase.
    lumo::Database &db() { return *lumo::DaoDatabase(); }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("kasa.mdb"));
        // Gives dboko the periods March 2024 and December 2023, gives swdni the keys 7, 14 and 30
        // (7 with a Null name), and adds one kadok document whose fields rstToText reads back.
        recordstest::MakeDatabase(
            path, QStringLiteral("INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2024, 'Marzec');"
                                 "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (12, 2023, 'Grudzień');"
                                 "INSERT INTO swdni (Inddni, nazwa) VALUES (14, 'dwa tygodnie');"
                                 "INSERT INTO swdni (Inddni, nazwa) VALUES (7, NULL);"
                                 "INSERT INTO swdni (Inddni, nazwa) VALUES (30, 'miesiąc');"
                                 "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy,"
                                 " SaldoPocz, Ma, wskzam, Datazap) VALUES (1, 'KP 1/2024', '2024-03-15', 3, 2024,"
                                 " 'KP', 1, '  zaliczka ', 125000, 12345678, 1, '2024-03-15 08:05:09');"));
        QVERIFY(lumo::BaseConnect(path, QString(), false, false));
        // Errors the helpers report go to m_reports instead of the previous reporter, so cases can
        // assert on them.
        m_previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            m_reports.append({label, e.number});
        });
    }
    void cleanupTestCase()
    {
        lumo::setErrorReporter(m_previous);
        lumo::BaseDisconnect();
    }
    void init() { m_reports.clear(); }

    // The message names the first offending field in field order, by its
    // validation text in capitals; AutoNumber keys (Null until Update) and
    // fields neither required nor restricted pass.
    void rstCheck_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("message");
        // These values pass the swrka check, as the "optional empty and Null" row shows. The later
        // rows change one field from this base.
        const QVariantMap swrkaOk{{"nazwa", "Kasa główna"}, {"rodzaj", "G"}, {"waluta", "PLN"}};

        // With an empty map, nazwa stays Null, which gives the required-field message.
        QTest::newRow("required Null") << "swgko" << QVariantMap{} << Texts::requiredField("NAZWA GRUPY KONTRAHENTÓW");
        // The table name is passed in capitals to the check and in lower case to openTable, and
        // the check still finds the table.
        QTest::newRow("empty text forbidden")
            << "SWGKO" << QVariantMap{{"nazwa", ""}} << Texts::emptyField("NAZWA GRUPY KONTRAHENTÓW");
        QTest::newRow("filled") << "swgko" << QVariantMap{{"nazwa", "Hurt"}} << QString();
        // waluta is set but nazwa is Null. nazwa comes earlier in field order, so it is the field
        // named.
        QTest::newRow("first of two") << "swrka" << QVariantMap{{"waluta", ""}}
                                      << Texts::requiredField("NAZWA REJESTRU");
        // An empty nazwa is reported as empty even though later required fields are Null, because
        // the first offending field decides.
        QTest::newRow("empty before Null")
            << "swrka" << QVariantMap{{"nazwa", ""}} << Texts::emptyField("NAZWA REJESTRU");
        QVariantMap optional = swrkaOk;
        optional.insert("NumSzablon", "");
        // NumSzablon may be empty, and the fields not set stay Null, yet the check passes.
        QTest::newRow("optional empty and Null") << "swrka" << optional << QString();
        QVariantMap lastMissing = swrkaOk;
        lastMissing.remove("waluta");
        QTest::newRow("last required") << "swrka" << lastMissing << Texts::requiredField("WALUTA");
    }
    void rstCheck()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, values);
        QFETCH(QString, message);
        ScriptedDesktop desk; // the check shows nothing: a message fails the test
        Recordset rs(db());
        // The condition "1 = 0" opens the table with no rows, so addNew starts from a blank
        // record.
        rs.openTable(table.toLower(), QStringLiteral("1 = 0"));
        rs.addNew();
        for (auto it = values.begin(); it != values.end(); ++it)
            rs.setValue(it.key(), it.value());
        // RstCheckText returns the message text instead of showing it; an empty string means the
        // record passes.
        QCOMPARE(lumo::RstCheckText(rs, table), message);
        QVERIFY(m_reports.isEmpty());
        // The new record is discarded, so no row is saved between data rows.
        rs.cancelUpdate();
    }

    void rstCheckOnEdit()
    {
        ScriptedDesktop desk;
        Recordset rs(db());
        rs.openTable(QStringLiteral("kadok"));
        // Edits the only kadok row.
        rs.edit();
        rs.setValue(QStringLiteral("Numer"), QString(""));
        QCOMPARE(lumo::RstCheckText(rs, QStringLiteral("kadok")), Texts::emptyField("NUMER DOKUMENTU"));
        rs.cancelUpdate();
        // After cancelUpdate the check sees the stored Numer again and passes.
        QCOMPARE(lumo::RstCheckText(rs, QStringLiteral("kadok")), QString());
    }

    // A table or field the description does not know is an error, not a pass.
    void rstCheckUnknown()
    {
        ScriptedDesktop desk; // no message may be shown
        Recordset rs(db());
        rs.openTable(QStringLiteral("swgko"));
        Recordset joined(db());
        // A query whose extra column dodatek is not among the fields the description gives for
        // swgko.
        joined.open(QStringLiteral("SELECT 'Hurt' AS nazwa, 1 AS dodatek"));
        // Returns the number of a thrown lumo::Error, or 0 if nothing is thrown.
        const auto errorOf = [](const std::function<void()> &f) {
            try {
                f();
            } catch (const lumo::Error &e) {
                return e.number();
            }
            return 0L;
        };
        // An unknown table throws TableNotFound and an unknown field throws FieldNotFound. Neither
        // is only reported, as the empty m_reports shows.
        QCOMPARE(errorOf([&] { lumo::RstCheckText(rs, QStringLiteral("nieznana")); }), lumo::ErrNo::TableNotFound);
        QCOMPARE(errorOf([&] { lumo::RstCheckText(joined, QStringLiteral("swgko")); }), lumo::ErrNo::FieldNotFound);
        QVERIFY(m_reports.isEmpty());
    }

    void rstToText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Text comes back as stored, with its spaces not trimmed.
        QTest::newRow("text unchanged") << "Dotyczy" << QVariant(QStringLiteral("  zaliczka "));
        QTest::newRow("Null") << "Indkon" << QVariant(QString());
        QTest::newRow("Null text") << "Uwagi" << QVariant(QString());
        // The yes/no field comes back as the int 1, while other fields come back as text.
        QTest::newRow("yes") << "wskzam" << QVariant(1);
        QTest::newRow("long") << "indrka" << QVariant(QStringLiteral("1"));
        // SaldoPocz stores 125000 and reads back as 12,5, which is ten-thousandths with trailing
        // zeros dropped. Ma stores 12345678, which reads back as 1234,5678.
        QTest::newRow("money no fixed decimals") << "SaldoPocz" << QVariant(QStringLiteral("12,5"));
        QTest::newRow("money four decimals") << "Ma" << QVariant(QStringLiteral("1234,5678"));
        QTest::newRow("date") << "data" << QVariant(QStringLiteral("15.03.2024"));
        // A date with a time is shown as dd.mm.yyyy hh:mm:ss.
        QTest::newRow("date and time") << "Datazap" << QVariant(QStringLiteral("15.03.2024 08:05:09"));
    }
    void rstToText()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        Recordset rs(db());
        rs.openTable(QStringLiteral("kadok"));
        const QVariant v = lumo::RstToText(rs, field);
        // The types are compared on their own, so a row must return exactly a QString or an int,
        // not just an equal value.
        QCOMPARE(v.metaType(), expected.metaType());
        QCOMPARE(v, expected);
        QVERIFY(m_reports.isEmpty());
    }

    void rstToTextNoYesAndErrors()
    {
        Recordset rs(db());
        rs.openTable(QStringLiteral("swrka"), QStringLiteral("1 = 0"));
        rs.addNew();
        // false reads back as the int 0.
        rs.setValue(QStringLiteral("AutoRaport"), false);
        QCOMPARE(lumo::RstToText(rs, QStringLiteral("AutoRaport")), QVariant(0));
        // An unknown field gives an empty QString and is reported once, labelled with table.field,
        // rather than thrown.
        QCOMPARE(lumo::RstToText(rs, QStringLiteral("brak")), QVariant(QString()));
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports[0].label, QStringLiteral("RstToText(swrka.brak)"));
        rs.cancelUpdate();
    }

    void nullIfEmpty_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // Only empty text becomes Null. A blank " ", a zero and other text come back unchanged.
        QTest::newRow("empty text") << QVariant(QString("")) << QVariant();
        QTest::newRow("blank") << QVariant(QStringLiteral(" ")) << QVariant(QStringLiteral(" "));
        QTest::newRow("Null") << QVariant() << QVariant();
        QTest::newRow("zero") << QVariant(0) << QVariant(0);
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
    }
    void nullIfEmpty()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant v = lumo::NullIfEmpty(value);
        // Validity is checked on its own so a Null result is told apart from an empty string.
        QCOMPARE(v.isValid(), expected.isValid());
        QCOMPARE(v, expected);
    }

    // Outputs start at month 7, year 1999; -1 in the table means "left as it was".
    void okresParse_data()
    {
        QTest::addColumn<QVariant>("period");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::newRow("3.2024") << QVariant(QStringLiteral("3.2024")) << 3 << 2024;
        QTest::newRow("12.2023") << QVariant(QStringLiteral("12.2023")) << 12 << 2023;
        QTest::newRow("no point") << QVariant(QStringLiteral("2024")) << -1 << -1;
        QTest::newRow("point first") << QVariant(QStringLiteral(".2024")) << -1 << -1;
        QTest::newRow("Null") << QVariant() << 0 << 0;
        QTest::newRow("letters after number") << QVariant(QStringLiteral("12abc.2024")) << 12 << 2024;
        // With no leading number the month becomes 0, while the year after the point is still
        // read.
        QTest::newRow("no leading number") << QVariant(QStringLiteral("abc.2024")) << 0 << 2024;
        // The months 300 and -1 leave the month as it was, while the year is still set to 2024.
        QTest::newRow("month too big") << QVariant(QStringLiteral("300.2024")) << -1 << 2024;
        QTest::newRow("negative month") << QVariant(QStringLiteral("-1.2024")) << -1 << 2024;
        QTest::newRow("year too big") << QVariant(QStringLiteral("3.40000")) << 3 << -1;
        // "2024.5" gives the year 2024, as the row name says, rounding half to even.
        QTest::newRow("year rounded half to even") << QVariant(QStringLiteral("3.2024.5")) << 3 << 2024;
    }
    void okresParse()
    {
        QFETCH(QVariant, period);
        QFETCH(int, month);
        QFETCH(int, year);
        // The outputs start from 7 and 1999, so outputs that were left alone can be detected.
        quint8 m = 7;
        qint16 y = 1999;
        lumo::OkresParse(period, m, y);
        // A table value of -1 is mapped back to these starting values.
        QCOMPARE(int(m), month < 0 ? 7 : month);
        QCOMPARE(int(y), year < 0 ? 1999 : year);
    }

    // The outputs are set from a readable date whether or not dboko defines its period.
    void okresCheck_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("defined") << QVariant(QDate(2024, 3, 31)) << true << 2024 << 3;
        QTest::newRow("short date text") << QVariant(QStringLiteral("01.12.2023")) << true << 2023 << 12;
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(23, 59))) << true << 2024 << 3;
        // dboko holds only March 2024 and December 2023, so April 2024 and March 2023 return
        // false, yet the outputs are still set from the date.
        QTest::newRow("month without period") << QVariant(QDate(2024, 4, 1)) << false << 2024 << 4;
        QTest::newRow("same month other year") << QVariant(QDate(2023, 3, 10)) << false << 2023 << 3;
        // An impossible date and a Null leave both outputs at 1999 and 7 and return false.
        QTest::newRow("unreadable") << QVariant(QStringLiteral("31.02.2024")) << false << 1999 << 7;
        QTest::newRow("Null") << QVariant() << false << 1999 << 7;
    }
    void okresCheck()
    {
        QFETCH(QVariant, date);
        QFETCH(bool, defined);
        QFETCH(int, year);
        QFETCH(int, month);
        ScriptedDesktop desk; // the check shows nothing: the saves show the warning
        qint16 y = 1999;
        quint8 m = 7;
        QCOMPARE(lumo::OkresCheck(db(), date, y, m), defined);
        QCOMPARE(int(y), year);
        QCOMPARE(int(m), month);
    }

    // Rows of swdni in key order: 7, 14, 30.
    void rstNeighbourValue_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("start");
        QTest::addColumn<QVariant>("expected");
        // The neighbour is the next row's key, or the previous one's when on the last row. From 7
        // it gives 14, from 14 it gives 30, and from 30 it gives 14.
        QTest::newRow("first") << QString() << 0 << QVariant(qint64(14));
        QTest::newRow("middle") << QString() << 1 << QVariant(qint64(30));
        QTest::newRow("last") << QString() << 2 << QVariant(qint64(14));
        QTest::newRow("last of two") << "Inddni > 7" << 1 << QVariant(qint64(14));
        // A single row has no neighbour, so the result is invalid and the recordset ends at bof.
        QTest::newRow("single") << "Inddni = 14" << 0 << QVariant();
    }
    void rstNeighbourValue()
    {
        QFETCH(QString, where);
        QFETCH(int, start);
        QFETCH(QVariant, expected);
        Recordset rs(db());
        // Ordering by Inddni makes move(start) land on the rows in the order listed above.
        rs.openTable(QStringLiteral("swdni"), where, {}, QStringLiteral("Inddni"));
        rs.move(start);
        const QVariant here = rs.value(QStringLiteral("Inddni"));
        const QVariant v = lumo::RstNeighbourValue(rs, QStringLiteral("inddni"));
        QCOMPARE(v.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(v.toLongLong(), expected.toLongLong());
            QCOMPARE(rs.value(QStringLiteral("Inddni")), here); // back where it started
        } else {
            QVERIFY(rs.bof());
        }
    }

    void comboPopulate_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("current");
        // The old entries are replaced by the query rows. A selection text not in the list is
        // appended: the empty text lands at index 3, 45 lands at index 3, and 14 is found at index
        // 1.
        QTest::newRow("empty text added") << QString() << QStringList{"7", "14", "30", ""} << 3;
        QTest::newRow("listed") << "14" << QStringList{"7", "14", "30"} << 1;
        QTest::newRow("not listed") << "45" << QStringList{"7", "14", "30", "45"} << 3;
    }
    void comboPopulate()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        QComboBox combo;
        combo.addItems({"stary", "wpis"});
        lumo::ComboPopulate(combo, QStringLiteral("SELECT inddni FROM swdni ORDER BY inddni"), select);
        QStringList got;
        for (int i = 0; i < combo.count(); ++i)
            got << combo.itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(combo.currentIndex(), current);
        // The selection text becomes the combo's current text in every row.
        QCOMPARE(combo.currentText(), select);
        QVERIFY(m_reports.isEmpty());
    }

    void comboPopulateErrors()
    {
        QComboBox combo;
        combo.addItem(QStringLiteral("stary"));
        // A failing query leaves the combo empty, with its old entry removed, and reports an
        // error.
        lumo::ComboPopulate(combo, QStringLiteral("SELECT nic FROM brak"), QString());
        QCOMPARE(combo.count(), 0);
        // Null in the first column of the second row: the first row stays.
        lumo::ComboPopulate(combo, QStringLiteral("SELECT nazwa FROM swdni ORDER BY inddni DESC"), QStringLiteral("x"));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), QStringLiteral("dwa tygodnie"));
        // Each failing call reports once under the label ComboPopulate.
        QCOMPARE(m_reports.size(), 2);
        QCOMPARE(m_reports[0].label, QStringLiteral("ComboPopulate"));
        QCOMPARE(m_reports[1].label, QStringLiteral("ComboPopulate"));
    }
};

LUMO_TEST(TstRecordHelpers)
#include "tst_recordhelpers.moc"
