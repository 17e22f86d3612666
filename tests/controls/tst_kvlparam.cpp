// The parameter grid: typed rows, values read back, combo cells re-read by
// the dictionary broadcast.
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlparam.h"
#include "core/database.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

class TstKvlParam : public QObject {
    Q_OBJECT
private slots:
    void typedRowsReadBack()
    {
        // The database file lives in a temporary directory that is removed with it when the test
        // ends.
        QTemporaryDir dir;
        OpenOptions o;
        o.create = true;
        auto db = Database::open(dir.filePath("p.db"), o);
        db->execute("CREATE TABLE swrka (Indrka INTEGER PRIMARY KEY, Nazwa TEXT)");
        db->execute("INSERT INTO swrka VALUES (1, 'Kasa główna'), (2, 'Kasa walutowa')");

        QWidget form;
        form.setObjectName("rapDruk");
        RegisterWindow(&form);
        auto *g = new KvlParam(&form);
        g->setDatabase(db.get());
        // The dictionary is set in capitals here, while the broadcast further on names it in lower
        // case.
        g->setSlownik("SWRKA");
        // An empty grid reports row 0. AddItem numbers rows from 1, so the first row added returns
        // 1.
        QCOMPARE(g->Row(), 0);
        // This combo row remembers the double 2.0 as its value, and its list comes from the swrka
        // query.
        QCOMPARE(g->AddItem("Rejestr", "WHERE", "COMBO", 2.0, "NUMBER", 0, "kadok.Indrka",
                            "SELECT Indrka, Nazwa FROM swrka ORDER BY Nazwa ", "", 0, 0),
                 1);
        g->AddItem("Od daty", "WHERE", "DATE", QString("01.03.2024"), "DATE", 0, "kadok.data", "", "", 0, 0);
        // This combo is filled from a literal list instead of a query, and the row starts with no
        // value.
        g->AddItem("Dokument", "WHERE", "COMBO", QVariant(), "TEXT", 0, "kadok.inddok", "LIST KP;KP|KW;KW", "...", 0,
                   0);
        g->AddItem("Kontrahent", "WHERE", "CLICK", QVariant(), "NUMBER", 0, "kadok.indkon", "", "", 0, 0);
        QCOMPARE(g->Rows(), 4);

        g->setRow(1);
        QCOMPARE(g->Value().toLongLong(), qint64(2)); // a remembered double finds its key
        QCOMPARE(g->Text(), QString("Kasa walutowa"));
        // The date row's text "01.03.2024" is read back as a QDate.
        QCOMPARE(g->rowValue(2).toDate(), QDate(2024, 3, 1));
        QVERIFY(g->rowValue(3).isNull()); // no value: Null
        QCOMPARE(g->rowText(3), QString());
        g->setRow(3);
        g->setValue("KW");
        QCOMPARE(g->rowValue(3).toString(), QString("KW"));

        QSignalSpy picks(g, &KvlParam::ButtonClick);
        // cell(4) is the CLICK row. Its button click raises the grid's ButtonClick with the row
        // number 4 and makes that row current.
        qobject_cast<KvlClick *>(g->cell(4))->button()->click();
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 4);
        QCOMPARE(g->Row(), 4);
        // A picked key stays with its text; typing over it leaves the text alone.
        auto *click = qobject_cast<KvlClick *>(g->cell(4));
        click->setValue(qint64(17));
        click->setText("KOWALSKI");
        QCOMPARE(g->rowValue(4).toLongLong(), qint64(17));
        click->edit()->setFocus();
        QTest::keyClick(click->edit(), Qt::Key_X);
        // Once the text is typed over, rowValue gives the edited text instead of the key 17.
        QCOMPARE(g->rowValue(4).toString(), QString("KOWALSKIx"));

        db->execute("INSERT INTO swrka VALUES (3, 'Bank')");
        ComboRefreshBySlownik("swrka");
        auto *combo = qobject_cast<KvlCombo *>(g->cell(1));
        // After the broadcast the combo holds the newly inserted Bank as well, and its current key
        // 2 survives the re-read.
        QCOMPARE(combo->ListCount(), 4); // the empty entry and three registers
        QCOMPARE(g->rowValue(1).toLongLong(), qint64(2));

        // Reset removes every row and leaves no current row and a Null value.
        g->Reset();
        QCOMPARE(g->Rows(), 0);
        QCOMPARE(g->Row(), 0);
        QVERIFY(g->Value().isNull());
    }
};

LUMO_TEST(TstKvlParam)
#include "tst_kvlparam.moc"
