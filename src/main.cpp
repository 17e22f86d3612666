#include <QApplication>
#include <QMainWindow>

#include "platform/locale.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumo::InstallPolishLocale(app);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lumo"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
