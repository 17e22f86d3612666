// Every window of the program opened on the demo database through the real
// main window (800x600), looked at as a person who reads the screen would:
// a caption, every input reachable by a label (buddy) or an accessible name,
// every button with a text, nothing larger than 800x600 and no label cut off.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "admin/dlgBazaDostep.h"
#include "admin/dlgBazaUzyt.h"
#include "app/mdiMenu.h"
#include "app/startup.h"
#include "app/workingcontext.h"
#include "common/gui/demomain.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/rowsource.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "dialogs/errordialog.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "lists/dlgFiltrEdycja.h"
#include "lists/dlgFiltrUstaw.h"
#include "lists/listwindow.h"

namespace {

// The size every window must fit in. It is the room for top-level windows, and start() passes it
// to StartOnDemo, so the main window opens at this size too.
const QSize kScreen(800, 600);

bool isInput(const QWidget *w)
{
    // A QScrollBar is also a QAbstractSlider, so it is ruled out first. Without this, every view's
    // scroll bars would be reported as inputs with no label.
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const lumo::KvlColor *>(w)
           || dynamic_cast<const lumo::KvlDataControl *>(w);
}

// Only check boxes, radio buttons and push buttons are asked for a caption. Tool buttons and other
// QAbstractButton kinds are not checked. Because this list holds only QAbstractButton subclasses,
// the static_cast in inspect is valid.
bool isCaptionedButton(const QWidget *w)
{
    return qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)
           || qobject_cast<const QPushButton *>(w);
}

