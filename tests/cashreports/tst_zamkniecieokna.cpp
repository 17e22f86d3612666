// The month closing dialog (dlgZamMies) and the consistency test dialog
// (dlgTestSpojnosci): what they close, test and repair, the repair's question
// and steps, and Escape (the procedures alone:
// engine/cashreports/tst_zamkniecie.cpp).
#include "cashreports/dlgTestSpojnosci.h"
#include "cashreports/dlgZamMies.h"
#include "engine/cashreports/spojnosc.h"
#include "engine/cashreports/zamkniecie.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "common/zamknieciefixture.h"
#include "controls/databasewait.h"
#include "controls/kvllist.h"
#include "controls/longworkshown.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/database.h"
#include "core/longwork.h"
#include "engine/registers/balances.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace lumo;
using namespace zamkniecietest;

namespace {

const QString kPytanie = QStringLiteral(
    "Program naprawi niezgodności występujące w rejestre. Naprawa wiązać się będzie ze zmianami sald początkowych i "
    "końcowych dokumentów oraz raportów kasowych. Operacja ta jest NIEODWRACALNA. Naprawić rejestr dokumentów i "
    "raportów kasowych?");

// A register of 3,000 receipts without their closing balances: a test long
// enough to stop, every document a finding.
qint64 rejestrBezSald(Kasa &k)
{
    const qint64 r = k.rejestr(QStringLiteral("Kasa"));
    k.wplaty(r, 3000, [](int) { return 1; });
    return r;
}

// The main window's line over its status bar, each text it was given with
// whether the file's rollback journal was there then (the work's
// transaction not yet written whole or undone).
struct LineFrame : MainFrame {
    QString journal;
    QList<QPair<QString, bool>> lines;
    QWidget *frameWindow() override { return nullptr; }
    bool holdsChild(QWidget *) override { return false; }
    void addChild(QWidget *) override {}
    void raiseChild(QWidget *) override {}
    void setStatusText(const QString &) override {}
    void setWaitText(const QString &text) override { lines.append({text, QFileInfo::exists(journal)}); }
};

} // namespace

