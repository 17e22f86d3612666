#include "app/startup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/mdiMenu.h"
#include "core/apperror.h"
#include "app/workingcontext.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/settingsstore.h"
#include "core/baselist.h"
#include "platform/desktop.h"

#include "controls/formhelpers.h"

namespace lumo {

namespace {
QString g_helpFile;
QLocalServer *g_server = nullptr;

// A step of the start goes on past its own failure: the settings store's
// problems are said once at start, and the steps that read the shared file
// tell theirs (BaseConnect, PrgBaseInit, StartOkno, and the user's step
// below through `telling`).
template <class F>
void step(F &&f)
{
    try {
        f();
    } catch (...) {
        // Harmless: this station's own settings, the splash, the instance's socket.
    }
}

template <class F>
void telling(const QString &label, F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        ErrorReport(label, e);
    }
}
} // namespace

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(30, 24, 30, 24);
    auto *suite = new QLabel(QStringLiteral("Orbana"), this);
    suite->setObjectName(QStringLiteral("imgPakiet"));
    auto *logo = new QLabel(ProgramTitle(), this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    QFont f = logo->font();
    f.setPointSize(f.pointSize() * 3);
    f.setBold(true);
    logo->setFont(f);
    auto *ver = new QLabel(QStringLiteral("Wersja ") + ProgramVersion(), this);
    ver->setObjectName(QStringLiteral("lblWersja"));
    for (QLabel *x : {suite, logo, ver}) {
        x->setAlignment(Qt::AlignCenter);
        l->addWidget(x);
    }
    setFixedSize(sizeHint().expandedTo(QSize(360, 200)));
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void frmSplash::mousePressEvent(QMouseEvent *) { close(); }

QString InstanceServerName()
{
    const QByteArray folder = QDir(UserDataFolder()).absolutePath().toUtf8();
    return QStringLiteral("lumo-")
           + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

void InstanceListen()
{
    if (g_server)
        return;
    // A copy that finds another one listening keeps out of its way.
    {
        QLocalSocket probe;
        probe.connectToServer(InstanceServerName());
        if (probe.waitForConnected(300)) {
            probe.disconnectFromServer();
            return;
        }
    }
    g_server = new QLocalServer(qApp);
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!g_server->listen(InstanceServerName())) {
        // A name left over by a copy that ended without cleaning up.
        QLocalServer::removeServer(InstanceServerName());
        if (!g_server->listen(InstanceServerName())) {
            delete g_server;
            g_server = nullptr;
            return;
        }
    }
    QObject::connect(g_server, &QLocalServer::newConnection, g_server, [] {
        while (QLocalSocket *s = g_server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                if (s->readAll().contains("show")) {
                    if (mdiMenu *m = MainWindow()) {
                        m->showMaximized();
                        m->raise();
                        m->activateWindow();
                    }
                }
                s->disconnectFromServer();
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

void InstanceStopListening()
{
    delete g_server;
    g_server = nullptr;
}

bool InstanceCheck()
{
    const QString title = Desktop::programTitle();
    try {
        if (RegValueRead(ProgramKey(), QStringLiteral("Instancje"), QStringLiteral("1")) == QLatin1String("1"))
            return false;
        Desktop::setProgramTitle(title + QStringLiteral("(1)"));
        QLocalSocket s;
        s.connectToServer(InstanceServerName());
        if (!s.waitForConnected(1000)) {
            Desktop::setProgramTitle(title);
            return false;
        }
        const MsgAnswer a = MsgBox(QStringLiteral("Aplikacja o nazwie ") + title
                                       + QStringLiteral(" została już uruchomiona. Uruchomić drugą kopię aplikacji?"),
                                   MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Program ") + title, 2);
        if (a == MsgAnswer::Yes)
            return false;
        s.write("show\n");
        s.waitForBytesWritten(1000);
        s.disconnectFromServer();
        Desktop::setProgramTitle(title);
        return true;
    } catch (...) {
        // Harmless: no other copy found (this station's settings, a local socket); this one starts.
        Desktop::setProgramTitle(title);
        return false;
    }
}

void UstawMenuBaza(bool enable)
{
    if (mdiMenu *m = MainWindow())
        m->UstawMenuBaza(enable);
}

void OdczytKolorTla()
{
    Program().kolorTla = RegValueRead(ProgramKey(), QStringLiteral("Kolor tla"), QStringLiteral("-2147483624"));
    SetDisabledColorSetting(Program().kolorTla);
}

QString HelpFolder()
{
    const QString folder = Program().folderPomoc;
    if (folder.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Help");
    return QDir::fromNativeSeparators(folder);
}

void UstawPlikPomocy() { g_helpFile = HelpFolder() + QStringLiteral("/Lumo.html"); }

QString HelpFile() { return g_helpFile; }

namespace {

// The main window on the screen and painted before the database is opened:
// the opening may wait for another station, and its wait line is painted in
// that window (no event loop runs during a wait). Input given meanwhile waits
// for the program to be ready.
void paintBeforeWaiting(QWidget *w)
{
    QElapsedTimer shown;
    shown.start();
    while (w->windowHandle() && !w->windowHandle()->isExposed() && shown.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    w->repaint();
}

} // namespace

bool Main(const QStringList &args)
{
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // Settings that cannot be read or written are said once, at start.
    step([] {
        const QString problem = SettingsStoreProblem();
        if (!problem.isEmpty())
            MsgBox(problem, MsgButtons::Ok, MsgIcon::Critical);
    });
    frmSplash *splash = nullptr;
    step([&] {
        splash = new frmSplash;
        splash->show();
        QCoreApplication::processEvents();
    });
    step([] {
        RegPakietKeyCreate();
        RegPakietKeyOpen();
    });
    step([] { OdczytKolorTla(); });
    bool end = false;
    step([&] { end = InstanceCheck(); });
    if (end) {
        if (splash)
            splash->close();
        QGuiApplication::restoreOverrideCursor();
        return false;
    }
    step([] { InstanceListen(); });
    step([] { UstawPlikPomocy(); });
    mdiMenu *w = nullptr;
    step([&] {
        w = new mdiMenu;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(Desktop::programTitle());
        w->show();
        if (splash)
            splash->close();
        splash = nullptr;
        paintBeforeWaiting(w);
    });
    if (splash)
        splash->close();
    bool connected = false;
    step([&] {
        QStringList names;
        if (w && RegKeyEnum(BasesKey(), names)) {
            BazyKlucze() = names;
            connected = HandyListRead(w->cmbBaza());
        }
    });
    // A database named on the command line joins the list only once it has
    // passed its check.
    for (const QString &a : args) {
        if (a.startsWith(QLatin1Char('-')) || !w)
            continue;
        step([&] {
            if (HandyListCommandLine(w->cmbBaza(), a))
                connected = true;
        });
    }
    const HandyEntry e = connected && w ? HandyEntryAt(w->cmbBaza()->ListIndex()) : HandyEntry();
    if (connected && w) {
        // The file can change between its check and this connect: a failed
        // connect leaves the program without a database.
        connected = false;
        step([&] { connected = BaseConnect(w->cmbBaza()->Value().toString(), e.password, e.readOnly, false); });
    }
    if (connected && w) {
        step([] { PrgBaseInit(); });
        telling(QStringLiteral("Main:SetCurrentUser"), [&] { SetCurrentUser(e.userKey); });
        step([&] {
            w->setCommandEnabled(QStringLiteral("mnuBazaDrukuj"), false);
            w->setToolButtonEnabled(QStringLiteral("Drukuj..."), false);
        });
        step([&] { w->StartOkno(); });
        step([&] { w->TimerSet(Program().autoRefresh.toInt()); });
    } else {
        step([] { UstawMenuBaza(false); });
        step([&] {
            if (w) {
                w->setCommandEnabled(QStringLiteral("mnuBazaDrukuj"), false);
                w->setToolButtonEnabled(QStringLiteral("Drukuj..."), false);
            }
        });
    }
    QGuiApplication::restoreOverrideCursor();
    return true;
}

} // namespace lumo