// A part of another control (a combo's line edit, a spin box's field, a
// view's editor or header, a calendar's pieces): the control itself speaks for it.
bool insideControl(const QWidget *w, const QWidget *top)
{
    // The walk starts at the parent and stops before top, so the inspected window is never taken
    // as the enclosing control. For example, the QLineEdit of an editable QComboBox finds the
    // combo one step up and is skipped.
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (isInput(p) || qobject_cast<const QCalendarWidget *>(p))
            return true;
    // Qt names its internal helper widgets with a qt_ prefix, such as a scroll area's
    // qt_scrollarea_viewport. These are skipped even when no input encloses them.
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// A window of its own inside this one (a child dialog): looked at on its own.
bool ownWindow(const QWidget *w, const QWidget *top)
{
    // This walk starts at w itself, so a child dialog's own top widget is skipped along with
    // everything under it. Top is never reached, so the inspected window does not count here even
    // though isWindow is true for it.
    for (const QWidget *p = w; p && p != top; p = p->parentWidget())
        if (p->isWindow())
            return true;
    return false;
}

// Inside a scroll area (not a view's own): reached by scrolling, never cut off.
bool scrolled(const QWidget *w, const QWidget *top)
{
    // Any QAbstractScrollArea between w and top exempts w from the cut-off check, because its
    // contents may lie past top's rect.
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

QString nameOf(const QWidget *w)
{
    // Falls back to the class name, so a fault for an unnamed widget still says what kind of
    // widget it is.
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What a person who cannot see the window (or sees it at 800x600) misses in it.
QStringList inspect(QWidget *top, const QRect &room)
{
    // Each check appends on its own, so one window can report several faults. An empty list means
    // the window passed.
    QStringList faults;
    if (top->windowTitle().trimmed().isEmpty())
        faults << QStringLiteral("no window title");
    // Activating the layout first makes the size hints and child geometries match what is shown
    // now, for instance after look() switched a tab or page.
    if (QLayout *l = top->layout())
        l->activate();
    const QSize hint = top->sizeHint();
    const QSize minHint = top->minimumSizeHint();
    // Example: a minimumSizeHint of 820x500 against an 800x600 room adds "minimumSizeHint 820x500
    // larger than 800x600". The width alone is enough to fail.
    if (minHint.width() > room.width() || minHint.height() > room.height())
        faults << QStringLiteral("minimumSizeHint %1x%2 larger than %3x%4")
                      .arg(minHint.width())
                      .arg(minHint.height())
                      .arg(room.width())
                      .arg(room.height());
    // This is the minimum size set explicitly on the window, which can exceed the room even when
    // the layout's hint does not.
    if (top->minimumWidth() > room.width() || top->minimumHeight() > room.height())
        faults << QStringLiteral("minimum size %1x%2 larger than %3x%4")
                      .arg(top->minimumWidth())
                      .arg(top->minimumHeight())
                      .arg(room.width())
                      .arg(room.height());
    // The preferred size is checked as well, so a window that only fits when shrunk below its hint
    // is still reported.
    if (hint.width() > room.width() || hint.height() > room.height())
        faults << QStringLiteral("sizeHint %1x%2 larger than %3x%4")
                      .arg(hint.width())
                      .arg(hint.height())
                      .arg(room.width())
                      .arg(room.height());
    // The frame (the MDI subwindow, or the window itself) inside the room.
    QWidget *frame = top;
    // For an MDI window, the subwindow frame (title bar and borders included) is what must fit
    // inside the MDI area's viewport, so it is measured instead of the form.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(top->parentWidget()))
        frame = sub;
    if (frame->width() > room.width() || frame->height() > room.height())
        faults << QStringLiteral("shown at %1x%2, larger than %3x%4")
                      .arg(frame->width())
                      .arg(frame->height())
                      .arg(room.width())
                      .arg(room.height());

    // A label without a buddy labels nothing for this check. Only widgets some QLabel names as its
    // buddy are collected.
    QSet<const QWidget *> labelled;
    const QList<QLabel *> labels = top->findChildren<QLabel *>();
    for (QLabel *l : labels)
        if (l->buddy())
            labelled.insert(l->buddy());
    // Children are mapped into top's coordinates, so the test rect is top's own rect with its
    // origin at 0,0.
    const QRect inside = top->rect();
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // isVisibleTo(top) drops widgets on tabs or pages that are not current. That is why look()
        // switches through them and inspects each.
        if (!w->isVisibleTo(top) || insideControl(w, top) || ownWindow(w, top))
            continue;
        const QRect at(w->mapTo(top, QPoint(0, 0)), w->size());
        // Example: a button mapped to 700,560 with size 120x30 in an 800x600 window reaches x=819,
        // so it is reported as cut off. Zero-sized widgets occupy nothing on screen and are
        // ignored.
        if (!inside.contains(at) && w->width() > 0 && w->height() > 0 && !scrolled(w, top))
            faults << QStringLiteral("%1 cut off (%2,%3 %4x%5 in %6x%7)")
                          .arg(nameOf(w))
                          .arg(at.x())
                          .arg(at.y())
                          .arg(at.width())
                          .arg(at.height())
                          .arg(inside.width())
                          .arg(inside.height());
        if (isInput(w)) {
            // A composite control (a field with its button) is labelled through its field.
            bool hasLabel = labelled.contains(w);
            for (const QWidget *part : w->findChildren<QWidget *>())
                hasLabel = hasLabel || labelled.contains(part);
            // An accessible name made only of spaces counts as missing.
            if (!hasLabel && w->accessibleName().trimmed().isEmpty())
                faults << QStringLiteral("%1 (%2) has no label buddy or accessible name")
                              .arg(nameOf(w), QString::fromLatin1(w->metaObject()->className()));
            // A choice shows its whole text.
            if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable() && !c->currentText().isEmpty()) {
                // The edit-field rect is asked of the style for the combo as non-editable, which
                // gives the area its current text is drawn in. Example: text advancing 130 px in a
                // 110 px field adds "needs 130 px, shows 110".
                QStyleOptionComboBox opt;
                opt.initFrom(c);
                opt.editable = false;
                const QRect field =
                    c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
                const int need = c->fontMetrics().horizontalAdvance(c->currentText());
                if (need > field.width())
                    faults << QStringLiteral("combo %1 \"%2\" needs %3 px, shows %4")
                                  .arg(nameOf(c), c->currentText())
                                  .arg(need)
                                  .arg(field.width());
            }
        } else if (isCaptionedButton(w)) {
            // This is valid because isCaptionedButton accepts only QAbstractButton subclasses.
            auto *b = static_cast<QAbstractButton *>(w);
            // Ampersands are mnemonic markers. "&OK" is checked as "OK", while a text of just "&"
            // counts as empty.
            if (b->text().remove(QLatin1Char('&')).trimmed().isEmpty() && b->accessibleName().trimmed().isEmpty())
                faults << QStringLiteral("%1 has no text or accessible name").arg(nameOf(w));
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            // A label with no text, or one showing a pixmap, has nothing to cut off, so continue
            // skips the size checks for it.
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            if (l->wordWrap()) {
                // A wrapping label's width is set by the layout, so the height it needs at that
                // width is compared with its height. Example: heightForWidth gives 48 while the
                // height is 32, so a line is hidden.
                if (l->heightForWidth(l->width()) > l->height())
                    faults << QStringLiteral("label %1 \"%2\" needs %3 px of height, has %4")
                                  .arg(nameOf(l), l->text())
                                  .arg(l->heightForWidth(l->width()))
                                  .arg(l->height());
            } else if (l->sizeHint().width() > l->width()) {
                // A single-line label needs its whole sizeHint width. Example: a hint of 140 in a
                // 120 px label is reported.
                faults << QStringLiteral("label %1 \"%2\" needs %3 px, has %4")
                              .arg(nameOf(l), l->text())
                              .arg(l->sizeHint().width())
                              .arg(l->width());
            }
        }
    }
    return faults;
}

} // namespace

