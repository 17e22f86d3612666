#pragma once
// The start sequence: splash window, settings, the check for a running copy,
// the help file, the main window, the remembered database opened and logged
// into, the start window.
#include <QString>
#include <QStringList>
#include <QWidget>

class QLocalServer;

namespace lumo {

// Runs the start; false when the program is to end at once (another copy
// runs and the user chose it). args: the program's arguments without its
// name; a database path among them is checked after the handy list was
// read and, when it passes, put on the list and opened (HandyListCommandLine).
bool Main(const QStringList &args);

// True when the program is to end because another copy runs.
bool InstanceCheck();
// Makes this copy findable by later copies (a local server under the
// per-user folder). Kept until the process ends.
void InstanceListen();
QString InstanceServerName();
// Stops being findable (the end of a test run).
void InstanceStopListening();

void UstawMenuBaza(bool enable);
void OdczytKolorTla();
void UstawPlikPomocy();
// The help file set at start: the user guide "Lumo.html" of the help folder.
QString HelpFile();
// The help folder: "Folder pomoc", else "Help" beside the program.
QString HelpFolder();

// The splash window.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

} // namespace lumo
