#include <QApplication>
#include <QMainWindow>

#include "core/apperror.h"
#include "platform/desktop.h"
#include "platform/locale.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumo::InstallPolishLocale(app);
    lumo::watchInsertKey();
    lumo::SetErrorReporter([](const QString &label, const lumo::AppError &e) {
        lumo::MsgBox(QStringLiteral("Błąd nr %1 (%2): %3 [%4]")
                         .arg(e.number).arg(e.source, e.description, label),
                     lumo::MsgButtons::Ok, lumo::MsgIcon::Critical,
                     QStringLiteral("Błąd programu"));
    });
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lumo"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
