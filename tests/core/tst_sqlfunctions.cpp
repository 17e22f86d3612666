/*
 * Tests the SQL functions and the PL collation that RegisterSqlFunctions adds to an SQLite
 * connection. Most queries run on a throwaway in-memory database. Where a C++ counterpart is
 * exposed (SqlVal, SqlDateValue, SqlLike, PolishCompare), the test checks it gives the same answer
 * as the SQL call. MemoryDb opens the connection, registers the functions and runs queries,
 * turning each result into a QVariant by storage class, so tests compare both the value and its
 * type. Data-driven tests pass each argument through a bound parameter. The collation test checks
 * the byte-level comparison against QCollator for every pair in a list.
 */
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QLocale>
#include <QVariant>
#include <sqlcipher/sqlite3.h>

#include "common/testregistry.h"
#include "core/sqlfunctions.h"

namespace {

// A value of one result column as a QVariant: NULL is an invalid QVariant,
// INTEGER a qint64, REAL a double, TEXT a QString.
QVariant columnValue(sqlite3_stmt *st, int i)
{
    // TEXT and BLOB both take the default branch and are read as UTF-8 text of the length
    // sqlite3_column_bytes reports.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant();
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}

// An in-memory connection with the functions registered.
class MemoryDb {
public:
    // Each MemoryDb is its own private in-memory database, so tables made in one test never reach
    // another.
    MemoryDb()
    {
        sqlite3_open(":memory:", &m_db);
        // Registration must happen on this connection before any query uses Val, LIKE, COLLATE PL
        // or the other functions.
        lumo::RegisterSqlFunctions(m_db);
    }
    // Closing the handle discards the in-memory database together with its tables.
    ~MemoryDb() { sqlite3_close(m_db); }
    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements that return no rows. On an engine error it frees the message and
    // marks the current test failed with it.
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QTest::qFail(qPrintable(msg), __FILE__, __LINE__);
        }
    }

    // Every row's first column; `error` gets the engine's message on failure.
    QVariantList column(const QString &sql, const QVariantList &params = {}, QString *error = nullptr)
    {
        QVariantList out;
        sqlite3_stmt *st = nullptr;
        const QByteArray u = sql.toUtf8();
        // If prepare fails, the list comes back empty and error holds the engine's message.
        if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return out;
        }
        // Parameters bind by position from 1. A null or invalid QVariant becomes NULL, Int and
        // LongLong become integers, and anything else is bound as UTF-8 text.
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &p = params[i];
            if (p.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (p.typeId() == QMetaType::LongLong || p.typeId() == QMetaType::Int)
                sqlite3_bind_int64(st, i + 1, p.toLongLong());
            else {
                const QByteArray t = p.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, because t is destroyed at the end
                // of this branch.
                sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        int rc;
        // Collects every row. A step that ends in anything but SQLITE_DONE keeps the rows read so
        // far and sets error.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << columnValue(st, 0);
        if (rc != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return out;
    }

    // Gives the first row's first column, an invalid QVariant when there are no rows, or "ERROR: "
    // followed by the engine's message. This lets data rows expect an error as an ordinary value.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        QString error;
        const QVariantList rows = column(sql, params, &error);
        if (!error.isEmpty())
            return QStringLiteral("ERROR: ") + error;
        return rows.value(0);
    }

private:
    sqlite3 *m_db = nullptr;
};

const QVariant Null;
QVariant I(qint64 v) { return QVariant(v); }
QVariant S(const char *v) { return QVariant(QString::fromUtf8(v)); }

} // namespace

