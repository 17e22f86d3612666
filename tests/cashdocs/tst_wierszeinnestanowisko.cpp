// Rows another station changed or deleted while this station's list still
// shows them (the other station a second process on the same file): an
// action on such a row reads it from the file first (a deleted one is said,
// the list read again, no editor opens; a changed one opens with the file's
// values); a settlement of a document paid meanwhile is refused and the
// document no longer offered; the settlements list keeps its current row
// and marks on their documents through a re-read and a sort; the automatic
// refresh re-reads the query in force (not text typed into a filter box
// without Enter) and leaves the status bar's filter line to the active window.
#include "common/cashdocsfixture.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/rozrachunkifixture.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "cashdocs/karKAROZ.h"
#include "cashreports/karKARAP.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/rowguard.h"
#include "core/session.h"
#include "engine/cashdocs/usundokument.h"
#include "engine/cashreports/raportkasowy.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listwindowbase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

// Another station (a process of its own) commits this SQL to the file.
bool otherStationCommits(const QString &path, const QString &sql, QString *why)
{
    lumotest::StationSave s;
    s.sql = sql;
    lumotest::OtherStation other(path, s, 1);
    if (!other.started()) {
        *why = other.output();
        return false;
    }
    const lumotest::StationReport r = other.stop();
    *why = r.output;
    return r.ended && r.saved == 1 && r.refused == 0;
}
#define OTHER_STATION_COMMITS(path, sql)                                                                               \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        QVERIFY2(otherStationCommits(path, QStringLiteral(sql), &why_), qPrintable(why_));                             \
    } while (false)

// The register's documents of March 2024: KP 1..3 and KW 4, by plain SQL.
void dokumenty(Kasa &k)
{
    k.db->execute(
        QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, Nazkon, "
                       "SaldoPocz, Ma, Wn, SaldoKonc, Indoso, wskzam) VALUES "
                       "(?1, '1', '2024-03-01', 3, 2024, 'KP', 1, 'Zaliczka', 'Jan Nowak', 0, 100000, NULL, 100000, "
                       "'AD', 0), "
                       "(?1, '2', '2024-03-02', 3, 2024, 'KP', 1, 'Zaliczka', 'Jan Nowak', 100000, 100000, NULL, "
                       "200000, 'AD', 0), "
                       "(?1, '3', '2024-03-03', 3, 2024, 'KP', 1, 'Zaliczka', 'Anna Kowalska', 200000, 100000, NULL, "
                       "300000, 'AD', 0), "
                       "(?1, '4', '2024-03-04', 3, 2024, 'KW', 2, 'Zakupy', 'Anna Kowalska', 300000, NULL, 50000, "
                       "250000, 'AD', 0)"),
        {k.reg});
    k.db->execute(QStringLiteral("INSERT INTO karap (indrka, Numer, data, miesiac, rok, dataod, datado, wskzam) "
                                 "VALUES (?1, '1', '2024-03-10', 3, 2024, '2024-03-01', '2024-03-10', 0)"),
                  {k.reg});
}

// The kind, register and number of a settlements list row.
QString dokument(karKAROZ &w, int row)
{
    ListModel *m = w.DataSource();
    return m->cellText(row, 0) + QLatin1Char(' ') + m->value(row, 1).toString() + QLatin1Char(' ')
           + m->cellText(row, 3);
}

// A list host recording the status bar's filter line.
struct Host : ListHost {
    QAction *listCommand(const QString &) override { return nullptr; }
    QAction *listToolButton(const QString &) override { return nullptr; }
    QWidget *activeListWindow() override { return active; }
    QProgressBar *listProgressBar() override { return nullptr; }
    void setListStatusText(const QString &t) override { status << t; }
    void setFilterIndicator(bool on) override { indicator = on; }
    QWidget *active = nullptr;
    QStringList status;
    bool indicator = false;
};

} // namespace

class TstWierszeInneStanowisko : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

