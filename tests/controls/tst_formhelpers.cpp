// Helpers on the controls of a window and on the loaded windows.
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/kvlnumber.h"
#include "controls/olecolor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

// Windows of the program live in a namespace, as the real ones do.
namespace lumo::formtest {
// A window class inside a namespace with no members of its own; namespacedWindowsKnownByDesignName
// expects the helpers to load it, look it up and name it by the bare class name "karTESTOWA",
// without the namespace.
class karTESTOWA : public QWidget {
    Q_OBJECT
};
// A second namespaced window class, loaded through LoadForm<>; the test also registers an unnamed
// instance and expects RegisterWindow to give it the bare class name "dlgTESTOWY".
class dlgTESTOWY : public QWidget {
    Q_OBJECT
public:
    explicit dlgTESTOWY(QWidget *parent = nullptr) : QWidget(parent) {}
};
} // namespace lumo::formtest

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {
// A window that may refuse to close, as an editor with unsaved changes does.
class StubbornWindow : public QWidget {
public:
    // While true, closeEvent ignores the close, so the close-all and dictionary helpers see a
    // window that stays open and must report or respect that.
    bool refuse = false;
    void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
};

// Implements ProgramMarkersWindow so that SlownikShow can hand it a code and a title through
// UstawProgram; the test then reads both back from the public fields.
class MarkersWindow : public QWidget, public ProgramMarkersWindow {
public:
    QString code, title;
    void UstawProgram(const QString &c, const QString &t) override
    {
        code = c;
        title = t;
    }
};

// A MainFrame that only records what the helpers ask of it: the windows added as children, how
// many times a child was raised and the last status text.
class FakeFrame : public MainFrame {
public:
    // Owned by the frame object; init registers it as "mdiMenu", so cleanup skips it when deleting
    // windows and it is destroyed together with m_frame.
    QWidget window;
    QList<QWidget *> children;
    int raised = 0;
    QString status;
    QWidget *frameWindow() override { return &window; }
    bool holdsChild(QWidget *w) override { return children.contains(w); }
    // Maximises every added child, which is why showMdiOpensOnceAndMinimisesFreeWindows finds the
    // new list window in the WindowMaximized state.
    void addChild(QWidget *w) override
    {
        children << w;
        w->setWindowState(Qt::WindowMaximized);
    }
    // Only counts calls; the showMdi test expects exactly one raise when an already loaded window
    // is asked for again.
    void raiseChild(QWidget *) override { ++raised; }
    void setStatusText(const QString &t) override { status = t; }
};

// Creates a plain widget when none is given, names it and registers it, returning it to the
// caller; cleanup later deletes every registered window except the frame's own.
QWidget *window(const QString &name, QWidget *w = nullptr)
{
    if (!w)
        w = new QWidget;
    w->setObjectName(name);
    RegisterWindow(w);
    return w;
}

// Collects the object names in the order LoadedWindows returns them; the tests compare whole
// lists, so they rely on "mdiMenu", registered first in init, leading the list.
QStringList loadedNames()
{
    QStringList n;
    for (QWidget *w : LoadedWindows())
        n << w->objectName();
    return n;
}
} // namespace

