#pragma once
// The find dialog "Znajdź w tablicy": searches the rows of one list window
// (the one it was opened for) for a text, in one column or all, from the
// current row down, and makes the hit the current, marked row. It reads the
// grid's own data (the texts as shown), fetching further rows as it goes;
// a long search yields to the window now and then, shows its progress and
// stops on "Anuluj" or Escape. At the end of the list it asks whether to
// start again from the first row.
#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lumo {

class ListWindow;
class ListGrid;
class ListModel;

class dlgZnajdz : public QDialog {
    Q_OBJECT
public:
    explicit dlgZnajdz(ListWindow &target, QWidget *parent = nullptr);
    ~dlgZnajdz() override;

    ListWindow *target() const;
    bool searching() const { return m_searching; }

    // One search; true when a row was found.
    bool cmdSzukaj_Click();
    // Stops a running search, else closes the dialog.
    void cmdAnuluj_Click();

    // How often a long search lets the window breathe (milliseconds).
    void setSliceMs(int ms) { m_sliceMs = ms; }
    // Called at every pause of a long search (tests stop a search from it).
    void setSliceHook(std::function<void()> hook) { m_hook = std::move(hook); }

    QLineEdit *txtSzukaj = nullptr;
    QComboBox *cmbKolumna = nullptr;
    QCheckBox *cbUkryj = nullptr;
    QPushButton *cmdSzukaj = nullptr;
    QPushButton *cmdAnuluj = nullptr;
    QProgressBar *prgSzukaj = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    bool targetAlive() const;

    ListWindow *m_target = nullptr;
    QPointer<QWidget> m_targetWidget;
    QPointer<ListGrid> m_grid;
    QPointer<ListModel> m_model;
    bool m_searching = false;
    bool m_stop = false;
    bool m_atEnd = false; // the last search ran off the end at this row
    int m_atEndRow = -1;
    int m_sliceMs = 50;
    std::function<void()> m_hook;
};

// The find command: opens the dialog for target (modeless, owned by the
// target's top window), or brings forward the one already open, which keeps
// its own target.
dlgZnajdz *ShowFindDialog(ListWindow &target, QWidget *owner = nullptr);
// The open find dialog, if any.
dlgZnajdz *FindDialog();
// Closes the find dialog (opening a list window from the menus does it).
void CloseFindDialog();

} // namespace lumo