private slots:
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_errors.clear();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dokKADOK") || w->objectName() == QLatin1String("dokKARAP"))
                UnloadWindow(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
    }

    // Each list's scope counts every table its query reads, as the engine
    // tells them while it prepares the query, the documents and reports of
    // its register kept to it: a commit into any table it shows is seen, one
    // into another register's documents is not its change.
    void everyListsScopeCoversWhatItReads_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("byRegister"); // the tables kept to the register
        QTest::newRow("karKADOK") << "karKADOK"
                                  << "kadok";
        QTest::newRow("karKARAP") << "karKARAP"
                                  << "karap";
        QTest::newRow("karKAROZ") << "karKAROZ"
                                  << "";
    }
    void everyListsScopeCoversWhatItReads()
    {
        QFETCH(QString, lista);
        QFETCH(QString, byRegister);
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        std::unique_ptr<ListWindowBase> w;
        if (lista == QLatin1String("karKADOK"))
            w.reset(new karKADOK(nullptr, k.db.get()));
        else if (lista == QLatin1String("karKARAP"))
            w.reset(new karKARAP(nullptr, k.db.get()));
        else
            w.reset(new karKAROZ(nullptr, k.db.get(), kDzis));
        const ListQuery &q = w->DataSource()->query();
        const std::optional<QStringList> read = TablesRead(*k.db, q.sql());
        QVERIFY(read.has_value());
        QVERIFY(!read->isEmpty());
        QVERIFY2(ScopeCovers(q.scope, *read), qPrintable(read->join(QLatin1Char(' '))));
        QStringList kept;
        for (const ChangeScope::Part &p : q.scope.parts())
            if (p.registerKey) {
                QCOMPARE(*p.registerKey, k.reg);
                kept << p.table;
            }
        QCOMPARE(kept.join(QLatin1Char(' ')), byRegister);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // The list still shows the row; another station has changed or deleted
    // it. The action reads the file first: deleted, the plain message, the
    // list read again, no editor; changed, the editor with the file's values.
    void actionOnARowGoneOrChanged_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("inne"); // what the other station commits
        QTest::addColumn<QString>("akcja");
        QTest::addColumn<QString>("komunikat"); // empty: none, the editor opens
        const QString dokUsuniety = QStringLiteral("DELETE FROM kadok WHERE Numer = '2'");
        const QString dokZmieniony = QStringLiteral("UPDATE kadok SET Dotyczy = 'Zmienione na B' WHERE Numer = '2'");
        const QString tenDokument =
            QStringLiteral("Na innym stanowisku usunięto ten dokument kasowy. Lista została odczytana ponownie.");
        QTest::newRow("dokument usunięty, Popraw") << "karKADOK" << dokUsuniety << "Popraw" << tenDokument;
        QTest::newRow("dokument usunięty, Usuń") << "karKADOK" << dokUsuniety << "Usuń" << tenDokument;
        QTest::newRow("dokument zmieniony, Popraw")
            << "karKADOK" << dokZmieniony << "Popraw"
            << QStringLiteral("Na innym stanowisku zmieniono w międzyczasie ten dokument kasowy. Lista została "
                              "odczytana ponownie.");
        const QString raport =
            QStringLiteral("Na innym stanowisku usunięto ten raport kasowy. Lista została odczytana ponownie.");
        QTest::newRow("raport usunięty, Popraw")
            << "karKARAP" << QStringLiteral("DELETE FROM karap WHERE Numer = '1'") << "Popraw" << raport;
        QTest::newRow("raport usunięty, Usuń")
            << "karKARAP" << QStringLiteral("DELETE FROM karap WHERE Numer = '1'") << "Usuń" << raport;
        QTest::newRow("faktura usunięta, Przyjmij gotówkę")
            << "karKAROZ" << QStringLiteral("DELETE FROM fadok WHERE Numer = '3/2024'") << "RSKasa"
            << QStringLiteral("Na innym stanowisku usunięto tę fakturę. Lista została odczytana ponownie.");
        QTest::newRow("faktura zapłacona, Przyjmij gotówkę")
            << "karKAROZ" << QStringLiteral("UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '3/2024'")
            << "RSKasa"
            << QStringLiteral("Na innym stanowisku zmieniono w międzyczasie tę fakturę. Lista została odczytana "
                              "ponownie.");
    }
    void actionOnARowGoneOrChanged()
    {
        QFETCH(QString, lista);
        QFETCH(QString, inne);
        QFETCH(QString, akcja);
        QFETCH(QString, komunikat);
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);

        std::unique_ptr<ListWindowBase> w;
        QString biezacy; // the current row's number before
        if (lista == QLatin1String("karKADOK")) {
            auto *kadok = new karKADOK(nullptr, k.db.get());
            w.reset(kadok);
            QVERIFY(kadok->KarSetRow(QStringLiteral("2")));
        } else if (lista == QLatin1String("karKARAP")) {
            w.reset(new karKARAP(nullptr, k.db.get()));
            w->grid()->setCurrentRow(0);
        } else {
            auto *roz = new karKAROZ(nullptr, k.db.get(), kDzis);
            w.reset(roz);
            QVERIFY(roz->KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("3/2024")));
        }
        RegisterWindow(w.get());
        const int rows = w->DataSource()->rowCount();
        QVERIFY(rows > 0);

        // Another station acts on the file; the list has not been read since.
        {
            QString why;
            QVERIFY2(otherStationCommits(k.path, inne, &why), qPrintable(why));
        }
        QCOMPARE(w->DataSource()->rowCount(), rows);

        if (!komunikat.isEmpty())
            m_desktop->expectMessage(komunikat, QStringLiteral("Komunikat"), MsgAnswer::Ok);
        if (akcja == QStringLiteral("Popraw")) {
            w->cmdPopraw_Click();
        } else if (akcja == QStringLiteral("Usuń")) {
            w->cmdUsun_Click();
        } else {
            auto *roz = qobject_cast<karKAROZ *>(w.get());
            QVERIFY(roz);
            roz->RSKasa(qint32(k.reg));
        }
        m_desktop->verifyDone();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));

        QPointer<QWidget> editor =
            FindWindow(lista == QLatin1String("karKARAP") ? QStringLiteral("dokKARAP") : QStringLiteral("dokKADOK"));
        QVERIFY(!editor); // no editor
        // The list read again: a deleted row gone, a changed one there.
        QCOMPARE(w->DataSource()->rowCount(), inne.startsWith(QLatin1String("DELETE")) ? rows - 1 : rows);
        QCOMPARE(m_desktop->messages.size(), qsizetype(1)); // and no program-fault window
    }

    // A row action finds its row by the list's key and compares the row as
    // the list showed it with the file: a document another station deleted,
    // deleted and wrote again under the same number (the last one: the new
    // row takes the old one's rowid too), or changed is said plainly, the
    // list read again, and nothing is corrected, deleted or printed; the
    // other station's document stays as it wrote it. A row nobody touched is
    // acted on as ever.
    void rowActionsActOnTheRowShown_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("zmiana");
        QTest::addColumn<QString>("akcja");
        for (const char *lista : {"karKADOK", "karKARAP"})
            for (const char *zmiana : {"usunięty", "usunięty i zapisany ponownie", "zmieniony", "bez zmian"})
                for (const char *akcja : {"Popraw", "Usuń", "Drukuj"})
                    QTest::addRow("%s, %s, %s", lista, zmiana, akcja)
                        << QString::fromUtf8(lista) << QString::fromUtf8(zmiana) << QString::fromUtf8(akcja);
        for (const char *zmiana : {"usunięty", "usunięty i zapisany ponownie", "zmieniony"})
            for (const char *akcja : {"Przyjmij gotówkę", "Drukuj"})
                QTest::addRow("karKAROZ, %s, %s", zmiana, akcja)
                    << QStringLiteral("karKAROZ") << QString::fromUtf8(zmiana) << QString::fromUtf8(akcja);
    }
    void rowActionsActOnTheRowShown()
    {
        QFETCH(QString, lista);
        QFETCH(QString, zmiana);
        QFETCH(QString, akcja);
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        QVERIFY(BaseConnect(k.path, QString(), false, false)); // the report's editor reads the session's file
        auto disconnect = qScopeGuard([] { BaseDisconnect(); });

        // The row acted on: the register's last document (KW 4), its only
        // report (1), the invoice 3/2024; what the other station writes.
        QString tabela, gdzie, usun, zapiszPonownie, zmien, co;
        std::unique_ptr<ListWindowBase> w;
        if (lista == QLatin1String("karKADOK")) {
            auto *kadok = new karKADOK(nullptr, k.db.get());
            w.reset(kadok);
            QVERIFY(kadok->KarSetRow(QStringLiteral("4")));
            tabela = QStringLiteral("kadok");
            gdzie = QStringLiteral("Numer = '4'");
            zapiszPonownie = QStringLiteral(
                "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, Nazkon, SaldoPocz, Ma, "
                "SaldoKonc, Indoso, wskzam) SELECT indrka, '4', '2024-03-05', 3, 2024, 'KP', 1, 'Inna wpłata', "
                "'Inny płatnik', 300000, 77700, 377700, 'AD', 0 FROM swrka");
            zmien = QStringLiteral("UPDATE kadok SET Nazkon = 'Inny płatnik' WHERE Numer = '4'");
            co = QStringLiteral("ten dokument kasowy");
        } else if (lista == QLatin1String("karKARAP")) {
            w.reset(new karKARAP(nullptr, k.db.get()));
            w->grid()->setCurrentRow(0);
            tabela = QStringLiteral("karap");
            gdzie = QStringLiteral("Numer = '1'");
            zapiszPonownie = QStringLiteral(
                "INSERT INTO karap (indrka, Numer, data, miesiac, rok, dataod, datado, Uwagi, wskzam) SELECT indrka, "
                "'1', '2024-03-20', 3, 2024, '2024-03-11', '2024-03-20', 'Inny płatnik', 0 FROM swrka");
            zmien = QStringLiteral("UPDATE karap SET Uwagi = 'Inny płatnik' WHERE Numer = '1'");
            co = QStringLiteral("ten raport kasowy");
        } else {
            auto *roz = new karKAROZ(nullptr, k.db.get(), kDzis);
            w.reset(roz);
            QVERIFY(roz->KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("3/2024")));
            tabela = QStringLiteral("fadok");
            gdzie = QStringLiteral("Numer = '3/2024'");
            zapiszPonownie = QStringLiteral(
                "INSERT INTO fadok (Indrsp, Numer, Inddok, Datawyst, Terdni, Indkon, Nazkon, WartBrutto, Indfpl, "
                "miesiac, rok) SELECT Indrsp, '3/2024', 'FV', '2024-03-20', 14, 1, 'Inny płatnik', 99900, 1, 3, 2024 "
                "FROM swrsp WHERE Nazwa = 'Sprzedaż'");
            zmien = QStringLiteral("UPDATE fadok SET Nazkon = 'Inny płatnik' WHERE Numer = '3/2024'");
            co = QStringLiteral("tę fakturę");
        }
        RegisterWindow(w.get());
        const int rows = w->DataSource()->rowCount();
        const int row = w->grid()->currentRow();
        const qint64 key = w->grid()->currentKey();
        QVERIFY(row >= 0 && key > 0);
        usun = QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, gdzie);

        // Another station acts on the file; the list has not been read since.
        auto commits = [&](const QString &sql) {
            QString why;
            const bool ok = otherStationCommits(k.path, sql, &why);
            if (!ok)
                qWarning("%s", qPrintable(why));
            return ok;
        };
        const bool stary = zmiana == QStringLiteral("bez zmian");
        if (zmiana == QStringLiteral("usunięty") || zmiana == QStringLiteral("usunięty i zapisany ponownie"))
            QVERIFY(commits(usun));
        if (zmiana == QStringLiteral("usunięty i zapisany ponownie")) {
            QVERIFY(commits(zapiszPonownie));
            if (lista != QLatin1String("karKAROZ")) // the last row: its rowid taken again
                QCOMPARE(k.db->scalar(QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(tabela, gdzie)).toLongLong(),
                         key);
        }
        if (zmiana == QStringLiteral("zmieniony"))
            QVERIFY(commits(zmien));
        QCOMPARE(w->DataSource()->rowCount(), rows);
        auto plik = [&] {
            QStringList out;
            Statement st(*k.db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(tabela, gdzie));
            while (st.step())
                for (int c = 0; c < st.columnCount(); ++c)
                    out << st.value(c).toString();
            return out;
        };
        const QStringList przed = plik();

        const QString komunikat =
            zmiana == QStringLiteral("usunięty") ? RowGoneText(co) : RowNotAsShownText(RowState::Changed, co);
        if (!stary)
            m_desktop->expectMessage(komunikat, QStringLiteral("Komunikat"), MsgAnswer::Ok);
        else if (akcja == QStringLiteral("Usuń") && lista == QLatin1String("karKADOK"))
            m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("4")),
                                     QStringLiteral("Komunikat"), MsgAnswer::No);
        else if (akcja == QStringLiteral("Usuń"))
            m_desktop->expectMessage(RaportTexts::deleteConfirm(QStringLiteral("1")), QStringLiteral("Komunikat"),
                                     MsgAnswer::No);
        bool drukuje = false;
        if (akcja == QStringLiteral("Popraw")) {
            w->cmdPopraw_Click();
        } else if (akcja == QStringLiteral("Usuń")) {
            w->cmdUsun_Click();
        } else if (akcja == QStringLiteral("Drukuj")) {
            // The print command's first step: the current row's document
            // read (ListWindow::currentRowInFile), then printed.
            ListWindow *lw = w.get();
            drukuje = lw->currentRowInFile();
        } else {
            auto *roz = qobject_cast<karKAROZ *>(w.get());
            QVERIFY(roz);
            roz->RSKasa(qint32(k.reg));
        }
        m_desktop->verifyDone();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QCOMPARE(plik(), przed); // the file as the other station left it

        QPointer<QWidget> editor =
            FindWindow(lista == QLatin1String("karKARAP") ? QStringLiteral("dokKARAP") : QStringLiteral("dokKADOK"));
        if (stary) {
            // Nobody touched it: corrected, asked about, printed as ever.
            QCOMPARE(bool(editor), akcja == QStringLiteral("Popraw"));
            QCOMPARE(drukuje, akcja == QStringLiteral("Drukuj"));
            if (editor)
                UnloadWindow(editor);
            return;
        }
        QVERIFY(!editor);
        QVERIFY(!drukuje);
        QCOMPARE(m_desktop->messages.size(), qsizetype(1)); // no program-fault window
        // The list read again: a deleted row gone, another shows the file.
        QCOMPARE(w->DataSource()->rowCount(), zmiana == QStringLiteral("usunięty") ? rows - 1 : rows);
        if (zmiana != QStringLiteral("usunięty")) {
            bool shown = false;
            for (int r = 0; r < w->DataSource()->rowCount(); ++r)
                for (int c = 0; c < w->DataSource()->columnCount(); ++c)
                    shown = shown || w->DataSource()->cellText(r, c) == QStringLiteral("Inny płatnik");
            QVERIFY(shown);
        }
    }

    // Both stations pay the same invoice; the other one saves first. This
    // station's save is refused in plain words and writes nothing; the
    // invoice is no longer offered, and chosen again by its number (as a
    // stale list would) the save is refused again.
    void aSettlementPaidElsewhereIsNotPaidAgain()
    {
        Rozrachunki k;
        karKAROZ list(nullptr, k.db.get(), kDzis);
        RegisterWindow(&list);
        QVERIFY(list.KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("3/2024")));
        list.RSKasa(qint32(k.reg));
        QPointer<dokKADOK> w = qobject_cast<dokKADOK *>(FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(w);
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        w->txtData->setDate(kDzis);
        w->cmbOperacja->setValue(1);

        OTHER_STATION_COMMITS(k.path, "UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '3/2024'");
        // The refusal says too that the choice and what it filled in are gone.
        const QString zaplacony = ZapisTexts::settledPaid(QStringLiteral("3/2024")) + QStringLiteral("\n\n")
                                  + ZapisTexts::settledDropped(QStringLiteral("3/2024"));
        m_desktop->expectMessage(zaplacony, QString(), MsgAnswer::Ok);
        w->cmdZapisz->click();
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible()); // the editor stays, with the user's input
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok")).toInt(), 0);
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));
        // The choices were read again at the refusal: the invoice is gone from them.
        QVERIFY(!w->cmbZNumer->Exists(QStringLiteral("3/2024")));
        QVERIFY(w->cmbZNumer->Value().isNull());
        UnloadWindow(w);

        // The engine's own rule, inside the save: a document with nothing
        // left to pay is settled by nothing (the fully paid 1/2024 too).
        for (const char *numer : {"3/2024", "1/2024"}) {
            DokumentKasowy d = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), kDzis, "10");
            d.ZRodzaj = QStringLiteral("SPR");
            d.ZRejestr = k.rsp;
            d.ZNumer = QString::fromLatin1(numer);
            ZapisOtoczenie e;
            e.userKey = QStringLiteral("AD");
            const ZapisWynik r = ZapiszDokumentKasowy(*k.db, d, e);
            QCOMPARE(r.status, ZapisStatus::Odmowa);
            QCOMPARE(r.message, ZapisTexts::settledPaid(QString::fromLatin1(numer)));
            QCOMPARE(k.db->scalar(QStringLiteral("SELECT count(*) FROM kadok")).toInt(), 0);
        }
    }

    // The advice comes true: a save refused because another station deleted
    // the document reads the list at once, and closing an editor reads the
    // list it came from, so that the list shows what the other station did.
    void refusalsAndClosingReadTheListAgain()
    {
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        karKADOK list(nullptr, k.db.get());
        RegisterWindow(&list);
        QVERIFY(list.KarSetRow(QStringLiteral("2")));
        list.cmdPopraw_Click();
        QPointer<dokKADOK> w = list.edytor();
        QVERIFY(w);
        w->txtDotyczy->setEditText(QStringLiteral("Poprawione tutaj"));

        OTHER_STATION_COMMITS(k.path, "DELETE FROM kadok WHERE Numer = '2'");
        QCOMPARE(list.DataSource()->rowCount(), 4);
        m_desktop->expectMessage(
            RowChangedText(RowAction::Save, RowState::Deleted, QStringLiteral("ten dokument kasowy")), QString(),
            MsgAnswer::Ok);
        w->cmdZapisz->click();
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible()); // the input kept
        QCOMPARE(w->txtDotyczy->currentText(), QStringLiteral("Poprawione tutaj"));
        QCOMPARE(list.DataSource()->rowCount(), 3); // the list read at the refusal
        QVERIFY(!list.KarSetRow(QStringLiteral("2")));

        OTHER_STATION_COMMITS(k.path, "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Nazkon, "
                                      "SaldoPocz, Wn, SaldoKonc, Indoso, wskzam) SELECT indrka, '5', '2024-03-05', 3, "
                                      "2024, 'KW', 2, 'Jan Nowak', 250000, 10000, 240000, 'AD', 0 FROM swrka");
        QCOMPARE(list.DataSource()->rowCount(), 3);
        QVERIFY(list.KarSetRow(QStringLiteral("3")));
        w->cmdZamknij->click();
        QCOMPARE(list.DataSource()->rowCount(), 4);         // read when the editor closed
        QCOMPARE(list.biezacyNumer(), QStringLiteral("3")); // keeping its place
        QVERIFY(m_errors.isEmpty());
    }

    // Closing the cash report's editor reads the report list: a report
    // another station made meanwhile is listed.
    void closingTheReportEditorReadsTheReports()
    {
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        QVERIFY(BaseConnect(k.path, QString(), false, false)); // the editor reads the session's file
        auto disconnect = qScopeGuard([] { BaseDisconnect(); });
        karKARAP list(nullptr, nullptr);
        RegisterWindow(&list);
        QCOMPARE(list.DataSource()->rowCount(), 1);
        list.grid()->setCurrentRow(0);
        list.cmdPopraw_Click();
        QPointer<QWidget> editor = FindWindow(QStringLiteral("dokKARAP"));
        QVERIFY(editor);
        OTHER_STATION_COMMITS(k.path, "INSERT INTO karap (indrka, Numer, data, miesiac, rok, dataod, datado, wskzam) "
                                      "SELECT indrka, '2', '2024-03-20', 3, 2024, '2024-03-11', '2024-03-20', 0 "
                                      "FROM swrka");
        QCOMPARE(list.DataSource()->rowCount(), 1);
        editor->close();
        QCOMPARE(list.DataSource()->rowCount(), 2);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // The documents to settle are read again when their list opens (never
    // on focus-in, which would take the entry from under a click in the
    // open list): one another station paid meanwhile is no longer offered.
    void theSettlementChoicesAreReadWhenOpened()
    {
        Rozrachunki k;
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        QPointer<dokKADOK> w = ShowDokKADOK(QStringLiteral("KP"), k.reg, k.db.get());
        QVERIFY(w);
        w->cmbZRodzaj->setValue(QStringLiteral("SPR"));
        w->cmbZRejestr->setValue(k.rsp);
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("4'/2024")));
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("3/2024")));
        OTHER_STATION_COMMITS(k.path, "UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '4''/2024'");
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("4'/2024")));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w->cmbZNumer, &in);
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("4'/2024")));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::mouseClick(w->cmbZNumer, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return w->cmbZNumer->view()->isVisible(); }));
        QVERIFY(!w->cmbZNumer->Exists(QStringLiteral("4'/2024")));
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("3/2024")));
        w->cmbZNumer->hidePopup();
        UnloadWindow(w);
    }

    // "Rozrachunki": another station deletes a document listed above the
    // current row and the marked ones; read again, and sorted by another
    // column, the current row and the marks are the same documents.
    void settlementsKeepTheirDocuments()
    {
        Rozrachunki k;
        karKAROZ list(nullptr, k.db.get(), kDzis);
        RegisterWindow(&list);
        list.resize(800, 600);
        QVERIFY(list.KarSetRow(QStringLiteral("RUM"), k.rum, QStringLiteral("R1")));
        const QString current = dokument(list, list.grid()->currentRow());
        QVERIFY(list.KarSetRow(QStringLiteral("ZAK"), k.rza, QStringLiteral("Z1")));
        list.grid()->markRow(list.grid()->currentRow());
        QVERIFY(list.KarSetRow(QStringLiteral("SPR"), k.rsp, QStringLiteral("3/2024")));
        list.grid()->markRow(list.grid()->currentRow());
        QVERIFY(list.KarSetRow(QStringLiteral("RUM"), k.rum, QStringLiteral("R1")));
        auto marked = [&list] {
            QStringList out;
            for (int r : list.grid()->markedRows())
                out << dokument(list, r);
            out.sort();
            return out;
        };
        const QStringList marks = marked();
        QCOMPARE(marks.size(), 2);
        const int rows = list.DataSource()->rowCount();

        // 1/2024 stands first in the list's order (by document number).
        QCOMPARE(list.DataSource()->cellText(0, 3), QStringLiteral("1/2024"));
        OTHER_STATION_COMMITS(k.path, "DELETE FROM fadok WHERE Numer = '1/2024'");
        QVERIFY(list.rereadIfChanged());
        QCOMPARE(list.DataSource()->rowCount(), rows - 1);
        QCOMPARE(dokument(list, list.grid()->currentRow()), current);
        QCOMPARE(marked(), marks);

        for (int column : {8, 15, 0}) {
            list.headerClicked(column, false);
            QCOMPARE(dokument(list, list.grid()->currentRow()), current);
            QCOMPARE(marked(), marks);
        }
    }

    // The automatic refresh after another station's save: text typed into a
    // filter box without Enter is not applied, the stored filter stays, and
    // the status bar's filter line stays the active window's.
    void theTickKeepsTheQueryInForce()
    {
        Rozrachunki k;
        dokumenty(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        Host host;
        lumotest::HookGuard hostGuard(setListHost, static_cast<ListHost *>(&host));

        karKADOK dokumentyKP(nullptr, k.db.get());
        RegisterWindow(&dokumentyKP);
        host.active = &dokumentyKP;
        dokumentyKP.KarActivate();
        QVERIFY(dokumentyKP.KarRefreshFiltr({QStringLiteral(" And (kadok.Inddok = ?)"), {QStringLiteral("KP")}}, {},
                                            QStringLiteral("Dokument = KP; "), QStringLiteral("Tylko KP")));
        QCOMPARE(dokumentyKP.DataSource()->rowCount(), 3);
        QCOMPARE(host.status.last(), QStringLiteral("Filtr: Tylko KP"));

        // A second list of the documents, behind, with "Zzz" typed into
        // "Nazwa kontrahenta" and no Enter; and the settlements list.
        karKADOK wszystkie(nullptr, k.db.get());
        RegisterWindow(&wszystkie);
        karKAROZ rozrachunki(nullptr, k.db.get(), kDzis);
        RegisterWindow(&rozrachunki);
        host.active = &dokumentyKP; // still the active one
        wszystkie.txtNazkon->setText(QStringLiteral("Zzz"));
        QCOMPARE(wszystkie.DataSource()->rowCount(), 4);
        const QString opis = wszystkie.FiltrOpis();
        host.status.clear();

        OTHER_STATION_COMMITS(k.path, "INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, "
                                      "Nazkon, SaldoPocz, Wn, SaldoKonc, Indoso, wskzam) SELECT indrka, '5', "
                                      "'2024-03-05', 3, 2024, 'KW', 2, 'Jan Nowak', 250000, 10000, 240000, 'AD', 0 "
                                      "FROM swrka");
        RefreshChangedLists();

        QCOMPARE(wszystkie.DataSource()->rowCount(), 5); // the new document; "Zzz" not applied
        QCOMPARE(wszystkie.FiltrOpis(), opis);
        QCOMPARE(wszystkie.txtNazkon->text(), QStringLiteral("Zzz")); // the typed text stays
        QCOMPARE(dokumentyKP.DataSource()->rowCount(), 3);            // the new KW stays hidden
        QCOMPARE(dokumentyKP.filterName(), QStringLiteral("Tylko KP"));
        for (const QString &line : std::as_const(host.status))
            QCOMPARE(line, QStringLiteral("Filtr: Tylko KP"));
        QVERIFY(host.indicator);

        // Enter confirms the text: now it filters.
        QTest::keyClick(wszystkie.txtNazkon, Qt::Key_Return);
        QCOMPARE(wszystkie.DataSource()->rowCount(), 0);
    }
};

LUMO_TEST(TstWierszeInneStanowisko)

#include "tst_wierszeinnestanowisko.moc"
