// The cash document list as the user works it: the popup menu on a right
// click (which items, on which row, and what each one does), the double click
// that corrects a document only when "Popraw2Click" is "1", and the rights:
// a view-only user gets Nowy, Popraw and Usuń disabled, and the same commands
// called by name (the main window's menu, the popup) do nothing either.
#include "common/cashdocsfixture.h"
#include "common/exclusiveholder.h"
#include "common/hookguard.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "controls/workingcontext.h"
#include "engine/cashdocs/usundokument.h"
#include "core/login.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "lists/listwindow.h"
#include "engine/registers/numbering.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace lumo;
using namespace cashdocstest;

namespace {

QString add(Kasa &k, const char *kind, const QDate &date, const char *kwota)
{
    const QString numer =
        NumerNastepny(*k.db, QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"), k.reg, date);
    ZapisOtoczenie e;
    e.userKey = QStringLiteral("AD");
    const ZapisWynik w = ZapiszDokumentKasowy(*k.db, k.nowy(QString::fromLatin1(kind), numer, date, kwota, nullptr), e);
    if (w.status != ZapisStatus::Zapisano)
        qWarning() << "not stored:" << w.message;
    return w.numer;
}

// The main window's popup menu "mnuRSlownik" as the list popup finds it:
// its items by name; Nowy, Popraw and Usuń act on the active list window as
// the main window's commands do.
class PopupHost : public ListHost {
public:
    PopupHost()
    {
        menu.setObjectName(QStringLiteral("mnuRSlownik"));
        items.insert(QStringLiteral("mnuRSlownik"), menu.menuAction());
        auto addItem = [this](const char *name, const char *text) {
            QAction *a = menu.addAction(QString::fromUtf8(text));
            a->setObjectName(QString::fromLatin1(name));
            items.insert(a->objectName(), a);
            return a;
        };
        auto separator = [this](const char *name) {
            QAction *a = menu.addSeparator();
            a->setObjectName(QString::fromLatin1(name));
            items.insert(a->objectName(), a);
        };
        QAction *nowy = addItem("mnuRSNowy", "&Nowy");
        QAction *popraw = addItem("mnuRSPopraw", "&Popraw");
        QAction *usun = addItem("mnuRSUsun", "&Usuń");
        separator("mnuRSSep1");
        addItem("mnuRSRaport", "Utwórz raport kasowy...");
        separator("mnuRSSep10");
        kasa.setObjectName(QStringLiteral("mnuRSKasa"));
        kasa.setTitle(QStringLiteral("Wypłać z kasy..."));
        kasa.addAction(QStringLiteral("(brak)"))->setObjectName(QStringLiteral("mnuRSKasaElement"));
        menu.addMenu(&kasa);
        items.insert(QStringLiteral("mnuRSKasa"), kasa.menuAction());
        separator("mnuRSSep11");
        addItem("mnuRSDrukuj", "&Drukuj...");
        separator("mnuRSSep2");
        addItem("mnuRSZnajdz", "&Znajdź...");
        addItem("mnuRSFiltr", "&Filtr...");
        separator("mnuRSSep3");
        addItem("mnuRSSumuj", "&Sumuj");
        separator("mnuRSSep4");
        addItem("mnuRSZaznacz", "Zaznacz &wiersze");
        addItem("mnuRSKopiuj", "&Kopiuj wiersze");
        menu.addSeparator();
        addItem("mnuRSZapisz", "Zapisz ustawienia...");
        QObject::connect(nowy, &QAction::triggered, [this] { onActive(&ListWindow::cmdNowy_Click); });
        QObject::connect(popraw, &QAction::triggered, [this] { onActive(&ListWindow::cmdPopraw_Click); });
        QObject::connect(usun, &QAction::triggered, [this] { onActive(&ListWindow::cmdUsun_Click); });
    }
    QAction *listCommand(const QString &n) override { return items.value(n); }
    QAction *listToolButton(const QString &) override { return nullptr; }
    QWidget *activeListWindow() override { return active; }
    QProgressBar *listProgressBar() override { return &bar; }
    void setListStatusText(const QString &) override {}
    void setFilterIndicator(bool) override {}

    void onActive(void (ListWindow::*f)())
    {
        if (ListWindow *l = AsListWindow(active))
            (l->*f)();
    }

    QMenu menu, kasa;
    QHash<QString, QAction *> items;
    QWidget *active = nullptr;
    QProgressBar bar;
};

// Visible items of the menu as "text" (disabled ones "(text)"), separators "-".
QString visibleItems(QMenu *m)
{
    QStringList out;
    for (QAction *a : m->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        const QString t = a->text().remove(QLatin1Char('&'));
        out << (a->isEnabled() ? t : QLatin1Char('(') + t + QLatin1Char(')'));
    }
    return out.join(QLatin1Char(','));
}

QPoint rowCentre(karKADOK &w, int row) { return w.grid()->visualRect(w.grid()->model()->index(row, 3)).center(); }

void releaseRight(karKADOK &w, const QPoint &p)
{
    QWidget *vp = w.grid()->viewport();
    QMouseEvent e(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

// Every editor window; one may take other top-level windows with it.
void deleteEditors()
{
    QList<QPointer<QWidget>> editors;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<dokKADOK *>(w))
            editors << w;
    qDeleteAll(editors);
}

// Press, release, double click, release: what the window system sends.
void doubleClickAt(karKADOK &w, const QPoint &p)
{
    QWidget *vp = w.grid()->viewport();
    const QPoint g = vp->mapToGlobal(p);
    const struct {
        QEvent::Type type;
        Qt::MouseButtons buttons;
    } steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, Qt::NoButton},
                 {QEvent::MouseButtonDblClick, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, Qt::NoButton}};
    for (const auto &s : steps) {
        QMouseEvent e(s.type, p, g, Qt::LeftButton, s.buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
}

} // namespace

class TstKadokOkno : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    FixedWorkingContext m_ctx;
    std::unique_ptr<lumotest::HookGuard> m_context;
    std::unique_ptr<lumotest::HookGuard> m_check;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;
    QString m_oldPopraw2Click;
    int m_registerChecks = 0;

    // The documents 1 (KP), 2 (KW), 3 (KP) of March: listed newest first.
    static void threeDocuments(Kasa &k)
    {
        add(k, "KP", QDate(2024, 3, 4), "100");
        add(k, "KW", QDate(2024, 3, 5), "30");
        add(k, "KP", QDate(2024, 3, 6), "10");
    }
    // A view-only user "PP" in the database, made the current user when asked.
    static void viewOnlyUser(Kasa &k, bool current)
    {
        k.db->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                     "VALUES ('PP', 'Przeglądający', '', 1, 0)"));
        k.db->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('PP', 'LU', 'P')"));
        // The starting user of the process: no key and no level.
        k.db->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                     "VALUES ('', '', '', 1, 0)"));
        k.db->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('', 'LU', '')"));
        if (current)
            QVERIFY(BaseSetUser(k.db.get(), QStringLiteral("PP")));
    }
    // Back to the starting user, before the database goes.
    static void restoreUser(Kasa &k)
    {
        if (!BaseUser().key.isEmpty())
            QVERIFY(BaseSetUser(k.db.get(), QString()));
        QVERIFY(BaseUser().level.isEmpty());
    }
    static void showList(karKADOK &w)
    {
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    static QString editorTitle()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w) && w->isVisible())
                return w->windowTitle() + QLatin1Char(' ') + static_cast<dokKADOK *>(w)->txtNumer->text();
        return QString();
    }

