// The contractor list at 800 pixels: every filter and button on screen (none
// behind the bar's arrow) and every column caption whole.
#include "common/schemadb.h"
#include "common/testregistry.h"

#include "contractors/karSWKON.h"
#include "controls/kvlcombo.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace lumo;

class TstKontrahenciOkno : public QObject {
    Q_OBJECT
private slots:
    // Builds a one-contractor file, opens the list at 800x500 and checks two things: that the
    // group combo, the four text filters and every push button are visible and lie wholly inside
    // the window's rect, and that each grid column is at least 8 pixels wider than its caption as
    // drawn in the header font.
    void fitsEightHundredPixels()
    {
        lumotest::SchemaDatabase sd(QStringLiteral("okno.mdb"));
        sd.db->execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy')"));
        // The row refers to group 1, which the previous insert created.
        sd.db->execute(QStringLiteral("INSERT INTO swkon (indkon, Aktywny, indgko, Symbol, Nazwa) "
                                      "VALUES (1, 1, 1, 'K001', 'Hurtownia \"Mazur\" sp. z o.o.')"));
        QVERIFY(BaseConnect(sd.path, QString(), false, false));
        {
            karSWKON w;
            w.resize(800, 500);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.DataSource()->rowCount(), 1);
            QList<QWidget *> controls{static_cast<QWidget *>(w.cmbGrupa), w.txtSymbol, w.txtNazwa, w.txtMiejscowosc,
                                      w.txtUlica};
            for (QPushButton *b : w.findChildren<QPushButton *>())
                controls << b;
            for (QWidget *c : controls) {
                QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
                // mapTo gives the control's top-left in window coordinates. A control that is
                // visible but runs past the right edge still fails contains().
                const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
                QVERIFY2(w.rect().contains(r), qPrintable(c->objectName()));
            }
            const QFontMetrics fm = w.grid()->horizontalHeader()->fontMetrics();
            // For example, a caption 60 pixels wide needs a column of at least 68.
            for (int c = 0; c < w.DataSource()->columnCount(); ++c)
                QVERIFY2(w.grid()->columnWidth(c) >= fm.horizontalAdvance(w.DataSource()->caption(c)) + 8,
                         qPrintable(w.DataSource()->caption(c)));
        }
        // Called after the inner scope, so the window is destroyed before the connection it read
        // from is closed.
        BaseDisconnect();
    }
};

LUMO_TEST(TstKontrahenciOkno)

#include "tst_kontrahenciokno.moc"
