// The cash document list follows what its editor does: a new document saved
// with "Zapisz" (or Ctrl+Enter) is listed and current at once, a correction
// shows its new amount, and a deleted document leaves the list, all without
// switching the month away and back.
#include "common/cashdocsfixture.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "engine/cashdocs/usundokument.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "engine/registers/numbering.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

// Takes the next number for the register and the date from NumerNastepny over kadok, then saves
// the document with user key "AD" and returns the number the save reports, so the documents are
// numbered 1, 2, 3 in the order they are added.
QString add(Kasa &k, const char *kind, const QDate &date, const char *kwota)
{
    const QString numer =
        NumerNastepny(*k.db, QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"), k.reg, date);
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    return ZapiszDokumentKasowy(*k.db, k.nowy(QString::fromLatin1(kind), numer, date, kwota, nullptr), e).numer;
}

void typeInto(QLineEdit *e, const QString &text)
{
    // Focus and select-all first, so the typed text replaces the field's content instead of being
    // appended to it; keyClicks sends real key events, so the editor's key handling runs as it
    // does for a user.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// "Numer Wpłata Wypłata Saldo końcowe" of every listed row, as shown.
QStringList listed(karKADOK &w)
{
    QStringList out;
    ListModel *m = w.DataSource();
    // Loads every page first, so rows not yet fetched are counted and read too.
    m->fetchAll();
    // Cells 3, 9, 10 and 11 are Numer, Wpłata, Wypłata and Saldo końcowe; an empty side stays
    // empty, as in "2 /100,00=400,00" for a KW with no Wpłata.
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->cellText(r, 3) + QLatin1Char(' ') + m->cellText(r, 9) + QLatin1Char('/') + m->cellText(r, 10)
                   + QLatin1Char('=') + m->cellText(r, 11);
    return out;
}

} // namespace

// Each test builds its own Kasa, opens the list through FormShowMdi over a session connected to
// that file, drives the editor with real clicks and keys, then compares the listed rows, the
// current number and the model's key-reading count with what they were before.
class TstKadokRefresh : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

    // The list as the main window's command opens it, over the session's
    // database: the editor finds it among the loaded windows by its name.
    std::unique_ptr<karKADOK> openList(Kasa &k)
    {
        // The context is set before the window is made, so the list opens on the fixture's
        // register in March 2024.
        m_ctx = {k.reg, 3, 2024};
        // Connects the session to the fixture's file, so the window made by FormShowMdi reads the
        // same data that add() wrote; on failure the test's QVERIFY(list) stops it.
        if (!BaseConnect(k.path, QString(), false, false))
            return {};
        std::unique_ptr<karKADOK> w(FormShowMdi<karKADOK>());
        if (w && !QTest::qWaitForWindowExposed(w.get()))
            qWarning("list not exposed");
        return w;
    }

private slots:
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
        m_errors.clear();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        // Guarded pointers, because deleting one editor may take other top-level windows with it;
        // those entries are null by then and deleting null does nothing.
        QList<QPointer<QWidget>> editors;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w))
                editors << w;
        qDeleteAll(editors);
        // Disconnects only once the editors are gone, since they use the session's database.
        BaseDisconnect();
        setErrorReporter(m_oldReporter);
        m_context.reset();
        m_desktop.reset();
    }

    void newDocumentListedAndCurrent_data()
    {
        QTest::addColumn<bool>("ctrlEnter");
        QTest::newRow("Zapisz") << false;
        QTest::newRow("Ctrl+Enter") << true;
    }
    void newDocumentListedAndCurrent()
    {
        QFETCH(bool, ctrlEnter);
        Kasa k;
        add(k, "KP", d(4), "500");
        add(k, "KW", d(5), "100");
        auto list = openList(k);
        QVERIFY(list);
        QCOMPARE(listed(*list), (QStringList{"2 /100,00=400,00", "1 500,00/=500,00"}));
        QCOMPARE(list->biezacyNumer(), QStringLiteral("2"));
        // The baseline for the later check that the list followed the change in place rather than
        // reading its keys again.
        const int readings = list->DataSource()->keyReadings();

        QTest::mouseClick(list->cmdNowy, Qt::LeftButton);
        QPointer<dokKADOK> ed = list->edytor();
        QVERIFY(ed);
        QVERIFY(ed->isVisible());
        ed->cmbDok->setValue(QStringLiteral("KP"));
        ed->cmbOperacja->setValue(1);
        ed->txtData->setDate(d(6));
        ed->txtNazKon->setText(QStringLiteral("Anna Kowalska"));
        typeInto(ed->txtKwota, QStringLiteral("250"));
        // Ctrl+Enter is delivered to the active window, so the editor must be active first; the
        // mouse click on Zapisz needs no activation.
        if (ctrlEnter) {
            ed->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(ed));
        }
        if (ctrlEnter)
            QTest::keyClick(ed->txtKwota, Qt::Key_Return, Qt::ControlModifier);
        else
            QTest::mouseClick(ed->cmdZapisz, Qt::LeftButton);
        // The editor closes once the save is done, and QTRY keeps waiting until the guarded
        // pointer is null.
        QTRY_VERIFY(ed.isNull());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        // The new document is number 3 of 6 March: it opens at 400 (500 − 100), adds 250 and
        // closes at 650.
        QCOMPARE(k.rows().last(), QStringLiteral("3 2024-03-06 KP 400 +250 =650 []"));
        // The list shows it at once, as the current row, and repaints.
        QCOMPARE(listed(*list), (QStringList{"3 250,00/=650,00", "2 /100,00=400,00", "1 500,00/=500,00"}));
        QCOMPARE(list->biezacyNumer(), QStringLiteral("3"));
        // Followed without reading the list again (its own save alone changed the file).
        QCOMPARE(list->DataSource()->keyReadings(), readings);
        QVERIFY(list->updatesEnabled());
        QVERIFY(list->grid()->updatesEnabled());
    }

    void correctionShowsTheNewAmount()
    {
        Kasa k;
        add(k, "KP", d(4), "500");
        add(k, "KW", d(5), "100");
        add(k, "KP", d(6), "10");
        auto list = openList(k);
        QVERIFY(list);
        QVERIFY(list->KarSetRow(QStringLiteral("2")));
        // The rows as drawn before (kept pages), and the corrected one marked.
        QCOMPARE(listed(*list), (QStringList{"3 10,00/=410,00", "2 /100,00=400,00", "1 500,00/=500,00"}));
        // Document 2 sits in row 1, because rows are listed newest first; the mark is later
        // checked to still be on that row.
        list->grid()->markRow(list->grid()->currentRow());
        const int readings = list->DataSource()->keyReadings();
        QTest::mouseClick(list->cmdPopraw, Qt::LeftButton);
        QPointer<dokKADOK> ed = list->edytor();
        QVERIFY(ed);
        QCOMPARE(ed->windowTitle(), QStringLiteral("Dokument kasowy [Poprawa]"));
        QCOMPARE(ed->txtNumer->text(), QStringLiteral("2"));
        typeInto(ed->txtKwota, QStringLiteral("120"));
        // The questions are expected in this order, both answered Yes: confirm the change to
        // number 2, then recalculate the balances after it.
        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(ZapisTexts::recalculate(), QString(), MsgAnswer::Yes);
        QTest::mouseClick(ed->cmdZapisz, Qt::LeftButton);
        QTRY_VERIFY(ed.isNull());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        // The new balances trace as 500 − 120 = 380 for document 2, then 380 + 10 = 390 for
        // document 3.
        QCOMPARE(listed(*list), (QStringList{"3 10,00/=390,00", "2 /120,00=380,00", "1 500,00/=500,00"}));
        QCOMPARE(list->biezacyNumer(), QStringLiteral("2"));
        // Followed without reading the list again; the document written
        // anew is still the marked one.
        QCOMPARE(list->DataSource()->keyReadings(), readings);
        QCOMPARE(list->grid()->markedRows(), QList<int>{1});
        QVERIFY(list->updatesEnabled());
    }

    void deletedDocumentLeavesTheList()
    {
        Kasa k;
        add(k, "KP", d(4), "500");
        add(k, "KW", d(5), "100");
        auto list = openList(k);
        QVERIFY(list);
        QVERIFY(list->KarSetRow(QStringLiteral("2")));
        // Answering Yes lets the delete go ahead; with document 2 gone, the only row left, number
        // 1, becomes current.
        m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KW"), QStringLiteral("2")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        QTest::mouseClick(list->cmdUsun, Qt::LeftButton);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        QCOMPARE(k.rows(), QStringList{"1 2024-03-04 KP 0 +500 =500 []"});
        QCOMPARE(listed(*list), QStringList{"1 500,00/=500,00"});
        QCOMPARE(list->biezacyNumer(), QStringLiteral("1"));
        QVERIFY(list->updatesEnabled());
    }
};

LUMO_TEST(TstKadokRefresh)

#include "tst_kadokrefresh.moc"
