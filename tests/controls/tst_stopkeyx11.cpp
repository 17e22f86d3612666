// The wait's stop on a real X server (Xvfb) with a real keyboard (the X
// test extension presses the keys as a person would): Escape pressed in
// another program while this one waits does not stop the wait; pressed in
// this program it does, and neither that press nor the repeats of the key
// held down nor its release reach the refusal box shown after the wait.
// The test starts the runner again under xvfb-run on the X platform
// (StopKeyX11Helper); it is skipped where there is no xvfb-run or no X test
// extension.
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/testregistry.h"
#include "controls/databasewait.h"
#include "core/database.h"
#include "platform/qt/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Qt's key press, named before Xlib's macro of the same name hides it.
static constexpr QEvent::Type kQtKeyPress = QEvent::KeyPress;

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

using lumo::Database;
using lumo::DatabaseWait;

namespace {

// The X test extension, found at run time (no headers needed).
using FakeKeyFn = int (*)(Display *, unsigned int, int, unsigned long);

FakeKeyFn fakeKey()
{
    static FakeKeyFn fn = [] {
        void *lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<FakeKeyFn>(dlsym(lib, "XTestFakeKeyEvent")) : nullptr;
    }();
    return fn;
}

// Another program: a window of its own connection, with the keys it gets.
struct OtherProgram {
    Display *dpy = XOpenDisplay(nullptr);
    Window window = 0;
    OtherProgram()
    {
        if (!dpy)
            return;
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 500, 400, 200, 100, 0, 0, 0);
        XSelectInput(dpy, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(dpy, window);
        for (XEvent e; XNextEvent(dpy, &e), e.type != MapNotify;) {
        }
    }
    ~OtherProgram()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    void focus(Window w)
    {
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }
    void key(KeySym sym, bool press)
    {
        fakeKey()(dpy, XKeysymToKeycode(dpy, sym), press, 0);
        XSync(dpy, False);
    }
    // The Escape presses this window got so far.
    int escapesGot()
    {
        int n = 0;
        XSync(dpy, False);
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == KeyPress && e.xkey.keycode == XKeysymToKeycode(dpy, XK_Escape))
                ++n;
        }
        return n;
    }
};

// Counts the keys the program's widgets get.
struct KeyCount : QObject {
    int escapes = 0, letters = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == kQtKeyPress && o->isWidgetType()) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            escapes += k == Qt::Key_Escape;
            letters += k == Qt::Key_A;
        }
        return false;
    }
};

} // namespace

class StopKeyX11Helper : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void realKeyboard()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("runs on the X platform only (TstStopKeyX11 starts it so)");
        if (!fakeKey())
            QSKIP("no X test extension (libXtst.so.6)");
        QVERIFY(lumo::KeyWatchWorks());
        const lumo::WaitStopProbe programProbe = lumo::EscapeStopProbe();
        QVERIFY(programProbe);
        QCOMPARE(lumo::DatabaseWaitText(), QStringLiteral("Inne stanowisko używa bazy – czekam..."));
        lumotest::HookGuard probe(lumo::setWaitStopProbe, programProbe);
        QCOMPARE(lumo::DatabaseWaitText(), QStringLiteral("Inne stanowisko używa bazy – czekam... (Esc przerywa)"));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Dokumenty kasowe"));
        auto *edit = new QLineEdit(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(edit);
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        OtherProgram other;
        QVERIFY(other.window);
        KeyCount keys;
        qApp->installEventFilter(&keys);

        const QString path = m_dir.filePath(QStringLiteral("x11.mdb"));
        lumo::OpenOptions o;
        o.create = true;
        auto db = Database::open(path, o);
        db->executeScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY);"));
        lumotest::OtherStation station(path, QStringLiteral("INSERT INTO t VALUES (1)"),
                                       lumotest::OtherStation::UntilLetGo, QString(),
                                       lumotest::OtherStation::Hold::Exclusive);
        QVERIFY2(station.started(), qPrintable(station.output()));
        int continues = 0, otherGot = 0;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](DatabaseWait w) {
            if (w == DatabaseWait::Continues) {
                ++continues;
                if (continues == 1) {
                    // Escape in another program, the keyboard's focus there.
                    other.focus(other.window);
                    other.key(XK_Escape, true);
                    other.key(XK_Escape, false);
                    otherGot = other.escapesGot();
                } else if (continues == 4) {
                    // Escape in this program, held down: a repeat of the
                    // key comes before the release.
                    other.focus(Window(window.winId()));
                    other.key(XK_Escape, true);
                    other.key(XK_Escape, true);
                }
            }
            lumo::ShowDatabaseWait(w);
        });
        QString said;
        {
            lumo::DatabaseAction action(lumo::BusyVerb::Read);
            try {
                db->scalar(QStringLiteral("SELECT count(*) FROM t"));
            } catch (const lumo::Error &e) {
                said = e.error().description;
            }
        }
        station.letGo();
        QVERIFY2(station.finish(), qPrintable(station.output()));
        QCOMPARE(otherGot, 1);   // the key was pressed there,
        QVERIFY(continues >= 4); // the wait went on after it,
        QCOMPARE(continues, 4);  // and stopped at the press in this program.
        QCOMPARE(said, lumo::DatabaseBusyText(lumo::BusyVerb::Read));

        // The refusal box after the wait: the key is let go only now; a
        // letter typed after it shows when every key before it has come.
        bool stayedUntilLetGo = false, closedByNextEscape = false;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumo"), said, QMessageBox::Ok, &window);
        QTimer::singleShot(0, &box, [&] {
            box.activateWindow();
            if (!QTest::qWaitForWindowActive(&box))
                return box.done(-2);
            other.focus(Window(box.winId()));
            other.key(XK_Escape, true); // still held: one more repeat
            other.key(XK_Escape, false);
            other.key(XK_a, true);
            other.key(XK_a, false);
            if (!QTest::qWaitFor([&] { return keys.letters > 0 || !box.isVisible(); }))
                return box.done(-3);
            stayedUntilLetGo = box.isVisible();
            if (!stayedUntilLetGo)
                return;
            other.key(XK_Escape, true);
            other.key(XK_Escape, false);
            closedByNextEscape = QTest::qWaitFor([&] { return !box.isVisible(); });
        });
        const int answer = box.exec();
        qApp->removeEventFilter(&keys);
        QVERIFY2(answer != -2, "the box did not become active");
        QVERIFY2(answer != -3, "the letter never came");
        QVERIFY(stayedUntilLetGo);
        QVERIFY(closedByNextEscape);
        QVERIFY(window.isVisible());
    }
};

LUMO_HELPER(StopKeyX11Helper)

class TstStopKeyX11 : public QObject {
    Q_OBJECT

private slots:
    void underXvfb()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            QSKIP("no xvfb-run here");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                       QCoreApplication::applicationFilePath(), QStringLiteral("-class"),
                       QStringLiteral("StopKeyX11Helper")});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(-1));
        const QString out = QString::fromLocal8Bit(p.readAll());
        if (out.contains(QLatin1String("SKIP")) && !out.contains(QLatin1String("FAIL")))
            QSKIP(qPrintable(QStringLiteral("the X run was skipped: ") + out.section(QLatin1String("SKIP"), 1)));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("PASS   : StopKeyX11Helper::realKeyboard()")), qPrintable(out));
    }
};

LUMO_TEST(TstStopKeyX11)

#include "tst_stopkeyx11.moc"
