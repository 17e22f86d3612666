// Escape in the open list of every combo of every window that has one,
// opened on the demo database through the real main window: the list
// closes, the window stays open with what was typed in it and the entry
// chosen before, and nothing is asked. Keys go through the application's
// delivery (QTest's keys with their shortcut step) to the open list.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "common/gui/demomain.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "dialogs/modal.h"

namespace {

const QSize kScreen(800, 600);

bool partOfAControl(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

// The first field a person can type in (a plain text field of the window).
QLineEdit *typingField(QWidget *top)
{
    for (QLineEdit *e : top->findChildren<QLineEdit *>())
        if (e->metaObject() == &QLineEdit::staticMetaObject && e->isVisibleTo(top) && e->isEnabled() && !e->isReadOnly()
            && !partOfAControl(e, top) && e->window() == top->window())
            return e;
    return nullptr;
}

} // namespace

class TstKlawiszeOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    QString m_want;
    QStringList m_faults;
    int m_combos = -1;
    lumo::ModalRunner m_oldModal;
    lumo::ErrorReporterFn m_oldReporter;
    QStringList m_reports;
    lumotest::ScriptedDesktop *m_desk = nullptr;
    // Questions asked on the way out (what was typed is not saved) get the
    // safe answer.
    std::unique_ptr<lumotest::ScriptedDesktop> m_door;

    QWidget *shown(const QString &name)
    {
        if (QWidget *w = lumo::FindWindow(name); w && w->isVisible())
            return w;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible()
                && (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())))
                return w;
        return nullptr;
    }

    // Escape in each combo's open list of the window, something typed first.
    void tryEveryList(QWidget *w)
    {
        QPointer<QWidget> window(w);
        m_combos = 0;
        const qsizetype askedBefore = m_desk ? m_desk->messages.size() : 0;
        QLineEdit *field = typingField(w);
        QString typed;
        if (field) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, QStringLiteral("Zz"));
            typed = field->text();
        }
        const QList<QComboBox *> combos = w->findChildren<QComboBox *>();
        for (QComboBox *c : combos) {
            if (!window)
                break;
            if (!c->isVisibleTo(w) || !c->isEnabled() || c->count() == 0 || c->window() != w->window())
                continue;
            ++m_combos;
            const QString name = c->objectName().isEmpty() ? QString::number(m_combos) : c->objectName();
            const int chosen = c->currentIndex();
            c->setFocus();
            c->showPopup();
            if (!QTest::qWaitFor([c] { return c->view()->isVisible(); })) {
                m_faults << name + QStringLiteral(": the list did not open");
                continue;
            }
            QTest::keyClick(c->view(), Qt::Key_Down); // moved in the list, nothing chosen
            QTest::keyClick(c->view(), Qt::Key_Escape);
            QApplication::processEvents();
            if (!window || !window->isVisible()) {
                m_faults << name + QStringLiteral(": the window closed");
                break;
            }
            if (c->view()->isVisible())
                m_faults << name + QStringLiteral(": the list stayed open");
            if (c->currentIndex() != chosen)
                m_faults << name + QStringLiteral(": the chosen entry changed");
            if (field && field->text() != typed)
                m_faults << name + QStringLiteral(": \"%1\" became \"%2\"").arg(typed, field->text());
        }
        for (qsizetype i = askedBefore; m_desk && i < m_desk->messages.size(); ++i)
            m_faults << QStringLiteral("asked \"%1\"").arg(m_desk->messages[i].text);
    }

private slots:
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
        m_oldReporter =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
        // A modal window is tried while it is shown, then closed.
        m_oldModal = lumo::setModalRunner([this](QWidget *w, QWidget *) {
            if (w->objectName() == m_want) {
                w->show();
                w->activateWindow();
                if (QTest::qWaitForWindowActive(w))
                    tryEveryList(w);
            }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            w->hide();
        });
    }
    void cleanupTestCase()
    {
        lumo::setModalRunner(m_oldModal);
        lumo::setErrorReporter(m_oldReporter);
    }
    void cleanup()
    {
        m_desk = nullptr;
        lumotest::StopMain();
        m_door.reset();
        m_want.clear();
    }

    // The window and the command of the main window that shows it ("list:"
    // a list opened first, then the command).
    void escapeClosesTheListOnly_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        auto row = [](const char *w, const char *how) {
            QTest::newRow(w) << QString::fromLatin1(w) << QString::fromLatin1(how);
        };
        // The editing windows where Escape in a list closed the window.
        row("sloSWOPK", "cmd:mnuSloOperKasa");
        row("dokSWKON", "list:mnuSloKontrah|mnuRSNowy");
        row("rapParStyl", "cmd:mnuBazaUstawStyl");
        row("dokKADOK", "list:mnuKarKasaDok|mnuRSNowy");
        // The other windows with combos on their first page.
        row("dlgZnajdz", "list:mnuSloKontrah|mnuKarZnajdz");
        row("dlgParPakiet", "cmd:mnuParPakiet");
        row("dlgBazaUzyt", "cmd:mnuBazaUzyt");
        row("dlgParRejKasa", "cmd:mnuParRejestr");
        row("dlgZamMies", "cmd:mnuNarzZamMies");
        row("dlgImport", "cmd:mnuNarzImport");
    }
    void escapeClosesTheListOnly()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        QVERIFY(lumotest::StartOnDemo(m_db, kScreen));
        m_want = window;
        m_faults.clear();
        m_combos = -1;
        m_door = std::make_unique<lumotest::ScriptedDesktop>();
        lumotest::ScriptedDesktop &d = *m_door;
        d.setFailureSink([](const QString &) {});
        m_desk = &d;
        if (how.startsWith(QLatin1String("cmd:"))) {
            lumo::MainWindow()->runCommand(how.mid(4));
        } else {
            const QStringList steps = how.mid(5).split(QLatin1Char('|'));
            lumo::MainWindow()->runCommand(steps[0]);
            QApplication::processEvents();
            lumo::MainWindow()->runCommand(steps[1]);
        }
        QApplication::processEvents();
        if (m_combos < 0) {
            QWidget *w = shown(window);
            QVERIFY2(w, qPrintable(window + QStringLiteral(" was not shown")));
            QWidget *top = w->window();
            top->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(top));
            tryEveryList(w);
        }
        QVERIFY2(m_combos > 0, "no combo tried");
        qInfo("%s: %d combos", qPrintable(window), m_combos);
        m_desk = nullptr;
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QStringLiteral("; "))));
    }
};

LUMO_TEST(TstKlawiszeOkna)
#include "tst_klawiszeokna.moc"
