/*
 * Tests lumo::Currency, an amount whose raw qint64 counts ten-thousandths (1 234,50 is 12345000).
 * The tests cover parsing of text with a comma or point decimal and space groups of three,
 * formatting with half-to-even rounding, plain strings, rounding, constructors, exact arithmetic,
 * overflow errors and use in a QVariant. Each data-driven slot is paired with a `_data` table that
 * QTest runs first, and the slot QFETCHes one row at a time. errorNumber turns a thrown
 * lumo::Error into a number, so overflow cases can be compared against ErrNo::Overflow.
 */
#include <QTest>
#include <QVariant>

#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/currency.h"

using lumo::Currency;

namespace lumo {
// Lets QCOMPARE print amounts.
char *toString(const Currency &c) { return qstrdup(c.toPlainString().toUtf8().constData()); }
} // namespace lumo

namespace {
// The raw limits are the amount limits: kMax is 922337203685477,5807 and kMin is
// -922337203685477,5808.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Runs f and returns the number of the lumo::Error it throws (0 when none).
template <class F>
long errorNumber(F f)
{
    try {
        f();
    } catch (const lumo::Error &e) {
        // Any lumo::Error whose source or description differs from the expected values yields -1,
        // so comparing the result with ErrNo::Overflow also checks both fields. Exceptions other
        // than lumo::Error are not caught here.
        if (e.error().source != lumo::ProductName() || e.error().description != QStringLiteral("Przepełnienie"))
            return -1;
        return e.number();
    }
    // Reaching here means f returned normally, so no error is reported.
    return 0;
}
} // namespace

