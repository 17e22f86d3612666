// The correction of a receipt that settles an invoice, on the demo database
// through the real main window: a receipt paying an invoice saved from a new
// document, then the cash document list's "Popraw" opens the editor, and the user takes the invoice out of the link by the mouse, by
// the wheel after a click and Escape, by switching KP to KW, or by a
// contractor from the picker deleted again in the locked box after a click.
// Each road empties the stored amount and title and says so once; "Zapisz"
// is then refused in words and the file keeps the receipt linked, the
// invoice's paid amount the sum of its cash documents. A remark alone keeps
// the link. LUMO_SHOTS=<folder>: the editor pictured after the road and
// after "Zapisz".
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "app/mdiMenu.h"
#include "app/workingcontext.h"
#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "common/gui/demomain.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "contractors/karSWKON.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/session.h"
#include "engine/cashdocs/zapiszdokument.h"

namespace {

// Clicks the entry with the value ("" for "(brak)") in the combo's list
// opened by a click.
bool chooseByMouse(lumo::KvlCombo *c, const QString &value)
{
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    QAbstractItemView *view = c->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    int i = -1;
    for (int n = 0; n < c->ListCount(); ++n)
        if (c->ItemValue(n).toString() == value)
            i = n;
    if (i < 0)
        return false;
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint at = view->visualRect(view->model()->index(i, c->modelColumn(), view->rootIndex())).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

// One notch of the wheel after a click on the combo and Escape in its list.
bool clickEscapeWheel(QComboBox *c, int notch)
{
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    if (!QTest::qWaitFor([c] { return c->view()->isVisible(); }))
        return false;
    QTest::keyClick(c->view(), Qt::Key_Escape);
    if (!QTest::qWaitFor([c] { return !c->view()->isVisible() && c->hasFocus(); }))
        return false;
    const QPoint at = c->rect().center();
    QWheelEvent e(QPointF(at), QPointF(c->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notch), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c, &e);
    return e.isAccepted();
}

} // namespace

class TstPoprawaRozliczenia : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_template;
    QStringList m_reports;
    lumo::ErrorReporterFn m_oldReporter;

    static void shot(QWidget *w, const QString &step)
    {
        if (const QString shots = qEnvironmentVariable("LUMO_SHOTS"); !shots.isEmpty())
            w->grab().save(shots + QStringLiteral("/demo ") + QString::fromUtf8(QTest::currentDataTag())
                           + QLatin1Char(' ') + step + QStringLiteral(".png"));
    }

private slots:
    void initTestCase()
    {
        m_template = m_dir.filePath(QStringLiteral("Wzor.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_template, &errors), errors.constData());
        m_oldReporter =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
    }
    void cleanupTestCase() { lumo::setErrorReporter(m_oldReporter); }
    void cleanup()
    {
        lumotest::StopMain();
        m_reports.clear();
    }

    void roads_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("rodzaj myszą") << "rodzaj mysz";
        QTest::newRow("rodzaj kółkiem po Escape") << "rodzaj kółko";
        QTest::newRow("KP na KW") << "KW";
        QTest::newRow("kontrahent z kartoteki, Delete") << "kontrahent";
        QTest::newRow("same uwagi") << "uwagi";
    }
    void roads()
    {
        QFETCH(QString, road);
        const QString path = m_dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()) + ".mdb");
        QVERIFY(QFile::copy(m_template, path));
        lumotest::ScriptedDesktop desktop;
        QVERIFY(lumotest::StartOnDemo(path, QSize(1024, 768)));
        lumo::Database &db = *lumo::DaoDatabase();
        const qint64 reg = lumo::KasaRejestr().indrka;
        lumo::MainWindow()->runCommand(QStringLiteral("mnuKarKasaDok"));
        lumo::karKADOK *list = nullptr;
        for (QWidget *w : lumo::LoadedWindows())
            if (auto *k = qobject_cast<lumo::karKADOK *>(w))
                list = k;
        QVERIFY(list);
        {
            // Today's receipt paying the first unpaid sales invoice offered,
            // chosen with the mouse in a new document.
            QTest::mouseClick(list->cmdNowy, Qt::LeftButton);
            QPointer<lumo::dokKADOK> n = qobject_cast<lumo::dokKADOK *>(lumo::FindWindow(QStringLiteral("dokKADOK")));
            QVERIFY(n && n->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(n));
            QCOMPARE(n->cmbDok->Value().toString(), QStringLiteral("KP"));
            QVERIFY(chooseByMouse(n->cmbZRodzaj, QStringLiteral("SPR")));
            QVERIFY(n->cmbZRejestr->ListCount() > 0);
            QVERIFY(chooseByMouse(n->cmbZRejestr, n->cmbZRejestr->ItemValue(0).toString()));
            QVERIFY(n->cmbZNumer->ListCount() > 1);
            QVERIFY(chooseByMouse(n->cmbZNumer, n->cmbZNumer->ItemValue(1).toString()));
            QVERIFY(!n->txtKwota->isNull());
            QTest::mouseClick(n->cmdZapisz, Qt::LeftButton);
            desktop.verifyDone();
            QTRY_VERIFY(!n);
        }
        QString numer, faktura;
        qint64 rsp = 0, indkon = 0;
        {
            lumo::Statement st(db, QStringLiteral("SELECT Numer, ZRejestr, ZNumer, Indkon FROM kadok WHERE indrka = ? "
                                                  "ORDER BY rowid DESC LIMIT 1"));
            st.bind(1, reg);
            QVERIFY(st.step());
            numer = st.value(0).toString();
            rsp = st.value(1).toLongLong();
            faktura = st.value(2).toString();
            indkon = st.value(3).toLongLong();
        }
        QVERIFY(!faktura.isEmpty());
        const auto state = [&] {
            return db
                .scalar(QStringLiteral("SELECT ifnull(Ma, '') || '|' || Dotyczy || '|' || ifnull(ZNumer, '') || '|' || "
                                       "ifnull((SELECT Zaplacono FROM fadok WHERE Indrsp = ?2 AND Numer = ?3), 0) || "
                                       "'=' || (SELECT sum(Ma) FROM kadok WHERE ZRodzaj = 'SPR' AND ZRejestr = ?2 AND "
                                       "ZNumer = ?3) FROM kadok WHERE indrka = ?1 AND Numer = ?4"),
                        {reg, rsp, faktura, numer})
                .toString();
        };
        const QString stored = state();
        const QStringList parts = stored.split(QLatin1Char('|'));
        QCOMPARE(parts.last().section(QLatin1Char('='), 0, 0), parts.last().section(QLatin1Char('='), 1, 1));

