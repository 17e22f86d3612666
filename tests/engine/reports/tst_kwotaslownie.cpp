/*
 * Checks KwotaSlownie, which spells a Currency amount as words, then the grosze as n/100, then an
 * optional suffix. The data-driven spelling test reads each amount through Currency::parse and
 * compares the whole string, spacing included. Its rows cover the sign, amounts under one złoty,
 * half-to-even rounding of the grosze with carry into the whole part, the noun form after each
 * group of three digits, and amounts up to thirteen digits. currencyRange spells Currency::max and
 * Currency::min directly, without parsing.
 */
#include <QTest>

#include "common/testregistry.h"
#include "core/currency.h"
#include "engine/reports/kwotaslownie.h"

using lumo::Currency;
using lumo::KwotaSlownie;

namespace {
// The words as printed: two blanks between words, one before the grosze.
QString spelled(const QStringList &words, const QString &tail)
{
    // For example {"jeden", "tysiąc"} with "0/100 PLN" gives "jeden  tysiąc 0/100 PLN", so rows
    // with many words need not write the double blanks by hand.
    return words.join(QStringLiteral("  ")) + QLatin1Char(' ') + tail;
}
} // namespace

// Both test functions compare against the full printed string, so any change in word choice,
// spacing or rounding shows up as a failure.
class TstKwotaSlownie : public QObject {
    Q_OBJECT
private slots:
    // Each row is one amount text, one suffix and the exact expected output; the rows are grouped
    // by the rule they pin down.
    void spelling_data()
    {
        QTest::addColumn<QString>("amount"); // as Currency::parse reads it
        // The suffix is printed after the grosze with one blank; the "empty suffix" row shows no
        // trailing blank is left, and the "EUR " row shows trailing blanks are trimmed.
        QTest::addColumn<QString>("suffix");
        // Compared as a whole string, so the two blanks between words and the single blank before
        // the grosze are part of each expectation.
        QTest::addColumn<QString>("expected");

        // Exact spacing, written out.
        QTest::newRow("one") << "1"
                             << "PLN" << QStringLiteral("jeden 0/100 PLN");
        // The grosze are printed as a plain number, not zero-padded: 12.05 gives 5/100, not
        // 05/100.
        QTest::newRow("grosze not padded") << "12.05"
                                           << "PLN" << QStringLiteral("dwanaście 5/100 PLN");
        // Ten is one word, so there is only one word before the grosze here.
        QTest::newRow("teens of zero") << "10"
                                       << "PLN" << QStringLiteral("dziesięć 0/100 PLN");
        // The sign is a word of its own, joined to the next word with the same two blanks as any
        // other word.
        QTest::newRow("minus") << "-21.50"
                               << "PLN" << QStringLiteral("minus  dwadzieścia  jeden 50/100 PLN");
        // A single decimal digit counts as tenths: 7.3 is 30 grosze.
        QTest::newRow("empty suffix") << "7.3"
                                      << "" << QStringLiteral("siedem 30/100");
        QTest::newRow("suffix blanks trimmed") << "2"
                                               << "EUR " << QStringLiteral("dwa 0/100 EUR");
        // Split into groups 1 | 234 | 567: the millions group 1 takes milion, the thousands group
        // 234 ends in 4 and takes tysiące, the last group adds no noun, and .89 gives 89/100.
        QTest::newRow("worked example") << "1234567.89"
                                        << "PLN"
                                        << QStringLiteral(
                                               "jeden  milion  dwieście  trzydzieści  cztery  tysiące  pięćset  "
                                               "sześćdziesiąt  siedem 89/100 PLN");
        // The group 12 is a teen, so milionów; the group 345 ends in 5, so tysięcy; eight digits
        // stay whole with 0/100.
        QTest::newRow("digits exactly") << "12345678"
                                        << "PLN"
                                        << spelled({"dwanaście", "milionów", "trzysta", "czterdzieści", "pięć",
                                                    "tysięcy", "sześćset", "siedemdziesiąt", "osiem"},
                                                   "0/100 PLN");

        // Under one złoty: "zero" before the grosze, the sign kept.
        QTest::newRow("half a złoty") << "0.50"
                                      << "PLN" << QStringLiteral("zero 50/100 PLN");
        // The minus is kept when the amount is not zero after rounding.
        QTest::newRow("minus half") << "-0.50"
                                    << "PLN" << QStringLiteral("minus  zero 50/100 PLN");
        QTest::newRow("one grosz") << "0.01"
                                   << "PLN" << QStringLiteral("zero 1/100 PLN");
        // A zero amount still prints the word and 0/100.
        QTest::newRow("nothing") << "0"
                                 << "PLN" << QStringLiteral("zero 0/100 PLN");
        // -0.0049 is -0.49 grosze, which rounds to 0; a zero result drops the sign.
        QTest::newRow("rounds to nothing, no minus") << "-0.0049"
                                                     << "PLN" << QStringLiteral("zero 0/100 PLN");

        // Grosze rounded half to even before the split; 100/100 never appears.
        QTest::newRow("half to even down") << "3.1250"
                                           << "PLN" << QStringLiteral("trzy 12/100 PLN");
        // 3.1350 is 313.5 grosze, and the half goes to the even 314, so 14/100; the row above it,
        // 312.5, goes down to 312.
        QTest::newRow("half to even up") << "3.1350"
                                         << "PLN" << QStringLiteral("trzy 14/100 PLN");
        // 99.995 is 9999.5 grosze and rounds to 10000, which carries into the whole part as 100
        // and 0/100.
        QTest::newRow("carry into złote") << "99.995"
                                          << "PLN" << QStringLiteral("sto 0/100 PLN");
        // 0.9951 is 99.51 grosze and rounds to 100, so the whole part becomes one and "zero" is
        // not printed.
        QTest::newRow("carry under one") << "0.9951"
                                         << "PLN" << QStringLiteral("jeden 0/100 PLN");
        // The carry can reach a new group: 999.995 rounds to 1000, which brings in the thousands
        // noun.
        QTest::newRow("carry into thousands") << "999.9950"
                                              << "PLN" << spelled({"jeden", "tysiąc"}, "0/100 PLN");
        // Rounding works on the size of the amount: -1.995 becomes -2.00, not -1.99.
        QTest::newRow("carry negative") << "-1.995"
                                        << "PLN" << QStringLiteral("minus  dwa 0/100 PLN");
        // 9999.49 grosze rounds down to 9999, so the whole part stays 99.
        QTest::newRow("below half stays") << "99.9949"
                                          << "PLN" << spelled({"dziewięćdziesiąt", "dziewięć"}, "99/100 PLN");

        // Noun forms of thousands.
        const QString z = QStringLiteral("0/100 PLN");
        // As these rows pin it down, the noun after a group is singular only when the group's last
        // two digits are 01 (1, 101). It takes the tysiące form when the last digit is 2–4 and the
        // tens digit is not 1. It takes tysięcy in every other case, teens included.
        QTest::newRow("1 000") << "1000"
                               << "PLN" << spelled({"jeden", "tysiąc"}, z);
        QTest::newRow("2 000") << "2000"
                               << "PLN" << spelled({"dwa", "tysiące"}, z);
        QTest::newRow("4 000") << "4000"
                               << "PLN" << spelled({"cztery", "tysiące"}, z);
        QTest::newRow("5 000") << "5000"
                               << "PLN" << spelled({"pięć", "tysięcy"}, z);
        QTest::newRow("10 000") << "10000"
                                << "PLN" << spelled({"dziesięć", "tysięcy"}, z);
        QTest::newRow("11 000") << "11000"
                                << "PLN" << spelled({"jedenaście", "tysięcy"}, z);
        QTest::newRow("12 000") << "12000"
                                << "PLN" << spelled({"dwanaście", "tysięcy"}, z);
        QTest::newRow("14 000") << "14000"
                                << "PLN" << spelled({"czternaście", "tysięcy"}, z);
        QTest::newRow("20 000") << "20000"
                                << "PLN" << spelled({"dwadzieścia", "tysięcy"}, z);
        // 21 ends in 1 but its last two digits are not 01, so it takes tysięcy, not the singular.
        QTest::newRow("21 000") << "21000"
                                << "PLN" << spelled({"dwadzieścia", "jeden", "tysięcy"}, z);
        QTest::newRow("22 000") << "22000"
                                << "PLN" << spelled({"dwadzieścia", "dwa", "tysiące"}, z);
        QTest::newRow("24 000") << "24000"
                                << "PLN" << spelled({"dwadzieścia", "cztery", "tysiące"}, z);
        QTest::newRow("25 000") << "25000"
                                << "PLN" << spelled({"dwadzieścia", "pięć", "tysięcy"}, z);
        QTest::newRow("100 000") << "100000"
                                 << "PLN" << spelled({"sto", "tysięcy"}, z);
        // 101 takes the singular because its last two digits are 01, unlike 21.
        QTest::newRow("101 000") << "101000"
                                 << "PLN" << spelled({"sto", "jeden", "tysiąc"}, z);
        // 112 ends in 2, but its last two digits form the teen 12, so tysięcy.
        QTest::newRow("112 000") << "112000"
                                 << "PLN" << spelled({"sto", "dwanaście", "tysięcy"}, z);
        // The last group 015 is spelled as fifteen with no word for the leading zero, and it adds
        // no noun.
        QTest::newRow("203 015") << "203015"
                                 << "PLN" << spelled({"dwieście", "trzy", "tysiące", "piętnaście"}, z);

        // Noun forms of millions.
        QTest::newRow("1 000 000") << "1000000"
                                   << "PLN" << spelled({"jeden", "milion"}, z);
        // The millions follow the same three forms as the thousands.
        QTest::newRow("3 000 000") << "3000000"
                                   << "PLN" << spelled({"trzy", "miliony"}, z);
        QTest::newRow("5 000 000") << "5000000"
                                   << "PLN" << spelled({"pięć", "milionów"}, z);
        QTest::newRow("13 000 000") << "13000000"
                                    << "PLN" << spelled({"trzynaście", "milionów"}, z);
        QTest::newRow("21 000 000") << "21000000"
                                    << "PLN" << spelled({"dwadzieścia", "jeden", "milionów"}, z);
        QTest::newRow("23 000 000") << "23000000"
                                    << "PLN" << spelled({"dwadzieścia", "trzy", "miliony"}, z);
        QTest::newRow("101 000 000") << "101000000"
                                     << "PLN" << spelled({"sto", "jeden", "milion"}, z);

        // A group of zeros adds no noun.
        QTest::newRow("1 000 001") << "1000001"
                                   << "PLN" << spelled({"jeden", "milion", "jeden"}, z);
        // The thousands group is 000, so neither a number nor a noun is written for it.
        QTest::newRow("2 000 500.25") << "2000500.25"
                                      << "PLN" << spelled({"dwa", "miliony", "pięćset"}, QStringLiteral("25/100 PLN"));
        // Ten digits bring the next group noun, miliard.
        QTest::newRow("1 000 000 000") << "1000000000"
                                       << "PLN" << spelled({"jeden", "miliard"}, z);

        // The ends of the range.
        QTest::newRow("nine digits") << "999999999.99"
                                     << "PLN"
                                     << spelled({"dziewięćset", "dziewięćdziesiąt", "dziewięć", "milionów",
                                                 "dziewięćset", "dziewięćdziesiąt", "dziewięć", "tysięcy",
                                                 "dziewięćset", "dziewięćdziesiąt", "dziewięć"},
                                                QStringLiteral("99/100 PLN"));
        // Both the millions and the thousands groups are zero, so only the billions noun and the
        // last group remain.
        QTest::newRow("ten digits") << "2000000003"
                                    << "PLN" << spelled({"dwa", "miliardy", "trzy"}, z);
        // 525 ends in 5, so the plural form miliardów.
        QTest::newRow("twelve digits") << "525000000000"
                                       << "PLN" << spelled({"pięćset", "dwadzieścia", "pięć", "miliardów"}, z);
        // Thirteen digits reach the bilion group.
        QTest::newRow("thirteen digits") << "1000000000000"
                                         << "PLN" << spelled({"jeden", "bilion"}, z);
    }

