// Edit rights on cash registers on every road: a user limited to one
// register may not delete or change another one, close a month holding its
// documents, or make, correct or delete its cash reports, whichever button,
// double click or key he uses. Refused actions say why and change nothing:
// a missing right, or that his rights could not be read (another station
// holds the file, or the read failed), which never grants anything.
#include "common/hookguard.h"
#include "common/otherstation.h"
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
#include <QScopeGuard>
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

// The scripted desktop, noting at each message whether any connection holds
// the file (a refusal says so with every read of its gate ended).
struct HeldAtMessage : ScriptedDesktop {
    QString path;
    QStringList heldBy;
    lumo::MsgAnswer message(const lumo::MessageRequest &r) override
    {
        heldBy << lumotest::FileHeldBy(path);
        return ScriptedDesktop::message(r);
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
    // Each gate of a change to a register, refusing for three reasons: the
    // user's rights cannot be read because another station holds the whole
    // file past the wait (the plain busy message with the gate's verb), the
    // read fails otherwise (that error), or he has the viewing level "P"
    // (the missing right, as always). Nothing is opened or changed.
    void gatesSayWhyTheyRefuse_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("situation");
        for (const char *gate : {"kreRejKasa:Usun", "dlgParRejKasa:Zapisz", "dlgZamMies:Zamknij", "dokKARAP:Zapisz",
                                 "karKARAP:Nowy", "karKARAP:Usun"})
            for (const char *situation : {"held", "unreadable", "levelP"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(gate), QLatin1String(situation))))
                    << QString::fromLatin1(gate) << QString::fromLatin1(situation);
    }
    void gatesSayWhyTheyRefuse()
    {
        QFETCH(QString, gate);
        QFETCH(QString, situation);
        Rights r;
        // A report of register 1, the one the gates guard.
        DaoDatabase()->execute(QStringLiteral(
            "INSERT INTO karap (indrka, Numer, data, miesiac, rok, Numerod, Numerdo, SaldoPocz, SumaMa, SaldoKonc) "
            "VALUES (1, '1', '2024-03-05', 3, 2024, '', '', 0, 0, 0)"));
        FixedWorkingContext kontekst(1, 3, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        QList<AppError> errors;
        const ErrorReporterFn reporterBefore =
            setErrorReporter([&errors](const QString &, const AppError &e) { errors << e; });
        const auto reporterBack = qScopeGuard([&] { setErrorReporter(reporterBefore); });

        // The window of the gate, read before the situation begins.
        karKARAP list;
        RegisterWindow(&list);
        list.grid()->setCurrentRow(0);
        std::unique_ptr<kreRejKasa> kre;
        std::unique_ptr<dlgParRejKasa> par;
        std::unique_ptr<dlgZamMies> zam;
        std::unique_ptr<dokKARAP> ed;
        std::function<bool()> run;
        BusyVerb verb = BusyVerb::Save;
        QString refusal = RegisterReadOnlyText();
        QString title;
        if (gate == QLatin1String("kreRejKasa:Usun")) {
            kre = std::make_unique<kreRejKasa>();
            run = [&] { return kre->UsunRejestr(1); };
            verb = BusyVerb::Delete;
        } else if (gate == QLatin1String("dlgParRejKasa:Zapisz")) {
            par = std::make_unique<dlgParRejKasa>();
            par->setNumRejestr(1);
            par->RejestrChange();
            run = [&] { return par->Zapisz(); };
            refusal = RegisterReadOnlyText(QStringLiteral("Kasa A"));
        } else if (gate == QLatin1String("dlgZamMies:Zamknij")) {
            zam = std::make_unique<dlgZamMies>();
            run = [&] { return zam->Zamknij(); };
            refusal = RegisterReadOnlyText(QStringLiteral("Kasa A")); // the first register with March's documents
        } else if (gate == QLatin1String("dokKARAP:Zapisz")) {
            ed.reset(ShowRaportKasowy(nullptr, &list));
            QVERIFY(ed);
            run = [&] { return ed->ZapiszDokument(); };
        } else if (gate == QLatin1String("karKARAP:Nowy")) {
            run = [&] {
                list.cmdNowy_Click();
                return false;
            };
            title = QStringLiteral("Komunikat");
        } else {
            run = [&] {
                list.cmdUsun_Click();
                return false;
            };
            verb = BusyVerb::Delete;
            title = QStringLiteral("Komunikat");
        }
        const QString before = r.snapshot();
        const auto windows = LoadedWindows().size();
        HeldAtMessage d;
        d.path = r.path;

        if (situation == QLatin1String("held")) {
            lumotest::OtherStation other(r.path, QStringLiteral("UPDATE dboko SET rok = rok"),
                                         lumotest::OtherStation::UntilLetGo, QString(),
                                         lumotest::OtherStation::Hold::Exclusive);
            QVERIFY2(other.started(), qPrintable(other.output()));
            const bool done = run();
            QVERIFY2(other.finish(), qPrintable(other.output()));
            QVERIFY(!done);
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().description, DatabaseBusyText(verb));
        } else if (situation == QLatin1String("unreadable")) {
            DaoDatabase()->executeScript(QStringLiteral("ALTER TABLE dbpar RENAME TO dbpar_gone"));
            const bool done = run();
            DaoDatabase()->executeScript(QStringLiteral("ALTER TABLE dbpar_gone RENAME TO dbpar"));
            QVERIFY(!done);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().description.contains(QStringLiteral("dbpar")),
                     qPrintable(errors.first().description));
            QVERIFY(!IsDatabaseBusy(errors.first()));
        } else {
            DaoDatabase()->execute(QStringLiteral("UPDATE dbupr SET Poziom = 'P' WHERE Indoso = 'JK'"));
            QVERIFY(BaseSetUser(DaoDatabase(), QStringLiteral("JK")));
            d.expectMessage(refusal, title, MsgAnswer::Ok);
            QVERIFY(!run());
            QVERIFY(errors.isEmpty());
            QCOMPARE(d.heldBy, QStringList{QString()});
        }
        // No "Nie masz uprawnień" where the rights were not read.
        QCOMPARE(d.pending(), 0);
        QCOMPARE(d.messages.size(), situation == QLatin1String("levelP") ? 1 : 0);
        QCOMPARE(LoadedWindows().size(), windows);
        QCOMPARE(r.snapshot(), before);
    }
};

LUMO_TEST(TstUprawnienia)

#include "tst_uprawnienia.moc"
