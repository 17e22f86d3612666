// Two bookkeepers correcting one cash document through the real editor
// windows, each over its own connection to the file: the second save, made
// from what its window read before the first one was saved, is refused with
// the input kept, and the file keeps the first correction and its balance.
#include "common/cashdocsfixture.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "controls/kvlnumber.h"
#include "core/recordset.h"
#include "core/rowguard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// The editor of one station with the register's document loaded by "Popraw".
dokKADOK *correcting(Database &db, qint64 reg, const QString &numer)
{
    auto *w = new dokKADOK(nullptr, &db, reg);
    w->show();
    Recordset rs(db);
    rs.open(QStringLiteral("SELECT * FROM kadok WHERE indrka = ? AND Numer = ?"), {reg, numer});
    w->PoprawKADOK(rs);
    return w;
}

} // namespace

class TstDwaStanowiska : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;

private slots:
    void init() { m_desktop = std::make_unique<lumotest::ScriptedDesktop>(); }
    void cleanup() { m_desktop.reset(); }

    void correctionOfAnotherStationIsKept()
    {
        Kasa k;
        ZapisOtoczenie e;
        e.userKey = QStringLiteral("AD");
        QCOMPARE(
            ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KP"), QStringLiteral("1"), d(4), "100", "0"), e).status,
            ZapisStatus::Zapisano);
        QCOMPARE(ZapiszDokumentKasowy(*k.db, k.nowy(QStringLiteral("KP"), QStringLiteral("2"), d(5), "1.11", "100"), e)
                     .status,
                 ZapisStatus::Zapisano);
        std::unique_ptr<Database> dbB = Database::open(k.path);

        // Both stations open receipt 2 with "Popraw" (Wpłata 1,11).
        QPointer<dokKADOK> a(correcting(*k.db, k.reg, QStringLiteral("2")));
        QPointer<dokKADOK> b(correcting(*dbB, k.reg, QStringLiteral("2")));
        QCOMPARE(a->txtKwota->amount(), amount("1.11"));
        QCOMPARE(b->txtKwota->amount(), amount("1.11"));

        // A corrects the amount to 111,11 and saves.
        typeInto(a->txtKwota, QStringLiteral("111,11"));
        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
        QTest::mouseClick(a->cmdZapisz, Qt::LeftButton);
        QTRY_VERIFY(a.isNull());
        const QStringList afterA{QStringLiteral("1 2024-03-04 KP 0 +100 =100 []"),
                                 QStringLiteral("2 2024-03-05 KP 100 +111.11 =211.11 []")};
        QCOMPARE(k.rows(), afterA);

        // B, still showing 1,11, changes only the title and saves: refused,
        // asked nothing else, the window and its input stay.
        typeInto(b->txtDotyczy->lineEdit(), QStringLiteral("Nowy tytul z B"));
        m_desktop->expectMessage(
            RowChangedText(RowAction::Save, RowState::Changed, QStringLiteral("ten dokument kasowy")), QString(),
            MsgAnswer::Ok);
        QTest::mouseClick(b->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QVERIFY(!b.isNull());
        QCOMPARE(b->windowTitle(), QStringLiteral("Dokument kasowy [Poprawa]"));
        QCOMPARE(b->txtDotyczy->currentText(), QStringLiteral("Nowy tytul z B"));
        QCOMPARE(b->txtKwota->amount(), amount("1.11"));
        QCOMPARE(k.rows(), afterA);
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT Dotyczy FROM kadok WHERE Numer = '2'")).toString(),
                 QStringLiteral("Zaliczka"));
        delete b.data();
    }
};

LUMO_TEST(TstDwaStanowiska)

#include "tst_dwastanowiska.moc"
