// Reading money as a column stores it, and the user's words for a value the
// schema's field check refuses.
#include "common/testregistry.h"

#include "core/currency.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/schema.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

namespace {

QString text(const std::optional<Currency> &c) { return c ? c->toPlainString() : QStringLiteral("nothing"); }

} // namespace

class TstStoredValues : public QObject {
    Q_OBJECT

private slots:
    // The column read straight (Statement::money) and its value read as a
    // QVariant (StoredMoney) give the same amount.
    void moneyOfAColumn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *sql, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        row("Null", "NULL", "nothing");
        row("ten-thousandths", "125000", "12.5");
        row("negative", "-1", "-0.0001");
        row("zero", "0", "0");
        row("largest", "9223372036854775807", "922337203685477.5807");
        row("sum of a column", "(SELECT sum(x) FROM (SELECT 10000 AS x UNION ALL SELECT 5000))", "1.5");
        row("whole number as text", "'30000'", "3");
    }
    void moneyOfAColumn()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        OpenOptions o;
        o.create = true;
        auto db = Database::open(dir.filePath(QStringLiteral("m.mdb")), o);
        Statement st(*db, QStringLiteral("SELECT ") + sql);
        QVERIFY(st.step());
        QCOMPARE(text(st.money(0)), expected);
        QCOMPARE(text(StoredMoney(st.value(0))), expected);
    }

    void moneyOfAValue()
    {
        QCOMPARE(text(StoredMoney(QVariant())), QStringLiteral("nothing"));
        // An amount still in an edit buffer.
        QCOMPARE(text(StoredMoney(QVariant::fromValue(*Currency::parse(QStringLiteral("1 234,56"))))),
                 QStringLiteral("1234.56"));
    }

    // What the editors show for a refused field: the field's caption for a
    // required field and the empty text, the check's own words otherwise.
    void fieldCheckMessages_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *field, const QVariant &value, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(field) << value << QString::fromUtf8(expected);
        };
        row("required text Null", "Numer", QVariant(),
            "Wymagane jest wprowadzenie danych do pola [NUMER DOKUMENTU]. Wprowadź dane i spróbuj ponownie.");
        row("required number Null", "Indopk", QVariant(),
            "Wymagane jest wprowadzenie danych do pola [OPERACJA KASOWA]. Wprowadź dane i spróbuj ponownie.");
        row("required text empty", "Numer", QVariant(QString()),
            "Pole [NUMER DOKUMENTU] nie może być puste. Wprowadź dane i spróbuj ponownie.");
        // The empty text is no number either.
        row("required number empty", "Indopk", QVariant(QString()),
            "Pole [OPERACJA KASOWA] nie może być puste. Wprowadź dane i spróbuj ponownie.");
        row("too long", "Numer", QVariant(QString(21, QLatin1Char('7'))),
            "Pole 'kadok.Numer' jest za małe, aby przyjąć wprowadzane dane (najwyżej 20 znaków, podano 21). "
            "Wprowadź mniej danych.");
        row("optional empty", "Uwagi", QVariant(QString()), "");
        row("optional number Null", "Indkon", QVariant(), "");
    }
    void fieldCheckMessages()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const FieldCheck c = SchemaCheckRow(QStringLiteral("kadok"), {field}, {value});
        QCOMPARE(c.ok() ? QString() : FieldCheckMessage(c), expected);
    }
};

LUMO_TEST(TstStoredValues)
#include "tst_storedvalues.moc"
