// The report style record in dbpar, the company header lines, the report
// identifiers and the margins stored per printer and page format.
#include <QTemporaryDir>
#include <QTest>

#include "common/runsettings.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "engine/reports/repstyle.h"

#include <sqlcipher/sqlite3.h>

using namespace lumo;

namespace {

int parCount(Database &db, const QString &key)
{
    Statement st(db, QStringLiteral("SELECT COUNT(*) FROM dbpar WHERE Indpar = ?"));
    st.bind(1, key);
    st.step();
    return st.value(0).toInt();
}

QString parValue(Database &db, const QString &key)
{
    Statement st(db, QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = ?"));
    st.bind(1, key);
    return st.step() ? st.value(0).toString() : QStringLiteral("<none>");
}

// A style with every value away from its default.
RepStyle unusual()
{
    RepStyle s;
    s.RapStandard = QStringLiteral("0");
    s.RapRamStyl = 3;
    s.RapRamGrub = 40;
    s.RapRamCien = 1;
    s.RapRamKolLini = 255;
    s.RapRamKolTla = RepColorWindowFrame;
    s.RapLogoMiejsce = QStringLiteral("Prawy");
    s.RapLogoRamka = 1;
    s.RapLogoKolRamki = 65280;
    s.RapLogoCien = 1;
    s.RapLinieStyl = 4;
    s.RapLinieKolor = 16711680;
    for (int i = 0; i < 13; ++i)
        s.elements[size_t(i)] = QStringLiteral("1,0,%1,%2").arg(i % 2).arg(i * 1000);
    return s;
}

} // namespace

class TstRepStyle : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db")))); }
    void cleanupTestCase() { QVERIFY(lumotest::RestoreRunSettings()); }

    // A database without style keys reads the defaults and writes none of
    // its 25 keys (a read never writes).
    void readGivesDefaultsWritesNothing()
    {
        lumotest::SchemaDatabase s;
        RepStyle st;
        RepStyleRead(s.db.get(), st);
        RepStyle expected;
        expected.RapStandard = QStringLiteral("1");
        QVERIFY(st == expected);
        QCOMPARE(RepStyle::Keys().size(), 25);
        for (const QString &key : RepStyle::Keys())
            QVERIFY2(parCount(*s.db, key) == 0, qPrintable(key));
        QCOMPARE(st.RapRamKolTla, 16777215);
        QCOMPARE(st.RapLogoMiejsce, QStringLiteral("Lewy"));
    }

    // The stored style round-trips through dbpar; the standard style then
    // writes only its own key, so switching back brings the stored style back.
    void saveRoundTripAndStandard()
    {
        lumotest::SchemaDatabase s;
        const RepStyle stored = unusual();
        RepStyleSave(s.db.get(), stored);
        RepStyle back;
        RepStyleRead(s.db.get(), back);
        QVERIFY(back == stored);
        QCOMPARE(parValue(*s.db, QStringLiteral("RapRamKolTla")), QStringLiteral("-2147483642"));

        RepStyle standard = RepStyleStandard();
        RepStyleSave(s.db.get(), standard);
        QCOMPARE(parValue(*s.db, QStringLiteral("RapStandard")), QStringLiteral("1"));
        RepStyle again;
        RepStyleRead(s.db.get(), again);
        QCOMPARE(again.RapStandard, QStringLiteral("1"));
        again.RapStandard = QStringLiteral("0");
        QVERIFY(again == stored);
    }

    // A style or the identifiers are saved whole or not at all; a write that
    // fails midway is reported once the transaction went back (no lock held
    // while the error shows).
    void failedSaveKeepsAllAndReportsUnlocked()
    {
        lumotest::SchemaDatabase s;
        RepStyle before;
        RepStyleRead(s.db.get(), before);
        QVERIFY(RepIdentSaveAll(s.db.get(), {{QStringLiteral("rapDOKKP1"), QStringLiteral("stary")},
                                             {QStringLiteral("rapKADOK1"), QStringLiteral("stary")}}));
        // Refused whether the key is stored already or added now.
        s.db->executeScript(QStringLiteral(
            "CREATE TRIGGER blokada BEFORE UPDATE ON dbpar WHEN NEW.Indpar IN ('RapLinieKolor', 'rapKADOK1') "
            "BEGIN SELECT RAISE(ABORT, 'zablokowane'); END;"
            "CREATE TRIGGER blokadaNowych BEFORE INSERT ON dbpar WHEN NEW.Indpar IN ('RapLinieKolor', 'rapKADOK1') "
            "BEGIN SELECT RAISE(ABORT, 'zablokowane'); END;"));
        QStringList reported;
        QList<bool> locked;
        Database &db = *s.db;
        const ErrorReporterFn previous = setErrorReporter([&](const QString &label, const AppError &) {
            reported << label;
            locked << (sqlite3_get_autocommit(db.handle()) == 0);
        });
        QVERIFY(!RepStyleSave(s.db.get(), unusual()));
        QVERIFY(!RepIdentSaveAll(s.db.get(), {{QStringLiteral("rapDOKKP1"), QStringLiteral("nowy")},
                                              {QStringLiteral("rapKADOK1"), QStringLiteral("nowy")}}));
        setErrorReporter(previous);
        QCOMPARE(reported, (QStringList{QStringLiteral("RepStyleSave"), QStringLiteral("RepIdentSaveAll")}));
        QCOMPARE(locked, (QList<bool>{false, false}));
        RepStyle after;
        RepStyleRead(s.db.get(), after);
        QVERIFY(after == before);
        QCOMPARE(parValue(db, QStringLiteral("rapDOKKP1")), QStringLiteral("stary"));
    }