class TstCurrency : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        const QString nb = QString(QChar(0x00A0));
        // The whole part is 1234 and ,50 adds 5000 ten-thousandths: 1234 × 10000 + 5000 =
        // 12345000.
        QTest::newRow("grouped") << "1 234,50" << true << qint64(12345000);
        // Groups may be split by U+00A0 as well as by a plain space; the next row also accepts
        // U+202F.
        QTest::newRow("nbsp groups") << "1" + nb + "234" + nb + "567,89" << true << qint64(12345678900);
        QTest::newRow("narrow nbsp") << QStringLiteral("12\u202F345") << true << qint64(123450000);
        QTest::newRow("one decimal") << "12,5" << true << qint64(125000);
        QTest::newRow("minus grosz") << "-0,01" << true << qint64(-100);
        // A point is accepted as the decimal sign when no comma is present.
        QTest::newRow("point") << "1234.5" << true << qint64(12345000);
        QTest::newRow("plus sign") << "+7" << true << qint64(70000);
        QTest::newRow("whole") << "12" << true << qint64(120000);
        QTest::newRow("no whole part") << ",5" << true << qint64(5000);
        QTest::newRow("trailing comma") << "12," << true << qint64(120000);
        QTest::newRow("blanks around") << "  -3,25 " << true << qint64(-32500);
        QTest::newRow("leading zeros") << "007,10" << true << qint64(71000);
        QTest::newRow("four decimals") << "0,1234" << true << qint64(1234);
        // The fifth decimal is half of one raw unit. 0.5 rounds to the even 0 here, and in the
        // next row 1.5 rounds to the even 2.
        QTest::newRow("5th decimal half to even down") << "0,00005" << true << qint64(0);
        QTest::newRow("5th decimal half to even up") << "0,00015" << true << qint64(2);
        QTest::newRow("past half") << "0,000051" << true << qint64(1);
        QTest::newRow("below half") << "0,00004999" << true << qint64(0);
        // Negative halves round symmetrically: -1.5 units becomes -2.
        QTest::newRow("negative half") << "-0,00015" << true << qint64(-2);
        // Group spaces are allowed even in the widest value, which maps exactly onto the qint64
        // maximum.
        QTest::newRow("largest") << "922 337 203 685 477,5807" << true << kMax;
        QTest::newRow("smallest") << "-922337203685477,5808" << true << kMin;

        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank") << "   " << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("two commas") << "12,3,4" << false << qint64(0);
        // Mixing a point with a comma is rejected rather than read as a thousands separator.
        QTest::newRow("comma and point") << "1.234,50" << false << qint64(0);
        // Groups after the first must have exactly three digits.
        QTest::newRow("bad groups") << "1 2 3,00" << false << qint64(0);
        QTest::newRow("group of four") << "1234 567" << false << qint64(0);
        QTest::newRow("double space") << "1  234" << false << qint64(0);
        QTest::newRow("space before comma") << "1 234 ,50" << false << qint64(0);
        QTest::newRow("space in decimals") << "1,23 4" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("comma only") << "," << false << qint64(0);
        QTest::newRow("trailing letters") << "12zł" << false << qint64(0);
        QTest::newRow("two signs") << "--5" << false << qint64(0);
        QTest::newRow("one over largest") << "922337203685477,5808" << false << qint64(0);
        QTest::newRow("one under smallest") << "-922337203685477,5809" << false << qint64(0);
        // ...5807,5 rounds half to even up to ...5808, one past the maximum, so rounding cannot be
        // used to sneak past the range.
        QTest::newRow("rounds over largest") << "922337203685477,58075" << false << qint64(0);
        // Text beyond the qint64 range is rejected, not clamped.
        QTest::newRow("huge") << "99999999999999999999999" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const auto c = Currency::parse(text);
        QCOMPARE(c.has_value(), ok);
        if (ok)
            QCOMPARE(c->raw(), raw);
    }

    void format_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("text");
        // format(decimals, group) rounds raw to the given number of places and then inserts spaces
        // every three whole digits when group is true.
        QTest::newRow("thousands") << qint64(12345000) << 2 << true << "1 234,50";
        QTest::newRow("millions") << qint64(12345678900) << 2 << true << "1 234 567,89";
        QTest::newRow("no grouping") << qint64(12345678900) << 2 << false << "1234567,89";
        QTest::newRow("below thousand") << qint64(9990000) << 2 << true << "999,00";
        QTest::newRow("exactly thousand") << qint64(10000000) << 2 << true << "1 000,00";
        QTest::newRow("negative") << qint64(-12345000) << 2 << true << "-1 234,50";
        QTest::newRow("zero") << qint64(0) << 2 << true << "0,00";
        QTest::newRow("no decimals") << qint64(12345000) << 0 << true << "1 234";
        QTest::newRow("four decimals") << qint64(12345678) << 4 << true << "1 234,5678";
        QTest::newRow("grosz") << qint64(-100) << 2 << true << "-0,01";
        // 1250 is 0,125, which is 12.5 hundredths; that rounds to the even 12. In the next row,
        // 1350 gives 13.5, which rounds to 14.
        QTest::newRow("half to even down") << qint64(1250) << 2 << true << "0,12";
        QTest::newRow("half to even up") << qint64(1350) << 2 << true << "0,14";
        // -0,004 rounds to zero and is printed without a minus sign.
        QTest::newRow("negative rounds to zero") << qint64(-40) << 2 << true << "0,00";
        QTest::newRow("half even at 0 places") << qint64(-25000) << 0 << true << "-2";
        // A request for 9 decimals is clamped to the four stored ones, so 15 prints as 0,0015.
        QTest::newRow("decimals clamped") << qint64(15) << 9 << true << "0,0015";
        QTest::newRow("largest") << kMax << 4 << true << "922 337 203 685 477,5807";
        QTest::newRow("smallest") << kMin << 4 << true << "-922 337 203 685 477,5808";
        // Formatting kMax at 0 places rounds up to ...478 in text without throwing, unlike
        // rounded(0) in the overflow tests.
        QTest::newRow("largest whole") << kMax << 0 << true << "922 337 203 685 478";
        // kMin at two places: ,5808 is below the half, so the text keeps ,58.
        QTest::newRow("smallest 2 places") << kMin << 2 << false << "-922337203685477,58";
    }
    void format()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(bool, group);
        QFETCH(QString, text);
        QCOMPARE(Currency::fromRaw(raw).format(decimals, group), text);
    }

    // What is written must read back to the same amount.
    void roundTrip_data()
    {
        QTest::addColumn<qint64>("raw");
        for (qint64 r :
             {qint64(0), qint64(1), qint64(-1), qint64(12345678), qint64(-99999999), kMax, kMin, kMax - 1, kMin + 1})
            QTest::newRow(QByteArray::number(r).constData()) << r;
    }
    void roundTrip()
    {
        QFETCH(qint64, raw);
        const Currency c = Currency::fromRaw(raw);
        // Every variant is written with 4 decimals, so formatting loses nothing and parse must
        // return the same raw value.
        QCOMPARE(Currency::parse(c.format(4)), c);
        QCOMPARE(Currency::parse(c.format(4, false)), c);
        QCOMPARE(Currency::parse(c.toPlainString()), c);
    }

    void plainString_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        // toPlainString uses a point, no grouping and the shortest fraction, with trailing zeros
        // dropped.
        QTest::newRow("shortest") << qint64(-12345000) << "-1234.5";
        QTest::newRow("whole") << qint64(70000) << "7";
        QTest::newRow("small") << qint64(-5) << "-0.0005";
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("smallest") << kMin << "-922337203685477.5808";
    }
    void plainString()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(Currency::fromRaw(raw).toPlainString(), text);
    }

    void rounded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0,125") << "0,125" << 2 << "0,12";
        QTest::newRow("0,135") << "0,135" << 2 << "0,14";
        QTest::newRow("-0,125") << "-0,125" << 2 << "-0,12";
        QTest::newRow("0,1251") << "0,1251" << 2 << "0,13";
        // Half to even at 0 places: -2,5 becomes -2 while -3,5 becomes -4.
        QTest::newRow("-2,5 to 0") << "-2,5" << 0 << "-2";
        QTest::newRow("-3,5 to 0") << "-3,5" << 0 << "-4";
        QTest::newRow("2,5 to 0") << "2,5" << 0 << "2";
        QTest::newRow("1,05 to 1") << "1,05" << 1 << "1";
        QTest::newRow("1,15 to 1") << "1,15" << 1 << "1,2";
        QTest::newRow("0,0015 to 3") << "0,0015" << 3 << "0,002";
        QTest::newRow("4 places unchanged") << "0,1235" << 4 << "0,1235";
    }
    void rounded()
    {
        QFETCH(QString, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        // Each row's strings must parse, because the optional is dereferenced without a check.
        const Currency v = *Currency::parse(value);
        QCOMPARE(v.rounded(decimals), *Currency::parse(expected));
    }

    void constructors()
    {
        // The second argument is hundredths: 12 × 10000 + 50 × 100 = 125000.
        QCOMPARE(Currency::fromParts(12, 50).raw(), qint64(125000));
        // The sign of the whole part also applies to the fraction, giving -125000 rather than
        // -115000.
        QCOMPARE(Currency::fromParts(-12, 50).raw(), qint64(-125000));
        // A zero whole part leaves the sign to the fraction: -1 hundredth is raw -100.
        QCOMPARE(Currency::fromParts(0, -1).raw(), qint64(-100));
        QCOMPARE(Currency::fromInt(-3).raw(), qint64(-30000));
        // kMax/1000 × 10000 exceeds kMax, so fromInt must throw. Likewise, 922337203685477 × 10000
        // + 9900 passes kMax by the extra 99 hundredths.
        QCOMPARE(errorNumber([] { Currency::fromInt(kMax / 1000); }), lumo::ErrNo::Overflow);
        QCOMPARE(errorNumber([] { Currency::fromParts(kMax / 10000, 99); }), lumo::ErrNo::Overflow);
    }

    void arithmetic()
    {
        const Currency a = *Currency::parse("10,10"), b = *Currency::parse("0,2");
        QCOMPARE(a + b, *Currency::parse("10,30"));
        QCOMPARE(b - a, *Currency::parse("-9,90"));
        QCOMPARE(-a, *Currency::parse("-10,10"));
        QCOMPARE(a * 3, *Currency::parse("30,30"));
        QCOMPARE((-a).abs(), a);
        Currency s;
        for (int i = 0; i < 10; ++i)
            s += *Currency::parse("0,1");
        // Each 0,1 is raw 1000, so ten of them sum to exactly 10000.
        QCOMPARE(s, Currency::fromInt(1)); // exact, unlike a double
        s -= Currency::fromInt(1);
        QVERIFY(s.isZero());
        // Amounts order by their signed raw value: -9,90 < 10,10.
        QVERIFY(b - a < a);
        QVERIFY((b - a).isNegative());
    }

    void multiply_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("product");
        // multiply rounds the true product to four decimals, half to even.
        QTest::newRow("price times quantity") << "12,99"
                                              << "3"
                                              << "38,97";
        QTest::newRow("vat rate") << "100"
                                  << "0,23"
                                  << "23";
        // The raws 1 and 5000 give 0.5 of a unit, which rounds to the even 0. In the next row, 3 ×
        // 0,5 gives 1.5, which rounds to 2, that is 0,0002.
        QTest::newRow("rounded half even down") << "0,0001"
                                                << "0,5"
                                                << "0";
        QTest::newRow("rounded half even up") << "0,0003"
                                              << "0,5"
                                              << "0,0002";
        QTest::newRow("signs") << "-1,5"
                               << "-2"
                               << "3";
        QTest::newRow("negative") << "-1,5"
                                  << "2"
                                  << "-3";
        // -0.1 of a unit rounds to zero; the result must equal a plain zero.
        QTest::newRow("negative to zero") << "-0,0001"
                                          << "0,1"
                                          << "0";
        QTest::newRow("large") << "922337203685477"
                               << "1"
                               << "922337203685477";
    }
    void multiply()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, product);
        QCOMPARE(Currency::parse(a)->multiply(*Currency::parse(b)), *Currency::parse(product));
    }

    void overflow_data()
    {
        // op picks one case of the switch in overflow(), so a row's tag and number must stay
        // matched.
        QTest::addColumn<int>("op");
        QTest::newRow("max + 1") << 0;
        QTest::newRow("min - 1") << 1;
        QTest::newRow("-min") << 2;
        QTest::newRow("abs(min)") << 3;
        QTest::newRow("max * 2") << 4;
        QTest::newRow("multiply") << 5;
        QTest::newRow("round max to whole") << 6;
        QTest::newRow("min * -1") << 7;
    }
    void overflow()
    {
        QFETCH(int, op);
        const Currency one = Currency::fromRaw(1);
        const long n = errorNumber([&] {
            switch (op) {
            case 0: (void)(Currency::max() + one); break;
            case 1: (void)(Currency::min() - one); break;
            // The negation of kMin has no qint64 value, so -min and abs(min) must throw instead of
            // wrapping.
            case 2: (void)(-Currency::min()); break;
            case 3: (void)Currency::min().abs(); break;
            case 4: (void)(Currency::max() * 2); break;
            // 10^9 × 10^9 = 10^18, far beyond the roughly 9.2 × 10^14 whole units available.
            case 5: (void)Currency::fromInt(1000000000).multiply(Currency::fromInt(1000000000)); break;
            // Rounding ...477,5807 to a whole amount gives ...478, which is past the maximum.
            case 6: (void)Currency::max().rounded(0); break;
            case 7: (void)(Currency::min() * -1); break;
            }
        });
        // Each case must throw Overflow; errorNumber yields 0 for no throw and -1 for a mismatched
        // error.
        QCOMPARE(n, lumo::ErrNo::Overflow);
    }

    void noOverflowAtTheEdges()
    {
        QCOMPARE((Currency::max() - Currency::max()).raw(), qint64(0));
        // Opposite limits cancel to -1 raw because kMin is one unit further from zero than kMax.
        QCOMPARE((Currency::min() + Currency::max()).raw(), qint64(-1));
        QCOMPARE((-Currency::max()).raw(), -kMax);
        // kMin rounded to hundredths is -...477,58; the dropped ,0008 sets raw to kMin + 8 without
        // overflow.
        QCOMPARE(Currency::min().rounded(2).raw(), kMin + 8);
    }

    void variant()
    {
        // The type must be registered with Qt under this name before a QVariant can hold it.
        QVERIFY(QMetaType::fromName("lumo::Currency").isValid());
        const QVariant v = QVariant::fromValue(Currency::fromParts(5, 5));
        QCOMPARE(v.value<Currency>(), Currency::fromParts(5, 5));
        // QVariant equality compares the contained Currency values.
        QVERIFY(v == QVariant::fromValue(Currency::fromParts(5, 5)));
    }
};

LUMO_TEST(TstCurrency)
#include "tst_currency.moc"
