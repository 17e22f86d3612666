// Combos and lists: value kept apart from text, the selection event and its
// suppression, and the re-query of the dictionary broadcast.
#include "common/errorcapture.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "core/database.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;

// Each test gets a database file in a temporary directory that lives as long as the test object,
// holding table swgko with rows (1, Hurt) and (2, Detal).
class TstKvlCombo : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

    // Builds a named, registered window with one combo bound to dictionary "SWGKO" and refreshed,
    // so that ComboRefreshBySlownik can reach it. Rows are ordered by name: Detal (2), then Hurt
    // (1). The caller owns the window and must keep it alive while refreshing.
    std::unique_ptr<QWidget> windowWithGroupCombo(KvlCombo **out, const QString &name)
    {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        auto *c = new KvlCombo(w.get());
        c->setObjectName("cmbGrupa");
        c->setDatabase(m_db.get());
        c->setSlownik("SWGKO");
        c->setSql("SELECT Indgko, Nazwa FROM swgko ORDER BY Nazwa");
        c->refresh();
        RegisterWindow(w.get());
        *out = c;
        return w;
    }

private slots:
    // The same file in the same directory is reopened for every test, so the table is dropped and
    // recreated to start from the two rows each time.
    void init()
    {
        OpenOptions o;
        o.create = true;
        m_db = Database::open(m_dir.filePath("combo.db"), o);
        m_db->execute("DROP TABLE IF EXISTS swgko");
        m_db->execute("CREATE TABLE swgko (Indgko INTEGER PRIMARY KEY, Nazwa TEXT)");
        m_db->execute("INSERT INTO swgko VALUES (1, 'Hurt'), (2, 'Detal')");
    }
    void cleanup() { m_db.reset(); }

    // "LIST" entries are separated by "|", and each is a key and a text split by ";". The text
    // after ";" is kept verbatim, blanks included.
    void fixedListKeepsValueApartFromText()
    {
        KvlCombo c;
        c.setSql("LIST KP;Kasa przyjmie|KW;Kasa wyda|B0; 132 x 220 mm");
        QCOMPARE(c.ListCount(), 3);
        c.setValue("KW");
        QCOMPARE(c.Value().toString(), QString("KW"));
        QCOMPARE(c.Text(), QString("Kasa wyda"));
        c.setValue("B0");
        QCOMPARE(c.Text(), QString(" 132 x 220 mm")); // the text keeps its blank
        c.setText("Kasa przyjmie");
        QCOMPARE(c.Value().toString(), QString("KP"));
        // A value no entry has leaves the combo without a selection.
        c.setValue("XX");
        QVERIFY(c.Value().isNull());
        QCOMPARE(c.ListIndex(), -1);
        QCOMPARE(c.Text(), QString());
    }

    // setCanbenull adds an empty entry shown as the Nullstring text. Keys compare as numbers, so
    // 7, "7" and 7.0 find the same entry. Clear removes the added entries but keeps the empty one,
    // leaving a count of 1.
    void emptyEntryAndAddedEntries()
    {
        KvlCombo c;
        c.setNullstring("(brak)");
        c.setCanbenull(true);
        c.AddEntry(qint64(7), "Siedem");
        c.AddEntry("/db/a.mdb", "a.mdb");
        QVERIFY(c.Exists(7));
        QVERIFY(c.Exists("7")); // keys compare as numbers
        QVERIFY(!c.Exists(QVariant()));
        c.setValue(7.0);
        QCOMPARE(c.Text(), QString("Siedem"));
        c.setValue(QVariant());
        QCOMPARE(c.Text(), QString("(brak)"));
        QVERIFY(!c.Value().isValid());
        c.Clear();
        QCOMPARE(c.ListCount(), 1); // the empty entry stays
        QVERIFY(!c.Exists(7));
    }

    void selectionEventAndBlockClick_data()
    {
        QTest::addColumn<bool>("block");
        QTest::addColumn<int>("clicks");
        QTest::newRow("code sets value: event") << false << 3;
        QTest::newRow("BlockClick: no event") << true << 0;
    }
    // Unblocked, each of the three setters raises Click: setValue(2) twice and setText once, for
    // 3. Blocked, none does. In both cases the final value is "1" and the combo is marked changed.
    void selectionEventAndBlockClick()
    {
        QFETCH(bool, block);
        QFETCH(int, clicks);
        KvlCombo c;
        c.setSql("LIST 1;Jeden|2;Dwa");
        QSignalSpy spy(&c, &KvlCombo::Click);
        c.setBlockClick(block);
        c.setValue(2);
        c.setValue(2); // the same value again still counts as a choice
        c.setText("Jeden");
        c.setBlockClick(false);
        QCOMPARE(spy.count(), clicks);
        QCOMPARE(c.Value().toString(), QString("1"));
        QVERIFY(c.DataChanged());
    }

    // Emitting activated stands for a user's choice from the list; it should raise Click once and
    // mark the data changed.
    void userChoiceRaisesEventAndMarksChanged()
    {
        KvlCombo c;
        c.setSql("LIST 1;Jeden|2;Dwa");
        c.setDataChanged(false);
        QSignalSpy spy(&c, &KvlCombo::Click);
        emit c.activated(1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(c.DataChanged());
    }

    // The broadcast re-queries every combo in a registered window bound to the named dictionary.
    // After the insert, name order is Agenci (3), Detal (2), Hurt (1), so entry 0 holds key 3. The
    // combo bound to "SWFPL" keeps its two rows. Selections whose keys survive are kept without a
    // Click.
    void broadcastRequeriesBoundCombosAndKeepsValue()
    {
        KvlCombo *card = nullptr, *list = nullptr;
        auto w1 = windowWithGroupCombo(&card, "dokSWKON");
        auto w2 = windowWithGroupCombo(&list, "karSWKON");
        auto *other = new KvlCombo(w2.get());
        other->setDatabase(m_db.get());
        other->setSlownik("SWFPL");
        other->setSql("SELECT Indgko, Nazwa FROM swgko");
        other->refresh();
        card->setValue(2);
        list->setValue(1);
        QSignalSpy clicks(card, &KvlCombo::Click);

        m_db->execute("INSERT INTO swgko VALUES (3, 'Agenci')");
        ComboRefreshBySlownik("swgko"); // the case of the name does not matter

        QCOMPARE(card->ListCount(), 3);
        QCOMPARE(card->ItemValue(0).toLongLong(), qint64(3)); // in the query's order
        QCOMPARE(card->Value().toLongLong(), qint64(2));
        QCOMPARE(card->Text(), QString("Detal"));
        QCOMPARE(list->Value().toLongLong(), qint64(1));
        QCOMPARE(list->ListCount(), 3);
        QCOMPARE(other->ListCount(), 2); // bound to another dictionary
        QCOMPARE(clicks.count(), 0);     // the value stayed: no selection event
    }

    // Deleting row 2 makes the selected key vanish, so the re-query leaves no selection; blocking
    // keeps that from raising Click. The single Click counted later comes from setValue(1).
    void requeryOfVanishedValueLeavesNoSelection()
    {
        KvlCombo *c = nullptr;
        auto w = windowWithGroupCombo(&c, "mdiMenu");
        c->setValue(2);
        QSignalSpy clicks(c, &KvlCombo::Click);
        m_db->execute("DELETE FROM swgko WHERE Indgko = 2");
        c->setBlockClick(true);
        ComboRefreshBySlownik("SWGKO");
        c->setBlockClick(false);
        QVERIFY(c->Value().isNull());
        QCOMPARE(clicks.count(), 0);
        c->setValue(1);
        ComboRefreshBySlownik("SWGKO"); // unblocked, value kept: still no event
        QCOMPARE(clicks.count(), 1);
    }

    // When the query fails after the table is dropped, the error is reported under the label
    // "ComboRefreshBySlownik", and the combo keeps its previous rows and its selection (key 1,
    // "Hurt").
    void failedRequeryKeepsRowsAndIsReported()
    {
        KvlCombo *c = nullptr;
        auto w = windowWithGroupCombo(&c, "dokSWKON");
        c->setValue(1);
        QStringList labels;
        {
            lumotest::ErrorCapture errors;
            m_db->execute("DROP TABLE swgko");
            ComboRefreshBySlownik("SWGKO");
            labels = errors.labels();
        }
        QCOMPARE(labels, QStringList{"ComboRefreshBySlownik"});
        QCOMPARE(c->ListCount(), 2);
        QCOMPARE(c->Text(), QString("Hurt"));
    }

    // KvlList behaves like the combo: it selects by key or by text, raises Click for selections
    // made in code and keeps its key across a re-query. An absent key (99) leaves nothing
    // selected.
    void listSelectsByKeyOrTextAndRequeries()
    {
        auto w = std::make_unique<QWidget>();
        w->setObjectName("sloSWGKO");
        RegisterWindow(w.get());
        auto *l = new KvlList(w.get());
        l->setDatabase(m_db.get());
        l->setSlownik("swgko");
        l->setSql("SELECT indgko, nazwa FROM swgko ORDER BY nazwa");
        l->refresh();
        QVERIFY(l->Value().isNull());
        QSignalSpy clicks(l, &KvlList::Click);
        l->setValue(1);
        QCOMPARE(l->Text(), QString("Hurt"));
        l->setText("Detal");
        QCOMPARE(l->Value().toLongLong(), qint64(2));
        QCOMPARE(clicks.count(), 2); // raised also when code selects
        m_db->execute("INSERT INTO swgko VALUES (3, 'Agenci')");
        ComboRefreshBySlownik("SWGKO");
        QCOMPARE(l->ListCount(), 3);
        QCOMPARE(l->Value().toLongLong(), qint64(2));
        l->setValue(99);
        QVERIFY(!l->Selected());
    }

    // Check marks follow keys, not positions. Before the insert, the rows by key are 1, 2, and the
    // mark at index 1 is key 2. After key 0 is added the order is 0, 1, 2, and key 2, now at index
    // 2, is still the only one checked.
    void checkListKeepsMarksAcrossRequery()
    {
        KvlListCheck l;
        l.setDatabase(m_db.get());
        l.setSql("SELECT indgko, nazwa FROM swgko ORDER BY indgko");
        l.refresh();
        l.setChecked(1, true);
        m_db->execute("INSERT INTO swgko VALUES (0, 'Zero')");
        l.refresh();
        QCOMPARE(l.ListCount(), 3);
        QCOMPARE(l.CheckedValues(), QVariantList{qint64(2)});
        QVERIFY(l.Checked(2));
    }
};

LUMO_TEST(TstKvlCombo)
#include "tst_kvlcombo.moc"
