#pragma once
// What the core asks of the main window without depending on it: the main
// window implements MainWindowHooks and installs itself; until then (and in
// tools) a do-nothing instance answers.
#include <QString>

class QWidget;

namespace lumo {

class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    // The owner of modal dialogs (nullptr: none).
    virtual QWidget *mainWidget() { return nullptr; }
    // The text of the database combo (the handy-list entry's name).
    virtual QString databaseComboText() const { return QString(); }
    // True when the handy-list entry selected in the database combo is read-only.
    virtual bool databaseEntryReadOnly() const { return false; }
    // Enables or disables a menu command by its name ("mnuBazaUzyt", ...).
    virtual void setCommandEnabled(const QString &name, bool on)
    {
        Q_UNUSED(name);
        Q_UNUSED(on);
    }
    // The list windows' print commands (KarPrintEnable).
    virtual void setListPrintEnabled(bool on) { Q_UNUSED(on); }
    // The status bar's user panel: set the text, size it to its contents, refresh.
    virtual void setUserStatus(const QString &text) { Q_UNUSED(text); }
    // Closes every window but the main window; false when one refused.
    virtual bool closeAllWindows() { return true; }
    // After a user change with a database open: the register list for this
    // user and the current register record.
    virtual void reloadUserRegisters() {}
    // After every user change: the program's own rights on its menus.
    virtual void applyProgramRights() {}
};

// The installed hooks; never null.
MainWindowHooks &mainHooks();
// Installs h (not owned; nullptr restores the do-nothing hooks); returns the previous.
MainWindowHooks *setMainHooks(MainWindowHooks *h);

} // namespace lumo