class TstSqlFunctions : public QObject {
    Q_OBJECT
private slots:
    // Val reads a leading number: it skips blanks, takes an optional sign, then digits and at most
    // one point, and stops at the first other character. No digits gives 0. For example, 3.25x
    // stops at x and gives the real 3.25, while 12.00 is whole and comes back as the integer 12.
    void val_data()
    {
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("document number") << S("12/03/2021") << I(12);
        QTest::newRow("plain") << S("123") << I(123);
        QTest::newRow("leading blanks") << S("  42abc") << I(42);
        QTest::newRow("sign") << S(" -7 kg") << I(-7);
        QTest::newRow("decimal point") << S("3.25x") << QVariant(3.25);
        QTest::newRow("second point stops") << S("1.5.7") << QVariant(1.5);
        QTest::newRow("whole with point") << S("12.00") << I(12);
        QTest::newRow("comma stops") << S("1,5") << I(1);
        QTest::newRow("inner blank stops") << S("1 234") << I(1);
        QTest::newRow("leading point") << S(".5") << QVariant(0.5);
        QTest::newRow("letters first") << S("KP/12") << I(0);
        QTest::newRow("empty") << S("") << I(0);
        QTest::newRow("sign only") << S("-") << I(0);
        QTest::newRow("null") << Null << I(0);
        QTest::newRow("integer") << I(17) << I(17);
        // Twenty nines do not fit in 64 bits, so the result is the real 1e20.
        QTest::newRow("beyond 64 bits") << S("99999999999999999999") << QVariant(1e20);
    }
    void val()
    {
        QFETCH(QVariant, arg);
        QFETCH(QVariant, expected);
        MemoryDb db;
        const QVariant got = db.value(QStringLiteral("SELECT Val(?)"), {arg});
        QCOMPARE(got, expected);
        QCOMPARE(got.typeId(), expected.typeId()); // integer when whole, else real
        // SqlVal takes text and returns a double, so it is compared with the expected value as a
        // double. The NULL row has no text to pass.
        if (arg.isValid())
            QCOMPARE(lumo::SqlVal(arg.toString()), expected.toDouble());
    }

    // Sorting by Val orders the numbers 100, 10, 9, 2. Descending text order would give 9, 2, 100,
    // 10 instead.
    void valOrdersDocumentNumbers()
    {
        MemoryDb db;
        db.exec("CREATE TABLE d(numer TEXT);"
                "INSERT INTO d VALUES ('10/2021'),('9/2021'),('100/2021'),('2/2021');");
        QCOMPARE(db.column(QStringLiteral("SELECT numer FROM d ORDER BY Val(numer) DESC")),
                 (QVariantList{S("100/2021"), S("10/2021"), S("9/2021"), S("2/2021")}));
    }

    // DateValue accepts day.month.year with a four-digit year, with or without leading zeros, or
    // an ISO date optionally followed by a time. It ignores surrounding blanks and returns
    // yyyy-MM-dd text. A date that does not exist, a two-digit year, or trailing characters give
    // NULL.
    void dateValue_data()
    {
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("short date") << S("15.03.2021") << S("2021-03-15");
        QTest::newRow("no leading zeros") << S("5.3.2021") << S("2021-03-05");
        QTest::newRow("iso") << S("2021-03-15") << S("2021-03-15");
        QTest::newRow("iso date-time") << S("2021-03-15 13:45:10") << S("2021-03-15");
        QTest::newRow("blanks around") << S(" 01.02.2024 ") << S("2024-02-01");
        QTest::newRow("leap day") << S("29.02.2024") << S("2024-02-29");
        QTest::newRow("no leap day") << S("29.02.2023") << Null;
        QTest::newRow("month 13") << S("01.13.2021") << Null;
        QTest::newRow("iso day 32") << S("2021-01-32") << Null;
        QTest::newRow("two-digit year") << S("15.03.21") << Null;
        QTest::newRow("text") << S("jutro") << Null;
        QTest::newRow("empty") << S("") << Null;
        QTest::newRow("trailing junk") << S("15.03.2021x") << Null;
        QTest::newRow("null") << Null << Null;
    }
    void dateValue()
    {
        QFETCH(QVariant, arg);
        QFETCH(QVariant, expected);
        MemoryDb db;
        QCOMPARE(db.value(QStringLiteral("SELECT DateValue(?)"), {arg}), expected);
        // For NULL rows expected.toString() is empty, so the C++ form must return empty text where
        // SQL gives NULL.
        if (arg.isValid())
            QCOMPARE(lumo::SqlDateValue(arg.toString()), expected.toString());
    }