class TstZamkniecieOkna : public QObject {
    Q_OBJECT
private slots:
    void dialogActsOnTheNamedMonthAndEscapeReopensNothing()
    {
        Kasa k;
        qint64 a, b;
        k.dwaMiesiace(a, b);
        int odswiezenia = 0;
        FixedWorkingContext kontekst;
        kontekst.odswiez = [&] { ++odswiezenia; };
        WorkingContext *const old = setWorkingContext(&kontekst);
        {
            dlgZamMies d(nullptr, &k.db);
            QCOMPARE(d.cmdZamknij()->text(), QStringLiteral("&Zamknij 1.2024 ->"));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("&Otwórz"));
            QVERIFY(!d.cmdOtworz()->isEnabled());
            // The selection plays no part: the button closes January.
            d.lstOtwMies()->setListIndex(1);
            d.cmdZamknij()->click();
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 2), 0);
            QCOMPARE(d.cmdZamknij()->text(), QStringLiteral("&Zamknij 2.2024 ->"));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("<- &Otwórz 1.2024"));
            QCOMPARE(d.lstZamMies()->ItemText(0), QStringLiteral("1.2024 - Styczeń [3]"));
            QCOMPARE(odswiezenia, 1);

            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 3);
            QCOMPARE(k.zamkniete(QStringLiteral("karap"), 1), 2);
            QCOMPARE(odswiezenia, 1);
        }
        setWorkingContext(old);
    }

    // The lists and the buttons on a file with old closed marks say what
    // they said when each list was one counting statement ("M.RRRR - nazwa
    // [n]", the closed months newest first); while the documents are
    // counted (the window turning) the months are shown with "[...]"; after
    // a reopening both lists are read again.
    void dialogListsTheMonthsAsBefore()
    {
        Kasa k;
        k.stareZnaczniki();
        FixedWorkingContext kontekst;
        WorkingContext *const old = setWorkingContext(&kontekst);
        const auto teksty = [](KvlList *l) {
            QStringList out;
            for (int i = 0; i < l->ListCount(); ++i)
                out << l->ItemText(i);
            return out;
        };
        const int sliceBefore = setLongWorkSlice(0);
        dlgZamMies *okno = nullptr;
        QStringList wTurze;
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &co, qint64 done, qint64) {
            if (done >= 0 && okno && wTurze.isEmpty())
                wTurze = QStringList{co} + teksty(okno->lstOtwMies()) + teksty(okno->lstZamMies());
        });
        {
            dlgZamMies d(nullptr, &k.db);
            QCOMPARE(teksty(d.lstOtwMies()),
                     QStringList({QStringLiteral("1.2024 - Styczeń [1]"), QStringLiteral("3.2024 - Marzec [2]")}));
            QCOMPARE(teksty(d.lstZamMies()),
                     QStringList({QStringLiteral("2.2024 - Luty [1]"), QStringLiteral("1.2024 - Styczeń [3]"),
                                  QStringLiteral("12.2023 - Grudzień [2]")}));
            QCOMPARE(d.lstOtwMies()->ItemValue(0).toString(), QStringLiteral("1.2024"));
            QCOMPARE(d.cmdZamknij()->text(), QStringLiteral("&Zamknij 1.2024 ->"));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("<- &Otwórz 2.2024"));

            okno = &d;
            d.cmdOtworz()->click();
            QCOMPARE(
                wTurze,
                QStringList({OkresyLiczenieTekst(), QStringLiteral("1.2024 - Styczeń [...]"),
                             QStringLiteral("2.2024 - Luty [...]"), QStringLiteral("3.2024 - Marzec [...]"),
                             QStringLiteral("1.2024 - Styczeń [...]"), QStringLiteral("12.2023 - Grudzień [...]")}));
            QCOMPARE(teksty(d.lstOtwMies()),
                     QStringList({QStringLiteral("1.2024 - Styczeń [1]"), QStringLiteral("2.2024 - Luty [1]"),
                                  QStringLiteral("3.2024 - Marzec [2]")}));
            QCOMPARE(teksty(d.lstZamMies()),
                     QStringList({QStringLiteral("1.2024 - Styczeń [3]"), QStringLiteral("12.2023 - Grudzień [2]")}));
            QCOMPARE(d.cmdOtworz()->text(), QStringLiteral("<- &Otwórz 1.2024"));
            okno = nullptr;
        }
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
        setWorkingContext(old);
    }

    // The dialog fits an 800x600 screen. With LUMO_SHOTS naming a folder
    // it is pictured there as it counts (at its first turn) and once it has
    // counted; LUMO_ZAMMIES_FILE names another file to open it on (the demo,
    // a file of a million documents).
    void dialogFitsAndIsPictured()
    {
        Kasa k;
        k.stareZnaczniki();
        const QString plik = qEnvironmentVariable("LUMO_ZAMMIES_FILE");
        std::unique_ptr<Database> inny = plik.isEmpty() ? nullptr : Database::open(plik);
        const QString out = qEnvironmentVariable("LUMO_SHOTS");
        dlgZamMies *okno = nullptr;
        bool wTurze = false;
        LongWorkHook hookBefore = setLongWorkHook([&](const QString &, qint64 done, qint64) {
            if (done >= 0 && okno && !wTurze && !out.isEmpty()) {
                wTurze = true;
                okno->grab().save(out + QStringLiteral("/zammies-liczenie.png"));
            }
        });
        {
            dlgZamMies d(nullptr, inny ? inny.get() : &k.db);
            d.adjustSize();
            QVERIFY2(d.width() <= 800 && d.height() <= 560,
                     qPrintable(QStringLiteral("%1x%2").arg(d.width()).arg(d.height())));
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            okno = &d;
            d.OdswiezOkresy();
            if (!out.isEmpty())
                QVERIFY(d.grab().save(out + QStringLiteral("/zammies.png")));
            okno = nullptr;
        }
        setLongWorkHook(hookBefore);
    }

    void dialogRepairsTheRegisterItTested()
    {
        Kasa k;
        const qint64 a = k.zepsuty(QStringLiteral("Kasa A"));
        const qint64 b = k.zepsuty(QStringLiteral("Kasa B"));
        FixedWorkingContext biezacy(a, 0, 0);
        WorkingContext *const old = setWorkingContext(&biezacy);
        {
            lumotest::ScriptedDesktop desk;
            dlgTestSpojnosci d(nullptr, &k.db);
            QVERIFY(!d.cmdNapraw()->isEnabled());
            d.cmdSprawdz()->click();
            QCOMPARE(d.txtOpis()->toPlainText(),
                     QString(kUstaleniaZepsutego).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(d.cmdNapraw()->isEnabled());

            biezacy.rejestr = b; // the user chose another register meanwhile
            desk.expectMessage(kPytanie, QStringLiteral("Naprawa rejestru"), MsgAnswer::Yes);
            QStringList shown; // each step says what it repairs
            auto watch =
                connect(d.txtOpis(), &QPlainTextEdit::textChanged, [&] { shown << d.txtOpis()->toPlainText(); });
            d.cmdNapraw()->click();
            disconnect(watch);
            QCOMPARE(shown.mid(0, 4),
                     (QStringList{QStringLiteral("Naprawa błędnych dokumentów kasowych..."),
                                  QStringLiteral("Naprawa błędnych numerów raportów w dokumentach "
                                                 "kasowych..."),
                                  QStringLiteral("Naprawa przychodów i rozchodów raportów..."),
                                  QStringLiteral("Naprawa sum początkowych i końcowych raportów...")}));
            QCOMPARE(d.txtOpis()->toPlainText(), QStringLiteral("Nie znaleziono nieprawidłowości."));
            QVERIFY(!d.cmdNapraw()->isEnabled());
            QCOMPARE(SprawdzSpojnosc(k.db, a, SpojnoscZakres()).opis, QString());
            QCOMPARE(SprawdzSpojnosc(k.db, b, SpojnoscZakres()).opis, kUstaleniaZepsutego); // untouched

            // No: nothing is repaired.
            d.cmdSprawdz()->click();
            desk.expectMessage(kPytanie, QStringLiteral("Naprawa rejestru"), MsgAnswer::No);
            d.cmdNapraw()->click();
            QCOMPARE(SprawdzSpojnosc(k.db, b, SpojnoscZakres()).opis, kUstaleniaZepsutego);
        }
        setWorkingContext(old);
    }

    void escapeStopsALongTest()
    {
        Kasa k;
        const qint64 r = rejestrBezSald(k);
        FixedWorkingContext biezacy(r, 0, 0);
        WorkingContext *const oldReg = setWorkingContext(&biezacy);
        int pytania = 0;
        int maksimum = 0;
        dlgTestSpojnosci d(nullptr, &k.db);
        const TestEscapeProbe oldProbe = setTestEscapeProbe([&] {
            maksimum = d.pBar()->maximum();
            return ++pytania == 2; // Escape while the documents are read
        });
        d.cmdSprawdz()->click();
        setTestEscapeProbe(oldProbe);
        setWorkingContext(oldReg);
        QCOMPARE(maksimum, 3002);
        QVERIFY(d.wynik().przerwany);
        QVERIFY(d.txtOpis()->toPlainText().endsWith(QStringLiteral("Test przerwano.")));
        QVERIFY(!d.cmdNapraw()->isEnabled());
        QVERIFY(d.cmdSprawdz()->isEnabled());
        QCOMPARE(d.pBar()->value(), 0);
        // A stopped test repairs nothing.
        NaprawRejestr(k.db, d.wynik());
        QCOMPARE(k.db.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE SaldoKonc IS NULL")).toLongLong(), 3000);
    }

    // The test shows its progress as long work does (the status line, a
    // turn of the event loop between slices of its reading), and an Escape
    // that comes during such a turn, where the user's input is thrown
    // away, still stops it.
    void escapeDuringLongWorksTurnStopsTheTest()
    {
        Kasa k;
        const qint64 r = rejestrBezSald(k);
        FixedWorkingContext biezacy(r, 0, 0);
        WorkingContext *const oldReg = setWorkingContext(&biezacy);
        dlgTestSpojnosci d(nullptr, &k.db);
        d.show();
        const int sliceBefore = setLongWorkSlice(0);
        QStringList told;
        const LongWorkHook hookBefore = setLongWorkHook([&](const QString &what, qint64 done, qint64 total) {
            if (done >= 0 && told.isEmpty()) // the first turn (the count done) delivers the key
                QCoreApplication::postEvent(&d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            told << LongWorkText(what, done, total);
            ShowLongWork(what, done, total);
        });
        d.cmdSprawdz()->click();
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
        setWorkingContext(oldReg);
        QVERIFY(told.size() >= 2);
        QCOMPARE(told.first(), QStringLiteral("Test spójności rejestru: 0 z 3002..."));
        QVERIFY(d.wynik().przerwany);
        QVERIFY(d.txtOpis()->toPlainText().endsWith(QStringLiteral("Test przerwano.")));
        QVERIFY(d.isVisible());
        // Run whole, the same test finds what it found before, told as it goes.
        told.clear();
        setLongWorkSlice(0);
        setLongWorkHook([&](const QString &what, qint64 done, qint64 total) {
            told << LongWorkText(what, done, total);
            ShowLongWork(what, done, total);
        });
        const SpojnoscWynik w = SprawdzSpojnosc(k.db, r, SpojnoscZakres());
        setLongWorkHook(hookBefore);
        setLongWorkSlice(sliceBefore);
        QVERIFY(!w.przerwany);
        QCOMPARE(w.opis.count(QStringLiteral("\r\n")), 3000); // every closing balance missing
        QVERIFY(told.size() >= 3000 / 64);
    }

    // Long work that writes shows its progress until its transaction is
    // written whole: the line never goes empty while the file's rollback
    // journal is there (the commit's writing of the file, on its thread as
    // the window turns, or anything the save does after the work), and it
    // goes once the transaction has ended, committed or undone. The
    // month's closing, and a correction's balance walk (whose progress ends
    // before the save commits).
    void progressLineStaysUntilTheFileIsWritten_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("fails");
        QTest::newRow("closing") << QStringLiteral("closing") << false;
        QTest::newRow("balance walk") << QStringLiteral("walk") << false;
        QTest::newRow("balance walk, the save failing after it") << QStringLiteral("walk") << true;
    }
    void progressLineStaysUntilTheFileIsWritten()
    {
        QFETCH(QString, work);
        QFETCH(bool, fails);
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        k.wplaty(r, 1500, [](int) { return 1; });
        LineFrame frame;
        frame.journal = k.sd.path + QStringLiteral("-journal");
        const lumotest::HookGuard frameGuard(setMainFrame, static_cast<MainFrame *>(&frame));
        const int sliceBefore = setLongWorkSlice(0);
        const lumotest::HookGuard hook(setLongWorkHook, LongWorkHook(ShowLongWork));
        if (work == QLatin1String("closing")) {
            ZamknijMiesiac(k.db, 1, 2024);
            QCOMPARE(k.zamkniete(QStringLiteral("kadok"), 1), 1500);
        } else {
            try {
                Transaction t(k.db);
                k.db.execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE Numer = '1'"), {kwota("7")});
                QCOMPARE(PrzeliczDokKasy(k.db, r,
                                         k.db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? AND "
                                                                    "Numer = '1'"),
                                                     {r})
                                             .toLongLong(),
                                         true),
                         qint64(1500));
                if (fails)
                    throw Error(ErrNo::General, QStringLiteral("test"), QStringLiteral("przerwano"));
                t.commit();
            } catch (const Error &) {
                QVERIFY(fails);
            }
            QCOMPARE(k.pole(QStringLiteral("kadok"), r, QStringLiteral("1500"), QStringLiteral("SaldoKonc")),
                     fails ? QStringLiteral("Null") : QStringLiteral("1507"));
        }
        setLongWorkSlice(sliceBefore);
        QVERIFY(!k.db.inTransaction());
        QVERIFY(!QFileInfo::exists(frame.journal));
        QVERIFY(frame.lines.size() >= 3);
        QVERIFY(frame.lines.first().second); // shown as the work writes
        for (qsizetype i = 0; i < frame.lines.size(); ++i)
            QVERIFY2(!frame.lines[i].first.isEmpty() || !frame.lines[i].second,
                     qPrintable(QStringLiteral("line %1 of %2 empty while the journal is there")
                                    .arg(i + 1)
                                    .arg(frame.lines.size())));
        QCOMPARE(frame.lines.last(), qMakePair(QString(), false)); // gone once the transaction ended
    }

    // A wait for another station during long work (its commit waiting for
    // a reader elsewhere) leaves the work's progress on the line when it is
    // over, not an empty line; after the work, nothing.
    void aWaitInLongWorkGivesItsLineBack()
    {
        LineFrame frame;
        const lumotest::HookGuard frameGuard(setMainFrame, static_cast<MainFrame *>(&frame));
        const QString progress = LongWorkText(BalanceWalkText(), 640, -1);
        ShowLongWork(BalanceWalkText(), 640, -1);
        QCOMPARE(frame.lines.last().first, progress);
        ShowDatabaseWait(DatabaseWait::Begins);
        QCOMPARE(frame.lines.last().first, DatabaseWaitText());
        ShowDatabaseWait(DatabaseWait::Ends);
        QCOMPARE(frame.lines.last().first, progress);
        ShowLongWork(BalanceWalkText(), -1, -1);
        QCOMPARE(frame.lines.last().first, QString());
        ShowDatabaseWait(DatabaseWait::Begins);
        ShowDatabaseWait(DatabaseWait::Ends);
        QCOMPARE(frame.lines.last().first, QString());
    }

    void emptyRegisterHasNoFindings()
    {
        Kasa k;
        const qint64 r = k.rejestr(QStringLiteral("Kasa"));
        FixedWorkingContext biezacy(r, 0, 0);
        WorkingContext *const old = setWorkingContext(&biezacy);
        dlgTestSpojnosci d(nullptr, &k.db);
        d.cmdSprawdz()->click();
        setWorkingContext(old);
        QCOMPARE(d.txtOpis()->toPlainText(), QStringLiteral("Nie znaleziono nieprawidłowości."));
        QVERIFY(!d.cmdNapraw()->isEnabled());
    }
};

LUMO_TEST(TstZamkniecieOkna)
#include "tst_zamkniecieokna.moc"
