#include <QApplication>
#include <QMainWindow>

#include "core/errordialog.h"
#include "core/reg.h"
#include "platform/desktop.h"
#include "platform/locale.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumo::InstallPolishLocale(app);
    lumo::watchInsertKey();
    // The settings store first: the error dialog reads its folder and option.
    lumo::RegPakietKeyCreate();
    lumo::RegPakietKeyOpen();
    lumo::InstallErrorDialog();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lumo"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
