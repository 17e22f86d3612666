#pragma once
// The registry of window openers: a command that shows a window of another
// part of the program asks OpenWindowCommand with the window's design name.
// That part registers how its window is built and shown (setWindowOpener)
// when the program starts; a window nobody registered is reported as the
// program's error, so no command ever does nothing without a word.
#include <QString>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace lumo {

struct WindowOpenRequest {
    QString name;    // design name: "dlgBazaFirma", "karKADOK"
    QString caption; // the window's caption: "Dane firmy"
    QWidget *owner = nullptr;
    bool modal = false; // shown modally over owner (else modeless or inside the frame)
    // What the command hands the window before it is shown: "NumRejestr"
    // (register key; then RejestrChange), "Tag" ("Nowy"), "KarParent" (the
    // owner), "UstawProgram" (program code and caption, a QStringList).
    QVariantMap args;
};

using WindowOpener = std::function<void(const WindowOpenRequest &)>;

// Registers (or with an empty opener removes) the opener of a window; returns the previous one.
WindowOpener setWindowOpener(const QString &name, WindowOpener opener);
bool HasWindowOpener(const QString &name);

// Shows the window through its opener. False without one (the program's
// error reported), and false when, inside an action (DatabaseAction), the
// opener met another station's hold (the action's wait gave up while it
// ran, or a refusal was met: told once, no window shown), so that the
// command does not go on as if the window had opened. Else true: also when
// the window did not open for a reason of its own (a refusal it said, the
// user's cancel), and outside an action, where a refusal is not told apart.
bool OpenWindowCommand(const WindowOpenRequest &request);
bool OpenWindowCommand(const QString &name, const QString &caption, QWidget *owner = nullptr, bool modal = false);

// The error of a window nobody registered.
QString WindowMissingText(const QString &name, const QString &caption);

} // namespace lumo
