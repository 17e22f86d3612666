// Date and number fields: Polish forms in and out, refused input keeps the
// previous value and says why.
#include "common/gui/scriptedguidesktop.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {
// Counts the key presses a field passed on to its window.
struct KeysReaching : QObject {
    // Only KeyPress events are counted. The up-down test expects zero after Enter, which shows the
    // field kept the key instead of letting the window see it.
    int keys = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        // Returning false lets every event reach its target, so the filter only watches and
        // changes nothing.
        return false;
    }
};
} // namespace

class TstKvlFields : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs typed text with the date ParseDate must return. An invalid QDate() marks text
    // that must be refused: 31.02.2024 because February 2024 has 29 days, 29.02.2023 because 2023
    // is not a leap year, and also two-digit years and words.
    void dateParsing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("short date") << "15.03.2024" << QDate(2024, 3, 15);
        QTest::newRow("one-digit parts") << "1.3.2024" << QDate(2024, 3, 1);
        QTest::newRow("dashes") << "01-03-2024" << QDate(2024, 3, 1);
        // Read as ddmmyyyy, the packed digits give 29 February 2024, which is valid because 2024
        // is a leap year.
        QTest::newRow("packed") << "29022024" << QDate(2024, 2, 29);
        QTest::newRow("iso") << "2024-03-15" << QDate(2024, 3, 15);
        QTest::newRow("31 February") << "31.02.2024" << QDate();
        QTest::newRow("29 February, no leap year") << "29.02.2023" << QDate();
        QTest::newRow("month 13") << "01.13.2024" << QDate();
        QTest::newRow("two-digit year") << "01.03.24" << QDate();
        QTest::newRow("words") << "jutro" << QDate();
    }
    void dateParsing()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        // For the refused rows this passes only if ParseDate also returns an invalid date.
        QCOMPARE(KvlDate::ParseDate(typed), expected);
    }

    void dateRejectsImpossibleDateAndKeepsPrevious()
    {
        ScriptedDesktop d;
        // The scripted desktop expects exactly this message, answered with Ok. verifyDone at the
        // end fails if the message was never shown.
        d.expectMessage("Nieprawidłowa data: 31.02.2024. Wpisz datę w postaci dd.mm.rrrr.", "", MsgAnswer::Ok);
        KvlDate f;
        f.setValue(QDate(2024, 2, 10));
        // The changed flag is cleared first, so the last check proves that a refused commit leaves
        // it clear.
        f.setDataChanged(false);
        f.setText("31.02.2024");
        // commit returns false on refusal, and the date and its text go back to 10.02.2024.
        QVERIFY(!f.commit());
        QCOMPARE(f.date(), QDate(2024, 2, 10));
        QCOMPARE(f.Text(), QString("10.02.2024"));
        QVERIFY(!f.DataChanged());
        d.verifyDone();
    }

    void dateValueAndText()
    {
        KvlDate f;
        QVERIFY(f.Value().isNull());
        // An ISO string is accepted as a value and shown in the dd.mm.yyyy form.
        f.setValue(QString("2024-12-01"));
        QCOMPARE(f.Text(), QString("01.12.2024"));
        // One-digit day and month are padded when shown, so 2.1.2025 reads back as 02.01.2025.
        f.setTextValue("2.1.2025");
        QCOMPARE(f.Value().toDate(), QDate(2025, 1, 2));
        QCOMPARE(f.Text(), QString("02.01.2025"));
        // Empty text makes the value Null rather than an invalid date.
        f.setTextValue("");
        QVERIFY(f.Value().isNull());
        // With setCurrentdate(true) the field takes today's date.
        f.setCurrentdate(true);
        QCOMPARE(f.date(), QDate::currentDate());
    }

    void numberTyping_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("typed");
        // raw is the amount in ten-thousandths. For example, 1234,5 times 10000 gives 12345000.
        QTest::addColumn<qint64>("raw"); // ten-thousandths
        QTest::addColumn<QString>("shown");
        // The mask groups thousands with a space and always shows two decimals, so 1234,5 is shown
        // as 1 234,50.
        QTest::newRow("grouped money") << "# ##0.00"
                                       << "1234,5" << qint64(12345000) << "1 234,50";
        // A decimal point and a typed group space are both accepted; the text is shown back with a
        // comma.
        QTest::newRow("point accepted") << "# ##0.00"
                                        << "1 234.56" << qint64(12345600) << "1 234,56";
        // A minus sign is kept: -0,01 times 10000 gives raw -100.
        QTest::newRow("negative") << "#,##0.00"
                                  << "-0,01" << qint64(-100) << "-0,01";
        QTest::newRow("ungrouped") << "#0.00"
                                   << "1234567" << qint64(12345670000) << "1234567,00";
        // With the whole-number mask "#0", 12 is stored as 120000 and shown with no decimals.
        QTest::newRow("whole") << "#0"
                               << "12" << qint64(120000) << "12";
        // The stored amount keeps four decimals (0,0049 gives raw 49), while the two-decimal mask
        // shows 0,00. Rounding for display does not change the raw value.
        QTest::newRow("four decimals kept") << "#0.00"
                                            << "0,0049" << qint64(49) << "0,00";
    }
    void numberTyping()
    {
        QFETCH(QString, mask);
        QFETCH(QString, typed);
        QFETCH(qint64, raw);
        QFETCH(QString, shown);
        KvlNumber n;
        n.setMask(mask);
        n.setTextValue(typed);
        // amount() is an optional. It must hold a value before raw() is read through it.
        QVERIFY(n.amount().has_value());
        QCOMPARE(n.amount()->raw(), raw);
        QCOMPARE(n.Text(), shown);
    }

    void numberRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Two comma separators make the text unreadable as a number.
        QTest::newRow("no number") << "12,3,4"
                                   << "Wprowadzony tekst nie jest liczbą.";
        QTest::newRow("fraction in a whole field") << "2,5"
                                                   << "Wprowadź liczbę całkowitą.";
        // Each row is committed to a month field with a whole mask and range 1..12, built in
        // numberRefusals. Both 13 and 0 get the same range message.
        QTest::newRow("above maximum") << "13"
                                       << "Wartość musi się mieścić w zakresie od 1 do 12.";
        QTest::newRow("below minimum") << "0"
                                       << "Wartość musi się mieścić w zakresie od 1 do 12.";
    }
    void numberRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScriptedDesktop d;
        d.expectMessage(message, "", MsgAnswer::Ok);
        KvlNumber month;
        month.setMask("#0");
        month.setMin(1);
        month.setMax(12);
        // 3 is what each refused commit must leave, both as the value and as the text "3".
        month.setValue(3);
        month.setText(typed);
        QVERIFY(!month.commit());
        // The value is read as long long because the mask "#0" holds whole numbers.
        QCOMPARE(month.Value().toLongLong(), qint64(3));
        QCOMPARE(month.Text(), QString("3"));
        d.verifyDone();
    }

    void numberValueTypes()
    {
        KvlNumber n; // default mask: money
        n.setValue(QVariant::fromValue(Currency::fromRaw(15000)));
        // Raw 15000 in ten-thousandths is 1.5, shown with the money mask as 1,50.
        QCOMPARE(n.Text(), QString("1,50"));
        QCOMPARE(n.Value().value<Currency>().raw(), qint64(15000));
        n.setValue(0.1); // no binary fraction reaches the value
        // 0.1 becomes exactly 1000 ten-thousandths.
        QCOMPARE(n.amount()->raw(), qint64(1000));
        // An invalid QVariant clears the field: it becomes null and its text empty.
        n.setValue(QVariant());
        QVERIFY(n.isNull());
        QCOMPARE(n.Text(), QString());
        n.setTextValue("");
        QVERIFY(n.Value().isNull());
        n.setMask("#0");
        n.setValue(QString("2024"));
        // Under the whole mask, the string "2024" is stored as a LongLong, not as text or
        // Currency.
        QCOMPARE(n.Value().typeId(), int(QMetaType::LongLong));
        QCOMPARE(n.Value().toLongLong(), qint64(2024));
    }

    // A number typed beyond the range is shown whole (not cut to what fits:
    // 150 was 15) and refused with the range on Enter and on leaving the box;
    // the previous value stays, and Enter goes no further (no default button).
    void upDownRefusesNumberOutsideRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("above, Enter") << "150" << true;
        QTest::newRow("above, leaving") << "150" << false;
        // 0 is below the minimum of 1 and is refused in the same way; only the Enter path is run
        // for it.
        QTest::newRow("below, Enter") << "0" << true;
    }
    void upDownRefusesNumberOutsideRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        ScriptedDesktop d;
        // The range message is expected once. The later commit of the same text must not show it
        // again, as the second verifyDone checks.
        d.expectMessage("Wartość musi się mieścić w zakresie od 1 do 100.", "", MsgAnswer::Ok);
        QWidget top;
        auto *copies = new KvlUpDown(&top);
        auto *other = new QLineEdit(&top);
        other->move(0, 40);
        copies->setRange(1, 100);
        // A maximum length of 3 lets "150" and "100" be typed in full.
        copies->setMaxLength(3);
        copies->setValue(2);
        KeysReaching reaching;
        // The filter sits on the top-level window, so it sees only key presses that the up-down
        // passes on.
        top.installEventFilter(&reaching);
        top.show();
        // The window is made active so the field can take focus. QTRY_VERIFY waits because focus
        // arrives through the event loop.
        QApplication::setActiveWindow(&top);
        copies->setFocus();
        QTRY_VERIFY(copies->hasFocus());
        // Selecting everything makes the typed keys replace the current "2".
        copies->selectAll();
        QTest::keyClicks(copies, typed);
        // The box shows exactly what was typed, even when it is out of range.
        QCOMPARE(copies->text(), typed);
        if (byEnter)
            QTest::keyClick(copies, Qt::Key_Return);
        else
            other->setFocus();
        // Refused: the value is the one before, while the typed number stays
        // in the box, selected, and the box keeps (or takes back) the focus.
        QCOMPARE(copies->value(), 2);
        QCOMPARE(copies->text(), typed);
        QTRY_VERIFY(copies->hasFocus());
        QCOMPARE(copies->findChild<QLineEdit *>()->selectedText(), typed);
        QCOMPARE(reaching.keys, 0); // the window (its default button) saw no Enter
        d.verifyDone();
        // Left again as it is: refused without saying the range once more.
        QVERIFY(!copies->commit());
        QCOMPARE(copies->value(), 2);
        d.verifyDone();
        // Typed over: the first digit replaces the selected number.
        QTest::keyClicks(copies, "7");
        QTest::keyClick(copies, Qt::Key_Return);
        // 7 lies inside 1..100, so Enter accepts it.
        QCOMPARE(copies->value(), 7);

        // A number inside the range is taken as it was.
        copies->setFocus();
        copies->selectAll();
        QTest::keyClicks(copies, "100");
        QTest::keyClick(copies, Qt::Key_Return);
        // 100 is the upper bound and is accepted, so the range includes its ends.
        QCOMPARE(copies->value(), 100);
    }

    void multiTextCutsTypingAtMaxLength()
    {
        KvlMultiText t;
        t.setMaxLength(5);
        t.setDataChanged(false);
        // Eight characters inserted into a field limited to 5 leave "abcde". The shortened
        // insertion still marks the data as changed.
        t.insertPlainText("abcdefgh");
        QCOMPARE(t.Text(), QString("abcde"));
        QVERIFY(t.DataChanged());
    }

    void clickFieldKeepsValueBesideTextAndRaisesButton()
    {
        KvlClick k;
        k.setButtonText("Przeglądaj...");
        QSignalSpy spy(&k, &KvlClick::ButtonClick);
        // A click on the inner button raises the field's ButtonClick signal once.
        k.button()->click();
        QCOMPARE(spy.count(), 1);
        k.setValue(qint64(42));
        k.setText("Kowalski");
        // The stored key 42 and the shown text are kept apart: setting the text afterwards does
        // not replace the value.
        QCOMPARE(k.Value().toLongLong(), qint64(42));
        QCOMPARE(k.Text(), QString("Kowalski"));
        QVERIFY(k.DataChanged());
    }

    void colorChosenThroughDesktop()
    {
        lumotest::ScriptedGuiDesktop d;
        // The scripted desktop answers the color dialog with this color.
        d.expectColor(QColor(0x10, 0x20, 0x30));
        KvlColor c;
        QCOMPARE(c.Value(), qint64(1)); // automatic
        // choose returns true when a color comes back from the desktop.
        QVERIFY(c.choose());
        // With red 0x10, green 0x20 and blue 0x30, the BBGGRR order gives 0x302010.
        QCOMPARE(c.Value(), qint64(0x302010)); // stored as 0x00BBGGRR
        d.verifyDone();
    }
};

// LUMO_TEST takes the test class, and the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
LUMO_TEST(TstKvlFields)
#include "tst_kvlfields.moc"