// Each slot runs between init and cleanup, so every test starts with a fresh FakeFrame set as the
// main frame and only its "mdiMenu" window loaded.
class TstFormHelpers : public QObject {
    Q_OBJECT
    FakeFrame *m_frame = nullptr;

private slots:
    // A modeless window opens centred over its owner, inside the screen.
    void formCenter()
    {
        // Worked numbers: the owner spans 100..700 by 80..480, so its centre is (400, 280); the
        // 200 by 100 form should end with its frame centred there, to within one pixel of
        // rounding.
        QWidget owner;
        owner.setGeometry(100, 80, 600, 400);
        owner.show();
        QWidget form(&owner, Qt::Window);
        form.resize(200, 100);
        form.show();
        lumo::FormCenter(&form, &owner);
        QVERIFY(qAbs(form.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(form.frameGeometry().center().y() - owner.frameGeometry().center().y()) <= 1);
        // A window larger than the room left keeps its top-left corner on the screen.
        owner.move(-500, -300);
        // Centred over the owner moved to (-500, -300), the form's corner would fall near (-300,
        // -150), off the screen; the check expects it clamped to the available area's top and
        // left.
        lumo::FormCenter(&form, &owner);
        const QRect avail = owner.screen()->availableGeometry();
        QVERIFY(form.frameGeometry().left() >= avail.left());
        QVERIFY(form.frameGeometry().top() >= avail.top());
    }

    // The frame's window is registered before setMainFrame, so it is loaded in every test and is
    // the window the close-all helpers keep.
    void init()
    {
        m_frame = new FakeFrame;
        window("mdiMenu", &m_frame->window);
        setMainFrame(m_frame);
    }
    // Deletes each registered window except the frame's, then expects the registry to be empty, so
    // deleting a window must also unregister it.
    void cleanup()
    {
        for (QWidget *w : LoadedWindows())
            if (w != &m_frame->window)
                delete w;
        setMainFrame(nullptr);
        delete m_frame;
        QCOMPARE(LoadedWindows().size(), 0);
    }

    // Controls nested in a group box count towards the form's changed state, and so do a check
    // box, a line edit and a KvlNumber; checking an entry in a KvlListCheck does not.
    void dataChangedAcrossControlsAndFrames()
    {
        QWidget form;
        auto *box = new QGroupBox(&form); // controls inside a frame count
        auto *txt = new QLineEdit(box);
        auto *num = new KvlNumber(box);
        auto *chk = new QCheckBox(&form);
        auto *lst = new KvlListCheck(&form); // not a data control
        // The mark is cleared first, so each later check sees only the change made after it.
        FormDataChangedSet(&form, false);
        QVERIFY(!FormDataChanged(&form));

        lst->AddEntry("a", "a");
        lst->setChecked(0, true);
        QVERIFY(!FormDataChanged(&form));
        chk->setChecked(true); // a change after the mark counts
        QVERIFY(FormDataChanged(&form));
        FormDataChangedSet(&form, false);
        num->setValue(5);
        QVERIFY(FormDataChanged(&form));
        FormDataChangedSet(&form, false);
        txt->setText("x");
        QVERIFY(FormDataChanged(&form));
        // Setting the mark to true is expected to reach the individual controls, which the
        // KvlNumber's own DataChanged shows.
        FormDataChangedSet(&form, true);
        QVERIFY(num->DataChanged());
    }

    // FormClear is expected to empty the value and the text of every data control, including
    // KvlClick and KvlMultiText, but to leave a KvlList's selected key (1) in place.
    void clearEmptiesFieldsButNotLists()
    {
        QWidget form;
        auto *txt = new QLineEdit("abc", &form);
        auto *chk = new QCheckBox(&form);
        chk->setChecked(true);
        auto *num = new KvlNumber(&form);
        num->setValue(12);
        auto *dat = new KvlDate(&form);
        dat->setDate(QDate(2024, 1, 2));
        auto *cmb = new KvlCombo(&form);
        cmb->setSql("LIST 1;Jeden");
        cmb->setValue(1);
        auto *clk = new KvlClick(&form);
        clk->setValue(7);
        clk->setText("Nowak");
        auto *mt = new KvlMultiText(&form);
        mt->setText("uwagi");
        auto *lst = new KvlList(&form);
        lst->AddEntry(1, "a");
        lst->setValue(1);
        FormClear(&form);
        QCOMPARE(txt->text(), QString());
        QVERIFY(!chk->isChecked());
        QVERIFY(num->isNull());
        QVERIFY(dat->Value().isNull());
        QVERIFY(cmb->Value().isNull());
        QVERIFY(clk->Value().isNull());
        QCOMPARE(clk->Text(), QString());
        QCOMPARE(mt->Text(), QString());
        QCOMPARE(lst->Value().toInt(), 1);
    }

    // Each row pairs a disabled-colour setting with the disabled background it should give: the
    // SysColorInfoBack default gives the tooltip base colour; "1", an empty string and text that
    // is not a number give the window base colour; any other number is read in blue-green-red byte
    // order, so 0x0000FF gives red (255, 0, 0).
    void controlEnableColours_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QColor>("disabledBack");
        const QPalette p = QApplication::palette();
        QTest::newRow("default: tooltip background")
            << QString::number(SysColorInfoBack) << p.color(QPalette::ToolTipBase);
        QTest::newRow("1: window background") << "1" << p.color(QPalette::Base);
        QTest::newRow("empty: window background") << "" << p.color(QPalette::Base);
        QTest::newRow("not a number") << "zielony" << p.color(QPalette::Base);
        QTest::newRow("colour number (BGR)") << QString::number(0x0000FF) << QColor(255, 0, 0);
    }
    // Disabling is expected to set the disabled Base colour and remove keyboard focus (NoFocus);
    // enabling restores the application's Base colour and StrongFocus.
    void controlEnableColours()
    {
        QFETCH(QString, setting);
        QFETCH(QColor, disabledBack);
        SetDisabledColorSetting(setting);
        KvlNumber n;
        ControlEnable(&n, false);
        QVERIFY(!n.isEnabled());
        QCOMPARE(n.palette().color(QPalette::Disabled, QPalette::Base), disabledBack);
        QCOMPARE(n.focusPolicy(), Qt::NoFocus);
        ControlEnable(&n, true);
        QVERIFY(n.isEnabled());
        QCOMPARE(n.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        QCOMPARE(n.focusPolicy(), Qt::StrongFocus);
        // The colour setting is global state, so the default is put back for the rows and tests
        // that follow.
        SetDisabledColorSetting(QString::number(SysColorInfoBack));
    }

    // Check boxes are exempt: even with a non-default colour setting, disabling changes neither
    // their palette nor their focus policy.
    void controlEnableLeavesCheckBoxColoursAndTabStop()
    {
        SetDisabledColorSetting(QString::number(0x0000FF));
        QCheckBox c;
        const QPalette before = c.palette();
        const Qt::FocusPolicy policy = c.focusPolicy();
        ControlEnable(&c, false);
        QVERIFY(!c.isEnabled());
        QCOMPARE(c.palette(), before);
        QCOMPARE(c.focusPolicy(), policy);
        SetDisabledColorSetting(QString::number(SysColorInfoBack));
    }

    // With a window passed in, FormCloseAll closes everything except it and the main frame's
    // window; with no argument only "mdiMenu" remains.
    void closeAllKeepsMainWindowAndTheKeptOne()
    {
        window("karKADOK");
        QWidget *card = window("dokSWKON");
        window("dlgParRej");
        QVERIFY(FormCloseAll(card));
        QCOMPARE(loadedNames(), (QStringList{"mdiMenu", "dokSWKON"}));
        QVERIFY(FormCloseAll());
        QCOMPARE(loadedNames(), QStringList{"mdiMenu"});
    }

    // A window that refuses to close makes FormCloseAll return false and stays loaded; once it
    // accepts, a second call succeeds.
    void closeAllFailsWhenAWindowRefusesToClose()
    {
        window("karKADOK");
        auto *editor = new StubbornWindow;
        window("dokKADOK", editor);
        editor->refuse = true;
        QVERIFY(!FormCloseAll());
        QVERIFY(loadedNames().contains("dokKADOK"));
        editor->refuse = false;
        QVERIFY(FormCloseAll());
        QCOMPARE(loadedNames(), QStringList{"mdiMenu"});
    }

    // One window deletes another registered window while it closes, so the set of loaded windows
    // shrinks during FormCloseAll; the test still expects true and only "mdiMenu" left.
    void closeAllSurvivesAWindowClosingAnother()
    {
        // A window that takes a later one with it when it closes.
        struct Closer : QWidget {
            QWidget *other = nullptr;
            void closeEvent(QCloseEvent *e) override
            {
                delete other;
                other = nullptr;
                e->accept();
            }
        };
        auto *closer = new Closer;
        window("dokKADOK", closer);
        closer->other = window("sloSWKON");
        QVERIFY(FormCloseAll());
        QCOMPARE(loadedNames(), QStringList{"mdiMenu"});
    }

    // Names match exactly, case included: "karkadok" is not found, and the out-pointer is reset to
    // nullptr on a miss. The tag set on a window is read back through FindWindow.
    void isLoadedByExactName()
    {
        QWidget *w = window("karKADOK");
        QWidget *found = nullptr;
        QVERIFY(FormIsLoaded("karKADOK", &found));
        QCOMPARE(found, w);
        QVERIFY(!FormIsLoaded("karkadok", &found));
        QCOMPARE(found, nullptr);
        SetWindowTag(w, "kartoteka");
        QCOMPARE(WindowTag(FindWindow("karKADOK")), QString("kartoteka"));
    }

    // The first FormShowMdi call builds the window through the factory, names it and adds it to
    // the frame, minimises the other loaded windows and leaves neither "dlg…" window loaded. A
    // second call returns the same window.
    void showMdiOpensOnceAndMinimisesFreeWindows()
    {
        QWidget *editor = window("dokKADOK");
        window("dlgParRej");
        window("dlgZnajdz");
        int made = 0;
        auto make = [&] {
            ++made;
            return new QWidget;
        };
        QWidget *list = FormShowMdi("karKADOK", make);
        QCOMPARE(list->objectName(), QString("karKADOK"));
        QVERIFY(m_frame->holdsChild(list));
        QVERIFY(list->windowState() & Qt::WindowMaximized);
        QVERIFY(editor->windowState() & Qt::WindowMinimized);
        QVERIFY(!(list->windowState() & Qt::WindowMinimized));
        QVERIFY(!FindWindow("dlgParRej"));
        QVERIFY(!FindWindow("dlgZnajdz"));

        // The state is cleared so that the check at the end shows the second call only raises the
        // window and neither maximises nor minimises it again.
        list->setWindowState(Qt::WindowNoState);
        QCOMPARE(FormShowMdi("karKADOK", make), list); // brought forward, not reloaded
        QCOMPARE(made, 1);
        QCOMPARE(m_frame->raised, 1);
        QCOMPARE(list->windowState(), Qt::WindowNoState);
    }

    // A window of a namespaced class is loaded under its bare design name,
    // so that the windows that look for it by name find it, and it is
    // opened once.
    void namespacedWindowsKnownByDesignName()
    {
        QCOMPARE(DesignName<formtest::karTESTOWA>(), QString("karTESTOWA"));
        auto *list = FormShowMdi<formtest::karTESTOWA>();
        QVERIFY(list);
        QCOMPARE(list->objectName(), QString("karTESTOWA"));
        QCOMPARE(FindWindow("karTESTOWA"), static_cast<QWidget *>(list));
        // Asking again returns the loaded window, and the frame still holds a single child.
        QCOMPARE(FormShowMdi<formtest::karTESTOWA>(), list);
        QCOMPARE(m_frame->children.size(), 1);

        // LoadForm is expected to name the dialog after its bare class and to return the same
        // instance when it is asked for again.
        auto *dlg = LoadForm<formtest::dlgTESTOWY>();
        QCOMPARE(dlg->objectName(), QString("dlgTESTOWY"));
        QCOMPARE(LoadForm<formtest::dlgTESTOWY>(), dlg);
        // Left for cleanup to delete, since RegisterWindow puts it among the loaded windows.
        auto *unnamed = new formtest::dlgTESTOWY;
        RegisterWindow(unnamed);
        QCOMPARE(unnamed->objectName(), QString("dlgTESTOWY"));
    }

    // FormsMinimize spares the window it is given; FormsVisible with "daj" is expected to hide the
    // "dajSWKON" picker.
    void minimiseWithKeptWindow()
    {
        QWidget *card = window("dokSWKON");
        QWidget *picker = window("dajSWKON");
        FormsMinimize(card);
        QVERIFY(!(card->windowState() & Qt::WindowMinimized));
        QVERIFY(picker->windowState() & Qt::WindowMinimized);
        FormsVisible("daj", false);
        QVERIFY(picker->isHidden());
    }

    // SlownikShow first tries to close a loaded dictionary of the same name. If that window
    // refuses, the factory is not called and the old window stays; otherwise a fresh window is
    // made, named and shown through the modal runner over the owner.
    void dictionaryShownFreshAndModal()
    {
        auto *old = new StubbornWindow;
        window("sloSWGKO", old);
        QWidget *owner = window("dokSWKON");
        QWidget *shownOver = nullptr;
        QString shownName;
        // Replacing the modal runner keeps the test from blocking in a modal loop and records
        // which window was shown over which owner; the previous runner is returned so it can be
        // put back at the end.
        auto prev = setModalRunner([&](QWidget *w, QWidget *o) {
            shownName = w->objectName();
            shownOver = o;
        });

        old->refuse = true; // the user keeps the old one open: nothing more
        int made = 0;
        SlownikShow(
            "sloSWGKO",
            [&] {
                ++made;
                return new QWidget;
            },
            owner, QString());
        QCOMPARE(made, 0);
        QCOMPARE(FindWindow("sloSWGKO"), old);

        old->refuse = false;
        SlownikShow(
            "sloSWGKO",
            [&] {
                ++made;
                return new QWidget;
            },
            owner, QString());
        QCOMPARE(made, 1);
        QVERIFY(FindWindow("sloSWGKO") != old);
        QCOMPARE(shownName, QString("sloSWGKO"));
        QCOMPARE(shownOver, owner);

        // For a window implementing ProgramMarkersWindow, SlownikShow passes on the given code
        // "LU" and a title tied to "sloSWWKS".
        auto *markers = new MarkersWindow;
        SlownikShow(
            "sloSWWKS", [&] { return markers; }, owner, "LU");
        QCOMPARE(markers->code, QString("LU"));
        QCOMPARE(markers->title, QString("Wyróżniki księgowe"));
        // Restores the runner saved at the start, since the runner is shared state.
        setModalRunner(prev);
    }

    // Two scripted prompts: the first is answered "Nowa", the second is cancelled, and a cancelled
    // prompt gives an empty string rather than the default "Stara".
    void inputTextAnswersOrEmptyWhenCancelled()
    {
        ScriptedDesktop d;
        d.expectInput("Podaj nazwę bazy danych", "Zmiana nazwy bazy danych", "Nowa");
        d.expectInputCancel("Podaj nazwę bazy danych", "Zmiana nazwy bazy danych");
        QCOMPARE(InputText("Podaj nazwę bazy danych", "Zmiana nazwy bazy danych", "Stara", 1500, 1500),
                 QString("Nowa"));
        QCOMPARE(InputText("Podaj nazwę bazy danych", "Zmiana nazwy bazy danych", "Stara"), QString());
        d.verifyDone();
    }

    // StatusText reaches the main frame through setStatusText.
    void statusTextReachesMainWindow()
    {
        StatusText("Gotowe");
        QCOMPARE(m_frame->status, QString("Gotowe"));
    }
};

LUMO_TEST(TstFormHelpers)
#include "tst_formhelpers.moc"