    // Each row goes text → Currency::parse → KwotaSlownie, so the rounding rows also depend on
    // parse keeping all four decimal places given.
    void spelling()
    {
        QFETCH(QString, amount);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const auto kwota = Currency::parse(amount);
        // A row whose text parse rejects fails here with the amount printed, before any spelling
        // is compared.
        QVERIFY2(kwota, qPrintable(amount));
        QCOMPARE(KwotaSlownie(*kwota, suffix), expected);
    }

    // The largest amounts a register column holds: 922 337 203 685 477,5807
    // and its negative neighbour, spelled whole, never "***".
    void currencyRange()
    {
        const QStringList words = {"dziewięćset", "dwadzieścia",    "dwa",           "biliony",  "trzysta",
                                   "trzydzieści", "siedem",         "miliardów",     "dwieście", "trzy",
                                   "miliony",     "sześćset",       "osiemdziesiąt", "pięć",     "tysięcy",
                                   "czterysta",   "siedemdziesiąt", "siedem"};
        // The largest amount's fraction .5807 rounds to 58 grosze; the whole part spells out all
        // five groups down to bilion.
        QCOMPARE(KwotaSlownie(Currency::max(), QStringLiteral("PLN")), spelled(words, QStringLiteral("58/100 PLN")));
        // The smallest amount is expected to give the same words and the same 58/100, with only
        // the minus word and its two blanks in front.
        QCOMPARE(KwotaSlownie(Currency::min(), QStringLiteral("PLN")),
                 QStringLiteral("minus  ") + spelled(words, QStringLiteral("58/100 PLN")));
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
LUMO_TEST(TstKwotaSlownie)
#include "tst_kwotaslownie.moc"
