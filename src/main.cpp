#include <QApplication>

#include "app/startup.h"
#include "core/database.h"
#include "dialogs/errordialog.h"
#include "core/reg.h"
#include "dialogs/logindialogs.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/locale.h"
#include "platform/qt/screenshot.h"

namespace {

// Each click, key or shortcut the user gives is one action over the
// database: whatever its handler runs waits for another station once, within
// the action's limit (a handler that names its verb opens its own).
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut: {
            lumo::DatabaseAction action(lumo::BusyVerb::None);
            return QApplication::notify(receiver, e);
        }
        default: return QApplication::notify(receiver, e);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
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
    args.removeFirst();
    if (!lumo::Main(args))
        return 0;
    return app.exec();
}
