// Cash registers without a window: the example numbers of a template, the
// create and the parameters' save refusing with their texts (nothing is
// shown, nothing written), a name taken meanwhile by another station, a
// register deleted meanwhile, and an opening balance without a document to
// carry it. The wizard and the parameters dialog over them:
// registers/tst_rejestryokna.cpp.
#include "common/otherstation.h"
#include "common/rejestryfixture.h"
#include "common/testregistry.h"

#include "core/currency.h"
#include "core/database.h"
#include "core/session.h"
#include "engine/registers/rejestry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using namespace rejestrytest;

namespace {

const QString kBezNumeru =
    QStringLiteral("Postać numeru musi zawierać składnik „Numer”. Zmień postać numeru i spróbuj ponownie.");

RejestrDane dane(const QString &nazwa, const QString &templ = QStringLiteral("Numer"))
{
    RejestrDane d;
    d.nazwa = nazwa;
    d.rodzaj = QStringLiteral("S");
    d.waluta = QStringLiteral("PLN");
    d.NumSzablon = templ;
    return d;
}

} // namespace

class TstRejestry : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(ConnectNewBase(m_dir.filePath(QStringLiteral("rejestry.mdb")))); }
    void cleanupTestCase() { BaseDisconnect(); }
    void init() { ResetTables(); }

    void exampleNumbers_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<QString>("examples");
        QTest::newRow("yearly") << "Numer/Miesiąc/Rok[2]" << false << "1/03/24; 2/03/24; 3/04/24; 4/04/24";
        QTest::newRow("monthly") << "Numer/Miesiąc/Rok[2]" << true << "1/03/24; 2/03/24; 1/04/24; 2/04/24";
        QTest::newRow("text") << "Numer/Rok[4]/KP" << false << "1/2024/KP; 2/2024/KP; 3/2024/KP; 4/2024/KP";
    }
    void exampleNumbers()
    {
        QFETCH(QString, templ);
        QFETCH(bool, monthly);
        QFETCH(QString, examples);
        QCOMPARE(PrzykladNumeracji(templ, monthly, QDate(2024, 3, 15)), examples);
    }

    // A template without "Numer" never reaches the table.
    void templateWithoutNumberRefused()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa N"));
        RejestrDane d = dane(QStringLiteral("Kasa N"), QStringLiteral("Miesiąc/Rok[4]"));
        RejestrWynik w = RejestrParametryZapisz(db(), reg, d, 0, std::nullopt, RejestrSaldoPocz(),
                                                RejestrParametryOdczyt::Unchecked());
        QVERIFY(!w.zapisano);
        QCOMPARE(w.message, kBezNumeru);
        QCOMPARE(w.icon, MsgIcon::Information);
        d.nazwa = QStringLiteral("Kasa nowa");
        w = RejestrUtworz(db(), d);
        QVERIFY(!w.zapisano);
        QCOMPARE(w.klucz, qint64(0));
        QCOMPARE(w.message, kBezNumeru);
        QCOMPARE(RejestrSzablonOdmowa(QStringLiteral("Miesiąc/Rok[4]")), kBezNumeru);
        QCOMPARE(RejestrSzablonOdmowa(QStringLiteral("Numer/Rok[4]")), QString());
        QCOMPARE(db().scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Numer/Rok[4]"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swrka")).toInt(), 1);
    }

    // A name taken in any letter case is refused with its text; a free one
    // is created and its key returned.
    void createRefusesTakenName()
    {
        addRegister(QStringLiteral("Kasa Łódź"));
        RejestrWynik w = RejestrUtworz(db(), dane(QStringLiteral("KASA ŁÓDŹ")));
        QVERIFY(!w.zapisano);
        QCOMPARE(w.message, QStringLiteral("Rejestr o nazwie: KASA ŁÓDŹ istnieje w bazie. Zmień nazwę rejestru i "
                                           "spróbuj ponownie."));
        w = RejestrUtworz(db(), dane(QStringLiteral("Kasa Kraków")));
        QVERIFY(w.zapisano);
        QVERIFY(w.message.isEmpty());
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {w.klucz}).toString(),
                 QStringLiteral("Kasa Kraków"));
    }

    // Another station creates a register of the same name while this one
    // waits for the write lock: the name is looked for again under it, and
    // the refusal comes back with the lock released.
    void nameTakenMeanwhileOnAnotherStation()
    {
        lumotest::OtherStation other(db().path(),
                                     QStringLiteral("INSERT INTO swrka (nazwa, rodzaj, waluta, NumAuto, "
                                                    "NumSzablon) VALUES ('ŁÓDŹ', 'S', 'PLN', 1, 'Numer')"),
                                     lumotest::OtherStation::UntilLetGo);
        QVERIFY2(other.started(), qPrintable(other.output()));
        lumotest::LetGoWhenWaitedFor letGo(other);
        const RejestrWynik w = RejestrUtworz(db(), dane(QStringLiteral("łódź")));
        QVERIFY(!w.zapisano);
        QCOMPARE(w.klucz, qint64(0));
        QCOMPARE(w.message, QStringLiteral("Rejestr o nazwie: łódź istnieje w bazie. Zmień nazwę rejestru i spróbuj "
                                           "ponownie."));
        QVERIFY(!db().inTransaction());
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QVERIFY(letGo.waited());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swrka")).toInt(), 1);
    }

    // A name the register windows would not take (more than 20 characters)
    // is refused by the create and by the save alike, with the table check's
    // text, and nothing is written; 20 characters are stored whole.
    void nameLongerThanWindowsTakeRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        const auto refused = [](int n) {
            return QStringLiteral("Pole 'swrka.nazwa' jest za małe, aby przyjąć wprowadzane dane (najwyżej 20 "
                                  "znaków, podano %1). Wprowadź mniej danych.")
                .arg(n);
        };
        QTest::newRow("20") << 20 << QString();
        QTest::newRow("21") << 21 << refused(21);
        QTest::newRow("28") << 28 << refused(28);
    }
    void nameLongerThanWindowsTakeRefused()
    {
        QFETCH(int, length);
        QFETCH(QString, message);
        const QString nazwa = QStringLiteral("Kasa oddziału Łódź Bałuty Północ").left(length);
        QCOMPARE(nazwa.size(), length);
        const qint64 reg = addRegister(QStringLiteral("Kasa D"));
        const RejestrWynik saved = RejestrParametryZapisz(db(), reg, dane(nazwa), 0, std::nullopt, RejestrSaldoPocz(),
                                                          RejestrParametryOdczyt::Unchecked());
        QString inna = nazwa; // as long, of another register
        inna[0] = u'B';
        const RejestrWynik created = RejestrUtworz(db(), dane(inna));
        QVERIFY(!db().inTransaction());
        for (const RejestrWynik &w : {saved, created}) {
            QCOMPARE(w.zapisano, message.isEmpty());
            QCOMPARE(w.message, message);
        }
        const QString stored =
            db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString();
        QCOMPARE(stored, message.isEmpty() ? nazwa : QStringLiteral("Kasa D"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swrka")).toInt(), message.isEmpty() ? 2 : 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT MAX(length(nazwa)) FROM swrka")).toInt(),
                 message.isEmpty() ? 20 : 6);
    }

    // A name (or template) another program stored longer than the field
    // takes is kept as stored by a save of the other parameters; the name or
    // template changed, case included, is held to the field's length and
    // refused with nothing written.
    void storedLongTextKeptChangedRefused_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("szablon");
        QTest::addColumn<QString>("message");
        const QString nazwa = QStringLiteral("Kasa oddziału Łódź Bałuty Pn");       // 28
        const QString szablon = QStringLiteral("Numer/Miesiąc/Rok[4]/Kasa główna"); // 32
        const auto refused = [](const char *field, int most, qsizetype n) {
            return QStringLiteral("Pole 'swrka.%1' jest za małe, aby przyjąć wprowadzane dane (najwyżej %2 "
                                  "znaków, podano %3). Wprowadź mniej danych.")
                .arg(QLatin1String(field))
                .arg(most)
                .arg(n);
        };
        QString inna = nazwa;
        inna[27] = u'd';
        QTest::newRow("both as stored") << nazwa << szablon << QString();
        QTest::newRow("name shortened to 20") << nazwa.left(20) << szablon << QString();
        QTest::newRow("name shortened to 21") << nazwa.left(21) << szablon << refused("nazwa", 20, 21);
        QTest::newRow("name changed, 28") << inna << szablon << refused("nazwa", 20, 28);
        QTest::newRow("name in capitals") << nazwa.toUpper() << szablon << refused("nazwa", 20, 28);
        QTest::newRow("template changed") << nazwa << szablon + QLatin1Char('a') << refused("NumSzablon", 30, 33);
    }
    void storedLongTextKeptChangedRefused()
    {
        QFETCH(QString, nazwa);
        QFETCH(QString, szablon);
        QFETCH(QString, message);
        const QString storedName = QStringLiteral("Kasa oddziału Łódź Bałuty Pn");
        const QString storedTempl = QStringLiteral("Numer/Miesiąc/Rok[4]/Kasa główna");
        const qint64 reg = addRegister(storedName, storedTempl);
        RejestrDane d = dane(nazwa, szablon);
        d.StartDotLinie = 3; // the parameter the user changed
        const RejestrWynik w =
            RejestrParametryZapisz(db(), reg, d, 0, std::nullopt, RejestrSaldoPocz(), RejestrParametryObraz(db(), reg));
        QVERIFY(!db().inTransaction());
        QCOMPARE(w.message, message);
        QCOMPARE(w.zapisano, message.isEmpty());
        Statement st(db(), QStringLiteral("SELECT nazwa, NumSzablon, StartDotLinie FROM swrka WHERE indrka = ?"));
        st.bindAll({reg});
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), message.isEmpty() ? nazwa : storedName);
        QCOMPARE(st.value(1).toString(), storedTempl);
        QCOMPARE(st.value(2).toInt(), message.isEmpty() ? 3 : 10);
    }

    // A register deleted meanwhile: refused with its text, nothing written
    // (the group parameter included).
    void parametersOfDeletedRegister()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa U"));
        db().execute(QStringLiteral("DELETE FROM swrka WHERE indrka = ?"), {reg});
        const RejestrWynik w = RejestrParametryZapisz(db(), reg, dane(QStringLiteral("Kasa U")), 3, std::nullopt,
                                                      RejestrSaldoPocz(), RejestrParametryOdczyt::Unchecked());
        QVERIFY(!w.zapisano);
        QCOMPARE(w.message, QStringLiteral("Rejestr nie istnieje w bazie: mógł zostać usunięty na innym stanowisku."));
        QVERIFY(!db().inTransaction());
        QVERIFY(
            !db().scalar(QStringLiteral("SELECT 1 FROM dbpar WHERE Indpar = ?"), {RejestrGrupaKlucz(reg)}).isValid());
    }

    // The opening balance lives in the first document; every later balance
    // follows it, and nothing is told.
    void openingBalanceMovesChain()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa S"));
        addDoc(reg, QStringLiteral("1/2024"), QStringLiteral("KP"), QStringLiteral("50"), QStringLiteral("500"),
               QStringLiteral("550"));
        addDoc(reg, QStringLiteral("2/2024"), QStringLiteral("KW"), QStringLiteral("30"), QStringLiteral("550"),
               QStringLiteral("520"), QDate(2024, 4, 2));
        const RejestrSaldoPocz loaded = RejestrSaldoPoczOdczyt(db(), reg);
        QCOMPARE(loaded.pierwszyNumer, QStringLiteral("1/2024"));
        const RejestrWynik w =
            RejestrParametryZapisz(db(), reg, dane(QStringLiteral("Kasa S"), "Numer/Rok[4]"), 0, Currency::fromInt(600),
                                   loaded, RejestrParametryOdczyt::Unchecked());
        QVERIFY(w.zapisano);
        QVERIFY(w.message.isEmpty());
        QCOMPARE(balances(reg), (QStringList{"600>650", "650>620"}));
    }

    // An opening balance without a first document is left out with its
    // text; the rest is stored and committed before the text is shown.
    void openingBalanceWithoutDocument()
    {
        const qint64 reg = addRegister(QStringLiteral("Kasa P"));
        const RejestrWynik w =
            RejestrParametryZapisz(db(), reg, dane(QStringLiteral("Kasa P2")), 4, Currency::fromInt(100),
                                   RejestrSaldoPocz(), RejestrParametryOdczyt::Unchecked());
        QVERIFY(w.zapisano);
        QCOMPARE(w.klucz, reg);
        QCOMPARE(w.message, QStringLiteral("Zmiana salda początkowego wymaga istnienia przynajmniej jednego "
                                           "dokumentu kasowego. Wprowadź saldo początkowe do pierwszego numeru "
                                           "kasowego."));
        QVERIFY(!db().inTransaction());
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swrka WHERE indrka = ?"), {reg}).toString(),
                 QStringLiteral("Kasa P2"));
        QCOMPARE(BaseParRead(&db(), RejestrGrupaKlucz(reg), QStringLiteral("x")), QStringLiteral("4"));
    }
};

LUMO_TEST(TstRejestry)
#include "tst_rejestry.moc"