private slots:
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_ctx = FixedWorkingContext();
        m_context = std::make_unique<lumotest::HookGuard>(setWorkingContext, &m_ctx);
        m_registerChecks = 0;
        m_check = std::make_unique<lumotest::HookGuard>(setKadokRejestrSprawdz, [this] {
            ++m_registerChecks;
            return m_ctx.rejestr > 0;
        });
        m_errors.clear();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
        m_oldPopraw2Click = Program().popraw2Click;
    }
    void cleanup()
    {
        deleteEditors();
        setPopupExec({});
        Program().popraw2Click = m_oldPopraw2Click;
        setErrorReporter(m_oldReporter);
        m_check.reset();
        m_context.reset();
        m_desktop.reset();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // A right click on a row makes it current and pops up the menu for a
    // cash document list; the chosen item acts on that row.
    void popupMenu_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("asksDelete");
        const QString all = QStringLiteral("Nowy,Popraw,Usuń,-,Utwórz raport kasowy...,-,Drukuj...,-,Znajdź...,"
                                           "Filtr...,-,Sumuj,-,Zaznacz wiersze,(Kopiuj wiersze),-,"
                                           "Zapisz ustawienia...");
        const QString viewer = QStringLiteral("(Nowy),(Popraw),(Usuń),-,Utwórz raport kasowy...,-,Drukuj...,-,"
                                              "Znajdź...,Filtr...,-,Sumuj,-,Zaznacz wiersze,(Kopiuj wiersze),-,"
                                              "Zapisz ustawienia...");
        QTest::newRow("Nowy") << false << "mnuRSNowy" << all << "Dokument kasowy [Nowy] 4" << false;
        QTest::newRow("Popraw the clicked row")
            << false << "mnuRSPopraw" << all << "Dokument kasowy [Poprawa] 3" << false;
        QTest::newRow("Usuń the clicked row") << false << "mnuRSUsun" << all << "" << true;
        QTest::newRow("nothing chosen") << false << "" << all << "" << false;
        // A disabled item cannot be chosen; triggered anyway it does nothing.
        QTest::newRow("view only: Nowy") << true << "mnuRSNowy" << viewer << "" << false;
        QTest::newRow("view only: Popraw") << true << "mnuRSPopraw" << viewer << "" << false;
        QTest::newRow("view only: Usuń") << true << "mnuRSUsun" << viewer << "" << false;
    }
    void popupMenu()
    {
        QFETCH(bool, viewOnly);
        QFETCH(QString, choice);
        QFETCH(QString, items);
        QFETCH(QString, editor);
        QFETCH(bool, asksDelete);
        Kasa k;
        threeDocuments(k);
        viewOnlyUser(k, viewOnly);
        m_ctx = {k.reg, 3, 2024};
        {
            karKADOK w(nullptr, k.db.get());
            showList(w);
            PopupHost host;
            host.active = &w;
            ListHost *oldHost = setListHost(&host);
            const QString before = k.snapshot();
            w.grid()->setCurrentRow(2); // "1"
            QCOMPARE(w.biezacyNumer(), QStringLiteral("1"));
            QString seen;
            setPopupExec([&](QMenu *m) {
                seen = visibleItems(m);
                if (!choice.isEmpty())
                    host.items.value(choice)->trigger();
            });
            if (asksDelete)
                m_desktop->expectMessage(UsunTexts::confirm(QStringLiteral("KP"), QStringLiteral("3")),
                                         QStringLiteral("Komunikat"), MsgAnswer::No);
            releaseRight(w, rowCentre(w, 0)); // on "3"
            setPopupExec({});
            setListHost(oldHost);
            QCOMPARE(seen, items);
            QCOMPARE(w.biezacyNumer(), QStringLiteral("3"));
            QCOMPARE(editorTitle(), editor);
            QCOMPARE(m_desktop->messages.size(), asksDelete ? 1 : 0);
            QCOMPARE(k.snapshot(), before);
            // Every item is back afterwards.
            for (const char *n : {"mnuRSNowy", "mnuRSPopraw", "mnuRSUsun", "mnuRSSep1", "mnuRSDrukuj", "mnuRSSep4"})
                QVERIFY2(host.items.value(QString::fromLatin1(n))->isVisible(), n);
            // A left button opens no menu.
            bool popped = false;
            setPopupExec([&](QMenu *) { popped = true; });
            setListHost(&host);
            QWidget *vp = w.grid()->viewport();
            QMouseEvent e(QEvent::MouseButtonRelease, rowCentre(w, 1), vp->mapToGlobal(rowCentre(w, 1)), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
            setListHost(oldHost);
            setPopupExec({});
            QVERIFY(!popped);
            deleteEditors(); // before the list and its database
        }
        restoreUser(k);
    }

    // A double click corrects the row only when "Popraw2Click" is "1", and
    // never for a view-only user.
    void doubleClick_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("editor");
        QTest::newRow("1") << "1" << false << "Dokument kasowy [Poprawa] 2";
        QTest::newRow("0") << "0" << false << "";
        QTest::newRow("1, view only") << "1" << true << "";
    }
    void doubleClick()
    {
        QFETCH(QString, setting);
        QFETCH(bool, viewOnly);
        QFETCH(QString, editor);
        Kasa k;
        threeDocuments(k);
        viewOnlyUser(k, viewOnly);
        Program().popraw2Click = setting;
        m_ctx = {k.reg, 3, 2024};
        {
            karKADOK w(nullptr, k.db.get());
            showList(w);
            const QString before = k.snapshot();
            QSignalSpy spy(w.grid(), &QAbstractItemView::doubleClicked);
            doubleClickAt(w, rowCentre(w, 1)); // "2"
            QCOMPARE(spy.count(), 1);          // the grid saw a double click on a row
            QCOMPARE(w.biezacyNumer(), QStringLiteral("2"));
            QCOMPARE(editorTitle(), editor);
            QCOMPARE(bool(w.edytor()), !editor.isEmpty());
            QCOMPARE(k.snapshot(), before);
            deleteEditors();
        }
        restoreUser(k);
    }

    // The rights: a view-only user's buttons are disabled and the commands
    // called by name open nothing, ask nothing and change nothing; with no
    // register he is not offered to define one either.
    void viewOnlyRights_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<bool>("withRegister");
        QTest::addColumn<bool>("nowy");
        QTest::addColumn<bool>("popraw");
        QTest::newRow("editing user") << false << true << true << true;
        QTest::newRow("editing user, no register") << false << false << true << false;
        QTest::newRow("view only") << true << true << false << false;
        QTest::newRow("view only, no register") << true << false << false << false;
    }
    void viewOnlyRights()
    {
        QFETCH(bool, viewOnly);
        QFETCH(bool, withRegister);
        QFETCH(bool, nowy);
        QFETCH(bool, popraw);
        Kasa k;
        threeDocuments(k);
        viewOnlyUser(k, viewOnly);
        m_ctx = {withRegister ? k.reg : 0, 3, 2024};
        {
            karKADOK w(nullptr, k.db.get());
            QCOMPARE(w.cmdNowy->isEnabled(), nowy);
            QCOMPARE(w.cmdPopraw->isEnabled(), popraw);
            QCOMPARE(w.cmdUsun->isEnabled(), popraw);
            QVERIFY(w.cmdWybierz->isEnabled());
            QVERIFY(w.cmdZamknij->isEnabled());
            if (viewOnly) {
                // Whatever the row, the commands by name do nothing.
                m_ctx = {k.reg, 3, 2024};
                w.RejestrChange();
                QCOMPARE(w.DataSource()->rowCount(), 3);
                QVERIFY(!w.cmdNowy->isEnabled());
                QVERIFY(w.KarSetRow(QStringLiteral("3")));
                const QString before = k.snapshot();
                w.cmdNowy_Click();
                w.cmdPopraw_Click();
                w.cmdUsun_Click();
                QCOMPARE(editorTitle(), QString());
                QVERIFY(!w.edytor());
                QCOMPARE(m_desktop->messages.size(), 0);
                QCOMPARE(m_registerChecks, 0);
                QCOMPARE(k.snapshot(), before);
                // The same through the list interface the main window uses.
                ListWindow *l = AsListWindow(&w);
                QVERIFY(l);
                l->cmdNowy_Click();
                l->cmdPopraw_Click();
                l->cmdUsun_Click();
                QCOMPARE(editorTitle(), QString());
                QCOMPARE(k.snapshot(), before);
            } else if (!withRegister) {
                // Nowy without a register asks to define one and opens nothing.
                w.cmdNowy_Click();
                QCOMPARE(m_registerChecks, 1);
                QCOMPARE(editorTitle(), QString());
            } else {
                QVERIFY(w.KarSetRow(QStringLiteral("3")));
                w.cmdPopraw_Click();
                QCOMPARE(editorTitle(), QStringLiteral("Dokument kasowy [Poprawa] 3"));
            }
            deleteEditors();
        }
        restoreUser(k);
    }

    // "Usuń" while another station holds the whole file (12 s or 40 s from
    // the click): the reads before the question and the delete wait once
    // together and give up while the file is still held; no question is
    // asked, the refusal says "usunąć", nothing is deleted, the list stays.
    void deleteWhileTheFileIsHeld_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("12 s") << 12000;
        QTest::newRow("40 s") << 40000;
    }
    void deleteWhileTheFileIsHeld()
    {
        QFETCH(int, holdMs);
        Kasa k;
        threeDocuments(k);
        m_ctx = {k.reg, 3, 2024};
        karKADOK w(nullptr, k.db.get());
        showList(w);
        QVERIFY(w.KarSetRow(QStringLiteral("3")));
        const QString before = k.snapshot();
        {
            lumotest::ExclusiveHolder other(k.path, holdMs);
            QVERIFY(other.holding());
            QTest::mouseClick(w.cmdUsun, Qt::LeftButton);
            QVERIFY2(other.holding(), "the delete waited until the other station let go");
        }
        QCOMPARE(m_errors, QStringList{QStringLiteral("Dokumenty kasowe:UsunClick Nie można usunąć: bazy danych "
                                                      "używa teraz inne stanowisko. Spróbuj ponownie za chwilę.")});
        m_errors.clear();
        QCOMPARE(m_desktop->messages.size(), 0);
        QVERIFY(w.isVisible());
        QCOMPARE(w.biezacyNumer(), QStringLiteral("3"));
        QCOMPARE(k.snapshot(), before);
    }
};

LUMO_TEST(TstKadokOkno)

#include "tst_kadokokno.moc"