    // Because the result is ISO text, it compares directly with dates stored as yyyy-MM-dd text,
    // both for equality and for order.
    void dateValueComparesWithStoredDates()
    {
        MemoryDb db;
        db.exec("CREATE TABLE k(data TEXT); INSERT INTO k VALUES ('2024-02-01'),('2024-02-02');");
        QCOMPARE(db.column(QStringLiteral("SELECT data FROM k WHERE data = DateValue('01.02.2024')")),
                 QVariantList{S("2024-02-01")});
        QCOMPARE(db.column(QStringLiteral("SELECT data FROM k WHERE data > DateValue('1.2.2024')")),
                 QVariantList{S("2024-02-02")});
    }

    // like(pattern, text): text LIKE pattern.
    void like_data()
    {
        // Here * matches any run of characters, possibly empty; ? matches one character; # matches
        // one digit. [...] gives a set or range and [!...] its negation. % and _ are plain
        // characters. Matching ignores case, Polish letters included, and must cover the whole
        // text. A [ with no closing ] is taken literally.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("pattern");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("star prefix, Polish case") << S("Łask") << S("ł*") << I(1);
        QTest::newRow("star prefix, Polish lower") << S("łask") << S("Ł*") << I(1);
        QTest::newRow("Polish letters both cases") << S("ŻÓŁĆ") << S("żółć") << I(1);
        QTest::newRow("L is not Ł") << S("Lask") << S("ł*") << I(0);
        QTest::newRow("star inside") << S("Firma abc sp.") << S("*ABC*") << I(1);
        QTest::newRow("star no match") << S("Firma ab sp.") << S("*abc*") << I(0);
        QTest::newRow("star matches empty") << S("abc") << S("abc*") << I(1);
        QTest::newRow("whole text needed") << S("abcd") << S("abc") << I(0);
        // One way to match: * takes a, x takes the first X, the second * takes bX, and c takes c.
        QTest::newRow("backtracking") << S("aXbXc") << S("*x*c") << I(1);
        QTest::newRow("question") << S("kot") << S("k?t") << I(1);
        QTest::newRow("question needs one") << S("kt") << S("k?t") << I(0);
        QTest::newRow("digit") << S("KP12") << S("KP##") << I(1);
        QTest::newRow("digit rejects letter") << S("KP1A") << S("KP##") << I(0);
        QTest::newRow("set") << S("b") << S("[abc]") << I(1);
        QTest::newRow("set no match") << S("d") << S("[abc]") << I(0);
        // Ranges ignore case too, so Q falls within a-z.
        QTest::newRow("range") << S("Q") << S("[a-z]") << I(1);
        QTest::newRow("range no match") << S("5") << S("[a-z]") << I(0);
        QTest::newRow("negated set") << S("b") << S("[!a]") << I(1);
        QTest::newRow("negated set no match") << S("A") << S("[!a]") << I(0);
        QTest::newRow("negated set needs a char") << S("") << S("[!a]") << I(0);
        QTest::newRow("bracketed star is literal") << S("a*b") << S("a[*]b") << I(1);
        QTest::newRow("bracketed star not wild") << S("axb") << S("a[*]b") << I(0);
        QTest::newRow("bracketed bracket") << S("[x") << S("[[]*") << I(1);
        QTest::newRow("bracketed hash") << S("#1") << S("[#]#") << I(1);
        QTest::newRow("unclosed bracket literal") << S("a[b") << S("a[b") << I(1);
        QTest::newRow("percent is literal") << S("abc") << S("a%") << I(0);
        QTest::newRow("underscore is literal") << S("abc") << S("a_c") << I(0);
        // An integer value is matched through its text form: 1234 starts with 12.
        QTest::newRow("number column") << I(1234) << S("12*") << I(1);
        // A NULL on either side gives NULL, not 0.
        QTest::newRow("null text") << Null << S("*") << Null;
        QTest::newRow("null pattern") << S("a") << Null << Null;
    }
    void like()
    {
        QFETCH(QVariant, text);
        QFETCH(QVariant, pattern);
        QFETCH(QVariant, expected);
        MemoryDb db;
        QCOMPARE(db.value(QStringLiteral("SELECT ? LIKE ?"), {text, pattern}), expected);
        // SqlLike returns a bool, so the expected 1 or 0 is compared as true or false. NULL rows
        // have no C++ counterpart.
        if (text.isValid() && pattern.isValid())
            QCOMPARE(lumo::SqlLike(text.toString(), pattern.toString()), expected.toLongLong() == 1);
    }

