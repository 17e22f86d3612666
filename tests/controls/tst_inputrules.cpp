// Keys and the wheel act where the user means them (controls/inputrules.h,
// installed by the program's application object, which the test runner is):
// Escape in an open combo list closes the list and nothing else, whatever
// the window does with Escape; the wheel over a value control without the
// focus scrolls what holds it and changes no value. Events go through the
// application's delivery (QTest's keys with their shortcut step, a wheel sent
// where Qt sends it: the deepest widget under the pointer).
#include "common/testregistry.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvlparam.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using lumo::KvlCombo;
using lumo::KvlParam;

namespace {

// A window that acts on Escape in its own key handler (as a report window
// does).
class KeyHandlerWindow : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape) {
            ++escapes;
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }
};

// The wheel as Qt delivers it from the mouse: to the deepest widget under
// the pointer, and on to its parents while nobody takes it. One notch down
// (or up).
void wheel(QWidget *over, int notches = -1)
{
    const QPoint at = over->rect().center();
    const QPoint global = over->mapToGlobal(at);
    for (QWidget *w = over->childAt(at) ? over->childAt(at) : over; w; w = w->parentWidget()) {
        QWheelEvent e(w->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        e.ignore();
        const bool taken = QApplication::sendEvent(w, &e);
        if ((taken && e.isAccepted()) || w->isWindow())
            break;
    }
}

} // namespace

