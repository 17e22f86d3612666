/*
 * Sets up the application, its locale, the desktop door, the watches on the Insert key and on
 * screenshots, the settings store and the dialogs, then hands the arguments to Main.
 */
#include "app/application.h"
#include "app/startup.h"
#include "dialogs/errordialog.h"
#include "core/reg.h"
#include "dialogs/logindialogs.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/locale.h"
#include "platform/qt/screenshot.h"

int main(int argc, char **argv)
{
    lumo::Application app(argc, argv);
    lumo::InstallPolishLocale(app);
    lumo::InstallQtDesktop();
    lumo::watchInsertKey();
    lumo::WatchScreenshotsFromEnvironment();
    // The settings store first: the error dialog reads its folder and option.
    lumo::RegPakietKeyCreate();
    lumo::RegPakietKeyOpen();
    lumo::InstallErrorDialog();
    lumo::InstallLoginDialogs();
    QStringList args = app.arguments();
    // The program path is dropped, so Main sees only the user's arguments.
    args.removeFirst();
    // When Main returns false the program exits with 0 without running the event loop.
    if (!lumo::Main(args))
        return 0;
    return app.exec();
}
