#pragma once
// What the list windows need of the main window: its list commands (menu
// items by name, toolbar buttons by tooltip), its active child window, its
// progress bar and its status bar. The main window implements ListHost and
// installs itself with setListHost; tests install a small double.
#include <QString>

class QAction;
class QProgressBar;
class QWidget;

namespace lumo {

class ListHost {
public:
    virtual ~ListHost() = default;
    // A menu item by its name ("mnuKarSumuj"); nullptr when unknown.
    virtual QAction *listCommand(const QString &name) = 0;
    // The first toolbar button whose tooltip is exactly this text; nullptr when none.
    virtual QAction *listToolButton(const QString &tooltip) = 0;
    // The window the row commands act on: the active child window of the frame.
    virtual QWidget *activeListWindow() = 0;
    virtual QProgressBar *listProgressBar() = 0;
    // Panel 1 of the status bar.
    virtual void setListStatusText(const QString &text) = 0;
    // Panel 4 ("FILTR") of the status bar.
    virtual void setFilterIndicator(bool on) = 0;
};

ListHost *listHost();
// Installs the host (not owned); returns the previous one.
ListHost *setListHost(ListHost *host);

// The main window tells the list windows when its active child changed:
// the previous one is deactivated, then the new one activated.
void ListWindowActivationChanged(QWidget *previous, QWidget *current);

} // namespace lumo