class TstInputRules : public QObject {
    Q_OBJECT

private slots:
    // Each way a window takes Escape: a dialog's own rejection, a window
    // shortcut, a button's Escape shortcut, the window's key handler. With a
    // combo's list open, Escape closes the list only: the window, the chosen
    // entry and what was typed elsewhere stay; with the list closed the
    // window's Escape works as before.
    void escapeInAnOpenListClosesTheListOnly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kvl");
        for (const char *how : {"dialog", "shortcut", "button", "keyhandler"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, plain combo").arg(QLatin1String(how))))
                << QString::fromLatin1(how) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, KvlCombo").arg(QLatin1String(how))))
                << QString::fromLatin1(how) << true;
        }
    }
    void escapeInAnOpenListClosesTheListOnly()
    {
        QFETCH(QString, how);
        QFETCH(bool, kvl);
        int escapes = 0;
        QPointer<QWidget> window;
        KeyHandlerWindow *handler = nullptr;
        if (how == QLatin1String("dialog")) {
            auto *d = new QDialog;
            connect(d, &QDialog::rejected, this, [&] { ++escapes; });
            window = d;
        } else if (how == QLatin1String("keyhandler")) {
            window = handler = new KeyHandlerWindow;
        } else {
            window = new QWidget;
            if (how == QLatin1String("shortcut")) {
                auto *s = new QShortcut(QKeySequence(Qt::Key_Escape), window);
                s->setContext(Qt::WindowShortcut);
                connect(s, &QShortcut::activated, this, [&] { ++escapes; });
            }
        }
        std::unique_ptr<QWidget> owner(window.data());
        auto *layout = new QVBoxLayout(window);
        auto *name = new QLineEdit(window);
        layout->addWidget(name);
        QComboBox *combo = nullptr;
        if (kvl) {
            auto *k = new KvlCombo(window);
            k->setSql(QStringLiteral("LIST 1;Gotówka|2;Przelew|3;Karta"));
            k->refresh();
            combo = k;
        } else {
            combo = new QComboBox(window);
            combo->addItems({QStringLiteral("Gotówka"), QStringLiteral("Przelew"), QStringLiteral("Karta")});
        }
        layout->addWidget(combo);
        QPushButton *cancel = nullptr;
        if (how == QLatin1String("button")) {
            cancel = new QPushButton(QStringLiteral("Anuluj"), window);
            cancel->setShortcut(QKeySequence(Qt::Key_Escape));
            connect(cancel, &QPushButton::clicked, this, [&] { ++escapes; });
            layout->addWidget(cancel);
        }
        combo->setCurrentIndex(1);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Nowak"));
        combo->setFocus();
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Down); // moved in the list, nothing chosen
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(escapes + (handler ? handler->escapes : 0), 0);
        QVERIFY(!cancel || !cancel->isDown()); // a button's shortcut presses it at once, clicks it a moment later
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(name->text(), QStringLiteral("Nowak"));
        // The list closed, Escape is the window's again.
        QTRY_VERIFY(QApplication::focusWidget() == combo);
        QTest::keyClick(combo, Qt::Key_Escape);
        QTRY_COMPARE(escapes + (handler ? handler->escapes : 0), 1); // (a button's click comes a moment later)
    }

    // A combo, spin boxes and a date field in a scrolled window, and a
    // parameter grid of many rows with a combo cell: the wheel over any of
    // them without the focus changes nothing and scrolls what holds it; with
    // the focus it works as the control's own wheel.
    void wheelOverAControlWithoutFocusScrolls()
    {
        QScrollArea area;
        area.resize(320, 240);
        auto *inner = new QWidget;
        auto *layout = new QVBoxLayout(inner);
        auto *focusHolder = new QLineEdit;
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("Wszystkie"), QStringLiteral("Dostawcy"), QStringLiteral("Odbiorcy")});
        auto *kvlCombo = new KvlCombo;
        kvlCombo->setSql(QStringLiteral("LIST 1;Wszystkie|2;Urzędy i instytucje|3;Odbiorcy"));
        kvlCombo->refresh();
        kvlCombo->setValue(1);
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(5);
        auto *upDown = new lumo::KvlUpDown;
        upDown->setRange(1, 100);
        upDown->setValue(10);
        auto *date = new QDateEdit(QDate(2024, 3, 4));
        auto *grid = new KvlParam;
        grid->setMinimumHeight(200);
        for (int i = 1; i <= 30; ++i)
            grid->AddItem(QStringLiteral("Parametr %1").arg(i), QString(), QStringLiteral("TEXT"), QString(),
                          QStringLiteral("TEXT"), 0, QString(), QString(), QString(), 0, 0);
        const int groupRow =
            grid->AddItem(QStringLiteral("Grupa kontrahentów"), QStringLiteral("WHERE"), QStringLiteral("COMBO"),
                          QVariant(), QStringLiteral("NUMBER"), 0, QStringLiteral("swkon.indgko"),
                          QStringLiteral("LIST 1;Dostawcy|2;Urzędy i instytucje"), QString(), 0, 0);
        for (QWidget *w : QList<QWidget *>{focusHolder, combo, kvlCombo, spin, upDown, date, grid})
            layout->addWidget(w);
        for (int i = 0; i < 20; ++i)
            layout->addWidget(new QLineEdit);
        area.setWidget(inner);
        area.show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        focusHolder->setFocus();
        QTRY_VERIFY(focusHolder->hasFocus());
        auto *cell = qobject_cast<QComboBox *>(grid->cellWidget(groupRow - 1, 1));
        QVERIFY(cell);
        const QString cellText = cell->currentText();

        struct Control {
            const char *name;
            QWidget *widget;
            std::function<QString()> value;
        };
        const QList<Control> controls{
            {"combo", combo, [&] { return combo->currentText(); }},
            {"KvlCombo", kvlCombo, [&] { return kvlCombo->currentText(); }},
            {"spin box", spin, [&] { return spin->text(); }},
            {"KvlUpDown", upDown, [&] { return upDown->text(); }},
            {"date", date, [&] { return date->text(); }},
        };
        // A wheel from the real pointer gives a control of the wheel focus the
        // focus before any filter sees it: none of them takes it by the wheel.
        for (const Control &c : controls)
            QVERIFY2(!(c.widget->focusPolicy() & 0x4), c.name);
        QVERIFY(!(cell->focusPolicy() & 0x4));
        QScrollBar *bar = area.verticalScrollBar();
        for (const Control &c : controls) {
            area.ensureWidgetVisible(c.widget);
            const QString before = c.value();
            const int scrolled = bar->value();
            wheel(c.widget);
            QVERIFY2(c.value() == before, c.name);
            QVERIFY2(bar->value() > scrolled || bar->value() == bar->maximum(), c.name);
        }
        area.ensureWidgetVisible(grid);
        grid->scrollToItem(grid->item(groupRow - 1, 0));
        QApplication::processEvents();
        const int gridScrolled = grid->verticalScrollBar()->value();
        wheel(cell, 1);
        QCOMPARE(cell->currentText(), cellText);
        QVERIFY(grid->verticalScrollBar()->value() < gridScrolled);

        // With the focus the wheel is the control's.
        for (const Control &c : controls) {
            area.ensureWidgetVisible(c.widget);
            c.widget->setFocus();
            QTRY_VERIFY(c.widget->hasFocus());
            const QString before = c.value();
            wheel(c.widget);
            QVERIFY2(c.value() != before, c.name);
        }
    }
};

LUMO_TEST(TstInputRules)

#include "tst_inputrules.moc"