    void likeEscapeAndNot()
    {
        MemoryDb db;
        // ESCAPE makes the next pattern character literal, so a!*c matches only a text with a real
        // star in it.
        QCOMPARE(db.value(QStringLiteral("SELECT 'a*c' LIKE 'a!*c' ESCAPE '!'")), I(1));
        QCOMPARE(db.value(QStringLiteral("SELECT 'abc' LIKE 'a!*c' ESCAPE '!'")), I(0));
        QCOMPARE(db.value(QStringLiteral("SELECT 'Łódź' NOT LIKE 'ł*'")), I(0));
        db.exec("CREATE TABLE k(n TEXT); INSERT INTO k VALUES ('Łask'),('Lask'),('łomża'),(NULL);");
        // Both the upper- and lower-case Ł words pass, while Lask and the NULL row do not.
        QCOMPARE(db.column(QStringLiteral("SELECT n FROM k WHERE n LIKE 'Ł*' ORDER BY n")),
                 (QVariantList{S("Łask"), S("łomża")}));
        // A pattern that changes from row to row is never taken from the previous row.
        db.exec("CREATE TABLE p(t TEXT, pat TEXT, id INTEGER);"
                "INSERT INTO p VALUES ('abc','a*',1),('abc','b*',2),('xyz','*z',3),('xyz','*y',4);");
        // Row by row: abc fits a* (1) but not b* (2); xyz fits *z (3) but not *y (4).
        QCOMPARE(db.column(QStringLiteral("SELECT id FROM p WHERE t LIKE pat ORDER BY id")),
                 (QVariantList{I(1), I(3)}));
    }

    // One prepared statement run again with another pattern bound.
    void likeReboundPattern()
    {
        MemoryDb db;
        db.exec("CREATE TABLE k(n TEXT); INSERT INTO k VALUES ('Łask'),('Lask'),('Mielec');");
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM k WHERE n LIKE ?", -1, &st, nullptr), SQLITE_OK);
        // Counts over the three rows: ł* matches Łask; *e* matches Mielec; *as? matches Łask and
        // Lask; [!ł]* matches Lask and Mielec, because the negated set also ignores case and so
        // excludes Łask.
        const QList<QPair<QByteArray, int>> cases = {{"ł*", 1}, {"*e*", 1}, {"*as?", 2}, {"[!ł]*", 2}};
        for (const auto &[pattern, count] : cases) {
            // The statement is reset before each rebind so it runs again from the start.
            // SQLITE_TRANSIENT makes SQLite keep its own copy of the pattern.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(sqlite3_column_int(st, 0), count);
        }
        sqlite3_finalize(st);
    }