    // A number key holding text (or out of its range) keeps the value the
    // record had; the others are still read.
    void badNumberKeepsField()
    {
        lumotest::SchemaDatabase s;
        BaseParSave(s.db.get(), QStringLiteral("RapRamStyl"), QStringLiteral("kreska"));
        BaseParSave(s.db.get(), QStringLiteral("RapLinieStyl"), QStringLiteral("70000"));
        BaseParSave(s.db.get(), QStringLiteral("RapLinieKolor"), QStringLiteral("255"));
        RepStyle st;
        st.RapRamStyl = 4;
        st.RapLinieStyl = 3;
        RepStyleRead(s.db.get(), st);
        QCOMPARE(st.RapRamStyl, qint16(4));
        QCOMPARE(st.RapLinieStyl, qint16(3));
        QCOMPARE(st.RapLinieKolor, 255);
    }

    void elementParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bold");
        QTest::addColumn<int>("italic");
        QTest::addColumn<int>("underline");
        QTest::addColumn<int>("color");
        QTest::newRow("bold red") << "1,0,0,255" << 1 << 0 << 0 << 255;
        QTest::newRow("empty") << "" << 0 << 0 << 0 << 0;
        QTest::newRow("two parts") << "1,1" << 1 << 1 << 0 << 0;
        QTest::newRow("unreadable part") << "x,1,1,1" << 0 << 1 << 1 << 1;
        QTest::newRow("colour takes the rest") << "0,0,1,12,5" << 0 << 0 << 1 << 12;
        QTest::newRow("blanks") << " 1 , 0 , 1 , 65280 " << 1 << 0 << 1 << 65280;
    }
    void elementParse()
    {
        QFETCH(QString, text);
        const RepElementStyle e = RepElementParse(text);
        QFETCH(int, bold);
        QFETCH(int, italic);
        QFETCH(int, underline);
        QFETCH(int, color);
        QCOMPARE(e.bold, bold);
        QCOMPARE(e.italic, italic);
        QCOMPARE(e.underline, underline);
        QCOMPARE(e.color, color);
    }

    // Plain mode: the three lines of the company row; document mode adds the
    // bank and tax number lines.
    void headerLines()
    {
        lumotest::SchemaDatabase s;
        QCOMPARE(RepHeaderRead(s.db.get()), (QStringList{QString(), QString(), QString()})); // no company row
        Statement(*s.db, QStringLiteral("INSERT INTO dbfir (nazwa, NIP, NIPU, Naglowek1, Naglowek3) VALUES "
                                        "('Firma', '123-456-32-18', NULL, 'Firma Sp. z o.o.', 'tel. 22 100 20 30')"))
            .step();
        Statement(*s.db, QStringLiteral("INSERT INTO swrch (Indrch, Bank, RachLk, RachBank, Rachunek) VALUES "
                                        "(4, 'Bank Polski', '', '', '1234'), (5, '', '12', '1020', '99')"))
            .step();
        QCOMPARE(RepHeaderRead(s.db.get()),
                 (QStringList{QStringLiteral("Firma Sp. z o.o."), QString(), QStringLiteral("tel. 22 100 20 30")}));
        QStringList doc = RepHeaderRead(s.db.get(), QStringLiteral("dokument"), 4);
        QCOMPARE(doc.size(), 6);
        QCOMPARE(doc.at(3), QStringLiteral("Bank: Bank Polski"));
        QCOMPARE(doc.at(4), QStringLiteral("Nr rach.:  1234"));
        QCOMPARE(doc.at(5), QStringLiteral("NIP: 123-456-32-18"));
        QCOMPARE(RepHeaderRead(s.db.get(), QStringLiteral("dokument"), 4, true).at(5), QStringLiteral("NIP UE: "));
        doc = RepHeaderRead(s.db.get(), QStringLiteral("dokument"), 5); // an empty bank name: no bank lines
        QCOMPARE(doc.at(3), QString());
        QCOMPARE(doc.at(4), QString());
        QCOMPARE(RepHeaderRead(s.db.get(), QStringLiteral("dokument"), QVariant()).at(3), QString());

        Statement(*s.db, QStringLiteral("UPDATE dbfir SET NIP = 'PL1234563218', NIPU = 'DE99'")).step();
        QCOMPARE(RepHeaderRead(s.db.get(), QStringLiteral("dokument")).at(5), QStringLiteral("PL1234563218"));
        QCOMPARE(RepHeaderRead(s.db.get(), QStringLiteral("dokument"), {}, true).at(5), QStringLiteral("DE99"));
        Statement(*s.db, QStringLiteral("UPDATE dbfir SET NIP = NULL")).step();
        QCOMPARE(RepHeaderRead(s.db.get(), QStringLiteral("dokument"), {}, true).at(5), QString());
    }

    // Identifiers per template name: two names of one designer keep their own.
    void identifiers()
    {
        lumotest::SchemaDatabase s;
        QCOMPARE(RepIdentRead(s.db.get(), QStringLiteral("rapKADOK1")), QString());
        QCOMPARE(parCount(*s.db, QStringLiteral("rapKADOK1")), 0); // not written by reading it
        QVERIFY(RepIdentSave(s.db.get(), QStringLiteral("rapKADOK1"), QStringLiteral("QA-57")));
        QVERIFY(RepIdentSave(s.db.get(), QStringLiteral("rapRPDOK1"), QStringLiteral("123456789012345678901234")));
        QCOMPARE(RepIdentRead(s.db.get(), QStringLiteral("rapKADOK1")), QStringLiteral("QA-57"));
        QCOMPARE(RepIdentRead(s.db.get(), QStringLiteral("rapRPDOK1")), QStringLiteral("12345678901234567890"));
    }

    // Margins per printer and page format: a missing entry gives the defaults
    // and writes nothing; the stored ones give twips at 56.7 to the millimetre,
    // left and right together 25 mm; a left margin above 25 mm is refused.
    void margins()
    {
        const QString printer = QStringLiteral("Drukarka testowa");
        RepMargins m = RepMarginsRead(printer, QStringLiteral("A4"));
        QVERIFY(!m.stored);
        QCOMPARE(m.standard, qint16(1));
        QCOMPARE(m.left, qint16(20));
        QVERIFY(!RegKeyExists(PrintersKey() + QLatin1Char('\\') + printer));

        RepMarginsSave(printer, QStringLiteral("A4"), {true, 0, 15, 15, 20});
        RepMarginsSave(printer, QStringLiteral("A4<->"), {true, 0, 10, 12, 5});
        m = RepMarginsRead(printer, QStringLiteral("A4"));
        QVERIFY(m.stored);
        QMarginsF t;
        QVERIFY(RepMarginsTwips(m, t));
        QCOMPARE(t, QMarginsF(1134, 850.5, 283.5, 850.5));
        QVERIFY(RepMarginsTwips(RepMarginsRead(printer, QStringLiteral("A4<->")), t));
        QCOMPARE(t, QMarginsF(283.5, 567, 1134, 680.4));
        QVERIFY(!RepMarginsRead(printer, QStringLiteral("A5")).stored);
        QVERIFY(!RegKeyExists(PrintersKey() + QLatin1Char('\\') + printer + QStringLiteral("\\A5")));

        // A value the store holds as text that is no number: its default.
        RegValueSave(PrintersKey() + QLatin1Char('\\') + printer + QStringLiteral("\\A4"),
                     QStringLiteral("Margines gorny"), QStringLiteral("dużo"));
        QCOMPARE(RepMarginsRead(printer, QStringLiteral("A4")).top, qint16(15));

        QString message;
        t = QMarginsF(1, 2, 3, 4);
        QVERIFY(!RepMarginsTwips({true, 0, 15, 15, 26}, t, &message));
        QCOMPARE(t, QMarginsF(1, 2, 3, 4));
        QCOMPARE(message, RepMarginLeftTooWideText(26));
        QVERIFY(RepMarginsTwips({true, 0, 15, 15, 25}, t));
        QCOMPARE(t.right(), 0.0);
    }

    void templateWidths()
    {
        QCOMPARE(RepTemplateWidthTwips(QStringLiteral("A4")), 10490);
        QCOMPARE(RepTemplateWidthTwips(QStringLiteral("A4<->")), 15422);
        QCOMPARE(RepTemplateWidthTwips(QStringLiteral("A5")), 6974);
    }
};

LUMO_TEST(TstRepStyle)
#include "tst_repstyle.moc"