        QVERIFY2(list->KarSetRow(numer), qPrintable(numer));
        QTest::mouseClick(list->cmdPopraw, Qt::LeftButton);
        QPointer<lumo::dokKADOK> w = qobject_cast<lumo::dokKADOK *>(lumo::FindWindow(QStringLiteral("dokKADOK")));
        QVERIFY(w && w->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Dokument kasowy [Poprawa]"));
        QCOMPARE(w->cmbZNumer->Value().toString(), faktura);
        shot(w, QStringLiteral("0 wczytany"));
        QTest::mouseClick(w->txtUwagi, Qt::LeftButton);
        QTest::keyClicks(w->txtUwagi, QStringLiteral(" poprawka"));

        using O = lumo::ZapisTexts::Odlaczenie;
        lumo::ZapisTexts::Wyczyszczone cleared;
        if (road == QStringLiteral("rodzaj mysz")) {
            desktop.expectMessage(lumo::ZapisTexts::settledUnlinked(faktura, O::Rodzaj), QString(),
                                  lumo::MsgAnswer::Ok);
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QString()));
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
        } else if (road == QStringLiteral("rodzaj kółko")) {
            desktop.expectMessage(lumo::ZapisTexts::settledUnlinked(faktura, O::Rodzaj), QString(),
                                  lumo::MsgAnswer::Ok);
            QVERIFY(clickEscapeWheel(w->cmbZRodzaj, +1));
        } else if (road == QStringLiteral("KW")) {
            desktop.expectMessage(lumo::ZapisTexts::settledUnlinked(faktura, O::RodzajDokumentu), QString(),
                                  lumo::MsgAnswer::Ok);
            QVERIFY(chooseByMouse(w->cmbDok, QStringLiteral("KW")));
            // The payment's caption whole.
            QCOMPARE(w->labKontrahent->text(), QStringLiteral("Dla kogo (&kontrahent)"));
            QVERIFY(w->labKontrahent->height() >= w->labKontrahent->heightForWidth(w->labKontrahent->width()));
        } else if (road == QStringLiteral("kontrahent")) {
            cleared.kontrahent = false;
            desktop.expectMessage(lumo::ZapisTexts::settledUnlinked(faktura, O::KontrahentWybrany, cleared), QString(),
                                  lumo::MsgAnswer::Ok);
            QTest::mouseClick(w->cmdWpiszKon, Qt::LeftButton);
            auto *p = qobject_cast<lumo::dajSWKON *>(lumo::FindWindow(QStringLiteral("dajSWKON")));
            QVERIFY(p && p->isVisible());
            QVERIFY(p->KarSetRow(indkon));
            QTest::mouseClick(p->cmdWpisz, Qt::LeftButton);
            QVERIFY(w->kontrahentLocked());
            shot(w, QStringLiteral("1 z kartoteki"));
            // A click puts the focus in the locked box; Delete clears it.
            QTest::mouseClick(w->txtNazKon->viewport(), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->txtNazKon));
            QTest::keyClick(w->txtNazKon, Qt::Key_Delete);
            QCOMPARE(w->txtNazKon->Text(), QString());
            QVERIFY(!w->kontrahentLocked());
        }
        desktop.verifyDone();
        shot(w, QStringLiteral("2 po zmianie"));
        if (road != QStringLiteral("uwagi")) {
            QVERIFY(w->txtKwota->isNull());
            QCOMPARE(w->txtDotyczy->currentText(), QString());
        }

        const QString refusal = road == QStringLiteral("rodzaj mysz") ? lumo::ZapisTexts::settledNoRegister()
                                : road == QStringLiteral("uwagi")     ? QString()
                                                                      : lumo::ZapisTexts::noAmount();
        desktop.expectMessage(refusal.isEmpty() ? lumo::ZapisTexts::confirmChange(numer) : refusal, QString(),
                              refusal.isEmpty() ? lumo::MsgAnswer::Yes : lumo::MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        desktop.verifyDone();
        if (w)
            shot(w, QStringLiteral("3 po Zapisz"));
        // Refused, the receipt stays linked as stored; a remark alone is
        // saved with the link and the same paid amount.
        QCOMPARE(state(), stored);
        QTRY_COMPARE(bool(w), !refusal.isEmpty());
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }
};

LUMO_TEST(TstPoprawaRozliczenia)

#include "tst_poprawarozliczenia.moc"