    // COLLATE PL ignores case and puts each Polish letter after its base letter: Łódź falls
    // between Lublin and Mielec, and Zakopane, Źrebce, Żory come in that order.
    void collationPL()
    {
        MemoryDb db;
        db.exec("CREATE TABLE m(name TEXT);"
                "INSERT INTO m VALUES ('Mielec'),('Łódź'),('Lublin'),('lubań'),('Zakopane'),('Żory'),('Źrebce');");
        QCOMPARE(
            db.column(QStringLiteral("SELECT name FROM m ORDER BY name COLLATE PL")),
            (QVariantList{S("lubań"), S("Lublin"), S("Łódź"), S("Mielec"), S("Zakopane"), S("Źrebce"), S("Żory")}));
        QCOMPARE(db.value(QStringLiteral("SELECT 'ŁÓDŹ' = 'łódź' COLLATE PL")), I(1));
        QVERIFY(lumo::PolishCompare(QStringLiteral("Lublin"), QStringLiteral("Łódź")) < 0);
        QVERIFY(lumo::PolishCompare(QStringLiteral("Łódź"), QStringLiteral("Mielec")) < 0);
        QVERIFY(lumo::PolishCompare(QStringLiteral("ąb"), QStringLiteral("AC")) > 0); // ą after a
        QCOMPARE(lumo::PolishCompare(QStringLiteral("ŚWIT"), QStringLiteral("świt")), 0);
    }

    // The collation's comparison on the stored bytes gives the collator's
    // order for every pair: ASCII, case, digits, Polish letters, combining
    // marks, punctuation, prefixes.
    void collationPLBytesAgreeWithCollator()
    {
        // The list mixes case pairs, Polish letters both precomposed and written as a base letter
        // plus a combining mark, other accents, ligatures, control characters, digits, punctuation
        // and shared prefixes. Some entries repeat, so equal texts are compared too.
        const QStringList texts{"",
                                "a",
                                "A",
                                "ab",
                                "Ab",
                                "aB",
                                "abc",
                                "ABC",
                                "abd",
                                "ac",
                                "b",
                                "z",
                                "Z",
                                "0",
                                "9",
                                "10",
                                "1a",
                                "a1",
                                "a 1",
                                "a-b",
                                "a_b",
                                "a.b",
                                "ab ",
                                "ab-",
                                "ą",
                                "Ą",
                                "ąb",
                                "ac",
                                "ć",
                                "cz",
                                "d",
                                "Łódź",
                                "Lublin",
                                "lx",
                                "mielec",
                                "Mielec",
                                "a\u0328",
                                "a\u0328b",
                                "a\u0301",
                                "ab\u0301",
                                "abc\u0301d",
                                "zażółć",
                                "zazolc",
                                "Zażółć gęślą",
                                "Przedsiębiorstwo A",
                                "Przedsiębiorstwo b",
                                "Przedsiębiorstwo Ą",
                                "ęa",
                                "ęb",
                                "x\u0e40a",
                                "\u00c5ngstr",
                                "Angstr",
                                "q",
                                "v",
                                "w",
                                "x",
                                "y",
                                "ß",
                                "ss",
                                "st",
                                "ae",
                                "\u00e6",
                                "af",
                                "\t",
                                "a\tb",
                                "łódź",
                                "ŁÓDŹ",
                                "lodz",
                                "Ćma",
                                "cma",
                                "cna",
                                "żaba",
                                "źle",
                                "Óla",
                                "ola",
                                "opa",
                                "Ósemka Firma 5",
                                "Ósemka Firma 12",
                                "Ąbel x",
                                "Ąbel y",
                                "Jan K",
                                "Jan Ł",
                                "Jan L",
                                "Jan M",
                                "Śliwa 1",
                                "Śliwa 10",
                                "Źdźbło",
                                "Żaneta",
                                "e\u0328",
                                "ę\u0301",
                                "ęz",
                                "ńa",
                                "n\u0301a",
                                "ś",
                                "s\u0301",
                                "x\u00e9",
                                "xé1",
                                "ó",
                                "o\u0301",
                                "ż\u0307",
                                "Ż1",
                                "Firma 12 sp",
                                "Firma 123 sp",
                                "Firma 1.2",
                                "Firma 1-2",
                                "Firma 1_2",
                                "x~",
                                "x9",
                                "x!",
                                "x{",
                                "x ",
                                "x  a",
                                "x \u0301",
                                "x~\u0301",
                                "x",
                                "a\u007f",
                                "a\u007fb",
                                "ab~",
                                "ą ",
                                "ą-",
                                "ąb"};
        // The reference is QCollator for Polish in Poland with case ignored, which matches COLLATE
        // PL treating ŚWIT and świt as equal.
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        // Only the sign of each comparison is compared, because the two functions need not return
        // the same magnitudes.
        auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        for (const QString &x : texts) {
            // PolishCompareUtf8 takes UTF-8 bytes with explicit lengths, the form SQLite passes to
            // a collation. Every ordered pair, including each text with itself, is checked.
            const QByteArray ux = x.toUtf8();
            for (const QString &y : texts) {
                const QByteArray uy = y.toUtf8();
                QCOMPARE_EQ(
                    sign(lumo::PolishCompareUtf8(ux.constData(), int(ux.size()), uy.constData(), int(uy.size()))),
                    sign(c.compare(x, y)));
            }
        }
    }