// Each data row starts a fresh main window on the demo database and reaches one window. Its faults
// are stored in m_seen, either by the modal runner or by the direct inspect at the end of
// everyWindow.
class TstOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The demo database lives inside m_dir. It is created once for all rows.
    QString m_db;
    // The modal runner and error reporter found at start are kept here so cleanupTestCase can put
    // them back.
    lumo::ModalRunner m_oldModal;
    lumo::ErrorReporterFn m_oldReporter;
    QStringList m_reports;
    // What the modal runner saw: design name -> faults.
    QHash<QString, QStringList> m_seen;
    // The design name of the running row. The modal runner reads it to decide follow-ups, and
    // cleanup clears it.
    QString m_want;

    lumo::mdiMenu *main() { return lumo::MainWindow(); }

    // The room for MDI windows: the MDI area's viewport inside the 800x600 main window, which is
    // smaller than kScreen.
    QRect mdiRoom() { return main()->findChild<QMdiArea *>()->viewport()->rect(); }

    // A window shown and looked at: the wizard page by page.
    void look(QWidget *w)
    {
        // The name is taken before showing. Faults are stored under this design name.
        const QString name = w->objectName();
        w->show();
        // Processing events lets the show, polish and layout finish before anything is measured.
        QApplication::processEvents();
        QStringList faults;
        // Only kreRejKasa is stepped through its stacked pages. Each fault is prefixed with the
        // page index and the page's object name.
        if (auto *pages = w->findChild<QStackedWidget *>(); pages && name == QLatin1String("kreRejKasa")) {
            const int was = pages->currentIndex();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                QApplication::processEvents();
                for (const QString &f : inspect(w, QRect(QPoint(), kScreen)))
                    faults << QStringLiteral("page %1 (%2): %3").arg(i).arg(pages->widget(i)->objectName(), f);
            }
            // The original page is restored, so the follow-ups in the modal runner see the window
            // as it opened.
            pages->setCurrentIndex(was);
        } else {
            // The current view is inspected first. Other tabs follow, and only faults not already
            // listed are added from them.
            faults = inspect(w, QRect(QPoint(), kScreen));
            // Every page of a window's tabs is looked at as shown.
            for (QTabWidget *tabs : w->findChildren<QTabWidget *>()) {
                // A tab widget that is itself on a hidden page or tab is skipped.
                if (!tabs->isVisibleTo(w))
                    continue;
                const int was = tabs->currentIndex();
                for (int i = 0; i < tabs->count(); ++i) {
                    // The current tab was already covered by the first inspect.
                    if (i == was)
                        continue;
                    tabs->setCurrentIndex(i);
                    QApplication::processEvents();
                    // Each inspect covers the whole window, so faults outside the tab come back.
                    // Only faults not yet listed are added, prefixed with the tab text stripped of
                    // ampersands.
                    for (const QString &f : inspect(w, QRect(QPoint(), kScreen)))
                        if (!faults.contains(f))
                            faults << QStringLiteral("tab %1: %2").arg(tabs->tabText(i).remove(QLatin1Char('&')), f);
                }
                tabs->setCurrentIndex(was);
            }
        }
        faults.removeDuplicates();
        // This appends rather than replaces, so a design name looked at more than once in a row
        // keeps every fault.
        m_seen[name] += faults;
    }

    void start() { QVERIFY(lumotest::StartOnDemo(m_db, kScreen)); }
    // Called from cleanup, so every row begins with a new main window.
    void stop() { lumotest::StopMain(); }

    QWidget *shown(const QString &name)
    {
        // The program's own lookup is tried first. The scan accepts only top-level widgets or
        // forms directly inside an MDI subwindow, so an inner child with the same name is not
        // taken.
        if (QWidget *w = lumo::FindWindow(name); w && w->isVisible())
            return w;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible()
                && (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())))
                return w;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The demo database is built once. A failure message comes from the errors text the
        // builder fills in.
        m_db = m_dir.filePath(QStringLiteral("Demo.mdb"));
        QByteArray errors;
        QVERIFY2(lumotest::MakeDemoDatabase(m_db, &errors), errors.constData());
        // Reported errors are only collected, so no error window interrupts a row.
        m_oldReporter =
            lumo::setErrorReporter([this](const QString &label, const lumo::AppError &) { m_reports << label; });
        // Modal windows are looked at and closed instead of waiting for the user.
        m_oldModal = lumo::setModalRunner([this](QWidget *w, QWidget *) {
            // The window is looked at first, so it is inspected as opened, before any follow-up
            // changes it.
            look(w);
            // dlgBazaDostep is reached only from within dlgBazaUzyt, so that row opens it here for
            // user AD while dlgBazaUzyt is still open.
            if (m_want == QLatin1String("dlgBazaDostep") && w->objectName() == QLatin1String("dlgBazaUzyt"))
                lumo::ShowBazaDostep(w, QStringLiteral("AD"), QStringLiteral("AD - Administrator"));
            // The filter editor is reached through the chooser's "Nowy", so it is pressed only in
            // the dlgFiltrEdycja row.
            if (m_want == QLatin1String("dlgFiltrEdycja"))
                if (auto *chooser = qobject_cast<lumo::dlgFiltrUstaw *>(w))
                    chooser->cmdNowy_Click();
            // A dialog is rejected so its modal run ends, and every window is hidden, so nothing
            // is left showing for the rest of the row.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            w->hide();
        });
    }
    void cleanupTestCase()
    {
        lumo::setModalRunner(m_oldModal);
        lumo::setErrorReporter(m_oldReporter);
        lumo::WorkingContextClear();
    }
    void init()
    {
        // Clearing m_seen matters because everyWindow inspects directly only when the window has
        // no entry. A stale entry would skip the check.
        m_seen.clear();
        m_reports.clear();
    }
    void cleanup()
    {
        // The main window is stopped after every row, so windows opened in one row never reach the
        // next.
        stop();
        m_want.clear();
    }

    // Columns: the window, how it is reached ("cmd:" a command of the main
    // window, "list:" a list opened first and then a command or "Nowy",
    // "make:" built alone), and why it is known to fail (windows another
    // change is working on), empty when it must pass.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("known");
        // The row name is the window name. The known text defaults to empty, which means the row
        // must pass.
        auto row = [](const char *w, const char *how, const char *known = "") {
            QTest::newRow(w) << QString::fromLatin1(w) << QString::fromLatin1(how) << QString::fromUtf8(known);
        };
        row("karKADOK", "cmd:mnuKarKasaDok");
        row("karKARAP", "cmd:mnuKarKasaRap");
        row("karKAROZ", "cmd:mnuKarRoz");
        row("karSWKON", "cmd:mnuSloKontrah");
        row("dokKADOK", "list:mnuKarKasaDok|mnuRSNowy");
        row("dokKARAP", "list:mnuKarKasaRap|mnuRSRaport");
        row("dokSWKON", "list:mnuSloKontrah|mnuRSNowy");
        row("sloSWGKO", "cmd:mnuSloGrupyKon");
        row("sloSWFPL", "cmd:mnuSloForma");
        row("sloSWDNI", "cmd:mnuSloTerminy");
        row("sloSWOPK", "cmd:mnuSloOperKasa");
        row("sloSWWKS", "cmd:mnuSloWyrozniki");
        row("sloDBOKO", "cmd:mnuSloOkresy");
        row("dlgZnajdz", "list:mnuSloKontrah|mnuKarZnajdz");
        row("dlgFiltrUstaw", "list:mnuSloKontrah|mnuKarFiltr");
        // This row shares its path with dlgFiltrUstaw. Only m_want differs, and it makes the modal
        // runner press "Nowy".
        row("dlgFiltrEdycja", "list:mnuSloKontrah|mnuKarFiltr");
        row("dlgParPakiet", "cmd:mnuParPakiet");
        row("dlgBazaFirma", "cmd:mnuBazaNazwa");
        row("dlgBazaUzyt", "cmd:mnuBazaUzyt");
        // Same command as dlgBazaUzyt; the modal runner opens this window from it.
        row("dlgBazaDostep", "cmd:mnuBazaUzyt");
        row("dlgBazaWlas", "cmd:mnuBazaZab");
        row("dlgBazaRejestr", "cmd:mnuBazaLista");
        row("dlgParRejKasa", "cmd:mnuParRejestr");
        row("kreRejKasa", "cmd:mnuNarzKreRejKasa");
        row("dlgZamMies", "cmd:mnuNarzZamMies");
        row("dlgTestSpojnosci", "cmd:mnuParTest");
        row("dlgImport", "cmd:mnuNarzImport");
        row("frmAbout", "cmd:mnuPomocOprog");
        row("rapPrint", "list:mnuSloKontrah|mnuBazaDrukuj");
        row("rapParStyl", "cmd:mnuBazaUstawStyl");
        // These windows are not reached by a command; they are built directly in everyWindow.
        row("dlgUserLista", "make:");
        row("dlgUserHaslo", "make:");
        row("dlgBazaHaslo", "make:");
        row("dlgError", "make:");
    }
    void everyWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        QFETCH(QString, known);
        start();
        QVERIFY(main());
        m_want = window;
        lumotest::ScriptedDesktop d;
        d.setFailureSink([](const QString &) {}); // questions a window asks on the way get the safe answer
        const QRect screen(QPoint(), kScreen);
        // mid(4) strips the prefix: "cmd:mnuParTest" runs mnuParTest.
        if (how.startsWith(QLatin1String("cmd:"))) {
            main()->runCommand(how.mid(4));
        } else if (how.startsWith(QLatin1String("list:"))) {
            // Example: "list:mnuSloKontrah|mnuKarZnajdz" gives the steps mnuSloKontrah and
            // mnuKarZnajdz. Events are processed in between, so the list is shown before its
            // command runs.
            const QStringList steps = how.mid(5).split(QLatin1Char('|'));
            main()->runCommand(steps[0]);
            QApplication::processEvents();
            main()->runCommand(steps[1]);
        } else if (window == QLatin1String("dlgError")) {
            // A sample error with code, source and text gives the dialog realistic contents to lay
            // out.
            auto dlg = lumo::MakeErrorDialog(QStringLiteral("Dokumenty kasowe:Zapisz"),
                                             lumo::AppError{3022, QStringLiteral("DAO.Database"),
                                                            QStringLiteral("Nie można zapisać zmian w tabeli.")},
                                             main());
            look(dlg.get());
        } else if (window == QLatin1String("dlgUserLista")) {
            // Dialogs built on the stack are destroyed at the end of their branch, so they are
            // looked at inside it. Their faults outlive them in m_seen.
            lumo::dlgUserLista dlg(main());
            dlg.setBazaListy(lumo::DaoDatabase());
            dlg.Wypelnij();
            look(&dlg);
        } else if (window == QLatin1String("dlgUserHaslo")) {
            lumo::dlgUserHaslo dlg(main());
            dlg.setBazaHasla(lumo::DaoDatabase());
            look(&dlg);
        } else if (window == QLatin1String("dlgBazaHaslo")) {
            lumo::dlgBazaHaslo dlg(main());
            look(&dlg);
        }
        // Processing events lets windows opened by the commands appear before they are looked up.
        QApplication::processEvents();
        // Modal windows were already recorded by the runner and closed. Only windows still open
        // are inspected here, MDI ones against the MDI area's room.
        if (!m_seen.contains(window)) {
            QWidget *w = shown(window);
            QVERIFY2(w, qPrintable(window + QStringLiteral(" was not shown")));
            const bool mdi = qobject_cast<QMdiSubWindow *>(w->parentWidget());
            m_seen[window] = inspect(w, mdi ? mdiRoom() : screen);
        }
        const QStringList faults = m_seen.value(window);
        for (const QString &f : faults)
            qInfo("%s: %s", qPrintable(window), qPrintable(f));
        // QEXPECT_FAIL with an empty data tag applies to the current row. Continue lets the test
        // go on past the expected failure.
        if (!known.isEmpty())
            QEXPECT_FAIL("", qPrintable(known), Continue);
        // On failure, every fault of the window is joined into one message.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

LUMO_TEST(TstOkna)
#include "tst_okna.moc"
