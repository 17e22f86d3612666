#pragma once
// The program's application object. Every event the user gives (a click, a
// key, a shortcut) is one action over the database (core/database.h): what
// its handler runs waits for another station once, within the action's
// limit (a handler that names its verb opens its own). A repaint is work the
// user did not start: what it reads tries once and, finding the file held,
// is drawn from what the window had until the file is free. An error that
// escapes a handler never leaves notify: it is said (ErrorReport) and the
// program goes on. Escape in an open combo list and the wheel over a control
// without the focus follow the input rules (controls/inputrules.h).
#include <QApplication>

namespace lumo {

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *e) override;

private:
    bool deliver(QObject *receiver, QEvent *e);
};

} // namespace lumo
