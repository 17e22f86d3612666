// Two documents under one number in one register: a KP and a KW that a
// sibling program wrote into a file without the unique key (the suite's
// structure does not enforce it). Each row of the list is its own document:
// printed, corrected and deleted as itself, the other one left as it was.
#include "common/cashdocsfixture.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "controls/kvlcombo.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/recordset.h"
#include "engine/cashdocs/usundokument.h"
#include "engine/reports/printjob.h"
#include "engine/reports/raprecordsource.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

// KP 1, then a KP 2 and a KW 2, written by plain SQL as another program
// writes them (the unique key on register and number dropped first).
void dwaPodJednymNumerem(Kasa &k)
{
    k.db->execute(QStringLiteral("DROP INDEX kadok_PrimaryKey"));
    k.db->execute(
        QStringLiteral("INSERT INTO kadok (indrka, Numer, data, miesiac, rok, Inddok, Indopk, Dotyczy, Nazkon, "
                       "SaldoPocz, Ma, Wn, SaldoKonc, Indoso, wskzam) VALUES "
                       "(?1, '1', '2024-03-04', 3, 2024, 'KP', 1, 'Pierwsza', 'Jan Nowak', 0, 1000000, NULL, 1000000, "
                       "'AD', 0), "
                       "(?1, '2', '2024-03-05', 3, 2024, 'KP', 1, 'Wpłata dwa', 'Jan Nowak', 1000000, 500000, NULL, "
                       "1500000, 'AD', 0), "
                       "(?1, '2', '2024-03-06', 3, 2024, 'KW', 2, 'Wypłata dwa', 'Anna Kowalska', 1500000, NULL, "
                       "200000, 1300000, 'AD', 0)"),
        {k.reg});
}

// "kind title" of the register's documents numbered 2, in rowid order.
QStringList dwojki(Kasa &k)
{
    QStringList out;
    Statement st(*k.db, QStringLiteral("SELECT Inddok, Dotyczy FROM kadok WHERE Numer = '2' ORDER BY rowid"));
    while (st.step())
        out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString();
    return out;
}

} // namespace

class TstJedenNumer : public QObject {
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
            if (w->objectName() == QLatin1String("dokKADOK"))
                UnloadWindow(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
    }

    void eachDocumentActsAsItself_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QString>("akcja");
        for (const char *rodzaj : {"KP", "KW"})
            for (const char *akcja : {"Drukuj", "Popraw", "Usuń"})
                QTest::addRow("%s 2, %s", rodzaj, akcja) << QString::fromUtf8(rodzaj) << QString::fromUtf8(akcja);
    }
    void eachDocumentActsAsItself()
    {
        QFETCH(QString, rodzaj);
        QFETCH(QString, akcja);
        Kasa k;
        dwaPodJednymNumerem(k);
        FixedWorkingContext ctx(k.reg, 3, 2024);
        lumotest::HookGuard context(setWorkingContext, &ctx);
        const QString kp = QStringLiteral("KP Wpłata dwa"), kw = QStringLiteral("KW Wypłata dwa");
        QCOMPARE(dwojki(k), (QStringList{kp, kw}));
        const QString ten = rodzaj == QLatin1String("KP") ? kp : kw;
        const QString drugi = rodzaj == QLatin1String("KP") ? kw : kp;

        auto w = std::make_unique<karKADOK>(nullptr, k.db.get());
        RegisterWindow(w.get());
        ListModel *m = w->DataSource();
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->cellText(r, 1) == rodzaj && m->cellText(r, 3) == QLatin1String("2"))
                row = r;
        QVERIFY(row >= 0);
        w->grid()->setCurrentRow(row);

        if (akcja == QLatin1String("Drukuj")) {
            // The print command's steps: the row read, then its parameters
            // (register, kind, number, date) hand the printout its set.
            ListWindow *lw = w.get();
            QVERIFY(lw->currentRowInFile());
            PrintJob job;
            job.parRap = {k.reg, m->cellText(row, 1), m->cellText(row, 3), m->value(row, 4)};
            const RapZrodlo z = RapRecordSource(*k.db, job, RapZrodloDokument);
            QVERIFY2(!z.sql.isEmpty(), qPrintable(z.komunikat));
            Recordset rs(*k.db);
            rs.open(z.sql, z.params);
            QStringList printed;
            for (; !rs.eof(); rs.moveNext())
                printed << rs.text(QStringLiteral("Inddok")) + QLatin1Char(' ') + rs.text(QStringLiteral("Dotyczy"));
            QCOMPARE(printed, QStringList{ten});
            QCOMPARE(dwojki(k), (QStringList{kp, kw}));
        } else if (akcja == QLatin1String("Popraw")) {
            w->cmdPopraw_Click();
            QPointer<dokKADOK> e = qobject_cast<dokKADOK *>(FindWindow(QStringLiteral("dokKADOK")));
            QVERIFY(e);
            QCOMPARE(e->cmbDok->Value().toString(), rodzaj);
            QCOMPARE(e->txtDotyczy->currentText(), ten.mid(3));
            e->txtDotyczy->setEditText(QStringLiteral("Poprawiony"));
            m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("2")), QString(), MsgAnswer::Yes);
            QTest::mouseClick(e->cmdZapisz, Qt::LeftButton);
            m_desktop->verifyDone();
            QTRY_VERIFY(e.isNull() || !e->isVisible() || !e->correctionMode());
            // This one corrected (written anew, so last in rowid order), the other one as it was.
            QCOMPARE(dwojki(k), (QStringList{drugi, rodzaj + QStringLiteral(" Poprawiony")}));
        } else {
            m_desktop->expectMessage(UsunTexts::confirm(rodzaj, QStringLiteral("2")), QStringLiteral("Komunikat"),
                                     MsgAnswer::Yes);
            w->cmdUsun_Click();
            m_desktop->verifyDone();
            QCOMPARE(dwojki(k), QStringList{drugi});
            // The balances carried on past the gap.
            QCOMPARE(k.db->scalar(QStringLiteral("SELECT SaldoKonc FROM kadok WHERE Numer = '2'")).toLongLong(),
                     rodzaj == QLatin1String("KP") ? 800000 : 1500000);
        }
        // Never the other station's words: no message but the planned ones.
        for (const MessageRequest &r : m_desktop->messages)
            QVERIFY2(!r.text.contains(QStringLiteral("innym stanowisku")), qPrintable(r.text));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }
};

LUMO_TEST(TstJedenNumer)

#include "tst_jedennumer.moc"
