// Runs every registered test class of one area. Each run gets its own
// temporary ORBANA_HOME, so no test touches the real per-user files.
// Built three ways: with LUMO_TEST_GUILESS for the engine's areas (a
// QCoreApplication, no display, no widgets), with LUMO_TEST_GUIONLY for the
// report engine (a QGuiApplication, no widgets), else as the program starts (the
// program's own application, whose notify makes each click one action over
// the database, the Polish locale, the Qt door and the login dialogs).
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#ifdef LUMO_TEST_GUILESS
#include <QCoreApplication>
#elif defined(LUMO_TEST_GUIONLY)
#include <QGuiApplication>
#else
#include "app/application.h"
#include "dialogs/logindialogs.h"
#include "platform/qt/locale.h"
#include "platform/qt/qtdesktop.h"
#endif

namespace lumotest {
std::vector<Registered> &registry()
{
    static std::vector<Registered> r;
    return r;
}
static QString g_tempRoot;
QString tempRoot() { return g_tempRoot; }
} // namespace lumotest

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("ORBANA_HOME", home.path().toUtf8());
    // Qt Test's own watchdog ends a test function after 5 minutes, which a
    // loaded machine reaches; an hour only ends one that hangs (as CTest's
    // limit does).
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    lumotest::g_tempRoot = home.path();
#ifdef LUMO_TEST_GUILESS
    QCoreApplication app(argc, argv);
#elif defined(LUMO_TEST_GUIONLY)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    lumo::Application app(argc, argv);
    lumo::InstallPolishLocale(app);
    lumo::InstallQtDesktop();
    lumo::InstallLoginDialogs();
#endif

    // "-class Name" runs one class; other arguments go to every class.
    QStringList args = app.arguments();
    QString only;
    int i = args.indexOf(QStringLiteral("-class"));
    if (i > 0 && i + 1 < args.size()) {
        only = args[i + 1];
        args.remove(i, 2);
    }
    int failed = 0, run = 0;
    for (auto &[name, make, helper] : lumotest::registry()) {
        if (only.isEmpty() ? helper : only != QLatin1String(name))
            continue;
        QObject *t = make();
        failed += QTest::qExec(t, args) != 0 ? 1 : 0;
        ++run;
        delete t;
    }
    if (!only.isEmpty() && run == 0) {
        std::printf("No test class %s here\n", qPrintable(only));
        return 1;
    }
    std::printf("%d test classes run, %d failed\n", run, failed);
    return failed == 0 ? 0 : 1;
}
