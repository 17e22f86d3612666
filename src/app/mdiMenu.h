#pragma once
// The main window: the multiple-document frame with the menus, the toolbar,
// the selectors of database, cash register and month, the progress bar and
// the status bar. It switches the database, announces the register and month
// changes to the open windows and stores the remembered choices when it closes.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "app/links.h"
#include "app/workingcontext.h"
#include "lists/listhost.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;

namespace lumo {

class mdiMenu : public QMainWindow, public WorkingContextView, public ListHost {
    Q_OBJECT
public:
    explicit mdiMenu(QWidget *parent = nullptr);
    ~mdiMenu() override;

    // Frame parts reached by name from the other windows.
    QMdiArea *mdiArea() const { return m_mdi; }
    SelectorCombo *cmbBaza() const { return m_cmbBaza; }
    SelectorCombo *cmbKasaRejestr() const { return m_cmbRejestr; }
    SelectorCombo *cmbOkres() const { return m_cmbOkres; }
    QProgressBar *Probar() const { return m_probar; }
    QTimer *mdiTimer() const { return m_timer; }
    QToolBar *toolMenu() const { return m_tool; }
    // Panel 1..7 of the status bar.
    QLabel *statusPanel(int i) const;

    // A menu item or whole menu ("mnuKartoteka") by its name; nullptr when unknown.
    QAction *command(const QString &name) const;
    // The toolbar button whose tooltip is exactly this text.
    QAction *toolButton(const QString &tooltip) const;
    // What a command does; the commands of the other windows are plugged in
    // here when the program starts (InstallMainCommands). A command without
    // a handler is reported as the program's error.
    void setCommandHandler(const QString &name, std::function<void()> fn);
    // Runs a command as its menu item would (whatever its enabled state).
    void runCommand(const QString &name);

    // Switches the commands that need an open database (start sequence).
    void UstawMenuBaza(bool enable);
    // Starts or stops the timer (minutes above 0: every minute).
    void TimerSet(int minutes);
    // Sizes the frame: "640x480", "800x600", "1024x768"; anything else maximises.
    void ResolutionSet(const QString &size);
    // The database switch: force also reopens the open database.
    void BazaZmiana(bool force);
    // Opens the window that the setting "Okno start" names.
    void StartOkno();
    // The status texts: panel 1, and the user's name in panel 2.
    void setStatusText(const QString &text);
    // A passing line over the first panel (the status bar's message); empty: the panel again.
    void setWaitText(const QString &text);
    void setUserStatus(const QString &text);

    // Broadcasts to the loaded windows (in load order).
    void BaseChangeBroadcast();
    void MonthChangeBroadcast();
    void GridRefreshAll();
    // The month combo's selection: the new month and its broadcast.
    void cmbOkres_Click();
    void cmbKasaRejestr_Click();
    // The closing steps (also run by closeEvent): the remembered choices.
    void StoreChoices();

    // WorkingContextView
    SelectorCombo *registerCombo() override { return m_cmbRejestr; }
    SelectorCombo *monthCombo() override { return m_cmbOkres; }
    void setCommandEnabled(const QString &name, bool on) override;
    void setToolButtonEnabled(const QString &tooltip, bool on) override;
    void runRegisterWizard() override;

    // ListHost: what the list windows switch and use.
    QAction *listCommand(const QString &name) override { return command(name); }
    QAction *listToolButton(const QString &tooltip) override { return toolButton(tooltip); }
    QWidget *activeListWindow() override;
    QProgressBar *listProgressBar() override { return m_probar; }
    void setListStatusText(const QString &text) override { setStatusText(text); }
    void setFilterIndicator(bool on) override;

    // The widths of the status panels 2..7 as designed, in pixels.
    static int panelWidth(int panel);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildMenus();
    // The band widths the user's last session left, per screen width.
    void restoreBands();
    void saveBands();
    void buildCoolBar();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, QChar key = QChar());
    QMenu *addMenu(const QString &name, const QString &caption);
    void unlinked(const QString &name); // a command without its handler: the program's error
    void updateKeyPanels();
    void openDatabaseCommand();
    void changeUserCommand();
    void fitBands();
    void fillScreenWhenNotMaximised();

    QMdiArea *m_mdi = nullptr;
    QToolBar *m_cool = nullptr;
    QToolBar *m_tool = nullptr;
    SelectorCombo *m_cmbBaza = nullptr;
    SelectorCombo *m_cmbRejestr = nullptr;
    SelectorCombo *m_cmbOkres = nullptr;
    QProgressBar *m_probar = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_keyTimer = nullptr;
    int m_minuteCounter = 0;
    int m_refreshMinutes = 0; // the automatic refresh's period; 0: off
    QList<QLabel *> m_panels;
    QHash<QString, QAction *> m_commands;
    QHash<QString, std::function<void()>> m_handlers;
    bool m_choicesStored = false;
    QPointer<QWidget> m_activeChild; // the child window last activated
    // The cool bar's bands in order: their narrowest and their designed width.
    struct Band {
        QWidget *widget;
        int minimum;
        int preferred;
    };
    QList<Band> m_bands;
    bool m_fitting = false;
    bool m_shownOnce = false;
};

// The main window of the process (nullptr before the start sequence made it).
mdiMenu *MainWindow();
void setMainWindow(mdiMenu *w);

} // namespace lumo
