#include <QApplication>

#include "app/startup.h"
#include "core/errordialog.h"
#include "core/reg.h"
#include "platform/desktop.h"
#include "platform/locale.h"
#include "platform/screenshot.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumo::InstallPolishLocale(app);
    lumo::watchInsertKey();
    lumo::WatchScreenshotsFromEnvironment();
    // The settings store first: the error dialog reads its folder and option.
    lumo::RegPakietKeyCreate();
    lumo::RegPakietKeyOpen();
    lumo::InstallErrorDialog();
    QStringList args = app.arguments();
    args.removeFirst();
    if (!lumo::Main(args))
        return 0;
    return app.exec();
}
