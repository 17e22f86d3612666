// Edit rights on cash registers on every road: a user limited to one
// register may not delete or change another one, close a month holding its
// documents, or make, correct or delete its cash reports, whichever button,
// double click or key he uses. Refused actions say why and change nothing.
#include "common/hookguard.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashreports/dlgZamMies.h"
#include "cashreports/dokKARAP.h"
#include "cashreports/karKARAP.h"
#include "engine/cashreports/raportkasowy.h"
#include "controls/kvlcombo.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/database.h"
#include "core/login.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "registers/dlgParRejKasa.h"
#include "registers/kreRejKasa.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {

// Register 1 "Kasa A" the user JK may change, register 2 "Kasa B" he may
// only view ("2p," in his access list); B holds a document and a report of
// March 2024.
struct Rights {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("prawa.mdb"));
    Rights()
    {
        lumotest::MakeSchemaDatabase(
            path, QStringLiteral(
                      "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('AD', 'Admin', 'A', 1, 1), "
                      "('JK', 'Kowal', 'Jan', 1, 0);"
                      "INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('JK', 'LU', 'E+W');"
                      "INSERT INTO dbpar (Indpar, wartosc) VALUES ('UPRJKswrka', '2p,');"
                      "INSERT INTO dboko (miesiac, rok) VALUES (3, 2024);"
                      "INSERT INTO swopk (nazwa, rodzaj) VALUES ('Wpłata', 'KP');"
                      "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, NumAuto, NumSzablon) VALUES "
                      "(1, 'Kasa A', 'S', 'PLN', 1, 'Numer'), (2, 'Kasa B', 'S', 'PLN', 1, 'Numer');"
                      "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, SaldoPocz, Ma, "
                      "SaldoKonc, Numrap) VALUES (2, '1', '2024-03-04', 3, 2024, 'KP', 1, 0, 1000000, 1000000, '1');"
                      "INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, SaldoPocz, SumaMa, "
                      "SaldoKonc) VALUES (2, '1', '2024-03-04', 3, 2024, '1', '1', 0, 1000000, 1000000);"));
        QVERIFY(BaseConnect(path, QString(), false, false));
        QVERIFY(BaseSetUser(DaoDatabase(), QStringLiteral("JK")));
    }
    ~Rights() { BaseDisconnect(); }
    QString snapshot() const
    {
        QStringList all;
        for (const char *table : {"swrka", "kadok", "karap"}) {
            Statement st(*DaoDatabase(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            while (st.step()) {
                QStringList cells;
                for (int i = 0; i < st.columnCount(); ++i)
                    cells << st.value(i).toString();
                all << cells.join(QLatin1Char('|'));
            }
        }
        return all.join(QLatin1Char('\n'));
    }
};

} // namespace

class TstUprawnienia : public QObject {
    Q_OBJECT
private slots:
    void registerRights()
    {
        Rights r;
        QVERIFY(!RegisterReadOnly(1));
        QVERIFY(RegisterReadOnly(2));
        const QString before = r.snapshot();
        ScriptedDesktop d;

        // The wizard offers only the register he may change, and a delete
        // reaching the other one anyway is refused.
        {
            kreRejKasa k;
            for (const char *name : {"cmbRejestrUsun", "cmbRejestrMod"}) {
                auto *c = k.findChild<KvlCombo *>(QString::fromLatin1(name));
                QStringList offered;
                for (int i = 0; i < c->ListCount(); ++i)
                    if (!c->ItemValue(i).isNull())
                        offered << c->ItemValue(i).toString();
                QCOMPARE(offered, QStringList{QStringLiteral("1")});
            }
            d.expectMessage(RegisterReadOnlyText(), QString(), MsgAnswer::Ok);
            QVERIFY(!k.UsunRejestr(2));
        }
        // The parameters of the other register are not saved.
        {
            dlgParRejKasa p;
            p.setNumRejestr(2);
            p.RejestrChange();
            d.expectMessage(RegisterReadOnlyText(QStringLiteral("Kasa B")), QString(), MsgAnswer::Ok);
            QVERIFY(!p.Zapisz());
        }
        // March holds the other register's documents: it is neither closed nor opened.
        {
            dlgZamMies z;
            d.expectMessage(RegisterReadOnlyText(QStringLiteral("Kasa B")), QString(), MsgAnswer::Ok);
            QVERIFY(!z.Zamknij());
        }
        QCOMPARE(r.snapshot(), before);
        QCOMPARE(d.pending(), 0);
    }

    void cashReportRights()
    {
        Rights r;
        const QString before = r.snapshot();
        FixedWorkingContext kontekst(2, 3, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        ScriptedDesktop d;
        karKARAP list;
        RegisterWindow(&list);
        QCOMPARE(list.DataSource()->rowCount(), 1);
        list.grid()->setCurrentRow(0);
        // New and Delete, whatever reached them (button, key, popup).
        d.expectMessage(RegisterReadOnlyText(), QStringLiteral("Komunikat"), MsgAnswer::Ok);
        list.cmdNowy_Click();
        d.expectMessage(RegisterReadOnlyText(), QStringLiteral("Komunikat"), MsgAnswer::Ok);
        list.cmdUsun_Click();
        // The correction the double click opens shows the report and saves nothing.
        dokKARAP *ed = ShowRaportKasowy(nullptr, &list, QStringLiteral("1"));
        QVERIFY(ed);
        QVERIFY(!ed->cmdZapisz->isEnabled());
        ed->txtUwagi->setPlainText(QStringLiteral("zmiana"));
        d.expectMessage(RegisterReadOnlyText(), QString(), MsgAnswer::Ok);
        QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
        d.expectMessage(RegisterReadOnlyText(), QString(), MsgAnswer::Ok);
        QVERIFY(!ed->ZapiszDokument());
        delete ed;
        QCOMPARE(r.snapshot(), before);
        QCOMPARE(d.pending(), 0);
    }
};

LUMO_TEST(TstUprawnienia)

#include "tst_uprawnienia.moc"
