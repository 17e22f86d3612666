// Correcting the date of a cash document under automatic daily reports: a
// document stays in the report it belongs to. A new date on another day
// would take it into another report while its place in document order
// stays, so the save refuses it before anything is written; a correction
// that keeps the report's day goes through as before.
#include "common/cashdocsfixture.h"
#include "common/questionscript.h"
#include "common/testregistry.h"

#include "engine/cashdocs/zapiszdokument.h"
#include "engine/cashreports/spojnosc.h"

#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

void save(Kasa &k, const DokumentKasowy &doc)
{
    const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, env());
    QVERIFY2(w.status == ZapisStatus::Zapisano, qPrintable(w.message));
}

// Reports 1 (4 March: documents 1-2), 2 (5 March: 3) and 3 (6 March: 4).
void threeDays(Kasa &k)
{
    save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
    save(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(4), "30", "100"));
    save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("3"), d(5), "5", "70"));
    save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("4"), d(6), "7", "75"));
}

void consistent(Kasa &k)
{
    const SpojnoscWynik test = SprawdzSpojnosc(*k.db, k.reg, SpojnoscZakres());
    QVERIFY2(!test.ustalenia(), qPrintable(test.opis));
}

} // namespace

class TstKorektaDaty : public QObject {
    Q_OBJECT
    lumotest::QuestionScript m_q;

private slots:
    void init() { m_q = lumotest::QuestionScript(); }
    void cleanup() { m_q.verifyDone(); }

    void moveToAnotherReportRefused_data()
    {
        QTest::addColumn<QString>("numer");
        QTest::addColumn<QDate>("data");
        QTest::newRow("to the last report's day") << QStringLiteral("2") << d(6);
        QTest::newRow("to a day between") << QStringLiteral("2") << d(5);
        QTest::newRow("to a day without a report") << QStringLiteral("2") << d(7);
        QTest::newRow("earlier, into the first report") << QStringLiteral("3") << d(4);
        QTest::newRow("last report, to a new day") << QStringLiteral("4") << d(7);
        QTest::newRow("last report, to an earlier report") << QStringLiteral("4") << d(5);
    }
    void moveToAnotherReportRefused()
    {
        QFETCH(QString, numer);
        QFETCH(QDate, data);
        Kasa k(true);
        threeDays(k);
        QCOMPARE(k.reports(), (QStringList{QStringLiteral("1 2024-03-04 0 +100 -30 =70 1-2"),
                                           QStringLiteral("2 2024-03-05 70 +5 -Null =75 3-3"),
                                           QStringLiteral("3 2024-03-06 75 +7 -Null =82 4-4")}));
        const QString before = k.snapshot();
        const QStringList rows = k.rows();
        DokumentKasowy doc = k.popraw(numer);
        doc.data = data;
        // Refused before any question: the scripted door fails on one.
        const ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, QStringLiteral("Zmiana daty przeniosłaby dokument do innego raportu kasowego. Aby zmienić "
                                           "datę, usuń dokument i wprowadź go ponownie."));
        QCOMPARE(int(w.icon), int(MsgIcon::Information));
        QCOMPARE(int(w.focus), int(ZapisPole::Data));
        QCOMPARE(k.rows(), rows);
        QCOMPARE(k.snapshot(), before);
        QVERIFY(!k.db->inTransaction());
        consistent(k);
    }

    // A correction that keeps the day stays in its report and rewrites it.
    void sameDaySaves()
    {
        Kasa k(true);
        threeDays(k);
        DokumentKasowy doc = k.popraw(QStringLiteral("4"));
        doc.data = d(6);
        Kasa::setAmount(doc, amount("17"));
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("4")), MsgAnswer::Yes);
        const ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Zapisano);
        QCOMPARE(w.raport, QStringLiteral("3"));
        QCOMPARE(k.rows().last(), QStringLiteral("4 2024-03-06 KP 75 +17 =92 [3]"));
        QCOMPARE(k.reports().last(), QStringLiteral("3 2024-03-06 75 +17 -Null =92 4-4"));
        consistent(k);
    }

    // Without automatic reports a reported document cannot be corrected at
    // all, and a document in no report still moves to any day.
    void withoutAutomaticReports()
    {
        Kasa k;
        save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        save(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        k.db->execute(QStringLiteral("UPDATE kadok SET Numrap = '1' WHERE Numer = '1'"));
        const QString before = k.snapshot();
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        doc.data = d(5);
        ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::reportLock(QStringLiteral("1")));
        QCOMPARE(k.snapshot(), before);

        doc = k.popraw(QStringLiteral("2"));
        doc.data = d(6);
        m_q.expect(ZapisTexts::confirmChange(QStringLiteral("2")), MsgAnswer::Yes);
        w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Zapisano);
        QCOMPARE(k.rows().last(), QStringLiteral("2 2024-03-06 KW 100 -30 =70 []"));
    }

    // Another station put the document into a report after the editor read
    // it: the save reads the stored row and refuses, so the link stays.
    void reportMadeMeanwhileRefused()
    {
        Kasa k;
        save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        DokumentKasowy doc = k.popraw(QStringLiteral("1"));
        k.db->execute(QStringLiteral("UPDATE kadok SET Numrap = '1' WHERE Numer = '1'"));
        const QString before = k.snapshot();
        doc.Kwota = lumo::Currency::parse(QStringLiteral("120"));
        const ZapisWynik w = m_q.run([&](const Answers &a) { return ZapiszDokumentKasowy(*k.db, doc, env(), a); });
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::reportLock(QStringLiteral("1")));
        QCOMPARE(k.snapshot(), before);
    }
};

LUMO_TEST(TstKorektaDaty)

#include "tst_korektadaty.moc"
