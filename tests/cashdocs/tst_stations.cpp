// Several stations on one file: a save or delete asks its rules before it
// takes the write lock, and another station (a process of its own) changes
// the answer while this one waits for the lock. The rule must be asked again
// under the lock and refuse with its own message.
#include "cashdocsfixture.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/usundokument.h"
#include "cashdocs/zapiszdokument.h"

#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

QDate d(int day, int month = 3) { return QDate(2024, month, day); }

ZapisOtoczenie env()
{
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    e.now = QDateTime(d(10), QTime(12, 0));
    return e;
}

void save(Kasa &k, const DokumentKasowy &doc)
{
    const ZapisWynik w = ZapiszDokumentKasowy(*k.db, doc, env());
    QVERIFY2(w.status == ZapisStatus::Zapisano, qPrintable(w.message));
}

// The other station's script: the register's document 2 copied as number 3.
QString laterDocument()
{
    return QStringLiteral(
        "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, SaldoPocz, Ma, Wn, "
        "SaldoKonc, Indoso, Datazap) SELECT indrka, '3', '2024-03-06', miesiac, rok, 'KP', Indopk, Dotyczy, "
        "SaldoKonc, 50000, NULL, SaldoKonc + 50000, 'XY', Datazap FROM kadok WHERE Numer = '2'");
}

const char *const kCloseMarch = "UPDATE kadok SET wskzam = 1 WHERE rok = 2024 AND miesiac = 3; "
                                "UPDATE karap SET wskzam = 1 WHERE rok = 2024 AND miesiac = 3";

} // namespace

class TstStations : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;

private slots:
    void init() { m_desktop = std::make_unique<lumotest::ScriptedDesktop>(); }
    void cleanup() { m_desktop.reset(); }

    // A new document into a month another station closed meanwhile: refused,
    // so the month does not end half closed.
    void saveIntoAMonthClosedMeanwhile()
    {
        Kasa k;
        save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        const QStringList before = k.rows();
        lumotest::OtherStation other(k.path, QString::fromLatin1(kCloseMarch));
        QVERIFY2(other.started(), qPrintable(other.output()));
        const ZapisWynik w =
            ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "10", "100"), env());
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QCOMPARE(w.status, ZapisStatus::Odmowa);
        QCOMPARE(w.message, ZapisTexts::closedMonth());
        QCOMPARE(k.rows(), before);
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE wskzam = 0")).toInt(), 0);
    }

    // The delete of "the last document" after another station saved a later
    // one: the Part's question about the last document comes instead, and no
    // hole is left in the numbers.
    void deleteOfTheLastAfterALaterOneWasSaved()
    {
        Kasa k;
        save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        save(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        lumotest::OtherStation other(k.path, laterDocument());
        QVERIFY2(other.started(), qPrintable(other.output()));
        QStringList asked;
        UsunOtoczenie e;
        e.userKey = QStringLiteral("AD");
        e.pytaj = [&](const QString &text, MsgButtons, MsgIcon, int) {
            asked << text;
            return text.startsWith(QStringLiteral("Usunięty może")) ? MsgAnswer::No : MsgAnswer::Yes;
        };
        const UsunWynik w = UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("2"), e);
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QCOMPARE(w.status, UsunStatus::Odmowa);
        QCOMPARE(asked, (QStringList{UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2")),
                                     UsunTexts::onlyLast(QStringLiteral("3"))}));
        QCOMPARE(k.rows(), (QStringList{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []"),
                                        QStringLiteral("2 2024-03-05 KW 100 -30 =70 []"),
                                        QStringLiteral("3 2024-03-06 KP 70 +5 =75 []")}));
    }

    // The delete in a month another station closed meanwhile.
    void deleteInAMonthClosedMeanwhile()
    {
        Kasa k;
        save(k, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"));
        save(k, k.nowy(QStringLiteral("KW"), QStringLiteral("2"), d(5), "30", "100"));
        const QStringList before = k.rows();
        lumotest::OtherStation other(k.path, QString::fromLatin1(kCloseMarch));
        QVERIFY2(other.started(), qPrintable(other.output()));
        QStringList asked;
        UsunOtoczenie e;
        e.pytaj = [&](const QString &text, MsgButtons, MsgIcon, int) {
            asked << text;
            return MsgAnswer::Yes;
        };
        const UsunWynik w = UsunDokumentKasowy(*k.db, k.reg, QStringLiteral("2"), e);
        QVERIFY2(other.finish(), qPrintable(other.output()));
        QCOMPARE(w.status, UsunStatus::Odmowa);
        QCOMPARE(asked.last(), UsunTexts::closedMonth());
        QCOMPARE(k.rows().size(), before.size());
    }
};

LUMO_TEST(TstStations)

#include "tst_stations.moc"