    void sqlQuote()
    {
        // SqlQuote wraps text in single quotes and doubles each quote inside; a null QString gives
        // an empty literal.
        QCOMPARE(lumo::SqlQuote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
        QCOMPARE(lumo::SqlQuote(QString()), QStringLiteral("''"));
        // A quoted text read back by the engine is the text itself.
        MemoryDb db;
        // This text would end the literal early if its quote were not doubled. It must come back
        // as one string equal to the input.
        const QString nasty = QStringLiteral("x' OR '1'='1");
        QCOMPARE(db.value(QStringLiteral("SELECT ") + lumo::SqlQuote(nasty)), QVariant(nasty));
    }

    void functions_data()
    {
        // Each row is an SQL expression and its expected value. Error rows expect the ERROR: text
        // that MemoryDb::value builds from the engine's message.
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("expected");
        // Chr accepts codes from 0 to 255; the rows show the characters expected for codes above
        // 127. 256 raises an error.
        QTest::newRow("Chr ascii") << "Chr(65)" << S("A");
        QTest::newRow("Chr Ł") << "Chr(163)" << S("Ł");
        QTest::newRow("Chr ś") << "Chr(156)" << S("ś");
        QTest::newRow("Chr ż") << "Chr(191)" << S("ż");
        QTest::newRow("Chr euro") << "Chr(128)" << S("€");
        QTest::newRow("Chr null") << "Chr(NULL)" << Null;
        QTest::newRow("Chr out of range") << "Chr(256)" << S("ERROR: Nieprawidłowe wywołanie procedury lub argument");
        // Left and Right are written in brackets or double quotes because LEFT and RIGHT are
        // keywords in SQLite's grammar. Both count characters, not bytes.
        QTest::newRow("Left") << "[Left]('Łódź', 2)" << S("Łó");
        QTest::newRow("Left too long") << "\"Left\"('ab', 5)" << S("ab");
        QTest::newRow("Left null") << "[Left](NULL, 2)" << Null;
        QTest::newRow("Right") << "[Right]('Łódź', 2)" << S("dź");
        // Mid counts from 1 in characters, so Mid('Kraków', 4, 2) takes the 4th and 5th, k and ó.
        // Start 0 is an error, and a start past the end gives empty text.
        QTest::newRow("Mid") << "Mid('Kraków', 4, 2)" << S("kó");
        QTest::newRow("Mid to end") << "Mid('Kraków', 4)" << S("ków");
        QTest::newRow("Mid past end") << "Mid('abc', 9)" << S("");
        QTest::newRow("Mid start 0") << "Mid('abc', 0)" << S("ERROR: Nieprawidłowe wywołanie procedury lub argument");
        QTest::newRow("Len Polish") << "Len('żółć')" << I(4);
        QTest::newRow("Len null") << "Len(NULL)" << Null;
        QTest::newRow("UCase") << "UCase('łódź')" << S("ŁÓDŹ");
        QTest::newRow("LCase") << "LCase('ŻÓŁW')" << S("żółw");
        QTest::newRow("Trim") << "Trim('  a b  ')" << S("a b");
        // The two-argument call still reaches SQLite's own trim, which strips the given
        // characters.
        QTest::newRow("Trim two args still built in") << "trim('xxaxx', 'x')" << S("a");
        // Nz turns NULL into its second argument, or into empty text when there is none. Empty
        // text is not NULL and is kept.
        QTest::newRow("Nz null") << "Nz(NULL)" << S("");
        QTest::newRow("Nz default") << "Nz(NULL, 0)" << I(0);
        QTest::newRow("Nz value") << "Nz(5, 0)" << I(5);
        QTest::newRow("Nz empty text stays") << "Nz('', 'x')" << S("");
        QTest::newRow("IIf true") << "IIf(1 = 1, 'tak', 'nie')" << S("tak");
        QTest::newRow("IIf false") << "IIf(1 = 2, 'tak', 'nie')" << S("nie");
        // IIf treats NULL as false and any non-zero number, 0.5 included, as true.
        QTest::newRow("IIf null") << "IIf(NULL, 'tak', 'nie')" << S("nie");
        QTest::newRow("IIf real") << "IIf(0.5, 'tak', 'nie')" << S("tak");
        QTest::newRow("CStr integer") << "CStr(12)" << S("12");
        // CStr writes a real with a decimal comma: 12.5 becomes 12,5.
        QTest::newRow("CStr real") << "CStr(12.5)" << S("12,5");
        QTest::newRow("CStr text") << "CStr('a')" << S("a");
        QTest::newRow("CStr null") << "CStr(NULL)" << Null;
        QTest::newRow("Year") << "Year('2021-03-15')" << I(2021);
        QTest::newRow("Month date-time") << "Month('2021-03-15 10:00:00')" << I(3);
        QTest::newRow("Day") << "Day('2021-03-05')" << I(5);
        QTest::newRow("Year null") << "Year(NULL)" << Null;
        // Year, Month and Day read the date part of ISO text and give NULL for text that is not a
        // date.
        QTest::newRow("Day not a date") << "Day('abc')" << Null;
        // SQLite looks functions up by name and argument count, so the built-in date with
        // arguments still answers here.
        QTest::newRow("built-in date kept") << "date('2021-03-15', '+1 day')" << S("2021-03-16");
        // Function names match in any case, as SQLite's own function names do.
        QTest::newRow("names any case") << "ucase([left]('abc', 1)) || LCASE('X')" << S("Ax");
    }
    void functions()
    {
        QFETCH(QString, expr);
        QFETCH(QVariant, expected);
        MemoryDb db;
        QCOMPARE(db.value(QStringLiteral("SELECT ") + expr), expected);
    }

    // The date is taken before and after the queries, so a run over midnight still passes. Now()
    // must parse as yyyy-MM-dd HH:mm:ss and start with one of those two dates.
    void todayAndNow()
    {
        MemoryDb db;
        const QString before = QDate::currentDate().toString(Qt::ISODate);
        const QString today = db.value(QStringLiteral("SELECT Date()")).toString();
        const QString now = db.value(QStringLiteral("SELECT Now()")).toString();
        const QString after = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(today == before || today == after); // the test may run over midnight
        QVERIFY(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
        QVERIFY(now.startsWith(before) || now.startsWith(after));
    }
};

LUMO_TEST(TstSqlFunctions)
#include "tst_sqlfunctions.moc"
